// The story store against plain containers in the same run:
// - Find of a permanent 9-letter word with 1,000 live temporary atoms,
//   against std::unordered_map<std::string, uint32_t>::find of the word;
// - appending 20 words to an archive 450/512 full and releasing them,
//   against 20 std::vector push_backs and pop_backs;
// - saving and loading lexicon plus archive (300 permanent and 200
//   temporary atoms), against memcpy of the same bytes; the allocations
//   made per save and load are counted (operator new is replaced in this
//   program), and once the record buffers have grown there must be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryLexicon.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

#include "support/CountingNew.h"

namespace
{
// Permanent words of several lengths, the sought one among them.
std::vector<std::string> Words(uint32_t n)
{
    std::vector<std::string> words;
    for (uint32_t i = 0; i < n; ++i)
        words.push_back("Word" + std::string(i % 12, 'a' + static_cast<char>(i % 26)) + std::to_string(i));
    words.push_back("Explosion");
    return words;
}

void BM_StoryLexiconFind(benchmark::State& state)
{
    StoryMemPool pool;
    StoryLexicon lex(pool);
    for (const std::string& w : Words(300))
        lex.AddWord(StoryAtom::kType_Norm, w.c_str());
    for (uint32_t i = 0; i < 1000; ++i)
        lex.AddWord(StoryAtom::kType_Temp, std::to_string(1000000 + i).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(lex.Find("Explosion", 9));
}
BENCHMARK(BM_StoryLexiconFind);

void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<std::string, uint32_t> map;
    uint32_t n = 0;
    for (const std::string& w : Words(300))
        map.emplace(w, n++);
    for (uint32_t i = 0; i < 1000; ++i)
        map.emplace(std::to_string(1000000 + i), n++);
    const std::string word = "Explosion";
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(word));
}
BENCHMARK(BM_UnorderedMapFind);

void BM_StoryArchiveAppendRelease(benchmark::State& state)
{
    StoryMemPool pool;
    StoryLexicon lex(pool);
    for (const std::string& w : Words(300))
        lex.AddWord(StoryAtom::kType_Norm, w.c_str());
    StoryArchive archive;
    archive.SetLexicon(&lex);
    archive.Open(~0u);
    for (uint32_t i = 0; i < 450; ++i)
        archive.AppendWords("Explosion");
    StoryId full = archive.Close();
    const char* pszWords = "Explosion Word1 Explosion 12.500000 Explosion Word2 Explosion Word3 Explosion Word4 "
                           "Explosion Word5 Explosion Word6 Explosion Word7 Explosion Word8 Explosion 7";
    for (auto _ : state)
    {
        archive.Open(full);
        archive.AppendWords(pszWords);
        archive.Release(archive.Close());
    }
    archive.Release(full);
}
BENCHMARK(BM_StoryArchiveAppendRelease);

void BM_VectorPushPop20(benchmark::State& state)
{
    std::vector<uint32_t> v;
    v.reserve(512);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < 20; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
        for (uint32_t i = 0; i < 20; ++i)
            v.pop_back();
    }
}
BENCHMARK(BM_VectorPushPop20);

struct Snapshot
{
    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryArchive archive;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
    uint32_t nBytes = 0;
    XStaticStream* pStream = nullptr;

    Snapshot()
    {
        for (const std::string& w : Words(299))
            lex.AddWord(StoryAtom::kType_Norm, w.c_str());
        archive.SetLexicon(&lex);
        archive.Open(~0u);
        for (uint32_t i = 0; i < 200; ++i)
            archive.AppendWords(std::to_string(10.5 + i).c_str());
        archive.Release(archive.Close());
        archive.Open(~0u);
        for (uint32_t i = 0; i < 200; ++i)
            archive.AppendWords(std::to_string(20.5 + i).c_str());
        archive.Close();
        pStream = XStaticStream::CreateInstance(buffer.data(), static_cast<uint32_t>(buffer.size()));
        pStream->AddRef();
    }
    ~Snapshot() { pStream->Release(); }

    void SaveLoad()
    {
        pStream->SetBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
        {
            StreamWriter w;
            w.Attach(false, pStream);
            lex.Save(w);
            archive.Save(w);
            uint32_t nPos = 0;
            pStream->Seek(0, kSeekCurrent, &nPos);
            nBytes = nPos;
        }
        // The snapshot holds what was written, as a snapshot stream would.
        pStream->SetBuffer(buffer.data(), nBytes);
        StreamReader r;
        r.Attach(pStream);
        if (XFAILED(lex.Load(r)) || XFAILED(archive.Load(r)))
            std::abort();
    }
};

void BM_StorySnapshotSaveLoad(benchmark::State& state)
{
    Snapshot snap;
    // The first round grows the record buffers; later rounds reuse them.
    snap.SaveLoad();
    const uint64_t nBefore = g_nAllocations.load();
    for (auto _ : state)
        snap.SaveLoad();
    state.counters["bytes"] = snap.nBytes;
    state.counters["allocs_per_iter"] =
        static_cast<double>(g_nAllocations.load() - nBefore) / static_cast<double>(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_StorySnapshotSaveLoad);

void BM_MemcpySnapshotBytes(benchmark::State& state)
{
    Snapshot snap;
    snap.SaveLoad();
    std::vector<uint8_t> a(snap.buffer.begin(), snap.buffer.begin() + snap.nBytes), b(snap.nBytes);
    for (auto _ : state)
    {
        // Out and back in, as the save and load above.
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        std::memcpy(a.data(), b.data(), b.size());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = snap.nBytes;
}
BENCHMARK(BM_MemcpySnapshotBytes);
} // namespace
