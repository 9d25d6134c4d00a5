/*
 * Steps a round from its start signal to the wait for its verdict. Each logical update either
 * advances the loading-screen sequence or runs one main state, and a state moves on by setting the
 * next one for the following update. The states talk to the turn logic, the briefing and the two
 * enders through signals, and a missing child counts as one that has finished. Play runs with
 * creation disabled and the task tree locked, so each way out of it has to unlock both before the
 * tear-down.
 */
#include "grubs/Match/RoundLogic.h"

#include <cstring>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskObject.h"
#include "script/Script.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseRoundLogic, BaseFlowLogic, XEntityClass, &CLSID_BaseRoundLogic, &g_GameUnit)

namespace
{
RoundLogicHooks& Hooks() { return GetRoundLogicHooks(); }

// A class by its name, when the registry can create it.
const QorClass* FindRegisteredClass(const char* pszName)
{
    // Resolving the name is not enough: the class must also be the one registered under its own
    // GUID, since instances are created by GUID. A name that resolves to an unregistered class
    // answers null.
    Rezur* pRezur = QorGetRezur();
    const QorClass* pClass = pRezur->ResolveClassByName(pszName);
    if (pClass && pClass->GetClassGuid() && pRezur->FindClass(pClass->GetClassGuid()) == pClass)
        return pClass;
    return nullptr;
}

// Called at initialisation and on the updates that run states 0 to 9, so that however long the
// landscape takes, the round's entities are created with both clocks at zero.
void ZeroGameClocks()
{
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
    {
        pTaskMan->SetGameClock(0);
        pTaskMan->SetGraphicalClock(0);
    }
}
} // namespace

BaseRoundLogic::BaseRoundLogic()
{
    std::memset(&m_Ld, 0, sizeof(m_Ld));
    // Zero would mean a running pre-phase at step 0, and zero is not the invalid camera id either,
    // so these four words are set by hand after the clearing.
    m_Ld.UpdateSub = kUpdateSub_None;
    m_Ld.m_tCamZoomReqId = kInvalidCameraRequestId;
    m_Ld.m_tCamTypeReqId = kInvalidCameraRequestId;
    m_Ld.m_IntroCamReqId = kInvalidCameraRequestId;
}

BaseRoundLogic::~BaseRoundLogic()
{
    // Play may have been left without its end (the tree torn down from
    // above): the game must not stay unable to create anything.
    g_CreationEnabled = 1;
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->SetLocked(false);
    m_Placer = nullptr;
    m_BriefLogic = nullptr;
    m_FlowEnder = nullptr;
    m_FlowLogic = nullptr;
}

void BaseRoundLogic::Initialise()
{
    BaseFlowLogic::Initialise();
    m_Ld.m_tCamZoomReqId = kInvalidCameraRequestId;
    m_Ld.m_tCamTypeReqId = kInvalidCameraRequestId;
    m_Ld.m_IntroCamReqId = kInvalidCameraRequestId;
    m_Ld.UpdateMain = kUpdateMain_WaitStart;
    m_Ld.UpdateSub = kUpdateSub_None;
    m_Ld.m_Countdown = 0;
    m_bSpeechBanksLoaded = 0;
    // The round begins by holding a loading-screen count and the interface lock that were taken
    // before it. These flags decide later whether it has one to let go or must take one.
    m_bHoldsLoading = 1;
    m_bHoldsUiLock = 1;
    ZeroGameClocks();
    Hooks().ResetScoreKeeper();
    CreateChild("UISettings");
}

uint32_t BaseRoundLogic::SaveData(uint8_t* pDest)
{
    // The round's own words come first and the base block follows at offset 24; LoadData reads in
    // the same order. Changing one side alone would shift everything the base class reads.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseFlowLogic::SaveData(pDest + sizeof(m_Ld));
}

uint32_t BaseRoundLogic::LoadData(const uint8_t* pSource)
{
    // Overwrites the main state and the pre-phase step as well, so after a restore the next update
    // goes on from the state that was saved.
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseFlowLogic::LoadData(pSource + sizeof(m_Ld));
}

