// The grub's state machine: 16 single-bit states with their enter, update
// and exit operations, the shared transition table, the interest level and
// busy flag of the grub's activity, the contact information the physics
// reads and the avatar tags that follow the state.
#include <cstdio>
#include <cstring>

#include "grubs/Director/DirectorService.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

// One table shared by all grubs, indexed by bit positions, first the state being left and then the
// one asked for. It holds no per-grub data, so building it once is enough.
GrubTransition Grub::s_aTransitions[kNumGrubStates][kNumGrubStates];
bool Grub::s_bTransitionsBuilt = false;

namespace
{
const char* const kStateNames[kNumGrubStates] = {
    "Stable",   "Walking", "Turning", "Jumping",    "Falling",  "Blasted",      "Sliding",      "Recovering",
    "Drowning", "Dying",   "Dead",    "KnockedOut", "OnGadget", "Surrendering", "Resurrection", "Electrocution"};

// The bit position of a state (its lowest set bit); 16 for none.
uint32_t BitIndex(uint32_t uState)
{
    // Searches upward from bit 0, so 0x6 gives 1, and 0 gives kNumGrubStates, which callers must
    // test before using it as an index.
    for (uint32_t i = 0; i < kNumGrubStates; ++i)
        if (uState & (1u << i))
            return i;
    return kNumGrubStates;
}

// Scales StableThresholdSpeed before it is compared with the body's velocity: a class value of 10
// becomes 0.33.
constexpr float kStep = 0.033f;
} // namespace

void Grub::BuildTransitionTable()
{
    if (s_bTransitionsBuilt)
        return;
    s_bTransitionsBuilt = true;
    // By default every request is granted as asked, with no transition function; exceptions are
    // written over single cells afterwards, so they must come after this loop.
    for (uint32_t uFrom = 0; uFrom < kNumGrubStates; ++uFrom)
        for (uint32_t uTo = 0; uTo < kNumGrubStates; ++uTo)
            s_aTransitions[uFrom][uTo] = GrubTransition{1u << uTo, nullptr};
    // A dead grub stays dead however hard it is blasted.
    s_aTransitions[BitIndex(kGrubState_Dead)][BitIndex(kGrubState_Blasted)].m_uResult = kGrubState_Dead;
}

// Takes bit positions, not state bits. The modulo keeps both within the table, but it also folds
// the "none" index 16 onto 0, so a caller should rule that out first.
const GrubTransition& Grub::GetTransition(uint32_t uFrom, uint32_t uTo)
{
    return s_aTransitions[uFrom % kNumGrubStates][uTo % kNumGrubStates];
}

// Finds the operations of a state. A null operation in an entry means the state has nothing to do
// at that point, so callers test each pointer before calling it.
const GrubStateEntry* Grub::FindStateEntry(uint32_t uState) const
{
    // One table for all grubs, in bit order.
    static const GrubStateEntry s_aEntries[kNumGrubStates] = {
        {kGrubState_Stable, kStateNames[0], &Grub::EnterStable, &Grub::UpdateStable, &Grub::ExitStable},
        {kGrubState_Walking, kStateNames[1], &Grub::EnterWalking, &Grub::UpdateWalking, nullptr},
        {kGrubState_Turning, kStateNames[2], nullptr, &Grub::UpdateTurning, nullptr},
        {kGrubState_Jumping, kStateNames[3], &Grub::EnterJumping, &Grub::UpdateJumping, &Grub::ExitJumping},
        {kGrubState_Falling, kStateNames[4], &Grub::EnterFalling, &Grub::UpdateFalling, &Grub::ExitFalling},
        {kGrubState_Blasted, kStateNames[5], &Grub::EnterBlasted, &Grub::UpdateBlasted, &Grub::ExitBlasted},
        {kGrubState_Sliding, kStateNames[6], &Grub::EnterSliding, &Grub::UpdateSliding, &Grub::ExitSliding},
        {kGrubState_Recovering, kStateNames[7], &Grub::EnterRecovering, &Grub::UpdateRecovering, &Grub::ExitRecovering},
        {kGrubState_Drowning, kStateNames[8], nullptr, &Grub::UpdateDrowning, nullptr},
        {kGrubState_Dying, kStateNames[9], nullptr, &Grub::UpdateDying, nullptr},
        {kGrubState_Dead, kStateNames[10], &Grub::EnterDead, nullptr, &Grub::ExitDead},
        {kGrubState_KnockedOut, kStateNames[11], &Grub::EnterKnockedOut, nullptr, &Grub::ExitKnockedOut},
        {kGrubState_OnGadget, kStateNames[12], nullptr, nullptr, nullptr},
        {kGrubState_Surrendering, kStateNames[13], &Grub::EnterSurrendering, &Grub::UpdateSurrendering,
         &Grub::ExitSurrendering},
        {kGrubState_Resurrection, kStateNames[14], &Grub::EnterResurrection, &Grub::UpdateResurrection, nullptr},
        {kGrubState_Electrocution, kStateNames[15], &Grub::EnterElectrocution, &Grub::UpdateElectrocution,
         &Grub::ExitElectrocution},
    };
    const uint32_t i = BitIndex(uState);
    // Comparing the whole value refuses combinations: for bits 0 and 1 together BitIndex gives 0,
    // but that entry's state is bit 0 alone, so the result is null.
    return i < kNumGrubStates && s_aEntries[i].m_uState == uState ? &s_aEntries[i] : nullptr;
}

