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

#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteamLeaderboard.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

namespace XPlatform
{
class SwitchImpl;
class ConfabTarg;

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
    // The thread of the ticks (for checks that handlers run there).
    std::thread::id GetTickThread() const { return m_TickThread.load(); }
    // Handlers that ran on another thread than the ticks'.
    uint32_t GetStrayHandlerCount() const { return m_StrayHandlers.load(); }

    // The position "overlay" names, 0 to 3; a missing or unknown name is
    // reported and gives top right (1).
    static int32_t ReadOverlayPosition(const Script::Datum* pConfig);

private:
    void Despatch_ServerTimeReq(const DataPageImpl& page);
    void Despatch_BridgeOpenReq(const DataPageImpl& page);
    void Despatch_BridgeKillReq(const DataPageImpl& page);
    void Despatch_PortalOpenReq(const DataPageImpl& page);
    void Despatch_PortalKillReq(const DataPageImpl& page);
    void Despatch_PortalOnlineAccessReq(const DataPageImpl& page, bool bMulti);
    void Despatch_PortalTextVerify(const DataPageImpl& page);
    void Despatch_UmpireLeavePlay(const DataPageImpl& page);
    // The requests whose handlers the service does not have yet: told
    // that they failed, or taken without effect.
    void Despatch_NotServed(const DataPageImpl& page);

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

    SwitchImpl* m_pSwitch = nullptr;
    bool m_SteamStarted = false;
    Handle<DataBuffImpl> m_BlobStream;
    Handle<ConfabTarg> m_Confab;
    bool m_StayInLobby = false;
    bool m_InLobby = false;
    Steam::CSteamID m_RivalID;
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
