/*
 * Sends datagrams between endpoints in one process over loopback and checks which arrive, in what
 * order and from which port. Numbered texts go out through SendNumbered, which returns once the
 * sender holds nothing back, and Drain then polls the receiver and returns what came. Impairment
 * and batching are set on the sending endpoint, so the receiver's list is compared with what was
 * handed to Send. Waits have long deadlines and end early on success, while a check that nothing
 * more arrives rests on a short quiet time.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/XDatagramEndpoint.h"

namespace
{
// Every datagram that arrives, as text: the first uExpected waited for (a
// minute at most: a loaded machine may pass them on late), then any more
// that come within a short while after them.
std::vector<std::string> Drain(XDatagramEndpoint& endpoint, size_t uExpected, uint16_t* puFrom = nullptr,
                               int nQuietMs = 60)
{
    std::vector<std::string> got;
    // Sized for endpoints opened with Open. One opened through OpenAt for larger datagrams needs a
    // larger buffer than this.
    uint8_t buffer[XDatagramEndpoint::kMaxDatagram];
    // Empties the endpoint until Receive returns 0. Each datagram overwrites *puFrom, so the
    // caller sees the port of the last one.
    const auto take = [&] {
        while (const uint32_t n = endpoint.Receive(buffer, puFrom))
            got.emplace_back(reinterpret_cast<char*>(buffer), n);
    };
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The first take comes before the test, so with uExpected at 0 there is no wait here. At the
    // deadline the short list is returned and the caller's own check fails.
    for (take(); got.size() < uExpected && std::chrono::steady_clock::now() < stop; take())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Runs even when enough has arrived, so that surplus datagrams show up in the count. With
    // uExpected at 0 this is the whole wait.
    for (int i = 0; i < nQuietMs; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        take();
    }
    return got;
}

std::vector<std::string> SendNumbered(XDatagramEndpoint& from, uint16_t uTo, int n)
{
    std::vector<std::string> sent;
    for (int i = 0; i < n; ++i)
    {
        sent.push_back("d" + std::to_string(i));
        // Send reports true even for a datagram the impairment then loses, so the returned list is
        // what was offered, not what arrived.
        EXPECT_TRUE(from.Send(uTo, sent.back().data(), static_cast<uint32_t>(sent.back().size())));
    }
    // Held datagrams go by their time.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Held datagrams leave on a later call into the endpoint, so it has to be flushed repeatedly.
    // Returning earlier could let Drain's quiet time run out before they were sent.
    while (from.GetHeldCount() && std::chrono::steady_clock::now() < stop)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        from.Flush();
    }
    EXPECT_EQ(from.GetHeldCount(), 0u) << "held datagrams never went";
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
    // Refused whole, not cut short: Drain below finds two datagrams, not three. The extra byte is
    // the string's terminating null, so the length given stays within readable memory.
    EXPECT_FALSE(a.Send(b.GetPort(), big.data(), static_cast<uint32_t>(big.size() + 1)));
    EXPECT_TRUE(a.Send(b.GetPort(), "hi", 2));
    uint16_t uFrom = 0;
    const std::vector<std::string> got = Drain(b, 2, &uFrom);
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
    // The returned list is not needed, since nothing should arrive.
    SendNumbered(a, b.GetPort(), 20);
    EXPECT_TRUE(Drain(b, 0).empty()) << "all lost";

    a.SetImpairment(dup);
    std::vector<std::string> sent = SendNumbered(a, b.GetPort(), 10);
    std::vector<std::string> got = Drain(b, 20);
    EXPECT_EQ(got.size(), 20u) << "each twice";

    a.SetImpairment(reorder);
    sent = SendNumbered(a, b.GetPort(), 40);
    got = Drain(b, 40);
    EXPECT_EQ(got.size(), 40u);
    EXPECT_NE(got, sent) << "some out of order";
    // Sorting removes the order and leaves the contents to compare. As text d10 comes before d2,
    // but in both lists alike.
    std::sort(got.begin(), got.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(got, sent) << "none lost or added";

    // The same seed gives the same run.
    a.SetImpairment(all);
    SendNumbered(a, b.GetPort(), 200);
    const std::vector<std::string> first = Drain(b, 0);
    // Setting the impairment again starts over from its seed. Without this the second run would
    // carry on from where the first left off.
    a.SetImpairment(all);
    SendNumbered(a, b.GetPort(), 200);
    const std::vector<std::string> second = Drain(b, 0);
    // Of 200, about 20 are lost and up to 10 or so copied, which leaves around 190. The bounds are
    // wide enough for the chance in that, and the repeat is compared by count alone.
    EXPECT_LT(first.size(), 200u + 20u);
    EXPECT_GT(first.size(), 150u);
    EXPECT_EQ(first.size(), second.size()) << "the same losses and copies";
}

// Gathered sends go out, in order, only when the batch is full or the
// endpoint is flushed or read; reads hand out a batch of waiting datagrams
// one by one, dropping those longer than the largest.
TEST(XDatagramEndpoint, GatheredSendsAndBatchedReads)
{
    XDatagramEndpoint a, b;
    ASSERT_TRUE(a.Open(0));
    ASSERT_TRUE(b.Open(0));
    a.SetSendBatching(true);
    // True here means accepted: the datagram has not left yet.
    ASSERT_TRUE(a.Send(b.GetPort(), "first", 5));
    EXPECT_TRUE(Drain(b, 0, nullptr, 5).empty()) << "gathered, not sent";
    a.Flush();
    EXPECT_EQ(Drain(b, 1), std::vector<std::string>{"first"});

    // More than a batch: the full batches go at once, the rest when a reads.
    const int nCount = static_cast<int>(XDatagramEndpoint::kBatch) * 2 + 5;
    std::vector<std::string> sent;
    for (int i = 0; i < nCount; ++i)
    {
        sent.push_back("d" + std::to_string(i));
        ASSERT_TRUE(a.Send(b.GetPort(), sent.back().data(), static_cast<uint32_t>(sent.back().size())));
    }
    // The last 5 must still be with the sender, or Drain would return more than two batches.
    EXPECT_EQ(Drain(b, XDatagramEndpoint::kBatch * 2).size(), XDatagramEndpoint::kBatch * 2);
    uint8_t buffer[XDatagramEndpoint::kMaxDatagram];
    // Nobody has written to a, so it reads 0. The call is made for its side effect of sending the
    // 5 still gathered.
    EXPECT_EQ(a.Receive(buffer, nullptr), 0u);
    uint16_t uFrom = 0;
    const std::vector<std::string> rest = Drain(b, 5, &uFrom);
    EXPECT_EQ(rest, std::vector<std::string>(sent.end() - 5, sent.end()));
    EXPECT_EQ(uFrom, a.GetPort());

    // Closing sends what is gathered; switching off sends it too.
    a.Send(b.GetPort(), "last", 4);
    a.SetSendBatching(false);
    EXPECT_EQ(Drain(b, 1), std::vector<std::string>{"last"});
    a.SetSendBatching(true);
    a.Send(b.GetPort(), "closing", 7);
    a.Close();
    EXPECT_EQ(Drain(b, 1), std::vector<std::string>{"closing"});

    // A datagram too long for the endpoint, from a plain socket, is dropped
    // between two that fit, read in one batch.
    XDatagramEndpoint c;
    ASSERT_TRUE(c.Open(0));
    const std::string fits(XDatagramEndpoint::kMaxDatagram, 'f');
    const std::string over(XDatagramEndpoint::kMaxDatagram + 1, 'o');
    ASSERT_TRUE(c.Send(b.GetPort(), "x", 1));
    // The endpoint's own Send would refuse this length, so a plain socket has to send it.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(b.GetPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(sendto(fd, over.data(), over.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(over.size()));
    close(fd);
    ASSERT_TRUE(c.Send(b.GetPort(), fits.data(), static_cast<uint32_t>(fits.size())));
    // Gives the three datagrams time to be waiting together, so that one batched read can meet the
    // long one between the others.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Drain(b, 2), (std::vector<std::string>{"x", fits}));
}

TEST(XDatagramEndpoint, AnEndpointOpenedForLargerDatagramsAtAnAddressTellsTheSendersAddress)
{
    XDatagramEndpoint a, b;
    uint32_t uIp = 0;
    ASSERT_TRUE(XDatagramEndpoint::ParseIp("127.0.0.1", &uIp));
    EXPECT_EQ(uIp, XDatagramEndpoint::kLoopbackIp);
    // Four parts are required, and names are not looked up.
    EXPECT_FALSE(XDatagramEndpoint::ParseIp("127.0.0", &uIp));
    EXPECT_FALSE(XDatagramEndpoint::ParseIp("localhost", &uIp));
    char aText[16];
    XDatagramEndpoint::FormatIp(0x7F000001u, aText);
    EXPECT_STREQ(aText, "127.0.0.1");
    // Sizes outside the endpoint's range are refused at open.
    EXPECT_FALSE(a.OpenAt(uIp, 0, XDatagramEndpoint::kMaxDatagram - 1));
    EXPECT_FALSE(a.OpenAt(uIp, 0, XDatagramEndpoint::kLargestDatagram + 1));
    // The same endpoint opens after two refusals, so a refused size does not spoil it.
    ASSERT_TRUE(a.OpenAt(uIp, 0, 1208));
    ASSERT_TRUE(b.OpenAt(uIp, 0, 1208));
    EXPECT_EQ(a.GetMaxDatagram(), 1208u);
    const std::string fits(1208, 'f');
    EXPECT_TRUE(a.SendTo(uIp, b.GetPort(), fits.data(), static_cast<uint32_t>(fits.size())));
    EXPECT_FALSE(a.SendTo(uIp, b.GetPort(), fits.data(), 1209));
    uint8_t buffer[XDatagramEndpoint::kLargestDatagram];
    uint32_t uFromIp = 0;
    uint16_t uFromPort = 0;
    uint32_t uGot = 0;
    // Polls by hand because Drain's buffer is too small for 1,208 bytes.
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         uGot == 0 && std::chrono::steady_clock::now() < stop;)
    {
        uGot = b.ReceiveFrom(buffer, &uFromIp, &uFromPort);
        if (uGot == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(uGot, 1208u);
    EXPECT_EQ(uFromIp, uIp);
    EXPECT_EQ(uFromPort, a.GetPort());
    // A plain endpoint still takes no more than its 1,200 bytes.
    XDatagramEndpoint c;
    ASSERT_TRUE(c.Open(0));
    // The sender's limit decides what may be sent and the receiver's what is taken, so this
    // succeeds although c will drop it.
    EXPECT_TRUE(a.SendTo(uIp, c.GetPort(), fits.data(), static_cast<uint32_t>(fits.size())));
    EXPECT_TRUE(a.SendTo(uIp, c.GetPort(), "ok", 2));
    uint8_t small[XDatagramEndpoint::kMaxDatagram];
    uGot = 0;
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         uGot == 0 && std::chrono::steady_clock::now() < stop;)
    {
        // The long datagram was sent first, so had c taken it, the loop would have ended with its
        // length instead of 2.
        uGot = c.Receive(small, &uFromPort);
        if (uGot == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(uGot, 2u) << "the longer one is dropped";
}
