// What the statistics need of their neighbours, and the hooks through which
// the match reaches the grub statistics and the play tallies (both in the
// player data, above this library).
//
// StatsMatchInfo: the match facts the round and turn statistics read (team
// count, alliances, the current round's wind settings). The match unit
// installs the match spec's answers; with none installed there are no teams
// and the wind is enabled, random in power and direction.
//
// StatsManHooks (the per-turn counters that are added to the current grub's
// totals) and TallyManHooks (the play tallies): one object each with
// do-nothing defaults, replaced while they live by the match's StatsMan and
// TallyMan, and by recording fakes in tests. Main thread only.
#pragma once

#include <cstdint>

struct StatsMatchInfo
{
    uint32_t (*GetNumTeams)() = [] { return uint32_t{0}; };
    // The alliance of a match team (~0 for none).
    uint32_t (*GetTeamAlliance)(uint32_t uTeam) = [](uint32_t) { return ~0u; };
    // The current round's WindEnabled, WindPower (0 random .. 4) and
    // WindDirection (0 random, 1 left to right, 2 right to left).
    bool (*IsWindEnabled)() = [] { return true; };
    uint32_t (*GetWindPower)() = [] { return uint32_t{0}; };
    uint32_t (*GetWindDirection)() = [] { return uint32_t{0}; };
    uint32_t (*GetNumAlliances)() = [] { return uint32_t{0}; };
};
// Installs the match's answers (null: the defaults); returns the table in use.
void SetStatsMatchInfo(const StatsMatchInfo* pInfo);
const StatsMatchInfo& GetStatsMatchInfo();

// The statistics manager's turn record: 18 counters, cleared when a turn
// starts and added to the current grub's totals when it ends.
class StatsManHooks
{
public:
    static constexpr uint32_t kNumTurnCounters = 18;
    // Counters with fixed meanings.
    static constexpr uint32_t kCounter_TimeUsed = 4;
    static constexpr uint32_t kCounter_Utility = 5;
    static constexpr uint32_t kCounter_TurnEnd = 6;

    virtual ~StatsManHooks() = default;
    virtual void ClearTurnRecord() {}
    virtual void AddToCounter(uint32_t uCounter, uint32_t uValue) {}
    // Adds the turn record into the grub's totals (the grub's round index).
    virtual void EndTurn(uint32_t uGrubIndex) {}
    // Adds only the turn's seconds used to the grub's totals: the grub lets
    // go of the hot seat after the turn's record was already added.
    virtual void AddTurnSeconds(uint32_t uGrubIndex) {}
    // One shot fired outside the simulation.
    virtual void CountShot() {}
    virtual void SetInputSeen() {}
};

// The play tallies.
class TallyManHooks
{
public:
    virtual ~TallyManHooks() = default;
    virtual bool IsDisabled() { return false; }
    // One use of an item by a grub (its global identifier).
    virtual void CountUse(int32_t nGrubIdent, int32_t nEquipID) {}
    virtual void TurnBegin(uint32_t uTeam, uint32_t uGrubIndex) {}
    virtual void TurnEnd(uint32_t uTeam, uint32_t uGrubIndex) {}
    virtual void SetWinningAlliance(uint32_t uAlliance) {}
    virtual uint32_t GetWinningAlliance() { return ~0u; }
    virtual void AddRopeHook() {}
    virtual void CloseRopeHooks(uint32_t uTeam) {}
    virtual void SetParachuteOpened(bool bOpened) {}
    // The match: its records cleared when it starts, a round's counts
    // dropped when the round is abandoned, and the alliance that won it.
    virtual void ResetMatch() {}
    virtual void DiscardRound() {}
    virtual void SetMatchWinner(uint32_t uAlliance) {}
    // Grubs, by round index (-1: none). Damage of a kind (0 shock, 1 fall,
    // 2 fire, 3 poison, 4 drowning, 5 health) to a grub, the turn's current
    // grub the attacker (amounts of 0 or less add nothing); a hit on a grub
    // by a source grub with its equipment kind, and the damage that source
    // dealt with it; a crush of a grub by the current grub; a death (its
    // cause) and a resurrection.
    virtual void RecordDamage(int32_t nGrub, int32_t nAttacker, int32_t nAmount, int32_t nKind) {}
    virtual void RecordHit(int32_t nGrub, int32_t nSourceGrub, int32_t nEquipID) {}
    virtual void RecordDamageDealt(int32_t nSourceGrub, int32_t nVictim, int32_t nAmount, int32_t nEquipID) {}
    virtual void RecordCrush(int32_t nGrub, int32_t nAttacker, int32_t nAmount) {}
    virtual void RecordDeath(int32_t nGrub, int32_t nCause) {}
    virtual void RecordResurrection(int32_t nGrub) {}
    // A grub choking under water (once per breath lost).
    virtual void RecordChoke(int32_t nGrub) {}
    // A crate taken or blown up in the turn of the grub (its round index).
    // The kind is the crate collector's (0 health, 1 coins, 2 weapon or
    // utility), or kCrate_Any for the crate payload's own report.
    static constexpr int32_t kCrate_Any = -1;
    virtual void CountCrateCollected(int32_t nGrub, int32_t nKind) {}
    // Physics objects: one exploding (its blast lands later in the turn,
    // so the count lasts until the turn's end) and one destroyed through
    // the turn's grub, by contents kind (0 empty, 1 fire, 2 water, 3 poison).
    virtual void AddPendingExplosion() {}
    virtual void RemovePendingExplosion() {}
    virtual void RecordPhysicsContents(uint32_t uKind) {}
    // The round-end tally screen's questions: ready once the round's counts
    // are closed; the largest value of a category among a team's grubs
    // (how many tie and the highest tied position, whether it reaches the
    // category's threshold); and the four teams' sums of a category. With
    // no manager: ready, and nothing is extracted.
    struct GrubCategory
    {
        int32_t nValue = 0;
        uint32_t uTies = 0;
        uint32_t uPosition = 0;
    };
    virtual bool ReadyForExtract() { return true; }
    virtual bool ExtractGrubCategory(uint32_t uTeam, uint32_t uCategory, GrubCategory* pOut) { return false; }
    virtual bool ExtractTeamCategory(uint32_t uCategory, int32_t aSums[4]) { return false; }
    // The player chose to play the round again, or to leave the match,
    // from the pause menu.
    virtual void RecordRetry() {}
    virtual void RecordQuit() {}
};

// Install a manager (null: the do-nothing default); each returns the
// previous one (null when it was the default).
StatsManHooks* SetStatsMan(StatsManHooks* pMan);
StatsManHooks& GetStatsMan();
TallyManHooks* SetTallyMan(TallyManHooks* pMan);
TallyManHooks& GetTallyMan();