TaskObject* BaseRoundLogic::CreateChild(const char* pszClass)
{
    // The log keeps the pointer and not the text, as does the list of missing classes below, so
    // pass string literals or names that live as long as the program.
    m_Created.push_back(pszClass);
    const QorClass* pClass = FindRegisteredClass(pszClass);
    IXUnknown* pUnknown = pClass ? QorGetRezur()->CreateInstance(*pClass->GetClassGuid()) : nullptr;
    TaskObject* pObj = dynamic_cast<TaskObject*>(pUnknown);
    if (!pObj)
    {
        if (pUnknown)
        {
            // The instance exists but is no task object, so it cannot join the tree. Nobody holds
            // it yet; taking a reference and giving it back lets it go.
            pUnknown->AddRef();
            pUnknown->Release();
        }
        // Reported once for the program: every later round skips it too.
        static std::vector<const char*> s_Missing;
        bool bReported = false;
        for (const char* psz : s_Missing)
            bReported = bReported || std::strcmp(psz, pszClass) == 0;
        if (!bReported)
        {
            s_Missing.push_back(pszClass);
            QorPrintf("BaseRoundLogic : the class '%s' is not in this program; rounds go on without it\n", pszClass);
        }
        return nullptr;
    }
    // The child is initialised before it joins the tree, so its Initialise cannot count on having
    // this round as its parent yet.
    pObj->Initialise();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan || !pTaskMan->AddChild(this, pObj))
    {
        pObj->AddRef();
        pObj->Release();
        return nullptr;
    }
    return pObj;
}

// These three getters answer null both when nothing is held and when the object is of another
// type, so callers test the result each time.
BaseFlowLogic* BaseRoundLogic::GetTurnLogic() const { return dynamic_cast<BaseFlowLogic*>(m_FlowLogic.Get()); }
BaseFlowEnder* BaseRoundLogic::GetTurnEnder() const { return dynamic_cast<BaseFlowEnder*>(m_FlowEnder.Get()); }
BaseFlowLogic* BaseRoundLogic::GetBriefLogic() const { return dynamic_cast<BaseFlowLogic*>(m_BriefLogic.Get()); }

bool BaseRoundLogic::IsTurnEnderAt(int32_t nVerdict) const
{
    // Without an ender the answer is false for every verdict, kSignal_None included. A caller that
    // waits while the verdict is none therefore does not wait for an ender that was never made.
    const BaseFlowEnder* pEnder = GetTurnEnder();
    return pEnder && pEnder->GetSignal() == nVerdict;
}

bool BaseRoundLogic::IsRoundEnderAt(int32_t nVerdict) const
{
    const BaseFlowEnder* pEnder = GetEnder();
    return pEnder && pEnder->GetSignal() == nVerdict;
}

void BaseRoundLogic::SetRoundEnder(int32_t nVerdict)
{
    if (BaseFlowEnder* pEnder = GetEnder())
        pEnder->Signal(nVerdict);
}

void BaseRoundLogic::SetTurnEnder(int32_t nVerdict)
{
    if (BaseFlowEnder* pEnder = GetTurnEnder())
        pEnder->Signal(nVerdict);
}

bool BaseRoundLogic::HasIntroCamera() const { return MatchSpec::GetCurrentRoundDefaultCamera(); }

void BaseRoundLogic::UnlockPlay()
{
    g_CreationEnabled = 1;
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->SetLocked(false);
}

void BaseRoundLogic::Abandon(bool bSetRoundEnder)
{
    // Pass false when the round ender already stands at abort, and true when the abort came from
    // the turn ender and the round ender has yet to learn of it.
    if (bSetRoundEnder)
        SetRoundEnder(BaseFlowEnder::kSignal_Abort);
    UnlockPlay();
    Signal(kSignal_Ending);
    SetMain(kUpdateMain_WaitTurnLogicGone);
}

void BaseRoundLogic::SetMain(int32_t nState)
{
    // When a state change and a pre-phase go together, SetMain comes first and StartPrePhase
    // second; the other way round trips this check. The pre-phase then holds the new state, not
    // the old one.
    QOR_CHECK(m_Ld.UpdateSub == kUpdateSub_None, "m_Ld.UpdateSub == kUpdateSub_None");
    m_Ld.UpdateMain = nState;
}

// Start only at 0 or 2: those steps set the countdown that steps 1 and 3 run down.
void BaseRoundLogic::StartPrePhase(int32_t nStep) { m_Ld.UpdateSub = nStep; }

