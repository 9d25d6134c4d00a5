// The turn logic driven through turnsim's round of fake grubs: the state
// trace of a round, the timing of the 33 ms rule, the settle test, crates,
// warnings and idle behaviour, the end of a turn, damage rounds, sudden
// death, the knock-out check, the two mends and determinism with
// snapshots taken in every state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/framework/TurnTrace.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/GameView.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "turnsim/TurnSim.h"
#include "xapp/TaskManager.h"

namespace
{
using TurnSim::Config;
using TurnSim::Sim;
using TurnSim::TraceLine;

// Records the statistics manager's turn-record counters.
class RecordingStats : public StatsManHooks
{
public:
    RecordingStats() { m_pPrevious = SetStatsMan(this); }
    ~RecordingStats() override { SetStatsMan(m_pPrevious); }
    void AddToCounter(uint32_t uCounter, uint32_t uValue) override { m_Adds.push_back({uCounter, uValue}); }
    std::vector<std::pair<uint32_t, uint32_t>> m_Adds;

private:
    StatsManHooks* m_pPrevious = nullptr;
};

class TurnLogicTest : public ::testing::Test
{
protected:
    void TearDown() override { m_Sim.Close(); }
    void Open(const Config& c) { ASSERT_TRUE(m_Sim.Open(c)); }
    // Steps until the state is reached (at most uMax steps); its step.
    uint32_t StepTo(uint32_t uState, uint32_t uMax = 20000)
    {
        for (uint32_t i = 0; i < uMax; ++i)
        {
            m_Sim.Step();
            if (m_Sim.GetState() == uState)
                return m_Sim.GetStep();
        }
        ADD_FAILURE() << "state " << uState << " not reached";
        return 0;
    }
    // The first step whose events hold the text, after a step; 0 none.
    uint32_t EventStep(const char* pszEvent, uint32_t uAfter = 0) const
    {
        for (const TraceLine& l : m_Sim.GetTrace())
            if (l.m_Step > uAfter && l.m_Events.find(pszEvent) != std::string::npos)
                return l.m_Step;
        return 0;
    }
    size_t CountCalls(const std::string& s) const { return static_cast<size_t>(std::count(m_Sim.m_Calls.begin(), m_Sim.m_Calls.end(), s)); }
    static BaseTurnStats* Turn() { return BaseTurnStats::GetInstance(); }
    static BaseRoundStats* Round() { return BaseRoundStats::GetInstance(); }

    Sim m_Sim;
};

// Every event and signal of the trace in order.
std::vector<std::string> Events(const std::vector<TraceLine>& rTrace)
{
    std::vector<std::string> out;
    for (const TraceLine& l : rTrace)
    {
        size_t i = 0;
        while (i < l.m_Events.size())
        {
            size_t j = l.m_Events.find(',', i);
            if (j == std::string::npos)
                j = l.m_Events.size();
            out.push_back(l.m_Events.substr(i, j - i));
            i = j + 1;
        }
    }
    return out;
}
} // namespace

TEST_F(TurnLogicTest, ARoundRunsFromTheFirstHotSeatToLeavingPlay)
{
    Open(Config());
    uint32_t uSteps = m_Sim.Run(100000);
    ASSERT_EQ(m_Sim.GetState(), TurnLogic::kMainState_None);
    std::vector<std::string> ev = Events(m_Sim.GetTrace());
    // The flow signals move forward one by one.
    std::vector<std::string> signals;
    for (const std::string& e : ev)
        if (e.rfind("Signal ", 0) == 0)
            signals.push_back(e);
    EXPECT_EQ(signals, (std::vector<std::string>{"Signal 3", "Signal 5", "Signal 6", "Signal 7"}));
    EXPECT_EQ(m_Sim.GetSignal(), BaseFlowLogic::kSignal_Dead);
    // "OnEnterMatch" first, "OnLeavePlay" last, every turn in the same order.
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev[2], "OnEnterMatch");
    EXPECT_EQ(ev.back(), "OnLeavePlay");
    std::vector<std::string> turn = {"OnEnterHotSeat", "OnLeaveHotSeat", "OnEnterTurn", "OnDamageApplied", "OnEnterRetreatTime",
                                     "OnLeaveTurn",    "OnDamageApplied"};
    std::vector<std::string> first(ev.begin() + 3, ev.begin() + 3 + static_cast<long>(turn.size()));
    EXPECT_EQ(first, turn);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "OnLeavePlay"), 1);
    // The machine passes through every state of the ordinary cycle.
    std::map<uint32_t, int> seen;
    for (const TraceLine& l : m_Sim.GetTrace())
        ++seen[l.m_State];
    for (uint32_t s : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 23u, 24u, 25u})
        EXPECT_GT(seen[s], 0) << "state " << s;
    // Nothing runs afterwards.
    size_t uLines = m_Sim.GetTrace().size();
    for (int i = 0; i < 10; ++i)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetTrace().size(), uLines);
    std::string table = Sim::FormatTable(m_Sim.GetTrace());
    EXPECT_NE(table.find("OnLeavePlay"), std::string::npos);
    EXPECT_GT(uSteps, 1000u);
}

// The match's entry turns on both name-plate flags (every grub's name and
// health plate, and the arrow over the current grub): nothing else does,
// and without them no plate was ever drawn in a match.
TEST_F(TurnLogicTest, EnteringTheMatchTurnsOnTheGrubsNamePlatesAndArrow)
{
    GameView::ResetNamePlates();
    Open(Config());
    bool bNames = true, bArrow = true;
    GameView::GetRecordedNamePlateFlags(&bNames, &bArrow);
    EXPECT_FALSE(bNames);
    EXPECT_FALSE(bArrow);
    StepTo(TurnLogic::kMainState_EnterMatch);
    GameView::GetRecordedNamePlateFlags(&bNames, &bArrow);
    EXPECT_TRUE(bNames);
    EXPECT_TRUE(bArrow);
    EXPECT_EQ(GameView::GetNamePlateMode(), GameView::kNamePlateBoth);
    GameView::ResetNamePlates();
}

