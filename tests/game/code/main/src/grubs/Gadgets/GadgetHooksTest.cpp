// The gadgets' seam by default reaches the round's managers: the turn
// statistics (each flag on the field the turn logic reads), the turn ender,
// the team logic, the grubs and their avatars, the UI settings (each grub's
// fuse, aim and target kept for its next turn), the tallies and the turn
// record's counters, the camera manager (the target helper's camera lock)
// and the grubs' posers. Without a manager each answers as a round without
// it would, and nothing is written. A surrender reaches the team logic, so
// the round ender gives the round to the other alliance. The shot, strike
// and movement seams read the same turn statistics, grubs and landscape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "game/code/main/src/grubs/Grubs/GrubManTestSupport.h"
#include "game/code/main/src/grubs/Match/MatchFlowTestSupport.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Director/CameraMan.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Grubs/GrubTracker.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Gadgets/SurrenderGadget.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskMan.h"

namespace
{
// The turn statistics (whose grub is the current one) and the hooks'
// defaults; a test makes the round's UI settings when it wants them.
class GadgetHooksTest : public ::testing::Test
{
protected:
    GadgetHooksTest()
    {
        m_pTasks->AddRef();
        m_pTurn->AddRef();
    }
    ~GadgetHooksTest() override
    {
        m_pTurn->Release();
        m_pTasks->Release();
    }
    TaskMan* m_pTasks = QorNewTask<TaskMan>();
    BaseTurnStats* m_pTurn = QorNewTask<BaseTurnStats>();
    GadgetHooks m_Defaults;
};
} // namespace

TEST_F(GadgetHooksTest, FuseAndAimAreKeptPerGrubInTheRoundsSettings)
{
    EXPECT_EQ(m_Defaults.GetAimAngle(0, 0), 0.0f);
    m_Defaults.SetAimAngle(0, 0, 0.5f); // no settings: nothing to keep it in

    UISettings* pSettings = QorNewTask<UISettings>();
    pSettings->AddRef();
    m_pTurn->SetGrubIndex(2);
    EXPECT_EQ(m_Defaults.GetAimAngle(0, 2), UISettings::kDefaultAimAngle);
    m_Defaults.SetAimAngle(0, 2, 0.75f);
    m_Defaults.SetFuseIndex(0, 2, 3);
    m_Defaults.SetFuseTime(4000);
    m_Defaults.SetAimFacing(1);
    m_pTurn->SetGrubIndex(5); // another grub's turn leaves grub 2's alone
    m_Defaults.SetAimAngle(1, 1, 0.1f);
    EXPECT_EQ(m_Defaults.GetFuseIndex(1, 1), 0u);
    m_pTurn->SetGrubIndex(2);
    EXPECT_EQ(m_Defaults.GetAimAngle(0, 2), 0.75f);
    EXPECT_EQ(m_Defaults.GetFuseIndex(0, 2), 3u);
    EXPECT_EQ(pSettings->GetFuseTime(), 4000);
    EXPECT_EQ(pSettings->GetAimFacing(), 1);

    pSettings->Release();
}

TEST_F(GadgetHooksTest, TheTargetPositionIsTheCurrentGrubsInTheSettings)
{
    float x = -1.0f, y = -1.0f;
    m_Defaults.SetTargetPosition(3.0f, 4.0f);
    EXPECT_FALSE(m_Defaults.GetTargetPosition(&x, &y));
    EXPECT_EQ(x, -1.0f);

    UISettings* pSettings = QorNewTask<UISettings>();
    pSettings->AddRef();
    m_pTurn->SetGrubIndex(1);
    EXPECT_FALSE(m_Defaults.GetTargetPosition(&x, &y));
    m_Defaults.SetTargetPosition(3.0f, 4.0f);
    m_pTurn->SetGrubIndex(2);
    EXPECT_FALSE(m_Defaults.GetTargetPosition(&x, &y));
    m_pTurn->SetGrubIndex(1);
    ASSERT_TRUE(m_Defaults.GetTargetPosition(&x, &y));
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    m_Defaults.ClearTargetPosition();
    EXPECT_FALSE(m_Defaults.GetTargetPosition(&x, &y));

    pSettings->Release();
}

namespace
{
// The camera requests the manager holds, as (type, value) pairs by slot.
std::vector<std::pair<uint32_t, uint32_t>> ActiveRequests(const CameraMan& rMan)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < CameraMan::kMaxRequests; ++i)
        if (rMan.GetRequest(i).IsActive())
            out.emplace_back(rMan.GetRequest(i).m_eType, rMan.GetRequest(i).m_Value);
    return out;
}

CameraMan* NewCameraMan()
{
    CameraMan* pMan = QorNewTask<CameraMan>();
    pMan->AddRef();
    return pMan;
}
} // namespace

