/*
 * Connects the round logic's tally hooks to the tally manager, the progress tracking, the
 * achievements and the save data. One object, g_Link, serves both the hooks and the
 * first-completion query. Calls meant for the tally manager look it up each time and do nothing
 * without one.
 */
#include "grubs/PlayerData/TallyLinks.h"

#include <algorithm>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/TallyMan.h"

namespace
{
class RoundTallyLink : public RoundLogicHooksChain
{
public:
    void TallyRoundBegins() override
    {
        // The list covers one round: closing the round leaves it alone, so the round-end screen
        // can still ask, and the next round's start empties it.
        m_FirstCompletions.clear();
        if (TallyMan* p = TallyMan::GetInstance())
            p->StartRound();
    }
    void TallyRoundStartTime() override
    {
        if (TallyMan* p = TallyMan::GetInstance())
            p->SetLastRestartTime();
    }
    void TallyRoundWinner(uint32_t uAlliance) override
    {
        if (TallyMan* p = TallyMan::GetInstance())
            p->SetWinningAlliance(uAlliance);
    }
    void TallyCloseRound() override
    {
        if (TallyMan* p = TallyMan::GetInstance())
            p->EndRound();
    }
    bool TallyIsFrozen() override
    {
        const TallyMan* p = TallyMan::GetInstance();
        // Without a tally manager the tally counts as not frozen.
        return p && p->GetData().m_bDisabled != 0;
    }
    bool TallyIsCredited(uint64_t uGamer) override
    {
        const XString unlock = MatchSpec::GetUnlockCriterion();
        // A match without an unlock criterion credits nobody. The tests stop at the first that
        // fails, so the tracking is not asked about a gamer before it is initialised.
        if (uGamer == 0 || unlock.IsEmpty() || !ProgressTracking::IsInitialised() || !ProgressTracking::HasGamer(uGamer))
            return false;
        return ProgressTracking::IsUnlocked(uGamer, ProgressTracking::GetCriteriaIndex(unlock));
    }
    void TallyFirstCompletion(uint64_t uGamer) override { m_FirstCompletions.push_back(uGamer); }
    bool IsFirstCompletion(uint64_t uGamer) const
    {
        return std::find(m_FirstCompletions.begin(), m_FirstCompletions.end(), uGamer) != m_FirstCompletions.end();
    }
    // The achievement manager answers once the save manager has made it.
    void CheckAchievement(uint64_t uGamer, uint32_t uAchievement) override
    {
        if (Achievements::IsInstalled())
            Achievements::CheckAchievement(uGamer, uAchievement);
        else
            RoundLogicHooksChain::CheckAchievement(uGamer, uAchievement);
    }
    // The upload has run when the round closed.
    void TallyStoreResults() override {}
    // A mission's best (smallest non-zero) time, under the mission's name.
    bool FindMissionScore(uint64_t uGamer, uint32_t* puScore) override
    {
        if (!SaveData::HasGamer(uGamer))
            return false;
        const uint32_t uTime = SaveGameHelper::FindCampaignEntry(uGamer, MatchSpec::GetMissionName());
        // Written as 0 when the mission has no time yet, but left untouched when the gamer has no
        // save data.
        if (puScore)
            *puScore = uTime;
        return uTime != 0;
    }
    void StoreMissionScore(uint64_t uGamer, uint32_t uScore) override
    {
        if (!SaveData::HasGamer(uGamer) || uScore == 0)
            return;
        const XString mission = MatchSpec::GetMissionName();
        const uint32_t uOld = SaveGameHelper::FindCampaignEntry(uGamer, mission);
        // An old time of 0 means none yet, so the first time is stored whatever it is; a new time
        // of 0 was refused above. With 90 stored, 75 replaces it and 100 does not.
        if (uOld == 0 || uScore < uOld)
            SaveGameHelper::SetCampaignCompletion(uGamer, mission, uScore);
    }

private:
    // The gamers completing the round's mission for the first time, for
    // the round-end screen.
    std::vector<uint64_t> m_FirstCompletions;
};

RoundTallyLink g_Link;
} // namespace

namespace TallyLinks
{
void Install(bool bInstall) { g_Link.Install(bInstall); }
bool IsFirstCompletion(uint64_t uGamer) { return g_Link.IsFirstCompletion(uGamer); }
} // namespace TallyLinks
