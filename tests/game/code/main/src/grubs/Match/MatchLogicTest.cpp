// The match logic in a task tree with fake round logics: its states in
// order, rounds in sequence, the story system and match scripts rebuilt for
// every round, replays, aborts, peeps for the team slots, and a story file
// that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatchSpecTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/MatchSpecBuild.h"
#include "support/TestPaths.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

#ifdef QOR_DATA_ROOT
namespace
{
constexpr GUID CLSID_FakeRoundLogic = {0x6B1D0C11, 0x2A44, 0x4E55, {0x81, 0x1A, 0x30, 0x41, 0x52, 0x63, 0x74, 0x85}};
constexpr GUID CLSID_FakeRoundEnder = {0x6B1D0C12, 0x2A44, 0x4E55, {0x81, 0x1A, 0x30, 0x41, 0x52, 0x63, 0x74, 0x85}};

// What each round's fake logic does: the verdict it gives its ender, the
// alliance credited with the round (~0: none), or dying before it is ready.
struct RoundPlan
{
    int32_t Verdict = BaseFlowEnder::kSignal_Done;
    uint32_t Winner = 0;
    bool bDieEarly = false;
};
std::vector<RoundPlan> g_Plan;
std::vector<std::string> g_Log;
uint32_t g_nRoundLogics = 0;
// The peeps holding team slots 0 and 1 when each round logic was made.
std::vector<uint32_t> g_SlotPeeps;

class FakeRoundEnder : public BaseFlowEnder
{
    QOR_DECLARE_TASK_CLASS(FakeRoundEnder, XEntityClass)
};

// Ready at its first update; one update after activation it decides, then
// ends over three updates.
class FakeRoundLogic : public BaseFlowLogic
{
    QOR_DECLARE_TASK_CLASS(FakeRoundLogic, XEntityClass)
public:
    void Initialise() override
    {
        m_Plan = g_nRoundLogics < g_Plan.size() ? g_Plan[g_nRoundLogics] : RoundPlan();
        g_SlotPeeps.push_back(UserMan::FindPeepBySlot(0));
        g_SlotPeeps.push_back(UserMan::FindPeepBySlot(1));
        ++g_nRoundLogics;
        g_Log.push_back("round " + std::to_string(MatchSpec::GetCurrentRoundIndex() + 1) + " logic " +
                        std::to_string(g_nRoundLogics) + (StoryHelper::GetInstance() ? " with stories" : ""));
    }
    int32_t LogicalUpdate(uint32_t uClock) override
    {
        BaseFlowLogic::LogicalUpdate(uClock);
        // An abandoned round tears itself down whatever it was doing.
        if (GetEnder() && GetEnder()->GetSignal() == BaseFlowEnder::kSignal_Abort && GetSignal() < kSignal_Over)
            Signal(kSignal_Over);
        switch (GetSignal())
        {
        case kSignal_Start: Signal(m_Plan.bDieEarly ? kSignal_Dead : kSignal_Init); break;
        case kSignal_Active:
            if (BaseMatchStats* pStats = BaseMatchStats::GetInstance(); pStats && m_Plan.Winner != ~0u)
                pStats->AddAllianceRoundWin(m_Plan.Winner);
            if (BaseFlowEnder* pEnder = GetEnder())
                pEnder->Signal(m_Plan.Verdict);
            Signal(kSignal_Over);
            break;
        case kSignal_Over: Signal(kSignal_Ending); break;
        case kSignal_Ending: Signal(kSignal_Dead); break;
        default: break;
        }
        return 33;
    }

private:
    RoundPlan m_Plan;
};

class RecordingFinder : public MatchLogicHooks
{
public:
    RecordingFinder() { m_pPrevious = SetMatchLogicHooks(this); }
    ~RecordingFinder() override { SetMatchLogicHooks(m_pPrevious); }
    void SetFinderCanAdvertise(bool bAdvertise) override { g_Log.push_back(bAdvertise ? "advertise" : "hide"); }

private:
    MatchLogicHooks* m_pPrevious = nullptr;
};

class LoggingTally : public TallyManHooks
{
public:
    LoggingTally() { m_pPrevious = SetTallyMan(this); }
    ~LoggingTally() override { SetTallyMan(m_pPrevious); }
    void ResetMatch() override { g_Log.push_back("tally reset"); }
    void DiscardRound() override { g_Log.push_back("tally discard"); }
    void SetMatchWinner(uint32_t uAlliance) override { g_Log.push_back("tally winner " + std::to_string(uAlliance)); }

private:
    TallyManHooks* m_pPrevious = nullptr;
};
} // namespace

