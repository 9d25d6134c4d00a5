// A picture of the landscape on real GL (SDL's offscreen window over Mesa):
// a bowl-shaped level is built into its section meshes and information
// image, drawn through the landscape's own main multi-shape with small
// programs standing in for the data's, saved as a screenshot
// ("landscape_bowl.bmp" in the working folder) and checked not to be
// blank: land below the bowl's rim, none in the bowl. Skipped where no GL
// context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "xbase/XBitmapWriter.h"
#include "xbase/XSaveFile.h"
#include "xctr/XMFImpl.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/Rezur.h"
#include "xs/XS_PsGeometry.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XsoglLiveContext.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace landscape3d_picture_test
{
constexpr int32_t W = Landscape3D::kMapWidth;
constexpr int32_t H = Landscape3D::kMapHeight;
constexpr int32_t kShotW = 256;
constexpr int32_t kShotH = 128;

// The vertex program reads the 16-bit vertices through the section's
// scaler and places them with the renderer's matrix; the colour shows the
// front depth and the information image's normal.
const char* const c_pszVert = R"(
struct VIN { float4 Position : POSITION; };
struct V2P { float4 Position : POSITION; float4 Colour : COLOR0; };
uniform float4x4 ModelViewProj;
uniform float4 ShortScaler;
uniform float4 InfoTransform;
void vs(in VIN INvert, out V2P OUT)
{
    float4 p = INvert.Position * ShortScaler;
    OUT.Position = mul(ModelViewProj, float4(p.x, p.y, p.z + InfoTransform.z, 1));
    OUT.Colour = float4(0.2 + p.z / 150.0, 0.6, 0.2, 1);
}
)";

const char* const c_pszFrag = R"(
struct V2P { float4 Position : POSITION; float4 Colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
void main(in V2P IN, out p2f OUT) { OUT.Color = IN.Colour; }
)";

template <class T>
T* MakeProgram(const char* pszText)
{
    T* p = QorCreateHeld<T>();
    p->SetShaderProg(pszText);
    p->SetChanged();
    return p;
}

TEST(Landscape3DPicture, ABowlLevelIsDrawnAndSaved)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its drivers before exit, leaving leak reports in frames
    // the leak checker cannot name; this test runs in a process of its own.
    __lsan_disable();
