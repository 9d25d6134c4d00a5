// The seams the grubs answer while their links are installed: the turn
// logic's grub services, the match flow's grub rows (others go on to the
// hooks installed before), the sound manager's tracker, speech pitch and
// reference point, the exit points' grubs and the scene director's grub
// class and water questions; all back to what they were after removal.
#include <gtest/gtest.h>

#include "GrubManTestSupport.h"
#include "grubs/Director/CameraManHooksChain.h"
#include "grubs/Director/DirectorHooks.h"
#include "grubs/Grubs/GrubLinks.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExitPointMan.h"
#include "grubs/World/SoundMan.h"

namespace
{
class GrubLinksTest : public GrubManTest::Fixture
{
protected:
    void SetUp() override
    {
        GrubManTest::Fixture::SetUp();
        BuildRound({2, 1});
        StartManager();
        GrubLinks::Install(true);
    }
    void TearDown() override
    {
        GrubLinks::Install(false);
        GrubManTest::Fixture::TearDown();
    }
};

class OtherFlowHooks : public MatchFlowHooks
{
public:
    bool IsActivityBusy() override { return true; }
};
} // namespace

TEST_F(GrubLinksTest, TheTurnLogicsGrubServicesReachTheManager)
{
    TurnGrubServices& rGrubs = GetTurnGrubServices();
    EXPECT_TRUE(rGrubs.IsGrubInPlay(1));
    SetInPlay(1, false);
    EXPECT_FALSE(rGrubs.IsGrubInPlay(1));

    MakeCurrent(1, 0);
    rGrubs.PrepareTurn(2);
    EXPECT_EQ(m_pMan->GetCurrentGrub(), Grub_(2));
    EXPECT_TRUE(Grub_(2)->TestA(kGrubA_MovementLocked));
    rGrubs.ClearSelectionMark(2);
    EXPECT_FALSE(Grub_(2)->TestA(kGrubA_MovementLocked));
    rGrubs.StartRetreat(2);
    EXPECT_TRUE(Grub_(2)->TestB(kGrubB_TurnDone));
    rGrubs.EndTurn(2);
    EXPECT_FALSE(Grub_(2)->TestB(kGrubB_TurnDone));

    Grub_(0)->SetHealth(0);
    EXPECT_EQ(rGrubs.FindDyingGrub(), 0);
    // Starting the death puts the grub in its dying state, once; a grub out
    // of play or past the round's count is left alone.
    rGrubs.StartDeath(0);
    EXPECT_TRUE(Grub_(0)->IsInState(kGrubState_Dying));
    EXPECT_EQ(rGrubs.FindDyingGrub(), -1);
    SetInPlay(1, false);
    rGrubs.StartDeath(1);
    EXPECT_FALSE(Grub_(1)->IsInState(kGrubState_Dying));
    rGrubs.StartDeath(9);
    SetInPlay(1, true);
    m_pStats->SetClassName(2, "SCIENTIST");
    EXPECT_TRUE(rGrubs.IsScientist(2));
    EXPECT_FALSE(rGrubs.IsScientist(1));
    EXPECT_FALSE(rGrubs.IsScientist(9));
    rGrubs.HealTeam(0, 7);
    EXPECT_EQ(Grub_(1)->GetPendingDamage(false), -7);
    EXPECT_EQ(Grub_(0)->GetPendingDamage(false), 0);
    EXPECT_EQ(std::string(rGrubs.GetGrubName(1)), Grub_(1)->GetName());
    EXPECT_EQ(std::string(rGrubs.GetGrubName(7)), "");
}

