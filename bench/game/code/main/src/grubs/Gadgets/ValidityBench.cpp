// The object movers' placement test against the exploration alone, in the
// same run: the placement test saves the object's probe position, angle
// and broadphase box, probes the candidate point turned by the rotation,
// explores and restores; the reference only sets the probe and explores.
// Target: the save and restore add at most a quarter. Both walk the same
// sixteen candidate points among thirty-two landscape-like neighbours.
#include <benchmark/benchmark.h>

#include <vector>

#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "physstep/PhysStepScene.h"

namespace
{
constexpr uint32_t kMask = 0x4FFF;
constexpr int kPoints = 16;

class ExploreWorld
{
public:
    ExploreWorld() : m_World(PhysStepScene())
    {
        const uint32_t uExplorer = Postmaster_GetSensorId("LocationExplorer");
        const uint32_t uLand = static_cast<uint32_t>(Postmaster_FindCategory("LocationExplorer", "Landscape"));
        for (int i = 0; i < 32; ++i)
        {
            const float x = static_cast<float>((i % 8) * 40);
            const float y = static_cast<float>((i / 8) * 40 + 20);
            const uint16_t u = m_World.AddBody({false, x, y, 6.0f, 6.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
            m_World.Man().GetWork(u).m_auCategories[uExplorer] = uLand;
        }
        m_Object = m_World.AddBody({false, 150.0f, -40.0f, 8.0f, 8.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        m_Key = m_World.Man().GetKey(m_Object);
        m_uExplorer = uExplorer;
        // Half the points fit, half touch a neighbour.
        for (int i = 0; i < kPoints; ++i)
            m_Points.push_back({static_cast<float>((i % 8) * 40 + (i < 8 ? 20 : 4)), static_cast<float>((i / 8) * 40 + 20)});
    }
    int Tested()
    {
        int n = 0;
        for (const XVector2f& p : m_Points)
            n += GadgetPhysics::IsFreeAtAngle(m_Object, m_Key, p.x, p.y, 0.2617994f, kMask) ? 1 : 0;
        return n;
    }
    int Reference()
    {
        PhysicsAvatar& a = m_World.Man().GetAvatar(m_Object);
        int n = 0;
        for (const XVector2f& p : m_Points)
        {
            a.m_vNewPos = p;
            a.SetNewAngle(0.2617994f);
            n += m_World.Man().ExploreAvatar(m_Object, m_uExplorer, kMask) ? 0 : 1;
        }
        return n;
    }

private:
    PhysStepWorld m_World;
    uint16_t m_Object = 0;
    uint32_t m_Key = 0;
    uint32_t m_uExplorer = 0;
    std::vector<XVector2f> m_Points;
};

void BM_TelekinesisPlacementTest(benchmark::State& state)
{
    ExploreWorld World;
    for (auto _ : state)
        benchmark::DoNotOptimize(World.Tested());
}
BENCHMARK(BM_TelekinesisPlacementTest);

void BM_TelekinesisPlacementReference(benchmark::State& state)
{
    ExploreWorld World;
    for (auto _ : state)
        benchmark::DoNotOptimize(World.Reference());
}
BENCHMARK(BM_TelekinesisPlacementReference);
} // namespace
