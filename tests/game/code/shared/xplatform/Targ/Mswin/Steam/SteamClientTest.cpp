// The flat interface and the client behind it: delivery of callbacks and
// call results, the sign-in's keys and caches, a service that goes away
// and comes back, and the pace of lobby lists.
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/XServiceConnection.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

namespace
{
struct Counter
{
    void OnShutdown(Steam::SteamShutdown_t*) { ++shutdowns; }
    void OnConnected(Steam::SteamServersConnected_t*) { events.push_back("connected"); }
    void OnDisconnected(Steam::SteamServersDisconnected_t*) { events.push_back("disconnected"); }
    void OnFailure(Steam::SteamServerConnectFailure_t*) { ++failures; }
    void OnFound(Steam::LeaderboardFindResult_t* pResult, bool bIOFailure)
    {
        found.push_back(pResult->m_Leaderboard);
        ioFailures += bIOFailure ? 1 : 0;
    }
    int shutdowns = 0;
    int failures = 0;
    int ioFailures = 0;
    std::vector<std::string> events;
    std::vector<uint64_t> found;
};

bool RunUntil(const std::function<bool()>& done, uint32_t uMs = 6000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(uMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Steam::SteamAPI_RunCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct ListCounter
{
    // Stamped on the client's own clock.
    void OnList(Steam::LobbyMatchList_t*) { arrived.push_back(XServiceConnection::NowMs()); }
    std::vector<uint64_t> arrived;
};

Steam::ClientSettings ClientFor(const std::string& address, const std::string& account,
                                const std::string& keyFile = std::string())
{
    Steam::ClientSettings settings;
    settings.address = address;
    settings.account = account;
    settings.persona = "Persona of " + account;
    settings.passwordFile = keyFile;
    return settings;
}

// An account of the service (made at the first ask) in the namespace.
Steam::ClientSettings ClientFor(TestOnlineService& service, const std::string& account,
                                const std::string& space = "qor")
{
    Steam::ClientSettings settings = ClientFor(service.Address(), account, service.KeyFile(account, space));
    settings.space = space;
    return settings;
}
} // namespace

TEST(SteamApi, CallbacksReachEveryObjectAndCallResultsArriveOnceUnlessCancelled)
{
    Counter a, b;
    {
        Steam::CCallback<Counter, Steam::SteamShutdown_t> first(&a, &Counter::OnShutdown);
        Steam::CCallback<Counter, Steam::SteamShutdown_t> second(&b, &Counter::OnShutdown);
        EXPECT_TRUE(first.IsRegistered());
        EXPECT_EQ(first.GetCallbackId(), Steam::SteamShutdown_t::k_iCallback);
        Steam::PostCallback(Steam::SteamShutdown_t());
        EXPECT_EQ(a.shutdowns, 0) << "only a run delivers";
        Steam::SteamAPI_RunCallbacks();
        EXPECT_EQ(a.shutdowns, 1);
        EXPECT_EQ(b.shutdowns, 1);
        Steam::SteamAPI_RunCallbacks();
        EXPECT_EQ(a.shutdowns, 1) << "once per posting";
    }
    // Destroyed objects are unregistered.
    Steam::PostCallback(Steam::SteamShutdown_t());
    Steam::SteamAPI_RunCallbacks();
    EXPECT_EQ(a.shutdowns, 1);

    Steam::CCallResult<Counter, Steam::LeaderboardFindResult_t> result;
    const Steam::SteamAPICall_t hFirst = Steam::NewCallHandle();
    const Steam::SteamAPICall_t hSecond = Steam::NewCallHandle();
    EXPECT_NE(hFirst, hSecond);
    result.Set(hFirst, &a, &Counter::OnFound);
    EXPECT_TRUE(result.IsActive());
    // Setting another handle gives up the first: its result never comes.
    result.Set(hSecond, &a, &Counter::OnFound);
    Steam::LeaderboardFindResult_t found;
    found.m_Leaderboard = 1;
    Steam::FinishCall(hFirst, found, false);
    found.m_Leaderboard = 2;
    Steam::FinishCall(hSecond, found, true);
    Steam::FinishCall(hSecond, found, true);
    Steam::SteamAPI_RunCallbacks();
    EXPECT_EQ(a.found, std::vector<uint64_t>{2});
    EXPECT_EQ(a.ioFailures, 1);
    EXPECT_FALSE(result.IsActive());

    // A cancelled one never arrives; nor does a call of another structure.
    const Steam::SteamAPICall_t hThird = Steam::NewCallHandle();
    result.Set(hThird, &b, &Counter::OnFound);
    result.Cancel();
    Steam::FinishCall(hThird, found, false);
    const Steam::SteamAPICall_t hFourth = Steam::NewCallHandle();
    result.Set(hFourth, &b, &Counter::OnFound);
    Steam::FinishCall(hFourth, Steam::LeaderboardScoreUploaded_t(), false);
    Steam::SteamAPI_RunCallbacks();
    EXPECT_TRUE(b.found.empty());
    EXPECT_TRUE(result.IsActive());
    result.Cancel();
}

TEST(SteamApi, InterfacesExistOnlyWhileSignedIn)
{
    Steam::SteamAPI_Shutdown();
    EXPECT_EQ(Steam::SteamUser(), nullptr);
    EXPECT_EQ(Steam::SteamFriends(), nullptr);
    EXPECT_EQ(Steam::SteamMatchmaking(), nullptr);
    TempDir dir;
    Steam::ClientSettings settings = ClientFor("unix:/nonexistent/service.sock", "alice", dir.Write("alice.key", "k"));
    Steam::SetClientSettings(settings);
    EXPECT_FALSE(Steam::SteamAPI_Init());
    EXPECT_EQ(Steam::SteamUser(), nullptr);
}

TEST(SteamClient, NamesAndIdentitiesAreCheckedBeforeTheyAreUsed)
{
    uint64_t uId = 0;
    EXPECT_TRUE(Steam::Client::ParseId("0100000000000001", &uId));
    EXPECT_EQ(uId, 0x0100000000000001ull);
    EXPECT_EQ(Steam::Client::FormatId(uId), "0100000000000001");
    for (const char* pszBad : {"", "01", "0100000000000001F", "010000000000000g", "0100000000000000", "01000000000000a1"})
        EXPECT_FALSE(Steam::Client::ParseId(pszBad, &uId)) << pszBad;
    EXPECT_TRUE(Steam::Client::IsAccountName("alice_1.b-c"));
    for (const std::string& bad : {std::string(""), std::string("a b"), std::string("a:b"), std::string(65, 'a')})
        EXPECT_FALSE(Steam::Client::IsAccountName(bad)) << bad;
    EXPECT_TRUE(Steam::Client::IsPersonaName("Alice Liddell"));
    EXPECT_FALSE(Steam::Client::IsPersonaName("Tab\there"));
    EXPECT_FALSE(Steam::Client::IsPersonaName(std::string(65, 'p')));
}

TEST(SteamClient, SignInFillsTheKeysFriendsAndTimeAndShutdownEndsTheSession)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    Steam::ClientSettings settings = ClientFor(service, "carol", "test");
    // Erin is an account that never signs in; "nobody" is no account at all,
    // and so no friend.
    settings.friends = {"dave", "erin", "nobody"};
    settings.nTimeOffset = 3600;
    ASSERT_FALSE(service.KeyFile("erin", "test").empty());
    {
        Steam::Client first(ClientFor(service, "dave", "test"));
        ASSERT_TRUE(first.Init());
    }
    Steam::Client carol(settings);
    ASSERT_TRUE(carol.Init());
    EXPECT_TRUE(carol.IsLoggedOn());
    const std::string id = Steam::Client::FormatId(carol.GetId().ConvertToUint64());
    ASSERT_EQ(carol.GetFriends().size(), 2u);
    EXPECT_EQ(carol.GetFriends()[0].second, "Persona of dave") << "a friend who signed in has a name";
    EXPECT_EQ(carol.GetFriends()[1].second, "") << "one who never did has none";
    const uint32_t uNow = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(carol.GetServerRealTime()), static_cast<double>(uNow + 3600), 5.0);

