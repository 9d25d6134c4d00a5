// The pixel shape tests against references in the same run: the circle and
// descriptor tests over a layered landscape against a plain per-pixel loop
// over the same disc or image on a dense bitmap; a fast small circle swept
// through landscape and objects (tests per pair, the sub-step cap); and a
// step's 39 blasts over 100 avatars against the same number of story
// writes alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "physstep/PhysStepScene.h"

namespace
{
// LayeredWorld builds one striped landscape twice, as spans for the engine and as a byte bitmap
// for the plain loops, and places circles and disc images in a physics world over it. Sizes here
// are in landscape samples, and the scale of 0.5 makes one sample half a world unit, so the area
// is 768 by 384 units. The shape benchmarks ask the manager for a pair test and run it on avatars
// at rest, while the sweep runs whole updates. The blast benchmarks count stories as items, which
// makes their rates comparable.
constexpr int32_t kW = 1536, kH = 768;

// Land in bands 8 rows thick with 8-row gaps, from row 100 down: about 40
// spans a column; the same land also as a dense bitmap.
struct LayeredWorld
{
    LodLandFactory pFactory;
    std::unique_ptr<BaseLandscape> pLand;
    std::unique_ptr<PhysStepWorld> pWorld;
    std::vector<uint8_t> bitmap;
    std::vector<std::unique_ptr<AvatarHandle>> owned;
    std::vector<std::unique_ptr<AvatarDescriptor>> descriptors;

