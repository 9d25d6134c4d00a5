// The session transport's costs, each against a reference in the same run:
// - goodput of a page stream between two sockets over UDP on 127.0.0.1,
//   clean and under 1%, 5% and 10% loss, against the engine's own AES-256
//   counter mode plus SHA-256 over the same bytes (the cipher work alone);
// - the time-order sort of a data packet's send list of 1,000 entries,
//   against std::stable_sort of the same entries;
// - key-pair generation and one private-key operation at 544 bits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/online/XDatagramEndpoint.h"
#include "script/ScriptDatum.h"
#include "xbase/QorPtr.h"
#include "support/CipherStart.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Local/SocketLocal.h"
#include "xplatform/Targ/RemoteTarg.h"

using namespace XPlatform;

namespace
{
constexpr uint32_t kPageBytes = 1000;
constexpr uint32_t kPagesPerRun = 256;

template <class I>
QorPtr<I> Create(REFGUID rclsid)
{
    QorStartCiphersOnce();
    return XCryptCreate<I>(rclsid);
}

IXCryptPriKey* Keys()
{
    static QorPtr<IXCryptPriKey> s_Keys = [] {
        QorPtr<IXCryptPriKey> keys = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
        keys->Generate(544);
        return keys;
    }();
    return s_Keys.Get();
}

// Settings for throughput: data packets at every millisecond, quick
// resends, and windows and an in-flight allowance that hold what the
// stream sends between two acknowledgements (a data packet goes at most
// once a millisecond each way, so an acknowledgement comes back within
// about two).
Script::Datum* Settings()
{
    static Script::Datum* s_pSettings = [] {
        const std::string text = "s = { ib_send_window_size = 512; ib_recv_window_size = 512; socket_packet_size = 1200;"
                                 " sb_send_window_size = 2; sb_recv_window_size = 2; socket_recv_death = 10000;"
                                 " socket_send_delay = 0; socket_send_retry = 4; socket_lock_death = 10000;"
                                 " socket_send_preempt = false; socket_send_unack_max = 192;"
                                 " socket_send_sb_at_size = 0; socket_sync_delay = 1; socket_lock_delay = 1; }";
        return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "s");
    }();
    return s_pSettings;
}

struct Session
{
    explicit Session(uint32_t uLossPercent)
    {
        QorStartCiphersOnce();
        dict = new DataDictImpl;
        Handle<DataFormImpl> form(new DataFormImpl("BenchPage", "Bench"));
        form->AddField("Seq", kClassId_Uint32);
        form->AddField("Data", kClassId_Buffer);
        dict->AddForm(form.Get());
        ea.Open(0);
        eb.Open(0);
        // Every step reads both endpoints, which sends what they gathered.
        ea.SetSendBatching(true);
        eb.SetSendBatching(true);
        XDatagramImpairment impairment;
        impairment.uLossPercent = uLossPercent;
        impairment.uSeed = 5;
        ea.SetImpairment(impairment);
        impairment.uSeed = 6;
        eb.SetImpairment(impairment);
        sa = new SocketLocal(&ea, eb.GetPort());
        sb = new SocketLocal(&eb, ea.GetPort());
        sa->Init(Keys(), Settings(), 1, 7);
        sb->Init(Keys(), Settings(), 2, 7);
        a = new RemoteTarg(dict.Get(), sa.Get());
        b = new RemoteTarg(dict.Get(), sb.Get());
        while (a->GetResult() == kResult_Pending || b->GetResult() == kResult_Pending)
            Step();
        for (char& c : payload)
            c = static_cast<char>(&c - payload.data());
    }
    void Step()
    {
        a->Pump();
        b->Pump();
        SocketLocal::Deliver(ea, *sa);
        SocketLocal::Deliver(eb, *sb);
    }
    // kPagesPerRun more pages of the stream from a to b; false when the
    // session failed. The stream never stops between runs (a keeps its
    // queue topped up), so a run measures the stream, not its start.
    bool Run()
    {
        uint32_t uGot = uCarried;
        if (!data.GetTailSize())
            std::memcpy(data.SetSize(kPageBytes), payload.data(), kPageBytes);
        while (uGot < kPagesPerRun)
        {
            while (a->GetQueuedCount() < 8)
            {
                Handle<DataPageImpl> page = dict->CreatePage("BenchPage");
                page->MustSetUint32("Seq", uQueued++);
                page->MustSetBuffer("Data", data);
                a->Send(page);
            }
            Step();
            while (Handle<DataPageImpl> page = b->Recv())
            {
                if (page->MustGetUint32("Seq") != uExpected++)
                    return false;
                ++uGot;
            }
            if (a->GetResult() != kResult_Running || b->GetResult() != kResult_Running)
                return false;
        }
        uCarried = uGot - kPagesPerRun;
        return true;
    }
    uint32_t uQueued = 0, uExpected = 0, uCarried = 0;
    XtsVector<char> data;
    Handle<DataDictImpl> dict;
    XDatagramEndpoint ea, eb;
    Handle<SocketLocal> sa, sb;
    Handle<RemoteTarg> a, b;
    std::vector<char> payload = std::vector<char>(kPageBytes);
};

