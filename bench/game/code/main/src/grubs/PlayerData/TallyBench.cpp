// The tallies' costs, each against a reference in the same run:
// - a turn of 300 logical steps with 40 damage events, 4 kills and 10 item
//   uses, closed by the merge of the turn's 11,852 values, through the
//   tallies, the grub statistics and the turn statistics, against a plain
//   loop doing the same additions, maxima and averages on arrays;
// - a save and restore of the tallies, the grub statistics and the three
//   statistics singletons, against memcpy of the same 143,945 bytes;
// - 1,000 achievement checks on a save near the limit, against 1,000
//   datum look-ups of the same counter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/StatsMan.h"
#include "grubs/PlayerData/TallyMan.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "support/FileBytes.h"
#include "support/ScriptsRoot.h"
#include "support/TallyMatch.h"

using Clock = std::chrono::steady_clock;

namespace
{
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr uint32_t kSteps = 300;
constexpr uint32_t kMergeValues = 16 * (sizeof(GrubTally) / 4) + 4 * TeamTally::kNumPositions;
static_assert(kMergeValues == 11852, "the values a turn's close merges");

// The turn's events at fixed steps: damage every 7th step from the 5th
// (40), a kill at four steps, an item use at ten.
void PlayTurn(TallyMatch& rMatch, TallyMan& rTally, StatsMan& rStats)
{
    rTally.StartTurn();
    rStats.ClearTurn();
    uint32_t uDamage = 0, uKills = 0, uUses = 0;
    for (uint32_t s = 0; s < kSteps; ++s)
    {
        const uint32_t uLeft = rMatch.m_pTurn->GetTurnTimeLeftMs();
        rMatch.m_pTurn->SetTurnTimeLeft(uLeft > 33 ? uLeft - 33 : 0);
        if (s % 7 == 5 && uDamage < 40)
        {
            ++uDamage;
            const int32_t nVictim = rMatch.Grub(1, s % 2);
            rTally.OnHit(nVictim, rMatch.Grub(0, 0), 3);
            rTally.OnDamageDealt(rMatch.Grub(0, 0), nVictim, 10, 3);
            rTally.OnDamageTaken(nVictim, 10, 0);
        }
        if (s % 75 == 70 && uKills < 4)
        {
            ++uKills;
            rTally.OnGrubKilled(rMatch.Grub(1, s % 2), false);
        }
        if (s % 30 == 1 && uUses < 10)
        {
            ++uUses;
            rTally.OnGadgetFired(rMatch.Grub(0, 0), 1);
            rStats.CountShot();
        }
    }
    rStats.AddToTurn(4, 20);
    rTally.EndTurn();
    rStats.AddTurnToGrub(rMatch.Grub(0, 0));
}

// The same arithmetic on plain arrays: the events' additions, then the
// merge's sums and maxima and the weighted average.
struct PlainTurn
{
    std::vector<uint32_t> turn = std::vector<uint32_t>(kMergeValues), round = std::vector<uint32_t>(kMergeValues);
    float fAverage = 0.0f, fTurn = 0.0f;
    uint32_t uPlayed = 0;
    void Play()
    {
        std::fill(turn.begin(), turn.end(), 0u);
        fTurn = 0.0f;
        for (uint32_t s = 0; s < kSteps; ++s)
        {
            if (s % 7 == 5)
            {
                turn[s % 64] += 10;
                turn[(s + 1) % 64] += 10;
                fTurn += 10.0f;
            }
            if (s % 75 == 70)
                turn[100 + s % 8] += 1;
            if (s % 30 == 1)
                turn[200] += 1;
        }
        for (uint32_t i = 0; i < kMergeValues; ++i)
            round[i] = (i % 12 == 4) ? std::max(round[i], turn[i]) : round[i] + turn[i];
        fAverage = float((double(fAverage) * uPlayed + double(fTurn)) / double(uPlayed + 1));
        ++uPlayed;
    }
};

void BM_TallyTurn(benchmark::State& state)
{
    TallyMatch match({{0}, {1}}, 2);
    match.MakeCurrent(0, 0);
    BaseMatchStats* pMatchStats = QorNewTask<BaseMatchStats>();
    pMatchStats->AddRef();
    TallyMan* pTally = QorNewTask<TallyMan>();
    pTally->AddRef();
    StatsMan* pStats = QorNewTask<StatsMan>();
    pStats->AddRef();
    pStats->Initialise();
    pTally->StartMatch();
    pTally->StartRound();
    PlainTurn plain;
    double dTally = 0.0, dPlain = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        PlayTurn(match, *pTally, *pStats);
        const double d = Seconds(start);
        dTally += d;
        state.SetIterationTime(d);
        const Clock::time_point ref = Clock::now();
        plain.Play();
        benchmark::DoNotOptimize(plain.round.data());
        dPlain += Seconds(ref);
    }
    state.counters["ratio_to_reference"] = dPlain > 0 ? dTally / dPlain : 0.0;
    pStats->Release();
    pTally->Release();
    pMatchStats->Release();
}
BENCHMARK(BM_TallyTurn)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TallySnapshots(benchmark::State& state)
{
    TallyMatch match({{0}, {1}}, 2);
    BaseMatchStats* pMatchStats = QorNewTask<BaseMatchStats>();
    pMatchStats->AddRef();
    TallyMan* pTally = QorNewTask<TallyMan>();
    pTally->AddRef();
    StatsMan* pStats = QorNewTask<StatsMan>();
    pStats->AddRef();
    TaskObject* const apObjects[] = {pTally, pStats, match.m_pTurn, match.m_pRound, pMatchStats};
    uint32_t uBytes = 0;
    for (TaskObject* p : apObjects)
        uBytes += p->GetDataSize();
    std::vector<uint8_t> image(uBytes), copy(uBytes);
    double dSnapshots = 0.0, dCopy = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        uint32_t uAt = 0;
        for (TaskObject* p : apObjects)
            uAt += p->SaveData(image.data() + uAt);
        uAt = 0;
        for (TaskObject* p : apObjects)
            uAt += p->LoadData(image.data() + uAt);
        const double d = Seconds(start);
        dSnapshots += d;
        state.SetIterationTime(d);
        const Clock::time_point ref = Clock::now();
        std::memcpy(copy.data(), image.data(), uBytes);
        benchmark::ClobberMemory();
        std::memcpy(image.data(), copy.data(), uBytes);
        benchmark::ClobberMemory();
        dCopy += Seconds(ref);
    }
    state.counters["bytes"] = uBytes;
    state.counters["ratio_to_reference"] = dCopy > 0 ? dSnapshots / dCopy : 0.0;
    pStats->Release();
    pTally->Release();
    pMatchStats->Release();
}
BENCHMARK(BM_TallySnapshots)->UseManualTime()->Unit(benchmark::kMicrosecond);

using TestFiles::ReadFile;

void BM_AchievementChecks(benchmark::State& state)
{
    constexpr uint64_t kGamer = 9;
    // "scripts:" a folder of its own holding the project's initial save.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tally-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "InitSave.txt", std::ios::binary) << ReadFile(QOR_INIT_SAVE);
    std::optional<ScriptsRoot> root(std::in_place, dir.string());
    SaveGame::StartUp();
    SaveGame::InitialiseGamer(kGamer);
    GameOptions::Init();
    SaveGameHelper::SetCounter(kGamer, "NumUsedMine", 49);
    Achievements::AchvManImpl man{Achievements::AchvCheckerFactory()};
    const Script::Datum* pMain = SaveData::GetMainData(kGamer);
    double dChecks = 0.0, dFinds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(man.CheckAchievement(kGamer, 28));
        const double d = Seconds(start);
        dChecks += d;
        state.SetIterationTime(d);
        const Clock::time_point ref = Clock::now();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(pMain->Find("NumUsedMine"));
        dFinds += Seconds(ref);
    }
    state.counters["ratio_to_reference"] = dFinds > 0 ? dChecks / dFinds : 0.0;
    GameOptions::Term();
    SaveGame::ShutDown();
    root.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AchievementChecks)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
