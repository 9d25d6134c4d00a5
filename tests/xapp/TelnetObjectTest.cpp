#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/LoopbackClient.h"
#include "xapp/TelnetObject.h"
#include "xbase/XString.h"

namespace
{
const std::string kIacWillEcho = "\xff\xfb\x01";

// A console on an ephemeral loopback port, driven by the test's thread.
class TelnetObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TelnetObject::Configure("127.0.0.1:0");
        TelnetObject::Init();
        ASSERT_TRUE(TelnetObject::IsInitialised());
        m_uPort = TelnetObject::GetListenPort();
        ASSERT_NE(m_uPort, 0);
    }
    void TearDown() override
    {
        TelnetObject::Shutdown();
        TelnetObject::Configure(nullptr);
    }

    // A client that has seen its menu.
    void Join(LoopbackClient& client)
    {
        ASSERT_TRUE(client.Connect(m_uPort));
        ASSERT_TRUE(client.ReadUntil("Q. Disconnect", Pump()));
        client.ReadFor(5, Pump()); // the rest of the menu
        client.ClearReceived();
    }

    static LoopbackClient::Pump Pump()
    {
        return [] { TelnetObject::Update(); };
    }

    uint16_t m_uPort = 0;
};
} // namespace

TEST_F(TelnetObjectTest, MenuListsEveryEmptySlotAndIgnoresOrRedrawsOnKeys)
{
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(m_uPort));
    ASSERT_TRUE(client.ReadUntil("Q. Disconnect", Pump()));
    const std::string& menu = client.Received();
    // Negotiation first: IAC DO SUPPRESS-GO-AHEAD, IAC WILL ECHO.
    EXPECT_EQ(menu.substr(0, 6), "\xff\xfd\x03\xff\xfb\x01");
    EXPECT_NE(menu.find("You are connected to the Corvel telnet server V0.1\r\n"), std::string::npos);
    for (const char* pszDigit : {"0", "9", "a", "f"})
    {
        std::string strLine = "\x1b[0;37m" + std::string(pszDigit) + ". <no service available>\r\n\x1b[m";
        EXPECT_NE(menu.find(strLine), std::string::npos) << pszDigit;
    }
    EXPECT_EQ(menu.find("10. "), std::string::npos);
    client.ReadFor(5, Pump());

    // z is no choice; 3 names an empty slot: the menu comes again.
    client.ClearReceived();
    client.Send("z");
    client.ReadFor(30, Pump());
    EXPECT_EQ(client.Received(), "");
    client.Send("3");
    EXPECT_TRUE(client.ReadUntil("Q. Disconnect", Pump()));
}

