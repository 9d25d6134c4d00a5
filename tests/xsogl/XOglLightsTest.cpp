// The light methods of the draw action: the GL calls each light kind makes
// (recording table), the records a shader reads, the allocation of light
// indices between the scene and light scopes, the light-data uniform
// through the recording shader runtime, and a lit quad on real GL against
// lighting computed here.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Lights.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglDrawAction.h"
#include "XsoglLiveContext.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
using LightCall = XsoglCall;

LightCall Lfv(int64_t nLight, int64_t pname)
{
    return {kGl_Lightfv, {GL_LIGHT0 + nLight, pname}};
}
LightCall Lf(int64_t nLight, int64_t pname, int64_t value)
{
    return {kGl_Lightf, {GL_LIGHT0 + nLight, pname, value}};
}
LightCall On(int64_t nLight)
{
    return {kGl_Enable, {GL_LIGHT0 + nLight}};
}
LightCall Off(int64_t nLight)
{
    return {kGl_Disable, {GL_LIGHT0 + nLight}};
}
LightCall Load()
{
    return {kGl_LoadMatrixf, {}};
}

// A world matrix turning local +Z to d (unit) and moving the origin to t.
XMatrix4f Placed(const float d[3], const float t[3])
{
    // Any unit vector across d, then the third axis across both.
    float a[3] = {d[1], -d[0], 0.0f};
    if (std::fabs(d[2]) > 0.9f)
        a[0] = 0.0f, a[1] = d[2], a[2] = -d[1];
    const float fA = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (float& f : a)
        f /= fA;
    const float b[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
    XMatrix4f m;
    m.m11 = a[0], m.m12 = a[1], m.m13 = a[2], m.m14 = 0;
    m.m21 = b[0], m.m22 = b[1], m.m23 = b[2], m.m24 = 0;
    m.m31 = d[0], m.m32 = d[1], m.m33 = d[2], m.m34 = 0;
    m.m41 = t[0], m.m42 = t[1], m.m43 = t[2], m.m44 = 1;
    return m;
}

class LightFixture : public XsoglRecordingFixture
{
protected:
    LightFixture() : XsoglRecordingFixture({.nImageUnits = 0, .bCacheMethods = true}) {}
    void AfterAction() override
    {
        XMatrix4f identity;
        identity.SetIdentity();
        m_pDraw->SetViewMatrix(identity);
        m_pDraw->SetWorldMatrix(identity);
    }

    // The light, matrix-load and light-switch calls logged since the last
    // clear; float arguments of glLightf as whole numbers.
    static std::vector<LightCall> Logged()
    {
        std::vector<LightCall> v;
        for (const XGlCall& c : XGlRecorder::Log())
        {
            switch (c.uFunction)
            {
            case kGl_Lightfv:
                v.push_back({c.uFunction, {c.anArgs[0], c.anArgs[1]}});
                break;
            case kGl_Lightf:
                v.push_back({c.uFunction, {c.anArgs[0], c.anArgs[1], c.anArgs[2]}});
                break;
            case kGl_Enable:
            case kGl_Disable:
                v.push_back({c.uFunction, {c.anArgs[0]}});
                break;
            case kGl_LoadMatrixf:
                v.push_back({c.uFunction, {}});
                break;
            default:
                break;
            }
        }
        return v;
    }
    void ClearLog()
    {
        XGlRecorder::SetLogging(false);
        XGlRecorder::SetLogging(true);
        XGlRecorder::ClearCounts();
    }

    // Draws the lights as the scene's lights of a frame.
    void DrawSceneLights(std::vector<XContainer*> lights)
    {
        m_pDraw->BeginSceneLights();
        for (XContainer* p : lights)
            ASSERT_EQ(QorApplyAction(m_pDraw, p), S_OK);
        m_pDraw->EndSceneLights();
    }
    XLightScope* Scope(std::vector<XContainer*> lights)
    {
        auto* pScope = Make<XLightScope>();
        for (XContainer* p : lights)
            QorMFAppendRef(pScope, &XLightScope::m_Lights, p);
        return pScope;
    }
};
} // namespace