const char* Grub::GetStateName(uint32_t uState)
{
    const uint32_t i = BitIndex(uState);
    return i < kNumGrubStates ? kStateNames[i] : "";
}

// Moves the grub to another state and returns the one it was in before. The table may answer with
// a different state than the one requested, so a caller that depends on the outcome must read the
// state afterwards rather than assume its request was met.
uint32_t Grub::ChangeState(uint32_t uRequested)
{
    const uint32_t uOld = m_Data.m_State;
    const uint32_t uFrom = BitIndex(uOld), uTo = BitIndex(uRequested);
    // A request with no state bit is refused before anything changes.
    if (!QOR_CHECK(uTo < kNumGrubStates, "pSTE != 0"))
        return uOld;
    uint32_t uNew = uRequested;
    // A grub with no current state has no table row, so its first request is taken as it is.
    if (uFrom < kNumGrubStates)
    {
        const GrubTransition& rCell = s_aTransitions[uFrom][uTo];
        if (rCell.m_pfnTransition)
            (this->*rCell.m_pfnTransition)();
        uNew = rCell.m_uResult;
    }
    const GrubStateEntry* pNew = FindStateEntry(uNew);
    QOR_CHECK(pNew != nullptr, "pSTE != 0");
    // Stored before the exit and enter operations run, so IsInState already reports the new state
    // in both, including the exit of the old one. SetTags and UpdateActivityBusy rely on this.
    m_Data.m_State = uNew;
    // Asking for the current state restarts nothing: no exit, no enter, and the entry time stays.
    // A dead grub that is blasted ends here, since its cell answers Dead.
    if (uNew == uOld)
        return uOld;
    const GrubStateEntry* pOld = FindStateEntry(uOld);
    if (QOR_CHECK(pOld != nullptr, "pSTE != 0") && pOld->m_pfnExit)
        (this->*pOld->m_pfnExit)();
    // Cleared before the enter operation, which may pick its own sub-state, as EnterBlasted does
    // with 8. Clearing it afterwards would wipe that choice.
    SetSubState(0);
    // Needed besides SetSubState(0), which returns early when the sub-state was already 0 and
    // would then leave the old state's interest in place.
    SetInterestLevel(uNew, nullptr);
    UpdateActivityBusy();
    if (pNew && pNew->m_pfnEnter)
        (this->*pNew->m_pfnEnter)();
    // Written last, so the exit operation can still read when the old state began; ExitBlasted
    // derives the flight time from it.
    m_Data.m_StateEnteredAt = Now();
    return uOld;
}

