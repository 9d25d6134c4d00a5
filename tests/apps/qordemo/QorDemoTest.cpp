// The demo program as a user meets it: run as a child process on SDL's
// offscreen driver, its output and its CPU use read back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace
{
struct DemoRun
{
    int nExitCode = -1;
    std::string out, err;
    double dCpuSeconds = 0.0;  // user + system time of the program
    double dWallSeconds = 0.0;
};

// Runs the demo with the arguments and the video driver, output to files.
DemoRun RunDemo(const std::vector<std::string>& args, const char* pszVideoDriver = "offscreen")
{
    TempDir dir;
    const std::string outPath = dir.File("out.txt"), errPath = dir.File("err.txt");
    std::vector<char*> argv;
    std::string program = QOR_DEMO_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int nOut = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nErr = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nOut < 0 || nErr < 0 || dup2(nOut, 1) < 0 || dup2(nErr, 2) < 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", pszVideoDriver, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Mesa unloads its drivers before exit, leaving leak reports that
        // name no frames; leaks are the unit tests' business.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    DemoRun run;
    if (pid < 0)
        return run;
    int nStatus = 0;
    struct rusage usage = {};
    if (wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.dWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    run.dCpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.out = dir.Read("out.txt");
    run.err = dir.Read("err.txt");
    return run;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(QorDemo, HelpOptionsPrintTheOptionsAndExitWithZero)
{
    for (const char* pszOption : {"/?", "-h", "--help"})
    {
        const DemoRun run = RunDemo({"/W:320", pszOption, "/FRAMES:100000"});
        EXPECT_EQ(run.nExitCode, 0) << pszOption;
        EXPECT_TRUE(Contains(run.out, "Usage: qordemo")) << pszOption << ": " << run.out;
        for (const char* pszListed : {"/WIN", "/W:", "/H:", "/VSYNC:", "/REFRESH:", "/LOG:", "/CONFIG:", "/FRAMES:"})
            EXPECT_TRUE(Contains(run.out, pszListed)) << pszListed;
        // It exits before anything starts: no window, no log.
        EXPECT_FALSE(Contains(run.out, "qordemo: ")) << pszOption;
        EXPECT_EQ(run.err, "") << pszOption;
    }
}

// Offscreen there is no display to wait for: the loop must wait for the
// frame ticks itself (60 a second here), even with vertical sync asked for,
// instead of spinning a core. The bound is generous: a program that spins
// uses about one CPU second per second; a waiting one a small fraction,
// mostly its start.
TEST(QorDemo, IdleProgramWaitsForFrameTicksInsteadOfSpinning)
{
    const DemoRun run = RunDemo({"/WIN", "/W:320", "/H:240", "/VSYNC:1", "/FRAMES:180"});
    ASSERT_EQ(run.nExitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, "qordemo: 180 frames")) << run.out;
    EXPECT_GE(run.dWallSeconds, 2.9); // 180 frames at 60 a second
    EXPECT_LT(run.dCpuSeconds, 0.5 * run.dWallSeconds) << run.dCpuSeconds << " CPU s over " << run.dWallSeconds
                                                       << " s";
}

TEST(QorDemo, StartLineSaysWhatRunsAndHowToQuit)
{
    const DemoRun run = RunDemo({"/W:320", "/H:240", "/FRAMES:2"});
    ASSERT_EQ(run.nExitCode, 0) << run.out << run.err;
    for (const char* pszPart : {"320x240 window", "the offscreen video driver", "OpenGL renderer ",
                                "60 frames a second at most", "stops after 2 frames", "to quit\n"})
        EXPECT_TRUE(Contains(run.out, pszPart)) << pszPart << " in " << run.out;
    // The log starts and ends on standard error.
    EXPECT_TRUE(Contains(run.err, "Start log @")) << run.err;
}

// A window that cannot open says why, in SDL's words, and the error also
// reaches the log on standard error.
TEST(QorDemo, FailedWindowGivesTheVideoSystemsReason)
{
    const DemoRun run = RunDemo({"/FRAMES:2", "/LOG:ERROR"}, "no-such-driver");
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_TRUE(Contains(run.err, "qordemo: no window could be opened: no-such-driver")) << run.err;
    EXPECT_TRUE(Contains(run.err, "| no window could be opened")) << run.err;
    EXPECT_EQ(run.out, "");
}