// The target helper's lock is one target-camera request of the manager:
// waiting until the manager's step grants it, following the cursor once in
// control, replaced by a second request and withdrawn by the release. A
// round's new manager (even at the old one's address) owes the old id
// nothing; without a manager the camera counts as granted.
TEST_F(GadgetHooksTest, TheCameraLockIsOneRequestOfTheCameraManager)
{
    m_Defaults.RequestCamera(1.0f, 2.0f);
    EXPECT_TRUE(m_Defaults.IsCameraGranted());
    m_Defaults.SetCameraTarget(1.0f, 2.0f, 0.2f, 0.2f, 600.0f);
    m_Defaults.ReleaseCamera();

    const bool bRegister = QorGetRezur()->FindClass(&CLSID_BadCameraMan) == nullptr;
    if (bRegister)
        QorGetRezur()->RegisterClass(&BadCameraMan::c_class);
    CameraMan* pMan = NewCameraMan();
    m_Defaults.RequestCamera(1.0f, 2.0f);
    using Requests = std::vector<std::pair<uint32_t, uint32_t>>;
    const Requests Lock = {{kRequestType_Camera, kRequestTypeCamera_Target}};
    EXPECT_EQ(ActiveRequests(*pMan), Lock);
    EXPECT_FALSE(m_Defaults.IsCameraGranted());
    const uint32_t uQueued = pMan->GetQueuedCount();
    m_Defaults.SetCameraTarget(5.0f, 6.0f, 0.2f, 0.3f, 600.0f); // not in control yet: dropped
    EXPECT_EQ(pMan->GetQueuedCount(), uQueued);
    pMan->LogicalUpdate(0);
    EXPECT_TRUE(m_Defaults.IsCameraGranted());
    m_Defaults.SetCameraTarget(5.0f, 6.0f, 0.2f, 0.3f, 600.0f);
    EXPECT_EQ(pMan->GetQueuedCount(), uQueued + 1);

    // A second request replaces the first; the release leaves none.
    m_Defaults.RequestCamera(3.0f, 4.0f);
    EXPECT_EQ(ActiveRequests(*pMan), Lock);
    EXPECT_FALSE(m_Defaults.IsCameraGranted());
    m_Defaults.ReleaseCamera();
    EXPECT_TRUE(ActiveRequests(*pMan).empty());
    EXPECT_TRUE(m_Defaults.IsCameraGranted());
    m_Defaults.ReleaseCamera();

    // The round ends while the lock is held: the next round's manager keeps
    // its own requests, whatever their slots.
    m_Defaults.RequestCamera(1.0f, 2.0f);
    pMan->Release();
    pMan = NewCameraMan();
    const CameraRequestId Intro = pMan->RequestCamera(kRequestTypeCamera_Intro);
    EXPECT_EQ(Intro, 0u);
    EXPECT_TRUE(m_Defaults.IsCameraGranted());
    m_Defaults.ReleaseCamera();
    EXPECT_EQ(ActiveRequests(*pMan), (Requests{{kRequestType_Camera, kRequestTypeCamera_Intro}}));

    pMan->Release();
    if (bRegister)
        QorGetRezur()->UnregisterClass(&BadCameraMan::c_class);
}

namespace
{
// The turn statistics, the turn ender and the team logic of a round of two
// teams of two grubs, each team its own alliance.
class GadgetHooksTurn : public MatchFlowTest::Fixture
{
protected:
    void SetUp() override
    {
        m_pTasks = New<TaskMan>();
        MatchFlowTest::BuildMatch({{0}, {1}}, 2);
    }
    void TearDown() override
    {
        Release(m_pEnder);
        MatchFlowTest::Fixture::TearDown();
        Release(m_pTasks);
    }
    void CreateAll()
    {
        Create();
        m_pEnder = New<BaseTurnEnder>();
    }

    TaskMan* m_pTasks = nullptr;
    BaseTurnEnder* m_pEnder = nullptr;
    GadgetHooks m_Defaults;
};

using FlagField = bool (BaseTurnStats::*)() const;
struct FlagCase
{
    uint32_t m_Flag;
    FlagField m_Field;
    const char* m_pszName;
};
// Each role on the field the turn logic or the grub reads for it.
const FlagCase kFlagCases[] = {
    {kTurnFlag_ClockRunning, &BaseTurnStats::GetTurnTimerRunning, "clock: the turn timer"},
    {kTurnFlag_PlayerActed, &BaseTurnStats::GetInputSeen, "acted: the player's input seen"},
    {kTurnFlag_GadgetUsed, &BaseTurnStats::GetGadgetFired, "used: a gadget fired"},
    {kTurnFlag_ItemChoice, &BaseTurnStats::GetGadgetAvailable, "item choice: a gadget available"},
    {kTurnFlag_GadgetSpent, &BaseTurnStats::GetGadgetActive, "spent: a gadget active"},
    {kTurnFlag_RetreatRequest, &BaseTurnStats::GetRetreatStarted, "retreat: the retreat started"},
    {kTurnFlag_ReplaySuggested, &BaseTurnStats::GetReplaySuggested, "replay suggested"},
};

// Every flag field of the record, to see that a flag moves only its own.
std::vector<bool> FlagFields(const BaseTurnStats& r)
{
    std::vector<bool> v;
    for (const FlagCase& c : kFlagCases)
        v.push_back((r.*c.m_Field)());
    for (FlagField f : {&BaseTurnStats::GetClockRunning, &BaseTurnStats::GetRetreatRequest, &BaseTurnStats::GetTurnActionDone,
                        &BaseTurnStats::GetGrubMoved, &BaseTurnStats::GetGadgetCompleted, &BaseTurnStats::GetAbort})
        v.push_back((r.*f)());
    return v;
}
} // namespace

