/*
 * Plays the computer's turn as a stack machine: words are pushed so that the last to run goes in
 * first, and a word that needs a value finds it right beneath itself. StartTurn lays down the
 * turn's program. LogicUpdate then runs at most one Wait, Move, Pad or Shot word a step, while
 * ThinkUpdate runs Think words inside a simulation bracket until its work allowance is spent.
 * Words pop themselves and often push longer programs in their place, as TakeShot does for a
 * weapon. A move that misses its node goes to Replan, which drops the program and starts another
 * for the current phase.
 */
#include "grubs/AI/AIProcessor.h"

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "grubs/AI/AIAStarMan.h"
#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIRopeMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameApp.h"
#include "landscape/BaseLandscape.h"
#include "analytics/XAnalyticsManager.h"
#include "xbase/XDebug.h"

AIProcessor* AIProcessor::c_pTheInstance = nullptr;
// Called with false before and with true after a Think word runs, outside the simulation bracket
// on both sides, so an observer sees the world as it really stands.
AIProcessor::ThinkObserver AIProcessor::s_pfnThinkObserver = nullptr;
// Hears a word each time it is run, not once per word: a Wait that lasts ten steps is reported ten
// times. A Think word is reported by ThinkUpdate when it runs, not by LogicUpdate while it waits.
AIProcessor::CommandLog AIProcessor::s_pfnCommandLog = nullptr;

namespace
{
// The slot values of the Pad words, in word order from 0x4000.
struct PadRow
{
    uint32_t uSlot;
    float fValue;
};
// Indexed by the word minus kAICommand_Pad_PressLeft, so the rows must keep the order of the Pad
// words. Row 0 holds Left (-1), row 1 lets it go (0), row 2 holds Right (1). The CancelHotseat row
// at index 20 only keeps the later rows in step; RunPad returns before it would read it.
constexpr PadRow kPadRows[] = {
    {AIGrubMan::kSlot_WalkLeftRight, -1.0f}, {AIGrubMan::kSlot_WalkLeftRight, 0.0f},
    {AIGrubMan::kSlot_WalkLeftRight, 1.0f},  {AIGrubMan::kSlot_WalkLeftRight, 0.0f},
    {AIGrubMan::kSlot_AimUpDown, 1.0f},      {AIGrubMan::kSlot_AimUpDown, 0.0f},
    {AIGrubMan::kSlot_AimUpDown, -1.0f},     {AIGrubMan::kSlot_AimUpDown, 0.0f},
    {AIGrubMan::kSlot_Jump, 1.0f},           {AIGrubMan::kSlot_Jump, 0.0f},
    {AIGrubMan::kSlot_Fire, 1.0f},           {AIGrubMan::kSlot_Fire, 0.0f},
    {AIGrubMan::kSlot_FuseTime, 1.0f},       {AIGrubMan::kSlot_FuseTime, 0.0f},
    {AIGrubMan::kSlot_TargetSelect, 1.0f},   {AIGrubMan::kSlot_TargetSelect, 0.0f},
    {AIGrubMan::kSlot_Fire, 1.0f},           {AIGrubMan::kSlot_Fire, 0.0f},
    {AIGrubMan::kSlot_FuseNext, 1.0f},       {AIGrubMan::kSlot_FuseNext, 0.0f},
    {AIGrubMan::kSlot_Count, 0.0f}, // CancelHotseat: no slot
    {AIGrubMan::kSlot_FuseNext, 1.0f},       {AIGrubMan::kSlot_FuseNext, 0.0f},
};
constexpr uint32_t kPadCount = sizeof(kPadRows) / sizeof(kPadRows[0]);

// Reads a figure of the grub's class by name. Without the stats or the grub the answer is 0, which
// for the walk speed means a walk budget of 0.
float GrubClassValue(const Grub* pGrub, const char* pszKind)
{
    const GrubStats* pStats = GrubStats::GetInstance();
    return pStats && pGrub ? pStats->GetClassValue(GrubStats::FindKind(pszKind), pGrub->GetGrubIndex()) : 0.0f;
}

void GrubPosition(Grub* pGrub, float* pfX, float* pfY)
{
    float z = 0.0f;
    pGrub->GetPosition(*pfX, *pfY, z);
}

// Gives -1 when no turn statistics exist; callers test for a negative team before they cast it to
// unsigned.
int32_t CurrentTeam()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetTeamIndex() : -1;
}

// The round's whole turn time as configured, not what is left of it. GetWalkBudget takes the
// elapsed time off itself; outside a round the result is 0.
float TurnSeconds()
{
    return MatchSpec::GetCurrentRoundIndex() >= 0 ? static_cast<float>(MatchSpec::GetCurrentRoundTurnTime()) : 0.0f;
}

// The shot search and the movement search keep the turn's phase each: the
// movement search takes the parachute up only before the shot, and orders
// its moves and sizes its probe by the phase. Told only to the shot search,
// the movement search stayed "before the shot" for ever and took the
// parachute up while the fired weapon was still deployed.
void SetShotPhase(AIShotMan* pShots, int32_t nPhase)
{
    if (pShots)
        pShots->SetShotPhase(nPhase);
    if (AINodeMan* pNodes = AINodeMan::GetInstance())
        pNodes->SetShotPhase(nPhase);
}
} // namespace

// ---- Construction ---------------------------------------------------------------

AIProcessor::AIProcessor()
{
    // A second processor does not replace the first: the pointer stays with the one made earlier,
    // and the destructor clears it only when it is its own.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    m_Stack.Reset();
    // Each helper is made only when no instance of it exists yet. The unique pointers therefore
    // hold just the helpers this processor created, and one that was already there is neither
    // owned nor destroyed here.
    if (!AIShotMan::GetInstance())
        m_pShotMan = std::make_unique<AIShotMan>();
    if (!AINodeMan::GetInstance())
        m_pNodeMan = std::make_unique<AINodeMan>();
    if (!AIAStarMan::GetInstance())
        m_pAStar = std::make_unique<AIAStarMan>();
    if (!AIRopeMan::GetInstance())
        m_pRope = std::make_unique<AIRopeMan>();
    if (!AISimulationManager::GetInstance())
        m_pSimulation = std::make_unique<AISimulationManager>();
    if (!AIGrubMan::GetInstance())
        m_pGrubMan = std::make_unique<AIGrubMan>();
    if (!AIEquipPriorityList::GetInstance())
        m_pPriorities = std::make_unique<AIEquipPriorityList>();
}

// Releases the helpers in the exact reverse of the order the constructor makes them. A pointer
// left empty because the helper already existed is simply skipped.
AIProcessor::~AIProcessor()
{
    m_pPriorities.reset();
    m_pGrubMan.reset();
    m_pSimulation.reset();
    m_pRope.reset();
    m_pAStar.reset();
    m_pNodeMan.reset();
    m_pShotMan.reset();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// ---- Small helpers ----------------------------------------------------------------

Grub* AIProcessor::CurrentGrub()
{
    GrubMan* pGrubs = GrubMan::GetInstance();
    return pGrubs ? pGrubs->GetCurrentGrub() : nullptr;
}

// A null grub is not dying, so a moment without a current grub does not abort the program.
bool AIProcessor::IsDying(const Grub* pGrub)
{
    return pGrub && pGrub->IsInState(kGrubState_Dying | kGrubState_Dead);
}

void AIProcessor::ShowThinking(bool bOn)
{
    if (Grub* pGrub = CurrentGrub())
        pGrub->ShowThoughtBubble(bOn);
}

// Lets go of all keys. With bPush the released state is also sent on at once through PushInputNow,
// which the waits use as soon as their condition holds and Abort uses when it takes the hands off
// the pad.
void AIProcessor::ReleaseInputs(bool bPush)
{
    AIGrubMan* pHands = AIGrubMan::GetInstance();
    if (!pHands)
        return;
    pHands->ReleaseAll();
    if (bPush)
        pHands->PushInputNow();
}

void AIProcessor::SetSlot(uint32_t uSlot, float fValue)
{
    if (AIGrubMan* pHands = AIGrubMan::GetInstance())
        pHands->SetInput(uSlot, fValue);
}

// The Aim and PowerUp words use the slot itself as their state: a value other than 0 means the key
// is still held, 0 means the release phase has begun. Without hands it reads 0.
float AIProcessor::GetSlot(uint32_t uSlot) const
{
    const AIGrubMan* pHands = AIGrubMan::GetInstance();
    return pHands ? pHands->GetInput(uSlot) : 0.0f;
}

// Reports a missing selection but still returns null, so callers test the result before using it.
AIShot* AIProcessor::BestShot()
{
    AIShotMan* pShots = AIShotMan::GetInstance();
    AIShot* pShot = pShots ? pShots->GetSelectedShot() : nullptr;
    QOR_CHECK(pShot != nullptr, "pBestShot != 0");
    return pShot;
}

// Forgets the shots found, the shots fired and the item under test. The phase is not set here;
// Think_Reset reads it beforehand and sets it again afterwards.
void AIProcessor::ResetShotSearch()
{
    if (AIShotMan* pShots = AIShotMan::GetInstance())
    {
        pShots->ClearShots();
        pShots->ClearFired();
        pShots->SetEquipUnderTest(kEquip_Nothing);
    }
}

// True when the round forbids this grub to move. Searches and walks are then left out and the shot
// is planned from where the grub stands. No grub or no round counts as able to move.
bool AIProcessor::IsArtilleryMode() const
{
    const Grub* pGrub = CurrentGrub();
    if (!pGrub || MatchSpec::GetCurrentRoundIndex() < 0)
        return false;
    return !MatchSpec::CanRoundGrubMove(uint32_t(MatchSpec::GetCurrentRoundIndex()), uint32_t(pGrub->GetTeamIndex()),
                                        uint32_t(pGrub->GetUnitIndex()));
}

// ---- Figures -------------------------------------------------------------------------

float AIProcessor::ComputeThinkLimit(float fTimeLeft, float fTimeOut)
{
    // The result is compared with the time left, so fTimeOut is how long the search may think.
    // With 60 s left and a time-out of 20 s the limit is 40: the search may stop once less than 40
    // s remain, that is after 20 s. The floor applies when the time-out eats up nearly everything
    // left.
    return std::max(kMinThinkLimit, fTimeLeft - fTimeOut);
}

// Turns the time still usable for walking into a search budget. One second is kept back and at
// most nine count. With a 60 s turn, 5000 ms elapsed and a speed of 30, min(9, 54) is 9 and the
// budget is 30 / 6 * 9 = 45; at 57000 ms two seconds remain and it is 10.
uint32_t AIProcessor::ComputeWalkBudget(float fTurnSeconds, uint32_t uElapsedMs, float fWalkSpeed)
{
    const float fSeconds = std::min(9.0f, fTurnSeconds - static_cast<float>(uElapsedMs) / 1000.0f - 1.0f);
    // Written as a negated test so that a NaN also ends here instead of reaching the cast to
    // unsigned.
    if (!(fSeconds > 0.0f))
        return 0;
    const float fBudget = fWalkSpeed / 6.0f * fSeconds;
    return fBudget > 0.0f ? static_cast<uint32_t>(fBudget) : 0u;
}

uint32_t AIProcessor::GetWalkBudget() const
{
    return ComputeWalkBudget(TurnSeconds(), m_uElapsed, GrubClassValue(CurrentGrub(), "WalkSpeed"));
}

// Twenty per second of retreat time, capped at 75: 3 s gives 60, 4 s would give 80 and is cut to
// 75, and 0 s gives 0.
uint32_t AIProcessor::ComputeFullRetreatLimit(uint32_t uRetreatSeconds)
{
    return std::min(20u * uRetreatSeconds, 75u);
}

// The retreat time depends on the item, so the figure follows m_LastEquip, which the Shot_Select
// words store. With no round or no valid item the cap of 75 is used.
uint32_t AIProcessor::GetFullRetreatLimit() const
{
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    if (nRound < 0 || m_LastEquip < 0 || m_LastEquip >= kEquip_Max)
        return 75u;
    return ComputeFullRetreatLimit(MatchSpec::GetRoundRetreatTime(uint32_t(nRound), uint32_t(m_LastEquip)));
}

// Casts one vertical ray at x + fOffset, from fFromY to fToY, against the LocationExplorer's
// Object category alone; the category number becomes one bit of the mask. A negative ray result or
// an invalid avatar means nothing was found. pObject is written only on success, so a caller that
// reads it after a miss must have cleared it first.
bool AIProcessor::FindObjectAbove(Grub* pGrub, float x, float fFromY, float fToY, float fOffset, AvatarHandle* pObject)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    const int32_t nObject = Postmaster_FindCategory("LocationExplorer", "Object");
    if (!pPhysics || nObject < 0)
        return false;
    RayCastResult hit;
    if (pPhysics->RayCast({x + fOffset, fFromY}, {x + fOffset, fToY}, Postmaster_GetSensorId("LocationExplorer"),
                          1u << (uint32_t(nObject) & 31), &hit) < 0.0f ||
        !hit.m_Avatar.IsValid())
        return false;
    (void)pGrub;
    if (pObject)
        *pObject = hit.m_Avatar;
    return true;
}

