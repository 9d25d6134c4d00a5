/*
 * Carries out a teleport as a chain of timed states. In the timed states Process waits for
 * m_NextTime, does the state's work, sets the next wait where one is needed and calls NextState,
 * which picks the following state. Targeting is the exception: it waits for the player, and
 * NextState itself then stores the destination and the first wait. Finish is the normal way out
 * and calls Complete; Cancel is the early one, used when the gadget is unequipped, disabled or out
 * of turn time.
 */
#include "grubs/Gadgets/TeleportGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TeleportGadget, BaseGadget, XEntityClass, &CLSID_TeleportGadget, &g_GameUnit)

namespace
{
// Waits in milliseconds, each counted from the step that sets it. Confirmed at 10000 and ignoring
// step rounding, the grub vanishes at 10500, the effect at the destination plays at 13150, the
// avatar is put down at 14950 and the gadget finishes at 16950.
constexpr uint32_t kVanishLead = 500;
constexpr uint32_t kVanishedWait = 1800;
constexpr uint32_t kReappearWait = 850;
constexpr uint32_t kPutDownWait = 1800;
constexpr uint32_t kSettleWait = 2000;
constexpr uint32_t kTeleportStatsCounter = 5;
constexpr int32_t kReappearActivityValue = 5;

void ClearPermissions(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
    rUpdate.m_CanFall = 0;
}

void PlayAt(const char* pszEffect, const char* pszSound, float x, float y)
{
    if (IsSimulating())
        return;
    // A missing effects manager costs only the effect; the sound is still played.
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->PlayTransientEffect(pszEffect, x, y, 0.0f);
    StrikeSeams::PlaySoundAt(pszSound, x, y);
}
} // namespace

void TeleportGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Tp.m_State = kState_Equipped;
    m_Tp.m_ActivityKey = -1;
}

