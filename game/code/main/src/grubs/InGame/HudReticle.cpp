/*
 * Moves, grows and turns the aiming target from a single slide. Update steps the slide, turns its
 * position into a fraction t of the full length, and derives the distance along the aim, the scale
 * and the remaining spin from t. SetAim only stores the aim, which takes effect at the next
 * Update.
 */
#include "grubs/InGame/HudReticle.h"

#include <cmath>

#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudBoxes.h"
#include "grubs/InGame/HudGameState.h"

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;
} // namespace

HudReticle::~HudReticle()
{
    Unload();
}

uint8_t HudReticle::FramesOf(float fSeconds)
{
    const float fFrames = fSeconds * kFramesPerSecond;
    // Part frames are dropped: 0.5 seconds come to 15.15 and give 15.
    const uint8_t uFrames = fFrames > 0.0f ? static_cast<uint8_t>(static_cast<uint32_t>(fFrames)) : 0;
    return HudSlide::FramesFromFile(uFrames);
}

void HudReticle::Load()
{
    m_fLength = 69.0f;
    m_fScale = 1.0f;
    m_Slide.Init(FramesOf(0.33f));
    // The shown x is the full length, so that Update can divide the slide's position by it to get
    // the fraction.
    m_Slide.m_Shown = {m_fLength, 0.0f};
    m_Slide.m_Hidden = {0.0f, 0.0f};
    m_pMesh = MakePlacedHudMesh("aimingtarget", "PostProcess:Hud2");
    if (m_pMesh)
        m_nTeamColour = m_pMesh->FindFloat("TeamColour5", "TeamcolourNum");
    m_bVisible = m_pMesh != nullptr;
}

void HudReticle::Unload()
{
    m_nTeamColour = -1;
    m_pMesh.reset();
}

void HudReticle::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "ReticleScale", &m_fScale);
    HudSettings::Read(pRoot, "ReticleLength", &m_fLength);
    float fAnimTime = 0.33f;
    if (HudSettings::Read(pRoot, "ReticleAnimTime", &fAnimTime))
        m_Slide.m_Frames = FramesOf(fAnimTime);
    // Fits a slide already under way to the new frame count: at frame 8 of 10, a change to 6 sets
    // both target and current to 6.
    if (m_Slide.m_Target != 0)
        m_Slide.m_Target = m_Slide.m_Frames;
    if (m_Slide.m_Current > m_Slide.m_Frames)
        m_Slide.m_Current = m_Slide.m_Frames;
    m_Slide.m_Shown = {m_fLength, 0.0f};
    m_Slide.m_Hidden = {0.0f, 0.0f};
}

void HudReticle::SetAim(const XVector3f& vPoint, const XVector3f& vDirection)
{
    m_vAimPoint = vPoint;
    m_vAimDirection = vDirection;
}

void HudReticle::Hide(bool)
{
    // Always at once, whatever is asked.
    m_Slide.HideAtOnce();
    m_bShown = false;
    SetViewsVisible(false, m_pMesh.get());
}

void HudReticle::Update(float)
{
    m_Slide.Step();
    HudGrubScreenData::AimMark* pMark =
        m_pTracker ? &m_pTracker->m_AimMarks[HudGrubScreenData::kAimMark_Reticle] : nullptr;
    if (pMark)
        pMark->bShown = false;
    if (m_Slide.m_Current == 0 || !m_pMesh)
        return;
    const float d = m_Slide.Position().x;
    // A length of 0 cannot be divided by, so the slide's eased value stands in and the target
    // still grows on the spot.
    const float t = m_fLength != 0.0f ? d / m_fLength : m_Slide.Eased();
    // Hide switched the mesh off; it comes back here once the slide has left 0.
    SetViewsVisible(true, m_pMesh.get());
    XVector3f vHud;
    if (HudFrame::ProjectWorld({m_vAimPoint.x, m_vAimPoint.y, 0.0f}, &vHud))
    {
        const XVector2f vAt{vHud.x + m_fLength * t * m_vAimDirection.x, vHud.y + m_fLength * t * m_vAimDirection.y};
        m_pMesh->SetPosition({vAt.x, vAt.y, vHud.z});
        // Both ends are the same point, so the mark is a disc, with a radius of about 7.07 at full
        // size and a scale of 1.
        if (pMark)
            *pMark = {true, vAt, vAt, kHalfReach * m_fScale * t};
    }
    const float fAngle = std::atan2(m_vAimDirection.y, m_vAimDirection.x);
    // The extra turn shrinks as t grows: three quarters of a turn are left at 0.25, and at 1 only
    // the aim's angle.
    m_pMesh->SetRotation({0.0f, 0.0f, -(fAngle + (1.0f - t) * kTwoPi)});
    m_pMesh->SetScale({m_fScale * t, m_fScale * t, 1.0f});
    m_pMesh->SetFloat(m_nTeamColour, static_cast<float>(HudGameState::Get().GetCurrentTeamColourNum()));
}
