#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "NetFakeLink.h"
#include "grubs/Online/NetSync.h"
#include "support/AssertCatcher.h"
#include "xbase/crc.h"

namespace
{
// A toy machine's whole simulated state: a data buffer laid out as a
// snapshot with flags 0xF87F lays it out (the flag word, the logic random
// state, the clock, then the stream part) and a landscape.
struct Toy
{
    std::vector<uint8_t> data;
    std::vector<uint8_t> land;

    static Toy Make(uint32_t uDataSize, uint32_t uLandSize)
    {
        Toy toy;
        toy.data.resize(uDataSize);
        toy.land.resize(uLandSize);
        for (uint32_t i = 0; i < uDataSize; ++i)
            toy.data[i] = static_cast<uint8_t>(i * 7 + 3);
        for (uint32_t i = 0; i < uLandSize; ++i)
            toy.land[i] = static_cast<uint8_t>(i * 13 + 1);
        const uint16_t uFlags = NetSync::kSnapFlags;
        std::memcpy(toy.data.data(), &uFlags, 2);
        return toy;
    }
    bool operator==(const Toy& other) const { return data == other.data && land == other.land; }
    friend void PrintTo(const Toy& toy, std::ostream* pOut)
    {
        *pOut << "toy of " << toy.data.size() << " data bytes (crc " << std::hex
              << DataSnapshot::Crc32(toy.data.data(), static_cast<uint32_t>(toy.data.size())) << ") and " << std::dec
              << toy.land.size() << " landscape bytes (crc " << std::hex
              << DataSnapshot::Crc32(toy.land.data(), static_cast<uint32_t>(toy.land.size())) << ")" << std::dec;
    }
};

// The snapshot requests of a toy machine, carried out at the end of its
// step: a save copies the toy into the snapshot with its checksums; a
// restore is refused unless the bytes match the snapshot's checksums (as
// the whole-snapshot check does), and an empty landscape is left alone.
struct ToyHooks final : NetSyncHooks
{
    void RequestSave(DataSnapshot& rSnapshot, uint16_t uFlags) override
    {
        pPending = &rSnapshot;
        bSave = true;
        EXPECT_EQ(uFlags, 0xF87F);
    }
    void RequestLoad(DataSnapshot& rSnapshot) override
    {
        pPending = &rSnapshot;
        bSave = false;
    }
    bool IsQueued(const DataSnapshot& rSnapshot) override { return pPending == &rSnapshot; }
    void ReportDesyncs(const char* pszLabel) override { labels.push_back(pszLabel); }
    int32_t RandInt(int32_t n) override { return n > 1 ? 1 % n : 0; }

    void EndStep()
    {
        if (!pPending)
            return;
        DataSnapshot& snap = *pPending;
        pPending = nullptr;
        if (bSave)
        {
            ++nSaves;
            snap.ResizeData(static_cast<uint32_t>(pToy->data.size()));
            snap.WriteData(0, pToy->data.data(), static_cast<uint32_t>(pToy->data.size()));
            snap.ResizeLand(static_cast<uint32_t>(pToy->land.size()));
            snap.WriteLand(0, pToy->land.data(), static_cast<uint32_t>(pToy->land.size()));
            snap.TakeChecksums(DataSnapshot::Crc32(snap.GetLand(), snap.GetLandSize()),
                               DataSnapshot::Crc32(snap.GetData(), snap.GetSnapSize()));
            return;
        }
        if (DataSnapshot::Crc32(snap.GetData(), snap.GetSnapSize()) != snap.GetDataCrc() ||
            DataSnapshot::Crc32(snap.GetLand(), snap.GetLandSize()) != snap.GetLandCrc())
        {
            ++nRefused;
            return;
        }
        ++nRestores;
        pToy->data.assign(snap.GetData(), snap.GetData() + snap.GetSnapSize());
        if (snap.GetLandSize())
        {
            ++nLandRestores;
            pToy->land.assign(snap.GetLand(), snap.GetLand() + snap.GetLandSize());
        }
    }

