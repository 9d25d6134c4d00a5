// The fixed-function shader and screen-text methods of the draw action,
// through the recording GL table: what each shader kind gives the texture
// environment and the units, the routine it leaves to undo that after the
// shape, and the quads screen text emits. Texture stages are bound by a test
// method that only records a glBindTexture of the stage's handle, so the
// order of binding and environment calls shows without real textures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "support/AssertCatcher.h"
#include "xbase/QorProcessor.h"
#include "xctr/XMFImpl.h"
#include "xs/RenderStateManager.h"
#include "xs/XCamera.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"
#include "XsoglLiveContext.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
// Records the stage's binding as glBindTexture(0, handle); on real GL the
// target is 2-D.
GLenum s_uStageTarget = 0;
HRESULT RecordStage(XActionBase*, XContainer* pCtr)
{
    g_Gl.BindTexture(s_uStageTarget, static_cast<XTextureStage*>(pCtr)->m_uApiHandle);
    if (s_uStageTarget)
        XglWantTextureTarget(s_uStageTarget);
    return S_OK;
}

using ShaderCall = XsoglCall;

ShaderCall Env(int64_t pname, int64_t param)
{
    return {kGl_TexEnvi, {GL_TEXTURE_ENV, pname, param}};
}
ShaderCall Unit(int64_t n)
{
    return {kGl_ActiveTextureARB, {GL_TEXTURE0 + n}};
}
ShaderCall Bind(int64_t nHandle)
{
    return {kGl_BindTexture, {0, nHandle}};
}
ShaderCall Gl(uint32_t uFunction, std::vector<int64_t> args = {})
{
    return {uFunction, std::move(args)};
}

void Append(std::vector<ShaderCall>& to, std::vector<ShaderCall> more)
{
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<ShaderCall> DefaultEnv()
{
    return {Env(GL_TEXTURE_ENV_MODE, GL_MODULATE), Env(GL_COMBINE_RGB, GL_MODULATE),
            Env(GL_SOURCE0_RGB, GL_TEXTURE),       Env(GL_OPERAND0_RGB, GL_SRC_COLOR),
            Env(GL_SOURCE1_RGB, GL_PREVIOUS),      Env(GL_OPERAND1_RGB, GL_SRC_COLOR)};
}

std::vector<ShaderCall> Combine(int64_t f, int64_t s0, int64_t s1)
{
    return {Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_RGB, f),        Env(GL_SOURCE0_RGB, s0),
            Env(GL_OPERAND0_RGB, GL_SRC_COLOR),   Env(GL_SOURCE1_RGB, s1),       Env(GL_OPERAND1_RGB, GL_SRC_COLOR)};
}

// Unit 0 as every two-unit reset leaves it.
std::vector<ShaderCall> ResetUnitZero()
{
    std::vector<ShaderCall> v{Unit(0)};
    Append(v, DefaultEnv());
    Append(v, {Env(GL_SOURCE2_RGB, GL_CONSTANT), Env(GL_OPERAND2_RGB, GL_SRC_ALPHA)});
    return v;
}

class FixedShaderFixture : public XsoglRecordingFixture
{
protected:
    FixedShaderFixture()
        : XsoglRecordingFixture({.nImageUnits = 4, .bStateManager = true, .bBegin = true, .bCacheMethods = true})
    {
    }
    void AfterAction() override
    {
        for (QorClass* pClass : {&XTextureStage::c_class, &XTextureMap::c_class, &XOglTextureMap::c_class,
                                 &XCubeTextureMap::c_class})
            m_pDraw->GetDispatchTable()->AddMethod(pClass, &RecordStage, 1);
    }
    void BeforeRelease() override { s_uStageTarget = 0; }

    template <class T = XTextureStage>
    T* Stage(uint32_t uHandle)
    {
        T* p = Make<T>();
        p->m_uApiHandle = uHandle;
        return p;
    }

    // The texture-unit, environment, generation, matrix and binding calls
    // logged since the last clear (other state is not this code's).
    static std::vector<ShaderCall> Logged()
    {
        std::vector<ShaderCall> v;
        for (const XGlCall& c : XGlRecorder::Log())
        {
            int nArgs = 0;
            switch (c.uFunction)
            {
            case kGl_TexEnvi:
            case kGl_TexGeni:
            case kGl_TexParameteri:
                nArgs = 3;
                break;
            case kGl_BindTexture:
                nArgs = 2;
                break;
            case kGl_ActiveTextureARB:
            case kGl_MatrixMode:
                nArgs = 1;
                break;
            case kGl_Enable:
            case kGl_Disable:
                if (c.anArgs[0] != GL_TEXTURE_GEN_S && c.anArgs[0] != GL_TEXTURE_GEN_T && c.anArgs[0] != GL_TEXTURE_GEN_R)
                    continue;
                nArgs = 1;
                break;
            case kGl_PushMatrix:
            case kGl_PopMatrix:
            case kGl_MultMatrixf:
            case kGl_LoadIdentity:
                break;
            default:
                continue;
            }
            v.push_back({c.uFunction, std::vector<int64_t>(c.anArgs, c.anArgs + nArgs)});
        }
        return v;
    }

    // Every call recorded so far with all its arguments, as one text.
    static std::string LoggedCalls()
    {
        std::string s;
        for (const XGlCall& call : XGlRecorder::Log())
        {
            s += std::to_string(call.uFunction);
            for (int64_t k : call.anArgs)
                s += ',' + std::to_string(k);
            s += ';';
        }
        return s;
    }

