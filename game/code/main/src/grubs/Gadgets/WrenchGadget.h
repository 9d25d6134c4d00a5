// The wrench: an aimed close-range tool. Of everything its strike avatar
// touches on the facing side it picks the one target whose direction best
// matches the aim. A grub gets one blow along the aim; a repairable object
// gets a series of repair strikes, one per length of the grub's repair
// animation, while it stays within reach; an obstacle is chosen but left
// alone.
//
// The wrench block (28 bytes) is written ahead of the melee block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/MeleeGadget.h"
#include "xbase/QorPtr.h"

class BaseSound;

class WrenchGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(WrenchGadget, XEntityClass)

public:
    enum eWrenchPhase : uint32_t
    {
        kPhase_Choose = 0,
        kPhase_Strike,
        kPhase_Repair,
        kPhase_Done,
    };
    // The WrenchSensor categories.
    enum : uint32_t
    {
        kWrench_Damageable = 0,
        kWrench_Repairable = 1,
        kWrench_Obstacle = 2,
        kWrench_Landscape = 3,
        kWrench_InvalidTarget = 4,
    };

    struct WrenchData
    {
        uint32_t m_Phase = kPhase_Choose;
        uint32_t m_TargetCategory = kWrench_InvalidTarget;
        float m_TargetPoint[2] = {0.0f, 0.0f};
        StrikeAvatar m_TargetAvatar;
        uint32_t m_StrikesLeft = 0;
    };
    static constexpr uint32_t kWrenchDataSize = 28;

    WrenchGadget();
    ~WrenchGadget() override;

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;

    void UpdateReady(GadgetUpdate& rUpdate) override;
    void UpdateLaunching(GadgetUpdate& rUpdate) override;
    void Strike(GadgetUpdate& rUpdate) override;
    void StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY) override;
    void Launch(GadgetUpdate& rUpdate) override;
    // (sin a, -cos a) of the aim angle.
    void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) override;
    uint32_t GetStrikeStory() override { return MakeStory("Payload WrenchRound"); }
    void OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub) override;
    // One frame of a repair.
    virtual void UpdateRepair(GadgetUpdate& rUpdate);

    const WrenchData& GetWrenchData() const { return m_Wd; }
    // The repair animation's length in milliseconds (1 s without one).
    uint32_t GetRepairStrikeTime() const;

private:
    void ResetTarget();
    void StopRepairSound();

    WrenchData m_Wd;
    QorPtr<BaseSound> m_RepairSound;
};

static_assert(sizeof(WrenchGadget::WrenchData) == WrenchGadget::kWrenchDataSize, "the wrench block");
