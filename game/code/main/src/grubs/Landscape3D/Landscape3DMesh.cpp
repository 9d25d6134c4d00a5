// The section meshes: 12 x 6 sections of 65 x 65 vertices on a staggered
// grid (even rows half a unit to the right), their heights from the maps,
// the border duplicates kept equal, the smoothing of outlying vertices, the
// level of detail and the per-frame visibility and draw lists.
#include "grubs/Landscape3D/Landscape3D.h"

#include <algorithm>

#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_PsGeometry.h"
#include "qorhelp/IXCamera.h"

namespace
{
constexpr uint16_t kSide = 65; // vertices per section row and column
constexpr int32_t kW = Landscape3D::kMapWidth;
constexpr int32_t kH = Landscape3D::kMapHeight;

// The strip over a square grid of uSide x uSide vertices (index k x uSide +
// l); uSide - 1 must be even for the joins below.
std::vector<uint16_t> BuildStrip(uint16_t uSide)
{
    std::vector<uint16_t> strip;
    strip.reserve((uSide - 1u) * 2u * uSide + (uSide - 2u) * 3u);
    for (uint16_t k = 0; k < uSide - 1; ++k)
    {
        const uint16_t uLow = static_cast<uint16_t>(k * uSide), uHigh = static_cast<uint16_t>(uLow + uSide);
        // Even row pairs split their cells from (k, l) to (k + 1, l + 1) and
        // start on the upper row; odd ones split from (k, l + 1) to
        // (k + 1, l) and start on the lower row. Each row pair is an even
        // count of indices (130 at level 0), so a join of three keeps the
        // next one's first triangle at the strip parity that gives it the
        // same winding.
        const uint16_t uFirst = (k & 1) ? uLow : uHigh, uSecond = (k & 1) ? uHigh : uLow;
        if (k > 0)
        {
            const uint16_t uLast = strip.back();
            strip.insert(strip.end(), {uLast, uFirst, uFirst});
        }
        for (uint16_t l = 0; l < uSide; ++l)
        {
            strip.push_back(static_cast<uint16_t>(uFirst + l));
            strip.push_back(static_cast<uint16_t>(uSecond + l));
        }
    }
    return strip;
}

// A height value as the fixed-point depth of a vertex: (v & 0x7FFF) x 150
// / 32766 x 32, truncated, looked up.
struct DepthTable
{
    DepthTable()
    {
        for (uint32_t v = 0; v < 32768; ++v)
            a[v] = static_cast<int16_t>(static_cast<float>(v) * 150.0f / 32766.0f * Landscape3D::kFixedScale);
    }
    int16_t a[32768];
};
const DepthTable g_Depth;

inline int16_t DepthOf(uint16_t uValue)
{
    return g_Depth.a[uValue & 0x7FFF];
}

inline int16_t Fixed(float v)
{
    return static_cast<int16_t>(v * Landscape3D::kFixedScale);
}
} // namespace

const std::vector<uint16_t>& Landscape3D::GetLevel0Strip()
{
    static const std::vector<uint16_t> s_strip = BuildStrip(kSide);
    return s_strip;
}

const std::vector<uint16_t>& Landscape3D::GetLevel1Strip()
{
    static const std::vector<uint16_t> s_strip = BuildStrip(static_cast<uint16_t>(kCoarseSide));
    return s_strip;
}

namespace
{
// Whether a texel of the information image that the pixels of the triangle
// with those vertices read (the texels under its box and the next ones up,
// which its bilinear reads blend in) is scorched enough to be drawn.
bool ScorchedUnder(const uint8_t* pInfo, const int16_t* pa, const int16_t* pb, const int16_t* pc)
{
    constexpr int32_t kRows = Landscape3D::kImageRows, kColumns = Landscape3D::kImageColumns;
    const auto unit = [](int32_t v) { return v >= 0 ? v / 32 : -((31 - v) / 32); };
    const int32_t x0 = std::clamp(unit(std::min({pa[0], pb[0], pc[0]})), 0, kRows - 1);
    const int32_t x1 = std::clamp(unit(std::max({pa[0], pb[0], pc[0]})) + 1, 0, kRows - 1);
    const int32_t y0 = std::clamp(unit(std::min({pa[1], pb[1], pc[1]})), 0, kColumns - 1);
    const int32_t y1 = std::clamp(unit(std::max({pa[1], pb[1], pc[1]})) + 1, 0, kColumns - 1);
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            if (pInfo[4 * (static_cast<size_t>(x) * kColumns + static_cast<size_t>(y)) + 3] >= Landscape3D::kDrawnScorch)
                return true;
    return false;
}
} // namespace

float Landscape3D::BehindDepth() const
{
    // The program's "InfoFrag" w less half a unit, and a 32nd of a unit
    // more for the rounding of the two sides.
    return (m_fDepth * m_fBackLayer - 0.5f) * kFixedScale - 1.0f;
}