void BM_SocketGoodput(benchmark::State& state)
{
    Session session(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        if (!session.Run())
        {
            state.SkipWithError("the session stopped");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPagesPerRun * kPageBytes);
}
BENCHMARK(BM_SocketGoodput)->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A second reference: the carrier alone. The datagrams the stream needs
// for the same bytes (1,180 bytes of page stream in each), sent from one
// endpoint to the other and read back, with nothing else.
void BM_RawUdpLoopback(benchmark::State& state)
{
    XDatagramEndpoint ea, eb;
    ea.Open(0);
    eb.Open(0);
    ea.SetSendBatching(true);
    std::vector<uint8_t> datagram(1200, 0x5A), in(XDatagramEndpoint::kMaxDatagram);
    const uint32_t uDatagrams = (kPagesPerRun * kPageBytes + 1179) / 1180;
    constexpr uint32_t kBurst = 64;
    for (auto _ : state)
    {
        uint32_t uGot = 0, uIdle = 0;
        for (uint32_t uSent = 0; uSent < uDatagrams || uGot < uSent;)
        {
            for (uint32_t i = 0; i < kBurst && uSent < uDatagrams; ++i, ++uSent)
                ea.Send(eb.GetPort(), datagram.data(), 1200);
            ea.Flush();
            uint16_t uFrom = 0;
            const uint32_t uBefore = uGot;
            while (eb.Receive(in.data(), &uFrom))
                ++uGot;
            // A datagram the system dropped never comes.
            uIdle = uGot == uBefore ? uIdle + 1 : 0;
            if (uIdle > 1000000)
            {
                state.SkipWithError("datagrams lost");
                return;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPagesPerRun * kPageBytes);
}
BENCHMARK(BM_RawUdpLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: what the transport must do to the same bytes at least once
// (encipher and check), with nothing else.
void BM_CipherWorkAlone(benchmark::State& state)
{
    QorPtr<IXCryptSymKey> key = Create<IXCryptSymKey>(CLSID_XCryptSymKey);
    QorPtr<IXCryptHasher> hasher = Create<IXCryptHasher>(CLSID_XCryptHasher);
    uint8_t aKey[32] = {1, 2, 3};
    key->SetKey(aKey);
    std::vector<uint8_t> packet(1180, 0x5A);
    uint8_t digest[32];
    const uint32_t uPackets = (kPagesPerRun * kPageBytes + 1179) / 1180;
    uint32_t uCounter = 0;
    for (auto _ : state)
        for (uint32_t i = 0; i < uPackets; ++i)
        {
            hasher->Hash(packet.data(), 1180, digest);
            key->Encrypt(uCounter, 0, packet.data(), packet.data(), 1180);
            uCounter += 1180;
            benchmark::DoNotOptimize(digest);
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPagesPerRun * kPageBytes);
}
BENCHMARK(BM_CipherWorkAlone)->Unit(benchmark::kMillisecond);

std::vector<SocketTarg::SendFrag> SendList(bool bShuffled)
{
    std::vector<SocketTarg::SendFrag> frags(1000);
    uint32_t uState = 12345;
    for (uint32_t i = 0; i < frags.size(); ++i)
    {
        uState = uState * 1664525u + 1013904223u;
        // Shuffled: resend times all over; nearly sorted: what a packet
        // leaves behind (a few entries moved to their new retry time).
        const uint32_t uTime = bShuffled ? 1000 + (uState >> 20) : 1000 + i * 4 + ((uState >> 28) == 0 ? 3000 : 0);
        frags[i] = {i * 100, i * 100 + 100, uTime, 1};
    }
    return frags;
}

void BM_SendListSortOfThePacketBuilder(benchmark::State& state)
{
    const std::vector<SocketTarg::SendFrag> list = SendList(state.range(0) != 0);
    for (auto _ : state)
    {
        std::vector<SocketTarg::SendFrag> frags = list;
        SocketTarg::SortByTime(frags);
        benchmark::DoNotOptimize(frags.data());
    }
}
BENCHMARK(BM_SendListSortOfThePacketBuilder)->Arg(0)->Arg(1);

void BM_SendListStableSort(benchmark::State& state)
{
    const std::vector<SocketTarg::SendFrag> list = SendList(state.range(0) != 0);
    for (auto _ : state)
    {
        std::vector<SocketTarg::SendFrag> frags = list;
        std::stable_sort(frags.begin(), frags.end(), [](const SocketTarg::SendFrag& x, const SocketTarg::SendFrag& y) {
            return static_cast<int32_t>(x.m_Time - y.m_Time) < 0;
        });
        benchmark::DoNotOptimize(frags.data());
    }
}
BENCHMARK(BM_SendListStableSort)->Arg(0)->Arg(1);

void BM_KeyPairGeneration544(benchmark::State& state)
{
    QorPtr<IXCryptPriKey> keys = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(keys->Generate(544));
}
BENCHMARK(BM_KeyPairGeneration544)->Unit(benchmark::kMillisecond);

void BM_PrivateKeyOperation544(benchmark::State& state)
{
    IXCryptPriKey* pKeys = Keys();
    XCryptNumber modulus, x, out;
    pKeys->GetModulus(&modulus);
    uint32_t* pWords = nullptr;
    XCryptNumber::Allocate(16, &pWords, &x);
    for (uint32_t i = 0; i < 16; ++i)
        pWords[i] = 0x9E3779B9u * (i + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(pKeys->Decrypt(x, &out));
}
BENCHMARK(BM_PrivateKeyOperation544)->Unit(benchmark::kMicrosecond);
} // namespace
