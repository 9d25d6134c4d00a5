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
#include <memory>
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

class HudMeshView;

// The editor's water tool: the player drags boxes over the landscape; an
// add box fills the cells of its rows that no earlier box holds, a delete
// box takes its cells out of every box (a row it cuts in the middle keeps
// its left part, and its right part becomes a box of its own). The boxes
// are the exact record of the water: they are saved, kept by undo and
// poured again after a load.
class LandEditorWaterTool
{
public:
    enum Action : int32_t
    {
        kAction_Add = 0,
        kAction_Delete = 1,
        kAction_None = 2,
    };

    // The last row and column of the grid inside the landscape (768 by 384
    // water units).
    static const int32_t kMaxRow;
    static const int32_t kMaxColumn;
    // Bytes of a box record before its rows, and of a row.
    static constexpr uint32_t kBoxHeaderBytes = 20;
    static constexpr uint32_t kRowBytes = 12;

    LandEditorWaterTool();
    ~LandEditorWaterTool();
    LandEditorWaterTool(const LandEditorWaterTool& rOther);
    LandEditorWaterTool& operator=(const LandEditorWaterTool& rOther);
    LandEditorWaterTool(LandEditorWaterTool&& rOther) noexcept;
    LandEditorWaterTool& operator=(LandEditorWaterTool&& rOther) noexcept;

    // On: the box's quad (hidden) and the meter in its water state; off:
    // both released, any open box dropped.
    void SetActive(bool bActive);
    bool IsActive() const { return m_bActive; }
    // The cursor in world units; the box's corner is it, clamped to the
    // landscape.
    void SetCursor(float x, float y);
    // One frame: the open box's quad follows the corners, and the water in
    // use goes to the meter.
    void Update();
    // The buttons' states this frame: "Draw" goes down, an add box begins,
    // "Erase" a delete box; the box ends when its button comes up, and the
    // other button going down cancels it. True when a box was applied (the
    // editor keeps an undo step).
    bool UpdateInput(bool bDraw, bool bErase);
    void BeginWaterBox(int32_t nAction);
    void EndWaterBox();
    // Drops the open box; no water changes.
    void CancelWaterBox();
    int32_t GetAction() const { return m_Action; }
    // Particles in use over the editor's 2000.
    float GetWaterUsed() const { return m_fWaterUsed; }
    // The grid cell of a world point.
    static void WorldToGrid(float x, float y, int32_t* pnColumn, int32_t* pnRow);
    // An undo snapshot's boxes: taken, and the water poured again.
    void SetBoxes(const std::vector<WaterBox>& boxes);
    // The boxes taken without pouring (a loaded file pours them after its
    // terrain is painted).
    void SetBoxesOnly(const std::vector<WaterBox>& boxes) { m_WaterList = boxes; }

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
    void AddBoxWater(const WaterBox& rBox) const;
    void ApplyAdd(int32_t nFirstRow, int32_t nLastRow, int32_t nFirstColumn, int32_t nLastColumn);
    void ApplyDelete(int32_t nFirstRow, int32_t nLastRow, int32_t nFirstColumn, int32_t nLastColumn);

    bool m_bActive = false;
    int32_t m_Action = kAction_None;
    float m_fWaterUsed = 0.0f;
    float m_afCorner[2] = {0.0f, 0.0f};
    float m_afCursor[2] = {0.0f, 0.0f};
    float m_afStart[2] = {0.0f, 0.0f};
    bool m_bDrawWas = false;
    bool m_bEraseWas = false;
    std::vector<WaterBox> m_WaterList;
    std::unique_ptr<HudMeshView> m_pWaterBox;
};
