// How to play: the menu of topics and the page screen, on the layouts the
// data build writes (read from its content), against the front end's test
// wiring and a clock of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/frontend/FeScenePasses.h"
#include "grubs/frontend/HowToPlayTables.h"
#include "grubs/frontend/ScreenHowToPlayHandler.h"

using namespace FeTest;

namespace
{
using HowToPlayScreens = Fixture;

uint32_t g_NowMs = 0;
std::vector<std::string> g_Passes;

// The screens' records of the front end's layout content, as the data build
// reads them.
std::string ContentScreens(std::initializer_list<const char*> names)
{
    std::ifstream in(std::string(QOR_PLATFORM_SCRIPTS_DIR) + "/../gui/FrontEnd.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::string out;
    for (const char* pszName : names)
    {
        const std::string head = std::string("\n") + pszName + " FeBaseScreen {\n";
        const size_t uStart = all.find(head);
        const size_t uEnd = uStart == std::string::npos ? uStart : all.find("\n}\n", uStart + 1);
        if (uEnd == std::string::npos)
        {
            ADD_FAILURE() << pszName << " is not in the layout content";
            continue;
        }
        out += all.substr(uStart + 1, uEnd + 2 - uStart);
    }
    return out;
}

bool Shown(const Gui::GridItem& screen, const char* pszItem)
{
    const Gui::BaseItem item = screen.FindItem(pszItem);
    return item.IsValid() && (item->GetFlags() & Gui::kBaseFlag_Visible) != 0;
}

uint32_t MeshOf(const Gui::GridItem& screen)
{
    const auto* pBox = Gui::Cast<Gui::MeshItemImpl>(screen.FindItem("MovieBGBox").Get());
    return pBox ? pBox->GetMeshName().GetHash().Value() : 0u;
}

struct Clock
{
    Clock() { ScreenHowToPlayTemplateHandler::SetClock([] { return g_NowMs; }); }
    ~Clock() { ScreenHowToPlayTemplateHandler::SetClock(nullptr); }
};

ScreenHowToPlayTemplateHandler* OpenSection(const Gui::Object& main, uint32_t uTopic)
{
    g_HowToPlayTopic = uTopic;
    g_HowToPlaySection = HowToPlay::GetTopic(uTopic)->uSection;
    FeSetBaseScreen(main, Gui::Hash("ScreenHowToPlayTemplate"));
    auto* pPages = dynamic_cast<ScreenHowToPlayTemplateHandler*>(FeGetScreenHandler(0));
    if (pPages)
        pPages->OnEnter();
    return pPages;
}
} // namespace

// Every topic's section has pages (and the weapons topic the panel), every
// page at least one picture or movie.
TEST(HowToPlayTables, EveryTopicLeadsToPagesWithMedia)
{
    ASSERT_EQ(HowToPlay::GetTopicCount(), 10u);
    for (uint32_t t = 0; t < HowToPlay::GetTopicCount(); ++t)
    {
        const HowToPlay::Topic* pTopic = HowToPlay::GetTopic(t);
        if (pTopic->uSection == HowToPlay::kWeaponSection)
            continue;
        ASSERT_GT(HowToPlay::GetPageCount(pTopic->uSection), 0u) << pTopic->pszText;
        for (uint32_t p = 0; p < HowToPlay::GetPageCount(pTopic->uSection); ++p)
            EXPECT_GE(HowToPlay::GetMediaCount(*HowToPlay::GetPage(pTopic->uSection, p)), 1u);
    }
    EXPECT_EQ(HowToPlay::GetTopic(HowToPlay::GetTopicCount()), nullptr);
    EXPECT_EQ(HowToPlay::GetPage(0, 1), nullptr);
    EXPECT_EQ(HowToPlay::GetPage(HowToPlay::GetSectionCount(), 0), nullptr);
}

// The menu keeps the game's fourteen scene passes off while it lives; its
// weapons topic opens the weapon panel, any other the page screen with the
// topic's row and section.
TEST_F(HowToPlayScreens, TheMenuOpensThePanelOrTheTopicsPagesAndKeepsTheScenePassesOff)
{
    ASSERT_TRUE(LoadTree(ContentScreens({"ScreenHowToPlay", "ScreenHowToPlayTemplate"}) +
                         Screen("ScreenHTPWeaponPanel", "-")));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenHowToPlay"), &ScreenHowToPlayHandler::Create));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenHowToPlayTemplate"), &ScreenHowToPlayTemplateHandler::Create));
    g_Passes.clear();
    FeSetScenePassSwitch([](const char* pszPass, bool bOn) { g_Passes.push_back(std::string(pszPass) + (bOn ? "+" : "-")); });
    FeSetBaseScreen(Main(), Gui::Hash("ScreenHowToPlay"));
    auto* pMenu = dynamic_cast<ScreenHowToPlayHandler*>(FeGetScreenHandler(0));
    ASSERT_NE(pMenu, nullptr);
    ASSERT_EQ(g_Passes.size(), FeGetGameScenePassCount());
    EXPECT_EQ(FeGetGameScenePassCount(), 14u);
    for (const std::string& pass : g_Passes)
        EXPECT_EQ(pass.back(), '-') << pass;
    // Six buttons for ten topics: the list scrolls.
    EXPECT_EQ(pMenu->GetItemCount(), HowToPlay::GetTopicCount());

    pMenu->Topic(4);
    Gui::Update();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenHTPWeaponPanel"));
    FePopScreen(0.0f, 0);
    Gui::Update();
    g_HowToPlaySection = 0;
    pMenu->Topic(2);
    Gui::Update();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenHowToPlayTemplate"));
    EXPECT_EQ(g_HowToPlayTopic, 2u);
    EXPECT_EQ(g_HowToPlaySection, 2u);
    FeSetScenePassSwitch([](const char* pszPass, bool bOn) { g_Passes.push_back(std::string(pszPass) + (bOn ? "+" : "-")); });
    FeClearScreens();
    Gui::Update();
    ASSERT_EQ(g_Passes.size(), 2 * FeGetGameScenePassCount());
    EXPECT_EQ(g_Passes.back().back(), '+') << "the passes come on again as the menu goes";
    FeSetScenePassSwitch(nullptr);
}

