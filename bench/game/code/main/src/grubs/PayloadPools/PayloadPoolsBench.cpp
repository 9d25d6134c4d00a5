// The payloads that stand and walk on the landscape, from the generated
// equipment data, against plain loops in the same run.
//
// Animals: one of each of the six walking animals (yak, rocket yak, skunk,
// tortoise, mole, bison), without fuses, walking a stepped landscape (stairs
// of 2.5 up and down, a tall wall at each end) for 1,000 steps of the task
// tree and the physics step, against a plain loop that makes the same
// explorer and ray calls at the same places before the same step. A first,
// untimed run of the animals records every call they make (through the
// linker's wrap of the two queries, this program only) and where each
// animal stood at each step; the reference puts each animal's body there,
// replays the calls and steps the physics. The difference is the animals'
// own logic: their state, their tweak reads and their clips.
//
// Every pool: animals, sentry guns, mines, flames, poison clouds, magnets,
// plug holes, crates and barrels in play at once on the same landscape,
// 1,000 steps of the task tree and the physics step, against the plain loop
// of the payloads' first benchmark over the same avatars (a gravity impulse
// on each before the same step). The flames and clouds join once their
// kinds have classes of their own (a kind still served by a stand-in is left
// out, and the run reports how many kinds it put in play).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "physstep/PhysStepScene.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

// The two queries the animals make, as this program's link wraps them (see
// the benchmark's CMake entry): while a record is kept each call is noted
// before it is made.
namespace
{
struct Query
{
    bool bRay = false;
    AvatarIndex_t uIdent = 0;
    XVector2f vAt{0.0f, 0.0f}; // the explored avatar's place, or the ray's start
    XVector2f vTo{0.0f, 0.0f};
    uint32_t uSensor = 0;
    uint32_t uMask = 0;
    bool bResult = false; // the ray asked for its hit
};
std::vector<Query>* g_pRecord = nullptr;
} // namespace

extern "C"
{
float __real__ZN10PhysicsMan7RayCastERK9XVector2fS2_jjP13RayCastResult(PhysicsMan* pMan, const XVector2f& vFrom,
                                                                       const XVector2f& vTo, uint32_t uSensor,
                                                                       uint32_t uMask, RayCastResult* pResult);
bool __real__ZN10PhysicsMan20ExploreAvatarInPlaceEtjj(PhysicsMan* pMan, AvatarIndex_t uIdent, uint32_t uSensor,
                                                      uint32_t uMask);

float __wrap__ZN10PhysicsMan7RayCastERK9XVector2fS2_jjP13RayCastResult(PhysicsMan* pMan, const XVector2f& vFrom,
                                                                       const XVector2f& vTo, uint32_t uSensor,
                                                                       uint32_t uMask, RayCastResult* pResult)
{
    if (g_pRecord)
    {
        Query q;
        q.bRay = true;
        q.vAt = vFrom;
        q.vTo = vTo;
        q.uSensor = uSensor;
        q.uMask = uMask;
        q.bResult = pResult != nullptr;
        g_pRecord->push_back(q);
    }
    return __real__ZN10PhysicsMan7RayCastERK9XVector2fS2_jjP13RayCastResult(pMan, vFrom, vTo, uSensor, uMask,
                                                                            pResult);
}

bool __wrap__ZN10PhysicsMan20ExploreAvatarInPlaceEtjj(PhysicsMan* pMan, AvatarIndex_t uIdent, uint32_t uSensor,
                                                      uint32_t uMask)
{
    if (g_pRecord)
    {
        Query q;
        q.uIdent = uIdent;
        q.vAt = pMan->GetAvatar(uIdent).m_vPos;
        q.uSensor = uSensor;
        q.uMask = uMask;
        g_pRecord->push_back(q);
    }
    return __real__ZN10PhysicsMan20ExploreAvatarInPlaceEtjj(pMan, uIdent, uSensor, uMask);
}
}

