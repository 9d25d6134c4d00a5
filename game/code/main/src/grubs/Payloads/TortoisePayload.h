// The tortoise: a walking animal that never hops hurdles. It plods along
// the ground, turns when something lies within fifty steps ahead (crates
// too) and walks off edges when the way is clear, falling until it lands;
// it lands only on ground flat enough for its "BounceAngle". Its player's
// "Fire", while it stands, makes it hop and let out its chained payloads.
// Its fuse blows it up.
//
// Its 24 bytes (the input record, the link's id, the state and a spare
// word) follow the animal's block (213).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/AnimalInputLink.h"
#include "grubs/Payloads/AnimalPayload.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/PropertyInput.h"

class TortoisePayload : public AnimalPayload
{
    QOR_DECLARE_TASK_CLASS(TortoisePayload, XEntityClass)

public:
    enum : uint32_t
    {
        kTortoise_Walking = 0,
        kTortoise_Falling = 1,
        kTortoise_Sinking = 2,
        kTortoise_Hopping = 3,
    };
    // How far ahead, in steps, the tortoise looks before walking off.
    static constexpr float kWayAhead = 50.0f;
    // Every location-explorer category but the triggers: crates block.
    static constexpr uint32_t kWayMask = 0x4FFF;

    struct TortoiseData
    {
        PropertyInput<1> m_Input;
        uint32_t m_LinkId;
        uint32_t m_State;
        uint32_t m_Reserved;
    };
    static constexpr uint32_t kTortoiseDataSize = 24;
    static constexpr uint32_t kSnapshotSize = AnimalPayload::kSnapshotSize + kTortoiseDataSize;

    TortoisePayload();

    void Initialise() override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    void RemoveFromPlay() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void Explode() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void StartSinking() override;
    void UpdateBehaviour(uint32_t uTime) override;
    void UpdateWalk(uint32_t uTime) override;
    void Land() override;
    void StartWalking() override;
    float GetMotionValue() override { return m_Td.m_State == kTortoise_Falling ? 0.0f : 2.0f; }

    // A ray fifty steps ahead; clear when it meets nothing.
    void IsWayClear(float dx, bool& rbClear);
    // Only while it stands on the ground.
    void Hop();

    uint32_t GetState() const { return m_Td.m_State; }
    const AnimalInputLink& GetLink() const { return m_Link; }

private:
    TortoiseData m_Td{};
    AnimalInput<1, 1> m_Link;
    QorPtr<BaseSound> m_pLoop;
};

static_assert(sizeof(TortoisePayload::TortoiseData) == TortoisePayload::kTortoiseDataSize, "the tortoise's own block");
