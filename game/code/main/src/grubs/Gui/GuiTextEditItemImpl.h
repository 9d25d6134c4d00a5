// The one-line text field: a prompt while empty, a blinking caret while
// the user edits, typed characters from the keyboard text entry, the keys
// "Delete", "Backspace", "Left" and "Right" to edit and "Return",
// "NumPadEnter" and "Escape" to finish. It tells its handler and ancestors
// what happens with events 25 (editing began), 26 (editing ended), 27 (a
// character is about to go in: true vetoes) and 28 (the text changed), and
// turns presses of the navigation channels into the navigation events 19
// to 22 so a form around it can move the focus on.
//
// Lengths and positions count UTF-8 characters (bytes that are not
// continuation bytes).
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class DebugKeyboard;

namespace Gui
{
// A GUI colour as the layout file holds it: alpha, red, green, blue.
struct Colour
{
    uint8_t a = 0, r = 0, g = 0, b = 0;
    bool operator==(const Colour& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

// What the field draws through: the text instance of the font "Font" and
// the sprite-set instance "TextCursor" attached to it as its caret, in the
// current screen mode's render layer. The renderer's side installs the
// factory; tests install fakes with fixed glyph widths.
class TextEditGraphics
{
public:
    virtual ~TextEditGraphics() = default;
    // UTF-8 (turned into 16-bit characters by the instance).
    virtual void SetText(const char* pszText) = 0;
    // Laid-out width of the current text in font units (0 when empty).
    virtual float GetTextWidth() = 0;
    virtual float GetScaleX() = 0;
    // Glyph i's x and width; false when there is no such glyph.
    virtual bool GetGlyphPlacement(uint32_t uIndex, float* pfX, float* pfWidth) = 0;
    // 0 left, 1 centre, 2 right (a change lays the glyphs out again).
    virtual void SetJustification(int32_t nAlign) = 0;
    virtual void SetBackLayer(bool bOn) = 0;
    // Red, green, blue, alpha order is the instance's business.
    virtual void SetColour(const Colour& colour) = 0;
    virtual void SetBackColour(const Colour& colour) = 0;
    virtual void SetTextOn(bool bOn) = 0;
    // The text's draw order and world transform (the screen mode's matrix,
    // the parent's transform, the alignment and the text size combined).
    virtual void PlaceText(int32_t nDrawOrder, const Transform& world) = 0;
    virtual void SetCaretOn(bool bOn) = 0;
    // In the text's own frame.
    virtual void SetCaretTranslation(float fX, float fY, float fZ) = 0;
    virtual void PlaceCaret(int32_t nDrawOrder, float fScaleX, float fScaleY) = 0;
};
// Null when the instances cannot be made (reported by the factory).
typedef TextEditGraphics* (*TextEditGraphicsFactory)();
void SetTextEditGraphicsFactory(TextEditGraphicsFactory pfnFactory);

// What the field asks of the platform bridge above the GUI: whether an
// accepted invitation waits (editing stops then). The bridge installs it.
struct TextEditHooks
{
    bool (*pfnIsInviteReady)() = nullptr;
};
void SetTextEditHooks(const TextEditHooks& hooks);
const TextEditHooks& GetTextEditHooks();

// The fields a text field's record adds to the base item's.
struct TextEditItemRecord
{
    uint32_t uPromptId = 0;
    uint8_t uTextSize = 15;
    uint8_t aText[4] = {};
    uint8_t aBack[4] = {};
    uint32_t uAlign = 0;
    uint32_t uMaxLength = 32;

    template <class V>
    void Fields(V&& v)
    {
        v("promptId", AsName(uPromptId));
        v("textSize", uTextSize);
        v("textColour", AsColour(aText));
        v("backColour", AsColour(aBack));
        v("align", AsName(uAlign));
        v("maxLength", uMaxLength);
    }
};

class TextEditItemImpl : public BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("TextEditItemImpl");
    enum : int32_t
    {
        kEvent_NavigateUp = 19,
        kEvent_NavigateDown = 20,
        kEvent_NavigateLeft = 21,
        kEvent_NavigateRight = 22,
        kEvent_BeginEdit = 25,
        kEvent_EndEdit = 26,
        kEvent_Insert = 27,
        kEvent_Changed = 28,
    };
    static constexpr uint32_t kBlinkStartMs = 1000;
    static constexpr uint32_t kBlinkMs = 500;

    TextEditItemImpl();
    explicit TextEditItemImpl(Data& reader);
    ~TextEditItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    bool HandleEvent(BaseEventImpl* pEvent) override;
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    const XString& GetText() const { return m_Text; }
    void SetText(const char* pszText);
    const XString& GetPrompt() const { return m_Prompt; }
    void SetPrompt(const char* pszPrompt);
    uint32_t GetLength() const { return m_Text.GetUTF8Length(); }
    uint32_t GetMaxLength() const { return m_MaxLength; }
    void SetMaxLength(uint32_t uMax) { m_MaxLength = uMax; }
    uint32_t GetCaretPos() const { return m_CaretPos; }
    void SetCaretPos(uint32_t uPos);
    uint8_t GetTextSize() const { return m_TextSize; }
    void SetTextSize(uint8_t uSize);
    Colour GetColour() const;
    Colour GetBackColour(uint32_t uState) const { return uState < 5 ? m_BackColours[uState] : Colour(); }
    Colour GetStateColour(uint32_t uState) const { return uState < 5 ? m_Colours[uState] : Colour(); }
    void SetColour(uint32_t uState, const Colour& colour);
    void SetBackColour(uint32_t uState, const Colour& colour);
    void SetAlign(int32_t nAlign);
    int32_t GetAlign() const { return m_Align; }
    bool IsEditing() const { return AreAnyFlags(kBaseFlag_HoldFocus) || m_PersistentEdit; }
    void SetEditing(bool bOn);
    void ToggleEditing();
    void BeginEditing(bool bResetKeyboard);
    void EndEditing();
    void BeginPermanentEditing(uint32_t uUser);
    void DisableEndOnNavigateDown() { m_EndOnNavigateDown = false; }
    void DisableEditOnFocus() { m_EditOnFocus = false; }
    bool IsEditOnFocus() const { return m_EditOnFocus; }
    bool GetBackspaceOnText() const { return m_BackspaceOnText != 0; }
    int32_t GetEditState() const { return m_EditState; }
    bool IsFocused() const { return m_Focused; }
    bool IsCaretVisible() const { return m_CaretVisible; }
    uint32_t GetUser() const { return static_cast<uint32_t>(m_User); }
    DebugKeyboard* GetKeyboard() const { return m_Keyboard.Get(); }
    TextEditGraphics* GetGraphics() const { return m_pGraphics; }
    // The colour state the text is shown in (the prompt's states are 3, 4).
    uint32_t GetColourState() const;

private:
    void Construct();
    bool SendUserEvent(int32_t nType, uint32_t uUser);
    bool InsertText(const char* pszCharacter);
    void DeleteChar(uint32_t uIndex);
    float MeasureText();
    void RestartCaret();
    void PlaceCaret();
    void ApplyAlign();
    void ShowCaret(bool bOn);
    void OnPump();
    void Changed();

    XString m_Prompt;
    XString m_Text;
    uint8_t m_TextSize = 15;
    Colour m_Colours[5];
    Colour m_BackColours[5];
    uint8_t m_BackspaceOnText = 0;
    // The key that ended the typing, while it is held (-1: none).
    int32_t m_EndingKey = -1;
    TextEditGraphics* m_pGraphics = nullptr; // the text and caret instances
    int32_t m_Align = 1;
    Transform m_AlignTransform;
    uint32_t m_MaxLength = 32;
    uint32_t m_CaretPos = 0;
    int32_t m_User = 0;
    bool m_Focused = false;
    int32_t m_EditState = 0;
    uint32_t m_BlinkTime = 0;
    bool m_CaretVisible = false;
    QorPtr<DebugKeyboard> m_Keyboard;
    bool m_PromptShown = false;
    bool m_EndOnNavigateDown = true;
    bool m_EditOnFocus = true;
    bool m_PersistentEdit = false;
};

// The factory of the built-in kind table.
BaseItemImpl* MakeTextEditItem(Data& reader);

// The typed handle; the operations that accept an empty handle do nothing
// on one (the two getters give false).
class TextEditItem : public HandleOf<TextEditItemImpl>
{
public:
    using HandleOf<TextEditItemImpl>::HandleOf;
    using HandleOf<TextEditItemImpl>::operator=;
    void SetEditing(bool bOn)
    {
        if (Get())
            Get()->SetEditing(bOn);
    }
    void BeginPermanentEditing(uint32_t uUser)
    {
        if (Get())
            Get()->BeginPermanentEditing(uUser);
    }
    void SetAlignLeft()
    {
        if (Get())
            Get()->SetAlign(0);
    }
    void SetAlignCentre()
    {
        if (Get())
            Get()->SetAlign(1);
    }
    void SetAlignRight()
    {
        if (Get())
            Get()->SetAlign(2);
    }
    void DisableEditOnFocus()
    {
        if (Get())
            Get()->DisableEditOnFocus();
    }
    bool IsEditOnFocus() const { return Get() && Get()->IsEditOnFocus(); }
    bool GetBackspaceOnText() const { return Get() && Get()->GetBackspaceOnText(); }
    // Stops editing and queues the kill; Kill also clears the handler and
    // lets the item go.
    void QueueKill();
    void Kill();
};
} // namespace Gui
