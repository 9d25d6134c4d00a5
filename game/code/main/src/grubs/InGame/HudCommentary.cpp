/*
 * Lines of text wait in a ring, and Update lets them onto the screen one at a time. An entry is
 * popped only once the slide is fully hidden; it is then wrapped, laid out over the text views,
 * given a deadline and slid in, and the passed deadline slides it out again. The shared base
 * drives all this and asks the commentary and the subtitles for spacing, wrap width and extras
 * through virtual calls. Settings have to be read after loading, because loading puts the slide
 * length back to 100 frames.
 */
#include "grubs/InGame/HudCommentary.h"

#include <algorithm>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

namespace
{
uint32_t Now()
{
    TaskMan* p = TaskMan::GetInstance();
    // Without a task manager the clock stands at 0, so a line with a display time above 0 does not
    // run out.
    return p ? p->GetTime() : 0;
}

float FrameHeight()
{
    float fWidth = HudFrame::kWidth, fHeight = 270.0f;
    // The negated test also catches a height that is not a number, which a plain "<= 0" would let
    // through.
    if (!HudFrame::GetSize(&fWidth, &fHeight) || !(fHeight > 0.0f))
        fHeight = 270.0f;
    return fHeight;
}

float FrameWidth()
{
    float fWidth = HudFrame::kWidth, fHeight = 270.0f;
    if (!HudFrame::GetSize(&fWidth, &fHeight) || !(fWidth > 0.0f))
        fWidth = HudFrame::kWidth;
    return fWidth;
}

// A word's width as the element's first text view measures it at the
// line's scale.
float MeasureWithView(std::string_view word, void* pContext)
{
    HudTextView* pView = static_cast<HudTextView*>(pContext);
    // With no view each word counts as 0 wide, so only forced breaks split the text.
    if (!pView)
        return 0.0f;
    // Measuring overwrites the first view's text, which is why LayOut fills the views only after
    // wrapping is done.
    pView->SetText(std::string(word).c_str());
    if (pView->NeedsLayout())
        pView->UpdateLayout();
    return pView->GetScaledWidth();
}
} // namespace

// ---- the queue ----

void HudLineQueue::Push(const std::string& text, uint32_t uMs, bool bAlternate)
{
    // In a full ring the read and write positions meet, so the oldest entry sits where the new one
    // goes. With both at 1, reading moves on to 2, the new entry lands in slot 1 and the count is
    // 4 again.
    if (m_uCount == kSize)
    {
        m_uRead = (m_uRead + 1) % kSize;
        --m_uCount;
    }
    m_aEntries[m_uWrite] = {text, uMs, bAlternate};
    m_uWrite = (m_uWrite + 1) % kSize;
    ++m_uCount;
}

HudLineQueue::Entry HudLineQueue::Pop()
{
    if (!QOR_CHECK(m_uCount > 0, "m_uCommQueueSize>0 && \"Nothing to pop\""))
        return Entry();
    Entry entry = m_aEntries[m_uRead];
    m_uRead = (m_uRead + 1) % kSize;
    --m_uCount;
    return entry;
}

// ---- wrapping ----