TEST_F(LightFixture, EachLightKindMakesItsCallsAndFillsItsRecord)
{
    // Shines along +X-ish and stands at (4, 5, 6), seen through a view that
    // moves everything by (0, 0, -10).
    const float d[3] = {0.6f, 0.0f, 0.8f};
    const float t[3] = {4.0f, 5.0f, 6.0f};
    XMatrix4f view;
    view.SetIdentity();
    view.m43 = -10.0f;
    m_pDraw->SetViewMatrix(view);
    m_pDraw->SetWorldMatrix(Placed(d, t));

    auto* pDir = Make<XDirectionalLight>();
    pDir->m_DiffuseColor = {0.5f, 0.25f, 0.125f};
    pDir->m_SpecularColor = {0.1f, 0.2f, 0.3f};
    auto* pPoint = Make<XPointLight>();
    pPoint->m_fConstantAttenuation = 2.0f;
    pPoint->m_fLinearAttenuation = 3.0f;
    pPoint->m_fQuadraticAttenuation = 4.0f;
    auto* pSpot = Make<XSpotLight>();
    auto* pOglSpot = Make<XOglSpotLight>();
    pOglSpot->m_fCutoff = 60.0f;
    pOglSpot->m_fExponent = 5.0f;
    pOglSpot->m_fConstantAttenuation = 7.0f;
    DrawSceneLights({pDir, pPoint, pSpot, pOglSpot});

    std::vector<LightCall> expected = {Load()}; // the first flush
    auto add = [&](std::vector<LightCall> more) { expected.insert(expected.end(), more.begin(), more.end()); };
    auto colours = [](int64_t n) {
        return std::vector<LightCall>{Lfv(n, GL_AMBIENT), Lfv(n, GL_DIFFUSE), Lfv(n, GL_SPECULAR)};
    };
    auto pointPart = [](int64_t n, int64_t c, int64_t l, int64_t q) {
        return std::vector<LightCall>{Load(), Lfv(n, GL_POSITION), Lf(n, GL_CONSTANT_ATTENUATION, c),
                                      Lf(n, GL_LINEAR_ATTENUATION, l), Lf(n, GL_QUADRATIC_ATTENUATION, q)};
    };
    add(colours(0));
    add({Load(), Lfv(0, GL_POSITION), On(0)});
    add(colours(1));
    add(pointPart(1, 2, 3, 4));
    add({On(1)});
    add(colours(2));
    add(pointPart(2, 1, 0, 0));
    add({Lfv(2, GL_SPOT_DIRECTION), On(2)});
    add(colours(3));
    add(pointPart(3, 7, 0, 0));
    add({Lfv(3, GL_SPOT_DIRECTION), On(3), Lf(3, GL_SPOT_EXPONENT, 5), Lf(3, GL_SPOT_CUTOFF, 60)});
    add({Off(4), Off(5), Off(6), Off(7)}); // the end of the scene's lights
    EXPECT_EQ(Logged(), expected);
    EXPECT_EQ(m_pDraw->m_uLightsInUse, 4);
    EXPECT_EQ(m_pDraw->m_uLightBase, 4);
    ASSERT_EQ(m_pDraw->GetLightRecordCount(), 4u);

    const XOglDrawAction::LightRecord& dir = *m_pDraw->GetLightRecord(0);
    EXPECT_EQ(std::vector<float>(dir.afDiffuse, dir.afDiffuse + 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    EXPECT_EQ(std::vector<float>(dir.afSpecular, dir.afSpecular + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(std::vector<float>(dir.afPosition, dir.afPosition + 4), (std::vector<float>{0.6f, 0.0f, 0.8f, 0.0f}));
    // Half-way between (0.6, 0, 0.8) and (0, 0, 1): (0.6, 0, 1.8) / |.|.
    const float fHalf = std::sqrt(0.36f + 3.24f);
    EXPECT_NEAR(dir.afHalfDirection[0], 0.6f / fHalf, 1e-6f);
    EXPECT_NEAR(dir.afHalfDirection[1], 0.0f, 1e-6f);
    EXPECT_NEAR(dir.afHalfDirection[2], 1.8f / fHalf, 1e-6f);

    const XOglDrawAction::LightRecord& point = *m_pDraw->GetLightRecord(1);
    // The eye-space position: the world's (4, 5, 6) moved by the view.
    EXPECT_EQ(std::vector<float>(point.afPosition, point.afPosition + 4), (std::vector<float>{4, 5, -4, 1}));
    EXPECT_EQ(point.fConstantAttenuation, 2.0f);
    EXPECT_EQ(point.fLinearAttenuation, 3.0f);
    EXPECT_EQ(point.fQuadraticAttenuation, 4.0f);
    EXPECT_EQ(point.fSpotCosCutoff, -1.0f);
    EXPECT_EQ(point.afDiffuse[0], 1.0f); // the default white

    const XOglDrawAction::LightRecord& spot = *m_pDraw->GetLightRecord(2);
    EXPECT_EQ(std::vector<float>(spot.afSpotDirection, spot.afSpotDirection + 3),
              (std::vector<float>{-0.6f, -0.0f, -0.8f}));
    EXPECT_EQ(spot.fSpotCosCutoff, 0.0f); // a plain spot light has no cone of its own

    const XOglDrawAction::LightRecord& oglSpot = *m_pDraw->GetLightRecord(3);
    EXPECT_EQ(oglSpot.fSpotExponent, 5.0f);
    EXPECT_NEAR(oglSpot.fSpotCosCutoff, 0.5f, 1e-6f);
    EXPECT_EQ(oglSpot.fConstantAttenuation, 7.0f);
    EXPECT_EQ(oglSpot.fShadow, 0.0f);
}

TEST_F(LightFixture, LightsSwitchOnOnlyInTheSceneOrAScope)
{
    XMatrix4f moved;
    moved.SetIdentity();
    moved.m41 = 3.0f;
    m_pDraw->SetWorldMatrix(moved);
    // Outside the scene's lights and any scope nothing is switched on, not
    // even a plain spot light.
    for (XContainer* p : std::vector<XContainer*>{Make<XDirectionalLight>(), Make<XPointLight>(),
                                                  Make<XSpotLight>(), Make<XOglSpotLight>()})
        ASSERT_EQ(QorApplyAction(m_pDraw, p), S_OK);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(m_pDraw->m_uLightsInUse, 0);

    // A scoped light among the scene's lights only remembers where it is;
    // a plain spot light does not look at Scoped.
    auto* pScoped = Make<XPointLight>();
    pScoped->m_bScoped = true;
    auto* pScopedSpot = Make<XSpotLight>();
    pScopedSpot->m_bScoped = true;
    DrawSceneLights({pScoped, pScopedSpot});
    EXPECT_EQ(pScoped->m_CapturedTransform.m41, 3.0f);
    EXPECT_EQ(m_pDraw->m_uLightsInUse, 1);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Enable), 1u);

    // Inside a scope it is switched on, above the scene's light.
    ClearLog();
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({pScoped})), S_OK);
    const std::vector<LightCall> log = Logged();
    EXPECT_NE(std::find(log.begin(), log.end(), On(1)), log.end());
    EXPECT_EQ(m_pDraw->m_uOglFlags & (XOglDrawAction::kFlagLightsAllowed | XOglDrawAction::kFlagInLightScope), 0);
}

