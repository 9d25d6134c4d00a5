#include "grubs/Landscape3D/Landscape3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grubs/framework/GameApp.h"
#include "landscape/BaseLandscape.h"
#include "landscape/Mound.h"
#include "landscape/SpanArray.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XCoverageProbes.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

Landscape3D* Landscape3D::ms_pSelf = nullptr;

namespace
{
constexpr size_t kMapValues = static_cast<size_t>(Landscape3D::kMapWidth) * Landscape3D::kMapHeight;
constexpr uint32_t kAllSections = Landscape3D::kSectionsX * Landscape3D::kSectionsY;

ILodLand* MakeLandscape3D()
{
    Landscape3D* pLand = new Landscape3D;
    pLand->SetCoarseMeshes(GameApp::DrawsLightEffects());
    return pLand;
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// What a crater does to one pixel of the front map: the pixel lies N
// squared radii from the centre; inside the disc it is lowered to the bowl,
// in the ring around it drawn a little towards the ring's depth.
struct CarveShape
{
    float fWorldRadius;
    float fRingTarget;
    float fBackLayerDepth;
    float fZeroDepth;
    float D;
    float M;
};

// A pixel at N squared radii from the centre is carved towards the target
// height T with the weight w (w = 0: the pixel is left as it is).
void CarveTarget(const CarveShape& c, float N, int32_t* pT, float* pW)
{
    // The square root is correctly rounded (as QorSqrt's), the same on
    // every machine.
    float w = 1.0f;
    float t = 0.0f;
    if (N < 1.0f)
        t = -(std::sqrt(1.0f - N) * c.fWorldRadius);
    else
    {
        t = c.fRingTarget;
        w = 1.0f - 0.5f * (std::sqrt(N) - 1.0f) * c.fWorldRadius;
        w = w > 0.2f ? 0.2f : (w < 0.0f ? 0.0f : w);
    }
    // Large craters reach below height 0 at their centre: the surface stops
    // at 0 instead of wrapping into a tall 16-bit value.
    float fTarget = (c.fBackLayerDepth + t - c.fZeroDepth) / c.D * c.M;
    *pT = fTarget > 0.0f ? static_cast<int32_t>(fTarget) : 0;
    // Beyond the ring nothing changes.
    *pW = N < 1.5f && w > 0.0f ? w : 0.0f;
}

// The pixel's new value, or its old one when the crater leaves it.
uint16_t CarvePixel(uint16_t uFront, int32_t T, float w)
{
    int32_t V = uFront & 0x7FFF;
    if (!(V > T && w > 0.0f))
        return uFront;
    float fNew = (1.0f - w) * static_cast<float>(V) + w * static_cast<float>(T);
    return static_cast<uint16_t>(static_cast<int32_t>(fNew) | 0x8000);
}

#if defined(__SSE2__)
// The two steps for four pixels at once, operation for operation the same
// as the single-pixel ones (each step correctly rounded, none fused), so the
// results are equal bit for bit.
void CarveTargetFour(const CarveShape& c, const float* pN, int32_t* pT, float* pW)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 N = _mm_loadu_ps(pN);
    const __m128 inner = _mm_cmplt_ps(N, one);
    const __m128 s = _mm_sqrt_ps(_mm_or_ps(_mm_and_ps(inner, _mm_sub_ps(one, N)), _mm_andnot_ps(inner, N)));
    const __m128 R = _mm_set1_ps(c.fWorldRadius);
    // Inside: t = -(s R), w = 1.
    const __m128 tIn = _mm_xor_ps(_mm_mul_ps(s, R), _mm_set1_ps(-0.0f));
    // The ring: t is the ring's depth, w = 1 - 0.5 (s - 1) R clamped to
    // [0, 0.2].
    __m128 w = _mm_sub_ps(one, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(s, one)), R));
    const __m128 above = _mm_cmpgt_ps(w, _mm_set1_ps(0.2f));
    const __m128 below = _mm_cmplt_ps(w, zero);
    w = _mm_or_ps(_mm_and_ps(above, _mm_set1_ps(0.2f)), _mm_andnot_ps(above, _mm_andnot_ps(below, w)));
    w = _mm_or_ps(_mm_and_ps(inner, one), _mm_andnot_ps(inner, w));
    const __m128 t = _mm_or_ps(_mm_and_ps(inner, tIn), _mm_andnot_ps(inner, _mm_set1_ps(c.fRingTarget)));
    const __m128 fTarget = _mm_mul_ps(
        _mm_div_ps(_mm_sub_ps(_mm_add_ps(_mm_set1_ps(c.fBackLayerDepth), t), _mm_set1_ps(c.fZeroDepth)), _mm_set1_ps(c.D)),
        _mm_set1_ps(c.M));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pT),
                     _mm_and_si128(_mm_cvttps_epi32(fTarget), _mm_castps_si128(_mm_cmpgt_ps(fTarget, zero))));
    _mm_storeu_ps(pW, _mm_and_ps(w, _mm_and_ps(_mm_cmpgt_ps(w, zero), _mm_cmplt_ps(N, _mm_set1_ps(1.5f)))));
}

