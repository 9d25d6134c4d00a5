#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qorhelp/QorConfigFile.h"
#include "qorhelp/XCmdLine.h"
#include "support/AssertCatcher.h"

namespace
{
std::string Strip(const char* pszText)
{
    std::vector<char> buffer(pszText, pszText + std::strlen(pszText) + 1);
    QorConfigFile::StripComments(buffer.data());
    return buffer.data();
}

class QorConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/qor_cfg_XXXXXX";
        int fd = mkstemp(szTemplate);
        ASSERT_GE(fd, 0);
        close(fd);
        m_Path = szTemplate;
    }
    void TearDown() override { std::remove(m_Path.c_str()); }

    void WriteFile(const std::string& text)
    {
        std::ofstream(m_Path, std::ios::binary) << text;
    }
    std::string ReadFile() const
    {
        std::ifstream in(m_Path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> LoadArgs(QorConfigFile& file)
    {
        XCmdLine cmd;
        EXPECT_TRUE(file.Load(m_Path.c_str(), &cmd));
        std::vector<std::string> args;
        for (uint32_t i = 0; i < cmd.GetCount(); ++i)
            args.emplace_back(static_cast<const char*>(cmd.GetArg(i)));
        return args;
    }

    std::string m_Path;
};
} // namespace

TEST(QorConfigFileTextTest, CommentsAndLineBreaks)
{
    struct Case
    {
        const char* pszIn;
        const char* pszOut;
    } const aCases[] = {
        // A comment removes one argument, not the rest of the line.
        {"//W:1024 /H:768", " /H:768"},
        {"/W:1280 //H:720 /FS", "/W:1280  /FS"},
        // Breaks become one space, none at the start or after a space.
        {"\r\n/A\r\n/B\t/C", "/A /B /C"},
        {"/A \n/B", "/A /B"},
        // A comment spans a whole quoted argument.
        {"//\"a b\" /C", " /C"},
        // Inside quotes: up to the closing quote, which stays.
        {"\"/P:x//y z\" /C", "\"/P:x\" /C"},
        {"/URL:a//b", "/URL:a"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Strip(c.pszIn), c.pszOut) << "in: " << c.pszIn;
}

TEST_F(QorConfigFileTest, ReadsOptionsWithComments)
{
    WriteFile("/W:1280 //H:720 /FS\r\n//note\r\n\"/LOG:ALL\"\r\n");
    QorConfigFile file;
    EXPECT_EQ(LoadArgs(file), (std::vector<std::string>{"/W:1280", "/FS", "/LOG:ALL"}));
    EXPECT_STREQ(file.GetPath(), m_Path.c_str());
}

// Editors on some systems start a UTF-8 file with a byte-order mark: it is
// not part of the first option. A mark anywhere else, or a lone part of one,
// stays text.
TEST_F(QorConfigFileTest, ByteOrderMarkIsSkipped)
{
    const struct
    {
        const char* pszFile;
        std::vector<std::string> args;
    } cases[] = {
        {"\xEF\xBB\xBF/W:1280 /FS\r\n", {"/W:1280", "/FS"}},
        {"\xEF\xBB\xBF//W:1280 /FS", {"/FS"}},
        {"\xEF\xBB\xBF", {}},
        {"/W:1280 \xEF\xBB\xBF/FS", {"/W:1280", "\xEF\xBB\xBF/FS"}},
        {"\xEF\xBB/W:1280", {"\xEF\xBB/W:1280"}},
    };
    for (const auto& c : cases)
    {
        WriteFile(c.pszFile);
        QorConfigFile file;
        EXPECT_EQ(LoadArgs(file), c.args) << c.pszFile;
    }
}

TEST_F(QorConfigFileTest, MissingFileIsIgnored)
{
    QorConfigFile file;
    XCmdLine cmd;
    cmd.Parse("untouched");
    EXPECT_FALSE(file.Load("/nonexistent/dir/none.cfg", &cmd));
    EXPECT_EQ(cmd.GetCount(), 1u);
    EXPECT_FALSE(file.Load(nullptr, &cmd));
    EXPECT_STREQ(file.GetPath(), "");
}

TEST_F(QorConfigFileTest, SetLinesAreRewrittenAndReadBack)
{
    WriteFile("/OLD:1\r\n");
    QorConfigFile file;
    LoadArgs(file);
    EXPECT_EQ(file.SetValue("/W", "1280"), S_OK);
    EXPECT_EQ(file.SetValue("/TITLE", "two words"), S_OK);
    EXPECT_EQ(file.SetValue("/FS", ""), S_OK);
    EXPECT_EQ(file.SetValue("//H:99", "720"), S_OK); // a disabled new line; its value replaced
    // Lines never set during the run are not kept.
    EXPECT_EQ(ReadFile(), "/W:1280\r\n\"/TITLE:two words\"\r\n/FS\r\n//H:720\r\n");
    EXPECT_EQ(LoadArgs(file), (std::vector<std::string>{"/W:1280", "/TITLE:two words", "/FS"}));

    // Setting again re-enables and replaces; disabling writes a second slash.
    EXPECT_EQ(file.SetValue("/H", "600"), S_OK);
    EXPECT_EQ(file.Disable("/W"), S_OK);
    EXPECT_EQ(file.Disable("/W"), S_FALSE);
    EXPECT_EQ(file.Disable("/NONE"), S_FALSE);
    EXPECT_EQ(ReadFile(), "//W:1280\r\n\"/TITLE:two words\"\r\n/FS\r\n/H:600\r\n");
    EXPECT_EQ(file.GetLineCount(), 4u);

    // A name without its slash is the same line.
    EXPECT_EQ(file.SetValue("W", "800"), S_OK);
    EXPECT_EQ(file.GetLineCount(), 4u);
    EXPECT_STREQ(QorConfigFile::FormatLine(file.GetLine(0)), "/W:800");
}

TEST_F(QorConfigFileTest, KeptLinesReadAreWrittenBackWithTheChange)
{
    // A player's copy: every option read is written back, a repeated option
    // once with its last value, comments and non-options dropped.
    WriteFile("/WIN /W:800 //comment\r\n/LOG:ALL -x /W:1024\r\n");
    QorConfigFile file;
    file.SetKeepLinesRead(true);
    EXPECT_EQ(LoadArgs(file), (std::vector<std::string>{"/WIN", "/W:800", "/LOG:ALL", "-x", "/W:1024"}));
    EXPECT_EQ(file.GetLineCount(), 3u);
    EXPECT_EQ(file.Disable("/WIN"), S_OK);
    EXPECT_EQ(file.SetValue("/FS", ""), S_OK);
    EXPECT_EQ(ReadFile(), "//WIN\r\n/W:1024\r\n/LOG:ALL\r\n/FS\r\n");
    // Read again, the disabled line is a comment and goes.
    EXPECT_EQ(LoadArgs(file), (std::vector<std::string>{"/W:1024", "/LOG:ALL", "/FS"}));
    EXPECT_EQ(file.GetLineCount(), 3u);
}

TEST_F(QorConfigFileTest, ValuesThatCannotReadBackAreRefused)
{
    QorConfigFile file;
    file.SetPath(m_Path.c_str());
    EXPECT_EQ(file.SetValue("/A", "ok"), S_OK);
    // Every white-space character but the (quoted) space would split the
    // line on reading; a form feed or vertical tab could slip in an option;
    // any other control byte makes the reader refuse the whole file (the
    // last two, found by the fuzz program, once wrote a file that then did
    // not read).
    const char* apszBad[] = {"say \"hi\"", "a//b", "line\nbreak", "tab\there", "cr\rhere",
                             "x\f/CONFIG:evil.cfg", "x\v/FS", "/W:1\x01", "del\x7F"};
    for (const char* pszBad : apszBad)
    {
        EXPECT_EQ(file.SetValue("/B", pszBad), E_INVALIDARG) << pszBad;
        EXPECT_EQ(file.SetValue((std::string("/N") + pszBad).c_str(), "1"), E_INVALIDARG) << pszBad;
    }
    EXPECT_EQ(file.GetLineCount(), 1u);
    EXPECT_EQ(ReadFile(), "/A:ok\r\n");
    // The space is fine: the line is quoted and reads back whole.
    EXPECT_EQ(file.SetValue("/B", "two words"), S_OK);
    EXPECT_EQ(LoadArgs(file), (std::vector<std::string>{"/A:ok", "/B:two words"}));
}

TEST_F(QorConfigFileTest, AFileWithAControlByteIsRefusedWhole)
{
    // Damage, not text: its bytes would otherwise become options nobody
    // asked for. Line ends and tabs are text.
    for (const char* pszText : {"/W:800\r\n/H:6\x01" "00\r\n", "/W:800\x7F\n", "\x0f\xd3/FS\n"})
    {
        WriteFile(pszText);
        QorConfigFile file;
        XCmdLine cmd;
        EXPECT_FALSE(file.Load(m_Path.c_str(), &cmd)) << pszText;
    }
    WriteFile("/W:800\t/H:600\r\n");
    QorConfigFile file;
    EXPECT_EQ(LoadArgs(file), (std::vector<std::string>{"/W:800", "/H:600"}));
}

TEST_F(QorConfigFileTest, TwentiethLineIsRefused)
{
    QorConfigFile file;
    file.SetPath(m_Path.c_str());
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(file.SetValue(("/K" + std::to_string(i)).c_str(), "1"), S_OK);
    AssertCatcher catcher;
    EXPECT_EQ(file.SetValue("/K19", "1"), E_OUTOFMEMORY);
    EXPECT_TRUE(catcher.Saw("m_uNumUsedLines < kMaxConfigLines-1"));
    EXPECT_EQ(file.GetLineCount(), 19u);
}

TEST_F(QorConfigFileTest, SaveReportsAnUnwritableFile)
{
    QorConfigFile file;
    file.SetPath("/nonexistent/dir/out.cfg");
    EXPECT_TRUE(XFAILED(file.SetValue("/A", "1")));
}

TEST_F(QorConfigFileTest, SaveThatCannotCompleteKeepsTheOldFile)
{
    WriteFile("/OLD:1\r\n");
    QorConfigFile file;
    file.SetPath(m_Path.c_str());
    // A file-size limit below the new text: the write fails part way, the
    // save reports it and the old file is untouched.
    rlimit old = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HRESULT hr = file.SetValue("/A", "a value longer than the sixteen bytes allowed");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, pfnOld);
    EXPECT_TRUE(XFAILED(hr));
    EXPECT_EQ(ReadFile(), "/OLD:1\r\n");
}

TEST_F(QorConfigFileTest, FoldersAndHugeFilesAreRefused)
{
    QorConfigFile file;
    XCmdLine cmd;
    cmd.Parse("/KEEP");
    // A folder opens in the C library; it must not be read as a file.
    EXPECT_FALSE(file.Load("/tmp", &cmd));
    EXPECT_EQ(cmd.GetCount(), 1u);
    // Past the size cap: refused without reading.
    ASSERT_EQ(truncate(m_Path.c_str(), QorConfigFile::kMaxConfigFileSize + 1), 0);
    EXPECT_FALSE(file.Load(m_Path.c_str(), &cmd));
    EXPECT_EQ(cmd.GetCount(), 1u);
}
