/*
 * Builds a two-panel clock and redraws it on each Update from the match readings. Load makes the
 * views hidden, LoadSettings then places, tilts and sizes them, and Update steps the slide,
 * rewrites texts, colours and scales unless the slide is hidden, then moves the views. The static
 * text and colour helpers hold no state, so the pulse and the strings depend on their arguments
 * alone. Any view may be null, so each use tests its pointer first.
 */
#include "grubs/InGame/HudTimer.h"

#include <cmath>
#include <cstdio>

#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/HudMatchReadings.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kLayer = "PostProcess:Hud2";
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;
// Carries no alpha of its own; WithAlpha supplies it from the settings.
constexpr uint32_t kWhite = 0x00FFFFFFu;

uint32_t WithAlpha(uint32_t uColour, uint8_t uAlpha)
{
    return (uColour & 0x00FFFFFFu) | (uint32_t(uAlpha) << 24);
}

// A panel that fails to build is reported but still returned as null.
std::unique_ptr<HudMeshView> MakePanel(const char* pszName, float fTilt)
{
    std::unique_ptr<HudMeshView> p = HudViews::MakePanel(pszName, kLayer, fTilt);
    QOR_CHECK(p != nullptr, "Failed to create mesh instance");
    return p;
}

std::unique_ptr<HudTextView> MakeClockText(const XVector2f& vSize, const char* pszText)
{
    std::unique_ptr<HudTextView> p = HudViews::MakeText("Font", kLayer);
    if (!p)
        return nullptr;
    p->SetScale({vSize.x, vSize.y, 1.0f});
    p->SetVisible(false);
    p->SetText(pszText);
    return p;
}
} // namespace

// A second Unload finds only null pointers, so destroying a clock already unloaded is harmless.
HudTimer::~HudTimer()
{
    Unload();
}

void HudTimer::Load()
{
    // The panels are built flat; LoadSettings turns them once the angles have been read, so it has
    // to run after Load.
    m_fTiltTop = m_fTiltBottom = 0.0f;
    m_bCountdownSound = false;
    m_Slide.Init(kSlideFrames);
    m_pUpper = MakePanel("TimePanel02", m_fTiltTop);
    m_pLower = MakePanel("TimePanel01", m_fTiltBottom);
    m_pTurnText = MakeClockText(m_TurnSize, "45");
    m_pRoundText = MakeClockText(m_RoundSize, "00:00");
    m_TurnTextAlpha = m_RoundTextAlpha = 255;
    // Looked up once here and reused by Update to hand the panel its team colour number.
    m_nTeamColour = m_pLower ? m_pLower->FindFloat("TeamColour7", "TeamcolourNum") : -1;
    // The slide starts hidden, so every part starts hidden too: the panels
    // are made shown and the texts hidden, and a clock marked shown as a
    // whole would never show its texts if its first update found it coming
    // in (the visibility only follows a change).
    m_bVisible = true;
    SetViewsVisible(false, m_pUpper.get(), m_pLower.get(), m_pTurnText.get(), m_pRoundText.get());
}

void HudTimer::Unload()
{
    m_nTeamColour = -1;
    m_pUpper.reset();
    m_pLower.reset();
    m_pTurnText.reset();
    m_pRoundText.reset();
}

