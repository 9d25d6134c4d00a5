/*
 * Makes three text prompts in Load, fills and places them in Layout, and switches them in Show and
 * Hide. m_uState remembers which of these two came last, so that a repeated call leaves the views
 * alone. A prompt that could not be made stays null, and the later steps pass over it.
 */
#include "grubs/InGame/HudReplay.h"

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/HudSettings.h"
#include "xbase/XDebug.h"

HudReplay::~HudReplay()
{
    Unload();
}

void HudReplay::Load()
{
    for (auto& p : m_apText)
    {
        p = HudViews::MakeText("Font", "PostProcess:ReplayHUD");
        QOR_CHECK(p != nullptr, "XSUCCEEDED(result)");
        if (p)
        {
            if (p->NeedsLayout())
                p->UpdateLayout();
            // Each prompt starts at its x: centred there, the first half of
            // every line stood off the screen's left edge.
            p->SetAlignment(HudTextView::kAlignLeft);
            p->SetVisible(false);
        }
    }
    m_uState = 0;
    m_bSaveEnabled = 1;
}

void HudReplay::Unload()
{
    for (auto& p : m_apText)
        p.reset();
}

void HudReplay::LoadSettings(const Script::Datum* pRoot)
{
    // Kept for the data file's sake: the prompts' layout does not use them.
    HudSettings::Read(pRoot, "ReplayBtnSize", &m_fButtonSize);
    HudSettings::Read(pRoot, "ReplayLButton", &m_vLButton);
    HudSettings::Read(pRoot, "ReplayRButton", &m_vRButton);
    HudSettings::Read(pRoot, "ReplayDotSize", &m_vDotSize);
    HudSettings::Read(pRoot, "ReplayDotGaps", &m_fDotGap);
    Layout();
}

void HudReplay::PostLoad()
{
    Layout();
}

void HudReplay::Layout()
{
    for (uint32_t i = 0; i < kPrompt_Count; ++i)
    {
        HudTextView* p = m_apText[i].get();
        if (!p)
            continue;
        // Looked up again on each layout, and Show lays out whenever it brings the prompts up.
        p->SetText(Gui::LookupText(kTextKeys[i]));
        p->SetScale({15.0f, 15.0f, 0.0f});
        p->SetColour(0xFFFFFFFFu);
        p->SetPosition({16.0f, kY[i], 0.0f});
    }
}

void HudReplay::Show(bool)
{
    m_bShown = true;
    // The save prompt comes back only on a change to shown. After HideSavePrompt, another Show
    // without a Hide between them leaves it withdrawn.
    if (m_uState != 2)
    {
        m_bSaveEnabled = 1;
        Layout();
        m_uState = 2;
        for (uint32_t i = 0; i < kPrompt_Count; ++i)
            if (m_apText[i])
                m_apText[i]->SetVisible(i != kPrompt_Save || m_bSaveEnabled);
    }
}

void HudReplay::Hide(bool)
{
    m_bShown = false;
    // The state is 0 after Load, so a first Hide still runs through.
    if (m_uState == 1)
        return;
    m_uState = 1;
    for (auto& p : m_apText)
        if (p)
            p->SetVisible(false);
}

void HudReplay::HideSavePrompt()
{
    // m_uState is left alone, so the other prompts still count as shown.
    m_bSaveEnabled = 0;
    if (m_apText[kPrompt_Save])
        m_apText[kPrompt_Save]->SetVisible(false);
}
