// The shotgun: one ray per shot, a wait of "BetweenShotDelay" and then the
// reset delay before the next shot, the reload sound only when another shot
// is allowed.
#pragma once

#include "grubs/Gadgets/DirectFireGadget.h"

class ShotgunGadget : public DirectFireGadget
{
    QOR_DECLARE_TASK_CLASS(ShotgunGadget, XEntityClass)

public:
    uint32_t GetDataSize() override { return sizeof(uint32_t) + DirectFireGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Equip() override;
    void AdvanceState() override;
    void OnReady(GadgetUpdate& rUpdate) override;
    void OnFiring(GadgetUpdate& rUpdate) override;
    void OnResetting(GadgetUpdate& rUpdate) override;
    const char* GetImpactEffectName() override { return "DustyShotgunFX"; }

    uint32_t GetShotEndTime() const { return m_ShotEndTime; }

private:
    uint32_t m_ShotEndTime = 0;
};
