/*
 * Lays out child items in a grid, shows a window of its cells and moves that window towards a
 * target cell. GridLayout measures the children once and derives columns, rows, cell centres and
 * navigation links; PositionPass then turns the current window position into child positions and
 * scales. Paging and focus changes set the target through MakeGridPointInView, and UpdateScroll
 * steps the current position towards it, one queued pump after another. Focus requests are stored
 * as a user number and served later, once the children can be laid out. Reset drops the
 * measurements, which is what allows a new measuring.
 */
#include "grubs/frontend/FeScrollParent.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiChatImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScrollItems.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

namespace
{
uint32_t EngineClock()
{
    return QorGetMilliseconds();
}
uint32_t (*g_pfnClock)() = &EngineClock;

constexpr int32_t kNone = -1;
} // namespace

// The clock pointer is shared by all grids, so replacing it changes the timing of each of them;
// passing null goes back to the engine clock.
void FeScrollParent::SetClock(uint32_t (*pfnClock)())
{
    g_pfnClock = pfnClock ? pfnClock : &EngineClock;
}

FeScrollParent::FeScrollParent(Gui::Data& reader) : Gui::FormItemImpl(reader)
{
    FeScrollParentRecord record;
    Gui::ReadFields(record, reader);
    m_uFlags = record.uHorizontal ? 1u : 0u;
    std::copy(record.auTopics, record.auTopics + 4, m_auTopics);
    m_fMinColumnGap = record.fMinColumnGap;
    m_fMinRowGap = record.fMinRowGap;
    m_ForceMaxGridWidth = record.uForceMaxGridWidth;
    Reset();
    // Directions with an empty topic are not subscribed. The same test later keeps them from being
    // paged by input or chat and from broadcasting an indicator state.
    for (uint32_t uTopic : m_auTopics)
        if (!Gui::Hash::IsEmptyValue(uTopic))
            Gui::ChatSubscribe(Gui::Hash(uTopic), this);
    // Zero is neither of the states UpdateIndicators stores (1 for enabled, 2 for disabled), so
    // its first run finds a difference and broadcasts for each direction that has a topic.
    std::fill(m_auIndicatorStates, m_auIndicatorStates + 4, 0u);
}

FeScrollParent::~FeScrollParent() = default;

void FeScrollParent::SetForceMaxGridWidth(uint8_t uColumns)
{
    m_ForceMaxGridWidth = uColumns;
    if (!QOR_CHECK(m_ForceMaxGridWidth <= 10, "Can't have more than ten columns"))
        m_ForceMaxGridWidth = 10;
    // A forced column count rules out horizontal growth: surplus children then add rows, not
    // columns. Setting the count back to 0 does not restore the horizontal flag.
    if (m_ForceMaxGridWidth)
        m_uFlags &= ~1u;
}

// Empties the grid and returns it to the unmeasured state. The sizes must be cleared before
// Refresh, because GridLayout measures only while m_Sizes is empty and otherwise just repositions.
void FeScrollParent::Reset()
{
    m_fCurrentGridX = m_fCurrentGridY = m_fTargetGridX = m_fTargetGridY = 0.0f;
    m_Sizes.clear();
    m_Centres.clear();
    m_nFocus = m_nScrollTime = m_nLaidOut = kNone;
    m_nBottomRowUser = m_nMarkedUser = kNone;
    m_bLastVisible = true;
    m_bSnapToPosition = false;
    SetForceMaxGridWidth(m_ForceMaxGridWidth);
    RemoveAll();
    Refresh();
}

void FeScrollParent::QueuePump()
{
    RequestPump();
}

void FeScrollParent::Refresh()
{
    m_bForceRefresh = false;
    GridLayout();
    QueuePump();
}

// Gives null for an index out of range, including -1, and for a child of another kind, so callers
// can pass the result of FindItemAt straight in and test once.
FeScrollChildImpl* FeScrollParent::ChildAt(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    Gui::BaseItemImpl* pChild = GetChild(nIndex);
    return pChild->IsKindOf(FeScrollChildImpl::g_TypeId) ? static_cast<FeScrollChildImpl*>(pChild) : nullptr;
}

// The centre is in grid space, measured from the top left of the whole grid with y growing
// downwards, and takes no account of scrolling. An unknown child gives a default vector.
Gui::Vector2 FeScrollParent::GetCellCentre(int32_t nChild) const
{
    return nChild >= 0 && static_cast<size_t>(nChild) < m_Centres.size() ? m_Centres[static_cast<size_t>(nChild)]
                                                                        : Gui::Vector2();
}

