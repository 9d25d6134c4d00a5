// The application class games derive from: on top of the real-time
// application it creates the engine task manager and the standing services,
// turns every frame into a task-manager update with a game clock that stops
// while paused, keeps the configuration file, and handles the engine's
// command-line options.
#pragma once

#include <cstdint>
#include <vector>

#include "qorhelp/QorConfigFile.h"
#include "xbase/XString.h"
#include "xapp/Qor3dAppBase.h"

class BaseTask;
class IXBaseResourceDescriptor;
class IXResourceInstance;
class TaskManager;
class XCmdLine;
class IXAnalyticsManager;
class IXHttpServer;
class IXMovieDisplay;
class IXMovieManager;

namespace QorHelp
{
class QorTaskAppBaseRenderEventHandler;

class QorTaskAppBase : public Qor3dAppBase
{
    QOR_DECLARE_CLASS(QorTaskAppBase)

public:
    QorTaskAppBase();
    ~QorTaskAppBase() override;

    HRESULT SetTime(uint32_t uMilliseconds) override;
    // Nested: only the first Pause and the last Resume reach the task
    // manager (0); the others return 1.
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Initialise(uint32_t uSplitFlag) override;
    HRESULT Shutdown() override;
    void Update(uint32_t uMilliseconds) override;
    void ExtensionHookC(uint32_t uValue) override;

    // Configuration lines, saved to the configuration file at once.
    virtual HRESULT SetConfigFloat(const char* pszName, float fValue);
    virtual HRESULT SetConfigUnsigned(const char* pszName, uint32_t uValue);
    virtual HRESULT SetConfigInt(const char* pszName, int32_t nValue);
    virtual HRESULT SetConfigValue(const char* pszName, const char* pszValue);
    virtual HRESULT SetConfigFlag(const char* pszName);
    virtual HRESULT DisableConfigValue(const char* pszName);
    // Release, or re-create, the input service's devices.
    virtual HRESULT ReleaseDeviceResources();
    virtual HRESULT RecreateDeviceResources();
    virtual void OnPostInit() {}
    virtual void OnPreRun() {}
    // Every argument, first to last, through ProcessOption.
    virtual void ProcessCommandLine(const XCmdLine& cmdLine);
    // Remembers the file as the configuration file and processes its options.
    // A file may name further files; one already being read (a file that
    // includes itself, or two that include each other) and a file nested
    // deeper than kMaxConfigDepth are refused with a logged error.
    virtual void LoadConfigFile(const char* pszPath);
    // The engine's options: "/WIN", "/FS", "/W", "/H", "/LOG", "/REFRESH",
    // "/VSYNC"; and the debug services, each off unless named: "/TELNET"
    // (the telnet service console; value: port or host:port, loopback by
    // default), "/HTTP" (the debug HTTP server; value: port, none for any
    // free one) with "/WEBROOT" (its file folder; without it the server
    // serves "$QOR/www/" when the variable QOR is set, and no files when it
    // is not), "/PROFILE" (the profiling
    // stream; value as for "/TELNET"). Derived applications handle theirs
    // and call this for the rest.
    // Configuration files reach here while the game runs, so a bad value
    // never stops it: a number that is not whole or out of its range is
    // ignored (the setting keeps its value) with a warning naming the
    // option; an unknown "/LOG" level switches logging off, with a warning.
    virtual void ProcessOption(const XString& strName, const XString& strValue);
    // Whether ProcessOption above knows the name. Unknown options have no
    // effect and no message here; a program that warns about its users'
    // mistakes asks this for the names it does not handle itself.
    static bool IsEngineOption(const XString& strName);

    static constexpr uint32_t kMaxConfigDepth = 8;
    static constexpr uint32_t kMaxDisplaySize = 16384;
    virtual HRESULT SaveConfigFile();
    virtual void PostInit();
    // Starts the debug services that options asked for (Initialise does).
    void StartDebugServices();

    // The port of the profiling stream when "/PROFILE" names none.
    static constexpr uint16_t kDefaultProfilePort = 2324;

    // Analytics: a manager made through the registry and started with the
    // game id and key. The default one needs an analytics kit and a
    // configured key; without them it falls back on the null manager.
    void StartAnalytics(int32_t nGameId, const char* pszKey);
    void StartDefaultAnalytics();
    // The manager; the null one is started first when there is none.
    IXAnalyticsManager* GetAnalyticsManager();