void Grub::SetSubState(uint32_t uSubState)
{
    // Updates call this repeatedly, so an unchanged value returns before the options are searched
    // again.
    if (uSubState == m_Data.m_SubState)
        return;
    // Only 1 and 2 have interest entries of their own. Others, such as 8 and 9 of a blasted grub,
    // use the interest of the state itself.
    if (uSubState == 1)
        SetInterestLevel(m_Data.m_State, "Current");
    else if (uSubState == 2)
        SetInterestLevel(m_Data.m_State, "WaterPush");
    else
        SetInterestLevel(m_Data.m_State, nullptr);
    m_Data.m_SubState = uSubState;
}

int32_t Grub::InterestFromName(const char* pszName)
{
    return static_cast<int32_t>(GameOptions::GetInterestFromName(pszName ? pszName : ""));
}

// Looks up the activity's interest in the options, separately for computer and human teams. The
// child entry is tried first, then the entry named after the state. If the options lack the whole
// node, the activity keeps its previous value.
void Grub::SetInterestLevel(uint32_t uState, const char* pszChild)
{
    const Script::Datum* pRoot = GameOptions::GetRoot();
    const int32_t nTeam = GetTeamIndex();
    // A grub without a team (negative index) is treated as human.
    const bool bComputer = nTeam >= 0 && MatchSpec::IsTeamCpu(uint32_t(nTeam));
    const Script::Datum* pNode = pRoot ? pRoot->Find(bComputer ? "GrubInterest.AI" : "GrubInterest.Human") : nullptr;
    if (!pNode)
        return;
    const char* pszText = nullptr;
    if (pszChild)
    {
        const bool bFound = pNode->Find(pszChild) != nullptr;
        // Only a missing "WaterPush" fails the check; a missing "Current" quietly falls back to
        // the state's entry.
        if (!bFound && std::strcmp(pszChild, "WaterPush") == 0)
            QOR_CHECK(false, "Child && \"failed to find grub stable substate in GameOptions - GrubInterest\"");
        if (bFound && XFAILED(Script::AsText(pNode, pszChild, &pszText)))
            pszText = nullptr;
    }
    if (!pszText)
    {
        const char* pszState = GetStateName(uState);
        if (!pNode->Find(pszState) || XFAILED(Script::AsText(pNode, pszState, &pszText)))
            pszText = nullptr;
    }
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        pActivities->SetActivityValue(m_Data.m_ActivityKey, InterestFromName(pszText));
}

void Grub::UpdateState()
{
    const GrubStateEntry* pEntry = FindStateEntry(m_Data.m_State);
    // The entry is fetched before the update runs, so a state entered during this call gets its
    // own first update on the next one.
    if (QOR_CHECK(pEntry != nullptr, "pSTE != 0") && pEntry->m_pfnUpdate)
        (this->*pEntry->m_pfnUpdate)();
    StepMotionTimers();
}

void Grub::UpdateActivityBusy()
{
    const bool bBusy =
        IsInPlay() && !IsInState(kGrubState_Stable | kGrubState_Walking | kGrubState_Dead | kGrubState_KnockedOut);
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        pActivities->SetActivityBusy(m_Data.m_ActivityKey, bBusy);
}

