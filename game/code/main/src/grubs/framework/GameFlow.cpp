#include "grubs/framework/GameFlow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/framework/Audit.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ScriptedMarks.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/Trackable.h"
#include "grubs/framework/TurnTrace.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XFreeMemory.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XString.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(BaseFlowEnder, BaseEntity, XEntityClass, &CLSID_BaseFlowEnder, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(BaseFlowLogic, BaseEntity, XEntityClass, &CLSID_BaseFlowLogic, &g_GameUnit)

uint32_t BaseFlowEnder::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Signal, sizeof(m_Signal));
    return sizeof(m_Signal) + TaskObject::SaveData(pDest + sizeof(m_Signal));
}

uint32_t BaseFlowEnder::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Signal, pSource, sizeof(m_Signal));
    return sizeof(m_Signal) + TaskObject::LoadData(pSource + sizeof(m_Signal));
}
void BaseFlowLogic::Start(TaskObject* pEnder)
{
    QOR_CHECK(IsSignalled(kSignal_Born), "IsSignalled(kSignal_Born)");
    m_pEnder = dynamic_cast<BaseFlowEnder*>(pEnder);
    Signal(kSignal_Start);
}

void BaseFlowLogic::Activate()
{
    QOR_CHECK(IsSignalled(kSignal_Init), "IsSignalled(kSignal_Init)");
    Signal(kSignal_Active);
}

void BaseFlowLogic::Signal(int32_t nSignal)
{
    if (m_Signal == kSignal_Dead)
        return;
    m_Signal = nSignal;
    TaskMan* pTaskMan = TaskMan::GetInstance();
    m_SignalTime = pTaskMan ? pTaskMan->GetTime() : 0;
    m_FramesSinceSignal = 0;
}

int32_t BaseFlowLogic::LogicalUpdate(uint32_t)
{
    ++m_FramesSinceSignal;
    return 33;
}

uint32_t BaseFlowLogic::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Signal, 4);
    std::memcpy(pDest + 4, &m_SignalTime, 4);
    std::memcpy(pDest + 8, &m_FramesSinceSignal, 4);
    return 12 + TaskObject::SaveData(pDest + 12);
}

uint32_t BaseFlowLogic::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Signal, pSource, 4);
    std::memcpy(&m_SignalTime, pSource + 4, 4);
    std::memcpy(&m_FramesSinceSignal, pSource + 8, 4);
    return 12 + TaskObject::LoadData(pSource + 12);
}

QOR_IMPLEMENT_TASK_CLASS(GameFlow, BaseManager, XEntityClass, &CLSID_GameFlow, &g_GameUnit)

uint8_t g_UiLock = 0;
uint32_t g_InviteCodaCount = 0;
GameFlow* GameFlow::c_pTheInstance = nullptr;

namespace
{
// Kept outside the flow's instance: the mission screen asks after the
// match, when the flow has moved on to the front end.
bool g_bMissionWon = false;
} // namespace

bool GameFlow::IsMissionWon()
{
    return g_bMissionWon;
}

void GameFlow::SetMissionWon(bool bWon)
{
    g_bMissionWon = bWon;
}
// The one boot movie: the studio's logo. Movie names are file names below
// the movie folder without their extension: the boot movie screen's items
// put "data:/Movies/" before the name, and the movie back end its extension
// after it.
const char* const GameFlow::kBootMovies[2] = {"ZarvikStudioLogo", nullptr};

