// The tracker of one signed-in gamer: which criteria exist comes from the
// ProgressLocks resource groups ("Objective" entries are completed
// directly, "Quest" entries are complete when every criterion their
// "Criteria" block names is), and each criterion's lock state is kept in
// the gamer's save data ("ProgressLocks": 1 locked, 2 complete and seeking
// attention, 3 complete and acknowledged), so that unlocks survive between
// runs and are announced once. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/PlayerData/ProgressTracking.h"
#include "xbase/XString.h"

namespace Script
{
class Datum;
}

namespace ProgressTracking
{
struct CriterionState
{
    XString Name;
    uint8_t SeeksAttention = 0;
    std::vector<uint32_t> Requirements;
    uint8_t Acknowledged = 0;
    uint8_t Completed = 0;
};

class ProgressTrackerImpl : public ProgressTracker
{
public:
    explicit ProgressTrackerImpl(uint64_t uGamer);

    bool IsComplete(const uint32_t& uCriterion) override;
    void Acknowledge(const uint32_t& uCriterion) override;
    bool IsSeekingAttention(const uint32_t& uCriterion) override;
    void CompleteObjective(const uint32_t& uCriterion) override;
    void Complete(const uint32_t& uCriterion) override;
    // Every criterion but NEVER_UNLOCKED complete and acknowledged, stored
    // in one write of the save data.
    void CompleteAll() override;

    // Reads the groups and the stored states afresh.
    void Reset();
    // Reads one ProgressLocks group (its entries from the last to the first).
    void ReadGroup(const Script::Datum* pGroup);
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_States.size()); }
    const CriterionState& GetRecord(uint32_t uIndex) const { return m_States[uIndex]; }
    // How often a quest was found requiring itself.
    uint32_t GetCycleCount() const { return m_uCycles; }

private:
    CriterionState& Strict(uint32_t uIndex);
    CriterionState& Growing(uint32_t uIndex);
    void ReadEntry(const Script::Datum* pEntry, bool bQuest);
    void ReadState(CriterionState& rState);
    void WriteState(uint32_t uIndex);
    // Whether the criterion is complete; a quest whose requirements lead
    // back to it is incomplete (reported), never an endless descent.
    bool Evaluate(uint32_t uIndex);
    bool Evaluate(uint32_t uIndex, std::vector<uint8_t>& visiting);

    uint64_t m_uGamer;
    std::vector<CriterionState> m_States;
    uint32_t m_uCycles = 0;
};
} // namespace ProgressTracking
