/*
 * Runs sessions of several confab targets in one process and checks what each game, platform
 * target and confab reports. Tests add devices to a Net, open each on a master's address and move
 * time with Net::Run, which pumps the confabs, drains pages for the game and carries datagrams.
 * Requests enter through Despatch as if from the game, or through Route as if from a remote.
 * Results are read from the pages kept in toGame and toTarget, which grow during a test, so counts
 * are totals unless cleared. Rival codes extend their device's code: device 0x20 holds rivals
 * 0x201 and 0x202.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/code/shared/xplatform/Targ/ConfabTestSupport.h"
#include "support/AssertCatcher.h"

using namespace XPlatform;
using namespace ConfabTest;

namespace
{
using Rivals = std::vector<std::pair<uint64_t, std::string>>;

// The form must be in the project's dictionary: the expectation records a failure with the form's
// name but does not end the test, and the other builders use the handle unchecked.
Handle<DataPageImpl> Page(Net& net, const char* pszForm)
{
    Handle<DataPageImpl> page = net.dict->CreatePage(pszForm);
    EXPECT_TRUE(page) << pszForm;
    return page;
}

// Serves the requests whose one argument is the YesNo field, here ConfabLockReq and ConfabRoamReq.
Handle<DataPageImpl> YesNo(Net& net, const char* pszForm, bool bYes)
{
    Handle<DataPageImpl> page = Page(net, pszForm);
    page->MustSetBool("YesNo", bYes);
    return page;
}

// Builds the pages that speak of two devices: ConfabLink, ConfabDrop and ConfabDeviceKick. The
// source is written as given, so a test can name a device other than the one the page is sent
// through.
Handle<DataPageImpl> Codes(Net& net, const char* pszForm, uint64_t uSource, uint64_t uTarget)
{
    Handle<DataPageImpl> page = Page(net, pszForm);
    page->MustSetUint64("SourceDeviceCode", uSource);
    page->MustSetUint64("TargetDeviceCode", uTarget);
    return page;
}

// The rival to remove comes first, then the rival who asks: Kick(net, 0x101, 0x201) is 0x201
// asking for 0x101 to go.
Handle<DataPageImpl> Kick(Net& net, uint64_t uKick, uint64_t uKicker)
{
    Handle<DataPageImpl> page = Page(net, "ConfabRivalKickReq");
    page->MustSetUint64("RivalKick", uKick);
    page->MustSetUint64("RivalKicker", uKicker);
    return page;
}

// Reads the latest stop page. With none it gives kResult_Pending, so a test that expects a stop
// fails on the comparison instead of reading an empty list.
Result StopResult(const Device& device)
{
    const auto stops = device.Game("ConfabStopRst");
    return stops.empty() ? kResult_Pending : static_cast<Result>(stops.back()->MustGetUint32("Result"));
}

// Holds for exactly one acknowledgement over the device's whole life, so a repeated one fails as
// surely as a missing one. The page must also name the device itself.
bool IsOpenAck(const Device& device, bool bMaster)
{
    const auto acks = device.Game("ConfabOpenAck");
    return acks.size() == 1 && acks[0]->MustGetUint32("Result") == kResult_Running &&
           acks[0]->MustGetUint64("DeviceCode") == device.uDeviceCode && acks[0]->MustGetBool("Master") == bMaster;
}

// Takes a copy, so the recorded order stays as it was. Used where the set of codes matters and the
// order of arrival does not.
std::vector<uint64_t> Sorted(std::vector<uint64_t> codes)
{
    std::sort(codes.begin(), codes.end());
    return codes;
}

// A device also keeps a remote for itself, found under its own device code. Gives null when there
// is none, or when the remote found is not a loop-back.
RemoteTarg* LoopBack(const Device& device)
{
    RemoteTarg* pRemote = device.confab->FindDevice(device.uDeviceCode);
    return pRemote && ConfabTarg::IsLoopBack(*pRemote) ? pRemote : nullptr;
}

// A host and a joiner, both open.
struct TwoDevices
{
    // The host opens on its own address and gets 300 ms to admit itself before the joiner knocks.
    // The joiner has the lower device code, 0x10 against 0x20, so a test can tell being master
    // from having the lowest code.
    explicit TwoDevices(const std::string& overrides = "") : net(overrides)
    {
        host = &net.Add(0x20, {{0x201, "Hana"}, {0x202, "Hugo"}});
        join = &net.Add(0x10, {{0x101, "Jo"}});
        net.Open(*host, host->uAddr);
        net.Run(300);
        net.Open(*join, host->uAddr);
        net.Run(1500);
    }
    // Owns the devices that the two pointers below refer to. They stay valid when a test adds a
    // third device, since the net keeps each device in its own allocation.
    Net net;
    Device* host;
    Device* join;
};
} // namespace

TEST(ConfabTarg, HostAdmitsItselfThenAcknowledgesAsMaster)
{
    // Counted before the net exists and again after the inner block has destroyed it, so a page
    // still held by then shows up as a difference.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Net net;
        Device& host = net.Add(0x20, {{0x201, "Hana"}, {0x202, "Hugo"}});
        net.Open(host, host.uAddr);
        EXPECT_TRUE(host.confab->IsKindOf(kClassId_Confab));
        // Not a single pump has run yet: the confab starts locked and must be unlocked again once
        // it is open.
        EXPECT_TRUE(host.confab->IsLocked());
        net.Run(300);
        ASSERT_TRUE(host.confab->IsOpen());
        EXPECT_TRUE(host.confab->IsMaster());
        EXPECT_FALSE(host.confab->IsLocked());
        EXPECT_TRUE(host.confab->IsRoaming());
        // The master is named by the first rival in its own list, 0x201 and not 0x202.
        EXPECT_EQ(host.confab->GetMasterRivalCode(), 0x201u);
        // Its own rivals first, then the acknowledgement.
        ASSERT_EQ(host.toGame.size(), 3u);
        // Unsorted on purpose: the host's rivals must be inserted in the order they were listed.
        EXPECT_EQ(host.InsertedRivals(), (std::vector<uint64_t>{0x201, 0x202}));
        EXPECT_EQ(host.toGame[2]->GetFormCode(), HashName("ConfabOpenAck"));
        EXPECT_TRUE(IsOpenAck(host, true));
        // The target reserved and was told of both rivals.
        EXPECT_EQ(host.confab->GetReservations(), (std::vector<uint64_t>{0x201, 0x202}));
        EXPECT_EQ(host.Target("TargetInsertRival").size(), 2u);
        EXPECT_EQ(host.Target("ConfabReservationReq").size(), 2u);
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST(ConfabTarg, SecondDeviceJoinsAndEveryGameSeesEveryRival)
{
    TwoDevices s;
    ASSERT_TRUE(s.join->confab->IsOpen());
    EXPECT_TRUE(IsOpenAck(*s.host, true));
    EXPECT_TRUE(IsOpenAck(*s.join, false));
    const std::vector<uint64_t> all = {0x101, 0x201, 0x202};
    // Compared sorted, as the two games may learn of the rivals in different orders.
    EXPECT_EQ(Sorted(s.host->InsertedRivals()), all);
    EXPECT_EQ(Sorted(s.join->InsertedRivals()), all);
    // Full mesh: each holds the other and itself, every link reported.
    for (Device* pDevice : {s.host, s.join})
    {
        // Two remotes for two devices, because the loop-back to itself counts as one.
        EXPECT_EQ(pDevice->confab->GetRemoteCount(), 2u);
        for (uint64_t uDevice : {0x10u, 0x20u})
        {
            RemoteTarg* pRemote = pDevice->confab->FindDevice(uDevice);
            ASSERT_TRUE(pRemote);
            EXPECT_TRUE(pRemote->IsSynced());
            // Links are checked on each remote, so a device must know what the other is connected
            // to as well as its own connections.
            EXPECT_TRUE(pRemote->HasLink(0x10) && pRemote->HasLink(0x20));
        }
    }
    EXPECT_EQ(s.join->confab->GetMasterRivalCode(), 0x201u);
    // Only the master reserves.
    EXPECT_EQ(s.host->confab->GetReservations(), (std::vector<uint64_t>{0x201, 0x202, 0x101}));
    EXPECT_TRUE(s.join->confab->GetReservations().empty());

    // Match messages reach every game, the sender's own included; a rival
    // message only the game of the device holding the rival.
    // Each is stamped with the device it came through, whatever the sender
    // wrote.
    Handle<DataPageImpl> message = Page(s.net, "ConfabMatchMessage");
    // A false source: the page is despatched on device 0x10 but claims 0x20. The check below
    // expects 0x10 in both games.
    message->MustSetUint64("SourceDeviceCode", 0x20);
    EXPECT_TRUE(s.join->confab->Despatch(message));
    Handle<DataPageImpl> rival = Page(s.net, "ConfabRivalMessage");
    // Rival 0x202 lives on the host, so the page has to cross to device 0x20 and must not show up
    // in the sender's own game.
    rival->MustSetUint64("RivalCode", 0x202);
    EXPECT_TRUE(s.join->confab->Despatch(rival));
    s.net.Run(300);
    EXPECT_EQ(s.host->Game("ConfabMatchMessage").size(), 1u);
    EXPECT_EQ(s.join->Game("ConfabMatchMessage").size(), 1u);
    for (Device* pDevice : {s.host, s.join})
    {
        const auto got = pDevice->Game("ConfabMatchMessage");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->MustGetUint64("SourceDeviceCode"), 0x10u) << "the joining device sent it";
        const auto acks = pDevice->Game("ConfabOpenAck");
        ASSERT_FALSE(acks.empty());
        EXPECT_EQ(acks.back()->MustGetUint64("MasterDeviceCode"), 0x20u) << "the host's device";
    }
    EXPECT_EQ(s.host->Game("ConfabRivalMessage").size(), 1u);
    EXPECT_EQ(s.join->Game("ConfabRivalMessage").size(), 0u);
    // Not a session form.
    EXPECT_FALSE(s.join->confab->Despatch(Page(s.net, "ConfabOpenAck")));
}

TEST(ConfabTarg, RefusedNewcomersLeaveWithTheirReservationsGivenBack)
{
    struct Case
    {
        const char* pszName;
        Rivals rivals;
        std::vector<uint64_t> refused;
        // Reservations given back, in order.
        std::vector<uint64_t> given;
    };
    // In the second case 0x101 is reserved first and 0x102 is then refused, so the newcomer fails
    // as a whole and 0x101 alone has to be given back. In the first there is nothing to reserve or
    // return.
    const Case aCases[] = {
        {"no rival", {}, {}, {}},
        {"second rival refused", {{0x101, "Jo"}, {0x102, "Jim"}}, {0x102}, {0x101}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        Net net;
        Device& host = net.Add(0x20, {{0x201, "Hana"}});
        Device& join = net.Add(0x10, c.rivals);
        // Refusals are set on the host's target because the master makes the reservations, for the
        // newcomer's rivals too.
        host.refused.insert(c.refused.begin(), c.refused.end());
        net.Open(host, host.uAddr);
        net.Run(300);
        net.Open(join, host.uAddr);
        net.Run(1500);
        // The master gave back what it reserved for the newcomer and
        // dropped it; nobody's game saw its rivals.
        // (The newcomer's socket may knock again from a fresh socket of the
        // master's carrier: it is refused the same way each time.)
        std::vector<uint64_t> given;
        for (const Handle<DataPageImpl>& page : host.Target("ConfabReservationRst"))
            given.push_back(page->MustGetUint64("RivalCode"));
        // At least, not exactly: a second attempt by the newcomer reserves and returns the same
        // codes again, so 0x101 may be listed more than once.
        ASSERT_GE(given.size(), c.given.size());
        // Compares the first attempt only, by taking as many codes as the case expects.
        EXPECT_EQ(std::vector<uint64_t>(given.begin(), given.begin() + c.given.size()), c.given);
        // The maximum keeps the divisor from being zero in the case that gives nothing back.
        EXPECT_EQ(given.size() % std::max<size_t>(c.given.size(), 1), 0u);
        for (uint64_t uCode : given)
            EXPECT_NE(uCode, 0x201u);
        EXPECT_EQ(host.confab->GetReservations(), (std::vector<uint64_t>{0x201}));
        // What remains is the host's loop-back to itself.
        EXPECT_EQ(host.confab->GetRemoteCount(), 1u);
        EXPECT_EQ(host.InsertedRivals(), (std::vector<uint64_t>{0x201}));
        EXPECT_TRUE(join.InsertedRivals().empty());
        EXPECT_FALSE(join.confab->IsOpen());
        // The newcomer loses its master and stops.
        net.Run(6000);
        // The refusal does not stop the newcomer at once. The extra time lets its side find the
        // master gone and give up.
        EXPECT_TRUE(join.confab->IsStopped());
        EXPECT_EQ(StopResult(join), kResult_MatchNotFound);
        EXPECT_TRUE(host.confab->IsOpen());
    }
}

TEST(ConfabTarg, LockStopsDevicesNotYetAdmittedAndRefusesLaterSockets)
{
    TwoDevices s;
    Device& late = s.net.Add(0x30, {{0x301, "Lia"}});
    s.net.Open(late, s.host->uAddr);
    // The newcomer is connected to the master but not yet admitted.
    for (int i = 0; i < 100 && s.host->confab->GetRemoteCount() < 3; ++i)
        s.net.Run(10);
    // The loop looks every 10 ms, for at most a second, so the test catches the newcomer between
    // connection and admission. A longer step could let the admission finish first.
    ASSERT_EQ(s.host->confab->GetRemoteCount(), 3u);
    RemoteTarg* pLate = s.host->confab->FindDevice(0x30);
    ASSERT_TRUE(pLate && !pLate->IsSynced());
    EXPECT_TRUE(s.host->confab->Despatch(YesNo(s.net, "ConfabLockReq", true)));
    EXPECT_TRUE(s.host->confab->IsLocked());
    // Read straight after Despatch with no pump between: the lock stops the unadmitted remote
    // within the call itself.
    EXPECT_EQ(pLate->GetResult(), kResult_ConfabLocked);
    s.net.Run(500);
    // Back to the host and the joiner. The remote behind pLate has been dropped by now, so the
    // pointer must not be used from here on.
    EXPECT_EQ(s.host->confab->GetRemoteCount(), 2u);
    EXPECT_EQ(Sorted(s.host->InsertedRivals()), (std::vector<uint64_t>{0x101, 0x201, 0x202}));

    // A later device's socket is refused at once.
    Device& later = s.net.Add(0x40, {{0x401, "Lou"}});
    s.net.Open(later, s.host->uAddr);
    s.net.Run(1000);
    // The count has not moved, and the joiner admitted before the lock is still open below.
    EXPECT_EQ(s.host->confab->GetRemoteCount(), 2u);
    EXPECT_FALSE(later.confab->IsOpen());
    EXPECT_TRUE(s.join->confab->IsOpen());
}

TEST(ConfabTarg, KicksAreTheMastersAlone)
{
    TwoDevices s;
    // Asked on a device that is not the master: nothing changes.
    EXPECT_TRUE(s.join->confab->Despatch(Kick(s.net, 0x201, 0x101)));
    s.net.Run(1000);
    EXPECT_EQ(s.join->confab->GetKickListSize(), 0u);
    EXPECT_EQ(s.host->confab->GetRemoteCount(), 2u);
    EXPECT_EQ(s.join->confab->GetRemoteCount(), 2u);
    EXPECT_TRUE(s.host->Game("ConfabRemoveRival").empty());

    // Asked on the master: the kicked device's game loses its own rivals.
    EXPECT_TRUE(s.host->confab->Despatch(Kick(s.net, 0x101, 0x201)));
    // The kick is listed within the call, before anything has been sent to the other device.
    EXPECT_EQ(s.host->confab->GetKickListSize(), 1u);
    s.net.Run(1000);
    const auto removed = s.join->Game("ConfabRemoveRival");
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(removed[0]->MustGetUint64("RivalCode"), 0x101u);
    // The reason travels with the removal, so the kicked game can tell a kick from a lost
    // connection.
    EXPECT_EQ(removed[0]->MustGetUint32("Result"), kResult_RemoteKicked);
    EXPECT_TRUE(s.join->Game("ConfabStopRst").empty()) << "a kick is told by the removal, not a stop";
    s.net.Run(5000);
    // A kick stays listed only for a time: six seconds after the request the list is empty again.
    EXPECT_EQ(s.host->confab->GetKickListSize(), 0u);
}

TEST(ConfabTarg, LowestRunningDeviceBecomesMasterWhenTheMasterIsLost)
{
    Net net;
    Device& host = net.Add(0x50, {{0x501, "Hana"}});
    Device& high = net.Add(0x40, {{0x401, "Hi"}});
    // The lowest code joins last, so the result shows that the code decides the succession and not
    // the order of joining.
    Device& low = net.Add(0x30, {{0x301, "Lo"}});
    net.Open(host, host.uAddr);
    net.Run(300);
    net.Open(high, host.uAddr);
    net.Run(1500);
    net.Open(low, host.uAddr);
    net.Run(1500);
    ASSERT_TRUE(high.confab->IsOpen() && low.confab->IsOpen());
    EXPECT_EQ(Sorted(high.InsertedRivals()), (std::vector<uint64_t>{0x301, 0x401, 0x501}));
    EXPECT_EQ(Sorted(low.InsertedRivals()), (std::vector<uint64_t>{0x301, 0x401, 0x501}));

    // The host goes silent; the others time it out.
    host.confab.Reset();
    host.sockets.clear();
    // Long enough for both sockets to time out and for the two that remain to agree on a master.
    net.Run(7000);
    EXPECT_TRUE(low.confab->IsMaster());
    EXPECT_FALSE(high.confab->IsMaster());
    // The device that did not take over must learn of the change too: 0x301 is the first rival of
    // device 0x30.
    EXPECT_EQ(high.confab->GetMasterRivalCode(), 0x301u);
    for (Device* pDevice : {&high, &low})
    {
        const auto syn = pDevice->Game("ConfabMasterSyn");
        // One notice for each change of master, sent to the new master's game as well as to the
        // other's.
        ASSERT_EQ(syn.size(), 1u);
        EXPECT_EQ(syn[0]->MustGetBool("Master"), pDevice == &low);
        const auto removed = pDevice->Game("ConfabRemoveRival");
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0]->MustGetUint64("RivalCode"), 0x501u);
        EXPECT_TRUE(pDevice->confab->IsOpen());
    }
}

TEST(ConfabTarg, OnePagePerRemotePerPump)
{
    Net net;
    Device& host = net.Add(0x20, {{0x201, "Hana"}});
    net.Open(host, host.uAddr);
    net.Run(300);
    ASSERT_TRUE(host.confab->IsOpen());
    for (int i = 0; i < 3; ++i)
        host.confab->Despatch(Page(net, "ConfabMatchMessage"));
    // All three come back through the loop-back together, and leave it one
    // per pump.
    auto Pump = [&] {
        // Pumps by hand, once a call, because Net::Run pumps every 10 ms and would hide how many
        // pages one pump gives. No datagrams need carrying, since a device reaches itself through
        // a loop-back socket.
        host.confab->Pump();
        host.Drain();
        net.clock.Advance(30);
        // The total so far, not this pump's share.
        return host.Game("ConfabMatchMessage").size();
    };
    size_t uGot = 0;
    // How many pumps the round trip takes is left open. The loop ends at the first pump that gives
    // the game something, and that pump must give one message, not three.
    for (int i = 0; i < 20 && uGot == 0; ++i)
        uGot = Pump();
    EXPECT_EQ(uGot, 1u);
    // From here the totals go 2, 3 and then stay at 3: one more each pump until the loop-back is
    // empty.
    EXPECT_EQ(Pump(), 2u);
    EXPECT_EQ(Pump(), 3u);
    EXPECT_EQ(Pump(), 3u);
}

// A device that leaves the session may have sent more than the other side
// has read (a remote gives the game one page per pump): whatever way its
// remote stops, every message that had come whole is delivered to the
// game, in the order sent, before its rivals are removed.
TEST(ConfabTarg, ADepartingDevicesMessagesReachTheGameBeforeItsRivalsLeave)
{
    struct Case
    {
        const char* pszHow;
        Result uStop;
        // The socket stops (it timed out, or its peer broke the stream),
        // or the session stops the remote itself.
        bool bSocket;
    };
    const Case aCases[] = {
        {"the socket times out", kResult_SocketTimedOut, true},
        {"the socket loses step with its peer", kResult_SocketDesync, true},
        {"the device is kicked", kResult_RemoteKicked, false},
    };
    // More than one, because an ordinary pump gives the game a single page from a remote. Three
    // messages would be lost if the remote were simply dropped after it.
    constexpr uint64_t kMessages = 4;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszHow);
        TwoDevices s;
        ASSERT_TRUE(s.host->confab->IsOpen() && s.join->confab->IsOpen());
        // Drops the pages of the opening, so the positions compared below count from the first
        // message.
        s.host->toGame.clear();
        // The joining device sends its messages and they cross to the host
        // whole, which does not pump meanwhile.
        for (uint64_t i = 1; i <= kMessages; ++i)
        {
            Handle<DataPageImpl> message = Page(s.net, "ConfabMatchMessage");
            // Any form with a number would do as the body: RivalCode carries the position of the
            // message, 1 to 4, and names no rival.
            Handle<DataPageImpl> body = Page(s.net, "ConfabRival");
            body->MustSetUint64("RivalCode", i);
            message->MustSetPage("Message", body);
            EXPECT_TRUE(s.join->confab->Despatch(message));
        }
        RemoteTarg* pRemote = s.host->confab->FindDevice(0x10);
        ASSERT_TRUE(pRemote);
        // Only the joiner is pumped, for 200 ms. Net::Run would pump the host as well and let it
        // read the messages before the stop.
        for (int i = 0; i < 20; ++i)
        {
            s.join->confab->Pump();
            s.net.Deliver();
            s.net.clock.Advance(10);
        }
        uint32_t uUsed = 0, uCapacity = 0;
        // Bytes in the window while the host's game has nothing show that the messages have
        // arrived but are unread, which is the state the test needs.
        pRemote->GetSocket()->GetRecvFill(&uUsed, &uCapacity);
        ASSERT_GT(uUsed, 0u) << "the messages wait in the host's window";
        EXPECT_TRUE(s.host->Game("ConfabMatchMessage").empty());
        if (c.bSocket)
            pRemote->GetSocket()->Kill(c.uStop);
        else
            pRemote->Kill(c.uStop);
        // One pump has to do everything: hand over the four waiting messages, then tell of the
        // departure and drop the remote.
        s.host->confab->Pump();
        s.host->Drain();

        std::vector<uint64_t> order;
        // The list's size stands for not found. The first removal replaces it, and later removals
        // are passed over because the value no longer equals the size.
        size_t uRemovedAt = s.host->toGame.size();
        for (size_t i = 0; i < s.host->toGame.size(); ++i)
        {
            const Handle<DataPageImpl>& page = s.host->toGame[i];
            if (page->GetFormCode() == HashName("ConfabMatchMessage"))
            {
                EXPECT_EQ(page->MustGetUint64("SourceDeviceCode"), 0x10u);
                order.push_back(page->MustGetPage("Message")->MustGetUint64("RivalCode"));
            }
            else if (page->GetFormCode() == HashName("ConfabRemoveRival") && uRemovedAt == s.host->toGame.size())
            {
                uRemovedAt = i;
                EXPECT_EQ(page->MustGetUint64("RivalCode"), 0x101u);
                EXPECT_EQ(page->MustGetUint32("Result"), c.uStop);
            }
        }
        EXPECT_EQ(order, (std::vector<uint64_t>{1, 2, 3, 4})) << "every message, in the order sent";
        ASSERT_LT(uRemovedAt, s.host->toGame.size()) << "the departure is told";
        // Compares the total with the number that lie before the removal. A message that came
        // after it would count in the first figure and not in the second.
        EXPECT_EQ(s.host->Game("ConfabMatchMessage").size(),
                  static_cast<size_t>(std::count_if(s.host->toGame.begin(), s.host->toGame.begin() + uRemovedAt,
                                                    [](const Handle<DataPageImpl>& page) {
                                                        return page->GetFormCode() == HashName("ConfabMatchMessage");
                                                    })))
            << "all of them before the departure";
        EXPECT_EQ(s.host->confab->FindDevice(0x10), nullptr);
        EXPECT_TRUE(s.host->confab->IsOpen());
    }
}

TEST(ConfabTarg, EachOpenPhaseEndsAfterThirtySeconds)
{
    // Sockets that live longer than the phases, so that the phases end them.
    const std::string longLived = "socket_lock_death = 100000; socket_recv_death = 100000;";
    {
        SCOPED_TRACE("the master never describes itself");
        Net net(longLived);
        Device& join = net.Add(0x10, {{0x101, "Jo"}});
        // No device has address 999, as the net numbers them from 100. Whatever is sent there is
        // dropped and no master answers.
        net.Open(join, 999);
        // Brackets the limit: still waiting at 29.9 s, stopped by 30.1 s.
        net.Run(29900);
        EXPECT_FALSE(join.confab->IsStopped());
        net.Run(200);
        EXPECT_TRUE(join.confab->IsStopped());
        EXPECT_EQ(StopResult(join), kResult_MatchNotFound);
    }
    {
        SCOPED_TRACE("this device is never admitted");
        Net net(longLived);
        Device& host = net.Add(0x20, {{0x201, "Hana"}});
        Device& join = net.Add(0x10, {{0x101, "Jo"}});
        net.Open(host, host.uAddr);
        net.Run(300);
        net.Open(join, host.uAddr);
        RemoteTarg* pMaster = nullptr;
        // Runs until the joiner has the master's confab data, which ends the first phase. The
        // master is fetched anew at each step, as there may be none at first.
        for (int i = 0; i < 200 && !(pMaster && pMaster->GetConfabData()); ++i)
        {
            net.Run(10);
            pMaster = join.confab->GetMaster().Get();
        }
        ASSERT_TRUE(pMaster && pMaster->GetConfabData());
        // The net's cuts work in one direction, so two are needed to silence the pair. They come
        // before the joiner is admitted, and the second phase can then end only by its time limit.
        net.cut.insert({host.uAddr, join.uAddr});
        net.cut.insert({join.uAddr, host.uAddr});
        // The phase began shortly before the cut, so 29 s later it must still be waiting, and 30.2
        // s after the cut it must be over.
        net.Run(29000);
        EXPECT_FALSE(join.confab->IsStopped());
        net.Run(1200);
        EXPECT_TRUE(join.confab->IsStopped());
        EXPECT_EQ(StopResult(join), kResult_MatchNotFound);
    }
}

TEST(ConfabTarg, NoSocketForTheMasterStopsAtOnce)
{
    Net net;
    Device& join = net.Add(0x10, {{0x101, "Jo"}});
    // The target records the confab data it is handed but makes no socket for it.
    join.bAttachNone = true;
    net.Open(join, 999);
    AssertCatcher catcher;
    // A single pump and no passing of time: the stop must not wait for the thirty seconds of an
    // open phase.
    join.confab->Pump();
    join.Drain();
    EXPECT_TRUE(join.confab->IsStopped());
    EXPECT_EQ(StopResult(join), kResult_MatchNotFound);
    EXPECT_FALSE(join.confab->GetMaster());
    // Having no socket is an ordinary outcome, so it must raise no assertion on the way.
    EXPECT_EQ(catcher.Count(), 0u);
    // Pumping a stopped confab must not tell the game a second time.
    join.confab->Pump();
    join.Drain();
    EXPECT_EQ(join.Game("ConfabStopRst").size(), 1u);
}

// Control pages a remote may not send: each is ignored and the session is
// unchanged.
TEST(ConfabTarg, ForgedControlPagesFromRemotesAreIgnored)
{
    TwoDevices s;
    ASSERT_TRUE(s.join->confab->IsOpen());
    ConfabTarg& host = *s.host->confab;
    ConfabTarg& join = *s.join->confab;
    RemoteTarg* pHostsJoiner = host.FindDevice(0x10);
    RemoteTarg* pJoinsHost = join.FindDevice(0x20);
    RemoteTarg* pJoinsLoop = LoopBack(*s.join);
    ASSERT_TRUE(pHostsJoiner && pJoinsHost && pJoinsLoop);
    // The first two cases rest on this: their pages come from the true master and must still be
    // ignored.
    ASSERT_EQ(join.GetMaster().Get(), pJoinsHost);

    struct Case
    {
        const char* pszName;
        ConfabTarg* pConfab;
        RemoteTarg* pFrom;
        Handle<DataPageImpl> page;
    };
    // A null sender means that the page enters through Despatch, as from the game. The cases share
    // one session, so a change let through by one would show in the later ones too.
    const Case aCases[] = {
        {"lock request from the master", &join, pJoinsHost, YesNo(s.net, "ConfabLockReq", true)},
        {"roam request from the master", &join, pJoinsHost, YesNo(s.net, "ConfabRoamReq", false)},
        {"rival kick from a remote", &host, pHostsJoiner, Kick(s.net, 0x101, 0x201)},
        {"device kick from a device not the master", &join, pJoinsLoop, Codes(s.net, "ConfabDeviceKick", 0x20, 0x20)},
        {"device kick through the game", &join, nullptr, Codes(s.net, "ConfabDeviceKick", 0x20, 0x20)},
        {"link naming another source", &host, pHostsJoiner, Codes(s.net, "ConfabLink", 0x20, 0x77)},
        {"drop naming another source", &host, pHostsJoiner, Codes(s.net, "ConfabDrop", 0x20, 0x10)},
        {"drop through the game", &host, nullptr, Codes(s.net, "ConfabDrop", 0x10, 0x20)},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        if (c.pFrom)
            c.pConfab->Route(c.pFrom, c.page);
        else
            EXPECT_TRUE(c.pConfab->Despatch(c.page));
        // Time for a wrongly accepted page to take effect on the other device as well.
        s.net.Run(100);
        EXPECT_FALSE(join.IsLocked());
        EXPECT_TRUE(join.IsRoaming());
        EXPECT_EQ(host.GetKickListSize(), 0u);
        EXPECT_EQ(pJoinsHost->GetResult(), kResult_Running);
        EXPECT_EQ(pHostsJoiner->GetResult(), kResult_Running);
        // Each link check answers one of the last three cases. An accepted link would add 0x77 to
        // the host's own remote, the first drop would take 0x10 from it, and the drop through the
        // game would take 0x20 from the joiner's remote.
        EXPECT_FALSE(LoopBack(*s.host)->HasLink(0x77));
        EXPECT_TRUE(LoopBack(*s.host)->HasLink(0x10));
        EXPECT_TRUE(pHostsJoiner->HasLink(0x20));
        EXPECT_EQ(host.GetRemoteCount(), 2u);
        EXPECT_EQ(join.GetRemoteCount(), 2u);
        EXPECT_TRUE(s.host->Game("ConfabRemoveRival").empty());
        EXPECT_TRUE(s.join->Game("ConfabRemoveRival").empty());
    }
}

TEST(ConfabTarg, SyncFromADeviceNotTheMasterAdmitsNobody)
{
    Net net;
    Device& host = net.Add(0x20, {{0x201, "Hana"}});
    Device& join = net.Add(0x10, {{0x101, "Jo"}});
    net.Open(host, host.uAddr);
    net.Run(300);
    net.Open(join, host.uAddr);
    // The joiner knows the master and has reached itself, not yet admitted.
    RemoteTarg* pLoop = nullptr;
    // Stops at the first step where the loop-back runs. Going on longer could let the master's
    // admission arrive and spoil the starting state.
    for (int i = 0; i < 300 && !(pLoop && pLoop->GetResult() == kResult_Running); ++i)
    {
        net.Run(10);
        pLoop = LoopBack(join);
    }
    ASSERT_TRUE(pLoop);
    ASSERT_TRUE(join.InsertedRivals().empty());
    Handle<DataPageImpl> sync = Page(net, "ConfabSync");
    // The content is right, naming the joiner itself. What is wrong is the sender, the joiner's
    // own loop-back instead of the master.
    sync->MustSetUint64("DeviceCode", 0x10);
    join.confab->Route(pLoop, sync);
    // Nothing has been pumped since Route, so pages for the game must be fetched by hand before
    // looking.
    join.Drain();
    EXPECT_TRUE(join.InsertedRivals().empty());
    EXPECT_FALSE(pLoop->IsSynced());
    // The master's own admission still comes, once.
    net.Run(1500);
    // Also shows that the ignored page left nothing behind: one acknowledgement, and each rival
    // inserted once.
    EXPECT_TRUE(IsOpenAck(join, false));
    EXPECT_EQ(Sorted(join.InsertedRivals()), (std::vector<uint64_t>{0x101, 0x201}));
}

TEST(ConfabTarg, UnknownDeviceDataIsHandedToTheTargetOnlyWhileOpen)
{
    Net net;
    Device& host = net.Add(0x20, {{0x201, "Hana"}});
    host.bAttachNone = false;
    net.Open(host, host.uAddr);
    // Starts from the host's own data and changes only the device code, so the page is complete
    // but names a device the session does not know.
    Handle<DataPageImpl> stranger = net.LocalData(host, 0);
    stranger->MustSetUint64("DeviceCode", 0x99);
    // Still locked before the first pump.
    EXPECT_TRUE(host.confab->Despatch(stranger));
    EXPECT_TRUE(host.Target("ConfabData").empty());
    net.Run(300);
    EXPECT_TRUE(host.confab->Despatch(stranger));
    // One, though the page was despatched twice: the first was not kept for later. The address
    // inside is the host's own, which already has a socket, so the target opens no other.
    EXPECT_EQ(host.Target("ConfabData").size(), 1u);
}
