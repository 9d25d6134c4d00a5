// The match spec record: accessors and their checks, derived
// queries, states and team colours.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MatchSpecTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Match/RoundWorldLinks.h"
#include "grubs/Match/TurnLinks.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/framework/SeamAudit.h"
#include "landscape/BaseLandscape.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"

using namespace MatchSpec;
using MatchSpecRecordTest = MatchSpecTest::Fixture;

namespace
{
// A locked-in-progress match of two teams of two grubs, one round.
void SmallMatch(uint32_t Teams = 2)
{
    // The setters need this order: the state moves first, then each count before the elements it
    // makes room for. The match is left open; a test that wants a live round calls LockMatch and
    // OpenRound itself.
    Begin();
    OpenMatch();
    SetNumTeams(Teams);
    // One alliance for each team, with alliance t holding only team t, so no two teams are allied
    // unless a test changes that.
    SetNumAlliances(Teams);
    for (uint32_t t = 0; t < Teams; ++t)
    {
        SetTeamNumGrubs(t, 2);
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    SetNumRounds(1);
    // Comes last because it fills the rounds from the counts set above: each round gets its teams
    // and their equipment entries.
    InitRoundEquipment();
}
} // namespace

// Each row: an operation that must report exactly the text (or nothing)
// and touch nothing outside its list.
TEST_F(MatchSpecRecordTest, BadIndicesAndCountsReportAndTouchNothing)
{
    SmallMatch();
    // Taken once and compared after each row, so a row that does change something has to undo it.
    const std::string before = MatchSpecTest::DescribeLive();
    const struct
    {
        const char* pszWhat;
        std::function<void()> Op;
        const char* pszAssert; // null: none
    } aCases[] = {
        {"16 grubs", [] { SetTeamNumGrubs(0, 16); SetTeamNumGrubs(0, 2); }, nullptr},
        {"17 grubs", [] { SetTeamNumGrubs(0, 17); }, "Count <= size"},
        {"badge slot equal to the count", [] { EXPECT_STREQ(GetTeamGrubBadge(0, 0, 0), ""); }, "Index < m_Count"},
        {"team equal to the count", [] { SetTeamFort(2, "Fort"); }, "Index < m_Count"},
        {"grub of a team past the end", [] { EXPECT_STREQ(GetTeamGrubName(7, 0), ""); }, "Index < m_Count"},
        {"five alliances", [] { SetNumAlliances(5); }, "Count <= size"},
        {"alliance slot", [] { EXPECT_EQ(GetAllianceTeam(0, 1), 0u); }, "Index < m_Count"},
        {"round past the end", [] { SetRoundTurnTime(1, 30); }, "Index < m_Count"},
        {"current round before any opened", [] { EXPECT_EQ(GetCurrentRoundTurnTime(), 0u); }, "Index < m_Count"},
        {"round grub", [] { EXPECT_EQ(GetRoundGrubHealth(0, 0, 2), 0u); }, "Index < m_Count"},
        {"retreat slot 61", [] { EXPECT_EQ(GetRoundRetreatTime(0, 61), 0u); }, "Index < m_Count"},
        {"too many round grubs", [] { SetRoundTeamNumGrubs(0, 1, 3); },
         "NumGrubs <= g_Ms.m_Match.Teams[TeamIndex].Grubs.GetCount()"},
        {"17 round grubs", [] { SetRoundTeamNumGrubs(0, 1, 17); },
         "NumGrubs <= g_Ms.m_Match.Teams[TeamIndex].Grubs.GetCount()"},
        {"script slot past the next", [] { SetScript(3, "x"); }, "Index < m_Count"},
        {"seven mines", [] { SetActiveRoundNumMines(7); }, "Count <= size"},
        {"live grub", [] { EXPECT_EQ(GetActiveRoundGrubPlacement(0, 0), 0u); }, "Index < m_Count"},
        {"match flag 11", [] { ClearMatchFlag(11); }, "Index < m_Count"},
        {"team colour of a team equal to the count", [] { EXPECT_EQ(GetTeamColourNum(2), 1u); }, "Index < m_Count"},
    };
    for (const auto& c : aCases)
    {
        // A new catcher for each row starts the count at zero, so a report can only come from that
        // row's operation.
        AssertCatcher asserts;
        c.Op();
        if (c.pszAssert)
        {
            // One bad call must give exactly one report: a second would mean that the code went on
            // to use the bad index.
            EXPECT_EQ(asserts.Count(), 1u) << c.pszWhat;
            EXPECT_TRUE(asserts.Saw(c.pszAssert)) << c.pszWhat;
        }
        else
            EXPECT_EQ(asserts.Count(), 0u) << c.pszWhat;
        // Also run for rows that only read, so a getter that changes the record on a bad index is
        // caught as well.
        EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), before)) << c.pszWhat;
    }
}