    XServiceConnection look;
    ASSERT_TRUE(ConnectAsAdmin(look, service));
    XServiceReplyPtr name = look.Call({"HGET", "test:user:" + id, "name"});
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Text(), "Persona of carol");
    XServiceReplyPtr endpoint = look.Call({"HGET", "test:user:" + id, "endpoint"});
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->Text(), carol.GetEndpoint());
    EXPECT_EQ(endpoint->Text().substr(0, 14), "udp:127.0.0.1:");
    XServiceReplyPtr friends = look.Call({"SCARD", "test:friends:" + id});
    ASSERT_TRUE(friends);
    EXPECT_EQ(friends->nInteger, 2);
    XServiceReplyPtr alive = look.Call({"PTTL", "test:alive:" + id});
    ASSERT_TRUE(alive);
    EXPECT_GT(alive->nInteger, 4000);
    EXPECT_LE(alive->nInteger, 6000);

    // The heartbeat keeps the session alive past its first expiry.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until)
    {
        carol.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    alive = look.Call({"PTTL", "test:alive:" + id});
    ASSERT_TRUE(alive);
    EXPECT_GT(alive->nInteger, 4000);
    EXPECT_TRUE(carol.IsLoggedOn());

    carol.Shutdown();
    XServiceReplyPtr gone = look.Call({"EXISTS", "test:alive:" + id});
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->nInteger, 0);
    EXPECT_FALSE(carol.IsLoggedOn());
}

