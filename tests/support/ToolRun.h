// Runs a command line through the shell, as an author runs a tool, and keeps
// its exit status and everything it wrote to standard output and error.
#pragma once

#include <string>

struct ToolRun
{
    int nStatus; // the exit status, -1 when the command did not exit normally
    std::string out;
};

ToolRun RunTool(const std::string& commandLine);
