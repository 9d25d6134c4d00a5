#include "grubs/frontend/ScreenTitleHandler.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/LoadedSettings.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/PlayableIntroHelper.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XSystemInfo.h"
#include "xplatform/Impl/GamerImpl.h"

ScreenTitleHandler* ScreenTitleHandler::c_pTheInstance = nullptr;

namespace
{
constexpr float kStepMs = 33.0f;
constexpr float kMainMenuSeconds = 1.5f;
const float c_afInitialOffset[3] = {0.0f, -256.0f, 0.0f};
const float c_afApproachEnd[3] = {0.0f, -64.0f, 0.0f};
const float c_afLeaveEnd[3] = {0.0f, 5.0f, 0.0f};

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

ScreenTitleHandler::Links g_Links{&WallClock, &WallClock, &GraphicalRandom};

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
    g_Links.pfnServerTime = links.pfnServerTime ? links.pfnServerTime : &WallClock;
    g_Links.pfnRandom = links.pfnRandom ? links.pfnRandom : &GraphicalRandom;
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

    m_bSkipStart = ReadSwitch("?ScriptEditor", false) || (ReadSwitch("?AutoExec", false) && HasText("?Level"));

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
        m_afBasePos[i] = 0.0f;
        m_afOffset[i] = c_afInitialOffset[i];
        m_afVelocity[i] = 0.0f;
        m_afEndOffset[i] = c_afApproachEnd[i];
        m_afLookAt[i] = 0.0f;
    }
    m_afBasePos[2] -= 160.0f;
    m_uPulseFrame = 0;
    m_Camera = kCamera_Approach;
    if (!m_bForegroundHidden)
        FeHideForeground();
    m_bForegroundHidden = true;
    FeApplyTitleDof();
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
    if ((pSaves && !pSaves->IsIdle()) || Platform::IsPlatformDialogUp())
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

void ScreenTitleHandler::ReportUsage()
{
    IXAnalyticsManager* pAnalytics = GameApp::Get() ? GameApp::Get()->GetAnalyticsManager() : nullptr;
    const uint64_t uGamer = m_Gamer.IsValid() ? m_Gamer.GetCode() : 0;
    // The machine's values, reported when new or changed.
    const XString os = QorGetOsVersionString(), cpu = QorGetCpuBrandString();
    char szRam[16];
    std::snprintf(szRam, sizeof(szRam), "%d", QorGetTotalRamGB());
    const struct
    {
        const char* pszKey;
        const char* pszValue;
    } specs[] = {{"OS", os}, {"CPU", cpu}, {"TotalRamGB", szRam}};
    for (const auto& entry : specs)
    {
        if (!entry.pszValue || !*entry.pszValue || !m_Gamer.IsValid())
            continue;
        if (SaveGameHelper::GetSystemSpec(uGamer, entry.pszKey) == entry.pszValue)
            continue;
        const std::string group = std::string("PC_") + entry.pszKey;
        if (pAnalytics)
            pAnalytics->LogCustom(entry.pszValue, group.c_str(), false);
        SaveGameHelper::SetSystemSpec(uGamer, entry.pszKey, entry.pszValue);
    }
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    if (!pAnalytics)
        return;
    const time_t local = static_cast<time_t>(g_Links.pfnLocalTime());
    struct tm localTm = {};
    if (localtime_r(&local, &localTm))
        pAnalytics->LogCustom(FormatPlayHour(localTm.tm_hour, localTm.tm_min).c_str(), "LocalPlayTime", false);
    const time_t server = static_cast<time_t>(g_Links.pfnServerTime());
    struct tm serverTm = {};
    if (gmtime_r(&server, &serverTm))
        pAnalytics->LogCustom(FormatPlayHour(serverTm.tm_hour, serverTm.tm_min).c_str(), "GlobalPlayTime", false);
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
    if (Platform::GetPortal().GetResult() == XPlatform::kResult_Running)
        pSelf->GoToMainMenu();
    else
        pSelf->SetUp();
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
    if (m_Screen.IsValid())
        m_Screen->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    QOR_CHECK(g_UiLock, "g_UiLock");
    Platform::UnlockUi();
    const XPlatform::Gamer gamer = m_Gamer;
    if ((gamer.IsValid() && SaveGameHelper::IsIntroCompleted(gamer.GetCode())) || Platform::IsInviteAccepted())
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
    if (++m_uPulseFrame > kPulseFrames - 1)
        m_uPulseFrame = 0;
    Gui::TextItem(m_Screen.FindItem("Start.Title")).SetColour(PulseColour(m_TitleColour, m_uPulseFrame));
    GameState* pState = GameState::GetInstance();
    if (pState && (pState->GetCurrent() == kGameState_InMatch || pState->GetGoal() == kGameState_InMatch))
    {
        m_State = kState_Idle;
        m_Camera = kCamera_Still;
    }
}

void ScreenTitleHandler::StepLogo()
{
    Gui::BaseItem logo = m_Screen.FindItem("Start.Panel");
    if (!logo.IsValid())
        return;
    if (m_uLogoStep < 5)
        ++m_uLogoStep;
    else if (m_uLogoStep == 5)
    {
        m_uLogoStep = 6;
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
    }
    else if (m_uLogoStep == 6)
        m_uLogoStep = 7;
}
