#include "qorhelp/QorConfigFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qorhelp/XCmdLine.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"

namespace
{
bool IsBreak(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// A byte no configuration text holds: the reader refuses a file with one
// as damaged, so no value may write one either.
bool IsControlByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && !IsBreak(c)) || u == 0x7F;
}

bool IsArgumentEnd(char c)
{
    return IsBreak(c) || c == ' ';
}

// Lines are stored under "/name": a name given without its slash finds the
// same line.
XString LookupName(const char* pszName)
{
    return pszName[0] == '/' ? XString(pszName) : XString("/") + pszName;
}

// A text that the reader would not give back unchanged: the reader splits
// at every white-space character but the space inside the quotes a saved
// line gets, so any other one would cut the line and could start a new
// option.
bool IsUnsafeText(const char* pszText)
{
    for (const char* p = pszText; *p; ++p)
        if (*p == '"' || (*p != ' ' && std::isspace(static_cast<unsigned char>(*p))) || IsControlByte(*p) ||
            (p[0] == '/' && p[1] == '/'))
            return true;
    return false;
}
} // namespace

void QorConfigFile::StripComments(char* pszText)
{
    char* pOut = pszText;
    const char* p = pszText;
    bool bInQuotes = false;
    while (*p)
    {
        char c = *p;
        if (IsBreak(c))
        {
            if (pOut != pszText && pOut[-1] != ' ')
                *pOut++ = ' ';
            ++p;
        }
        else if (c == '"')
        {
            bInQuotes = !bInQuotes;
            *pOut++ = c;
            ++p;
        }
        else if (c == '/' && p[1] == '/')
        {
            if (bInQuotes)
            {
                // Up to the closing quote, which is then copied by the
                // quote rule and ends the quotes.
                while (*p && *p != '"')
                    ++p;
            }
            else
            {
                // One argument: up to white space outside quotes; quotes in
                // the comment still toggle, so a quoted argument goes whole.
                while (*p && (bInQuotes || !IsArgumentEnd(*p)))
                {
                    if (*p == '"')
                        bInQuotes = !bInQuotes;
                    ++p;
                }
            }
        }
        else
        {
            *pOut++ = c;
            ++p;
        }
    }
    *pOut = 0;
}

bool QorConfigFile::Load(const char* pszPath, XCmdLine* pCmdLine)
{
    SetPath(pszPath);
    if (m_strPath.IsEmpty())
        return false;
    QorPtr<IXStream> pStream;
    {
        IXStream* pRaw = nullptr;
        if (XFAILED(QorGetDefaultStorage()->OpenStream(m_strPath, kStreamOpenRead, &pRaw)) || !pRaw)
            return false;
        pStream = pRaw;
        pRaw->Release();
    }
    XStreamStats stats = {};
    if (XFAILED(pStream->Stat(&stats)))
        return false;
    if (stats.nSize > kMaxConfigFileSize)
    {
        QorGetErrorStream()->Printf("Configuration file %s refused: larger than %u bytes\n",
                                    static_cast<const char*>(m_strPath), kMaxConfigFileSize);
        return false;
    }
    std::vector<char> text(static_cast<size_t>(stats.nSize) + 2, 0);
    uint32_t uRead = 0;
    if (stats.nSize && XFAILED(pStream->Read(text.data(), stats.nSize, &uRead)))
        return false;
    text[uRead] = 0;
    text[uRead + 1] = 0;
    pStream = nullptr;
    // A UTF-8 byte-order mark (some editors write one) is no part of the
    // first option.
    char* pszText = text.data();
    if (uRead >= 3 && std::memcmp(pszText, "\xEF\xBB\xBF", 3) == 0)
        pszText += 3;
    // A configuration file is text: a control byte means the file is
    // damaged (its bytes would otherwise become options nobody asked for),
    // and it is refused whole, as a missing file would be.
    for (uint32_t i = 0; i < uRead; ++i)
    {
        if (IsControlByte(text[i]))
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            char szReason[64];
            std::snprintf(szReason, sizeof(szReason), "a control byte (0x%02x) at offset %u: it is not text", c, i);
            QorReportUnreadableFile(m_strPath, szReason);
            return false;
        }
    }
    StripComments(pszText);
    pCmdLine->Parse(pszText);
    if (m_bKeepLinesRead)
        KeepLines(*pCmdLine);
    // An argument that is no option is passed on as it always was (the
    // program ignores what it does not know), but named: it is most often
    // a damaged or mistyped line.
    for (uint32_t i = 0; i < pCmdLine->GetCount(); ++i)
    {
        const char cFirst = static_cast<const char*>(pCmdLine->GetArg(i))[0];
        if (cFirst != '/' && cFirst != '-' && cFirst != '+')
            QorGetWarningStream()->Printf("Configuration file %s: \"%s\" is no option\n",
                                          static_cast<const char*>(m_strPath),
                                          static_cast<const char*>(pCmdLine->GetArg(i)));
    }
    return true;
}