float Landscape3D::MergeDepth() const
{
    // The land program's lip reaches 17 units in front of the back layer;
    // a 32nd of a unit more for the rounding of the two sides.
    return (m_fDepth * m_fBackLayer + 17.0f) * kFixedScale + 1.0f;
}

bool Landscape3D::BlockMerges(const int16_t* pCoarseVertices, int32_t bx, int32_t by, float fMergeDepth)
{
    const int32_t L0 = 2 * bx, K0 = 2 * by;
    const int16_t* p00 = pCoarseVertices + 4 * (K0 * kCoarseSide + L0);
    // A vertex nudged up at the land's edge lies off the grid's rows (a
    // row's fixed-point y is a multiple of 64, two units).
    if ((p00[1] & 63) != 0)
        return false;
    for (int32_t K = K0; K <= K0 + 2; ++K)
        for (int32_t L = L0; L <= L0 + 2; ++L)
        {
            const int16_t* p = pCoarseVertices + 4 * (K * kCoarseSide + L);
            if (p[2] < fMergeDepth || p[0] != p00[0] + 64 * (L - L0) || p[1] != p00[1] + 64 * (K - K0))
                return false;
        }
    return true;
}

bool Landscape3D::BlockIsPlain(const uint8_t* pInfo, int32_t bx, int32_t by)
{
    if (!pInfo)
        return false;
    // The block covers world x 4bx to 4bx + 4 (image rows) and y 4by to
    // 4by + 4 (columns); a filtered read blends the texel beyond, and the
    // crust's reads go up to seven units up (one more blended). One texel
    // more each way keeps the edges' rounding inside.
    const int32_t x0 = std::clamp(4 * bx - 1, 0, kImageRows - 1), x1 = std::clamp(4 * bx + 5, 0, kImageRows - 1);
    const int32_t y0 = std::clamp(4 * by - 1, 0, kImageColumns - 1), y1 = std::clamp(4 * by + 13, 0, kImageColumns - 1);
    constexpr float kLimit = kPlainNormal * kPlainNormal;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
        {
            const uint8_t* p = pInfo + 4 * (static_cast<size_t>(x) * kImageColumns + static_cast<size_t>(y));
            // The program's decoding: a byte over 255, twice, less one.
            const float nx = static_cast<float>(p[0]) / 127.5f - 1.0f, ny = static_cast<float>(p[1]) / 127.5f - 1.0f;
            if (p[3] != 0 || nx * nx + ny * ny > kLimit)
                return false;
        }
    return true;
}

void Landscape3D::ListBlockTriangles(int32_t bx, int32_t by, const uint8_t* pMerged, std::vector<uint16_t>* pList)
{
    const auto at = [](int32_t L, int32_t K) { return static_cast<uint16_t>(K * kCoarseSide + L); };
    const auto merged = [pMerged](int32_t x, int32_t y) { return pMerged[(x + 1) + kMergedSide * (y + 1)] != 0; };
    const int32_t L0 = 2 * bx, K0 = 2 * by;
    const bool bBelow = merged(bx, by - 1), bRight = merged(bx + 1, by), bAbove = merged(bx, by + 1),
               bLeft = merged(bx - 1, by);
    // Every triangle of the lists turns anticlockwise in world x and y, as
    // the strip's do.
    if (bBelow && bRight && bAbove && bLeft)
    {
        const uint16_t c00 = at(L0, K0), c20 = at(L0 + 2, K0), c02 = at(L0, K0 + 2), c22 = at(L0 + 2, K0 + 2);
        pList->insert(pList->end(), {c02, c00, c22, c22, c00, c20});
        return;
    }
    // The ring about the middle vertex, anticlockwise from the lower left
    // corner, with the middle vertex of each side a block of cells shares.
    uint16_t ring[8];
    int32_t n = 0;
    ring[n++] = at(L0, K0);
    if (!bBelow)
        ring[n++] = at(L0 + 1, K0);
    ring[n++] = at(L0 + 2, K0);
    if (!bRight)
        ring[n++] = at(L0 + 2, K0 + 1);
    ring[n++] = at(L0 + 2, K0 + 2);
    if (!bAbove)
        ring[n++] = at(L0 + 1, K0 + 2);
    ring[n++] = at(L0, K0 + 2);
    if (!bLeft)
        ring[n++] = at(L0, K0 + 1);
    const uint16_t centre = at(L0 + 1, K0 + 1);
    for (int32_t i = 0; i < n; ++i)
        pList->insert(pList->end(), {centre, ring[i], ring[(i + 1) % n]});
}

