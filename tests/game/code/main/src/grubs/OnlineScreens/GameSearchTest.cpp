// The game search and its results: the discover request, the no-games
// dialog and the match it creates, the random join of a quick search, and
// the results list with the focused match's details.
#include <string>
#include <vector>

#include "game/code/main/src/grubs/OnlineScreens/OnlineScreensTestSupport.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/OnlineScreens/ScreenGameSearchHandler.h"
#include "script/ScriptToken.h"
#include "xapp/TaskManager.h"

using namespace OnlineTest;

using GameSearch = Fixture;

namespace
{
void SetSearch(int32_t nGameType, int32_t nRound, int32_t nMaxSlots, int32_t nMaxWins, const Scheme& scheme)
{
    FeOnlineCache::SetGameType(nGameType);
    FeOnlineCache::SetRoundType(nRound);
    FeOnlineCache::SetMinSlots(2);
    FeOnlineCache::SetMaxSlots(nMaxSlots);
    FeOnlineCache::SetMaxWins(nMaxWins);
    FeOnlineCache::SetScheme(scheme);
}
} // namespace

// A ranked search for any mode leaves the mode and the scheme open; the
// unranked one asks for its rounds to win.
TEST_F(GameSearch, ASearchForAnyModeLeavesTheModeAndTheSchemeOpen)
{
    struct Case
    {
        int32_t nGameType, nRound, nWins;
        const char* pszMode;
        uint32_t uRound, uWins;
    };
    const Case aCases[] = {{1, 4, -1, "Ranked", 0xFFFFFFFFu, 0xFFFFFFFFu}, {2, 4, 3, "Public", 0xFFFFFFFFu, 3u}};
    for (const Case& c : aCases)
    {
        SetSearch(c.nGameType, c.nRound, 4, c.nWins, Scheme());
        platform->requests.clear();
        platform->finderResult = XPlatform::kResult_Pending;
        auto* pSearch = Open<ScreenGameSearchHandler>("ScreenGameSearch");
        ASSERT_NE(pSearch, nullptr);
        Pump(pSearch->GetScreen()); // the discover goes out
        ASSERT_EQ(platform->requests.size(), 1u);
        const XPlatform::Docket& discover = platform->requests[0];
        EXPECT_EQ(Str(discover, "Mode"), c.pszMode);
        EXPECT_EQ(U32(discover, "GameType"), static_cast<uint32_t>(c.nGameType));
        EXPECT_EQ(U32(discover, "RoundType"), c.uRound);
        EXPECT_EQ(U32(discover, "SchemeHash"), 0xFFFFFFFFu);
        EXPECT_EQ(U32(discover, "MaxWins"), c.uWins);
        EXPECT_EQ(U32(discover, "MinSlots"), 2u);
        EXPECT_EQ(U32(discover, "MaxSlots"), 4u);
        // A pending finder moves the retry time on at every pump.
        g_uNow = 2000;
        Pump(pSearch->GetScreen());
        EXPECT_EQ(pSearch->GetRetryTime(), 2000u + ScreenGameSearchHandler::kRetryMs);
        FeClearScreens();
        Gui::Update();
    }
}

