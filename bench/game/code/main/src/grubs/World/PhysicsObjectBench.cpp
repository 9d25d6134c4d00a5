// Physics objects and world texts: ten objects and 20 world texts updated
// for 1,000 steps against a plain loop doing the same impulse, settling
// test, mesh placement and text placement on plain arrays (the ratio is
// reported); classifying a physics object's avatar by its tag string
// against a plain loop of the same substring searches; spawning and
// destroying an object through the scenery manager (spawns per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchGround.h"
#include "game/code/main/src/grubs/World/RecordingMeshView.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Physics/PostmasterTables.h"
#include "grubs/World/HudWorldTextItems.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/SceneryMan.h"
#include "xapp/TaskManager.h"

namespace
{
constexpr uint32_t kSteps = 1000;
constexpr uint32_t kObjects = SceneryMan::kPhysicsObjects_Max;
constexpr uint32_t kTexts = HudWorldTextItems::kMaxTextItems;
// Shared by the classification and its reference, so both search the same string.
const char kTags[] = "<PhysicsObject> <Object> <ExplosivePhysicsObject>";

// Text and sprite views that only keep what they are given.
class QuietText final : public HudTextView
{
public:
    // Answers no, so a layout pass is never asked for on this view's account, and the fixed width
    // below stands in for measured text.
    bool NeedsLayout() override { return false; }
    void UpdateLayout() override {}
    void SetScale(const XVector3f&) override {}
    void SetPosition(const XVector3f& v) override { m_v = v; }
    void SetText(const char*) override {}
    void SetColour(uint32_t) override {}
    void SetVisible(bool) override {}
    float GetScaledWidth() override { return 20.0f; }
    XVector3f m_v{0.0f, 0.0f, 0.0f};
};
class QuietSprites final : public HudSpriteView
{
public:
    void SetSpriteCount(uint32_t) override {}
    void SetVisible(bool) override {}
    void SetColour(uint32_t, uint32_t) override {}
    void SetFrame(uint32_t, uint8_t) override {}
    void SetEnabled(uint32_t, bool) override {}
    // The remainder keeps the write inside the array: with 20 texts, sprite 23 lands in entry 3.
    void SetPosition(uint32_t i, const XVector3f& v) override { m_av[i % kTexts] = v; }
    void SetSize(uint32_t, const XVector2f&) override {}
    XVector3f m_av[kTexts] = {};
};

struct Scene
{
    BenchGround ground{false};
    // Handed to the physics manager by address below, so it has to live as long as the scene does.
    AvatarDescriptor descriptor;
    SceneryMan* pScenery = nullptr;
    std::unique_ptr<HudWorldTextItems> pTexts;
    uint32_t uNow = 1000;

