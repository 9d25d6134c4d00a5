// The payloads that carry water instead of explosive: the thrown water bomb
// and the water strike's bombs. On their first counting contact they hide,
// and from the next update they pour "WaterToAdd" particles into the dynamic
// water at their position, "WaterSpawnRate" particles a request. The strike's
// bomb then leaves play; the emptied water bomb lies hidden and still for
// 2000 ms before it leaves. While the computer player simulates, no water,
// sound, effect or mesh change happens.
//
// The water takes a bounded number of requests a frame: a release that finds
// it full keeps what is left and goes on in the next update, and the payload
// only leaves (or starts its wait) once all of it was requested.
//
// Snapshots: the releasing flag, the particles left and (the bomb's) removal
// time as 32-bit words, then the base's block: 161 bytes for the bomb, 157
// for the strike.
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"

// What both kinds share: the release state and its steps.
struct WaterRelease
{
    // Releases in the next update.
    uint32_t m_Releasing = 0;
    // Particles still to request; read as signed, so a last request larger
    // than what was left ends the release.
    uint32_t m_WaterLeft = 0;

    void Clear()
    {
        m_Releasing = 0;
        m_WaterLeft = 0;
    }
    // The contact's part of the release (false when the contact does not
    // count): the payload starts releasing "WaterToAdd" particles, none while
    // simulating.
    bool Begin(BasePayload& rPayload);
    // The burst a counting contact shows (nothing while simulating): the
    // impact sound (at the payload when positioned), the mesh hidden and the
    // one-shot "BlastEffect" (the strike's through the 2D form).
    static void ShowBurst(BasePayload& rPayload, bool bPositioned);
    // Requests what the water takes now; true once everything was requested
    // (the release is then over and cleared).
    bool Pour(BasePayload& rPayload);
};

class WaterBombPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(WaterBombPayload, XEntityClass)

public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kRemovalDelay = 2000;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + 12;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void OnContact(const PhysicsInteraction& rContact) override;

    bool IsReleasing() const { return m_Words.m_Release.m_Releasing != 0; }
    uint32_t GetWaterLeft() const { return m_Words.m_Release.m_WaterLeft; }
    uint32_t GetRemovalTime() const { return m_Words.m_RemovalTime; }

private:
    struct Words
    {
        WaterRelease m_Release;
        uint32_t m_RemovalTime = kNone;
    };
    static_assert(sizeof(Words) == 12, "the water bomb's snapshot words");
    Words m_Words;
};

class WaterStrikePayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(WaterStrikePayload, XEntityClass)

public:
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + 8;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    // The water strike never explodes.
    void Explode() override {}
    void OnContact(const PhysicsInteraction& rContact) override;

    bool IsReleasing() const { return m_Release.m_Releasing != 0; }
    uint32_t GetWaterLeft() const { return m_Release.m_WaterLeft; }

private:
    WaterRelease m_Release;
};
