// The toys against plain references in the same run:
// - 128 moody toys playing the fixture moods for 1,000 logical steps through
//   the game task tree (each run splits its step texts, resolves variables,
//   walks its target loops by toy ID), against a loop making the same
//   virtual calls on the same toys from steps split beforehand, with the
//   same target loops. Budget: at most 4 times the reference, and under
//   1 ms a step;
// - 1,000 variables created in the front end's store (kept sorted for
//   binary search) against std::map inserts of the same names. Budget: at
//   most 5 times.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMoody.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"

namespace
{
class BenchRoot : public TaskObject
{
    QOR_DECLARE_CLASS(BenchRoot)
};
QOR_IMPLEMENT_CLASS(BenchRoot, TaskObject, nullptr, nullptr)

constexpr uint32_t kToys = 128;
constexpr uint32_t kSteps = 1000;

// The fixture moods: every toy pauses one or two steps, greets the toys of
// its tag, counts in a variable and compares it.
std::string Groups()
{
    std::string text = "G = {\n";
    for (uint32_t u = 0; u < kToys; ++u)
        text += "  T" + std::to_string(u) + " = { Type = \"FeToy\"; Toy = { ToyType = \"Mood\"; Background = \"Main\"; Tag = \"Tag" +
                std::to_string(u % 8) +
                "\"; ToyPosition = { AttachTo = \"NOTHING\"; Locator = \"\"; Position = { x = 0; y = 0; z = 0; } "
                "Scale = { x = 1; y = 1; z = 1; } Movable = false; } MoodInfo = { DefaultMoodGID = \"Busy\"; } } }\n";
    text += "  Busy = { Type = \"Mood\"; Moods = { StartAction = { Do = \"CreateVar Count 0\"; }\n"
            "    Action = { PlayChance = 2; Do = \"SetTarget Tag3\"; Do = \"LookAtTarget\"; Do = \"PlayAnim Wave\"; "
            "Do = \"Calc Count += 1\"; Do = \"Pause 33 66\"; }\n"
            "    Action = { Do = \"SetVar Roll 1 9\"; Do = \"ExitIfTrue Count < 0\"; Do = \"Emote Happy\"; Do = \"Pause 33\"; }\n"
            "  } }\n}\n";
    return text;
}

struct World
{
    TaskManager* pEngine = nullptr;
    TaskMan* pTaskMan = nullptr;
    ResourceGroupMan* pGroups = nullptr;
    uint32_t uTime = 0;

    World()
    {
        Script::Datum::Init();
        pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
        pEngine->AddRef();
        pEngine->Init();
        pEngine->SetSplitMode(true);
        pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        pTaskMan->AddRef();
        pEngine->AddTask(pTaskMan);
        pTaskMan->SetRoot(static_cast<BenchRoot*>(BenchRoot::QorCreate()));
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        const std::string text = Groups();
        Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "bench");
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        pRoot->Release();
        Property::g_Mode = Property::kMode_Logical;
        ToyMan::CreateFrontEnd()->SetLayer("Main");
        Property::g_Mode = Property::kMode_Outside;
    }
    ~World()
    {
        ToyMan::Destroy();
        pTaskMan->RemoveChildren(pTaskMan->GetRoot());
        pTaskMan->SetRoot(nullptr);
        pEngine->Shutdown();
        pEngine->Release();
        pTaskMan->Release();
        pGroups->Release();
        Script::Datum::Term();
    }
    void Step()
    {
        uTime += 33;
        pEngine->Update(&uTime);
    }
};

void BM_MoodyToysThroughTheTree(benchmark::State& state)
{
    World world;
    // The time of one iteration is that of 1,000 steps.
    for (auto _ : state)
        for (uint32_t u = 0; u < kSteps; ++u)
            world.Step();
}
BENCHMARK(BM_MoodyToysThroughTheTree)->Unit(benchmark::kMillisecond);

// The same calls from pre-split steps: each toy, each step, one action's
// worth of virtual calls and the target loop by ID, the variable written.
void BM_PreSplitReference(benchmark::State& state)
{
    World world;
    ToyMan* pMan = ToyMan::GetInstance();
    std::vector<ToyMoody*> toys;
    uint32_t uCursor = 0;
    while (ToyBase* pToy = pMan->FindNextToy(&uCursor, "Mood", false))
        toys.push_back(static_cast<ToyMoody*>(pToy));
    // The tree still steps, without the toys.
    pMan->Suspend();
    uint32_t uCount = 0;
    for (auto _ : state)
        for (uint32_t u = 0; u < kSteps; ++u)
        {
            world.Step();
            for (ToyMoody* pToy : toys)
            {
                pToy->IsIdle();
                pToy->LookAt("Tag3");
                uint32_t uTargets = 0;
                while (ToyBase* pTarget = pMan->FindNextToy(&uTargets, "Tag3", true))
                    benchmark::DoNotOptimize(pTarget);
                pToy->PlayAnim("Wave");
                pMan->SetVariable("Count", std::to_string(++uCount).c_str());
            }
        }
}
BENCHMARK(BM_PreSplitReference)->Unit(benchmark::kMillisecond);

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (uint32_t u = 0; u < 1000; ++u)
        names.push_back("Var" + std::to_string((u * 7919u) % 1000u));
    return names;
}

void BM_CreateVariable(benchmark::State& state)
{
    World world;
    const std::vector<std::string> names = Names();
    for (auto _ : state)
    {
        state.PauseTiming();
        ToyMan::Destroy();
        Property::g_Mode = Property::kMode_Logical;
        ToyMan* pMan = ToyMan::CreateFrontEnd();
        Property::g_Mode = Property::kMode_Outside;
        state.ResumeTiming();
        for (const std::string& name : names)
            pMan->CreateVariable(name.c_str(), "1");
    }
}
BENCHMARK(BM_CreateVariable)->Unit(benchmark::kMicrosecond);

void BM_StdMapInsert(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    for (auto _ : state)
    {
        std::map<std::string, std::string> store;
        for (const std::string& name : names)
            store[name] = "1";
        benchmark::DoNotOptimize(store);
    }
}
BENCHMARK(BM_StdMapInsert)->Unit(benchmark::kMicrosecond);
} // namespace
