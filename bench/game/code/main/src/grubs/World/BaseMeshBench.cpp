// 500 mesh entities with four running channels each, 1,000 logical updates,
// against a plain loop doing the same channel arithmetic and pose calls on
// the same recording instances; and a snapshot save and restore of those
// meshes (the instances re-created from the blocks) against memcpy of their
// blocks plus as many instance re-creations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/code/main/src/grubs/World/RecordingMeshView.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/TaskMan.h"
#include "support/EngineStart.h"

namespace
{
constexpr int32_t kMeshes = 500;
constexpr uint32_t kSteps = 1000;

// Holds the meshes that the mesh benchmarks share. Each one keeps the reference taken in the
// constructor, so the raw pointers in m_Meshes stay usable for every later run.
struct MeshWorld
{
    MeshWorld()
    {
        QorStartEngineOnce();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        RecordingMeshes::Get().Clear();
        // This is set on the shared recorder before any view exists, so the mesh runs and the
        // reference runs work under the same setting.
        RecordingMeshes::Get().m_bLogging = false;
        RecordingMeshResource res;
        res.clips = {{"A", 1.0f}, {"B", 0.7f}, {"C", 0.4f}, {"D", 2.0f}, {"Base", 1.0f}};
        RecordingMeshes::Get().Add("Bench", res);
        // The factory has to be in place before the CreateInstance calls below, since they are to
        // produce recording views.
        BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        for (int32_t i = 0; i < kMeshes; ++i)
        {
            BaseMesh* p = QorNewTask<BaseMesh>();
            p->AddRef();
            p->SetResourceName("Bench");
            p->CreateInstance("Main:Front");
            // The speeds are 1.0, 1.25, 1.5 and 1.75 for channels 0 to 3, and channel 1 alone gets
            // mode 1. The reference repeats these numbers, so change both together.
            for (int32_t c = 0; c < 4; ++c)
            {
                // Loop, ping-pong, once-then-replayed and loop again.
                p->PlayAnim(c, 1.0f + 0.25f * static_cast<float>(c), c == 0, false, 0.0f, c == 1 ? 1 : 0, 0);
                p->ResumeAnim(c);
            }
            m_Meshes.push_back(p);
        }
    }