// Pixels whose lane of keep is set keep their value.
void CarvePixelFour(uint16_t* pFront, __m128i T, __m128 w, __m128i keep)
{
    const __m128i old = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pFront)), _mm_setzero_si128());
    const __m128i V = _mm_and_si128(old, _mm_set1_epi32(0x7FFF));
    const __m128 fNew = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), w), _mm_cvtepi32_ps(V)),
                                   _mm_mul_ps(w, _mm_cvtepi32_ps(T)));
    const __m128i carved = _mm_or_si128(_mm_cvttps_epi32(fNew), _mm_set1_epi32(0x8000));
    const __m128i change = _mm_andnot_si128(
        keep, _mm_and_si128(_mm_cmpgt_epi32(V, T), _mm_castps_si128(_mm_cmpgt_ps(w, _mm_setzero_ps()))));
    const __m128i result = _mm_or_si128(_mm_and_si128(change, carved), _mm_andnot_si128(change, old));
    // Values are 16-bit: shifted into the signed range they pack exactly.
    const __m128i packed = _mm_add_epi16(
        _mm_packs_epi32(_mm_sub_epi32(result, _mm_set1_epi32(0x8000)), _mm_setzero_si128()), _mm_set1_epi16(-0x8000));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pFront), packed);
}
#endif

// A float to int for a loop bound: non-finite and huge values are kept well
// inside the 32-bit range.
int32_t SafeTrunc(float v)
{
    if (!(v == v))
        return 0;
    if (v > 1048576.0f)
        return 1048576;
    if (v < -1048576.0f)
        return -1048576;
    return static_cast<int32_t>(v);
}
} // namespace

Landscape3D::Landscape3D()
{
    ms_pSelf = this;
    // A section joins each list at most once: reserving the whole grid keeps
    // the logic step free of allocations.
    m_HeightDirty.reserve(kAllSections);
    m_ImageDirty.reserve(kAllSections);
    m_SmoothDirty.reserve(kAllSections);
    m_SpareDirty.reserve(kAllSections);
}

Landscape3D::~Landscape3D()
{
    QorPrintf("Landscape3D::~Landscape3D() start\n");
    ReleaseRenderObjects();
    QorPrintf("Landscape3D::~Landscape3D() 1\n");
    QorPrintf("Landscape3D::~Landscape3D() 2\n");
    QorPrintf("Landscape3D::~Landscape3D() 3\n");
    m_pFront.reset();
    QorPrintf("Landscape3D::~Landscape3D() 4\n");
    m_pBack.reset();
    QorPrintf("Landscape3D::~Landscape3D() 5\n");
    QorPrintf("Landscape3D::~Landscape3D() 6\n");
    QorPrintf("Landscape3D::~Landscape3D() 7\n");
    QorPrintf("Landscape3D::~Landscape3D() end\n");
    if (ms_pSelf == this)
        ms_pSelf = nullptr;
}

void Landscape3D::InstallFactory()
{
    SetLodLandFactory(&MakeLandscape3D);
}

