#include "grubs/frontend/ScreenTitleHandler.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/LoadedSettings.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/World/ShadowMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/RendererOptions.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/PlayableIntroHelper.h"
#include "qorhelp/IXCamera.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XSystemInfo.h"
#include "xmath/XMatrix.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"
#include "sound/IXAudioManager.h"

ScreenTitleHandler* ScreenTitleHandler::c_pTheInstance = nullptr;

namespace
{
constexpr float kStepMs = 33.0f;
constexpr float kMainMenuSeconds = 1.5f;
const float c_afInitialOffset[3] = {0.0f, -256.0f, 0.0f};
const float c_afApproachEnd[3] = {0.0f, -64.0f, 0.0f};
const float c_afLeaveEnd[3] = {0.0f, 5.0f, 0.0f};
// The shadow light, from the camera's position.
const float c_afLightOffset[3] = {-209.0f, -42.0f, -230.0f};
const float c_afLightTargetOffset[3] = {192.0f, 707.0f, 2.0f};
constexpr const char* kCameraMesh = "BackgroundTitle";
constexpr const char* kCameraMeshLayers = "Main:GuiBackground,ForegroundShadow:Shadow";
constexpr const char* kCameraLayer = "Main:GuiBackground";
// The front end's background camera (the GUI camera's index).
constexpr uint32_t kBackgroundCamera = 2;

template <class T> void Drop(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

int64_t WallClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The graphical stream: the drift's ends are looks, never simulated state.
uint32_t g_uDrift = 0x2545F491u;
float GraphicalRandom()
{
    g_uDrift ^= g_uDrift << 13;
    g_uDrift ^= g_uDrift >> 17;
    g_uDrift ^= g_uDrift << 5;
    return static_cast<float>(g_uDrift & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

// The server's time: null asks the platform's services (the ticket sent
// at sign-in).
ScreenTitleHandler::Links g_Links{&WallClock, nullptr, &GraphicalRandom, nullptr};

bool ReadSwitch(const char* pszKey, bool bDefault)
{
    bool bValue = bDefault;
    if (const Script::Datum* pOptions = GameOptions::GetRoot())
        if (XFAILED(Script::ToBool(pOptions, pszKey, &bValue)))
            bValue = bDefault;
    return bValue;
}

bool HasText(const char* pszKey)
{
    const char* pszText = nullptr;
    const Script::Datum* pOptions = GameOptions::GetRoot();
    return pOptions && XSUCCEEDED(Script::AsText(pOptions, pszKey, &pszText)) && pszText && *pszText;
}

bool IsActivePeep(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps && (UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active) != 0;
}

void Log(const char* pszText)
{
    QorPrintf("Title: %s\n", pszText);
}
} // namespace

void ScreenTitleHandler::SetLinks(const Links& links)
{
    g_Links.pfnLocalTime = links.pfnLocalTime ? links.pfnLocalTime : &WallClock;
    g_Links.pfnServerTime = links.pfnServerTime;
    g_Links.pfnRandom = links.pfnRandom ? links.pfnRandom : &GraphicalRandom;
    g_Links.pfnAnalytics = links.pfnAnalytics;
}

ScreenTitleHandler::ScreenTitleHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenTitleHandler::OnTitleEvent);
    SetUp();
}

ScreenTitleHandler::~ScreenTitleHandler()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (m_bObserving)
        if (GameState* pState = GameState::GetInstance())
            pState->RemoveObserver(&ScreenTitleHandler::OnGameStateChanged);
    // A title left any other way than for the main menu (a stack reset, a
    // screen pushed over it) gives the foreground back.
    // (Not once the front end has left: the foreground is gone then, and
    // showing it would make its pieces again after their release.)
    if (m_bForegroundHidden && FeIsActive())
        FeShowForeground();
    ReleaseCamera();
    c_pTheInstance = nullptr;
}

FeBaseScreenHandler* ScreenTitleHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    // One title at a time: a second (a stack reset while one lives) is a
    // plain screen.
    if (c_pTheInstance)
        return new FeBaseScreenHandler(parent, screenId);
    return new ScreenTitleHandler(parent, screenId);
}