void BaseRoundLogic::UpdatePrePhase()
{
    // Either way through takes 61 updates: one to start the fade to black, 30 to count it down,
    // and 30 more in step 4 for the fade back. The main state runs again on the update after that.
    RoundLogicHooks& rHooks = Hooks();
    switch (m_Ld.UpdateSub)
    {
    case 0:
        rHooks.LoadingFadeToBlack();
        m_Ld.m_Countdown = kCountdown;
        m_Ld.UpdateSub = 1;
        break;
    case 1:
        if (--m_Ld.m_Countdown <= 0)
        {
            m_Ld.m_Countdown = kCountdown;
            rHooks.LoadingShow();
            // Records the count just taken, so that the tear-down does not ask for a second one.
            m_bHoldsLoading = 1;
            rHooks.LoadingFadeFromBlack();
            m_Ld.UpdateSub = 4;
        }
        break;
    case 2:
        rHooks.LoadingFadeToBlack();
        m_Ld.m_Countdown = kCountdown;
        m_Ld.UpdateSub = 3;
        break;
    case 3:
        if (--m_Ld.m_Countdown <= 0)
        {
            m_Ld.m_Countdown = kCountdown;
            // Only the count the round holds is let go, so a pre-phase
            // from 2 asked for twice cannot take the way on's count.
            if (m_bHoldsLoading)
                rHooks.LoadingRelease();
            m_bHoldsLoading = 0;
            rHooks.LoadingFadeFromBlack();
            m_Ld.UpdateSub = 4;
        }
        break;
    // Both ways end here, using the countdown that step 1 or 3 has set again.
    case 4:
        if (--m_Ld.m_Countdown <= 0)
            m_Ld.UpdateSub = kUpdateSub_None;
        break;
    default: break;
    }
}

