// The play tallies of a match: what each grub and each team does (damage
// dealt and taken, kills by relation, item and victim class, deaths,
// drownings, crates, item uses, destroyed physics objects, rope and
// parachute feats), kept for the running turn, the round and the match.
// Counts flow turn -> round at each turn's end and round -> match at each
// round's end; the achievement questions see the round plus the running
// turn, the round-end tally screen extracts once the round is closed.
// At a round's end the team counts are added to the local gamers' saved
// counters.
//
// One instance lives for one match, made by the match logic beside the
// match statistics and installed as the tallies' hooks while it lives.
// Nothing counts while the computer player rehearses a shot, and nothing at
// all once ResetAll has disabled the instance. The snapshot is the data
// block below (every field in order, naturally aligned, zeroed whole before
// it is filled) followed by the task's suspended flag. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/PlayerData/TallyRecords.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/TaskObject.h"

class TallyMan : public BaseManager, public TallyManHooks
{
    QOR_DECLARE_TASK_CLASS(TallyMan, XEntityClass)

public:
    struct Data
    {
        uint8_t m_bRoundActive;
        uint8_t m_bTurnActive;
        uint8_t m_bDisabled;
        uint8_t m_Pad0;
        int32_t m_RoundWinner;
        int32_t m_MatchWinner;
        GrubTally m_TurnGrubs[Tally::kNumGrubs];
        GrubTally m_RoundGrubs[Tally::kNumGrubs];
        GrubTally m_MatchGrubs[Tally::kNumGrubs];
        uint8_t m_ItemUsedThisTurn[Tally::kNumItems];
        uint8_t m_ItemFiredFromParachute[Tally::kNumItems];
        uint8_t m_HitFromParachute[Tally::kNumGrubs];
        uint8_t m_Pad1[2];
        int32_t m_LastAttacker[Tally::kNumGrubs];
        uint32_t m_LastHitItem[Tally::kNumGrubs];
        uint32_t m_LastKillItem;
        uint8_t m_bParachuteOpen;
        uint8_t m_Pad2[3];
        uint32_t m_RopeCount;
        uint32_t m_PendingExplosions;
        TeamTally m_TurnTeams[Tally::kNumTeams];
        TeamTally m_RoundTeams[Tally::kNumTeams];
        int32_t m_LastRestartTime;
    };
    static_assert(sizeof(Data) == 142088, "the tally manager's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    TallyMan();
    ~TallyMan() override;
    static TallyMan* GetInstance() { return c_pTheInstance; }

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    const Data& GetData() const { return m_Ld; }

    // Counting events (grubs by round index, items as tally items).
    void OnGadgetFired(int32_t nGrub, int32_t nEquip);
    void OnHit(int32_t nVictim, int32_t nAttacker, uint32_t uItem);
    void OnDamageDealt(int32_t nAttacker, int32_t nVictim, int32_t nAmount, uint32_t uItem);
    void OnDamageTaken(int32_t nVictim, int32_t nAmount, int32_t nKind);
    void OnChoke(int32_t nGrub);
    void OnGrubKilled(int32_t nVictim, bool bDrowned);
    void OnCrateCollected();
    void OnHealthCrate(int32_t nGrub);
    void OnGadgetCrate(int32_t nGrub);
    void OnCoinCrate(int32_t nGrub);
    void OnPhysicsObjectDestroyed(int32_t nGrub, uint32_t uKind);
    void OnRopeAttached();
    void OnRopeFinished(int32_t nTeam);
    void OnReanimated();
    void SetParachuteOpen() { m_Ld.m_bParachuteOpen = 1; }
    void ClearParachuteOpen() { m_Ld.m_bParachuteOpen = 0; }

    // The match's life.
    void StartMatch();
    void ResetAll();
    void StartRound();
    void StartTurn();
    void EndTurn();
    void EndRound();
    void RecordMatchWinner(int32_t nAlliance);
    void SetLastRestartTime();
    // The in-game menu's restart of a campaign mission (its time since the
    // last start, a retry) and quit of a match (each local team's health
    // share, a campaign mission's rage quit).
    void OnRestartFromMenu();
    void OnQuitMatch() const;

    // Per-gamer questions of the achievements: the sum (or the largest) of
    // a team counter over the gamer's teams, round plus running turn.
    uint32_t GetTeamValue(uint32_t uTeam, uint32_t uPosition) const;
    uint32_t GetGamerTeamSum(uint64_t uGamer, uint32_t uPosition) const;
    uint32_t GetGamerTeamMax(uint64_t uGamer, uint32_t uPosition) const;
    uint32_t GetGamerChokeStreak(uint64_t uGamer) const;
    bool IsGamerAlliedVictory(uint64_t uGamer) const;
    uint32_t GetLastKillItem() const { return m_Ld.m_LastKillItem; }
    int32_t GetMatchWinner() const { return m_Ld.m_MatchWinner; }

    // The hooks.
    bool IsDisabled() override { return m_Ld.m_bDisabled != 0; }
    void CountUse(int32_t nGrubIdent, int32_t nEquipID) override { OnGadgetFired(nGrubIdent, nEquipID); }
    void TurnBegin(uint32_t, uint32_t) override { StartTurn(); }
    void TurnEnd(uint32_t, uint32_t) override { EndTurn(); }
    void SetWinningAlliance(uint32_t uAlliance) override;
    uint32_t GetWinningAlliance() override { return static_cast<uint32_t>(m_Ld.m_RoundWinner); }
    void AddRopeHook() override { OnRopeAttached(); }
    void CloseRopeHooks(uint32_t uTeam) override { OnRopeFinished(static_cast<int32_t>(uTeam)); }
    void SetParachuteOpened(bool bOpened) override { bOpened ? SetParachuteOpen() : ClearParachuteOpen(); }
    void ResetMatch() override { StartMatch(); }
    void DiscardRound() override { ResetAll(); }
    void SetMatchWinner(uint32_t uAlliance) override { RecordMatchWinner(static_cast<int32_t>(uAlliance)); }
    void RecordDamage(int32_t nGrub, int32_t, int32_t nAmount, int32_t nKind) override
    {
        OnDamageTaken(nGrub, nAmount, nKind);
    }
    void RecordHit(int32_t nGrub, int32_t nSourceGrub, int32_t nEquipID) override
    {
        OnHit(nGrub, nSourceGrub, ToTallyItem(nEquipID));
    }
    void RecordDamageDealt(int32_t nSourceGrub, int32_t nVictim, int32_t nAmount, int32_t nEquipID) override
    {
        OnDamageDealt(nSourceGrub, nVictim, nAmount, ToTallyItem(nEquipID));
    }
    void RecordCrush(int32_t nGrub, int32_t nAttacker, int32_t nAmount) override;
    void RecordDeath(int32_t nGrub, int32_t nCause) override { OnGrubKilled(nGrub, nCause == 0); }
    void RecordResurrection(int32_t) override { OnReanimated(); }
    void RecordChoke(int32_t nGrub) override { OnChoke(nGrub); }
    void RecordRetry() override { OnRestartFromMenu(); }
    void RecordQuit() override { OnQuitMatch(); }
    void CountCrateCollected(int32_t nGrub, int32_t nKind) override;
    void AddPendingExplosion() override { ++m_Ld.m_PendingExplosions; }
    void RemovePendingExplosion() override;
    void RecordPhysicsContents(uint32_t uKind) override;
    bool ReadyForExtract() override { return m_Ld.m_bRoundActive == 0; }
    bool ExtractGrubCategory(uint32_t uTeam, uint32_t uCategory, GrubCategory* pOut) override;
    bool ExtractTeamCategory(uint32_t uCategory, int32_t aSums[4]) override;

    // The gamer (64-bit code, 0 none) playing a match team.
    static uint64_t GetTeamGamer(uint32_t uTeam);

private:
    // Whether an event may count: not disabled, not simulating.
    bool Counting() const;
    void Check(uint32_t uTeam, uint32_t uAchievement) const;
    void CheckGrubTeam(int32_t nGrub, uint32_t uAchievement) const;
    void ResetPerTurnArrays();
    void UploadTeamCounts();
    void SendSchemeEvents() const;
    void SendMatchEvents() const;
    void SendMissionEvents() const;
    void CountRetries() const;
    bool IsMissionCompleted() const;
    GrubTally* TurnGrub(int32_t nGrub);
    TeamTally* TurnTeamOfGrub(int32_t nGrub);

    static TallyMan* c_pTheInstance;
    // The block lives beside the object: the class registry records
    // instance sizes in 16 bits.
    std::unique_ptr<Data> m_pData;
    Data& m_Ld;
    TallyManHooks* m_pPreviousHooks = nullptr;
};

// Whether the development options forbid counting a round into the saves
// ("?AutoExec", "?ScriptEditor"), read once and again only when the game
// options change; and while a replay is viewed.
bool IsTallyDevelopmentRun();
