#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "NetGameTestSupport.h"
#include "grubs/Hud/EquipPanelNet.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Online/NetGameRecords.h"
#include "support/AssertCatcher.h"

namespace NetGameTest
{
namespace
{
constexpr uint32_t kWalk = 9;   // "WalkLeftRight", recorded
constexpr uint32_t kAim = 10;   // "AimUpDown", recorded
constexpr uint32_t kCamera = 3; // "CameraUp", not recorded

std::vector<uint8_t> DataOf(const Docket& page)
{
    XtsVector<char> data;
    page.GetBuffer("Data", data);
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(data.Begin()),
                                reinterpret_cast<const uint8_t*>(data.End()));
}

Docket InputPage(const Net& net, uint32_t uTime, const std::vector<uint8_t>& bytes)
{
    Docket page = net.Page("Input");
    page.SetUint32("WallTime", uTime);
    XtsVector<char> data;
    for (const uint8_t b : bytes)
        data.PushBack(static_cast<char>(b));
    page.SetBuffer("Data", data);
    page.SetUint8("InGameMenu", 0);
    return page;
}

Docket EquipPage(const Net& net, const char* pszForm, uint32_t uTime, uint8_t uEquip)
{
    Docket page = net.Page(pszForm);
    page.SetUint32("WallTime", uTime);
    page.SetUint8("EquipID", uEquip);
    return page;
}

// Two machines: Alpha (rival 11) plays on device 1, the master, and Bravo
// (rival 12) on device 2. Alpha's turn is started and both play it: a leads,
// b follows a step behind, as network time keeps it.
struct NetGameMachines : ::testing::Test
{
    NetGameMachines() : a(net.Add(1)), b(net.Add(2))
    {
        net.AddRival(11, 1, "Alpha");
        net.AddRival(12, 2, "Bravo");
        net.InitAll();
    }
    // One step of each, lead first; the lead's step may set its player's
    // channels between reading and sending.
    void Round(const std::function<void()>& leadInput = {})
    {
        a.Enter();
        NetGame::Pump();
        NetGame::RecvInput();
        if (leadInput)
            leadInput();
        NetGame::SendInput();
        a.world.uTime += 33;
        net.Deliver();
        b.Step();
        net.Deliver();
    }
    void StartTurn(uint64_t uRival)
    {
        net.EnterTurn(uRival);
        for (int i = 0; i < 4; ++i)
            Round();
    }

    Net net;
    Machine& a;
    Machine& b;
};
} // namespace

TEST_F(NetGameMachines, TheLeadSendsChangedRecordedChannelsAndTheTailAppliesThemAtTheirStep)
{
    StartTurn(11);
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Exec_Lead);
    ASSERT_EQ(b.state.ePump, NetGame::PumpState::Exec_Tail);
    EXPECT_EQ(a.world.modes.back(), NetGameWorld::kTime_Lead);
    EXPECT_EQ(b.world.modes.back(), NetGameWorld::kTime_Tail);

    // The lead's first page (sent as it began leading) reached the tail a
    // step late: it is dropped as past and this step's page is applied.
    const uint32_t uTime = a.world.uTime;
    a.Enter();
    NetGame::Pump();
    NetGame::RecvInput();
    NetGame::GetTarget()->SetInput(kWalk, 0.5f);
    NetGame::GetTarget()->SetInput(kCamera, 1.0f);
    NetGame::GetTarget()->SetInput(kAim, 0.0f); // unchanged
    NetGame::SendInput();
    a.world.uTime += 33;
    ASSERT_EQ(a.session->m_Outbox.size(), 1u);
    const Docket sent = a.session->m_Outbox.front();
    uint32_t uStamp = 0;
    EXPECT_TRUE(sent.GetUint32("WallTime", uStamp));
    EXPECT_EQ(uStamp, uTime);
    EXPECT_EQ(DataOf(sent), (std::vector<uint8_t>{0x09, 0x00, 0x00, 0x00, 0x3F}));
    net.Deliver();
    b.Step();
    EXPECT_EQ(b.Value(kWalk), 0.5f);
    EXPECT_EQ(b.Value(kCamera), 0.0f);

    // Nothing changed: still one page a step, with no records.
    Round([] { NetGame::GetTarget()->SetInput(kWalk, 0.5f); });
    EXPECT_EQ(b.Value(kWalk), 0.5f);
    EXPECT_EQ(a.session->CountSent("Input"), 3u);
    EXPECT_EQ(b.session->CountSent("Input"), 0u);
    EXPECT_EQ(b.state.uRefused, 0u);
}

