// The record of the round being played: its clocks, the turns played in all
// and by each team, the teams' health totals and every grub's health, when
// each team was eliminated, the leading team, the winner, the wind settings,
// the racing times of a fastest-time round and the credits given to gamers.
// A passive singleton entity of the match's task tree that takes part in
// snapshots.
//
// Team indices run from 0 to 3, grub slots within a team from 0 to 15; the
// arrays are property arrays, so a bad index is reported, reads answer 0
// and writes are skipped. The data block m_Ld is the snapshot image, zeroed
// whole before its defaults are set. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/PropertyArray.h"

class BaseRoundStats : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseRoundStats, XEntityClass)

public:
    static constexpr int32_t kMaxTeamsPerRound = 4;
    static constexpr int32_t kMaxGrubsPerTeam = static_cast<int32_t>(GrubLimits::kMaxGrubsPerTeam);
    static constexpr uint32_t kDefaultRoundTime = 300000;

    // A gamer's 64-bit id as its low and high words; {0, 0} is free.
    struct CreditKey
    {
        uint32_t uLow;
        uint32_t uHigh;
    };

    struct Data
    {
        uint32_t m_RoundStoryId;
        uint32_t m_RoundTimeLeft;
        uint32_t m_RoundTimeElapsed;
        uint32_t m_GameTurns;
        PropertyArray<uint32_t, kMaxTeamsPerRound> m_TeamTurns;
        uint32_t m_LeadingTeam;
        uint32_t m_WinningAlliance;
        PropertyArray<uint32_t, kMaxTeamsPerRound> m_TeamHealth;
        PropertyArray<uint32_t, kMaxTeamsPerRound> m_TeamHealthPeak;
        PropertyArray<uint32_t, kMaxTeamsPerRound * kMaxGrubsPerTeam> m_GrubHealth;
        PropertyArray<uint8_t, kMaxTeamsPerRound * kMaxGrubsPerTeam> m_GrubPoisoned;
        PropertyArray<float, kMaxTeamsPerRound> m_RaceTime;
        PropertyArray<uint8_t, kMaxTeamsPerRound> m_FastestTimeValid;
        PropertyArray<float, kMaxTeamsPerRound> m_FastestTime;
        uint32_t m_ForcedWinnerTeam;
        uint32_t m_WindPower;
        uint32_t m_WindDirection;
        float m_IntroExtentA;
        float m_IntroExtentB;
        uint32_t m_CreditsEarned;
        PropertyArray<uint32_t, kMaxTeamsPerRound> m_TeamEliminatedTurn;
        PropertyArray<CreditKey, kMaxTeamsPerRound> m_CreditKeys;
        PropertyArray<uint32_t, kMaxTeamsPerRound> m_CreditAmounts;
    };
    static_assert(sizeof(Data) == 516, "the round statistics' snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    // Copies the current round's wind settings.
    BaseRoundStats();
    ~BaseRoundStats() override;

    static BaseRoundStats* GetInstance() { return c_pTheInstance; }

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    const Data& GetData() const { return m_Ld; }

    uint32_t GetRoundStoryId() const { return m_Ld.m_RoundStoryId; }
    void SetRoundStoryId(uint32_t u) { m_Ld.m_RoundStoryId = u; }
    uint32_t GetRoundTimeLeft() const { return m_Ld.m_RoundTimeLeft; }
    void SetRoundTimeLeft(uint32_t uMs) { m_Ld.m_RoundTimeLeft = uMs; }
    float GetRoundTimeLeftSeconds() const { return static_cast<float>(m_Ld.m_RoundTimeLeft) / 1000.0f; }
    uint32_t GetRoundTimeElapsed() const { return m_Ld.m_RoundTimeElapsed; }
    void SetRoundTimeElapsed(uint32_t uMs) { m_Ld.m_RoundTimeElapsed = uMs; }
    // One logical step of the round clock: 33 ms less (never below 0) and
    // 33 ms more elapsed.
    void CountDownRoundTime();

    uint32_t GetGameTurns() const { return m_Ld.m_GameTurns; }
    void IncrementGameTurns() { ++m_Ld.m_GameTurns; }
    uint32_t GetTeamTurns(int32_t nTeam) const { return m_Ld.m_TeamTurns.Get(nTeam); }
    void IncrementTeamTurns(int32_t nTeam) { m_Ld.m_TeamTurns.Set(nTeam, m_Ld.m_TeamTurns.Get(nTeam) + 1); }

    uint32_t GetLeadingTeam() const { return m_Ld.m_LeadingTeam; }
    void SetLeadingTeam(uint32_t u) { m_Ld.m_LeadingTeam = u; }
    // ~0 without a leading team, else that team's alliance.
    uint32_t GetLeadingTeamAlliance() const;
    uint32_t GetWinningAlliance() const { return m_Ld.m_WinningAlliance; }
    void SetWinningAlliance(uint32_t u) { m_Ld.m_WinningAlliance = u; }

    uint32_t GetTeamHealth(int32_t nTeam) const { return m_Ld.m_TeamHealth.Get(nTeam); }
    void SetTeamHealth(int32_t nTeam, uint32_t u) { m_Ld.m_TeamHealth.Set(nTeam, u); }
    uint32_t GetTeamHealthPeak(int32_t nTeam) const { return m_Ld.m_TeamHealthPeak.Get(nTeam); }
    void SetTeamHealthPeak(int32_t nTeam, uint32_t u) { m_Ld.m_TeamHealthPeak.Set(nTeam, u); }
    // The greatest peak over the match's teams; 0 without teams.
    uint32_t GetMaxTeamHealthPeak() const;
    uint32_t GetGrubHealth(int32_t nTeam, int32_t nSlot) const { return m_Ld.m_GrubHealth.Get(GrubFlat(nTeam, nSlot)); }
    void SetGrubHealth(int32_t nTeam, int32_t nSlot, uint32_t u) { m_Ld.m_GrubHealth.Set(GrubFlat(nTeam, nSlot), u); }
    bool IsGrubPoisoned(int32_t nTeam, int32_t nSlot) const { return m_Ld.m_GrubPoisoned.Get(GrubFlat(nTeam, nSlot)) != 0; }
    void SetGrubPoisoned(int32_t nTeam, int32_t nSlot, bool b) { m_Ld.m_GrubPoisoned.Set(GrubFlat(nTeam, nSlot), b ? 1 : 0); }
    uint32_t GetTeamEliminatedTurn(int32_t nTeam) const { return m_Ld.m_TeamEliminatedTurn.Get(nTeam); }
    void SetTeamEliminatedTurn(int32_t nTeam, uint32_t u) { m_Ld.m_TeamEliminatedTurn.Set(nTeam, u); }

    // Racing times and fastest times, in milliseconds.
    float GetRaceTime(int32_t nTeam) const { return m_Ld.m_RaceTime.Get(nTeam); }
    void AddRaceTime(int32_t nTeam, float fMs) { m_Ld.m_RaceTime.Set(nTeam, m_Ld.m_RaceTime.Get(nTeam) + fMs); }
    bool IsFastestTimeValid(int32_t nTeam) const { return m_Ld.m_FastestTimeValid.Get(nTeam) != 0; }
    bool IsFastestTimeValid() const;
    // Reported when the team has no time (the stored value is returned).
    float GetFastestTime(int32_t nTeam) const;
    // A slower time than the team's is reported and stored all the same.
    void SetFastestTime(int32_t nTeam, float fFastestTime);
    // Among the teams with a time, the first with the smallest; ~0 when none
    // has one (reported).
    uint32_t GetFastestTeam() const;
    float GetFastestTime() const;

    uint32_t GetForcedWinnerTeam() const { return m_Ld.m_ForcedWinnerTeam; }
    void SetForcedWinnerTeam(uint32_t u) { m_Ld.m_ForcedWinnerTeam = u; }
    uint32_t GetWindPower() const { return m_Ld.m_WindPower; }
    void SetWindPower(uint32_t u) { m_Ld.m_WindPower = u; }
    uint32_t GetWindDirection() const { return m_Ld.m_WindDirection; }
    void SetWindDirection(uint32_t u) { m_Ld.m_WindDirection = u; }
    float GetIntroExtentA() const { return m_Ld.m_IntroExtentA; }
    void SetIntroExtentA(float f) { m_Ld.m_IntroExtentA = f; }
    float GetIntroExtentB() const { return m_Ld.m_IntroExtentB; }
    void SetIntroExtentB(float f) { m_Ld.m_IntroExtentB = f; }
    // The landscape width and height recorded when the round is created (the
    // round's set-up records them); the cameras' landscape clamp and the
    // intro camera's placement read them. They stay out of the snapshot
    // block: the landscape does not change size within a round, and a
    // restored round keeps the size its set-up recorded. 0 by 0 until set.
    void SetLandscapeSize(float fWidth, float fHeight)
    {
        m_fLandscapeWidth = fWidth;
        m_fLandscapeHeight = fHeight;
    }
    float GetLandscapeWidth() const { return m_fLandscapeWidth; }
    float GetLandscapeHeight() const { return m_fLandscapeHeight; }
    uint32_t GetCreditsEarned() const { return m_Ld.m_CreditsEarned; }
    void SetCreditsEarned(uint32_t u) { m_Ld.m_CreditsEarned = u; }

    // Adds to the gamer's slot, else takes the first free one; with all four
    // slots held by other gamers nothing happens.
    void AddCredits(uint32_t uLow, uint32_t uHigh, uint32_t uAmount);
    uint32_t GetCredits(uint32_t uLow, uint32_t uHigh) const;

private:
    static int32_t GrubFlat(int32_t nTeam, int32_t nSlot)
    {
        // A slot outside its team must not reach another team's entry.
        return (nSlot >= 0 && nSlot < kMaxGrubsPerTeam) ? nTeam * kMaxGrubsPerTeam + nSlot : -1;
    }

    static BaseRoundStats* c_pTheInstance;

    Data m_Ld;
    float m_fLandscapeWidth = 0.0f;
    float m_fLandscapeHeight = 0.0f;
};
