// The demo program as a user meets it: run as a child process on SDL's
// offscreen driver, its output and its CPU use read back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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
    double dCpuSeconds = 0.0; // user + system time of the program
    double dWallSeconds = 0.0;
};

double Seconds(const struct timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// Runs the demo with the arguments on the video driver; standard output
// comes back through a pipe, standard error through a file. With
// dInterruptAfter, the program gets SIGINT (what Ctrl+C sends) that many
// seconds after it has printed its start-up line.
DemoRun RunDemo(const std::vector<std::string>& args, const char* pszVideoDriver = "offscreen",
                double dInterruptAfter = 0.0)
{
    TempDir dir;
    const std::string errPath = dir.File("err.txt");
    std::string program = QOR_DEMO_PATH;
    std::vector<std::string> copies = args;
    std::vector<char*> argv = {program.data()};
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    DemoRun run;
    int anPipe[2];
    if (pipe(anPipe) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int nErr = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nErr < 0 || dup2(anPipe[1], 1) < 0 || dup2(nErr, 2) < 0)
            _exit(126);
        close(anPipe[0]);
        setenv("SDL_VIDEODRIVER", pszVideoDriver, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Mesa unloads its drivers before exit, leaving leak reports that
        // name no frames; leaks are the unit tests' business.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(anPipe[1]);
    if (pid < 0)
    {
        close(anPipe[0]);
        return run;
    }
    bool bInterrupted = dInterruptAfter <= 0.0;
    std::chrono::steady_clock::time_point interruptAt{};
    for (;;)
    {
        if (!bInterrupted && interruptAt != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() >= interruptAt)
        {
            kill(pid, SIGINT);
            bInterrupted = true;
        }
        struct pollfd poller = {anPipe[0], POLLIN, 0};
        if (poll(&poller, 1, 50) <= 0)
            continue;
        char acBuffer[4096];
        const ssize_t nRead = read(anPipe[0], acBuffer, sizeof(acBuffer));
        if (nRead <= 0)
            break;
        run.out.append(acBuffer, static_cast<size_t>(nRead));
        if (!bInterrupted && interruptAt == std::chrono::steady_clock::time_point{} &&
            run.out.find("to quit\n") != std::string::npos)
            interruptAt = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                 std::chrono::duration<double>(dInterruptAfter));
    }
    close(anPipe[0]);
    int nStatus = 0;
    struct rusage usage = {};
    if (wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.dWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    run.dCpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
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
// instead of spinning a core. Run for 3 seconds after start-up, then
// interrupted as Ctrl+C would: a spinning loop draws thousands of frames and
// uses about a CPU second per second (less only on a machine so busy that
// it gets less); a waiting one draws about 180 and uses a small fraction,
// mostly its start. The bounds are generous.
TEST(QorDemo, IdleProgramWaitsForFrameTicksInsteadOfSpinning)
{
    const DemoRun run = RunDemo({"/WIN", "/W:320", "/H:240", "/VSYNC:1"}, "offscreen", 3.0);
    ASSERT_EQ(run.nExitCode, 0) << run.out << run.err;
    unsigned uFrames = 0;
    const size_t nAt = run.out.find("qordemo: ", run.out.find("to quit\n"));
    ASSERT_NE(nAt, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + nAt, "qordemo: %u frames", &uFrames), 1) << run.out;
    EXPECT_GT(uFrames, 0u);
    EXPECT_LT(uFrames, 300u) << "frames in about 3 s";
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
