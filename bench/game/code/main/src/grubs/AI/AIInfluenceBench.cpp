// The influence map's budgeted step against a plain loop over the same
// samples: one logical step of a land refresh visits 35 fine cells of nine
// land samples each (315 IsPointSolid calls); the reference makes the same
// 315 calls and sums them. What the step adds is the walk over the cell
// tree, the stale bits and the layer writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
constexpr int32_t kWidth = 1536;
constexpr int32_t kHeight = 768;

// A 768 x 384-unit landscape (two pixels per unit) of rolling hills with a
// cave, built column by column.
class BenchLand
{
public:
    BenchLand()
    {
        static const bool s_bRegistered = [] {
            QorRegisterAllUnitClasses();
            QorClassManager::Initialise();
            return true;
        }();
        (void)s_bRegistered;
        m_pFactory = GetLodLandFactory();
        SetLodLandFactory(nullptr);
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
        SpanArray& s = m_pLand->GetCollisionMap();
        s.BeginBuild(uint32_t(kHeight));
        for (int32_t c = 0; c < kWidth; ++c)
        {
            s.NewLine(c);
            const int32_t nTop = 400 + int32_t(120.0f * std::sin(float(c) * 0.008f) + 40.0f * std::sin(float(c) * 0.03f));
            s.OpenSpan(uint32_t(nTop));
            if (c > 500 && c < 900)
            {
                // A cave between rows 560 and 620.
                s.CloseSpan(560);
                s.OpenSpan(620);
            }
            s.CloseSpan(uint32_t(kHeight));
        }
    }
    ~BenchLand()
    {
        m_pLand.reset();
        SetLodLandFactory(m_pFactory);
    }
    const BaseLandscape& Land() const { return *m_pLand; }

private:
    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
};

// The map in a task manager, its grid set up.
struct MapBed
{
    MapBed()
    {
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pMap = QorNewTask<AIInfluenceMap>();
        m_pMap->AddRef();
        m_pTaskMan->AddChild(m_pTaskMan->GetRoot(), m_pMap);
        m_pMap->Initialise();
        m_pMap->LogicalUpdate(0);
    }
    ~MapBed()
    {
        m_pTaskMan->Reset();
        m_pMap->Release();
        m_pTaskMan->Release();
    }
    BenchLand m_Land;
    TaskMan* m_pTaskMan = nullptr;
    AIInfluenceMap* m_pMap = nullptr;
};

void BM_InfluenceLandStep(benchmark::State& state)
{
    MapBed bed;
    uint64_t uSum = 0;
    for (auto _ : state)
    {
        // Keeps a land refresh running: a new one whenever the last ended.
        if (bed.m_pMap->Ld().m_Job == AIInfluence::kJob_Idle && bed.m_pMap->Ld().m_Pending == 0)
            bed.m_pMap->RequestRefresh(AIInfluence::kStale_Land);
        bed.m_pMap->LogicalUpdate(0);
        uSum += bed.m_pMap->GetValue(100.0f, 100.0f, AIInfluence::kLayer_Land);
    }
    benchmark::DoNotOptimize(uSum);
}

// The same 315 samples: nine per fine cell at 0.1, 0.5 and 0.9 of its
// width and height, over the 35 cells one step visits.
void BM_InfluenceLandSamples(benchmark::State& state)
{
    BenchLand land;
    const BaseLandscape& rLand = land.Land();
    const float fW = rLand.GetWorldWidth() / float(AIInfluence::kColumns);
    const float fH = rLand.GetWorldHeight() / float(AIInfluence::kRows);
    uint32_t uCell = 0;
    uint64_t uSum = 0;
    for (auto _ : state)
    {
        for (uint32_t k = 0; k < AIInfluence::kWorkLimit; ++k, uCell = (uCell + 1) % AIInfluence::kCells)
        {
            const float cx = (float(uCell % AIInfluence::kColumns) + 0.5f) * fW;
            const float cy = (float(uCell / AIInfluence::kColumns) + 0.5f) * fH;
            uint32_t uSolid = 0;
            static constexpr float kOffsets[3] = {-0.4f, 0.0f, 0.4f};
            for (float fx : kOffsets)
                for (float fy : kOffsets)
                    uSolid += rLand.IsPointSolid(cx + fx * fW, cy + fy * fH) ? 1 : 0;
            uSum += uSolid * 100 / 9;
        }
    }
    benchmark::DoNotOptimize(uSum);
}

BENCHMARK(BM_InfluenceLandStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InfluenceLandSamples)->Unit(benchmark::kMicrosecond);
} // namespace
