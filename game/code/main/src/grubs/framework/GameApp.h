// The game's application object: on top of the engine's task application it
// mounts the game's data roots and archives, takes the game's options and
// language, reads the build information, composes the picture from cameras
// and named render layers, registers the named creation callbacks and
// creates the game's services and task tree.
#pragma once

#include <cstdio>

class IXFileEventHandler;

#include <cstdint>
#include <vector>

#include "grubs/framework/FrameTiming.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXRenderManager.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class IXOglWindow;
class IXStorage;
class IXStream;
class IXSystemServices;
class XCmdLine;

namespace GFXRendererOptions
{
class RendererOptions;
}

// The platform bridge as start-up and shutdown see it; the default does
// nothing and reports its pump empty. The platform services plug in here.
struct GamePlatformHooks
{
    void (*pfnInit)() = nullptr;
    void (*pfnSetPendingLobby)(uint64_t uLobbyId) = nullptr;
    void (*pfnStartShutdown)() = nullptr;
    // One pump of the bridge; true while work is still pending.
    bool (*pfnUpdate)() = nullptr;
    // The platform's language name, or null when it has none.
    const char* (*pfnGetLanguage)() = nullptr;
};
void SetGamePlatformHooks(const GamePlatformHooks& hooks);
const GamePlatformHooks& GetGamePlatformHooks();

class GameApp : public QorHelp::QorTaskAppBase
{
public:
    enum eLocale : uint32_t
    {
        kLocale_Europe = 0,
        kLocale_US = 1,
        kLocale_Korea = 2,
        kLocale_Japan = 3,
    };
    enum eLanguage : uint32_t
    {
        kLanguage_English,
        kLanguage_USEnglish,
        kLanguage_Czech,
        kLanguage_French,
        kLanguage_German,
        kLanguage_Italian,
        kLanguage_Japanese,
        kLanguage_Polish,
        kLanguage_Russian,
        kLanguage_Spanish,
        kLanguage_Count
    };
    // The HUD area's width; its height follows the window's shape.
    static constexpr float kHudWidth = 480.0f;
    // The main frustum's vertical tangent (about 29.4 degrees of view).
    static constexpr float kMainTangent = 0.26229808f;
    // How long shutdown waits for the platform bridge to go idle.
    static constexpr uint32_t kPlatformShutdownMs = 10000;
    static const char* const kResourceCallbackNames[19];
    // The camera the foreground shadow is drawn from.
    static constexpr uint32_t kForegroundShadowCamera = 7;
    // A scripted run's fixed frame: a thousand logical steps (drawing a
    // frame costs far more than a step).
    static constexpr uint32_t kScriptedFrameMs = 33000;
    // The game option "?ScriptedFrameMs" (1 to kScriptedFrameMs): the game
    // time a scripted run's match frame covers in place of the thousand
    // steps, so that a run plays its match as a window drawing 1000/N frames
    // a second would (200: five a second, each of six steps; 16: sixty, a
    // step every other frame). Absent or outside the range: kScriptedFrameMs.
    static uint32_t ReadScriptedFrameMs();
    // A scripted run plays at most this many turns.
    static constexpr uint32_t kMaxPlayTurns = 100000;
    // The game options' scripted run: the input script's path (null when
    // none) and the number of turns to play, "?PlayTurns" as a number or as
    // text (a switch given on the command line). A count that is not one
    // (digits only) or is above kMaxPlayTurns is taken as none, logged when
    // bReport. Whether a run is asked (a script or a count).
    static bool ReadScriptedRun(const char** ppszScript, uint32_t* puTurns, bool bReport);
    static bool IsScriptedRunAsked();
    // A run that must play alike every time: a scripted run, or one whose
    // front end a script plays ("?FrontEndScript"). What it draws from the
    // clock elsewhere (a match's seed, a generated landscape's) it takes as
    // 0.
    static bool IsRepeatableRun();
    // The game option "?OnlineRun" is set (a scripted run against another
    // game process, which keeps the game's pace: OnlineRun.h).
    static bool IsOnlineRunAsked();
    // The code the program ends with after an orderly exit: 0 unless a run
    // asked of it (a level to play with "AutoExec") could not be done. The
    // code of a data file that does not read is that of the file-event
    // handler's missing file.
    static constexpr int kExitCode_DataFile = 3;
    // The code of an "AutoExec" run whose match ended through its abort.
    static constexpr int kExitCode_MatchAborted = 4;
    // The code of an online run whose session could not be formed.
    static constexpr int kExitCode_OnlineRun = 5;
    // The code of a repeatable run (IsRepeatableRun) that would have ended
    // with 0 but made an assertion report: such a run checks the game, and
    // a report is a fault it found, so whoever started it sees it fail
    // without reading its log.
    static constexpr int kExitCode_AssertionReported = 6;
    // The assertion reports a repeatable run has made so far (0 in other
    // runs, which send them nowhere).
    static uint32_t GetAssertionReportCount();
    // The program's exit code once the application has stopped: the run's
    // own code, or kExitCode_AssertionReported for a run that would end
    // with 0 and made a report (logged with the count).
    static int FinalExitCode(int nResult);
    static void SetExitCode(int nCode) { s_nExitCode = nCode; }
    static int GetExitCode() { return s_nExitCode; }
    // Libraries above the framework hand their creation callbacks in here
    // (at their unit's start, before RegisterResourceCallbacks): the row of
    // that name then registers the callback instead of its stand-in. Null
    // brings the stand-in back; an unknown name is refused.
    static bool SetCreationCallback(const char* pszName, XGrmFunction function);