uint32_t Landscape3D::ListDrawnTriangles(const std::vector<uint16_t>& strip, const int16_t* pVertices,
                                         std::vector<uint16_t>* pList, const uint8_t* pInfo, float fBehindDepth,
                                         const uint8_t* pMerged, const uint8_t* pPlain,
                                         std::vector<uint16_t>* pPlainList)
{
    pList->clear();
    if (pPlainList)
        pPlainList->clear();
    for (size_t i = 0; i + 2 < strip.size(); ++i)
    {
        const uint16_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (pMerged)
        {
            // The cell of the triangle: its lowest column and row.
            const int32_t L = std::min({a % kCoarseSide, b % kCoarseSide, c % kCoarseSide});
            const int32_t K = std::min({a / kCoarseSide, b / kCoarseSide, c / kCoarseSide});
            if (pMerged[(L / 2 + 1) + kMergedSide * (K / 2 + 1)])
                continue;
        }
        const int16_t za = pVertices[4 * a + 2], zb = pVertices[4 * b + 2], zc = pVertices[4 * c + 2];
        if (za < kDrawnDepth && zb < kDrawnDepth && zc < kDrawnDepth)
            continue;
        if (pInfo && za < fBehindDepth && zb < fBehindDepth && zc < fBehindDepth &&
            !ScorchedUnder(pInfo, pVertices + 4 * a, pVertices + 4 * b, pVertices + 4 * c))
            continue;
        // A strip's odd triangles turn the other way round: their first two
        // vertices swap to keep the face the strip shows.
        if (i & 1)
            pList->insert(pList->end(), {b, a, c});
        else
            pList->insert(pList->end(), {a, b, c});
    }
    if (pMerged)
        for (int32_t by = 0; by < kBlockSide; ++by)
            for (int32_t bx = 0; bx < kBlockSide; ++bx)
                if (pMerged[(bx + 1) + kMergedSide * (by + 1)])
                    ListBlockTriangles(bx, by, pMerged,
                                       pPlain && pPlainList && pPlain[bx + kBlockSide * by] ? pPlainList : pList);
    return static_cast<uint32_t>(pList->size());
}

void Landscape3D::RefreshMergedBlocks()
{
    if (!m_bCoarse)
        return;
    if (m_BlockMerged.empty())
        m_BlockMerged.assign(static_cast<size_t>(kBlocksX) * kBlocksY, 0);
    const float fMergeDepth = MergeDepth();
    const auto stale = [this](int32_t sx, int32_t sy) {
        if (sx >= 0 && sy >= 0 && sx < kSectionsX && sy < kSectionsY)
            m_Sections[sx + kSectionsX * sy].bTrianglesStale = true;
    };
    for (int32_t sy = 0; sy < kSectionsY; ++sy)
        for (int32_t sx = 0; sx < kSectionsX; ++sx)
        {
            const SectionRecord& rRecord = m_Sections[sx + kSectionsX * sy];
            if (!rRecord.bTrianglesStale || !rRecord.pCoarseVertices)
                continue;
            for (int32_t by = 0; by < kBlockSide; ++by)
                for (int32_t bx = 0; bx < kBlockSide; ++bx)
                {
                    const uint8_t uMerged = BlockMerges(rRecord.pCoarseVertices, bx, by, fMergeDepth) ? 1 : 0;
                    uint8_t& rFlag = m_BlockMerged[static_cast<size_t>(kBlockSide * sy + by) * kBlocksX +
                                                   static_cast<size_t>(kBlockSide * sx + bx)];
                    if (rFlag == uMerged)
                        continue;
                    rFlag = uMerged;
                    // The neighbour across a border block's side lists its
                    // cells along it to match.
                    if (bx == 0)
                        stale(sx - 1, sy);
                    if (bx == kBlockSide - 1)
                        stale(sx + 1, sy);
                    if (by == 0)
                        stale(sx, sy - 1);
                    if (by == kBlockSide - 1)
                        stale(sx, sy + 1);
                }
        }
}

