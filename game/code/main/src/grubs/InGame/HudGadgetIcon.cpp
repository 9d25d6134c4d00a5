/*
 * Keeps a weapon icon mesh and its backing box beside the current grub. SetIconFrame and SetNumber
 * store their values as well as passing them to the mesh, so Load can apply them to a fresh one.
 * Update moves both views while the element is visible. LoadSettings must follow Load for the
 * configured sizes to reach the views.
 */
#include "grubs/InGame/HudGadgetIcon.h"

#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudBoxes.h"
#include "xbase/XDebug.h"

HudGadgetIcon::~HudGadgetIcon()
{
    Unload();
}

void HudGadgetIcon::Load()
{
    m_pBox = MakeHudBox();
    m_pIcon = HudViews::MakeMesh("WeaponsPanelIcons", "PostProcess:Hud");
    if (m_pIcon)
    {
        m_pIcon->SetScale({10.0f, 10.0f, 10.0f});
        m_pIcon->SetPosition({0.0f, 0.0f, 0.0f});
        m_pIcon->SetVisible(false);
        m_nIconNumber = m_pIcon->FindFloat("FE_IconList", "IconnumberNum");
        m_nSecondary = m_pIcon->FindFloat("FE_IconList", "SecondaryiconnumberNum");
        QOR_CHECK(m_nIconNumber >= 0, "((HRESULT)(hRes) >= 0)");
        m_pIcon->SetFloat(m_pIcon->FindFloat("FE_IconList", "GreyscaleNum"), 0.0f);
        m_pIcon->SetFloat(m_nIconNumber, m_fFrame);
        m_pIcon->SetFloat(m_nSecondary, static_cast<float>(m_uNumber));
    }
    m_bVisible = false;
}

void HudGadgetIcon::Unload()
{
    m_nIconNumber = m_nSecondary = -1;
    m_pIcon.reset();
    m_pBox.reset();
}

void HudGadgetIcon::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "WeaponIconShow", &m_vOffset);
    if (HudSettings::Read(pRoot, "WeaponIconSize", &m_vSize))
    {
        if (m_pIcon)
            m_pIcon->SetScale({m_vSize.x, m_vSize.y, m_vSize.x});
        if (m_pBox)
            m_pBox->SetSize(0, {0.75f * m_vSize.x, 0.75f * m_vSize.y});
    }
}

void HudGadgetIcon::SetIconFrame(float fFrame)
{
    m_fFrame = fFrame;
    // A new picture clears the number, so SetNumber has to come after SetIconFrame.
    m_uNumber = 0;
    if (m_pIcon)
    {
        m_pIcon->SetFloat(m_nIconNumber, fFrame);
        m_pIcon->SetFloat(m_nSecondary, 0.0f);
    }
}

void HudGadgetIcon::SetNumber(uint32_t uNumber)
{
    m_uNumber = uNumber;
    if (m_pIcon)
        m_pIcon->SetFloat(m_nSecondary, static_cast<float>(uNumber));
}

void HudGadgetIcon::Show(bool)
{
    ShowViews(true, m_pIcon.get(), m_pBox.get());
}

void HudGadgetIcon::Hide(bool)
{
    ShowViews(false, m_pIcon.get(), m_pBox.get());
}

// Facing 1 subtracts the x offset: grub x 100, offset 4 and unit 2 give 92, other facings 108. The
// y adds 15 units, the icon's size and a gap of 2: grub y 50, unit 2 and size 10 give 92.
XVector3f HudGadgetIcon::PlaceFor(const XVector2f& vGrub, const XVector2f& vUnit, int32_t nFacing) const
{
    const float x = nFacing == 1 ? vGrub.x - m_vOffset.x * vUnit.x : vGrub.x + m_vOffset.x * vUnit.x;
    return {x, 15.0f * vUnit.y + vGrub.y + m_vSize.y + 2.0f, 0.0f};
}

void HudGadgetIcon::Update(float)
{
    XVector3f v;
    // Without a place from the helper, the positions set last are kept.
    if (!m_bVisible || !PlaceBesideCurrentGrub(*this, m_pTracker, &v))
        return;
    if (m_pIcon)
        m_pIcon->SetPosition(v);
    if (m_pBox)
        m_pBox->SetPosition(0, v);
}