int32_t FeScrollParent::GetLink(int32_t nChild, uint32_t uDirection) const
{
    return nChild >= 0 && static_cast<size_t>(nChild) < m_GridLinks.size() && uDirection < 4
               ? m_GridLinks[static_cast<size_t>(nChild)][uDirection]
               : kNone;
}

void FeScrollParent::GridLayout()
{
    const int32_t nCount = GetCount();
    // Recorded before any early return, so GetSize does not ask for a layout again until the child
    // count changes.
    m_nLaidOut = nCount;
    // Sizes are measured once and kept until Reset clears them; with sizes present, this call only
    // moves the children.
    if (!m_Sizes.empty())
    {
        PositionPass();
        return;
    }
    m_fColumnGap = m_fRowGap = 10.0f;
    m_uVisibleGridX = m_uVisibleGridY = m_uActualGridX = m_uActualGridY = 0;
    // With fewer children than the forced column count nothing is measured, so m_Sizes stays empty
    // and a later call with more children can still do the full layout.
    if (nCount == 0 || nCount < m_ForceMaxGridWidth)
        return;
    const Gui::Vector2 size = m_Size;
    float fMaxHeight = 0.0f, fSum = 0.0f, fWidths = 0.0f, fPendingGap = 0.0f;
    uint32_t uColumns = 0;
    bool bFitting = true;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const Gui::Vector2 child = GetChild(i)->GetSize();
        m_Sizes.push_back(child);
        fMaxHeight = std::max(fMaxHeight, child.y);
        // Once the first row is full, the loop goes on only to collect sizes and the greatest
        // height.
        if (!bFitting)
            continue;
        // The test is strict, so a row that would fill the width exactly is refused. With width
        // 320, children 100 wide and a minimum gap of 10, two columns need 210 and fit, while a
        // third would need 320 and does not. The column gap then becomes (320 - 200) / 1 = 120.
        if (size.x > fSum + fPendingGap + child.x)
        {
            ++uColumns;
            fSum += child.x + fPendingGap;
            fWidths += child.x;
            fPendingGap = m_fMinColumnGap;
            if (m_ForceMaxGridWidth && uColumns == m_ForceMaxGridWidth)
                bFitting = false;
        }
        else
            bFitting = false;
    }
    // Each cell takes the height of the tallest child, which keeps the rows level; widths stay
    // individual.
    for (Gui::Vector2& child : m_Sizes)
        child.y = fMaxHeight;
    // Nothing fits: no cell to divide the space by.
    if (!QOR_CHECK(uColumns != 0, "No space for items width") ||
        !QOR_CHECK(fMaxHeight > 0.0f, "No space for items height"))
        return;
    uint32_t uRows = static_cast<uint32_t>(size.y / fMaxHeight);
    if (!QOR_CHECK(uRows != 0, "No space for items height"))
        return;
    // The gaps share out what the cells leave, the minimum gaps apart.
    m_fColumnGap = uColumns == 1 ? 0.0f : (size.x - fWidths) / static_cast<float>(uColumns - 1);
    if (uRows == 1)
        m_fRowGap = 0.0f;
    else
    {
        m_fRowGap = (size.y - static_cast<float>(uRows) * fMaxHeight) / static_cast<float>(uRows - 1);
        // Rows are given up until the gap reaches its minimum. For height 330 and cells of 100,
        // three rows leave a gap of 15; if the minimum is 20, one row goes and the gap becomes
        // 130. A single row has no gap, which ends the loop.
        while (m_fMinRowGap > m_fRowGap && uRows > 1)
        {
            --uRows;
            m_fRowGap = uRows == 1 ? 0.0f
                                   : (size.y - static_cast<float>(uRows) * fMaxHeight) / static_cast<float>(uRows - 1);
        }
    }
    m_uVisibleGridX = uColumns;
    m_uVisibleGridY = uRows;
    const uint32_t n = static_cast<uint32_t>(nCount), C = uColumns, R = uRows;
    // Children run down the columns only when the grid is horizontal and they overflow the window;
    // a horizontal grid that fits is still filled row by row. BuildLinks repeats this test and
    // must agree with it.
    const bool bColumnMajor = n > R * C && IsHorizontal();
    if (n <= R * C)
    {
        // Division rounded up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows, the last one
        // short.
        m_uActualGridY = (n + C - 1) / C;
        m_uActualGridX = std::min(n, C);
    }
    else if (IsHorizontal())
    {
        m_uActualGridY = R;
        m_uActualGridX = (n + R - 1) / R;
    }
    else
    {
        m_uActualGridY = (n + C - 1) / C;
        m_uActualGridX = C;
    }
    m_Centres.assign(n, Gui::Vector2());
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t uColumn = bColumnMajor ? i / R : i % C;
        const uint32_t uRow = bColumnMajor ? i % R : i / C;
        if (FeScrollChildImpl* pChild = ChildAt(static_cast<int32_t>(i)))
            pChild->SetGridPosition(uColumn, uRow);
        const Gui::Vector2 s = m_Sizes[i];
        Gui::Vector2& centre = m_Centres[i];
        // How far back in child order the left and upper neighbours lie. Filling by columns with 2
        // rows, the left neighbour is 2 back and the upper one 1 back. Both come earlier in the
        // order, so their centres are already known.
        const uint32_t uAlongRow = bColumnMajor ? R : 1, uAlongColumn = bColumnMajor ? 1 : C;
        if (uColumn == 0)
            centre.x = s.x * 0.5f;
        else
        {
            const uint32_t p = i - uAlongRow;
            centre.x = m_Centres[p].x + m_Sizes[p].x * 0.5f + s.x * 0.5f + m_fColumnGap;
        }
        if (uRow == 0)
            centre.y = s.y * 0.5f;
        else
        {
            const uint32_t p = i - uAlongColumn;
            centre.y = m_Centres[p].y + m_Sizes[p].y * 0.5f + s.y * 0.5f + m_fRowGap;
        }
    }
    // Links come before positions because in snap mode PositionPass replaces them with links
    // limited to the window.
    BuildLinks();
    PositionPass();
}

