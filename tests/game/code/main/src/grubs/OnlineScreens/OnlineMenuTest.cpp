// The online menu: the party button hidden and stepped over, the screen
// held inactive while the player's names are checked, and a check that
// cannot be made (no portal) taking the player back a screen with the
// match being set up left empty.
#include <string>

#include "game/code/main/src/grubs/OnlineScreens/OnlineScreensTestSupport.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/OnlineScreens/ScreenOnlineHandler.h"
#include "grubs/PlayerData/FeBowdleriser.h"
#include "grubs/PlayerData/UserStableData.h"
#include "xplatform/XPlatformServices.h"

using namespace OnlineTest;

namespace
{
// The name check's pages go nowhere: without a portal the check fails.
struct NoPortal : FeBowdleriser::Services
{
    explicit NoPortal(FakePlatform& p) : platform(p) {}
    XPlatform::Docket CreatePage(const char* pszForm) override { return platform.CreatePage(pszForm); }
    XPlatform::Portal GetPortal() override { return XPlatform::Portal(); }
    FakePlatform& platform;
};
} // namespace

using OnlineMenu = Fixture;

TEST_F(OnlineMenu, ThePartyIsSteppedOverAndAFailedNameCheckGoesBack)
{
    NoPortal services(*platform);
    FeBowdleriser::SetServices(&services);
    // The player's stable, where the menu finds it.
    UserStableData stable;
    stable.SetName("Hosts");
    UserDataCache::AddUser(stable, UserDataToken(uPeep, UserDataToken::kNone));
    UserMatchParameters::ClearTeams();
    AddOwnTeam("Left over");

    FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
    auto* pMenu = GoTo<ScreenOnlineHandler>("ScreenOnline");
    ASSERT_NE(pMenu, nullptr);
    const Gui::GridItem& s = pMenu->GetScreen();
    EXPECT_EQ(Flags(s, "OnlineParty") & Gui::kBaseFlag_Visible, 0u);
    const auto* pForm = Gui::Cast<Gui::FormItemImpl>(s.Get());
    ASSERT_NE(pForm, nullptr);
    const Gui::FormItemImpl::Links* pCreate = pForm->FindLinks(Gui::Hash("CreatePlayerGame"));
    const Gui::FormItemImpl::Links* pBack = pForm->FindLinks(Gui::Hash("Back"));
    ASSERT_TRUE(pCreate && pBack);
    EXPECT_EQ(pCreate->auTargets[Gui::kFormLink_Down], Gui::Hash("Back").Value());
    EXPECT_EQ(pBack->auTargets[Gui::kFormLink_Up], Gui::Hash("CreatePlayerGame").Value());
    EXPECT_EQ(g_MatchTeamData.NumTeams, 0u) << "the match being set up starts empty";

    // The check cannot go out: back to the main menu, nobody's team added.
    Pump(s);
    Settle();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenMain"));
    EXPECT_EQ(g_MatchTeamData.NumTeams, 0u);
    FeBowdleriser::Clear();
    FeBowdleriser::SetServices(nullptr);
}
