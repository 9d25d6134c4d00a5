/*
 * Checks how a command line is cut into arguments and options, and how the process-wide pointer is
 * set and cleared. Split parses a text with a fresh XCmdLine and copies the arguments out, so the
 * table rows compare whole vectors. The other tests use the object directly: parsing twice,
 * replacing leading arguments, and reading past the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorhelp/XCmdLine.h"
#include "support/AssertCatcher.h"

namespace
{
std::vector<std::string> Split(const char* pszText)
{
    XCmdLine cmd;
    EXPECT_EQ(cmd.Parse(pszText), S_OK);
    std::vector<std::string> args;
    for (uint32_t i = 0; i < cmd.GetCount(); ++i)
        args.emplace_back(static_cast<const char*>(cmd.GetArg(i)));
    return args;
}
} // namespace

TEST(XCmdLineTest, SplitsAtWhiteSpaceWithQuotesGrouping)
{
    struct Case
    {
        const char* pszText;
        std::vector<std::string> expected;
    } const aCases[] = {
        {"", {}},
        {"   \t\n ", {}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"/WIN /W:1024\t/H:768", {"/WIN", "/W:1024", "/H:768"}},
        {"a \"b c", {"a", "b c"}},        // open quote runs to the end
        {"ab\"cd ef", {"ab\"cd", "ef"}},  // quote inside an argument is a character
        {"a \"\" b", {"a", "b"}},         // empty quotes add nothing
        {"\"x\"y", {"x", "y"}},           // the closing quote ends the argument
        {"  lead trail  ", {"lead", "trail"}},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Split(c.pszText), c.expected) << "text: " << c.pszText;
}

TEST(XCmdLineTest, ParseReplacesTheList)
{
    XCmdLine cmd;
    cmd.Parse("one two three");
    cmd.Parse("four");
    ASSERT_EQ(cmd.GetCount(), 1u);
    EXPECT_STREQ(cmd.GetArg(0), "four");
}

TEST(XCmdLineTest, OptionsSplitAtTheFirstColon)
{
    struct Case
    {
        const char* pszArg;
        const char* pszName;
        const char* pszValue;
    } const aCases[] = {
        {"/CONFIG:root:/Default.cfg", "/CONFIG", "root:/Default.cfg"},
        {"/WIN", "/WIN", ""},
        {"/W:", "/W", ""},
        {":x", "", "x"},
    };
    // Later colons stay in the value. "/WIN" and "/W:" both give an empty value, so the result
    // does not tell a missing value from an empty one.
    for (const Case& c : aCases)
    {
        XString strName, strValue;
        XCmdLine::SplitOption(c.pszArg, &strName, &strValue);
        EXPECT_STREQ(strName, c.pszName) << c.pszArg;
        EXPECT_STREQ(strValue, c.pszValue) << c.pszArg;
    }
}

TEST(XCmdLineTest, SetArgsAndOutOfRangeIndex)
{
    XCmdLine cmd;
    cmd.Parse("a b c");
    const char* apszArgs[] = {"x", nullptr};
    // Overwrites the first two of three arguments: the null entry becomes an empty string, "c"
    // stays, and the count remains 3.
    cmd.SetArgs(2, apszArgs);
    ASSERT_EQ(cmd.GetCount(), 3u);
    EXPECT_STREQ(cmd.GetArg(0), "x");
    EXPECT_STREQ(cmd.GetArg(1), "");
    EXPECT_STREQ(cmd.GetArg(2), "c");

    // The catcher must exist before the bad read. It matches the asserted expression's text, so
    // renaming that member breaks this check.
    AssertCatcher catcher;
    EXPECT_STREQ(cmd.GetArg(3), "");
    EXPECT_TRUE(catcher.Saw("uIndex < m_pImpl->m_Args.size()"));
}

TEST(XCmdLineTest, ProcessWideCommandLinePointer)
{
    EXPECT_EQ(GetCommandLinePtr(), nullptr);
    XCmdLine cmd;
    SetCommandLinePtr(&cmd);
    EXPECT_EQ(GetCommandLinePtr(), &cmd);
    SetCommandLinePtr(nullptr);
}
