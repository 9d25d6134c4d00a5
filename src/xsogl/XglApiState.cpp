#include "xsogl/XglApiState.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorProcessor.h"
#include "xbase/XDebug.h"
#include "xsogl/XOglCaps.h"

XglApiState* g_pApiState = nullptr;

namespace
{
uint8_t ClampUnits(GLint n)
{
    return static_cast<uint8_t>(std::clamp(n, 1, 16));
}

void SetClientArray(GLenum uArray, bool bOn)
{
    if (bOn)
        g_Gl.EnableClientState(uArray);
    else
        g_Gl.DisableClientState(uArray);
}

// Switches off the 1D, 2D and 3D targets that are both applied (c) and
// named in the mask.
void DisableTargets(uint8_t c, uint8_t uMask)
{
    const uint8_t u = c & uMask;
    if (u & kXglUnit1D)
        g_Gl.Disable(GL_TEXTURE_1D);
    if (u & kXglUnit2D)
        g_Gl.Disable(GL_TEXTURE_2D);
    if (u & kXglUnit3D)
        g_Gl.Disable(GL_TEXTURE_3D);
}

// Only the wanted target and the ones GL ranks above it matter: cube map
// over 3D over 2D over 1D.
void ApplyUnitTargets(uint32_t uUnit)
{
    XglApiState& s = *g_pApiState;
    const uint8_t w = s.m_WantedUnits[uUnit] & kXglUnitTargets;
    const uint8_t c = s.m_ApiUnits[uUnit] & kXglUnitTargets;
    if (w == c)
        return;
    if (w & kXglUnitCube)
    {
        if (!(c & kXglUnitCube))
        {
            QOR_CHECK(g_bTextureCubeMap, "g_bTextureCubeMap");
            g_Gl.Enable(GL_TEXTURE_CUBE_MAP);
        }
        DisableTargets(c, kXglUnit1D | kXglUnit2D | kXglUnit3D);
    }
    else
    {
        if (w & kXglUnit3D)
        {
            if (!(c & kXglUnit3D))
                g_Gl.Enable(GL_TEXTURE_3D);
        }
        else if (w & kXglUnit2D)
        {
            if (!(c & kXglUnit2D))
                g_Gl.Enable(GL_TEXTURE_2D);
            DisableTargets(c, kXglUnit3D);
        }
        else if (w & kXglUnit1D)
        {
            if (!(c & kXglUnit1D))
                g_Gl.Enable(GL_TEXTURE_1D);
            DisableTargets(c, kXglUnit2D | kXglUnit3D);
        }
        else
            DisableTargets(c, kXglUnit1D | kXglUnit2D | kXglUnit3D);
        if (c & kXglUnitCube)
            g_Gl.Disable(GL_TEXTURE_CUBE_MAP);
    }
    s.m_ApiUnits[uUnit] = static_cast<uint8_t>((s.m_ApiUnits[uUnit] & ~kXglUnitTargets) | w);
}

// Bytes that are not zero, one bit each (byte i to bit i) of a little-endian
// word.
uint32_t NonZeroBytes(uint64_t x)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t uHigh = ((((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
    return static_cast<uint32_t>((uHigh * 0x0102040810204080ull) >> 56);
}

// The units below the image unit count with anything wanted or applied, as
// bits in ascending order. A unit with neither has nothing a flush could
// change, so the flushes visit only these.
uint32_t LiveUnits(const XglApiState& s)
{
    uint32_t uLive = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        uint64_t a[2], w[2];
        std::memcpy(a, s.m_ApiUnits, sizeof a);
        std::memcpy(w, s.m_WantedUnits, sizeof w);
        uLive = NonZeroBytes(a[0] | w[0]) | NonZeroBytes(a[1] | w[1]) << 8;
    }
    else
        for (uint32_t n = 0; n < 16; ++n)
            if (s.m_ApiUnits[n] | s.m_WantedUnits[n])
                uLive |= 1u << n;
    return uLive & ((1u << s.m_uImageUnitCount) - 1u);
}
} // namespace

void XglInitUnitCounts()
{
    GLint nUnits = 0, nImageUnits = 0;
    g_Gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &nUnits);
    g_Gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &nImageUnits);
    g_pApiState->m_uTextureUnitCount = ClampUnits(nUnits);
    g_pApiState->m_uImageUnitCount = ClampUnits(nImageUnits);
}

