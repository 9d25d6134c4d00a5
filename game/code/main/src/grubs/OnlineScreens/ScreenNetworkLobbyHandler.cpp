/*
 * Runs the lobby of a network match, from waiting for the session to coming back after the match.
 * Each pump lets the protocol drain its pages, then runs the dialog step, the sub-state and the
 * countdown step, each a member-function pointer that is null when idle. The sub-states go from
 * Connect to Master or Client, then StartMatch, a wait for the members on the master,
 * WaitMatchStart and InMatch, and back to Master or Client. The protocol asks for teams, settings
 * and redraws through Hooks, and received match data comes back through ApplyMatchData. Teams are
 * kept in g_MatchTeamData, where the index is also the slot number, and by rival in FeOnlineCache.
 * A session that is no longer busy leads to ExitLobby.
 */
#include "grubs/OnlineScreens/ScreenNetworkLobbyHandler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Online/LobbyMatch.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/OnlineScreens/LobbyTeams.h"
#include "grubs/OnlineScreens/OnlinePlatform.h"
#include "grubs/OnlineScreens/OnlineScreensCommon.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/matchsetup/SchemeMapView.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"
#include "script/ScriptToken.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xrm/XResourceInstance.h"
#include "xrm/XTextInstance.h"

using namespace OnlineScreens;

namespace
{
// Picks the value map view of the "RandomMap" button in UpdateItemsFromGameType; the other four
// settings use g_aSettingViews.
constexpr uint32_t kMap_RandomMap = 12;
// The scheme's maps of the four settings, and the random-map switch.
const char* const c_apszSettings[kLobbySetting_Count] = {"Round", "Turn", "Wins", "Teleport", "RandomMap"};
// The position of a name is also the index into m_SlotState and g_MatchTeamData.Teams, so
// reordering these would show and edit the wrong team.
const char* const c_apszSlots[4] = {"PlayerSlot01", "PlayerSlot02", "PlayerSlot03", "PlayerSlot04"};
// The session form each member's network game answers "EnterMatch" with.
constexpr const char* kMatchOpened = "MatchOpened";

// OnEnter hands the buttons pointers to these views, so they stand at file scope and outlive the
// call that fills them. They run in the order of the first four names of c_apszSettings.
SchemeMapView g_aSettingViews[4];

// The lobby built last, or null when there is none.
ScreenNetworkLobbyHandler* g_pInstance = nullptr;
LobbyCountdownView g_DefaultView;
// Never null: SetCountdownView puts the default view back for a null argument, so the lobby calls
// through it without a check.
LobbyCountdownView* g_pView = &g_DefaultView;
// The default view's single text, null while no number is up. The view itself holds no state.
QorPtr<XTextInstance> g_CountdownText;

// Tells whether a rival still counts as being in the session. The empty rival that FindRival
// returns for an unknown code gives false, so a rival that has left and one whose result has ended
// are treated alike.
bool IsPresent(const XPlatform::Rival& rival)
{
    const XPlatform::Result uResult = rival.GetResult();
    return rival.IsValid() && (uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running);
}

// Turns a button's entry index into the value behind it. A null map or an index past the end gives
// 0, which a caller can't tell from an entry whose value is 0.
template <class T>
uint32_t MapValue(const ValueMap<T>* pMap, uint32_t uEntry)
{
    return pMap && uEntry < pMap->GetNumEntries() ? static_cast<uint32_t>(pMap->GetValue(uEntry)) : 0u;
}

// The value of a settings button's entry: the scheme's maps hold bytes
// (teleport an on/off); the random-map switch is the front end's.
uint32_t SettingValue(uint32_t uSetting, uint32_t uEntry)
{
    // Callers loop over c_apszSettings and pass the index as uSetting, so the enumerators must run
    // in the order of that array. The default case serves the fifth setting,
    // kLobbySetting_AutoMap.
    switch (uSetting)
    {
    case kLobbySetting_RoundTime:
        return MapValue(SchemeValueMapping::GetRoundTimeMapping(), uEntry);
    case kLobbySetting_TurnTime:
        return MapValue(SchemeValueMapping::GetTurnTimeMapping(), uEntry);
    case kLobbySetting_Wins:
        return MapValue(SchemeValueMapping::GetRoundsToWinMapping(), uEntry);
    case kLobbySetting_Teleport:
        return MapValue(SchemeValueMapping::GetTeleportInMapping(), uEntry);
    default:
        return MapValue(FeGetOnOffMapping(), uEntry);
    }
}
} // namespace

// --- The countdown's number ---------------------------------------------------------

bool LobbyCountdownView::Create(float fX, float fY)
{
    // Cleared first, so a number left from an earlier countdown goes away and a failed creation
    // doesn't leave the old text in use.
    g_CountdownText = nullptr;
    const HRESULT result = GrmCreateInstance<XTextInstance>("Font", g_CountdownText, "PostProcess:Gui2", false);
    // The result lands in m_bCountdownText, and the lobby only sets the text, scales or releases
    // the view while that flag is true. A failure therefore costs the number on screen, not the
    // countdown itself.
    if (!QOR_CHECK(XSUCCEEDED(result), "((HRESULT)(result) >= 0)") || !QOR_CHECK(g_CountdownText, "the instance is a text"))
        return false;
    g_CountdownText->SetPosition({fX, fY, 0.0f}, false);
    g_CountdownText->SetColour(XColor4ub{255, 255, 255, 64});
    g_CountdownText->SetVisible(true);
    return true;
}

// Widens the string byte by byte, one wide character for each byte. That fits ASCII text such as
// the countdown's digits.
void LobbyCountdownView::SetText(const char* pszUtf8)
{
    if (!g_CountdownText)
        return;
    char16_t aWide[16] = {};
    // Copies at most 15 characters; the sixteenth stays zero and ends the string. Longer text is
    // cut.
    for (uint32_t u = 0; u + 1 < 16 && pszUtf8[u]; ++u)
        aWide[u] = static_cast<unsigned char>(pszUtf8[u]);
    QOR_CHECK(XSUCCEEDED(g_CountdownText->SetWideText(aWide)), "false");
    g_CountdownText->UpdateLayout();
}

void LobbyCountdownView::SetScale(float fScale)
{
    if (g_CountdownText)
        g_CountdownText->SetScale({fScale, fScale, 0.0f}, false);
}

// Can be called again without effect, as it only drops the pointer. SetText and SetScale then do
// nothing until the next Create.
void LobbyCountdownView::Release()
{
    g_CountdownText = nullptr;
}

// --- What the protocol asks of the screen -------------------------------------------

class ScreenNetworkLobbyHandler::Hooks final : public LobbyHooks
{
public:
    // Keeps a reference to the lobby that creates and owns it. The lobby builds it while still
    // under construction, so nothing of the lobby may be used here beyond storing the reference.
    explicit Hooks(ScreenNetworkLobbyHandler& lobby) : m_Lobby(lobby) {}
    void RedrawSlots() override { m_Lobby.RefreshPlayerSlots(); }
    void UpdateTeamInCache(const LobbyTeam& team) override
    {
        // The page's team is converted with the session's present rivals at hand, since the cache
        // works with rival objects while the protocol uses rival codes.
        const UserTeamData record = FromLobbyTeam(team, m_Lobby.Rivals());
        FeOnlineCache::UpdateTeam(&record);
    }
    bool GetCachedTeam(uint64_t uRival, LobbyTeam& team) override
    {
        // A code that has left the session turns into an empty rival for this lookup. When no
        // record is found, the caller's team is left as it was.
        const UserTeamData* pTeam = FeOnlineCache::FindTeam(m_Lobby.FindRival(uRival));
        if (!pTeam)
            return false;
        team = ToLobbyTeam(*pTeam);
        return true;
    }
    uint64_t GetOwnRivalCode() override { return m_Lobby.OwnRivalCode(); }
    void GetMatchSettings(LobbyMatchData& data) override
    {
        // Sends the buttons' entry indices, not the values behind them. ApplyMatchData puts the
        // same indices back with SetEntry, so both ends must have the same value maps. A button
        // the screen lacks leaves its place in aSettings untouched.
        const Scheme scheme = FeOnlineCache::GetScheme();
        data.uMode = static_cast<uint32_t>(FeOnlineCache::GetRoundType());
        data.uSchemeHash = scheme.GetNameHash();
        data.schemeName = static_cast<const char*>(scheme.GetName());
        for (uint32_t u = 0; u < kLobbySetting_Count; ++u)
            if (const FeMultiStateButton* pButton = Option(m_Lobby.m_Screen, c_apszSettings[u]))
                data.aSettings[u] = pButton->GetEntry();
        data.uSlots = UserMatchParameters::GetSessionSlots();
    }
    void GetAdvert(LobbyAdvert& advert) override
    {
        // Unlike the match data, the advert carries the mapped values. For one and the same
        // button, GetMatchSettings gives the entry's index and this gives what SettingValue finds
        // at that index.
        advert.hostName = static_cast<const char*>(GamerOfUser(m_Lobby.m_GuiUser).GetName());
        for (uint32_t u = 0; u < kLobbySetting_Count; ++u)
            if (const FeMultiStateButton* pButton = Option(m_Lobby.m_Screen, c_apszSettings[u]))
                advert.aValues[u] = SettingValue(u, pButton->GetEntry());
    }
    void ApplyMatchData(const LobbyMatchData& data, const Scheme& scheme) override { m_Lobby.ApplyMatchData(data, scheme); }
    void OnRefused(const char* pszForm, const char* pszWhy) override
    {
        QorPrintf("Lobby: a \"%s\" page was refused: %s\n", pszForm, pszWhy);
    }

private:
    ScreenNetworkLobbyHandler& m_Lobby;
};

