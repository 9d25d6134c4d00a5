// The game flow: the root of the game task tree and the sequencer of the
// whole run (start-up loading, the legal screen and boot movie, loading the
// game's data, the front end, matches and the way out). It is the only code
// that applies game-state changes; everything else only requests them.
//
// Each logical step runs one member-function step; a step names the step of
// the next 33 ms step by storing it, and a step that stores nothing runs
// again (that is how steps wait). An override step, while set, runs instead
// (it waits for screen fades). The flow also owns the bundle mask: which
// bundle files of the graphical resource manager are loaded.
//
// What the flow asks of the subsystems around it goes through
// GameFlowHooks; managers it makes are found by class in the class
// registry, and a class the program does not have yet is skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskObject.h"

class GameFlowHooks;

// Set while the flow has taken the user interface from the players.
extern uint8_t g_UiLock;
// Matches activated and not yet finished.
extern uint32_t g_InviteCodaCount;

// The match's flow logic and flow ender as the flow drives them; the match
// subsystem derives its classes from these.
class BaseFlowEnder : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseFlowEnder, XEntityClass)
public:
    // The verdict: the level is still played (0), is to be played again
    // (1), restarted from its start (2), ended (3) or abandoned (4, which no
    // later verdict overwrites).
    enum eSignal : int32_t
    {
        kSignal_None = 0,
        kSignal_Redo = 1,
        kSignal_Restart = 2,
        kSignal_Done = 3,
        kSignal_Abort = 4,
    };
    int32_t GetSignal() const { return m_Signal; }
    // Sets the verdict unless it is kSignal_Abort.
    void Signal(int32_t nSignal)
    {
        if (m_Signal != kSignal_Abort)
            m_Signal = nSignal;
    }
    // Puts the verdict back to none unless it is kSignal_Abort (a new turn).
    void ResetSignal() { Signal(kSignal_None); }
    // Asked for kSignal_Done: whether the level is over for any reason
    // (1, 3 or 4); otherwise a plain comparison.
    bool IsSignalled(int32_t nSignal) const
    {
        if (nSignal == kSignal_Done)
            return m_Signal == kSignal_Done || m_Signal == kSignal_Redo || m_Signal == kSignal_Abort;
        return m_Signal == nSignal;
    }
    // Snapshot: the verdict, then the suspended flag.
    uint32_t GetDataSize() override { return sizeof(m_Signal) + TaskObject::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

private:
    int32_t m_Signal = kSignal_None;
};

// A flow logic moves forward only, one signal at a time: born (waiting for
// Start), started (preparing), ready (waiting for Activate), active, over,
// ending, dead. Dead is final: once there, Signal changes nothing. The
// parent creates the logic and its ender, calls Start with the ender,
// Activate once the logic is ready, and removes both once it is dead.
//
// Snapshot: the signal, the game time it was set and the updates since,
// then the suspended flag (13 bytes); a derived class writes its own fields
// first. The ender pointer is never saved.
class BaseFlowLogic : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseFlowLogic, XEntityClass)
public:
    enum eSignal : int32_t
    {
        kSignal_Born = 1,
        kSignal_Start = 2,
        kSignal_Init = 3,
        kSignal_Active = 4,
        kSignal_Over = 5,
        kSignal_Ending = 6,
        kSignal_Dead = 7,
    };
    static constexpr uint32_t kState_Ready = kSignal_Init;
    static constexpr uint32_t kState_Finished = kSignal_Dead;
    static constexpr uint32_t kSnapshotSize = 13;

    // The signal as the game flow reads it.
    virtual uint32_t GetState() { return static_cast<uint32_t>(m_Signal); }
    // Reports "IsSignalled(kSignal_Born)" when not born, and starts anyway:
    // keeps the ender (not owned, no reference) and signals kSignal_Start.
    virtual void Start(TaskObject* pEnder);
    // Reports "IsSignalled(kSignal_Init)" when not ready, and signals
    // kSignal_Active anyway.
    virtual void Activate();

    // Sets the signal with the game time and a fresh update count; nothing
    // once dead.
    void Signal(int32_t nSignal);
    bool IsSignalled(int32_t nSignal) const { return m_Signal == nSignal; }
    int32_t GetSignal() const { return m_Signal; }
    uint32_t GetSignalTime() const { return m_SignalTime; }
    uint32_t GetFramesSinceSignal() const { return m_FramesSinceSignal; }
    BaseFlowEnder* GetEnder() const { return m_pEnder; }

    // Counts the update; the next comes in 33 ms.
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return 12 + TaskObject::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

