/*
 * Drives two HUD elements from counters stepped in Update. For the fuse box, FuseChanged sets the
 * text, the stay and the swell, while Show switches Update on; with m_B faded out, a Show without
 * FuseChanged is switched off at the next Update. Update merges the element's slide and m_B into
 * one strength that sets alpha and drift, then places the views beside the grub. For the bars, an
 * animated Show or Hide just records the wish, and Update compares it with m_bOnScreen to start a
 * clip once.
 */
#include "grubs/InGame/HudFuseAndBars.h"

#include <algorithm>
#include <cstdio>

#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/HudMatchReadings.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kLayer = "PostProcess:Hud";
constexpr const char* kBarsLayer = "PostProcess:ReplayHUD";

// Replaces the top byte and keeps the RGB: 0x002E2828 with 128 gives 0x802E2828.
uint32_t WithAlpha(uint32_t uColour, uint32_t uAlpha)
{
    return (uColour & 0x00FFFFFFu) | ((uAlpha & 0xFFu) << 24);
}
} // namespace

// ---- the fuse box ----

HudFuseTime::~HudFuseTime()
{
    Unload();
}

void HudFuseTime::Load()
{
    m_pBox = HudViews::MakeSprites("HudNameBox", kLayer);
    if (m_pBox)
    {
        m_pBox->SetSpriteCount(1);
        m_pBox->SetFrame(0, 0);
        m_pBox->SetEnabled(0, true);
        m_pBox->SetColour(0, 0xFF2E2828u);
        m_pBox->SetSize(0, {5.0f, 7.0f});
        m_pBox->SetVisible(false);
    }
    m_pText = HudViews::MakeText("Font", kLayer);
    if (m_pText)
    {
        m_pText->SetColour(0xFFFFFFFFu);
        m_pText->SetVisible(false);
    }
    m_bVisible = false;
}

void HudFuseTime::Unload()
{
    m_pText.reset();
    m_pBox.reset();
}

void HudFuseTime::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "FuseTimeOffset", &m_Offset);
    HudSettings::Read(pRoot, "FuseTimeSize", &m_fSize);
    HudSettings::Read(pRoot, "FuseTimerPulseSize", &m_fPulseSize);
    HudSettings::Read(pRoot, "FuseTimerPulseLength", &m_uPulseLength);
    HudSettings::Read(pRoot, "FuseTimerAnimDistance", &m_fAnimDistance);
    // A length of 0 is kept: the box then turns itself off at once (its
    // fade never divides by it).
    m_Slide.Init(uint8_t(m_uPulseLength & 0xFFu));
    m_B.Init(uint8_t(m_uPulseLength & 0xFFu));
}

// Update returns at once until m_bActive is set here. Hiding does not clear it, so the box goes on
// updating until its fade reaches 0.
void HudFuseTime::Show(bool bAnimate)
{
    HudSlidingElement::Show(bAnimate);
    m_bActive = true;
}

void HudFuseTime::FuseChanged()
{
    // m_Current is left alone, so a change during the fade brings the box back from its present
    // strength.
    m_nCountdown = kVisibleUpdates;
    m_B.m_Target = m_B.m_Frames;
    char sz[16];
    // Whole seconds, cut down: 2500 ms shows as 2.
    std::snprintf(sz, sizeof(sz), "%d", HudMatchReadings::Get().GetFuseTimeMs() / 1000);
    if (m_pText)
        m_pText->SetText(sz);
    // One rise and fall.
    m_Pulser.Start(HudPulser::kMode_Once, 4, 0.0f);
}