// Refreshes the record the physics reads for this body, found by the body's ident. Without a valid
// body there is no record to address, so nothing is written.
void Grub::UpdateContactInfo()
{
    const AvatarHandle& body = GetAvatar();
    if (!body.IsValid())
        return;
    const PhysicsAvatar& a = body.GetAvatar();
    GrubContactRecord& r = g_aGrubContactRecords[body.GetIdent()];
    uint32_t uFlags = 0;
    if (TestC(kGrubC_ContactFlagA))
        uFlags |= 0x1;
    if (!TestD(kGrubD_Pushable))
        uFlags |= 0x2;
    const XVector2f d{a.m_vPos.x - m_Data.m_LastPosition.x, a.m_vPos.y - m_Data.m_LastPosition.y};
    // Movement counts if either the velocity or the shift since the last position exceeds 0.00001
    // (1e-10 squared), so a body displaced without velocity is flagged as moving too.
    if (a.m_vVel.LengthSquared() > 1e-10f || d.LengthSquared() > 1e-10f)
        uFlags |= 0x4;
    if (TestE(kGrubE_Supported))
        uFlags |= 0x20;
    uint32_t uKind = kGCK_Other;
    switch (m_Data.m_State)
    {
    case kGrubState_Stable:
    case kGrubState_Dying:
        uKind = kGCK_Standing;
        break;
    case kGrubState_Walking:
        uKind = kGCK_Walking;
        break;
    case kGrubState_Jumping:
        // Until sub-state 7 the jumping grub still counts as standing for contacts.
        uKind = m_Data.m_SubState == 7 ? kGCK_Jumping : kGCK_Standing;
        break;
    case kGrubState_Blasted:
        uKind = kGCK_Blasted;
        break;
    case kGrubState_Sliding:
        // The limit is squared: a slide must be faster than 0.2 to be reported as sliding.
        uKind = a.m_vVel.LengthSquared() > 0.04f ? kGCK_Sliding : kGCK_Other;
        break;
    default:
        break;
    }
    r.uFlags = uFlags;
    r.uKind = uKind;
    // Looked up once and kept, because FindKind compares keywords one by one and the kinds never
    // change order at run time.
    static const int32_t s_nMinImpact = GrubStats::FindKind("MinImpactDamageVelocity");
    r.fClassValue = GetClassValue(s_nMinImpact);
    r.fSlopeLimit = m_fWalkableSlopeCos;
    r.uActive = IsInPlay() ? 1 : 0;
    r.auRefreshed[0] = 1;
    r.auRefreshed[1] = 1;
}

// Classifies the body for the physics according to the state. It must run after the state has been
// stored, which holds for the enter operations that call it.
void Grub::SetTags()
{
    const AvatarHandle& body = GetAvatar();
    if (!body.IsValid())
        return;
    if (IsInState(kGrubState_Dead))
    {
        const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
        const int32_t nTeam = GetTeamIndex(), nUnit = GetUnitIndex();
        const bool bGravestone =
            nRound >= 0 && nTeam >= 0 && nUnit >= 0 &&
            MatchSpec::DoesRoundGrubLeaveGravestone(uint32_t(nRound), uint32_t(nTeam), uint32_t(nUnit));
        // Both the match's rules and the grub's own flag must allow the gravestone; otherwise the
        // body is disabled. An unknown round, team or unit also means no gravestone.
        if (bGravestone && TestD(kGrubD_LeavesGravestoneTag))
        {
            Postmaster::ClassifyAvatar("<Gravestone>", body);
            Postmaster::ClassifyAvatarForWeapons(body, "<Gravestone>");
        }
        else
            GetAvatar().Disable();
        return;
    }
    if (IsInState(kGrubState_Surrendering))
    {
        Postmaster::ClassifyAvatar("<SurrenderingGrub>", body);
        return;
    }
    // No return here: a resurrected grub gets its weapon tag back and then goes on to the alliance
    // tags like any living grub.
    if (IsInState(kGrubState_Resurrection))
        Postmaster::ClassifyAvatarForWeapons(body, "<Grub>");
    const int32_t nTeam = GetTeamIndex();
    const int32_t nAlliance = nTeam >= 0 ? MatchSpec::GetTeamAlliance(uint32_t(nTeam)) : -1;
    if (!QOR_CHECK(nAlliance >= 0 && nAlliance < 4, "false && \"unhandled team alliance\""))
        return;
    char szTags[32];
    // The tags count alliances from 1, the match from 0: alliance 0 gives "<Alliance1> <Grub>".
    std::snprintf(szTags, sizeof(szTags), "<Alliance%d> <Grub>", int(nAlliance + 1));
    Postmaster::ClassifyAvatar(szTags, body);
}

// ---------------------------------------------------------------------------
// Helpers

void Grub::LeavePlay()
{
    if (!IsSimulating())
    {
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
            pActivities->SetActivityValue(m_Data.m_ActivityKey, 0);
        if (DirectorService* pDirector = DirectorService::GetInstance())
            pDirector->RemoveActor(GetHandle());
    }
    m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB & ~kGrubB_DirectorActor);
    if (GetAvatar().IsValid())
        GetAvatar().Disable();
    SetEnabled(false);
    UpdateActivityBusy();
}

