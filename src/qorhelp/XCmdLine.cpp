/*
 * Cuts option text into arguments and takes single arguments apart. Parse replaces the argument
 * list with the pieces of a text, SplitOption divides one piece into name and value, and
 * ParseNumber turns such a value into a range-checked integer. The process-wide pointer is just
 * stored and handed back, so its owner must keep the object alive while it is set.
 */
#include "qorhelp/XCmdLine.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace
{
XCmdLine* g_pCommandLine = nullptr;

bool IsSpace(char c)
{
    // The cast matters: isspace is undefined for the negative values a plain char can hold.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

XCmdLine* GetCommandLinePtr()
{
    return g_pCommandLine;
}

void SetCommandLinePtr(XCmdLine* pCmdLine)
{
    g_pCommandLine = pCmdLine;
}

HRESULT XCmdLine::Parse(const char* pszText)
{
    m_Args.clear();
    if (!pszText)
        return S_OK;
    const char* p = pszText;
    for (;;)
    {
        while (*p && IsSpace(*p))
            ++p;
        if (!*p)
            break;
        const char* pStart;
        const char* pEnd;
        // Quotes group text only when they open an argument: "/N:a b" in quotes is one argument,
        // but /N:"a b" splits at the space into /N:"a and b".
        if (*p == '"')
        {
            pStart = p + 1;
            pEnd = pStart;
            while (*pEnd && *pEnd != '"')
                ++pEnd;
        }
        else
        {
            pStart = p;
            pEnd = p;
            while (*pEnd && !IsSpace(*pEnd))
                ++pEnd;
        }
        // An empty pair of quotes adds no argument.
        if (pEnd > pStart)
            m_Args.emplace_back(pStart, static_cast<uint32_t>(pEnd - pStart));
        // At the terminator, pEnd + 1 would already lie past the text.
        if (!*pEnd)
            break;
        p = pEnd + 1;
    }
    return S_OK;
}

const XString& XCmdLine::GetArg(uint32_t uIndex) const
{
    static const XString s_Empty;
    if (!QOR_CHECK(uIndex < m_Args.size(), "uIndex < m_pImpl->m_Args.size()"))
        return s_Empty;
    return m_Args[uIndex];
}

void XCmdLine::SetArgs(uint32_t uCount, const char* const* ppszArgs)
{
    if (m_Args.size() < uCount)
        m_Args.resize(uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        m_Args[i] = (ppszArgs && ppszArgs[i]) ? ppszArgs[i] : "";
}

void XCmdLine::SplitOption(const XString& strArg, XString* pstrName, XString* pstrValue)
{
    // The first colon divides, so "/P:C:x" gives "/P" and "C:x".
    int nColon = strArg.Find(':');
    if (nColon < 0)
    {
        *pstrName = strArg;
        *pstrValue = "";
        return;
    }
    pstrName->Assign(strArg, static_cast<uint32_t>(nColon));
    *pstrValue = static_cast<const char*>(strArg) + nColon + 1;
}

bool XCmdLine::ParseNumber(const char* pszValue, int64_t nMin, int64_t nMax, int64_t* pnValue)
{
    if (!pszValue || !pnValue)
        return false;
    const char* pBegin = pszValue;
    const char* pEnd = pszValue + std::strlen(pszValue);
    // from_chars accepts a minus sign but no plus sign.
    if (pBegin != pEnd && *pBegin == '+')
        ++pBegin;
    // from_chars reads in the C locale and refuses what does not fit.
    int64_t nValue = 0;
    const std::from_chars_result result = std::from_chars(pBegin, pEnd, nValue);
    // With limits 0 and 100, "+42" gives 42, while "", "+", "12x" and "101" are refused and leave
    // *pnValue as it was.
    if (pBegin == pEnd || result.ec != std::errc() || result.ptr != pEnd || nValue < nMin || nValue > nMax)
        return false;
    *pnValue = nValue;
    return true;
}
