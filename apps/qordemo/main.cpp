// The engine program: registers the engine's classes, starts the engine,
// takes the command line, opens the window and runs the main loop until the
// window is closed, Esc is pressed or the frame count given with "/FRAMES:n"
// has run, then shuts everything down in reverse order.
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
// video driver, the OpenGL renderer, how to quit), one line with the reason
// when the window cannot open, a warning for each option it does not know
// and each "/CONFIG" file it cannot read (it still runs), and the log
// levels "/LOG:" picks on standard error. A window opens only on a display
// unless SDL_VIDEODRIVER names a driver ("offscreen" runs without one). The
// window shows the demo scene (DemoScene.h): a lit textured cube, a particle
// fountain, a title and sprites, built again at the new size after every
// display change.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "input/InputMessages.h"
#include "platform/window/XSdlWindow.h"
#include "qorhelp/XCmdLine.h"
#include "xapp/BaseTask.h"
#include "xapp/QorProgramEntry.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/Win32Storage.h"
#include "xbase/XEventLog.h"
#include "xbase/XFrameProfiler.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUnit.h"
#include "util/XEventLogPipeConnection.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xsogl/XOglWindow.h"
#include "xs/XCamera.h"
#include "xrender/DemoScene.h"

namespace
{
void LogError(const char* pszText);
void Warn(const std::string& text);

// The keyboard reports keys by scan code.
constexpr uint32_t kScanCodeEscape = 1;

// The options this program handles itself; the engine's are known to it.
const char* const c_apszOwnOptions[] = {"/CONFIG", "/FRAMES", "/EVENTPIPE"};

// The option a user most likely meant by a name that is not known: the
// same letters in another case, or a value given with '=' instead of ':'.
// Empty when nothing known is near.
std::string MeantOption(const std::string& name, const std::string& value)
{
    std::string base = name, given = value;
    const size_t nEquals = name.find('=');
    if (nEquals != std::string::npos && value.empty())
    {
        base = name.substr(0, nEquals);
        given = name.substr(nEquals + 1);
    }
    std::string upper = base;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool bKnown = QorHelp::QorTaskAppBase::IsEngineOption(upper.c_str());
    for (const char* pszOwn : c_apszOwnOptions)
        bKnown = bKnown || upper == pszOwn;
    if (!bKnown)
        return std::string();
    return given.empty() ? upper : upper + ":" + given;
}

// Why a configuration file named with "/CONFIG" cannot be read, or null
// when it can. The engine passes over such a file in silence.
const char* ConfigFileProblem(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return "names no file";
    IXStorage* pStorage = QorGetDefaultStorage();
    // The search path opens only paths below one of its roots.
    XString strResolved;
    IXStorage* pRootStorage = nullptr; // borrowed
    if (XFAILED(pStorage->ResolvePath(pszPath, &strResolved, &pRootStorage)))
        return "is outside the roots (\"root:/\" is the working folder)";
    IXStream* pStream = nullptr;
    const HRESULT hr = pStorage->OpenStream(pszPath, kStreamOpenRead | kStreamOpenQuiet, &pStream);
    if (pStream)
        pStream->Release();
    if (XSUCCEEDED(hr) && pStream)
        return nullptr;
    IXStorage* pFolder = nullptr;
    IXStorage* pIn = pRootStorage ? pRootStorage : pStorage;
    if (XSUCCEEDED(pIn->OpenStorage(strResolved.IsEmpty() ? "." : static_cast<const char*>(strResolved),
                                    kStreamOpenRead, &pFolder)) &&
        pFolder)
    {
        pFolder->Release();
        return "is a folder, not a file of options";
    }
    return "does not exist";
}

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
        {
            if (const char* pszProblem = ConfigFileProblem(strValue))
                Warn("/CONFIG:" + std::string(strValue) + " " + pszProblem + "; no options read from it");
            LoadConfigFile(strValue);
        }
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
        {
            // The engine ignores what it does not know; a mistyped option
            // would change nothing without a word.
            if (!IsEngineOption(strName))
            {
                const std::string given =
                    strValue.IsEmpty() ? std::string(strName) : std::string(strName) + ":" + std::string(strValue);
                const std::string meant = MeantOption(std::string(strName), std::string(strValue));
                Warn("unknown option " + given + " ignored" +
                     (meant.empty() ? std::string(" (/? lists the options)") : " (did you mean " + meant + "?)"));
            }
            QorTaskAppBase::ProcessOption(strName, strValue);
        }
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

