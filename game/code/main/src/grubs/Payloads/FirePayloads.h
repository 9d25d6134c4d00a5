// The payloads whose harm comes from fire or poison rather than from one
// blast.
//
// The petrol bomb is a thrown bottle: its trail starts as it flies and its
// burst is the plain explosion, whose fire fan ("FireCount" flames) does
// the burning. Snapshot: the base's block (149 bytes).
//
// The flame thrower's blob is a burning lump with an energy budget: a grub
// it touches is pushed at most once per 200 ms and burnt at most once a
// second, each burn spending one energy, and the blob goes when its energy
// is spent; the grub that fired it is never touched. Wetted, it goes up in
// steam; when it bursts, its flames carry the energy it has left. A grub
// standing in water fires only a puff of steam. Snapshot: push cooldown,
// burn cooldown, energy, then the base's block (161 bytes).
//
// The poison pellet lands, arms for "ActivationDelay" seconds and turns
// into a cloud of "PoisonRadius" that follows it for "LifeTime" seconds,
// poisoning every grub inside it on every update. Snapshot: the cloud's
// avatar handle, the state, the time left in it, then the base's block
// (165 bytes).
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"
#include "grubs/Physics/PhysicsAvatar.h"

class PetrolBombPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(PetrolBombPayload, XEntityClass)

public:
    HRESULT Activate(const PayloadDrop& rDrop) override;
};

class FlameThrowerPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(FlameThrowerPayload, XEntityClass)

public:
    static constexpr uint32_t kOwnSize = 12;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kOwnSize;
    // The least time between two pushes and two burns of the same blob (ms).
    static constexpr uint32_t kPushCooldown = 200;
    static constexpr uint32_t kBurnCooldown = 1000;

    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void OnEnterWater() override;
    void SpawnFire() override;

    // The fire story to the grub of the contact (damage and push as
    // allowed); whether it burnt it. Nothing for an entity without health.
    bool BurnGrub(const PhysicsInteraction& rContact, bool bBurn, bool bPush);
    // The puff of steam at the firing grub's nozzle.
    void FizzleInWater();
    // Whether the grub whose turn it is has touched water.
    static bool IsFiringGrubInWater();

    uint32_t GetPushCooldown() const { return m_Fd.m_PushCooldown; }
    uint32_t GetBurnCooldown() const { return m_Fd.m_BurnCooldown; }
    int32_t GetEnergy() const { return m_Fd.m_Energy; }

private:
    void PlaySteamAt(float x, float y);

    struct FlameData
    {
        uint32_t m_PushCooldown = 0;
        uint32_t m_BurnCooldown = 0;
        int32_t m_Energy = 0;
    };
    static_assert(sizeof(FlameData) == kOwnSize, "the blob's snapshot words");
    FlameData m_Fd;
};

class PoisonPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(PoisonPayload, XEntityClass)

public:
    enum : uint32_t
    {
        kState_Arming = 0,
        kState_Cloud = 1,
        kState_Finished = 2,
    };
    static constexpr uint32_t kOwnSize = 16;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kOwnSize;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void GetGadgetStatus(PayloadGadgetStatus&) override {}
    void RemoveFromPlay() override;

    // Stores the state; arming and the cloud start their timers, the cloud
    // comes to the pellet and is switched on, finishing destroys it.
    void ChangeState(uint32_t uState);
    // Every grub the cloud overlaps gets the poison story; then the cloud
    // follows the pellet, and the payload goes when the cloud's time is up.
    void PoisonCloudPass();

    uint32_t GetPoisonState() const { return m_Pd.m_State; }
    uint32_t GetTimer() const { return m_Pd.m_Timer; }
    const AvatarHandle& GetCloud() const { return m_Pd.m_Cloud; }

private:
    struct PoisonData
    {
        AvatarHandle m_Cloud;
        uint32_t m_State = kState_Finished;
        uint32_t m_Timer = 0;
    };
    static_assert(sizeof(PoisonData) == kOwnSize, "the pellet's snapshot words");
    PoisonData m_Pd;
    // The turn whose log last heard of a poisoning (presentation, not saved).
    uint32_t m_uPoisonNotedTurn = ~0u;
};
