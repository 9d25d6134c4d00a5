// The draw action's render-state attribute methods: the exact GL calls each
// attribute makes through the recording table (every table entry, the
// draw action's wireframe, culling and shadow switches, subtractive
// blending with and without its extensions), unknown values from files
// leaving GL alone with a report; on real GL, the known answers of two
// blends and the table entries read back as GL state.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Attributes.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglDrawAction.h"
#include "XsoglLiveContext.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
using Call = XsoglCall;

using Calls = std::vector<Call>;

// Renders a call list for failure messages. Arguments print in decimal, so an enable of GL_BLEND
// (0x0BE2) shows 3042 after the function's name.
std::string Show(const Calls& calls)
{
    std::string s;
    for (const Call& c : calls)
    {
        s += XGlFunctionName(c.uFunction);
        s += "(";
        for (size_t i = 0; i < c.args.size(); ++i)
            s += (i ? ", " : "") + std::to_string(c.args[i]);
        s += ") ";
    }
    return s;
}

// The log since the last clear, each call cut to as many arguments as the
// expectation gives for it (all five when there is none to match).
Calls Logged(const Calls& expected)
{
    // Cutting each call lets an expectation leave out trailing arguments: the material test names
    // only the face and parameter of glMaterialfv, not the colour pointer. An expectation may not
    // give more than five arguments, as the copy reads that many from anArgs.
    Calls calls;
    const std::vector<XGlCall>& log = XGlRecorder::Log();
    for (size_t i = 0; i < log.size(); ++i)
    {
        // Calls are matched by position. An extra call past the end of the expectation keeps its
        // five arguments and still makes the lists unequal, because their lengths differ.
        const size_t nArgs = i < expected.size() ? expected[i].args.size() : 5;
        calls.push_back({log[i].uFunction, std::vector<int64_t>(log[i].anArgs, log[i].anArgs + nArgs)});
    }
    return calls;
}

// Tests here write the two global blend switches freely. The fixture keeps their earlier values
// and puts them back, so one test's setting does not leak into the next.
class AttributeFixture : public XsoglRecordingFixture
{
protected:
    // A traversal caches the dispatch table first; attributes reach their
    // methods from inside one.
    AttributeFixture() : XsoglRecordingFixture({.nImageUnits = 0, .bCacheMethods = true}) {}
    // The old values must be read before the switches are overwritten. Both start on, so a test
    // that wants a missing extension has to turn its switch off itself.
    void BeforeAction() override
    {
        m_bMinMax = g_bBlendMinMax;
        m_bSubtract = g_bBlendSubtract;
        g_bBlendMinMax = g_bBlendSubtract = true;
    }
    void AfterRelease() override
    {
        g_bBlendMinMax = m_bMinMax;
        g_bBlendSubtract = m_bSubtract;
    }

    // Applies the attribute through the draw action's dispatch table and
    // checks the calls it made, in order.
    void Expect(XAttribute* p, const Calls& expected, const std::string& what = "")
    {
        // The log must start empty for each attribute, or the calls of an earlier Expect in the
        // same test would count against this one.
        XGlRecorder::ClearCounts();
        EXPECT_EQ(QorApplyAction(m_pDraw, p), S_OK) << what;
        const Calls got = Logged(expected);
        EXPECT_TRUE(got == expected) << what << "\n  got:      " << Show(got) << "\n  expected: " << Show(expected);
    }

    bool m_bMinMax = false;
    bool m_bSubtract = false;
};

// Indexed by the attribute's compare value, for example 3 gives GL_LEQUAL. Alpha, depth and
// stencil tests share this one order.
const GLenum c_aCompare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Indexed by blend factor, from 0 up to kBlendFactorSrcAlphaSaturate, which the loops below use as
// their last index. kBlendFactorMinusOne has no entry, as GL has no such factor; it is reached
// through the blend equation instead.
const GLenum c_aBlend[] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR,           GL_ONE_MINUS_DST_COLOR,
                           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA,
                           GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
} // namespace

