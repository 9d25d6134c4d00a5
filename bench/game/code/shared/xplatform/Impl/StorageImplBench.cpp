// A 300 KB save plus load through the whole road (pages, matron, switch,
// worker, local target, files), against the storage layer's save helper
// writing the same bytes and a plain read of them, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "script/ScriptDatum.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/StorageImpl.h"

using namespace XPlatform;

namespace
{
// Size of the payload in both benchmarks, and the base of their byte rates.
constexpr uint32_t kBytes = 300 * 1024;

// Creating a folder that already exists is no error, so this can be called repeatedly. Nothing
// here deletes the folder afterwards.
std::filesystem::path BenchFolder()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qor_storage_bench";
    std::filesystem::create_directories(path);
    return path;
}

XtsVector<char> Payload()
{
    XtsVector<char> data;
    char* p = data.SetSize(kBytes);
    // The i / 251 term keeps the bytes from repeating every 256: index 0 gives 0, while index 256
    // gives 1792 + 1, whose low byte is 1.
    for (uint32_t i = 0; i < kBytes; ++i)
        p[i] = static_cast<char>(i * 7 + i / 251);
    return data;
}

// Operations finish only while the matron is pumped, so this thread drives it until done() holds.
// There is no time limit: a condition that never comes true blocks the benchmark. The yield gives
// the worker a chance to run.
template <class F>
void PumpUntil(MatronImpl& matron, F done)
{
    while (!done())
    {
        matron.Pump();
        std::this_thread::yield();
    }
}

void BM_StorageSaveLoadLocal(benchmark::State& state)
{
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(QOR_PLATFORM_SCRIPTS_DIR);
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->AddRoot("scripts", "./", nullptr);
    // Has to come before the matron opens, as its configuration is named by a path under the
    // "scripts" root added above.
    QorSetDefaultStorage(pMulti);
    {
        Handle<MatronImpl> matron(new MatronImpl);
        matron->SetFileName("scripts:/AppletConfig.txt");
        matron->Open();
        PumpUntil(*matron, [&] { return matron->GetResult() != kResult_Pending; });
        // The configuration can be read only now that the open is no longer pending.
        matron->LoadTargetConfig(matron->GetConfig()->Find("targets.Local")->GetValue().GetText());
        // Sends the saves to the temporary folder. It must be set before SelectTarget, which is
        // handed this configuration.
        matron->GetConfig()->Find("local_identity.data_folder")->SetValueText(BenchFolder().string().c_str());
        matron->GetSwitch()->SelectTarget("Local", matron->GetConfig());
        Handle<StorageImpl> storage(new StorageImpl);
        storage->Setup(matron.Get());
        storage->Open();
        PumpUntil(*matron, [&] { return storage->GetResult() != kResult_Pending; });
        const XtsVector<char> payload = Payload();
        const Handle<GamerImpl> gamer(new GamerImpl(nullptr, 4096, "Player One", {}));
        for (auto _ : state)
        {
            Handle<ObjectImpl> file = storage->CreateFilePage(4096, "CoreSave", "CoreData");
            // CreateFilePage returns a plain object handle; the cast reaches the page's field
            // setters.
            static_cast<DataPageImpl*>(file.Get())->MustSetBuffer("Data", payload);
            HandleVector<ObjectImpl> files;
            files.PushBack(file);
            Handle<GopherImpl> saved = storage->Save(gamer, files);
            // The save has to be over before the load is asked for, so the load reads this pass's
            // file and the two times add up without overlap.
            PumpUntil(*matron, [&] { return saved->GetResult() != kResult_Pending; });
            HandleVector<ObjectImpl> loads;
            // The page to load into carries the same names as the saved one, but no data.
            loads.PushBack(storage->CreateFilePage(4096, "CoreSave", "CoreData"));
            Handle<GopherImpl> loaded = storage->Load(gamer, loads);
            PumpUntil(*matron, [&] { return loaded->GetResult() != kResult_Pending; });
            benchmark::DoNotOptimize(loaded->GetAnswer(0).Get());
        }
        // Kill only starts the shutdown; pumping goes on until the matron has ended, while its
        // storages are still in place.
        matron->Kill();
        PumpUntil(*matron, [&] { return matron->IsEnded(); });
    }
    // The matron and the storage object went with the block above, so the default storage can now
    // be withdrawn and the references released.
    QorResetDefaultStorage();
    pMulti->Release();
    pFiles->Release();
    // Doubled because each pass writes the payload and reads it back; the reference below does the
    // same.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes * 2);
}
// Real time is used since part of the work happens on another thread, which this thread's
// processor time would not show.
BENCHMARK(BM_StorageSaveLoadLocal)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reference: the same bytes through the save helper and read back.
void BM_SaveHelperWriteRead(benchmark::State& state)
{
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(BenchFolder().string().c_str());
    const XtsVector<char> payload = Payload();
    XtsVector<char> back;
    // The read buffer is sized once, so the loop does not time its allocation.
    char* pBack = back.SetSize(kBytes);
    for (auto _ : state)
    {
        XSaveFile save;
        uint32_t uWritten = 0;
        if (XSUCCEEDED(save.Open("Reference.dat", pFiles, false)))
            save.GetStream()->Write(payload.Begin(), kBytes, &uWritten);
        // Completes the save before the same name is opened for reading.
        save.Commit();
        IXStream* pStream = nullptr;
        uint32_t uRead = 0;
        if (XSUCCEEDED(pFiles->OpenStream("Reference.dat", 1, &pStream)) && pStream)
        {
            pStream->Read(pBack, kBytes, &uRead);
            pStream->Release();
        }
        benchmark::DoNotOptimize(uRead);
    }
    pFiles->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes * 2);
}
BENCHMARK(BM_SaveHelperWriteRead)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
