// The program's arguments: a command line or a configuration file split into
// an ordered list of texts, each of which is an option "name:value".
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

class XCmdLine
{
public:
    XCmdLine() = default;

    // Clears the list, then splits the text at white space; a double quote
    // opens an argument that runs to the next double quote (or the end). A
    // quote inside an unquoted argument is an ordinary character, and empty
    // arguments ("") are dropped. Returns 0.
    HRESULT Parse(const char* pszText);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Args.size()); }
    // The argument at uIndex; an index past the end is reported and gives
    // the empty string.
    const XString& GetArg(uint32_t uIndex) const;
    // Replaces the first uCount arguments (growing the list when it is
    // shorter); a null text gives an empty argument.
    void SetArgs(uint32_t uCount, const char* const* ppszArgs);

    // Splits an argument at its first ':' into name and value; without one
    // the whole argument is the name and the value is empty.
    static void SplitOption(const XString& strArg, XString* pstrName, XString* pstrValue);

    // Reads an option's value as a whole decimal number (an optional sign,
    // then digits, nothing else) from nMin to nMax. False, with *pnValue
    // untouched, for anything else: empty, other characters, out of range.
    static bool ParseNumber(const char* pszValue, int64_t nMin, int64_t nMax, int64_t* pnValue);

private:
    std::vector<XString> m_Args;
};

// The process-wide command line: set while the game runs, null otherwise.
XCmdLine* GetCommandLinePtr();
void SetCommandLinePtr(XCmdLine* pCmdLine);