    Toy* pToy = nullptr;
    DataSnapshot* pPending = nullptr;
    bool bSave = false;
    int nSaves = 0;
    int nRestores = 0;
    int nLandRestores = 0;
    int nRefused = 0;
    std::vector<std::string> labels;
};

struct Machine
{
    std::shared_ptr<NetFake::Link> link;
    Toy toy;
    ToyHooks hooks;
    NetSync::State sync;
};

class NetSyncTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& m : m_Machines)
        {
            NetSync::SetState(&m->sync);
            NetSync::Done();
        }
        NetSync::SetState(nullptr);
    }

    Machine& Add(uint64_t uDevice, const Toy& toy)
    {
        m_Machines.push_back(std::make_unique<Machine>());
        Machine& m = *m_Machines.back();
        m.link = m_Net.Add(uDevice);
        m.toy = toy;
        m.hooks.pToy = &m.toy;
        m.sync.pHooks = &m.hooks;
        return m;
    }
    // Kicks every machine; the lead's bribe is the highest.
    void Kick(int nLead)
    {
        for (size_t i = 0; i < m_Machines.size(); ++i)
        {
            NetSync::SetState(&m_Machines[i]->sync);
            NetSync::Kick(m_Machines[i]->link, static_cast<int>(i) == nLead);
        }
    }
    // One logical step on every machine, then the pages of the step are
    // delivered (each receiver with its own order of senders, if given).
    void Step(const std::vector<std::vector<size_t>>& orders = {})
    {
        for (auto& m : m_Machines)
        {
            NetSync::SetState(&m->sync);
            NetSync::Pump();
            m->hooks.EndStep();
        }
        m_Net.DeliverEach(orders);
    }
    bool AllIdle()
    {
        for (auto& m : m_Machines)
            if (m->sync.pfnPump)
                return false;
        return true;
    }
    int Run(const std::vector<std::vector<size_t>>& orders = {}, int nLimit = 200)
    {
        int nSteps = 0;
        while (!AllIdle() && nSteps < nLimit)
        {
            Step(orders);
            ++nSteps;
        }
        return nSteps;
    }
    std::vector<XPlatform::Docket> Sent(Machine& m, const char* pszForm)
    {
        std::vector<XPlatform::Docket> pages;
        const uint32_t uCode = XPlatform::HashName(pszForm);
        for (const XPlatform::Docket& page : m.link->m_Sent)
            if (page.Get()->GetFormCode() == uCode)
                pages.push_back(page);
        return pages;
    }

    NetFake::Net m_Net;
    std::vector<std::unique_ptr<Machine>> m_Machines;
};

