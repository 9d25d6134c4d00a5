// The saved form of a lexicon of names, shared by the game dictionary and
// the story lexicon: the code count (32 bits), then for each code a present
// byte and, when present, the kind, the name's length (1 to 64) and its
// bytes. The reader takes the whole record before the caller replaces
// anything, so a record that does not read never half-applies.
#pragma once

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

// Reads the whole record into rEntries (its capacity is reused). The count is bounded by the bytes
// left (each code takes at least its present byte) and by kMaxCount; a kind
// of 5 or more, an empty name or one longer than 64 bytes fails the read.
// On failure rEntries is left empty and the reason is logged.
HRESULT Read(StreamReader& rReader, std::vector<Entry>& rEntries);

// Builds the record in rScratch (its capacity is reused) and writes it in
// one piece. fnEntry(code, entry&) fills each code's entry (present, kind,
// length and name) and returns false for an empty code.
template <class F>
HRESULT Write(StreamWriter& rWriter, uint32_t nCount, std::vector<uint8_t>& rScratch, F&& fnEntry);
// The count in the writer's byte order and the record's bytes.
HRESULT WriteBytes(StreamWriter& rWriter, uint32_t nCount, const std::vector<uint8_t>& rBytes);

template <class F>
HRESULT Write(StreamWriter& rWriter, uint32_t nCount, std::vector<uint8_t>& rScratch, F&& fnEntry)
{
    rScratch.clear();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const char* pName = nullptr;
        uint32_t nLength = 0;
        uint8_t Kind = 0;
        if (!fnEntry(i, Kind, pName, nLength))
        {
            rScratch.push_back(0);
            continue;
        }
        rScratch.push_back(1);
        rScratch.push_back(Kind);
        rScratch.push_back(static_cast<uint8_t>(nLength));
        rScratch.insert(rScratch.end(), pName, pName + nLength);
    }
    return WriteBytes(rWriter, nCount, rScratch);
}
} // namespace NameRecord
