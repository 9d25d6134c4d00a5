/*
 * Runs blocking sockets against each other over a real loopback connection, checking the bytes
 * that arrive and the text thrown on failure. Connected builds the listener, client and accepted
 * server in its constructor and cleans all three up in its destructor, so a test starts with a
 * live pair. Failures arrive as thrown C strings that hold the name of the failing method.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/BlockingSocket.h"
#include "support/AssertCatcher.h"

namespace
{
// A listener on an ephemeral loopback port, a client connected to it and
// the accepted server side.
struct Connected
{
    BlockingSocket listener, client, server;
    Connected()
    {
        listener.Create();
        listener.Bind(SocketAddress::Loopback(0));
        // Binding to port 0 lets the system choose a free port, so the real number has to be read
        // back with GetSockName before the client can connect.
        listener.Listen();
        SocketAddress bound;
        listener.GetSockName(&bound);
        client.Create();
        client.Connect(SocketAddress::Loopback(bound.GetPort()));
        SocketAddress peer;
        EXPECT_TRUE(listener.Accept(server, &peer));
        EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    }
    ~Connected()
    {
        listener.Cleanup();
        client.Cleanup();
        server.Cleanup();
    }
};
} // namespace

TEST(BlockingSocketTest, LinesAreEchoedAndTakenWithoutTheirEnd)
{
    Connected c;
    c.client.WriteAll("exit\r\nsecond\r\n", 14, 1);
    char szLine[BlockingSocket::kHeaderLineSize];
    // The count includes the line end: "exit" plus CR and LF gives 6, while the text handed back
    // stops before them.
    EXPECT_EQ(c.server.ReadHeaderLine(szLine), 6);
    EXPECT_STREQ(szLine, "exit");
    EXPECT_EQ(c.server.ReadHeaderLine(szLine), 8); // from what was held
    EXPECT_STREQ(szLine, "second");
    char aEcho[32] = {};
    EXPECT_EQ(c.client.ReadResponse(aEcho, 14, 1), 14);
    EXPECT_EQ(std::string(aEcho, 14), "exit\r\nsecond\r\n");
}

TEST(BlockingSocketTest, FailuresThrowTheirNames)
{
    Connected c;
    c.client.Cleanup();
    char a[8];
    EXPECT_EQ(c.server.Receive(a, sizeof(a), 1), 0); // the peer closed
    char szLine[BlockingSocket::kHeaderLineSize];
    try
    {
        c.server.ReadHeaderLine(szLine);
        ADD_FAILURE() << "no throw";
    }
    catch (const char* pszWhat)
    {
        EXPECT_STREQ(pszWhat, "ReadHeaderLine");
    }

    BlockingSocket unbound;
    unbound.Create();
    {
        // A second Create on an open socket must trip the assertion; whether it also throws is
        // left open, so the catch is empty.
        AssertCatcher catcher;
        try
        {
            unbound.Create();
        }
        catch (const char*)
        {
        }
        EXPECT_TRUE(catcher.Saw("m_hSocket == 0"));
    }
    try
    {
        unbound.Receive(a, sizeof(a), 0);
        ADD_FAILURE() << "no throw";
    }
    catch (const char* pszWhat)
    {
        // An unconnected socket is ready at once, and its receive fails.
        EXPECT_STREQ(pszWhat, "Receive");
    }
    unbound.Cleanup();
    EXPECT_TRUE(unbound.StoreText("kept"));
    EXPECT_STREQ(unbound.GetText(), "kept");
}