    // The data-compiling mode: the run that regenerates compiled data files
    // (such as the gadget launch-point cache) instead of loading them.
    // Process-wide; off unless the data tools switch it on.
    static bool IsDataCompiling() { return c_bDataCompiling; }
    static void SetDataCompiling(bool bOn) { c_bDataCompiling = bOn; }

    bool IsPaused() const;
    TaskManager* GetTaskManager() const { return m_pTaskManager; }
    BaseTask* GetInputService() const { return m_pInput; }
    uint32_t GetRunningTime() const { return m_uRunningTime; }
    uint32_t GetPausedTime() const { return m_uPausedTime; }
    const QorConfigFile& GetConfigFile() const { return m_ConfigFile; }
    // The render manager's layer cameras (comma-separated layer names).
    HRESULT SetRenderLayerCamera(const char* pszLayers, IXCamera* pCamera);
    IXCamera* GetRenderLayerCamera(const char* pszLayer);
    void SetUseInput(bool bUse) { m_bUseInput = bUse ? 1 : 0; }

    // The movie manager, made by class id (the movie library registers it)
    // and handed what shows the picture; one at a time ("!m_MovieManager"
    // reported for a second). Each frame updates it.
    HRESULT CreateMovieManager(IXMovieDisplay* pDisplay);
    // Its movie stops with it; "m_MovieManager" reported when there is none.
    HRESULT DestroyMovieManager();
    IXMovieManager* GetMovieManager() const { return m_MovieManager; }

protected:
    bool IsTaskManagerPaused() const override;
    // Empties the GL object ledger (when the renderer is linked).
    static void ReleaseGlObjects();

    static inline bool c_bDataCompiling = false;
    int32_t m_nPauseCount = 0;
    TaskManager* m_pTaskManager = nullptr;
    uint8_t m_bUseInput = 1;
    // Made by class id when the input library is linked, else null.
    BaseTask* m_pInput = nullptr;
    QorTaskAppBaseRenderEventHandler* m_pRenderEventHandler = nullptr;
    int32_t m_nRenderValue = 0;
    uint32_t m_uRunningTime = 0;
    uint32_t m_uPausedTime = 0;
    QorConfigFile m_ConfigFile;
    std::vector<XString> m_ConfigsLoading; // the files being read, outermost first
    bool m_bMarkersRegistered = false;
    IXAnalyticsManager* m_pAnalyticsManager = nullptr;
    IXHttpServer* m_pHttpServer = nullptr;
    IXMovieManager* m_MovieManager = nullptr;
    // Debug services asked for by options: started by Initialise.
    bool m_bHttpWanted = false;
    uint16_t m_uHttpPort = 0;
    XString m_strWebRoot;
    XString m_strProfileAddress;
    bool m_bProfileWanted = false;
};

// The window-event callback installed on the render manager's window: turns
// window events into window-system messages for the application. Does
// nothing (0) while no task manager exists. Activation first releases and
// re-creates the input service's devices; an activation that arrives while
// one is being handled is ignored (0).
uint32_t QorWindowEventCallback(uint32_t uEvent, uint32_t uParam, void* pContext);

// Front doors to the graphical resource manager: each fetches the manager
// singleton from the central registry (making it on first use) and forwards
// its arguments and result. Without a manager in the program they fail
// (E_FAIL, 0, null or false).
HRESULT GrmCreateInstance(const char* pszName, IXResourceInstance** ppInstance, const char* pszLayers,
                          bool bRealTime);
// The descriptor of a loaded resource (its id), null when the name is unknown.
IXBaseResourceDescriptor* GrmFindResourceId(const char* pszName);
HRESULT GrmLoadBundle(const char* pszName);
HRESULT GrmLoadBundleFrom(const char* pszName, const void* pBuffer, uint32_t uLength);
HRESULT GrmUnloadBundle(const char* pszName);
HRESULT GrmLoadResource(const char* pszFolder, const char* pszName);
HRESULT GrmReleaseResource(const char* pszName);
HRESULT GrmLoadSection(uint8_t uSection);
HRESULT GrmUnloadSection(uint8_t uSection);
uint32_t GrmGetResourceCount();
uint32_t GrmGetBundleResourceCount(const char* pszBundle);
HRESULT GrmGetBundleResourceName(XString* pName, const char* pszBundle, uint32_t uIndex);
bool GrmNextResource(uint32_t* puCursor, IXBaseResourceDescriptor** ppDescriptor);
} // namespace QorHelp
