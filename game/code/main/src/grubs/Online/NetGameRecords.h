// The input records of an "Input" page: the lead's changed channel values,
// packed one after another with no header.
//
// - value record, 5 bytes: the channel index (0 to 126), then the float,
//   least significant byte first;
// - copy record, 2 bytes: the channel index with bit 7 set, then the index
//   of the channel whose current value (as the records before it left it)
//   the first channel takes.
//
// The lead writes value records only; a receiver takes both. The bytes
// come from another machine: a page is checked whole before any of it is
// applied, and one index at or above the device's action count (or 127),
// or one truncated record, refuses the whole page.
#pragma once

#include <cstdint>
#include <vector>

namespace NetGameRecords
{
constexpr uint8_t kCopyBit = 0x80;
// 127 does not name a channel: with the copy bit it would read as 0xFF.
constexpr uint32_t kIndexLimit = 0x7F;
constexpr uint32_t kValueRecordSize = 5;
constexpr uint32_t kCopyRecordSize = 2;

enum class Verdict
{
    Applied,
    BadIndex,
    Truncated,
};

// Appends a value record; an index not below kIndexLimit is reported and
// writes nothing.
void AppendValue(std::vector<uint8_t>& buffer, uint32_t uChannel, float fValue);

// Checks every record against the action count (capped at kIndexLimit)
// without writing anything.
Verdict Check(const uint8_t* pData, uint32_t uSize, uint32_t uActionCount);

// Checks the records, then applies them in order to the values (one per
// action). A refused page leaves the values untouched.
Verdict Apply(const uint8_t* pData, uint32_t uSize, float* pValues, uint32_t uActionCount);

const char* Describe(Verdict verdict);
} // namespace NetGameRecords