// The single-ray form: straight up from y to the collision box's height plus 40. For y 100 and a
// height of 20 it ends at 160.
bool AIProcessor::FindObjectAbove(Grub* pGrub, float x, float y, AvatarHandle* pObject)
{
    return FindObjectAbove(pGrub, x, y, y + GrubClassValue(pGrub, "CollisionBoxHeight") + 40.0f, 0.0f, pObject);
}

// Looks for an object over the whole grub with three rays, at one box width to the left, in the
// middle and one to the right. At x 200 with width 10 they stand at 190, 200 and 210; for y 100
// and height 20 they reach up to 161. pObject is cleared first, because the answer can be true
// without an object, and FindEscapeRoute then relies on the handle being invalid.
bool AIProcessor::ProbeUnderObject(Grub* pGrub, float x, float y, AvatarHandle* pObject)
{
    if (pObject)
        *pObject = AvatarHandle();
    if (!pGrub)
        return false;
    // Standing on an object counts without one being found.
    if (pGrub->TestB(kGrubB_StandingOnPayload))
        return true;
    const float w = GrubClassValue(pGrub, "CollisionBoxWidth");
    const float fTop = y + GrubClassValue(pGrub, "CollisionBoxHeight") + 1.0f + 40.0f;
    for (const float fOffset : {-w, 0.0f, w})
        if (FindObjectAbove(pGrub, x, y, fTop, fOffset, pObject))
            return true;
    return false;
}

// Picks the teammate who should take the turn: the one whose visible target is nearest, else one
// that stands on a payload or whose avatar reports the settle state. The current slot comes back
// when nobody is better, and -1 when a manager, the grub, the team or the round is missing.
int32_t AIProcessor::FindBestGrubSlot(Grub* pGrub, int32_t nTeam)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    const AIShotMan* pShots = AIShotMan::GetInstance();
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    if (!pGrub || !pTeams || !pGrubs || !pShots || nTeam < 0 || nRound < 0)
        return -1;
    const int32_t nSlots = int32_t(MatchSpec::GetRoundTeamNumGrubs(uint32_t(nRound), uint32_t(nTeam)));
    const int32_t nCurrent = pGrub->GetUnitIndex();
    if (nCurrent < 0 || nSlots <= 0)
        return nCurrent;
    // Also the farthest a sighted target may be: a teammate whose visible target is 100 or more
    // away is passed over.
    float fBest = 100.0f;
    int32_t nBest = nCurrent;
    for (int32_t nStep = 1; nStep < nSlots; ++nStep)
    {
        // Starts at the slot after the current one and wraps round without visiting the current
        // one. With 4 slots and slot 2 current the order is 3, 0, 1.
        const int32_t nSlot = (nCurrent + nStep) % nSlots;
        if (!pTeams->IsGrubActive(nTeam, nSlot))
            continue;
        Grub* pOther = pGrubs->FindGrub(pTeams->GetGrubIdent(nTeam, nSlot));
        if (!pOther || pOther == pGrub || pOther->GetTeamIndex() != nTeam)
            continue;
        float x = 0.0f, y = 0.0f, fDistance = 0.0f;
        GrubPosition(pOther, &x, &y);
        // A teammate with a target in sight beats a fallback pick whatever the order, since a
        // fallback leaves fBest at 100. If slot 3 is taken as a fallback and slot 0 then sees a
        // target at 60, slot 0 wins; a later one at 40 wins over both. The fallback branch is open
        // only while nobody has been picked, so the first such teammate keeps it.
        if (pShots->FindVisibleTarget(x, y, &fDistance))
        {
            if (fDistance < fBest)
            {
                fBest = fDistance;
                nBest = nSlot;
            }
        }
        else if (nBest == nCurrent &&
                 (pOther->TestB(kGrubB_StandingOnPayload) ||
                  (pOther->GetAvatar().IsValid() && pOther->GetAvatar().TestSettleState())))
            nBest = nSlot;
    }
    return nBest;
}

// Works out the presses that bring the selection from this grub to the chosen one and pushes them.
// It runs inside a Think word, so the helper is only tried out in the simulation; the real
// selection moves when the pushed Pad words run.
void AIProcessor::ChooseGrub(Grub* pGrub, int32_t nTeam)
{
    const int32_t nBest = FindBestGrubSlot(pGrub, nTeam);
    // The negative test must come first: a null pGrub makes the slot -1, and the second test would
    // dereference it.
    if (nBest < 0 || nBest == pGrub->GetUnitIndex())
        return;
    // Set as soon as another grub is wanted. It keeps AssessSituation and TestGrubSelect from
    // choosing a grub again in this turn.
    m_bGrubSwitched = 1;
    GadgetMan* pGadgets = GadgetMan::GetInstance();
    GrubSelectHelper* pHelper = pGadgets ? pGadgets->GetGrubSelectHelper() : nullptr;
    uint32_t uPresses = 0;
    if (pHelper)
    {
        // The helper counts the presses from the grub it points at; the
        // bracket puts it back as it was.
        const uint8_t uFlags = pHelper->GetFlags();
        pHelper->SetFlags(static_cast<uint8_t>(uFlags | GrubSelectHelper::kFlag_Enabled));
        // Joined to the simulation before Start moves the helper, so that what Start changes falls
        // inside the bracket. The flags are saved and put back by hand around it.
        if (AISimulationManager* pSim = AISimulationManager::GetInstance())
            if (pSim->AddEntity(pHelper))
                pHelper->RegisterProperties();
        pHelper->Start(nTeam, pGrub->GetUnitIndex());
        uPresses = pHelper->CountSteps(nBest);
        pHelper->SetFlags(uFlags);
    }
    static const uint32_t kCycle[3] = {kAICommand_Pad_PressGrubSelectCycle, kAICommand_Wait_OneSecond,
                                       kAICommand_Pad_ReleaseGrubSelectCycle};
    // Each press is held for a second and then let go. Two presses run as wait, press, wait,
    // release, press, wait, release: the wait pushed after the loop runs first.
    for (uint32_t u = 0; u < uPresses; ++u)
        PushSequence(kCycle, 3);
    m_Stack.Push(kAICommand_Wait_OneSecond);
}

// ---- The turn logic's calls ---------------------------------------------------------------