// --- Construction ---------------------------------------------------------------

ScreenNetworkLobbyHandler::ScreenNetworkLobbyHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId), m_pHooks(std::make_unique<Hooks>(*this))
{
    // Paired with UnlockAll in the destructor, so the lock spans the whole life of the lobby,
    // including the match played from it.
    UserDataCache::LockAll();
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenNetworkLobbyHandler::OnLobbyEvent);
    // The online match generates its landscape.
    RandomLandscape::SetSpanFilePath("");
    g_pInstance = this;
}

ScreenNetworkLobbyHandler::~ScreenNetworkLobbyHandler()
{
    // Another lobby may have registered itself before this one is destroyed; its registration must
    // stay.
    if (g_pInstance == this)
        g_pInstance = nullptr;
    UserMatchParameters::ClearScheme();
    // The match being set up holds the player's own team again.
    UserMatchParameters::ClearTeams();
    // The teams gathered from the session were just cleared, so the local player's team is rebuilt
    // from the stored user data. Without a matching peep or stored data the list stays empty.
    const uint32_t uPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    if (uPeep < UserMan::kMaxPeeps)
        if (const UserStableData* pStable = UserDataCache::PeekByToken(UserDataToken(uPeep, UserDataToken::kNone)))
            AddStableTeam(*pStable, GamerOfUser(m_GuiUser));
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    if (m_bCountdownText)
        g_pView->Release();
    if (m_pPickList)
        m_pPickList->Release();
    // Gives up the logins that InitSession stored.
    UserMan::ReleaseLogins();
    UserDataCache::UnlockAll();
    GetPlatform().EndSessionAndSearch();
    // ResetSchemeForGameType keeps a valid cached scheme, so one left here would carry over into a
    // later lobby in place of the scheme for its game type.
    FeOnlineCache::SetScheme(Scheme());
    // ExitLobby clears m_bNetGameOpen once it has closed the network game, so the flag alone
    // doesn't repeat the exit. LobbyMatch is asked as well, to catch a game that is open while the
    // flag is down.
    if (m_Session && (m_bNetGameOpen || LobbyMatch::IsNetGameOpen()))
        LobbyMatch::Exit(*m_Session);
    // The protocol holds the session: it goes first.
    m_pProtocol.reset();
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenNetworkLobbyHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                       const FeScreenArgument&)
{
    return new ScreenNetworkLobbyHandler(parent, screenId);
}

// Null when no lobby exists, so callers must check.
ScreenNetworkLobbyHandler* ScreenNetworkLobbyHandler::GetInstance()
{
    return g_pInstance;
}

// Replaces the view that draws the number; null brings back the default. Change it only while no
// number is up, because Release goes to whichever view is set at that time.
void ScreenNetworkLobbyHandler::SetCountdownView(LobbyCountdownView* pView)
{
    g_pView = pView ? pView : &g_DefaultView;
}

// The static entry point that the screen calls. It finds the lobby through the item's user data,
// and the dynamic_cast turns another kind of handler into null. In that case, or without an item,
// the event is reported as not handled.
bool ScreenNetworkLobbyHandler::OnLobbyEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenNetworkLobbyHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleLobbyEvent(pItem, pEvent);
}

// --- Session helpers --------------------------------------------------------------

std::vector<XPlatform::Rival> ScreenNetworkLobbyHandler::Rivals() const
{
    // Returns a snapshot by value, empty without a session. It can be walked while the session
    // changes, but it goes out of date, so the sub-states take a new one when the change count
    // moves.
    return m_Session ? m_Session->GetRivals() : std::vector<XPlatform::Rival>();
}

// Searches the present rivals by code. An unknown code gives an invalid rival rather than an
// error, and callers test IsValid or IsPresent.
XPlatform::Rival ScreenNetworkLobbyHandler::FindRival(uint64_t uCode) const
{
    for (const XPlatform::Rival& rival : Rivals())
        if (rival.GetCode() == uCode)
            return rival;
    return XPlatform::Rival();
}

// Returns 0 when the user has no login. ToggleReady and BeginCountdown take 0 to mean that there
// is no rival.
uint64_t ScreenNetworkLobbyHandler::OwnRivalCode() const
{
    const XPlatform::Handle<XPlatform::RivalImpl> login = UserMan::GetLoginByGuiUser(m_GuiUser);
    return login ? XPlatform::Rival(login.Get()).GetCode() : 0;
}

// Pending counts as busy, so a session that is still connecting doesn't throw the player out. A
// missing session, and the empty one OnEnter sets up in its place, are not busy.
bool ScreenNetworkLobbyHandler::IsSessionBusy() const
{
    if (!m_Session)
        return false;
    const XPlatform::Result uResult = m_Session->GetResult();
    return uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running;
}

// False once the session is over, even on the machine that led it, so code meant for the master
// stops together with the session.
bool ScreenNetworkLobbyHandler::IsMaster() const
{
    return IsSessionBusy() && m_Session->IsMaster();
}

// Ranked matches take no invitations. Without a GameState the game counts as not being in a match.
bool ScreenNetworkLobbyHandler::CanInvite() const
{
    const GameState* pState = GameState::GetInstance();
    const int32_t nType = FeOnlineCache::GetGameType();
    return (!pState || pState->GetGoal() != kGameState_InMatch) && (nType == kNetGame_Quick || nType == kNetGame_Unranked);
}

// Asks for the same as CanInvite and also that this machine is the master and no countdown is
// under way. The player card uses it to decide whether other players' teams can be edited.
bool ScreenNetworkLobbyHandler::CanEditSettings() const
{
    const GameState* pState = GameState::GetInstance();
    const int32_t nType = FeOnlineCache::GetGameType();
    return (!pState || pState->GetGoal() != kGameState_InMatch) && !IsCountdownUnderWay() && IsMaster() &&
           (nType == kNetGame_Quick || nType == kNetGame_Unranked);
}

void ScreenNetworkLobbyHandler::ToggleReady(uint64_t uRivalCode)
{
    if (m_pProtocol && uRivalCode)
        m_pProtocol->ToggleReady(uRivalCode);
}

// Sends each team whose rival is on this machine. A team without a valid rival is skipped, which
// is why UpdateSub_Connect gives the local teams their rivals first.
void ScreenNetworkLobbyHandler::SendLocalTeams()
{
    if (!m_pProtocol)
        return;
    for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
    {
        const XPlatform::Rival rival = g_MatchTeamData.Teams[t].GetRival();
        if (rival.IsValid() && rival.IsLocal())
            m_pProtocol->SendTeam(ToLobbyTeam(g_MatchTeamData.Teams[t]));
    }
}

// --- Entry --------------------------------------------------------------------------

void ScreenNetworkLobbyHandler::OnEnter()
{
    m_Session = GetPlatform().GetSession();
    QOR_CHECK(m_Session != nullptr, "Platform::GetConfab().IsValid()");
    // Without a session the lobby runs on an empty one, which is never busy
    // and so leaves at the first pump.
    if (!m_Session)
        m_Session = std::make_shared<ConfabNetSession>(XPlatform::Confab());
    // The protocol works on the session and hooks handed over here, so the session must be settled
    // first, including the empty replacement above. Putting another object in m_Session later
    // would leave the two apart.
    m_pProtocol = std::make_unique<LobbyProtocol>(*m_Session, *m_pHooks);
    GetPlatform().SetFinderCanAdvertise(true);
    BuildNavLinks();
    VoiceChatState::Reset();
    UserMatchParameters::SetRoundType(static_cast<uint32_t>(FeOnlineCache::GetRoundType()));
    UserMatchParameters::SetScheme(FeOnlineCache::GetScheme());
    FeOnlineCache::ResetTeams();
    // A classic match drops the teams gathered before and starts with just the stored team of the
    // player who opened the lobby.
    if (FeOnlineCache::GetRoundType() == kRoundType_Classic)
    {
        UserMatchParameters::ClearTeams();
        const uint32_t uPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
        if (const UserStableData* pStable = UserDataCache::PeekByToken(UserDataToken(uPeep, UserDataToken::kNone)))
            AddStableTeam(*pStable, GamerOfUser(m_GuiUser));
    }
    SetTextKey(m_Screen, "TextSubHeader01",
               FeOnlineCache::GetGameType() == kNetGame_Ranked ? "Gui.Online.Ranked" : "Gui.Online.Unranked");
    // The settings buttons on the scheme's maps.
    const ValueMapBase* apMaps[4] = {SchemeValueMapping::GetRoundTimeMapping(), SchemeValueMapping::GetTurnTimeMapping(),
                                     SchemeValueMapping::GetRoundsToWinMapping(), SchemeValueMapping::GetTeleportInMapping()};
    // Only the four settings kept in the scheme are bound here. "RandomMap" gets its view in
    // UpdateItemsFromGameType, which runs right after.
    for (uint32_t u = 0; u < 4; ++u)
        if (FeMultiStateButton* pButton = Option(m_Screen, c_apszSettings[u]))
        {
            g_aSettingViews[u] = SchemeMapView(apMaps[u]);
            pButton->SetValueMap(&g_aSettingViews[u], 0);
        }
    // Round types run from 0 to 3, so 4 matches none of them. UpdateItemsFromGameType returns
    // early when the type is unchanged, and this makes the call below do its full work even if the
    // lobby is entered again with the same type.
    m_RoundType = 4;
    UpdateItemsFromGameType(UserMatchParameters::GetRoundType());
    ShowSchemeSettings();
    // Everything stays shut until the session runs. ApplyGameTypeSettings then opens these items,
    // and only for the master of an unranked match.
    for (const char* pszItem : {"Wins", "Round", "Turn", "Teleport", "RandomMap", "Scheme"})
        Enable(m_Screen, pszItem, false);
    Show(m_Screen, "Start", false);
    m_pPlayerSetupScreen = nullptr;
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = nullptr;
    m_bPartyInvite = false;
    m_pProtocol->Enter();
    m_bEnteringMatch = false;
    m_bCountdownAsked = false;
    RefreshPlayerSlots();
    const XPlatform::Gamer gamer = GamerOfUser(m_GuiUser);
    if (gamer.IsValid())
    {
        GetPlatform().SetNamedValue("FrontEndArea", "FrontEndMultiplayerLobby");
        PresenceHelper::Publish(gamer);
    }
    // This pump starts the chain. HandleLobbyEvent asks for the next one after each sub-state, so
    // without the request here the lobby would not begin to connect.
    m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_Connect;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    ApplyNavLinks();
}

