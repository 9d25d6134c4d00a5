// The record of the whole match across its rounds: each alliance's round
// wins, the alliance that won the match, the match time, the match's story
// and the two flags for how the match ends ("nobody won" and "retry"). A
// passive singleton entity of the match's task tree that takes part in
// snapshots; the match logic creates it when the match starts.
//
// Alliance indices are checked against the match's alliances and the
// capacity of 4: a bad one is reported, reads answer 0 and writes are
// skipped. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyArray.h"

class BaseMatchStats : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseMatchStats, XEntityClass)

public:
    static constexpr int32_t kMaxAlliances = 4;

    struct Data
    {
        uint32_t m_MatchStoryId;
        PropertyArray<uint32_t, kMaxAlliances> m_AllianceRoundWins;
        uint32_t m_WinningAlliance;
        uint32_t m_MatchTime;
        uint8_t m_bEndMatch;
        uint8_t m_bRetry;
        uint8_t m_Pad[2];
    };
    static_assert(sizeof(Data) == 32, "the match statistics' snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    BaseMatchStats();
    ~BaseMatchStats() override;
    static BaseMatchStats* GetInstance() { return c_pTheInstance; }

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    uint32_t GetAllianceRoundWins(uint32_t uAlliance) const;
    void AddAllianceRoundWin(uint32_t uAlliance);
    uint32_t GetMatchStoryId() const { return m_Ld.m_MatchStoryId; }
    void SetMatchStoryId(uint32_t u) { m_Ld.m_MatchStoryId = u; }
    // ~0 while no alliance has won the match.
    uint32_t GetWinningAlliance() const { return m_Ld.m_WinningAlliance; }
    void SetWinningAlliance(uint32_t u) { m_Ld.m_WinningAlliance = u; }
    uint32_t GetMatchTime() const { return m_Ld.m_MatchTime; }
    void SetMatchTime(uint32_t uMs) { m_Ld.m_MatchTime = uMs; }
    // Set when a round ended without a winner and its draw action ends the
    // match.
    bool GetEndMatch() const { return m_Ld.m_bEndMatch != 0; }
    void SetEndMatch() { m_Ld.m_bEndMatch = 1; }
    bool GetRetry() const { return m_Ld.m_bRetry != 0; }
    void SetRetry() { m_Ld.m_bRetry = 1; }

private:
    bool CheckAlliance(uint32_t uAlliance) const;

    static BaseMatchStats* c_pTheInstance;
    Data m_Ld;
};
