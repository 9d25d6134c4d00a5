/*
 * Runs a gadget that is aimed and then fired as a state machine: Process calls the handler of the
 * current state, and handlers call AdvanceState, which a subclass defines, to move on. Equip
 * starts the machine at kReady, and Unequip, or a turn end before the shot, puts it back to kDead.
 * After a shot FinishShot sets a deadline in m_ResetTime, and OnResetting waits for it before the
 * next state. Most handlers refresh the pose, and those that let the player aim also call
 * UpdateAim, which moves the shared aim helper and places the reticle along the launch direction.
 */
#include "grubs/Gadgets/AngledGadget.h"

#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_AngledGadget = {0x7C41D2F0, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x92}};
} // namespace

QOR_IMPLEMENT_TASK_CLASS(AngledGadget, BaseGadget, XEntityClass, &CLSID_AngledGadget, &g_GameUnit)

void AngledGadget::Initialise()
{
    m_Ad.m_State = kDead;
    BaseGadget::Initialise();
}

uint32_t AngledGadget::SaveData(uint8_t* pDest)
{
    // This block goes first and the base class's data straight after it. LoadData has to read in
    // the same order, and GetDataSize has to count the same bytes.
    std::memcpy(pDest, &m_Ad, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t AngledGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ad, pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void AngledGadget::RegisterProperties()
{
    BaseGadget::RegisterProperties();
    Property::Register(&m_Ad, reinterpret_cast<const uint8_t*>(&m_Ad) + sizeof(Data));
}

void AngledGadget::ShowHud(int32_t Component, bool bShow)
{
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(Component, bShow);
}

void AngledGadget::Equip()
{
    BaseGadget::Equip();
    // A state other than kDead is reported, but the gadget still starts afresh from kReady.
    QOR_CHECK(m_Ad.m_State == kDead, "GetState() == kDead && \"Invalid initial state - handle this\"");
    m_Ad.m_State = kReady;
    m_Ad.m_ResetTime = GetGadgetTime();
    m_Ad.m_LaunchTime = 0;
    // Shown after BaseGadget::Equip because that call hides the prompts from kPrompt_Aim onwards.
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void AngledGadget::Unequip()
{
    m_Ad.m_State = kDead;
    ShowHud(kHudComponent_Reticle, false);
    ShowHud(kHudComponent_Power, false);
    BaseGadget::Unequip();
}

void AngledGadget::OnTurnEnd()
{
    // A shot under way runs to its end.
    if (m_Ad.m_State == kReady || m_Ad.m_State == kTargetStart || m_Ad.m_State == kAiming)
        m_Ad.m_State = kDead;
}

void AngledGadget::Process(GadgetUpdate& rUpdate)
{
    // One handler runs per call, so a state entered by AdvanceState gets its own handler on the
    // next step at the earliest.
    switch (m_Ad.m_State)
    {
    case kDead:
        break;
    case kReady:
        UpdateAimPose();
        OnReady(rUpdate);
        break;
    case kTargetStart:
        OnTargetStart(rUpdate);
        break;
    case kTargeting:
        OnTargeting(rUpdate);
        break;
    case kWaitRelease:
        OnWaitRelease(rUpdate);
        break;
    case kAiming:
        OnAiming(rUpdate);
        break;
    case kCharging:
        OnCharging(rUpdate);
        break;
    case kFiring:
        OnFiring(rUpdate);
        break;
    case kFired:
        OnFired(rUpdate);
        break;
    case kResetting:
        OnResetting(rUpdate);
        break;
    case kFinishing:
        OnFinishing(rUpdate);
        break;
    default:
        QOR_CHECK(false, "0 && \"Invalid Angle Gadget State.\"");
        break;
    }
    // Comes after the handler so that the base stores the aim value as this step left it. It may
    // also call OnTurnEnd, which then sees the state the handler has chosen.
    BaseGadget::Process(rUpdate);
}

void AngledGadget::ClearMovement(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

void AngledGadget::OnWaitRelease(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    // Waits for the key to come up, so the press that led here is not taken as the start of the
    // next action.
    if (!m_Ld.m_Input.GetState(kInput_Fire).IsHeld())
        AdvanceState();
}

void AngledGadget::OnAiming(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    UpdateAim(rUpdate);
}

void AngledGadget::OnCharging(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    UpdateAimPose();
    UpdateAim(rUpdate);
}

void AngledGadget::OnFired(GadgetUpdate& rUpdate)
{
    ShowHud(kHudComponent_Reticle, false);
    AdvanceState();
}

void AngledGadget::OnResetting(GadgetUpdate& rUpdate)
{
    // The aim can still be moved while the reset delay runs.
    UpdateAim(rUpdate);
    // The deadline counts as reached when the clock equals it; at 33 ms steps the wait can overrun
    // by up to one step.
    if (GetGadgetTime() < m_Ad.m_ResetTime)
        return;
    m_Ad.m_ResetTime = 0;
    StopFireEffects();
    AdvanceState();
}

void AngledGadget::OnFinishing(GadgetUpdate& rUpdate)
{
    ShowHud(kHudComponent_Reticle, false);
    ShowHud(kHudComponent_Power, false);
    ResetGrubPose();
    // The state moves on before Complete is called, so code that Complete reaches no longer finds
    // kFinishing.
    AdvanceState();
    Complete();
}

// Closes a shot: counts it, sets the reset deadline, updates the turn flags and advances. The
// statistics and turn flags belong to the real match, so a simulation skips them but still gets
// the deadline and the state change.
void AngledGadget::FinishShot()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
        GetStatsMan().CountShot();
    const float fDelay = ReadFloat("WeaponResetDelay");
    // The tweak is in seconds and the clock in milliseconds, so 1.5 adds 1500.
    m_Ad.m_ResetTime = GetGadgetTime() + static_cast<uint32_t>(fDelay * 1000.0f);
    if (!bSimulating)
    {
        // The gadget counts as used up when the turn is ending or this deployment reached the
        // limit; otherwise the player may fire again.
        if (IsTurnEnding() || m_Ld.m_DeploymentCount >= m_Ld.m_DeploymentLimit)
            rHooks.SetTurnFlag(kTurnFlag_GadgetUsed, true);
        rHooks.SetTurnFlag(kTurnFlag_ClockRunning, true);
    }
    AdvanceState();
}

// Without an aim helper the aim is level, at 0.
float AngledGadget::GetAimValue() const { return m_AimAngleHelper ? m_AimAngleHelper->GetCurrentWedgeAngle() : 0.0f; }

void AngledGadget::GetLaunch(int32_t Facing, float fAim, float* pDirection, float* pOffset) const
{
    ShotWorld::Get().GetLaunchPoint(GetGrubIdent(), m_Ld.m_EquipID, Facing, fAim, pDirection, pOffset);
}

void AngledGadget::GetAvatarPosition(float* pX, float* pY) const
{
    *pX = *pY = 0.0f;
    GetGadgetHooks().GetAvatarPosition(m_Ld.m_AvatarIndex, pX, pY);
}

// Also moves the aim, through the helper's Process, so a handler should call it once per step: a
// second call would double the aiming speed. Without contact the aim and the reticle both stay
// where they are.
void AngledGadget::UpdateAim(GadgetUpdate& rUpdate)
{
    if (!rUpdate.m_Contact)
        return;
    if (m_AimAngleHelper)
        m_AimAngleHelper->Process(rUpdate);
    float afDirection[3], afOffset[3];
    GetLaunch(rUpdate.m_Facing, GetAimValue(), afDirection, afOffset);
    if (IsSimulating())
        return;
    float afOrigin[3] = {0.0f, 0.0f, 0.0f};
    GetAvatarPosition(&afOrigin[0], &afOrigin[1]);
    GetGadgetHooks().PlaceReticle(afOrigin, afDirection);
}