void Landscape3D::RefreshDrawnTriangles()
{
    RefreshMergedBlocks();
    std::vector<uint16_t> list, plainList;
    uint8_t aMerged[kMergedSide * kMergedSide];
    uint8_t aPlain[kBlockSide * kBlockSide];
    for (int32_t nSection = 0; nSection < kSectionCount; ++nSection)
    {
        SectionRecord& rRecord = m_Sections[nSection];
        const bool bCoarse = m_bCoarse && rRecord.pCoarseGeoSet;
        XPsGeoSet* pGeoSet = bCoarse ? rRecord.pCoarseGeoSet : rRecord.pGeoSet;
        const int16_t* pVertices = bCoarse ? rRecord.pCoarseVertices : rRecord.pVertices;
        if (!rRecord.bTrianglesStale || !pGeoSet || !pVertices)
            continue;
        auto* pIndexSet = QorDynamicCast<XIndexSet>(pGeoSet->m_pIndexSet.Get());
        if (!pIndexSet)
            continue;
        auto* pPlainIndexSet =
            bCoarse && rRecord.pPlainGeoSet ? QorDynamicCast<XIndexSet>(rRecord.pPlainGeoSet->m_pIndexSet.Get()) : nullptr;
        if (bCoarse)
        {
            const int32_t sx = nSection % kSectionsX, sy = nSection / kSectionsX;
            for (int32_t j = 0; j < kBlockSide; ++j)
                for (int32_t i = 0; i < kBlockSide; ++i)
                    aPlain[i + kBlockSide * j] =
                        pPlainIndexSet && m_BlockMerged[static_cast<size_t>(kBlockSide * sy + j) * kBlocksX +
                                                        static_cast<size_t>(kBlockSide * sx + i)] &&
                        BlockIsPlain(m_pInfo, kBlockSide * sx + i, kBlockSide * sy + j);
            for (int32_t j = -1; j <= kBlockSide; ++j)
                for (int32_t i = -1; i <= kBlockSide; ++i)
                {
                    const int32_t gx = kBlockSide * sx + i, gy = kBlockSide * sy + j;
                    aMerged[(i + 1) + kMergedSide * (j + 1)] =
                        gx < 0 || gy < 0 || gx >= kBlocksX || gy >= kBlocksY
                            ? 1
                            : m_BlockMerged[static_cast<size_t>(gy) * kBlocksX + static_cast<size_t>(gx)];
                }
        }
        const uint32_t uIndices =
            ListDrawnTriangles(bCoarse ? GetLevel1Strip() : GetLevel0Strip(), pVertices, &list, m_pInfo, BehindDepth(),
                               bCoarse ? aMerged : nullptr, pPlainIndexSet ? aPlain : nullptr,
                               pPlainIndexSet ? &plainList : nullptr);
        const uint32_t uPlainIndices = pPlainIndexSet ? static_cast<uint32_t>(plainList.size()) : 0;
        const auto store = [](XIndexSet* pSet, const std::vector<uint16_t>& rList, uint32_t uCount) {
            uint16_t* pIndices =
                uCount ? QorMFGetWritableData<uint16_t>(pSet, &XIndexSet::m_Index, nullptr, uCount, kResizeDiscard)
                       : nullptr;
            if (uCount && !pIndices)
                return false;
            std::copy(rList.begin(), rList.begin() + uCount, pIndices);
            return true;
        };
        if (!store(pIndexSet, list, uIndices) || (pPlainIndexSet && !store(pPlainIndexSet, plainList, uPlainIndices)))
            continue;
        pGeoSet->m_eType = kPsGeoType_IndexedTriangles;
        pGeoSet->m_uPrimitiveCount = uIndices / 3;
        if (pPlainIndexSet)
            rRecord.pPlainGeoSet->m_uPrimitiveCount = uPlainIndices / 3;
        rRecord.uPlainTriangles = uPlainIndices / 3;
        rRecord.uDrawnTriangles = (uIndices + uPlainIndices) / 3;
        rRecord.bTrianglesStale = false;
    }
}

void Landscape3D::CreateSections()
{
    for (int32_t sy = 0; sy < kSectionsY; ++sy)
        for (int32_t sx = 0; sx < kSectionsX; ++sx)
        {
            SectionRecord& rRecord = m_Sections[sx + kSectionsX * sy];
            rRecord.afCentre[0] = (static_cast<float>(sx) + 0.5f) * 64.0f;
            rRecord.afCentre[1] = (static_cast<float>(sy) + 0.5f) * 64.0f;
            rRecord.afCentre[2] = 0.0f;
            rRecord.bMainVisible = true;
            rRecord.bShadowVisible = true;
            if (!rRecord.pVertices)
                CreateSectionGeometry(rRecord);
            if (!rRecord.pVertices)
            {
                // Without the scene classes (tools, some tests) the mesh is
                // kept as data only.
                rRecord.pOwnVertices.reset(new int16_t[4 * kSectionVertices]());
                rRecord.pVertices = rRecord.pOwnVertices.get();
            }
            if (m_bCoarse && !rRecord.pCoarseVertices)
                CreateCoarseGeometry(rRecord);
            if (m_bCoarse && !rRecord.pCoarseVertices)
            {
                rRecord.pOwnCoarseVertices.reset(new int16_t[4 * kCoarseVertices]());
                rRecord.pCoarseVertices = rRecord.pOwnCoarseVertices.get();
            }
            rRecord.bCoarseStale = true;
            rRecord.bTrianglesStale = true;
        }
    m_nCurrentLod = m_bCoarse ? 1 : 0;
}

void Landscape3D::MarkSectionModified(int32_t sx, int32_t sy)
{
    if (sx < 0 || sx >= kSectionsX || sy < 0 || sy >= kSectionsY)
        return;
    if (XPsVertexDataSet* pSet = m_Sections[sx + kSectionsX * sy].pVertexData)
        pSet->SetChanged();
    m_Sections[sx + kSectionsX * sy].bTrianglesStale = true;
    // The coarse vertices on a section's border read the neighbours' full
    // vertices beside it.
    for (int32_t ny = std::max(sy - 1, 0); ny <= std::min(sy + 1, kSectionsY - 1); ++ny)
        for (int32_t nx = std::max(sx - 1, 0); nx <= std::min(sx + 1, kSectionsX - 1); ++nx)
            m_Sections[nx + kSectionsX * ny].bCoarseStale = true;
}

