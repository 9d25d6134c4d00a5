/*
 * Terrain is held twice: as spans of solid pixels in m_Collision, and as height maps and meshes
 * behind g_pLodLand, which may be null. Carving and adding convert world units to pixels, change
 * the spans first, then have the visual landscape follow, and most of them raise the two global
 * change flags for readers elsewhere. InitLandscape has to run before the conversions mean
 * anything, since it sets the sizes and scale factors they use. Snapshots store the height-map
 * block followed by the spans, and the last group of methods derives either representation from
 * the other.
 */
#include "landscape/BaseLandscape.h"

#include <cmath>
#include <cstring>
#include <new>

#include "landscape/LodLand.h"
#include "landscape/Mound.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

bool g_bLandscapeChanged = false;
bool g_bObstructionMapDirty = false;
// InitLandscape and CreateLodLand delete this object, so a factory must hand over one made with
// new. It stays null when no factory is set or the factory returns nothing, and the collision map
// then works alone.
ILodLand* g_pLodLand = nullptr;
BaseLandscape* BaseLandscape::ms_pInstance = nullptr;

namespace
{
LodLandFactory g_pfnLodLandFactory = nullptr;

// Pixel coordinates of world points are kept within this range: far enough
// outside every map that clamped points read as outside, near enough that
// sums of coordinates and radii stay far from the 32-bit limits.
constexpr float kPixelClamp = 1048576.0f;

// Limits come before the cast because converting an out-of-range float to int32_t is undefined.
// The cast then truncates towards zero: 12.9 gives 12, -12.9 gives -12, and 2000000 gives 1048576.
int32_t ClampToPixels(float v)
{
    // NaN is the one value unequal to itself. Both range tests below would be false for it and let
    // it reach the cast.
    if (!(v == v))
        return -static_cast<int32_t>(kPixelClamp);
    if (v < -kPixelClamp)
        v = -kPixelClamp;
    if (v > kPixelClamp)
        v = kPixelClamp;
    return static_cast<int32_t>(v);
}
} // namespace

void SetLodLandFactory(LodLandFactory pfnFactory)
{
    g_pfnLodLandFactory = pfnFactory;
}

LodLandFactory GetLodLandFactory()
{
    return g_pfnLodLandFactory;
}

// The latest landscape constructed becomes the instance. Its sizes and factors stay zero until
// SetDefaultSize runs.
BaseLandscape::BaseLandscape()
{
    ms_pInstance = this;
    std::memset(m_aCraters, 0, sizeof(m_aCraters));
}

BaseLandscape::~BaseLandscape()
{
    // If another landscape was constructed after this one, the pointer belongs to that one and
    // must survive.
    if (ms_pInstance == this)
        ms_pInstance = nullptr;
}

// Needs a non-zero m_fScale, set beforehand, because the factors are divided out of it. A scale of
// 0.5 gives a world of 768 by 384 units, 0.5 units per pixel and 2 pixels per unit.
void BaseLandscape::SetDefaultSize()
{
    m_Width = kDefaultWidth;
    m_Height = kDefaultHeight;
    m_MaxY = m_Height - 1;
    // Clears both land flags, so SetSolidOutside and SetIndestructible have to be called after
    // this.
    m_Flags = 0;
    m_fWorldWidth = m_fScale * static_cast<float>(m_Width);
    m_fWorldHeight = m_fScale * static_cast<float>(m_Height);
    m_fWorldPerPixelX = m_fWorldWidth / static_cast<float>(m_Width);
    m_fWorldPerPixelY = m_fWorldHeight / static_cast<float>(m_Height);
    m_fPixelsPerWorldX = 1.0f / m_fWorldPerPixelX;
    m_fPixelsPerWorldY = 1.0f / m_fWorldPerPixelY;
    // The computer player's chunks are 32 x 16 pixels.
    m_ChunkColumns = static_cast<uint32_t>(m_Width) / 32;
    // The default size gives 1536 / 32 = 48 columns and 768 / 16 = 48 rows.
    m_ChunkRows = static_cast<uint32_t>(m_Height) / 16;
}

