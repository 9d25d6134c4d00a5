/*
 * Turns column runs into one edit of the live landscape, bracketed by Begin and Commit. ApplyRun
 * paints the height maps at once but only stages the collision spans, so picture and collision
 * differ until Commit has written the spans. Each changed column is noted once in a flag array and
 * a list, and Commit walks that list to refresh masks and clear the flags for the next edit. The
 * static helpers give map size, pixel positions and stroke limits without an open edit.
 */
#include "grubs/LandscapeEditor/LandEditorTerrainEdit.h"

#include <algorithm>
#include <cmath>

#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"

namespace
{
// Pixels an island keeps clear at its sides and top.
constexpr int32_t kIslandMargin = 4;

// A zero or negative scale falls back to 2 pixels a unit, the same result as the 0.5 the callers
// pass without a landscape.
float PixelsPerWorld(float fWorldPerPixel)
{
    return fWorldPerPixel > 0.0f ? 1.0f / fWorldPerPixel : 2.0f;
}

// Rounds down for negatives too: -0.25 gives -1, where a plain cast would give 0 and pull
// positions left of the map onto column 0.
int32_t FloorToInt(float f)
{
    // Far outside the map either way is as good as the map's edge plus a
    // margin; no float beyond an int's range reaches the conversion.
    const float fClamped = std::clamp(f, -1.0e6f, 1.0e6f);
    return static_cast<int32_t>(std::floor(fClamped));
}
} // namespace

int32_t LandEditorTerrainEdit::MapWidth()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // The cap keeps every column ApplyRun accepts inside m_abTouched and m_auTouched, which hold
    // kMaxColumns entries.
    return pLand && pLand->GetWidth() > 0 ? std::min(pLand->GetWidth(), kMaxColumns) : BaseLandscape::kDefaultWidth;
}

int32_t LandEditorTerrainEdit::MapHeight()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->GetHeight() > 0 ? pLand->GetHeight() : BaseLandscape::kDefaultHeight;
}

int32_t LandEditorTerrainEdit::WorldToColumn(float x)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float s = PixelsPerWorld(pLand ? pLand->GetWorldPerPixelX() : 0.5f);
    // Nearest column, not clamped: at 0.5 units a pixel, x = 10.3 gives floor(20.6 + 0.5) = 21.
    // Positions off the map give columns off the map, which ApplyRun turns away.
    return FloorToInt(x * s + 0.5f);
}

int32_t LandEditorTerrainEdit::WorldToRow(float y)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float s = PixelsPerWorld(pLand ? pLand->GetWorldPerPixelY() : 0.5f);
    // World y grows upwards and rows downwards. With 768 rows at 0.5 units a pixel, y = 100 gives
    // 768 - 200 = 568, and y = 0 gives 768, one past the last row.
    return MapHeight() - FloorToInt(y * s + 0.5f);
}

LandEditorLimits LandEditorTerrainEdit::StrokeLimits(bool bCavern)
{
    const int32_t W = MapWidth(), H = MapHeight();
    if (bCavern)
        return {0, W - 1, 0, H - 1};
    // On a 1536 by 768 map this is columns 4 to 1531 and rows 4 to 767; the bottom has no margin.
    return {kIslandMargin, W - 1 - kIslandMargin, kIslandMargin, H - 1};
}

bool LandEditorTerrainEdit::Begin()
{
    m_pLand = BaseLandscape::GetInstance();
    m_pLand3D = Landscape3D::GetSelf();
    m_nTouched = 0;
    m_bSpansStaged = false;
    if (!m_pLand || !m_pLand->GetCollisionMap().CheckUpdateRoom())
    {
        // A null m_pLand marks the edit as closed, and ApplyRun and Commit then do nothing.
        m_pLand = nullptr;
        return false;
    }
    return true;
}

