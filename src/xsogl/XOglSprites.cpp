// Sprite drawing: every sprite of a sprite set or particle set becomes one
// textured quad. Positions, texture coordinates and (when they vary) colours
// are written into the draw action's stream buffer and drawn with a single
// GL_QUADS call through the GL state cache.
//
// The per-sprite arrays come from game code and resources, so a set whose
// array counts disagree is reported and not drawn, a frame past the font's
// tables skips its sprite, and a set that would not fit in the stream buffer
// is reported and skipped; nothing is read or written past an array.
#include "xsogl/XOglSprites.h"

#include <GL/gl.h>

#include <array>
#include <cmath>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

template <class T>
const T* Data(const QorMFMember& array)
{
    return array.Elements<T>();
}

// Sine of x rounded to six decimal places, x being the table step rounded
// to single precision; the rounding keeps the table identical everywhere it
// is built, and makes entry 128 a small positive value rather than 0.
std::array<float, 256> BuildSineTable()
{
    std::array<float, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        const float x = static_cast<float>(2.0 * 3.14159 * i / 256.0);
        table[i] = static_cast<float>(std::round(std::sin(static_cast<double>(x)) * 1e6) / 1e6);
    }
    return table;
}

const std::array<float, 256> s_SineTable = BuildSineTable();

// Table steps per radian, 256 / (2 pi) to single precision. The product is
// rounded to single precision too, so that a full turn of 2 pi lands on 256.
constexpr float kAngleSteps = 40.743664f;

// The corner offsets of a quad in the sprite's plane, turned by the
// sprite's rotation when it has one.
struct Corners
{
    float a[4];
    float b[4];
};

Corners MakeCorners(float sx, float sy, bool bRotated, float fRotation)
{
    Corners c{{-sx, sx, sx, -sx}, {-sy, -sy, sy, sy}};
    if (bRotated)
    {
        const uint32_t k = XOglSpriteAngleIndex(fRotation);
        const float s = s_SineTable[k];
        const float co = s_SineTable[(k + 64) & 255];
        for (int i = 0; i < 4; ++i)
        {
            const float a = c.a[i], b = c.b[i];
            c.a[i] = a * co + b * s;
            c.b[i] = -a * s + b * co;
        }
    }
    return c;
}

// p + a X + b Y for the four corners.
void WriteCorners(float* pOut, const float p[3], const Corners& c, const float x[3], const float y[3])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            *pOut++ = p[j] + c.a[i] * x[j] + c.b[i] * y[j];
}

void WriteTexCoords(float* pOut, XCoord2f uv, XVector2f d)
{
    const float aOut[8] = {uv.x, uv.y, uv.x + d.x, uv.y, uv.x + d.x, uv.y + d.y, uv.x, uv.y + d.y};
    std::copy(aOut, aOut + 8, pOut);
}

// The frame tables of the active font.
struct FrameTables
{
    const XCoord2f* pCoords = nullptr;
    const XVector2f* pSizes = nullptr;
    uint32_t nCount = 0;
};

FrameTables TablesOf(const QorMFMember& coords, const QorMFMember& sizes)
{
    return {Data<XCoord2f>(coords), Data<XVector2f>(sizes), std::min(coords.GetCount(), sizes.GetCount())};
}

bool FindTables(XContainer* pFont, bool bAcceptPs, FrameTables* pTables)
{
    // Either kind of font may be active: a type test, not a checked cast.
    if (auto* pTex = QorDynamicCast<XTexFont>(pFont))
    {
        *pTables = TablesOf(pTex->m_CharCoords, pTex->m_CharSizes);
        return true;
    }
    if (bAcceptPs)
        if (auto* pPs = QorDynamicCast<XPsTexFont>(pFont))
        {
            *pTables = TablesOf(pPs->m_CharCoords, pPs->m_CharSizes);
            return true;
        }
    return QOR_CHECK(false, "Sprites need an active font with frame tables");
}

// Room for n quads: positions, coordinates and optionally colours. A set
// that does not fit is reported and not drawn.
struct QuadArrays
{
    float* pPositions = nullptr;
    float* pCoords = nullptr;
    uint8_t* pColours = nullptr;
};

