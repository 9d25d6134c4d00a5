/*
 * Sends standard error into standard output so that one popen pipe carries both, and drains it to
 * the end before pclose collects the exit status.
 */
#include "support/ToolRun.h"

#include <cstdio>
#include <sys/wait.h>

ToolRun RunTool(const std::string& commandLine)
{
    const std::string command = commandLine + " 2>&1";
    ToolRun r{-1, ""};
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(p);
    r.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
