// 16 grubs with an emote and an acting clip running: each step's pose update
// plus one frame's posing, against a plain loop that issues the same number
// of pose calls on the same recording instances.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "PoserBenchEngine.h"
#include "game/code/main/src/grubs/World/RecordingMeshView.h"
#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/World/BaseMesh.h"
#include "xapp/TaskManager.h"

namespace
{
// Times the pose work of 16 posers and sets it against bare pose calls. Both benchmarks use one
// static PoserWorld, built on first use, whose meshes are recording instances that count pose
// calls. The reference first runs one real step to learn that count, then spreads the same number
// over 16 views of its own. Logical updates run under kUpdateTypeLogical and the frame's catch-up
// under kUpdateTypeNone, and the measured loop and the counting step must keep the same order.
constexpr uint32_t kGrubs = 16;

struct PoserWorld
{
    PoserWorld() : m_Engine("Scout", "Sco")
    {
        RecordingMeshes::Get().Clear();
        // Only logging is off. The m_uPoses counter is still needed, as PosesPerStep reads it.
        RecordingMeshes::Get().m_bLogging = false;
        RecordingMeshResource grub;
        // The pose clips go in first, so indices 0 to kNumPoseClips - 1 are theirs; the reference
        // picks its clips by that index.
        for (uint32_t i = 0; i < GrubPoserCore::kNumPoseClips; ++i)
            grub.clips.push_back({GrubPoserCore::GetPoseClipName(i), 2.0f});
        grub.clips.push_back({"Happy", 1.0f});
        grub.clips.push_back({"HappyMouth", 1.0f});
        grub.clips.push_back({"Wave", 3.0f});
        grub.locators = {{"Blend", {0, 0, 0}}};
        RecordingMeshes::Get().Add("GrubScout", grub);
        RecordingMeshes::Get().Add("GrubScoutElectrocuted", grub);
        BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        for (uint32_t i = 0; i < kGrubs; ++i)
        {
            GrubPoserCore* p = QorNewTask<GrubPoserCore>();
            p->AddRef();
            p->CreateMesh("Scout", "Main:Grubs", false);
            p->SetPlacement(static_cast<float>(i) * 10.0f, 0.0f, 0.0f, 0.1f * static_cast<float>(i));
            p->PlayEmote("Happy");
            p->PlayActingAnim("Wave");
            m_Posers.push_back(p);
        }
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }

    PoserBenchEngine m_Engine;
    std::vector<GrubPoserCore*> m_Posers;
};

PoserWorld& World()
{
    // Built at the first call, inside a benchmark, and not during static initialisation. Pose
    // state therefore carries over between the benchmarks.
    static PoserWorld s;
    return s;
}

// The pose calls one step and one frame of the 16 grubs issue.
uint64_t PosesPerStep()
{
    PoserWorld& w = World();
    // The counter is shared and keeps running, so the result is a difference. The call also moves
    // the shared posers on by one step.
    const uint64_t u0 = RecordingMeshes::Get().m_uPoses;
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    for (GrubPoserCore* p : w.m_Posers)
        p->UpdatePose();
    TaskManager::SetUpdateType(kUpdateTypeNone);
    for (GrubPoserCore* p : w.m_Posers)
        p->CatchUpPose();
    return RecordingMeshes::Get().m_uPoses - u0;
}

void BM_GrubPoseStep(benchmark::State& state)
{
    PoserWorld& w = World();
    for (auto _ : state)
    {
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        for (GrubPoserCore* p : w.m_Posers)
            p->UpdatePose();
        TaskManager::SetUpdateType(kUpdateTypeNone);
        for (GrubPoserCore* p : w.m_Posers)
            p->CatchUpPose();
    }
    benchmark::DoNotOptimize(w.m_Posers[0]->GetPoseState().HeadYaw);
}
BENCHMARK(BM_GrubPoseStep);

void BM_GrubPoseStepReference(benchmark::State& state)
{
    const uint64_t uPoses = PosesPerStep();
    std::vector<std::unique_ptr<MeshView>> views;
    for (uint32_t i = 0; i < kGrubs; ++i)
        views.push_back(RecordingMeshView::Factory("GrubScout", "Main:Grubs"));
    // Exactly the step's count: the remainder goes to the first grubs.
    std::vector<uint64_t> perGrub(kGrubs, uPoses / kGrubs);
    // With 35 poses, for example, each grub gets 2 and grubs 0 to 2 get one more: 13 * 2 + 3 * 3 =
    // 35.
    for (uint64_t i = 0; i < uPoses % kGrubs; ++i)
        perGrub[i]++;
    float t = 0.0f;
    for (auto _ : state)
    {
        // Time moves on every pass, so the calls do not repeat the same pose time.
        t += 0.033f;
        for (uint32_t i = 0; i < kGrubs; ++i)
            for (uint64_t c = 0; c < perGrub[i]; ++c)
                views[i]->SetAnimPose(static_cast<uint32_t>(c % GrubPoserCore::kNumPoseClips), t, 1.0f);
    }
    state.counters["poses"] = static_cast<double>(uPoses);
}
BENCHMARK(BM_GrubPoseStepReference);
} // namespace