namespace
{
GameFlowHooks g_DefaultHooks;
GameFlowHooks* g_pHooks = &g_DefaultHooks;
uint32_t g_MoviePosition = 0;

struct StepName
{
    GameFlow::Step step;
    const char* pszName;
};
#define QOR_FLOW_STEP(Name)                                                                                            \
    {                                                                                                                  \
        &GameFlow::Name, "GameFlow::" #Name                                                                            \
    }
const StepName c_StepNames[] = {
    QOR_FLOW_STEP(StepStart),
    QOR_FLOW_STEP(StepWaitStart),
    QOR_FLOW_STEP(StepInitCore),
    QOR_FLOW_STEP(StepLoadBootGui),
    QOR_FLOW_STEP(StepWaitSignIn),
    QOR_FLOW_STEP(StepQueueMainBundles),
    QOR_FLOW_STEP(StepDelay3),
    QOR_FLOW_STEP(StepDelay2),
    QOR_FLOW_STEP(StepDelay1),
    QOR_FLOW_STEP(StepKillScreen),
    QOR_FLOW_STEP(StepLegalScreen),
    QOR_FLOW_STEP(StepLegalWait),
    QOR_FLOW_STEP(StepLegalDone),
    QOR_FLOW_STEP(StepBootMovie),
    QOR_FLOW_STEP(StepCheckMovies),
    QOR_FLOW_STEP(StepMovieWait),
    QOR_FLOW_STEP(StepMoviesDone),
    QOR_FLOW_STEP(StepLoadWeapons),
    QOR_FLOW_STEP(StepFadeToLoading),
    QOR_FLOW_STEP(StepDrawLoading),
    QOR_FLOW_STEP(StepLoadGameData),
    QOR_FLOW_STEP(StepCreateDebugText),
    QOR_FLOW_STEP(StepApplyBoot),
    QOR_FLOW_STEP(StepRequestFrontEnd),
    QOR_FLOW_STEP(StepWaitFrontEnd),
    QOR_FLOW_STEP(StepEnterFrontEnd),
    QOR_FLOW_STEP(StepFrontEndEntered),
    QOR_FLOW_STEP(StepWaitPortal),
    QOR_FLOW_STEP(StepResume2),
    QOR_FLOW_STEP(StepResume1),
    QOR_FLOW_STEP(StepFrontEndIdle),
    QOR_FLOW_STEP(StepFrontEndCheck),
    QOR_FLOW_STEP(StepPlatformReset),
    QOR_FLOW_STEP(StepLeave),
    QOR_FLOW_STEP(StepChooseNext),
    QOR_FLOW_STEP(StepEnterMatch),
    QOR_FLOW_STEP(StepMatchStarting),
    QOR_FLOW_STEP(StepMatchRunning),
    QOR_FLOW_STEP(StepMatchOver),
    QOR_FLOW_STEP(StepExit),
    QOR_FLOW_STEP(StepExitWait),
    QOR_FLOW_STEP(StepShutdown),
    QOR_FLOW_STEP(StepIdle),
    QOR_FLOW_STEP(OverrideWaitFade),
    QOR_FLOW_STEP(OverrideShowLoading),
    QOR_FLOW_STEP(OverrideHideLoading),
};
#undef QOR_FLOW_STEP

struct BundleFile
{
    uint32_t uBit;
    const char* pszPath;
};
const BundleFile c_Bundles[] = {
    {0x0001, "bundles:/SuperBundle.bdl"}, {0x0002, "bundles:/Startup.bdl"},
    {0x0004, "bundles:/Temp.bdl"},        {0x0008, "bundles:/SuperBundleWii.bdl"},
    {0x0010, "bundles:/Gui.bdl"},         {0x0020, "bundles:/Editor.bdl"},
    {0x0040, "bundles:/GuiBackMain.bdl"}, {0x0200, "bundles:/Weapons.bdl"},
    {0x0400, "bundles:/In-Game.bdl"},     {0x0800, "bundles:/WeaponParticles.bdl"},
    {0x1000, "bundles:/Splash.bdl"},      {0x2000, "bundles:/BootGui.bdl"},
    {0x4000, "bundles:/font.bdl"},        {0x8000, "bundles:/core.bdl"},
};

// The resource group lists loading reads, folder by folder, in order.
struct GroupFiles
{
    const char* pszFolder;
    const char* const* ppszFiles;
    uint32_t uCount;
};
const char* const c_Scripts[] = {"Campaigns.txt",       "Themes.txt",      "Speech.txt",        "GraveStones.txt",
                                 "GrubAttachments.txt", "GrubClasses.txt", "VictoryDances.txt", "Reduz.txt",
                                 "HealthBars.txt",      "FeToys.txt",      "Moods.txt",         "HelpDialogs.txt",
                                 "ProgressLocks.txt"};
const char* const c_Themes[] = {"FarmToys.txt", "SewerToys.txt",   "RockPoolToys.txt",
                                "MarsToys.txt", "FunfairToys.txt", "GardenToys.txt"};
const char* const c_Screens[] = {"ContentsMainMenu.txt",     "ContentsAudio.txt",         "ContentsManageGrubs.txt",
                                 "ContentsLeaderboards.txt", "ContentsCustomisation.txt", "ContentsOnline.txt",
                                 "ContentsTitle.txt",        "ContentsCampaign.txt",      "ContentsCredits.txt"};
const char* const c_Physics[] = {"objectlibrary.txt"};
const char* const c_Equip[] = {"EquipEnabled.txt"};
const GroupFiles c_GroupFiles[] = {
    {"scripts:/Scripts/", c_Scripts, 13},        {"scripts:/Scripts/Themes/", c_Themes, 6},
    {"scripts:/Scripts/Screens/", c_Screens, 9}, {"scripts:/Scripts/physics/", c_Physics, 1},
    {"scripts:/Scripts/Equip/", c_Equip, 1},
};

// A manager by class name: none when the program does not have the class
// yet, the existing one's class when one lives, else a new one added to the
// engine's task manager.
void GetOrCreateService(const char* pszClass)
{
    QorClass* pClass = QorClassManager::FindClass(pszClass);
    if (!pClass || pClass->GetInstanceCount() != 0)
        return;
    IXUnknown* pUnknown = pClass->CreateInstance();
    BaseTask* pTask = dynamic_cast<BaseTask*>(pUnknown);
    if (pTask && TaskManager::GetInstance())
        TaskManager::GetInstance()->AddTask(pTask);
    else if (pUnknown)
    {
        pUnknown->AddRef();
        pUnknown->Release();
    }
}

// A scripted run: the game options "?InputScript" (a file of the local
// players' input) and "?PlayTurns" (the turns to play; 0 or absent: until
// the match ends). The run keeps the turn trace and, when it ends, writes
// the trace and the hash of the whole simulated state to the log. The hash
// comes from a snapshot queued for the end of the step, so it never sees a
// half-walked tree. With "?SnapshotTurns" true the whole state is also
// taken and restored between the step in which each turn begins and the
// next, which must leave the match playing on exactly as before.
class ScriptedRunLog : public TurnTraceLog
{
public:
    void OnTurnBegin() override;
    // Written as it happens: "TurnEvent <name>".
    void OnTurnEvent(const char* pszEvent) override
    {
        QorPrintf("TurnEvent %s\n", pszEvent);
        // Where the turn's player takes over (past the hot seat), as the
        // match's script counts its steps.
        if (std::strcmp(pszEvent, "OnEnterTurn") == 0)
            QorPrintf("TurnPlays step %u mark %u\n", ScriptedMarks::GetEventStep(), ScriptedMarks::GetMarkStep());
    }
    void OnLine(const char* pszLine) override { QorPrintf("%s\n", pszLine); }
    void OnRoundBegin() override;
    void OnRoundOver() override;
};

struct ScriptedRun
{
    bool bActive = false;
    bool bWritten = false;
    uint32_t uTurns = 0;
    ScriptedRunLog Log;
    DataSnapshot Snapshot;
    bool bRequested = false;
    bool bSnapshotTurns = false;
    bool bTurnBegan = false;
    uint32_t uTurnSnapshots = 0;
    // The winning alliance as the match's end gave it (-1: a draw).
    bool bWinnerKnown = false;
    int32_t nWinner = -1;
};
ScriptedRun g_Run;
// The steps an online run that has played its turns has waited for the
// other machines to end the last one.
uint32_t g_uRivalsEndTurnSteps = 0;
constexpr uint32_t kMaxInputScriptBytes = 1u << 20;
// The matches a scripted run has entered: each plays its own part of the
// input script (the intro, then the matches the menus start).
uint32_t g_uScriptedMatches = 0;

void ScriptedRunLog::OnTurnBegin()
{
    // The step of the match's script, so that a script's lines for a turn
    // can be placed by its start.
    QorPrintf("TurnBegins step %u mark %u\n", ScriptedMarks::GetEventStep(), ScriptedMarks::GetMarkStep());
    g_Run.bTurnBegan = g_Run.bSnapshotTurns;
}

// The match's end state is the one its last round's play left: once a
// round's play and end screen are over, the round waits for the save on the
// real clock and then tears down, and those steps (the game clock, the
// flows' step counts, the speech the clock lets through) would make two
// runs of the same match hash apart. So the end's snapshot is queued here,
// and taken again at the match's end only when a round has begun since (a
// match given up in a later round) or none ended.
void ScriptedRunLog::OnRoundOver()
{
    if (g_Run.bActive && !g_Run.bWritten && !g_Run.Snapshot.IsQueued())
        g_Run.bRequested =
            XSUCCEEDED(g_Run.Snapshot.RequestSave(DataSnapshot::kFlag_Simulation | DataSnapshot::kFlag_Crc));
}

void ScriptedRunLog::OnRoundBegin()
{
    if (g_Run.bActive && !g_Run.bWritten && !g_Run.Snapshot.IsQueued())
        g_Run.bRequested = false;
}

// Between two steps: the turn-start snapshot taken and restored at once.
void SnapshotTheTurnStart()
{
    if (!g_Run.bTurnBegan)
        return;
    g_Run.bTurnBegan = false;
    DataSnapshot Snapshot;
    if (XSUCCEEDED(Snapshot.Save(DataSnapshot::kFlag_Full | DataSnapshot::kFlag_Crc)) && XSUCCEEDED(Snapshot.Load()))
        ++g_Run.uTurnSnapshots;
    else
        QorPrintf("TurnSnapshot failed\n");
}

void StartScriptedRun(GameFlowHooks* pHooks)
{
    g_Run.bActive = false;
    g_Run.bWritten = false;
    g_Run.bRequested = false;
    g_Run.uTurns = 0;
    g_Run.Log.Clear();
    g_Run.bSnapshotTurns = false;
    g_Run.bTurnBegan = false;
    g_Run.uTurnSnapshots = 0;
    g_Run.bWinnerKnown = false;
    g_Run.nWinner = -1;
    g_uRivalsEndTurnSteps = 0;
    const char* pszScript = nullptr;
    uint32_t uTurns = 0;
    if (!GameApp::ReadScriptedRun(&pszScript, &uTurns, true))
        return;
    if (pszScript)
    {
        std::vector<uint8_t> bytes;
        const bool bRead = QorReadWholeFile(pszScript, kMaxInputScriptBytes, &bytes);
        if (!bRead)
            QorPrintf("input script: cannot read \"%s\"\n", pszScript);
        else if (bytes.empty())
            QorPrintf("input script: \"%s\" is empty: the match plays without its input\n", pszScript);
        if (bRead && !pHooks->StartInputScript(bytes.data(), static_cast<uint32_t>(bytes.size()), g_uScriptedMatches))
        {
            // Played without its input the run would log a trace nobody
            // asked for: the script is a file of the run that does not read.
            QorPrintf("input script: \"%s\" refused\n", pszScript);
            QorReportUnreadableFile(pszScript, "a line of it does not read (the line before names it)");
        }
    }
    ++g_uScriptedMatches;
    g_Run.uTurns = uTurns;
    g_Run.bActive = true;
    bool bSnapshotTurns = false;
    const Script::Datum* pOptions = GameOptions::GetRoot();
    g_Run.bSnapshotTurns = pOptions && XSUCCEEDED(Script::ToBool(pOptions, "?SnapshotTurns", &bSnapshotTurns)) && bSnapshotTurns;
    if (g_Run.bSnapshotTurns)
        TaskManHooks::SetBetweenSteps(&SnapshotTheTurnStart);
    TurnTrace::SetSink(&g_Run.Log);
}

// "?FrontEndScript": a file of input-source values the front end plays
// from its first step on (see InputScript::StartFrontEndFeed). A file that
// does not read is one the run cannot do without.
void StartFrontEndScript(GameFlowHooks* pHooks)
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    const char* pszScript = nullptr;
    if (!pOptions || XFAILED(Script::AsText(pOptions, "?FrontEndScript", &pszScript)) || !pszScript || !*pszScript)
        return;
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(pszScript, kMaxInputScriptBytes, &bytes))
    {
        QorPrintf("front-end script: cannot read \"%s\"\n", pszScript);
        QorReportUnreadableFile(pszScript, "it cannot be read");
        return;
    }
    if (!pHooks->StartFrontEndScript(bytes.data(), static_cast<uint32_t>(bytes.size())))
    {
        QorPrintf("front-end script: \"%s\" refused\n", pszScript);
        QorReportUnreadableFile(pszScript, "a line of it does not read (the line before names it)");
        return;
    }
    QorPrintf("front-end script: \"%s\" started\n", pszScript);
}

// True once the run's end is written (or there is no run); until then it
// queues the snapshot (unless the last round's end has) and waits for it.
bool FinishScriptedRun(GameFlowHooks* pHooks)
{
    if (!g_Run.bActive || g_Run.bWritten)
        return true;
    if (!g_Run.bRequested)
    {
        g_Run.bRequested = true;
        if (XSUCCEEDED(g_Run.Snapshot.RequestSave(DataSnapshot::kFlag_Simulation | DataSnapshot::kFlag_Crc)))
            return false;
    }
    else if (g_Run.Snapshot.IsQueued())
        return false;
    g_Run.Log.Write();
    if (g_Run.bSnapshotTurns)
    {
        QorPrintf("TurnSnapshots %u\n", g_Run.uTurnSnapshots);
        TaskManHooks::SetBetweenSteps(nullptr);
    }
    if (g_Run.bWinnerKnown)
        QorPrintf("MatchWinner alliance %d\n", g_Run.nWinner);
    TurnTrace::WriteHashOf(g_Run.Snapshot);
    g_Run.bWritten = true;
    TurnTrace::SetSink(nullptr);
    pHooks->StopInputScript();
    return true;
}

