// The base of the payloads that go off when a fuse runs out (grenades,
// cluster and scatter bombs, dynamite, the flame orb, the napalm strike's
// bombs): the fuse's timer from the drop, the seconds shown above the
// payload while it counts, the fuse-warning scene when it comes to rest,
// and the explosion and removal in the step that reaches the timer. No pool
// makes a time bomb itself; only its kinds are pooled.
//
// Snapshot: the timer's word, then the base's block (153 bytes).
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"

class TimeBombPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(TimeBombPayload, XEntityClass)

public:
    static constexpr uint32_t kNoTimer = ~0u;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + 4;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void OnSettled() override;

    // Game time at which the fuse fires; kNoTimer without a fuse.
    uint32_t GetTimer() const { return m_Timer; }
    // The seconds the countdown shows at a time: whole seconds left plus
    // one, 99 at most (and for a timer already passed).
    static uint32_t CountdownSeconds(uint32_t uTimer, uint32_t uTime);

protected:
    // The equipment-numbers label shown or hidden (nothing while simulating).
    void ShowCountdown(bool bShow);
    void SetTimer(uint32_t uTimer) { m_Timer = uTimer; }
    // The cluster and scatter bombs' contact, in place of the base's: the
    // fused bomb only keeps its launch grace against the active grub; a
    // bomblet bursts where it touches land, a grub or an obstacle (and a
    // barrel when it may), never on another payload or a cavern border.
    void BombContact(const PhysicsInteraction& rContact, bool bFused, bool bBarrels);

    uint32_t m_Timer = kNoTimer;
};
