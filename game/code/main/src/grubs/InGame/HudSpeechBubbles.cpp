/*
 * Runs a fixed pool of speech bubbles, from choosing a slot to drawing text and stem. ShowBubble
 * claims a free slot, wraps and colours the text, sizes the mesh from the measured lines and
 * starts the opening clip. Update then takes the bubble through its states by deadline and places
 * it again as it goes, with Place doing the geometry without touching any object state. A ramp
 * shared by the bubbles decides whether they are drawn: while it stands at 0, Update returns early
 * and bubble states do not advance. A slot can be claimed again once Update has seen its closing
 * deadline pass, or after Reset.
 */
#include "grubs/InGame/HudSpeechBubbles.h"

#include <algorithm>
#include <cstring>

#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/InGame/HudCommentary.h"
#include "grubs/Input/PCControlTextHelper.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace
{
// Added to the current time for both the opening and the closing deadline.
constexpr uint32_t kClipMs = 250;

// Without a TaskMan the time stands still at 0, so a deadline of 250 is not reached.
uint32_t Now()
{
    TaskMan* p = TaskMan::GetInstance();
    return p ? p->GetTime() : 0;
}

// Measures by setting the word into a real text view, which overwrites what the view held;
// ShowBubble sets the proper line text afterwards. The word is copied because a string_view need
// not end in a null character.
float MeasureWithView(std::string_view word, void* pContext)
{
    HudTextView* pView = static_cast<HudTextView*>(pContext);
    if (!pView)
        return 0.0f;
    pView->SetText(std::string(word).c_str());
    if (pView->NeedsLayout())
        pView->UpdateLayout();
    return pView->GetScaledWidth();
}
} // namespace

