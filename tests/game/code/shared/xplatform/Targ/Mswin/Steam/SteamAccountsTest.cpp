// Accounts that are one's own: every player's account is a user of the
// service's access control with a key of its own, and what one signed-in
// player tries against another's keys, through the game's own client or a
// connection of its own, is refused and reported, the other's data left as
// it was. The old shared password opens nothing, and a service restarted
// during a session signs its players in again with nothing they stored
// lost.
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <hiredis/hiredis.h>

#include "platform/online/XServiceConnection.h"
#include "platform/online/XServiceLog.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "xplatform/Targ/Mswin/Steam/SteamClientScripts.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyScripts.h"

namespace SteamAccountsTest
{
// The online service's lines while in scope (the clients here run on the
// test's thread, the lock is for the log's own).
struct ServiceLines
{
    ServiceLines()
        : previous(XServiceSetLogSink([this](const std::string& line) {
              std::lock_guard<std::mutex> guard(lock);
              lines.push_back(line);
          }))
    {
    }
    ~ServiceLines() { XServiceSetLogSink(previous); }
    ServiceLines(const ServiceLines&) = delete;
    ServiceLines& operator=(const ServiceLines&) = delete;
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    std::string All()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }
    std::mutex lock;
    std::vector<std::string> lines;
    XServiceLogSink previous;
};

Steam::ClientSettings ClientOf(TestOnlineService& service, const std::string& account)
{
    Steam::ClientSettings settings;
    settings.address = service.Address();
    settings.account = account;
    settings.persona = account + " the player";
    settings.passwordFile = service.KeyFile(account);
    return settings;
}

std::string KeyOf(const std::string& file)
{
    std::string key;
    EXPECT_TRUE(XServiceConnection::ReadSecretFile(file, key)) << file;
    return key;
}

