/*
 * Runs a game's application object: it creates the services, drives them frame by frame and takes
 * them down again. Options come first, because ProcessOption mostly just records wishes that
 * Initialise and StartDebugServices read later. Initialise then builds the task manager, timer,
 * debug services, render manager and input service in that order, and hooks the window's events to
 * QorWindowEventCallback. Each Update adds the frame's length to a running or a paused total and
 * passes the resulting time to the task manager. Shutdown stops tasks and rendering, while the
 * destructor drops the references that are still held. The Grm functions at the end stand apart
 * and forward to the graphical resource manager.
 */
#include "xapp/QorTaskAppBase.h"

#include <cstdio>
#include <cstdlib>

#include "analytics/XAnalyticsManager.h"
#include "net/XIp4Address.h"
#include "net/XTcpConnection.h"
#include "qorhelp/IXMovieManager.h"
#include "qorhelp/IXOglApiResourceManager.h"
#include "qorhelp/QorHelpUnit.h"
#include "qorhelp/XCmdLine.h"
#include "util/XHttpServer.h"
#include "xapp/IXInputService.h"
#include "xapp/Message.h"
#include "xapp/TaskManager.h"
#include "xapp/TelnetObject.h"
#include "xapp/TelnetService.h"
#include "xapp/XAppIds.h"
#include "xbase/Logging.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/XLogStream.h"
#include "xctr/XAction.h"

using QorHelp::QorTaskAppBase;

QOR_IMPLEMENT_CLASS(QorTaskAppBase, Qor3dAppBase, nullptr, &g_QorHelpUnit)

namespace QorHelp
{
// Moves the input devices from the old window to the new one across a
// display change, and keeps the window's event callback attached.
class QorTaskAppBaseRenderEventHandler : public QorObject<IXRenderEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(QorTaskAppBaseRenderEventHandler)
    QOR_BEGIN_INTERFACE_MAP(QorTaskAppBaseRenderEventHandler)
        QOR_INTERFACE_ENTRY(IXRenderEventHandler)
    QOR_END_INTERFACE_MAP()

public:
    // The pointer is borrowed without AddRef, so the owner has to call Detach before the render
    // manager is released.
    explicit QorTaskAppBaseRenderEventHandler(IXRenderManager* pRenderManager) : m_pRenderManager(pRenderManager) {}
    QorClass* GetClass() override { return nullptr; }
    // The window is about to go: so are the devices read through it.
    HRESULT PreDeviceChange(const XDisplaySettings&) override
    {
        if (IXInputService* pInput = IXInputService::GetCurrent())
            pInput->ReleaseDeviceManager();
        return S_OK;
    }
    HRESULT PostDeviceChange(const XDisplaySettings&) override
    {
        // The callback is set again on whatever window the manager now has, since a replaced
        // window would not carry it. This happens before the devices are re-created, so events
        // raised by that step already reach the application.
        if (m_pRenderManager)
            if (IXWindow* pWindow = m_pRenderManager->GetWindow())
                pWindow->SetWindowEventCallback(&QorWindowEventCallback, nullptr);
        if (IXInputService* pInput = IXInputService::GetCurrent())
            pInput->CreateDeviceManager();
        return S_OK;
    }
    HRESULT DevicesReleased() override { return S_OK; }

    // The render manager goes first at shutdown: forget it then.
    void Detach() { m_pRenderManager = nullptr; }

private:
    // Not owned; null after Detach, which is why PostDeviceChange tests it.
    IXRenderManager* m_pRenderManager;
};
} // namespace QorHelp

