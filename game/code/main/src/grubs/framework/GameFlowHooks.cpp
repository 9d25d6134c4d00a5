/*
 * Carries the game flow's requests to the other subsystems through file-wide tables of function
 * pointers, which are filled in by the SetGameFlow functions. A hook looks up its entry at the
 * moment of the call, so a table takes effect from the next call after it is installed. Where an
 * entry is null, a command does nothing and a query returns a fixed default. Rendering, display
 * settings, analytics and quitting go to GameApp instead, and bundle files to the graphical
 * resource manager. The tables are shared by the hook methods and by the free functions here,
 * while the debug text is a counted reference kept in the hooks object itself.
 */
#include "grubs/framework/GameFlowHooks.h"

#include "analytics/XAnalyticsManager.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/SeamAudit.h"
#include "grubs/framework/ThemeMan.h"
#include "qorhelp/IXRenderManager.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/Logging.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Timer.h"
#include "xbase/XEventLog.h"
#include "xbase/XLogStream.h"
#include "xrm/XResourceInstance.h"
#include "xrm/XTextInstance.h"

namespace
{
// The tables have static storage, so they outlive any hooks object and any GameFlow instance. A
// new hook should test its entry before calling it, as the ones below do, because a program may
// run with a table left uninstalled.
GameFlowInput g_Input;
GameFlowNetGame g_NetGame;
GameFlowGui g_Gui;
GameFlowMatchSpec g_MatchSpec;
GameFlowSchemes g_Schemes;
GameFlowPlayerData g_PlayerData;
GameFlowMatch g_Match;
GameFlowWorld g_World;
GameFlowFrontEnd g_FrontEnd;
GameFlowCampaign g_Campaign;

// The entry is passed by value and tested here, so the front-end hooks that take no argument and
// return nothing need no check of their own. A hook with an argument or a result has to test its
// entry itself, as SetToyState does.
void CallFrontEnd(void (*pfn)())
{
    if (pfn)
        pfn();
}

void CallWorld(void (*pfn)())
{
    if (pfn)
        pfn();
}

// Null while there is no application or it has no render manager. The renderer is looked up again
// for each request and not kept, so callers must test the result each time.
IXRenderManager* GetRenderer()
{
    GameApp* pApp = GameApp::Get();
    return pApp ? pApp->GetRenderManager() : nullptr;
}
// A null pszPath logs the text alone, as OnStep does for step names; otherwise the path follows in
// quotes, for example: load bundle "x". Nothing is written when the unit has no stream for the
// info level.
void LogInfo(const char* pszText, const char* pszPath)
{
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_GameUnit, XUnitContext::kInfo))
    {
        if (pszPath)
            pStream->Printf("%s \"%s\"\n", pszText, pszPath);
        else
            pStream->Printf("%s\n", pszText);
    }
}
} // namespace

// Copies the whole table, so the caller's struct may go away afterwards, but the functions it
// points to must stay callable. The copy replaces and does not merge: an entry that is null in the
// new table is switched off even if the old table had it. The other setters work the same way.
void SetGameFlowInput(const GameFlowInput& input)
{
    g_Input = input;
}

void SetGameFlowNetGame(const GameFlowNetGame& netGame)
{
    g_NetGame = netGame;
}

void SetGameFlowGui(const GameFlowGui& gui)
{
    g_Gui = gui;
}

void SetGameFlowWorld(const GameFlowWorld& world)
{
    g_World = world;
}

void SetGameFlowFrontEnd(const GameFlowFrontEnd& frontEnd)
{
    g_FrontEnd = frontEnd;
}

void SetGameFlowCampaign(const GameFlowCampaign& campaign)
{
    g_Campaign = campaign;
}

// False without a campaign entry, the same answer as a campaign with no mission left, so a caller
// cannot tell the two apart.
bool GameFlowHooks::HasNextMission()
{
    return g_Campaign.pfnHasNextMission && g_Campaign.pfnHasNextMission();
}

void GameFlowHooks::AdvanceMission()
{
    if (g_Campaign.pfnAdvanceMission)
        g_Campaign.pfnAdvanceMission();
}

void GameFlowHooks::RestartMission()
{
    if (g_Campaign.pfnRestartMission)
        g_Campaign.pfnRestartMission();
}

