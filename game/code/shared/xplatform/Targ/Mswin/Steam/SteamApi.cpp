#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/online/XServiceLog.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

namespace Steam
{
namespace
{
struct FinishedCall
{
    SteamAPICall_t hCall = 0;
    int32_t iCallback = 0;
    std::vector<uint8_t> data;
    bool bIOFailure = false;
};

// Who listens to what, and what waits for the next run. Objects register
// from the thread that builds them (the target's set-up runs on the main
// thread) while the worker runs callbacks, so the lists are locked; the
// handlers themselves run outside the lock, so a handler may register,
// unregister or post.
struct Registry
{
    std::mutex lock;
    std::vector<CCallbackBase*> callbacks;
    std::vector<std::pair<SteamAPICall_t, CCallbackBase*>> callResults;
    std::vector<PostedCallback> posted;
    std::vector<FinishedCall> finished;
    SteamAPICall_t hNextCall = 0;
    ClientSettings settings;
    std::unique_ptr<Client> client;
};

Registry& R()
{
    static Registry s_Registry;
    return s_Registry;
}

bool IsRegisteredCallback(CCallbackBase* pCallback, int32_t iCallback)
{
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    return std::find(r.callbacks.begin(), r.callbacks.end(), pCallback) != r.callbacks.end() &&
           pCallback->GetCallbackId() == iCallback;
}

ISteamUser s_User;
ISteamFriends s_Friends;
ISteamUtils s_Utils;
ISteamApps s_Apps;
ISteamMatchmaking s_Matchmaking;
ISteamNetworking s_Networking;
ISteamUserStats s_UserStats;
ISteamRemoteStorage s_RemoteStorage;
ISteamHTTP s_Http;

template <class T>
T* WhileStarted(T& object)
{
    return GetClient() ? &object : nullptr;
}
} // namespace

void SetClientSettings(const ClientSettings& settings)
{
    R().settings = settings;
}

Client* GetClient()
{
    return R().client.get();
}

SteamAPICall_t NewCallHandle()
{
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    return ++r.hNextCall;
}

void FinishCall(SteamAPICall_t hCall, int32_t iCallback, const void* pResult, size_t uSize, bool bIOFailure)
{
    FinishedCall call;
    call.hCall = hCall;
    call.iCallback = iCallback;
    call.data.assign(static_cast<const uint8_t*>(pResult), static_cast<const uint8_t*>(pResult) + uSize);
    call.bIOFailure = bIOFailure;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    r.finished.push_back(std::move(call));
}

void PostCallback(int32_t iCallback, const void* pData, size_t uSize)
{
    PostedCallback posted;
    posted.iCallback = iCallback;
    posted.data.assign(static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + uSize);
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    r.posted.push_back(std::move(posted));
}

bool SteamAPI_Init()
{
    Registry& r = R();
    // A second start replaces the first session.
    r.client.reset();
    auto client = std::make_unique<Client>(r.settings);
    if (!client->Init())
        return false;
    r.client = std::move(client);
    return true;
}

void SteamAPI_Shutdown()
{
    Registry& r = R();
    if (r.client)
        r.client->Shutdown();
    r.client.reset();
}

void SteamAPI_RunCallbacks()
{
    Registry& r = R();
    PumpHttpRequests();
    if (r.client)
    {
        r.client->Pump();
        std::vector<PostedCallback> posted = r.client->TakePosted();
        std::lock_guard<std::mutex> lock(r.lock);
        r.posted.insert(r.posted.end(), std::make_move_iterator(posted.begin()),
                        std::make_move_iterator(posted.end()));
    }
    std::vector<PostedCallback> posted;
    std::vector<FinishedCall> finished;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        posted.swap(r.posted);
        finished.swap(r.finished);
    }
    for (const PostedCallback& callback : posted)
    {
        std::vector<CCallbackBase*> listeners;
        {
            std::lock_guard<std::mutex> lock(r.lock);
            for (CCallbackBase* pCallback : r.callbacks)
                if (pCallback->GetCallbackId() == callback.iCallback)
                    listeners.push_back(pCallback);
        }
        // A listener that an earlier handler of this run unregistered (and
        // perhaps destroyed) is skipped.
        for (CCallbackBase* pCallback : listeners)
            if (IsRegisteredCallback(pCallback, callback.iCallback))
                pCallback->Run(callback.data.data());
    }
    for (const FinishedCall& call : finished)
    {
        CCallbackBase* pResult = nullptr;
        {
            std::lock_guard<std::mutex> lock(r.lock);
            const auto it = std::find_if(r.callResults.begin(), r.callResults.end(),
                                         [&](const auto& entry) { return entry.first == call.hCall; });
            if (it == r.callResults.end() || it->second->GetCallbackId() != call.iCallback)
                continue;
            pResult = it->second;
            r.callResults.erase(it);
        }
        pResult->Run(call.data.data(), call.bIOFailure, call.hCall);
    }
}