TEST_F(NetGameMachines, TurnOverPutsTheTailInFreeModeAndEndsItsTurnAtThatTime)
{
    StartTurn(11);
    b.world.nSignal = 0;
    a.Enter();
    NetGame::LeaveTurn();
    EXPECT_EQ(a.world.modes.back(), NetGameWorld::kTime_Stop);
    const uint32_t uOver = a.world.uTime;
    Round();
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Done_Lead);
    EXPECT_EQ(b.state.ePump, NetGame::PumpState::Done_Tail);
    EXPECT_EQ(b.state.uTurnOverTime, uOver);
    EXPECT_EQ(b.world.modes.back(), NetGameWorld::kTime_Free);
    // The tail's clock has not passed the lead's end yet.
    EXPECT_EQ(b.world.nSignal, 0);
    Round();
    EXPECT_EQ(b.world.nSignal, NetGameWorld::kSignal_Done);
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Init_Sync);

    b.Enter();
    NetGame::LeaveTurn();
    Round();
    Round();
    Round();
    // The machine whose player had the turn kicks as the lead.
    EXPECT_EQ(a.world.kicks, (std::vector<bool>{true, true}));
    EXPECT_EQ(b.world.kicks, (std::vector<bool>{false, false}));
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Wait_Turn);
    EXPECT_EQ(b.state.ePump, NetGame::PumpState::Wait_Turn);
    EXPECT_EQ(b.world.modes.back(), NetGameWorld::kTime_Real);
    EXPECT_EQ(a.session->CountWaiting("Input"), 0u);
}

// A machine that has played its last turn may leave only once the others
// have ended it too: until the synchronisation after the turn has completed
// here, the other machine may still be playing it.
TEST_F(NetGameMachines, TheRivalsHaveEndedATurnOnceItsSyncIsCompleteOrNoOtherPlayerIsLeft)
{
    const auto Ended = [](Machine& machine, uint32_t uTurns) {
        machine.Enter();
        return NetGame::HaveRivalsEndedTurns(uTurns);
    };
    StartTurn(11);
    EXPECT_TRUE(Ended(a, 0));
    EXPECT_FALSE(Ended(a, 1));
    EXPECT_FALSE(Ended(b, 1));

    // Bravo's synchronisation after the turn waits for a test that has not
    // come; Alpha's completes.
    b.world.bSyncIdle = false;
    a.Enter();
    NetGame::LeaveTurn();
    Round();
    Round();
    b.Enter();
    NetGame::LeaveTurn();
    Round();
    Round();
    Round();
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Wait_Turn);
    ASSERT_EQ(b.state.ePump, NetGame::PumpState::Done_Sync);
    EXPECT_TRUE(Ended(a, 1));
    EXPECT_FALSE(Ended(a, 2));
    EXPECT_FALSE(Ended(b, 1)) << "Alpha may still be playing the turn";
    b.world.bSyncIdle = true;
    b.Step();
    EXPECT_EQ(b.state.ePump, NetGame::PumpState::Wait_Turn);
    EXPECT_TRUE(Ended(b, 1));
    EXPECT_FALSE(Ended(b, 2));

    // With the other player gone there is nobody to wait for; nor in a
    // closed game.
    net.RemoveRival(12);
    EXPECT_TRUE(Ended(a, 2));
    EXPECT_FALSE(Ended(b, 2));
    b.Enter();
    NetGame::Done();
    EXPECT_TRUE(Ended(b, 2));
}

TEST(NetGameDepartures, PlayersWhoLeaveAreAnnouncedTheLaterFirstAndTheTurnEndsAtOnce)
{
    Net net;
    Machine& a = net.Add(1);
    net.Add(2);
    net.Add(3);
    net.AddRival(11, 1, "Alpha");
    net.AddRival(12, 2, "Bravo");
    net.AddRival(13, 3, "Charlie");
    net.InitAll();
    net.EnterTurn(12);
    for (int i = 0; i < 4; ++i)
        a.Step();
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Exec_Tail);
    a.world.nSignal = 0;

    net.RemoveRival(12);
    net.RemoveRival(13);
    a.Step();
    EXPECT_EQ(a.world.lines, (std::vector<std::string>{"Charlie has left the game", "Bravo has left the game"}));
    EXPECT_EQ(a.world.modes.back(), NetGameWorld::kTime_Real);
    a.Step();
    EXPECT_EQ(a.world.nSignal, NetGameWorld::kSignal_Done);
    EXPECT_EQ(a.world.lines.size(), 2u);
}