void XglApplyUnitTargets(uint32_t uUnit)
{
    ApplyUnitTargets(uUnit);
}

void XglSetActiveUnit(uint32_t n)
{
    QOR_CHECK(n < g_pApiState->m_uImageUnitCount, "n < g_pApiState->m_uImageUnitCount");
    if (n != g_pApiState->m_uActiveUnit)
    {
        g_pApiState->m_uActiveUnit = static_cast<uint8_t>(n);
        g_Gl.ActiveTextureARB(GL_TEXTURE0 + n);
    }
}

void XglSetClientActiveUnit(uint32_t n)
{
    QOR_CHECK(n < g_pApiState->m_uImageUnitCount, "n < g_pApiState->m_uImageUnitCount");
    if (n != g_pApiState->m_uClientActiveUnit)
    {
        g_pApiState->m_uClientActiveUnit = static_cast<uint8_t>(n);
        g_Gl.ClientActiveTextureARB(GL_TEXTURE0 + n);
    }
}

void XglWantTextureTarget(uint32_t uTarget)
{
    uint8_t& bits = g_pApiState->m_WantedUnits[g_pApiState->m_uActiveUnit & 15];
    uint8_t uWanted = 0;
    switch (uTarget)
    {
    case GL_TEXTURE_1D:
        uWanted = kXglUnit1D;
        break;
    case GL_TEXTURE_2D:
        uWanted = kXglUnit2D;
        break;
    case GL_TEXTURE_CUBE_MAP:
        uWanted = kXglUnitCube;
        break;
    default:
        QOR_CHECK(false, "false");
        return;
    }
    bits = static_cast<uint8_t>((bits & ~kXglUnitTargets) | uWanted);
}

void XglClearTextureTargets(uint32_t uUnit)
{
    if (uUnit < 16)
        g_pApiState->m_WantedUnits[uUnit] &= static_cast<uint8_t>(~kXglUnitTargets);
}

void XglSetUnitsInUse(uint32_t n)
{
    g_pApiState->m_uUnitsInUse = static_cast<uint8_t>(std::min(n, 16u));
}

