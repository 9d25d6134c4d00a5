// Feeds arbitrary bytes to the span-file reader and the span snapshot
// reader (the first byte chooses). Input is either refused, leaving the map
// as it was, or loads a map whose every column lies inside the node buffer;
// a loaded map then answers queries and takes an edit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "landscape/SpanArray.h"

namespace
{
void CheckColumns(const SpanArray& rSpans)
{
    if (rSpans.GetNumNodes() > SpanArray::kMaxStoredNodes || rSpans.GetNumLines() > SpanArray::kMaxSpanLines)
        std::abort();
    for (uint32_t x = 0; x < rSpans.GetNumLines(); ++x)
    {
        const SpanLine& rLine = rSpans.GetLine(x);
        if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans > rSpans.GetNumNodes())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static std::unique_ptr<SpanArray> s_pSpans(new SpanArray);
    if (nSize < 1 || nSize > 0xFFFFFFF)
        return 0;
    SpanArray& rSpans = *s_pSpans;
    rSpans.BeginBuild(768);
    uint32_t uBefore = rSpans.GetNumLines();
    bool bLoaded = (pData[0] & 1) ? rSpans.ReadSnapshot(pData + 1, static_cast<uint32_t>(nSize - 1))
                                  : rSpans.LoadSpanData(pData + 1, static_cast<uint32_t>(nSize - 1));
    if (!bLoaded && rSpans.GetNumLines() != uBefore)
        std::abort();
    CheckColumns(rSpans);
    if (!bLoaded || rSpans.GetNumLines() == 0 || rSpans.GetMaxLineLength() == 0)
        return 0;
    uint32_t x = pData[0] % rSpans.GetNumLines();
    uint32_t y = static_cast<uint32_t>(nSize) % rSpans.GetMaxLineLength();
    rSpans.IsSolidAt(x, y);
    rSpans.FirstSolidDown(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 100);
    rSpans.FirstFreeUp(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(y));
    rSpans.FirstFreeDown(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 100);
    int32_t c = 0;
    int32_t r = 0;
    rSpans.CircleHit(static_cast<int32_t>(x), static_cast<int32_t>(y), 12, &c, &r);
    rSpans.ApplyCircle(static_cast<int32_t>(x), static_cast<int32_t>(y), 12, true, false);
    CheckColumns(rSpans);
    return 0;
}
