// The slide of a HUD element between its hidden and its shown offset: a
// frame counter that moves one frame a drawn frame toward its target, and
// the eased position for the current frame. A slide of N frames takes N
// drawn frames whatever the frame rate.
#pragma once

#include <cstdint>

#include "xmath/XVector2.h"

struct HudSlide
{
    uint8_t m_Frames = 1;
    uint8_t m_Target = 0;
    uint8_t m_Current = 0;
    XVector2f m_Shown = {0.0f, 0.0f};
    XVector2f m_Hidden = {0.0f, 0.0f};

    // A slide length read from the data file: a slide of 0 frames has no
    // position (the progress divides by the length), so it takes 1.
    static uint8_t FramesFromFile(uint8_t uFrames) { return uFrames ? uFrames : 1; }

    void Reset(uint8_t uFrames, bool bShown)
    {
        m_Frames = uFrames;
        m_Target = m_Current = bShown ? uFrames : 0;
    }
    void Init(uint8_t uFrames)
    {
        m_Frames = uFrames;
        m_Target = m_Current = 0;
    }
    // A new length keeping the slide's progress: callers pass the old
    // current / old frame count; a shown target moves to the new end.
    void SetFrameCount(uint8_t uFrames, float fFraction)
    {
        m_Frames = uFrames;
        if (m_Target != 0)
            m_Target = uFrames;
        m_Current = static_cast<uint8_t>(static_cast<float>(uFrames) * fFraction);
    }
    void ShowAnimated() { m_Target = m_Frames; }
    void ShowAtOnce() { m_Target = m_Current = m_Frames; }
    void HideAnimated() { m_Target = 0; }
    void HideAtOnce() { m_Target = m_Current = 0; }
    void Step()
    {
        if (m_Current < m_Target)
            ++m_Current;
        else if (m_Current > m_Target)
            --m_Current;
    }
    float Progress() const
    {
        return m_Frames ? static_cast<float>(m_Current) / static_cast<float>(m_Frames) : 1.0f;
    }
    bool IsHidden() const { return m_Current == 0; }
    bool IsShown() const { return m_Current == m_Frames; }
    bool IsHiding() const { return m_Target == 0 && m_Current != 0; }
    bool IsShowing() const { return m_Target == m_Frames && m_Current != m_Frames; }
    // A quadratic ease-out from the hidden offset (frame 0) to the shown one.
    float Eased() const
    {
        const float t = 1.0f - Progress();
        return 1.0f - t * t;
    }
    XVector2f Position() const
    {
        const float e = Eased();
        return {m_Hidden.x + (m_Shown.x - m_Hidden.x) * e, m_Hidden.y + (m_Shown.y - m_Hidden.y) * e};
    }
};