QOR_IMPLEMENT_TASK_CLASS(FakeRoundLogic, BaseFlowLogic, XEntityClass, &CLSID_FakeRoundLogic, nullptr)
QOR_IMPLEMENT_TASK_CLASS(FakeRoundEnder, BaseFlowEnder, XEntityClass, &CLSID_FakeRoundEnder, nullptr)

namespace
{
class MatchLogicTest : public MatchSpecTest::Fixture
{
protected:
    void SetUp() override
    {
        MatchSpecTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        for (QorClass* pClass : {&BaseMatchLogic::c_class, &BaseMatchEnder::c_class, &BaseMatchStats::c_class,
                                 &FakeRoundLogic::c_class, &FakeRoundEnder::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
            {
                QorGetRezur()->RegisterClass(pClass);
                m_Registered.push_back(pClass);
            }
        MatchSpec::InstallFlowLinks(true);
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("common", "./commondata", nullptr);
        QorSetDefaultStorage(m_pMulti);
        UserMan::Init();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pRoot = QorNewTask<BaseEntity>();
        m_pTaskMan->SetRoot(m_pRoot);
        g_Plan.clear();
        g_Log.clear();
        g_SlotPeeps.clear();
        g_nRoundLogics = 0;
    }
    void TearDown() override
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        UserMan::Term();
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
        MatchSpec::InstallFlowLinks(false);
        for (QorClass* pClass : m_Registered)
            QorGetRezur()->UnregisterClass(pClass);
        Script::Term();
        MatchSpecTest::Fixture::TearDown();
    }
    // A locked match of two teams in two alliances and the rounds given,
    // every round played by the fakes.
    static void BuildMatch(uint32_t uRounds, uint32_t uRoundsToWin)
    {
        MatchSpecBuild::Fill(2, 2, uRounds, 6, false);
        for (uint32_t r = 0; r < uRounds; ++r)
        {
            MatchSpec::SetRoundRoundLogicClass(r, CLSID_FakeRoundLogic);
            MatchSpec::SetRoundRoundEnderClass(r, CLSID_FakeRoundEnder);
        }
        MatchSpec::SetRoundsToWin(uRoundsToWin);
        MatchSpec::SetStoryLexiconFile("common:/StoryLexicon.lef");
        MatchSpec::SetStoryGrammarFile("common:/StoryGrammar.lef");
        MatchSpec::ClearScripts();
        MatchSpec::LockMatch();
    }
    // Plays the match as the game flow would: the match logic and its ender
    // under the root, started, activated when ready; each update steps the
    // match logic, the round's ender and logic, and the match ender. The
    // match logic's state after each update.
    std::vector<int32_t> Play(uint32_t uMaxUpdates = 400)
    {
        auto* pEnder = dynamic_cast<BaseMatchEnder*>(
            CreateFlowChild(m_pRoot, CLSID_BaseMatchEnder, &BaseFlowEnder::c_class, "ender"));
        m_pLogic = dynamic_cast<BaseMatchLogic*>(
            CreateFlowChild(m_pRoot, CLSID_BaseMatchLogic, &BaseFlowLogic::c_class, "logic"));
        EXPECT_NE(pEnder, nullptr);
        EXPECT_NE(m_pLogic, nullptr);
        std::vector<int32_t> states;
        if (!pEnder || !m_pLogic)
            return states;
        m_pLogic->Start(pEnder);
        for (uint32_t i = 0; i < uMaxUpdates && !m_pLogic->IsSignalled(BaseFlowLogic::kSignal_Dead); ++i)
        {
            // Activated once, as the game flow does.
            if (m_pLogic->IsSignalled(BaseFlowLogic::kSignal_Init))
                m_pLogic->Activate();
            m_pLogic->LogicalUpdate(0);
            if (BaseFlowEnder* pRoundEnder = m_pLogic->GetRoundEnder())
                pRoundEnder->LogicalUpdate(0);
            if (BaseFlowLogic* pRound = m_pLogic->GetRoundLogic())
                pRound->LogicalUpdate(0);
            if (BaseMatchEnder::GetInstance())
                BaseMatchEnder::GetInstance()->LogicalUpdate(0);
            Script::Pump();
            if (states.empty() || states.back() != m_pLogic->GetMatchState())
                states.push_back(m_pLogic->GetMatchState());
        }
        m_nMatchEnder = pEnder->GetSignal();
        m_Snapshot.assign(m_pLogic->GetDataSize(), 0);
        m_pLogic->SaveData(m_Snapshot.data());
        if (BaseMatchStats* pStats = BaseMatchStats::GetInstance())
        {
            m_Snapshot.resize(m_Snapshot.size() + pStats->GetDataSize());
            pStats->SaveData(m_Snapshot.data() + m_pLogic->GetDataSize());
        }
        return states;
    }

    std::vector<QorClass*> m_Registered;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    BaseEntity* m_pRoot = nullptr;
    BaseMatchLogic* m_pLogic = nullptr;
    int32_t m_nMatchEnder = -1;
    // The match logic's snapshot (and the match statistics', while they
    // live) after the last update played.
    std::vector<uint8_t> m_Snapshot;
    LoggingTally m_Tally;
    RecordingFinder m_Finder;
};
} // namespace

TEST_F(MatchLogicTest, RoundsPlayInSequenceUntilAnAllianceHasWon)
{
    // Two rounds to win: alliance 0 wins rounds 1 and 3, alliance 1 round 2.
    BuildMatch(3, 2);
    g_Plan = {{BaseFlowEnder::kSignal_Done, 0}, {BaseFlowEnder::kSignal_Done, 1}, {BaseFlowEnder::kSignal_Done, 0}};
    AssertCatcher asserts;
    const std::vector<int32_t> states = Play();
    // State 0 passes in the first update (the logic is started); later rounds
    // go through 7 without asking to be activated again.
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 7, 8, 9, 10, 11, 3, 4, 7, 8, 9, 10, 11, 3, 4, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(m_pLogic->GetSignal(), BaseFlowLogic::kSignal_Dead);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"tally reset", "round 1 logic 1 with stories", "round 2 logic 2 with stories",
                                               "round 3 logic 3 with stories", "tally winner 0", "advertise"}));
    EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(BaseMatchStats::GetInstance(), nullptr); // gone with the match logic's children
    EXPECT_FALSE(m_pLogic->HasStorySystem());
    EXPECT_EQ(StoryHelper::GetInstance(), nullptr);
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Dead);
    EXPECT_EQ(m_pLogic->GetDataSize(), 17u);
    EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Expressions()[0] : "");
}