TEST_F(MatchSpecRecordTest, NamesAlliancesAndColourQueries)
{
    SmallMatch(3);
    SetTeamName(0, "FEText.DemoTeam1");
    EXPECT_TRUE(GetTeamNameIsTextId(0));
    SetTeamGrubTextName(0, 1, "Gui.Key");
    EXPECT_TRUE(GetTeamGrubNameIsTextId(0, 1));
    // Setting a plain name over a text key must also drop the mark that says the name is a key, or
    // "Boggy" would be looked up as one.
    SetTeamGrubName(0, 1, "Boggy");
    EXPECT_FALSE(GetTeamGrubNameIsTextId(0, 1));
    EXPECT_STREQ(GetTeamGrubDisplayName(0, 1), "Boggy");
    // Without a text table a key displays as itself.
    EXPECT_STREQ(GetTeamDisplayName(0), "FEText.DemoTeam1");

    SetTeamCpuCharacter(1, "Sly");
    SetTeamColourIndex(0, 3);
    // Teams 1 and 2 share colour 2 on purpose: the search below must then return the lower team,
    // 1. Colour 0 belongs to no team and gives -1.
    SetTeamColourIndex(1, 2);
    SetTeamColourIndex(2, 2);
    EXPECT_TRUE(IsTeamCpu(1));
    EXPECT_FALSE(IsTeamCpu(0));
    EXPECT_EQ(FindTeamByColour(2), 1);
    EXPECT_EQ(FindTeamByColour(0), -1);
    EXPECT_TRUE(IsTeamColourUsed(3));
    // The number is one above the colour index: team 1 has colour 2, so 3 is expected.
    EXPECT_EQ(GetTeamColourNum(1), 3u);
    uint8_t aRgba[4] = {};
    GetTeamColourDark(0, aRgba);
    // Team 0 has colour 3, whose dark shade starts with 44 in the table that the team colour test
    // spells out.
    EXPECT_EQ(aRgba[0], 44);

    // Alliance 0: teams 0 and 1; alliance 1: team 2 and team 0 again;
    // alliance 2: no teams.
    SetNumAlliances(3);
    SetAllianceNumTeams(0, 2);
    SetAllianceTeam(0, 0, 0);
    SetAllianceTeam(0, 1, 1);
    SetAllianceNumTeams(1, 2);
    SetAllianceTeam(1, 0, 2);
    SetAllianceTeam(1, 1, 0);
    SetAllianceNumTeams(2, 0);
    // Created after the setup, so the zero expected below covers the queries alone, including the
    // one with team 4 of only three teams.
    AssertCatcher asserts;
    EXPECT_EQ(GetTeamAlliance(0), 0); // the lower-numbered alliance
    EXPECT_TRUE(AreTeamsAllied(0, 1));
    EXPECT_FALSE(AreTeamsAllied(1, 2));
    EXPECT_FALSE(AreTeamsAllied(0, 4)); // no lookup at all
    // Team 0 is human and team 1 was given a CPU character, so alliance 0 has a human team without
    // being all human. The empty alliance 2 is the edge case: "all human" holds for no teams at
    // all, "has a human" does not.
    EXPECT_TRUE(AllianceHasHumanTeam(0));
    EXPECT_FALSE(IsAllianceAllHuman(0));
    EXPECT_TRUE(IsAllianceAllHuman(2));
    EXPECT_FALSE(AllianceHasHumanTeam(2));
    EXPECT_EQ(asserts.Count(), 0u);
    // Emptying alliance 1 takes team 2 out of its only alliance, and the next line puts team 0 in
    // both slots of alliance 0. Looking up team 2 then finds nothing, which gives -1 and a report.
    SetAllianceNumTeams(1, 0);
    SetAllianceTeam(0, 1, 0);
    EXPECT_EQ(GetTeamAlliance(2), -1);
    EXPECT_TRUE(asserts.Saw("false"));

    FixedList<XString, kMaxGrubsPerTeam> classes;
    SetTeamGrubClass(0, 0, "Heavy");
    SetTeamGrubClass(0, 1, "Scout");
    GetFirstTeamGrubClasses(classes);
    // A fatal check, since the next line indexes the list. The classes come in grub order.
    ASSERT_EQ(classes.GetCount(), 2u);
    EXPECT_STREQ(classes[1], "Scout");
}

