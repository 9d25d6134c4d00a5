// The system service of the online platform target: achievements (stored
// with the online service under the names "AchievementsDefs" gives them),
// the achievements and profile views, the on-screen keyboard (handed to the
// game's own keyboard, its pages translated both ways), and the watch on
// the connection: losing it while the player is in the online menus raises
// "GamerOnlineConnectionLost", whose acknowledgement sends the game to the
// main menu, or, during a match, "GamerOnlineConnectionLostInGame", whose
// acknowledgement opens the in-game menu.
//
// Everything runs on the platform switch's worker thread: the tick, the
// dispatch and the connection's callbacks (inside the online service's
// tick).
#pragma once

#include <atomic>
#include <string>

#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class SwitchImpl;

class SystemSteam : public SystemImpl
{
public:
    // Ticks between an award and its answer.
    static constexpr uint32_t kAwardTicks = 10;
    static constexpr uint32_t kNoDialog = 0xFFFFFFFFu;
    // The involvement bits: the online menus and a match being played.
    static constexpr uint32_t kInvolved_OnlineMenus = 2;
    static constexpr uint32_t kInvolved_InGame = 8;

    SystemSteam();
    ~SystemSteam() override;

    // Keeps the state datum (replacing and releasing one held) and the
    // switch; the common bind comes first.
    void Attach(Script::Datum* pState, SwitchImpl* pSwitch);
    bool Despatch(const Handle<DataPageImpl>& page) override;
    // The connection watch, then the award countdown.
    void Pump() override;

    bool IsConnectedToSteam() const { return m_bConnected; }
    // The involvement mask last told for the signed-in user (0 for any
    // other gamer).
    uint32_t GetInvolved(uint64_t uGamerCode) const;
    bool IsAwardPending() const { return m_PendingAward.IsValid(); }

    // The service's name of a game's achievement, empty when it has none.
    static std::string ServiceNameOf(const Script::Datum* pConfig, const std::string& name);

private:
    void Despatch_PortalAwardAchievements(const DataPageImpl& page);
    bool Despatch_DialogAck(const DataPageImpl& page);
    void Despatch_AchievementsReq(const DataPageImpl& page);
    void Despatch_OskOpenReq(const DataPageImpl& page);
    void Despatch_TargetUpdateInvolved(const DataPageImpl& page);
    void Despatch_GamerDetailsReq(const DataPageImpl& page);
    void AnswerTicket(const DataPageImpl& request, Result uResult);
    void Post(Handle<DataPageImpl>& page);
    uint64_t SignedInUser() const;

    void OnSteamServersConnected(Steam::SteamServersConnected_t* pCallback);
    void OnSteamServerConnectFailure(Steam::SteamServerConnectFailure_t* pCallback);
    void OnSteamServersDisconnected(Steam::SteamServersDisconnected_t* pCallback);

    Script::Datum* m_pState = nullptr;
    SwitchImpl* m_pSwitch = nullptr;
    uint32_t m_uAwardCountdown = 0;
    Handle<DataPageImpl> m_PendingAward;
    // Read on other threads (the game asks, tests wait for it).
    std::atomic<bool> m_bConnected{true};
    uint32_t m_uConnectionLostDialog = kNoDialog;
    uint32_t m_uConnectionLostInGameDialog = kNoDialog;
    std::atomic<uint32_t> m_uInvolved{0};

    Steam::CCallback<SystemSteam, Steam::SteamServersConnected_t> m_ServersConnected;
    Steam::CCallback<SystemSteam, Steam::SteamServerConnectFailure_t> m_ServerConnectFailure;
    Steam::CCallback<SystemSteam, Steam::SteamServersDisconnected_t> m_ServersDisconnected;
};
} // namespace XPlatform
