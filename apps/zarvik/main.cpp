// The game's program: registers the classes, starts the event log and the
// engine, hands the command line to the engine and runs the game.
#include <cstdio>
#include <exception>
#include <memory>

#include "grubs/framework/GameMain.h"
#include "qorhelp/XCmdLine.h"
#include "xbase/Logging.h"
#include "xbase/XEventLog.h"
#include "xbase/XLogStream.h"

namespace
{
void LogError(const char* pszText)
{
    std::fprintf(stderr, "zarvik: %s\n", pszText);
    if (XEventLogStream* pStream = QorGetErrorStream())
        pStream->Printf("%s\n", pszText);
}
} // namespace

int main(int argc, char** argv)
{
    int nResult = 0;
    try
    {
        XDebugOutStream::SetCopyToStandardError(true);
        RegisterAllClasses();
        QorEventLogStart();
        if (XFAILED(QorEngineInit()))
        {
            LogError("the engine could not start");
            return 1;
        }
        auto pCmdLine = std::make_unique<XCmdLine>();
        pCmdLine->SetArgs(static_cast<uint32_t>(argc > 0 ? argc - 1 : 0), argv + 1);
        SetCommandLinePtr(pCmdLine.get());
        nResult = GameMain();
        SetCommandLinePtr(nullptr);
        pCmdLine.reset();
        QorEngineShutdown();
        QorEventLogEnd();
    }
    catch (const std::exception& e)
    {
        SetCommandLinePtr(nullptr);
        LogError(e.what());
        nResult = 1;
    }
    catch (...)
    {
        SetCommandLinePtr(nullptr);
        LogError("unknown exception");
        nResult = 1;
    }
    return nResult;
}