TEST_F(LightFixture, AScopeAllocatesAboveTheSceneAndSwitchesOffWhatLiesAboveItsOwn)
{
    DrawSceneLights({Make<XPointLight>(), Make<XPointLight>(), Make<XPointLight>()});
    ClearLog();

    auto* pB = Make<XDirectionalLight>();
    pB->m_DiffuseColor = {0.25f, 0.5f, 0.75f};
    auto* pC = Make<XPointLight>();
    pC->m_fLinearAttenuation = 9.0f;
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({pB, pC})), S_OK);
    std::vector<LightCall> log = Logged();
    std::vector<LightCall> switches;
    std::copy_if(log.begin(), log.end(), std::back_inserter(switches),
                 [](const LightCall& c) { return c.uFunction == kGl_Enable || c.uFunction == kGl_Disable; });
    // The scene's three stay on: nothing below GL_LIGHT3 is touched.
    EXPECT_EQ(switches, (std::vector<LightCall>{On(3), On(4), Off(5), Off(6), Off(7)}));
    EXPECT_EQ(m_pDraw->m_uLightsInUse, 5);
    EXPECT_EQ(m_pDraw->m_uLightBase, 3);
    ASSERT_EQ(m_pDraw->GetLightRecordCount(), 5u);

    // A later scope of one light reuses GL_LIGHT3 and switches off
    // GL_LIGHT4; its record keeps all but the diffuse colour.
    ClearLog();
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({Make<XDirectionalLight>()})), S_OK);
    log = Logged();
    switches.clear();
    std::copy_if(log.begin(), log.end(), std::back_inserter(switches),
                 [](const LightCall& c) { return c.uFunction == kGl_Enable || c.uFunction == kGl_Disable; });
    EXPECT_EQ(switches, (std::vector<LightCall>{On(3), Off(4), Off(5), Off(6), Off(7)}));
    EXPECT_EQ(m_pDraw->GetLightRecordCount(), 5u); // records are reused, not added
    const XOglDrawAction::LightRecord& off = *m_pDraw->GetLightRecord(4);
    EXPECT_EQ(std::vector<float>(off.afDiffuse, off.afDiffuse + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(off.fLinearAttenuation, 9.0f);
    EXPECT_EQ(off.afSpecular[3], 1.0f);

    // An empty scope switches off everything above the scene's lights.
    ClearLog();
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({})), S_OK);
    EXPECT_EQ(Logged(), (std::vector<LightCall>{Off(3), Off(4), Off(5), Off(6), Off(7)}));
    EXPECT_EQ(m_pDraw->GetLightRecord(3)->afDiffuse[0], 0.0f);
    EXPECT_EQ(m_pDraw->GetLightRecord(2)->afDiffuse[0], 1.0f);
}

