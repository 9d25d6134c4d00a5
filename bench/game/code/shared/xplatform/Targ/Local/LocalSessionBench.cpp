// One-way match-message latency between two processes, against a raw UDP
// ping-pong between the same two processes in the same run. The benchmark
// forks a second process (before either opens anything): the two hold a
// session through the local target's session half with the project's
// socket settings, each pumping its session in a loop, and the other
// process answers every match message with one of its own and every raw
// datagram with the same bytes. One-way latency is half the round trip;
// p50 and p99 are reported as counters (microseconds).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <csignal>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/Local/LocalSessionDevice.h"
#include "platform/online/XDatagramEndpoint.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Targ/Local/LocalSession.h"

using namespace XPlatform;

namespace
{
using LocalSessionBench::Device;
constexpr uint64_t kQuit = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t kReply = 1ull << 62;

using Clock = std::chrono::steady_clock;

bool ReadAll(int fd, void* p, size_t n)
{
    return read(fd, p, n) == static_cast<ssize_t>(n);
}

// The other process: joins the host's session, answers each match message
// and echoes each raw datagram, until told to quit.
[[noreturn]] void Answerer(int fdIn, int fdOut)
{
    uint64_t uHost = 0;
    if (!ReadAll(fdIn, &uHost, sizeof(uHost)))
        _exit(1);
    XDatagramEndpoint raw;
    raw.Open(0);
    const uint16_t uRawPort = raw.GetPort();
    if (write(fdOut, &uRawPort, sizeof(uRawPort)) != sizeof(uRawPort))
        _exit(1);
    Device device(0x20);
    device.Join(uHost, "Answer");
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < limit)
    {
        for (uint64_t uCode : device.Pump())
        {
            if (uCode == kQuit)
                _exit(0);
            if (!(uCode & kReply))
                device.Send(uCode | kReply);
        }
        uint8_t aBuffer[XDatagramEndpoint::kMaxDatagram];
        uint16_t uFrom = 0;
        while (const uint32_t uSize = raw.Receive(aBuffer, &uFrom))
            raw.Send(uFrom, aBuffer, uSize);
        std::this_thread::yield();
    }
    _exit(1);
}

struct Pair
{
    Pair()
    {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        child = fork();
        if (child == 0)
            Answerer(toChild[0], toParent[1]);
        host = std::make_unique<Device>(0x10);
        uint64_t uAddress = host->session->GetAddress();
        if (write(toChild[1], &uAddress, sizeof(uAddress)) != sizeof(uAddress) ||
            !ReadAll(toParent[0], &uRawPort, sizeof(uRawPort)))
            return;
        raw.Open(0);
        bReady = host->HostAndAwait([this] { host->Pump(); });
    }
    ~Pair()
    {
        if (host && child > 0)
        {
            host->Send(kQuit);
            const auto limit = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < limit && waitpid(child, nullptr, WNOHANG) == 0)
                host->Pump();
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    pid_t child = -1;
    std::unique_ptr<Device> host;
    XDatagramEndpoint raw;
    uint16_t uRawPort = 0;
    bool bReady = false;
};

void Report(benchmark::State& state, std::vector<double>& oneWay)
{
    if (oneWay.empty())
        return;
    std::sort(oneWay.begin(), oneWay.end());
    state.counters["p50_us"] = oneWay[oneWay.size() / 2];
    state.counters["p99_us"] = oneWay[std::min(oneWay.size() - 1, oneWay.size() * 99 / 100)];
}

void BM_MatchMessageOneWay(benchmark::State& state)
{
    Pair pair;
    if (!pair.bReady)
    {
        state.SkipWithError("the two processes did not meet");
        return;
    }
    std::vector<double> oneWay;
    uint64_t uSeq = 0;
    for (auto _ : state)
    {
        ++uSeq;
        const auto start = Clock::now();
        pair.host->Send(uSeq);
        bool bBack = false;
        while (!bBack && Clock::now() - start < std::chrono::seconds(5))
        {
            for (uint64_t uCode : pair.host->Pump())
                bBack |= uCode == (uSeq | kReply);
            std::this_thread::yield();
        }
        oneWay.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 2);
    }
    Report(state, oneWay);
}
BENCHMARK(BM_MatchMessageOneWay)->Iterations(300)->Unit(benchmark::kMicrosecond);

// Reference: raw datagrams between the same two processes.
void BM_RawUdpOneWay(benchmark::State& state)
{
    Pair pair;
    if (!pair.bReady)
    {
        state.SkipWithError("the two processes did not meet");
        return;
    }
    std::vector<double> oneWay;
    uint32_t uSeq = 0;
    for (auto _ : state)
    {
        ++uSeq;
        uint8_t aPing[8] = {3};
        std::memcpy(aPing + 4, &uSeq, 4);
        const auto start = Clock::now();
        pair.raw.Send(pair.uRawPort, aPing, sizeof(aPing));
        uint8_t aBuffer[XDatagramEndpoint::kMaxDatagram];
        uint16_t uFrom = 0;
        bool bBack = false;
        while (!bBack && Clock::now() - start < std::chrono::seconds(5))
        {
            while (const uint32_t uSize = pair.raw.Receive(aBuffer, &uFrom))
                bBack |= uSize == sizeof(aPing) && std::memcmp(aBuffer, aPing, sizeof(aPing)) == 0;
            pair.host->Pump();
            std::this_thread::yield();
        }
        oneWay.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 2);
    }
    Report(state, oneWay);
}
BENCHMARK(BM_RawUdpOneWay)->Iterations(300)->Unit(benchmark::kMicrosecond);
} // namespace
