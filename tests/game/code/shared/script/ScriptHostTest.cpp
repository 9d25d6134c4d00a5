// The host: modules by name with their dependencies, fibres, delays,
// kills, events raised from inside scripts, and snapshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "script/ScriptVmach.h"
#include "support/TempDir.h"
#include "xapp/TaskManager.h"
#include "xbase/StreamWriter.h"

namespace
{
using ScriptTest::AllReports;
using ScriptTest::GetU;
using ScriptTest::Assemble;
using ScriptTest::LoadSource;

// A fibre that counts its runs in an export and then sleeps.
std::string Sleeper(const char* pszCounter, uint32_t nDelay)
{
    // The result starts with directives and its loop label and ends with a jump back, so a caller
    // can put more directives in front and a handler behind without the loop falling into it.
    // SubSp 1 drops Sleep's argument; without it the stack would grow by one value a pass.
    return std::string(".import Sleep\n.export ") + pszCounter + " u:0\nloop:\nPushG " + pszCounter + "\nIncU\nPopG " + pszCounter +
           "\nPushU " + std::to_string(nDelay) + "\nCallNative Sleep\nSubSp 1\nBru loop\n";
}

// Assembles the source into the module file the path names, as the
// compiler would leave it.
void WriteModuleFile(const std::string& path, const std::string& source)
{
    // Modules are named without an extension, so a path serves both as the name in .depend, Load
    // and Exec and, with ".lef" added, as the file. Binary mode keeps bytes that look like line
    // ends from being translated. The stream closes on return, so the file is complete before a
    // test loads it.
    const std::vector<uint8_t> bytes = Assemble(source);
    std::ofstream out(path + ".lef", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ScriptHostTest : public ScriptTest::HostFixture
{
};

TEST_F(ScriptHostTest, ModulesAreCountedByNameAndTheLastFreeKillsTheirFibres)
{
    ASSERT_EQ(LoadSource("a", Sleeper("A", 0)), S_OK);
    // The source differs from the first load, but the name is already taken: the count of "a" goes
    // to 2 and no second module is registered.
    ASSERT_EQ(LoadSource("a", "Halt\n"), S_OK);
    EXPECT_EQ(Script::GetScriptRefs("a"), 2u);
    uint32_t nFibre = 0;
    ASSERT_EQ(Script::Exec("a", &nFibre), S_OK);
    // This takes the count from 2 to 1, so the fibre lives. The next Free takes it to 0 and the
    // fibre is gone at once, with no pump in between.
    EXPECT_EQ(Script::Free("a"), S_OK);
    EXPECT_TRUE(Script::IsFibreAlive(nFibre));
    EXPECT_EQ(Script::Free("a"), S_OK);
    EXPECT_FALSE(Script::IsFibreAlive(nFibre));
    EXPECT_EQ(Script::GetScriptCount(), 0u);
    EXPECT_EQ(Script::Free("a"), E_FAIL);
    EXPECT_NE(AllReports().find("Script::Free : *** FAILURE ***\n\t...the script 'a' has not been loaded\n"), std::string::npos);
    EXPECT_EQ(Script::Exec("a", nullptr), E_FAIL);
}

TEST_F(ScriptHostTest, FreeKeepsTheModuleIndicesOfMachinesInStep)
{
    // Load order sets the indices: "first" gets place 0 and "second" place 1, so freeing "first"
    // forces a move.
    ASSERT_EQ(LoadSource("first", "Halt\n"), S_OK);
    ASSERT_EQ(LoadSource("second", Sleeper("B", 0)), S_OK);
    ASSERT_EQ(Script::Exec("second", nullptr), S_OK);
    Script::Pump();
    // "second" moves into the freed first place; its fibre must follow.
    ASSERT_EQ(Script::Free("first"), S_OK);
    // With a delay of 0 the sleeper makes one pass a pump, so B goes from 1 to 2 here. A fibre
    // still pointing at the old place would leave B at 1 or write a report.
    Script::Pump();
    EXPECT_EQ(GetU("B"), 2u);
    EXPECT_EQ(AllReports(), "");
}

TEST_F(ScriptHostTest, DependenciesLoadFromFilesAndMayFormACycle)
{
    TempDir dir;
    std::string a = dir.File("A"), b = dir.File("B");
    // Each imports what the other exports: exports are published before
    // dependencies load.
    WriteModuleFile(a, ".export FromA u:1\n.depend \"" + b + "\"\n.import FromB\nPushG FromB\nPopG FromA\nHalt\n");
    // Loading A brings in B, whose .depend names A again. A is already known by then, so it is
    // counted instead of loaded a second time, which ends the cycle.
    WriteModuleFile(b, ".export FromB u:2\n.depend \"" + a + "\"\n.import FromA\nHalt\n");
    ASSERT_EQ(Script::Load(a.c_str()), S_OK) << AllReports();
    EXPECT_EQ(Script::GetScriptCount(), 2u);
    // One reference comes from the Load call and one from B's .depend.
    EXPECT_EQ(Script::GetScriptRefs(a.c_str()), 2u);
    ASSERT_EQ(Script::Exec(a.c_str(), nullptr), S_OK);
    Script::Pump();
    // A starts with 1 and copies FromB over it, so 2 shows that the import was linked to B's
    // export.
    EXPECT_EQ(GetU("FromA"), 2u);
    EXPECT_EQ(Script::Load(dir.File("missing").c_str()), E_FAIL);
    EXPECT_NE(AllReports().find("couldn't open script file"), std::string::npos);
}

TEST_F(ScriptHostTest, AModuleWhoseDependencyFailsIsNotRegistered)
{
    EXPECT_NE(LoadSource("top", ".depend \"/nonexistent/dir/x\"\nHalt\n"), S_OK);
    EXPECT_EQ(Script::GetScriptCount(), 0u);
    // The same load has to fail again. If the first attempt had left "top" behind, this one would
    // find the name and could succeed just by raising its count.
    EXPECT_NE(LoadSource("top", ".depend \"/nonexistent/dir/x\"\nHalt\n"), S_OK);
}

TEST_F(ScriptHostTest, SleepCountsThirtyThreeMillisecondsPerPump)
{
    ASSERT_EQ(LoadSource("s", Sleeper("C", 100)), S_OK);
    ASSERT_EQ(Script::Exec("s", nullptr), S_OK);
    Script::Pump();
    EXPECT_EQ(GetU("C"), 1u);
    // The first pump ran the loop and set a delay of 100. Three pumps take off 99 and leave 1, so
    // the fibre still sleeps; the pump after them passes 100 and C becomes 2.
    for (int i = 0; i < 3; ++i)
        Script::Pump();
    EXPECT_EQ(GetU("C"), 1u);
    Script::Pump();
    EXPECT_EQ(GetU("C"), 2u);
}

TEST_F(ScriptHostTest, SuspendedFibresGetNoPumpsOrEventsButTheirDelayRunsDown)
{
    // The handler stands behind the loop's closing jump, so it is reached through the event alone.
    // It would set C to 100, a value the loop could not reach in these few pumps.
    ASSERT_EQ(LoadSource("s", ".event OnEnterTurn ev\n" + Sleeper("C", 66) + "ev:\nPushU 100\nPopG C\nHalt\n"), S_OK);
    uint32_t nFibre = 0;
    ASSERT_EQ(Script::Exec("s", &nFibre), S_OK);
    Script::Pump();
    EXPECT_EQ(Script::Suspend(nFibre), S_OK);
    // The delay of 66 goes to 33 and then to 0 in these two pumps, while the fibre is suspended.
    Script::Pump();
    Script::Pump();
    Script::Call("OnEnterTurn");
    EXPECT_EQ(GetU("C"), 1u);
    EXPECT_EQ(Script::Resume(nFibre), S_OK);
    // One pump is enough after Resume because the delay has already run out. Had it stood still
    // during the suspension, 33 would be left now and C would stay at 1.
    Script::Pump();
    EXPECT_EQ(GetU("C"), 2u);
    EXPECT_EQ(Script::Suspend(12345), E_FAIL);
}

TEST_F(ScriptHostTest, KillingAParentKillsItsChildrenAndTheirChildren)
{
    // PushU0 reserves the slot for MakeFibre's result and the text on top of it names the child's
    // module. SubSp 1 drops the name, which leaves the new fibre's number for PopG. The %s is
    // filled in once for each starter.
    const char* pszStarter = ".import MakeFibre\n.import Sleep\n.export Child u:0\n"
                             "PushU0\nPushT \"%s\"\nCallNative MakeFibre\nSubSp 1\nPopG Child\n"
                             "loop:\nPushU 1000\nCallNative Sleep\nSubSp 1\nBru loop\n";
    char sz[512];
    std::snprintf(sz, sizeof(sz), pszStarter, "middle");
    ASSERT_EQ(LoadSource("top", sz), S_OK) << AllReports();
    std::string middle = sz;
    std::snprintf(sz, sizeof(sz), pszStarter, "leaf");
    // The middle module's export has another name.
    std::string mid = sz;
    // Exports are found by name across modules, so two modules storing into Child could not be
    // told apart. The declaration and the PopG have to change together, and "Grand" is as long as
    // "Child", so the rest of the text stays in place.
    mid.replace(mid.find("Child u:0"), 5, "Grand");
    mid.replace(mid.find("PopG Child"), 10, "PopG Grand");
    ASSERT_EQ(LoadSource("middle", mid), S_OK) << AllReports();
    ASSERT_EQ(LoadSource("leaf", Sleeper("L", 1000)), S_OK);
    uint32_t nTop = 0;
    ASSERT_EQ(Script::Exec("top", &nTop), S_OK);
    // One pump makes the whole chain: the middle fibre, made during this pump, also runs in it and
    // starts the leaf.
    Script::Pump();
    EXPECT_EQ(Script::GetMachineCount(), 3u) << AllReports();
    EXPECT_NE(GetU("Child"), 0u);
    EXPECT_TRUE(Script::IsFibreAlive(GetU("Grand")));
    // The whole tree is gone when the call returns, without a pump. A second kill of the same
    // number then fails.
    ASSERT_EQ(Script::KillFibre(nTop), S_OK);
    EXPECT_EQ(Script::GetMachineCount(), 0u);
    EXPECT_EQ(Script::KillFibre(nTop), E_FAIL);
}

TEST_F(ScriptHostTest, AScriptThatKillsItselfEndsAfterTheNative)
{
    ASSERT_EQ(LoadSource("k", ".import KillFibre\n.export C u:0\nPushU 1\nCallNative KillFibre\nPushU 9\nPopG C\nHalt\n"), S_OK);
    uint32_t nFibre = 0;
    ASSERT_EQ(Script::Exec("k", &nFibre), S_OK);
    // The program kills fibre 1 by a literal number, so it would aim at something else if Exec had
    // handed out another one.
    ASSERT_EQ(nFibre, 1u);
    Script::Pump();
    // The instructions after the native would have stored 9, so 0 shows that the run stopped
    // there.
    EXPECT_EQ(GetU("C"), 0u);
    EXPECT_EQ(Script::GetMachineCount(), 0u);
}

TEST_F(ScriptHostTest, EventsRaisedInsideARunAreDeliveredAfterIt)
{
    // Break stands before the store to Flag, and the handler copies Flag to Seen. A handler run
    // right at the Break would copy false; one run after the machine has yielded copies true.
    ASSERT_EQ(LoadSource("e", ".export Flag b:0\n.export Seen b:0\n.event OnZoomOut ev\n"
                              "Break\nPushTrue\nPopG Flag\nloop:\nYield\nBru loop\n"
                              "ev:\nPushG Flag\nPopG Seen\nHalt\n"),
              S_OK);
    ASSERT_EQ(Script::Exec("e", nullptr), S_OK);
    Script::Vmach::SetTracer([](Script::Vmach&) { Script::Call("OnZoomOut"); });
    Script::Pump();
    // The tracer belongs to the class, not to one machine, so it is taken out before it can raise
    // the event in a later run.
    Script::Vmach::SetTracer(nullptr);
    bool b = false;
    EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("Seen")).GetBool(&b), S_OK);
    EXPECT_TRUE(b) << "the event ran nested inside the run";
}

TEST_F(ScriptHostTest, FibreNumbersSkipZeroAndLiveFibres)
{
    ASSERT_EQ(LoadSource("s", Sleeper("C", 1000)), S_OK);
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(Script::Exec("s", &n1), S_OK);
    ASSERT_EQ(Script::Exec("s", &n2), S_OK);
    // Numbering starts at 1 in a fresh host, which the programs that pass a literal 1 to KillFibre
    // rely on. Two fibres of one module get separate numbers.
    EXPECT_EQ(n1, 1u);
    EXPECT_EQ(n2, 2u);
}

// A program that leans on everything a snapshot must carry: statics,
// stacks with frames, delays, child fibres, random draws and globals.
const char* kBusy = ".import Rand\n.import Sleep\n.import MakeFibre\n.export Sum u:0\n.static u:0\n"
                    "loop:\nPushU0\nPushU 50\nCallNative Rand\nSubSp 1\nPushSsr 0\nAddU\nPopSsr 0\n"
                    "PushSsr 0\nPopG Sum\n"
                    "PushSsr 0\nPushU 7\nModU\nPushU 3\nEqU\nBrf nospawn\n"
                    "PushU0\nPushT \"child\"\nCallNative MakeFibre\nSubSp 2\n"
                    "nospawn:\nPushU0\nPushU 40\nCallNative Rand\nSubSp 1\nCallNative Sleep\nSubSp 1\nBru loop\n";
// Sum is imported without a .depend, so "busy" has to be loaded before this module. The Halt after
// the sleep makes children come and go, so the number of machines changes during the run.
const char* kChild = ".import Rand\n.import Sleep\n.import Sum\n"
                     "PushU 0\nPushU 5\nCallNative Rand\nSubSp 1\nPushG Sum\nAddU\nPopG Sum\n"
                     "PushU 200\nCallNative Sleep\nSubSp 1\nHalt\n";

std::string SaveState()
{
    XMemoryStream* p = XMemoryStream::CreateInstance();
    p->AddRef();
    {
        // The inner block ends the writer's life before the stream is measured, so the size and
        // the bytes include anything its destructor does.
        StreamWriter w;
        w.Attach(false, p);
        EXPECT_EQ(Script::Save(w), S_OK);
    }
    XStreamStats stats = {};
    p->Stat(&stats);
    std::string s(stats.nSize, '\0');
    // Writing left the position at the end, so reading without this seek would find nothing.
    p->Seek(0, kSeekSet, nullptr);
    p->Read(s.data(), stats.nSize, nullptr);
    p->Release();
    return s;
}

HRESULT LoadState(const std::string& bytes)
{
    XMemoryStream* p = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    p->AddRef();
    StreamReader r;
    HRESULT hr = r.Attach(p);
    // A failed Attach skips the load and its result is returned, so callers see one kind of
    // failure whether the header or the contents were refused.
    if (XSUCCEEDED(hr))
        hr = Script::Load(r);
    // The reader lets go of the stream before the reference taken above is given back.
    r.Close();
    p->Release();
    return hr;
}

std::string Hash()
{
    uint8_t a[24];
    Script::HashState(a);
    // The digest may contain zero bytes, so the length is passed; without it the string would end
    // at the first of them.
    return std::string(reinterpret_cast<char*>(a), 24);
}

TEST_F(ScriptHostTest, SaveThenLoadReproducesExecutionStepForStep)
{
    ASSERT_EQ(LoadSource("busy", kBusy), S_OK) << AllReports();
    ASSERT_EQ(LoadSource("child", kChild), S_OK) << AllReports();
    // A fixed seed makes the draws, and with them the sleeps and spawns, the same in each run of
    // the test.
    QorSeedLogicRand(1234);
    ASSERT_EQ(Script::Exec("busy", nullptr), S_OK);
    ASSERT_EQ(Script::Exec("busy", nullptr), S_OK);
    for (int i = 0; i < 5000; ++i)
        Script::Pump();
    std::string snapshot = SaveState();
    uint32_t auRand[5];
    // The state of the random generator is kept beside the snapshot and put back by hand after the
    // load. It has to be read before the next pump, whose draws would move it on.
    QorGetLogicRandState(auRand);
    std::vector<std::string> hashes;
    for (int i = 0; i < 5000; ++i)
    {
        Script::Pump();
        hashes.push_back(Hash());
    }
    // Guards against a run in which the scripts did nothing and the hashes would agree for no good
    // reason.
    EXPECT_GT(GetU("Sum"), 0u);
    // The snapshot is loaded over machines that are 5000 pumps ahead, so it has to replace their
    // state and not add to it.
    ASSERT_EQ(LoadState(snapshot), S_OK) << AllReports();
    QorSetLogicRandState(auRand);
    for (int i = 0; i < 5000; ++i)
    {
        Script::Pump();
        // Entry i was taken after pump i following the snapshot, so the first mismatch names the
        // pump where the runs part. ASSERT stops there, as later differences would mostly follow
        // from that one.
        ASSERT_EQ(Hash(), hashes[i]) << "pump " << i;
    }
}

TEST_F(ScriptHostTest, MalformedSnapshotsAreRefused)
{
    ASSERT_EQ(LoadSource("s", Sleeper("C", 0)), S_OK);
    ASSERT_EQ(Script::Exec("s", nullptr), S_OK);
    Script::Pump();
    std::string good = SaveState();
    // Offsets: recode byte, digest (24), counter, store byte, store, then
    // the machine count; the machine fields follow it.
    // The machine count sits where a snapshot without machines has it.
    size_t nMachines = 0;
    // A fresh host with the same module and no fibre gives a snapshot whose part before the
    // machine count is as long as in the good one. The module stays loaded for the cases below.
    Restart();
    ASSERT_EQ(LoadSource("s", Sleeper("C", 0)), S_OK);
    std::string empty = SaveState();
    // Without machines the snapshot ends in the 4-byte count and the 24-byte trailer, so the count
    // starts 28 bytes from the end.
    nMachines = empty.size() - 24 - 4;
    // Works on a copy, so each case differs from the good snapshot in one place.
    auto patch32 = [&](size_t nAt, uint32_t n) {
        std::string s = good;
        std::memcpy(&s[nAt], &n, 4);
        return s;
    };
    // The first machine's module index follows the count directly; 1 is unknown because the single
    // module has index 0. Its instruction word lies 24 bytes after that index, and 999 is far past
    // the end of this short program. Cutting 30 bytes removes the 24-byte trailer and 6 bytes
    // before it.
    struct Case
    {
        const char* pszWhat;
        std::string bytes;
    } cases[] = {
        {"names digest differs", [&] { std::string s = good; s[5] ^= 1; return s; }()},
        {"machine count too large", patch32(nMachines, 0x10000000)},
        {"script index unknown", patch32(nMachines + 4, 1)},
        {"instruction outside the code", patch32(nMachines + 4 + 20 + 4, 999)},
        {"trailer differs", [&] { std::string s = good; s[s.size() - 1] ^= 1; return s; }()},
        {"truncated", good.substr(0, good.size() - 30)},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(LoadState(c.bytes), S_OK) << c.pszWhat;
        // Some cases fail after machines have begun to be read, so a refused load must not leave
        // half of them behind.
        EXPECT_EQ(Script::GetMachineCount(), 0u) << c.pszWhat;
    }
    EXPECT_NE(AllReports().find("the structure of the stream is not in synch with the local structure"), std::string::npos);
    // The refusals must not spoil the host either: the untouched snapshot still loads and brings
    // back its one machine.
    EXPECT_EQ(LoadState(good), S_OK) << AllReports();
    EXPECT_EQ(Script::GetMachineCount(), 1u);
}

TEST_F(ScriptHostTest, SnapshotOfOtherModulesOrOrderIsRefused)
{
    ASSERT_EQ(LoadSource("A", "Halt\n"), S_OK);
    ASSERT_EQ(LoadSource("B", "Halt\n"), S_OK);
    // Neither module has a fibre, so the refusals below come from the module list alone. Machines
    // name their module by index, which is why the order matters as well as the names.
    std::string ab = SaveState();
    Restart();
    ASSERT_EQ(LoadSource("B", "Halt\n"), S_OK);
    ASSERT_EQ(LoadSource("A", "Halt\n"), S_OK);
    EXPECT_EQ(LoadState(ab), E_FAIL);
    Restart();
    ASSERT_EQ(LoadSource("A", "Halt\n"), S_OK);
    EXPECT_EQ(LoadState(ab), E_FAIL);
}

// A snapshot taken while a fibre is parked at its module's recode point
// reads every module again from its file: the fibre goes on at the new
// module's recode point in the new code, the globals keep the snapshot's
// values, imports link to the new exports, and the reference counts stay.
TEST_F(ScriptHostTest, ASnapshotAtARecodePointReadsTheModulesAgain)
{
    TempDir dir;
    std::string main = dir.File("main"), data = dir.File("data");
    // Both versions of main share this head, so they differ in code and in where the label
    // "parked" lies, but not in what they import, export or depend on.
    const std::string head = ".import Sleep\n.export Count u:0\n.depend \"" + data + "\"\n.import Step\n.recode parked\n";
    WriteModuleFile(data, ".export Step u:10\nHalt\n");
    // Counts by one; parks after each sleep.
    WriteModuleFile(
        main, head + "loop:\nPushG Count\nIncU\nPopG Count\nPushU 0\nCallNative Sleep\nparked:\nSubSp 1\nBru loop\n");
    ASSERT_EQ(Script::Load(main.c_str()), S_OK) << AllReports();
    ASSERT_EQ(Script::Exec(main.c_str(), nullptr), S_OK);
    for (int i = 0; i < 3; ++i)
        Script::Pump();
    EXPECT_EQ(GetU("Count"), 3u);
    // Count is 3 here. The extra pump below takes the running state to 4, so the load has
    // something to undo.
    std::string parked = SaveState();
    // After the stream mark: the recode flag.
    ASSERT_EQ(parked[2], 1) << "the pump did not stop at the recode point";
    Script::Pump();
    EXPECT_EQ(GetU("Count"), 4u);

    // Recompiled: counts by the imported step, with its recode point moved.
    WriteModuleFile(
        main, head + "Nop\nNop\nloop:\nPushG Count\nPushG Step\nAddU\nPopG Count\nPushU 0\nCallNative Sleep\nparked:\n"
                     "SubSp 1\nBru loop\n");
    // The same call restores the values and reads both files again. Count has to be 3, neither the
    // 4 of the running state nor the 0 in the new file's .export.
    ASSERT_EQ(LoadState(parked), S_OK) << AllReports();
    EXPECT_EQ(GetU("Count"), 3u);
    EXPECT_EQ(Script::GetScriptCount(), 2u);
    EXPECT_EQ(Script::GetScriptRefs(main.c_str()), 1u);
    EXPECT_EQ(Script::GetScriptRefs(data.c_str()), 1u);
    Script::Pump();
    // 3 plus the imported step of 10 gives 13. The old code would have given 4, and resuming at
    // the old word would miss the label, which the two Nops and the longer loop have moved.
    EXPECT_EQ(GetU("Count"), 13u);
    EXPECT_EQ(AllReports(), "");

    // A module file gone: the load fails with the file's name.
    std::remove((data + ".lef").c_str());
    // The snapshot itself is unchanged and main's file is still there; the missing dependency
    // alone makes the load fail, and no machine is left.
    EXPECT_EQ(LoadState(parked), E_FAIL);
    EXPECT_NE(AllReports().find("couldn't open script file '" + data + ".lef'"), std::string::npos);
    EXPECT_EQ(Script::GetMachineCount(), 0u);
}

// A recompiled module that no longer exports what another module imports:
// the importer fails to load at the reload instead of linking to the old
// module's global.
TEST_F(ScriptHostTest, AReloadNeverLinksToAnExportThatIsGoing)
{
    TempDir dir;
    std::string main = dir.File("main"), data = dir.File("data");
    WriteModuleFile(data, ".export Step u:10\nHalt\n");
    WriteModuleFile(main, ".import Sleep\n.depend \"" + data +
                              "\"\n.import Step\n.recode parked\nloop:\nPushU 0\nCallNative Sleep\n"
                              "parked:\nSubSp 1\nBru loop\n");
    ASSERT_EQ(Script::Load(main.c_str()), S_OK) << AllReports();
    ASSERT_EQ(Script::Exec(main.c_str(), nullptr), S_OK);
    Script::Pump();
    std::string parked = SaveState();
    // Without the recode flag the load would not read the files again, and the rest of the test
    // would show nothing.
    ASSERT_EQ(parked[2], 1);
    WriteModuleFile(data, ".export Other u:10\nHalt\n");
    EXPECT_EQ(LoadState(parked), E_FAIL);
    // The old module's Step must be gone from the globals too; a lookup of an undefined name gives
    // a value of type None.
    EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("Step")).GetType(), uint32_t(Script::Value::kType_None));
}
// A module may read another's export without depending on it. Once the
// exporter is freed, reading or writing that import fails as undefined
// (before, it read and wrote the freed module's globals).
TEST_F(ScriptHostTest, AnImportOfAFreedModuleFailsAsUndefined)
{
    char szUndefined[96];
    // The report names the global by its hash, in eight upper-case hex digits, so the expected
    // line is built the same way.
    std::snprintf(szUndefined, sizeof szUndefined, "\t...the value 0x%.8X is undefined\n", Script::Token::CalcHash("Shared"));
    const struct
    {
        const char* pszCode;
        const char* pszFault;
    } aCases[] = {
        {"PushG Shared\nPopG Out\nYield\nBru loop\n", "Script::Vmach::PushG : *** FAILURE ***\n"},
        {"PushU 9\nPopG Shared\nYield\nBru loop\n", "Script::Vmach::PopG : *** FAILURE ***\n"},
    };
    for (const auto& c : aCases)
    {
        // Both cases use the same module names, so each needs an empty host.
        Restart();
        ASSERT_EQ(LoadSource("exporter", ".export Shared u:5\nHalt\n"), S_OK);
        // The exporter is loaded first so that the import can link. There is no .depend, so the
        // exporter has a single reference and one Free unloads it.
        ASSERT_EQ(LoadSource("importer", std::string(".export Out u:0\n.import Shared\nloop:\n") + c.pszCode), S_OK);
        uint32_t nFibre = 0;
        ASSERT_EQ(Script::Exec("importer", &nFibre), S_OK);
        Script::Pump();
        // The first pass has to work, or the fault after the Free would prove nothing about
        // freeing.
        EXPECT_EQ(AllReports(), "");
        ASSERT_EQ(Script::Free("exporter"), S_OK);
        EXPECT_EQ(Script::GetScriptCount(), 1u);
        Script::Pump();
        EXPECT_FALSE(Script::IsFibreAlive(nFibre));
        const std::string reports = AllReports();
        // Joining the two texts checks that the reason follows directly after the line naming the
        // failed instruction.
        EXPECT_NE(reports.find(std::string(c.pszFault) + szUndefined), std::string::npos) << reports;
        EXPECT_NE(reports.find("\t...from 'importer'\n"), std::string::npos) << reports;
        // Loaded again, a new importer links to the new export.
        ASSERT_EQ(LoadSource("exporter", ".export Shared u:6\nHalt\n"), S_OK);
        ASSERT_EQ(LoadSource("reader", ".export Copy u:0\n.import Shared\nPushG Shared\nPopG Copy\nHalt\n"), S_OK);
        ASSERT_EQ(Script::Exec("reader", nullptr), S_OK);
        Script::Pump();
        // 6 differs from the freed export's 5 and from the 9 the second case writes, so it can
        // come from the new export alone.
        EXPECT_EQ(GetU("Copy"), 6u);
    }
}