// Two plays of the same match pass through the same states and end with the
// same snapshot, stopped part-way (statistics alive) or at the end.
TEST_F(MatchLogicTest, TwoRunsOfOneMatchAgree)
{
    for (uint32_t uUpdates : {23u, 400u})
    {
        std::vector<int32_t> states[2];
        std::vector<uint8_t> snapshots[2];
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            m_pTaskMan->RemoveChildren(m_pRoot);
            MatchSpec::ResetForTests();
            BuildMatch(3, 2);
            g_Plan = {{BaseFlowEnder::kSignal_Done, 1}, {BaseFlowEnder::kSignal_Redo, ~0u}, {BaseFlowEnder::kSignal_Done, 1}};
            g_nRoundLogics = 0;
            m_pTaskMan->SetGameClock(0);
            states[nRun] = Play(uUpdates);
            snapshots[nRun] = m_Snapshot;
        }
        EXPECT_EQ(states[0], states[1]) << uUpdates;
        EXPECT_EQ(snapshots[0], snapshots[1]) << uUpdates;
        EXPECT_GT(snapshots[0].size(), 17u * (uUpdates < 400u)) << uUpdates;
    }
}

TEST_F(MatchLogicTest, ARedoReplaysTheSameRoundWithFreshEntities)
{
    BuildMatch(2, 1);
    g_Plan = {{BaseFlowEnder::kSignal_Redo, ~0u}, {BaseFlowEnder::kSignal_Done, 1}};
    Play();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"tally reset", "round 1 logic 1 with stories", "round 1 logic 2 with stories",
                                               "tally winner 1", "advertise"}));
    EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Done);
}

TEST_F(MatchLogicTest, AbortsAndRoundsThatDieEarlyEndTheMatch)
{
    const struct
    {
        const char* pszWhat;
        RoundPlan Plan;
        std::vector<int32_t> States;
    } aCases[] = {
        // The round's play ends in the same update: state 10 wins over 11.
        {"round ender aborts", {BaseFlowEnder::kSignal_Abort, ~0u, false}, {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13}},
        {"round logic dies before it is ready", {BaseFlowEnder::kSignal_Done, ~0u, true}, {1, 2, 3, 4, 11, 12, 13}},
    };
    for (const auto& c : aCases)
    {
        MatchSpec::ResetForTests();
        BuildMatch(2, 1);
        g_Plan = {c.Plan};
        g_Log.clear();
        g_nRoundLogics = 0;
        EXPECT_EQ(Play(), c.States) << c.pszWhat;
        EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Abort) << c.pszWhat;
        EXPECT_EQ(g_nRoundLogics, 1u) << c.pszWhat;
        EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Dead) << c.pszWhat;
        m_pTaskMan->RemoveChildren(m_pRoot);
    }
}

