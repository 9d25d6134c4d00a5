// The local target's reads of a leaderboard as the screens ask for them:
// the board's rows ranked by its sort ("LeaderboardInfo" of the target
// file: 1 higher is better, -1 lower is better, 0 the latest first), and
// the window a filter shows: "All" from a rank for 100 rows, "MyScore"
// from 50 above to 50 below the gamer's own row (cut at the board's ends),
// "Friends" the gamer's own row (this machine knows no friends). Ranks
// count from 1; equal scores rank by gamer code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Targ/Local/LocalLeaderboardFile.h"

namespace XPlatform
{
struct LocalLeaderboardRanks
{
    struct Ranked
    {
        const LocalLeaderboardFile::Row* pRow = nullptr;
        int64_t nScore = 0;
        uint32_t uRank = 0;
    };

    // The rows holding the score column, best first.
    static std::vector<Ranked> Rank(const LocalLeaderboardFile& board, const std::string& scoreColumn, int32_t nSort);
    // The filter's window; false for a filter that is none of the three.
    // pszMessage: the text of an empty window.
    static bool Window(const std::vector<Ranked>& ranked, const std::string& filter, uint32_t uStartRank,
                       uint64_t uGamerCode, std::vector<Ranked>& window, const char** ppszMessage);
};
} // namespace XPlatform
