// Rank reads on a board of 1,000,000 entries on a service of the
// benchmark's own: everyone from rank 1, everyone from rank 900,001, and
// around the player at rank 500,000. Each read goes through the client as
// the leaderboards do (the call, SteamAPI_RunCallbacks until its result,
// then every entry read), against the same script run with hiredis's
// blocking calls in the same run. The ratio benchmark reports client /
// hiredis per read, the far read against the near one, and each side's p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <hiredis/hiredis.h>

#include "support/OnlineService.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

namespace
{
constexpr uint32_t kEntries = 1000000;
constexpr uint32_t kPlayerRank = 500000;
const char* const c_pszBoard = "BenchBoard";

// The service, the filled board and the signed-in client, made once.
struct Service
{
    TestOnlineService server;
    redisContext* pContext = nullptr;
    std::string sha;
    std::string handle;
    std::string player;
    Steam::SteamLeaderboard_t hBoard = 0;
    bool bReady = false;

    Service()
    {
        if (!TestOnlineService::IsInstalled() || !server.Start())
            return;
        Steam::ClientSettings settings;
        settings.address = server.Address();
        settings.account = "bench";
        settings.persona = "Bench";
        settings.passwordFile = server.KeyFile("bench");
        Steam::SetClientSettings(settings);
        if (!Steam::SteamAPI_Init())
            return;
        player = Steam::Client::FormatId(Steam::SteamUser()->GetSteamID().ConvertToUint64());
        // The board through the client (descending: higher is better).
        struct Found
        {
            void On(Steam::LeaderboardFindResult_t* p, bool) { result = *p; }
            Steam::LeaderboardFindResult_t result;
        } found;
        Steam::CCallResult<Found, Steam::LeaderboardFindResult_t> call;
        call.Set(Steam::SteamUserStats()->FindOrCreateLeaderboard(c_pszBoard, 2, 1), &found, &Found::On);
        while (call.IsActive())
            Steam::SteamAPI_RunCallbacks();
        if (!found.result.m_bFound)
            return;
        hBoard = found.result.m_Leaderboard;
        handle = std::to_string(hBoard);
        // The fill as the service's administrator.
        pContext = redisConnectUnix(server.SocketPath().c_str());
        if (!pContext || pContext->err)
            return;
        const std::string adminKey = server.AdminKey();
        const char* apszAuth[] = {"AUTH", "admin", adminKey.c_str()};
        auto* pAuth = static_cast<redisReply*>(redisCommandArgv(pContext, 3, apszAuth, nullptr));
        const bool bAuth = pAuth && pAuth->type == REDIS_REPLY_STATUS;
        freeReplyObject(pAuth);
        if (!bAuth)
            return;
        // A million members, score n + 1 - rank, the player at its rank.
        static const char* const c_pszFill = R"lua(
local key, count, player, at = KEYS[1], tonumber(ARGV[1]), ARGV[2], tonumber(ARGV[3])
for i = 1, count do
  local member = string.format('01%014X', 1000000 + i)
  if i == at then member = player end
  redis.call('ZADD', key, count + 1 - i, member)
end
return redis.call('ZCARD', key)
)lua";
        const std::string key = "qor:lb:" + handle;
        const std::string count = std::to_string(kEntries), at = std::to_string(kPlayerRank);
        const char* apszFill[] = {"EVAL", c_pszFill, "1", key.c_str(), count.c_str(), player.c_str(), at.c_str()};
        auto* pFilled = static_cast<redisReply*>(redisCommandArgv(pContext, 7, apszFill, nullptr));
        const bool bFilled = pFilled && pFilled->type == REDIS_REPLY_INTEGER && pFilled->integer == kEntries;
        freeReplyObject(pFilled);
        auto* pLoaded = static_cast<redisReply*>(
            redisCommand(pContext, "SCRIPT LOAD %s", Steam::Client::GetDownloadScriptSource()));
        if (pLoaded && pLoaded->type == REDIS_REPLY_STRING)
            sha.assign(pLoaded->str, pLoaded->len);
        freeReplyObject(pLoaded);
        // The reference reads as the client's own account does, under the
        // same access checks.
        std::string benchKey;
        if (!XServiceConnection::ReadSecretFile(settings.passwordFile, benchKey))
            return;
        const char* apszAsPlayer[] = {"AUTH", "bench", benchKey.c_str()};
        auto* pAsPlayer = static_cast<redisReply*>(redisCommandArgv(pContext, 3, apszAsPlayer, nullptr));
        const bool bAsPlayer = pAsPlayer && pAsPlayer->type == REDIS_REPLY_STATUS;
        freeReplyObject(pAsPlayer);
        bReady = bFilled && bAsPlayer && !sha.empty() && SignedIn();
    }
    // A while without runs (the fill, the other side's benchmark) lets the
    // client's heartbeat lapse: it is signed in again once one is answered.
    static bool SignedIn()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Steam::SteamUser()->BLoggedOn() && std::chrono::steady_clock::now() < deadline)
            Steam::SteamAPI_RunCallbacks();
        return Steam::SteamUser()->BLoggedOn();
    }
    ~Service()
    {
        if (pContext)
            redisFree(pContext);
        Steam::SteamAPI_Shutdown();
    }
};

