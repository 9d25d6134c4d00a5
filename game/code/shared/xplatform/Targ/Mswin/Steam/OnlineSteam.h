// The online service of the online platform target: it signs in at the
// online service, answers the login bridge, the portal and the umpire, and
// offers every other online request to its handler. Every operation runs
// on the platform switch's worker thread (the set-up, on the main thread,
// excepted): the tick runs the flat interface's callbacks, the dispatch
// the pages.
//
// Answers go onto the switch's main pipe: acknowledgements named after the
// request with their "Result", "TargetAnswer" pages for ticketed requests,
// and dialog requests built from the configuration's "dialogs".
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteamLeaderboard.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

namespace XPlatform
{
class SwitchImpl;
class ConfabTarg;
class SocketSteam;

class OnlineSteam : public OnlineImpl
{
public:
    OnlineSteam();
    ~OnlineSteam() override;

    // The common bind, the state datum and the switch kept, the client's
    // settings read from the configuration (with the command line's
    // overrides), the sign-in, and the leaderboard part's set-up.
    void Init(Script::Datum* pState, DataDictImpl* pDict, Script::Datum* pConfig, SwitchImpl* pSwitch);

    void Pump() override;
    bool Despatch(const Handle<DataPageImpl>& page) override;

    bool IsSteamStarted() const { return m_SteamStarted; }
    Steam::CSteamID GetRivalId() const { return m_RivalID; }
    // The session's device code: the complement of the identity, so it is
    // never a rival code.
    uint64_t GetDeviceCode() const { return ~m_RivalID.ConvertToUint64(); }
    const OnlineSteamLeaderboard& GetLeaderboard() const { return m_Leaderboard; }
    // The persistence service keeps the score cache with the main save.
    OnlineSteamLeaderboard& Leaderboard() { return m_Leaderboard; }
    // The thread of the ticks (for checks that handlers run there).
    std::thread::id GetTickThread() const { return m_TickThread.load(); }
    // Handlers that ran on another thread than the ticks'.
    uint32_t GetStrayHandlerCount() const { return m_StrayHandlers.load(); }

    // The position "overlay" names, 0 to 3; a missing or unknown name is
    // reported and gives top right (1).
    static int32_t ReadOverlayPosition(const Script::Datum* pConfig);

    // The lobby's state, for tests and diagnostics (worker thread).
    bool IsInLobby() const { return m_InLobby; }
    Steam::CSteamID GetLobbyId() const { return m_LobbyID; }
    Steam::CSteamID GetOwnerId() const { return m_OwnerID; }
    const Handle<ConfabTarg>& GetConfab() const { return m_Confab; }
    uint32_t GetSocketCount() const { return static_cast<uint32_t>(m_Sockets.size()); }
    // Voice packets taken and dropped (too short, or naming another
    // sender than the transport's).
    uint32_t GetVoiceTakenCount() const { return m_VoiceTaken.load(); }
    uint32_t GetVoiceDroppedCount() const { return m_VoiceDropped.load(); }

    // A voice packet speaks for the identity the transport reports, and
    // only then: bytes 1 to 8 must name it.
    static bool IsVoiceFrom(Steam::CSteamID from, const uint8_t* pPacket, uint32_t uSize);