TEST(SteamClient, AServiceRestartedMidRunIsReconnectedAndSignedInAgain)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    Counter counter;
    Steam::CCallback<Counter, Steam::SteamServersConnected_t> connected(&counter, &Counter::OnConnected);
    Steam::CCallback<Counter, Steam::SteamServersDisconnected_t> disconnected(&counter, &Counter::OnDisconnected);
    Steam::CCallback<Counter, Steam::SteamServerConnectFailure_t> failure(&counter, &Counter::OnFailure);
    Steam::SetClientSettings(ClientFor(service, "frank"));
    ASSERT_TRUE(Steam::SteamAPI_Init());
    const Steam::CSteamID id = Steam::SteamUser()->GetSteamID();
    ASSERT_TRUE(RunUntil([&] { return !counter.events.empty(); }));
    EXPECT_EQ(counter.events, std::vector<std::string>{"connected"});
    EXPECT_TRUE(Steam::SteamUser()->BLoggedOn());
    EXPECT_STREQ(Steam::SteamFriends()->GetPersonaName(), "Persona of frank");

    service.Stop();
    ASSERT_TRUE(RunUntil([&] { return counter.events.size() == 2; }));
    EXPECT_EQ(counter.events.back(), "disconnected");
    EXPECT_FALSE(Steam::SteamUser()->BLoggedOn());
    ASSERT_TRUE(RunUntil([&] { return counter.failures > 0; })) << "attempts fail while it is gone";

    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(RunUntil([&] { return counter.events.size() == 3; }, 8000));
    EXPECT_EQ(counter.events.back(), "connected");
    EXPECT_TRUE(Steam::SteamUser()->BLoggedOn());
    // The account keeps its identity: the service kept its data.
    EXPECT_EQ(Steam::SteamUser()->GetSteamID(), id);
    Steam::SteamAPI_Shutdown();
}

// A caller that asks for the next lobby list as soon as one is answered
// is answered no sooner than a second after that answer, so a search
// that asks again at every answer costs the service one list a second.
// Only the lower bound is checked, and over a window that can only be
// wider than the client's own: from the start of the run of callbacks
// that brought the first answer (the client read that answer within the
// run) to the arrival of the second. A slow run on a loaded machine makes
// the window longer, never shorter.
TEST(SteamClient, ALobbyListIsAnsweredNoSoonerThanASecondAfterThePreviousAnswer)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    Steam::SetClientSettings(ClientFor(service, "grace"));
    ASSERT_TRUE(Steam::SteamAPI_Init());
    ListCounter lists;
    Steam::CCallback<ListCounter, Steam::LobbyMatchList_t> listed(&lists, &ListCounter::OnList);
    // The start of the run that brought the answers up to the count.
    auto RunUntilAnswered = [&](size_t uCount, uint64_t* puRunStart) {
        const uint64_t uDeadline = XServiceConnection::NowMs() + 15000;
        while (XServiceConnection::NowMs() < uDeadline)
        {
            const uint64_t uStart = XServiceConnection::NowMs();
            Steam::SteamAPI_RunCallbacks();
            if (lists.arrived.size() >= uCount)
            {
                *puRunStart = uStart;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    ASSERT_NE(pMatchmaking, nullptr);
    uint64_t uFirstRun = 0, uSecondRun = 0;
    ASSERT_NE(pMatchmaking->RequestLobbyList(), Steam::k_uAPICallInvalid);
    ASSERT_TRUE(RunUntilAnswered(1, &uFirstRun));
    ASSERT_NE(pMatchmaking->RequestLobbyList(), Steam::k_uAPICallInvalid);
    ASSERT_TRUE(RunUntilAnswered(2, &uSecondRun));
    ASSERT_EQ(lists.arrived.size(), 2u);
    EXPECT_GE(lists.arrived[1] - uFirstRun, 1000u);
    Steam::SteamAPI_Shutdown();
}
