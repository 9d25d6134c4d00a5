/*
 * Keeps one gamer's criteria as records indexed by criterion number and mirrors them to his save
 * as lock values. Reset builds the records from the progress lock groups, and each entry then
 * takes its saved value. Queries go through Evaluate, which derives a quest from its requirements
 * and caches a positive result in the record; changes are stored through WriteState. Finishing an
 * objective does not rewrite the quests that need it: they are worked out when next asked about.
 */
#include "grubs/PlayerData/ProgressTrackerImpl.h"

#include <strings.h>

#include "grubs/PlayerData/PlayerDataUnit.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace ProgressTracking
{
ProgressTrackerImpl::ProgressTrackerImpl(uint64_t uGamer) : m_uGamer(uGamer)
{
    Reset();
}

// Clearing first matters because ReadEntry appends requirements, and a second pass over kept
// records would double them. The three built-in records are in place before any group is read;
// NO_LOCK starts complete, so a requirement on it is met at once.
void ProgressTrackerImpl::Reset()
{
    m_States.clear();
    m_States.resize(3);
    m_States[INVALID].Name = "INVALID";
    m_States[NO_LOCK].Name = "NO_LOCK";
    m_States[NO_LOCK].Completed = 1;
    m_States[NEVER_UNLOCKED].Name = "NEVER_UNLOCKED";
    if (!QOR_CHECK(ResourceGroupMan::GetInstance() != nullptr, "pRGM"))
        return;
    const uint32_t uCount = ResourceGroupMan::GetGroupCount(kResourceType_ProgressLocks);
    for (uint32_t i = 0; i < uCount; ++i)
        ReadGroup(ResourceGroupMan::GetGroup(kResourceType_ProgressLocks, i));
}

void ProgressTrackerImpl::ReadGroup(const Datum* pGroup)
{
    for (int32_t i = pGroup ? pGroup->GetCount() - 1 : -1; i >= 0; --i)
    {
        const Datum* pEntry = pGroup->GetChild(i);
        const char* pszKind = pEntry->GetName().GetText();
        if (strcasecmp(pszKind, "Objective") == 0)
            ReadEntry(pEntry, false);
        else if (strcasecmp(pszKind, "Quest") == 0)
            ReadEntry(pEntry, true);
    }
}

void ProgressTrackerImpl::ReadEntry(const Datum* pEntry, bool bQuest)
{
    XString name;
    if (XFAILED(Script::ToString(pEntry, "+Name", &name)))
        return;
    const uint32_t uIndex = GetCriteriaIndex(name);
    CriterionState& rState = Growing(uIndex);
    rState.Name = name;
    if (bQuest)
    {
        rState.SeeksAttention = 1;
        // A quest without a "Criteria" block has no requirements: it is
        // complete only when completed directly.
        if (const Datum* pCriteria = pEntry->Find("Criteria"))
            for (int32_t i = pCriteria->GetCount() - 1; i >= 0; --i)
            {
                const uint32_t uRequired = GetCriteriaIndex(pCriteria->GetChild(i)->GetValue().GetText());
                // The record list may have grown: look the record up again.
                m_States[uIndex].Requirements.push_back(uRequired);
            }
    }
    ReadState(m_States[uIndex]);
}

void ProgressTrackerImpl::ReadState(CriterionState& rState)
{
    // Saved values 0 and 1 both read as incomplete, 2 as complete but not yet acknowledged, 3 as
    // complete and acknowledged. A value above 3 is reported and leaves both flags cleared.
    rState.Acknowledged = 0;
    rState.Completed = 0;
    uint32_t uValue = 0;
    const HRESULT hRes = SaveGameHelper::GetProgressLock(m_uGamer, rState.Name, &uValue);
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    if (!QOR_CHECK(uValue <= 3, "Saved Progress Data seems to be corrupt"))
        return;
    if (uValue >= 2)
        rState.Completed = 1;
    if (uValue == 3)
        rState.Acknowledged = 1;
}

void ProgressTrackerImpl::WriteState(uint32_t uIndex)
{
    CriterionState& rState = m_States[uIndex];
    // 1 stores an incomplete criterion. A quest whose requirements are met stores 2 until it is
    // acknowledged and 3 from then on; an objective does not seek attention, so it goes straight
    // to 3.
    uint32_t uValue = 1;
    if (Evaluate(uIndex))
        uValue = rState.SeeksAttention && !rState.Acknowledged ? 2u : 3u;
    const HRESULT hRes = SaveGameHelper::SetProgressLock(m_uGamer, m_States[uIndex].Name, uValue);
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
}

CriterionState& ProgressTrackerImpl::Strict(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < m_States.size(), "Trying to check progress ID not listed in ProgressLocks.txt"))
        return m_States[INVALID];
    return m_States[uIndex];
}

CriterionState& ProgressTrackerImpl::Growing(uint32_t uIndex)
{
    // Index 7 on a list of 5 records makes it 8 long, with 5 and 6 as nameless blanks until an
    // entry claims them. Growth can move the records, so a reference taken earlier must not be
    // used afterwards.
    if (uIndex >= m_States.size())
        m_States.resize(static_cast<size_t>(uIndex) + 1);
    return m_States[uIndex];
}