bool HasPlayedItsTurns()
{
    return g_Run.bActive && g_Run.uTurns != 0 && g_Run.Log.GetEntries().size() >= g_Run.uTurns;
}

// An online run that has played its turns stays in the match until every
// other machine has ended the last of them too: its departure would end
// the turn at once on a machine still playing it (one behind on a loaded
// machine, or one whose last pages are still on their way), at whatever
// step that machine had reached, and the two would end in different
// states. A machine that never answers is not waited for longer than the
// cap (the session's liveness ends a vanished one well before).
constexpr uint32_t kRivalsEndTurnCapSteps = 60000 / TaskMan::kStepMs;

bool HaveRivalsEndedItsTurns(GameFlowHooks* pHooks)
{
    if (!pHooks->IsOnlineMatch() ||
        pHooks->HaveRivalsEndedTurns(static_cast<uint32_t>(g_Run.Log.GetEntries().size())))
        return true;
    if (++g_uRivalsEndTurnSteps < kRivalsEndTurnCapSteps)
        return false;
    QorPrintf("OnlineRun: the other machines have not ended the last turn; leaving without them\n");
    return true;
}

bool ReadOption(const char* pszPath, uint32_t* puValue)
{
    const Script::Datum* pRoot = GameOptions::GetRoot();
    return pRoot && XSUCCEEDED(Script::ToNumber(pRoot, pszPath, puValue));
}

// A scripted run with the game option "?TimeFrames" (a frame count) times
// that many frames of the match once it has played its turns, before it
// ends (FrameTiming.h); with "?TimeFramesRecorded" 1 as well, their GL is
// recorded instead of drawn. True once they are timed, or when none are
// asked.
bool TimedItsFrames()
{
    GameApp* pApp = GameApp::Get();
    uint32_t uFrames = 0, uRecorded = 0;
    if (!pApp || !ReadOption("?TimeFrames", &uFrames) || uFrames == 0 || pApp->IsFrameTimingDone())
        return true;
    pApp->StartFrameTiming(uFrames, 0, ReadOption("?TimeFramesRecorded", &uRecorded) && uRecorded != 0);
    return pApp->IsFrameTimingDone();
}

// The game option "?TimeMatchSeconds" (1 to 600): the match played as it
// comes is timed for that many seconds from its first running step, and
// the program leaves once the figures are written (FrameTiming.h).
constexpr uint32_t kMaxTimeMatchSeconds = 600;
void TimeTheMatch()
{
    GameApp* pApp = GameApp::Get();
    uint32_t uSeconds = 0;
    if (!pApp || !ReadOption("?TimeMatchSeconds", &uSeconds) || uSeconds == 0)
        return;
    if (pApp->IsFrameTimingDone())
    {
        GameState* pState = GameState::GetInstance();
        if (pState->GetGoal() != kGameState_Exit)
            pState->Request(kGameState_Exit);
        return;
    }
    pApp->StartFrameTiming(0, std::min(uSeconds, kMaxTimeMatchSeconds) * 1000u);
}
} // namespace

// --- Viewing a replay -----------------------------------------------------

namespace
{
struct ReplayView
{
    bool bPending = false; // asked for: starts as the match is entered
    bool bActive = false;  // the match plays the log
    bool bEnded = false;   // its end reached or cancelled: the match is left
    std::string log;
    uint32_t uFirstStep = 0;
    uint32_t uEndStep = 0;
    // A scripted run's view logs the state at its end.
    bool bLogHash = false;
    bool bHashRequested = false;
    // The steps its match has run since its end, which ends the match as a
    // quit does (the turn ender aborts, the round tears down).
    uint32_t uStepsSinceEnd = 0;
};
ReplayView g_View;
DataSnapshot g_ViewSnapshot;
// The match's own state as a recording's stop and a view's end compare it:
// the task tree with the clocks and the random stream, the landscape and the
// logical GUI input. The script machine, the story archive and the
// dictionary belong to the program and go on from one match to the next, so
// a view (a later match of the program) starts them where the match before
// it left them.
constexpr uint16_t kMatchStateFlags = DataSnapshot::kFlag_Tree | DataSnapshot::kFlag_Landscape | DataSnapshot::kFlag_Crc;
// A round that never lets an abort end it (no turn ender comes) is left
// after this many steps, cut short.
constexpr uint32_t kViewLeaveSteps = 900;

// In the users' update of the view's end step: the state at the end of
// this step is the one its recording stopped in.
void TakeViewEndState()
{
    if (g_View.bLogHash && !g_View.bHashRequested)
        g_View.bHashRequested =
            XSUCCEEDED(g_ViewSnapshot.RequestSave(kMatchStateFlags));
}

// "?ViewReplay" (a replay slot, 1 to 9) in a scripted run: every recording
// that stops logs the state's hash at that step ("ReplayStop step <n> hash
// <h>"); once the run has written its trace and hash, the replay in the
// slot is viewed (a temporary one is kept in slot 6 first, through the
// kept-replays file written and read back), and the view's end logs the
// state at its end step ("ReplayView step <n> hash <h>"); then the run
// exits. A view repeats its match: the two lines of its step agree.
struct ScriptedView
{
    uint32_t uSlot = 0;
    bool bTaken = false;   // the run's view was asked for
    bool bPending = false; // to start at the front end
    // Viewed from the kept replays read at the program's start (a run with
    // no match of its own): the run ends when the view is over.
    bool bAtStart = false;
    DataSnapshot StopSnapshot;
    bool bStopRequested = false;
    uint32_t uStopStep = 0;
};
ScriptedView g_ScriptedView;

void ObserveRecordingStop(uint32_t uEndStep)
{
    if (g_ScriptedView.bStopRequested)
        return;
    g_ScriptedView.uStopStep = uEndStep;
    g_ScriptedView.bStopRequested =
        XSUCCEEDED(g_ScriptedView.StopSnapshot.RequestSave(kMatchStateFlags));
}

// Once a step of a match: the hash of a stopped recording's step, once its
// snapshot is taken.
void WriteRecordingStop()
{
    if (!g_ScriptedView.bStopRequested || g_ScriptedView.StopSnapshot.IsQueued())
        return;
    g_ScriptedView.bStopRequested = false;
    QorPrintf("ReplayStop step %u hash %08X\n", g_ScriptedView.uStopStep, TurnTrace::HashOf(g_ScriptedView.StopSnapshot));
}

void EndReplayView()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->SetViewing(false);
    g_View = ReplayView();
}

const ReplaySeg* FindSegment(ReplayMan& rMan, uint32_t uSlot)
{
    if (uSlot == 0)
        return rMan.GetCurrent();
    if (uSlot >= ReplayMan::kFirstTemporary && uSlot <= ReplayMan::kLastTemporary)
        return rMan.GetTemporarySet().Find(uSlot);
    return rMan.GetKeptSet().Find(uSlot);
}

// As the match is entered: a view asked for starts feeding its log; any
// other local match keeps its start and logs its players' input, so that
// the turns recorded in it can be viewed later.
void StartMatchLogOrView(GameFlowHooks* pHooks)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    if (g_View.bPending)
    {
        g_View.bPending = false;
        g_Run.bActive = false;
        if (pReplay && pHooks->StartInputScript(reinterpret_cast<const uint8_t*>(g_View.log.data()),
                                                static_cast<uint32_t>(g_View.log.size()), 0))
        {
            g_View.bActive = true;
            pReplay->BeginView(g_View.uEndStep, &TakeViewEndState);
        }
        else
        {
            // The log does not read: the match is left at once.
            QorPrintf("replay view: the replay's input does not read\n");
            g_View.bActive = true;
            g_View.bEnded = true;
        }
        return;
    }
    if (!pReplay)
        return;
    uint32_t uView = 0;
    if (g_Run.bActive && !g_ScriptedView.bTaken && ReadOption("?ViewReplay", &uView) && uView >= 1 &&
        uView <= ReplayMan::kLastKept)
    {
        g_ScriptedView.uSlot = uView;
        ReplayMan::SetStopObserver(&ObserveRecordingStop);
    }
    std::vector<uint8_t> start;
    if (!pHooks->IsOnlineMatch() && XSUCCEEDED(pHooks->WriteMatchStart(&start)))
        pReplay->BeginMatchLog(std::move(start));
    else
        pReplay->EndMatchLog();
}

