// The match team list and the match spec built from it: rounds
// for the alliances, alliances by colour, the scheme's values and
// equipment, the teams' grubs and placement, the draw rule and the state
// the match spec ends in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Grubs/GrubNameGenerator.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "xplatform/Impl/GamerImpl.h"

using namespace XPlatform;
namespace UMP = UserMatchParameters;

namespace UserMatchParametersTest
{
// Two themes and three equipment groups (the grenade disabled).
const char c_Groups[] = "Groups = {"
                        " Meadow = { Type = \"Theme\"; Theme = { Physics = { Friction = 0.5; GravityFactor = -300.0;"
                        " Restitution = 0.25; } } }"
                        " Mars = { Type = \"Theme\"; Theme = { Physics = { Friction = 0.75; GravityFactor = -100.0;"
                        " Restitution = 0.5; } } }"
                        " Bazooka = { Type = \"EquipEnabled\"; Enabled = true; }"
                        " Shotgun = { Type = \"EquipEnabled\"; Enabled = true; }"
                        " Grenade = { Type = \"EquipEnabled\"; Enabled = false; } }";

// Two rounds to win unless a test changes it. Bazooka has ammo and a delay, Grenade has a retreat
// time of its own, and Shotgun is left out, so that the equipment test meets each of these cases.
const char c_Scheme[] = "Scheme = { Name = \"Test\"; GameType = \"deathmatch\"; RoundsToWin = \"2\"; RetreatTime = \"5\";"
                        " NumRopeSwings = \"5\"; TeleportIn = \"off\"; ArtilleryMode = \"off\"; GrubHealth = \"100\";"
                        " Bazooka = { ammo = 3; delay = 1; } Grenade = { ammo = 2; delay = 0; retreat = 9; } }";

// A fixed seed in place of a changing one, so that what the build draws is the same on every run.
uint32_t ZeroSeed() { return 0; }

// The match spec, the team list, the scheme and the seed source are static, so both SetUp and
// TearDown clear them. Tests change the scheme member or the round type first and then call
// BuildWith, which hands them to the build.
struct Build : ::testing::Test
{
    ResourceGroupMan* pGroups = nullptr;
    Script::Datum* pSchemeDatum = nullptr;
    Scheme scheme;
    void SetUp() override
    {
        // The script system comes first, since the groups and the scheme are both read from script
        // text, and TearDown ends it last.
        Script::Datum::Init();
        SchemeValueMapping::Initialise();
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        // The size leaves out the closing zero of the array.
        Script::Datum* pRoot = Script::Datum::LoadText(c_Groups, sizeof(c_Groups) - 1, "groups");
        // A failed assertion leaves SetUp early but TearDown still runs, which is why the scheme's
        // datum starts as null and is tested before its release.
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("test:/", pRoot);
        pRoot->Release();
        pSchemeDatum = Script::Datum::LoadText(c_Scheme, sizeof(c_Scheme) - 1, "scheme");
        ASSERT_NE(pSchemeDatum, nullptr);
        scheme = Scheme(0, pSchemeDatum, Scheme::kAccess_User, 1, 1);
        // A build starts only from a dead spec, so whatever an earlier test left locked is reset
        // here.
        MatchSpec::ResetForTests();
        UMP::ClearTeams();
        UMP::SetRoundType(kRoundType_DeathMatch);
        UMP::SetDrawSeedSource(&ZeroSeed);
    }
    void TearDown() override
    {
        UMP::ClearTeams();
        UMP::ClearScheme();
        UMP::SetDrawSeedSource(nullptr);
        // The scheme was made from the datum, so it is cleared before the datum is released.
        scheme.Clear();
        MatchSpec::ResetForTests();
        if (pSchemeDatum)
            pSchemeDatum->Release();
        pGroups->Release();
        SchemeValueMapping::Shutdown();
        Script::Datum::Term();
    }
    // A human team of n grubs in the colour (255: let the list choose).
    static UserTeamData Team(const char* pszName, uint8_t uColour, uint32_t uGrubs = 2)
    {
        UserTeamData team;
        team.SetName(pszName);
        team.SetColourIndex(uColour);
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            UserMatchGrub grub;
            grub.SetName((std::string(pszName) + std::to_string(g)).c_str());
            // Even grubs are scouts and odd ones heavies, named after the team: team T1 has T10, a
            // Scout, and T11, a Heavy. Later tests rely on both the names and the classes.
            grub.SetClass(g % 2 ? "Heavy" : "Scout");
            // One badge for each grub, so that a round type which drops badges can be told from
            // one which writes them.
            GrubBadge badge;
            badge.m_Name = "Helmet";
            grub.AddBadge(badge);
            team.AddGrub(grub);
        }
        return team;
    }
    // Adds one team per colour, in slot order, named T0, T1 and so on, then builds. The scheme is
    // handed over here, so a change made to it after this call does not reach the spec.
    void BuildWith(const std::vector<uint8_t>& colours)
    {
        for (size_t t = 0; t < colours.size(); ++t)
            UMP::AddTeam(Team(("T" + std::to_string(t)).c_str(), colours[t]));
        UMP::SetScheme(scheme);
        UMP::BuildMatchSpec(false);
    }
};