// Each turn keeps the team of the turn before it for the hot-seat card:
// none at the first hot seat, then the team that just played.
TEST_F(TurnLogicTest, EachTurnKeepsTheTeamThatPlayedBeforeIt)
{
    Open(Config());
    StepTo(TurnLogic::kMainState_HotSeat);
    ASSERT_NE(TurnLogic::GetInstance(), nullptr);
    ASSERT_NE(Turn(), nullptr);
    EXPECT_EQ(TurnLogic::GetInstance()->GetPreviousTeam(), -1);
    for (int nTurn = 0; nTurn < 2; ++nTurn)
    {
        const int32_t nPlayed = static_cast<int32_t>(Turn()->GetTeamIndex());
        StepTo(TurnLogic::kMainState_TurnRunning);
        StepTo(TurnLogic::kMainState_HotSeat);
        EXPECT_EQ(TurnLogic::GetInstance()->GetPreviousTeam(), nPlayed) << nTurn;
        EXPECT_NE(static_cast<int32_t>(Turn()->GetTeamIndex()), nPlayed) << nTurn;
    }
}

// Every turn that reaches its end appends one trace entry, numbered as the
// turn statistics count the turns.
TEST_F(TurnLogicTest, EveryTurnEndAppendsItsTraceEntry)
{
    TurnTraceLog log;
    TurnTrace::SetSink(&log);
    Open(Config());
    m_Sim.Run(100000);
    TurnTrace::SetSink(nullptr);
    ASSERT_EQ(m_Sim.GetState(), TurnLogic::kMainState_None);
    const std::vector<std::string> ev = Events(m_Sim.GetTrace());
    const size_t uTurns = static_cast<size_t>(std::count(ev.begin(), ev.end(), "OnEnterTurn"));
    ASSERT_GT(uTurns, 0u);
    ASSERT_EQ(log.GetEntries().size(), uTurns);
    for (size_t i = 0; i < uTurns; ++i)
    {
        EXPECT_EQ(log.GetEntries()[i].uTurn, i + 1);
        EXPECT_GE(log.GetEntries()[i].nTeam, 0);
    }
}

TEST_F(TurnLogicTest, TimingFollowsTheThirtyThreeMillisecondStep)
{
    RecordingStats stats;
    Config c;
    c.m_ActStep = 0; // the turn times out
    Open(c);
    // A hot seat of 5 s ends on its 152nd step, with the popup effect.
    uint32_t uHot = StepTo(TurnLogic::kMainState_HotSeat);
    StepTo(TurnLogic::kMainState_TurnRunning);
    EXPECT_EQ(EventStep("OnLeaveHotSeat"), uHot + 152);
    EXPECT_EQ(CountCalls("effect Popup"), 1u);
    // The round clock stands still in the hot seat.
    EXPECT_EQ(Round()->GetRoundTimeLeft(), 600000u);
    // An idle turn of 30 s reaches 0 on the 910th step of state 11; at the
    // next the turn ender is 3 and counter 6 gains 5.
    uint32_t uRun = uHot + 152;
    ASSERT_EQ(m_Sim.GetStep(), uRun);
    for (uint32_t i = 0; i < 909; ++i)
        m_Sim.Step();
    EXPECT_EQ(Turn()->GetTurnTimeLeftMs(), 3u);
    EXPECT_LT(Round()->GetRoundTimeLeft(), 600000u);
    m_Sim.Step();
    EXPECT_EQ(Turn()->GetTurnTimeLeftMs(), 0u);
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_TurnRunning);
    EXPECT_TRUE(stats.m_Adds.empty());
    m_Sim.Step();
    EXPECT_EQ(BaseTurnEnder::GetInstance()->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_LeaveTurn);
    EXPECT_EQ(stats.m_Adds, (std::vector<std::pair<uint32_t, uint32_t>>{{StatsManHooks::kCounter_TurnEnd, 5}}));
    m_Sim.Close();

    // A hot seat of 0 leaves at the next step without the popup.
    c.m_HotSeatTime = 0;
    Open(c);
    uHot = StepTo(TurnLogic::kMainState_HotSeat);
    StepTo(TurnLogic::kMainState_TurnRunning);
    EXPECT_EQ(EventStep("OnLeaveHotSeat"), uHot + 1);
    EXPECT_EQ(CountCalls("effect Popup"), 0u);
    m_Sim.Close();

    // A round without a turn limit never times out; its round clock runs.
    c.m_TurnTime = 0;
    Open(c);
    StepTo(TurnLogic::kMainState_TurnRunning);
    uint32_t uRound = Round()->GetRoundTimeLeft();
    for (uint32_t i = 0; i < 3000; ++i)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_TurnRunning);
    EXPECT_EQ(Round()->GetRoundTimeLeft(), uRound - 3000 * 33);
    m_Sim.Close();

    // Kind 3 rounds count only in the hot seat.
    c = Config();
    c.m_Kind = 3;
    c.m_ActStep = 0;
    Open(c);
    uHot = StepTo(TurnLogic::kMainState_HotSeat);
    m_Sim.Step();
    EXPECT_EQ(Turn()->GetTurnTimeLeftMs(), 5000u - 33u);
    StepTo(TurnLogic::kMainState_TurnRunning);
    uint32_t uLeft = Turn()->GetTurnTimeLeftMs();
    for (int i = 0; i < 100; ++i)
        m_Sim.Step();
    EXPECT_EQ(Turn()->GetTurnTimeLeftMs(), uLeft);
}