TEST_F(MatchSpecRecordTest, RoundsEquipmentAndTheLiveRound)
{
    Begin();
    OpenMatch();
    SetNumTeams(3);
    for (uint32_t t = 0; t < 3; ++t)
        SetTeamNumGrubs(t, 4);
    SetNumRounds(5);
    // Ammunition set before is left as it is.
    g_Ms.m_Match.Rounds[4].Teams.SetCount(1);
    g_Ms.m_Match.Rounds[4].Teams[0].Equipment.SetCount(1);
    g_Ms.m_Match.Rounds[4].Teams[0].Equipment[0].Ammo = 9;
    InitRoundEquipment();
    for (uint32_t r = 0; r < 5; ++r)
    {
        // The counts are fatal checks because the loops below index up to them.
        ASSERT_EQ(GetRoundNumTeams(r), 3u);
        EXPECT_EQ(g_Ms.m_Match.Rounds[r].RetreatTimes.GetCount(), 61u);
        for (uint32_t t = 0; t < 3; ++t)
        {
            ASSERT_EQ(g_Ms.m_Match.Rounds[r].Teams[t].Equipment.GetCount(), 61u);
            for (int32_t e = 0; e < kEquip_Max; ++e)
                EXPECT_STREQ(g_Ms.m_Match.Rounds[r].Teams[t].Equipment[static_cast<uint32_t>(e)].Name,
                             EquipEnum::GetEquipName(e));
        }
    }
    // The entry was given 9 before the fill; the fill supplied its name and the missing entries
    // around it.
    EXPECT_EQ(g_Ms.m_Match.Rounds[4].Teams[0].Equipment[0].Ammo, 9);

    // Names match without regard to case; an id of no entry changes nothing.
    g_Ms.m_Match.Rounds[0].Teams[1].Equipment[kEquip_Mine].Name = "MINE";
    // The entry was renamed to capitals just above, so the ammunition of 4 and the delay of 2
    // arrive only if the lookup ignores case.
    SetRoundTeamEquip(0, 1, kEquip_Mine, 4, 2, true);
    EXPECT_EQ(GetRoundTeamEquipAmmo(0, 1, kEquip_Mine), 4);
    EXPECT_EQ(GetRoundTeamEquipDelay(0, 1, kEquip_Mine), 2);
    SetRoundTeamEquip(0, 0, kEquip_SentryGun, 2, 0, true);
    EXPECT_TRUE(IsRoundEquipEnabled(0, kEquip_SentryGun));
    EXPECT_FALSE(IsRoundEquipEnabled(0, kEquip_Mine));
    // The entries run from 0 to 60, so 61 is the first id without one: reading it gives 0.
    EXPECT_EQ(GetRoundTeamEquipAmmo(0, 0, 61), 0);
    SetRoundTeamEquip(0, 0, 61, 5, 5, true);

    AssertCatcher asserts;
    SetRoundNumRopeSwings(0, 0);
    EXPECT_TRUE(asserts.Saw("(NumRopeSwings > 0) && \"Number of rope swings is decremented each usage so must be "
                            "greater then 0 to start\""));
    // The zero is reported but still stored; the check warns and does not refuse.
    EXPECT_EQ(GetRoundNumRopeSwings(0), 0u);
    asserts.Clear();

    SetRoundTeamNumGrubs(0, 0, 3);
    // Grub 1 gets no health and so adds 0 to the total: 100 + 0 + 50 = 150.
    SetRoundGrubHealth(0, 0, 0, 100);
    SetRoundGrubHealth(0, 0, 2, 50);
    EXPECT_EQ(GetRoundTeamHealthTotal(0, 0), 150u);
    SetRoundGrubPosition(0, 0, 1, {3.0f, 4.0f});
    EXPECT_FALSE(IsRoundGrubPositionUnset(0, 0, 1));
    ClearRoundGrubPosition(0, 0, 1);
    EXPECT_TRUE(IsRoundGrubPositionUnset(0, 0, 1));
    // A cleared position still reads as zero, but reading it is reported, so callers ask
    // IsRoundGrubPositionUnset first.
    EXPECT_EQ(GetRoundGrubPosition(0, 0, 1).x, 0.0f);
    EXPECT_TRUE(asserts.Saw("g_Ms.m_Match.Rounds[RoundIndex].Teams[TeamIndex].Grubs[UnitIndex].HasPosition.Get()"));
    asserts.Clear();

    // Live round: placement 0 keeps a position, 1 and 2 clear it.
    SetActiveRoundNumTeams(1);
    SetActiveRoundTeamNumGrubs(0, 3);
    for (uint32_t Placement = 0; Placement < 3; ++Placement)
    {
        // The position goes in before the placement, so that the placement has something to keep
        // or clear.
        SetActiveRoundGrubPosition(0, Placement, {1.0f, 2.0f});
        SetActiveRoundGrubPlacement(0, Placement, Placement);
        EXPECT_EQ(IsActiveRoundGrubPositionSet(0, Placement), Placement == 0) << Placement;
        EXPECT_EQ(GetActiveRoundGrubPlacement(0, Placement), Placement);
    }
    // Setting the number of sentry guns also sizes the list of their alliances, and magnets do the
    // same for their polarities. The lists run side by side by index and must stay equally long.
    SetActiveRoundNumSentryGuns(2);
    EXPECT_EQ(GetActiveRoundSentryGunList(), 2u);
    EXPECT_EQ(g_Ms.m_Round.SentryGunAlliances.GetCount(), 2u);
    SetActiveRoundNumMagnets(3);
    EXPECT_EQ(g_Ms.m_Round.MagnetPolarities.GetCount(), 3u);
    // Covers the whole live round part since the last Clear, before the call below provokes a
    // report on purpose.
    EXPECT_EQ(asserts.Count(), 0u);
    SetActiveRoundNumMines(7);
    EXPECT_TRUE(asserts.Saw("Count <= size"));
    // The refused count of 7 leaves the list empty and is not cut down to the limit.
    EXPECT_EQ(GetActiveRoundMineList(), 0u);
}

