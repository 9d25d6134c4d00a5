#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptLexer.h"

namespace
{
struct Expected
{
    const char* pszText;
    int32_t nKind;
    int32_t nLine;
};

// Every token of the text with its kind and line, then the end.
void ExpectTokens(const std::string& text, const std::vector<Expected>& tokens)
{
    SCOPED_TRACE(text);
    Script::Lexer lexer;
    ASSERT_EQ(lexer.Init("test", text.data(), text.data() + text.size()), S_OK);
    for (const Expected& e : tokens)
    {
        SCOPED_TRACE(e.pszText);
        ASSERT_EQ(std::string(lexer.GetData(), lexer.GetLength()), e.pszText);
        EXPECT_EQ(lexer.GetKind(), e.nKind);
        EXPECT_EQ(lexer.GetLine(), e.nLine);
        // Each token is one whole token of its kind for the table too.
        EXPECT_EQ(Script::Lexer::Classify(lexer.GetData(), lexer.GetLength()), e.nKind);
        ASSERT_EQ(lexer.Next(), S_OK) << ScriptTest::Reports();
    }
    EXPECT_EQ(lexer.GetKind(), Script::kToken_End);
    EXPECT_EQ(lexer.GetLength(), 0u);
}

using ScriptLexerTest = ScriptTest::Fixture;

// Names, "=" and lone characters, numbers and strings are read inline and
// the rest by the table: the tokens, kinds and lines are the same either way.
TEST_F(ScriptLexerTest, TokensOfEveryKindWithTheirLines)
{
    using namespace Script;
    ExpectTokens("a_1 = \"q\"\"r\" ;+5 -2.25 12 0x1F 0 +x -; <= == =< { } // c = 1\n"
                 "\t[b]] . 7.5\"two\r\nlines\"x\r\n  \v\f  :=/ >=0.5 9a \"\"",
                 {{"a_1", kToken_Identifier, 1},
                  {"=", kToken_Punctuation, 1},
                  {"\"q\"\"r\"", kToken_String, 1},
                  {";", kToken_Punctuation, 1},
                  {"+5", kToken_Signed, 1},
                  {"-2.25", kToken_Float, 1},
                  {"12", kToken_Unsigned, 1},
                  {"0x1F", kToken_Unsigned, 1},
                  {"0", kToken_Unsigned, 1},
                  {"+", kToken_Punctuation, 1},
                  {"x", kToken_Identifier, 1},
                  {"-", kToken_Punctuation, 1},
                  {";", kToken_Punctuation, 1},
                  {"<=", kToken_Punctuation, 1},
                  {"==", kToken_Punctuation, 1},
                  {"=", kToken_Punctuation, 1},
                  {"<", kToken_Punctuation, 1},
                  {"{", kToken_Punctuation, 1},
                  {"}", kToken_Punctuation, 1},
                  {"[b]]", kToken_Identifier, 2},
                  {".", kToken_Punctuation, 2},
                  {"7.5", kToken_Float, 2},
                  {"\"two\r\nlines\"", kToken_String, 2},
                  {"x", kToken_Identifier, 3},
                  {":=", kToken_Punctuation, 4},
                  {"/", kToken_Punctuation, 4},
                  {">=", kToken_Punctuation, 4},
                  {"0.5", kToken_Float, 4},
                  {"9", kToken_Unsigned, 4},
                  {"a", kToken_Identifier, 4},
                  {"\"\"", kToken_String, 4}});
    // Indentation after line ends, shorter and longer than a word, up to the
    // end of the text.
    ExpectTokens("a\r\n        b\n   c\n                 d\n", {{"a", kToken_Identifier, 1},
                                                                {"b", kToken_Identifier, 2},
                                                                {"c", kToken_Identifier, 3},
                                                                {"d", kToken_Identifier, 4}});
    // A text that stops inside a token: the table decides what it is.
    for (const char* psz : {"=", "12", "-", "\"x\"\"\"", "a"})
    {
        const std::string text = std::string("k ") + psz;
        Script::Lexer lexer;
        ASSERT_EQ(lexer.Init("test", text.data(), text.data() + text.size()), S_OK);
        ASSERT_EQ(lexer.Next(), S_OK);
        EXPECT_EQ(std::string(lexer.GetData(), lexer.GetLength()), psz);
        EXPECT_EQ(lexer.GetKind(), Script::Lexer::Classify(psz, static_cast<uint32_t>(std::string(psz).size())));
    }
}

// Tokens that end where no token can: a string without its closing quote
// is the end of the text, a number with "." and no digits is reported.
TEST_F(ScriptLexerTest, UnfinishedTokens)
{
    const std::string open = "a \"no close\n";
    Script::Lexer lexer;
    ASSERT_EQ(lexer.Init("test", open.data(), open.data() + open.size()), S_OK);
    ASSERT_EQ(lexer.Next(), S_OK);
    EXPECT_EQ(lexer.GetKind(), Script::kToken_End);
    EXPECT_EQ(std::string(lexer.GetData(), lexer.GetLength()), "\"no close\n");
    EXPECT_EQ(ScriptTest::Reports(), "");

    // At the very end of the text an unfinished token is the end; before
    // another character it is reported.
    struct Case
    {
        const char* pszText;
        const char* pszReport;
    } const cases[] = {
        {"b 1.", ""},
        {"b 0x", ""},
        {"b -3.x", "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '-3.' in 'test' (1)\n"},
        {"b\n 7. ", "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '7.' in 'test' (2)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        ScriptTest::ClearReports();
        const std::string text = c.pszText;
        Script::Lexer l;
        ASSERT_EQ(l.Init("test", text.data(), text.data() + text.size()), S_OK);
        EXPECT_EQ(l.Next(), *c.pszReport ? E_FAIL : S_OK);
        EXPECT_EQ(l.GetKind(), Script::kToken_End);
        EXPECT_EQ(ScriptTest::Reports(), c.pszReport);
    }
}
} // namespace
