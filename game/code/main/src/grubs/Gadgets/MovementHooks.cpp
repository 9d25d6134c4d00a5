/*
 * Answers the movement gadgets' questions about round, turn, grub and sound by asking the
 * subsystem that owns each value, with a harmless result when that subsystem or the round is
 * absent. Callers reach it through GetMovementHooks, which returns the installed object or the
 * built-in defaults, so there is always one to call. Looping sounds work in two stages: a gadget
 * first creates a sound child under itself, and later calls find that child by its event name. The
 * free functions also map flag numbers to update record fields and clean input records for saving.
 */
#include "grubs/Gadgets/MovementHooks.h"

#include <cstring>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
MovementHooks g_Defaults;
// Never null: SetMovementHooks puts the defaults back when given null, so GetMovementHooks can
// dereference it unchecked.
MovementHooks* g_pHooks = &g_Defaults;

// A negative index means no round is current. The getters below test this first and then give 0 or
// false without asking the spec for a round's values.
bool HasRound() { return MatchSpec::GetCurrentRoundIndex() >= 0; }
} // namespace

uint32_t MovementHooks::GetRoundNumRopeSwings() { return HasRound() ? MatchSpec::GetCurrentRoundNumRopeSwings() : 0; }
bool MovementHooks::IsRoundInfiniteRope() { return HasRound() && MatchSpec::GetCurrentRoundInfiniteRope(); }
float MovementHooks::GetRoundGravityFactor() { return HasRound() ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f; }
float MovementHooks::GetRoundJetpackFuel()
{
    return HasRound() ? static_cast<float>(MatchSpec::GetCurrentRoundJetpackFuel()) : 0.0f;
}
bool MovementHooks::IsRoundInfiniteJetpackFuel() { return HasRound() && MatchSpec::GetCurrentRoundInfiniteJetpackFuel(); }

uint32_t MovementHooks::GetRoundEnderSignal()
{
    // A missing ender and a negative signal both read as 0, so the cast to unsigned cannot turn -1
    // into a huge signal.
    const BaseRoundEnder* pEnder = BaseRoundEnder::GetInstance();
    const int32_t nSignal = pEnder ? pEnder->GetSignal() : 0;
    return nSignal > 0 ? static_cast<uint32_t>(nSignal) : 0u;
}

// The same cache as the shots': the item's sample at the aim for the grub's
// class, mirrored for the facing; the statistics write three components.
bool MovementHooks::GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDir,
                                   float* pOffset)
{
    const GrubStats* pStats = GrubStats::FindInstance();
    // On false neither output is written, so the caller must not read pDir or pOffset then.
    if (!pStats || !pStats->HasLaunchPoint(GrubIdent, EquipID))
        return false;
    // The statistics write three floats while the callers' arrays need only hold two, hence the
    // local copies.
    float afDir[3], afOffset[3];
    pStats->GetLaunchPoint(afDir, GrubIdent, EquipID, Facing, fAim, afOffset);
    pDir[0] = afDir[0];
    pDir[1] = afDir[1];
    pOffset[0] = afOffset[0];
    pOffset[1] = afOffset[1];
    return true;
}

uint32_t MovementHooks::GetRopePose(int32_t GrubIdent)
{
    const GrubPoser* pPoser = GrubMan::FindRoundPoser(GrubIdent);
    return pPoser ? pPoser->GetAnimState() : 0u;
}

void MovementHooks::SetRopePose(int32_t GrubIdent, uint32_t Pose)
{
    if (GrubPoser* pPoser = GrubMan::FindRoundPoser(GrubIdent))
        pPoser->SetAnimState(Pose);
}

void MovementHooks::SetRopeRotation(int32_t GrubIdent, float x, float y, float z)
{
    if (GrubPoser* pPoser = GrubMan::FindRoundPoser(GrubIdent))
        pPoser->SetPoseRotation(x, y, z);
}

bool MovementHooks::IsTurnInterrupted() { return StrikeWorld::IsTurnInterrupted(); }

float MovementHooks::GetWaterLevel()
{
    // Without a known level the water lies so far down that a test such as "level above the grub"
    // fails for any real position.
    float fLevel = -1.0e30f;
    return StrikeWorld::GetTurnWaterLevel(&fLevel) ? fLevel : -1.0e30f;
}

float MovementHooks::GetWind()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetWind() : 0.0f;
}

void MovementHooks::SetIdleTime(uint32_t Ms)
{
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        pTurn->SetIdleTime(Ms);
}

void MovementHooks::PlaySound(const char* pszEvent, float x, float y, float) { StrikeWorld::PlaySoundAt(pszEvent, x, y); }

void MovementHooks::PlayEffect(const char* pszEffect, float x, float y) { StrikeWorld::PlayEffectAt(pszEffect, x, y); }

namespace
{
// Looks at direct children only and compares the event text, not the pointer. A null parent gives
// null, which lets FindLoopSound pass empty gadget slots.
BaseSound* FindSoundChild(const TaskObject* pParent, const char* pszEvent)
{
    for (TaskObject* p = pParent ? pParent->GetFirstChild() : nullptr; p; p = p->GetNextSibling())
        if (auto* pSound = dynamic_cast<BaseSound*>(p); pSound && std::strcmp(pSound->GetSoundId(), pszEvent) == 0)
            return pSound;
    return nullptr;
}
} // namespace

void CreateLoopSound(TaskObject* pGadget, const char* pszEvent)
{
    if (pGadget && pszEvent && !FindSoundChild(pGadget, pszEvent))
        BaseSound::CreateChild(pGadget, pszEvent);
}