// Once a step of the match: true once the view is over.
bool IsViewOver(GameFlowHooks* pHooks)
{
    if (!g_View.bActive)
        return false;
    if (g_View.bEnded)
        return true;
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    if (!pReplay || pReplay->GetMatchStep() >= g_View.uEndStep || pHooks->IsCancelDown())
        g_View.bEnded = true;
    return g_View.bEnded;
}

// Once the view is over: its match ends as a quit ends one, the turn ender
// aborting (asked again each step until the turn's ender exists). True
// once the match's logic has finished, or when it will not, so that the
// match is to be cut short.
bool HasQuitItsMatch(GameFlowHooks* pHooks, bool bLogicFinished, uint32_t* puSteps)
{
    if (bLogicFinished)
        return true;
    // Not in the step that found the end: the flow runs first in the step's
    // walk, and the state at the end of that step is the recording's stop,
    // which an abort would change.
    if (*puSteps > 0 && pHooks->HasTurnEnder())
        pHooks->EndTurn();
    return ++*puSteps > kViewLeaveSteps;
}

// A scripted run that views a replay after its match plays on in the same
// program: its match is quit once the turns are played (a match cut short
// would leave its round's objects behind for the next).
uint32_t g_uRunQuitSteps = 0;

// False while the view's end state is still to be taken.
bool WriteViewEnd()
{
    if (!g_View.bHashRequested)
        return true;
    if (g_ViewSnapshot.IsQueued())
        return false;
    g_View.bHashRequested = false;
    QorPrintf("ReplayView step %u hash %08X\n", g_View.uEndStep, TurnTrace::HashOf(g_ViewSnapshot));
    return true;
}

// A scripted run's view, asked for once the run has played: true when the
// run goes to the front end to start it.
bool TakeScriptedView()
{
    if (g_ScriptedView.bTaken || g_ScriptedView.uSlot == 0)
        return false;
    g_ScriptedView.bTaken = true;
    g_ScriptedView.bPending = true;
    return true;
}

// "?ViewReplay" naming a kept replay (6 to 9) in a run with no automatic
// match: the replay, from the player's replay file read at the start, is
// viewed from the first front end, its end state logged as a run's view
// logs it, and the run ends after it. False when there is none to start.
bool StartViewAtStart()
{
    uint32_t uSlot = 0;
    if (g_ScriptedView.bTaken || !GameFlow::IsViewAtStartAsked() || !ReadOption("?ViewReplay", &uSlot))
        return false;
    g_ScriptedView.bTaken = true;
    g_ScriptedView.bAtStart = true;
    g_ScriptedView.uSlot = uSlot;
    if (GameFlow::ViewReplay(uSlot))
    {
        g_View.bLogHash = true;
        return true;
    }
    QorPrintf("ReplayView failed: slot %u holds no replay to view\n", uSlot);
    GameState::GetInstance()->Request(kGameState_Exit);
    return true;
}

// At the front end: the scripted run's view starts (false: none to start).
bool StartScriptedView()
{
    if (!g_ScriptedView.bPending)
        return false;
    g_ScriptedView.bPending = false;
    ReplayMan* pReplay = ReplayMan::GetInstance();
    uint32_t uSlot = g_ScriptedView.uSlot;
    bool bOk = pReplay != nullptr;
    if (bOk && uSlot >= ReplayMan::kFirstTemporary && uSlot <= ReplayMan::kLastTemporary)
    {
        // The recording the match ended with moves on as the next one's
        // start would have moved it, so a run may view its last turn too.
        pReplay->KeepCurrentAsTemporary();
        // Kept, written and read back, as the replays screen keeps one.
        bOk = XSUCCEEDED(pReplay->MoveReplay(uSlot, ReplayMan::kFirstKept)) &&
              XSUCCEEDED(pReplay->SaveReplayFile());
        pReplay->GetKeptSet().Clear();
        bOk = bOk && XSUCCEEDED(pReplay->LoadReplayFile());
        uSlot = ReplayMan::kFirstKept;
    }
    if (bOk && GameFlow::ViewReplay(uSlot))
    {
        g_View.bLogHash = true;
        return true;
    }
    QorPrintf("ReplayView failed: slot %u holds no replay to view\n", g_ScriptedView.uSlot);
    GameState::GetInstance()->Request(kGameState_Exit);
    return true;
}
} // namespace

bool GameFlow::ViewReplay(uint32_t uSlot)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    GameState* pState = GameState::GetInstance();
    if (!pReplay || !pState || g_View.bPending || g_View.bActive || pState->IsPending() ||
        pState->GetCurrent() != kGameState_FrontEnd || pReplay->GetMode() != ReplayMan::kMode_Limit)
        return false;
    const ReplaySeg* pSeg = FindSegment(*pReplay, uSlot);
    if (!pSeg || !pSeg->IsViewable() ||
        XFAILED(g_pHooks->ReadMatchStart(pSeg->m_MatchStart.data(), static_cast<uint32_t>(pSeg->m_MatchStart.size()))))
        return false;
    g_View = ReplayView();
    g_View.bPending = true;
    g_View.uFirstStep = pSeg->m_uFirstStep;
    g_View.uEndStep = pSeg->m_uEndStep;
    pReplay->SetViewing(true);
    // The values objects logged are read back by them; the players' lines
    // go to the input feed.
    g_View.log = pReplay->TakeLoggedValues(pSeg->m_MatchLog);
    pState->Request(kGameState_InMatch);
    return true;
}

bool GameFlow::IsViewingReplay()
{
    return g_View.bPending || g_View.bActive;
}

bool GameFlow::IsViewAtStartAsked()
{
    uint32_t uSlot = 0;
    bool bAutoExec = false;
    const Script::Datum* pOptions = GameOptions::GetRoot();
    return ReadOption("?ViewReplay", &uSlot) && uSlot >= ReplayMan::kFirstKept && uSlot <= ReplayMan::kLastKept &&
           !(pOptions && XSUCCEEDED(Script::ToBool(pOptions, "?AutoExec", &bAutoExec)) && bAutoExec);
}

uint32_t GameFlow::GetViewStepsToFirst()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    if (!g_View.bActive || g_View.bEnded || !pReplay || pReplay->GetMatchStep() >= g_View.uFirstStep)
        return 0;
    return g_View.uFirstStep - pReplay->GetMatchStep();
}

void GameFlow::CancelReplayView()
{
    if (g_View.bActive)
        g_View.bEnded = true;
    else if (g_View.bPending)
        EndReplayView();
}

void GameFlow::SetHooks(GameFlowHooks* pHooks)
{
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

GameFlowHooks* GameFlow::GetHooks()
{
    return g_pHooks;
}

uint32_t GameFlow::GetMoviePosition()
{
    return g_MoviePosition;
}

void GameFlow::SetMoviePosition(uint32_t uPosition)
{
    g_MoviePosition = uPosition;
}

GameFlow::GameFlow() : m_Step(&GameFlow::StepStart)
{
    c_pTheInstance = this;
    // A new flow is a new run: its first match plays the script's first
    // part.
    g_uScriptedMatches = 0;
    g_pHooks->CreateLoadingScreen();
}

GameFlow::~GameFlow()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    g_pHooks->ReleaseDebugText();
    g_pHooks->DestroyLoadingScreen();
}

const char* GameFlow::GetStepName(Step step)
{
    for (const StepName& entry : c_StepNames)
        if (entry.step == step)
            return entry.pszName;
    return "";
}

int32_t GameFlow::LogicalUpdate(uint32_t uClock)
{
    if (m_Override)
    {
        (this->*m_Override)();
        return static_cast<int32_t>(kStepMs);
    }
    if (!m_Logged)
    {
        m_Logged = m_Step;
        g_pHooks->OnStep(GetStepName(m_Step));
    }
    (this->*m_Step)();
    // Each step is named as it is stored, so the last one of the run (the
    // idle step) is named too. The front end's idle pair alternates every
    // step: only its entry is named.
    if (m_Step != m_Logged)
    {
        const bool bIdling = (m_Step == &GameFlow::StepFrontEndCheck) ||
                             (m_Step == &GameFlow::StepFrontEndIdle && m_Logged == &GameFlow::StepFrontEndCheck);
        m_Logged = m_Step;
        if (!bIdling)
            g_pHooks->OnStep(GetStepName(m_Step));
    }
    return static_cast<int32_t>(kStepMs);
}

int32_t GameFlow::GraphicalUpdate(uint32_t uClock)
{
    ++m_FramesSincePush;
    m_Drawn = 1;
    return 0;
}

// --- Bundles -------------------------------------------------------------

const char* GameFlow::GetBundlePath(uint32_t uBit)
{
    for (const BundleFile& entry : c_Bundles)
        if (entry.uBit == uBit)
            return entry.pszPath;
    return "";
}

