/*
 * Fires a burst of rays from one press of Fire. OnReady starts the burst, OnFiring casts one ray
 * each time the delay has passed until the count is reached or the turn is interrupted, and
 * AdvanceState then goes to kResetting for another burst or to kFinishing. Outside a simulation an
 * activity is held from the start of the burst to its end, and its key in m_Bd is -1 while none is
 * held. The ways out of a use may overlap, which works because ending the activity twice does
 * nothing.
 */
#include "grubs/Gadgets/AutomaticFireGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"

QOR_IMPLEMENT_TASK_CLASS(AutomaticFireGadget, DirectFireGadget, XEntityClass, &CLSID_AutomaticFireGadget, &g_GameUnit)

uint32_t AutomaticFireGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Bd, sizeof(Data));
    return sizeof(Data) + DirectFireGadget::SaveData(pDest + sizeof(Data));
}

uint32_t AutomaticFireGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Bd, pSource, sizeof(Data));
    return sizeof(Data) + DirectFireGadget::LoadData(pSource + sizeof(Data));
}

void AutomaticFireGadget::RegisterProperties()
{
    DirectFireGadget::RegisterProperties();
    Property::Register(&m_Bd, reinterpret_cast<const uint8_t*>(&m_Bd) + sizeof(Data));
}

void AutomaticFireGadget::BeginActivity()
{
    if (IsSimulating())
        return;
    // An activity still held is ended first, since m_Activity has room for one key and overwriting
    // it would lose the old one.
    EndActivity();
    m_Bd.m_Activity = ShotWorld::Get().BeginActivity(GetHandle().m_uValue, true, 5);
}

void AutomaticFireGadget::EndActivity()
{
    // A negative key means nothing is held, so repeated calls are harmless.
    if (IsSimulating() || m_Bd.m_Activity < 0)
        return;
    ShotWorld::Get().EndActivity(m_Bd.m_Activity);
    m_Bd.m_Activity = -1;
}

void AutomaticFireGadget::Equip()
{
    DirectFireGadget::Equip();
    m_Bd.m_BulletsFired = 0;
    m_Bd.m_NextBulletTime = 0;
    // Drops any key without ending it, so an activity has to be ended before the next Equip, as
    // Unequip does.
    m_Bd.m_Activity = -1;
    m_BulletsPerBurst = ReadUnsigned("NumBulletsPerShot");
    m_DelayBetweenBullets = ReadFloat("DelayBetweenBullets");
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

// Whatever ends the use, the activity and the effect go with it: a held
// activity would keep the world from settling and use up a slot of the
// activity table each time.
void AutomaticFireGadget::Unequip()
{
    EndActivity();
    StopFireEffects();
    DirectFireGadget::Unequip();
}

void AutomaticFireGadget::Shutdown()
{
    EndActivity();
    StopFireEffects();
    DirectFireGadget::Shutdown();
}

void AutomaticFireGadget::OnTurnEnd()
{
    DirectFireGadget::OnTurnEnd();
    // The base sets kDead when the turn ends before a shot. A burst in kFiring keeps its activity
    // and effect until OnFiring finishes it.
    if (m_Ad.m_State == kDead)
    {
        EndActivity();
        StopFireEffects();
    }
}

// The order is kReady, kFiring, then kResetting and back to kReady while deployments are left, or
// kFinishing and kDead after the last one.
void AutomaticFireGadget::AdvanceState()
{
    switch (m_Ad.m_State)
    {
    case kReady:
        m_Ad.m_State = kFiring;
        {
            float x = 0.0f, y = 0.0f;
            GetAvatarPosition(&x, &y);
            // The target point starts at the avatar and moves to each hit, so it holds a position
            // of this burst even if no ray hits.
            SetTargetPoint(x, y);
        }
        BeginActivity();
        break;
    case kFiring:
        m_Ad.m_State = HasDeploymentsLeft() ? kResetting : kFinishing;
        EndActivity();
        break;
    case kResetting:
        m_Ad.m_State = kReady;
        ResetGrubPose();
        break;
    case kFinishing:
        m_Ad.m_State = kDead;
        EndActivity();
        StopFireEffects();
        break;
    default:
        break;
    }
}

void AutomaticFireGadget::OnReady(GadgetUpdate& rUpdate)
{
    DirectFireGadget::OnReady(rUpdate);
    if (CanDeploy(rUpdate) && HasDeploymentsLeft() && m_Ld.m_Input.GetState(kInput_Fire).IsPressed())
    {
        // Advancing first puts the state at kFiring, with target point and activity set, before
        // the watcher, the animation and Deploy run.
        AdvanceState();
        if (m_pGadgetWatcher)
            m_pGadgetWatcher->OnDeploying();
        PlayFireAnim();
        StartShellEffect(rUpdate);
        Deploy();
    }
    UpdateAim(rUpdate);
}

void AutomaticFireGadget::OnFiring(GadgetUpdate& rUpdate)
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    ClearMovement(rUpdate);
    UpdateAimPose();
    UpdateAim(rUpdate);
    rUpdate.m_AvatarPermission = 0;
    // The first bullet leaves at once because the time starts at 0. The next deadline is set from
    // the step that fired, so a delay of 0.1 s on 33 ms steps gives a bullet every 132 ms.
    if (rUpdate.m_Time < m_Bd.m_NextBulletTime)
        return;
    // Tested after the wait, so the burst ends one delay after its last bullet and not together
    // with it. An interrupted turn ends it at the same point, with fewer bullets.
    if (rWorld.IsTurnInterrupted() || m_Bd.m_BulletsFired >= m_BulletsPerBurst)
    {
        StopFireEffects();
        FinishShot();
        if (!IsSimulating())
        {
            float x = 0.0f, y = 0.0f;
            GetAvatarPosition(&x, &y);
            rWorld.PlaySoundAt("Fendle/Weapons/MachinePistolFireStop", x, y);
        }
        // Cleared for the next burst, which can start from kReady without a new Equip.
        m_Bd.m_BulletsFired = 0;
        m_Bd.m_NextBulletTime = 0;
        if (m_pGadgetWatcher)
            m_pGadgetWatcher->OnFinished();
        return;
    }
    RayHit Hit;
    // A miss may still have met water, which gets a splash but no explosion and leaves the target
    // point alone.
    if (CastRay(rUpdate, Hit))
    {
        SetTargetPoint(Hit.m_Point[0], Hit.m_Point[1]);
        ExplodeRound(kGadget_AutomaticFire, Hit.m_Point[0], Hit.m_Point[1], false);
        PlayImpactEffect(Hit.m_Point[0], Hit.m_Point[1]);
    }
    else if (Hit.m_bWater)
    {
        rWorld.PlayWaterSplash(Hit.m_Point[0], Hit.m_Point[1], 10.0f);
        rWorld.PlaySplash(3, Hit.m_Point[0], Hit.m_Point[1]);
    }
    // Misses and water hits use up a bullet as well.
    ++m_Bd.m_BulletsFired;
    m_Bd.m_NextBulletTime = rUpdate.m_Time + static_cast<uint32_t>(m_DelayBetweenBullets * 1000.0f);
}