void LandEditorTerrainEdit::ApplyRun(int32_t x, int32_t yTop, int32_t yBottom, LandEditorRunOp eOp)
{
    if (!m_pLand)
        return;
    const int32_t H = MapHeight();
    if (x < 0 || x >= MapWidth() || yBottom < 0 || yTop >= H)
        return;
    // A run partly outside is cut, not refused: rows -5 to 3 become 0 to 3. The test after the
    // clamps drops runs given upside down.
    yTop = std::max(yTop, 0);
    yBottom = std::min(yBottom, H - 1);
    if (yTop > yBottom)
        return;
    SpanArray& rSpans = m_pLand->GetCollisionMap();
    switch (eOp)
    {
    case LandEditorRunOp::AddLand:
        if (m_pLand3D)
            m_pLand3D->DrawColumn(x, yTop, yBottom, Landscape3D::kDraw_AddLand);
        rSpans.AddSpan(x, yTop, yBottom);
        m_bSpansStaged = true;
        break;
    case LandEditorRunOp::AddBackground:
        if (m_pLand3D)
            m_pLand3D->DrawColumn(x, yTop, yBottom, Landscape3D::kDraw_AddBackground);
        // No span is staged, yet the column still counts as touched below, so Commit refreshes its
        // mask and reports success without calling CommitUpdates.
        break;
    case LandEditorRunOp::PushBack:
    case LandEditorRunOp::Erase:
        if (m_pLand3D)
            m_pLand3D->DrawColumn(x, yTop, yBottom,
                                  eOp == LandEditorRunOp::PushBack ? Landscape3D::kDraw_PushBack
                                                                   : Landscape3D::kDraw_Erase);
        // The editor's erasers take indestructible land too: it is the
        // player's own.
        rSpans.RemoveSpan(x, yTop, yBottom, true);
        m_bSpansStaged = true;
        break;
    case LandEditorRunOp::Indestructible:
    case LandEditorRunOp::Destructible:
        rSpans.SetSpanElementRows(x, yTop, yBottom, eOp == LandEditorRunOp::Indestructible);
        m_bSpansStaged = true;
        break;
    case LandEditorRunOp::FillBackground:
    case LandEditorRunOp::ClearBackground:
        if (m_pLand3D && m_pLand3D->GetFrontMap())
        {
            const uint16_t uValue = eOp == LandEditorRunOp::FillBackground
                                        ? static_cast<uint16_t>(m_pLand3D->GetBackLayerValue())
                                        : uint16_t{0};
            // The front map is stored bottom row first, so collision row y lies at map row
            // kMapHeight - 1 - y.
            uint16_t* pFront = m_pLand3D->GetFrontMap();
            for (int32_t y = yTop; y <= yBottom; ++y)
                pFront[static_cast<size_t>(Landscape3D::kMapHeight - 1 - y) * Landscape3D::kMapWidth + x] = uValue;
            // The sections the run crosses, as DrawColumn marks them.
            for (int32_t sy = (Landscape3D::kMapHeight - 1 - yTop) / Landscape3D::kSectionPixels;
                 sy >= (Landscape3D::kMapHeight - 1 - yBottom) / Landscape3D::kSectionPixels; --sy)
                m_pLand3D->MarkSectionDirty(sy, x / Landscape3D::kSectionPixels);
        }
        break;
    }
    // The flag lets several runs share a column with one list entry, so the list cannot outgrow
    // its array.
    if (!m_abTouched[x])
    {
        m_abTouched[x] = 1;
        m_auTouched[m_nTouched++] = static_cast<uint16_t>(x);
    }
}

bool LandEditorTerrainEdit::Commit()
{
    if (!m_pLand)
        return false;
    SpanArray& rSpans = m_pLand->GetCollisionMap();
    bool bCommitted = m_nTouched != 0;
    // CommitUpdates stands left of the && so that it runs whatever bCommitted holds.
    if (m_bSpansStaged)
        bCommitted = rSpans.CommitUpdates() && bCommitted;
    // Runs after the commit because the masks are derived from the spans passed in.
    for (uint32_t i = 0; i < m_nTouched; ++i)
    {
        const int32_t x = m_auTouched[i];
        if (m_pLand3D)
            m_pLand3D->UpdateColumnMask(x, &rSpans);
        m_abTouched[x] = 0;
    }
    // Depends on touched columns, not on bCommitted: the height maps were painted in ApplyRun even
    // if the spans are refused here.
    if (m_nTouched)
    {
        g_bLandscapeChanged = true;
        g_bObstructionMapDirty = true;
    }
    m_nTouched = 0;
    m_bSpansStaged = false;
    m_pLand = nullptr;
    m_pLand3D = nullptr;
    return bCommitted;
}
