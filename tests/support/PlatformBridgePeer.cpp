// platform_bridge_peer: one game instance of the multi-process invite test,
// running the platform layer and the game's platform bridge over a game
// that answers from a few fields (front end up, the gamer already a local
// player, the name filter done). It waits to be invited through the shared
// registry and follows the invite into the inviter's session.
//
//   platform_bridge_peer <folder> <name> <scripts> <gamer code> <device code>
//
// Its files live under <folder>/<name>, the registry is <folder>/registry
// (as for platform_peer's host and join modes). Once the lobby is open and
// the session holds both players it prints
// "invite <states> lobby <gui user> rivals <codes>", writes "<name>.ready",
// shuts the bridge down and exits 0. Every wait has a time limit; a missed
// one prints "failed: <why>" and exits 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "support/PeerScripts.h"
#include "support/ScriptsRoot.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xcrypt/IXCrypt.h"

namespace
{
namespace fs = std::filesystem;

const char* const c_apszStates[] = {"Idle",       "WaitInvite", "Confirm",   "FindGamer", "WaitSessionEnd",
                                    "LeaveMatch", "WaitMatchEnd", "SignIn",  "WaitSave",  "CreateMatch",
                                    "JoinSession", "TeamData",  "AddTeam",   "Rearm"};

struct InvitedGame : Platform::PlatformGame
{
    uint64_t uGamer = 0;
    XPlatform::Match match;
    uint32_t uLobbyUser = kNoUser;

    uint32_t FindGuiUserByGamer(uint64_t uGamerCode) override { return uGamerCode == uGamer ? 0 : kNoUser; }
    uint64_t GetGamerByGuiUser(uint32_t uGuiUser) override { return uGuiUser == 0 ? uGamer : 0; }
    bool HasLocalPlayer(uint64_t uGamerCode) override { return uGamerCode == uGamer; }
    uint32_t GetMainGuiUser() override { return 0; }
    uint32_t GetGameState() override { return kState_FrontEnd; }
    uint32_t GetGameGoal() override { return kState_FrontEnd; }
    bool IsMainMenuBuilt() override { return true; }
    void CacheInviteMatch(const XPlatform::Match& invited) override { match = invited; }
    // The searching pop-up opens the session on the cached match.
    void OpenSearchingPopup() override { Platform::OpenConfab(Platform::GetPortal(), match); }
    bool IsNameFilterDone() override { return true; }
    void OpenLobby(uint32_t uGuiUser) override { uLobbyUser = uGuiUser; }
};

using PeerScripts::Failed;
} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return Failed("usage: platform_bridge_peer folder name scripts gamer device");
    const fs::path folder = argv[1];
    const std::string name = argv[2];
    const uint64_t uGamer = std::strtoull(argv[4], nullptr, 10);
    const uint64_t uDevice = std::strtoull(argv[5], nullptr, 10);
    const fs::path own = folder / name;
    if (!PeerScripts::WriteScripts(argv[3], own / "scripts", own / "data", folder / "registry", name, uGamer, uDevice,
                                   0))
        return Failed("no scripts");
    RegisterXBaseClasses();
    RegisterXCryptClasses();
    QorClassManager::Initialise();

    ScriptsRoot root((own / "scripts").string());
    InvitedGame game;
    game.uGamer = uGamer;
    Platform::SetPlatformGame(&game);
    Platform::Init();
    std::string states;
    Platform::InviteState eLast = Platform::kInvite_Idle;
    auto FramesUntil = [&](auto done, uint32_t uSeconds) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(uSeconds);
        while (std::chrono::steady_clock::now() < limit)
        {
            Platform::Update();
            const Platform::InviteState eState = Platform::GetInviteState();
            if (eState != eLast && eState < sizeof(c_apszStates) / sizeof(c_apszStates[0]))
            {
                states += std::string(states.empty() ? "" : ",") + c_apszStates[eState];
                eLast = eState;
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    int nExit = 0;
    if (!FramesUntil([&] { return game.uLobbyUser != Platform::PlatformGame::kNoUser; }, 60))
        nExit = Failed("no lobby; invite states " + states);
    else if (!FramesUntil([] { return Platform::GetConfab().GetRivals().GetTailSize() >= 2; }, 60))
        nExit = Failed("the session never held both players");
    else
    {
        std::vector<uint64_t> codes;
        for (const XPlatform::Rival& rival : Platform::GetConfab().GetRivals())
            codes.push_back(rival.GetCode());
        std::sort(codes.begin(), codes.end());
        std::string text;
        for (uint64_t uCode : codes)
            text += (text.empty() ? "" : ",") + std::to_string(uCode);
        std::printf("invite %s lobby %u rivals %s master %d\n", states.c_str(), game.uLobbyUser, text.c_str(),
                    Platform::GetConfab().IsMaster() ? 1 : 0);
        std::fflush(stdout);
        PeerScripts::Touch(folder / (name + ".ready"));
    }
    // Leaves the session and ends the platform as the game does at exit.
    Platform::StartShutdown();
    FramesUntil([] { return !Platform::IsBusy(); }, 60);
    Platform::Term();
    Platform::SetPlatformGame(nullptr);
    return nExit;
}