    // A lobby data count as the accounting reads it: the leading decimal
    // digits (with a sign), held within 32 bits; 0 for a value with none.
    static int32_t ReadCount(const char* pszValue);

private:
    void Despatch_ServerTimeReq(const DataPageImpl& page);
    // ---- lobbies (OnlineSteamLobby.cpp): creation, entry, the owner watch,
    // leaving, the lobby data and the slot accounting
    void StartAnnounce(const Handle<DataPageImpl>& page);
    void Despatch_ConfabOpenReq(const DataPageImpl& page);
    void Despatch_ConfabKillReq(const DataPageImpl& page);
    void Despatch_ConfabMatchData(const DataPageImpl& page);
    void Despatch_FinderCanAdvertise(const DataPageImpl& page);
    void Despatch_ConfabReservationReq(const DataPageImpl& page);
    void Despatch_ConfabReservationRst(const DataPageImpl& page);
    void Despatch_TargetInsertRival(const DataPageImpl& page);
    void Despatch_TargetRemoveRival(const DataPageImpl& page);
    void CreateSession();
    void ResetLobbyState();
    void WatchOwner();
    void Takeover();
    void LeaveLobby();
    // Tick steps 1.2 and 2: the session's branch and the leave.
    void TickLobby();
    void PublishLobbyData(const DataPageImpl& request);
    std::string GetLobbyDataAsString(const char* pszKey) const;
    int32_t GetLobbyDataAsInt(const char* pszKey) const;
    void SetLobbyDataAsString(const char* pszKey, const char* pszValue);
    void SetLobbyDataAsInt(const char* pszKey, int32_t nValue);
    void IncLobbyDataAsInt(const char* pszKey);
    void DecLobbyDataAsInt(const char* pszKey);
    void RemoveLobbyData(const char* pszKey);
    // The rival's slot-type key, "0x%.8X%.8X_SlotType".
    static std::string SlotTypeKey(uint64_t uRival);
    // The first four bytes of the switch's protocol digest.
    uint32_t GetProtocolVersion() const;

    // ---- matchmaking (OnlineSteamFinder.cpp)
    void Despatch_FinderOpenReq(const Handle<DataPageImpl>& page);
    void Despatch_FinderKillReq(const DataPageImpl& page);
    void StartDiscover(const Handle<DataPageImpl>& page);
    void RequestMatchList();
    void PostMatch(const char* pszForm, Steam::CSteamID lobby, bool bWithData);

    // ---- invites (OnlineSteamInvite.cpp)
    void Despatch_InviteCheck(const DataPageImpl& page);
    void Despatch_InvitesReq(const DataPageImpl& page);
    void Despatch_PortalSetOnlinePresence(const DataPageImpl& page);
    // A "DialogAck" of the invite dialog; false for any other dialog's.
    bool Despatch_InviteDialogAck(const DataPageImpl& page);
    // Invites in the inbox raise the invite dialog.
    void TakeInviteNotices();
    // Tick step 4.
    void AnswerInvite();

    // ---- peer sockets and voice (OnlineSteamPeer.cpp)
    void Despatch_ConfabData(const DataPageImpl& page);
    void Despatch_Voice(const DataPageImpl& page);
    void PumpPackets();
    void PumpVoice();
    void ReceiveVoice(Steam::CSteamID from, const uint8_t* pPacket, uint32_t uSize);
    // The first socket to the peer, or null.
    SocketSteam* FindSocket(Steam::CSteamID remote) const;
    // Posts "ConfabVoiceSetMicMode" (mode 0) and "ConfabVoiceData" for the
    // speaker, with the samples for a remote one.
    void PostSpeaking(uint64_t uRival, const uint8_t* pSamples, uint32_t uBytes);

    void Despatch_BridgeOpenReq(const DataPageImpl& page);
    void Despatch_BridgeKillReq(const DataPageImpl& page);
    void Despatch_PortalOpenReq(const DataPageImpl& page);
    void Despatch_PortalKillReq(const DataPageImpl& page);
    void Despatch_PortalOnlineAccessReq(const DataPageImpl& page, bool bMulti);
    void Despatch_PortalTextVerify(const DataPageImpl& page);
    void Despatch_UmpireLeavePlay(const DataPageImpl& page);

    void OnSteamShutdown(Steam::SteamShutdown_t* pCallback);
    void OnGameLobbyJoinRequested(Steam::GameLobbyJoinRequested_t* pCallback);
    void OnLobbyEnter(Steam::LobbyEnter_t* pCallback);
    void OnLobbyChatUpdate(Steam::LobbyChatUpdate_t* pCallback);
    void OnLobbyMatchList(Steam::LobbyMatchList_t* pCallback);
    void OnLobbyKicked(Steam::LobbyKicked_t* pCallback);
    void OnLobbyCreated(Steam::LobbyCreated_t* pCallback);
    void OnP2PSessionRequest(Steam::P2PSessionRequest_t* pCallback);
    void OnP2PSessionConnectFail(Steam::P2PSessionConnectFail_t* pCallback);