TEST_F(TurnLogicTest, ARetreatLastsItsTimeAndTheGracePeriodHoldsTheRoundClock)
{
    Config c;
    c.m_GracePeriodMs = 1000;
    Open(c);
    StepTo(TurnLogic::kMainState_Retreat);
    uint32_t uRetreat = EventStep("OnEnterRetreatTime");
    StepTo(TurnLogic::kMainState_LeaveTurn);
    EXPECT_EQ(EventStep("OnLeaveTurn", uRetreat), uRetreat + 91);
    StepTo(TurnLogic::kMainState_GracePeriod);
    uint32_t uRound = Round()->GetRoundTimeLeft();
    uint32_t uGrace = m_Sim.GetStep();
    StepTo(TurnLogic::kMainState_SuddenDeath);
    EXPECT_EQ(Round()->GetRoundTimeLeft(), uRound);
    // 1000 ms: 31 steps to 0 (30 × 33 = 990), the next turn at the 31st.
    EXPECT_EQ(m_Sim.GetStep(), uGrace + 31);
}

TEST_F(TurnLogicTest, TheSettleTestWaitsForActivitiesWaterAndPhysics)
{
    Open(Config());
    TurnLogic* pLogic = m_Sim.GetLogic();
    ActivityMan* pAct = ActivityMan::GetInstance();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    EXPECT_TRUE(pLogic->IsWorldSettled());
    // "WaterTimeout" 5: the water never calms, settled 5000 ms after the
    // first unsettled test.
    pAct->SetWaterActivity(1.0f);
    pTaskMan->SetGameClock(1000);
    EXPECT_FALSE(pLogic->IsWorldSettled());
    EXPECT_EQ(pLogic->GetData().m_WaterWaitStart, 1000u);
    pTaskMan->SetGameClock(5999);
    EXPECT_FALSE(pLogic->IsWorldSettled());
    pTaskMan->SetGameClock(6000);
    EXPECT_TRUE(pLogic->IsWorldSettled());
    // A busy activity holds and clears the wait.
    int32_t nKey = pAct->BeginActivity(TrackableHandle());
    pAct->SetActivityBusy(nKey, true);
    pTaskMan->SetGameClock(6033);
    EXPECT_FALSE(pLogic->IsWorldSettled());
    EXPECT_EQ(pLogic->GetData().m_WaterWaitStart, 0u);
    pAct->EndActivity(nKey);
    pTaskMan->SetGameClock(6066);
    EXPECT_FALSE(pLogic->IsWorldSettled());
    // Calm water clears the wait; physics above its threshold always holds.
    pAct->SetWaterActivity(0.0f);
    pTaskMan->SetGameClock(6099);
    EXPECT_TRUE(pLogic->IsWorldSettled());
    EXPECT_EQ(pLogic->GetData().m_WaterWaitStart, 0u);
    pAct->SetPhysicsActivity(2.0f);
    pTaskMan->SetGameClock(99999);
    EXPECT_FALSE(pLogic->IsWorldSettled());
    // The options are read once per step: a change counts from the next.
    TurnSim::SetOption("PhysicsThreshold", "3.0");
    EXPECT_FALSE(pLogic->IsWorldSettled());
    pTaskMan->SetGameClock(100032);
    EXPECT_TRUE(pLogic->IsWorldSettled());
    TurnLogic::SettleOptions o = TurnLogic::ReadSettleOptions();
    EXPECT_EQ(o.m_WaterTimeout, 5u);
    EXPECT_FLOAT_EQ(o.m_PhysicsThreshold, 3.0f);
}

// Bodies still moving faster than "PhysicsThreshold" (1.0 in turnsim) hold
// the turn at its end, however long they move; at the threshold the turn
// goes on at the next step. (The level is the activity manager's, which
// the physics fills each step; turnsim has no physics, so it stays as set.)
TEST_F(TurnLogicTest, MovingBodiesHoldTheTurnsEndUntilTheyCalm)
{
    Open(Config());
    StepTo(TurnLogic::kMainState_LeaveTurn);
    ActivityMan* pAct = ActivityMan::GetInstance();
    pAct->SetPhysicsActivity(1.5f);
    for (int i = 0; i < 300; ++i)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_LeaveTurn);
    EXPECT_FLOAT_EQ(pAct->GetPhysicsActivity(), 1.5f);
    pAct->SetPhysicsActivity(1.0f);
    m_Sim.Step();
    EXPECT_NE(m_Sim.GetState(), TurnLogic::kMainState_LeaveTurn);
    // The settling after the turn's damage waits the same way.
    StepTo(TurnLogic::kMainState_SettleAfterDamage);
    pAct->SetPhysicsActivity(1.5f);
    for (int i = 0; i < 100; ++i)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_SettleAfterDamage);
    pAct->SetPhysicsActivity(0.0f);
    m_Sim.Step();
    EXPECT_NE(m_Sim.GetState(), TurnLogic::kMainState_SettleAfterDamage);
}