// Each row: alliances and rounds to win; the rounds a match needs and the
// rounds to win that fit.
TEST(MatchRounds, RoundsLetOneAllianceWinAndFitTheSpecification)
{
    // The rounds are alliances * (wins - 1) + 1, enough for one alliance to get there however the
    // others share the wins. 2 alliances and 3 wins give 2 * 2 + 1 = 5. At most 17 fit: 2 and 10
    // would need 19, so the wins drop to 9 and the rounds to 17. 3 and 8 drop to 6 wins and 16
    // rounds, since 7 would need 19. Zero wins count as one.
    struct Case
    {
        uint32_t uAlliances, uRoundsToWin, uRounds, uKept;
        bool bReport;
    } cases[] = {
        {2, 3, 5, 3, false}, {4, 1, 1, 1, false}, {2, 10, 17, 9, true},
        {3, 8, 16, 6, true}, {4, 5, 17, 5, false}, {1, 0, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        AssertCatcher reports;
        // The function lowers or raises this value in place, so it gets a copy and the row keeps
        // the number asked for.
        uint32_t uRoundsToWin = c.uRoundsToWin;
        EXPECT_EQ(UMP::RoundsForAlliances(c.uAlliances, uRoundsToWin), c.uRounds)
            << c.uAlliances << " alliances, " << c.uRoundsToWin;
        EXPECT_EQ(uRoundsToWin, c.uKept);
        EXPECT_EQ(reports.Saw("Count <= size"), c.bReport);
    }
}

// The random-map switch: on, every round's landscape is made from its
// seed at once; off, every round opens the landscape chooser.
TEST_F(Build, EveryRoundOpensTheChooserExactlyWhenRandomMapIsOff)
{
    for (const bool bRandomMap : {true, false})
    {
        SCOPED_TRACE(bRandomMap ? "random map on" : "random map off");
        // The first pass leaves the spec locked and two teams in the list. Without both resets the
        // second pass would not build, or would build with four teams.
        MatchSpec::ResetForTests();
        UMP::ClearTeams();
        UMP::SetRandomMap(bRandomMap);
        scheme.SetRoundsToWin(2);
        BuildWith({0, 1});
        ASSERT_EQ(MatchSpec::GetNumRounds(), 3u);
        for (uint32_t r = 0; r < MatchSpec::GetNumRounds(); ++r)
            EXPECT_EQ(MatchSpec::GetRoundChooseLandscape(r), !bRandomMap) << "round " << r;
    }
    // The fixture does not touch this switch, and other tests expect it on, as it is at the start.
    UMP::SetRandomMap(true);
}

TEST_F(Build, TheSchemesRoundsToWinGiveTheRoundsAndTheStateEndsLocked)
{
    // Takes the place of the 2 in the scheme's text: two alliances and three wins give five
    // rounds.
    scheme.SetRoundsToWin(3);
    BuildWith({0, 1});
    EXPECT_EQ(MatchSpec::GetNumRounds(), 5u);
    EXPECT_EQ(MatchSpec::GetRoundsToWin(), 3u);
    EXPECT_EQ(MatchSpec::GetNumTeams(), 2u);
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
}

TEST_F(Build, TeamsOfOneColourMakeOneAlliance)
{
    // Alliances are numbered by the first team of their colour. Slot 0 opens alliance 0 with
    // colour 2, slot 1 opens alliance 1 with colour 0, and slot 2 joins the first. The name's
    // number is the colour plus one, hence Gui.Alliance3 before Gui.Alliance1.
    BuildWith({2, 0, 2});
    ASSERT_EQ(MatchSpec::GetNumAlliances(), 2u);
    EXPECT_EQ(MatchSpec::GetAllianceName(0), "Gui.Alliance3");
    ASSERT_EQ(MatchSpec::GetAllianceNumTeams(0), 2u);
    EXPECT_EQ(MatchSpec::GetAllianceTeam(0, 0), 0u);
    EXPECT_EQ(MatchSpec::GetAllianceTeam(0, 1), 2u);
    EXPECT_EQ(MatchSpec::GetAllianceName(1), "Gui.Alliance1");
    ASSERT_EQ(MatchSpec::GetAllianceNumTeams(1), 1u);
    EXPECT_EQ(MatchSpec::GetAllianceTeam(1, 0), 1u);
    EXPECT_EQ(MatchSpec::GetTeamColourIndex(2), 2u);
    // GetSlotColour takes a slot and GetAllianceColour an alliance. Slot 2 belongs to alliance 0
    // and slot 1 to alliance 1, so each pair has to give the same colour.
    EXPECT_EQ(UMP::GetAllianceColour(0).pColour, UMP::GetSlotColour(2).pColour);
    EXPECT_EQ(UMP::GetAllianceColour(1).pDark, UMP::GetSlotColour(1).pDark);
    EXPECT_NE(UMP::GetAllianceColour(0).pColour, UMP::GetAllianceColour(1).pColour);
    {
        AssertCatcher reports;
        // An alliance that does not exist is reported but still gives a colour to draw with, so
        // callers do not get a null pointer.
        EXPECT_NE(UMP::GetAllianceColour(3).pColour, nullptr) << "no third alliance: white";
        EXPECT_TRUE(reports.Saw("uTeamColourIndex < kTeamColourCount"));
    }
    EXPECT_EQ(MatchSpec::GetRoundLandscapeMode(0), 2u) << "the draw rule offline";
    EXPECT_FALSE(MatchSpec::GetRoundChooseLandscape(0)) << "random map on, as the parameters start: no chooser";
    // The theme is drawn; the round takes its physics.
    const uint32_t uTheme = MatchSpec::GetRoundThemeHash(0);
    // Either theme is accepted, since the draw is not what is tested; the friction then has to be
    // that of the theme drawn, 0.5 for Meadow and 0.75 for Mars.
    ASSERT_TRUE(uTheme == Script::Token::CalcHash("Meadow") || uTheme == Script::Token::CalcHash("Mars"));
    EXPECT_EQ(MatchSpec::GetRoundFriction(0), uTheme == Script::Token::CalcHash("Meadow") ? 0.5f : 0.75f);
}

// A colour of 255 leaves the choice to the list. Forts rounds have two sides, so slots 0, 1, 2
// take colours 0, 1, 0.
TEST_F(Build, ColoursFollowTheRoundTypeAndComputerTeamsAlwaysTakeAFreeOne)
{
    UMP::SetRoundType(kRoundType_Forts);
    UMP::AddTeam(Team("A", 255));
    UMP::AddTeam(Team("B", 255));
    UMP::AddTeam(Team("C", 255));
    EXPECT_EQ(g_MatchTeamData.Teams[2].GetColourIndex(), 0) << "slot 2 modulo 2";
    UMP::ClearTeams();
    UMP::SetRoundType(kRoundType_DeathMatch);
    UMP::AddTeam(Team("A", 1));
    // The computer team asks for colour 1, which the human team already holds, and gets 0, the
    // first free one. The last argument, 2, comes back as the second word of the slot's stable
    // token, where a computer stable keeps its index.
    UMP::AddAITeam(Team("Cpu", 1), "Veteran", UserDataTokenWords().uSecond, 2);
    EXPECT_EQ(g_MatchTeamData.Teams[1].GetColourIndex(), 0);
    EXPECT_TRUE(UMP::IsSlotAI(1));
    EXPECT_EQ(g_MatchTeamData.Teams[1].GetStableToken().uSecond, 2u);
    UMP::AddTeam(Team("Cpu2", 255));
    EXPECT_FALSE(UMP::IsSlotAI(2)) << "AddTeam makes a human team";
    UMP::AddTeam(Team("D", 255));
    AssertCatcher reports;
    // The four slots are taken, so a fifth team is refused: the call returns false and the count
    // stays at four.
    EXPECT_FALSE(UMP::AddTeam(Team("E", 255)));
    EXPECT_EQ(g_MatchTeamData.NumTeams, 4);
}

// Forts rounds are not drawn: every round takes the second Theme group,
// and a build with a single one takes that one rather than reading past
// the end. Each row: the Theme groups loaded, the theme every round takes.
TEST_F(Build, FortsRoundsTakeTheSecondThemeOrTheOnlyOne)
{
    struct Case
    {
        const char* pszGroups;
        const char* pszTheme;
    } const cases[] = {
        {c_Groups, "Mars"},
        {"Groups = { Meadow = { Type = \"Theme\"; Theme = { Physics = { Friction = 0.5; GravityFactor = -300.0;"
         " Restitution = 0.25; } } } }",
         "Meadow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszTheme);
        // The groups the fixture read give way to the row's.
        pGroups->Release();
        // The new manager is kept in the fixture's member, so that TearDown, or the next row,
        // releases it in the same way as the first.
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        // The row holds a plain pointer, whose sizeof is not the length of the text; the string
        // supplies the length.
        const std::string text = c.pszGroups;
        Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "groups");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("test:/", pRoot);
        pRoot->Release();
        MatchSpec::ResetForTests();
        UMP::ClearTeams();
        UMP::SetRoundType(kRoundType_Forts);
        AssertCatcher reports;
        BuildWith({0, 1});
        // The theme must be the same in each round, which a single round could not show. Two
        // alliances and two wins give three.
        ASSERT_GT(MatchSpec::GetNumRounds(), 1u);
        for (uint32_t r = 0; r < MatchSpec::GetNumRounds(); ++r)
            EXPECT_EQ(MatchSpec::GetRoundThemeHash(r), Script::Token::CalcHash(c.pszTheme)) << "round " << r;
        // The fixture's short scheme reports its missing values; the theme
        // pick and the group table must report nothing.
        for (const std::string& report : reports.Reports())
        {
            EXPECT_EQ(report.find("ResourceGroupMan"), std::string::npos) << report;
            EXPECT_EQ(report.find("UserMatchParameters"), std::string::npos) << report;
        }
    }
}

TEST_F(Build, RemovingAGamersSlotRemovesHisGuests)
{
    // The guests are tied to their host by the gamer, not by the slot number, so both hosts need
    // an implementation of their own.
    Handle<GamerImpl> ann(new GamerImpl(nullptr, 1, "Ann", {}));
    Handle<GamerImpl> bob(new GamerImpl(nullptr, 2, "Bob", {}));
    UMP::AddGamerTeam(Gamer(ann.Get()), Team("Ann", 255));
    UMP::AddGamerTeam(Gamer(bob.Get()), Team("Bob", 255));
    UMP::AddGuestTeam(Team("AnnsGuest", 255), 3, Gamer(ann.Get()));
    UMP::AddGuestTeam(Team("BobsGuest", 255), 4, Gamer(bob.Get()));
    ASSERT_TRUE(UMP::IsSlotGuest(2));
    // Slots before: Ann, Bob, AnnsGuest, BobsGuest. Removing slot 0 also takes slot 2, and the
    // others close up, so Bob moves to 0 and BobsGuest to 1 with his peep 4.
    UMP::RemoveSlot(0);
    ASSERT_EQ(g_MatchTeamData.NumTeams, 2);
    EXPECT_EQ(UMP::GetSlotName(0), "Bob");
    EXPECT_EQ(UMP::GetSlotName(1), "BobsGuest");
    EXPECT_EQ(UMP::GetSlotGuestPeep(1), 4u);
    AssertCatcher reports;
    // Slot 2 held a team a moment ago but is now just past the end. The call reports once and
    // removes nothing.
    UMP::RemoveSlot(2);
    EXPECT_EQ(g_MatchTeamData.NumTeams, 2);
    EXPECT_EQ(reports.Count(), 1u);
}

TEST_F(Build, SchemeValuesAndEquipmentReachEveryRound)
{
    // 255 stands for endless rope: the spec gets the infinite flag, and the number of swings is
    // written as 1, not 255.
    scheme.SetNumRopeSwings(255);
    BuildWith({0, 1});
    ASSERT_EQ(MatchSpec::GetNumRounds(), 3u);
    const int32_t bazooka = EquipEnum::GetEquipFromName("Bazooka");
    const int32_t shotgun = EquipEnum::GetEquipFromName("Shotgun");
    const int32_t grenade = EquipEnum::GetEquipFromName("Grenade");
    for (uint32_t r = 0; r < 3; ++r)
    {
        EXPECT_TRUE(MatchSpec::GetRoundInfiniteRope(r));
        EXPECT_EQ(MatchSpec::GetRoundNumRopeSwings(r), 1);
        for (uint32_t t = 0; t < 2; ++t)
        {
            EXPECT_EQ(MatchSpec::GetRoundTeamEquipAmmo(r, t, bazooka), 3);
            EXPECT_EQ(MatchSpec::GetRoundTeamEquipDelay(r, t, bazooka), 1);
            EXPECT_EQ(MatchSpec::GetRoundTeamEquipAmmo(r, t, shotgun), 0) << "the scheme lacks it";
            // The scheme gives Grenade two shots, but its group is disabled, and that wins over
            // the scheme's number.
            EXPECT_EQ(MatchSpec::GetRoundTeamEquipAmmo(r, t, grenade), 0) << "disabled";
            EXPECT_EQ(MatchSpec::GetRoundTeamEquipAmmo(r, t, kEquip_Nothing), 255);
        }
        // Enabled comes from the group and not from the ammo: Shotgun is enabled with no shots at
        // all.
        EXPECT_TRUE(MatchSpec::IsRoundEquipEnabled(r, shotgun));
        EXPECT_FALSE(MatchSpec::IsRoundEquipEnabled(r, grenade));
        EXPECT_EQ(MatchSpec::GetRoundRetreatTime(r, uint32_t(shotgun)), 5) << "the scheme's retreat time";
        // An item's own retreat time goes before the scheme's 5, and it is written even though
        // Grenade is disabled.
        EXPECT_EQ(MatchSpec::GetRoundRetreatTime(r, uint32_t(grenade)), 9);
    }
}

// Each row: the round type and the teleport flag; the classes, badges and
// placement of the written grubs.
TEST_F(Build, GrubsAreWrittenForTheRoundType)
{
    struct Case
    {
        uint32_t uRoundType;
        bool bTeleport;
        const char* pszClass1;
        uint32_t uBadges, uPlacement;
    } cases[] = {
        {kRoundType_DeathMatch, false, "Heavy", 1, 1},
        {kRoundType_DeathMatch, true, "Heavy", 1, 2},
        {kRoundType_Classic, false, "Soldier", 0, 1},
    };
    for (const Case& c : cases)
    {
        // Each row is built from a fresh fixture, so a teleport flag or a locked spec does not
        // carry over from the row before.
        SetUp();
        UMP::SetRoundType(c.uRoundType);
        scheme.SetTeleportIn(c.bTeleport);
        BuildWith({0, 1});
        // Grub 1 is a Heavy with one badge in the team list. Classic rounds turn each grub into a
        // Soldier without badges, whatever the team says.
        EXPECT_EQ(MatchSpec::GetTeamGrubClass(0, 1), c.pszClass1) << c.uRoundType;
        EXPECT_EQ(MatchSpec::GetTeamGrubNumBadges(0, 0), c.uBadges);
        EXPECT_EQ(MatchSpec::GetRoundGrubPlacement(0, 1, 1), c.uPlacement);
        EXPECT_EQ(MatchSpec::GetRoundGrubHealth(0, 1, 1), 100u);
        EXPECT_EQ(MatchSpec::GetTeamGrubName(1, 1), "T11");
        // The team names no dance, so this is the one the build falls back on.
        EXPECT_EQ(MatchSpec::GetTeamVictoryDance(0), "Victory1");
        TearDown();
    }
    // The last row has already torn the fixture down, and the framework will call TearDown once
    // more, so it needs something to release.
    SetUp();
}

TEST_F(Build, OnlyADeadSpecificationIsBuilt)
{
    BuildWith({0, 1});
    AssertCatcher reports;
    // The spec is still locked from the first build. A second one is reported and leaves it alone,
    // with its state and its two teams as they were.
    UMP::BuildMatchSpec(false);
    EXPECT_TRUE(reports.Saw("g_State == kState_Dead"));
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
    EXPECT_EQ(MatchSpec::GetNumTeams(), 2u);
}

// A mission's match spec, loaded: the player's stable names its grubs
// by class, soldiers standing in, made-up names when the stable runs out.
TEST_F(Build, AMissionsGrubsTakeTheStablesNamesByClass)
{
    MatchSpecBuild::Fill(1, 4, 1, 6, false);
    const char* const classes[] = {"Heavy", "Heavy", "Scientist", "Scout"};
    for (uint32_t g = 0; g < 4; ++g)
        MatchSpec::SetTeamGrubClass(0, g, classes[g]);
    UserStableData stable;
    // The order counts: soldiers stand in for a missing class from the first to the last, so S0 is
    // used before S2.
    const char* const grubs[][2] = {{"Soldier", "S0"}, {"Heavy", "H1"}, {"Soldier", "S2"}};
    for (uint32_t u = 0; u < 3; ++u)
    {
        stable.GetGrub(u)->SetClass(grubs[u][0]);
        stable.GetGrub(u)->SetName(grubs[u][1]);
    }
    const UserDataToken token(0, UserDataToken::kNone);
    UserDataCache::AddUser(stable, token);
    UserTeamData team = Team("Mine", 0);
    UserTeamAppearance looks;
    looks.m_FortGID = "MyFort";
    team.SetAppearance(looks);
    UMP::AddTeam(team);
    // The generator knows the one name Zed, so a made-up name can be told from a stable's. It is
    // shared just for the call that needs it.
    QorPtr<GrubNameGenerator> pNames = new GrubNameGenerator;
    ASSERT_TRUE(pNames->Init("Zed", 1));
    GrubNameGenerator::SetShared(pNames.Get());
    UMP::WriteSinglePlayerGrubNames(0);
    GrubNameGenerator::ReleaseShared();
    // This fixture does not empty the stables cache, so the test takes its entry out again.
    UserDataCache::RemoveUser(token);
    // Each stable grub is used once. The first Heavy takes H1; the second finds no Heavy left and
    // takes the soldier S0. The Scientist has no match and takes S2. For the Scout nobody is left,
    // so the generator names him Zed.
    const char* const names[] = {"H1", "S0", "S2", "Zed"};
    for (uint32_t g = 0; g < 4; ++g)
        EXPECT_EQ(MatchSpec::GetTeamGrubName(0, g), names[g]) << g;
    EXPECT_EQ(MatchSpec::GetTeamName(0), "Mine");
    EXPECT_EQ(MatchSpec::GetTeamFort(0), "MyFort");

    // Now the match team's own grubs are written over the names from the stable. The team has
    // Mine0 and Mine1, so grub 1 changes from S0 to Mine1, while grubs 2 and 3 are not touched.
    UMP::WriteSinglePlayerTeam();
    EXPECT_EQ(MatchSpec::GetTeamGrubName(0, 1), "Mine1");
    EXPECT_EQ(MatchSpec::GetTeamGrubClass(0, 1), "Heavy");
    EXPECT_EQ(MatchSpec::GetTeamGrubName(0, 2), "S2") << "the team has two grubs";
}
} // namespace UserMatchParametersTest