void Landscape3D::RefreshCoarseMeshes()
{
    if (!m_bCoarse || !m_Sections[0].pVertices)
        return;
    // The front depth of the full vertex at (x, y) of the whole grid, its
    // last row and column (768, 384) included; 0 beyond it.
    const auto depthAt = [this](int32_t x, int32_t y) -> int32_t {
        if (x < 0 || y < 0 || x > 64 * kSectionsX || y > 64 * kSectionsY)
            return 0;
        const int32_t sx = std::min(x / 64, kSectionsX - 1), sy = std::min(y / 64, kSectionsY - 1);
        return m_Sections[sx + kSectionsX * sy].pVertices[4 * ((y - 64 * sy) * kSide + (x - 64 * sx)) + 2];
    };
    for (int32_t sy = 0; sy < kSectionsY; ++sy)
        for (int32_t sx = 0; sx < kSectionsX; ++sx)
        {
            SectionRecord& rRecord = m_Sections[sx + kSectionsX * sy];
            if (!rRecord.bCoarseStale || !rRecord.pCoarseVertices || !rRecord.pVertices)
                continue;
            for (int32_t K = 0; K < kCoarseSide; ++K)
                for (int32_t L = 0; L < kCoarseSide; ++L)
                {
                    const int16_t* p = rRecord.pVertices + 4 * (2 * K * kSide + 2 * L);
                    int16_t* q = rRecord.pCoarseVertices + 4 * (K * kCoarseSide + L);
                    q[0] = p[0];
                    q[1] = p[1];
                    q[3] = p[3];
                    int32_t z = p[2];
                    if (z < kDrawnDepth)
                    {
                        const int32_t x = 64 * sx + 2 * L, y = 64 * sy + 2 * K;
                        for (int32_t dy = -1; dy <= 1; ++dy)
                            for (int32_t dx = -1; dx <= 1; ++dx)
                                z = std::max(z, depthAt(x + dx, y + dy));
                    }
                    q[2] = static_cast<int16_t>(z);
                }
            if (rRecord.pCoarseVertexData)
                rRecord.pCoarseVertexData->SetChanged();
            rRecord.bCoarseStale = false;
            rRecord.bTrianglesStale = true;
        }
}

void Landscape3D::BuildMesh(uint32_t uLayer, bool bSmooth)
{
    if (!HasMaps() || !m_Sections[0].pVertices)
        return;
    const uint16_t* pMap = uLayer == 0 ? m_pFront.get() : m_pBack.get();
    const uint16_t* pFront = m_pFront.get();
    const int32_t nComponent = uLayer == 0 ? 2 : 3;
    const float fThreshold = m_fSolidThreshold;
    const auto solid = [&](size_t i) { return pFront[i] != 0 && static_cast<float>(pFront[i]) >= fThreshold; };
    for (int32_t sy = 0; sy < kSectionsY; ++sy)
        for (int32_t sx = 0; sx < kSectionsX; ++sx)
        {
            int16_t* pVerts = m_Sections[sx + kSectionsX * sy].pVertices;
            for (int32_t k = 0; k < kSide; ++k)
            {
                const bool bEven = (k & 1) == 0;
                const int32_t r = std::min(128 * sy + 2 + 2 * k, kH - 1);
                const int16_t y = Fixed(static_cast<float>(64 * sy + k));
                for (int32_t l = 0; l < kSide; ++l)
                {
                    const int32_t c = std::min(2 * (64 * sx + l) + (bEven ? 1 : 0), kW - 1);
                    const uint16_t V = pMap[static_cast<size_t>(r) * kW + c];
                    int16_t* p = pVerts + 4 * (k * kSide + l);
                    p[0] = Fixed(static_cast<float>(64 * sx + l) + (bEven ? 0.5f : 0.0f));
                    p[1] = y;
                    p[nComponent] = DepthOf(V);
                    // The vertices on the upper edge of the land stand half a
                    // unit higher, so that the silhouette hugs the collision
                    // edge.
                    if (static_cast<float>(V) >= fThreshold)
                        for (int32_t cc : {c, c + 1, c - 1})
                        {
                            if (cc < 0 || cc >= kW)
                                continue;
                            const size_t i = static_cast<size_t>(r) * kW + cc;
                            if (solid(i) && !(r + 1 < kH && solid(i + kW)))
                            {
                                p[1] = static_cast<int16_t>(y + 16);
                                break;
                            }
                        }
                }
            }
            MarkSectionModified(sx, sy);
        }
    if (uLayer == 0 && bSmooth)
        SmoothMesh(false);
    ClearSections(m_HeightDirty);
}