void AIProcessor::StartTurn()
{
    // Clears what the last turn left behind. The dig figures matter as a group: a distance of 0
    // marks that no sample has been taken yet, and the two counters are reset nowhere else, so a
    // torch starts its counts afresh only with a new turn.
    m_fDigDistance = 0.0f;
    m_fDigInfluence = 0.0f;
    m_uDigStalls = 0;
    m_uDigDrops = 0;
    m_uEscapeAttempts = 0;
    m_bGrubSwitched = 0;
    m_abWatcher[0] = m_abWatcher[1] = m_abWatcher[2] = 0;
    m_bKeepNodes = 0;
    m_uElapsed = 0;
    m_bThinkLimitSet = false;
    m_Record = TurnRecord();
    m_bRecording = true;
    m_bNoTarget = false;
    if (const BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        m_Record.m_uTeam = pTurn->GetTeamIndex();
    if (const Grub* pGrub = CurrentGrub())
        m_Record.m_uGrub = uint32_t(pGrub->GetUnitIndex());
    m_Record.m_uTurnSteps = uint32_t(TurnSeconds() * 1000.0f) / kStepMs;
    ShowThinking(true);
    if (AIShotMan* pShots = AIShotMan::GetInstance())
    {
        SetShotPhase(pShots, AIShotMan::kFirstShot);
        if (AIMan* pAi = AIMan::GetInstance())
            pShots->SetCpuLevel(uint32_t(pAi->GetCpuLevel()));
    }
    ReleaseInputs(false);
    ResetShotSearch();
    if (Grub* pGrub = CurrentGrub())
        pGrub->SelectEquipment(kEquip_Nothing);
    const AIShotMan* pShots = AIShotMan::GetInstance();
    // A provisional limit from the whole turn time. As m_bThinkLimitSet is false, the first
    // PickEquip replaces it with one taken from the time then left.
    m_fThinkLimit = ComputeThinkLimit(TurnSeconds(), pShots ? pShots->GetTimeOut() : 0.0f);
    // The last program must have run out or been aborted by now, because the words below go on top
    // of whatever the stack holds and leftovers would run after the shot.
    QOR_CHECK(m_Stack.IsEmpty(), "!\"AIProcessor::StartTurn() - Stack not empty!\"");
    // Pushed in reverse: the turn runs AssessSituation, CrateSearch, FindBestShot, CancelHotseat
    // and TakeShot. The hot seat is dismissed only after the thinking, just before the shot.
    m_Stack.Push(kAICommand_Shot_TakeShot);
    m_Stack.Push(kAICommand_Pad_CancelHotseat);
    m_Stack.Push(kAICommand_Think_FindBestShot);
    m_Stack.Push(kAICommand_Think_CrateSearch);
    m_Stack.Push(kAICommand_Think_AssessSituation);
}

// The fixed step of the turn. It runs one word at most, so a word that pops itself at once still
// costs a whole step; the key timings in the programs are built on that.
void AIProcessor::LogicUpdate()
{
    // Counted before the stack is looked at, so the turn's time goes on even when there is no
    // program. The walk budget and the 7000 ms retry in PickEquip read it.
    m_uElapsed += kStepMs;
    if (m_bRecording)
        ++m_Record.m_uSteps;
    if (m_Stack.IsEmpty())
        return;
    if (IsDying(CurrentGrub()))
    {
        Abort();
        return;
    }
    const uint32_t uCommand = m_Stack.Peek();
    m_uCurrentCommand = uCommand;
    switch (GetAICommandGroup(uCommand))
    {
    case kAICommandGroup_None:
        QOR_CHECK(false, "!\"AIProcessor::LogicUpdate - Command is not a command, probable stack error\"");
        break;
    case kAICommandGroup_Wait:
    case kAICommandGroup_Move:
    case kAICommandGroup_Pad:
    case kAICommandGroup_Shot:
        if (s_pfnCommandLog)
            s_pfnCommandLog(uCommand);
        if (GetAICommandGroup(uCommand) == kAICommandGroup_Wait)
            RunWait(uCommand);
        else if (GetAICommandGroup(uCommand) == kAICommandGroup_Move)
            RunMove(uCommand);
        else if (GetAICommandGroup(uCommand) == kAICommandGroup_Pad)
            RunPad(uCommand);
        else
            RunShot(uCommand);
        break;
    default:
        // A Think word waits for the thinking pass; the grub ponders
        // until its shot has started.
        ShowThinking(m_bThinkingShown == 0);
        return;
    }
    m_uPreviousCommand = m_uCurrentCommand;
}

// Runs Think words one after another until the work allowance is spent, the stack is empty or
// another kind of word comes up, which is left to LogicUpdate. The allowance is asked about after
// a word, so a waiting Think word gets at least one run per update. The return value is 33 in all
// cases.
int32_t AIProcessor::ThinkUpdate()
{
    if (m_Stack.IsEmpty())
        return 33;
    if (IsDying(CurrentGrub()))
    {
        Abort();
        return 33;
    }
    AISimulationManager* pSim = AISimulationManager::GetInstance();
    for (bool bCounted = false;; bCounted = true)
    {
        const uint32_t uCommand = m_Stack.Peek();
        if (GetAICommandGroup(uCommand) != kAICommandGroup_Think)
            return 33;
        // One update counts as one thinking step in the record, however many words it runs; the
        // loop sets bCounted after the first.
        if (!bCounted && m_bRecording)
            ++m_Record.m_uThinkSteps;
        m_uCurrentCommand = uCommand;
        if (s_pfnCommandLog)
            s_pfnCommandLog(uCommand);
        if (s_pfnThinkObserver)
            s_pfnThinkObserver(false);
        if (pSim)
        {
            // An item's tests list its gadget in the snapshot.
            pSim->SetEquipUnderTest(uCommand == kAICommand_Think_TestEquip ? int32_t(m_Stack.Peek(-1)) : -1);
            // Each word gets a bracket and a snapshot of its own, so trials work on the simulated
            // world and the next word starts from the real one. Results that must last are kept
            // outside it, in the stack, the shot and node stores and this object's members.
            pSim->BeginSimulation();
            pSim->TakeSnapshot();
        }
        RunThink(uCommand);
        if (pSim)
            pSim->EndSimulation();
        if (s_pfnThinkObserver)
            s_pfnThinkObserver(true);
        m_uPreviousCommand = m_uCurrentCommand;
        if (SpendWork() || m_Stack.IsEmpty())
            return 33;
    }
}

// Drops the program and whatever the search, the path and the rope had under way, but leaves the
// turn's figures and the phase setter alone. It can be called at any point of a word, which must
// then return at once without popping: its own words are already gone.
void AIProcessor::Abort()
{
    m_Stack.Reset();
    const int32_t nTeam = CurrentTeam();
    // Only a computer team's keys are released; on a person's turn the pad is not touched.
    if (nTeam >= 0 && MatchSpec::IsTeamCpu(uint32_t(nTeam)))
        ReleaseInputs(true);
    ResetShotSearch();
    ShowThinking(false);
    if (AIAStarMan* pAStar = AIAStarMan::GetInstance())
        pAStar->Reset();
    if (AIRopeMan* pRope = AIRopeMan::GetInstance())
        pRope->Restart();
}

// Starts over after a move went wrong: a first shot is searched again, a second shot gets a new
// target, and after the shot only a retreat is left. Outside the turn it stops at the Abort and
// plans nothing.
void AIProcessor::Replan()
{
    Abort();
    if (!m_bInTurn)
        return;
    // With the limit at 0 and marked as set, PickEquip does not work it out again, and its test of
    // the time left cannot succeed while that time is 0 or more. The new search then ends by its
    // other conditions.
    m_fThinkLimit = 0.0f;
    m_bThinkLimitSet = true;
    const AIShotMan* pShots = AIShotMan::GetInstance();
    switch (pShots ? pShots->GetShotPhase() : AIShotMan::kFirstShot)
    {
    case AIShotMan::kFirstShot:
        m_Stack.Push(kAICommand_Shot_TakeShot);
        // With walking time left the whole search runs, movement included. Without it the Redo
        // word skips the movement search and looks for shots from the grub's present place.
        m_Stack.Push(GetWalkBudget() > 0 ? kAICommand_Think_FindBestShot : kAICommand_Think_RedoFindBestShot);
        m_Stack.Push(kAICommand_Wait_GrubIdle);
        break;
    case AIShotMan::kSecondShot:
        m_Stack.Push(kAICommand_Shot_TakeShot);
        m_Stack.Push(kAICommand_Think_FindNextShot);
        m_Stack.Push(kAICommand_Wait_GrubIdle);
        break;
    default:
        m_Stack.Push(kAICommand_Think_RetreatQuick);
        break;
    }
}

// Spreads a movement search over many updates. The Think word stays on the stack while this
// returns false and is popped when it returns true, so callers push their next words only after
// true. With no node store or grub it also pops and returns true, which is why callers still test
// pNodes.
bool AIProcessor::RunSearch(uint32_t uLimit, uint32_t uBudget)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    AISimulationManager* pSim = AISimulationManager::GetInstance();
    Grub* pGrub = CurrentGrub();
    if (!pNodes || !pGrub)
    {
        m_Stack.Pop();
        return true;
    }
    // The first run only starts the search at the grub's position and returns false; discovery
    // begins with the next run.
    if (IsFirstExecution())
    {
        float x = 0.0f, y = 0.0f;
        GrubPosition(pGrub, &x, &y);
        pNodes->Start(uLimit, x, y, uBudget);
        // The grub as the search starts from it: later executions begin
        // from here, whatever the earlier steps did to it.
        if (pSim)
            pSim->SaveCurrentGrub();
        return false;
    }
    // The bracket undoes what a search step did to the grub, so the grub is saved at the end of a
    // run and restored at the start of the next. Without the pair each update would go on from the
    // real grub instead of where the search had left it.
    if (pSim)
        pSim->RestoreCurrentGrub();
    for (;;)
    {
        if (SpendWork())
        {
            if (pSim)
                pSim->SaveCurrentGrub();
            return false;
        }
        if (pNodes->UpdateDiscovery())
        {
            m_Stack.Pop();
            return true;
        }
    }
}

// Closes the record and tells how the turn ended. The first call after StartTurn returns true and
// later ones false, so a turn is reported once. The tests go by rank: a played item first, then a
// turn taken away, then no target, and only then whether the word on top was a Think word.
bool AIProcessor::FinishTurnRecord(TurnRecord* pOut)
{
    if (!m_bRecording)
        return false;
    m_bRecording = false;
    if (m_Record.m_nItem >= 0)
        m_Record.m_uEnd = TurnRecord::kEnd_Played;
    else if (m_Record.m_bTaken)
        m_Record.m_uEnd = TurnRecord::kEnd_TurnTaken;
    else if (m_bNoTarget)
        m_Record.m_uEnd = TurnRecord::kEnd_NoTarget;
    else if (!m_Stack.IsEmpty() && GetAICommandGroup(m_Stack.Peek()) == kAICommandGroup_Think)
        m_Record.m_uEnd = TurnRecord::kEnd_Thinking;
    else
        m_Record.m_uEnd = TurnRecord::kEnd_Acting;
    if (pOut)
        *pOut = m_Record;
    return true;
}

// Writes one line into the caller's buffer, in two parts. A null or zero-sized buffer is left
// alone.
void AIProcessor::FormatTurnRecord(const TurnRecord& r, char* pszOut, uint32_t uSize)
{
    if (!pszOut || uSize == 0)
        return;
    // Multiplied in 64 bits so that a large step count cannot overflow. 300 thinking steps out of
    // 900 give 33; with no steps the share is 0 rather than a division by zero.
    const uint32_t uShare = r.m_uSteps ? uint32_t(uint64_t(r.m_uThinkSteps) * 100u / r.m_uSteps) : 0u;
    const char* pszItem = r.m_nItem >= 0 ? EquipEnum::GetEquipName(r.m_nItem) : "-";
    const int n = std::snprintf(pszOut, uSize, "AITurn team %u grub %u item %s damage %.0f think %u of %u steps (%u%%) ",
                                r.m_uTeam, r.m_uGrub, pszItem ? pszItem : "-", double(r.m_fPredictedDamage),
                                r.m_uThinkSteps, r.m_uSteps, uShare);
    // When the first part fails or does not fit, nothing more is added. This also keeps uSize - n
    // from wrapping round in the calls below.
    if (n < 0 || uint32_t(n) >= uSize)
        return;
    static const char* const kEnds[] = {"", "played nothing: still thinking", "played nothing: still acting",
                                        "played nothing: no target", "played nothing: the turn was taken first"};
    // The texts are looked up by the end's value, so kEnds must follow the order of the kEnd_
    // values. A value outside the table reads as entry 2, still acting.
    if (r.m_uEnd == TurnRecord::kEnd_Played)
        std::snprintf(pszOut + n, uSize - uint32_t(n), "played at step %u of %u", r.m_uPlayedAtStep, r.m_uTurnSteps);
    else
        std::snprintf(pszOut + n, uSize - uint32_t(n), "%s", kEnds[r.m_uEnd < 5 ? r.m_uEnd : 2]);
}

// ---- Pushing programs --------------------------------------------------------------------

void AIProcessor::PushSequence(const uint32_t* puRun, uint32_t uCount)
{
    // Given in the order the words run: the last runs last, so it goes in
    // first.
    for (uint32_t u = uCount; u > 0; --u)
        m_Stack.Push(puRun[u - 1]);
}

// Turns a node of the finished search into a program of moves. For a path 0, 3, 7 it pushes 7 with
// its move and then 3 with its move, so the move to 3 runs first. Each move finds its node number
// right beneath it. Not for a grub that may not move.
void AIProcessor::PushPath(int32_t nNode)
{
    QOR_CHECK(!IsArtilleryMode(), "!GrubMan::GetInstance()->GetCurrentGrub()->IsInArtilleryMode()");
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes)
        return;
    // From the target back to the root: the moves nearest the root run
    // first, and a parachute is taken just before the move that needs it.
    uint32_t uGuard = 0;
    // Node 0 is the root, where the grub stands, and needs no move. The guard ends the climb after
    // kMaxNodes steps even if the parents should form a ring.
    while (nNode > 0 && uGuard++ < AINodeMan::kMaxNodes)
    {
        const uint32_t uCommand = GetAIMoveCommand(uint32_t(pNodes->GetMove(nNode)));
        if (uCommand == 0)
            break;
        m_Stack.Push(uint32_t(nNode));
        m_Stack.Push(uCommand);
        // Pushed after the move, so it runs directly before it.
        if (pNodes->GetNodeNeedsParachute(nNode))
            m_Stack.Push(kAICommand_Shot_SelectParachute);
        nNode = pNodes->GetParent(nNode);
    }
    // The walk's settle count starts anew with the path and measures from where the grub is now,
    // not from the last walk's sample.
    m_uStuck = 0;
    m_bStopped = 0;
    m_uWalkSteps = 0;
    if (Grub* pGrub = CurrentGrub())
        GrubPosition(pGrub, &m_afLastSample[0], &m_afLastSample[1]);
}

// Checks that the grub arrived and removes the small error. Within kNodeTolerance on both axes it
// is set exactly on the node, so that the next move starts where the search assumed; farther off
// the answer is false and the move words replan.
bool AIProcessor::PlaceOnNode(int32_t nNode)
{
    Grub* pGrub = CurrentGrub();
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pGrub || !pNodes)
        return false;
    float nx = 0.0f, ny = 0.0f, gx = 0.0f, gy = 0.0f;
    pNodes->GetNodePosition(nNode, &nx, &ny);
    GrubPosition(pGrub, &gx, &gy);
    if (std::fabs(gx - nx) > kNodeTolerance || std::fabs(gy - ny) > kNodeTolerance)
        return false;
    AvatarHandle& h = pGrub->GetAvatar();
    if (h.IsValid())
    {
        PhysicsAvatar& a = h.GetAvatar();
        // Both the present and the new position are set, so the avatar does not carry an old
        // target position away from the node.
        a.m_vPos = XVector2f{nx, ny};
        a.m_vNewPos = a.m_vPos;
    }
    return true;
}

// ---- Pad ------------------------------------------------------------------------------

void AIProcessor::RunPad(uint32_t uCommand)
{
    // The subtraction is unsigned: a word below PressLeft wraps to a huge row and fails the same
    // range check as one past the end.
    const uint32_t uRow = uCommand - kAICommand_Pad_PressLeft;
    // Popped before anything is pushed, so the hot seat's two words land on top of the rest of the
    // program.
    m_Stack.Pop();
    if (!QOR_CHECK(uRow < kPadCount, "!\"AIProcessor::SwitchGroupPAD - Invalid command\""))
        return;
    if (uCommand == kAICommand_Pad_CancelHotseat)
    {
        // A one-step press of Left dismisses the hot seat; outside it
        // there is nothing to dismiss.
        if (m_bHotSeat)
        {
            // The release goes in first and therefore runs second, one step after the press.
            m_Stack.Push(kAICommand_Pad_ReleaseLeft);
            m_Stack.Push(kAICommand_Pad_PressLeft);
        }
        return;
    }
    SetSlot(kPadRows[uRow].uSlot, kPadRows[uRow].fValue);
    if (uCommand == kAICommand_Pad_PressGrubSelectCycle)
        ShowThinking(false);
}

