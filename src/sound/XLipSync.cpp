/*
 * Turns the text of a lip-sync table into entries and computes the hash that names a sound
 * definition. XParseLipSync walks the lines in one of two states, outside or inside an entry, and
 * hands the lines inside to ParseValue. A finished entry moves to the caller's vector at once.
 */
#include "sound/XLipSync.h"

#include <charconv>
#include <cstring>

#include "xbase/XBoundedReader.h"

namespace
{
// Longer lines than this are not part of a table.
constexpr uint32_t kMaxLine = 4096;

bool ParseValue(const char* p, uint32_t n, uint32_t* puValue)
{
    // The prefix comes off because from_chars does not take it: 0x1F is read as 1F in base 16
    // (31), 017 as 17 in base 8 (15).
    int nBase = 10;
    if (n > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        p += 2;
        n -= 2;
        nBase = 16;
    }
    else if (n > 1 && p[0] == '0')
    {
        ++p;
        --n;
        nBase = 8;
    }
    auto result = std::from_chars(p, p + n, *puValue, nBase);
    // The whole line must be used up: 12a stops early, 08 has no octal digit and 4294967296 is out
    // of range, so all three fail.
    return n > 0 && result.ec == std::errc() && result.ptr == p + n;
}
} // namespace

uint32_t XLipSyncNameHash(const char* pszName)
{
    uint32_t h = 5381;
    // Bytes are read as unsigned, so values above 0x7F are not sign-extended. The name "a" gives
    // 5381 * 33 ^ 97 = 177604.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); *p; ++p)
        h = (h * 33) ^ *p;
    return h;
}

bool XParseLipSync(const void* pData, uint32_t nSize, std::vector<XLipSyncEntry>* pTable)
{
    XBoundedReader reader(pData, nSize);
    const char* pLine = nullptr;
    uint32_t nLength = 0;
    bool bInEntry = false;
    XLipSyncEntry entry;
    while (reader.Line(&pLine, &nLength, kMaxLine) && nLength > 0)
    {
        if (!bInEntry)
        {
            if (nLength >= 6 && std::memcmp(pLine, "<name>", 6) == 0)
            {
                const void* pEnd = std::memchr(pLine + 6, '<', nLength - 6);
                uint32_t nPath = pEnd ? static_cast<uint32_t>(static_cast<const char*>(pEnd) - (pLine + 6)) : nLength - 6;
                entry.Path = nPath ? XString(pLine + 6, nPath) : XString();
                entry.Values.clear();
                bInEntry = true;
            }
            continue;
        }
        // Only the first character counts. A second name line before the semicolon reaches
        // ParseValue and fails the parse.
        if (pLine[0] == ';')
        {
            pTable->push_back(std::move(entry));
            entry = XLipSyncEntry();
            bInEntry = false;
            continue;
        }
        uint32_t uValue = 0;
        if (!ParseValue(pLine, nLength, &uValue))
            return false;
        entry.Values.push_back(uValue);
    }
    return reader.Ok() && !bInEntry;
}
