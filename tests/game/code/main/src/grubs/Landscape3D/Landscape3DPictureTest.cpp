// A picture of the landscape on real GL (SDL's offscreen window over Mesa):
// a bowl-shaped level is built into its section meshes and information
// image and drawn through the landscape's own main multi-shape with the
// programs the data root holds (the generated ones the game draws with,
// found by name in its program library), saved as a screenshot (in a
// folder of its own: the working folder is the suite's, shared) and read
// back: land below the bowl's rim, none in the bowl or in the crust of air
// above the land (its drawn skyline the collision map's), and the land's
// depth its front height less the zero depth, so the play layer (where the
// grubs stand) is depth 0. Skipped where no GL context can be made or no data root was
// generated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "LandGenTestSupport.h"
#include "Landscape3DTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "support/TempDir.h"
#include "xbase/XBitmapWriter.h"
#include "xbase/XSaveFile.h"
#include "xctr/XMFImpl.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/Rezur.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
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

// The landscape's multi-shapes (its main one, and any more after it) drawn straight on (an orthographic view
// of the whole 768 x 384 world units, near -1000, far 1000) into the
// context's kShotW x kShotH picture: the depth of every pixel and, when
// asked, its colours (red, green, blue, alpha), rows bottom first as GL
// reads them. The draw action is handed back, for the caller to release
// once its programs have gone.
std::vector<float> DrawStraightOn(LiveContext& live, std::vector<XPsMultiShape*> shapes, XOglDrawAction** ppDraw,
                                  std::vector<uint8_t>* pShot)
{
    XOglDrawAction* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    *ppDraw = pDraw;
    std::vector<float> depths(static_cast<size_t>(kShotW) * kShotH, 1.0f);
    EXPECT_NE(pDraw, nullptr);
    if (!pDraw)
        return depths;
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
    for (XPsMultiShape* pShape : shapes)
        EXPECT_EQ(QorApplyAction(pDraw, pShape), S_OK);
    g_Gl.ReadPixels(0, 0, kShotW, kShotH, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (pShot)
    {
        pShot->assign(static_cast<size_t>(kShotW) * kShotH * 4, 0);
        g_Gl.ReadPixels(0, 0, kShotW, kShotH, GL_RGBA, GL_UNSIGNED_BYTE, pShot->data());
    }
    return depths;
}

// How many columns of the picture have their top land pixel (where the
// landscape wrote its depth) more than 2 pixels from the land's top row
// (the rows from the bottom below which a map column holds land, 2 a world
// unit), the first few described.
int32_t CountOffSkyline(const std::vector<float>& depths, const std::vector<int32_t>& tops, std::string* pWhere)
{
    int32_t nOff = 0;
    for (int32_t x = 0; x < kShotW; ++x)
    {
        const int32_t c = std::min(static_cast<int32_t>((x + 0.5f) * 768.0f / kShotW * 2.0f), W - 1);
        const float fExpected = tops[c] * 0.5f * kShotH / 384.0f;
        int32_t nDrawn = -1;
        for (int32_t y = kShotH - 1; y >= 0 && nDrawn < 0; --y)
            if (depths[static_cast<size_t>(y) * kShotW + x] < 1.0f)
                nDrawn = y + 1;
        if (std::fabs(static_cast<float>(nDrawn) - fExpected) > 2.0f && ++nOff <= 8)
            *pWhere += " column " + std::to_string(x) + ": drawn top " + std::to_string(nDrawn) + ", land top " +
                       std::to_string(fExpected);
    }
    return nOff;
}

TEST(Landscape3DPicture, ABowlLevelIsDrawnAndSaved)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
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
    // map rows high at the sides and 100 in the middle. Above the land lies
    // a crust of air 48 map rows (24 units) deep whose front heights fall
    // from the back layer's value to the generator's edge base, behind the
    // play layer, as the generator's edge texture leaves them: air the
    // collision map does not hold, so it must not be drawn as land.
    constexpr int32_t kCrustRows = 48;
    auto land = std::make_unique<Landscape3D>();
    land->SetWorldPerPixel(0.5f);
    land->Build(768.0f, 384.0f, 150.0f, false);
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 0), back(static_cast<size_t>(W) * H, 10000);
    std::vector<int32_t> tops(W);
    for (int32_t c = 0; c < W; ++c)
    {
        const float u = (static_cast<float>(c) - 768.0f) / 768.0f;
        const int32_t nTop = 100 + static_cast<int32_t>(500.0f * u * u);
        tops[c] = nTop;
        for (int32_t r = 0; r < nTop && r < H; ++r)
            front[static_cast<size_t>(r) * W + c] = static_cast<uint16_t>(31673 - (r % 64) * 20);
        for (int32_t r = nTop; r < nTop + kCrustRows && r < H; ++r)
            front[static_cast<size_t>(r) * W + c] = static_cast<uint16_t>(26212 - (r - nTop) * (26212 - 19837) / kCrustRows);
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
    // Nor are a section's triangles all of air, which every pass discards:
    // the sections on the bowl's edge draw fewer than a section's 8192.
    uint32_t uFewer = 0;
    for (uint32_t i = 0; i < pShape->m_Batches.GetCount(); ++i)
    {
        const auto* pBatch = static_cast<const XPsGeoBatch*>(pShape->m_Batches.Elements<IXSerializable*>()[i]);
        const auto* pSet = pBatch ? static_cast<const XPsGeoSet*>(pBatch->m_pGeometry.Get()) : nullptr;
        ASSERT_NE(pSet, nullptr);
        uFewer += pSet->m_uPrimitiveCount < 8192u ? 1u : 0u;
    }
    EXPECT_GT(uFewer, 0u);

    // The data root's programs, which the references find by name.
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    ASSERT_NE(pManager, nullptr);
    const std::string library = strRoot + "/DataPC/Bundles/ShaderProgLibrary.qor";
    ASSERT_EQ(pManager->LoadShaderLibrary(library.c_str()), S_OK);
    auto* pVert = QorDynamicCast<XPsVertProg>(pManager->FindShaderProgram("Root.Landscape.TransformLodLand.Vert"));
    ASSERT_NE(pVert, nullptr);

    XOglDrawAction* pDraw = nullptr;
    std::vector<uint8_t> shot;
    const std::vector<float> depths = DrawStraightOn(live, {pShape}, &pDraw, &shot);
    EXPECT_NE(pVert->m_uApiHandle, 0u) << live.pContext->GetLastCompileListing();

    // The screenshot: the writer takes the rows as GL reads them, bottom
    // row first, and the bytes in red, green, blue, alpha order.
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
    TempDir shotDir;
    const std::string shotPath = shotDir.File("landscape_bowl.bmp");
    XSaveFile save;
    HRESULT hr = save.Open(shotPath.c_str());
    if (XSUCCEEDED(hr))
        hr = QorWriteBitmap(view, save.GetStream());
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    EXPECT_EQ(hr, S_OK);
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(shotPath, error), size_t(kShotW) * kShotH * 3) << shotPath;

    // Land is where the landscape wrote its depth (the picture's own
    // colours come from the theme's textures, which this bed has not
    // loaded). The bowl's floor spans the picture, the middle of the bowl
    // is air, its rims are land.
    const auto depth = [&](int32_t x, int32_t y) { return depths[static_cast<size_t>(y) * kShotW + x]; };
    const auto isLand = [&](int32_t x, int32_t y) { return depth(x, y) < 1.0f; };
    // The floor's rows: map rows below 96 (of its 100), world y below 48.
    int32_t nFloorAir = 0;
    for (int32_t y = 0; y < kShotH / 8; ++y)
        for (int32_t x = 0; x < kShotW; ++x)
            nFloorAir += isLand(x, y) ? 0 : 1;
    EXPECT_EQ(nFloorAir, 0);
    EXPECT_TRUE(isLand(kShotW / 2, 5));          // the bowl's floor (world y 10)
    EXPECT_FALSE(isLand(kShotW / 2, kShotH / 2)); // the middle of the bowl
    EXPECT_TRUE(isLand(3, kShotH / 2));           // the left rim
    EXPECT_TRUE(isLand(kShotW - 4, kShotH / 2));  // the right rim
    int32_t nLand = 0;
    for (int32_t y = 0; y < kShotH; ++y)
        for (int32_t x = 0; x < kShotW; ++x)
            nLand += isLand(x, y);
    EXPECT_GT(nLand, kShotW * kShotH / 10);
    EXPECT_LT(nLand, kShotW * kShotH * 9 / 10);
    // Where it stands: the orthographic depth (near -1000, far 1000) of a
    // point at z is 0.5 - z / 2000. The bowl's front values lie between
    // 30413 and 31673, a little in front of the play layer: a front value
    // v stands at v / max x the depth (150) + the zero depth (-129), some
    // 10 to 16 units before the grubs' plane; the land's edges towards the
    // air take the heights between. Without the zero depth the land would
    // stand 129 units nearer, in front of everything on the play layer.
    // The drawn skyline is the collision map's: in every column the top
    // land pixel lies within 2 pixels of the land's top row (3 world units
    // a pixel, 2 map rows a unit), not up in the crust.
    std::string offSkyline;
    EXPECT_EQ(CountOffSkyline(depths, tops, &offSkyline), 0) << offSkyline;

    const float fMax = static_cast<float>(Landscape3D::kMaxHeightValue);
    const float fNear = 31673.0f / fMax * 150.0f + land->GetZeroDepth() + 0.5f;
    const float fFar = 30413.0f / fMax * 150.0f + land->GetZeroDepth() - 0.5f;
    EXPECT_NEAR(land->GetZeroDepth(), -129.0f, 1e-3f);
    int32_t nPlaced = 0;
    for (int32_t y = 0; y < kShotH; ++y)
        for (int32_t x = 0; x < kShotW; ++x)
            if (isLand(x, y))
            {
                const float z = (0.5f - depth(x, y)) * 2000.0f;
                nPlaced += z >= fFar && z <= fNear ? 1 : 0;
            }
    EXPECT_GT(nPlaced, nLand * 9 / 10) << "land pixels at their front heights less the zero depth: " << nPlaced
                                       << " of " << nLand;

    live.pContext->DisableVertexProfile();
    live.pContext->DisableFragmentProfile();
    // The programs go while the context is current: the landscape's shader
    // and the manager's library hold them.
    land.reset();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
    pDraw->SetRenderContext(nullptr);
    pDraw->Release();
}
// The generator's landscapes of every template the data root lists (the
// single and double islands, the wide and the three-bar cavern), built
// with its masks and the Meadow theme's edge and crust files: drawn straight
// on with the data root's programs, each one's skyline is its collision
// map's, within 2 pixels in every column, crust and caverns' roofs alike.
TEST(Landscape3DPicture, EveryTemplatesGeneratedLandIsDrawnWhereItsCollisionMapHasLand)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    XActionClass::InitialiseActionSystem();
    LiveContext live(kShotW, kShotH, "landscape");
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    ASSERT_NE(pManager, nullptr);
    const std::string library = strRoot + "/DataPC/Bundles/ShaderProgLibrary.qor";
    ASSERT_EQ(pManager->LoadShaderLibrary(library.c_str()), S_OK);
    std::vector<XOglDrawAction*> draws;
    {
        landgen_test::GenWorld world{std::filesystem::path(strRoot)};
        ASSERT_TRUE(world.Ready()) << "the data root's masks and Meadow edge files";
        for (uint32_t uType = 0; uType < 4; ++uType)
        {
            SCOPED_TRACE("template " + std::to_string(uType));
            const PreviewLandData data = landgen_test::MakeData(uType, 12345u + uType);
            ASSERT_GT(world.Generate(data, false, 12345u + uType), 0);
            auto* pLand = dynamic_cast<Landscape3D*>(g_pLodLand);
            ASSERT_NE(pLand, nullptr);
            const BaseLandscape& rCollision = world.Man().GetLandscape();
            std::vector<int32_t> tops(W, 0);
            int32_t nLandColumns = 0;
            for (int32_t c = 0; c < W; ++c)
            {
                // The collision map's rows run from the top (world y
                // falls as they rise), the height maps' from the bottom.
                for (int32_t r = 0; r < H && tops[c] == 0; ++r)
                    if (rCollision.IsSolidPixel(c, r))
                        tops[c] = H - r;
                nLandColumns += tops[c] > 0 ? 1 : 0;
            }
            ASSERT_GT(nLandColumns, W / 4) << "the template made hardly any land";
            pLand->RebuildRegion(0, 0, 768, 384, nullptr);
            pLand->SetVisible(true);
            pLand->Update(nullptr, nullptr, -1000.0f);
            Landscape3D::UpdateShaderConstants();
            XPsMultiShape* pShape = pLand->GetMainShape();
            ASSERT_NE(pShape, nullptr);
            XOglDrawAction* pDraw = nullptr;
            const std::vector<float> depths = DrawStraightOn(live, {pShape}, &pDraw, nullptr);
            draws.push_back(pDraw);
            std::string offSkyline;
            EXPECT_EQ(CountOffSkyline(depths, tops, &offSkyline), 0) << offSkyline;
        }
        live.pContext->DisableVertexProfile();
        live.pContext->DisableFragmentProfile();
    }
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
    for (XOglDrawAction* pDraw : draws)
        if (pDraw)
        {
            pDraw->SetRenderContext(nullptr);
            pDraw->Release();
        }
}

