// Fades the whole picture to or from a colour through a full-screen overlay
// and fades the master volume, each over a time in milliseconds of the real
// clock (QorGetMilliseconds), so fades run while game time stands still.
// One instance, updated every frame.
#pragma once

#include <cstdint>

#include "xapp/BaseTask.h"
#include "xbase/XString.h"

// The overlay in its render layer: the "Fade" custom geometry whose
// "FadeColour" uniform colours the screen (FadeGeometry, the default).
// Without the resource the colours are still computed and nothing is shown.
class FadeOverlay
{
public:
    virtual ~FadeOverlay() = default;
    // Creates the overlay in the layer ("PostProcess:Fade"); false when the
    // resource is missing.
    virtual bool Create(const char* pszLayer) = 0;
    virtual void Release() = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetColour(const float afRgba[4]) = 0;
};

// A wait for a fade that gives up on a stuck one. The manager sees a
// fade's end only in its own update, once a frame, while a wait checks
// every step: a slow frame, or a frame of many steps, carries the clock past
// the fade's allowance before the manager has looked. So a fade past its
// allowance is stuck only once it still runs after an update of the manager
// since the wait first found it late, or when no update comes for
// kUnseenMs more (a manager that is not updated at all).
class FadeWait
{
public:
    static constexpr uint32_t kUnseenMs = 4000;
    void Begin(uint32_t uNowMs)
    {
        m_uStartMs = uNowMs;
        m_bLate = false;
    }
    // The clock and the manager's update count now.
    bool IsStuck(uint32_t uNowMs, uint32_t uAllowanceMs, uint32_t uUpdates)
    {
        if (uNowMs - m_uStartMs <= uAllowanceMs)
            return false;
        if (!m_bLate)
        {
            m_bLate = true;
            m_uLateAtMs = uNowMs;
            m_uUpdatesWhenLate = uUpdates;
        }
        return uUpdates != m_uUpdatesWhenLate || uNowMs - m_uLateAtMs > kUnseenMs;
    }

private:
    uint32_t m_uStartMs = 0;
    uint32_t m_uLateAtMs = 0;
    uint32_t m_uUpdatesWhenLate = 0;
    bool m_bLate = false;
};

class FadeMan : public Service
{
    QOR_DECLARE_TASK_CLASS(FadeMan, XServiceClass)

public:
    static constexpr uint32_t kColourBit = 1;
    static constexpr uint32_t kVolumeBit = 2;
    static const char* const kDefaultLayer;

    FadeMan();
    ~FadeMan() override;
    static FadeMan* GetInstance() { return c_pTheInstance; }
    // Null: the renderer's overlay again. Not owned.
    static void SetOverlay(FadeOverlay* pOverlay);

    int32_t Update(uint32_t uTime) override;
    int32_t GraphicalUpdate(uint32_t uTime) override { return Update(uTime); }
    uint32_t GetUpdateFlags() override { return kUpdateFlagGraphical; }

    void FadeColour(const float afEnd[4], const float afStart[4], uint32_t uDurationMs, const char* pszLayer);
    void FadeVolume(float fStart, float fEnd, uint32_t uDurationMs);
    void FadeColourAndVolume(const float afEnd[4], const float afStart[4], uint32_t uDurationMs,
                             const char* pszLayer, float fStartVolume, float fEndVolume);
    void Finish();
    void ClearFadeColour();
    bool IsIdle() const { return m_uRunning == 0; }
    // The updates it has had: a fade's end is only seen in one, so a wait
    // that finds the clock past a fade's end asks whether the manager has
    // looked since.
    uint32_t GetUpdateCount() const { return m_uUpdates; }
    void HideOverlay(bool bHidden);
    // Held, the picture stays black whatever fades start and end meanwhile
    // (a replay's view running ahead, its frames not worth showing); let go,
    // it fades back in from black over half a second.
    void HoldBlack(bool bHeld);
    bool IsHeldBlack() const { return m_bHeld; }

    const float* GetCurrentColour() const { return m_afCurrent; }
    float GetProgress() const { return m_fProgress; }
    uint32_t GetRunning() const { return m_uRunning; }

private:
    static FadeMan* c_pTheInstance;
    void UseLayer(const char* pszLayer);
    void SetUniform(const float afRgba[4]);
    static void SetMasterVolume(float fVolume);

    float m_afStart[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_afEnd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afCurrent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fStartVolume = 0.0f;
    float m_fEndVolume = 0.0f;
    uint32_t m_uStartTime = 0;
    uint32_t m_uDuration = 0;
    float m_fProgress = 0.0f;
    uint32_t m_uRunning = 0;
    uint32_t m_uUpdates = 0;
    XString m_Layer;
    bool m_bOverlay = false;
    bool m_bHeld = false;
};
