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
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "support/TestPaths.h"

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

// Settings of the program's environment: a null value unsets the variable.
using Environment = std::vector<std::pair<const char*, const char*>>;

// Runs the demo with the arguments on the video driver (none named when
// null) and the environment settings, in the folder (the caller's when
// empty); standard output comes back through a pipe, standard error through
// a file. With dInterruptAfter, the program gets SIGINT (what Ctrl+C sends)
// that many seconds after it has printed its start-up line.
DemoRun RunDemo(const std::vector<std::string>& args, const char* pszVideoDriver = "offscreen",
                double dInterruptAfter = 0.0, const Environment& environment = {},
                const std::string& folder = std::string())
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
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        if (pszVideoDriver)
            setenv("SDL_VIDEODRIVER", pszVideoDriver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        for (const auto& setting : environment)
        {
            if (setting.second)
                setenv(setting.first, setting.second, 1);
            else
                unsetenv(setting.first);
        }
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

size_t CountLines(const std::string& text)
{
    size_t nLines = 0;
    for (char c : text)
        nLines += c == '\n' ? 1 : 0;
    return nLines;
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
#if !defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers the start alone costs seconds of CPU, more the
    // busier the machine; there the frame count shows the waiting.
    EXPECT_LT(run.dCpuSeconds, 0.5 * run.dWallSeconds) << run.dCpuSeconds << " CPU s over " << run.dWallSeconds
                                                       << " s";
#endif
}

TEST(QorDemo, StartLineSaysWhatRunsAndHowToQuit)
{
    const DemoRun run = RunDemo({"/W:320", "/H:240", "/FRAMES:2"});
    ASSERT_EQ(run.nExitCode, 0) << run.out << run.err;
    for (const char* pszPart : {"320x240 window", "the offscreen video driver", "OpenGL renderer ",
                                "60 frames a second at most", "stops after 2 frames", "press Esc", "to quit\n"})
        EXPECT_TRUE(Contains(run.out, pszPart)) << pszPart << " in " << run.out;
    // The log's banners are for the log's own readers: a run without
    // trouble leaves standard error empty.
    EXPECT_EQ(run.err, "");
}

// A window that cannot open says why, in SDL's words, once (the log's copy
// of the error stays off standard error), and how to run without a display.
TEST(QorDemo, FailedWindowGivesTheVideoSystemsReasonOnce)
{
    const DemoRun run = RunDemo({"/FRAMES:2", "/LOG:ERROR"}, "no-such-driver");
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_TRUE(Contains(run.err, "qordemo: no window could be opened: no-such-driver")) << run.err;
    EXPECT_TRUE(Contains(run.err, "SDL_VIDEODRIVER=offscreen")) << run.err;
    EXPECT_EQ(CountLines(run.err), 1u) << run.err;
    EXPECT_EQ(run.out, "");
}

// Without a display and without a driver asked for, the program must not
// fall back to running unseen: one line saying why and how to run without
// one, and a failure. No display is named, or one that nobody serves; the
// Wayland variables go too, so no compositor of the machine running the
// test answers instead.
TEST(QorDemo, NoDisplayStopsWithOneLine)
{
    const struct
    {
        const char* pszDisplay;
        const char* pszSaid;
    } cases[] = {{nullptr, "(DISPLAY is not set)"}, {":64999", "(DISPLAY=:64999)"}};
    for (const auto& c : cases)
    {
        const DemoRun run = RunDemo({"/FRAMES:2"}, nullptr, 0.0,
                                    {{"DISPLAY", c.pszDisplay},
                                     {"WAYLAND_DISPLAY", nullptr},
                                     {"WAYLAND_SOCKET", nullptr},
                                     {"XDG_RUNTIME_DIR", nullptr}});
        EXPECT_NE(run.nExitCode, 0) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(CountLines(run.err), 1u) << run.err;
        EXPECT_TRUE(Contains(run.err, "qordemo: no window could be opened: ")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.pszSaid)) << run.err;
        EXPECT_TRUE(Contains(run.err, "SDL_VIDEODRIVER=offscreen")) << run.err;
    }
}

// Options the program does not know, and configuration files it cannot read,
// are named on standard error; the program runs all the same (each run here
// is bounded by a correct /FRAMES:2 besides). Standard error holds exactly
// the warning.
TEST(QorDemo, MistakenOptionsAreWarnedAboutAndTheProgramRuns)
{
    TempDir dir;
    dir.Write("opts.cfg", "/W:320");
    std::filesystem::create_directory(dir.Path() / "folder");
    const struct
    {
        const char* pszOption;
        const char* pszWarning;
    } cases[] = {
        {"/FOO", "qordemo: unknown option /FOO ignored (/? lists the options)\n"},
        {"/frames:5", "qordemo: unknown option /frames:5 ignored (did you mean /FRAMES:5?)\n"},
        {"/FRAMES=5", "qordemo: unknown option /FRAMES=5 ignored (did you mean /FRAMES:5?)\n"},
        {"/w=640", "qordemo: unknown option /w=640 ignored (did you mean /W:640?)\n"},
        {"-v", "qordemo: unknown option -v ignored (/? lists the options)\n"},
        {"/CONFIG:root:/missing.cfg", "qordemo: /CONFIG:root:/missing.cfg does not exist; no options read from it\n"},
        {"/CONFIG:root:/folder",
         "qordemo: /CONFIG:root:/folder is a folder, not a file of options; no options read from it\n"},
        {"/CONFIG:root:/../opts.cfg", "qordemo: /CONFIG:root:/../opts.cfg is outside the roots (\"root:/\" is the "
                                      "working folder); no options read from it\n"},
        {"/CONFIG:opts.cfg", "qordemo: /CONFIG:opts.cfg is outside the roots (\"root:/\" is the working folder); no "
                             "options read from it\n"},
        {"/CONFIG:", "qordemo: /CONFIG: names no file; no options read from it\n"},
        // Known options, and a file that can be read: nothing to say.
        {"/CONFIG:root:/opts.cfg", ""},
        {"/WIN", ""},
    };
    for (const auto& c : cases)
    {
        const DemoRun run = RunDemo({"/FRAMES:2", c.pszOption}, "offscreen", 0.0, {}, dir.Path().string());
        EXPECT_EQ(run.nExitCode, 0) << c.pszOption << ": " << run.err;
        EXPECT_TRUE(Contains(run.out, "qordemo: 2 frames")) << c.pszOption << ": " << run.out;
        EXPECT_EQ(run.err, c.pszWarning) << c.pszOption;
    }
}

// A configuration file saved with a UTF-8 byte-order mark: its first option
// applies like the others.
TEST(QorDemo, ConfigurationFileWithByteOrderMarkAppliesItsFirstOption)
{
    TempDir dir;
    dir.Write("Qor.cfg", "\xEF\xBB\xBF/W:320\r\n/H:240\r\n");
    const DemoRun run = RunDemo({"/FRAMES:2", "/CONFIG:root:/Qor.cfg"}, "offscreen", 0.0, {}, dir.Path().string());
    ASSERT_EQ(run.nExitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "320x240 window")) << run.out;
    EXPECT_EQ(run.err, "");
}