void Grub::PlayIdleAnim()
{
    if (IsSimulating())
        return;
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // The index is tested for being negative before the cast, since -1 would turn into 0xFFFFFFFF
    // and could match an equal value in the turn statistics.
    const bool bCurrent = pTurn && m_Data.m_GrubIndex >= 0 && pTurn->GetGrubIndex() == uint32_t(m_Data.m_GrubIndex);
    // The grub whose turn it is keeps the normal idle even in water; the others there take the
    // underwater pose.
    GetPoser().SetAnimState(TestA(kGrubA_InWater) && !bCurrent ? kGrubAnim_UnderWater : kGrubAnim_None);
}

void Grub::SetPoserIdle(bool bIdle)
{
    if (!IsSimulating())
        GetPoser().SetIdle(bIdle);
}

void Grub::PokePoser(uint32_t uCode, int32_t nValue)
{
    // A poser that is not a Trackable, or no poser at all, gives null here and the poke is
    // dropped.
    if (Trackable* pPoser = dynamic_cast<Trackable*>(m_pPoser))
    {
        TrackableValue v;
        v.SetInt32(nValue);
        pPoser->Poke(uCode, v, 0);
    }
}

void Grub::PokePoserBool(uint32_t uCode, bool bValue)
{
    if (Trackable* pPoser = dynamic_cast<Trackable*>(m_pPoser))
    {
        TrackableValue v;
        v.SetBool(bValue);
        pPoser->Poke(uCode, v, 0);
    }
}

// Rebuilds the filter from the state alone, giving the same result as the enter and exit
// operations of jumping and falling. A change to those must be made here too.
void Grub::RefreshEquipFilterFromState()
{
    if (IsInState(kGrubState_Jumping))
        m_EquipFilter.SetFromDatumFlag("CanHoldInJump");
    else if (IsInState(kGrubState_Falling))
        m_EquipFilter.SetFromDatumFlag("CanHoldInFall");
    else
        m_EquipFilter.SetAll(EquipFilter::kState_NoOpinion);
}

// ---------------------------------------------------------------------------
// States

void Grub::EnterStable()
{
    m_Data.m_Skidding = 0;
    m_Data.m_SkidTimer = 0;
    if (!IsActive())
        SetPoserIdle(true);
    // The idle-posed flag records whether the idle animation has been started. If the grub is not
    // on walkable ground yet, the flag is cleared and UpdateStable starts the animation once it
    // is.
    if (TestA(kGrubA_OnWalkableGround))
    {
        m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB | kGrubB_IdlePosed);
        PlayIdleAnim();
    }
    else
        m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB & ~kGrubB_IdlePosed);
    // ChangeState has just reset the sub-state, so the active grub gets its "Current" interest
    // back here, unless its turn is done.
    if (IsActive())
        SetSubState(TestB(kGrubB_TurnDone) ? 0 : 1);
}