// --- Events -------------------------------------------------------------------------

bool ScreenNetworkLobbyHandler::HandleLobbyEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Once the lobby is closing, its steps are null and the session may be gone, so only the base
    // handler still sees events.
    if (m_bClosing)
        return HandleEvent(pItem, pEvent);
    const int32_t nType = pEvent->GetType();
    if (nType == kEvent_Pump)
    {
        const XPlatform::Handle<XPlatform::RivalImpl> login = UserMan::GetLoginByGuiUser(m_GuiUser);
        const XPlatform::Rival rival = login ? XPlatform::Rival(login.Get()) : XPlatform::Rival();
        if (rival.IsValid() && rival.GetResult() == XPlatform::kResult_RemoteKicked)
            ExitLobby();
        else if (rival.IsValid() && rival.IsTalking())
        {
            // Logged once for each stretch of talking: the flag goes up at the first pump that
            // hears the player and down again when the talking stops.
            if (!m_bVoiceChatSent)
                GetPlatform().LogAnalytics("VoiceChatSent", "Communication");
            m_bVoiceChatSent = true;
        }
        else
            m_bVoiceChatSent = false;
        if (m_UpdateSub && !m_bClosing)
        {
            // The pages are drained before any step runs, so the dialog step and the sub-state
            // already work with what has just arrived.
            m_pProtocol->DrainAll();
            if (m_UpdateDialog)
                (this->*m_UpdateDialog)();
            // The dialog step can call ExitLobby, which sets m_UpdateSub to null. Going on from
            // there would call through a null pointer.
            if (m_bClosing)
                return HandleEvent(pItem, pEvent);
            (this->*m_UpdateSub)();
            if (m_Screen.IsValid())
                m_Screen->RequestPump();
        }
        // Runs after the sub-state on purpose. ShowCountdown may have set this step in the same
        // pump, and PrepareMatchPlayers may have cleared it.
        if (m_Countdown)
            (this->*m_Countdown)();
        return true;
    }
    if (nType == kEvent_Button)
        for (uint32_t u = 0; u < 4; ++u)
            if (IsFrom(pEvent, c_apszSlots[u]))
            {
                const uint32_t uUser = FeEventUser(pEvent, User());
                const auto* pButton = Gui::Cast<FeTeamButton>(const_cast<Gui::BaseItemImpl*>(FeEventItem(pEvent)));
                // The hover part tells which piece of the button was pressed, such as the ready
                // mark or the chat mark. If the item isn't a team button, kHover_None stands for
                // the button as a whole.
                OnPlayerSlot(pButton ? pButton->GetStatusHover(uUser) : FeTeamButton::kHover_None, u, uUser);
                return true;
            }
    if (nType == kEvent_Input)
    {
        const auto* pInput = pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) ? static_cast<const Gui::InputEventImpl*>(pEvent) : nullptr;
        if (pInput && pInput->GetChannel() == InputSystem::FindChannel("Ready"))
        {
            // Uses the user who sent the event, not the lobby's own user, so each local player
            // switches their own ready mark. The event is consumed even when that user has no
            // login.
            const XPlatform::Handle<XPlatform::RivalImpl> login =
                UserMan::GetLoginByGuiUser(static_cast<int32_t>(FeEventUser(pEvent, User())));
            if (login)
                ToggleReady(XPlatform::Rival(login.Get()).GetCode());
            return true;
        }
    }
    // Handled before the countdown filter below, so closing also works during a countdown. It
    // stops the steps and takes down the number and the dialog, but leaves ending the session to
    // the destructor.
    if (nType == kEvent_Closing)
    {
        m_UpdateSub = nullptr;
        m_UpdateDialog = nullptr;
        m_Countdown = nullptr;
        m_bCountdownAsked = false;
        m_bClosing = true;
        if (m_bCountdownText)
            g_pView->Release();
        m_bCountdownText = false;
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        return true;
    }
    if (IsCountdownUnderWay())
        // During the countdown the slots and the ready channel still act
        // (above); pointer and focus events go on, the rest is swallowed.
        return !(nType == kEvent_PointerA || nType == kEvent_PointerB || nType == kEvent_Focus);
    if (nType == kEvent_Button)
    {
        const uint32_t uUser = FeEventUser(pEvent, User());
        if (IsFrom(pEvent, "Start"))
        {
            // The buttons' entries go into the scheme before the countdown begins, so the scheme
            // holds what the master sees when pressing "Start".
            ReadSettingsIntoScheme();
            BeginCountdown();
        }
        else if (IsFrom(pEvent, "Scheme"))
            OpenSchemePickList(uUser);
        else if (IsFrom(pEvent, "Back"))
            ConfirmLeaveLobby();
        else
            for (const char* pszSetting : c_apszSettings)
                if (IsFrom(pEvent, pszSetting))
                    OnSettingChanged();
        return true;
    }
    if (nType == kEvent_Current)
    {
        FeSetForegroundTargetScale(1.0f);
        return true;
    }
    // Closes the question without running its step, so leaving the screen counts neither as yes
    // nor as no.
    if (nType == kEvent_Left)
    {
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        m_UpdateDialog = nullptr;
        return true;
    }
    if (nType == kEvent_Back)
    {
        // The question only comes up while the game is in the front end and means to stay there.
        // On the way into or out of a match the press is consumed without effect.
        const GameState* pState = GameState::GetInstance();
        if (pState && pState->GetCurrent() == kGameState_FrontEnd && pState->GetGoal() == kGameState_FrontEnd)
            ConfirmLeaveLobby();
        return true;
    }
    return HandleEvent(pItem, pEvent);
}

// --- Sub-states ----------------------------------------------------------------------

void ScreenNetworkLobbyHandler::InitSession()
{
    // The change count is taken as a baseline here, so that the Client and Master steps react only
    // to later changes in who is present.
    m_RivalCounter = m_Session->GetChangeCount();
    // Only the master knows the slot count from the cache. A member starts with 0, which makes
    // RefreshPlayerSlots hide all four slots until ApplyMatchData brings the real number.
    UserMatchParameters::SetSessionSlots(
        IsMaster() ? static_cast<uint8_t>(FeOnlineCache::GetPublicSlots() + FeOnlineCache::GetPrivateSlots()) : 0);
    ApplyGameTypeSettings();
    // ConfabImpl's ducking is the session's own; the lobby asks it through
    // the voice chat state's links.
    std::vector<XPlatform::Handle<XPlatform::RivalImpl>> logins;
    XtsVector<XPlatform::Rival> rivals;
    for (const XPlatform::Rival& rival : Rivals())
    {
        logins.emplace_back(rival.Get());
        rivals.PushBack(rival);
    }
    UserMan::StoreLogins(logins);
    FeOnlineCache::UpdateTeamsFrom(rivals);
    ShowSchemeSettings();
    RefreshPlayerSlots();
}

// Waits while the session is pending, leaves if it has ended, and sets the lobby up once when it
// runs. After that, a different sub-state takes over.
void ScreenNetworkLobbyHandler::UpdateSub_Connect()
{
    if (!IsSessionBusy())
    {
        ExitLobby();
        return;
    }
    if (m_Session->GetResult() != XPlatform::kResult_Running)
        return;
    InitSession();
    // The player's own team belongs to its rival in the session.
    for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
    {
        // Teams made before the session know their gamer but no rival. A local rival with the same
        // gamer code is the same player, so the team takes that rival. Teams that already have a
        // valid rival keep it.
        UserTeamData& team = g_MatchTeamData.Teams[t];
        if (!team.GetRival().IsValid() && team.GetGamer().IsValid())
            for (const XPlatform::Rival& rival : Rivals())
                if (rival.IsLocal() && rival.GetGamer().IsValid() && rival.GetGamer().GetCode() == team.GetGamer().GetCode())
                    team.SetRival(rival);
        FeOnlineCache::UpdateTeam(&team);
    }
    // Must follow the loop above: SendLocalTeams passes over teams without a rival, and the others
    // would never learn of this player's team.
    SendLocalTeams();
    if (IsMaster())
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_Master;
    else
    {
        m_pProtocol->SendEnterReq();
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_Client;
    }
    QorPrintf("Lobby: in the session as %s, %u rival(s)\n", IsMaster() ? "master" : "member",
              static_cast<unsigned>(Rivals().size()));
}

