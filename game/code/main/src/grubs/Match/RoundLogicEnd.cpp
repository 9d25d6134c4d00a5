// The round's end: the verdict turned into a restart, an abandoned round or
// a result, the awards, the round-end screen and the tear-down.
#include <vector>

#include "grubs/Director/StoryHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TurnTrace.h"
#include "script/Script.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
RoundLogicHooks& Hooks() { return GetRoundLogicHooks(); }

bool OptionBool(const char* pszKey)
{
    bool b = false;
    // A missing option tree, a missing key and a value that does not convert all answer false; b
    // is set again so that a failed conversion leaves nothing behind.
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        if (XFAILED(Script::ToBool(pRoot, pszKey, &b)))
            b = false;
    return b;
}

// A missing key answers false.
bool OptionUnsigned(const char* pszKey, uint32_t* pValue)
{
    const Script::Datum* pRoot = GameOptions::GetRoot();
    // On failure the caller's value is not to be relied on, so callers start it at zero and test
    // the result.
    return pRoot && XSUCCEEDED(Script::ToNumber(pRoot, pszKey, pValue));
}

uint32_t CurrentRound()
{
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // A negative index, meaning no current round, becomes 0 so that it can be used as an unsigned
    // round number.
    return nRound < 0 ? 0u : static_cast<uint32_t>(nRound);
}

// The two words of a gamer code, as the round statistics key credits.
uint32_t LowWord(uint64_t uGamer)
{
    // For the code 0x0000000500000007 this gives 7 and HighWord gives 5.
    return static_cast<uint32_t>(uGamer);
}

uint32_t HighWord(uint64_t uGamer)
{
    return static_cast<uint32_t>(uGamer >> 32);
}

// The distinct gamers of the alliance's teams (0: a slot without one).
void AddAllianceGamers(int32_t nAlliance, std::vector<uint64_t>* pGamers)
{
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
    {
        if (MatchSpec::GetTeamAlliance(t) != nAlliance)
            continue;
        const uint64_t uGamer = Hooks().GetGamerBySlot(t);
        // An empty slot starts as known and so is never added. A gamer who owns two teams of the
        // alliance is added for the first and recognised at the second, so awards go out once per
        // gamer.
        bool bKnown = uGamer == 0;
        for (uint64_t u : *pGamers)
            bKnown = bKnown || u == uGamer;
        if (!bKnown)
            pGamers->push_back(uGamer);
    }
}
} // namespace

int32_t BaseRoundLogic::GetWinner() const
{
    // Without round statistics, before they are made or after the tear-down, the answer is the
    // same as for a round nobody won.
    return m_pRoundStats ? static_cast<int32_t>(m_pRoundStats->GetWinningAlliance()) : -1;
}

bool BaseRoundLogic::AllianceHasPerson(int32_t nAlliance) const
{
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
        if (MatchSpec::GetTeamAlliance(t) == nAlliance && !MatchSpec::IsTeamCpu(t))
            return true;
    return false;
}

bool BaseRoundLogic::FindWinnerGrub(float afPosition[3]) const
{
    const int32_t nWinner = GetWinner();
    if (nWinner < 0)
        return false;
    // Takes the first team in slot order that belongs to the winners and has a live grub. An
    // alliance can win with no grub left, so callers must expect false.
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
        if (MatchSpec::GetTeamAlliance(t) == nWinner && Hooks().FindLiveGrub(t, afPosition))
            return true;
    return false;
}

uint32_t BaseRoundLogic::MissionAward(uint32_t uScore, const uint32_t auThreshold[3], const uint32_t auCredits[3])
{
    if (uScore == 0)
        return 0;
    // Tested from the tightest threshold to the loosest, which needs them in descending order.
    // With thresholds 300, 200, 100 and credits 10, 20, 30, a score of 80 earns 60, 150 earns 30,
    // 250 earns 10 and 301 earns nothing.
    if (uScore <= auThreshold[2])
        return auCredits[0] + auCredits[1] + auCredits[2];
    if (uScore <= auThreshold[1])
        return auCredits[0] + auCredits[1];
    if (uScore <= auThreshold[0])
        return auCredits[0];
    return 0;
}

