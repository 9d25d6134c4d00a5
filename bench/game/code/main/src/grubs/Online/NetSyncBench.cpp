// The block comparison of a repair over a 4 MiB snapshot part: the block
// hashes of the local part, compared with another machine's list that
// differs in 300 blocks, and the differing blocks' offsets listed; against
// the reference, one CRC-32 pass over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "grubs/Online/NetSync.h"
#include "xbase/crc.h"

namespace
{
constexpr uint32_t kPartBytes = 4u << 20;
constexpr uint32_t kDiffering = 300;

// Holds the local bytes and the hash list only; the altered copy itself dies with the constructor.
struct Part
{
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> otherHashes;

    Part() : bytes(kPartBytes)
    {
        // The product wraps at 32 bits before the shift keeps its top byte: i = 1 gives 0x9E, i =
        // 2 gives 0x3C.
        for (uint32_t i = 0; i < kPartBytes; ++i)
            bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        std::vector<uint8_t> other = bytes;
        const uint32_t uBlocks = kPartBytes / NetSync::kBlockSize;
        // The part's size is a power of two, so a block size that divides it leaves a block count
        // sharing no factor with 13. With at least 300 blocks, each i then hits a different one:
        // 0, 13, 26 and so on. The nonzero XOR always changes its byte.
        for (uint32_t i = 0; i < kDiffering; ++i)
            other[(i * 13 % uBlocks) * NetSync::kBlockSize + i % NetSync::kBlockSize] ^= 0x5A;
        NetSync::HashBlocks(other.data(), kPartBytes, otherHashes);
    }
};

const Part& GetPart()
{
    // Built on the first call, which both benchmarks make before their timed loops.
    static const Part s_Part;
    return s_Part;
}

void BM_NetSyncBlockCompare(benchmark::State& state)
{
    const Part& part = GetPart();
    // Declared outside the loop so that later iterations can reuse the storage, and so the last
    // offsets survive for the check below.
    std::vector<uint32_t> hashes;
    std::vector<uint8_t> differs;
    std::vector<uint32_t> offsets;
    for (auto _ : state)
    {
        NetSync::HashBlocks(part.bytes.data(), kPartBytes, hashes);
        // Clears the previous iteration's flags, one per block.
        differs.assign(hashes.size(), 0);
        // Both lists go in as raw bytes, hence four times the hash count.
        NetSync::MarkDifferingBlocks(reinterpret_cast<const uint8_t*>(hashes.data()),
                                     static_cast<uint32_t>(hashes.size() * 4),
                                     reinterpret_cast<const uint8_t*>(part.otherHashes.data()),
                                     static_cast<uint32_t>(part.otherHashes.size() * 4), differs);
        offsets.clear();
        for (uint32_t i = 0; i < differs.size(); ++i)
            if (differs[i])
                offsets.push_back(i * NetSync::kBlockSize);
        benchmark::DoNotOptimize(offsets.data());
    }
    // Checks the last iteration's count only, not which blocks were listed.
    if (offsets.size() != kDiffering)
        state.SkipWithError("wrong count of differing blocks");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPartBytes);
}
BENCHMARK(BM_NetSyncBlockCompare);

void BM_Crc32Reference(benchmark::State& state)
{
    const Part& part = GetPart();
    for (auto _ : state)
        benchmark::DoNotOptimize(QorCrc32Update(0, part.bytes.data(), kPartBytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPartBytes);
}
BENCHMARK(BM_Crc32Reference);
} // namespace
