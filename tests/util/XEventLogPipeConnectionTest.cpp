/*
 * Plays the viewer at the far end of the event log's local socket and checks the bytes that arrive
 * there. The fixture registers four event names, opens a connection, joins it as a client and
 * collects what was sent. ParsePackets then splits those bytes into packets and records using only
 * the wire layout, so a mistake in the sender cannot be hidden by shared code. The tests cover
 * when names are sent, when packets go out, what is dropped and which socket names are refused.
 * Configuration tables must be set before the connection is constructed.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/XEventLogPipeConnection.h"
#include "xbase/XConfigDb.h"
#include "xbase/XEventLog.h"

namespace
{
// What a viewer reads, taken apart without the sender's code: packets of
// records, names resolved in the order they were defined.
struct Record
{
    // A name record carries no id: the n-th name received, counting from 0, belongs to id n. uId
    // is therefore filled only for events.
    bool bName = false;
    uint32_t uId = 0;
    std::string strBytes;
};
struct Packet
{
    // Kept as sent, apart from the records really found, so that the tests can compare the two.
    uint32_t uDeclaredCount = 0;
    std::vector<Record> records;
};

// Reads n bytes, at most 4, lowest first: 2C 01 gives 0x012C, or 300. The caller checks that the
// bytes are there. The cast to uint8_t stops a signed char such as 0xFF from spreading ones into
// the higher bits.
uint32_t ReadLE(const std::string& s, size_t at, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// Splits the byte stream into packets; false when it does not parse.
bool ParsePackets(const std::string& s, std::vector<Packet>* pPackets)
{
    size_t at = 0;
    while (at < s.size())
    {
        // The smallest packet is 8 bytes, a length and a record count of 4 bytes each.
        if (s.size() - at < 8)
            return false;
        // The length leaves out its own 4 bytes but includes the count, so it is at least 4. In
        // the first test the names take 27 bytes and the events 7 and 4; with the count that makes
        // 42, and the whole packet is 46 bytes.
        uint32_t uFollowing = ReadLE(s, at, 4);
        if (uFollowing < 4 || s.size() - at - 4 < uFollowing)
            return false;
        Packet packet;
        packet.uDeclaredCount = ReadLE(s, at + 4, 4);
        size_t p = at + 8, end = at + 4 + uFollowing;
        while (p < end)
        {
            Record r;
            // Two FF bytes where an event has its id mark a name, followed by one length byte and
            // the text. An event is a 2-byte id, a 2-byte size and the data.
            if (end - p >= 3 && static_cast<uint8_t>(s[p]) == 0xFF && static_cast<uint8_t>(s[p + 1]) == 0xFF)
            {
                r.bName = true;
                size_t n = static_cast<uint8_t>(s[p + 2]);
                // Compared as what is left rather than as p + 3 + n, and against the packet's end,
                // so a record cannot run on into the next packet.
                if (end - p - 3 < n)
                    return false;
                r.strBytes = s.substr(p + 3, n);
                p += 3 + n;
            }
            else
            {
                if (end - p < 4)
                    return false;
                r.uId = ReadLE(s, p, 2);
                size_t n = ReadLE(s, p + 2, 2);
                if (end - p - 4 < n)
                    return false;
                r.strBytes = s.substr(p + 4, n);
                p += 4 + n;
            }
            packet.records.push_back(r);
        }
        pPackets->push_back(packet);
        at = end;
    }
    return true;
}

class EventLogPipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XEventLog::ResetForTest();
        // The order matters: the tests count on Zero having id 0 and Three id 3.
        for (const char* pszName : {"Zero", "One", "Two", "Three"})
            XEventLog::RegisterEvent(pszName);
        // The process id keeps test processes that run at the same time off each other's socket.
        m_strName = "qor-events-" + std::to_string(getpid());
    }
    void TearDown() override
    {
        if (m_nViewer >= 0)
            close(m_nViewer);
        // A table set by one test must not reach the next.
        XConfigDb::SetTable(nullptr);
        XEventLog::ResetForTest();
    }

    void OpenAndConnect(XEventLogPipeConnection& connection)
    {
        ASSERT_EQ(connection.Open(m_strName.c_str(), false), S_OK);
        char szPath[108];
        ASSERT_TRUE(XEventLogPipeConnection::MakeSocketPath(m_strName.c_str(), szPath));
        struct stat st{};
        ASSERT_EQ(stat(szPath, &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // Only the owner may read or write the socket.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        m_nViewer = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // szPath has the 108 bytes that Linux gives sun_path, so the copy fits.
        std::strcpy(addr.sun_path, szPath);
        ASSERT_EQ(connect(m_nViewer, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(XEventLog::GetCallback(), static_cast<IXLogEventCallback*>(&connection));
    }

    std::string ReadAll()
    {
        std::string s;
        char a[4096];
        pollfd fd{m_nViewer, POLLIN, 0};
        // Ends after 100 ms without data, which is how a read finishes while the sender is still
        // open. Once the sender has closed, recv gives 0 after the last byte and the loop stops at
        // once.
        while (poll(&fd, 1, 100) > 0)
        {
            ssize_t n = recv(m_nViewer, a, sizeof(a), MSG_DONTWAIT);
            if (n <= 0)
                break;
            s.append(a, static_cast<size_t>(n));
        }
        return s;
    }

    std::string m_strName;
    int m_nViewer = -1;
};
} // namespace

TEST_F(EventLogPipeTest, FirstUseOfAnIdSendsEveryNameUpToItAndClosingSendsWhatIsPending)
{
    XEventLogPipeConnection connection;
    OpenAndConnect(connection);
    // Id 3 comes first on purpose: since names carry no id, Zero, One and Two must be sent before
    // Three. That gives four names and two events, six records.
    connection.OnLogEvent(3, "abc", 3);
    connection.OnLogEvent(1, nullptr, 0);
    EXPECT_EQ(connection.Close(), S_OK);
    EXPECT_EQ(XEventLog::GetCallback(), nullptr);
    // Closing again is no error but returns 1, the value of S_FALSE.
    EXPECT_EQ(connection.Close(), 1);

    std::vector<Packet> packets;
    ASSERT_TRUE(ParsePackets(ReadAll(), &packets));
    ASSERT_EQ(packets.size(), 1u);
    const Packet& p = packets[0];
    ASSERT_EQ(p.records.size(), 6u);
    EXPECT_EQ(p.uDeclaredCount, 6u);
    const char* apszNames[] = {"Zero", "One", "Two", "Three"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(p.records[i].bName);
        EXPECT_EQ(p.records[i].strBytes, apszNames[i]);
    }
    EXPECT_EQ(p.records[4].uId, 3u);
    EXPECT_EQ(p.records[4].strBytes, "abc");
    EXPECT_EQ(p.records[5].uId, 1u); // no name again; a 4-byte record
    EXPECT_EQ(p.records[5].strBytes, "");
}

TEST_F(EventLogPipeTest, WithAPacketSizeOfOneEveryRecordTravelsAlone)
{
    const XConfigEntry aTable[] = {{"QOR.EventLog.Pipe.MaxPacketSize", "1"}, {nullptr, nullptr}};
    XConfigDb::SetTable(aTable);
    XEventLogPipeConnection connection;
    // The limit is already in force before Open. No record is as small as one byte, so each one
    // fills a packet by itself.
    EXPECT_EQ(connection.GetMaxPacketSize(), 1u);
    OpenAndConnect(connection);
    connection.OnLogEvent(0, "x", 1);
    connection.OnLogEvent(0, "y", 1);
    // Nothing has closed or flushed the connection here; the records must have gone out as they
    // were logged.
    std::vector<Packet> packets;
    ASSERT_TRUE(ParsePackets(ReadAll(), &packets));
    ASSERT_EQ(packets.size(), 3u); // name, event, event
    for (const Packet& p : packets)
    {
        EXPECT_EQ(p.records.size(), 1u);
        EXPECT_EQ(p.uDeclaredCount, 1u);
    }
    EXPECT_EQ(packets[2].records[0].strBytes, "y");
}

TEST_F(EventLogPipeTest, OversizedEventsAreDroppedAndTheEndOfTheLogOnlyFlushes)
{
    const XConfigEntry aTable[] = {{"QOR.EventLog.Pipe.BufferSize", "600"}, {nullptr, nullptr}};
    XConfigDb::SetTable(aTable);
    XEventLogPipeConnection connection;
    OpenAndConnect(connection);
    connection.OnLogEvent(0, "a", 1);
    // The data alone is as large as the 600-byte buffer, and the 4-byte record header takes it
    // past that.
    std::string strBig(600, 'b');
    connection.OnLogEvent(0, strBig.data(), static_cast<uint32_t>(strBig.size()));
    // The end signal sends the waiting packet and adds no record of its own: only the name Zero
    // and the event "a" arrive.
    connection.OnLogEvent(kEventLogEndSignal, nullptr, kEventLogEndSignalSize);
    std::vector<Packet> packets;
    ASSERT_TRUE(ParsePackets(ReadAll(), &packets));
    ASSERT_EQ(packets.size(), 1u);
    // The count matches the records the packet holds.
    EXPECT_EQ(packets[0].uDeclaredCount, 2u);
    ASSERT_EQ(packets[0].records.size(), 2u);
    EXPECT_EQ(packets[0].records[1].strBytes, "a");
}

TEST_F(EventLogPipeTest, NamesMustBePlainFileNamesAndNoViewerMeansNoPackets)
{
    char szPath[108];
    for (const char* pszBad : {"", "a/b", "..", "../x"})
        EXPECT_FALSE(XEventLogPipeConnection::MakeSocketPath(pszBad, szPath)) << pszBad;
    EXPECT_FALSE(XEventLogPipeConnection::MakeSocketPath(std::string(81, 'n').c_str(), szPath));
    XEventLogPipeConnection connection;
    // A refused name leaves the object usable, as the same connection opens with a good name next.
    EXPECT_EQ(connection.Open("a/b", false), E_FAIL);
    ASSERT_EQ(connection.Open(m_strName.c_str(), false), S_OK);
    EXPECT_FALSE(connection.IsConnected());
    connection.OnLogEvent(0, "lost", 4); // nobody listens: dropped
    EXPECT_EQ(connection.Close(), S_OK);
}