bool ScreenTitleHandler::OnTitleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    FeBaseScreenHandler* pHandler = pItem ? FromUserData(pItem->GetUserData()) : nullptr;
    if (!pHandler)
        return false;
    if (pHandler != c_pTheInstance)
        return pHandler->HandleEvent(pItem, pEvent);
    return c_pTheInstance->HandleTitleEvent(pItem, pEvent);
}

bool ScreenTitleHandler::HandleTitleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == Gui::kGuiEvent_Pump)
        Frame();
    // Leaving for another screen: the foreground comes in with it.
    if (pEvent->GetType() == 33 && m_bForegroundHidden)
    {
        m_bForegroundHidden = false;
        FeShowForeground();
    }
    // The pump too goes on to the common handling (event 2 deletes this).
    return HandleEvent(pItem, pEvent);
}

void ScreenTitleHandler::SetUp()
{
    m_uLogoStep = 0;
    m_bIntroSceneSet = false;
    m_State = kState_WaitForServices;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    for (float& f : m_afExtraOffset)
        f = 0.0f;

    m_bSkipStart = ReadSwitch("?ScriptEditor", false) || (ReadSwitch("?AutoExec", false) && HasText("?Level")) ||
                   GameFlow::IsViewAtStartAsked();

    Gui::TextItem title(m_Screen.FindItem("Start.Title"));
    title.SetTextId(Gui::Hash::Of("Gui.Title.StartEnter"));
    m_TitleColour = title.GetColour();
    if (title.IsValid())
        title->ModifyFlags(0, Gui::kBaseFlag_Visible);
    if (m_Screen.IsValid())
        m_Screen->ModifyFlags(0, Gui::kBaseFlag_Visible);

    // The players start again from nobody: discovery waits for a press.
    m_Peep = kInvalidPeep;
    UserMan::Term();
    UserMan::Init();
    // A run that skips the press (the script editor, a level played at
    // once) claims its player without discovery: discovery would hold every
    // free slot for a press nobody makes, and the match's own players would
    // find none.
    if (m_bSkipStart || XFAILED(UserMan::EnterDiscovery()))
        m_Peep = UserMan::AddPeep();

    for (int i = 0; i < 3; ++i)
    {
        m_afOffset[i] = c_afInitialOffset[i];
        m_afVelocity[i] = 0.0f;
        m_afEndOffset[i] = c_afApproachEnd[i];
        m_afLookAt[i] = 0.0f;
    }
    // The smoke's layers take the front end's own background camera: they
    // are set up before the title's camera takes the scenery's layer.
    if (SmokeEffect* pSmoke = SmokeEffect::GetInstance())
    {
        pSmoke->SetupLayers(true);
        pSmoke->LoadWaveTexture(true);
        pSmoke->AttachToRenderer();
    }
    SetUpCamera();
    m_uPulseFrame = 0;
    m_Camera = kCamera_Approach;
    if (!m_bForegroundHidden)
        FeHideForeground();
    m_bForegroundHidden = true;
    SetUpScenery();
}

void ScreenTitleHandler::SetUpCamera()
{
    // The base: the background camera moved back by 160.
    GameApp* pApp = GameApp::Get();
    IXCamera* pBackground = pApp ? pApp->GetCamera(kBackgroundCamera) : nullptr;
    for (int i = 0; i < 3; ++i)
        m_afBasePos[i] = m_afBaseTarget[i] = 0.0f;
    if (pBackground)
    {
        const XVector3f& position = pBackground->GetPosition();
        const XVector3f& target = pBackground->GetTarget();
        m_afBasePos[0] = position.x, m_afBasePos[1] = position.y, m_afBasePos[2] = position.z;
        m_afBaseTarget[0] = target.x, m_afBaseTarget[1] = target.y, m_afBaseTarget[2] = target.z;
    }
    m_afBasePos[2] -= 160.0f;
    if (!pApp || !pBackground)
        return;
    // The camera node replaces any earlier one; the layer draws through a
    // camera of the title's own, with the background camera's lens.
    Drop(m_pCamera);
    QorPtr<XMeshInstance> pMesh;
    const HRESULT hr = GrmCreateInstance<XMeshInstance>(kCameraMesh, pMesh, kCameraMeshLayers, false);
    if (QOR_CHECK(XSUCCEEDED(hr) && pMesh, "((HRESULT)(Result) >= 0)"))
    {
        m_pCamera = pMesh.Get();
        m_pCamera->AddRef();
    }
    if (!m_pView)
        if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
            QorQueryInterface(pUnknown, &m_pView);
    if (!m_pView)
        return;
    m_pView->SetFrustum(pBackground->GetFrustum());
    m_pView->SetUp(0.0f, 1.0f, 0.0f);
    // The getter hands out the layer's own pointer: the title holds a
    // reference of its own until it gives the camera back.
    if (!m_pLayerCamera)
    {
        m_pLayerCamera = pApp->GetRenderLayerCamera(kCameraLayer);
        if (m_pLayerCamera)
            m_pLayerCamera->AddRef();
    }
    pApp->SetRenderLayerCamera(kCameraLayer, m_pView);
    ApplyCamera();
}

