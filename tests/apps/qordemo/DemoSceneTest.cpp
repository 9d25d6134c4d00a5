// The demo scene drawn headless (SDL's offscreen driver over EGL on Mesa):
// the frame is read back and every element is looked for where the scene
// puts it, in its own colours.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "qordemo/DemoScene.h"
#include "qorhelp/IXCamera.h"
#include "xrender/SceneScript.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Main.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XsoglLiveContext.h"

namespace
{
constexpr int32_t kWidth = 320, kHeight = 240;

// Draws a scene script's frame: every layer culled and sorted into its two
// bins, then each pass clears the window and draws its layers with their
// cameras.
class FrameDrawer
{
public:
    explicit FrameDrawer(LiveContext& live) : m_Live(live)
    {
        XActionClass::InitialiseActionSystem();
        m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
        IXCullSortAction* pCull = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction, reinterpret_cast<void**>(&pCull));
        m_pCull = static_cast<XCullSortAction*>(pCull);
        if (!m_pDraw || !m_pCull)
            return;
        m_pDraw->SetRenderContext(live.pContext);
        m_pStates = QorGetStateManager();
        m_pStates->SetAction(m_pDraw, m_pDraw);
        m_pDraw->SetStateManager(m_pStates);
        m_pStates->ResizeStageStates(0);
        m_pStates->ResizeStageStates(live.pContext->GetApiState().m_uImageUnitCount);
    }
    ~FrameDrawer()
    {
        if (m_pStates)
        {
            m_pDraw->SetStateManager(nullptr);
            m_pStates->SetAction(nullptr, nullptr);
        }
        if (m_pCull)
            m_pCull->Release();
        if (m_pDraw)
            m_pDraw->Release();
    }
    bool IsReady() const { return m_pDraw && m_pCull; }

    void Draw(SceneScript* pScript, int32_t nWidth, int32_t nHeight)
    {
        const uint32_t nLayers = pScript->GetNumLayers();
        m_pCull->SetBinCount(2 * nLayers);
        for (uint32_t i = 0; i < 2 * nLayers; ++i)
            m_pCull->SetBinSortMode(i, i & 1);
        m_pCull->ResetBins();
        for (uint32_t i = 0; i < nLayers; ++i)
        {
            SceneLayer* pLayer = pScript->GetLayer(i);
            m_pCull->SetGeomClassBin(kGeomClassOpaque, 2 * i);
            m_pCull->SetGeomClassBin(kGeomClassTransparent, 2 * i + 1);
            m_pCull->SetName(pLayer->GetName());
            m_pCull->Apply(pLayer->GetNode());
        }
        for (uint32_t p = 0; p < pScript->GetNumPasses(); ++p)
        {
            ScenePass* pPass = pScript->GetPass(p);
            m_Live.pContext->SetViewport(0, 0, nWidth, nHeight);
            m_Live.pContext->SetClearColour(pPass->GetClearColour());
            m_Live.pContext->Clear((pPass->GetClearColourFlag() ? 1u : 0u) | (pPass->GetClearDepthFlag() ? 2u : 0u));
            m_pCull->SetAllScenesToRender(0);
            for (uint32_t n = 0; n < pPass->GetNumLayers(); ++n)
            {
                const auto i = static_cast<uint32_t>(pPass->GetLayerIndex(n));
                IXCamera* pCamera = pScript->GetLayer(i)->GetCamera();
                for (uint32_t b : {2 * i, 2 * i + 1})
                {
                    m_pCull->SetBinCamera(b, pCamera);
                    m_pCull->SetSceneToRender(b, 1);
                }
            }
            m_pDraw->Apply(m_pCull->SortAndBuild());
        }
        g_Gl.Finish();
    }

private:
    LiveContext& m_Live;
    XOglDrawAction* m_pDraw = nullptr;
    XCullSortAction* m_pCull = nullptr;
    XStateManager* m_pStates = nullptr;
};

struct Frame
{
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint8_t> rgba; // rows from the top

    static Frame Read(int32_t nWidth, int32_t nHeight)
    {
        Frame f;
        f.nWidth = nWidth, f.nHeight = nHeight;
        f.rgba.resize(static_cast<size_t>(nWidth * nHeight * 4));
        std::vector<uint8_t> bottomUp(f.rgba.size());
        g_Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        g_Gl.ReadPixels(0, 0, nWidth, nHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        for (int32_t y = 0; y < nHeight; ++y)
            std::copy_n(bottomUp.begin() + (nHeight - 1 - y) * nWidth * 4, nWidth * 4, f.rgba.begin() + y * nWidth * 4);
        return f;
    }
    const uint8_t* At(int32_t x, int32_t y) const { return rgba.data() + (y * nWidth + x) * 4; }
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
        m_pLive = std::make_unique<LiveContext>(kWidth, kHeight, "demo");
        if (m_pLive->hrContext < 0)
            GTEST_SKIP() << "no GL context";
        m_pDrawer = std::make_unique<FrameDrawer>(*m_pLive);
        ASSERT_TRUE(m_pDrawer->IsReady());
        ASSERT_TRUE(m_Scene.Build(kWidth, kHeight));
    }
    void TearDown() override
    {
        m_pDrawer.reset();
        m_pLive.reset();
    }

    // Runs the scene to fSeconds in 60 steps a second and draws it.
    Frame DrawAt(float fSeconds)
    {
        for (int i = 1; i <= static_cast<int>(fSeconds * 60.0f); ++i)
            m_Scene.Update(static_cast<float>(i) / 60.0f);
        m_pDrawer->Draw(m_Scene.GetScript(), kWidth, kHeight);
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Frame::Read(kWidth, kHeight);
    }

    DemoScene m_Scene;
    std::unique_ptr<LiveContext> m_pLive;
    std::unique_ptr<FrameDrawer> m_pDrawer;
};
} // namespace

TEST(DemoSceneScript, HasOnePassOfThreeLayersIntoTheWindow)
{
    XsoglRegister();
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

TEST_F(DemoSceneFixture, EveryElementShowsWhereTheSceneDrawsIt)
{
    const Frame frame = DrawAt(1.5f);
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