    TaskMan* m_pTaskMan = nullptr;
    std::vector<BaseMesh*> m_Meshes;
};

// The world is built on the first call, by whichever benchmark runs first, and the same meshes
// serve all later calls. Callers fetch it before their timed loop, which keeps the set-up out of
// the result.
MeshWorld& World()
{
    static MeshWorld s;
    return s;
}

void BM_MeshChannels(benchmark::State& state)
{
    MeshWorld& w = World();
    // The library may call this function several times on the same meshes, so time goes on from
    // their last update instead of jumping back to zero. Mesh 0 can speak for all of them because
    // every mesh is updated with the same time.
    uint32_t uNow = w.m_Meshes[0]->GetData().m_LastUpdateTime;
    for (auto _ : state)
    {
        for (uint32_t s = 0; s < kSteps; ++s)
        {
            // One iteration covers 1,000 steps of 33 ms, or 33 seconds of game time, which makes
            // 500 * 4 * 1,000 = 2,000,000 channel updates.
            uNow += 33;
            for (BaseMesh* p : w.m_Meshes)
                p->LogicalUpdate(uNow);
        }
    }
    benchmark::DoNotOptimize(w.m_Meshes[0]->GetAnimTime(0));
}
BENCHMARK(BM_MeshChannels)->Unit(benchmark::kMillisecond);

// The reference: the same four channels per mesh in plain arrays, the same
// arithmetic, the same pose and scale calls on recording instances.
void BM_MeshChannelsReference(benchmark::State& state)
{
    World(); // the recording resource
    // One mesh's state. Mode 0 restarts at zero and mode 1 runs back and forth; direction 0 adds
    // time and 1 subtracts it.
    struct Plain
    {
        float afTime[4], afSpeed[4], afLength[4];
        int32_t anMode[4], anDirection[4], anLoops[4];
        float afScale[3];
        uint32_t uLast;
    };
    std::vector<std::unique_ptr<MeshView>> views;
    std::vector<Plain> plain(kMeshes);
    for (int32_t i = 0; i < kMeshes; ++i)
    {
        views.push_back(RecordingMeshView::Factory("Bench", "Main:Front"));
        Plain& p = plain[static_cast<size_t>(i)];
        for (int32_t c = 0; c < 4; ++c)
        {
            p.afTime[c] = 0.0f;
            p.afSpeed[c] = 1.0f + 0.25f * static_cast<float>(c);
            p.afLength[c] = views.back()->GetAnimLength(static_cast<uint32_t>(c));
            p.anMode[c] = c == 1 ? 1 : 0;
            p.anDirection[c] = 0;
            p.anLoops[c] = 0;
        }
        p.afScale[0] = p.afScale[1] = p.afScale[2] = 1.0f;
        p.uLast = 0;
    }
    // The plain state is new on each call, so time can start at zero here, level with uLast, and
    // the first step is a full 33 ms.
    uint32_t uNow = 0;
    for (auto _ : state)
    {
        for (uint32_t s = 0; s < kSteps; ++s)
        {
            uNow += 33;
            for (int32_t i = 0; i < kMeshes; ++i)
            {
                Plain& p = plain[static_cast<size_t>(i)];
                MeshView* pView = views[static_cast<size_t>(i)].get();
                for (int32_t c = 0; c < 4; ++c)
                {
                    // Elapsed milliseconds become seconds scaled by the channel's speed: 33 ms at
                    // 1.25 gives 0.04125. If time has not moved on, the step is zero, which also
                    // keeps the unsigned subtraction from wrapping.
                    const float dt = uNow > p.uLast ? static_cast<float>(uNow - p.uLast) / 1000.0f * p.afSpeed[c] : 0.0f;
                    float& t = p.afTime[c];
                    t = p.anDirection[c] == 0 ? t + dt : t - dt;
                    // A loop drops its overshoot. At speed 1.0 and length 1.0, step 31 reaches
                    // 1.023 and the time goes back to exactly 0.
                    if (p.anMode[c] == 0 && p.anDirection[c] == 0 && t >= p.afLength[c])
                    {
                        ++p.anLoops[c];
                        t = 0.0f;
                    }
                    else if (p.anMode[c] == 1)
                    {
                        // Only the direction flips here and the time is not clamped. At speed 1.25
                        // and length 0.7, step 17 reaches about 0.701, that value is posed, and
                        // the next step starts back from it.
                        if (p.anDirection[c] == 0 && t >= p.afLength[c])
                            p.anDirection[c] = 1;
                        else if (p.anDirection[c] == 1 && t <= 0.0f)
                            p.anDirection[c] = 0;
                    }
                    pView->SetAnimPose(static_cast<uint32_t>(c), t, 1.0f);
                }
                // This is stored after all four channels have run; set inside the channel loop, it
                // would leave channels 1 to 3 with a zero step.
                p.uLast = uNow;
                pView->SetScale(XVector3f{p.afScale[0], p.afScale[1], p.afScale[2]});
            }
        }
    }
    benchmark::DoNotOptimize(plain[0].afTime[0]);
}
BENCHMARK(BM_MeshChannelsReference)->Unit(benchmark::kMillisecond);

void BM_MeshSnapshot(benchmark::State& state)
{
    MeshWorld& w = World();
    // The buffer is allocated once, before the loop, with room for kSnapshotSize bytes per mesh.
    std::vector<uint8_t> buffer(static_cast<size_t>(kMeshes) * BaseMesh::kSnapshotSize);
    for (auto _ : state)
    {
        uint8_t* pOut = buffer.data();
        for (BaseMesh* p : w.m_Meshes)
            pOut += p->SaveData(pOut);
        // A restore onto meshes whose instances were dropped re-creates them.
        for (BaseMesh* p : w.m_Meshes)
            p->Unload();
        // The blocks lie back to back with no index, and each LoadData return value moves the
        // pointer to the next one. The meshes must therefore be read in the order they were saved.
        const uint8_t* pIn = buffer.data();
        for (BaseMesh* p : w.m_Meshes)
        {
            pIn += p->LoadData(pIn);
            p->PostLoad();
        }
    }
    benchmark::DoNotOptimize(buffer.data());
}
BENCHMARK(BM_MeshSnapshot)->Unit(benchmark::kMicrosecond);

void BM_MeshSnapshotReference(benchmark::State& state)
{
    MeshWorld& w = World();
    std::vector<uint8_t> buffer(static_cast<size_t>(kMeshes) * sizeof(BaseMesh::Data));
    std::vector<BaseMesh::Data> blocks(kMeshes);
    // The blocks are taken from the live meshes before timing starts; the loop then works on these
    // copies and leaves the shared meshes alone.
    for (int32_t i = 0; i < kMeshes; ++i)
        blocks[static_cast<size_t>(i)] = w.m_Meshes[static_cast<size_t>(i)]->GetData();
    // The views start out null, so the first iteration has nothing to drop, while later ones
    // destroy 500 views before making new ones.
    std::vector<std::unique_ptr<MeshView>> views(kMeshes);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kMeshes; ++i)
            std::memcpy(buffer.data() + static_cast<size_t>(i) * sizeof(BaseMesh::Data), &blocks[static_cast<size_t>(i)],
                        sizeof(BaseMesh::Data));
        for (auto& v : views)
            v.reset();
        for (int32_t i = 0; i < kMeshes; ++i)
        {
            // Each block is copied back and followed by one view creation, matching the restore's
            // one re-created instance per mesh.
            std::memcpy(static_cast<void*>(&blocks[static_cast<size_t>(i)]),
                        buffer.data() + static_cast<size_t>(i) * sizeof(BaseMesh::Data), sizeof(BaseMesh::Data));
            views[static_cast<size_t>(i)] = RecordingMeshView::Factory("Bench", "Main:Front");
        }
    }
    benchmark::DoNotOptimize(buffer.data());
}
BENCHMARK(BM_MeshSnapshotReference)->Unit(benchmark::kMicrosecond);
} // namespace
