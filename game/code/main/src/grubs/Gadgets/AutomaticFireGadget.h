// The machine pistol: a burst of rays "DelayBetweenBullets" apart, with the
// shell-casing effect running and an activity that keeps the world busy
// from the start of the burst to its end. Every way out of a use (the end
// of the burst, Unequip, the end of the turn) ends the activity and frees
// the effect.
#pragma once

#include "grubs/Gadgets/DirectFireGadget.h"

class AutomaticFireGadget : public DirectFireGadget
{
    QOR_DECLARE_TASK_CLASS(AutomaticFireGadget, XEntityClass)

public:
    struct Data
    {
        int32_t m_Activity;
        uint32_t m_BulletsFired;
        uint32_t m_NextBulletTime;
        uint32_t m_Unused0;
        uint32_t m_Unused1;
    };

    uint32_t GetDataSize() override { return sizeof(Data) + DirectFireGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Equip() override;
    void Unequip() override;
    void Shutdown() override;
    void OnTurnEnd() override;
    void AdvanceState() override;
    void OnReady(GadgetUpdate& rUpdate) override;
    void OnFiring(GadgetUpdate& rUpdate) override;
    const char* GetImpactEffectName() override { return "LandDebrisMachinePistolFX"; }

    const Data& GetBurstData() const { return m_Bd; }

private:
    void BeginActivity();
    void EndActivity();

    uint32_t m_BulletsPerBurst = 0;
    float m_DelayBetweenBullets = 0.0f;
    Data m_Bd = {-1, 0, 0, 0, 0};
};