void BaseRoundLogic::Update_WaitTurnEnd()
{
    const BaseFlowLogic* pTurn = GetTurnLogic();
    // The verdict is acted on only when the turn logic is dead or absent, so nothing below
    // competes with a turn still in progress.
    if (pTurn && !pTurn->IsSignalled(kSignal_Dead))
        return;
    RoundLogicHooks& rHooks = Hooks();
    if (IsRoundEnderAt(BaseFlowEnder::kSignal_Abort))
    {
        // An aborted round skips the result, the awards and the end screen. The unlocking must
        // come before the tear-down, which removes the children.
        UnlockPlay();
        rHooks.SetRoundOver();
        Signal(kSignal_Ending);
        SetMain(kUpdateMain_WaitTurnLogicGone);
        return;
    }
    if (IsRoundEnderAt(BaseFlowEnder::kSignal_Restart))
    {
        // The restore puts every entity back to the start of play, this
        // round logic included; until then the state stays.
        rHooks.SetCameraValue(6);
        rHooks.StopAllScenes();
        rHooks.FinishFades();
        // Play stays locked on this path, since the restored round goes on playing. The state does
        // not change here either: loading the snapshot overwrites it.
        QOR_CHECK(XSUCCEEDED(m_PlaySnapshot.RequestLoad()), "XSUCCEEDED(Result)");
        return;
    }
    if (rHooks.IsPauseMenuOpen())
        rHooks.ClosePauseMenu();
    // Takes back the pause-menu lock that was lowered before the briefing, after closing a menu
    // that is still open.
    rHooks.AddPauseMenuLock(1);
    UnlockPlay();
    Signal(kSignal_Ending);
    const int32_t nWinner = GetWinner();
    const XString Victory = MatchSpec::GetCurrentRoundAwaitedScene();
    // The victory scene plays only if somebody won, the round names a scene and the winning
    // alliance has a team that is not run by the computer.
    if (nWinner >= 0 && !Victory.IsEmpty() && AllianceHasPerson(nWinner))
        rHooks.PlayCutscene(Victory);
    SetMain(kUpdateMain_Result);
}

