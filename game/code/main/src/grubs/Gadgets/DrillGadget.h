// The pneumatic drill: once fired, the grub drills straight down for a
// fixed time, cutting a small crater under its feet every few steps so
// that it sinks through the land. A sensor avatar at the drill point
// strikes the damageable avatars it touches at each cut with the drill's
// story, and the grub recoils from each. Drilling ends when the time is up,
// at a second fire press, below the water line or when the turn is
// interrupted.
//
// The tracked block (40 bytes) is written ahead of the base gadget's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/StrikeWorld.h"

class DrillGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(DrillGadget, XEntityClass)

public:
    enum eDrillState : uint32_t
    {
        kDrill_Ready = 0,
        kDrill_Drilling = 1,
        kDrill_Done = 2,
    };
    struct DrillData
    {
        StrikeAvatar m_DrillSensor;
        uint32_t m_DrillState = kDrill_Ready;
        uint32_t m_EndTime = 0;
        uint32_t m_FrameCount = 0;
        float m_BlastDirection[2] = {1.0f, 0.0f};
        uint32_t m_Reserved = 0;
        uint8_t m_StartLoopSound = 0;
        uint8_t m_Pad[3] = {0, 0, 0};
        float m_SavedWaterPushCap = 0.0f;
    };
    static constexpr uint32_t kDrillDataSize = 40;

    DrillGadget();
    ~DrillGadget() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    void Shutdown() override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    const DrillData& GetDrillData() const { return m_Dd; }
    // The owner's avatar position moved down by the grub's height.
    void GetDrillPoint(float* pX, float* pY) const;

private:
    StrikeAvatar GetOwnerAvatar() const;
    float ClassValue(const char* pszName, float fDefault) const;
    bool FirePressed() const;
    void StartDrilling();
    void UpdateDrilling(GadgetUpdate& rUpdate);
    void StopDrilling();
    void DrillStrike();

    DrillData m_Dd;
    QorPtr<BaseSound> m_LoopSound;
};

static_assert(sizeof(DrillGadget::DrillData) == DrillGadget::kDrillDataSize, "the drill's block");
static_assert(offsetof(DrillGadget::DrillData, m_SavedWaterPushCap) == 36, "the drill's block layout");
