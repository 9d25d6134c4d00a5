// Software skinning and its reciprocal-square-root table.
#include "xsogl/XOglSkinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"

namespace
{
uint8_t* s_pInvSqrtTable = nullptr;

uint32_t BitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float FloatOf(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// acc += w x (v x M), the full affine transform.
inline void AddPoint(float* acc, float w, const float* v, const XMatrix4f& m)
{
    acc[0] += w * (v[0] * m.m11 + v[1] * m.m21 + v[2] * m.m31 + m.m41);
    acc[1] += w * (v[0] * m.m12 + v[1] * m.m22 + v[2] * m.m32 + m.m42);
    acc[2] += w * (v[0] * m.m13 + v[1] * m.m23 + v[2] * m.m33 + m.m43);
}

// acc += w x (n x R), the upper 3x3 only.
inline void AddDirection(float* acc, float w, const float* n, const XMatrix4f& m)
{
    acc[0] += w * (n[0] * m.m11 + n[1] * m.m21 + n[2] * m.m31);
    acc[1] += w * (n[0] * m.m12 + n[1] * m.m22 + n[2] * m.m32);
    acc[2] += w * (n[0] * m.m13 + n[1] * m.m23 + n[2] * m.m33);
}

inline float InvSqrt(const uint8_t* pTable, float a)
{
    const uint32_t A = BitsOf(a);
    // Sign and exponent: half the unbiased exponent, negated, re-biased;
    // the mantissa comes from the table by the exponent's low bit and the
    // top six mantissa bits.
    const uint32_t uTop = ((380u - ((A >> 23) & 0xFFu)) << 22) & 0xFF800000u;
    const uint32_t uMantissa = static_cast<uint32_t>(pTable[(A >> 17) & 0x7Fu]) << 15;
    const float y0 = FloatOf(uTop | uMantissa);
    return y0 * (3.0f - a * y0 * y0) * 0.5f;
}

constexpr const char* c_pszBadIndex = "Skin palette index past the bone count";

// The palette blend shared by positions and normals: Add is AddPoint or
// AddDirection, and normals are renormalised as they are stored. The first
// weight always counts; later zero weights are skipped without reading
// their matrices.
template <void (*Add)(float*, float, const float*, const XMatrix4f&), bool bNormalise>
bool BlendPalette(const float* pWeights, const uint8_t* pIndices, const XMatrix4f* pPalette, uint32_t nBones,
                  const float* pIn, uint32_t k, float* pOut, uint32_t nVertices)
{
    bool bBadIndex = false;
    for (uint32_t v = 0; v < nVertices; ++v, pIn += 3, pOut += 3, pWeights += k, pIndices += k)
    {
        float acc[3] = {0.0f, 0.0f, 0.0f};
        for (uint32_t j = 0; j < k; ++j)
        {
            if (j > 0 && pWeights[j] == 0.0f)
                continue;
            if (pIndices[j] >= nBones)
            {
                bBadIndex = true;
                continue;
            }
            Add(acc, pWeights[j], pIn, pPalette[pIndices[j]]);
        }
        if constexpr (bNormalise)
        {
            const float f = InvSqrt(s_pInvSqrtTable, acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2]);
            acc[0] *= f;
            acc[1] *= f;
            acc[2] *= f;
        }
        pOut[0] = acc[0];
        pOut[1] = acc[1];
        pOut[2] = acc[2];
    }
    return !bBadIndex;
}
} // namespace

int32_t XSkinInvSqrtStart()
{
    if (!s_pInvSqrtTable)
        s_pInvSqrtTable = new uint8_t[128];
    // Entry i seeds the mantissa for inputs x_i in [0.5, 1) (i < 64) and
    // [1, 2) (i >= 64): bits 15 to 22 of 1/sqrt(x_i), rounded at bit 14.
    for (uint32_t i = 0; i < 128; ++i)
    {
        const float x = FloatOf((0x1F80u | i) << 17);
        const float r = 1.0f / std::sqrt(x);
        s_pInvSqrtTable[i] = static_cast<uint8_t>(((BitsOf(r) + 0x2000u) >> 15) & 0xFFu);
    }
    // 1/sqrt(1) has a zero mantissa one octave up; the largest seed of the
    // octave below stands in for it.
    s_pInvSqrtTable[64] = 0xFF;
    return 0;
}

int32_t XSkinInvSqrtStop()
{
    delete[] s_pInvSqrtTable;
    s_pInvSqrtTable = nullptr;
    return 0;
}

const uint8_t* XSkinInvSqrtTable()
{
    return s_pInvSqrtTable;
}

float XSkinInvSqrt(float a)
{
    if (!QOR_CHECK(s_pInvSqrtTable != nullptr, "s_pInvSqrtTable != 0"))
        return 1.0f / std::sqrt(a);
    return InvSqrt(s_pInvSqrtTable, a);
}

void XSkinBlendPositions(const float* pIn, uint32_t k, const float* pWeights, const XMatrix4f* const* ppMatrices,
                         float* pOut, uint32_t nVertices)
{
    for (uint32_t v = 0; v < nVertices; ++v, pIn += 3, pOut += 3, pWeights += k)
    {
        float acc[3] = {0.0f, 0.0f, 0.0f};
        for (uint32_t j = 0; j < k; ++j)
            if (j == 0 || pWeights[j] != 0.0f)
                AddPoint(acc, pWeights[j], pIn, *ppMatrices[j]);
        pOut[0] = acc[0];
        pOut[1] = acc[1];
        pOut[2] = acc[2];
    }
}

void XSkinBlendPalettePositions(const float* pWeights, const uint8_t* pIndices, const XMatrix4f* pPalette,
                                uint32_t nBones, const float* pIn, uint32_t k, float* pOut, uint32_t nVertices)
{
    if (!BlendPalette<&AddPoint, false>(pWeights, pIndices, pPalette, nBones, pIn, k, pOut, nVertices))
        QOR_CHECK_TEXT(false, c_pszBadIndex);
}

void XSkinBlendPaletteNormals(float* pOut, const uint8_t* pIndices, const XMatrix4f* pPalette, uint32_t nBones,
                              const float* pIn, uint32_t k, const float* pWeights, uint32_t nVertices)
{
    if (!QOR_CHECK(s_pInvSqrtTable != nullptr, "s_pInvSqrtTable != 0"))
        return;
    if (!BlendPalette<&AddDirection, true>(pWeights, pIndices, pPalette, nBones, pIn, k, pOut, nVertices))
        QOR_CHECK_TEXT(false, c_pszBadIndex);
}

bool XSkinIndicesBelow(const uint8_t* pIndices, uint64_t n, uint32_t nBones)
{
    const bool bBelow = n == 0 || *std::max_element(pIndices, pIndices + n) < nBones;
    QOR_CHECK_TEXT(bBelow, c_pszBadIndex);
    return bBelow;
}