// The plain blocks' program draws what the land program draws there: a
// generated landscape on the coarse meshes (a software renderer's), its
// land texture a noise that shows any texel read elsewhere, drawn straight
// on with the data root's programs once with its plain blocks through the
// land program and once through their own, as a level and as a fort (whose
// programs blend a side texture, another noise, towards the edges). The
// two pictures are the same within a step of rounding at every pixel, and
// the plain blocks hold most of the land.
TEST(Landscape3DPicture, ThePlainBlocksLookAsTheLandProgramDrawsThem)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    XActionClass::InitialiseActionSystem();
    LiveContext live(kShotW, kShotH, "landscape");
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    ASSERT_NE(pManager, nullptr);
    const std::string library = strRoot + "/DataPC/Bundles/ShaderProgLibrary.qor";
    ASSERT_EQ(pManager->LoadShaderLibrary(library.c_str()), S_OK);
    std::vector<uint16_t> front, back;
    {
        landgen_test::GenWorld world{std::filesystem::path(strRoot)};
        ASSERT_TRUE(world.Ready()) << "the data root's masks and Meadow edge files";
        ASSERT_GT(world.Generate(landgen_test::MakeData(0, 4321u), false, 4321u), 0);
        auto* pGenerated = dynamic_cast<Landscape3D*>(g_pLodLand);
        ASSERT_NE(pGenerated, nullptr);
        front.assign(pGenerated->GetFrontMap(), pGenerated->GetFrontMap() + static_cast<size_t>(W) * H);
        back.assign(pGenerated->GetBackMap(), pGenerated->GetBackMap() + static_cast<size_t>(W) * H);
    }
    std::vector<XOglDrawAction*> draws;
    for (bool bFort : {false, true})
    {
        SCOPED_TRACE(bFort ? "fort" : "level");
        auto land = std::make_unique<Landscape3D>();
        land->SetCoarseMeshes(true);
        land->SetWorldPerPixel(0.5f);
        land->Build(768.0f, 384.0f, 150.0f, bFort);
        land->SetHeightMaps(front.data(), back.data(), W, H);
        land->RebuildRegion(0, 0, 768, 384, nullptr);
        land->SetVisible(true);
        land->Update(nullptr, nullptr, -1000.0f);
        Landscape3D::UpdateShaderConstants();
        land->SetLightDirection(-0.4f, -0.7f, -0.6f);
        XPsMultiShape* pMain = land->GetMainShape();
        XPsMultiShape* pPlain = land->GetPlainShape();
        ASSERT_NE(pMain, nullptr);
        ASSERT_NE(pPlain, nullptr);
        ASSERT_GT(pPlain->m_Batches.GetCount(), 0u);

        // The noises, bound where the theme's land (and a fort's side)
        // would be.
        XImage* apImage[2] = {QorCreateHeld<XImage>(), QorCreateHeld<XImage>()};
        XOglTextureMap* apMap[2] = {QorCreateHeld<XOglTextureMap>(), QorCreateHeld<XOglTextureMap>()};
        const char* const apszSampler[2] = {"MainMap", "SideMap"};
        for (int32_t k = 0; k < (bFort ? 2 : 1); ++k)
        {
            ASSERT_NE(apImage[k], nullptr);
            ASSERT_NE(apMap[k], nullptr);
            ASSERT_TRUE(FillTestImage(apImage[k], kImageFormat_A8R8G8B8, 256, 128, static_cast<uint8_t>(17 + 40 * k)));
            apMap[k]->m_pTexture.Set(apImage[k]);
            apMap[k]->m_eMagFilter = kFilterModeLinear;
            apMap[k]->m_eMinFilter = kFilterModeLinear;
            apMap[k]->m_eMipFilter = kFilterModeNone;
            XPsTextureReference* pReference = land->GetMainShader()->FindTexture(apszSampler[k]);
            ASSERT_NE(pReference, nullptr);
            EXPECT_EQ(land->GetPlainShader()->FindTexture(apszSampler[k]), pReference);
            pReference->m_pTextureMap.Set(apMap[k]);
            pReference->m_bDataModified = true;
        }

        // The plain blocks' batches through the land program.
        XPsMultiShape* pThroughLand = QorCreateHeld<XPsMultiShape>();
        ASSERT_NE(pThroughLand, nullptr);
        pThroughLand->m_uPassTag = pMain->m_uPassTag;
        pThroughLand->m_pShader.Set(land->GetMainShader());
        for (uint32_t i = 0; i < pPlain->m_Batches.GetCount(); ++i)
            QorMFAppendRef(pThroughLand, &XPsMultiShape::m_Batches,
                           QorDynamicCast<XPsGeoBatch>(pPlain->m_Batches.Elements<IXSerializable*>()[i]));

        std::vector<uint8_t> whole, split;
        XOglDrawAction* pDraw = nullptr;
        const std::vector<float> wholeDepths = DrawStraightOn(live, {pMain, pThroughLand}, &pDraw, &whole);
        draws.push_back(pDraw);
        const std::vector<float> splitDepths = DrawStraightOn(live, {pMain, pPlain}, &pDraw, &split);
        draws.push_back(pDraw);
        const std::vector<float> plainDepths = DrawStraightOn(live, {pPlain}, &pDraw, nullptr);
        draws.push_back(pDraw);
        ASSERT_EQ(whole.size(), split.size());
        int32_t nLand = 0, nPlain = 0, nDiffering = 0, nDepthDiffering = 0;
        std::set<uint32_t> colours;
        std::string where;
        for (size_t i = 0; i < wholeDepths.size(); ++i)
        {
            nLand += wholeDepths[i] < 1.0f;
            nPlain += plainDepths[i] < 1.0f;
            nDepthDiffering += wholeDepths[i] != splitDepths[i];
            int32_t nStep = 0;
            for (size_t k = 0; k < 3; ++k)
                nStep = std::max(nStep, std::abs(whole[4 * i + k] - split[4 * i + k]));
            if (nStep > 1 && ++nDiffering <= 4)
                where += " pixel " + std::to_string(i % kShotW) + "," + std::to_string(i / kShotW) + " by " +
                         std::to_string(nStep);
            colours.insert(static_cast<uint32_t>(whole[4 * i]) << 16 | whole[4 * i + 1] << 8 | whole[4 * i + 2]);
        }
        EXPECT_EQ(nDiffering, 0) << where;
        EXPECT_EQ(nDepthDiffering, 0);
        EXPECT_GT(nLand, kShotW * kShotH / 5);
        EXPECT_GT(nPlain, nLand / 2) << nPlain << " of " << nLand;
        // The noise shows: a picture of one or a few colours would pass on
        // any program.
        EXPECT_GT(colours.size(), 300u);
        live.pContext->DisableVertexProfile();
        live.pContext->DisableFragmentProfile();
        pThroughLand->Release();
        land.reset();
        for (int32_t k = 0; k < 2; ++k)
        {
            if (apMap[k])
                apMap[k]->Release();
            if (apImage[k])
                apImage[k]->Release();
        }
    }
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
    for (XOglDrawAction* pDraw : draws)
        if (pDraw)
        {
            pDraw->SetRenderContext(nullptr);
            pDraw->Release();
        }
}
} // namespace landscape3d_picture_test