TEST_F(TurnLogicTest, RandomCratesFollowTheLimitAndTheChanceThresholds)
{
    struct Case
    {
        uint32_t uInPlay, uPerTurn, uWeapon, uHealth;
        bool bWeaponTable;
    };
    for (const Case& k : {Case{3, 4, 50, 50, true}, Case{0, 1, 20, 20, true}, Case{0, 1, 50, 20, false}})
    {
        SCOPED_TRACE(std::to_string(k.uInPlay) + " " + std::to_string(k.uWeapon) + " " + std::to_string(k.bWeaponTable));
        Config c;
        c.m_CratesPerTurn = static_cast<uint8_t>(k.uPerTurn);
        c.m_WeaponCrateChance = static_cast<uint8_t>(k.uWeapon);
        c.m_HealthCrateChance = static_cast<uint8_t>(k.uHealth);
        c.m_Damage = 0;
        c.m_HotSeatTime = 0;
        Open(c);
        m_Sim.m_bWeaponCrates = k.bWeaponTable;
        uint32_t uDraws = 0;
        for (uint32_t uTurn = 0; uTurn < 40; ++uTurn)
        {
            StepTo(TurnLogic::kMainState_RandomCrates);
            m_Sim.Fakes().m_CratesInPlay = k.uInPlay;
            uint32_t auRand[5];
            QorGetLogicRandState(auRand);
            size_t uCalls = m_Sim.m_Calls.size();
            m_Sim.Step();
            ASSERT_EQ(m_Sim.GetState(), TurnLogic::kMainState_SettleBeforeHotSeat);
            // The same draws again: what each should have dropped.
            uint32_t auAfter[5];
            QorGetLogicRandState(auAfter);
            QorSetLogicRandState(auRand);
            uint32_t uWeapon = k.bWeaponTable ? k.uWeapon : 0;
            std::vector<std::string> expected;
            uint32_t uDrops = std::min(k.uPerTurn, 5 - k.uInPlay);
            for (uint32_t i = 0; i < uDrops; ++i, ++uDraws)
            {
                uint32_t r = static_cast<uint32_t>(QorLogicRandInt(100));
                if (r < uWeapon)
                    expected.insert(expected.end(), {"crate 1", "comment Com.WeaponsCrateDrop."});
                else if (r < uWeapon + k.uHealth)
                    expected.insert(expected.end(), {"crate 0", "comment Com.HealthDrop."});
            }
            if (!expected.empty())
                expected.push_back("speak WeaponDrop");
            QorSetLogicRandState(auAfter);
            std::vector<std::string> got(m_Sim.m_Calls.begin() + static_cast<long>(uCalls), m_Sim.m_Calls.end());
            ASSERT_EQ(got, expected);
        }
        EXPECT_GE(uDraws, 40u);
        // With the limit, 3 in play and 4 per turn drop at most 2.
        if (k.uInPlay == 3)
        {
            EXPECT_LE(CountCalls("crate 0") + CountCalls("crate 1"), 80u);
        }
        if (!k.bWeaponTable)
        {
            EXPECT_EQ(CountCalls("crate 1"), 0u);
        }
        m_Sim.Close();
    }
}

TEST_F(TurnLogicTest, WarningsIdleHintsAndTheIntroText)
{
    Config c;
    c.m_ActStep = 0;
    c.m_IdleScenes = true;
    c.m_IntroText = "Welcome";
    c.m_CpuTeams = 2; // the second team is the computer's
    Open(c);
    for (int nTurn = 0; nTurn < 2; ++nTurn)
    {
        m_Sim.m_Calls.clear();
        uint32_t uRun = StepTo(TurnLogic::kMainState_TurnRunning);
        bool bHuman = Turn()->GetTeamIndex() == 0;
        SCOPED_TRACE(bHuman ? "human" : "computer");
        std::vector<std::string> calls = m_Sim.m_Calls;
        auto itIntro = std::find(calls.begin(), calls.end(), "comment Welcome");
        auto itStart = std::find(calls.begin(), calls.end(), "comment Com.TurnStart.");
        ASSERT_NE(itStart, calls.end());
        // The intro text comes before the turn's line, on the first turn.
        if (nTurn == 0)
        {
            ASSERT_NE(itIntro, calls.end());
            EXPECT_LT(itIntro, itStart);
        }
        else
        {
            EXPECT_EQ(itIntro, calls.end());
        }
        std::map<std::string, uint32_t> firstAt;
        uint32_t uIdle = 0;
        while (m_Sim.GetState() == TurnLogic::kMainState_TurnRunning)
        {
            size_t n = m_Sim.m_Calls.size();
            m_Sim.Step();
            for (size_t i = n; i < m_Sim.m_Calls.size(); ++i)
            {
                if (!firstAt.count(m_Sim.m_Calls[i]))
                    firstAt[m_Sim.m_Calls[i]] = m_Sim.GetStep() - uRun;
                uIdle += m_Sim.m_Calls[i] == "scene Idle";
            }
        }
        // 911 steps: the idle scene at 1, 201, 401, 601 and 801.
        // The countdown runs on from turn to turn.
        EXPECT_EQ(uIdle, 5u);
        EXPECT_EQ(firstAt["scene Idle"], nTurn == 0 ? 1u : 90u);
        if (bHuman)
        {
            // 30000 - 33 × 455 = 14985 is the first value at most 14999;
            // 4986 (758 steps) the first below 5000; idle above 9999 ms
            // at step 304.
            EXPECT_EQ(firstAt["speak ShortOnTime"], 455u);
            EXPECT_EQ(firstAt["speak FiveSecondsLeft"], 758u);
            EXPECT_EQ(firstAt["scene Bored"], 304u);
            EXPECT_EQ(CountCalls("speak ShortOnTime"), 1u);
            EXPECT_EQ(CountCalls("speak FiveSecondsLeft"), 1u);
            EXPECT_EQ(CountCalls("scene Bored"), 1u);
        }
        else
        {
            EXPECT_EQ(CountCalls("speak ShortOnTime"), 0u);
            EXPECT_EQ(CountCalls("speak FiveSecondsLeft"), 0u);
            EXPECT_EQ(CountCalls("scene Bored"), 0u);
        }
    }
}

