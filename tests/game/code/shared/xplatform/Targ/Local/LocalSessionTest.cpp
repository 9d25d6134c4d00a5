/*
 * Tests session halves in two settings. In the first, several devices live in one process and a
 * single thread drives them: a test opens sessions, the fixture pumps each one and moves the pages
 * its switch received into that device's list, and the test counts those pages by form. In the
 * second, each device is a child process, judged by the text it writes to its output file. Nothing
 * advances in the first setting unless the fixture is pumping, so a check on a result has to
 * follow a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/ConfabTestSupport.h"
#include "game/code/shared/xplatform/Targ/Local/PeerProcess.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Targ/Local/LocalSession.h"

using namespace XPlatform;

namespace LocalSessionTest
{
// One device: a session half over a real endpoint on 127.0.0.1, behind a
// switch whose target hands the session its pages; the engine clock runs.
struct Device
{
    // Hands the confab target's pages to the session.
    class Target final : public TargetImpl
    {
    public:
        // Answers false while no session is attached, which is the case before the constructor
        // sets the pointer and again once the destructor has cleared it.
        bool Despatch(const Handle<DataPageImpl>& page) override { return pSession && pSession->Despatch(page); }
        LocalSession* pSession = nullptr;
    };

    // The session is built from the service and the switch, so both exist before it. The target is
    // installed last, when there is a session for it to forward to.
    Device(const Handle<DataDictImpl>& dict, Script::Datum* pSwitchConfig, Script::Datum* pSettings,
           uint64_t uDevice, uint32_t uMaxPlayers = 4)
    {
        sw = new ConfabTest::NetSwitch(dict.Get(), pSwitchConfig);
        service = new CommonImpl;
        service->Init(pSwitchConfig, dict.Get());
        LocalSessionSettings settings;
        settings.uDeviceCode = uDevice;
        settings.uMaxPlayers = uMaxPlayers;
        session = std::make_unique<LocalSession>(*service, sw.Get(), pSettings, settings);
        target = new Target;
        target->pSession = session.get();
        sw->SetTarget(target.Get());
    }
    ~Device()
    {
        // The target is reference-counted and can outlive this body through another handle, so its
        // raw pointer is cleared before the session it points to is destroyed.
        target->pSession = nullptr;
        // The session goes before the last drain, so that pages it may still hand to the switch
        // while closing are taken off the queue too.
        session.reset();
        Drain();
    }
    // Empties the switch's main queue into the game list. That list is never cleared, so Count
    // gives totals since the device was made, not since the last pump.
    void Drain()
    {
        Handle<DataPageImpl> page;
        while (sw->PopMain(page))
            game.push_back(page);
    }
    size_t Count(const char* pszForm) const { return ConfabTest::Device::Of(game, pszForm).size(); }

    Handle<ConfabTest::NetSwitch> sw;
    Handle<CommonImpl> service;
    Handle<Target> target;
    std::unique_ptr<LocalSession> session;
    std::vector<Handle<DataPageImpl>> game;
};

// Owns what the devices share: the dictionary, the switch configuration and the socket settings.
// Devices get the last two as raw pointers, so they must not outlive the fixture.
struct Fixture
{
    Fixture() : dict(ConfabTest::ProjectDict())
    {
        SocketTest::StartCiphers();
        const std::string text = "switch = { auto_bridge = false; }";
        pSwitchConfig = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "switch");
    }
    ~Fixture()
    {
        // Members are destroyed only after this body has run, so without the explicit clear the
        // devices would still be alive when the configuration they were given is released.
        devices.clear();
        pSwitchConfig->Release();
    }
    Device& Add(uint64_t uDevice, uint32_t uMaxPlayers = 4)
    {
        // Devices are held by pointer so that the returned reference survives later calls: growing
        // the vector moves the pointers, not the devices. Tests keep the host's reference while
        // adding joiners.
        devices.push_back(std::make_unique<Device>(dict, pSwitchConfig, settings.pDatum, uDevice, uMaxPlayers));
        return *devices.back();
    }
    // The game's request: hosting without a match, joining with one.
    Handle<DataPageImpl> Request(uint64_t uConfabCode, uint64_t uMasterAddress)
    {
        Handle<DataPageImpl> page = dict->CreatePage("ConfabOpenReq");
        page->MustSetUint64("ConfabCode", uConfabCode);
        // An address of 0 means hosting, and the page then carries no match. For a joiner the code
        // and address are nested two pages deep, with the code also at the top level.
        if (uMasterAddress)
        {
            Handle<DataPageImpl> where = dict->CreatePage("TargetConfabData");
            where->MustSetUint64("ConfabCode", uConfabCode);
            where->MustSetUint64("ConfabAddr", uMasterAddress);
            Handle<DataPageImpl> match = dict->CreatePage("TargetMatchData");
            match->MustSetPage("TargetConfabData", where);
            page->MustSetPage("TargetMatchData", match);
        }
        return page;
    }
    // Pumps every device (about a millisecond apart) until the condition
    // holds; a minute without it fails (the wait ends as soon as it holds).
    template <class F>
    bool RunUntil(F done)
    {
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < stop)
        {
            // Each round pumps and drains all devices before the condition is tested, so the
            // condition sees one complete pass and not a half-updated set.
            for (auto& device : devices)
            {
                device->session->Pump();
                device->Drain();
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more test after the deadline catches a condition that came true during the last
        // sleep.
        return done();
    }
    // Keeps the devices running for a fixed time, for tests that expect nothing to happen. It goes
    // through RunUntil, so its one-minute limit also caps uMs.
    void RunFor(uint32_t uMs)
    {
        const auto stop = std::chrono::steady_clock::now() + std::chrono::milliseconds(uMs);
        RunUntil([&] { return std::chrono::steady_clock::now() >= stop; });
    }
    Handle<DataDictImpl> dict;
    Script::Datum* pSwitchConfig = nullptr;
    // A socket gives up on a peer silent for socket_recv_death. Both
    // devices are pumped by this one thread, which under the thread checker
    // on a loaded machine can stall for seconds: with one second the
    // joiner's sockets died in its handshake and its open never came back
    // within the minute. Ten seconds are well over those stalls.
    SocketTest::Settings settings{"socket_lock_death = 4000; socket_recv_death = 10000;"};
    std::vector<std::unique_ptr<Device>> devices;
};

TEST(LocalSession, AddressesArePackedLoopbackEndpoints)
{
    uint16_t uPort = 0;
    EXPECT_EQ(LocalSession::PackAddress(0x1234), 0x7F0000011234u);
    EXPECT_TRUE(LocalSession::UnpackAddress(0x7F0000011234u, &uPort));
    EXPECT_EQ(uPort, 0x1234u);
    struct Case
    {
        uint64_t uAddress;
        const char* pszWhy;
    };
    for (const Case& c : {Case{0x0A0000011234u, "another host"}, Case{0x7F0000010000u, "no port"},
                          Case{0xFF7F0000011234u, "bits above the address"}, Case{0, "nothing"}})
        EXPECT_FALSE(LocalSession::UnpackAddress(c.uAddress, &uPort)) << c.pszWhy;
}

TEST(LocalSession, HostAndJoinerMeetOverTheLoopback)
{
    // Taken before the fixture exists and compared after its scope has closed, so a page still
    // held by a session, switch or list after teardown shows up as a difference.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Fixture f;
        Device& host = f.Add(0x20);
        Device& join = f.Add(0x10);
        ASSERT_NE(host.session->GetAddress(), 0u);
        EXPECT_NE(host.session->GetAddress(), join.session->GetAddress());
        EXPECT_EQ(host.session->GetDeviceCode(), 0x20u);
        host.session->Open(*f.Request(0, 0), {{201, "Hana"}}, 0xC0DE);
        EXPECT_EQ(host.session->GetConfabCode(), 0xC0DEu);
        ASSERT_TRUE(f.RunUntil([&] { return host.Count("ConfabOpenAck") == 1; }));
        // The joiner passes 0 as its own code, since the request already carries the host's code
        // and address.
        join.session->Open(*f.Request(0xC0DE, host.session->GetAddress()), {{101, "Jo"}}, 0);
        // Both sides are awaited together because the joiner's acknowledgement and the host's
        // second rival need not arrive in the same round. The host's count of 2 includes its own
        // player.
        ASSERT_TRUE(f.RunUntil([&] { return join.Count("ConfabOpenAck") == 1 && host.Count("ConfabInsertRival") == 2; }));
        EXPECT_EQ(join.Count("ConfabInsertRival"), 2u);
        EXPECT_EQ(host.session->GetReserved(), (std::vector<uint64_t>{201, 101}));
        EXPECT_EQ(host.session->GetRivals().size(), 2u);
        EXPECT_EQ(join.session->GetRivals().size(), 2u);
        EXPECT_EQ(host.session->GetSocketCount(), 2u) << "the loop-back and the joiner";

        // A match message from the joiner's game reaches both games.
        EXPECT_TRUE(join.session->Despatch(f.dict->CreatePage("ConfabMatchMessage")));
        ASSERT_TRUE(f.RunUntil([&] { return host.Count("ConfabMatchMessage") == 1 && join.Count("ConfabMatchMessage") == 1; }));

        // The joiner leaves: the host's game sees its rival go.
        join.session->Close();
        ASSERT_TRUE(f.RunUntil([&] { return host.Count("ConfabRemoveRival") == 1; }));
        EXPECT_EQ(host.session->GetReserved(), (std::vector<uint64_t>{201}));
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST(LocalSession, AFullSessionRefusesTheNextPlayer)
{
    Fixture f;
    // The limit of 2 counts the host's own player, so Hana and Jo fill the session and Lia is the
    // one too many.
    Device& host = f.Add(0x20, 2);
    Device& join = f.Add(0x10);
    Device& late = f.Add(0x30);
    host.session->Open(*f.Request(0, 0), {{201, "Hana"}}, 0xC0DE);
    ASSERT_TRUE(f.RunUntil([&] { return host.Count("ConfabOpenAck") == 1; }));
    join.session->Open(*f.Request(0xC0DE, host.session->GetAddress()), {{101, "Jo"}}, 0);
    ASSERT_TRUE(f.RunUntil([&] { return join.Count("ConfabOpenAck") == 1; }));
    late.session->Open(*f.Request(0xC0DE, host.session->GetAddress()), {{301, "Lia"}}, 0);
    // The host refuses the third player and gives nothing away.
    ASSERT_TRUE(f.RunUntil([&] {
        return host.session->GetConfab()->GetRemoteCount() == 2 && host.session->GetSocketCount() == 2 &&
               late.session->GetConfab()->GetRemoteCount() >= 1;
    }));
    // Checking for zero pages at once would prove little, so another second of pumping gives a
    // wrongly sent acknowledgement or rival time to arrive.
    f.RunFor(1000);
    EXPECT_EQ(host.session->GetReserved(), (std::vector<uint64_t>{201, 101}));
    EXPECT_EQ(host.Count("ConfabInsertRival"), 2u);
    EXPECT_EQ(late.Count("ConfabOpenAck"), 0u);
    EXPECT_EQ(late.Count("ConfabInsertRival"), 0u);
}
} // namespace LocalSessionTest

// Game instances in separate processes (platform_peer without the game):
// the host announces through the shared registry, the others discover it
// and join, every device sees every rival and every match message (its own
// too), and when the joiners leave the host sees their rivals go. Each run
// has a time limit.
namespace LocalSessionProcesses
{
using namespace PeerProcess;

struct Peer
{
    std::string name;
    uint64_t uGamer;
    uint64_t uDevice;
    bool bHost;
};

// Builds the positional command line of one peer. The seed and "hold" are appended only when
// wanted, so with an empty seed "hold" directly follows the fixed arguments.
std::vector<std::string> Args(const TempDir& folder, const Peer& p, uint32_t uDevices, const std::string& seed,
                              bool bHold)
{
    std::vector<std::string> args = {QOR_PLATFORM_PEER_PATH, p.bHost ? "host" : "join", folder.Path().string(),
                                     p.name,                 QOR_PLATFORM_SCRIPTS_DIR,  std::to_string(p.uGamer),
                                     std::to_string(p.uDevice), std::to_string(uDevices), "4"};
    if (!seed.empty())
        args.push_back(seed);
    if (bHold)
        args.push_back("hold");
    return args;
}

TEST(LocalSession, GameInstancesFindEachOtherAcrossProcesses)
{
    struct Case
    {
        const char* pszName;
        uint32_t uDevices;
        const char* pszSeed;
    };
    const Case aCases[] = {{"two devices", 2, ""}, {"two devices over a lossy loopback", 2, "7"}, {"three devices", 3, ""}};
    const Peer aPeers[] = {{"host", 4096, 50, true}, {"jo", 5001, 20, false}, {"lia", 5002, 30, false}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        TempDir folder;
        std::vector<Child> children;
        for (uint32_t i = 0; i < c.uDevices; ++i)
        {
            children.push_back(Spawn(Args(folder, aPeers[i], c.uDevices, c.pszSeed, false),
                                     folder.File(aPeers[i].name + ".out")));
            ASSERT_GT(children.back().pid, 0);
        }
        // One deadline is shared by all the waits below, so a case gets 60 seconds in total, not
        // 60 for each process.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string rivals = "rivals 4096,5001";
        if (c.uDevices == 3)
            rivals += ",5002";
        // The total is 4 messages per device, 8 for two and 12 for three, matching the "4" that
        // Args passes. With three devices the host's line must contain "rivals 4096,5001,5002
        // messages 12 master 1", and a joiner's the same with "master 0".
        rivals += " messages " + std::to_string(4 * c.uDevices);
        for (uint32_t i = 0; i < c.uDevices; ++i)
        {
            const int nExit = Wait(children[i], limit);
            const std::string text = folder.Read(aPeers[i].name + ".out");
            EXPECT_EQ(nExit, 0) << aPeers[i].name << ": " << text;
            EXPECT_NE(text.find(rivals + " master " + (i == 0 ? "1" : "0")), std::string::npos)
                << aPeers[i].name << ": " << text;
            // The roles end differently: the host's output must contain "alone", a joiner's
            // "left".
            EXPECT_NE(text.find(i == 0 ? "alone" : "left"), std::string::npos) << aPeers[i].name << ": " << text;
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "registry")) << "the host's entry is gone";
    }
}

TEST(LocalSession, KillingTheHostMakesTheLowestDeviceMaster)
{
    TempDir folder;
    // The host has the highest device code, 50, so the expected successor is decided between 20
    // and 30.
    const Peer aPeers[] = {{"host", 4096, 50, true}, {"jo", 5001, 20, false}, {"lia", 5002, 30, false}};
    std::vector<Child> children;
    for (const Peer& peer : aPeers)
    {
        children.push_back(Spawn(Args(folder, peer, 3, "", true), folder.File(peer.name + ".out")));
        ASSERT_GT(children.back().pid, 0);
    }
    // Everyone ready: the host's process dies.
    const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the ready files of all three peers, so that the host is killed with everyone in
    // place.
    while (std::chrono::steady_clock::now() < ready &&
           !(std::filesystem::exists(folder.Path() / "host.ready") && std::filesystem::exists(folder.Path() / "jo.ready") &&
             std::filesystem::exists(folder.Path() / "lia.ready")))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // SIGKILL cannot be caught, so the host gets no chance to close its session and the others
    // must notice the loss themselves.
    kill(children[0].pid, SIGKILL);
    Wait(children[0], std::chrono::steady_clock::now());
    // Device 20 ("jo") is the lowest left.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The leading newline makes this match only a line that starts with "master", not the "master
    // 0" that appears in the middle of a rivals line.
    while (std::chrono::steady_clock::now() < limit && folder.Read("jo.out").find("\nmaster") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The limit passed is already reached and the results are ignored, because these peers are
    // judged by their output and not by their exit codes.
    for (size_t i = 1; i < children.size(); ++i)
        Wait(children[i], std::chrono::steady_clock::now());
    EXPECT_NE(folder.Read("jo.out").find("\nmaster"), std::string::npos) << folder.Read("jo.out");
    // Device 30 must not claim the role as well, which would leave two masters.
    EXPECT_EQ(folder.Read("lia.out").find("\nmaster"), std::string::npos) << folder.Read("lia.out");
}
} // namespace LocalSessionProcesses
