/*
 * Checks the process-wide message spool through its free functions, from one thread and then from
 * two. Each case holds the spool with InitReport, reports more or longer lines than it keeps,
 * reads them back by index and lets go with TermReport. The last release empties the spool, so the
 * next case counts from zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ScriptTestSupport.h"
#include "script/ScriptReport.h"
#include "support/AssertCatcher.h"

namespace
{
TEST(ScriptReport, KeepsSixtyThreeLinesThenTheMarker)
{
    Script::InitReport();
    // Reports 0 to 62 fill the indices 0 to 62, report 63 puts the marker at index 63, and reports
    // 64 to 69 leave no trace.
    for (int i = 0; i < 70; ++i)
        Script::Report(Script::kReport_Failure, "line %d\n", i);
    ASSERT_EQ(Script::GetReportCount(), 64u);
    EXPECT_TRUE(Script::IsReportFull());
    EXPECT_STREQ(static_cast<const char*>(Script::GetReportLine(62)), "line 62\n");
    EXPECT_STREQ(static_cast<const char*>(Script::GetReportLine(63)), "Too many errors. Stopped recording\n");
    {
        AssertCatcher asserts;
        EXPECT_STREQ(static_cast<const char*>(Script::GetReportLine(64)), "");
        EXPECT_TRUE(asserts.Saw("Index < g_Count"));
    }
    Script::TermReport();
    EXPECT_EQ(Script::GetReportCount(), 0u);
}

TEST(ScriptReport, ContinuationLinesFollowTheirMessageAndLongLinesAreCut)
{
    Script::InitReport();
    Script::InitReport(); // a second holder: the lines stay until the last goes
    Script::Report(Script::kReport_Failure, "fail\n");
    Script::Report(Script::kReport_Continue, "\t...from '%s'\n", "a");
    // Kind 5 is not recorded, and the continuation after it is dropped with it. That leaves three
    // lines: "fail", its own continuation and the cut warning.
    Script::Report(5, "quiet\n");
    Script::Report(Script::kReport_Continue, "\t...from '%s'\n", "b");
    Script::Report(Script::kReport_Warning, "%s\n", std::string(3000, 'w').c_str());
    Script::TermReport();
    ASSERT_EQ(Script::GetReportCount(), 3u);
    EXPECT_STREQ(static_cast<const char*>(Script::GetReportLine(1)), "\t...from 'a'\n");
    // The cut takes the line's end, so the closing newline is lost too.
    EXPECT_EQ(std::string(Script::GetReportLine(2)), std::string(1023, 'w'));
    Script::TermReport();
    Script::TermReport(); // nothing held: no effect
    EXPECT_EQ(Script::GetReportCount(), 0u);
}
// The platform target reports through the datum layer on the switch's
// worker while the main thread reports too: the spool keeps whole lines and
// its limit.
TEST(ScriptReport, TwoThreadsReportAtOnce)
{
    Script::InitReport();
    auto report = [](char cTag) {
        for (int i = 0; i < 40; ++i)
            Script::Report(Script::kReport_Failure, "%c line %d\n", cTag, i);
    };
    std::thread other(report, 'b');
    report('a');
    other.join();
    ASSERT_EQ(Script::GetReportCount(), 64u);
    for (uint32_t i = 0; i < 63; ++i)
    {
        const std::string line = static_cast<const char*>(Script::GetReportLine(i));
        EXPECT_TRUE(line.size() >= 9 && (line[0] == 'a' || line[0] == 'b') && line.back() == '\n') << line;
    }
    EXPECT_STREQ(static_cast<const char*>(Script::GetReportLine(63)), "Too many errors. Stopped recording\n");
    Script::TermReport();
}
} // namespace
