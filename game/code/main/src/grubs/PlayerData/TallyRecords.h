// The play tallies' records: what one grub did with one item
// (EquipTally), what one grub did in all (GrubTally) and what one team did
// (TeamTally). Plain values without pointers, zeroed whole and copied byte
// for byte into snapshots; the tally manager keeps one set for the running
// turn, one for the round and one for the match, and folds each into the
// next with Merge: sums add, best-turn values keep the larger, the averaged
// damage is weighted by the turns played.
//
// Counters are kept per tally item (0 to 58): 0 none, 1 a grub's crush
// damage, 2 harm after a physics object exploded in the turn, 3 to 58 the
// equipment items without the equipment table's four padding rows.
#pragma once

#include <cstdint>
#include <cstring>

#include "grubs/framework/PropertyArray.h"

namespace Tally
{
inline constexpr int32_t kNumItems = 59;
inline constexpr int32_t kNumGrubs = 16;
inline constexpr int32_t kNumTeams = 4;

// Tally items with a meaning of their own (the equipment items' numbers
// after the padding rows are left out).
enum Item : uint32_t
{
    kItem_None = 0,
    kItem_Crush = 1,
    kItem_AfterExplosion = 2,
    kItem_RagingBison = 21,
    kItem_SentryGun = 22,
    kItem_Monolith = 23,
    kItem_Mine = 25,
    kItem_Prod = 31,
    kItem_LightningStrike = 41,
    kItem_PoisonGun = 43,
    kItem_CrateStrike = 57,
};

// Victim classes and relations of the kill and damage counters.
enum Relation : int32_t
{
    kRelation_SameTeam = 0,
    kRelation_Allied = 1,
    kRelation_Enemy = 2,
};

// A fixed array whose every access is bounded: an index out of range is
// reported and lands on a scratch element, so nothing outside the record
// is touched. The elements are plain; the owner zeroes them.
template <class T, int32_t N>
struct Array
{
    T m_Values[N];

    T& operator[](int32_t n)
    {
        static T s_Scratch;
        if (!PropertyDetail::CheckIndex(n, N))
            return s_Scratch = T{};
        return m_Values[n];
    }
    const T& operator[](int32_t n) const
    {
        return PropertyDetail::CheckIndex(n, N) ? m_Values[n] : PropertyDetail::Dummy<T>();
    }
    static constexpr int32_t GetSize() { return N; }
};
} // namespace Tally

// The tally item of an equipment item; 0 for item 0, the paddings and
// anything outside the table.
uint32_t ToTallyItem(int32_t nEquip);
// Items 3 to 42 count as weapons, except the blow torch (12), the sentry
// gun (22), the mine (25), the skunk (27) and the prod to the lightning
// strike (31 to 41).
bool IsTallyWeapon(uint32_t uItem);

struct EquipTally
{
    uint32_t m_EnemyKills;
    uint32_t m_EnemyDamage;
    uint32_t m_FriendlyKills;
    uint32_t m_FriendlyDamage;
    uint32_t m_EnemyDamageBestTurn;
    uint32_t m_EnemyDrowned;
    uint32_t m_TurnsUsed;
    uint32_t m_ScoutKills;
    uint32_t m_SoldierKills;
    uint32_t m_HeavyKills;
    uint32_t m_ScientistKills;
    uint32_t m_NumFired;

    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    void Merge(const EquipTally& rOther);
};
static_assert(sizeof(EquipTally) == 48, "an item's tally");

struct GrubTally
{
    Tally::Array<EquipTally, Tally::kNumItems> m_Items;
    uint32_t m_EnemyKills;
    uint32_t m_FriendlyKills;
    uint32_t m_Deaths;
    uint32_t m_EnemyDrowned;
    uint32_t m_FriendlyDrowned;
    uint32_t m_DeathsDrowned;
    uint32_t m_EnemyDamage;
    uint32_t m_FriendlyDamage;
    Tally::Array<uint32_t, 6> m_DamageTaken; // by damage kind 0 to 5
    uint32_t m_WeaponTurns;
    uint32_t m_TurnsSurvived;
    uint32_t m_TurnsPlayed;
    uint32_t m_ChokeStreak;
    uint32_t m_Chokes;
    float m_fEnemyDamage; // average per played turn once merged
    uint32_t m_EnemyDamageBestTurn;
    uint32_t m_EnemyKillsBestTurn;
    uint32_t m_CoinCrates;
    uint32_t m_GadgetCrates;
    uint32_t m_HealthCrates;
    uint32_t m_CratesCollected;

    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    void Merge(const GrubTally& rOther);
    uint32_t GetDamageTaken() const;
    uint32_t GetCratesTotal() const { return m_CoinCrates + m_GadgetCrates + m_HealthCrates; }

    // The event counters of the running turn. A relation below 0 adds
    // nothing; the victim class is 1 Soldier, 2 Heavy, 3 Scout, 4 Scientist.
    void AddDamageDealt(uint32_t uAmount, uint32_t uItem, int32_t nRelation);
    void AddKill(uint32_t uItem, uint32_t uVictimClass, int32_t nRelation, bool bDrowned);
    void AddDeath(bool bDrowned);
    void AddFired(uint32_t uItem) { ++m_Items[int32_t(uItem)].m_NumFired; }
};
static_assert(sizeof(GrubTally) == 2936, "a grub's tally");

struct TeamTally
{
    // The counters' positions, by which the achievement queries ask.
    enum Position : uint32_t
    {
        kEnemyKills,
        kGrubsLost,
        kScoutKills,
        kScientistKills,
        kSoldierKills,
        kHeavyKills,
        kSentryGunKills,
        kGadgetCrates,
        kHealthCrates,
        kUsedMine,
        kUsedMonolith,
        kPobDestroyedEmpty,
        kPobDestroyedFire,
        kPobDestroyedWater,
        kPobDestroyedPoison,
        kDamageBestTurn,
        kEnemyDrowned,
        kKillsFromAbove,
        kRopeBest,
        kKillsBySource2,
        kKillsBySource1,
        kUsedPoisonGun,
        kUsedBison,
        kUsedLightning,
        kUsedCrateStrike,
        kBisonKills,
        kReanimations,
        kNumPositions
    };

    Tally::Array<uint32_t, kNumPositions> m_Values;

    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    void Merge(const TeamTally& rOther);
    uint32_t Get(uint32_t uPosition) const { return m_Values[int32_t(uPosition)]; }
    void Add(uint32_t uPosition, uint32_t uAmount = 1) { m_Values[int32_t(uPosition)] += uAmount; }

    // An enemy kill by the team (item of the victim's last hit, victim
    // class, drowned); the team's use counter of an item (none for most).
    void AddEnemyKill(uint32_t uItem, uint32_t uVictimClass, bool bDrowned);
    void AddItemUse(uint32_t uItem);
};
static_assert(sizeof(TeamTally) == 108, "a team's tally");