BaseSound* FindLoopSound(const char* pszEvent)
{
    // The gadgets are searched in index order and the first match wins, so two gadgets with a loop
    // of the same event would share the earlier one's sound.
    const GadgetMan* pMan = GadgetMan::GetInstance();
    if (!pMan || !pszEvent || !pszEvent[0])
        return nullptr;
    BaseGadget* const* apGadgets = pMan->GetGadgets();
    for (int32_t i = 0; i < kGadget_Max; ++i)
        if (BaseSound* pSound = FindSoundChild(apGadgets[i], pszEvent))
            return pSound;
    return nullptr;
}

// Started where the grub's avatar stands and tied to the grub, whose
// position it follows while it plays.
void MovementHooks::SetLoopSound(const char* pszEvent, bool bPlaying, uint16_t AvatarIndex)
{
    // In simulation the lookup is skipped altogether, so starting and stopping both end at the
    // null test below.
    BaseSound* pSound = IsSimulating() ? nullptr : FindLoopSound(pszEvent);
    if (!pSound)
        return;
    if (!bPlaying)
    {
        pSound->Stop(2);
        return;
    }
    // The avatar index is turned into a grub first. If no grub is found the sound gets an empty
    // target and is still played at the position fetched below.
    const Grub* pGrub = GrubMan::FindRoundGrub(StrikeWorld::FindGrubOfAvatar(AvatarIndex));
    pSound->SetTarget(pGrub ? pGrub->GetHandle() : TrackableHandle());
    float x = 0.0f, y = 0.0f;
    GetGadgetHooks().GetAvatarPosition(AvatarIndex, &x, &y);
    pSound->PlayAt(x, y, 0);
}

bool MovementHooks::IsLoopSoundPlaying(const char* pszEvent)
{
    BaseSound* pSound = IsSimulating() ? nullptr : FindLoopSound(pszEvent);
    return pSound && pSound->IsPlaying();
}

void MovementHooks::SetMovementFlags()
{
    // The simulation state is handed on to Grub rather than tested here, so callers may call this
    // in either case.
    const bool bSimulating = IsSimulating();
    Grub::NoteTurnMoved(bSimulating);
    Grub::NoteTurnInputSeen(bSimulating);
}

uint8_t& UpdateFlag(GadgetUpdate& rUpdate, uint32_t Number)
{
    // The order is the numbering: flag n sits at index n - 1. Number 5 is m_CanFall and 9 is
    // m_TrackFall, for example. Moving an entry changes the meaning of the bare numbers passed to
    // ClearUpdateFlags.
    static uint8_t GadgetUpdate::*const s_apFlags[18] = {
        &GadgetUpdate::m_WalkRequest, &GadgetUpdate::m_CanWalk,      &GadgetUpdate::m_CanJump,
        &GadgetUpdate::m_CanMove,     &GadgetUpdate::m_CanFall,      &GadgetUpdate::m_CanMoveToo,
        &GadgetUpdate::m_AvatarPermission, &GadgetUpdate::m_CanDrown, &GadgetUpdate::m_TrackFall,
        &GadgetUpdate::m_PoserPermission, &GadgetUpdate::m_KillRequest, &GadgetUpdate::m_Collide,
        &GadgetUpdate::m_AvatarPermissionToo, &GadgetUpdate::m_CanPoison, &GadgetUpdate::m_Busy,
        &GadgetUpdate::m_Gravestone, &GadgetUpdate::m_AirControl, &GadgetUpdate::m_RetestContacts};
    // Any other number selects flag 1, which keeps the index inside the table.
    if (Number < 1 || Number > 18)
        Number = 1;
    return rUpdate.*s_apFlags[Number - 1];
}

void ClearUpdateFlags(GadgetUpdate& rUpdate, std::initializer_list<uint32_t> Numbers)
{
    for (uint32_t n : Numbers)
        UpdateFlag(rUpdate, n) = 0;
}

// Works on raw byte offsets: bytes 1 to 3, then byte 30 to the end of the record. A change to the
// layout of PropertyInput<5> has to be carried over here, or live input would be wiped.
void ZeroInputPadding(PropertyInput<5>& rInput)
{
    uint8_t* p = reinterpret_cast<uint8_t*>(&rInput);
    std::memset(p + 1, 0, 3);
    std::memset(p + 30, 0, sizeof(rInput) - 30);
}

MovementHooks* SetMovementHooks(MovementHooks* pHooks)
{
    // The defaults are reported as null, so handing the result back to this function restores
    // whatever was in place. The installed object must outlive its installation, since only the
    // pointer is kept.
    MovementHooks* pOld = g_pHooks == &g_Defaults ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_Defaults;
    return pOld;
}

MovementHooks& GetMovementHooks() { return *g_pHooks; }

float MovementHooks::GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault)
{
    return GrubStats::FindClassValue(GrubIdent, pszName, fDefault);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("MovementHooks", g_pHooks != &g_Defaults)

void MovementHooks::AddRopeHook(int32_t) { GetTallyMan().AddRopeHook(); }
void MovementHooks::CloseRopeTally(int32_t Team)
{
    // A negative team is dropped before the cast, which would make 4294967295 out of -1.
    if (Team >= 0)
        GetTallyMan().CloseRopeHooks(static_cast<uint32_t>(Team));
}
void MovementHooks::SetParachuteTally(bool bSet) { GetTallyMan().SetParachuteOpened(bSet); }