// Watches for this machine becoming the master. It then switches sub-state and returns, so the
// master's work begins with the next pump. If the session has ended, IsMaster is false and
// UpdateLobbyCommon leaves the lobby.
void ScreenNetworkLobbyHandler::UpdateSub_Client()
{
    if (IsMaster())
    {
        ResetSchemeForGameType();
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_Master;
        return;
    }
    const uint32_t uCounter = m_Session ? m_Session->GetChangeCount() : 0;
    if (uCounter != m_RivalCounter)
    {
        XtsVector<XPlatform::Rival> rivals;
        for (const XPlatform::Rival& rival : Rivals())
            rivals.PushBack(rival);
        FeOnlineCache::UpdateTeamsFrom(rivals);
        m_RivalCounter = uCounter;
    }
    UpdateLobbyCommon();
}

// Keeps the team cache in step with the rivals present, sends the match data when something has
// changed, and starts the match when everyone is ready.
void ScreenNetworkLobbyHandler::UpdateSub_Master()
{
    const uint32_t uCounter = m_Session ? m_Session->GetChangeCount() : 0;
    if (uCounter != m_RivalCounter)
    {
        XtsVector<XPlatform::Rival> rivals;
        for (const XPlatform::Rival& rival : Rivals())
            rivals.PushBack(rival);
        FeOnlineCache::UpdateTeamsFrom(rivals);
        m_RivalCounter = uCounter;
        // Whoever came or went, the others need a new set of match data. Marking it dirty makes
        // PumpMaster run below as soon as the session is running.
        m_pProtocol->MarkDirty();
    }
    if (!IsSessionBusy())
    {
        ExitLobby();
        return;
    }
    m_pProtocol->DrainTeamData();
    if (m_pProtocol->IsDirty() && m_Session->GetResult() == XPlatform::kResult_Running && !Rivals().empty())
        m_pProtocol->PumpMaster();
    // With everyone ready the match begins without waiting for "Start" or the rest of a countdown.
    // m_bEnteringMatch stays up until the return from the match, so the following pumps don't send
    // the page again.
    if (!m_bEnteringMatch && AreAllPlayersReady())
    {
        ReadSettingsIntoScheme();
        SendEnterMatch();
    }
    const GameState* pState = GameState::GetInstance();
    const int32_t nType = FeOnlineCache::GetGameType();
    if ((!pState || pState->GetGoal() != kGameState_InMatch) && (nType == kNetGame_Quick || nType == kNetGame_Unranked))
        CheckPartyState();
    UpdateLobbyCommon();
}

bool ScreenNetworkLobbyHandler::AreAllPlayersReady()
{
    // A rival still connected reads Pending or Running (a connected one
    // reads Running): only one that has gone counts no more, ready or not.
    uint32_t uPresent = 0, uReady = 0;
    for (const XPlatform::Rival& rival : Rivals())
        if (IsPresent(rival))
        {
            ++uPresent;
            uReady += m_pProtocol->IsReady(rival.GetCode()) ? 1u : 0u;
        }
    // Needs at least two ready players and nobody present who isn't. With three present and two
    // ready, 2 differs from 3 and the lobby waits; a single player who is ready fails the first
    // test.
    if (uReady < 2 || uReady != uPresent)
        return false;
    // The alliances are brought up to date before the colours are counted. If all teams share one
    // colour there is no opponent, and the match doesn't start however many are ready.
    UserMatchParameters::UpdateAlliances();
    return UserMatchParameters::CountColours() >= 2;
}

// The part that master and members share. The master also moves on through TakeEnterMatch here and
// not directly where it sends the page, so both roles enter the match the same way.
void ScreenNetworkLobbyHandler::UpdateLobbyCommon()
{
    if (!IsSessionBusy())
    {
        ExitLobby();
        return;
    }
    m_pProtocol->DrainMatchData();
    RefreshChatIcons();
    if (m_pProtocol->TakeStartCountdown())
        ShowCountdown();
    // Comes after the countdown page. If both are found in one pump, PrepareMatchPlayers takes
    // down the countdown that was just shown.
    if (m_pProtocol->TakeEnterMatch())
    {
        PrepareMatchPlayers();
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_StartMatch;
    }
}

// Stops the advert and locks the session before the page goes out, so that the set of players is
// fixed when the members begin to prepare.
void ScreenNetworkLobbyHandler::SendEnterMatch()
{
    GetPlatform().SetFinderCanAdvertise(false);
    m_Session->SetLock(true);
    m_bEnteringMatch = true;
    m_pProtocol->SendEnterMatch();
}

// Clears the lobby's screen parts and hands the players over to LobbyMatch. Members run it too, so
// it repeats the advert and lock steps of SendEnterMatch.
void ScreenNetworkLobbyHandler::PrepareMatchPlayers()
{
    GetPlatform().SetFinderCanAdvertise(false);
    m_Session->SetLock(true);
    // If this step stayed set, the countdown would run out later and have the master send the
    // enter-match page a second time.
    m_Countdown = nullptr;
    m_bCountdownAsked = false;
    if (m_bCountdownText)
        g_pView->Release();
    m_bCountdownText = false;
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    m_UpdateDialog = nullptr;
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = nullptr;
    if (m_pPlayerSetupScreen)
        m_pPlayerSetupScreen->GoToLobby();
    m_pPlayerSetupScreen = nullptr;
    // One code for each team, in the order of the teams, so the index into this list is the team's
    // index.
    std::vector<uint64_t> teamRivals;
    for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
        teamRivals.push_back(g_MatchTeamData.Teams[t].GetRival().GetCode());
    LobbyMatch::PrepareMatchPlayers(*m_Session, teamRivals);
    // Answers from an earlier match must not count for this one; the master fills the set again in
    // UpdateSub_WaitMembersOpen.
    m_OpenedDevices.clear();
}

// Holds until the screen transition is over, for instance after a player card was sent back to the
// lobby. Then both roles build the match spec, but members open their network game first and the
// master opens its own once all have answered.
void ScreenNetworkLobbyHandler::UpdateSub_StartMatch()
{
    if (FeIsTransitioning())
        return;
    UserMatchParameters::BuildMatchSpec(true);
    if (IsMaster())
    {
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_WaitMembersOpen;
        return;
    }
    // A member opens its network game at once and tells the master.
    LobbyMatch::StartMatch(m_Session);
    m_bNetGameOpen = true;
    // Sent only after StartMatch has been called, as the page tells the master that this member's
    // game is open.
    XPlatform::Docket opened = m_Session->CreatePage(kMatchOpened);
    QOR_CHECK(opened.IsValid(), "the session knows the form \"MatchOpened\"");
    m_Session->Send(opened);
    QorPrintf("Lobby: the match begins; this member's network game is open\n");
    if (GameState* pState = GameState::GetInstance(); pState && pState->GetGoal() != kGameState_InMatch)
        pState->Request(kGameState_InMatch);
    m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_WaitMatchStart;
}

// Gathers the members' answers and returns until each other device has sent one. The set counts a
// device once even if it answers twice. The device list is read again at each pump, so the wait
// follows the session's current list. The end of the session also breaks the wait.
void ScreenNetworkLobbyHandler::UpdateSub_WaitMembersOpen()
{
    if (!IsSessionBusy())
    {
        ExitLobby();
        return;
    }
    XPlatform::Docket page;
    uint64_t uFrom = 0;
    while (m_Session->Receive(kMatchOpened, page, &uFrom))
        m_OpenedDevices.insert(uFrom);
    std::vector<uint64_t> devices;
    m_Session->GetDeviceCodes(devices);
    for (const uint64_t uDevice : devices)
        if (uDevice != m_Session->GetDeviceCode() && !m_OpenedDevices.count(uDevice))
            return;
    LobbyMatch::StartMatch(m_Session);
    m_bNetGameOpen = true;
    QorPrintf("Lobby: the match begins; every member's network game is open\n");
    if (GameState* pState = GameState::GetInstance(); pState && pState->GetGoal() != kGameState_InMatch)
        pState->Request(kGameState_InMatch);
    m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_WaitMatchStart;
}

// As long as the front end is still the current state, only the loss of the session matters. Once
// the state has changed, the match is reported as started.
void ScreenNetworkLobbyHandler::UpdateSub_WaitMatchStart()
{
    const GameState* pState = GameState::GetInstance();
    if (pState && pState->GetCurrent() == kGameState_FrontEnd)
    {
        if (!IsSessionBusy())
            ExitLobby();
        return;
    }
    LobbyMatch::MatchStarted(*m_Session, FeOnlineCache::GetGameType() == kNetGame_Ranked);
    m_pProtocol->Enter();
    QorPrintf("Lobby: the match runs\n");
    m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_InMatch;
}

// Idle until the front end is the current state again, then turns the lobby back into a place to
// start another match.
void ScreenNetworkLobbyHandler::UpdateSub_InMatch()
{
    const GameState* pState = GameState::GetInstance();
    if (pState && pState->GetCurrent() != kGameState_FrontEnd)
        return;
    // Cleared before MatchOver is asked, so if that returns false, ExitLobby doesn't close the
    // network game itself.
    m_bNetGameOpen = false;
    const bool bRanked = FeOnlineCache::GetGameType() == kNetGame_Ranked;
    if (!LobbyMatch::MatchOver(*m_Session, bRanked))
    {
        ExitLobby();
        return;
    }
    QorPrintf("Lobby: back from the match\n");
    // The front end's scenery was put back while the game still stood in
    // the match, which builds nothing; the lobby is not entered again, so
    // without this it would stand on an empty, unlit scene.
    FeRebuildBackgroundObjects();
    // Must be down before RefreshPlayerSlots runs below, because "Start" stays shut while it is
    // up. It also lets the master's step start the next match.
    m_bEnteringMatch = false;
    XtsVector<XPlatform::Rival> rivals;
    for (const XPlatform::Rival& rival : Rivals())
        rivals.PushBack(rival);
    FeOnlineCache::UpdateTeamsFrom(rivals);
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    // The role is asked again instead of remembered, since the master may have changed during the
    // match. The master marks the data dirty so that members get the lobby's state anew.
    if (IsMaster())
    {
        ResetSchemeForGameType();
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_Master;
        m_pProtocol->MarkDirty();
    }
    else
        m_UpdateSub = &ScreenNetworkLobbyHandler::UpdateSub_Client;
    RefreshPlayerSlots();
    SendLocalTeams();
    Enable(m_Screen, "Back", true);
    ApplyNavLinks();
}

