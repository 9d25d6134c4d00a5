/*
 * Books single events into the turn's records and folds finished records into larger ones.
 * ToTallyItem supplies the item number by which the grub's Add methods pick an item record, and
 * they raise the grub's own totals alongside it. The team's counters are separate: no grub method
 * touches them, so an event that concerns both has to be booked on both. The Add methods expect a
 * record that covers one turn only, because the best-turn and average fields change their meaning
 * once Merge has run.
 */
#include "grubs/PlayerData/TallyRecords.h"

#include <algorithm>


// Equipment 1 becomes item 3, 16 becomes 18, 19 stays 19, 46 becomes 45 and 60 becomes 58, the
// last index of the item array. Negative numbers also end at kItem_None. EquipOfTallyItem holds
// the same ranges in reverse and must change with these.
uint32_t ToTallyItem(int32_t nEquip)
{
    // The table's four padding rows (17, 18, 45, 47) are left out, so the
    // items after each one move down.
    if (nEquip >= 1 && nEquip <= 16)
        return uint32_t(nEquip) + 2;
    if (nEquip >= 19 && nEquip <= 44)
        return uint32_t(nEquip);
    if (nEquip == 46)
        return 45;
    if (nEquip >= 48 && nEquip <= 60)
        return uint32_t(nEquip) - 2;
    return Tally::kItem_None;
}

bool IsTallyWeapon(uint32_t uItem)
{
    if (uItem < 3 || uItem > 42)
        return false;
    // This takes out 31 to 41 as one block, which leaves 42 as the only weapon above 30.
    if (uItem >= Tally::kItem_Prod && uItem <= Tally::kItem_LightningStrike)
        return false;
    return uItem != 12 && uItem != Tally::kItem_SentryGun && uItem != Tally::kItem_Mine && uItem != 27;
}

void EquipTally::Merge(const EquipTally& rOther)
{
    m_EnemyKills += rOther.m_EnemyKills;
    m_EnemyDamage += rOther.m_EnemyDamage;
    m_FriendlyKills += rOther.m_FriendlyKills;
    m_FriendlyDamage += rOther.m_FriendlyDamage;
    // The larger turn wins instead of the sum: 40 and 25 keep 40.
    m_EnemyDamageBestTurn = std::max(m_EnemyDamageBestTurn, rOther.m_EnemyDamageBestTurn);
    m_EnemyDrowned += rOther.m_EnemyDrowned;
    m_TurnsUsed += rOther.m_TurnsUsed;
    m_ScoutKills += rOther.m_ScoutKills;
    m_SoldierKills += rOther.m_SoldierKills;
    m_HeavyKills += rOther.m_HeavyKills;
    m_ScientistKills += rOther.m_ScientistKills;
    m_NumFired += rOther.m_NumFired;
}

void GrubTally::Merge(const GrubTally& rOther)
{
    // The average is weighted by the turns each side played, worked out in
    // double precision and only then stored as a float, so merging turn by
    // turn gives the same value as merging a round at once.
    if (rOther.m_TurnsPlayed != 0)
    {
        // An average of 10 over 3 turns merged with 30 over 1 turn gives (30 + 30) / 4 = 15. The
        // test above also prevents a division of zero by zero when neither side has played a turn.
        const double dOther = double(rOther.m_fEnemyDamage) * double(rOther.m_TurnsPlayed);
        const double dOwn = double(m_fEnemyDamage) * double(m_TurnsPlayed);
        m_fEnemyDamage = float((dOther + dOwn) / (double(rOther.m_TurnsPlayed) + double(m_TurnsPlayed)));
    }
    // Raised only after the average, which needs the turn count from before the merge as its own
    // weight.
    m_TurnsPlayed += rOther.m_TurnsPlayed;
    // A streak lasts only while every merged turn had a choke.
    m_ChokeStreak = rOther.m_ChokeStreak != 0 ? m_ChokeStreak + rOther.m_ChokeStreak : 0;
    for (int32_t i = 0; i < Tally::kNumItems; ++i)
        m_Items[i].Merge(rOther.m_Items[i]);
    m_EnemyKills += rOther.m_EnemyKills;
    m_FriendlyKills += rOther.m_FriendlyKills;
    m_Deaths += rOther.m_Deaths;
    m_EnemyDrowned += rOther.m_EnemyDrowned;
    m_FriendlyDrowned += rOther.m_FriendlyDrowned;
    m_DeathsDrowned += rOther.m_DeathsDrowned;
    m_EnemyDamage += rOther.m_EnemyDamage;
    m_FriendlyDamage += rOther.m_FriendlyDamage;
    for (int32_t i = 0; i < m_DamageTaken.GetSize(); ++i)
        m_DamageTaken[i] += rOther.m_DamageTaken[i];
    m_WeaponTurns += rOther.m_WeaponTurns;
    m_TurnsSurvived += rOther.m_TurnsSurvived;
    m_Chokes += rOther.m_Chokes;
    m_EnemyDamageBestTurn = std::max(m_EnemyDamageBestTurn, rOther.m_EnemyDamageBestTurn);
    m_EnemyKillsBestTurn = std::max(m_EnemyKillsBestTurn, rOther.m_EnemyKillsBestTurn);
    m_CoinCrates += rOther.m_CoinCrates;
    m_GadgetCrates += rOther.m_GadgetCrates;
    m_HealthCrates += rOther.m_HealthCrates;
    m_CratesCollected += rOther.m_CratesCollected;
}