uint32_t QorHelp::QorWindowEventCallback(uint32_t uEvent, uint32_t uParam, void* pContext)
{
    // The window can send events before Initialise has made the task manager or after it is gone,
    // and the code below uses GetApp() without another test.
    if (!TaskManager::GetInstance() || !QorAppBase::GetApp())
        return 0;
    // Every event but activation goes straight to the application, with its number narrowed to 16
    // bits.
    if (uEvent != kMsgAppActivate)
        return QorAppBase::GetApp()->WindowEvent(
            QorNewMessage<WindowSystemEvent>(static_cast<uint16_t>(uEvent), uParam));
    // Re-creating the devices can make the window system activate the window
    // again: that nested activation is ignored.
    static bool s_bActivating = false;
    // The flag is static, so it is shared by all windows that use this callback. A nested
    // activation returns here and its message never reaches WindowEvent.
    if (s_bActivating)
        return 0;
    s_bActivating = true;
    if (IXInputService* pInput = IXInputService::GetCurrent())
    {
        pInput->ReleaseDeviceManager();
        pInput->CreateDeviceManager();
    }
    // The application hears of the activation only after the devices have been re-created. The
    // flag is still set during this call, so an activation triggered by the application's own
    // handler is dropped too.
    uint32_t uResult =
        QorAppBase::GetApp()->WindowEvent(QorNewMessage<WindowSystemEvent>(kMsgAppActivate, uParam));
    s_bActivating = false;
    return uResult;
}

QorTaskAppBase::QorTaskAppBase() = default;

// The GL objects go while their context is still current, before the
// objects that own them (resources, tasks, the render manager) are let go.
void QorTaskAppBase::ReleaseGlObjects()
{
    // Both Shutdown and the destructor come through here, so the ledger may be asked to release
    // everything twice.
    if (IXOglApiResourceManager* pLedger = QorGetOglApiResourceManager())
        pLedger->ReleaseAll();
}

// Drops the references the object still holds; the render manager is not among them, as Shutdown
// releases that one. The movie manager goes first because DestroyMovieManager still has to stop
// its movie and detach its display.
QorTaskAppBase::~QorTaskAppBase()
{
    if (m_MovieManager)
        DestroyMovieManager();
    ReleaseGlObjects();
    if (m_pTaskManager)
        m_pTaskManager->Release();
    m_pTaskManager = nullptr;
    if (m_pInput)
        m_pInput->Release();
    m_pInput = nullptr;
    if (m_pAnalyticsManager)
        m_pAnalyticsManager->Release();
    m_pAnalyticsManager = nullptr;
    if (m_pHttpServer)
        m_pHttpServer->Release();
    m_pHttpServer = nullptr;
    // Shutdown only detaches this handler, so the reference taken in Initialise is dropped here.
    if (m_pRenderEventHandler)
        m_pRenderEventHandler->Release();
    m_pRenderEventHandler = nullptr;
}

// Keeps the reference that CreateInstance hands out, with no further AddRef; DestroyMovieManager
// releases it. The member is set only once creation has succeeded, so a failed call can be tried
// again.
HRESULT QorTaskAppBase::CreateMovieManager(IXMovieDisplay* pDisplay)
{
    if (!QOR_CHECK(!m_MovieManager, "!m_MovieManager"))
        return E_FAIL;
    IXMovieManager* pManager = nullptr;
    const HRESULT hr =
        QorGetRezur()->CreateInstance(CLSID_XMovieManager, IID_IXMovieManager, reinterpret_cast<void**>(&pManager));
    // A success code with a null pointer counts as a failure too: S_OK with no object returns
    // E_FAIL, while a real error code is passed on unchanged.
    if (XFAILED(hr) || !pManager)
        return XFAILED(hr) ? hr : E_FAIL;
    m_MovieManager = pManager;
    m_MovieManager->SetDisplay(pDisplay);
    return S_OK;
}

HRESULT QorTaskAppBase::DestroyMovieManager()
{
    if (!QOR_CHECK(m_MovieManager, "m_MovieManager"))
        return E_FAIL;
    // The movie is stopped while it still has its display; the display is then detached, and only
    // after that is the reference given up.
    m_MovieManager->Stop();
    m_MovieManager->SetDisplay(nullptr);
    m_MovieManager->Release();
    m_MovieManager = nullptr;
    QorGetRezur()->ReleaseSingleton(CLSID_XMovieManager);
    return S_OK;
}

