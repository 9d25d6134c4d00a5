/*
 * Turns the state of the round into risk numbers for the computer player. SuddenDeathRisk and the
 * two change functions are plain arithmetic, while GetSuddenDeathRisk and GetOverheadCover first
 * read the round, turn and landscape singletons. Where a singleton does not exist, zero time, a
 * zero water level or zero cover is used instead.
 */
#include "grubs/AI/AIRisk.h"

#include <cmath>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

namespace AIRisk
{
float SuddenDeathRisk(float fClockSeconds, float fHeight, float fRiseRate)
{
    // The water rise rate is 0 in every level that does not flood: the
    // division would give infinity, and 0 x infinity a NaN risk.
    if (!(fRiseRate > 0.0f))
        return 0.0f;
    const float h = fHeight > 0.0f ? fHeight : 0.0f;
    // Height is turned into seconds and added to the clock: 60 s left, height 30 and rate 10 give
    // c = 60 + 60 = 120 and a risk of 0.6.
    const float c = fClockSeconds + h * 20.0f / fRiseRate;
    const float fRisk = c < 300.0f ? 1.0f - c / 300.0f : 0.0f;
    QOR_CHECK((fRisk >= 0.0f) && (fRisk <= 1.0f), "(fSuddenDeathRisk >= 0) && (fSuddenDeathRisk <= 1)");
    return fRisk < 0.0f ? 0.0f : (fRisk > 1.0f ? 1.0f : fRisk);
}

float GetSuddenDeathRisk(float y)
{
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const float t = pRound ? static_cast<float>(pRound->GetRoundTimeLeft()) / 1000.0f : 0.0f;
    const float fWater = pTurn ? pTurn->GetWaterLevel() : 0.0f;
    return SuddenDeathRisk(t, y - fWater, MatchSpec::GetCurrentRoundWaterRiseRate());
}

float GetOverheadCover(float x, float y)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return 0.0f;
    float fCover = 0.0f;
    for (int32_t i = 0; i < 20; ++i)
    {
        // The columns run from x - 19 to x + 19, so none lies on x itself.
        const float xi = x - 19.0f + 2.0f * static_cast<float>(i);
        // The distance up to land within 50, -1 when there is none.
        const float fLand = pLand->FirstSolidAbove(xi, y + 5.5f, 50.0f);
        const float t = fLand < 0.0f ? -1.0f : fLand - (y + 5.5f);
        if (!(t > 5.5f))
            continue;
        fCover += ((1.0f - std::fabs(x - xi) / 19.0f) * 0.9f + 0.1f) * (1.0f - t / 50.0f);
    }
    fCover /= 20.0f;
    QOR_CHECK(fCover >= 0.0f, "fOverheadCover >= 0");
    QOR_CHECK(fCover <= 1.0f, "fOverheadCover <= 1");
    return fCover;
}

float SuddenDeathChange(float fNow, float fNew)
{
    // The larger risk sets the weight: 0.5 to 0.7 gives 0.49 x 0.2 = 0.098, positive when the risk
    // grows.
    const float m = fNow > fNew ? fNow : fNew;
    return m * m * (fNew - fNow);
}

float WaterEscapeChange(float fNow, float fNew)
{
    // The sign is turned round here: a falling risk counts as positive.
    const float m = fNow > fNew ? fNow : fNew;
    return m * m * m * (fNow - fNew);
}
} // namespace AIRisk
