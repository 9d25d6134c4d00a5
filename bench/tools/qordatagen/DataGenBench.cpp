// Generating the data root's stage, against the reference of reading every
// file of it back through its readers in the same run (the target:
// generation at most three times the read-back).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qordatagen/DataGen.h"
#include "qordatagen/ReadBack.h"
#include "support/EngineStart.h"
#include "support/TestPaths.h"
#include "xctr/XAction.h"

namespace
{
// Times DataGen::Generate writing into an emptied temporary folder and, apart from that,
// DataGen::ReadBackRoot over QOR_DATA_ROOT. Both benchmarks go through one guarded engine start
// before their loops, so whichever runs first pays for it outside the measurement. The read-back
// works on a root that already exists, not on the temporary folder, so neither benchmark needs the
// other to have run.
void StartEngine()
{
    // A function-local static is initialised on the first call only, so later calls fall straight
    // through.
    static const bool s_bStarted = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        return true;
    }();
    (void)s_bStarted;
}

DataGen::Settings BuildSettings()
{
    DataGen::Settings settings;
    settings.strContentDir = QOR_DATAGEN_CONTENT;
    settings.strFontPath = QOR_DATAGEN_FONT;
    settings.strFontLicencePath = QOR_DATAGEN_FONT_LICENCE;
    return settings;
}

uint64_t FolderBytes(const std::filesystem::path& folder)
{
    uint64_t uBytes = 0;
    // Walks subfolders too and adds up regular files alone: nested files of 100 and 250 bytes give
    // 350.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            uBytes += entry.file_size();
    return uBytes;
}

void BM_GenerateStage(benchmark::State& state)
{
    StartEngine();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qordatagen_bench";
    const DataGen::Settings settings = BuildSettings();
    uint64_t uBytes = 0;
    for (auto _ : state)
    {
        // Clearing the last pass's output is kept off the clock. remove_all accepts a folder that
        // does not exist, as on the first pass.
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        std::vector<std::string> errors;
        if (!DataGen::Generate(settings, folder.string(), &errors))
        {
            // The list may be empty after a failure, and front() on an empty vector is undefined,
            // hence the fixed text.
            state.SkipWithError(errors.empty() ? "generation failed" : errors.front().c_str());
            break;
        }
        state.PauseTiming();
        // Overwritten on each pass, so the counter reports the last stage generated, or 0 if the
        // first generation failed.
        uBytes = FolderBytes(folder);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.counters["root_bytes"] = static_cast<double>(uBytes);
}
BENCHMARK(BM_GenerateStage)->Unit(benchmark::kMillisecond);

// The reference: every file of the built root through its reader.
void BM_ReadBackStage(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
    {
        std::vector<std::string> errors;
        if (!DataGen::ReadBackRoot(QOR_DATA_ROOT, &errors))
        {
            state.SkipWithError(errors.front().c_str());
            break;
        }
    }
}
BENCHMARK(BM_ReadBackStage)->Unit(benchmark::kMillisecond);
} // namespace
