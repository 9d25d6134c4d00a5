// The OpenGL draw action's methods for the render-state attributes: each
// turns one attribute into GL calls. The render-state manager decides when
// an attribute needs applying, so these methods issue their calls every
// time they run and keep no state of their own.
//
// Enumerations come from scene files. A value outside its table is
// reported and the attribute leaves GL as it was, rather than handing GL
// an enumerator it would reject or, worse, one that means something else.
// XDrawMask, XFog, XIgnoreVertexAlpha and XPerPixelAlphaBlend own kinds in
// the state manager but set no GL state in this renderer, so they have no
// method here.
#include <GL/gl.h>
#include <GL/glext.h>

#include <iterator>

#include "platform/gl/XGlFunctions.h"
#include "xbase/XDebug.h"
#include "xs/XS_Attributes.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglDrawAction.h"

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

// Indexed by CompareFunction, StencilOp and BlendFactor.
constexpr GLenum c_aCompare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum c_aStencilOp[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr GLenum c_aBlendFactor[] = {GL_ZERO,
                                     GL_ONE,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_SRC_ALPHA_SATURATE};
// Indexed by ShadeMode and FillMode; 0 leaves the state as it is.
constexpr GLenum c_aShadeModel[] = {0, GL_FLAT, GL_SMOOTH, 0};
constexpr GLenum c_aPolygonMode[] = {0, GL_POINT, GL_LINE, GL_FILL};

static_assert(std::size(c_aCompare) == kCompareFunctionAlways + 1);
static_assert(std::size(c_aStencilOp) == kStencilOpDecrWrap + 1);
static_assert(std::size(c_aBlendFactor) == kBlendFactorSrcAlphaSaturate + 1);
static_assert(std::size(c_aShadeModel) == kShadeModePhong + 1);
static_assert(std::size(c_aPolygonMode) == kFillModeSolid + 1);

template <size_t N>
constexpr bool InTable(const GLenum (&)[N], uint32_t uValue)
{
    return uValue < N;
}

#define QOR_UNKNOWN_COMPARE "Unknown compare function in a render-state attribute"
#define QOR_UNKNOWN_STENCIL_OP "Unknown stencil operation in a render-state attribute"

HRESULT LineWidthMethod(XActionBase*, XContainer* pCtr)
{
    g_Gl.LineWidth(static_cast<XLineWidth*>(pCtr)->m_fLineWidth);
    return S_OK;
}

// The stipple enable belongs to the line set that wants it.
HRESULT LineStippleMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XLineStipple*>(pCtr);
    g_Gl.LineStipple(p->m_uRepeatFactor, p->m_uPattern);
    return S_OK;
}

HRESULT ShadeModeMethod(XActionBase*, XContainer* pCtr)
{
    const uint32_t eMode = static_cast<XShadeMode*>(pCtr)->m_eShadeMode;
    if (!QOR_CHECK(InTable(c_aShadeModel, eMode), "Unknown shade mode in a render-state attribute"))
        return S_OK;
    // Phong has no fixed-function model: what was set stays.
    if (c_aShadeModel[eMode])
        g_Gl.ShadeModel(c_aShadeModel[eMode]);
    return S_OK;
}

// The forced modes cull their own face whatever the shadow pass wants.
HRESULT CullFaceMethod(XActionBase* pAction, XContainer* pCtr)
{
    const XOglDrawAction* pThis = Self(pAction);
    const uint32_t eMode = static_cast<XCullFace*>(pCtr)->m_eCullMode;
    if (!QOR_CHECK(eMode <= kCullModeForceBack, "Unknown cull mode in a render-state attribute"))
        return S_OK;
    if (eMode == kCullModeOff || pThis->m_bCullingDisabled)
    {
        g_Gl.Disable(GL_CULL_FACE);
        return S_OK;
    }
    bool bFront = eMode == kCullModeFront || eMode == kCullModeForceFront;
    if (pThis->m_bShadowCompare && eMode <= kCullModeBack)
        bFront = !bFront;
    g_Gl.Enable(GL_CULL_FACE);
    g_Gl.CullFace(bFront ? GL_FRONT : GL_BACK);
    return S_OK;
}

HRESULT FillModeMethod(XActionBase* pAction, XContainer* pCtr)
{
    const uint32_t eMode = static_cast<XFillMode*>(pCtr)->m_eFillMode;
    if (!QOR_CHECK(InTable(c_aPolygonMode, eMode), "Unknown fill mode in a render-state attribute"))
        return S_OK;
    const GLenum uMode = Self(pAction)->m_bWireframe ? GL_LINE : c_aPolygonMode[eMode];
    if (uMode)
        g_Gl.PolygonMode(GL_FRONT_AND_BACK, uMode);
    return S_OK;
}