void ScreenTitleHandler::ReleaseCamera()
{
    if (m_pView)
        if (GameApp* pApp = GameApp::Get())
            pApp->SetRenderLayerCamera(kCameraLayer, m_pLayerCamera);
    Drop(m_pLayerCamera);
    Drop(m_pView);
    Drop(m_pCamera);
}

XMeshInstance* ScreenTitleHandler::GetCamera() const
{
    if (m_pCamera)
        m_pCamera->AddRef();
    return m_pCamera;
}

void ScreenTitleHandler::SetUpScenery()
{
    if (ShadowMan* pShadow = ShadowMan::GetInstance())
        pShadow->SetupFromLayers(kCameraLayer, "PostProcess:GuiForeground2");
    FeApplyTitleDof();
    if (GameApp::Get())
        ThemeMan::BindThemeImage("Skylight_RandomLandscape", "ThemeSkylight");
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
    {
        IXSoundInstance* pMusic = pSound->GetMusicInstance();
        const bool bPaused = pMusic && pMusic->IsPaused();
        pSound->SetMusic(SoundResourceMan::kFrontEndMusicGroup, "Fendle/Music/Frontend");
        if (!bPaused)
            pSound->StartMusic();
    }
}

void ScreenTitleHandler::SetCameraOffset(const float afOffset[3])
{
    for (int i = 0; i < 3; ++i)
        m_afExtraOffset[i] = afOffset[i];
}

void ScreenTitleHandler::Frame()
{
    // A match asked for meanwhile (a scripted or online run) leaves the
    // front end at once: the title gives up its way out and the interface
    // it holds, which the flow's way out takes next.
    const GameState* pGameState = GameState::GetInstance();
    if (pGameState && pGameState->IsPending() && m_State == kState_Leaving)
    {
        m_State = kState_Idle;
        m_Camera = kCamera_Still;
        if (g_UiLock)
            Platform::UnlockUi();
    }
    if (m_State != kState_Idle)
    {
        switch (m_State)
        {
        case kState_WaitForServices:
            WaitForServices();
            break;
        case kState_WaitForStart:
            WaitForStart();
            break;
        case kState_WaitForPortal:
            WaitForPortal();
            break;
        case kState_WaitForStorage:
            WaitForStorage();
            break;
        case kState_WaitForSave:
            WaitForSave();
            break;
        case kState_Leaving:
            Leaving();
            break;
        case kState_BackFromIntro:
            if (!FeIsFading())
            {
                m_State = kState_Idle;
                GoToMainMenu();
            }
            break;
        case kState_Idle:
            break;
        }
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
    }
    switch (m_Camera)
    {
    case kCamera_Approach:
        CameraApproach();
        break;
    case kCamera_Drift:
        CameraDrift();
        break;
    case kCamera_Leave:
        CameraLeave();
        break;
    case kCamera_Still:
        break;
    }
    StepLogo();
}

// ---------------------------------------------------------------- states

void ScreenTitleHandler::WaitForServices()
{
    if (Platform::GetMatron().GetResult() == XPlatform::kResult_Running &&
        Platform::GetBridge().GetResult() == XPlatform::kResult_Running)
        m_State = kState_WaitForStart;
}

