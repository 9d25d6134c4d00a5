/*
 * Turns a marked-up text into styled lines at fixed heights and draws those that meet a moving
 * window. Parse runs once from the constructor and fills m_Lines; the scroll calls then only move
 * m_fScroll and set the changed mark. The next Layout of a visible item has CreateResources
 * rebuild m_Shown and m_Pool, which are paired by index, and places one text per entry.
 */
#include "grubs/frontend/FeCredits.h"

#include <algorithm>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "xbase/XDebug.h"

namespace
{
// The changed mark of the item's resources (in the high byte: setting it
// does not invalidate the layout by itself).
constexpr uint32_t kCreditsFlag_Changed = 0x4000000;

// The length of text that fits a line buffer, cut where a UTF-8 character
// begins, never inside one.
size_t FitLine(const std::string& text, size_t uMax)
{
    if (text.size() <= uMax)
        return text.size();
    size_t n = uMax;
    // text[n] is the first byte left out. With a limit of 63 and a two-byte character at bytes 62
    // and 63, text[63] is a continuation byte, so n steps back to 62 and the whole character goes.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}
} // namespace

FeCredits::FeCredits(Gui::Data& reader) : Gui::BaseItemImpl(reader)
{
    FeCreditsRecord record;
    Gui::ReadFields(record, reader);
    m_Heading.fSize = record.fHeadingSize;
    m_Heading.fSpacing = record.fHeadingSize * 1.1f;
    m_Heading.colour = {255, 255, 90, 30};
    m_Normal.fSize = record.fNormalSize;
    m_Normal.fSpacing = record.fNormalSize * 1.1f;
    m_Normal.colour = {255, 194, 194, 194};
    m_fGap = record.fGap;
    m_Key = record.key;
    // The window starts one full height above the text, so the first line comes in at the bottom
    // edge.
    m_fScroll = -m_Size.y;
    // The styles and the gap must be set by now, as Parse works out the line heights from them.
    Parse(m_Key.IsEmpty() ? "" : Gui::LookupText(m_Key.Get()));
    ModifyFlags(0, kCreditsFlag_Changed);
}

FeCredits::~FeCredits()
{
    FreeResources();
}

void FeCredits::AddLine(const Style& style, const std::string& text)
{
    Line line;
    // Points at this item's own m_Heading or m_Normal, so the lines are valid only as long as the
    // item is.
    line.pStyle = &style;
    line.text = text.substr(0, FitLine(text, kLineBuffer - 1));
    // y is the line's centre. With a spacing of 22 the first line lies at 11 and the height
    // becomes 22; the second lies at 33.
    line.y = m_fHeight + style.fSpacing * 0.5f;
    m_fHeight = line.y + style.fSpacing * 0.5f;
    m_Lines.push_back(std::move(line));
}

// Replaces all lines. With spacings of 33 and 22 and a gap of 10, "/#Team/Ann/^Bob" gives Team as
// a heading at 16.5, Ann at 44 and Bob at 76, for a height of 87.
void FeCredits::Parse(const char* pszText)
{
    m_Lines.clear();
    m_fHeight = 0.0f;
    const std::string text = pszText ? pszText : "";
    size_t i = 0;
    // Markers count only right after a "/": a leading "/" lets the first
    // line have one.
    bool bMarkers = false;
    if (!text.empty() && text[0] == '/')
    {
        bMarkers = true;
        ++i;
    }
    while (i < text.size())
    {
        const Style* pStyle = &m_Normal;
        if (bMarkers && text[i] == '#')
        {
            pStyle = &m_Heading;
            ++i;
        }
        else if (bMarkers && text[i] == '^')
        {
            m_fHeight += m_fGap;
            ++i;
        }
        std::string line;
        while (i < text.size() && text[i] != '/')
            line += text[i++];
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        // An empty line takes no height, but the gap of a "^" before it has already been added and
        // stays.
        if (!line.empty())
            AddLine(*pStyle, line);
        if (i >= text.size())
            break;
        ++i; // the "/"
        if (!QOR_CHECK(i < text.size(), "/<eof> is invalid code"))
            break;
        bMarkers = true;
    }
}

float FeCredits::GetLastLineBottom() const
{
    if (m_Lines.empty())
        return 0.0f;
    const Line& last = m_Lines.back();
    // Leaves out a gap that follows the last line, which m_fHeight includes.
    return last.y + last.pStyle->fSpacing * 0.5f;
}

bool FeCredits::SetScrollPosition(float fValue)
{
    m_fScroll = fValue;
    ModifyFlags(0, kCreditsFlag_Changed);
    Gui::InvalidateLayout();
    // True only once the window's top has gone below the whole text, so the last line has left the
    // window by then.
    return m_fHeight < m_fScroll;
}

bool FeCredits::ScrollFast()
{
    // The step is per call, not per unit of time, so the roll's speed depends on how often this is
    // called.
    return SetScrollPosition(m_fScroll + 5.0f);
}

bool FeCredits::ScrollSlow()
{
    return SetScrollPosition(m_fScroll + 1.0f);
}

void FeCredits::CreateResources()
{
    if (!AreAnyFlags(kCreditsFlag_Changed))
        return;
    const float fTop = m_fScroll, fBottom = m_fScroll + m_Size.y;
    m_Shown.clear();
    size_t n = 0;
    for (const Line& line : m_Lines)
    {
        const float fLineTop = line.y - line.pStyle->fSize * 0.5f, fLineBottom = line.y + line.pStyle->fSize * 0.5f;
        if (fLineBottom < fTop || fLineTop > fBottom)
            continue;
        // With the window's top at 100, a line of size 20 centred at 105 spans 95 to 115; 100 to
        // 115 is visible, which gives a height of 15 and a centre of 107.5.
        const float fVisibleTop = std::max(fLineTop, fTop), fVisibleBottom = std::min(fLineBottom, fBottom);
        if (!QOR_CHECK(n <= m_Pool.size(), "Count <= m_Resources.GetTailSize()"))
            break;
        if (n == m_Pool.size())
            m_Pool.emplace_back();
        if (!m_Pool[n])
            m_Pool[n].reset(Gui::MakeTextGraphics());
        if (Gui::TextGraphics* pText = m_Pool[n].get())
        {
            pText->SetText(line.text.c_str());
            pText->SetColour(line.pStyle->colour);
            pText->SetOn(true);
        }
        // Added even when the slot's text could not be made, so that index n means the same line
        // in both lists; Layout skips the empty slot.
        m_Shown.push_back({line.text, fVisibleBottom - fVisibleTop, (fVisibleTop + fVisibleBottom) * 0.5f,
                           line.pStyle->fSize});
        ++n;
    }
    for (size_t k = n; k < m_Pool.size(); ++k)
        m_Pool[k].reset();
    m_Flags &= ~kCreditsFlag_Changed;
}

int32_t FeCredits::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active))
        Gui::CoreRegisterHit(this, world);
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        // Also sets the changed mark, so the texts are made again when the item is next laid out
        // visible.
        FreeResources();
        return nDrawOrder;
    }
    CreateResources();
    for (size_t i = 0; i < m_Shown.size() && i < m_Pool.size(); ++i)
    {
        Gui::TextGraphics* pText = m_Pool[i].get();
        if (!pText)
            continue;
        // The line's place: drawn at its style's font size (the text's
        // scale, as a text item passes its own), squashed to its visible
        // height, y from the window's middle (GUI y grows upwards).
        const Shown& shown = m_Shown[i];
        // Keeps the division below from a zero font size.
        if (shown.fScaleX <= 0.0f)
            continue;
        Gui::Transform line;
        line.m_Data[0][0] = 1.0f;
        // 15 visible units of a size 20 line give a vertical scale of 0.75.
        line.m_Data[1][1] = shown.fHeight / shown.fScaleX;
        line.m_Data[2][0] = 0.0f;
        line.m_Data[2][1] = m_Size.y * 0.5f + m_fScroll - shown.fCentreY;
        Gui::Transform place = world;
        // Composed by hand: the line's scale is meant (Compose reports one).
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                place.m_Data[r][c] = world.m_Data[r][0] * line.m_Data[0][c] + world.m_Data[r][1] * line.m_Data[1][c];
        place.m_Data[2][0] = world.m_Data[0][0] * line.m_Data[2][0] + world.m_Data[0][1] * line.m_Data[2][1] +
                             world.m_Data[2][0];
        place.m_Data[2][1] = world.m_Data[1][0] * line.m_Data[2][0] + world.m_Data[1][1] * line.m_Data[2][1] +
                             world.m_Data[2][1];
        pText->Place(nDrawOrder++, place, shown.fScaleX);
    }
    return nDrawOrder;
}

void FeCredits::FreeResources()
{
    for (auto& pText : m_Pool)
        pText.reset();
    ModifyFlags(0, kCreditsFlag_Changed);
}

bool FeCredits::Register()
{
    return Gui::RegisterType("FeCredits", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeCredits(reader);
    });
}
