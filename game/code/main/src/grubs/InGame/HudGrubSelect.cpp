/*
 * Steers one arrow mesh to the tracked screen place of the grub given to SetGrub, moved by the
 * slide and by a height from the settings. Load makes the mesh and finds its colour parameter, so
 * it has to run before LoadSettings can scale the arrow or Show can colour it. Update advances the
 * slide first and then places or hides the mesh from it.
 */
#include "grubs/InGame/HudGrubSelect.h"

#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudGameState.h"
#include "xbase/XDebug.h"

HudGrubSelect::~HudGrubSelect()
{
    Unload();
}

void HudGrubSelect::Load()
{
    m_pArrow = HudViews::MakeMesh("GrubSelectRotatingArrow", "PostProcess:Hud");
    QOR_CHECK(m_pArrow != nullptr, "XSUCCEEDED(result)");
    m_bPlacing = 1;
    m_Slide.Init(30);
    if (m_pArrow)
    {
        m_pArrow->SetVisible(true);
        QOR_CHECK(m_pArrow->PlayClip("Go2", 1.0f), "XSUCCEEDED(result)");
        m_nColour = m_pArrow->FindFloat("TeamColour1", "TeamcolourNum");
    }
}

void HudGrubSelect::Unload()
{
    m_nColour = -1;
    m_pArrow.reset();
}

void HudGrubSelect::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "GrubSelectShow", &m_Slide.m_Shown);
    HudSettings::Read(pRoot, "GrubSelectHide", &m_Slide.m_Hidden);
    // Starts from the present count, and only a value found in the file goes through
    // FramesFromFile.
    uint8_t uFrames = m_Slide.m_Frames;
    if (HudSettings::Read(pRoot, "GrubSelectSlideFrames", &uFrames))
        m_Slide.m_Frames = HudSlide::FramesFromFile(uFrames);
    HudSettings::Read(pRoot, "GrubSelectSize", &m_vSize);
    HudSettings::Read(pRoot, "GrubSelectYOffset", &m_fYOffset);
    if (m_pArrow)
        m_pArrow->SetScale({m_vSize.x, m_vSize.y, 1.0f});
}

void HudGrubSelect::Show(bool bAnimate)
{
    HudSlidingElement::Show(bAnimate);
    HudGameState& rState = HudGameState::Get();
    const int32_t nTeam = rState.GetCurrentTeam();
    // HudMan calls Show on each visible frame, so the colour is written only for a new team or
    // while the slide stands at 0.
    if (nTeam != m_nLastTeam || m_Slide.m_Current == 0)
    {
        m_nLastTeam = nTeam;
        if (m_pArrow)
            m_pArrow->SetFloat(m_nColour, static_cast<float>(rState.GetCurrentTeamColourNum()));
    }
}

void HudGrubSelect::Update(float)
{
    m_Slide.Step();
    if (!m_pArrow)
        return;
    if (m_nGrub < 0 || uint32_t(m_nGrub) >= HudGrubScreenData::kSlots)
    {
        m_pArrow->SetVisible(false);
        return;
    }
    // Without placing, the arrow keeps its last position and visibility.
    if (!m_bPlacing)
        return;
    const XVector2f vGrub = m_pTracker ? m_pTracker->m_ScreenPos[m_nGrub] : XVector2f{0.0f, 0.0f};
    const XVector2f vSlide = m_Slide.Position();
    m_pArrow->SetPosition({vGrub.x + vSlide.x, vGrub.y + vSlide.y + m_fYOffset, 0.0f});
    m_pArrow->SetVisible(m_Slide.m_Current != 0);
}