    // Draws a shape with the shader and no geometry, so the shader's reset
    // routine runs right after it.
    void DrawShape(XContainer* pShader)
    {
        auto* pShape = Make<XShape>();
        pShape->m_pShader.Set(pShader);
        ASSERT_EQ(QorApplyAction(m_pDraw, pShape), S_OK);
    }
};
} // namespace

TEST_F(FixedShaderFixture, SimpleShaderBindsItsFirstStageOnUnitZeroAlone)
{
    auto* pShader = Make<XSimpleShader>();
    QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, Stage(7));
    QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, Stage(8)); // only the first is drawn
    XglSetUnitsInUse(3);
    // A programmable draw before leaves the last unit it reset active; the
    // stage is still unit 0's.
    XglSetActiveUnit(2);
    XGlRecorder::ClearCounts();
    m_pDraw->m_uOglFlags = XOglDrawAction::kFlagOwnUnits;
    ASSERT_EQ(QorApplyAction(m_pDraw, pShader), S_OK);
    EXPECT_EQ(Logged(), (std::vector<ShaderCall>{Unit(0), Bind(7)}));
    EXPECT_EQ(m_State.m_uUnitsInUse, 1);
    EXPECT_EQ(m_pDraw->m_uOglFlags, 0);

    // Without a stage unit 0 gets the default stage and no target; a
    // programmable draw left in force is reset first.
    auto* pBare = Make<XSimpleShader>();
    XContainer* pGeoState = Make<XGeoSet>();
    m_pDraw->m_pSlGeoState = pGeoState;
    m_State.m_WantedUnits[0] = m_State.m_ApiUnits[0] = kXglUnit2D;
    m_State.m_ApiArrays[kXglNormalArray] = m_State.m_WantedArrays[kXglNormalArray] = 1;
    XglSetActiveUnit(2);
    XGlRecorder::ClearCounts();
    ASSERT_EQ(QorApplyAction(m_pDraw, pBare), S_OK);
    EXPECT_EQ(m_pDraw->m_pSlGeoState, nullptr);
    EXPECT_EQ(m_State.m_ApiArrays[kXglNormalArray], 0);
    EXPECT_EQ(m_pStates->GetApiStageState(0), XStateManagerSingleton::Get()->GetDefaultStage());
    EXPECT_EQ(m_State.m_ApiUnits[0] & kXglUnitTargets, 0);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Disable), 1u); // GL_TEXTURE_2D
}

TEST_F(FixedShaderFixture, LightmapModulatesBothUnitsAndTheShapeResetsThem)
{
    auto* pShader = Make<XLightmapShader>();
    pShader->SetDiffuse(Stage(3));
    pShader->SetLightmap(Stage(4));
    m_pDraw->m_uOglFlags = XOglDrawAction::kFlagMultiTexCoords;
    DrawShape(pShader);

    std::vector<ShaderCall> want{Bind(3)};
    Append(want, Combine(GL_MODULATE, GL_TEXTURE0, GL_TEXTURE1));
    Append(want, {Unit(1), Bind(4)});
    Append(want, Combine(GL_MODULATE, GL_PREVIOUS, GL_PRIMARY_COLOR));
    // The reset after the shape.
    Append(want, DefaultEnv());
    Append(want, ResetUnitZero());
    EXPECT_EQ(Logged(), want);
    EXPECT_EQ(m_State.m_uUnitsInUse, 2);
    EXPECT_EQ(m_State.m_WantedUnits[1] & kXglUnitTargets, kXglUnit2D);
    EXPECT_EQ(m_pDraw->m_uOglFlags, 0); // own units and multi-coordinates cleared
    EXPECT_EQ(m_pDraw->m_pfnLastDraw, nullptr);
}

