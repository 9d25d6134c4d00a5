// The instant replay against the real replay manager, fades, data snapshots,
// in-game time and menu lock, stepped by the game task manager through the
// rows the in-game links install: a turn is recorded, the live game moves
// on, and the replay is shown and skipped, restarted, saved and timed out;
// the turn asks for it only as the game option and the turn allow.
// The pop-up, the local players and the HUD are a recording world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "grubs/Camera/BaseCamera.h"
#include "grubs/Director/ReplayCamera.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/InGame/InGameMenu.h"
#include "grubs/InGame/InGameTime.h"
#include "grubs/InGame/InstantReplay.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/FadeMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"

namespace
{
// A game object whose state moves every step it runs.
class Counter : public TaskObject
{
public:
    int32_t LogicalUpdate(uint32_t) override
    {
        // Wraps as unsigned arithmetic does: a signed overflow would be
        // undefined.
        m_nValue = int32_t(uint32_t(m_nValue) * 3u + 1u);
        ++m_nSteps;
        return 1;
    }
    uint32_t GetDataSize() override { return TaskObject::GetDataSize() + sizeof(m_nValue); }
    uint32_t SaveData(uint8_t* pDest) override
    {
        const uint32_t n = TaskObject::SaveData(pDest);
        std::memcpy(pDest + n, &m_nValue, sizeof(m_nValue));
        return n + sizeof(m_nValue);
    }
    uint32_t LoadData(const uint8_t* pSource) override
    {
        const uint32_t n = TaskObject::LoadData(pSource);
        std::memcpy(&m_nValue, pSource + n, sizeof(m_nValue));
        return n + sizeof(m_nValue);
    }
    int32_t m_nValue = 1;
    uint32_t m_nSteps = 0; // not simulated state: how often it ran
};

// The parts of a snapshot other subsystems own: nothing to keep here.
class NoParts : public SnapshotParts
{
public:
    HRESULT SaveScript(StreamWriter&) override { return S_OK; }
    HRESULT LoadScript(StreamReader&) override { return S_OK; }
    HRESULT SaveStory(StreamWriter&) override { return S_OK; }
    HRESULT LoadStory(StreamReader&) override { return S_OK; }
    bool IsNetworkGame() override { return false; }
    uint32_t GetLandscapeSize() override { return 16; }
    uint32_t SaveLandscape(uint8_t*, uint32_t) override { return 0; }
    void LoadLandscape(const uint8_t*, uint32_t) override {}
};

// The step's pumps as the game runs them (the replay manager's own play
// and end-of-step pumps included); snapshot requests can be left unserved.
class ReplayTaskHooks : public HudTaskHooks
{
public:
    void ProcessSnapshotRequests() override
    {
        if (m_bServeSnapshots)
            TaskManHooks::ProcessSnapshotRequests();
    }
    bool m_bServeSnapshots = true;
};

class RecordingWorld : public InstantReplayWorld
{
public:
    void HideWind() override { m_Log.push_back("hide wind"); }
    void HideForReveal() override { m_Log.push_back("reveal hud"); }
    void ShowPrompts(bool bShow) override { m_Log.push_back(bShow ? "prompts on" : "prompts off"); }
    void HideSavePrompt() override { m_Log.push_back("save prompt off"); }
    bool IsPeepActive(uint32_t uPeep) override
    {
        return std::find(m_Peeps.begin(), m_Peeps.end(), uPeep) != m_Peeps.end();
    }
    uint32_t AddPeep() override
    {
        m_Peeps.push_back(5);
        m_Log.push_back("add peep 5");
        return 5;
    }
    void RemovePeep(uint32_t uPeep) override
    {
        m_Peeps.erase(std::remove(m_Peeps.begin(), m_Peeps.end(), uPeep), m_Peeps.end());
        m_Log.push_back("remove peep " + std::to_string(uPeep));
    }
    int32_t MapUserToGui(uint32_t uPeep) override { return uPeep == 5 ? 3 : 0; }
    void ShareBinder(uint32_t uHost, uint32_t uGuest) override
    {
        m_Log.push_back("share " + std::to_string(uHost) + ">" + std::to_string(uGuest));
    }
    bool CreatePopUp(bool (*)(Gui::BaseItemImpl*, Gui::BaseEventImpl*), uint32_t uMask) override
    {
        m_bPopUp = true;
        m_bPopUpEnabled = true;
        m_Log.push_back("pop-up for " + std::to_string(uMask));
        return true;
    }
    void KillPopUp() override
    {
        if (m_bPopUp)
            m_Log.push_back("pop-up killed");
        m_bPopUp = false;
    }
    bool HasPopUp() override { return m_bPopUp; }
    void EnablePopUp(bool bEnabled) override
    {
        if (m_bPopUp)
            m_bPopUpEnabled = bEnabled;
    }
    void Report(const char* pszWhat) override { m_Reports.push_back(pszWhat); }