void XglSetColor(float r, float g, float b, float a)
{
    float* p = g_pApiState->m_Color;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void XglWantClientArray(uint32_t uArray, bool bOn)
{
    const uint32_t uIndex = uArray - GL_VERTEX_ARRAY;
    if (uIndex >= kXglArrayCount)
    {
        QOR_CHECK(false, "false");
        return;
    }
    g_pApiState->m_WantedArrays[uIndex] = bOn ? 1 : 0;
}

void XglWantTexCoordArray()
{
    g_pApiState->m_WantedUnits[g_pApiState->m_uClientActiveUnit & 15] |= kXglUnitTexCoords;
}

void XglClearTexCoordArray()
{
    g_pApiState->m_WantedUnits[g_pApiState->m_uClientActiveUnit & 15] &= static_cast<uint8_t>(~kXglUnitTexCoords);
}

void XglMarkTexCoordArrayOff()
{
    const uint32_t u = g_pApiState->m_uClientActiveUnit & 15;
    g_pApiState->m_WantedUnits[u] &= static_cast<uint8_t>(~kXglUnitTexCoords);
    g_pApiState->m_ApiUnits[u] &= static_cast<uint8_t>(~kXglUnitTexCoords);
}

void XglFlushTextureUnits()
{
    XglApiState& s = *g_pApiState;
    for (uint32_t uLive = LiveUnits(s); uLive; uLive &= uLive - 1)
    {
        const uint32_t n = static_cast<uint32_t>(std::countr_zero(uLive));
        // A unit whose state already matches needs no selection.
        const bool bUnused = n >= s.m_uUnitsInUse;
        const uint8_t w = bUnused ? 0 : (s.m_WantedUnits[n] & kXglUnitTargets);
        if (bUnused)
            s.m_WantedUnits[n] &= static_cast<uint8_t>(~kXglUnitTargets);
        if (w == (s.m_ApiUnits[n] & kXglUnitTargets))
            continue;
        XglSetActiveUnit(n);
        ApplyUnitTargets(n);
    }
    XglSetActiveUnit(0);
}

void XglFlushClientArrays()
{
    XglApiState& s = *g_pApiState;
    for (uint32_t u = 0; u < kXglArrayCount; ++u)
    {
        if (u == kXglTexCoordArray || s.m_WantedArrays[u] == s.m_ApiArrays[u])
            continue;
        s.m_ApiArrays[u] = s.m_WantedArrays[u];
        SetClientArray(GL_VERTEX_ARRAY + u, s.m_ApiArrays[u] != 0);
    }
}

void XglFlushTexCoordArrays()
{
    XglApiState& s = *g_pApiState;
    for (uint32_t uLive = LiveUnits(s); uLive; uLive &= uLive - 1)
    {
        const uint32_t n = static_cast<uint32_t>(std::countr_zero(uLive));
        if (n >= s.m_uUnitsInUse && (s.m_WantedUnits[n] & kXglUnitTexCoords))
            s.m_WantedUnits[n] &= static_cast<uint8_t>(~kXglUnitTexCoords);
        const uint8_t w = s.m_WantedUnits[n] & kXglUnitTexCoords;
        if (w == (s.m_ApiUnits[n] & kXglUnitTexCoords))
            continue;
        XglSetClientActiveUnit(n);
        s.m_ApiUnits[n] = static_cast<uint8_t>((s.m_ApiUnits[n] & ~kXglUnitTexCoords) | w);
        SetClientArray(GL_TEXTURE_COORD_ARRAY, w != 0);
    }
    XglSetClientActiveUnit(0);
}

namespace
{
// The first k bytes of sixteen, as two little-endian words.
void ByteMask(uint32_t k, uint64_t m[2])
{
    m[0] = k >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * k)) - 1;
    m[1] = k >= 16 ? ~uint64_t{0} : k > 8 ? (uint64_t{1} << (8 * (k - 8))) - 1 : 0;
}

// True when a flush would neither call GL nor change the record: units and
// client unit at 0, the colour given, every array and every unit in use as
// wanted, and the units out of use with nothing wanted or applied. Most
// draws after the first of a run of shapes find it so.
bool NothingToFlush(const XglApiState& s)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (!QorGetFastPathsEnabled())
        return false;
    if (s.m_uActiveUnit != 0 || s.m_uClientActiveUnit != 0 || !s.m_bColorApplied)
        return false;
    const float* c = s.m_Color;
    const float* pApplied = s.m_ApiColor;
    if (!(c[0] == pApplied[0] && c[1] == pApplied[1] && c[2] == pApplied[2] && c[3] == pApplied[3]))
        return false;
    // Every array but the coordinates, which go by unit. Byte by byte: the
    // wanted bytes were stored one at a time just before the draw, and a
    // wider load of them would wait for those stores to retire.
    static_assert(kXglArrayCount == 6 && kXglTexCoordArray == 4, "six arrays, coordinates fifth");
    const uint8_t* pWanted = s.m_WantedArrays;
    const uint8_t* pApi = s.m_ApiArrays;
    if (((pWanted[0] ^ pApi[0]) | (pWanted[1] ^ pApi[1]) | (pWanted[2] ^ pApi[2]) | (pWanted[3] ^ pApi[3]) |
         (pWanted[5] ^ pApi[5])) != 0)
        return false;
    uint64_t w[2], a[2], inUse[2], live[2];
    std::memcpy(w, s.m_WantedUnits, sizeof w);
    std::memcpy(a, s.m_ApiUnits, sizeof a);
    // No unit wanted or applied (draws without textures): nothing differs.
    if ((w[0] | w[1] | a[0] | a[1]) == 0)
        return true;
    const uint32_t nLive = std::min<uint32_t>(s.m_uImageUnitCount, 16);
    ByteMask(std::min<uint32_t>(s.m_uUnitsInUse, nLive), inUse);
    ByteMask(nLive, live);
    for (int i = 0; i < 2; ++i)
        if (((w[i] ^ a[i]) & inUse[i]) != 0 || ((w[i] | a[i]) & live[i] & ~inUse[i]) != 0)
            return false;
    return true;
}
} // namespace

