// The seam of the game flow: everything the flow asks of the subsystems
// around it, grouped by neighbour. Each default either does nothing or
// answers so that the flow walks on its own (no fade in progress, platform
// requests running and signed out, the portal running, the match
// match spec ready, no front-end callbacks installed); the defaults of
// what exists (timer, bundles, renderer, analytics, the application's stop,
// the themes) go to it. The application installs one object that forwards to the
// subsystems it has built, as it does for the task manager's step.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class QorClass;
class TaskObject;
class XTextInstance;

// The input system's entry points for the flow's defaults. The input unit
// sits above the framework and installs them at start-up (and removes them
// at shut-down); unset ones do nothing and find no key held.
struct GameFlowInput
{
    // The devices and the channel table.
    void (*pfnInit)() = nullptr;
    void (*pfnClear)() = nullptr;
    // Whether some source holds the named action at 1.0 or more.
    bool (*pfnIsActionDown)(const char* pszAction) = nullptr;
    // The scripted local players: reads the input script's bytes and feeds
    // the local players from the part of it for the run's match uPart
    // (from 0), one logical step at a time (false, logged: a bad script);
    // and stops feeding.
    bool (*pfnStartInputScript)(const uint8_t* pData, uint32_t uSize, uint32_t uPart) = nullptr;
    void (*pfnStopInputScript)() = nullptr;
    // The front end's script: the real input sources' values, one logical
    // step at a time from the front end's first (false, logged: a bad
    // script).
    bool (*pfnStartFrontEndScript)(const uint8_t* pData, uint32_t uSize) = nullptr;
};
void SetGameFlowInput(const GameFlowInput& input);

// The network game's entry points for the flow's defaults, installed by the
// online play's unit; unset, the flow plays offline (no online match, the
// match spec always ready, nothing sent).
struct GameFlowNetGame
{
    bool (*pfnIsOnlineMatch)() = nullptr;
    // True once the master's match spec has been read (at once offline).
    bool (*pfnRecvMatchSpec)() = nullptr;
    // The master sends the match spec; every machine stops roaming.
    void (*pfnSendMatchSpec)() = nullptr;
    // The scripted online run ("?OnlineRun"): a step at the front end's idle
    // step (a GameFlowHooks::kOnlineRun_* answer), the host's level loaded
    // (it is the network match), and the match over (the network game
    // closed).
    int32_t (*pfnStepOnlineRun)() = nullptr;
    void (*pfnOnlineRunLevelLoaded)() = nullptr;
    void (*pfnFinishOnlineRun)() = nullptr;
    // True once every other machine still in the game has ended the first
    // n turns too (NetGame::HaveRivalsEndedTurns).
    bool (*pfnHaveRivalsEndedTurns)(uint32_t uTurns) = nullptr;
};
void SetGameFlowNetGame(const GameFlowNetGame& netGame);

// The GUI's entry points for the flow's defaults, installed the same way by
// the GUI unit; unset ones do nothing.
struct GameFlowGui
{
    // The core started with the game's configuration.
    void (*pfnSetUpCore)() = nullptr;
    void (*pfnLockInputAllUsers)(bool bLock) = nullptr;
    void (*pfnLoadLanguageText)(const char* pszPath) = nullptr;
    void (*pfnLoadLayout)(const char* pszPath) = nullptr;
    void (*pfnUpdate)() = nullptr;
    // The current full-screen item (legal screen, boot video screen).
    void (*pfnCreateScreen)(const char* pszName) = nullptr;
    void (*pfnKillScreen)() = nullptr;
    // The boot video screen's two movie items given the movie, the wide or
    // the narrow one shown.
    void (*pfnSetBootVideo)(const char* pszMovie, bool bShowWide) = nullptr;
    // A notice over the current screen: its title and text shown in the
    // screen's notice box.
    void (*pfnShowScreenNotice)(const char* pszTitle, const char* pszText) = nullptr;
};
void SetGameFlowGui(const GameFlowGui& gui);

