// Starting the engine demo headless, the reference the game program's
// benchmarks measure beside it in the same run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Starts the demo in a window of the game settings' size (1280 x 720) with
// no display or sound device and its output thrown away, with the further
// arguments given ("/FRAMES:600"). The child's process id, or -1 when it
// could not be made.
inline pid_t StartHeadlessDemo(std::vector<std::string> args = {})
{
    std::string program = QOR_BENCH_DEMO_PATH;
    std::string window = "/WIN", width = "/W:1280", height = "/H:720";
    std::vector<char*> argv = {program.data(), window.data(), width.data(), height.data()};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int nNull = open("/dev/null", O_WRONLY);
        if (nNull < 0 || dup2(nNull, 1) < 0 || dup2(nNull, 2) < 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}
