/*
 * Runs the profile stream against a real loopback client and checks the bytes that arrive. The
 * fixture listens, connects a client and calls Serve until the stream holds the connection. A test
 * then sends four-byte frame counts with Send and runs frames with Pass, whose closing Serve call
 * lets the stream read a waiting command and deal with the finished frame. Serve runs on the
 * test's own thread, so a command takes effect in the pass after it was sent. TakePacket splits
 * what the client received back into names, brackets and markers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/XIp4Address.h"
#include "net/XTcpConnection.h"
#include "support/LoopbackClient.h"
#include "xapp/XProfileStream.h"
#include "xbase/XFrameProfiler.h"

namespace
{
// A packet taken apart without the sender's code.
struct Parsed
{
    // uLength counts the whole packet, including its 20 header bytes.
    uint32_t uLength = 0, uDuration = 0;
    std::vector<std::pair<uint16_t, std::string>> names;
    struct Bracket
    {
        uint32_t uStart, uEnd;
        uint8_t uDepth;
        uint16_t uId;
    };
    std::vector<Bracket> brackets;
    std::vector<std::pair<uint32_t, uint16_t>> markers;
};

// Builds a number from up to four bytes, lowest first: hex 14 00 00 00 gives 20. The cast to
// uint8_t keeps bytes from 0x80 up from sign-extending into the higher bits. The caller must keep
// at + n within the text.
uint32_t ReadLE(const std::string& s, size_t at, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// Takes packets off the front of the text; false when none is whole.
bool TakePacket(std::string& s, Parsed* p)
{
    // The length can only be read once four bytes are there, so that test comes first. An
    // incomplete packet leaves the text and p unchanged, and the caller can try again with more
    // bytes.
    if (s.size() < 4 || s.size() < ReadLE(s, 0, 4))
        return false;
    p->uLength = ReadLE(s, 0, 4);
    p->uDuration = ReadLE(s, 4, 4);
    // The header counts brackets, markers, then names, but the records follow as names, brackets,
    // markers.
    uint32_t b = ReadLE(s, 8, 4), m = ReadLE(s, 12, 4), n = ReadLE(s, 16, 4);
    size_t at = 20;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint16_t uId = static_cast<uint16_t>(ReadLE(s, at, 2));
        // Construction from a C string stops at the terminator, so the step below adds one byte
        // for it: "Update" takes 2 + 6 + 1 = 9 bytes.
        std::string strName(s.c_str() + at + 2);
        p->names.emplace_back(uId, strName);
        at += 2 + strName.size() + 1;
    }
    for (uint32_t i = 0; i < b; ++i, at += 11)
        p->brackets.push_back({ReadLE(s, at, 4), ReadLE(s, at + 4, 4), static_cast<uint8_t>(ReadLE(s, at + 8, 1)),
                               static_cast<uint16_t>(ReadLE(s, at + 9, 2))});
    for (uint32_t i = 0; i < m; ++i, at += 6)
        p->markers.emplace_back(ReadLE(s, at, 4), static_cast<uint16_t>(ReadLE(s, at + 4, 2)));
    // The records must fill the stated length exactly. A frame from Pass gives 20 + 9 + 7 for the
    // names, 2 * 11 for the brackets and 6 for the marker, 64 in all.
    EXPECT_EQ(at, p->uLength);
    s.erase(0, p->uLength);
    return true;
}

std::string Command(int32_t n)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &n, 4);
    return s;
}

class XProfileStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(XFrameProfiler::GetInstance(), nullptr);
        m_pProfiler = new XFrameProfiler();
        // Starts switched off, so that profiling found enabled later was turned on by a command.
        m_pProfiler->EnableProfiling(false);
        XTcpConnection* pListener = XTcpConnection::New();
        XIp4Address* pAddress = XIp4Address::New();
        // Port 0 lets the system choose a free port, which is read back after Listen for the
        // client to use.
        pAddress->SetFromString("127.0.0.1:0");
        ASSERT_EQ(pListener->Listen(pAddress), S_OK);
        m_uPort = pListener->GetAddress()->GetPort();
        m_Stream.SetListener(pListener);
        pListener->Release();
        pAddress->Release();
        ASSERT_TRUE(m_Client.Connect(m_uPort));
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_Stream.GetConnection() && std::chrono::steady_clock::now() < stop)
        {
            m_Stream.Serve(m_pProfiler);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(m_Stream.GetConnection(), nullptr);
    }
    // The stream and client are members, so they are destroyed after the profiler is gone.
    void TearDown() override { delete m_pProfiler; }

    // One main-loop pass: a frame with two brackets of one name and a marker.
    void Pass()
    {
        m_pProfiler->StartFrame();
        m_pProfiler->StartBracket("Update");
        m_pProfiler->AddEvent("Mark");
        m_pProfiler->EndBracket("Update");
        m_pProfiler->StartBracket("Update");
        m_pProfiler->EndBracket("Update");
        m_pProfiler->EndFrame();
        m_Stream.Serve(m_pProfiler);
    }

    // Sends a command and waits until its four bytes stand in the stream's
    // connection, so the next pass reads it however loaded the machine is.
    void Send(int32_t n)
    {
        IXConnection* pConnection = m_Stream.GetConnection();
        ASSERT_NE(pConnection, nullptr);
        // Counts from what is already waiting, since unread bytes would otherwise pass for the new
        // command. Nothing calls Serve during the wait, so the number cannot shrink.
        const uint32_t uBefore = pConnection->GetAvailable();
        m_Client.Send(Command(n));
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pConnection->GetAvailable() < uBefore + 4 && std::chrono::steady_clock::now() < stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(pConnection->GetAvailable(), uBefore + 4) << "the command never arrived";
    }

    XFrameProfiler* m_pProfiler = nullptr;
    XProfileStream m_Stream;
    LoopbackClient m_Client;
    uint16_t m_uPort = 0;
};
} // namespace

TEST(XProfileStreamHashTest, HashAndEmptyFrame)
{
    EXPECT_EQ(XProfileStream::HashName(""), 5381u);
    // One step multiplies by 33 and then XORs the character: 177573 ^ 97 = 177604.
    EXPECT_EQ(XProfileStream::HashName("a"), (5381u * 33u) ^ 'a');
    XFrameProfiler profiler;
    profiler.StartFrame();
    profiler.EndFrame();
    std::vector<uint8_t> packet;
    ASSERT_TRUE(XProfileStream::BuildPacket(profiler, &packet));
    ASSERT_EQ(packet.size(), 20u);
    EXPECT_EQ(packet[0], 20);
    // Bytes 4 to 7 are skipped because they hold the measured duration, which varies; the rest are
    // the three counts.
    for (size_t i = 8; i < 20; ++i)
        EXPECT_EQ(packet[i], 0) << i;
}

TEST_F(XProfileStreamTest, ACountRecordsExactlyThatManyFramesThenDisablesProfiling)
{
    Send(3);
    Pass(); // reads the command and turns profiling on: nothing recorded yet
    EXPECT_TRUE(m_pProfiler->IsProfilingEnabled());
    EXPECT_EQ(m_Stream.GetFramesToSend(), 3);
    // The first three passes use up the count; the other two would show a frame sent too many.
    for (int i = 0; i < 5; ++i)
        Pass();
    EXPECT_FALSE(m_pProfiler->IsProfilingEnabled());
    EXPECT_EQ(m_Stream.GetFramesToSend(), 0);

    // Read until the three packets stand whole (or a minute has gone).
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto WholePackets = [&] {
        std::string rest = m_Client.Received();
        int n = 0;
        Parsed q;
        // TakePacket appends to the vectors, so each packet needs a fresh Parsed. The parsing eats
        // a copy, leaving the client's text whole for the checks below.
        while (TakePacket(rest, &(q = Parsed())))
            ++n;
        return n;
    };
    while (WholePackets() < 3 && std::chrono::steady_clock::now() < stop)
        m_Client.ReadFor(5);
    m_Client.ReadFor(5); // and nothing after them
    std::string s = m_Client.Received();
    int nPackets = 0;
    Parsed p;
    while (TakePacket(s, &(p = Parsed())))
    {
        ++nPackets;
        // One name record, two bracket records with its id, one marker.
        ASSERT_EQ(p.names.size(), 2u);
        EXPECT_EQ(p.names[0].second, "Update");
        EXPECT_EQ(p.names[1].second, "Mark");
        ASSERT_EQ(p.brackets.size(), 2u);
        EXPECT_EQ(p.brackets[0].uId, p.names[0].first);
        EXPECT_EQ(p.brackets[1].uId, p.names[0].first);
        EXPECT_LE(p.brackets[0].uStart, p.brackets[0].uEnd);
        ASSERT_EQ(p.markers.size(), 1u);
        EXPECT_EQ(p.markers[0].second, p.names[1].first);
    }
    EXPECT_EQ(nPackets, 3);
    EXPECT_TRUE(s.empty());
}

TEST_F(XProfileStreamTest, UnlimitedRecordingRunsUntilStoppedAndALostClientStopsIt)
{
    Send(-1);
    Pass();
    // Had the 5 been obeyed, the count would no longer read -1 after the four passes.
    Send(5); // ignored while recording without limit
    for (int i = 0; i < 4; ++i)
        Pass();
    EXPECT_EQ(m_Stream.GetFramesToSend(), -1);
    Send(0);
    Pass();
    EXPECT_EQ(m_Stream.GetFramesToSend(), 0);
    EXPECT_FALSE(m_pProfiler->IsProfilingEnabled());

    Send(-1);
    Pass();
    EXPECT_EQ(m_Stream.GetFramesToSend(), -1);
    EXPECT_TRUE(m_pProfiler->IsProfilingEnabled());
    m_Client.Close();
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The stream can notice the closed connection only while it is served, so the wait has to keep
    // running passes.
    while (m_Stream.GetFramesToSend() != 0 && std::chrono::steady_clock::now() < stop)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Pass();
    }
    EXPECT_EQ(m_Stream.GetFramesToSend(), 0);
    EXPECT_FALSE(m_pProfiler->IsProfilingEnabled());
}