TEST_F(TurnLogicTest, TheDelayedEndOfTurnHoldsTheNextTurn)
{
    // Through the turn statistics' flag.
    Open(Config());
    StepTo(TurnLogic::kMainState_DelayedEndOfTurn - 1);
    Turn()->SetDelayedEndOfTurnEnabled(true);
    StepTo(TurnLogic::kMainState_WaitDelay);
    EXPECT_NE(EventStep("OnDelayedEndOfTurn"), 0u);
    uint32_t uRound = Round()->GetRoundTimeLeft();
    uint32_t uTurnTime = Turn()->GetTurnTimeLeftMs();
    for (int i = 0; i < 200; ++i)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_WaitDelay);
    EXPECT_EQ(Round()->GetRoundTimeLeft(), uRound);
    EXPECT_EQ(Turn()->GetTurnTimeLeftMs(), uTurnTime);
    Turn()->SetDelayedEndOfTurnEnabled(false);
    m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_GracePeriod);
    m_Sim.Close();

    // Through a script that sets "DelayNextTurn" when it is told.
    ASSERT_EQ(Script::Init(), S_OK);
    ASSERT_EQ(ScriptTest::LoadSource("delay", ".import DelayNextTurn\n.export Told u:0\n.event OnDelayedEndOfTurn ev\n"
                                              "loop:\nYield\nBru loop\n"
                                              "ev:\nPushG Told\nIncU\nPopG Told\nPushTrue\nPopG DelayNextTurn\nHalt\n"),
              S_OK)
        << ScriptTest::AllReports();
    Open(Config());
    ASSERT_EQ(Script::Exec("delay", nullptr), S_OK);
    Script::Pump();
    // Not asked for: the script is not told and nothing is held.
    StepTo(TurnLogic::kMainState_GracePeriod);
    EXPECT_EQ(ScriptTest::GetU("Told"), 0u);
    // Asked for by the flag once: the script's handler takes the hold over.
    StepTo(TurnLogic::kMainState_DelayedEndOfTurn - 1);
    Turn()->SetDelayedEndOfTurnEnabled(true);
    StepTo(TurnLogic::kMainState_WaitDelay);
    Turn()->SetDelayedEndOfTurnEnabled(false);
    EXPECT_EQ(ScriptTest::GetU("Told"), 1u);
    for (int i = 0; i < 50; ++i)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_WaitDelay);
    Script::FindGlobal(Script::Token::CalcHash("DelayNextTurn")).SetBool(false);
    m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_GracePeriod);
    m_Sim.Close();
    Script::Term();
}

TEST_F(TurnLogicTest, AQuitDuringTheRetreatLeavesPlayAtTheNextStep)
{
    Open(Config());
    StepTo(TurnLogic::kMainState_Retreat);
    BaseTurnEnder::GetInstance()->Signal(BaseFlowEnder::kSignal_Abort);
    m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_None);
    EXPECT_EQ(m_Sim.GetTrace().back().m_Events, "Signal 7,OnLeavePlay");
    EXPECT_EQ(m_Sim.GetSignal(), BaseFlowLogic::kSignal_Dead);
}

// A busy activity that never ends, or bodies that never come to rest, hold
// the world back for two minutes of game time at most (3637 steps of 33 ms),
// counted afresh once nothing holds it; then the round plays on to its end.
TEST_F(TurnLogicTest, ABusyOrMovingWorldHoldsTheTurnsEndForTwoMinutesAtMost)
{
    static_assert(TurnLogic::kHeldTimeoutMs == 120000, "the hold the steps below count");
    for (const bool bMoving : {false, true})
    {
        SCOPED_TRACE(bMoving ? "moving bodies" : "a busy activity");
        Open(Config());
        ActivityMan* pAct = ActivityMan::GetInstance();
        const auto hold = [&](bool bOn) {
            if (bMoving)
                pAct->SetPhysicsActivity(bOn ? 1.5f : 0.0f);
            else if (bOn)
            {
                const int32_t nKey = pAct->BeginActivity(TrackableHandle());
                pAct->SetActivityBusy(nKey, true);
            }
            else
                for (uint32_t i = pAct->GetData().NumActivities; i-- > 0;)
                    pAct->EndActivity(static_cast<int32_t>(pAct->GetData().Activities[i].Key));
        };
        StepTo(TurnLogic::kMainState_LeaveTurn);
        hold(true);
        // Held for a while and let go: the next hold counts from its start.
        for (int i = 0; i < 3000; ++i)
            m_Sim.Step();
        ASSERT_EQ(m_Sim.GetState(), TurnLogic::kMainState_LeaveTurn);
        hold(false);
        m_Sim.Step();
        ASSERT_NE(m_Sim.GetState(), TurnLogic::kMainState_LeaveTurn);
        StepTo(TurnLogic::kMainState_SettleAfterDamage);
        hold(true);
        const uint32_t uFrom = m_Sim.GetStep();
        const uint32_t uLeft = StepTo(TurnLogic::kMainState_SettleBeforeWater, 5000);
        EXPECT_GE(uLeft - uFrom, 3636u);
        EXPECT_LE(uLeft - uFrom, 3638u);
        // Still held, the rest of the round no longer waits for it.
        m_Sim.Run(100000);
        EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_None);
        EXPECT_TRUE(bMoving ? pAct->GetPhysicsActivity() > 1.0f : pAct->IsAnyBusy());
        m_Sim.Close();
    }
}