// Watches a standing grub for three things in order: being pushed along by water, the pause after
// such a skid, and losing its footing. The first two return early, so a grub cannot start to fall
// by the speed test until the skid and its pause are over.
void Grub::UpdateStable()
{
    const AvatarHandle& body = GetAvatar();
    const bool bBody = body.IsValid();
    const XVector2f v = bBody ? body.GetAvatar().m_vVel : XVector2f{0.0f, 0.0f};
    const float fSpeedSq = v.LengthSquared();
    const bool bSimulating = IsSimulating();
    // Speed is compared squared: above 0.5 the grub counts as pushed by water, which takes
    // precedence over being the current grub.
    if (!bSimulating)
        SetSubState(fSpeedSq > 0.25f ? 2 : (!IsActive() || TestB(kGrubB_TurnDone) ? 0 : 1));

    const bool bInWater = bBody && (body.GetAvatar().m_uFlags & kAF_InWater) != 0;
    const bool bSkid = bInWater && TestA(kGrubA_OnWalkableGround) && (v.x > 0.1f || v.x < -0.1f);
    if (bSkid)
    {
        if (v.x < -0.1f)
            SetFacing(0);
        else if (v.x > 0.1f)
            SetFacing(1);
        // The animation and sound belong to a fresh skid only. One that resumes while the pause is
        // still running has a timer other than 0 and stays silent.
        if (!m_Data.m_Skidding && m_Data.m_SkidTimer == 0 && !bSimulating)
        {
            GetPoser().SetAnimState(kGrubAnim_Skid);
            GetPoser().PlaySound("Fendle/Weapons/GrubSlide");
        }
        if (!m_Data.m_Skidding)
            m_Data.m_SkidTimer = 0;
        m_Data.m_Skidding = 1;
        return;
    }
    if (m_Data.m_Skidding)
    {
        m_Data.m_Skidding = 0;
        // Starts the pause after the last skidding update: 1000 on the Now() clock, shortened to
        // 250 in simulation. Skidding again before it ends cancels it.
        m_Data.m_SkidTimer = Now() + (bSimulating ? 250u : 1000u);
        return;
    }
    if (m_Data.m_SkidTimer != 0)
    {
        if (Now() < m_Data.m_SkidTimer)
            return;
        m_Data.m_SkidTimer = 0;
        if (TestA(kGrubA_OnWalkableGround))
        {
            PlayIdleAnim();
            if (!IsActive())
                SetPoserIdle(true);
            m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB | kGrubB_IdlePosed);
        }
        else if (TestC(kGrubC_MayFall))
        {
            if (!bSimulating)
                GetPoser().SetAnimState(kGrubAnim_JumpLoop);
            ChangeState(kGrubState_Falling);
        }
        return;
    }
    if (TestA(kGrubA_OnWalkableGround))
    {
        if (!TestB(kGrubB_IdlePosed))
        {
            PlayIdleAnim();
            m_Data.m_FlagsB = static_cast<uint8_t>(m_Data.m_FlagsB | kGrubB_IdlePosed);
        }
    }
    else if (TestC(kGrubC_MayFall))
    {
        static const int32_t s_nThreshold = GrubStats::FindKind("StableThresholdSpeed");
        const float fThreshold = GetClassValue(s_nThreshold) * kStep;
        // Off walkable ground, a grub falls only above the class threshold. With a class value of
        // 10 the limit is 0.33, so a squared speed over 0.1089 is needed. A negative threshold
        // rules out falling here; without that test, squaring would hide its sign.
        if (fSpeedSq > fThreshold * fThreshold && !(fThreshold < 0.0f))
        {
            if (!bSimulating)
                GetPoser().SetAnimState(kGrubAnim_JumpLoop);
            ChangeState(kGrubState_Falling);
        }
    }
}

void Grub::ExitStable()
{
    m_Data.m_Skidding = 0;
    m_Data.m_SkidTimer = 0;
}

void Grub::EnterWalking()
{
    CheckSupport();
}

void Grub::UpdateTurning()
{
    // m_Timer holds the end of the turn here. Turning, Blasted and Recovering share this one
    // field, which is why each sets it back to 0 when done.
    if (Now() < m_Data.m_Timer)
        return;
    m_Data.m_Timer = 0;
    // The facing flips only when the delay is over, so a turn broken off earlier by another state
    // leaves the grub facing as before.
    SetFacing(GetFacing() == 0 ? 1 : 0);
    ChangeState(kGrubState_Stable);
}

void Grub::EnterJumping()
{
    CheckSupport();
    m_EquipFilter.SetFromDatumFlag("CanHoldInJump");
}

void Grub::ExitJumping()
{
    m_EquipFilter.SetAll(EquipFilter::kState_NoOpinion);
}

void Grub::EnterFalling()
{
    m_EquipFilter.SetFromDatumFlag("CanHoldInFall");
}

void Grub::UpdateFalling()
{
    // Any contact ends the fall in Stable, and so does losing permission to fall, which would
    // otherwise leave the grub falling in place.
    if (TestA(kGrubA_InContact) || !TestC(kGrubC_MayFall))
    {
        ChangeState(kGrubState_Stable);
        return;
    }
    if (IsFallDamaging() && !IsSimulating() && GetPoser().GetAnimState() != kGrubAnim_Fall)
        GetPoser().SetAnimState(kGrubAnim_Fall);
}