    GameApp();
    ~GameApp() override;
    static GameApp* Get();

    uint32_t WindowEvent(Message* pMsg) override;
    HRESULT Run() override;
    HRESULT Initialise(uint32_t uSplitFlag) override;
    HRESULT Shutdown() override;
    void Update(uint32_t uMilliseconds) override;
    // A scripted run's frame: as many steps as the scripted marks allow (one
    // a frame before a screenshot), then the screenshots whose steps ran;
    // a frame timing's frames keep the timing's step.
    void Frame(uint32_t uElapsed) override;
    void ProcessOption(const XString& strName, const XString& strValue) override;
    // "/UNPACED": frames never wait for the display (each frame's logical
    // steps still follow the clock, 33 ms a step).
    bool IsUnpaced() const { return m_bUnpacedOption; }

    // A plain start and a start by a lobby invitation read the
    // configuration file.
    void FixCommandLine(XCmdLine& cmdLine);

    void SelectLanguage();
    uint32_t GetLanguage() const;
    bool IsLanguageSet() const { return m_bLanguageIsSet != 0; }
    uint32_t GetLocale() const { return kLocale; }
    const char* GetLanguageFileName(uint32_t uLanguage) const;
    static const char* GetPlatformLanguageName(uint32_t uLanguage);
    // The key of the script archive: the build's script passphrase,
    // NUL-terminated and padded with zeros to 32 bytes. The data generator
    // enciphers the archive with the same key.
    static void GetScriptArchiveKey(uint8_t aKey[32]);
    // The script archive from its enciphered file (read whole, deciphered
    // with the key above, opened as a zip archive; one reference for the
    // caller). On failure why (a constant text) and nothing opened.
    static constexpr uint32_t kMaxScriptArchiveBytes = 64u << 20;
    static HRESULT OpenScriptArchiveFrom(IXStream* pFile, IXStorage** ppArchive, const char** ppszWhy);