bool AllocateQuads(XOglDrawAction* pThis, uint32_t n, bool bColours, QuadArrays* pArrays)
{
    const uint64_t nBytes = uint64_t{n} * 48 + uint64_t{n} * 32 + (bColours ? uint64_t{n} * 16 : 0) + 32;
    if (!QOR_CHECK(pThis->StreamFits(nBytes), "m_nStreamBufferBaseOffset < m_nStreamBufferSize"))
        return false;
    pArrays->pPositions = static_cast<float*>(pThis->AllocateStream(n * 48));
    pArrays->pCoords = static_cast<float*>(pThis->AllocateStream(n * 32));
    pArrays->pColours = bColours ? static_cast<uint8_t*>(pThis->AllocateStream(n * 16)) : nullptr;
    return true;
}

void DisableVertexProfile(XOglDrawAction* pThis)
{
    if (XOglContext* pContext = pThis->GetOglContext())
        pContext->DisableVertexProfile();
}

// A byte colour as the four floats GL's current colour takes.
void UnitColour(const XColor4ub& c, float colour[4])
{
    const float k = 1.0f / 255.0f;
    colour[0] = c.r * k;
    colour[1] = c.g * k;
    colour[2] = c.b * k;
    colour[3] = c.a * k;
}

// Points GL at the stream arrays and draws nSprites quads.
void DrawQuads(XOglDrawAction* pThis, const QuadArrays& arrays, uint32_t nSprites, const float colour[4])
{
    XglWantClientArray(GL_NORMAL_ARRAY, false);
    XglWantTexCoordArray();
    XglWantClientArray(GL_VERTEX_ARRAY, true);
    XglSetColor(colour[0], colour[1], colour[2], colour[3]);
    XglWantClientArray(GL_COLOR_ARRAY, arrays.pColours != nullptr);
    if (arrays.pColours)
        g_Gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.pColours);
    g_Gl.TexCoordPointer(2, GL_FLOAT, 0, arrays.pCoords);
    g_Gl.VertexPointer(3, GL_FLOAT, 0, arrays.pPositions);
    DisableVertexProfile(pThis);
    XglDrawArrays(GL_QUADS, 0, static_cast<int32_t>(nSprites * 4));
    ++pThis->m_uDrawCount;
    XglWantClientArray(GL_VERTEX_ARRAY, false);
    XglClearTexCoordArray();
    XglSetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// The model-view matrix read back from GL (column-major), and identity
// loaded so that eye-space corners are drawn as they are.
struct EyeSpace
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void Enter()
    {
        g_Gl.GetFloatv(GL_MODELVIEW_MATRIX, m);
        g_Gl.LoadIdentity();
    }
    void Leave() const { g_Gl.LoadMatrixf(m); }
    void Transform(const float p[3], float out[3]) const
    {
        for (int j = 0; j < 3; ++j)
            out[j] = m[j] * p[0] + m[4 + j] * p[1] + m[8 + j] * p[2] + m[12 + j];
    }
};

const float c_X[3] = {1, 0, 0};
const float c_Y[3] = {0, 1, 0};

enum class SpritePlane
{
    kXY,
    kAxes,
    kEye,
};

// Counts that disagree would make the drawing loop read past an array.
bool CountsHoldTogether(uint32_t nDummy, uint32_t nCount, uint32_t nRotCount, uint32_t nSizeCount,
                        uint32_t nColorCount, uint32_t nEnableCount)
{
    return QOR_CHECK(nDummy == nCount, "nDummy == nCount") &&
           QOR_CHECK(nRotCount == 0 || nRotCount == nCount, "nRotCount == 0 || nRotCount == nCount") &&
           QOR_CHECK(nSizeCount == 0 || nSizeCount == 1 || nSizeCount == nCount,
                     "nSizeCount == 0 || nSizeCount == 1 || nSizeCount == nCount") &&
           QOR_CHECK(nColorCount == 0 || nColorCount == 1 || nColorCount == nCount,
                     "nColorCount == 0 || nColorCount == 1 || nColorCount == nCount") &&
           QOR_CHECK(nEnableCount == 0 || nEnableCount == nCount, "nEnableCount == 0 || nEnableCount == nCount");
}

