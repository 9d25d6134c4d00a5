#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grubs/framework/StaticToken.h"
#include "support/AssertCatcher.h"

namespace
{
class StaticTokenTest : public ::testing::Test
{
protected:
    void SetUp() override { StaticToken::ClearAll(); }
    void TearDown() override { StaticToken::ClearAll(); }
};
} // namespace

TEST_F(StaticTokenTest, TextsBecomeTokensByAddressThenByText)
{
    AssertCatcher catcher;
    EXPECT_TRUE(StaticToken::IsTableEmpty());
    StaticToken::BeginWriting();
    static const char s_szGrub[] = "Grub";
    static const char s_szGrubCopy[] = "Grub";
    static const char s_szLand[] = "Landscape";
    const uint32_t uGrub = StaticToken::Intern(s_szGrub);
    EXPECT_EQ(StaticToken::Intern(s_szGrub), uGrub);
    EXPECT_EQ(StaticToken::GetCount(), 1u);
    // The same text at another address shares the token.
    EXPECT_EQ(StaticToken::Intern(s_szGrubCopy), uGrub);
    EXPECT_EQ(StaticToken::GetCount(), 1u);
    const uint32_t uLand = StaticToken::Intern(s_szLand);
    EXPECT_EQ(uLand, 1u);
    EXPECT_STREQ(StaticToken::GetString(uGrub), "Grub");
    EXPECT_EQ(StaticToken::GetString(uLand), s_szLand);
    StaticToken::EndWriting();
    EXPECT_FALSE(StaticToken::IsTableEmpty());
    EXPECT_EQ(catcher.Count(), 0u);

    // The value type: construction, assignment and comparison intern.
    StaticToken token(s_szGrub);
    EXPECT_TRUE(token == StaticToken(s_szGrubCopy));
    EXPECT_TRUE(token == "Grub");
    token = s_szLand;
    EXPECT_EQ(token.GetId(), uLand);
    EXPECT_TRUE(StaticToken() == "");
    EXPECT_EQ(catcher.Count(), 0u) << "the empty string needs no writing state";
}

TEST_F(StaticTokenTest, TextsWithOneHashKeepTheirOwnTokens)
{
    // Two texts with the same hash (found by search; the hash is case
    // sensitive djb2 with exclusive or).
    ASSERT_EQ(StaticToken::Hash("t80605"), StaticToken::Hash("t3480040"));
    EXPECT_EQ(StaticToken::Hash(""), 5381u);
    EXPECT_NE(StaticToken::Hash("grub"), StaticToken::Hash("Grub"));
    StaticToken::BeginWriting();
    const uint32_t a = StaticToken::Intern("t80605");
    const uint32_t b = StaticToken::Intern("t3480040");
    EXPECT_NE(a, b);
    std::string copy = "t3480040";
    EXPECT_EQ(StaticToken::Intern(copy.c_str()), b);
}

TEST_F(StaticTokenTest, WritingStateIsCheckedAndLateTokensReported)
{
    AssertCatcher catcher;
    StaticToken::EndWriting();
    EXPECT_TRUE(catcher.Saw("(g_WriteState == kSTWS_Writing)"));
    StaticToken::ClearAll();
    StaticToken::BeginWriting();
    catcher.Clear();
    StaticToken::BeginWriting();
    EXPECT_TRUE(catcher.Saw("(g_WriteState == kSTWS_Empty)"));
    StaticToken::EndWriting();

    // After closing: a new text is reported and still made; "" is not
    // reported.
    catcher.Clear();
    EXPECT_EQ(StaticToken::Intern(""), 0u);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(StaticToken::Intern("Late"), 1u);
    EXPECT_TRUE(catcher.Saw("g_WriteState == kSTWS_Writing || (Value[0] == '\\0')"));
}

TEST_F(StaticTokenTest, FullTablesRefuseInsteadOfProbingForEver)
{
    AssertCatcher catcher;
    StaticToken::BeginWriting();
    // 8192 distinct texts fill both the id table and the address table.
    std::vector<std::string> texts;
    texts.reserve(StaticToken::kCacheSize + 1);
    for (uint32_t i = 0; i <= StaticToken::kCacheSize; ++i)
        texts.push_back("name" + std::to_string(i));
    for (uint32_t i = 0; i + 1 < StaticToken::kCacheSize; ++i)
        ASSERT_EQ(StaticToken::Intern(texts[i].c_str()), i);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(StaticToken::Intern(texts[StaticToken::kCacheSize - 1].c_str()), StaticToken::kCacheSize - 1);
    EXPECT_TRUE(catcher.Saw("g_Count != kCacheSize"));

    // One more text: no id and no slot left.
    catcher.Clear();
    EXPECT_EQ(StaticToken::Intern(texts.back().c_str()), StaticToken::kInvalidToken);
    EXPECT_TRUE(catcher.Saw("g_Count != kCacheSize"));
    EXPECT_EQ(StaticToken::GetCount(), StaticToken::kCacheSize);

    // A known text at a new address still finds its token, uncached.
    catcher.Clear();
    std::string copy = texts[17];
    EXPECT_EQ(StaticToken::Intern(copy.c_str()), 17u);
    EXPECT_TRUE(catcher.Saw("StaticToken: the address table is full"));
    // And a known address answers from the probe.
    EXPECT_EQ(StaticToken::Intern(texts[42].c_str()), 42u);
}