    std::vector<std::string> m_Log;
    std::vector<std::string> m_Reports;
    std::vector<uint32_t> m_Peeps = {0};
    bool m_bPopUp = false;
    bool m_bPopUpEnabled = false;
};

struct StepRecord
{
    Replay::eStep eStep; // the step named after the pump
    bool bHalted;        // the game clock stood in this step
    int32_t nLock;
};

class InstantReplayTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        g_nFakeTicks = 0;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        m_pTaskMan->SetHooks(&m_Hooks);
        m_pRoot = QorNewTask<TaskObject>();
        m_pTaskMan->SetRoot(m_pRoot);
        m_pCounter = QorNewTask<Counter>();
        m_pTaskMan->AddChild(m_pRoot, m_pCounter);
        DataSnapshot::SetParts(&m_Parts);
        m_pReplay = QorNewTask<ReplayMan>();
        m_pReplay->AddRef();
        m_pFade = QorNewTask<FadeMan>();
        m_pFade->AddRef();
        FadeMan::SetOverlay(&m_Overlay);
        InGameHelper::SetInGameMenuLock(0);
        InGameTime::SetMode(InGameTime::kMode_Full);
        Replay::SetWorld(&m_World);
        Replay::InstallStep(true);
    }
    void TearDown() override
    {
        Replay::InstallStep(false);
        Replay::SetWorld(nullptr);
        while (InGameTime::GetRefs() > 0)
            InGameTime::Resume();
        InGameTime::DestroyHudProxy();
        FadeMan::SetOverlay(nullptr);
        m_pFade->Release();
        m_pReplay->Release();
        DataSnapshot::SetParts(nullptr);
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->SetRoot(nullptr);
        QorSetTickSource(nullptr, 0);
        HudFixture::TearDown();
    }

    // One frame: the fades' graphical update (unless they are stuck), then
    // one logical step of the task manager.
    StepRecord Step()
    {
        g_nFakeTicks += 33;
        if (m_bRunFades)
            m_pFade->Update(0);
        const uint32_t uBefore = m_pCounter->m_nSteps;
        m_pTaskMan->LogicalUpdate(static_cast<uint32_t>(g_nFakeTicks));
        return {Replay::GetStep(), m_pCounter->m_nSteps == uBefore, InGameHelper::GetInGameMenuLock()};
    }
    // Steps until the show is over (at most n steps); the records.
    std::vector<StepRecord> RunShow(uint32_t n = 600)
    {
        std::vector<StepRecord> records;
        while (n-- > 0 && Replay::GetStep() != Replay::kStep_None)
            records.push_back(Step());
        return records;
    }
    // Records n steps of the turn under the replay manager, then the live
    // game goes on a few steps.
    void RecordTurn(uint32_t n)
    {
        ASSERT_EQ(m_pReplay->Start(ReplayMan::kMode_Record), S_OK);
        for (uint32_t i = 0; i <= n; ++i)
            Step();
        m_pReplay->Stop();
        for (int i = 0; i < 4; ++i)
            Step();
    }
    std::vector<uint8_t> TreeBytes()
    {
        std::vector<uint8_t> bytes(m_pTaskMan->GetTreeStateSize());
        m_pTaskMan->SaveState(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }
    // The steps the show went through, each once, in order.
    static std::vector<uint32_t> Path(const std::vector<StepRecord>& records)
    {
        std::vector<uint32_t> path;
        for (const StepRecord& r : records)
            if (path.empty() || path.back() != r.eStep)
                path.push_back(r.eStep);
        return path;
    }
    // Presses a pop-up button (by name) or sends back (null).
    static bool Press(const char* pszButton)
    {
        Gui::BaseItemImpl item;
        if (!pszButton)
        {
            Gui::ItemEventImpl back(kFeEvent_Back, &item);
            return Replay::HandlePopUpEvent(&item, &back);
        }
        item.SetName(Gui::Hash(pszButton));
        Gui::ItemEventImpl click(Gui::kGuiEvent_ButtonActivated, &item);
        return Replay::HandlePopUpEvent(&item, &click);
    }
    void StepUntil(Replay::eStep eStep, uint32_t n = 200)
    {
        while (n-- > 0 && Replay::GetStep() != eStep)
            Step();
        ASSERT_EQ(Replay::GetStep(), eStep);
    }

    ReplayTaskHooks m_Hooks;
    NoParts m_Parts;
    TaskObject* m_pRoot = nullptr;
    Counter* m_pCounter = nullptr;
    ReplayMan* m_pReplay = nullptr;
    FadeMan* m_pFade = nullptr;
    class NullOverlay : public FadeOverlay
    {
    public:
        bool Create(const char* pszLayer) override
        {
            m_Layers.push_back(pszLayer);
            return true;
        }
        void Release() override {}
        void SetVisible(bool) override {}
        void SetColour(const float[4]) override {}
        std::vector<std::string> m_Layers;
    } m_Overlay;
    RecordingWorld m_World;
    bool m_bRunFades = true;
};