Service& S()
{
    static Service s_Service;
    return s_Service;
}

struct Read
{
    int32_t iRequest;
    int32_t nStart;
    int32_t nEnd;
};
const Read c_aReads[] = {{0, 1, 100}, {0, 900001, 900100}, {1, -50, 50}};

struct Entry
{
    uint64_t uUser = 0;
    int32_t nRank = 0;
    int32_t nScore = 0;
};

// One read through the client; the entries it read.
size_t ClientRead(const Read& read, std::vector<Entry>& entries)
{
    struct Downloaded
    {
        void On(Steam::LeaderboardScoresDownloaded_t* p, bool bFailed)
        {
            result = *p;
            bIOFailure = bFailed;
        }
        Steam::LeaderboardScoresDownloaded_t result;
        bool bIOFailure = true;
    } downloaded;
    Steam::CCallResult<Downloaded, Steam::LeaderboardScoresDownloaded_t> call;
    Steam::ISteamUserStats* pStats = Steam::SteamUserStats();
    call.Set(pStats->DownloadLeaderboardEntries(S().hBoard, read.iRequest, read.nStart, read.nEnd), &downloaded,
             &Downloaded::On);
    // A caller that has nothing else to do gives the processor up between
    // runs, as the hiredis side waits in the kernel.
    while (call.IsActive())
    {
        Steam::SteamAPI_RunCallbacks();
        if (call.IsActive())
            std::this_thread::yield();
    }
    entries.clear();
    for (int32_t i = 0; i < downloaded.result.m_EntryCount; ++i)
    {
        Entry entry;
        Steam::CSteamID user;
        int32_t aDetails[5] = {};
        if (pStats->GetDownloadedLeaderboardEntry(downloaded.result.m_Entries, i, &user, &entry.nRank, &entry.nScore,
                                                  aDetails, 5))
        {
            entry.uUser = user.ConvertToUint64();
            entries.push_back(entry);
        }
    }
    return entries.size();
}

// The same script with hiredis's blocking call; the entries read from its
// reply.
size_t HiredisRead(const Read& read, std::vector<Entry>& entries)
{
    Service& s = S();
    const std::string kind = std::to_string(read.iRequest), start = std::to_string(read.nStart),
                      end = std::to_string(read.nEnd);
    const char* apszArgs[] = {"EVALSHA", s.sha.c_str(), "0",         "qor",     s.handle.c_str(),
                              s.player.c_str(), kind.c_str(), start.c_str(), end.c_str()};
    auto* pReply = static_cast<redisReply*>(redisCommandArgv(s.pContext, 9, apszArgs, nullptr));
    entries.clear();
    if (pReply && pReply->type == REDIS_REPLY_ARRAY)
        for (size_t i = 1; i + 4 < pReply->elements; i += 5)
        {
            Entry entry;
            uint64_t uUser = 0;
            Steam::Client::ParseId(std::string_view(pReply->element[i]->str, pReply->element[i]->len), &uUser);
            entry.uUser = uUser;
            entry.nRank = static_cast<int32_t>(pReply->element[i + 1]->integer);
            entry.nScore = static_cast<int32_t>(pReply->element[i + 2]->integer);
            entries.push_back(entry);
        }
    freeReplyObject(pReply);
    return entries.size();
}

