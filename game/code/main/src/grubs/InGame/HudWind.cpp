/*
 * Slides two wind panels in and out together and feeds their shaders the wind's strength, its
 * direction and the team colour. Update steps the slide first, then reads the wind into m_fWind,
 * and copies it to the panels and m_fShownWind only while the slide is hidden. Load resets the
 * tilts and alphas, so LoadSettings has to come after it.
 */
#include "grubs/InGame/HudWind.h"

#include <cmath>

#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/HudMatchReadings.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kLayer = "PostProcess:Hud2";
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// A failed creation still returns null, so the users of both panels test the pointer.
std::unique_ptr<HudMeshView> MakePanel(const char* pszName, float fTilt)
{
    std::unique_ptr<HudMeshView> p = HudViews::MakePanel(pszName, kLayer, fTilt);
    QOR_CHECK(p != nullptr, "Failed to mesh instance");
    return p;
}
} // namespace

HudWind::~HudWind()
{
    Unload();
}

void HudWind::Load()
{
    m_TextAlpha = m_IndicatorAlpha = 255;
    m_Slide.Init(kSlideFrames);
    m_fShownWind = m_fWind = kNoWind;
    m_fTiltClouds = m_fTiltPower = 0.0f;
    m_pClouds = MakePanel("windpanel02", m_fTiltClouds);
    m_pPower = MakePanel("windpanel01", m_fTiltPower);
    // A parameter index stays at -1 when its panel could not be made.
    m_nCloudTeam = m_pClouds ? m_pClouds->FindFloat("Clouds", "TeamcolourNum") : -1;
    m_nArrowFlip = m_pClouds ? m_pClouds->FindFloat("Clouds", "ArrowflipNum") : -1;
    m_nArrowCross = m_pClouds ? m_pClouds->FindFloat("Clouds", "ArrowcrossNum") : -1;
    m_nAmount = m_pPower ? m_pPower->FindFloat("WindPower", "AmountNum") : -1;
    m_nPowerTeam = m_pPower ? m_pPower->FindFloat("WindPower", "TeamcolourNum") : -1;
    m_bVisible = true;
}

void HudWind::Unload()
{
    m_nCloudTeam = m_nArrowFlip = m_nArrowCross = m_nAmount = m_nPowerTeam = -1;
    m_pClouds.reset();
    m_pPower.reset();
}

void HudWind::LoadSettings(const Script::Datum* pRoot)
{
    // The offsets are measured from the frame's corner (0, 0).
    HudSettings::Read(pRoot, "WindShowOffset", &m_Slide.m_Shown);
    HudSettings::Read(pRoot, "WindHideOffset", &m_Slide.m_Hidden);
    uint8_t uFrames = m_Slide.m_Frames;
    // The frame count goes through FramesFromFile, and only when the setting was found; otherwise
    // the slide keeps the count it had.
    if (HudSettings::Read(pRoot, "WindSlideFrames", &uFrames))
        m_Slide.m_Frames = HudSlide::FramesFromFile(uFrames);
    float fDegrees = 0.0f;
    if (HudSettings::Read(pRoot, "WindTiltTop", &fDegrees))
        m_fTiltClouds = fDegrees * kDegrees;
    if (HudSettings::Read(pRoot, "WindTiltBottom", &fDegrees))
        m_fTiltPower = fDegrees * kDegrees;
    HudSettings::Read(pRoot, "WindTextAlpha", &m_TextAlpha);
    HudSettings::Read(pRoot, "WindIndicatorAlpha", &m_IndicatorAlpha);
    if (m_pClouds)
        m_pClouds->SetRotation({0.0f, m_fTiltClouds, 0.0f});
    if (m_pPower)
        m_pPower->SetRotation({0.0f, m_fTiltPower, 0.0f});
    // Both panels start out of sight; Update shows them once the slide is no longer hidden.
    SetViewsVisible(false, m_pClouds.get(), m_pPower.get());
}

void HudWind::Update(float)
{
    m_Slide.Step();
    SetViewsVisible(!m_Slide.IsHidden(), m_pClouds.get(), m_pPower.get());
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    // While the slide is hiding, m_fWind keeps its last reading.
    if (!m_Slide.IsHiding())
    {
        const float fWind = rMatch.GetWind();
        if (fWind != m_fWind)
            m_fWind = fWind;
    }
    // A new wind goes on the panels only while they are off screen.
    if (m_Slide.IsHidden() && m_fWind != m_fShownWind)
    {
        // Strength and direction go separately: a wind of -0.5 gives amount 0.5, cross 1 and flip
        // 1, while no wind gives 0 for all three.
        if (m_pPower)
            m_pPower->SetFloat(m_nAmount, std::fabs(m_fWind));
        if (m_pClouds)
        {
            m_pClouds->SetFloat(m_nArrowCross, m_fWind != 0.0f ? 1.0f : 0.0f);
            m_pClouds->SetFloat(m_nArrowFlip, m_fWind < 0.0f ? 1.0f : 0.0f);
        }
        m_fShownWind = m_fWind;
    }
    const XVector2f v = m_Slide.Position();
    for (HudMeshView* p : {m_pClouds.get(), m_pPower.get()})
        if (p)
            p->SetPosition({v.x, v.y, 0.0f});
    // The team colour also changes only out of sight. This runs after the wind was applied,
    // because the clouds' number depends on m_fShownWind: for colour 2 it is 2 with a negative
    // wind, 6 with a positive one and 10 with none.
    if (m_Slide.IsHidden())
    {
        const float n = static_cast<float>(HudGameState::Get().GetCurrentTeamColourNum());
        if (m_pPower)
            m_pPower->SetFloat(m_nPowerTeam, n);
        if (m_pClouds)
            m_pClouds->SetFloat(m_nCloudTeam, m_fShownWind == 0.0f ? n + 8.0f : (m_fShownWind < 0.0f ? n : n + 4.0f));
    }
}
