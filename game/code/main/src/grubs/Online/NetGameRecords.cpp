/*
 * Packs channel changes into bytes and replays them onto an array of channel values. One template
 * walker parses for both the dry check and the real application, so the two cannot disagree about
 * what is valid. Apply walks the same bytes twice, first with a callback that does nothing, and
 * writes only on the second pass.
 */
#include "grubs/Online/NetGameRecords.h"

#include <algorithm>
#include <cstring>

#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace NetGameRecords
{
void AppendValue(std::vector<uint8_t>& buffer, uint32_t uChannel, float fValue)
{
    QOR_ASSERT(uChannel < kIndexLimit);
    // Repeats the asserted condition so that a bad index still writes nothing if execution goes on
    // past the assertion.
    if (uChannel >= kIndexLimit)
        return;
    uint32_t uBits = 0;
    std::memcpy(&uBits, &fValue, sizeof uBits);
    buffer.push_back(static_cast<uint8_t>(uChannel));
    // Shifting fixes the byte order whatever the host's own: channel 3 with 1.0f (bits 0x3F800000)
    // becomes 03 00 00 80 3F.
    for (uint32_t i = 0; i < 4; ++i)
        buffer.push_back(static_cast<uint8_t>(uBits >> (8 * i)));
}

namespace
{
// Walks the records; onRecord gets (target, source index or -1, value).
template <class Fn>
Verdict Walk(const uint8_t* pData, uint32_t uSize, uint32_t uActionCount, Fn&& onRecord)
{
    // With 200 actions the limit is still 127, so a head byte of 0xFF, which masks to channel 127,
    // is refused.
    const uint32_t uLimit = std::min(uActionCount, kIndexLimit);
    XBoundedReader reader(pData, uSize);
    while (reader.Remaining())
    {
        const uint8_t uHead = reader.U8();
        const uint32_t uChannel = uHead & ~kCopyBit;
        if (uChannel >= uLimit)
            return Verdict::BadIndex;
        if (uHead & kCopyBit)
        {
            if (!reader.Has(1))
                return Verdict::Truncated;
            const uint32_t uSource = reader.U8();
            if (uSource >= uLimit)
                return Verdict::BadIndex;
            onRecord(uChannel, static_cast<int32_t>(uSource), 0.0f);
        }
        else
        {
            if (!reader.Has(4))
                return Verdict::Truncated;
            const uint32_t uBits = reader.U32();
            float fValue = 0.0f;
            std::memcpy(&fValue, &uBits, sizeof fValue);
            onRecord(uChannel, -1, fValue);
        }
    }
    return Verdict::Applied;
}
} // namespace

Verdict Check(const uint8_t* pData, uint32_t uSize, uint32_t uActionCount)
{
    return Walk(pData, uSize, uActionCount, [](uint32_t, int32_t, float) {});
}

Verdict Apply(const uint8_t* pData, uint32_t uSize, float* pValues, uint32_t uActionCount)
{
    const Verdict verdict = Check(pData, uSize, uActionCount);
    if (verdict != Verdict::Applied)
        return verdict;
    // Values change while the walk runs, so a copy reads what earlier records left: 5 set to 0.5,
    // then 6 copied from 5, gives 0.5 in both.
    return Walk(pData, uSize, uActionCount, [pValues](uint32_t uChannel, int32_t nSource, float fValue) {
        pValues[uChannel] = nSource < 0 ? fValue : pValues[nSource];
    });
}

const char* Describe(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::Applied:
        return "applied";
    case Verdict::BadIndex:
        return "a channel index outside the device";
    case Verdict::Truncated:
        return "a truncated record";
    }
    return "?";
}
} // namespace NetGameRecords
