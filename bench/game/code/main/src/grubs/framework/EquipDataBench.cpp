// A cold load of the equipment tweak data (62 generated files: the defaults
// and the 61 items, each merged with the defaults and registered with its
// posers in the tweak cache), and its release, against the reference of
// loading and releasing the same 62 files with Datum::Load alone. The
// difference is what merging and registering add.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"

namespace
{
using Script::Datum;

// A tweak block of keys of the usual kinds.
std::string Block(const char* pszName, int nKeys, int nSeed, const char* pszIndent)
{
    std::string text = std::string(pszIndent) + pszName + " =\n" + pszIndent + "{\n";
    for (int k = 0; k < nKeys; ++k)
        text += std::string(pszIndent) + "    Key" + std::to_string(k) + " = " + std::to_string(nSeed + k) + "." +
                std::to_string(k % 10) + ";\n";
    return text + pszIndent + "}\n";
}

std::string DefaultsText()
{
    return "Defaults =\n{\n    CanHoldInFall = true;\n    CanHoldInJump = true;\n    CanHoldInCave = false;\n" +
           Block("Payload", 30, 1, "    ") + Block("Gadget", 20, 2, "    ") + Block("Poser", 8, 3, "    ") + "}\n";
}

// An item sets some of the keys and leaves the rest to the defaults.
std::string ItemText(int i)
{
    std::string text = "Item =\n{\n    CanHoldInCave = true;\n" + Block("Payload", 10 + i % 5, i, "    ") +
                       Block("Gadget", 6 + i % 7, i, "    ") + Block("Poser", 3, i, "    ");
    if (i % 3 == 0)
        text += Block("Poser", 2, i, "    ");
    return text + "}\n";
}

// The paths of the 62 files, written once for the program below its
// "scripts:" root.
const std::vector<std::string>& Paths()
{
    static const std::vector<std::string> s_Paths = [] {
        static const BenchRootFolder s_Folder;
        std::vector<std::string> paths;
        s_Folder.Write("scripts/equip/defaults.txt", DefaultsText());
        paths.push_back(EquipData::kDefaultsPath);
        for (int i = 0; i < kEquip_Max; ++i)
        {
            std::string name = EquipEnum::GetEquipName(i);
            s_Folder.Write("scripts/equip/" + name + ".txt", ItemText(i));
            paths.push_back("scripts:/scripts/equip/" + name + ".txt");
        }
        // Held for the program, so the node pool stays between iterations.
        Datum::Init();
        return paths;
    }();
    return s_Paths;
}

void BM_EquipDataColdLoad(benchmark::State& state)
{
    Paths();
    for (auto _ : state)
    {
        EquipData::Load();
        benchmark::DoNotOptimize(EquipData::GetDatum(kEquip_Max - 1));
        EquipData::Release();
        TweakCache::Release();
    }
    state.SetItemsProcessed(state.iterations() * (kEquip_Max + 1));
}
BENCHMARK(BM_EquipDataColdLoad)->Unit(benchmark::kMicrosecond);

void BM_DatumLoadSameFilesReference(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const std::string& path : Paths())
        {
            Datum* p = Datum::Load(path.c_str());
            benchmark::DoNotOptimize(p);
            p->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * (kEquip_Max + 1));
}
BENCHMARK(BM_DatumLoadSameFilesReference)->Unit(benchmark::kMicrosecond);
} // namespace