// Combines two sources: this object's own count and the task manager's state. The count is above
// zero as soon as Pause returns, whether or not the task manager has acted on the request yet.
bool QorTaskAppBase::IsPaused() const
{
    return m_nPauseCount > 0 || (m_pTaskManager && m_pTaskManager->IsPaused());
}

bool QorTaskAppBase::IsTaskManagerPaused() const
{
    return m_pTaskManager && m_pTaskManager->IsPaused();
}

// Moves the task manager's time base and the running total together. If only one moved, the next
// frame would jump: after SetTime(5000), an unpaused frame of 16 ms passes 5016. The paused total
// is left alone.
HRESULT QorTaskAppBase::SetTime(uint32_t uMilliseconds)
{
    if (!m_pTaskManager)
        return E_FAIL;
    m_pTaskManager->RebaseTime(uMilliseconds);
    m_uRunningTime = uMilliseconds;
    return S_OK;
}

// The count rises even without a task manager, in which case no request is sent. For Pause, Pause,
// Resume, Resume the count goes 1, 2, 1, 0 and the results are S_OK, S_FALSE, S_FALSE, S_OK.
HRESULT QorTaskAppBase::Pause()
{
    if (m_nPauseCount++ == 0)
    {
        if (m_pTaskManager)
            m_pTaskManager->RequestPause();
        return S_OK;
    }
    return S_FALSE;
}

// Call it exactly once for each earlier Pause, as the resume request goes out only when the
// decrement lands on zero.
HRESULT QorTaskAppBase::Resume()
{
    if (--m_nPauseCount == 0)
    {
        if (m_pTaskManager)
            m_pTaskManager->RequestResume();
        return S_OK;
    }
    return S_FALSE;
}

// Only a failing task manager Init makes this fail. A program without a render manager or an input
// service still gets S_OK and runs without them.
HRESULT QorTaskAppBase::Initialise(uint32_t uSplitFlag)
{
    // Classes still waiting for their one-time set-up get it now, quietly;
    // then every action class builds its dispatch table.
    uint32_t uMask = QorGetLogLevelMask();
    // Only errors are logged while the classes set themselves up; the caller's mask is put back
    // right after.
    QorSetLogLevelMask(kLogMaskError);
    XActionClass::InitialiseActionSystem();
    QorSetLogLevelMask(uMask);

    IRezur* pRezur = QorGetRezur();
    QOR_ASSERT(m_pTaskManager == 0);
    // A class's create function answers its first interface.
    IXUnknown* pUnk = pRezur->CreateInstance(CLSID_TaskManager);
    // When the registry makes no instance, the class's own create function is used instead.
    if (!pUnk)
        pUnk = TaskManager::QorCreate();
    // The cast goes through the class's first interface because that is what the pointer refers
    // to. With several base classes, a cast through another one could give a wrong address.
    m_pTaskManager = static_cast<TaskManager*>(static_cast<IXTypedObject*>(pUnk));
    // This is the application's own reference, dropped in the destructor. That also covers the
    // early return below, where the member stays set.
    m_pTaskManager->AddRef();
    HRESULT hr = m_pTaskManager->Init();
    if (XFAILED(hr))
        return hr;
    m_pTaskManager->SetSplitMode(uSplitFlag != 0);

    IXUnknown* pTimer = pRezur->CreateInstance(CLSID_TimerService);
    // For a task the first interface is IXSerializable, hence the different middle step in this
    // cast. The fallback returns the concrete type and needs no such detour.
    BaseTask* pTimerTask = pTimer ? static_cast<BaseTask*>(static_cast<IXSerializable*>(pTimer))
                                  : static_cast<BaseTask*>(TimerService::QorCreate());
    m_pTaskManager->AddTask(pTimerTask);
    // Needs the task manager, because the telnet service is added to it as a task.
    StartDebugServices();

    CreateRenderManagerAndCamera();
    // Has to follow the creation of the render manager, whose render value PostInit reads.
    PostInit();

    if (m_pRenderManager)
    {
        if (IXWindow* pWindow = m_pRenderManager->GetWindow())
            pWindow->SetWindowEventCallback(&QorWindowEventCallback, nullptr);
        m_pRenderEventHandler = new QorTaskAppBaseRenderEventHandler(m_pRenderManager);
        // The reference is held until the destructor runs, so the handler outlives the render
        // manager and can still be detached in Shutdown.
        m_pRenderEventHandler->AddRef();
        m_pRenderManager->AddRenderEventHandler(m_pRenderEventHandler);
    }

    if (m_bUseInput)
    {
        QOR_ASSERT(m_pInput == 0);
        // Only a program that links the input library knows the class.
        if (IXUnknown* pInput = pRezur->CreateInstance(CLSID_InputService))
        {
            if (m_pInput)
                m_pInput->Release();
            m_pInput = static_cast<BaseTask*>(static_cast<IXSerializable*>(pInput));
            // A reference of the application's own keeps GetInputService valid even after Shutdown
            // has removed all tasks.
            m_pInput->AddRef();
            m_pTaskManager->AddTask(m_pInput);
        }
    }
    return S_OK;
}

