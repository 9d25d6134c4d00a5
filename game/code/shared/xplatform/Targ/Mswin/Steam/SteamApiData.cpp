// The flat interface's statistics, leaderboard, stored-file and HTTP calls:
// the first three through the client (SteamClientData.cpp), the last
// through our own downloads over libcurl, pumped by SteamAPI_RunCallbacks
// on the thread that runs the callbacks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/online/XHttpFetch.h"
#include "platform/online/XServiceLog.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

namespace Steam
{
namespace
{
std::string NameOf(const char* pszName)
{
    return pszName ? std::string(pszName) : std::string();
}

// An HTTP request from its creation to its release. Handles are never
// reused in a run, so a released one stays unknown.
struct HttpRequest
{
    HTTPRequestHandle hRequest = 0;
    std::string url;
    uint64_t uContext = 0;
    SteamAPICall_t hCall = k_uAPICallInvalid;
    uint32_t uFetch = 0;
    bool bDone = false;
    int32_t nStatus = 0;
    std::vector<uint8_t> body;
};

// Requests live as long as the game holds them; their number is bounded so
// a caller that never releases cannot grow it without end.
constexpr size_t kMaxHttpRequests = 16;

struct HttpState
{
    std::mutex lock;
    std::unique_ptr<XHttpFetch> fetch;
    std::vector<HttpRequest> requests;
    HTTPRequestHandle hNext = 0;
};

HttpState& H()
{
    static HttpState s_State;
    return s_State;
}

HttpRequest* FindRequest(HttpState& h, HTTPRequestHandle hRequest)
{
    const auto it = std::find_if(h.requests.begin(), h.requests.end(),
                                 [&](const HttpRequest& r) { return r.hRequest == hRequest; });
    return it == h.requests.end() ? nullptr : &*it;
}
} // namespace

// ---------------------------------------------------------------- statistics and leaderboards

bool ISteamUserStats::SetAchievement(const char* pszName)
{
    return GetClient() && GetClient()->SetAchievement(NameOf(pszName));
}

bool ISteamUserStats::StoreStats()
{
    return GetClient() && GetClient()->StoreStats();
}

SteamAPICall_t ISteamUserStats::FindOrCreateLeaderboard(const char* pszName, int32_t iSortMethod, int32_t iDisplayType)
{
    return GetClient() ? GetClient()->FindOrCreateLeaderboard(NameOf(pszName), iSortMethod, iDisplayType)
                       : k_uAPICallInvalid;
}

const char* ISteamUserStats::GetLeaderboardName(SteamLeaderboard_t hLeaderboard)
{
    return GetClient() ? GetClient()->GetLeaderboardName(hLeaderboard) : "";
}

int32_t ISteamUserStats::GetLeaderboardEntryCount(SteamLeaderboard_t hLeaderboard)
{
    return GetClient() ? GetClient()->GetLeaderboardEntryCount(hLeaderboard) : 0;
}

SteamAPICall_t ISteamUserStats::DownloadLeaderboardEntries(SteamLeaderboard_t hLeaderboard, int32_t iRequest,
                                                           int32_t nStart, int32_t nEnd)
{
    return GetClient() ? GetClient()->DownloadLeaderboardEntries(hLeaderboard, iRequest, nStart, nEnd)
                       : k_uAPICallInvalid;
}

bool ISteamUserStats::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t hEntries, int32_t iIndex, CSteamID* pUser,
                                                    int32_t* pnRank, int32_t* pnScore, int32_t* pDetails,
                                                    int32_t nDetailsMax)
{
    return GetClient() &&
           GetClient()->GetDownloadedLeaderboardEntry(hEntries, iIndex, pUser, pnRank, pnScore, pDetails, nDetailsMax);
}

SteamAPICall_t ISteamUserStats::UploadLeaderboardScore(SteamLeaderboard_t hLeaderboard, int32_t iMethod, int32_t nScore,
                                                       const int32_t* pDetails, int32_t nDetails)
{
    return GetClient() ? GetClient()->UploadLeaderboardScore(hLeaderboard, iMethod, nScore, pDetails, nDetails)
                       : k_uAPICallInvalid;
}

// ---------------------------------------------------------------- stored files

bool ISteamRemoteStorage::FileWrite(const char* pszFile, const void* pData, int32_t nSize)
{
    return GetClient() && GetClient()->FileWrite(NameOf(pszFile), pData, nSize);
}

int32_t ISteamRemoteStorage::FileRead(const char* pszFile, void* pData, int32_t nSize)
{
    return GetClient() ? GetClient()->FileRead(NameOf(pszFile), pData, nSize) : 0;
}

bool ISteamRemoteStorage::FileExists(const char* pszFile)
{
    return GetClient() && GetClient()->FileExists(NameOf(pszFile));
}

