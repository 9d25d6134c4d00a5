// The demo scene drawn headless by the render manager (SDL's offscreen
// driver over EGL on Mesa): the frame is saved as a screenshot, read back,
// and every element is looked for where the scene puts it, in its own
// colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/BmpFrame.h"
#include "support/EngineStart.h"
#include "support/TempDir.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xctr/XAction.h"
#include "xrender/DemoScene.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"

namespace
{
constexpr int32_t kWidth = 320, kHeight = 240;

void StartEngine()
{
    static const bool s_bStarted = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        return true;
    }();
    (void)s_bStarted;
}

// A screenshot read back, with the count of an area's pixels that pass a
// test.
struct Frame : BmpFrame
{
    static Frame FromBmp(const std::string& bytes) { return Frame{BmpFrame::FromBmp(bytes)}; }
    // Pixels of the area that pass the test.
    int Count(const DemoArea& a, const std::function<bool(const uint8_t*)>& fnTest) const
    {
        int n = 0;
        for (auto y = static_cast<int32_t>(a.fTop * nHeight); y < static_cast<int32_t>(a.fBottom * nHeight); ++y)
            for (auto x = static_cast<int32_t>(a.fLeft * nWidth); x < static_cast<int32_t>(a.fRight * nWidth); ++x)
                n += fnTest(At(x, y)) ? 1 : 0;
        return n;
    }
};

bool Near(const uint8_t* p, const uint8_t* pColour, int nTolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(p[i]) - int(pColour[i])) > nTolerance)
            return false;
    return true;
}

bool IsClear(const uint8_t* p)
{
    return Near(p, DemoScene::kClear, 2);
}

class DemoSceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartEngine();
        IXRenderManager* pInterface = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pInterface);
        m_pManager = static_cast<XOpenGLRenderManager*>(pInterface);
        ASSERT_NE(m_pManager, nullptr);
        XDisplaySettings settings;
        settings.uWidth = kWidth;
        settings.uHeight = kHeight;
        m_pManager->SetDisplaySettings(settings);
        if (XFAILED(m_pManager->Initialise()))
            GTEST_SKIP() << "no window";
        ASSERT_TRUE(m_Scene.Build(kWidth, kHeight));
        ASSERT_EQ(m_pManager->SetSceneScript(m_Scene.GetScript()), S_OK);
    }
    void TearDown() override
    {
        if (!m_pManager)
            return;
        m_pManager->Shutdown();
        m_pManager->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    }

    // Runs the scene to fSeconds in frames of 1/60 s, each drawn, and takes
    // a screenshot of the last.
    Frame DrawAt(float fSeconds)
    {
        const int nFrames = static_cast<int>(fSeconds * 60.0f);
        for (int i = 1; i <= nFrames; ++i)
        {
            m_Scene.Update(static_cast<float>(i) / 60.0f);
            m_pManager->Render(16);
        }
        TempDir dir;
        XFileSystemStorage* pStorage = XFileSystemStorage::CreateInstance();
        pStorage->AddRef();
        pStorage->SetRoot(dir.Path().string().c_str());
        EXPECT_EQ(m_pManager->SaveScreenshot("demo.bmp", pStorage), S_OK);
        pStorage->Release();
        return Frame::FromBmp(dir.Read("demo.bmp"));
    }

    XOpenGLRenderManager* m_pManager = nullptr;
    DemoScene m_Scene;
};
} // namespace

TEST(DemoSceneScript, HasOnePassOfThreeLayersIntoTheWindow)
{
    StartEngine();
    DemoScene scene;
    ASSERT_TRUE(scene.Build(kWidth, kHeight));
    SceneScript* pScript = scene.GetScript();
    ASSERT_EQ(pScript->GetNumPasses(), 1u);
    ScenePass* pPass = pScript->GetPass(0);
    EXPECT_EQ(pPass->GetCanvasIndex(), -1);
    EXPECT_TRUE(pPass->GetClearColourFlag());
    EXPECT_TRUE(pPass->GetClearDepthFlag());
    ASSERT_EQ(pPass->GetNumLayers(), 3u);
    const char* apszNames[] = {"Main:Scene", "Main:Effects", "Main:Hud"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const SceneLayer* pLayer = pScript->GetLayer(static_cast<uint32_t>(pPass->GetLayerIndex(i)));
        EXPECT_EQ(XString(pLayer->GetName()), XString(apszNames[i]));
        EXPECT_NE(pLayer->GetCamera(), nullptr) << apszNames[i];
        EXPECT_GT(pLayer->GetNode()->GetChildCount(), 0u) << apszNames[i];
    }
    // A display too small to draw in builds nothing.
    EXPECT_FALSE(scene.Build(0, 240));
    EXPECT_EQ(scene.GetScript(), nullptr);
}

