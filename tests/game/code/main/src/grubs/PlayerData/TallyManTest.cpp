// The tally manager over a live match: the events by relation and item,
// the turn and round folds, the achievement checks, the saved counters'
// upload, the extraction, the simulation and the disabled state, and the
// snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/PlayerData/TallyMan.h"
#include "support/AssertCatcher.h"
#include "support/TallyMatch.h"

namespace
{
// Gamers 100 + team play the teams; every achievement check is recorded
// as "gamer/id".
class GamerLink : public RoundLogicHooksChain
{
public:
    // Install(true) here pairs with Install(false) in the destructor, so this link answers the
    // round logic hooks for as long as the object lives.
    GamerLink() { Install(true); }
    ~GamerLink() override { Install(false); }
    // Slots from m_uTeams up have no gamer and give 0. The offset of 100 makes a recorded check
    // tell the team, so "101/28" is check 28 for team 1.
    uint64_t GetGamerBySlot(uint32_t uSlot) override { return uSlot < m_uTeams ? 100 + uSlot : 0; }
    void CheckAchievement(uint64_t uGamer, uint32_t uId) override
    {
        m_Checks.push_back(std::to_string(uGamer) + "/" + std::to_string(uId));
    }
    uint32_t m_uTeams = 4;
    std::vector<std::string> m_Checks;
};

using Alliances = std::vector<std::vector<uint32_t>>;

// The destructor's body releases the manager first; the members then go in reverse order, the link
// before the match. The manager therefore has both for its whole life.
struct Tallies
{
    // The class lists decide which class counter a kill raises: in team 2, slot 0 is a Scout and
    // slot 1 a Soldier.
    explicit Tallies(const std::vector<std::vector<uint32_t>>& alliances, uint32_t uGrubs = 2)
        : match(alliances, uGrubs, {{"Soldier", "Scout"}, {"Heavy", "Scientist"}, {"Scout", "Soldier"}})
    {
        pMan = QorNewTask<TallyMan>();
        // This reference is given back by the Release in the destructor. The match, the round and
        // the turn are then opened from the widest to the narrowest, so a test can report events
        // at once.
        pMan->AddRef();
        pMan->StartMatch();
        pMan->StartRound();
        pMan->StartTurn();
    }
    ~Tallies() { pMan->Release(); }
    // The turn records are indexed by the match's grub index, not by team and slot, hence the
    // lookup through match.Grub.
    const GrubTally& TurnGrub(uint32_t uTeam, uint32_t uSlot) const
    {
        return pMan->GetData().m_TurnGrubs[match.Grub(uTeam, uSlot)];
    }

    TallyMatch match;
    GamerLink link;
    TallyMan* pMan = nullptr;
};
} // namespace

TEST(TallyMan, IsTheTalliesHooksWhileItLives)
{
    // The hooks are taken before any manager exists, to check after the inner scope that the very
    // same object answers again.
    TallyManHooks& rDefault = GetTallyMan();
    {
        Tallies t(Alliances{{0}, {1}});
        EXPECT_EQ(&GetTallyMan(), static_cast<TallyManHooks*>(t.pMan));
        EXPECT_EQ(t.pMan->GetDataSize(), 142089u);
    }
    EXPECT_EQ(&GetTallyMan(), &rDefault);
}

