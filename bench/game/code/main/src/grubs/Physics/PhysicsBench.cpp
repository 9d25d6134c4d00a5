// The physics step against a plain reference loop in the same run: the
// reference integrates the same avatars and tests every pair with the same
// circle and box tests, without broadphase, contact graph or passes. Also
// the broadphase against an all-pairs loop, and the snapshot against
// memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "grubs/Physics/OrderedSpanArray.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "physstep/PhysStepScene.h"

namespace
{
// The benchmarks come in pairs, one through the engine and one through plain code, and both build
// the same input from fixed seeds so that their times can be set side by side. A scene function
// returns a body list, World turns it into a live physics world, and a runner steps that world
// untimed before it times either the full step or the reference loop. The span and snapshot
// benchmarks skip the runners and hold their own data. In the step, reference and span loops state
// carries over between iterations, so the iteration count affects what is measured.
typedef PhysStepScene::Body Body;

// A physics world of the bodies with gravity, and the reference loop over
// the same avatars.
class World
{
public:
    explicit World(const std::vector<Body>& bodies) : m_World(Scene(bodies)) {}
    void Step() { m_World.Step(); }
    // The reference: integrate, then every pair through the same tests.
    int Reference()
    {
        PhysicsMan& man = m_World.Man();
        const size_t n = m_World.GetBodyCount();
        for (size_t i = 0; i < n; ++i)
        {
            PhysicsAvatar& a = m_World.GetBody(i).GetAvatar();
            // Has to stay equal to m_fGravity in Scene, or the two loops would integrate different
            // motion. An avatar whose mass is zero or negative gets no gravity but still moves by
            // the velocity it has.
            if (a.m_fMass > 0.0f)
                a.m_vVel.y -= 0.05f;
            // Uses the velocity gravity has just changed: from rest at y 10 the velocity becomes
            // -0.05 and the new y 9.95.
            a.m_vNewPos = {a.m_vPos.x + a.m_vVel.x, a.m_vPos.y + a.m_vVel.y};
        }
        int nHits = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
            {
                // The returned test takes no arguments, so it has to find its pair in the manager
                // and must run before the next SetPair. Since j starts after i, a pair is met
                // once: the 498 avatars of Pit give 498 * 497 / 2 = 123753 tests.
                PhysicsPairTest t = man.SetPair(m_World.GetBody(i).GetIdent(), m_World.GetBody(j).GetIdent());
                nHits += (man.*t)() ? 1 : 0;
            }
        // Positions are committed only after the last pair, so during the tests m_vPos still holds
        // the start of the move and m_vNewPos its end for every avatar.
        for (size_t i = 0; i < n; ++i)
        {
            PhysicsAvatar& a = m_World.GetBody(i).GetAvatar();
            a.m_vPos = a.m_vNewPos;
        }
        return nHits;
    }
    PhysicsMan& Man() { return m_World.Man(); }

private:
    static PhysStepScene Scene(const std::vector<Body>& bodies)
    {
        PhysStepScene s;
        s.m_Bodies = bodies;
        s.m_fGravity = 0.05f;
        return s;
    }
    PhysStepWorld m_World;
};

// 498 avatars: the pit's floor and walls and 495 circles and boxes.
std::vector<Body> Pit()
{
    std::vector<Body> v;
    v.push_back({true, 0.0f, -10.0f, 400.0f, 10.0f, -1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    v.push_back({true, -410.0f, 300.0f, 10.0f, 320.0f, -1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    v.push_back({true, 410.0f, 300.0f, 10.0f, 320.0f, -1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f), size(3.0f, 6.0f);
    for (int i = 0; i < 495; ++i)
    {
        // 45 bodies to a row, 17 apart, in 11 rows. The widest neighbours take 6 + 6 plus 2 of
        // jitter, 14 in all, so nothing overlaps at the start. The last column ends by 368 + 1 + 6
        // = 375, inside the wall face at 400.
        const float x = -380.0f + float(i % 45) * 17.0f + jitter(rng);
        const float y = 10.0f + float(i / 45) * 17.0f;
        const float s = size(rng);
        v.push_back({i % 4 == 0, x, y, s, s, 1.0f + jitter(rng) * 0.5f, 0.2f, 0.7f, 0.0f, 0.0f});
    }
    return v;
}

// Fifty boxes of half size 5 that touch exactly: the first covers y 0 to 10 on the floor's top at
// 0, the second 10 to 20, and the last ends at 500.
std::vector<Body> Stack()
{
    std::vector<Body> v;
    v.push_back({true, 0.0f, -10.0f, 100.0f, 10.0f, -1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    for (int i = 0; i < 50; ++i)
        v.push_back({true, 0.0f, 5.0f + 10.0f * float(i), 5.0f, 5.0f, 1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    return v;
}

std::vector<Body> Match()
{
    std::vector<Body> v;
    v.push_back({true, 0.0f, -10.0f, 1000.0f, 10.0f, -1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    std::mt19937 rng(11);
    // Places are drawn without an overlap check, so bodies may start inside each other or in the
    // floor: a box of half size 8 at y 5 reaches down to -3.
    std::uniform_real_distribution<float> x(-900.0f, 900.0f), y(5.0f, 300.0f);
    for (int i = 0; i < 15; ++i)
        v.push_back({true, x(rng), y(rng), 8.0f, 8.0f, 2.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    for (int i = 0; i < 100; ++i)
        v.push_back({false, x(rng), y(rng), 6.0f, 6.0f, 1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
    return v;
}

// Building the world and the nWarm steps stay outside the timed loop. The hash is taken once after
// it, so the stepped state counts as used without adding to the time.
void RunStep(benchmark::State& state, std::vector<Body> (*make)(), int nWarm)
{
    World world(make());
    for (int i = 0; i < nWarm; ++i)
        world.Step();
    for (auto _ : state)
        world.Step();
    benchmark::DoNotOptimize(world.Man().HashState());
}

void RunReference(benchmark::State& state, std::vector<Body> (*make)(), int nWarm)
{
    World world(make());
    // The warm-up uses the real step, not the reference, so both runners begin timing after the
    // same preparation.
    for (int i = 0; i < nWarm; ++i)
        world.Step();
    int nHits = 0;
    for (auto _ : state)
        nHits += world.Reference();
    benchmark::DoNotOptimize(nHits);
}

void BM_PitStep(benchmark::State& state) { RunStep(state, &Pit, 0); }
void BM_PitReference(benchmark::State& state) { RunReference(state, &Pit, 0); }
void BM_StackStep(benchmark::State& state) { RunStep(state, &Stack, 20); }
void BM_StackReference(benchmark::State& state) { RunReference(state, &Stack, 20); }
void BM_MatchStep(benchmark::State& state) { RunStep(state, &Match, 0); }
void BM_MatchReference(benchmark::State& state) { RunReference(state, &Match, 0); }
// The pit and match worlds change as they run, so the cost of a step depends on how many came
// before. A fixed 1000 iterations gives both sides of a comparison the same number of steps.
BENCHMARK(BM_PitStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PitReference)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchReference)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// 500 spans moving a little each round.
struct Spans
{
    std::vector<int32_t> x, y, w, h;
    // Each Spans object owns its generator with the same seed, so both broadphase benchmarks see
    // the same start and the same series of moves.
    std::mt19937 rng{3};
    Spans()
    {
        std::uniform_int_distribution<int32_t> p(-1000, 1000), s(4, 20);
        for (int i = 0; i < 500; ++i)
        {
            x.push_back(p(rng));
            y.push_back(p(rng));
            w.push_back(s(rng));
            h.push_back(s(rng));
        }
    }
    void Move()
    {
        std::uniform_int_distribution<int32_t> d(-2, 2);
        for (size_t i = 0; i < x.size(); ++i)
        {
            x[i] += d(rng);
            y[i] += d(rng);
        }
    }
};

void BM_BroadphaseUpdateAndOverlaps(benchmark::State& state)
{
    auto pArray = std::make_unique<OrderedSpanArray>();
    Spans s;
    for (auto _ : state)
    {
        // Move is timed in both broadphase benchmarks, so its cost weighs equally on each.
        s.Move();
        for (int32_t i = 0; i < 500; ++i)
            pArray->Update(i, s.x[i], s.x[i] + s.w[i], s.y[i], s.y[i] + s.h[i]);
        pArray->FindOverlaps();
        benchmark::DoNotOptimize(pArray->GetChunk(0)[0]);
    }
}
void BM_BroadphaseAllPairs(benchmark::State& state)
{
    Spans s;
    std::vector<std::vector<int32_t>> lists(500);
    for (auto _ : state)
    {
        s.Move();
        // Clearing keeps the capacity of each list, so later rounds seldom allocate.
        for (auto& l : lists)
            l.clear();
        // The ends are inclusive, so spans that only touch count: x 0 with width 4 meets x 4. A
        // hit goes into both lists, and 500 spans make 124750 pairs.
        for (int32_t i = 0; i < 500; ++i)
            for (int32_t j = i + 1; j < 500; ++j)
                if (s.x[j] <= s.x[i] + s.w[i] && s.x[i] <= s.x[j] + s.w[j] && s.y[j] <= s.y[i] + s.h[i] &&
                    s.y[i] <= s.y[j] + s.h[j])
                {
                    lists[i].push_back(j);
                    lists[j].push_back(i);
                }
        benchmark::DoNotOptimize(lists[0].data());
    }
}
BENCHMARK(BM_BroadphaseUpdateAndOverlaps);
BENCHMARK(BM_BroadphaseAllPairs);

void BM_SnapshotSaveLoad(benchmark::State& state)
{
    World world(Match());
    std::vector<uint8_t> buffer(world.Man().GetDataSize());
    for (auto _ : state)
    {
        world.Man().SaveData(buffer.data());
        world.Man().LoadData(buffer.data());
    }
    benchmark::DoNotOptimize(buffer.data());
}
void BM_SnapshotMemcpy(benchmark::State& state)
{
    World world(Match());
    std::vector<uint8_t> buffer(world.Man().GetDataSize());
    for (auto _ : state)
    {
        // The buffer is sized by GetDataSize but the copy by sizeof(Data), so the first must not
        // be the smaller.
        std::memcpy(buffer.data(), &world.Man().GetData(), sizeof(PhysicsMan::Data));
        // Copying out and back leaves the bytes as they were, so the compiler could drop the work.
        // This barrier and the one after the second copy keep both.
        benchmark::DoNotOptimize(buffer.data());
        std::memcpy(&world.Man().GetData(), buffer.data(), sizeof(PhysicsMan::Data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnapshotSaveLoad);
BENCHMARK(BM_SnapshotMemcpy);
} // namespace
