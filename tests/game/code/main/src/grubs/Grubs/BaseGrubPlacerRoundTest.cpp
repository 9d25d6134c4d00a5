// The grub placer over a round's grubs: initial placement by placement kind
// with dormant grubs, the teleport-in turns with automatic placement and its
// camera hold, a chosen point, and the team selection skipping teams with
// nothing left to place.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GrubManTestSupport.h"
#include "PlacerTestLand.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Match/BaseTurnEnder.h"

namespace
{
// Targeting that ends at once with a chosen point (or without one), counted.
class ChoosingHooks : public GrubPlacerHooks
{
public:
    void BeginTargeting(TaskObject*, BaseGrubPlacerLogic*) override { ++m_uBegun; }
    bool UpdateTargeting(TaskObject*) override { return m_bEnds; }
    void EndTargeting(TaskObject*) override { ++m_uEnded; }
    bool GetChosenTarget(TaskObject*, float* pX, float* pY) override
    {
        *pX = 200.0f;
        *pY = 150.0f;
        return m_bChoose;
    }
    bool m_bChoose = true;
    bool m_bEnds = true;
    uint32_t m_uBegun = 0, m_uEnded = 0;
};

class PlacerRound : public GrubManTest::Fixture
{
protected:
    void SetUp() override
    {
        GrubManTest::Fixture::SetUp();
        m_Land.emplace();
        QorSeedLogicRand(31);
    }
    void TearDown() override
    {
        GrubPlacerHooks::Set(nullptr);
        if (m_pPlacer)
            m_pPlacer->Release();
        m_Land.reset();
        GrubManTest::Fixture::TearDown();
    }

    // Teams with these placements per unit (and dormant units), every grub
    // out of play, then the placer.
    void Round(const std::vector<std::vector<uint32_t>>& placements, const std::vector<std::pair<uint32_t, uint32_t>>& dormant = {})
    {
        std::vector<uint32_t> sizes;
        for (const auto& team : placements)
            sizes.push_back(uint32_t(team.size()));
        BuildRound(sizes);
        for (uint32_t t = 0; t < placements.size(); ++t)
            for (uint32_t u = 0; u < placements[t].size(); ++u)
                MatchSpec::SetActiveRoundGrubPlacement(t, u, placements[t][u]);
        for (const auto& d : dormant)
            g_Ms.m_Match.Rounds.At(0)->Teams.At(d.first)->Grubs.At(d.second)->Dormant = true;
        StartManager();
        for (uint32_t i = 0; i < m_pMan->GetNumGrubs(); ++i)
            SetInPlay(int32_t(i), false);
        // The grubs' health as set up: every grub counts as playable.
        m_pMan->RefreshRoundStats();
        m_pPlacer = static_cast<BaseGrubPlacerLogic*>(
            QorGetRezur()->FindClass(&CLSID_BaseGrubPlacerLogic)->GetCreateFunction()());
        m_pPlacer->AddRef();
        m_pPlacer->Initialise();
    }
    void Step(uint32_t n = 1)
    {
        for (uint32_t i = 0; i < n; ++i)
            m_pPlacer->LogicalUpdate(0);
    }
    uint32_t StepUntilStepChanges(uint32_t uLimit = 400)
    {
        const uint32_t uStep = m_pPlacer->GetData().m_TeleportStep;
        uint32_t n = 0;
        while (m_pPlacer->GetData().m_TeleportStep == uStep && n < uLimit)
        {
            Step();
            ++n;
        }
        return n;
    }