// ---- Wait -----------------------------------------------------------------------------

void AIProcessor::RunWait(uint32_t uCommand)
{
    // One timer serves all the waits, so it must be cleared when a wait begins or it would start
    // with the last one's time.
    if (IsFirstExecution())
        m_uWaitTimer = 0;
    Grub* pGrub = CurrentGrub();
    // The grub-idle family: done once the condition holds; a grub that
    // never settles is given up on after the time-out, unless it is still
    // recovering from a fall.
    auto WaitIdle = [&](bool bDone, uint32_t uLimit, bool bRecoveringExtends) {
        // Giving up pops the word just as success does: the program goes on either way, and a move
        // that went wrong is caught later by its CheckResult. The timer grows by one step per run.
        if (bDone)
        {
            m_Stack.Pop();
            return;
        }
        if (m_uWaitTimer > uLimit && !(bRecoveringExtends && pGrub && pGrub->IsInState(kGrubState_Recovering)))
        {
            QOR_CHECK(false, "!\"Timeout while waiting for grub to go idle\"");
            m_Stack.Pop();
            return;
        }
        m_uWaitTimer += kStepMs;
    };
    switch (uCommand)
    {
    case kAICommand_Wait_GrubIdle:
    case kAICommand_Wait_GrubIdle_ReleaseInputs:
    {
        if (!QOR_CHECK(pGrub != nullptr, "pAIGrub"))
        {
            m_Stack.Pop();
            return;
        }
        const bool bStable = pGrub->IsInState(kGrubState_Stable);
        if (bStable && uCommand == kAICommand_Wait_GrubIdle_ReleaseInputs)
            ReleaseInputs(true);
        WaitIdle(bStable, kGrubIdleTimeoutMs, true);
        return;
    }
    case kAICommand_Wait_FacingRight:
    case kAICommand_Wait_FacingLeft:
    {
        const int32_t nWanted = uCommand == kAICommand_Wait_FacingRight ? 1 : 0;
        const bool bFacing = pGrub && pGrub->GetFacing() == nWanted;
        if (bFacing)
            ReleaseInputs(true);
        WaitIdle(bFacing, kGrubIdleTimeoutMs, true);
        return;
    }
    case kAICommand_Wait_Backflip:
        WaitIdle(pGrub && pGrub->IsInState(kGrubState_Stable), kBackflipTimeoutMs, false);
        return;
    case kAICommand_Wait_DetonationTime:
    {
        // The time is the shot's fuse less 66 ms, so a fuse of 3 s waits until 2934 ms have been
        // counted. In the Yak's program this separates the two presses of Fire. Without a shot the
        // time is 0 and the word ends at once.
        const AIShot* pShot = BestShot();
        const float fDetonation = pShot ? pShot->m_fFuseTime * 1000.0f - 66.0f : 0.0f;
        if (static_cast<float>(m_uWaitTimer) >= fDetonation)
            m_Stack.Pop();
        m_uWaitTimer += kStepMs;
        return;
    }
    case kAICommand_Wait_OneSecond:
        if (m_uWaitTimer >= kOneSecondMs)
            m_Stack.Pop();
        else
            m_uWaitTimer += kStepMs;
        return;
    // Both words pop at once and last exactly the step they run in. Three of them between a press
    // and a release hold the key three steps longer.
    case kAICommand_Wait_EquipDeployed:
    case kAICommand_Wait_OneUpdate:
        m_Stack.Pop();
        return;
    // The watcher goes to whatever gadget is current in this step, so the item must have been
    // selected earlier in the program. Without a gadget the word is dropped and nothing is
    // attached.
    case kAICommand_Wait_AttachGadgetWatcher:
        if (GadgetMan* pGadgets = GadgetMan::GetInstance())
            if (BaseGadget* pGadget = pGadgets->GetCurrentGadget())
                pGadget->SetGadgetWatcher(&m_Watcher);
        m_Stack.Pop();
        return;
    case kAICommand_Wait_GadgetResponded:
        // The flag is used up when read. A program that waits twice, as the BomberBird's does,
        // needs a new response for the second wait.
        if (m_abWatcher[0])
        {
            m_abWatcher[0] = 0;
            m_Stack.Pop();
        }
        else if (m_uWaitTimer >= kGadgetResponseTimeoutMs)
            m_Stack.Pop(); // given up on: the program plays on
        else
            m_uWaitTimer += kStepMs;
        return;
    // This wait and Wait_InTurn have no time-out: they hold the program until their flag changes.
    // The shotgun uses Wait_InTurn between its two barrels.
    case kAICommand_Wait_GrubSelectReady:
        if (!m_bGrubSelectionPending)
            m_Stack.Pop();
        return;
    case kAICommand_Wait_InTurn:
        if (m_bInTurn)
            m_Stack.Pop();
        return;
    default:
        QOR_CHECK(false, "!\"AIProcessor::SwitchGroupWAIT - Invalid command\"");
        m_Stack.Pop();
        return;
    }
}

// ---- Move -----------------------------------------------------------------------------

void AIProcessor::SampleWalk()
{
    // The walk's settle count: a grub standing still on something counts
    // up; one sliding starts over; otherwise every sixth step compares how
    // far it walked with how far it should have.
    Grub* pGrub = CurrentGrub();
    if (!pGrub)
        return;
    float x = 0.0f, y = 0.0f;
    GrubPosition(pGrub, &x, &y);
    const bool bContact = (pGrub->GetData().m_FlagsA & kGrubA_InContact) != 0;
    if (pGrub->IsInState(kGrubState_Stable) && bContact)
    {
        // Standing still counts one per step here, while the distance test below adds six at a
        // time because it looks only at every sixth step.
        ++m_uStuck;
        ++m_uWalkSteps;
        return;
    }
    if (pGrub->IsInState(kGrubState_Sliding))
    {
        m_uStuck = 0;
        m_uWalkSteps = 0;
        return;
    }
    if (++m_uWalkSteps % 6 != 0)
        return;
    // s is the way walked in one step of 33 ms. For a speed of 30 it is 0.99, so the grub must
    // have moved more than about 1.4 since the last sample to clear the count; six full steps
    // would be about 5.9. The squares make the test the same in both directions.
    const float s = GrubClassValue(pGrub, "WalkSpeed") * 0.033f;
    const float dx = x - m_afLastSample[0];
    if (dx * dx > 2.0f * s * s)
        m_uStuck = 0;
    else
        m_uStuck += 6;
    m_afLastSample[0] = x;
    m_afLastSample[1] = y;
}

// Walks to the node named beneath the word. The key is held while the grub is still inside the
// parent node, then let go, and the word waits until the settle count shows the grub standing. It
// ends by setting the grub on the node, or by replanning when it missed.
void AIProcessor::RunWalk(uint32_t uCommand, float fDirection)
{
    Grub* pGrub = CurrentGrub();
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pGrub || !pNodes)
    {
        m_Stack.Pop(2);
        return;
    }
    float gx = 0.0f, gy = 0.0f;
    GrubPosition(pGrub, &gx, &gy);
    if (IsFirstExecution())
    {
        m_uStuck = 0;
        m_bStopped = 0;
        m_afLastSample[0] = gx;
        m_afLastSample[1] = gy;
    }
    SetSlot(AIGrubMan::kSlot_WalkLeftRight, fDirection);
    const int32_t nNode = int32_t(m_Stack.Peek(-1));
    const int32_t nParent = pNodes->GetParent(nNode);
    float nx = 0.0f, ny = 0.0f;
    pNodes->GetNodePosition(nNode, &nx, &ny);
    // A blast at the node or its parent, or a gadget carrying the grub, moves it in ways the walk
    // did not cause. The tests for being stuck or too far are then left out.
    const bool bBlasted = pNodes->GetNodeWasBlasted(nNode) || (nParent >= 0 && pNodes->GetNodeWasBlasted(nParent)) ||
                          pGrub->IsInState(kGrubState_OnGadget);
    if (!bBlasted)
    {
        // Too far means beyond the node by more than the tolerance in the walking direction: going
        // right to a node at x 100, past 100 + kNodeTolerance.
        const bool bPast = fDirection < 0.0f ? gx < nx - kNodeTolerance : gx > nx + kNodeTolerance;
        if (m_uStuck > kMaxStuck || bPast)
        {
            // Replan has emptied the stack, so the word returns without popping its own two
            // entries; popping here would eat into the new program.
            Replan();
            return;
        }
    }
    if (nParent >= 0 && pNodes->IsInsideNode(nParent, gx, gy))
        return;
    SetSlot(AIGrubMan::kSlot_WalkLeftRight, 0.0f);
    // Out of the parent node with the key released, but not yet at rest. The word stays and looks
    // again next step.
    if (m_uStuck <= 1)
        return;
    // Takes off the walk and its node number together, leaving the next word on top.
    m_Stack.Pop(2);
    // The next node the same way: walk on without a pause. A walk that was
    // the program's last command leaves the stack empty: nothing to peek.
    if (!m_Stack.IsEmpty() && m_Stack.Peek() == uCommand)
        return;
    SetSlot(AIGrubMan::kSlot_WalkLeftRight, 0.0f);
    if (!PlaceOnNode(nNode))
        Replan();
}

// Replaces the move by the key presses for it and a CheckResult that keeps the node number. The
// jump key is held over three extra steps, then the program waits for the grub to settle.
void AIProcessor::RunJump(uint32_t uCommand, bool bRight)
{
    const uint32_t uNode = m_Stack.Peek(-1);
    m_Stack.Pop(2);
    Grub* pGrub = CurrentGrub();
    m_Stack.Push(uNode);
    m_Stack.Push(kAICommand_Move_CheckResult);
    const uint32_t kJump[] = {kAICommand_Pad_PressSquare, kAICommand_Wait_OneUpdate,   kAICommand_Wait_OneUpdate,
                              kAICommand_Wait_OneUpdate,  kAICommand_Pad_ReleaseSquare, kAICommand_Wait_GrubIdle};
    PushSequence(kJump, 6);
    // A grub that faces the wrong way turns first: the turn is pushed last and so runs before the
    // jump. A facing of 1 is right.
    if (pGrub && pGrub->GetFacing() != (bRight ? 1 : 0))
    {
        const uint32_t kTurn[] = {bRight ? kAICommand_Pad_PressRight : kAICommand_Pad_PressLeft,
                                  kAICommand_Wait_OneUpdate,
                                  kAICommand_Wait_OneUpdate,
                                  kAICommand_Wait_OneUpdate,
                                  bRight ? kAICommand_Pad_ReleaseRight : kAICommand_Pad_ReleaseLeft,
                                  kAICommand_Wait_GrubIdle};
        PushSequence(kTurn, 6);
    }
}

// Like the jump, it ends in a CheckResult for the same node. The turn before it waits for the
// facing itself instead of a fixed number of steps, because the flip's direction key is chosen as
// the opposite of that facing.
void AIProcessor::RunBackflip(uint32_t uCommand, bool bFacingRight)
{
    const uint32_t uNode = m_Stack.Peek(-1);
    m_Stack.Pop(2);
    Grub* pGrub = CurrentGrub();
    m_Stack.Push(uNode);
    m_Stack.Push(kAICommand_Move_CheckResult);
    // A double jump with the opposite direction held flips backwards.
    const uint32_t kFlip[] = {kAICommand_Pad_PressSquare,
                              kAICommand_Pad_ReleaseSquare,
                              kAICommand_Pad_PressSquare,
                              kAICommand_Pad_ReleaseSquare,
                              bFacingRight ? kAICommand_Pad_PressLeft : kAICommand_Pad_PressRight,
                              kAICommand_Wait_GrubIdle_ReleaseInputs,
                              kAICommand_Wait_OneUpdate,
                              kAICommand_Wait_OneUpdate};
    PushSequence(kFlip, 8);
    if (pGrub && pGrub->GetFacing() != (bFacingRight ? 1 : 0))
    {
        const uint32_t kTurn[] = {bFacingRight ? kAICommand_Pad_PressRight : kAICommand_Pad_PressLeft,
                                  bFacingRight ? kAICommand_Wait_FacingRight : kAICommand_Wait_FacingLeft,
                                  bFacingRight ? kAICommand_Pad_ReleaseRight : kAICommand_Pad_ReleaseLeft,
                                  kAICommand_Wait_GrubIdle};
        PushSequence(kTurn, 4);
    }
}