// Each block first checks that its service is not there yet, so a repeated call starts only what
// is still absent.
void QorTaskAppBase::StartDebugServices()
{
    // Each only when an option asked for it; all listen on loopback unless
    // the option names another address.
    if (TelnetObject::IsConfigured() && !TelnetService::c_pTheInstance)
    {
        IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_TelnetService);
        BaseTask* pTask = pUnk ? static_cast<BaseTask*>(static_cast<IXSerializable*>(pUnk))
                               : static_cast<BaseTask*>(TelnetService::QorCreate());
        m_pTaskManager->AddTask(pTask);
    }
    if (m_bHttpWanted && !m_pHttpServer)
    {
        // The port and folder are set on the class, before any instance exists, so the server has
        // them when it is created. An empty folder is passed as null.
        XHttpServer::Configure(m_uHttpPort, m_strWebRoot.IsEmpty() ? nullptr : static_cast<const char*>(m_strWebRoot));
        IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XHttpServer);
        if (!pUnk)
            pUnk = XHttpServer::c_class.GetCreateFunction()();
        if (pUnk)
            QorQueryInterface(pUnk, &m_pHttpServer);
    }
    if (m_bProfileWanted && !m_ProfileStream.GetListener())
    {
        char szAddress[64];
        // Builds the full address, with the default port when the option names none. If that
        // fails, no listener is made and the program goes on without the profiling stream.
        if (XIp4Address::FormatListenAddress(m_strProfileAddress, kDefaultProfilePort, szAddress))
        {
            XTcpConnection* pListener = XTcpConnection::New();
            XIp4Address* pAddress = XIp4Address::New();
            // The order matters: listening is tried only once the address has parsed, and the
            // stream gets the listener only if listening worked.
            if (XSUCCEEDED(pAddress->SetFromString(szAddress)) && XSUCCEEDED(pListener->Listen(pAddress)))
                SetProfileListener(pListener);
            pAddress->Release();
            pListener->Release();
        }
    }
}

// Replaces any manager already held. The result of Start is not passed on, so callers look at the
// manager itself.
void QorTaskAppBase::StartAnalytics(int32_t nGameId, const char* pszKey)
{
    QOR_ASSERT(!m_pAnalyticsManager);
    if (m_pAnalyticsManager)
        m_pAnalyticsManager->Release();
    // Cleared before the new one is made, so that a failed creation leaves null and not a released
    // pointer.
    m_pAnalyticsManager = nullptr;
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XAnalyticsManager);
    if (!pUnk)
        pUnk = XAnalyticsManager::c_class.GetCreateFunction()();
    if (pUnk)
        QorQueryInterface(pUnk, &m_pAnalyticsManager);
    if (m_pAnalyticsManager)
        m_pAnalyticsManager->Start(nGameId, pszKey);
}