    std::optional<PlacerTestLand> m_Land;
    BaseGrubPlacerLogic* m_pPlacer = nullptr;
};

TEST_F(PlacerRound, InitialPlacementByKindWithDormantGrubs)
{
    // Team 0: fixed, random, teleport; team 1: random, fixed (dormant),
    // teleport. Team 0's random grub is dormant too.
    Round({{0, 1, 2}, {1, 0, 2}}, {{0, 1}, {1, 1}});
    EXPECT_EQ(m_pPlacer->GetData().m_uNumGrubsToPlace, 6u);
    m_pPlacer->RequestPlacement();
    Step();
    EXPECT_TRUE(m_pPlacer->IsPlacementFinished());
    EXPECT_EQ(m_pPlacer->GetData().m_uNumGrubsToPlace, 2u);
    struct Expect
    {
        int32_t nTeam, nUnit;
        bool bInPlay, bPlayable;
    };
    const Expect expected[] = {{0, 0, true, true},  {0, 1, false, false}, {0, 2, false, true},
                               {1, 0, true, true},  {1, 1, false, false}, {1, 2, false, true}};
    for (const Expect& e : expected)
    {
        const Grub* pGrub = m_pMan->GetGrubByTeamUnit(e.nTeam, e.nUnit);
        ASSERT_NE(pGrub, nullptr);
        EXPECT_EQ(pGrub->IsInPlay(), e.bInPlay) << e.nTeam << "/" << e.nUnit;
        EXPECT_EQ(m_pTeams->IsGrubPlayable(e.nTeam, e.nUnit), e.bPlayable) << e.nTeam << "/" << e.nUnit;
    }
    m_pPlacer->RequestTeleportIn();
    EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 1u);
}

TEST_F(PlacerRound, WithoutTeleportGrubsTheTeleportInIsOverAtOnce)
{
    Round({{0, 1}, {1, 0}});
    m_pPlacer->RequestPlacement();
    Step();
    EXPECT_EQ(m_pPlacer->GetData().m_PlacementState, 3u);
    EXPECT_EQ(m_pPlacer->GetData().m_uNumGrubsToPlace, 0u);
    m_pPlacer->RequestTeleportIn();
    EXPECT_TRUE(m_pPlacer->IsTeleportInFinished());
}

// Automatic placement (the allowed time is too short): the grub comes in,
// the camera holds it for 2500 ms of game time, then the next team's turn;
// after the last grub the phase ends.
TEST_F(PlacerRound, AutomaticPlacementHoldsTheCameraThenTheNextTeamPlaces)
{
    TempDir dir;
    dir.Write("Scripts/TeleportInHelper.txt", "T = { TeleportHotSeatTime = 0; TeleportAllowedTime = 33; }");
    ScriptsRoot root(dir.Path().string());
    ChoosingHooks hooks;
    GrubPlacerHooks::Set(&hooks);
    Round({{2}, {2}});
    m_pPlacer->RequestPlacement();
    Step();
    m_pPlacer->RequestTeleportIn();
    std::vector<int32_t> placedTeams;
    for (uint32_t uGrub = 0; uGrub < 2; ++uGrub)
    {
        m_pTaskMan->SetGameClock(1000u + 10000u * uGrub);
        Step(); // selection (or the previous grub's finish)
        ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 2u);
        const int32_t nTeam = int32_t(m_pTurn->GetTeamIndex());
        placedTeams.push_back(nTeam);
        Step(2); // the hot seat begins and ends at once
        ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 4u);
        Step(); // automatic placement
        ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 5u);
        EXPECT_TRUE(m_pMan->GetGrubByTeamUnit(nTeam, 0)->IsInPlay());
        Step(); // the hold starts
        EXPECT_EQ(m_pPlacer->GetData().m_CamEndTime, 3500u + 10000u * uGrub);
        m_pTaskMan->SetGameClock(3499u + 10000u * uGrub);
        Step();
        EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 5u);
        m_pTaskMan->SetGameClock(3500u + 10000u * uGrub);
        Step();
        EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 6u);
        EXPECT_EQ(m_pPlacer->GetData().m_CamEndTime, 0u);
        Step(2); // damage applied, nobody to kill
        ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 8u);
        if (uGrub == 1)
            Step();
    }
    EXPECT_TRUE(m_pPlacer->IsTeleportInFinished());
    EXPECT_EQ(m_pPlacer->GetData().m_uNumGrubsToPlace, 0u);
    EXPECT_NE(placedTeams[0], placedTeams[1]);
    // Targeting was begun for the human team (team 1 is a computer team)
    // and ended at its short time.
    EXPECT_EQ(hooks.m_uBegun, 1u);
    EXPECT_EQ(hooks.m_uEnded, 1u);
}

