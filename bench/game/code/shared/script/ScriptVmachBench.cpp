// The script machine against the Lua 5.4 interpreter on the same work, in
// the same run: a counting loop (against Lua's while and numeric for
// forms), native calls, a recursive fib(27), and a script snapshot saved
// and loaded. Lua runs as Debian's "lua5.4" program timing itself with
// os.clock, so only its work is measured.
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
// Both the script loop and the Lua loops build their program text from this count and report it as
// items, so their rates stay comparable when it changes.
constexpr uint32_t kLoops = 10000000;

// Passes each request of a chunk on to the script system's shared store and loader. RunModule
// gives its Vmach the same store, so names the chunk inserts are looked up where the machine looks
// for them.
class StoreArena : public Script::Chunk::Arena
{
public:
    HRESULT Insert(uint32_t nKey, Script::Value* p) override { return Script::GetStore()->Insert(nKey, p); }
    Script::Value* Lookup(uint32_t nKey) override { return Script::GetStore()->Find(nKey); }
    HRESULT Remove(uint32_t nKey) override { return Script::GetStore()->Remove(nKey); }
    HRESULT LoadScript(const char* pszName) override { return Script::Load(pszName); }
    HRESULT FreeScript(const char* pszName) override { return Script::Free(pszName); }
};

// Assembles the source to module bytes, wraps them in a memory stream and loads the chunk from it.
// False means that the assembly, the attach or the load failed; the assembler's error text is
// dropped.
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
    // Runs after a failed load too, and before the stream's reference is given back, so the reader
    // lets go of the stream while it still exists.
    reader.Close();
    p->Release();
    return bOk;
}

// "local i=0 while i<N do i=i+1 end", i a static.
std::string CountingLoop(uint32_t n, const char* pszBody)
{
    // The test comes before the body, so n = 3 runs the body for 0, 1 and 2 and leaves at 3. The
    // body is pasted in as whole lines: it has to end with a newline and leave the stack as it
    // found it, or the stack would drift on every pass.
    return ".import NoOperation\n.static u:0\nloop:\nPushSsr 0\nPushU " + std::to_string(n) + "\nLtU\nBrf done\n" + pszBody +
           "PushSsr 0\nIncU\nPopSsr 0\nBru loop\ndone:\nHalt\n";
}

// Loads the module once, untimed, then runs it from start to Halt in each iteration. nItems is the
// work in one run (loop passes or calls), which turns the time into a rate.
void RunModule(benchmark::State& state, const std::string& source, int64_t nItems)
{
    Script::Init();
    {
        StoreArena arena;
        Script::Chunk chunk(&arena);
        if (!LoadInto(chunk, source))
        {
            state.SkipWithError("module did not load");
            Script::Term();
            return;
        }
        for (auto _ : state)
        {
            // A machine is used for one run only, so its construction is part of the measured
            // time; against millions of instructions it hardly shows.
            Script::Vmach machine(&chunk, Script::GetStore());
            // S_OK alone does not prove that the program finished: a machine that still counts as
            // running has not come to its Halt.
            if (machine.Exec(0xFFFFFFFFu) != S_OK || machine.IsRunning())
                state.SkipWithError("loop failed");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * nItems);
    }
    // The block above has closed, so the chunk and its arena are destroyed before the script
    // system they use is shut down.
    Script::Term();
}

void RunMachine(benchmark::State& state, const char* pszBody) { RunModule(state, CountingLoop(kLoops, pszBody), kLoops); }

