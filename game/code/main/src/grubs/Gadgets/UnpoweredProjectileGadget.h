// The unpowered projectile gadget: no aiming or charging states; Fire
// launches a payload with a random power, at once while the grub jumps,
// after "LaunchDelay" while it stands, never while it falls; the next state
// change comes 1500 ms after the launch. The poison gun is one that leaves
// the grub's pose alone at the end.
#pragma once

#include "grubs/Gadgets/ProjectileGadget.h"

class UnpoweredProjectileGadget : public ProjectileGadget
{
    QOR_DECLARE_TASK_CLASS(UnpoweredProjectileGadget, XEntityClass)

public:
    static constexpr uint32_t kPostFireWait = 1500;

    uint32_t GetDataSize() override { return sizeof(uint32_t) + ProjectileGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Equip() override;
    void Unequip() override;
    void AdvanceState() override;
    void OnReady(GadgetUpdate& rUpdate) override;
    void OnFiring(GadgetUpdate& rUpdate) override;
    void OnFired(GadgetUpdate& rUpdate) override;
    void Launch(GadgetUpdate& rUpdate) override;

    uint32_t GetWaitTime() const { return m_WaitTime; }

protected:
    uint32_t m_WaitTime = 0;
};

class PoisonGunGadget : public UnpoweredProjectileGadget
{
    QOR_DECLARE_TASK_CLASS(PoisonGunGadget, XEntityClass)

public:
    uint32_t GetDataSize() override { return 1 + UnpoweredProjectileGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void OnFinishing(GadgetUpdate& rUpdate) override;

private:
    uint8_t m_Spare = 0;
};
