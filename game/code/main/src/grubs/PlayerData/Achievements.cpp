/*
 * Checks whether a gamer has earned an achievement and reports it to the platform, the analytics
 * and the save data. Initialise builds a manager whose checkers come from the real or the null
 * factory, depending on an option, and Install puts it in the one global pointer. CheckAchievement
 * passes each call to that manager, so one must be installed first. The manager asks the checker
 * for the id, and a success goes on to the platform and, if still locked in the save data, is
 * recorded there.
 */
#include "grubs/PlayerData/Achievements.h"

#include "grubs/Match/MatchSpec.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/AchvCheckers.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/TallyAnalytics.h"
#include "grubs/PlayerData/TallyMan.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

namespace Achievements
{
namespace
{
QorPtr<AchvManager> g_pAchvManager;

// Indexed by achievement id, so the order must follow the ids. Entry 0 is the placeholder that
// GetName returns for ids out of range.
const char* const c_Names[kNumAchievements] = {
    "NOT_A_REAL_ACHIEVEMENT", "FastLearner", "FootSoldier",    "Grubinator",     "SocialButterfly", "ClassAct",
    "GrubWinner",             "BuddyBuddy",  "SpendThrift",    "TheHardOne",     "WreckingBall",    "GlugGlugGlug",
    "CoinCollector",          "ScoutKiller", "SoldierKiller",  "HeavyKiller",    "ScientistKiller", "Squashed",
    "BoomBoom",               "RockBottom",  "GentleNudge",    "HomeSweetHome",  "RopeMaster",      "DeathFromAbove",
    "MyGunMyKill",            "Grubicide",   "SkyHigh",        "FieldMedic",     "OldGuard",        "BestOfFriends",
    "RedPlanetWar",           "NewKit",      "BackFromTheBrink", "TrampledUpon", "PlanetRover",     "FlawlessMission",
};

// Queues the award with the platform for the gamer of the code: one the
// save manager keeps data for, else one the portal lists.
void AwardToPlatform(uint64_t uGamer, const char* pszName)
{
    if (const SaveGameMan* pMan = SaveGameMan::GetInstance())
        for (const XPlatform::Gamer& gamer : pMan->GetGamers())
            if (gamer.GetCode() == uGamer)
            {
                gamer.AwardAchievement(pszName);
                // Stops after the first match, so a gamer known to both lists is awarded once per
                // call. A gamer in neither list gets nothing.
                return;
            }
    for (const XPlatform::Gamer& gamer : Platform::GetPortal().GetGamers())
        if (gamer.GetCode() == uGamer)
        {
            gamer.AwardAchievement(pszName);
            return;
        }
}
} // namespace

const char* GetName(uint32_t uId) { return uId < kNumAchievements ? c_Names[uId] : c_Names[0]; }

QorPtr<AchvChecker> AchvCheckerFactory::Create(uint32_t uId) const
{
    // Id 0 and ids past the end get the null checker.
    return uId != 0 && uId < kNumAchievements ? CreateChecker(uId) : CreateNull();
}

QorPtr<AchvChecker> AchvCheckerFactory::CreateNull() const { return QorPtr<AchvChecker>(new NullAchvChecker()); }

AchvManImpl::AchvManImpl(const AchvCheckerFactory& rFactory)
{
    // Tests before it decrements, so the unsigned index never wraps inside the body: a count of 3
    // would give 2, 1, 0.
    for (uint32_t i = kNumAchievements; i-- > 0;)
        m_ppAchv[i] = rFactory.Create(i);
}

bool AchvManImpl::CheckAchievement(uint64_t uGamer, uint32_t uId)
{
    const AchvChecker* pChecker = GetChecker(uId);
    QOR_CHECK(pChecker != nullptr, "m_ppAchv[eID] != 0 && \"No tracker for passed AchvID\"");
    if (uGamer == 0 || !pChecker)
        return false;
    // Development runs and the landscape editor's firing range earn nothing.
    if (IsTallyDevelopmentRun())
        return false;
    // The state and the round index are tested before the round kind is asked for, so the kind is
    // read only with a match that is not dead and a current round.
    if (MatchSpec::GetState() != MatchSpec::kState_Dead && MatchSpec::GetCurrentRoundIndex() >= 0 &&
        MatchSpec::GetCurrentRoundKind() == 5)
        return false;
    const bool bEarned = pChecker->Check(uGamer);
    if (!bEarned)
        return false;
    const char* pszName = pChecker->GetName();
    // The platform is told every time; it keeps each award once.
    AwardToPlatform(uGamer, pszName);
    // Keeps the event and the unlock to the first time. A gamer without save data still gets the
    // platform award, but neither of these.
    if (SaveData::HasGamer(uGamer) && !SaveGameHelper::IsAchievementUnlocked(uGamer, pszName))
    {
        TallyAnalytics::Get().Event(pszName, "Achievements");
        SaveGameHelper::UnlockAchievement(uGamer, pszName);
    }
    return true;
}

void Initialise()
{
    // Enabled by default, so a game without an options root gets the real checkers.
    bool bEnabled = true;
    if (const Script::Datum* pOptions = GameOptions::GetRoot())
        Script::ToBool(pOptions, "?AchvsEnabled", &bEnabled);
    const AchvCheckerFactory real;
    const AchvCheckNullFactory none;
    Install(new AchvManImpl(bEnabled ? real : none));
}

void Install(AchvManager* pMan)
{
    // An existing manager is reported but does not stop the new one from taking its place; a null
    // one is refused and leaves the pointer as it was.
    QOR_CHECK(!g_pAchvManager, "!g_pAchvManager");
    if (!QOR_CHECK(pMan != nullptr, "pAchvMan"))
        return;
    g_pAchvManager = pMan;
}

void Shutdown() { g_pAchvManager = nullptr; }

bool IsInstalled() { return static_cast<bool>(g_pAchvManager); }

bool CheckAchievement(uint64_t uGamer, uint32_t uId)
{
    // The caller's manager stays alive for the check even if it is replaced.
    const QorPtr<AchvManager> pMan = g_pAchvManager;
    if (!QOR_CHECK(static_cast<bool>(pMan), "g_pAchvManager && \"Cannot check achievement with null manager\""))
        return false;
    return pMan->CheckAchievement(uGamer, uId);
}
} // namespace Achievements