// The order matters: the leave and the kill only mark screens to go, and the closing update is
// what frees them, so it must stay last. A missing entry skips just its own step. As a free
// function it works without a hooks object.
void LeaveGameFlowScreens()
{
    CallFrontEnd(g_FrontEnd.pfnLeave);
    if (g_Gui.pfnKillScreen)
        g_Gui.pfnKillScreen();
    // The screens the leave killed go at the GUI's next update, as they do
    // on the flow's way out; at the program's end there is no other.
    if (g_Gui.pfnUpdate)
        g_Gui.pfnUpdate();
}

void FreeKilledGameFlowScreens()
{
    if (g_Gui.pfnUpdate)
        g_Gui.pfnUpdate();
}

void GameFlowHooks::SetUpFrontEndNavigation()
{
    CallFrontEnd(g_FrontEnd.pfnSetUpNavigation);
}

void GameFlowHooks::SetUpFrontEndCamera()
{
    CallFrontEnd(g_FrontEnd.pfnSetUpCamera);
}

void GameFlowHooks::RegisterFrontEndItems()
{
    CallFrontEnd(g_FrontEnd.pfnRegisterItems);
}

void GameFlowHooks::FeEnter()
{
    CallFrontEnd(g_FrontEnd.pfnEnter);
}

void GameFlowHooks::FeLeave()
{
    CallFrontEnd(g_FrontEnd.pfnLeave);
}

void GameFlowHooks::HideFrontEndItems()
{
    CallFrontEnd(g_FrontEnd.pfnHideItems);
}

void GameFlowHooks::ShowFrontEndItems()
{
    CallFrontEnd(g_FrontEnd.pfnShowItems);
}

// The answer comes from the front end's pfnIsTransitioning, so true means a screen transition is
// under way. Without the entry it is false, and code waiting for a transition to end goes straight
// on.
bool GameFlowHooks::HasScreenUpdateCallback()
{
    return g_FrontEnd.pfnIsTransitioning && g_FrontEnd.pfnIsTransitioning();
}

void GameFlowHooks::ResetFrontEndScreens()
{
    CallFrontEnd(g_FrontEnd.pfnResetScreens);
}

void GameFlowHooks::CreateFrontEndToys()
{
    CallFrontEnd(g_FrontEnd.pfnCreateToys);
}

void GameFlowHooks::SetToyState(const char* pszState)
{
    if (g_FrontEnd.pfnSetToyState)
        g_FrontEnd.pfnSetToyState(pszState);
}

void GameFlowHooks::CreateLoadingScreen()
{
    CallWorld(g_World.pfnCreateLoading);
}

void GameFlowHooks::DestroyLoadingScreen()
{
    CallWorld(g_World.pfnDestroyLoading);
}

// False without the entry, so a step that waits for a fade to finish does not wait for ever in a
// program that has no fades.
bool GameFlowHooks::IsFadeInProgress()
{
    return g_World.pfnIsFadeInProgress && g_World.pfnIsFadeInProgress();
}

// Without the entry the opacity is 0, meaning nothing is covered. Against GameFlow's
// kTitleShowsThroughOpacity, 0.0 is at most 0.75, so a title without a fade counts as visible.
float GameFlowHooks::GetFadeOpacity()
{
    return g_World.pfnFadeOpacity ? g_World.pfnFadeOpacity() : 0.0f;
}

void GameFlowHooks::LoadingShow()
{
    CallWorld(g_World.pfnLoadingShow);
}

void GameFlowHooks::LoadingRelease()
{
    CallWorld(g_World.pfnLoadingRelease);
}

void GameFlowHooks::LoadingFadeFromBlack()
{
    CallWorld(g_World.pfnLoadingFadeFromBlack);
}

void GameFlowHooks::LoadingFadeToBlack()
{
    CallWorld(g_World.pfnLoadingFadeToBlack);
}

void GameFlowHooks::HoldViewBlack(bool bHeld)
{
    if (g_World.pfnHoldViewBlack)
        g_World.pfnHoldViewBlack(bHeld);
}

void GameFlowHooks::LoadingInitTips()
{
    CallWorld(g_World.pfnLoadingInitTips);
}

