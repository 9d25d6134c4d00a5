/*
 * Keeps the editor's water as a list of boxes, each holding inclusive column ranges per grid row,
 * and changes the live water in DynamicWaterMan to match. A drag runs from SetCursor, which clamps
 * the corner, through UpdateInput, which turns button changes into a begun, cancelled or ended
 * box, to EndWaterBox, which converts both corners to cells and calls ApplyAdd or ApplyDelete.
 * SetCursor has to run before UpdateInput in a step, because a box starts and ends at the last
 * corner stored. The list is the lasting record: copies and files carry it, and RebuildWater pours
 * the water again from it alone. Read fills the list without pouring, while SetBoxes also pours
 * when there is a water manager.
 */
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "grubs/Hud/HudViews.h"
#include "grubs/LandscapeEditor/LandEditorMeter.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/World/DynamicWaterMan.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace
{
// The water's extent in water units.
constexpr float kWaterWidth = 768.0f;
// The two extents set the grid's last row and column, and also stand in for the world's size in
// SetCursor while there is no landscape.
constexpr float kWaterHeight = 384.0f;
} // namespace

// The last valid index, not a count: rows run from 0 to kMaxRow inclusive, and the cast drops any
// part row. EndWaterBox clamps to these limits and Read rejects rows beyond them.
const int32_t LandEditorWaterTool::kMaxRow = static_cast<int32_t>(kWaterHeight / DynamicWaterMan::kFillRowSpacing);
const int32_t LandEditorWaterTool::kMaxColumn = static_cast<int32_t>(kWaterWidth / DynamicWaterMan::kFillSpacing);

// Odd rows lie half a cell to the right, so neighbouring rows are staggered: column 3 is at 3
// spacings in row 2 but at 3.5 in row 1. Pouring and removing both take their positions from here,
// so they meet the same cells.
void LandEditorWaterTool::GridToWater(int32_t nColumn, int32_t nRow, float* pfX, float* pfY)
{
    const float fColumn = static_cast<float>(nColumn) + ((nRow & 1) ? 0.5f : 0.0f);
    *pfX = DynamicWaterMan::kFillSpacing * fColumn;
    *pfY = DynamicWaterMan::kFillRowSpacing * static_cast<float>(nRow);
}

namespace
{
constexpr const char* kCursorLayer = "PostProcess:3DCursors";
constexpr float kBoxDepth = 50.0f;

// Splits a 0xAARRGGBB colour into the mesh's four float parameters, each from 0 to 1. For
// 0xFF8080FF, red is 0x80, so 128 / 255 or about 0.5, while blue and alpha are 1.
void SetQuadColour(HudMeshView* pView, uint32_t c)
{
    if (!pView)
        return;
    const char* const apszChannel[4] = {"Red", "Green", "Blue", "Alpha"};
    const uint32_t auShift[4] = {16, 8, 0, 24};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A negative index means the view has no such parameter; that channel is left alone and
        // the others are still set.
        const int32_t n = pView->FindFloat("EditorQuad", apszChannel[i]);
        if (n >= 0)
            pView->SetFloat(n, static_cast<float>((c >> auShift[i]) & 0xFFu) / 255.0f);
    }
}

// The box's colour while it is dragged (0xAARRGGBB).
uint32_t ActionColour(int32_t nAction)
{
    return nAction == LandEditorWaterTool::kAction_Delete ? 0xFFFF8080u : 0xFF8080FFu;
}

// The part of [a, b] outside every one of the sorted, possibly overlapping
// ranges.
void Subtract(int32_t a, int32_t b, std::vector<std::pair<int32_t, int32_t>>& rTaken,
              std::vector<std::pair<int32_t, int32_t>>* pOut)
{
    // The sweep below needs the ranges in order of their start. This reorders the caller's vector
    // in place.
    std::sort(rTaken.begin(), rTaken.end());
    // nNext is the first cell not yet known to be free or taken. With [2, 10] and the taken ranges
    // 4-5 and 5-7, it goes from 2 to 6 to 8, and the output is 2-3 and 8-10.
    int32_t nNext = a;
    for (const auto& t : rTaken)
    {
        if (t.second < nNext)
            continue;
        if (t.first > b)
            break;
        if (t.first > nNext)
            pOut->push_back({nNext, t.first - 1});
        // The maximum matters when one range lies inside another: after 4-9, the range 5-6 would
        // otherwise move nNext back from 10 to 7 and give out taken cells.
        nNext = std::max(nNext, t.second + 1);
        if (nNext > b)
            return;
    }
    if (nNext <= b)
        pOut->push_back({nNext, b});
}
} // namespace

