// The stored block of a gamer's save: the file "MainData" holds exactly
// kFixedSaveSize bytes, the main file's datum text first, zero fill after
// it and the text's length as the last little-endian 32-bit word.
//
// The writer also puts a check into the fill, just before the length: the
// mark "QSV1" and the CRC-32 of the text (the standard one, little-endian).
// Readers that know nothing of it never read the fill; this reader uses it
// to tell a damaged block from a good one, and still reads blocks written
// without it (all zero there).
#pragma once

#include <cstdint>
#include <string>

namespace SaveBlock
{
inline constexpr uint32_t kFixedSaveSize = 307200;
// The text must leave 128 bytes between itself and the length word.
inline constexpr uint32_t kMaxText = kFixedSaveSize - 4 - 128 - 1; // 307067
inline constexpr uint32_t kMarkOffset = kFixedSaveSize - 12;        // 307188
inline constexpr uint32_t kCrcOffset = kFixedSaveSize - 8;          // 307192
inline constexpr uint32_t kSizeOffset = kFixedSaveSize - 4;         // 307196
inline constexpr char kMark[4] = {'Q', 'S', 'V', '1'};

// The block of the text; false (nothing built) for a text longer than
// kMaxText, which would not fit with its margin.
bool Build(const std::string& text, std::string& block);

enum eRead : uint32_t
{
    kRead_Ok = 0,
    kRead_WrongSize,   // not exactly kFixedSaveSize bytes
    kRead_BadLength,   // the length word is larger than the text may be
    kRead_BadCheck,    // the check field is neither zero nor the text's
};

struct ReadResult
{
    eRead eResult = kRead_WrongSize;
    // The text's bytes within the block (valid with kRead_Ok).
    uint32_t uLength = 0;
    // A non-zero fill byte outside the check field (read anyway).
    bool bDirtyFill = false;
    bool bChecked = false; // the block carried the check
};

// Checks the block and finds its text.
ReadResult Read(const char* pData, uint32_t uSize);
const char* Describe(eRead eResult);
} // namespace SaveBlock