TEST(TallyMan, EventsCountByRelationAndItem)
{
    // Teams 0 and 1 allied against team 2; team 0's first grub plays.
    struct Case
    {
        // Each case runs act, then expect, on a fixture of its own. The checks are compared as a
        // whole list, so an extra, missing or reordered one fails the case.
        const char* pszName;
        std::function<void(Tallies&)> act;
        std::function<void(Tallies&)> expect;
        std::vector<std::string> checks;
    };
    // OnGadgetFired takes equipment numbers, while OnHit and OnDamageDealt take tally items. The
    // same weapon is therefore 1 in one call and 3 in the others.
    const int32_t kBazooka = 1; // tally item 3, a weapon
    const Case cases[] = {
        {"a kill without an attacker goes to the current grub",
         [](Tallies& t) { t.pMan->OnGrubKilled(t.match.Grub(2, 0), false); },
         [](Tallies& t) {
             // No hit came first, so the credit falls to the grub that the loop below made
             // current, team 0's first.
             EXPECT_EQ(t.TurnGrub(0, 0).m_EnemyKills, 1u);
             EXPECT_EQ(t.TurnGrub(2, 0).m_Deaths, 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kEnemyKills), 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kScoutKills), 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(2, TeamTally::kGrubsLost), 1u);
         },
         {"100/25"}},
        {"an ally's kill is friendly, with no team counter and no check",
         [](Tallies& t) {
             // OnHit names the victim first, then the attacker and the item. OnGrubKilled gets
             // only the victim, so the attacker and the item of a kill come from the hit reported
             // before it.
             t.pMan->OnHit(t.match.Grub(1, 0), t.match.Grub(0, 0), 3);
             t.pMan->OnGrubKilled(t.match.Grub(1, 0), false);
         },
         [](Tallies& t) {
             EXPECT_EQ(t.TurnGrub(0, 0).m_FriendlyKills, 1u);
             EXPECT_EQ(t.TurnGrub(0, 0).m_Items[3].m_FriendlyKills, 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kEnemyKills), 0u);
         },
         {}},
        {"a drowned enemy counts the team's drownings and checks 29",
         [](Tallies& t) {
             // The attacker is slot 1 while slot 0 is current: a recorded hit outranks the current
             // grub. A drowning also remains a kill, so check 25 comes along with 29.
             t.pMan->OnHit(t.match.Grub(2, 1), t.match.Grub(0, 1), 3);
             t.pMan->OnGrubKilled(t.match.Grub(2, 1), true);
         },
         [](Tallies& t) {
             EXPECT_EQ(t.TurnGrub(0, 1).m_EnemyDrowned, 1u);
             EXPECT_EQ(t.TurnGrub(2, 1).m_DeathsDrowned, 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kEnemyDrowned), 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kSoldierKills), 1u);
         },
         {"100/25", "100/29"}},
        {"a kill from a parachute shot checks 23",
         [](Tallies& t) {
             // The parachute is closed again before the hit lands, so the kill can count as one
             // from above only if the state was noted when the shot was fired.
             t.pMan->SetParachuteOpen();
             t.pMan->OnGadgetFired(t.match.Grub(0, 0), kBazooka);
             t.pMan->ClearParachuteOpen();
             t.pMan->OnHit(t.match.Grub(2, 0), t.match.Grub(0, 0), 3);
             t.pMan->OnGrubKilled(t.match.Grub(2, 0), false);
         },
         [](Tallies& t) {
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kKillsFromAbove), 1u);
             EXPECT_EQ(t.TurnGrub(0, 0).m_Items[3].m_NumFired, 1u);
         },
         {"100/23", "100/25"}},
        {"after an explosion later damage is the current grub's, as item 2",
         [](Tallies& t) {
             // The last attacker is team 1's grub with item 3. The pending explosion makes the
             // next damage replace both, so the kill lands on the current grub's item 2 and team 1
             // gets nothing.
             t.pMan->OnHit(t.match.Grub(2, 0), t.match.Grub(1, 0), 3);
             t.pMan->AddPendingExplosion();
             t.pMan->OnDamageTaken(t.match.Grub(2, 0), 10, 0);
             t.pMan->OnGrubKilled(t.match.Grub(2, 0), false);
         },
         [](Tallies& t) {
             EXPECT_EQ(t.TurnGrub(0, 0).m_Items[2].m_EnemyKills, 1u);
             EXPECT_EQ(t.TurnGrub(1, 0).m_EnemyKills, 0u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kKillsBySource2), 1u);
             EXPECT_EQ(t.TurnGrub(2, 0).GetDamageTaken(), 10u);
         },
         {"100/18", "100/25"}},
        {"item-0 damage counts in its record and the team's best turn only",
         [](Tallies& t) { t.pMan->OnDamageDealt(t.match.Grub(0, 0), t.match.Grub(2, 0), 30, 0); },
         [](Tallies& t) {
             // OnDamageDealt takes the attacker first, the reverse of OnHit. The 30 points reach
             // m_Items[0] while the grub's own total stays 0.
             EXPECT_EQ(t.TurnGrub(0, 0).m_Items[0].m_EnemyDamage, 30u);
             EXPECT_EQ(t.TurnGrub(0, 0).m_EnemyDamage, 0u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kDamageBestTurn), 30u);
         },
         {"100/9"}},
        {"friendly damage leaves the team's best turn",
         [](Tallies& t) { t.pMan->OnDamageDealt(t.match.Grub(0, 0), t.match.Grub(1, 1), 30, 3); },
         [](Tallies& t) {
             // Check 9 is made for friendly damage too, although the team's best turn stays 0.
             EXPECT_EQ(t.TurnGrub(0, 0).m_FriendlyDamage, 30u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kDamageBestTurn), 0u);
         },
         {"100/9"}},
        {"a mine, a crate strike and a teleshield used",
         [](Tallies& t) {
             // Team 1 fires while a grub of team 0 is current. Uses and checks follow the firing
             // grub, so the gamer is 101.
             t.pMan->OnGadgetFired(t.match.Grub(1, 0), 25);
             t.pMan->OnGadgetFired(t.match.Grub(1, 0), 59);
             t.pMan->OnGadgetFired(t.match.Grub(1, 0), 57);
         },
         [](Tallies& t) {
             EXPECT_EQ(t.pMan->GetTeamValue(1, TeamTally::kUsedMine), 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(1, TeamTally::kUsedCrateStrike), 1u);
         },
         {"101/28", "101/31"}},
        {"crates by kind, the rope and a reanimation",
         [](Tallies& t) {
             t.pMan->CountCrateCollected(t.match.Grub(0, 1), 0);
             t.pMan->CountCrateCollected(t.match.Grub(0, 1), 1);
             t.pMan->CountCrateCollected(t.match.Grub(0, 1), 2);
             // The index -1 stands for the current grub: this crate shows up on slot 0, apart from
             // the three kinds that slot 1 collected.
             t.pMan->CountCrateCollected(-1, TallyManHooks::kCrate_Any);
             t.pMan->OnRopeAttached();
             t.pMan->OnRopeAttached();
             // The two attachments before this call make a run of 2, which becomes the team's
             // best.
             t.pMan->OnRopeFinished(0);
             t.pMan->OnReanimated();
         },
         [](Tallies& t) {
             EXPECT_EQ(t.TurnGrub(0, 1).GetCratesTotal(), 3u);
             EXPECT_EQ(t.TurnGrub(0, 0).m_CratesCollected, 1u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kRopeBest), 2u);
             EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kReanimations), 1u);
         },
         {"100/27", "100/26", "100/22", "100/32"}},
    };
    for (const Case& c : cases)
    {
        Tallies t(Alliances{{0, 1}, {2}});
        t.match.MakeCurrent(0, 0);
        c.act(t);
        c.expect(t);
        EXPECT_EQ(t.link.m_Checks, c.checks) << c.pszName;
    }
}