// One compare value is given to three attributes at once, so each must map it to the same GL
// constant while passing its own extra values along. The stencil operations are not set and are
// expected to stay at GL_KEEP.
TEST_F(AttributeFixture, CompareFunctionsMapThroughTheirTableForAlphaDepthAndStencil)
{
    auto* pAlpha = Make<XAlphaTest>();
    auto* pDepth = Make<XDepthTest>();
    auto* pStencil = Make<XStencilTest>();
    pAlpha->m_bEnable = pDepth->m_bEnable = pStencil->m_bEnable = true;
    // The float values are whole numbers, so they compare exactly with the integer arguments in
    // the log.
    pAlpha->m_fRefValue = 1.0f;
    pDepth->m_fNearZ = 0.0f;
    pDepth->m_fFarZ = 1.0f;
    // Reference and mask differ from each other and from the 0 and 255 that an untouched stencil
    // attribute passes, so a swapped or ignored value shows.
    pStencil->m_uRefValue = 9;
    pStencil->m_uTestMask = 0x3C;
    for (uint32_t e = 0; e < 8; ++e)
    {
        const std::string what = "compare " + std::to_string(e);
        pAlpha->m_eCompareFunction = pDepth->m_eCompareFunction = pStencil->m_eCompareFunction = e;
        Expect(pAlpha, {{kGl_Enable, {GL_ALPHA_TEST}}, {kGl_AlphaFunc, {c_aCompare[e], 1}}}, what);
        Expect(pDepth, {{kGl_Enable, {GL_DEPTH_TEST}}, {kGl_DepthFunc, {c_aCompare[e]}}, {kGl_DepthRange, {0, 1}}},
               what);
        Expect(pStencil,
               {{kGl_Enable, {GL_STENCIL_TEST}},
                {kGl_StencilFunc, {c_aCompare[e], 9, 0x3C}},
                {kGl_StencilOp, {GL_KEEP, GL_KEEP, GL_KEEP}}},
               what);
    }
}

// glStencilOp takes three operations of the same type, so only their position tells them apart.
// The compare function, reference and mask are left as made and expected as GL_ALWAYS, 0 and 255.
TEST_F(AttributeFixture, StencilOperationsMapInFailDepthFailDepthPassOrder)
{
    const GLenum aOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    auto* p = Make<XStencilTest>();
    p->m_bEnable = true;
    for (uint32_t e = 0; e < 8; ++e)
    {
        // Three different operations per round, so a swapped pair shows.
        p->m_eFailOp = e;
        // Offsets 0, 3 and 5 stay distinct modulo 8. Round 0 uses GL_KEEP, GL_INCR, GL_INVERT;
        // round 6 wraps to 6, 1, 3, which is GL_INCR_WRAP, GL_ZERO, GL_INCR.
        p->m_eDepthFailOp = (e + 3) % 8;
        p->m_eDepthPassOp = (e + 5) % 8;
        Expect(p,
               {{kGl_Enable, {GL_STENCIL_TEST}},
                {kGl_StencilFunc, {GL_ALWAYS, 0, 255}},
                {kGl_StencilOp, {aOps[e], aOps[(e + 3) % 8], aOps[(e + 5) % 8]}}},
               "op " + std::to_string(e));
    }
}

// A disabled attribute must stop after its glDisable. Each one carries settings that would cause
// further calls or a report if the method went on to read them.
TEST_F(AttributeFixture, DisabledTestsOnlySwitchOff)
{
    auto* pAlpha = Make<XAlphaTest>();
    auto* pDepth = Make<XDepthTest>();
    auto* pStencil = Make<XStencilTest>();
    auto* pLighting = Make<XLightingEnable>();
    // A new depth test starts enabled, so it is switched off by hand. The other three start
    // disabled.
    pDepth->m_bEnable = false;
    // Values that would be unknown if read are not read while disabled.
    pAlpha->m_eCompareFunction = pStencil->m_eCompareFunction = 99;
    Expect(pAlpha, {{kGl_Disable, {GL_ALPHA_TEST}}});
    Expect(pDepth, {{kGl_Disable, {GL_DEPTH_TEST}}});
    // The stencil disable drops any error it raised.
    Expect(pStencil, {{kGl_Disable, {GL_STENCIL_TEST}}, {kGl_GetError, {}}});
    // Two-sided lighting and normalizing are set on purpose: neither may reach GL while lighting
    // itself is off.
    pLighting->m_bTwoSided = true;
    pLighting->m_eNormalize = kNormalizeAlways;
    Expect(pLighting, {{kGl_Disable, {GL_LIGHTING}}});
}

