/*
 * Keeps a text item's settings apart from the drawing instance that shows them. Setters store a
 * value and then either pass it to the live instance, mark the instance as changed or drop it.
 * Layout calls CreateResources, which rebuilds a missing or changed instance, measures the text
 * and applies the colours, and then places it. Scrolling and fading go on through pump events,
 * where each step requests the next pump for as long as there is work left. The handle methods at
 * the end forward to the item when there is one.
 */
#include "grubs/Gui/GuiTextItemImpl.h"

#include <cstdarg>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xrm/XTextInstance.h"

namespace Gui
{
namespace
{
// Colour holds alpha first while the engine's colour takes it last, so the channels are reordered
// here and not copied as a block.
XColor4ub ToEngine(const Colour& c)
{
    return {c.r, c.g, c.b, c.a};
}

// The engine's text instance of "Font".
class EngineTextGraphics : public TextGraphics
{
public:
    explicit EngineTextGraphics(XTextInstance* pInstance) : m_pInstance(pInstance) {}
    ~EngineTextGraphics() override { ReleaseInstance(m_pInstance); }
    void SetText(const char* pszText) override
    {
        if (!SetInstanceText(m_pInstance, pszText))
            m_pInstance->SetText("");
    }
    float GetTextWidth() override { return m_pInstance->GetTextWidth(); }
    void SetJustification(int32_t nAlign) override
    {
        m_pInstance->SetAlignment(nAlign == 0 ? kTextAlign_Left : (nAlign == 2 ? kTextAlign_Right : kTextAlign_HCentre));
    }
    void SetOn(bool bOn) override { m_pInstance->SetVisible(bOn); }
    void SetBackLayer(bool bOn) override
    {
        if (m_pInstance->IsBackLayerEnabled() != bOn)
            m_pInstance->SetBackLayerEnabled(bOn);
    }
    void SetColour(const Colour& colour) override { m_pInstance->SetColour(ToEngine(colour)); }
    void SetGradient(const Colour& top, const Colour& bottom) override
    {
        const XColor4ub t = ToEngine(top), b = ToEngine(bottom);
        m_pInstance->SetGradient(&t, &b);
    }
    void SetBackColour(const Colour& colour) override { m_pInstance->SetBackLayerColour(ToEngine(colour)); }
    float Scroll(float fOffset, float fWindowWidth) override { return m_pInstance->Scroll(fOffset, fWindowWidth); }
    void Place(int32_t, const Transform& world, float fScale) override
    {
        DrawInstance(m_pInstance, LayerMatrix(world, fScale, fScale, 1.0f));
    }

private:
    XTextInstance* m_pInstance; // one reference
};

// Never null, because the setter below puts the engine's factory in place of a null one; callers
// can call through it unchecked. The instance it returns can still be null.
TextGraphicsFactory g_pfnTextFactory = &CreateEngineTextGraphics;

int32_t AlignOf(uint32_t uAlign)
{
    return uAlign == Hash::Of("Left") ? 0 : (uAlign == Hash::Of("Right") ? 2 : 1);
}

// Goes through float so that a falling channel works as well as a rising one: from 200 to 100 at t
// = 0.25 gives 175. The result is cut, not rounded, and t must stay within 0 to 1 for it to fit a
// byte.
uint8_t Blend(uint8_t from, uint8_t to, float t)
{
    return static_cast<uint8_t>(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t);
}

Colour Blend(const Colour& from, const Colour& to, float t)
{
    return {Blend(from.a, to.a, t), Blend(from.r, to.r, t), Blend(from.g, to.g, t), Blend(from.b, to.b, t)};
}

Colour FromRecord(const uint8_t a[4])
{
    return {a[0], a[1], a[2], a[3]};
}
} // namespace

void SetTextGraphicsFactory(TextGraphicsFactory pfnFactory)
{
    g_pfnTextFactory = pfnFactory ? pfnFactory : &CreateEngineTextGraphics;
}

TextGraphics* MakeTextGraphics()
{
    return g_pfnTextFactory();
}

TextGraphics* CreateEngineTextGraphics()
{
    XTextInstance* pInstance = CreateTextInstance("Font");
    if (!QOR_CHECK(pInstance != nullptr, "XSUCCEEDED(Result)"))
        return nullptr;
    return new EngineTextGraphics(pInstance);
}

void TextItemRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void TextItemRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

// The base constructor reads its part from the reader first, and the record then takes the fields
// added for text. No instance is made here; that waits for CreateResources.
TextItemImpl::TextItemImpl(Data& reader) : BaseItemImpl(reader)
{
    TextItemRecord record;
    record.Read(reader);
    m_Text.SetFromTextId(record.uTextId);
    m_FontSize = static_cast<float>(record.uFontSize);
    m_Colour = FromRecord(record.aColour);
    m_Colour2 = FromRecord(record.aColour2);
    m_BackColour = FromRecord(record.aBackColour);
    m_Align = AlignOf(record.uAlign);
}

TextItemImpl::~TextItemImpl()
{
    ReleaseInstance();
}

// Clearing the pointer matters as much as the delete: a null instance is what makes
// CreateResources build a new one.
void TextItemImpl::ReleaseInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

void TextItemImpl::CreateResources()
{
    // SetText leaves this mark. Dropping the instance here sends the new text through the whole
    // block below, so its width, fit scale and scroll are worked out afresh.
    if (AreAnyFlags(kTextFlag_Changed))
    {
        m_Flags &= ~kTextFlag_Changed;
        ReleaseInstance();
    }
    if (!m_Instance)
    {
        m_Instance = g_pfnTextFactory();
        if (!m_Instance)
            return;
        m_Instance->SetJustification(m_Align);
        m_AlignTransform = Transform();
        // The item's origin is its centre, so left and right justified text is anchored half the
        // width away: with a width of 200, left gives x = -100 and right gives x = 100.
        m_AlignTransform.SetTranslation({m_Align == 0 ? -m_Size.x / 2.0f : (m_Align == 2 ? m_Size.x / 2.0f : 0.0f),
                                         0.0f});
        m_Instance->SetOn(true);
        m_Instance->SetText(m_Text.Get() ? m_Text.Get() : "");
        // A little too wide shrinks to fit; much too wide scrolls.
        const float f = m_Instance->GetTextWidth() * m_FontSize * 1.05f / m_Size.x;
        // With a text width of 10 units, font size 15 and an item 140 wide, f is 157.5 / 140 =
        // 1.125 and the scale becomes about 0.89. From f = 1.5 on the scale stays 1 and the text
        // is left to scroll.
        m_FitScale = f > 1.0f && f < 1.5f ? 1.0f / f : 1.0f;
        // -1 stands for "not scrolling" and lets the next Layout try a scroll from the start.
        m_ScrollOffset = -1.0f;
    }
    m_Instance->SetBackLayer(AreAnyFlags(kTextFlag_BackLayer));
    if (AreAnyFlags(kTextFlag_Gradient))
        m_Instance->SetGradient(m_Colour, m_Colour2);
    else
        m_Instance->SetColour(m_Colour);
    m_Instance->SetBackColour(m_BackColour);
    // Has to follow the colour calls above, which set the item's own colours; a running fade then
    // puts its blended colour over them.
    FadeStep();
}

int32_t TextItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!BeginLeafLayout(this, world))
        return nDrawOrder;
    CreateResources();
    // An item whose instance could not be made still takes up its draw order.
    if (!m_Instance)
        return nDrawOrder + 1;
    const float fScale = m_FitScale * m_FontSize;
    m_Instance->Place(nDrawOrder, Transform::Compose(world, m_AlignTransform), fScale);
    // Converts the item's width to font units, the measure Scroll works in: 150 wide at scale 15
    // shows 10 units.
    m_VisibleWidth = m_Size.x / fScale;
    // Only a scroll that is not running is started, so a new layout does not throw moving text
    // back to its beginning.
    if (m_ScrollOffset == -1.0f)
        m_ScrollOffset = m_Instance->Scroll(0.0f, m_VisibleWidth);
    if (m_ScrollOffset != -1.0f)
        RequestPump();
    return nDrawOrder + 1;
}

