// The climbing rope's ribbon on the renderer's headless GL (SDL's offscreen
// window over Mesa; skipped where no GL context can be made or the build
// generates no data root): with the generated resources, programs and
// texture, a hooked rope is drawn as a lit strip from the grub up to the
// hook, and nothing is drawn while the rope is not out.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MovementTestSupport.h"
#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/framework/GameApp.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
constexpr uint32_t kW = 64, kH = 64;

const char kDrawnRope[] = "        SegmentMass = 0.1;\n        SegmentRadius = 0.5;\n        GrappleMass = 0.2;\n"
                          "        InternalStiffness = 0.01;\n        BigLinkTension = 0.5;\n"
                          "        SmallLinkTension = 0.0;\n        ExtendSpeed = 1.0;\n"
                          "        AttachVelocityDamping = 0.5;\n        MaxRopeLength = 48;\n"
                          "        ReelInSpeed = 10.0;\n        ReelOutSpeed = 10.0;\n"
                          "        CanDeployWhileJumping = true;\n";

using TestFiles::ReadFile;

class ClimbingRopeDrawTest : public MovementFixture
{
protected:
    void SetUp() override
    {
        // The renderer and its resources come first: the shader library is
        // read by path through the default storage, which the fixture's
        // scripts root replaces.
        const bool bDrawn = StartRenderer();
        MovementFixture::SetUp();
        if (!bDrawn)
            GTEST_SKIP() << m_Skip;
        m_pRenderer->SetLayerCamera(ClimbingRopeGadget::kRibbonLayer, m_pCamera);
    }

    // False with the reason (m_Skip) where nothing can be drawn; a failure
    // is added for a data root that does not load.
    bool StartRenderer()
    {
        const std::string root = QOR_DATA_ROOT;
        if (root.empty() || !std::filesystem::is_directory(root))
        {
            m_Skip = "this build generates no data root";
            return false;
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
        // Mesa unloads its drivers before exit, leaving leak reports in
        // frames the leak checker cannot name.
        __lsan_disable();
#endif
        XActionClass::InitialiseActionSystem();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        IXRenderManager* pRenderer = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
        m_Skip = "no GL context";
        if (!pRenderer)
            return false;
        m_pRenderer = static_cast<XOpenGLRenderManager*>(pRenderer);
        XDisplaySettings settings;
        settings.uWidth = kW;
        settings.uHeight = kH;
        m_pRenderer->SetDisplaySettings(settings);
        if (XFAILED(m_pRenderer->Initialise()))
            return false;
        m_bGl = true;
        m_Skip = "the data root does not load";
        m_pScript = new SceneScript(static_cast<int16_t>(kW), static_cast<int16_t>(kH));
        m_pScript->AddRef();
        if (m_pScript->Parse("Define Pass 'Main' Using Canvas None Viewport (0, 0,%100,%100) "
                             "Clear Colour (0, 0, 255, 255) Clear Depth { '3D' }\n") != S_OK ||
            m_pRenderer->SetSceneScript(m_pScript) != S_OK)
        {
            ADD_FAILURE() << "the scene script";
            return false;
        }

        // The generated callback table (the rope's creator standing for
        // itself), programs and the bundle with the ribbon and its texture.
        IXGraphicalResourceManager* pManager = GrmGetManager();
        const std::string strBundles = root + "/DataPC/Bundles/";
        const std::string tables = ReadFile(strBundles + "BundleStrings.qor");
        const std::string weapons = ReadFile(strBundles + "Weapons.bdl");
        if (!pManager || weapons.empty() ||
            pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())) != S_OK)
        {
            ADD_FAILURE() << "the string tables";
            return false;
        }
        for (const char* pszName : GameApp::kResourceCallbackNames)
        {
            XGrmFunction pfn = kGrmNoCallback;
            if (std::string(pszName) == "ClimbingRopeCreate")
                pfn = &ClimbingRopeGadget::OnClimbingRopeCreate;
            EXPECT_EQ(pManager->SetCallbackFunction(pszName, pfn), S_OK) << pszName;
        }
        if (pManager->LoadShaderLibrary((strBundles + "ShaderProgLibrary.qor").c_str()) != S_OK ||
            pManager->LoadBundleFrom("Weapons", weapons.data(), static_cast<uint32_t>(weapons.size())) != S_OK)
        {
            ADD_FAILURE() << "the shader library or the bundle";
            return false;
        }
        m_bBundle = true;

