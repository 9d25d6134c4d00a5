/*
 * Exercises a client connection that speaks the Redis wire protocol, against a real service
 * started by the test and, in one test, also against a thread that answers with broken replies.
 * Commands are queued with a callback that completes inside Pump, while a synchronous call waits
 * for its own reply and hands it back. PumpUntil turns the first kind into something a test can
 * wait for with a time limit. A null reply means that the command ended without an answer, which
 * is how a lost connection shows itself to the caller.
 */
#include "platform/online/XServiceConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/online/XServiceLog.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"

namespace
{
// Pumps until the condition holds or the time runs out.
bool PumpUntil(XServiceConnection& connection, const std::function<bool()>& done, uint32_t uMs = 5000)
{
    // The steady clock keeps the limit right even if the system's time is set while the test
    // waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(uMs);
    // The condition is tested before the clock, so a condition met by the last pump counts even
    // when the time has run out meanwhile. One that already holds returns true without pumping at
    // all.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        connection.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The marker keeps a missing reply apart from a reply whose text is empty, which would otherwise
// both give an empty string.
std::string TextOf(const XServiceReply* pReply)
{
    return pReply ? std::string(pReply->Text()) : std::string("<none>");
}

// A service of no use: it answers the connection's set-up, then sends the
// payload in answer to the next command, as much of it as the client takes.
class HostileService
{
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns: the kernel queues it until Serve accepts. With bThenStall the
    // socket stays open and silent after the payload, otherwise it is closed at once.
    HostileService(const std::string& payload, bool bThenStall) : m_Payload(payload), m_bStall(bThenStall)
    {
        m_Path = m_Dir.File("hostile.sock");
        // The close-on-exec flag keeps a program started by the test process from inheriting the
        // listening socket.
        m_Listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The structure is zeroed and one byte is held back, so the path ends in a zero whatever
        // its length.
        std::strncpy(addr.sun_path, m_Path.c_str(), sizeof(addr.sun_path) - 1);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(m_Listen, 4);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~HostileService()
    {
        // The order matters: the flag ends the loops of Serve, the shutdown wakes an accept that
        // no client ever came to, and only after the join is the descriptor closed, when the
        // thread can no longer use it.
        m_bStop = true;
        shutdown(m_Listen, SHUT_RDWR);
        m_Thread.join();
        close(m_Listen);
    }
    std::string Address() const { return "unix:" + m_Path; }
    size_t Sent() const { return m_uSent.load(); }

private:
    // Runs on the service's own thread and serves a single client, then ends; a second connection
    // would wait in the queue unanswered.
    void Serve()
    {
        const int fd = accept(m_Listen, nullptr, nullptr);
        if (fd < 0)
            return;
        // Both directions time out after 100 ms. Without this a silent client could hold the
        // thread in recv or send, where it never looks at m_bStop, and the destructor would wait
        // in its join.
        timeval tv{0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        char aBuffer[4096];
        int nReads = 0;
        // Reads are counted, not commands: the first is taken for the set-up and answered with
        // PONG, the second for the command that the payload answers.
        while (!m_bStop && nReads < 2)
        {
            const ssize_t n = recv(fd, aBuffer, sizeof(aBuffer), 0);
            if (n == 0)
                break;
            // A read that timed out is not counted; it only brings the loop back to look at
            // m_bStop.
            if (n < 0)
                continue;
            ++nReads;
            if (nReads == 1)
                send(fd, "+PONG\r\n", 7, MSG_NOSIGNAL);
        }
        size_t uDone = 0;
        // Nothing is sent unless the second read came, so a client that leaves after its set-up
        // gets no payload.
        while (!m_bStop && nReads == 2 && uDone < m_Payload.size())
        {
            // MSG_NOSIGNAL turns a write to a client that has gone into an error return; the
            // default SIGPIPE would end the whole test process. The pieces of 64 KiB let the stop
            // flag and the count be looked after between sends.
            const ssize_t n = send(fd, m_Payload.data() + uDone, std::min<size_t>(65536, m_Payload.size() - uDone),
                                   MSG_NOSIGNAL);
            // The client has stopped reading and the socket is full, so the same piece is tried
            // again until there is room or the service is stopped.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                break;
            uDone += static_cast<size_t>(n);
            // Published after each piece for Sent. It counts what the kernel took, which may be
            // more than the client has read.
            m_uSent = uDone;
        }
        // Held open without a word more, or closed at once.
        while (m_bStall && !m_bStop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        close(fd);
    }

    TempDir m_Dir;
    std::string m_Path;
    std::string m_Payload;
    bool m_bStall;
    int m_Listen = -1;
    // Both atomics are shared by the test's thread and Serve: the stop flag goes in, the number of
    // bytes sent comes out.
    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_uSent{0};
    std::thread m_Thread;
};

std::string Repeat(const std::string& text, size_t uCount)
{
    std::string out;
    out.reserve(text.size() * uCount);
    for (size_t i = 0; i < uCount; ++i)
        out += text;
    return out;
}
} // namespace

TEST(XServiceConnection, TakesOnlyTheAddressesItKnows)
{
    XServiceConnection connection;
    // No service is started here, so a true result says nothing about whether anything listens at
    // the address.
    EXPECT_TRUE(connection.SetAddress("unix:/tmp/service.sock"));
    EXPECT_TRUE(connection.SetAddress("tcp:127.0.0.1:6379"));
    EXPECT_TRUE(connection.SetAddress("tcp:example.org:1"));
    // Each entry breaks one thing: no path, no host, no port, a port of 0 or above 65535, a letter
    // after the digits, an unknown scheme or none.
    for (const char* pszBad : {"", "unix:", "tcp:", "tcp:host", "tcp::6379", "tcp:host:0", "tcp:host:70000",
                               "tcp:host:12x", "udp:127.0.0.1:5", "/tmp/service.sock"})
        EXPECT_FALSE(connection.SetAddress(pszBad)) << pszBad;
}

TEST(XServiceConnection, PipelinedCommandsCompleteOnceEachInOrderAndOnlyInsidePump)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    XServiceConnection connection;
    ASSERT_TRUE(ConnectAsAdmin(connection, service));
    EXPECT_TRUE(connection.IsConnected());
    std::vector<std::string> done;
    connection.Command({"SET", "counter", "10"}, [&](const XServiceReply* p) { done.push_back(TextOf(p)); });
    // INCR answers with an integer, not text, so it is turned into a string to share one list with
    // the other replies. Starting from 10 the three give 11, 12 and 13, and the GET then reads 13.
    for (int i = 0; i < 3; ++i)
        connection.Command({"INCR", "counter"},
                           [&](const XServiceReply* p) { done.push_back(p ? std::to_string(p->nInteger) : "<none>"); });
    connection.Command({"GET", "counter"}, [&](const XServiceReply* p) { done.push_back(TextOf(p)); });
    // Sending a command must not run its callback, even if the answer were already there.
    EXPECT_TRUE(done.empty());
    // The wait ends at five or more, and one more pump follows, so a callback that ran twice would
    // show up as a surplus entry in the comparison.
    ASSERT_TRUE(PumpUntil(connection, [&] { return done.size() >= 5; }));
    connection.Pump();
    EXPECT_EQ(done, (std::vector<std::string>{"OK", "11", "12", "13", "13"}));

    // A synchronous call waits for its own reply only: an earlier command's
    // reply is kept for the next pump.
    std::string earlier;
    connection.Command({"ECHO", "first"}, [&](const XServiceReply* p) { earlier = TextOf(p); });
    XServiceReplyPtr own = connection.Call({"ECHO", "second"});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Text(), "second");
    // Replies arrive in the order of the commands, so "first" was read on the way to "second". It
    // is still undelivered because callbacks run in Pump only; the single pump below is then
    // enough.
    EXPECT_EQ(earlier, "");
    connection.Pump();
    EXPECT_EQ(earlier, "first");
}

// A synchronous call whose command is longer than the socket takes at once
// (the stored files reach 1 MiB) is sent whole and answered, not left half
// sent until its wait runs out.
TEST(XServiceConnection, ACallLongerThanTheSocketsBufferIsSentWholeAndAnswered)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    XServiceConnection connection;
    ASSERT_TRUE(ConnectAsAdmin(connection, service));
    // The longest string that the reader takes as well. The length is asked for with STRLEN, which
    // proves that every byte arrived without sending them all back.
    const std::string bytes(XServiceReader::kMaxString, 'q');
    // Repeated on one connection, so bytes left over from one long send would spoil the next
    // command.
    for (int i = 0; i < 3; ++i)
    {
        XServiceReplyPtr stored = connection.Call({"SET", "big", bytes});
        ASSERT_TRUE(stored) << "call " << i;
        EXPECT_EQ(stored->Text(), "OK");
        XServiceReplyPtr size = connection.Call({"STRLEN", "big"});
        ASSERT_TRUE(size);
        EXPECT_EQ(size->nInteger, static_cast<int64_t>(bytes.size()));
    }
}

TEST(XServiceConnection, ScriptsRunByDigestAndAreLoadedAgainWhenTheServiceForgetsThem)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    XServiceConnection connection;
    // Added before there is a connection; the number returned names the script in later calls.
    const uint32_t uShout = connection.AddScript("return ARGV[1] .. '!' .. KEYS[1]");
    ASSERT_TRUE(ConnectAsAdmin(connection, service));
    XServiceReplyPtr reply = connection.CallScript(uShout, {"k"}, {"hey"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text(), "hey!k");

    // This empties the service's script cache, so its digest is unknown at the next run. The
    // connection has to load the text again and run it, and the caller sees just the result.
    ASSERT_TRUE(connection.Call({"SCRIPT", "FLUSH"}));
    std::string async;
    connection.RunScript(uShout, {"a"}, {"ho"}, [&](const XServiceReply* p) { async = TextOf(p); });
    ASSERT_TRUE(PumpUntil(connection, [&] { return !async.empty(); }));
    EXPECT_EQ(async, "ho!a");

    // The same once more for the synchronous path, which must recover from a forgotten script too.
    ASSERT_TRUE(connection.Call({"SCRIPT", "FLUSH"}));
    reply = connection.CallScript(uShout, {"b"}, {"hi"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text(), "hi!b");
}

// Every account is a user of the service with a password of its own: the
// user and its password open it, anything else is refused, and neither the
// password nor anything of it reaches what is reported.
TEST(XServiceConnection, AuthenticatesAsItsUserWithItsPasswordAndIsRefusedOtherwise)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    const std::string aliceFile = service.KeyFile("alice");
    ASSERT_FALSE(aliceFile.empty());
    std::string alice;
    ASSERT_TRUE(XServiceConnection::ReadSecretFile(aliceFile, alice));
    EXPECT_GE(alice.size(), 32u) << "a key of random bytes";
    const std::string admin = service.AdminKey();

    struct Case
    {
        const char* pszName;
        std::string user;
        std::string password;
        bool bConnects;
    };
    const Case aCases[] = {
        {"the account with its key", "alice", alice, true},
        {"the administrator with its key", "admin", admin, true},
        {"the account with a wrong key", "alice", "wrong", false},
        {"the account with the administrator's key", "alice", admin, false},
        {"another account with this one's key", "bob", alice, false},
        {"the key without a user", "", alice, false},
        {"no key at all", "", "", false},
    };
    for (const Case& c : aCases)
    {
        // A new connection for each case, so no earlier login or error can colour the result.
        XServiceConnection connection;
        ASSERT_TRUE(connection.SetAddress(service.Address()));
        connection.SetUser(c.user);
        connection.SetPassword(c.password);
        EXPECT_EQ(connection.Connect(), c.bConnects) << c.pszName;
        // In these cases a failure to connect is always a refusal of the key, never an unreachable
        // service, so the two answers are opposites.
        EXPECT_EQ(connection.IsKeyRefused(), !c.bConnects) << c.pszName;
        if (!c.bConnects)
        {
            EXPECT_NE(connection.GetLastError().find("refused"), std::string::npos) << connection.GetLastError();
            // Eight leading characters are searched for instead of the whole key, so a shortened
            // key in the message would be found too. Both keys are looked for, whichever was used.
            EXPECT_EQ(connection.GetLastError().find(alice.substr(0, 8)), std::string::npos);
            EXPECT_EQ(connection.GetLastError().find(admin.substr(0, 8)), std::string::npos);
        }
    }
    TempDir dir;
    std::string secret;
    EXPECT_FALSE(XServiceConnection::ReadSecretFile(dir.File("missing"), secret));
    // A file that holds just a line end counts as empty, and one of 5000 characters is too long to
    // be a secret.
    EXPECT_FALSE(XServiceConnection::ReadSecretFile(dir.Write("empty", "\n"), secret));
    EXPECT_FALSE(XServiceConnection::ReadSecretFile(dir.Write("long", std::string(5000, 'k')), secret));
}

// What the service's access control refuses is said in the log, as the
// service worded it (made printable and short), and the command completes
// with the refusal like any error; other errors are the caller's to tell.
TEST(XServiceConnection, ACommandTheAccessControlRefusesIsLoggedAndCompletesWithTheRefusal)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    std::string alice;
    ASSERT_TRUE(XServiceConnection::ReadSecretFile(service.KeyFile("alice"), alice));
    XServiceConnection connection;
    ASSERT_TRUE(connection.SetAddress(service.Address()));
    connection.SetUser("alice");
    connection.SetPassword(alice);
    ASSERT_TRUE(connection.Connect());
    std::vector<std::string> lines;
    // Installed after connecting, so the list holds what the three calls below log. The sink
    // refers to a local list and must not stay installed once the test has returned.
    const XServiceLogSink old = XServiceSetLogSink([&](const std::string& line) { lines.push_back(line); });
    XServiceReplyPtr refused = connection.Call({"GET", "qor:next"});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->Is(XServiceReply::kError));
    // A refusal inside a script comes back worded as a script error that begins with ERR, not
    // NOPERM, so the first word alone does not tell a refusal.
    XServiceReplyPtr inScript = connection.Call({"EVAL", "return redis.call('GET', 'qor:next')", "0"});
    ASSERT_TRUE(inScript);
    EXPECT_TRUE(inScript->Is(XServiceReply::kError));
    // This error mentions access control but is not a refusal. It must not be logged, which is why
    // three errors leave two lines.
    XServiceReplyPtr wrong = connection.Call({"EVAL", "return redis.error_reply('ERR not of the access control')", "0"});
    ASSERT_TRUE(wrong);
    XServiceSetLogSink(old);
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match at the start only, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("online service: the service refused a command: NOPERM", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("online service: the service refused a command: ERR The user executing the script", 0), 0u)
        << lines[1];

    // Each byte that cannot be printed becomes one question mark, so six bytes stay six
    // characters. Longer text is cut after 160 characters and marked with three dots.
    EXPECT_EQ(XServiceConnection::Printable("a\r\nb\x01\xff"), "a??b??");
    EXPECT_EQ(XServiceConnection::Printable(std::string(500, 'x')), std::string(160, 'x') + "...");
}

