// The flat interface the online platform target calls: identities, API-call
// handles, the callback structures and their ids, the callback and
// call-result objects, the flat functions and the interface accessors.
// Everything here is our own; behind it stands our thin client of the
// online service (SteamClient.h), a Redis server reached through
// platform/online.
//
// Callbacks and call results are delivered by SteamAPI_RunCallbacks only,
// on the thread that calls it (the platform switch's worker): every
// callback posted since the last run reaches every object registered for
// its structure, and each finished call reaches the call result registered
// for its handle once. A call result no longer registered when its call
// finishes is never delivered.
//
// Matchmaking, networking and voice are served by SteamMatchmaking.cpp;
// the statistics, leaderboard, storage and HTTP calls by SteamApiData.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Steam
{
// A handle of an asynchronous call; 0 is none.
using SteamAPICall_t = uint64_t;
constexpr SteamAPICall_t k_uAPICallInvalid = 0;
using HTTPRequestHandle = uint32_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;

// A 64-bit identity of a user or a lobby, kept and compared whole. The top
// byte tells the kind (kUser or kLobby), so no identity is 0 and none is
// both.
class CSteamID
{
public:
    static constexpr uint8_t kUser = 0x01;
    static constexpr uint8_t kLobby = 0x02;

    constexpr CSteamID() = default;
    constexpr explicit CSteamID(uint64_t uValue) : m_Value(uValue) {}

    constexpr uint64_t ConvertToUint64() const { return m_Value; }
    constexpr bool IsValid() const { return m_Value != 0; }
    constexpr uint8_t GetKind() const { return static_cast<uint8_t>(m_Value >> 56); }
    constexpr bool operator==(const CSteamID& other) const { return m_Value == other.m_Value; }
    constexpr bool operator!=(const CSteamID& other) const { return m_Value != other.m_Value; }

private:
    uint64_t m_Value = 0;
};

// Results a callback structure may carry.
enum EResult : int32_t
{
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultNoConnection = 3,
    k_EResultLoggedInElsewhere = 6,
    k_EResultTimeout = 16,
};

// Callback ids: one per structure, fixed here.
enum ECallbackId : int32_t
{
    k_iSteamServersConnected = 1,
    k_iSteamServerConnectFailure = 2,
    k_iSteamServersDisconnected = 3,
    k_iSteamShutdown = 4,
    k_iGameLobbyJoinRequested = 10,
    k_iLobbyEnter = 11,
    k_iLobbyChatUpdate = 12,
    k_iLobbyMatchList = 13,
    k_iLobbyKicked = 14,
    k_iLobbyCreated = 15,
    k_iP2PSessionRequest = 20,
    k_iP2PSessionConnectFail = 21,
    k_iHTTPRequestCompleted = 30,
    k_iLeaderboardFindResult = 40,
    k_iLeaderboardScoreUploaded = 41,
    k_iLeaderboardScoresDownloaded = 42,
};

// The callback structures. Each names its id; fields are zero unless set.
struct SteamServersConnected_t
{
    static constexpr int32_t k_iCallback = k_iSteamServersConnected;
};
struct SteamServerConnectFailure_t
{
    static constexpr int32_t k_iCallback = k_iSteamServerConnectFailure;
    EResult m_eResult = k_EResultNoConnection;
    bool m_bStillRetrying = true;
};
struct SteamServersDisconnected_t
{
    static constexpr int32_t k_iCallback = k_iSteamServersDisconnected;
    EResult m_eResult = k_EResultNoConnection;
};
struct SteamShutdown_t
{
    static constexpr int32_t k_iCallback = k_iSteamShutdown;
};
struct GameLobbyJoinRequested_t
{
    static constexpr int32_t k_iCallback = k_iGameLobbyJoinRequested;
    CSteamID m_Lobby;
    CSteamID m_Friend;
};
struct LobbyEnter_t
{
    static constexpr int32_t k_iCallback = k_iLobbyEnter;
    uint64_t m_Lobby = 0;
    bool m_bLocked = false;
    // 1: entered; any other value: refused.
    uint32_t m_Response = 0;
};
struct LobbyChatUpdate_t
{
    static constexpr int32_t k_iCallback = k_iLobbyChatUpdate;
    uint64_t m_Lobby = 0;
    uint64_t m_UserChanged = 0;
    uint64_t m_MakingChange = 0;
    // 0x01 entered, 0x02 left, 0x04 disconnected, 0x08 kicked, 0x10 banned.
    uint32_t m_StateChange = 0;
};
struct LobbyMatchList_t
{
    static constexpr int32_t k_iCallback = k_iLobbyMatchList;
    uint32_t m_LobbiesMatching = 0;
};
struct LobbyKicked_t
{
    static constexpr int32_t k_iCallback = k_iLobbyKicked;
    uint64_t m_Lobby = 0;
    uint64_t m_Admin = 0;
    bool m_bDueToDisconnect = false;
};
struct LobbyCreated_t
{
    static constexpr int32_t k_iCallback = k_iLobbyCreated;
    EResult m_eResult = k_EResultFail;
    uint64_t m_Lobby = 0;
};
struct P2PSessionRequest_t
{
    static constexpr int32_t k_iCallback = k_iP2PSessionRequest;
    CSteamID m_Remote;
};
struct P2PSessionConnectFail_t
{
    static constexpr int32_t k_iCallback = k_iP2PSessionConnectFail;
    CSteamID m_Remote;
    uint8_t m_Error = 0;
};
struct HTTPRequestCompleted_t
{
    static constexpr int32_t k_iCallback = k_iHTTPRequestCompleted;
    HTTPRequestHandle m_Request = 0;
    uint64_t m_ContextValue = 0;
    bool m_bSuccessful = false;
    int32_t m_StatusCode = 0;
    uint32_t m_BodySize = 0;
};
struct LeaderboardFindResult_t
{
    static constexpr int32_t k_iCallback = k_iLeaderboardFindResult;
    SteamLeaderboard_t m_Leaderboard = 0;
    bool m_bFound = false;
};
struct LeaderboardScoreUploaded_t
{
    static constexpr int32_t k_iCallback = k_iLeaderboardScoreUploaded;
    bool m_bSuccess = false;
    SteamLeaderboard_t m_Leaderboard = 0;
    int32_t m_Score = 0;
    bool m_bScoreChanged = false;
    int32_t m_GlobalRankNew = 0;
    int32_t m_GlobalRankPrevious = 0;
};
struct LeaderboardScoresDownloaded_t
{
    static constexpr int32_t k_iCallback = k_iLeaderboardScoresDownloaded;
    SteamLeaderboard_t m_Leaderboard = 0;
    SteamLeaderboardEntries_t m_Entries = 0;
    int32_t m_EntryCount = 0;
};

// What a callback object and a call-result object share: the delivery
// calls and the registration the flat functions keep on it.
class CCallbackBase
{
public:
    CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;
    virtual ~CCallbackBase() = default;

    // A posted callback.
    virtual void Run(const void* pParam) = 0;
    // A finished call: its result, whether the call failed on the way, and
    // its handle.
    virtual void Run(const void* pParam, bool bIOFailure, SteamAPICall_t hCall) = 0;

    bool IsRegistered() const { return m_bRegistered; }
    int32_t GetCallbackId() const { return m_iCallback; }

protected:
    // A call result knows its structure from the start.
    explicit CCallbackBase(int32_t iCallback) : m_iCallback(iCallback) {}

private:
    friend void SteamAPI_RegisterCallback(CCallbackBase*, int32_t);
    friend void SteamAPI_UnregisterCallback(CCallbackBase*);
    friend void SteamAPI_RegisterCallResult(CCallbackBase*, SteamAPICall_t);
    friend void SteamAPI_UnregisterCallResult(CCallbackBase*, SteamAPICall_t);
    bool m_bRegistered = false;
    int32_t m_iCallback = 0;
};

// Flat functions.
// Connects to the online service and signs in as the configured account
// (Steam::SetClientSettings); false when any of it fails.
bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Pumps the connection and the peer endpoint without blocking, then
// delivers every posted callback and every finished call.
void SteamAPI_RunCallbacks();
// Marks the object registered for the callback id.
void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int32_t iCallback);
void SteamAPI_UnregisterCallback(CCallbackBase* pCallback);
void SteamAPI_RegisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall);
void SteamAPI_UnregisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall);

