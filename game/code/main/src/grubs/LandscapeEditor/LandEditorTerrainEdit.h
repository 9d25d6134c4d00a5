// One change of the editor's terrain (a brush stroke, a line or a fill) as
// a single staged edit of the landscape: every column run paints the visual
// landscape's height maps once (Landscape3D::DrawColumn marks each section
// it crosses once per run) and stages its collision-span edit; Commit then
// writes all staged columns in one CommitUpdates and recomputes the
// indestructible mask of every touched column once.
//
// A map already fuller than the span array's usable nodes refuses the
// commit; Begin asks first, so that a refused edit paints nothing and the
// height maps never disagree with the collision map.
//
// Pixel rows here are the collision map's: row 0 at the top.
#pragma once

#include <cstdint>

class BaseLandscape;
class Landscape3D;

// What a column run does.
enum class LandEditorRunOp : uint8_t
{
    AddLand,        // land level, span added
    AddBackground,  // background level where nothing shows, spans unchanged
    PushBack,       // lowered to the background level, span removed
    Erase,          // height 0, span removed
    Indestructible, // the land's element made indestructible
    Destructible,   // and back
    FillBackground, // height maps only: the background level
    ClearBackground // height maps only: 0
};

// The pixel limits a stroke or a fill may touch (inclusive): the whole map
// for a cavern; an island keeps 4 pixels clear at its sides and its top.
struct LandEditorLimits
{
    int32_t nMinColumn;
    int32_t nMaxColumn;
    int32_t nMinRow;
    int32_t nMaxRow;
};

class LandEditorTerrainEdit
{
public:
    // The map's width and height in pixels (1536 by 768 without a landscape).
    static int32_t MapWidth();
    static int32_t MapHeight();
    // World to pixel as the editor's tools count: column floor(x * s + 0.5),
    // row height - floor(y * s + 0.5).
    static int32_t WorldToColumn(float x);
    static int32_t WorldToRow(float y);
    // The brush's and the line's limits; the fill keeps its own upper
    // column (LandEditorFloodfillTool).
    static LandEditorLimits StrokeLimits(bool bCavern);

    // Starts an edit of the live landscape: false when there is none or its
    // collision map holds more nodes than an edit may grow from (nothing
    // may be painted then).
    bool Begin();
    // One run of column x, rows yTop to yBottom inclusive (clipped to the
    // map).
    void ApplyRun(int32_t x, int32_t yTop, int32_t yBottom, LandEditorRunOp eOp);
    // Commits the staged spans, recomputes the touched columns' masks and
    // marks the landscape changed; false when nothing was touched or the
    // commit was refused.
    bool Commit();
    bool IsOpen() const { return m_pLand != nullptr; }
    uint32_t GetNumTouchedColumns() const { return m_nTouched; }

private:
    static constexpr int32_t kMaxColumns = 1536;

    BaseLandscape* m_pLand = nullptr;
    Landscape3D* m_pLand3D = nullptr;
    uint8_t m_abTouched[kMaxColumns] = {};
    uint16_t m_auTouched[kMaxColumns] = {};
    uint32_t m_nTouched = 0;
    bool m_bSpansStaged = false;
};
