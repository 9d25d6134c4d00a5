// Our client of the online service behind the flat interface: the
// connection to the Redis server, the sign-in and its heartbeat, the
// caches the getters answer from, and the callbacks it posts.
//
// Keys live under a namespace (default "qor"); an identity is written in
// every key, field and member as 16 uppercase hexadecimal digits (built
// as text in the scripts, since a Lua number cannot hold 64 bits; text
// order is then numeric order):
//   <ns>:next             counter of user identities (0x01 in the top
//                         byte), the host's: an account's identity is given
//                         when the host makes the account
//   <ns>:account:<name>   the account's user identity
//   <ns>:user:<id>        hash: "name" (the persona), "endpoint" (the peer
//                         endpoint's address)
//   <ns>:alive:<id>       the session's nonce, expiring after the liveness
//                         time and renewed by every heartbeat
//   <ns>:friends:<id>     set of the friends' identities
//   <ns>:inbox:<id>       stream of notices from other players (capped near
//                         64 entries): invites
//   <ns>:admin:<id>       stream of the administrator's notices, which only
//                         the administrator may write: an entry with "kind"
//                         "shutdown" shuts the client down
// and the lobby keys of SteamLobbyScripts.h. Every account is a user of
// the service's access control, signed in with the password of its key
// file: it writes its own keys only, and the shared ones through the
// scripts of SteamClientScripts.h and SteamLobbyScripts.h. The lobbies and the peers'
// datagrams are the parts of SteamLobbies.h and SteamPeers.h; the stored
// files', achievements' and leaderboards' keys are SteamClientData.cpp's.
// docs/online-service.md lists them all with the scripts and the limits.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/online/XDatagramEndpoint.h"
#include "platform/online/XServiceConnection.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

namespace Steam
{
struct ClientSettings
{
    // "unix:<path>" or "tcp:<host>:<port>".
    std::string address;
    // The account's key file: the password of the account's user at the
    // service (the host's scripts/online-service makes one per account).
    std::string passwordFile;
    std::string space = "qor";
    std::string account;
    std::string persona;
    // Account names.
    std::vector<std::string> friends;
    // The language the player runs the game in (a lower-case English name
    // of the language, as the game's language table writes it).
    std::string language = "english";
    // Seconds added to the service's time (tests of time-dependent screens).
    int64_t nTimeOffset = 0;
    uint32_t uLivenessMs = 6000;
    uint32_t uHeartbeatMs = 1000;
    // The address the peer endpoint binds and publishes (this machine's,
    // as the other players reach it), and the impairment its sends go
    // through (tests of play under loss).
    std::string peerAddress = "127.0.0.1";
    XDatagramImpairment impairment;
    // A WAV file the voice is captured from instead of the microphone
    // (tests); empty: the audio capture device.
    std::string voiceFile;
};

// A posted callback: its id and a copy of its structure.
struct PostedCallback
{
    int32_t iCallback = 0;
    std::vector<uint8_t> data;
};

// An inbox entry the client does not act on itself (kept for the parts
// that do): its id and its fields.
struct InboxEntry
{
    std::string id;
    std::vector<std::pair<std::string, std::string>> fields;

    // The value of the field, or empty.
    std::string_view Field(std::string_view name) const;
};

// Inbox entries as a script answers them ({id, {field, value...}}...), at
// most uMax of them; entries not of that shape are passed over. False for
// a value that is no array.
bool ReadInboxEntries(const XServiceReply& entries, uint32_t uMax, std::vector<InboxEntry>* pEntries);

class LobbyClient;
class PeerClient;
class VoiceClient;

class Client
{
public:
    static constexpr size_t kMaxAccount = 64;
    static constexpr size_t kMaxPersona = 64;
    static constexpr size_t kMaxFriends = 64;
    // Inbox entries read by one heartbeat, and kept for others at most.
    static constexpr uint32_t kInboxBatch = 16;
    static constexpr size_t kMaxKeptInbox = 64;

    explicit Client(const ClientSettings& settings);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects (at most 2 s), loads the scripts and signs in; false when
    // any of it fails (the reason is logged).
    bool Init();
    void Shutdown();
    // Never blocks: the connection, the peer endpoint, the heartbeat, the
    // connection's comings and goings.
    void Pump();