// One object per structure listened to: registers at construction, for
// its whole life.
template <class T, class P>
class CCallback : public CCallbackBase
{
public:
    using Func = void (T::*)(P*);

    CCallback(T* pObject, Func pFunc) : m_pObject(pObject), m_pFunc(pFunc)
    {
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    ~CCallback() override
    {
        if (IsRegistered())
            SteamAPI_UnregisterCallback(this);
    }

    void Run(const void* pParam) override
    {
        P copy = *static_cast<const P*>(pParam);
        (m_pObject->*m_pFunc)(&copy);
    }
    void Run(const void* pParam, bool, SteamAPICall_t) override { Run(pParam); }

private:
    T* m_pObject;
    Func m_pFunc;
};

// One object per kind of asynchronous request: at most one pending handle.
template <class T, class P>
class CCallResult : public CCallbackBase
{
public:
    using Func = void (T::*)(P*, bool bIOFailure);

    CCallResult() : CCallbackBase(P::k_iCallback) {}
    ~CCallResult() override { Cancel(); }

    // A handle still pending is given up first (its result never comes);
    // a handle of 0 leaves the object idle.
    void Set(SteamAPICall_t hCall, T* pObject, Func pFunc)
    {
        Cancel();
        m_pObject = pObject;
        m_pFunc = pFunc;
        m_hCall = hCall;
        if (hCall != k_uAPICallInvalid)
            SteamAPI_RegisterCallResult(this, hCall);
    }
    bool IsActive() const { return m_hCall != k_uAPICallInvalid; }
    void Cancel()
    {
        if (m_hCall != k_uAPICallInvalid)
            SteamAPI_UnregisterCallResult(this, m_hCall);
        m_hCall = k_uAPICallInvalid;
    }