    LayeredWorld()
    {
        // The factory is a global setting, so it is kept here and put back by the destructor. It
        // is cleared before the landscape is made, so BaseLandscape is built with none set.
        pFactory = GetLodLandFactory();
        SetLodLandFactory(nullptr);
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        SpanArray& s = pLand->GetCollisionMap();
        s.BeginBuild(kH);
        bitmap.assign(size_t(kW) * kH, 0);
        for (int32_t x = 0; x < kW; ++x)
        {
            s.NewLine(x);
            // Both ends of a band are inclusive: rows 100 to 107, then 116 to 123. The bound
            // admits only whole bands, so the last is 756 to 763 and a column holds 42 spans. The
            // inner loop must fill exactly the same rows, or the two landscapes would differ.
            for (int32_t r = 100; r + 7 < kH; r += 16)
            {
                s.OpenSpan(uint32_t(r));
                s.CloseSpan(uint32_t(r + 7));
                for (int32_t k = r; k <= r + 7; ++k)
                    bitmap[size_t(k) * kW + size_t(x)] = 1;
            }
        }
        pWorld = std::make_unique<PhysStepWorld>(PhysStepScene());
    }
    // Order matters: the avatars go first while the manager still exists, then the world, then the
    // landscape it was built over, and the old factory returns last. The descriptors are members,
    // so they are freed only after this body has run.
    ~LayeredWorld()
    {
        for (auto& h : owned)
            if (h->IsOwner())
                h->Destroy();
        pWorld.reset();
        pLand.reset();
        SetLodLandFactory(pFactory);
    }
    PhysicsMan& Man() { return pWorld->Man(); }
    AvatarIndex_t Land() { return Man().GetLandscapeAvatar().GetIdent(); }
    AvatarIndex_t Circle(float x, float y, float r)
    {
        return pWorld->AddBody({false, x, y, r, r, 1.0f, 0.1f, 0.5f, 0.0f, 0.0f});
    }
    // A disc image of the radius (in samples), as a descriptor avatar.
    AvatarIndex_t Disc(float x, float y, int32_t nRadius)
    {
        // The side leaves a margin around the disc and is capped at 256. Radius 5 gives 12, with
        // its centre at 6 and the disc on 1 to 11. Radius 127 gives exactly 256, and a larger disc
        // would be clipped.
        const int32_t n = 2 * nRadius + 2 > 256 ? 256 : 2 * nRadius + 2;
        std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
        for (int32_t v = 0; v < n; ++v)
            for (int32_t u = 0; u < n; ++u)
                if ((u - n / 2) * (u - n / 2) + (v - n / 2) * (v - n / 2) <= nRadius * nRadius)
                    px[size_t(v) * size_t(n) + size_t(u)] = 0xFF000000u;
        auto d = std::make_unique<AvatarDescriptor>();
        d->Compile(px.data(), n, n, 1);
        d->m_Name = "Disc" + std::to_string(descriptors.size());
        // The compiled radius is in image samples, and 0.5 turns it into world units like the
        // landscape scale.
        d->m_fRadius = std::sqrt(d->m_fMaxRadiusSquared) * 0.5f;
        d->m_bValid = true;
        // The slot takes a raw pointer, so descriptors has to keep the object alive. Name and slot
        // both use the count before the push_back below, which keeps them unique within this
        // world. The slot must be filled before SetDescriptor looks the name up.
        Man().SetDescriptorSlot(uint32_t(descriptors.size()), d.get());
        owned.push_back(std::make_unique<AvatarHandle>());
        AvatarHandle& h = *owned.back();
        h.Create(kAS_Descriptor, -1);
        h.Enable();
        h.SetDescriptor(d->m_Name.c_str());
        h.SetPosition({x, y});
        descriptors.push_back(std::move(d));
        return h.GetIdent();
    }
};

// The reference: every pixel of the disc looked up in the dense bitmap.
int32_t PixelDisc(const std::vector<uint8_t>& bitmap, int32_t cx, int32_t cy, int32_t r)
{
    int32_t n = 0;
    // The range tests come before the lookup, so pixels outside the bitmap are skipped. At centre
    // (768, 384) with radius 5 the disc covers rows 379 to 389. The gap is 380 to 387, so only row
    // 379 with 1 pixel, row 388 with 7 and row 389 with 1 count, giving 9.
    for (int32_t y = cy - r; y <= cy + r; ++y)
        for (int32_t x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 && x < kW && y < kH)
                n += bitmap[size_t(y) * kW + size_t(x)];
    return n;
}

void BM_CircleLandTest(benchmark::State& state)
{
    LayeredWorld w;
    const int32_t r = int32_t(state.range(0));
    // The argument is a radius in samples, halved for world units. The point (384, 192) is sample
    // (768, 384), the centre the reference uses.
    const AvatarIndex_t c = w.Circle(384.0f, 192.0f, float(r) * 0.5f);
    int32_t nHits = 0;
    for (auto _ : state)
    {
        // The pair is set again in each iteration, so choosing the test is part of the measured
        // time.
        PhysicsPairTest t = w.Man().SetPair(c, w.Land());
        nHits += w.Man().TestOnce(t) ? 1 : 0;
    }
    benchmark::DoNotOptimize(nHits);
}

void BM_CircleLandReference(benchmark::State& state)
{
    LayeredWorld w;
    const int32_t r = int32_t(state.range(0));
    int32_t n = 0;
    for (auto _ : state)
        n += PixelDisc(w.bitmap, 768, 384, r);
    benchmark::DoNotOptimize(n);
}

void BM_DescriptorLandTest(benchmark::State& state)
{
    LayeredWorld w;
    const int32_t r = int32_t(state.range(0));
    const AvatarIndex_t d = w.Disc(384.0f, 192.0f, r);
    int32_t nHits = 0;
    for (auto _ : state)
    {
        PhysicsPairTest t = w.Man().SetPair(d, w.Land());
        nHits += w.Man().TestOnce(t) ? 1 : 0;
    }
    benchmark::DoNotOptimize(nHits);
}

// The reference: every sample of the image turned by the angle and looked
// up in the dense bitmap.
void BM_DescriptorLandReference(benchmark::State& state)
{
    LayeredWorld w;
    const int32_t r = int32_t(state.range(0));
    const int32_t n = 2 * r + 2 > 256 ? 256 : 2 * r + 2;
    std::vector<uint8_t> image(size_t(n) * size_t(n), 0);
    for (int32_t v = 0; v < n; ++v)
        for (int32_t u = 0; u < n; ++u)
            image[size_t(v) * size_t(n) + size_t(u)] = (u - n / 2) * (u - n / 2) + (v - n / 2) * (v - n / 2) <= r * r;
    // The angle is fixed, so sine and cosine are worked out once and the timed loop holds only the
    // turning and the lookups.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    int32_t nHits = 0;
    for (auto _ : state)
    {
        for (int32_t v = 0; v < n; ++v)
            for (int32_t u = 0; u < n; ++u)
            {
                if (!image[size_t(v) * size_t(n) + size_t(u)])
                    continue;
                const float fu = float(u - n / 2), fv = float(v - n / 2);
                // Offsets are taken from the image centre, turned by 0.3 radians and cut toward
                // zero to whole samples. The vertical part is subtracted because bitmap rows run
                // opposite to the image's v here.
                const int32_t x = 768 + int32_t(fu * c - fv * s), y = 384 - int32_t(fu * s + fv * c);
                if (x >= 0 && y >= 0 && x < kW && y < kH)
                    nHits += w.bitmap[size_t(y) * kW + size_t(x)];
            }
    }
    benchmark::DoNotOptimize(nHits);
}

// A circle of radius 2 at 80 units a step through the layers, with a row of
// circles and barrels in its path.
void BM_SweptFastCircle(benchmark::State& state)
{
    LayeredWorld w;
    for (int i = 0; i < 20; ++i)
    {
        // Discs and circles alternate every 30 units from x 50 to 620. A disc of 10 samples has a
        // radius of 5 units, near the circles' 4. They are made immovable so that hits in one
        // iteration do not clear the path for the next.
        const AvatarIndex_t u = i % 2 ? w.Circle(50.0f + float(i) * 30.0f, 340.0f, 4.0f) : w.Disc(50.0f + float(i) * 30.0f, 340.0f, 10);
        w.Man().GetAvatar(u).MakeImmovable();
    }
    const AvatarIndex_t fast = w.Circle(20.0f, 360.0f, 2.0f);
    w.Man().GetWork(fast).m_uMaskA = 0xFFFFFFFFu;
    uint32_t uPairs = 0, uTests = 0, uCapped = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PhysicsAvatar& a = w.Man().GetAvatar(fast);
        // Both positions are reset, so no motion from the last iteration is left to sweep. By
        // velocity alone the circle goes from (20, 360) to (100, 320) and crosses the row at y 340
        // near x 60. The reset is kept out of the timing.
        a.m_vPos = a.m_vNewPos = {20.0f, 360.0f};
        a.SetVelocity({80.0f, -40.0f});
        // The manager's counters are zeroed before each update and added to the local totals after
        // it, so every iteration counts once.
        w.Man().m_uSweptPairs = w.Man().m_uSweptTests = w.Man().m_uSweptCapped = 0;
        state.ResumeTiming();
        w.Man().LogicalUpdate(0);
        uPairs += w.Man().m_uSweptPairs;
        uTests += w.Man().m_uSweptTests;
        uCapped += w.Man().m_uSweptCapped;
    }
    // A ratio, so it does not grow with the run, and it is 0 when no pair was swept. capped_pairs
    // is a plain total and does grow with the iteration count.
    state.counters["tests_per_pair"] = uPairs ? double(uTests) / double(uPairs) : 0.0;
    state.counters["capped_pairs"] = double(uCapped);
}