// A flood of keys that name an empty slot: each pass reads a bounded
// number of them and answers with one menu at most, so the output stays
// near the input's size over the passes and the client is still served.
TEST_F(TelnetObjectTest, AFloodOfMenuKeysIsReadInBoundedPassesWithOneMenuEach)
{
    LoopbackClient client;
    Join(client);
    const uint32_t nKeys = 20000;
    client.Send(std::string(nKeys, '3'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto CountMenus = [&] {
        uint32_t n = 0;
        for (size_t at = client.Received().find("Q. Disconnect"); at != std::string::npos;
             at = client.Received().find("Q. Disconnect", at + 1))
            ++n;
        return n;
    };
    TelnetObject::Update();
    client.ReadFor(100);
    EXPECT_EQ(CountMenus(), 1u);
    const uint32_t nPasses = nKeys / TelnetObject::kMenuKeysPerUpdate + 20;
    for (uint32_t i = 0; i < nPasses; ++i)
    {
        TelnetObject::Update();
        client.ReadFor(1);
    }
    client.ReadFor(50, Pump());
    const uint32_t nMenus = CountMenus();
    EXPECT_GE(nMenus, nKeys / TelnetObject::kMenuKeysPerUpdate);
    EXPECT_LE(nMenus, nKeys / TelnetObject::kMenuKeysPerUpdate + 2);
    client.ClearReceived();
    client.Send("q");
    EXPECT_TRUE(client.ReadUntilClosed(Pump()));
    EXPECT_NE(client.Received().find("Server shutting down - goodbye!"), std::string::npos);
}

TEST_F(TelnetObjectTest, QuitInEitherCaseSaysGoodbyeAndCloses)
{
    for (const char* pszKey : {"q", "Q"})
    {
        LoopbackClient client;
        Join(client);
        client.Send(pszKey);
        EXPECT_TRUE(client.ReadUntilClosed(Pump())) << pszKey;
        EXPECT_NE(client.Received().find("Server shutting down - goodbye!\r\n"), std::string::npos) << pszKey;
        EXPECT_NE(client.Received().find(std::string(35, '*') + "\r\n"), std::string::npos);
    }
}

TEST_F(TelnetObjectTest, ServiceReadsCleanedLinesAndKeys)
{
    int32_t nId = TelnetObject::RegisterService("Console");
    ASSERT_EQ(nId, 0);
    uint32_t uId = static_cast<uint32_t>(nId);
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(m_uPort));
    ASSERT_TRUE(client.ReadUntil("0. Console\r\n", Pump()));
    client.Send("0");
    ASSERT_TRUE(client.ReadUntil("Press Ctrl+C to return to the menu", Pump()));
    EXPECT_NE(client.Received().find("You have connected to the service : \x1b[m\x1b[1;31mConsole"), std::string::npos);
    EXPECT_TRUE(TelnetObject::IsClientConnected(uId));
    EXPECT_TRUE(TelnetObject::HasClientJustConnected(uId));
    EXPECT_FALSE(TelnetObject::HasClientJustConnected(uId));
    client.ClearReceived();

    struct Case
    {
        std::string strTyped;
        const char* pszCommand;
    };
    const std::vector<Case> aCases = {
        {"ab\bc\r\n", "ac"},
        {"\bx\r\n", "x"},                    // a backspace at the start goes alone
        {"g\xff\xfd\x01o\r\0", "go"},         // IAC DO ECHO inside the line
        {"s\xff\xfa\x18\x01\xff\xf0t\r\n", "st"}, // a subnegotiation
        {"cut\xff\xfa\x18\r\n", "cut"},      // a subnegotiation with no end
        {"odd\xff\x05z\r\n", "oddz"},        // another command: two bytes
    };
    for (const Case& c : aCases)
    {
        client.Send(c.strTyped);
        bool bHas = false;
        for (int i = 0; i < 2000 && !bHas; ++i)
        {
            bHas = TelnetObject::HasCommand(uId);
            if (!bHas)
                client.ReadFor(1);
        }
        ASSERT_TRUE(bHas) << c.pszCommand;
        EXPECT_STREQ(TelnetObject::GetCommand(uId), c.pszCommand);
        EXPECT_EQ(TelnetObject::GetCommand(uId), nullptr);
    }
    // Each CR was echoed as CR LF.
    EXPECT_TRUE(client.ReadUntil("ab\bc\r\n"));

    // Keys, with telnet commands at the head skipped (and the LF that ended
    // the last line first).
    client.Send("\xff\xfb\x01k");
    for (int i = 0; i < 2000 && TelnetObject::GetKey(uId) != '\n'; ++i)
        client.ReadFor(1);
    uint8_t uKey = 0;
    for (int i = 0; i < 2000 && !uKey; ++i)
    {
        uKey = TelnetObject::GetKey(uId);
        if (!uKey)
            client.ReadFor(1);
    }
    EXPECT_EQ(uKey, 'k');

    // Output to the client.
    client.ReadFor(10); // the echo of the keys
    client.ClearReceived();
    TelnetObject::SetCursor(uId, 0, 0);
    TelnetObject::Print(uId, "one\ntwo\r\n", TelnetObject::kGreen);
    TelnetObject::PrintLine("end", uId);
    EXPECT_TRUE(client.ReadUntil("end\x1b[m\r\n"));
    EXPECT_EQ(client.Received(), "\x1b[1;1H\x1b[1;32mone\r\ntwo\r\n\x1b[m\x1b[1;31mend\x1b[m\r\n");
}

TEST_F(TelnetObjectTest, CtrlCReturnsToTheMenuAndFreesTheService)
{
    uint32_t uId = static_cast<uint32_t>(TelnetObject::RegisterService("Stats"));
    LoopbackClient first, second;
    Join(first);
    Join(second);
    first.Send("0");
    ASSERT_TRUE(first.ReadUntil("Press Ctrl+C", Pump()));
    // The second one asks for the busy service and sees the menu again,
    // with the service shown busy.
    second.ClearReceived();
    second.Send("0");
    ASSERT_TRUE(second.ReadUntil("Q. Disconnect", Pump()));
    EXPECT_NE(second.Received().find("\x1b[0;37m0. Stats\r\n"), std::string::npos);
    EXPECT_EQ(second.Received().find("Press Ctrl+C"), std::string::npos);

    first.ClearReceived();
    first.Send("\x03");
    // The service's own polling brings the client's bytes in.
    auto pumpWithService = [uId] {
        TelnetObject::HasInput(uId);
        TelnetObject::Update();
    };
    ASSERT_TRUE(first.ReadUntil("Q. Disconnect", pumpWithService));
    EXPECT_FALSE(TelnetObject::IsClientConnected(uId));
    // Now the second one gets it.
    second.ReadFor(5, Pump());
    second.ClearReceived();
    second.Send("0");
    EXPECT_TRUE(second.ReadUntil("Press Ctrl+C", Pump()));
    EXPECT_TRUE(TelnetObject::IsClientConnected(uId));

    TelnetObject::UnregisterService(uId);
    EXPECT_FALSE(TelnetObject::IsClientConnected(uId));
    EXPECT_TRUE(second.ReadUntil("0. <no service available>", Pump()));
}

TEST_F(TelnetObjectTest, SeventeenthClientIsRefused)
{
    std::vector<LoopbackClient> clients(16);
    for (LoopbackClient& client : clients)
        Join(client);
    LoopbackClient extra;
    ASSERT_TRUE(extra.Connect(m_uPort));
    EXPECT_TRUE(extra.ReadUntilClosed(Pump()));
    EXPECT_NE(extra.Received().find("\x1b[1;31m** ERROR ** Access Denied\r\n\x1b[m"), std::string::npos);
}

TEST_F(TelnetObjectTest, TheHundredthPumpSendsWillEchoToTheNextPosition)
{
    // Slot 1 is the next round-robin position.
    TelnetObject::RegisterService("zero");
    uint32_t uId = static_cast<uint32_t>(TelnetObject::RegisterService("one"));
    LoopbackClient client;
    Join(client);
    client.Send("1");
    ASSERT_TRUE(client.ReadUntil("Press Ctrl+C", Pump()));
    client.ReadFor(5, Pump());
    client.ClearReceived();
    TelnetObject::SetKeepAliveCountdown(2);
    TelnetObject::HasInput(uId);
    client.ReadFor(20);
    EXPECT_EQ(client.Received(), "");
    TelnetObject::HasInput(uId);
    EXPECT_TRUE(client.ReadUntil(kIacWillEcho));
}

TEST_F(TelnetObjectTest, AnOverlongLineIsReportedAndCut)
{
    uint32_t uId = static_cast<uint32_t>(TelnetObject::RegisterService("Long"));
    LoopbackClient client;
    Join(client);
    client.Send("0");
    ASSERT_TRUE(client.ReadUntil("Press Ctrl+C", Pump()));
    client.Send(std::string(300, 'x') + "\r\n");
    bool bHas = false;
    for (int i = 0; i < 2000 && !bHas; ++i)
    {
        bHas = TelnetObject::HasCommand(uId);
        if (!bHas)
            client.ReadFor(1);
    }
    ASSERT_TRUE(bHas);
    AssertCatcher catcher;
    EXPECT_EQ(std::string(TelnetObject::GetCommand(uId)), std::string(255, 'x'));
    EXPECT_TRUE(client.ReadUntil("** ERROR ** The last command received was too big"));
}

TEST(TelnetObjectOffTest, WithoutAnAddressNothingListensAndEveryOperationIsInert)
{
    TelnetObject::Configure(nullptr);
    TelnetObject::Init();
    EXPECT_FALSE(TelnetObject::IsInitialised());
    EXPECT_EQ(TelnetObject::GetListenPort(), 0);
    EXPECT_EQ(TelnetObject::RegisterService("x"), -1);
    EXPECT_FALSE(TelnetObject::HasCommand(0));
    EXPECT_EQ(TelnetObject::GetKey(0), 0);
    EXPECT_EQ(TelnetObject::GetCommand(0), nullptr);
}

TEST(TelnetObjectTextTest, BuildersColourAndBreakLines)
{
    struct Case
    {
        const char* pszText;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {"a\nb", "\x1b[1;33ma\r\nb\x1b[m"},
        {"\nx", "\x1b[1;33m\r\nx\x1b[m"},
        {"a\r\nb", "\x1b[1;33ma\r\nb\x1b[m"},
        {nullptr, "\x1b[1;33m"},
    };
    for (const Case& c : aCases)
    {
        XString str;
        TelnetObject::AppendText(str, c.pszText, TelnetObject::kYellow);
        EXPECT_STREQ(str, c.pszExpected);
    }
    XString str;
    const float v[3] = {1, 2, 3};
    TelnetObject::AppendVectorLine(str, v, 9);
    TelnetObject::AppendIntLine(str, -4, 9);
    EXPECT_STREQ(str, "\x1b[m(1.000000,2.000000,3.000000)\x1b[m\r\n\x1b[m-4\x1b[m\r\n");
    str = "";
    TelnetObject::AppendCursor(str, 0, 0);
    EXPECT_STREQ(str, "\x1b[1;1H");
}
