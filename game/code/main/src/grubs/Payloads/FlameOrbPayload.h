// The flame orb: a ball of fire launched level along the thrower's facing
// at "ShotPower". It never explodes: a grub or an obstacle it touches gets a
// push story of its own and the ball goes; land makes it burst; the grub
// whose turn it is, barrels, payloads and cavern borders leave it flying.
// Its fuse only lets it fade away, and no countdown shows above it.
//
// Snapshot: the facing's word, then the time bomb's block (157 bytes).
#pragma once

#include "grubs/Payloads/TimeBombPayload.h"

class FlameOrbPayload : public TimeBombPayload
{
    QOR_DECLARE_TASK_CLASS(FlameOrbPayload, XEntityClass)

public:
    static constexpr uint32_t kSnapshotSize = TimeBombPayload::kSnapshotSize + 4;

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void Explode() override;
    void UpdateOrientation() override {}
    void OnContact(const PhysicsInteraction& rContact) override;

    // The one-shot "DispersalEffect" and "BlastEffect" at a point (nothing
    // while simulating or for an empty name).
    void PlayDispersalEffect(float x, float y);
    void PlayBlastEffectAt(float x, float y);

    uint32_t GetFacingWord() const { return m_Facing; }
    // -1 thrown left, +1 right, 0 without a facing.
    float FacingSign() const;

private:
    void PlayEffectNamed(const char* pszKey, float x, float y);
    // The push story to the other avatar of the contact: both ranges the
    // distance given, the push along the throw.
    void Push(const PhysicsInteraction& rContact, uint32_t uStory, float fRange);

    uint32_t m_Facing = 2;
};