std::vector<std::string> HudWrapLines(std::string_view text, float fWrapWidth, uint32_t uMaxLines,
                                      float (*pfnMeasure)(std::string_view word, void* pContext), void* pContext)
{
    std::vector<std::string> lines;
    if (uMaxLines == 0)
        return lines;
    lines.reserve(uMaxLines);
    std::string line;
    float fLine = 0.0f;
    const float fSpace = pfnMeasure(" ", pContext);
    bool bOpen = false;
    // A line's room is taken once: a wrapped line is about as long as the
    // wrap width holds characters.
    constexpr size_t kLineRoom = 96;
    line.reserve(kLineRoom);
    const auto close = [&]() {
        lines.push_back(std::move(line));
        // A moved-from string has unspecified contents, so a fresh one is assigned before the next
        // line is built.
        line = std::string();
        if (lines.size() < uMaxLines)
            line.reserve(kLineRoom);
        fLine = 0.0f;
        bOpen = false;
    };
    size_t i = 0;
    while (lines.size() < uMaxLines)
    {
        // The next word runs to a space, a forced break or the end.
        size_t j = i;
        // A backslash ends the word only when an "n" follows; any other stays part of the text.
        while (j < text.size() && text[j] != ' ' && text[j] != '\n' &&
               !(text[j] == '\\' && j + 1 < text.size() && text[j + 1] == 'n'))
            ++j;
        const std::string_view word = text.substr(i, j - i);
        // Neighbouring spaces give empty words, which are skipped, so a run of spaces shows as
        // one.
        if (!word.empty())
        {
            const float fWord = pfnMeasure(word, pContext);
            // At a wrap width of 100, a line of 60 plus a space of 5 and a word of 40 makes 105,
            // so the word starts a new line. The first word of a line is not tested: one wider
            // than the wrap width stands alone and unbroken.
            if (bOpen && fLine + fSpace + fWord > fWrapWidth)
            {
                close();
                if (lines.size() >= uMaxLines)
                    break;
            }
            if (bOpen)
            {
                line += ' ';
                fLine += fSpace;
            }
            line.append(word);
            fLine += fWord;
            bOpen = true;
        }
        if (j >= text.size())
            break;
        if (text[j] != ' ')
        {
            // A forced break (a newline, or a backslash and "n") ends the
            // line even when it is empty.
            close();
            i = j + (text[j] == '\n' ? 1 : 2);
        }
        else
            i = j + 1;
    }
    // A text that ends in a forced break has no open line here, so it gets no extra empty line.
    if (bOpen && lines.size() < uMaxLines)
        lines.push_back(std::move(line));
    return lines;
}

// ---- the shared element ----

HudTextLines::~HudTextLines()
{
    HudTextLines::Unload();
}

void HudTextLines::LoadViews(const char* pszLayer, float fScale)
{
    for (auto& p : m_apText)
    {
        p = HudViews::MakeText("Font", pszLayer);
        QOR_CHECK(p != nullptr, "XSUCCEEDED(hRes)");
        if (!p)
            continue;
        p->SetColour(0xFFFFFFFFu);
        p->SetScale({fScale, fScale, 0.0f});
        p->SetVisible(false);
    }
    m_Slide.m_Frames = 100;
    m_Slide.HideAtOnce();
    m_fLayoutOffset = 0.0f;
    m_bShown = true;
    m_Queue.Clear();
    m_uLines = 0;
    m_Lines.clear();
}

void HudTextLines::Unload()
{
    for (auto& p : m_apText)
        p.reset();
}

void HudTextLines::ReadSettings(const Script::Datum* pRoot, const char* pszShow, const char* pszHide,
                                const char* pszFrames, const char* pszTime)
{
    const float fOrigin = 0.0f;
    XVector2f v = m_Slide.m_Shown;
    if (HudSettings::Read(pRoot, pszShow, &v))
        m_Slide.m_Shown = {v.x + fOrigin, v.y};
    v = m_Slide.m_Hidden;
    if (HudSettings::Read(pRoot, pszHide, &v))
        m_Slide.m_Hidden = {v.x + fOrigin, v.y};
    uint8_t uFrames = m_Slide.m_Frames;
    if (HudSettings::Read(pRoot, pszFrames, &uFrames))
    {
        m_Slide.m_Frames = HudSlide::FramesFromFile(uFrames);
        // A shorter slide must pull the target and the current frame back with it. If the length
        // drops from 100 to 20 and the target stayed at 100, Update's test of target against
        // length would fail and the line would not time out.
        if (m_Slide.m_Target > m_Slide.m_Frames)
            m_Slide.m_Target = m_Slide.m_Frames;
        if (m_Slide.m_Current > m_Slide.m_Frames)
            m_Slide.m_Current = m_Slide.m_Frames;
    }
    HudSettings::Read(pRoot, pszTime, &m_uDefaultMs);
}

