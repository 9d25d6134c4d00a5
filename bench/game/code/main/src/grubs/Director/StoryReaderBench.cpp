// The story reader over a generated grammar of 300 rules and stories of 40
// to 60 words, in one run:
// - a read that the cache replays (select, one number, reset) against memcpy
//   of as many node pointers as the story has words;
// - a replayed read of a story other than the last one read (of the same
//   shape, other numbers), which loads its words, against the same memcpy;
// - a read that is rewritten (the cache keeps nothing) against the replayed
//   one;
// - replayed reads with 100, 1,000 and 10,000 distinct shapes cached: the
//   time may grow no faster than the logarithm of the count, and the cache
//   stays within its 4 MiB (its bytes and entries are reported).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StoryReader.h"

namespace
{
// 100 key words K0..K99 that start rules, 100 plain words P0..P99 that rules
// look at, 300 rules, each producing its own result word R0..R299.
std::string GrammarText()
{
    std::string text;
    for (int r = 0; r < 300; ++r)
    {
        const std::string k = "K" + std::to_string(r % 100), p = "P" + std::to_string((r * 7) % 100), out = "R" + std::to_string(r);
        switch (r / 100)
        {
        case 0: text += k + " A? |-> " + out + " SUB 50 A? ; "; break;
        case 1: text += k + " ... " + p + " A? |-> " + out + " ... " + p + " SCALE 0 RANGE 0 A? 60 10 ; "; break;
        default: text += k + " " + p + " |-> " + out + " ; "; break;
        }
    }
    return text;
}

struct Round
{
    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryArchive archive;
    StoryGrammar grammar;
    std::unique_ptr<StoryHelper> helper;

    Round()
    {
        archive.SetLexicon(&lex);
        grammar.SetLexicon(&lex);
        std::string words;
        for (int i = 0; i < 100; ++i)
            words += "K" + std::to_string(i) + " P" + std::to_string(i) + " ";
        const std::string text = GrammarText();
        if (grammar.CompileText(words.data(), words.size(), text.data(), text.size()) != S_OK)
            std::abort();
        helper = std::make_unique<StoryHelper>(archive, grammar);
    }
    ~Round() { helper.reset(); }

    // Story n: 40 to 60 words, its key words and plain words at places and
    // of codes that depend on n (its shape), its numbers on nValue.
    StoryId Story(uint32_t n, uint32_t nValue)
    {
        std::string words;
        const uint32_t nWords = 40 + n % 21;
        for (uint32_t i = 0; i < nWords; ++i)
        {
            const uint32_t h = (n * 2654435761u) ^ (i * 40503u);
            if (i == 0)
                words += "K" + std::to_string(n % 100);
            else if (i % 9 == 0)
                words += "K" + std::to_string((h >> 8) % 100);
            else if (i % 9 == 3)
                words += "P" + std::to_string((n / 100 + i) % 100);
            else if (i % 2)
                words += std::to_string((nValue + i) % 997) + ".250000";
            else
                words += "w" + std::to_string(h % 50);
            words += " ";
        }
        return helper->AddWords(~0u, words.c_str());
    }

    void ReadOnce(StoryId Id)
    {
        helper->Select(Id);
        float f = 0;
        benchmark::DoNotOptimize(helper->GetNumber("R0", f));
        helper->Reset();
    }
};

void BM_StoryReadHit(benchmark::State& state)
{
    Round round;
    StoryId id = round.Story(7, 1);
    round.ReadOnce(id);
    for (auto _ : state)
        round.ReadOnce(id);
    state.counters["words"] = 40 + 7 % 21;
    state.counters["hits"] = round.helper->GetReader().GetCacheStats().nHits;
    round.archive.Release(id);
}
BENCHMARK(BM_StoryReadHit);

// Two stories of one shape read in turn: each read loads its words and
// replays the program, none gets the kept words of the one before.
void BM_StoryReadHitOtherStory(benchmark::State& state)
{
    Round round;
    const StoryId ids[2] = {round.Story(7, 1), round.Story(7, 2)};
    round.ReadOnce(ids[0]);
    size_t i = 0;
    for (auto _ : state)
        round.ReadOnce(ids[++i & 1]);
    state.counters["hits"] = round.helper->GetReader().GetCacheStats().nHits;
    state.counters["program_words"] = static_cast<double>(round.helper->GetReader().GetProgram().size());
    for (StoryId id : ids)
        round.archive.Release(id);
}
BENCHMARK(BM_StoryReadHitOtherStory);

void BM_MemcpyStoryNodePointers(benchmark::State& state)
{
    std::vector<void*> a(40 + 7 % 21, nullptr), b(a.size());
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(void*));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyStoryNodePointers);

void BM_StoryReadMiss(benchmark::State& state)
{
    Round round;
    round.helper->GetReader().SetCacheBudget(0);
    StoryId id = round.Story(7, 1);
    round.ReadOnce(id);
    for (auto _ : state)
        round.ReadOnce(id);
    state.counters["misses"] = round.helper->GetReader().GetCacheStats().nMisses;
    round.archive.Release(id);
}
BENCHMARK(BM_StoryReadMiss);

void BM_StoryReadHitAmongShapes(benchmark::State& state)
{
    Round round;
    const uint32_t nShapes = static_cast<uint32_t>(state.range(0));
    for (uint32_t n = 0; n < nShapes; ++n)
    {
        StoryId id = round.Story(n, n);
        round.ReadOnce(id);
        round.archive.Release(id);
    }
    // Stories of shapes spread over the cache, read in turn. Eight stories
    // of at most 60 words fit the archive's 512 leaves together; a story
    // that did not fit would be read as no story at all.
    std::vector<StoryId> ids;
    for (uint32_t k = 0; k < 8; ++k)
    {
        ids.push_back(round.Story(k * (nShapes / 8), 5));
        if (ids.back() == StoryArchive::kNoStory)
        {
            state.SkipWithError("a story did not fit the archive");
            return;
        }
    }
    // The first reads of the eight stories may rewrite (a shape of the
    // setup may have been evicted); every read after them hits.
    for (StoryId id : ids)
        round.ReadOnce(id);
    const uint32_t nMissesBefore = round.helper->GetReader().GetCacheStats().nMisses;
    size_t i = 0;
    for (auto _ : state)
        round.ReadOnce(ids[i++ & 7]);
    const StoryReader::CacheStats& stats = round.helper->GetReader().GetCacheStats();
    state.counters["misses_timed"] = stats.nMisses - nMissesBefore;
    state.counters["entries"] = stats.nEntries;
    state.counters["cache_bytes"] = stats.nBytes;
    state.counters["within_budget"] = stats.nBytes <= StoryReader::kCacheBudget ? 1 : 0;
    for (StoryId id : ids)
        round.archive.Release(id);
}
BENCHMARK(BM_StoryReadHitAmongShapes)->Arg(100)->Arg(1000)->Arg(10000);
} // namespace