// Works out neighbours from child order alone, so it relies on the same fill order as GridLayout.
// Entries are up, down, left and right, matching the order of the navigate events.
void FeScrollParent::BuildLinks()
{
    std::vector<std::array<int32_t, 4>>& links = m_GridLinks;
    const int32_t n = GetCount();
    links.assign(static_cast<size_t>(n), {kNone, kNone, kNone, kNone});
    const int32_t C = static_cast<int32_t>(m_uVisibleGridX), R = static_cast<int32_t>(m_uVisibleGridY);
    if (C <= 0 || R <= 0)
        return;
    const bool bColumnMajor = n > R * C && IsHorizontal();
    for (int32_t i = 0; i < n; ++i)
    {
        std::array<int32_t, 4>& l = links[static_cast<size_t>(i)];
        if (!bColumnMajor)
        {
            const int32_t nLastRow = (n - 1) / C;
            if (i >= C)
                l[0] = i - C;
            // Above a short last row, the cells with nothing beneath them lead to the last child.
            // With 3 columns and 7 children, child 5 would go to 8, which does not exist, so it
            // goes to 6.
            if (i + C < n)
                l[1] = i + C;
            else if (i / C != nLastRow)
                l[1] = n - 1;
            if (i % C != 0)
                l[2] = i - 1;
            if (i % C != C - 1 && i != n - 1)
                l[3] = i + 1;
        }
        else
        {
            const int32_t nLastColumn = (n - 1) / R;
            if (i % R != 0)
                l[0] = i - 1;
            // In a short last column, down from the last child steps to the next row of the
            // previous column. With 3 rows and 7 children, child 6 is in column 2, row 0, and
            // leads to child 4 in column 1, row 1.
            if (i % R != R - 1)
                l[1] = i + 1 < n ? i + 1 : i - R + 1;
            if (i >= R)
                l[2] = i - R;
            if (i + R < n)
                l[3] = i + R;
            else if (i / R != nLastColumn)
                l[3] = n - 1;
        }
    }
}

// Snap mode links only to cells inside the window, so navigation cannot leave the page. It depends
// on the view distances PositionPass has just set, and must run after its loop is finished.
void FeScrollParent::BuildSnapLinks()
{
    std::vector<std::array<int32_t, 4>>& links = m_GridLinks;
    links.assign(static_cast<size_t>(GetCount()), {kNone, kNone, kNone, kNone});
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const FeScrollChildImpl* pChild = ChildAt(i);
        if (!pChild)
            continue;
        const int32_t x = static_cast<int32_t>(pChild->GetGridX()), y = static_cast<int32_t>(pChild->GetGridY());
        const int32_t aNeighbour[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
        for (int k = 0; k < 4; ++k)
        {
            // Filters out cells beyond the top and left edges before the cast, which would turn -1
            // into a huge unsigned coordinate.
            if (aNeighbour[k][0] < 0 || aNeighbour[k][1] < 0)
                continue;
            const int32_t nTarget = FindItemAt(static_cast<uint32_t>(aNeighbour[k][0]),
                                               static_cast<uint32_t>(aNeighbour[k][1]));
            const FeScrollChildImpl* pTarget = ChildAt(nTarget);
            if (pTarget && pTarget->GetViewDistance() == 0)
                links[static_cast<size_t>(i)][static_cast<size_t>(k)] = nTarget;
        }
    }
}