// The random land objects' lists, once the match unit's links are in,
// are the live round's: what the manager writes through its hooks is what
// the match spec holds, a byte list counts with its positions, and taking
// the links back leaves the manager's own record again.
TEST_F(MatchSpecRecordTest, TheRandomLandObjectsListsAreTheLiveRounds)
{
    SmallMatch();
    RoundWorldLinks::Install(true);
    RandomLandObjectHooks& rHooks = RandomLandObjectMan::GetHooks();
    // Two mines are made so that the write goes to index 1, which would expose a hook that ignores
    // its index.
    rHooks.SetListCount(LandObjectList::Mines, 2);
    const float afMine[2] = {12.0f, 34.0f};
    rHooks.SetPosition(LandObjectList::Mines, 1, afMine);
    rHooks.SetListCount(LandObjectList::Magnets, 3);
    // No count is set for the polarities: the 3 magnets above already made that list 3 long, so
    // index 2 is its last element.
    rHooks.SetByte(LandObjectList::MagnetPolarities, 2, 1);
    rHooks.SetListCount(LandObjectList::PhysicsAngles, 1);
    rHooks.SetAngle(0, 0.5f);
    EXPECT_EQ(GetActiveRoundMineList(), 2u);
    EXPECT_EQ(GetActiveRoundMinePosition(1).x, 12.0f);
    EXPECT_EQ(GetActiveRoundMinePosition(1).y, 34.0f);
    EXPECT_EQ(rHooks.GetListCount(LandObjectList::MagnetPolarities), 3u);
    EXPECT_EQ(GetActiveRoundMagnetPolarity(2), 1u);
    EXPECT_EQ(GetActiveRoundPhysicsObjectRotation(0), 0.5f);
    // The other direction: the match spec writes the barrel and the hook reads it back.
    float afRead[2] = {};
    SetActiveRoundNumBarrels(1);
    SetActiveRoundBarrelPosition(0, {5.0f, 6.0f});
    rHooks.GetPosition(LandObjectList::Barrels, 0, afRead);
    EXPECT_EQ(afRead[0], 5.0f);
    EXPECT_EQ(afRead[1], 6.0f);
    EXPECT_EQ(rHooks.GetAngle(0), 0.5f);
    RoundWorldLinks::Install(false);
    const RandomLandObjectHooks defaults;
    // The hooks are plain members that can be compared, so equality with a default record shows
    // that the links were taken out.
    EXPECT_EQ(RandomLandObjectMan::GetHooks().GetListCount, defaults.GetListCount);
    EXPECT_EQ(RandomLandObjectMan::GetHooks().SetAngle, defaults.SetAngle);
}

