// The readers' path into the game options: the interest levels and camera
// values that cameras and payloads read every frame, through the cached
// "Interest" and "Camera" sections, against the reference of finding the
// same values with Datum::Find from the root each time. The options root
// holds 200 entries, with the two sections in its middle and last third.
#include <benchmark/benchmark.h>

#include <string>

#include "TestRootStorage.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"

namespace
{
using Script::Datum;

// Must hold the same seven names as kInterestPaths, or the two benchmarks read different values.
// OptionsText writes them into the Interest section.
const char* const kInterestNames[] = {"Flame",         "Explosion",     "Payload",      "MineMovement",
                                      "GrubSelectNew", "GrubSelectOld", "PhysicsObject"};
const char* const kInterestPaths[] = {"Interest.Flame",        "Interest.Explosion",     "Interest.Payload",
                                      "Interest.MineMovement", "Interest.GrubSelectNew", "Interest.GrubSelectOld",
                                      "Interest.PhysicsObject"};

std::string OptionsText()
{
    // Paired with kInterestNames by index, so Flame gets None, MineMovement gets Medium and
    // PhysicsObject gets Max. Both lists need seven entries for the loop below.
    static const char* const kLevels[] = {"None", "VeryLow", "Low", "Medium", "High", "VeryHigh", "Max"};
    std::string text = "GameOptions =\n{\n";
    // The 198 plain options and the two sections make the 200 entries. Interest is written just
    // before Option100 and Camera just before Option150, so a search in file order passes 100
    // entries before Interest and 151 before Camera.
    for (int i = 0; i < 198; ++i)
    {
        if (i == 100)
        {
            text += "    Interest =\n    {\n";
            for (int n = 0; n < 7; ++n)
                text += std::string("        ") + kInterestNames[n] + " = " + kLevels[n] + ";\n";
            text += "    }\n";
        }
        if (i == 150)
            text +=
                "    Camera =\n    {\n        LookDelay = 40;\n        Distance = 12.5;\n        Chase =\n        {\n"
                "            Close =\n            {\n                LookDelay = 20;\n                Distance = 3.5;\n"
                "                LandscapeOffsets =\n                {\n                    Width = 3.25;\n"
                "                    Top = 1.5;\n                }\n            }\n            Bounds =\n            "
                "{\n"
                "                Hori = 0.25;\n                Vert = 0.75;\n            }\n        }\n    }\n";
        text += "    Option" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    }
    return text + "}\n";
}

// The options loaded once for the program, under a "scripts:" root of its own.
void LoadOptions()
{
    // The static initialiser runs the load on the first call only. The file has to be written
    // before Load reads it, and the folder is itself static, so it outlives the load.
    static const bool s_bLoaded = [] {
        static const BenchRootFolder s_Folder;
        s_Folder.Write("Scripts/GameOptions.txt", OptionsText());
        GameOptions::Init();
        GameOptions::Load();
        return true;
    }();
    (void)s_bLoaded;
}

void BM_GameOptionsCachedReads(benchmark::State& state)
{
    LoadOptions();
    for (auto _ : state)
    {
        uint32_t n = 0;
        for (const char* pszName : kInterestNames)
            n += GameOptions::GetInterest(pszName);
        // The section path is passed in parts: this reads Camera.Chase.Close.LookDelay, which is
        // 20.
        n += GameOptions::GetCameraUnsigned("Chase", "Close", "LookDelay");
        float f = GameOptions::GetCameraFloat("Chase", "Close", "LandscapeOffsets", "Width");
        // Null fills the unused parts of a shorter path, down to Distance, which sits directly in
        // Camera. The three floats are 3.25, 0.25 and 12.5, so f ends at 16.
        f += GameOptions::GetCameraFloat("Chase", "Bounds", "Hori", nullptr);
        f += GameOptions::GetCameraFloat("Distance", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(f);
    }
    // Eleven reads per pass: seven interest levels, one unsigned value and three floats. The
    // reference counts the same eleven, so the rates compare directly.
    state.SetItemsProcessed(state.iterations() * 11);
}
BENCHMARK(BM_GameOptionsCachedReads);

void BM_OptionsFindFromRootReference(benchmark::State& state)
{
    // The comma operator makes the load run before the root is fetched. The pointer is then held
    // through the loop, so fetching it is not timed.
    const Datum* pRoot = (LoadOptions(), GameOptions::GetRoot());
    for (auto _ : state)
    {
        uint32_t n = 0;
        // The found entry is used without a check, so every path here must exist in OptionsText.
        // The level is stored as text such as High and turned into its number on each read.
        for (const char* pszPath : kInterestPaths)
            n += GameOptions::GetInterestFromName(pRoot->Find(pszPath)->GetValue().GetText());
        uint32_t nDelay = 0;
        Script::ToUnsignedValue(pRoot->Find("Camera.Chase.Close.LookDelay"), &nDelay);
        n += nDelay;
        float f = 0.0f, g = 0.0f;
        Script::ToFloatValue(pRoot->Find("Camera.Chase.Close.LandscapeOffsets.Width"), &f);
        Script::ToFloatValue(pRoot->Find("Camera.Chase.Bounds.Hori"), &g);
        f += g;
        // g still holds the Hori value, already added to f, and is overwritten here with Distance.
        Script::ToFloatValue(pRoot->Find("Camera.Distance"), &g);
        f += g;
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(state.iterations() * 11);
}
BENCHMARK(BM_OptionsFindFromRootReference);
} // namespace
