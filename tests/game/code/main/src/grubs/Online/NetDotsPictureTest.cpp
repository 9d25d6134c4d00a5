// The waiting indicator on real GL (SDL's offscreen window over Mesa): its
// text of the data root's "Font" and eight dots of a "White" sprite set
// built here, drawn in the popup layer and read back. A three-second stall
// lights the text's box and the dots; a one-second stall draws nothing.
// Skipped where no GL context can be made or no data root was generated.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NetFakeLink.h"
#include "grubs/Online/NetDots.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextInstance.h"
#include "xs/XCamera.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
constexpr uint32_t kShotW = 240;
constexpr uint32_t kShotH = 136;

// A one-frame sprite set of a plain texture.
XSpriteSetDescriptor* NewWhite()
{
    XPsTexFont* pFont = QorCreateInstance<XPsTexFont>();
    QorMFGetWritableData<XCoord2f>(pFont, &XPsTexFont::m_CharCoords, nullptr, 1)[0] = {0, 0};
    QorMFGetWritableData<XVector2f>(pFont, &XPsTexFont::m_CharSizes, nullptr, 1)[0] = {1, 1};
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    pReference->m_pTextureMap.Set(QorCreateInstance<XOglTextureMap>());
    QorMFAppendRef(pFont, &XPsShaderInstance::m_Textures, pReference);
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_pGeometry.Set(QorCreateInstance<XSpriteSet>());
    pShape->m_pShader.Set(pFont);
    XGroup* pGroup = QorCreateInstance<XGroup>();
    pGroup->AddChild(pShape);
    XSpriteSetDescriptor* p = QorCreateInstance<XSpriteSetDescriptor>();
    p->SetResourceId("White");
    p->SetFrames(1, 1, 4, 4, 1);
    p->m_pGroup.Set(pGroup);
    p->m_pShape.Set(pShape);
    return p;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture
{
    uint32_t uDrawn = 0; // pixels that are not the clear colour
    uint32_t uDots = 0;  // dots whose centre is lit
};

// The dots' centres are at x = W / 2 + 240 - i W / 7 and y = 125 in layer
// units, two to a pixel.
Picture Shoot(IXRenderManager* pRenderer, float fSpread)
{
    Picture picture;
    EXPECT_EQ(pRenderer->Render(16), S_OK);
    std::vector<uint8_t> pixels(static_cast<size_t>(kShotW) * kShotH * 4);
    g_Gl.ReadPixels(0, 0, kShotW, kShotH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto lit = [&pixels](uint32_t x, uint32_t y)
    {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kShotW + x) * 4];
        return p[0] != 40 || p[1] != 60 || p[2] != 90;
    };
    for (uint32_t y = 0; y < kShotH; ++y)
        for (uint32_t x = 0; x < kShotW; ++x)
            if (lit(x, y))
                ++picture.uDrawn;
    for (uint32_t i = 0; i < NetDots::kDots; ++i)
    {
        const float fX = fSpread * 0.5f + NetDots::kCentreX - static_cast<float>(i) * (fSpread / 7.0f);
        const uint32_t x = static_cast<uint32_t>(fX * 0.5f);
        const uint32_t y = static_cast<uint32_t>(NetDots::kDotsY * 0.5f);
        if (x < kShotW && lit(x, y))
            ++picture.uDots;
    }
    return picture;
}
} // namespace

TEST(NetDotsPicture, AThreeSecondStallDrawsTheTextAndTheDotsAndOneSecondNothing)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its drivers before exit, leaving leak reports in frames
    // the leak checker cannot name.
    __lsan_disable();
#endif
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    XGraphicalResourceManager* pGrm = QorGetSingleton<XGraphicalResourceManager>();
    ASSERT_NE(pGrm, nullptr);
    pGrm->AddRef();
    ASSERT_EQ(pGrm->SetMaxInstances(kRDT_Text, 4), S_OK);
    ASSERT_EQ(pGrm->SetMaxInstances(kRDT_SpriteSet, 4), S_OK);
    IXRenderManager* pRenderer = nullptr;
    QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
    ASSERT_NE(pRenderer, nullptr);
    XDisplaySettings settings;
    settings.uWidth = kShotW;
    settings.uHeight = kShotH;
    ASSERT_EQ(pRenderer->SetDisplaySettings(settings), S_OK);
    if (XFAILED(pRenderer->Initialise()))
    {
        pRenderer->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        pGrm->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
        GTEST_SKIP() << "no GL context";
    }
    SceneScript* pScript = new SceneScript(kShotW, kShotH);
    pScript->AddRef();
    ASSERT_EQ(pScript->Parse("Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                             "Clear Colour (40, 60, 90, 255) Clear Depth { 'Popup1' }\n"),
              S_OK);
    ASSERT_EQ(pRenderer->SetSceneScript(pScript), S_OK);
    // The popup layer seen whole: 480 x 272 units, centred on 240.
    IXCamera* pCamera = QorCreateHeld<XCamera>();
    ASSERT_NE(pCamera, nullptr);
    pCamera->SetFrustum({0.0f, 480.0f, 0.0f, 272.0f, -100.0f, 100.0f, 1});
    pCamera->SetPosition(0.0f, 0.0f, 10.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(pRenderer->SetLayerCamera("PostProcess:Popup1", pCamera), S_OK);

    const std::filesystem::path bundles = std::filesystem::path(strRoot) / "DataPC/Bundles";
    const std::vector<uint8_t> font = ReadBytes(bundles / "font.bdl");
    ASSERT_EQ(pGrm->LoadShaderLibrary((bundles / "ShaderProgLibrary.qor").c_str()), S_OK);
    ASSERT_EQ(pGrm->LoadBundleFrom("font", font.data(), static_cast<uint32_t>(font.size())), S_OK);
    XObjectList* pList = QorCreateInstance<XObjectList>();
    pList->AddRef();
    pList->AddObject(GUID_GraphicalResource, NewWhite());
    HRESULT hr = E_FAIL;
    const std::vector<uint8_t> white = SaveGraph(pList, &hr);
    pList->Release();
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(pGrm->LoadBundleFrom("white", white.data(), static_cast<uint32_t>(white.size())), S_OK);

    // The resource manager's backend, the test's clocks.
    NetFake::Clocks clocks;
    NetDots::State state;
    state.pClocks = &clocks;
    NetDots::SetState(&state);
    NetDots::Init();
    EXPECT_TRUE(state.bCreated);

    clocks.uReal = 10000;
    NetDots::Show();
    for (clocks.uReal = 10000; clocks.uReal <= 11000; clocks.uReal += 33)
        NetDots::Pump();
    const Picture oneSecond = Shoot(pRenderer, 60.0f);
    EXPECT_EQ(oneSecond.uDrawn, 0u);
    EXPECT_EQ(oneSecond.uDots, 0u);

    for (; clocks.uReal <= 13000; clocks.uReal += 33)
        NetDots::Pump();
    const Picture threeSeconds = Shoot(pRenderer, state.fSpread);
    EXPECT_GT(state.fSpread, 30.0f);
    EXPECT_GT(threeSeconds.uDrawn, 200u) << "the text's box";
    EXPECT_EQ(threeSeconds.uDots, 8u) << "the dots";

    NetDots::Done();
    NetDots::SetState(nullptr);
    pGrm->UnloadBundle("white");
    pGrm->UnloadBundle("font");
    pRenderer->SetLayerCamera("PostProcess:Popup1", nullptr);
    pCamera->Release();
    pRenderer->SetSceneScript(nullptr);
    pScript->Release();
    pRenderer->Shutdown();
    pRenderer->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    pGrm->Release();
    QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
}