int32_t BaseRoundLogic::LogicalUpdate(uint32_t uClock)
{
    // The base logic and the score keeper are stepped on every update, also while a pre-phase
    // holds the main state.
    BaseFlowLogic::LogicalUpdate(uClock);
    Hooks().ScoreKeeperStep();
    // Steps 0 to 4 are a running pre-phase and 5 means none. Returning here keeps the main state,
    // the clocks and the seeding below untouched until the sequence is done.
    if (m_Ld.UpdateSub >= 0 && m_Ld.UpdateSub < kUpdateSub_None)
    {
        UpdatePrePhase();
        return 33;
    }
    if (m_Ld.UpdateMain >= kUpdateMain_WaitStart && m_Ld.UpdateMain <= kUpdateMain_Settle3)
    {
        ZeroGameClocks();
        // Cleared throughout the set-up, so the seeding happens once, on the first update that
        // runs a state after Settle3.
        m_bPresentationSeeded = 0;
    }
    else if (!m_bPresentationSeeded)
    {
        // The presentation stream (the damage numbers' throws, say) from
        // the round's seed as its play begins: the loading screen's tips
        // drew from it as often as the wall clock had them change, and a
        // round played again (a replay, a scripted run) then draws its
        // numbers as it did.
        QorSeedGraphicRand(MatchSpec::GetCurrentRoundLogicSeed());
        m_bPresentationSeeded = 1;
    }
    switch (m_Ld.UpdateMain)
    {
    case kUpdateMain_WaitStart:
        // A round aborted before it started (the match could not build its
        // stories) loads nothing: it tears down at once, so that the match
        // waiting for it to die can end.
        if (IsSignalled(kSignal_Start))
        {
            // The round ender already carries the abort, so Abandon need not set it. No turn logic
            // has been made yet, and state 28 takes its absence as gone.
            if (IsRoundEnderAt(BaseFlowEnder::kSignal_Abort))
                Abandon(false);
            else
                SetMain(kUpdateMain_PrepareLand);
        }
        break;
    case kUpdateMain_PrepareLand: Update_PrepareLand(); break;
    case kUpdateMain_CreateKnockOut: Update_CreateKnockOut(); break;
    case kUpdateMain_OpenGenerator: Update_OpenGenerator(); break;
    case kUpdateMain_WaitLand: Update_WaitLand(); break;
    case kUpdateMain_LoadTheme: Update_LoadTheme(); break;
    case kUpdateMain_WaitWater: Update_WaitLand5(); break;
    // The three settle states only let one update each go by, with the clocks still held at zero,
    // before the round's entities are created.
    case kUpdateMain_Settle1: SetMain(kUpdateMain_Settle2); break;
    case kUpdateMain_Settle2: SetMain(kUpdateMain_Settle3); break;
    case kUpdateMain_Settle3: SetMain(kUpdateMain_CreateRound); break;
    case kUpdateMain_CreateRound: Update_WaitInit1(); break;
    case kUpdateMain_WaitPlacement: Update_WaitPlacement(); break;
    case kUpdateMain_WaitTurnLogic: Update_WaitTurnLogic(); break;
    case kUpdateMain_WaitActivate:
        // The match activates no round it has aborted: an abort that comes
        // while the round waits for it is the round's end.
        if (IsRoundEnderAt(BaseFlowEnder::kSignal_Abort))
        {
            // Its turn logic, made but not yet playing, ends with it.
            SetTurnEnder(BaseFlowEnder::kSignal_Abort);
            Abandon(false);
        }
        else if (IsSignalled(kSignal_Active))
            SetMain(kUpdateMain_StartBackground);
        break;
    case kUpdateMain_StartBackground: Update_StartBackground(); break;
    case kUpdateMain_IntroMenuUnlock:
        Hooks().NotifyRoundIntro();
        // This state is entered only when the round has an intro camera. The pause menu's lock is
        // lowered here, and Update_Briefing lowers it only for rounds without the camera, so it
        // goes down once on either path.
        if (HasIntroCamera())
            Hooks().AddPauseMenuLock(-1);
        SetMain(kUpdateMain_Intro);
        break;
    case kUpdateMain_Intro: Update_Intro(); break;
    case kUpdateMain_Briefing: Update_Briefing(); break;
    case kUpdateMain_WaitBriefing: Update_WaitBriefing(); break;
    case kUpdateMain_WaitTeleport: Update_WaitTeleport(); break;
    case kUpdateMain_Play: Update_Play(); break;
    case kUpdateMain_WaitVerdict: Update_WaitVerdict(); break;
    case kUpdateMain_WaitTurnEnd: Update_WaitTurnEnd(); break;
    case kUpdateMain_Result: Update_Result(); break;
    case kUpdateMain_WinnerCamera: Update_WinnerCamera(); break;
    case kUpdateMain_Awards: Update_Awards(); break;
    case kUpdateMain_RoundEndScreen: Update_RoundEndScreen(); break;
    case kUpdateMain_WaitRoundEndScreen: Update_WaitRoundEndScreen(); break;
    case kUpdateMain_WaitTurnLogicGone:
    {
        // Other endings than the normal one also lead here, some with the turn logic still alive,
        // so the tear-down waits until it is dead or was never there.
        const BaseFlowLogic* pTurn = GetTurnLogic();
        if (!pTurn || pTurn->IsSignalled(kSignal_Dead))
        {
            SetMain(kUpdateMain_LockInput);
            // The tear-down goes on behind the loading screen. A round that
            // ends before its intro took the screen down (an abort at its
            // start, a turn logic that died) is still behind it: taking it
            // again would leave one count more than the way on lets go.
            if (!m_bHoldsLoading)
                StartPrePhase(0);
        }
        break;
    }
    case kUpdateMain_LockInput:
        // A round that ends before it let the lock go still holds it.
        if (!m_bHoldsUiLock)
            Hooks().LockUi();
        m_bHoldsUiLock = 1;
        Hooks().EnableGameChannels();
        SetMain(kUpdateMain_TearDown);
        break;
    case kUpdateMain_TearDown: Update_WaitDead3(); break;
    // The end of the machine: kSignal_Dead has been given, and the round does nothing more until
    // it is removed.
    case kUpdateMain_Idle: break;
    default: QOR_CHECK(false, "false"); break;
    }
    return 33;
}

void BaseRoundLogic::Shutdown()
{
    // Only what the set-up loaded is given back: a round abandoned before
    // its entities were made would otherwise unload banks and release
    // resources that others still hold.
    RoundLogicHooks& rHooks = Hooks();
    if (m_bSpeechBanksLoaded)
        for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
            rHooks.UnloadSpeechBank(MatchSpec::GetTeamSpeechBank(t));
    m_bSpeechBanksLoaded = 0;
    // The narrator's contingency group goes with the round's narration bank, and an empty bank
    // name means that neither is unloaded.
    const XString Narration = MatchSpec::GetCurrentRoundNarrationBank();
    if (m_bNarrationLoaded && !Narration.IsEmpty())
    {
        rHooks.UnloadAudioGroup(Narration);
        rHooks.UnloadAudioGroup("Fendle/Narrator/Contingency");
    }
    m_bNarrationLoaded = 0;
    ReleaseTeamResources();
    BaseFlowLogic::Shutdown();
}

