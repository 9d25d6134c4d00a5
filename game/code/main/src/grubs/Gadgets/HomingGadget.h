// The homing gadget: the player first picks the point the payload will home
// on with the target helper, then aims and charges as with the projectile
// gadget. Chained to another gadget it skips aiming and charging and fires
// at the minimum shot power as soon as Fire is released.
#pragma once

#include "grubs/Gadgets/ProjectileGadget.h"
#include "grubs/Gadgets/TargetHelper.h"

class HomingGadget : public ProjectileGadget
{
    QOR_DECLARE_TASK_CLASS(HomingGadget, XEntityClass)

public:
    class TargetCallback : public TargetHelperCallback
    {
    public:
        explicit TargetCallback(HomingGadget* pGadget) : m_pGadget(pGadget) {}
        bool IsValidTarget(float x, float y) override { return m_pGadget->IsValidTarget(x, y); }

    private:
        HomingGadget* m_pGadget;
    };

    void Equip() override;
    void Unequip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void AdvanceState() override;
    void OnTargetStart(GadgetUpdate& rUpdate) override;
    void OnTargeting(GadgetUpdate& rUpdate) override;
    void ModifyDrop(PayloadDrop& rDrop, GadgetUpdate& rUpdate) override;
    virtual bool IsValidTarget(float x, float y) { return true; }

private:
    TargetCallback m_Callback{this};
};
