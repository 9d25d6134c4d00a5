// A picture of the world services on real GL (SDL's offscreen window over
// Mesa): the generated data root's "Debug_Mesh" is made by a BaseMesh
// through the engine's resource manager and plays its one clip, while the
// generated "Smoke_Puff" plays beside it through a BaseParticleEffect,
// its engine effect advanced with the game clock. The render manager draws
// them after 30 logical steps; the picture must not be blank, must differ
// from the first frame and show the square moved by its clip. Skipped where no GL
// context can be made.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "particles/XPfxEmitter.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_Search.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace world_picture_test
{
constexpr int32_t kW = 128;
constexpr int32_t kH = 96;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadFrame()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
    g_Gl.ReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Whether the pixel is the square's colour.
bool IsSquare(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
    return p[0] == 230 && p[1] == 60 && p[2] == 40;
}

// Pixels that are not the colour the pass clears to.
int32_t CountDrawn(const std::vector<uint8_t>& pixels)
{
    int32_t n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        n += !(pixels[i] == 20 && pixels[i + 1] == 30 && pixels[i + 2] == 60);
    return n;
}

// The engine effect inside the particle resource's one instance.
XPfxEffect* FindEffect(IXGraphicalResourceManager* pManager, const char* pszName)
{
    auto* pDescriptor = static_cast<XMeshDescriptor*>(pManager->FindDescriptor(pszName));
    if (!pDescriptor)
        return nullptr;
    int32_t nAt = pDescriptor->FindFirstInstance();
    auto* pInst = static_cast<XMeshInstance*>(pDescriptor->NextInstance(&nAt));
    if (!pInst || !pInst->GetRoot())
        return nullptr;
    XSearchAction* pSearch = XSearchAction::Create();
    pSearch->AddRef();
    pSearch->SetSearchName("Effect");
    XPfxEffect* pEffect = nullptr;
    if (pSearch->Apply(pInst->GetRoot()) == S_OK)
        pEffect = QorDynamicCast<XPfxEffect>(pSearch->GetResult());
    pSearch->Release();
    return pEffect;
}

class WorldPictureTest : public WorldFixture
{
};

TEST_F(WorldPictureTest, AMeshWithOneClipAndAnEffectBesideItAreDrawn)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its drivers before exit, leaving leak reports in frames
    // the leak checker cannot name.
    __lsan_disable();
#endif
    XActionClass::InitialiseActionSystem();
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    IXRenderManager* pRenderer = nullptr;
    QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
    ASSERT_NE(pRenderer, nullptr);
    XDisplaySettings settings;
    settings.uWidth = kW;
    settings.uHeight = kH;
    ASSERT_EQ(pRenderer->SetDisplaySettings(settings), S_OK);
    if (XFAILED(pRenderer->Initialise()))
    {
        pRenderer->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        GTEST_SKIP() << "no GL context";
    }
    // The passes the effect's layer map names, the mesh's layer among them.
    SceneScript* pScript = new SceneScript(kW, kH);
    pScript->AddRef();
    ASSERT_EQ(pScript->Parse("Define Pass 'MainBack2' Using Canvas None Viewport (0, 0,%100,%100) "
                             "Clear Colour (20, 30, 60, 255) Clear Depth { 'Weapons' 'Mesh' }\n"
                             "Define Pass 'RenderPressureInput' Using Canvas None { 'SmokePressure' }\n"
                             "Define Pass 'RenderVelocityInput' Using Canvas None { 'SmokeVelocity' }\n"
                             "Define Pass 'RenderSmokeInput' Using Canvas None { 'ForegroundParticles' }\n"
                             "Define Pass 'ForegroundShadow' Using Canvas None { 'Shadow' }\n"),
              S_OK);
    ASSERT_EQ(pRenderer->SetSceneScript(pScript), S_OK);

    IXGraphicalResourceManager* pManager = GrmGetManager();
    ASSERT_NE(pManager, nullptr);
    if (XMeshDescriptor::GetMaxInstances() == 0)
    {
        ASSERT_EQ(XMeshDescriptor::SetMaxInstances(8), S_OK);
    }
    const std::string strBundles = std::string(QOR_DATA_ROOT) + "/DataPC/Bundles/";
    const std::vector<uint8_t> tables = ReadFile(strBundles + "BundleStrings.qor");
    const std::vector<uint8_t> bundle = ReadFile(strBundles + "WeaponParticles.bdl");
    ASSERT_EQ(pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
    ASSERT_EQ(pManager->LoadBundleFrom("Particles", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    const uint32_t uMeshesBefore = XMeshInstance::GetInitialisedCount();

    SetTime(0);
    BaseMesh* pMesh = QorNewTask<BaseMesh>();
    pMesh->AddRef();
    pMesh->SetResourceName("Debug_Mesh");
    pMesh->CreateInstance("MainBack2:Mesh");
    ASSERT_NE(pMesh->GetView(), nullptr);
    // The square has no paper-clip animation: the engine view leaves its
    // drawing states alone.
    EXPECT_FALSE(pMesh->GetView()->MakeDoubleSided());
    // The square is 40 units wide: a hundredth of that in the unit view,
    // left of the middle, sliding right by its clip.
    pMesh->SetScale(0.01f, 0.01f, 0.01f);
    pMesh->SetPosition(-0.5f, 0.0f, 0.0f);
    EXPECT_EQ(pMesh->GetAnimLength(0), 1.0f);
    pMesh->PlayAnim(0, 1.0f, false, false, 0.0f, BaseMesh::kAnimOnce, 0);
    pMesh->ResumeAnim(0);
    EXPECT_TRUE(pMesh->IsAnimRunning(0));

    BaseParticleEffect* pEffect = QorNewTask<BaseParticleEffect>();
    pEffect->AddRef();
    pEffect->Initialise();
    pEffect->Load("Smoke_Puff");
    ASSERT_NE(pEffect->GetView(), nullptr);
    EXPECT_EQ(XMeshInstance::GetInitialisedCount(), uMeshesBefore + 2);
    pEffect->SetPosition(0.5f, 0.0f, 0.0f);
    pEffect->LogicalUpdate(0);
    pEffect->Activate(true);
    EXPECT_TRUE(pEffect->IsEffectActive());
    XPfxEffect* pPfx = FindEffect(pManager, "Smoke_Puff");
    ASSERT_NE(pPfx, nullptr);

    ASSERT_EQ(pRenderer->Render(16), S_OK);
    const std::vector<uint8_t> first = ReadFrame();
    EXPECT_GT(CountDrawn(first), 0);
    // The square stands a quarter of the way across (0.4 of the view wide).
    EXPECT_TRUE(IsSquare(first, kW / 4, kH / 2));
    EXPECT_FALSE(IsSquare(first, kW / 4 + 38, kH / 2));

    // 30 logical steps; the engine effect advances with the game clock.
    uint32_t uNow = 0;
    for (int32_t i = 0; i < 30; ++i)
    {
        uNow += 33;
        SetTime(uNow);
        pMesh->LogicalUpdate(uNow);
        pEffect->LogicalUpdate(uNow);
        pPfx->Update(static_cast<float>(uNow) / 1000.0f);
    }
    EXPECT_TRUE(pMesh->IsAnimRunning(0));
    EXPECT_TRUE(pEffect->IsEffectActive());
    // The effect emits through its engine emitter, its live particles near
    // where it was put (the drawing of billboards waits for the data's
    // particle programs).
    EXPECT_GT(pPfx->GetParticleCount(), 0);
    XPfxEmitter* pEmitter = pPfx->GetEmitter(0);
    ASSERT_NE(pEmitter, nullptr);
    ASSERT_GE(pEmitter->GetLastActiveParticle(), 0);
    EXPECT_NEAR(pEmitter->m_pPos[0].x, 0.5f, 0.5f);
    ASSERT_EQ(pRenderer->Render(16), S_OK);
    const std::vector<uint8_t> last = ReadFrame();
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const int32_t nDrawn = CountDrawn(last);
    EXPECT_GT(nDrawn, 0);
    EXPECT_LT(nDrawn, kW * kH);
    EXPECT_NE(first, last);
    // 0.99 s into the clip the square has slid 0.594 of the half view
    // right: about 38 pixels.
    EXPECT_FALSE(IsSquare(last, kW / 4, kH / 2));
    EXPECT_TRUE(IsSquare(last, kW / 4 + 38, kH / 2));

    pEffect->Release();
    pMesh->Release();
    EXPECT_EQ(XMeshInstance::GetInitialisedCount(), uMeshesBefore);
    pManager->UnloadBundle("Particles");
    pRenderer->SetSceneScript(nullptr);
    pScript->Release();
    pRenderer->Shutdown();
    pRenderer->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
}
} // namespace world_picture_test
