// The engine program: registers the engine's classes, starts the engine,
// takes the command line, opens the window and runs the main loop until the
// window is closed or the frame count given with "/FRAMES:n" has run, then
// shuts everything down in reverse order.
//
// Options: the engine's ("/WIN", "/FS", "/W:n", "/H:n", "/LOG:ALL|WARN|ERROR",
// "/REFRESH:n", "/VSYNC:n"), "/CONFIG:file" for a file of further options,
// "/FRAMES:n", and the debug services, each off unless named and listening
// on 127.0.0.1: "/TELNET[:port]", "/HTTP:port" with "/WEBROOT:folder",
// "/PROFILE[:port]"; "/EVENTPIPE:name" streams the event log to a local
// socket of that name in the runtime folder.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "qorhelp/XCmdLine.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/XEventLog.h"
#include "xbase/XFrameProfiler.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUnit.h"
#include "util/XEventLogPipeConnection.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XCamera.h"

namespace
{
void LogError(const char* pszText);

class QorDemoApp : public QorHelp::QorTaskAppBase
{
public:
    void ProcessOption(const XString& strName, const XString& strValue) override
    {
        if (strName == "/CONFIG")
            LoadConfigFile(strValue);
        else if (strName == "/FRAMES")
            m_uFrameLimit = static_cast<uint32_t>(std::atoi(strValue));
        else if (strName == "/EVENTPIPE")
            OpenEventPipe(strValue);
        else
            QorTaskAppBase::ProcessOption(strName, strValue);
    }

    HRESULT Initialise(uint32_t uSplitFlag) override
    {
        // "root:" names the working folder, so "/CONFIG:root:/Qor.cfg" reads
        // a file there. The options decide the display settings the window
        // opens with.
        if (GetSearchPath())
            GetSearchPath()->AddRoot("root", "./", nullptr);
        if (XCmdLine* pCmdLine = GetCommandLinePtr())
            ProcessCommandLine(*pCmdLine);
        return QorTaskAppBase::Initialise(uSplitFlag);
    }

    ~QorDemoApp() override
    {
        if (m_pEventPipe)
            m_pEventPipe->Release();
    }

    // Streams the event log to a viewer on the named local socket; every
    // frame then logs a marker.
    void OpenEventPipe(const char* pszName)
    {
        if (m_pEventPipe)
            return;
        m_pEventPipe = new XEventLogPipeConnection();
        m_pEventPipe->AddRef();
        if (m_pEventPipe->Open(pszName, false) != S_OK)
        {
            m_pEventPipe->Release();
            m_pEventPipe = nullptr;
            LogError("the event socket could not be opened");
        }
    }

    void Update(uint32_t uMilliseconds) override
    {
        if (m_pEventPipe)
            XEventLog::Marker("qordemo.Frame");
        // A bracket round the update, so a profiling client sees the frame.
        XFrameProfiler* pProfiler = XFrameProfiler::GetInstance();
        if (pProfiler)
            pProfiler->StartBracket("qordemo.Update");
        QorTaskAppBase::Update(uMilliseconds);
        if (pProfiler)
            pProfiler->EndBracket("qordemo.Update");
        if (m_uFrameLimit && GetFrameCount() >= m_uFrameLimit)
            Quit();
    }

    bool HasWindow() const { return GetRenderManager() && GetRenderManager()->GetWindow(); }

private:
    uint32_t m_uFrameLimit = 0; // 0: until the window is closed
    XEventLogPipeConnection* m_pEventPipe = nullptr;
};

void LogError(const char* pszText)
{
    std::fprintf(stderr, "qordemo: %s\n", pszText);
    if (XEventLogStream* pStream = QorGetErrorStream())
        pStream->Printf("%s\n", pszText);
}

int GameMain()
{
    QorDemoApp app;
    HRESULT hr = app.Start("Qor");
    if (XFAILED(hr) || !app.HasWindow())
    {
        LogError(XFAILED(hr) ? "the application could not start" : "no window could be opened");
        app.Stop();
        return 1;
    }
    app.OnPreRun();
    app.Run();
    app.Stop();
    std::printf("qordemo: %u frames\n", app.GetFrameCount());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    int nResult = 0;
    try
    {
        QorRegisterAllUnitClasses();
        XEventLogHeader header = {};
        XEventLog::Start(&header);
        if (XFAILED(QorEngineInit()))
        {
            LogError("the engine could not start");
            return 1;
        }
        // The shell has split the arguments already.
        auto pCmdLine = std::make_unique<XCmdLine>();
        pCmdLine->SetArgs(static_cast<uint32_t>(argc > 0 ? argc - 1 : 0), argv + 1);
        SetCommandLinePtr(pCmdLine.get());
        nResult = GameMain();
        SetCommandLinePtr(nullptr);
        pCmdLine.reset();
        QorEngineShutdown();
        XEventLog::End();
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