bool PumpUntil(const std::vector<Steam::Client*>& clients, const std::function<bool()>& done, uint32_t uMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(uMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        for (Steam::Client* pClient : clients)
            pClient->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// What one command was answered.
struct Answer
{
    bool bError = false;
    bool bZero = false;
    std::string text;
};

// A connection of hiredis's own, signed in as a user: what any program
// with the account's key can send, none of the game's code on the way.
struct RawConnection
{
    RawConnection(const std::string& socket, const std::string& user, const std::string& key)
        : pContext(redisConnectUnix(socket.c_str()))
    {
        const Answer signedIn = Call({"AUTH", user, key});
        bSignedIn = !signedIn.bError && signedIn.text == "OK";
    }
    ~RawConnection()
    {
        if (pContext)
            redisFree(pContext);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    Answer Call(const std::vector<std::string>& args)
    {
        Answer answer;
        if (!pContext || pContext->err)
        {
            answer.bError = true;
            answer.text = "no connection";
            return answer;
        }
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& arg : args)
        {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        redisReply* pReply = static_cast<redisReply*>(
            redisCommandArgv(pContext, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        if (!pReply)
        {
            answer.bError = true;
            answer.text = "no reply";
            return answer;
        }
        answer.bError = pReply->type == REDIS_REPLY_ERROR;
        answer.bZero = pReply->type == REDIS_REPLY_INTEGER && pReply->integer == 0;
        if (pReply->str)
            answer.text.assign(pReply->str, pReply->len);
        freeReplyObject(pReply);
        return answer;
    }
    redisContext* pContext;
    bool bSignedIn = false;
};

Answer AnswerOf(const XServiceReplyPtr& reply)
{
    Answer answer;
    if (!reply)
    {
        answer.bError = true;
        answer.text = "no reply";
        return answer;
    }
    answer.bError = reply->Is(XServiceReply::kError);
    answer.bZero = reply->Is(XServiceReply::kInteger) && reply->nInteger == 0;
    answer.text = std::string(reply->Text());
    return answer;
}

std::string Lobby(const char* pszScript)
{
    return std::string(Steam::LobbyScripts::kCommon) + pszScript;
}

// The other player's keys as the administrator reads them.
struct Holdings
{
    std::string file, files, achievements, endpoint, alive, notices, lobbyData, lobbyOwner, members, score,
        ownAccount, next;
    bool operator==(const Holdings&) const = default;
};

std::string Text(XServiceConnection& admin, const std::vector<std::string>& command)
{
    const XServiceReplyPtr reply = admin.Call(command);
    if (!reply)
        return "<no reply>";
    if (reply->Is(XServiceReply::kInteger))
        return std::to_string(reply->nInteger);
    if (reply->Is(XServiceReply::kArray))
    {
        std::vector<std::string> items;
        for (uint32_t i = 0; i < reply->uCount; ++i)
            items.emplace_back(reply->At(i).Text());
        std::sort(items.begin(), items.end());
        std::string joined;
        for (const std::string& item : items)
            joined += item + ",";
        return joined;
    }
    return std::string(reply->Text());
}
} // namespace SteamAccountsTest

using namespace SteamAccountsTest;

// One signed-in player (alice) against the other's (bob's) keys. Each row
// is what a player would try, as the commands and scripts that try it; the
// table runs through a connection of hiredis's own signed in with alice's
// key, and through the game's client signed in as alice (its connection,
// its credentials, its loaded scripts), where each refusal is also said in
// the log. Every command is refused (an error, or for a lobby script a
// plain no), and afterwards bob's keys are as they were and his session
// goes on.
TEST(SteamAccounts, WhatOnePlayerTriesAgainstAnothersKeysIsRefusedAndTheirDataStays)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    ServiceLines log;
    Steam::Client bob(ClientOf(service, "bob"));
    ASSERT_TRUE(bob.Init());
    Steam::Client alice(ClientOf(service, "alice"));
    ASSERT_TRUE(alice.Init());
    const std::string A = Steam::Client::FormatId(alice.GetId().ConvertToUint64());
    const std::string B = Steam::Client::FormatId(bob.GetId().ConvertToUint64());
    ASSERT_NE(A, B);

    // What bob holds: a stored file, an achievement, a lobby of his with
    // its data (alice in it), a score.
    ASSERT_TRUE(bob.FileWrite("save.dat", "bob's save", 10));
    ASSERT_TRUE(bob.SetAchievement("BobsOwn"));
    ASSERT_TRUE(bob.StoreStats());
    XServiceConnection& bobs = bob.GetConnection();
    const XServiceReplyPtr made = bobs.Call({"EVAL", Lobby(Steam::LobbyScripts::kCreate), "0", "qor", B, "2", "4"});
    ASSERT_TRUE(made && made->Is(XServiceReply::kArray) && made->At(0).nInteger == 1);
    const std::string L(made->At(1).Text());
    const XServiceReplyPtr data =
        bobs.Call({"EVAL", Lobby(Steam::LobbyScripts::kSetData), "0", "qor", B, L, "host", "bob"});
    ASSERT_TRUE(data && data->nInteger == 1);
    const XServiceReplyPtr joined =
        alice.GetConnection().Call({"EVAL", Lobby(Steam::LobbyScripts::kJoin), "0", "qor", A, L});
    ASSERT_TRUE(joined && joined->Is(XServiceReply::kArray) && joined->At(0).nInteger == 1);
    const XServiceReplyPtr board = bobs.Call({"EVAL", Steam::ClientScripts::kFindBoard, "0", "qor", "Board", "2", "1"});
    ASSERT_TRUE(board && board->Is(XServiceReply::kArray));
    const std::string h = std::to_string(board->At(0).nInteger);
    const XServiceReplyPtr scored = bobs.Call(
        {"EVAL", Steam::ClientScripts::kUpload, "0", "qor", h, B, "2", "1200", std::string(20, '\0')});
    ASSERT_TRUE(scored && scored->Is(XServiceReply::kArray));

    XServiceConnection admin;
    ASSERT_TRUE(ConnectAsAdmin(admin, service));
    auto Hold = [&] {
        Holdings held;
        held.file = Text(admin, {"GET", "qor:file:" + B + ":save.dat"});
        held.files = Text(admin, {"SMEMBERS", "qor:files:" + B});
        held.achievements = Text(admin, {"SMEMBERS", "qor:ach:" + B});
        held.endpoint = Text(admin, {"HGET", "qor:user:" + B, "endpoint"});
        held.alive = Text(admin, {"GET", "qor:alive:" + B});
        held.notices = Text(admin, {"XLEN", "qor:admin:" + B});
        held.lobbyData = Text(admin, {"HGETALL", "qor:lobby:" + L + ":data"});
        held.lobbyOwner = Text(admin, {"HGET", "qor:lobby:" + L, "owner"});
        held.members = Text(admin, {"ZRANGE", "qor:lobby:" + L + ":members", "0", "-1"});
        held.score = Text(admin, {"ZSCORE", "qor:lb:" + h, B});
        held.ownAccount = Text(admin, {"GET", "qor:account:alice"});
        held.next = Text(admin, {"GET", "qor:next"});
        return held;
    };
    const Holdings before = Hold();
    EXPECT_EQ(before.file, "bob's save");
    EXPECT_EQ(before.achievements, "BobsOwn,");
    EXPECT_EQ(before.lobbyOwner, B);
    EXPECT_EQ(before.score, "1200");

    const std::string aliceKey = KeyOf(service.KeyFile("alice"));
    const std::string details(20, '\0');
    struct Attempt
    {
        const char* pszWhat;
        std::vector<std::vector<std::string>> commands;
    };
    const Attempt aAttempts[] = {
        {"sign in as another",
         {{"AUTH", "bob", aliceKey},
          {"EVAL", Steam::ClientScripts::kLogin, "0", "qor", "bob", "Mallory", "udp:10.6.6.6:1", "n0nce", "6000"}}},
        {"read another's stored file",
         {{"GET", "qor:file:" + B + ":save.dat"},
          {"STRLEN", "qor:file:" + B + ":save.dat"},
          {"EXISTS", "qor:file:" + B + ":save.dat"},
          {"SMEMBERS", "qor:files:" + B}}},
        {"delete or overwrite another's stored file",
         {{"DEL", "qor:file:" + B + ":save.dat"},
          {"EVAL", Steam::ClientScripts::kFileDelete, "0", "qor", B, "save.dat"},
          {"SREM", "qor:files:" + B, "save.dat"},
          {"EVAL", Steam::ClientScripts::kFileWrite, "0", "qor", B, "save.dat", "mallory's", "64", "1048576", "64"}}},
        {"add an achievement to another", {{"SADD", "qor:ach:" + B, "Stolen"}}},
        {"rewrite another's endpoint",
         {{"HSET", "qor:user:" + B, "endpoint", "udp:10.6.6.6:1"},
          {"EVAL", Steam::ClientScripts::kLogin, "0", "qor", "bob", "Bob", "udp:10.6.6.6:1", "n0nce", "6000"}}},
        {"take another's session",
         {{"GET", "qor:alive:" + B},
          {"SET", "qor:alive:" + B, "n0nce"},
          {"EVAL", Steam::ClientScripts::kHeartbeat, "0", "qor", B, "n0nce", "6000", "0-0", "16", "0-0"}}},
        {"send another a shutdown", {{"XADD", "qor:admin:" + B, "MAXLEN", "~", "64", "*", "kind", "shutdown"}}},
        {"write another's lobby data",
         {{"EVAL", Lobby(Steam::LobbyScripts::kSetData), "0", "qor", B, L, "host", "mallory"},
          {"EVAL", Lobby(Steam::LobbyScripts::kSetData), "0", "qor", A, L, "host", "mallory"},
          {"EVAL", Lobby(Steam::LobbyScripts::kSetData), "0", "qor", A, L, "host", "", "del"},
          {"EVAL", Lobby(Steam::LobbyScripts::kSetJoinable), "0", "qor", A, L, "0"}}},
        {"remove another from a lobby",
         {{"EVAL", Lobby(Steam::LobbyScripts::kKick), "0", "qor", L, B, A},
          {"EVAL", Lobby(Steam::LobbyScripts::kKick), "0", "qor", L, B, B},
          {"EVAL", Lobby(Steam::LobbyScripts::kLeave), "0", "qor", B, L}}},
        {"write a score for another identity",
         {{"EVAL", Steam::ClientScripts::kUpload, "0", "qor", h, B, "2", "999999", details}}},
        {"take another identity",
         {{"SET", "qor:account:alice", B}, {"INCR", "qor:next"}, {"HSET", "qor:user:" + B, "name", "alice"}}},
    };

    RawConnection raw(service.SocketPath(), "alice", aliceKey);
    ASSERT_TRUE(raw.bSignedIn);
    for (const bool bThroughClient : {false, true})
    {
        for (const Attempt& attempt : aAttempts)
            for (const std::vector<std::string>& command : attempt.commands)
            {
                const size_t uReported = log.Count("the service refused a command");
                const Answer answer =
                    bThroughClient ? AnswerOf(alice.GetConnection().Call(command)) : raw.Call(command);
                const std::string where = std::string(bThroughClient ? "through the client: " : "raw: ") +
                                          attempt.pszWhat + ": " + command[0] + " " +
                                          (command[0] == "EVAL" ? command[command.size() > 4 ? 4 : 0] : command[1]);
                EXPECT_TRUE(answer.bError || answer.bZero) << where << " answered " << answer.text;
                // The sessions go on meanwhile (heartbeats keep their
                // nonces as they are).
                bob.Pump();
                alice.Pump();
                if (bThroughClient && answer.bError && command[0] != "AUTH")
                {
                    EXPECT_EQ(log.Count("the service refused a command"), uReported + 1) << where << "\n" << log.All();
                }
            }
        EXPECT_TRUE(Hold() == before) << (bThroughClient ? "through the client" : "raw");
    }
    // What was refused is a question of who asks: the owner may.
    const XServiceReplyPtr kicked = bobs.Call({"EVAL", Lobby(Steam::LobbyScripts::kKick), "0", "qor", L, A, B});
    ASSERT_TRUE(kicked);
    EXPECT_EQ(kicked->nInteger, 1) << kicked->Text();
    const XServiceReplyPtr closed =
        bobs.Call({"EVAL", Lobby(Steam::LobbyScripts::kSetJoinable), "0", "qor", B, L, "0"});
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->nInteger, 1) << closed->Text();
    // The signed-in connections are still alice's: her own keys she writes.
    EXPECT_FALSE(raw.Call({"SADD", "qor:ach:" + A, "AlicesOwn"}).bError);
    EXPECT_TRUE(alice.FileWrite("save.dat", "alice's", 7));

    // Bob's session goes on, and no shutdown reached him.
    ASSERT_TRUE(PumpUntil({&bob, &alice}, [&] { return bob.IsLoggedOn(); }, 3000));
    for (const Steam::PostedCallback& posted : bob.TakePosted())
        EXPECT_NE(posted.iCallback, Steam::SteamShutdown_t::k_iCallback);
    char aBytes[16] = {};
    EXPECT_EQ(bob.FileRead("save.dat", aBytes, sizeof(aBytes)), 10);
    EXPECT_EQ(std::string(aBytes, 10), "bob's save");
}

// The game's client signs in with the account's own key only: another
// account's key, a key file of no account, or none, and it refuses to run,
// saying which account and which file, never the key.
TEST(SteamAccounts, TheClientRefusesToRunWhenItsKeyFileDoesNotOpenItsAccount)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    const std::string aliceFile = service.KeyFile("alice");
    const std::string aliceKey = KeyOf(aliceFile);
    ASSERT_FALSE(service.KeyFile("bob").empty());
    TempDir dir;
    const std::string wrongFile = dir.Write("wrong.key", "not the key of anybody\n");
    struct Case
    {
        const char* pszName;
        std::string account;
        std::string keyFile;
        std::string said;
    };
    const Case aCases[] = {
        {"another's key", "bob", aliceFile, "the key file '" + aliceFile + "' does not open the account 'bob'"},
        {"a key of nobody", "alice", wrongFile, "the key file '" + wrongFile + "' does not open the account 'alice'"},
        {"an account the host never made", "carol", aliceFile,
         "the key file '" + aliceFile + "' does not open the account 'carol'"},
        {"no key file", "alice", "", "no key file for the account 'alice'"},
        {"a missing key file", "alice", dir.File("missing.key"),
         "the key file '" + dir.File("missing.key") + "' of the account 'alice' cannot be read"},
    };
    for (const Case& c : aCases)
    {
        ServiceLines log;
        Steam::ClientSettings settings = ClientOf(service, "alice");
        settings.account = c.account;
        settings.passwordFile = c.keyFile;
        Steam::Client client(settings);
        EXPECT_FALSE(client.Init()) << c.pszName;
        EXPECT_FALSE(client.IsLoggedOn()) << c.pszName;
        EXPECT_EQ(log.Count("sign-in refused: " + c.said), 1u) << c.pszName << "\n" << log.All();
        EXPECT_EQ(log.All().find(aliceKey.substr(0, 12)), std::string::npos) << c.pszName;
    }
    // The right key opens the account.
    Steam::Client client(ClientOf(service, "alice"));
    EXPECT_TRUE(client.Init());
}

// A service folder of the time of one password for everybody: that
// password opens nothing any more, as any user or as the default one, and
// the script takes its file away.
TEST(SteamAccounts, TheOldSharedPasswordOpensNothing)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    const std::string shared = "the-one-password-of-everybody";
    service.Folder().Write("service.key", shared + "\n");
    ASSERT_TRUE(service.Start());
    ASSERT_FALSE(service.KeyFile("alice").empty());
    EXPECT_FALSE(std::filesystem::exists(service.Folder().Path() / "service.key"));
    EXPECT_NE(service.Output().find("the shared password opens nothing now"), std::string::npos) << service.Output();
    for (const std::string& user : {std::string(), std::string("alice"), std::string("admin"), std::string("default")})
    {
        XServiceConnection connection;
        ASSERT_TRUE(connection.SetAddress(service.Address()));
        connection.SetUser(user);
        connection.SetPassword(shared);
        EXPECT_FALSE(connection.Connect()) << "as '" << user << "'";
        EXPECT_TRUE(connection.IsKeyRefused()) << user;
        RawConnection raw(service.SocketPath(), user.empty() ? "default" : user, shared);
        EXPECT_FALSE(raw.bSignedIn) << user;
        const Answer anything = raw.Call({"GET", "qor:account:alice"});
        EXPECT_TRUE(anything.bError) << anything.text;
    }
    TempDir dir;
    ServiceLines log;
    Steam::ClientSettings settings = ClientOf(service, "alice");
    settings.passwordFile = dir.Write("service.key", shared + "\n");
    Steam::Client client(settings);
    EXPECT_FALSE(client.Init());
    EXPECT_EQ(log.Count("does not open the account 'alice'"), 1u) << log.All();
}