// --- The countdown --------------------------------------------------------------------

void ScreenNetworkLobbyHandler::BeginCountdown()
{
    // Does not start the clock. It shuts the screen and sends the page, and ShowCountdown starts
    // the clock when that page is taken up, on the master too. m_bCountdownAsked covers the time
    // between, so a second press does nothing.
    if (!QOR_CHECK(m_Countdown == nullptr, "m_Countdown == 0") || m_bCountdownAsked)
        return;
    m_bCountdownAsked = true;
    for (const char* pszItem : {"Round", "Turn", "Wins", "Teleport", "RandomMap", "Start", "Scheme", "Back"})
        Enable(m_Screen, pszItem, false);
    GetPlatform().SetFinderCanAdvertise(false);
    m_Session->SetLock(true);
    const uint64_t uOwn = OwnRivalCode();
    // Ready is a toggle, so it is only switched when the player isn't ready yet; otherwise
    // pressing "Start" would take the ready mark away.
    if (uOwn && !m_pProtocol->IsReady(uOwn))
        ToggleReady(uOwn);
    m_pProtocol->SendStartCountdown();
    ApplyNavLinks();
}

void ScreenNetworkLobbyHandler::ShowCountdown()
{
    // A countdown page that arrives while one is running must not push the end further away.
    if (m_Countdown)
        return;
    m_CountdownEnd = Now() + kCountdownMs;
    m_Countdown = &ScreenNetworkLobbyHandler::UpdateCountdown;
    m_bCountdownAsked = false;
    // "Start" stays shut until the countdown is over or cancelled, whatever
    // redraw came before the page.
    if (IsMaster())
        Enable(m_Screen, "Start", false);
    // The view's frame is 480 by 270, y up from its bottom: the number
    // stands low in the middle, between "Back" and "Start".
    m_bCountdownText = g_pView->Create(480.0f * 0.5f, 270.0f * 0.125f);
    // No second count is ever -1, so the first update sees a change, writes the text and sets the
    // starting scale.
    m_CountdownShown = -1;
    // The players at the start are remembered. If one of them goes, the countdown is cancelled;
    // somebody who appears later doesn't affect it.
    m_CountdownRivals = Rivals();
    QorPrintf("Lobby: the countdown runs\n");
}

void ScreenNetworkLobbyHandler::UpdateCountdown()
{
    for (const XPlatform::Rival& captured : m_CountdownRivals)
    {
        const XPlatform::Rival rival = FindRival(captured.GetCode());
        if (!IsPresent(rival))
        {
            CancelCountdown();
            return;
        }
    }
    uint32_t uRemaining = 0;
    const uint32_t uNow = Now();
    // The signed difference stays right when the 32-bit clock wraps. With the end at 0x10 and now
    // at 0xFFFFFFF0, the difference is -32, so the countdown is still running. At exactly the end
    // it is 0, which isn't over yet and leaves 0 ms.
    if (static_cast<int32_t>(uNow - m_CountdownEnd) > 0)
    {
        // Each machine runs its own clock, but only the master's sends the page. Members just take
        // their number down and wait for it.
        if (IsMaster())
            SendEnterMatch();
        m_Countdown = nullptr;
        if (m_bCountdownText)
            g_pView->Release();
        m_bCountdownText = false;
    }
    else
        uRemaining = m_CountdownEnd - uNow;
    // Rounds up, so a number stays for its whole second: 2001 ms shows 3, 2000 ms shows 2, and 0
    // appears only when no time is left.
    const int32_t nSeconds = static_cast<int32_t>(std::ceil(static_cast<double>(uRemaining) / 1000.0));
    if (nSeconds == m_CountdownShown)
    {
        // Each new number starts large and shrinks by a fixed amount at each pump, stopping at 0.
        // The pace depends on the pump rate and not on the time remaining.
        m_CountdownScale -= kCountdownShrink;
        if (m_CountdownScale < 0.0f)
            m_CountdownScale = 0.0f;
    }
    else
    {
        m_CountdownScale = kCountdownScale;
        m_CountdownShown = nSeconds;
        char szText[16];
        std::snprintf(szText, sizeof(szText), "%d", nSeconds);
        if (m_bCountdownText)
            g_pView->SetText(szText);
    }
    if (m_bCountdownText)
        g_pView->SetScale(m_CountdownScale);
}

// Undoes BeginCountdown: the session is unlocked, the advert returns and the items open again. A
// master of an unranked match gets the settings back through ApplyGameTypeSettings. Whether
// "Start" opens is left to RefreshPlayerSlots, which checks the colours as well.
void ScreenNetworkLobbyHandler::CancelCountdown()
{
    m_CountdownEnd = kNoDeadline;
    m_Countdown = nullptr;
    m_bCountdownAsked = false;
    if (m_bCountdownText)
        g_pView->Release();
    m_bCountdownText = false;
    m_CountdownRivals.clear();
    if (m_Session)
        m_Session->SetLock(false);
    GetPlatform().SetFinderCanAdvertise(true);
    ApplyGameTypeSettings();
    Enable(m_Screen, "Back", true);
    ApplyNavLinks();
    QorPrintf("Lobby: the countdown was cancelled\n");
}

// --- Leaving ------------------------------------------------------------------------

void ScreenNetworkLobbyHandler::ConfirmLeaveLobby()
{
    // Only puts the question up, with "No" highlighted, and returns. The answer is read by the
    // dialog step at a later pump. The check keeps a second request from showing the dialog while
    // it is open.
    if (!QOR_CHECK(!m_Dialog.IsActive(), "!m_Dialog.IsActive()"))
        return;
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Common.Warning"), Gui::Text("Gui.Quit.Prompt"),
                  Gui::Text("Gui.Common.Yes"), Gui::Text("Gui.Common.No"), Gui::Text(), true,
                  FeStandardDialog::kHighlight_ButtonB, nullptr, nullptr);
    m_UpdateDialog = &ScreenNetworkLobbyHandler::UpdateDialog_WaitConfirmLeaveLobby;
}

void ScreenNetworkLobbyHandler::UpdateDialog_WaitConfirmLeaveLobby()
{
    // A countdown that begins while the question is open withdraws it, so the player doesn't leave
    // a match about to start by answering late.
    if (IsCountdownUnderWay())
    {
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        m_UpdateDialog = nullptr;
        return;
    }
    if (m_Dialog.IsActive())
        return;
    m_UpdateDialog = nullptr;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        ExitLobby();
        break;
    case FeStandardDialog::kResult_ButtonB:
    case FeStandardDialog::kResult_Cancelled:
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled dialog result in ScreenNetworkLobbyHandler::UdpateSub_WaitConfirmLeaveLobby\"");
        break;
    }
}

// May take more than one call. If a state change or transition is in progress, it ends the session
// but returns with m_UpdateSub still set; a later step that finds the session over calls it again,
// and the change of screen follows then.
void ScreenNetworkLobbyHandler::ExitLobby()
{
    if (!m_bClosing)
        QorPrintf("Lobby: leaving (session %s)\n", IsSessionBusy() ? "busy" : "over");
    if (m_bNetGameOpen)
    {
        // Lowering the flag right after closing the game keeps repeated calls, and the
        // destructor's test of this flag, from closing it twice.
        LobbyMatch::Exit(*m_Session);
        m_bNetGameOpen = false;
    }
    if (m_Screen.IsValid())
        m_Screen->ModifyFlags(Gui::kBaseFlag_Active, 0);
    GetPlatform().EndSessionAndSearch();
    const GameState* pState = GameState::GetInstance();
    if ((pState && pState->IsPending()) || FeIsTransitioning())
        return;
    // Set before the change of screen, so events that arrive from here on go to the base handler
    // and no further step runs.
    m_bClosing = true;
    m_UpdateSub = nullptr;
    m_UpdateDialog = nullptr;
    m_Countdown = nullptr;
    m_bCountdownAsked = false;
    if (m_bCountdownText)
        g_pView->Release();
    m_bCountdownText = false;
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    QorPrintf("Lobby: leaving for the online menu\n");
    FeGotoScreen(Gui::Hash("ScreenOnline"), kSeconds, User());
    for (const XPlatform::Rival& rival : Rivals())
        if (rival.IsLocal() && rival.GetGamer().IsValid())
        {
            PresenceHelper::SetMode(1);
            GetPlatform().SetNamedValue("FrontEndArea", "FrontEndGeneral");
            PresenceHelper::Publish(rival.GetGamer());
        }
}

// --- Slots --------------------------------------------------------------------------