void GameFlow::LoadBundles(uint32_t uBit)
{
    if (m_BundleMask & uBit)
        return;
    const char* pszPath = GetBundlePath(uBit);
    if (!*pszPath)
    {
        // A mask that is not one bundle's bit loads nothing and keeps no bit.
        XString strText;
        strText.Format("false (mask 0x%04X names the bundle path \"\")", uBit);
        QOR_CHECK_TEXT(false, strText);
        return;
    }
    m_BundleMask |= uBit;
    const HRESULT hRes = g_pHooks->LoadBundle(pszPath);
    QOR_CHECK(XSUCCEEDED(hRes), "((HRESULT)(hRes) >= 0)");
}

void GameFlow::UnloadBundles(uint32_t uBit)
{
    if (!(m_BundleMask & uBit))
        return;
    m_BundleMask &= ~uBit;
    const char* pszPath = GetBundlePath(uBit);
    if (*pszPath)
        g_pHooks->UnloadBundle(pszPath);
}

void GameFlow::QueueBundles(uint32_t uMask)
{
    m_BundleQueue.push_back(uMask);
    m_FramesSincePush = 0;
}

bool GameFlow::PumpBundleQueue()
{
    if (m_FramesSincePush < 2)
        return true;
    if (m_BundleQueue.empty())
        return false;
    const uint32_t uMask = m_BundleQueue.back();
    m_BundleQueue.pop_back();
    LoadBundles(uMask);
    return true;
}

// --- UI lock and invite follow-ups ---------------------------------------

void GameFlow::LockUi(bool bGuiInput)
{
    QOR_CHECK(!g_UiLock, "!g_UiLock");
    g_UiLock = 1;
    if (bGuiInput)
        g_pHooks->LockGuiInputAllUsers(true);
}

void GameFlow::ReleaseUi()
{
    QOR_CHECK(g_UiLock, "g_UiLock");
    g_UiLock = 0;
    g_pHooks->LockGuiInputAllUsers(false);
}

void GameFlow::EndInviteCoda()
{
    if (QOR_CHECK(g_InviteCodaCount > 0, "g_InviteCodaCount > 0"))
        --g_InviteCodaCount;
}

// --- Override steps ------------------------------------------------------

void GameFlow::OverrideWaitFade()
{
    if (!g_pHooks->IsFadeInProgress())
        m_Override = nullptr;
}

void GameFlow::OverrideShowLoading()
{
    if (g_pHooks->IsFadeInProgress())
        return;
    g_pHooks->LoadingShow();
    g_pHooks->LoadingFadeFromBlack();
    m_Override = &GameFlow::OverrideWaitFade;
}

void GameFlow::OverrideHideLoading()
{
    if (g_pHooks->IsFadeInProgress())
        return;
    g_pHooks->LoadingRelease();
    g_pHooks->LoadingFadeFromBlack();
    m_Override = &GameFlow::OverrideShowTitle;
}

void GameFlow::OverrideShowTitle()
{
    // The GUI takes what the last step showed or killed (the title's
    // screens, the loading screen) at this step's start, so this step's
    // frame is the first to draw the title.
    m_bTitleUncovered = true;
    m_Override = &GameFlow::OverrideWaitFade;
}

// --- Start-up ------------------------------------------------------------

void GameFlow::StepStart()
{
    GetOrCreateService("FadeMan");
    LockUi(false);
    g_pHooks->StartAnalyticsIfMissing();
    g_pHooks->RecordView();
    m_Step = &GameFlow::StepWaitStart;
}

void GameFlow::StepWaitStart()
{
    m_Step = &GameFlow::StepInitCore;
}

void GameFlow::StepInitCore()
{
    LoadBundles(kBundle_Startup);
    LoadBundles(kBundle_Core);
    LoadBundles(kBundle_Font);
    g_pHooks->InputInit();
    g_pHooks->GuiSetUpCore();
    g_pHooks->LockGuiInputAllUsers(true);
    g_pHooks->SetUpFrontEndNavigation();
    if (GameApp* pApp = GameApp::Get())
    {
        pApp->SelectLanguage();
        g_pHooks->LoadLanguageText(pApp->GetLanguageFileName(pApp->GetLanguage()));
    }
    g_pHooks->LoadingInitTips();
    g_pHooks->SetUpFrontEndCamera();
    static const float c_Black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    g_pHooks->SetScreenClear(true, c_Black);
    m_Step = &GameFlow::StepLoadBootGui;
}

void GameFlow::StepLoadBootGui()
{
    LoadBundles(kBundle_BootGui);
    g_pHooks->LoadLayout("data:/FrontEnd.gui");
    g_pHooks->RegisterFrontEndItems();
    m_Step = &GameFlow::StepWaitSignIn;
}

void GameFlow::StepWaitSignIn()
{
    const int32_t nMatron = g_pHooks->GetMatronResult();
    if (nMatron == GameFlowHooks::kResult_Pending)
        return;
    if (nMatron == GameFlowHooks::kResult_Running && g_pHooks->IsSignedIn() &&
        g_pHooks->GetLoginBridgeResult() == GameFlowHooks::kResult_Pending)
        return;
    g_pHooks->StartInputService();
    GetOrCreateService("RawInputTranslator");
    g_pHooks->LoadComputerTeams("scripts:/AIStables.txt");
    GetOrCreateService("SoundResourceMan");
    m_Step = &GameFlow::StepQueueMainBundles;
}

void GameFlow::StepQueueMainBundles()
{
    QueueBundles(kBundle_Gui);
    QueueBundles(kBundle_InGame);
    QueueBundles(kBundle_WeaponParticles);
    m_Step = &GameFlow::StepDelay3;
}

void GameFlow::StepDelay3()
{
    m_Step = &GameFlow::StepDelay2;
}

void GameFlow::StepDelay2()
{
    m_Step = &GameFlow::StepDelay1;
}

void GameFlow::StepDelay1()
{
    m_Step = &GameFlow::StepKillScreen;
}

void GameFlow::StepKillScreen()
{
    g_pHooks->KillScreen();
    m_Step = &GameFlow::StepLegalScreen;
}

void GameFlow::StepLegalScreen()
{
    g_pHooks->CreateScreen("ScreenLegal");
    // A card below the minimum is told so here, in the game's window, for
    // as long as the legal screen stands: nothing waits on the player.
    const char* pszTitle = nullptr;
    const char* pszText = nullptr;
    if (g_pHooks->TakeLegalScreenWarning(&pszTitle, &pszText))
        g_pHooks->ShowScreenNotice(pszTitle, pszText);
    // Programs started by tests that are about something else ask for a
    // shorter floor through the game option "?LegalScreenMs"; it never
    // lengthens the screen.
    uint32_t uLegalMs = kLegalMs;
    if (ReadOption("?LegalScreenMs", &uLegalMs))
        uLegalMs = std::min<uint32_t>(uLegalMs, kLegalMs);
    else
        uLegalMs = kLegalMs;
    m_Deadline = g_pHooks->GetMilliseconds() + uLegalMs;
    m_SkipLatch = 1;
    uint32_t uShow = 1;
    m_bShowMovies = !(ReadOption("?ShowMovies", &uShow) && uShow == 0);
    QueueBundles(kBundle_SuperBundle);
    m_Step = &GameFlow::StepLegalWait;
}

void GameFlow::StepLegalWait()
{
    if (PumpBundleQueue())
        return;
    // The deadline is compared by difference, so a timer that wraps during
    // the legal screen still ends it.
    const bool bExpired = static_cast<int32_t>(g_pHooks->GetMilliseconds() - m_Deadline) >= 0;
    const bool bLeaving = GameState::GetInstance()->GetGoal() == kGameState_Exit;
    if (!bExpired && !bLeaving && !m_bGameDataLoaded)
    {
        // The floor's time is the player's wait anyway: what the title
        // needs loads behind it (its loads draw the legal screen on while
        // they run), and the screen still stands its whole floor.
        LoadGameData();
        return;
    }
    if (!bExpired && !bLeaving)
        return;
    m_SkipLatch = 0;
    m_Step = &GameFlow::StepLegalDone;
}