// An activity that never ends holds the turn at its end for ever; once the
// game is asked to leave the match (a quit, or the program told to end) the
// turn, whose ender already says "done" and so is never turned into the end
// of play, goes on without waiting for it and play ends at the next turn.
TEST_F(TurnLogicTest, LeavingTheMatchEndsPlayEvenThoughAnActivityNeverEnds)
{
    Open(Config());
    StepTo(TurnLogic::kMainState_LeaveTurn);
    ActivityMan* pAct = ActivityMan::GetInstance();
    const int32_t nKey = pAct->BeginActivity(TrackableHandle());
    pAct->SetActivityBusy(nKey, true);
    for (int i = 0; i < 600; ++i)
        m_Sim.Step();
    ASSERT_EQ(m_Sim.GetState(), TurnLogic::kMainState_LeaveTurn);
    EXPECT_EQ(BaseTurnEnder::GetInstance()->GetSignal(), BaseFlowEnder::kSignal_Done);
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_FrontEnd);
    uint32_t uSteps = 0;
    while (m_Sim.GetState() != TurnLogic::kMainState_None && uSteps < 2000)
    {
        m_Sim.Step();
        ++uSteps;
    }
    pState->Request(kGameState_InMatch);
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_None);
    EXPECT_EQ(m_Sim.GetSignal(), BaseFlowLogic::kSignal_Dead);
    EXPECT_TRUE(pAct->IsAnyBusy());
}

// Every hot seat enables the gadgets and lets the grub take up an item
// before its turn is prepared (where it takes up its last one), however the
// turn before used its own.
TEST_F(TurnLogicTest, EachHotSeatAllowsAnItemBeforeTheGrubIsPrepared)
{
    Open(Config());
    for (int nTurn = 0; nTurn < 2; ++nTurn)
    {
        m_Sim.m_Calls.clear();
        StepTo(TurnLogic::kMainState_TurnRunning);
        const std::vector<std::string>& calls = m_Sim.m_Calls;
        const auto itOn = std::find(calls.begin(), calls.end(), "gadgets on");
        const auto itAllow = std::find(calls.begin(), calls.end(), "gadget select allowed");
        const auto itPrepare = std::find(calls.begin(), calls.end(), "prepare turn");
        ASSERT_NE(itAllow, calls.end()) << nTurn;
        ASSERT_NE(itPrepare, calls.end()) << nTurn;
        EXPECT_LT(itOn, itAllow) << nTurn;
        EXPECT_LT(itAllow, itPrepare) << nTurn;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "gadget select allowed"), 1) << nTurn;
        StepTo(TurnLogic::kMainState_SettleBeforeHotSeat);
    }
}

TEST_F(TurnLogicTest, ARoundDecidedMidTurnStillRunsTheGracePeriod)
{
    Config c;
    c.m_Damage = 500; // the first shot ends the one enemy grub
    c.m_Grubs = 1;
    c.m_GracePeriodMs = 330;
    Open(c);
    m_Sim.Run(100000);
    std::vector<std::string> ev = Events(m_Sim.GetTrace());
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "OnEnterHotSeat"), 1);
    EXPECT_EQ(ev.back(), "OnLeavePlay");
    // The grace period ran its ten steps before play ended.
    const std::vector<TraceLine>& t = m_Sim.GetTrace();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2].m_State, TurnLogic::kMainState_GracePeriod);
    EXPECT_EQ(t.back().m_Step - t[t.size() - 2].m_Step, 10u);
}

TEST_F(TurnLogicTest, TheScienceBuffFollowsItsTiming)
{
    for (const char* pszTiming : {"start-turn", "END-TURN", "later"})
    {
        SCOPED_TRACE(pszTiming);
        Config c;
        c.m_ScienceBuffTiming = pszTiming;
        c.m_Damage = 0;
        c.m_Health = 50;
        Open(c);
        StepTo(TurnLogic::kMainState_HotSeat);
        // The current grub is the scientist; its team-mate has no health.
        TeamLogic* pTeams = TeamLogic::GetInstance();
        uint32_t uTeam = Turn()->GetTeamIndex();
        uint32_t uGrub = Turn()->GetGrubIndex();
        uint32_t uMate = static_cast<uint32_t>(pTeams->GetGrubIdent(static_cast<int32_t>(uTeam), 1 - static_cast<int32_t>(Turn()->GetUnitIndex())));
        uint32_t uEnemy = static_cast<uint32_t>(pTeams->GetGrubIdent(static_cast<int32_t>(1 - uTeam), 0));
        m_Sim.Fakes().m_ScientistMask = 1u << uGrub;
        m_Sim.Fakes().m_Health[uMate] = 0;
        StepTo(TurnLogic::kMainState_TurnRunning);
        uint32_t uAfterHotSeat = m_Sim.Fakes().m_Health[uGrub];
        StepTo(TurnLogic::kMainState_GracePeriod);
        uint32_t uAfterTurn = m_Sim.Fakes().m_Health[uGrub];
        std::string s(pszTiming);
        EXPECT_EQ(uAfterHotSeat, s == "start-turn" ? 55u : 50u);
        EXPECT_EQ(uAfterTurn, s == "later" ? 50u : 55u);
        EXPECT_EQ(m_Sim.Fakes().m_Health[uMate], 0u);
        EXPECT_EQ(m_Sim.Fakes().m_Health[uEnemy], 50u);
        m_Sim.Close();
    }
}

TEST_F(TurnLogicTest, TheMultiplayerStatusTable)
{
    struct Case
    {
        std::vector<uint32_t> health;
        std::vector<std::string> status;
    };
    for (const Case& k : {Case{{300, 300, 100}, {"StatusDrawing", "StatusDrawing", "StatusLosing"}},
                          Case{{300, 200, 100}, {"StatusWinning", "StatusDrawing", "StatusLosing"}},
                          Case{{100}, {"StatusLosing"}}, Case{{5, 5}, {"StatusDrawing", "StatusDrawing"}}})
        for (uint32_t i = 0; i < k.health.size(); ++i)
            EXPECT_EQ(TurnLogic::GetMultiplayerStatus(k.health.data(), static_cast<uint32_t>(k.health.size()), i), k.status[i]);
}