void Landscape3D::RefreshSectionHeights(const Section& rSection)
{
    if (!HasMaps() || !m_Sections[0].pVertices)
        return;
    const int32_t sx = rSection.sx, sy = rSection.sy;
    const uint16_t* pFront = m_pFront.get();
    int16_t* pOwn = m_Sections[sx + kSectionsX * sy].pVertices;
    for (int32_t k = 0; k < kSide; ++k)
    {
        const int32_t r = std::min(128 * sy + 2 + 2 * k, kH - 1);
        const uint16_t* pRow = pFront + static_cast<size_t>(r) * kW;
        const int32_t c0 = 128 * sx + ((k & 1) == 0 ? 1 : 0);
        int16_t* p = pOwn + 4 * (k * kSide) + 2;
        for (int32_t l = 0; l < kSide; ++l)
            p[4 * l] = DepthOf(pRow[std::min(c0 + 2 * l, kW - 1)]);
    }
    // The duplicates of the border vertices in the neighbours that hold
    // them: columns 0 and 64, rows 0 and 64 (corners included).
    const auto copy = [&](int32_t nx, int32_t ny, int32_t l, int32_t k, int32_t nl, int32_t nk) {
        if (nx < 0 || nx >= kSectionsX || ny < 0 || ny >= kSectionsY)
            return;
        m_Sections[nx + kSectionsX * ny].pVertices[4 * (nk * kSide + nl) + 2] = pOwn[4 * (k * kSide + l) + 2];
    };
    for (int32_t i = 0; i < kSide; ++i)
    {
        copy(sx - 1, sy, 0, i, 64, i);
        copy(sx + 1, sy, 64, i, 0, i);
        copy(sx, sy - 1, i, 0, i, 64);
        copy(sx, sy + 1, i, 64, i, 0);
    }
    copy(sx - 1, sy - 1, 0, 0, 64, 64);
    copy(sx + 1, sy - 1, 64, 0, 0, 64);
    copy(sx - 1, sy + 1, 0, 64, 64, 0);
    copy(sx + 1, sy + 1, 64, 64, 0, 0);
    for (int32_t ny = sy - 1; ny <= sy + 1; ++ny)
        for (int32_t nx = sx - 1; nx <= sx + 1; ++nx)
            MarkSectionModified(nx, ny);
}

void Landscape3D::GetVertex(Vertex* pOut, int32_t x, int32_t y) const
{
    if (x < 0 || x >= 768 || y < 0 || y >= 384 || !m_Sections[0].pVertices)
    {
        *pOut = Vertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f};
        return;
    }
    const int16_t* p = GetSectionVertex(x / 64, y / 64, x % 64, y % 64);
    const float s = 1.0f / kFixedScale;
    *pOut = Vertex{p[0] * s, p[1] * s, p[2] * s, p[3] * s};
}

void Landscape3D::SetVertex(int32_t x, int32_t y, const Vertex& v)
{
    if (x < 0 || x >= 768 || y < 0 || y >= 384 || !m_Sections[0].pVertices)
        return;
    const int16_t a[4] = {Fixed(v.x), Fixed(v.y), Fixed(v.zf), Fixed(v.zb)};
    const int32_t sx = x / 64, sy = y / 64, l = x % 64, k = y % 64;
    const auto write = [&](int32_t nx, int32_t ny, int32_t nl, int32_t nk) {
        int16_t* p = m_Sections[nx + kSectionsX * ny].pVertices + 4 * (nk * kSide + nl);
        for (int32_t i = 0; i < 4; ++i)
            p[i] = a[i];
        m_Sections[nx + kSectionsX * ny].bTrianglesStale = true;
    };
    write(sx, sy, l, k);
    // The coarse vertices within one unit of it.
    for (int32_t ny = std::max((y - 1) / 64, 0); ny <= std::min((y + 1) / 64, kSectionsY - 1); ++ny)
        for (int32_t nx = std::max((x - 1) / 64, 0); nx <= std::min((x + 1) / 64, kSectionsX - 1); ++nx)
            m_Sections[nx + kSectionsX * ny].bCoarseStale = true;
    if (l == 0 && sx > 0)
        write(sx - 1, sy, 64, k);
    if (k == 0 && sy > 0)
        write(sx, sy - 1, l, 64);
    if (l == 0 && sx > 0 && k == 0 && sy > 0)
        write(sx - 1, sy - 1, 64, 64);
}

void Landscape3D::SmoothSection(const Section& rSection)
{
    const int32_t sx = rSection.sx, sy = rSection.sy;
    for (int32_t ny = sy - 1; ny <= sy + 1; ++ny)
        for (int32_t nx = sx - 1; nx <= sx + 1; ++nx)
            MarkSectionModified(nx, ny);
    SmoothRegion(std::max(64 * sx, 1), std::max(64 * sy, 1), std::min(64 * sx + 64, 767), std::min(64 * sy + 64, 383));
}

void Landscape3D::SmoothMesh(bool bOneSection)
{
    if (bOneSection)
    {
        if (m_SmoothDirty.empty())
            return;
        SmoothSection(m_SmoothDirty.front());
        PopFront(m_SmoothDirty);
        return;
    }
    for (int32_t sy = 0; sy < kSectionsY; ++sy)
        for (int32_t sx = 0; sx < kSectionsX; ++sx)
            MarkSectionModified(sx, sy);
    SmoothRegion(1, 1, 767, 383);
    ClearSections(m_SmoothDirty);
}

