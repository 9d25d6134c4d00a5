// The online service's replies from arbitrary bytes, fed in pieces whose
// size the first byte chooses: every reply the reader gives keeps within
// the bounds, every value in it can be walked, and the bytes it holds back
// stay below the buffer bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/online/XServiceReply.h"

namespace
{
size_t Walk(const XServiceReply& value, uint32_t uDepth)
{
    if (uDepth > 16)
        std::abort();
    size_t uSum = value.Text().size();
    if (value.Is(XServiceReply::kString) && value.uCount > XServiceReader::kMaxString)
        std::abort();
    if (value.Is(XServiceReply::kArray))
    {
        if (value.uCount > XServiceReader::kMaxElements)
            std::abort();
        for (uint32_t i = 0; i < value.uCount; ++i)
            uSum += Walk(value.At(i), uDepth + 1);
        if (!value.At(value.uCount).Is(XServiceReply::kNil))
            std::abort();
    }
    int64_t nValue = 0;
    value.ToInteger(&nValue);
    return uSum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    const size_t uPiece = 1 + pData[0] % 64;
    XServiceReader reader;
    size_t uTotal = 0;
    for (size_t i = 1; i < uSize; i += uPiece)
    {
        if (!reader.Feed(pData + i, uPiece < uSize - i ? uPiece : uSize - i))
            break;
        XServiceReplyPtr reply;
        XServiceReader::Status eStatus;
        while ((eStatus = reader.Next(reply)) == XServiceReader::kReply)
            uTotal += Walk(*reply, 0);
        if (eStatus == XServiceReader::kFailed)
            break;
        if (reader.GetWaiting() > XServiceReader::kMaxBuffered)
            std::abort();
    }
    return uTotal == size_t(-1) ? 1 : 0;
}