void Landscape3D::Build(float /*fWidth*/, float /*fHeight*/, float fDepth, bool bFort)
{
    m_bFort = bFort;
    m_bVisible = false;
    // The instance, shaders, textures, shapes and the information image.
    CreateRenderObjects();
    // The landscape is always 768 x 384 x 150 world units at two pixels per
    // unit: the maps have the collision map's grid. They start zero-filled
    // rather than undefined.
    m_pFront.reset(new uint16_t[kMapValues]());
    m_pBack.reset(new uint16_t[kMapValues]());
    m_HeightMapMemSize = kHeightMapMemSize;
    ClearSections(m_HeightDirty);
    ClearSections(m_ImageDirty);
    ClearSections(m_SmoothDirty);
    ClearSections(m_SpareDirty);
    CreateSections();
    m_fDepth = fDepth;
    SetDepthLayers(5.0f, 21.0f, 30.0f);
}

void Landscape3D::SetDepthLayers(float fFront, float fPlay, float fBack)
{
    float D = m_fDepth;
    float M = static_cast<float>(kMaxHeightValue);
    m_fFrontLayer = 1.0f - fFront / D;
    m_fPlayLayer = 1.0f - fPlay / D;
    m_fBackLayer = 1.0f - fBack / D;
    m_fLayerSpan = m_fFrontLayer - m_fBackLayer;
    m_fMaxHeight = M;
    m_fFrontLayerValue = m_fFrontLayer * M;
    m_fSolidThreshold = m_fPlayLayer * M;
    m_fBackLayerValue = m_fBackLayer * M;
    m_fZeroDepth = -D * m_fPlayLayer;
    m_fFrontLayerDepth = m_fZeroDepth + m_fFrontLayer * D;
    m_fPlayLayerDepth = m_fZeroDepth + m_fPlayLayer * D;
    m_fBackLayerDepth = m_fZeroDepth + m_fBackLayer * D;
}

// --- loading -------------------------------------------------------------------

// A height file's values into the maps from the value at nAt on: the front
// takes half the stored value when that lies above the back layer, the back
// takes the back layer. Called over every value of the map, so no coverage
// probes (see the macro).
QOR_NO_COVERAGE_PROBES void Landscape3D::StoreFileHeights(size_t nAt, const uint16_t* pValues, size_t nCount)
{
    uint16_t* pFront = m_pFront.get() + nAt;
    uint16_t* pBack = m_pBack.get() + nAt;
    for (size_t i = 0; i < nCount; ++i)
    {
        uint16_t h = static_cast<uint16_t>(pValues[i] >> 1);
        pFront[i] = h > kLevelBackValue ? h : 0;
        pBack[i] = kLevelBackValue;
    }
}

void Landscape3D::SetLevelHeightMap(const uint16_t* pData)
{
    if (!QOR_CHECK(pData != nullptr, "pHeightMapData && \"Invalid Level Height Map\"") || !HasMaps())
        return;
    StoreFileHeights(0, pData, kMapValues);
}

void Landscape3D::SetFortHeightMap(uint32_t uRows, uint32_t uWidth, const uint16_t* pData, uint32_t uXOffset)
{
    if (!QOR_CHECK(pData != nullptr, "pFortHeightMapData && \"Invalid Fort Height Map\"") || !HasMaps())
        return;
    // Two forts of half the map's width fill it side by side: the rows of
    // the destination are twice a fort's width apart. Writing stops at the
    // map's end (a row that passes it is written up to it).
    size_t nStride = 2u * static_cast<size_t>(uWidth);
    for (uint32_t r = 0; r < uRows; ++r)
    {
        const size_t nRow = r * nStride + uXOffset;
        if (nRow >= kMapValues)
            return;
        const size_t nCount = std::min<size_t>(uWidth, kMapValues - nRow);
        StoreFileHeights(nRow, pData + static_cast<size_t>(r) * uWidth, nCount);
        if (nCount < uWidth)
            return;
    }
}

bool Landscape3D::SetHeightRow(uint32_t uRow, uint32_t uX0, const uint16_t* pValues, uint32_t nValues)
{
    if (!pValues || !HasMaps() || uRow >= static_cast<uint32_t>(kMapHeight) ||
        uX0 > static_cast<uint32_t>(kMapWidth) || nValues > static_cast<uint32_t>(kMapWidth) - uX0)
        return false;
    StoreFileHeights(static_cast<size_t>(uRow) * kMapWidth + uX0, pValues, nValues);
    return true;
}