// 39 blasts in one step, each reaching 100 avatars with entities.
void BM_Blasts(benchmark::State& state)
{
    LayeredWorld w;
    PhysStepStories stories;
    std::vector<PhysicalEntity*> entities;
    for (int i = 0; i < 100; ++i)
    {
        PhysicalEntity* p = new PhysicalEntity();
        p->AddRef();
        p->CreateAvatar(kAS_Circle);
        p->GetAvatar().Enable();
        p->GetAvatar().SetRadius(2.0f);
        p->GetAvatar().SetMass(1.0f);
        // A ten by ten grid 4 units apart, so circles of radius 2 just touch. Its centre is (318,
        // 378), where the blasts go off.
        p->GetAvatar().SetPosition({300.0f + float(i % 10) * 4.0f, 360.0f + float(i / 10) * 4.0f});
        entities.push_back(p);
    }
    uint64_t nStories = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 39; ++k)
        {
            const StoryId id = stories.Make({{"Exp-Range", 100.0f}});
            // The farthest avatar is about 27 units from any of the three blast points, well
            // within the range of 100. That is why 39 * 100 stories are counted per iteration.
            w.Man().ApplyExplosion({318.0f + float(k % 3), 378.0f}, id);
            stories.Release(id);
        }
        nStories += 39 * 100;
    }
    state.SetItemsProcessed(int64_t(nStories));
    for (PhysicalEntity* p : entities)
    {
        // The avatar is destroyed before the reference taken by AddRef is given back, and both
        // happen while the world still exists.
        p->GetAvatar().Destroy();
        p->Release();
    }
}

// The reference: the same number of stories written alone.
void BM_BlastStoryWrites(benchmark::State& state)
{
    PhysStepStories stories;
    uint64_t nStories = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 39 * 100; ++k)
        {
            StoryHelper* p = stories.GetHelper();
            stories.Open(p, ~0u);
            stories.AddValue(p, "Shock-Range", 3.0f);
            stories.AddValue(p, "Push-Range", 3.0f);
            stories.AddValue(p, "Push-Delta-x", 0.6f);
            stories.AddValue(p, "Push-Delta-y", 0.8f);
            stories.AddValue(p, "Torque", 0.0f);
            // Each story is released as soon as it is closed, so stories do not pile up over the
            // run.
            stories.Release(stories.Close(p));
        }
        nStories += 39 * 100;
    }
    state.SetItemsProcessed(int64_t(nStories));
}
} // namespace

// The radii must match between a test and its reference. Even the largest, 299, covers rows 85 to
// 683, so no pixel falls outside the bitmap.
BENCHMARK(BM_CircleLandTest)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Arg(299)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CircleLandReference)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Arg(299)->Unit(benchmark::kMicrosecond);
// The descriptor radii stop at 127, the largest whose image fits the 256 cap whole.
BENCHMARK(BM_DescriptorLandTest)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Arg(127)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DescriptorLandReference)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Arg(127)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweptFastCircle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blasts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlastStoryWrites)->Unit(benchmark::kMillisecond);