TEST(XServiceConnection, AServiceThatDiesIsRetriedUntilItIsBack)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    XServiceConnection connection;
    std::vector<XServiceConnection::Event> events;
    connection.SetListener([&](XServiceConnection::Event e) { events.push_back(e); });
    ASSERT_TRUE(ConnectAsAdmin(connection, service));
    ASSERT_EQ(events, std::vector<XServiceConnection::Event>{XServiceConnection::kEvent_Connected});

    service.Kill();
    bool bCompleted = false;
    // A value that is neither null nor a reply, and is never followed: finding null later proves
    // that the callback was handed null.
    const XServiceReply* pSeen = reinterpret_cast<const XServiceReply*>(1);
    connection.Command({"PING"}, [&](const XServiceReply* p) {
        bCompleted = true;
        pSeen = p;
    });
    ASSERT_TRUE(PumpUntil(connection, [&] { return !connection.IsConnected() && bCompleted; }));
    EXPECT_EQ(pSeen, nullptr);
    EXPECT_EQ(events.back(), XServiceConnection::kEvent_Dropped);
    // A command while down completes without a reply, at the next pump.
    bool bDownCompleted = false;
    // The flag is set by a null reply alone, so a real answer would fail the check below.
    connection.Command({"PING"}, [&](const XServiceReply* p) { bDownCompleted = p == nullptr; });
    EXPECT_FALSE(bDownCompleted);
    connection.Pump();
    EXPECT_TRUE(bDownCompleted);
    EXPECT_FALSE(connection.Call({"PING"}));

    // Attempts every two seconds fail while it is gone.
    ASSERT_TRUE(PumpUntil(connection, [&] { return events.back() == XServiceConnection::kEvent_ConnectFailed; }));
    // The connection is given no new address, so the service has to come back at the old one. Six
    // seconds leave room for more than one attempt at the two-second spacing.
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(PumpUntil(connection, [&] { return connection.IsConnected(); }, 6000));
    EXPECT_EQ(events.back(), XServiceConnection::kEvent_Connected);
    XServiceReplyPtr pong = connection.Call({"PING"});
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->Text(), "PONG");
}

