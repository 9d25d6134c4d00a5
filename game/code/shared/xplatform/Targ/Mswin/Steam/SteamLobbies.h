// The lobby part of our client of the online service: creating, joining,
// watching and leaving lobbies through the lobby scripts
// (SteamLobbyScripts.h), the lobby's cache the matchmaking getters answer
// from, and the lobby lists of matchmaking.
//
// While in a lobby the client polls it every kPollMs in one script call
// (owner, members with their peer endpoints, the data when its version
// moved, new events and inbox entries); the events become LobbyChatUpdate_t
// callbacks, and a poll that finds this user gone posts LobbyKicked_t. A
// lobby-list request is answered no sooner than kListIntervalMs after the
// previous answer, so a caller that asks again at every answer polls the
// service once a second.
//
// Every answer is outside input: the readers below check every count,
// identity, endpoint and size, and a reply that breaks one is dropped
// whole (logged).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

struct XServiceReply;
class XServiceConnection;

namespace Steam
{
class Client;
struct InboxEntry;

using LobbyData = std::vector<std::pair<std::string, std::string>>;

struct LobbyMember
{
    CSteamID id;
    // The peer endpoint the service lists for the member; 0 when it has
    // none usable.
    uint32_t uIp = 0;
    uint16_t uPort = 0;
};

struct LobbyEvent
{
    // "member", "owner" or "data".
    std::string kind;
    CSteamID member;
    CSteamID maker;
    uint32_t uState = 0;
};

// One poll's answer, read.
struct LobbyPoll
{
    bool bIn = false;
    // Why the user is gone (0x02 left, 0x04 disconnected, 0x08 kicked; 0
    // when the lobby is gone with no word).
    uint32_t uGoneState = 0;
    CSteamID owner;
    std::vector<LobbyMember> members;
    uint32_t uVersion = 0;
    bool bFresh = false;
    LobbyData data;
    std::vector<LobbyEvent> events;
    std::string lastEvent;
    uint32_t uType = 0;
    uint32_t uLimit = 0;
    bool bJoinable = false;
};

struct ListedLobby
{
    CSteamID id;
    LobbyData data;
};

struct LobbyFilter
{
    std::string key;
    uint32_t uValue = 0;
    int32_t nComparison = 0;
};

// "udp:<IPv4>:<port>"; false for anything else (port 0 included).
bool ParseEndpoint(std::string_view text, uint32_t* puIp, uint16_t* puPort);
// The lobby snapshot of a poll or a join ({'in', owner, members, ...});
// false for a reply that is not one within the bounds.
bool ReadLobbySnapshot(const XServiceReply& reply, LobbyPoll* pPoll);
// A whole poll answer, its inbox entries (at most uMaxInbox) included.
bool ReadLobbyPoll(const XServiceReply& reply, uint32_t uMaxInbox, LobbyPoll* pPoll,
                   std::vector<InboxEntry>* pInbox);
// A lobby list answer: at most kMaxListed lobbies, each within the data
// caps.
bool ReadLobbyList(const XServiceReply& reply, std::vector<ListedLobby>* pLobbies);
// A value of lobby data as a filter compares it: unsigned 32-bit from
// decimal, negative decimal (modulo 2^32) or "0x" hexadecimal; false for
// anything else.
bool ParseLobbyNumber(std::string_view text, uint32_t* puValue);

class LobbyClient
{
public:
    static constexpr uint32_t kPollMs = 250;
    static constexpr uint32_t kListIntervalMs = 1000;
    static constexpr uint32_t kMaxListed = 50;
    // The list's data stops before a megabyte (inside the reply bounds).
    static constexpr uint32_t kListBudget = 1000000;
    static constexpr size_t kMaxKey = 255;
    static constexpr size_t kMaxValue = 8192;
    static constexpr size_t kMaxKeys = 64;
    static constexpr uint32_t kMaxMembers = 250;
    static constexpr uint32_t kMaxEvents = 64;
    static constexpr uint32_t kMaxFilters = 32;

    explicit LobbyClient(Client& client);
    LobbyClient(const LobbyClient&) = delete;
    LobbyClient& operator=(const LobbyClient&) = delete;

    // The poll when due, the list request when its time has come.
    void Pump();
    // The connection was lost or the client stopped: the lobby is left
    // behind (the service sweeps it once the liveness expires).
    void Forget();

    SteamAPICall_t Create(int32_t iType, int32_t nMaxMembers);
    SteamAPICall_t Join(CSteamID lobby);
    void Leave(CSteamID lobby);
    // The owner's changes (false when this user does not own the lobby or
    // a cap is passed); the cache holds them at once.
    bool SetData(CSteamID lobby, const char* pszKey, const char* pszValue);
    bool DeleteData(CSteamID lobby, const char* pszKey);
    bool SetJoinable(CSteamID lobby, bool bJoinable);
    // Sends an invite to every friend for the current lobby.
    bool Invite(const std::string& name);

    // The current lobby's cache, or a listed lobby's data.
    const char* GetData(CSteamID lobby, const char* pszKey) const;
    int32_t GetDataCount(CSteamID lobby) const;
    const std::pair<std::string, std::string>* GetDataAt(CSteamID lobby, int32_t iIndex) const;
    CSteamID GetOwner(CSteamID lobby) const;
    CSteamID GetLobby() const { return m_Lobby; }
    const std::vector<LobbyMember>& GetMembers() const { return m_Members; }
    // The member's endpoint as the service lists it; false when the
    // identity is no member of the current lobby.
    bool FindEndpoint(CSteamID member, uint32_t* puIp, uint16_t* puPort) const;

    void AddFilter(const char* pszKey, int32_t nValue, int32_t iComparison);
    SteamAPICall_t RequestList();
    CSteamID GetListed(int32_t iIndex) const;
    const std::vector<ListedLobby>& GetListedLobbies() const { return m_Listed; }

    // Members of the current lobby changed (endpoints for the peers).
    void SetMembersListener(std::function<void()> listener) { m_MembersListener = std::move(listener); }

private:
    static void TellOwnerRefused(const XServiceReply* pReply);
    bool IsOwner() const;
    void Poll();
    void TakePoll(const XServiceReply* pReply);
    void TakeSnapshot(const LobbyPoll& poll);
    void RunList();
    void Clear();
    const LobbyData* DataOf(CSteamID lobby) const;

    Client& m_Client;
    uint32_t m_uCreate = 0, m_uJoin = 0, m_uLeave = 0, m_uSetData = 0, m_uJoinable = 0, m_uPoll = 0, m_uList = 0,
             m_uInvite = 0;

    CSteamID m_Lobby;
    // A join or creation under way.
    bool m_bEntering = false;
    CSteamID m_Owner;
    std::vector<LobbyMember> m_Members;
    LobbyData m_Data;
    uint32_t m_uVersion = 0;
    bool m_bKnowVersion = false;
    std::string m_LastEvent = "0-0";
    uint32_t m_uType = 0;
    bool m_bJoinable = true;
    bool m_bPollInFlight = false;
    uint64_t m_uNextPoll = 0;
    // Increases with every lobby entered, so that an answer for an earlier
    // lobby is not taken for the current one's.
    uint32_t m_uGeneration = 0;

    std::vector<LobbyFilter> m_Filters;
    std::vector<LobbyFilter> m_ListFilters;
    SteamAPICall_t m_hList = k_uAPICallInvalid;
    bool m_bListInFlight = false;
    uint64_t m_uLastListAnswer = 0;
    bool m_bListAnswered = false;
    std::vector<ListedLobby> m_Listed;
    std::function<void()> m_MembersListener;
};
} // namespace Steam
