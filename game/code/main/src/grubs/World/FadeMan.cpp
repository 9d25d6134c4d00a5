/*
 * Runs one fade at a time, of the screen colour, the master volume or both. FadeColour and
 * FadeVolume first Finish whatever is running, then store the end values and stamp the start time;
 * Update works out the progress and passes the values on to the overlay and the sound. m_uRunning
 * has a bit for each part under way, and both parts share one duration and start time. HoldBlack
 * lies over this: fades go on and record their colour in m_afCurrent while the overlay is sent
 * black.
 */
#include "grubs/World/FadeMan.h"

#include "grubs/World/FadeGeometry.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptNatives.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(FadeMan, Service, XServiceClass, &CLSID_FadeMan, &g_GameUnit)

FadeMan* FadeMan::c_pTheInstance = nullptr;
const char* const FadeMan::kDefaultLayer = "PostProcess:Fade";

namespace
{
// The renderer's overlay unless a test installs another.
FadeGeometry g_Geometry;
FadeOverlay* g_pOverlay = &g_Geometry;

// What the script natives start, while a fade manager exists.
void ScriptColour(const float afEnd[4], const float afStart[4], uint32_t uMs)
{
    if (FadeMan* p = FadeMan::GetInstance())
        p->FadeColour(afEnd, afStart, uMs, FadeMan::kDefaultLayer);
}
void ScriptVolume(float fStart, float fEnd, uint32_t uMs)
{
    if (FadeMan* p = FadeMan::GetInstance())
        p->FadeVolume(fStart, fEnd, uMs);
}
void ScriptColourAndVolume(const float afEnd[4], const float afStart[4], uint32_t uMs, float fStartVolume,
                           float fEndVolume)
{
    // Mind the argument order: colours come end first, volumes start first.
    if (FadeMan* p = FadeMan::GetInstance())
        p->FadeColourAndVolume(afEnd, afStart, uMs, FadeMan::kDefaultLayer, fStartVolume, fEndVolume);
}
void ScriptStop()
{
    if (FadeMan* p = FadeMan::GetInstance())
        p->Finish();
}
const Script::FadeLink c_ScriptLink = {&ScriptColour, &ScriptVolume, &ScriptColourAndVolume, &ScriptStop};
} // namespace

void FadeMan::SetOverlay(FadeOverlay* pOverlay)
{
    // An overlay in use is released before the pointer changes, and the cleared flag makes the
    // next UseLayer create the new one. The pointer is only borrowed, so the overlay must outlive
    // its use here.
    if (g_pOverlay && c_pTheInstance && c_pTheInstance->m_bOverlay)
    {
        g_pOverlay->Release();
        c_pTheInstance->m_bOverlay = false;
    }
    g_pOverlay = pOverlay ? pOverlay : &g_Geometry;
}

FadeMan::FadeMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        Script::SetFadeLink(&c_ScriptLink);
    }
}

FadeMan::~FadeMan()
{
    // The instance goes before the uniform that its scene draws with.
    if (m_bOverlay && g_pOverlay)
        g_pOverlay->Release();
    m_bOverlay = false;
    FadeGeometry::ReleaseUniform();
    if (c_pTheInstance == this)
    {
        c_pTheInstance = nullptr;
        Script::SetFadeLink(nullptr);
    }
}

void FadeMan::SetMasterVolume(float fVolume)
{
    if (SoundResourceMan* p = SoundResourceMan::GetInstance())
        p->SetVolumes(-1.0f, -1.0f, -1.0f, fVolume);
}

