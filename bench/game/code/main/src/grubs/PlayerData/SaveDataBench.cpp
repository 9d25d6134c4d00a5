// A player's save and load of about 300 KB of main data through the whole
// road the game uses (the save manager pumped as the game pumps it, the
// file requests, the platform's pages, its worker and the local target's
// files), against plain stdio doing the same durable work on 307,200 bytes
// (a temporary file written, flushed, synced and renamed over the old one,
// the folder synced, the file read back) in the same run. The reference
// skips what the manager adds: the text's formatting and check parse, the
// CRC, the worker's pages, and the load's parse and compare.
//
// And marking every progress criterion complete (108 lock writes grouped
// into one store) against one clone and one store of the same main data.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "grubs/PlayerData/ProgressTrackerImpl.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveBlock.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "support/FileBytes.h"
#include "support/ScriptsRoot.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/StorageImpl.h"

using namespace XPlatform;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr uint64_t kGamer = 4096;
// The main data's padding: the main file comes to about 300 KB.
constexpr size_t kPadding = 296 * 1024;

double Ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using TestFiles::ReadFile;

// A folder of its own holding the platform files and the initial save
// data, as "scripts:".
std::filesystem::path MakeFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qor_save_data_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "scripts");
    std::filesystem::create_directories(folder / "data");
    for (const auto& entry : std::filesystem::directory_iterator(QOR_PLATFORM_SCRIPTS_DIR))
        std::filesystem::copy_file(entry.path(), folder / "scripts" / entry.path().filename());
    std::filesystem::copy_file(QOR_INIT_SAVE, folder / "scripts" / "InitSave.txt");
    std::filesystem::copy_file(QOR_PROGRESS_LOCKS, folder / "scripts" / "ProgressLocks.txt");
    return folder;
}

// The project's progress locks, as the resource groups.
void ReadLocks()
{
    if (Script::Datum* pRoot = Script::Datum::Load("scripts:/ProgressLocks.txt"))
    {
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        pRoot->Release();
    }
}

// The reference: one durable replace of the file by the bytes, then one
// read of them.
void StdioSaveAndLoad(const std::filesystem::path& folder, const std::string& bytes, std::string& back)
{
    const std::string path = (folder / "Reference.dat").string();
    const std::string temporary = path + ".tmp";
    FILE* pFile = std::fopen(temporary.c_str(), "wb");
    if (!pFile)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fflush(pFile);
    fsync(fileno(pFile));
    std::fclose(pFile);
    std::rename(temporary.c_str(), path.c_str());
    const int nFolder = open(folder.string().c_str(), O_RDONLY | O_DIRECTORY);
    if (nFolder >= 0)
    {
        fsync(nFolder);
        close(nFolder);
    }
    pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
        return;
    back.resize(bytes.size());
    back.resize(std::fread(back.data(), 1, back.size(), pFile));
    std::fclose(pFile);
}

// The platform (the local target keeping its files in the folder's "data")
// with its storage open, and one gamer's initial data padded to size.
struct SaveRoad
{
    explicit SaveRoad(const std::filesystem::path& folder) : root((folder / "scripts").string())
    {
        matron = new MatronImpl;
        matron->SetFileName("scripts:/AppletConfig.txt");
        matron->Open();
        Pump([&] { return matron->GetResult() != kResult_Pending; });
        matron->LoadTargetConfig(matron->GetConfig()->Find("targets.Local")->GetValue().GetText());
        matron->GetConfig()->Find("local_identity.data_folder")->SetValueText((folder / "data").string().c_str());
        matron->GetSwitch()->SelectTarget("Local", matron->GetConfig());
        storage = new StorageImpl;
        storage->Setup(matron.Get());
        storage->Open();
        Pump([&] { return storage->GetResult() != kResult_Pending; });
        s_pStorage = storage.Get();
        SaveGameMan::SetStorageSource([] { return Storage(s_pStorage); });
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        ReadLocks();
        SaveGame::StartUp();
        pMan = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
        pMan->AddRef();
        gamer = Gamer(new GamerImpl(nullptr, kGamer, "Player One", {}));
        pMan->InitialiseGamerData(gamer);
        Script::Datum::Add(SaveData::GetMainData(kGamer), "Padding", std::string(kPadding, 'p').c_str());
        pMan->TriggerLoadGame(gamer, true);
        RunToIdle();
    }
    ~SaveRoad()
    {
        pMan->Release();
        SaveGame::ShutDown();
        pGroups->Release();
        SaveGameMan::SetStorageSource(nullptr);
        s_pStorage = nullptr;
        storage.Reset();
        matron->Kill();
        Pump([&] { return matron->IsEnded(); });
    }
    template <class F>
    void Pump(F done)
    {
        while (!done())
        {
            matron->Pump();
            std::this_thread::yield();
        }
    }
    // The game's order each frame: the platform's answers, then the
    // manager's update.
    void RunToIdle()
    {
        do
        {
            matron->Pump();
            pMan->LogicalUpdate(0);
            std::this_thread::yield();
        } while (!pMan->IsIdle());
    }