namespace
{
// One move of the state walk: the call to make, the state and round index expected after it, and
// the exact text of its single report, or null when it must be silent.
struct Step
{
    const char* pszOp;
    void (*pfnOp)();
    eState After;
    int32_t RoundAfter;
    const char* pszAssert;
};

// The rows form one continuous walk in which each starts where the row before ended, so they
// cannot be reordered or run alone. A call from a wrong state is reported but still carried out:
// the second OpenRound moves the index from 0 to 1. Rewinding takes 1 back to 0, so the next
// OpenRound gives 1 again. Restart and Begin set the index to -1, while End and Kill leave it as
// it was.
const Step kSteps[] = {
    {"Begin", Begin, kState_Init, -1, nullptr},
    {"OpenMatch", OpenMatch, kState_Match_Open, -1, nullptr},
    {"SyncMatch", SyncMatch, kState_Match_Sync, -1, nullptr},
    {"LockMatch from sync", LockMatch, kState_Match_Lock, -1, nullptr},
    {"OpenRound", OpenRound, kState_Round_Open, 0, nullptr},
    {"OpenRound twice", OpenRound, kState_Round_Open, 1,
     "(g_State == kState_Match_Lock) || (g_State == kState_Round_Lock)"},
    {"SyncRound", SyncRound, kState_Round_Sync, 1, nullptr},
    {"LockRound", LockRound, kState_Round_Lock, 1, nullptr},
    {"RewindRound", RewindRound, kState_Round_Lock, 0, nullptr},
    {"OpenRound after a rewind", OpenRound, kState_Round_Open, 1, nullptr},
    {"LockRound", LockRound, kState_Round_Lock, 1, nullptr},
    {"OpenRound", OpenRound, kState_Round_Open, 2, nullptr},
    {"LockRound", LockRound, kState_Round_Lock, 2, nullptr},
    {"OpenRound into round 3", OpenRound, kState_Round_Open, 3, nullptr},
    {"Restart during round 3", Restart, kState_Match_Lock, -1, nullptr},
    {"OpenRound after a restart", OpenRound, kState_Round_Open, 0, nullptr},
    {"Begin while a round runs", Begin, kState_Init, -1, "g_State == kState_Dead"},
    {"LockMatch from init", LockMatch, kState_Match_Lock, -1,
     "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)"},
    {"OpenRound", OpenRound, kState_Round_Open, 0, nullptr},
    {"LockRound", LockRound, kState_Round_Lock, 0, nullptr},
    {"OpenFinal", OpenFinal, kState_Final_Open, 0, nullptr},
    {"SyncFinal", SyncFinal, kState_Final_Sync, 0, nullptr},
    {"End", End, kState_Dead, 0, nullptr},
    {"End when dead", End, kState_Dead, 0, "(g_State == kState_Final_Open) || (g_State == kState_Final_Sync)"},
    {"OpenMatch when dead", OpenMatch, kState_Match_Open, 0, "g_State == kState_Init"},
    {"SyncRound from match open", SyncRound, kState_Round_Sync, 0, "g_State == kState_Round_Open"},
    {"Kill", Kill, kState_Dead, 0, nullptr},
};
} // namespace