TEST_F(NetGameMachines, ALeadThatClosesMidTurnSendsTurnDoneAndTheTailEndsItsTurn)
{
    StartTurn(11);
    b.world.nSignal = 0;
    a.Enter();
    a.world.nSignal = NetGameWorld::kSignal_Abort;
    NetGame::LeaveTurn();
    EXPECT_FALSE(NetGame::IsOpen());
    EXPECT_EQ(a.session->CountSent("TurnDone"), 1u);
    net.Deliver();
    b.Step();
    EXPECT_EQ(b.state.ePump, NetGame::PumpState::Done_Tail);
    EXPECT_EQ(b.world.modes.back(), NetGameWorld::kTime_Real);
    b.Step();
    EXPECT_EQ(b.world.nSignal, NetGameWorld::kSignal_Done);
}

TEST_F(NetGameMachines, TheMatchSpecStartsWithTheMarkAndRoamingGoesOffThenOn)
{
    a.world.spec = {0x11, 0x22, 0x33};
    b.Enter();
    EXPECT_FALSE(NetGame::RecvMatchSpec());
    NetGame::SendMatchSpec();
    EXPECT_EQ(b.session->m_Roams, (std::vector<bool>{false}));
    EXPECT_TRUE(b.session->m_Outbox.empty());
    a.Enter();
    NetGame::SendMatchSpec();
    EXPECT_EQ(a.session->m_Roams, (std::vector<bool>{false}));
    ASSERT_EQ(a.session->m_Outbox.size(), 1u);
    XtsVector<char> buffer;
    ASSERT_TRUE(a.session->m_Outbox.front().GetBuffer("Buffer", buffer));
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(buffer.Begin()),
                                     reinterpret_cast<const uint8_t*>(buffer.End()));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0x00, 0x11, 0x22, 0x33}));
    net.Deliver();
    for (Machine* pMachine : {&a, &b})
    {
        pMachine->Enter();
        EXPECT_TRUE(NetGame::RecvMatchSpec());
        EXPECT_EQ(pMachine->session->m_Roams.back(), true);
        EXPECT_EQ(pMachine->world.readSpec, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
        EXPECT_TRUE(pMachine->session->m_Fails.empty());
    }
    // Outside a running session there is nothing to wait for.
    b.session->m_Result = XPlatform::kResult_Failure;
    b.Enter();
    EXPECT_TRUE(NetGame::RecvMatchSpec());
}

TEST_F(NetGameMachines, SelectAnswersFalseOnItsSenderAndTrueElsewhereAndPurchaseTrueEverywhere)
{
    StartTurn(11);
    b.world.uTime = a.world.uTime;
    a.Enter();
    // Sent between walks: applied in the next one.
    const uint32_t uNow = a.world.uTime;
    NetGame::SendEquip(5);
    NetGame::SendShopPurchase(7);
    net.Deliver();
    for (Machine* pMachine : {&a, &b})
    {
        pMachine->Enter();
        uint8_t uEquip = 0;
        // Not due yet: kept.
        EXPECT_FALSE(NetGame::RecvEquip(&uEquip));
        EXPECT_FALSE(NetGame::RecvShopPurchase(&uEquip));
        pMachine->world.uTime = uNow + 33;
        EXPECT_EQ(NetGame::RecvEquip(&uEquip), pMachine == &b);
        EXPECT_EQ(uEquip, 5);
        EXPECT_TRUE(NetGame::RecvShopPurchase(&uEquip));
        EXPECT_EQ(uEquip, 7);
        EXPECT_FALSE(NetGame::RecvShopPurchase(&uEquip));
    }
    // The weapon panel's picks and purchases go the same way while the game
    // is open; a pick outside the equipment is not sent.
    a.Enter();
    AssertCatcher asserts;
    EquipPanelNet::Get().SendSelect(NetGame::kEquipLimit);
    EquipPanelNet::Get().SendSelect(NetGame::kEquipLimit + 1);
    EquipPanelNet::Get().SendPurchase(NetGame::kEquipLimit);
    EXPECT_EQ(asserts.Count(), 2u);
    net.Deliver();
    b.Enter();
    b.world.uTime += 33;
    int32_t nPick = -1;
    EXPECT_TRUE(EquipPanelNet::Get().ReceiveSelect(&nPick));
    EXPECT_EQ(nPick, NetGame::kEquipLimit);
    EXPECT_FALSE(EquipPanelNet::Get().ReceiveSelect(&nPick));
    EXPECT_FALSE(EquipPanelNet::Get().ReceivePurchase(&nPick));

    // The tail's player cannot buy during another's turn.
    b.Enter();
    NetGame::SendShopPurchase(3);
    EXPECT_TRUE(b.session->m_Outbox.empty());
}

