// The script machine against the Lua 5.4 interpreter on the same work, in
// the same run: a counting loop, native calls, and a script snapshot saved
// and loaded. Lua runs as Debian's "lua5.4" program timing itself with
// os.clock, so only its loop is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "script/ScriptChunk.h"
#include "script/ScriptStore.h"
#include "script/ScriptVmach.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
constexpr uint32_t kLoops = 10000000;

class StoreArena : public Script::Chunk::Arena
{
public:
    HRESULT Insert(uint32_t nKey, Script::Value* p) override { return Script::GetStore()->Insert(nKey, p); }
    Script::Value* Lookup(uint32_t nKey) override { return Script::GetStore()->Find(nKey); }
    HRESULT Remove(uint32_t nKey) override { return Script::GetStore()->Remove(nKey); }
    HRESULT LoadScript(const char* pszName) override { return Script::Load(pszName); }
    HRESULT FreeScript(const char* pszName) override { return Script::Free(pszName); }
};

bool LoadInto(Script::Chunk& chunk, const std::string& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!LefAsm::Assemble(source, &bytes, &error))
        return false;
    XMemoryStream* p = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    p->AddRef();
    StreamReader reader;
    bool bOk = reader.Attach(p) == S_OK && chunk.Load(reader) == S_OK;
    reader.Close();
    p->Release();
    return bOk;
}

// "local i=0 while i<N do i=i+1 end", i a static.
std::string CountingLoop(uint32_t n, const char* pszBody)
{
    return ".import NoOperation\n.static u:0\nloop:\nPushSsr 0\nPushU " + std::to_string(n) + "\nLtU\nBrf done\n" + pszBody +
           "PushSsr 0\nIncU\nPopSsr 0\nBru loop\ndone:\nHalt\n";
}

void RunMachine(benchmark::State& state, const char* pszBody)
{
    Script::Init();
    {
        StoreArena arena;
        Script::Chunk chunk(&arena);
        if (!LoadInto(chunk, CountingLoop(kLoops, pszBody)))
        {
            state.SkipWithError("module did not load");
            Script::Term();
            return;
        }
        for (auto _ : state)
        {
            Script::Vmach machine(&chunk, Script::GetStore());
            if (machine.Exec(0xFFFFFFFFu) != S_OK || machine.IsRunning())
                state.SkipWithError("loop failed");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLoops);
    }
    Script::Term();
}

void RunLua(benchmark::State& state, const char* pszBody)
{
    std::string program = "local f=math.abs local t=os.clock() local i=0 while i<" + std::to_string(kLoops) + " do " + pszBody +
                          "i=i+1 end io.write(os.clock()-t)";
    std::string command = "lua5.4 -e '" + program + "' 2>/dev/null";
    for (auto _ : state)
    {
        FILE* p = popen(command.c_str(), "r");
        double seconds = -1;
        if (!p || std::fscanf(p, "%lf", &seconds) != 1)
            seconds = -1;
        if (p)
            pclose(p);
        if (seconds <= 0)
        {
            state.SkipWithError("lua5.4 is not installed (scripts/deps --dev)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLoops);
}

void BM_ScriptCountingLoop(benchmark::State& state) { RunMachine(state, ""); }
void BM_LuaCountingLoop(benchmark::State& state) { RunLua(state, ""); }
void BM_ScriptNativeCalls(benchmark::State& state) { RunMachine(state, "CallNative NoOperation\n"); }
void BM_LuaNativeCalls(benchmark::State& state) { RunLua(state, "f(i) "); }

BENCHMARK(BM_ScriptCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ScriptNativeCalls)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaNativeCalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A snapshot of eight sleeping fibres with frames and statics, saved and
// loaded back.
void BM_ScriptSnapshotSaveLoad(benchmark::State& state)
{
    Script::Init();
    std::vector<uint8_t> bytes;
    std::string error;
    LefAsm::Assemble(".import Sleep\n.export C u:0\n.static t:\"state\"\n.static u:0\nloop:\nEnterBp\nPushU 1\nPushS 2\nPushF 3.5\n"
                     "PushG C\nIncU\nPopG C\nPushU 100\nCallNative Sleep\nSubSp 1\nBru loop\n",
                     &bytes, &error);
    XMemoryStream* pModule = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pModule->AddRef();
    {
        StreamReader reader;
        reader.Attach(pModule);
        Script::LoadChunk("fibre", reader);
    }
    pModule->Release();
    for (int i = 0; i < 8; ++i)
        Script::Exec("fibre", nullptr);
    for (int i = 0; i < 10; ++i)
        Script::Pump();
    int64_t nBytes = 0;
    for (auto _ : state)
    {
        XMemoryStream* p = XMemoryStream::CreateInstance();
        p->AddRef();
        {
            StreamWriter writer;
            writer.Attach(false, p);
            Script::Save(writer);
        }
        XStreamStats stats = {};
        p->Stat(&stats);
        nBytes += stats.nSize;
        p->Seek(0, kSeekSet, nullptr);
        StreamReader reader;
        reader.Attach(p);
        if (Script::Load(reader) != S_OK)
            state.SkipWithError("snapshot did not load");
        reader.Close();
        p->Release();
    }
    state.SetBytesProcessed(nBytes);
    Script::Term();
}
BENCHMARK(BM_ScriptSnapshotSaveLoad);
} // namespace