TEST_F(MatchSpecRecordTest, StatesMoveAsTheTableSays)
{
    // The walk assumes this starting point: dead, with no round.
    EXPECT_FALSE(IsActive());
    EXPECT_EQ(GetState(), kState_Dead);
    EXPECT_EQ(GetCurrentRoundIndex(), -1);
    for (const Step& s : kSteps)
    {
        AssertCatcher asserts;
        s.pfnOp();
        EXPECT_EQ(GetState(), s.After) << s.pszOp;
        EXPECT_EQ(GetCurrentRoundIndex(), s.RoundAfter) << s.pszOp;
        // Every state other than dead counts as active.
        EXPECT_EQ(IsActive(), s.After != kState_Dead) << s.pszOp;
        if (s.pszAssert)
        {
            EXPECT_EQ(asserts.Count(), 1u) << s.pszOp;
            // Compares the whole expression, where Saw would only look for it. The empty case is
            // handled first because indexing an empty list is undefined.
            EXPECT_EQ(asserts.Expressions().empty() ? "" : asserts.Expressions()[0], s.pszAssert) << s.pszOp;
        }
        else
            EXPECT_EQ(asserts.Count(), 0u) << s.pszOp;
    }
    // The walk ends in Kill, and the flags still have their full length.
    EXPECT_EQ(g_Ms.m_Match.MatchFlags.GetCount(), 11u);
}

TEST(TeamColoursTest, TablesByteForByteAndTheWhiteFallback)
{
    // In each of these tables the fifth row is the white fallback, used for an index that has no
    // colour of its own.
    const uint8_t kMain[5][4] = {
        {255, 90, 90, 255}, {64, 100, 255, 255}, {255, 225, 0, 255}, {87, 192, 14, 255}, {255, 255, 255, 255}};
    const uint8_t kLight[5][4] = {
        {246, 149, 143, 255}, {114, 194, 243, 255}, {254, 233, 73, 255}, {132, 252, 63, 255}, {255, 255, 255, 255}};
    const uint8_t kDark[5][4] = {
        {213, 76, 62, 255}, {65, 148, 226, 255}, {208, 142, 7, 255}, {44, 146, 2, 255}, {255, 255, 255, 255}};
    const float kPanel[5][4] = {
        {2.0f, 0.5f, 0.5f, 1.0f}, {0.4f, 0.65f, 2.0f, 1.0f}, {1.25f, 1.0f, 0.2f, 1.0f}, {0.5f, 2.0f, 0.5f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f}};
    const float kBar[5][4] = {
        {1.5f, 0.25f, 0.0f, 1.0f}, {0.2f, 0.6f, 1.6f, 1.0f}, {1.5f, 1.2f, 0.0f, 1.0f}, {0.2f, 1.5f, 0.1f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f}};
    // The fallback row answers with number 1, the same as colour 0.
    const uint32_t kNum[5] = {1, 2, 3, 4, 1};
    // Covers the four real colours, the first index past them and one far beyond.
    for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 200u})
    {
        // Indices 0 to 3 use their own row and the others share row 4, so 200 is expected to give
        // the same as 4.
        const uint32_t Row = i < 4 ? i : 4;
        AssertCatcher asserts;
        EXPECT_EQ(std::memcmp(TeamColours::GetColour(i), kMain[Row], 4), 0) << i;
        EXPECT_EQ(std::memcmp(TeamColours::GetColourLight(i), kLight[Row], 4), 0) << i;
        EXPECT_EQ(std::memcmp(TeamColours::GetColourDark(i), kDark[Row], 4), 0) << i;
        // Four floats are 16 bytes; comparing them as memory asks for identical bits, with no
        // tolerance.
        EXPECT_EQ(std::memcmp(TeamColours::GetPanelTint(i), kPanel[Row], 16), 0) << i;
        EXPECT_EQ(std::memcmp(TeamColours::GetBarTint(i), kBar[Row], 16), 0) << i;
        EXPECT_EQ(TeamColours::GetColourNum(i), kNum[Row]) << i;
        // Each of the six lookups above checks its own index, so a bad one gives six reports and a
        // good one none.
        EXPECT_EQ(asserts.Count(), i < 4 ? 0u : 6u) << i;
        EXPECT_EQ(asserts.Saw("uTeamColourIndex < kTeamColourCount"), i >= 4);
    }
}