void HudTextLines::Show(bool bAnimate)
{
    m_bShown = true;
    if (!bAnimate)
        m_Slide.ShowAtOnce();
}

void HudTextLines::Hide(bool bAnimate)
{
    // With animation only the wish is recorded; the next Update sees it and starts the slide out.
    m_bShown = false;
    if (!bAnimate)
        m_Slide.HideAtOnce();
}

void HudTextLines::AddLineTimed(const char* pszText, uint32_t uMs, bool bAlternate, bool bClearFirst, bool bClearAtOnce)
{
    if (bClearFirst)
    {
        if (bClearAtOnce)
        {
            // The flag waits until Update lays out the next entry, which then stands in place
            // without sliding in.
            m_bSnapNext = true;
            Clear(false);
        }
        else
            Clear(true);
        // Clearing hides; the new line shows.
        m_bShown = true;
    }
    // A display time of 0 would slide the line out as soon as it is in.
    m_Queue.Push(pszText ? pszText : "", uMs ? uMs : m_uDefaultMs, bAlternate);
}

void HudTextLines::Clear(bool bAnimate)
{
    Hide(bAnimate);
    m_Queue.Clear();
    // AddLineTimed shows the element again right after clearing, so the hidden state alone would
    // not remove the old line. A deadline of 0 does: once the slide is fully in, Update finds it
    // passed, slides the line out and then pops the new entry.
    m_uDeadline = 0;
}

void HudTextLines::LayOut(const HudLineQueue::Entry& entry)
{
    const char* pszShown = Gui::LookupText(entry.text.c_str());
    m_Lines =
        HudWrapLines(pszShown ? pszShown : entry.text, WrapWidth(), kMaxLines, &MeasureWithView, m_apText[0].get());
    m_uLines = uint32_t(m_Lines.size());
    m_bAlternate = entry.bAlternate;
    m_fWidest = 0.0f;
    for (uint32_t i = 0; i < kMaxLines; ++i)
    {
        HudTextView* p = m_apText[i].get();
        if (!p)
            continue;
        if (i < m_uLines)
        {
            p->SetText(m_Lines[i].c_str());
            if (p->NeedsLayout())
                p->UpdateLayout();
            // The width is taken from whole lines after layout, not from the sums used for
            // wrapping.
            m_fWidest = std::max(m_fWidest, p->GetScaledWidth());
        }
        p->SetVisible(i < m_uLines);
    }
    // The lines stack upward from the slide's point: the last line sits on
    // it, the first as many lines higher.
    m_fLayoutOffset = LineSpacing() * float(m_uLines > 0 ? m_uLines - 1 : 0);
    // The extras read the line count and the widest line, so both must be set before this call.
    ShowExtras(m_uLines > 0);
}

void HudTextLines::Place()
{
    XVector2f v = m_Slide.Position();
    // An alternate line is mirrored top to bottom: in a frame 270 high, 40 becomes 230. Its lines
    // still stack upward from there.
    if (m_bAlternate)
        v.y = FrameHeight() - v.y;
    // Three lines spaced 12 apart have an offset of 24, so they sit 24, 12 and 0 above the slide's
    // point.
    for (uint32_t i = 0; i < kMaxLines; ++i)
        if (HudTextView* p = m_apText[i].get())
            p->SetPosition({v.x, v.y + m_fLayoutOffset - LineSpacing() * float(i), 0.0f});
    PlaceExtras(v, m_fLayoutOffset);
}