#endif
    XActionClass::InitialiseActionSystem();
    LiveContext live(kShotW, kShotH, "landscape");
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";

    // The bowl: land wherever the row lies below a parabola that is 600
    // map rows high at the sides and 100 in the middle.
    auto land = std::make_unique<Landscape3D>();
    land->SetWorldPerPixel(0.5f);
    land->Build(768.0f, 384.0f, 150.0f, false);
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 0), back(static_cast<size_t>(W) * H, 10000);
    for (int32_t c = 0; c < W; ++c)
    {
        const float u = (static_cast<float>(c) - 768.0f) / 768.0f;
        const int32_t nTop = 100 + static_cast<int32_t>(500.0f * u * u);
        for (int32_t r = 0; r < nTop && r < H; ++r)
            front[static_cast<size_t>(r) * W + c] = static_cast<uint16_t>(31673 - (r % 64) * 20);
    }
    land->SetHeightMaps(front.data(), back.data(), W, H);
    land->RebuildRegion(0, 0, 768, 384, nullptr);
    land->SetVisible(true);
    land->Update(nullptr, nullptr, -1000.0f);
    Landscape3D::UpdateShaderConstants();
    XPsMultiShape* pShape = land->GetMainShape();
    ASSERT_NE(pShape, nullptr);
    // A section all of air is not drawn: the bowl's upper middle is air.
    ASSERT_GT(pShape->m_Batches.GetCount(), 0u);
    ASSERT_LT(pShape->m_Batches.GetCount(), 72u);

    // The data's programs are stood in for by small ones in the resource
    // manager's program library, where the references find them by name.
    XPsVertProg* pVert = MakeProgram<XPsVertProg>(c_pszVert);
    XPsFragProg* pFrag = MakeProgram<XPsFragProg>(c_pszFrag);
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->AddShaderProgram("Root.Landscape.TransformLodLand.Vert", pVert), S_OK);
    EXPECT_EQ(pManager->AddShaderProgram("Root.Landscape.RenderLodLand.Frag", pFrag), S_OK);
    pVert = QorDynamicCast<XPsVertProg>(pManager->FindShaderProgram("Root.Landscape.TransformLodLand.Vert"));
    ASSERT_NE(pVert, nullptr);

    XOglDrawAction* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    ASSERT_NE(pDraw, nullptr);
    pDraw->SetRenderContext(live.pContext);
    pDraw->Begin(nullptr);
    pDraw->CacheMethods();
    pDraw->SetViewMatrix(c_IdentityMatrix4f);
    pDraw->SetWorldMatrix(c_IdentityMatrix4f);
    g_Gl.Viewport(0, 0, kShotW, kShotH);
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadIdentity();
    g_Gl.Ortho(0.0, 768.0, 0.0, 384.0, -1000.0, 1000.0);
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.ClearColor(0.1f, 0.2f, 0.5f, 1.0f);
    g_Gl.ClearDepth(1.0);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_EQ(QorApplyAction(pDraw, pShape), S_OK);
    EXPECT_NE(pVert->m_uApiHandle, 0u) << live.pContext->GetLastCompileListing();

    std::vector<uint8_t> pixels(static_cast<size_t>(kShotW) * kShotH * 4);
    g_Gl.ReadPixels(0, 0, kShotW, kShotH, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The screenshot: the writer takes the rows as GL reads them, bottom
    // row first, and the bytes in red, green, blue, alpha order.
    std::vector<uint8_t> shot(pixels.size());
    g_Gl.ReadPixels(0, 0, kShotW, kShotH, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
    const uint32_t uOffset = 0, uPitch = kShotW * 4;
    const XBitmapImageView view{XBitmap::kImageFormat_A8R8G8B8,
                                kShotW,
                                kShotH,
                                shot.data(),
                                static_cast<uint32_t>(shot.size()),
                                &uOffset,
                                1,
                                &uPitch,
                                1};
    XSaveFile save;
    HRESULT hr = save.Open("landscape_bowl.bmp");
    if (XSUCCEEDED(hr))
        hr = QorWriteBitmap(view, save.GetStream());
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    EXPECT_EQ(hr, S_OK);

    // Not blank: the mesh covers the land (the bowl's floor, 50 units
    // high in the middle, spans the picture's lowest 48 units), bright
    // where the land stands in front (at the bottom of the middle and at
    // the sides), dark in the bowl above its floor. The triangles all of
    // air, which every pass of the game's programs discards, are not drawn
    // at all: the stand-in program, which would colour them, leaves the
    // middle of the bowl the cleared colour.
    const auto pixel = [&](int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * kShotW + x) * 4]; };
    const auto isClear = [&](int32_t x, int32_t y) {
        return std::abs(pixel(x, y)[0] - 128) < 3 && std::abs(pixel(x, y)[2] - 26) < 3;
    };
    int32_t nClear = 0;
    for (int32_t y = 0; y < kShotH / 8; ++y)
        for (int32_t x = 0; x < kShotW; ++x)
            nClear += isClear(x, y);
    EXPECT_EQ(nClear, 0);
    EXPECT_TRUE(isClear(kShotW / 2, kShotH / 2));
    const auto isSky = [&](int32_t x, int32_t y) { return pixel(x, y)[2] < 100; };
    EXPECT_FALSE(isSky(kShotW / 2, 5));           // the bowl's floor (world y 10)
    EXPECT_TRUE(isSky(kShotW / 2, kShotH / 2));   // the middle of the bowl
    EXPECT_FALSE(isSky(3, kShotH / 2));           // the left rim
    EXPECT_FALSE(isSky(kShotW - 4, kShotH / 2));  // the right rim
    int32_t nLand = 0;
    for (int32_t y = 0; y < kShotH; ++y)
        for (int32_t x = 0; x < kShotW; ++x)
            nLand += !isSky(x, y);
    EXPECT_GT(nLand, kShotW * kShotH / 10);
    EXPECT_LT(nLand, kShotW * kShotH * 9 / 10);

    live.pContext->DisableVertexProfile();
    live.pContext->DisableFragmentProfile();
    // The programs go while the context is current: the landscape's shader
    // and the manager's library hold them.
    land.reset();
    pFrag->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
    pDraw->SetRenderContext(nullptr);
    pDraw->Release();
}
} // namespace landscape3d_picture_test
