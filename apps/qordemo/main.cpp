// The engine program: registers the engine's classes, starts the engine,
// takes the command line, opens the window and runs the main loop until the
// window is closed or the frame count given with "/FRAMES:n" has run, then
// shuts everything down in reverse order.
//
// Options: the engine's ("/WIN", "/FS", "/W:n", "/H:n", "/LOG:ALL|WARN|ERROR",
// "/REFRESH:n", "/VSYNC:n"), "/CONFIG:file" for a file of further options,
// "/FRAMES:n", and the debug services, each off unless named and listening
// on 127.0.0.1: "/TELNET[:port]", "/HTTP:port" with "/WEBROOT:folder"
// (without it the files come from "$QOR/www/" when QOR is set, else none),
// "/PROFILE[:port]"; "/EVENTPIPE:name" streams the event log to a local
// socket of that name in the runtime folder. "/?", "-h" or "--help" prints
// them.
//
// It says what it is doing: one line when the window is open (its size, the
// video driver, the OpenGL renderer, how to quit), the reason when the window
// cannot open, and the log levels "/LOG:" picks on standard error. The
// window shows the demo scene (DemoScene.h): a lit textured cube, a particle
// fountain, a title and sprites, built again at the new size after every
// display change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "platform/window/XSdlWindow.h"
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
#include "xsogl/XOglWindow.h"
#include "xs/XCamera.h"
#include "DemoScene.h"

namespace
{
void LogError(const char* pszText);

// Notes a display change: the scene is built again for the new devices and
// size (its textures belonged to the render context that went).
class DisplayChangeHandler : public QorObject<IXRenderEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(DisplayChangeHandler)
    QOR_BEGIN_INTERFACE_MAP(DisplayChangeHandler)
        QOR_INTERFACE_ENTRY(IXRenderEventHandler)
    QOR_END_INTERFACE_MAP()

public:
    QorClass* GetClass() override { return nullptr; }
    HRESULT PreDeviceChange(const XDisplaySettings&) override { return S_OK; }
    HRESULT PostDeviceChange(const XDisplaySettings&) override
    {
        m_bChanged = true;
        return S_OK;
    }
    HRESULT DevicesReleased() override { return S_OK; }
    // Whether the display changed since the last call.
    bool TakeChange() { return std::exchange(m_bChanged, false); }

private:
    bool m_bChanged = false;
};

class QorDemoApp : public QorHelp::QorTaskAppBase
{
public:
    void ProcessOption(const XString& strName, const XString& strValue) override
    {
        if (strName == "/CONFIG")
            LoadConfigFile(strValue);
        else if (strName == "/FRAMES")
        {
            int64_t nFrames = 0;
            if (XCmdLine::ParseNumber(strValue, 0, UINT32_MAX, &nFrames))
                m_uFrameLimit = static_cast<uint32_t>(nFrames);
            else
            {
                std::fprintf(stderr, "qordemo: /FRAMES:%s is not a frame count (a whole number from 0 to %u)\n",
                             static_cast<const char*>(strValue), UINT32_MAX);
                m_bBadOption = true;
            }
        }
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
        // The program's own options are checked before a window opens: a
        // run with a bad one would not do what was asked.
        if (m_bBadOption)
            return E_INVALIDARG;
        return QorTaskAppBase::Initialise(uSplitFlag);
    }

    ~QorDemoApp() override
    {
        if (m_pEventPipe)
            m_pEventPipe->Release();
        if (m_pDisplayHandler)
            m_pDisplayHandler->Release();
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
        // The frame drawn after this update shows the scene at this time.
        m_dSeconds += uMilliseconds / 1000.0;
        ShowScene();
        m_Scene.Update(static_cast<float>(m_dSeconds));
        if (pProfiler)
            pProfiler->EndBracket("qordemo.Update");
        if (m_uFrameLimit && GetFrameCount() >= m_uFrameLimit)
            Quit();
    }

    bool HasWindow() const { return GetRenderManager() && GetRenderManager()->GetWindow(); }
    bool HasBadOption() const { return m_bBadOption; }
    uint32_t GetFrameLimit() const { return m_uFrameLimit; }