bool ProgressTrackerImpl::Evaluate(uint32_t uIndex)
{
    std::vector<uint8_t> visiting(m_States.size(), 0);
    return Evaluate(uIndex, visiting);
}

bool ProgressTrackerImpl::Evaluate(uint32_t uIndex, std::vector<uint8_t>& visiting)
{
    if (uIndex >= m_States.size())
        uIndex = INVALID;
    CriterionState& rState = m_States[uIndex];
    if (rState.Completed)
        return true;
    if (rState.Requirements.empty())
        return false;
    if (visiting[uIndex])
    {
        // The marks cover the quests on the current path. If A requires B and B requires A, the
        // walk A, B, A finds A marked, counts one cycle and returns false instead of recursing for
        // ever.
        ++m_uCycles;
        PlayerDataLog(XUnitContext::kWarning, "progress: the quest \"%s\" requires itself; it counts as incomplete",
                      static_cast<const char*>(rState.Name));
        return false;
    }
    visiting[uIndex] = 1;
    bool bComplete = true;
    for (size_t i = rState.Requirements.size(); bComplete && i-- > 0;)
    {
        uint32_t uRequired = rState.Requirements[i];
        if (!QOR_CHECK(uRequired < m_States.size(), "Trying to check progress ID not listed in ProgressLocks.txt"))
            uRequired = INVALID;
        bComplete = Evaluate(uRequired, visiting);
    }
    // Unmarking on the way out lets two quests share a requirement without the second visit
    // passing for a cycle.
    visiting[uIndex] = 0;
    if (bComplete)
        m_States[uIndex].Completed = 1;
    return bComplete;
}

bool ProgressTrackerImpl::IsComplete(const uint32_t& uCriterion)
{
    Strict(uCriterion);
    return Evaluate(uCriterion < m_States.size() ? uCriterion : INVALID);
}

bool ProgressTrackerImpl::IsSeekingAttention(const uint32_t& uCriterion)
{
    const uint32_t uIndex = uCriterion < m_States.size() ? uCriterion : INVALID;
    const CriterionState& rState = Strict(uCriterion);
    return rState.SeeksAttention && !rState.Acknowledged && Evaluate(uIndex);
}

void ProgressTrackerImpl::Acknowledge(const uint32_t& uCriterion)
{
    CriterionState& rState = Growing(uCriterion);
    // The cached flag is read without evaluating, so a quest whose requirements are met is
    // accepted only once an earlier query, such as IsSeekingAttention, has stored its completion.
    if (!QOR_CHECK(rState.Completed != 0, "Attempting to acknowledge criteria that is not complete"))
        return;
    rState.Acknowledged = 1;
    WriteState(uCriterion);
}

void ProgressTrackerImpl::CompleteObjective(const uint32_t& uCriterion)
{
    CriterionState& rState = Growing(uCriterion);
    if (!QOR_CHECK(rState.Requirements.empty(), "Attempting to complete objective on criteria with requirements"))
        return;
    rState.Completed = 1;
    WriteState(uCriterion);
}

void ProgressTrackerImpl::Complete(const uint32_t& uCriterion)
{
    std::vector<uint8_t> visiting;
    // Requirements are completed depth first; a cycle stops at the quest
    // already on the way.
    struct Walker
    {
        ProgressTrackerImpl& t;
        std::vector<uint8_t>& visiting;
        void Run(uint32_t uIndex)
        {
            CriterionState& rState = t.Growing(uIndex);
            if (rState.Completed)
                return;
            if (rState.Requirements.empty())
            {
                rState.Completed = 1;
                t.WriteState(uIndex);
                return;
            }
            if (visiting.size() < t.m_States.size())
                visiting.resize(t.m_States.size(), 0);
            if (visiting[uIndex])
                return;
            visiting[uIndex] = 1;
            // Taken as a copy because the nested Run can grow m_States and move its records while
            // this loop is under way.
            const std::vector<uint32_t> requirements = t.m_States[uIndex].Requirements;
            for (size_t i = requirements.size(); i-- > 0;)
            {
                Run(requirements[i]);
                if (visiting.size() < t.m_States.size())
                    visiting.resize(t.m_States.size(), 0);
            }
            // The quest itself gets no flag and no save write here; with its requirements done,
            // the next Evaluate finds it complete.
            visiting[uIndex] = 0;
        }
    } walker{*this, visiting};
    walker.Run(uCriterion);
}

void ProgressTrackerImpl::CompleteAll()
{
    // One clone and one store for the whole run of lock writes.
    SaveGameHelper::WriteGroup group(m_uGamer);
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (i == NEVER_UNLOCKED)
            continue;
        m_States[i].Completed = 1;
        // Set before WriteState so that it stores 3 rather than 2, and completing everything
        // leaves no quest asking for attention.
        if (m_States[i].SeeksAttention)
            m_States[i].Acknowledged = 1;
        // Blanks left by Growing have no name to store a lock under.
        if (!m_States[i].Name.IsEmpty())
            WriteState(static_cast<uint32_t>(i));
    }
}
} // namespace ProgressTracking