TEST_F(FixedShaderFixture, MultiTexShaderInterpolatesByVertexAlphaOrByCubeReflection)
{
    auto* pShader = Make<XMultiTexShader>();
    pShader->m_pLayer1.Set(Stage(5));
    pShader->m_pLayer2.Set(Stage(6));
    DrawShape(pShader);
    std::vector<ShaderCall> want{Bind(5)};
    Append(want, Combine(GL_INTERPOLATE, GL_TEXTURE0, GL_TEXTURE1));
    Append(want, {Env(GL_SOURCE2_RGB, GL_PRIMARY_COLOR), Env(GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_ALPHA), Unit(1),
                  Bind(6)});
    Append(want, Combine(GL_MODULATE, GL_PREVIOUS, GL_PRIMARY_COLOR));
    Append(want, DefaultEnv());
    Append(want, ResetUnitZero());
    EXPECT_EQ(Logged(), want);

    // A cube-map Layer2 reflects through texture generation on unit 1 under
    // a pushed texture matrix, all undone after the shape.
    // (fresh stages: the state manager binds only what changed)
    pShader->m_pLayer1.Set(Stage(15));
    pShader->m_pLayer2.Set(Stage<XCubeTextureMap>(9));
    XGlRecorder::ClearCounts();
    AssertCatcher catcher; // the recorder's model-view is singular
    DrawShape(pShader);
    EXPECT_TRUE(catcher.Saw("invertible model-view"));
    want = {Bind(15)};
    Append(want, Combine(GL_INTERPOLATE, GL_TEXTURE0, GL_TEXTURE1));
    Append(want, {Env(GL_SOURCE2_RGB, GL_TEXTURE0), Env(GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_ALPHA), Unit(1), Bind(9),
                  Gl(kGl_MatrixMode, {GL_TEXTURE}), Gl(kGl_PushMatrix), Gl(kGl_MultMatrixf),
                  Gl(kGl_MatrixMode, {GL_MODELVIEW})});
    for (int64_t c : {GL_S, GL_T, GL_R})
        want.push_back(Gl(kGl_TexGeni, {c, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP}));
    for (int64_t e : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        want.push_back(Gl(kGl_Enable, {e}));
    for (int64_t w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        want.push_back(Gl(kGl_TexParameteri, {GL_TEXTURE_CUBE_MAP, w, GL_CLAMP_TO_EDGE}));
    Append(want, Combine(GL_MODULATE, GL_PREVIOUS, GL_PRIMARY_COLOR));
    Append(want, {Gl(kGl_MatrixMode, {GL_TEXTURE}), Gl(kGl_PopMatrix), Gl(kGl_MatrixMode, {GL_MODELVIEW})});
    for (int64_t e : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        want.push_back(Gl(kGl_Disable, {e}));
    Append(want, DefaultEnv());
    Append(want, ResetUnitZero());
    EXPECT_EQ(Logged(), want);
    EXPECT_EQ(m_State.m_WantedUnits[1] & kXglUnitTargets, kXglUnitCube);
}

TEST_F(FixedShaderFixture, TwoTextureShadersOnOneUnitApplyAttributesOnly)
{
    m_State.m_uImageUnitCount = 1;
    auto* pLightmap = Make<XLightmapShader>();
    pLightmap->SetDiffuse(Stage(3));
    pLightmap->SetLightmap(Stage(4));
    auto* pMulti = Make<XMultiTexShader>();
    AssertCatcher catcher;
    for (XContainer* pShader : {static_cast<XContainer*>(pLightmap), static_cast<XContainer*>(pMulti)})
        DrawShape(pShader);
    // Nothing is bound and no reset selects the missing unit.
    EXPECT_EQ(Logged(), std::vector<ShaderCall>{});
    EXPECT_FALSE(catcher.Saw("m_uImageUnitCount"));
    EXPECT_TRUE(catcher.Saw("pShader->GetLayer1() != 0"));
    EXPECT_TRUE(catcher.Saw("pShader->GetLayer2() != 0"));
}

TEST_F(FixedShaderFixture, EnvironmentMapSetsUnitOneModeByBlendType)
{
    const struct
    {
        uint32_t uBlend;
        int64_t nMode; // 0: no mode given, reported
    } cases[] = {{kOglBlendReplace, GL_REPLACE},
                 {kOglBlendModulate, GL_MODULATE},
                 {kOglBlendDecal, GL_DECAL},
                 {kOglBlendAdd, GL_ADD},
                 {kOglBlendBlend, 0}};
    auto* pShader = Make<XEnvironmentMapShader>();
    for (const auto& c : cases)
    {
        pShader->m_pBaseTexture.Set(Stage<XTextureMap>(1));
        pShader->m_pReflectionTexture.Set(Stage<XOglTextureMap>(2));
        pShader->m_eBlendType = static_cast<OglBlend>(c.uBlend);
        XGlRecorder::ClearCounts();
        AssertCatcher catcher;
        DrawShape(pShader);
        std::vector<ShaderCall> want{Bind(1), Unit(1), Bind(2)};
        if (c.nMode)
            want.push_back(Env(GL_TEXTURE_ENV_MODE, c.nMode));
        Append(want, {Gl(kGl_TexGeni, {GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP}),
                      Gl(kGl_TexGeni, {GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP}), Gl(kGl_Enable, {GL_TEXTURE_GEN_S}),
                      Gl(kGl_Enable, {GL_TEXTURE_GEN_T}), Unit(0),
                      // reset after the shape
                      Unit(1), Gl(kGl_Disable, {GL_TEXTURE_GEN_S}), Gl(kGl_Disable, {GL_TEXTURE_GEN_T}),
                      Env(GL_TEXTURE_ENV_MODE, GL_MODULATE), Unit(0)});
        EXPECT_EQ(Logged(), want) << c.uBlend;
        EXPECT_EQ(catcher.Count(), c.nMode ? 0u : 1u) << c.uBlend;
        EXPECT_EQ(m_pDraw->m_uOglFlags & XOglDrawAction::kFlagOwnUnits, 0);
    }
}

TEST_F(FixedShaderFixture, CloudShaderOffsetsTheTextureMatrixUntilTheShapeEnds)
{
    auto* pShader = Make<XCloudShader>();
    pShader->m_pBaseTexture.Set(Stage<XTextureMap>(4));
    pShader->m_fBaseOffsetU = 3.0f;
    pShader->m_fBaseOffsetV = 2.0f;
    XGlRecorder::SetInteger(GL_MATRIX_MODE, GL_PROJECTION);
    DrawShape(pShader);
    const std::vector<ShaderCall> want{Gl(kGl_MatrixMode, {GL_TEXTURE}), Gl(kGl_LoadIdentity),
                                 Bind(4),                          Gl(kGl_MatrixMode, {GL_PROJECTION}),
                                 Gl(kGl_MatrixMode, {GL_TEXTURE}), Gl(kGl_LoadIdentity),
                                 Gl(kGl_MatrixMode, {GL_MODELVIEW})};
    EXPECT_EQ(Logged(), want);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Translatef), 1u);
}

TEST_F(FixedShaderFixture, MultiTexFontBindsTheCurrentPageOrTheDefaultStage)
{
    auto* pFont = Make<XMultiTexFont>();
    for (uint32_t u : {11u, 12u})
    {
        auto* pPage = Make<XMultiTexFontPage>();
        pPage->m_pTexture.Set(Stage(u));
        QorMFAppendRef(pFont, &XMultiTexFont::m_FontPages, pPage);
    }
    QorMFAppendRef(pFont, &XMultiTexFont::m_FontPages, Make<XMultiTexFontPage>()); // a page without texture
    const uint32_t aPages[] = {1, 2, 9};
    for (uint32_t uPage : aPages)
    {
        m_pDraw->m_uFontPage = uPage;
        XGlRecorder::ClearCounts();
        ASSERT_EQ(QorApplyAction(m_pDraw, pFont), S_OK);
        EXPECT_EQ(m_pDraw->GetFont(), pFont);
        EXPECT_EQ(m_State.m_uUnitsInUse, 1);
        if (uPage == 1)
        {
            EXPECT_EQ(Logged(), std::vector<ShaderCall>{Bind(12)});
        }
        else
            EXPECT_EQ(m_pStates->GetApiStageState(0), XStateManagerSingleton::Get()->GetDefaultStage()) << uPage;
    }
}

namespace
{
// A font whose glyph c sits at (c, 2c) with extent (1, 3), for the codes
// below nGlyphs.
XTexFont* MakeFont(std::vector<XContainer*>& owned, uint32_t nGlyphs)
{
    auto* pFont = XsoglNewCtr<XTexFont>();
    owned.push_back(pFont);
    auto* pCoords = QorMFGetWritableData<XCoord2f>(pFont, &XTexFont::m_CharCoords, nullptr, nGlyphs);
    auto* pSizes = QorMFGetWritableData<XVector2f>(pFont, &XTexFont::m_CharSizes, nullptr, nGlyphs);
    for (uint32_t c = 0; c < nGlyphs; ++c)
    {
        pCoords[c] = XCoord2f{float(c), float(2 * c)};
        pSizes[c] = XVector2f{1.0f, 3.0f};
    }
    return pFont;
}

void SetText(XScreenText* pText, std::vector<const char*> strings, std::vector<XCoord2f> positions,
             std::vector<uint16_t> sizes, uint32_t nColours)
{
    auto* pS = QorMFGetWritableData<XString>(pText, &XScreenText::m_Text, nullptr, uint32_t(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i)
        pS[i] = strings[i];
    std::copy(positions.begin(), positions.end(),
              QorMFGetWritableData<XCoord2f>(pText, &XScreenText::m_Position, nullptr, uint32_t(positions.size())));
    std::copy(sizes.begin(), sizes.end(),
              QorMFGetWritableData<uint16_t>(pText, &XScreenText::m_FontSize, nullptr, uint32_t(sizes.size())));
    auto* pC = QorMFGetWritableData<XColor4f>(pText, &XScreenText::m_Color, nullptr, nColours);
    for (uint32_t i = 0; i < nColours; ++i)
        pC[i] = XColor4f{1, 1, 1, 1};
}

// The quads' texture coordinates and vertices, in order, and the count of
// colours given.
std::vector<ShaderCall> Quads()
{
    std::vector<ShaderCall> v;
    for (const XGlCall& c : XGlRecorder::Log())
        if (c.uFunction == kGl_TexCoord2f || c.uFunction == kGl_Vertex2i || c.uFunction == kGl_Color4fv)
            v.push_back({c.uFunction, c.uFunction == kGl_Color4fv ? std::vector<int64_t>{}
                                                                    : std::vector<int64_t>{c.anArgs[0], c.anArgs[1]}});
    return v;
}

std::vector<ShaderCall> Glyph(int64_t c, int64_t x, int64_t y, int64_t s)
{
    return {Gl(kGl_TexCoord2f, {c, 2 * c}),     Gl(kGl_Vertex2i, {x, y + s}), Gl(kGl_TexCoord2f, {c + 1, 2 * c}),
            Gl(kGl_Vertex2i, {x + s, y + s}),   Gl(kGl_TexCoord2f, {c + 1, 2 * c + 3}), Gl(kGl_Vertex2i, {x + s, y}),
            Gl(kGl_TexCoord2f, {c, 2 * c + 3}), Gl(kGl_Vertex2i, {x, y})};
}
} // namespace

TEST_F(FixedShaderFixture, ScreenTextEmitsSquareGlyphsAndSkipsBytesOutsideTheFont)
{
    m_pDraw->SetFont(MakeFont(m_Owned, 200)); // codes 200..255 have no glyph
    auto* pText = Make<XScreenText>();
    // Positions are truncated; a space and a byte without glyph advance
    // without a quad; a code above 127 indexes the font unsigned.
    SetText(pText, {"A B", "\xC0\xF0!"}, {XCoord2f{10.7f, 20.2f}, XCoord2f{0, 5}}, {8, 4}, 2);
    ASSERT_EQ(QorApplyAction(m_pDraw, pText), S_OK);
    std::vector<ShaderCall> want{Gl(kGl_Color4fv)};
    Append(want, Glyph('A', 10, 20, 8));
    Append(want, Glyph('B', 26, 20, 8));
    want.push_back(Gl(kGl_Color4fv));
    Append(want, Glyph(0xC0, 0, 5, 4));
    Append(want, Glyph('!', 8, 5, 4));
    EXPECT_EQ(Quads(), want);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Begin), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_PushMatrix), 2u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_PopMatrix), 2u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Ortho), 1u);
}

