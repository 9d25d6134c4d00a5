#include "xbase/XDebug.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"

TEST(XDebug, FailedAssertionReportsAndContinues)
{
    AssertCatcher catcher;
    int reached = 0;
    QOR_ASSERT(1 + 1 == 3 && "maths is broken");
    reached = 1;
    EXPECT_EQ(reached, 1);
    ASSERT_EQ(catcher.Count(), 1u);
    EXPECT_TRUE(catcher.Saw("maths is broken"));
    EXPECT_EQ(catcher.Reports()[0].rfind("ASSERT(1 + 1 == 3 && \"maths is broken\") : Line=", 0), 0u);
}

TEST(XDebug, TrueAssertionIsSilentAndEvaluatesOnce)
{
    AssertCatcher catcher;
    int evaluations = 0;
    QOR_ASSERT(++evaluations == 1);
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST(XDebug, OverlongReportIsCutAndNestedReportReturns)
{
    AssertCatcher catcher;
    std::string longExpr(600, 'x');
    QorAssertFailed("file.cpp", 7, longExpr.c_str());
    ASSERT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(catcher.Reports()[0].size(), 511u);
}

TEST(XDebug, ValidAddress)
{
    int x = 0;
    EXPECT_TRUE(QorIsValidAddress(&x, sizeof(x), true));
    EXPECT_FALSE(QorIsValidAddress(nullptr, 4, false));
}

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> g_ThreadReports{0};
}

TEST(XDebug, ReportsOnSeveralThreadsAreAllDelivered)
{
    g_ThreadReports = 0;
    QorAssertObserver pfnPrevious =
        QorSetAssertObserver([](const char*, const char*) { g_ThreadReports.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i)
                QOR_ASSERT(i < 0 && "every thread reports");
        });
    for (auto& t : threads)
        t.join();
    QorSetAssertObserver(pfnPrevious);
    EXPECT_EQ(g_ThreadReports.load(), 8000);
}