// Nothing found: the dialog offers "Create" first; creating after a search
// for any mode announces a deathmatch with as many public slots as the
// search's largest player count and no private one.
TEST_F(GameSearch, NoMatchOffersCreateWhichAnnouncesADeathmatchOfTheSearchedSize)
{
    AddOwnTeam();
    SetSearch(2, 4, 3, 3, Scheme());
    FeOnlineCache::SetGamers({Gamer()});
    auto* pSearch = Open<ScreenGameSearchHandler>("ScreenGameSearch");
    ASSERT_NE(pSearch, nullptr);
    Pump(pSearch->GetScreen());
    g_uNow += 10;
    platform->finderResult = XPlatform::kResult_Success;
    platform->matches.clear();
    Pump(pSearch->GetScreen());
    ASSERT_TRUE(pSearch->GetDialog().IsActive());
    Gui::Update();
    const Gui::GridItem& dialog = pSearch->GetDialog().GetItem();
    EXPECT_EQ(TextOf(dialog, "ButtonA.TextDescriptive"), Looked("Gui.Common.Create"));
    EXPECT_EQ(TextOf(dialog, "ButtonB.TextDescriptive"), Looked("Gui.Common.Search"));
    EXPECT_EQ(TextOf(dialog, "ButtonC.TextDescriptive"), Looked("Gui.Common.Cancel"));
    EXPECT_TRUE(dialog.FindItem("ButtonA")->AreAllFlags(Gui::kBaseFlag_Visible));
    EXPECT_EQ(Gui::GetUserFocusImpl(User()), dialog.FindItem("ButtonA").Get()) << "Create is highlighted";
    // "Create".
    Press(dialog, "ButtonA");
    Gui::Update();
    platform->requests.clear();
    Pump(pSearch->GetScreen(), 3);
    ASSERT_EQ(platform->requests.size(), 1u);
    const XPlatform::Docket& announce = platform->requests[0];
    EXPECT_EQ(U32(announce, "RoundType"), 0u);
    EXPECT_EQ(U32(announce, "PubSlots"), 3u);
    EXPECT_EQ(U32(announce, "PriSlots"), 0u);
    EXPECT_EQ(FeOnlineCache::GetRoundType(), 0);
    EXPECT_EQ(U32(announce, "SchemeHash"), SchemeMan::CloneUnrankedGameScheme(kRoundType_DeathMatch).GetNameHash());
    EXPECT_EQ(CreateLobbyDialog::c_State, CreateLobbyDialog::kState_Announcing);
}

// A quick search that finds three matches joins one of them, drawn from
// the graphical stream (the logic stream stays as it was), and keeps it in
// the online cache before the join pop-up opens.
TEST_F(GameSearch, AQuickSearchJoinsAMatchDrawnFromTheGraphicalStream)
{
    SetSearch(0, 0, 2, 1, SchemeMan::CloneQuickGameScheme(kRoundType_DeathMatch));
    std::vector<uint64_t> chosen;
    for (uint32_t uSeed = 1; uSeed <= 12; ++uSeed)
    {
        auto* pSearch = Open<ScreenGameSearchHandler>("ScreenGameSearch");
        ASSERT_NE(pSearch, nullptr);
        Pump(pSearch->GetScreen());
        platform->matches = {platform->MakeMatch(11, "A", 2, 1), platform->MakeMatch(12, "B", 2, 1),
                             platform->MakeMatch(13, "C", 2, 1)};
        platform->finderResult = XPlatform::kResult_Running;
        platform->finderChanges += 3;
        QorSeedGraphicRand(uSeed);
        uint32_t auLogic[5], auAfter[5];
        QorGetLogicRandState(auLogic);
        uint32_t auGraphic[5];
        QorGetGraphicRandState(auGraphic);
        Pump(pSearch->GetScreen());
        QorGetLogicRandState(auAfter);
        EXPECT_TRUE(std::equal(auLogic, auLogic + 5, auAfter)) << "the logic stream is left alone";
        ASSERT_EQ(platform->joins, uSeed);
        const uint64_t uCode = static_cast<const XPlatform::MatchImpl*>(platform->joinedMatch.Get())->GetConfabCode();
        EXPECT_EQ(uCode, static_cast<const XPlatform::MatchImpl*>(FeOnlineCache::GetMatch().Get())->GetConfabCode());
        // The same graphical state draws the same match.
        QorSetGraphicRandState(auGraphic);
        EXPECT_EQ(uCode, 11u + static_cast<uint32_t>(QorGraphicRandIntAny(3)));
        chosen.push_back(uCode);
        EXPECT_EQ(pSearch->GetStepSub(), &ScreenGameSearchHandler::WaitForJoin);
        FeClearScreens();
        Gui::Update();
    }
    std::sort(chosen.begin(), chosen.end());
    EXPECT_GT(std::unique(chosen.begin(), chosen.end()) - chosen.begin(), 1) << "more than one match is drawn";
}