// Searches the children in order and returns the first at the cell, or -1 for an empty cell. Short
// last rows and columns make empty cells normal, so callers need a fallback.
int32_t FeScrollParent::FindItemAt(uint32_t x, uint32_t y) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (const FeScrollChildImpl* pChild = ChildAt(i); pChild && pChild->GetGridX() == x && pChild->GetGridY() == y)
            return i;
    return kNone;
}

bool FeScrollParent::IsFocusAtOrigin() const
{
    // The first test matters in an empty grid, where both the focus and the search result are -1
    // and would otherwise compare equal.
    return m_nFocus >= 0 && m_nFocus == FindItemAt(0, 0);
}

void FeScrollParent::PositionPass()
{
    // The size comparison also catches a layout that stopped early or has not been done for the
    // present children: the centres then do not match the child count, and indexing them would run
    // past the end.
    if (!AreAnyFlags(Gui::kBaseFlag_Visible) || GetCount() == 0 || m_Centres.size() != static_cast<size_t>(GetCount()))
        return;
    // Splits the window position into a whole cell and the fraction scrolled past it: 2.25 gives
    // cell 2 and 0.25. The cast needs a position that is not negative.
    const uint32_t ix = static_cast<uint32_t>(m_fCurrentGridX), iy = static_cast<uint32_t>(m_fCurrentGridY);
    const float fx = m_fCurrentGridX - static_cast<float>(ix), fy = m_fCurrentGridY - static_cast<float>(iy);
    const int32_t d = FindItemAt(ix, iy);
    // No child at the window's corner: nothing to place the window by.
    if (!QOR_CHECK(d >= 0, "Invalid index"))
        return;
    const Gui::Vector2 dSize = m_Sizes[static_cast<size_t>(d)], dCentre = m_Centres[static_cast<size_t>(d)];
    // Offsets that put the corner cell against the window's top left, with the form's origin at
    // its centre and y pointing up. In a form 300 wide with a corner cell 100 wide and no
    // fraction, that cell's centre lands at x = -100.
    const float ox = -(dCentre.x + (dSize.x + m_fColumnGap) * fx) - m_Size.x * 0.5f + dSize.x * 0.5f;
    const float oy = dCentre.y + (dSize.y + m_fRowGap) * fy + m_Size.y * 0.5f - dSize.y * 0.5f;
    // Part of a cell counts as shown. Three visible columns at position 0 end at column 2; at
    // position 0.5 they end at ceil(3.5) - 1 = 3, so four columns are on screen during the glide.
    const uint32_t uLastColumn =
        static_cast<uint32_t>(std::ceil(static_cast<float>(m_uVisibleGridX) + m_fCurrentGridX)) - 1;
    const uint32_t uLastRow = static_cast<uint32_t>(std::ceil(static_cast<float>(m_uVisibleGridY) + m_fCurrentGridY)) - 1;
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        FeScrollChildImpl* pChild = ChildAt(i);
        if (!pChild)
            continue;
        const uint32_t x = pChild->GetGridX(), y = pChild->GetGridY();
        const uint32_t dx = x < ix ? ix - x : (x > uLastColumn ? x - uLastColumn : 0);
        const uint32_t dy = y < iy ? iy - y : (y > uLastRow ? y - uLastRow : 0);
        // Cells outside the window are parked far away. Their view distance is the larger of the
        // two axis distances: two columns and one row outside gives 2.
        if (dx || dy)
        {
            SetChildPosition(i, 10000.0f, 10000.0f);
            pChild->ModifyFlags(0, Gui::kBaseFlag_Visible);
            pChild->SetViewDistance(std::max(dx, dy));
            continue;
        }
        pChild->SetViewDistance(0);
        const Gui::Vector2 s = m_Sizes[static_cast<size_t>(i)], c = m_Centres[static_cast<size_t>(i)];
        float fScaleX = 1.0f, fScaleY = 1.0f, fShiftX = 0.0f, fShiftY = 0.0f;
        const float fHalfCellX = (s.x + m_fColumnGap) * 0.5f, fHalfCellY = (s.y + m_fRowGap) * 0.5f;
        // Between whole cells, the leaving column shrinks as the entering one grows: at fraction
        // 0.25 their scales are 0.75 and 0.25. The shift by part of half a cell and gap keeps the
        // squeezed cell near the window's edge instead of letting it slide out.
        if (fx != 0.0f)
        {
            if (x == ix)
                fScaleX = 1.0f - fx, fShiftX = fHalfCellX * fx;
            else if (x == uLastColumn)
                fScaleX = fx, fShiftX = -fHalfCellX * (1.0f - fx);
        }
        // The vertical shifts have the opposite signs to the horizontal ones because y points up
        // here while rows count downwards.
        if (fy != 0.0f)
        {
            if (y == iy)
                fScaleY = 1.0f - fy, fShiftY = -fHalfCellY * fy;
            else if (y == uLastRow)
                fScaleY = fy, fShiftY = fHalfCellY * (1.0f - fy);
        }
        SetChildPosition(i, c.x + ox + fShiftX, oy - c.y + fShiftY);
        pChild->SetScale(fScaleX, fScaleY);
        pChild->ModifyFlags(0, Gui::kBaseFlag_Visible);
    }
    UpdateIndicators();
    if (m_bSnapToPosition)
        BuildSnapLinks();
}