void Landscape3D::SmoothRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!m_Sections[0].pVertices)
        return;
    // Pass 0 moves a vertex with one outlying ring neighbour, pass 1 one
    // with two adjacent ones; each moves the vertex to the mean of the two
    // neighbours around the outliers.
    static const uint8_t c_PairMask[6] = {3, 6, 12, 24, 48, 33};
    for (int32_t nPass = 0; nPass < 2; ++nPass)
        for (int32_t y = y0; y < y1; ++y)
        {
            const int32_t s = y & 1;
            // Ring order: left, upper pair, right, lower pair; as offsets
            // within one section's storage.
            const int32_t aOffset[7] = {0, -4, 4 * (kSide - s), 4 * (kSide - s + 1), 4, 4 * (-kSide - s + 1),
                                        4 * (-kSide - s)};
            const int16_t* pBase = nullptr;
            for (int32_t x = x0; x < x1; ++x)
            {
                const int16_t* ap[7];
                // Away from a section's lower and left edges every
                // neighbour is stored in the vertex's own section (its
                // column and row 64 duplicate the next sections').
                if ((x & 63) != 0 && (y & 63) != 0)
                {
                    pBase = pBase ? pBase + 4 : VertexPtr(x, y);
                    const int32_t c = pBase[2];
                    int32_t lo = c, hi = c;
                    for (int32_t i = 1; i < 7; ++i)
                    {
                        const int32_t z = pBase[aOffset[i] + 2];
                        lo = z < lo ? z : lo;
                        hi = z > hi ? z : hi;
                    }
                    // An outlier stands more than 4 units from the centre:
                    // a flatter ring has none.
                    if (hi - lo <= 4 * 32)
                        continue;
                    for (int32_t i = 0; i < 7; ++i)
                        ap[i] = pBase + aOffset[i];
                }
                else
                {
                    pBase = nullptr;
                    const int32_t ax[7] = {x, x - 1, x - s, x - s + 1, x + 1, x - s + 1, x - s};
                    const int32_t ay[7] = {y, y, y + 1, y + 1, y, y - 1, y - 1};
                    for (int32_t i = 0; i < 7; ++i)
                        ap[i] = VertexPtr(ax[i], ay[i]);
                }
                const int32_t c = ap[0][2];
                int32_t lo = c, hi = c;
                for (int32_t i = 1; i < 7; ++i)
                {
                    lo = std::min<int32_t>(lo, ap[i][2]);
                    hi = std::max<int32_t>(hi, ap[i][2]);
                }
                if (hi - lo <= 4 * 32)
                    continue;
                const float fc = static_cast<float>(c) / kFixedScale;
                const float flo = static_cast<float>(lo) / kFixedScale;
                const float fhi = static_cast<float>(hi) / kFixedScale;
                uint32_t uMask = 0;
                if (fc - flo < fhi - fc)
                {
                    const float t = std::max((fc - flo) * 1.5f, 4.0f);
                    for (int32_t i = 1; i < 7; ++i)
                        if (static_cast<float>(ap[i][2]) / kFixedScale - fc > t)
                            uMask |= 1u << (i - 1);
                }
                else
                {
                    const float t = std::max((fhi - fc) * 1.5f, 4.0f);
                    for (int32_t i = 1; i < 7; ++i)
                        if (fc - static_cast<float>(ap[i][2]) / kFixedScale > t)
                            uMask |= 1u << (i - 1);
                }
                if (uMask == 0)
                    continue;
                int32_t a = -1, b = -1;
                for (int32_t i = 0; i < 6; ++i)
                {
                    if (nPass == 0 && uMask == (1u << i))
                    {
                        a = (i + 5) % 6; // the neighbours before and after i
                        b = (i + 1) % 6;
                    }
                    if (nPass == 1 && uMask == c_PairMask[i])
                    {
                        a = (i + 5) % 6; // just outside the pair i, i + 1
                        b = (i + 2) % 6;
                    }
                }
                if (a < 0)
                    continue;
                const int16_t* pa = ap[a + 1];
                const int16_t* pb = ap[b + 1];
                const float s2 = 0.5f / kFixedScale;
                Vertex v;
                v.x = (static_cast<float>(pa[0]) + static_cast<float>(pb[0])) * s2;
                v.y = (static_cast<float>(pa[1]) + static_cast<float>(pb[1])) * s2;
                v.zf = (static_cast<float>(pa[2]) + static_cast<float>(pb[2])) * s2;
                v.zb = static_cast<float>(ap[0][3]) / kFixedScale;
                SetVertex(x, y, v);
            }
        }
}

void Landscape3D::SelectLod(float fCamPosZ)
{
    // The checks are reported once per landscape rather than every frame.
    if (!m_bLodReported)
    {
        bool bOk = QOR_CHECK(fCamPosZ >= 0.0f, "fCamPosZ >= 0");
        bOk = QOR_CHECK(m_fLODDistances[0] > 0.0f, "m_fLODDistances[kHighLOD] > 0.0f") && bOk;
        bOk = QOR_CHECK(m_fLODDistances[1] > 0.0f, "m_fLODDistances[kLowLOD] > 0.0f") && bOk;
        bOk = QOR_CHECK(m_fLODDistances[2] > 0.0f, "m_fLODDistances[kVeryLowLOD] > 0.0f") && bOk;
        m_bLodReported = !bOk;
    }
    // One level for the whole landscape, whatever the distances: the start
    // camera sees every section at the same distance, and it is the
    // renderer, not the distance, that makes the full meshes dear.
    m_nCurrentLod = m_bCoarse ? 1 : 0;
}