void Landscape3D::SetHeightMaps(const uint16_t* pFront, const uint16_t* pBack, uint32_t uWidth, uint32_t uHeight)
{
    bool bOk = QOR_CHECK(pFront != nullptr, "pFrontHeightMapData && \"Invalid front height map data\"");
    bOk = QOR_CHECK(pBack != nullptr, "pBackHeightMapData && \"Invalid back height map data\"") && bOk;
    bOk = QOR_CHECK(uWidth == kMapWidth,
                    "uHeightMapWidth == (m_nAXxktd2) && \"Height map width does not match width of 3D landscape\"") &&
          bOk;
    bOk = QOR_CHECK(uHeight == kMapHeight,
                    "uHeightMapHeight == (m_nAYxktd2) && \"Height map height does not match height of 3D landscape\"") &&
          bOk;
    if (!bOk || !HasMaps())
        return;
    ClearInformationImage();
    std::memcpy(m_pBack.get(), pBack, kHeightMapMemSize);
    BuildMesh(1, false);
    std::memcpy(m_pFront.get(), pFront, kHeightMapMemSize);
    BuildMesh(0, true);
}

void Landscape3D::FillFromCollision(const BaseLandscape& rLandscape)
{
    if (!HasMaps())
        return;
    for (size_t i = 0; i < kMapValues; ++i)
        m_pBack[i] = kFilledBackValue;
    BuildMesh(1, false);
    float fWorldX = rLandscape.GetWorldPerPixelX();
    float fWorldY = rLandscape.GetWorldPerPixelY();
    for (int32_t r = 0; r < kMapHeight; ++r)
        for (int32_t c = 0; c < kMapWidth; ++c)
            m_pFront[r * kMapWidth + c] =
                rLandscape.IsPointSolid(static_cast<float>(c) * fWorldX, static_cast<float>(r) * fWorldY) ? kMaxHeightValue : 0;
    RebuildRegion(0, 0, 768, 384, nullptr);
    BuildMesh(0, true);
}

void Landscape3D::ClearHeightMaps()
{
    if (!HasMaps())
        return;
    std::memset(m_pFront.get(), 0, kHeightMapMemSize);
    std::memset(m_pBack.get(), 0x4D, kHeightMapMemSize);
    MarkAllSectionsDirty();
}

// --- carving ---------------------------------------------------------------------

void Landscape3D::CarveCrater(const LandPoint& rPosition, float fWorldRadius, const SpanArray* pSpans)
{
    Carve(rPosition, fWorldRadius, pSpans);
}

void Landscape3D::CarveDisc(const LandPoint& rPosition, float fWorldRadius)
{
    Carve(rPosition, fWorldRadius, nullptr);
}