    void Run(const void*) override {}
    void Run(const void* pParam, bool bIOFailure, SteamAPICall_t hCall) override
    {
        if (hCall != m_hCall || !m_pObject)
            return;
        m_hCall = k_uAPICallInvalid;
        P copy = *static_cast<const P*>(pParam);
        (m_pObject->*m_pFunc)(&copy, bIOFailure);
    }

private:
    SteamAPICall_t m_hCall = k_uAPICallInvalid;
    T* m_pObject = nullptr;
    Func m_pFunc = nullptr;
};

// The interfaces, reached through the accessors below (null before
// SteamAPI_Init and after SteamAPI_Shutdown).
class ISteamUser
{
public:
    // Connected, and the last heartbeat answered within the liveness time.
    bool BLoggedOn();
    CSteamID GetSteamID();
    void StartVoiceRecording();
    void StopVoiceRecording();
    // 0 ok, 1 nothing recorded, 2 not recording (EVoiceResult,
    // SteamVoice.h); DecompressVoice also 4 when the room is too small
    // and 5 for data that does not decode.
    int32_t GetVoice(bool bWantCompressed, void* pDest, uint32_t uDestSize, uint32_t* puWritten);
    int32_t DecompressVoice(const void* pCompressed, uint32_t uCompressed, void* pDest, uint32_t uDestSize,
                            uint32_t* puWritten, uint32_t uSampleRate);
};

class ISteamFriends
{
public:
    const char* GetPersonaName();
    int32_t GetFriendCount(int32_t iFlags);
    CSteamID GetFriendByIndex(int32_t iFriend, int32_t iFlags);
    const char* GetFriendPersonaName(CSteamID friendId);
    void SetInGameVoiceSpeaking(CSteamID user, bool bSpeaking);
    void ActivateGameOverlay(const char* pszDialog);
    void ActivateGameOverlayToUser(const char* pszDialog, CSteamID user);
    uint32_t GetUserRestrictions();
};

class ISteamUtils
{
public:
    // Seconds since 1970 by the service's clock.
    uint32_t GetServerRealTime();
    // 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    void SetOverlayNotificationPosition(int32_t iPosition);
};

class ISteamApps
{
public:
    // The language the player chose to run the game in ("english" unless
    // the target file's identity names another).
    const char* GetCurrentGameLanguage();
};

class ISteamMatchmaking
{
public:
    SteamAPICall_t RequestLobbyList();
    void AddRequestLobbyListNumericalFilter(const char* pszKey, int32_t nValue, int32_t iComparison);
    void AddRequestLobbyListDistanceFilter(int32_t iDistance);
    CSteamID GetLobbyByIndex(int32_t iLobby);
    SteamAPICall_t CreateLobby(int32_t iLobbyType, int32_t nMaxMembers);
    SteamAPICall_t JoinLobby(CSteamID lobby);
    void LeaveLobby(CSteamID lobby);
    const char* GetLobbyData(CSteamID lobby, const char* pszKey);
    bool SetLobbyData(CSteamID lobby, const char* pszKey, const char* pszValue);
    bool DeleteLobbyData(CSteamID lobby, const char* pszKey);
    int32_t GetLobbyDataCount(CSteamID lobby);
    bool GetLobbyDataByIndex(CSteamID lobby, int32_t iIndex, char* pszKey, int32_t nKeySize, char* pszValue,
                             int32_t nValueSize);
    bool SetLobbyJoinable(CSteamID lobby, bool bJoinable);
    CSteamID GetLobbyOwner(CSteamID lobby);
};

class ISteamNetworking
{
public:
    bool SendP2PPacket(CSteamID remote, const void* pData, uint32_t uSize, int32_t iSendType, int32_t iChannel);
    bool ReadP2PPacket(void* pDest, uint32_t uDestSize, uint32_t* puSize, CSteamID* pRemote, int32_t iChannel);
    bool AcceptP2PSessionWithUser(CSteamID remote);
};

class ISteamUserStats
{
public:
    bool SetAchievement(const char* pszName);
    bool StoreStats();
    SteamAPICall_t FindOrCreateLeaderboard(const char* pszName, int32_t iSortMethod, int32_t iDisplayType);
    const char* GetLeaderboardName(SteamLeaderboard_t hLeaderboard);
    int32_t GetLeaderboardEntryCount(SteamLeaderboard_t hLeaderboard);
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t hLeaderboard, int32_t iRequest, int32_t nStart,
                                              int32_t nEnd);
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t hEntries, int32_t iIndex, CSteamID* pUser,
                                       int32_t* pnRank, int32_t* pnScore, int32_t* pDetails, int32_t nDetailsMax);
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t hLeaderboard, int32_t iMethod, int32_t nScore,
                                          const int32_t* pDetails, int32_t nDetails);
};