// The match's objects are released before the world's. The two entries are tested separately, so a
// program with just one of the tables installed still releases that one's objects.
void ReleaseWorldEngineObjects()
{
    if (g_Match.pfnReleaseEngineObjects)
        g_Match.pfnReleaseEngineObjects();
    if (g_World.pfnReleaseEngineObjects)
        g_World.pfnReleaseEngineObjects();
}

void GameFlowHooks::SetAntiAliasing(bool bFxaa)
{
    if (g_World.pfnSetAntiAliasing)
        g_World.pfnSetAntiAliasing(bFxaa);
}

void GameFlowHooks::LoadSoundGroups()
{
    CallWorld(g_World.pfnLoadSoundGroups);
}

void GameFlowHooks::StopFrontEndSound()
{
    CallWorld(g_World.pfnStopFrontEndSound);
}

void SetGameFlowMatchSpec(const GameFlowMatchSpec& spec)
{
    g_MatchSpec = spec;
}

void SetGameFlowSchemes(const GameFlowSchemes& schemes)
{
    g_Schemes = schemes;
}

void SetGameFlowPlayerData(const GameFlowPlayerData& data)
{
    g_PlayerData = data;
}

void GameFlowHooks::InitSaveData()
{
    if (g_PlayerData.pfnInit)
        g_PlayerData.pfnInit();
}

void GameFlowHooks::EndSaveData()
{
    if (g_PlayerData.pfnEnd)
        g_PlayerData.pfnEnd();
}

void GameFlowHooks::LoadComputerTeams(const char* pszPath)
{
    if (g_PlayerData.pfnLoadComputerTeams)
        g_PlayerData.pfnLoadComputerTeams(pszPath);
}

void GameFlowHooks::ClearUserCache()
{
    if (g_PlayerData.pfnClearUserCache)
        g_PlayerData.pfnClearUserCache();
}

// False covers both a missing entry and an entry that declined to start, so the caller must be
// ready to go on without a quick match.
bool GameFlowHooks::StartQuickVersus(uint32_t uComputerTeams)
{
    return g_PlayerData.pfnStartQuickVersus && g_PlayerData.pfnStartQuickVersus(uComputerTeams);
}

void GameFlowHooks::ReleaseOnlineCache()
{
    if (g_PlayerData.pfnReleaseOnlineCache)
        g_PlayerData.pfnReleaseOnlineCache();
}

void SetGameFlowMatch(const GameFlowMatch& match)
{
    g_Match = match;
}

// A null class means the match subsystem supplies none; the caller has to test for it before
// creating an object.
QorClass* GameFlowHooks::GetFlowEnderClass() { return g_Match.pfnGetEnderClass ? g_Match.pfnGetEnderClass() : nullptr; }
QorClass* GameFlowHooks::GetFlowLogicClass() { return g_Match.pfnGetLogicClass ? g_Match.pfnGetLogicClass() : nullptr; }
bool GameFlowHooks::HasTurnEnder() { return g_Match.pfnHasTurnEnder && g_Match.pfnHasTurnEnder(); }

void GameFlowHooks::EndTurn()
{
    if (g_Match.pfnEndTurn)
        g_Match.pfnEndTurn();
}

// The default of -1 equals none of BaseFlowEnder's verdicts, which run from 0 to 4, so a missing
// entry cannot be mistaken for kSignal_None.
int32_t GameFlowHooks::GetMatchEnderState() { return g_Match.pfnGetMatchEnderState ? g_Match.pfnGetMatchEnderState() : -1; }
bool GameFlowHooks::HasMatchStats() { return g_Match.pfnHasMatchStats && g_Match.pfnHasMatchStats(); }
// GetWinningAlliance returns -1 when it has no entry to ask, and that value may be handed straight
// in here. The sign test must come before the cast, since -1 would otherwise become alliance
// 4294967295. For 0 and above the result is pfnAllianceHasHumanTeam's own answer.
bool GameFlowHooks::AllianceHasTeamWithoutGamer(int32_t nAlliance)
{
    return nAlliance >= 0 && g_Match.pfnAllianceHasHumanTeam &&
           g_Match.pfnAllianceHasHumanTeam(static_cast<uint32_t>(nAlliance));
}
int32_t GameFlowHooks::GetWinningAlliance() { return g_Match.pfnGetWinningAlliance ? g_Match.pfnGetWinningAlliance() : -1; }
bool GameFlowHooks::GetRetryMission() { return g_Match.pfnGetRetry && g_Match.pfnGetRetry(); }