namespace
{
// The story engine as a physics object's explosion sees it: what was
// opened, the words in order, one story closed.
class RecordingStories : public StoryHooks
{
public:
    // No helper object is needed: the overrides ignore the pointer they are handed, so null will
    // do.
    StoryHelper* GetHelper() override { return nullptr; }
    void Open(StoryHelper*, StoryId Base) override { m_Opened.push_back(Base); }
    void AppendWords(StoryHelper*, const char* pszWords) override { m_Words.push_back(pszWords); }
    // A fixed id that the test can recognise when it comes back out of MakeExplosionStory.
    StoryId Close(StoryHelper*) override { return 42; }

    std::vector<StoryId> m_Opened;
    std::vector<std::string> m_Words;
};

// Describes itself through whichever story hooks are set at the time, so its words land in the
// same recorded list as the others and show their order.
class SourceObject : public PhysicalEntity
{
public:
    void DescribeAsSource(StoryHelper* pHelper) override { GetStoryHooks().AppendWords(pHelper, "Source Crate"); }
};
} // namespace

// The background's questions at a theme change take the live round's
// terrain settings to the landscape (without a round or a landscape
// nothing changes), and a burst fire object's explosion gets the turn's
// story (none without turn statistics) with the object as source and its
// name; the theme manager reads the match while the links are in.
TEST_F(MatchSpecRecordTest, TheLandscapeAndTheExplosionsOfObjectsReadTheRound)
{
    BaseLandscape land;
    SmallMatch();
    RoundWorldLinks::Install(true);
    BackgroundHooks& rBackground = BackgroundMan::GetHooks();
    // The match is open but has no round yet, so the landscape must keep its settings.
    rBackground.PassRoundSettingsToLandscape();
    EXPECT_FALSE(land.IsIndestructible());
    EXPECT_FALSE(land.IsSolidOutside());
    EXPECT_FALSE(rBackground.IsCavern());

    LockMatch();
    OpenRound();
    // The two settings always get opposite values, so mixing them up would fail, and the second
    // pass shows that each can be turned off as well as on.
    for (const bool b : {true, false})
    {
        SetActiveRoundIndestructibleTerrain(b);
        SetActiveRoundSolidOutsideMap(!b);
        rBackground.PassRoundSettingsToLandscape();
        EXPECT_EQ(land.IsIndestructible(), b);
        EXPECT_EQ(land.IsSolidOutside(), !b);
    }

    RecordingStories stories;
    // The recorder is a local object, so the earlier hooks are kept here and put back before it
    // goes out of scope.
    StoryHooks* pBefore = SetStoryHooks(&stories);
    SourceObject object;
    EXPECT_EQ(PhysicsObject::GetHooks().MakeExplosionStory(&object, "OilDrum"), 42u);
    // Without a source object the story is still made, with the payload words alone.
    EXPECT_EQ(PhysicsObject::GetHooks().MakeExplosionStory(nullptr, "Crate"), 42u);
    SetStoryHooks(pBefore);
    // One story was opened for each of the two calls, both with the id whose bits are all set as
    // their base.
    EXPECT_EQ(stories.m_Opened, (std::vector<StoryId>{StoryId(~0u), StoryId(~0u)}));
    // The source comes before the payload in the first story. The second adds a single entry,
    // since it had no source to describe.
    EXPECT_EQ(stories.m_Words, (std::vector<std::string>{"Source Crate", "Payload OilDrum", "Payload Crate"}));

    // Looks a seam up by name in the audit list; a name that is not listed counts as not
    // installed.
    const auto Installed = [](const char* pszName) {
        for (const SeamAudit::Seam& rSeam : SeamAudit::GetSeams())
            if (rSeam.m_Name == pszName)
                return rSeam.m_bInstalled;
        return false;
    };
    EXPECT_TRUE(Installed("ThemeMatchSeam"));
    // Taking the links out must restore the default hooks of the physics objects and the
    // background and clear the seam's mark.
    RoundWorldLinks::Install(false);
    EXPECT_FALSE(Installed("ThemeMatchSeam"));
    const PhysicsObjectHooks objectDefaults;
    EXPECT_EQ(PhysicsObject::GetHooks().MakeExplosionStory, objectDefaults.MakeExplosionStory);
    const BackgroundHooks backgroundDefaults;
    EXPECT_EQ(BackgroundMan::GetHooks().PassRoundSettingsToLandscape, backgroundDefaults.PassRoundSettingsToLandscape);
    EXPECT_EQ(BackgroundMan::GetHooks().IsCavern, backgroundDefaults.IsCavern);
}