// Fills a 5 by 5 table of unit directions scaled by 100, two integers per offset. The pair for
// (gx, gy) starts at 2 * ((gx + 2) * 5 + (2 - gy)) and holds the gy part first. Offset (1, 2) has
// length of about 2.236, so index 30 holds 89 and index 31 holds 44.
void BaseLandscape::BuildNormalGrid()
{
    // A failed allocation leaves the grid null. The loops still run and count k, so the check
    // after them holds either way.
    m_pNormalGrid.reset(new (std::nothrow) int32_t[50]);
    int32_t* pGrid = m_pNormalGrid.get();
    uint32_t k = 0;
    for (int32_t gx = -2; gx <= 2; ++gx)
    {
        for (int32_t gy = 2; gy >= -2; --gy)
        {
            int32_t a = 0;
            int32_t b = 0;
            // The centre offset has length zero and no direction. It keeps the pair 0, 0 instead
            // of dividing by zero.
            if (gx != 0 || gy != 0)
            {
                float l = 1.0f / QorSqrt(static_cast<float>(gx * gx + gy * gy));
                a = static_cast<int32_t>(100.0f * static_cast<float>(gy) * l);
                b = static_cast<int32_t>(100.0f * static_cast<float>(gx) * l);
            }
            if (pGrid)
            {
                pGrid[k] = a;
                pGrid[k + 1] = b;
            }
            k += 2;
        }
    }
    QOR_CHECK(k == 50, "Gone over the normal grid array");
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

// The old visual landscape goes first because CreateLodLand checks that none exists. A scale meant
// for the new landscape must be set before this call, as both the sizes and the visual landscape
// take it from m_fScale.
void BaseLandscape::InitLandscape(bool bSpecial)
{
    QorPrintf("DestroyLandscape3D()\n");
    delete g_pLodLand;
    g_pLodLand = nullptr;
    m_Flags = 0;
    BuildNormalGrid();
    SetDefaultSize();
    CreateLodLand(m_fScale, bSpecial);
}

void BaseLandscape::CreateLodLand(float fScale, bool bSpecial)
{
    QOR_CHECK(g_pLodLand == nullptr, "Creating new landscape while landscape already exists");
    if (!g_pfnLodLandFactory)
        return;
    ILodLand* pLand = g_pfnLodLandFactory();
    if (!pLand)
        return;
    // A second landscape replaces the first rather than leaking it.
    delete g_pLodLand;
    // The scale is handed over before Build, and the global is set before it too, so anything
    // Build reaches through g_pLodLand finds the new object.
    pLand->SetWorldPerPixel(fScale);
    g_pLodLand = pLand;
    pLand->Build(768.0f, 384.0f, 150.0f, bSpecial);
}

void BaseLandscape::SetSolidOutside(bool bSolid)
{
    m_Flags = bSolid ? (m_Flags | kLandFlag_SolidOutside) : (m_Flags & ~kLandFlag_SolidOutside);
}

void BaseLandscape::SetIndestructible(bool bIndestructible)
{
    m_Flags = bIndestructible ? (m_Flags | kLandFlag_Indestructible) : (m_Flags & ~kLandFlag_Indestructible);
}

// --- conversions -------------------------------------------------------------

int32_t BaseLandscape::WorldToPixelX(float x) const
{
    // Floor rounds to the nearest column on both sides of zero. At -1.2 pixels it gives
    // floor(-0.7) = -1, where the cast alone would give 0 and pull an outside point into the map.
    return ClampToPixels(std::floor(x * m_fPixelsPerWorldX + 0.5f));
}

int32_t BaseLandscape::WorldToPixelY(float y) const
{
    // Rows run downward from m_MaxY. With m_MaxY 767, a height of 0 is row 767, a height of 767
    // pixels is row 0, and 800 is row -33, above the map.
    return m_MaxY - ClampToPixels(std::floor(y * m_fPixelsPerWorldY + 0.5f));
}

int32_t BaseLandscape::WorldToPixelLength(float fLength, float fPixelsPerWorld) const
{
    float v = fLength * fPixelsPerWorld;
    // A NaN length becomes 0, not the large negative value ClampToPixels would return. Other
    // lengths are truncated, so 2.9 pixels count as 2.
    return (v == v) ? ClampToPixels(v) : 0;
}

// --- carving -----------------------------------------------------------------

void BaseLandscape::CutCrater(float x, float y, float fRadius)
{
    if (m_Flags & kLandFlag_Indestructible)
        return;
    int32_t cx = WorldToPixelX(x);
    int32_t cy = WorldToPixelY(y);
    int32_t r = WorldToPixelLength(fRadius, m_fPixelsPerWorldX);
    // This test precedes every change, so a refused cut leaves the spans, the visual landscape and
    // the crater records all as they were.
    if (!m_Collision.CheckUpdateRoom())
        return;
    m_Collision.ApplyCircle(cx, cy, r, true, false);
    // The spans are already cut when the visual landscape receives them. The centre is passed in
    // pixels with y counted upward, so row 100 of 768 becomes 668, while the radius stays in world
    // units.
    if (g_pLodLand)
        g_pLodLand->CarveCrater(LandPoint{static_cast<float>(cx), static_cast<float>(m_Height - cy), 0.0f}, fRadius,
                                &m_Collision);
    RecordCrater(x, y, fRadius);
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

// Differs from CutCrater in not testing the indestructible flag, in passing true as the last
// ApplyCircle argument, and in carving the visual landscape without the collision map.
void BaseLandscape::CutCraterForced(float x, float y, float fRadius)
{
    int32_t cx = WorldToPixelX(x);
    int32_t cy = WorldToPixelY(y);
    int32_t r = WorldToPixelLength(fRadius, m_fPixelsPerWorldX);
    if (!m_Collision.CheckUpdateRoom())
        return;
    m_Collision.ApplyCircle(cx, cy, r, true, true);
    if (g_pLodLand)
        g_pLodLand->CarveDisc(LandPoint{static_cast<float>(cx), static_cast<float>(m_Height - cy), 0.0f}, fRadius);
    RecordCrater(x, y, fRadius);
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

// The point is the centre: a width of 10 pixels at column 100 gives x0 = 95 and x1 = 105. The
// bounds may equal the map's width or height, and a mound wholly to one side collapses to zero
// size.
void BaseLandscape::AddMound(float x, float y, float w, float h)
{
    int32_t wPx = WorldToPixelLength(w, m_fPixelsPerWorldX);
    int32_t hPx = WorldToPixelLength(h, m_fPixelsPerWorldY);
    int32_t x0 = WorldToPixelX(x) - wPx / 2;
    int32_t y0 = WorldToPixelY(y) - hPx / 2;
    int32_t x1 = x0 + wPx;
    int32_t y1 = y0 + hPx;
    auto Clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    x0 = Clamp(x0, m_Width);
    x1 = Clamp(x1, m_Width);
    y0 = Clamp(y0, m_Height);
    y1 = Clamp(y1, m_Height);
    // The visual landscape is given the collision map along with the rectangle. Without one, the
    // mound goes straight into the spans.
    if (g_pLodLand)
        g_pLodLand->AddMound(x0, y0, x1, y1, &m_Collision);
    else
        AddMoundToSpans(&m_Collision, x0, y0, x1, y1);
}

void BaseLandscape::AddCircle(float x, float y, float fRadius)
{
    const int32_t cx = WorldToPixelX(x);
    const int32_t cy = WorldToPixelY(y);
    const int32_t r = WorldToPixelLength(fRadius, m_fPixelsPerWorldX);
    // A radius below one pixel truncates to 0 and adds nothing.
    if (r <= 0 || !m_Collision.CheckUpdateRoom())
        return;
    m_Collision.ApplyCircle(cx, cy, r, false, false);
    // Must follow ApplyCircle, since RaiseMapsOver asks the spans which pixels of the square are
    // solid.
    RaiseMapsOver(cx - r, cy - r, cx + r, cy + r);
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

// Height comes before width in the parameters. The rectangle's ends are inclusive, hence the - 1
// below: a width of 5 pixels at column 100 covers 98 to 102.
void BaseLandscape::AddLedge(float x, float y, float fHeight, float fWidth)
{
    const int32_t w = WorldToPixelLength(fWidth, m_fPixelsPerWorldX);
    const int32_t h = WorldToPixelLength(fHeight, m_fPixelsPerWorldY);
    if (w <= 0 || h <= 0 || !m_Collision.CheckUpdateRoom())
        return;
    const int32_t x0 = WorldToPixelX(x) - w / 2;
    const int32_t y0 = WorldToPixelY(y) - h / 2;
    const int32_t x1 = x0 + w - 1;
    int32_t y1 = y0 + h - 1;
    if (y1 > m_Height - 1)
        y1 = m_Height - 1;
    // A ledge wholly above the map has no row to fill.
    if (y1 < 0)
        return;
    m_Collision.ApplyRectangle(x0, y0 < 0 ? 0 : y0, x1, y1, false, false);
    RaiseMapsOver(x0, y0, x1, y1);
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

void BaseLandscape::RaiseMapsOver(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!g_pLodLand || !g_pLodLand->GetFrontMap())
        return;
    uint16_t* pFront = g_pLodLand->GetFrontMap();
    const int32_t nWidth = static_cast<int32_t>(g_pLodLand->GetMapWidth());
    const int32_t nHeight = static_cast<int32_t>(g_pLodLand->GetMapHeight());
    const uint16_t uFront = static_cast<uint16_t>(g_pLodLand->GetFrontLayerValue());
    // Clamped to the visual map's own size, which is read from g_pLodLand and not from m_Width and
    // m_Height.
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 >= nWidth ? nWidth - 1 : x1;
    y1 = y1 >= nHeight ? nHeight - 1 : y1;
    if (x0 > x1 || y0 > y1)
        return;
    // Columns past the span lines are ruled out before IsSolidAt is asked. Cells that are not
    // solid keep their height, so a disc does not raise the corners of its bounding square.
    for (int32_t r = y0; r <= y1; ++r)
        for (int32_t c = x0; c <= x1; ++c)
            if (c < static_cast<int32_t>(m_Collision.GetNumLines()) && m_Collision.IsSolidAt(c, r))
                pFront[static_cast<size_t>(nHeight - 1 - r) * static_cast<size_t>(nWidth) + static_cast<size_t>(c)] = uFront;
    // Mesh regions count at half the map's resolution and from the bottom, so y1 gives the lower
    // bound. On a map 768 high, rows 100 to 109 become 329 to 334, and columns 10 to 21 become 5
    // to 11.
    g_pLodLand->RebuildRegion(x0 / 2, (nHeight - 1 - y1) / 2, x1 / 2 + 1, (nHeight - 1 - y0) / 2 + 1, nullptr);
    g_pLodLand->BuildMesh(0, true);
}

// Changes the spans alone, leaving the visual landscape and the change flags to the caller. A
// start beyond the end is pulled back to it, not swapped: 10 to 5 touches just row 5, and 800 to
// 900 on a map 768 high touches just row 767.
void BaseLandscape::SetColumnRange(bool bRemove, int32_t x, int32_t yStart, int32_t yEnd)
{
    yEnd = yEnd < 0 ? 0 : (yEnd > m_Height - 1 ? m_Height - 1 : yEnd);
    yStart = yStart > yEnd ? yEnd : yStart;
    m_Collision.ApplyRectangle(x, yStart, x, yEnd, bRemove, true);
}

// Clamps like SetColumnRange but also recesses the visual column. The change flags are not raised
// here; CutColumn does that.
void BaseLandscape::RemoveColumnRange(int32_t x, int32_t yStart, int32_t yEnd)
{
    yEnd = yEnd < 0 ? 0 : (yEnd > m_Height - 1 ? m_Height - 1 : yEnd);
    yStart = yStart > yEnd ? yEnd : yStart;
    m_Collision.ApplyRectangle(x, yStart, x, yEnd, true, true);
    if (g_pLodLand)
        g_pLodLand->RecessColumn(x, yStart, yEnd);
}

void BaseLandscape::CutColumn(int32_t x, int32_t a, int32_t b)
{
    RemoveColumnRange(x, a, b);
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

void BaseLandscape::SetElementRange(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible)
{
    if (!m_Collision.CheckUpdateRoom())
        return;
    m_Collision.SetSpanElement(x, yStart, yEnd, bIndestructible);
    // SetSpanElement is paired with an explicit commit here, unlike the ApplyCircle and
    // ApplyRectangle calls in this file.
    m_Collision.CommitUpdates();
}

// --- crater records and the per-step copy --------------------------------

void BaseLandscape::RecordCrater(float x, float y, float fRadius)
{
    // Once the list is full, further craters still cut the land but go unrecorded until the list
    // is cleared.
    if (m_nCraters >= kMaxCraterRecords)
        return;
    m_aCraters[m_nCraters++] = CraterRecord{x, y, fRadius};
    // A new crater marks the whole list unread. If two records were read and a third arrives
    // before the next step, all three stay until they are read again.
    m_bCratersRead = false;
}

// Reading arms the clearing at the next UpdateStepCopy. The pointer leads into the member array,
// so its entries may be overwritten by craters recorded after that.
const BaseLandscape::CraterRecord* BaseLandscape::GetCraterRecords(uint32_t* pnCount)
{
    if (pnCount)
        *pnCount = m_nCraters;
    m_bCratersRead = true;
    return m_aCraters;
}

void BaseLandscape::ClearCraterRecordsIfRead()
{
    if (!m_bCratersRead)
        return;
    m_nCraters = 0;
    m_bCratersRead = false;
}

// Craters cut after this call show in the collision map but not in the step copy until the next
// call.
void BaseLandscape::UpdateStepCopy()
{
    ClearCraterRecordsIfRead();
    m_Collision.CopyTo(&m_StepCopy);
}

// --- snapshots -----------------------------------------------------------------

uint32_t BaseLandscape::GetSnapshotSize() const
{
    uint32_t uBlock = g_pLodLand ? g_pLodLand->GetHeightMapMemSize() : 0;
    return uBlock + m_Collision.GetSnapshotSize();
}

uint32_t BaseLandscape::SaveSnapshot(uint8_t* pBuffer, uint32_t uSize) const
{
    uint32_t uBlock = g_pLodLand ? g_pLodLand->GetHeightMapMemSize() : 0;
    // GetSnapshotSize counts the height-map block as well, so uSize - uBlock below cannot wrap
    // around.
    if (!pBuffer || uSize < GetSnapshotSize())
        return 0;
    if (g_pLodLand)
        g_pLodLand->SaveSnapshot(pBuffer, uBlock);
    uint32_t uSpans = m_Collision.WriteSnapshot(pBuffer + uBlock, uSize - uBlock);
    // A failed span write makes the result 0 even though the height-map block is already in the
    // buffer.
    return uSpans ? uBlock + uSpans : 0;
}

bool BaseLandscape::LoadSnapshot(const uint8_t* pBuffer, uint32_t uSize)
{
    // The block size comes from the current visual landscape, not from the buffer. A snapshot
    // therefore has to be loaded with the same height-map size it was saved with, or the spans are
    // looked for at the wrong offset.
    uint32_t uBlock = g_pLodLand ? g_pLodLand->GetHeightMapMemSize() : 0;
    if (!QOR_CHECK(pBuffer && uSize >= uBlock, "the landscape snapshot holds the height-map block"))
        return false;
    if (g_pLodLand)
        g_pLodLand->RestoreSnapshot(pBuffer, uBlock);
    // The height maps are restored by now, so false here does not mean that nothing changed.
    return QOR_CHECK(m_Collision.ReadSnapshot(pBuffer + uBlock, uSize - uBlock), "the landscape snapshot's spans are read");
}

// Holds the spans without the height-map block, so it pairs with LoadCollisionSnapshot and not
// with LoadSnapshot.
uint32_t BaseLandscape::WriteCollisionSnapshot(uint8_t* pBuffer, uint32_t uSize) const
{
    return m_Collision.WriteSnapshot(pBuffer, uSize);
}

bool BaseLandscape::LoadCollisionSnapshot(const uint8_t* pBuffer, uint32_t uSize)
{
    return m_Collision.ReadSnapshot(pBuffer, uSize);
}

// --- the collision map and the height maps ---------------------------------

void BaseLandscape::RebuildMeshesAfterMapWrite()
{
    // Dereferences g_pLodLand without a test, so callers must have made sure it exists.
    g_pLodLand->BuildMesh(1, false);
    g_pLodLand->RebuildRegion(0, 0, 768, 384, nullptr);
    g_pLodLand->BuildMesh(0, true);
}

void BaseLandscape::RebuildCollisionFromMap()
{
    if (!g_pLodLand || !g_pLodLand->GetFrontMap())
        return;
    const uint16_t* pFront = g_pLodLand->GetFrontMap();
    uint32_t uWidth = g_pLodLand->GetMapWidth();
    uint32_t uHeight = g_pLodLand->GetMapHeight();
    // The value WriteCollisionToMaps writes for land (the back layer's value
    // truncated) must read back as land.
    uint16_t uThreshold = static_cast<uint16_t>(g_pLodLand->GetBackLayerValue());
    m_Collision.BeginBuild(uHeight);
    for (uint32_t c = 0; c < uWidth && c < SpanArray::kMaxSpanLines; ++c)
    {
        m_Collision.NewLine(static_cast<int32_t>(c));
        bool bOpen = false;
        for (uint32_t r = 0; r < uHeight; ++r)
        {
            // Span rows count from the top, map rows from the bottom.
            bool bLand = pFront[(uHeight - 1 - r) * uWidth + c] >= uThreshold;
            // A span opens at the first land row and closes at the last one: land in rows 3 to 7
            // gives OpenSpan(3), then CloseSpan(7) when r is 8. At r = 0 no span is open, so r - 1
            // cannot wrap.
            if (bLand && !bOpen)
                m_Collision.OpenSpan(r);
            else if (!bLand && bOpen)
                m_Collision.CloseSpan(r - 1);
            bOpen = bLand;
        }
    }
    m_Collision.SelectLine(0); // closes a span still open at the bottom
    RebuildMeshesAfterMapWrite();
}

uint32_t BaseLandscape::EncodeCollisionFromMaps(uint8_t* pBuffer, uint32_t uSize) const
{
    if (!g_pLodLand || !g_pLodLand->GetFrontMap() || !g_pLodLand->GetBackMap())
        return 0;
    // Span arrays are too large to put on the stack. The temporary one also leaves m_Collision
    // untouched.
    std::unique_ptr<SpanArray> pSpans(new (std::nothrow) SpanArray);
    if (!pSpans)
        return 0;
    return EncodeCollisionFromMaps(pSpans.get(), pBuffer, uSize);
}

uint32_t BaseLandscape::EncodeCollisionFromMaps(SpanArray* pSpans, uint8_t* pBuffer, uint32_t uSize) const
{
    if (!pSpans || !g_pLodLand || !g_pLodLand->GetFrontMap() || !g_pLodLand->GetBackMap())
        return 0;
    const uint16_t* pFront = g_pLodLand->GetFrontMap();
    const uint16_t* pBack = g_pLodLand->GetBackMap();
    uint32_t uWidth = g_pLodLand->GetMapWidth();
    uint32_t uHeight = g_pLodLand->GetMapHeight();
    pSpans->BeginBuild(uHeight);
    for (uint32_t c = 0; c < uWidth && c < SpanArray::kMaxSpanLines; ++c)
    {
        pSpans->NewLine(static_cast<int32_t>(c));
        bool bOpen = false;
        for (uint32_t r = 0; r < uHeight; ++r)
        {
            size_t i = static_cast<size_t>(uHeight - 1 - r) * uWidth + c;
            // Land is where the front map lies strictly above the back map at the same cell,
            // unlike RebuildCollisionFromMap, which compares the front map with one fixed value.
            bool bLand = pFront[i] > pBack[i];
            if (bLand && !bOpen)
                pSpans->OpenSpan(r);
            else if (!bLand && bOpen)
                pSpans->CloseSpan(r - 1);
            bOpen = bLand;
        }
    }
    pSpans->SelectLine(0); // closes a span still open at the bottom
    return pSpans->WriteSnapshot(pBuffer, uSize);
}

// With bRaise, just the front cells over land are lifted and all else keeps its height. Without
// it, every cell of both maps is overwritten.
void BaseLandscape::WriteCollisionToMaps(bool bRaise, bool bRebuild)
{
    if (!g_pLodLand || !g_pLodLand->GetFrontMap())
        return;
    uint16_t* pFront = g_pLodLand->GetFrontMap();
    uint16_t* pBack = g_pLodLand->GetBackMap();
    uint32_t uWidth = g_pLodLand->GetMapWidth();
    uint32_t uHeight = g_pLodLand->GetMapHeight();
    uint16_t uBack = static_cast<uint16_t>(g_pLodLand->GetBackLayerValue());
    uint16_t uFront = static_cast<uint16_t>(g_pLodLand->GetFrontLayerValue());
    for (uint32_t r = 0; r < uHeight; ++r)
    {
        for (uint32_t c = 0; c < uWidth; ++c)
        {
            size_t i = static_cast<size_t>(uHeight - 1 - r) * uWidth + c;
            bool bLand = c < m_Collision.GetNumLines() && m_Collision.IsSolidAt(c, r);
            if (bRaise)
            {
                if (bLand)
                    pFront[i] = uFront;
                continue;
            }
            // Land gets exactly the value that RebuildCollisionFromMap accepts with its >= test,
            // and empty cells get 0.
            pFront[i] = bLand ? uBack : 0;
            pBack[i] = 19837;
        }
    }
    if (bRebuild)
        RebuildMeshesAfterMapWrite();
}

void BaseLandscape::RebuildMeshes()
{
    if (g_pLodLand && g_pLodLand->GetFrontMap())
        RebuildMeshesAfterMapWrite();
}

void BaseLandscape::Rebuild3DFromCollision()
{
    // Passes the collision map to the rebuild, where the rebuilds that follow a map write pass
    // null.
    if (g_pLodLand)
        g_pLodLand->RebuildRegion(0, 0, 768, 384, &m_Collision);
}

uint16_t BaseLandscape::GetMapValue(int32_t x, int32_t y) const
{
    if (!g_pLodLand || !g_pLodLand->GetFrontMap())
        return 0;
    int32_t w = static_cast<int32_t>(g_pLodLand->GetMapWidth());
    int32_t h = static_cast<int32_t>(g_pLodLand->GetMapHeight());
    if (x < 0 || x >= w || y < 0 || y >= h)
        return 0;
    // y counts from the top but the map is stored from the bottom. On a 1536 by 768 map, (5, 0) is
    // index 767 * 1536 + 5 = 1178117.
    return g_pLodLand->GetFrontMap()[(h - 1 - y) * w + x];
}

// Writes one front-map cell and nothing else. The spans and meshes keep their old state until
// RebuildCollisionFromMap, or RebuildMeshes for the meshes alone, is called.
void BaseLandscape::SetMapValue(int32_t x, int32_t y, uint16_t uValue)
{
    if (!g_pLodLand || !g_pLodLand->GetFrontMap())
        return;
    int32_t w = static_cast<int32_t>(g_pLodLand->GetMapWidth());
    int32_t h = static_cast<int32_t>(g_pLodLand->GetMapHeight());
    if (x < 0 || x >= w || y < 0 || y >= h)
        return;
    g_pLodLand->GetFrontMap()[(h - 1 - y) * w + x] = uValue;
}

// Truncated to 16 bits just as the map writer and the land threshold do it, so the result can be
// compared with GetMapValue directly.
uint16_t BaseLandscape::GetBackLayerValue() const
{
    return g_pLodLand ? static_cast<uint16_t>(g_pLodLand->GetBackLayerValue()) : 0;
}