bool TextItemImpl::HandleEvent(BaseEventImpl* pEvent)
{
    if (pEvent->GetType() != kGuiEvent_Pump)
        return BaseItemImpl::HandleEvent(pEvent);
    // An item without a parent stops requesting pumps but keeps its offset, so a later Layout
    // takes the scroll up where it stopped.
    if (m_Instance && m_Parent && m_ScrollOffset != -1.0f)
    {
        m_ScrollOffset = m_Instance->Scroll(m_ScrollOffset, m_VisibleWidth);
        if (m_ScrollOffset != -1.0f)
            RequestPump();
    }
    FadeStep();
    return true;
}

void TextItemImpl::FreeResources()
{
    ReleaseInstance();
}

void TextItemImpl::FadeStep()
{
    // A fade needs an instance to colour. Without one it is cancelled here, not put off until the
    // instance exists.
    if (!m_Instance || m_FadeDuration == 0)
    {
        m_FadeStart = m_FadeDuration = 0;
        return;
    }
    Colour top = m_Colour, bottom = m_Colour2;
    // Unsigned subtraction stays right when the millisecond counter wraps: a start at 0xFFFFFFF0
    // and a present time of 0x10 give 32.
    const uint32_t uElapsed = QorGetMilliseconds() - m_FadeStart;
    // Once the time has passed, top and bottom still hold the item's own colours, and setting them
    // below removes the last trace of the blend.
    if (uElapsed > m_FadeDuration)
        m_FadeStart = m_FadeDuration = 0;
    else
    {
        RequestPump();
        const float t = static_cast<float>(uElapsed) / static_cast<float>(m_FadeDuration);
        top = Blend(m_FadeColour, m_Colour, t);
        bottom = Blend(m_FadeColour, m_Colour2, t);
    }
    if (AreAnyFlags(kTextFlag_Gradient))
        m_Instance->SetGradient(top, bottom);
    else
        m_Instance->SetColour(top);
}

