// Screenshots of small test screens on real GL (SDL's offscreen window over
// Mesa), laid out by the GUI and drawn by the render manager with the
// generated data root's font and programs, read back: a screen of a title,
// an icon, a flowed paragraph and three menu buttons is not blank, and a
// word drawn large shows letters, not boxes. Skipped where no GL context
// can be made or no data root was generated.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GuiRenderSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/RenderTestSupport.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextDescriptor.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace gui_screenshot_test
{
constexpr uint32_t kShotW = 256;
constexpr uint32_t kShotH = 144;

// A menu button with a caption only (the data root has no button meshes).
Gui::LayoutItem MenuButton(const char* pszName)
{
    Gui::LayoutItem button = Gui::MakeLayoutItem("FeButtonItemImpl", pszName, 0x7, {300.0f, 50.0f});
    Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", "TextDescriptive", 0x1, {300.0f, 40.0f});
    Gui::TextItemRecord record;
    record.uFontSize = 30;
    const uint8_t aWhite[4] = {255, 255, 255, 255};
    std::copy(aWhite, aWhite + 4, record.aColour);
    std::copy(aWhite, aWhite + 4, record.aColour2);
    record.Write(text.extra);
    button.children.push_back(text);
    button.positions.push_back({0.0f, 0.0f});
    button.rotations.push_back(0.0f);
    FeButtonItemRecord buttonRecord;
    buttonRecord.Write(button.extra);
    return button;
}

TEST(GuiScreenshot, ATestScreenIsDrawnAndIsNotBlank)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
    QorStartEngineOnce();
    {
        XGraphicalResourceManager* pGrm = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(pGrm, nullptr);
        ASSERT_EQ(pGrm->SetMaxInstances(kRDT_Text, 16), S_OK);
        ASSERT_EQ(pGrm->SetMaxInstances(kRDT_SpriteSet, 8), S_OK);
    }
    HeadlessRender render;
    if (!render.Start(kShotW, kShotH,
                      "Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                      "Clear Colour (40, 60, 90, 255) Clear Depth { 'Gui1' 'Gui2' }\n"))
        GTEST_SKIP() << "no GL context";
    // The GUI's layer seen whole: 512 x 288 layer units, y up (the GUI's
    // first rows at the bottom of the picture).
    render.ViewLayer("PostProcess:Gui1", 512.0f, 288.0f);
    // The data root's string tables, programs and font; the "white" sprite
    // set built here.
    const std::vector<uint8_t> tables = ReadFileBytes(std::filesystem::path(strRoot) / "DataPC/Bundles/BundleStrings.qor");
    ASSERT_EQ(render.Manager()->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())),
              S_OK);
    render.LoadRootFontAndPlain(strRoot, "white");
    ASSERT_FALSE(HasFatalFailure());

    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Init(Gui::Config());
    FeRegisterButtonKinds();
    Gui::RecomputeProjections();
    ASSERT_TRUE(GuiTest::LoadLayout({{"ButtonPlay", MenuButton("ButtonPlay")},
                                     {"ButtonOptions", MenuButton("ButtonOptions")},
                                     {"ButtonQuit", MenuButton("ButtonQuit")}}));
    {
        Gui::GridItem main = Gui::GetMainItem();
        auto* pScreen = new Gui::ListItemImpl();
        pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        main->AddChild(pScreen);
        auto* pTitle = new Gui::TextItemImpl();
        pTitle->ModifyFlags(0, Gui::kBaseFlag_Visible);
        pTitle->SetSize({600.0f, 60.0f});
        pTitle->SetFontSize(48.0f);
        pTitle->SetColour({255, 255, 220, 0});
        pTitle->SetText("Test Screen");
        pScreen->AddChild(pTitle);
        pScreen->SetChildPosition(0, -300.0f, -260.0f);
        auto* pIcon = new Gui::IconItemImpl();
        pIcon->ModifyFlags(0, Gui::kBaseFlag_Visible);
        pIcon->SetSize({120.0f, 120.0f});
        pIcon->SetImageName("white");
        pIcon->SetColour({255, 230, 40, 40});
        pScreen->AddChild(pIcon);
        pScreen->SetChildPosition(1, -480.0f, -160.0f);
        auto* pFlow = new Gui::FlowItemImpl();
        pFlow->ModifyFlags(0, Gui::kBaseFlag_Visible);
        pFlow->SetSize({420.0f, 200.0f});
        pFlow->SetText("Grubs dig, jump and throw things at each other across a landscape that "
                       "crumbles a little more with every shot.");
        pScreen->AddChild(pFlow);
        pScreen->SetChildPosition(2, -340.0f, -160.0f);
        int32_t nIndex = 3;
        for (const char* pszButton : {"ButtonPlay", "ButtonOptions", "ButtonQuit"})
        {
            Gui::BaseItem button;
            Gui::BaseItem::Create(button, Gui::Hash::Of(pszButton));
            ASSERT_TRUE(button.IsValid());
            pScreen->AddChild(button.Get());
            pScreen->SetChildPosition(nIndex, 150.0f, -140.0f + 70.0f * static_cast<float>(nIndex - 3));
            ++nIndex;
        }
        auto* pButton = Gui::Cast<FeButtonItemImpl>(pScreen->GetChild(3));
        ASSERT_NE(pButton, nullptr);
        static_cast<Gui::TextItemImpl*>(pButton->FindChild(Gui::Hash("TextDescriptive")))->SetText("Play");
        Gui::Update();
        EXPECT_NE(pTitle->GetGraphics(), nullptr);
        EXPECT_GT(pFlow->GetPageCount(), 0);
    }
    ASSERT_EQ(render.Renderer()->Render(16), S_OK);
    std::vector<uint8_t> pixels(static_cast<size_t>(kShotW) * kShotH * 4);
    g_Gl.ReadPixels(0, 0, kShotW, kShotH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Not blank: a good share of the picture is not the clear colour (the
    // red icon alone covers about 3 %).
    uint32_t uDrawn = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != 40 || pixels[i + 1] != 60 || pixels[i + 2] != 90)
            ++uDrawn;
    EXPECT_GT(uDrawn, kShotW * kShotH / 100) << "pixels drawn: " << uDrawn;

    Gui::Done();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}
// The picture read back top row first, as ink: how far each pixel is from
// the clear colour towards the text's white, 0 to 1.
struct Ink
{
    uint32_t w = 0, h = 0;
    std::vector<float> v;
    float At(uint32_t x, uint32_t y) const { return v[static_cast<size_t>(y) * w + x]; }
};

Ink ReadInk(uint32_t w, uint32_t h, const uint8_t aClear[3])
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    g_Gl.ReadPixels(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Ink ink{w, h, std::vector<float>(static_cast<size_t>(w) * h)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            float f = 0.0f;
            for (int c = 0; c < 3; ++c)
                f += static_cast<float>(p[c] - aClear[c]) / static_cast<float>(255 - aClear[c]);
            ink.v[static_cast<size_t>(y) * w + x] = std::clamp(f / 3.0f, 0.0f, 1.0f);
        }
    return ink;
}

struct Box
{
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive
    uint32_t W() const { return x1 - x0 + 1; }
    uint32_t H() const { return y1 - y0 + 1; }
};

// The letters: runs of columns holding ink, each with the rows its ink spans.
std::vector<Box> Letters(const Ink& ink, float fThreshold)
{
    std::vector<Box> boxes;
    bool bIn = false;
    for (uint32_t x = 0; x <= ink.w; ++x)
    {
        bool bInk = false;
        for (uint32_t y = 0; x < ink.w && y < ink.h && !bInk; ++y)
            bInk = ink.At(x, y) > fThreshold;
        if (bInk && !bIn)
            boxes.push_back({x, ink.h, x, 0});
        if (bInk)
        {
            Box& b = boxes.back();
            b.x1 = x;
            for (uint32_t y = 0; y < ink.h; ++y)
                if (ink.At(x, y) > fThreshold)
                    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
        bIn = bInk;
    }
    return boxes;
}

// The normalised correlation of the drawn letter with the font page's own
// image of it, the page's glyph scaled to the drawn box.
float CorrelationWithPage(const Ink& ink, const Box& box, const std::vector<float>& glyph, uint32_t gw, uint32_t gh)
{
    std::vector<float> a, b;
    for (uint32_t y = box.y0; y <= box.y1; ++y)
        for (uint32_t x = box.x0; x <= box.x1; ++x)
        {
            const float gx = std::clamp((static_cast<float>(x - box.x0) + 0.5f) * gw / box.W() - 0.5f, 0.0f, gw - 1.0f);
            const float gy = std::clamp((static_cast<float>(y - box.y0) + 0.5f) * gh / box.H() - 0.5f, 0.0f, gh - 1.0f);
            const uint32_t ix = static_cast<uint32_t>(gx), iy = static_cast<uint32_t>(gy);
            const uint32_t jx = std::min(ix + 1, gw - 1), jy = std::min(iy + 1, gh - 1);
            const float fx = gx - ix, fy = gy - iy;
            const auto g = [&](uint32_t u, uint32_t v) { return glyph[static_cast<size_t>(v) * gw + u]; };
            b.push_back((g(ix, iy) * (1 - fx) + g(jx, iy) * fx) * (1 - fy) + (g(ix, jy) * (1 - fx) + g(jx, jy) * fx) * fy);
            a.push_back(ink.At(x, y));
        }
    const auto mean = [](const std::vector<float>& v) {
        double s = 0;
        for (float f : v)
            s += f;
        return s / static_cast<double>(v.size());
    };
    const double ma = mean(a), mb = mean(b);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? static_cast<float>(sab / std::sqrt(saa * sbb)) : 0.0f;
}

// A word drawn large with the data root's font shows its letters: the gap
// between the stems of the "H" and the counter of the "o" show the
// background, and the drawn "A" is the font page's own "A" (a glyph drawn
// as a filled box, or from a page stored upside down, fails all three).
TEST(GuiScreenshot, AWordDrawnLargeShowsItsLettersNotBoxes)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
    QorStartEngineOnce();
    ASSERT_EQ(QorGetSingleton<XGraphicalResourceManager>()->SetMaxInstances(kRDT_Text, 16), S_OK);
    constexpr uint32_t kW = 320, kH = 160;
    const uint8_t aClear[3] = {40, 60, 90};
    HeadlessRender render;
    if (!render.Start(kW, kH,
                      "Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                      "Clear Colour (40, 60, 90, 255) Clear Depth { 'Gui1' 'Gui2' }\n"))
        GTEST_SKIP() << "no GL context";
    // A layer unit a pixel.
    render.ViewLayer("PostProcess:Gui1", static_cast<float>(kW), static_cast<float>(kH));
    render.LoadRootFontAndPlain(strRoot, "white");
    ASSERT_FALSE(HasFatalFailure());
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Init(Gui::Config());
    Gui::RecomputeProjections();
    {
        auto* pWord = new Gui::TextItemImpl();
        pWord->ModifyFlags(0, Gui::kBaseFlag_Visible);
        pWord->SetSize({800.0f, 320.0f});
        pWord->SetFontSize(250.0f);
        pWord->SetColour({255, 255, 255, 255});
        pWord->SetText("HoA");
        auto* pScreen = new Gui::ListItemImpl();
        pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        Gui::GetMainItem()->AddChild(pScreen);
        pScreen->AddChild(pWord);
        pScreen->SetChildPosition(0, -205.0f, -136.0f);
        Gui::Update();
    }
    ASSERT_EQ(render.Renderer()->Render(16), S_OK);
    const Ink ink = ReadInk(kW, kH, aClear);
    const std::vector<Box> letters = Letters(ink, 0.35f);
    ASSERT_EQ(letters.size(), 3u) << "three letters apart";
    const Box& h = letters[0];
    const Box& o = letters[1];
    const Box& a = letters[2];
    ASSERT_GT(h.H(), 50u) << "drawn large";
    // The "H" a quarter down: ink on its stems, the background between.
    const uint32_t yStems = h.y0 + h.H() / 4;
    EXPECT_GT(ink.At(h.x0 + h.W() / 10, yStems), 0.5f);
    EXPECT_GT(ink.At(h.x1 - h.W() / 10, yStems), 0.5f);
    EXPECT_LT(ink.At(h.x0 + h.W() / 2, yStems), 0.15f) << "the gap between the H's stems";
    // The "o": ink on its ring, the background in its counter.
    EXPECT_GT(ink.At(o.x0 + o.W() / 2, o.y0 + 2), 0.5f);
    EXPECT_LT(ink.At(o.x0 + o.W() / 2, o.y0 + o.H() / 2), 0.15f) << "the o's counter";

    // The page's "A", top row first: the page is stored bottom row first
    // and its tables measure v from the top.
    auto* pText = static_cast<XTextDescriptor*>(render.Manager()->FindDescriptor("Font"));
    ASSERT_NE(pText, nullptr);
    XPsMultiTexFont* pFont = pText->GetFont();
    ASSERT_NE(pFont, nullptr);
    const uint16_t uCode = pFont->m_AsciiMap.Elements<uint16_t>()[static_cast<unsigned char>('A')];
    XPsMultiTexFontPage* pPage = pFont->GetPage(XPsMultiTexFont::PageOf(uCode));
    ASSERT_NE(pPage, nullptr);
    ASSERT_GT(pPage->GetTextureCount(), 0u);
    auto* pImage = QorCast<XImage>(pPage->GetTexture(0)->GetTextureMap()->m_pTexture.Get());
    ASSERT_NE(pImage, nullptr);
    const uint32_t uSize = pImage->m_uWidth;
    const XCoord2f uv = pPage->m_GlyphCoords.Elements<XCoord2f>()[uCode & 0xFFu];
    const XVector2f d = pPage->m_GlyphSizes.Elements<XVector2f>()[uCode & 0xFFu];
    const auto px = [&](float f) { return static_cast<uint32_t>(std::lround(f * static_cast<float>(uSize))); };
    const uint32_t gx = px(uv.x), gy = px(uv.y), gw = px(d.x), gh = px(d.y);
    ASSERT_GT(gw, 4u);
    ASSERT_GT(gh, 4u);
    std::vector<float> glyph(static_cast<size_t>(gw) * gh);
    const uint8_t* pCoverage = pImage->m_Data.Elements<uint8_t>();
    for (uint32_t y = 0; y < gh; ++y)
        for (uint32_t x = 0; x < gw; ++x)
            glyph[static_cast<size_t>(y) * gw + x] =
                pCoverage[static_cast<size_t>(uSize - 1 - (gy + y)) * uSize + gx + x] / 255.0f;
    EXPECT_GE(CorrelationWithPage(ink, a, glyph, gw, gh), 0.9f) << "the drawn A against the page's";

    Gui::Done();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}
// Every picture of the GUI's and the HUD's bundles that the GUI draws as an
// icon shows its own image: drawn large over the clear colour, the icon's
// pixels are the image's filtered as GL's bilinear sampling does
// (composited by its alpha over the clear colour, its first row at the
// foot), not one tint over the icon's box; a picture bound to no texture,
// drawn flipped, or sampled blocky (nearest texel), fails. The table holds each
// sprite set of the two bundles but the HUD's "White", whose name the
// bed's own plain sprite set takes.
TEST(GuiScreenshot, EachPictureOfTheBundlesIsDrawnFromItsImage)
{
    const std::string strRoot = QOR_DATA_ROOT;
    if (strRoot.empty() || !std::filesystem::is_directory(strRoot))
        GTEST_SKIP() << "this build generates no data root";
    QorStartEngineOnce();
    ASSERT_EQ(QorGetSingleton<XGraphicalResourceManager>()->SetMaxInstances(kRDT_SpriteSet, 64), S_OK);
    constexpr uint32_t kW = 256, kH = 144;
    const uint8_t aClear[3] = {40, 60, 90};
    HeadlessRender render;
    if (!render.Start(kW, kH,
                      "Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                      "Clear Colour (40, 60, 90, 255) Clear Depth { 'Gui1' 'Gui2' }\n"))
        GTEST_SKIP() << "no GL context";
    render.ViewLayer("PostProcess:Gui1", 512.0f, 288.0f);
    const std::vector<uint8_t> tables = ReadFileBytes(std::filesystem::path(strRoot) / "DataPC/Bundles/BundleStrings.qor");
    ASSERT_EQ(render.Manager()->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())),
              S_OK);
    render.LoadRootFontAndPlain(strRoot, "white");
    ASSERT_FALSE(HasFatalFailure());
    for (const char* pszBundle : {"Gui", "In-Game"})
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(std::filesystem::path(strRoot) / "DataPC/Bundles" / (std::string(pszBundle) + ".bdl"));
        ASSERT_FALSE(bytes.empty()) << pszBundle;
        ASSERT_EQ(render.Manager()->LoadBundleFrom(pszBundle, bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK)
            << pszBundle;
    }
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Init(Gui::Config());
    Gui::RecomputeProjections();
    auto* pScreen = new Gui::ListItemImpl();
    pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    Gui::GetMainItem()->AddChild(pScreen);
    const char* const apszPictures[] = {
        "MirrorLand", "MirrorLandOff", "PaintIndestructible", "PaintIndestructibleOff", "CavernLandscape_LandEd",
        "CavernLandscapeOff_LandEd", "BrushTip_Square", "BrushTip_Circle", "BrushTip", "MeadowPhysObj0Icon",
        "MeadowPhysObj1Icon", "MeadowPhysObj2Icon", "MeadowPhysObj3Icon", "MeadowPhysObj4Icon", "ReplayEmpty",
        "ReplayPlaceholder1", "ReplayPlaceholder2", "ReplayPlaceholder3", "ReplayPlaceholder4", "ReplayPlaceholder5",
        "ReplayPlaceholder6", "ReplayPlaceholder7", "ReplayPlaceholder8", "ReplayPlaceholder9", "ReplayPlaceholder10",
        "FETickBox", "FeCampaignPhotoTraining", "FeCampaignPhotoBeach", "FeCampaignPhotoPuzzles", "FinishLine",
        "HudNameBox"};
    for (const char* pszPicture : apszPictures)
    {
        SCOPED_TRACE(pszPicture);
        auto* pIcon = new Gui::IconItemImpl();
        pIcon->ModifyFlags(0, Gui::kBaseFlag_Visible);
        pIcon->SetSize({400.0f, 240.0f});
        pIcon->SetImageName(pszPicture);
        pIcon->SetColour({255, 255, 255, 255});
        pScreen->AddChild(pIcon);
        pScreen->SetChildPosition(0, -200.0f, -120.0f);
        Gui::Update();
        ASSERT_EQ(render.Renderer()->Render(16), S_OK);
        XSpriteSetInstance* pInstance = pIcon->GetInstance();
        XImage* pImage = pInstance ? pInstance->GetTextureImage() : nullptr;
        ASSERT_NE(pImage, nullptr) << "the icon has no image";
        ASSERT_EQ(pImage->m_Data.GetCount(), static_cast<uint32_t>(pImage->m_uWidth) * pImage->m_uHeight * 4u);
        std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
        g_Gl.ReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The icon's box: the pixels that are not the clear colour (rows
        // from the top).
        const auto at = [&](uint32_t x, uint32_t y) { return &pixels[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4]; };
        Box box{kW, kH, 0, 0};
        bool bAny = false;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
            {
                const uint8_t* p = at(x, y);
                if (std::abs(p[0] - aClear[0]) + std::abs(p[1] - aClear[1]) + std::abs(p[2] - aClear[2]) > 6)
                {
                    bAny = true;
                    box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
                }
            }
        ASSERT_TRUE(bAny) << "nothing drawn";
        EXPECT_GT(box.W(), kW / 3) << "drawn at a fraction of its size";
        EXPECT_GT(box.H(), kH / 3) << "drawn at a fraction of its size";
        // Inside the box, each pixel against the image filtered at its
        // place as the GUI samples a picture (bilinearly, so that a picture
        // drawn larger or a little smaller than its image is smooth, not
        // blocky), composited by its alpha over the clear colour; a texel's
        // width in from the edges, where filtering mixes in the border.
        const uint8_t* pTexels = pImage->m_Data.Elements<uint8_t>();
        const uint32_t iw = pImage->m_uWidth, ih = pImage->m_uHeight;
        uint32_t uLooked = 0, uOff = 0, uWorst = 0;
        for (uint32_t y = box.y0; y <= box.y1; ++y)
            for (uint32_t x = box.x0; x <= box.x1; ++x)
            {
                const float u = (static_cast<float>(x - box.x0) + 0.5f) / static_cast<float>(box.W());
                const float v = (static_cast<float>(y - box.y0) + 0.5f) / static_cast<float>(box.H());
                // The image's first row is the picture's foot, as the
                // renderer takes every image (v up).
                const float fx = u * static_cast<float>(iw), fy = (1.0f - v) * static_cast<float>(ih);
                if (fx < 1.0f || fy < 1.0f || fx > static_cast<float>(iw) - 1.0f || fy > static_cast<float>(ih) - 1.0f)
                    continue;
                // The four texels around the sample point (texel centres
                // at half-integers) and their weights.
                const float sx = fx - 0.5f, sy = fy - 0.5f;
                const uint32_t ix = static_cast<uint32_t>(sx), iy = static_cast<uint32_t>(sy);
                const float ax = sx - static_cast<float>(ix), ay = sy - static_cast<float>(iy);
                const auto texel = [&](uint32_t tx, uint32_t ty) {
                    return pTexels + (static_cast<size_t>(std::min(ty, ih - 1)) * iw + std::min(tx, iw - 1)) * 4;
                };
                float t[4];
                for (int c = 0; c < 4; ++c)
                    t[c] = (1.0f - ay) * ((1.0f - ax) * texel(ix, iy)[c] + ax * texel(ix + 1, iy)[c]) +
                           ay * ((1.0f - ax) * texel(ix, iy + 1)[c] + ax * texel(ix + 1, iy + 1)[c]);
                const uint8_t* p = at(x, y);
                uint32_t uError = 0;
                for (int c = 0; c < 3; ++c)
                {
                    const float fExpected = (t[c] * t[3] + aClear[c] * (255.0f - t[3])) / 255.0f;
                    uError = std::max(uError, static_cast<uint32_t>(std::fabs(fExpected - p[c])));
                }
                ++uLooked;
                uOff += uError > 8 ? 1 : 0;
                uWorst = std::max(uWorst, uError);
            }
        ASSERT_GT(uLooked, 100u);
        EXPECT_LT(uOff * 100, uLooked) << uOff << " of " << uLooked << " pixels are not the image's (worst by " << uWorst
                                       << ")";
        pScreen->RemoveChild(pIcon);
        Gui::Update();
    }
    Gui::Done();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}

} // namespace gui_screenshot_test
