// The online lobby "ScreenNetworkGameLobby": the players of an online
// session meet here before a match. It shows the four player slots (team,
// ready mark, voice marks) and the match settings, keeps every member in
// step through the lobby protocol (LobbyProtocol.h), runs the 30-second
// start countdown, hands the session to the network game when the match
// begins and stays while the match is played; afterwards a quick or
// unranked game comes back to the lobby, a ranked one (a kick, a lost
// session, a confirmed leave) goes to the online menu.
//
// The match starts once every member's network game is open: the master
// sends "EnterMatch", each member opens its network game and answers
// "MatchOpened", and the master opens its own and sends the match spec only
// when every other machine has answered (a network game opened later would
// drop a match spec that arrived before it).
//
// Everything runs in the screen's pump (GUI events on the main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Online/LobbyProtocol.h"
#include "grubs/frontend/FeScreenHandler.h"

class FePickList;
class ScreenVersusPlayerCardHandler;
struct FeScreenArgument;

// Where the countdown's number is drawn (a text instance of the resource
// "Font" in "PostProcess:Gui2" by default; tests install a recorder).
class LobbyCountdownView
{
public:
    virtual ~LobbyCountdownView() = default;
    virtual bool Create(float fX, float fY);
    virtual void SetText(const char* pszUtf8);
    virtual void SetScale(float fScale);
    virtual void Release();
};

class ScreenNetworkLobbyHandler : public FeBaseScreenHandler
{
public:
    enum SlotState : int32_t
    {
        kLobbySlot_Open = 0,
        kLobbySlot_Local = 1,
        kLobbySlot_Remote = 2,
        kLobbySlot_Disabled = 3,
    };
    static constexpr uint32_t kCountdownMs = 30000;
    static constexpr float kCountdownScale = 60.0f;
    static constexpr float kCountdownShrink = 2.0f;
    static constexpr uint32_t kNoDeadline = 0xFFFFFFFFu;

    ScreenNetworkLobbyHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenNetworkLobbyHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnLobbyEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // The lobby on top of the stack, or null.
    static ScreenNetworkLobbyHandler* GetInstance();
    static void SetCountdownView(LobbyCountdownView* pView);

    void OnEnter() override;
    bool HandleLobbyEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The predicates of the lobby.
    bool IsMaster() const;
    bool IsSessionBusy() const;
    bool CanInvite() const;
    bool CanEditSettings() const;
    bool AreAllPlayersReady();

    // The sub-states, one run at each pump.
    void UpdateSub_Connect();
    void UpdateSub_Client();
    void UpdateSub_Master();
    void UpdateSub_StartMatch();
    void UpdateSub_WaitMembersOpen();
    void UpdateSub_WaitMatchStart();
    void UpdateSub_InMatch();
    void UpdateLobbyCommon();
    void UpdateDialog_WaitConfirmLeaveLobby();

    // The countdown.
    void BeginCountdown();
    void ShowCountdown();
    void UpdateCountdown();
    void CancelCountdown();
    bool IsCountingDown() const { return m_Countdown != nullptr; }
    // Counting down, or asked to by this machine's "Start".
    bool IsCountdownUnderWay() const { return m_Countdown != nullptr || m_bCountdownAsked; }
    int32_t GetCountdownShown() const { return m_CountdownShown; }
    float GetCountdownScale() const { return m_CountdownScale; }

    // Entering and leaving.
    void SendEnterMatch();
    void PrepareMatchPlayers();
    void ConfirmLeaveLobby();
    void ExitLobby();

    // The slots and the settings.
    void RefreshPlayerSlots();
    void RefreshChatIcons();
    void OnPlayerSlot(int32_t nPart, uint32_t uSlot, uint32_t uUser);
    void OpenPlayerCard(uint32_t uSlot, uint32_t uUser);
    static void OnPlayerCardClosed(void* pContext);
    void CheckPartyState();
    void ApplyGameTypeSettings();
    void ResetSchemeForGameType();
    void UpdateItemsFromGameType(uint32_t uRoundType);
    void ShowSchemeSettings();
    void ReadSettingsIntoScheme();
    bool SettingsDifferFromScheme();
    void OnSettingChanged();
    void OpenSchemePickList(uint32_t uUser);
    static void OnSchemePicked(uint32_t uValue, uint32_t uValue2, int32_t nResult, void* pContext);
    void BuildNavLinks();
    void ApplyNavLinks() const;
    // Ready or not for the local rival (the ready request of the protocol).
    void ToggleReady(uint64_t uRivalCode);

    using Sub = void (ScreenNetworkLobbyHandler::*)();
    Sub GetUpdateSub() const { return m_UpdateSub; }
    LobbyProtocol* GetProtocol() const { return m_pProtocol.get(); }
    int32_t GetSlotState(uint32_t uSlot) const { return uSlot < 4 ? m_SlotState[uSlot] : kLobbySlot_Disabled; }
    bool IsNetGameOpen() const { return m_bNetGameOpen; }
    bool IsClosing() const { return m_bClosing; }
    const FeStandardDialog& GetDialog() const { return m_Dialog; }
    ScreenVersusPlayerCardHandler* GetPlayerCard() const { return m_pPlayerSetupScreen; }
    uint32_t GetRoundType() const { return static_cast<uint32_t>(m_RoundType); }

private:
    class Hooks;
    friend class Hooks;

    std::vector<XPlatform::Rival> Rivals() const;
    XPlatform::Rival FindRival(uint64_t uCode) const;
    uint64_t OwnRivalCode() const;
    void SendLocalTeams();
    void InitSession();
    void ShowChatMarks(const Gui::GridItem& slot, const XPlatform::Rival& rival, bool bTalkingMark);
    void ApplyMatchData(const LobbyMatchData& data, const Scheme& scheme);
    uint32_t User() const { return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser); }

    std::shared_ptr<const NetSession> m_Session;
    std::unique_ptr<Hooks> m_pHooks;
    std::unique_ptr<LobbyProtocol> m_pProtocol;
    bool m_bEnteringMatch = false;
    std::vector<XPlatform::Rival> m_CountdownRivals;
    uint32_t m_RivalCounter = 0;
    int32_t m_RoundType = 4;
    int32_t m_SlotState[4] = {kLobbySlot_Disabled, kLobbySlot_Disabled, kLobbySlot_Disabled, kLobbySlot_Disabled};
    uint32_t m_CountdownEnd = kNoDeadline;
    float m_CountdownScale = 0.0f;
    int32_t m_CountdownShown = -1;
    bool m_bFocusSet = false;
    Sub m_UpdateSub = nullptr;
    Sub m_UpdateDialog = nullptr;
    Sub m_Countdown = nullptr;
    // "Start" was pressed and the master's own "StartCountdown" is still on
    // its way back through the session, which may hand over other pages
    // first (the answer to the host's own ready request among them): the
    // lobby already stands as in the countdown, so that no redraw in
    // between opens "Start" or the settings again.
    bool m_bCountdownAsked = false;
    uint8_t m_PlayerCardSlot = 0;
    FePickList* m_pPickList = nullptr; // one reference
    FeStandardDialog m_Dialog;
    ScreenVersusPlayerCardHandler* m_pPlayerSetupScreen = nullptr;
    bool m_bCountdownText = false;
    bool m_bNetGameOpen = false;
    bool m_bPartyInvite = false;
    bool m_bClosing = false;
    GuiNavLinks m_NavLinks;
    bool m_bVoiceChatSent = false;
    // The machines whose network game has opened for the match.
    std::set<uint64_t> m_OpenedDevices;
};
