// The lobby list on the service under load: 1,000 listed lobbies, each with
// the six values a quick-match search filters on (its size twice, the
// protocol version and four match fields) and a blob, searched by 100
// clients at once, each asking in turn as the search screens do. Reported:
// the answer times (p50, p99) and the service's processor time per answer,
// beside a PING of the same clients through the same connections in the
// same run (the ratio of the p99 times).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/XServiceConnection.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/Percentile.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyScripts.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr uint32_t kLobbies = 1000;
constexpr uint32_t kClients = 100;
constexpr uint32_t kRounds = 5;

// The service's processor time so far, in milliseconds.
double ServerCpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t uClose = text.rfind(')');
    if (uClose == std::string::npos)
        return 0.0;
    std::vector<std::string> fields;
    size_t at = uClose + 2;
    while (at < text.size())
    {
        const size_t end = text.find(' ', at);
        fields.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // utime and stime are the 14th and 15th fields (the 12th and 13th
    // after the name).
    if (fields.size() < 13)
        return 0.0;
    const double dTicks = std::stod(fields[11]) + std::stod(fields[12]);
    return dTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Id(uint32_t uKind, uint64_t n)
{
    return Steam::Client::FormatId(uint64_t(uKind) << 56 | n);
}

struct Service
{
    Service()
    {
        if (!TestOnlineService::IsInstalled() || !server.Start())
            return;
        // The lobbies are made as the administrator, who may act as any
        // owner; the lists are asked by a player's account, whose every
        // command inside the script the access control checks, as in play.
        XServiceConnection loader;
        if (!ConnectAsAdmin(loader, server))
            return;
        std::string playerKey;
        if (!XServiceConnection::ReadSecretFile(server.KeyFile("lister"), playerKey))
            return;
        const uint32_t uCreate = loader.AddScript(std::string(Steam::LobbyScripts::kCommon) + Steam::LobbyScripts::kCreate);
        const uint32_t uSet = loader.AddScript(std::string(Steam::LobbyScripts::kCommon) + Steam::LobbyScripts::kSetData);
        loader.Close();
        if (!ConnectAsAdmin(loader, server))
            return;
        const std::string blob(400, 'A');
        uint32_t uDone = 0, uWanted = 0;
        for (uint32_t l = 0; l < kLobbies; ++l)
        {
            // Ten owners' worth of lobbies per living owner.
            const std::string owner = Id(1, 100 + l / 10);
            loader.Command({"SET", "qor:alive:" + owner, "x"}, [](const XServiceReply*) {});
            ++uWanted;
            loader.RunScript(uCreate, {}, {"qor", owner, "2", "4"}, [&, owner, l](const XServiceReply* pReply) {
                ++uDone;
                if (!pReply)
                    return;
                const std::string lobby(pReply->At(1).Text());
                // A tenth of the lobbies are of the searched game type.
                const std::vector<std::pair<std::string, std::string>> data = {
                    {"_NumSlots", "4"},          {"_Version", "123456"},
                    {"0x1E6B6C93", l % 10 == 0 ? "0x00000001" : "0x00000002"},
                    {"0xF8A8457F", "0x00000002"}, {"0x2BBE85E2", "0x5C4E3E11"},
                    {"0x4E4CA3D2", "0x00000003"}, {"_OpenPubSlots", "3"},
                    {"_Blob", blob}};
                for (const auto& [key, value] : data)
                {
                    ++uWanted;
                    loader.RunScript(uSet, {}, {"qor", owner, lobby, key, value}, [&](const XServiceReply*) { ++uDone; });
                }
            });
            ++uWanted;
        }
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (uDone < uWanted - kLobbies && Clock::now() < limit)
            loader.Pump();
        bReady = uDone >= uWanted - kLobbies;
        for (uint32_t c = 0; c < kClients; ++c)
        {
            clients.push_back(std::make_unique<XServiceConnection>());
            clients.back()->SetAddress(server.Address());
            clients.back()->SetUser("lister");
            clients.back()->SetPassword(playerKey);
            uListScript = clients.back()->AddScript(std::string(Steam::LobbyScripts::kCommon) + Steam::LobbyScripts::kList);
            bReady = bReady && clients.back()->Connect();
        }
    }
    // Every client asks once per round; the time of each answer.
    std::vector<double> Rounds(bool bList)
    {
        const std::vector<std::string> args = {"qor", "50", std::to_string(Steam::LobbyClient::kListBudget),
                                               "_NumSlots", "2", "2", "_NumSlots", "4", "-2",
                                               "_Version", "123456", "0", "0x1E6B6C93", "1", "0",
                                               "0xF8A8457F", "2", "0", "0x2BBE85E2", "1548631569", "0",
                                               "0x4E4CA3D2", "3", "-2"};
        std::vector<double> times;
        for (uint32_t r = 0; r < kRounds; ++r)
        {
            uint32_t uAnswered = 0;
            for (auto& client : clients)
            {
                const auto start = Clock::now();
                auto done = [&, start](const XServiceReply* pReply) {
                    ++uAnswered;
                    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (bList && pReply)
                    {
                        std::vector<Steam::ListedLobby> lobbies;
                        if (Steam::ReadLobbyList(*pReply, &lobbies))
                            uListed = static_cast<uint32_t>(lobbies.size());
                    }
                };
                if (bList)
                    client->RunScript(uListScript, {}, args, done);
                else
                    client->Command({"PING"}, done);
            }
            const auto limit = Clock::now() + std::chrono::seconds(30);
            while (uAnswered < clients.size() && Clock::now() < limit)
                for (auto& client : clients)
                    client->Pump();
        }
        return times;
    }
    TestOnlineService server;
    std::vector<std::unique_ptr<XServiceConnection>> clients;
    uint32_t uListScript = 0;
    uint32_t uListed = 0;
    bool bReady = false;
};

void BM_LobbyListUnderLoad(benchmark::State& state)
{
    Service service;
    if (!service.bReady)
    {
        state.SkipWithError("no online service to run the lists on");
        return;
    }
    std::vector<double> lists, pings;
    double dCpu = 0.0;
    for (auto _ : state)
    {
        pings = service.Rounds(false);
        const double dBefore = ServerCpuMs(service.server.GetPid());
        lists = service.Rounds(true);
        dCpu = ServerCpuMs(service.server.GetPid()) - dBefore;
    }
    state.counters["list_p50_ms"] = Percentile(lists, 0.5);
    state.counters["list_p99_ms"] = Percentile(lists, 0.99);
    state.counters["ping_p99_ms"] = Percentile(pings, 0.99);
    state.counters["ratio_p99"] = Percentile(lists, 0.99) / std::max(Percentile(pings, 0.99), 1e-3);
    state.counters["server_cpu_ms_per_answer"] = lists.empty() ? 0.0 : dCpu / static_cast<double>(lists.size());
    state.counters["server_cpu_ms"] = dCpu;
    state.counters["lobbies_answered"] = service.uListed;
}
BENCHMARK(BM_LobbyListUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