void ScreenTitleHandler::WaitForStart()
{
    if (Platform::GetBridge().GetResult() != XPlatform::kResult_Running)
    {
        m_State = kState_WaitForServices;
        return;
    }
    GameState* pState = GameState::GetInstance();
    if (pState && pState->GetCurrent() != kGameState_FrontEnd)
        return;
    if (!IsActivePeep(m_Peep))
    {
        m_Peep = UserMan::DiscoverUser();
        if (m_Peep == kInvalidPeep)
            return;
    }
    Log("start pressed");
    UserMan::ClearInactivePeeps();
    // The local platform binds no login to a device: the portal opens with
    // no login and the first gamer it lists signs in.
    if (!Platform::GetPortal().IsValid())
        Platform::OpenPortal({});
    m_State = kState_WaitForPortal;
}

void ScreenTitleHandler::ResetPlayers()
{
    m_Peep = kInvalidPeep;
    m_Gamer = XPlatform::Gamer();
    UserMan::Term();
    UserMan::Init();
    if (XFAILED(UserMan::EnterDiscovery()))
        m_Peep = UserMan::AddPeep();
}

void ScreenTitleHandler::WaitForPortal()
{
    const XPlatform::Result result = Platform::GetPortal().GetResult();
    if (result == XPlatform::kResult_Pending)
        return;
    if (result == XPlatform::kResult_Running)
    {
        m_State = kState_WaitForStorage;
        return;
    }
    ResetPlayers();
    m_State = kState_WaitForServices;
}

void ScreenTitleHandler::WaitForStorage()
{
    const XPlatform::Result result = Platform::GetStorage().GetResult();
    if (result == XPlatform::kResult_Pending)
        return;
    if (result != XPlatform::kResult_Running)
    {
        m_State = kState_WaitForServices;
        return;
    }
    // A sign-in that finds no gamer waits for the services again rather
    // than going on as nobody.
    m_State = SignIn() ? kState_WaitForSave : kState_WaitForServices;
}

bool ScreenTitleHandler::SignIn()
{
    const XtsVector<XPlatform::Gamer> gamers = Platform::GetPortal().GetGamers();
    XPlatform::Gamer gamer;
    for (const XPlatform::Gamer& candidate : gamers)
        if (candidate.IsValid())
        {
            gamer = candidate;
            break;
        }
    if (!gamer.IsValid())
    {
        Log("no gamer to sign in");
        return false;
    }
    m_Gamer = gamer;
    UserMan::SetPeepGamer(m_Peep, XPlatform::Handle<XPlatform::GamerImpl>(gamer.Get()));
    UserMan::SetMainPeep(m_Peep);

    // The gamer's data: the sign-in watcher of the player data gives every
    // gamer the portal lists his data and loads it; a gamer it has not met
    // yet gets his here, under the same switches.
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
    {
        // Data the watcher loaded before this player had a peep reached
        // nothing that belongs to a local player (his user schemes): it is
        // applied again now that he has one. A load still running applies
        // it once more when it ends.
        if (pSaves->IsRegistered(gamer.GetCode()))
            LoadedSettings::Apply(gamer);
        else
        {
            pSaves->InitialiseGamerData(gamer);
            if (ReadSwitch("?ForceSaveOnBoot", false))
                pSaves->TriggerSaveGameOnBoot(gamer);
            else if (ReadSwitch("?AutoLoad", true))
                pSaves->TriggerLoadGame(gamer, true);
        }
    }

    PresenceHelper::SetMode(1);
    Platform::SetNamedValue("FrontEndArea", "FrontEndGeneral");
    PresenceHelper::Publish(gamer);
    // The usage report's global hour is the services' clock, asked now and
    // answered while the save is waited for.
    m_TimeRequest = XPlatform::Gopher();
    if (Platform::GetMatron().IsValid() && Platform::GetPortal().IsValid())
    {
        XPlatform::Docket page = Platform::GetMatron().CreateDocket("ServerTimeReq");
        m_TimeRequest = Platform::GetPortal().Send(page);
    }

    Gui::TextItem title(m_Screen.FindItem("Start.Title"));
    if (title.IsValid())
        title->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    m_nWaitFrames = 2;
    Log("signed in");
    return true;
}