TEST(NetSyncHash, TheStateHashIsTheRawCrcOfItsFortyBytes)
{
    EXPECT_EQ(QorCrc32Update(0, "123456789", 9), 0x2DFD2D88u);

    DataSnapshot snap;
    Toy toy = Toy::Make(100, 30);
    snap.ResizeData(100);
    snap.WriteData(0, toy.data.data(), 100);
    snap.ResizeLand(30);
    snap.WriteLand(0, toy.land.data(), 30);
    snap.TakeChecksums(0x11223344, 0xA1B2C3D4);
    uint8_t aInput[40];
    std::memcpy(aInput, toy.data.data() + 20, 4);
    const uint32_t auWords[4] = {30, 0x11223344, 100, 0xA1B2C3D4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            aInput[4 + 4 * w + b] = static_cast<uint8_t>(auWords[w] >> (8 * b));
    std::memcpy(aInput + 20, toy.data.data(), 20);
    EXPECT_EQ(NetSync::StateHash(snap), QorCrc32Update(0, aInput, 40));
    // A snapshot never taken hashes its zeros without reading past it.
    DataSnapshot empty;
    uint8_t aZero[40] = {};
    EXPECT_EQ(NetSync::StateHash(empty), QorCrc32Update(0, aZero, 40));
}

TEST(NetSyncHash, DesyncLabelsByCount)
{
    const std::pair<uint32_t, const char*> aCases[] = {{1, "1_Blocks"},         {10, "10_Blocks"},
                                                       {11, "20_BlockGroup"},   {20, "20_BlockGroup"},
                                                       {300, "300_BlockGroup"}, {301, "300+_BlockGroup"}};
    for (const auto& c : aCases)
        EXPECT_EQ(NetSync::DesyncLabel(c.first), c.second);
}

TEST(NetSyncHash, AHashListShorterThanThePartMarksTheMissingBlocks)
{
    const uint8_t aFirst[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    const uint8_t aOther[8] = {1, 0, 0, 0, 9, 0, 0, 0};
    std::vector<uint8_t> differs(3, 0);
    NetSync::MarkDifferingBlocks(aFirst, sizeof(aFirst), aOther, sizeof(aOther), differs);
    EXPECT_EQ(differs, (std::vector<uint8_t>{0, 1, 1}));
}

TEST_F(NetSyncTest, EqualStatesEndAfterOneExchangeOnTwoToFourMachines)
{
    for (size_t n = 2; n <= 4; ++n)
    {
        SCOPED_TRACE(n);
        TearDown();
        m_Machines.clear();
        m_Net.links.clear();
        m_Net.present.clear();
        for (size_t i = 0; i < n; ++i)
            Add(0x100 + i, Toy::Make(3000, 2000));
        Kick(0);
        EXPECT_LT(Run(), 10);
        for (auto& m : m_Machines)
        {
            EXPECT_EQ(Sent(*m, "SyncTest").size(), 1u);
            EXPECT_EQ(m->link->m_Sent.size(), 1u);
            EXPECT_EQ(m->hooks.nRestores, 0);
        }
    }
}

TEST_F(NetSyncTest, OneDeviceEndsAtTheFirstWait)
{
    Machine& m = Add(0x100, Toy::Make(3000, 2000));
    Kick(0);
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(m.link->m_Sent.size(), 1u);
}

TEST_F(NetSyncTest, TheHighestBribeIsElectedInTheBribeRound)
{
    Add(0x300, Toy::Make(3000, 2000));
    Toy other = Toy::Make(3000, 2000);
    other.data[2000] ^= 1;
    Add(0x100, other);
    Add(0x200, other);
    Kick(0);
    Run();
    for (auto& m : m_Machines)
    {
        const std::vector<XPlatform::Docket> ballots = Sent(*m, "Ballot");
        ASSERT_EQ(ballots.size(), 1u);
        uint64_t uElect = 0;
        uint32_t uScore = 0;
        ballots[0].GetUint64("Elect", uElect);
        ballots[0].GetUint32("Bribe", uScore);
        EXPECT_EQ(uElect, 0x300u);
        EXPECT_EQ(uScore, 0x80000004u);
        EXPECT_EQ(m->toy, m_Machines[0]->toy);
    }
}

TEST_F(NetSyncTest, EqualBribesElectByMajorityInDeviceOrder)
{
    struct Case
    {
        std::vector<int> hashes; // which state each device holds, by device code
        uint64_t uElected;
    };
    // A, B, B elects the third device; A, B the lower device code.
    const Case aCases[] = {{{0, 1, 1}, 0x103}, {{0, 1}, 0x101}};
    for (const Case& c : aCases)
    {
        TearDown();
        m_Machines.clear();
        m_Net.links.clear();
        m_Net.present.clear();
        for (size_t i = 0; i < c.hashes.size(); ++i)
        {
            Toy toy = Toy::Make(3000, 2000);
            toy.data[1500] = static_cast<uint8_t>(c.hashes[i]);
            Add(0x101 + i, toy);
        }
        // No lead: every bribe falls to 3.
        Kick(-1);
        Run();
        for (auto& m : m_Machines)
        {
            EXPECT_EQ(m->sync.uElected, c.uElected);
            EXPECT_TRUE(m->link->m_Failures.empty());
        }
        uint32_t uScore = 0;
        Sent(*m_Machines[0], "Ballot")[0].GetUint32("Bribe", uScore);
        // The majority round's score carries the bribe round's best.
        EXPECT_EQ(uScore, 0x40000003u);
    }
}

TEST_F(NetSyncTest, TheSameElectionWhateverOrderThePagesArriveInOnEachMachine)
{
    for (size_t i = 0; i < 4; ++i)
    {
        Toy toy = Toy::Make(3000, 2000);
        toy.data[1500] = static_cast<uint8_t>(i == 0 ? 0 : (i == 3 ? 2 : 1));
        Add(0x101 + i, toy);
    }
    Kick(-1);
    // Every machine hears the senders in another order.
    Run({{3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}, {0, 2, 1, 3}});
    for (auto& m : m_Machines)
    {
        EXPECT_TRUE(m->link->m_Failures.empty());
        EXPECT_EQ(m->sync.uElected, m_Machines[0]->sync.uElected);
        EXPECT_EQ(m->toy, m_Machines[0]->toy);
    }
}

TEST_F(NetSyncTest, OneFlippedDataByteSendsOneBlockRestoresAndRetestsEqual)
{
    Machine& lead = Add(0x100, Toy::Make(5000, 3000));
    Toy other = Toy::Make(5000, 3000);
    other.data[2100] ^= 0x40;
    Machine& tail = Add(0x200, other);
    Kick(0);
    Run();
    EXPECT_EQ(Sent(lead, "BuffData").size(), 1u);
    EXPECT_EQ(Sent(lead, "BuffStop").size(), 1u);
    EXPECT_EQ(Sent(tail, "BuffData").size(), 0u);
    uint32_t uOffs = 0;
    Sent(lead, "BuffData")[0].GetUint32("Offs", uOffs);
    EXPECT_EQ(uOffs, 2048u);
    // Only the data part moved; the agreeing landscape was left alone.
    EXPECT_EQ(Sent(lead, "BuffHash").size(), 1u);
    EXPECT_EQ(tail.hooks.nRestores, 1);
    EXPECT_EQ(tail.hooks.nLandRestores, 0);
    EXPECT_EQ(tail.toy, lead.toy);
    // The retest agreed.
    EXPECT_EQ(Sent(tail, "SyncTest").size(), 2u);
    EXPECT_EQ(Sent(tail, "Ballot").size(), 1u);
    EXPECT_EQ(tail.hooks.labels, (std::vector<std::string>{"1_Blocks"}));
}

TEST_F(NetSyncTest, ALandscapeOnlyDifferenceSendsLandscapeBlocksOnly)
{
    Machine& lead = Add(0x100, Toy::Make(5000, 30000));
    Toy other = Toy::Make(5000, 30000);
    for (uint32_t uOffs : {0u, 4096u, 29999u})
        other.land[uOffs] ^= 0xFF;
    Machine& tail = Add(0x200, other);
    Kick(0);
    Run();
    std::vector<uint32_t> offsets;
    for (const XPlatform::Docket& page : Sent(lead, "BuffData"))
    {
        uint32_t uOffs = 0;
        page.GetUint32("Offs", uOffs);
        offsets.push_back(uOffs);
    }
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 4096, 29696}));
    EXPECT_EQ(Sent(lead, "BuffHash").size(), 1u);
    EXPECT_EQ(Sent(lead, "DataSync").size(), 1u);
    EXPECT_EQ(tail.hooks.nLandRestores, 1);
    EXPECT_EQ(tail.toy, lead.toy);
    EXPECT_EQ(tail.hooks.labels, (std::vector<std::string>{"3_Blocks"}));
}