void GameFlowHooks::LoadSchemeList(const char* pszFolder, const char* pszFile)
{
    if (g_Schemes.pfnLoad)
        g_Schemes.pfnLoad(pszFolder, pszFile);
}

void GameFlowHooks::ReleaseSchemeLists()
{
    if (g_Schemes.pfnShutdown)
        g_Schemes.pfnShutdown();
}

// Fails without an entry, unlike the commands that silently do nothing, because a caller that took
// success here would go on with a match spec that was never filled. WriteMatchStart and
// ReadMatchStart follow the same rule.
HRESULT GameFlowHooks::LoadMatchFile(const char* pszPath)
{
    return g_MatchSpec.pfnLoadLevel ? g_MatchSpec.pfnLoadLevel(pszPath) : E_FAIL;
}

HRESULT GameFlowHooks::WriteMatchStart(std::vector<uint8_t>* pBytes)
{
    return g_MatchSpec.pfnWriteStart ? g_MatchSpec.pfnWriteStart(pBytes) : E_FAIL;
}

HRESULT GameFlowHooks::ReadMatchStart(const uint8_t* pBytes, uint32_t uSize)
{
    return g_MatchSpec.pfnReadStart ? g_MatchSpec.pfnReadStart(pBytes, uSize) : E_FAIL;
}

void GameFlowHooks::GuiSetUpCore()
{
    if (g_Gui.pfnSetUpCore)
        g_Gui.pfnSetUpCore();
}

void GameFlowHooks::LockGuiInputAllUsers(bool bLock)
{
    if (g_Gui.pfnLockInputAllUsers)
        g_Gui.pfnLockInputAllUsers(bLock);
}

void GameFlowHooks::LoadLanguageText(const char* pszPath)
{
    if (g_Gui.pfnLoadLanguageText)
        g_Gui.pfnLoadLanguageText(pszPath);
}

void GameFlowHooks::LoadLayout(const char* pszPath)
{
    if (g_Gui.pfnLoadLayout)
        g_Gui.pfnLoadLayout(pszPath);
}

void GameFlowHooks::CreateScreen(const char* pszName)
{
    if (g_Gui.pfnCreateScreen)
        g_Gui.pfnCreateScreen(pszName);
}

void GameFlowHooks::KillScreen()
{
    if (g_Gui.pfnKillScreen)
        g_Gui.pfnKillScreen();
}

void GameFlowHooks::SetBootVideo(const char* pszMovie, bool bShowWide)
{
    if (g_Gui.pfnSetBootVideo)
        g_Gui.pfnSetBootVideo(pszMovie, bShowWide);
}

// Goes to GameApp by a static call, so neither a table nor a live application pointer is needed to
// ask.
bool GameFlowHooks::TakeLegalScreenWarning(const char** ppszTitle, const char** ppszText)
{
    return GameApp::TakeLegalScreenWarning(ppszTitle, ppszText);
}

void GameFlowHooks::ShowScreenNotice(const char* pszTitle, const char* pszText)
{
    if (g_Gui.pfnShowScreenNotice)
        g_Gui.pfnShowScreenNotice(pszTitle, pszText);
}

void GameFlowHooks::GuiUpdate()
{
    if (g_Gui.pfnUpdate)
        g_Gui.pfnUpdate();
}

void GameFlowHooks::InputInit()
{
    if (g_Input.pfnInit)
        g_Input.pfnInit();
}

void GameFlowHooks::InputClear()
{
    if (g_Input.pfnClear)
        g_Input.pfnClear();
}

// The three arguments are passed through unchanged. False means that no script is running on
// account of this call, either because the entry is missing or because it refused.
bool GameFlowHooks::StartInputScript(const uint8_t* pData, uint32_t uSize, uint32_t uPart)
{
    return g_Input.pfnStartInputScript && g_Input.pfnStartInputScript(pData, uSize, uPart);
}

