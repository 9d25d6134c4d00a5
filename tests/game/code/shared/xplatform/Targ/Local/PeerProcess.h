// Child processes of the two-process tests: spawned with their output in a
// file, and killed when still running at the time limit.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace PeerProcess
{
// A child process with its output in a file; killed when still running at
// the time limit.
struct Child
{
    pid_t pid = -1;
    std::string outFile;
};

inline Child Spawn(const std::vector<std::string>& args, const std::string& outFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Child child;
    child.outFile = outFile;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The exit status, or -1 when the child had to be killed at the limit.
inline int Wait(const Child& child, std::chrono::steady_clock::time_point limit)
{
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace PeerProcess
