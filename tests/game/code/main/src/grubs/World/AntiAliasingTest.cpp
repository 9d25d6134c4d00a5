// The anti-aliasing pass on the renderer's headless GL (SDL's offscreen
// window over Mesa; skipped where no GL context can be made): the custom
// resource "AntiAlias" in "AAPass:AALayer" builds its quad through
// "CreateAntiAliasGeometry"; the modes switch the passes; and a picture with
// a hard diagonal edge comes out of mode 1 with fewer pure black or white
// pixels than out of mode 0.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/RenderTestSupport.h"
#include "grubs/World/AntiAliasing.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace anti_aliasing_test
{
const char c_Script[] = "Define Surface 'AASurfaceCol' Format 'ARGB8' Width %100 Height %100\n"
                        "Define Surface 'AADepth' Format 'DEPTH24' Width %100 Height %100\n"
                        "Define Canvas 'AACanvas' Colour 'AASurfaceCol' Depth 'AADepth'\n"
                        "Define Pass 'PostProcess' Using Canvas None Clear Colour (0, 0, 0, 255) Clear Depth\n"
                        "{ 'Picture' 'Gui1' }\n"
                        "Define Pass 'AAPass' Using Canvas None { 'AALayer' }\n";

// White right of the diagonal through the screen, black left of it.
const char c_DiagonalFrag[] = "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };\n"
                              "struct p2f { float4 Color : COLOR; };\n"
                              "void main(in V2P IN, out p2f OUT)\n"
                              "{ float v = step(IN.uv.y, IN.uv.x); OUT.Color = float4(v, v, v, 1.0); }\n";

using TestFiles::ReadFile;

// The program text of "Root.FXAA.Frag" as the generated library holds it;
// empty without a data root.
std::string GeneratedFxaa()
{
    const std::string root = QOR_DATA_ROOT;
    if (root.empty() || !std::filesystem::is_directory(root))
        return {};
    const std::string bytes = ReadFile(root + "/DataPC/Bundles/ShaderProgLibrary.qor");
    const size_t uStart = bytes.find("struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float4 colour");
    const size_t uEnd = bytes.find("}\n", bytes.find("OUT.Color = float4(lerp", uStart));
    return uStart == std::string::npos || uEnd == std::string::npos ? std::string()
                                                                    : bytes.substr(uStart, uEnd + 2 - uStart);
}

class AntiAliasingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game's instance, when the program has one, makes way for the
        // test's own.
        m_bGameInstance = AntiAliasing::GetInstance() != nullptr;
        delete AntiAliasing::GetInstance();
        if (!m_Render.Start(64, 48, c_Script))
            GTEST_SKIP() << "no GL context";
        m_pRenderer = m_Render.Renderer();
        m_pScript = m_Render.Script();
        m_pManager = m_Render.Manager();
        m_Render.LoadCustom({{"CreateAntiAliasGeometry", &AntiAliasing::OnCreateGeometry}},
                            "AABundle", "AntiAlias", -1, 0);
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&m_pGuiCamera));
        m_pRenderer->SetLayerCamera("PostProcess:Gui1", m_pGuiCamera);
    }

    void TearDown() override
    {
        delete m_pAA;
        m_Render.Stop();
        for (XPsProg* p : m_Programs)
            p->Release();
        if (m_pGuiCamera)
            m_pGuiCamera->Release();
        // The game's again; none where there was none, or the next test's
        // own instance would not be the one its resource builds.
        if (m_bGameInstance)
            new AntiAliasing();
    }
    bool m_bGameInstance = false;

    void AddProgram(const char* pszName, const std::string& text)
    {
        XPsFragProg* pFrag = QorCreateHeld<XPsFragProg>();
        pFrag->SetShaderProg(text.c_str());
        pFrag->SetChanged();
        m_Programs.push_back(pFrag);
        EXPECT_EQ(m_pManager->AddShaderProgram(pszName, pFrag), S_OK);
    }

    ScenePass* Pass(const char* pszName) { return m_pScript->FindPass(pszName); }

    HeadlessRender m_Render;
    XOpenGLRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXGraphicalResourceManager* m_pManager = nullptr;
    IXCamera* m_pGuiCamera = nullptr;
    std::vector<XPsProg*> m_Programs;
    AntiAliasing* m_pAA = nullptr;
};

