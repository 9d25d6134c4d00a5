/*
 * Tests the address class on its own, then the TCP connection class over real loopback sockets.
 * Pair listens on a port chosen by the system, connects a client and accepts the server side, and
 * the exchange and closing tests run on those two ends. Nothing here blocks for an event:
 * connection state and received bytes are polled through WaitFor, because they change some time
 * after the call that caused them. The remaining tests build their own listeners to check refused
 * calls and the bound address.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "net/XIp4Address.h"
#include "net/XSocketHelp.h"
#include "net/XTcpConnection.h"
#include "support/AssertCatcher.h"

namespace
{
// Polls the condition until it holds; a minute without it fails (a
// loaded machine may take its time, the wait ends as soon as it holds).
bool WaitFor(const std::function<bool()>& condition)
{
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look after the deadline, so a thread that was held off the processor during its
    // sleep does not fail although the condition now holds.
    return condition();
}

// A listener on an ephemeral loopback port, a client connected to it and
// the server side of that connection.
struct Pair
{
    XTcpConnection* pListener = XTcpConnection::New();
    XTcpConnection* pClient = XTcpConnection::New();
    IXConnection* pServer = nullptr;

    Pair()
    {
        XIp4Address* pAddress = XIp4Address::New();
        // Port 0 asks for any free port. The same address object is then given the port the
        // listener really got and serves as the client's target.
        pAddress->SetFromString("127.0.0.1:0");
        EXPECT_EQ(pListener->Listen(pAddress), S_OK);
        pAddress->SetPort(pListener->GetAddress()->GetPort());
        EXPECT_EQ(pClient->Connect(pAddress), S_OK);
        pAddress->Release();
        // Accept returns something other than S_OK while no connection is waiting, so it is called
        // repeatedly until it fills pServer.
        EXPECT_TRUE(WaitFor([&] { return pListener->Accept(&pServer) == S_OK; }));
        EXPECT_TRUE(WaitFor([&] { return pClient->GetConnected() == IXConnection::kConnected; }));
    }
    ~Pair()
    {
        // Both ends close first, so neither waits for the other on release.
        pClient->Disconnect();
        // pServer stays null when the accept never succeeded, and the destructor still has to
        // release the other two.
        if (pServer)
            pServer->Disconnect();
        if (pServer)
            pServer->Release();
        pClient->Release();
        pListener->Release();
    }
};
} // namespace

TEST(XIp4AddressTest, TextForms)
{
    struct Case
    {
        const char* pszText;
        HRESULT hr;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {"0.0.0.0:23", S_OK, "0.0.0.0:23"},
        {"10.0.0.1:80", S_OK, "10.0.0.1:80"},
        {"1.2.3.999:80", E_FAIL, "0.0.0.0:0"},
        {"127.0.0.1", S_OK, "127.0.0.1:80"}, // no port: the previous one stays
        {"localhost", S_OK, "127.0.0.1:80"},
        {"no-such-host.invalid:9", E_FAIL, "0.0.0.0:0"},
    };
    XIp4Address* pAddress = XIp4Address::New();
    for (const Case& c : aCases)
    {
        pAddress->SetFromString("9.9.9.9:80");
        EXPECT_EQ(pAddress->SetFromString(c.pszText), c.hr) << c.pszText;
        EXPECT_STREQ(pAddress->GetString(2), c.pszExpected) << c.pszText;
    }
    pAddress->SetFromString("10.0.0.1:80");
    EXPECT_STREQ(pAddress->GetString(0), "10.0.0.1");
    EXPECT_STREQ(pAddress->GetString(1), "80");
    AssertCatcher catcher;
    // Selector 7 is not one of the forms used above (0 host, 1 port, 2 both). It trips an
    // assertion and returns the text of the previous call, so this check depends on the port
    // having been asked for just before.
    EXPECT_STREQ(pAddress->GetString(7), "80"); // unchanged buffer
    EXPECT_TRUE(catcher.Saw("false"));

    // A host text too long to be a name is refused, not copied.
    std::string strLong(300, 'a');
    EXPECT_EQ(pAddress->SetFromString(strLong.c_str()), E_FAIL);
    pAddress->Release();
}

TEST(XIp4AddressTest, CompareTakesTheLastByteAsMostSignificantThenThePort)
{
    XIp4Address* a = XIp4Address::New();
    XIp4Address* b = XIp4Address::New();
    struct Case
    {
        const char *pszA, *pszB;
        int32_t nExpected;
    };
    const Case aCases[] = {
        {"1.0.0.2:5", "2.0.0.1:5", 1}, // 2.0.0.1 is smaller: its last byte is 1
        {"1.0.0.1:5", "2.0.0.1:5", -1},
        {"1.2.3.4:5", "1.2.3.4:6", -1},
        {"1.2.3.4:7", "1.2.3.4:6", 1},
        {"1.2.3.4:6", "1.2.3.4:6", 0},
    };
    for (const Case& c : aCases)
    {
        a->SetFromString(c.pszA);
        b->SetFromString(c.pszB);
        EXPECT_EQ(a->Compare(b), c.nExpected) << c.pszA << " " << c.pszB;
    }
    a->Release();
    b->Release();
}

TEST(XTcpConnectionTest, ExchangesBytesAndPacketsOverLoopback)
{
    Pair pair;
    ASSERT_NE(pair.pServer, nullptr);
    EXPECT_STREQ(static_cast<XTcpConnection*>(pair.pServer)->GetAddress()->GetString(0), "127.0.0.1");

    // Starts at a value that is no valid answer, so the zero below proves that HasPacket writes
    // the length even when it returns false.
    uint32_t nLength = 99;
    EXPECT_FALSE(pair.pServer->HasPacket(&nLength));
    EXPECT_EQ(nLength, 0u);
    uint32_t nWritten = 0;
    // A packet begins with a four-byte little-endian length. Three of those bytes are sent first,
    // so the server holds data but cannot know the length yet.
    ASSERT_EQ(pair.pClient->Write("\x06\x00\x00", 3, &nWritten), S_OK);
    EXPECT_EQ(nWritten, 3u);
    ASSERT_TRUE(WaitFor([&] { return pair.pServer->GetAvailable() == 3; }));
    EXPECT_FALSE(pair.pServer->HasPacket(&nLength));
    EXPECT_EQ(nLength, 0u);
    // The literal is split because a to f are hex digits: written in one piece they would all be
    // read as part of the \x escape.
    pair.pClient->Write("\x00" "abcdef", 7, nullptr);
    ASSERT_TRUE(WaitFor([&] { return pair.pServer->GetAvailable() == 10; }));
    EXPECT_TRUE(pair.pServer->HasPacket(&nLength));
    // The reported length leaves out the prefix: 10 bytes are waiting, 4 of prefix and 6 of text.
    EXPECT_EQ(nLength, 6u);
    EXPECT_EQ(pair.pServer->GetAvailable(), 10u); // nothing consumed

    const uint8_t *pFirst = nullptr, *pSecond = nullptr;
    uint32_t nFirst = 0, nSecond = 0;
    ASSERT_EQ(pair.pServer->PeekSpans(&pFirst, &nFirst, &pSecond, &nSecond), S_OK);
    // Only the sum is checked, since the waiting bytes may lie in one piece or wrap round the end
    // of the ring buffer into a second.
    EXPECT_EQ(nFirst + nSecond, 10u);
    uint32_t nSkipped = 0;
    // Steps over the length prefix, so that the read below starts at the text.
    pair.pServer->Skip(4, &nSkipped);
    char aText[8] = {};
    uint32_t nRead = 0;
    // Fewer bytes than asked: the ring buffer's S_FALSE.
    EXPECT_EQ(pair.pServer->Read(aText, sizeof(aText), &nRead), S_FALSE);
    EXPECT_EQ(std::string(aText, nRead), "abcdef");

    XStreamStats stats{};
    // Stat reports failure and yet fills in the stream type, so both are checked.
    EXPECT_EQ(pair.pServer->Stat(&stats), E_FAIL);
    EXPECT_EQ(stats.nType, 2u);
    EXPECT_EQ(pair.pServer->Seek(0, 0, nullptr), E_NOTIMPL);
}

TEST(XTcpConnectionTest, APeerThatClosesMovesToClosingThenDisconnected)
{
    Pair pair;
    ASSERT_NE(pair.pServer, nullptr);
    pair.pClient->Disconnect();
    EXPECT_EQ(pair.pClient->GetState(), uint32_t{IXConnection::kClosing});
    // A nonzero start shows that a refused write sets the count to 0.
    uint32_t nWritten = 7;
    EXPECT_EQ(pair.pClient->Write("x", 1, &nWritten), E_FAIL);
    EXPECT_EQ(nWritten, 0u);

    // The server sees the end of stream at its next pump and closes its side.
    ASSERT_TRUE(WaitFor([&] { return pair.pServer->GetConnected() == IXConnection::kClosing; }));
    EXPECT_EQ(pair.pServer->GetAvailable(), 0u);
    // Both sides have shut their sending half: each sees the other's end.
    EXPECT_TRUE(WaitFor([&] { return pair.pServer->GetConnected() == IXConnection::kDisconnected; }));
    EXPECT_TRUE(WaitFor([&] { return pair.pClient->GetConnected() == IXConnection::kDisconnected; }));
}

TEST(XTcpConnectionTest, StatesRefuseWhatTheyCannotDo)
{
    XTcpConnection* p = XTcpConnection::New();
    IXConnection* pNone = nullptr;
    EXPECT_EQ(p->Accept(&pNone), E_FAIL);
    EXPECT_EQ(pNone, nullptr);
    EXPECT_EQ(p->Disconnect(), E_FAIL);
    EXPECT_EQ(p->Read(nullptr, 0, nullptr), E_FAIL);
    EXPECT_EQ(p->GetAvailable(), 0u);
    EXPECT_FALSE(p->HasPacket(nullptr));
    {
        AssertCatcher catcher;
        XTcpConnection* pNotAnAddress = XTcpConnection::New();
        // A null address trips an assertion and gives E_POINTER. The connection stays usable, as
        // the Connect further down is made on the same object.
        EXPECT_EQ(p->Connect(reinterpret_cast<IXNetAddress*>(static_cast<IXTypedObject*>(nullptr))), E_POINTER);
        EXPECT_TRUE(catcher.Saw("false"));
        pNotAnAddress->Release();
    }
    // No listener waits on this port: the connect fails at once or later.
    XIp4Address* pAddress = XIp4Address::New();
    pAddress->SetFromString("127.0.0.1:0");
    XTcpConnection* pListener = XTcpConnection::New();
    ASSERT_EQ(pListener->Listen(pAddress), S_OK);
    EXPECT_EQ(pListener->Listen(pAddress), E_FAIL); // only from kDisconnected
    uint16_t uPort = pListener->GetAddress()->GetPort();
    EXPECT_NE(uPort, 0);
    // Listening and then closing yields a port number that was free a moment ago and has no
    // listener now, which the connect below needs.
    EXPECT_EQ(pListener->Disconnect(), S_OK);
    EXPECT_EQ(pListener->GetState(), uint32_t{IXConnection::kDisconnected});
    pAddress->SetPort(uPort);
    // Both outcomes are accepted: a refusal reported by Connect itself, or a pending connect that
    // later falls back to kDisconnected.
    if (p->Connect(pAddress) == S_OK)
    {
        EXPECT_TRUE(WaitFor([&] { return p->GetConnected() == IXConnection::kDisconnected; }));
    }
    pListener->Release();
    pAddress->Release();
    p->Release();
}

TEST(XTcpConnectionTest, AListenerOnLoopbackIsNotReachedThroughAnotherAddress)
{
    XIp4Address* pAddress = XIp4Address::New();
    pAddress->SetFromString("127.0.0.1:0");
    XTcpConnection* pListener = XTcpConnection::New();
    ASSERT_EQ(pListener->Listen(pAddress), S_OK);
    uint16_t uPort = pListener->GetAddress()->GetPort();

    // 127.0.0.2 is this machine too, but not the bound address.
    int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uPort);
    inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
    EXPECT_NE(connect(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    close(nSocket);
    pListener->Release();
    pAddress->Release();
}
