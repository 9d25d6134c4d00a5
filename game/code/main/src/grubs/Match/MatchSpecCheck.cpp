/*
 * Checks a match spec for consistency before it is used and keeps a readable reason when it turns
 * one down. IsValid tests the state and round index first, then alliance membership, the match
 * classes and finally each round, stopping at the first failure. Every failure goes through
 * Refuse, which stores the text in one shared buffer and logs it. A pass leaves that buffer
 * untouched, so an older reason stays readable until ClearRefusal empties it.
 */
#include "grubs/Match/MatchSpecCheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
char g_szRefusal[256] = "";

// The nine class fields and the base their class must derive from: a file
// or a peer names the classes that run the match, and a class registered
// under another base would be created as the wrong kind of object.
struct ClassRule
{
    const char* pszField;
    const char* pszBase;
};
// IsValid pairs the first entry with MatchLogicClass and any other with MatchEnderClass, so a new
// row here needs its own field selected there.
const ClassRule kMatchRules[] = {{"MatchLogicClass", "BaseMatchLogic"}, {"MatchEnderClass", "BaseMatchEnder"}};
// The order must match apClasses in IsValid, because both are read with the same index.
const ClassRule kRoundRules[] = {{"RoundLogicClass", "BaseRoundLogic"},          {"RoundEnderClass", "BaseRoundEnder"},
                                 {"TurnLogicClass", "BaseTurnLogic"},            {"TurnEnderClass", "BaseTurnEnder"},
                                 {"BriefLogicClass", "BaseBriefLogic"},          {"RoundEndScreenClass", "BaseBriefLogic"},
                                 {"GrubPlacerClass", "BaseGrubPlacerLogic"}};

// An identifier not registered at all passes (its class may join later and
// is checked again where it is created); a registered one must have the
// base among its ancestors.
bool IsOfBase(const GUID& Class, const char* pszBase)
{
    const GUID kNull = {};
    // An all-zero identifier means no class is named, so there is nothing to look up.
    if (Class == kNull)
        return true;
    const QorClass* pClass = QorGetRezur()->FindClass(&Class);
    // The walk starts at the class itself, so naming the base directly passes too. The root's own
    // name is compared before the walk ends.
    for (const QorClass* p = pClass; p; p = p->IsRoot() ? nullptr : p->GetParent())
        if (std::strcmp(p->GetClassName(), pszBase) == 0)
            return true;
    // Reached without a match: true if the lookup found nothing, false if a registered class ran
    // out of ancestors.
    return pClass == nullptr;
}

bool CheckClass(const GUID& Class, const ClassRule& rRule, int32_t RoundIndex)
{
    if (IsOfBase(Class, rRule.pszBase))
        return true;
    // A negative index marks a match-level field, which has no round to report.
    if (RoundIndex < 0)
        MatchSpec::Refuse("%s names a class that is not a %s", rRule.pszField, rRule.pszBase);
    else
        MatchSpec::Refuse("round %d: %s names a class that is not a %s", RoundIndex, rRule.pszField, rRule.pszBase);
    return false;
}
} // namespace

namespace MatchSpec
{
void Refuse(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(g_szRefusal, sizeof(g_szRefusal), pszFormat, args);
    va_end(args);
    QorGetUnitLogStream(&g_MatchUnit, XUnitContext::kError)->Printf("MatchSpec: refused: %s\n", g_szRefusal);
}

// The pointer refers to the shared buffer, so its text changes with the next refusal or clear;
// copy it to keep it.
const char* GetLastRefusal() { return g_szRefusal; }
void ClearRefusal() { g_szRefusal[0] = 0; }

bool IsValid(const MatchSpecRecord& rSpec, uint32_t State)
{
    const MatchHeaderSpec& m = rSpec.m_Match;
    const uint32_t NumTeams = m.Teams.GetCount();
    if (State >= kState_Count)
    {
        Refuse("state %u is not 0 to 9", State);
        return false;
    }
    // The cast keeps the comparison signed so that -1 can pass. With three rounds, -1 to 2 are
    // accepted; with none, only -1.
    if (rSpec.m_CurrentRound < -1 || rSpec.m_CurrentRound >= static_cast<int32_t>(m.Rounds.GetCount()))
    {
        Refuse("current round index %d is not -1 to %u", rSpec.m_CurrentRound, m.Rounds.GetCount() - 1);
        return false;
    }
    uint32_t aMemberships[kMaxTeamsPerRound] = {};
    for (uint32_t a = 0; a < m.Alliances.GetCount(); ++a)
        for (uint32_t s = 0; s < m.Alliances[a].Teams.GetCount(); ++s)
        {
            const uint32_t TeamIndex = m.Alliances[a].Teams[s];
            // Must come before the increment below, which uses the index on the array.
            if (TeamIndex >= NumTeams)
            {
                Refuse("alliance %u names team %u of %u", a, TeamIndex, NumTeams);
                return false;
            }
            ++aMemberships[TeamIndex];
        }
    // Alliances {0,1} and {1} over three teams give counts 1, 2, 0, so team 1 is refused first; a
    // count of 0 fails as well.
    for (uint32_t t = 0; t < NumTeams; ++t)
        if (aMemberships[t] != 1)
        {
            Refuse("team %u is in %u alliances, not one", t, aMemberships[t]);
            return false;
        }
    for (const ClassRule& rRule : kMatchRules)
        if (!CheckClass(&rRule == kMatchRules ? m.MatchLogicClass : m.MatchEnderClass, rRule, -1))
            return false;
    for (uint32_t r = 0; r < m.Rounds.GetCount(); ++r)
    {
        const MatchRoundSpec& rRound = m.Rounds[r];
        const int32_t nRound = static_cast<int32_t>(r);
        // Equal counts let the loop below index both team lists with t.
        if (rRound.Teams.GetCount() != NumTeams)
        {
            Refuse("round %u has %u teams where the match has %u", r, rRound.Teams.GetCount(), NumTeams);
            return false;
        }
        for (uint32_t t = 0; t < NumTeams; ++t)
            if (rRound.Teams[t].Grubs.GetCount() > m.Teams[t].Grubs.GetCount())
            {
                Refuse("round %u team %u has %u grubs where its match team has %u", r, t,
                       rRound.Teams[t].Grubs.GetCount(), m.Teams[t].Grubs.GetCount());
                return false;
            }
        if (rRound.NumRopeSwings == 0)
        {
            Refuse("round %u has no rope swings (the rope counts them down)", r);
            return false;
        }
        const GUID* apClasses[] = {&rRound.RoundLogicClass, &rRound.RoundEnderClass, &rRound.TurnLogicClass,
                                   &rRound.TurnEnderClass,  &rRound.BriefLogicClass, &rRound.RoundEndScreenClass,
                                   &rRound.GrubPlacerClass};
        // CheckClass has already recorded the reason, so a bare return is enough.
        for (uint32_t i = 0; i < sizeof(apClasses) / sizeof(apClasses[0]); ++i)
            if (!CheckClass(*apClasses[i], kRoundRules[i], nRound))
                return false;
    }
    return true;
}
} // namespace MatchSpec