HRESULT DrawSpriteSet(XActionBase* pAction, XSpriteSet* pSet, SpritePlane ePlane, const float* pX, const float* pY)
{
    XOglDrawAction* pThis = Self(pAction);
    const uint32_t nCount = pSet->m_FrameNumber.GetCount();
    if (nCount == 0)
        return S_OK;
    const uint32_t nRotCount = pSet->m_Rotation.GetCount();
    const uint32_t nSizeCount = pSet->m_Size.GetCount();
    const uint32_t nColorCount = pSet->m_Color.GetCount();
    const uint32_t nEnableCount = pSet->m_Enable.GetCount();
    if (!CountsHoldTogether(pSet->m_Position.GetCount(), nCount, nRotCount, nSizeCount, nColorCount, nEnableCount))
        return S_OK;
    FrameTables tables;
    if (!FindTables(pThis->GetFont(), ePlane != SpritePlane::kAxes, &tables))
        return S_OK;
    const bool bColours = nColorCount > 1;
    QuadArrays arrays;
    if (!AllocateQuads(pThis, nCount, bColours, &arrays))
    {
        pThis->ResetStream();
        return S_OK;
    }
    EyeSpace eye;
    if (ePlane == SpritePlane::kEye)
        eye.Enter();

    const uint8_t* pFrames = Data<uint8_t>(pSet->m_FrameNumber);
    const XCoord3f* pPositions = Data<XCoord3f>(pSet->m_Position);
    const float* pRotations = Data<float>(pSet->m_Rotation);
    const XVector2f* pSizes = Data<XVector2f>(pSet->m_Size);
    const XColor4ub* pColours = Data<XColor4ub>(pSet->m_Color);
    const uint8_t* pEnables = Data<uint8_t>(pSet->m_Enable);
    const float* pAxisX = ePlane == SpritePlane::kAxes ? pX : c_X;
    const float* pAxisY = ePlane == SpritePlane::kAxes ? pY : c_Y;

    uint32_t nWritten = 0;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        if (nEnableCount && !pEnables[i])
            continue;
        const uint32_t f = pFrames[i];
        if (f >= tables.nCount)
            continue; // a frame the font does not have
        WriteTexCoords(arrays.pCoords + nWritten * 8, tables.pCoords[f], tables.pSizes[f]);
        if (bColours)
            for (int v = 0; v < 4; ++v)
                std::copy(&pColours[i].r, &pColours[i].r + 4, arrays.pColours + nWritten * 16 + v * 4);
        const XVector2f size = nSizeCount == 0 ? XVector2f{1.0f, 1.0f} : pSizes[nSizeCount == nCount ? i : 0];
        const Corners c = MakeCorners(size.x, size.y, nRotCount != 0, nRotCount ? pRotations[i] : 0.0f);
        float p[3] = {pPositions[i].x, pPositions[i].y, pPositions[i].z};
        if (ePlane == SpritePlane::kEye)
        {
            const float q[3] = {p[0], p[1], p[2]};
            eye.Transform(q, p);
        }
        WriteCorners(arrays.pPositions + nWritten * 12, p, c, pAxisX, pAxisY);
        pThis->m_uTriangleCount += 2;
        ++nWritten;
    }
    if (nWritten)
    {
        float colour[4] = {1, 1, 1, 1};
        if (nColorCount == 1)
            UnitColour(pColours[0], colour);
        DrawQuads(pThis, arrays, nWritten, colour);
    }
    pThis->ResetStream();
    if (ePlane == SpritePlane::kEye)
        eye.Leave();
    return S_OK;
}

HRESULT SpriteSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawSpriteSet(pAction, static_cast<XSpriteSet*>(pCtr), SpritePlane::kXY, nullptr, nullptr);
}

HRESULT BillboardSpriteSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawSpriteSet(pAction, static_cast<XSpriteSet*>(pCtr), SpritePlane::kEye, nullptr, nullptr);
}

HRESULT PlaneAlignedSpriteSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pSet = static_cast<XPlaneAlignedSpriteSet*>(pCtr);
    const XVector3f& x = pSet->m_PlaneXAxis;
    const XVector3f& y = pSet->m_PlaneYAxis;
    const float aX[3] = {x.x, x.y, x.z};
    const float aY[3] = {y.x, y.y, y.z};
    return DrawSpriteSet(pAction, pSet, SpritePlane::kAxes, aX, aY);
}