TEST(XServiceConnection, AHostileServiceIsDroppedWithBoundedMemoryAndTheNextConnectionWorks)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService real;
    ASSERT_TRUE(real.Start());
    const std::string oneMiB(1u << 20, 'x');
    struct Case
    {
        const char* pszName;
        std::string payload;
        bool bStall;
    };
    // The first four payloads must be refused for their content; the last two hold nothing wrong
    // and merely stop. An array header promising three elements and giving one cannot be told from
    // a slow service except by waiting.
    const Case aCases[] = {
        {"an array of a million elements", "*1000000\r\n" + Repeat(":1\r\n", 1000000), false},
        {"a 2 GiB string header", "$2147483648\r\n" + Repeat(oneMiB, 16), false},
        {"deep nesting", Repeat("*1\r\n", 100000), false},
        {"garbage", Repeat("?garbage\r\n", 1000), false},
        {"a reply left incomplete", "*3\r\n:1\r\n", true},
        {"no reply at all", "", true},
    };
    for (const Case& c : aCases)
    {
        HostileService hostile(c.payload, c.bStall);
        XServiceConnection connection;
        // The stalling cases bring neither bad bytes nor a closed socket, so this limit on silence
        // is what has to end them before the 4000 ms wait runs out.
        connection.SetLiveness(300);
        std::vector<XServiceConnection::Event> events;
        connection.SetListener([&](XServiceConnection::Event e) { events.push_back(e); });
        ASSERT_TRUE(connection.SetAddress(hostile.Address()));
        // Connecting succeeds because the set-up gets a proper answer; the payload follows the
        // next command.
        ASSERT_TRUE(connection.Connect()) << c.pszName;
        bool bCompleted = false;
        connection.Command({"GET", "x"}, [&](const XServiceReply* p) { bCompleted = p == nullptr; });
        ASSERT_TRUE(PumpUntil(connection, [&] { return bCompleted; }, 4000)) << c.pszName;
        EXPECT_FALSE(connection.IsConnected()) << c.pszName;
        EXPECT_EQ(events.back(), XServiceConnection::kEvent_Dropped) << c.pszName;
        EXPECT_FALSE(connection.GetLastError().empty());
        // Dropped long before the hostile stream ended.
        if (c.payload.size() > (8u << 20))
        {
            // Of these payloads just the one with the 2 GiB header, 16 MiB long, is above the 8
            // MiB threshold. Fewer than about 8 MiB of it may have left the service, so the header
            // itself must cause the drop.
            EXPECT_LT(hostile.Sent(), c.payload.size() / 2) << c.pszName;
        }

        // The same connection object goes on to the real service, so half-read bytes or an error
        // kept from the hostile one would break the PING.
        ASSERT_TRUE(ConnectAsAdmin(connection, real)) << c.pszName;
        XServiceReplyPtr pong = connection.Call({"PING"});
        ASSERT_TRUE(pong) << c.pszName;
        EXPECT_EQ(pong->Text(), "PONG");
    }
}