// The server stopped by its process id and started again while a player
// is signed in: the client reports the loss, signs in again by itself with
// the same identity once the service is back (its next attempt, within a
// few seconds), and everything the player stored is still there: the
// append-only file keeps the scripts' writes, and the access list keeps the
// accounts. An account the host then takes away signs out, and the client
// says once that its key no longer opens it.
TEST(SteamAccounts, AServerRestartedDuringASessionSignsThePlayerInAgainWithNothingLost)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    Steam::Client alice(ClientOf(service, "alice"));
    ASSERT_TRUE(alice.Init());
    const Steam::CSteamID id = alice.GetId();
    ASSERT_TRUE(alice.FileWrite("save.dat", "before the restart", 18));
    ASSERT_TRUE(alice.SetAchievement("Survivor"));
    ASSERT_TRUE(alice.StoreStats());
    ASSERT_TRUE(PumpUntil({&alice}, [&] { return !alice.TakePosted().empty(); }, 3000)) << "told signed in";
    const pid_t before = service.GetPid();
    ASSERT_FALSE(service.KeyFile("bob").empty());

    service.Stop();
    std::vector<int32_t> told;
    auto Take = [&] {
        for (const Steam::PostedCallback& posted : alice.TakePosted())
            told.push_back(posted.iCallback);
    };
    ASSERT_TRUE(PumpUntil({&alice}, [&] {
        Take();
        return std::count(told.begin(), told.end(), Steam::SteamServersDisconnected_t::k_iCallback) == 1;
    }, 10000));
    EXPECT_FALSE(alice.IsLoggedOn());

    ASSERT_TRUE(service.Start());
    EXPECT_NE(service.GetPid(), before);
    ASSERT_TRUE(PumpUntil({&alice}, [&] {
        Take();
        return alice.IsLoggedOn() &&
               std::count(told.begin(), told.end(), Steam::SteamServersConnected_t::k_iCallback) == 1;
    }, 10000));
    EXPECT_EQ(alice.GetId(), id);
    char aBytes[32] = {};
    EXPECT_EQ(alice.FileRead("save.dat", aBytes, sizeof(aBytes)), 18);
    EXPECT_EQ(std::string(aBytes, 18), "before the restart");
    EXPECT_EQ(alice.GetStoredAchievements(), std::vector<std::string>{"Survivor"});
    EXPECT_TRUE(alice.FileWrite("after.dat", "x", 1));
    // Another account, made before the restart and never signed in, opens.
    Steam::Client bob(ClientOf(service, "bob"));
    ASSERT_TRUE(bob.Init());
    EXPECT_NE(bob.GetId(), id);

    // The host takes the account away: the session ends, and the attempts
    // to sign in again say once that the key no longer opens the account.
    ServiceLines log;
    XServiceConnection admin;
    ASSERT_TRUE(ConnectAsAdmin(admin, service));
    ASSERT_TRUE(admin.Call({"ACL", "DELUSER", "alice"}));
    told.clear();
    ASSERT_TRUE(PumpUntil({&alice, &bob}, [&] {
        Take();
        return log.Count("does not open the account 'alice'") == 1 &&
               std::count(told.begin(), told.end(), Steam::SteamServersDisconnected_t::k_iCallback) == 1;
    }, 10000)) << log.All();
    EXPECT_FALSE(alice.IsLoggedOn());
    EXPECT_TRUE(bob.IsLoggedOn());
}
