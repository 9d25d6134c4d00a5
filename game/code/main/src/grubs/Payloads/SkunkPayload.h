// The skunk: a walking animal whose fuse, the first time it runs out,
// starts its gas rather than a blast. While it gasses it walks on, trails
// its gas stream, plays its gas loop and lets out its gas clouds (its drop
// datum's next payload entry) every "LaunchDelay" seconds; when the fuse,
// restarted from the drop's, runs out again it blows up. "Fire" brings each
// step forward: the first starts the gas (with the full fuse again), the
// second blows it up.
//
// Its 28 bytes (the input record, the link's id, the state, the gas flag
// and the next cloud's time) follow the animal's block (217).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/AnimalInputLink.h"
#include "grubs/Payloads/AnimalPayload.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/PropertyInput.h"

class SkunkPayload : public AnimalPayload
{
    QOR_DECLARE_TASK_CLASS(SkunkPayload, XEntityClass)

public:
    enum : uint32_t
    {
        kSkunk_Walking = 0,
        kSkunk_Jumping = 1,
        kSkunk_Sinking = 2,
    };

    struct SkunkData
    {
        PropertyInput<1> m_Input;
        uint32_t m_LinkId;
        uint32_t m_State;
        uint32_t m_Gassing;
        uint32_t m_NextGasTime;
    };
    static constexpr uint32_t kSkunkDataSize = 28;
    static constexpr uint32_t kSnapshotSize = AnimalPayload::kSnapshotSize + kSkunkDataSize;

    SkunkPayload();

    void Initialise() override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    void RemoveFromPlay() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void Explode() override;
    void AttachTrailEffect() override;
    void StopTrailEffect() override;
    void StartSinking() override;
    void UpdateBehaviour(uint32_t uTime) override;
    void UpdateAirborne(uint32_t uTime) override;
    void ExplodeAndRemove() override;
    void Jump() override;
    void Land() override;
    float GetMotionValue() override { return m_Sd.m_State == kSkunk_Jumping ? -1.0f : 2.0f; }

    uint32_t GetState() const { return m_Sd.m_State; }
    bool IsGassing() const { return m_Sd.m_Gassing != 0; }
    uint32_t GetNextGasTime() const { return m_Sd.m_NextGasTime; }
    const AnimalInputLink& GetLink() const { return m_Link; }
    bool IsGasLoopPlaying();

private:
    void StartGas();
    void StopLoops();

    SkunkData m_Sd{};
    AnimalInput<1, 1> m_Link;
    QorPtr<BaseSound> m_pRunLoop;
    QorPtr<BaseSound> m_pGasLoop;
};

static_assert(sizeof(SkunkPayload::SkunkData) == SkunkPayload::kSkunkDataSize, "the skunk's own block");
