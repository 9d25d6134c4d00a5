/*
 * Turns a held fire button into shot power and the power into payload drops. The state in m_Ad
 * runs from ready through aiming and charging to firing, and AdvanceState holds the order of the
 * steps. A press in OnAiming starts the charge, OnCharging fixes the power and the launch time,
 * and OnFiring calls FireOne, which calls Launch, once for each bullet. The charge is kept both in
 * m_Pd, from which Launch computes the speed, and in the ShotWorld hooks, where others can read or
 * set it.
 */
#include "grubs/Gadgets/ProjectileGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xapp/TaskManager.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"

QOR_IMPLEMENT_TASK_CLASS(ProjectileGadget, AngledGadget, XEntityClass, &CLSID_ProjectileGadget, &g_GameUnit)

namespace
{
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
} // namespace

ProjectileGadget::ProjectileGadget() = default;
ProjectileGadget::~ProjectileGadget() = default;

void ProjectileGadget::Initialise()
{
    AngledGadget::Initialise();
    m_PowerUpSound = BaseSound::CreateChild(this, "");
    // The name comes after the sound is created, because SetChargeSoundName does nothing while
    // there is no sound.
    SetChargeSoundName("Fendle/Weapons/PowerUp");
}

void ProjectileGadget::Shutdown()
{
    if (m_PowerUpSound && m_PowerUpSound->IsPlaying())
        m_PowerUpSound->Stop(1);
    m_PowerUpSound = nullptr;
    AngledGadget::Shutdown();
}

void ProjectileGadget::SetChargeSoundName(const char* pszEvent)
{
    if (m_PowerUpSound)
        m_PowerUpSound->SetSoundId(pszEvent);
}

uint32_t ProjectileGadget::SaveData(uint8_t* pDest)
{
    // The own block goes first and the base's data follows directly behind it; LoadData must read
    // in the same order, and GetDataSize must give the same total.
    std::memcpy(pDest, &m_Pd, sizeof(Data));
    return sizeof(Data) + AngledGadget::SaveData(pDest + sizeof(Data));
}

uint32_t ProjectileGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Pd, pSource, sizeof(Data));
    return sizeof(Data) + AngledGadget::LoadData(pSource + sizeof(Data));
}

void ProjectileGadget::PostLoad()
{
    AngledGadget::PostLoad();
    // The shot's settings are not in the snapshot: a shot restored while
    // equipped takes them from its item again.
    if (m_pGadgetDatum && IsEquipped())
        ReadShotSettings();
    // The grub's stored shot power is part of the restored state: a load
    // leaves it as saved (clearing it would make a restored match differ
    // from the one played through). Aiming clears it before each charge.
}

void ProjectileGadget::RegisterProperties()
{
    AngledGadget::RegisterProperties();
    // The registered range is exactly the block that SaveData copies, so a new tracked field
    // belongs inside Data.
    Property::Register(&m_Pd, reinterpret_cast<const uint8_t*>(&m_Pd) + sizeof(Data));
}

void ProjectileGadget::ReadShotSettings()
{
    m_BulletsPerShot = ReadUnsigned("NumBulletsPerShot");
    m_DelayBetweenBullets = ReadFloat("DelayBetweenBullets");
}

void ProjectileGadget::Equip()
{
    AngledGadget::Equip();
    // The bullet count and time start afresh here; the charge needs no reset, since OnAiming
    // clears it in each step.
    m_Pd.m_BulletsFired = 0;
    m_Pd.m_NextBulletTime = 0;
    ReadShotSettings();
    if (!IsSimulating())
    {
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
        GetGadgetHooks().ShowPrompt(kPrompt_FuseTime, true);
    }
}

void ProjectileGadget::AdvanceState()
{
    switch (m_Ad.m_State)
    {
    case kReady:
        m_Ad.m_State = kAiming;
        ShowHud(kHudComponent_Reticle, true);
        ShowHud(kHudComponent_Power, true);
        break;
    case kAiming:
        m_Ad.m_State = kCharging;
        break;
    case kCharging:
        m_Ad.m_State = kFiring;
        break;
    case kFiring:
        m_Ad.m_State = kFired;
        break;
    case kFired:
        // The deployment was counted at the press, so this already sees what is left after the
        // current shot: another round goes back to ready, none leads to the end.
        m_Ad.m_State = HasDeploymentsLeft() ? kResetting : kFinishing;
        break;
    case kResetting:
        m_Ad.m_State = kReady;
        ResetGrubPose();
        break;
    case kFinishing:
        m_Ad.m_State = kDead;
        ResetGrubPose();
        break;
    default:
        break;
    }
}