// Between turns every machine runs on its own clock, so the next turn's
// lead may pick from its panel before this machine has entered that turn:
// its page waits for its step, and is taken if by then this machine is in
// that lead's turn. A page of a device not in turn whose step has come, of
// a device outside the session, or too far ahead, is refused.
TEST_F(NetGameMachines, AnEquipmentPageOfTheNextLeadWaitsForItsStepInItsTurn)
{
    StartTurn(11);
    a.Enter();
    const uint32_t uNow = a.world.uTime;
    a.session->Inject(EquipPage(net, "Select", uNow + 99, 4), 2);
    uint8_t uEquip = 0;
    EXPECT_FALSE(NetGame::RecvEquip(&uEquip));
    EXPECT_EQ(a.state.uRefused, 0u);
    a.state.currentRival = a.RivalOf(12);
    a.world.uTime = uNow + 66;
    EXPECT_FALSE(NetGame::RecvEquip(&uEquip));
    a.world.uTime = uNow + 99;
    EXPECT_TRUE(NetGame::RecvEquip(&uEquip));
    EXPECT_EQ(uEquip, 4);
    EXPECT_EQ(a.state.uRefused, 0u);

    // The turn stays with device 2's rival; each page comes from another.
    struct Row
    {
        const char* pszName;
        uint64_t uFrom;
        uint32_t uAhead;
        bool bHeld;
    };
    const Row rows[] = {
        {"its step came and its device is not in turn", 1, 99, true},
        {"a device outside the session", 9, 99, false},
        {"too far ahead", 1, NetGame::kEquipHoldMs + 33, false},
    };
    for (const Row& row : rows)
    {
        const uint32_t uStart = a.world.uTime;
        const uint32_t uRefused = a.state.uRefused;
        a.session->Inject(EquipPage(net, "Purchase", uStart + row.uAhead, 4), row.uFrom);
        EXPECT_FALSE(NetGame::RecvShopPurchase(&uEquip)) << row.pszName;
        EXPECT_EQ(a.state.uRefused, uRefused + (row.bHeld ? 0 : 1)) << row.pszName;
        a.world.uTime = uStart + row.uAhead;
        EXPECT_FALSE(NetGame::RecvShopPurchase(&uEquip)) << row.pszName;
        EXPECT_EQ(a.state.uRefused, uRefused + 1) << row.pszName;
    }
}

// A machine's session hands it pages in the middle of its pump, once it has
// drained its "Input" pages, as the platform's worker may: the lead's last
// "Input" page comes in together with its "TurnOver". The tail must still
// apply it in its step, and the lead must not leave its own copy (back
// through the loop-back) in the inbox, where it would be refused as another
// device's input in the next turn, when this machine follows.
TEST_F(NetGameMachines, TheLeadsLastInputComingWithItsTurnOverIsAppliedAndLeavesNothingBehind)
{
    StartTurn(11);
    // From here the lead's pages wait on the wire until a machine's pump
    // has drained its "Input" pages.
    std::deque<Docket> wires[2];
    Machine* machines[2] = {&a, &b};
    for (uint32_t i = 0; i < 2; ++i)
        machines[i]->session->onDrained = [&wires, &machines, i](const char* pszForm) {
            if (std::string(pszForm) != "Input")
                return;
            for (const Docket& page : wires[i])
                machines[i]->session->Inject(page, 1);
            wires[i].clear();
        };
    auto wire = [&] {
        for (const Docket& page : a.session->m_Outbox)
            for (std::deque<Docket>& to : wires)
                to.push_back(page);
        a.session->m_Outbox.clear();
    };
    // The lead's last step walks and ends its turn; its next step sends the
    // turn's end.
    const uint32_t uLast = a.world.uTime;
    a.Enter();
    NetGame::Pump();
    NetGame::RecvInput();
    NetGame::GetTarget()->SetInput(kWalk, 0.5f);
    NetGame::SendInput();
    NetGame::LeaveTurn();
    a.world.uTime += 33;
    a.Step();
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Done_Lead);
    wire();
    // The tail, a step behind, takes both in one pump and runs that step.
    b.world.uTime = uLast;
    b.Step();
    EXPECT_EQ(b.state.ePump, NetGame::PumpState::Done_Tail);
    EXPECT_EQ(b.Value(kWalk), 0.5f);
    a.Step();
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Init_Sync);
    EXPECT_EQ(a.session->CountWaiting("Input"), 0u);
    for (Machine* pMachine : machines)
        pMachine->session->onDrained = nullptr;

    // The next turn is Bravo's: Alpha's machine follows it and refuses
    // nothing.
    b.Enter();
    NetGame::LeaveTurn();
    for (int i = 0; i < 3; ++i)
        Round();
    net.EnterTurn(12);
    // Alpha's machine now follows a step behind.
    a.world.uTime = b.world.uTime - 33;
    for (int i = 0; i < 4; ++i)
    {
        b.Step();
        net.Deliver();
        a.Step();
    }
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Exec_Tail);
    EXPECT_EQ(a.state.uRefused, 0u) << a.state.lastRefusal;
    EXPECT_EQ(b.state.uRefused, 0u) << b.state.lastRefusal;
    EXPECT_EQ(a.state.uPastInputs, 0u);
}