namespace
{
constexpr int kSteps = 1000;
constexpr float kGravity = -300.0f;
constexpr float kStep = 0.033f;
constexpr float kWaterLevel = -1000.0f;

// The classes, the generated equipment files under a scratch "scripts:"
// root and the match, once. False when the build generates no data.
bool Prepare()
{
    static const bool s_bReady = [] {
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        Script::Datum::Init();
        const std::filesystem::path equip = std::filesystem::path(QOR_BENCH_DATA_ROOT) / "commondata/Scripts/Equip";
        if (!std::filesystem::is_directory(equip))
            return false;
        static BenchRootFolder s_Root;
        for (const auto& entry : std::filesystem::directory_iterator(equip))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The crates keep the circle of their radius: this world loads
            // no physics descriptors.
            const std::string shape = "CollisionShape = \"SpanArray\";";
            if (const size_t at = text.find(shape); at != std::string::npos)
                text.replace(at, shape.size(), "CollisionShape = \"Circle\";");
            s_Root.Write("Scripts/Equip/" + entry.path().filename().string(), text);
        }
        MatchSpecBuild::Fill(2, 4, 1, 6, false);
        MatchSpec::SetRoundGravityFactor(0, kGravity);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        return true;
    }();
    return s_bReady;
}

// The stepped landscape: 768 units across, two pixels a unit. The ground
// rises from 40 in eight stairs of 2.5 (each 12 wide), falls by eight and
// rises again; a wall 200 high stands at each end.
constexpr int32_t kColumns = 1536, kRows = 768;
constexpr float kWallWidth = 16.0f;
float GroundHeight(float x)
{
    if (x < kWallWidth || x >= 768.0f - kWallWidth)
        return 200.0f;
    const int32_t nStair = static_cast<int32_t>((x - kWallWidth) / 12.0f) % 16;
    return 40.0f + 2.5f * static_cast<float>(nStair < 8 ? nStair : 16 - nStair);
}

class SteppedLand
{
public:
    SteppedLand() : m_pFactory(GetLodLandFactory())
    {
        // No visual landscape: only the collision map.
        SetLodLandFactory(nullptr);
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
        SpanArray& spans = m_pLand->GetCollisionMap();
        spans.BeginBuild(kRows);
        for (int32_t c = 0; c < kColumns; ++c)
        {
            // Rows count down from the top: the ground is every row below
            // its height.
            const float fHeight = GroundHeight(static_cast<float>(c) * 0.5f + 0.25f);
            spans.NewLine(c);
            spans.OpenSpan(static_cast<uint32_t>(kRows - 1 - static_cast<int32_t>(fHeight * 2.0f)));
            spans.CloseSpan(kRows - 1);
        }
    }
    ~SteppedLand()
    {
        m_pLand.reset();
        SetLodLandFactory(m_pFactory);
    }
    SteppedLand(const SteppedLand&) = delete;
    SteppedLand& operator=(const SteppedLand&) = delete;

private:
    LodLandFactory m_pFactory;
    std::unique_ptr<BaseLandscape> m_pLand;
};

// What a world puts in play: an item (or a standalone payload) at a place.
struct Placing
{
    int32_t nEquip = kEquip_Nothing; // the item's first payload entry, or
    int32_t nStandalone = -1;        // a standalone payload (crates, barrels)
    int32_t nKind = kPayload_None;
    float x = 0.0f;
};

// The task tree with the payload manager under its root, the explosion
// manager and the turn's statistics, over the stepped landscape; the
// payloads of the placings activated a little above the ground, facing
// right, without fuses.
struct PoolWorld
{
    TaskMan* pTaskMan = nullptr;
    std::unique_ptr<PhysStepStories> pStories;
    std::unique_ptr<PhysStepWorld> pWorld;
    std::unique_ptr<SteppedLand> pLand;
    BaseTurnStats* pStats = nullptr;
    ExplosionMan* pExplosions = nullptr;
    PayloadMan* pMan = nullptr;
    std::vector<BasePayload*> payloads;
    std::vector<int32_t> kinds; // each payload's kind
    uint32_t uKinds = 0;