TEST_F(NetSyncTest, ASendLoadAtOneHoldsTheBlocksBack)
{
    Machine& lead = Add(0x100, Toy::Make(8000, 1000));
    Toy other = Toy::Make(8000, 1000);
    other.data[100] ^= 1;
    other.data[5000] ^= 1;
    Machine& tail = Add(0x200, other);
    lead.link->m_fSendRate = 1.0f;
    Kick(0);
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(Sent(lead, "BuffData").size(), 0u);
    EXPECT_FALSE(AllIdle());
    lead.link->m_fSendRate = 0.5f;
    Run();
    EXPECT_EQ(Sent(lead, "BuffData").size(), 2u);
    EXPECT_EQ(tail.toy, lead.toy);
}

TEST_F(NetSyncTest, AStateStillDifferentAfterARepairLetsTheMatchGoOn)
{
    Machine& lead = Add(0x100, Toy::Make(3000, 1000));
    Toy other = Toy::Make(3000, 1000);
    other.data[10] ^= 1;
    Machine& tail = Add(0x200, other);
    Kick(0);
    // The tail's state differs again after every step: its restore does
    // not hold.
    for (int i = 0; i < 200 && !AllIdle(); ++i)
    {
        Step();
        tail.toy = other;
    }
    EXPECT_TRUE(AllIdle());
    EXPECT_EQ(Sent(tail, "SyncTest").size(), 2u);
    EXPECT_EQ(Sent(tail, "Ballot").size(), 1u);
    EXPECT_TRUE(lead.link->m_Failures.empty());
}

