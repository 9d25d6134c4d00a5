/*
 * Steps an option button through the entries of a value map and shows the current one.
 * SetValueMap, SetEntry and OnClick settle m_Entry and then call ShowEntry, which writes to a
 * "TextValue" child at once or, without one, stores a colour for "BoxValue" and marks it pending.
 * Layout later hands that colour to the mesh, so a new colour shows only after a layout.
 */
#include "grubs/Gui/FeMultiStateButton.h"

#include <string>

#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "xbase/XDebug.h"

namespace
{
Gui::Colour NoAllianceColour(uint32_t)
{
    return Gui::Colour{255, 0, 0, 0};
}

// Never null: the setter puts the default back when given a null source, so ShowEntry can call it
// without a test.
FeAllianceColourSource g_pfnAllianceColour = &NoAllianceColour;

constexpr Gui::Hash c_TextValue("TextValue");
constexpr Gui::Hash c_BoxValue("BoxValue");
} // namespace

// "%s: 50%%" with "Blue" gives "Blue: 50%". A second "%s" or a lone "%" at the end is copied as it
// stands, and a null format or argument counts as empty.
std::string FeFormatOneString(const char* pszFormat, const char* pszArgument)
{
    std::string out;
    bool bUsed = false;
    for (const char* p = pszFormat ? pszFormat : ""; *p; ++p)
    {
        if (p[0] == '%' && p[1] == '%')
            out += '%', ++p;
        else if (p[0] == '%' && p[1] == 's' && !bUsed)
            out += pszArgument ? pszArgument : "", bUsed = true, ++p;
        else
            out += *p;
    }
    return out;
}

void FeSetAllianceColourSource(FeAllianceColourSource pfnSource)
{
    g_pfnAllianceColour = pfnSource ? pfnSource : &NoAllianceColour;
}

void FeMultiStateButton::SetValueMap(const FeValueMapView* pMap, uint32_t uEntry)
{
    if (!QOR_CHECK(pMap, "pMap"))
        return;
    if (!QOR_CHECK(uEntry < pMap->GetNumEntries(), "uEntry < pMap->GetNumEntries()"))
        uEntry = 0;
    // Only the pointer is kept, so the map must outlive its use by this button.
    m_pMap = pMap;
    m_Entry = uEntry;
    ShowEntry();
}

void FeMultiStateButton::SetEntry(uint32_t uEntry)
{
    if (!QOR_CHECK(m_pMap, "m_pMap"))
        return;
    if (!QOR_CHECK(uEntry < m_pMap->GetNumEntries(), "uEntry < m_pMap->GetNumEntries()"))
        uEntry = 0;
    m_Entry = uEntry;
    ShowEntry();
}

void FeMultiStateButton::ShowEntry()
{
    if (!m_pMap)
        return;
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindChild(c_TextValue)))
    {
        // A map without entries fails this test even for entry 0, the fallback of the range
        // checks, and leaves the key empty.
        const char* pszKey = m_Entry < m_pMap->GetNumEntries() ? m_pMap->GetGuiText(m_Entry) : nullptr;
        if (!pszKey)
            pszKey = "";
        const char* pszFormat = m_pMap->GetFormatText();
        if (pszFormat && pszFormat[0])
        {
            // The entry's key fills the translated format untranslated.
            pText->SetText(Gui::Text(FeFormatOneString(Gui::LookupText(pszFormat), pszKey).c_str()));
        }
        else
            pText->SetText(Gui::Text(Gui::LookupText(pszKey)));
    }
    else if (FindChild(c_BoxValue))
    {
        const Gui::Colour colour = g_pfnAllianceColour(m_Entry);
        // The mesh takes red, green, blue, alpha as fractions, while Gui::Colour lists alpha
        // first: a byte of 255 becomes 1.0 and 51 becomes 0.2.
        m_Colour[0] = colour.r / 255.0f;
        m_Colour[1] = colour.g / 255.0f;
        m_Colour[2] = colour.b / 255.0f;
        m_Colour[3] = colour.a / 255.0f;
        m_Flags |= kButtonFlag_RecolourPending;
    }
}

int32_t FeMultiStateButton::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    nDrawOrder = FeButtonItemImpl::Layout(nDrawOrder, world);
    // A hidden button keeps the pending flag, so its colour goes out with the first layout after
    // it is shown.
    if (!AreAllFlags(Gui::kBaseFlag_Visible | kButtonFlag_RecolourPending))
        return nDrawOrder;
    auto* pBox = Gui::Cast<Gui::MeshItemImpl>(FindChild(c_BoxValue));
    if (!QOR_CHECK(pBox, "MeshValue.IsValid()"))
        return nDrawOrder;
    // Without an instance yet the colour waits for a later layout.
    if (Gui::MeshGraphics* pMesh = pBox->GetGraphics())
    {
        pMesh->SetShaderValue("FE_Recolour", "ButtoncolourColor", m_Colour, 4);
        m_Flags &= ~kButtonFlag_RecolourPending;
    }
    return nDrawOrder;
}

void FeMultiStateButton::OnClick(uint32_t uUser)
{
    if (!QOR_CHECK(m_pMap, "m_pMap"))
        return;
    // Wraps at the end: with three entries, 2 steps to 3 and becomes 0.
    if (++m_Entry >= m_pMap->GetNumEntries())
        m_Entry = 0;
    ShowEntry();
    // The new value flashes orange.
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(FindChild(c_TextValue)))
        pText->StartColourFade(Gui::Colour{255, 255, 120, 0}, 700);
    // Comes last, so that whatever the base class sets off by a click already finds the new entry.
    FeButtonItemImpl::OnClick(uUser);
}

bool FeMultiStateButton::Register()
{
    return Gui::RegisterType("FeMultiStateButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeMultiStateButton(reader);
    });
}
