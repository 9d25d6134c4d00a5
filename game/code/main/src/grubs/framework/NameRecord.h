// The saved form of a lexicon of names, shared by the game dictionary and
// the story lexicon: the code count (32 bits), then for each code a present
// byte and, when present, the kind, the name's length (1 to 64) and its
// bytes. The reader takes the whole record before the caller replaces
// anything, so a record that does not read never half-applies.
#pragma once

#include <cstdint>
#include <string>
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
constexpr uint32_t kMaxCount = 1u << 20;

struct Entry
{
    bool m_bPresent = false;
    uint8_t m_Kind = 0;
    std::string m_Name;
};

// Reads the whole record into rEntries. The count is bounded by the bytes
// left (each code takes at least its present byte) and by kMaxCount; a kind
// of 5 or more, an empty name or one longer than 64 bytes fails the read.
// On failure rEntries is left empty and the reason is logged.
HRESULT Read(StreamReader& rReader, std::vector<Entry>& rEntries);

HRESULT WriteCount(StreamWriter& rWriter, uint32_t nCount);
// One code's entry; an absent code writes its present byte only.
HRESULT WriteEntry(StreamWriter& rWriter, bool bPresent, uint8_t Kind, const char* pName, uint32_t nLength);
} // namespace NameRecord