void AIProcessor::RunMove(uint32_t uCommand)
{
    // Sampled before the word runs, so the settle count that the walk, jet pack and landing words
    // rely on is up to date. A walk or jet pack that begins in this step then clears it again.
    SampleWalk();
    AINodeMan* pNodes = AINodeMan::GetInstance();
    Grub* pGrub = CurrentGrub();
    switch (uCommand)
    {
    case kAICommand_Move_WalkLeft:
        RunWalk(uCommand, -1.0f);
        return;
    case kAICommand_Move_WalkRight:
        RunWalk(uCommand, 1.0f);
        return;
    case kAICommand_Move_JumpLeft:
    case kAICommand_Move_JumpRight:
        RunJump(uCommand, uCommand == kAICommand_Move_JumpRight);
        return;
    case kAICommand_Move_BackflipFacingLeft:
    case kAICommand_Move_BackflipFacingRight:
        RunBackflip(uCommand, uCommand == kAICommand_Move_BackflipFacingRight);
        return;
    case kAICommand_Move_CheckResult:
    {
        if (IsFirstExecution())
            m_uLandingSteps = 0;
        // A grub that never comes to rest where it can walk (on a slope it
        // slides down, on an object) is taken as it is after the grub-idle
        // time-out: the move is checked, and replanned when it missed.
        if (pGrub && ++m_uLandingSteps <= kMaxLandingSteps &&
            (!(pGrub->GetData().m_FlagsA & kGrubA_OnWalkableGround) || !pGrub->IsInState(kGrubState_Stable) ||
             pGrub->IsInState(kGrubState_OnGadget)))
            return;
        // The node number pushed by RunJump or RunBackflip. It is read before the pop removes it
        // along with the word.
        const int32_t nNode = int32_t(m_Stack.Peek(-1));
        m_Stack.Pop(2);
        if (!PlaceOnNode(nNode))
            Replan();
        return;
    }
    case kAICommand_Move_JetPack:
    {
        if (IsFirstExecution())
        {
            m_uStuck = 0;
            m_bStopped = 0;
            if (pGrub)
                GrubPosition(pGrub, &m_afLastSample[0], &m_afLastSample[1]);
        }
        const AIAStarMan* pAStar = AIAStarMan::GetInstance();
        // The flight is over when the path has been used up, is missing, or the grub has been
        // stuck for more than ten counts. The jet pack's program then presses Fire again and waits
        // for the grub to settle.
        if (!pAStar || pAStar->GetPath().IsEmpty() || m_uStuck > 10)
            m_Stack.Pop();
        return;
    }
    case kAICommand_Move_Rope:
        if (IsFirstExecution())
            if (AIRopeMan* pRope = AIRopeMan::GetInstance())
                pRope->Restart();
        m_Stack.Pop();
        return;
    case kAICommand_Move_ShotWalk:
    {
        // Popped before the path is pushed, so the moves lie above the rest of the weapon's
        // program: the grub walks first and selects the item on arrival.
        m_Stack.Pop();
        const AIShot* pShot = BestShot();
        if (!pShot || !pNodes)
            return;
        const int32_t nNode = pShot->m_Node;
        if (!QOR_CHECK(nNode != AINodeMan::kInvalidNodeId,
                       "(uNodeId != AINodeMan::kInvalidNodeId) && \"AIProcessor::SwitchGroupSHOT() - Invalid Node!\"") ||
            !QOR_CHECK(nNode >= 0 && uint32_t(nNode) < pNodes->GetNumNodes(),
                       "uNodeId < AINodeMan::GetInstance()->GetNumNodes()"))
            return;
        // Node 0 is the place the grub already stands on; nothing is pushed and the program goes
        // straight on.
        if (nNode != 0)
            PushPath(nNode);
        return;
    }
    case kAICommand_Move_RetreatWalk:
    case kAICommand_Move_CrateWalk:
    {
        m_Stack.Pop();
        if (!pNodes)
            return;
        // Picks from the scores given by the Think word that ran before: for crates, for danger or
        // the full scoring. The walk itself knows nothing of the reason.
        const int32_t nBest = pNodes->SelectBestNode();
        if (nBest <= 0)
        {
            // Staying put after a crate search: the nodes found are still
            // good for the shot search.
            if (uCommand == kAICommand_Move_CrateWalk)
                m_bKeepNodes = 1;
            return;
        }
        if (uCommand == kAICommand_Move_CrateWalk)
            ShowThinking(false);
        PushPath(nBest);
        return;
    }
    case kAICommand_Move_Dig:
    {
        const AIShot* pShot = BestShot();
        if (!pShot || !pGrub)
        {
            m_Stack.Pop();
            return;
        }
        float x = 0.0f, y = 0.0f;
        GrubPosition(pGrub, &x, &y);
        const float dx = pShot->m_afTargetPosition[0] - x;
        const float dy = pShot->m_afTargetPosition[1] - y;
        const float d = std::sqrt(dx * dx + dy * dy);
        bool bStop = false;
        // The first sample is skipped, as 0 means no distance yet. Each later step that brings the
        // grub no nearer to the target counts, and the seventh ends the digging. The steps need
        // not follow one another, since progress does not clear the count.
        if (m_fDigDistance != 0.0f && !(d < m_fDigDistance))
            ++m_uDigStalls;
        if (m_uDigStalls > 6)
            bStop = true;
        m_fDigDistance = d;
        const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
        const float v = pMap ? static_cast<float>(pMap->GetValue(x, y, 9)) : 0.0f;
        // Counts the steps whose previous influence was above 50. From the third on, a sudden fall
        // also ends the digging: with 70 a step ago and 45 now the drop is 25, more than 20, so it
        // stops.
        if (m_fDigInfluence > 50.0f)
            ++m_uDigDrops;
        if (m_uDigDrops > 2 && m_fDigInfluence - v > 20.0f)
            bStop = true;
        m_fDigInfluence = v;
        if (bStop)
        {
            // A second press of Fire ends the digging.
            m_Stack.Pop();
            m_Stack.Push(kAICommand_Pad_ReleaseCross);
            m_Stack.Push(kAICommand_Pad_PressCross);
        }
        return;
    }
    default:
        QOR_CHECK(false, "!\"AIProcessor::SwitchGroupMOVE - Invalid command\"");
        m_Stack.Pop();
        return;
    }
}

// ---- Shot -----------------------------------------------------------------------------

void AIProcessor::RunShot(uint32_t uCommand)
{
    Grub* pGrub = CurrentGrub();
    GadgetMan* pGadgets = GadgetMan::GetInstance();
    UISettings* pSettings = UISettings::GetInstance();
    AIShotMan* pShots = AIShotMan::GetInstance();
    switch (uCommand)
    {
    case kAICommand_Shot_SelectEquip:
    case kAICommand_Shot_SelectPassTurn:
    case kAICommand_Shot_SelectParachute:
    {
        // Popped even when no shot is selected, so a missing shot skips the selection and the
        // program moves on.
        m_Stack.Pop();
        int32_t EquipID = uCommand == kAICommand_Shot_SelectPassTurn ? kEquip_PassTurn : kEquip_Parachute;
        if (uCommand == kAICommand_Shot_SelectEquip)
        {
            const AIShot* pShot = BestShot();
            if (!pShot)
                return;
            EquipID = pShot->EquipID;
        }
        if (pGrub)
            pGrub->SelectEquipment(EquipID);
        if (pShots)
            pShots->SetEquipUnderTest(EquipID);
        // Kept for GetFullRetreatLimit. A parachute chosen for a move on the way is overwritten
        // when the weapon is selected after the walk.
        m_LastEquip = EquipID;
        return;
    }
    case kAICommand_Shot_SetFuseTime:
    {
        m_Stack.Pop();
        const AIShot* pShot = BestShot();
        if (!pShot || !pGadgets)
            return;
        // The gadget's own fuse helper picks the setting nearest the
        // shot's fuse time (seconds; the helper keeps milliseconds); the
        // gadget manager then takes its index.
        if (FuseTimeHelper* pFuse = pGadgets->GetFuseTimeHelper())
        {
            pFuse->SelectNearest(static_cast<uint32_t>(std::lround(pShot->m_fFuseTime * 1000.0f)));
            pGadgets->SetFuseIndex(pFuse->GetIndex());
        }
        return;
    }
    case kAICommand_Shot_FaceShotDirection:
    {
        m_Stack.Pop();
        AIShot* pShot = BestShot();
        if (!pShot)
            return;
        if (pGrub && pGrub->GetFacing() != int32_t(pShot->m_Facing))
        {
            const bool bRight = pShot->m_Facing == 1;
            // The key is down for a single step, just enough to turn. The waits on both sides make
            // sure the grub is at rest before the turn and before the aiming that may follow.
            const uint32_t kTurn[] = {kAICommand_Wait_GrubIdle,
                                      bRight ? kAICommand_Pad_PressRight : kAICommand_Pad_PressLeft,
                                      bRight ? kAICommand_Pad_ReleaseRight : kAICommand_Pad_ReleaseLeft,
                                      kAICommand_Wait_GrubIdle};
            PushSequence(kTurn, 4);
        }
        // From here on the shot holds only the size of the angle; its side is given by the facing.
        // Shot_Aim puts the sign back when it sets the angle.
        if (pShot->fAimAngle < 0.0f)
            pShot->fAimAngle = -pShot->fAimAngle;
        return;
    }
    // Turns the aim by key until it passes the shot's angle, then sets the exact value until it
    // stays. For a wanted 30 and a current 50 it holds the slot at 1, releases at 30 or below and
    // sets 30, or -30 when facing left. The word repeats every step until it pops itself.
    case kAICommand_Shot_Aim:
    {
        const AIShot* pShot = BestShot();
        AimAngleHelper* pAim = pGadgets ? pGadgets->GetAimAngleHelper() : nullptr;
        if (!pShot || !pAim || !pGrub)
        {
            m_Stack.Pop();
            return;
        }
        const int32_t nFacing = pGrub->GetFacing();
        // Sizes only, without the sign for the side: a slot value of 1 makes the angle smaller and
        // -1 makes it larger, whichever way the grub faces.
        const float fCurrent = std::fabs(pAim->GetAimAngle(nFacing));
        const float fWanted = std::fabs(pShot->fAimAngle);
        const float fDistance = std::fabs(fWanted - fCurrent);
        if (IsFirstExecution())
        {
            SetSlot(AIGrubMan::kSlot_AimUpDown, fWanted < fCurrent ? 1.0f : -1.0f);
            m_uReleaseSteps = 0;
            m_uAimSteps = 0;
            m_fAimDistance = fDistance;
        }
        else if (GetSlot(AIGrubMan::kSlot_AimUpDown) != 0.0f && fDistance > m_fAimDistance)
        {
            // The key turns the aim away from the shot's angle (the last
            // turn's aim can be left past the end the key turns from):
            // the other way round.
            SetSlot(AIGrubMan::kSlot_AimUpDown, -GetSlot(AIGrubMan::kSlot_AimUpDown));
        }
        m_fAimDistance = fDistance;
        const float fPress = GetSlot(AIGrubMan::kSlot_AimUpDown);
        // Steps are counted only while the key is held, because the test of fPress comes first.
        // The limit keeps an aim that cannot reach the angle from holding the program.
        const bool bPressLimit = fPress != 0.0f && ++m_uAimSteps > kMaxAimSteps;
        // An aim that already equals the wanted angle starts with -1 and is released here in the
        // same run, so the key never gets through a step.
        if (bPressLimit || (fPress > 0.0f && !(fWanted < fCurrent)) || (fPress < 0.0f && !(fWanted > fCurrent)))
            SetSlot(AIGrubMan::kSlot_AimUpDown, 0.0f);
        if (GetSlot(AIGrubMan::kSlot_AimUpDown) == 0.0f)
        {
            // The gadget hears of the release a step later and turns the
            // aim once more: the exact angle is set again until it stays.
            if ((m_uReleaseSteps > 0 && std::fabs(fCurrent - fWanted) < kAimTolerance) ||
                m_uReleaseSteps > kMaxReleaseSteps)
            {
                m_Stack.Pop();
                return;
            }
            pAim->SetAimAngle(nFacing, nFacing == 1 ? fWanted : -fWanted);
            ++m_uReleaseSteps;
        }
        return;
    }
    // Holds Fire until the charge reaches the shot's power, then releases it, which fires the
    // weapon. In between steps the word keeps its place on the stack; the Fire slot tells whether
    // it is still charging.
    case kAICommand_Shot_PowerUp:
    {
        AIShot* pShot = BestShot();
        if (!pShot || !pSettings)
        {
            m_Stack.Pop();
            return;
        }
        if (IsFirstExecution())
        {
            // Applied to the shot once, at the start of the charge. Inside the repeated part the
            // power aimed at would shift from step to step.
            if (pShots)
                pShots->ApplyPowerError(*pShot);
            SetSlot(AIGrubMan::kSlot_Fire, 1.0f);
            m_uReleaseSteps = 0;
            m_uChargeSteps = 0;
        }
        // A charge that never comes up (the gadget did not take the press)
        // is let go, as the power it reached.
        if (GetSlot(AIGrubMan::kSlot_Fire) != 0.0f &&
            (pSettings->GetShotPower() >= pShot->fPower || ++m_uChargeSteps > kMaxChargeSteps))
            SetSlot(AIGrubMan::kSlot_Fire, 0.0f);
        if (GetSlot(AIGrubMan::kSlot_Fire) == 0.0f)
        {
            // The gadget hears of the release a step or more later and
            // charges on (storing its own charge) until then: the exact
            // power is stored again until it stays as set, which means the
            // gadget has fired with it.
            if ((m_uReleaseSteps > 0 && pSettings->GetShotPower() == pShot->fPower) ||
                m_uReleaseSteps > kMaxReleaseSteps)
            {
                m_Stack.Pop();
                return;
            }
            pSettings->SetShotPower(pShot->fPower);
            ++m_uReleaseSteps;
        }
        return;
    }
    case kAICommand_Shot_AdjustAim:
        m_Stack.Pop();
        return;
    case kAICommand_Shot_Target:
    case kAICommand_Shot_SetAirRaidDirection:
    {
        m_Stack.Pop();
        const AIShot* pShot = BestShot();
        TargetHelper* pTarget = pGadgets ? pGadgets->GetTargetHelper() : nullptr;
        if (!pShot || !pTarget)
            return;
        // The target and the strike direction go directly into the target helper; the Pad word
        // that follows in the program confirms them.
        if (uCommand == kAICommand_Shot_Target)
            pTarget->SetPosition(pShot->m_afTargetPosition[0], pShot->m_afTargetPosition[1]);
        else
            pTarget->SetStrikeDirection(pShot->m_uStrikeDirection);
        return;
    }
    case kAICommand_Shot_SetElectromagnetMode:
    {
        m_Stack.Pop();
        const AIShot* pShot = BestShot();
        // The mode is changed with one press of the key, and only when it differs from the side
        // the shot was planned with. A needless press would change it away from the right one.
        if (pShot && pSettings && pSettings->GetMagnetMode() != pShot->m_uSide)
        {
            m_Stack.Push(kAICommand_Pad_ReleaseFuseNext);
            m_Stack.Push(kAICommand_Wait_OneUpdate);
            m_Stack.Push(kAICommand_Pad_PressFuseNext);
        }
        return;
    }
    case kAICommand_Shot_GrubSelectTarget:
    {
        // The helper points at the chosen grub; the select press that
        // follows confirms it.
        m_Stack.Pop();
        const AIShot* pShot = BestShot();
        GadgetMan* pGadgets = GadgetMan::GetInstance();
        if (pShot && pShot->m_pTargetGrub && pGadgets)
            pGadgets->SelectGrub(pShot->m_pTargetGrub->GetTeamIndex(), pShot->m_pTargetGrub->GetUnitIndex());
        return;
    }
    case kAICommand_Shot_TakeShot:
    case kAICommand_Shot_TakeSecondShot:
        m_Stack.Pop();
        TakeShot(uCommand == kAICommand_Shot_TakeSecondShot);
        return;
    default:
        QOR_CHECK(false, "!\"AIProcessor::SwitchGroupSHOT - Invalid command\"");
        m_Stack.Pop();
        return;
    }
}

