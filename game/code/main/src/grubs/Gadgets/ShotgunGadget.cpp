/*
 * Runs a ray-cast gun as a cycle of ready, firing and resetting that repeats while deployments
 * remain and then finishes. OnReady takes the fire press and sets a deadline in m_ShotEndTime,
 * OnFiring casts the ray and turns its result into an explosion or a splash, and OnResetting holds
 * the cycle until the deadline has passed. The deadline is part of the snapshot, so a restored
 * game waits until the same time.
 */
#include "grubs/Gadgets/ShotgunGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"

QOR_IMPLEMENT_TASK_CLASS(ShotgunGadget, DirectFireGadget, XEntityClass, &CLSID_ShotgunGadget, &g_GameUnit)

uint32_t ShotgunGadget::SaveData(uint8_t* pDest)
{
    // The deadline goes in front of the base's block; LoadData reads in the same order, and both
    // must change together with GetDataSize.
    std::memcpy(pDest, &m_ShotEndTime, sizeof(uint32_t));
    return sizeof(uint32_t) + DirectFireGadget::SaveData(pDest + sizeof(uint32_t));
}

uint32_t ShotgunGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_ShotEndTime, pSource, sizeof(uint32_t));
    return sizeof(uint32_t) + DirectFireGadget::LoadData(pSource + sizeof(uint32_t));
}

void ShotgunGadget::RegisterProperties()
{
    DirectFireGadget::RegisterProperties();
    Property::Register(&m_ShotEndTime, &m_ShotEndTime + 1);
}

void ShotgunGadget::Equip()
{
    m_ShotEndTime = 0;
    DirectFireGadget::Equip();
}

// With two deployments the states run ready, firing, resetting, ready, firing, resetting,
// finishing, dead.
void ShotgunGadget::AdvanceState()
{
    switch (m_Ad.m_State)
    {
    case kReady:
        m_Ad.m_State = kFiring;
        break;
    case kFiring:
        m_Ad.m_State = kResetting;
        break;
    case kResetting:
        m_Ad.m_State = HasDeploymentsLeft() ? kReady : kFinishing;
        break;
    case kFinishing:
        m_Ad.m_State = kDead;
        break;
    default:
        break;
    }
}

void ShotgunGadget::OnReady(GadgetUpdate& rUpdate)
{
    DirectFireGadget::OnReady(rUpdate);
    if (CanDeploy(rUpdate) && rUpdate.m_Contact && HasDeploymentsLeft() && m_Ld.m_Input.GetState(kInput_Fire).IsPressed())
    {
        ClearMovement(rUpdate);
        if (!IsSimulating() && m_Ld.m_DeploymentCount == 0)
            StartSuggestedReplay();
        AdvanceState();
        if (m_pGadgetWatcher)
            m_pGadgetWatcher->OnDeploying();
        if (!IsSimulating())
            PlayFireAnim();
        // Measured from the press: a delay of 0.5 at time 2000 gives 2500, and OnResetting first
        // goes on at 2501.
        m_ShotEndTime = GetGadgetTime() + static_cast<uint32_t>(ReadFloat("BetweenShotDelay") * 1000.0f);
    }
    UpdateAim(rUpdate);
}

void ShotgunGadget::OnFiring(GadgetUpdate& rUpdate)
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    UpdateAimPose();
    ClearMovement(rUpdate);
    RayHit Hit;
    const bool bHit = CastRay(rUpdate, Hit);
    // Comes before the sounds below, whose HasDeploymentsLeft test has to see this shot as used,
    // or the last shot would be followed by a reload.
    Deploy();
    if (bHit)
    {
        ExplodeRound(kGadget_Shotgun, Hit.m_Point[0], Hit.m_Point[1], true);
        PlayImpactEffect(Hit.m_Point[0], Hit.m_Point[1]);
    }
    else if (Hit.m_bWater)
    {
        // CastRay returned false here, yet the hit record still carries the point where the ray
        // met water.
        rWorld.PlayWaterSplash(Hit.m_Point[0], Hit.m_Point[1], 10.0f);
        rWorld.PlaySplash(0, Hit.m_Point[0], Hit.m_Point[1]);
    }
    if (!IsSimulating())
    {
        float x = 0.0f, y = 0.0f;
        GetAvatarPosition(&x, &y);
        rWorld.PlaySoundAt("Fendle/Weapons/ShotgunFire", x, y);
        if (!IsTurnEnding() && HasDeploymentsLeft())
            rWorld.PlaySoundAt("Fendle/Weapons/ShotgunReload", x, y);
    }
    FinishShot();
    if (m_pGadgetWatcher)
        m_pGadgetWatcher->OnFinished();
}

void ShotgunGadget::OnResetting(GadgetUpdate& rUpdate)
{
    if (GetGadgetTime() <= m_ShotEndTime)
        return;
    if (!rUpdate.m_Walking)
    {
        ResetGrubPose();
        UpdateAimPose();
    }
    DirectFireGadget::OnResetting(rUpdate);
}