uint32_t GrubTally::GetDamageTaken() const
{
    uint32_t uSum = 0;
    for (int32_t i = 0; i < m_DamageTaken.GetSize(); ++i)
        uSum += m_DamageTaken[i];
    return uSum;
}

void GrubTally::AddDamageDealt(uint32_t uAmount, uint32_t uItem, int32_t nRelation)
{
    EquipTally& rItem = m_Items[int32_t(uItem)];
    if (nRelation == Tally::kRelation_SameTeam || nRelation == Tally::kRelation_Allied)
    {
        rItem.m_FriendlyDamage += uAmount;
        if (uItem != Tally::kItem_None)
            m_FriendlyDamage += uAmount;
    }
    else if (nRelation == Tally::kRelation_Enemy)
    {
        rItem.m_EnemyDamage += uAmount;
        // Within a turn this is a running sum: hits of 20 and 30 make 50. It becomes a best value
        // only when Merge compares it with other turns.
        rItem.m_EnemyDamageBestTurn += uAmount;
        // Damage without an item is the item record's only: it is nobody's
        // own doing.
        if (uItem != Tally::kItem_None)
        {
            m_EnemyDamage += uAmount;
            m_EnemyDamageBestTurn += uAmount;
            // Also a plain sum during the turn; Merge treats it as the average over m_TurnsPlayed
            // turns.
            m_fEnemyDamage += float(uAmount);
        }
    }
}

void GrubTally::AddKill(uint32_t uItem, uint32_t uVictimClass, int32_t nRelation, bool bDrowned)
{
    EquipTally& rItem = m_Items[int32_t(uItem)];
    if (nRelation == Tally::kRelation_Enemy)
    {
        // Unlike damage, a kill without an item still counts towards the grub's totals.
        ++m_EnemyKills;
        ++m_EnemyKillsBestTurn;
        ++rItem.m_EnemyKills;
        if (bDrowned)
        {
            ++m_EnemyDrowned;
            ++rItem.m_EnemyDrowned;
        }
        // A class outside 1 to 4 raises the totals but no class counter.
        switch (uVictimClass)
        {
        case 1: ++rItem.m_SoldierKills; break;
        case 2: ++rItem.m_HeavyKills; break;
        case 3: ++rItem.m_ScoutKills; break;
        case 4: ++rItem.m_ScientistKills; break;
        default: break;
        }
    }
    else if (nRelation == Tally::kRelation_SameTeam || nRelation == Tally::kRelation_Allied)
    {
        ++m_FriendlyKills;
        ++rItem.m_FriendlyKills;
        // Kept for the grub only, as the item record has no counter for drowned friends.
        if (bDrowned)
            ++m_FriendlyDrowned;
    }
}

void GrubTally::AddDeath(bool bDrowned)
{
    ++m_Deaths;
    if (bDrowned)
        ++m_DeathsDrowned;
}

void TeamTally::Merge(const TeamTally& rOther)
{
    for (uint32_t i = 0; i < kNumPositions; ++i)
    {
        uint32_t& rValue = m_Values[int32_t(i)];
        // These two positions hold best values, the others sums. A new best value must be named
        // here or it would be added up.
        if (i == kDamageBestTurn || i == kRopeBest)
            rValue = std::max(rValue, rOther.Get(i));
        else
            rValue += rOther.Get(i);
    }
}

// One kill can raise several counters: a Heavy drowned by the sentry gun adds to the enemy kills,
// the sentry gun kills, the drowned and the Heavy kills.
void TeamTally::AddEnemyKill(uint32_t uItem, uint32_t uVictimClass, bool bDrowned)
{
    Add(kEnemyKills);
    if (uItem == Tally::kItem_SentryGun)
        Add(kSentryGunKills);
    if (uItem == Tally::kItem_RagingBison)
        Add(kBisonKills);
    if (bDrowned)
        Add(kEnemyDrowned);
    switch (uVictimClass)
    {
    case 1: Add(kSoldierKills); break;
    case 2: Add(kHeavyKills); break;
    case 3: Add(kScoutKills); break;
    case 4: Add(kScientistKills); break;
    default: break;
    }
    if (uItem == Tally::kItem_AfterExplosion)
        Add(kKillsBySource2);
    if (uItem == Tally::kItem_Crush)
        Add(kKillsBySource1);
}

void TeamTally::AddItemUse(uint32_t uItem)
{
    switch (uItem)
    {
    case Tally::kItem_RagingBison: Add(kUsedBison); break;
    case Tally::kItem_Monolith: Add(kUsedMonolith); break;
    case Tally::kItem_Mine: Add(kUsedMine); break;
    case Tally::kItem_LightningStrike: Add(kUsedLightning); break;
    case Tally::kItem_PoisonGun: Add(kUsedPoisonGun); break;
    case Tally::kItem_CrateStrike: Add(kUsedCrateStrike); break;
    default: break;
    }
}