void BaseRoundLogic::Update_Result()
{
    RoundLogicHooks& rHooks = Hooks();
    // The state repeats while the victory scene plays; everything after this point runs once.
    if (rHooks.IsScenePlaying(MatchSpec::GetCurrentRoundAwaitedScene()))
        return;
    rHooks.HideHud();
    rHooks.StartFanfare();
    const int32_t nWinner = GetWinner();
    // Alliance 0 must have won, and both the campaign and the mission must be named; either name
    // alone does not make the round a mission.
    m_bMissionPassed =
        nWinner == 0 && !MatchSpec::GetCampaignName().IsEmpty() && !MatchSpec::GetMissionName().IsEmpty() ? 1 : 0;
    BaseMatchStats* pMatchStats = BaseMatchStats::GetInstance();
    if (nWinner >= 0)
    {
        const uint32_t uWinner = static_cast<uint32_t>(nWinner);
        if (AllianceHasPerson(nWinner) || MatchSpec::GetMatchMode() == 1)
            rHooks.SetScoreWinner(true);
        rHooks.SpeakVictory(uWinner);
        // Governs only the tally. The match statistics count the win even when the tally is frozen
        // or the AI is simulating.
        const bool bRecord = !rHooks.TallyIsFrozen() && !rHooks.IsAiSimulating();
        if (MatchSpec::GetIsNetworkGame() && !rHooks.IsSessionAlive())
        {
            // The session has fallen apart: the round's winner takes the
            // match.
            if (QOR_CHECK(pMatchStats != nullptr, "pBMS"))
                while (pMatchStats->GetAllianceRoundWins(uWinner) < MatchSpec::GetRoundsToWin())
                {
                    pMatchStats->AddAllianceRoundWin(uWinner);
                    if (bRecord)
                        rHooks.TallyRoundWinner(uWinner);
                }
        }
        else
        {
            if (pMatchStats)
                pMatchStats->AddAllianceRoundWin(uWinner);
            if (bRecord)
                rHooks.TallyRoundWinner(uWinner);
        }
    }
    else
    {
        const uint32_t uRound = CurrentRound();
        // Nobody won. Mode 0 ends the match, mode 2 plays the round again on a new landscape, and
        // any other mode plays it again with the seeds it had.
        switch (MatchSpec::GetCurrentRoundLandscapeMode())
        {
        case 0:
            if (pMatchStats)
                pMatchStats->SetEndMatch();
            break;
        case 2:
            // The three values come from the logic random stream, one after the other; changing
            // their number or order changes what every later draw from it gives. They are stored
            // before the redo verdict, so the repeated round finds them.
            MatchSpec::SetRoundLogicSeed(uRound, QorLogicRand());
            MatchSpec::SetRoundLandSeed(uRound, QorLogicRand());
            MatchSpec::SetRoundLandTemplate(uRound, static_cast<uint32_t>(QorLogicRandInt(4)));
            SetRoundEnder(BaseFlowEnder::kSignal_Redo);
            break;
        default: SetRoundEnder(BaseFlowEnder::kSignal_Redo); break;
        }
    }
    float afPosition[3] = {};
    // Only the existence of a live winner matters here; the position is looked up afresh in the
    // next state, when the camera is aimed.
    if (FindWinnerGrub(afPosition))
    {
        // A request id that is still held would be overwritten by the new one and could then no
        // longer be withdrawn, hence the checks before both requests.
        QOR_CHECK(m_Ld.m_tCamZoomReqId == kInvalidCameraRequestId, "m_Ld.m_tCamZoomReqId == kInvalidCameraRequestId");
        m_Ld.m_tCamZoomReqId = rHooks.RequestWinnerZoom();
        QOR_CHECK(m_Ld.m_tCamTypeReqId == kInvalidCameraRequestId, "m_Ld.m_tCamTypeReqId == kInvalidCameraRequestId");
        m_Ld.m_tCamTypeReqId = rHooks.RequestWinnerCamera();
    }
    SetMain(kUpdateMain_WinnerCamera);
}

void BaseRoundLogic::Update_WinnerCamera()
{
    float afPosition[3] = {};
    // Without a request, or if the last live winner is gone since the previous update, the camera
    // keeps the target it has and the round moves on.
    if (m_Ld.m_tCamTypeReqId != kInvalidCameraRequestId && FindWinnerGrub(afPosition))
        Hooks().SetCameraTarget(m_Ld.m_tCamTypeReqId, afPosition);
    SetMain(kUpdateMain_Awards);
}

// Called from two places: at once for a round of the firing range kind, which shows no end screen,
// and otherwise after the end screen has gone.
void BaseRoundLogic::StopFanfare()
{
    RoundLogicHooks& rHooks = Hooks();
    rHooks.StopFanfare();
    rHooks.SetScoreWinner(false);
    rHooks.CleanUpFanfare();
}