// An equal text returns early, which keeps the instance and its scroll position. Otherwise the old
// instance stays until the next CreateResources, so a fade started right after this call still has
// something to colour.
void TextItemImpl::SetText(const Text& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    m_Flags |= kTextFlag_Changed;
    InvalidateLayout();
}

// The gradient flag must go too, or the next CreateResources would bring the gradient back. Glyph
// widths do not depend on colour, so no new layout is needed.
void TextItemImpl::SetColour(const Colour& colour)
{
    m_Colour = colour;
    m_Flags &= ~kTextFlag_Gradient;
    if (m_Instance)
        m_Instance->SetColour(colour);
}

void TextItemImpl::SetColours(const Colour& top, const Colour& bottom)
{
    m_Colour = top;
    m_Colour2 = bottom;
    m_Flags |= kTextFlag_Gradient;
    if (m_Instance)
        m_Instance->SetGradient(top, bottom);
}

void TextItemImpl::SetBackColour(const Colour& colour)
{
    m_BackColour = colour;
    if (m_Instance)
        m_Instance->SetBackColour(colour);
}

// The immediate step shows the starting colour without waiting for a pump. A duration of 0 starts
// no fade.
void TextItemImpl::StartColourFade(const Colour& from, uint32_t uDurationMs)
{
    m_FadeColour = from;
    m_FadeStart = QorGetMilliseconds();
    m_FadeDuration = uDurationMs;
    FadeStep();
}

// The fit scale and the visible width both depend on the font size, so the instance is dropped and
// measured again at the next layout.
void TextItemImpl::SetFontSize(float fSize)
{
    if (fSize == m_FontSize)
        return;
    m_FontSize = fSize;
    ReleaseInstance();
    InvalidateLayout();
}

// Justification and the alignment offset are set only while an instance is being built, hence the
// release.
void TextItemImpl::SetAlign(int32_t nAlign)
{
    if (nAlign == m_Align)
        return;
    m_Align = nAlign;
    ReleaseInstance();
    InvalidateLayout();
}

// ---- the handle

void TextItem::SetText(const char* pszText) const
{
    // The const on these methods covers the handle alone; the item behind it does change.
    if (Get())
        Get()->SetText(Text(pszText));
}

// The result goes through SetText, so writing the same value again costs the formatting and a
// comparison but no rebuild.
void TextItem::SetTextF(const char* pszFormat, ...) const
{
    if (!Get())
        return;
    Text text;
    va_list args;
    va_start(args, pszFormat);
    text.FormatV(pszFormat, args);
    va_end(args);
    Get()->SetText(text);
}

void TextItem::SetTextId(uint32_t uTextId) const
{
    if (!Get())
        return;
    Text text;
    text.SetFromTextId(uTextId);
    Get()->SetText(text);
}

void TextItem::SetTextIdReplacing(uint32_t uTextId, const char* pszTag, const char* pszReplacement) const
{
    if (!Get())
        return;
    Text text;
    text.SetFromTextIdReplacing(uTextId, pszTag, pszReplacement);
    Get()->SetText(text);
}

void TextItem::SetTextIdReplacing(uint32_t uTextId, const char* pszTag1, const char* pszReplacement1,
                                  const char* pszTag2, const char* pszReplacement2) const
{
    if (!Get())
        return;
    Text text;
    text.SetFromTextIdReplacing(uTextId, pszTag1, pszReplacement1, pszTag2, pszReplacement2);
    Get()->SetText(text);
}

Text TextItem::GetText() const
{
    return Get() ? Get()->GetText() : Text();
}

void TextItem::SetColour(const Colour& colour) const
{
    if (Get())
        Get()->SetColour(colour);
}

void TextItem::SetColours(const Colour& top, const Colour& bottom) const
{
    if (Get())
        Get()->SetColours(top, bottom);
}

void TextItem::SetBackColour(const Colour& colour) const
{
    if (Get())
        Get()->SetBackColour(colour);
}

// Gives the item's own colour even during a fade, since the blend is never stored in the item.
Colour TextItem::GetColour() const
{
    return Get() ? Get()->GetColour() : Colour();
}

Colour TextItem::GetBackColour() const
{
    return Get() ? Get()->GetBackColour() : Colour();
}

void TextItem::StartColourFade(const Colour& from, uint32_t uDurationMs) const
{
    if (Get())
        Get()->StartColourFade(from, uDurationMs);
}

void TextItem::SetFontSize(float fSize) const
{
    if (Get())
        Get()->SetFontSize(fSize);
}

float TextItem::GetFontSize() const
{
    return Get() ? Get()->GetFontSize() : 0.0f;
}

void TextItem::SetAlignLeft() const
{
    if (Get())
        Get()->SetAlign(0);
}

void TextItem::SetAlignCentre() const
{
    if (Get())
        Get()->SetAlign(1);
}

void TextItem::SetAlignRight() const
{
    if (Get())
        Get()->SetAlign(2);
}
} // namespace Gui
