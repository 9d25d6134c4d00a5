/*
 * Maps an achievement id to a small object that answers yes or no for one gamer. CreateChecker
 * picks a maker from a table by id, and the checker it makes reads its sources afresh on each
 * Check, so the answer can change while a round is running. Most conditions are a sum held against
 * a threshold: the derived class supplies GetSum and the base class compares. The rest ask for
 * named criteria or need several counters to be non-zero together. No checker keeps a result, only
 * the constants its constructor was given.
 */
#include "grubs/PlayerData/AchvCheckers.h"

#include <cstdio>

#include "grubs/Match/MatchSpec.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/TallyMan.h"

namespace Achievements
{
// The value starts at 0, so that is the answer for gamer code 0, for a gamer without save data and
// whenever the lookup leaves it unwritten. Callers can add the result to a live count without a
// test of their own.
uint32_t SavedCounter(uint64_t uGamer, const char* pszName)
{
    uint32_t uValue = 0;
    if (uGamer != 0 && SaveData::HasGamer(uGamer))
        SaveGameHelper::GetCounter(uGamer, pszName, &uValue);
    return uValue;
}

bool IsCriterionComplete(uint64_t uGamer, const char* pszCriterion)
{
    // The order matters: tracking is asked about a gamer only once it is known to be initialised,
    // and the criterion's index is looked up only for a gamer it holds.
    if (uGamer == 0 || !ProgressTracking::IsInitialised() || !ProgressTracking::HasGamer(uGamer))
        return false;
    return ProgressTracking::IsUnlocked(uGamer, ProgressTracking::GetCriteriaIndex(pszCriterion));
}

namespace
{
// Asked again at each use and never stored, because the instance is null outside a match while a
// checker can outlive many rounds.
const TallyMan* Live() { return TallyMan::GetInstance(); }

// The round's team counter summed over the gamer's teams (0 outside a match).
uint32_t LiveSum(uint64_t uGamer, uint32_t uPosition)
{
    return Live() ? Live()->GetGamerTeamSum(uGamer, uPosition) : 0;
}
// The largest value of one team, where LiveSum adds the teams up: a gamer whose two teams stand at
// 3 and 2 gets 3 here and 5 there.
uint32_t LiveMax(uint64_t uGamer, uint32_t uPosition)
{
    return Live() ? Live()->GetGamerTeamMax(uGamer, uPosition) : 0;
}

// A criterion checker.
class CriterionChecker : public AchvChecker
{
public:
    CriterionChecker(const char* pszName, const char* pszCriterion) : AchvChecker(pszName), m_pszCriterion(pszCriterion) {}
    bool Check(uint64_t uGamer) const override { return IsCriterionComplete(uGamer, m_pszCriterion); }

private:
    // The pointer is kept, not the text, so the name must outlive the checker; the string literals
    // passed below do.
    const char* m_pszCriterion;
};

// A saved counter plus the round's team counter.
class SavedAndLiveChecker : public SumChecker
{
public:
    SavedAndLiveChecker(const char* pszName, uint32_t uThreshold, const char* pszSaved, uint32_t uPosition)
        : SumChecker(pszName, uThreshold), m_pszSaved(pszSaved), m_Position(uPosition)
    {
    }
    uint32_t GetSum(uint64_t uGamer) const override
    {
        return (m_pszSaved ? SavedCounter(uGamer, m_pszSaved) : 0) + LiveSum(uGamer, m_Position);
    }

private:
    // Null when no lifetime counter takes part; then the round must reach the threshold alone, and
    // the answer falls back to false when the round's tallies are gone.
    const char* m_pszSaved;
    uint32_t m_Position;
};

// The round's team counter alone, its largest over the gamer's teams.
class LiveMaxChecker : public SumChecker
{
public:
    LiveMaxChecker(const char* pszName, uint32_t uThreshold, uint32_t uPosition)
        : SumChecker(pszName, uThreshold), m_Position(uPosition)
    {
    }
    uint32_t GetSum(uint64_t uGamer) const override { return LiveMax(uGamer, m_Position); }

private:
    uint32_t m_Position;
};

class FastLearnerChecker : public CriterionChecker
{
public:
    FastLearnerChecker() : CriterionChecker("FastLearner", "AllTutorials") {}
};
class FootSoldierChecker : public CriterionChecker
{
public:
    FootSoldierChecker() : CriterionChecker("FootSoldier", "AllCampaign") {}
};
class GrubWinnerChecker : public CriterionChecker
{
public:
    GrubWinnerChecker() : CriterionChecker("GrubWinner", "AllSinglePlayer") {}
};
class SpendThriftChecker : public CriterionChecker
{
public:
    SpendThriftChecker() : CriterionChecker("SpendThrift", "AllPuzzles") {}
};
class RedPlanetWarChecker : public CriterionChecker
{
public:
    RedPlanetWarChecker() : CriterionChecker("RedPlanetWar", "AllMars") {}
};
class FlawlessMissionChecker : public CriterionChecker
{
public:
    FlawlessMissionChecker() : CriterionChecker("FlawlessMission", "MarsPerfect") {}
};

class GrubinatorChecker : public SavedAndLiveChecker
{
public:
    // The threshold is inclusive: 299 is not enough, 300 is.
    GrubinatorChecker() : SavedAndLiveChecker("Grubinator", 300, "GrubsKilledOnlineEnemy", TeamTally::kEnemyKills) {}
};
class ScoutKillerChecker : public SavedAndLiveChecker
{
public:
    ScoutKillerChecker() : SavedAndLiveChecker("ScoutKiller", 10, "ScoutsKilledOnlineEnemy", TeamTally::kScoutKills) {}
};
class SoldierKillerChecker : public SavedAndLiveChecker
{
public:
    SoldierKillerChecker()
        : SavedAndLiveChecker("SoldierKiller", 10, "SoldiersKilledOnlineEnemy", TeamTally::kSoldierKills)
    {
    }
};
class HeavyKillerChecker : public SavedAndLiveChecker
{
public:
    HeavyKillerChecker() : SavedAndLiveChecker("HeavyKiller", 10, "HeavysKilledOnlineEnemy", TeamTally::kHeavyKills) {}
};
class ScientistKillerChecker : public SavedAndLiveChecker
{
public:
    ScientistKillerChecker()
        : SavedAndLiveChecker("ScientistKiller", 10, "ScientistsKilledOnlineEnemy", TeamTally::kScientistKills)
    {
    }
};
class SquashedChecker : public SavedAndLiveChecker
{
public:
    // With no saved counter, one such kill in the running round earns it, and a check made after
    // the match no longer sees that kill.
    SquashedChecker() : SavedAndLiveChecker("Squashed", 1, nullptr, TeamTally::kKillsBySource1) {}
};
class BoomBoomChecker : public SavedAndLiveChecker
{
public:
    BoomBoomChecker() : SavedAndLiveChecker("BoomBoom", 1, nullptr, TeamTally::kKillsBySource2) {}
};
class RockBottomChecker : public SavedAndLiveChecker
{
public:
    // Unlike the other checkers with a threshold of 1, this one has a saved counter, so a single
    // use in an earlier round still answers true.
    RockBottomChecker() : SavedAndLiveChecker("RockBottom", 1, "NumUsedMonolith", TeamTally::kUsedMonolith) {}
};
class DeathFromAboveChecker : public SavedAndLiveChecker
{
public:
    DeathFromAboveChecker() : SavedAndLiveChecker("DeathFromAbove", 1, nullptr, TeamTally::kKillsFromAbove) {}
};
class MyGunMyKillChecker : public SavedAndLiveChecker
{
public:
    MyGunMyKillChecker() : SavedAndLiveChecker("MyGunMyKill", 10, "SentryGunKills", TeamTally::kSentryGunKills) {}
};
class GrubicideChecker : public SavedAndLiveChecker
{
public:
    GrubicideChecker() : SavedAndLiveChecker("Grubicide", 1000, "GrubsKilledEnemy", TeamTally::kEnemyKills) {}
};
class SkyHighChecker : public SavedAndLiveChecker
{
public:
    SkyHighChecker() : SavedAndLiveChecker("SkyHigh", 100, "GadgetCratesCollected", TeamTally::kGadgetCrates) {}
};
class FieldMedicChecker : public SavedAndLiveChecker
{
public:
    FieldMedicChecker() : SavedAndLiveChecker("FieldMedic", 100, "HealthCratesCollected", TeamTally::kHealthCrates) {}
};
class OldGuardChecker : public SavedAndLiveChecker
{
public:
    OldGuardChecker() : SavedAndLiveChecker("OldGuard", 50, "NumUsedMine", TeamTally::kUsedMine) {}
};
class BestOfFriendsChecker : public SavedAndLiveChecker
{
public:
    BestOfFriendsChecker() : SavedAndLiveChecker("BestOfFriends", 50, "GrubsDrownedEnemy", TeamTally::kEnemyDrowned) {}
};
class BackFromTheBrinkChecker : public SavedAndLiveChecker
{
public:
    BackFromTheBrinkChecker() : SavedAndLiveChecker("BackFromTheBrink", 1, nullptr, TeamTally::kReanimations) {}
};
class TrampledUponChecker : public SavedAndLiveChecker
{
public:
    TrampledUponChecker() : SavedAndLiveChecker("TrampledUpon", 1, nullptr, TeamTally::kBisonKills) {}
};
class TheHardOneChecker : public LiveMaxChecker
{
public:
    // The 500 must come from one team: two teams of the gamer at 300 each give 300, not 600.
    TheHardOneChecker() : LiveMaxChecker("TheHardOne", 500, TeamTally::kDamageBestTurn) {}
};
class RopeMasterChecker : public LiveMaxChecker
{
public:
    RopeMasterChecker() : LiveMaxChecker("RopeMaster", 5, TeamTally::kRopeBest) {}
};

// Counts from the save alone, so nothing from the running round is added. It calls the helper
// directly and therefore repeats the guard that SavedCounter has inside.
class SocialButterflyChecker : public SumChecker
{
public:
    SocialButterflyChecker() : SumChecker("SocialButterfly", 20) {}
    uint32_t GetSum(uint64_t uGamer) const override
    {
        return uGamer != 0 && SaveData::HasGamer(uGamer) ? SaveGameHelper::GetRivalsMet(uGamer) : 0;
    }
};

class ClassActChecker : public AchvChecker
{
public:
    ClassActChecker() : AchvChecker("ClassAct") {}
    bool Check(uint64_t uGamer) const override
    {
        // All three criteria are needed; the first incomplete one ends the check.
        for (const char* pszCriterion : {"Scout04", "Scientist04", "Heavy04"})
            if (!IsCriterionComplete(uGamer, pszCriterion))
                return false;
        return true;
    }
};

class BuddyBuddyChecker : public SumChecker
{
public:
    BuddyBuddyChecker() : SumChecker("BuddyBuddy", 10) {}
    uint32_t GetSum(uint64_t uGamer) const override
    {
        // The round being played adds at most 1, so 9 saved victories and an allied victory in
        // this round make the 10.
        return SavedCounter(uGamer, "AlliedVictoriesOnline") + (Live() && Live()->IsGamerAlliedVictory(uGamer) ? 1 : 0);
    }
};

// Needs each of the four kinds at least once, whether saved or in this round. Saved counts of 1,
// 0, 2, 1 with one live count for the second kind are enough; a high count of one kind never makes
// up for another.
class WreckingBallChecker : public AchvChecker
{
public:
    WreckingBallChecker() : AchvChecker("WreckingBall") {}
    bool Check(uint64_t uGamer) const override
    {
        static const char* const s_Saved[] = {"PobDestroyedEmpty", "PobDestroyedFire", "PobDestroyedWater",
                                              "PobDestroyedPoison"};
        // The index k steps through the saved names and the tally positions together, so the four
        // positions from kPobDestroyedEmpty on must stay consecutive and in the order of s_Saved.
        for (uint32_t k = 0; k < 4; ++k)
            if (SavedCounter(uGamer, s_Saved[k]) + LiveSum(uGamer, TeamTally::kPobDestroyedEmpty + k) == 0)
                return false;
        return true;
    }
};

// A streak is read from the live tallies only: it has no saved part, and outside a match it is 0.
class GlugGlugGlugChecker : public SumChecker
{
public:
    GlugGlugGlugChecker() : SumChecker("GlugGlugGlug", 5) {}
    uint32_t GetSum(uint64_t uGamer) const override { return Live() ? Live()->GetGamerChokeStreak(uGamer) : 0; }
};

class CoinCollectorChecker : public AchvChecker
{
public:
    CoinCollectorChecker() : AchvChecker("CoinCollector") {}
    bool Check(uint64_t uGamer) const override
    {
        // The campaign's first eight missions and every puzzle but the
        // tenth; the first complete one is enough.
        char szName[16];
        // The number is padded to two digits, so 3 asks for "Campaign03". The longest name takes
        // 10 characters and its terminator, which fits the 16 bytes.
        for (uint32_t i = 1; i <= 8; ++i)
            if (std::snprintf(szName, sizeof(szName), "Campaign%02u", i) > 0 && IsCriterionComplete(uGamer, szName))
                return true;
        for (uint32_t i = 1; i <= 20; ++i)
            if (i != 10 && std::snprintf(szName, sizeof(szName), "Puzzle%02u", i) > 0 && IsCriterionComplete(uGamer, szName))
                return true;
        return false;
    }
};

class GentleNudgeChecker : public SumChecker
{
public:
    GentleNudgeChecker() : SumChecker("GentleNudge", 5) {}
    uint32_t GetSum(uint64_t uGamer) const override
    {
        // The live part is 0 or 1, so at least 4 victories must already be saved.
        return SavedCounter(uGamer, "ProdKillVictories") + (Live() && Live()->GetLastKillItem() == Tally::kItem_Prod ? 1 : 0);
    }
};

class HomeSweetHomeChecker : public SumChecker
{
public:
    HomeSweetHomeChecker() : SumChecker("HomeSweetHome", 10) {}
    uint32_t GetSum(uint64_t uGamer) const override
    {
        // Gamer code 0 leaves before the loop, so it can never match a team whose gamer code is
        // also 0.
        if (uGamer == 0 || !SaveData::HasGamer(uGamer))
            return 0;
        // Stops at the first team that is the gamer's and answers for that team's fort alone;
        // counts of different forts are never added together. A gamer with no team in the match
        // gets 0.
        for (uint32_t t = 0; t < 4 && t < MatchSpec::GetNumTeams(); ++t)
            if (TallyMan::GetTeamGamer(t) == uGamer)
            {
                uint32_t uCount = 0;
                SaveGameHelper::GetFortCount(uGamer, MatchSpec::GetTeamFort(t), &uCount);
                return uCount;
            }
        return 0;
    }
};

class NewKitChecker : public AchvChecker
{
public:
    NewKitChecker() : AchvChecker("NewKit") {}
    bool Check(uint64_t uGamer) const override
    {
        // Each row is one more condition: every item must have been used at least once, saved or
        // in this round. A row pairs its saved counter with its own tally position, so unlike the
        // loop in WreckingBallChecker this one does not depend on the positions being consecutive.
        static const struct
        {
            const char* pszSaved;
            uint32_t uPosition;
        } s_Items[] = {{"NumUsedPoisonGun", TeamTally::kUsedPoisonGun},
                       {"NumUsedBison", TeamTally::kUsedBison},
                       {"NumUsedLightning", TeamTally::kUsedLightning},
                       {"NumUsedCrateStrike", TeamTally::kUsedCrateStrike}};
        for (const auto& item : s_Items)
            if (SavedCounter(uGamer, item.pszSaved) + LiveSum(uGamer, item.uPosition) == 0)
                return false;
        return true;
    }
};

class PlanetRoverChecker : public SumChecker
{
public:
    PlanetRoverChecker() : SumChecker("PlanetRover", 5) {}
    // There is no live part, so a victory counts only once it is in the save.
    uint32_t GetSum(uint64_t uGamer) const override { return SavedCounter(uGamer, "MarsVictoriesOnline"); }
};

// Gives every checker class a maker of the same signature, which is what lets them share one table
// of function pointers.
template <class T>
QorPtr<AchvChecker> Make()
{
    return QorPtr<AchvChecker>(new T());
}
} // namespace

QorPtr<AchvChecker> CreateChecker(uint32_t uId)
{
    using Maker = QorPtr<AchvChecker> (*)();
    // The position in the table is the achievement id: 0 is the null checker, 3 is Grubinator, 35
    // is FlawlessMission. The classes above stand in a different order, so go by the table. Moving
    // an entry changes what an id means, and an entry left out at the end would be a null pointer
    // that is called below.
    static const Maker s_Makers[kNumAchievements] = {
        &Make<NullAchvChecker>,        &Make<FastLearnerChecker>,     &Make<FootSoldierChecker>,
        &Make<GrubinatorChecker>,      &Make<SocialButterflyChecker>, &Make<ClassActChecker>,
        &Make<GrubWinnerChecker>,      &Make<BuddyBuddyChecker>,      &Make<SpendThriftChecker>,
        &Make<TheHardOneChecker>,      &Make<WreckingBallChecker>,    &Make<GlugGlugGlugChecker>,
        &Make<CoinCollectorChecker>,   &Make<ScoutKillerChecker>,     &Make<SoldierKillerChecker>,
        &Make<HeavyKillerChecker>,     &Make<ScientistKillerChecker>, &Make<SquashedChecker>,
        &Make<BoomBoomChecker>,        &Make<RockBottomChecker>,      &Make<GentleNudgeChecker>,
        &Make<HomeSweetHomeChecker>,   &Make<RopeMasterChecker>,      &Make<DeathFromAboveChecker>,
        &Make<MyGunMyKillChecker>,     &Make<GrubicideChecker>,       &Make<SkyHighChecker>,
        &Make<FieldMedicChecker>,      &Make<OldGuardChecker>,        &Make<BestOfFriendsChecker>,
        &Make<RedPlanetWarChecker>,    &Make<NewKitChecker>,          &Make<BackFromTheBrinkChecker>,
        &Make<TrampledUponChecker>,    &Make<PlanetRoverChecker>,     &Make<FlawlessMissionChecker>,
    };
    // The range is tested before the table is indexed, so 36 and above get a null checker and the
    // caller always receives an object.
    return uId < kNumAchievements ? s_Makers[uId]() : Make<NullAchvChecker>();
}
} // namespace Achievements