void BaseRoundLogic::Update_Awards()
{
    RoundLogicHooks& rHooks = Hooks();
    rHooks.TallyCloseRound();
    // This kind of round closes its tally but gives no awards, stores no results, asks for no save
    // and goes directly to the tear-down.
    if (MatchSpec::GetCurrentRoundKind() == kFiringRangeKind)
    {
        StopFanfare();
        SetMain(kUpdateMain_WaitTurnLogicGone);
        return;
    }
    // Automatic runs and rounds from the script editor earn nothing, yet their results are still
    // stored and a save is still requested below.
    if (!OptionBool("?AutoExec") && !OptionBool("?ScriptEditor"))
    {
        const bool bNetwork = MatchSpec::GetIsNetworkGame();
        std::vector<uint64_t> Everyone;
        for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
        {
            const uint64_t uGamer = rHooks.GetGamerBySlot(t);
            if (uGamer == 0)
                continue;
            if (bNetwork)
                rHooks.CheckAchievement(uGamer, 4);
            if (MatchSpec::GetCurrentRoundGameType() == 1)
                rHooks.CheckAchievement(uGamer, 21);
            bool bKnown = false;
            // The achievement checks above run for each occupied slot, while Everyone keeps each
            // gamer once, so playing with two teams does not pay twice.
            for (uint64_t u : Everyone)
                bKnown = bKnown || u == uGamer;
            if (!bKnown)
                Everyone.push_back(uGamer);
        }
        std::vector<uint64_t> Winners;
        const int32_t nWinner = GetWinner();
        if (nWinner >= 0)
            AddAllianceGamers(nWinner, &Winners);
        if (bNetwork && rHooks.IsRankedGame())
        {
            uint32_t uPlay = 0;
            // The two payments are independent, and an option that is not set skips only its own.
            // Winners are in both lists: with 10 for playing and 25 for winning, a winner receives
            // 35 and a loser 10.
            if (QOR_CHECK(OptionUnsigned("?RankedMatchPlayCredits", &uPlay), "RankedMatchPlayCredits not set in GameOptions"))
                for (uint64_t uGamer : Everyone)
                {
                    rHooks.SetCredits(uGamer, rHooks.GetCredits(uGamer) + uPlay);
                    // The round statistics get the same amounts as the gamers' accounts, keyed by
                    // the two halves of the gamer code.
                    if (m_pRoundStats)
                        m_pRoundStats->AddCredits(LowWord(uGamer), HighWord(uGamer), uPlay);
                }
            uint32_t uWin = 0;
            if (QOR_CHECK(OptionUnsigned("?RankedMatchWinCredits", &uWin), "RankedMatchWinCredits not set in GameOptions"))
                for (uint64_t uGamer : Winners)
                {
                    rHooks.SetCredits(uGamer, rHooks.GetCredits(uGamer) + uWin);
                    if (m_pRoundStats)
                        m_pRoundStats->AddCredits(LowWord(uGamer), HighWord(uGamer), uWin);
                }
        }
        if (!MatchSpec::GetCampaignName().IsEmpty() && !MatchSpec::GetMissionName().IsEmpty())
            GiveMissionAwards(Winners);
        const XString Achievement = MatchSpec::GetAchievementCriterion();
        if (!Achievement.IsEmpty())
        {
            const int32_t nCriterion = rHooks.GetCriterionIndex(Achievement);
            for (uint64_t uGamer : Winners)
            {
                // The criterion is completed before the achievements are checked, so that the
                // checks can take it into account.
                rHooks.CompleteCriterion(uGamer, nCriterion);
                for (uint32_t uAchievement : {1u, 2u, 12u, 8u, 6u, 30u})
                    rHooks.CheckAchievement(uGamer, uAchievement);
            }
        }
        const XString Unlock = MatchSpec::GetUnlockCriterion();
        if (!Unlock.IsEmpty())
        {
            const int32_t nCriterion = rHooks.GetCriterionIndex(Unlock);
            for (uint64_t uGamer : Winners)
                if (!rHooks.TallyIsCredited(uGamer))
                {
                    rHooks.CompleteCriterion(uGamer, nCriterion);
                    rHooks.CheckAchievement(uGamer, 35);
                }
        }
    }
    // The results are stored before the save is requested, so that the save can include them.
    // Update_WaitRoundEndScreen later waits for that save to finish.
    rHooks.TallyStoreResults();
    rHooks.RequestSave();
    SetMain(kUpdateMain_RoundEndScreen);
}