    Scene()
    {
        const int32_t n = 24;
        // A filled disc of radius 8 around (12, 12) in a 24 by 24 picture, row by row, with zero
        // outside. Pixel (20, 12) is in, since 8 * 8 = 64; pixel (20, 13) gives 65 and is out.
        std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
                if ((x - 12) * (x - 12) + (y - 12) * (y - 12) <= 64)
                    px[size_t(y) * size_t(n) + size_t(x)] = 0xFF808080u;
        descriptor.Compile(px.data(), n, n, 1);
        // The spawns ask for the object by this name, and the mesh name has to match the one
        // registered with the recording meshes below.
        descriptor.m_Name = "BenchBarrel";
        descriptor.m_MeshName = "BenchMesh";
        descriptor.m_Material = "Metal";
        descriptor.m_nMaxHealth = 100;
        ground.pWorld->Man().SetDescriptorSlot(0, &descriptor);
        RecordingMeshes::Get().Clear();
        RecordingMeshes::Get().m_bLogging = false;
        RecordingMeshes::Get().Add("BenchMesh", RecordingMeshResource{});
        // The mesh registry, the view factory and the gravity hook are all set up before the first
        // object is spawned.
        BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        PhysicsObject::GetHooks().GetGravity = [] { return -300.0f; };
        pScenery = QorNewTask<SceneryMan>();
        pScenery->AddRef();
        pScenery->Initialise();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        // Fills every slot of the scenery manager, one object each 60 units from x 100. The spawn
        // benchmark relies on there being no free slot left.
        for (uint32_t i = 0; i < kObjects; ++i)
        {
            uint32_t u = 0;
            pScenery->SpawnObject("BenchBarrel", 100.0f + 60.0f * float(i), 90.0f, 0.0f, -1.0f, &u);
        }
        TaskManager::SetUpdateType(kUpdateTypeNone);
        // The views have to be in place before the text items are created and loaded, so that the
        // quiet ones are used.
        HudViews::Set({[](const char*, const char*) -> std::unique_ptr<HudTextView> {
                                         return std::make_unique<QuietText>();
                                     },
                                     [](const char*, const char*) -> std::unique_ptr<HudSpriteView> {
                                         return std::make_unique<QuietSprites>();
                                     }});
        pTexts = std::make_unique<HudWorldTextItems>();
        pTexts->Load();
        for (uint32_t i = 0; i < kTexts; ++i)
            pTexts->Add({float(i) * 30.0f, 120.0f}, "42", 0xFFFFFFFFu);
        pTexts->Show(true);
    }
    // One logical step of 33 ms: the clock is set before the updates that take the same time. The
    // physics world is not stepped, so the figure covers the objects and texts and not the solver.
    void Advance()
    {
        uNow += 33;
        ground.pTaskMan->SetGameClock(uNow);
        for (uint32_t i = 0; i < kObjects; ++i)
            pScenery->GetSlot(i)->LogicalUpdate(uNow);
        // The height changes in every step, because 33 leaves 5 when divided by 7 and the
        // remainder never repeats at once.
        for (uint32_t i = 0; i < kTexts; ++i)
            pTexts->SetPosition(pTexts->GetItem(i).Handle, {float(i) * 30.0f, 120.0f + float(uNow % 7)});
        pTexts->Update(0.033f);
    }
};

Scene& TheScene()
{
    // Built on first use and never deleted, so no teardown runs at exit. The benchmarks share it,
    // and what one leaves behind the next one finds.
    static Scene* s_pScene = new Scene;
    return *s_pScene;
}

void BM_PhysicsObjectsAndWorldTexts(benchmark::State& state)
{
    Scene& s = TheScene();
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    for (auto _ : state)
        for (uint32_t n = 0; n < kSteps; ++n)
            s.Advance();
    TaskManager::SetUpdateType(kUpdateTypeNone);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}

// The reference: per step and object the gravity impulse, the moving test
// and the mesh placement turned by the object's direction into a plain
// array; per text its position stored and copied to its box and text.
void BM_PlainObjectAndTextLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    struct Placed
    {
        float x, y, z, a;
    } aMeshes[kObjects];
    XVector3f aTexts[kTexts], aBoxes[kTexts], aText[kTexts];
    // Collects the result of the moving test and is handed to DoNotOptimize at the end, or the
    // compiler could drop the test.
    uint32_t uMoving = 0;
    for (auto _ : state)
    {
        for (uint32_t n = 0; n < kSteps; ++n)
        {
            for (uint32_t i = 0; i < kObjects; ++i)
            {
                AvatarHandle& h = s.pScenery->GetSlot(i)->GetAvatar();
                PhysicsAvatar& a = h.GetAvatar();
                // Gravity times the step squared: for a mass of 1 it is -300 * 0.033 * 0.033 =
                // -0.3267. The impulse goes to the shared scene's own avatars, the ones the
                // measured benchmark updates.
                a.AddImpulse({0.0f, h.GetWork().m_fWorkMass * -300.0f * 0.033f * 0.033f});
                // Moving means faster than 0.5 or spinning by more than one degree (0.017453292
                // radians). The spin is looked at only when the speed is too low.
                uMoving += a.m_vVel.Length() > 0.5f || std::fabs(a.m_fSpin) > 0.017453292f ? 1u : 0u;
                const float c = a.m_vDir.x, sn = a.m_vDir.y;
                // The mesh sits half a unit back along the object's direction: one at (100, 90)
                // facing (1, 0) is placed at (99.5, 90).
                aMeshes[i] = {a.m_vPos.x - c * 0.5f, a.m_vPos.y - sn * 0.5f, 0.0f, a.m_fAngle};
            }
            for (uint32_t i = 0; i < kTexts; ++i)
            {
                aTexts[i] = {float(i) * 30.0f, 120.0f + float(n % 7), 0.0f};
                aBoxes[i] = aTexts[i];
                aText[i] = aTexts[i];
            }
            benchmark::DoNotOptimize(aMeshes);
            benchmark::DoNotOptimize(aBoxes);
            benchmark::DoNotOptimize(aText);
        }
    }
    benchmark::DoNotOptimize(uMoving);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}

void BM_ClassifyPhysicsObjectAvatar(benchmark::State& state)
{
    Scene& s = TheScene();
    // Slot 0 is filled by the scene's constructor and the spawn benchmark empties only the last
    // slot, so an object is there to classify.
    const AvatarHandle& h = s.pScenery->GetSlot(0)->GetAvatar();
    for (auto _ : state)
        Postmaster::ClassifyAvatar(kTags, h);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The reference: the same substring searches over both rule lists.
void BM_PlainTagSearches(benchmark::State& state)
{
    // Both lists are walked to the end with no early exit. The running total goes to
    // DoNotOptimize, which keeps the searches from being removed.
    uint32_t uHits = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < g_aClassifyRulesCount; ++i)
            uHits += std::strstr(kTags, g_aClassifyRules[i].pszTag) ? 1u : 0u;
        for (uint32_t i = 0; i < g_aWeaponRulesCount; ++i)
            uHits += std::strstr(kTags, g_aWeaponRules[i].pszTag) ? 1u : 0u;
        benchmark::DoNotOptimize(uHits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Spawning an object into a free slot and destroying it again.
void BM_SpawnPhysicsObject(benchmark::State& state)
{
    Scene& s = TheScene();
    // The scene starts with all slots taken, so the last object is destroyed first. Each iteration
    // then fills that one free slot and empties it again.
    PhysicsObject* pLast = s.pScenery->GetSlot(kObjects - 1);
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    pLast->Destroy();
    for (auto _ : state)
    {
        uint32_t u = 0;
        s.pScenery->SpawnObject("BenchBarrel", 500.0f, 300.0f, 0.0f, -1.0f, &u);
        // The spawn writes the new object's index into u, and the object is looked up through it,
        // so the lookup is part of the measured time.
        s.pScenery->GetObject(u)->Destroy();
    }
    uint32_t u = 0;
    // Puts an object back where the constructor had placed the last one, so the slots are all full
    // again for whatever uses the shared scene next.
    s.pScenery->SpawnObject("BenchBarrel", 100.0f + 60.0f * float(kObjects - 1), 90.0f, 0.0f, -1.0f, &u);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
} // namespace

BENCHMARK(BM_PhysicsObjectsAndWorldTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainObjectAndTextLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyPhysicsObjectAvatar);
BENCHMARK(BM_PlainTagSearches);
BENCHMARK(BM_SpawnPhysicsObject);