    bool IsLoggedOn() const;
    // Another sign-in of the account took the session over.
    bool IsReplaced() const { return m_bReplaced; }
    CSteamID GetId() const { return m_Id; }
    const std::string& GetPersona() const { return m_Settings.persona; }
    uint32_t GetServerRealTime() const;
    const std::vector<std::pair<CSteamID, std::string>>& GetFriends() const { return m_Friends; }
    const std::string& GetEndpoint() const { return m_EndpointAddress; }
    // The peer endpoint's address and port; false while it is closed.
    bool GetEndpointOf(uint32_t* puIp, uint16_t* puPort) const;
    LobbyClient& GetLobbies() { return *m_Lobbies; }
    PeerClient& GetPeers() { return *m_Peers; }
    VoiceClient& GetVoice() { return *m_Voice; }
    // The last inbox entry read (by the heartbeat or the lobby poll).
    const std::string& GetLastInbox() const { return m_LastInbox; }
    // Entries read by a script, taken as the heartbeat takes its own: only
    // those after the last read, kept (a shutdown notice there is nobody's
    // to give: it is logged and dropped).
    void TakeInboxEntries(const std::vector<InboxEntry>& entries);
    // The administrator's notices after the last read: a shutdown notice
    // acted on, the rest passed over.
    void TakeAdminNotices(const std::vector<InboxEntry>& entries);
    const ClientSettings& GetSettings() const { return m_Settings; }
    XServiceConnection& GetConnection() { return m_Connection; }

    // Callbacks posted since the last take, in order.
    std::vector<PostedCallback> TakePosted();
    template <class T>
    void Post(const T& callback)
    {
        PostedCallback posted;
        posted.iCallback = T::k_iCallback;
        const auto* pBytes = reinterpret_cast<const uint8_t*>(&callback);
        posted.data.assign(pBytes, pBytes + sizeof(T));
        m_Posted.push_back(std::move(posted));
    }
    // Inbox entries of other kinds than "shutdown", oldest first.
    std::vector<InboxEntry> TakeInbox();
    // Only those whose "kind" is the one named; the others stay.
    std::vector<InboxEntry> TakeInbox(std::string_view kind);

    // ---- stored files, achievements and leaderboards (SteamClientData.cpp)
    // Files: a name of letters, digits, ".", "_" and "-", at most
    // kMaxFileName characters; at most kMaxFileBytes a file and kMaxFiles a
    // user (the service's script checks them again). Each call waits at most
    // XServiceConnection::kCallMs for the service.
    static constexpr size_t kMaxFileName = 64;
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxFiles = 64;
    static bool IsFileName(const std::string& name);
    bool FileWrite(const std::string& name, const void* pData, int32_t nSize);
    // The bytes read (at most nSize), 0 when none.
    int32_t FileRead(const std::string& name, void* pData, int32_t nSize);
    bool FileExists(const std::string& name);
    bool FileDelete(const std::string& name);
    // -1 when there is no such file.
    int32_t GetFileSize(const std::string& name);
    // Achievements are set here and stored with StoreStats, which waits for
    // the service: false means not stored (the set ones are kept for the
    // next store).
    bool SetAchievement(const std::string& name);
    bool StoreStats();
    // The achievements the service holds for this user (tests read them).
    std::vector<std::string> GetStoredAchievements();

    // Leaderboards: a board is found (or made, once per name, with its sort
    // and display) and then known by its handle.
    static constexpr int32_t kMaxDownloadedEntries = 250;
    static bool IsBoardName(const std::string& name);
    SteamAPICall_t FindOrCreateLeaderboard(const std::string& name, int32_t iSortMethod, int32_t iDisplayType);
    const char* GetLeaderboardName(SteamLeaderboard_t hBoard) const;
    int32_t GetLeaderboardEntryCount(SteamLeaderboard_t hBoard) const;
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t hBoard, int32_t iMethod, int32_t nScore,
                                          const int32_t* pDetails, int32_t nDetails);
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t hBoard, int32_t iRequest, int32_t nStart,
                                              int32_t nEnd);
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t hEntries, int32_t iIndex, CSteamID* pUser,
                                       int32_t* pnRank, int32_t* pnScore, int32_t* pDetails, int32_t nDetailsMax) const;
    // A name learnt from a download (or a friend's), or null.
    const char* FindPersonaName(CSteamID id) const;

    // One entry of a download, as the service's script answers it.
    struct LeaderboardEntry
    {
        CSteamID user;
        int32_t nRank = 0;
        int32_t nScore = 0;
        int32_t aDetails[5] = {};
        std::string name;
    };
    // A download's answer {entry count, then per entry its identity, global
    // rank, score, 20 bytes of details and persona name} into entries;
    // false (entries as far as read) for anything else: a count above
    // kMaxDownloadedEntries, a bad identity, a rank below 1, a score or
    // count outside 32 bits, details not of 20 bytes, a name that is not one.
    static bool ReadDownloadedEntries(const XServiceReply& reply, int32_t* pnTotal,
                                      std::vector<LeaderboardEntry>& entries);
    // The scripts' sources, for the benchmark's own calls.
    static const char* GetDownloadScriptSource();

    // A 16-digit identity; false for anything else.
    static bool ParseId(std::string_view text, uint64_t* puId);
    static std::string FormatId(uint64_t uId);
    static bool IsAccountName(const std::string& name);
    static bool IsPersonaName(const std::string& name);

