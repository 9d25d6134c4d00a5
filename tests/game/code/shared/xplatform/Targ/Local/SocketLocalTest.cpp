/*
 * Runs pairs of sockets over real UDP, first both in one process and then each in a process of its
 * own. The first test pumps the two sockets in turn until both are running, then sends datagrams
 * that must be kept away. The second starts two peer programs, waits for both and compares the
 * digests they print: what one sent must be what the other received.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/Local/PeerProcess.h"
#include "game/code/shared/xplatform/Targ/SocketTestSupport.h"
#include "platform/online/XDatagramEndpoint.h"
#include "support/TempDir.h"
#include "xplatform/Targ/Local/SocketLocal.h"



using namespace XPlatform;
using namespace SocketTest;
using namespace PeerProcess;

namespace
{
struct Digests
{
    std::string sent, received;
};

// For "sent ab received cd" and a line end this gives "ab" and "cd". Both stay empty when either
// marker is missing.
Digests Parse(const std::string& text)
{
    Digests d;
    const size_t uSent = text.find("sent "), uReceived = text.find(" received ");
    if (uSent != std::string::npos && uReceived != std::string::npos)
    {
        d.sent = text.substr(uSent + 5, uReceived - uSent - 5);
        // Without a line end the count is far too large and substr cuts it at the end of the text.
        d.received = text.substr(uReceived + 10, text.find('\n', uReceived) - uReceived - 10);
    }
    return d;
}
} // namespace

TEST(SocketLocal, PagesOverUdpInOneProcessAndForeignKindsKeptAway)
{
    Clock clock;
    Settings settings;
    StartCiphers();
    XDatagramEndpoint ea, eb;
    // Port 0 lets the system choose a free port. Both endpoints open first, since each socket is
    // given the other's port.
    ASSERT_TRUE(ea.Open(0));
    ASSERT_TRUE(eb.Open(0));
    Handle<SocketLocal> a(new SocketLocal(&ea, eb.GetPort())), b(new SocketLocal(&eb, ea.GetPort()));
    a->Init(KeyPair(0), settings.pDatum, 1, 9);
    b->Init(KeyPair(1), settings.pDatum, 2, 9);
    for (int i = 0; i < 400 && (a->GetResult() != kResult_Running || b->GetResult() != kResult_Running); ++i)
    {
        a->Pump();
        b->Pump();
        // Real time for the datagrams to arrive; the sockets' clock moves only by Advance.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        SocketLocal::Deliver(ea, *a);
        SocketLocal::Deliver(eb, *b);
        clock.Advance(10);
    }
    ASSERT_EQ(a->GetResult(), kResult_Running);
    ASSERT_EQ(b->GetResult(), kResult_Running);
    EXPECT_TRUE(SocketLocal::IsSocketDatagram(std::vector<uint8_t>{2}.data(), 1));
    EXPECT_FALSE(SocketLocal::IsSocketDatagram(std::vector<uint8_t>{3}.data(), 1));
    // The carrier's own datagram from the peer, and a socket datagram from
    // another port: neither reaches the socket.
    XDatagramEndpoint stranger;
    ASSERT_TRUE(stranger.Open(0));
    const uint8_t own[] = {3, 0, 0, 0, 0, 0};
    const uint8_t sync[] = {0, 1, 2, 3, 4, 5, 6};
    // Comes from the right port, so only its first byte, 3, can keep it away.
    eb.Send(ea.GetPort(), own, sizeof(own));
    stranger.Send(ea.GetPort(), sync, sizeof(sync));
    // Lets both datagrams arrive; otherwise the 0 below would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(SocketLocal::Deliver(ea, *a), 0u);
}

TEST(SocketLocal, TwoProcessesOverUdp)
{
    struct Case
    {
        const char* pszName;
        std::vector<std::string> impairment;
    };
    const Case cases[] = {
        {"clean", {}},
        {"10% loss, 25% reordering, 5% duplication", {"10", "25", "5", "0", "1"}},
        {"malformed datagrams to one peer", {"10", "25", "5", "0", "2"}},
    };
    for (const Case& c : cases)
    {
        TempDir folder;
        const std::string peer = QOR_PLATFORM_PEER_PATH;
        const std::string settings = std::string(QOR_PLATFORM_SCRIPTS_DIR) + "/PlatformLocal.txt";
        auto Args = [&](const char* pszName, const char* pszOther, bool bAttack) {
            std::vector<std::string> args = {peer, folder.Path().string(), pszName, pszOther, settings, "200"};
            args.insert(args.end(), c.impairment.begin(), c.impairment.end());
            if (bAttack)
                args.push_back("attack");
            return args;
        };
        // The case's name decides this, so renaming the case changes what it runs.
        const bool bAttack = std::string(c.pszName).find("malformed") != std::string::npos;
        const Child a = Spawn(Args("a", "b", false), folder.File("a.out"));
        const Child b = Spawn(Args("b", "a", bAttack), folder.File("b.out"));
        // Must come before Wait: with a pid of -1, waitpid would take any child and kill would
        // signal every process it may.
        ASSERT_GT(a.pid, 0);
        ASSERT_GT(b.pid, 0);
        // One limit for both: time spent waiting for a is gone for b.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        const int nA = Wait(a, limit), nB = Wait(b, limit);
        const std::string textA = folder.Read("a.out"), textB = folder.Read("b.out");
        EXPECT_EQ(nA, 0) << c.pszName << ": " << textA;
        EXPECT_EQ(nB, 0) << c.pszName << ": " << textB;
        const Digests da = Parse(textA), db = Parse(textB);
        // Two empty digests would compare equal below.
        ASSERT_FALSE(da.sent.empty()) << c.pszName << ": " << textA;
        ASSERT_FALSE(db.sent.empty()) << c.pszName << ": " << textB;
        EXPECT_EQ(da.sent, db.received) << c.pszName;
        EXPECT_EQ(db.sent, da.received) << c.pszName;
        EXPECT_NE(da.sent, db.sent);
    }
}
