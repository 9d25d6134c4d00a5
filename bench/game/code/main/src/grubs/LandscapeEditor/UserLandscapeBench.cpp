// The user landscape list's opening with 10, 1,000 and 10,000 files in its
// folder (no pop-up: the listing and the page are the part that grows),
// against a plain directory walk collecting the same names in the same run;
// and a user landscape applied to the live landscape (read, both images
// painted, the visual landscape rebuilt, the column masks), against the
// rebuild of the whole visual landscape alone, which is most of that work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/FeLoadSaveList.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "xbase/XUserData.h"

namespace
{
// A user-data folder holding n landscapes (made once per count).
std::string Folder(uint32_t uFiles)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qor_bench_landscapes_" + std::to_string(uFiles));
    const std::filesystem::path folder = root / UserLandscapeFile::kFolder;
    if (!std::filesystem::exists(folder / ("Land" + std::to_string(uFiles - 1) + ".gul")))
    {
        std::filesystem::create_directories(folder);
        for (uint32_t i = 0; i < uFiles; ++i)
            std::ofstream(folder / ("Land" + std::to_string(i) + ".gul"));
    }
    return root.string();
}

void BM_OpenList(benchmark::State& state)
{
    const std::string root = Folder(static_cast<uint32_t>(state.range(0)));
    QorSetUpUserData(root.c_str(), "zarvik");
    FeLoadSaveList list;
    for (auto _ : state)
    {
        list.Open(Gui::ListItem(), 0, FeLoadSaveList::kLoadSaveMode_Load, 1);
        benchmark::DoNotOptimize(list.GetNames().data());
    }
    state.counters["names"] = static_cast<double>(list.GetNames().size());
    QorResetUserData();
}
BENCHMARK(BM_OpenList)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Reference_DirectoryWalk(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::path(Folder(static_cast<uint32_t>(state.range(0)))) / UserLandscapeFile::kFolder;
    for (auto _ : state)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gul") == 0)
                names.push_back(name.substr(0, name.size() - 4));
        }
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_Reference_DirectoryWalk)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A landscape of one island over a backdrop wall, as the sample is.
std::vector<uint8_t> Image(uint32_t uTop)
{
    std::vector<uint8_t> out;
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t uColumns = 1536;
    put16(uColumns);
    put16(uColumns);
    for (uint32_t x = 0; x < uColumns; ++x)
    {
        put16(x);
        put16(1);
    }
    for (uint32_t x = 0; x < uColumns; ++x)
    {
        put16(uTop + (x % 97));
        put16(767u | (1u << 11));
    }
    return out;
}

struct LiveLandscape
{
    LodLandFactory pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> pLand;
    LiveLandscape()
    {
        Landscape3D::InstallFactory();
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
    }
    ~LiveLandscape()
    {
        pLand.reset();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        SetLodLandFactory(pFactory);
    }
};

void BM_ApplyUserLandscape(benchmark::State& state)
{
    LiveLandscape live;
    UserLandscapeFile file;
    file.SetImages(Image(300), Image(500));
    std::vector<uint8_t> bytes;
    file.Write(&bytes);
    for (auto _ : state)
    {
        UserLandscapeFile loaded;
        loaded.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
        benchmark::DoNotOptimize(loaded.ApplyToLandscape(*live.pLand));
    }
}
BENCHMARK(BM_ApplyUserLandscape)->Unit(benchmark::kMillisecond);

void BM_Reference_RebuildRegion(benchmark::State& state)
{
    LiveLandscape live;
    for (auto _ : state)
        g_pLodLand->RebuildRegion(0, 0, 768, 384, nullptr);
}
BENCHMARK(BM_Reference_RebuildRegion)->Unit(benchmark::kMillisecond);
} // namespace
