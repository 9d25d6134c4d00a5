// The lobby protocol: the pages that keep every member's view of the coming
// match in step (entry, readiness with its revision, the countdown, the
// teams and the match data), with their writers and readers, the ready and
// locked lists, the team order and the advertised match data. The lobby
// screen drives it on every pump and hears back through LobbyHooks.
//
// Pages come from other machines: every reader checks counts, lengths and
// indices, and a page that breaks one is refused whole, nothing of it
// applied. Who may send what is checked against the device the receiving
// side stamped on the page: the master's forms ("EnterAck", "ReadyAck",
// "StartCountdown", "EnterMatch", "MatchData") only from the master's
// device, ready requests and teams only for rivals that play on the
// sending device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Match/Scheme.h"
#include "grubs/Online/NetSession.h"

// A player of the session as the lobby looks at it.
struct LobbyRival
{
    uint64_t uCode = 0;
    // The device (machine) of the session the rival plays on.
    uint64_t uDevice = 0;
    bool bLocal = false;
    std::string name;
};

// The session's players, in the session's order.
std::vector<LobbyRival> LobbyRivals(const NetSession& session);

struct LobbyBadge
{
    std::string name;
    uint8_t uSize = 0;
};

struct LobbyGrub
{
    std::string name;
    std::string grubClass;
    uint32_t uIndex = 0;
    std::vector<LobbyBadge> badges;
};

// One team as the lobby pages carry it.
struct LobbyTeam
{
    // The appearance names, in the page's order.
    static constexpr const char* kAppearance[9] = {
        "FortGID",           "SpeechBank",          "GravestoneGID",        "HealthBarGID",    "HeadAttachmentGID",
        "EyesAttachmentGID", "MouthAttachmentGID", "TrinketAttachmentGID", "VictoryDanceAnim"};

    std::string name;
    std::string loadout;
    uint64_t uRivalCode = 0;
    uint8_t uColour = 255;
    std::vector<LobbyGrub> grubs;
    uint32_t uNumGrubs = 0;
    std::array<std::string, 9> appearance;
    std::vector<uint32_t> themeHashes;
};

// The entries of the settings buttons as indices into their value maps.
enum LobbySetting : uint32_t
{
    kLobbySetting_RoundTime,
    kLobbySetting_TurnTime,
    kLobbySetting_Wins,
    kLobbySetting_Teleport,
    kLobbySetting_AutoMap,
    kLobbySetting_Count
};

struct LobbyMatchData
{
    uint32_t uMode = 0;
    uint32_t uSchemeHash = 0;
    std::string schemeName;
    std::array<uint32_t, kLobbySetting_Count> aSettings = {};
    uint32_t uSlots = 4;
    std::vector<LobbyTeam> teams;
};

// What the match is advertised with besides the lobby's fields: the host's
// name and the settings' values (not their indices).
struct LobbyAdvert
{
    std::string hostName;
    std::array<uint32_t, kLobbySetting_Count> aValues = {};
};

class LobbyHooks
{
public:
    virtual ~LobbyHooks() = default;
    // The slots show something new.
    virtual void RedrawSlots() {}
    // Keeps a team in the online team cache.
    virtual void UpdateTeamInCache(const LobbyTeam&) {}
    // The cached team of the rival; false when there is none.
    virtual bool GetCachedTeam(uint64_t, LobbyTeam&) { return false; }
    // The rival of the master's own user.
    virtual uint64_t GetOwnRivalCode() { return 0; }
    // Entries in each setting's value map: the scheme's maps for the round
    // time, turn time, wins and teleport, on/off for the random map.
    virtual std::array<uint32_t, kLobbySetting_Count> GetMapCounts();
    // The master's match settings (its teams are the protocol's).
    virtual void GetMatchSettings(LobbyMatchData&) {}
    virtual void GetAdvert(LobbyAdvert&) {}
    // A received match data applied: the scheme found for it (an empty one
    // when none was), then the settings and teams.
    virtual void ApplyMatchData(const LobbyMatchData&, const Scheme&) {}
    // A page refused, and why (for the log; never the page's bytes).
    virtual void OnRefused(const char*, const char*) {}
};