// Runs all 121 pairs of ordinary factors. Each blended pair must also set the add equation, since
// a subtractive blend before it would otherwise leave its own equation in force.
TEST_F(AttributeFixture, BlendFactorsMapThroughTheirTableWithTheAddEquation)
{
    auto* p = Make<XBlendModeGL>();
    for (uint32_t s = 0; s <= kBlendFactorSrcAlphaSaturate; ++s)
        for (uint32_t d = 0; d <= kBlendFactorSrcAlphaSaturate; ++d)
        {
            p->m_eSourceFactor = s;
            p->m_eDestFactor = d;
            const std::string what = std::to_string(s) + ", " + std::to_string(d);
            // One and zero replace the destination outright, so this pair is expected to turn
            // blending off rather than set factors.
            if (s == kBlendFactorOne && d == kBlendFactorZero)
                Expect(p, {{kGl_Disable, {GL_BLEND}}}, what);
            else
                Expect(p,
                       {{kGl_Enable, {GL_BLEND}},
                        {kGl_BlendEquationEXT, {GL_FUNC_ADD}},
                        {kGl_BlendFunc, {c_aBlend[s], c_aBlend[d]}}},
                       what);
        }
    // Without blend min/max there is no equation to set back.
    g_bBlendMinMax = false;
    // One ordinary pair is enough here: the same two calls as above, without the equation between
    // them.
    p->m_eSourceFactor = kBlendFactorSrcAlpha;
    p->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    Expect(p, {{kGl_Enable, {GL_BLEND}}, {kGl_BlendFunc, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}});
}

// A factor of minus one becomes GL_ONE on that side plus a subtracting equation. It needs both
// switches; with either one off, blending is turned off instead of drawing with a wrong sign.
TEST_F(AttributeFixture, MinusOneBlendsSubtractOnlyWithBothExtensions)
{
    struct Case
    {
        uint32_t eSrc, eDest;
        bool bMinMax, bSubtract;
        Calls expected;
    };
    // GL_FUNC_REVERSE_SUBTRACT computes destination minus source and GL_FUNC_SUBTRACT source minus
    // destination, each after its factor. The side that was given minus one is therefore the one
    // taken away.
    const Case cases[] = {
        // Source minus one: destination x factor - source.
        {kBlendFactorMinusOne, kBlendFactorOne, true, true,
         {{kGl_Enable, {GL_BLEND}},
          {kGl_BlendFunc, {GL_ONE, GL_ONE}},
          {kGl_BlendEquationEXT, {GL_FUNC_REVERSE_SUBTRACT}}}},
        {kBlendFactorMinusOne, kBlendFactorSrcAlpha, true, true,
         {{kGl_Enable, {GL_BLEND}},
          {kGl_BlendFunc, {GL_ONE, GL_SRC_ALPHA}},
          {kGl_BlendEquationEXT, {GL_FUNC_REVERSE_SUBTRACT}}}},
        // Destination minus one: source x factor - destination.
        {kBlendFactorDestColor, kBlendFactorMinusOne, true, true,
         {{kGl_Enable, {GL_BLEND}},
          {kGl_BlendFunc, {GL_DST_COLOR, GL_ONE}},
          {kGl_BlendEquationEXT, {GL_FUNC_SUBTRACT}}}},
        {kBlendFactorMinusOne, kBlendFactorOne, true, false, {{kGl_Disable, {GL_BLEND}}}},
        {kBlendFactorOne, kBlendFactorMinusOne, false, true, {{kGl_Disable, {GL_BLEND}}}},
    };
    auto* p = Make<XBlendModeGL>();
    for (const Case& c : cases)
    {
        // Both switches are set for every case, as the last two cases each leave one off.
        g_bBlendMinMax = c.bMinMax;
        g_bBlendSubtract = c.bSubtract;
        p->m_eSourceFactor = c.eSrc;
        p->m_eDestFactor = c.eDest;
        // A missing extension is a normal condition and not bad data, so even the cases that fall
        // back to no blending must raise no report.
        AssertCatcher catcher;
        Expect(p, c.expected, std::to_string(c.eSrc) + ", " + std::to_string(c.eDest));
        EXPECT_EQ(catcher.Count(), 0u);
    }
}

