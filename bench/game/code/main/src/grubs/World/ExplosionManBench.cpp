// 39 explosions in one logical step, each over 100 avatars in range (the
// story reads, the record, its activity, the crater and the blast), against
// the same stories written and read alone: the explosion manager's own work
// should stay within twice the story work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchGround.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "physstep/PhysStepScene.h"
#include "xapp/TaskManager.h"

namespace
{
constexpr int kExplosions = 39;
constexpr int kAvatars = 100;

// The ground is the first member, so it is there before the constructor body runs and outlives the
// manager and entities released in the destructor body.
struct Scene
{
    BenchGround ground{true}; // the same land every round
    ExplosionMan* pMan = nullptr;
    std::vector<PhysicalEntity*> entities;

    Scene()
    {
        pMan = static_cast<ExplosionMan*>(ExplosionMan::c_class.GetCreateFunction()());
        pMan->AddRef();
        pMan->Initialise();
        for (int i = 0; i < kAvatars; ++i)
        {
            // The scene holds one reference to each entity; the destructor destroys the avatar
            // first and then gives the reference back.
            PhysicalEntity* p = new PhysicalEntity();
            p->AddRef();
            p->CreateAvatar(kAS_Circle);
            p->GetAvatar().Enable();
            p->GetAvatar().SetRadius(2.0f);
            p->GetAvatar().SetMass(1.0f);
            // A grid of 10 by 10, 4 units apart, from (300, 100) to (336, 136). The explosions go
            // off near its middle and the farthest corner is about 27 away, well inside the push
            // range of 50.
            p->GetAvatar().SetPosition({300.0f + float(i % 10) * 4.0f, 100.0f + float(i / 10) * 4.0f});
            entities.push_back(p);
        }
    }
    ~Scene()
    {
        for (PhysicalEntity* p : entities)
        {
            p->GetAvatar().Destroy();
            p->Release();
        }
        pMan->Release();
    }
};

// The stepper's stories with a silent explosion sound.
class BenchStories : public PhysStepStories
{
public:
    bool GetSoundName(char* pszOut, uint32_t uSize) override
    {
        pszOut[0] = '\0';
        return uSize > 0;
    }
};

StoryId MakeStory(PhysStepStories& stories)
{
    // The caller owns the returned id and has to release it, as both benchmarks do inside their
    // loops.
    return stories.Make({{"Exp-Range", 100.0f},
                         {"Exp-Timer", 0.0f},
                         {"Exp-Shake", 0.0f},
                         {"Exp-Event", 0.0f},
                         {"Exp-Style", 1.0f},
                         {"Land-Gouge-Radius", 20.0f},
                         {"Push-Range-Max", 50.0f}});
}

void BM_ExplosionsInOneStep(benchmark::State& state)
{
    Scene scene;
    BenchStories stories;
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    int64_t nExplosions = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < kExplosions; ++k)
        {
            const StoryId id = MakeStory(stories);
            // The centres cycle through x 318, 319 and 320, 13 explosions each. None falls on an
            // avatar's centre: the nearest is 2 units away.
            const float p[2] = {318.0f + float(k % 3), 118.0f};
            scene.pMan->Explode(p, id, "", true);
            stories.Release(id);
        }
        // The records end with the step.
        scene.pMan->LogicalUpdate(0);
        // Both benchmarks count explosions, so their items per second compare directly, although
        // one iteration holds 39.
        nExplosions += kExplosions;
    }
    TaskManager::SetUpdateType(kUpdateTypeNone);
    state.SetItemsProcessed(nExplosions);
}

// The reference: the explosions' stories made and read, and the avatars'
// stories written, alone.
void BM_ExplosionStoryWork(benchmark::State& state)
{
    BenchStories stories;
    int64_t nExplosions = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < kExplosions; ++k)
        {
            const StoryId id = MakeStory(stories);
            stories.SetCurrent(id);
            float f = 0.0f;
            // Eight reads of seven values: the range is asked for twice.
            for (const char* psz : {"Exp-Range", "Exp-Timer", "Exp-Shake", "Exp-Event", "Exp-Style",
                                    "Land-Gouge-Radius", "Push-Range-Max", "Exp-Range"})
                benchmark::DoNotOptimize(stories.GetNumber(psz, f));
            // Takes the selection off this story before it is released below.
            stories.SetCurrent(~0u);
            for (int i = 0; i < kAvatars; ++i)
            {
                // One story per avatar, opened from the explosion's id, filled, closed and
                // released at once: 3900 in an iteration. The push direction (0.6, 0.8) has length
                // 1.
                StoryHelper* p = stories.GetHelper();
                stories.Open(p, id);
                stories.AddValue(p, "Shock-Range", 3.0f);
                stories.AddValue(p, "Push-Range", 3.0f);
                stories.AddValue(p, "Push-Delta-x", 0.6f);
                stories.AddValue(p, "Push-Delta-y", 0.8f);
                stories.AddValue(p, "Torque", 0.0f);
                stories.Release(stories.Close(p));
            }
            // Released only after the avatar loop, because each Open there is given this id.
            stories.Release(id);
        }
        nExplosions += kExplosions;
    }
    state.SetItemsProcessed(nExplosions);
}
} // namespace

BENCHMARK(BM_ExplosionsInOneStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplosionStoryWork)->Unit(benchmark::kMillisecond);
