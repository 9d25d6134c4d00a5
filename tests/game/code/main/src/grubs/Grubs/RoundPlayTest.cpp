// A round played headless from its start with the program's own grub
// classes found through the registry (grub manager, grubs, tracker, grub
// statistics, placer, team speech): two teams of two grubs at fixed places,
// the test turn logic giving turns. The round plays to a winner; a restart
// from the play snapshot replayed with the same inputs gives the same state
// stream; the same round built twice gives the same stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "../Match/MatchSpecTestSupport.h"
#include "../Match/RoundLogicTestSupport.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubRoundLink.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/StaticToken.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/Trackable.h"
#include "script/Script.h"
#include "support/MatchSpecBuild.h"
#include "support/TestTurnLogic.h"
#include "xapp/TaskManager.h"
#include "xbase/Rezur.h"

QOR_IMPLEMENT_TEST_TURN_LOGIC()

namespace
{
// The name of a tree object and its parent, for failure messages.
std::string NameOf(TaskObject* p)
{
    TaskObject* pParent = p->GetParent();
    return std::string(typeid(*p).name()) + (pParent ? std::string(" under ") + typeid(*pParent).name() : "");
}

// 64-bit FNV-1a over 8-byte words (the tail bytewise).
uint64_t HashBytes(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One step's tree state kept small: the hash of the clock's bytes, then of
// each tree object's record in save order. A stream of full states would
// hold most of a gigabyte; the hashes still say whose record differs.
struct StepHashes
{
    uint32_t uSize = 0;
    std::vector<uint64_t> parts;
    bool operator==(const StepHashes&) const = default;
};

StepHashes HashState(TaskObject* pRoot, const std::vector<uint8_t>& bytes)
{
    StepHashes h;
    h.uSize = static_cast<uint32_t>(bytes.size());
    h.parts.push_back(HashBytes(bytes.data(), 4));
    uint32_t uPos = 4;
    auto walk = [&](auto&& self, TaskObject* p) -> void {
        const uint32_t uSize = p->GetDataSize();
        h.parts.push_back(uPos + uSize <= bytes.size() ? HashBytes(bytes.data() + uPos, uSize) : 0);
        uPos += uSize;
        for (TaskObject* pChild = p->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            self(self, pChild);
    };
    walk(walk, pRoot);
    return h;
}

// Names the first tree object whose record hashes differently.
std::string FirstDifference(TaskObject* pRoot, const StepHashes& a, const StepHashes& b)
{
    if (a.uSize != b.uSize || a.parts.size() != b.parts.size())
        return "sizes " + std::to_string(a.uSize) + " and " + std::to_string(b.uSize);
    size_t uAt = 0;
    while (uAt < a.parts.size() && a.parts[uAt] == b.parts[uAt])
        ++uAt;
    if (uAt == a.parts.size())
        return "equal";
    if (uAt == 0)
        return "the clock";
    std::string where;
    size_t uIndex = 1;
    auto walk = [&](auto&& self, TaskObject* p) -> void {
        if (uIndex++ == uAt)
            where = NameOf(p);
        for (TaskObject* pChild = p->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            self(self, pChild);
    };
    walk(walk, pRoot);
    return "the record of " + where;
}

class RoundPlaySnapshotHooks : public TaskManHooks
{
public:
    void ProcessSnapshotRequests() override { DataSnapshot::ProcessRequests(); }
};

// The round's other neighbours recorded; the grub rows are the grubs
// library's own.
class GrubRoundHooks : public RecordingRoundHooks
{
public:
    int32_t GetPlacementState(TaskObject* p) override { return GrubRoundLink::GetPlacementState(p); }
    void StartPlacement(TaskObject* p) override { GrubRoundLink::StartPlacement(p); }
    void StartTeleportIn(TaskObject* p) override { GrubRoundLink::StartTeleportIn(p); }
    int32_t GetTeleportStep(TaskObject* p) override { return GrubRoundLink::GetTeleportStep(p); }
    // The grub classes' values come from the story grammar, which this test
    // does not load: the statistics get the classes' health multiplier of
    // 1.0 before any grub exists, so each grub's set-up gives it the round's
    // health as in a match, before the grub manager first counts it.
    void SetUpGrubStats(TaskObject* p) override
    {
        GrubRoundLink::SetUpGrubStats(p);
        GrubStats* pStats = dynamic_cast<GrubStats*>(p);
        const int32_t nKind = GrubStats::FindKind("DefaultHealthMultiplier");
        if (!pStats || nKind < 0)
            return;
        std::vector<uint8_t> block(pStats->GetDataSize());
        pStats->SaveData(block.data());
        GrubStats::Data data;
        std::memcpy(&data, block.data(), sizeof(data));
        for (int32_t g = 0; g < GrubStats::kMaxGrubs; ++g)
            data.m_Values[nKind * GrubStats::kMaxGrubs + g] = 1.0f;
        std::memcpy(block.data(), &data, sizeof(data));
        pStats->LoadData(block.data());
    }
    bool FindLiveGrub(uint32_t uTeam, float afPosition[3]) override
    {
        const bool bFound = GrubRoundLink::FindLiveGrub(uTeam, afPosition);
        Rec(bFound ? "LiveGrub" : "NoLiveGrub");
        return bFound;
    }
    void SpeakVictory(uint32_t uAlliance) override
    {
        Rec("SpeakVictory " + std::to_string(uAlliance));
        GrubRoundLink::SpeakVictory(uAlliance);
    }
};

class RoundPlay : public MatchSpecTest::Fixture
{
protected:
    void SetUp() override
    {
        MatchSpecTest::Fixture::SetUp();
        for (QorClass* pClass :
             {&BaseRoundLogic::c_class, &BaseRoundEnder::c_class, &BaseTurnEnder::c_class, &BaseTurnStats::c_class,
              &BaseRoundStats::c_class, &BaseMatchStats::c_class, &BaseBriefLogic::c_class, &UISettings::c_class,
              &TestTurnLogic::c_class, &TeamLogic::c_class, &Grub::c_class, &GrubTracker::c_class, &BaseMesh::c_class,
              &GrubMan::c_class, &GrubStats::c_class, &BaseGrubPlacerLogic::c_class, &GrubGroupMan::c_class,
              &PhysicsMan::c_class, &Postmaster::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
            {
                QorGetRezur()->RegisterClass(pClass);
                m_Registered.push_back(pClass);
            }
        StaticToken::ClearAll();
        Postmaster_ClearTables();
        // As in a fresh program: no input link left by earlier tests.
        LogicalGuiInput::Reset();
        GameOptions::Init();
        ASSERT_EQ(Script::Init(), S_OK);
        MatchSpec::InstallFlowLinks(true);
        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetHooks(&m_StepHooks);
        // A manager as the root, as the game flow is: not a trackable, so the
        // registry is empty once a round's tree is gone.
        m_pRoot = QorNewTask<BaseManager>();
        m_pTaskMan->SetRoot(m_pRoot);
        SetRoundLogicHooks(&m_Hooks);
        if (GameState* pState = GameState::GetInstance())
        {
            m_uGoal = pState->GetGoal();
            pState->Request(kGameState_InMatch);
            pState->Apply();
        }
    }
    void TearDown() override
    {
        m_pTaskMan->SetLocked(false);
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Release();
        m_pEngine->Release();
        SetRoundLogicHooks(nullptr);
        g_CreationEnabled = 1;
        if (GameState* pState = GameState::GetInstance())
        {
            pState->Request(m_uGoal);
            pState->Apply();
        }
        MatchSpec::InstallFlowLinks(false);
        LogicalGuiInput::Reset();
        GameOptions::Term();
        Script::Term();
        for (QorClass* pClass : m_Registered)
            QorGetRezur()->UnregisterClass(pClass);
        MatchSpecTest::Fixture::TearDown();
    }

    // Two human teams of two grubs in two alliances, every grub at a fixed
    // place, the real placer, the test turn logic.
    static void BuildMatch()
    {
        MatchSpecBuild::Fill(2, 2, 1, 6, false);
        using namespace MatchSpec;
        SetIsNetworkGame(false);
        SetRoundsToWin(1);
        SetCampaignName("");
        SetMissionName("");
        SetAchievementCriterion("");
        SetUnlockCriterion("");
        ClearScripts();
        SetTeamCpuCharacter(1, "");
        SetRoundRoundLogicClass(0, CLSID_BaseRoundLogic);
        SetRoundRoundEnderClass(0, CLSID_BaseRoundEnder);
        SetRoundTurnLogicClass(0, CLSID_TestTurnLogic);
        SetRoundTurnEnderClass(0, CLSID_BaseTurnEnder);
        SetRoundBriefLogicClass(0, CLSID_BaseBriefLogic);
        SetRoundRoundEndScreenClass(0, CLSID_BaseBriefLogic);
        SetRoundGrubPlacerClass(0, CLSID_BaseGrubPlacerLogic);
        SetRoundKind(0, 0);
        SetRoundGameType(0, 0);
        SetRoundLandscapeMode(0, 0);
        SetRoundChooseLandscape(0, false);
        SetRoundDefaultCamera(0, false);
        SetRoundIntroScene(0, "");
        SetRoundAwaitedScene(0, "");
        SetRoundNarrationBank(0, "");
        ClearRoundScripts(0);
        LockMatch();
    }

    void StartRound()
    {
        // As the game flow does on leaving a match: with no trackable left
        // from earlier rounds, the round's handles start from slot 0.
        ASSERT_TRUE(Trackable::ResetRegistry());
        m_pTaskMan->SetGameClock(0);
        QorSeedLogicRand(7);
        BuildMatch();
        MatchSpec::OpenRound();
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t u = 0; u < 2; ++u)
            {
                MatchSpec::SetActiveRoundGrubPlacement(t, u, BaseGrubPlacerLogic::kPlacement_Fixed);
                MatchSpec::SetActiveRoundGrubPosition(t, u, {200.0f + 400.0f * float(t) + 100.0f * float(u), 300.0f});
            }
        CreateFlowChild(m_pRoot, CLSID_BaseMatchStats, nullptr, "");
        m_pRoundEnder = dynamic_cast<BaseRoundEnder*>(CreateFlowChild(m_pRoot, CLSID_BaseRoundEnder, nullptr, ""));
        m_pRound = dynamic_cast<BaseRoundLogic*>(CreateFlowChild(m_pRoot, CLSID_BaseRoundLogic, nullptr, ""));
        ASSERT_NE(m_pRoundEnder, nullptr);
        ASSERT_NE(m_pRound, nullptr);
        m_pRound->Start(m_pRoundEnder);
    }
    void EndRound()
    {
        m_pTaskMan->SetLocked(false);
        m_pTaskMan->RemoveChildren(m_pRoot);
        g_CreationEnabled = 1;
        MatchSpec::ResetForTests();
    }

    // The inputs: at the 120th step of play the second team's first grub
    // dies, at the 240th (when the round is to end) its second.
    void Input(uint32_t uPlayStep)
    {
        GrubMan* pGrubs = GrubMan::GetInstance();
        if (!pGrubs || (uPlayStep != 120 && (uPlayStep != 240 || !m_bToTheEnd)))
            return;
        const int32_t nUnit = uPlayStep == 120 ? 0 : 1;
        // Its health gone as damage leaves it, its death begun as the turn
        // flow's death pass begins it; the grub manager's refresh then takes
        // it out of its team's alive count.
        if (Grub* pGrub = pGrubs->GetGrubByTeamUnit(1, nUnit))
        {
            pGrub->SetHealth(0);
            pGrubs->KillGrub(pGrub->GetGrubIndex());
        }
    }
    void Step()
    {
        if (m_pRound->IsSignalled(BaseFlowLogic::kSignal_Init))
            m_pRound->Activate();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        m_pTaskMan->LogicalUpdate(0);
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }
    bool RunTo(int32_t nState, uint32_t uMax = 3000)
    {
        for (uint32_t i = 0; i < uMax; ++i)
        {
            if (m_pRound->GetUpdateMain() == nState && m_pRound->GetUpdateSub() == BaseRoundLogic::kUpdateSub_None)
                return true;
            if (m_pRound->IsSignalled(BaseFlowLogic::kSignal_Dead))
                return false;
            Step();
        }
        return false;
    }
    std::vector<uint8_t> TreeState()
    {
        std::vector<uint8_t> bytes(m_pTaskMan->GetTreeStateSize());
        m_pTaskMan->SaveState(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }
    // Steps of play from the play snapshot with the inputs, each step's
    // tree state kept as its hashes.
    std::vector<StepHashes> PlayStream(uint32_t uSteps)
    {
        std::vector<StepHashes> stream;
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            Input(i);
            Step();
            stream.push_back(HashState(m_pRoot, TreeState()));
        }
        return stream;
    }

    std::vector<QorClass*> m_Registered;
    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    BaseManager* m_pRoot = nullptr;
    RoundPlaySnapshotHooks m_StepHooks;
    GrubRoundHooks m_Hooks;
    BaseRoundEnder* m_pRoundEnder = nullptr;
    BaseRoundLogic* m_pRound = nullptr;
    uint32_t m_uGoal = 0;
    bool m_bToTheEnd = false;
};

// The whole round: the real grub classes are in the tree, the grubs stand
// where the level puts them, the second team loses its grubs and the first
// alliance takes the round and the match, with a live grub for the camera
// and the victory speech.
TEST_F(RoundPlay, PlaysToAWinner)
{
    m_bToTheEnd = true;
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Play));
    GrubMan* pGrubs = GrubMan::GetInstance();
    ASSERT_NE(pGrubs, nullptr);
    ASSERT_EQ(pGrubs->GetNumGrubs(), 4u);
    EXPECT_NE(GrubGroupMan::GetInstance(), nullptr);
    EXPECT_NE(GrubStats::GetInstance(), nullptr);
    TeamLogic* pTeams = TeamLogic::GetInstance();
    ASSERT_NE(pTeams, nullptr);
    for (int32_t t = 0; t < 2; ++t)
        for (int32_t u = 0; u < 2; ++u)
        {
            const Grub* pGrub = pGrubs->GetGrubByTeamUnit(t, u);
            ASSERT_NE(pGrub, nullptr);
            EXPECT_TRUE(pGrub->IsInPlay()) << t << "/" << u;
            // The round's health (100 + unit) times the class multiplier.
            EXPECT_EQ(pGrub->GetHealth(), 100 + u) << t << "/" << u;
            EXPECT_TRUE(pTeams->IsGrubAlive(t, u)) << t << "/" << u;
        }
    for (uint32_t i = 0; i < 600; ++i)
    {
        Input(i);
        Step();
        if (i == 121)
        {
            // The grub manager has taken the first dead grub out of the
            // alive count and left the rest.
            EXPECT_FALSE(pTeams->IsGrubAlive(1, 0));
            EXPECT_FALSE(pTeams->IsGrubPlayable(1, 0));
            EXPECT_TRUE(pTeams->IsGrubAlive(1, 1));
            EXPECT_EQ(pTeams->CountAliveGrubs(1), 1u);
            EXPECT_EQ(pTeams->CountAliveGrubs(0), 2u);
        }
    }
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    EXPECT_EQ(BaseMatchStats::GetInstance()->GetAllianceRoundWins(0), 1u);
    EXPECT_EQ(BaseMatchStats::GetInstance()->GetAllianceRoundWins(1), 0u);
    EXPECT_TRUE(m_Hooks.Has("SpeakVictory 0"));
    EXPECT_TRUE(m_Hooks.Has("LiveGrub"));
}

// A restart from the play snapshot replayed with the same inputs gives a
// byte-identical state stream for 500 steps (the activity keys handed out
// after the restart among them).
TEST_F(RoundPlay, RestartGivesTheSameStream)
{
    constexpr uint32_t kSteps = 500;
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Play));
    const auto first = PlayStream(kSteps);
    m_pRound->GetTurnEnder()->Signal(BaseFlowEnder::kSignal_Restart);
    m_pRoundEnder->Signal(BaseFlowEnder::kSignal_Restart);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitTurnEnd));
    while (m_pRound->GetUpdateMain() == BaseRoundLogic::kUpdateMain_WaitTurnEnd)
        Step();
    // The physics manager's interaction lists are not part of the image:
    // they are rebuilt by the next step, so the streams are compared from
    // there.
    const auto restarted = PlayStream(kSteps);
    ASSERT_EQ(first.size(), restarted.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(first[i] == restarted[i])
            << "restart, step " << i << ": " << FirstDifference(m_pRoot, first[i], restarted[i]);
}

// The same round built twice gives the same state at the start of play and
// the same stream for 500 steps with the same inputs: nothing kept in the
// process from the first round (the postmaster's tables, the input link
// ids) shows in the second round's state.
TEST_F(RoundPlay, SameRoundBuiltTwiceGivesTheSameStream)
{
    constexpr uint32_t kSteps = 500;
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Play));
    const std::vector<uint8_t> atPlay = TreeState();
    const auto first = PlayStream(kSteps);
    ASSERT_NE(first.back(), HashState(m_pRoot, atPlay));
    EndRound();
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Play));
    const std::vector<uint8_t> atPlayAgain = TreeState();
    ASSERT_TRUE(atPlayAgain == atPlay)
        << FirstDifference(m_pRoot, HashState(m_pRoot, atPlay), HashState(m_pRoot, atPlayAgain));
    const auto rebuilt = PlayStream(kSteps);
    ASSERT_EQ(first.size(), rebuilt.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(first[i] == rebuilt[i])
            << "rebuilt, step " << i << ": " << FirstDifference(m_pRoot, first[i], rebuilt[i]);
}
} // namespace
