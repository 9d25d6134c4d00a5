// The landscape chooser loading a user landscape from the player's folder,
// from the load list's confirm to the end of the change it applies (the file
// read and checked, its objects into the preview, backdrop and land painted,
// the visual landscape rebuilt, the column masks, the buttons refreshed),
// against the rebuild of the whole visual landscape alone in the same run,
// which is most of that work. The target is at most 1.5 times the rebuild.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/ScreenRandomLandscapeHandler.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

#include "FeTestWiring.h"

namespace
{
const char* const c_pszLayout = R"(UniformControlSmall FeScrollUniformItem {
    flags 0x3
    size 200 40
}
ScreenRandomLandscapeGenerator FeBaseScreen {
    flags 0x8003
    size 1024 576
    Th_ScrollBox FeScrollParent at 0 0 {
        flags 0x3
        size 220 280
        horizontal 0
        topicUp -
        topicDown -
        topicLeft -
        topicRight -
        minColumnGap 4
        minRowGap 4
        forceColumns 1
    }
    overlay 0
    contents -
    defaultItem -
    origin -512 -288 0
    angles 0 0
    maxFragments 1
    fragmentCount 1
    edges 0 1024
    fragments 0 0 -1500 0
}
)";

// A landscape of one island over a backdrop wall, as the sample is: every
// column one span of land, its top varying.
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

// The front end with the chooser open over a live landscape, one installed
// theme and a user-data folder holding "Bench.gul".
struct Bed
{
    Bed()
    {
        folder = std::filesystem::temp_directory_path() / "qor_bench_chooser";
        std::filesystem::create_directories(folder / UserLandscapeFile::kFolder);
        FeTest::StartFrontEnd([](const char*) {}, {[](const char*) { return true; }, [](const char*) { return true; }});
        pUserFiles = XFileSystemStorage::CreateInstance();
        pUserFiles->AddRef();
        pUserFiles->SetRoot(folder.string().c_str());
        pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddRoot("user", "./", pUserFiles);
        QorSetDefaultStorage(pMulti);
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        const std::string themes = "G = { Meadow = { Type = \"Theme\"; Theme = { Title = \"Meadow\"; } } }\n";
        if (Script::Datum* pRoot = Script::Datum::LoadText(themes.data(), static_cast<uint32_t>(themes.size()), "bench"))
        {
            ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
            pRoot->Release();
        }
        UserLandscapeFile file;
        file.GetData().SetThemeHash(Script::Token::CalcHash("Meadow"));
        file.SetImages(Image(300), Image(500));
        std::vector<uint8_t> bytes;
        file.Write(&bytes);
        std::ofstream(folder / UserLandscapeFile::kFolder / "Bench.gul", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Landscape3D::InstallFactory();
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        std::string error;
        bReady = FeTest::LoadTreeText(c_pszLayout, false, &error) &&
                 FeSetScreenCreator(Gui::Hash("ScreenRandomLandscapeGenerator"), &ScreenRandomLandscapeHandler::Create);
        pChooser = bReady ? ScreenRandomLandscapeHandler::Open() : nullptr;
        bReady = pChooser != nullptr;
    }
    ~Bed()
    {
        if (pChooser)
            pChooser->GetScreen()->QueueKill();
        Gui::Update();
        pLand.reset();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        SetLodLandFactory(pFactory);
        pGroups->Release();
        QorSetDefaultStorage(nullptr);
        pMulti->Release();
        pUserFiles->Release();
        FeTest::StopFrontEnd();
    }
    std::filesystem::path folder;
    LodLandFactory pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> pLand;
    XFileSystemStorage* pUserFiles = nullptr;
    XMultiStorage* pMulti = nullptr;
    ResourceGroupMan* pGroups = nullptr;
    ScreenRandomLandscapeHandler* pChooser = nullptr;
    bool bReady = false;
};

void BM_ChooserLoadsUserLandscape(benchmark::State& state)
{
    Bed bed;
    if (!bed.bReady)
    {
        state.SkipWithError("the chooser could not be made");
        return;
    }
    const std::string path = UserLandscapeFile::MakePath("Bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(bed.pChooser->LoadUserLandscape(path.c_str()));
}
BENCHMARK(BM_ChooserLoadsUserLandscape)->Unit(benchmark::kMillisecond);

void BM_Reference_RebuildRegion(benchmark::State& state)
{
    Bed bed;
    for (auto _ : state)
        g_pLodLand->RebuildRegion(0, 0, 768, 384, nullptr);
}
BENCHMARK(BM_Reference_RebuildRegion)->Unit(benchmark::kMillisecond);
} // namespace
