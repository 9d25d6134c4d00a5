// The water of a user landscape: the exact record of which cells of the
// editor's water grid were filled, as a list of boxes made of rows, so that
// the water can be saved in the user landscape file, read back and poured
// into the dynamic water again (the editor after a load, the landscape
// chooser's preview).
//
// The water grid: rows are numbered upwards from 0 at the bottom of the
// landscape, one fill-row spacing of the dynamic water apart; on even rows
// cell c lies c fill spacings from the left edge, on odd rows half a
// spacing further right. Rows and columns outside the landscape are never
// stored: a file holding one is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/XTypes.h"

class XBoundedReader;

struct WaterRow
{
    int32_t nRow;
    int32_t nFirstColumn;
    int32_t nLastColumn; // inclusive
};

struct WaterBox
{
    int32_t nFirstRow = 0;
    int32_t nLastRow = 0;
    int32_t nFirstColumn = 0;
    int32_t nLastColumn = 0;
    // Sorted by row; a row may appear several times with disjoint columns.
    std::vector<WaterRow> m_RowList;
};

class LandEditorWaterTool
{
public:
    // The last row and column of the grid inside the landscape (768 by 384
    // water units).
    static const int32_t kMaxRow;
    static const int32_t kMaxColumn;
    // Bytes of a box record before its rows, and of a row.
    static constexpr uint32_t kBoxHeaderBytes = 20;
    static constexpr uint32_t kRowBytes = 12;

    // Discards every box and clears the dynamic water (when there is one).
    void Reset();
    // Drops the boxes whose row list is empty.
    void Compact();
    // Clears the dynamic water and adds the water of every row of every box
    // again; nothing without the dynamic water ("pDWM" reported).
    void RebuildWater() const;

    const std::vector<WaterBox>& GetBoxes() const { return m_WaterList; }
    void AddBox(const WaterBox& rBox) { m_WaterList.push_back(rBox); }
    bool HasWater() const;

    // The file block: compacts, then the box count and each box's bounds,
    // row count and rows.
    void Write(std::vector<uint8_t>* pOut);
    // Reads the block into an empty list (boxes already held are discarded
    // first). A block that does not read whole (cut short, a box or row
    // count beyond the bytes left, a row outside the grid or with its
    // columns reversed) gives E_FAIL with the reason and keeps the boxes
    // read so far; on success the empty boxes are dropped.
    HRESULT Read(XBoundedReader& rReader, std::string* pReason);

    // The world position (water units) of a grid cell.
    static void GridToWater(int32_t nColumn, int32_t nRow, float* pfX, float* pfY);

private:
    std::vector<WaterBox> m_WaterList;
};