void BaseRoundLogic::GiveMissionAwards(const std::vector<uint64_t>& rWinners)
{
    RoundLogicHooks& rHooks = Hooks();
    uint32_t auThreshold[3] = {}, auCredits[3] = {};
    const bool bAwards = rHooks.GetMissionAwards(auThreshold, auCredits);
    const uint32_t uScore = rHooks.GetRoundScore();
    bool bFirst = true;
    for (uint64_t uGamer : rWinners)
    {
        uint32_t uOld = 0;
        // The earlier score has to be fetched before the new one is stored, because the gain is
        // measured against it.
        const bool bPlayed = rHooks.FindMissionScore(uGamer, &uOld);
        if (!bPlayed)
            rHooks.TallyFirstCompletion(uGamer);
        rHooks.StoreMissionScore(uGamer, uScore);
        // A mission without awards still records the completion and the score; only the credits
        // are left out.
        if (!bAwards)
            continue;
        // A replay earns only what the better score adds to the earlier
        // award, never less than nothing.
        const uint32_t uNew = MissionAward(uScore, auThreshold, auCredits);
        const uint32_t uWas = bPlayed ? MissionAward(uOld, auThreshold, auCredits) : 0;
        // With the thresholds 300, 200, 100 and credits 10, 20, 30, improving from 150 to 80 gains
        // 60 less 30, which is 30. Going from 80 to 150 gains 0; without the comparison the
        // unsigned subtraction would wrap to a huge sum.
        const uint32_t uGain = uNew > uWas ? uNew - uWas : 0;
        rHooks.SetCredits(uGamer, rHooks.GetCredits(uGamer) + uGain);
        // The round's earned credits take the first winner's gain only, not the sum over all
        // winners, although each winner is paid.
        if (bFirst && m_pRoundStats)
            m_pRoundStats->SetCreditsEarned(m_pRoundStats->GetCreditsEarned() + uGain);
        bFirst = false;
    }
}

void BaseRoundLogic::Update_RoundEndScreen()
{
    RoundLogicHooks& rHooks = Hooks();
    rHooks.PauseMenuRoundEnd();
    rHooks.SetRoundOver();
    // A round that names no end screen goes straight on: the screen belongs
    // to the front end, and a level played without one names none.
    const GUID ScreenClass = MatchSpec::GetCurrentRoundRoundEndScreenClass();
    // Reuses the pointer that held the briefing, which has been cleared by now. With no screen it
    // is null, and the next state waits only for the save.
    m_BriefLogic = ScreenClass == GUID{}
                       ? nullptr
                       : CreateFlowChild(this, ScreenClass, &BaseBriefLogic::c_class,
                                         "m_BriefLogic->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseBriefLogic))");
    if (BaseFlowLogic* pScreen = GetBriefLogic())
        pScreen->Start(GetEnder());
    SetMain(kUpdateMain_WaitRoundEndScreen);
}

void BaseRoundLogic::Update_WaitRoundEndScreen()
{
    RoundLogicHooks& rHooks = Hooks();
    // The fanfare is stepped on each update of this state, which is why it is stopped here and not
    // when the results were shown.
    rHooks.FanfareStep();
    BaseFlowLogic* pScreen = GetBriefLogic();
    if (pScreen && pScreen->IsSignalled(kSignal_Init))
        pScreen->Activate();
    if (pScreen && !pScreen->IsSignalled(kSignal_Dead))
        return;
    // The state can repeat many times while the save runs, so the flag keeps the fanfare's end and
    // the trace note to a single time.
    if (!m_bFanfareStopped)
    {
        StopFanfare();
        m_bFanfareStopped = 1;
        // The round's play ends here in the same step in every run; the
        // wait for the save below lasts as long as the real clock says.
        TurnTrace::NoteRoundOver();
    }
    // The screen's child stays in the tree until the save is idle, so that the tear-down does not
    // start with a save still running.
    if (!rHooks.IsSaveIdle())
        return;
    if (pScreen)
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->RemoveChild(this, pScreen);
    m_BriefLogic = nullptr;
    SetMain(kUpdateMain_WaitTurnLogicGone);
}