    // An acknowledgement of the form with its result (and dialog).
    void Acknowledge(const char* pszForm, Result uResult, const char* pszDialog = nullptr);
    // The answer to a ticketed request.
    void AnswerTicket(const DataPageImpl& request, Result uResult, const HandleVector<ObjectImpl>* pAnswers = nullptr);
    void RaiseDialog(const char* pszName);
    void Post(Handle<DataPageImpl>& page);
    // Counts a handler that runs off the tick's thread.
    void CheckThread();
    // A page field the form must have: its absence is reported.
    static void Check(Result uResult);
    // Any dispatched form of the lobbies, matchmaking, invites, sockets and
    // voice; false for others.
    bool DespatchLobbyForms(const Handle<DataPageImpl>& page);

    SwitchImpl* m_pSwitch = nullptr;
    bool m_SteamStarted = false;
    Handle<DataBuffImpl> m_BlobStream;
    Handle<ConfabTarg> m_Confab;
    bool m_StayInLobby = false;
    bool m_InLobby = false;
    Steam::CSteamID m_RivalID;
    // The lobbies' state.
    Steam::CSteamID m_OwnerID;
    Steam::CSteamID m_LobbyID;
    uint32_t m_LobbyType = 0;
    Handle<DataPageImpl> m_FinderRequest;
    std::vector<Handle<DataPageImpl>> m_LocalRivals;
    Handle<DataPageImpl> m_OpenConfabData;
    Handle<DataPageImpl> m_EnterConfabData;
    std::vector<Handle<SocketSteam>> m_Sockets;
    std::vector<uint64_t> m_Members;
    std::vector<std::pair<std::string, std::string>> m_LobbyData;
    std::vector<uint64_t> m_KnownLobbies;
    bool m_AwaitingFirstList = false;
    bool m_Discovering = false;
    uint32_t m_InviteGophid = 0;
    uint64_t m_InviteLobby = 0;
    bool m_InviteDue = false;
    bool m_InviteFromCheck = false;
    bool m_AcceptJoinRequests = false;
    // Invite dialogs raised and not yet answered: dialog code and lobby.
    std::vector<std::pair<uint32_t, uint64_t>> m_InviteDialogs;
    std::vector<uint64_t> m_NoSpeakers;
    int32_t m_MicMode = 5;
    uint32_t m_MicOffDelay = 0;
    bool m_MicButton = false;
    bool m_Transmit = false;
    bool m_Recording = false;
    uint32_t m_NextVoicePoll = 0;
    uint32_t m_VoiceStopTime = 0xFFFFFFFFu;
    std::atomic<uint32_t> m_VoiceTaken{0};
    std::atomic<uint32_t> m_VoiceDropped{0};
    OnlineSteamLeaderboard m_Leaderboard;
    // Read by tests and diagnostics on other threads.
    std::atomic<std::thread::id> m_TickThread{};
    std::atomic<uint32_t> m_StrayHandlers{0};

    Steam::CCallback<OnlineSteam, Steam::SteamShutdown_t> m_SteamShutdown;
    Steam::CCallback<OnlineSteam, Steam::GameLobbyJoinRequested_t> m_GameLobbyJoinRequested;
    Steam::CCallback<OnlineSteam, Steam::LobbyEnter_t> m_LobbyEnter;
    Steam::CCallback<OnlineSteam, Steam::LobbyChatUpdate_t> m_LobbyChatUpdate;
    Steam::CCallback<OnlineSteam, Steam::LobbyMatchList_t> m_LobbyMatchList;
    Steam::CCallback<OnlineSteam, Steam::LobbyKicked_t> m_LobbyKicked;
    Steam::CCallback<OnlineSteam, Steam::LobbyCreated_t> m_LobbyCreated;
    Steam::CCallback<OnlineSteam, Steam::P2PSessionRequest_t> m_P2PSessionRequest;
    Steam::CCallback<OnlineSteam, Steam::P2PSessionConnectFail_t> m_P2PSessionConnectFail;
};
} // namespace XPlatform