TEST_F(AntiAliasingTest, ModesAsTheProgramCompilesOrNot)
{
    const struct
    {
        const char* pszWhat;
        const char* pszProgram; // null: none in the library
        bool bSupported;
    } c_Cases[] = {
        // First, while the library has no such program.
        {"is missing", nullptr, false},
        {"compiles",
         "struct p2f { float4 Color : COLOR; };\nuniform sampler2D texture0;\nuniform float2 rcpFrame;\n"
         "void main(out p2f OUT) { OUT.Color = tex2D(texture0, rcpFrame); }\n",
         true},
        {"does not compile", "this is no program", false},
    };
    for (const auto& c : c_Cases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.pszProgram)
            AddProgram(AntiAliasing::kProgram, c.pszProgram);
        m_pAA = new AntiAliasing();
        Pass("AAPass")->SetEnabled(true);
        {
            AssertCatcher catcher;
            // Nothing exists before the first mode.
            EXPECT_EQ(m_pAA->GetShape(), nullptr);
            EXPECT_EQ(m_pAA->SetMode(0), 0);
            EXPECT_EQ(catcher.Saw("Can't find prog int library!"), c.pszProgram == nullptr);
        }
        ASSERT_NE(m_pAA->GetResourceInstance(), nullptr);
        ASSERT_NE(m_pAA->GetShape(), nullptr);
        EXPECT_FALSE(Pass("AAPass")->IsEnabled());
        EXPECT_EQ(m_pRenderer->GetLayerCamera(AntiAliasing::kLayer), m_pGuiCamera);
        EXPECT_EQ(m_pAA->GetSupportedModes(), c.bSupported ? 3u : 1u);
        if (c.bSupported)
        {
            // 1 -> 0 -> 1: each time the pass and the redirection.
            for (uint32_t uMode : {1u, 0u, 1u})
            {
                EXPECT_EQ(m_pAA->SetMode(uMode), 0);
                EXPECT_EQ(Pass("AAPass")->IsEnabled(), uMode == 1);
                EXPECT_EQ(Pass("PostProcess")->GetCanvasIndex(),
                          uMode == 1 ? m_pScript->FindCanvasIndex("AACanvas") : -1);
            }
        }
        else
        {
            EXPECT_EQ(m_pAA->SetMode(1), 1);
            EXPECT_EQ(m_pAA->GetMode(), 0u);
            EXPECT_FALSE(Pass("AAPass")->IsEnabled());
            EXPECT_EQ(Pass("PostProcess")->GetCanvasIndex(), -1);
        }
        // Mode 2 never: nothing changes.
        const uint32_t uMode = m_pAA->GetMode();
        const bool bPass = Pass("AAPass")->IsEnabled();
        const int32_t nCanvas = Pass("PostProcess")->GetCanvasIndex();
        EXPECT_EQ(m_pAA->SetMode(2), 1);
        EXPECT_EQ(m_pAA->GetMode(), uMode);
        EXPECT_EQ(Pass("AAPass")->IsEnabled(), bPass);
        EXPECT_EQ(Pass("PostProcess")->GetCanvasIndex(), nCanvas);
        delete m_pAA;
        m_pAA = nullptr;
        m_pManager->UnloadBundle("AABundle");
        for (XPsProg* p : m_Programs)
            p->Release();
        m_Programs.clear();
        // The next case starts from a fresh bundle and library entry.
        m_Render.LoadBundle("AABundle", "AntiAlias", -1, 0);
    }
}

