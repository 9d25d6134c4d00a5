// The landscape editor's terrain tools and its file, each against a plain
// reference in the same run:
// - a fill of the whole 1,536 x 768 map (kind 0 on an empty cavern, kind 5
//   over a painted backdrop) against a scan-line fill over a dense byte mask
//   that writes the same column runs into a dense 16-bit map (the editor
//   also stages and commits the spans, recomputes the masks and marks the
//   sections; the region rebuild, which the landscape spreads over frames,
//   is not part of either);
// - a round stroke of size 22 across the map against writing the same band
//   into a dense map and mask plus, per touched column, one pass over its
//   768 rows testing each against the column's runs (what the mask update
//   does);
// - a near-full file (images of 1,536 lines and 64,512 nodes, all 38
//   objects, 100 water boxes of 50 rows): the save through the save helper
//   against fwrite, fflush, fsync and rename of the same bytes, and the
//   load's read and checks against fread and one pass over every line and
//   node word.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/LandscapeEditor/LandEditorFloodfillTool.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XSaveFile.h"

namespace
{
constexpr int32_t W = 1536;
constexpr int32_t H = 768;

// The live landscape, empty, made once.
struct Land
{
    Land()
    {
        Landscape3D::InstallFactory();
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 0);
        pLand->GetCollisionMap().BuildFromBitmap(pixels.data(), W, H);
        empty.resize(pLand->GetCollisionMap().GetSnapshotSize());
        pLand->GetCollisionMap().WriteSnapshot(empty.data(), static_cast<uint32_t>(empty.size()));
    }
    void Reset(uint16_t uFront)
    {
        pLand->GetCollisionMap().ReadSnapshot(empty.data(), static_cast<uint32_t>(empty.size()));
        std::fill_n(Landscape3D::GetSelf()->GetFrontMap(), static_cast<size_t>(W) * H, uFront);
    }
    std::unique_ptr<BaseLandscape> pLand;
    std::vector<uint8_t> empty;
};

Land& TheLand()
{
    static Land s_Land;
    return s_Land;
}

uint16_t BackLevel()
{
    return static_cast<uint16_t>(Landscape3D::GetSelf()->GetBackLayerValue());
}

void BM_FillWholeMap(benchmark::State& state)
{
    Land& land = TheLand();
    const int32_t nKind = static_cast<int32_t>(state.range(0));
    const uint16_t uFront = nKind == 5 ? BackLevel() : 0;
    LandEditorFloodfillTool tool;
    tool.SetCavern(true);
    tool.SetPosition({384.0f, 192.0f});
    for (auto _ : state)
    {
        state.PauseTiming();
        land.Reset(uFront);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tool.Fill(nKind));
    }
    state.counters["runs"] = static_cast<double>(tool.GetRunsFilled());
}
BENCHMARK(BM_FillWholeMap)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

// A scan-line fill over a dense byte mask, writing each column run into a
// dense 16-bit map laid out as the height map.
void BM_Reference_FillWholeMap(benchmark::State& state)
{
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H);
    std::vector<uint16_t> map(static_cast<size_t>(W) * H);
    std::vector<std::pair<int32_t, int32_t>> stack;
    stack.reserve(W * H / 2);
    uint32_t uRuns = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::fill(mask.begin(), mask.end(), uint8_t{1});
        std::fill(map.begin(), map.end(), uint16_t{0});
        state.ResumeTiming();
        uRuns = 0;
        stack.clear();
        stack.push_back({768, 384});
        while (!stack.empty())
        {
            auto [x, y] = stack.back();
            stack.pop_back();
            uint8_t* pColumn = &mask[static_cast<size_t>(x) * H];
            if (!pColumn[y])
                continue;
            int32_t a = y, b = y;
            while (a > 0 && pColumn[a - 1])
                --a;
            while (b < H - 1 && pColumn[b + 1])
                ++b;
            for (int32_t r = a; r <= b; ++r)
            {
                pColumn[r] = 0;
                map[static_cast<size_t>(H - 1 - r) * W + x] = 31673;
            }
            ++uRuns;
            for (int32_t nx : {x - 1, x + 1})
            {
                if (nx < 0 || nx >= W)
                    continue;
                const uint8_t* pNext = &mask[static_cast<size_t>(nx) * H];
                for (int32_t r = a; r <= b; ++r)
                    if (pNext[r] && (r == a || !pNext[r - 1]))
                        stack.push_back({nx, r});
            }
        }
        benchmark::DoNotOptimize(map.data());
    }
    state.counters["runs"] = static_cast<double>(uRuns);
}
BENCHMARK(BM_Reference_FillWholeMap)->Unit(benchmark::kMillisecond);