// Tries the configured manager first. With no configuration, no such class or a failing Start, it
// falls back on StartAnalytics with whatever id and key it has, which are 0 and null if none were
// filled in.
void QorTaskAppBase::StartDefaultAnalytics()
{
    QOR_ASSERT(!m_pAnalyticsManager);
    int32_t nGameId = 0;
    const char* pszKey = nullptr;
    if (XPlaytomicAnalyticsManager::GetConfiguration(&nGameId, &pszKey))
    {
        IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XPlaytomicAnalyticsManager);
        if (!pUnk)
            pUnk = XPlaytomicAnalyticsManager::c_class.GetCreateFunction()();
        IXAnalyticsManager* pManager = nullptr;
        if (pUnk)
            QorQueryInterface(pUnk, &pManager);
        // The new manager stays in a local variable until Start has succeeded, so the member never
        // holds one that failed to start. On success its reference moves to the member, hence no
        // AddRef.
        if (pManager && XSUCCEEDED(pManager->Start(nGameId, pszKey)))
        {
            if (m_pAnalyticsManager)
                m_pAnalyticsManager->Release();
            m_pAnalyticsManager = pManager;
            return;
        }
        if (pManager)
            pManager->Release();
    }
    StartAnalytics(nGameId, pszKey);
}

// Can still return null, namely when no manager could be created.
IXAnalyticsManager* QorTaskAppBase::GetAnalyticsManager()
{
    if (!m_pAnalyticsManager)
        StartAnalytics(0, nullptr);
    return m_pAnalyticsManager;
}

void QorTaskAppBase::PostInit()
{
    // Read before the hook is called, so OnPostInit can already rely on the value.
    if (m_pRenderManager)
        m_nRenderValue = m_pRenderManager->GetRenderValue();
    OnPostInit();
}

// Tears down in dependency order: GL objects while their context exists, then the tasks, then the
// render manager. The task manager, input service and analytics manager keep their references
// until the destructor.
HRESULT QorTaskAppBase::Shutdown()
{
    ReleaseGlObjects();
    if (m_pTaskManager)
        m_pTaskManager->RemoveAllTasks();
    if (m_pRenderManager)
    {
        if (m_pRenderEventHandler)
        {
            m_pRenderManager->RemoveRenderEventHandler(m_pRenderEventHandler);
            // The handler lives on until the destructor, so it must forget the manager that is
            // released just below.
            m_pRenderEventHandler->Detach();
        }
        m_pRenderManager->Shutdown();
        m_pRenderManager->Release();
        // With null here, later calls such as SetRenderLayerCamera or ExtensionHookC take their
        // no-manager branch.
        m_pRenderManager = nullptr;
    }
    if (m_pAnalyticsManager)
        m_pAnalyticsManager->Stop();
    return S_OK;
}

void QorTaskAppBase::Update(uint32_t uMilliseconds)
{
    Qor3dAppBase::Update(uMilliseconds);
    // Without a task manager the movie and analytics managers are not updated either; only the
    // base class has seen the frame.
    if (!m_pTaskManager)
        return;
    // The whole frame counts as paused or running according to the task manager's state, not to
    // m_nPauseCount.
    if (m_pTaskManager->IsPaused())
        m_uPausedTime += uMilliseconds;
    else
        m_uRunningTime += uMilliseconds;
    // While paused, the paused total is added on top. With 1000 ms run and none paused, a paused
    // frame of 16 ms passes 1016 while the running total stays at 1000.
    uint32_t uTime = m_uRunningTime + (m_pTaskManager->IsPaused() ? m_uPausedTime : 0);
    m_pTaskManager->Update(&uTime);
    // Movies and analytics are updated during a pause as well. Analytics gets the frame's length,
    // whereas the task manager gets an absolute time.
    if (m_MovieManager)
        m_MovieManager->Update(0);
    if (m_pAnalyticsManager)
        m_pAnalyticsManager->Update(uMilliseconds);
}

// Having no input service is not an error: this and RecreateDeviceResources then do nothing and
// return S_OK.
HRESULT QorTaskAppBase::ReleaseDeviceResources()
{
    if (IXInputService* pInput = IXInputService::GetCurrent())
        pInput->ReleaseDeviceManager();
    return S_OK;
}