TEST_F(FixedShaderFixture, ScreenTextDrawsOnlyStringsThatHaveAllTheirValues)
{
    m_pDraw->SetFont(MakeFont(m_Owned, 128));
    const struct
    {
        uint32_t nPositions, nSizes, nColours;
        const char* pszReport;
    } cases[] = {{1, 2, 2, "nCount == nPositionCount"},
                 {2, 1, 2, "nCount == nSizeCount"},
                 {2, 2, 1, "nCount == nColorCount"},
                 {0, 0, 0, "nCount == nPositionCount"}};
    for (const auto& c : cases)
    {
        auto* pText = Make<XScreenText>();
        SetText(pText, {"A", "B"}, std::vector<XCoord2f>(c.nPositions, XCoord2f{0, 0}),
                std::vector<uint16_t>(c.nSizes, 2), c.nColours);
        XGlRecorder::ClearCounts();
        AssertCatcher catcher;
        ASSERT_EQ(QorApplyAction(m_pDraw, pText), S_OK);
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszReport;
        const uint32_t nDrawn = std::min({c.nPositions, c.nSizes, c.nColours});
        EXPECT_EQ(XGlRecorder::Calls(kGl_Vertex2i), 4u * nDrawn) << c.pszReport;
        EXPECT_EQ(XGlRecorder::Calls(kGl_PopMatrix), 2u);
    }

    // No strings: both matrices still pushed and popped, an empty quad list.
    auto* pEmpty = Make<XScreenText>();
    XGlRecorder::ClearCounts();
    AssertCatcher quiet;
    ASSERT_EQ(QorApplyAction(m_pDraw, pEmpty), S_OK);
    EXPECT_EQ(quiet.Count(), 0u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Begin), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_End), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_PushMatrix), 2u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_PopMatrix), 2u);
}