namespace
{
const float c_afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float c_afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

void FadeMan::SetUniform(const float afRgba[4])
{
    // The fade's own colour is recorded even while black is held, so the fade's state stays true.
    for (int i = 0; i < 4; ++i)
        m_afCurrent[i] = afRgba[i];
    if (m_bOverlay && g_pOverlay)
        g_pOverlay->SetColour(m_bHeld ? c_afBlack : afRgba);
}

void FadeMan::UseLayer(const char* pszLayer)
{
    const char* psz = pszLayer ? pszLayer : "";
    // A change of layer needs a new instance, so the old one is released; the same layer keeps its
    // overlay.
    if (!(m_Layer == psz) && m_bOverlay && g_pOverlay)
    {
        g_pOverlay->Release();
        m_bOverlay = false;
    }
    m_Layer = psz;
    if (!m_bOverlay && g_pOverlay)
    {
        // If this fails the flag stays false, the fade runs on without a picture, and the next
        // UseLayer tries again.
        m_bOverlay = g_pOverlay->Create(psz);
        if (m_bOverlay)
            g_pOverlay->SetColour(m_bHeld ? c_afBlack : m_afCurrent);
    }
}

void FadeMan::HideOverlay(bool bHidden)
{
    // A request to hide is overruled while black is held, so a fade that ends meanwhile cannot
    // uncover the scene.
    if (m_bOverlay && g_pOverlay)
        g_pOverlay->SetVisible(!bHidden || m_bHeld);
}

void FadeMan::HoldBlack(bool bHeld)
{
    if (bHeld == m_bHeld)
        return;
    // Set before the calls below, since SetUniform, UseLayer and HideOverlay all look at it.
    m_bHeld = bHeld;
    if (bHeld)
    {
        UseLayer(m_Layer.IsEmpty() ? kDefaultLayer : static_cast<const char*>(m_Layer));
        if (m_bOverlay && g_pOverlay)
        {
            g_pOverlay->SetColour(c_afBlack);
            g_pOverlay->SetVisible(true);
        }
        return;
    }
    // The fades that ran meanwhile have ended; the picture comes back.
    Finish();
    FadeColour(c_afClear, c_afBlack, 500, kDefaultLayer);
}

void FadeMan::FadeColour(const float afEnd[4], const float afStart[4], uint32_t uDurationMs, const char* pszLayer)
{
    Finish();
    for (int i = 0; i < 4; ++i)
    {
        m_afStart[i] = afStart[i];
        m_afEnd[i] = afEnd[i];
    }
    m_uRunning |= kColourBit;
    m_uDuration = uDurationMs;
    m_fProgress = 0.0f;
    UseLayer(pszLayer);
    HideOverlay(false);
    SetUniform(m_afStart);
    // Stamped last, so the time spent creating the overlay does not count towards the fade.
    m_uStartTime = QorGetMilliseconds();
}

void FadeMan::FadeVolume(float fStart, float fEnd, uint32_t uDurationMs)
{
    Finish();
    // Only a report: values outside 0 to 1 are still used.
    QOR_CHECK((fStart >= 0.0f) && (fStart <= 1.0f) && (fEnd >= 0.0f) && (fEnd <= 1.0f),
              "(rStartVol >= 0.0f) && (rStartVol <= 1.0f) && (rVolEnd >= 0.0f) && (rVolEnd <= 1.0f)");
    m_uRunning |= kVolumeBit;
    m_fStartVolume = fStart;
    m_fEndVolume = fEnd;
    m_uDuration = uDurationMs;
    m_fProgress = 0.0f;
    m_uStartTime = QorGetMilliseconds();
}

void FadeMan::FadeColourAndVolume(const float afEnd[4], const float afStart[4], uint32_t uDurationMs,
                                  const char* pszLayer, float fStartVolume, float fEndVolume)
{
    FadeColour(afEnd, afStart, uDurationMs, pszLayer);
    // The volume fade's own Finish must not end the colour fade just begun.
    m_uRunning = 0;
    FadeVolume(fStartVolume, fEndVolume, uDurationMs);
    // FadeVolume has set the running bits to its own alone, so the colour bit is put back. Its
    // later time stamp now applies to both parts.
    m_uRunning |= kColourBit;
}

// Jumps a running fade to its end values. The overlay is hidden even on an opaque end colour, but
// a fade that has already run out in Update has no bits left, so its black stays on screen.
void FadeMan::Finish()
{
    if (m_uRunning & kColourBit)
    {
        SetUniform(m_afEnd);
        HideOverlay(true);
    }
    if (m_uRunning & kVolumeBit)
        SetMasterVolume(m_fEndVolume);
    m_uRunning = 0;
}

void FadeMan::ClearFadeColour()
{
    // Stops no fade: the next Update of a running colour fade writes its own colour again.
    if (m_bOverlay)
    {
        const float afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SetUniform(afClear);
    }
}

int32_t FadeMan::Update(uint32_t uTime)
{
    ++m_uUpdates;
    if (m_uRunning == 0)
        return kUpdateNextFrame;
    // Unsigned subtraction gives the right span even when the millisecond counter wraps.
    const uint32_t uElapsed = QorGetMilliseconds() - m_uStartTime;
    // A duration of 0 counts as complete, which avoids the division and ends the fade at the first
    // Update.
    float fProgress = m_uDuration == 0 ? 1.0f : static_cast<float>(uElapsed) / static_cast<float>(m_uDuration);
    if (fProgress < 0.0f)
        fProgress = 0.0f;
    // A fade within a hundredth of its end ends here, on its end colour and
    // volume: left at the last step's value, a fade to black let a little of
    // the scene show through for as long as the black was held.
    if (fProgress > 1.0f || 1.0f - fProgress < 0.01f)
        fProgress = 1.0f;
    // With a duration of 500 ms, 250 ms give 0.5, while 496 ms give 0.992 and are taken as 1.
    m_fProgress = fProgress;
    if (m_uRunning & kColourBit)
    {
        float af[4];
        // From alpha 0 to 1 at progress 0.25 this gives 0.25; at progress 1 it gives the end
        // colour.
        for (int i = 0; i < 4; ++i)
            af[i] = m_afStart[i] + (m_afEnd[i] - m_afStart[i]) * fProgress;
        SetUniform(af);
    }
    if (m_uRunning & kVolumeBit)
    {
        float v;
        if (m_fEndVolume >= m_fStartVolume)
        {
            // The volume moves by the progress itself and stops at its end value: from 0.25 to
            // 0.75 it arrives at progress 0.5 and stays there.
            v = m_fStartVolume + fProgress;
            if (v > m_fEndVolume)
                v = m_fEndVolume;
        }
        else
        {
            v = m_fStartVolume - fProgress;
            if (v < m_fEndVolume)
                v = m_fEndVolume;
        }
        SetMasterVolume(v);
    }
    if (fProgress >= 1.0f)
    {
        // An opaque end colour stays on screen; a clear one hides the overlay.
        if ((m_uRunning & kColourBit) && m_afCurrent[3] < 0.01f)
            HideOverlay(true);
        if (m_uRunning & kVolumeBit)
            SetMasterVolume(m_fEndVolume);
        // With no bits left, later updates return early and a new fade's Finish changes nothing.
        m_uRunning = 0;
    }
    return kUpdateNextFrame;
}