private:
    int32_t m_Signal = kSignal_Born;
    uint32_t m_SignalTime = 0;
    uint32_t m_FramesSinceSignal = 0;
    BaseFlowEnder* m_pEnder = nullptr;
};

class GameFlow : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(GameFlow, XEntityClass)

public:
    typedef void (GameFlow::*Step)();

    // Bundle bits (one per bundle file).
    enum eBundle : uint32_t
    {
        kBundle_SuperBundle = 0x0001,
        kBundle_Startup = 0x0002,
        kBundle_Temp = 0x0004,
        kBundle_SuperBundleWii = 0x0008,
        kBundle_Gui = 0x0010,
        kBundle_Editor = 0x0020,
        kBundle_GuiBackMain = 0x0040,
        kBundle_Weapons = 0x0200,
        kBundle_InGame = 0x0400,
        kBundle_WeaponParticles = 0x0800,
        kBundle_Splash = 0x1000,
        kBundle_BootGui = 0x2000,
        kBundle_Font = 0x4000,
        kBundle_Core = 0x8000,
    };
    static constexpr uint32_t kLegalMs = 5000;
    static constexpr uint32_t kStepMs = 33;
    static const char* const kBootMovies[2];

    GameFlow();
    ~GameFlow() override;
    static GameFlow* GetInstance() { return c_pTheInstance; }
    // The mission-won flag: the flow's decision at a match's end to go on
    // with the campaign, kept past the match for the mission screen, which
    // reads it when the front end is back and clears it before a start.
    static bool IsMissionWon();
    static void SetMissionWon(bool bWon);

    // The seam (null: the defaults). Kept across instances, so the
    // application installs it before start-up creates the flow.
    static void SetHooks(GameFlowHooks* pHooks);
    static GameFlowHooks* GetHooks();

    void Initialise() override {}
    void Shutdown() override {}
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;

    // The bundle file of one bit; "" for any other value.
    static const char* GetBundlePath(uint32_t uBit);
    void LoadBundles(uint32_t uBit);
    void UnloadBundles(uint32_t uBit);
    void QueueBundles(uint32_t uMask);
    // True while busy: fewer than 2 frames drawn since the last push, or a
    // mask loaded now (the last queued first).
    bool PumpBundleQueue();
    uint32_t GetBundleMask() const { return m_BundleMask; }
    size_t GetQueuedCount() const { return m_BundleQueue.size(); }

    // Takes the UI lock (and GUI input of all users with bGuiInput).
    static void LockUi(bool bGuiInput);
    static void ReleaseUi();
    // Counts a finished match ("g_InviteCodaCount > 0" reported at 0).
    static void EndInviteCoda();

    // Viewing a replay: a segment keeps the match it was recorded in (its
    // start and the log of the players' input), so the view plays that
    // match again: the start goes into the match spec, the match is
    // entered as a level's is, and the log feeds the players through the
    // input script, as fast as the machine allows until the recording's
    // first step, then at the game's pace. At the recording's end, or on
    // Cancel (Escape, or a pad's B), the match is left for the front end,
    // whose screens come back as they were (the replays screen). False,
    // and nothing changes, when the slot holds no viewable replay, the
    // front end is not idle or the start does not read.
    static bool ViewReplay(uint32_t uSlot);
    static bool IsViewingReplay();
    // A run asked to view a kept replay (slot 6 to 9, "?ViewReplay") at its
    // start, without a match of its own ("?AutoExec"): the title claims its
    // player without a press, as the recording's match had one.
    static bool IsViewAtStartAsked();
    // While a view fast-forwards to the recording's first step: the match
    // steps still to run that way (0: none, play at the game's pace).
    static uint32_t GetViewStepsToFirst();
    // Ends the view at the next step, as Cancel does.
    static void CancelReplayView();

    // The title has been on screen once: from the step after the one that
    // uncovers the front end's first entry (the loading screen released, or
    // no loading screen shown) the frames draw the title, fading in from
    // black, and it shows once the fade's black covers at most
    // kTitleShowsThroughOpacity of it (asked after a frame is drawn, that
    // frame's). False without a flow.
    static constexpr float kTitleShowsThroughOpacity = 0.75f;
    static bool HasTitleOnScreen();
    // The boot went from the legal screen to the title without a loading
    // screen: the game's data had all loaded behind the legal screen.
    bool IsBootLoadingScreenSkipped() const { return m_bBootLoadingSkipped; }
    Step GetStep() const { return m_Step; }
    // From the match's entry until its scripted run (when it has one) has
    // written its end: not its loading or the way back.
    bool IsMatchPlaying() const;
    Step GetOverride() const { return m_Override; }
    static const char* GetStepName(Step step);
    const char* GetStepName() const { return GetStepName(m_Step); }
    static uint32_t GetMoviePosition();
    static void SetMoviePosition(uint32_t uPosition);
    TaskObject* GetFlowLogic() const { return m_FlowLogic.Get(); }
    TaskObject* GetFlowEnder() const { return m_FlowEnder.Get(); }

    // The steps, in the order the run meets them.
    void StepStart();
    void StepWaitStart();
    void StepInitCore();
    void StepLoadBootGui();
    void StepWaitSignIn();
    void StepQueueMainBundles();
    void StepDelay3();
    void StepDelay2();
    void StepDelay1();
    void StepKillScreen();
    void StepLegalScreen();
    void StepLegalWait();
    void StepLegalDone();
    void StepBootMovie();
    void StepCheckMovies();
    void StepMovieWait();
    void StepMoviesDone();
    void StepLoadWeapons();
    void StepFadeToLoading();
    void StepDrawLoading();
    void StepLoadGameData();
    void StepCreateDebugText();
    void StepApplyBoot();
    void StepRequestFrontEnd();
    void StepWaitFrontEnd();
    void StepEnterFrontEnd();
    void StepFrontEndEntered();
    void StepWaitPortal();
    void StepResume2();
    void StepResume1();
    void StepFrontEndIdle();
    void StepFrontEndCheck();
    void StepPlatformReset();
    void StepLeave();
    void StepChooseNext();
    void StepEnterMatch();
    void StepMatchStarting();
    void StepMatchRunning();
    void StepMatchOver();
    void StepExit();
    void StepExitWait();
    void StepShutdown();
    void StepIdle();
    // The override steps.
    void OverrideWaitFade();
    void OverrideShowLoading();
    void OverrideHideLoading();
    // One step after the title's screens are shown and nothing covers them
    // any more: the title is on screen from this step's frame; then waits
    // for the title's fade.
    void OverrideShowTitle();