void ScreenTitleHandler::WaitForSave()
{
    if (Platform::GetPortal().GetResult() != XPlatform::kResult_Running)
    {
        Gui::TextItem title(m_Screen.FindItem("Start.Title"));
        if (title.IsValid())
            title->ModifyFlags(0, Gui::kBaseFlag_Visible);
        ResetPlayers();
        m_State = kState_WaitForServices;
        return;
    }
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    if ((pSaves && !pSaves->IsIdle()) || Platform::IsPlatformDialogUp() ||
        m_TimeRequest.GetResult() == XPlatform::kResult_Pending)
        return;
    if (--m_nWaitFrames >= 1)
        return;
    // No way out of the title while a match is asked for: the flow leaves.
    const GameState* pGameState = GameState::GetInstance();
    if (pGameState && pGameState->IsPending())
        return;
    QOR_CHECK(!g_UiLock, "!g_UiLock");
    Platform::LockUi();
    ReportUsage();
    BeginLeave();
    m_State = kState_Leaving;
}

void ScreenTitleHandler::Leaving()
{
    if (Platform::GetPortal().GetResult() != XPlatform::kResult_Running)
        m_State = kState_WaitForServices;
}

std::string ScreenTitleHandler::FormatPlayHour(int32_t nHour, int32_t nMinute)
{
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%02d:00", nHour + (nMinute >= 30 ? 1 : 0));
    return szText;
}

std::vector<std::pair<std::string, std::string>> ScreenTitleHandler::TakeNewSystemSpec(uint64_t uGamer,
                                                                                       const char* pszKey,
                                                                                       const char* pszValue)
{
    // Only a value that is there and differs from the stored one is
    // reported, and then stored: an unchanged machine is reported once.
    if (!pszKey || !pszValue || !*pszValue || SaveGameHelper::GetSystemSpec(uGamer, pszKey) == pszValue)
        return {};
    SaveGameHelper::SetSystemSpec(uGamer, pszKey, pszValue);
    return {{pszValue, std::string("PC_") + pszKey}};
}

std::string ScreenTitleHandler::GraphicsCardText()
{
    const GameApp* pApp = GameApp::Get();
    const GFXRendererOptions::RendererOptions* pOptions = pApp ? pApp->GetRendererOptions() : nullptr;
    return pOptions ? JoinCardTexts(pOptions->GetVendor(), pOptions->GetRenderer()) : std::string();
}

std::string ScreenTitleHandler::JoinCardTexts(const char* pszFirst, const char* pszSecond)
{
    const std::string first = pszFirst ? pszFirst : "", second = pszSecond ? pszSecond : "";
    if (first.empty() || second.empty())
        return first + second;
    return first + " " + second;
}

bool ScreenTitleHandler::ServerTime(int64_t* pnSeconds) const
{
    if (g_Links.pfnServerTime)
    {
        *pnSeconds = g_Links.pfnServerTime();
        return true;
    }
    // The services' answer: one "ServerTime" with its seconds since 1970.
    uint64_t uTime = 0;
    if (m_TimeRequest.GetResult() != XPlatform::kResult_Success || m_TimeRequest.GetLength() == 0)
        return false;
    XPlatform::Docket answer;
    answer = m_TimeRequest.GetAnswer(0);
    if (!answer.GetUint64("Time", uTime) || uTime > static_cast<uint64_t>(INT64_MAX))
        return false;
    *pnSeconds = static_cast<int64_t>(uTime);
    return true;
}