// A source other than the material means the vertex colour feeds that
// material colour; GL tracks one colour-material target at a time, so the
// first in this order wins (ambient and diffuse together have their own).
GLenum ColorMaterialMode(const XMaterial* p)
{
    const auto bVertex = [](uint32_t e) { return e != kMaterialColorSourceMaterial; };
    if (bVertex(p->m_eAmbientSource))
        return bVertex(p->m_eDiffuseSource) ? GL_AMBIENT_AND_DIFFUSE : GL_AMBIENT;
    if (bVertex(p->m_eDiffuseSource))
        return GL_DIFFUSE;
    if (bVertex(p->m_eSpecularSource))
        return GL_SPECULAR;
    if (bVertex(p->m_eEmissiveSource))
        return GL_EMISSION;
    return 0;
}

HRESULT MaterialMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XMaterial*>(pCtr);
    g_Gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, p->m_fPower);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &p->m_Diffuse.r);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &p->m_Ambient.r);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &p->m_Specular.r);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, &p->m_Emissive.r);
    const GLenum uMode = ColorMaterialMode(p);
    if (!uMode)
    {
        g_Gl.Disable(GL_COLOR_MATERIAL);
        return S_OK;
    }
    g_Gl.ColorMaterial(GL_FRONT_AND_BACK, uMode);
    g_Gl.Enable(GL_COLOR_MATERIAL);
    return S_OK;
}

HRESULT AlphaTestMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XAlphaTest*>(pCtr);
    if (!p->m_bEnable)
    {
        g_Gl.Disable(GL_ALPHA_TEST);
        return S_OK;
    }
    if (!QOR_CHECK(InTable(c_aCompare, p->m_eCompareFunction), QOR_UNKNOWN_COMPARE))
        return S_OK;
    g_Gl.Enable(GL_ALPHA_TEST);
    g_Gl.AlphaFunc(c_aCompare[p->m_eCompareFunction], p->m_fRefValue);
    return S_OK;
}

HRESULT StencilTestMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XStencilTest*>(pCtr);
    if (!p->m_bEnable)
    {
        g_Gl.Disable(GL_STENCIL_TEST);
        // A context without a stencil buffer may flag the disable: the
        // error must not be blamed on a later call.
        g_Gl.GetError();
        return S_OK;
    }
    if (!QOR_CHECK(InTable(c_aCompare, p->m_eCompareFunction), QOR_UNKNOWN_COMPARE) ||
        !QOR_CHECK(InTable(c_aStencilOp, p->m_eFailOp) && InTable(c_aStencilOp, p->m_eDepthFailOp) &&
                       InTable(c_aStencilOp, p->m_eDepthPassOp),
                   QOR_UNKNOWN_STENCIL_OP))
        return S_OK;
    g_Gl.Enable(GL_STENCIL_TEST);
    g_Gl.StencilFunc(c_aCompare[p->m_eCompareFunction], p->m_uRefValue, p->m_uTestMask);
    g_Gl.StencilOp(c_aStencilOp[p->m_eFailOp], c_aStencilOp[p->m_eDepthFailOp], c_aStencilOp[p->m_eDepthPassOp]);
    return S_OK;
}

HRESULT DepthTestMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XDepthTest*>(pCtr);
    if (!p->m_bEnable)
    {
        g_Gl.Disable(GL_DEPTH_TEST);
        return S_OK;
    }
    if (!QOR_CHECK(InTable(c_aCompare, p->m_eCompareFunction), QOR_UNKNOWN_COMPARE))
        return S_OK;
    g_Gl.Enable(GL_DEPTH_TEST);
    g_Gl.DepthFunc(c_aCompare[p->m_eCompareFunction]);
    g_Gl.DepthRange(p->m_fNearZ, p->m_fFarZ);
    return S_OK;
}

HRESULT ZBufferWriteEnableMethod(XActionBase*, XContainer* pCtr)
{
    g_Gl.DepthMask(static_cast<XZBufferWriteEnable*>(pCtr)->m_bEnable ? GL_TRUE : GL_FALSE);
    return S_OK;
}