namespace
{
// The flush; true when it had nothing to give GL and changed nothing.
bool FlushState()
{
    XglApiState& state = *g_pApiState;
    if (NothingToFlush(state))
    {
        if (!state.m_ApiArrays[kXglColorArray])
            return true;
        state.m_bColorApplied = false;
        return false;
    }
    XglFlushTextureUnits();
    XglApiState& s = *g_pApiState;
    const float* c = s.m_Color;
    if (!s.m_bColorApplied || !std::equal(c, c + 4, s.m_ApiColor))
    {
        g_Gl.Color4f(c[0], c[1], c[2], c[3]);
        std::copy(c, c + 4, s.m_ApiColor);
        s.m_bColorApplied = true;
    }
    XglFlushClientArrays();
    XglFlushTexCoordArrays();
    if (s.m_ApiArrays[kXglColorArray])
        s.m_bColorApplied = false;
    return false;
}
} // namespace

void XglFlushState()
{
    FlushState();
}

void XglDrawArrays(uint32_t uMode, int32_t nFirst, int32_t nCount)
{
    FlushState();
    g_Gl.DrawArrays(uMode, nFirst, nCount);
}

bool XglDrawArraysAfterFlush(uint32_t uMode, int32_t nFirst, int32_t nCount)
{
    const bool bNothing = FlushState();
    g_Gl.DrawArrays(uMode, nFirst, nCount);
    return bNothing;
}

void XglDrawElements(uint32_t uMode, int32_t nCount, uint32_t uType, const void* pIndices)
{
    XglFlushState();
    g_Gl.DrawElements(uMode, nCount, uType, pIndices);
}

void XglResetClientArrays()
{
    // A program's streams are switched on by the shader runtime, past the
    // record, and the last fixed-function draw may have left any of them
    // on. Forgetting them in the record alone is not enough: a later draw
    // that wants one off finds it "off" already and says nothing, and GL
    // then reads a stale array (a shape's own colour replaced by the last
    // text's colour array, white, in every draw after it).
    XglApiState& s = *g_pApiState;
    for (uint32_t u : {kXglVertexArray, kXglNormalArray, kXglColorArray, kXglIndexArray})
    {
        SetClientArray(GL_VERTEX_ARRAY + u, false);
        s.m_ApiArrays[u] = s.m_WantedArrays[u] = 0;
    }
    // GL's current colour is undefined after a draw with the colour array.
    s.m_bColorApplied = false;
}

void XglDisableTexCoordArrays()
{
    XglApiState& s = *g_pApiState;
    // No unit has its coordinates on: nothing to switch off.
    if (std::endian::native == std::endian::little && QorGetFastPathsEnabled())
    {
        uint64_t a[2];
        std::memcpy(a, s.m_ApiUnits, sizeof a);
        constexpr uint64_t kTexCoords = 0x0101010101010101ull * kXglUnitTexCoords;
        if (((a[0] | a[1]) & kTexCoords) == 0)
        {
            XglSetClientActiveUnit(0);
            return;
        }
    }
    for (uint32_t uLive = LiveUnits(s); uLive; uLive &= uLive - 1)
    {
        const uint32_t n = static_cast<uint32_t>(std::countr_zero(uLive));
        if (!(s.m_ApiUnits[n] & kXglUnitTexCoords))
            continue;
        s.m_ApiUnits[n] &= static_cast<uint8_t>(~kXglUnitTexCoords);
        s.m_WantedUnits[n] &= static_cast<uint8_t>(~kXglUnitTexCoords);
        XglSetClientActiveUnit(n);
        g_Gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    XglSetClientActiveUnit(0);
}

void XglResetTexGen()
{
    if (g_pApiState->m_uActiveUnit >= g_pApiState->m_uTextureUnitCount)
        return;
    g_Gl.Disable(GL_TEXTURE_GEN_S);
    g_Gl.Disable(GL_TEXTURE_GEN_T);
    g_Gl.MatrixMode(GL_TEXTURE);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_MODELVIEW);
}