TEST_F(NetSyncTest, LosingTheElectedDeviceRestartsTheTestAndTheMismatchCountStays)
{
    Machine& lead = Add(0x100, Toy::Make(3000, 1000));
    Toy other = Toy::Make(3000, 1000);
    other.data[10] ^= 1;
    Machine& tail = Add(0x200, other);
    Machine& third = Add(0x300, Toy::Make(3000, 1000));
    Kick(0);
    for (int i = 0; i < 200 && !tail.sync.pfnSubs; ++i)
        Step();
    ASSERT_TRUE(tail.sync.pfnSubs);
    // The elected machine leaves before its blocks go out: the others test
    // afresh, still differ, and end with the difference.
    lead.link->m_fSendRate = 1.0f;
    m_Net.Leave(lead.link->GetDeviceCode());
    for (int i = 0; i < 30; ++i)
        Step();
    for (Machine* pMachine : {&tail, &third})
    {
        EXPECT_TRUE(pMachine->sync.pfnPump == nullptr);
        EXPECT_EQ(pMachine->hooks.nRestores, 0);
        EXPECT_EQ(Sent(*pMachine, "SyncTest").size(), 2u);
        EXPECT_EQ(Sent(*pMachine, "Ballot").size(), 1u);
    }
}

bool IsForm(const XPlatform::Docket& page, const char* pszForm)
{
    return page.Get()->GetFormCode() == XPlatform::HashName(pszForm);
}