// In a 200 by 100 frame the inset rectangle runs from 25 to 175 and from 25 to 75. The point (200,
// 60) lies (100, 10) from the centre, so k is 75 / 100 and the result is (175, 57.5). The sign
// tests on d also rule out a division by 0.
XVector2f HudFuseTime::KeepOnScreen(const XVector2f& v, float w, float h)
{
    const float l = kMargin, r = w - kMargin, b = kMargin, t = h - kMargin;
    if (v.x >= l && v.x <= r && v.y >= b && v.y <= t)
        return v;
    const XVector2f c{w / 2.0f, h / 2.0f};
    const XVector2f d{v.x - c.x, v.y - c.y};
    // The smallest fraction of the way out at which the line meets an
    // edge of the inset rectangle.
    float k = 1.0f;
    if (d.x < 0.0f && v.x < l)
        k = std::min(k, (l - c.x) / d.x);
    if (d.x > 0.0f && v.x > r)
        k = std::min(k, (r - c.x) / d.x);
    if (d.y < 0.0f && v.y < b)
        k = std::min(k, (b - c.y) / d.y);
    if (d.y > 0.0f && v.y > t)
        k = std::min(k, (t - c.y) / d.y);
    return {c.x + d.x * k, c.y + d.y * k};
}

void HudFuseTime::Update(float)
{
    if (!m_bActive)
        return;
    m_Pulser.Tick();
    const float s = m_fSize + m_fPulseSize * m_Pulser.m_fValue;
    m_Slide.Step();
    m_B.Step();
    if (m_Slide.m_Current == 0 || m_B.m_Current == 0)
    {
        m_bActive = false;
        SetViewsVisible(false, m_pText.get(), m_pBox.get());
        return;
    }
    // From 60, the 60th update to get here sets the target to 0; the fade starts one update later
    // because m_B has already stepped.
    if (m_nCountdown > 0 && --m_nCountdown == 0)
        m_B.m_Target = 0;
    const float fA = m_Slide.Progress(), fB = m_B.Progress();
    // The fainter fade wins, so hiding the element during the stay still fades the box out.
    const float f = fA < fB ? fA : fB;
    HudGameState& rState = HudGameState::Get();
    const int32_t nTeam = rState.GetCurrentTeam();
    const uint32_t uAlpha = uint32_t(255.0f * f);
    if (m_pText)
    {
        m_pText->SetGradient(WithAlpha(rState.GetTeamColourLight(nTeam), uAlpha),
                             WithAlpha(rState.GetTeamColourDark(nTeam), uAlpha));
        m_pText->SetScale({s, s, 0.0f});
    }
    if (m_pBox)
        m_pBox->SetColour(0, WithAlpha(0x002E2828u, uAlpha));
    // The side stays while the box fades, so it does not jump.
    if (!m_Slide.IsHiding() && !m_B.IsHiding())
        m_nSide = HudMatchReadings::Get().GetFuseSide();
    const int32_t nGrub = rState.GetCurrentGrub();
    // Side 2 means there is nothing to place. The views are hidden but m_bActive stays set, so
    // they can return once a place is known.
    if (!m_pTracker || nGrub < 0 || uint32_t(nGrub) >= HudGrubScreenData::kSlots || m_nSide == 2)
    {
        SetViewsVisible(false, m_pText.get(), m_pBox.get());
        return;
    }
    if (!QOR_CHECK(m_nSide == 0 || m_nSide == 1,
                   "false && \"unhandled grub facing in  HudFuseTime::LogicUpdate(). Non-fatal error\""))
    {
        SetViewsVisible(false, m_pText.get(), m_pBox.get());
        return;
    }
    const XVector2f g = m_pTracker->m_ScreenPos[nGrub], k = m_pTracker->m_UnitSize;
    XVector2f p{m_nSide == 0 ? g.x + m_Offset.x * k.x : g.x - m_Offset.x * k.x, g.y + m_Offset.y * k.y};
    float w = 0.0f, h = 0.0f;
    if (HudFrame::GetSize(&w, &h))
        p = KeepOnScreen(p, w, h);
    // Added after the clamp: nothing at full strength, half the distance at f = 0.5.
    p.y += (1.0f - f) * m_fAnimDistance;
    if (m_pText)
        m_pText->SetPosition({p.x, p.y, 0.0f});
    if (m_pBox)
        m_pBox->SetPosition(0, {p.x, p.y, 0.0f});
    SetViewsVisible(true, m_pText.get(), m_pBox.get());
}

