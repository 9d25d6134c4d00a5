// Fixtures of the lobby tests of the online target: a player's platform
// files with friends, a short liveness and a voice file; a second player
// in a process of its own (this test program, run again for one disabled
// case that plays the other side); the pages a lobby's players send; and a
// plain connection to the service for what a test reads or forges there.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "support/CipherStart.h"
#include "support/FileBytes.h"
#include "platform/online/XServiceConnection.h"
#include "support/OnlineAdmin.h"
#include "xplatform/Impl/DataPageImpl.h"

extern char** environ;

namespace SteamLobbyTest
{
namespace fs = std::filesystem;

// The match fields both sides use, as the announce and the search name
// them.
struct MatchFields
{
    uint32_t uGameType = 1;
    uint32_t uRoundType = 2;
    uint32_t uSchemeHash = 0x5C4E3E11u;
    uint32_t uMaxWins = 3;
};

// The liveness of a player of these files. A process under the thread
// checker on a loaded machine was seen to go 3.8 s between heartbeats (due
// every second): with a liveness of 3 s a poll then swept it from
// the lobby it had just opened, so the other side found no match. Ten
// seconds keep a margin over that while a killed player is still swept
// within a test's length. A session's socket gives up on a silent peer by
// its own clock too: that allowance is three livenesses here, so that a
// killed player's sweep, not its silence, is what ends its sessions.
constexpr uint32_t kLivenessMs = 10000;
constexpr uint32_t kSocketSilenceMs = 3 * kLivenessMs;

// A player's files: the online target on the service as the account,
// with its friends, a liveness of kLivenessMs, and the voice file when one
// is given.
inline std::string PlayerScripts(const fs::path& folder, TestOnlineService& service, const std::string& account,
                                 const std::string& persona, const std::vector<std::string>& friends,
                                 const std::string& voiceFile = std::string())
{
    // The friends are accounts too, so that the sign-in finds them.
    for (const std::string& name : friends)
        EXPECT_FALSE(service.KeyFile(name).empty()) << name;
    const std::string scripts = SteamTest::SteamScripts(folder, service, account, persona);
    const fs::path file = fs::path(scripts) / "PlatformSteam.txt";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string list;
    for (const std::string& name : friends)
        list += "            " + name + ";\n";
    SteamTest::Replace(text, "        friends =\n        {\n", "        friends =\n        {\n" + list);
    SteamTest::Replace(text, "        voice_file = \"\";",
                       "        voice_file = \"" + voiceFile + "\";\n        liveness_ms = " + std::to_string(kLivenessMs) + ";");
    SteamTest::Replace(text, "    socket_recv_death = 10000;",
                       "    socket_recv_death = " + std::to_string(kSocketSilenceMs) + ";");
    std::ofstream(file, std::ios::binary) << text;
    return scripts;
}

// A mono 16-bit WAV file of a sine tone, and then (when given) a second
// one of another pitch.
inline void WriteTone(const fs::path& file, uint32_t uRate, double dHz, double dSeconds, double dAmplitude,
                      double dThenHz = 0.0, double dThenSeconds = 0.0)
{
    const uint32_t uFirst = static_cast<uint32_t>(uRate * dSeconds);
    const uint32_t uFrames = uFirst + static_cast<uint32_t>(uRate * dThenSeconds);
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    u32(36 + uFrames * 2);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(uRate);
    u32(uRate * 2);
    u16(2);
    u16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    u32(uFrames * 2);
    for (uint32_t i = 0; i < uFrames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(
            32767.0 * dAmplitude * std::sin(2.0 * M_PI * (i < uFirst ? dHz : dThenHz) * i / uRate))));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The other side: this test program again, running only the disabled case
// that plays it, with its mode and files in the environment; its output in
// a file the test reads.
struct OtherSide
{
    pid_t pid = -1;
    std::string outFile;

    OtherSide() = default;
    OtherSide(const OtherSide&) = delete;
    OtherSide& operator=(const OtherSide&) = delete;
    ~OtherSide() { Kill(); }