// x0, y0 is the lower left corner and q, r the size of the box including its stem. For an anchor
// at (100, 100), a 60 by 20 box, a stem of 20 and kSide_Above without the screen limits: x0 = 70,
// y0 = 100, q = 60, r = 40, and the text box is centred at (100, 130).
HudSpeechBubbles::Placement HudSpeechBubbles::Place(const XVector2f& vAnchor, float w0, float h0, float t, float W,
                                                    float H, uint32_t uSide, bool bKeepOnScreen)
{
    const float px = vAnchor.x, py = vAnchor.y;
    Placement p;
    p.uSide = uSide;
    p.x0 = px - w0 / 2.0f, p.y0 = py - h0 / 2.0f, p.q = w0, p.r = h0;
    const auto BySide = [&]() {
        switch (p.uSide)
        {
        case kSide_Above:
            p.y0 = py, p.r = h0 + t;
            break;
        case kSide_Below:
            p.y0 = py - h0 - t, p.r = h0 + t;
            break;
        case kSide_Left:
            p.x0 = px - w0 - t, p.q = w0 + t;
            break;
        default:
            p.x0 = px, p.q = w0 + t;
            break;
        }
    };
    if (!bKeepOnScreen)
        BySide();
    else
    {
        // A tenth of the screen is kept free along each edge: 48 and 27 on a 480 by 270 screen.
        const float mx = 0.1f * W, my = 0.1f * H;
        // Set once an anchor in the margin has dictated the side. The requested side is then
        // ignored, and so is the flip further down.
        bool bForced = false;
        if (px < mx)
            p.x0 = mx, p.uSide = kSide_Right, p.q = w0 + t, bForced = true;
        else if (px > W - mx)
            p.x0 = W - mx - w0 - t, p.uSide = kSide_Left, p.q = w0 + t, bForced = true;
        if (py < my)
        {
            // In a corner the left or right side chosen above stays; just the height is moved to
            // the margin.
            p.y0 = my;
            if (!bForced)
                p.uSide = kSide_Above, p.r = h0 + t, bForced = true;
        }
        else if (py > H - my)
        {
            // This leaves no room for the stem yet. With H = 270, h0 = 20 and t = 20 it gives 223,
            // and the limit below brings the 40 high box down to 203.
            p.y0 = H - my - h0;
            if (!bForced)
                p.uSide = kSide_Below, p.r = h0 + t, bForced = true;
        }
        else if (!bForced)
            BySide();
        // These remember which edge pushed the box, since the flip below depends on it. When the
        // box is too large for the space, the left and lower margins win.
        bool bLeft = false, bRight = false, bLow = false, bHigh = false;
        if (p.x0 < mx)
            p.x0 = mx, bLeft = true;
        else if (p.x0 + p.q > W - mx)
            p.x0 = W - mx - p.q, bRight = true;
        if (p.y0 < my)
            p.y0 = my, bLow = true;
        else if (p.y0 + p.r > H - my)
            p.y0 = H - my - p.r, bHigh = true;
        // The comparisons are strict, so an anchor lying on the box's edge, where BySide puts it,
        // does not count as inside. It gets inside when the limits above push the box over it.
        const bool bInside = px > p.x0 && px < p.x0 + p.q && py > p.y0 && py < p.y0 + p.r;
        if (!bForced && bInside)
        {
            switch (p.uSide)
            {
            case kSide_Above:
                // With H = 270, an anchor at y = 230, h0 = 20 and t = 20, the box is pushed from
                // 230 down to 203 and covers the anchor. Flipped, it starts at 190 and ends at
                // 230, just under the anchor.
                p.uSide = kSide_Below, p.y0 = bHigh ? py - t - h0 : p.y0 - h0 / 2.0f - t;
                break;
            case kSide_Below:
                p.uSide = kSide_Above, p.y0 = bLow ? py : p.y0 + h0 / 2.0f;
                break;
            case kSide_Left:
                p.uSide = kSide_Right, p.x0 = bLeft ? px : p.x0 + w0 / 2.0f;
                break;
            default:
                p.uSide = kSide_Left, p.x0 = bRight ? px - w0 - t : p.x0 - w0 / 2.0f - t;
                break;
            }
        }
    }
    // How far the stem is shifted along its edge from the middle, so that it still points at the
    // anchor after the box was pushed sideways. The sign differs by side because the arrow is
    // rotated.
    float s = 0.0f;
    // Keeps the stem its own extent away from the corners. A box shorter than two stems would give
    // a negative limit, which std::clamp does not accept as a range, hence the floor of 0.
    const auto Limit = [](float v, float l) { return std::clamp(v, -std::max(l, 0.0f), std::max(l, 0.0f)); };
    switch (p.uSide)
    {
    case kSide_Above:
        // The mesh position is the middle of the text box alone, so the stem's extent is taken
        // out.
        p.vMesh = {p.x0 + p.q / 2.0f, p.y0 + t + (p.r - t) / 2.0f};
        s = Limit(p.x0 + p.q / 2.0f - px, p.q / 2.0f - t);
        p.fArrowScale = h0 * 0.01f, p.fArrowRotate = 0.0f;
        break;
    case kSide_Below:
        p.vMesh = {p.x0 + p.q / 2.0f, p.y0 + (p.r - t) / 2.0f};
        s = Limit(px - (p.x0 + p.q / 2.0f), p.q / 2.0f - t);
        p.fArrowScale = h0 * 0.01f, p.fArrowRotate = 2.0f;
        break;
    case kSide_Left:
        p.vMesh = {p.x0 + (p.q - t) / 2.0f, p.y0 + p.r / 2.0f};
        s = Limit(p.y0 + p.r / 2.0f - py, p.r / 2.0f - t);
        p.fArrowScale = w0 * 0.01f, p.fArrowRotate = 1.0f;
        break;
    default:
        p.vMesh = {p.x0 + t + (p.q - t) / 2.0f, p.y0 + p.r / 2.0f};
        s = Limit(p.y0 + p.r / 2.0f - py, p.r / 2.0f - t);
        p.fArrowScale = w0 * 0.01f, p.fArrowRotate = 3.0f;
        break;
    }
    // Maps a shift of -200 to 200 onto clip positions 0 to 4; a centred stem gives 2 and a shift
    // of 50 gives 2.5.
    p.fArrowSidePosition = (s + 200.0f) * 0.01f;
    return p;
}

// Running Unload a second time does no harm, as resetting an empty pointer does nothing.
HudSpeechBubbles::~HudSpeechBubbles()
{
    Unload();
}