void FeScrollParent::UpdateIndicators()
{
    bool abEnabled[4] = {false, false, false, false};
    if (GetCount() > 0 && AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        // Judged by the target, not the current position, so the indicators change as soon as a
        // scroll is requested and do not wait for the glide to end.
        const int64_t tx = static_cast<int64_t>(m_fTargetGridX), ty = static_cast<int64_t>(m_fTargetGridY);
        abEnabled[0] = ty > 0;
        // Signed arithmetic matters when the window has more rows than the grid: 2 - 3 gives -1
        // and the indicator stays disabled, where unsigned values would wrap and enable it.
        abEnabled[1] = ty < static_cast<int64_t>(m_uActualGridY) - static_cast<int64_t>(m_uVisibleGridY);
        abEnabled[2] = tx > 0;
        abEnabled[3] = tx < static_cast<int64_t>(m_uActualGridX) - static_cast<int64_t>(m_uVisibleGridX);
    }
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (Gui::Hash::IsEmptyValue(m_auTopics[i]))
            continue;
        const uint32_t uState = abEnabled[i] ? 1u : 2u;
        // Broadcasts only changes, as this runs on every position pass; a forced refresh sends the
        // state again regardless.
        if (uState == m_auIndicatorStates[i] && !m_bForceRefresh)
            continue;
        m_auIndicatorStates[i] = uState;
        Gui::ChatBroadcast(Gui::Hash(m_auTopics[i]), abEnabled[i] ? 54u : 55u);
    }
}

// Moves the target by the least amount that brings the cell into the window, and leaves it alone
// if the cell is already inside. With 3 visible rows and target 0, row 5 moves the target to 5 - 2
// = 3, showing rows 3 to 5.
void FeScrollParent::MakeGridPointInView(uint32_t x, uint32_t y)
{
    if (!QOR_CHECK(x < m_uActualGridX, "The X grid position is out of bounds") ||
        !QOR_CHECK(y < m_uActualGridY, "The Y grid position is out of bounds"))
        return;
    bool bChanged = false;
    auto axis = [&bChanged](uint32_t p, float& fTarget, uint32_t uVisible) {
        const float fPoint = static_cast<float>(p);
        if (fPoint < fTarget)
        {
            fTarget = fPoint;
            bChanged = true;
        }
        else if (fPoint >= fTarget + static_cast<float>(uVisible))
        {
            fTarget = fPoint - static_cast<float>(uVisible - 1);
            bChanged = true;
        }
    };
    axis(x, m_fTargetGridX, m_uVisibleGridX);
    axis(y, m_fTargetGridY, m_uVisibleGridY);
    if (!bChanged && !m_bForceRefresh)
        return;
    if (m_bSnapToPosition || m_bForceRefresh)
    {
        // Jumps almost to the target, stopping 0.001 short. The remaining difference makes the
        // next UpdateScroll take its final step, land exactly and invalidate the layout. Near zero
        // the offset is added instead, since a negative position could not be cast to a cell.
        m_fCurrentGridX = m_fTargetGridX <= 0.001f ? m_fTargetGridX + 0.001f : m_fTargetGridX - 0.001f;
        m_fCurrentGridY = m_fTargetGridY <= 0.001f ? m_fTargetGridY + 0.001f : m_fTargetGridY - 0.001f;
        PositionPass();
    }
    QueuePump();
    // Cleared last, because UpdateIndicators reads the flag during the PositionPass above.
    m_bForceRefresh = false;
}

