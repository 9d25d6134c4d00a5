// platform_peer's host and join modes: one game instance without the game,
// driving matron, bridge, portal, finder and confab through the local
// target, so that two or three processes find each other through a shared
// registry folder and hold a session over UDP on 127.0.0.1.
//
//   platform_peer host|join <folder> <name> <scripts> <gamer code>
//                 <device code> <devices> <messages> [<impairment seed>]
//                 [hold] [invite=<gamer code>]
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

#include "support/PeerScripts.h"
#include "support/ScriptsRoot.h"
#include "xplatform/Targ/Local/LocalFinder.h"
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
using PeerScripts::Failed;
using PeerScripts::Touch;
using PeerScripts::WriteScripts;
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
    uint64_t uInvite = 0;
    bool bHold = false;
    for (int i = 9; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "hold") == 0)
            bHold = true;
        else if (std::strncmp(argv[i], "invite=", 7) == 0)
            uInvite = std::strtoull(argv[i] + 7, nullptr, 10);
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
    if (!PumpUntil([&] { return matron->GetResult() != kResult_Pending; }, 60) || matron->GetResult() != kResult_Running)
        return Failed("matron");
    Handle<BridgeImpl> bridge(new BridgeImpl);
    bridge->Setup(matron.Get(), "");
    bridge->Open();
    if (!PumpUntil([&] { return bridge->GetResult() != kResult_Pending && !bridge->GetLogins().empty(); }, 60))
        return Failed("bridge");
    Handle<PortalImpl> portal(new PortalImpl);
    portal->Setup({}, bridge.Get());
    portal->Open();
    if (!PumpUntil([&] { return !portal->GetGamers().empty(); }, 60))
        return Failed("portal");

    // Find the match: announce it, or discover the host's.
    Handle<FinderImpl> finder(new FinderImpl);
    finder->Setup(portal->GetGamers(), matron->GetDataDict()->CreatePage(bHost ? "FinderAnnounceReq" : "FinderDiscoverReq"),
                  portal.Get());
    finder->Open();
    if (!PumpUntil([&] { return finder->GetResult() != kResult_Pending; }, 60) || finder->GetResult() != kResult_Running)
        return Failed("finder");
    Handle<MatchImpl> match;
    if (bHost)
        match = new MatchImpl(0);
    else if (PumpUntil([&] { return !finder->GetMatches().empty(); }, 60))
        match = finder->GetMatches()[0];
    else
        return Failed("no match found");

    Handle<ConfabImpl> confab(new ConfabImpl);
    confab->Setup(portal.Get(), match);
    confab->Open();
    if (!PumpUntil([&] { return confab->GetResult() != kResult_Pending; }, 60) || confab->GetResult() != kResult_Running)
        return Failed("confab open");
    if (bHost && uInvite != 0)
    {
        // The host's entry is the one entry of the registry.
        std::string entry;
        std::error_code error;
        for (const auto& file : fs::directory_iterator(folder / "registry", error))
            if (file.path().extension() == LocalFinder::kSuffix)
                entry = PeerScripts::ReadText(file.path());
        if (entry.empty())
            return Failed("no entry to invite to");
        const fs::path invite = folder / "registry" / LocalFinder::InviteName(uInvite);
        std::ofstream(invite.string() + ".tmp", std::ios::binary) << entry;
        fs::rename(invite.string() + ".tmp", invite, error);
        if (error)
            return Failed("the invite was not written");
    }
    if (!PumpUntil([&] { return confab->GetRivals().size() >= uDevices; }, 60))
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
    if (!PumpUntil([&] { return ReadyCount() >= uDevices; }, 60))
        return Failed("not every device got ready");
    if (bHost)
    {
        if (!PumpUntil([&] { return confab->GetRivals().size() == 1; }, 60))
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
    PumpUntil([&] { return matron->IsEnded(); }, 60);
    (void)start;
    return 0;
}
