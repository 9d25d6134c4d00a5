// The record the current grub passes to its gadget once per logical step:
// the step's time, story and facing, eight condition flags the grub sets
// from its state, nine optional outputs (each applied by the grub only when
// its flag is set) and eighteen request and permission flags that the grub
// copies back into its own state after the call.
#pragma once

#include <cstdint>

template <class T> struct GadgetOutput
{
    uint8_t m_bSet = 0;
    T m_Value{};

    void Set(const T& Value)
    {
        m_bSet = 1;
        m_Value = Value;
    }
};

struct GadgetPush
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct GadgetUpdate
{
    uint32_t m_Time = 0;
    uint32_t m_Story = ~0u;
    // 0 left, 1 right, any other value neither.
    int32_t m_Facing = 1;

    // Conditions.
    uint8_t m_Contact = 0;
    uint8_t m_Supported = 0;
    uint8_t m_GroundContact = 0;
    uint8_t m_Jumping = 0;
    uint8_t m_Falling = 0;
    uint8_t m_FallingFast = 0;
    uint8_t m_Walking = 0;
    uint8_t m_Ready = 0;

    // Optional outputs.
    GadgetOutput<float> m_Drag;
    GadgetOutput<uint32_t> m_Value2;
    GadgetOutput<uint32_t> m_Value3;
    GadgetOutput<int32_t> m_NewFacing;
    GadgetOutput<GadgetPush> m_Push;
    GadgetOutput<int32_t> m_NextTurnEquip;
    GadgetOutput<float> m_SlideSpeedMultiplier;
    GadgetOutput<float> m_SlideContactSpeed;
    GadgetOutput<float> m_StepUpHeight;

    // Requests and permissions, at their defaults.
    uint8_t m_WalkRequest = 0;
    uint8_t m_CanWalk = 1;
    uint8_t m_CanJump = 1;
    uint8_t m_CanMove = 1;
    uint8_t m_CanFall = 1;
    uint8_t m_CanMoveToo = 1;
    uint8_t m_AvatarPermission = 1;
    uint8_t m_CanDrown = 1;
    uint8_t m_TrackFall = 1;
    uint8_t m_PoserPermission = 1;
    uint8_t m_KillRequest = 0;
    uint8_t m_Collide = 1;
    uint8_t m_AvatarPermissionToo = 1;
    uint8_t m_CanPoison = 1;
    uint8_t m_Busy = 0;
    uint8_t m_Gravestone = 1;
    uint8_t m_AirControl = 1;
    uint8_t m_RetestContacts = 0;
};

// What the computer player attaches to a gadget to follow a shot: the first
// call marks the shot as fired, the second as finished.
class GadgetWatcher
{
public:
    virtual ~GadgetWatcher() = default;
    virtual void OnDeploying() {}
    virtual void OnFinished() {}
    virtual void Reserved() {}
};