    explicit PoolWorld(const std::vector<Placing>& placings)
    {
        pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        pTaskMan->SetGameClock(1000);
        pStories = std::make_unique<PhysStepStories>();
        pWorld = std::make_unique<PhysStepWorld>(PhysStepScene());
        pLand = std::make_unique<SteppedLand>();
        PhysicsHandlers_ResetSideTables();
        pStats = QorNewTask<BaseTurnStats>();
        pStats->AddRef();
        pStats->SetWaterLevel(kWaterLevel);
        pExplosions = QorNewTask<ExplosionMan>();
        pExplosions->AddRef();
        TweakCache::Reset();
        PayloadWatcherCache::Reset();
        EquipData::Load();
        pMan = QorNewTask<PayloadMan>();
        pMan->AddRef();
        pTaskMan->SetRoot(pMan);
        std::vector<uint32_t> used(kPayload_Max, 0);
        for (const Placing& p : placings)
        {
            if (used[p.nKind] >= pMan->GetPoolSize(p.nKind))
                continue;
            PayloadDrop drop;
            // The placed objects read their health, life span and drains
            // from their story.
            drop.m_StoryID = pStories->Make({{"InitialHealth", 100.0f}, {"TurnLifeSpan", 3.0f}, {"MaxDroplets", 20.0f}});
            drop.m_Time = pTaskMan->GetGameClock();
            drop.m_Position[0] = p.x;
            drop.m_Position[1] = GroundHeight(p.x) + 4.0f;
            drop.m_Facing = 1;
            drop.m_FuseTime = -1;
            Script::Datum* pDatum = nullptr;
            if (p.nStandalone >= 0)
            {
                pDatum = PayloadData::GetDatum(p.nStandalone);
                drop.m_Array = pDatum;
                drop.m_DroppedByPlane = 1;
            }
            else
                drop.m_Array = EquipData::GetDatum(p.nEquip);
            BasePayload* pPayload = pMan->GetPoolPayload(p.nKind, used[p.nKind]);
            if (XSUCCEEDED(pPayload->Activate(drop)))
            {
                uKinds += used[p.nKind] == 0 ? 1 : 0;
                ++used[p.nKind];
                payloads.push_back(pPayload);
                kinds.push_back(p.nKind);
            }
            if (pDatum)
                pDatum->Release();
        }
    }
    ~PoolWorld()
    {
        pTaskMan->RemoveChildren(pMan);
        pMan->Shutdown();
        pTaskMan->SetRoot(nullptr);
        pMan->Release();
        pExplosions->Release();
        pStats->Release();
        pLand.reset();
        pWorld.reset();
        pStories.reset();
        pTaskMan->Reset();
        pTaskMan->Release();
        EquipData::Release();
        TweakCache::Release();
        PayloadWatcherCache::Release();
    }
    PoolWorld(const PoolWorld&) = delete;
    PoolWorld& operator=(const PoolWorld&) = delete;

    void Step()
    {
        pWorld->Man().LogicalUpdate(pTaskMan->GetGameClock());
        pTaskMan->LogicalUpdate(0);
        pTaskMan->SetGameClock(pTaskMan->GetGameClock() + 33);
    }
    uint32_t CountInPlay() const
    {
        uint32_t n = 0;
        for (const BasePayload* p : payloads)
            n += p->IsInPlay() ? 1 : 0;
        return n;
    }
};

// The thread's processor time in ms: the machine is shared, and a wall
// clock would count the time other programs took the core.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The animals ------------------------------------------------------------------

// Spread over the stairs, each well clear of the walls and of the others.
const std::vector<Placing> kAnimals = {
    {kEquip_Yak, -1, kPayload_Yak, 60.0f},           {kEquip_RocketYak, -1, kPayload_RocketYak, 170.0f},
    {kEquip_Skunk, -1, kPayload_Skunk, 280.0f},      {kEquip_Tortoise, -1, kPayload_Tortoise, 390.0f},
    {kEquip_Mole, -1, kPayload_Mole, 500.0f},        {kEquip_RagingBison, -1, kPayload_RagingBison, 610.0f}};

// One recorded run: the calls of each step and where each animal's body was
// as the step began.
struct AnimalRecord
{
    std::vector<Query> queries;
    std::vector<size_t> stepStart; // index of each step's first call
    std::vector<XVector2f> places; // kSteps x animals
    std::vector<uint8_t> inPlay;   // kSteps x animals
    uint32_t uInPlay = 0;
};

AnimalRecord RecordAnimals()
{
    AnimalRecord r;
    PoolWorld w(kAnimals);
    g_pRecord = &r.queries;
    for (int s = 0; s < kSteps; ++s)
    {
        for (BasePayload* p : w.payloads)
        {
            const bool bIn = p->IsInPlay() && p->GetAvatar().IsValid();
            r.places.push_back(bIn ? p->GetAvatar().GetAvatar().m_vPos : XVector2f{0.0f, 0.0f});
            r.inPlay.push_back(bIn ? 1 : 0);
        }
        r.stepStart.push_back(r.queries.size());
        w.Step();
    }
    r.stepStart.push_back(r.queries.size());
    g_pRecord = nullptr;
    r.uInPlay = w.CountInPlay();
    return r;
}

double g_dAnimalReferenceMs = 0.0;