void GameFlow::StepLegalDone()
{
    static const float c_Shadow[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    static const float c_Water[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    g_pHooks->ResetSkylight();
    g_pHooks->CreateShadowColourUniform(c_Shadow);
    g_pHooks->CreateWaterColourUniform(c_Water);
    g_pHooks->KillScreen();
    m_Step = &GameFlow::StepBootMovie;
}

void GameFlow::StepBootMovie()
{
    const char* pszMovie = g_MoviePosition < 1 ? kBootMovies[g_MoviePosition] : nullptr;
    if (!pszMovie)
    {
        g_MoviePosition = 0;
        m_Step = &GameFlow::StepMoviesDone;
        return;
    }
    g_pHooks->KillScreen();
    g_pHooks->CreateScreen("BootVideo");
    g_pHooks->SetBootVideo(pszMovie, g_pHooks->GetAspect() >= 1.6f);
    ++g_MoviePosition;
    // A movie fades in from black; with movies off its screen stays empty
    // and black, and half a second of fading would show nothing.
    if (m_bShowMovies)
    {
        g_pHooks->LoadingFadeFromBlack();
        m_Override = &GameFlow::OverrideWaitFade;
    }
    m_Step = &GameFlow::StepCheckMovies;
}

void GameFlow::StepCheckMovies()
{
    m_Drawn = 0;
    if (!m_bShowMovies)
        m_Step = &GameFlow::StepMoviesDone;
    else
        m_Step = &GameFlow::StepMovieWait;
}

void GameFlow::StepMovieWait()
{
    if (!m_Drawn)
        return;
    const bool bKey = g_pHooks->IsSkipKeyDown();
    if (!bKey)
        m_SkipLatch = 1;
    const bool bSkip = g_pHooks->IsMovieSkippable() && m_SkipLatch && bKey;
    if (g_pHooks->IsMoviePlaying() && GameState::GetInstance()->GetGoal() != kGameState_Exit && !bSkip)
        return;
    m_Step = &GameFlow::StepBootMovie;
}

void GameFlow::StepMoviesDone()
{
    g_pHooks->KillScreen();
    m_Step = &GameFlow::StepLoadWeapons;
}

void GameFlow::StepLoadWeapons()
{
    LoadBundles(kBundle_Weapons);
    m_Step = &GameFlow::StepFadeToLoading;
}

void GameFlow::StepFadeToLoading()
{
    UnloadBundles(kBundle_BootGui);
    g_pHooks->KillScreen();
    // Only a movie's last picture needs fading out: without movies the
    // picture has been black since the legal screen went.
    if (m_bShowMovies)
        g_pHooks->LoadingFadeToBlack();
    // The loading screen is there to cover the loads that follow. When the
    // legal screen's floor has already covered them, what is left (the
    // title's entry) is short, and a loading screen with its two fades
    // would only hold the player back from the title by a second: the
    // picture stays black until the title fades in.
    m_bBootLoadingSkipped = m_bGameDataLoaded;
    if (!m_bBootLoadingSkipped)
        m_Override = &GameFlow::OverrideShowLoading;
    else if (m_bShowMovies)
        m_Override = &GameFlow::OverrideWaitFade;
    m_Step = &GameFlow::StepDrawLoading;
}

void GameFlow::StepDrawLoading()
{
    // Drawn at once so that the loading screen is on screen during the
    // long step that follows; a black picture needs no such frame.
    if (!m_bBootLoadingSkipped)
        g_pHooks->DrawFrameNow();
    m_Step = &GameFlow::StepLoadGameData;
}

void GameFlow::LoadGameData()
{
    if (m_bGameDataLoaded)
        return;
    m_bGameDataLoaded = true;
    LoadBundles(kBundle_Weapons);
    const HRESULT Result = g_pHooks->CompileShaderLibrary();
    QOR_CHECK(XSUCCEEDED(Result), "((HRESULT)(Result) >= 0) Failed to compile shader program library!");
    GetOrCreateService("ParticleMan");
    if (!ResourceGroupMan::GetInstance())
        GetOrCreateService("ResourceGroupMan");
    GetOrCreateService("SaveGameMan");
    g_pHooks->InitSaveData();
    for (const char* pszClass : {"LandscapeMan", "RandomLandscape", "EffectsHelper", "PCTextChat"})
        GetOrCreateService(pszClass);
    if (!ReplayMan::GetInstance())
        GetOrCreateService("ReplayMan");
    if (ReplayMan* pReplays = ReplayMan::GetInstance())
        pReplays->LoadReplayFile();
    g_pHooks->LoadSoundGroups();
    for (const GroupFiles& folder : c_GroupFiles)
        for (uint32_t i = 0; i < folder.uCount; ++i)
            ResourceGroupMan::LoadGroupFile(folder.pszFolder, folder.ppszFiles[i]);
    g_pHooks->LoadSchemeList("scripts:/Scripts/Schemes/", "SchemeList.txt");
}

void GameFlow::StepLoadGameData()
{
    LoadGameData();
    LoadBundles(kBundle_GuiBackMain);
    if (GameApp* pApp = GameApp::Get())
        g_pHooks->SetAntiAliasing(pApp->IsFxaaRequested());
    g_pHooks->FeEnter();
    g_pHooks->HideFrontEndItems();
    m_Step = &GameFlow::StepCreateDebugText;
}

void GameFlow::StepCreateDebugText()
{
    g_pHooks->CreateDebugText();
    m_Step = &GameFlow::StepApplyBoot;
}

void GameFlow::StepApplyBoot()
{
    GameState::GetInstance()->Apply();
    m_Step = &GameFlow::StepRequestFrontEnd;
}

void GameFlow::StepRequestFrontEnd()
{
    GameState::GetInstance()->Request(kGameState_FrontEnd);
    m_Step = &GameFlow::StepWaitFrontEnd;
}

void GameFlow::StepWaitFrontEnd()
{
    m_Step = &GameFlow::StepEnterFrontEnd;
}

// --- Front end -----------------------------------------------------------

TaskObject* GameFlow::CreateChild(QorClass* pClass, const QorClass* pKind, const char* pszAssert)
{
    if (!pClass)
        return nullptr;
    IXUnknown* pUnknown = pClass->CreateInstance();
    TaskObject* pObj = dynamic_cast<TaskObject*>(pUnknown);
    if (!pObj)
    {
        if (pUnknown)
        {
            pUnknown->AddRef();
            pUnknown->Release();
        }
        return nullptr;
    }
    if (pKind)
        QOR_CHECK_TEXT(pObj->GetClass()->IsKindOf(pKind), pszAssert);
    pObj->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, pObj);
    return pObj;
}

void GameFlow::StepEnterFrontEnd()
{
    // No loading screen to take down: the title fades in from the black
    // picture. The fade runs on the wall clock from here, so the time this
    // step takes to make the title's scene (the picture stays black all the
    // while) is fade time, and the title's first frame already shows it.
    const bool bFadeInNow = m_bBootLoadingSkipped && !m_bTitleUncovered;
    if (bFadeInNow)
        g_pHooks->LoadingFadeFromBlack();
    g_pHooks->SetRenderStateValue(1.0f);
    CreateChild(QorClassManager::FindClass("DirectorService"), nullptr, "");
    LoadBundles(kBundle_GuiBackMain);
    g_pHooks->ShowFrontEndItems();
    CreateChild(QorClassManager::FindClass("LandscapeEditor"), nullptr, "");
    g_pHooks->CreateFrontEndToys();
    g_pHooks->SetToyState("LAST");
    if (bFadeInNow)
        m_Override = &GameFlow::OverrideShowTitle;
    else
        m_Override = &GameFlow::OverrideHideLoading;
    m_Step = &GameFlow::StepFrontEndEntered;
}

bool GameFlow::HasTitleOnScreen()
{
    // The fade's first frame is as black as the picture before it: the
    // title is there for the player once a quarter of its light shows.
    if (!c_pTheInstance || !c_pTheInstance->m_bTitleUncovered)
        return false;
    if (c_pTheInstance->m_bTitleShown)
        return true;
    c_pTheInstance->m_bTitleShown = g_pHooks->GetFadeOpacity() <= kTitleShowsThroughOpacity;
    return c_pTheInstance->m_bTitleShown;
}

void GameFlow::StepFrontEndEntered()
{
    ReleaseUi();
    // What a match (or the boot's loading) freed goes back to the system
    // here, where nothing of it is in use any more; kept by the allocator,
    // it raised the resident size from match to match.
    QorReleaseFreeMemory();
    g_pHooks->EnterFrontEndPresence();
    GameState::GetInstance()->Apply();
    if (m_FirstFrontEnd)
    {
        m_FirstFrontEnd = 0;
        StartFrontEndScript(g_pHooks);
        m_Step = &GameFlow::StepWaitPortal;
    }
    else
        m_Step = &GameFlow::StepFrontEndIdle;
}

void GameFlow::StepWaitPortal()
{
    if (GameState::GetInstance()->GetGoal() == kGameState_Exit)
    {
        g_pHooks->LoadingFadeToBlack();
        m_Override = &GameFlow::OverrideWaitFade;
        m_Step = &GameFlow::StepLeave;
        return;
    }
    if (g_pHooks->GetPortalResult() != GameFlowHooks::kResult_Running)
        return;
    m_Step = &GameFlow::StepResume2;
}

void GameFlow::StepResume2()
{
    m_Step = &GameFlow::StepResume1;
}

void GameFlow::StepResume1()
{
    m_Step = &GameFlow::StepFrontEndIdle;
}

void GameFlow::LoadAutoExecLevel()
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    bool bAutoExec = false;
    const char* pszLevel = nullptr;
    if (!pOptions || XFAILED(Script::ToBool(pOptions, "?AutoExec", &bAutoExec)) || !bAutoExec)
        return;
    // An online run forms its session first; the member's match is the
    // master's match description, which the match's entry awaits.
    const int32_t nOnline = g_pHooks->StepOnlineRun();
    if (nOnline == GameFlowHooks::kOnlineRun_Waiting)
        return;
    if (nOnline == GameFlowHooks::kOnlineRun_Failed)
    {
        GameApp::SetExitCode(GameApp::kExitCode_OnlineRun);
        GameState::GetInstance()->Request(kGameState_Exit);
        return;
    }
    const bool bJoin = nOnline == GameFlowHooks::kOnlineRun_Join;
    if (XFAILED(Script::AsText(pOptions, "?Level", &pszLevel)) || !pszLevel || !*pszLevel)
    {
        if (bJoin)
            GameState::GetInstance()->Request(kGameState_InMatch);
        return;
    }
    IXStorage* pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return;
    XString strLevel;
    HRESULT Result = pStorage->ResolvePath(pszLevel, &strLevel, nullptr);
    if (!QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
        return;
    XString strScripts;
    Result = pStorage->ResolvePath("common:/Scripts", &strScripts, nullptr);
    if (XSUCCEEDED(Result))
        Result = pStorage->AddRoot("mission_scripts", strScripts, nullptr);
    QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
    const char* pszLevelPath = strLevel;
    const char* pszSlash = std::strrchr(pszLevelPath, '/');
    XString strFolder;
    if (pszSlash)
        strFolder.Assign(pszLevelPath, static_cast<uint32_t>(pszSlash - pszLevelPath + 1));
    else
        strFolder = "./";
    Result = pStorage->AddRoot("level", strFolder, nullptr);
    QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
    // A member's level names only the folders the match's files are read
    // from: the match itself is the master's match description.
    if (bJoin)
    {
        GameState::GetInstance()->Request(kGameState_InMatch);
        return;
    }
    const uint32_t uReports = Script::GetReportCount();
    if (XSUCCEEDED(g_pHooks->LoadMatchFile(pszLevel)))
    {
        if (nOnline == GameFlowHooks::kOnlineRun_Host)
            g_pHooks->OnlineRunLevelLoaded();
        GameState::GetInstance()->Request(kGameState_InMatch);
        return;
    }
    // A level that does not load would be tried again at every idle step,
    // for ever: it is reported as a damaged file (which ends the game when
    // the file-event handler says so), and the run it was asked for ends
    // with a failure code.
    const XString strReason = Script::GetReportsSince(uReports);
    QorReportUnreadableFile(pszLevel, strReason.IsEmpty() ? "it holds no match the game can play"
                                                          : static_cast<const char*>(strReason));
    GameApp::SetExitCode(GameApp::kExitCode_DataFile);
    GameState::GetInstance()->Request(kGameState_Exit);
}

// "QuickVersus" (1 to 3): once a run, the main gamer's team against that
// many computer teams, as the versus set-up's start makes it.
void GameFlow::StartQuickVersus()
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    uint32_t uTeams = 0;
    if (m_bQuickVersusDone || !pOptions || XFAILED(Script::ToNumber(pOptions, "?QuickVersus", &uTeams)) ||
        uTeams == 0)
        return;
    m_bQuickVersusDone = true;
    if (!QOR_CHECK(uTeams <= 3, "QuickVersus <= 3"))
        uTeams = 3;
    if (g_pHooks->StartQuickVersus(uTeams))
        GameState::GetInstance()->Request(kGameState_InMatch);
}