// The cameras start a round at the round's own zoom while the turn links
// are in; before a round, and once they are out, at the middle one.
TEST_F(MatchSpecRecordTest, TheCamerasStartARoundAtItsZoom)
{
    SmallMatch();
    TurnLinks::Install(true);
    // The links are in but no round is open, so the answer is the middle zoom, 1.
    EXPECT_EQ(GetCameraManHooks().GetRoundStartZoom(), 1u);
    LockMatch();
    OpenRound();
    EXPECT_EQ(GetCameraManHooks().GetRoundStartZoom(), GetCurrentRoundCameraStartZoom());
    // Pins the value as well: the round's own zoom is 0 here, different from the middle one, so
    // the equality above cannot hold by falling back to 1.
    EXPECT_EQ(GetCameraManHooks().GetRoundStartZoom(), 0u);
    // Changes the zoom of the round already running; the hook reads it at each call, so the new
    // value shows at once.
    SetRoundCameraStartZoomMid(0);
    EXPECT_EQ(GetCameraManHooks().GetRoundStartZoom(), 1u);
    TurnLinks::Install(false);
    CameraManHooks defaults;
    EXPECT_EQ(GetCameraManHooks().GetRoundStartZoom(), defaults.GetRoundStartZoom());
}

// The turn links answer the screen effects themselves and leave the crates
// to whoever installed world hooks before them: a payload manager's crate
// count and drops still reach it with the links in, and its hooks are back
// on top once they are out.
TEST(TurnLinksTest, TheCratesOfHooksInstalledBeforeStillAnswer)
{
    // Stands in for a payload manager. SpawnRandomPayloads records the kind once for each crate
    // asked for, so kind 1 with a count of 2 is stored as {1, 1}.
    struct CrateWorld : TurnWorldHooks
    {
        std::vector<uint32_t> Drops;
        uint32_t CountCrates() override { return 3; }
        bool AnyWeaponInCrates() override { return true; }
        bool AnyUtilityInCrates() override { return true; }
        void SpawnRandomPayloads(uint32_t uKind, uint32_t uCount) override { Drops.insert(Drops.end(), uCount, uKind); }
    } crates;
    // Must be set before the turn links go in, because the links pass crate questions on to the
    // hooks they find at that moment.
    TurnWorldHooks* pBefore = SetTurnWorldHooks(&crates);
    TurnLinks::Install(true);
    TurnWorldHooks& rWorld = GetTurnWorldHooks();
    // The links put hooks of their own on top, so the crate answers below have been forwarded and
    // do not come from a direct call.
    EXPECT_NE(&rWorld, &crates);
    EXPECT_EQ(rWorld.CountCrates(), 3u);
    EXPECT_TRUE(rWorld.AnyWeaponInCrates());
    EXPECT_TRUE(rWorld.AnyUtilityInCrates());
    rWorld.SpawnRandomPayloads(1, 2);
    EXPECT_EQ(crates.Drops, (std::vector<uint32_t>{1, 1}));
    TurnLinks::Install(false);
    // Taking the links out must put back the very object that was there before them, not merely an
    // equal one.
    EXPECT_EQ(&GetTurnWorldHooks(), &crates);
    // The crate object is local, so the hooks from before the test return before it is destroyed.
    SetTurnWorldHooks(pBefore);
}