using Steps = std::vector<uint32_t>;
} // namespace

TEST_F(InstantReplayTest, AReplayThatEndsByItselfWalksTwelveStepsAndGivesTheLiveGameBackAsItWas)
{
    RecordTurn(10);
    ASSERT_TRUE(Replay::Start(0));
    EXPECT_TRUE(Replay::IsActive());
    EXPECT_TRUE(Replay::IsClockHalted());
    EXPECT_EQ(InGameTime::GetRefs(), 1);
    const std::vector<StepRecord> records = RunShow();
    ASSERT_EQ(Replay::GetStep(), Replay::kStep_None);

    // Every step once, in order; the recording ended by itself, so the
    // show left the watch step without a button.
    EXPECT_EQ(Path(records), (Steps{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));

    // The clock stands from the start to step 6 and from the interrupt to
    // step 11; the recording plays (the game moves) between; the menu is
    // locked around each fade.
    bool bPlayed = false;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const uint32_t uAfter = records[i].eStep;
        const uint32_t uDuring = i == 0 ? 1u : uint32_t(records[i - 1].eStep);
        SCOPED_TRACE("step " + std::to_string(uDuring));
        if (uDuring < Replay::kStep_Resume || (uDuring >= Replay::kStep_AwaitStop && uDuring <= Replay::kStep_Restore))
        {
            EXPECT_TRUE(records[i].bHalted);
        }
        if (uDuring == Replay::kStep_Watch && !records[i].bHalted)
            bPlayed = true;
        const bool bLocked = (uAfter >= Replay::kStep_Begin && uAfter <= Replay::kStep_Resume) ||
                             uAfter >= Replay::kStep_Restore;
        EXPECT_EQ(records[i].nLock, bLocked ? 1 : 0);
    }
    EXPECT_TRUE(bPlayed);

    // Everything the show took is given back.
    EXPECT_EQ(InGameHelper::GetInGameMenuLock(), 0);
    EXPECT_EQ(InGameTime::GetRefs(), 0);
    EXPECT_FALSE(Replay::IsActive());
    EXPECT_FALSE(Replay::IsClockHalted());
    EXPECT_EQ(m_pReplay->GetMode(), uint32_t(ReplayMan::kMode_Limit));
    EXPECT_TRUE(m_pFade->IsIdle());
    EXPECT_EQ(m_World.m_Log, (std::vector<std::string>{"hide wind", "add peep 5", "pop-up for 8", "share 0>5",
                                                         "reveal hud", "prompts on", "prompts off", "remove peep 5",
                                                         "pop-up killed"}));
    EXPECT_TRUE(m_World.m_Reports.empty());
    EXPECT_EQ((std::vector<std::string>(m_Overlay.m_Layers.begin(), m_Overlay.m_Layers.end())),
              (std::vector<std::string>{"PostProcess:Fade", "PostProcess:Popup1", "PostProcess:Fade"}));
}

