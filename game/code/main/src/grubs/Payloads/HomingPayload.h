// The homing missile: fired like a shell, it coasts under gravity until its
// lock-on time, then switches gravity off, starts its rocket and every step
// turns its nose towards the drop's target point and pushes itself there,
// its speed capped. Every contact bursts it but one with another payload,
// or with its own grub while the launch grace lasts. The hard time-out or
// the water ends the homing: it falls (its nose still along its path) until
// a contact or the barrier takes it.
//
// Snapshot: the homing state, the lock-on time and the target's x and y,
// then the base's block (165 bytes). The rocket's sound is display only.
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"
#include "grubs/World/BaseSound.h"

class HomingPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(HomingPayload, XEntityClass)

public:
    enum : uint32_t
    {
        kState_Coasting = 0,
        kState_Homing = 1,
        kState_Spent = 2,
    };
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + 16;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void OnHardTimeOut() override;
    void OnEnterWater() override;

    // Homing starts once the time reaches the lock-on time.
    void CheckLockOn(uint32_t uTime);
    // One step's turn towards the target and push along the line to it.
    void Steer();
    // The direction from the target to a missile at (dx, dy) from it
    // reversed: the angle the missile's nose wants, in (-pi, pi].
    static float DesiredAngle(float dx, float dy);
    // The turn of one step for the difference, at most fMaxTurn either way.
    static float TurnFor(float fDiff, float fMaxTurn);

    uint32_t GetHomingState() const { return m_Words.m_State; }
    uint32_t GetLockOnTime() const { return m_Words.m_LockOnTime; }
    BaseSound* GetRocketSound() const { return m_pRocket.Get(); }

private:
    void Spend();

    struct Words
    {
        uint32_t m_State = kState_Coasting;
        uint32_t m_LockOnTime = 0;
        float m_Target[2] = {0.0f, 0.0f};
    };
    Words m_Words;
    QorPtr<BaseSound> m_pRocket;
};