void HudTextLines::Update(float)
{
    m_Slide.Step();
    const uint32_t uNow = Now();
    // Nothing is popped while the element is hidden, so queued entries wait for the next Show.
    if (m_bShown)
    {
        // The deadline is counted from the start of the slide in, so the display time includes the
        // slide, but it takes effect only once the line is fully in.
        if (m_Slide.IsShown() && m_Slide.m_Target == m_Slide.m_Frames && DeadlinePassed(uNow))
            m_Slide.HideAnimated();
        if (m_Slide.IsHidden())
        {
            if (m_Queue.Count() > 0)
            {
                const HudLineQueue::Entry entry = m_Queue.Pop();
                LayOut(entry);
                m_uDeadline = uNow + entry.uMs;
                m_Slide.ShowAnimated();
                if (m_bSnapNext)
                {
                    m_Slide.m_Current = m_Slide.m_Frames;
                    m_bSnapNext = false;
                }
            }
            else if (m_uLines != 0)
            {
                for (auto& p : m_apText)
                    if (p)
                        p->SetVisible(false);
                ShowExtras(false);
                m_uLines = 0;
            }
        }
    }
    else
        m_Slide.HideAnimated();
    Place();
}

// ---- the commentary ----

void HudCommentary::Load()
{
    LoadViews("PostProcess:ReplayHUD", 12.0f);
    m_pBubble = HudViews::MakeMesh("HUDSpeechBubble", "PostProcess:Hud");
    QOR_CHECK(m_pBubble != nullptr, "XSUCCEEDED(hRes)");
    if (m_pBubble)
    {
        m_pBubble->SetVisible(false);
        // This scale holds only until ShowExtras fits the bubble to its first text.
        m_pBubble->SetScale({0.5f, 0.5f, 0.5f});
        m_pBubble->PoseClip("ArrowOnOff", 0.0f);
    }
}

void HudCommentary::Unload()
{
    m_pBubble.reset();
    HudTextLines::Unload();
}

void HudCommentary::LoadSettings(const Script::Datum* pRoot)
{
    ReadSettings(pRoot, "CommentaryShowOffset", "CommentaryHideOffset", "CommentarySlideFrames",
                 "CommentaryDisplayTimeMilliseconds");
}

void HudCommentary::ShowExtras(bool bShow)
{
    if (!m_pBubble)
        return;
    if (bShow)
    {
        // A widest line of 192 over two lines gives poses of 2.0 and 0.29, and so a scale of 200
        // by 29.
        m_pBubble->PoseClip("Width", BubbleWidthPose(m_fWidest));
        m_pBubble->PoseClip("Height", BubbleHeightPose(m_uLines));
        // The generated bubble is a unit quad: its scale gives it the size
        // its clips stand for (in units of 100).
        m_pBubble->SetScale({BubbleWidthPose(m_fWidest) * 100.0f, BubbleHeightPose(m_uLines) * 100.0f, 1.0f});
    }
    m_pBubble->SetVisible(bShow);
}

void HudCommentary::PlaceExtras(const XVector2f& v, float fLayoutOffset)
{
    // The bubble is centred on the block of lines: with three lines the offset of 24 less 2 x 6
    // gives 12, the height of the middle line.
    if (m_pBubble)
        m_pBubble->SetPosition({v.x, v.y + fLayoutOffset - float(m_uLines > 0 ? m_uLines - 1 : 0) * 6.0f, 0.0f});
}

// ---- the subtitles ----

void HudSubtitle::Load()
{
    LoadViews("PostProcess:ReplayHUD", 13.0f);
}

void HudSubtitle::LoadSettings(const Script::Datum* pRoot)
{
    ReadSettings(pRoot, "SubtitleShowOffset", "SubtitleHideOffset", "SubtitleSlideFrames",
                 "SubtitleDefaultTimeOnScreenMs");
}

float HudSubtitle::LineSpacing() const
{
    // The spacing grows with the frame: a height of 544 gives 22.
    return 11.0f * FrameHeight() / 272.0f;
}

float HudSubtitle::WrapWidth() const
{
    return 0.9f * FrameWidth();
}