// Every element of the scene in its place and colours.
void ExpectEveryElement(const Frame& frame)
{
    ASSERT_EQ(frame.nWidth, kWidth);
    ASSERT_EQ(frame.nHeight, kHeight);
    const DemoArea whole = {0, 0, 1, 1};
    // Not blank, and the clear colour shows where nothing is drawn.
    EXPECT_GT(frame.Count(whole, [](const uint8_t* p) { return !IsClear(p); }), kWidth * kHeight / 20);
    EXPECT_TRUE(IsClear(frame.At(kWidth - 4, 4)));
    EXPECT_TRUE(IsClear(frame.At(kWidth / 2, kHeight / 2)));

    // The cube: its texture's orange through the lighting, on a face the
    // light faces fully and on faces only the ambient part reaches.
    const int nOrange = frame.Count(DemoScene::kCubeArea, [](const uint8_t* p) { return p[0] > p[2] + 60; });
    const int nLit = frame.Count(DemoScene::kCubeArea, [](const uint8_t* p) { return p[0] >= 200 && p[0] > p[2] + 60; });
    const int nShaded = frame.Count(DemoScene::kCubeArea, [](const uint8_t* p) {
        return !IsClear(p) && p[0] < 130 && p[0] > p[2] + 20;
    });
    EXPECT_GT(nOrange, 400);
    EXPECT_GT(nLit, 100);
    EXPECT_GT(nShaded, 100);

    // The title's letters and the sprites in their colours; the particles
    // add their blue over the clear colour.
    EXPECT_GT(frame.Count(DemoScene::kTitleArea, [](const uint8_t* p) { return Near(p, DemoScene::kTitle, 8); }),
              200);
    EXPECT_GT(frame.Count(DemoScene::kSpriteArea, [](const uint8_t* p) { return Near(p, DemoScene::kSprite, 8); }),
              5 * 40);
    EXPECT_GT(frame.Count(DemoScene::kFountainArea, [](const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 60; }),
              100);
}

TEST_F(DemoSceneFixture, EveryElementShowsWhereTheSceneDrawsIt)
{
    ExpectEveryElement(DrawAt(1.5f));
}

// After a display change the program builds the scene again for the new
// devices (its textures belonged to the old render context) and hands the
// manager the new script, which takes over what the old one's layers held:
// the old layers are emptied first, so nothing is drawn twice, and the new
// scene shows in full.
TEST_F(DemoSceneFixture, ABuildForNewDevicesReplacesTheOldSceneWhole)
{
    DrawAt(0.5f);
    std::vector<uint32_t> counts;
    for (uint32_t i = 0; i < m_Scene.GetScript()->GetNumLayers(); ++i)
        counts.push_back(m_Scene.GetScript()->GetLayer(i)->GetNode()->GetChildCount());
    ASSERT_EQ(m_pManager->SetFullScreen(false), S_OK);
    ASSERT_TRUE(m_Scene.Build(kWidth, kHeight));
    ASSERT_EQ(m_pManager->SetSceneScript(m_Scene.GetScript()), S_OK);
    for (uint32_t i = 0; i < m_Scene.GetScript()->GetNumLayers(); ++i)
        EXPECT_EQ(m_Scene.GetScript()->GetLayer(i)->GetNode()->GetChildCount(), counts[i]) << "layer " << i;
    ExpectEveryElement(DrawAt(1.5f));
}

// The game's frame timing draws the demo as its reference in the game's own
// window, beside the game's script: another script drawn through the
// manager shows in full and leaves the manager's own script in place, and
// with pass timing on every step of a frame is charged by name.
TEST_F(DemoSceneFixture, AnotherScriptDrawsInTheSameWindowAndEveryStepIsTimed)
{
    SceneScript* pOwn = new SceneScript(kWidth, kHeight);
    pOwn->AddRef();
    ASSERT_EQ(pOwn->Parse("Define Pass 'Own' Using Canvas None Clear Colour (200, 0, 0, 255)\n{\n    'Layer'\n}\n"),
              S_OK);
    DemoScene demo;
    ASSERT_TRUE(demo.Build(kWidth, kHeight));
    // (The resource manager finds none of its layers here and says so; the
    // script is the manager's all the same.)
    m_pManager->SetSceneScript(pOwn);
    ASSERT_EQ(m_pManager->GetSceneScript(), pOwn);

    m_pManager->SetPassTiming(true);
    for (int i = 1; i <= 90; ++i)
    {
        demo.Update(static_cast<float>(i) / 60.0f);
        ASSERT_EQ(m_pManager->RenderOtherScript(demo.GetScript(), 16), S_OK);
    }
    EXPECT_EQ(m_pManager->GetSceneScript(), pOwn);
    TempDir dir;
    XFileSystemStorage* pStorage = XFileSystemStorage::CreateInstance();
    pStorage->AddRef();
    pStorage->SetRoot(dir.Path().string().c_str());
    ASSERT_EQ(m_pManager->SaveScreenshot("other.bmp", pStorage), S_OK);
    ExpectEveryElement(Frame::FromBmp(dir.Read("other.bmp")));

    // The demo's steps: the culling, each layer, the pass, the swap.
    std::vector<std::string> names;
    for (const XOpenGLRenderManager::PassTime& t : m_pManager->GetPassTimes())
    {
        names.push_back(t.Name);
        EXPECT_EQ(t.uFrames, 90u) << t.Name;
        EXPECT_GE(t.dMilliseconds, 0.0) << t.Name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"cull and sort", "Main:Scene", "Main:Effects", "Main:Hud", "Main",
                                               "present"}));

    // The manager's own script draws again, timed under its own names.
    m_pManager->ResetPassTimes();
    ASSERT_EQ(m_pManager->Render(16), S_OK);
    ASSERT_EQ(m_pManager->SaveScreenshot("own.bmp", pStorage), S_OK);
    const Frame own = Frame::FromBmp(dir.Read("own.bmp"));
    ASSERT_EQ(own.nWidth, kWidth);
    const uint8_t aRed[3] = {200, 0, 0};
    EXPECT_TRUE(Near(own.At(kWidth / 3, kHeight / 3), aRed, 2));
    ASSERT_EQ(m_pManager->GetPassTimes().size(), 4u);
    EXPECT_EQ(m_pManager->GetPassTimes()[1].Name, "Own:Layer");
    m_pManager->SetPassTiming(false);
    pStorage->Release();
    pOwn->Release();
}
