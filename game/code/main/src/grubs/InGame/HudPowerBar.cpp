/*
 * Keeps the aim that SetAim stores and, on each Update, moves the locator to it, turns the mesh
 * along it and feeds the shader its power and warning values. A frame counter runs between 0 and
 * m_SlideFrames, and Update places nothing while it stands at 0. Show and Hide set the counter's
 * target and switch the mesh. LoadSettings scales the mesh only if Load has already made it.
 */
#include "grubs/InGame/HudPowerBar.h"

#include <cmath>

#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudBoxes.h"
#include "grubs/InGame/HudGameState.h"

namespace
{
constexpr const char* kLayer = "PostProcess:Hud";
} // namespace

HudPowerBar::~HudPowerBar()
{
    Unload();
}

void HudPowerBar::Load()
{
    m_SlideFrames = kSlideFrames;
    m_SlideTarget = m_SlideCurrent = 0;
    m_bIntroPlayed = false;
    m_pLocator = MakePlacedHudMesh("PowerbarLocator", kLayer);
    m_pMesh = MakePlacedHudMesh("ShotPowerBar", kLayer);
    if (m_pMesh && m_pLocator)
        m_pLocator->Attach(m_pMesh.get(), "PowerbarLocator");
    m_nStrength = m_pMesh ? m_pMesh->FindFloat("Powerbar", "StrengthNum") : -1;
    m_nSelfHarm = m_pMesh ? m_pMesh->FindFloat("Powerbar", "SelfharmNum") : -1;
    m_bVisible = m_pMesh != nullptr;
}

void HudPowerBar::Unload()
{
    m_nStrength = m_nSelfHarm = -1;
    // Detached while both objects still exist, since the locator was given a plain pointer to a
    // mesh that it does not own.
    if (m_pMesh && m_pLocator)
        m_pLocator->Detach(m_pMesh.get());
    m_pMesh.reset();
    m_pLocator.reset();
}

void HudPowerBar::LoadSettings(const Script::Datum* pRoot)
{
    float fScale = 1.0f;
    if (HudSettings::Read(pRoot, "PowerBarScale", &fScale))
    {
        m_fScale = fScale;
        if (m_pMesh)
            m_pMesh->SetScale({fScale, fScale, 1.0f});
    }
    HudSettings::Read(pRoot, "PowerBarOffset", &m_fOffset);
    HudSettings::Read(pRoot, "PowerBarSelfHarmDist", &m_fSelfHarmDist);
    HudSettings::Read(pRoot, "PowerBarSelfHarmSpread", &m_fSelfHarmSpread);
    // The reticle's keys, read here too (and not used): the file carries
    // them for the reticle anyway.
    float fUnused = 0.0f;
    HudSettings::Read(pRoot, "ReticleLength", &fUnused);
    HudSettings::Read(pRoot, "ReticleAnimTime", &fUnused);
}

// The angle is in radians and covers the full circle: (-1, 1) gives 3/4 pi, about 2.36, where the
// bare quotient would give -1/4 pi.
float HudPowerBar::AimAngle(const XVector3f& d)
{
    if (d.x == 0.0f && d.y == 0.0f)
        return 0.0f;
    // Both signs count: an aim straight up from a grub facing left has an x
    // of minus zero, which a slope's arctangent turned straight down.
    return std::atan2(d.y, d.x);
}

void HudPowerBar::SetAim(const XVector3f& vPoint, const XVector3f& vDirection)
{
    m_vAimPoint = vPoint;
    m_vAimDirection = vDirection;
    m_fAimAngle = AimAngle(vDirection);
}

void HudPowerBar::Show(bool bAnimate)
{
    m_SlideTarget = m_SlideFrames;
    if (!bAnimate)
        m_SlideCurrent = m_SlideFrames;
    m_bShown = true;
    // Repeated calls while the bar is up stop here, so the "In" clip is not restarted; Hide clears
    // the flag for the next showing.
    if (m_bIntroPlayed)
        return;
    SetViewsVisible(true, m_pMesh.get());
    if (m_pLocator)
        m_pLocator->PlayClip("In", 1.0f);
    m_bIntroPlayed = true;
}

void HudPowerBar::Hide(bool bAnimate)
{
    m_SlideTarget = 0;
    if (!bAnimate)
        m_SlideCurrent = 0;
    m_bShown = false;
    // The mesh goes at once; only the slide counter runs down.
    SetViewsVisible(false, m_pMesh.get());
    m_bIntroPlayed = false;
}

// Probes two segments from the aim point, one turned to each side of the aim by the spread, and
// the first hit decides. With a distance of 40 and a spread of 0.08 the far ends lie about 3.2 to
// either side of the aim line.
bool HudPowerBar::IsSelfHarmAhead() const
{
    HudGameState& rState = HudGameState::Get();
    const XVector2f vFrom{m_vAimPoint.x, m_vAimPoint.y};
    for (float fSide : {1.0f, -1.0f})
    {
        const float a = m_fAimAngle + fSide * m_fSelfHarmSpread;
        const XVector2f vTo{vFrom.x + m_fSelfHarmDist * std::cos(a), vFrom.y + m_fSelfHarmDist * std::sin(a)};
        if (rState.ProbeSegment(vFrom, vTo, kProbeMask))
            return true;
    }
    return false;
}

void HudPowerBar::Update(float)
{
    // One step per call, whatever time has passed: an animated show takes 30 updates to fill the
    // counter.
    if (m_SlideCurrent < m_SlideTarget)
        ++m_SlideCurrent;
    else if (m_SlideCurrent > m_SlideTarget)
        --m_SlideCurrent;
    HudGrubScreenData::AimMark* pMark =
        m_pTracker ? &m_pTracker->m_AimMarks[HudGrubScreenData::kAimMark_PowerBar] : nullptr;
    // Cleared before the early return and the projection, so that neither can leave the last
    // frame's mark standing.
    if (pMark)
        pMark->bShown = false;
    if (m_SlideCurrent == 0)
        return;
    if (m_pMesh)
        m_pMesh->SetRotation({0.0f, 0.0f, m_fAimAngle});
    XVector3f vHud;
    // When the projection fails the locator keeps its last position, and the mark stays cleared.
    if (m_pLocator && HudFrame::ProjectWorld({m_vAimPoint.x, m_vAimPoint.y, 0.0f}, &vHud))
    {
        const XVector3f vAt{vHud.x + m_fOffset * m_vAimDirection.x, vHud.y + m_fOffset * m_vAimDirection.y,
                            vHud.z + m_fOffset * m_vAimDirection.z};
        m_pLocator->SetPosition(vAt);
        // The mesh goes at once on a hide while the slide runs down.
        if (pMark && m_bShown && m_pMesh)
        {
            // The mark follows the scale: at 1.5 it is 60 long with a half thickness of 4.5.
            const float fLength = kLength * m_fScale;
            *pMark = {true,
                      {vAt.x, vAt.y},
                      {vAt.x + fLength * std::cos(m_fAimAngle), vAt.y + fLength * std::sin(m_fAimAngle)},
                      kHalfThickness * m_fScale};
        }
    }
    if (m_pMesh)
    {
        HudGameState& rState = HudGameState::Get();
        m_pMesh->SetFloat(m_nStrength, rState.GetShotPower());
        m_pMesh->SetFloat(m_nSelfHarm, IsSelfHarmAhead() ? 1.0f : 0.0f);
    }
}
