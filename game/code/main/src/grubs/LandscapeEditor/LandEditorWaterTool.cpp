#include "grubs/LandscapeEditor/LandEditorWaterTool.h"

#include <algorithm>
#include <utility>

#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/World/DynamicWaterMan.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace
{
// The water's extent in water units.
constexpr float kWaterWidth = 768.0f;
constexpr float kWaterHeight = 384.0f;
} // namespace

const int32_t LandEditorWaterTool::kMaxRow = static_cast<int32_t>(kWaterHeight / DynamicWaterMan::kFillRowSpacing);
const int32_t LandEditorWaterTool::kMaxColumn = static_cast<int32_t>(kWaterWidth / DynamicWaterMan::kFillSpacing);

void LandEditorWaterTool::GridToWater(int32_t nColumn, int32_t nRow, float* pfX, float* pfY)
{
    const float fColumn = static_cast<float>(nColumn) + ((nRow & 1) ? 0.5f : 0.0f);
    *pfX = DynamicWaterMan::kFillSpacing * fColumn;
    *pfY = DynamicWaterMan::kFillRowSpacing * static_cast<float>(nRow);
}

void LandEditorWaterTool::Reset()
{
    m_WaterList.clear();
    if (DynamicWaterMan* pDWM = DynamicWaterMan::GetInstance())
        pDWM->Reset();
}

void LandEditorWaterTool::Compact()
{
    m_WaterList.erase(std::remove_if(m_WaterList.begin(), m_WaterList.end(),
                                     [](const WaterBox& rBox) { return rBox.m_RowList.empty(); }),
                      m_WaterList.end());
}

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
    pDWM->Reset();
    for (const WaterBox& rBox : m_WaterList)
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

void LandEditorWaterTool::Write(std::vector<uint8_t>* pOut)
{
    using namespace UserLandscapeBytes;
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
    Compact();
    return S_OK;
}