bool ISteamRemoteStorage::FileDelete(const char* pszFile)
{
    return GetClient() && GetClient()->FileDelete(NameOf(pszFile));
}

int32_t ISteamRemoteStorage::GetFileSize(const char* pszFile)
{
    return GetClient() ? GetClient()->GetFileSize(NameOf(pszFile)) : -1;
}

// ---------------------------------------------------------------- HTTP

HTTPRequestHandle ISteamHTTP::CreateHTTPRequest(int32_t iMethod, const char* pszUrl)
{
    // GET (1) only, to an address of the schemes the fetch takes.
    const std::string url = NameOf(pszUrl);
    if (iMethod != 1 || !XHttpFetch::IsUsableAddress(url))
        return 0;
    HttpState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    if (h.requests.size() >= kMaxHttpRequests)
    {
        XServiceLog("an HTTP request was refused: too many are held");
        return 0;
    }
    HttpRequest request;
    request.hRequest = ++h.hNext;
    request.url = url;
    h.requests.push_back(std::move(request));
    return h.hNext;
}

bool ISteamHTTP::SetHTTPRequestContextValue(HTTPRequestHandle hRequest, uint64_t uContext)
{
    HttpState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    HttpRequest* pRequest = FindRequest(h, hRequest);
    if (!pRequest || pRequest->hCall != k_uAPICallInvalid)
        return false;
    pRequest->uContext = uContext;
    return true;
}

bool ISteamHTTP::SendHTTPRequest(HTTPRequestHandle hRequest, SteamAPICall_t* phCall)
{
    if (phCall)
        *phCall = k_uAPICallInvalid;
    HttpState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    HttpRequest* pRequest = FindRequest(h, hRequest);
    if (!pRequest || pRequest->hCall != k_uAPICallInvalid)
        return false;
    if (!h.fetch)
        h.fetch = std::make_unique<XHttpFetch>();
    pRequest->uFetch = h.fetch->Start(pRequest->url, XHttpFetch::kDefaultTimeoutMs, XHttpFetch::kDefaultMaxBody);
    if (pRequest->uFetch == 0)
        return false;
    pRequest->hCall = NewCallHandle();
    if (phCall)
        *phCall = pRequest->hCall;
    return true;
}

bool ISteamHTTP::GetHTTPResponseBodySize(HTTPRequestHandle hRequest, uint32_t* puSize)
{
    if (puSize)
        *puSize = 0;
    HttpState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    const HttpRequest* pRequest = FindRequest(h, hRequest);
    if (!pRequest || !pRequest->bDone || !puSize)
        return false;
    *puSize = static_cast<uint32_t>(pRequest->body.size());
    return true;
}

bool ISteamHTTP::GetHTTPResponseBodyData(HTTPRequestHandle hRequest, uint8_t* pBuffer, uint32_t uSize)
{
    HttpState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    const HttpRequest* pRequest = FindRequest(h, hRequest);
    // The whole body or nothing: a buffer of another size is a caller's
    // fault.
    if (!pRequest || !pRequest->bDone || !pBuffer || uSize != pRequest->body.size())
        return false;
    if (uSize)
        std::memcpy(pBuffer, pRequest->body.data(), uSize);
    return true;
}

bool ISteamHTTP::ReleaseHTTPRequest(HTTPRequestHandle hRequest)
{
    HttpState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    const auto it = std::find_if(h.requests.begin(), h.requests.end(),
                                 [&](const HttpRequest& r) { return r.hRequest == hRequest; });
    if (it == h.requests.end())
        return false;
    if (!it->bDone && it->uFetch && h.fetch)
        h.fetch->Cancel(it->uFetch);
    h.requests.erase(it);
    return true;
}

void PumpHttpRequests()
{
    HttpState& h = H();
    std::vector<std::pair<SteamAPICall_t, HTTPRequestCompleted_t>> finished;
    {
        std::lock_guard<std::mutex> lock(h.lock);
        if (!h.fetch || h.fetch->GetRunningCount() == 0)
            return;
        for (XHttpFetch::Done& done : h.fetch->Pump())
            for (HttpRequest& request : h.requests)
            {
                if (request.uFetch != done.uId || request.bDone)
                    continue;
                request.bDone = true;
                request.nStatus = done.nStatus;
                request.body = std::move(done.body);
                if (!done.bCompleted)
                    XServiceLog("an HTTP request failed: " + done.error);
                HTTPRequestCompleted_t completed;
                completed.m_Request = request.hRequest;
                completed.m_ContextValue = request.uContext;
                completed.m_bSuccessful = done.bCompleted;
                completed.m_StatusCode = done.nStatus;
                completed.m_BodySize = static_cast<uint32_t>(request.body.size());
                finished.emplace_back(request.hCall, completed);
            }
    }
    for (const auto& [hCall, completed] : finished)
        FinishCall(hCall, completed, !completed.m_bSuccessful);
}
} // namespace Steam