TEST_F(GadgetHooksTurn, EachTurnFlagIsTheFieldTheTurnLogicReadsAndNoOther)
{
    for (const FlagCase& c : kFlagCases)
    {
        m_Defaults.SetTurnFlag(c.m_Flag, true); // no statistics: nothing written
        EXPECT_FALSE(m_Defaults.GetTurnFlag(c.m_Flag)) << c.m_pszName;
    }
    CreateAll();
    for (const FlagCase& c : kFlagCases)
    {
        m_Defaults.SetTurnFlag(c.m_Flag, false);
        const std::vector<bool> before = FlagFields(*m_pTurn);
        m_Defaults.SetTurnFlag(c.m_Flag, true);
        EXPECT_TRUE((m_pTurn->*c.m_Field)()) << c.m_pszName;
        EXPECT_TRUE(m_Defaults.GetTurnFlag(c.m_Flag)) << c.m_pszName;
        std::vector<bool> after = FlagFields(*m_pTurn);
        after[static_cast<size_t>(&c - kFlagCases)] = false;
        EXPECT_EQ(after, before) << c.m_pszName;
        m_Defaults.SetTurnFlag(c.m_Flag, false);
        EXPECT_FALSE((m_pTurn->*c.m_Field)()) << c.m_pszName;
    }
    EXPECT_FALSE(m_Defaults.GetTurnFlag(kTurnFlag_Max));
    m_Defaults.SetTurnFlag(kTurnFlag_Max, true);
}

TEST_F(GadgetHooksTurn, TimeRetreatAndTeamAreTheTurnStatisticsOnes)
{
    // Without the statistics: the time used up, no team, nothing kept.
    EXPECT_EQ(m_Defaults.GetTurnTimeLeft(), 1.0f);
    EXPECT_EQ(m_Defaults.GetCurrentTeam(), -1);
    m_Defaults.SetRetreatTime(3.0f);
    CreateAll();
    m_pTurn->SetTurnTimeLeft(1999);
    EXPECT_FLOAT_EQ(m_Defaults.GetTurnTimeLeft(), 2.999f);
    m_pTurn->SetTurnTimeLeft(0);
    EXPECT_EQ(m_Defaults.GetTurnTimeLeft(), 1.0f);
    m_Defaults.SetRetreatTime(3.0f);
    EXPECT_EQ(m_pTurn->GetRetreatTime(), 3.0f);
    MakeCurrent(1, 0);
    EXPECT_EQ(m_Defaults.GetCurrentTeam(), 1);
    m_pTurn->SetTeamIndex(~0u);
    EXPECT_EQ(m_Defaults.GetCurrentTeam(), -1);
}

// The firing, strike and movement gadgets stop when the current grub was
// hurt and lost its turn, and read the turn's water, wind and idle time;
// without turn statistics nothing is interrupted and the water is far below.
TEST_F(GadgetHooksTurn, TheShotStrikeAndMovementSeamsReadTheTurn)
{
    ShotWorldHooks shot;
    StrikeHooks strike;
    MovementHooks movement;
    float fLevel = 5.0f;
    EXPECT_FALSE(shot.GetWaterLevel(&fLevel));
    EXPECT_EQ(fLevel, 5.0f);
    EXPECT_EQ(strike.GetWaterLevel(), -1.0e30f);
    EXPECT_EQ(movement.GetWaterLevel(), -1.0e30f);
    EXPECT_EQ(movement.GetWind(), 0.0f);
    movement.SetIdleTime(40);
    for (const bool b : {shot.IsTurnInterrupted(), strike.IsTurnInterrupted(), movement.IsTurnInterrupted()})
        EXPECT_FALSE(b);
    EXPECT_EQ(movement.GetRoundEnderSignal(), 0u);

    CreateAll();
    m_pTurn->SetWaterLevel(-12.5f);
    m_pTurn->SetWind(0.25f);
    EXPECT_TRUE(shot.GetWaterLevel(&fLevel));
    EXPECT_EQ(fLevel, -12.5f);
    EXPECT_EQ(strike.GetWaterLevel(), -12.5f);
    EXPECT_EQ(movement.GetWaterLevel(), -12.5f);
    EXPECT_EQ(movement.GetWind(), 0.25f);
    movement.SetIdleTime(40);
    EXPECT_EQ(m_pTurn->GetIdleTime(), 40u);
    for (const bool bHurt : {true, false})
    {
        m_pTurn->SetCurrentGrubDamaged(bHurt);
        EXPECT_EQ(shot.IsTurnInterrupted(), bHurt);
        EXPECT_EQ(strike.IsTurnInterrupted(), bHurt);
        EXPECT_EQ(movement.IsTurnInterrupted(), bHurt);
    }
    // Another verdict of the round does not stop the turn.
    m_pTurn->SetGadgetCompleted(true);
    EXPECT_FALSE(shot.IsTurnInterrupted());
}