void BM_AnimalsPlainLoopReference(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("this build generates no data root");
        return;
    }
    const AnimalRecord record = RecordAnimals();
    double dMs = 0.0;
    for (auto _ : state)
    {
        PoolWorld w(kAnimals);
        PhysicsMan& man = w.pWorld->Man();
        const size_t nAnimals = w.payloads.size();
        RayCastResult hit;
        float fSum = 0.0f;
        uint32_t uBlocked = 0;
        const double t0 = CpuMs();
        for (int s = 0; s < kSteps; ++s)
        {
            for (size_t a = 0; a < nAnimals; ++a)
            {
                AvatarHandle& h = w.payloads[a]->GetAvatar();
                if (!h.IsValid())
                    continue;
                // An animal that left play leaves the step with it.
                if (!record.inPlay[static_cast<size_t>(s) * nAnimals + a])
                {
                    h.Disable();
                    continue;
                }
                PhysicsAvatar& body = h.GetAvatar();
                body.m_vPos = body.m_vNewPos = record.places[static_cast<size_t>(s) * nAnimals + a];
                man.UpdateBroadphase(h.GetIdent());
            }
            for (size_t i = record.stepStart[static_cast<size_t>(s)]; i < record.stepStart[static_cast<size_t>(s) + 1];
                 ++i)
            {
                const Query& q = record.queries[i];
                if (q.bRay)
                {
                    fSum += man.RayCast(q.vAt, q.vTo, q.uSensor, q.uMask, q.bResult ? &hit : nullptr);
                    continue;
                }
                // An explorer call at a trial place moves the body there
                // and back, as the walk does.
                PhysicsAvatar& body = man.GetAvatar(q.uIdent);
                const XVector2f vPos = body.m_vPos, vNew = body.m_vNewPos;
                const bool bMove = vPos.x != q.vAt.x || vPos.y != q.vAt.y;
                if (bMove)
                {
                    body.m_vPos = body.m_vNewPos = q.vAt;
                    man.UpdateBroadphase(q.uIdent);
                }
                uBlocked += man.ExploreAvatarInPlace(q.uIdent, q.uSensor, q.uMask) ? 1 : 0;
                if (bMove)
                {
                    body.m_vPos = vPos;
                    body.m_vNewPos = vNew;
                    man.UpdateBroadphase(q.uIdent);
                }
            }
            man.LogicalUpdate(w.pTaskMan->GetGameClock());
            w.pTaskMan->SetGameClock(w.pTaskMan->GetGameClock() + 33);
        }
        const double dStepMs = CpuMs() - t0;
        dMs += dStepMs;
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(fSum);
        benchmark::DoNotOptimize(uBlocked);
    }
    g_dAnimalReferenceMs = dMs / static_cast<double>(state.iterations());
    // The calls replayed, beside the animals' run.
    state.counters["queries"] = static_cast<double>(record.queries.size());
    state.counters["ms"] = g_dAnimalReferenceMs;
}

void BM_AnimalsWalking(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("this build generates no data root");
        return;
    }
    double dMs = 0.0;
    uint32_t uInPlay = 0;
    size_t nAnimals = 0;
    for (auto _ : state)
    {
        PoolWorld w(kAnimals);
        nAnimals = w.payloads.size();
        const double t0 = CpuMs();
        for (int s = 0; s < kSteps; ++s)
            w.Step();
        const double dStepMs = CpuMs() - t0;
        dMs += dStepMs;
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(w.pWorld->Man().HashState());
        uInPlay = w.CountInPlay();
    }
    dMs /= static_cast<double>(state.iterations());
    state.counters["animals"] = static_cast<double>(nAnimals);
    // Still walking at the end: none fell off or went up.
    state.counters["in_play"] = uInPlay;
    state.counters["us_per_step"] = dMs * 1000.0 / kSteps;
    state.counters["ms"] = dMs;
    state.counters["ratio"] = g_dAnimalReferenceMs > 0.0 ? dMs / g_dAnimalReferenceMs : 0.0;
}

// Every pool -------------------------------------------------------------------