TEST(TallyMan, TurnsFoldIntoTheRoundAndTheRoundIntoTheMatch)
{
    Tallies t(Alliances{{0}, {1}});
    t.match.MakeCurrent(0, 0);
    const int32_t g = t.match.Grub(0, 0);
    // Damage alone, without OnGadgetFired, is enough to mark item 3 as used and the turn as a
    // weapon turn.
    t.pMan->OnDamageDealt(g, t.match.Grub(1, 0), 40, 3);
    t.pMan->OnChoke(g);
    t.pMan->EndTurn();
    EXPECT_EQ(t.pMan->GetData().m_RoundGrubs[g].m_TurnsPlayed, 1u);
    EXPECT_EQ(t.pMan->GetData().m_RoundGrubs[g].m_WeaponTurns, 1u);
    EXPECT_EQ(t.pMan->GetData().m_RoundGrubs[g].m_Items[3].m_TurnsUsed, 1u);
    EXPECT_EQ(t.pMan->GetData().m_RoundGrubs[g].m_TurnsSurvived, 1u);
    // A second turn without a choke ends the streak; the best turn stays.
    t.pMan->StartTurn();
    // The turn records must be empty again by now. With the first 40 still in them, the second
    // fold would add it twice and the match total would be 90, not 50.
    t.pMan->OnDamageDealt(g, t.match.Grub(1, 0), 10, 3);
    t.pMan->EndTurn();
    const GrubTally& r = t.pMan->GetData().m_RoundGrubs[g];
    EXPECT_EQ(r.m_ChokeStreak, 0u);
    EXPECT_EQ(r.m_Chokes, 1u);
    EXPECT_EQ(r.m_EnemyDamageBestTurn, 40u);
    // The average is weighted by turns played: (40 x 1 + 10 x 1) / 2 = 25.
    EXPECT_FLOAT_EQ(r.m_fEnemyDamage, 25.0f);
    EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kDamageBestTurn), 40u);

    EXPECT_FALSE(t.pMan->ReadyForExtract());
    // The last turn has already been folded, and ending the round must not fold it again: 40 + 10
    // gives 50 for the match, not 60.
    t.pMan->EndRound();
    EXPECT_TRUE(t.pMan->ReadyForExtract());
    EXPECT_EQ(t.pMan->GetData().m_MatchGrubs[g].m_EnemyDamage, 50u);
}

