// The online set-up screens and the match creation: what each leaves in the
// online cache, the friends' slots as the player count changes, the forts
// rule of ranked games, and what the create-lobby dialog announces.
#include <string>
#include <vector>

#include "game/code/main/src/grubs/OnlineScreens/OnlineScreensTestSupport.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/OnlineScreens/OnlineSetupScreens.h"
#include "script/ScriptToken.h"

using namespace OnlineTest;

namespace
{
uint32_t EntryOf(const Gui::GridItem& screen, const char* pszItem)
{
    const FeMultiStateButton* pButton = Gui::Cast<FeMultiStateButton>(screen.FindItem(pszItem).Get());
    return pButton ? pButton->GetEntry() : 0xFFu;
}
} // namespace

using OnlineSetup = Fixture;

// "Players" and "FriendSlots" as the player steps them, and the match the
// dialog announces from them: the friends' slots are private, the rest
// public; the description counts every slot and the one gamer in it.
TEST_F(OnlineSetup, TheCreatedMatchIsAnnouncedWithItsPublicAndPrivateSlots)
{
    struct Case
    {
        uint32_t uPlayerPresses, uFriendPresses;
        uint32_t uPublic, uPrivate;
        const char* pszEvent;
    };
    const Case aCases[] = {
        {2, 3, 0, 4, "0:4_FriendSlots"}, // 4 players, "Gui.Common.All"
        {2, 1, 3, 1, "0:1_FriendSlots"}, // 4 players, "1"
        {0, 0, 2, 0, "0:0_FriendSlots"}, // 2 players, "0"
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.uPublic) + " public, " + std::to_string(c.uPrivate) + " private");
        AddOwnTeam();
        auto* pScreen = Open<ScreenCreateMatchHandler>("CreatePlayerMatch");
        ASSERT_NE(pScreen, nullptr);
        const Gui::GridItem& s = pScreen->GetScreen();
        for (uint32_t u = 0; u < c.uPlayerPresses; ++u)
            Press(s, "Players");
        for (uint32_t u = 0; u < c.uFriendPresses; ++u)
            Press(s, "FriendSlots");
        platform->analytics.clear();
        platform->requests.clear();
        Press(s, "Continue");
        ASSERT_EQ(platform->requests.size(), 1u);
        EXPECT_EQ(CreateLobbyDialog::c_State, CreateLobbyDialog::kState_Announcing);
        const XPlatform::Docket& announce = platform->requests[0];
        EXPECT_EQ(Str(announce, "Mode"), "Public");
        EXPECT_EQ(U32(announce, "PubSlots"), c.uPublic);
        EXPECT_EQ(U32(announce, "PriSlots"), c.uPrivate);
        EXPECT_EQ(U32(announce, "GameType"), 2u);
        EXPECT_EQ(U32(announce, "RoundType"), 0u);
        XPlatform::Docket match;
        ASSERT_TRUE(announce.GetDocket("AppletData", match));
        EXPECT_EQ(U32(match, "Slots"), c.uPublic + c.uPrivate);
        EXPECT_EQ(U32(match, "SlotsTaken"), 1u);
        EXPECT_EQ(Str(match, "HostName"), "Host");
        EXPECT_EQ(U32(match, "SchemeHash"), U32(announce, "SchemeHash"));
        EXPECT_EQ(platform->analytics, std::vector<std::string>{std::string("Friends:") + (c.pszEvent + 2)});
        ASSERT_EQ(platform->finderGamers.size(), 1u);
        EXPECT_EQ(platform->finderGamers[0].GetCode(), kGamer);

        // The platform makes the lobby: the dialog opens the session on
        // the host's own match and leaves for the lobby.
        platform->finderResult = XPlatform::kResult_Running;
        platform->matches = {platform->MakeMatch(7, "Host", 4, 1)};
        Gui::Update();
        EXPECT_EQ(CreateLobbyDialog::c_State, CreateLobbyDialog::kState_LobbyReached);
        ASSERT_EQ(platform->confabMatches.size(), 1u);
        platform->confabMatches.clear();
        FeClearScreens();
        Gui::Update();
        UserMatchParameters::ClearTeams();
    }
}

// Lowering the player count keeps the friends' slots' entry when the new
// map has it and takes the new map's last entry ("Gui.Common.All") when
// not; a ranked forts match is a match of two, whatever the friends.
TEST_F(OnlineSetup, FriendSlotsFollowThePlayerCountAndRankedFortsIsForTwo)
{
    AddOwnTeam();
    auto* pScreen = Open<ScreenCreateMatchHandler>("CreatePlayerMatch");
    ASSERT_NE(pScreen, nullptr);
    const Gui::GridItem& s = pScreen->GetScreen();
    Press(s, "Players");
    Press(s, "Players"); // 4
    Press(s, "FriendSlots");
    Press(s, "FriendSlots"); // "2"
    EXPECT_EQ(EntryOf(s, "FriendSlots"), 2u);
    EXPECT_EQ(TextOf(s, "FriendSlots.TextValue"), "2");
    Press(s, "Players"); // back to 2
    EXPECT_EQ(EntryOf(s, "Players"), 0u);
    EXPECT_EQ(EntryOf(s, "FriendSlots"), 1u);
    EXPECT_EQ(TextOf(s, "FriendSlots.TextValue"), Looked("Gui.Common.All"));
    FeClearScreens();
    Gui::Update();

    auto* pRanked = Open<ScreenCreateMatchHandler>("ScreenCreateMatch");
    ASSERT_NE(pRanked, nullptr);
    const Gui::GridItem& r = pRanked->GetScreen();
    Press(r, "Players");
    Press(r, "Players"); // 4
    Press(r, "FriendSlots");
    const uint32_t uFriends = EntryOf(r, "FriendSlots");
    EXPECT_EQ(TextOf(r, "Scheme.TextValue"), Looked("Gui.Common.Ranked"));
    Press(r, "GameMode"); // forts
    EXPECT_EQ(EntryOf(r, "Players"), 0u) << "a forts match is for two";
    EXPECT_EQ(EntryOf(r, "FriendSlots"), uFriends) << "the friends' slots are left alone";
    Press(r, "Players");
    EXPECT_EQ(EntryOf(r, "Players"), 0u);
}