// The shadow switch exchanges the front and back modes, so kCullModeBack culls GL_FRONT. The
// forced modes ignore that exchange, but the disabled switch overrides every mode, forced ones
// included.
TEST_F(AttributeFixture, CullFaceFollowsTheSwitchesAndSwapsUnderShadowCompare)
{
    struct Case
    {
        uint32_t eMode;
        bool bDisabled, bShadow;
        Calls expected;
    };
    const Calls off = {{kGl_Disable, {GL_CULL_FACE}}};
    const Calls front = {{kGl_Enable, {GL_CULL_FACE}}, {kGl_CullFace, {GL_FRONT}}};
    const Calls back = {{kGl_Enable, {GL_CULL_FACE}}, {kGl_CullFace, {GL_BACK}}};
    // Each row gives mode, disabled and shadow. The row with front mode and both switches on shows
    // that disabling wins over the swap.
    const Case cases[] = {
        {kCullModeOff, false, false, off},         {kCullModeOff, false, true, off},
        {kCullModeFront, false, false, front},     {kCullModeBack, false, false, back},
        {kCullModeFront, false, true, back},       {kCullModeBack, false, true, front},
        {kCullModeBack, true, false, off},         {kCullModeFront, true, true, off},
        // The forced modes keep their face under the shadow pass.
        {kCullModeForceFront, false, false, front}, {kCullModeForceBack, false, false, back},
        {kCullModeForceFront, false, true, front},  {kCullModeForceBack, false, true, back},
        {kCullModeForceBack, true, false, off},
    };
    auto* p = Make<XCullFace>();
    for (const Case& c : cases)
    {
        p->m_eCullMode = c.eMode;
        // The switches live on the draw action and not on the attribute, so they are written for
        // each case and do not carry over from the one before.
        m_pDraw->m_bCullingDisabled = c.bDisabled;
        m_pDraw->m_bShadowCompare = c.bShadow;
        Expect(p, c.expected,
               "mode " + std::to_string(c.eMode) + (c.bDisabled ? " disabled" : "") + (c.bShadow ? " shadow" : ""));
    }
}

// Value 0 is accepted without a report but makes no GL call, so the earlier mode stays. The zeros
// in both tables mark such entries and are not passed to GL.
TEST_F(AttributeFixture, FillAndShadeModesFollowTheirTables)
{
    auto* pFill = Make<XFillMode>();
    const GLenum aPolygon[] = {0, GL_POINT, GL_LINE, GL_FILL};
    for (uint32_t e = 0; e < 4; ++e)
    {
        pFill->m_eFillMode = e;
        // The second half of each round leaves wireframe on, so it is cleared before the plain
        // mode is checked.
        m_pDraw->m_bWireframe = false;
        Expect(pFill, e ? Calls{{kGl_PolygonMode, {GL_FRONT_AND_BACK, aPolygon[e]}}} : Calls{},
               "fill " + std::to_string(e));
        // Wireframe draws lines whatever the attribute says.
        m_pDraw->m_bWireframe = true;
        // This holds for fill value 0 too, which makes no call of its own without wireframe.
        Expect(pFill, {{kGl_PolygonMode, {GL_FRONT_AND_BACK, GL_LINE}}}, "wireframe fill " + std::to_string(e));
    }
    auto* pShade = Make<XShadeMode>();
    const GLenum aShade[] = {0, GL_FLAT, GL_SMOOTH, 0}; // invalid and Phong leave the model
    for (uint32_t e = 0; e < 4; ++e)
    {
        pShade->m_eShadeMode = e;
        Expect(pShade, aShade[e] ? Calls{{kGl_ShadeModel, {aShade[e]}}} : Calls{}, "shade " + std::to_string(e));
    }
}