// The landscape's room test and its indestructible mark; without a
// landscape there is room everywhere and every terrain breaks.
TEST(GadgetSeamsLandscape, RoomAndIndestructibleTerrainAreTheLandscapes)
{
    ShotWorldHooks shot;
    StrikeHooks strike;
    EXPECT_TRUE(shot.IsRectClear(10.0f, 10.0f, 2.0f, 2.0f));
    EXPECT_FALSE(strike.IsTerrainIndestructible());
    const LodLandFactory pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    BaseLandscape land;
    land.SetScale(0.5f);
    land.InitLandscape(false);
    for (const bool b : {true, false})
    {
        land.SetIndestructible(b);
        EXPECT_EQ(strike.IsTerrainIndestructible(), b);
    }
    EXPECT_TRUE(shot.IsRectClear(300.0f, 200.0f, 2.0f, 2.0f));
    // Land everywhere: no room anywhere inside it.
    SpanArray& rMap = land.GetCollisionMap();
    rMap.BeginBuild(land.GetHeight());
    for (int32_t x = 0; x < land.GetWidth(); ++x)
    {
        rMap.NewLine(x);
        rMap.OpenSpan(0);
        rMap.CloseSpan(land.GetHeight() - 1);
    }
    EXPECT_FALSE(shot.IsRectClear(300.0f, 200.0f, 2.0f, 2.0f));
    SetLodLandFactory(pFactory);
}

TEST_F(GadgetHooksTurn, TheSignalIsTheTurnEndersAndAQuitIsNeverOverwritten)
{
    m_Defaults.SetTurnSignal(kSignal_Done);
    EXPECT_EQ(m_Defaults.GetTurnSignal(), static_cast<uint32_t>(kSignal_None));
    CreateAll();
    struct Case
    {
        uint32_t m_Set, m_Expected;
    };
    for (const Case& c : {Case{kSignal_Done, kSignal_Done}, Case{kSignal_None, kSignal_None},
                          Case{kSignal_Abort, kSignal_Abort}, Case{kSignal_EndPlay, kSignal_EndPlay},
                          Case{99, kSignal_EndPlay}, Case{kSignal_Exit, kSignal_Exit}, Case{kSignal_Done, kSignal_Exit}})
    {
        m_Defaults.SetTurnSignal(c.m_Set);
        EXPECT_EQ(m_Defaults.GetTurnSignal(), c.m_Expected) << c.m_Set;
        EXPECT_EQ(static_cast<uint32_t>(m_pEnder->GetSignal()), c.m_Expected) << c.m_Set;
    }
}

TEST_F(GadgetHooksTurn, TheTeamLogicAnswersForItsSlotsAndSpendsAndSurrenders)
{
    // Without it: no grub, not alive, playable, nothing spent.
    EXPECT_FALSE(m_Defaults.HasTeamLogic());
    EXPECT_EQ(m_Defaults.GetGrubIdent(0, 0), -1);
    EXPECT_FALSE(m_Defaults.IsGrubAlive(0, 0));
    EXPECT_TRUE(m_Defaults.IsGrubPlayable(0, 0));
    m_Defaults.SubtractAmmo(0, kEquip_Shotgun);
    m_Defaults.SurrenderTeam(0);

    CreateAll();
    EXPECT_TRUE(m_Defaults.HasTeamLogic());
    for (int32_t t = 0; t < 2; ++t)
        for (int32_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ(m_Defaults.GetGrubIdent(t, s), m_pTeams->GetGrubIdent(t, s));
            EXPECT_TRUE(m_Defaults.IsGrubAlive(t, s));
            EXPECT_TRUE(m_Defaults.IsGrubPlayable(t, s));
        }
    m_pTeams->SetGrubAlive(1, 1, false);
    m_pTeams->SetGrubPlayable(1, 0, false);
    EXPECT_FALSE(m_Defaults.IsGrubAlive(1, 1));
    EXPECT_FALSE(m_Defaults.IsGrubPlayable(1, 0));
    // The gadgets' stand-ins for no team or slot are answered quietly.
    for (auto [t, s] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{4, 0}, std::pair{0, 16}})
    {
        EXPECT_EQ(m_Defaults.GetGrubIdent(t, s), -1) << t << "/" << s;
        EXPECT_FALSE(m_Defaults.IsGrubAlive(t, s)) << t << "/" << s;
    }

    m_pTeams->SetAmmoFromScript(0, kEquip_Shotgun, 2);
    m_pTeams->SetAmmoFromScript(0, kEquip_Girder, TeamLogic::kUnlimited);
    m_Defaults.SubtractAmmo(0, kEquip_Shotgun);
    m_Defaults.SubtractAmmo(0, kEquip_Girder);
    m_Defaults.SubtractAmmo(-1, kEquip_Shotgun);
    m_Defaults.SubtractAmmo(0, -1);
    m_Defaults.SubtractAmmo(0, kEquip_Max);
    EXPECT_EQ(m_pTeams->GetAmmo(0, kEquip_Shotgun), 1u);
    EXPECT_EQ(m_pTeams->GetAmmo(0, kEquip_Girder), TeamLogic::kUnlimited);

    m_Defaults.SurrenderTeam(-1);
    EXPECT_FALSE(m_pTeams->HasSurrendered(0));
    m_Defaults.SurrenderTeam(0);
    EXPECT_TRUE(m_pTeams->HasSurrendered(0));
    EXPECT_FALSE(m_pTeams->HasSurrendered(1));
}

