/*
 * Trims a block of land by a cubic inset and stages it column by column; the closing commit makes
 * it take effect.
 */
#include "landscape/Mound.h"

#include "landscape/SpanArray.h"
#include "xbase/XDebug.h"

int32_t MoundInset(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t i)
{
    int32_t nMid = (x0 + x1) / 2;
    int32_t nHalf = x1 - nMid < 0 ? nMid - x1 : x1 - nMid;
    int32_t nOffset = i - nMid < 0 ? nMid - i : i - nMid;
    float g = static_cast<float>((y1 - y0) / 3);
    // A mound one column wide has no slope: its only column is the middle.
    float l = nOffset == 0 ? 0.0f : static_cast<float>(nOffset) / static_cast<float>(nHalf);
    // For columns 0 to 10 and rows 0 to 30, g is 10: column 5 loses nothing, column 2 loses 2 rows
    // and column 0 loses 10 at each end.
    float m = g * (l * l * l);
    return m < 1048576.0f ? static_cast<int32_t>(m) : 1048576;
}

void AddMoundToSpans(SpanArray* pSpans, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!QOR_CHECK(pSpans != nullptr, "pSpanCol != 0"))
        return;
    for (int32_t i = x0; i <= x1; ++i)
    {
        int32_t m = MoundInset(x0, y0, x1, y1, i);
        if (y1 - m >= y0 + m)
            pSpans->AddSpan(i, y0 + m, y1 - m);
    }
    pSpans->CommitUpdates();
}