// glColorMaterial names a single mode, so not every mix of vertex colour sources can be followed.
// Ambient and diffuse together have a joint mode; otherwise one source is picked.
TEST_F(AttributeFixture, MaterialSetsItsColoursThenTheColourMaterialMode)
{
    struct Case
    {
        uint32_t eDiffuse, eAmbient, eSpecular, eEmissive;
        GLenum uMode; // 0: colour material off
    };
    const uint32_t M = kMaterialColorSourceMaterial, V1 = kMaterialColorSourceColor1, V2 = kMaterialColorSourceColor2;
    // The rows fix the order of choice. Ambient wins over specular and emissive in row three,
    // diffuse over specular in row four, and specular over emissive in row five. Colour 1 and
    // colour 2 both count as vertex colour.
    const Case cases[] = {
        {M, M, M, M, 0},
        {V1, V1, M, M, GL_AMBIENT_AND_DIFFUSE},
        {M, V2, V1, V1, GL_AMBIENT},
        {V1, M, V1, M, GL_DIFFUSE},
        {M, M, V2, V1, GL_SPECULAR},
        {M, M, M, V1, GL_EMISSION},
    };
    auto* p = Make<XMaterial>();
    p->m_fPower = 12.0f;
    for (const Case& c : cases)
    {
        p->m_eDiffuseSource = c.eDiffuse;
        p->m_eAmbientSource = c.eAmbient;
        p->m_eSpecularSource = c.eSpecular;
        p->m_eEmissiveSource = c.eEmissive;
        // All four colours are set whatever their source, so a component that does not follow the
        // vertex colour still has its material value.
        Calls expected = {{kGl_Materialf, {GL_FRONT_AND_BACK, GL_SHININESS, 12}},
                          {kGl_Materialfv, {GL_FRONT_AND_BACK, GL_DIFFUSE}},
                          {kGl_Materialfv, {GL_FRONT_AND_BACK, GL_AMBIENT}},
                          {kGl_Materialfv, {GL_FRONT_AND_BACK, GL_SPECULAR}},
                          {kGl_Materialfv, {GL_FRONT_AND_BACK, GL_EMISSION}}};
        if (c.uMode)
        {
            // The mode comes before the enable. Enabling first would at once copy the current
            // colour into whatever parameter the previous mode named.
            expected.push_back({kGl_ColorMaterial, {GL_FRONT_AND_BACK, c.uMode}});
            expected.push_back({kGl_Enable, {GL_COLOR_MATERIAL}});
        }
        else
            expected.push_back({kGl_Disable, {GL_COLOR_MATERIAL}});
        Expect(p, expected, "mode " + std::to_string(c.uMode));
    }
}

// The light model is set in full each time lighting is enabled, with the normalize switch last.
// Only the parameter name of the ambient call is checked, not its colour.
TEST_F(AttributeFixture, LightingSetsTheLightModelAndNormalizeMode)
{
    auto* p = Make<XLightingEnable>();
    p->m_bEnable = true;
    p->m_bTwoSided = true;
    const Calls model = {{kGl_Enable, {GL_LIGHTING}},
                         {kGl_LightModeli, {GL_LIGHT_MODEL_TWO_SIDE, 1}},
                         {kGl_LightModeli, {GL_LIGHT_MODEL_LOCAL_VIEWER, 0}},
                         {kGl_LightModelfv, {GL_LIGHT_MODEL_AMBIENT}}};
    // Indexed by the normalize value: 0 disables and 1 enables. Value 2 has no entry, because it
    // leaves GL_NORMALIZE as it was.
    const Call aNormalize[] = {{kGl_Disable, {GL_NORMALIZE}}, {kGl_Enable, {GL_NORMALIZE}}};
    for (uint32_t e = 0; e < 3; ++e)
    {
        p->m_eNormalize = e;
        Calls expected = model;
        if (e < 2)
            expected.push_back(aNormalize[e]);
        Expect(p, expected, "normalize " + std::to_string(e));
    }
}