void ScreenTitleHandler::ReportUsage()
{
    IXAnalyticsManager* pAnalytics = g_Links.pfnAnalytics ? g_Links.pfnAnalytics()
                                     : GameApp::Get()    ? GameApp::Get()->GetAnalyticsManager()
                                                         : nullptr;
    const uint64_t uGamer = m_Gamer.IsValid() ? m_Gamer.GetCode() : 0;
    // The machine's values, reported when new or changed.
    const XString os = QorGetOsVersionString(), cpu = QorGetCpuBrandString();
    char szRam[16];
    std::snprintf(szRam, sizeof(szRam), "%d", QorGetTotalRamGB());
    const std::string card = GraphicsCardText();
    const struct
    {
        const char* pszKey;
        const char* pszValue;
    } specs[] = {{"OS", os}, {"CPU", cpu}, {"TotalRamGB", szRam}, {"GfxCard", card.c_str()}};
    if (m_Gamer.IsValid())
        for (const auto& entry : specs)
            for (const auto& report : TakeNewSystemSpec(uGamer, entry.pszKey, entry.pszValue))
                if (pAnalytics)
                    pAnalytics->LogCustom(report.first.c_str(), report.second.c_str(), false);
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    if (!pAnalytics)
        return;
    const time_t local = static_cast<time_t>(g_Links.pfnLocalTime());
    struct tm localTm = {};
    if (localtime_r(&local, &localTm))
        pAnalytics->LogCustom(FormatPlayHour(localTm.tm_hour, localTm.tm_min).c_str(), "LocalPlayTime", false);
    int64_t nServer = 0;
    if (ServerTime(&nServer))
    {
        const time_t server = static_cast<time_t>(nServer);
        struct tm serverTm = {};
        if (gmtime_r(&server, &serverTm))
            pAnalytics->LogCustom(FormatPlayHour(serverTm.tm_hour, serverTm.tm_min).c_str(), "GlobalPlayTime", false);
    }
    pAnalytics->LogCustom("StartPressed", "", false);
}

void ScreenTitleHandler::GoToMainMenu()
{
    if (m_bForegroundHidden)
        FeShowForeground();
    m_bForegroundHidden = false;
    const int32_t nUser = UserMan::MapUserToGui(m_Peep);
    Log("to the main menu");
    FeGotoScreen(Gui::Hash("ScreenMain"), kMainMenuSeconds, nUser >= 0 ? static_cast<uint32_t>(nUser) : 0u);
}

void ScreenTitleHandler::StartIntro()
{
    m_State = kState_Idle;
    // A missing or unreadable intro sends the player to the main menu; the
    // intro stays to be played.
    if (!PlayableIntroHelper::Start(m_Peep))
    {
        Log("the playable intro cannot start");
        GoToMainMenu();
        return;
    }
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_InMatch);
    pState->AddObserver(&ScreenTitleHandler::OnGameStateChanged, this);
    m_bObserving = true;
}

void ScreenTitleHandler::OnGameStateChanged(void* pContext)
{
    auto* pSelf = static_cast<ScreenTitleHandler*>(pContext);
    GameState* pState = GameState::GetInstance();
    if (!pSelf || pSelf != c_pTheInstance || pState->GetCurrent() != kGameState_FrontEnd ||
        pState->GetGoal() != kGameState_FrontEnd)
        return;
    pState->RemoveObserver(&ScreenTitleHandler::OnGameStateChanged);
    pSelf->m_bObserving = false;
    PlayableIntroHelper::Finish(pSelf->m_Peep);
    if (Platform::GetPortal().GetResult() != XPlatform::kResult_Running)
    {
        pSelf->SetUp();
        return;
    }
    // The way back from the match still fades the loading screen out: the
    // main menu's change waits for it, as it would wait for a fade of its
    // own.
    pSelf->m_State = kState_BackFromIntro;
    if (pSelf->m_Screen.IsValid())
        pSelf->m_Screen->RequestPump();
}

// ---------------------------------------------------------------- camera

void ScreenTitleHandler::CameraApproach()
{
    float afStep[3], fLengthSq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        afStep[i] = (m_afEndOffset[i] - m_afOffset[i]) * 3.0f * 0.005f;
        fLengthSq += afStep[i] * afStep[i];
    }
    if (fLengthSq > 0.9216f)
    {
        const float fScale = 0.96f / std::sqrt(fLengthSq);
        for (float& f : afStep)
            f *= fScale;
    }
    float fDistSq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        m_afVelocity[i] = 0.95f * m_afVelocity[i] + 0.05f * afStep[i];
        m_afOffset[i] += m_afVelocity[i];
        const float d = m_afEndOffset[i] - m_afOffset[i];
        fDistSq += d * d;
    }
    if (fDistSq < 0.01f)
    {
        for (int i = 0; i < 3; ++i)
            m_afOffset[i] = m_afEndOffset[i];
        BeginDrift();
    }
    ApplyCamera();
}

