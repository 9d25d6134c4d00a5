#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/LoopbackClient.h"
#include "support/LoopbackSocket.h"
#include "util/XTelnetConsole.h"

namespace
{
uint16_t WaitForPort(XTelnetConsole& console)
{
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         console.GetPort() == 0 && std::chrono::steady_clock::now() < stop;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return console.GetPort();
}

bool WaitForClient(XTelnetConsole& console, bool bWanted)
{
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         console.HasClient() != bWanted && std::chrono::steady_clock::now() < stop;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return console.HasClient() == bWanted;
}
} // namespace

TEST(XTelnetConsoleTest, ServesOneSessionAtATimeUntilExit)
{
    XTelnetConsole* pConsole = new XTelnetConsole();
    pConsole->AddRef();
    EXPECT_EQ(pConsole->Write("lost", 4, nullptr), E_FAIL); // nobody to send to
    EXPECT_EQ(pConsole->Read(nullptr, 1, nullptr), E_NOTIMPL);
    ASSERT_EQ(pConsole->Start(0), S_OK);
    uint16_t uPort = WaitForPort(*pConsole);
    ASSERT_NE(uPort, 0);

    LoopbackClient client;
    ASSERT_TRUE(client.Connect(uPort));
    ASSERT_TRUE(client.ReadUntil("QOR Telnet Server V0.0.1\r\n\r\n\r\n>"));
    ASSERT_TRUE(WaitForClient(*pConsole, true));

    // Typing is echoed as it arrives; every line gets a new prompt.
    client.Send("hello\r\n");
    EXPECT_TRUE(client.ReadUntil("hello\r\n>"));
    uint32_t nWritten = 0;
    EXPECT_EQ(pConsole->Write("log line\r\n", 10, &nWritten), S_OK);
    EXPECT_EQ(nWritten, 10u);
    EXPECT_TRUE(client.ReadUntil("log line\r\n"));

    // A line that merely begins with "exit" ends the session too.
    client.Send("exits\r\n");
    EXPECT_TRUE(client.ReadUntilClosed());
    EXPECT_TRUE(WaitForClient(*pConsole, false));
    EXPECT_EQ(pConsole->Write("x", 1, nullptr), E_FAIL);

    // The next client is served.
    LoopbackClient next;
    ASSERT_TRUE(next.Connect(uPort));
    EXPECT_TRUE(next.ReadUntil(">"));
    // A line longer than the destination is cut, not overrun, and a lone LF
    // ends a line as well.
    next.Send(std::string(200, 'z') + "\n");
    EXPECT_TRUE(next.ReadUntil(std::string(200, 'z') + "\n>"));

    // Releasing the console stops it even with a client connected.
    auto start = std::chrono::steady_clock::now();
    pConsole->Release();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(next.ReadUntilClosed());
}

TEST(XTelnetConsoleTest, APeerThatClosesEndsOnlyItsSession)
{
    XTelnetConsole console;
    ASSERT_EQ(console.Start(0), S_OK);
    uint16_t uPort = WaitForPort(console);
    ASSERT_NE(uPort, 0);
    {
        LoopbackClient client;
        ASSERT_TRUE(client.Connect(uPort));
        ASSERT_TRUE(client.ReadUntil(">"));
        ASSERT_TRUE(WaitForClient(console, true));
    }
    EXPECT_TRUE(WaitForClient(console, false));
    LoopbackClient again;
    ASSERT_TRUE(again.Connect(uPort));
    EXPECT_TRUE(again.ReadUntil(">"));
    console.Stop();
}


// A client that never reads: writes do not wait for it, it is dropped once
// its bytes stall (or the queue fills), and the next client gets the
// session. A client that reads but types nothing keeps its session.
TEST(XTelnetConsoleTest, AClientThatNeverReadsIsDroppedWithoutHoldingWriters)
{
    XTelnetConsole console;
    ASSERT_EQ(console.Start(0), S_OK);
    const uint16_t uPort = WaitForPort(console);
    ASSERT_NE(uPort, 0);

    // A small receive window that it never reads.
    const int fd = LoopbackSocket::Connect(uPort, 4096);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitForClient(console, true));
    const std::string chunk(16 * 1024, 'x');
    const auto start = std::chrono::steady_clock::now();
    uint32_t nWrites = 0;
    while (console.HasClient() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    {
        console.Write(chunk.data(), static_cast<uint32_t>(chunk.size()), nullptr);
        ++nWrites;
        if (nWrites > 1024)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Dropped well before the writes could have waited for it.
    EXPECT_FALSE(console.HasClient());
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(XTelnetConsole::kStallSeconds + 3));
    EXPECT_EQ(console.Write("x", 1, nullptr), E_FAIL);
    LoopbackSocket::AbortClose(fd);

    LoopbackClient reader;
    ASSERT_TRUE(reader.Connect(uPort));
    ASSERT_TRUE(reader.ReadUntil("QOR Telnet Server V0.0.1\r\n\r\n\r\n>"));
    ASSERT_TRUE(WaitForClient(console, true));
    // Reads for longer than the stall time, typing nothing.
    for (int i = 0; i < 2 * XTelnetConsole::kStallSeconds * 5; ++i)
    {
        EXPECT_EQ(console.Write("tick\r\n", 6, nullptr), S_OK);
        reader.ReadFor(100);
    }
    EXPECT_TRUE(console.HasClient());
    EXPECT_NE(reader.Received().find("tick\r\n"), std::string::npos);
    console.Stop();
}