// The results of an unranked search: eleven matches on eight buttons;
// scrolled down by one with the first button focused, the details are the
// second match's; a host's own scheme shows as "Gui.Custom"; back aborts
// the search and shows the unranked set-up.
TEST_F(GameSearch, TheResultsShowTheFocusedMatchsDetailsAndBackGoesToTheSetUp)
{
    AddOwnTeam();
    // No session of this machine's: a host's own scheme is known by name
    // only on the host.
    platform->bMaster = false;
    SetSearch(2, 4, 4, 3, Scheme());
    auto* pSearch = Open<ScreenGameSearchHandler>("ScreenGameSearch");
    ASSERT_NE(pSearch, nullptr);
    Pump(pSearch->GetScreen());
    for (uint32_t u = 0; u < 11; ++u)
        platform->matches.push_back(platform->MakeMatch(100 + u, "Host" + std::to_string(u), 4, u % 4 + 1,
                                                        u == 1 ? Script::Token::CalcHash("UserScheme") : 0x77,
                                                        u == 1 ? "MyOwn" : "Gui.Common.On"));
    platform->finderResult = XPlatform::kResult_Running;
    platform->finderChanges = 1;
    Pump(pSearch->GetScreen());
    const Gui::GridItem& results = pSearch->GetResultsScreen();
    ASSERT_TRUE(results.IsValid());
    EXPECT_EQ(FeFindScreenIndex(Gui::Hash("ScreenResultGame")), 1);
    EXPECT_EQ(pSearch->GetItemCount(), 11u);
    EXPECT_EQ(TextOf(results, "SearchResult0.TextDescriptive"), "Host0");
    EXPECT_EQ(TextOf(results, "SearchResult7.TextDescriptive"), "Host7");

    ASSERT_TRUE(pSearch->ScrollDown());
    Gui::ItemEventImpl focus(7, results.FindItem("SearchResult0").Get());
    results->HandleEvent(&focus);
    EXPECT_EQ(pSearch->GetHighlightIndex(), 0u);
    EXPECT_EQ(TextOf(results, "TextDescriptivePlayers"), "2/4");
    EXPECT_EQ(TextOf(results, "TextDescriptiveScheme"), Looked("Gui.Custom"));
    EXPECT_EQ(TextOf(results, "TextDescriptiveRounds"), "2");
    EXPECT_EQ(TextOf(results, "TextDescriptiveTurnTime"), "30");
    EXPECT_EQ(TextOf(results, "TextDescriptiveMap"), Looked("Gui.Common.On"));
    EXPECT_EQ(TextOf(results, "TextDescriptiveGameMode"), Looked("Gui.DeathMatch.Header"));
    // The next button: the third match, whose scheme name is a text key.
    Gui::ItemEventImpl next(7, results.FindItem("SearchResult1").Get());
    results->HandleEvent(&next);
    EXPECT_EQ(TextOf(results, "TextDescriptivePlayers"), "3/4");
    EXPECT_EQ(TextOf(results, "TextDescriptiveScheme"), Looked("Gui.Common.On"));

    // Back: the search is aborted and the set-up shows again.
    const uint32_t uAborts = platform->finderAborts;
    Gui::UserEventImpl back(30, results.Get(), User());
    EXPECT_TRUE(results->HandleEvent(&back));
    EXPECT_EQ(platform->finderAborts, uAborts + 1);
    EXPECT_GE(FeFindScreenIndex(Gui::Hash("ScreenCustomGameOptions")), 0);
    EXPECT_EQ(pSearch->GetStepSub(), nullptr);
}