uint32_t TeleportGadget::SaveData(uint8_t* pDest)
{
    // The block is five 4-byte fields, 20 bytes without padding, so nothing needs clearing before
    // the raw copy.
    std::memcpy(pDest, &m_Tp, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t TeleportGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Tp, pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void TeleportGadget::Equip()
{
    BaseGadget::Equip();
    m_Tp.m_State = kState_Equipped;
}

void TeleportGadget::Unequip()
{
    BaseGadget::Unequip();
    Cancel();
}

void TeleportGadget::DisableControls()
{
    BaseGadget::DisableControls();
    Cancel();
}

void TeleportGadget::OnTurnEnd()
{
    // A finished teleport is left alone, as cancelling it would stop the helper and reset the pose
    // and the spent flag once more.
    if (m_Tp.m_State != kState_Done)
        Cancel();
}

// Drops the teleport from whatever state it is in and leaves kState_Done, without calling
// Complete. An avatar that has not been put down yet stays where it is, because only PutDown moves
// it.
void TeleportGadget::Cancel()
{
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    if (!IsSimulating())
    {
        ResetGrubPose();
        GadgetHooks& rHooks = GetGadgetHooks();
        if (rHooks.GetTurnFlag(kTurnFlag_GadgetSpent))
            rHooks.SetTurnFlag(kTurnFlag_GadgetSpent, false);
    }
    m_Tp.m_State = kState_Done;
    // A key of -1 means no open activity. Resetting it keeps a later Cancel or Finish from ending
    // the same activity twice.
    if (m_Tp.m_ActivityKey != -1)
    {
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
            pActivities->EndActivity(m_Tp.m_ActivityKey);
        m_Tp.m_ActivityKey = -1;
    }
}

bool TeleportGadget::IsValidTarget(float x, float y)
{
    const AvatarHandle Avatar = GetAvatarHandle();
    // Takes off the same offset as NextState does for the destination, so the tested spot is the
    // one used later: a cursor y of 50 is tested at 47 and stored as 47.
    return GadgetPhysics::IsFreeAt(Avatar.GetIdent(), Avatar.GetKey(), x, y - kDropOffset, kProbeMask);
}

void TeleportGadget::NextState()
{
    const uint32_t Now = GetGadgetTime();
    switch (m_Tp.m_State)
    {
    case kState_Equipped:
        m_Tp.m_State = kState_Targeting;
        break;
    case kState_Targeting:
        m_Tp.m_State = kState_Vanish;
        PlayFireAnim();
        m_Tp.m_NextTime = Now + kVanishLead;
        if (m_TargetHelper)
        {
            // The destination is read once, at confirmation. Later cursor movement has no effect
            // on it.
            m_Tp.m_DestinationX = m_TargetHelper->GetX();
            m_Tp.m_DestinationY = m_TargetHelper->GetY() - kDropOffset;
        }
        if (!IsSimulating())
            GetGadgetHooks().AddStatsCounter(kTeleportStatsCounter, 1);
        StartSuggestedReplay();
        break;
    case kState_Vanish:
    case kState_Pause:
    case kState_PauseOn:
    case kState_Reappear:
    case kState_PutDown:
    case kState_Settle:
        // Relies on the order of eState: the next state in time must also be the next value. A new
        // state has to be inserted at its place in the sequence.
        ++m_Tp.m_State;
        break;
    case kState_Finish:
        m_Tp.m_State = kState_Done;
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        break;
    default:
        QOR_CHECK(false, "Unknown Teleport State!");
        break;
    }
}

// The deadline itself counts as reached, and a state entered without a new m_NextTime finds its
// wait already over.
bool TeleportGadget::Waited() const { return GetGadgetTime() >= m_Tp.m_NextTime; }

void TeleportGadget::Targeting(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    const bool bAsked = CanFire(rUpdate) && rUpdate.m_Contact && m_TargetHelper;
    // The helper's Update runs only when the grub may fire and has contact. A true result covers
    // both confirming and cancelling, so IsCancelled has to be asked next.
    const bool bConfirmed = bAsked && m_TargetHelper->Update();
    if (bConfirmed)
    {
        if (m_TargetHelper->IsCancelled())
            Cancel();
        else
        {
            Deploy();
            NextState();
        }
    }
    else if (bAsked && m_TargetHelper->IsRejected())
        StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
}

// Only the effect, sound, target point and activity change here; the avatar follows in PutDown,
// 1800 ms later.
void TeleportGadget::Reappear()
{
    PlayAt("TeleSwapperFireFX", "Fendle/Utilities/TeleportIn", m_Tp.m_DestinationX, m_Tp.m_DestinationY);
    SetTargetPoint(m_Tp.m_DestinationX, m_Tp.m_DestinationY);
    // The old activity is ended before a new one begins, since both calls work with the same key.
    EndBusyActivity(m_Tp.m_ActivityKey);
    BeginBusyActivity(m_Tp.m_ActivityKey, kReappearActivityValue);
}

void TeleportGadget::PutDown()
{
    const AvatarHandle Avatar = GetAvatarHandle();
    // The destination already has the drop offset taken off, so it must not be subtracted again.
    GadgetPhysics::PutDown(Avatar.GetIdent(), Avatar.GetKey(), m_Tp.m_DestinationX, m_Tp.m_DestinationY);
}

void TeleportGadget::Finish()
{
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    if (m_Tp.m_ActivityKey != -1)
    {
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
            pActivities->EndActivity(m_Tp.m_ActivityKey);
        m_Tp.m_ActivityKey = -1;
    }
    Complete();
    // The state is still kState_Finish here, so this call sets kState_Done.
    NextState();
}

void TeleportGadget::Process(GadgetUpdate& rUpdate)
{
    const uint32_t Now = GetGadgetTime();
    // The state at entry is kept because NextState may change it during the switch, and the code
    // after the switch needs both values.
    const uint32_t State = m_Tp.m_State;
    switch (State)
    {
    case kState_Equipped:
        UpdateAimPose();
        if (m_TargetHelper)
            m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
        // Starting the helper takes up this whole step, so a target can be confirmed from the next
        // Process call at the earliest.
        NextState();
        ClearPermissions(rUpdate);
        break;
    case kState_Targeting:
        if (GetGadgetHooks().GetTurnTimeLeft() <= 1.0f || StrikeSeams::IsTurnInterrupted())
        {
            Cancel();
            // Leaves at once: the cursor, permission and busy updates and the base's Process are
            // all skipped for this step.
            return;
        }
        Targeting(rUpdate);
        break;
    case kState_Vanish:
        UpdateAimPose();
        if (Waited())
        {
            float x = 0.0f, y = 0.0f;
            const AvatarHandle Avatar = GetAvatarHandle();
            StrikeSeams::GetAvatarPosition(Avatar.GetIdent(), Avatar.GetKey(), &x, &y);
            PlayAt("TeleSwapperFireFX", "Fendle/Utilities/TeleportOut", x, y);
            m_Tp.m_NextTime = Now + kVanishedWait;
            NextState();
        }
        break;
    case kState_Pause:
        if (Waited())
        {
            m_Tp.m_NextTime = Now + kReappearWait;
            NextState();
        }
        break;
    // These two only wait and set no new time. The state after them therefore acts on the very
    // next Process call.
    case kState_PauseOn:
    case kState_Settle:
        if (Waited())
            NextState();
        break;
    case kState_Reappear:
        if (Waited())
        {
            Reappear();
            m_Tp.m_NextTime = Now + kPutDownWait;
            NextState();
        }
        break;
    case kState_PutDown:
        if (Waited())
        {
            PutDown();
            m_Tp.m_NextTime = Now + kSettleWait;
            NextState();
        }
        break;
    case kState_Finish:
        if (Waited())
            Finish();
        break;
    case kState_Done:
        ResetGrubPose();
        break;
    default:
        QOR_CHECK(false, "Unknown Teleport State!");
        break;
    }
    // Goes by the state at entry, so the step that finishes the teleport still holds the grub
    // still.
    if (State >= kState_Targeting && State <= kState_Finish)
    {
        if (m_TargetHelper)
            m_TargetHelper->UpdateCursorMeshes();
        ClearPermissions(rUpdate);
    }
    // Goes by the state after the step. Confirming a target turns kState_Targeting into
    // kState_Vanish and reports busy in the same call; the finishing step ends in kState_Done and
    // reports 0.
    rUpdate.m_Busy = (m_Tp.m_State >= kState_Vanish && m_Tp.m_State <= kState_Finish) ? 1 : 0;
    BaseGadget::Process(rUpdate);
}
