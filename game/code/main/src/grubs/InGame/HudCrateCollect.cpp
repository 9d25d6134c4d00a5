/*
 * Each slot holds one label, and a frame count of 0 marks the slot as free. ShowContents takes a
 * free slot, measures the text, lifts the label clear of the live ones and starts its countdown;
 * Update counts down, shows or hides the views and places them. World points are stored and
 * projected anew each time, so labels keep to their spot when the view moves.
 */
#include "grubs/InGame/HudCrateCollect.h"

#include <cmath>

#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudBoxes.h"
#include "xbase/XDebug.h"

HudCrateCollect::~HudCrateCollect()
{
    Unload();
}

void HudCrateCollect::Load()
{
    for (Slot& s : m_aSlots)
    {
        s.pBox = MakeHudBox();
        QOR_CHECK(s.pBox != nullptr, "XSUCCEEDED(hRes)");
        s.pText = HudViews::MakeText("Font", "PostProcess:Hud");
        if (s.pText)
        {
            if (s.pText->NeedsLayout())
                s.pText->UpdateLayout();
            s.pText->SetColour(0xFFFFFFFFu);
            s.pText->SetScale({m_fSize, m_fSize, m_fSize});
            s.pText->SetVisible(false);
        }
        s.nFrames = 0;
    }
}

void HudCrateCollect::Unload()
{
    for (Slot& s : m_aSlots)
    {
        s.pText.reset();
        s.pBox.reset();
    }
}

void HudCrateCollect::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "CrateContentsOffset", &m_vOffset);
    HudSettings::Read(pRoot, "CrateContentsSize", &m_fSize);
    // Views made before the settings were read still carry the old size.
    for (Slot& s : m_aSlots)
        if (s.pText)
            s.pText->SetScale({m_fSize, m_fSize, m_fSize});
}

void HudCrateCollect::Show(bool)
{
    m_bShown = true;
}

void HudCrateCollect::Hide(bool)
{
    m_bShown = false;
}

XVector2f HudCrateCollect::Project(const XVector2f& vWorld)
{
    XVector3f vHud;
    if (HudFrame::ProjectWorld({vWorld.x, vWorld.y, 0.0f}, &vHud))
        return {vHud.x, vHud.y};
    return vWorld;
}

XVector2f HudCrateCollect::GetPlace(uint32_t uSlot) const
{
    if (uSlot >= kSlots)
        return {0.0f, 0.0f};
    const XVector2f v = Project(m_aSlots[uSlot].vWorld);
    // The lift is added after projecting, so it is a distance in the HUD frame and not in the
    // world.
    return {v.x, v.y + m_aSlots[uSlot].fLift};
}

bool HudCrateCollect::ShowContents(const XVector2f& vWorld, const char* pszText)
{
    uint32_t uFree = kSlots;
    for (uint32_t i = 0; i < kSlots && uFree == kSlots; ++i)
        if (m_aSlots[i].nFrames == 0)
            uFree = i;
    if (uFree == kSlots)
        return false;
    Slot& rNew = m_aSlots[uFree];
    rNew.vWorld = {vWorld.x + m_vOffset.x, vWorld.y + m_vOffset.y};
    rNew.fLift = 0.0f;
    if (rNew.pText)
    {
        rNew.pText->SetText(pszText ? pszText : "");
        if (rNew.pText->NeedsLayout())
            rNew.pText->UpdateLayout();
    }
    // The width is valid only after the new text has been laid out. The box takes half of it plus
    // 5: a width of 60 gives 35.
    rNew.fWidth = rNew.pText ? rNew.pText->GetScaledWidth() : 0.0f;
    if (rNew.pBox)
        rNew.pBox->SetSize(0, {rNew.fWidth * 0.5f + 5.0f, m_fSize});

    // Lifted by 1.1 × the size while another label overlaps it; a label
    // that finds no room within 16 lifts is not shown.
    const XVector2f vBase = Project(rNew.vWorld);
    // Every lift checks all live labels again, since moving clear of one can run into another.
    // With a size of 10, a label on the same spot as another is lifted by 11, which exceeds the
    // size and ends the search.
    for (uint32_t uMoves = 0;; ++uMoves)
    {
        bool bOverlap = false;
        for (uint32_t i = 0; i < kSlots && !bOverlap; ++i)
        {
            const Slot& rOther = m_aSlots[i];
            if (i == uFree || rOther.nFrames == 0)
                continue;
            const XVector2f vOther = GetPlace(i);
            const float dx = vBase.x - vOther.x, dy = vBase.y + rNew.fLift - vOther.y;
            bOverlap = std::fabs(dy) <= m_fSize && std::fabs(dx) <= rNew.fWidth + rOther.fWidth;
        }
        if (!bOverlap)
            break;
        // The frame count is still 0 here, so giving up leaves the slot free.
        if (uMoves == kMaxMoves)
            return false;
        rNew.fLift += 1.1f * m_fSize;
    }
    // This makes the slot live; its views become visible at the next Update.
    rNew.nFrames = kLifeFrames;
    return true;
}

void HudCrateCollect::Update(float)
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        Slot& s = m_aSlots[i];
        if (s.nFrames == 0)
            continue;
        // The countdown comes before the test, so a count of 100 gives 99 visible updates and the
        // hundredth hides the label.
        const bool bLive = --s.nFrames > 0;
        const bool bVisible = bLive && m_bShown;
        if (s.pText)
            s.pText->SetVisible(bVisible);
        if (s.pBox)
            s.pBox->SetVisible(bVisible);
        if (!bVisible)
            continue;
        const XVector2f v = GetPlace(i);
        if (s.pText)
            s.pText->SetPosition({v.x, v.y, 0.0f});
        if (s.pBox)
            s.pBox->SetPosition(0, {v.x, v.y, 0.0f});
    }
}