// The number of colours has to match the number of characters, not bytes. For "a<b>c" the result
// is text, highlight, highlight, highlight, text: "<" switches before its own colour is stored and
// ">" after. The caller must initialise *pbInside before the first line.
bool HudSpeechBubbles::LineColours(const std::string& line, bool* pbInside, std::vector<uint32_t>* pColours)
{
    pColours->clear();
    bool bAny = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // One colour per character: the bytes that continue a UTF-8
        // sequence belong to the character before.
        if ((c & 0xC0u) == 0x80u)
            continue;
        if (c == '<')
            *pbInside = true;
        pColours->push_back(*pbInside ? kHighlightColour : kTextColour);
        bAny = bAny || *pbInside;
        if (c == '>')
            *pbInside = false;
    }
    return bAny;
}

void HudSpeechBubbles::Load()
{
    for (Bubble& b : m_aBubbles)
    {
        b.pMesh = HudViews::MakeMesh("HUDSpeechBubble", "PostProcess:Hud");
        QOR_CHECK(b.pMesh != nullptr, "XSUCCEEDED(hRes)");
        if (b.pMesh)
            b.pMesh->SetVisible(false);
        for (auto& p : b.apLines)
        {
            p = HudViews::MakeText("Font", "PostProcess:Hud");
            // A line view may be missing; the code that uses the views checks for null.
            if (!p)
                continue;
            p->SetColour(0xFFFFFFFFu);
            // The views take the text size here and keep it, while LineHeight reads m_fTextSize
            // afresh, so the size has to be settled before Load for the two to agree.
            p->SetScale({m_fTextSize, m_fTextSize, 0.0f});
            p->SetVisible(false);
        }
        b.uState = kState_Free;
        b.lines.clear();
    }
    m_uRampFrames = 100;
    m_uRampTarget = m_uRampCurrent = 0;
    m_nLast = -1;
}

void HudSpeechBubbles::Unload()
{
    for (Bubble& b : m_aBubbles)
    {
        for (auto& p : b.apLines)
            p.reset();
        b.pMesh.reset();
    }
}

void HudSpeechBubbles::LoadSettings(const Script::Datum* pRoot)
{
    HudSettings::Read(pRoot, "SpeechBubbleTextSize", &m_fTextSize);
    HudSettings::Read(pRoot, "SpeechBubbleBorderWidth", &m_fBorderWidth);
    HudSettings::Read(pRoot, "SpeechBubbleBorderHeight", &m_fBorderHeight);
    HudSettings::Read(pRoot, "SpeechBubbleStemScale", &m_fStemScale);
    m_fStem = 20.0f * m_fStemScale;
}

void HudSpeechBubbles::ScreenSize(float* pfW, float* pfH) const
{
    if (!HudFrame::GetSize(pfW, pfH))
        *pfW = HudFrame::kWidth, *pfH = 270.0f;
}

// When animated, the ramp climbs one step per Update, and the bubbles come into view on the first
// step away from 0.
void HudSpeechBubbles::Show(bool bAnimate)
{
    m_bShown = true;
    m_uRampTarget = m_uRampFrames;
    if (!bAnimate)
        m_uRampCurrent = m_uRampFrames;
}

// When animated, the bubbles stay visible until the ramp has run down to 0. Their slots are not
// freed by hiding.
void HudSpeechBubbles::Hide(bool bAnimate)
{
    m_bShown = false;
    m_uRampTarget = 0;
    if (!bAnimate)
        m_uRampCurrent = 0;
}

void HudSpeechBubbles::SetBubbleShown(Bubble& rBubble, bool bShown)
{
    if (rBubble.pMesh)
        rBubble.pMesh->SetVisible(bShown);
    // Views past the current line count stay hidden, since they may still hold text from an
    // earlier bubble in this slot.
    for (uint32_t i = 0; i < kMaxLines; ++i)
        if (rBubble.apLines[i])
            rBubble.apLines[i]->SetVisible(bShown && i < rBubble.lines.size());
}