// A dependency that reads its loader's export holds no reference on it:
// freeing the loader frees it, and the dependency, still held elsewhere,
// fails cleanly when it reads the export.
TEST_F(ScriptHostTest, ADependencyReadingItsLoaderDoesNotKeepItAlive)
{
    TempDir dir;
    std::string top = dir.File("top"), dep = dir.File("dep");
    WriteModuleFile(top, ".export FromTop u:3\n.depend \"" + dep + "\"\nHalt\n");
    WriteModuleFile(dep, ".export Seen u:0\n.import FromTop\nPushG FromTop\nPopG Seen\nHalt\n");
    ASSERT_EQ(Script::Load(top.c_str()), S_OK) << AllReports();
    // Raises dep to two references, one from top's .depend and this one, so that it outlives top.
    ASSERT_EQ(Script::Load(dep.c_str()), S_OK);
    ASSERT_EQ(Script::Exec(dep.c_str(), nullptr), S_OK);
    Script::Pump();
    EXPECT_EQ(GetU("Seen"), 3u);
    ASSERT_EQ(Script::Free(top.c_str()), S_OK);
    EXPECT_EQ(Script::GetScriptCount(), 1u);
    // Unloading top gave back the reference its .depend held, taking dep from 2 to 1.
    EXPECT_EQ(Script::GetScriptRefs(dep.c_str()), 1u);
    // The first fibre ended at its Halt, so a new one is needed to read the import again.
    ASSERT_EQ(Script::Exec(dep.c_str(), nullptr), S_OK);
    Script::Pump();
    EXPECT_NE(AllReports().find("Script::Vmach::PushG : *** FAILURE ***\n"), std::string::npos) << AllReports();
    EXPECT_EQ(Script::Free(dep.c_str()), S_OK);
    EXPECT_EQ(Script::GetScriptCount(), 0u);
}