// Up to its pool of each kind (each animal's pool holds one), eight sentry
// guns, sixteen mines, eight flames, clouds, magnets, plug holes and barrels,
// four crates of each sort, in a row across the stairs, 6 apart.
std::vector<Placing> EveryPool()
{
    struct Kind
    {
        int32_t nEquip, nStandalone, nKind, nCount;
    };
    const Kind kKinds[] = {
        {kEquip_Yak, -1, kPayload_Yak, 4},
        {kEquip_RocketYak, -1, kPayload_RocketYak, 4},
        {kEquip_Skunk, -1, kPayload_Skunk, 4},
        {kEquip_Tortoise, -1, kPayload_Tortoise, 4},
        {kEquip_Mole, -1, kPayload_Mole, 4},
        {kEquip_RagingBison, -1, kPayload_RagingBison, 4},
        {kEquip_SentryGun, -1, kPayload_SentryGun, 8},
        {kEquip_Mine, -1, kPayload_Mine, 16},
        // The flames and the poison clouds: left out while their kinds are
        // served by stand-ins.
        {kEquip_FlameThrower, -1, kPayload_FlameThrower, 8},
        {kEquip_PoisonGun, -1, kPayload_Poison, 8},
        {kEquip_Electromagnet, -1, kPayload_Electromagnet, 8},
        {kEquip_PlugHole, -1, kPayload_PlugHole, 8},
        {kEquip_Nothing, kSP_HealthCrate, kPayload_HealthCrate, 4},
        {kEquip_Nothing, kSP_WeaponCrate, kPayload_WeaponCrate, 4},
        {kEquip_Nothing, kSP_UtilityCrate, kPayload_UtilityCrate, 4},
        {kEquip_Nothing, kSP_CoinCrate, kPayload_CoinCrate, 4},
        {kEquip_Nothing, kSP_Barrel, kPayload_Barrel, 8},
    };
    std::vector<Placing> placings;
    float x = 30.0f;
    for (const Kind& k : kKinds)
        for (int32_t i = 0; i < k.nCount; ++i, x += 6.0f)
            placings.push_back({k.nEquip, k.nStandalone, k.nKind, x});
    return placings;
}

double g_dPoolsReferenceMs = 0.0;

void BM_EveryPoolPlainLoopReference(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("this build generates no data root");
        return;
    }
    const std::vector<Placing> placings = EveryPool();
    double dMs = 0.0;
    for (auto _ : state)
    {
        PoolWorld w(placings);
        PhysicsMan& man = w.pWorld->Man();
        const float fGravity = kGravity * kStep * kStep;
        const double t0 = CpuMs();
        for (int s = 0; s < kSteps; ++s)
        {
            for (BasePayload* p : w.payloads)
            {
                AvatarHandle& h = p->GetAvatar();
                if (h.IsValid())
                    h.GetAvatar().AddImpulse({0.0f, fGravity * h.GetWork().m_fWorkMass});
            }
            man.LogicalUpdate(w.pTaskMan->GetGameClock());
            w.pTaskMan->SetGameClock(w.pTaskMan->GetGameClock() + 33);
        }
        const double dStepMs = CpuMs() - t0;
        dMs += dStepMs;
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(man.HashState());
    }
    g_dPoolsReferenceMs = dMs / static_cast<double>(state.iterations());
    state.counters["us_per_step"] = g_dPoolsReferenceMs * 1000.0 / kSteps;
    state.counters["ms"] = g_dPoolsReferenceMs;
}

void BM_EveryPool(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("this build generates no data root");
        return;
    }
    const std::vector<Placing> placings = EveryPool();
    double dMs = 0.0;
    uint32_t uInPlay = 0, uKinds = 0;
    size_t nPayloads = 0;
    for (auto _ : state)
    {
        PoolWorld w(placings);
        nPayloads = w.payloads.size();
        uKinds = w.uKinds;
        const double t0 = CpuMs();
        for (int s = 0; s < kSteps; ++s)
            w.Step();
        const double dStepMs = CpuMs() - t0;
        dMs += dStepMs;
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(w.pWorld->Man().HashState());
        uInPlay = w.CountInPlay();
    }
    dMs /= static_cast<double>(state.iterations());
    // The kinds and payloads put in play, and those still in play at the end.
    state.counters["kinds"] = uKinds;
    state.counters["payloads"] = static_cast<double>(nPayloads);
    state.counters["in_play"] = uInPlay;
    state.counters["us_per_step"] = dMs * 1000.0 / kSteps;
    state.counters["ms"] = dMs;
    state.counters["ratio"] = g_dPoolsReferenceMs > 0.0 ? dMs / g_dPoolsReferenceMs : 0.0;
}
} // namespace

BENCHMARK(BM_AnimalsPlainLoopReference)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimalsWalking)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryPoolPlainLoopReference)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryPool)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