    int32_t FindShaderDefine(const char* pszPrefix) const;
    // The shadow quality the define list gives ("-DSHADOW_QUALITY=" and a
    // digit: 1 low, 2 medium, 3 high); medium without one, or for another
    // value. Setting it replaces the define or adds it.
    enum : uint32_t
    {
        kShadowQuality_Low = 1,
        kShadowQuality_Medium = 2,
        kShadowQuality_High = 3,
    };
    uint32_t GetShadowQuality() const;
    void SetShadowQuality(uint32_t uQuality);
    // For a software renderer, or a card below the minimum: no
    // anti-aliasing, low shadows and light effects (the settings file
    // still wins).
    void UseCheapestVideoSettings();
    // The start-up's choice from the renderer options probed: the cheapest
    // settings and 30 frames a second for a software renderer (or a card
    // below the minimum), the defaults for any other.
    void FitVideoSettingsToRenderer();
    void SetRendererOptions(GFXRendererOptions::RendererOptions* pOptions);
    const std::vector<XString>& GetShaderDefines() const { return m_ShaderDefines; }
    void SetShaderDefines(const std::vector<XString>& defines) { m_ShaderDefines = defines; }
    // Hands the define list to the window's shader-program interface, which
    // every program compiled from then on reads.
    HRESULT HandShaderDefines();

    void ReadBuildInfo();
    // The build information files' readers: pszText holds uSize bytes and
    // a NUL after them. The fields found are set (the others left); the
    // damage that makes the text one the build did not write, or null.
    struct BuildInfo
    {
        float fVersion = 0.0f;
        char szName[32] = {};
        int32_t nChangeList = 0;
    };
    static const char* ParseBuildInfo(const char* pszText, uint32_t uSize, BuildInfo* pInfo);
    static const char* ParseBuildNumber(const char* pszText, uint32_t uSize, int32_t* pnBuild);
    float GetVersion() const { return m_fVersion; }
    const char* GetBuildName() const { return m_szBuildName; }
    int32_t GetChangeList() const { return m_nChangeList; }
    int32_t GetSteamBuild() const { return m_nSteamBuild; }

    void RegisterResourceCallbacks();
    void SetupRenderLayers();

    void OpenDataArchive();
    void OpenScriptArchive();
    void MountDataRoots();
    void UnmountDataRoots();
    // The root "?VdriveName" at "VdrivePath" of the game options, when both
    // are there.
    void AddVdriveRoot();
    // Resolves the user-data folder (XDG_DATA_HOME and XDG_CONFIG_HOME, or
    // the folder "/USERDATA:<folder>" or the option "UserData" names),
    // makes it and mounts "user:" on the data folder and "config:" on the
    // config folder. Everything the player makes is written through them,
    // never into the data root; an unusable folder leaves saving off.
    void MountUserData();
    // Fills a folder of the user-data folder with its defaults from the
    // data root ("common:/..." paths, each copied under its own file name)
    // when the folder does not exist yet, so that a file the player deleted
    // stays deleted. false when the folder had to be made and could not be
    // filled whole.
    static bool SeedUserFolder(const char* pszFolder, const std::vector<XString>& defaults);
    // The sample user landscape of the data root into "UserLandscapes" on a
    // first run; nothing when the root has none.
    static void SeedUserLandscapes();
    // The folder name of the game below the XDG folders.
    static constexpr const char* kUserDataName = "zarvik";
    // The largest default file SeedUserFolder copies.
    static constexpr uint32_t kMaxDefaultFileSize = 16u << 20;

    // The video options the application starts from before any settings
    // file: the display the renderer options chose, the define list and the
    // anti-aliasing mode they gave. Recorded once at start-up.
    struct VideoOptions
    {
        XDisplaySettings display;
        std::vector<XString> defines;
        uint32_t uAAMode = 0;
        uint32_t uEffectsDetail = 0;
    };
    const VideoOptions& GetDefaultVideoOptions() const { return m_DefaultVideo; }
    // The desktop's display mode recorded at start-up (0 where unknown).
    uint32_t GetDesktopWidth() const { return static_cast<uint32_t>(m_nDesktopWidth); }
    uint32_t GetDesktopHeight() const { return static_cast<uint32_t>(m_nDesktopHeight); }
    uint32_t GetDesktopRefreshRate() const { return m_uDesktopRefresh; }