// A point the player chose: the grub comes in there even when dormant, and
// no camera hold follows.
TEST_F(PlacerRound, AChosenPointIsAlwaysPutInPlay)
{
    TempDir dir;
    dir.Write("Scripts/TeleportInHelper.txt", "T = { TeleportHotSeatTime = 0; TeleportAllowedTime = 5000; }");
    ScriptsRoot root(dir.Path().string());
    ChoosingHooks hooks;
    GrubPlacerHooks::Set(&hooks);
    Round({{2}, {0}}, {{0, 0}});
    m_pPlacer->RequestPlacement();
    Step();
    m_pPlacer->RequestTeleportIn();
    Step(3);
    ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 4u);
    Step();
    EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 6u);
    EXPECT_TRUE(m_pMan->GetGrubByTeamUnit(0, 0)->IsInPlay());
    EXPECT_EQ(m_pPlacer->GetData().m_uNumGrubsToPlace, 0u);
    EXPECT_EQ(m_pPlacer->GetData().m_tCamReqId, ~0u);
    EXPECT_EQ(m_pTurn->GetTurnTimeLeftMs(), 5000u - 33u);
}

// Mend: an aborted teleport-in, or a placer released in the middle of a
// player's targeting, used to leave the cursor running on a placer that no
// longer answered for it.
TEST_F(PlacerRound, TargetingStillRunningEndsOnAbortAndOnRelease)
{
    TempDir dir;
    dir.Write("Scripts/TeleportInHelper.txt", "T = { TeleportHotSeatTime = 0; TeleportAllowedTime = 5000; }");
    ScriptsRoot root(dir.Path().string());
    ChoosingHooks hooks;
    hooks.m_bEnds = false;
    GrubPlacerHooks::Set(&hooks);
    Round({{2}, {0}});
    m_pPlacer->RequestPlacement();
    Step();
    m_pPlacer->RequestTeleportIn();
    Step(5);
    ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 4u);
    EXPECT_EQ(hooks.m_uEnded, 0u);
    {
        BaseTurnEnder* pEnder = QorNewTask<BaseTurnEnder>();
        pEnder->AddRef();
        pEnder->Signal(BaseFlowEnder::kSignal_Abort);
        Step(2);
        pEnder->Release();
    }
    EXPECT_TRUE(m_pPlacer->IsTeleportInFinished());
    EXPECT_EQ(hooks.m_uEnded, 1u);
    // A finished placer has nothing to end.
    m_pPlacer->Release();
    EXPECT_EQ(hooks.m_uEnded, 1u);

    // A new placer released while its player still aims.
    m_pPlacer = static_cast<BaseGrubPlacerLogic*>(
        QorGetRezur()->FindClass(&CLSID_BaseGrubPlacerLogic)->GetCreateFunction()());
    m_pPlacer->AddRef();
    m_pPlacer->Initialise();
    m_pPlacer->RequestTeleportIn();
    Step(4);
    ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 4u);
    EXPECT_EQ(hooks.m_uBegun, 2u);
    m_pPlacer->Release();
    m_pPlacer = nullptr;
    EXPECT_EQ(hooks.m_uEnded, 2u);
}

// A team whose grubs are all in play is passed over.
TEST_F(PlacerRound, TheSelectionSkipsTeamsWithNothingToPlace)
{
    TempDir dir;
    dir.Write("Scripts/TeleportInHelper.txt", "T = { }");
    ScriptsRoot root(dir.Path().string());
    Round({{0, 0}, {0, 0}, {0, 2}});
    m_pPlacer->RequestPlacement();
    Step();
    ASSERT_EQ(m_pPlacer->GetData().m_uNumGrubsToPlace, 1u);
    m_pPlacer->RequestTeleportIn();
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The first selection starts the phase; later ones follow a
        // finished placement turn.
        if (i > 0)
            m_pPlacer->SetTeleportStep(8);
        Step();
        EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 2u);
        EXPECT_EQ(m_pTurn->GetTeamIndex(), 2u);
        EXPECT_EQ(m_pTurn->GetGrubIndex(), uint32_t(m_pTeams->GetGrubIdent(2, 1)));
    }
}
} // namespace