void FeScrollParent::UpdateScroll()
{
    // Served before the comparison, since it may set both current and target to a new window; the
    // two are then equal and no glide starts.
    ServeMarkedFocus();
    if (m_fCurrentGridX == m_fTargetGridX && m_fCurrentGridY == m_fTargetGridY)
    {
        m_nScrollTime = kNone;
        return;
    }
    const uint32_t uNow = g_pfnClock();
    // The first pump of a glide has no earlier time to measure from, so it moves by zero and only
    // starts the timing.
    const float dt = m_nScrollTime < 0 ? 0.0f : static_cast<float>(uNow - static_cast<uint32_t>(m_nScrollTime)) / 1000.0f;
    // The step is proportional to the remaining distance, so the glide slows as it arrives, and is
    // capped at half a cell per pump. With 3 cells to go and 16 ms elapsed it moves 0.016 * 3 /
    // 0.15 = 0.32 cells. Below 0.01 of a cell it lands exactly, which lets the equality test above
    // end the pumping.
    auto axis = [dt](float& fCurrent, float fTarget) {
        const float fDiff = fCurrent - fTarget;
        const float fStep = std::clamp(dt * fDiff / 0.15f, -0.5f, 0.5f);
        if (std::fabs(fDiff) < 0.01f || std::fabs(fDiff) < std::fabs(fStep))
            fCurrent = fTarget;
        else
            fCurrent -= fStep;
    };
    axis(m_fCurrentGridX, m_fTargetGridX);
    axis(m_fCurrentGridY, m_fTargetGridY);
    Gui::InvalidateLayout();
    QueuePump();
    m_nScrollTime = static_cast<int32_t>(uNow);
}

// Moves the window by a page and the focus with it. The row or column across the paging direction
// is kept from the focused child, so a focus is required.
void FeScrollParent::ScrollPage(uint32_t uUser, uint32_t uDirection)
{
    FePlaySound("Fendle/Frontend/FE_HighlightShift");
    const FeScrollChildImpl* pFocus = ChildAt(m_nFocus);
    if (GetCount() == 0 || !pFocus || !AreAnyFlags(Gui::kBaseFlag_Visible))
        return;
    int64_t X = pFocus->GetGridX(), Y = pFocus->GetGridY();
    int64_t tx = static_cast<int64_t>(m_fTargetGridX), ty = static_cast<int64_t>(m_fTargetGridY);
    const int64_t nRows = m_uVisibleGridY, nColumns = m_uVisibleGridX;
    const int64_t nActualRows = m_uActualGridY, nActualColumns = m_uActualGridX;
    switch (uDirection)
    {
    case 0:
        // Paging back puts the focus on the first row of the new page: with 3 visible rows, target
        // 5 gives 2, and target 2 gives 0.
        if (nRows < nActualRows)
            ty = Y = ty < nRows ? 0 : ty - nRows;
        break;
    case 1:
        // Paging forward aims at the last row of the next page, since MakeGridPointInView scrolls
        // only until that row shows. With 3 visible rows out of 10 and target 0, the row is -1 + 6
        // = 5 and the window becomes rows 3 to 5.
        if (nRows < nActualRows)
            ty = Y = std::min(ty - 1 + 2 * nRows, nActualRows - 1);
        break;
    case 2:
        if (nColumns < nActualColumns)
            tx = X = tx < nColumns ? 0 : tx - nColumns;
        break;
    case 3:
        if (nColumns < nActualColumns)
            tx = X = std::min(tx - 1 + 2 * nColumns, nActualColumns - 1);
        break;
    default:
        return;
    }
    if (tx == static_cast<int64_t>(m_fTargetGridX) && ty == static_cast<int64_t>(m_fTargetGridY))
        return;
    int32_t nFocus = FindItemAt(static_cast<uint32_t>(X), static_cast<uint32_t>(Y));
    // The wanted cell may be missing from a short last row or column; the last child takes the
    // focus then.
    if (nFocus < 0)
        nFocus = GetCount() - 1;
    MakeGridPointInView(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
    SetSelectedIndex(uUser, nFocus);
    Gui::InvalidateLayout();
    m_nFocus = nFocus;
}

bool FeScrollParent::SetFocusToItemWithParam(uint32_t uUser, uint32_t uParameter, bool bForce)
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (const FeScrollChildImpl* pChild = ChildAt(i); pChild && pChild->GetParameter() == uParameter)
        {
            SetSelectedIndex(uUser, i);
            // The flag is kept for the next MakeGridPointInView, which consumes it and jumps
            // instead of gliding. Passing false also cancels a refresh still waiting.
            m_bForceRefresh = bForce;
            return true;
        }
    return false;
}

