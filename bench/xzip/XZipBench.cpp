// Reading a large deflated entry through the zip storage, against raw zlib
// inflation of the same compressed bytes, with and without zlib's crc32 over
// the output. All read from memory and deliver 64 KB pieces, so the
// difference is the storage's own cost: its input refills, its bounds checks
// and the CRC-32 it keeps.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "xbase/XMemStorage.h"
#include "xbase/crc.h"
#include "xzip/XZip.h"

namespace
{
// One block of generated text is deflated once and kept both as a raw stream and inside a small
// zip archive, so the three benchmarks decompress identical data. The storage path opens the
// archive once and the entry in each iteration; the raw path sets up a new inflater in each
// iteration. Both check the total delivered and report uncompressed bytes.
constexpr uint32_t kEntrySize = 16u << 20;
constexpr uint32_t kPiece = 64u << 10;

// The compressed bytes are raw deflate data; the archive holds the same bytes between zip headers.
struct Fixture
{
    std::vector<uint8_t> compressed;
    std::string archive;
};

// Writes the low byte first, as the zip format requires, whatever the host's byte order. Bits
// above the sixteenth are dropped.
void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 is written as 50 4B 03 04.
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// An entry of text-like data (words from a small vocabulary), deflated raw
// and wrapped in a one-entry archive.
const Fixture& GetFixture()
{
    static Fixture s_Fixture = [] {
        Fixture f;
        std::string data;
        data.reserve(kEntrySize);
        const char* const aWords[] = {"grub ", "turn ", "water ", "crate ", "wind ", "blast ", "rope ", "42 ", "\n"};
        uint32_t nState = 7;
        while (data.size() < kEntrySize)
        {
            // The multiplication wraps modulo 2^32 by design. The word is picked from the top byte
            // because the low bits of such a generator repeat after short periods.
            nState = nState * 1664525u + 1013904223u;
            data += aWords[(nState >> 24) % 9];
        }
        // The last word may run past the target, so the text is cut to the exact size the headers
        // and checks expect.
        data.resize(kEntrySize);

        z_stream z = {};
        // Negative window bits give raw deflate with a 32 KB window and no zlib header or trailer,
        // which is what zip method 8 stores. The inflater must be set up with the same -15.
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound leaves room to finish in a single call, so any result but Z_STREAM_END is
        // treated as fatal.
        f.compressed.resize(deflateBound(&z, kEntrySize));
        z.next_in = reinterpret_cast<Bytef*>(data.data());
        z.avail_in = kEntrySize;
        z.next_out = f.compressed.data();
        z.avail_out = static_cast<uInt>(f.compressed.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            std::abort();
        f.compressed.resize(z.total_out);
        deflateEnd(&z);

        // The caller supplies the starting value and the final inversion here, whereas zlib's
        // crc32 does both itself.
        const uint32_t nCrc = QorCrc32Update(0xFFFFFFFFu, data.data(), kEntrySize) ^ 0xFFFFFFFFu;
        const std::string name = "big.txt";
        const uint32_t nCompressed = static_cast<uint32_t>(f.compressed.size());
        std::string& a = f.archive;
        // Local header: version 2.0, no flags, method 8, zero time and date, then checksum, sizes
        // and name length. The sizes are already known, so no trailing data descriptor is needed.
        Put32(a, 0x04034b50);
        Put16(a, 20);
        Put16(a, 0);
        Put16(a, 8);
        Put32(a, 0);
        Put32(a, nCrc);
        Put32(a, nCompressed);
        Put32(a, kEntrySize);
        Put16(a, static_cast<uint32_t>(name.size()));
        Put16(a, 0);
        a += name;
        a.append(reinterpret_cast<const char*>(f.compressed.data()), nCompressed);
        // Taken after the entry's data and before the directory is written, because the end record
        // must point to the directory's start.
        const uint32_t nDirOffset = static_cast<uint32_t>(a.size());
        Put32(a, 0x02014b50);
        Put16(a, 20);
        Put16(a, 20);
        Put16(a, 0);
        Put16(a, 8);
        Put32(a, 0);
        Put32(a, nCrc);
        Put32(a, nCompressed);
        Put32(a, kEntrySize);
        Put16(a, static_cast<uint32_t>(name.size()));
        Put16(a, 0);
        Put16(a, 0);
        Put16(a, 0);
        Put16(a, 0);
        Put32(a, 0);
        // The local header's offset is 0, as the entry is the first thing in the archive.
        Put32(a, 0);
        a += name;
        // Measured before the end record is appended, so it covers the directory alone.
        const uint32_t nDirSize = static_cast<uint32_t>(a.size()) - nDirOffset;
        Put32(a, 0x06054b50);
        Put16(a, 0);
        Put16(a, 0);
        Put16(a, 1);
        Put16(a, 1);
        Put32(a, nDirSize);
        Put32(a, nDirOffset);
        Put16(a, 0);
        return f;
    }();
    return s_Fixture;
}

void BM_ZipStorageRead(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    XMemoryStream* pFile = XMemoryStream::CreateFromData(f.archive.data(), static_cast<uint32_t>(f.archive.size()));
    pFile->AddRef();
    IXStorage* pArchive = nullptr;
    if (XFAILED(XZipManager::GetInstance()->OpenArchiveFromStream(pFile, &pArchive)))
        std::abort();
    std::vector<char> piece(kPiece);
    for (auto _ : state)
    {
        IXStream* pEntry = nullptr;
        pArchive->OpenStream("big.txt", kStreamOpenRead, &pEntry);
        uint64_t nTotal = 0;
        uint32_t nRead = 0;
        // Only pieces returned with S_OK are counted, and any other result ends the loop. A full
        // read is 256 pieces of 64 KB.
        while (pEntry->Read(piece.data(), kPiece, &nRead) == S_OK)
            nTotal += nRead;
        if (nTotal != kEntrySize)
            state.SkipWithError("short read");
        pEntry->Release();
        benchmark::DoNotOptimize(nTotal);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
    pArchive->Release();
    pFile->Release();
}

// Raw inflation, and with bChecksum zlib's crc32 over each piece as well:
// the least a checked read of the entry can cost.
void RawInflate(benchmark::State& state, bool bChecksum)
{
    const Fixture& f = GetFixture();
    std::vector<char> piece(kPiece);
    for (auto _ : state)
    {
        uLong uCrc = crc32(0L, Z_NULL, 0);
        // The zeroed structure makes zlib use its default allocator. Setup and teardown are inside
        // the timing, as opening and releasing the entry are for the storage.
        z_stream z = {};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(f.compressed.data());
        z.avail_in = static_cast<uInt>(f.compressed.size());
        uint64_t nTotal = 0;
        int nResult = Z_OK;
        // Stops at the end of the stream or on an error, which the total then shows. The output
        // produced by a call is kPiece less what is left, and it can be 0 when the last call only
        // finds the end marker.
        while (nResult == Z_OK)
        {
            z.next_out = reinterpret_cast<Bytef*>(piece.data());
            z.avail_out = kPiece;
            nResult = inflate(&z, Z_NO_FLUSH);
            if (bChecksum)
                uCrc = crc32(uCrc, reinterpret_cast<const Bytef*>(piece.data()), kPiece - z.avail_out);
            nTotal += kPiece - z.avail_out;
        }
        inflateEnd(&z);
        if (nTotal != kEntrySize)
            state.SkipWithError("short inflate");
        benchmark::DoNotOptimize(nTotal);
        benchmark::DoNotOptimize(uCrc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

void BM_RawInflate(benchmark::State& state)
{
    RawInflate(state, false);
}

void BM_RawInflateCrc(benchmark::State& state)
{
    RawInflate(state, true);
}
} // namespace

BENCHMARK(BM_ZipStorageRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInflateCrc)->Unit(benchmark::kMillisecond);
