/*
 * Drives SocketTarg, a connection that carries a reliable byte stream and a side band of messages
 * in datagrams, with a clock moved by hand so that timers can be checked to the exact step. Pairs
 * of sockets first exchange syncs and locks; after that, stream bytes written on one side leave on
 * Pump and are released once the peer acknowledges them. Forge hands socket a a data packet as if
 * from its peer, which makes odd positions, acknowledgements and side-band sections possible. The
 * later tests cover the handshake itself, down to the layout of the key block, along with a looper
 * that is its own peer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/XBoundedReader.h"
#include "support/LogCapture.h"
#include "xplatform/Targ/LooperTarg.h"
#include "game/code/shared/xplatform/Targ/SocketTestSupport.h"

using namespace XPlatform;
using namespace SocketTest;

namespace
{
// The values wrap after 255, so longer runs repeat with a period of 256: Counting(3000, 5) starts
// at 5, reaches 255 and goes on with 0.
std::vector<uint8_t> Counting(uint32_t n, uint8_t uFirst = 0)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uFirst);
    return v;
}

// Writes bytes into the socket's reliable stream.
void WriteStream(SocketTarg& s, const std::vector<uint8_t>& bytes)
{
    // The send window is a ring, so its free room comes as two parts. What does not fit before the
    // end of the first goes to the start of the second. The caller must not pass more than the
    // free room, and the bytes have to be in place before WriteDone makes them part of the stream.
    uint8_t *h1, *s1, *h2, *s2;
    s.GetSendFreeParts(&h1, &s1, &h2, &s2);
    const size_t n1 = std::min<size_t>(bytes.size(), static_cast<size_t>(s1 - h1));
    std::memcpy(h1, bytes.data(), n1);
    if (bytes.size() > n1)
        std::memcpy(h2, bytes.data() + n1, bytes.size() - n1);
    ASSERT_TRUE(s.WriteDone(static_cast<uint32_t>(bytes.size())));
}

// Every readable byte of the socket's stream, left in place.
std::vector<uint8_t> Readable(const SocketTarg& s)
{
    // The used bytes may also wrap round the end of the ring; joining both parts restores stream
    // order. Nothing is consumed, so a later call starts at the same position.
    uint8_t *h1, *s1, *h2, *s2;
    s.GetRecvUsedParts(&h1, &s1, &h2, &s2);
    std::vector<uint8_t> v(h1, s1);
    v.insert(v.end(), h2, s2);
    return v;
}

// Counts what is readable from the front of the stream; ranges received beyond a gap do not count
// until the gap is filled.
uint32_t RecvUsed(const SocketTarg& s)
{
    uint32_t uUsed = 0, uCapacity = 0;
    s.GetRecvFill(&uUsed, &uCapacity);
    return uUsed;
}

// Bytes written and not yet acknowledged, whether or not they have been sent.
uint32_t SendUsed(const SocketTarg& s)
{
    uint32_t uUsed = 0, uCapacity = 0;
    s.GetSendFill(&uUsed, &uCapacity);
    return uUsed;
}

// uFirst is the fragment's position in the sender's stream, while uStop acknowledges the
// receiver's own stream. The default of 0 acknowledges nothing.
DataBody Frag(uint32_t uFirst, const std::vector<uint8_t>& bytes, uint32_t uStop = 0)
{
    DataBody body;
    body.uStop = uStop;
    body.frags.push_back({uFirst, bytes});
    return body;
}
} // namespace

TEST(SocketTarg, FirstSyncLeavesTheSyncDelayAfterTheFirstPump)
{
    Pair p;
    EXPECT_TRUE(p.a->IsKindOf(kClassId_Socket));
    // This pump starts the delay and sends nothing. The comparison is strict: 50 later the sync is
    // still held back, 51 later it goes.
    p.a->Pump();
    EXPECT_TRUE(p.a->m_Out.empty());
    p.clock.Advance(50);
    p.a->Pump();
    EXPECT_TRUE(p.a->m_Out.empty()) << "due only once the delay has passed";
    p.clock.Advance(1);
    p.a->Pump();
    ASSERT_EQ(p.a->m_Out.size(), 1u);
    EXPECT_EQ(p.a->m_Out.front().part1[0], kSocketKind_Sync);
    EXPECT_TRUE(p.a->m_Out.front().part2.empty());
}

TEST(SocketTarg, HandshakeCompletesBothWaysAndCarriesTheStream)
{
    Pair p;
    ASSERT_TRUE(p.Connect());
    EXPECT_EQ(p.a->GetThatDeviceCode(), 0xB2u);
    EXPECT_EQ(p.b->GetThatDeviceCode(), 0xA1u);
    EXPECT_EQ(p.a->GetThatSocketCode(), p.b->GetThisSocketCode());
    EXPECT_EQ(p.b->GetThatSocketCode(), p.a->GetThisSocketCode());
    EXPECT_NE(p.a->GetThisSocketCode(), p.b->GetThisSocketCode());

    const std::vector<uint8_t> bytes = Counting(3000, 5);
    WriteStream(*p.a, bytes);
    // With packets of at most 600 bytes, 3000 bytes can't travel in one, so several rounds are
    // needed; the limit of 20 keeps a stall from hanging the test.
    for (int i = 0; i < 20 && RecvUsed(*p.b) < bytes.size(); ++i)
    {
        p.clock.Advance(25);
        p.PumpBoth();
    }
    EXPECT_EQ(Readable(*p.b), bytes);
    // The acknowledgements emptied the sender's window.
    p.clock.Advance(25);
    p.PumpBoth();
    EXPECT_EQ(SendUsed(*p.a), 0u);
    EXPECT_TRUE(p.a->GetSendFrags().empty());
}

TEST(SocketTarg, DeathTimes)
{
    {
        // No handshake by socket_lock_death.
        Pair p;
        p.a->Pump();
        // The limit runs from the first pump and is exclusive: at 3000 the socket is still
        // Pending, at 3001 it has timed out.
        p.clock.Advance(3000);
        p.a->Pump();
        EXPECT_EQ(p.a->GetResult(), kResult_Pending);
        p.clock.Advance(1);
        p.a->Pump();
        EXPECT_EQ(p.a->GetResult(), kResult_SocketTimedOut);
    }
    {
        // Silence longer than socket_recv_death after the lock.
        Pair p;
        ASSERT_TRUE(p.Connect());
        // One more exchange gives a fresh packet to count the silence from. After it b is not
        // pumped, so a hears nothing: 5000 is tolerated, 5001 is not.
        p.clock.Advance(25);
        p.PumpBoth();
        p.clock.Advance(5000);
        p.a->Pump();
        EXPECT_EQ(p.a->GetResult(), kResult_Running);
        p.clock.Advance(1);
        p.a->Pump();
        EXPECT_EQ(p.a->GetResult(), kResult_SocketTimedOut);
        // The first stop wins.
        p.a->Kill(kResult_Success);
        EXPECT_EQ(p.a->GetResult(), kResult_SocketTimedOut);
    }
}

TEST(SocketTarg, ShortDatagramIsIgnoredWithItsSideBand)
{
    Pair p;
    ASSERT_TRUE(p.Connect());
    // A side-band section holding the message "abc".
    const std::vector<uint8_t> part2 = Bytes().U32(0).U16(0).U16(5).Raw("abc", 3).v;
    // Four bytes are too few for a packet, so the whole datagram is refused, including its
    // well-formed second part.
    const std::vector<uint8_t> shortPart1 = {2, 0, 0, 0};
    p.a->Receive(Datagram{shortPart1, part2});
    // RecvSb is given no size, so the buffer matches the largest packet, 600 bytes.
    uint8_t out[600];
    EXPECT_EQ(p.a->RecvSb(out), 0u);
    // The same section behind a valid data packet arrives.
    p.Forge(DataBody{}, part2);
    ASSERT_EQ(p.a->RecvSb(out), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
}

TEST(SocketTarg, DataBeforeTheLockIsDropped)
{
    Pair p;
    // Connect has not been called, so a has no lock; the bytes must show up neither as readable
    // nor as a waiting range.
    p.Forge(Frag(0, Counting(10)));
    EXPECT_EQ(RecvUsed(*p.a), 0u);
    EXPECT_TRUE(p.a->GetRecvFrags().empty());
}

TEST(SocketTarg, AcknowledgementOfTheUsedSize)
{
    struct Case
    {
        uint32_t uStop;
        Result uResult;
        uint32_t uLeft;
    };
    // With 100 bytes written, a stop of 100 releases all of them and a stop of 60 leaves 40. A
    // stop of 101 acknowledges a byte that was not written: the socket stops with a desync, and
    // its window and head stay as they were.
    for (const Case& c : {Case{100, kResult_Running, 0}, Case{60, kResult_Running, 40}, Case{101, kResult_SocketDesync, 100}})
    {
        Pair p;
        ASSERT_TRUE(p.Connect());
        WriteStream(*p.a, Counting(100));
        p.clock.Advance(25);
        p.a->Pump();
        p.Forge(DataBody{c.uStop, {}, {}});
        EXPECT_EQ(p.a->GetResult(), c.uResult) << c.uStop;
        EXPECT_EQ(SendUsed(*p.a), c.uLeft) << c.uStop;
        EXPECT_EQ(p.a->GetSendHead(), c.uResult == kResult_Running ? c.uStop : 0u);
    }
}

TEST(SocketTarg, FragmentBeforeTheStopRefreshesTheDeathTime)
{
    Pair p;
    ASSERT_TRUE(p.Connect());
    p.Forge(Frag(0, Counting(10)));
    EXPECT_EQ(p.a->GetRecvStop(), 10u);
    p.clock.Advance(1000);
    p.a->Pump();
    const uint32_t uNow = p.clock.Now();
    // The fragment covers [2, 7), wholly before the stop at 10. It brings nothing new but still
    // proves that the peer is alive. Its values 0 to 4 differ from the 2 to 6 stored there, so the
    // last check would notice if they had been written.
    p.Forge(Frag(2, Counting(5)));
    EXPECT_EQ(p.a->GetDeathTime(), uNow + 5000);
    EXPECT_EQ(Readable(*p.a), Counting(10));
}

TEST(SocketTarg, ReceivedRangesMergeAndMoveTheStop)
{
    const std::vector<uint8_t> bytes = Counting(30, 100);
    auto Slice = [&](uint32_t a, uint32_t b) { return std::vector<uint8_t>(bytes.begin() + a, bytes.begin() + b); };
    Pair p;
    ASSERT_TRUE(p.Connect());
    // Two ranges arrive back to front and join into [10, 30). None of it is readable while [0, 10)
    // is missing; when that comes, the stop jumps from 0 to 30 and the range list empties.
    p.Forge(Frag(20, Slice(20, 30)));
    p.Forge(Frag(10, Slice(10, 20)));
    ASSERT_EQ(p.a->GetRecvFrags().size(), 1u);
    EXPECT_EQ(p.a->GetRecvFrags()[0].m_Base, 10u);
    EXPECT_EQ(p.a->GetRecvFrags()[0].m_Stop, 30u);
    EXPECT_EQ(RecvUsed(*p.a), 0u);
    p.Forge(Frag(0, Slice(0, 10)));
    EXPECT_EQ(p.a->GetRecvStop(), 30u);
    EXPECT_TRUE(p.a->GetRecvFrags().empty());
    EXPECT_EQ(Readable(*p.a), bytes);

    // With the stop at 10, [20, 30) then [10, 20) make 20 more bytes
    // readable.
    Pair q;
    ASSERT_TRUE(q.Connect());
    q.Forge(Frag(0, Slice(0, 10)));
    q.Forge(Frag(20, Slice(20, 30)));
    EXPECT_EQ(RecvUsed(*q.a), 10u);
    q.Forge(Frag(10, Slice(10, 20)));
    EXPECT_EQ(RecvUsed(*q.a), 30u);
    EXPECT_EQ(Readable(*q.a), bytes);
}

TEST(SocketTarg, FragmentsBeyondTheRoomAreDropped)
{
    // The window holds 16 KB: bytes beyond it are not taken and no range
    // reaches past it.
    Pair p;
    ASSERT_TRUE(p.Connect());
    // The fragment starts at 16380 and would end at 16390. The 4 bytes up to 16384 are kept and
    // the other 6 dropped.
    p.Forge(Frag(16 * 1024 - 4, Counting(10)));
    ASSERT_EQ(p.a->GetRecvFrags().size(), 1u);
    EXPECT_EQ(p.a->GetRecvFrags()[0].m_Stop, 16u * 1024);
    // Position 20480 lies wholly outside the window, so no second range appears.
    p.Forge(Frag(20 * 1024, Counting(10)));
    EXPECT_EQ(p.a->GetRecvFrags().size(), 1u);
}

TEST(SocketTarg, PreemptDecidesWhetherUnduedFragmentsGoAgain)
{
    for (const bool bPreempt : {false, true})
    {
        // An empty override keeps the default settings, under which preemption is on.
        Pair p(bPreempt ? "" : "socket_send_preempt = false;");
        ASSERT_TRUE(p.Connect());
        WriteStream(*p.a, Counting(50));
        p.clock.Advance(25);
        p.a->m_Out.clear();
        p.a->Pump();
        ASSERT_EQ(p.a->GetSendFrags().size(), 1u);
        // After the first send m_Time is the time at which the fragment is due for a retry.
        // Sending it again sets a new time, so a changed value below proves the resend.
        const uint32_t uDue = p.a->GetSendFrags()[0].m_Time;
        // The next packet goes by the send delay, before the retry time.
        p.clock.Advance(25);
        p.a->Pump();
        ASSERT_FALSE(p.a->m_Out.empty());
        const std::vector<uint8_t> plain = OpenData(p.a->m_Out.back(), KeyOfA());
        ASSERT_FALSE(plain.empty());
        // Kind, stop, count, no ranges: anything beyond is a fragment.
        EXPECT_EQ(plain.size() > 6, bPreempt) << bPreempt;
        EXPECT_EQ(p.a->GetSendFrags()[0].m_Time != uDue, bPreempt);
    }
}

TEST(SocketTarg, PartlySentRestGoesAtOnceWhileFewAreOut)
{
    struct Case
    {
        const char* pszUnackMax;
        size_t uPackets;
    };
    // 1500 bytes need three packets of at most 600. An allowance of 4 lets all three go in a
    // single pump, while an allowance of 1 holds the rest back after the first.
    for (const Case& c : {Case{"socket_send_unack_max = 4;", 3}, Case{"socket_send_unack_max = 1;", 1}})
    {
        Pair p(c.pszUnackMax);
        ASSERT_TRUE(p.Connect());
        WriteStream(*p.a, Counting(1500));
        p.clock.Advance(25);
        // Drops what was collected before, so that the count below covers this one pump.
        p.a->m_Out.clear();
        p.a->Pump();
        EXPECT_EQ(p.a->m_Out.size(), c.uPackets) << c.pszUnackMax;
        for (const Datagram& d : p.a->m_Out)
            EXPECT_LE(d.part1.size() + d.part2.size(), 600u);
    }
}

TEST(SocketTarg, SideBandSections)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> part2;
        std::string message;
    };
    // A section starts with its position and the offset of the first message start, where 0xFFFF
    // means that no message starts in it. In "ahead, sync 3" the bytes before position 10 are
    // lost, so "xyz" is the tail of an unknown message; it is skipped and reading starts at "def".
    // A length word counts its own two bytes, so 1 is impossible, and 2000 exceeds a packet. After
    // such a length the place of the next message is unknown, so the "abc" behind it is not
    // delivered.
    const Case cases[] = {
        {"in order", Bytes().U32(0).U16(0).U16(5).Raw("abc", 3).v, "abc"},
        {"ahead, no message start", Bytes().U32(10).U16(0xFFFF).U16(5).Raw("abc", 3).v, ""},
        {"ahead, sync 3", Bytes().U32(10).U16(3).Raw("xyz", 3).U16(5).Raw("def", 3).v, "def"},
        {"old base", Bytes().U32(0).U16(0).U16(5).Raw("abc", 3).v, ""},
        {"length word below 2", Bytes().U32(0).U16(0).U16(1).U16(5).Raw("abc", 3).v, ""},
        {"length beyond a packet", Bytes().U32(0).U16(0).U16(2000).Raw("abc", 3).v, ""},
    };
    for (const Case& c : cases)
    {
        Pair p;
        ASSERT_TRUE(p.Connect());
        // Message "zz" takes 4 bytes with its length word and moves the side-band position to 4,
        // so the section at position 0 that follows is out of date.
        if (std::string(c.pszName) == "old base")
        {
            // Position 0 already passed.
            p.Forge(DataBody{}, Bytes().U32(0).U16(0).U16(4).Raw("zz", 2).v);
            uint8_t drop[600];
            ASSERT_EQ(p.a->RecvSb(drop), 2u);
        }
        p.Forge(DataBody{}, c.part2);
        uint8_t out[600];
        const uint32_t n = p.a->RecvSb(out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.message) << c.pszName;
    }
}

TEST(SocketTarg, FullSideBandWindowDropsTheOldestNeverTheNew)
{
    Pair p;
    const std::string a(500, 'A'), b(500, 'B'), c(500, 'C');
    // A message takes 502 bytes with its length word. The third one does not fit beside the first
    // two, so A is dropped, leaving 2 * 502 = 1004. Sending before Connect keeps the window from
    // draining in between.
    p.a->SendSb(a.data(), 500);
    p.a->SendSb(b.data(), 500);
    p.a->SendSb(c.data(), 500);
    EXPECT_EQ(p.a->GetSbSendUsed(), 1004u);
    ASSERT_TRUE(p.Connect());
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i)
    {
        p.clock.Advance(25);
        p.PumpBoth();
        uint8_t out[600];
        // Several messages may arrive in one round; a length of 0 ends the reading.
        while (const uint32_t n = p.b->RecvSb(out))
            got.emplace_back(reinterpret_cast<char*>(out), n);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], b);
    EXPECT_EQ(got[1], c);
}

TEST(SocketTarg, WireFormReadBackFromTheDatagrams)
{
    // The capture starts before the sockets exist, so that the handshake is in the log as well.
    LogCapture log(true);
    Pair p;
    ASSERT_TRUE(p.Connect());
    const std::vector<uint8_t> bytes = Counting(4000, 3);
    WriteStream(*p.a, bytes);
    for (int i = 0; i < 30 && RecvUsed(*p.b) < bytes.size(); ++i)
    {
        p.clock.Advance(25);
        p.PumpBoth();
    }
    ASSERT_EQ(Readable(*p.b), bytes);
    uint32_t uNext = 0;
    bool bFirst = true;
    // Rebuilt from the packets alone, by stream position. A fragment sent twice just writes the
    // same bytes again.
    std::vector<uint8_t> carried(bytes.size());
    size_t uData = 0;
    // m_All also holds the handshake datagrams. They are held to the size limit too, and then
    // skipped.
    for (const Datagram& d : p.a->m_All)
    {
        EXPECT_LE(d.part1.size() + d.part2.size(), 600u);
        ASSERT_FALSE(d.part1.empty());
        if (d.part1[0] != kSocketKind_Data)
            continue;
        ++uData;
        // The cipher position in the clear, each the previous one's plus
        // the previous part 1 less 1.
        const uint32_t uCounter = Load32(d.part1.data() + d.part1.size() - 4);
        if (!bFirst)
        {
            EXPECT_EQ(uCounter, uNext);
        }
        bFirst = false;
        // For example, a part 1 of 200 bytes at position 1000 puts the next packet at 1199.
        // Overlapping positions would use the same key stream for two packets.
        uNext = uCounter + static_cast<uint32_t>(d.part1.size()) - 1;
        const std::vector<uint8_t> plain = OpenData(d, KeyOfA());
        ASSERT_FALSE(plain.empty()) << "the check holds once deciphered";
        // Enciphered: the plain fragment bytes do not travel.
        EXPECT_NE(std::vector<uint8_t>(d.part1.begin() + 1, d.part1.begin() + 5),
                  std::vector<uint8_t>(plain.begin() + 1, plain.begin() + 5));
        // After the kind byte come the 4-byte stop, a one-byte range count, the ranges of 6 bytes
        // (start and 16-bit length), and then fragments to the end, each with a 4-byte start, a
        // 16-bit length and its bytes.
        XBoundedReader r(plain.data() + 1, static_cast<uint32_t>(plain.size() - 1));
        r.U32();
        const uint32_t uRanges = r.U8();
        r.Skip(uRanges * 6);
        while (r.Remaining())
        {
            const uint32_t uFirst = r.U32(), uLength = r.U16();
            // Checked before the copy, since both numbers come from the packet and the copy writes
            // into a vector of fixed size.
            ASSERT_TRUE(r.Ok() && r.Has(uLength) && uFirst + uLength <= carried.size());
            std::memcpy(carried.data() + uFirst, r.Here(), uLength);
            r.Skip(uLength);
        }
    }
    // 4000 bytes at no more than 600 per packet need at least 7 packets, whatever the headers
    // take.
    EXPECT_GE(uData, 7u);
    EXPECT_EQ(carried, bytes);
    // No key material in the log of the whole session.
    char hex[8];
    // The log is searched for the first two key bytes as four hex digits, and then for the first
    // eight bytes of ForgeKey in raw form.
    std::snprintf(hex, sizeof(hex), "%02x%02x", KeyOfA()[0], KeyOfA()[1]);
    EXPECT_EQ(log.Text().find(hex), std::string::npos);
    EXPECT_EQ(log.Text().find(std::string(reinterpret_cast<const char*>(ForgeKey()), 8)), std::string::npos);
}

TEST(SocketTarg, AtMost255RangesAndOnlyThoseThatFit)
{
    Pair p;
    ASSERT_TRUE(p.Connect());
    // 300 ranges of one byte with gaps between them.
    for (uint32_t i = 0; i < 300; i += 50)
    {
        DataBody body;
        // Single bytes go to the even positions 2, 4 and so on up to 600. The odd positions stay
        // missing, so no two ranges touch and merge; position 0 is missing too, so the stop can't
        // move past them.
        for (uint32_t j = i; j < i + 50; ++j)
            body.frags.push_back({2 + 2 * j, {static_cast<uint8_t>(j)}});
        p.Forge(body);
    }
    ASSERT_EQ(p.a->GetRecvFrags().size(), 300u);
    p.clock.Advance(25);
    p.a->m_Out.clear();
    p.a->Pump();
    ASSERT_FALSE(p.a->m_Out.empty());
    const std::vector<uint8_t> plain = OpenData(p.a->m_Out.back(), KeyOfA());
    ASSERT_GE(plain.size(), 6u);
    // Byte 5 follows the kind byte and the 4-byte stop. Here 530 / 6 gives 88 ranges, well short
    // of the 300 waiting, and the packet ends after them because a has no stream bytes to send.
    const uint32_t uCount = plain[5];
    // A 600-byte packet keeps room for fragments after (600 - 70) / 6 ranges.
    EXPECT_EQ(uCount, 88u);
    EXPECT_EQ(plain.size(), 6u + uCount * 6);
    EXPECT_EQ(Load32(plain.data() + 6), 2u) << "the lowest ranges first";
}

// Through a receive window beyond 64 KB a received range can outgrow a
// length word: it is acknowledged whole, as ranges that follow each other,
// or the peer would send the rest of it again.
TEST(SocketTarg, LongReceivedRangeIsAcknowledgedWhole)
{
    Pair p("ib_recv_window_size = 128;");
    ASSERT_TRUE(p.Connect());
    // Bytes [2, 2 + 70000) arrive; [0, 2) does not, so the stop stays at 0.
    constexpr uint32_t kLength = 70000, kPiece = 500;
    // 140 pieces of 500 bytes, each starting where the last one ended, so they grow a single
    // range.
    for (uint32_t uFirst = 2; uFirst < 2 + kLength; uFirst += kPiece)
    {
        DataBody body;
        body.frags.push_back({uFirst, std::vector<uint8_t>(std::min(kPiece, 2 + kLength - uFirst), 0x33)});
        p.Forge(body);
    }
    ASSERT_EQ(p.a->GetRecvFrags().size(), 1u);
    p.clock.Advance(25);
    p.a->m_Out.clear();
    p.a->Pump();
    ASSERT_FALSE(p.a->m_Out.empty());
    const std::vector<uint8_t> plain = OpenData(p.a->m_Out.back(), KeyOfA());
    ASSERT_GE(plain.size(), 6u + 12u);
    EXPECT_EQ(Load32(plain.data() + 1), 0u) << "the stop";
    ASSERT_EQ(plain[5], 2u);
    // A length word holds at most 65535, so the 70000 bytes are split: 65535 from position 2, then
    // the remaining 4465 from position 65537. The second range starts exactly where the first one
    // ends.
    XBoundedReader r(plain.data() + 6, 12);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U16(), 0xFFFFu);
    EXPECT_EQ(r.U32(), 2u + 0xFFFFu);
    EXPECT_EQ(r.U16(), kLength - 0xFFFFu);
    EXPECT_TRUE(r.Ok());
}

// The packet builder's sort gives what a stable sort by time gives, for the
// lists packets leave behind (entries just sent moved to the back, new ones
// at the end), for lists of many runs, and for times across the clock's wrap.
TEST(SocketTarg, SortByTimeIsStableByTime)
{
    using Frag = SocketTarg::SendFrag;
    auto Check = [](std::vector<Frag> frags, const char* pszCase) {
        // The base tells entries of equal time apart.
        for (uint32_t i = 0; i < frags.size(); ++i)
            frags[i].m_Base = i;
        std::vector<Frag> expected = frags;
        // The signed difference orders times across the clock's wrap as long as they lie less than
        // half its range apart. 0xFFFFFFF0 - 5 is -21 as a signed number, so 0xFFFFFFF0 counts as
        // earlier than 5, where a plain comparison would say the opposite.
        std::stable_sort(expected.begin(), expected.end(), [](const Frag& x, const Frag& y) {
            return static_cast<int32_t>(x.m_Time - y.m_Time) < 0;
        });
        SocketTarg::SortByTime(frags);
        ASSERT_EQ(frags.size(), expected.size()) << pszCase;
        for (size_t i = 0; i < frags.size(); ++i)
            ASSERT_TRUE(frags[i].m_Base == expected[i].m_Base && frags[i].m_Time == expected[i].m_Time)
                << pszCase << " at " << i;
    };
    auto Times = [](std::initializer_list<uint32_t> times) {
        std::vector<Frag> frags;
        for (uint32_t t : times)
            frags.push_back({0, 0, t, 0});
        return frags;
    };
    Check({}, "empty");
    Check(Times({5}), "one");
    Check(Times({1, 2, 2, 3}), "in order");
    Check(Times({9, 9, 1, 2, 5, 9, 9, 3}), "sent moved back, a rest at the end");
    Check(Times({3, 2, 1}), "reversed");
    // The expected order is 0xFFFFFFF0, 0xFFFFFFFF, 2, 5.
    Check(Times({0xFFFFFFF0u, 5, 0xFFFFFFFFu, 2}), "across the wrap");
    uint32_t uState = 99;
    // A fixed start value gives the same lists on every run, so a failure can be repeated. The
    // shift drops the low bits, which in a generator of this kind repeat after short periods.
    auto Next = [&uState] {
        uState = uState * 1664525u + 1013904223u;
        return uState >> 8;
    };
    for (uint32_t nSize : {40u, 300u, 1000u})
    {
        // A packet's list: unsent entries, then sent ones due later, with a
        // few just sent in front and a few new ones behind.
        std::vector<Frag> frags;
        // For nSize 40 this gives three entries at 1004, twenty cycling through 990 to 992, twenty
        // at 1002 and 1003, and two at 1000. The front entries have to travel far back and the
        // last two forward.
        for (uint32_t i = 0; i < 3; ++i)
            frags.push_back({0, 0, 1000 + 4, 1});
        for (uint32_t i = 0; i < nSize; ++i)
            frags.push_back({0, 0, i < nSize / 2 ? 990 + i % 3 : 1000 + (i * 4) / nSize, 0});
        for (uint32_t i = 0; i < 2; ++i)
            frags.push_back({0, 0, 1000, 0});
        Check(frags, "packet list");
        // Long runs on both sides, and lists of many short runs.
        std::vector<Frag> halves;
        // For nSize 40 the times are 0, 2, up to 38, then 1, 3, up to 39. Merging the two runs has
        // to switch sides at every entry. The formula needs an even nSize to give exactly two
        // runs.
        for (uint32_t i = 0; i < nSize; ++i)
            halves.push_back({0, 0, (i % (nSize / 2)) * 2 + i / (nSize / 2), 0});
        Check(halves, "two long runs");
        std::vector<Frag> shuffled;
        // Fifty possible times for up to 1000 entries make many ties, which is where an unstable
        // sort would show.
        for (uint32_t i = 0; i < nSize; ++i)
            shuffled.push_back({0, 0, 1000 + Next() % 50, 0});
        Check(shuffled, "shuffled with equal times");
    }
}

TEST(SocketTarg, PositionsStopBeforeTheyWrap)
{
    {
        // The cipher position: no key stream is used twice.
        Pair p;
        // The position starts 8 short of the 32-bit wrap, so the next data packet would run past
        // the end. The socket shuts down in the pump instead of starting over at 0.
        p.a->SetSendCounterForTest(0xFFFFFFF8u);
        ASSERT_TRUE(p.Connect());
        p.clock.Advance(25);
        p.a->Pump();
        EXPECT_EQ(p.a->GetResult(), kResult_SocketShutdown);
    }
    {
        // A stream position.
        Pair p;
        p.a->SetStreamPositionsForTest(0xFFFFFFF0u, 0);
        ASSERT_TRUE(p.Connect());
        uint8_t *h1, *s1, *h2, *s2;
        p.a->GetSendFreeParts(&h1, &s1, &h2, &s2);
        // 0xFFFFFFF0 + 15 is 0xFFFFFFFF, the last position that fits. One byte more would wrap to
        // 0, so that write is refused and the socket shuts down.
        EXPECT_TRUE(p.a->WriteDone(15));
        EXPECT_FALSE(p.a->WriteDone(1));
        EXPECT_EQ(p.a->GetResult(), kResult_SocketShutdown);
    }
}

TEST(SocketTarg, MissingOrFailingWindowSizesRefuseTheSocket)
{
    // The first override names a setting without giving it a value, which makes it missing; the
    // other three give values that are refused.
    for (const char* pszOverride : {"ib_send_window_size;", "ib_recv_window_size = 8;", "socket_packet_size = 100;",
                                    "sb_recv_window_size = 0;"})
    {
        // Has to stand before the Pair, because the sizes are checked while the sockets are set
        // up, before any pump.
        AssertCatcher asserts;
        Pair p(pszOverride);
        EXPECT_EQ(p.a->GetResult(), kResult_ConfabWindowSize) << pszOverride;
        EXPECT_GE(asserts.Count(), 1u);
        // Nothing is sent or taken.
        p.a->Pump();
        p.a->Receive(Datagram{{0, 1, 2, 3, 4, 5}, {}});
        EXPECT_TRUE(p.a->m_Out.empty());
    }
    {
        // Missing delays: reported, then sent at the next pump.
        AssertCatcher asserts;
        Pair p("socket_sync_delay;");
        p.a->Pump();
        EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Qorres)"));
        // The clock has not moved since the first pump, so the sync no longer waits for a delay.
        p.a->Pump();
        EXPECT_EQ(p.a->m_Out.size(), 1u);
    }
}

namespace
{
// A sync packet as a peer would send it.
Datagram Sync(uint64_t uConfab, uint64_t uDevice, uint64_t uSocket, const XCryptNumber& e, const XCryptNumber& n,
              uint8_t uInSync = 0)
{
    // The fields must be written in this order: kind byte 0, three 64-bit codes, a flag byte, the
    // exponent and modulus, and the check last. Because the check is always appended, a bad sync
    // built here is refused for its fields.
    return Datagram{Bytes().U8(0).U64(uConfab).U64(uDevice).U64(uSocket).U8(uInSync).Number(e).Number(n).Check().v, {}};
}

void PublicOf(IXCryptPriKey* pKey, XCryptNumber* pE, XCryptNumber* pN)
{
    pKey->GetPublicKey()->GetExponent(pE);
    pKey->GetPublicKey()->GetModulus(pN);
}

// The words are copied unchanged, so a test can build numbers of a chosen length or with a zero
// word, which a real key would not give.
XCryptNumber Words(std::vector<uint32_t> words)
{
    XCryptNumber n;
    uint32_t* p = nullptr;
    XCryptNumber::Allocate(static_cast<uint32_t>(words.size()), &p, &n);
    std::copy(words.begin(), words.end(), p);
    return n;
}
} // namespace

TEST(SocketHandshake, LoopbackCompletesWithItselfAndDeciphersWhatItSent)
{
    Clock clock;
    Settings settings;
    StartCiphers();
    Handle<LooperTarg> looper(new LooperTarg);
    EXPECT_TRUE(looper->IsKindOf(kClassId_Looper));
    EXPECT_FALSE(looper->IsKindOf(kClassId_Socket));
    looper->Init(KeyPair(0), settings.pDatum, 0x77, 0x55);
    for (int i = 0; i < 100 && looper->GetResult() == kResult_Pending; ++i)
    {
        looper->Pump();
        clock.Advance(10);
    }
    ASSERT_EQ(looper->GetResult(), kResult_Running);
    EXPECT_EQ(looper->GetThatDeviceCode(), 0x77u);
    // The looper is its own peer, so the two socket codes are equal, whereas two joined sockets
    // must have different ones.
    EXPECT_EQ(looper->GetThatSocketCode(), looper->GetThisSocketCode());
    const std::vector<uint8_t> bytes = Counting(2500, 9);
    WriteStream(*looper, bytes);
    // There is no early exit here: the later rounds also bring back the acknowledgements that
    // empty the send window.
    for (int i = 0; i < 10; ++i)
    {
        clock.Advance(25);
        looper->Pump();
    }
    EXPECT_EQ(Readable(*looper), bytes);
    EXPECT_EQ(SendUsed(*looper), 0u);
}

TEST(SocketHandshake, LockBeforeTheSyncIsIgnoredAndSentAgain)
{
    Pair p;
    // a's first sync reaches b; b's reply sync is held back.
    for (int i = 0; i < 10 && p.a->m_Out.empty(); ++i)
    {
        p.a->Pump();
        p.clock.Advance(10);
    }
    ASSERT_EQ(p.a->m_Out.size(), 1u);
    p.b->Receive(p.a->m_Out.front());
    p.a->m_Out.clear();
    EXPECT_TRUE(p.b->IsInSync());
    p.b->Pump();
    Datagram bSync, bLock;
    // Kind 0 is the sync; the other packet b sends at this stage is its lock. A later packet of
    // the same kind replaces an earlier one.
    for (const Datagram& d : p.b->m_Out)
        (d.part1[0] == 0 ? bSync : bLock) = d;
    ASSERT_FALSE(bLock.part1.empty()) << "the lock goes at the next pump";
    p.b->m_Out.clear();
    // The lock before b's sync: ignored.
    p.a->Receive(bLock);
    EXPECT_FALSE(p.a->IsInLock());
    EXPECT_FALSE(p.a->IsInSync());
    // b's sync arrives; b's lock goes again after socket_lock_delay.
    p.clock.Advance(60);
    p.b->Pump();
    for (const Datagram& d : p.b->m_Out)
        if (d.part1[0] == 0)
            bSync = d;
    p.b->m_Out.clear();
    ASSERT_FALSE(bSync.part1.empty());
    p.a->Receive(bSync);
    EXPECT_TRUE(p.a->IsInSync());
    p.b->Pump();
    EXPECT_TRUE(p.b->m_Out.empty()) << "not before the delay";
    p.clock.Advance(1);
    p.b->Pump();
    ASSERT_EQ(p.b->m_Out.size(), 1u);
    EXPECT_EQ(p.b->m_Out.front().part1[0], kSocketKind_Lock);
    p.a->Receive(p.b->m_Out.front());
    EXPECT_TRUE(p.a->IsInLock());
}

TEST(SocketHandshake, KeyBlockByteForByte)
{
    Pair p;
    // b's sync reaches a; a's lock is opened with b's private key.
    XCryptNumber e, n;
    PublicOf(KeyPair(1), &e, &n);
    p.a->Receive(Sync(0xC0FFEE, 0xB2, 0x1234, e, n));
    ASSERT_TRUE(p.a->IsInSync());
    p.a->Pump();
    Datagram lock;
    for (const Datagram& d : p.a->m_Out)
        if (d.part1[0] == 1)
            lock = d;
    ASSERT_FALSE(lock.part1.empty());
    XBoundedReader r(lock.part1.data() + 1, static_cast<uint32_t>(lock.part1.size() - 1));
    const uint32_t uWords = r.U32();
    // Bounds the count read from the packet before it sizes the vector; 17 words is the length of
    // the key block.
    ASSERT_LE(uWords, 17u);
    std::vector<uint32_t> words(uWords);
    for (uint32_t& w : words)
        w = r.U32();
    EXPECT_EQ(r.U8(), 0u) << "a has no lock of b yet";
    // What remains is the 4-byte check, so the lock has no further fields.
    EXPECT_EQ(r.Remaining(), 4u);
    XCryptNumber block;
    ASSERT_TRUE(XSUCCEEDED(KeyPair(1)->Decrypt(Words(words), &block)));
    uint8_t bytes[68] = {};
    // Unpacks the words with the least significant byte first: 17 words of 4 bytes fill the
    // 68-byte array.
    for (uint32_t i = 0; i < block.GetLength(); ++i)
        for (uint32_t k = 0; k < 4; ++k)
            bytes[i * 4 + k] = static_cast<uint8_t>(block.GetData()[i] >> (8 * k));
    EXPECT_EQ(block.GetLength(), 17u);
    // The block is the 32-byte key of a, the SHA-256 digest of that key in bytes 32 to 63, three
    // zero bytes and the marker in byte 67. A change to this layout has to be made on the sending
    // and the opening side together.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 32), std::vector<uint8_t>(KeyOfA(), KeyOfA() + 32));
    uint8_t digest[32];
    XSha256 sha;
    sha.Hash(KeyOfA(), 32, digest);
    EXPECT_EQ(std::vector<uint8_t>(bytes + 32, bytes + 64), std::vector<uint8_t>(digest, digest + 32));
    EXPECT_EQ(bytes[64], 0);
    EXPECT_EQ(bytes[65], 0);
    EXPECT_EQ(bytes[66], 0);
    EXPECT_EQ(bytes[67], SocketTarg::kKeyBlockMarker);
}

TEST(SocketHandshake, SyncsAndLocksThatAreIgnored)
{
    XCryptNumber e, n;
    PublicOf(KeyPair(1), &e, &n);
    XCryptNumber e16, n16;
    // A 512-bit modulus has 16 words, one fewer than the 17 of the other keys.
    PublicOf(KeyPair(2, 512), &e16, &n16);
    std::vector<uint32_t> longWords(n.GetData(), n.GetData() + 17);
    // An 18th word puts the number one past the 17 that are accepted. It serves both as an
    // oversized modulus and as an exponent longer than its modulus.
    longWords.push_back(1);
    const XCryptNumber n18 = Words(longWords);
    struct Case
    {
        const char* pszName;
        Datagram sync;
        bool bAccepted;
    };
    // Most cases change one thing in the well-formed sync, so a refusal points to that field. The
    // truncated one announces 17 exponent words and then ends with its check.
    const Case cases[] = {
        {"well formed", Sync(0xC0FFEE, 0xB2, 0x99, e, n), true},
        {"another session", Sync(0xC0FFEF, 0xB2, 0x99, e, n), false},
        {"no device", Sync(0xC0FFEE, 0, 0x99, e, n), false},
        {"no socket code", Sync(0xC0FFEE, 0xB2, 0, e, n), false},
        {"short key", Sync(0xC0FFEE, 0xB2, 0x99, e16, n16), false},
        {"oversized key", Sync(0xC0FFEE, 0xB2, 0x99, e, n18), false},
        {"exponent longer than the modulus", Sync(0xC0FFEE, 0xB2, 0x99, n18, n), false},
        {"truncated", Datagram{Bytes().U8(0).U64(0xC0FFEE).U64(0xB2).U64(0x99).U8(0).U32(17).Check().v, {}}, false},
    };
    for (const Case& c : cases)
    {
        Pair p;
        p.a->Receive(c.sync);
        EXPECT_EQ(p.a->IsInSync(), c.bAccepted) << c.pszName;
    }
    {
        // A new socket code from a known device: the first stays.
        Pair p;
        p.a->Receive(Sync(0xC0FFEE, 0xB2, 0x99, e, n));
        p.a->Receive(Sync(0xC0FFEE, 0xB2, 0x98, e, n));
        EXPECT_EQ(p.a->GetThatSocketCode(), 0x99u);
        // A sync from another device does not replace the peer either: the first accepted one
        // fixes both device and socket code.
        p.a->Receive(Sync(0xC0FFEE, 0xB3, 0x99, e, n));
        EXPECT_EQ(p.a->GetThatDeviceCode(), 0xB2u);
    }
    {
        // Locks that do not open to a well-formed block.
        Pair p;
        // The sync has to be accepted first; otherwise the locks would be ignored for coming too
        // early, whatever they contain.
        p.a->Receive(Sync(0xC0FFEE, 0xB2, 0x99, e, n));
        XCryptNumber own;
        KeyPair(0)->GetModulus(&own);
        // A small number that opens to no proper block, then a's own modulus, which is too large
        // because a cipher value must be below it, then a count of 18 words where 17 is the limit,
        // and last a two-word number that ends in a zero word.
        const Datagram locks[] = {
            Datagram{Bytes().U8(1).Number(Words({12345})).U8(0).Check().v, {}},
            Datagram{Bytes().U8(1).Number(own).U8(0).Check().v, {}},
            Datagram{Bytes().U8(1).U32(18).Check().v, {}},
            Datagram{Bytes().U8(1).Number(Words({5, 0})).U8(0).Check().v, {}},
        };
        for (const Datagram& d : locks)
            p.a->Receive(d);
        EXPECT_FALSE(p.a->IsInLock());
    }
}

TEST(SocketHandshake, RestartedPeersOldSocketTimesOut)
{
    Pair p;
    ASSERT_TRUE(p.Connect());
    // The peer device starts again with a new socket.
    Handle<PipeSocket> again(new PipeSocket);
    // A new start makes a new key pair.
    again->Init(KeyPair(3), p.settings.pDatum, 0xB2, 0xC0FFEE);
    // 600 rounds of 10 make 6000, enough to pass the 5000 of silence after which a times out.
    for (int i = 0; i < 600 && p.a->GetResult() == kResult_Running; ++i)
    {
        p.a->Pump();
        again->Pump();
        for (const Datagram& d : again->m_Out)
            p.a->Receive(d);
        for (const Datagram& d : p.a->m_Out)
            again->Receive(d);
        again->m_Out.clear();
        p.a->m_Out.clear();
        p.clock.Advance(10);
    }
    EXPECT_EQ(p.a->GetResult(), kResult_SocketTimedOut);
    // The new socket does not reach Running against the old one, so the restarted device needs a
    // new socket on the other side too.
    EXPECT_NE(again->GetResult(), kResult_Running);
}