// ---- the cut-scene bars ----

HudEfmvBars::~HudEfmvBars()
{
    Unload();
}

// The scale goes back to 1 and the mesh is made here, so LoadSettings has to run after Load.
void HudEfmvBars::Load()
{
    m_fScale = 1.0f;
    m_bShowing = m_bOnScreen = false;
    m_pBars = HudViews::MakeMesh("SubtitleBars", kBarsLayer);
    if (!m_pBars)
        return;
    m_pBars->SetVisible(true);
    m_bMeshVisible = true;
    m_pBars->SetPosition({0.0f, 0.0f, 0.0f});
    m_pBars->SetRotation({0.0f, 0.0f, 0.0f});
    m_pBars->SetScale({1.0f, 1.0f, 1.0f});
    QOR_CHECK(m_pBars->GetClipLength("down") >= 0.0f, "((HRESULT)(hRes) >= 0)");
    m_fUpLength = m_pBars->GetClipLength("up");
    // A negative length means failure; 0 keeps the later conversion to unsigned milliseconds
    // valid.
    if (!QOR_CHECK(m_fUpLength >= 0.0f, "((HRESULT)(hRes) >= 0)"))
        m_fUpLength = 0.0f;
}

void HudEfmvBars::Unload()
{
    m_pBars.reset();
}

void HudEfmvBars::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "EfmvBarScale", &m_fScale);
    float w = 0.0f, h = 0.0f;
    if (!m_pBars || !HudFrame::GetSize(&w, &h))
        return;
    m_pBars->SetPosition({w / 2.0f, h / 2.0f, 1.0f});
    // Scale 1 on a 1280 by 720 frame gives 0.5625.
    const float k = m_fScale * h / w;
    m_pBars->SetScale({k, k, k});
}

void HudEfmvBars::Show(bool bAnimate)
{
    m_bShown = m_bShowing = true;
    if (bAnimate || !m_pBars)
        return;
    // Marked as on screen so that Update does not play "down" over the pose.
    m_bOnScreen = true;
    m_pBars->SetVisible(true);
    m_bMeshVisible = true;
    m_pBars->PoseClip("down", -1.0f);
}

void HudEfmvBars::Hide(bool bAnimate)
{
    m_bShown = m_bShowing = false;
    if (bAnimate || !m_pBars)
        return;
    // Clearing both stops Update from playing "up" and sends it straight to the branch that hides
    // the mesh.
    m_bOnScreen = false;
    m_uMsLeft = 0;
    m_pBars->SetVisible(false);
    m_bMeshVisible = false;
    m_pBars->PoseClip("down", 0.0f);
}

void HudEfmvBars::Update(float)
{
    if (!m_pBars)
        return;
    if (m_bShowing)
    {
        if (!m_bOnScreen)
        {
            m_bOnScreen = true;
            m_pBars->SetVisible(true);
            m_bMeshVisible = true;
            m_pBars->PlayClip("down", 1.0f);
        }
        return;
    }
    // The mesh has to stay visible while "up" plays, so a millisecond count stands in for the
    // clip's end. A clip of 0.5 s gives 500; 15 updates bring that down to 5 and the next one
    // hides the mesh. Stopping below 34 keeps the unsigned count from wrapping.
    if (m_bOnScreen)
    {
        m_bOnScreen = false;
        m_pBars->PlayClip("up", 1.0f);
        m_uMsLeft = static_cast<uint32_t>(m_fUpLength * 1000.0f);
    }
    else if (m_uMsLeft < kStepMs + 1)
    {
        if (m_bMeshVisible)
            m_pBars->SetVisible(false);
        m_bMeshVisible = false;
    }
    else
        m_uMsLeft -= kStepMs;
}