class LobbyProtocol
{
public:
    static constexpr uint32_t kMaxTeams = 4;
    static constexpr uint32_t kMaxGrubs = 4;
    static constexpr uint32_t kMaxBadges = 4;
    static constexpr uint32_t kBadgeSlots = 4;
    static constexpr uint32_t kMaxThemes = 64;
    static constexpr uint32_t kMaxText = 128;
    static constexpr uint32_t kMaxSlots = 4;
    static constexpr uint8_t kNoColour = 255;

    LobbyProtocol(const NetSession& session, LobbyHooks& hooks);

    // A new lobby: revision 0, the lists empty, the match data to send.
    void Enter();
    // A member that is not master asks to be told the revision and the
    // ready rivals.
    void SendEnterReq() const;

    // The five drains of every pump, in this order.
    void DrainEnterReq();
    void DrainEnterAck();
    void DrainReadyReq();
    void DrainReadyAck();
    void DrainReadyRst();
    void DrainAll();
    // The master's drain of the members' teams; others leave them.
    void DrainTeamData();
    // Every member's drain of the master's match data.
    void DrainMatchData();
    // One "StartCountdown" or "EnterMatch" from the master, if one waits
    // (those of anybody else are dropped).
    bool TakeStartCountdown();
    bool TakeEnterMatch();
    void SendStartCountdown() const;
    void SendEnterMatch() const;

    // A local rival asks to become ready, or not ready.
    void ToggleReady(uint64_t uRivalCode);
    // The settings changed: every member's readiness starts again.
    void ResetReady() const;
    // A team of a local player, to the master ("ColourIndex" 255 unless
    // this machine is master).
    void SendTeam(const LobbyTeam& team) const;
    // The master sends its match data and advertises the match at its next
    // pump (also when the session's rival list changed).
    void MarkDirty() { m_bDirty = true; }
    bool IsDirty() const { return m_bDirty; }
    // The master's part of the pump: the match data when dirty.
    void PumpMaster();

    // The teams of the match data in slot order: the master's own, the
    // other local rivals', then the remote rivals' with a name (at most
    // kMaxTeams).
    std::vector<LobbyTeam> BuildTeamOrder() const;

    uint32_t GetRevision() const { return m_Revision; }
    const std::vector<uint64_t>& GetReadyRivals() const { return m_ReadyRivals; }
    const std::vector<uint64_t>& GetLockedRivals() const { return m_LockedRivals; }
    bool IsReady(uint64_t uRivalCode) const;
    bool IsLocked(uint64_t uRivalCode) const;
    // Pages refused as forged or out of range since Enter.
    uint32_t GetRefusedCount() const { return m_Refused; }

    // The readers: false (with the reason) for a page outside the bounds,
    // which leaves the record unchanged. The map counts bound the settings'
    // entry indices.
    static bool ReadTeam(const XPlatform::Docket& page, LobbyTeam& team, const char** ppszWhy);
    static bool ReadMatchData(const XPlatform::Docket& page, const std::array<uint32_t, kLobbySetting_Count>& counts,
                              LobbyMatchData& data, const char** ppszWhy);
    // The writers, with pages made by the session.
    static XPlatform::Docket WriteTeam(const NetSession& session, const LobbyTeam& team);
    static XPlatform::Docket WriteMatchData(const NetSession& session, const LobbyMatchData& data);
    static XPlatform::Docket WriteAdvert(const NetSession& session, const LobbyMatchData& data,
                                         const LobbyAdvert& advert, uint32_t uSlotsTaken);

private:
    void Refuse(const char* pszForm, const char* pszWhy);
    // The session's rival of the code, or null.
    const LobbyRival* FindRival(const std::vector<LobbyRival>& rivals, uint64_t uCode) const;
    void SendReady(const char* pszForm, uint64_t uRivalCode, bool bReady) const;

    const NetSession& m_Session;
    LobbyHooks& m_Hooks;
    uint32_t m_Revision = 0;
    std::vector<uint64_t> m_ReadyRivals;
    std::vector<uint64_t> m_LockedRivals;
    bool m_bDirty = true;
    uint32_t m_uRivalChange = 0;
    uint32_t m_Refused = 0;
};