    static inline StorageImpl* s_pStorage = nullptr;
    ScriptsRoot root;
    Handle<MatronImpl> matron;
    Handle<StorageImpl> storage;
    ResourceGroupMan* pGroups = nullptr;
    SaveGameMan* pMan = nullptr;
    Gamer gamer;
};

void BM_SaveAndLoadThroughTheManager(benchmark::State& state)
{
    const std::filesystem::path folder = MakeFolder();
    double dSave = 0, dLoad = 0, dReference = 0;
    size_t nText = 0;
    {
        SaveRoad road(folder);
        std::string text;
        SaveData::WriteMainFile(kGamer, text);
        nText = text.size();
        const std::string block = ReadFile(folder / "data" / "4096" / "MainData.dat");
        std::string back;
        uint32_t uMode = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            SaveGameHelper::SetMicMode(kGamer, ++uMode & 1);
            road.pMan->TriggerSaveGame();
            road.RunToIdle();
            const double dThisSave = Ms(start);
            const Clock::time_point loadStart = Clock::now();
            road.pMan->UnregisterGamer(road.gamer);
            road.pMan->InitialiseGamerData(road.gamer);
            road.pMan->TriggerLoadGame(road.gamer, false);
            road.RunToIdle();
            const double dThisLoad = Ms(loadStart);
            const Clock::time_point referenceStart = Clock::now();
            StdioSaveAndLoad(folder, block, back);
            const double dThisReference = Ms(referenceStart);
            state.SetIterationTime((dThisSave + dThisLoad) / 1000.0);
            dSave += dThisSave;
            dLoad += dThisLoad;
            dReference += dThisReference;
            benchmark::DoNotOptimize(back.data());
        }
        if (SaveGameHelper::GetMicMode(kGamer) != (uMode & 1))
            state.SkipWithError("the loaded data is not the saved data");
    }
    std::filesystem::remove_all(folder);
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = dSave / n;
    state.counters["load_ms"] = dLoad / n;
    state.counters["reference_ms"] = dReference / n;
    state.counters["text_bytes"] = static_cast<double>(nText);
    state.counters["ratio_to_reference"] = dReference > 0 ? (dSave + dLoad) / dReference : 0.0;
}
BENCHMARK(BM_SaveAndLoadThroughTheManager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Every criterion marked complete in one write group, against one clone and
// one store of the same main data.
void BM_CompleteAllInOneStore(benchmark::State& state)
{
    const std::filesystem::path folder = MakeFolder();
    double dComplete = 0, dReference = 0;
    {
        ScriptsRoot root((folder / "scripts").string());
        ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        ReadLocks();
        SaveGame::StartUp();
        ProgressTracking::Initialise();
        SaveGame::InitialiseGamer(kGamer);
        Script::Datum::Add(SaveData::GetMainData(kGamer), "Padding", std::string(kPadding, 'p').c_str());
        Script::Datum* pFresh = SaveGame::CloneMainData(kGamer);
        {
            QorPtr<ProgressTracking::ProgressTrackerImpl> pTracker = new ProgressTracking::ProgressTrackerImpl(kGamer);
            for (auto _ : state)
            {
                SaveData::SetMainData(kGamer, pFresh);
                pTracker->Reset();
                const Clock::time_point start = Clock::now();
                pTracker->CompleteAll();
                const double dThis = Ms(start);
                const Clock::time_point referenceStart = Clock::now();
                Script::Datum* pClone = SaveGame::CloneMainData(kGamer);
                SaveData::SetMainData(kGamer, pClone);
                pClone->Release();
                dReference += Ms(referenceStart);
                dComplete += dThis;
                state.SetIterationTime(dThis / 1000.0);
            }
            uint32_t uState = 0;
            if (XFAILED(SaveGameHelper::GetProgressLock(kGamer, "MarsPerfect", &uState)) || uState != 3)
                state.SkipWithError("not every criterion was stored complete");
        }
        pFresh->Release();
        ProgressTracking::Shutdown();
        SaveGame::ShutDown();
        pGroups->Release();
    }
    std::filesystem::remove_all(folder);
    const double n = static_cast<double>(state.iterations());
    state.counters["complete_all_ms"] = dComplete / n;
    state.counters["reference_ms"] = dReference / n;
    state.counters["ratio_to_reference"] = dReference > 0 ? dComplete / dReference : 0.0;
}
BENCHMARK(BM_CompleteAllInOneStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
} // namespace