void Landscape3D::Carve(const LandPoint& rPosition, float fWorldRadius, const SpanArray* pSpans)
{
    if (!HasMaps() || !QorIsFinite(fWorldRadius))
        return;
    int32_t px = SafeTrunc(rPosition.x);
    int32_t py = SafeTrunc(rPosition.y);
    float R = fWorldRadius / m_fWorldPerPixel;
    int32_t Ri = SafeTrunc(R);
    float R3 = R + 3.0f;

    int32_t sx0 = ClampInt(SafeTrunc((rPosition.x - R3) / kSectionPixels), 0, kSectionsX - 1);
    int32_t sx1 = ClampInt(SafeTrunc((rPosition.x + R3) / kSectionPixels), -1, kSectionsX - 1);
    int32_t sy0 = ClampInt(SafeTrunc((rPosition.y - R3) / kSectionPixels), 0, kSectionsY - 1);
    int32_t sy1 = ClampInt(SafeTrunc((rPosition.y + R3) / kSectionPixels), -1, kSectionsY - 1);
    for (int32_t sx = sx0; sx <= sx1; ++sx)
        for (int32_t sy = sy0; sy <= sy1; ++sy)
            MarkSectionDirty(sy, sx);
    // A radius under one pixel carves nothing.
    if (Ri <= 0)
        return;

    const float fRi = static_cast<float>(Ri);
    const CarveShape shape{fWorldRadius, m_fLayerSpan * m_fDepth, m_fBackLayerDepth, m_fZeroDepth, m_fDepth, m_fMaxHeight};
    // Only the part of the square that lies on the map is visited.
    int32_t nReach = Ri + 3;
    int32_t dx0 = ClampInt(-nReach, -px, kMapWidth - 1 - px);
    int32_t dx1 = ClampInt(nReach, -px - 1, kMapWidth - 1 - px);
    int32_t dy0 = ClampInt(-nReach, 1 - py, kMapHeight - 1 - py);
    int32_t dy1 = ClampInt(nReach, -py, kMapHeight - 1 - py);
    if (dx0 > dx1 || dy0 > dy1)
        return;
    // Each pixel's new value depends on that pixel alone, so the square is
    // walked row by row through the map's memory. The squared offsets of
    // the columns and rows are computed once (both ranges lie on the map).
    // A pixel's carving depends on its squared distance alone, which is the
    // same at dx and -dx: per row the targets are worked out once for each
    // distance from the centre column and used on both sides. The squared
    // offsets of the rows and of the distances are computed once.
    // Distances run from aMin (0 when the centre column is on the map) to
    // aMin + nHalf - 1; arrays by distance are indexed from aMin.
    const int32_t aMin = dx0 > 0 ? dx0 : (dx1 < 0 ? -dx1 : 0);
    const int32_t nHalf = (-dx0 > dx1 ? -dx0 : dx1) + 1 - aMin;
    float afA2[kMapWidth + 4];
    float afV2[kMapHeight];
    for (int32_t a = 0; a < nHalf; ++a)
    {
        float u = static_cast<float>(a + aMin) / fRi;
        afA2[a] = u * u;
    }
    for (int32_t dy = dy0; dy <= dy1; ++dy)
    {
        float v = static_cast<float>(dy) / fRi;
        afV2[dy - dy0] = v * v;
    }
    // Carving only touches pixels that are empty in the collision map. Going
    // up the map's rows goes down a column's span rows, so a cursor per
    // column walks its nodes (in row order) from the bottom.
    const SpanNode* apNodes[kMapWidth];
    int32_t anNode[kMapWidth];
    for (int32_t dx = dx0; dx <= dx1; ++dx)
    {
        int32_t c = px + dx;
        apNodes[dx - dx0] = nullptr;
        anNode[dx - dx0] = -1;
        if (pSpans && static_cast<uint32_t>(c) < pSpans->GetNumLines())
        {
            const SpanLine& rLine = pSpans->GetLine(static_cast<uint32_t>(c));
            if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans <= pSpans->GetNumNodes())
            {
                apNodes[dx - dx0] = pSpans->LineNodes(rLine);
                anNode[dx - dx0] = static_cast<int32_t>(rLine.NumSpans) - 1;
            }
        }
    }
    const int32_t nLast = dx1 - dx0;
    // Per distance from the centre column: the squared distance, target and
    // weight. Per pixel of the row: whether the collision map holds it solid
    // (-1) or empty (0). A column's answer only changes once the row falls
    // below its mark: the start of its current node when solid, else the
    // first row the cursor would act on (-1: never).
    float afN[kMapWidth + 4];
    int32_t anT[kMapWidth + 4];
    float afW[kMapWidth + 4];
    int32_t anSolid[kMapWidth + 4] = {};
    int32_t anMark[kMapWidth + 4];
    for (int32_t k = 0; k <= nLast; ++k)
        anMark[k] = anNode[k] >= 0 ? kMapHeight + 1 : -1;
    for (int32_t dy = dy0; dy <= dy1; ++dy)
    {
        int32_t j = py + dy;
        float v2 = afV2[dy - dy0];
        uint32_t uRow = static_cast<uint32_t>(kMapHeight - j);
        uint16_t* pRow = &m_pFront[static_cast<size_t>(j) * kMapWidth + px + dx0];
        // The distances within the ring's reach (they rise from the centre).
        int32_t nReachHalf = 0;
        while (nReachHalf < nHalf && afA2[nReachHalf] + v2 < 1.5f)
            ++nReachHalf;
        if (nReachHalf == 0)
            continue;
        for (int32_t a = 0; a < nReachHalf; ++a)
            afN[a] = afA2[a] + v2;
        int32_t a = 0;
#if defined(__SSE2__)
        for (; a + 3 < nReachHalf; a += 4)
            CarveTargetFour(shape, &afN[a], &anT[a], &afW[a]);
#endif
        for (; a < nReachHalf; ++a)
            CarveTarget(shape, afN[a], &anT[a], &afW[a]);
        // The row's pixels within reach: dx from -(aMin + nReachHalf - 1)
        // to aMin + nReachHalf - 1, on the map.
        int32_t kLo = -(aMin + nReachHalf - 1) - dx0;
        int32_t kHi = aMin + nReachHalf - 1 - dx0;
        if (kLo > nLast || kHi < 0)
            continue;
        kLo = kLo < 0 ? 0 : kLo;
        kHi = kHi > nLast ? nLast : kHi;
        for (int32_t k = kLo; pSpans && k <= kHi; ++k)
        {
            if (static_cast<int32_t>(uRow) >= anMark[k])
                continue;
            const SpanNode* pNodes = apNodes[k];
            int32_t& rNode = anNode[k];
            while (rNode >= 0 && pNodes[rNode].Start() > uRow)
                --rNode;
            if (rNode < 0)
            {
                anSolid[k] = 0;
                anMark[k] = -1;
                continue;
            }
            const int32_t nStart = static_cast<int32_t>(pNodes[rNode].Start());
            const int32_t nEnd = static_cast<int32_t>(pNodes[rNode].End());
            const bool bSolid = nEnd >= static_cast<int32_t>(uRow);
            anSolid[k] = bSolid ? -1 : 0;
            anMark[k] = bSolid || nStart > nEnd + 1 ? nStart : nEnd + 1;
        }
        // Left of the centre column the distances fall as k rises.
        const int32_t kMid = ClampInt(-dx0, kLo, kHi + 1);
        int32_t k = kLo;
#if defined(__SSE2__)
        for (; k + 3 < kMid; k += 4)
        {
            const int32_t aTop = -(k + dx0) - aMin;
            const __m128i T = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&anT[aTop - 3])),
                                                _MM_SHUFFLE(0, 1, 2, 3));
            const __m128 w = _mm_shuffle_ps(_mm_loadu_ps(&afW[aTop - 3]), _mm_loadu_ps(&afW[aTop - 3]),
                                            _MM_SHUFFLE(0, 1, 2, 3));
            CarvePixelFour(&pRow[k], T, w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&anSolid[k])));
        }