int32_t HudSpeechBubbles::ShowBubble(const char* pszTextId, float x, float y, uint32_t uFlags, uint32_t uSide,
                                     float fMaxWidth)
{
    // kMaxNumBubbles stands for "none found"; the lowest free slot wins. A closing bubble still
    // occupies its slot.
    uint32_t uId = kMaxNumBubbles;
    for (uint32_t i = 0; i < kMaxNumBubbles && uId == kMaxNumBubbles; ++i)
        if (m_aBubbles[i].uState == kState_Free)
            uId = i;
    if (uId == kMaxNumBubbles)
        return -1;
    Bubble& b = m_aBubbles[uId];
    b.vAnchor = {x, y};
    b.uFlags = uFlags;
    b.uSide = uSide < 4 ? uSide : kSide_Above;
    b.fMaxWidth = fMaxWidth;
    b.uState = kState_Opening;
    // An id without a translation gives an empty text.
    const uint32_t uTextId = pszTextId ? Gui::Hash(pszTextId).Value() : 0;
    const char* pszText = uTextId ? Gui::TextLibImplLookup(uTextId) : nullptr;
    // Control tags ("%Ctrl_Accept%") name the keys the player bound.
    XString text(pszText ? pszText : "");
    if (std::strchr(text, '%'))
        PCControlTextHelper::ReplaceTags(text, false);
    const char* pszShown = text;
    // The first line's view serves as the ruler, so wrapping uses the same font and scale as the
    // drawn text.
    b.lines = HudWrapLines(pszShown ? pszShown : "", fMaxWidth, kMaxLines, &MeasureWithView, b.apLines[0].get());
    float fWidest = 0.0f;
    // Declared outside the loop so that a highlight opened on one line carries on into the next.
    bool bInside = false;
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < kMaxLines; ++i)
    {
        HudTextView* p = b.apLines[i].get();
        if (!p || i >= b.lines.size())
            continue;
        p->SetText(b.lines[i].c_str());
        if (p->NeedsLayout())
            p->UpdateLayout();
        // The colours follow the text just set (a line of another length
        // goes back to one colour).
        if (LineColours(b.lines[i], &bInside, &colours))
            p->SetCharacterColours(colours.data(), uint32_t(colours.size()));
        else
            p->SetColour(kTextColour);
        fWidest = std::max(fWidest, p->GetScaledWidth());
    }
    // With the default settings, three lines of which the widest is 100 give a box of 115 by 3 *
    // 14 + 5 = 47.
    b.fWidth = fWidest + m_fBorderWidth;
    b.fHeight = float(b.lines.size()) * LineHeight() + m_fBorderHeight;
    if (b.pMesh)
    {
        b.pMesh->PoseClip("Width", b.fWidth * 0.01f);
        b.pMesh->PoseClip("Height", b.fHeight * 0.01f);
        b.pMesh->PoseClip("ArrowOnOff", (uFlags & kFlag_Stem) ? m_fStemScale : 0.0f);
        b.pMesh->PlayClip("On", 1.0f);
        // The generated bubble is a unit quad: scaled to the box it stands
        // for.
        b.pMesh->SetScale({b.fWidth, b.fHeight, 1.0f});
    }
    b.uDeadline = Now() + kClipMs;
    // Placement needs the lines and box size set above, and comes before showing so the bubble
    // does not appear at the slot's former position.
    PlaceBubble(b, uId);
    SetBubbleShown(b, m_uRampCurrent > 0);
    SoundMan::PlaySound("Fendle/HUD/WP_Open");
    m_nLast = int32_t(uId);
    return int32_t(uId);
}

// A bubble already closing is left alone; otherwise a second call would restart its clip, deadline
// and sound.
void HudSpeechBubbles::HideBubble(uint32_t uId)
{
    if (!QOR_CHECK(uId < kMaxNumBubbles, "uID < kMaxNumBubbles && \"Invalid speech bubble ID\""))
        return;
    Bubble& b = m_aBubbles[uId];
    if (b.uState != kState_Opening && b.uState != kState_Open)
        return;
    if (b.pMesh)
        b.pMesh->PlayClip("Off", 1.0f);
    b.uState = kState_Closing;
    b.uDeadline = Now() + kClipMs;
    SoundMan::PlaySound("Fendle/HUD/WP_Close");
}

