/*
 * Makes a machine that is not master differ from the others on purpose, by one point of a grub's
 * health or a tiny crater. TurnEnded compares each finished turn with two turn numbers, which its
 * first call loads from the game options. Reset forgets them, so the next TurnEnded loads them
 * again.
 */
#include "grubs/Online/NetDesyncTest.h"

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/framework/GameOptions.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptUtils.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace NetDesyncTest
{
namespace
{
struct Options
{
    bool bRead = false;
    uint32_t uGrubTurn = 0;
    uint32_t uLandTurn = 0;
};
Options g_Options;

void Read()
{
    if (g_Options.bRead)
        return;
    // Set before the root is checked, so missing options count as read and both tests stay off
    // until Reset.
    g_Options.bRead = true;
    const Script::Datum* pOptions = GameOptions::GetRoot();
    if (!pOptions)
        return;
    Script::ToNumber(pOptions, "?OnlineDesyncTurn", &g_Options.uGrubTurn);
    Script::ToNumber(pOptions, "?OnlineDesyncLand", &g_Options.uLandTurn);
}

void ChangeGrub()
{
    GrubMan* pGrubs = GrubMan::GetInstance();
    Grub* pGrub = pGrubs && pGrubs->GetNumGrubs() ? pGrubs->FindGrub(0) : nullptr;
    if (!pGrub)
    {
        QorPrintf("NetDesyncTest : no grub to change\n");
        return;
    }
    pGrub->SetHealth(pGrub->GetHealth() + 1);
    QorPrintf("NetDesyncTest : grub 0's health changed to %d\n", pGrub->GetHealth());
}

void CutLand()
{
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return;
    // The first pixel from the middle outwards with a deep column of land
    // above it: a hole there touches nothing that moves.
    const int32_t nWidth = pLand->GetWidth(), nHeight = pLand->GetHeight();
    constexpr int32_t kDepth = 40;
    // With a width of 1920 this tries columns 960 and 959, then 961 and 958.
    for (int32_t d = 0; d < nWidth / 2; ++d)
        for (const int32_t c : {nWidth / 2 + d, nWidth / 2 - d - 1})
            for (int32_t r = nHeight - 4; r > kDepth; --r)
            {
                bool bDeep = true;
                // Samples every fourth row, 11 in all, at three columns.
                for (int32_t up = 0; up <= kDepth && bDeep; up += 4)
                    bDeep = pLand->IsSolidPixel(c, r - up) && pLand->IsSolidPixel(c + 3, r - up) &&
                            pLand->IsSolidPixel(c - 3, r - up);
                if (!bDeep)
                    continue;
                const float fRadius = 2.0f * pLand->GetWorldPerPixelX();
                pLand->CutCrater(pLand->PixelToWorldX(c), pLand->PixelToWorldY(r), fRadius);
                QorPrintf("NetDesyncTest : crater cut at pixel %d, %d\n", c, r);
                return;
            }
    QorPrintf("NetDesyncTest : no land deep enough to cut\n");
}
} // namespace

void Reset()
{
    g_Options = Options();
}

void TurnEnded(uint32_t uTurn, bool bMaster)
{
    Read();
    if (bMaster)
        return;
    // Zero means off, so turn 0 cannot be chosen.
    if (g_Options.uGrubTurn != 0 && uTurn == g_Options.uGrubTurn)
        ChangeGrub();
    if (g_Options.uLandTurn != 0 && uTurn == g_Options.uLandTurn)
        CutLand();
}
} // namespace NetDesyncTest
