// A screenshot of a small test screen on real GL (SDL's offscreen window
// over Mesa): a title, an icon, a flowed paragraph and three menu buttons
// laid out by the GUI and drawn by the render manager with the generated
// data root's font and programs, read back and checked not to be blank.
// Skipped where no GL context can be made or no data root was generated.
#include <gtest/gtest.h>

#include <GL/gl.h>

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
} // namespace gui_screenshot_test
