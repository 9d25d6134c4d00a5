// Clip names written as text, resolved against an animation clip library:
// "walk,run" is a list, "walk,run;jump" two groups. Tools and scripts name
// clips this way; the renderer itself plays clips by index.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"

class IXAnimClipLibrary;

struct XClipName
{
    XString name;
    int32_t nIndex = -1; // the clip's index in the library, -1 when it has none of that name
};

// The index of the clip called pszName, or -1 (reported) when the library
// has no such clip or there is no library.
int32_t FindClipByName(IXAnimClipLibrary* pLibrary, const char* pszName);

// Splits the text at ',' into names, each paired with its clip index. Spaces
// around a name are not part of it, and empty names are dropped. Appends to
// pNames.
void ParseClipNameList(IXAnimClipLibrary* pLibrary, const char* pszText, std::vector<XClipName>* pNames);

// Splits the text at ';' into groups, each parsed as a list. Appends one
// group per piece, empty ones included, so group numbers follow the text.
void ParseClipNameGroups(IXAnimClipLibrary* pLibrary, const char* pszText,
                         std::vector<std::vector<XClipName>>* pGroups);