void ProjectileGadget::OnReady(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    AdvanceState();
}

void ProjectileGadget::OnAiming(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    UpdateAim(rUpdate);
    ShotWorldHooks& rWorld = ShotWorld::Get();
    const float fPowerUpTime = ReadFloat("PowerUpTime");
    rWorld.SetShotPower(0.0f);
    m_Pd.m_Charge = 0.0f;
    // The charge grows by a fixed amount per step at 33 steps a second: a PowerUpTime of 2 gives
    // 1/66, so 66 held steps fill it. A time of zero or less gives 1, which is full after the
    // first held step.
    m_Pd.m_ChargeStep = fPowerUpTime > 0.0f ? 1.0f / (fPowerUpTime * 33.0f) : 1.0f;
    if (CanDeploy(rUpdate) && rUpdate.m_Contact && HasDeploymentsLeft())
    {
        if (m_FuseTimeHelper)
            m_FuseTimeHelper->Process(rUpdate);
        if (m_Ld.m_Input.GetState(kInput_Fire).IsPressed())
        {
            ClearMovement(rUpdate);
            if (m_Ad.m_State == kAiming && !IsSimulating() && m_PowerUpSound)
            {
                // The charge is heard from the grub that holds the gadget
                // (it stands still while it charges).
                float x = 0.0f, y = 0.0f;
                GetAvatarPosition(&x, &y);
                m_PowerUpSound->PlayAt(x, y, 0);
            }
            ShowHud(kHudComponent_Power, true);
            PlayPreFireAnim();
            AdvanceState();
            // Deploy follows the change to charging, so the shot is paid for before its power is
            // known and letting go early does not give it back.
            Deploy();
            return;
        }
    }
    if (IsSimulating())
        return;
    const bool bSteady = !rUpdate.m_Jumping && !rUpdate.m_Falling && !rUpdate.m_Walking && rUpdate.m_Ready && rUpdate.m_Supported;
    ShowHud(kHudComponent_Power, bSteady);
}

void ProjectileGadget::OnCharging(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    UpdateAimPose();
    UpdateAim(rUpdate);
    ShotWorldHooks& rWorld = ShotWorld::Get();
    const bool bHeld = m_Ld.m_Input.GetState(kInput_Fire).IsHeld();
    if (bHeld)
    {
        rUpdate.m_Busy = 1;
        m_Pd.m_Charge += m_Pd.m_ChargeStep;
        // Steps of 1 / n add up to a hair below 1 after n steps in floats:
        // within half a step the charge is full.
        if (m_Pd.m_Charge >= 1.0f - m_Pd.m_ChargeStep * 0.5f)
            m_Pd.m_Charge = 1.0f;
        rWorld.SetShotPower(m_Pd.m_Charge);
    }
    // Both a release and a full charge go on to launch. A button already released in the first
    // charging step adds nothing, so the charge can still be 0 here.
    if (bHeld && m_Pd.m_Charge < 1.0f)
        return;
    // The computer player sets the power it wants in the stored value.
    float fCharge = rWorld.GetShotPower();
    if (fCharge > 1.0f)
        fCharge = 1.0f;
    // The value is written back to both places, so Launch and readers of the stored power agree on
    // the capped figure.
    m_Pd.m_Charge = fCharge;
    rWorld.SetShotPower(fCharge);
    const float fDelay = ReadFloat("LaunchDelay");
    // The delay is in seconds and the clock in milliseconds: 0.25 becomes 250. OnFiring waits for
    // this time before the first bullet.
    m_Ad.m_LaunchTime = GetGadgetTime() + static_cast<uint32_t>(fDelay * 1000.0f);
    AdvanceState();
    PlayFireAnim();
}

