// The bounded reply reader over a recorded stream of 10,000 mixed replies
// (statuses, integers, nils, errors, strings of up to 1 KB, and arrays of
// such values two levels deep, as the sign-in, heartbeat and lobby scripts
// answer), against hiredis's reader with its own object functions over the
// same bytes in the same run. The ratio benchmark times both on the same
// stream, round after round, and reports bounded / hiredis.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <hiredis/hiredis.h>

#include "platform/online/XServiceReply.h"

namespace
{
constexpr uint32_t kReplies = 10000;

// A fixed pseudo-random sequence, so every run reads the same stream.
uint32_t Next(uint32_t& uState)
{
    uState = uState * 1664525u + 1013904223u;
    return uState >> 8;
}

void AppendValue(std::string& out, uint32_t& uState, uint32_t uDepth)
{
    switch (Next(uState) % (uDepth < 2 ? 7 : 5))
    {
    case 0:
        out += "+OK\r\n";
        break;
    case 1:
        out += ":" + std::to_string(Next(uState)) + "\r\n";
        break;
    case 2:
        out += "$-1\r\n";
        break;
    case 3:
        out += "-ERR something went wrong\r\n";
        break;
    case 4:
    {
        const uint32_t uLength = Next(uState) % 4 == 0 ? Next(uState) % 1024 : Next(uState) % 32;
        out += "$" + std::to_string(uLength) + "\r\n" + std::string(uLength, static_cast<char>('a' + uLength % 26)) +
               "\r\n";
        break;
    }
    default:
    {
        const uint32_t uCount = 2 + Next(uState) % 15;
        out += "*" + std::to_string(uCount) + "\r\n";
        for (uint32_t i = 0; i < uCount; ++i)
            AppendValue(out, uState, uDepth + 1);
        break;
    }
    }
}

const std::string& Stream()
{
    static const std::string s_Stream = [] {
        std::string out;
        uint32_t uState = 12345;
        for (uint32_t i = 0; i < kReplies; ++i)
            AppendValue(out, uState, 0);
        return out;
    }();
    return s_Stream;
}

// Reads the whole stream in 64 KB pieces, as a connection does; the number
// of replies read.
uint32_t ReadBounded(const std::string& stream)
{
    XServiceReader reader;
    uint32_t uCount = 0;
    for (size_t i = 0; i < stream.size(); i += 65536)
    {
        reader.Feed(stream.data() + i, std::min<size_t>(65536, stream.size() - i));
        XServiceReplyPtr reply;
        while (reader.Next(reply) == XServiceReader::kReply)
            ++uCount;
    }
    return uCount;
}

uint32_t ReadHiredis(const std::string& stream)
{
    redisReader* pReader = redisReaderCreate();
    uint32_t uCount = 0;
    for (size_t i = 0; i < stream.size(); i += 65536)
    {
        redisReaderFeed(pReader, stream.data() + i, std::min<size_t>(65536, stream.size() - i));
        void* pReply = nullptr;
        while (redisReaderGetReply(pReader, &pReply) == REDIS_OK && pReply)
        {
            freeReplyObject(pReply);
            ++uCount;
        }
    }
    redisReaderFree(pReader);
    return uCount;
}

void BM_ServiceReplies_Bounded(benchmark::State& state)
{
    const std::string& stream = Stream();
    if (ReadBounded(stream) != kReplies)
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBounded(stream));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ServiceReplies_Bounded)->Unit(benchmark::kMillisecond);

void BM_ServiceReplies_Hiredis(benchmark::State& state)
{
    const std::string& stream = Stream();
    if (ReadHiredis(stream) != kReplies)
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadHiredis(stream));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ServiceReplies_Hiredis)->Unit(benchmark::kMillisecond);

// Both readers in turns, each round timing one pass of each; the ratio of
// the totals (target: at most 1.3).
void BM_ServiceReplies_Ratio(benchmark::State& state)
{
    const std::string& stream = Stream();
    double fBounded = 0.0, fHiredis = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadBounded(stream));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadHiredis(stream));
        const auto t2 = std::chrono::steady_clock::now();
        fBounded += std::chrono::duration<double, std::milli>(t1 - t0).count();
        fHiredis += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double fRounds = static_cast<double>(state.iterations());
    state.counters["bounded_ms"] = fBounded / fRounds;
    state.counters["hiredis_ms"] = fHiredis / fRounds;
    state.counters["ratio"] = fHiredis > 0.0 ? fBounded / fHiredis : 0.0;
}
BENCHMARK(BM_ServiceReplies_Ratio)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