namespace
{
GLuint Texels(const uint8_t* pRgba, int nWidth)
{
    GLuint u = 0;
    g_Gl.GenTextures(1, &u);
    g_Gl.BindTexture(GL_TEXTURE_2D, u);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nWidth, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pRgba);
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    return u;
}

GLuint OneTexel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t au[4] = {r, g, b, a};
    return Texels(au, 1);
}

// A 16 x 16 window drawn through the engine's context, with the draw
// action's state cache pointed at it.
XglApiState* s_pLiveState = nullptr;
void PrepareLive(XStateManager* pStates)
{
    g_pApiState = s_pLiveState;
    pStates->ResizeStageStates(0);
    pStates->ResizeStageStates(g_pApiState->m_uImageUnitCount);
    s_uStageTarget = GL_TEXTURE_2D;
    for (GLenum uCap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST})
        g_Gl.Disable(uCap);
    LiveClipSpaceView(16);
}

void ClearLive()
{
    g_Gl.ClearColor(0, 0, 0, 1);
    // The default depth test comes back with the shader's states.
    g_Gl.ClearDepth(1.0);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
} // namespace

// The combiners as GL computes them: a lightmap multiplies diffuse,
// lightmap and vertex colour; a multi-texture shader blends Layer1 into
// Layer2 by the vertex alpha. After the shape's reset a plain textured draw
// modulates by the vertex colour again.
TEST_F(FixedShaderFixture, TwoTextureCombinersGiveTheirColoursOnRealGl)
{
    LiveContext live(16, 16);
    ASSERT_EQ(live.hrContext, S_OK) << SDL_GetError();
    s_pLiveState = &live.pContext->GetApiState();
    PrepareLive(m_pStates);
    ASSERT_GE(g_pApiState->m_uImageUnitCount, 2);

    auto* pLightmap = Make<XLightmapShader>();
    pLightmap->SetDiffuse(Stage(OneTexel(200, 100, 50, 255)));
    pLightmap->SetLightmap(Stage(OneTexel(128, 255, 128, 255)));
    auto* pMulti = Make<XMultiTexShader>();
    pMulti->m_pLayer1.Set(Stage(OneTexel(255, 0, 0, 255)));
    pMulti->m_pLayer2.Set(Stage(OneTexel(0, 0, 255, 255)));
    auto* pSimple = Make<XSimpleShader>();
    QorMFAppendRef(pSimple, &XSimpleShader::m_TextureStages, Stage(OneTexel(100, 200, 40, 255)));
    const struct
    {
        XContainer* pShader;
        uint8_t auVertex[4];
        int anExpected[3];
    } cases[] = {
        {pLightmap, {255, 255, 128, 255}, {100, 100, 13}},
        {pMulti, {255, 255, 255, 64}, {191, 0, 64}},
        {pSimple, {255, 128, 255, 255}, {100, 100, 40}},
    };
    for (const auto& c : cases)
    {
        ClearLive();
        ASSERT_EQ(QorApplyAction(m_pDraw, c.pShader), S_OK);
        XglFlushState();
        g_Gl.Begin(GL_QUADS);
        g_Gl.Color4ub(c.auVertex[0], c.auVertex[1], c.auVertex[2], c.auVertex[3]);
        static const float c_afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& p : c_afCorners)
        {
            g_Gl.TexCoord2f(0.5f, 0.5f);
            g_Gl.Vertex3f(p[0], p[1], 0);
        }
        g_Gl.End();
        g_pApiState->m_bColorApplied = false;
        m_pDraw->RunLastDrawCallback(c.pShader);
        uint8_t aPixel[4] = {};
        g_Gl.ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(aPixel[i], c.anExpected[i], 2) << c.pShader->GetClass()->GetClassName() << " channel " << i;
    }
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Screen text on real GL: pixels from the top left, y down, each glyph a
// square of the font size showing its part of the font texture.
TEST_F(FixedShaderFixture, ScreenTextLandsAtItsPixelsOnRealGl)
{
    LiveContext live(16, 16);
    ASSERT_EQ(live.hrContext, S_OK) << SDL_GetError();
    s_pLiveState = &live.pContext->GetApiState();
    PrepareLive(m_pStates);
    ClearLive();
    // 'A' is the red left half of the font texture, 'B' the green right.
    const uint8_t auTexels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    XTexFont* pFont = MakeFont(m_Owned, 128);
    auto* pCoords = QorMFGetWritableData<XCoord2f>(pFont, &XTexFont::m_CharCoords, nullptr, 128);
    auto* pSizes = QorMFGetWritableData<XVector2f>(pFont, &XTexFont::m_CharSizes, nullptr, 128);
    constexpr size_t kA = 'A', kB = 'B';
    pCoords[kA] = XCoord2f{0.0f, 0.0f};
    pCoords[kB] = XCoord2f{0.5f, 0.0f};
    pSizes[kA] = pSizes[kB] = XVector2f{0.5f, 1.0f};
    QorMFAppendRef(pFont, &XSimpleShader::m_TextureStages, Stage(Texels(auTexels, 2)));
    auto* pText = Make<XScreenText>();
    SetText(pText, {"AB"}, {XCoord2f{2, 3}}, {4}, 1);
    ASSERT_EQ(QorApplyAction(m_pDraw, pFont), S_OK); // binds the font and makes it current
    XglFlushState();
    ASSERT_EQ(QorApplyAction(m_pDraw, pText), S_OK);

    const struct
    {
        int x, y; // from the top left
        uint8_t auRgb[3];
    } pixels[] = {{3, 4, {255, 0, 0}}, {5, 6, {255, 0, 0}}, {7, 4, {0, 255, 0}}, {9, 6, {0, 255, 0}},
                  {3, 2, {0, 0, 0}},   {3, 7, {0, 0, 0}},   {1, 4, {0, 0, 0}},   {10, 4, {0, 0, 0}}};
    for (const auto& p : pixels)
    {
        uint8_t aPixel[4] = {};
        g_Gl.ReadPixels(p.x, 15 - p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(aPixel[i], p.auRgb[i], 1) << "pixel " << p.x << ", " << p.y << " channel " << i;
    }
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A display list of several shapes sharing simple shaders, drawn twice with
// a material change between the frames: the GL calls are the same whether
// runs of one shader apply it once (fast paths on) or every shape applies
// its own (fast paths off), and the change shows in the second frame.
TEST_F(FixedShaderFixture, ShapesOfOneShaderInADisplayListDrawTheSameCallsAsShapeByShape)
{
    XCullFace* pCull = Make<XCullFace>();
    pCull->m_eCullMode = kCullModeFront;
    XSimpleShader* pS1 = Make<XSimpleShader>();
    QorMFAppendRef(pS1, &XSimpleShader::m_Attributes, pCull);
    QorMFAppendRef(pS1, &XSimpleShader::m_TextureStages, Stage(7));
    XSimpleShader* pS2 = Make<XSimpleShader>();
    auto* pCoords = Make<XCoord3fSet>();
    auto* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3);
    p[0] = {0, 0, 0}, p[1] = {1, 0, 0}, p[2] = {0, 1, 0};
    auto* pTriangle = Make<XTriangleSet>();
    pTriangle->m_pCoordSet.Set(pCoords);
    pTriangle->m_uPrimitiveCount = 1;
    auto shape = [&](XSimpleShader* pShader) {
        auto* pShape = Make<XShape>();
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(pTriangle);
        return static_cast<XContainer*>(pShape);
    };
    auto world = [&](float x) {
        auto* pEntry = Make<XMatrixEntry>();
        pEntry->m_Matrix = c_IdentityMatrix4f;
        pEntry->m_Matrix.m41 = x;
        return static_cast<XContainer*>(pEntry);
    };
    auto* pFunc = Make<XSceneFunc>();
    const std::vector<XContainer*> entries = {world(1), shape(pS1), shape(pS1), world(2), shape(pS1), shape(pS2),
                                              shape(pS2), shape(pS1), pFunc, shape(pS1), world(3), shape(pS1)};
    auto* pList = Make<XDisplayList>();
    void** pp = QorMFGetWritableData<void*>(pList, &XDisplayList::m_Children, nullptr,
                                            static_cast<uint32_t>(entries.size()));
    std::copy(entries.begin(), entries.end(), pp);

    // A frame unlogged, so both ways start from the same state; then two,
    // the material changing before each.
    auto frames = [&]() {
        EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
        m_pDraw->m_uBatchedShapes = 0;
        XGlRecorder::ClearCounts();
        std::string s;
        for (uint32_t eMode : {kCullModeBack, kCullModeFront})
        {
            pCull->m_eCullMode = static_cast<decltype(pCull->m_eCullMode)>(eMode);
            pCull->SetChanged();
            EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
        }
        for (const XGlCall& c : XGlRecorder::Log())
        {
            s += std::to_string(c.uFunction);
            for (int64_t n : c.anArgs)
                s += ',' + std::to_string(n);
            s += ';';
        }
        return s;
    };
    m_pDraw->m_uPlainTriangleDraws = 0;
    const std::string strBatched = frames();
    EXPECT_EQ(m_pDraw->m_uBatchedShapes, 8u); // per frame: 2nd, 3rd, 6th and the last shape
    EXPECT_EQ(m_pDraw->m_uPlainTriangleDraws, 24u); // every shape of the three frames
    m_pDraw->m_uPlainTriangleDraws = 0;
    QorSetFastPathsEnabled(false);
    const std::string strOneByOne = frames();
    QorSetFastPathsEnabled(true);
    EXPECT_EQ(m_pDraw->m_uBatchedShapes, 0u);
    EXPECT_EQ(m_pDraw->m_uPlainTriangleDraws, 0u);
    EXPECT_EQ(strBatched, strOneByOne);
    // The second frame gave GL the new face.
    const std::string strBack = std::to_string(kGl_CullFace) + ',' + std::to_string(GL_BACK);
    EXPECT_NE(strBatched.find(strBack), std::string::npos);
}

// A plain set drawn again by the next shape of a run, with at most a world
// matrix between, makes only its GL calls; anything else between (another
// set, another shader, a set with colours, a textured shader's units, a
// nested list, a matrix entry bound to another method) draws it the whole
// way. Each list gives the same calls with the repeats on and off.
TEST_F(FixedShaderFixture, PlainSetsDrawnAgainInARunMakeTheSameCalls)
{
    XSimpleShader* pShaderA = Make<XSimpleShader>();
    XSimpleShader* pShaderB = Make<XSimpleShader>();
    XSimpleShader* pTextured = Make<XSimpleShader>();
    QorMFAppendRef(pTextured, &XSimpleShader::m_TextureStages, Stage(7));
    auto coords = [&](float x) {
        auto* pCoords = Make<XCoord3fSet>();
        auto* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3);
        p[0] = {x, 0, 0}, p[1] = {x + 1, 0, 0}, p[2] = {x, 1, 0};
        return pCoords;
    };
    auto* pColours = Make<XColor4fSet>();
    auto* c = QorMFGetWritableData<XColor4f>(pColours, &XColor4fSet::m_Elements, nullptr, 3);
    c[0] = c[1] = c[2] = XColor4f{1, 0, 0, 1};
    auto triangles = [&](XContainer* pCoords, XContainer* pColourSet) {
        auto* pSet = Make<XTriangleSet>();
        pSet->m_pCoordSet.Set(pCoords);
        pSet->m_pColorSet.Set(pColourSet);
        pSet->m_uPrimitiveCount = 1;
        return pSet;
    };
    XTriangleSet* pPlain = triangles(coords(0), nullptr);
    XTriangleSet* pOther = triangles(coords(2), nullptr);
    XTriangleSet* pColoured = triangles(coords(4), pColours);
    auto shape = [&](XSimpleShader* pShader, XContainer* pSet) {
        auto* pShape = Make<XShape>();
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(pSet);
        return static_cast<XContainer*>(pShape);
    };
    float fWorld = 0;
    auto world = [&]() {
        auto* pEntry = Make<XMatrixEntry>();
        pEntry->m_Matrix = c_IdentityMatrix4f;
        pEntry->m_Matrix.m41 = ++fWorld;
        return static_cast<XContainer*>(pEntry);
    };
    auto list = [&](const std::vector<XContainer*>& entries) {
        auto* pList = Make<XDisplayList>();
        void** pp = QorMFGetWritableData<void*>(pList, &XDisplayList::m_Children, nullptr,
                                                static_cast<uint32_t>(entries.size()));
        std::copy(entries.begin(), entries.end(), pp);
        return pList;
    };
    // A world-matrix entry whose method is not the standard one (here the
    // view entry's).
    auto* pOwnWorld = Make<XViewMatrixEntry>();
    pOwnWorld->m_Matrix = c_IdentityMatrix4f;
    const uint32_t nMatrixId = XMatrixEntry::c_class.GetContainerId();
    auto logged = [&](XDisplayList* pList) {
        EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
        XGlRecorder::ClearCounts();
        m_pDraw->m_uRepeatedPlainDraws = 0;
        m_pDraw->m_uStreakShapes = 0;
        EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
        return LoggedCalls();
    };
    // Three shapes of shader A drawing the plain set, a world between each:
    // the second repeats, the third follows a repeat (a streak).
    auto streak = [&](std::vector<XContainer*> entries) {
        for (int k = 0; k < 3; ++k)
            entries.insert(entries.begin(), {world(), shape(pShaderA, pPlain)});
        return entries;
    };
    struct Case
    {
        const char* pszName;
        std::vector<XContainer*> entries;
        uint32_t nRepeats;
        bool bOwnMatrixMethod = false;
        uint32_t nStreaks = 0;
    };
    auto* pNoShader = static_cast<XShape*>(shape(nullptr, pPlain));
    auto* pNoSet = static_cast<XShape*>(shape(pShaderA, nullptr));
    const Case cases[] = {
        {"worlds between", {world(), shape(pShaderA, pPlain), world(), shape(pShaderA, pPlain), world(),
                            shape(pShaderA, pPlain)}, 2, false, 1},
        {"nothing between", {shape(pShaderA, pPlain), shape(pShaderA, pPlain), shape(pShaderA, pPlain)}, 2, false,
         1},
        // A streak ends at the first entry that is not a world matrix or a
        // shape repeating the same set with the same shader.
        {"a streak, then another shader", streak({world(), shape(pShaderB, pPlain), world(), shape(pShaderA, pPlain),
                                                  world(), shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then another set", streak({shape(pShaderA, pOther), shape(pShaderA, pPlain),
                                               shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then a coloured set", streak({shape(pShaderA, pColoured), shape(pShaderA, pPlain),
                                                  shape(pShaderA, pPlain), shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then a nested list", streak({list({shape(pShaderB, pPlain)}), shape(pShaderA, pPlain),
                                                 shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then a shape without a shader", streak({pNoShader, shape(pShaderA, pPlain),
                                                            shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then a shape without a set", streak({pNoSet, shape(pShaderA, pPlain),
                                                         shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then a textured shader", streak({shape(pTextured, pPlain), shape(pShaderA, pPlain),
                                                     shape(pShaderA, pPlain)}), 3, false, 1},
        {"a streak, then a view entry", streak({pOwnWorld, shape(pShaderA, pPlain), shape(pShaderA, pPlain)}), 3,
         false, 1},
        {"another set", {world(), shape(pShaderA, pPlain), world(), shape(pShaderA, pOther), world(),
                         shape(pShaderA, pPlain)}, 0},
        // After the coloured set the flush switches its colours off: the
        // next plain draw is no repeat, nor one of its own.
        {"a coloured set", {shape(pShaderA, pPlain), shape(pShaderA, pColoured), shape(pShaderA, pPlain),
                            shape(pShaderA, pPlain), shape(pShaderA, pPlain)}, 1},
        {"another shader", {shape(pShaderA, pPlain), shape(pShaderB, pPlain), shape(pShaderA, pPlain),
                            shape(pShaderA, pPlain)}, 1},
        {"a textured shader", {shape(pTextured, pPlain), world(), shape(pTextured, pPlain), world(),
                               shape(pTextured, pPlain)}, 2, false, 1},
        {"a nested list", {shape(pShaderA, pPlain), list({shape(pShaderA, pPlain)}), shape(pShaderA, pPlain),
                           shape(pShaderA, pPlain)}, 1},
        {"a matrix entry of its own method", {shape(pShaderA, pPlain), world(), shape(pShaderA, pPlain)}, 0,
         true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.pszName);
        XDisplayList* pList = list(k.entries);
        XActionBase* pAction = m_pDraw;
        const QorActionMethod_t pfnMatrix = pAction->m_pMethods[nMatrixId];
        if (k.bOwnMatrixMethod)
            pAction->m_pMethods[nMatrixId] = pAction->m_pMethods[pOwnWorld->m_uClassId];
        const std::string strFast = logged(pList);
        EXPECT_EQ(m_pDraw->m_uRepeatedPlainDraws, k.nRepeats);
        EXPECT_EQ(m_pDraw->m_uStreakShapes, k.nStreaks);
        QorSetFastPathsEnabled(false);
        const std::string strSlow = logged(pList);
        QorSetFastPathsEnabled(true);
        pAction->m_pMethods[nMatrixId] = pfnMatrix;
        EXPECT_EQ(m_pDraw->m_uRepeatedPlainDraws, 0u);
        EXPECT_EQ(m_pDraw->m_uStreakShapes, 0u);
        EXPECT_EQ(strFast, strSlow);
    }
}

