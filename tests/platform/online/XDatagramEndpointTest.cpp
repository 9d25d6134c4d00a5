#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/XDatagramEndpoint.h"

namespace
{
// Every datagram that arrives within a short while, as text.
std::vector<std::string> Drain(XDatagramEndpoint& endpoint, uint16_t* puFrom = nullptr, int nMs = 60)
{
    std::vector<std::string> got;
    uint8_t buffer[XDatagramEndpoint::kMaxDatagram];
    for (int i = 0; i < nMs; ++i)
    {
        while (const uint32_t n = endpoint.Receive(buffer, puFrom))
            got.emplace_back(reinterpret_cast<char*>(buffer), n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

std::vector<std::string> SendNumbered(XDatagramEndpoint& from, uint16_t uTo, int n)
{
    std::vector<std::string> sent;
    for (int i = 0; i < n; ++i)
    {
        sent.push_back("d" + std::to_string(i));
        EXPECT_TRUE(from.Send(uTo, sent.back().data(), static_cast<uint32_t>(sent.back().size())));
    }
    // Held datagrams go by their time.
    for (int i = 0; i < 60 && from.GetHeldCount(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        from.Flush();
    }
    return sent;
}
} // namespace

TEST(XDatagramEndpoint, FreePortsAndWholeDatagrams)
{
    XDatagramEndpoint a, b;
    ASSERT_TRUE(a.Open(0));
    ASSERT_TRUE(b.Open(0));
    EXPECT_NE(a.GetPort(), 0);
    EXPECT_NE(a.GetPort(), b.GetPort());
    const std::string big(XDatagramEndpoint::kMaxDatagram, 'x');
    EXPECT_TRUE(a.Send(b.GetPort(), big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_FALSE(a.Send(b.GetPort(), big.data(), static_cast<uint32_t>(big.size() + 1)));
    EXPECT_TRUE(a.Send(b.GetPort(), "hi", 2));
    uint16_t uFrom = 0;
    const std::vector<std::string> got = Drain(b, &uFrom);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], big);
    EXPECT_EQ(got[1], "hi");
    EXPECT_EQ(uFrom, a.GetPort());
    // Nothing waiting: 0, and a closed endpoint neither sends nor receives.
    uint8_t buffer[XDatagramEndpoint::kMaxDatagram];
    EXPECT_EQ(b.Receive(buffer, nullptr), 0u);
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_FALSE(a.Send(b.GetPort(), "x", 1));
}

TEST(XDatagramEndpoint, ImpairmentTable)
{
    struct Case
    {
        const char* pszName;
        XDatagramImpairment impairment;
    };
    XDatagramImpairment loss, all, dup, reorder;
    loss.uLossPercent = 100;
    dup.uDuplicatePercent = 100;
    reorder.uReorderPercent = 50;
    reorder.uSeed = 7;
    all.uLossPercent = 10;
    all.uReorderPercent = 25;
    all.uDuplicatePercent = 5;
    all.uDelayPercent = 5;
    all.uSeed = 3;
    XDatagramEndpoint a, b;
    ASSERT_TRUE(a.Open(0));
    ASSERT_TRUE(b.Open(0));

    a.SetImpairment(loss);
    SendNumbered(a, b.GetPort(), 20);
    EXPECT_TRUE(Drain(b).empty()) << "all lost";

    a.SetImpairment(dup);
    std::vector<std::string> sent = SendNumbered(a, b.GetPort(), 10);
    std::vector<std::string> got = Drain(b);
    EXPECT_EQ(got.size(), 20u) << "each twice";

    a.SetImpairment(reorder);
    sent = SendNumbered(a, b.GetPort(), 40);
    got = Drain(b);
    EXPECT_EQ(got.size(), 40u);
    EXPECT_NE(got, sent) << "some out of order";
    std::sort(got.begin(), got.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(got, sent) << "none lost or added";

    // The same seed gives the same run.
    a.SetImpairment(all);
    SendNumbered(a, b.GetPort(), 200);
    const std::vector<std::string> first = Drain(b);
    a.SetImpairment(all);
    SendNumbered(a, b.GetPort(), 200);
    const std::vector<std::string> second = Drain(b);
    EXPECT_LT(first.size(), 200u + 20u);
    EXPECT_GT(first.size(), 150u);
    EXPECT_EQ(first.size(), second.size()) << "the same losses and copies";
}