    // The line that says the program runs and how to leave it.
    void PrintStartLine()
    {
        XOpenGLRenderManager* pManager = GetOpenGLManager();
        if (!pManager)
            return;
        int32_t nWidth = 0, nHeight = 0;
        if (pManager->GetOglWindow())
            pManager->GetOglWindow()->GetSize(&nWidth, &nHeight);
        const char* pszDriver = XSdlWindow::GetVideoDriver();
        std::printf("qordemo: %dx%d %s on the %s video driver, OpenGL renderer %s, ", nWidth, nHeight,
                    GetDisplaySettings().bFullScreen ? "full screen" : "window", pszDriver ? pszDriver : "unknown",
                    pManager->GetRendererName());
        if (pManager->IsVSyncInEffect())
            std::printf("vertical sync on; ");
        else
            std::printf("%u frames a second at most; ", m_Display.uRefreshRate ? m_Display.uRefreshRate : 60);
        if (m_uFrameLimit)
            std::printf("stops after %u frames, or ", m_uFrameLimit);
        std::printf("close the window or press Ctrl+C to quit\n");
        std::fflush(stdout);
    }

private:
    XOpenGLRenderManager* GetOpenGLManager() const
    {
        return dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
    }

    // Hands the render manager the demo scene, built for the display's
    // size: once the window is open, and again after a display change.
    void ShowScene()
    {
        XOpenGLRenderManager* pManager = GetOpenGLManager();
        if (!pManager || !pManager->GetWindow())
            return;
        if (!m_pDisplayHandler)
        {
            m_pDisplayHandler = new DisplayChangeHandler();
            m_pDisplayHandler->AddRef();
            pManager->AddRenderEventHandler(m_pDisplayHandler);
        }
        if (!m_pDisplayHandler->TakeChange() && m_Scene.GetScript())
            return;
        const XDisplaySettings* pSettings = pManager->GetDisplaySettings();
        if (!m_Scene.Build(static_cast<int32_t>(pSettings->uWidth), static_cast<int32_t>(pSettings->uHeight)))
        {
            if (!m_bSceneFailed)
                LogError("the demo scene could not be built");
            m_bSceneFailed = true;
            return;
        }
        pManager->SetSceneScript(m_Scene.GetScript());
    }

    uint32_t m_uFrameLimit = 0; // 0: until the window is closed
    bool m_bBadOption = false;
    XEventLogPipeConnection* m_pEventPipe = nullptr;
    DisplayChangeHandler* m_pDisplayHandler = nullptr;
    DemoScene m_Scene;
    bool m_bSceneFailed = false;
    double m_dSeconds = 0.0; // scene time
};

const char c_szUsage[] =
    "Usage: qordemo [options]\n"
    "Starts the engine, opens a window and runs the main loop until the window\n"
    "is closed.\n"
    "\n"
    "  /WIN, /FS              window (the default) or full screen\n"
    "  /W:width /H:height     the window's size (800x600)\n"
    "  /VSYNC:0|1             vertical sync off or on (on); without it the loop\n"
    "                         waits for the next refresh tick\n"
    "  /REFRESH:hz            the refresh rate (60)\n"
    "  /LOG:ALL|WARN|ERROR    the log levels written to standard error\n"
    "  /CONFIG:root:/file.cfg a file of further options (\"root:\" is the\n"
    "                         working folder; \"//\" comments out an option)\n"
    "  /FRAMES:n              stop after n frames\n"
    "  /TELNET[:port]         the telnet service console on 127.0.0.1 (2323)\n"
    "  /HTTP:port             the debug HTTP server on 127.0.0.1, serving files\n"
    "  /WEBROOT:folder        from this folder; without it from $QOR/www/ when\n"
    "                         QOR is set, and none otherwise\n"
    "  /PROFILE[:port]        the profiling stream on 127.0.0.1 (2324)\n"
    "  /EVENTPIPE:name        the event log on a local socket of that name in\n"
    "                         the runtime folder\n"
    "  /?, -h, --help         print this and exit\n"
    "\n"
    "Without a display: SDL_VIDEODRIVER=offscreen qordemo /FRAMES:100\n";

bool IsHelpOption(const char* pszArg)
{
    return std::strcmp(pszArg, "/?") == 0 || std::strcmp(pszArg, "-h") == 0 || std::strcmp(pszArg, "--help") == 0;
}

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
    if (app.HasBadOption())
    {
        app.Stop();
        return 2;
    }
    if (XFAILED(hr) || !app.HasWindow())
    {
        if (XFAILED(hr))
            LogError("the application could not start");
        else
        {
            XString strText;
            const char* pszReason = XSdlWindow::GetError();
            strText.Format("no window could be opened: %s", pszReason && *pszReason ? pszReason : "no reason given");
            LogError(strText);
        }
        app.Stop();
        return 1;
    }
    app.PrintStartLine();
    app.OnPreRun();
    app.Run();
    app.Stop();
    std::printf("qordemo: %u frames\n", app.GetFrameCount());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (IsHelpOption(argv[i]))
        {
            std::fputs(c_szUsage, stdout);
            return 0;
        }
    }
    int nResult = 0;
    try
    {
        // What the log levels route to the debugger output is shown.
        XDebugOutStream::SetCopyToStandardError(true);
        QorRegisterAllUnitClasses();
        QorEventLogStart();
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