// Turns the selected shot into the key presses of its weapon. The calling word is already popped,
// so the pushed program is what runs next. Programs that can retreat end in a Think_Retreat word;
// others end with the last press or hand on to a new search.
void AIProcessor::TakeShot(bool bSecond)
{
    AIShot* pShot = BestShot();
    if (!pShot)
        return;
    const int32_t EquipID = pShot->EquipID;
    const int32_t nTeam = CurrentTeam();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    const uint32_t uAmmo = pTeams && nTeam >= 0 ? pTeams->GetAmmo(nTeam, EquipID) : 0;
    // Reports only: the shot is played in any case. The shotgun may have no ammunition here, as
    // its second barrel comes through this method too.
    QOR_CHECK(uAmmo > 0 || EquipID == kEquip_Shotgun,
              "(uAmmo > 0 || pBestShot->EquipID==kEquip_Shotgun) && \"AI Attempting to use an equip with no ammo!\"");
    // An old power left in the settings could already be as high as the new shot wants, and
    // PowerUp would then release Fire at once.
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetShotPower(0.0f);
    ShowThinking(false);
    m_bThinkingShown = 1;
    // The item that ends the program is the turn's: a grub select, a jet
    // pack's or a rope's flight hands on to a shot of its own.
    // A first shot taken by a grub that is no longer active is not the
    // turn's: the rules took the turn from it before it played (hurt as the
    // turn began, by a flame it stands in) and the thinking went on into
    // the turn's end. The record keeps no item and says so.
    if (const Grub* pGrub = CurrentGrub(); m_bRecording && m_Record.m_nItem < 0 && pGrub && !pGrub->IsActive())
        m_Record.m_bTaken = true;
    if (m_bRecording && !m_Record.m_bTaken)
    {
        // The step is that of the first item played, while item and damage follow the last. A jet
        // pack at step 200 followed by a Bazooka is recorded as the Bazooka, played at step 200.
        if (m_Record.m_nItem < 0)
            m_Record.m_uPlayedAtStep = m_Record.m_uSteps;
        m_Record.m_nItem = EquipID;
        m_Record.m_fPredictedDamage = pShot->m_fEnemyDamage;
    }
    if (!AISimulationManager::IsSimulating())
        if (GameApp* pApp = GameApp::Get())
            if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
                pAnalytics->LogCustom(EquipEnum::GetEquipName(EquipID), "AIWeapons", false);

    using C = eAICommand;
    // Takes the words in the order they run. The order within the lists matters: ShotWalk before
    // the aiming, and the facing before Shot_Aim, which takes its sign from it.
    auto Push = [this](std::initializer_list<uint32_t> run) { PushSequence(run.begin(), uint32_t(run.size())); };
    switch (EquipID)
    {
    case kEquip_Bazooka:
    case kEquip_Grenade:
    case kEquip_ClusterBomb:
    case kEquip_ScatterBomb:
    case kEquip_MegaGrenade:
    case kEquip_PetrolBomb:
    case kEquip_WaterBomb:
        // PowerUp both charges and fires, so no separate press of Fire follows. The fuse is set
        // after the item is selected, because the helper belongs to the gadget in hand.
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_SetFuseTime,
              C::kAICommand_Shot_FaceShotDirection, C::kAICommand_Shot_Aim, C::kAICommand_Shot_PowerUp,
              C::kAICommand_Wait_EquipDeployed, C::kAICommand_Wait_OneUpdate, C::kAICommand_Wait_OneUpdate,
              C::kAICommand_Think_RetreatQuick});
        return;
    case kEquip_HomingMissile:
    case kEquip_Monolith:
        // The target has to be in place before the select press confirms it, and the gadget must
        // have answered before the key is let go. Only then does the power shot follow as for a
        // Bazooka.
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_FaceShotDirection, C::kAICommand_Shot_SelectEquip,
              C::kAICommand_Shot_Target, C::kAICommand_Wait_OneSecond, C::kAICommand_Wait_AttachGadgetWatcher,
              C::kAICommand_Pad_PressTargetSelect, C::kAICommand_Wait_GadgetResponded,
              C::kAICommand_Pad_ReleaseTargetSelect, C::kAICommand_Shot_Aim, C::kAICommand_Shot_PowerUp,
              C::kAICommand_Wait_EquipDeployed, C::kAICommand_Think_RetreatQuick});
        return;
    case kEquip_Shotgun:
        if (!bSecond)
        {
            // Stops the time test of PickEquip from cutting a search short later in this turn.
            m_fThinkLimit = 0.0f;
            Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
                  C::kAICommand_Shot_Aim, C::kAICommand_Wait_OneSecond, C::kAICommand_Pad_PressCross,
                  C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Wait_EquipDeployed,
                  C::kAICommand_Wait_OneSecond, C::kAICommand_Wait_GrubIdle, C::kAICommand_Wait_InTurn,
                  C::kAICommand_Shot_TakeSecondShot});
        }
        else
        {
            // Set before FindNextShot runs, since Think_Reset carries the phase across the reset
            // and TestEquip uses it to demand a second target. The gun is still in hand, so this
            // program has no SelectEquip.
            SetShotPhase(AIShotMan::GetInstance(), AIShotMan::kSecondShot);
            Push({C::kAICommand_Think_FindNextShot, C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_FaceShotDirection,
                  C::kAICommand_Shot_Aim, C::kAICommand_Wait_OneSecond, C::kAICommand_Pad_PressCross,
                  C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Wait_EquipDeployed,
                  C::kAICommand_Think_RetreatFull});
        }
        return;
    case kEquip_MachinePistol:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Shot_Aim, C::kAICommand_Wait_AttachGadgetWatcher, C::kAICommand_Pad_PressCross,
              C::kAICommand_Wait_GadgetResponded, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Shot_AdjustAim,
              C::kAICommand_Think_RetreatFull});
        return;
    case kEquip_FlameFist:
    case kEquip_FlameOrb:
    case kEquip_BaseballBat:
    case kEquip_Prod:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Shot_Aim, C::kAICommand_Pad_PressCross, C::kAICommand_Wait_OneUpdate,
              C::kAICommand_Pad_ReleaseCross, C::kAICommand_Wait_EquipDeployed, C::kAICommand_Wait_GrubIdle,
              C::kAICommand_Think_RetreatFull});
        return;
    case kEquip_BlowTorch:
        // No retreat is pushed. Move_Dig stays on top until it decides to stop and then pushes the
        // press that ends the torch.
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Shot_Aim, C::kAICommand_Wait_AttachGadgetWatcher, C::kAICommand_Pad_PressCross,
              C::kAICommand_Wait_GadgetResponded, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Move_Dig});
        return;
    case kEquip_Yak:
        // The first press sets the animal off, and the second comes when the shot's fuse time less
        // 66 ms has passed.
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Wait_DetonationTime,
              C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Think_RetreatFull});
        return;
    case kEquip_Kamikaze:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Shot_Aim, C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross});
        return;
    case kEquip_RocketYak:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Shot_Target, C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross});
        return;
    case kEquip_NapalmStrike:
    case kEquip_AirStrike:
    case kEquip_WaterStrike:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_SetAirRaidDirection,
              C::kAICommand_Shot_Target, C::kAICommand_Pad_PressTargetSelect, C::kAICommand_Wait_OneUpdate,
              C::kAICommand_Wait_OneUpdate, C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseTargetSelect,
              C::kAICommand_Wait_EquipDeployed, C::kAICommand_Think_RetreatQuick});
        return;
    case kEquip_Doomsday:
    case kEquip_PassTurn:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Wait_OneSecond,
              C::kAICommand_Pad_PressCross, C::kAICommand_Wait_OneUpdate, C::kAICommand_Wait_OneUpdate,
              C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseCross});
        return;
    case kEquip_RagingBison:
    case kEquip_SentryGun:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Wait_EquipDeployed,
              C::kAICommand_Think_RetreatFull});
        return;
    case kEquip_BunkerBuster:
    case kEquip_LightningStrike:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_Target,
              C::kAICommand_Pad_PressTargetSelect, C::kAICommand_Wait_OneUpdate, C::kAICommand_Wait_OneUpdate,
              C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseTargetSelect, C::kAICommand_Wait_EquipDeployed,
              C::kAICommand_Think_RetreatQuick});
        return;
    case kEquip_Mine:
    case kEquip_Dynamite:
        // The way out is searched before Fire is pressed, with the phase already set to after the
        // shot. Once the item is down only the scoring and the walk are left, so no search time is
        // lost then.
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Think_Dynamite, C::kAICommand_Pad_PressCross, C::kAICommand_Wait_OneUpdate,
              C::kAICommand_Wait_OneUpdate, C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseCross,
              C::kAICommand_Wait_EquipDeployed, C::kAICommand_Think_ScoreDynamiteWalk,
              C::kAICommand_Move_RetreatWalk});
        return;
    case kEquip_Electromagnet:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Shot_SetElectromagnetMode, C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross,
              C::kAICommand_Wait_EquipDeployed, C::kAICommand_Think_RetreatFull});
        return;
    case kEquip_ClimbingRope:
        // Since the limit counts as set once PickEquip has run, this value holds for the search
        // after the flight. ForbidUtilities must come after Reset, which builds the priority list
        // anew and would lose the bans; they keep the grub from setting off on another flight.
        m_fThinkLimit = 10.0f;
        Push({C::kAICommand_Shot_FaceShotDirection, C::kAICommand_Move_Rope, C::kAICommand_Wait_GrubIdle,
              C::kAICommand_Think_Start, C::kAICommand_Think_Reset, C::kAICommand_Think_NoSearch,
              C::kAICommand_Think_ForbidUtilities, C::kAICommand_Think_PickEquip, C::kAICommand_Think_TestGrubSelect,
              C::kAICommand_Think_TestPassTurn, C::kAICommand_Think_ChooseShot, C::kAICommand_Shot_TakeShot});
        return;
    case kEquip_JetPack:
        m_fThinkLimit = 10.0f;
        // The second press of Fire, after Move_JetPack, ends the flight. The search that follows
        // covers only shots from the landing place, as NoSearch replaces the movement search.
        Push({C::kAICommand_Shot_SelectEquip, C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross,
              C::kAICommand_Move_JetPack, C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross,
              C::kAICommand_Wait_GrubIdle, C::kAICommand_Think_Start, C::kAICommand_Think_Reset,
              C::kAICommand_Think_NoSearch, C::kAICommand_Think_ForbidUtilities, C::kAICommand_Think_PickEquip,
              C::kAICommand_Think_TestGrubSelect, C::kAICommand_Think_TestPassTurn, C::kAICommand_Think_ChooseShot,
              C::kAICommand_Shot_TakeShot});
        return;
    case kEquip_Girder:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_Target,
              C::kAICommand_Pad_PressCross, C::kAICommand_Pad_ReleaseCross});
        return;
    case kEquip_Teleport:
        Push({C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_Target, C::kAICommand_Wait_OneSecond,
              C::kAICommand_Wait_AttachGadgetWatcher, C::kAICommand_Pad_PressTargetSelect,
              C::kAICommand_Wait_GadgetResponded, C::kAICommand_Pad_ReleaseTargetSelect});
        return;
    case kEquip_PneumaticDrill:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Pad_PressCross,
              C::kAICommand_Pad_ReleaseCross});
        return;
    case kEquip_GrubSelect:
        // The program plays the whole turn again for the new grub. The flag stops it from
        // selecting a grub once more, and kept nodes are dropped because they were found from the
        // old grub's place.
        m_bGrubSwitched = 1;
        m_bKeepNodes = 0;
        Push({C::kAICommand_Shot_SelectEquip, C::kAICommand_Wait_AttachGadgetWatcher, C::kAICommand_Wait_OneSecond,
              C::kAICommand_Shot_GrubSelectTarget, C::kAICommand_Wait_OneSecond,
              C::kAICommand_Pad_PressGrubSelectSelect, C::kAICommand_Wait_GadgetResponded,
              C::kAICommand_Pad_ReleaseGrubSelectSelect, C::kAICommand_Wait_OneSecond,
              C::kAICommand_Think_AssessSituation, C::kAICommand_Think_CrateSearch, C::kAICommand_Think_FindBestShot,
              C::kAICommand_Pad_CancelHotseat, C::kAICommand_Shot_TakeShot});
        return;
    case kEquip_BomberBird:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Pad_PressCross,
              C::kAICommand_Wait_OneUpdate, C::kAICommand_Pad_ReleaseCross, C::kAICommand_Wait_AttachGadgetWatcher,
              C::kAICommand_Wait_GadgetResponded, C::kAICommand_Shot_Target, C::kAICommand_Wait_OneSecond,
              C::kAICommand_Pad_PressTargetSelect, C::kAICommand_Wait_GadgetResponded,
              C::kAICommand_Pad_ReleaseTargetSelect, C::kAICommand_Wait_EquipDeployed,
              C::kAICommand_Think_RetreatQuick});
        return;
    case kEquip_PlugHole:
        Push({C::kAICommand_Move_ShotWalk, C::kAICommand_Shot_SelectEquip, C::kAICommand_Shot_FaceShotDirection,
              C::kAICommand_Wait_AttachGadgetWatcher, C::kAICommand_Pad_PressCross, C::kAICommand_Wait_GadgetResponded,
              C::kAICommand_Pad_ReleaseCross, C::kAICommand_Think_RetreatFull});
        return;
    default:
        QOR_CHECK(false, "false && \"Unhandled take shot\"");
        return;
    }
}

