// The start and end every program of the engine shares around its own run:
// class registration, the event log, the engine, the command line, and the
// report of an exception that escapes the run.
#pragma once

class XEventLogStream;

struct QorProgram
{
    // Prefixes the program's lines on standard error ("name: text").
    const char* pszName = "";
    // Registers the program's classes before the engine starts.
    void (*pfnRegisterClasses)() = nullptr;
    // The program's own run, once the engine has started and the command
    // line is set; returns the exit code.
    int (*pfnMain)() = nullptr;
};

// Registers the classes, starts the event log and the engine, hands the
// engine the arguments after the program's name, runs the program's main
// function and stops everything in reverse order. While the engine runs the
// text the "/LOG:" levels route to the debugger output is copied to standard
// error. Returns the main function's exit code, or 1 when the engine does
// not start or an exception escapes (its text is reported).
int QorRunProgram(int argc, char** argv, const QorProgram& program);

// A line for the user on standard error, prefixed with the running
// program's name, and the same text in the stream for the log's other
// readers (kept off standard error meanwhile, so the user reads it once).
void QorProgramReport(XEventLogStream* pStream, const char* pszText);
// The same on the error stream.
void QorProgramError(const char* pszText);

// Whether the argument asks for the program's options ("/?", "-h" or
// "--help"): the programs print them and exit before the engine starts.
bool QorIsHelpOption(const char* pszArg);