TEST_F(TurnLogicTest, DeathsPlayOneAfterAnotherEachWaitedOut)
{
    Config c;
    c.m_Grubs = 3;
    c.m_ActStep = 0;
    c.m_DeathSteps = 15;
    Open(c);
    StepTo(TurnLogic::kMainState_TurnRunning);
    // One explosion brings grubs 3 and 4 of the other team to 0; the death
    // of 4 blows 5 up.
    m_Sim.Fakes().m_ChainTarget[4] = 5;
    m_Sim.Fakes().m_ChainDamage[4] = 1000;
    m_Sim.Hit(3, 1000, 5);
    m_Sim.Hit(4, 1000, 5);
    Turn()->SetTurnActionDone(true);
    std::vector<uint32_t> deathSteps;
    for (int i = 0; i < 2000 && m_Sim.GetState() != TurnLogic::kMainState_LeaveTurn &&
                    m_Sim.GetState() != TurnLogic::kMainState_TurnDamage;
         ++i)
    {
        size_t n = m_Sim.m_Calls.size();
        m_Sim.Step();
        for (size_t j = n; j < m_Sim.m_Calls.size(); ++j)
            if (m_Sim.m_Calls[j].rfind("death ", 0) == 0)
                deathSteps.push_back(m_Sim.GetStep());
    }
    std::vector<std::string> deaths;
    for (const std::string& s : m_Sim.m_Calls)
        if (s.rfind("death ", 0) == 0)
            deaths.push_back(s);
    EXPECT_EQ(deaths, (std::vector<std::string>{"death 3", "death 4", "death 5"}));
    ASSERT_EQ(deathSteps.size(), 3u);
    // Each death waits for the previous one's activity to end.
    EXPECT_GE(deathSteps[1] - deathSteps[0], 15u);
    EXPECT_GE(deathSteps[2] - deathSteps[1], 15u);
}

TEST_F(TurnLogicTest, AVitalGrubsDeathEndsTheTurnAndSurrendersItsAlliance)
{
    // Killed by the team's own shot: straight to state 17.
    Config c;
    c.m_ActStep = 0;
    c.m_VitalMask = 0x5u; // each team's first grub
    Open(c);
    StepTo(TurnLogic::kMainState_TurnRunning);
    uint32_t uTeam = Turn()->GetTeamIndex();
    m_Sim.Hit(static_cast<uint32_t>(TeamLogic::GetInstance()->GetGrubIdent(static_cast<int32_t>(uTeam), 0)), 1000, 3);
    Turn()->SetTurnActionDone(true);
    StepTo(TurnLogic::kMainState_ActionDamage);
    std::vector<uint32_t> after;
    while (m_Sim.GetState() == TurnLogic::kMainState_ActionDamage)
        m_Sim.Step();
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_SettleAfterDamage);
    EXPECT_TRUE(TeamLogic::GetInstance()->HasSurrendered(static_cast<int32_t>(uTeam)));
    EXPECT_FALSE(TeamLogic::GetInstance()->HasSurrendered(static_cast<int32_t>(1 - uTeam)));
    std::vector<std::string> ev = Events(m_Sim.GetTrace());
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "OnDamageApplied"), 2);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "OnLeaveTurn"), 0);
    m_Sim.Run(10000);
    EXPECT_EQ(m_Sim.GetState(), TurnLogic::kMainState_None);
}

TEST_F(TurnLogicTest, SuddenDeathAndTheWaterRise)
{
    // Both flags off: never, even with the round time out.
    Config c;
    c.m_RoundTime = 0;
    c.m_Damage = 0;
    Open(c);
    for (int t = 0; t < 3; ++t)
        StepTo(TurnLogic::kMainState_GracePeriod);
    EXPECT_EQ(m_Sim.GetLogic()->GetData().m_Flags & TurnLogic::kTurnFlag_SuddenDeath, 0);
    EXPECT_EQ(CountCalls("shake 30"), 0u);
    m_Sim.Close();

    // The water flag: sudden death once, the water at every state 19.
    c.m_SuddenDeathWater = true;
    c.m_SuddenDeathHealth = true;
    Open(c);
    for (int t = 0; t < 3; ++t)
        StepTo(TurnLogic::kMainState_GracePeriod);
    EXPECT_NE(m_Sim.GetLogic()->GetData().m_Flags & TurnLogic::kTurnFlag_SuddenDeath, 0);
    EXPECT_EQ(CountCalls("comment Com.SuddenDeath."), 1u);
    EXPECT_EQ(CountCalls("background sudden death"), 1u);
    EXPECT_EQ(CountCalls("health to 1"), 1u);
    EXPECT_EQ(m_Sim.Fakes().m_Health[0], 1u);
    EXPECT_EQ(CountCalls("shake 30"), 3u);
    EXPECT_EQ(m_Sim.Fakes().m_WaterRises, 3u);
    EXPECT_FLOAT_EQ(Turn()->GetWaterLevelTarget(), 1.5f);
    EXPECT_EQ(m_Sim.GetLogic()->GetData().m_CameraRequest, 7);
}

TEST_F(TurnLogicTest, TheWaterRiseBeginsABusyActivityOfValueTwo)
{
    Config c;
    c.m_RoundTime = 0;
    c.m_SuddenDeathWater = true;
    Open(c);
    StepTo(TurnLogic::kMainState_SettleAfterWater);
    // The fake water manager ends it at the next step: it is still there.
    const ActivityMan::Data& d = ActivityMan::GetInstance()->GetData();
    bool bFound = false;
    for (uint32_t i = 0; i < d.NumActivities; ++i)
        bFound |= d.Activities[i].Busy && d.Activities[i].Value == 2;
    EXPECT_TRUE(bFound);
    EXPECT_FALSE(m_Sim.GetLogic()->IsWorldSettled());
}