uint8_t UnitByte(float f)
{
    // Truncation of 255 x f, kept inside a byte for values outside 0..1.
    const float v = 255.0f * f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

HRESULT ParticleSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pSet = static_cast<XParticleSet*>(pCtr);
    const uint32_t uCount = pSet->m_PositionSize.GetCount();
    if (uCount == 0)
        return S_OK;
    const uint32_t uRotCount = pSet->m_Rotation.GetCount();
    const uint32_t uFrameCount = pSet->m_Frame.GetCount();
    const uint32_t uColorCount = pSet->m_Color.GetCount();
    const uint32_t uAlphaCount = pSet->m_Alpha.GetCount();
    const bool bRotOk = QOR_CHECK(uRotCount == 0 || uRotCount == uCount, "uRotCount == 0 || uRotCount == uCount");
    const bool bFrameOk =
        QOR_CHECK(uFrameCount == 0 || uFrameCount == uCount, "uFrameCount == 0 || uFrameCount == uCount");
    QOR_CHECK(uColorCount == 0 || uColorCount == uCount, "uColorCount == 0 || uColorCount == uCount");
    QOR_CHECK(uAlphaCount == 0 || uAlphaCount == uCount, "uAlphaCount == 0 || uAlphaCount == uCount");
    // One colour or one alpha reads only its first entry and holds for the
    // whole set, so such a set is reported but still drawn; any other count
    // that differs from the particles' would be read past its end.
    const bool bColourOk = uColorCount <= 1 || uColorCount == uCount;
    const bool bAlphaOk = uAlphaCount <= 1 || uAlphaCount == uCount;
    if (!bRotOk || !bFrameOk || !bColourOk || !bAlphaOk)
        return S_OK;
    FrameTables tables;
    if (!FindTables(pThis->GetFont(), false, &tables))
        return S_OK;
    const bool bColours = uColorCount > 1 || uAlphaCount > 1;
    QuadArrays arrays;
    if (!AllocateQuads(pThis, uCount, bColours, &arrays))
    {
        pThis->ResetStream();
        return S_OK;
    }
    EyeSpace eye;
    eye.Enter();

    const XCoord4f* pPositionSize = Data<XCoord4f>(pSet->m_PositionSize);
    const float* pRotations = Data<float>(pSet->m_Rotation);
    const float* pFrames = Data<float>(pSet->m_Frame);
    const XColor4f* pColours = Data<XColor4f>(pSet->m_Color);
    const float* pAlphas = Data<float>(pSet->m_Alpha);

    uint32_t nWritten = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        uint32_t nFrameNum = 0;
        if (uFrameCount && std::isfinite(pFrames[i]) && std::fabs(pFrames[i]) < 2147483648.0f)
            nFrameNum = static_cast<uint32_t>(static_cast<int32_t>(pFrames[i])) & 255u;
        if (!QOR_CHECK(nFrameNum < tables.nCount, "nFrameNum < nCharCount"))
            continue;
        WriteTexCoords(arrays.pCoords + nWritten * 8, tables.pCoords[nFrameNum], tables.pSizes[nFrameNum]);
        if (bColours)
        {
            uint8_t aBytes[4] = {255, 255, 255, 255};
            if (uColorCount > 1)
            {
                const XColor4f& c = pColours[i];
                aBytes[0] = UnitByte(c.r);
                aBytes[1] = UnitByte(c.g);
                aBytes[2] = UnitByte(c.b);
                aBytes[3] = UnitByte(uAlphaCount > 1 ? pAlphas[i] : c.a);
            }
            else
                aBytes[3] = UnitByte(pAlphas[i]);
            for (int v = 0; v < 4; ++v)
                std::copy(aBytes, aBytes + 4, arrays.pColours + nWritten * 16 + v * 4);
        }
        const XCoord4f& ps = pPositionSize[i];
        const float q[3] = {ps.x, ps.y, ps.z};
        float p[3];
        eye.Transform(q, p);
        const Corners c = MakeCorners(ps.w, ps.w, uRotCount != 0, uRotCount ? pRotations[i] : 0.0f);
        WriteCorners(arrays.pPositions + nWritten * 12, p, c, c_X, c_Y);
        pThis->m_uTriangleCount += 2;
        ++nWritten;
    }
    if (nWritten)
    {
        float colour[4] = {1, 1, 1, 1};
        if (uColorCount == 1)
        {
            const XColor4f& c = pColours[0];
            colour[0] = c.r;
            colour[1] = c.g;
            colour[2] = c.b;
            colour[3] = c.a;
        }
        else if (uColorCount == 0 && uAlphaCount == 1)
            colour[3] = pAlphas[0];
        XglFlushTextureUnits();
        DrawQuads(pThis, arrays, nWritten, colour);
    }
    pThis->ResetStream();
    eye.Leave();
    return S_OK;
}