void ScreenTitleHandler::BeginDrift()
{
    for (int i = 0; i < 3; ++i)
    {
        m_afStartOffset[i] = m_afOffset[i];
        m_afStartLookAt[i] = m_afLookAt[i];
    }
    const float r0 = g_Links.pfnRandom(), r1 = g_Links.pfnRandom(), r2 = g_Links.pfnRandom(),
                r3 = g_Links.pfnRandom();
    m_afEndLookAt[0] = (2.0f * r1 - 1.0f) * 0.1f * 0.3f;
    m_afEndLookAt[1] = (2.0f * r0 - 1.0f) * 0.1f;
    m_afEndLookAt[2] = 0.0f;
    m_afEndOffset[0] = (2.0f * r3 - 1.0f) * 2.0f;
    m_afEndOffset[1] = (2.0f * r2 - 1.0f) * 2.0f - 64.0f;
    m_afEndOffset[2] = 0.0f;
    m_fMoveFrames = 0.0f;
    m_Camera = kCamera_Drift;
}

void ScreenTitleHandler::CameraDrift()
{
    m_fMoveFrames += 1.0f;
    if (m_fMoveFrames >= static_cast<float>(kDriftFrames))
        BeginDrift();
    const float s = (1.0f - std::cos(m_fMoveFrames * 3.14159265f / static_cast<float>(kDriftFrames))) * 0.5f;
    for (int i = 0; i < 3; ++i)
    {
        m_afOffset[i] = (1.0f - s) * m_afStartOffset[i] + s * m_afEndOffset[i];
        m_afLookAt[i] = (1.0f - s) * m_afStartLookAt[i] + s * m_afEndLookAt[i];
    }
    ApplyCamera();
}

void ScreenTitleHandler::BeginLeave()
{
    for (int i = 0; i < 3; ++i)
    {
        m_afStartOffset[i] = m_afOffset[i];
        m_afStartLookAt[i] = m_afLookAt[i];
        m_afEndOffset[i] = c_afLeaveEnd[i];
        m_afEndLookAt[i] = 0.0f;
        m_afVelocity[i] = 0.0f;
    }
    m_fMoveFrames = 0.0f;
    m_fFadeMs = 0.0f;
    Gui::TextItem title(m_Screen.FindItem("Start.Title"));
    if (title.IsValid())
        title->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    static const float c_afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float c_afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    FeStartFade(c_afBlack, c_afClear, kLeaveFadeMs, "PostProcess:Fade");
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
        pSound->StopMusic();
    m_Camera = kCamera_Leave;
}

void ScreenTitleHandler::CameraLeave()
{
    m_fMoveFrames += 1.0f;
    m_fFadeMs += kStepMs;
    if (m_fMoveFrames < static_cast<float>(kLeaveFrames))
    {
        const float f = m_fMoveFrames / static_cast<float>(kLeaveFrames);
        const float t = f * f;
        for (int i = 0; i < 3; ++i)
        {
            m_afOffset[i] = (1.0f - t) * m_afStartOffset[i] + t * m_afEndOffset[i];
            m_afLookAt[i] = (1.0f - t) * m_afStartLookAt[i] + t * m_afEndLookAt[i];
        }
        ApplyCamera();
        return;
    }
    // The fade's own clock where there is a fade manager, else its length.
    if (FeIsFading() || m_fFadeMs < kLeaveFadeMs)
        return;
    m_Camera = kCamera_Still;
    m_State = kState_Idle;
    ReleaseCamera();
    if (m_Screen.IsValid())
        m_Screen->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    QOR_CHECK(g_UiLock, "g_UiLock");
    Platform::UnlockUi();
    const XPlatform::Gamer gamer = m_Gamer;
    // "/NOPLAYABLEINTRO" (the option "NoPlayableIntro") skips the intro for
    // a player who has not played it; it stays to be played.
    if ((gamer.IsValid() && SaveGameHelper::IsIntroCompleted(gamer.GetCode())) || Platform::IsInviteAccepted() ||
        ReadSwitch("?NoPlayableIntro", false))
        GoToMainMenu();
    else
        StartIntro();
}