    bool Start(const std::string& mode, const std::string& scripts, const std::string& folder,
               const std::string& extra = std::string())
    {
        outFile = folder + "/other-" + mode + ".txt";
        std::vector<std::string> env;
        for (char** p = environ; *p; ++p)
            env.emplace_back(*p);
        env.push_back("QOR_STEAM_SIDE_MODE=" + mode);
        env.push_back("QOR_STEAM_SIDE_SCRIPTS=" + scripts);
        env.push_back("QOR_STEAM_SIDE_EXTRA=" + extra);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=SteamOtherSide.DISABLED_Plays";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool bOk = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!bOk)
            pid = -1;
        return bOk;
    }
    std::string Output() const
    {
        return TestFiles::ReadFile(outFile);
    }
    // The text after the first line that begins with the word, or empty.
    std::string Line(const std::string& word) const
    {
        const std::string out = Output();
        const size_t at = out.find("\n" + word + " ") != std::string::npos ? out.find("\n" + word + " ") + 1
                                                                           : (out.rfind(word + " ", 0) == 0 ? 0 : std::string::npos);
        if (at == std::string::npos)
            return std::string();
        const size_t end = out.find('\n', at);
        return end == std::string::npos ? std::string() : out.substr(at + word.size() + 1, end - at - word.size() - 1);
    }
    std::string WaitLine(const std::string& word, uint32_t uMs = 15000) const
    {
        std::string line;
        SteamTest::WaitUntil([&] { return !(line = Line(word)).empty(); }, uMs);
        return line;
    }
    void Kill()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

inline XPlatform::Handle<XPlatform::DataPageImpl> GamerList(SteamTest::SteamRig& rig, uint64_t uGamer,
                                                           const char* pszName, const char* pszForm,
                                                           XPlatform::Handle<XPlatform::DataPageImpl> request)
{
    XPlatform::HandleVector<XPlatform::ObjectImpl> gamers;
    XPlatform::Handle<XPlatform::DataPageImpl> gamer = rig.Page("FinderGamerElem");
    gamer->MustSetUint64("GamerCode", uGamer);
    gamer->MustSetText("GamerName", pszName);
    gamers.PushBack(XPlatform::Handle<XPlatform::ObjectImpl>(gamer));
    request->MustSetVector("GamerList", gamers);
    (void)pszForm;
    return request;
}

// Signs in; the identity, or 0.
inline uint64_t SignIn(SteamTest::SteamRig& rig)
{
    // The session's sockets encipher by class.
    QorStartCiphersOnce();
    rig.Send("BridgeOpenReq");
    const XPlatform::Handle<XPlatform::DataPageImpl> login = rig.WaitFor("BridgeInsertLogin");
    return login ? login->MustGetUint64("LoginCode") : 0;
}

// The announce of a public match with 3 public and 1 private slots.
inline void Announce(SteamTest::SteamRig& rig, uint64_t uGamer, const MatchFields& fields)
{
    XPlatform::Handle<XPlatform::DataPageImpl> announce = rig.Page("AnnounceQuickMatch");
    announce->MustSetText("Mode", "Public");
    announce->MustSetUint32("PubSlots", 3);
    announce->MustSetUint32("PriSlots", 1);
    announce->MustSetUint32("GameType", fields.uGameType);
    announce->MustSetUint32("RoundType", fields.uRoundType);
    announce->MustSetUint32("SchemeHash", fields.uSchemeHash);
    announce->MustSetUint32("MaxWins", fields.uMaxWins);
    // The game's advertised page, naming the host.
    XPlatform::Handle<XPlatform::DataPageImpl> applet = rig.Page("MatchData");
    applet->MustSetText("HostName", "Alice");
    applet->MustSetUint32("Slots", 4);
    announce->MustSetPage("AppletData", applet);
    rig.Send(GamerList(rig, uGamer, "Alice", "AnnounceQuickMatch", announce));
}

inline void Discover(SteamTest::SteamRig& rig, uint64_t uGamer, const MatchFields& fields, uint32_t uMin = 2,
                     uint32_t uMax = 4)
{
    XPlatform::Handle<XPlatform::DataPageImpl> discover = rig.Page("DiscoverQuickMatch");
    discover->MustSetText("Mode", "Public");
    discover->MustSetUint32("MinSlots", uMin);
    discover->MustSetUint32("MaxSlots", uMax);
    discover->MustSetUint32("GameType", fields.uGameType);
    discover->MustSetUint32("RoundType", fields.uRoundType);
    discover->MustSetUint32("SchemeHash", fields.uSchemeHash);
    discover->MustSetUint32("MaxWins", fields.uMaxWins);
    rig.Send(GamerList(rig, uGamer, "Bob", "DiscoverQuickMatch", discover));
}

inline void OpenConfab(SteamTest::SteamRig& rig, uint64_t uLobby, uint64_t uGamer, const char* pszName,
                       bool bInvite = false)
{
    XPlatform::Handle<XPlatform::DataPageImpl> open = rig.Page("ConfabOpenReq");
    open->MustSetUint64("ConfabCode", uLobby);
    open->MustSetPage("TargetMatchData", rig.Page("TargetMatchData"));
    open->MustSetBool("UsingInvite", bInvite);
    rig.Send(GamerList(rig, uGamer, pszName, "ConfabOpenReq", open));
}

// A connection to the service as its administrator.
struct ServiceReader
{
    explicit ServiceReader(const TestOnlineService& service) { EXPECT_TRUE(ConnectAsAdmin(connection, service)); }
    // The lobby's data as a map-like list of pairs.
    std::vector<std::pair<std::string, std::string>> Data(uint64_t uLobby)
    {
        std::vector<std::pair<std::string, std::string>> data;
        XServiceReplyPtr reply = connection.Call({"HGETALL", "qor:lobby:" + Steam::Client::FormatId(uLobby) + ":data"});
        for (uint32_t i = 0; reply && i + 1 < reply->uCount; i += 2)
            data.emplace_back(reply->At(i).Text(), reply->At(i + 1).Text());
        return data;
    }
    std::string Value(uint64_t uLobby, const std::string& key)
    {
        XServiceReplyPtr reply =
            connection.Call({"HGET", "qor:lobby:" + Steam::Client::FormatId(uLobby) + ":data", key});
        return reply ? std::string(reply->Text()) : std::string();
    }
    std::string Owner(uint64_t uLobby)
    {
        XServiceReplyPtr reply = connection.Call({"HGET", "qor:lobby:" + Steam::Client::FormatId(uLobby), "owner"});
        return reply ? std::string(reply->Text()) : std::string();
    }
    XServiceConnection connection;
};
} // namespace SteamLobbyTest
