// The land mine: it falls and bounces until it settles, arms itself after
// a delay and then watches a trigger circle (a second avatar that grubs
// pass through). A grub of any alliance entering the circle starts a
// beeping countdown that ends in the blast, or, for a dud, in a puff of
// smoke after which the mine lies inert. An EMP story knocks it out and a
// lightning story brings it back; water takes it out of play unexploded.
//
// Its own 36 bytes (the trigger handle to the fuse) precede the base's
// block in the snapshot: 185 bytes in all. While the computer player
// simulates, arming takes no time and an armed mine triggers at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/ProjectilePayload.h"

class MinePayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(MinePayload, XEntityClass)

public:
    enum : uint32_t
    {
        kState_Arming = 0,
        kState_Armed = 1,
        kState_Triggered = 2,
        kState_Disabled = 3,
        kState_Waiting = 4,
        kState_Inert = 5,
    };
    enum : uint8_t
    {
        kMineFlag_Dud = 0x01,
        kMineFlag_RandomlyPlaced = 0x02,
    };
    // A randomly placed mine waits this long, with its circle this much
    // wider, before it arms.
    static constexpr uint32_t kWaitTime = 4000;
    static constexpr float kWaitRadiusFactor = 1.4f;
    static constexpr uint32_t kBeepInterval = 400;
    static constexpr uint32_t kLastPhase = 500;

    struct MineData
    {
        AvatarHandle m_Trigger;
        uint32_t m_MineState;
        uint32_t m_AlarmTime;
        uint32_t m_NextBeepTime;
        uint32_t m_Reserved;
        uint32_t m_WaitEndTime;
        uint8_t m_MineFlags;
        uint8_t m_Pad[3];
        uint32_t m_FuseTime;
    };
    static constexpr uint32_t kMineDataSize = 36;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kMineDataSize;

    MinePayload();
    ~MinePayload() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    bool ApplyStory(StoryId Story) override;
    void UpdateAvatarData() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override;
    void OnSettled() override;
    void Hook() override;
    void OnHardTimeOut() override;
    void OnEnterWater() override;

    void UpdateState(uint32_t uNow);
    void StartArming(uint32_t uNow);
    void UpdateArming(uint32_t uNow);
    void Arm();
    void UpdateArmed(uint32_t uNow);
    void UpdateTriggered(uint32_t uNow);
    // Before the round's first turn a triggered mine fizzles, unless some
    // grub of the round teleports in.
    static bool IsForcedDud();

    uint32_t GetMineState() const { return m_Md.m_MineState; }
    uint32_t GetAlarmTime() const { return m_Md.m_AlarmTime; }
    uint32_t GetFuseTime() const { return m_Md.m_FuseTime; }
    uint32_t GetWaitEndTime() const { return m_Md.m_WaitEndTime; }
    uint8_t GetMineFlags() const { return m_Md.m_MineFlags; }
    bool IsDud() const { return (m_Md.m_MineFlags & kMineFlag_Dud) != 0; }
    AvatarHandle& GetTrigger() { return m_Md.m_Trigger; }
    BaseSound* GetBeepSound() const { return m_pBeepSound.Get(); }
    BaseSound* GetArmSound() const { return m_pArmSound.Get(); }

private:
    void StopMineSound(BaseSound* pSound);

    MineData m_Md;
    QorPtr<BaseSound> m_pBeepSound;
    QorPtr<BaseSound> m_pArmSound;
    QorPtr<BaseMesh> m_pSparkMesh;
};

static_assert(sizeof(MinePayload::MineData) == MinePayload::kMineDataSize, "the mine's own block");
static_assert(offsetof(MinePayload::MineData, m_MineState) == 8 && offsetof(MinePayload::MineData, m_MineFlags) == 28 &&
                  offsetof(MinePayload::MineData, m_FuseTime) == 32,
              "the mine's snapshot layout");