// Switching lighting off leaves the light model alone: it matters again
// only once some attribute switches lighting back on and sets it.
HRESULT LightingEnableMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XLightingEnable*>(pCtr);
    if (!p->m_bEnable)
    {
        g_Gl.Disable(GL_LIGHTING);
        return S_OK;
    }
    g_Gl.Enable(GL_LIGHTING);
    g_Gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, p->m_bTwoSided ? 1 : 0);
    g_Gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, p->m_bLocalViewer ? 1 : 0);
    g_Gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, &p->m_AmbientColor.r);
    if (p->m_eNormalize == kNormalizeNever)
        g_Gl.Disable(GL_NORMALIZE);
    else if (p->m_eNormalize == kNormalizeAlways)
        g_Gl.Enable(GL_NORMALIZE);
    return S_OK;
}

// No disable: the default attribute's zero offsets undo an offset, and the
// draw action switches the offset off after each scene.
HRESULT PolygonOffsetMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XPolygonOffset*>(pCtr);
    g_Gl.Enable(GL_POLYGON_OFFSET_FILL);
    g_Gl.PolygonOffset(p->m_fZSlopeScale, p->m_fZOffset);
    return S_OK;
}

// "Minus one" on either side means subtractive blending: the other factor
// scales its own side and the minus-one side is taken whole and subtracted
// (source minus one: destination - source, the reverse subtraction). That
// needs both blend-equation extensions; without them the shape is drawn
// unblended rather than with a wrong equation.
HRESULT BlendModeMethod(XActionBase*, XContainer* pCtr)
{
    const auto* p = static_cast<XBlendModeGL*>(pCtr);
    const uint32_t eSrc = p->m_eSourceFactor;
    const uint32_t eDest = p->m_eDestFactor;
    if (eSrc == kBlendFactorMinusOne || eDest == kBlendFactorMinusOne)
    {
        const bool bReverse = eSrc == kBlendFactorMinusOne;
        const uint32_t eOther = bReverse ? eDest : eSrc;
        if (!QOR_CHECK(int(eOther) <= int(kBlendFactorSrcAlphaSaturate),
                       "Unknown blend factor beside a subtractive one in a render-state attribute"))
            return S_OK;
        if (!g_bBlendMinMax || !g_bBlendSubtract)
        {
            g_Gl.Disable(GL_BLEND);
            return S_OK;
        }
        g_Gl.Enable(GL_BLEND);
        if (bReverse)
        {
            g_Gl.BlendFunc(GL_ONE, c_aBlendFactor[eOther]);
            g_Gl.BlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT);
        }
        else
        {
            g_Gl.BlendFunc(c_aBlendFactor[eOther], GL_ONE);
            g_Gl.BlendEquationEXT(GL_FUNC_SUBTRACT);
        }
        return S_OK;
    }
    if (!QOR_CHECK(int(eSrc) <= int(kBlendFactorSrcAlphaSaturate), "int(eSrc) <= int(kBlendFactorSrcAlphaSaturate)") ||
        !QOR_CHECK(int(eDest) <= int(kBlendFactorSrcAlphaSaturate), "int(eDest) <= int(kBlendFactorSrcAlphaSaturate)"))
        return S_OK;
    if (eSrc == kBlendFactorOne && eDest == kBlendFactorZero)
    {
        g_Gl.Disable(GL_BLEND);
        return S_OK;
    }
    g_Gl.Enable(GL_BLEND);
    // A subtractive attribute before may have left another equation.
    if (g_bBlendMinMax)
        g_Gl.BlendEquationEXT(GL_FUNC_ADD);
    g_Gl.BlendFunc(c_aBlendFactor[eSrc], c_aBlendFactor[eDest]);
    return S_OK;
}

const XMethodBinding c_XOglAttributeMethods[] = {
    {&XLineWidth::c_clsid, &LineWidthMethod, 1, 0},
    {&XLineStipple::c_clsid, &LineStippleMethod, 1, 0},
    {&XShadeMode::c_clsid, &ShadeModeMethod, 1, 0},
    {&XCullFace::c_clsid, &CullFaceMethod, 1, 0},
    {&XFillMode::c_clsid, &FillModeMethod, 1, 0},
    {&XMaterial::c_clsid, &MaterialMethod, 1, 0},
    {&XAlphaTest::c_clsid, &AlphaTestMethod, 1, 0},
    {&XStencilTest::c_clsid, &StencilTestMethod, 1, 0},
    {&XDepthTest::c_clsid, &DepthTestMethod, 1, 0},
    {&XZBufferWriteEnable::c_clsid, &ZBufferWriteEnableMethod, 1, 0},
    {&XLightingEnable::c_clsid, &LightingEnableMethod, 1, 0},
    {&XBlendModeGL::c_clsid, &BlendModeMethod, 1, 0},
    {&XPolygonOffset::c_clsid, &PolygonOffsetMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglAttributeMethods)