TEST_F(LightFixture, ANinthLightIsRefusedWithAReport)
{
    std::vector<XContainer*> lights;
    for (int i = 0; i < 9; ++i)
        lights.push_back(i % 2 ? static_cast<XContainer*>(Make<XPointLight>()) : Make<XOglSpotLight>());
    AssertCatcher reports;
    DrawSceneLights(lights);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_EQ(m_pDraw->m_uLightsInUse, 8);
    EXPECT_EQ(m_pDraw->GetLightRecordCount(), 8u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Enable), 8u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Disable), 0u); // all eight are in use
    for (const LightCall& c : Logged())
    {
        if (!c.args.empty())
        {
            EXPECT_LT(c.args[0], GL_LIGHT0 + 8) << c;
        }
    }

    // A scope over a full scene refuses each of its lights as well.
    ClearLog();
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({Make<XDirectionalLight>()})), S_OK);
    EXPECT_EQ(reports.Count(), 2u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Lightfv), 0u);
    EXPECT_EQ(m_pDraw->m_uLightsInUse, 8);
}

namespace
{
const char* const c_pszLightProgram = R"(
struct Light
{
    float4 diffuseColour; float4 specColour; float4 position; float3 spotDirection; float3 halfDirection;
    float constantExponent; float linearExponent; float quadraticExponent; float spotExponent;
    float spotCosCutoff; float doShadow;
};
struct DimLight { float4 diffuseColour; float4 specColour; float4 position; float spotCosCutoff; };
struct VS_IN { float4 Position : POSITION; };
struct VS_OUT { float4 Position : POSITION; float4 Colour : COLOR0; };
uniform Light lit;
uniform DimLight dim;
VS_OUT vs(VS_IN INvert)
{
    VS_OUT OUT;
    OUT.Position = INvert.Position;
    float s = lit.constantExponent + lit.linearExponent + lit.quadraticExponent + lit.spotExponent +
              lit.spotCosCutoff + lit.doShadow + dim.spotCosCutoff;
    OUT.Colour = lit.diffuseColour + lit.specColour + lit.position +
                 float4(lit.spotDirection + lit.halfDirection, s) + dim.diffuseColour + dim.specColour +
                 dim.position;
    return OUT;
}
)";
} // namespace