private:
    // The login script's reply into the caches; false when it is not one.
    bool TakeLogin(const XServiceReply& reply);
    std::vector<std::string> LoginArgs() const;
    void Heartbeat();
    void TakeHeartbeat(const XServiceReply* pReply);
    void OnConnectionEvent(XServiceConnection::Event eEvent);
    // Says once a sign-in that the key file does not open the account
    // (naming both, never the key).
    void TellKeyRefused();
    // Posts the connected or disconnected callback when that has changed.
    void PostLogonChange();
    // The peers' part for the signed-in identity.
    void MakePeers();

    ClientSettings m_Settings;
    XServiceConnection m_Connection;
    uint32_t m_uLoginScript = 0;
    uint32_t m_uHeartbeatScript = 0;
    XDatagramEndpoint m_Endpoint;
    std::string m_EndpointAddress;
    // The session key: never written anywhere but the service.
    std::string m_Nonce;

    bool m_bStarted = false;
    bool m_bSignedIn = false;
    bool m_bReplaced = false;
    bool m_bLoginInFlight = false;
    bool m_bHeartbeatInFlight = false;
    bool m_bToldLoggedOn = false;
    bool m_bToldKeyRefused = false;
    uint64_t m_uLastAnswerMs = 0;
    uint64_t m_uNextHeartbeatMs = 0;
    // The service's time at the last answer, in microseconds since 1970.
    int64_t m_nServerMicros = 0;
    CSteamID m_Id;
    std::vector<std::pair<CSteamID, std::string>> m_Friends;
    std::string m_LastInbox = "0-0";
    std::string m_LastAdmin = "0-0";
    std::deque<InboxEntry> m_Inbox;
    std::vector<PostedCallback> m_Posted;
    std::unique_ptr<LobbyClient> m_Lobbies;
    std::unique_ptr<PeerClient> m_Peers;
    std::unique_ptr<VoiceClient> m_Voice;

    // ---- stored files, achievements and leaderboards
    void AddDataScripts();
    std::string FileKey(const std::string& name) const;
    uint32_t m_uFileWriteScript = 0;
    uint32_t m_uFileDeleteScript = 0;
    uint32_t m_uFindBoardScript = 0;
    uint32_t m_uUploadScript = 0;
    uint32_t m_uDownloadScript = 0;
    std::vector<std::string> m_SetAchievements;
    struct KnownBoard
    {
        SteamLeaderboard_t hBoard = 0;
        std::string name;
        int32_t nEntries = 0;
    };
    std::vector<KnownBoard> m_Boards;
    struct Downloaded
    {
        SteamLeaderboardEntries_t hEntries = 0;
        std::vector<LeaderboardEntry> entries;
    };
    std::deque<Downloaded> m_Downloads;
    SteamLeaderboardEntries_t m_hLastEntries = 0;
    std::vector<std::pair<CSteamID, std::string>> m_Personas;
};

// The settings SteamAPI_Init signs in with (the target's set-up reads
// them from its file).
void SetClientSettings(const ClientSettings& settings);
// The client the flat functions use; null before SteamAPI_Init succeeds.
Client* GetClient();

// For the parts of the client that finish asynchronous calls: a new
// handle, and the call's result, delivered by the next run.
SteamAPICall_t NewCallHandle();
void FinishCall(SteamAPICall_t hCall, int32_t iCallback, const void* pResult, size_t uSize, bool bIOFailure);
template <class T>
void FinishCall(SteamAPICall_t hCall, const T& result, bool bIOFailure)
{
    FinishCall(hCall, T::k_iCallback, &result, sizeof(T), bIOFailure);
}
// Moves the HTTP requests on and finishes the calls of those that ended
// (SteamAPI_RunCallbacks runs it first).
void PumpHttpRequests();
// A callback posted by code other than the client, delivered by the next
// run.
void PostCallback(int32_t iCallback, const void* pData, size_t uSize);
template <class T>
void PostCallback(const T& callback)
{
    PostCallback(T::k_iCallback, &callback, sizeof(T));
}
} // namespace Steam