void BM_StrokeRound22(benchmark::State& state)
{
    Land& land = TheLand();
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.SetMode(LandEditorBrush::kMode_Round);
    brush.SetSize(10);
    for (auto _ : state)
    {
        state.PauseTiming();
        land.Reset(0);
        state.ResumeTiming();
        brush.StrokeBetween(false, kStroke_DrawLand, {0.0f, 192.0f}, {768.0f, 192.0f});
    }
    state.counters["nodes"] = static_cast<double>(land.pLand->GetCollisionMap().GetNumNodes());
}
BENCHMARK(BM_StrokeRound22)->Unit(benchmark::kMillisecond);

// The same band (rows 362 to 405 of every column) into a dense map and
// mask, and per column one pass over its rows against its one run.
void BM_Reference_StrokeRound22(benchmark::State& state)
{
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H);
    std::vector<uint16_t> map(static_cast<size_t>(W) * H);
    std::vector<uint8_t> columnMask(static_cast<size_t>(W) * H);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::fill(mask.begin(), mask.end(), uint8_t{0});
        std::fill(map.begin(), map.end(), uint16_t{0});
        state.ResumeTiming();
        for (int32_t x = 0; x < W; ++x)
        {
            const int32_t a = 362, b = 405;
            for (int32_t r = a; r <= b; ++r)
            {
                mask[static_cast<size_t>(x) * H + r] = 1;
                map[static_cast<size_t>(H - 1 - r) * W + x] = 31673;
            }
            uint8_t* pOut = &columnMask[static_cast<size_t>(x) * H];
            for (int32_t r = 0; r < H; ++r)
                pOut[r] = (r >= a && r <= b + 1) ? 0 : 1;
        }
        benchmark::DoNotOptimize(map.data());
        benchmark::DoNotOptimize(columnMask.data());
    }
}
BENCHMARK(BM_Reference_StrokeRound22)->Unit(benchmark::kMillisecond);

// --- the file ------------------------------------------------------------------------

// An image of 1,536 lines of 42 nodes each (64,512 nodes, 264,196 bytes).
std::vector<uint8_t> FullImage()
{
    std::vector<uint8_t> out;
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t uPerLine = 42;
    put16(W);
    put16(W * uPerLine);
    for (uint32_t x = 0; x < static_cast<uint32_t>(W); ++x)
    {
        put16(x * uPerLine);
        put16(uPerLine);
    }
    for (uint32_t x = 0; x < static_cast<uint32_t>(W); ++x)
        for (uint32_t n = 0; n < uPerLine; ++n)
        {
            put16(n * 18);
            put16((n * 18 + 8) | (1u << 11));
        }
    return out;
}