// Each value differs from its neighbours in the same call, so exchanged arguments would fail.
TEST_F(AttributeFixture, ScalarAttributesPassTheirValues)
{
    auto* pOffset = Make<XPolygonOffset>();
    pOffset->m_fZOffset = 4.0f;
    pOffset->m_fZSlopeScale = 2.0f;
    Expect(pOffset, {{kGl_Enable, {GL_POLYGON_OFFSET_FILL}}, {kGl_PolygonOffset, {2, 4}}}); // factor, then units
    auto* pWidth = Make<XLineWidth>();
    pWidth->m_fLineWidth = 3.0f;
    Expect(pWidth, {{kGl_LineWidth, {3}}});
    auto* pStipple = Make<XLineStipple>();
    pStipple->m_uRepeatFactor = 2;
    pStipple->m_uPattern = 0xF0F0;
    Expect(pStipple, {{kGl_LineStipple, {2, 0xF0F0}}});
    // Depth writing starts enabled, so the first check needs no setting.
    auto* pWrite = Make<XZBufferWriteEnable>();
    Expect(pWrite, {{kGl_DepthMask, {GL_TRUE}}});
    pWrite->m_bEnable = false;
    Expect(pWrite, {{kGl_DepthMask, {GL_FALSE}}});
}

// Each attribute holds a value or pair that cannot be mapped, and must give exactly one report and
// no GL call at all. That includes the leading glEnable, so a method has to look up its values
// before it touches GL.
TEST_F(AttributeFixture, UnknownValuesFromFilesLeaveGlUnchangedWithAReport)
{
    auto* pAlpha = Make<XAlphaTest>();
    pAlpha->m_bEnable = true;
    pAlpha->m_eCompareFunction = 8;
    auto* pDepth = Make<XDepthTest>();
    // The largest 32-bit value catches a range check that treats the number as signed, where it
    // would be -1 and pass as below the table's end.
    pDepth->m_eCompareFunction = 0xFFFFFFFF;
    auto* pStencilCompare = Make<XStencilTest>();
    pStencilCompare->m_bEnable = true;
    pStencilCompare->m_eCompareFunction = 8;
    auto* pStencilOp = Make<XStencilTest>();
    pStencilOp->m_bEnable = true;
    pStencilOp->m_eDepthPassOp = 8; // the last of the three read
    auto* pBlendSrc = Make<XBlendModeGL>();
    pBlendSrc->m_eSourceFactor = 12;
    auto* pBlendDest = Make<XBlendModeGL>();
    pBlendDest->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlendDest->m_eDestFactor = 200;
    auto* pBlendBothMinus = Make<XBlendModeGL>();
    // With minus one on both sides neither subtracting equation fits, so the pair counts as
    // unknown although each factor is valid alone.
    pBlendBothMinus->m_eSourceFactor = pBlendBothMinus->m_eDestFactor = kBlendFactorMinusOne;
    auto* pBlendMinusUnknown = Make<XBlendModeGL>();
    // The subtractive path must check the other factor as well; 40 lies outside the table.
    pBlendMinusUnknown->m_eSourceFactor = 40;
    pBlendMinusUnknown->m_eDestFactor = kBlendFactorMinusOne;
    auto* pShade = Make<XShadeMode>();
    pShade->m_eShadeMode = 4;
    auto* pFill = Make<XFillMode>();
    pFill->m_eFillMode = 4;
    auto* pCull = Make<XCullFace>();
    pCull->m_eCullMode = 5;

    // Even the switches that override an attribute do not act on an
    // attribute they cannot read.
    m_pDraw->m_bWireframe = true;
    m_pDraw->m_bCullingDisabled = true;
    // The list type is spelled out because the pointers have different classes, and a bare braced
    // list could not settle on a common element type.
    for (XAttribute* p : std::initializer_list<XAttribute*>{pAlpha, pDepth, pStencilCompare, pStencilOp, pBlendSrc,
                                                            pBlendDest, pBlendBothMinus, pBlendMinusUnknown, pShade,
                                                            pFill, pCull})
    {
        // A new catcher for each attribute keeps the count of one from mixing with earlier
        // reports.
        AssertCatcher catcher;
        Expect(p, {}, p->GetClass()->GetClassName());
        EXPECT_EQ(catcher.Count(), 1u) << p->GetClass()->GetClassName();
    }
}

