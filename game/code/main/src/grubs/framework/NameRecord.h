// The saved form of a lexicon of names, shared by the game dictionary and
// the story lexicon: the code count (32 bits), then for each code a present
// byte and, when present, the kind, the name's length (1 to 64) and its
// bytes. The reader takes the whole record before the caller replaces
// anything, so a record that does not read never half-applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace NameRecord
{
// The longest name the record holds.
constexpr uint32_t kMaxNameLength = 64;
// The kinds a name may have (0 to 4).
constexpr uint8_t kKindLimit = 5;
// No lexicon holds more codes than this; a larger count is refused before
// anything is sized by it.
constexpr uint32_t kMaxCount = 1u << 16;

// One code's entry; fixed in size, so a reader that keeps its vector reads
// records again without allocating.
struct Entry
{
    bool m_bPresent = false;
    uint8_t m_Kind = 0;
    uint8_t m_nLength = 0;
    char m_aName[kMaxNameLength];
};

// The letters a name may hold: printable text, space to '~'. Names are words
// of the game's own data and of the stories it writes, never control bytes or
// bytes past 0x7E, so such a byte is damage rather than an unusual name; without
// the check a damaged name reads whole as another word.
constexpr bool IsNameLetter(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}
// The index of the first letter outside IsNameLetter, or nLength when all are.
inline uint32_t FindBadLetter(const void* pName, uint32_t nLength)
{
    auto* p = static_cast<const uint8_t*>(pName);
    uint32_t i = 0;
    while (i < nLength && IsNameLetter(p[i]))
        ++i;
    return i;
}

// Reads the whole record into rEntries (its capacity is reused). The count is bounded by the bytes
// left (each code takes at least its present byte) and by kMaxCount; a kind
// of 5 or more, an empty name, one longer than 64 bytes or one with a letter
// outside IsNameLetter fails the read.
// On failure rEntries is left empty and the reason is logged.
HRESULT Read(StreamReader& rReader, std::vector<Entry>& rEntries);

// Copies and compares names of 1 to 64 bytes in a few word-sized steps: a
// library call, or the string instruction a copy of unknown length becomes,
// costs more than the work for names this short.
inline void CopyName(void* pDest, const void* pSource, uint32_t nLength)
{
    auto* d = static_cast<uint8_t*>(pDest);
    auto* s = static_cast<const uint8_t*>(pSource);
    if (nLength >= 8)
    {
        for (uint32_t i = 0; i + 8 < nLength; i += 8)
            __builtin_memcpy(d + i, s + i, 8);
        __builtin_memcpy(d + nLength - 8, s + nLength - 8, 8);
    }
    else if (nLength >= 4)
    {
        __builtin_memcpy(d, s, 4);
        __builtin_memcpy(d + nLength - 4, s + nLength - 4, 4);
    }
    else if (nLength)
    {
        d[0] = s[0];
        d[nLength / 2] = s[nLength / 2];
        d[nLength - 1] = s[nLength - 1];
    }
}
inline bool SameName(const void* pA, const void* pB, uint32_t nLength)
{
    auto* a = static_cast<const uint8_t*>(pA);
    auto* b = static_cast<const uint8_t*>(pB);
    auto Same8 = [&](uint32_t i) {
        uint64_t x, y;
        __builtin_memcpy(&x, a + i, 8);
        __builtin_memcpy(&y, b + i, 8);
        return x == y;
    };
    auto Same4 = [&](uint32_t i) {
        uint32_t x, y;
        __builtin_memcpy(&x, a + i, 4);
        __builtin_memcpy(&y, b + i, 4);
        return x == y;
    };
    if (nLength >= 8)
    {
        for (uint32_t i = 0; i + 8 < nLength; i += 8)
            if (!Same8(i))
                return false;
        return Same8(nLength - 8);
    }
    if (nLength >= 4)
        return Same4(0) && Same4(nLength - 4);
    for (uint32_t i = 0; i < nLength; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Builds the record in rScratch (its size is kept for the next call) and
// writes it in one piece. fnEntry(code, kind&, name&, length&) fills each
// code's entry and returns false for an empty code. A name the record cannot
// hold (empty, longer than 64 bytes or with a letter outside IsNameLetter)
// fails the write, since it could not be read back.
template <class F>
HRESULT Write(StreamWriter& rWriter, uint32_t nCount, std::vector<uint8_t>& rScratch, F&& fnEntry);
// The count in the writer's byte order and the record's bytes.
HRESULT WriteBytes(StreamWriter& rWriter, uint32_t nCount, const uint8_t* pBytes, size_t nBytes);

template <class F>
HRESULT Write(StreamWriter& rWriter, uint32_t nCount, std::vector<uint8_t>& rScratch, F&& fnEntry)
{
    // Room for the longest names, made once: the bytes go in through a
    // pointer, with no per-byte growth checks.
    const size_t nMost = static_cast<size_t>(nCount) * (3 + kMaxNameLength);
    if (rScratch.size() < nMost)
        rScratch.resize(nMost);
    uint8_t* const pStart = rScratch.data();
    uint8_t* p = pStart;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const char* pName = nullptr;
        uint32_t nLength = 0;
        uint8_t Kind = 0;
        if (!fnEntry(i, Kind, pName, nLength))
        {
            *p++ = 0;
            continue;
        }
        if (nLength == 0 || nLength > kMaxNameLength || !pName || FindBadLetter(pName, nLength) != nLength)
            return E_INVALIDARG;
        p[0] = 1;
        p[1] = Kind;
        p[2] = static_cast<uint8_t>(nLength);
        CopyName(p + 3, pName, nLength);
        p += 3 + nLength;
    }
    return WriteBytes(rWriter, nCount, pStart, static_cast<size_t>(p - pStart));
}
} // namespace NameRecord