#endif
        for (; k < kMid; ++k)
            if (!anSolid[k])
                pRow[k] = CarvePixel(pRow[k], anT[-(k + dx0) - aMin], afW[-(k + dx0) - aMin]);
#if defined(__SSE2__)
        for (; k + 3 <= kHi; k += 4)
            CarvePixelFour(&pRow[k], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&anT[k + dx0 - aMin])),
                           _mm_loadu_ps(&afW[k + dx0 - aMin]),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(&anSolid[k])));
#endif
        for (; k <= kHi; ++k)
            if (!anSolid[k])
                pRow[k] = CarvePixel(pRow[k], anT[k + dx0 - aMin], afW[k + dx0 - aMin]);
    }
}

void Landscape3D::AddMound(int32_t x0, int32_t y0, int32_t x1, int32_t y1, SpanArray* pSpans)
{
    AddMoundToSpans(pSpans, x0, y0, x1, y1);
    if (!pSpans || !HasMaps())
        return;
    for (int32_t i = x0; i <= x1; ++i)
    {
        int32_t m = MoundInset(x0, y0, x1, y1, i);
        if (i < 0 || i >= kMapWidth || y1 - m < y0 + m)
            continue;
        for (int32_t y = y0 + m; y <= y1 - m; ++y)
        {
            int32_t nRow = kMapHeight - 1 - y;
            if (nRow >= 0 && nRow < kMapHeight)
                m_pFront[nRow * kMapWidth + i] = kMaxHeightValue;
        }
    }
    RebuildRegion(x0 / 2, (767 - y1) / 2, x1 / 2, (767 - y0) / 2 + 1, nullptr);
    BuildMesh(0, true);
}

