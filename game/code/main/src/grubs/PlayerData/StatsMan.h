// The grub statistics of a match and its end-of-match awards. A record of
// 18 counters for the running turn, filled by the turn logic, the gadgets,
// the girder placement and the crate collector, is added into the current
// grub's record when the turn ends. The awards (17 for single grubs, 5 for
// teams: the most or the fewest of some combination of counters) are
// worked out from the grub records, scored with fixed weights and sorted;
// at most four grub and three team awards become display lines with the
// holder's name and colour.
//
// Made by the round by class name and installed as the statistics' hooks
// while it lives. The snapshot holds the 17 records and the task's
// suspended flag; the awards are derived, so they are worked out again
// after a load. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiText.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/PropertyArray.h"
#include "grubs/framework/TaskObject.h"

struct StatsRecord
{
    static constexpr int32_t kNumValues = 18;
    uint32_t m_Values[kNumValues];

    void Add(const StatsRecord& rOther)
    {
        for (int32_t i = 0; i < kNumValues; ++i)
            m_Values[i] += rOther.m_Values[i];
    }
};
static_assert(sizeof(StatsRecord) == 72, "a grub's statistics record");

class StatsMan : public BaseManager, public StatsManHooks
{
    QOR_DECLARE_TASK_CLASS(StatsMan, XEntityClass)

public:
    static constexpr int32_t kNumGrubs = 16;
    static constexpr uint32_t kNumGrubAwards = 17;
    static constexpr uint32_t kNumTeamAwards = 5;
    static constexpr uint32_t kMaxGrubLines = 4;
    static constexpr uint32_t kMaxTeamLines = 3;
    static constexpr uint32_t kMaxLines = 9;
    static constexpr uint32_t kNone = ~0u;
    // The value that lets a fewest award be found (and keeps it unscored).
    static constexpr uint32_t kFewestStart = 0xFFFFFFFEu;

    struct Data
    {
        StatsRecord m_TurnRecord;
        PropertyArray<StatsRecord, kNumGrubs> m_GrubRecords;
    };
    static_assert(sizeof(Data) == 1224, "the grub statistics' snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    struct Award
    {
        uint32_t m_Kind; // 0 grub, 1 team
        uint32_t m_Id;
        uint32_t m_Holder; // grub slot or team, kNone for none
        uint32_t m_Value;
        uint32_t m_Score;
    };
    struct Line
    {
        Gui::Text m_Text;
        uint8_t m_Colour = 0;
    };

    StatsMan();
    ~StatsMan() override;
    static StatsMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override { ComputeAwards(); }

    void AddToTurn(uint32_t uIndex, uint32_t uAmount);
    void ClearTurn();
    void AddTurnToGrub(int32_t nSlot);
    void AddTurnSecondsToGrub(int32_t nSlot);
    const StatsRecord& GetTurnRecord() const { return m_Ld.m_TurnRecord; }
    const StatsRecord& GetGrubRecord(int32_t nSlot) const { return m_Ld.m_GrubRecords.Get(nSlot); }
    void SetGrubRecord(int32_t nSlot, const StatsRecord& r) { m_Ld.m_GrubRecords.Set(nSlot, r); }

    void ComputeAwards();
    // The awards then their lines; returns the count of lines.
    uint32_t BuildAwardLines(const Line** ppLines);
    uint32_t GetNumGrubAwards() const { return m_NumGrubAwards; }
    uint32_t GetNumTeamAwards() const { return m_NumTeamAwards; }
    const Award& GetSortedGrubAward(uint32_t i) const { return m_SortedGrubAwards[i < kNumGrubAwards ? i : 0]; }
    const Award& GetSortedTeamAward(uint32_t i) const { return m_SortedTeamAwards[i < kNumTeamAwards ? i : 0]; }
    const Award& GetGrubAward(uint32_t uId) const { return m_GrubAwards[uId < kNumGrubAwards ? uId : 0]; }
    const Award& GetTeamAward(uint32_t uId) const { return m_TeamAwards[uId < kNumTeamAwards ? uId : 0]; }
    // The GUI text ids of the awards.
    static const char* GetGrubAwardText(uint32_t uId);
    static const char* GetTeamAwardText(uint32_t uId);
    // Sorts awards by score, highest first, by the one exchange procedure
    // whose order of equal scores the screens rely on.
    static void SortAwards(Award* pAwards, uint32_t uCount);

    // The hooks.
    void ClearTurnRecord() override { ClearTurn(); }
    void AddToCounter(uint32_t uCounter, uint32_t uValue) override { AddToTurn(uCounter, uValue); }
    void EndTurn(uint32_t uGrubIndex) override { AddTurnToGrub(static_cast<int32_t>(uGrubIndex)); }
    void AddTurnSeconds(uint32_t uGrubIndex) override { AddTurnSecondsToGrub(static_cast<int32_t>(uGrubIndex)); }
    void CountShot() override { AddToTurn(2, 1); }

private:
    void ClearAwards();

    static StatsMan* c_pTheInstance;
    Data m_Ld;
    Award m_SortedGrubAwards[kNumGrubAwards];
    Award m_SortedTeamAwards[kNumTeamAwards];
    Award m_GrubAwards[kNumGrubAwards];
    Award m_TeamAwards[kNumTeamAwards];
    uint32_t m_NumGrubAwards = 0;
    uint32_t m_NumTeamAwards = 0;
    uint32_t m_NumLines = 0;
    Line m_Lines[kMaxLines];
    StatsManHooks* m_pPreviousHooks = nullptr;
};