void QorConfigFile::KeepLines(const XCmdLine& cmdLine)
{
    m_uNumUsedLines = 0;
    for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
    {
        XString strName, strValue;
        XCmdLine::SplitOption(cmdLine.GetArg(i), &strName, &strValue);
        const char* pszBare = strName;
        if (*pszBare != '/')
            continue;
        while (*pszBare == '/')
            ++pszBare;
        ConfigLine line;
        line.strName = "/";
        line.strName += pszBare;
        line.strValue = strValue;
        // A repeated option is one line, its last value winning as it did
        // when the options were taken.
        bool bFound = false;
        for (uint32_t u = 0; u < m_uNumUsedLines && !bFound; ++u)
            if (m_aLines[u].strName == line.strName)
            {
                m_aLines[u] = line;
                bFound = true;
            }
        if (!bFound && m_uNumUsedLines < kMaxConfigLines - 1)
            m_aLines[m_uNumUsedLines++] = line;
    }
}

HRESULT QorConfigFile::SetValue(const char* pszName, const char* pszValue)
{
    if (!pszName)
        return E_POINTER;
    if (!pszValue)
        pszValue = "";
    if (IsUnsafeText(pszValue))
        return E_INVALIDARG;
    // A name's own slashes are fine ("//W" marks a line disabled); what
    // follows them must read back as one argument too.
    const char* pszNameText = pszName;
    while (*pszNameText == '/')
        ++pszNameText;
    if (IsUnsafeText(pszNameText))
        return E_INVALIDARG;

    XString strLookup = LookupName(pszName);
    for (uint32_t i = 0; i < m_uNumUsedLines; ++i)
    {
        if (m_aLines[i].strName == strLookup)
        {
            m_aLines[i].bDisabled = 0;
            m_aLines[i].strValue = pszValue;
            return Save();
        }
    }

    // A new line from the name read as option text: quotes dropped, two or
    // more leading slashes mark it disabled, the name ends at ':'.
    XString strText(pszName);
    strText.Replace("\"", "");
    const char* p = strText;
    uint32_t uSlashes = 0;
    while (p[uSlashes] == '/')
        ++uSlashes;
    const char* pszBare = p + uSlashes;
    const char* pszColon = std::strchr(pszBare, ':');
    ConfigLine line;
    line.bDisabled = uSlashes >= 2 ? 1 : 0;
    line.strName = "/";
    line.strName.Append(pszBare, pszColon ? static_cast<uint32_t>(pszColon - pszBare)
                                          : static_cast<uint32_t>(std::strlen(pszBare)));
    line.strValue = pszValue;
    if (!QOR_CHECK(m_uNumUsedLines < kMaxConfigLines - 1, "m_uNumUsedLines < kMaxConfigLines-1"))
        return E_OUTOFMEMORY;
    m_aLines[m_uNumUsedLines++] = line;
    return Save();
}

HRESULT QorConfigFile::Disable(const char* pszName)
{
    if (!pszName)
        return S_FALSE;
    XString strLookup = LookupName(pszName);
    for (uint32_t i = 0; i < m_uNumUsedLines; ++i)
    {
        if (m_aLines[i].strName == strLookup)
        {
            if (m_aLines[i].bDisabled)
                return S_FALSE;
            m_aLines[i].bDisabled = 1;
            return Save();
        }
    }
    return S_FALSE;
}

XString QorConfigFile::FormatLine(const ConfigLine& line)
{
    XString strText(line.bDisabled ? "/" : "");
    strText += line.strName;
    if (!line.strValue.IsEmpty())
    {
        strText += ":";
        strText += line.strValue;
    }
    if (strText.Find(' ') >= 0)
        strText = XString("\"") + strText + "\"";
    return strText;
}

HRESULT QorConfigFile::Save() const
{
    // The old file stays whole until the new one is complete on the disk.
    XSaveFile save;
    HRESULT hr = save.Open(m_strPath);
    if (XFAILED(hr))
        return hr;
    for (uint32_t i = 0; i < m_uNumUsedLines && XSUCCEEDED(hr); ++i)
    {
        XString strText = FormatLine(m_aLines[i]);
        strText += "\r\n";
        hr = save.GetStream()->Write(static_cast<const char*>(strText), strText.GetLength(), nullptr);
    }
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    return hr;
}
