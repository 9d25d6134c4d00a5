/*
 * Answers small lookups about grubs, teams and tally items. The grub functions turn a round's grub
 * index into a team through TeamLogic and then ask MatchSpec about it; without a team logic they
 * return a fallback. Nothing here keeps changing state between calls.
 */
#include "grubs/PlayerData/TallyClasses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "xbase/XDebug.h"

namespace
{
// The progress criteria "Puzzle01" to "Puzzle09" and "Campaign01" to
// "Campaign50" by index.
constexpr uint32_t g_SinglePlayerPuzzles[] = {58, 59, 60, 61, 62, 63, 64, 65, 66};
// Entry i is i + 3: the first mission is criterion 3, the fiftieth is 52.
constexpr uint32_t g_SinglePlayerCampaigns[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                                37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
static_assert(sizeof(g_SinglePlayerCampaigns) / sizeof(g_SinglePlayerCampaigns[0]) == 50);
} // namespace

// Numbers start at 1 so that 0 can mean an unknown class, which null gives as well.
uint32_t GetClassNumber(const char* pszClass)
{
    static const char* const s_Classes[] = {"Soldier", "Heavy", "Scout", "Scientist"};
    for (uint32_t i = 0; i < 4; ++i)
        if (pszClass && std::strcmp(pszClass, s_Classes[i]) == 0)
            return i + 1;
    return 0;
}

int32_t GetGrubRelation(int32_t nGrubA, int32_t nGrubB)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return 2;
    const int32_t nTeamA = pTeams->GetGrubTeam(nGrubA);
    const int32_t nTeamB = pTeams->GetGrubTeam(nGrubB);
    if (nTeamA < 0 || nTeamB < 0)
        return 2;
    if (nTeamA == nTeamB)
        return 0;
    const int32_t nAllianceA = MatchSpec::GetTeamAlliance(uint32_t(nTeamA));
    // A negative alliance matches nothing, so two teams that both have -1 are enemies, not allies.
    return nAllianceA >= 0 && nAllianceA == MatchSpec::GetTeamAlliance(uint32_t(nTeamB)) ? 1 : 2;
}

uint32_t GetGrubClassNumber(int32_t nGrub)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return 0;
    const int32_t nTeam = pTeams->GetGrubTeam(nGrub);
    const int32_t nSlot = pTeams->GetGrubSlot(nGrub);
    if (nTeam < 0 || nSlot < 0)
        return 0;
    return GetClassNumber(static_cast<const char*>(MatchSpec::GetTeamGrubClass(uint32_t(nTeam), uint32_t(nSlot))));
}

// Sorting makes the signature independent of the line-up's order: Scout, Heavy and Heavy, Scout
// both give "Hea_Sco". A team without grubs gives an empty string.
XString GetTeamClassSignature(uint32_t uTeam)
{
    std::vector<XString> groups;
    for (uint32_t i = 0; i < MatchSpec::GetTeamNumGrubs(uTeam); ++i)
    {
        const XString grubClass = MatchSpec::GetTeamGrubClass(uTeam, i);
        // A short class name is reported but still used: strncmp stops at its end, and the append
        // below is cut to its length.
        QOR_CHECK(grubClass.GetLength() >= 3, "grubClass.GetLength()>=3");
        groups.push_back(grubClass);
    }
    // A plain exchange sort over all pairs, three letters compared.
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = i + 1; j < groups.size(); ++j)
            if (std::strncmp(static_cast<const char*>(groups[j]), static_cast<const char*>(groups[i]), 3) < 0)
                std::swap(groups[i], groups[j]);
    std::string text;
    for (const XString& group : groups)
    {
        text.append(static_cast<const char*>(group), std::min<size_t>(3, group.GetLength()));
        text += '_';
    }
    // Each group put a "_" after itself, so the last one is taken off. An empty text has none, and
    // pop_back on it would be undefined.
    if (!text.empty())
        text.pop_back();
    return XString(text.c_str());
}

bool IsAnimalItem(uint32_t uItem)
{
    return uItem == 13 || uItem == 17 || uItem == 21 || uItem == 23 || uItem == 27 || uItem == 28;
}

uint32_t GetSinglePlayerPuzzle(uint32_t i)
{
    // An index past the table is reported and gives 0, a value neither table contains.
    if (!QOR_CHECK(i < (sizeof(g_SinglePlayerPuzzles) / sizeof(g_SinglePlayerPuzzles[0])),
                   "i<(sizeof(g_SinglePlayerPuzzles)/sizeof(g_SinglePlayerPuzzles[0]))"))
        return 0;
    return g_SinglePlayerPuzzles[i];
}

uint32_t GetNumSinglePlayerPuzzles() { return sizeof(g_SinglePlayerPuzzles) / sizeof(g_SinglePlayerPuzzles[0]); }

uint32_t GetSinglePlayerCampaign(uint32_t i)
{
    if (!QOR_CHECK(i < (sizeof(g_SinglePlayerCampaigns) / sizeof(g_SinglePlayerCampaigns[0])),
                   "i<(sizeof(g_SinglePlayerCampaigns)/sizeof(g_SinglePlayerCampaigns[0]))"))
        return 0;
    return g_SinglePlayerCampaigns[i];
}

uint32_t GetNumSinglePlayerCampaigns() { return sizeof(g_SinglePlayerCampaigns) / sizeof(g_SinglePlayerCampaigns[0]); }
