// 16 match posers walking or jumping, one step each (the state clip, the
// walk cycle and the face) and one frame's posing, against a plain loop
// that issues the same mesh writes (each grub's placement and the same
// number of pose calls) on recording instances of the same resource.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "PoserBenchEngine.h"
#include "game/code/main/src/grubs/World/RecordingMeshView.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/World/BaseMesh.h"
#include "xapp/TaskManager.h"

namespace
{
constexpr uint32_t kMatchGrubs = 16;

struct MatchPoserWorld
{
    MatchPoserWorld() : m_Engine("Walker", "Wal")
    {
        // The recorded resources of the other poser benchmark stay: its
        // instances refer to them.
        RecordingMeshes::Get().m_bLogging = false;
        RecordingMeshResource grub;
        for (uint32_t i = 0; i < GrubPoserCore::kNumPoseClips; ++i)
            grub.clips.push_back({GrubPoserCore::GetPoseClipName(i), 2.0f});
        for (uint32_t i = 0; i < GrubPoser::kNumMatchClips; ++i)
            grub.clips.push_back({GrubPoser::GetMatchClipName(i), 1.0f});
        grub.locators = {{"Blend", {0, 0, 0}}};
        RecordingMeshes::Get().Add("GrubWalker", grub);
        RecordingMeshes::Get().Add("GrubWalkerElectrocuted", grub);
        BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        for (uint32_t i = 0; i < kMatchGrubs; ++i)
        {
            GrubPoser* p = QorNewTask<GrubPoser>();
            p->AddRef();
            p->Initialise();
            p->CreateMesh("Walker", "Main:Grubs", false);
            p->SetAnimState(i % 2 ? kGrubAnim_Walk : kGrubAnim_JumpLoop);
            m_Posers.push_back(p);
        }
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }

    void Step()
    {
        m_Engine.m_pTaskMan->SetGameClock(m_Engine.m_pTaskMan->GetGameClock() + 33);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        for (uint32_t i = 0; i < kMatchGrubs; ++i)
            m_Posers[i]->Update(static_cast<float>(i) * 10.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1, true);
        TaskManager::SetUpdateType(kUpdateTypeNone);
        // The frame then poses the face of the state reached.
        for (GrubPoser* p : m_Posers)
            p->CatchUpPose();
    }

    PoserBenchEngine m_Engine;
    std::vector<GrubPoser*> m_Posers;
};

MatchPoserWorld& MatchWorld()
{
    static MatchPoserWorld s;
    return s;
}

void BM_MatchPoserUpdate(benchmark::State& state)
{
    MatchPoserWorld& w = MatchWorld();
    for (auto _ : state)
        w.Step();
    benchmark::DoNotOptimize(w.m_Posers[0]->GetLogicalData().AnimTime);
}
BENCHMARK(BM_MatchPoserUpdate);

void BM_MatchPoserUpdateReference(benchmark::State& state)
{
    MatchPoserWorld& w = MatchWorld();
    const uint64_t u0 = RecordingMeshes::Get().m_uPoses;
    w.Step();
    const uint64_t uPoses = RecordingMeshes::Get().m_uPoses - u0;
    std::vector<std::unique_ptr<MeshView>> views;
    for (uint32_t i = 0; i < kMatchGrubs; ++i)
        views.push_back(RecordingMeshView::Factory("GrubWalker", "Main:Grubs"));
    // Exactly the step's count: the remainder goes to the first grubs.
    std::vector<uint64_t> perGrub(kMatchGrubs, uPoses / kMatchGrubs);
    for (uint64_t i = 0; i < uPoses % kMatchGrubs; ++i)
        perGrub[i]++;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.033f;
        for (uint32_t i = 0; i < kMatchGrubs; ++i)
        {
            // The placement every update writes, then the poses.
            MeshView* v = views[i].get();
            v->SetScale(XVector3f{1.0f, 1.0f, 1.0f});
            v->SetRotation(XVector3f{0.0f, t, 0.0f});
            v->SetPosition(XVector3f{static_cast<float>(i) * 10.0f, t, 0.0f});
            for (uint64_t c = 0; c < perGrub[i]; ++c)
                v->SetAnimPose(static_cast<uint32_t>(c % GrubPoserCore::kNumPoseClips), t, 1.0f);
        }
    }
    state.counters["poses"] = static_cast<double>(uPoses);
}
BENCHMARK(BM_MatchPoserUpdateReference);
} // namespace
