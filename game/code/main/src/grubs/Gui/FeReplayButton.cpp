/*
 * Keeps two looks for a replay slot, filled and empty, and two text sizes, normal and enlarged.
 * ApplyLooks records the text size and colour found on the text child, and ShowBigText and
 * ShowNormalText work from that record. SetImage remembers the picture as well as showing it, so
 * SetFilled can bring it back after SetEmpty. A child absent from the layout is skipped.
 */
#include "grubs/Gui/FeReplayButton.h"

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"

namespace
{
constexpr Gui::Hash c_Text("TextDescriptive");
constexpr Gui::Hash c_Image("Image");
constexpr const char* c_pszPlaceholder = "ReplayPlaceholder1";
} // namespace

FeReplayButton::FeReplayButton(Gui::Data& reader) : FeButtonItemImpl(reader)
{
    // The qualified call runs this class's own version, as virtual dispatch cannot reach a derived
    // override during construction.
    FeReplayButton::ApplyLooks();
}

void FeReplayButton::ApplyLooks()
{
    FeButtonItemImpl::ApplyLooks();
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindChild(c_Text)))
    {
        m_TextSize = static_cast<uint8_t>(pText->GetFontSize());
        m_TextColour = pText->GetColour();
    }
    // Applying the looks forgets the picture and replay index, so both must be set again
    // afterwards.
    m_ImageName.Clear();
    m_ImageParam = 0;
    m_ReplayIndex = -1;
}

void FeReplayButton::ShowImage(const char* pszName, uint32_t uParam)
{
    if (auto* pImage = Gui::Cast<Gui::IconItemImpl>(FindChild(c_Image)))
        pImage->SetImage(Gui::Text(pszName), uParam);
}

void FeReplayButton::SetImage(const char* pszName, uint32_t uParam)
{
    m_ImageName = Gui::Text(pszName && pszName[0] ? pszName : c_pszPlaceholder);
    m_ImageParam = uParam;
    ShowImage(m_ImageName.Get(), m_ImageParam);
}

void FeReplayButton::SetEmpty()
{
    ModifyFlags(Gui::kBaseFlag_Active, 0);
    if (Gui::BaseItemImpl* pText = FindChild(c_Text))
        pText->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    // Bypasses SetImage so that the remembered picture survives for SetFilled.
    ShowImage("ReplayEmpty", 0);
}

void FeReplayButton::SetFilled()
{
    ModifyFlags(0, Gui::kBaseFlag_Active);
    if (Gui::BaseItemImpl* pText = FindChild(c_Text))
        pText->ModifyFlags(0, Gui::kBaseFlag_Visible);
    ShowImage(m_ImageName.IsEmpty() ? c_pszPlaceholder : m_ImageName.Get(), m_ImageParam);
}

void FeReplayButton::SetDescription(const char* pszText)
{
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindChild(c_Text)))
        pText->SetText(Gui::Text(pszText));
}

void FeReplayButton::ShowBigText()
{
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindChild(c_Text)))
    {
        // Adds to the recorded size, not the current one, so repeated calls don't grow the text: a
        // recorded 20 gives 28 each time.
        pText->SetFontSize(static_cast<float>(m_TextSize + 8));
        pText->SetColour(Gui::Colour{255, 255, 255, 255});
    }
    Gui::InvalidateLayout();
}

void FeReplayButton::ShowNormalText()
{
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindChild(c_Text)))
    {
        pText->SetFontSize(static_cast<float>(m_TextSize));
        pText->SetColour(m_TextColour);
    }
    Gui::InvalidateLayout();
}

bool FeReplayButton::Register()
{
    return Gui::RegisterType("FeReplayButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeReplayButton(reader);
    });
}
