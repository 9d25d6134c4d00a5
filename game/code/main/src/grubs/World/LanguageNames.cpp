/*
 * Range-checks an index and reads a constant ten-entry table; the returned pointers are string
 * literals, so callers must not free them.
 */
#include "grubs/World/LanguageNames.h"

namespace
{
const char* const c_apszLanguageNames[10] = {"english", nullptr,    "czech",  "french",  "german",
                                             "italian", "japanese", "polish", "russian", "spanish"};
} // namespace

const char* GetLanguageName(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= 10)
        return nullptr;
    return c_apszLanguageNames[nIndex];
}