TEST_F(GadgetHooksTurn, UsesAndCountersGoToTheTalliesAndTheTurnRecord)
{
    struct Tallies : TallyManHooks
    {
        std::vector<std::string> m_Log;
        void CountUse(int32_t nGrub, int32_t nEquip) override
        {
            m_Log.push_back("use " + std::to_string(nGrub) + " " + std::to_string(nEquip));
        }
    } tallies;
    struct Counters : StatsManHooks
    {
        std::vector<std::string> m_Log;
        void AddToCounter(uint32_t uCounter, uint32_t uValue) override
        {
            m_Log.push_back("add " + std::to_string(uCounter) + " " + std::to_string(uValue));
        }
    } counters;
    TallyManHooks* pOldTallies = SetTallyMan(&tallies);
    StatsManHooks* pOldStats = SetStatsMan(&counters);
    m_Defaults.CountUse(3, kEquip_Shotgun);
    m_Defaults.AddStatsCounter(StatsManHooks::kCounter_TurnEnd, 7);
    m_Defaults.AddStatsCounter(StatsManHooks::kNumTurnCounters, 1); // no such counter
    SetTallyMan(pOldTallies);
    SetStatsMan(pOldStats);
    EXPECT_EQ(tallies.m_Log, std::vector<std::string>{"use 3 " + std::to_string(kEquip_Shotgun)});
    EXPECT_EQ(counters.m_Log, std::vector<std::string>{"add 6 7"});
}

namespace
{
// The real grubs of a round of two teams of two, with their bodies.
class GadgetHooksGrubs : public GrubManTest::Fixture
{
protected:
    void SetUp() override
    {
        GrubManTest::Fixture::SetUp();
        BuildRound({2, 2});
        StartManager();
    }
    GadgetHooks m_Defaults;
};
} // namespace

TEST_F(GadgetHooksGrubs, TheGrubsTakeTheirSurrenderMarksVisibilityPlaceAndItem)
{
    const int32_t Ident = m_pTeams->GetGrubIdent(1, 0);
    Grub* pGrub = Grub_(Ident);
    ASSERT_NE(pGrub, nullptr);

    m_Defaults.SetGrubSurrender(Ident, false, true);
    EXPECT_TRUE(pGrub->IsSurrenderPending());
    EXPECT_FALSE(pGrub->IsSurrendered());
    m_Defaults.SetGrubSurrender(Ident, true, false);
    EXPECT_FALSE(pGrub->IsSurrenderPending());
    EXPECT_TRUE(pGrub->IsSurrendered());
    m_Defaults.SetGrubSurrendering(Ident);
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Surrendering));

    m_Defaults.SetGrubVisible(Ident, false);
    EXPECT_TRUE(pGrub->IsHidden());
    m_Defaults.SetGrubVisible(Ident, true);
    EXPECT_FALSE(pGrub->IsHidden());

    PhysicsAvatar& rBody = pGrub->GetAvatar().GetAvatar();
    rBody.SetVelocity({2.0f, 3.0f});
    m_Defaults.SetGrubPosition(Ident, 50.0f, 60.0f);
    EXPECT_EQ(rBody.m_vPos.x, 50.0f);
    EXPECT_EQ(rBody.m_vPos.y, 60.0f);
    EXPECT_EQ(rBody.m_vNewPos.x, 50.0f);
    EXPECT_EQ(rBody.m_vVel.x, 0.0f);
    EXPECT_EQ(rBody.m_vVel.y, 0.0f);
    float x = 0.0f, y = 0.0f;
    m_Defaults.GetAvatarPosition(pGrub->GetAvatar().GetIdent(), &x, &y);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 60.0f);

    // Only the active grub whose team has the item takes it again.
    m_pTeams->SetAmmoFromScript(1, kEquip_Shotgun, 1);
    m_pTeams->SetDelay(1, kEquip_Shotgun, 0);
    m_Defaults.RequestReequip(Ident, kEquip_Shotgun);
    EXPECT_NE(pGrub->GetPendingEquipment(), kEquip_Shotgun);
    pGrub->GetData().m_FlagsA |= kGrubA_Active;
    m_Defaults.RequestReequip(Ident, kEquip_Shotgun);
    EXPECT_EQ(pGrub->GetPendingEquipment(), kEquip_Shotgun);
}