void Grub::ExitFalling()
{
    m_EquipFilter.SetAll(EquipFilter::kState_NoOpinion);
}

void Grub::EnterBlasted()
{
    // Here the timer holds the start of the blast, not an end time.
    m_Data.m_Timer = Now();
    if (!IsSimulating())
        GetPoser().ClearBlastFlag();
    SetSubState(8);
}

void Grub::UpdateBlasted()
{
    // Entered at 1000, the grub is still in sub-state 8 at 1033 and moves to 9 at 1034 or later.
    // The rest test runs from the next update on, so a grub blasted off the ground is not taken
    // for landed at once.
    if (m_Data.m_SubState == 8 && Now() > m_Data.m_Timer + 33)
        SetSubState(9);
    // A blasted grub leaves the state through the contact that ends its
    // flight (recovering, sliding or standing). One that came to rest
    // without such a contact, set down softly on the ground, would stay
    // blasted, and busy, for ever, and the turn would never end: it stands.
    else if (m_Data.m_SubState == 9 && IsRestingOnGround())
        ChangeState(kGrubState_Stable);
}

void Grub::ExitBlasted()
{
    if (!IsSimulating())
        if (ReplayMan* pReplay = ReplayMan::GetInstance())
        {
            // The replay event carries the length of the flight and where it ended. Simulated
            // flights are not recorded.
            const XVector2f p = GetAvatar().IsValid() ? GetAvatar().GetAvatar().m_vPos : XVector2f{0.0f, 0.0f};
            pReplay->AddEvent(1, m_Data.m_GrubIndex, int32_t(Now() - m_Data.m_StateEnteredAt), StoryInt(p.x),
                              StoryInt(p.y));
        }
    m_Data.m_Timer = 0;
    SetSubState(0);
}

void Grub::EnterRecovering()
{
    // Read and cleared in one go, so the blast landing is used for this recovery only and a later
    // fall gets the ordinary one.
    const bool bBlast = m_Data.m_BlastRecovery != 0;
    m_Data.m_BlastRecovery = 0;
    if (IsSimulating())
    {
        // Simulation waits 1250 instead of 5000 and plays no animation.
        m_Data.m_Timer = Now() + 1250;
        return;
    }
    GetPoser().SetAnimState(bBlast ? kGrubAnim_BlastLanding : kGrubAnim_FallLanding);
    m_Data.m_Timer = Now() + 5000;
}

void Grub::UpdateRecovering()
{
    if (Now() <= m_Data.m_Timer)
        return;
    m_Data.m_Timer = 0;
    ChangeState(kGrubState_Stable);
}

void Grub::ExitRecovering()
{
    if (!IsActive())
        SetPoserIdle(true);
}

void Grub::UpdateDrowning()
{
    // The grub stays in the drowning state for 125 on the Now() clock before it is dead.
    if (Now() - m_Data.m_StateEnteredAt < 125)
        return;
    ChangeState(kGrubState_Dead);
    if (IsInPlay())
        LeavePlay();
}

void Grub::UpdateDying()
{
    if (!GetPoser().IsAnimFinished())
        return;
    // The grub is dead before its own explosion goes off. Should that blast ask for the Blasted
    // state, the transition table answers Dead and the body stays where it is in the state
    // machine.
    ChangeState(kGrubState_Dead);
    StoryHooks& story = GetStoryHooks();
    StoryHelper* pHelper = story.GetHelper();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    // Builds the story that names the source of the death blast; without round statistics it
    // starts from no parent (~0u).
    story.Open(pHelper, pRound ? pRound->GetRoundStoryId() : ~0u);
    AddStorySource(pHelper);
    story.AppendWords(pHelper, "Gadget NullGadget Payload GrubDeathBlast");
    const StoryId Blast = story.Close(pHelper);
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        const XVector2f p = GetAvatar().IsValid() ? GetAvatar().GetAvatar().m_vPos : XVector2f{0.0f, 0.0f};
        const float afPosition[3] = {p.x, p.y, 0.0f};
        pExplosions->Explode(afPosition, Blast, "MineExplosionFX", true);
    }
    // The story closed above is held by this function and given back after the explosion has been
    // started; ~0u means there is none to release.
    if (Blast != ~0u)
        story.Release(Blast);
}

