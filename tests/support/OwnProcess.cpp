#include "support/OwnProcess.h"

#include "support/TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// In the fresh process: the test program's event listeners are silent there,
// so the body's failures are caught here and written to the error output,
// which the calling process shows when the exit code says they happened.
[[noreturn]] void RunAndExit(const std::function<void()>& body)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int nFailures = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++nFailures;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "(unknown file)",
                     result.line_number(), result.message());
    }
    std::fflush(stderr);
    // This process is a fresh start that ran the test from its beginning,
    // so the folders its objects hold are copies of the caller's, its own.
    RemoveTempDirsOfThisProcess();
    std::_Exit(nFailures == 0 ? 0 : 1);
}
} // namespace

void ExpectInOwnProcess(const std::function<void()>& body)
{
    // A fresh start of the program rather than a fork: nothing of this
    // process's state, nor any of its threads, comes along.
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(body), testing::ExitedWithCode(0), "") << "the body failed in its own process";
    GTEST_FLAG_SET(death_test_style, savedStyle);
}