void GameFlow::StepFrontEndIdle()
{
    GameState* pState = GameState::GetInstance();
    // A scripted run back for its view plays no level again.
    if (!pState->IsPending() && !StartScriptedView() && !StartViewAtStart() && !g_ScriptedView.bTaken)
        LoadAutoExecLevel();
    if (!pState->IsPending())
        StartQuickVersus();
    g_pHooks->FollowGuiCamera();
    m_Step = &GameFlow::StepFrontEndCheck;
}

void GameFlow::StepFrontEndCheck()
{
    // A screen's change (the title's way out, a push) holds the interface
    // until it ends; a match asked for meanwhile waits for it, and the flow
    // then takes the lock for its own way out.
    if (GameState::GetInstance()->IsPending() && g_UiLock)
        m_Step = &GameFlow::StepFrontEndIdle;
    else if (GameState::GetInstance()->IsPending())
    {
        g_pHooks->StopFrontEndSound();
        g_pHooks->SendMatchSpecIfHost();
        LockUi(true);
        m_Override = &GameFlow::OverrideWaitFade;
        m_Step = &GameFlow::StepLeave;
    }
    else if (g_pHooks->GetPortalResult() != GameFlowHooks::kResult_Running)
    {
        LockUi(true);
        m_Step = &GameFlow::StepPlatformReset;
    }
    else
        m_Step = &GameFlow::StepFrontEndIdle;
}

void GameFlow::StepPlatformReset()
{
    if (g_pHooks->HasScreenUpdateCallback())
        return;
    g_pHooks->ResetFrontEndScreens();
    ReleaseUi();
    m_Step = &GameFlow::StepWaitPortal;
}

// --- Leaving the front end or a match -------------------------------------

void GameFlow::StepLeave()
{
    g_pHooks->LoadingShow();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->RemoveChildren(this);
    g_pHooks->HideFrontEndItems();
    g_pHooks->GuiUpdate();
    UnloadBundles(kBundle_GuiBackMain);
    g_pHooks->StopFrontEndSound();
    g_pHooks->LoadingFadeFromBlack();
    m_Override = &GameFlow::OverrideWaitFade;
    m_Step = &GameFlow::StepChooseNext;
}

void GameFlow::StepChooseNext()
{
    // What comes next starts from the same place whatever the front end
    // did: its scene's toys make entities and look names up as their moods
    // run, at each machine's own pace, and the handles and name ids a match
    // keeps in its state would otherwise follow that history and differ
    // between the machines of an online match (and a replay's view, a later
    // match of the same program, would not repeat its recording). The front
    // end's objects
    // that the leave step removed from the tree are released only once that
    // step's walk has ended, so the starting point is set here, a step
    // later, when none of them lives: the first trackable slot and an empty
    // dictionary.
    if (Trackable::GetLiveCount() == 0)
    {
        Trackable::ResetRegistry();
        Dictionary::Reset();
    }
    GameState* pState = GameState::GetInstance();
    switch (pState->GetGoal())
    {
    case kGameState_FrontEnd:
        m_Step = &GameFlow::StepEnterFrontEnd;
        break;
    case kGameState_InMatch:
        m_Step = &GameFlow::StepEnterMatch;
        break;
    case kGameState_Exit:
        m_Step = &GameFlow::StepExit;
        break;
    default:
        // A script may request any state; one the flow has no path for is
        // reported once and the game goes back to the front end instead of
        // waiting on the loading screen for ever.
        QOR_CHECK(false, "false");
        pState->Request(kGameState_FrontEnd);
        m_Step = &GameFlow::StepEnterFrontEnd;
        break;
    }
}

// --- Match ---------------------------------------------------------------

BaseFlowLogic* GameFlow::GetLogic() const
{
    return dynamic_cast<BaseFlowLogic*>(m_FlowLogic.Get());
}

bool GameFlow::IsMatchPlaying() const
{
    if (m_Step == &GameFlow::StepEnterMatch || m_Step == &GameFlow::StepMatchStarting ||
        m_Step == &GameFlow::StepMatchRunning)
        return true;
    return m_Step == &GameFlow::StepMatchOver && g_Run.bActive && !g_Run.bWritten;
}

void GameFlow::StepEnterMatch()
{
    if (!g_pHooks->IsMatchSpecReady())
        return;
    g_pHooks->SetRenderStateValue(0.0f);
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
    {
        pTaskMan->SetGameClock(0);
        pTaskMan->SetGraphicalClock(0);
    }
    m_FlowEnder = CreateChild(g_pHooks->GetFlowEnderClass(), &BaseFlowEnder::c_class,
                              "m_FlowEnder->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowEnder))");
    m_FlowLogic = CreateChild(g_pHooks->GetFlowLogicClass(), &BaseFlowLogic::c_class,
                              "m_FlowLogic->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowLogic))");
    if (BaseFlowLogic* pLogic = GetLogic())
        pLogic->Start(m_FlowEnder.Get());
    // A view plays no scripted run of its own.
    if (!GameFlow::IsViewingReplay())
        StartScriptedRun(g_pHooks);
    StartMatchLogOrView(g_pHooks);
    m_Step = &GameFlow::StepMatchStarting;
}