    // The player's own configuration file in the config folder. The data
    // root's file is only the first start's defaults: a rebuilt data root
    // must not take the player's display away, and kept settings must
    // never be written into the data root.
    static constexpr const char* kDefaultConfigPath = "root:/Default.cfg";
    static constexpr const char* kPlayerConfigPath = "config:/Default.cfg";
    // Mounts the user-data folder the command line names (its last
    // "/USERDATA") and, when the player's copy exists, reads it in place of
    // the data root's file the command line names.
    void UsePlayerConfig(XCmdLine& cmdLine);
    // After the options: the configuration file read from the data root (or
    // none, when the command line gave the options) is written from now on
    // as the player's copy.
    void KeepConfigAsPlayers();

    uint64_t GetLobbyId() const { return m_uLobbyId; }
    bool IsFxaaRequested() const { return m_bFxaa != 0; }
    void SetFxaaRequested(bool bFxaa) { m_bFxaa = bFxaa ? 1 : 0; }
    // How much the full-screen effects cost: full, or light for a renderer
    // that draws on the processor, where every read of every pixel is paid
    // for (the screen combination with fewer reads, the smoke's pressure
    // with fewer steps, coarse landscape meshes, no shadow of the
    // background). Only drawing follows it: the match plays the same.
    enum : uint32_t
    {
        kEffectsDetail_Full = 0,
        kEffectsDetail_Light = 1,
    };
    uint32_t GetEffectsDetail() const { return m_uEffectsDetail; }
    void SetEffectsDetail(uint32_t uDetail) { m_uEffectsDetail = uDetail == kEffectsDetail_Light ? uDetail : 0u; }
    // The running application's detail; full without one.
    static bool DrawsLightEffects();
    // The frames of the loop's over which an idle front end with only its
    // toys moving draws one on a renderer that draws on the processor
    // (DefersFrame).
    static uint32_t IdleScenePace();
    IXCamera* GetCamera(uint32_t uIndex) const { return uIndex < 8 ? m_pCameras[uIndex] : nullptr; }
    const XCameraFrustum& GetMainFrustum() const { return m_MainFrustum; }
    float GetAspect() const { return m_fAspect; }
    const float* GetHudArea() const { return m_afHud; }
    bool HasScriptRoots() const { return m_pScriptArchive != nullptr; }
    GFXRendererOptions::RendererOptions* GetRendererOptions() const { return m_pRendererOptions.Get(); }

    // Draws and times uFrames frames of the match at the game's own step
    // (FrameTiming.h); the run's own step comes back when they are done.
    // With uMilliseconds, every frame in that much wall time instead, at
    // the steps the clock gives. Once started, a series is not started
    // again.
    void StartFrameTiming(uint32_t uFrames, uint32_t uMilliseconds = 0, bool bRecordGl = false);
    bool IsFrameTimingDone() const { return m_FrameTiming.IsDone(); }

    // A card below the minimum: its warning is shown once per user-data
    // folder, when the folder is known (a mark in its config folder
    // remembers it); every start logs the warning. It is shown in the
    // game's own window, on the legal screen: ShowShaderWarningOnce leaves
    // it for the flow, which takes it (true once, with the title and text
    // in the system's language) as the legal screen comes up. A system box
    // would come before the window, hold the start up and, without a
    // window manager, have no title.
    static void SetShaderWarningPending(bool bPending) { s_bShaderWarning = bPending; }
    void ShowShaderWarningOnce();
    static bool TakeLegalScreenWarning(const char** ppszTitle, const char** ppszText);
    static constexpr const char* kShaderWarningMark = "config:/ShaderWarningShown";

    // Analytics start with the game's id and key unless switched off.
    static void SetAnalyticsEnabled(bool bEnabled) { s_bAnalytics = bEnabled; }

    static void SetSystemServices(IXSystemServices* pServices);
    static IXSystemServices* GetSystemServices();

