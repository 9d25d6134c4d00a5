#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/XBoundedReader.h"

TEST(XBoundedReaderTest, LinesEndAtFeedsCarriageReturnsOrTheEnd)
{
    const std::string text = "one\r\n\ntwo\nthree";
    XBoundedReader reader(text.data(), static_cast<uint32_t>(text.size()));
    std::vector<std::string> lines;
    const char* p = nullptr;
    uint32_t n = 0;
    while (reader.Line(&p, &n, 16))
        lines.emplace_back(p, n);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "two", "three"}));
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.Remaining(), 0u);

    // A line longer than allowed fails the reader and every later read.
    const std::string wide = "short\n" + std::string(17, 'x') + "\nafter\n";
    XBoundedReader bounded(wide.data(), static_cast<uint32_t>(wide.size()));
    ASSERT_TRUE(bounded.Line(&p, &n, 16));
    EXPECT_FALSE(bounded.Line(&p, &n, 16));
    EXPECT_FALSE(bounded.Ok());
    EXPECT_FALSE(bounded.Line(&p, &n, 16));
    EXPECT_EQ(bounded.U8(), 0u);
}