// The front end's entry points for the flow's defaults, installed the same
// way by the front end's unit; unset ones do nothing (no screen update
// running).
struct GameFlowFrontEnd
{
    void (*pfnSetUpNavigation)() = nullptr;
    void (*pfnSetUpCamera)() = nullptr;
    // The front end's item classes and screens registered (after the
    // layout file is loaded).
    void (*pfnRegisterItems)() = nullptr;
    void (*pfnEnter)() = nullptr;
    void (*pfnLeave)() = nullptr;
    // The screens under the GUI main item hidden and shown again (a match
    // started from the front end, and the way back).
    void (*pfnHideItems)() = nullptr;
    void (*pfnShowItems)() = nullptr;
    bool (*pfnIsTransitioning)() = nullptr;
    void (*pfnResetScreens)() = nullptr;
    // The scene's toy manager made (kept when one exists), and its layer
    // set ("LAST": the one the front end showed last).
    void (*pfnCreateToys)() = nullptr;
    void (*pfnSetToyState)(const char* pszState) = nullptr;
};
void SetGameFlowFrontEnd(const GameFlowFrontEnd& frontEnd);
// The mission screen's entry points for the flow's defaults, installed by
// the match set-up's unit: whether the mission on show has a next one, and
// playing the next or the same mission again. Unset ones find no next
// mission and start nothing.
struct GameFlowCampaign
{
    bool (*pfnHasNextMission)() = nullptr;
    void (*pfnAdvanceMission)() = nullptr;
    void (*pfnRestartMission)() = nullptr;
};
void SetGameFlowCampaign(const GameFlowCampaign& campaign);
// The installed front end left (its leave does nothing when it is not
// entered), the flow's own current screen killed (a run that ends before the
// front end, on a damaged file say, leaves the legal or boot video screen
// up) and the GUI updated once, so that what was killed is gone: for a
// program that ends without leaving its screens through the flow.
void LeaveGameFlowScreens();
// The GUI updated once more, for the screens killed as their owners went
// with the task tree (the flow's loading screen): they go while the engine's
// arrays still stand, not in the GUI unit's stop.
void FreeKilledGameFlowScreens();

// The world services' entry points for the flow's defaults (the fade
// manager, the loading screen and the sound resource manager), installed
// the same way by the world unit; unset ones do nothing and find no fade
// in progress.
struct GameFlowWorld
{
    // The loading screen, made with the flow and destroyed with it.
    void (*pfnCreateLoading)() = nullptr;
    void (*pfnDestroyLoading)() = nullptr;
    bool (*pfnIsFadeInProgress)() = nullptr;
    // How much of the picture the fade's colour covers (0 clear, 1 opaque).
    float (*pfnFadeOpacity)() = nullptr;
    void (*pfnLoadingShow)() = nullptr;
    void (*pfnLoadingRelease)() = nullptr;
    void (*pfnLoadingFadeFromBlack)() = nullptr;
    void (*pfnLoadingFadeToBlack)() = nullptr;
    // The picture held black while a replay's view runs ahead, or let go.
    void (*pfnHoldViewBlack)(bool bHeld) = nullptr;
    void (*pfnLoadingInitTips)() = nullptr;
    void (*pfnLoadSoundGroups)() = nullptr;
    void (*pfnStopFrontEndSound)() = nullptr;
    // The renderer option: anti-aliasing on (true) or off.
    void (*pfnSetAntiAliasing)(bool bOn) = nullptr;
    // Lets go of what the world holds in the engine outside the task tree
    // (scene nodes, resource instances) while the engine still runs: the
    // engine's own units stop before the world's.
    void (*pfnReleaseEngineObjects)() = nullptr;
};
void SetGameFlowWorld(const GameFlowWorld& world);
// Called by the application's shutdown before the engine stops.
void ReleaseWorldEngineObjects();

// The match spec's entry point for the "?Level" start, installed
// the same way by the match unit: a level file (a datum file) read into the
// match spec and locked for play. Unset, no level can be loaded.
// The same unit also gives the match's start as a replay keeps it (the
// match spec as locked, in its binary form) and reads such a start back
// into the match spec for a replay's view.
struct GameFlowMatchSpec
{
    HRESULT (*pfnLoadLevel)(const char* pszPath) = nullptr;
    HRESULT (*pfnWriteStart)(std::vector<uint8_t>* pBytes) = nullptr;
    HRESULT (*pfnReadStart)(const uint8_t* pBytes, uint32_t uSize) = nullptr;
};
void SetGameFlowMatchSpec(const GameFlowMatchSpec& spec);