    // A match's round is drawn on its own clock: once the round plays, its
    // frames move the drawing's clocks by what the task manager's graphical
    // clock moved (the round holds it at 0 while it loads and sets it going
    // with its first played step), from 0 at that step. So the grubs' clips
    // and the smoke's particles stand where the round's steps put them,
    // however long the loading took on the wall clock: two runs of one
    // scripted match draw alike, and a replay draws what its match drew.
    // Outside a match and while a round loads, the frame's own time. The
    // loading screen's frames ask it too.
    uint32_t DrawMilliseconds(uint32_t uFrameTime) override;

protected:
    // The match's graphical clock at the last frame drawn on it.
    bool m_bDrawnOnMatchClock = false;
    uint32_t m_uDrawnMatchClock = 0;
    // The seams the render-layer set-up draws through: the engine's layer
    // operation, the window's shadow render targets, a new camera.
    virtual HRESULT AssignLayer(const char* pszLayers, IXCamera* pCamera);
    virtual HRESULT SetShadowTargetCamera(const char* pszTarget, IXCamera* pCamera);
    virtual IXCamera* CreateCamera();
    // The renderer's window (its render targets and shader programs), null
    // without a renderer. Borrowed.
    virtual IXOglWindow* GetRenderWindow();
    // Hands one named creation callback to the graphical resource manager.
    virtual HRESULT SetResourceCallback(const char* pszName, XGrmFunction function);
    // Where the steps of Initialise are written (tests read the order).
    virtual void Step(const char* pszStep);