Gui::Colour ScreenTitleHandler::PulseColour(const Gui::Colour& base, uint32_t uFrame)
{
    float s = static_cast<float>(uFrame) / 18.5f;
    if (s > 1.0f)
        s = 2.0f - s;
    const float w = s * s;
    Gui::Colour colour;
    colour.a = 255;
    colour.r = static_cast<uint8_t>(w * 255.0f + (1.0f - w) * static_cast<float>(base.r));
    colour.g = static_cast<uint8_t>(w * 255.0f + (1.0f - w) * static_cast<float>(base.g));
    colour.b = static_cast<uint8_t>(w * 255.0f + (1.0f - w) * static_cast<float>(base.b));
    return colour;
}

void ScreenTitleHandler::ApplyCamera()
{
    float afPos[3], afLight[3], afLightTarget[3];
    for (int i = 0; i < 3; ++i)
    {
        afPos[i] = m_afBasePos[i] + m_afOffset[i] + m_afExtraOffset[i];
        afLight[i] = m_afBasePos[i] + m_afOffset[i] + c_afLightOffset[i];
        afLightTarget[i] = m_afBasePos[i] + m_afOffset[i] + c_afLightTargetOffset[i];
    }
    if (m_pCamera)
    {
        m_pCamera->SetPosition(XVector3f{afPos[0], afPos[1], afPos[2]}, true);
        // The node's own place in the mesh, where the data gives it one.
        XMatrix43f node;
        if (XSUCCEEDED(m_pCamera->GetLocatorTransform("Cam", &node)))
            afPos[0] = node.m41, afPos[1] = node.m42, afPos[2] = node.m43;
    }
    if (m_pView)
    {
        m_pView->SetPosition(afPos[0], afPos[1], afPos[2]);
        // The look-at point moves with the camera: the scenery slides
        // under it rather than tilting away.
        m_pView->SetTarget(m_afBaseTarget[0] + m_afOffset[0] + m_afLookAt[0],
                           m_afBaseTarget[1] + m_afOffset[1] + m_afLookAt[1],
                           m_afBaseTarget[2] + m_afOffset[2] + m_afLookAt[2]);
    }
    if (ShadowMan::GetInstance())
        for (IXCamera* pLight : {ShadowMan::GetForegroundLightCamera(), ShadowMan::GetBackgroundLightCamera()})
            if (pLight)
            {
                pLight->SetPosition(afLight[0], afLight[1], afLight[2]);
                pLight->SetTarget(afLightTarget[0], afLightTarget[1], afLightTarget[2]);
            }
    if (++m_uPulseFrame > kPulseFrames - 1)
        m_uPulseFrame = 0;
    Gui::TextItem(m_Screen.FindItem("Start.Title")).SetColour(PulseColour(m_TitleColour, m_uPulseFrame));
    GameState* pState = GameState::GetInstance();
    if (pState && (pState->GetCurrent() == kGameState_InMatch || pState->GetGoal() == kGameState_InMatch))
    {
        m_State = kState_Idle;
        m_Camera = kCamera_Still;
        ReleaseCamera();
    }
}

void ScreenTitleHandler::StepLogo()
{
    Gui::MeshItem logo(Gui::Cast<Gui::MeshItemImpl>(m_Screen.FindItem("Start.Panel").Get()));
    if (!logo.IsValid())
        return;
    // Five frames of rest, then the logo comes in with its sound and idles
    // once it is in.
    if (m_uLogoStep < 5)
        ++m_uLogoStep;
    else if (m_uLogoStep == 5)
    {
        logo.SetAnimation("In", 0, 1.0f);
        FePlaySound("Fendle/Frontend/FE_ZarvikLogo");
        m_uLogoStep = 6;
    }
    else if (m_uLogoStep == 6 && logo.HasAnimationFinished())
    {
        logo.SetAnimation("Idle", 1, 1.0f);
        m_uLogoStep = 7;
    }
    if (m_uLogoStep == 6 && m_Screen.IsValid())
        m_Screen->RequestPump();
}