void HudTimer::LoadSettings(const Script::Datum* pRoot)
{
    XVector2f vShow = m_Slide.m_Shown, vHide = m_Slide.m_Hidden;
    // The anchor is added only to a value just read; adding it without one would push the stored
    // position another 480 units across.
    if (HudSettings::Read(pRoot, "TimerShowOffset", &vShow))
        m_Slide.m_Shown = {vShow.x + kAnchorX, vShow.y};
    if (HudSettings::Read(pRoot, "TimerHideOffset", &vHide))
        m_Slide.m_Hidden = {vHide.x + kAnchorX, vHide.y};
    uint8_t uFrames = m_Slide.m_Frames;
    if (HudSettings::Read(pRoot, "TimerSlideFrames", &uFrames))
        m_Slide.m_Frames = HudSlide::FramesFromFile(uFrames);
    float fDegrees = 0.0f;
    // Each angle is stored only if its own read succeeds, so the top's degrees left in fDegrees
    // can't end up in the bottom tilt.
    if (HudSettings::Read(pRoot, "TimerTiltTop", &fDegrees))
        m_fTiltTop = fDegrees * kDegrees;
    if (HudSettings::Read(pRoot, "TimerTiltBottom", &fDegrees))
        m_fTiltBottom = fDegrees * kDegrees;
    HudSettings::Read(pRoot, "TimerTurnPos", &m_TurnPos);
    HudSettings::Read(pRoot, "TimerTurnSize", &m_TurnSize);
    HudSettings::Read(pRoot, "TimerRoundPos", &m_RoundPos);
    HudSettings::Read(pRoot, "TimerRoundSize", &m_RoundSize);
    HudSettings::Read(pRoot, "TimerRoundTextAlpha", &m_RoundTextAlpha);
    HudSettings::Read(pRoot, "TimerTurnTextAlpha", &m_TurnTextAlpha);

    // The texts hold longer strings in races and timed rounds.
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    // The sizes are shrunk in the members, not just on the views, because Update rescales from
    // them every frame. The race kind is tested first, so a round of both kind and type shrinks
    // the round text once: width by 0.78, height by 0.65.
    if (rMatch.GetRoundKind() == kRaceKind)
    {
        m_TurnSize = {m_TurnSize.x * 0.4f * 1.4f, m_TurnSize.y * 0.4f};
        m_RoundSize = {m_RoundSize.x * 0.65f * 1.2f, m_RoundSize.y * 0.65f};
    }
    else if (rMatch.GetRoundType() == kRacingType)
        m_RoundSize = {m_RoundSize.x * 0.65f * 1.2f, m_RoundSize.y * 0.65f};

    if (m_pUpper)
    {
        m_pUpper->SetPosition({m_TurnPos.x, m_TurnPos.y, 0.0f});
        m_pUpper->SetRotation({0.0f, m_fTiltTop, 0.0f});
    }
    if (m_pLower)
    {
        m_pLower->SetPosition({m_TurnPos.x, m_TurnPos.y, 0.0f});
        m_pLower->SetRotation({0.0f, m_fTiltBottom, 0.0f});
    }
    if (m_pTurnText)
    {
        m_pTurnText->SetPosition({m_TurnPos.x, m_TurnPos.y, 0.0f});
        m_pTurnText->SetScale({m_TurnSize.x, m_TurnSize.y, 1.0f});
    }
    if (m_pRoundText)
    {
        m_pRoundText->SetPosition({m_RoundPos.x, m_RoundPos.y, 0.0f});
        m_pRoundText->SetScale({m_RoundSize.x, m_RoundSize.y, 1.0f});
    }
}

// Seconds are rounded up and the fraction falls from 1 to just above 0 as each one runs out. With
// 4300 ms left fSeconds is 5.3, the text is "5" and the fraction 0.3; at exactly 5000 ms it is "5"
// with 1.0. From 100 seconds on the form changes, 100 giving "1:40".
std::string HudTimer::TurnText(uint32_t uMs, int32_t* pnWhole, float* pfFraction)
{
    const float fSeconds = static_cast<float>(uMs) / 1000.0f + 1.0f;
    const int32_t s = static_cast<int32_t>(std::ceil(fSeconds - 1.0f));
    if (pnWhole)
        *pnWhole = s;
    if (pfFraction)
        *pfFraction = fSeconds - static_cast<float>(s);
    char sz[32];
    if (s < 100)
        std::snprintf(sz, sizeof(sz), "%d", s);
    else
        std::snprintf(sz, sizeof(sz), "%d:%02d", s / 60, s % 60);
    return sz;
}

// Digits past the hundredth are cut, not rounded: 83456 ms gives "1:23.45". Zero and negative
// times show "0:00.00".
std::string HudTimer::RaceText(float fMs)
{
    const int32_t nMs = fMs > 0.0f ? static_cast<int32_t>(fMs) : 0;
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d:%02d.%02d", nMs / 60000, (nMs / 1000) % 60, (nMs / 10) % 100);
    return sz;
}

// Rounds down, unlike TurnText: 95500 ms gives "1:35".
std::string HudTimer::RoundText(uint32_t uMs)
{
    const int32_t s = static_cast<int32_t>(static_cast<float>(uMs) * 0.001f);
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d:%02d", s / 60, s % 60);
    return sz;
}

// Red climbs to 255 while green and blue sink to 0, and alpha is kept. At t = 0.5, 0xFF408020
// becomes 0xFF9F4010. t must stay within 0 to 1, or a channel could leave the byte range before
// the cast.
uint32_t HudTimer::Flush(uint32_t uColour, float t)
{
    const auto Channel = [&](int nShift, bool bRed) {
        const float c = static_cast<float>((uColour >> nShift) & 0xFFu);
        const float v = bRed ? c + (255.0f - c) * t : c - c * t;
        return uint32_t(static_cast<uint8_t>(v)) << nShift;
    };
    return (uColour & 0xFF000000u) | Channel(16, true) | Channel(8, false) | Channel(0, false);
}

