// One of the grub poser's animation slots: a clip posed at a time and a
// weight that the poser advances itself in the logical step, so the
// animation is simulated state and not the renderer's.
#pragma once

#include <cstdint>

struct AnimSlot
{
    static constexpr uint32_t kFree = 0xFFFFFFFFu;
    static constexpr uint32_t kFlag_Loop = 0x1;

    uint32_t Clip;  // kFree: the slot is free
    float Time;     // seconds into the clip
    float Weight;   // 0..1
    float Length;   // seconds
    float Speed;    // 1 / the duration factor given at start
    uint32_t Flags; // kFlag_Loop

    void Free()
    {
        Clip = kFree;
        Time = Weight = Length = 0.0f;
        Speed = 1.0f;
        Flags = 0;
    }
    bool IsFree() const { return Clip == kFree; }
    bool IsFinished() const { return Length <= Time; }
    // One logical step of dt seconds: a looping slot wraps, any other stops
    // at its length.
    void Advance(float dt)
    {
        if (IsFree())
            return;
        Time += Speed * dt;
        if (Time > Length)
        {
            if ((Flags & kFlag_Loop) && Length > 0.0f)
            {
                while (Time > Length)
                    Time -= Length;
            }
            else
                Time = Length;
        }
    }
};
static_assert(sizeof(AnimSlot) == 24, "an animation slot in the pose state");