bool GameFlowHooks::StartFrontEndScript(const uint8_t* pData, uint32_t uSize)
{
    return g_Input.pfnStartFrontEndScript && g_Input.pfnStartFrontEndScript(pData, uSize);
}

void GameFlowHooks::StopInputScript()
{
    if (g_Input.pfnStopInputScript)
        g_Input.pfnStopInputScript();
}

bool GameFlowHooks::IsOnlineMatch()
{
    return g_NetGame.pfnIsOnlineMatch && g_NetGame.pfnIsOnlineMatch();
}

// Here a missing entry means true, the reverse of IsOnlineMatch: with no network game there are no
// rivals to wait for. Writing this with && like its neighbours would leave an offline program
// waiting for ever.
bool GameFlowHooks::HaveRivalsEndedTurns(uint32_t uTurns)
{
    return !g_NetGame.pfnHaveRivalsEndedTurns || g_NetGame.pfnHaveRivalsEndedTurns(uTurns);
}

// True without an entry, because a local match has no spec to receive from a host and is ready at
// once. With an entry, the call may do the receiving itself, so it is meant to be asked again
// until it returns true.
bool GameFlowHooks::IsMatchSpecReady()
{
    return !g_NetGame.pfnRecvMatchSpec || g_NetGame.pfnRecvMatchSpec();
}

void GameFlowHooks::SendMatchSpecIfHost()
{
    if (g_NetGame.pfnSendMatchSpec)
        g_NetGame.pfnSendMatchSpec();
}

// kOnlineRun_None is the answer when no online unit is installed, so the flow carries on as in a
// run without online play.
int32_t GameFlowHooks::StepOnlineRun()
{
    return g_NetGame.pfnStepOnlineRun ? g_NetGame.pfnStepOnlineRun() : kOnlineRun_None;
}

void GameFlowHooks::OnlineRunLevelLoaded()
{
    if (g_NetGame.pfnOnlineRunLevelLoaded)
        g_NetGame.pfnOnlineRunLevelLoaded();
}

void GameFlowHooks::FinishOnlineRun()
{
    if (g_NetGame.pfnFinishOnlineRun)
        g_NetGame.pfnFinishOnlineRun();
}

// The entry is tested once up front because it is called up to three times; the calls stop at the
// first key found down.
bool GameFlowHooks::IsSkipKeyDown()
{
    if (!g_Input.pfnIsActionDown)
        return false;
    return g_Input.pfnIsActionDown("Space") || g_Input.pfnIsActionDown("Escape") || g_Input.pfnIsActionDown("Return");
}

// Escape also satisfies IsSkipKeyDown, so one press can answer both questions, while B counts as
// cancel alone. The brackets keep the null test in front of both calls.
bool GameFlowHooks::IsCancelDown()
{
    return g_Input.pfnIsActionDown && (g_Input.pfnIsActionDown("Escape") || g_Input.pfnIsActionDown("B"));
}

void GameFlowHooks::OnStep(const char* pszStepName)
{
    LogInfo(pszStepName, nullptr);
}

uint32_t GameFlowHooks::GetMilliseconds()
{
    return QorGetMilliseconds();
}

// The path is logged before the load starts, so the log names the bundle even when the load fails
// or does not return. The result goes back to the caller, and a failure is not logged here.
HRESULT GameFlowHooks::LoadBundle(const char* pszPath)
{
    LogInfo("load bundle", pszPath);
    return QorHelp::GrmLoadBundle(pszPath);
}

HRESULT GameFlowHooks::UnloadBundle(const char* pszPath)
{
    LogInfo("unload bundle", pszPath);
    return QorHelp::GrmUnloadBundle(pszPath);
}

void GameFlowHooks::SetScreenClear(bool bOn, const float* pRgba)
{
    if (IXRenderManager* pRenderer = GetRenderer())
        pRenderer->SetClearColour(bOn, pRgba);
}

void GameFlowHooks::SetRenderStateValue(float fValue)
{
    if (IXRenderManager* pRenderer = GetRenderer())
        pRenderer->SetRenderStateValue(fValue);
}

