/*
 * Puts the choice of a target in front of the projectile gadget's aiming and charging.
 * AdvanceState holds the order of the states, OnTargetStart starts the target helper with this
 * gadget's callback, and OnTargeting polls it until a point is confirmed or cancelled. ModifyDrop
 * later copies the point from the helper into the payload, so the helper is not stopped after
 * targeting but when the gadget finishes or is unequipped.
 */
#include "grubs/Gadgets/HomingGadget.h"

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(HomingGadget, ProjectileGadget, XEntityClass, &CLSID_HomingGadget, &g_GameUnit)

void HomingGadget::Equip()
{
    if (!IsSimulating())
    {
        GadgetHooks& rHooks = GetGadgetHooks();
        const int32_t Other = rHooks.FindNearestOtherGrub(GetGrubIdent());
        // A negative ident means there is no other grub to speak.
        if (Other >= 0)
            rHooks.GrubSays(Other, "HomingWeapon");
    }
    ProjectileGadget::Equip();
}

void HomingGadget::Unequip()
{
    m_Ad.m_State = kDead;
    // Both parts are hidden whatever state the gadget was in; they were shown on the way into
    // aiming.
    ShowHud(kHudComponent_Reticle, false);
    ShowHud(kHudComponent_Power, false);
    BaseGadget::Unequip();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
}

void HomingGadget::Process(GadgetUpdate& rUpdate)
{
    // Done in every state, so the helper's cursor is kept up to date during aiming and charging
    // too, not only while a target is picked.
    if (m_TargetHelper)
        m_TargetHelper->UpdateCursorMeshes();
    AngledGadget::Process(rUpdate);
}

// Unchained, the order is ready, target start, targeting, wait for release, aiming, charging,
// firing; then resetting and ready again while deployments are left, otherwise finishing and dead.
// Chained, the release leads straight to firing.
void HomingGadget::AdvanceState()
{
    const bool bChained = (m_Ld.m_Flags & kFlag_Chained) != 0;
    switch (m_Ad.m_State)
    {
    case kReady:
        m_Ad.m_State = kTargetStart;
        break;
    case kTargetStart:
        m_Ad.m_State = kTargeting;
        break;
    case kTargeting:
        m_Ad.m_State = kWaitRelease;
        break;
    case kWaitRelease:
        if (bChained)
        {
            m_Ad.m_State = kFiring;
            Deploy();
            // Chained, the payload leaves at the minimum shot power.
            m_Pd.m_Charge = 0.0f;
        }
        else
        {
            m_Ad.m_State = kAiming;
            ShowHud(kHudComponent_Reticle, true);
            ShowHud(kHudComponent_Power, true);
        }
        break;
    case kAiming:
        m_Ad.m_State = kCharging;
        break;
    case kCharging:
        m_Ad.m_State = kFiring;
        break;
    case kFiring:
        m_Ad.m_State = HasDeploymentsLeft() ? kResetting : kFinishing;
        break;
    case kResetting:
        m_Ad.m_State = kReady;
        break;
    case kFinishing:
        m_Ad.m_State = kDead;
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        break;
    default:
        break;
    }
}

void HomingGadget::OnTargetStart(GadgetUpdate& rUpdate)
{
    if (m_TargetHelper)
        m_TargetHelper->Start(&m_Callback, (m_Ld.m_Flags & kFlag_Chained) != 0);
    UpdateAimPose();
    AdvanceState();
    ClearMovement(rUpdate);
}

void HomingGadget::OnTargeting(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    // While the grub cannot deploy, the helper's Update is not called, so no target can be
    // confirmed in that time.
    if (m_TargetHelper && CanDeploy(rUpdate) && HasDeploymentsLeft())
    {
        if (m_TargetHelper->Update())
        {
            // Cancelling puts the gadget away before the watcher is told of any deployment.
            if (m_TargetHelper->IsCancelled())
                Unequip();
            else
            {
                if (m_pGadgetWatcher)
                    m_pGadgetWatcher->OnDeploying();
                // Picking the target leaves the item choice open, as no payload has left yet.
                if (!IsSimulating())
                    GetGadgetHooks().SetTurnFlag(kTurnFlag_ItemChoice, true);
                AdvanceState();
                if (!IsSimulating())
                    ShotWorld::Get().PlaySoundAt("Fendle/Weapons/HomingTarget", m_TargetHelper->GetX(), m_TargetHelper->GetY());
            }
        }
    }
    ClearMovement(rUpdate);
}

void HomingGadget::ModifyDrop(PayloadDrop& rDrop, GadgetUpdate& rUpdate)
{
    // Without a helper, the drop keeps the target it came with.
    if (!m_TargetHelper)
        return;
    rDrop.m_Target[0] = m_TargetHelper->GetX();
    rDrop.m_Target[1] = m_TargetHelper->GetY();
    rDrop.m_Target[2] = 0.0f;
}