// The shot and strike seams see the tracked grubs: their count, whether one
// is in play, where it stands, its avatar and the grub of an avatar, and a
// grub sent falling; an unknown grub or avatar answers nothing.
TEST_F(GadgetHooksGrubs, TheShotAndStrikeSeamsSeeTheTrackedGrubs)
{
    ShotWorldHooks shot;
    StrikeHooks strike;
    ASSERT_NE(GrubTracker::GetInstance(), nullptr);
    EXPECT_EQ(shot.GetGrubCount(), 4u);
    SetInPlay(2, false);
    EXPECT_FALSE(shot.IsGrubInPlay(2));
    EXPECT_TRUE(shot.IsGrubInPlay(3));
    Place(3, 7.0f, -2.0f);
    float x = 0.0f, y = 0.0f;
    shot.GetTrackedGrubPosition(3, &x, &y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, -2.0f);
    const uint16_t Avatar = Grub_(1)->GetAvatar().GetIdent();
    EXPECT_EQ(shot.GetGrubAvatar(1), Avatar);
    EXPECT_EQ(strike.GetGrubOfAvatar(Avatar), 1);
    strike.SetGrubFalling(0);
    EXPECT_TRUE(Grub_(0)->IsInState(kGrubState_Falling));

    for (int32_t Ident : {-1, 4, 99})
    {
        EXPECT_FALSE(shot.IsGrubInPlay(Ident));
        EXPECT_EQ(shot.GetGrubAvatar(Ident), 0xFFFF);
        x = y = 1.0f;
        shot.GetTrackedGrubPosition(Ident, &x, &y);
        EXPECT_EQ(x, 1.0f);
        strike.SetGrubFalling(Ident);
    }
    EXPECT_EQ(strike.GetGrubOfAvatar(0xFFFF), -1);
    EXPECT_EQ(strike.GetGrubOfAvatar(uint16_t(Avatar + 100)), -1);
}

// A gadget's line-of-fire scan passes over the active grub and a shielding
// gadget's grub takes the shield flag: both are the grubs' own, through the
// shot and strike seams' defaults; an unknown grub is neither.
TEST_F(GadgetHooksGrubs, TheActiveGrubAndTheShieldAreTheGrubsOwn)
{
    ShotWorldHooks shot;
    StrikeHooks strike;
    Grub* pGrub = Grub_(2);
    ASSERT_NE(pGrub, nullptr);
    EXPECT_FALSE(shot.GetGrubFirstStateFlag(2));
    pGrub->GetData().m_FlagsA |= kGrubA_Active;
    EXPECT_TRUE(shot.GetGrubFirstStateFlag(2));
    EXPECT_FALSE(shot.GetGrubFirstStateFlag(1));
    // Without a poser the mark has nowhere to go; the grub is unchanged.
    shot.SetGrubTargeted(2, true);
    EXPECT_TRUE(pGrub->IsActive());

    EXPECT_FALSE(strike.IsGrubShielded(2));
    strike.ShieldGrub(2);
    EXPECT_TRUE(strike.IsGrubShielded(2));
    EXPECT_TRUE(pGrub->IsInvulnerable());
    EXPECT_FALSE(strike.IsGrubShielded(3));

    for (int32_t Ident : {-1, 4, 99})
    {
        EXPECT_FALSE(shot.GetGrubFirstStateFlag(Ident));
        shot.SetGrubTargeted(Ident, true);
        strike.ShieldGrub(Ident);
        EXPECT_FALSE(strike.IsGrubShielded(Ident));
    }
}

