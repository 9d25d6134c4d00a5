// The one-line text item: a caption, a title or a value, from the language
// tables or set by code, drawn through a "Font" text instance in one colour
// or a vertical gradient, with an optional back layer, justified within the
// item's width. Text a little too wide shrinks to fit; text much too wide
// scrolls sideways while shown; a colour fade blends from a given colour to
// the item's own over a time. Scrolls and fades run on pump requests, so an
// idle text item costs nothing per frame.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"

namespace Gui
{
inline constexpr uint32_t kTextFlag_BackLayer = 0x40;
inline constexpr uint32_t kTextFlag_Gradient = 0x80;
// In the high byte: setting it does not invalidate the layout by itself.
inline constexpr uint32_t kTextFlag_Changed = kBaseFlag_Changed;

// What a text item draws through: a "Font" text instance in the current
// screen mode's layer. The engine's by default; tests install fakes.
class TextGraphics
{
public:
    virtual ~TextGraphics() = default;
    // UTF-8; text that is not valid UTF-8 is reported ("false") and the
    // instance is left showing none.
    virtual void SetText(const char* pszText) = 0;
    // The text's width in font units.
    virtual float GetTextWidth() = 0;
    // 0 left, 1 centre, 2 right.
    virtual void SetJustification(int32_t nAlign) = 0;
    virtual void SetOn(bool bOn) = 0;
    virtual void SetBackLayer(bool bOn) = 0;
    // One colour for every glyph (leaves gradient mode).
    virtual void SetColour(const Colour& colour) = 0;
    virtual void SetGradient(const Colour& top, const Colour& bottom) = 0;
    virtual void SetBackColour(const Colour& colour) = 0;
    // Moves text wider than the window on from the offset: the next
    // offset, or -1 when the text fits.
    virtual float Scroll(float fOffset, float fWindowWidth) = 0;
    // The draw order and world transform (the layer's, the parent's and the
    // alignment combined), scaled by fScale in x and y.
    virtual void Place(int32_t nDrawOrder, const Transform& world, float fScale) = 0;
};
// Null when the instance cannot be made (reported by the factory).
typedef TextGraphics* (*TextGraphicsFactory)();
// Null: the engine's text instances.
void SetTextGraphicsFactory(TextGraphicsFactory pfnFactory);
// The engine's: an instance of "Font", or null ("XSUCCEEDED(Result)"
// reported).
TextGraphics* CreateEngineTextGraphics();
// A text instance through the current factory (owned by the caller), null
// when it cannot be made.
TextGraphics* MakeTextGraphics();

// The fields a text item's record adds to the base item's, for the reader
// and the layout writer alike.
struct TextItemRecord
{
    uint32_t uTextId = 0;
    uint8_t uFontSize = 15;
    uint8_t aColour[4] = {};
    uint8_t aColour2[4] = {};
    uint8_t aBackColour[4] = {};
    uint32_t uAlign = 0; // Hash of "Left" or "Right"; anything else centres

    template <class V>
    void Fields(V&& v)
    {
        v("textId", AsName(uTextId));
        v("fontSize", uFontSize);
        v("colour", AsColour(aColour));
        v("colour2", AsColour(aColour2));
        v("backColour", AsColour(aBackColour));
        v("align", AsName(uAlign));
    }
    void Read(Data& reader);
    void Write(RecordWriter& writer) const;
};

class TextItemImpl : public BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("TextItemImpl");
    static constexpr float kDefaultFontSize = 15.0f;

    // Without a record: font size 15, centred.
    TextItemImpl() = default;
    explicit TextItemImpl(Data& reader);
    ~TextItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    // Pumps move the scroll on and step the fade.
    bool HandleEvent(BaseEventImpl* pEvent) override;
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    // A text with other characters marks the instance for rebuilding.
    void SetText(const Text& text);
    const Text& GetText() const { return m_Text; }
    void SetColour(const Colour& colour);
    void SetColours(const Colour& top, const Colour& bottom);
    void SetBackColour(const Colour& colour);
    Colour GetColour() const { return m_Colour; }
    Colour GetColour2() const { return m_Colour2; }
    Colour GetBackColour() const { return m_BackColour; }
    // From that colour to the item's own over the milliseconds.
    void StartColourFade(const Colour& from, uint32_t uDurationMs);
    bool IsFading() const { return m_FadeDuration != 0; }
    // A change rebuilds the instance at the next layout.
    void SetFontSize(float fSize);
    float GetFontSize() const { return m_FontSize; }
    // 0 left, 1 centre, 2 right; a change rebuilds the instance.
    void SetAlign(int32_t nAlign);
    int32_t GetAlign() const { return m_Align; }

    float GetFitScale() const { return m_FitScale; }
    float GetScrollOffset() const { return m_ScrollOffset; }
    float GetVisibleWidth() const { return m_VisibleWidth; }
    TextGraphics* GetGraphics() const { return m_Instance; }

private:
    void ReleaseInstance();
    void FadeStep();

    Text m_Text;
    float m_FontSize = kDefaultFontSize;
    float m_FitScale = 1.0f;
    Colour m_Colour;
    Colour m_Colour2;
    Colour m_BackColour;
    TextGraphics* m_Instance = nullptr; // owned
    float m_ScrollOffset = 0.0f;
    float m_VisibleWidth = 0.0f;
    int32_t m_Align = 1;
    Transform m_AlignTransform;
    Colour m_FadeColour;
    uint32_t m_FadeStart = 0;
    uint32_t m_FadeDuration = 0;
};


// The typed handle: every operation does nothing on an empty handle, the
// getters give empty values.
class TextItem : public HandleOf<TextItemImpl>
{
public:
    using HandleOf<TextItemImpl>::HandleOf;
    using HandleOf<TextItemImpl>::operator=;
    // Null gives the empty text.
    void SetText(const char* pszText) const;
    void SetTextF(const char* pszFormat, ...) const __attribute__((format(printf, 2, 3)));
    // An id not in the tables gives the empty text.
    void SetTextId(uint32_t uTextId) const;
    void SetTextIdReplacing(uint32_t uTextId, const char* pszTag, const char* pszReplacement) const;
    void SetTextIdReplacing(uint32_t uTextId, const char* pszTag1, const char* pszReplacement1, const char* pszTag2,
                            const char* pszReplacement2) const;
    Text GetText() const;
    void SetColour(const Colour& colour) const;
    void SetColours(const Colour& top, const Colour& bottom) const;
    void SetBackColour(const Colour& colour) const;
    Colour GetColour() const;
    Colour GetBackColour() const;
    void StartColourFade(const Colour& from, uint32_t uDurationMs) const;
    // Draws the text in the colour at once and fades it back to its own
    // colours over the time (a value that has just changed catches the eye).
    void Flash(const Colour& colour, uint32_t uDurationMs) const { StartColourFade(colour, uDurationMs); }
    void SetFontSize(float fSize) const;
    void SetFontSize(uint8_t uSize) const { SetFontSize(static_cast<float>(uSize)); }
    float GetFontSize() const;
    void SetAlignLeft() const;
    void SetAlignCentre() const;
    void SetAlignRight() const;
};
} // namespace Gui