// Renders within the call and does not wait for the next graphical update, so a step can put a
// picture on screen before it begins long work.
void GameFlowHooks::DrawFrameNow()
{
    if (IXRenderManager* pRenderer = GetRenderer())
        pRenderer->Render(0);
}

// Without a renderer there is nothing to compile, and this counts as success so that a run without
// graphics is not stopped.
HRESULT GameFlowHooks::CompileShaderLibrary()
{
    IXRenderManager* pRenderer = GetRenderer();
    return pRenderer ? pRenderer->CompileShaderProgramLibrary() : S_OK;
}

// Any earlier text is released first, so calling this twice does not leak a reference. If the
// instance cannot be made, m_pDebugText stays null and the program runs without the text.
void GameFlowHooks::CreateDebugText()
{
    ReleaseDebugText();
    QorPtr<XTextInstance> pText;
    if (XFAILED(::GrmCreateInstance("Font", pText, "PostProcess:DebugText", false)) || !pText)
        return;
    pText->SetText("                                ");
    pText->SetColour(XColor4ub{255, 255, 255, 255});
    pText->SetScale(XVector3f{15.0f, 15.0f, 1.0f}, true);
    GameApp* pApp = GameApp::Get();
    // The text is placed 30 units in from the right edge of the display width: at a width of 1280
    // its x is 1250. The position is worked out once, so a later change of resolution does not
    // move it.
    const float fRight = pApp ? static_cast<float>(pApp->GetDisplaySettings().uWidth) : 0.0f;
    pText->SetPosition(XVector3f{fRight - 30.0f, 28.0f, 0.0f}, true);
    // The member is a raw pointer, so it takes a reference of its own; without the AddRef the
    // instance could be gone once the local pText lets go at the end of the function.
    m_pDebugText = pText.Get();
    m_pDebugText->AddRef();
}

// Gives back the reference taken in CreateDebugText. Clearing the pointer makes a second call
// harmless, which CreateDebugText relies on when it calls this first.
void GameFlowHooks::ReleaseDebugText()
{
    if (m_pDebugText)
        m_pDebugText->Release();
    m_pDebugText = nullptr;
}

void GameFlowHooks::ResetSkylight()
{
    ThemeMan::ResetSkylight();
}

// pRgba must point to four floats, red first; they are read here without a null test. The same
// holds for CreateWaterColourUniform.
void GameFlowHooks::CreateShadowColourUniform(const float* pRgba)
{
    ThemeMan::CreateShadowColourUniform(pRgba[0], pRgba[1], pRgba[2], pRgba[3]);
}

void GameFlowHooks::CreateWaterColourUniform(const float* pRgba)
{
    ThemeMan::CreateWaterColourUniform(pRgba[0], pRgba[1], pRgba[2], pRgba[3]);
}

void GameFlowHooks::StartAnalyticsIfMissing()
{
    // The application starts the null manager when it has none.
    if (GameApp* pApp = GameApp::Get())
        pApp->GetAnalyticsManager();
}

// Does nothing when there is no application or no analytics manager, so callers need not check
// first. RecordPlay is built the same way.
void GameFlowHooks::RecordView()
{
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogView();
}

void GameFlowHooks::RecordPlay()
{
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogPlay();
}

// The casts keep the fraction: 1920 by 1080 gives about 1.78, where whole-number division would
// give 1. Without an application the answer is 4:3, and a height of 0 gives 1.0 and avoids a
// division by zero.
float GameFlowHooks::GetAspect()
{
    GameApp* pApp = GameApp::Get();
    if (!pApp)
        return 4.0f / 3.0f;
    const XDisplaySettings settings = pApp->GetDisplaySettings();
    return settings.uHeight ? static_cast<float>(settings.uWidth) / static_cast<float>(settings.uHeight) : 1.0f;
}

void GameFlowHooks::StopApplication()
{
    if (GameApp* pApp = GameApp::Get())
        pApp->Quit();
}

// The online unit answers the flow's network game.
QOR_SEAM_ENTRIES(GameFlowNetGame, g_NetGame, pfnIsOnlineMatch, pfnRecvMatchSpec, pfnSendMatchSpec, pfnStepOnlineRun,
                 pfnOnlineRunLevelLoaded, pfnFinishOnlineRun, pfnHaveRivalsEndedTurns)