class ISteamRemoteStorage
{
public:
    bool FileWrite(const char* pszFile, const void* pData, int32_t nSize);
    int32_t FileRead(const char* pszFile, void* pData, int32_t nSize);
    bool FileExists(const char* pszFile);
    bool FileDelete(const char* pszFile);
    int32_t GetFileSize(const char* pszFile);
};

class ISteamHTTP
{
public:
    HTTPRequestHandle CreateHTTPRequest(int32_t iMethod, const char* pszUrl);
    bool SetHTTPRequestContextValue(HTTPRequestHandle hRequest, uint64_t uContext);
    bool SendHTTPRequest(HTTPRequestHandle hRequest, SteamAPICall_t* phCall);
    bool GetHTTPResponseBodySize(HTTPRequestHandle hRequest, uint32_t* puSize);
    bool GetHTTPResponseBodyData(HTTPRequestHandle hRequest, uint8_t* pBuffer, uint32_t uSize);
    bool ReleaseHTTPRequest(HTTPRequestHandle hRequest);
};

ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamUtils* SteamUtils();
ISteamApps* SteamApps();
ISteamMatchmaking* SteamMatchmaking();
ISteamNetworking* SteamNetworking();
ISteamUserStats* SteamUserStats();
ISteamRemoteStorage* SteamRemoteStorage();
ISteamHTTP* SteamHTTP();
} // namespace Steam