TEST_F(TurnLogicTest, AKnockedOutTeamLeavesTheTurnAtTheHotSeat)
{
    Config c;
    c.m_Grubs = 1;
    Open(c);
    StepTo(TurnLogic::kMainState_SettleBeforeHotSeat);
    TeamLogic::GetInstance()->SetGrubKnockedOut(static_cast<int32_t>(Turn()->GetTeamIndex()), 0, true);
    StepTo(TurnLogic::kMainState_LeaveTurn);
    std::vector<std::string> ev = Events(m_Sim.GetTrace());
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "OnEnterHotSeat"), 0);
    EXPECT_EQ(ev.back(), "OnLeaveTurn");
}

TEST_F(TurnLogicTest, TheTimeUsedNeverWrapsAndTheUserMasksStayWithinEightBits)
{
    // Mend: a retreat in a round without a turn limit counts no time used
    // (it was TurnTime - (1 ms / 1000 + 1) = -1 converted to unsigned).
    RecordingStats stats;
    Config c;
    c.m_TurnTime = 0;
    c.m_CpuTeams = 1;
    Open(c);
    StepTo(TurnLogic::kMainState_Retreat);
    ASSERT_FALSE(stats.m_Adds.empty());
    EXPECT_EQ(stats.m_Adds.back(), (std::pair<uint32_t, uint32_t>{StatsManHooks::kCounter_TimeUsed, 0u}));
    // Mend: the computer team's turn adds no bit 31 to the GUI user masks.
    for (const std::string& s : m_Sim.m_Calls)
        if (s.rfind("mask ", 0) == 0)
        {
            EXPECT_LT(std::stoul(s.substr(s.rfind(' ') + 1)), 256u) << s;
        }
    EXPECT_EQ(CountCalls("mask 0 0"), 1u);
    m_Sim.Close();
    // With a turn limit: 30 - (26667 / 1000 + 1) = 2.333 seconds, truncated.
    c.m_TurnTime = 30;
    c.m_ActStep = 100; // 101 counted steps before the retreat
    Open(c);
    StepTo(TurnLogic::kMainState_Retreat);
    EXPECT_EQ(stats.m_Adds.back(), (std::pair<uint32_t, uint32_t>{StatsManHooks::kCounter_TimeUsed, 2u}));
}

TEST_F(TurnLogicTest, AnInvalidMainStateIsReported)
{
    Open(Config());
    m_Sim.Step();
    std::vector<uint8_t> bytes(m_Sim.GetLogic()->GetDataSize());
    m_Sim.GetLogic()->SaveData(bytes.data());
    bytes[0] = 26;
    m_Sim.GetLogic()->LoadData(bytes.data());
    AssertCatcher catcher;
    m_Sim.GetLogic()->LogicalUpdate(0);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(m_Sim.GetLogic()->GetMainState(), 26u);
}

TEST_F(TurnLogicTest, TwoRunsAreEqualStepForStepAndSnapshotsContinueIdentically)
{
    Config c;
    c.m_Seed = 77;
    c.m_Grubs = 2;
    c.m_Damage = 45;
    c.m_CratesPerTurn = 1;
    c.m_WeaponCrateChance = 30;
    c.m_HealthCrateChance = 30;
    c.m_RoundTime = 1;
    c.m_SuddenDeathWater = true;
    c.m_GracePeriodMs = 200;
    std::vector<uint64_t> hashes;
    std::vector<TurnSim::Snapshot> snapshots;
    std::vector<uint32_t> seen(TurnLogic::kMainState_Count, 0);
    Open(c);
    while (m_Sim.GetState() != TurnLogic::kMainState_None && m_Sim.GetStep() < 60000)
    {
        m_Sim.Step();
        hashes.push_back(m_Sim.HashState());
        uint32_t s = m_Sim.GetState();
        if (!seen[s]++)
        {
            snapshots.emplace_back();
            m_Sim.Save(&snapshots.back());
        }
    }
    std::vector<TraceLine> trace = m_Sim.GetTrace();
    uint64_t uFinal = m_Sim.HashState();
    m_Sim.Close();
    EXPECT_GE(snapshots.size(), 20u);

    Open(c);
    for (size_t i = 0; i < hashes.size(); ++i)
    {
        m_Sim.Step();
        ASSERT_EQ(m_Sim.HashState(), hashes[i]) << "step " << i + 1;
    }
    ASSERT_EQ(m_Sim.GetTrace().size(), trace.size());
    for (size_t i = 0; i < trace.size(); ++i)
        EXPECT_EQ(m_Sim.GetTrace()[i].m_Events, trace[i].m_Events);
    m_Sim.Close();

    for (const TurnSim::Snapshot& s : snapshots)
    {
        SCOPED_TRACE("snapshot at step " + std::to_string(s.m_Step) + " state " + std::to_string(s.m_State));
        Open(c);
        m_Sim.Restore(s);
        m_Sim.Run(60000);
        EXPECT_EQ(m_Sim.HashState(), uFinal);
        std::vector<TraceLine> rest;
        for (const TraceLine& l : trace)
            if (l.m_Step > s.m_Step)
                rest.push_back(l);
        ASSERT_EQ(m_Sim.GetTrace().size(), rest.size());
        for (size_t i = 0; i < rest.size(); ++i)
        {
            EXPECT_EQ(m_Sim.GetTrace()[i].m_Step, rest[i].m_Step);
            EXPECT_EQ(m_Sim.GetTrace()[i].m_Events, rest[i].m_Events);
        }
        m_Sim.Close();
    }
}