// ---- text drawn with a multi-page font ----

XContainer* PageAt(const QorMFMember& pages, uint32_t i)
{
    return i < pages.GetCount() ? static_cast<XContainer*>(pages.Elements<IXSerializable*>()[i]) : nullptr;
}

// The glyph tables of page i; empty for a missing page. A paged font is one
// of two kinds, and asking which is no fault: the kind tests are quiet.
FrameTables PageTables(XContainer* pFont, uint32_t i)
{
    if (auto* pFixed = QorDynamicCast<XMultiTexFont>(pFont))
    {
        if (auto* pPage = QorCast<XMultiTexFontPage>(PageAt(pFixed->m_FontPages, i)))
            return TablesOf(pPage->m_GlyphCoords, pPage->m_GlyphSizes);
    }
    else if (auto* pPs = QorDynamicCast<XPsMultiTexFont>(pFont))
    {
        if (auto* pPage = QorCast<XPsMultiTexFontPage>(PageAt(pPs->m_FontPages, i)))
            return TablesOf(pPage->m_GlyphCoords, pPage->m_GlyphSizes);
    }
    return {};
}

// The page's vertical axis runs opposite to a single-page font's.
void WriteFlippedTexCoords(float* pOut, XCoord2f uv, XVector2f d)
{
    const float fTop = 1.0f - (uv.y + d.y), fBottom = 1.0f - uv.y;
    const float aOut[8] = {uv.x, fTop, uv.x + d.x, fTop, uv.x + d.x, fBottom, uv.x, fBottom};
    std::copy(aOut, aOut + 8, pOut);
}

void WriteColour(uint8_t* pOut, const XColor4ub& c)
{
    pOut[0] = c.r;
    pOut[1] = c.g;
    pOut[2] = c.b;
    pOut[3] = c.a;
}

// Draws the sprites on one page; uGradient is already known to be 0..3.
void DrawPage(XOglDrawAction* pThis, XMultiPageSpriteSet* pSet, uint32_t nPage, uint32_t uGradient)
{
    const uint32_t nCount = pSet->m_FrameNumber.GetCount();
    const uint32_t nRotCount = pSet->m_Rotation.GetCount();
    const uint32_t nSizeCount = pSet->m_Size.GetCount();
    const uint32_t nColorCount = pSet->m_Color.GetCount();
    const uint32_t nEnableCount = pSet->m_Enable.GetCount();
    const FrameTables tables = PageTables(pThis->GetFont(), nPage);
    const bool bColours = nColorCount > 1 || uGradient != kGradientNone;
    QuadArrays arrays;
    if (!AllocateQuads(pThis, nCount, bColours, &arrays))
    {
        pThis->ResetStream();
        return;
    }
    const uint16_t* pFrames = Data<uint16_t>(pSet->m_FrameNumber);
    const XCoord3f* pPositions = Data<XCoord3f>(pSet->m_Position);
    const float* pRotations = Data<float>(pSet->m_Rotation);
    const XVector2f* pSizes = Data<XVector2f>(pSet->m_Size);
    const XColor4ub* pColours = Data<XColor4ub>(pSet->m_Color);
    const uint8_t* pEnables = Data<uint8_t>(pSet->m_Enable);
    const XColor4ub white{255, 255, 255, 255};

    uint32_t nWritten = 0;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        if ((nEnableCount && !pEnables[i]) || (pFrames[i] >> 8) != nPage)
            continue;
        const uint32_t f = pFrames[i] & 0xFFu;
        if (f >= tables.nCount)
            continue; // a glyph the page does not have
        WriteFlippedTexCoords(arrays.pCoords + nWritten * 8, tables.pCoords[f], tables.pSizes[f]);
        if (bColours)
        {
            const XColor4ub& c = nColorCount == 0 ? white : pColours[nColorCount == nCount ? i : 0];
            const bool bGradient = i >= pSet->m_uFirstGradientCharacter;
            const XColor4ub& top = bGradient && (uGradient == kGradientBottom || uGradient == kGradientBoth)
                                       ? pSet->m_TopColor : c;
            const XColor4ub& bottom = bGradient && (uGradient == kGradientTop || uGradient == kGradientBoth)
                                          ? pSet->m_BottomColor : c;
            // Corners 0 and 1 stand at -size in y, the glyph's foot: text
            // is laid out with y up (its bearings lift a glyph above the
            // line), so the bottom colour goes there and the top colour on
            // corners 2 and 3, over the glyph's head.
            uint8_t* pOut = arrays.pColours + nWritten * 16;
            WriteColour(pOut, bottom);
            WriteColour(pOut + 4, bottom);
            WriteColour(pOut + 8, top);
            WriteColour(pOut + 12, top);
        }
        const XVector2f size = nSizeCount == 0 ? XVector2f{1.0f, 1.0f} : pSizes[nSizeCount == nCount ? i : 0];
        const Corners c = MakeCorners(size.x, size.y, nRotCount != 0, nRotCount ? pRotations[i] : 0.0f);
        const float p[3] = {pPositions[i].x, pPositions[i].y, pPositions[i].z};
        WriteCorners(arrays.pPositions + nWritten * 12, p, c, c_X, c_Y);
        pThis->m_uTriangleCount += 2;
        ++nWritten;
    }
    if (nWritten)
    {
        float colour[4] = {1, 1, 1, 1};
        if (nColorCount == 1 && !bColours)
            UnitColour(pColours[0], colour);
        XglFlushTextureUnits();
        DrawQuads(pThis, arrays, nWritten, colour);
    }
    pThis->ResetStream();
}