// Between turns every machine runs on its own clock, so the next turn's lead
// may enter its turn and send its first "Input" pages while this machine
// still waits for the end of the turn before. Those pages wait for this
// machine to enter that turn and are applied at their steps. A page of a
// device whose turn does not come is refused once its step has come; one
// from outside the session, of a step already run, or too far ahead, at
// once.
TEST(NetGameInputHold, TheNextLeadsInputWaitsForItsTurnAndNoOtherDevicesIsTaken)
{
    Net net;
    Machine& a = net.Add(1);
    Machine& b = net.Add(2);
    Machine& c = net.Add(3);
    net.AddRival(11, 1, "Alpha");
    net.AddRival(12, 2, "Bravo");
    net.AddRival(13, 3, "Charlie");
    net.InitAll();
    Machine* const all[] = {&a, &b, &c};
    // Every machine's pages to every machine but the ones named.
    auto deliver = [&](std::initializer_list<const Machine*> skipped) {
        for (Machine* pFrom : all)
        {
            for (const Docket& page : pFrom->session->m_Outbox)
                for (Machine* pTo : all)
                    if (std::find(skipped.begin(), skipped.end(), pTo) == skipped.end())
                        pTo->session->Inject(page, pFrom->session->GetDeviceCode());
            pFrom->session->m_Outbox.clear();
        }
    };
    auto stepAll = [&] {
        for (Machine* pMachine : all)
            pMachine->Step();
        deliver({});
    };
    net.EnterTurn(11);
    for (int i = 0; i < 4; ++i)
        stepAll();
    // Alpha's turn ends; its own "TurnOver" is slow to come back.
    a.Enter();
    NetGame::LeaveTurn();
    a.Step();
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Done_Lead);
    std::deque<Docket> slow(a.session->m_Outbox.begin(), a.session->m_Outbox.end());
    deliver({&a});
    // The others play the turn out, synchronise and enter Bravo's; Bravo's
    // machine runs ahead and its player walks.
    for (Machine* pMachine : {&b, &c})
    {
        pMachine->Step();
        pMachine->Enter();
        NetGame::LeaveTurn();
        for (int i = 0; i < 3; ++i)
            pMachine->Step();
        NetGame::EnterTurnOf(pMachine->RivalOf(12));
        pMachine->world.uTime = a.world.uTime + 10 * 33;
    }
    const uint32_t uWalk = b.world.uTime + 3 * 33;
    for (int i = 0; i < 5; ++i)
    {
        b.Enter();
        NetGame::Pump();
        NetGame::RecvInput();
        if (b.world.uTime == uWalk)
            NetGame::GetTarget()->SetInput(kWalk, 0.5f);
        NetGame::SendInput();
        b.world.uTime += 33;
    }
    ASSERT_EQ(b.state.ePump, NetGame::PumpState::Exec_Lead);
    ASSERT_EQ(b.session->CountSent("Input"), 4u);
    deliver({});
    // Pages no turn here will take: each refused as it comes.
    struct Row
    {
        const char* pszName;
        uint64_t uFrom;
        uint32_t uAhead;
    };
    const Row rows[] = {
        {"a device outside the session", 9, 99},
        {"a step this machine has run", 3, 0},
        {"too far ahead", 3, NetGame::kInputHoldMs + 33},
    };
    for (const Row& row : rows)
        a.session->Inject(InputPage(net, a.world.uTime + row.uAhead, {0x09, 0x00, 0x00, 0x80, 0x3F}), row.uFrom);
    // Charlie's machine sends a page of a step to come that its turn will
    // not be at.
    const uint32_t uStray = uWalk + 33;
    a.session->Inject(InputPage(net, uStray, {0x0A, 0x00, 0x00, 0x80, 0x3F}), 3);
    a.Step();
    EXPECT_EQ(a.state.ePump, NetGame::PumpState::Done_Lead);
    EXPECT_EQ(a.state.uRefused, std::size(rows)) << a.state.lastRefusal;
    EXPECT_EQ(a.state.heldInputs.size(), 5u);

    // Alpha's machine ends the turn and enters Bravo's: the held pages are
    // applied at their steps, Charlie's refused when its step comes.
    for (const Docket& page : slow)
        a.session->Inject(page, 1);
    for (int i = 0; i < 3; ++i)
        a.Step();
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Wait_Turn);
    a.Enter();
    NetGame::EnterTurnOf(a.RivalOf(12));
    // It follows behind Bravo's: two steps to enter the turn, then the
    // first of Bravo's pages is due.
    a.world.uTime = b.world.uTime - 7 * 33;
    std::vector<float> walks;
    for (int i = 0; i < 7; ++i)
    {
        a.Step();
        walks.push_back(a.Value(kWalk));
        EXPECT_EQ(a.Value(kAim), 0.0f);
    }
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Exec_Tail);
    EXPECT_EQ(walks, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}));
    EXPECT_EQ(a.state.uPastInputs, 0u);
    EXPECT_EQ(a.state.uRefused, std::size(rows) + 1) << a.state.lastRefusal;
    EXPECT_TRUE(a.state.heldInputs.empty());
}