// The scheme manager's entry points, installed the same way by the match
// unit: the built-in scheme list read at start-up and every list freed at
// the way out. Unset, there are no schemes.
struct GameFlowSchemes
{
    void (*pfnLoad)(const char* pszFolder, const char* pszFile) = nullptr;
    void (*pfnShutdown)() = nullptr;
};
void SetGameFlowSchemes(const GameFlowSchemes& schemes);

// The player data's entry points, installed the same way by its unit: the
// save data tree made (with its version upgrades) before any gamer signs
// in, and released at the way out; the computer stables read from their
// file once the players are signed in; the stables cache emptied when the
// flow resets; the online screens' cache emptied when the front end is
// left; a quick match against computer teams built. Unset, there is no
// save data and there are no stables.
struct GameFlowPlayerData
{
    void (*pfnInit)() = nullptr;
    void (*pfnEnd)() = nullptr;
    void (*pfnLoadComputerTeams)(const char* pszPath) = nullptr;
    void (*pfnClearUserCache)() = nullptr;
    void (*pfnReleaseOnlineCache)() = nullptr;
    // The "QuickVersus" start: the main gamer's team against that many
    // computer teams, the match spec built and locked; false when
    // no match could be built.
    bool (*pfnStartQuickVersus)(uint32_t uComputerTeams) = nullptr;
};
void SetGameFlowPlayerData(const GameFlowPlayerData& data);

// The match's flow classes and enders, installed the same way by the match
// unit: the classes named by the match header, the turn ender, the match
// ender's verdict and the match statistics. Unset, there is no match.
struct GameFlowMatch
{
    QorClass* (*pfnGetLogicClass)() = nullptr;
    QorClass* (*pfnGetEnderClass)() = nullptr;
    bool (*pfnHasTurnEnder)() = nullptr;
    void (*pfnEndTurn)() = nullptr;
    int32_t (*pfnGetMatchEnderState)() = nullptr;
    bool (*pfnHasMatchStats)() = nullptr;
    int32_t (*pfnGetWinningAlliance)() = nullptr;
    // Lets go of what the match flow holds outside the task tree (the
    // fireworks' effects, the score keeper's platform handles) while the
    // engine still runs; called before the world's.
    void (*pfnReleaseEngineObjects)() = nullptr;
    // The player chose to play the match again from its debriefing.
    bool (*pfnGetRetry)() = nullptr;
    // Whether the alliance holds a team a person plays (no computer
    // character): a campaign goes on only when such a team won.
    bool (*pfnAllianceHasHumanTeam)(uint32_t uAlliance) = nullptr;
};
void SetGameFlowMatch(const GameFlowMatch& match);

class GameFlowHooks
{
public:
    // Results of the platform's requests.
    enum eResult : int32_t
    {
        kResult_Pending = 0,
        kResult_Running = 1,
        kResult_Failed = 2,
    };

    virtual ~GameFlowHooks() = default;

    // The flow: every change of step, by name ("GameFlow::StepStart"). The
    // default writes it to the event log.
    virtual void OnStep(const char* pszStepName);

    // The engine (application framework and renderer).
    virtual uint32_t GetMilliseconds();
    virtual HRESULT LoadBundle(const char* pszPath);
    virtual HRESULT UnloadBundle(const char* pszPath);
    virtual void SetScreenClear(bool bOn, const float* pRgba);
    // 1.0 in the front end, 0 in a match.
    virtual void SetRenderStateValue(float fValue);
    // One frame drawn at once without advancing time.
    virtual void DrawFrameNow();
    virtual HRESULT CompileShaderLibrary();
    // The on-screen debug text: a text instance of the font "Font" on the
    // layer "PostProcess:DebugText", 32 blanks in white at 15 x 15, 30 units
    // left of the layer's right edge and 28 down; held until released.
    virtual void CreateDebugText();
    virtual void ReleaseDebugText();
    // Starts analytics with id 0 and no key when the application has none.
    virtual void StartAnalyticsIfMissing();
    virtual void RecordView();
    virtual void RecordPlay();
    // The application's input service: wanted, created and started.
    virtual void StartInputService() {}
    // The application's width / height.
    virtual float GetAspect();
    // The audio listener follows the GUI background camera.
    virtual void FollowGuiCamera() {}
    // The application's movie manager.
    virtual bool IsMoviePlaying() { return false; }
    virtual bool IsMovieSkippable() { return false; }
    // The application's stop: clears its running flag.
    virtual void StopApplication();

