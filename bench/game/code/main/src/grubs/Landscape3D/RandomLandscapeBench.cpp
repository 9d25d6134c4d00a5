// The random landscape generator against one plain pass over a 1536 x 768
// byte image: each stage's logical update for each mask type (every one
// must stay under a 33 ms logical step), the crossing check of a control
// polygon of nearly 2432 points, and the water of 16 points (under 10 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "grubs/Landscape3D/EdgeSpanArray.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/MaskShape.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
constexpr uint32_t kW = 1536;
constexpr uint32_t kH = 768;

// Puts n points round an ellipse. The casts to unsigned need rx no larger than cx and ry no larger
// than cy, because a negative coordinate has no defined conversion. n is not checked against the
// size of m_Points.
RandomLandscapeMask::Shape Ring(uint32_t cx, uint32_t cy, uint32_t rx, uint32_t ry, uint32_t n, bool bHole)
{
    RandomLandscapeMask::Shape s = {};
    s.m_uSplineRandomX = s.m_uSplineRandomY = 20;
    s.m_uNumPoints = n;
    s.m_eType = bHole ? RandomLandscapeMask::kShape_Hole : RandomLandscapeMask::kShape_Fill;
    s.m_fIncludeChance = 1.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The negative angle makes y fall first from the start point at (cx + rx, cy). With cy
        // 260, ry 200 and n 12, point 3 has the angle -pi/2 and y = 260 - 200 = 60. The product is
        // a double before the division, so i / n is not cut to an integer.
        const double a = -6.283185307179586 * i / n;
        s.m_Points[i] = {static_cast<uint32_t>(cx + rx * std::cos(a)), static_cast<uint32_t>(cy + ry * std::sin(a)), 30,
                         30, 0};
    }
    return s;
}

// Types 0 and 1 are one and two filled rings; types 2 and 3 are caverns made of one and three
// holes. All four get the same water points.
RandomLandscapeMask MaskOfType(uint32_t t)
{
    RandomLandscapeMask m;
    if (t == 0)
    {
        m.m_uNumShapes = 1;
        m.m_Shapes[0] = Ring(768, 260, 560, 200, 12, false);
    }
    else if (t == 1)
    {
        m.m_uNumShapes = 2;
        m.m_Shapes[0] = Ring(400, 250, 300, 180, 10, false);
        m.m_Shapes[1] = Ring(1140, 300, 300, 200, 10, false);
    }
    else
    {
        m.m_bCavern = 1;
        // The three holes of type 3 have their centres at y 180, 390 and 600 and reach 70 up and
        // down, so 70 rows stay between neighbours (250 to 320, 460 to 530).
        m.m_uNumShapes = t == 2 ? 1 : 3;
        if (t == 2)
            m.m_Shapes[0] = Ring(768, 400, 620, 260, 14, true);
        else
            for (uint32_t s = 0; s < 3; ++s)
                m.m_Shapes[s] = Ring(768, 180 + 210 * s, 640, 70, 10, true);
    }
    m.m_WaterData.m_bHasWater = 1;
    m.m_WaterData.m_fMaxWater = 100000.0f;
    m.m_WaterData.m_uNumPoints = 16;
    // The points run from x = 100 to 100 + 80 * 15 = 1300, all inside the 1536 columns.
    for (int32_t i = 0; i < 16; ++i)
        m.m_WaterData.m_Points[i] = {100 + 80 * i, 450};
    return m;
}

class BenchHooks : public RandomLandscapeHooks
{
public:
    bool IsInGameTimePaused() override { return false; }
    // The folder matches the "theme" root that World adds, and the name is the start of the file
    // names World writes there (BenchSpan, BenchCavern, BenchCrust). Change them together.
    void GetThemeEdgeFiles(std::string* pstrFolder, std::string* pstrName) override
    {
        *pstrFolder = "theme:";
        *pstrName = "Bench";
    }
    bool HasWaterMan() override { return true; }
};

