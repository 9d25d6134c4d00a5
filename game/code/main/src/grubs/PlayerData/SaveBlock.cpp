#include "grubs/PlayerData/SaveBlock.h"

#include <cstring>

#include "xbase/XBoundedReader.h"
#include "xbase/crc.h"

namespace SaveBlock
{
namespace
{
void PutU32(char* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The standard CRC-32 (the running update leaves the inversions to us).
uint32_t TextCrc(const char* pText, uint32_t uLength)
{
    return ~QorCrc32Update(0xFFFFFFFFu, pText, uLength);
}
} // namespace

bool Build(const std::string& text, std::string& block)
{
    if (text.size() > kMaxText)
        return false;
    block.assign(kFixedSaveSize, '\0');
    std::memcpy(block.data(), text.data(), text.size());
    const uint32_t uLength = static_cast<uint32_t>(text.size());
    std::memcpy(block.data() + kMarkOffset, kMark, sizeof(kMark));
    PutU32(block.data() + kCrcOffset, TextCrc(text.data(), uLength));
    PutU32(block.data() + kSizeOffset, uLength);
    return true;
}

ReadResult Read(const char* pData, uint32_t uSize)
{
    ReadResult result;
    if (!pData || uSize != kFixedSaveSize)
        return result;
    // The check field and the length word, through the bounded reader.
    XBoundedReader reader(pData, uSize);
    uint8_t aTail[12] = {};
    if (!reader.SeekTo(kMarkOffset) || !reader.Bytes(aTail, sizeof(aTail)))
        return result;
    const uint32_t uCrc = GetU32(aTail + 4);
    const uint32_t uLength = GetU32(aTail + 8);
    if (uLength > kSizeOffset)
    {
        result.eResult = kRead_BadLength;
        return result;
    }
    // A block written without the check has zeros there (and may hold
    // text up to the length word).
    const bool bZeroCheck = std::memcmp(aTail, "\0\0\0\0", 4) == 0 && uCrc == 0;
    if (!bZeroCheck)
    {
        if (std::memcmp(aTail, kMark, sizeof(kMark)) != 0 || uLength > kMarkOffset ||
            uCrc != TextCrc(pData, uLength))
        {
            result.eResult = kRead_BadCheck;
            return result;
        }
        result.bChecked = true;
    }
    // The fill is zero when its first byte is and each byte equals the
    // next: one memcmp over the block's 300 KB rather than a test per byte.
    const uint32_t uFillEnd = bZeroCheck ? kSizeOffset : kMarkOffset;
    if (uLength < uFillEnd)
    {
        const char* pFill = pData + uLength;
        const size_t nFill = uFillEnd - uLength;
        result.bDirtyFill = pFill[0] != 0 || std::memcmp(pFill, pFill + 1, nFill - 1) != 0;
    }
    result.eResult = kRead_Ok;
    result.uLength = uLength;
    return result;
}

const char* Describe(eRead eResult)
{
    switch (eResult)
    {
    case kRead_Ok:
        return "good";
    case kRead_WrongSize:
        return "wrong size";
    case kRead_BadLength:
        return "wrong length";
    case kRead_BadCheck:
        return "bad check";
    }
    return "unknown";
}
} // namespace SaveBlock