void BaseRoundLogic::Update_WaitDead3()
{
    RoundLogicHooks& rHooks = Hooks();
    QorPrintf("BaseRoundLogic::Update_WaitDead3() start\n");
    rHooks.SetSmokeInGame(false);
    rHooks.EndRoundRendering();
    // The round index must still be this round's, since it selects the scripts to free, the ones
    // Update_WaitPlacement ran.
    const uint32_t uRound = CurrentRound();
    for (uint32_t i = 0; i < MatchSpec::GetRoundNumScripts(uRound); ++i)
        Script::Free(MatchSpec::GetRoundScript(uRound, i));
    if (m_pRoundStats)
    {
        if (StoryHelper* pHelper = StoryHelper::GetInstance())
            if (m_pRoundStats->GetRoundStoryId() != ~0u)
                pHelper->Release(m_pRoundStats->GetRoundStoryId());
        m_pRoundStats->SetRoundStoryId(~0u);
    }
    if (m_bAiCreated)
        rHooks.EndAi();
    rHooks.StopAllScenes();
    rHooks.ClosePauseMenuDialogs();
    rHooks.RemoveTimeProxy();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
    {
        // The children can be removed only from an unlocked tree, so each path that leads here
        // from play has called UnlockPlay. The statistics are used above this point because they
        // go with the children.
        QOR_CHECK(!pTaskMan->IsLocked(), "!m_bLocked");
        pTaskMan->RemoveChildren(this);
    }
    // Plain pointers to children do not notice the removal and would dangle; clearing them makes
    // later calls such as GetWinner take their null path.
    m_pRoundStats = nullptr;
    m_pWater = nullptr;
    m_pLandObjects = nullptr;
    m_Placer = nullptr;
    m_FlowEnder = nullptr;
    m_BriefLogic = nullptr;
    m_bAiCreated = 0;
    // A round abandoned before its theme was loaded has nothing to unload, and clearing the flag
    // keeps the unloading to one time.
    if (m_bThemeLoaded)
    {
        QorPrintf("BaseRoundLogic::Update_WaitDead3() calls ThemeMan::UnloadResources() start\n");
        rHooks.UnloadThemeResources();
        m_bThemeLoaded = 0;
        QorPrintf("BaseRoundLogic::Update_WaitDead3() calls ThemeMan::UnloadResources() end\n");
    }
    rHooks.ResetFrontEndBackground();
    rHooks.DropPayloadCaches();
    rHooks.ClearGuiInput();
    m_FlowLogic = nullptr;
    // The zoom request exists only if a live winner was found in Update_Result; other endings
    // arrive here with the invalid id.
    if (m_Ld.m_tCamZoomReqId != kInvalidCameraRequestId)
    {
        rHooks.WithdrawCameraRequest(m_Ld.m_tCamZoomReqId);
        m_Ld.m_tCamZoomReqId = kInvalidCameraRequestId;
    }
    QorPrintf("BaseRoundLogic::Update_WaitDead3() - 1\n");
    rHooks.ResetGeneratorStage();
    QorPrintf("BaseRoundLogic::Update_WaitDead3() - 2\n");
    QorPrintf("LandscapeMan::End() 1\n");
    // A round aborted at its start gets here without ever having built a landscape.
    if (rHooks.HasLandscape())
    {
        QorPrintf("LandscapeMan::End() 2\n");
        rHooks.DestroyLandscape();
    }
    QorPrintf("BaseRoundLogic::Update_WaitDead3() - 3\n");
    // Given last, when everything above has been released, because the match waits for this signal
    // before it goes on.
    Signal(kSignal_Dead);
    SetMain(kUpdateMain_Idle);
    QorPrintf("BaseRoundLogic::Update_WaitDead3() end\n");
}
