#include "xapp/QorProgramEntry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "qorhelp/XCmdLine.h"
#include "xbase/Logging.h"
#include "xbase/XEventLog.h"
#include "xbase/XLogStream.h"

namespace
{
const char* l_pszProgramName = "";
// Whether the log is copied to standard error: while the engine runs, not
// around its start and end (the log's banners are for its own readers).
bool l_bLogOnStandardError = false;

void ShowLogOnStandardError(bool bShow)
{
    l_bLogOnStandardError = bShow;
    XDebugOutStream::SetCopyToStandardError(bShow);
}
} // namespace

void QorProgramReport(XEventLogStream* pStream, const char* pszText)
{
    std::fprintf(stderr, "%s: %s\n", l_pszProgramName, pszText);
    XDebugOutStream::SetCopyToStandardError(false);
    if (pStream)
        pStream->Printf("%s\n", pszText);
    XDebugOutStream::SetCopyToStandardError(l_bLogOnStandardError);
}

void QorProgramError(const char* pszText)
{
    QorProgramReport(QorGetErrorStream(), pszText);
}

int QorRunProgram(int argc, char** argv, const QorProgram& program)
{
    l_pszProgramName = program.pszName ? program.pszName : "";
    // Standard output and the log on standard error often go to one file:
    // whole lines keep the two from cutting into each other's lines.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int nResult = 0;
    try
    {
        if (program.pfnRegisterClasses)
            program.pfnRegisterClasses();
        QorEventLogStart();
        if (XFAILED(QorEngineInit()))
        {
            QorProgramError("the engine could not start");
            return 1;
        }
        ShowLogOnStandardError(true);
        // The shell has split the arguments already.
        auto pCmdLine = std::make_unique<XCmdLine>();
        pCmdLine->SetArgs(static_cast<uint32_t>(argc > 0 ? argc - 1 : 0), argv + 1);
        SetCommandLinePtr(pCmdLine.get());
        nResult = program.pfnMain ? program.pfnMain() : 0;
        SetCommandLinePtr(nullptr);
        pCmdLine.reset();
        ShowLogOnStandardError(false);
        QorEngineShutdown();
        QorEventLogEnd();
    }
    catch (const std::exception& e)
    {
        SetCommandLinePtr(nullptr);
        QorProgramError(e.what());
        nResult = 1;
    }
    catch (...)
    {
        SetCommandLinePtr(nullptr);
        QorProgramError("unknown exception");
        nResult = 1;
    }
    ShowLogOnStandardError(false);
    return nResult;
}

bool QorIsHelpOption(const char* pszArg)
{
    return std::strcmp(pszArg, "/?") == 0 || std::strcmp(pszArg, "-h") == 0 || std::strcmp(pszArg, "--help") == 0;
}