double P99(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// One side's reads of the argument's kind, each read whole.
void RunReads(benchmark::State& state, size_t (*pfnRead)(const Read&, std::vector<Entry>&))
{
    if (!S().bReady)
    {
        state.SkipWithError("no online service to fill a board on (redis-server is not installed)");
        return;
    }
    const Read& read = c_aReads[state.range(0)];
    std::vector<Entry> entries;
    if (!Service::SignedIn())
        state.SkipWithError("the client is not signed in");
    for (auto _ : state)
        benchmark::DoNotOptimize(pfnRead(read, entries));
    state.counters["entries"] = static_cast<double>(entries.size());
}

void BM_LeaderboardRead_Client(benchmark::State& state)
{
    RunReads(state, &ClientRead);
}
BENCHMARK(BM_LeaderboardRead_Client)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_LeaderboardRead_Hiredis(benchmark::State& state)
{
    RunReads(state, &HiredisRead);
}
BENCHMARK(BM_LeaderboardRead_Hiredis)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Round after round, one read of each side for each of the three reads:
// client / hiredis per read, the far read against the near one (client),
// and each side's p99 in microseconds.
void BM_LeaderboardRead_Ratio(benchmark::State& state)
{
    if (!S().bReady)
    {
        state.SkipWithError("no online service to fill a board on (redis-server is not installed)");
        return;
    }
    if (!Service::SignedIn())
    {
        state.SkipWithError("the client is not signed in");
        return;
    }
    std::vector<double> client[3], hiredis[3];
    std::vector<Entry> a, b;
    bool bSame = true;
    for (auto _ : state)
        for (size_t r = 0; r < 3; ++r)
        {
            const auto t0 = std::chrono::steady_clock::now();
            ClientRead(c_aReads[r], a);
            const auto t1 = std::chrono::steady_clock::now();
            HiredisRead(c_aReads[r], b);
            const auto t2 = std::chrono::steady_clock::now();
            client[r].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            hiredis[r].push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            if (bSame && !(a.size() == b.size() && !a.empty() && a.front().nRank == b.front().nRank))
                std::fprintf(stderr, "read %zu: client %zu entries from rank %d, hiredis %zu from rank %d\n", r, a.size(),
                             a.empty() ? 0 : a.front().nRank, b.size(), b.empty() ? 0 : b.front().nRank);
            bSame = bSame && a.size() == b.size() && !a.empty() && a.front().nRank == b.front().nRank;
        }
    if (!bSame)
        state.SkipWithError("the client and hiredis read different entries");
    const char* const apszNames[] = {"all_rank1", "all_rank900001", "myscore_rank500000"};
    double adMean[3] = {};
    for (size_t r = 0; r < 3; ++r)
    {
        double dClient = 0, dHiredis = 0;
        for (double d : client[r])
            dClient += d;
        for (double d : hiredis[r])
            dHiredis += d;
        adMean[r] = dClient / std::max<size_t>(client[r].size(), 1);
        state.counters[std::string(apszNames[r]) + "_ratio"] = dHiredis > 0 ? dClient / dHiredis : 0.0;
        state.counters[std::string(apszNames[r]) + "_p99_client_us"] = P99(client[r]);
        state.counters[std::string(apszNames[r]) + "_p99_hiredis_us"] = P99(hiredis[r]);
    }
    state.counters["far_over_near"] = adMean[0] > 0 ? adMean[1] / adMean[0] : 0.0;
}
BENCHMARK(BM_LeaderboardRead_Ratio)->Iterations(300)->Unit(benchmark::kMillisecond);
} // namespace
