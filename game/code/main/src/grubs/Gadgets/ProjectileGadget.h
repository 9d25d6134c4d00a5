// The projectile gadget: aim, hold Fire to charge the shot power, release,
// and after the launch delay drop one or more payloads along the aim with a
// speed between the item's minimum and maximum shot power. The ammunition
// is spent at the press; a payload that does not fit is not dropped and the
// gadget returns to aiming with the turn clock running.
#pragma once

#include "grubs/Gadgets/AngledGadget.h"
#include "xbase/QorPtr.h"

struct PayloadDrop;

class ProjectileGadget : public AngledGadget
{
    QOR_DECLARE_TASK_CLASS(ProjectileGadget, XEntityClass)

public:
    // The tracked words: charge step, bullets fired, next bullet time and
    // charge.
    struct Data
    {
        float m_ChargeStep;
        uint32_t m_BulletsFired;
        uint32_t m_NextBulletTime;
        float m_Charge;
    };

    ProjectileGadget();
    ~ProjectileGadget() override;
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + AngledGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;
    void Equip() override;
    void AdvanceState() override;
    void OnReady(GadgetUpdate& rUpdate) override;
    void OnAiming(GadgetUpdate& rUpdate) override;
    void OnCharging(GadgetUpdate& rUpdate) override;
    void OnFiring(GadgetUpdate& rUpdate) override;

    virtual void SetChargeSoundName(const char* pszEvent);
    virtual void Launch(GadgetUpdate& rUpdate);
    virtual void ModifyDrop(PayloadDrop& rDrop, GadgetUpdate& rUpdate) {}
    virtual void FireOne(GadgetUpdate& rUpdate);

    const Data& GetProjectileData() const { return m_Pd; }
    uint32_t GetBulletsPerShot() const { return m_BulletsPerShot; }
    BaseSound* GetPowerUpSound() const { return m_PowerUpSound.Get(); }

protected:
    void ReadShotSettings();

    Data m_Pd = {};
    uint32_t m_BulletsPerShot = 0;
    float m_DelayBetweenBullets = 0.0f;
    QorPtr<BaseSound> m_PowerUpSound;
};