TEST_F(MatchLogicTest, AMissingStoryFileEndsTheMatchWithTheLoggedError)
{
    BuildMatch(2, 1);
    MatchSpec::SetStoryGrammarFile("common:/NoSuchGrammar.lef");
    AssertCatcher asserts;
    LogCapture log;
    Play();
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Abort);
    std::string reports;
    for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
        reports += static_cast<const char*>(Script::GetReportLine(i));
    EXPECT_NE(reports.find("cannot load the story grammar 'common:/NoSuchGrammar.lef'; the match ends"), std::string::npos)
        << reports;
    EXPECT_TRUE(log.Saw("the story grammar \"common:/NoSuchGrammar.lef\" does not read")) << log.Text();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"tally reset", "round 1 logic 1 with stories", "tally discard"}));
}

// A lexicon cut short (kept under tests/data/damaged): the log names it,
// and the grammar that reads over it, and the match ends through its abort.
TEST_F(MatchLogicTest, AStoryLexiconCutShortEndsTheMatchNamingTheFile)
{
    XFileSystemStorage* pDamaged = XFileSystemStorage::CreateInstance();
    pDamaged->AddRef();
    pDamaged->SetRoot(QOR_TEST_DATA_DIR);
    m_pMulti->AddRoot("damaged", "./damaged", pDamaged);
    BuildMatch(2, 1);
    MatchSpec::SetStoryLexiconFile("damaged:/StoryLexiconCutShort.lef");
    AssertCatcher asserts;
    LogCapture log;
    Play();
    m_pMulti->RemoveRoot("damaged");
    pDamaged->Release();
    EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Abort);
    EXPECT_TRUE(log.Saw("the story lexicon \"damaged:/StoryLexiconCutShort.lef\" does not read")) << log.Text();
    EXPECT_TRUE(log.Saw("the story grammar \"common:/StoryGrammar.lef\" does not read over the lexicon that did not"))
        << log.Text();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"tally reset", "round 1 logic 1 with stories", "tally discard"}));
}

TEST_F(MatchLogicTest, PeepsFillTheEmptyTeamSlotsAndLeaveWithTheMatch)
{
    BuildMatch(2, 2);
    g_Plan = {{BaseFlowEnder::kSignal_Done, 0}, {BaseFlowEnder::kSignal_Done, 0}};
    Play();
    EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Done);
    // Two peeps added in the first round hold the slots in both rounds.
    ASSERT_EQ(g_SlotPeeps.size(), 4u);
    EXPECT_NE(g_SlotPeeps[0], UserMan::kInvalidPeep);
    EXPECT_NE(g_SlotPeeps[1], UserMan::kInvalidPeep);
    EXPECT_NE(g_SlotPeeps[0], g_SlotPeeps[1]);
    EXPECT_EQ(g_SlotPeeps[2], g_SlotPeeps[0]);
    EXPECT_EQ(g_SlotPeeps[3], g_SlotPeeps[1]);
    for (uint32_t uSlot = 0; uSlot < 2; ++uSlot)
        EXPECT_EQ(UserMan::FindPeepBySlot(static_cast<int32_t>(uSlot)), UserMan::kInvalidPeep) << uSlot;
    EXPECT_EQ(m_pLogic->GetAddedPeep(0), -1);
}

TEST_F(MatchLogicTest, MatchScriptsStartEveryRoundAndAMissingOneIsReported)
{
    ASSERT_EQ(ScriptTest::LoadSource("MatchScriptA", ".export Runs u:0\nPushG Runs\nIncU\nPopG Runs\nHalt\n"), S_OK)
        << ScriptTest::AllReports();
    BuildMatch(2, 2);
    MatchSpec::SetScript(0, "MatchScriptA");
    MatchSpec::SetScript(1, "NoSuchScript");
    g_Plan = {{BaseFlowEnder::kSignal_Done, 0}, {BaseFlowEnder::kSignal_Done, 0}};
    AssertCatcher asserts;
    Play();
    EXPECT_EQ(m_nMatchEnder, BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(ScriptTest::GetU("Runs"), 2u);
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    EXPECT_NE(ScriptTest::AllReports().find("couldn't open script file 'NoSuchScript.lef'"), std::string::npos);
    // Each round's load was freed: the module is held by the test's load only.
    EXPECT_EQ(Script::Free("MatchScriptA"), S_OK);
    EXPECT_NE(Script::Free("MatchScriptA"), S_OK);
}
#endif