HRESULT QorTaskAppBase::RecreateDeviceResources()
{
    if (IXInputService* pInput = IXInputService::GetCurrent())
        pInput->CreateDeviceManager();
    return S_OK;
}

void QorTaskAppBase::ExtensionHookC(uint32_t uValue)
{
    if (m_pRenderManager)
        m_pRenderManager->SetDisplayOption(uValue);
}

HRESULT QorTaskAppBase::SetConfigFloat(const char* pszName, float fValue)
{
    XString strValue;
    // "%f" writes six decimals, so 0.25 is stored as "0.250000" and a value as small as 0.0000001
    // as "0.000000".
    strValue.Format("%f", static_cast<double>(fValue));
    return SetConfigValue(pszName, strValue);
}

HRESULT QorTaskAppBase::SetConfigUnsigned(const char* pszName, uint32_t uValue)
{
    XString strValue;
    strValue.Format("%u", uValue);
    return SetConfigValue(pszName, strValue);
}

HRESULT QorTaskAppBase::SetConfigInt(const char* pszName, int32_t nValue)
{
    XString strValue;
    strValue.Format("%i", nValue);
    return SetConfigValue(pszName, strValue);
}

// The typed setters and SetConfigFlag all end here, so an override of this one method sees each of
// their writes.
HRESULT QorTaskAppBase::SetConfigValue(const char* pszName, const char* pszValue)
{
    return m_ConfigFile.SetValue(pszName, pszValue);
}

HRESULT QorTaskAppBase::SetConfigFlag(const char* pszName)
{
    return SetConfigValue(pszName, "");
}

HRESULT QorTaskAppBase::DisableConfigValue(const char* pszName)
{
    return m_ConfigFile.Disable(pszName);
}

HRESULT QorTaskAppBase::SaveConfigFile()
{
    return m_ConfigFile.Save();
}

// Later options win, since they are applied in order: "/W:800 /W:1024" leaves a width of 1024.
// ProcessOption is virtual, so a derived application sees each option first.
void QorTaskAppBase::ProcessCommandLine(const XCmdLine& cmdLine)
{
    for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
    {
        XString strName, strValue;
        XCmdLine::SplitOption(cmdLine.GetArg(i), &strName, &strValue);
        ProcessOption(strName, strValue);
    }
}

namespace
{
// The configuration file whose options are being taken (main thread only).
const char* g_pszConfigSource = nullptr;
} // namespace

// Can be entered again from within itself, when an option in the file makes a derived
// ProcessOption load another one. m_ConfigsLoading serves as the stack of files currently open.
void QorTaskAppBase::LoadConfigFile(const char* pszPath)
{
    const char* pszName = pszPath ? pszPath : "";
    // Files are compared by the name given, so "a.cfg" and "./a.cfg" count as two. A loop through
    // such spellings is ended by the depth limit below.
    for (const XString& strLoading : m_ConfigsLoading)
    {
        if (strLoading == pszName)
        {
            QorGetErrorStream()->Printf("Configuration file %s includes itself; not read again\n", pszName);
            return;
        }
    }
    // The outermost file counts too: with eight being read, a ninth is refused.
    if (m_ConfigsLoading.size() >= kMaxConfigDepth)
    {
        QorGetErrorStream()->Printf("Configuration file %s refused: files nested deeper than %u\n", pszName,
                                    kMaxConfigDepth);
        return;
    }
    m_ConfigsLoading.emplace_back(pszName);
    XCmdLine cmdLine;
    if (m_ConfigFile.Load(pszPath, &cmdLine))
    {
        // A warning about an option's value names the file it came from.
        const char* pszOuter = g_pszConfigSource;
        // Saved and restored around the nested run, so that once an included file is done,
        // warnings name the outer file again. Outside any file the pointer is null.
        g_pszConfigSource = pszName;
        if (cmdLine.GetCount() == 0)
            QorGetWarningStream()->Printf("Configuration file %s holds no options\n", pszName);
        ProcessCommandLine(cmdLine);
        g_pszConfigSource = pszOuter;
    }
    // Done whether or not the file could be loaded; otherwise its name would stay on the stack and
    // a later attempt would be refused as an inclusion of itself.
    m_ConfigsLoading.pop_back();
}