void ScreenNetworkLobbyHandler::ShowChatMarks(const Gui::GridItem& slot, const XPlatform::Rival& rival, bool bTalkingMark)
{
    // At most one of the mute, inactive and active marks is shown. Muted wins; otherwise a voiced
    // rival is active while talking and inactive when silent; a rival that is neither muted nor
    // voiced gets none. Without bTalkingMark a talking rival shows as inactive until
    // RefreshChatIcons runs.
    const bool bMuted = VoiceChatState::IsRivalMuted(rival);
    const bool bVoiced = VoiceChatState::IsRivalVoiced(rival);
    const bool bTalking = bTalkingMark && bVoiced && !bMuted && rival.IsTalking();
    Show(slot, "BoxChatText", false);
    Show(slot, "BoxChatMute", bMuted);
    Show(slot, "BoxChatInactive", !bMuted && bVoiced && !bTalking);
    Show(slot, "BoxChatActive", bTalking);
}

// Redraws the four slots and sets the slot states that OnPlayerSlot acts on, so call it after any
// change to teams, ready marks, slot count or the right to invite.
void ScreenNetworkLobbyHandler::RefreshPlayerSlots()
{
    const uint32_t uSlots = std::min<uint32_t>(UserMatchParameters::GetSessionSlots(), 4);
    for (uint32_t b = 0; b < 4; ++b)
    {
        auto* pButton = Gui::Cast<FeTeamButton>(m_Screen.FindItem(c_apszSlots[b]).Get());
        const Gui::GridItem slot(pButton);
        // The starting value for every slot. A slot whose button is missing or hidden keeps it,
        // and so does a team whose rival is no longer in the session.
        m_SlotState[b] = kLobbySlot_Disabled;
        if (!pButton)
            continue;
        if (b >= uSlots)
        {
            pButton->ModifyFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active, 0);
            continue;
        }
        const UserTeamData* pTeam = b < g_MatchTeamData.NumTeams ? &g_MatchTeamData.Teams[b] : nullptr;
        if (pTeam && pTeam->GetRival().IsValid() && !pTeam->GetName().IsEmpty())
        {
            const XPlatform::Rival rival = FindRival(pTeam->GetRival().GetCode());
            if (rival.IsValid())
            {
                m_SlotState[b] = rival.IsLocal() ? kLobbySlot_Local : kLobbySlot_Remote;
                // The focus goes to the first local player's slot just once. Redraws are frequent,
                // and setting it each time would pull the player back from wherever they had
                // moved.
                if (rival.IsLocal() && !m_bFocusSet)
                {
                    Gui::SetUserFocus(User(), pButton);
                    m_bFocusSet = true;
                }
            }
            FeTeamRecordView view;
            ScreenVsGameSetupHandler::MakeRecordView(b, view);
            FeTeamButton::SetTeam(pButton, view, true, false, -1, false);
            Show(slot, "BoxPadXBG", false);
            Show(slot, "BoxPadX", false);
            Show(slot, "TextReady", true);
            ShowChatMarks(slot, rival, false);
            const bool bReady = m_pProtocol && m_pProtocol->IsReady(rival.GetCode());
            Show(slot, "BoxReadyGreen", bReady);
            Show(slot, "BoxReadyRed", !bReady);
            pButton->ModifyFlags(0, kUsable);
        }
        else
        {
            for (const char* pszMark : {"BoxReadyGreen", "BoxReadyRed", "BoxPadXBG", "BoxPadX", "TextReady", "BoxChatMute",
                                        "BoxChatInactive", "BoxChatActive", "BoxChatText"})
                Show(slot, pszMark, false);
            m_SlotState[b] = kLobbySlot_Open;
            // An empty slot doubles as the invite button. Where inviting isn't possible it stays
            // visible but can be neither pressed nor focused.
            if (CanInvite())
            {
                pButton->ModifyFlags(0, kUsable);
                FeTeamButton::SetEmpty(pButton, Gui::Hash(m_bPartyInvite ? "Gui.Versus.InviteParty" : "Gui.Versus.Invite"));
            }
            else
            {
                pButton->ModifyFlags(Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable, Gui::kBaseFlag_Visible);
                FeTeamButton::SetEmpty(pButton, Gui::Hash("Gui.Versus.Empty"));
            }
        }
    }
    if (IsMaster())
    {
        // The alliances must be current before CountColours decides whether "Start" can be
        // pressed, just as in AreAllPlayersReady.
        UserMatchParameters::UpdateAlliances();
        Show(m_Screen, "Start", true);
        // Shut from the press of "Start" until the match is over: the pages
        // that redraw the slots meanwhile (a ready answer, the match data)
        // must not open it for a second countdown.
        Enable(m_Screen, "Start",
               UserMatchParameters::CountColours() >= 2 && !IsCountdownUnderWay() && !m_bEnteringMatch);
    }
    ApplyNavLinks();
}

// Updates only the chat marks, so it can run at each pump and follow who is talking without
// redrawing whole slots. Both the slot count and the number of teams limit the loop, as either can
// be the smaller.
void ScreenNetworkLobbyHandler::RefreshChatIcons()
{
    const uint32_t uSlots = std::min<uint32_t>(UserMatchParameters::GetSessionSlots(), 4);
    for (uint32_t b = 0; b < uSlots && b < g_MatchTeamData.NumTeams; ++b)
    {
        const XPlatform::Rival rival = FindRival(g_MatchTeamData.Teams[b].GetRival().GetCode());
        if (!rival.IsValid())
            continue;
        ShowChatMarks(Gui::GridItem(m_Screen.FindItem(c_apszSlots[b])), rival, true);
    }
}

void ScreenNetworkLobbyHandler::OnPlayerSlot(int32_t nPart, uint32_t uSlot, uint32_t uUser)
{
    const XPlatform::Handle<XPlatform::RivalImpl> login = UserMan::GetLoginByGuiUser(static_cast<int32_t>(uUser));
    // This is the rival of the user who pressed, not of the slot. On a local slot, ready is
    // therefore switched for the one who pressed.
    const uint64_t uLogin = login ? XPlatform::Rival(login.Get()).GetCode() : 0;
    switch (GetSlotState(uSlot))
    {
    case kLobbySlot_Open:
    {
        QOR_CHECK(CanInvite(), "CanInvite()");
        // The party flag picks the page here as it picked the slot's text in RefreshPlayerSlots,
        // so the button does what it says.
        XPlatform::Docket page = GetPlatform().CreatePage(m_bPartyInvite ? "InviteParty" : "InvitesReq");
        page.SetUint64("GamerCode", GamerOfUser(static_cast<int32_t>(uUser)).GetCode());
        page.SetString("MsgTitleText", Gui::LookupText("XPlatform.InviteTitle"));
        page.SetString("MsgBodyText", Gui::LookupText("XPlatform.InviteBody"));
        GetPlatform().SendToPortal(page);
        break;
    }
    case kLobbySlot_Local:
        if (nPart == FeTeamButton::kHover_Ready)
            ToggleReady(uLogin);
        else if (!m_pProtocol->IsLocked(uLogin))
            OpenPlayerCard(uSlot, uUser);
        break;
    case kLobbySlot_Remote:
        if (nPart == FeTeamButton::kHover_Chat)
        {
            const XPlatform::Rival rival = g_MatchTeamData.Teams[uSlot].GetRival();
            VoiceChatState::SetRivalMuted(rival, !VoiceChatState::IsRivalMuted(rival));
            RefreshChatIcons();
        }
        else
            OpenPlayerCard(uSlot, uUser);
        break;
    case kLobbySlot_Disabled:
        QOR_CHECK(false, "false && \"this slot really should have been disabled\"");
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled slot state in ScreenNetworkLobbyHandler::OnPlayerSlot()\"");
        break;
    }
}

// Opens the card for one slot. Only one card can be open at a time, and m_pPlayerSetupScreen stays
// set until the close callback or another part of the lobby clears it.
void ScreenNetworkLobbyHandler::OpenPlayerCard(uint32_t uSlot, uint32_t uUser)
{
    if (!QOR_CHECK(m_pPlayerSetupScreen == nullptr, "m_pPlayerSetupScreen == 0") || uSlot >= g_MatchTeamData.NumTeams)
        return;
    // The close callback gets only the lobby as its context, so the slot is remembered here.
    m_PlayerCardSlot = static_cast<uint8_t>(uSlot);
    auto* pCard =
        dynamic_cast<ScreenVersusPlayerCardHandler*>(FeGotoScreen(Gui::Hash("ScreenVersusPlayerCard"), kSeconds, uUser));
    if (!pCard)
        return;
    m_pPlayerSetupScreen = pCard;
    pCard->SetupOnline(uSlot, GetSlotState(uSlot) == kLobbySlot_Local, CanEditSettings(), true,
                       FeOnlineCache::GetGameType() == kNetGame_Ranked);
    pCard->AddObserver(&ScreenNetworkLobbyHandler::OnPlayerCardClosed, this);
}

// Passes on what was edited. A local team is sent into the session. Another player's team can only
// be changed by someone allowed to edit the settings, so it goes into the cache and out with the
// next match data.
void ScreenNetworkLobbyHandler::OnPlayerCardClosed(void* pContext)
{
    if (!QOR_CHECK(pContext != nullptr, "Context"))
        return;
    auto* pLobby = static_cast<ScreenNetworkLobbyHandler*>(pContext);
    // Cleared before anything can return, so that the next card can be opened.
    pLobby->m_pPlayerSetupScreen = nullptr;
    const uint32_t uSlot = pLobby->m_PlayerCardSlot;
    const UserTeamData* pTeam = uSlot < g_MatchTeamData.NumTeams ? &g_MatchTeamData.Teams[uSlot] : nullptr;
    if (!QOR_CHECK(pTeam != nullptr, "pTeam"))
        return;
    if (pLobby->GetSlotState(uSlot) == kLobbySlot_Local)
        pLobby->m_pProtocol->SendTeam(ToLobbyTeam(*pTeam));
    else if (pLobby->CanEditSettings())
    {
        FeOnlineCache::UpdateTeam(pTeam);
        pLobby->m_pProtocol->MarkDirty();
    }
    pLobby->RefreshPlayerSlots();
}