// The play states.

void BaseRoundLogic::Update_WaitPlacement()
{
    RoundLogicHooks& rHooks = Hooks();
    // The round's scripts run only once the placer has finished, in the order of their index, so
    // they find the grubs in place.
    if (rHooks.GetPlacementState(m_Placer.Get()) != 3)
        return;
    const uint32_t uCount = MatchSpec::GetRoundNumScripts(static_cast<uint32_t>(MatchSpec::GetCurrentRoundIndex()));
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const XString Name = MatchSpec::GetRoundScript(static_cast<uint32_t>(MatchSpec::GetCurrentRoundIndex()), i);
        QOR_CHECK(XSUCCEEDED(Script::Exec(Name, nullptr)), "XSUCCEEDED(Result)");
    }
    if (m_bAiCreated)
        rHooks.RefreshAiInfluence();
    rHooks.RefreshGrubTracker();
    rHooks.TallyRoundBegins();
    rHooks.ReleaseUi();
    // The lock is let go here, so LockInput has to take it again for the tear-down. A round that
    // ends sooner still holds it and skips that.
    m_bHoldsUiLock = 0;
    SetMain(kUpdateMain_WaitTurnLogic);
}

void BaseRoundLogic::Update_WaitTurnLogic()
{
    const BaseFlowLogic* pTurn = GetTurnLogic();
    // A turn logic that is missing or died during its set-up ends the round without a verdict.
    // UnlockPlay is not needed, as play has not been locked yet.
    if (!pTurn || pTurn->IsSignalled(kSignal_Dead))
    {
        Signal(kSignal_Ending);
        SetMain(kUpdateMain_WaitTurnLogicGone);
    }
    else if (pTurn->IsSignalled(kSignal_Init))
    {
        // Passes the turn logic's readiness on as the round's own; the round then waits until it
        // is activated from outside.
        Signal(kSignal_Init);
        SetMain(kUpdateMain_WaitActivate);
    }
}

void BaseRoundLogic::Update_StartBackground()
{
    Hooks().StartBackground();
    Hooks().NotifyRoundReady();
    // With an intro camera the loading screen comes down now, before the camera's flight. Without
    // one it stays up until Update_Intro has started the cutscene.
    if (HasIntroCamera())
    {
        SetMain(kUpdateMain_IntroMenuUnlock);
        StartPrePhase(2);
    }
    else
        SetMain(kUpdateMain_Intro);
}

void BaseRoundLogic::Update_Intro()
{
    RoundLogicHooks& rHooks = Hooks();
    // Without the intro camera this is the step after the background's
    // start (with it, the menu's unlock step told them).
    if (!HasIntroCamera())
        rHooks.NotifyRoundIntro();
    if (HasIntroCamera() && m_Ld.m_IntroCamReqId != kInvalidCameraRequestId)
    {
        // The state repeats until the camera's intro is over. The id is then made invalid, so the
        // request is withdrawn only once.
        if (!rHooks.IsIntroFinished(m_Ld.m_IntroCamReqId))
            return;
        rHooks.WithdrawCameraRequest(m_Ld.m_IntroCamReqId);
        m_Ld.m_IntroCamReqId = kInvalidCameraRequestId;
    }
    rHooks.ShowBackgroundLayers(true, false);
    const XString Scene = MatchSpec::GetCurrentRoundIntroScene();
    if (!Scene.IsEmpty())
        rHooks.PlayCutscene(Scene);
    SetMain(kUpdateMain_Briefing);
    // The pre-phase holds the briefing state for its 61 updates while the cutscene, if there is
    // one, is already running.
    if (!HasIntroCamera())
        StartPrePhase(2);
}