void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int32_t iCallback)
{
    if (!pCallback)
        return;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    pCallback->m_iCallback = iCallback;
    pCallback->m_bRegistered = true;
    if (std::find(r.callbacks.begin(), r.callbacks.end(), pCallback) == r.callbacks.end())
        r.callbacks.push_back(pCallback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* pCallback)
{
    if (!pCallback)
        return;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    pCallback->m_bRegistered = false;
    r.callbacks.erase(std::remove(r.callbacks.begin(), r.callbacks.end(), pCallback), r.callbacks.end());
}

void SteamAPI_RegisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall)
{
    if (!pCallback || hCall == k_uAPICallInvalid)
        return;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    r.callResults.emplace_back(hCall, pCallback);
    pCallback->m_bRegistered = true;
}

// Call-result objects know their result structure's id only through their
// template; it is taken from the finished call and checked against the
// registration's when it is delivered.
void SteamAPI_UnregisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall)
{
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.lock);
    r.callResults.erase(std::remove_if(r.callResults.begin(), r.callResults.end(),
                                       [&](const auto& entry) { return entry.first == hCall && entry.second == pCallback; }),
                        r.callResults.end());
    if (pCallback)
        pCallback->m_bRegistered = false;
}

ISteamUser* SteamUser()
{
    return WhileStarted(s_User);
}
ISteamFriends* SteamFriends()
{
    return WhileStarted(s_Friends);
}
ISteamUtils* SteamUtils()
{
    return WhileStarted(s_Utils);
}
ISteamApps* SteamApps()
{
    return WhileStarted(s_Apps);
}
ISteamMatchmaking* SteamMatchmaking()
{
    return WhileStarted(s_Matchmaking);
}
ISteamNetworking* SteamNetworking()
{
    return WhileStarted(s_Networking);
}
ISteamUserStats* SteamUserStats()
{
    return WhileStarted(s_UserStats);
}
ISteamRemoteStorage* SteamRemoteStorage()
{
    return WhileStarted(s_RemoteStorage);
}
ISteamHTTP* SteamHTTP()
{
    return WhileStarted(s_Http);
}

// ---------------------------------------------------------------- user, friends, utilities

bool ISteamUser::BLoggedOn()
{
    return GetClient() && GetClient()->IsLoggedOn();
}

CSteamID ISteamUser::GetSteamID()
{
    return GetClient() ? GetClient()->GetId() : CSteamID();
}

const char* ISteamFriends::GetPersonaName()
{
    return GetClient() ? GetClient()->GetPersona().c_str() : "";
}

int32_t ISteamFriends::GetFriendCount(int32_t)
{
    return GetClient() ? static_cast<int32_t>(GetClient()->GetFriends().size()) : 0;
}

CSteamID ISteamFriends::GetFriendByIndex(int32_t iFriend, int32_t)
{
    if (!GetClient() || iFriend < 0 || static_cast<size_t>(iFriend) >= GetClient()->GetFriends().size())
        return CSteamID();
    return GetClient()->GetFriends()[static_cast<size_t>(iFriend)].first;
}

const char* ISteamFriends::GetFriendPersonaName(CSteamID friendId)
{
    // Friends, and the players a leaderboard download named.
    const char* pszName = GetClient() ? GetClient()->FindPersonaName(friendId) : nullptr;
    return pszName ? pszName : "";
}

uint32_t ISteamFriends::GetUserRestrictions()
{
    return 0;
}

uint32_t ISteamUtils::GetServerRealTime()
{
    return GetClient() ? GetClient()->GetServerRealTime() : 0;
}

void ISteamUtils::SetOverlayNotificationPosition(int32_t iPosition)
{
    // There is no overlay on this system: the position is only told.
    static const char* const c_apszPositions[] = {"top left", "top right", "bottom left", "bottom right"};
    XServiceLog(std::string("no overlay here; its notifications would show at the ") +
                (iPosition >= 0 && iPosition < 4 ? c_apszPositions[iPosition] : "top right"));
}

const char* ISteamApps::GetCurrentGameLanguage()
{
    return GetClient() ? GetClient()->GetSettings().language.c_str() : "english";
}

// ---------------------------------------------------------------- not served yet
// (matchmaking, networking and voice are in SteamMatchmaking.cpp)

// The statistics, leaderboard, storage and HTTP interfaces: SteamApiData.cpp.
} // namespace Steam