LandEditorWaterTool::LandEditorWaterTool() = default;
LandEditorWaterTool::~LandEditorWaterTool() = default;

// A copy is the record of the water (a file's boxes, an undo step), not
// the tool's place on the display.
LandEditorWaterTool::LandEditorWaterTool(const LandEditorWaterTool& rOther) : m_WaterList(rOther.m_WaterList) {}
// The target keeps its own quad, cursor and action; only the list is replaced, and no water is
// poured or removed.
LandEditorWaterTool& LandEditorWaterTool::operator=(const LandEditorWaterTool& rOther)
{
    m_WaterList = rOther.m_WaterList;
    return *this;
}
LandEditorWaterTool::LandEditorWaterTool(LandEditorWaterTool&& rOther) noexcept
    : m_WaterList(std::move(rOther.m_WaterList))
{
}
LandEditorWaterTool& LandEditorWaterTool::operator=(LandEditorWaterTool&& rOther) noexcept
{
    m_WaterList = std::move(rOther.m_WaterList);
    return *this;
}

// Empties the record and the live water together, so that neither describes water the other lacks.
// A drag under way is dropped, but the tool stays active and keeps its quad.
void LandEditorWaterTool::Reset()
{
    m_WaterList.clear();
    m_Action = kAction_None;
    if (m_pWaterBox)
        m_pWaterBox->SetVisible(false);
    if (DynamicWaterMan* pDWM = DynamicWaterMan::GetInstance())
        pDWM->Reset();
}

// Switching either way drops an unfinished drag without applying it. The quad lives only while the
// tool is active and may be null even then, which is why its users test it.
void LandEditorWaterTool::SetActive(bool bActive)
{
    m_bActive = bActive;
    m_Action = kAction_None;
    // With both states forgotten, a button already held on activation counts as newly pressed at
    // the next UpdateInput.
    m_bDrawWas = m_bEraseWas = false;
    LandEditorMeter* pMeter = LandEditorMeter::GetInstance();
    if (!bActive)
    {
        m_pWaterBox.reset();
        if (pMeter)
            pMeter->Release();
        return;
    }
    if (!m_pWaterBox)
        m_pWaterBox = HudViews::MakeMesh("WhiteSquare", kCursorLayer);
    if (m_pWaterBox)
    {
        SetQuadColour(m_pWaterBox.get(), ActionColour(kAction_Add));
        m_pWaterBox->SetVisible(false);
    }
    if (pMeter)
        pMeter->SetState(LandEditorMeter::kState_Water);
}

void LandEditorWaterTool::SetCursor(float x, float y)
{
    m_afCursor[0] = x;
    m_afCursor[1] = y;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float W = pLand ? pLand->GetWorldWidth() : kWaterWidth;
    const float H = pLand ? pLand->GetWorldHeight() : kWaterHeight;
    // std::clamp would let a NaN through, so a coordinate that is not finite becomes 0 before it
    // can reach the quad or the grid.
    m_afCorner[0] = std::isfinite(x) ? std::clamp(x, 0.0f, W) : 0.0f;
    m_afCorner[1] = std::isfinite(y) ? std::clamp(y, 0.0f, H) : 0.0f;
}

