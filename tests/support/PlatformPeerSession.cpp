// platform_peer's host and join modes: one game instance without the game,
// driving matron, bridge, portal, finder and confab through the local
// target, so that two or three processes find each other through a shared
// registry folder and hold a session over UDP on 127.0.0.1.
//
//   platform_peer host|join <folder> <name> <scripts> <gamer code>
//                 <device code> <devices> <messages> [<impairment seed>]
//                 [hold]
//
// Each process keeps its own target file and data under <folder>/<name>;
// the registry is <folder>/registry. The host announces and opens the
// session; a joiner discovers the match and opens a confab on it. Once the
// session holds <devices> devices, each sends <messages> match messages and
// waits for every device's (its own included), prints
// "rivals <codes> messages <count> master <0|1>" and writes
// "<name>.ready". When every device is ready, joiners leave; the host waits
// until only its own rival is left and prints "alone". With "hold" a
// process stays in the session instead (until killed), printing "master"
// whenever it becomes the master. Every wait has a time limit; a process
// that misses one prints "failed: <why>" and exits 1.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ScriptsRoot.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/FinderImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"

using namespace XPlatform;

namespace
{
namespace fs = std::filesystem;

int Failed(const std::string& why)
{
    std::printf("failed: %s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}


std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// The project's platform files with this process's player, device, data
// folder and the shared registry.
bool WriteScripts(const fs::path& from, const fs::path& to, const fs::path& data, const fs::path& registry,
                  const std::string& name, uint64_t uGamer, uint64_t uDevice, uint64_t uSeed)
{
    std::error_code error;
    fs::create_directories(to, error);
    fs::create_directories(data, error);
    fs::create_directories(registry, error);
    for (const auto& entry : fs::directory_iterator(from, error))
    {
        std::string text = ReadText(entry.path());
        if (entry.path().filename() == "PlatformLocal.txt")
        {
            Replace(text, "gamer_code = 4096;", "gamer_code = " + std::to_string(uGamer) + ";");
            Replace(text, "gamer_name = \"Player One\";", "gamer_name = \"" + name + "\";");
            Replace(text, "data_folder = \"LocalData\";",
                    "data_folder = \"" + data.string() + "\";\n        device_code = " + std::to_string(uDevice) + ";");
            std::string extra = "    registry_folder = \"" + registry.string() + "\";\n";
            // Quick failure detection, so that a lost device is seen within
            // the test's time.
            extra += "    socket_recv_death = 3000;\n";
            if (uSeed)
                extra += "    impairment = { loss = 5; reorder = 10; duplicate = 5; seed = " + std::to_string(uSeed) +
                         "; }\n";
            Replace(text, "    max_players = 4;\n", "    max_players = 4;\n" + extra);
            Replace(text, "    socket_recv_death = 10000;\n", "");
        }
        std::ofstream(to / entry.path().filename(), std::ios::binary) << text;
    }
    return !error;
}

void Touch(const fs::path& path)
{
    std::ofstream(path.string() + ".tmp") << "1";
    std::error_code error;
    fs::rename(path.string() + ".tmp", path, error);
}
} // namespace

int RunSessionMode(int argc, char** argv)
{
    if (argc < 9)
        return Failed("usage: platform_peer host|join folder name scripts gamer device devices messages [seed] [hold]");
    const bool bHost = std::strcmp(argv[1], "host") == 0;
    const fs::path folder = argv[2];
    const std::string name = argv[3];
    const fs::path scripts = argv[4];
    const uint64_t uGamer = std::strtoull(argv[5], nullptr, 10);
    const uint64_t uDevice = std::strtoull(argv[6], nullptr, 10);
    const uint32_t uDevices = static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 10));
    const uint32_t uMessages = static_cast<uint32_t>(std::strtoul(argv[8], nullptr, 10));
    uint64_t uSeed = 0;
    bool bHold = false;
    for (int i = 9; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "hold") == 0)
            bHold = true;
        else
            uSeed = std::strtoull(argv[i], nullptr, 10);
    }
    const fs::path own = folder / name;
    if (!WriteScripts(scripts, own / "scripts", own / "data", folder / "registry", name, uGamer, uDevice, uSeed))
        return Failed("no scripts");

    ScriptsRoot root((own / "scripts").string());
    Handle<MatronImpl> matron(new MatronImpl);
    matron->SetFileName("scripts:/AppletConfig.txt");
    matron->Open();
    const auto start = std::chrono::steady_clock::now();
    auto PumpUntil = [&](const std::function<bool()>& done, uint32_t uSeconds) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(uSeconds);
        while (std::chrono::steady_clock::now() < limit)
        {
            matron->Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    if (!PumpUntil([&] { return matron->GetResult() != kResult_Pending; }, 10) || matron->GetResult() != kResult_Running)
        return Failed("matron");
    Handle<BridgeImpl> bridge(new BridgeImpl);
    bridge->Setup(matron.Get(), "");
    bridge->Open();
    if (!PumpUntil([&] { return bridge->GetResult() != kResult_Pending && !bridge->GetLogins().empty(); }, 10))
        return Failed("bridge");
    Handle<PortalImpl> portal(new PortalImpl);
    portal->Setup({}, bridge.Get());
    portal->Open();
    if (!PumpUntil([&] { return !portal->GetGamers().empty(); }, 10))
        return Failed("portal");

    // Find the match: announce it, or discover the host's.
    Handle<FinderImpl> finder(new FinderImpl);
    finder->Setup(portal->GetGamers(), matron->GetDataDict()->CreatePage(bHost ? "FinderAnnounceReq" : "FinderDiscoverReq"),
                  portal.Get());
    finder->Open();
    if (!PumpUntil([&] { return finder->GetResult() != kResult_Pending; }, 10) || finder->GetResult() != kResult_Running)
        return Failed("finder");
    Handle<MatchImpl> match;
    if (bHost)
        match = new MatchImpl(0);
    else if (PumpUntil([&] { return !finder->GetMatches().empty(); }, 20))
        match = finder->GetMatches()[0];
    else
        return Failed("no match found");

    Handle<ConfabImpl> confab(new ConfabImpl);
    confab->Setup(portal.Get(), match);
    confab->Open();
    if (!PumpUntil([&] { return confab->GetResult() != kResult_Pending; }, 40) || confab->GetResult() != kResult_Running)
        return Failed("confab open");
    if (!PumpUntil([&] { return confab->GetRivals().size() >= uDevices; }, 40))
        return Failed("the session never held every device");

    // Every device's messages reach every device, the sender's own too.
    for (uint32_t i = 0; i < uMessages; ++i)
    {
        Handle<DataPageImpl> message = matron->GetDataDict()->CreatePage("FinderGamerElem");
        message->MustSetUint64("GamerCode", uDevice * 1000 + i);
        confab->Send(message);
    }
    std::set<uint64_t> got;
    const bool bAll = PumpUntil(
        [&] {
            Handle<DataPageImpl> page;
            while (confab->RecvAny(page))
                got.insert(page->MustGetUint64("GamerCode"));
            return got.size() >= size_t(uDevices) * uMessages;
        },
        40);
    std::string codes;
    std::vector<uint64_t> rivals;
    for (const Handle<RivalImpl>& rival : confab->GetRivals())
        rivals.push_back(rival->GetCode());
    std::sort(rivals.begin(), rivals.end());
    for (uint64_t uCode : rivals)
        codes += (codes.empty() ? "" : ",") + std::to_string(uCode);
    std::printf("rivals %s messages %zu master %d\n", codes.c_str(), got.size(), confab->IsMaster() ? 1 : 0);
    std::fflush(stdout);
    if (!bAll)
        return Failed("messages missing");
    Touch(folder / (name + ".ready"));

    if (bHold)
    {
        // Stays until killed, telling when it becomes the master.
        bool bMaster = confab->IsMaster();
        PumpUntil(
            [&] {
                if (confab->IsMaster() != bMaster)
                {
                    bMaster = confab->IsMaster();
                    std::printf("%s\n", bMaster ? "master" : "not master");
                    std::fflush(stdout);
                }
                return confab->IsEnded();
            },
            60);
        return 0;
    }
    auto ReadyCount = [&] {
        uint32_t uReady = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            uReady += entry.path().extension() == ".ready" ? 1 : 0;
        return uReady;
    };
    if (!PumpUntil([&] { return ReadyCount() >= uDevices; }, 40))
        return Failed("not every device got ready");
    if (bHost)
    {
        if (!PumpUntil([&] { return confab->GetRivals().size() == 1; }, 20))
            return Failed("the others never left");
        std::printf("alone\n");
    }
    else
        std::printf("left\n");
    std::fflush(stdout);
    confab->Kill();
    finder->Kill();
    PumpUntil([&] { return confab->IsEnded() && finder->IsEnded(); }, 5);
    bridge->Kill();
    PumpUntil([&] { return bridge->IsEnded(); }, 5);
    confab.Reset();
    finder.Reset();
    portal.Reset();
    bridge.Reset();
    matron->Kill();
    PumpUntil([&] { return matron->IsEnded(); }, 10);
    (void)start;
    return 0;
}
