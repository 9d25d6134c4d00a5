// The platform layer's configuration as the game opens it: "scripts:/" is
// "commondata/", where the game's bridge reads "Platform.txt" and opens the
// platform with "AppletConfig.txt", which names the matron, switch and
// target files. Each is a datum template of the content folder written back
// through the datum writer; the leaderboards' block ("LeaderboardInfo.txt")
// goes into both target files, so the local and the online target list the
// same boards.
//
// Before the files are written the leaderboards and achievements they name
// are checked against the game's own: every board the score keeper writes
// is listed with its sort, reset type, screen category, time scale, group,
// columns and display formats, and the online target maps every
// achievement the game awards and nothing else.
#include <cstring>
#include <set>
#include <string>

#include "grubs/PlayerData/Achievements.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
namespace
{
const char* const c_apszPlatformFiles[] = {"AppletConfig.txt",   "Platform.txt",       "PlatformLocal.txt",
                                           "PlatformMatron.txt", "PlatformSteam.txt", "PlatformSwitch.txt"};
// The target files that carry "LeaderboardInfo".
const char* const c_apszTargetFiles[] = {"PlatformLocal.txt", "PlatformSteam.txt"};

std::string TextOf(const Script::Datum* pNode)
{
    return pNode ? std::string(pNode->GetValue().GetText(), pNode->GetValueLength()) : std::string();
}

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names)
{
    for (const char* pszName : names)
        if (text == pszName)
            return true;
    return false;
}

// The boards the score keeper writes: the ranked boards of the three
// online game types by week and by month, and the campaign's missions.
std::set<std::string> KeeperBoards()
{
    std::set<std::string> boards;
    for (const char* pszBase : {"OnlineRankedDeathmatch", "OnlineRankedForts", "OnlineRankedClassic"})
        for (const char* pszPeriod : {"_Weekly", "_Monthly"})
            boards.insert(std::string(pszBase) + pszPeriod);
    for (int32_t n = 9; n <= 32; ++n)
        boards.insert("CampaignMission" + std::to_string(n));
    return boards;
}

void CheckBoard(Context& context, const Script::Datum* pIds, const Script::Datum* pColumnIds,
                const Script::Datum* pBoard, const std::string& name)
{
    const Script::Datum* pId = pIds->GetChild(name.c_str());
    if (!pId)
    {
        context.Error("LeaderboardInfo: the board " + name + " has no LeaderboardIds entry");
        return;
    }
    const std::string sort = TextOf(pId->Find("sort"));
    if (!IsOneOf(sort, {"-1", "0", "1"}) || TextOf(pId->Find("id")).empty() || !pId->Find("always") ||
        !pId->Find("displayType") || !pId->Find("resetType"))
        context.Error("LeaderboardInfo: the board " + name + " lacks its id, sort (-1, 0 or 1), displayType, "
                                                              "resetType or always");
    if (!pBoard)
    {
        context.Error("LeaderboardInfo: the board " + name + " is not in Leaderboards");
        return;
    }
    if (!IsOneOf(TextOf(pBoard->Find("Category")),
                 {"Campaign", "OnlineDeathmatch", "OnlineForts", "OnlineClassic", "OnlineRating"}) ||
        !IsOneOf(TextOf(pBoard->Find("TimeScale")), {"Weekly", "Monthly", "AllTime"}) ||
        TextOf(pBoard->Find("Group")).empty())
        context.Error("LeaderboardInfo: the board " + name + " lacks a known Category, TimeScale or a Group");
    // A weekly or monthly board is kept under its period's name: the screen
    // must show it under the same time scale.
    const std::string reset = TextOf(pId->Find("resetType"));
    if ((reset == "Weekly" || reset == "Monthly") && TextOf(pBoard->Find("TimeScale")) != reset)
        context.Error("LeaderboardInfo: the board " + name + " starts afresh " + reset + " but is shown otherwise");
    const Script::Datum* pColumns = pBoard->Find("Columns");
    const Script::Datum* pFormats = pBoard->Find("DisplayFormat");
    if (!pColumns || pColumns->GetCount() == 0 || !pFormats)
    {
        context.Error("LeaderboardInfo: the board " + name + " lacks its Columns or DisplayFormat");
        return;
    }
    for (int32_t i = 0; i < pColumns->GetCount(); ++i)
    {
        const std::string column = TextOf(pColumns->GetChild(i));
        if (!pColumnIds->GetChild(column.c_str()))
            context.Error("LeaderboardInfo: the column " + column + " of " + name + " is not in ColumnsIds");
        if (!IsOneOf(TextOf(pFormats->GetChild(column.c_str())), {"NumberFormat", "TimeFormat"}))
            context.Error("LeaderboardInfo: the column " + column + " of " + name + " has no known DisplayFormat");
    }
}

