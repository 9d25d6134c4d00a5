// The water pistol: while Fire starts a squirt, water particles are asked
// for every 1000 / "FlowRate" ms for "SquirtDuration"; the grub avatar's
// state parameter is held at -1 meanwhile. A "FlowRate" of 0 or below
// emits nothing (reported once per equip) instead of an unbounded period.
#pragma once

#include "grubs/Gadgets/DirectFireGadget.h"

class WaterPistolGadget : public DirectFireGadget
{
    QOR_DECLARE_TASK_CLASS(WaterPistolGadget, XEntityClass)

public:
    static constexpr uint32_t kFinishPause = 100;

    uint32_t GetDataSize() override { return 2 * sizeof(uint32_t) + DirectFireGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Equip() override;
    void AdvanceState() override;
    void OnReady(GadgetUpdate& rUpdate) override;
    void OnFiring(GadgetUpdate& rUpdate) override;
    void OnFinishing(GadgetUpdate& rUpdate) override;

    uint32_t GetSquirtEnd() const { return m_SquirtEnd; }
    uint32_t GetNextEmission() const { return m_NextEmission; }
    bool EmitsWater() const { return m_bEmits; }

private:
    uint32_t m_NozzleSize = 0;
    float m_Interval = 0.0f;
    float m_Spread = 0.0f;
    float m_Pressure = 0.0f;
    uint32_t m_Period = 0;
    bool m_bEmits = false;
    uint32_t m_SquirtEnd = 0;
    uint32_t m_NextEmission = 0;
};