        // Square on to the world's plane, looking at the rope's reach.
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&m_pCamera));
        if (!m_pCamera)
            return false;
        XCameraFrustum frustum{-12.0f, 12.0f, -12.0f, 12.0f, 1.0f, 1000.0f, 1};
        m_pCamera->SetFrustum(frustum);
        m_pCamera->SetPosition(0.0f, 10.0f, -250.0f);
        m_pCamera->SetTarget(0.0f, 10.0f, 0.0f);
        m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
        return true;
    }

    void TearDown() override
    {
        // The rope's drawing objects go with the manager, before the
        // renderer they were made for.
        MovementFixture::TearDown();
        if (m_bBundle && GrmGetManager())
            GrmGetManager()->UnloadBundle("Weapons");
        if (m_pCamera)
            m_pCamera->Release();
        if (m_pRenderer)
        {
            m_pRenderer->SetSceneScript(nullptr);
            if (m_bGl)
                m_pRenderer->Shutdown();
            m_pRenderer->Release();
            QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
            QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
        }
        if (m_pScript)
            m_pScript->Release();
    }

    ClimbingRopeGadget* Rope() { return Gadget<ClimbingRopeGadget>(kGadget_ClimbingRope); }

    // Renders a frame; the lit pixels, and the columns they span.
    uint32_t DrawAndCount(uint32_t* pMinX = nullptr, uint32_t* pMaxX = nullptr)
    {
        EXPECT_EQ(Rope()->GraphicalUpdate(0), 0);
        EXPECT_EQ(m_pRenderer->Render(16), S_OK);
        std::vector<uint8_t> Pixels(kW * kH * 4);
        g_Gl.ReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
        uint32_t n = 0, lo = kW, hi = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
            {
                const uint8_t* p = &Pixels[(y * kW + x) * 4];
                // Rope coloured: warm, where the picture behind is blue.
                if (p[0] > 60 && p[0] > p[2])
                {
                    ++n;
                    lo = x < lo ? x : lo;
                    hi = x > hi ? x : hi;
                }
            }
        if (pMinX)
            *pMinX = lo;
        if (pMaxX)
            *pMaxX = hi;
        return n;
    }

    XOpenGLRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCamera* m_pCamera = nullptr;
    bool m_bGl = false;
    bool m_bBundle = false;
    std::string m_Skip;
};
} // namespace

TEST_F(ClimbingRopeDrawTest, AHookedRopeIsDrawnAsALitStripAndARopeNotOutDrawsNothing)
{
    SetItemGadget(kEquip_ClimbingRope, kDrawnRope);
    {
        // The ribbon and its texture are found (the other gadgets' meshes
        // are in bundles not loaded here).
        AssertCatcher Catcher;
        Start();
        EXPECT_FALSE(Catcher.Saw("Could not find rope texture resource"));
        EXPECT_FALSE(Catcher.Saw("hRes"));
    }
    ASSERT_TRUE(Rope()->HasRopeGraphics());
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    EXPECT_EQ(DrawAndCount(), 0u);

    Rope()->GetRopeInput().SetPositive(ClimbingRopeGadget::kIn_Fire, 1.0f);
    StepWorld(true);
    for (int i = 0; i < 80 && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
        StepWorld(false);
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    uint32_t uMinX = 0, uMaxX = 0;
    uint32_t uLit = 0;
    {
        AssertCatcher Catcher;
        uLit = DrawAndCount(&uMinX, &uMaxX);
        EXPECT_EQ(Catcher.Count(), 0u) << (Catcher.Count() ? Catcher.Reports()[0] : std::string());
    }
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // About 20 units of rope, 1 wide, at 64 / 24 pixels a unit, rope
    // coloured over the blue behind: a strip of a few columns around the
    // middle, most of the picture's height.
    EXPECT_GT(uLit, 80u);
    EXPECT_LT(uLit, kW * kH / 4);
    EXPECT_GE(uMinX, kW / 2 - 8);
    EXPECT_LE(uMaxX, kW / 2 + 8);

    // Let go: the rope is dropped and the picture is empty again.
    Rope()->GetRopeInput().SetPositive(ClimbingRopeGadget::kIn_Fire, 1.0f);
    StepWorld(false);
    StepWorld(false);
    EXPECT_EQ(DrawAndCount(), 0u);
}