const std::vector<uint8_t>& FullFile()
{
    static const std::vector<uint8_t> s_Bytes = [] {
        UserLandscapeFile file;
        UserLandscapeData& data = file.GetData();
        data.SetThemeHash(1234);
        for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
            for (uint32_t i = 0; i < UserLandscapeData::kMaxObjectsPerType[t]; ++i)
            {
                UserLandscapeObject* p = data.AddObject(t);
                p->SetPosition({10.0f + static_cast<float>(i), 20.0f});
                if (auto* pGrub = dynamic_cast<UserLandscapeGrub*>(p))
                {
                    pGrub->SetTeam(static_cast<uint8_t>(i / 4));
                    pGrub->SetSlot(static_cast<uint8_t>(i % 4));
                }
                if (auto* pGun = dynamic_cast<UserLandscapeSentryGun*>(p))
                    pGun->SetAlliance(1);
                if (auto* pMagnet = dynamic_cast<UserLandscapeElectromagnet*>(p))
                    pMagnet->SetPolarity(1);
            }
        for (int32_t b = 0; b < 100; ++b)
        {
            WaterBox box;
            box.nFirstRow = 0;
            box.nLastRow = 49;
            box.nFirstColumn = b;
            box.nLastColumn = b;
            for (int32_t r = 0; r < 50; ++r)
                box.m_RowList.push_back({r, b, b});
            file.GetWater().AddBox(box);
        }
        file.SetImages(FullImage(), FullImage());
        std::vector<uint8_t> out;
        file.Write(&out);
        return out;
    }();
    return s_Bytes;
}

std::string BenchFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qor_bench_gul";
    std::filesystem::create_directories(folder);
    return folder.string();
}

void BM_SaveNearFullFile(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = FullFile();
    XFileSystemStorage* pStorage = XFileSystemStorage::CreateInstance();
    pStorage->AddRef();
    pStorage->SetRoot(BenchFolder().c_str());
    for (auto _ : state)
    {
        XSaveFile save;
        uint32_t uWritten = 0;
        if (XFAILED(save.Open("Saved.gul", pStorage)) ||
            XFAILED(save.GetStream()->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &uWritten)) ||
            XFAILED(save.Commit()))
            state.SkipWithError("the save failed");
    }
    pStorage->Release();
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveNearFullFile)->Unit(benchmark::kMillisecond);

void BM_Reference_SaveNearFullFile(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = FullFile();
    const std::string target = BenchFolder() + "/Plain.gul";
    const std::string temp = BenchFolder() + "/.Plain.gul.tmp";
    for (auto _ : state)
    {
        FILE* pFile = std::fopen(temp.c_str(), "wb");
        if (!pFile || std::fwrite(bytes.data(), 1, bytes.size(), pFile) != bytes.size() || std::fflush(pFile) != 0 ||
            ::fsync(fileno(pFile)) != 0 || std::fclose(pFile) != 0 || std::rename(temp.c_str(), target.c_str()) != 0)
            state.SkipWithError("the plain save failed");
    }
}
BENCHMARK(BM_Reference_SaveNearFullFile)->Unit(benchmark::kMillisecond);

void BM_LoadNearFullFile(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = FullFile();
    const std::string path = BenchFolder() + "/Load.gul";
    if (FILE* pFile = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    for (auto _ : state)
    {
        std::vector<uint8_t> read;
        UserLandscapeFile file;
        if (!QorReadWholeFile(path.c_str(), UserLandscapeFile::kMaxFileSize, &read, true) ||
            !file.Read(read.data(), static_cast<uint32_t>(read.size()), nullptr))
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(file.GetLandImage().data());
    }
}
BENCHMARK(BM_LoadNearFullFile)->Unit(benchmark::kMillisecond);

void BM_Reference_LoadNearFullFile(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = FullFile();
    const std::string path = BenchFolder() + "/Load.gul";
    if (FILE* pFile = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    // The images' words start after the objects and the water.
    const size_t uImages = bytes.size() - 2 * (4 + 264196);
    for (auto _ : state)
    {
        std::vector<uint8_t> read(bytes.size());
        FILE* pFile = std::fopen(path.c_str(), "rb");
        if (!pFile || std::fread(read.data(), 1, read.size(), pFile) != read.size())
            state.SkipWithError("the plain read failed");
        if (pFile)
            std::fclose(pFile);
        uint32_t uSum = 0;
        for (size_t at = uImages; at + 4 <= read.size(); at += 4)
        {
            uint32_t w = 0;
            std::memcpy(&w, &read[at], 4);
            uSum += w;
        }
        benchmark::DoNotOptimize(uSum);
    }
}
BENCHMARK(BM_Reference_LoadNearFullFile)->Unit(benchmark::kMillisecond);
} // namespace
