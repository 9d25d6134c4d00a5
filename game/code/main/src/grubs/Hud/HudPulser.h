// The pulse of a HUD item: a frame counter that swells from 0 to its length
// and back, with a smooth value in 0..1 (half a cosine wave) for the
// element to scale or fade by. Modes: 0 idle, 1 run to the target then
// idle, 2 one swell and back, 3 pulse until a deadline, 4 pulse without
// end.
#pragma once

#include <cstdint>

struct HudPulser
{
    enum eMode : int32_t
    {
        kMode_Idle = 0,
        kMode_Finish = 1,
        kMode_Once = 2,
        kMode_Until = 3,
        kMode_Forever = 4,
    };

    int32_t m_Length = 1;
    int32_t m_Current = 0;
    int32_t m_Target = 0;
    int32_t m_Mode = kMode_Idle;
    // Game time in milliseconds; 0 when none.
    uint32_t m_Deadline = 0;
    float m_fStep = 0.0f;
    float m_fValue = 0.0f;

    // A length below 1 is taken as 1 (a pulse needs a frame). In mode 3 the
    // deadline is now + seconds × 1000, now being the game clock (or the
    // computer player's while it simulates).
    void Start(int32_t nMode, int32_t nLength, float fSeconds);
    // One frame of the pulse; the element then reads m_fValue.
    void Tick();
};