namespace
{
// The option's number when it is whole and within its range; else a
// warning naming the option, and false.
bool ReadOption(const XString& strName, const XString& strValue, int64_t nMin, int64_t nMax, int64_t* pnValue)
{
    if (XCmdLine::ParseNumber(strValue, nMin, nMax, pnValue))
        return true;
    // On the command line "/W:abc" gives "Option /W:abc ignored: a whole number from 1 to 16384 is
    // needed". From a file, the words "in the configuration file" and its name come before
    // "ignored".
    QorGetWarningStream()->Printf("Option %s:%s%s%s ignored: a whole number from %lld to %lld is needed\n",
                                  static_cast<const char*>(strName), static_cast<const char*>(strValue),
                                  g_pszConfigSource ? " in the configuration file " : "",
                                  g_pszConfigSource ? g_pszConfigSource : "", static_cast<long long>(nMin),
                                  static_cast<long long>(nMax));
    return false;
}
} // namespace

// The list has to be kept in step with ProcessOption by hand: an option added only there would
// work, yet be reported here as unknown.
bool QorTaskAppBase::IsEngineOption(const XString& strName)
{
    // The names ProcessOption below compares against.
    static const char* const c_apszNames[] = {"/WIN",   "/FS",     "/W",    "/H",       "/LOG",    "/REFRESH",
                                              "/VSYNC", "/TELNET", "/HTTP", "/WEBROOT", "/PROFILE"};
    for (const char* pszName : c_apszNames)
        if (strName == pszName)
            return true;
    return false;
}

// "/LOG" and "/TELNET" take effect at once, while the others only store settings. "/HTTP" and
// "/PROFILE" therefore have to arrive before Initialise, or StartDebugServices has to be called
// again after them.
void QorTaskAppBase::ProcessOption(const XString& strName, const XString& strValue)
{
    int64_t nValue = 0;
    if (strName == "/WIN")
        m_uDisplayFlags &= static_cast<uint8_t>(~kDisplayFullScreen);
    else if (strName == "/FS")
        m_uDisplayFlags |= kDisplayFullScreen;
    else if (strName == "/W")
    {
        // The lower bound is 1, so "/W:0" is ignored with a warning and the width keeps its value.
        if (ReadOption(strName, strValue, 1, kMaxDisplaySize, &nValue))
            m_Display.uWidth = static_cast<uint32_t>(nValue);
    }
    else if (strName == "/H")
    {
        if (ReadOption(strName, strValue, 1, kMaxDisplaySize, &nValue))
            m_Display.uHeight = static_cast<uint32_t>(nValue);
    }
    else if (strName == "/LOG")
    {
        const bool bKnown = strValue == "ALL" || strValue == "WARN" || strValue == "ERROR";
        // The warning is written before the mask changes, while the previous log level still
        // applies.
        if (!bKnown)
            QorGetWarningStream()->Printf("Option /LOG:%s: not ALL, WARN or ERROR; logging switched off\n",
                                          static_cast<const char*>(strValue));
        QorSetLogLevelMask(strValue == "ALL" ? kLogMaskAll : strValue == "WARN" ? kLogMaskWarn
                                                        : strValue == "ERROR" ? kLogMaskError
                                                                              : 0);
    }
    else if (strName == "/REFRESH")
    {
        // Both refresh fields are one byte.
        if (ReadOption(strName, strValue, 1, 255, &nValue))
            m_Display.uRefreshRate = m_Display.uRefreshRate2 = static_cast<uint8_t>(nValue);
    }
    else if (strName == "/VSYNC")
    {
        // -1 asks for adaptive sync, 0 for none, n for every n-th refresh.
        if (ReadOption(strName, strValue, -1, 4, &nValue))
            m_Display.nVerticalSync = static_cast<int32_t>(nValue);
    }
    else if (strName == "/TELNET")
        TelnetObject::Configure(strValue);
    else if (strName == "/HTTP")
    {
        // No port: any free one.
        nValue = 0;
        // An empty value skips the number check and leaves port 0. A value such as 70000 fails the
        // check, so the server is not asked for at all; the upper bound also keeps the cast below
        // from cutting anything off.
        if (strValue.IsEmpty() || ReadOption(strName, strValue, 0, UINT16_MAX, &nValue))
        {
            m_bHttpWanted = true;
            m_uHttpPort = static_cast<uint16_t>(nValue);
        }
    }
    else if (strName == "/WEBROOT")
        m_strWebRoot = strValue;
    else if (strName == "/PROFILE")
    {
        m_bProfileWanted = true;
        // Stored as given; StartDebugServices checks it when it builds the listening address.
        m_strProfileAddress = strValue;
    }
}