void GameFlow::StepMatchStarting()
{
    BaseFlowLogic* pLogic = GetLogic();
    const uint32_t uState = pLogic ? pLogic->GetState() : BaseFlowLogic::kState_Finished;
    if (uState == BaseFlowLogic::kState_Finished)
        m_Step = &GameFlow::StepMatchOver;
    else if (uState == BaseFlowLogic::kState_Ready)
    {
        // The match and its first round are set up: every subsystem that
        // exists has installed its seams by now, so those still answered by
        // their stand-ins wait for subsystems to come.
        SeamAudit::LogDefaults("match");
        pLogic->Activate();
        GameState::GetInstance()->Apply();
        ++g_InviteCodaCount;
        g_pHooks->RecordPlay();
        m_Step = &GameFlow::StepMatchRunning;
    }
}

void GameFlow::StepMatchRunning()
{
    TimeTheMatch();
    GameState* pState = GameState::GetInstance();
    if (Audit::IsEnded() && pState->GetGoal() != kGameState_Exit)
        pState->Request(kGameState_Exit);
    if (g_pHooks->HasTurnEnder() && (g_pHooks->GetPortalResult() != GameFlowHooks::kResult_Running ||
                                     (g_pHooks->IsOnlineMatch() && !g_pHooks->IsConfabValid())))
        g_pHooks->EndTurn();
    const int32_t nEnder = g_pHooks->GetMatchEnderState();
    if ((nEnder == 1 || nEnder == 3 || nEnder == 4) && g_pHooks->HasMatchStats())
    {
        const int32_t nWinner = g_pHooks->GetWinningAlliance();
        g_Run.bWinnerKnown = true;
        g_Run.nWinner = nWinner;
        if (nWinner != -1 && g_pHooks->AllianceHasTeamWithoutGamer(nWinner))
        {
            m_ContinueCampaign = 1;
            g_bMissionWon = true;
        }
        m_RetryMission = g_pHooks->GetRetryMission() ? 1 : 0;
    }
    WriteRecordingStop();
    BaseFlowLogic* pLogic = GetLogic();
    // A viewed replay leaves the match at the recording's end, whatever the
    // logic's state.
    if (IsViewOver(g_pHooks))
    {
        if (!HasQuitItsMatch(g_pHooks, !pLogic || pLogic->GetState() == BaseFlowLogic::kState_Finished,
                             &g_View.uStepsSinceEnd))
            return;
    }
    // A scripted run that played its turns leaves the match once its end is
    // written, whatever the logic's state.
    else if (HasPlayedItsTurns())
    {
        if (!TimedItsFrames() || !FinishScriptedRun(g_pHooks) || !HaveRivalsEndedItsTurns(g_pHooks))
            return;
        if (g_ScriptedView.uSlot != 0 && !g_ScriptedView.bTaken &&
            !HasQuitItsMatch(g_pHooks, !pLogic || pLogic->GetState() == BaseFlowLogic::kState_Finished,
                             &g_uRunQuitSteps))
            return;
    }
    else if (pLogic && pLogic->GetState() != BaseFlowLogic::kState_Finished)
        return;
    EndInviteCoda();
    m_Step = &GameFlow::StepMatchOver;
}

void GameFlow::StepMatchOver()
{
    BaseFlowLogic* pLogic = GetLogic();
    const bool bCutShort = pLogic && pLogic->GetState() != BaseFlowLogic::kState_Finished;
    const auto* pEnder = dynamic_cast<const BaseFlowEnder*>(m_FlowEnder.Get());
    // A view's match ends through an abort of its own asking, which is no
    // failure of the match.
    // So does a scripted run's match that it quits for the view to come.
    const bool bQuitForView = g_ScriptedView.uSlot != 0 && !g_ScriptedView.bTaken;
    const bool bAborted =
        pEnder && pEnder->GetSignal() == BaseFlowEnder::kSignal_Abort && !g_View.bActive && !bQuitForView;
    const bool bViewOver = IsViewOver(g_pHooks);
    if (bCutShort && !HasPlayedItsTurns() && !bViewOver)
        return;
    if (!FinishScriptedRun(g_pHooks) || !WriteViewEnd())
        return;
    WriteRecordingStop();
    // The view's feed and flags go with its match.
    if (g_View.bActive)
    {
        g_pHooks->StopInputScript();
        EndReplayView();
    }
    else if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->EndMatchLog();
    g_pHooks->FinishOnlineRun();
    GameState* pState = GameState::GetInstance();
    if (g_pHooks->HasPortal() && g_pHooks->IsPortalActive() && g_pHooks->HasNextMission() && m_ContinueCampaign)
    {
        g_pHooks->AdvanceMission();
        pState->Request(kGameState_InMatch);
    }
    else if (m_RetryMission)
    {
        g_pHooks->RestartMission();
        pState->Request(kGameState_InMatch);
    }
    else
        pState->Request(kGameState_FrontEnd);
    m_ContinueCampaign = 0;
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
    {
        // A scripted run that has played its turns leaves the match with its
        // round still in play, and the round holds the tree locked while it
        // plays: the match is left as a quit leaves it, the lock let go
        // before the tree goes.
        if (bCutShort)
            pTaskMan->SetLocked(false);
        pTaskMan->RemoveChildren(this);
    }
    // A round holds the interface from its start until its play begins and
    // again from its end: a match cut short in play goes without the lock
    // its end would have taken, and the way on (the front end's entry) lets
    // one go. Without it taken here, the entry's release would leave every
    // GUI user's input lock count below zero, and the menus deaf.
    if (bCutShort && !g_UiLock)
        LockUi(true);
    m_FlowLogic = nullptr;
    m_FlowEnder = nullptr;
    if (IXStorage* pStorage = QorGetDefaultStorage())
        pStorage->RemoveRoot("mission");
    // Whatever comes next loads behind the loading screen, and each way on
    // lets it go once: the front end's entry, the exit, or the next match's
    // round. A round that ends tears down behind the screen and leaves it
    // shown; a match cut short never reached that teardown, so it is shown
    // here. The match released the one it was entered with.
    if (bCutShort)
        g_pHooks->LoadingShow();
    switch (pState->GetGoal())
    {
    case kGameState_FrontEnd:
    {
        bool bAutoExec = false;
        const Script::Datum* pOptions = GameOptions::GetRoot();
        if (pOptions && XSUCCEEDED(Script::ToBool(pOptions, "?AutoExec", &bAutoExec)) && bAutoExec)
        {
            // The match asked for was not played (a file it needs did not
            // read, and the match ended through its abort): the run fails.
            if (bAborted)
                GameApp::SetExitCode(GameApp::kExitCode_MatchAborted);
            // A run that views a replay of its match goes back to the front
            // end for it once.
            if (!bAborted && TakeScriptedView())
            {
                // The front end's entry lets go of the interface its way
                // out took; the title gave that up already as the
                // automatic match was asked for (the run was to end with
                // the match), so it is taken again here.
                if (!g_UiLock)
                    LockUi(true);
                m_Step = &GameFlow::StepEnterFrontEnd;
                break;
            }
            ReplayMan::SetStopObserver(nullptr);
            pState->Request(kGameState_Exit);
            m_Step = &GameFlow::StepExit;
        }
        else if (g_ScriptedView.bAtStart)
        {
            // The run's view of a kept replay is over.
            pState->Request(kGameState_Exit);
            m_Step = &GameFlow::StepExit;
        }
        else
            m_Step = &GameFlow::StepEnterFrontEnd;
        break;
    }
    case kGameState_InMatch:
        g_pHooks->PutMatchSpecInPlay();
        m_Step = &GameFlow::StepEnterMatch;
        break;
    case kGameState_Exit:
        m_Step = &GameFlow::StepExit;
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
}

// --- Exit ----------------------------------------------------------------

void GameFlow::StepExit()
{
    g_pHooks->ReleaseSchemeLists();
    g_pHooks->ReleaseOnlineCache();
    g_pHooks->LoadingRelease();
    g_pHooks->FeLeave();
    m_Step = &GameFlow::StepExitWait;
}

void GameFlow::StepExitWait()
{
    if (g_pHooks->CallExitCallback(kStepMs))
        return;
    GameState::GetInstance()->Apply();
    m_Step = &GameFlow::StepShutdown;
}

void GameFlow::StepShutdown()
{
    for (uint32_t uBit : {kBundle_WeaponParticles, kBundle_InGame, kBundle_Weapons, kBundle_SuperBundle, kBundle_Gui,
                          kBundle_Startup, kBundle_Core})
        UnloadBundles(uBit);
    g_pHooks->ClearUserCache();
    g_pHooks->InputClear();
    g_pHooks->UsersTerm();
    g_pHooks->EndSaveData();
    g_pHooks->StopApplication();
    m_Step = &GameFlow::StepIdle;
}

void GameFlow::StepIdle()
{
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GameFlowHooks", g_pHooks != &g_DefaultHooks)