TEST_F(GrubLinksTest, TheMatchFlowsGrubRowsAndTheOthersBehind)
{
    GrubLinks::Install(false);
    OtherFlowHooks other;
    MatchFlowHooks* pBefore = SetMatchFlowHooks(&other);
    GrubLinks::Install(true);

    MatchFlowHooks& rFlow = GetMatchFlowHooks();
    EXPECT_TRUE(rFlow.IsActivityBusy());
    Place(2, 4.0f, -6.0f);
    float af[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(rFlow.GetGrubPosition(2, af));
    EXPECT_FLOAT_EQ(af[0], 4.0f);
    EXPECT_FLOAT_EQ(af[1], -6.0f);
    EXPECT_FALSE(rFlow.GetGrubPosition(3, af));
    EXPECT_FALSE(rFlow.HasPendingDamage(1));
    Grub_(2)->AddPendingDamage(3, true);
    EXPECT_TRUE(rFlow.HasPendingDamage(1));

    GrubLinks::Install(false);
    EXPECT_EQ(&GetMatchFlowHooks(), &other);
    SetMatchFlowHooks(pBefore);
    GrubLinks::Install(true);
}

TEST_F(GrubLinksTest, TheSoundManagerAndTheExitPointsSeeTheGrubs)
{
    SoundManHooks& rSound = SoundMan::GetHooks();
    EXPECT_TRUE(rSound.HasGrubTracker());
    Place(1, 9.0f, 3.0f);
    float x = 0.0f, y = 0.0f;
    rSound.GetGrubPosition(1, x, y);
    EXPECT_FLOAT_EQ(x, 9.0f);
    EXPECT_FLOAT_EQ(y, 3.0f);
    rSound.GetGrubPosition(12, x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(rSound.GetSpeechPitch(1), m_pStats->GetSpeechPitch(1));
    EXPECT_FLOAT_EQ(rSound.GetSpeechPitch(40), 0.0f);

    ExitPointHooks& rExit = ExitPointMan::GetHooks();
    EXPECT_EQ(rExit.GetGrubCount(), 3u);
    ExitPointGrub g;
    ASSERT_TRUE(rExit.GetGrub(2, &g));
    EXPECT_TRUE(g.bInPlay);
    EXPECT_EQ(g.uTeam, 1u);
    EXPECT_EQ(g.Owner, Grub_(2)->GetHandle());
    EXPECT_FALSE(rExit.GetGrub(3, &g));

    // A sound played by name alone is placed where the cameras look, as
    // the turn's statistics hold it; without them, nowhere in particular.
    {
        BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
        pTurn->AddRef();
        const float afLook[3] = {412.0f, -37.5f, 900.0f};
        pTurn->SetCameraTarget(afLook);
        ASSERT_TRUE(rSound.GetReferencePoint(x, y));
        EXPECT_FLOAT_EQ(x, 412.0f);
        EXPECT_FLOAT_EQ(y, -37.5f);
        pTurn->Release();
    }
    ASSERT_EQ(BaseTurnStats::GetInstance(), nullptr);
    EXPECT_FALSE(rSound.GetReferencePoint(x, y));

    GrubLinks::Install(false);
    EXPECT_FALSE(SoundMan::GetHooks().HasGrubTracker());
    EXPECT_EQ(ExitPointMan::GetHooks().GetGrubCount(), 0u);
    EXPECT_FALSE(GetTurnGrubServices().IsScientist(0));
    GrubLinks::Install(true);
}

// A scene that refuses a class asks the grubs for it by team and slot, and
// an actor's acting waits while it is a grub in the water; what the grubs
// do not know stays unknown, and the defaults come back on removal.
TEST_F(GrubLinksTest, TheDirectorLearnsAGrubsClassAndWhetherItIsInTheWater)
{
    DirectorHooks& rDirector = GetDirectorHooks();
    const struct
    {
        const char* pszClass;
        int32_t nExpected;
    } c_aCases[] = {{"Heavy", 0}, {"soldier", 1}, {"Scout", 2}, {"SCIENTIST", 3}, {"Chef", -1}, {"", -1}};
    for (const auto& c : c_aCases)
    {
        m_pStats->SetClassName(2, c.pszClass);
        EXPECT_EQ(rDirector.GetGrubClass(1, 0), c.nExpected) << c.pszClass;
    }
    m_pStats->SetClassName(0, "Scout");
    EXPECT_EQ(rDirector.GetGrubClass(0, 0), 2);
    EXPECT_EQ(rDirector.GetGrubClass(-1, -1), -1);
    EXPECT_EQ(rDirector.GetGrubClass(5, 0), -1);

    EXPECT_FALSE(rDirector.IsInWater(Grub_(1)->GetHandle()));
    Grub_(1)->GetData().m_FlagsA |= kGrubA_InWater;
    EXPECT_TRUE(rDirector.IsInWater(Grub_(1)->GetHandle()));
    EXPECT_FALSE(rDirector.IsInWater(Grub_(0)->GetHandle()));
    EXPECT_FALSE(rDirector.IsInWater(TrackableHandle(0x123456)));
    EXPECT_FALSE(rDirector.IsInWater(TrackableHandle()));

    GrubLinks::Install(false);
    EXPECT_EQ(GetDirectorHooks().GetGrubClass(0, 0), -1);
    EXPECT_FALSE(GetDirectorHooks().IsInWater(Grub_(1)->GetHandle()));
    GrubLinks::Install(true);
}

// The cameras centre on the current grub; a link installed later for other
// rows (the HUD's lock) passes the question on, and without a current grub
// there is nothing to centre on.
TEST_F(GrubLinksTest, TheCamerasFindTheCurrentGrubThroughLaterLinks)
{
    struct HudLink : CameraManHooksChain
    {
        bool m_bLocked = false;
        void SetHudCameraLock(bool bLocked) override { m_bLocked = bLocked; }
    } hud;
    hud.Install(true);
    float x = 0.0f, y = 0.0f;
    EXPECT_FALSE(GetCameraManHooks().GetCurrentGrubPosition(&x, &y));
    MakeCurrent(1, 0);
    m_pMan->StartCurrentGrubTurn();
    Place(2, 30.0f, 8.0f);
    ASSERT_TRUE(GetCameraManHooks().GetCurrentGrubPosition(&x, &y));
    EXPECT_EQ(x, 30.0f);
    EXPECT_EQ(y, 8.0f);
    GetCameraManHooks().SetHudCameraLock(true);
    EXPECT_TRUE(hud.m_bLocked);
    hud.Install(false);
    GrubLinks::Install(false);
    EXPECT_FALSE(GetCameraManHooks().GetCurrentGrubPosition(&x, &y));
    GrubLinks::Install(true);
}
