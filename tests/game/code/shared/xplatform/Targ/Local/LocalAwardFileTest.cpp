/*
 * Fills an award file's two lists through Add, writes them with Format and reads them back with
 * Parse, then fixes by a table which texts Parse accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "xplatform/Targ/Local/LocalAwardFile.h"

using XPlatform::LocalAwardFile;

namespace LocalAwardFileTest
{
TEST(LocalAwardFile, ReadsWhatItWritesAndRefusesTheRest)
{
    LocalAwardFile file;
    EXPECT_TRUE(LocalAwardFile::Add(file.awards, "GamerPic1"));
    EXPECT_TRUE(LocalAwardFile::Add(file.awards, "GamerPic1")) << "listed already";
    EXPECT_TRUE(LocalAwardFile::Add(file.achievements, "First Blood"));
    EXPECT_FALSE(LocalAwardFile::Add(file.awards, ""));
    EXPECT_FALSE(LocalAwardFile::Add(file.awards, "two\nlines"));
    // The length bound is checked from both sides: 65 characters are refused, 64 pass.
    EXPECT_FALSE(LocalAwardFile::Add(file.awards, std::string(65, 'x')));
    EXPECT_TRUE(LocalAwardFile::Add(file.awards, std::string(64, 'x')));
    const std::string text = file.Format();
    LocalAwardFile back;
    ASSERT_TRUE(back.Parse(text.data(), text.size()));
    EXPECT_EQ(back.awards, file.awards);
    EXPECT_EQ(back.achievements, file.achievements);

    struct
    {
        const char* pszText;
        bool bRead;
        size_t uAwards;
    } const aCases[] = {
        {"awards 1\n", true, 0},
        {"awards 1", true, 0},
        {"awards 1\r\naward A\r\n\r\naward B", true, 2},
        {"awards 1\naward A\naward A\n", true, 1},
        {"", false, 0},
        {"awards 2\n", false, 0},
        {"awards 1\nprize A\n", false, 0},
        {"awards 1\naward \n", false, 0},
        {"awards 1\naward A\x01\n", false, 0},
        {"awards 1\nachievement xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", false, 0},
    };
    // Each case parses into a new object, so a doubled "award A" counting as 1 comes from that
    // text alone.
    for (const auto& c : aCases)
    {
        LocalAwardFile read;
        EXPECT_EQ(read.Parse(c.pszText, std::string(c.pszText).size()), c.bRead) << c.pszText;
        // On a refused text the size is compared with itself, so the count is checked just for
        // accepted ones.
        EXPECT_EQ(read.awards.size(), c.bRead ? c.uAwards : read.awards.size()) << c.pszText;
    }
    LocalAwardFile huge;
    const std::string big(LocalAwardFile::kMaxBytes + 1, '\n');
    EXPECT_FALSE(huge.Parse(big.data(), big.size()));
    // A null pointer with a length of 3 must be refused before a byte is read.
    EXPECT_FALSE(huge.Parse(nullptr, 3));
}
} // namespace LocalAwardFileTest
