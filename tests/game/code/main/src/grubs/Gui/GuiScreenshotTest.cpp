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
#include "xs/XCamera.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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
    ASSERT_EQ(pGrm->SetMaxInstances(kRDT_Text, 16), S_OK);
    ASSERT_EQ(pGrm->SetMaxInstances(kRDT_SpriteSet, 8), S_OK);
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
                             "Clear Colour (40, 60, 90, 255) Clear Depth { 'Gui1' 'Gui2' }\n"),
              S_OK);
    ASSERT_EQ(pRenderer->SetSceneScript(pScript), S_OK);
    // The GUI's layer seen whole: 512 x 288 layer units, y up (the GUI's
    // first rows at the bottom of the picture).
    IXCamera* pCamera = QorCreateHeld<XCamera>();
    ASSERT_NE(pCamera, nullptr);
    pCamera->SetFrustum({0.0f, 512.0f, 0.0f, 288.0f, -100.0f, 100.0f, 1});
    pCamera->SetPosition(0.0f, 0.0f, 10.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(pRenderer->SetLayerCamera("PostProcess:Gui1", pCamera), S_OK);

    // The data root's string tables, programs and font; the "white" sprite
    // set built here.
    const std::filesystem::path bundles = std::filesystem::path(strRoot) / "DataPC/Bundles";
    const std::vector<uint8_t> tables = GuiTest::ReadBytes(bundles / "BundleStrings.qor");
    const std::vector<uint8_t> font = GuiTest::ReadBytes(bundles / "font.bdl");
    ASSERT_EQ(pGrm->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
    ASSERT_EQ(pGrm->LoadShaderLibrary((bundles / "ShaderProgLibrary.qor").c_str()), S_OK);
    ASSERT_EQ(pGrm->LoadBundleFrom("font", font.data(), static_cast<uint32_t>(font.size())), S_OK);
    XObjectList* pList = QorCreateInstance<XObjectList>();
    pList->AddRef();
    pList->AddObject(GUID_GraphicalResource, GuiTest::NewWhite());
    HRESULT hr = E_FAIL;
    const std::vector<uint8_t> white = SaveGraph(pList, &hr);
    pList->Release();
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(pGrm->LoadBundleFrom("white", white.data(), static_cast<uint32_t>(white.size())), S_OK);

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
    ASSERT_EQ(pRenderer->Render(16), S_OK);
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
    pGrm->UnloadBundle("white");
    pGrm->UnloadBundle("font");
    pRenderer->SetLayerCamera("PostProcess:Gui1", nullptr);
    pCamera->Release();
    pRenderer->SetSceneScript(nullptr);
    pScript->Release();
    pRenderer->Shutdown();
    pRenderer->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    pGrm->Release();
    QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
}
} // namespace gui_screenshot_test