    // Esc quits: the input service publishes every key.
    void ListenForEscape()
    {
        if (BaseTask* pInput = GetInputService())
        {
            BaseTask::Subscribe(pInput, &m_InputNode, this, &OnInputMessage);
            m_bListening = true;
        }
    }

    void StopListening()
    {
        if (m_bListening)
            BaseTask::Unsubscribe(&m_InputNode);
        m_bListening = false;
    }

    ~QorDemoApp() override
    {
        StopListening();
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
        std::printf("press Esc, close the window or press Ctrl+C to quit\n");
        std::fflush(stdout);
    }

private:
    static int32_t OnInputMessage(void* pSubscriber, Message* pMsg)
    {
        if (pMsg && pMsg->GetMsgId() == kMsgKeyboard)
        {
            const auto* pKey = static_cast<const KeyboardMessage*>(pMsg);
            if (pKey->IsPressed() && pKey->GetKey() == kScanCodeEscape)
                static_cast<QorDemoApp*>(pSubscriber)->Quit();
        }
        return 0;
    }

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
    MessageHandler m_InputNode;
    bool m_bListening = false;
    bool m_bBadOption = false;
    XEventLogPipeConnection* m_pEventPipe = nullptr;
    DisplayChangeHandler* m_pDisplayHandler = nullptr;
    DemoScene m_Scene;
    bool m_bSceneFailed = false;
    double m_dSeconds = 0.0; // scene time
};

const char c_szUsage[] =
    "Usage: qordemo [options]\n"
    "Starts the engine, opens a window and runs the main loop until Esc is\n"
    "pressed or the window is closed.\n"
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


void LogError(const char* pszText)
{
    QorProgramError(pszText);
}

void Warn(const std::string& text)
{
    QorProgramReport(QorGetWarningStream(), text.c_str());
}

// Why no window opened, with what a user needs to act on it: the video
// system's reason, where it looked for a display, how to run without one.
std::string NoWindowText()
{
    const char* pszReason = XSdlWindow::GetError();
    std::string text = "no window could be opened: ";
    text += pszReason && *pszReason ? pszReason : "no reason given";
    if (!std::getenv("SDL_VIDEODRIVER"))
    {
        const char* pszDisplay = std::getenv("DISPLAY");
        text += pszDisplay && *pszDisplay ? std::string(" (DISPLAY=") + pszDisplay + ")" : " (DISPLAY is not set)";
    }
    text += "; to run without a display, set SDL_VIDEODRIVER=offscreen";
    return text;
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
        const std::string text = XFAILED(hr) ? std::string("the application could not start") : NoWindowText();
        LogError(text.c_str());
        app.Stop();
        return 1;
    }
    app.PrintStartLine();
    app.ListenForEscape();
    app.OnPreRun();
    app.Run();
    app.StopListening();
    app.Stop();
    std::printf("qordemo: %u frames\n", app.GetFrameCount());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (QorIsHelpOption(argv[i]))
        {
            std::fputs(c_szUsage, stdout);
            return 0;
        }
    }
    // Left to itself the video system would fall back to a driver without
    // a display, and the program would run unseen.
    XSdlWindow::RequireDisplay();
    QorProgram program;
    program.pszName = "qordemo";
    program.pfnRegisterClasses = &QorRegisterAllUnitClasses;
    program.pfnMain = &GameMain;
    return QorRunProgram(argc, argv, program);
}
