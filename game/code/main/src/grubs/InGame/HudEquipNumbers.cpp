/*
 * Shows one number on a box at a world point. ShowNumber stores the point and offset on every call
 * but rebuilds the text, team colours and box only when the number changes; Update projects the
 * point and places both views while the element is visible.
 */
#include "grubs/InGame/HudEquipNumbers.h"

#include <cstdio>

#include "grubs/Hud/HudFrame.h"
#include "grubs/InGame/HudBoxes.h"
#include "grubs/InGame/HudGameState.h"
#include "xbase/XDebug.h"

HudEquipNumbers::~HudEquipNumbers()
{
    Unload();
}

void HudEquipNumbers::Load()
{
    m_pBox = MakeHudBox();
    m_pText = HudViews::MakeText("Font", "PostProcess:Hud");
    if (m_pText)
    {
        if (m_pText->NeedsLayout())
            m_pText->UpdateLayout();
        m_pText->SetColour(0xFFFFFFFFu);
        m_pText->SetScale({10.0f, 10.0f, 10.0f});
        m_pText->SetVisible(false);
    }
    m_bVisible = false;
    // This value stands for no number yet, so the first real number after loading builds the text.
    m_uLast = 0xFFFFFFFFu;
}

void HudEquipNumbers::Unload()
{
    m_pText.reset();
    m_pBox.reset();
}

void HudEquipNumbers::ShowNumber(const XVector2f& vWorld, const XVector2f& vOffset, uint32_t uNumber)
{
    // Stored before the early return, so an unchanged number still follows its point.
    m_vWorld = vWorld;
    m_vOffset = vOffset;
    if (uNumber == m_uLast)
        return;
    m_uLast = uNumber;
    HudGameState& rState = HudGameState::Get();
    const int32_t nGrub = rState.GetCurrentGrub();
    QOR_CHECK(nGrub < int32_t(HudGrubScreenData::kSlots), "GrubIndex < kMaxGrubsPerRound");
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%u", uNumber);
    if (m_pText)
    {
        m_pText->SetText(szText);
        const int32_t nTeam = rState.GetCurrentTeam();
        m_pText->SetGradient(rState.GetTeamColourLight(nTeam), rState.GetTeamColourDark(nTeam));
    }
    // The text is set first because its width sizes the box: a width of 20 gives 13.
    if (m_pBox)
        m_pBox->SetSize(0, {(m_pText ? m_pText->GetScaledWidth() : 0.0f) * 0.5f + 3.0f, 7.0f});
}

void HudEquipNumbers::Show(bool)
{
    ShowViews(true, m_pText.get(), m_pBox.get());
}

void HudEquipNumbers::Hide(bool)
{
    ShowViews(false, m_pText.get(), m_pBox.get());
}

void HudEquipNumbers::Update(float)
{
    if (!m_bVisible)
        return;
    XVector3f vHud;
    if (!HudFrame::ProjectWorld({m_vWorld.x, m_vWorld.y, 0.0f}, &vHud))
        return;
    // The offset scales with the unit size, so 10 at a unit of 1.5 moves the number by 15; without
    // a tracker it counts as it is.
    const XVector2f s = m_pTracker ? m_pTracker->m_UnitSize : XVector2f{1.0f, 1.0f};
    const XVector3f v{vHud.x + m_vOffset.x * s.x, vHud.y + m_vOffset.y * s.y, 0.0f};
    if (m_pText)
        m_pText->SetPosition(v);
    if (m_pBox)
        m_pBox->SetPosition(0, v);
}