// Pages a peer shaped: each is dropped or fails the session, and none
// moves the tail's input or answers as a real page would.
TEST(NetGameForgedPages, EachIsDroppedOrFailsTheSession)
{
    struct Row
    {
        const char* pszName;
        std::function<void(Net&, Machine& lead, Machine& tail)> forge;
        std::function<void(Machine& tail)> check;
        size_t uFails;
    };
    auto input = [](const std::vector<uint8_t>& bytes, uint64_t uFrom) {
        return [bytes, uFrom](Net& net, Machine&, Machine& tail) {
            tail.session->Inject(InputPage(net, tail.world.uTime, bytes), uFrom);
        };
    };
    auto noInput = [](Machine& tail) {
        EXPECT_EQ(tail.Value(kWalk), 0.0f);
        EXPECT_EQ(tail.Value(kAim), 0.0f);
    };
    const std::vector<uint8_t> walk = {0x09, 0x00, 0x00, 0x80, 0x3F};
    auto with = [&walk](std::vector<uint8_t> tail) {
        std::vector<uint8_t> bytes = walk;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    auto equip = [](const char* pszForm, uint8_t uEquip) {
        return [pszForm, uEquip](Net& net, Machine&, Machine& tail) {
            tail.session->Inject(EquipPage(net, pszForm, tail.world.uTime, uEquip), 1);
        };
    };
    auto spec = [](size_t uSize, uint64_t uFrom) {
        return [uSize, uFrom](Net& net, Machine&, Machine& tail) {
            Docket page = net.Page("MatchSpec");
            XtsVector<char> buffer;
            char* p = buffer.SetSize(static_cast<uint32_t>(uSize));
            std::memset(p, 0, uSize);
            p[0] = static_cast<char>(0xFF);
            page.SetBuffer("Buffer", buffer);
            tail.session->Inject(page, uFrom);
        };
    };
    const Row rows[] = {
        {"input from a machine not in turn", input(walk, 2), noInput, 0},
        {"input from a device outside the session", input(walk, 7), noInput, 0},
        {"channel 127", input(with({0x7F, 0, 0, 0x80, 0x3F}), 1), noInput, 0},
        {"a channel past the device", input(with({0x60, 0, 0, 0x80, 0x3F}), 1), noInput, 0},
        {"a copy from 127", input(with({0x8A, 0x7F}), 1), noInput, 0},
        {"a truncated record", input(with({0x0A, 0, 0}), 1), noInput, 0},
        {"a purchase of item 61", equip("Purchase", 61),
         [](Machine&) {
             uint8_t u = 99;
             EXPECT_FALSE(NetGame::RecvShopPurchase(&u));
             EXPECT_EQ(u, 99);
         },
         0},
        {"a select of 62", equip("Select", 62),
         [](Machine&) {
             uint8_t u = 99;
             EXPECT_FALSE(NetGame::RecvEquip(&u));
             EXPECT_EQ(u, 99);
         },
         0},
        {"a select from the tail itself",
         [](Net& net, Machine&, Machine& tail) {
             tail.session->Inject(EquipPage(net, "Select", tail.world.uTime, 4), 2);
         },
         [](Machine&) {
             uint8_t u = 99;
             EXPECT_FALSE(NetGame::RecvEquip(&u));
         },
         0},
        {"a turn over from the tail itself",
         [](Net& net, Machine&, Machine& tail) {
             Docket page = net.Page("TurnOver");
             page.SetUint32("WallTime", 0);
             tail.session->Inject(page, 2);
         },
         [](Machine& tail) { EXPECT_EQ(tail.state.ePump, NetGame::PumpState::Exec_Tail); }, 0},
        {"a match spec not from the master", spec(8, 2), [](Machine&) { EXPECT_FALSE(NetGame::RecvMatchSpec()); }, 0},
        {"an oversized match spec", spec(NetGame::kMatchSpecLimit + 1, 1),
         [](Machine& tail) {
             EXPECT_TRUE(NetGame::RecvMatchSpec());
             EXPECT_TRUE(tail.world.readSpec.empty());
         },
         1},
        {"a match spec that does not read",
         [](Net& net, Machine& lead, Machine& tail) {
             tail.world.hrRead = E_FAIL;
             lead.Enter();
             NetGame::SendMatchSpec();
             net.Deliver();
         },
         [](Machine&) { EXPECT_TRUE(NetGame::RecvMatchSpec()); }, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        Net net;
        Machine& a = net.Add(1);
        Machine& b = net.Add(2);
        net.AddRival(11, 1, "Alpha");
        net.AddRival(12, 2, "Bravo");
        net.InitAll();
        net.EnterTurn(11);
        for (int i = 0; i < 4; ++i)
        {
            a.Step();
            b.Step();
        }
        net.Deliver();
        b.Step();
        ASSERT_EQ(b.state.ePump, NetGame::PumpState::Exec_Tail);
        b.session->m_Inbox.clear();
        b.state.inputQueue.clear();

        AssertCatcher asserts;
        row.forge(net, a, b);
        b.Enter();
        NetGame::Pump();
        NetGame::RecvInput();
        row.check(b);
        EXPECT_GE(b.state.uRefused, 1u);
        EXPECT_EQ(b.session->m_Fails.size(), row.uFails);
    }
}

TEST_F(NetGameMachines, AMatchSpecTooLargeForOnePageIsNotSentCutShort)
{
    a.world.spec.assign(NetGame::kMatchSpecLimit, 0x5A);
    a.Enter();
    AssertCatcher asserts;
    NetGame::SendMatchSpec();
    EXPECT_TRUE(a.session->m_Outbox.empty());
    EXPECT_EQ(a.session->m_Fails.size(), 1u);
    EXPECT_GE(asserts.Count(), 1u);

    // Two bytes less fill the page exactly with the mark.
    a.session->m_Fails.clear();
    a.world.spec.pop_back();
    a.world.spec.pop_back();
    NetGame::SendMatchSpec();
    EXPECT_EQ(a.session->m_Outbox.size(), 1u);
    EXPECT_TRUE(a.session->m_Fails.empty());
}

// Network time and the network game together, the lead's pages reaching the
// tail while the tail's pump runs, as the platform worker pushes them: each
// time the tail has drained its "Input" pages, the lead's next pages up to
// a "Frame" arrive, so a step's "Input" and the frame that lets the tail run
// that step come together, after the drain. Every walk the tail runs must read the input
// the lead's walk of the same time read, and no input may come too late.
TEST(NetGameLockstep, PagesArrivingInTheMiddleOfAPumpLeaveEveryWalkAsTheLeadsWas)
{
    Net net;
    Machine& a = net.Add(1);
    Machine& b = net.Add(2);
    net.AddRival(11, 1, "Alpha");
    net.AddRival(12, 2, "Bravo");
    a.UseNetworkTime();
    b.UseNetworkTime();
    net.InitAll();
    // The worker pushes what came in up to the next "Frame", that one
    // included.
    std::deque<Docket> wire;
    auto push = [&] {
        const uint32_t uFrame = XPlatform::HashName("Frame");
        while (!wire.empty())
        {
            const bool bFrame = wire.front().Get()->GetFormCode() == uFrame;
            for (const auto& to : net.machines)
                to->session->Inject(wire.front(), 1);
            wire.pop_front();
            if (bFrame)
                return;
        }
    };
    b.session->onDrained = [&](const char* pszForm) {
        if (std::string(pszForm) == "Input")
            push();
    };
    // Each walk's time and the channels it read; only while the turn plays.
    using Walks = std::vector<std::tuple<uint32_t, float, float>>;
    auto step = [&](Machine& m, Walks& walks, const std::function<void()>& input) {
        m.Enter();
        m.clocks.uGame = m.world.uTime;
        NetGame::Pump();
        NetGame::RecvInput();
        if (input)
            input();
        NetGame::SendInput();
        if (m.time.fRate == 0.0f)
            return;
        m.world.uTime += 33;
        if (m.state.ePump == NetGame::PumpState::Exec_Lead || m.state.ePump == NetGame::PumpState::Exec_Tail)
            walks.emplace_back(m.world.uTime, m.Value(kWalk), m.Value(kAim));
    };
    Walks leadWalks;
    Walks tailWalks;
    net.EnterTurn(11);
    for (uint32_t k = 0; k < 240; ++k)
    {
        step(a, leadWalks, [k] {
            // A new value every few steps on one channel or the other.
            NetGame::GetTarget()->SetInput(kWalk, static_cast<float>(k / 3 % 5) * 0.25f);
            NetGame::GetTarget()->SetInput(kAim, static_cast<float>(k / 7 % 3) * 0.5f);
        });
        while (!a.session->m_Outbox.empty())
        {
            wire.push_back(a.session->m_Outbox.front());
            a.session->m_Outbox.pop_front();
        }
        step(b, tailWalks, {});
    }
    ASSERT_EQ(a.state.ePump, NetGame::PumpState::Exec_Lead);
    ASSERT_EQ(b.state.ePump, NetGame::PumpState::Exec_Tail);
    ASSERT_GT(tailWalks.size(), 100u);
    EXPECT_EQ(b.state.uPastInputs, 0u);
    EXPECT_EQ(b.state.uRefused, 0u);
    size_t uCompared = 0;
    for (const auto& walk : tailWalks)
    {
        const auto it = std::find_if(leadWalks.begin(), leadWalks.end(),
                                     [&](const auto& lead) { return std::get<0>(lead) == std::get<0>(walk); });
        if (it == leadWalks.end())
            continue;
        ++uCompared;
        EXPECT_EQ(*it, walk) << "walk at " << std::get<0>(walk);
    }
    EXPECT_EQ(uCompared, tailWalks.size());
}

// Closing a network game that was never opened (an offline match's end)
// leaves the clocks alone; closing an open one puts them back to offline
// play once.
TEST(NetGameLockstep, ClosingPutsTheClocksBackOnlyAfterAnOpenGame)
{
    Net net;
    Machine& a = net.Add(1);
    net.AddRival(11, 1, "Alpha");
    a.UseNetworkTime();
    a.Enter();
    NetGame::Done();
    EXPECT_TRUE(a.clocks.modes.empty());
    EXPECT_TRUE(a.clocks.scales.empty());
    NetGame::Init(a.session, true);
    EXPECT_EQ(a.clocks.modes, (std::vector<uint32_t>{0}));
    NetGame::Done();
    NetGame::Done();
    EXPECT_EQ(a.clocks.modes, (std::vector<uint32_t>{0, 1}));
}

TEST_F(NetGameMachines, InitDiscardsPagesLeftFromAnEarlierSession)
{
    b.session->Inject(net.Page("TurnOver"), 1);
    b.session->Inject(net.Page("TurnDone"), 1);
    b.session->Inject(EquipPage(net, "Select", 0, 3), 1);
    AssertCatcher asserts;
    b.Enter();
    NetGame::Done();
    NetGame::Init(b.session, false);
    EXPECT_TRUE(b.session->m_Inbox.empty());
    EXPECT_EQ(asserts.Count(), 2u);
}
} // namespace NetGameTest

namespace NetGameTest
{
// The game's own answers: menu flags move the turn's GUI channel only when
// they change (the turn logic moves it too, and its state is hashed); with
// no turn ender there is no signal to read.
TEST(NetGameWorldDefaults, MenuFlagsMoveTheTurnsChannelOnlyWhenTheyChange)
{
    LogicalGuiInput::Reset();
    NetGameWorld world;
    EXPECT_EQ(world.GetTurnEnderSignal(), NetGameWorld::kSignal_None);
    struct Step
    {
        bool bTurnLogicEnables; // the turn logic's own move before the flags
        uint8_t uFlags;
        bool bReceived;
        bool bEnabledAfter;
    };
    const Step aSteps[] = {
        {true, 0, false, true},   // clear and unchanged: the channel is left
        {false, 1, false, false}, // the menu opens: disabled
        {true, 2, true, true},    // still set: the turn logic's enable stands
        {false, 0, true, true},   // cleared: enabled again
        {false, 0, false, true},  // unchanged
    };
    LogicalGuiInput::Enable(1);
    for (const Step& step : aSteps)
    {
        if (step.bTurnLogicEnables)
            LogicalGuiInput::Enable(1);
        world.ApplyMenuFlags(step.uFlags, step.bReceived);
        EXPECT_EQ(LogicalGuiInput::IsEnabled(1), step.bEnabledAfter) << int(step.uFlags);
    }
    LogicalGuiInput::Disable(1);
    world.ApplyMenuFlags(0, false);
    EXPECT_FALSE(LogicalGuiInput::IsEnabled(1));
    LogicalGuiInput::Reset();
}
} // namespace NetGameTest