// Gives the nearest cell by rounding halves up, so 2.5 becomes 3 and -0.6 becomes -1. The
// half-cell shift of odd rows is not considered, so a box has the same column range in each of its
// rows.
void LandEditorWaterTool::WorldToGrid(float x, float y, int32_t* pnColumn, int32_t* pnRow)
{
    const float fScale = DynamicWaterMan::GetScale();
    // The clamp to a million either way in the casts below keeps the values within int32_t, since
    // converting a float outside that range is undefined. The result may still lie off the grid,
    // and EndWaterBox limits it.
    const float wx = DynamicWaterMan::WorldToWaterX(x) / DynamicWaterMan::kFillSpacing;
    const float wy = y / fScale / DynamicWaterMan::kFillRowSpacing;
    *pnColumn = static_cast<int32_t>(std::floor(std::clamp(wx, -1.0e6f, 1.0e6f) + 0.5f));
    *pnRow = static_cast<int32_t>(std::floor(std::clamp(wy, -1.0e6f, 1.0e6f) + 0.5f));
}

void LandEditorWaterTool::Update()
{
    if (m_Action != kAction_Add && m_Action != kAction_Delete && m_Action != kAction_None)
        QOR_CHECK(false, "false && \"unhandled action in LandEditorWaterTool::Update()\"");
    if (m_pWaterBox && m_Action != kAction_None)
    {
        // The quad is placed by its centre and sized by absolute differences, so a drag in any
        // direction works: from (10, 40) to (30, 20) it sits at (20, 30) with a scale of 20 by 20.
        const float cx = 0.5f * (m_afStart[0] + m_afCorner[0]), cy = 0.5f * (m_afStart[1] + m_afCorner[1]);
        m_pWaterBox->SetPosition({cx, cy, kBoxDepth});
        m_pWaterBox->SetScale(
            {std::fabs(m_afCorner[0] - m_afStart[0]), std::fabs(m_afCorner[1] - m_afStart[1]), 1.0f});
    }
    const DynamicWaterMan* pDWM = DynamicWaterMan::GetInstance();
    // The share of the editor's drop limit in use. The meter shows what is left, so a quarter used
    // reads 0.75, and a count above the limit reads 0 instead of going negative.
    m_fWaterUsed = pDWM ? static_cast<float>(pDWM->GetNumDrops()) / static_cast<float>(DynamicWaterMan::kEditorMaxDrops)
                        : 0.0f;
    if (LandEditorMeter* pMeter = LandEditorMeter::GetInstance())
        pMeter->SetValue(std::clamp(1.0f - m_fWaterUsed, 0.0f, 1.0f));
}

