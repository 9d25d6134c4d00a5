/*
 * Ranks the rows of a board by one column, then cuts out the part a filter shows. Rank gathers the
 * rows that hold the column, sorts them and numbers them from 1; Window takes that list as sorted
 * and works by position in it. The entries point into the board's rows, so the board must outlive
 * them and its rows must not change meanwhile.
 */
#include "xplatform/Targ/Local/LocalLeaderboardRanks.h"

#include <algorithm>

namespace XPlatform
{
std::vector<LocalLeaderboardRanks::Ranked> LocalLeaderboardRanks::Rank(const LocalLeaderboardFile& board,
                                                                       const std::string& scoreColumn, int32_t nSort)
{
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < board.rows.size(); ++i)
        for (const auto& [name, nValue] : board.rows[i].columns)
            if (name == scoreColumn)
            {
                Ranked entry;
                entry.pRow = &board.rows[i];
                entry.nScore = nValue;
                // "The latest first": the file keeps rows in the order they
                // were first written; a later row ranks before.
                entry.uRank = static_cast<uint32_t>(i);
                ranked.push_back(entry);
                break;
            }
    std::stable_sort(ranked.begin(), ranked.end(), [nSort](const Ranked& a, const Ranked& b) {
        // uRank still holds the row's index in the file here; the loop after the sort replaces it
        // with the real rank.
        if (nSort == 0)
            return a.uRank > b.uRank;
        if (a.nScore != b.nScore)
            return nSort < 0 ? a.nScore < b.nScore : a.nScore > b.nScore;
        return a.pRow->uGamerCode < b.pRow->uGamerCode;
    });
    for (size_t i = 0; i < ranked.size(); ++i)
        ranked[i].uRank = static_cast<uint32_t>(i + 1);
    return ranked;
}

bool LocalLeaderboardRanks::Window(const std::vector<Ranked>& ranked, const std::string& filter, uint32_t uStartRank,
                                   uint64_t uGamerCode, std::vector<Ranked>& window, const char** ppszMessage)
{
    window.clear();
    const auto own = std::find_if(ranked.begin(), ranked.end(),
                                  [&](const Ranked& entry) { return entry.pRow->uGamerCode == uGamerCode; });
    size_t uFirst = 0, uEnd = 0;
    if (filter == "All")
    {
        // Start ranks 0 and 1 both begin at the top; 101 gives indexes 100 to 199.
        uFirst = std::max<uint32_t>(uStartRank, 1) - 1;
        uEnd = uFirst + 100;
        *ppszMessage = "XPlatform.EmptyLeaderboard.NoScores";
    }
    else if (filter == "MyScore" || filter == "Friends")
    {
        *ppszMessage = "XPlatform.EmptyLeaderboard.PlayerNotPosted";
        // A gamer without a score is no error: the window stays empty and the message says why.
        if (own == ranked.end())
            return true;
        const size_t uAt = static_cast<size_t>(own - ranked.begin());
        // At index 70 "MyScore" spans 20 to 120, at index 10 it spans 0 to 60; the test keeps the
        // unsigned subtraction from wrapping.
        uFirst = filter == "Friends" ? uAt : (uAt > 50 ? uAt - 50 : 0);
        uEnd = filter == "Friends" ? uAt + 1 : uAt + 51;
    }
    else
        return false;
    for (size_t i = uFirst; i < uEnd && i < ranked.size(); ++i)
        window.push_back(ranked[i]);
    return true;
}
} // namespace XPlatform
