/*
 * Keeps an arrow mesh and its box beside the current grub while the element is visible. Update
 * asks for a place, moves both views and sends the team colour again, so a change of turn shows at
 * the next update.
 */
#include "grubs/InGame/HudGeneralArrow.h"

#include "grubs/InGame/HudBoxes.h"
#include "grubs/InGame/HudGameState.h"

HudGeneralArrow::~HudGeneralArrow()
{
    Unload();
}

void HudGeneralArrow::Load()
{
    m_pBox = MakeHudBox();
    m_pArrow = HudViews::MakeMesh("GrubsOffScreenArrow", "PostProcess:Hud");
    if (m_pArrow)
    {
        m_pArrow->SetVisible(false);
        m_nTeamColour = m_pArrow->FindFloat("TeamColour3", "TeamcolourNum");
    }
    m_bVisible = false;
}

void HudGeneralArrow::Unload()
{
    m_nTeamColour = -1;
    m_pArrow.reset();
    m_pBox.reset();
}

// The rotation is not stored: one set before Load is lost, and a reload needs it set again.
void HudGeneralArrow::SetRotation(const XVector3f& vRadians)
{
    if (m_pArrow)
        m_pArrow->SetRotation(vRadians);
}

void HudGeneralArrow::Show(bool)
{
    ShowViews(true, m_pArrow.get(), m_pBox.get());
}

void HudGeneralArrow::Hide(bool)
{
    ShowViews(false, m_pArrow.get(), m_pBox.get());
}

XVector3f HudGeneralArrow::PlaceFor(const XVector2f& vGrub, const XVector2f& vUnit, int32_t nFacing) const
{
    // Facing 1 adds the offset: grub x 100, offset 6 and unit 2 give 112, other facings 88.
    const float x = nFacing == 1 ? vGrub.x + m_vOffset.x * vUnit.x : vGrub.x - m_vOffset.x * vUnit.x;
    return {x, vGrub.y + vUnit.y * m_vOffset.y, 0.0f};
}

void HudGeneralArrow::Update(float)
{
    XVector3f v;
    if (!m_bVisible || !PlaceBesideCurrentGrub(*this, m_pTracker, &v))
        return;
    if (m_pBox)
    {
        m_pBox->SetPosition(0, v);
        m_pBox->SetSize(0, {5.0f, 6.0f});
    }
    if (m_pArrow)
    {
        m_pArrow->SetPosition(v);
        m_pArrow->SetScale({0.2f, 0.2f, 0.2f});
        m_pArrow->SetFloat(m_nTeamColour, static_cast<float>(HudGameState::Get().GetCurrentTeamColourNum()));
    }
}