    // The themes (by default the theme manager's): the skylight and the
    // shared colour uniforms (RGBA).
    virtual void ResetSkylight();
    virtual void CreateShadowColourUniform(const float* pRgba);
    virtual void CreateWaterColourUniform(const float* pRgba);

    // Fades and the loading screen; the sound resource manager. The
    // defaults go to the world's entry points (SetGameFlowWorld) when its
    // unit is linked.
    virtual void CreateLoadingScreen();
    virtual void DestroyLoadingScreen();
    virtual bool IsFadeInProgress();
    // How much of the picture the fade's colour covers (0 clear, 1 opaque;
    // 0 without a fade manager).
    virtual float GetFadeOpacity();
    virtual void LoadingShow();
    virtual void LoadingRelease();
    virtual void LoadingFadeFromBlack();
    virtual void LoadingFadeToBlack();
    virtual void HoldViewBlack(bool bHeld);
    virtual void LoadingInitTips();
    virtual void SetAntiAliasing(bool bFxaa);
    virtual void LoadSoundGroups();
    virtual void StopFrontEndSound();

    // The GUI. The defaults go to the GUI's entry points (SetGameFlowGui)
    // when its unit is linked.
    virtual void GuiSetUpCore();
    virtual void LockGuiInputAllUsers(bool bLock);
    virtual void LoadLanguageText(const char* pszPath);
    virtual void LoadLayout(const char* pszPath);
    // Creates a screen under the GUI main item and makes it the current
    // screen item; Kill drops the current one (nothing when there is none).
    virtual void CreateScreen(const char* pszName);
    virtual void KillScreen();
    // In the boot video screen: gives "bootVideo" and "bootVideo43" the movie
    // and shows the wide one or the narrow one.
    virtual void SetBootVideo(const char* pszMovie, bool bShowWide);
    // The warning that waits for the legal screen (a card below the
    // minimum, once per user-data folder): true once, with its title and
    // text; and the notice box of the current screen showing them.
    virtual bool TakeLegalScreenWarning(const char** ppszTitle, const char** ppszText);
    virtual void ShowScreenNotice(const char* pszTitle, const char* pszText);
    virtual void GuiUpdate();

    // Input and local users. The defaults go to the input system's entry
    // points (SetGameFlowInput) when its unit is linked.
    virtual void InputInit();
    virtual void InputClear();
    // By default the input unit's script feed (false when there is none).
    virtual bool StartInputScript(const uint8_t* pData, uint32_t uSize, uint32_t uPart);
    virtual void StopInputScript();
    virtual bool StartFrontEndScript(const uint8_t* pData, uint32_t uSize);
    virtual void UsersTerm() {}
    // "Space", "Escape" or "Return" held.
    virtual bool IsSkipKeyDown();

    // The platform: matron, login bridge, portal, confab, gamer involvement.
    virtual int32_t GetMatronResult() { return kResult_Running; }
    virtual bool IsSignedIn() { return false; }
    virtual int32_t GetLoginBridgeResult() { return kResult_Running; }
    virtual bool HasPortal() { return true; }
    virtual int32_t GetPortalResult() { return kResult_Running; }
    virtual bool IsPortalActive() { return false; }
    virtual bool IsConfabValid() { return true; }
    // Front-end presence published and involvement 3 removed for every
    // active local player with a gamer.
    virtual void EnterFrontEndPresence() {}