HRESULT MultiPageSpriteSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pSet = static_cast<XMultiPageSpriteSet*>(pCtr);
    const uint32_t nCount = pSet->m_FrameNumber.GetCount();
    if (nCount == 0)
        return S_OK;
    DisableVertexProfile(pThis);
    XContainer* pFont = pThis->GetFont();
    if (!QOR_CHECK(pFont, "pAction->GetFont() && \"There is no active font!\""))
        return S_OK;
    if (!CountsHoldTogether(pSet->m_Position.GetCount(), nCount, pSet->m_Rotation.GetCount(),
                            pSet->m_Size.GetCount(), pSet->m_Color.GetCount(), pSet->m_Enable.GetCount()))
        return S_OK;
    uint32_t uGradient = pSet->m_eGradientSettings;
    if (!QOR_CHECK(uGradient <= kGradientBoth, "false && \"Unknown gradient setting\""))
        uGradient = kGradientNone;
    uint32_t nPages = 0;
    // Which kind of paged font this is; neither kind is reported below.
    const bool bPs = !QorIsKindOf<XMultiTexFont>(pFont);
    if (auto* pFixed = QorDynamicCast<XMultiTexFont>(pFont))
        nPages = pFixed->m_FontPages.GetCount();
    else if (auto* pPs = QorDynamicCast<XPsMultiTexFont>(pFont))
        nPages = pPs->m_FontPages.GetCount();
    else
        QOR_CHECK(false, "Text sprites need a multi-page font");
    for (uint32_t i = 0; i < nPages; ++i)
    {
        DrawPage(pThis, pSet, i, uGradient);
        ++pThis->m_uFontPage;
        if (i + 1 < nPages)
        {
            // Drawing the font again binds the next page's texture.
            QorApplyAction(pAction, pFont);
            if (bPs)
                DisableVertexProfile(pThis);
        }
    }
    pThis->m_uFontPage = 0;
    return S_OK;
}

const XMethodBinding c_XOglSpriteMethods[] = {
    {&XSpriteSet::c_clsid, &SpriteSetMethod, 1, 0},
    {&XBillboardSpriteSet::c_clsid, &BillboardSpriteSetMethod, 1, 0},
    {&XPlaneAlignedSpriteSet::c_clsid, &PlaneAlignedSpriteSetMethod, 1, 0},
    {&XParticleSet::c_clsid, &ParticleSetMethod, 1, 0},
    {&XMultiPageSpriteSet::c_clsid, &MultiPageSpriteSetMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

const float* XOglSpriteSineTable()
{
    return s_SineTable.data();
}

uint32_t XOglSpriteAngleIndex(float fRotation)
{
    const float x = fRotation * kAngleSteps;
    // Beyond the 64-bit range the truncation is undefined; such a rotation
    // (like a NaN or infinity) counts as none.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18f)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(x) & 255);
}

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglSpriteMethods)
