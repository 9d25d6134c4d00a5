// The electromagnet: thrown or placed like a projectile, it lands and then,
// for a number of turns, pulls or pushes every magnetic payload inside its
// range (an avatar tagged "<Magnetic>", scaled by its "AffectedByMagnets").
// Its polarity comes from the drop record: attracting magnets are drawn in
// the red colours, repelling ones in the blue. Stories damage it like the
// sentry gun; health 0 blows it up, water takes it out of play, lightning
// recharges it with full health and a fresh life span.
//
// Its own 40 bytes stand in front of the base's block in the snapshot
// (189) and are registered with the base's property ranges, so the
// computer player's trials put them back. While the computer player
// simulates, a magnet keeps its avatar (flag 0x200) and leaves play once it
// settles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/ProjectilePayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "xmath/XVector2.h"

class ElectromagnetPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(ElectromagnetPayload, XEntityClass)

public:
    // The block laid out as saved.
    struct MagnetData
    {
        uint32_t m_ActivationTurn;
        int32_t m_LifeSpan;
        uint8_t m_Attract;
        uint8_t m_Pad0[3];
        float m_Strength;
        AvatarHandle m_Trigger;
        uint8_t m_DamagedShown;
        uint8_t m_Pad1[3];
        int32_t m_PolarityEffect;
        int32_t m_DamagedEffect;
        int32_t m_GoldenSparkles;
    };
    static constexpr uint32_t kMagnetDataSize = 40;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kMagnetDataSize;
    // Below this the magnet counts as off.
    static constexpr float kMinStrength = 0.00001f;
    // The repelling magnet's least squared distance.
    static constexpr float kMinRepelDistanceSq = 1e-10f;
    // Below this health the damaged effect shows.
    static constexpr int32_t kDamagedHealth = 25;

    ElectromagnetPayload();
    ~ElectromagnetPayload() override;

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
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override { return S_OK; }
    void OnSettled() override;
    void EndLaunchGrace() override;
    void OnEnterWater() override;

    // The force law: adds the magnet's pull (or push) on a target at the
    // position to the force; nothing while off or out of play.
    void AccumulateForce(const XVector2f& vTarget, XVector2f& rForce);
    // One pass over the trigger's interactions: each magnetic avatar inside
    // the range gets its impulse.
    void ApplyMagnetism();

    float GetStrength() const { return m_Md.m_Strength; }
    bool IsAttracting() const { return m_Md.m_Attract != 0; }
    uint32_t GetActivationTurn() const { return m_Md.m_ActivationTurn; }
    int32_t GetLifeSpan() const { return m_Md.m_LifeSpan; }
    bool IsDamagedShown() const { return m_Md.m_DamagedShown != 0; }
    AvatarHandle& GetTrigger() { return m_Md.m_Trigger; }
    const MagnetData& GetMagnetData() const { return m_Md; }

private:
    // The polarity effect started at the magnet and the loop sound played
    // there (outside the simulation).
    void StartPolarity();
    void StopEffect(int32_t& rId);

    MagnetData m_Md;
    // The round turn in which the turn log last heard that this magnet moved
    // a payload (the log's record, not simulated state: never saved).
    uint32_t m_uForceNotedTurn = ~0u;
    QorPtr<BaseMesh> m_pSparkMesh;
    QorPtr<BaseSound> m_pLoopSound;
};

static_assert(sizeof(ElectromagnetPayload::MagnetData) == ElectromagnetPayload::kMagnetDataSize,
              "the magnet's own block");
static_assert(offsetof(ElectromagnetPayload::MagnetData, m_Strength) == 12 &&
                  offsetof(ElectromagnetPayload::MagnetData, m_Trigger) == 16 &&
                  offsetof(ElectromagnetPayload::MagnetData, m_DamagedShown) == 24 &&
                  offsetof(ElectromagnetPayload::MagnetData, m_PolarityEffect) == 28,
              "the magnet's snapshot layout");
