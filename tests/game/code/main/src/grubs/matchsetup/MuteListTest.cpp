// The mute list's screen on the game's own layout: its links down the
// player buttons to "Back" and up again past the buttons the list hides,
// and a selected button shared by every GUI user.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../frontend/FeTestSupport.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/MatchSetupUnit.h"
#include "grubs/matchsetup/ScreenMuteListHandler.h"

namespace
{
std::string ReadFile(const char* pszPath)
{
    std::ifstream in(pszPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MuteListScreen : FeTest::Fixture
{
    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        ASSERT_TRUE(FeTest::LoadTree(ReadFile(QOR_FRONTEND_LAYOUT)));
        MatchSetupInstallScreenHandlers();
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMuteList"));
        pList = dynamic_cast<ScreenMuteListHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
        ASSERT_NE(pList, nullptr);
        pScreen = Gui::Cast<Gui::FormItemImpl>(pList->GetScreen().Get());
        ASSERT_NE(pScreen, nullptr);
    }
    void TearDown() override
    {
        FeClearScreens();
        Gui::Update();
        FeTest::Fixture::TearDown();
    }
    // The item's link that way, "" for none.
    std::string Link(const char* pszItem, Gui::FormLink link) const
    {
        const Gui::FormItemImpl::Links* pLinks = pScreen->FindLinks(Gui::Hash(pszItem));
        const uint32_t uTarget = pLinks ? pLinks->auTargets[link] : 0;
        for (const char* pszName : {"Button0", "Button1", "Button2", "Button3", "Back"})
            if (uTarget == Gui::Hash::Of(pszName))
                return pszName;
        return uTarget == 0 || uTarget == Gui::kHashEmpty ? "" : "?";
    }
    // The item each GUI user has selected, by name ("" for none).
    std::set<std::string> Selected() const
    {
        std::set<std::string> names;
        for (uint32_t u = 0; u < 5; ++u)
        {
            const int32_t nIndex = pScreen->GetSelectedIndex(u);
            const Gui::BaseItemImpl* pItem = nIndex >= 0 ? pScreen->GetChild(nIndex) : nullptr;
            std::string name;
            for (const char* pszName : {"Button0", "Button1", "Button2", "Button3", "Back"})
                if (pItem && pItem == pList->GetScreen().FindItem(pszName).Get())
                    name = pszName;
            names.insert(name);
        }
        return names;
    }

    ScreenMuteListHandler* pList = nullptr;
    Gui::FormItemImpl* pScreen = nullptr;
};

// As the list's refresh leaves them: the buttons it filled usable, the rest
// hidden (flag bits 0 to 2 cleared), then the links applied.
TEST_F(MuteListScreen, TheLinksRunDownTheFilledButtonsToBackAndUpPastTheHiddenOnes)
{
    const struct
    {
        const char* pszRow;
        int32_t nFilled;
        const char* apszDown[4]; // "Button0".."Button3" going down
        const char* apszUp[4];
        const char* pszBackUp;
    } cases[] = {
        {"all four", 4, {"Button1", "Button2", "Button3", "Back"}, {"", "Button0", "Button1", "Button2"}, "Button3"},
        {"two", 2, {"Button1", "Back", "", ""}, {"", "Button0", "", ""}, "Button1"},
        {"one", 1, {"Back", "", "", ""}, {"", "", "", ""}, "Button0"},
        {"none", 0, {"", "", "", ""}, {"", "", "", ""}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszRow);
        pList->BuildNavLinks();
        for (int32_t n = 0; n < static_cast<int32_t>(ScreenMuteListHandler::kRows); ++n)
        {
            Gui::BaseItemImpl* pButton = pList->GetScreen().FindItemF("Button%d", static_cast<int>(n)).Get();
            ASSERT_NE(pButton, nullptr);
            if (n < c.nFilled)
                pButton->ModifyFlags(0, 0x7u);
            else
                pButton->ModifyFlags(0x7u, 0);
        }
        pList->ApplyNavLinks();
        for (int32_t n = 0; n < c.nFilled; ++n)
        {
            const std::string name = "Button" + std::to_string(n);
            EXPECT_EQ(Link(name.c_str(), Gui::kFormLink_Down), c.apszDown[n]) << name;
            EXPECT_EQ(Link(name.c_str(), Gui::kFormLink_Up), c.apszUp[n]) << name;
            EXPECT_EQ(Link(name.c_str(), Gui::kFormLink_Left), "") << name;
            EXPECT_EQ(Link(name.c_str(), Gui::kFormLink_Right), "") << name;
        }
        EXPECT_EQ(Link("Back", Gui::kFormLink_Up), c.pszBackUp);
        EXPECT_EQ(Link("Back", Gui::kFormLink_Down), "");
        EXPECT_EQ(Link("Back", Gui::kFormLink_Left), "");
        EXPECT_EQ(Link("Back", Gui::kFormLink_Right), "");
    }
    // Built again (as every refresh may), the list holds one entry per item.
    pList->BuildNavLinks();
    pList->BuildNavLinks();
    EXPECT_EQ(pList->GetNavLinks().GetCount(), 5u);
}

// The entry selects "Button0" for every user; a later choice goes to all
// five at once, and a number naming no button leaves the choice alone.
TEST_F(MuteListScreen, ASelectedButtonIsEveryUsersAndANumberNamingNoneChangesNothing)
{
    EXPECT_EQ(Selected(), std::set<std::string>{"Button0"});
    // One user elsewhere first: the choice still reaches all five.
    pScreen->SetSelectedIndex(3, -1);
    pList->SelectButton(2);
    EXPECT_EQ(Selected(), std::set<std::string>{"Button2"});
    for (int32_t n : {4, -1, 100})
    {
        SCOPED_TRACE(n);
        pList->SelectButton(n);
        EXPECT_EQ(Selected(), std::set<std::string>{"Button2"});
    }
    pList->SelectButton(3);
    EXPECT_EQ(Selected(), std::set<std::string>{"Button3"});
}
} // namespace
