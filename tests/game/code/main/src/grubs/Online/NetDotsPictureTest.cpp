// The waiting indicator on real GL (SDL's offscreen window over Mesa): its
// text of the data root's "Font" and eight dots of a "White" sprite set
// built here, drawn in the popup layer and read back. A three-second stall
// lights the text's box and the dots; a one-second stall draws nothing.
// Skipped where no GL context can be made or no data root was generated.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NetFakeLink.h"
#include "grubs/Online/NetDots.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/EngineStart.h"
#include "support/RenderTestSupport.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XTextInstance.h"

namespace
{
constexpr uint32_t kShotW = 240;
constexpr uint32_t kShotH = 136;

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
    QorStartEngineOnce();
    {
        XGraphicalResourceManager* pGrm = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(pGrm, nullptr);
        ASSERT_EQ(pGrm->SetMaxInstances(kRDT_Text, 4), S_OK);
        ASSERT_EQ(pGrm->SetMaxInstances(kRDT_SpriteSet, 4), S_OK);
    }
    HeadlessRender render;
    if (!render.Start(kShotW, kShotH,
                      "Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                      "Clear Colour (40, 60, 90, 255) Clear Depth { 'Popup1' }\n"))
        GTEST_SKIP() << "no GL context";
    // The popup layer seen whole: 480 x 272 units, centred on 240.
    render.ViewLayer("PostProcess:Popup1", 480.0f, 272.0f);
    render.LoadRootFontAndPlain(strRoot, "White");
    ASSERT_FALSE(HasFatalFailure());
    IXRenderManager* pRenderer = render.Renderer();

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
}
