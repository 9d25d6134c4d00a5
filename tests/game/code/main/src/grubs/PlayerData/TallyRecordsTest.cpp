// The tally records: equipment items to tally items, the weapon test, the
// merges by kind, the event counters, and the class helpers over a live
// match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grubs/PlayerData/TallyClasses.h"
#include "grubs/PlayerData/TallyRecords.h"
#include "support/AssertCatcher.h"
#include "support/TallyMatch.h"

TEST(TallyRecords, EquipmentItemsMapToTallyItemsWithoutThePaddings)
{
    // The offset shifts wherever numbers drop out. 16 gives 18, but with 17 and 18 mapped to 0, 19
    // gives 19; after 45 the item is one less than the number, and after 47 two less. Numbers
    // outside the range, such as -1 and 61, give 0 as well.
    const struct
    {
        int32_t nEquip;
        uint32_t uItem;
    } cases[] = {{0, 0},   {1, 3},   {16, 18}, {17, 0},  {18, 0},  {19, 19}, {44, 44}, {45, 0},
                 {46, 45}, {47, 0},  {48, 46}, {57, 55}, {59, 57}, {60, 58}, {61, 0},  {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ToTallyItem(c.nEquip), c.uItem) << c.nEquip;
    std::string weapons;
    // Every item is asked, so the string also pins which ones are no weapons, among them all those
    // above 42.
    for (uint32_t i = 0; i < Tally::kNumItems; ++i)
        if (IsTallyWeapon(i))
            weapons += std::to_string(i) + " ";
    EXPECT_EQ(weapons, "3 4 5 6 7 8 9 10 11 13 14 15 16 17 18 19 20 21 23 24 26 28 29 30 42 ");

    // The teleshield counts in no team counter; the crate strike in its own.
    TeamTally team;
    team.Clear();
    // The mapping matters here: equipment 57 is item 55, while equipment 59 is item 57. Passing
    // the raw 57 would count a teleshield as a crate strike.
    team.AddItemUse(ToTallyItem(57));
    EXPECT_EQ(team.m_Values[TeamTally::kUsedCrateStrike], 0u);
    team.AddItemUse(ToTallyItem(59));
    EXPECT_EQ(team.m_Values[TeamTally::kUsedCrateStrike], 1u);
    // The sum over all positions shows that the teleshield did not land in some other counter.
    uint32_t uSum = 0;
    for (uint32_t i = 0; i < TeamTally::kNumPositions; ++i)
        uSum += team.Get(i);
    EXPECT_EQ(uSum, 1u);
}

TEST(TallyRecords, MergesAddKeepTheBestAndWeighTheAverage)
{
    GrubTally a, b;
    a.Clear();
    b.Clear();
    a.m_fEnemyDamage = 10.0f;
    a.m_TurnsPlayed = 3;
    a.m_EnemyDamageBestTurn = 40;
    a.m_ChokeStreak = 2;
    a.m_Items[5].m_EnemyDamageBestTurn = 9;
    a.m_Items[5].m_NumFired = 1;
    b.m_fEnemyDamage = 4.0f;
    b.m_TurnsPlayed = 1;
    b.m_EnemyDamageBestTurn = 30;
    b.m_EnemyKillsBestTurn = 2;
    b.m_ChokeStreak = 1;
    b.m_Items[5].m_EnemyDamageBestTurn = 12;
    b.m_Items[5].m_NumFired = 2;
    b.m_DamageTaken[4] = 5;
    // The average needs the turn count from before the merge: (10 x 3 + 4 x 1) / 4 = 8.5. With the
    // new count of 4 as its weight, the result would be wrong.
    a.Merge(b);
    EXPECT_FLOAT_EQ(a.m_fEnemyDamage, 8.5f);
    EXPECT_EQ(a.m_TurnsPlayed, 4u);
    EXPECT_EQ(a.m_EnemyDamageBestTurn, 40u);
    EXPECT_EQ(a.m_EnemyKillsBestTurn, 2u);
    // A streak in the merged record extends this one, 2 + 1 = 3; a merged streak of 0 resets it,
    // as the idle record below shows.
    EXPECT_EQ(a.m_ChokeStreak, 3u);
    // An item record follows the same rules as the grub's: the best turn is the larger of 9 and
    // 12, the shots are 1 + 2.
    EXPECT_EQ(a.m_Items[5].m_EnemyDamageBestTurn, 12u);
    EXPECT_EQ(a.m_Items[5].m_NumFired, 3u);
    EXPECT_EQ(a.GetDamageTaken(), 5u);

    // A record without played turns leaves the average; a turn without a
    // choke ends the streak.
    GrubTally idle;
    idle.Clear();
    // With no turns played, the 100 has a weight of 0: (8.5 x 4 + 100 x 0) / 4 stays 8.5.
    idle.m_fEnemyDamage = 100.0f;
    a.Merge(idle);
    EXPECT_FLOAT_EQ(a.m_fEnemyDamage, 8.5f);
    EXPECT_EQ(a.m_ChokeStreak, 0u);

    TeamTally t, u;
    t.Clear();
    u.Clear();
    // The position decides how values merge. The larger best lies once in each record, 50 in t and
    // 6 in u, so simply keeping one side would fail.
    t.Add(TeamTally::kDamageBestTurn, 50);
    t.Add(TeamTally::kRopeBest, 2);
    t.Add(TeamTally::kEnemyKills, 1);
    u.Add(TeamTally::kDamageBestTurn, 20);
    u.Add(TeamTally::kRopeBest, 6);
    u.Add(TeamTally::kEnemyKills, 2);
    t.Merge(u);
    EXPECT_EQ(t.Get(TeamTally::kDamageBestTurn), 50u);
    EXPECT_EQ(t.Get(TeamTally::kRopeBest), 6u);
    EXPECT_EQ(t.Get(TeamTally::kEnemyKills), 3u);
}

TEST(TallyRecords, DamageAndKillsCountByRelationAndItem)
{
    GrubTally g;
    g.Clear();
    g.AddDamageDealt(10, 0, Tally::kRelation_Enemy); // no item: the item record's only
    g.AddDamageDealt(20, 5, Tally::kRelation_Enemy);
    g.AddDamageDealt(7, 5, Tally::kRelation_Allied);
    // A relation of -1 belongs to no side, so the 99 is missing from the enemy and friendly sums
    // alike.
    g.AddDamageDealt(99, 5, -1);
    EXPECT_EQ(g.m_Items[0].m_EnemyDamage, 10u);
    EXPECT_EQ(g.m_EnemyDamage, 20u);
    EXPECT_EQ(g.m_EnemyDamageBestTurn, 20u);
    EXPECT_FLOAT_EQ(g.m_fEnemyDamage, 20.0f);
    EXPECT_EQ(g.m_FriendlyDamage, 7u);
    EXPECT_EQ(g.m_Items[5].m_FriendlyDamage, 7u);

    // The arguments are the item, the victim's class number, the relation and whether it drowned.
    // Class 3 is the scout, so the item's scout kills rise.
    g.AddKill(5, 3, Tally::kRelation_Enemy, true);
    // Class 2 is the heavy, but a kill within the team adds nothing to the class counters. It goes
    // to the friendly ones, which allied victims share.
    g.AddKill(5, 2, Tally::kRelation_SameTeam, true);
    EXPECT_EQ(g.m_EnemyKills, 1u);
    EXPECT_EQ(g.m_EnemyDrowned, 1u);
    EXPECT_EQ(g.m_Items[5].m_ScoutKills, 1u);
    EXPECT_EQ(g.m_Items[5].m_HeavyKills, 0u);
    EXPECT_EQ(g.m_FriendlyKills, 1u);
    EXPECT_EQ(g.m_FriendlyDrowned, 1u);

    // Out-of-range items are reported and touch nothing of the record.
    AssertCatcher catcher;
    // kNumItems is the first index past the end. Comparing the whole record with a copy also
    // catches a write into a neighbouring field.
    const GrubTally before = g;
    g.AddFired(Tally::kNumItems);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(std::memcmp(&before, &g, sizeof(g)), 0);
}

TEST(TallyClasses, ClassesRelationsAndSignatures)
{
    // Class names are matched with their case, and 0 means an unknown class.
    EXPECT_EQ(GetClassNumber("Soldier"), 1u);
    EXPECT_EQ(GetClassNumber("Scientist"), 4u);
    EXPECT_EQ(GetClassNumber("soldier"), 0u);
    EXPECT_EQ(GetGrubRelation(0, 1), 2); // no team logic
    {
        // Teams 0 and 1 allied, team 2 alone.
        TallyMatch match({{0, 1}, {2}}, 4,
                         {{"Heavy", "Soldier", "Soldier", "Scout"}, {"Scientist"}, {"Scout", "Scout", "Heavy", "Heavy"}});
        // The relation is 0 within a team, 1 between allied teams and 2 between enemies; 2 is also
        // the answer when no match runs.
        EXPECT_EQ(GetGrubRelation(match.Grub(0, 0), match.Grub(0, 3)), 0);
        EXPECT_EQ(GetGrubRelation(match.Grub(0, 0), match.Grub(1, 1)), 1);
        EXPECT_EQ(GetGrubRelation(match.Grub(1, 0), match.Grub(2, 0)), 2);
        EXPECT_EQ(GetGrubClassNumber(match.Grub(0, 0)), 2u);
        EXPECT_EQ(GetGrubClassNumber(match.Grub(1, 0)), 4u);
        // The signature joins the first three letters of each class in alphabetical order, not
        // slot order, and keeps duplicates. Teams with the same mix therefore share one signature.
        EXPECT_EQ(std::string(GetTeamClassSignature(0)), "Hea_Sco_Sol_Sol");
        // The number of grubs bounds the signature: one grub gives a name without a separator,
        // none an empty string.
        MatchSpec::SetTeamNumGrubs(1, 1);
        EXPECT_EQ(std::string(GetTeamClassSignature(1)), "Sci");
        MatchSpec::SetTeamNumGrubs(1, 0);
        EXPECT_EQ(std::string(GetTeamClassSignature(1)), "");
    }
    {
        // One team is related to itself even when its alliance also holds it.
        TallyMatch match({{0}, {1}}, 2);
        EXPECT_EQ(GetGrubRelation(match.Grub(1, 0), match.Grub(1, 1)), 0);
        EXPECT_EQ(GetGrubRelation(match.Grub(0, 0), match.Grub(1, 1)), 2);
    }
    EXPECT_EQ(GetSinglePlayerPuzzle(8), 66u);
    EXPECT_EQ(GetSinglePlayerCampaign(49), 52u);
    AssertCatcher catcher;
    // The count itself is the first index out of range; it is reported and gives 0.
    EXPECT_EQ(GetSinglePlayerPuzzle(GetNumSinglePlayerPuzzles()), 0u);
    EXPECT_EQ(catcher.Count(), 1u);
}