// What each search set-up leaves in the online cache when its search
// button is pressed.
TEST_F(OnlineSetup, EachSearchSetUpLeavesItsGameInTheOnlineCache)
{
    struct Case
    {
        const char* pszScreen;
        std::vector<const char*> presses;
        int32_t nGameType, nRoundType, nMinSlots, nMaxSlots, nMaxWins;
        const char* pszScheme; // null: no scheme
    };
    const Case aCases[] = {
        {"ScreenQuickGame", {"Reduz"}, 0, 1, 2, 2, -2, "quick forts"},
        {"ScreenQuickGame", {"Deathmatch"}, 0, 0, 2, 2, -2, "quick deathmatch"},
        {"ScreenRankedGame", {"Search"}, 1, 4, 2, 4, -1, nullptr},
        {"ScreenRankedGame", {"GameMode", "Search"}, 1, 0, 2, 4, -1, "ranked deathmatch"},
        {"ScreenCustomGameOptions", {"Search"}, 2, 4, 2, 4, 3, nullptr},
        {"ScreenCustomGameOptions", {"MaxPlayers", "MaxWins", "Search"}, 2, 4, 2, 2, 1, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszScreen) + " " + (c.pszScheme ? c.pszScheme : "any"));
        AddOwnTeam();
        FeOnlineCache::SetGamers({});
        auto* pScreen = Open<OnlineSetupScreen>(c.pszScreen);
        ASSERT_NE(pScreen, nullptr);
        for (const char* pszPress : c.presses)
            Press(pScreen->GetScreen(), pszPress);
        EXPECT_EQ(FeOnlineCache::GetGameType(), c.nGameType);
        EXPECT_EQ(FeOnlineCache::GetRoundType(), c.nRoundType);
        EXPECT_EQ(FeOnlineCache::GetMinSlots(), c.nMinSlots);
        EXPECT_EQ(FeOnlineCache::GetMaxSlots(), c.nMaxSlots);
        const Scheme scheme = FeOnlineCache::GetScheme();
        EXPECT_EQ(scheme.IsValid(), c.pszScheme != nullptr);
        // A quick search wants its scheme's rounds to win.
        EXPECT_EQ(FeOnlineCache::GetMaxWins(), c.nMaxWins == -2 ? scheme.GetRoundsToWin() : c.nMaxWins);
        if (std::string(c.pszScreen) == "ScreenQuickGame")
        {
            EXPECT_EQ(scheme.GetNameHash(),
                      SchemeMan::CloneQuickGameScheme(static_cast<eRoundType>(c.nRoundType)).GetNameHash());
        }
        const std::vector<XPlatform::Gamer> gamers = FeOnlineCache::GetGamers();
        ASSERT_EQ(gamers.size(), 1u);
        EXPECT_EQ(gamers[0].GetCode(), kGamer);
        FeClearScreens();
        Gui::Update();
        UserMatchParameters::ClearTeams();
    }
}

// Changing the mode of the unranked search takes the scheme back to "any";
// a forts ranked search is for two players at most.
TEST_F(OnlineSetup, TheUnrankedModeResetsTheSchemeAndRankedFortsSearchesForTwo)
{
    AddOwnTeam();
    auto* pUnranked = Open<ScreenUnrankedGameHandler>("ScreenCustomGameOptions");
    ASSERT_NE(pUnranked, nullptr);
    EXPECT_EQ(TextOf(pUnranked->GetScreen(), "Scheme.TextValue"), Looked("Gui.Common.Any"));
    Press(pUnranked->GetScreen(), "GameMode"); // any -> deathmatch
    EXPECT_EQ(pUnranked->GetRoundType(), 0u);
    EXPECT_EQ(pUnranked->GetSchemeIndex(), -1);
    FeClearScreens();
    Gui::Update();

    auto* pRanked = Open<ScreenRankedGameHandler>("ScreenRankedGame");
    ASSERT_NE(pRanked, nullptr);
    Press(pRanked->GetScreen(), "GameMode"); // deathmatch
    Press(pRanked->GetScreen(), "GameMode"); // forts
    EXPECT_EQ(EntryOf(pRanked->GetScreen(), "MaxPlayers"), 0u);
    Press(pRanked->GetScreen(), "MaxPlayers");
    EXPECT_EQ(EntryOf(pRanked->GetScreen(), "MaxPlayers"), 0u);
    Press(pRanked->GetScreen(), "Search");
    EXPECT_EQ(FeOnlineCache::GetMaxSlots(), 2);
}