// Skips the closing clip and sound. The views themselves are kept for the next ShowBubble.
void HudSpeechBubbles::Reset()
{
    // Freed bubbles leave nothing drawn behind them.
    for (Bubble& b : m_aBubbles)
    {
        b.uState = kState_Free;
        SetBubbleShown(b, false);
    }
    m_nLast = -1;
}

// The slot index becomes the mesh's depth, which keeps overlapping bubbles apart.
void HudSpeechBubbles::PlaceBubble(Bubble& rBubble, uint32_t uIndex)
{
    float W = 0.0f, H = 0.0f;
    ScreenSize(&W, &H);
    XVector2f vAnchor = rBubble.vAnchor;
    // Screen anchors are given for a height of 272 and rescaled to the real one: y = 136 becomes
    // 135 on a height of 270. x is used as it is.
    if (rBubble.uFlags & kFlag_ScreenAnchor)
        vAnchor = {rBubble.vAnchor.x, rBubble.vAnchor.y * H / 272.0f};
    else
    {
        XVector3f vHud;
        if (HudFrame::ProjectWorld({rBubble.vAnchor.x, rBubble.vAnchor.y, 0.0f}, &vHud))
            vAnchor = {vHud.x, vHud.y};
    }
    const Placement p = Place(vAnchor, rBubble.fWidth, rBubble.fHeight, m_fStem, W, H, rBubble.uSide,
                              (rBubble.uFlags & kFlag_KeepOnScreen) != 0);
    // Stored apart from uSide, so the next placement starts from the requested side again and a
    // flip does not stick.
    rBubble.uPlacedSide = p.uSide;
    if (rBubble.pMesh)
    {
        rBubble.pMesh->SetPosition({p.vMesh.x, p.vMesh.y, float(uIndex)});
        rBubble.pMesh->PoseClip("ArrowRotate", p.fArrowRotate);
        rBubble.pMesh->PoseClip("ArrowScale", p.fArrowScale);
        rBubble.pMesh->PoseClip("ArrowSidePosition", p.fArrowSidePosition);
    }
    // The lines stack down from the box's top, inset by half the borders.
    const size_t uLines = rBubble.lines.size();
    // Lines are centred on the box: three lines of height 14 around y = 100 start at 121 and sit
    // at 114, 100 and 86.
    const float fTop = p.vMesh.y + float(uLines) * LineHeight() / 2.0f;
    for (size_t i = 0; i < uLines && i < kMaxLines; ++i)
        if (HudTextView* pLine = rBubble.apLines[i].get())
            pLine->SetPosition({p.vMesh.x, fTop - LineHeight() * (float(i) + 0.5f), 0.0f});
}

void HudSpeechBubbles::Update(float)
{
    const uint8_t uBefore = m_uRampCurrent;
    if (m_uRampCurrent < m_uRampTarget)
        ++m_uRampCurrent;
    else if (m_uRampCurrent > m_uRampTarget)
        --m_uRampCurrent;
    if (m_uRampCurrent == 0)
    {
        // Hides the views once, on the step that reaches 0.
        if (uBefore != 0)
            for (Bubble& b : m_aBubbles)
                SetBubbleShown(b, false);
        return;
    }
    const uint32_t uNow = Now();
    for (uint32_t i = 0; i < kMaxNumBubbles; ++i)
    {
        Bubble& b = m_aBubbles[i];
        if (b.uState == kState_Free)
            continue;
        // The ramp has just left 0, so bubbles that were created or kept while hidden are brought
        // into view.
        if (uBefore == 0 && b.uState != kState_Closing)
        {
            SetBubbleShown(b, true);
            if (b.pMesh)
                b.pMesh->PlayClip("Idle", 1.0f);
        }
        if (b.uState == kState_Opening && uNow >= b.uDeadline)
        {
            b.uState = kState_Open;
            if (b.pMesh)
                b.pMesh->PlayClip("Idle", 1.0f);
        }
        else if (b.uState == kState_Closing && uNow >= b.uDeadline)
        {
            b.uState = kState_Free;
            SetBubbleShown(b, false);
            continue;
        }
        // Repeated for each bubble in use, so one anchored in the world follows the camera.
        PlaceBubble(b, i);
    }
}
