// The yak: a walking animal (the animals' shared step, hop and turn) that
// runs with its loop sound and blows up when its player presses "Fire" or
// its fuse runs out. It hears its player through its own input link on the
// payloads' channel, which it holds while it is in play.
//
// Its 20 bytes (the input record, the link's id, the state) follow the
// animal's block in the snapshot (209).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/AnimalInputLink.h"
#include "grubs/Payloads/AnimalPayload.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/PropertyInput.h"

class YakPayload : public AnimalPayload
{
    QOR_DECLARE_TASK_CLASS(YakPayload, XEntityClass)

public:
    enum : uint32_t
    {
        kYak_Walking = 0,
        kYak_Jumping = 1,
        kYak_Sinking = 2,
    };
    struct YakData
    {
        PropertyInput<1> m_Input;
        uint32_t m_LinkId;
        uint32_t m_State;
    };
    static constexpr uint32_t kYakDataSize = 20;
    static constexpr uint32_t kSnapshotSize = AnimalPayload::kSnapshotSize + kYakDataSize;

    YakPayload();

    void Initialise() override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    void RemoveFromPlay() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void Explode() override;
    void StartSinking() override;
    void UpdateBehaviour(uint32_t uTime) override;
    void Jump() override;
    void Land() override;
    float GetMotionValue() override { return m_Yd.m_State == kYak_Jumping ? -1.0f : 2.0f; }

    uint32_t GetState() const { return m_Yd.m_State; }
    const AnimalInputLink& GetLink() const { return m_Link; }

private:
    void StopRunLoop();

    YakData m_Yd{};
    AnimalInput<1, 1> m_Link;
    QorPtr<BaseSound> m_pRunLoop;
};

static_assert(sizeof(YakPayload::YakData) == YakPayload::kYakDataSize, "the yak's own block");