TEST_F(LightFixture, LightDataUniformFillsItsElevenMembersFromTheRecord)
{
    XShaderRecorder& rec = XShaderRecorder::Install();
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t uContext = rt.CreateContext();
    const uint32_t uProgram =
        rt.CreateProgram(uContext, c_pszLightProgram, rt.GetLatestProfile(kShaderProfileClassVertex), "vs", nullptr);
    ASSERT_NE(uProgram, 0u);
    rt.CompileProgram(uProgram);
    ASSERT_TRUE(rt.IsProgramCompiled(uProgram)) << (rt.GetLastListing(uContext) ? rt.GetLastListing(uContext) : "");

    auto* pProg = Make<XPsVertProg>();
    pProg->m_uApiHandle = uProgram;
    auto* pPrototype = Make<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pProg);
    auto* pInstance = Make<XPsShaderInstance>();
    pInstance->SetPrototype(pPrototype);
    // The shader instance drawn becomes the one light data looks in.
    ASSERT_EQ(QorApplyAction(m_pDraw, pInstance), S_OK);
    EXPECT_EQ(m_pDraw->m_pSlShaderInstance, pInstance);

    auto* pLit = Make<XUniformLightData>();
    pLit->m_strName = "lit";
    pLit->m_uLightIndex = 1;
    // No light record yet: nothing is looked up or set.
    ASSERT_EQ(QorApplyAction(m_pDraw, pLit), S_OK);
    EXPECT_EQ(pLit->GetHandleCount(), 0u);

    const float d[3] = {0.0f, 0.6f, 0.8f};
    const float t[3] = {1.0f, 2.0f, 3.0f};
    m_pDraw->SetWorldMatrix(Placed(d, t));
    auto* pSpot = Make<XOglSpotLight>();
    pSpot->m_DiffuseColor = {0.1f, 0.2f, 0.3f};
    pSpot->m_SpecularColor = {0.4f, 0.5f, 0.6f};
    pSpot->m_fConstantAttenuation = 2.0f;
    pSpot->m_fLinearAttenuation = 3.0f;
    pSpot->m_fQuadraticAttenuation = 4.0f;
    pSpot->m_fExponent = 8.0f;
    pSpot->m_fCutoff = 90.0f;
    DrawSceneLights({Make<XDirectionalLight>(), pSpot});

    ASSERT_EQ(QorApplyAction(m_pDraw, pLit), S_OK);
    ASSERT_EQ(pLit->GetHandleCount(), static_cast<uint32_t>(kLDH_Count));
    const XOglDrawAction::LightRecord& r = *m_pDraw->GetLightRecord(1);
    using V = std::vector<float>;
    const V expected[kLDH_Count] = {V{0.1f, 0.2f, 0.3f, 1.0f},
                                    V{0.4f, 0.5f, 0.6f, 1.0f},
                                    V{1.0f, 2.0f, 3.0f, 1.0f},
                                    V{-0.0f, -0.6f, -0.8f},
                                    V(r.afHalfDirection, r.afHalfDirection + 3), // not written by a spot light
                                    V{2.0f},
                                    V{3.0f},
                                    V{4.0f},
                                    V{8.0f},
                                    V{r.fSpotCosCutoff},
                                    V{0.0f}};
    for (uint32_t i = 0; i < kLDH_Count; ++i)
    {
        SCOPED_TRACE(XUniformLightData::c_apszLightDataSuffix[i]);
        ASSERT_NE(pLit->GetHandle(i), 0u);
        EXPECT_EQ(rec.GetValues(pLit->GetHandle(i)), expected[i]);
    }
    EXPECT_NEAR(r.fSpotCosCutoff, 0.0f, 1e-6f);

    // A light structure without the optional members, set as one of the
    // shader instance's uniforms: what it has is set, the rest is left
    // alone.
    auto* pDim = Make<XUniformLightData>();
    pDim->m_strName = "dim";
    pDim->m_uLightIndex = 0;
    auto* pDimInstance = Make<XUniformInstance>();
    pDimInstance->SetContents(pDim);
    QorMFAppendRef(pInstance, &XPsShaderInstance::m_Uniforms, pDimInstance);
    ASSERT_EQ(QorApplyAction(m_pDraw, pInstance), S_OK);
    ASSERT_EQ(pDim->GetHandleCount(), static_cast<uint32_t>(kLDH_Count));
    EXPECT_EQ(pDim->GetHandle(kLDH_Shadow), 0u);
    EXPECT_EQ(pDim->GetHandle(kLDH_SpotDirection), 0u);
    EXPECT_EQ(rec.GetValues(pDim->GetHandle(kLDH_Diffuse)), (V{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(rec.GetValues(pDim->GetHandle(kLDH_SpotCosCutoff)), (V{0.0f})); // never written by a directional light

    // An index past the records leaves the parameters as they were.
    rec.ClearLog();
    pLit->m_uLightIndex = 5;
    ASSERT_EQ(QorApplyAction(m_pDraw, pLit), S_OK);
    EXPECT_EQ(rec.Log().size(), 0u);
    EXPECT_EQ(rec.GetValues(pLit->GetHandle(kLDH_ConstantExp)), (V{2.0f}));

    m_pDraw->m_pSlShaderInstance = nullptr;
    XShaderRecorder::Uninstall();
}

namespace
{
// One channel of fixed-function lighting for a white-specular-free
// material: the sum over the lights of ambient x material ambient plus
// max(0, n . l) x diffuse x material diffuse, clamped, as an 8-bit level.
int ExpectedLevel(const float n[3], const std::vector<const float*>& directions,
                  const std::vector<const float*>& ambients, const std::vector<const float*>& diffuses,
                  float fMatAmbient, float fMatDiffuse, int nChannel)
{
    double f = 0.0;
    for (size_t i = 0; i < directions.size(); ++i)
    {
        const float* l = directions[i];
        const double fDot = std::max(0.0, double(n[0]) * l[0] + double(n[1]) * l[1] + double(n[2]) * l[2]);
        f += double(ambients[i][nChannel]) * fMatAmbient + fDot * diffuses[i][nChannel] * fMatDiffuse;
    }
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * 255.0));
}
} // namespace

