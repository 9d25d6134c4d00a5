// The bridge's per-frame pump with every service open and idle (matron,
// bridge, portal with its gamer, storage, the invite check outstanding)
// against the matron's own pump alone in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "grubs/Platform/Platform.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
// The project's platform files, the local target keeping its files in a
// folder of its own, mounted as "scripts:".
struct Scripts
{
    Scripts() : folder(std::filesystem::temp_directory_path() / "qor_platform_bench")
    {
        // Each platform file is copied here byte for byte, except that the first exact data_folder
        // setting is pointed at the bench's own folder. A file without that text goes over
        // unchanged.
        const std::filesystem::path scripts = folder / "scripts";
        std::filesystem::create_directories(scripts);
        for (const auto& entry : std::filesystem::directory_iterator(QOR_PLATFORM_SCRIPTS_DIR))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string from = "data_folder = \"LocalData\";";
            if (const size_t at = text.find(from); at != std::string::npos)
                text.replace(at, from.size(), "data_folder = \"" + folder.string() + "\";");
            std::ofstream(scripts / entry.path().filename(), std::ios::binary) << text;
        }
        pFiles = XFileSystemStorage::CreateInstance();
        pFiles->AddRef();
        pFiles->SetRoot(scripts.string().c_str());
        pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddStorage(pFiles);
        pMulti->AddRoot("scripts", "./", nullptr);
        // The storage must be the default before Platform::Init runs, which holds because
        // OpenPlatform builds its Scripts member before its constructor body.
        QorSetDefaultStorage(pMulti);
    }
    ~Scripts()
    {
        // The default is reset while both references are still held, so it does not outlast them.
        QorResetDefaultStorage();
        pMulti->Release();
        pFiles->Release();
        // With the error_code overload a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
    XFileSystemStorage* pFiles = nullptr;
    XMultiStorage* pMulti = nullptr;
};

struct OpenPlatform
{
    OpenPlatform()
    {
        Platform::Init();
        // Opening needs repeated updates. The wait ends once storage runs and the invite check is
        // waiting, or after 5,000 tries about 1 ms apart, so it can also end with nothing open.
        for (int i = 0; i < 5000 && !(Platform::GetStorage().GetResult() == XPlatform::kResult_Running &&
                                      Platform::GetInviteState() == Platform::kInvite_WaitInvite);
             ++i)
        {
            Platform::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~OpenPlatform()
    {
        Platform::StartShutdown();
        // Shutdown also advances through Update, and the same bound keeps a service that stays
        // busy from hanging the run.
        for (int i = 0; i < 5000 && Platform::IsBusy(); ++i)
        {
            Platform::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Platform::Term();
    }
    Scripts scripts;
};

void BM_PlatformUpdate(benchmark::State& state)
{
    OpenPlatform platform;
    // An error set before the loop makes the range-for run no iterations, so a platform that
    // failed to open is not timed.
    if (Platform::GetStorage().GetResult() != XPlatform::kResult_Running)
        state.SkipWithError("the services did not open");
    for (auto _ : state)
        Platform::Update();
}
BENCHMARK(BM_PlatformUpdate);

void BM_MatronPump(benchmark::State& state)
{
    OpenPlatform platform;
    // The matron is fetched outside the loop, so only Pump is timed.
    const XPlatform::Matron matron = Platform::GetMatron();
    for (auto _ : state)
        matron.Pump();
}
BENCHMARK(BM_MatronPump);
} // namespace
