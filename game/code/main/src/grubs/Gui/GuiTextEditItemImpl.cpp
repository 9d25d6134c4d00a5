/*
 * Runs an editable one-line text field: it reads typed characters from a keyboard object of its
 * own, edits a UTF-8 string at a caret, and draws through a graphics object made by an installed
 * factory. Control arrives as events: gaining focus or an accept press starts work, and each pump
 * handled in state 1 or 2 requests the next one, so reading goes on until the field drops to state
 * 0. m_EditState (0 idle, 1 focused, 2 editing) steers input, caret and colours alike. Edits
 * change only m_Text and set the Changed flag; the next Layout then throws the graphics object
 * away and builds a new one from the current text or prompt.
 */
#include "grubs/Gui/GuiTextEditItemImpl.h"

#include <cmath>
#include <cstring>

#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Input/DebugKeyboard.h"
#include "grubs/framework/FrameHold.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

namespace Gui
{
namespace
{
TextEditGraphicsFactory g_pfnGraphics = nullptr;
// Held by value, so a caller's TextEditHooks need not outlive the call that installs it. The one
// hook used here, pfnIsInviteReady, is tested for null before each use.
TextEditHooks g_Hooks;

// The edit-state colours of a field (states 1 to 4; state 0 comes from the
// record).
const Colour c_aDefaultText[5] = {
    {255, 255, 255, 255}, {255, 255, 127, 39}, {255, 255, 255, 255}, {255, 255, 127, 39}, {150, 255, 255, 255}};
const Colour c_aDefaultBack[5] = {{0, 0, 0, 0}, {255, 136, 54, 0}, {255, 136, 54, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

// True for the second and later bytes of a UTF-8 character, whose top two bits are 10: 0xA9 & 0xC0
// is 0x80, while the plain letter 0x41 gives 0x40 and a lead byte 0xC3 gives 0xC0.
bool IsContinuation(char c)
{
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}
} // namespace

// Read only when CreateResources needs a new graphics object, so a factory installed later does
// not touch fields that already have one.
void SetTextEditGraphicsFactory(TextEditGraphicsFactory pfnFactory)
{
    g_pfnGraphics = pfnFactory;
}

void SetTextEditHooks(const TextEditHooks& hooks)
{
    g_Hooks = hooks;
}

const TextEditHooks& GetTextEditHooks()
{
    return g_Hooks;
}

BaseItemImpl* MakeTextEditItem(Data& reader)
{
    return new TextEditItemImpl(reader);
}

TextEditItemImpl::TextEditItemImpl()
{
    Construct();
}

TextEditItemImpl::TextEditItemImpl(Data& reader) : BaseItemImpl(reader)
{
    // Must come before the record's values are stored: Construct fills every colour state with the
    // defaults, and would overwrite states 0 and 4 set below.
    Construct();
    TextEditItemRecord record;
    // The record starts from the item's own size and length limit, and both are taken back from it
    // after the read.
    record.uTextSize = m_TextSize;
    record.uMaxLength = m_MaxLength;
    ReadFields(record, reader);
    const uint8_t(&aText)[4] = record.aText;
    const uint8_t(&aBack)[4] = record.aBack;
    const uint32_t uAlign = record.uAlign, uMax = record.uMaxLength;
    m_TextSize = record.uTextSize;
    Text prompt;
    if (prompt.SetFromTextId(record.uPromptId) && prompt.Get())
        m_Prompt = prompt.Get();
    m_Colours[0] = {aText[0], aText[1], aText[2], aText[3]};
    m_BackColours[0] = {aBack[0], aBack[1], aBack[2], aBack[3]};
    // State 4, the prompt while editing, borrows the record's text colour with its first component
    // fixed at 150.
    m_Colours[4] = {150, aText[1], aText[2], aText[3]};
    // Any hash other than those of "Left" and "Right" means centred, so an unknown value still
    // gives a valid alignment.
    m_Align = uAlign == Hash::Of("Left") ? 0 : (uAlign == Hash::Of("Right") ? 2 : 1);
    m_MaxLength = uMax;
}

void TextEditItemImpl::Construct()
{
    for (uint32_t i = 0; i < 5; ++i)
    {
        m_Colours[i] = c_aDefaultText[i];
        m_BackColours[i] = c_aDefaultBack[i];
    }
    m_Keyboard = QorPtr<DebugKeyboard>(new DebugKeyboard);
    m_Keyboard->BuildCharacterMaps();
    m_Keyboard->m_bAutoRepeat = true;
}

TextEditItemImpl::~TextEditItemImpl()
{
    m_Flags &= ~kBaseFlag_HoldFocus;
    FreeResources();
}

// ---- Small helpers ---------------------------------------------------------

bool TextEditItemImpl::SendUserEvent(int32_t nType, uint32_t uUser)
{
    UserEventImpl event(nType, this, uUser);
    return HandleEvent(&event);
}

// For changes that need the graphics rebuilt: the flag makes CreateResources discard the old
// object, and the invalidated layout is what brings CreateResources to run.
void TextEditItemImpl::Changed()
{
    m_Flags |= kBaseFlag_Changed;
    InvalidateLayout();
}

// Remembers the state even without graphics; Layout passes it on once an object exists.
void TextEditItemImpl::ShowCaret(bool bOn)
{
    m_CaretVisible = bOn;
    if (m_pGraphics)
        m_pGraphics->SetCaretOn(bOn);
}

// Picks the index into the colour tables. A shown prompt moves states 1 and 2 to 3 and 4, so a
// focused empty field (state 1) is drawn with entry 3; state 0 has no prompt colour of its own.
uint32_t TextEditItemImpl::GetColourState() const
{
    const uint32_t uState = static_cast<uint32_t>(m_EditState);
    if (m_PromptShown && (uState == 1 || uState == 2))
        return uState + 2;
    return uState;
}

Colour TextEditItemImpl::GetColour() const
{
    return GetStateColour(static_cast<uint32_t>(m_EditState));
}

// ---- Handle operations -----------------------------------------------------

void TextEditItemImpl::SetText(const char* pszText)
{
    const char* psz = pszText ? pszText : "";
    if (m_Text == psz)
        return;
    m_Text = psz;
    Changed();
    m_CaretPos = GetLength();
    RestartCaret();
}

void TextEditItemImpl::SetPrompt(const char* pszPrompt)
{
    const char* psz = pszPrompt ? pszPrompt : "";
    if (m_Prompt == psz)
        return;
    m_Prompt = psz;
    Changed();
}

void TextEditItemImpl::SetCaretPos(uint32_t uPos)
{
    m_CaretPos = uPos;
    RestartCaret();
}

// Needs no rebuild, unlike a text change: the size is only a factor that Layout multiplies into
// the transform.
void TextEditItemImpl::SetTextSize(uint8_t uSize)
{
    if (uSize == m_TextSize)
        return;
    m_TextSize = uSize;
    InvalidateLayout();
}

void TextEditItemImpl::SetColour(uint32_t uState, const Colour& colour)
{
    if (uState >= 5)
        return;
    m_Colours[uState] = colour;
    if (uState == static_cast<uint32_t>(m_EditState) && m_pGraphics)
        m_pGraphics->SetColour(colour);
}

void TextEditItemImpl::SetBackColour(uint32_t uState, const Colour& colour)
{
    if (uState >= 5)
        return;
    m_BackColours[uState] = colour;
    if (uState == static_cast<uint32_t>(m_EditState) && m_pGraphics)
        m_pGraphics->SetBackColour(colour);
}

void TextEditItemImpl::SetAlign(int32_t nAlign)
{
    m_Align = nAlign;
    if (m_pGraphics)
        ApplyAlign();
}

// ---- Editing ---------------------------------------------------------------

void TextEditItemImpl::SetEditing(bool bOn)
{
    const int32_t nOld = m_EditState;
    if (bOn && !AreAnyFlags(kBaseFlag_KillPending))
    {
        // While editing, the user's focus stays on the field.
        if (!m_PersistentEdit)
            m_Flags |= kBaseFlag_HoldFocus;
        m_EditState = 2;
    }
    else
    {
        if (!m_PersistentEdit)
            m_Flags &= ~kBaseFlag_HoldFocus;
        m_EditState = m_Focused ? 1 : 0;
    }
    // Only a real change of state costs a rebuild. Callers that set m_EditState to 2 before
    // calling BeginEditing therefore get neither the Changed flag nor a new layout from this step.
    if (m_EditState != nOld)
    {
        m_Flags |= kBaseFlag_Changed;
        if (m_EditState != 2)
            ShowCaret(false);
        InvalidateLayout();
    }
}

void TextEditItemImpl::ToggleEditing()
{
    if (!AreAnyFlags(kBaseFlag_KillPending))
        SetEditing(!AreAnyFlags(kBaseFlag_HoldFocus));
}

// Order matters: the state must be 2 before RestartCaret, which does nothing otherwise, and the
// BeginEdit event goes out before the caret is put at the end, so a text set by its handler is
// counted. OnPump passes false because the characters that started the editing are still waiting
// to be taken.
void TextEditItemImpl::BeginEditing(bool bResetKeyboard)
{
    SetEditing(true);
    m_EditState = 2;
    SendUserEvent(kEvent_BeginEdit, static_cast<uint32_t>(m_User));
    m_CaretPos = GetLength();
    RestartCaret();
    if (bResetKeyboard)
    {
        // Keys pressed before editing began are not typed into the field.
        m_Keyboard->Update();
        m_Keyboard->TakeText();
    }
    RequestPump();
}

void TextEditItemImpl::EndEditing()
{
    SetEditing(false);
    m_EditState = 1;
    ShowCaret(false);
    SendUserEvent(kEvent_EndEdit, static_cast<uint32_t>(m_User));
}

// Works once; later calls are ignored, along with their user. m_PersistentEdit is set first so
// that SetEditing leaves the focus hold alone, and m_User first so that the BeginEdit event
// carries it. From then on, focus events no longer change the editing state.
void TextEditItemImpl::BeginPermanentEditing(uint32_t uUser)
{
    if (m_PersistentEdit)
        return;
    m_PersistentEdit = true;
    m_User = static_cast<int32_t>(uUser);
    m_EditState = 2;
    BeginEditing(true);
    m_Focused = true;
}

// Inserts one character at the caret, and returns false with the old text restored when the length
// limit, a handler or the field's width refuses it. The caret counts characters while the string
// is cut by bytes: in "né" a caret at 2 splits at byte 3, since é takes two bytes.
bool TextEditItemImpl::InsertText(const char* pszCharacter)
{
    if (GetLength() >= m_MaxLength)
        return false;
    const XString old = m_Text;
    const uint32_t uSplit = old.GetUTF8Offset(m_CaretPos);
    XString text(old, 0, uSplit);
    text += pszCharacter;
    text += static_cast<const char*>(old) + uSplit;
    m_Text = text;
    // Handlers see the proposed text; true vetoes it.
    if (SendUserEvent(kEvent_Insert, static_cast<uint32_t>(m_User)))
    {
        m_Text = old;
        return false;
    }
    if (m_pGraphics && !m_Text.IsEmpty())
    {
        // The new text is put into the live instance only to be measured, then the old one goes
        // back. The accepted text reaches the screen through the rebuild that Changed asks for.
        // Without graphics the width is not checked.
        m_pGraphics->SetText(m_Text);
        const float fWidth = MeasureText();
        m_pGraphics->SetText(old);
        ApplyAlign();
        // The text must stay narrower than the field.
        if (GetSize().x <= fWidth)
        {
            m_Text = old;
            InvalidateLayout();
            return false;
        }
    }
    ++m_CaretPos;
    RestartCaret();
    Changed();
    SendUserEvent(kEvent_Changed, static_cast<uint32_t>(m_User));
    return true;
}

// Uses the same m_TextSize factor that Layout applies to the transform, so the result compares
// directly with the field's size. The two must change together.
float TextEditItemImpl::MeasureText()
{
    if (!m_pGraphics)
        return 1.0f;
    return m_pGraphics->GetTextWidth() * m_pGraphics->GetScaleX() * static_cast<float>(m_TextSize);
}

// Removes the whole character at the index, however many bytes it has; an index past the end does
// nothing. The caret moves back only when the character lay before it: with the caret at 3,
// Backspace deletes index 2 and leaves the caret at 2, while Delete removes index 3 and the caret
// stays.
void TextEditItemImpl::DeleteChar(uint32_t uIndex)
{
    const uint32_t uLength = GetLength();
    if (m_Text.IsEmpty() || uIndex >= uLength)
        return;
    const uint32_t uFrom = m_Text.GetUTF8Offset(uIndex);
    const uint32_t uTo = m_Text.GetUTF8Offset(uIndex + 1);
    XString text(m_Text, 0, uFrom);
    text += static_cast<const char*>(m_Text) + uTo;
    m_Text = text;
    if (uIndex < m_CaretPos)
        --m_CaretPos;
    RestartCaret();
    Changed();
    SendUserEvent(kEvent_Changed, static_cast<uint32_t>(m_User));
}

// Called after each edit or move, so the caret is shown solid for kBlinkStartMs before it blinks
// again.
void TextEditItemImpl::RestartCaret()
{
    if (!m_pGraphics || m_EditState != 2)
        return;
    m_BlinkTime = QorGetMilliseconds() + kBlinkStartMs;
    ShowCaret(true);
    PlaceCaret();
}

// Finds the caret's x from the neighbouring glyphs, treating a glyph's x as its centre. At either
// end it stands one full glyph width from that centre. When a glyph cannot be placed, the caret
// stays where it was.
void TextEditItemImpl::PlaceCaret()
{
    if (!m_pGraphics || m_EditState != 2)
        return;
    const uint32_t n = GetLength();
    const uint32_t c = m_CaretPos;
    if (n == 0)
    {
        m_pGraphics->SetCaretTranslation(0.0f, 0.0f, 1.0f);
        return;
    }
    float x = 0.0f, w = 0.0f;
    if (c == 0)
    {
        if (!m_pGraphics->GetGlyphPlacement(0, &x, &w))
            return;
        x -= w;
    }
    else if (c >= n)
    {
        if (!m_pGraphics->GetGlyphPlacement(n - 1, &x, &w))
            return;
        x += w;
        // A trailing space has no width of its own to show.
        if (m_Text[m_Text.GetLength() - 1] == ' ')
            x += m_pGraphics->GetScaleX() / 4.0f;
    }
    else
    {
        float x0 = 0.0f, w0 = 0.0f, x1 = 0.0f, w1 = 0.0f;
        if (!m_pGraphics->GetGlyphPlacement(c - 1, &x0, &w0) || !m_pGraphics->GetGlyphPlacement(c, &x1, &w1))
            return;
        const float a = x0 + w0 / 2.0f;
        const float b = x1 - w1 / 2.0f;
        // The midpoint between the left glyph's right edge and the right glyph's left edge, in
        // whichever order they fall. With glyphs at 10 and 16, both 4 wide, the edges are 12 and
        // 14 and the caret goes to 13.
        x = (a < b ? a : b) + std::fabs(a - b) / 2.0f;
    }
    m_pGraphics->SetCaretTranslation(x, 0.0f, 1.0f);
}

// Moves the text's origin to the edge it is justified against: in a field 200 wide, left gives
// -100, right gives 100 and centre stays at 0. The shift is taken from the size at the time of the
// call.
void TextEditItemImpl::ApplyAlign()
{
    m_AlignTransform = Transform::Identity();
    const float fWidth = GetSize().x;
    if (m_Align == 0)
        m_AlignTransform.SetTranslation({-fWidth / 2.0f, 0.0f});
    else if (m_Align == 2)
        m_AlignTransform.SetTranslation({fWidth / 2.0f, 0.0f});
    if (m_pGraphics)
        m_pGraphics->SetJustification(m_Align == 0 || m_Align == 2 ? m_Align : 1);
}

// ---- Events ----------------------------------------------------------------

void TextEditItemImpl::OnPump()
{
    if (!m_pGraphics)
    {
        // Focused before it is first drawn (a dialog that opens with the
        // focus on its entry): the pumps go on, so that the typing is read
        // once the entry stands, without a click to start it.
        if (m_EditState == 1 || m_EditState == 2)
            RequestPump();
        return;
    }
    if (m_EditState == 1 || m_EditState == 2)
    {
        m_Keyboard->Update();
        RequestPump();
    }
    // Forgets the key that ended editing once it is let go. This follows the keyboard update, so
    // in states 1 and 2 it judges the current key state.
    if (m_EndingKey >= 0 && !(m_Keyboard->GetValue(m_EndingKey) > 0.5f))
        m_EndingKey = -1;
    // Typing into a focused field starts editing; the characters go in below.
    if (m_EditState == 1 && m_Keyboard->m_bTextChanged)
    {
        m_EditState = 2;
        BeginEditing(false);
    }
    if (m_EditState != 2)
        return;

    const uint32_t uNow = QorGetMilliseconds();
    // The signed difference keeps the test right when the millisecond counter wraps: a blink due
    // at 0xFFFFFFFB, checked at 5, gives 10 and is seen as past.
    if (static_cast<int32_t>(uNow - m_BlinkTime) > 0)
    {
        m_BlinkTime = uNow + kBlinkMs;
        ShowCaret(!m_CaretVisible);
        FrameHold::MarkChanged();
    }

    // One character at a time; a refused one is dropped.
    const char* pszTyped = m_Keyboard->TakeText();
    const bool bTyped = pszTyped[0] != '\0';
    bool bInserted = false;
    // Splits the typed run into whole UTF-8 characters, so é (0xC3 0xA9) goes in as one insert of
    // two bytes. Once the field is full the rest of the run is dropped.
    for (const char* p = pszTyped; *p && GetLength() < m_MaxLength;)
    {
        const char* pEnd = p + 1;
        while (*pEnd && IsContinuation(*pEnd))
            ++pEnd;
        char acCharacter[8] = {};
        const size_t n = static_cast<size_t>(pEnd - p);
        // Keeps a terminating zero in the buffer; a malformed run of 8 bytes or more is skipped
        // whole.
        if (n < sizeof(acCharacter))
        {
            std::memcpy(acCharacter, p, n);
            bInserted |= InsertText(acCharacter);
        }
        p = pEnd;
    }

    bool bKey = false;
    if (m_Keyboard->WasPressed("Delete"))
    {
        bKey = true;
        if (m_CaretPos < GetLength())
            DeleteChar(m_CaretPos);
    }
    if (m_Keyboard->WasPressed("Backspace"))
    {
        bKey = true;
        // Must be noted before the deletion, which may empty the text: Backspace on a single
        // letter records 1, and the next one records 0.
        m_BackspaceOnText = GetLength() > 0 ? 1 : 0;
        if (m_CaretPos > 0)
            DeleteChar(m_CaretPos - 1);
    }
    if (m_Keyboard->WasPressed("Left"))
    {
        bKey = true;
        // An arrow press in the same pump as an accepted character does not move the caret, which
        // InsertText has just advanced.
        if (!bInserted && m_CaretPos > 0)
        {
            --m_CaretPos;
            RestartCaret();
        }
    }
    if (m_Keyboard->WasPressed("Right"))
    {
        bKey = true;
        if (!bInserted && m_CaretPos < GetLength())
        {
            ++m_CaretPos;
            RestartCaret();
        }
    }
    // The state is tested again for each key because EndEditing leaves state 2, so two ending keys
    // in one pump end the editing once. The key is stored first, for the accept press that
    // HandleEvent may receive from the same stroke.
    for (const char* pszKey : {"NumPadEnter", "Return", "Escape"})
        if (m_EditState == 2 && m_Keyboard->WasPressed(pszKey))
        {
            m_EndingKey = m_Keyboard->GetKeyIndex(pszKey);
            EndEditing();
        }
    if (m_EditState == 2)
        RequestPump();
    // Typing is keyboard work: the front end leaves pointer mode.
    if (bTyped || bKey)
        FeSetPointerMode(false);
}

bool TextEditItemImpl::HandleEvent(BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    switch (pEvent->GetType())
    {
    case kGuiEvent_Pump:
        // A ready invite stops editing before this pump's keys are read, and through SetEditing
        // alone, so no EndEdit event is sent.
        if (g_Hooks.pfnIsInviteReady && g_Hooks.pfnIsInviteReady())
            SetEditing(false);
        OnPump();
        return true;
    case kGuiEvent_FocusGained:
        if (!m_PersistentEdit)
        {
            const UserEventImpl* pUser = Cast<UserEventImpl>(pEvent);
            m_User = pUser ? static_cast<int32_t>(pUser->GetUser()) : 0;
            if (m_EditOnFocus)
            {
                m_EditState = 2;
                BeginEditing(true);
                m_Focused = true;
            }
            else
            {
                m_EditState = 1;
                m_Focused = true;
                RequestPump();
            }
        }
        break;
    case kGuiEvent_FocusLost:
        if (!m_PersistentEdit)
        {
            m_EditState = 0;
            m_Focused = false;
            if (AreAnyFlags(kBaseFlag_HoldFocus))
                EndEditing();
        }
        break;
    case kGuiEvent_InputPress:
    {
        const InputEventImpl* pInput = Cast<InputEventImpl>(pEvent);
        if (!pInput)
            break;
        const Config& config = GetConfig();
        const int32_t nChannel = pInput->GetChannel();
        const uint32_t uUser = pInput->GetUser();
        if (nChannel < 0)
            break;
        // While editing, only the first two navigation channels are handled here; other presses go
        // on to the base item. Left and right reach the caret through the keyboard in OnPump
        // instead.
        if (IsEditing())
        {
            if (nChannel == config.anNavigate[0])
            {
                SendUserEvent(kEvent_NavigateUp, uUser);
                return true;
            }
            if (nChannel == config.anNavigate[1])
            {
                if (m_EndOnNavigateDown)
                    EndEditing();
                SendUserEvent(kEvent_NavigateDown, uUser);
                return true;
            }
            break;
        }
        if (nChannel == config.nAccept)
        {
            // The GUI reads the key that ended the typing as its accept too:
            // that press must not start the typing again (the field would
            // never let go of a name finished with Return).
            const bool bEndingPress = m_EndingKey >= 0 && m_Keyboard->GetValue(m_EndingKey) > 0.5f;
            // Cleared whether or not the press is swallowed, so one ending key can block one
            // accept at most.
            m_EndingKey = -1;
            if (bEndingPress)
                return true;
            BeginEditing(true);
            InvalidateLayout();
            return true;
        }
        for (int32_t i = 0; i < 4; ++i)
            if (nChannel == config.anNavigate[i])
            {
                // Relies on the four navigation events having consecutive values in the same order
                // as anNavigate.
                SendUserEvent(kEvent_NavigateUp + i, uUser);
                return true;
            }
        break;
    }
    default:
        break;
    }
    return BaseItemImpl::HandleEvent(pEvent);
}

// ---- Resources and layout ----------------------------------------------------

void TextEditItemImpl::CreateResources()
{
    if (AreAnyFlags(kBaseFlag_Changed))
    {
        m_Flags &= ~kBaseFlag_Changed;
        FreeResources();
    }
    if (!m_pGraphics)
    {
        m_pGraphics = g_pfnGraphics ? g_pfnGraphics() : nullptr;
        if (!QOR_CHECK(m_pGraphics, "XSUCCEEDED(Result)"))
            return;
        ApplyAlign();
        m_pGraphics->SetTextOn(true);
        if (!m_Text.IsEmpty())
        {
            m_pGraphics->SetText(m_Text);
            m_PromptShown = false;
        }
        else
        {
            m_pGraphics->SetText(m_Prompt);
            m_PromptShown = true;
        }
        m_pGraphics->SetCaretOn(false);
        if (m_PersistentEdit)
            RequestPump();
    }
    const uint32_t uState = GetColourState();
    m_pGraphics->SetBackLayer(AreAnyFlags(0x40));
    m_pGraphics->SetColour(m_Colours[uState]);
    m_pGraphics->SetBackColour(m_BackColours[uState]);
}

// Returns the next free draw order: two further when drawn, one for the text and one for the
// caret, or unchanged when nothing is. An invisible field gives up its graphics but keeps its text
// and state, and gets a new object when it is laid out visible again.
int32_t TextEditItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (AreAllFlags(kBaseFlag_Visible | kBaseFlag_Active))
        CoreRegisterHit(this, world);
    if (!AreAnyFlags(kBaseFlag_Visible))
    {
        FreeResources();
        return nDrawOrder;
    }
    CreateResources();
    if (!m_pGraphics)
        return nDrawOrder;
    const float fSize = static_cast<float>(m_TextSize);
    // The text's size scales the placed transform's axes (its origin
    // stays): composing a scale would break the composition's rule that
    // the items' own transforms only turn and move.
    Transform text = Transform::Compose(world, m_AlignTransform);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            text.m_Data[i][j] *= fSize;
    // The text is placed before the caret because the engine-backed graphics ignore the order
    // number and move each to the front in turn; swapped, the text would cover the caret.
    m_pGraphics->PlaceText(nDrawOrder, text);
    m_pGraphics->PlaceCaret(nDrawOrder + 1, 0.6f, 0.6f);
    // A rebuild switches the caret off and loses its position, so both are set again on each
    // layout.
    m_pGraphics->SetCaretOn(m_CaretVisible);
    PlaceCaret();
    return nDrawOrder + 2;
}

void TextEditItemImpl::FreeResources()
{
    delete m_pGraphics;
    m_pGraphics = nullptr;
}

// ---- The handle ------------------------------------------------------------

void TextEditItem::QueueKill()
{
    if (!Get())
        return;
    // Stops editing first, so an ordinary field has let go of the focus hold before it is queued
    // to be killed.
    Get()->SetEditing(false);
    Get()->QueueKill();
}

void TextEditItem::Kill()
{
    TextEditItemImpl* pItem = Get();
    if (!pItem)
        return;
    // The handler is removed before editing stops, and the handle is cleared last because pItem is
    // only a plain pointer that this handle may be keeping alive.
    pItem->SetHandler(nullptr);
    pItem->SetEditing(false);
    pItem->QueueKill();
    *this = nullptr;
}
} // namespace Gui

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(Gui::TextEditHooks, Gui::GetTextEditHooks(), pfnIsInviteReady)