TEST_F(InstantReplayTest, TheDataSnapshotAfterTheShowEqualsTheOneBeforeIt)
{
    RecordTurn(6);
    const int32_t nLive = m_pCounter->m_nValue;
    ASSERT_TRUE(Replay::Start(0));
    // Taken with the game paused, as the show's own snapshot is.
    const std::vector<uint8_t> live = TreeBytes();
    StepUntil(Replay::kStep_Watch);
    // Playing back, the recorded turn's state replaced the live one.
    EXPECT_NE(m_pCounter->m_nValue, nLive);
    StepUntil(Replay::kStep_FadeIn);
    // The step that served the load ran no game step: the state is the live
    // one, byte for byte.
    EXPECT_EQ(TreeBytes(), live);
    EXPECT_EQ(m_pCounter->m_nValue, nLive);
    RunShow();
}

TEST_F(InstantReplayTest, SkipAndBackEndAtOnceAndRestartPlaysAgainUnderTheSamePopUp)
{
    RecordTurn(200); // long enough never to end by itself here
    for (const char* pszButton : {"ReplaySkip", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(pszButton ? pszButton : "back");
        ASSERT_TRUE(Replay::Start(0));
        StepUntil(Replay::kStep_Watch);
        Step();
        Step();
        ASSERT_EQ(Replay::GetStep(), Replay::kStep_Watch);
        EXPECT_TRUE(Press(pszButton));
        // The clock stands from the press; the next step leaves the watch.
        EXPECT_TRUE(Replay::IsClockHalted());
        EXPECT_EQ(m_pReplay->GetMode(), uint32_t(ReplayMan::kMode_Limit));
        EXPECT_EQ(Step().eStep, Replay::kStep_AwaitStop);
        EXPECT_EQ(Step().eStep, Replay::kStep_End);
        EXPECT_EQ(Step().eStep, Replay::kStep_Restore);
        RunShow();
        EXPECT_EQ(Replay::GetStep(), Replay::kStep_None);
    }
    // Anything else on the pop-up is not its business.
    EXPECT_FALSE(Press("SomethingElse"));

    m_World.m_Log.clear();
    ASSERT_TRUE(Replay::Start(0));
    StepUntil(Replay::kStep_Watch);
    EXPECT_TRUE(Press("ReplayReStart"));
    std::vector<StepRecord> records;
    while (records.size() < 200 && (records.empty() || records.back().eStep != Replay::kStep_Watch))
        records.push_back(Step());
    // Back to step 2 without a restore: the pop-up and its player stay,
    // and the clock stands until step 6 again.
    EXPECT_EQ(Path(records), (Steps{8, 9, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(records[records.size() - 2].bHalted);
    EXPECT_EQ(std::count(m_World.m_Log.begin(), m_World.m_Log.end(), "pop-up for 8"), 1);
    EXPECT_EQ(std::count(m_World.m_Log.begin(), m_World.m_Log.end(), "pop-up killed"), 0);
    EXPECT_TRUE(m_World.m_bPopUp);
    EXPECT_TRUE(Replay::HasTempUser());
    EXPECT_EQ(Replay::GetTempUserToken(), 5u);
    // The in-game menu opened over it disables it until it closes.
    Replay::EnablePopUp(false);
    EXPECT_FALSE(m_World.m_bPopUpEnabled);
    Replay::EnablePopUp(true);
    EXPECT_TRUE(m_World.m_bPopUpEnabled);
    EXPECT_TRUE(Press("ReplaySkip"));
    RunShow();
    EXPECT_EQ(std::count(m_World.m_Log.begin(), m_World.m_Log.end(), "pop-up killed"), 1);
    EXPECT_EQ(InGameHelper::GetInGameMenuLock(), 0);
    EXPECT_EQ(InGameTime::GetRefs(), 0);
}

TEST_F(InstantReplayTest, ReplaySaveKeepsTheWatchedTurnInATemporarySlot)
{
    RecordTurn(200);
    const ReplaySeg* pTurn = m_pReplay->GetCurrent();
    ASSERT_TRUE(Replay::Start(0));
    StepUntil(Replay::kStep_Watch);
    EXPECT_TRUE(Press("ReplaySave"));
    EXPECT_EQ(Replay::GetSaveState(), 1u);
    EXPECT_TRUE(Press("ReplaySave")); // asked once
    EXPECT_EQ(std::count(m_World.m_Log.begin(), m_World.m_Log.end(), "save prompt off"), 1);
    EXPECT_TRUE(Press("ReplaySkip"));
    RunShow();
    const uint32_t uSlot = ReplayMan::kFirstTemporary;
    ASSERT_TRUE(m_pReplay->HasTemporaryReplay(uSlot));
    EXPECT_EQ(m_pReplay->GetTemporarySet().Find(uSlot), pTurn);
    EXPECT_NE(m_pReplay->GetCurrent(), pTurn);
}

TEST_F(InstantReplayTest, ASecondStartIsRefusedAndStuckFadesAndSnapshotsTimeOut)
{
    RecordTurn(5);
    ASSERT_TRUE(Replay::Start(0));
    {
        AssertCatcher catcher;
        EXPECT_FALSE(Replay::Start(0));
        EXPECT_TRUE(catcher.Saw("g_pump == 0"));
    }
    EXPECT_EQ(InGameTime::GetRefs(), 1); // the pauses stay paired
    // The fades never get a frame: each wait ends after the fade's length,
    // its grace and the time a fade not updated since is given.
    m_bRunFades = false;
    constexpr uint32_t kWaitSteps = (Replay::kFadeMs + Replay::kFadeGraceMs + FadeWait::kUnseenMs) / 33u + 2u;
    const std::vector<StepRecord> records = RunShow(4u * kWaitSteps + 400u);
    EXPECT_EQ(Replay::GetStep(), Replay::kStep_None);
    EXPECT_EQ(m_World.m_Reports.size(), 4u); // fade out, reveal, end, fade in
    EXPECT_LT(records.size(), 4u * kWaitSteps + 200u);
    EXPECT_EQ(InGameHelper::GetInGameMenuLock(), 0);
    EXPECT_EQ(InGameTime::GetRefs(), 0);

    // The live state's snapshot is never taken: after eight steps the show
    // goes to its end without playing or loading anything.
    m_bRunFades = true;
    m_World.m_Reports.clear();
    m_Hooks.m_bServeSnapshots = false;
    ASSERT_TRUE(Replay::Start(0));
    StepUntil(Replay::kStep_End, 40);
    m_Hooks.m_bServeSnapshots = true;
    RunShow();
    EXPECT_EQ(Replay::GetStep(), Replay::kStep_None);
    ASSERT_GE(m_World.m_Reports.size(), 2u);
    EXPECT_NE(m_World.m_Reports[0].find("snapshot"), std::string::npos);
    EXPECT_NE(m_World.m_Reports[1].find("not played"), std::string::npos);
    EXPECT_EQ(InGameHelper::GetInGameMenuLock(), 0);
    EXPECT_EQ(InGameTime::GetRefs(), 0);
}

// The fade manager ends a fade in its own update, which a frame may run
// after the show's wait: one frame long enough to pass the grace, before
// that update, does not give the fade up.
TEST_F(InstantReplayTest, AFrameThatPassesTheGraceBeforeTheFadesUpdateGivesNothingUp)
{
    RecordTurn(5);
    ASSERT_TRUE(Replay::Start(0));
    Step();
    ASSERT_EQ(Replay::GetStep(), Replay::kStep_Begin) << "waiting for the fade out";
    ASSERT_FALSE(m_pFade->IsIdle());
    m_bRunFades = false;
    g_nFakeTicks += static_cast<uint64_t>(Replay::kFadeMs + Replay::kFadeGraceMs + 1000u);
    Step();
    EXPECT_EQ(Replay::GetStep(), Replay::kStep_Begin) << "still waiting for the fade's own end";
    m_bRunFades = true;
    RunShow();
    EXPECT_EQ(Replay::GetStep(), Replay::kStep_None);
    EXPECT_TRUE(m_World.m_Reports.empty());
}

// The next turn's show may be asked for while the last one still fades
// back in on the live game (the fade lasts wall-clock time, the steps run
// as fast as they may): it takes over at once, the first one's locks and
// pauses given back, rather than being refused.
TEST_F(InstantReplayTest, ANextShowTakesOverFromOneThatIsFadingBackIn)
{
    RecordTurn(5);
    ASSERT_TRUE(Replay::Start(0));
    StepUntil(Replay::kStep_Finish);
    EXPECT_EQ(InGameTime::GetRefs(), 0);
    AssertCatcher catcher;
    ASSERT_TRUE(Replay::Start(0));
    EXPECT_FALSE(catcher.Saw("g_pump == 0"));
    EXPECT_EQ(Replay::GetStep(), Replay::kStep_FadeOut);
    EXPECT_EQ(InGameTime::GetRefs(), 1);
    RunShow();
    EXPECT_EQ(Replay::GetStep(), Replay::kStep_None);
    EXPECT_EQ(InGameHelper::GetInGameMenuLock(), 0);
    EXPECT_EQ(InGameTime::GetRefs(), 0);
    EXPECT_TRUE(m_World.m_Reports.empty());
}

TEST_F(InstantReplayTest, WithNothingRecordedTheShowEndsWithoutPlaying)
{
    ASSERT_TRUE(Replay::Start(0));
    const std::vector<StepRecord> records = RunShow();
    EXPECT_EQ(Path(records), (Steps{2, 9, 10, 11, 12, 0}));
    ASSERT_EQ(m_World.m_Reports.size(), 1u);
    EXPECT_EQ(m_World.m_Reports[0], "Replay: there is no recording to play");
    EXPECT_EQ(InGameHelper::GetInGameMenuLock(), 0);
    EXPECT_EQ(InGameTime::GetRefs(), 0);
    EXPECT_FALSE(m_World.m_bPopUp);
    EXPECT_FALSE(Replay::HasTempUser());

    // A viewed replay records nothing: its shows end the same way, and that
    // is no fault to report.
    m_pReplay->SetViewing(true);
    ASSERT_TRUE(Replay::Start(0));
    EXPECT_EQ(Path(RunShow()), (Steps{2, 9, 10, 11, 12, 0}));
    EXPECT_EQ(m_World.m_Reports.size(), 1u);
    m_pReplay->SetViewing(false);
}

// A match of two teams: team 0 a local person's (its peep on slot 0),
// team 1 the computer's; the turn statistics and the game options.
struct TwoTeamMatch
{
    TwoTeamMatch()
    {
        MatchSpec::ResetForTests();
        MatchSpec::SetNumTeams(2);
        MatchSpec::SetTeamCpuCharacter(1, "Steady");
        UserMan::Init();
        uPeep = UserMan::AddPeep();
        UserMan::SetPeepSlot(uPeep, 0);
        pTurn = QorNewTask<BaseTurnStats>();
        pTurn->AddRef();
        pTurn->SetTeamIndex(0);
        GameOptions::Init();
    }
    ~TwoTeamMatch()
    {
        GameOptions::Term();
        pTurn->Release();
        UserMan::Term();
        MatchSpec::ResetForTests();
    }
    uint32_t uPeep = 0;
    BaseTurnStats* pTurn = nullptr;
};

// The match's trigger: once a turn, for a suggested replay of a turn a
// local person played, only with "?InstantReplay" on (absent reads off).
TEST_F(InstantReplayTest, TheTurnAsksForAReplayOnceWhenSuggestedForALocalPlayerAndTheOptionIsOn)
{
    TwoTeamMatch match;
    const uint32_t uPeep = match.uPeep;
    ASSERT_LT(uPeep, UserMan::kMaxPeeps);
    BaseTurnStats* pTurn = match.pTurn;
    pTurn->SetReplaySuggested(true);

    EXPECT_FALSE(Replay::TakeTurnRequest()) << "the option is absent";
    GameOptions::SetTrue("InstantReplay");
    pTurn->SetReplaySuggested(false);
    EXPECT_FALSE(Replay::TakeTurnRequest()) << "nothing suggested";
    pTurn->SetReplaySuggested(true);
    pTurn->SetTeamIndex(1);
    EXPECT_FALSE(Replay::TakeTurnRequest()) << "a computer's turn";
    pTurn->SetTeamIndex(0);
    EXPECT_TRUE(Replay::TakeTurnRequest());
    EXPECT_FALSE(Replay::TakeTurnRequest()) << "once a turn";
    pTurn->IncrementTurnNumber();
    EXPECT_TRUE(Replay::TakeTurnRequest());

    // The turn's player's show: it owns the pop-up's binder.
    Replay::StartForTurn();
    EXPECT_TRUE(Replay::IsActive());
    RunShow();
    EXPECT_NE(std::find(m_World.m_Log.begin(), m_World.m_Log.end(), "share " + std::to_string(uPeep) + ">5"),
              m_World.m_Log.end());
}

// The gadgets' suggestion records the turn through the game's own rows (the
// gadget hooks' and the task manager's defaults): a local person's turn is
// recorded from the suggestion, with the shot's marker; a computer's is
// not. The turn logic ends the recording, and with "?InstantReplay" on the
// show plays that turn back under its camera's marker.
TEST_F(InstantReplayTest, ASuggestedReplayRecordsALocalPlayersTurnAndTheShowPlaysItBack)
{
    TwoTeamMatch match;
    GadgetHooks& rGadgets = GetGadgetHooks();
    match.pTurn->SetTeamIndex(1);
    rGadgets.StartSuggestedReplay("ZoomIn");
    EXPECT_EQ(m_pReplay->GetMode(), uint32_t(ReplayMan::kMode_Limit)) << "a computer's turn is not recorded";
    EXPECT_FALSE(rGadgets.IsReplayRecording());

    match.pTurn->SetTeamIndex(0);
    rGadgets.StartSuggestedReplay("ZoomIn");
    ASSERT_TRUE(rGadgets.IsReplayRecording());
    // The marker is kept though the recording's snapshot is still queued.
    rGadgets.AddReplayMarker(kReplayMarker_Shot, 1234, 10.75f, -3.5f, int32_t(kReplayCamera_ZoomIn));
    for (int i = 0; i < 12; ++i)
        Step();
    const int32_t nAtTheEnd = m_pCounter->m_nValue;
    m_pReplay->Stop(); // the turn's end, as the turn logic does it
    EXPECT_FALSE(rGadgets.IsReplayRecording());
    for (int i = 0; i < 4; ++i)
        Step();
    const int32_t nLive = m_pCounter->m_nValue;
    ASSERT_GT(m_pReplay->GetCurrent()->GetInputSize(), 10u) << "a step's end is marked in every recorded step";

    GameOptions::SetTrue("InstantReplay");
    match.pTurn->SetReplaySuggested(true);
    ASSERT_TRUE(Replay::TakeTurnRequest());
    Replay::StartForTurn();
    StepUntil(Replay::kStep_Watch);
    const ReplayMarker* pShot = m_pReplay->FindMarker(kReplayMarker_Shot, 0);
    ASSERT_NE(pShot, nullptr);
    EXPECT_EQ(pShot->m_A, int32_t(kReplayCamera_ZoomIn));
    EXPECT_EQ(pShot->m_Time, 1234u);
    EXPECT_EQ(pShot->m_D, 10);
    EXPECT_EQ(pShot->m_E, -3);
    // The recorded turn plays to its end by itself; when the live game is
    // loaded back it is as it was.
    std::vector<StepRecord> records;
    while (records.size() < 200 && Replay::GetStep() != Replay::kStep_FadeIn)
        records.push_back(Step());
    EXPECT_EQ(Path(records), (Steps{7, 8, 9, 10, 11}));
    EXPECT_EQ(m_pCounter->m_nValue, nLive);
    EXPECT_NE(nLive, nAtTheEnd);
    RunShow();
    EXPECT_TRUE(m_World.m_Reports.empty());

    // The turn stays in the current slot until the next person's recording
    // starts; then it moves to the first free temporary slot.
    const ReplaySeg* pPlayed = m_pReplay->GetCurrent();
    EXPECT_EQ(m_pReplay->GetTemporarySet().GetCount(), 0u);
    rGadgets.StartSuggestedReplay("ZoomIn");
    EXPECT_TRUE(rGadgets.IsReplayRecording());
    EXPECT_EQ(m_pReplay->GetTemporarySet().Find(1), pPlayed);
    EXPECT_NE(m_pReplay->GetCurrent(), pPlayed);
    m_pReplay->Stop();
}

// The show holds the live game from its start until it has the live state
// back: the match log counts none of those steps and logs nothing in them,
// so a view (whose show has nothing to play and is shorter) meets the
// match it repeats at the same live steps. Its last fade runs on the live
// game and counts.
TEST_F(InstantReplayTest, TheMatchLogCountsNoneOfTheStepsTheShowHoldsTheLiveGame)
{
    m_pReplay->BeginMatchLog({0xFF, 0x00, 1});
    RecordTurn(10);
    const uint32_t uBefore = m_pReplay->GetMatchStep();
    const size_t uLogBefore = m_pReplay->GetMatchLog().size();
    ASSERT_TRUE(Replay::Start(0));
    uint32_t uSteps = 0, uCounted = 0;
    bool bFinishSeen = false;
    for (; Replay::GetStep() != Replay::kStep_None && uSteps < 600; ++uSteps)
    {
        // As the users' update of each step: a change and a value, then the
        // step closes.
        const bool bHeld = ReplayMan::IsLiveGameHeld();
        EXPECT_EQ(bHeld, Replay::GetStep() != Replay::kStep_Finish) << Replay::GetStep();
        bFinishSeen = bFinishSeen || !bHeld;
        m_pReplay->LogInput(0, "Fire", float(uSteps % 2));
        m_pReplay->WriteValue(ReplayMan::kValue_EquipPick, uSteps);
        m_pReplay->EndMatchStep();
        uCounted += bHeld ? 0 : 1;
        Step();
    }
    ASSERT_EQ(Replay::GetStep(), Replay::kStep_None);
    EXPECT_TRUE(bFinishSeen);
    EXPECT_GT(uSteps, uCounted + 10);
    EXPECT_EQ(m_pReplay->GetMatchStep(), uBefore + uCounted);
    // Two lines (the change and the value) for each counted step only.
    const std::string shown = m_pReplay->GetMatchLog().substr(uLogBefore);
    EXPECT_EQ(static_cast<uint32_t>(std::count(shown.begin(), shown.end(), '\n')), 2 * uCounted) << shown;
    EXPECT_FALSE(ReplayMan::IsLiveGameHeld());
    m_pReplay->EndMatchLog();

    // Without the show's step installed nothing holds the live game.
    ASSERT_TRUE(Replay::Start(0));
    EXPECT_TRUE(ReplayMan::IsLiveGameHeld());
    Replay::InstallStep(false);
    EXPECT_FALSE(ReplayMan::IsLiveGameHeld());
    Replay::InstallStep(true);
}