// A handler that never ends is stopped at the event budget, logged with its
// event and module, and fails the call; the machine goes on.
TEST_F(ScriptHostTest, ARunawayHandlerIsStoppedAtTheEventBudget)
{
    EXPECT_EQ(Script::GetEventBudget(), Script::kDefaultEventBudget);
    // The main loop yields after each pass, so Main counts pumps. "spin" never reaches a Halt,
    // while "count" steps Left down from 150 until Brt sees 0.
    ASSERT_EQ(LoadSource("m", ".export Main u:0\n.export Spins u:0\n.export Left u:0\n.event OnEnterTurn spin\n.event OnLeaveTurn count\n"
                              "loop:\nPushG Main\nIncU\nPopG Main\nYield\nBru loop\n"
                              "spin:\nPushG Spins\nIncU\nPopG Spins\nBru spin\n"
                              "count:\nPushU 150\nPopG Left\ndown:\nPushG Left\nDecU\nPopG Left\nPushG Left\nBrt down\nHalt\n"),
              S_OK);
    ASSERT_EQ(Script::Exec("m", nullptr), S_OK);
    Script::Pump();
    Script::SetEventBudget(1000);
    EXPECT_EQ(Script::Call("OnEnterTurn"), E_FAIL);
    char szEvent[16];
    std::snprintf(szEvent, sizeof szEvent, "0x%.8X", Script::Token::CalcHash("OnEnterTurn"));
    const std::string reports = AllReports();
    // The report is matched in two pieces because the word number between them depends on how the
    // code is laid out.
    EXPECT_NE(reports.find("Script::Vmach::CallExport : *** FAILURE ***\n\t...the handler at word "), std::string::npos) << reports;
    EXPECT_NE(reports.find(std::string("of event ") + szEvent + " did not end within 1000 instructions\n\t...from 'm'\n"),
              std::string::npos)
        << reports;
    // One pass of "spin" is four instructions, so 1000 of them make 250 passes. What the handler
    // stored before it was stopped stays.
    EXPECT_EQ(GetU("Spins"), 250u);
    // A handler inside the budget still succeeds, and the main code goes on.
    EXPECT_EQ(Script::Call("OnLeaveTurn"), S_OK) << AllReports();
    Script::Pump();
    // One pump before the events and one after make 2, so the stopped handler did not disturb the
    // main code's place.
    EXPECT_EQ(GetU("Main"), 2u);
    EXPECT_EQ(Script::GetMachineCount(), 1u);
}
} // namespace