// ---- on real GL ----

TEST_F(AttributeFixture, BlendsGiveTheirKnownAnswersOnRealGl)
{
    LiveContext live(16, 16);
    ASSERT_EQ(live.hrContext, S_OK) << SDL_GetError();
    ASSERT_TRUE(g_bBlendMinMax && g_bBlendSubtract) << "the driver lacks the blend-equation extensions";
    // These states could discard the quad or change its colour. With them off, the pixel depends
    // on the clear colour, the vertex colour and the blend alone.
    for (GLenum uCap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_TEXTURE_2D, GL_ALPHA_TEST})
        g_Gl.Disable(uCap);
    LiveClipSpaceView(16);

    struct Case
    {
        uint32_t eSrc, eDest;
        float afClear[3];
        uint8_t auColour[4];
        int anExpected[3];
    };
    // Alpha 128 is about 0.502, so red gives 128 and blue 255 - 128 = 127. The subtraction gives
    // 200 - 50, 200 - 100 and 200 - 150. In the last case 0.2 is 51, and adding 50, 100 and 150
    // gives 101, 151 and 201. The last case must stay after the subtractive one.
    const Case cases[] = {
        {kBlendFactorSrcAlpha, kBlendFactorOneMinusSrcAlpha, {0, 0, 1}, {255, 0, 0, 128}, {128, 0, 127}},
        {kBlendFactorMinusOne, kBlendFactorOne, {200 / 255.0f, 200 / 255.0f, 200 / 255.0f}, {50, 100, 150, 255},
         {150, 100, 50}},
        // An ordinary blend after the subtractive one adds again.
        {kBlendFactorOne, kBlendFactorOne, {0.2f, 0.2f, 0.2f}, {50, 100, 150, 255}, {101, 151, 201}},
    };
    auto* pBlend = Make<XBlendModeGL>();
    for (const Case& c : cases)
    {
        g_Gl.ClearColor(c.afClear[0], c.afClear[1], c.afClear[2], 1.0f);
        // A clear is not blended, so the destination colour is exact even with the previous case's
        // blend still active.
        g_Gl.Clear(GL_COLOR_BUFFER_BIT);
        pBlend->m_eSourceFactor = c.eSrc;
        pBlend->m_eDestFactor = c.eDest;
        ASSERT_EQ(QorApplyAction(m_pDraw, pBlend), S_OK);
        g_Gl.Begin(GL_QUADS);
        g_Gl.Color4ub(c.auColour[0], c.auColour[1], c.auColour[2], c.auColour[3]);
        g_Gl.Vertex3f(-1, -1, 0);
        g_Gl.Vertex3f(1, -1, 0);
        g_Gl.Vertex3f(1, 1, 0);
        g_Gl.Vertex3f(-1, 1, 0);
        g_Gl.End();
        uint8_t aPixel[4] = {};
        // Pixel (8, 8) lies in the middle of the 16 by 16 target, well inside the quad.
        g_Gl.ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
        // One step of tolerance allows for the driver's rounding to eight bits.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(aPixel[i], c.anExpected[i], 1) << "factors " << c.eSrc << ", " << c.eDest << " channel " << i;
    }
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The recording tests show which constants are sent; this one shows that a real driver accepts
// them and stores them in the intended state. The results of QorApplyAction are not checked, as
// the state read back shows whether the attribute took effect.
TEST_F(AttributeFixture, EveryTableEntryReadsBackFromRealGl)
{
    LiveContext live(16, 16);
    ASSERT_EQ(live.hrContext, S_OK) << SDL_GetError();
    const auto Get = [](GLenum uName) {
        // Two elements are needed because GL_POLYGON_MODE may return a front and a back value, and
        // a single integer would be written past its end. The first value is the one compared.
        GLint an[2] = {};
        g_Gl.GetIntegerv(uName, an);
        return static_cast<GLenum>(an[0]);
    };
    // The depth test is not enabled here because it starts that way; the stencil test has to be
    // switched on, or its functions would never be set.
    auto* pDepth = Make<XDepthTest>();
    auto* pStencil = Make<XStencilTest>();
    pStencil->m_bEnable = true;
    const GLenum aOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    for (uint32_t e = 0; e < 8; ++e)
    {
        pDepth->m_eCompareFunction = pStencil->m_eCompareFunction = e;
        pStencil->m_eFailOp = e;
        pStencil->m_eDepthFailOp = (e + 3) % 8;
        pStencil->m_eDepthPassOp = (e + 5) % 8;
        QorApplyAction(m_pDraw, pDepth);
        QorApplyAction(m_pDraw, pStencil);
        EXPECT_EQ(Get(GL_DEPTH_FUNC), c_aCompare[e]);
        EXPECT_EQ(Get(GL_STENCIL_FUNC), c_aCompare[e]);
        EXPECT_EQ(Get(GL_STENCIL_FAIL), aOps[e]);
        EXPECT_EQ(Get(GL_STENCIL_PASS_DEPTH_FAIL), aOps[(e + 3) % 8]);
        EXPECT_EQ(Get(GL_STENCIL_PASS_DEPTH_PASS), aOps[(e + 5) % 8]);
    }
    auto* pBlend = Make<XBlendModeGL>();
    for (uint32_t e = 0; e <= kBlendFactorSrcAlphaSaturate; ++e)
    {
        pBlend->m_eSourceFactor = e;
        // One with zero would only disable blending and leave the factors of the round before in
        // GL, so the source could not be read back. That round uses one and one instead.
        pBlend->m_eDestFactor = e == kBlendFactorOne ? kBlendFactorOne : kBlendFactorZero; // never opaque
        QorApplyAction(m_pDraw, pBlend);
        EXPECT_EQ(Get(GL_BLEND_SRC), c_aBlend[e]) << e;
        EXPECT_EQ(Get(GL_BLEND_EQUATION), static_cast<GLenum>(GL_FUNC_ADD)) << e;
    }
    // The loop has just left GL_FUNC_ADD in place, so reading GL_FUNC_SUBTRACT proves the equation
    // changed.
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorMinusOne;
    QorApplyAction(m_pDraw, pBlend);
    EXPECT_EQ(Get(GL_BLEND_EQUATION), static_cast<GLenum>(GL_FUNC_SUBTRACT));
    auto* pCull = Make<XCullFace>();
    // Front culling, point fill and flat shading all differ from GL's initial back, fill and
    // smooth, so these checks cannot pass on untouched state.
    pCull->m_eCullMode = kCullModeFront;
    QorApplyAction(m_pDraw, pCull);
    EXPECT_EQ(Get(GL_CULL_FACE_MODE), static_cast<GLenum>(GL_FRONT));
    auto* pFill = Make<XFillMode>();
    pFill->m_eFillMode = kFillModePoint;
    QorApplyAction(m_pDraw, pFill);
    EXPECT_EQ(Get(GL_POLYGON_MODE), static_cast<GLenum>(GL_POINT));
    auto* pShade = Make<XShadeMode>();
    pShade->m_eShadeMode = kShadeModeFlat;
    QorApplyAction(m_pDraw, pShade);
    EXPECT_EQ(Get(GL_SHADE_MODEL), static_cast<GLenum>(GL_FLAT));
    auto* pMaterial = Make<XMaterial>();
    pMaterial->m_eAmbientSource = pMaterial->m_eDiffuseSource = kMaterialColorSourceColor1;
    QorApplyAction(m_pDraw, pMaterial);
    EXPECT_EQ(Get(GL_COLOR_MATERIAL_PARAMETER), static_cast<GLenum>(GL_AMBIENT_AND_DIFFUSE));
    // GL keeps an error flag until it is read, so this one check at the end covers all the calls
    // above.
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}
