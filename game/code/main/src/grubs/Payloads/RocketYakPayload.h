// The rocket yak: a walking animal (the animals' shared step) that takes
// to the air. On its player's "Fire" it takes off straight up and flies at
// a steady speed along a heading its player turns with "WalkLeftRight"
// (the flight moves it step by step, not through the physics); a second
// "Fire" ends the flight and it falls along its last heading, a third blows
// it up, and anything it touches while flying or falling blows it up. A
// computer-played rocket yak takes off by itself once only open sky lies
// above it and steers towards the computer player's target.
//
// Its 44 bytes (the two-input record, the link's id, the state, the flight
// direction, heading and turn rate, the camera request) follow the animal's
// block (233).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Payloads/AnimalInputLink.h"
#include "grubs/Payloads/AnimalPayload.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/PropertyInput.h"

class RocketYakPayload : public AnimalPayload
{
    QOR_DECLARE_TASK_CLASS(RocketYakPayload, XEntityClass)

public:
    enum : uint32_t
    {
        kRocketYak_Walking = 0,
        kRocketYak_Jumping = 1,
        kRocketYak_Sinking = 2,
        kRocketYak_Flying = 3,
        kRocketYak_Falling = 4,
    };

    struct RocketYakData
    {
        PropertyInput<2> m_Input;
        uint32_t m_LinkId;
        uint32_t m_State;
        float m_Direction[2];
        float m_Heading;
        float m_TurnRate;
        int32_t m_CameraRequest;
    };
    static constexpr uint32_t kRocketYakDataSize = 44;
    static constexpr uint32_t kSnapshotSize = AnimalPayload::kSnapshotSize + kRocketYakDataSize;

    RocketYakPayload();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    void RemoveFromPlay() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void Explode() override;
    void UpdateOrientation() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    float GetHeading() override { return m_Rd.m_Heading; }
    void StartSinking() override;
    void UpdateBehaviour(uint32_t uTime) override;
    void Jump() override;
    void Land() override;
    float GetMotionValue() override { return m_Rd.m_State == kRocketYak_Jumping ? -1.0f : 2.0f; }

    // The heading turned by delta, kept within [-pi, pi].
    void AddHeading(float fDelta) { TurnHeading(m_Rd.m_Heading, fDelta); }
    void TakeOff();
    void EndFlight();
    void SteerToTarget();
    void UpdateComputerControl();

    uint32_t GetState() const { return m_Rd.m_State; }
    float GetTurnRate() const { return m_Rd.m_TurnRate; }
    int32_t GetCameraRequest() const { return m_Rd.m_CameraRequest; }
    XVector2f GetDirection() const { return {m_Rd.m_Direction[0], m_Rd.m_Direction[1]}; }
    const AnimalInputLink& GetLink() const { return m_Link; }
    // Whether the owner team is played by the computer.
    bool IsComputerPlayed() const;

private:
    // One step along the heading; the turn clip shows the phase.
    void Move(float fGravity, float fPhase);
    void StopLoops();

    RocketYakData m_Rd{};
    AnimalInput<2, 2> m_Link;
    QorPtr<BaseSound> m_pRunLoop;
    QorPtr<BaseSound> m_pFlyLoop;
    // The turn whose log last heard the player steer (presentation, not
    // saved).
    uint32_t m_uSteerNotedTurn = ~0u;
};

static_assert(sizeof(RocketYakPayload::RocketYakData) == RocketYakPayload::kRocketYakDataSize,
              "the rocket yak's own block");
