/*
 * Checks the wrappers around the C stdio calls: transfers count bytes, null arguments are reported
 * and give a failure value, and opening or closing a file stirs once. Stirs are made visible by a
 * replaced tick source that counts its readings. Closing standard output is tried in a child
 * process, so the test program keeps its own.
 */
#include "xbase/StandardFileWrappers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/Win32Timer.h"

namespace
{
// Every stir reads the tick source once, so counting readings counts stirs.
int g_nTickReads = 0;
uint64_t CountingTicks() { return static_cast<uint64_t>(++g_nTickReads); }

// Puts the counting source in for one scope and takes it out at the end, even when an ASSERT
// leaves the test early.
struct CountStirs
{
    CountStirs()
    {
        g_nTickReads = 0;
        QorSetTickSource(&CountingTicks, 1000);
    }
    ~CountStirs() { QorSetTickSource(nullptr, 0); }
};
} // namespace

TEST(StandardFileWrappers, OpenAndCloseEachStirOnce)
{
    TempDir dir;
    CountStirs stirs;
    // The directory does not exist, so the open fails, but it stirs all the same.
    EXPECT_EQ(QorFopen(dir.File("missing/none.bin").c_str(), "rb"), nullptr);
    EXPECT_EQ(g_nTickReads, 1);

    FILE* f = QorFopen(dir.File("a.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(g_nTickReads, 2);
    EXPECT_EQ(QorFclose(f), 0);
    EXPECT_EQ(g_nTickReads, 3);
}

TEST(StandardFileWrappers, TransfersCountBytes)
{
    TempDir dir;
    FILE* f = QorFopen(dir.File("four.bin").c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(QorFwrite("abcd", 4, f), 4u);
    EXPECT_EQ(QorFtell(f), 4);
    EXPECT_EQ(QorFseek(f, 0, SEEK_SET), 0);
    char buf[10] = {};
    // Ten bytes are asked for and the file holds four, so the short count comes back. The zeroed
    // buffer supplies the terminator for the string check.
    EXPECT_EQ(QorFread(buf, 10, f), 4u);
    EXPECT_STREQ(buf, "abcd");
    // C allows a write straight after a read without a seek between them when that read hit the
    // end of the file, as it did here.
    EXPECT_GT(QorFprintf(f, "%d-%s", 12, "x"), 0);
    QorFclose(f);
    EXPECT_EQ(dir.Read("four.bin"), "abcd12-x");
}

TEST(StandardFileWrappers, NullArgumentsAreReportedAndFail)
{
    AssertCatcher catcher;
    char buf[4];
    EXPECT_EQ(QorFopen(nullptr, "rb"), nullptr);
    EXPECT_TRUE(catcher.Saw("QorFopen does not accept a NULL filename"));
    EXPECT_EQ(QorFclose(nullptr), EOF);
    EXPECT_TRUE(catcher.Saw("QorFclose does not accept a NULL file handle"));
    EXPECT_EQ(QorFread(buf, 4, nullptr), 0u);
    EXPECT_TRUE(catcher.Saw("QorFread does not handle NULL buffers or streams"));
    EXPECT_EQ(QorFwrite(nullptr, 4, stdout), 0u);
    EXPECT_TRUE(catcher.Saw("QorFwrite does not handle NULL buffers or streams"));
    EXPECT_EQ(QorFtell(nullptr), -1);
    EXPECT_NE(QorFseek(nullptr, 0, SEEK_SET), 0);
    EXPECT_LT(QorFprintf(nullptr, "x"), 0);
}

TEST(StandardFileWrappers, ClosingStandardOutputSaysSoFirst)
{
    TempDir dir;
    std::string out = dir.File("stdout.txt");
    // Text still buffered at the fork would be copied into the child and end up in its output
    // file, ahead of the expected line.
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::close(fd);
        // Leaves without exit handlers, so the child runs none of the parent's clean-up; the exit
        // code carries the result back.
        _exit(QorFclose(stdout) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("stdout.txt"), "Qor closing stdout\n");
}