// Triangle sets with something besides their coordinates, mixed with plain
// ones in one display list, draw the same calls with the plain sets' direct
// path on and off; only the plain sets take it.
TEST_F(FixedShaderFixture, PlainTriangleSetsDrawTheSameCallsAsTheirMethods)
{
    XSimpleShader* pShader = Make<XSimpleShader>();
    auto* pCoords = Make<XCoord3fSet>();
    auto* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3);
    p[0] = {0, 0, 0}, p[1] = {1, 0, 0}, p[2] = {0, 1, 0};
    auto* pColours = Make<XColor4fSet>();
    auto* c = QorMFGetWritableData<XColor4f>(pColours, &XColor4fSet::m_Elements, nullptr, 3);
    c[0] = c[1] = c[2] = XColor4f{1, 0, 0, 1};
    auto* pNormals = Make<XNormal3fSet>();
    auto* n = QorMFGetWritableData<XNormal3f>(pNormals, &XNormal3fSet::m_Elements, nullptr, 3);
    n[0] = n[1] = n[2] = XNormal3f{0, 0, 1};
    auto triangles = [&](XContainer* pColourSet, XContainer* pNormalSet) {
        auto* pSet = Make<XTriangleSet>();
        pSet->m_pCoordSet.Set(pCoords);
        pSet->m_pColorSet.Set(pColourSet);
        pSet->m_pNormalSet.Set(pNormalSet);
        pSet->m_uPrimitiveCount = 1;
        return pSet;
    };
    XTriangleSet* pPlain = triangles(nullptr, nullptr);
    const std::vector<XContainer*> geometries = {pPlain, triangles(pColours, nullptr), pPlain,
                                                 triangles(nullptr, pNormals), pPlain, pPlain};
    auto* pList = Make<XDisplayList>();
    void** pp = QorMFGetWritableData<void*>(pList, &XDisplayList::m_Children, nullptr,
                                            static_cast<uint32_t>(geometries.size()));
    for (size_t i = 0; i < geometries.size(); ++i)
    {
        auto* pShape = Make<XShape>();
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(geometries[i]);
        pp[i] = pShape;
    }
    auto frame = [&]() {
        EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
        XGlRecorder::ClearCounts();
        m_pDraw->m_uPlainTriangleDraws = 0;
        EXPECT_EQ(m_pDraw->Apply(pList), S_OK);
        return LoggedCalls();
    };
    const std::string strDirect = frame();
    EXPECT_EQ(m_pDraw->m_uPlainTriangleDraws, 4u);
    QorSetFastPathsEnabled(false);
    const std::string strDispatched = frame();
    QorSetFastPathsEnabled(true);
    EXPECT_EQ(m_pDraw->m_uPlainTriangleDraws, 0u);
    EXPECT_EQ(strDirect, strDispatched);
    EXPECT_NE(strDirect.find(std::to_string(kGl_DrawArrays)), std::string::npos);
}