TEST(TallyMan, ExtractionTiesThresholdsAndTeamSums)
{
    Tallies t(Alliances{{0}, {1}}, 3);
    t.match.MakeCurrent(0, 0);
    // Slots 0 and 2 each kill the same two enemies. The tallies count reports without asking
    // whether the victim still lives, so both grubs reach 2 and slot 1 stays at 0.
    for (uint32_t s : {0u, 2u})
        for (int i = 0; i < 2; ++i)
        {
            t.pMan->OnHit(t.match.Grub(1, i), t.match.Grub(0, s), 3);
            t.pMan->OnGrubKilled(t.match.Grub(1, i), false);
        }
    {
        // Extraction before the round has ended is refused and reported once; the catcher counts
        // the report.
        AssertCatcher catcher;
        TallyManHooks::GrubCategory early;
        EXPECT_FALSE(t.pMan->ExtractGrubCategory(0, 0, &early));
        EXPECT_EQ(catcher.Count(), 1u);
    }
    // No EndTurn comes first: EndRound folds the open turn itself, or the kills would be missing
    // from the categories below.
    t.pMan->EndRound();
    TallyManHooks::GrubCategory out;
    EXPECT_TRUE(t.pMan->ExtractGrubCategory(0, 0, &out));
    EXPECT_EQ(out.nValue, 2);
    EXPECT_EQ(out.uTies, 2u);
    EXPECT_EQ(out.uPosition, 2u);
    EXPECT_FALSE(t.pMan->ExtractGrubCategory(0, 3, &out)); // no crates: below 2
    EXPECT_FALSE(t.pMan->ExtractGrubCategory(0, 7, &out));
    // Starting from -1 tells a written 0 from an untouched entry. Entry 2 is written although the
    // match has two teams, so the array must have room beyond the teams in play. Team 0's sum is 2
    // + 0 + 2 = 4.
    int32_t aSums[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(t.pMan->ExtractTeamCategory(0, aSums));
    EXPECT_EQ(aSums[0], 4);
    EXPECT_EQ(aSums[1], 0);
    EXPECT_EQ(aSums[2], 0);
    EXPECT_FALSE(t.pMan->ExtractTeamCategory(15, aSums));
}

TEST(TallyMan, NothingCountsWhileSimulatingOrOnceReset)
{
    Tallies t(Alliances{{0}, {1}});
    t.match.MakeCurrent(0, 0);
    // The snapshot stands in for a comparison field by field: a count that slipped through in the
    // simulation would change its bytes.
    const std::vector<uint8_t> before = [&] {
        std::vector<uint8_t> v(t.pMan->GetDataSize());
        t.pMan->SaveData(v.data());
        return v;
    }();
    t.match.m_Sim.m_bSimulating = true;
    t.pMan->OnGrubKilled(t.match.Grub(1, 0), false);
    t.pMan->OnGadgetFired(t.match.Grub(0, 0), 25);
    // A turn ended in the simulation must not be folded either, or the round's played turns would
    // rise.
    t.pMan->EndTurn();
    t.match.m_Sim.m_bSimulating = false;
    std::vector<uint8_t> after(t.pMan->GetDataSize());
    t.pMan->SaveData(after.data());
    EXPECT_EQ(before, after);
    EXPECT_TRUE(t.link.m_Checks.empty());

    // Starting a match, a round and a turn does not lift the disabled state that ResetAll leaves,
    // so the kill below adds neither a team count nor a death.
    t.pMan->ResetAll();
    t.pMan->StartMatch();
    t.pMan->StartRound();
    t.pMan->StartTurn();
    t.pMan->OnGrubKilled(t.match.Grub(1, 0), false);
    EXPECT_TRUE(t.pMan->IsDisabled());
    EXPECT_EQ(t.pMan->GetTeamValue(0, TeamTally::kEnemyKills), 0u);
    EXPECT_EQ(t.pMan->GetData().m_TurnGrubs[t.match.Grub(1, 0)].m_Deaths, 0u);
}

TEST(TallyMan, SnapshotsRoundTripByteForByte)
{
    Tallies t(Alliances{{0}, {1}});
    t.match.MakeCurrent(0, 1);
    // The snapshot is taken in the middle of a turn, with damage counted and an explosion pending,
    // rather than from empty records.
    t.pMan->OnDamageDealt(t.match.Grub(0, 1), t.match.Grub(1, 0), 25, 5);
    t.pMan->AddPendingExplosion();
    std::vector<uint8_t> saved(t.pMan->GetDataSize());
    // The caller provides a buffer of GetDataSize bytes; saving and loading both return the number
    // of bytes they went through.
    EXPECT_EQ(t.pMan->SaveData(saved.data()), 142089u);
    // A rehearsed shot and its restore leave the real turn's counts alone.
    t.pMan->OnGrubKilled(t.match.Grub(1, 0), false);
    EXPECT_EQ(t.pMan->LoadData(saved.data()), 142089u);
    std::vector<uint8_t> again(saved.size());
    t.pMan->SaveData(again.data());
    // Saving again after the load shows that the kill reported in between left no trace in the
    // saved bytes.
    EXPECT_EQ(saved, again);
    EXPECT_EQ(t.pMan->GetData().m_TurnGrubs[t.match.Grub(1, 0)].m_Deaths, 0u);
}
