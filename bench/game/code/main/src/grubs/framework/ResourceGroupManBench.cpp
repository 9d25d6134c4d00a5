// Resource groups: finding a group by name in a row of 200 (a linear scan of
// cached name hashes) against a std::unordered_map lookup of the same names,
// and filing 30 group files against parsing the same files alone.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"

namespace
{
using Script::Datum;

constexpr int kGroups = 200;
constexpr int kFiles = 30;
constexpr int kLookups = 100000;

// 7919 shares no factor with 1000, so the names stay distinct for any 200 consecutive indexes
// while coming out of numeric order: 0, 1 and 2 give Group0, Group919 and Group838. A repeated
// name would leave the map below with fewer than kGroups entries.
std::string GroupName(int i)
{
    return "Group" + std::to_string(i * 7919 % 1000);
}

std::string FileText(int nFile, int nGroups)
{
    std::string text = "Groups =\n{\n    Header =\n    {\n        Version = " + std::to_string(nFile) + ";\n    }\n";
    // The suffix is the file number modulo 3, so files 0, 3, 6 and so on repeat the same names: 30
    // files of 40 groups carry 1200 entries but only 120 different names.
    for (int i = 0; i < nGroups; ++i)
        text += "    " + GroupName(i) + "_" + std::to_string(nFile % 3) +
                " =\n    {\n        Type = \"Theme\";\n        Sky = \"bundles:/Sky.bdl\";\n        Wind = 3;\n"
                "        Colour = { x = 1; y = 0.5; z = 0.25; }\n    }\n";
    return text + "}\n";
}

// The group files, written once for the program under a "scripts:" root.
void WriteFiles()
{
    static const bool s_bWritten = [] {
        // Static, so the folder object lives until the program exits instead of ending with this
        // lambda; later benchmarks read the same files.
        static const BenchRootFolder s_Folder;
        for (int i = 0; i < kFiles; ++i)
            s_Folder.Write("Scripts/Groups" + std::to_string(i) + ".txt", FileText(i, 40));
        // File number 0 gives every name here the suffix _0, which LookupNames and the reference
        // map append too.
        s_Folder.Write("Scripts/Row.txt", FileText(0, kGroups));
        return true;
    }();
    (void)s_bWritten;
}

std::vector<std::string> LookupNames()
{
    std::vector<std::string> names;
    // 37 shares no factor with 200, so each name appears exactly once, but not in file order:
    // entry 1 is group 37, Group3_0.
    for (int i = 0; i < kGroups; ++i)
        names.push_back(GroupName((i * 37) % kGroups) + "_0");
    return names;
}

void BM_FindGroupByName(benchmark::State& state)
{
    WriteFiles();
    ResourceGroupMan* pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pMan->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Row.txt");
    const std::vector<std::string> names = LookupNames();
    for (auto _ : state)
    {
        uint32_t uSum = 0;
        // kLookups is a multiple of kGroups, so one iteration asks for each name 500 times.
        for (int i = 0; i < kLookups; ++i)
        {
            uint32_t uIndex = 0;
            ResourceGroupMan::FindGroupByName(kResourceType_Themes, names[i % kGroups].c_str(), &uIndex);
            uSum += uIndex;
        }
        benchmark::DoNotOptimize(uSum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    pMan->Release();
}
BENCHMARK(BM_FindGroupByName);

void BM_UnorderedMapReference(benchmark::State& state)
{
    std::unordered_map<std::string, uint32_t> map;
    for (int i = 0; i < kGroups; ++i)
        map.emplace(GroupName(i) + "_0", static_cast<uint32_t>(i));
    const std::vector<std::string> names = LookupNames();
    for (auto _ : state)
    {
        uint32_t uSum = 0;
        // Passing c_str() builds a temporary std::string per lookup, so both sides start from a
        // plain C string. The result is dereferenced unchecked because the map holds every name in
        // the list.
        for (int i = 0; i < kLookups; ++i)
            uSum += map.find(names[i % kGroups].c_str())->second;
        benchmark::DoNotOptimize(uSum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapReference);

void BM_LoadGroupFiles(benchmark::State& state)
{
    WriteFiles();
    for (auto _ : state)
    {
        // A new manager per iteration keeps groups from piling up between iterations; its creation
        // and release are therefore timed too.
        ResourceGroupMan* pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pMan->AddRef();
        for (int i = 0; i < kFiles; ++i)
            ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", ("Groups" + std::to_string(i) + ".txt").c_str());
        benchmark::DoNotOptimize(ResourceGroupMan::GetGroupCount(kResourceType_Themes));
        pMan->Release();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadGroupFiles);

void BM_DatumLoadReference(benchmark::State& state)
{
    WriteFiles();
    for (auto _ : state)
    {
        // Init and Term are inside the timing, as the manager's creation and release are above.
        // Each root is released before Term.
        Datum::Init();
        for (int i = 0; i < kFiles; ++i)
        {
            Datum* pRoot = Datum::Load(("scripts:/Scripts/Groups" + std::to_string(i) + ".txt").c_str());
            benchmark::DoNotOptimize(pRoot);
            pRoot->Release();
        }
        Datum::Term();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_DatumLoadReference);
} // namespace