TEST_F(LightFixture, LitQuadsOnRealGlMatchLightingComputedHere)
{
    LiveContext live(64, 64, "lights");
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";
    g_Gl.Viewport(0, 0, 64, 64);
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_MODELVIEW);
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D, GL_COLOR_MATERIAL, GL_BLEND, GL_ALPHA_TEST})
        g_Gl.Disable(cap);
    g_Gl.ShadeModel(GL_SMOOTH);
    static const float c_afNone[4] = {0, 0, 0, 1};
    g_Gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, c_afNone);
    const float fMatAmbient = 0.5f, fMatDiffuse = 0.75f;
    const float afMatAmbient[4] = {fMatAmbient, fMatAmbient, fMatAmbient, 1};
    const float afMatDiffuse[4] = {fMatDiffuse, fMatDiffuse, fMatDiffuse, 1};
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afMatAmbient);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afMatDiffuse);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c_afNone);
    g_Gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, c_afNone);
    g_Gl.Enable(GL_LIGHTING);

    // A scene light and a light of a scope, each shining from its own
    // direction.
    const float d1[3] = {0.0f, 0.6f, 0.8f};
    const float d2[3] = {0.8f, 0.0f, 0.6f};
    const float t[3] = {0, 0, 0};
    const float a1[3] = {0.1f, 0.05f, 0.0f}, c1[3] = {0.6f, 0.3f, 0.2f};
    const float a2[3] = {0.05f, 0.1f, 0.1f}, c2[3] = {0.2f, 0.5f, 0.4f};
    auto* pSceneLight = Make<XDirectionalLight>();
    pSceneLight->m_AmbientColor = {a1[0], a1[1], a1[2]};
    pSceneLight->m_DiffuseColor = {c1[0], c1[1], c1[2]};
    pSceneLight->m_SpecularColor = {0, 0, 0};
    auto* pScopeLight = Make<XDirectionalLight>();
    pScopeLight->m_AmbientColor = {a2[0], a2[1], a2[2]};
    pScopeLight->m_DiffuseColor = {c2[0], c2[1], c2[2]};
    pScopeLight->m_SpecularColor = {0, 0, 0};
    m_pDraw->SetWorldMatrix(Placed(d1, t));
    DrawSceneLights({pSceneLight});
    m_pDraw->SetWorldMatrix(Placed(d2, t));
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({pScopeLight})), S_OK);

    // Four flat quads, one per quarter of the window, each with its own
    // normal.
    const float aNormals[4][3] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.6f, 0.8f}, {-0.48f, 0.6f, 0.64f}};
    auto drawQuads = [&] {
        g_Gl.ClearColor(0, 0, 0, 1);
        g_Gl.Clear(GL_COLOR_BUFFER_BIT);
        g_Gl.LoadIdentity();
        std::vector<float> positions, normals;
        for (int q = 0; q < 4; ++q)
        {
            const float x0 = (q % 2) ? 0.0f : -1.0f, y0 = (q / 2) ? 0.0f : -1.0f;
            const float corners[4][2] = {{x0, y0}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}};
            for (const auto& c : corners)
            {
                positions.insert(positions.end(), {c[0], c[1], 0.0f});
                normals.insert(normals.end(), aNormals[q], aNormals[q] + 3);
            }
        }
        g_Gl.EnableClientState(GL_VERTEX_ARRAY);
        g_Gl.EnableClientState(GL_NORMAL_ARRAY);
        g_Gl.VertexPointer(3, GL_FLOAT, 0, positions.data());
        g_Gl.NormalPointer(GL_FLOAT, 0, normals.data());
        g_Gl.DrawArrays(GL_QUADS, 0, 16);
        g_Gl.DisableClientState(GL_NORMAL_ARRAY);
        g_Gl.DisableClientState(GL_VERTEX_ARRAY);
        g_Gl.Finish();
    };
    auto check = [&](const std::vector<const float*>& dirs, const std::vector<const float*>& ambients,
                     const std::vector<const float*>& diffuses) {
        drawQuads();
        for (int q = 0; q < 4; ++q)
        {
            uint8_t aPixel[4] = {};
            g_Gl.ReadPixels((q % 2) ? 48 : 16, (q / 2) ? 48 : 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
            for (int ch = 0; ch < 3; ++ch)
            {
                const int nWant = ExpectedLevel(aNormals[q], dirs, ambients, diffuses, fMatAmbient, fMatDiffuse, ch);
                EXPECT_LE(std::abs(int(aPixel[ch]) - nWant), 1)
                    << "quad " << q << " channel " << ch << ": " << int(aPixel[ch]) << " against " << nWant;
            }
        }
    };
    // Both lights are on: the scope's light stays on after the scope.
    check({d1, d2}, {a1, a2}, {c1, c2});
    // An empty scope switches off the scope's light; the scene's stays.
    ASSERT_EQ(QorApplyAction(m_pDraw, Scope({})), S_OK);
    check({d1}, {a1}, {c1});
    g_Gl.Disable(GL_LIGHTING);
}