void HudTimer::Update(float)
{
    // One step per call whatever the elapsed time, so the slide's speed follows the frame rate.
    m_Slide.Step();
    const XVector2f vSlide = m_Slide.Position();
    HudGameState& rState = HudGameState::Get();
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    const int32_t nTeam = rState.GetCurrentTeam();
    if (!m_Slide.IsHidden())
    {
        const uint32_t uLight = WithAlpha(rState.GetTeamColourLight(nTeam), m_TurnTextAlpha);
        const uint32_t uDark = WithAlpha(rState.GetTeamColourDark(nTeam), m_TurnTextAlpha);
        const bool bRace = rMatch.GetRoundKind() == kRaceKind;
        const uint32_t uMs = rMatch.GetTurnTimeLeftMs();
        if (m_pTurnText)
        {
            bool bSoundStep = false;
            int32_t s = 0;
            if (m_Slide.m_Target != 0)
            {
                float t = 0.0f;
                const std::string Text = bRace ? RaceText(rMatch.GetRaceTimeMs(nTeam)) : TurnText(uMs, &s, &t);
                m_pTurnText->SetText(Text.c_str());
                // Six is first left at exactly 5000 ms, where the pulse begins. Clearing the last
                // second here lets the next countdown tick on 5 even if the previous one stopped
                // there.
                if (bRace || s >= 6)
                {
                    m_pTurnText->SetScale({m_TurnSize.x, m_TurnSize.y, 1.0f});
                    m_pTurnText->SetGradient(uLight, uDark);
                    m_nLastSecondPlayed = 0;
                }
                else
                {
                    m_pTurnText->SetGradient(Flush(uLight, t), Flush(uDark, t));
                    // Squaring t makes the swelling drop quickly: 1.45 times the size as a second
                    // starts, 1.1125 halfway, near 1 at its end.
                    const float k = 1.0f + 0.45f * t * t;
                    m_pTurnText->SetScale({m_TurnSize.x * k, m_TurnSize.y * k, 1.0f});
                    bSoundStep = true;
                }
            }
            else
            {
                // Truncation after adding 1 gives 1 only below 1000 ms, so a "0" stays up in the
                // last second and the text is blank before that.
                s = static_cast<int32_t>(static_cast<float>(uMs) / 1000.0f + 1.0f);
                m_pTurnText->SetText(s == 1 ? "0" : "");
                m_pTurnText->SetGradient(uLight, uDark);
                bSoundStep = true;
            }
            if (bSoundStep)
            {
                if (m_bCountdownSound && s != m_nLastSecondPlayed)
                    rMatch.PlaySound(kCountdownSound);
                // Recorded even with the sound off, so switching it on partway through a second
                // doesn't tick for that second.
                m_nLastSecondPlayed = s;
            }
        }
        if (m_pRoundText)
        {
            const uint32_t uWhite = WithAlpha(kWhite, m_RoundTextAlpha);
            if (rMatch.GetRoundType() == kRacingType)
            {
                // In a race the turn text already carries the race time, so this one stays at
                // zero.
                m_pRoundText->SetText(RaceText(bRace ? 0.0f : rMatch.GetRaceTimeMs(nTeam)).c_str());
                m_pRoundText->SetColour(uWhite);
                m_pRoundText->SetScale({m_RoundSize.x, m_RoundSize.y, 1.0f});
            }
            else
            {
                const uint32_t uRoundMs = rMatch.GetRoundTimeLeftMs();
                const float fSeconds = static_cast<float>(uRoundMs) * 0.001f;
                const int32_t s = static_cast<int32_t>(fSeconds);
                m_pRoundText->SetText(RoundText(uRoundMs).c_str());
                // The seconds here are rounded down, so the pulse starts just under 6000 ms. At
                // 3500 ms f is 0.5, green and blue are 128 and the scale is 1.1125; the colour
                // fades from red to white within each second.
                if (s < 6)
                {
                    const float f = fSeconds - static_cast<float>(s);
                    const uint32_t g = 255u - static_cast<uint32_t>(f * 255.0f);
                    m_pRoundText->SetColour((uint32_t(m_RoundTextAlpha) << 24) | 0x00FF0000u | (g << 8) | g);
                    const float k = 1.0f + 0.45f * f * f;
                    m_pRoundText->SetScale({m_RoundSize.x * k, m_RoundSize.y * k, 1.0f});
                }
                else
                {
                    m_pRoundText->SetColour(uWhite);
                    // Undoes any swelling left by an earlier pulse.
                    m_pRoundText->SetScale({m_RoundSize.x, m_RoundSize.y, 1.0f});
                }
            }
        }
    }
    // Both panels and the turn text hang from the turn position, with fixed offsets between them;
    // the round text slides equally from its own.
    const float x = m_TurnPos.x + vSlide.x;
    const float y = m_TurnPos.y + vSlide.y;
    if (m_pUpper)
        m_pUpper->SetPosition({x, y - 2.0f, 0.0f});
    if (m_pLower)
        m_pLower->SetPosition({x, y, 0.0f});
    if (m_pTurnText)
        m_pTurnText->SetPosition({x, y + 3.5f, 0.0f});
    if (m_pRoundText)
        m_pRoundText->SetPosition({m_RoundPos.x + vSlide.x, m_RoundPos.y + vSlide.y, 0.0f});
    // Uses the same hidden test as the text refresh above, so views that come into sight already
    // hold this frame's texts and positions.
    SetViewsVisible(!m_Slide.IsHidden(), m_pUpper.get(), m_pLower.get(), m_pTurnText.get(), m_pRoundText.get());
    if (m_pLower)
        m_pLower->SetFloat(m_nTeamColour, static_cast<float>(rState.GetCurrentTeamColourNum()));
}