// The rope's pose and its turn of the body reach the grub's match poser
// through the movement seam's defaults: swinging, let go, none; a grub that
// is not the round's or has no poser answers no pose and changes nothing.
TEST_F(GadgetHooksGrubs, TheRopePoseAndRotationReachTheGrubsPoser)
{
    MovementHooks move;
    const int32_t Ident = m_pTeams->GetGrubIdent(1, 0);
    const int32_t Bare = m_pTeams->GetGrubIdent(0, 0);
    GrubPoser* pPoser = dynamic_cast<GrubPoser*>(Grub_(Ident)->GetPoserTask());
    ASSERT_NE(pPoser, nullptr);
    TaskObject* pBarePoser = Grub_(Bare)->GetPoserTask();
    Grub_(Bare)->AttachPoser(nullptr);
    for (uint32_t Pose : {uint32_t(kGrubAnim_RopeSwing), uint32_t(kGrubAnim_JumpLoop), uint32_t(kGrubAnim_None)})
    {
        move.SetRopePose(Ident, Pose);
        EXPECT_EQ(move.GetRopePose(Ident), Pose);
        EXPECT_EQ(pPoser->GetAnimState(), Pose);
    }
    const GrubPoser::LogicalData& d = pPoser->GetLogicalData();
    move.SetRopeRotation(Ident, 0.0f, 1.5f, 0.25f);
    EXPECT_NE(d.Flags & GrubPoser::kFlag_PoseRotation, 0u);
    EXPECT_EQ(d.PoseRotation[1], 1.5f);
    EXPECT_EQ(d.PoseRotation[2], 0.25f);

    for (int32_t Other : {-1, Bare, 16, 99})
    {
        move.SetRopePose(Other, kGrubAnim_RopeSwing);
        move.SetRopeRotation(Other, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(move.GetRopePose(Other), 0u) << Other;
    }
    EXPECT_EQ(d.PoseRotation[0], 0.0f);
    Grub_(Bare)->AttachPoser(pBarePoser);
}

TEST_F(GadgetHooksGrubs, UnknownGrubsAndFreeAvatarSlotsChangeNothing)
{
    for (int32_t Ident : {-1, 4, 16, 99})
    {
        m_Defaults.SetGrubSurrender(Ident, true, true);
        m_Defaults.SetGrubSurrendering(Ident);
        m_Defaults.SetGrubVisible(Ident, false);
        m_Defaults.SetGrubPosition(Ident, 1.0f, 1.0f);
        m_Defaults.RequestReequip(Ident, kEquip_Shotgun);
    }
    for (int32_t g = 0; g < 4; ++g)
    {
        EXPECT_FALSE(Grub_(g)->IsSurrendered()) << g;
        EXPECT_FALSE(Grub_(g)->IsHidden()) << g;
    }
    float x = 7.0f, y = 8.0f;
    m_Defaults.GetAvatarPosition(AVATARS_MAX - 1, &x, &y);
    m_Defaults.GetAvatarPosition(0xFFFF, &x, &y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
}

namespace
{
uint32_t g_nMeshViews = 0;
// Counts the meshes the poser asks for; none is made.
std::unique_ptr<MeshView> CountMeshView(const char*, const char*)
{
    ++g_nMeshViews;
    return nullptr;
}
} // namespace

// A grub's poser is reached by the grub's identifier; unknown grubs and a
// grub without a poser have none and change nothing. The aim pose shows the
// gadget every step and the display is built once per item; the phases,
// the aim and a rotation reach the pose, and the pose reset clears the
// gadget (so that the grub at rest does not draw it again) and the
// rotation.
TEST_F(GadgetHooksGrubs, APoserIsReachedByItsGrubAndBuildsTheGadgetOnce)
{
    TempDir Dir;
    Dir.Write("Scripts/Equip/Defaults.txt", "Defaults =\n{\n    Gadget = { Own = 0; }\n}\n");
    for (int32_t i = 0; i < kEquip_Max; ++i)
        Dir.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                  std::string("Item =\n{\n    Gadget = { ResourceMesh = \"Mesh") + std::to_string(i) + "\"; }\n}\n");
    TestRootStorage Root(Dir.Path().string(), "scripts");
    EquipData::Load();
    const MeshViewFactory pfnOld = BaseMesh::SetViewFactory(&CountMeshView);

    // The round's grubs draw with their own posers; one grub's is taken
    // away.
    const int32_t Ident = m_pTeams->GetGrubIdent(1, 0);
    const int32_t Bare = m_pTeams->GetGrubIdent(0, 0);
    GrubPoser* pPoser = dynamic_cast<GrubPoser*>(Grub_(Ident)->GetPoserTask());
    ASSERT_NE(pPoser, nullptr);
    TaskObject* pBarePoser = Grub_(Bare)->GetPoserTask();
    Grub_(Bare)->AttachPoser(nullptr);
    g_nMeshViews = 0;
    EXPECT_TRUE(m_Defaults.HasPoser(Ident));
    const GrubPoser::LogicalData& d = pPoser->GetLogicalData();
    for (int32_t Other : {-1, Bare, 16, 99})
    {
        EXPECT_FALSE(m_Defaults.HasPoser(Other)) << Other;
        m_Defaults.ShowGadget(Other, kEquip_Shotgun);
        m_Defaults.PlayAnim(Other, kGadgetAnim_Fire);
        m_Defaults.SetAimBlend(Other, 1.0f);
        m_Defaults.SetPoseRotation(Other, 0.0f, 3.0f, 0.0f);
        m_Defaults.ResetPose(Other);
    }
    EXPECT_EQ(g_nMeshViews, 0u);
    EXPECT_EQ(d.GadgetEquip, -1);
    EXPECT_EQ(d.AimAngle, 0.0f);
    EXPECT_EQ(d.Flags & GrubPoser::kFlag_PoseRotation, 0u);

    for (int32_t Step = 0; Step < 10; ++Step)
    {
        m_Defaults.ShowGadget(Ident, kEquip_Shotgun);
        m_Defaults.SetAimBlend(Ident, 0.75f);
    }
    // A build asks for the grub class's own variant of the mesh, then the
    // shared one; every later build asks as many.
    const uint32_t PerBuild = g_nMeshViews;
    EXPECT_EQ(PerBuild, 2u);
    m_Defaults.ShowGadget(Ident, kEquip_Shotgun);
    EXPECT_EQ(g_nMeshViews, PerBuild);
    EXPECT_EQ(d.GadgetEquip, kEquip_Shotgun);
    EXPECT_EQ(d.AimAngle, 0.5f);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Drawing)); // at rest: drawn at once

    struct PhaseCase
    {
        uint32_t Anim;
        uint32_t Display;
    };
    const PhaseCase aPhases[] = {
        {kGadgetAnim_Fire, GrubPoser::kGadget_Fire}, // no pre-fire clip: the fire itself
        {kGadgetAnim_Loop, GrubPoser::kGadget_PreLoop},
        {kGadgetAnim_Hold, GrubPoser::kGadget_Drawing},
        {kGadgetAnim_PreFire, GrubPoser::kGadget_Fire},
    };
    for (const PhaseCase& c : aPhases)
    {
        m_Defaults.PlayAnim(Ident, c.Anim);
        EXPECT_EQ(d.GadgetDisplay, c.Display) << c.Anim;
    }

    m_Defaults.ShowGadget(Ident, kEquip_Bazooka);
    m_Defaults.ShowGadget(Ident, kEquip_Bazooka);
    EXPECT_EQ(g_nMeshViews, 2 * PerBuild);
    EXPECT_EQ(d.GadgetEquip, kEquip_Bazooka);

    m_Defaults.SetPoseRotation(Ident, 0.0f, 3.0f, 0.5f);
    EXPECT_NE(d.Flags & GrubPoser::kFlag_PoseRotation, 0u);
    EXPECT_EQ(d.PoseRotation[2], 0.5f);
    m_Defaults.ResetPose(Ident);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_None));
    EXPECT_EQ(d.Flags & GrubPoser::kFlag_PoseRotation, 0u);
    pPoser->SetAnimState(kGrubAnim_Walk);
    pPoser->SetAnimState(kGrubAnim_None);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_None));
    m_Defaults.ShowGadget(Ident, kEquip_Bazooka);
    EXPECT_EQ(g_nMeshViews, 3 * PerBuild);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Drawing));

    Grub_(Bare)->AttachPoser(pBarePoser);
    BaseMesh::SetViewFactory(pfnOld);
    while (EquipData::GetDatum(0))
        EquipData::Release();
}