void Grub::EnterDead()
{
    // Dying reaches this point still in play, whereas a grub already taken out is not removed a
    // second time.
    if (IsInPlay())
        LeavePlay();
    if (!IsSimulating())
        GetPoser().SetGravestone(TestD(kGrubD_LeavesGravestoneTag));
    if (GetAvatar().IsValid())
    {
        GetAvatar().ClearCategoryBits(0xFFFu);
        GetAvatar().SetCategoryBitsA(0x10u);
    }
    // Comes after LeavePlay and the category bits, and decides between a gravestone body and a
    // disabled one.
    SetTags();
}

void Grub::ExitDead()
{
    if (!GetAvatar().IsValid())
        return;
    GetAvatar().SetCategoryBitsA(0xFFFu);
    GetAvatar().ClearCategoryBits(0x84u);
}

void Grub::EnterKnockedOut()
{
    if (!IsSimulating())
        GetPoser().SetAnimState(kGrubAnim_KnockedOut);
}

void Grub::ExitKnockedOut()
{
    PlayIdleAnim();
}

void Grub::EnterSurrendering()
{
    if (!IsSimulating())
    {
        GetPoser().SetAnimState(kGrubAnim_Dive);
        GetPoser().RequestScreenEffect("PostProcess:WindEffects", true);
    }
    SetTags();
    if (GetAvatar().IsValid())
    {
        // Sends the body upward once on entry; UpdateSurrendering then waits for it to come down
        // to the water.
        GetAvatar().GetAvatar().AddImpulse({0.0f, 15.0f});
        GetAvatar().GetWork().m_fWaterThreshold = -1.0f;
    }
    if (!IsSimulating())
        GrubSpeechHooks::Get().OnGrubDeath(m_Data.m_GrubIndex);
}

void Grub::UpdateSurrendering()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn || !GetAvatar().IsValid())
        return;
    const PhysicsAvatar& a = GetAvatar().GetAvatar();
    // Written as a negated "above", so a body exactly at the water level is not yet under, and a
    // value that cannot be compared also waits.
    if (!(pTurn->GetWaterLevel() > a.m_vPos.y))
        return;
    // Splash and sound use the body's position and speed, so they are made before ChangeState, as
    // entering Dead may disable the body.
    if (!IsSimulating())
    {
        const float afSplash[3] = {a.m_vPos.x, a.m_vPos.y, 25.0f};
        if (BackgroundMan* pBackground = BackgroundMan::GetInstance())
            pBackground->PlaySplash(BackgroundMan::kSplash_Large, afSplash);
        SoundMan::PlayWaterSplash(XVector3f{a.m_vPos.x, a.m_vPos.y, 0.0f}, a.m_vVel.Length());
    }
    ChangeState(kGrubState_Dead);
}

void Grub::ExitSurrendering()
{
    if (!IsSimulating())
        GetPoser().RequestScreenEffect("PostProcess:WindEffects", false);
}

void Grub::EnterResurrection()
{
    if (!IsSimulating())
    {
        GetPoser().ClearGadgetDisplay();
        GetPoser().SetAnimState(kGrubAnim_BuriedRecover);
    }
    SetTags();
}

// The poser's animation, not a timer, decides when the grub stands again.
void Grub::UpdateResurrection()
{
    if (GetPoser().IsBuriedRecoverDone())
        ChangeState(kGrubState_Stable);
}

void Grub::EnterElectrocution()
{
    if (IsSimulating())
        return;
    GetPoser().SetAnimState(kGrubAnim_Electrocuted);
    // Clears the finished mark of an earlier shock; left set, it would end this state on its first
    // update.
    GetPoser().ClearElectrocutedDone();
}

void Grub::UpdateElectrocution()
{
    if (GetPoser().IsElectrocutedDone())
        ChangeState(kGrubState_Stable);
}

void Grub::ExitElectrocution()
{
    PlayIdleAnim();
}
