// datumtool run as an author would: printing files back, reading typed
// values by path, and failing with the script messages.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/ToolRun.h"

namespace
{
// The shell parses args, so callers put file paths in single quotes themselves.
ToolRun Tool(const std::string& args)
{
    return RunTool(std::string(QOR_DATUMTOOL_PATH) + " " + args);
}

TEST(DatumTool, PrintsFilesBackAndReadsTypedValues)
{
    TempDir dir;
    std::string file = dir.Write("opts.txt", "// options\nOptions = { Sound.Volume = 7; Gain = 0.25; On = TRUE;"
                                             " Pos = { x = 1; y = 2; z = 3; w = 4; } Name = \"a \"\"b\"\"\"; }");
    // The printout is not a copy of the input: the comment is gone, the dotted Sound.Volume
    // becomes a nested Sound block, and lines end in CR LF. The doubled quotes in Name stay
    // doubled.
    ToolRun all = Tool("'" + file + "'");
    EXPECT_EQ(all.nStatus, 0);
    EXPECT_EQ(all.out, "Options =\r\n{\r\n    Sound =\r\n    {\r\n        Volume = 7;\r\n    }\r\n    Gain = 0.25;\r\n    On = TRUE;\r\n"
                       "    Pos =\r\n    {\r\n        x = 1;\r\n        y = 2;\r\n        z = 3;\r\n        w = 4;\r\n    }\r\n"
                       "    Name = \"a \"\"b\"\"\";\r\n}\r\n");
    // Paths start below Options and ignore case, so sound.VOLUME finds 7. Status 1 goes with a
    // failed lookup or conversion and 2 with the usage text; a leading '?' silences the message
    // but keeps status 1. pszArgs stays unquoted so the shell splits path from type.
    struct Case
    {
        const char* pszArgs;
        int nStatus;
        const char* pszOut;
    } cases[] = {
        {"sound.VOLUME uint", 0, "7\n"},
        {"Gain float", 0, "0.25\n"},
        {"On bool", 0, "true\n"},
        {"Pos vector", 0, "1 2 3 4\n"},
        {"Pos count", 0, "4\n"},
        {"Name", 0, "a \"\"b\"\"\n"},
        {"Gain uint", 1, "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '0.25'\n"},
        {"Missing", 1, "Script::AsText : *** FAILURE ***\n\t...the datum 'Missing' is undefined in 'Options'\n"},
        {"?Missing", 1, ""},
        {"Gain colour", 1, "Script::ToColour : *** FAILURE ***\n\t...Invalid colour value in token 'Gain'\n"},
        {"Gain nonsense", 2, "usage: datumtool FILE [PATH [text|float|uint|int|bool|guid|vector|colour|count]]\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszArgs);
        ToolRun r = Tool("'" + file + "' " + c.pszArgs);
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_EQ(r.out, c.pszOut);
    }
}

TEST(DatumTool, ReportsFilesThatDoNotLoad)
{
    TempDir dir;
    // The bad number is on the second line of the text, hence the (2) in the expected message.
    std::string file = dir.Write("bad.txt", "Root = {\n  a = 0xg;\n}");
    ToolRun r = Tool("'" + file + "'");
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_EQ(r.out, "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '0x' in '" + file + "' (2)\n");
    ToolRun missing = Tool("'" + dir.File("none.txt") + "'");
    EXPECT_EQ(missing.nStatus, 1);
    // No file argument at all is a usage error, status 2, unlike the status 1 of a named file that
    // does not load.
    EXPECT_EQ(Tool("").nStatus, 2);
}
} // namespace
