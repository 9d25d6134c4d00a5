// The generated GUI files read through the GUI's own readers: the layout
// file gives the boot flow's screens as grid items, and every language
// table the game can name loads and translates the common keys and the
// loading screen's tips.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FePCTextChatDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiGameFlow.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/InGame/HudRandComment.h"
#include "grubs/InGame/InstantReplay.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/World/LoadingScreen.h"
#include "support/AssertCatcher.h"

namespace
{
struct GeneratedGuiFiles : ::testing::Test
{
    void SetUp() override
    {
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Gui::Init(Gui::Config());
    }
    void TearDown() override
    {
        Gui::Done();
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    const std::string m_Root = std::string(QOR_DATA_ROOT) + "/DataPC/";
    int32_t m_nLive = 0;
};

TEST_F(GeneratedGuiFiles, TheLayoutGivesTheBootScreens)
{
    Gui::DataLibImplLoad((m_Root + "FrontEnd.gui").c_str());
    ASSERT_TRUE(Gui::DataLibImplIsLoaded());
    for (const char* pszScreen : {"ScreenLegal", "BootVideo"})
    {
        Gui::GridItem screen;
        Gui::GridItem::Create(screen, Gui::Hash::Of(pszScreen));
        ASSERT_TRUE(screen.IsValid()) << pszScreen;
        EXPECT_EQ(uint32_t(screen->GetName().Value()), Gui::Hash::Of(pszScreen));
        EXPECT_TRUE(screen->AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active));
        EXPECT_EQ(screen->GetStoredSize().x, 1024.0f);
        EXPECT_EQ(screen->GetStoredSize().y, 576.0f);
    }
    // The boot movie's two items, one for each shape of window.
    {
        Gui::GridItem screen;
        Gui::GridItem::Create(screen, Gui::Hash::Of("BootVideo"));
        ASSERT_TRUE(screen.IsValid());
        for (const char* pszItem : {"bootVideo", "bootVideo43"})
            EXPECT_NE(Gui::Cast<Gui::VideoItemImpl>(screen.FindItem(pszItem).Get()), nullptr) << pszItem;
    }
    // What they show: the legal notice; "Loading..." and the tip.
    const std::pair<const char*, const char*> aItems[] = {
        {"ScreenLegal", "TextLegal"}, {"LoadingScreen", "TextLoading"}, {"LoadingScreen", "TextTip"}};
    for (const auto& [pszScreen, pszItem] : aItems)
    {
        Gui::GridItem screen;
        Gui::GridItem::Create(screen, Gui::Hash::Of(pszScreen));
        ASSERT_TRUE(screen.IsValid()) << pszScreen;
        EXPECT_TRUE(screen.FindItem(pszItem).IsValid()) << pszScreen << "." << pszItem;
    }
}

// The chat window opens on the generated screen with its history and its
// text field, and shows a line added to it.
TEST_F(GeneratedGuiFiles, TheChatWindowOpensWithItsHistoryAndTextField)
{
    Gui::DataLibImplLoad((m_Root + "FrontEnd.gui").c_str());
    ASSERT_TRUE(Gui::DataLibImplIsLoaded());
    {
        FePCTextChatDialog dialog;
        dialog.AddMessage(0, 1, " hello", "Rook:");
        dialog.Open(0x1, 0);
        ASSERT_TRUE(dialog.IsOpen());
        EXPECT_TRUE(dialog.GetItem().FindItem("FormationHint1").IsValid());
        EXPECT_TRUE(dialog.GetItem().FindItem("TextInput").IsValid());
        EXPECT_NE(std::string(static_cast<const char*>(dialog.BuildHistoryMarkup())).find("hello"), std::string::npos);
        dialog.Close();
        EXPECT_FALSE(dialog.IsOpen());
    }
    Gui::Update();
}

// The replay's pop-up opens on the generated screen under the main item,
// for its player alone, with its three buttons; the in-game menu's switch
// takes its input away and gives it back; it goes when killed.
TEST_F(GeneratedGuiFiles, TheReplayPopUpOpensWithItsThreeButtonsForItsPlayerAlone)
{
    Gui::DataLibImplLoad((m_Root + "FrontEnd.gui").c_str());
    ASSERT_TRUE(Gui::DataLibImplIsLoaded());
    // The buttons' kind, as the front end registers it at start-up.
    FeRegisterButtonKinds();
    {
        InstantReplayWorld world;
        ASSERT_TRUE(world.CreatePopUp(nullptr, 1u << 3));
        ASSERT_TRUE(world.HasPopUp());
        Gui::GridItem main = Gui::GetMainItem();
        Gui::GridItem popUp(main.FindItem("ScreenReplayPopUp").Get());
        ASSERT_TRUE(popUp.IsValid());
        EXPECT_EQ(popUp->GetUserMask(), 1u << 3);
        for (const char* pszButton : {"ReplaySkip", "ReplayReStart", "ReplaySave"})
            EXPECT_TRUE(popUp.FindItem(pszButton).IsValid()) << pszButton;
        world.EnablePopUp(false);
        EXPECT_FALSE(popUp->AreAnyFlags(Gui::kBaseFlag_Active));
        world.EnablePopUp(true);
        EXPECT_TRUE(popUp->AreAnyFlags(Gui::kBaseFlag_Active));
        world.KillPopUp();
        EXPECT_FALSE(world.HasPopUp());
    }
    Gui::Update();
}

// Every cursor the game's configuration names is in the layout.
TEST_F(GeneratedGuiFiles, TheLayoutHoldsEveryConfiguredCursor)
{
    Gui::DataLibImplLoad((m_Root + "FrontEnd.gui").c_str());
    ASSERT_TRUE(Gui::DataLibImplIsLoaded());
    const Gui::Config config = Gui::MakeGameConfig();
    int nNamed = 0;
    for (const char* pszCursor : config.apszCursors)
        if (pszCursor)
        {
            ++nNamed;
            EXPECT_NE(Gui::DataLibImplFindRecord(Gui::Hash::Of(pszCursor)), nullptr) << pszCursor;
        }
    EXPECT_EQ(nNamed, 25);
}

// The user manager makes each local player's item through the GUI's link:
// the item of every pad number and the one of players without a pad.
TEST_F(GeneratedGuiFiles, TheLayoutHoldsEveryLocalPlayersItem)
{
    Gui::DataLibImplLoad((m_Root + "FrontEnd.gui").c_str());
    ASSERT_TRUE(Gui::DataLibImplIsLoaded());
    ASSERT_EQ(Gui::UserManLinkStart(), 0);
    ASSERT_NE(UserMan::GetGuiLink().pfnCreateItem, nullptr);
    for (const char* pszName : {"DigiMesh0", "DigiMesh1", "DigiMesh2", "DigiMesh3", "DigiMesh4", "DigiMesh5",
                                "DigiMesh6", "DigiMesh7", "DigiMeshPC"})
    {
        Gui::BaseItem item;
        UserMan::GetGuiLink().pfnCreateItem(item, pszName);
        ASSERT_TRUE(item.Get()) << pszName;
        EXPECT_EQ(item.Get()->GetName(), Gui::Hash::Of(pszName));
    }
    Gui::UserManLinkStop();
}

TEST_F(GeneratedGuiFiles, EveryLanguageTableLoadsAndTranslates)
{
    for (const char* pszLanguage : {"Eng", "Usa", "Fra", "Ger", "Ita", "Jpn", "Pol", "Rus", "Spa"})
    {
        const std::string path = m_Root + "language/AllText" + pszLanguage + ".bin";
        Gui::TextLibImplLoad(0, path.c_str());
        ASSERT_TRUE(Gui::TextLibImplIsLoaded()) << path;
        EXPECT_STREQ(Gui::LookupText("Gui.Common.Cancel"), "Cancel") << path;
        EXPECT_STREQ(Gui::LookupText("Gui.Common.Ok"), "OK") << path;
        // Control texts name keys by these.
        EXPECT_STREQ(Gui::LookupText("Gui.Keyboard.Lshift"), "Left Shift") << path;
        EXPECT_STREQ(Gui::LookupText("Gui.Keyboard.n"), "N") << path;
        const char* pszMissing = "Gui.No.Such.Key";
        EXPECT_EQ(Gui::LookupText(pszMissing), pszMissing);
        // The loading screen's tips, each one a text of its own.
        LoadingScreen screen;
        AssertCatcher asserts;
        screen.InitTips();
        EXPECT_EQ(asserts.Reports(), std::vector<std::string>()) << path;
        EXPECT_GT(screen.GetTipCount(), 1u) << path;
        for (uint32_t u = 0; u < screen.GetTipCount(); ++u)
            EXPECT_FALSE(screen.GetTip(u).IsEmpty()) << path << " " << u;
    }
}

// The commentary draws a variant number from 1 to the line's count: every
// one of them has its text, and the table holds no wording past the count
// that the commentary could never show.
TEST_F(GeneratedGuiFiles, EveryCommentVariantHasItsTextAndNoneLiesPastTheCount)
{
    Gui::TextLibImplLoad(0, (m_Root + "language/AllTextEng.bin").c_str());
    ASSERT_TRUE(Gui::TextLibImplIsLoaded());
    uint32_t uTexts = 0;
    for (uint32_t uId = 0; uId < HudRandComment::kCount; ++uId)
    {
        const HudRandComment::Row& row = HudRandComment::GetRow(uId);
        for (uint32_t v = 0; v <= row.uVariants + 1; ++v)
        {
            const std::string key = row.pszBase + std::to_string(v);
            const char* pszText = Gui::LookupText(key.c_str());
            const bool bHas = pszText != nullptr && key != pszText && *pszText != 0;
            EXPECT_EQ(bHas, v >= 1 && v <= row.uVariants) << key;
            uTexts += bHas ? 1 : 0;
        }
    }
    EXPECT_EQ(uTexts, 204u);
}

// The cut-scenes' commentary lines (the scene library's "Text" entries)
// are keys of the text table, which the commentary looks up: each has its
// wording, so none is written on the screen as its bare key.
TEST_F(GeneratedGuiFiles, EveryCommentaryLineOfTheScenesHasItsText)
{
    Gui::TextLibImplLoad(0, (m_Root + "language/AllTextEng.bin").c_str());
    ASSERT_TRUE(Gui::TextLibImplIsLoaded());
    std::ifstream in(std::string(QOR_DATA_ROOT) + "/commondata/Efmv/SceneLibrary.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "Text = \"";
    uint32_t uLines = 0;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
    {
        const size_t from = at + mark.size(), to = text.find('"', from);
        ASSERT_NE(to, std::string::npos);
        const std::string key = text.substr(from, to - from);
        const char* pszText = Gui::LookupText(key.c_str());
        EXPECT_TRUE(pszText != nullptr && key != pszText && *pszText != 0) << key;
        ++uLines;
    }
    EXPECT_GT(uLines, 0u);
}

// A landscape theme's "Title" is a key of the text table, which the
// landscape chooser looks up for the heading over its preview: each has its
// wording, so the heading never shows a bare key.
TEST_F(GeneratedGuiFiles, EveryThemesTitleHasItsText)
{
    Gui::TextLibImplLoad(0, (m_Root + "language/AllTextEng.bin").c_str());
    ASSERT_TRUE(Gui::TextLibImplIsLoaded());
    std::ifstream in(std::string(QOR_DATA_ROOT) + "/commondata/Scripts/Themes.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "Title = \"";
    uint32_t uTitles = 0;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
    {
        const size_t from = at + mark.size(), to = text.find('"', from);
        ASSERT_NE(to, std::string::npos);
        const std::string key = text.substr(from, to - from);
        const char* pszText = Gui::LookupText(key.c_str());
        EXPECT_TRUE(pszText != nullptr && key != pszText && *pszText != 0) << key;
        ++uTitles;
    }
    EXPECT_GT(uTitles, 0u);
}
} // namespace
