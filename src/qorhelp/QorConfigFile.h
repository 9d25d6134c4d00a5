// The configuration file: a text file of further options ("/W:1280 /FS"),
// with "//" comments, and the small table of lines that the program sets at
// run time and writes back to it.
#pragma once

#include <cstdint>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

class XCmdLine;

struct ConfigLine
{
    XString strName;  // always one leading '/'
    XString strValue; // may be empty
    uint8_t bDisabled = 0; // written with a second '/' in front of the name
};

class QorConfigFile
{
public:
    static constexpr uint32_t kMaxConfigLines = 20;
    // A larger file is refused with a logged error: option text is short,
    // and a size read from something else (a device) must not become an
    // allocation.
    static constexpr uint32_t kMaxConfigFileSize = 1u << 20;

    // Remembers the path (empty for null) and splits the file's text into
    // pCmdLine. False, with pCmdLine untouched, when the file cannot be read
    // or is larger than kMaxConfigFileSize.
    bool Load(const char* pszPath, XCmdLine* pCmdLine);
    // When set, Load also takes the options it read as the lines (in place
    // of those it had), so that the next save writes them back with the
    // change: a player's own copy keeps every option it was made from. Off
    // by default: then only the lines set during the run are written.
    void SetKeepLinesRead(bool bKeep) { m_bKeepLinesRead = bKeep; }
    const XString& GetPath() const { return m_strPath; }
    void SetPath(const char* pszPath) { m_strPath = pszPath ? pszPath : ""; }

    // Sets or adds a line (the name given as option text, "/W"), then saves.
    // A name or value holding a double quote, "//" (past the name's leading
    // slashes) or any white-space character but the space could not be read
    // back as written: it is refused with E_INVALIDARG and nothing changes.
    // A twentieth line is reported and refused (E_OUTOFMEMORY).
    HRESULT SetValue(const char* pszName, const char* pszValue);
    // Marks a line disabled and saves; 1 when there is no such line or it is
    // disabled already.
    HRESULT Disable(const char* pszName);
    // Writes the lines, each followed by "\r\n", into a new file that then
    // replaces the old one (XSaveFile); the storage's error when the file
    // cannot be created, E_FAIL when writing or putting it in place fails
    // (the old file is then unchanged).
    HRESULT Save() const;

    uint32_t GetLineCount() const { return m_uNumUsedLines; }
    const ConfigLine& GetLine(uint32_t uIndex) const { return m_aLines[uIndex]; }
    // The text a line is saved as.
    static XString FormatLine(const ConfigLine& line);

    // Rewrites configuration text in place: line breaks and tabs become one
    // space, "//" comments are removed (one argument outside quotes, up to
    // the closing quote inside them). pszText must be writable and
    // NUL-terminated.
    static void StripComments(char* pszText);

private:
    XString m_strPath;
    void KeepLines(const XCmdLine& cmdLine);

    ConfigLine m_aLines[kMaxConfigLines];
    uint32_t m_uNumUsedLines = 0;
    bool m_bKeepLinesRead = false;
};