bool Landscape3D::SectionHoldsLand(const SectionRecord& rRecord)
{
    // Every pass discards what lies less than half a unit in front of the
    // play plane, and air has a front height of 0: a section all of air
    // draws nothing, yet the renderer would still shade its 4,225 vertices
    // and set up its 8,192 triangles (a software renderer on the main
    // thread). A read of its heights costs far less.
    if (!rRecord.pVertices)
        return true;
    for (int32_t i = 0; i < kSectionVertices; ++i)
        if (rRecord.pVertices[4 * i + 2] > 0)
            return true;
    return false;
}

void Landscape3D::CullSections(IXCamera* pCamera, float fWaterLevel, bool bShadow)
{
    XMatrix4f viewProj;
    if (pCamera)
        XMatrix4f::Multiply(viewProj, pCamera->GetViewMatrix(), pCamera->GetProjectionMatrix());
    for (SectionRecord& rRecord : m_Sections)
    {
        bool& rFlag = bShadow ? rRecord.bShadowVisible : rRecord.bMainVisible;
        rFlag = false;
        // A section whose top lies 32 units or more below the water is
        // never seen.
        if (fWaterLevel >= rRecord.afCentre[1] + 64.0f)
            continue;
        // (A section with geometry draws its list of drawn triangles: an
        // empty one draws nothing.)
        if (!rRecord.bHoldsLand || (rRecord.pGeoSet && !rRecord.bTrianglesStale && !rRecord.uDrawnTriangles))
            continue;
        if (!pCamera)
        {
            rFlag = true;
            continue;
        }
        const float* m = &viewProj.m11;
        const float cx = rRecord.afCentre[0], cy = rRecord.afCentre[1], cz = rRecord.afCentre[2];
        float p[4];
        for (int32_t i = 0; i < 4; ++i)
            p[i] = m[i] * cx + m[4 + i] * cy + m[8 + i] * cz + m[12 + i];
        if (!(p[3] > 0.0f))
            continue;
        const float w = 1.0f / p[3];
        const float fMinX = (p[0] - 64.0f) * w, fMaxX = (p[0] + 64.0f) * w;
        const float fMinY = (p[1] - 64.0f) * w, fMaxY = (p[1] + 64.0f) * w;
        // Drawn when the section's box reaches into the view: a section
        // only partly on screen is still drawn.
        rFlag = fMaxX >= -1.0f && fMinX <= 1.0f && fMaxY >= -1.0f && fMinY <= 1.0f;
    }
}

void Landscape3D::RebuildDrawLists()
{
    if (m_pInstance)
        m_pInstance->SetVisible(m_bVisible);
    if (m_pMainShape)
        QorMFRemoveRefs(m_pMainShape, &XPsMultiShape::m_Batches, 0, m_pMainShape->m_Batches.GetCount());
    if (m_pShadowShape)
        QorMFRemoveRefs(m_pShadowShape, &XPsMultiShape::m_Batches, 0, m_pShadowShape->m_Batches.GetCount());
    if (!m_bVisible)
        return;
    if (m_pPlainShape)
        QorMFRemoveRefs(m_pPlainShape, &XPsMultiShape::m_Batches, 0, m_pPlainShape->m_Batches.GetCount());
    for (const SectionRecord& rRecord : m_Sections)
    {
        // A section all of plain blocks has nothing left for the land
        // program (and an empty list would still be a draw).
        const bool bRest = !rRecord.pPlainGeoSet || rRecord.uPlainTriangles < rRecord.uDrawnTriangles;
        const bool bPlain = rRecord.pPlainGeoSet && rRecord.uPlainTriangles > 0;
        if (m_pMainShape && rRecord.bMainVisible && rRecord.pMainBatch && bRest)
            QorMFAppendRef(m_pMainShape, &XPsMultiShape::m_Batches, rRecord.pMainBatch);
        if (m_pPlainShape && rRecord.bMainVisible && rRecord.pPlainBatch && bPlain)
            QorMFAppendRef(m_pPlainShape, &XPsMultiShape::m_Batches, rRecord.pPlainBatch);
        if (m_pShadowShape && rRecord.bShadowVisible && rRecord.pShadowBatch && bRest)
            QorMFAppendRef(m_pShadowShape, &XPsMultiShape::m_Batches, rRecord.pShadowBatch);
        if (m_pShadowShape && rRecord.bShadowVisible && rRecord.pPlainShadowBatch && bPlain)
            QorMFAppendRef(m_pShadowShape, &XPsMultiShape::m_Batches, rRecord.pPlainShadowBatch);
    }
}