bool CheckLeaderboards(Context& context, const Script::Datum* pInfo)
{
    const size_t uErrors = context.GetErrors().size();
    const Script::Datum* pIds = pInfo->Find("LeaderboardIds");
    const Script::Datum* pColumnIds = pInfo->Find("ColumnsIds");
    const Script::Datum* pBoards = pInfo->Find("Leaderboards");
    if (!pIds || !pColumnIds || !pBoards)
    {
        context.Error("LeaderboardInfo lacks LeaderboardIds, ColumnsIds or Leaderboards");
        return false;
    }
    for (int32_t i = 0; i < pColumnIds->GetCount(); ++i)
        if (!IsOneOf(TextOf(pColumnIds->GetChild(i)), {"-1", "0", "1", "2", "3", "4"}))
            context.Error(std::string("LeaderboardInfo: the column id of ") + pColumnIds->GetChild(i)->GetName().GetText() +
                          " is not -1 to 4");
    const std::set<std::string> keeper = KeeperBoards();
    for (const std::string& name : keeper)
        if (!pIds->GetChild(name.c_str()))
            context.Error("LeaderboardInfo: the score keeper writes " + name + ", which is not listed");
    for (int32_t i = 0; i < pIds->GetCount(); ++i)
    {
        const std::string name = pIds->GetChild(i)->GetName().GetText();
        // A name the cache cannot keep whole would be uploaded to another
        // board.
        if (name.size() > 31)
            context.Error("LeaderboardInfo: the board name " + name + " is longer than 31 characters");
        CheckBoard(context, pIds, pColumnIds, pBoards->GetChild(name.c_str()), name);
    }
    return context.GetErrors().size() == uErrors;
}

bool CheckAchievements(Context& context, const Script::Datum* pTarget)
{
    const size_t uErrors = context.GetErrors().size();
    const Script::Datum* pDefs = pTarget->Find("AchievementsDefs");
    if (!pDefs)
    {
        context.Error("PlatformSteam.txt lacks AchievementsDefs");
        return false;
    }
    std::set<std::string> game;
    // Id 0 is no achievement.
    for (uint32_t u = 1; u < Achievements::kNumAchievements; ++u)
        game.insert(Achievements::GetName(u));
    for (const std::string& name : game)
        if (TextOf(pDefs->GetChild(name.c_str())).empty())
            context.Error("AchievementsDefs does not map the achievement " + name);
    for (int32_t i = 0; i < pDefs->GetCount(); ++i)
        if (!game.count(pDefs->GetChild(i)->GetName().GetText()))
            context.Error(std::string("AchievementsDefs maps ") + pDefs->GetChild(i)->GetName().GetText() +
                          ", which the game never awards");
    return context.GetErrors().size() == uErrors;
}
} // namespace

std::vector<std::string> PlatformFilePaths()
{
    std::vector<std::string> paths;
    for (const char* pszFile : c_apszPlatformFiles)
        paths.push_back(std::string("commondata/") + pszFile);
    return paths;
}

bool WritePlatformFiles(Context& context)
{
    Script::Datum* pInfo = context.LoadContent("platform/LeaderboardInfo.txt");
    if (!pInfo)
        return false;
    bool bGood = CheckLeaderboards(context, pInfo);
    for (const char* pszFile : c_apszPlatformFiles)
    {
        Script::Datum* pDatum = context.LoadContent(std::string("platform/") + pszFile);
        if (!pDatum)
        {
            bGood = false;
            continue;
        }
        for (const char* pszTarget : c_apszTargetFiles)
            if (std::strcmp(pszFile, pszTarget) == 0)
                pDatum->AddChild(pInfo);
        if (std::strcmp(pszFile, "PlatformSteam.txt") == 0)
            bGood = CheckAchievements(context, pDatum) && bGood;
        bGood = bGood && context.WriteDatum(std::string("commondata/") + pszFile, pDatum);
        pDatum->Release();
    }
    pInfo->Release();
    return bGood;
}
} // namespace DataGen