void BaseRoundLogic::Update_Briefing()
{
    RoundLogicHooks& rHooks = Hooks();
    // An abort can arrive while the intro plays, before any briefing exists, so it is looked for
    // ahead of the wait for the scene.
    if (IsTurnEnderAt(BaseFlowEnder::kSignal_Abort))
    {
        Abandon(true);
        return;
    }
    if (rHooks.IsScenePlaying(MatchSpec::GetCurrentRoundIntroScene()))
        return;
    if (!HasIntroCamera())
        rHooks.AddPauseMenuLock(-1);
    // The same pointer later holds the round-end screen. If no briefing is created it stays null,
    // and the next state passes straight through.
    m_BriefLogic = CreateFlowChild(this, MatchSpec::GetCurrentRoundBriefLogicClass(), &BaseBriefLogic::c_class,
                                   "m_BriefLogic->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseBriefLogic))");
    if (BaseFlowLogic* pBrief = GetBriefLogic())
        pBrief->Start(GetEnder());
    SetMain(kUpdateMain_WaitBriefing);
}

void BaseRoundLogic::Update_WaitBriefing()
{
    RoundLogicHooks& rHooks = Hooks();
    BaseFlowLogic* pBrief = GetBriefLogic();
    // The briefing reports that it is set up, is activated in answer, and lives until it signals
    // that it is dead; only then is it removed.
    if (pBrief && pBrief->IsSignalled(kSignal_Init))
        pBrief->Activate();
    if (pBrief && !pBrief->IsSignalled(kSignal_Dead))
        return;
    if (pBrief)
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->RemoveChild(this, pBrief);
    m_BriefLogic = nullptr;
    rHooks.StartTeleportIn(m_Placer.Get());
    rHooks.StopLoadingTime();
    rHooks.StopLoadingSound();
    rHooks.TallyRoundStartTime();
    SetMain(kUpdateMain_WaitTeleport);
}

void BaseRoundLogic::Update_WaitTeleport()
{
    RoundLogicHooks& rHooks = Hooks();
    // Play must not start before the teleport-in begun in the previous state has reached its last
    // awaited step.
    if (rHooks.GetTeleportStep(m_Placer.Get()) != 9)
        return;
    rHooks.KeepStartOfPlayLand();
    // From here on nothing may be created and the tree is locked. The snapshot is asked for in
    // this condition, and every exit must go through UnlockPlay; the tear-down checks that the
    // tree is unlocked.
    g_CreationEnabled = 0;
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->SetLocked(true);
    QOR_CHECK(XSUCCEEDED(m_PlaySnapshot.RequestSave(kPlaySnapshotFlags)), "XSUCCEEDED(Result)");
    // Looked at after the locking on purpose of order: Abandon undoes the lock, and the turn logic
    // is never activated for an aborted round.
    if (IsTurnEnderAt(BaseFlowEnder::kSignal_Abort))
    {
        Abandon(true);
        return;
    }
    if (BaseFlowLogic* pTurn = GetTurnLogic())
        pTurn->Activate();
    SetMain(kUpdateMain_Play);
}

void BaseRoundLogic::Update_Play()
{
    const BaseFlowLogic* pTurn = GetTurnLogic();
    // A queued snapshot keeps the round in this state even when the turn logic is already over, so
    // the round cannot move on before the start of play has been saved.
    if ((pTurn && !pTurn->IsSignalled(kSignal_Over)) || m_PlaySnapshot.IsQueued())
        return;
    RoundLogicHooks& rHooks = Hooks();
    rHooks.SetRestartAvailable(false);
    rHooks.SettlePayloads();
    Signal(kSignal_Over);
    SetMain(kUpdateMain_WaitVerdict);
}

void BaseRoundLogic::Update_WaitVerdict()
{
    // An abort of the turn flow becomes the round's verdict, which also ends the wait below.
    // Otherwise the state repeats until the round ender has decided; a round without an ender does
    // not wait.
    if (IsTurnEnderAt(BaseFlowEnder::kSignal_Abort))
        SetRoundEnder(BaseFlowEnder::kSignal_Abort);
    if (GetEnder() && IsRoundEnderAt(BaseFlowEnder::kSignal_None))
        return;
    Hooks().FinishPayloads();
    // The round is decided but the turn ender is not. Aborting it gives the turn logic its end,
    // for which the next state waits.
    if (IsTurnEnderAt(BaseFlowEnder::kSignal_None))
        SetTurnEnder(BaseFlowEnder::kSignal_Abort);
    SetMain(kUpdateMain_WaitTurnEnd);
}