private:
    // The flow logic when it is one (a logic of another class has no state).
    BaseFlowLogic* GetLogic() const;
    // A new task object of the class, Initialised and added as a child of
    // the flow; an object of another kind than pKind is reported with
    // pszAssert and used anyway.
    TaskObject* CreateChild(QorClass* pClass, const QorClass* pKind, const char* pszAssert);
    void LoadAutoExecLevel();
    void StartQuickVersus();
    // The game's data and managers the title needs (the weapons' bundle,
    // the services, the player's save data, the sound and resource groups,
    // the schemes): none of it is drawn, so it loads while the legal
    // screen stands its floor, or at the loading step when the floor left
    // no time (or the run is leaving). Once per run.
    void LoadGameData();

    Step m_Step;
    Step m_Override = nullptr;
    Step m_Logged = nullptr;
    uint32_t m_BundleMask = 0;
    uint32_t m_Deadline = 0;
    uint32_t m_FirstFrontEnd = 1;
    uint8_t m_Drawn = 0;
    uint8_t m_SkipLatch = 0;
    uint8_t m_ContinueCampaign = 0;
    uint8_t m_RetryMission = 0;
    bool m_bQuickVersusDone = false;
    bool m_bGameDataLoaded = false;
    // Decided while the legal screen stands ("?ShowMovies"): with movies
    // off the picture after it stays black, so the fades around the boot
    // movie and into the loading screen would only hold black.
    bool m_bShowMovies = true;
    // Set at the boot's fade to the loading screen when the game's data had
    // all loaded behind the legal screen: no loading screen is shown, and
    // the front end's first entry fades the title in without one to take
    // down.
    bool m_bBootLoadingSkipped = false;
    bool m_bTitleUncovered = false;
    bool m_bTitleShown = false;
    QorPtr<TaskObject> m_FlowLogic;
    QorPtr<TaskObject> m_FlowEnder;
    std::vector<uint32_t> m_BundleQueue;
    uint32_t m_FramesSincePush = 0;

    static GameFlow* c_pTheInstance;
};
