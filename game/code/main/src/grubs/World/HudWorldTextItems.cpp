/*
 * Keeps the live items packed in the first m_uCount slots of a fixed array, where slot i uses text
 * view i and box i. Callers hold handles rather than slots, because Remove fills a gap with the
 * last item. Load must come before Add for the boxes to exist, and it empties the list. Add,
 * SetText and SetPosition store world positions, which Update turns into screen positions while
 * the element is shown.
 */
#include "grubs/World/HudWorldTextItems.h"

#include "grubs/Hud/HudFrame.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kLayer = "PostProcess:Hud";

// Handles come from one counter for the whole run and are never reused.
uint32_t g_uNextHandle = 0;
} // namespace

HudWorldTextItems::HudWorldTextItems(void* pHud) : m_pHud(pHud) {}

HudWorldTextItems::~HudWorldTextItems()
{
    Unload();
}

void HudWorldTextItems::Load()
{
    m_pBoxes = HudViews::MakeSprites("HudNameBox", kLayer);
    if (m_pBoxes)
    {
        m_pBoxes->SetSpriteCount(kMaxTextItems);
        m_pBoxes->SetVisible(false);
        for (uint32_t i = 0; i < kMaxTextItems; ++i)
        {
            m_pBoxes->SetColour(i, kBoxColour);
            m_pBoxes->SetFrame(i, 0);
            m_pBoxes->SetEnabled(i, false);
        }
    }
    for (Item& r : m_aItems)
    {
        r.pText.reset();
        r.Handle = kFreeHandle;
    }
    m_bShown = false;
    m_uCount = 0;
}

void HudWorldTextItems::Unload()
{
    // Only the views go here; the handles and the count stay as they are until the next Load
    // clears them.
    for (Item& r : m_aItems)
        r.pText.reset();
    m_pBoxes.reset();
}

void HudWorldTextItems::Show(bool)
{
    if (m_bShown)
        return;
    m_bShown = true;
    // Slots past the count may still own the view of a removed item, which has to stay hidden.
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aItems[i].pText)
            m_aItems[i].pText->SetVisible(true);
    if (m_pBoxes)
        m_pBoxes->SetVisible(true);
}

void HudWorldTextItems::Hide(bool)
{
    if (!m_bShown)
        return;
    m_bShown = false;
    for (Item& r : m_aItems)
        if (r.pText)
            r.pText->SetVisible(false);
    if (m_pBoxes)
        m_pBoxes->SetVisible(false);
}

void HudWorldTextItems::Update(float)
{
    if (!m_bShown)
        return;
    for (uint32_t i = 0; i < m_uCount; ++i)
    {
        Item& r = m_aItems[i];
        XVector3f vScreen;
        // When the projection fails, box and text stay where they were last put.
        if (!HudFrame::ProjectWorld(r.Position, &vScreen))
            continue;
        if (m_pBoxes)
            m_pBoxes->SetPosition(i, vScreen);
        if (r.pText)
            r.pText->SetPosition(vScreen);
    }
}

uint32_t HudWorldTextItems::Add(const XVector2f& vPosition, const char* pszText, uint32_t uColour)
{
    if (!QOR_CHECK(m_uCount < kMaxTextItems, "m_uNumTextItems < kMaxTextItems"))
        return kFreeHandle;
    const uint32_t uSlot = m_uCount;
    Item& r = m_aItems[uSlot];
    // A slot's text view is made on first use and kept after Remove, so a later item in the same
    // slot skips this set-up.
    if (!r.pText)
    {
        r.pText = HudViews::MakeText("Font", kLayer);
        if (r.pText)
        {
            if (r.pText->NeedsLayout())
                r.pText->UpdateLayout();
            r.pText->SetScale({10.0f, 10.0f, 10.0f});
            r.pText->SetPosition({0.0f, 0.0f, 0.0f});
        }
    }
    r.Position = {vPosition.x, vPosition.y, 0.0f};
    r.Colour = uColour;
    r.Text = pszText ? pszText : "";
    if (r.pText)
    {
        r.pText->SetText(r.Text);
        r.pText->SetColour(uColour);
        r.pText->SetVisible(true);
    }
    r.Handle = g_uNextHandle++;
    if (m_pBoxes)
        m_pBoxes->SetEnabled(uSlot, true);
    // Must follow SetText, since the box takes its width from the text view.
    SizeBox(uSlot);
    ++m_uCount;
    return r.Handle;
}

void HudWorldTextItems::SizeBox(uint32_t uSlot)
{
    if (!m_pBoxes)
        return;
    const Item& r = m_aItems[uSlot];
    const float fWidth = r.pText ? r.pText->GetScaledWidth() : 0.0f;
    // Half the text's width plus 3: a text 40 wide gives a size of 23 by 7. Without a view the
    // width counts as 0.
    m_pBoxes->SetSize(uSlot, {fWidth * 0.5f + 3.0f, 7.0f});
}

HudWorldTextItems::Item* HudWorldTextItems::Find(uint32_t uHandle)
{
    // A failed Add returns this value and emptied slots carry it, so it must never match an item.
    if (uHandle == kFreeHandle)
        return nullptr;
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aItems[i].Handle == uHandle)
            return &m_aItems[i];
    return nullptr;
}

// Swaps with the last item: of three, removing slot 0 moves slot 2's data there, disables box 2
// and leaves a count of 2. The text views stay in their slots and only their content changes; the
// moved item keeps its handle, but its slot is new. An unknown handle is ignored here, while
// SetText and SetPosition report it.
void HudWorldTextItems::Remove(uint32_t uHandle)
{
    Item* pItem = Find(uHandle);
    if (!pItem)
        return;
    const uint32_t uSlot = uint32_t(pItem - m_aItems);
    // Cannot wrap below zero: Find succeeded, so there is at least one item.
    const uint32_t uLast = m_uCount - 1;
    Item& last = m_aItems[uLast];
    if (uSlot != uLast)
    {
        pItem->Text = last.Text;
        pItem->Colour = last.Colour;
        pItem->Position = last.Position;
        pItem->Handle = last.Handle;
        if (pItem->pText)
        {
            pItem->pText->SetText(pItem->Text);
            pItem->pText->SetColour(pItem->Colour);
        }
        // The box follows its new text's width.
        SizeBox(uSlot);
    }
    if (last.pText)
        last.pText->SetVisible(false);
    last.Handle = kFreeHandle;
    if (m_pBoxes)
        m_pBoxes->SetEnabled(uLast, false);
    --m_uCount;
}

void HudWorldTextItems::SetText(const char* pszText, const XVector2f& vPosition, uint32_t uHandle)
{
    Item* pItem = Find(uHandle);
    if (!QOR_CHECK(pItem != nullptr, "pTextItem != NULL"))
        return;
    pItem->Position = {vPosition.x, vPosition.y, 0.0f};
    const char* psz = pszText ? pszText : "";
    // The position is already stored by now, so moving an item with the same text leaves its view
    // and box size alone.
    if (pItem->Text == psz)
        return;
    pItem->Text = psz;
    if (pItem->pText)
    {
        pItem->pText->SetText(pItem->Text);
        pItem->pText->SetColour(pItem->Colour);
    }
    SizeBox(uint32_t(pItem - m_aItems));
}

void HudWorldTextItems::SetPosition(uint32_t uHandle, const XVector2f& vPosition)
{
    Item* pItem = Find(uHandle);
    if (!QOR_CHECK(pItem != nullptr, "pTextItem != NULL"))
        return;
    pItem->Position = {vPosition.x, vPosition.y, 0.0f};
}