TEST_F(AntiAliasingTest, TheShapeAndARefreshAfterAResize)
{
    AddProgram(AntiAliasing::kProgram, "struct p2f { float4 Color : COLOR; };\n"
                                       "void main(out p2f OUT) { OUT.Color = float4(1.0, 1.0, 1.0, 1.0); }\n");
    m_pAA = new AntiAliasing();
    ASSERT_EQ(m_pAA->SetMode(1), 0);
    XPsShape* pShape = m_pAA->GetShape();
    ASSERT_NE(pShape, nullptr);
    EXPECT_STREQ(pShape->m_strName, "AntiAliasing");
    EXPECT_NE(QorDynamicCast<XFullScreenQuad>(pShape->m_pGeometry.Get()), nullptr);
    XPsShaderInstance* pShader = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get());
    ASSERT_NE(pShader, nullptr);
    // The render states in their order.
    ASSERT_EQ(pShader->m_ShaderAttributes.GetCount(), 5u);
    XContainer* const* ppStates = pShader->m_ShaderAttributes.Elements<XContainer*>();
    const auto* pCull = QorDynamicCast<XCullFace>(ppStates[0]);
    const auto* pDepth = QorDynamicCast<XDepthTest>(ppStates[1]);
    const auto* pWrite = QorDynamicCast<XZBufferWriteEnable>(ppStates[2]);
    const auto* pAlpha = QorDynamicCast<XAlphaTest>(ppStates[3]);
    const auto* pBlend = QorDynamicCast<XBlendModeGL>(ppStates[4]);
    ASSERT_TRUE(pCull && pDepth && pWrite && pAlpha && pBlend);
    EXPECT_EQ(pCull->m_eCullMode, kCullModeOff);
    EXPECT_TRUE(pDepth->m_bEnable);
    EXPECT_EQ(pDepth->m_eCompareFunction, kCompareFunctionAlways);
    EXPECT_FALSE(pWrite->m_bEnable);
    EXPECT_FALSE(pAlpha->m_bEnable);
    EXPECT_EQ(pBlend->m_eSourceFactor, kBlendFactorOne);
    EXPECT_EQ(pBlend->m_eDestFactor, kBlendFactorZero);
    ASSERT_NE(m_pAA->GetFrameUniform(), nullptr);
    EXPECT_FLOAT_EQ(m_pAA->GetFrameUniform()->m_Value.x, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(m_pAA->GetFrameUniform()->m_Value.y, 1.0f / 48.0f);

    // A display change to 96 x 64 rebuilds the devices; the refresh puts
    // the new reciprocals, the camera and the mode back on the script.
    XDisplaySettings settings;
    settings.uWidth = 96;
    settings.uHeight = 64;
    ASSERT_EQ(m_pRenderer->SetDisplaySettings(settings), S_OK);
    ASSERT_EQ(m_pRenderer->SetFullScreen(false), S_OK);
    m_pRenderer->SetLayerCamera(AntiAliasing::kLayer, nullptr);
    Pass("AAPass")->SetEnabled(false);
    m_pAA->Refresh();
    EXPECT_FLOAT_EQ(m_pAA->GetFrameUniform()->m_Value.x, 1.0f / 96.0f);
    EXPECT_FLOAT_EQ(m_pAA->GetFrameUniform()->m_Value.y, 1.0f / 64.0f);
    EXPECT_EQ(m_pRenderer->GetLayerCamera(AntiAliasing::kLayer), m_pGuiCamera);
    EXPECT_TRUE(Pass("AAPass")->IsEnabled());
    // One instance and one shape throughout.
    EXPECT_EQ(m_pAA->GetShape(), pShape);
}

// The pixels of the window that are pure black or pure white.
uint32_t Extremes(uint32_t uWidth, uint32_t uHeight)
{
    std::vector<uint8_t> pixels(uWidth * uHeight * 4);
    g_Gl.ReadPixels(0, 0, static_cast<GLsizei>(uWidth), static_cast<GLsizei>(uHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    uint32_t uCount = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        uCount += pixels[i] == 0 || pixels[i] == 255;
    return uCount;
}

TEST_F(AntiAliasingTest, TheGeneratedProgramSoftensAHardEdge)
{
    const std::string fxaa = GeneratedFxaa();
    if (fxaa.empty())
        GTEST_SKIP() << "this build generates no data root";
    AddProgram(AntiAliasing::kProgram, fxaa);
    // The picture: a full-screen quad split along its diagonal.
    XPsFragProg* pDiagonal = QorCreateHeld<XPsFragProg>();
    pDiagonal->SetShaderProg(c_DiagonalFrag);
    pDiagonal->SetChanged();
    XPsVertProg* pVert = QorCreateHeld<XPsVertProg>();
    pVert->SetShaderProg("struct VIN { float4 Position : POSITION; };\n"
                         "float4 vs(VIN INvert) : POSITION { return INvert.Position; }\n");
    pVert->SetChanged();
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert);
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pDiagonal);
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    pShader->SetPrototype(pPrototype);
    // The quad winds clockwise: no culling.
    XCullFace* pCull = QorCreateHeld<XCullFace>();
    pCull->m_eCullMode = kCullModeOff;
    QorSetAttribute(pShader, pCull);
    pCull->Release();
    XFullScreenQuad* pQuad = QorCreateHeld<XFullScreenQuad>();
    XPsShape* pPicture = QorCreateHeld<XPsShape>();
    pPicture->m_pGeometry.Set(pQuad);
    pPicture->m_pShader.Set(pShader);
    m_pScript->FindLayer("PostProcess:Picture")->GetNode()->AddChild(pPicture);

    m_pAA = new AntiAliasing();
    ASSERT_EQ(m_pAA->SetMode(0), 0);
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    const uint32_t uPlain = Extremes(64, 48);
    EXPECT_EQ(uPlain, 64u * 48u) << "the picture has only black and white";
    ASSERT_EQ(m_pAA->SetMode(1), 0);
    {
        AssertCatcher catcher;
        ASSERT_EQ(m_pRenderer->Render(16), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
    }
    const uint32_t uSmoothed = Extremes(64, 48);
    EXPECT_LT(uSmoothed, uPlain);
    // Away from the edge the picture is unchanged.
    EXPECT_GT(uSmoothed, uPlain / 2);

    for (XContainer* p : std::initializer_list<XContainer*>{pVert, pDiagonal, pPrototype, pShader, pQuad, pPicture})
        p->Release();
}
} // namespace anti_aliasing_test
