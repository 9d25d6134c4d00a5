/*
 * Checks the text form of one leaderboard, a header line followed by a line per gamer with name
 * and value pairs, and the mapping from a board's name to its file path. Set builds a board in
 * memory, Format turns it into text and Parse reads that back. Tables then probe texts and names
 * at the edges of what is accepted, with a new object for each text.
 */
#include <gtest/gtest.h>

#include <string>

#include "xplatform/Targ/Local/LocalLeaderboardFile.h"

using XPlatform::LocalLeaderboardFile;

namespace LocalLeaderboardFileTest
{
TEST(LocalLeaderboardFile, ReadsWhatItWritesAndRefusesTheRest)
{
    LocalLeaderboardFile file;
    EXPECT_TRUE(file.Set(4096, "Points", 12));
    EXPECT_TRUE(file.Set(8192, "Time", -3));
    EXPECT_TRUE(file.Set(4096, "Points", 14)) << "replaces the column";
    EXPECT_TRUE(file.Set(4096, "Time", 61050));
    EXPECT_FALSE(file.Set(4096, "Two words", 1));
    EXPECT_FALSE(file.Set(4096, "", 1));
    EXPECT_FALSE(file.Set(4096, std::string(33, 'x'), 1));
    const std::string text = file.Format();
    // The second Set on 4096 left Points in its place with 14 for 12, and Time was added to the
    // same row.
    EXPECT_EQ(text, "leaderboard 1\nrow 4096 Points 14 Time 61050\nrow 8192 Time -3\n");
    LocalLeaderboardFile back;
    ASSERT_TRUE(back.Parse(text.data(), text.size()));
    ASSERT_NE(back.Find(4096), nullptr);
    EXPECT_EQ(back.Find(4096)->columns, file.Find(4096)->columns);
    EXPECT_EQ(back.Find(1), nullptr);

    // A row without columns is accepted, but a name without a value, a stray space or a repeated
    // column or gamer refuses the whole text. Numbers are held to 64 bits without wrapping:
    // 18446744073709551615 is the largest gamer code, and one more is refused, as is
    // 9223372036854775808, one above the largest signed value.
    struct
    {
        const char* pszText;
        bool bRead;
        size_t uRows;
    } const aCases[] = {
        {"leaderboard 1\n", true, 0},
        {"leaderboard 1", true, 0},
        {"leaderboard 1\r\nrow 1 Points 2\r\n\r\nrow 2", true, 2},
        {"leaderboard 1\nrow 18446744073709551615 Points -9223372036854775808\n", true, 1},
        {"", false, 0},
        {"leaderboard 2\n", false, 0},
        {"leaderboard 1\nline 1 Points 2\n", false, 0},
        {"leaderboard 1\nrow 1 Points\n", false, 0},
        {"leaderboard 1\nrow 1  Points 2\n", false, 0},
        {"leaderboard 1\nrow 1 Points 2 \n", false, 0},
        {"leaderboard 1\nrow -1 Points 2\n", false, 0},
        {"leaderboard 1\nrow 18446744073709551616\n", false, 0},
        {"leaderboard 1\nrow 1 Points 9223372036854775808\n", false, 0},
        {"leaderboard 1\nrow 1 Points 2x\n", false, 0},
        {"leaderboard 1\nrow 1 Po/ints 2\n", false, 0},
        {"leaderboard 1\nrow 1 Points 2 Points 3\n", false, 0},
        {"leaderboard 1\nrow 1\nrow 1\n", false, 0},
    };
    for (const auto& c : aCases)
    {
        LocalLeaderboardFile parsed;
        EXPECT_EQ(parsed.Parse(c.pszText, std::string(c.pszText).size()), c.bRead) << c.pszText;
        if (c.bRead)
        {
            EXPECT_EQ(parsed.rows.size(), c.uRows) << c.pszText;
        }
    }

    // Limits: rows, columns and the file's size.
    std::string many = "leaderboard 1\n";
    // The "<=" makes one row more than the limit. The codes all differ, so the refusal cannot come
    // from a repeated gamer.
    for (size_t i = 0; i <= LocalLeaderboardFile::kMaxRows; ++i)
        many += "row " + std::to_string(i) + "\n";
    LocalLeaderboardFile full;
    EXPECT_FALSE(full.Parse(many.data(), many.size())) << "one row too many";
    // This counts on the refused Parse leaving the rows it had already read; without them Set
    // would find room.
    EXPECT_FALSE(full.Set(99999, "Points", 1)) << "the board is full";
    std::string wide = "leaderboard 1\nrow 1";
    // The names C0, C1 and so on are distinct, so the column limit is what refuses the text, not a
    // repeated column.
    for (size_t i = 0; i <= LocalLeaderboardFile::kMaxColumns; ++i)
        wide += " C" + std::to_string(i) + " 1";
    LocalLeaderboardFile widened;
    EXPECT_FALSE(widened.Parse(wide.data(), wide.size())) << "one column too many";
    const std::string huge(LocalLeaderboardFile::kMaxBytes + 1, 'x');
    EXPECT_FALSE(LocalLeaderboardFile().Parse(huge.data(), huge.size()));
}

TEST(LocalLeaderboardFile, BoardNamesNameOneFileOnly)
{
    // A null path means the name is accepted and its path is built in the loop; an empty path
    // means it is refused. The two long names sit on either side of the 64-character bound.
    struct
    {
        std::string name;
        const char* pszPath;
    } const aCases[] = {
        {"OnlineRankedClassic_Weekly", "Leaderboards/OnlineRankedClassic_Weekly.txt"},
        {"CampaignMission12", "Leaderboards/CampaignMission12.txt"},
        {std::string(64, 'a'), nullptr},
        {std::string(65, 'a'), ""},
        {"", ""},
        {"../Awards/1", ""},
        {"a/b", ""},
        {"a b", ""},
        {"a\\b", ""},
    };
    for (const auto& c : aCases)
    {
        const std::string expected = c.pszPath ? c.pszPath : "Leaderboards/" + c.name + ".txt";
        EXPECT_EQ(LocalLeaderboardFile::PathOf(c.name), expected) << c.name;
    }
}
} // namespace LocalLeaderboardFileTest