    // The network game: by default its entry points (SetGameFlowNetGame)
    // when the online unit is linked.
    virtual bool IsOnlineMatch();
    // True once every other machine of the online match has ended the
    // first n turns as well (at once offline).
    virtual bool HaveRivalsEndedTurns(uint32_t uTurns);
    virtual bool IsMatchSpecReady();
    virtual void SendMatchSpecIfHost();
    // The scripted online run's answers at the front end: none asked (the
    // front end goes on as ever; also without the online unit), the session
    // still forming, formed as the master (load the level), formed as a
    // member (await the master's match description), or failed (logged).
    enum OnlineRunAnswer : int32_t
    {
        kOnlineRun_None = 0,
        kOnlineRun_Waiting = 1,
        kOnlineRun_Host = 2,
        kOnlineRun_Join = 3,
        kOnlineRun_Failed = 4,
    };
    virtual int32_t StepOnlineRun();
    virtual void OnlineRunLevelLoaded();
    virtual void FinishOnlineRun();

    // The front end. The defaults go to the front end's entry points
    // (SetGameFlowFrontEnd) when its unit is linked.
    virtual void SetUpFrontEndNavigation();
    virtual void SetUpFrontEndCamera();
    virtual void RegisterFrontEndItems();
    virtual void FeEnter();
    virtual void FeLeave();
    virtual void HideFrontEndItems();
    virtual void ShowFrontEndItems();
    virtual void CreateFrontEndToys();
    virtual void SetToyState(const char* pszState);
    virtual bool HasScreenUpdateCallback();
    virtual void ResetFrontEndScreens();
    // Calls the exit callback with the step; false when none is installed.
    virtual bool CallExitCallback(uint32_t uStepMs) { return false; }
    // True when nothing of the front end's own moves this step (no screen
    // transition, fade or flight of the scenery, every toy idle), so that
    // an unchanged frame may be held (framework/FrameHold.h). Without a
    // front end nothing is known to be still.
    virtual bool IsFrontEndViewStill() { return false; }
    // The same, but for the toys, which may play their clips, shake the
    // camera or show a particle effect: the front end stands idle with only
    // its toys moving.
    virtual bool IsFrontEndViewStillButToys() { return false; }
    virtual void ReleaseOnlineCache();

    // The campaign screen.
    virtual bool HasNextMission();
    virtual void AdvanceMission();
    virtual void RestartMission();

    // The match spec and the match's flow classes.
    // The defaults go to the match unit's entry points (SetGameFlowMatch).
    virtual QorClass* GetFlowEnderClass();
    virtual QorClass* GetFlowLogicClass();
    // Loads a match description file into the match spec and closes it
    // for play; the flow then requests the match. The default goes to the
    // match spec (E_FAIL while none is installed).
    virtual HRESULT LoadMatchFile(const char* pszPath);
    // The match's start for the replays, and a kept start read back.
    virtual HRESULT WriteMatchStart(std::vector<uint8_t>* pBytes);
    virtual HRESULT ReadMatchStart(const uint8_t* pBytes, uint32_t uSize);
    // Cancel held on a keyboard ("Escape") or a pad ("B"): ends a replay's
    // view.
    virtual bool IsCancelDown();
    virtual void PutMatchSpecInPlay() {}
    // The scheme manager's load and shutdown (SetGameFlowSchemes).
    virtual void LoadSchemeList(const char* pszFolder, const char* pszFile);
    virtual void ReleaseSchemeLists();
    virtual bool AllianceHasTeamWithoutGamer(int32_t nAlliance);
    // Enders: the turn ender (ended with state 4) and the match ender's
    // state (-1 when there is none).
    virtual bool HasTurnEnder();
    virtual void EndTurn();
    virtual int32_t GetMatchEnderState();

    // Save data, computer stables, match statistics.
    virtual void LoadComputerTeams(const char* pszPath);
    virtual void InitSaveData();
    virtual void EndSaveData();
    virtual void ClearUserCache();
    virtual bool StartQuickVersus(uint32_t uComputerTeams);
    virtual bool HasMatchStats();
    virtual int32_t GetWinningAlliance();
    virtual bool GetRetryMission();

private:
    XTextInstance* m_pDebugText = nullptr;
};
