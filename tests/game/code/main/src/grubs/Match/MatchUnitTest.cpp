// The match unit's link from the cameras to the round and turn statistics:
// while it runs, the cameras' hooks read the landscape size the round
// recorded and the turn's water level; without statistics they read 0.
#include <gtest/gtest.h>

#include <cstring>

#include "grubs/Camera/CameraWorld.h"
#include "grubs/Match/FanFare.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "xapp/BaseTask.h"

namespace
{
XUnitModule* FindModule(const char* pszName)
{
    for (XUnitModule* pModule = g_MatchUnit.m_pModules; pModule; pModule = pModule->m_pNext)
        if (std::strcmp(pModule->pszName, pszName) == 0)
            return pModule;
    return nullptr;
}

struct CameraStatsLinkTest : ::testing::Test
{
    void SetUp() override
    {
        m_pModule = FindModule("CameraStatsLinks");
        ASSERT_NE(m_pModule, nullptr);
        ASSERT_EQ(m_pModule->pfnStart(), 0);
    }
    void TearDown() override
    {
        if (m_pModule)
            m_pModule->pfnStop();
    }
    XUnitModule* m_pModule = nullptr;
};
} // namespace

TEST_F(CameraStatsLinkTest, CamerasReadTheStatisticsWhileTheyExist)
{
    CameraWorldHooks& world = GetCameraWorldHooks();
    // No round or turn yet: no landscape and no water, as before.
    EXPECT_EQ(world.GetLandscapeWidth(), 0.0f);
    EXPECT_EQ(world.GetLandscapeHeight(), 0.0f);
    EXPECT_EQ(world.GetWaterLevel(), 0.0f);

    BaseRoundStats* pRound = QorNewTask<BaseRoundStats>();
    pRound->AddRef();
    BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
    pTurn->AddRef();
    pRound->SetLandscapeSize(768.0f, 320.0f);
    pTurn->SetWaterLevel(42.5f);
    EXPECT_EQ(world.GetLandscapeWidth(), 768.0f);
    EXPECT_EQ(world.GetLandscapeHeight(), 320.0f);
    EXPECT_EQ(world.GetWaterLevel(), 42.5f);
    // The size is not part of the round's snapshot block.
    EXPECT_EQ(pRound->GetDataSize(), BaseRoundStats::kSnapshotSize);

    pTurn->Release();
    pRound->Release();
    EXPECT_EQ(world.GetLandscapeWidth(), 0.0f);
    EXPECT_EQ(world.GetWaterLevel(), 0.0f);

    // Stopping the module takes the link away.
    pRound = QorNewTask<BaseRoundStats>();
    pRound->AddRef();
    pRound->SetLandscapeSize(768.0f, 320.0f);
    m_pModule->pfnStop();
    EXPECT_EQ(world.GetLandscapeWidth(), 0.0f);
    ASSERT_EQ(m_pModule->pfnStart(), 0);
    EXPECT_EQ(world.GetLandscapeHeight(), 320.0f);
    pRound->Release();
}

// At the way out the application lets go of the engine objects: the match's
// fireworks and score keeper go with the world's, while the match unit runs.
TEST(MatchUnitRelease, TheFireworksAndTheKeeperAreLetGoAtTheWayOut)
{
    XUnitModule* pModule = FindModule("SchemeLists");
    ASSERT_NE(pModule, nullptr);
    ASSERT_EQ(pModule->pfnStart(), 0);
    FanFare::Create();
    ScoreKeeper::Begin();
    ASSERT_TRUE(FanFare::IsCreated());
    ASSERT_TRUE(ScoreKeeper::IsRunning());
    ReleaseWorldEngineObjects();
    EXPECT_FALSE(FanFare::IsCreated());
    EXPECT_EQ(FanFare::GetFirework(0), nullptr);
    EXPECT_FALSE(ScoreKeeper::IsRunning());
    pModule->pfnStop();
}