HRESULT QorTaskAppBase::SetRenderLayerCamera(const char* pszLayers, IXCamera* pCamera)
{
    return m_pRenderManager ? m_pRenderManager->SetLayerCamera(pszLayers, pCamera) : E_FAIL;
}

IXCamera* QorTaskAppBase::GetRenderLayerCamera(const char* pszLayer)
{
    return m_pRenderManager ? m_pRenderManager->GetLayerCamera(pszLayer) : nullptr;
}

namespace
{
// The manager's answer, or the fallback when the program has no manager.
template <class R, class F> R WithGrm(R fallback, F&& call)
{
    // Fetched anew on each call and not cached, so no pointer is kept from one call to the next.
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    return pManager ? call(pManager) : fallback;
}
} // namespace

namespace QorHelp
{
HRESULT GrmCreateInstance(const char* pszName, IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    // The lambda captures by reference, which is fine because WithGrm calls it before returning
    // and does not store it.
    return WithGrm(E_FAIL, [&](auto* p) { return p->CreateInstance(pszName, ppInstance, pszLayers, bRealTime); });
}

IXBaseResourceDescriptor* GrmFindResourceId(const char* pszName)
{
    // The result type is spelled out because a plain nullptr would make R std::nullptr_t, which
    // cannot hold a descriptor pointer.
    return WithGrm<IXBaseResourceDescriptor*>(nullptr, [&](auto* p) { return p->FindDescriptor(pszName); });
}

HRESULT GrmLoadBundle(const char* pszName)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->LoadBundle(pszName); });
}

HRESULT GrmLoadBundleFrom(const char* pszName, const void* pBuffer, uint32_t uLength)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->LoadBundleFrom(pszName, pBuffer, uLength); });
}

HRESULT GrmUnloadBundle(const char* pszName)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->UnloadBundle(pszName); });
}

HRESULT GrmLoadResource(const char* pszFolder, const char* pszName)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->LoadResource(pszFolder, pszName); });
}

HRESULT GrmReleaseResource(const char* pszName)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->ReleaseResource(pszName); });
}

HRESULT GrmLoadSection(uint8_t uSection)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->LoadSection(uSection); });
}

HRESULT GrmUnloadSection(uint8_t uSection)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->UnloadSection(uSection); });
}

uint32_t GrmGetResourceCount()
{
    // The suffix in 0u makes R unsigned, matching the count; a plain 0 would make it int.
    return WithGrm(0u, [&](auto* p) { return p->GetResourceCount(); });
}

uint32_t GrmGetBundleResourceCount(const char* pszBundle)
{
    return WithGrm(0u, [&](auto* p) { return p->GetBundleResourceCount(pszBundle); });
}

HRESULT GrmGetBundleResourceName(XString* pName, const char* pszBundle, uint32_t uIndex)
{
    return WithGrm(E_FAIL, [&](auto* p) { return p->GetBundleResourceName(pName, pszBundle, uIndex); });
}

bool GrmNextResource(uint32_t* puCursor, IXBaseResourceDescriptor** ppDescriptor)
{
    // The position is kept in the caller's cursor, not here. Without a manager the answer is
    // false, so a loop that runs while this returns true ends at once.
    return WithGrm(false, [&](auto* p) { return p->NextResource(puCursor, ppDescriptor); });
}
} // namespace QorHelp