void FeScrollParent::ServePendingFocus()
{
    // A request stays pending while some child has the focus, and takes effect only when there is
    // none.
    if (m_nBottomRowUser < 0 || m_nFocus >= 0)
        return;
    const uint32_t tx = static_cast<uint32_t>(m_fTargetGridX), ty = static_cast<uint32_t>(m_fTargetGridY);
    // The bottom row of the window when the grid scrolls, otherwise the last row in use. With 3
    // visible rows and target 2, that is row 4.
    const uint32_t y = m_uActualGridY > m_uVisibleGridY ? m_uVisibleGridY + ty - 1
                                                          : (m_uActualGridY > 0 ? m_uActualGridY - 1 : 0);
    int32_t nFocus = FindItemAt(tx, y);
    if (nFocus < 0)
        nFocus = 0;
    SetSelectedIndex(static_cast<uint32_t>(m_nBottomRowUser), nFocus);
    m_nFocus = nFocus;
    m_nBottomRowUser = kNone;
}

void FeScrollParent::ServeMarkedFocus()
{
    if (m_nMarkedUser < 0)
        return;
    // An existing focus wins over the request. The scan does not stop at a match, so if several
    // children are marked, the last one decides both focus and window.
    if (m_nFocus < 0)
        for (int32_t i = 0; i < GetCount(); ++i)
        {
            const FeScrollChildImpl* pChild = ChildAt(i);
            if (!pChild || !pChild->IsMarked())
                continue;
            m_nFocus = i;
            SetSelectedIndex(static_cast<uint32_t>(m_nMarkedUser), i);
            // Puts the cell mid-window, held inside the grid. With 4 visible of 10, cell 5 gives 5
            // - 2 = 3, and cell 9 gives 7, limited to 6. If the whole grid fits, the result is 0.
            auto centre = [](uint32_t uCell, uint32_t uVisible, uint32_t uActual) {
                int64_t t = static_cast<int64_t>(uCell) - static_cast<int64_t>(uVisible / 2);
                t = std::min(t, static_cast<int64_t>(uActual) - static_cast<int64_t>(uVisible));
                return static_cast<float>(std::max<int64_t>(t, 0));
            };
            m_fTargetGridX = m_fCurrentGridX = centre(pChild->GetGridX(), m_uVisibleGridX, m_uActualGridX);
            m_fTargetGridY = m_fCurrentGridY = centre(pChild->GetGridY(), m_uVisibleGridY, m_uActualGridY);
        }
    // The request is dropped even if no child was marked, so it is tried only once.
    m_nMarkedUser = kNone;
    UpdateIndicators();
}

// Asking for the size is also what triggers a layout after the child count changes and what serves
// waiting focus requests, so it has side effects on the grid. A bottom row request is handled
// ahead of a marked one.
Gui::Vector2 FeScrollParent::GetSize()
{
    if (AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        if (GetCount() != m_nLaidOut)
            GridLayout();
        if (m_nBottomRowUser >= 0)
            ServePendingFocus();
        else if (m_nMarkedUser >= 0)
            ServeMarkedFocus();
    }
    return Gui::FormItemImpl::GetSize();
}

int32_t FeScrollParent::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    PositionPass();
    const bool bVisible = AreAnyFlags(Gui::kBaseFlag_Visible);
    if (bVisible && AreAnyFlags(Gui::kBaseFlag_Active))
        Gui::CoreRegisterHit(this, world);
    // PositionPass returns early on a hidden grid and never reaches the indicators, so a change of
    // visibility has to update them here; hiding turns them all off.
    if (bVisible != m_bLastVisible)
    {
        m_bLastVisible = bVisible;
        UpdateIndicators();
    }
    if (!bVisible)
    {
        FreeResources();
        return nDrawOrder;
    }
    for (int32_t i = 0; i < GetCount(); ++i)
        if (i != m_nFocus)
            nDrawOrder = GetChild(i)->Layout(nDrawOrder, Gui::Transform::Compose(world, GetChildTransform(i)));
    // The focused child is laid out last, with the highest draw order, so that it lies over its
    // neighbours.
    if (m_nFocus >= 0 && m_nFocus < GetCount())
        nDrawOrder =
            GetChild(m_nFocus)->Layout(nDrawOrder, Gui::Transform::Compose(world, GetChildTransform(m_nFocus)));
    return nDrawOrder;
}

int32_t FeScrollParent::LayoutOverlays(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
        return nDrawOrder;
    auto overlay = [&](int32_t i) {
        Gui::BaseItemImpl* pChild = GetChild(i);
        const Gui::Transform place = Gui::Transform::Compose(world, GetChildTransform(i));
        if (pChild->IsKindOf(FeButtonItemImpl::g_TypeId))
            nDrawOrder = static_cast<FeButtonItemImpl*>(pChild)->LayoutOverlay(nDrawOrder, place);
        else if (pChild->IsKindOf(FeScrollChildImpl::g_TypeId))
            nDrawOrder = static_cast<FeScrollChildImpl*>(pChild)->LayoutOverlays(nDrawOrder, place);
    };
    for (int32_t i = 0; i < GetCount(); ++i)
        if (i != m_nFocus)
            overlay(i);
    if (m_nFocus >= 0 && m_nFocus < GetCount())
        overlay(m_nFocus);
    return nDrawOrder;
}