// Returns true only in the step in which a release applied a box, so cancelling returns false.
// Pressing the other button cancels, and since a box begins only on a fresh press, the button
// still held cannot start another one.
bool LandEditorWaterTool::UpdateInput(bool bDraw, bool bErase)
{
    // The presses must be worked out before the previous states are overwritten. If both buttons
    // go down in one step while idle, "Draw" wins.
    const bool bDrawPressed = bDraw && !m_bDrawWas, bErasePressed = bErase && !m_bEraseWas;
    m_bDrawWas = bDraw;
    m_bEraseWas = bErase;
    switch (m_Action)
    {
    case kAction_None:
        if (bDrawPressed)
            BeginWaterBox(kAction_Add);
        else if (bErasePressed)
            BeginWaterBox(kAction_Delete);
        return false;
    case kAction_Add:
        // The cancel is tested before the release, so letting go of "Draw" in the same step as
        // "Erase" goes down discards the box.
        if (bErasePressed)
            CancelWaterBox();
        else if (!bDraw)
        {
            EndWaterBox();
            return true;
        }
        return false;
    case kAction_Delete:
        if (bDrawPressed)
            CancelWaterBox();
        else if (!bErase)
        {
            EndWaterBox();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void LandEditorWaterTool::BeginWaterBox(int32_t nAction)
{
    if (!QOR_CHECK(m_Action == kAction_None, "m_Action == kAction_None") ||
        !QOR_CHECK(nAction == kAction_Add || nAction == kAction_Delete,
                   "(Action == kAction_Add) || (Action == kAction_Delete)"))
        return;
    // The start is the clamped corner and not the raw cursor, so a drag begun outside the
    // landscape starts on its edge.
    m_afStart[0] = m_afCorner[0];
    m_afStart[1] = m_afCorner[1];
    m_Action = nAction;
    if (m_pWaterBox)
    {
        SetQuadColour(m_pWaterBox.get(), ActionColour(nAction));
        m_pWaterBox->SetVisible(true);
    }
}

void LandEditorWaterTool::CancelWaterBox()
{
    m_Action = kAction_None;
    if (m_pWaterBox)
        m_pWaterBox->SetVisible(false);
}

void LandEditorWaterTool::EndWaterBox()
{
    if (!QOR_CHECK(m_Action == kAction_Add || m_Action == kAction_Delete,
                   "false && \"Invalid action state in LandEditorWaterTool::EndWaterBox()\""))
        return;
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // Both corners are converted only now, on release. A click without movement gives the same
    // cell twice and so a box of one cell.
    WorldToGrid(m_afStart[0], m_afStart[1], &c0, &r0);
    WorldToGrid(m_afCorner[0], m_afCorner[1], &c1, &r1);
    // The grid's own cells only: a corner on the landscape's edge may round
    // one cell past it.
    const int32_t nFirstColumn = std::clamp(std::min(c0, c1), 0, kMaxColumn);
    // Minimum and maximum make the drag's direction irrelevant: corners at columns 9 and 4 give 4
    // to 9, both included.
    const int32_t nLastColumn = std::clamp(std::max(c0, c1), 0, kMaxColumn);
    const int32_t nFirstRow = std::clamp(std::min(r0, r1), 0, kMaxRow);
    const int32_t nLastRow = std::clamp(std::max(r0, r1), 0, kMaxRow);
    if (m_Action == kAction_Add)
        ApplyAdd(nFirstRow, nLastRow, nFirstColumn, nLastColumn);
    else
        ApplyDelete(nFirstRow, nLastRow, nFirstColumn, nLastColumn);
    // Ends the action and hides the quad; the box has already been applied, so nothing is undone
    // here.
    CancelWaterBox();
}

// Pours only the new cells and records them as one box. Where a row already holds columns 4-6, a
// drag over 2-10 stores 2-3 and 7-10 for it, so a box may have several ranges in one row, or none
// if all its cells were taken.
void LandEditorWaterTool::ApplyAdd(int32_t nFirstRow, int32_t nLastRow, int32_t nFirstColumn, int32_t nLastColumn)
{
    WaterBox box;
    box.nFirstRow = nFirstRow;
    box.nLastRow = nLastRow;
    box.nFirstColumn = nFirstColumn;
    box.nLastColumn = nLastColumn;
    // Each row of the box less what the boxes already hold in that row:
    // no cell is poured twice.
    std::vector<std::pair<int32_t, int32_t>> taken, left;
    for (int32_t r = nFirstRow; r <= nLastRow; ++r)
    {
        taken.clear();
        for (const WaterBox& rOther : m_WaterList)
        {
            // The box's row bounds let whole boxes be passed over before their rows are searched.
            if (rOther.nFirstRow > r || rOther.nLastRow < r)
                continue;
            for (const WaterRow& rRow : rOther.m_RowList)
                if (rRow.nRow == r && rRow.nFirstColumn <= nLastColumn && rRow.nLastColumn >= nFirstColumn)
                    taken.push_back({rRow.nFirstColumn, rRow.nLastColumn});
        }
        left.clear();
        Subtract(nFirstColumn, nLastColumn, taken, &left);
        for (const auto& part : left)
            box.m_RowList.push_back({r, part.first, part.second});
    }
    // The box is poured before it is moved into the list, as the move leaves the local one without
    // its rows.
    AddBoxWater(box);
    m_WaterList.push_back(std::move(box));
}

// Cuts the rectangle out of every box it meets, then removes the same cells from the live water.
// Deleting 4-6 from a row of 2-10 keeps 2-3 in the box, removes 4-6 and puts 7-10 into a box of
// its own. The outer bounds of a cut box are not shrunk, and a box left without rows stays until
// Compact.
void LandEditorWaterTool::ApplyDelete(int32_t nFirstRow, int32_t nLastRow, int32_t nFirstColumn,
                                      int32_t nLastColumn)
{
    std::vector<WaterRow> removed;
    // New boxes wait here because adding to m_WaterList inside the loop could reallocate it and
    // invalidate the reference being worked on.
    std::vector<WaterBox> split;
    for (WaterBox& rBox : m_WaterList)
    {
        if (rBox.nFirstRow > nLastRow || rBox.nLastRow < nFirstRow || rBox.nFirstColumn > nLastColumn ||
            rBox.nLastColumn < nFirstColumn)
            continue;
        std::vector<WaterRow> kept;
        kept.reserve(rBox.m_RowList.size());
        for (const WaterRow& rRow : rBox.m_RowList)
        {
            if (rRow.nRow < nFirstRow || rRow.nRow > nLastRow || rRow.nFirstColumn > nLastColumn ||
                rRow.nLastColumn < nFirstColumn)
            {
                kept.push_back(rRow);
                continue;
            }
            // The overlap of the row and the rectangle; it is never empty here, since rows that
            // miss the rectangle were kept whole above.
            const int32_t a = std::max(rRow.nFirstColumn, nFirstColumn), b = std::min(rRow.nLastColumn, nLastColumn);
            removed.push_back({rRow.nRow, a, b});
            if (rRow.nFirstColumn < a)
                kept.push_back({rRow.nRow, rRow.nFirstColumn, a - 1});
            if (rRow.nLastColumn > b)
            {
                const WaterRow right{rRow.nRow, b + 1, rRow.nLastColumn};
                if (rRow.nFirstColumn < a)
                {
                    // Cut in the middle: the right part is a box of its own.
                    WaterBox part;
                    part.nFirstRow = part.nLastRow = right.nRow;
                    part.nFirstColumn = right.nFirstColumn;
                    part.nLastColumn = right.nLastColumn;
                    part.m_RowList.push_back(right);
                    split.push_back(std::move(part));
                }
                else
                    kept.push_back(right);
            }
        }
        rBox.m_RowList = std::move(kept);
    }
    for (WaterBox& rPart : split)
        m_WaterList.push_back(std::move(rPart));
    DynamicWaterMan* pDWM = DynamicWaterMan::GetInstance();
    // The record has already been changed at this point, so without a water manager only the live
    // removal is skipped.
    if (!QOR_CHECK(pDWM, "pDWM"))
        return;
    for (const WaterRow& rRow : removed)
    {
        float x0 = 0.0f, x1 = 0.0f, y = 0.0f;
        GridToWater(rRow.nFirstColumn, rRow.nRow, &x0, &y);
        GridToWater(rRow.nLastColumn, rRow.nRow, &x1, &y);
        pDWM->RemoveWaterInRow(x0, x1, y);
    }
}

void LandEditorWaterTool::SetBoxes(const std::vector<WaterBox>& boxes)
{
    m_WaterList = boxes;
    // The list is taken over even without a water manager; testing here keeps RebuildWater's own
    // check from reporting that case.
    if (DynamicWaterMan::GetInstance())
        RebuildWater();
}

void LandEditorWaterTool::Compact()
{
    m_WaterList.erase(std::remove_if(m_WaterList.begin(), m_WaterList.end(),
                                     [](const WaterBox& rBox) { return rBox.m_RowList.empty(); }),
                      m_WaterList.end());
}

// Looks at the rows and not at the list's size, because boxes emptied by a delete can remain in
// the list.
bool LandEditorWaterTool::HasWater() const
{
    for (const WaterBox& rBox : m_WaterList)
        if (!rBox.m_RowList.empty())
            return true;
    return false;
}

void LandEditorWaterTool::RebuildWater() const
{
    DynamicWaterMan* pDWM = DynamicWaterMan::GetInstance();
    if (!QOR_CHECK(pDWM, "pDWM"))
        return;
    // The old water has to go first, or the cells of the list would be poured on top of it.
    pDWM->Reset();
    for (const WaterBox& rBox : m_WaterList)
        AddBoxWater(rBox);
}

void LandEditorWaterTool::AddBoxWater(const WaterBox& rBox) const
{
    DynamicWaterMan* pDWM = DynamicWaterMan::GetInstance();
    if (!QOR_CHECK(pDWM, "pDWM"))
        return;
    for (const WaterRow& rRow : rBox.m_RowList)
    {
        float x0 = 0.0f, x1 = 0.0f, y = 0.0f;
        GridToWater(rRow.nFirstColumn, rRow.nRow, &x0, &y);
        GridToWater(rRow.nLastColumn, rRow.nRow, &x1, &y);
        // The line steps one cell width at a time from its start, and the
        // steps' rounding can pass the last cell's exact position: the end
        // is widened by half a cell so that the last cell is poured and no
        // further one.
        pDWM->FillLine(x0, x1 + 0.5f * DynamicWaterMan::kFillSpacing, y);
    }
}

// The layout is the box count, then for each box its four bounds, its row count and three values
// per row, all 32-bit. Read takes them in the same order, so the two must change together.
void LandEditorWaterTool::Write(std::vector<uint8_t>* pOut)
{
    using namespace UserLandscapeBytes;
    // Must come before the count is written, so that the count matches the boxes that follow and
    // none of them is without rows.
    Compact();
    PutU32(pOut, static_cast<uint32_t>(m_WaterList.size()));
    for (const WaterBox& rBox : m_WaterList)
    {
        QOR_CHECK(rBox.m_RowList.size() != 0, "m_RowList.size() != 0");
        PutI32(pOut, rBox.nFirstRow);
        PutI32(pOut, rBox.nLastRow);
        PutI32(pOut, rBox.nFirstColumn);
        PutI32(pOut, rBox.nLastColumn);
        PutU32(pOut, static_cast<uint32_t>(rBox.m_RowList.size()));
        for (const WaterRow& rRow : rBox.m_RowList)
        {
            PutI32(pOut, rRow.nRow);
            PutI32(pOut, rRow.nFirstColumn);
            PutI32(pOut, rRow.nLastColumn);
        }
    }
}

// Replaces the list from a file's bytes. On failure the reason is stored if the caller gave a
// place for it, and the list holds just the boxes completed before the fault.
HRESULT LandEditorWaterTool::Read(XBoundedReader& rReader, std::string* pReason)
{
    auto fail = [pReason](const char* pszReason) {
        if (pReason)
            *pReason = pszReason;
        return E_FAIL;
    };
    m_WaterList.clear();
    const uint32_t uBoxes = rReader.U32();
    if (!rReader.Ok())
        return fail("the water block is cut short");
    // Every box needs at least its header, which bounds the count by the bytes left. Dividing
    // those bytes avoids a product of count and size that could overflow.
    if (uBoxes > rReader.Remaining() / kBoxHeaderBytes)
        return fail("the water box count is more than the file holds");
    for (uint32_t b = 0; b < uBoxes; ++b)
    {
        WaterBox box;
        box.nFirstRow = static_cast<int32_t>(rReader.U32());
        box.nLastRow = static_cast<int32_t>(rReader.U32());
        box.nFirstColumn = static_cast<int32_t>(rReader.U32());
        box.nLastColumn = static_cast<int32_t>(rReader.U32());
        const uint32_t uRows = rReader.U32();
        if (!rReader.Ok())
            return fail("a water box is cut short");
        // Tested before the reserve below, so a damaged count cannot ask for more rows than the
        // remaining bytes could describe.
        if (uRows > rReader.Remaining() / kRowBytes)
            return fail("a water box's row count is more than the file holds");
        box.m_RowList.reserve(uRows);
        for (uint32_t r = 0; r < uRows; ++r)
        {
            WaterRow row;
            row.nRow = static_cast<int32_t>(rReader.U32());
            row.nFirstColumn = static_cast<int32_t>(rReader.U32());
            row.nLastColumn = static_cast<int32_t>(rReader.U32());
            if (!rReader.Ok())
                return fail("a water row is cut short");
            // The rows are poured cell by cell: one outside the landscape
            // would pour along a line of any length.
            if (row.nRow < 0 || row.nRow > kMaxRow || row.nFirstColumn < 0 || row.nLastColumn > kMaxColumn ||
                row.nFirstColumn > row.nLastColumn)
                return fail("a water row lies outside the landscape");
            box.m_RowList.push_back(row);
        }
        m_WaterList.push_back(std::move(box));
    }
    // A box with a row count of 0 is accepted above and dropped here.
    Compact();
    return S_OK;
}
