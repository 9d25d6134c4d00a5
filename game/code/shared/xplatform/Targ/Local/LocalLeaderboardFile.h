// The local target's record of one leaderboard: a small text file, one row
// a line, each row a gamer's code followed by its columns as name and value.
//
//     leaderboard 1
//     row 4096 Points 12
//     row 8192 Points 3 Time 61050
//
// Board and column names are 1 to 32 (boards 64) letters, digits or
// underscores, so that a board name can name a file and nothing else, and a
// line splits at its spaces whatever the game passes. Values are signed
// 64-bit decimal numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace XPlatform
{
struct LocalLeaderboardFile
{
    static constexpr size_t kMaxBoardName = 64;
    static constexpr size_t kMaxColumnName = 32;
    // Largest file read, most rows kept and most columns a row keeps.
    static constexpr size_t kMaxBytes = 1u << 20;
    static constexpr size_t kMaxRows = 4096;
    static constexpr size_t kMaxColumns = 16;

    using Column = std::pair<std::string, int64_t>;
    struct Row
    {
        uint64_t uGamerCode = 0;
        std::vector<Column> columns;
    };
    std::vector<Row> rows;

    static bool IsBoardName(const std::string& name);
    static bool IsColumnName(const std::string& name);
    // The board's file below the data folder; empty for a name that is not
    // one.
    static std::string PathOf(const std::string& board);

    // Reads the text; false (the rows as far as read) for a text that is not
    // such a file: a wrong first line, too large, a bad line, name or
    // number, a gamer listed twice, too many rows or columns.
    bool Parse(const char* pText, size_t uSize);
    std::string Format() const;

    // The gamer's row, null when it has none.
    const Row* Find(uint64_t uGamerCode) const;
    // Sets the column of the gamer's row (the row and the column are added
    // when missing); false for a bad name or a full board or row, which is
    // then left as it was.
    bool Set(uint64_t uGamerCode, const std::string& column, int64_t nValue);
};
} // namespace XPlatform