// The files, the landscape service with its visual landscape and the
// generator, made once.
struct World
{
    World()
    {
        // The process id keeps two runs at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("qor_randland_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scripts/masks");
        std::filesystem::create_directories(dir / "theme");
        // Each type gets a single mask name, so variant 0 is the one RunUpTo and BM_Stage select.
        const char* apszNames[4] = {"B0", "B1", "B2", "B3"};
        std::vector<std::string> names[4];
        for (uint32_t t = 0; t < 4; ++t)
        {
            names[t].push_back(apszNames[t]);
            Write("scripts/masks/" + std::string(apszNames[t]) + ".txt", MaskOfType(t).FormatText());
        }
        Write("scripts/masks/Masks.txt", RandomLandscapeMask::FormatMasterText(names));
        std::vector<uint32_t> pixels(kW * kH);
        // The low 24 bits number the 64 x 64 cells, 24 to a row, from 1 to 288, so none is 0; the
        // top byte varies from pixel to pixel. Pixel (130, 70) gets cell 2 + 1 + 24 = 27 and top
        // byte 130 ^ 70 = 196.
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                pixels[y * kW + x] = (x / 64 + 1 + 24 * (y / 64)) | (((x ^ y) & 0xFFu) << 24);
        auto edge = std::make_unique<EdgeSpanArray>();
        edge->BuildFromPixels(pixels.data(), kW, kH);
        const std::vector<uint8_t> spans = edge->EncodeSpans(), heights = edge->EncodeHeights(4);
        // One encoded image serves both name sets, so the edge data is the same for islands and
        // caverns.
        for (const char* k : {"Span", "Cavern"})
        {
            Write(std::string("theme/Bench") + k + ".spn", std::string(spans.begin(), spans.end()));
            Write(std::string("theme/Bench") + k + ".alp", std::string(heights.begin(), heights.end()));
        }
        Write("theme/BenchCrust.alp", std::string(heights.begin(), heights.end()));
        files = XFileSystemStorage::CreateInstance();
        files->AddRef();
        files->SetRoot(dir.string().c_str());
        multi = XMultiStorage::CreateInstance();
        multi->AddRef();
        multi->AddStorage(files);
        multi->AddRoot("scripts", "./", nullptr);
        multi->AddRoot("theme", "./theme", nullptr);
        QorSetDefaultStorage(multi);
        Landscape3D::InstallFactory();
        tasks = static_cast<TaskManager*>(TaskManager::QorCreate());
        tasks->AddRef();
        man = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
        man->AddRef();
        man->GetLandscape().SetScale(0.5f);
        man->CreateLandscape();
        gen = static_cast<RandomLandscape*>(RandomLandscape::c_class.GetCreateFunction()());
        gen->AddRef();
        // The generator is given a pointer to a member, so this World has to outlive every use of
        // it.
        RandomLandscape::SetHooks(&hooks);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
    }
    ~World() { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Starts a generation of the type and runs it up to the stage.
    void RunUpTo(uint32_t uType, uint32_t uStage)
    {
        // Always begins a new generation, even if one has already reached the stage. The fixed
        // seed, variant and logic random seed give each run the same input.
        data.SetLandType(uType);
        data.SetSeed(17);
        data.SetMaskVariant(0);
        data.SetWaterOn(true);
        QorSeedLogicRand(17);
        gen->Start(&data, false);
        // The idle test ends the loop if the generation stops before it reaches the stage. The
        // caller is not told which of the two conditions ended it.
        while (gen->GetStage() != uStage && !gen->IsIdle())
            gen->LogicalUpdate(0);
    }

    std::filesystem::path dir;
    XFileSystemStorage* files = nullptr;
    XMultiStorage* multi = nullptr;
    TaskManager* tasks = nullptr;
    LandscapeMan* man = nullptr;
    RandomLandscape* gen = nullptr;
    BenchHooks hooks;
    PreviewLandData data;
};

World& Get()
{
    // Built on the first call and kept until the process ends. The benchmarks share this one
    // generator, so each has to bring it to the state it needs first.
    static World* s_pWorld = new World;
    return *s_pWorld;
}

// The reference: one plain pass over the image's bytes.
void BM_Reference_FullImagePass(benchmark::State& state)
{
    std::vector<uint8_t> image(kW * kH, 0);
    // The product wraps at 256, which mixes bytes on both sides of the threshold: 18 gives 126 and
    // 19 gives 133. After the first pass the image holds just 0 and 0xFF, but every byte is still
    // read and written.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state)
    {
        for (uint8_t& b : image)
            b = b > 127 ? 0xFF : 0x00;
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reference_FullImagePass)->Unit(benchmark::kMillisecond);

// One logical update of a stage (the first of the sliced ones); the mask
// stage is Start itself.
void BM_Stage(benchmark::State& state)
{
    World& w = Get();
    const uint32_t uType = static_cast<uint32_t>(state.range(0));
    const uint32_t uStage = static_cast<uint32_t>(state.range(1));
    for (auto _ : state)
    {
        state.PauseTiming();
        if (uStage == RandomLandscape::kStage_GeneratingMask)
        {
            w.data.SetLandType(uType);
            w.data.SetSeed(17);
            w.data.SetMaskVariant(0);
            // Seeded while the timer is paused, so that Start alone is measured.
            QorSeedLogicRand(17);
            state.ResumeTiming();
            w.gen->Start(&w.data, false);
            state.PauseTiming();
        }
        else
        {
            w.RunUpTo(uType, uStage);
            state.ResumeTiming();
            w.gen->LogicalUpdate(0);
            state.PauseTiming();
        }
        // RunUpTo starts over, so this is a whole further generation, run untimed to leave the
        // generator finished for the next iteration.
        w.RunUpTo(uType, RandomLandscape::kStage_Finished);
        // The timer has to be running when the loop comes round, because the next iteration, or
        // the end of the loop, pauses it.
        state.ResumeTiming();
    }
}
// 4 types by 8 stages make 32 cases. The count is fixed at 3 because each iteration also runs long
// untimed generations, which the library would otherwise repeat until enough timed work had added
// up.
BENCHMARK(BM_Stage)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8}})
    ->ArgNames({"type", "stage"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The worst crossing check: a ring of 609 knots (2432 control points) that
// never crosses, so every pair of segments is tested.
void BM_CrossingCheckNearMaxControlPoints(benchmark::State& state)
{
    auto r = std::make_unique<MaskShapeRasteriser>();
    const uint32_t n = MaskShapeRasteriser::kMaxKnots;
    for (auto _ : state)
    {
        state.PauseTiming();
        r->SetTotalKnots(n);
        for (uint32_t k = 0; k < n; ++k)
        {
            // Dividing by n - 1 puts the last knot at a full turn, on top of the first, which
            // closes the ring. The ellipse spans x 68 to 1468 and y 24 to 744, inside the kW x kH
            // area given to the check.
            const double a = -6.283185307179586 * k / (n - 1);
            r->SetKnot(k, {static_cast<float>(768 + 700 * std::cos(a)), static_cast<float>(384 + 360 * std::sin(a))});
        }
        r->BuildControlPolygon();
        state.ResumeTiming();
        benchmark::DoNotOptimize(r->CheckCrossings(kW, kH));
    }
    // Reports the size of the polygon really tested, so a change of kMaxKnots shows in the
    // results.
    state.counters["control_points"] = r->GetNumControlPoints();
}
BENCHMARK(BM_CrossingCheckNearMaxControlPoints)->Unit(benchmark::kMillisecond);

// The water of 16 points over a finished island.
void BM_SpawnWater16Points(benchmark::State& state)
{
    World& w = Get();
    w.RunUpTo(0, RandomLandscape::kStage_Finished);
    RandomLandscapeMask& m = w.gen->GetMask();
    // Writes through the reference into the generator's own mask, so SpawnWater gets the 16 points
    // as MaskOfType sets them, whatever the generation left there.
    m = MaskOfType(0);
    // Nothing is generated again between passes: each call works on the same finished island,
    // after the calls before it.
    for (auto _ : state)
        w.gen->SpawnWater();
}
BENCHMARK(BM_SpawnWater16Points)->Unit(benchmark::kMillisecond);
} // namespace