// Runs the Lua program, which leaves its own time in t.
void RunLuaProgram(benchmark::State& state, const std::string& body, int64_t nItems)
{
    // math.abs is bound to a local so that a body calling f pays for the call and not for a global
    // and a table lookup each time. The clock is read last, and the difference is the program's
    // only output.
    std::string program = "local f=math.abs local t=os.clock() " + body + " io.write(os.clock()-t)";
    // The program stands between single quotes for the shell, so a body must not contain one.
    // Error output is discarded; a missing interpreter shows up as a pipe without a number.
    std::string command = "lua5.4 -e '" + program + "' 2>/dev/null";
    for (auto _ : state)
    {
        FILE* p = popen(command.c_str(), "r");
        double seconds = -1;
        if (!p || std::fscanf(p, "%lf", &seconds) != 1)
            seconds = -1;
        if (p)
            pclose(p);
        // Zero is refused along with the -1 of a failed read, since a rate cannot be formed from
        // it.
        if (seconds <= 0)
        {
            state.SkipWithError("lua5.4 is not installed (scripts/deps --dev)");
            break;
        }
        // Counts only for benchmarks registered with UseManualTime, which is why each Lua one is;
        // otherwise the start of the shell and the interpreter would be timed.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * nItems);
}

void RunLua(benchmark::State& state, const char* pszBody)
{
    // The body is followed directly by the increment, so it must be empty or end with a space:
    // "f(i) " gives "do f(i) i=i+1 end".
    RunLuaProgram(state, "local i=0 while i<" + std::to_string(kLoops) + " do " + pszBody + "i=i+1 end", kLoops);
}

void BM_ScriptCountingLoop(benchmark::State& state) { RunMachine(state, ""); }
void BM_LuaCountingLoop(benchmark::State& state) { RunLua(state, ""); }
void BM_ScriptNativeCalls(benchmark::State& state) { RunMachine(state, "CallNative NoOperation\n"); }
void BM_LuaNativeCalls(benchmark::State& state) { RunLua(state, "f(i) "); }

BENCHMARK(BM_ScriptCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ScriptNativeCalls)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaNativeCalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same count written as Lua's numeric for, its fastest loop.
void BM_LuaCountingForLoop(benchmark::State& state)
{
    RunLuaProgram(state, "for i=1," + std::to_string(kLoops) + " do end", kLoops);
}
void BM_LuaNativeCallsForLoop(benchmark::State& state)
{
    RunLuaProgram(state, "for i=1," + std::to_string(kLoops) + " do f(i) end", kLoops);
}
BENCHMARK(BM_LuaCountingForLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LuaNativeCallsForLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// fib(27) by plain recursion: 635,621 calls, each with a frame, a compare
// and branch, and for most of them two calls, a subtract and an add. The
// argument slot carries the result back.
constexpr uint32_t kFibN = 27;
// fib(n) takes 2*fib(n+1)-1 calls, here 2*317811-1, so this has to be worked out again whenever
// kFibN changes.
constexpr int64_t kFibCalls = 635621;
void BM_ScriptFib27(benchmark::State& state)
{
    // Slot #-3 is the argument the caller pushed. For n < 2 it already holds the result, so the
    // function just returns. Otherwise n-1 is pushed and replaced by fib(n-1), then n-2 by
    // fib(n-2), and the sum is popped into the function's own slot. For n = 2 the two calls leave
    // 1 and 0, and the slot becomes 1. The final PopSsr empties the stack.
    RunModule(state,
              ".static u:0\nPushU " + std::to_string(kFibN) +
                  "\nCall fib\nPopSsr 0\nHalt\n"
                  "fib:\nEnterBp\nPushBp #-3\nPushU 2\nLtU\nBrf rec\nLeaveBp\nRet\n"
                  "rec:\nPushBp #-3\nDecU\nCall fib\nPushBp #-3\nPushU 2\nSubU\nCall fib\nAddU\nPopBp #-3\nLeaveBp\nRet\n",
              kFibCalls);
}
void BM_LuaFib27(benchmark::State& state)
{
    RunLuaProgram(state,
                  "local function fib(n) if n<2 then return n end return fib(n-1)+fib(n-2) end local r=fib(" +
                      std::to_string(kFibN) + ")",
                  kFibCalls);
}
BENCHMARK(BM_ScriptFib27)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaFib27)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A snapshot of eight sleeping fibres with frames and statics, saved and
// loaded back.
void BM_ScriptSnapshotSaveLoad(benchmark::State& state)
{
    Script::Init();
    std::vector<uint8_t> bytes;
    std::string error;
    // The loop enters a frame on each pass and has no LeaveBp, so a fibre's stack holds real
    // frames and mixed value types when it is saved.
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
    // Lets the fibres start and reach their Sleep call before the timing begins.
    for (int i = 0; i < 10; ++i)
        Script::Pump();
    int64_t nBytes = 0;
    for (auto _ : state)
    {
        XMemoryStream* p = XMemoryStream::CreateInstance();
        p->AddRef();
        {
            // The writer's scope ends before the stream is measured and rewound.
            StreamWriter writer;
            writer.Attach(false, p);
            Script::Save(writer);
        }
        XStreamStats stats = {};
        p->Stat(&stats);
        // Sizes are added up pass by pass, as each snapshot is taken of the state the previous
        // load brought back. The bytes count once, though they are both written and read.
        nBytes += stats.nSize;
        // Writing left the position at the end; without the rewind the reader would find nothing
        // to load.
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