// Pages wrap both ways; a one-page section hides both neighbours, their
// shoulder hints and arrows and stays put; a body that fits one layout page
// rejects both body arrows; four pictures turn every five seconds and start
// again with the first, one picture never turns; a movie page plays its
// movies over the backing in turn.
TEST_F(HowToPlayScreens, PagesWrapPicturesTurnEveryFiveSecondsAndOnePageHidesItsNeighbours)
{
#ifndef QOR_DATA_ROOT
    GTEST_SKIP() << "this build generates no data root";
#else
    // The pages' headers in the generated language table.
    Gui::TextLibImplLoad(0, (std::string(QOR_DATA_ROOT) + "/DataPC/language/AllTextEng.bin").c_str());
    ASSERT_TRUE(Gui::TextLibImplIsLoaded());
    ASSERT_TRUE(LoadTree(ContentScreens({"ScreenHowToPlayTemplate"})));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenHowToPlayTemplate"), &ScreenHowToPlayTemplateHandler::Create));
    Clock clock;
    g_NowMs = 100000;

    // "The basics": six pages.
    ScreenHowToPlayTemplateHandler* pPages = OpenSection(Main(), 1);
    ASSERT_NE(pPages, nullptr);
    Gui::GridItem screen(pPages->GetScreen());
    EXPECT_EQ(pPages->GetPageCount(), 6u);
    for (const char* pszItem : {"TextHeaderLeft", "LB", "ArrowLeft", "TextHeaderRight", "RB", "ArrowRight"})
        EXPECT_TRUE(Shown(screen, pszItem)) << pszItem;
    const auto headerOf = [&](const char* pszItem) {
        return std::string(Gui::TextItem(screen.FindItem(pszItem)).GetText().Get());
    };
    const auto header = [](uint32_t uPage) { return std::string(Gui::LookupText(HowToPlay::GetPage(1, uPage)->pszHeader)); };
    EXPECT_EQ(headerOf("TextHeaderLeft"), header(5));
    EXPECT_EQ(headerOf("TextHeaderRight"), header(1));
    EXPECT_NE(header(5), header(1));
    Gui::ItemEventImpl left(29, screen.FindItem("ArrowLeft").Get());
    EXPECT_TRUE(screen->HandleEvent(&left));
    EXPECT_EQ(pPages->GetPage(), 5u);
    EXPECT_EQ(headerOf("TextHeaderCentre"), header(5));
    EXPECT_EQ(headerOf("TextHeaderRight"), header(0));
    pPages->StepPage(1);
    EXPECT_EQ(pPages->GetPage(), 0u) << "right from the last page shows the first";
    EXPECT_FALSE(pPages->IsRotating()) << "the overview has one picture";
    EXPECT_EQ(MeshOf(screen), Gui::Hash::Of(HowToPlay::GetPage(1, 0)->apszMedia[0]));
    g_NowMs += 20000;
    Gui::Update();
    EXPECT_EQ(MeshOf(screen), Gui::Hash::Of(HowToPlay::GetPage(1, 0)->apszMedia[0]));

    // A movie page: the video shows over the plain backing.
    pPages->StepPage(1);
    auto* pVideo = Gui::Cast<Gui::VideoItemImpl>(screen.FindItem("VideoElement").Get());
    ASSERT_NE(pVideo, nullptr);
    EXPECT_TRUE(pVideo->HasMovie());
    EXPECT_NE(pVideo->GetFlags() & Gui::kBaseFlag_Visible, 0u);
    EXPECT_EQ(MeshOf(screen), Gui::Hash::Of("FE_MovieBacking"));

    // A body of one layout page: both arrows are refused.
    Log().clear();
    if (pPages->GetTextPages() <= 1)
    {
        pPages->StepBody(1);
        pPages->StepBody(-1);
        EXPECT_FALSE(Shown(screen, "BoxXBOXRS"));
        EXPECT_EQ(Joined(), "Fendle/Frontend/FE_Reject;Fendle/Frontend/FE_Reject;");
    }
    FeClearScreens();
    Gui::Update();

    // "What's new": one page of four pictures.
    pPages = OpenSection(Main(), 0);
    ASSERT_NE(pPages, nullptr);
    screen = Gui::GridItem(pPages->GetScreen());
    for (const char* pszItem : {"TextHeaderLeft", "LB", "ArrowLeft", "TextHeaderRight", "RB", "ArrowRight"})
        EXPECT_FALSE(Shown(screen, pszItem)) << pszItem;
    pPages->StepPage(1);
    EXPECT_EQ(pPages->GetPage(), 0u);
    EXPECT_FALSE(Shown(screen, "VideoElement"));
    ASSERT_TRUE(pPages->IsRotating());
    const HowToPlay::Page& page = *HowToPlay::GetPage(0, 0);
    std::vector<uint32_t> shown;
    for (uint32_t uStep = 0; uStep < 5; ++uStep)
    {
        shown.push_back(MeshOf(screen));
        g_NowMs += ScreenHowToPlayTemplateHandler::kImageMs - 1;
        Gui::Update();
        EXPECT_EQ(MeshOf(screen), shown.back()) << "not before five seconds";
        g_NowMs += 1;
        Gui::Update();
    }
    for (uint32_t uStep = 0; uStep < 5; ++uStep)
        EXPECT_EQ(shown[uStep], Gui::Hash::Of(page.apszMedia[uStep % 4])) << uStep;
    // The screen's texts point into the table: the last handle goes first.
    screen = Gui::GridItem();
    FeClearScreens();
    Gui::Update();
    Gui::TextLibImplFree();
#endif
}