bool FeScrollParent::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    switch (nType)
    {
    case Gui::kGuiEvent_Pump:
        UpdateScroll();
        return true;
    case Gui::kGuiEvent_PointerOver:
        // Outside pointer mode, hovering is consumed here and does not reach the base class.
        if (!FeIsPointerMode())
            return true;
        break;
    case Gui::kGuiEvent_PointerMove:
        FeSetPointerMode(true);
        break;
    case Gui::kGuiEvent_InputPress:
    {
        if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
            break;
        const auto* pInput = static_cast<const Gui::InputEventImpl*>(pEvent);
        const int32_t nChannel = pInput->GetChannel();
        const int32_t anChannels[4] = {FeNavigatePageUpChannel(), FeNavigatePageDownChannel(), FePriorChannel(),
                                       FeNextChannel()};
        // The channel array is in direction order: up, down, left, right. A negative channel
        // matches nothing, and a direction without a topic cannot be paged.
        for (uint32_t uDirection = 0; uDirection < 4; ++uDirection)
            if (nChannel >= 0 && nChannel == anChannels[uDirection] &&
                !Gui::Hash::IsEmptyValue(m_auTopics[uDirection]))
            {
                ScrollPage(pInput->GetUser(), uDirection);
                return true;
            }
        break;
    }
    case Gui::kGuiEvent_FormEnter:
        return true;
    case Gui::kGuiEvent_NavigateUp:
    case Gui::kGuiEvent_NavigateDown:
    case Gui::kGuiEvent_NavigateLeft:
    case Gui::kGuiEvent_NavigateRight:
    {
        FeSetPointerMode(false);
        const auto* pUser = static_cast<const Gui::UserEventImpl*>(pEvent);
        const int32_t nFrom = IndexOf(pUser->GetItem());
        const std::vector<std::array<int32_t, 4>>& links = m_GridLinks;
        if (nFrom >= 0 && static_cast<size_t>(nFrom) < links.size())
        {
            // The subtraction requires the four navigate events to be numbered consecutively in
            // the order of the link entries.
            const int32_t nTarget = links[static_cast<size_t>(nFrom)][static_cast<size_t>(nType - Gui::kGuiEvent_NavigateUp)];
            if (nTarget >= 0)
            {
                // The focus follows down the chain of lists above.
                Gui::BaseItemImpl* pChild = this;
                SetSelectedIndex(pUser->GetUser(), nTarget);
                // Each list above must select the branch that holds this grid, or the new
                // selection would not be reflected higher up.
                for (Gui::ListItemImpl* pList = GetParentImpl(); pList; pChild = pList, pList = pList->GetParentImpl())
                    pList->SetSelectedIndex(pUser->GetUser(), pList->IndexOf(pChild));
                Gui::InvalidateLayout();
                return true;
            }
        }
        break;
    }
    case Gui::kGuiEvent_Chat:
    {
        const auto* pChat = static_cast<const Gui::ChatEventImpl*>(pEvent);
        // Only data 48 asks for a page. Other messages go to the base class, including the 54 and
        // 55 that UpdateIndicators broadcasts on these same topics.
        if (pChat->GetData() != 48)
            break;
        for (uint32_t uDirection = 0; uDirection < 4; ++uDirection)
            if (!Gui::Hash::IsEmptyValue(m_auTopics[uDirection]) && pChat->GetTopic() == Gui::Hash(m_auTopics[uDirection]))
            {
                ScrollPage(0, uDirection);
                return true;
            }
        return true;
    }
    case 51:
    {
        const auto* pUser = static_cast<const Gui::UserEventImpl*>(pEvent);
        Gui::BaseItemImpl* pSource = pUser->GetItem();
        if (!pSource || !pSource->IsKindOf(FeScrollChildImpl::g_TypeId))
            break;
        const auto* pChild = static_cast<const FeScrollChildImpl*>(pSource);
        // In snap mode a focus change leaves the window where it is, and only the focus index is
        // updated.
        if (!m_bSnapToPosition)
            MakeGridPointInView(pChild->GetGridX(), pChild->GetGridY());
        m_nFocus = FindItemAt(pChild->GetGridX(), pChild->GetGridY());
        return true;
    }
    default:
        break;
    }
    return Gui::FormItemImpl::HandleEvent(pEvent);
}

bool FeScrollParent::Register()
{
    return Gui::RegisterType("FeScrollParent", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeScrollParent(reader);
    });
}