void ProjectileGadget::OnFiring(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    UpdateAimPose();
    if (GetGadgetTime() < m_Ad.m_LaunchTime)
        return;
    ShowHud(kHudComponent_Power, false);
    if (rUpdate.m_Time < m_Pd.m_NextBulletTime)
        return;
    StopFireEffects();
    // At most one bullet leaves per step. Counting from 0 with three bullets, three passes fire
    // and a fourth, after one more delay, finishes the shot. With a bullet count of 0 the first
    // pass finishes at once.
    if (m_Pd.m_BulletsFired < m_BulletsPerShot)
    {
        FireOne(rUpdate);
        ++m_Pd.m_BulletsFired;
        m_Pd.m_NextBulletTime = rUpdate.m_Time + static_cast<uint32_t>(m_DelayBetweenBullets * 1000.0f);
        return;
    }
    FinishShot();
    m_Pd.m_BulletsFired = 0;
    m_Pd.m_NextBulletTime = 0;
    Complete();
}

void ProjectileGadget::FireOne(GadgetUpdate& rUpdate)
{
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
    {
        if (m_PowerUpSound && m_PowerUpSound->IsPlaying())
            m_PowerUpSound->Stop(1);
        PlayFireAnim();
    }
    Launch(rUpdate);
    if (!bSimulating)
        GetStatsMan().CountShot();
}

void ProjectileGadget::Launch(GadgetUpdate& rUpdate)
{
    PayloadDrop Drop;
    float afDirection[3], afOffset[3];
    GetLaunch(rUpdate.m_Facing, GetAimValue(), afDirection, afOffset);
    float x = 0.0f, y = 0.0f;
    GetAvatarPosition(&x, &y);
    const float fMin = ReadFloat("MinShotPower");
    const float fMax = ReadFloat("MaxShotPower");
    // The charge blends between the two speeds: a minimum of 10, a maximum of 50 and a charge of
    // 0.5 give 30. A charge of 0 still launches at the minimum.
    const float fPower = fMin + (fMax - fMin) * m_Pd.m_Charge;
    const float fVariation = ReadFloat("AimAngleRandomVariation");
    // The spread is centred on the aim: a variation of 10 degrees and a random value of 0.75 turn
    // it by 2.5. The number is drawn even when the variation is 0, so the random sequence does not
    // depend on that setting.
    const float fDeviation = (QorLogicRandFloat() - 0.5f) * fVariation;
    XMatrix43f Rotation;
    Rotation.SetScale(1.0f, 1.0f, 1.0f);
    Rotation.RotateZ(fDeviation * kDegreesToRadians);
    XVector3f vAim;
    Rotation.TransformVector(XVector3f{afDirection[0], afDirection[1], afDirection[2]}, vAim);

    Drop.m_StoryID = m_Ld.m_SourceStory;
    Drop.m_GrubId = GetGrubIdent();
    Drop.m_Team = m_Ld.m_Team;
    Drop.m_Array = m_pItemDatum;
    Drop.m_Time = GetGadgetTime();
    Drop.m_Facing = rUpdate.m_Facing;
    Drop.m_Position[0] = x + afOffset[0];
    Drop.m_Position[1] = y + afOffset[1];
    Drop.m_Position[2] = afOffset[2];
    Drop.m_Velocity[0] = vAim.x * fPower;
    Drop.m_Velocity[1] = vAim.y * fPower;
    Drop.m_Velocity[2] = vAim.z * fPower;
    // The velocity must be filled in before this call, which falls back to it when the offset has
    // no x or y part.
    PayloadPlaneDirection(afOffset, Drop.m_Velocity, Drop.m_Direction);
    Drop.m_Rotation[0] = vAim.x;
    Drop.m_Rotation[1] = vAim.y;
    Drop.m_Rotation[2] = vAim.z;
    Drop.m_RandomSeed = QorLogicRand();
    Drop.m_FuseTime = m_FuseTimeHelper ? static_cast<int32_t>(m_FuseTimeHelper->GetFuseTime()) : -1;
    Drop.m_pWatcher = this;
    // Subclasses change the record last, once its fields are filled in, and before the fit check,
    // so the check judges what would really be dropped.
    ModifyDrop(Drop, rUpdate);

    PayloadDropHooks& rPayloads = PayloadSeam::GetHooks();
    if (rPayloads.GetPayloadCollision(m_Ld.m_EquipID, Drop, x, y))
    {
        PayloadSeam::Drop(Drop);
        return;
    }
    // Refused: aim again; the deployment already counted stays counted.
    PlayHoldAnim();
    UpdateAimPose();
    m_Ad.m_State = kReady;
    if (!IsSimulating())
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true);
}