    IXCamera* m_pCameras[8] = {};
    float m_afFollowScale[3] = {1.0f, 1.0f, 1.0f};
    float m_afFollowOffset[3] = {};
    XCameraFrustum m_MainFrustum = {};
    float m_fAspect = 1.0f;
    float m_fTanX = 0.0f, m_fTanY = 0.0f;
    float m_afHud[10] = {}; // width, height, four corners
    uint32_t kLocale = kLocale_Europe;
    uint32_t m_bLanguageIsSet = 0;
    uint32_t kLanguage = kLanguage_English;
    IXStream* m_pDataFile = nullptr;
    IXStorage* m_pDataArchive = nullptr;
    IXStorage* m_pScriptArchive = nullptr;
    uint8_t m_bLobbyFollows = 0;
    uint64_t m_uLobbyId = 0;
    uint8_t m_bFxaa = 0;
    uint32_t m_uEffectsDetail = kEffectsDetail_Full;
    // A scripted run: frames of fixed length, shortened for screenshots.
    uint8_t m_bScriptedFrames = 0;
    uint32_t m_uScriptedFrameMs = kScriptedFrameMs;
    uint8_t m_bMinimisedOnDeactivate = 0;
    std::vector<XString> m_ShaderDefines;
    // The world's render hook, registered with the render manager.
    IXRenderEventHandler* m_pRenderHook = nullptr;
    QorPtr<GFXRendererOptions::RendererOptions> m_pRendererOptions;
    // The world services' file-error handler when it is linked, else a
    // logger of failed opens.
    // A scripted run: its match plays unpaced.
    bool m_bScriptedRun = false;
    bool m_bOnlineRun = false;
    // The options name a front-end script: in a scripted run everything
    // but the match then runs by the real clock, as a run without a match
    // script does, so that the front-end script's steps and the front end's
    // waits (saves, fades, both on the real clock) keep one measure; the
    // match itself still plays unpaced.
    bool m_bFrontEndScripted = false;
    bool m_bMatchFramesLast = false;
    IXFileEventHandler* m_pFileEvents = nullptr;
    float m_fVersion = 0.0f;
    char m_szBuildName[32] = "MS#1";
    int32_t m_nChangeList = 0;
    int32_t m_nSteamBuild = 0;
    XString m_strVdriveName;
    // "/USERDATA:<folder>" of the command line or a configuration file.
    XString m_strUserData;
    int32_t m_nDesktopWidth = 0, m_nDesktopHeight = 0;
    uint32_t m_uDesktopRefresh = 0;
    VideoOptions m_DefaultVideo;
    class TaskMan* m_pTaskMan = nullptr;
    FrameTiming m_FrameTiming;
    // The fixed step in force before the frames were timed.
    uint32_t m_uStepBeforeTiming = 0;
    // A replay's view fast-forwarding to its recording's first step: the
    // fixed step in force before it.
    bool m_bViewFastForward = false;
    uint32_t m_uStepBeforeView = 0;
    // A frame as the scripted run or the frame timing draws it.
    void FrameInTiming(uint32_t uElapsed);
    // The front end's idle step holds a frame that would show what the last
    // one showed (Qor3dAppBase::CanHoldFrame); everywhere else, and in a
    // run that times or scripts its frames, every frame is drawn.
    bool CanHoldFrame() override;
    // On a renderer that draws on the processor, a front-end frame whose
    // scene has not visibly moved since it was drawn keeps the scene's
    // canvases and draws only the post-process's last read of them with the
    // HUD and the GUI over it (XOpenGLRenderManager::HoldScenePasses): the
    // title's prompt pulses every step while its camera drifts by a part of
    // a pixel, and the scene's passes are most of a frame's cost there.
    void BeforeRender(bool bEvents) override;
    // On a renderer that draws on the processor, a front end idling with
    // only its toys moving (the menus' grubs play their idle clips nearly
    // all the time, under a GUI that does not change) draws one frame of
    // IdleScenePace() and holds the others (Qor3dAppBase::DefersFrame):
    // each drawn frame costs as much as one drawn every frame, for a
    // motion as slow as the clips'. Input, a change of the GUI and a moved
    // view still draw at once.
    bool DefersFrame() override;
    // Whether the front end idles with nothing of its own moving, so that
    // only its view (the camera) can change the scene.
    bool IsFrontEndIdleAndStill() const;
    // Whether the front end idles with nothing of its own moving but its
    // toys (their clips, shakes and particle effects).
    bool IsFrontEndIdle() const;
    // Whether the scene last drawn was drawn while the front end stood
    // still: a scene drawn mid-change is drawn once more when it stops.
    bool m_bSceneDrawnStill = false;
    // The frames held in a row while only the front end's toys move, and
    // the frames in a row (up to kSettleFrames) the front end idled so with
    // no change of the GUI raised.
    uint32_t m_uFramesDeferred = 0;
    uint32_t m_uIdleFrames = 0;
    // Whether a landscape is in the scene (the editor's).
    bool HasLandscapeInScene() const;
    // Whether the GUI raised a change for this frame (FrameHold).
    bool m_bGuiChanged = false;
    // The game option "?AudioCapture" (a file) in a scripted run: the mixer
    // opens no device, and after each frame the game time the frame moved
    // is mixed into the file (16-bit stereo frames at the mixer's rate, no
    // header), each sound's start logged as "AudioStart <frame> <event>".
    void CaptureAudio();
    std::FILE* m_pAudioCapture = nullptr;
    uint32_t m_uAudioCapturedMs = 0;
    bool m_bAudioCaptureStarted = false;
    bool m_bFrontEndDrawn = false;
    // Frame pacing as asked, unless "/UNPACED" keeps it off.
    void Pace(bool bPaced) { SetFramePacing(bPaced && !m_bUnpacedOption); }
    bool m_bUnpacedOption = false;
    // "/RECORDGL": from the front end's first frame on, GL goes to the
    // recording table (XOpenGLRenderManager::SetRecordingGl), so that the
    // front end's frames cost the game's own work only; for benchmarks.
    bool m_bRecordGlOption = false;
    static bool s_bAnalytics;
    static int s_nExitCode;
    static bool s_bShaderWarning;
    static bool s_bLegalScreenWarning;
};