void Landscape3D::RecessColumn(int32_t x, int32_t y0, int32_t y1)
{
    if (!HasMaps() || y0 > y1)
        return;
    bool bInside = QOR_CHECK(x >= 0 && x < kMapWidth, "nLandX >= 0 && nLandX < nLandWidth && \"Invalid land coordinate\"");
    QOR_CHECK(y0 >= 0 && y1 < kMapHeight, "nLandY >= 0 && nLandY < nLandHeight && \"Invalid land coordinate\"");
    if (bInside)
    {
        uint16_t uRecessed = static_cast<uint16_t>(static_cast<int32_t>(m_fBackLayerValue - 6000.0f));
        for (int32_t y = y0 < 0 ? 0 : y0; y <= y1 && y < kMapHeight; ++y)
        {
            size_t i = static_cast<size_t>(kMapHeight - 1 - y) * kMapWidth + x;
            if (m_pFront[i] != 0)
            {
                m_pFront[i] = uRecessed;
                m_pBack[i] = kEditedBackValue;
            }
        }
    }
    int32_t sy0 = ClampInt(SafeTrunc(static_cast<float>(768 - y1) / kSectionPixels), -1, kSectionsY);
    int32_t sy1 = ClampInt(SafeTrunc(static_cast<float>(768 - y0) / kSectionPixels), -1, kSectionsY);
    for (int32_t sy = sy0; sy <= sy1; ++sy)
        MarkSectionDirty(sy, x / kSectionPixels);
}

// --- editor brushes ----------------------------------------------------------------

bool Landscape3D::IsDrawMode(int32_t nMode)
{
    return QOR_CHECK(nMode >= kDraw_AddLand && nMode <= kDraw_Erase, "false && \"invalid draw mode\"");
}

bool Landscape3D::BrushPixel(size_t i, int32_t nMode, bool bPoint)
{
    float V = static_cast<float>(m_pFront[i] & 0x7FFF);
    float B = static_cast<float>(m_pBack[i] & 0x7FFF);
    bool bWrite = false;
    uint16_t uNew = 0;
    switch (nMode)
    {
    case kDraw_AddLand:
        bWrite = V < m_fBackLayerValue;
        uNew = static_cast<uint16_t>(m_fFrontLayerValue);
        break;
    case kDraw_AddBackground:
        bWrite = V < B;
        uNew = static_cast<uint16_t>(m_fBackLayerValue);
        break;
    case kDraw_PushBack:
        // The point brush also lifts land that lies behind its back face.
        bWrite = V > m_fBackLayerValue || (bPoint && V < B);
        uNew = static_cast<uint16_t>(m_fBackLayerValue);
        break;
    default:
        bWrite = B < V;
        break;
    }
    if (bWrite)
    {
        m_pFront[i] = uNew;
        m_pBack[i] = kEditedBackValue;
    }
    return bWrite;
}

void Landscape3D::DrawPoint(float x, float y, int32_t nMode)
{
    if (!HasMaps())
        return;
    if (!IsDrawMode(nMode))
        return;
    int32_t c = SafeTrunc(x);
    int32_t r = SafeTrunc(768.0f - y);
    if (c < 0 || c >= kMapWidth || r < 0 || r >= kMapHeight)
        return;
    BrushPixel(static_cast<size_t>(r) * kMapWidth + c, nMode, true);
    MarkSectionDirty(r / kSectionPixels, c / kSectionPixels);
}

void Landscape3D::DrawColumn(int32_t x, int32_t y0, int32_t y1, int32_t nMode)
{
    if (!HasMaps() || x < 0 || x > kMapWidth - 1 || y0 > kMapHeight - 1 || y1 < 0)
        return;
    if (!IsDrawMode(nMode))
        return;
    y0 = y0 < 0 ? 0 : y0;
    y1 = y1 > kMapHeight - 1 ? kMapHeight - 1 : y1;
    if (y0 > y1)
        return;
    for (int32_t y = y0; y <= y1; ++y)
    {
        int32_t nRow = kMapHeight - 1 - y;
        uint16_t& rFront = m_pFront[nRow * kMapWidth + x];
        int32_t V = rFront & 0x7FFF;
        switch (nMode)
        {
        case kDraw_AddLand:
            rFront = static_cast<uint16_t>(m_fFrontLayerValue);
            break;
        case kDraw_AddBackground:
            if (V < kEditedBackValue)
                rFront = static_cast<uint16_t>(m_fBackLayerValue);
            break;
        case kDraw_PushBack:
            if (static_cast<float>(V) > m_fBackLayerValue)
                rFront = static_cast<uint16_t>(m_fBackLayerValue);
            break;
        default:
            rFront = 0;
            break;
        }
    }
    // Each section the run crosses once, in the order the rows were
    // written (upwards in the map): a whole stroke's runs would otherwise
    // search the dirty lists once per pixel.
    for (int32_t sy = (kMapHeight - 1 - y0) / kSectionPixels; sy >= (kMapHeight - 1 - y1) / kSectionPixels; --sy)
        MarkSectionDirty(sy, x / kSectionPixels);
}