// Redraws only when party membership has changed, since the master asks at each pump.
void ScreenNetworkLobbyHandler::CheckPartyState()
{
    const XPlatform::Gamer gamer = GamerOfUser(m_GuiUser);
    const bool bParty = gamer.IsValid() && gamer.IsPartyMember();
    if (bParty != m_bPartyInvite)
    {
        m_bPartyInvite = bParty;
        RefreshPlayerSlots();
    }
}

// --- Settings -----------------------------------------------------------------------

void ScreenNetworkLobbyHandler::ApplyGameTypeSettings()
{
    // Sets the match kind for scoring, where quick and unranked share one value, and opens the
    // settings for the master of an unranked match. It runs again when a member becomes master,
    // which is how the new master gets the buttons.
    switch (FeOnlineCache::GetGameType())
    {
    case kNetGame_Quick:
        ScoreKeeper::SetMatchKind(4);
        break;
    case kNetGame_Ranked:
        ScoreKeeper::SetMatchKind(3);
        break;
    case kNetGame_Unranked:
        if (IsMaster())
            for (const char* pszItem : {"Wins", "Round", "Turn", "Teleport", "RandomMap", "Scheme"})
                Enable(m_Screen, pszItem, true);
        ScoreKeeper::SetMatchKind(4);
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled NetGameType\"");
        break;
    }
    if (IsMaster())
        Show(m_Screen, "Start", true);
    ApplyNavLinks();
}

void ScreenNetworkLobbyHandler::ResetSchemeForGameType()
{
    ApplyGameTypeSettings();
    // A valid scheme is kept, so a member who becomes master goes on with the scheme received
    // through ApplyMatchData. Only an empty cache is filled with the default for the game type.
    if (FeOnlineCache::GetScheme().IsValid())
        return;
    const eRoundType round = static_cast<eRoundType>(FeOnlineCache::GetRoundType());
    switch (FeOnlineCache::GetGameType())
    {
    case kNetGame_Quick:
        FeOnlineCache::SetScheme(SchemeMan::CloneQuickGameScheme(round));
        break;
    case kNetGame_Ranked:
        FeOnlineCache::SetScheme(SchemeMan::CloneRankedGameScheme(round));
        break;
    case kNetGame_Unranked:
        FeOnlineCache::SetScheme(SchemeMan::CloneUnrankedGameScheme(round));
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled Game Type\"");
        break;
    }
}

// Adapts the screen to a round type, and does nothing if the type is the one already shown. That
// way, match data that repeats the type doesn't reset the random-map button.
void ScreenNetworkLobbyHandler::UpdateItemsFromGameType(uint32_t uRoundType)
{
    QorPrintf("   UpdateItemsFromGameType   new %d    old %d \n", static_cast<int>(uRoundType), static_cast<int>(m_RoundType));
    if (static_cast<int32_t>(uRoundType) == m_RoundType)
        return;
    m_RoundType = static_cast<int32_t>(uRoundType);
    const bool bForts = uRoundType == kRoundType_Forts;
    // Entry 1 is the starting choice for an unranked match other than Forts; anything else starts
    // at entry 0. In Forts the button is hidden as well, so that entry stays until match data sets
    // another.
    const uint32_t uEntry = FeOnlineCache::GetGameType() == kNetGame_Unranked && !bForts ? 1u : 0u;
    if (FeMultiStateButton* pRandom = Option(m_Screen, "RandomMap"))
    {
        pRandom->SetValueMap(FeGetValueMapView(kMap_RandomMap), 0);
        pRandom->SetEntry(uEntry);
    }
    UserMatchParameters::SetRandomMap(SettingValue(kLobbySetting_AutoMap, uEntry) != 0);
    static const char* const c_apszHeaders[] = {"Gui.DeathMatch.Header", "Gui.Reduz.Header", "Gui.Racing.Header",
                                                "Gui.Classic.Header"};
    if (uRoundType < 4)
        SetTextKey(m_Screen, "TextHeader", c_apszHeaders[uRoundType]);
    else
        QOR_CHECK(false, "false && \"unhandled scheme type in ScreenVsGameSetupHandler\"");
    Show(m_Screen, "TextSubHeader02", !bForts);
    Show(m_Screen, "RandomMap", !bForts);
    ApplyNavLinks();
}

// Shows the scheme on the buttons, the reverse of ReadSettingsIntoScheme. The values and maps must
// follow the order of c_apszSettings. Without a valid scheme the four buttons keep their entries,
// but the random-map switch is still set, as it isn't part of the scheme.
void ScreenNetworkLobbyHandler::ShowSchemeSettings()
{
    const Scheme& scheme = UserMatchParameters::GetScheme();
    const uint8_t auValues[3] = {scheme.GetRoundTime(), scheme.GetTurnTime(), scheme.GetRoundsToWin()};
    const ValueMap<uint8_t>* apMaps[3] = {SchemeValueMapping::GetRoundTimeMapping(), SchemeValueMapping::GetTurnTimeMapping(),
                                          SchemeValueMapping::GetRoundsToWinMapping()};
    if (scheme.IsValid())
    {
        for (uint32_t u = 0; u < 3; ++u)
            if (FeMultiStateButton* pButton = Option(m_Screen, c_apszSettings[u]))
                pButton->SetEntry(EntryOf(apMaps[u], auValues[u]));
        if (FeMultiStateButton* pButton = Option(m_Screen, "Teleport"))
            pButton->SetEntry(EntryOf(SchemeValueMapping::GetTeleportInMapping(), scheme.GetTeleportIn()));
    }
    if (FeMultiStateButton* pButton = Option(m_Screen, "RandomMap"))
        pButton->SetEntry(EntryOf(FeGetOnOffMapping(), UserMatchParameters::GetRandomMap()));
    SetText(m_Screen, "Scheme.TextDescriptive", Gui::LookupText(scheme.GetName()));
}

// Edits a copy and stores it back as a whole. A button the screen lacks leaves its field as the
// scheme had it.
void ScreenNetworkLobbyHandler::ReadSettingsIntoScheme()
{
    Scheme scheme = UserMatchParameters::GetScheme();
    if (scheme.IsValid())
    {
        const FeMultiStateButton* apButtons[kLobbySetting_Count];
        for (uint32_t u = 0; u < kLobbySetting_Count; ++u)
            apButtons[u] = Option(m_Screen, c_apszSettings[u]);
        if (apButtons[kLobbySetting_Wins])
            scheme.SetRoundsToWin(static_cast<uint8_t>(SettingValue(kLobbySetting_Wins, apButtons[kLobbySetting_Wins]->GetEntry())));
        if (apButtons[kLobbySetting_RoundTime])
            scheme.SetRoundTime(static_cast<uint8_t>(SettingValue(kLobbySetting_RoundTime, apButtons[kLobbySetting_RoundTime]->GetEntry())));
        if (apButtons[kLobbySetting_TurnTime])
            scheme.SetTurnTime(static_cast<uint8_t>(SettingValue(kLobbySetting_TurnTime, apButtons[kLobbySetting_TurnTime]->GetEntry())));
        if (apButtons[kLobbySetting_Teleport])
            scheme.SetTeleportIn(SettingValue(kLobbySetting_Teleport, apButtons[kLobbySetting_Teleport]->GetEntry()) != 0);
        UserMatchParameters::SetScheme(scheme);
    }
    if (const FeMultiStateButton* pRandom = Option(m_Screen, "RandomMap"))
        UserMatchParameters::SetRandomMap(SettingValue(kLobbySetting_AutoMap, pRandom->GetEntry()) != 0);
}

// Compares what the screen shows with the stored scheme. The name comes first, because two schemes
// can have equal values under different names. Without a valid scheme it reports no difference, so
// nothing is sent.
bool ScreenNetworkLobbyHandler::SettingsDifferFromScheme()
{
    const Scheme& scheme = UserMatchParameters::GetScheme();
    if (!QOR_CHECK(scheme.IsValid(), "pScheme->IsValid()"))
        return false;
    const Gui::TextItemImpl* pText = Gui::Cast<Gui::TextItemImpl>(m_Screen.FindItem("Scheme.TextDescriptive").Get());
    const char* pszShown = pText && pText->GetText().Get() ? pText->GetText().Get() : "";
    if (std::strcmp(pszShown, Gui::LookupText(scheme.GetName())) != 0)
        return true;
    // Must be in the order of c_apszSettings. The two switches are turned into 1 or 0 to be
    // comparable with the mapped values.
    const uint32_t auScheme[kLobbySetting_Count] = {scheme.GetRoundTime(), scheme.GetTurnTime(), scheme.GetRoundsToWin(),
                                                    scheme.GetTeleportIn() ? 1u : 0u,
                                                    UserMatchParameters::GetRandomMap() ? 1u : 0u};
    for (uint32_t u = 0; u < kLobbySetting_Count; ++u)
        if (const FeMultiStateButton* pButton = Option(m_Screen, c_apszSettings[u]))
            if (SettingValue(u, pButton->GetEntry()) != auScheme[u])
                return true;
    return false;
}

// The players said ready to the old settings, so their marks are dropped and the new ones go out.
// The scheme itself isn't written here; ReadSettingsIntoScheme does that later.
void ScreenNetworkLobbyHandler::OnSettingChanged()
{
    if (SettingsDifferFromScheme())
    {
        m_pProtocol->ResetReady();
        m_pProtocol->MarkDirty();
    }
}

