// The game flow's links: a platform service's result as the flow counts it,
// and the links installed as the flow's hooks for the program's run.
#include <gtest/gtest.h>

#include "grubs/framework/GameFlow.h"
#include "grubs/frontend/FeGameFlowLinks.h"

TEST(FeGameFlowLinks, AServiceCountsAsPendingRunningOrFailed)
{
    const struct
    {
        XPlatform::Result uResult;
        int32_t nFlow;
    } c_Cases[] = {
        {XPlatform::kResult_Pending, GameFlowHooks::kResult_Pending},
        {XPlatform::kResult_Running, GameFlowHooks::kResult_Running},
        // Ended: a portal that closed, even cleanly, no longer runs.
        {XPlatform::kResult_Success, GameFlowHooks::kResult_Failed},
        {XPlatform::kResult_Failure, GameFlowHooks::kResult_Failed},
    };
    for (const auto& c : c_Cases)
        EXPECT_EQ(FeGameFlowLinks::FlowResult(c.uResult), c.nFlow) << XPlatform::GetResultName(c.uResult);
}

TEST(FeGameFlowLinks, InstalledTheyAreTheFlowsHooksAndRemovedTheDefaultsComeBack)
{
    GameFlowHooks* pBefore = GameFlow::GetHooks();
    FeInstallGameFlowLinks(true);
    EXPECT_NE(dynamic_cast<FeGameFlowLinks*>(GameFlow::GetHooks()), nullptr);
    // Without a platform bridge nothing runs yet: the flow waits.
    EXPECT_EQ(GameFlow::GetHooks()->GetPortalResult(), GameFlowHooks::kResult_Pending);
    EXPECT_FALSE(GameFlow::GetHooks()->IsMoviePlaying());
    FeInstallGameFlowLinks(false);
    EXPECT_EQ(dynamic_cast<FeGameFlowLinks*>(GameFlow::GetHooks()), nullptr);
    // The program's units may have installed them already.
    if (dynamic_cast<FeGameFlowLinks*>(pBefore))
        FeInstallGameFlowLinks(true);
}