namespace
{
// The fixture's recording seam with the turn, team and grub calls left to
// the defaults: the real turn ender and team logic answer them.
class TeamSeam : public RecordingHooks
{
public:
    bool GetTurnFlag(uint32_t Flag) override { return GadgetHooks::GetTurnFlag(Flag); }
    void SetTurnFlag(uint32_t Flag, bool bSet) override { GadgetHooks::SetTurnFlag(Flag, bSet); }
    float GetTurnTimeLeft() override { return GadgetHooks::GetTurnTimeLeft(); }
    int32_t GetCurrentTeam() override { return GadgetHooks::GetCurrentTeam(); }
    uint32_t GetTurnSignal() override { return GadgetHooks::GetTurnSignal(); }
    void SetTurnSignal(uint32_t Signal) override { GadgetHooks::SetTurnSignal(Signal); }
    bool HasTeamLogic() override { return GadgetHooks::HasTeamLogic(); }
    int32_t GetGrubIdent(int32_t Team, int32_t Grub) override { return GadgetHooks::GetGrubIdent(Team, Grub); }
    bool IsGrubAlive(int32_t Team, int32_t Slot) override { return GadgetHooks::IsGrubAlive(Team, Slot); }
    void SubtractAmmo(int32_t Team, int32_t EquipID) override { GadgetHooks::SubtractAmmo(Team, EquipID); }
    void SurrenderTeam(int32_t Team) override { GadgetHooks::SurrenderTeam(Team); }
    int32_t GetCurrentGrubIdent() override { return GadgetHooks::GetCurrentGrubIdent(); }
};
using GadgetHooksSurrender = GadgetFixture;
} // namespace

// The surrender gadget of the first team, fired in its turn, marks the team
// surrendered in the team logic and ends the turn; the round ender then
// gives the round to the second team's alliance.
TEST_F(GadgetHooksSurrender, ASurrenderEndsTheRoundWithTheOtherAllianceAsWinner)
{
    SetItemGadget(kEquip_Surrender, "        OnCompletion = \"Nothing\";\n");
    Start();
    TeamSeam Seam;
    SetGadgetHooks(&Seam);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    auto New = [](auto* p) {
        p->AddRef();
        return p;
    };
    BaseTurnStats* pTurn = New(QorNewTask<BaseTurnStats>());
    BaseRoundStats* pRound = New(QorNewTask<BaseRoundStats>());
    TeamLogic* pTeams = New(QorNewTask<TeamLogic>());
    pTeams->Initialise();
    BaseTurnEnder* pTurnEnder = New(QorNewTask<BaseTurnEnder>());
    BaseRoundEnder* pRoundEnder = New(QorNewTask<BaseRoundEnder>());
    pTurn->SetTeamIndex(0);
    pTurn->SetUnitIndex(1);
    pTurn->SetGrubIndex(static_cast<uint32_t>(pTeams->GetGrubIdent(0, 1)));
    pTeams->SetAmmoFromScript(0, kEquip_Surrender, 1);
    pRound->SetWinningAlliance(~0u);

    // The round goes on while both teams can play.
    pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_None);

    Equip(kEquip_Surrender, 0, 1);
    auto* pSurrender = static_cast<SurrenderGadget*>(m_pMan->GetCurrentGadget());
    ASSERT_NE(pSurrender, nullptr);
    Fire(pSurrender);
    for (int i = 0; i < 200 && pSurrender->GetOwnData().m_State != SurrenderGadget::kState_Done; ++i)
        Step();
    EXPECT_EQ(pSurrender->GetOwnData().m_State, SurrenderGadget::kState_Done);
    EXPECT_TRUE(pTeams->HasSurrendered(0));
    EXPECT_FALSE(pTeams->HasSurrendered(1));
    EXPECT_EQ(pTeams->GetAmmo(0, kEquip_Surrender), 0u);
    EXPECT_EQ(pTurnEnder->GetSignal(), BaseFlowEnder::kSignal_Done);

    pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(pRound->GetWinningAlliance(), 1u);

    StopManager();
    SetGadgetHooks(&m_Hooks);
    for (TaskObject* p : std::vector<TaskObject*>{pRoundEnder, pTurnEnder, pTeams, pRound, pTurn})
        p->Release();
}
