// Writing and reading the binary form of the largest match spec
// (4 teams of 16 grubs, 17 rounds, every list full) against copying the
// same number of bytes with memcpy in the same run: the walk over the
// fields, their byte order and the checks are what the form costs above
// moving its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "support/MatchSpecBuild.h"
#include "xbase/IXStream.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
// The maximal match spec's form, mark included, made once.
const std::vector<uint8_t>& Form()
{
    static const std::vector<uint8_t> s_Bytes = [] {
        MatchSpecBuild::FillMaximal();
        QorPtr<XMemoryStream> pStream(XMemoryStream::CreateInstance());
        StreamWriter writer;
        writer.Attach(false, pStream.Get());
        MatchSpec::WriteBinary(writer);
        writer.Close();
        XStreamStats stats = {};
        pStream->Stat(&stats);
        std::vector<uint8_t> bytes(stats.nSize);
        pStream->Seek(0, kSeekSet, nullptr);
        pStream->Read(bytes.data(), stats.nSize, nullptr);
        return bytes;
    }();
    return s_Bytes;
}

void BM_MemcpyOfTheForm(benchmark::State& state)
{
    const std::vector<uint8_t>& form = Form();
    std::vector<uint8_t> copy(form.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), form.data(), form.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * form.size()));
}
BENCHMARK(BM_MemcpyOfTheForm);

void BM_WriteBinary(benchmark::State& state)
{
    const std::vector<uint8_t>& form = Form();
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateInstance());
    for (auto _ : state)
    {
        pStream->Seek(0, kSeekSet, nullptr);
        StreamWriter writer;
        writer.Attach(false, pStream.Get());
        benchmark::DoNotOptimize(MatchSpec::WriteBinary(writer));
        writer.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * form.size()));
}
BENCHMARK(BM_WriteBinary);

void BM_ReadBinary(benchmark::State& state)
{
    const std::vector<uint8_t>& form = Form();
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateFromData(form.data(), static_cast<uint32_t>(form.size())));
    for (auto _ : state)
    {
        pStream->Seek(0, kSeekSet, nullptr);
        StreamReader reader;
        reader.Attach(pStream.Get());
        if (XFAILED(MatchSpec::ReadBinary(reader)))
            state.SkipWithError("the form did not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * form.size()));
}
BENCHMARK(BM_ReadBinary);
} // namespace