void Landscape3D::DrawRect(float x, float y, float w, float h, int32_t nMode)
{
    if (!HasMaps())
        return;
    if (!IsDrawMode(nMode))
        return;
    // The brush reaches 3 pixels past the block; the map's outer two pixels
    // are never drawn.
    int32_t c0 = SafeTrunc(x) - 3;
    int32_t c1 = SafeTrunc(x + w) + 3;
    int32_t r0 = 768 - SafeTrunc(y + h) - 3;
    int32_t r1 = 768 - SafeTrunc(y) + 3;
    c0 = c0 < 2 ? 2 : c0;
    c1 = c1 > 1534 ? 1534 : c1;
    r0 = r0 < 2 ? 2 : r0;
    r1 = r1 > 766 ? 766 : r1;
    if (c0 > c1 || r0 > r1)
        return;
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            if (BrushPixel(static_cast<size_t>(r) * kMapWidth + c, nMode, false))
                MarkSectionDirty(r / kSectionPixels, c / kSectionPixels);
}

// --- sections and the per-frame budget ---------------------------------------

uint8_t* Landscape3D::ListedFlags(const std::vector<Section>& rList)
{
    const std::vector<Section>* apLists[4] = {&m_HeightDirty, &m_ImageDirty, &m_SmoothDirty, &m_SpareDirty};
    for (uint32_t i = 0; i < 4; ++i)
        if (apLists[i] == &rList)
            return m_abListed[i];
    return nullptr;
}

void Landscape3D::AddSection(std::vector<Section>& rList, Section s)
{
    uint8_t* pListed = ListedFlags(rList);
    const int32_t n = s.sx + kSectionsX * s.sy;
    if (pListed && n >= 0 && n < kSectionCount)
    {
        if (pListed[n])
            return;
        pListed[n] = 1;
        rList.push_back(s);
        return;
    }
    for (const Section& r : rList)
        if (r == s)
            return;
    rList.push_back(s);
}

void Landscape3D::PopFront(std::vector<Section>& rList)
{
    if (rList.empty())
        return;
    if (uint8_t* pListed = ListedFlags(rList))
    {
        const int32_t n = rList.front().sx + kSectionsX * rList.front().sy;
        if (n >= 0 && n < kSectionCount)
            pListed[n] = 0;
    }
    rList.erase(rList.begin());
}

void Landscape3D::ClearSections(std::vector<Section>& rList)
{
    rList.clear();
    if (uint8_t* pListed = ListedFlags(rList))
        std::fill_n(pListed, kSectionCount, uint8_t{0});
}

void Landscape3D::MarkSectionDirty(int32_t sy, int32_t sx)
{
    if (sx < 0 || sx >= kSectionsX || sy < 0 || sy >= kSectionsY)
        return;
    Section s{sx, sy};
    AddSection(m_HeightDirty, s);
    AddSection(m_ImageDirty, s);
    AddSection(m_SmoothDirty, s);
}

void Landscape3D::MarkAllSectionsDirty()
{
    for (int32_t sy = 0; sy < kSectionsY; ++sy)
        for (int32_t sx = 0; sx < kSectionsX; ++sx)
            MarkSectionDirty(sy, sx);
}

uint16_t Landscape3D::GetFrontHeightIfSolid(int32_t x, int32_t y) const
{
    if (!HasMaps() || x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight)
        return 0;
    uint16_t uValue = m_pFront[(kMapHeight - 1 - y) * kMapWidth + x];
    return static_cast<float>(uValue) >= m_fSolidThreshold ? uValue : 0;
}

