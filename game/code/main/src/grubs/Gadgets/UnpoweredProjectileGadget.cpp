/*
 * Fires on a single press with no charging by the player: OnReady deploys and waits out the launch
 * delay, the base class does the firing, and OnFired waits again before it picks another shot or
 * the end. m_WaitTime serves both waits as an absolute game time, and 0 means that none is set.
 * PoisonGunGadget adds one saved byte and its own finishing step.
 */
#include "grubs/Gadgets/UnpoweredProjectileGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xapp/TaskManager.h"

QOR_IMPLEMENT_TASK_CLASS(UnpoweredProjectileGadget, ProjectileGadget, XEntityClass, &CLSID_UnpoweredProjectileGadget,
                         &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(PoisonGunGadget, UnpoweredProjectileGadget, XEntityClass, &CLSID_PoisonGunGadget, &g_GameUnit)

uint32_t UnpoweredProjectileGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_WaitTime, sizeof(uint32_t));
    return sizeof(uint32_t) + ProjectileGadget::SaveData(pDest + sizeof(uint32_t));
}

uint32_t UnpoweredProjectileGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_WaitTime, pSource, sizeof(uint32_t));
    return sizeof(uint32_t) + ProjectileGadget::LoadData(pSource + sizeof(uint32_t));
}

void UnpoweredProjectileGadget::Equip()
{
    m_WaitTime = 0;
    ProjectileGadget::Equip();
}

// Goes straight to AngledGadget, past ProjectileGadget.
void UnpoweredProjectileGadget::Unequip() { AngledGadget::Unequip(); }

void UnpoweredProjectileGadget::AdvanceState()
{
    switch (m_Ad.m_State)
    {
    case kReady:
        m_Ad.m_State = kFiring;
        break;
    case kFiring:
        m_Ad.m_State = kFired;
        break;
    case kFired:
        m_Ad.m_State = HasDeploymentsLeft() ? kResetting : kFinishing;
        break;
    case kResetting:
        // The wait of the last shot is over: without clearing it the next
        // step would fire again with no press.
        m_Ad.m_State = kReady;
        m_WaitTime = 0;
        break;
    case kFinishing:
        m_Ad.m_State = kDead;
        break;
    default:
        break;
    }
}

void UnpoweredProjectileGadget::OnReady(GadgetUpdate& rUpdate)
{
    UpdateAim(rUpdate);
    // With nothing deployed yet and no accepted press the method returns early and the grub may
    // still move. Afterwards movement is cleared each step and the wait is checked.
    const bool bDeployedBefore = m_Ld.m_DeploymentCount > 0;
    if (!rUpdate.m_Falling && CanDeploy(rUpdate) && HasDeploymentsLeft() && m_Ld.m_Input.GetState(kInput_Fire).IsPressed() &&
        m_WaitTime == 0)
    {
        Deploy();
        if (rUpdate.m_Jumping)
        {
            // In a jump there is no delay: the wait ends at the current time, so the test below
            // passes in this same step.
            m_WaitTime = rUpdate.m_Time;
            PlayFireAnim();
        }
        else
        {
            // A LaunchDelay of 0.5 at time 2000 gives 2500. Until then the nonzero wait also keeps
            // a second press from deploying again.
            m_WaitTime = rUpdate.m_Time + static_cast<uint32_t>(ReadFloat("LaunchDelay") * 1000.0f);
            PlayPreFireAnim();
        }
    }
    else if (!bDeployedBefore)
        return;
    ClearMovement(rUpdate);
    if (m_WaitTime != 0 && rUpdate.m_Time >= m_WaitTime)
    {
        m_WaitTime = rUpdate.m_Time + kPostFireWait;
        AdvanceState();
    }
}

void UnpoweredProjectileGadget::Launch(GadgetUpdate& rUpdate)
{
    // The power is a random draw, stored and passed on before the base class launches the shot.
    m_Pd.m_Charge = QorLogicRandFloat();
    ShotWorld::Get().SetShotPower(m_Pd.m_Charge);
    ProjectileGadget::Launch(rUpdate);
}

void UnpoweredProjectileGadget::OnFiring(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    UpdateAim(rUpdate);
    // An interrupted turn ends the use here, before the base class gets to fire.
    if (ShotWorld::Get().IsTurnInterrupted())
    {
        FinishShot();
        Complete();
        return;
    }
    ProjectileGadget::OnFiring(rUpdate);
}

void UnpoweredProjectileGadget::OnFired(GadgetUpdate& rUpdate)
{
    if (m_WaitTime == 0 || rUpdate.m_Time < m_WaitTime)
        return;
    ShowHud(kHudComponent_Reticle, false);
    AdvanceState();
    // Overrides the state AdvanceState has just chosen: with one of two shots used the gadget
    // resets, but a turn that is ending forces kFinishing.
    if (IsTurnEnding())
        m_Ad.m_State = kFinishing;
    else
        m_Ad.m_State = m_Ld.m_DeploymentCount < m_Ld.m_DeploymentLimit ? kResetting : kFinishing;
}

uint32_t PoisonGunGadget::SaveData(uint8_t* pDest)
{
    pDest[0] = m_Spare;
    return 1 + UnpoweredProjectileGadget::SaveData(pDest + 1);
}

uint32_t PoisonGunGadget::LoadData(const uint8_t* pSource)
{
    m_Spare = pSource[0];
    return 1 + UnpoweredProjectileGadget::LoadData(pSource + 1);
}

void PoisonGunGadget::RegisterProperties()
{
    UnpoweredProjectileGadget::RegisterProperties();
    Property::Register(&m_Spare, &m_Spare + 1);
}

void PoisonGunGadget::OnFinishing(GadgetUpdate& rUpdate)
{
    ShowHud(kHudComponent_Reticle, false);
    ShowHud(kHudComponent_Power, false);
    // Moves kFinishing on to kDead before Complete, so the state is already final when that runs.
    AdvanceState();
    Complete();
}
