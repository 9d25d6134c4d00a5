// The mega grenade: thrown like a grenade but without a fuse. Once it has
// come to rest it hums, smokes and plays the fuse warning, and blows
// "BlastDelay" milliseconds later; after the blast it stays where it blew,
// hidden and out of the simulation, for "ResetDelay" milliseconds before it
// leaves play. In water it sinks slowly; below the water line its blast does
// nothing, but it still freezes and leaves on time.
//
// Snapshot: the frame, blast and reset times, then the base's block (161
// bytes). The hum and the smoke are display only.
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"
#include "grubs/World/BaseSound.h"

class MegaGrenadePayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(MegaGrenadePayload, XEntityClass)

public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + 12;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void Explode() override;
    void OnSettled() override;
    void OnEnterWater() override { SinkSlowly(); }

    uint32_t GetBlastTime() const { return m_Times.m_Blast; }
    uint32_t GetResetTime() const { return m_Times.m_Reset; }
    int32_t GetSmokeEffect() const { return m_nSmokeEffect; }
    BaseSound* GetHum() const { return m_pHum.Get(); }

private:
    struct Times
    {
        uint32_t m_Frame = 0;
        uint32_t m_Blast = kNone;
        uint32_t m_Reset = kNone;
    };
    Times m_Times;
    QorPtr<BaseSound> m_pHum;
    int32_t m_nSmokeEffect = -1;
};