void ScreenNetworkLobbyHandler::OpenSchemePickList(uint32_t uUser)
{
    QOR_CHECK(FeOnlineCache::GetGameType() == kNetGame_Unranked, "FeOnlineCache::GetGameType() == kNetGame_Unranked");
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = new FePickList(Gui::Hash("ScreenPickListLeft"), uUser);
    // The lobby holds its own reference. Every place that drops the list calls Release, and a list
    // left from before is released above.
    m_pPickList->AddRef();
    const eRoundType round = static_cast<eRoundType>(m_RoundType < 4 ? m_RoundType : 0);
    // The scheme's index is stored as the entry's value and comes back in OnSchemePicked, which
    // looks the scheme up with the same round type.
    for (uint32_t u = 0; u < SchemeMan::GetNumSchemes(round); ++u)
        m_pPickList->AddEnabledEntry(Gui::Text(Gui::LookupText(SchemeMan::GetSchemeName(round, u))), Gui::Text(), u, 0);
    m_pPickList->AddObserver(&ScreenNetworkLobbyHandler::OnSchemePicked, this);
    m_pPickList->Open();
}

void ScreenNetworkLobbyHandler::OnSchemePicked(uint32_t uValue, uint32_t, int32_t nResult, void* pContext)
{
    auto* pLobby = static_cast<ScreenNetworkLobbyHandler*>(pContext);
    if (!QOR_CHECK(pLobby != nullptr, "Context"))
        return;
    // Done before the result is looked at, so the list is also let go when it closes without a
    // choice.
    if (pLobby->m_pPickList)
        pLobby->m_pPickList->Release();
    pLobby->m_pPickList = nullptr;
    if (nResult != 1)
        return;
    const eRoundType round = static_cast<eRoundType>(pLobby->m_RoundType < 4 ? pLobby->m_RoundType : 0);
    const Scheme scheme = SchemeMan::GetScheme(round, uValue);
    FeOnlineCache::SetScheme(scheme);
    UserMatchParameters::SetScheme(scheme);
    // Has to come before ShowSchemeSettings. At this point the screen still shows the previous
    // scheme, so a real change is noticed; once the buttons are updated the two would agree and
    // the ready marks would stay.
    if (pLobby->SettingsDifferFromScheme())
    {
        pLobby->m_pProtocol->ResetReady();
        pLobby->m_pProtocol->MarkDirty();
    }
    pLobby->ShowSchemeSettings();
}

// Takes over a complete set of match data: scheme, round type, settings, slots and teams. The
// steps build on each other, so their order matters.
void ScreenNetworkLobbyHandler::ApplyMatchData(const LobbyMatchData& data, const Scheme& scheme)
{
    FeOnlineCache::SetScheme(scheme);
    UserMatchParameters::SetScheme(scheme);
    FeOnlineCache::SetRoundType(static_cast<int32_t>(data.uMode));
    // A member sees the scheme's name only if the hash is set and isn't that of "UserScheme";
    // otherwise the text says it is a custom scheme. The master always sees the name.
    const bool bOwnName = IsMaster() || (data.uSchemeHash != 0 && data.uSchemeHash != Script::Token::CalcHash("UserScheme"));
    if (bOwnName)
        SetText(m_Screen, "Scheme.TextDescriptive",
                Gui::LookupText(scheme.IsValid() ? static_cast<const char*>(scheme.GetName()) : data.schemeName.c_str()));
    else
        SetTextKey(m_Screen, "Scheme.TextDescriptive", "Gui.Custom");
    // Must run before the entries are set: a new round type gives the random-map button a new view
    // and a starting entry, which would overwrite the one received.
    UpdateItemsFromGameType(data.uMode);
    for (uint32_t u = 0; u < kLobbySetting_Count; ++u)
        if (FeMultiStateButton* pButton = Option(m_Screen, c_apszSettings[u]))
            pButton->SetEntry(data.aSettings[u]);
    UserMatchParameters::SetSessionSlots(static_cast<uint8_t>(std::min<uint32_t>(data.uSlots, 4)));
    // The teams are rebuilt in the order of the page, which is then the slot order, so machines
    // that apply the same page show the same slots.
    UserMatchParameters::ClearTeams();
    VoiceChatState::PruneRivals();
    const std::vector<XPlatform::Rival> rivals = Rivals();
    for (const LobbyTeam& lobbyTeam : data.teams)
    {
        const UserTeamData team = FromLobbyTeam(lobbyTeam, rivals);
        FeOnlineCache::UpdateTeam(&team);
        UserMatchParameters::AddGamerTeam(team.GetRival().GetGamer(), team);
        // Voice is switched on only for rivals that don't have it yet, so repeated pages leave the
        // others alone.
        if (team.GetRival().IsValid() && !VoiceChatState::IsRivalEnabled(team.GetRival()))
            VoiceChatState::EnableRival(team.GetRival());
    }
    // An open card whose rival no longer has a slot is forgotten, so the lobby can open another.
    if (m_pPlayerSetupScreen && !m_pPlayerSetupScreen->FindRivalSlot())
        m_pPlayerSetupScreen = nullptr;
    // Comes last because it reads the buttons. The scheme handed in may differ from the entries
    // just set, and this brings the stored scheme in line with what the screen shows.
    ReadSettingsIntoScheme();
}

// --- Navigation -----------------------------------------------------------------------

void ScreenNetworkLobbyHandler::BuildNavLinks()
{
    // Cleared first, as OnEnter can run more than once on the same lobby and the rows should not
    // pile up.
    m_NavLinks.Clear();
    using Row = GuiNavLinks::Row;
    // Each row names an item and then four lists of items to move to. The first two lead up and
    // down the column, the third from the slots across to the settings, the fourth from the
    // settings across to the slots. The lists are long because settings and slots can be shut or
    // hidden: a member, for example, has no setting open. A new item needs its own row and a place
    // in its neighbours' lists.
    static const Row c_aRows[] = {
        {"Scheme",
         {},
         {"Round", "Turn", "Wins", "Teleport", "RandomMap", "Back", "PlayerSlot02", "PlayerSlot03", "PlayerSlot04", "Start"},
         {},
         {"PlayerSlot01", "Start"}},
        {"Round",
         {"Scheme", "PlayerSlot01"},
         {"Turn", "Wins", "Teleport", "RandomMap", "Back", "PlayerSlot03", "PlayerSlot04", "Start"},
         {},
         {"PlayerSlot02", "PlayerSlot01", "Start"}},
        {"Turn",
         {"Round", "Scheme", "PlayerSlot01"},
         {"Wins", "Teleport", "RandomMap", "Back", "PlayerSlot03", "PlayerSlot04", "Start"},
         {},
         {"PlayerSlot02", "PlayerSlot01", "Start"}},
        {"Wins",
         {"Turn", "Round", "Scheme", "PlayerSlot02", "PlayerSlot01"},
         {"Teleport", "RandomMap", "Back", "PlayerSlot03", "PlayerSlot04", "Start"},
         {},
         {"PlayerSlot02", "PlayerSlot01", "Start"}},
        {"Teleport",
         {"Wins", "Turn", "Round", "Scheme", "PlayerSlot02", "PlayerSlot01"},
         {"RandomMap", "Back", "PlayerSlot04", "Start"},
         {},
         {"PlayerSlot03", "PlayerSlot02", "Start", "PlayerSlot01"}},
        {"RandomMap",
         {"Teleport", "Wins", "Turn", "Round", "Scheme", "PlayerSlot03", "PlayerSlot02", "PlayerSlot01"},
         {"Back", "Start"},
         {},
         {"PlayerSlot04", "PlayerSlot03", "Start", "PlayerSlot02", "PlayerSlot01"}},
        {"PlayerSlot01",
         {},
         {"PlayerSlot02", "Start", "Round", "Turn", "Wins", "Teleport", "RandomMap", "Back"},
         {"Scheme", "Round", "Turn", "Wins", "Teleport", "RandomMap", "Back"},
         {}},
        {"PlayerSlot02",
         {"PlayerSlot01"},
         {"PlayerSlot03", "Start", "Wins", "Teleport", "RandomMap", "Back"},
         {"Round", "Turn", "Wins", "Teleport", "Scheme", "RandomMap", "Back"},
         {}},
        {"PlayerSlot03",
         {"PlayerSlot02"},
         {"PlayerSlot04", "Start", "RandomMap", "Back"},
         {"Teleport", "Wins", "Turn", "RandomMap", "Back", "Round", "Scheme"},
         {}},
        {"PlayerSlot04", {"PlayerSlot03"}, {"Start", "Back"}, {"RandomMap", "Back", "Teleport", "Wins", "Turn", "Round"}, {}},
        {"Back",
         {"RandomMap", "Teleport", "Wins", "Turn", "Round", "Scheme", "PlayerSlot04", "PlayerSlot03", "PlayerSlot02",
          "PlayerSlot01"},
         {},
         {},
         {"Start", "PlayerSlot04", "PlayerSlot03", "PlayerSlot02", "PlayerSlot01"}},
        {"Start",
         {"PlayerSlot04", "PlayerSlot03", "PlayerSlot02", "PlayerSlot01", "RandomMap", "Teleport", "Wins", "Turn", "Round",
          "Scheme"},
         {},
         {"Back", "RandomMap", "Teleport", "Wins", "Turn", "Round", "Scheme"},
         {}},
    };
    m_NavLinks.AddRows(c_aRows);
}

// Called after items are shown, hidden, opened or shut, so that the links are worked out for the
// screen as it now stands. It does nothing if the screen isn't a form.
void ScreenNetworkLobbyHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}
