// Reading a large file in small pieces through the buffered stream, against
// the C library's own buffered fread with the same buffer size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"

namespace
{
// Reads one 32 MB temporary file from start to end in pieces of 16, 256 or 4096 bytes, through
// XBufferedStream in one benchmark and fread in the other. Both open the file afresh in each pass,
// so opening and buffer setup count in both timings. BenchFile writes the file on its first call
// and afterwards just returns the path.
constexpr uint32_t kFileSize = 32u << 20;
constexpr uint32_t kWindow = XBufferedStream::kDefaultBufferSize;

const std::string& BenchFile()
{
    static std::string s_Path = [] {
        // A writable array is required, since mkstemp replaces the X characters in place; the
        // string returned below therefore holds the real name.
        char pattern[] = "/tmp/qorbench-XXXXXX";
        int fd = mkstemp(pattern);
        std::vector<char> data(kFileSize);
        // The product is taken before the shift, so i = 100 gives 13100 >> 7 = 102. Large i wrap
        // around, which is well defined for unsigned values.
        for (uint32_t i = 0; i < kFileSize; ++i)
            data[i] = static_cast<char>(i * 131u >> 7);
        // A short write counts as failure too: the throughput figures assume exactly kFileSize
        // bytes in the file.
        if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
            std::abort();
        close(fd);
        std::atexit([] { std::remove(BenchFile().c_str()); });
        return std::string(pattern);
    }();
    return s_Path;
}

void BM_BufferedStream(benchmark::State& state)
{
    const uint32_t nChunk = static_cast<uint32_t>(state.range(0));
    std::vector<char> buf(nChunk);
    QorPtr<XFileSystemStorage> storage(XFileSystemStorage::CreateInstance());
    for (auto _ : state)
    {
        IXStream* pFile = nullptr;
        storage->OpenStream(BenchFile().c_str(), kStreamOpenRead, &pFile);
        QorPtr<XBufferedStream> b(static_cast<XBufferedStream*>(static_cast<IXStream*>(XBufferedStream::c_class.CreateInstance())));
        b->SetStream(pFile);
        // From here the file is reached through b alone, so the local reference is given up.
        pFile->Release();
        uint64_t total = 0;
        uint32_t n = 0;
        // A count of 0 marks the end, so each pass makes one extra, empty read: 2097152 full reads
        // of 16 bytes and then the one that stops the loop.
        do
        {
            b->Read(buf.data(), nChunk, &n);
            total += n;
        } while (n);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_Fread(benchmark::State& state)
{
    const size_t nChunk = static_cast<size_t>(state.range(0));
    std::vector<char> buf(nChunk);
    for (auto _ : state)
    {
        FILE* f = std::fopen(BenchFile().c_str(), "rb");
        // Must come after opening and before the first read, as the C library allows no later
        // change of buffer. The null pointer leaves the allocation to the library.
        std::setvbuf(f, nullptr, _IOFBF, kWindow);
        uint64_t total = 0;
        size_t n = 0;
        do
        {
            n = std::fread(buf.data(), 1, nChunk, f);
            total += n;
        } while (n);
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
} // namespace

BENCHMARK(BM_BufferedStream)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fread)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