// Pages a peer shaped: each is dropped or fails the session as the row
// says, and nothing is written outside the snapshot's parts (the
// sanitizer build checks the writes). Machine M (device 0x100) is real;
// the peer P (0x200) runs the same code but its pages are forged on the
// way.
TEST_F(NetSyncTest, ForgedPages)
{
    using Pages = std::vector<XPlatform::Docket>;
    struct Case
    {
        const char* pszName;
        bool bPeerLeads;
        std::function<Pages(NetFake::Net&, const XPlatform::Docket&)> forge;
        bool bFails;  // M fails the session with kResult_ResyncFailure
        bool bEnds;   // M ends with both states equal
    };
    auto block = [](NetFake::Net& net, uint32_t uOffs, uint32_t uSize)
    {
        XPlatform::Docket page = net.Make("BuffData");
        page.SetUint32("Offs", uOffs);
        XtsVector<char> bytes;
        char* p = bytes.SetSize(uSize);
        std::memset(p, 0xEE, uSize);
        page.SetBuffer("Data", bytes);
        return page;
    };
    const Case aCases[] = {
        {"BuffData from a device not elected", false,
         [&](NetFake::Net& net, const XPlatform::Docket& page)
         { return IsForm(page, "BuffHash") ? Pages{page, block(net, 0, 1024)} : Pages{page}; },
         false, true},
        {"BuffStop from a device not elected", false,
         [](NetFake::Net& net, const XPlatform::Docket& page)
         { return IsForm(page, "BuffHash") ? Pages{page, net.Make("BuffStop")} : Pages{page}; },
         false, true},
        {"Offs 1023", true,
         [](NetFake::Net&, const XPlatform::Docket& page)
         {
             if (IsForm(page, "BuffData"))
                 page.SetUint32("Offs", 1023);
             return Pages{page};
         },
         true, false},
        {"Offs past the end", true,
         [](NetFake::Net&, const XPlatform::Docket& page)
         {
             if (IsForm(page, "BuffData"))
                 page.SetUint32("Offs", 5 * 1024);
             return Pages{page};
         },
         true, false},
        {"a block longer than 1024 bytes", true,
         [&](NetFake::Net& net, const XPlatform::Docket& page)
         { return IsForm(page, "BuffData") ? Pages{block(net, 0, 2048)} : Pages{page}; },
         true, false},
        {"DataSize above the cap", true,
         [](NetFake::Net&, const XPlatform::Docket& page)
         {
             if (IsForm(page, "DataSync"))
                 page.SetUint32("DataSize", DataSnapshot::kMaxPartSize + 1);
             return Pages{page};
         },
         true, false},
        {"LandSize above the cap", true,
         [](NetFake::Net&, const XPlatform::Docket& page)
         {
             if (IsForm(page, "LandSync"))
             {
                 page.SetUint32("LandSize", 0xFFFFFFFF);
                 page.SetUint32("LandHash", 1);
             }
             return Pages{page};
         },
         true, false},
        {"a SyncTest naming another device", false,
         [](NetFake::Net&, const XPlatform::Docket& page)
         {
             if (IsForm(page, "SyncTest"))
                 page.SetUint64("DeviceCode", 0x100);
             return Pages{page};
         },
         false, false},
        {"a duplicate ballot", false,
         [](NetFake::Net& net, const XPlatform::Docket& page)
         {
             if (!IsForm(page, "Ballot"))
                 return Pages{page};
             XPlatform::Docket copy = net.Make("Ballot");
             uint32_t uScore = 0;
             page.GetUint32("Bribe", uScore);
             copy.SetUint64("DeviceCode", 0x200);
             copy.SetUint64("Elect", 0x200);
             copy.SetUint32("Bribe", uScore);
             return Pages{page, copy};
         },
         false, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        TearDown();
        m_Machines.clear();
        m_Net.links.clear();
        m_Net.present.clear();
        const Toy original = Toy::Make(5000, 3000);
        Machine& m = Add(0x100, original);
        Toy other = original;
        other.data[3000] ^= 0x10;
        Machine& peer = Add(0x200, other);
        m_Net.tamper = [&](size_t uSender, const XPlatform::Docket& page)
        { return uSender == 1 ? c.forge(m_Net, page) : Pages{page}; };
        Kick(c.bPeerLeads ? 1 : 0);
        AssertCatcher asserts;
        for (int i = 0; i < 60; ++i)
            Step();
        m_Net.tamper = nullptr;
        if (c.bFails)
        {
            EXPECT_EQ(m.link->m_Failures, (std::vector<XPlatform::Result>{XPlatform::kResult_ResyncFailure}));
            EXPECT_TRUE(m.sync.pfnPump == nullptr);
        }
        else
            EXPECT_TRUE(m.link->m_Failures.empty());
        if (c.bEnds)
        {
            EXPECT_TRUE(m.sync.pfnPump == nullptr);
            EXPECT_EQ(peer.toy, m.toy);
        }
        // M's own state is never taken from a forged page.
        if (!c.bPeerLeads)
            EXPECT_EQ(m.toy, original);
        else
            EXPECT_EQ(m.hooks.nRestores, 0);
        if (!c.bFails && !c.bEnds)
        {
            EXPECT_FALSE(m.sync.pfnPump == nullptr);
            EXPECT_EQ(Sent(m, "Ballot").size(), 0u);
        }
    }
}

// Ballots that do not agree (another candidate, or a score of another
// round) fail the session on every machine.
TEST_F(NetSyncTest, DisagreeingBallotsFailTheSession)
{
    const std::pair<const char*, uint32_t> aCases[] = {{"Elect", 0}, {"Bribe", 0x40000004}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.first);
        TearDown();
        m_Machines.clear();
        m_Net.links.clear();
        m_Net.present.clear();
        Machine& m = Add(0x100, Toy::Make(3000, 1000));
        Toy other = Toy::Make(3000, 1000);
        other.data[100] ^= 1;
        Machine& peer = Add(0x200, other);
        m_Net.tamper = [&c](size_t uSender, const XPlatform::Docket& page)
        {
            if (uSender == 1 && IsForm(page, "Ballot"))
            {
                if (c.second)
                    page.SetUint32("Bribe", c.second);
                else
                    page.SetUint64("Elect", 0x200);
            }
            return std::vector<XPlatform::Docket>{page};
        };
        Kick(0);
        Run();
        m_Net.tamper = nullptr;
        for (Machine* pMachine : {&m, &peer})
        {
            EXPECT_EQ(pMachine->link->m_Failures, (std::vector<XPlatform::Result>{XPlatform::kResult_ResyncFailure}));
            EXPECT_EQ(Sent(*pMachine, "LandSync").size(), 0u);
        }
    }
}
// Ballots of the random round (no round bits) elect by their scores, read in
// device order on every machine: the highest score's candidate; a tie at the
// top cancels that score, so a lower score after it may still win; no winner
// left fails the session. The majority round always finds a candidate, so
// only ballots shaped so reach this rule.
TEST_F(NetSyncTest, RandomRoundBallotsElectByScoreInDeviceOrder)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint32_t> scores; // each device's ballot, by device code
        uint64_t uElected;            // 0: no winner
    };
    const Case aCases[] = {
        {"the highest score", {0x10, 0x30, 0x20}, 0x103},
        {"a tie at the top, a lower score after it", {0x30, 0x30, 0x20}, 0x101},
        {"a tie at the top last", {0x20, 0x30, 0x30}, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        TearDown();
        m_Machines.clear();
        m_Net.links.clear();
        m_Net.present.clear();
        for (size_t i = 0; i < c.scores.size(); ++i)
        {
            Toy toy = Toy::Make(3000, 1000);
            toy.data[100] = static_cast<uint8_t>(i);
            Add(0x101 + i, toy);
        }
        // Each ballot names the next device round, with the table's score.
        m_Net.tamper = [&c](size_t uSender, const XPlatform::Docket& page)
        {
            if (IsForm(page, "Ballot"))
            {
                page.SetUint32("Bribe", c.scores[uSender]);
                page.SetUint64("Elect", 0x101 + (uSender + 1) % c.scores.size());
            }
            return std::vector<XPlatform::Docket>{page};
        };
        Kick(-1);
        // The first machine hears the senders the other way round.
        Run({{2, 1, 0}});
        m_Net.tamper = nullptr;
        for (auto& m : m_Machines)
        {
            if (c.uElected)
            {
                EXPECT_EQ(m->sync.uElected, c.uElected);
                EXPECT_TRUE(m->link->m_Failures.empty());
            }
            else
                EXPECT_EQ(m->link->m_Failures, (std::vector<XPlatform::Result>{XPlatform::kResult_ResyncFailure}));
        }
    }
}
// The log's test and repair lines come out the same on every machine (both
// machines of the test write into one output, so each line twice): the
// hashes of the first test, disagreeing, the election, the part taken with
// its differing blocks and the blocks taken (one of each here), the restore
// and the agreeing retest, all under the kick's turn.
TEST_F(NetSyncTest, EveryMachineLogsTheSameTestAndRepairLines)
{
    Add(0x100, Toy::Make(5000, 3000));
    Toy other = Toy::Make(5000, 3000);
    other.data[2100] ^= 0x40;
    Add(0x200, other);
    testing::internal::CaptureStdout();
    Kick(0);
    Run();
    const std::string out = testing::internal::GetCapturedStdout();
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Sync", 0) == 0 && counts[line]++ == 0)
            order.push_back(line);
    for (const auto& [line, n] : counts)
        EXPECT_EQ(n, 2) << line;
    ASSERT_EQ(order.size(), 9u) << out;
    EXPECT_EQ(order[0].rfind("SyncTest turn 1 device 0000000000000100 hash ", 0), 0u) << order[0];
    EXPECT_NE(order[0].find(" bribe 4 agreed 0"), std::string::npos) << order[0];
    EXPECT_EQ(order[1].rfind("SyncTest turn 1 device 0000000000000200 hash ", 0), 0u) << order[1];
    EXPECT_NE(order[1].find(" bribe 3 agreed 0"), std::string::npos) << order[1];
    EXPECT_EQ(order[2], "SyncRepair turn 1 elected 0000000000000100");
    EXPECT_EQ(order[3].rfind("SyncRepair turn 1 data size ", 0), 0u) << order[3];
    EXPECT_EQ(order[4], "SyncRepair turn 1 data blocks 1");
    EXPECT_EQ(order[5], "SyncRepair turn 1 data taken 1");
    EXPECT_EQ(order[6], "SyncRepair turn 1 restore");
    EXPECT_NE(order[7].find(" agreed 1"), std::string::npos) << order[7];
    EXPECT_NE(order[8].find(" agreed 1"), std::string::npos) << order[8];
}
} // namespace