// ---- Think ----------------------------------------------------------------------------

bool AIProcessor::TestEquipOnce(int32_t EquipID, bool bFirst)
{
    // Starts a test of the item and runs it to its end; false when the
    // item has no (further) test.
    AIShotMan* pShots = AIShotMan::GetInstance();
    if (!pShots)
        return false;
    // A result of 0 means a test was started. Anything else means the item has nothing (more) to
    // try, which tells Think_TestEquip to finish with it.
    const uint8_t uStart = bFirst ? pShots->StartTests(EquipID) : pShots->StartNextTest(EquipID);
    if (uStart != 0)
        return false;
    uint32_t uGuard = 0;
    // Runs the whole test within this call. A test that does not report its end is cut off after
    // 50000 rounds and still counts as run, so the caller moves on to the next one.
    while (pShots->UpdateTest(EquipID) == 0 && ++uGuard < 50000)
    {
    }
    return true;
}

// Handles one Think word. Words that need more than one update leave themselves on the stack and
// are entered again; the others pop first and push what follows. All of it runs inside the bracket
// of ThinkUpdate, so it may move the grub about freely, but must not press keys.
void AIProcessor::RunThink(uint32_t uCommand)
{
    Grub* pGrub = CurrentGrub();
    AIShotMan* pShots = AIShotMan::GetInstance();
    AINodeMan* pNodes = AINodeMan::GetInstance();
    AIEquipPriorityList* pPriorities = AIEquipPriorityList::GetInstance();
    const int32_t nTeam = CurrentTeam();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    auto Ammo = [&](int32_t EquipID) { return pTeams && nTeam >= 0 ? uint32_t(pTeams->GetAmmo(nTeam, EquipID)) : 0u; };
    auto Push = [this](std::initializer_list<uint32_t> run) { PushSequence(run.begin(), uint32_t(run.size())); };
    switch (uCommand)
    {
    case kAICommand_Think_AssessSituation:
    {
        m_Stack.Pop();
        // Brings the thought bubble back for this round of thinking, also when a grub select
        // restarts the program.
        m_bThinkingShown = 0;
        // Under an object the grub stays and, once its selection is
        // confirmed, tries to get out from under it.
        if (pGrub)
        {
            float x = 0.0f, y = 0.0f;
            GrubPosition(pGrub, &x, &y);
            if (ProbeUnderObject(pGrub, x, y, nullptr))
            {
                Push({kAICommand_Pad_CancelHotseat, kAICommand_Wait_GrubSelectReady, kAICommand_Wait_OneSecond,
                      kAICommand_Pad_PressGrubSelectSelect, kAICommand_Wait_OneSecond,
                      kAICommand_Pad_ReleaseGrubSelectSelect, kAICommand_Think_CheckUnderPhysObj});
                return;
            }
            m_uEscapeAttempts = 0;
        }
        // Nothing to choose when a grub has been switched already this turn or the match does not
        // let the team select one.
        if (m_bGrubSwitched || nTeam < 0 || !MatchSpec::GetTeamSelectGrub(uint32_t(nTeam)))
            return;
        // Whatever grub ends up selected is confirmed by holding Fire for
        // a second.
        Push({kAICommand_Wait_OneSecond, kAICommand_Pad_PressGrubSelectSelect, kAICommand_Wait_OneSecond,
              kAICommand_Pad_ReleaseGrubSelectSelect});
        if (!pShots || !pShots->FindTargets(pGrub))
            return;
        m_bGrubSelectionPending = 1;
        // A grub still moving keeps the turn; otherwise a teammate with a
        // target in clear sight (or one that could get free) may take it.
        if (pGrub && !(pGrub->GetAvatar().IsValid() && pGrub->GetAvatar().TestSettleState()))
            ChooseGrub(pGrub, nTeam);
        // Goes on top of everything above. The run order is: dismiss the hot seat, wait until
        // selection is ready, cycle to the chosen grub if there is one, and confirm.
        Push({kAICommand_Pad_CancelHotseat, kAICommand_Wait_GrubSelectReady});
        return;
    }
    case kAICommand_Think_CrateSearch:
        if (IsArtilleryMode())
        {
            m_Stack.Pop();
            return;
        }
        // The word comes back each update until the search is done. RunSearch has then popped it,
        // and the walk takes its place above FindBestShot.
        if (RunSearch(250, GetWalkBudget()))
        {
            if (pNodes)
                pNodes->ScoreNodesForCrates();
            m_Stack.Push(kAICommand_Move_CrateWalk);
        }
        return;
    case kAICommand_Think_FindBestShot:
    {
        m_Stack.Pop();
        const uint32_t uWater = Ammo(kEquip_WaterStrike) + Ammo(kEquip_WaterBomb);
        // Unfolds into the search proper, pushed in reverse: Start, Reset, the water scan, Search,
        // PickEquip, TestGrubSelect, TestPassTurn and ChooseShot. The water scan is left out
        // without water ammunition, the movement search when the crate search's nodes are still
        // good.
        m_Stack.Push(kAICommand_Think_ChooseShot);
        m_Stack.Push(kAICommand_Think_TestPassTurn);
        m_Stack.Push(kAICommand_Think_TestGrubSelect);
        m_Stack.Push(kAICommand_Think_PickEquip);
        if (!m_bKeepNodes)
            m_Stack.Push(kAICommand_Think_Search);
        if (uWater > 0)
            m_Stack.Push(kAICommand_Think_FindWaterBuckets);
        m_Stack.Push(kAICommand_Think_Reset);
        m_Stack.Push(kAICommand_Think_Start);
        // The nodes are reused for one search only; after a move they would no longer start where
        // the grub stands.
        m_bKeepNodes = 0;
        return;
    }
    case kAICommand_Think_RedoFindBestShot:
        m_Stack.Pop();
        Push({kAICommand_Think_Start, kAICommand_Think_Reset, kAICommand_Think_NoSearch, kAICommand_Think_PickEquip,
              kAICommand_Think_TestGrubSelect, kAICommand_Think_TestPassTurn, kAICommand_Think_ChooseShot});
        return;
    case kAICommand_Think_FindNextShot:
    {
        m_Stack.Pop();
        // Read now, because the Reset pushed below clears the shots. Without a selection the item
        // falls back to the Shotgun.
        const AIShot* pShot = pShots ? pShots->GetSelectedShot() : nullptr;
        m_Stack.Push(kAICommand_Think_ChooseShot);
        // Lies directly beneath TestEquip, which the list below puts in first. From the top the
        // stack then reads Start, Reset, Search, TestEquip, the item, ChooseShot.
        m_Stack.Push(uint32_t(pShot ? pShot->EquipID : kEquip_Shotgun));
        Push({kAICommand_Think_Start, kAICommand_Think_Reset, kAICommand_Think_Search, kAICommand_Think_TestEquip});
        return;
    }
    case kAICommand_Think_Start:
        m_Stack.Pop();
        return;
    case kAICommand_Think_Reset:
        m_Stack.Pop();
        m_afLastSample[0] = m_afLastSample[1] = 0.0f;
        if (pShots && pShots->FindTargets(pGrub))
        {
            // The phase is read before the reset and told to both searches again afterwards, so
            // that a second shot is still searched as one.
            const int32_t nPhase = pShots->GetShotPhase();
            ResetShotSearch();
            SetShotPhase(pShots, nPhase);
            if (pPriorities)
                pPriorities->Build();
        }
        else
        {
            m_Stack.Reset(); // nobody to shoot at: the turn logic ends the turn
            m_bNoTarget = true;
        }
        return;
    case kAICommand_Think_Search:
        if (IsArtilleryMode())
        {
            // Swapped for NoSearch, which gives the shot tests a single place to fire from.
            m_Stack.Pop();
            m_Stack.Push(kAICommand_Think_NoSearch);
            return;
        }
        if (RunSearch(250, GetWalkBudget()) && pNodes)
            pNodes->ScoreNodesBasic();
        return;
    case kAICommand_Think_NoSearch:
        m_Stack.Pop();
        if (pNodes && pGrub)
        {
            float x = 0.0f, y = 0.0f;
            GrubPosition(pGrub, &x, &y);
            // The store starts afresh at the grub's own position without discovering more, so
            // shots are planned from where it stands.
            pNodes->Reset(x, y);
            pNodes->ScoreNodesBasic();
        }
        return;
    case kAICommand_Think_ForbidUtilities:
        m_Stack.Pop();
        if (pPriorities)
        {
            pPriorities->Forbid(kEquip_JetPack);
            pPriorities->Forbid(kEquip_Teleport);
            pPriorities->Forbid(kEquip_ClimbingRope);
        }
        return;
    // Chooses the next item to test. The word stays on the stack and comes up again after each
    // item's tests, until time, chance or the end of the list pops it.
    case kAICommand_Think_PickEquip:
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        const float fTimeLeft = pTurn ? pTurn->GetTurnTimeLeft() : 0.0f;
        // The limit comes from the time left when the turn first picks an
        // item. PickEquip becomes the current word again after every item's
        // tests: taken afresh there, the limit would follow the time left
        // down and the search would only ever stop below 10 s.
        if (!m_bThinkLimitSet)
        {
            m_fThinkLimit = ComputeThinkLimit(fTimeLeft, pShots ? pShots->GetTimeOut() : 0.0f);
            m_bThinkLimitSet = true;
        }
        const bool bHasShot = pShots && !pShots->HasNoShot();
        // Time alone does not end the search: a shot must have been found too. With a limit of 40
        // and 38 s left it stops if there is a shot and goes on if there is none.
        if (m_bInTurn && fTimeLeft < m_fThinkLimit && bHasShot)
        {
            m_Stack.Pop();
            return;
        }
        if (pShots && pShots->GetEarlyStopChance() > AIShotMan::GetRandomFraction())
        {
            m_Stack.Pop();
            return;
        }
        int32_t EquipID = kEquip_Nothing;
        // GetNextEquip returns 0 when it has handed out an item. The item goes beneath TestEquip
        // as its value.
        if (pPriorities && !pPriorities->GetNextEquip(&EquipID))
        {
            m_Stack.Push(uint32_t(EquipID));
            m_Stack.Push(kAICommand_Think_TestEquip);
            return;
        }
        // The list is exhausted. In the turn's first 7 s a search without any shot is given the
        // list again; later it ends, and TestPassTurn supplies the fallback.
        if (m_uElapsed < 7000 && !bHasShot && pPriorities)
            pPriorities->Build();
        else
            m_Stack.Pop();
        return;
    }
    case kAICommand_Think_TestEquip:
    {
        const int32_t EquipID = int32_t(m_Stack.Peek(-1));
        if (pShots)
            pShots->SetEquipUnderTest(EquipID);
        if (IsFirstExecution())
        {
            // The first run starts the item's tests and returns whatever came of it; the next run
            // finds out whether there are more.
            TestEquipOnce(EquipID, true);
            return;
        }
        // Runs as many tests as the update's work allows. The word and its item stay on the stack
        // between updates.
        while (!SpendWork())
        {
            if (!TestEquipOnce(EquipID, false))
            {
                m_Stack.Pop(2);
                // The second barrel must have something to fire at: a
                // search that ended empty is planned afresh (once an
                // update, so a turn that finds nothing still ends).
                if (pShots && pShots->GetShotPhase() == AIShotMan::kSecondShot && !pShots->HasSecondShot())
                {
                    QOR_CHECK(false, "false && \"whoops!\"");
                    Replan();
                }
                break;
            }
        }
        return;
    }
    case kAICommand_Think_TestPassTurn:
        m_Stack.Pop();
        // Passing the turn is tried only when nothing else was found, so that ChooseShot has
        // something to choose from.
        if (!pShots || pShots->HasNoShot())
        {
            m_Stack.Push(kEquip_PassTurn);
            m_Stack.Push(kAICommand_Think_TestEquip);
        }
        return;
    case kAICommand_Think_TestGrubSelect:
        m_Stack.Pop();
        // Changing the grub is tested once a turn at most and needs ammunition of its own.
        // TestPassTurn comes after it and sees its result.
        if (!m_bGrubSwitched && Ammo(kEquip_GrubSelect) > 0)
        {
            m_Stack.Push(kEquip_GrubSelect);
            m_Stack.Push(kAICommand_Think_TestEquip);
        }
        return;
    case kAICommand_Think_ChooseShot:
        if (pShots && !pShots->HasNoShot())
        {
            pShots->ChooseShot(0);
            // A strike chosen is called in once more on the world as it now
            // stands, without filing it: the node store then weighs the
            // retreat against where its bombs fall.
            pShots->ResimulateSelectedStrike();
        }
        m_Stack.Pop();
        return;
    case kAICommand_Think_RetreatQuick:
    case kAICommand_Think_RetreatFull:
    case kAICommand_Think_Dynamite:
    {
        // Set on each run of the word and before the search starts, because the movement search
        // orders its moves by the phase.
        SetShotPhase(pShots, AIShotMan::kAfterShot);
        if (IsArtilleryMode())
        {
            QOR_CHECK(uCommand != kAICommand_Think_Dynamite,
                      "!GrubMan::GetInstance()->GetCurrentGrub()->IsInArtilleryMode()");
            m_Stack.Pop();
            return;
        }
        // The largest search is the one for Mine and Dynamite, 100; the quick retreat stops at 30.
        // The full retreat's 75 is replaced below by a figure from the item's retreat time.
        uint32_t uLimit = uCommand == kAICommand_Think_RetreatQuick ? 30u
                          : uCommand == kAICommand_Think_Dynamite   ? 100u
                                                                    : 75u;
        if (uCommand == kAICommand_Think_RetreatFull)
            uLimit = GetFullRetreatLimit();
        const uint32_t uBudget = 15;
        // The retreat's trials must not reach the live gadget: its input is
        // shut while they run.
        GadgetMan* pGadgets = uCommand == kAICommand_Think_Dynamite ? nullptr : GadgetMan::GetInstance();
        // The earlier state is remembered and put back at the end, so a gadget that was already
        // shut stays shut. The Dynamite search leaves the gadget alone; it runs before Fire is
        // pressed.
        const bool bWasEnabled = pGadgets && pGadgets->IsEnabled();
        if (pGadgets)
            pGadgets->SetEnabled(false);
        const bool bDone = RunSearch(uLimit, uBudget);
        if (bDone && pNodes && uCommand == kAICommand_Think_RetreatQuick)
        {
            // Pushed first, so it runs after the quick walk if one is added: the grub steps out of
            // danger and then searches more widely from its new place.
            m_Stack.Push(kAICommand_Think_RetreatFull);
            // Away from the blast at once only when staying costs.
            pNodes->ScoreNodesForDanger();
            float fDanger = 0.0f, fWater = 0.0f;
            pNodes->GetRetreatGains(&fDanger, &fWater);
            if (fDanger < 0.0f || fWater < 0.0f)
                m_Stack.Push(kAICommand_Move_RetreatWalk);
        }
        else if (bDone && uCommand == kAICommand_Think_RetreatFull)
        {
            // Only scored here; Move_RetreatWalk picks the best node and pushes the path.
            if (pNodes)
                pNodes->ScoreNodesFull();
            m_Stack.Push(kAICommand_Move_RetreatWalk);
        }
        if (pGadgets)
            pGadgets->SetEnabled(bWasEnabled);
        return;
    }
    case kAICommand_Think_ScoreDynamiteWalk:
        m_Stack.Pop();
        if (pNodes)
            pNodes->ScoreNodesFull();
        return;
    case kAICommand_Think_FindWaterBuckets:
    {
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        if (!pShots || !pLand || !pGrub)
        {
            m_Stack.Pop();
            return;
        }
        // The scan needs the targets as they are now. Later runs only step it, over as many
        // updates as it takes, until Step reports the end and the word pops.
        if (IsFirstExecution())
        {
            pShots->FindTargets(pGrub);
            m_WaterScan.Start(*pShots);
        }
        if (m_WaterScan.Step(*pShots, *pLand))
            m_Stack.Pop();
        return;
    }
    case kAICommand_Think_CheckUnderPhysObj:
    {
        // Every try counts, whichever way the object was found, so that an
        // object the grub cannot get out from under ends the attempts.
        if (!pGrub || m_uEscapeAttempts >= kMaxEscapeAttempts)
        {
            m_uEscapeAttempts = 0;
            m_Stack.Pop();
            return;
        }
        float x = 0.0f, y = 0.0f;
        GrubPosition(pGrub, &x, &y);
        if (ProbeUnderObject(pGrub, x, y, nullptr))
        {
            // Pushed beneath the route, so the pause comes after the escape. This word is still on
            // the stack below both and then probes again, which makes a loop that ends when the
            // grub is free or the attempts are used up.
            m_Stack.Push(kAICommand_Wait_OneSecond);
            m_Stack.Push(kAICommand_Think_FindEscapeRoute);
            ++m_uEscapeAttempts;
            return;
        }
        if (FindObjectAbove(pGrub, x, y, nullptr))
        {
            m_Stack.Push(kAICommand_Think_FindEscapeRoute);
            ++m_uEscapeAttempts;
            return;
        }
        m_uEscapeAttempts = 0;
        m_Stack.Pop();
        return;
    }
    case kAICommand_Think_FindEscapeRoute:
    {
        // A small search, since only a spot near the object is needed. While it is unfinished the
        // word stays; once it is done RunSearch has popped it.
        if (!RunSearch(20, 6) || !pNodes || !pGrub)
            return;
        pNodes->ScoreNodesForObjectEscape();
        const int32_t nBest = pNodes->SelectBestNode();
        if (nBest < 0)
            return;
        float bx = 0.0f, by = 0.0f, rx = 0.0f, ry = 0.0f;
        pNodes->GetNodePosition(nBest, &bx, &by);
        pNodes->GetNodePosition(0, &rx, &ry);
        AvatarHandle object;
        if (ProbeUnderObject(pGrub, bx, by, &object))
        {
            // Still under it there: jump away from the object's middle.
            const float fReference = object.IsValid() ? object.GetPosition().x : rx;
            // The node number goes beneath the jump as its value. The path pushed afterwards lies
            // on top, so the grub walks to the node first and jumps from there.
            m_Stack.Push(uint32_t(nBest));
            m_Stack.Push(bx >= fReference ? kAICommand_Move_JumpRight : kAICommand_Move_JumpLeft);
        }
        if (nBest != 0)
            PushPath(nBest);
        return;
    }
    default:
        QOR_CHECK(false, "!\"AIProcessor::SwitchGroupTHINK - Invalid command\"");
        m_Stack.Pop();
        return;
    }
}
