// One step of 100,000 live point particles through the common modules
// (gravity, positional and rotational drag, wind, size over life from its
// cached samples), against a plain structure-of-arrays loop doing the same
// arithmetic: what the module calls and the pool's layout cost. The same
// step for geometry particles (quaternion rotations), and a churn of short
// lives in both families: emission, death and the pool's compaction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "anim/XAnimData.h"
#include "particles/XPfxEmitterGeom.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"

namespace
{
// Sizes the pools, both fills and the plain loop alike, and turns iterations into items processed,
// so the three step benchmarks report particles per second over equal work.
constexpr uint32_t kParticles = 100000;
constexpr float kStep = 0.033f;

// Returns the object with one reference owned by the caller, who must release it or hand it to
// Add.
template <class T>
T* New()
{
    T* p = QorCreateInstance<T>();
    p->AddRef();
    return p;
}

// Takes over the reference that New gave: the list gets the module, then the caller's reference is
// dropped. Fields such as the gravity floor are therefore set before the call, and the pointer is
// not used afterwards.
void Add(XPfxEmitter* pEmitter, XPfxModule* pModule)
{
    QorMFAppendRef(pEmitter, &XPfxEmitter::m_Modules, pModule);
    pModule->Release();
}

// Fills the pool with live particles that age so slowly none dies.
void Fill(XPfxEmitter* e)
{
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        // Spreads the particles over 97 slightly different starting states; particle 100 gets 100
        // % 97 = 3, so f is 0.03.
        const float f = static_cast<float>(i % 97) * 0.01f;
        // The fourth component is the age as a fraction of life, and the fourth component of the
        // velocity is the rate at which it grows.
        e->m_pPos[i] = {f, 100.0f + f, -f, 0.3f};
        e->m_pVel[i] = {1.0f - f, 2.0f, f, 1e-7f};
        e->m_pRotVel[i] = {0.5f, f, 0.25f, 0.0f};
        e->m_pScaleVel[i] = {1.0f, 1.0f, 1.0f, 0.0f};
        e->m_pScale[i] = {1.0f, 1.0f, 1.0f, 0.0f};
        e->m_pRot[i] = {};
        // Ids run from 1 to kParticles, so they are distinct and none is zero.
        e->m_pIds[i] = i + 1;
    }
    // This is an index, not a count: 100,000 live particles give 99,999.
    e->m_nLastActiveParticle = static_cast<int32_t>(kParticles) - 1;
}

void BM_EmitterStep(benchmark::State& state)
{
    QorStartEngineOnce();
    XPfxEmitter* e = New<XPfxEmitter>();
    // Set before the effect is reset and bound; Fill later writes this many entries straight into
    // the pool's arrays.
    e->m_uMaxParticles = kParticles;
    XPfxGravityModule* pGravity = New<XPfxGravityModule>();
    // The particles start at a height of about 100, so a floor this far down plays no part in the
    // run.
    pGravity->m_fFloor = -1.0e30f;
    Add(e, pGravity);
    Add(e, New<XPfxDragModule>());
    Add(e, New<XPfxWindModule>());
    Add(e, New<XPfxSizeLifeModule>());
    XPfxEffect* pEffect = New<XPfxEffect>();
    QorMFAppendRef(pEffect, &XPfxEffect::m_Emitters, e);
    pEffect->Reset();
    pEffect->ApplyPosition();
    pEffect->BindEmitters();
    // Filling comes after reset and binding because it writes the pool and its live range by hand.
    // No emission module is attached, so these are the only particles.
    Fill(e);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kStep;
        // Update takes the running time, not the step length. Calling it on the emitter leaves the
        // effect's own update out of the measurement.
        e->Update(t);
        benchmark::DoNotOptimize(e->m_pPos[kParticles - 1].y);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    e->Release();
    pEffect->Release();
}
BENCHMARK(BM_EmitterStep)->Unit(benchmark::kMicrosecond);

// A separate overload is needed because the module list is a member of a different emitter class;
// ownership passes as in the other Add.
void Add(XPfxEmitterGeom* pEmitter, XPfxModule* pModule)
{
    QorMFAppendRef(pEmitter, &XPfxEmitterGeom::m_Modules, pModule);
    pModule->Release();
}

void FillGeom(XPfxEmitterGeom* e)
{
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        const float f = static_cast<float>(i % 97) * 0.01f;
        e->m_pPos[i] = {f, 100.0f + f, -f, 0.3f};
        e->m_pVel[i] = {1.0f - f, 2.0f, f, 1e-7f};
        // A quaternion in x, y, z, w order: 0.0998 and 0.995 are the sine and cosine of 0.1, which
        // makes a turn of 0.2 radians about y.
        e->m_pRotVel[i] = {0.0f, 0.0998f, 0.0f, 0.995f};
        e->m_pScaleVel[i] = {1.0f, 1.0f, 1.0f, 0.0f};
        e->m_pScale[i] = {1.0f, 1.0f, 1.0f, 0.0f};
        // The identity rotation; the all-zero value used for point particles would not be a valid
        // rotation here.
        e->m_pRot[i] = {0.0f, 0.0f, 0.0f, 1.0f};
        e->m_pIds[i] = i + 1;
    }
    e->m_nLastActiveParticle = static_cast<int32_t>(kParticles) - 1;
}

void BM_GeomEmitterStep(benchmark::State& state)
{
    QorStartEngineOnce();
    XPfxEmitterGeom* e = New<XPfxEmitterGeom>();
    e->m_uMaxParticles = kParticles;
    XPfxGravityModule* pGravity = New<XPfxGravityModule>();
    pGravity->m_fFloor = -1.0e30f;
    Add(e, pGravity);
    Add(e, New<XPfxDragModule>());
    Add(e, New<XPfxWindModule>());
    Add(e, New<XPfxSizeLifeModule>());
    XPfxParticleEffect* pEffect = New<XPfxParticleEffect>();
    QorMFAppendRef(pEffect, &XPfxParticleEffect::m_Emitters, e);
    pEffect->Reset();
    pEffect->ApplyTransform();
    pEffect->BindEmitters();
    FillGeom(e);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kStep;
        e->Update(t);
        benchmark::DoNotOptimize(e->m_pPos[kParticles - 1].y);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    e->Release();
    pEffect->Release();
}
BENCHMARK(BM_GeomEmitterStep)->Unit(benchmark::kMicrosecond);

// A channel holding one value for all time.
XAnimChannel* Constant(float fValue)
{
    XAnimChannel* pChannel = New<XAnimChannel>();
    pChannel->m_ePreInfinity = kInfinityConstant;
    pChannel->m_ePostInfinity = kInfinityConstant;
    pChannel->m_bIsLinear = true;
    // Room for one key of six floats, with fValue second. The constant infinity modes extend that
    // value to times before and after the key.
    float* p = QorMFGetWritableData<float>(pChannel, &XAnimChannel::m_KeyArray, nullptr, 6);
    const float a[6] = {0.0f, fValue, 1.0f, 0.0f, 1.0f, 0.0f};
    std::copy(a, a + 6, p);
    return pChannel;
}

// An emission of 20,000 particles a second living 0.1 to 0.3 s.
XPfxBasicEmission* NewChurnEmission()
{
    XPfxBasicEmission* pEmission = New<XPfxBasicEmission>();
    // At 20,000 births a second and at most 0.3 s of life, about 6,000 particles are alive at
    // once, which fits the churn pools of 10,000.
    pEmission->m_fMinLifeSpan = 0.1f;
    pEmission->m_fMaxLifeSpan = 0.3f;
    XAnimChannel* pRate = Constant(20000.0f);
    XAnimChannel* pLow = Constant(1.0f);
    XAnimChannel* pHigh = Constant(3.0f);
    pEmission->m_pEmissionRateCurve.Set(pRate);
    pEmission->m_pMinVelocityCurve.Set(pLow);
    pEmission->m_pMaxVelocityCurve.Set(pHigh);
    // Only the local references end here; the emission's curves keep the channels.
    pRate->Release();
    pLow->Release();
    pHigh->Release();
    return pEmission;
}

// Effect steps of 1/60 s with particles born and dying in every step.
void BM_EmitterChurn(benchmark::State& state)
{
    QorStartEngineOnce();
    XPfxEmitter* e = New<XPfxEmitter>();
    e->m_uMaxParticles = 10000;
    XPfxBasicEmission* pEmission = NewChurnEmission();
    e->m_pEmissionModule.Set(pEmission);
    pEmission->Release();
    Add(e, New<XPfxDragModule>());
    XPfxEffect* pEffect = New<XPfxEffect>();
    QorMFAppendRef(pEffect, &XPfxEffect::m_Emitters, e);
    pEffect->Reset();
    pEffect->ApplyPosition();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        // The whole effect is updated, so emission is timed too. The pool starts empty and takes
        // about 0.3 s, or 18 steps, to reach its steady population.
        pEffect->Update(t);
        benchmark::DoNotOptimize(e->m_nLastActiveParticle);
    }
    e->Release();
    pEffect->Release();
}
BENCHMARK(BM_EmitterChurn)->Unit(benchmark::kMicrosecond);

void BM_GeomEmitterChurn(benchmark::State& state)
{
    QorStartEngineOnce();
    XPfxEmitterGeom* e = New<XPfxEmitterGeom>();
    e->m_uMaxParticles = 10000;
    XPfxBasicEmission* pEmission = NewChurnEmission();
    // The geometry emitter keeps a list of emission modules, where the point emitter has a single
    // slot.
    QorMFAppendRef(e, &XPfxEmitterGeom::m_EmissionModules, pEmission);
    pEmission->Release();
    Add(e, New<XPfxDragModule>());
    XPfxParticleEffect* pEffect = New<XPfxParticleEffect>();
    QorMFAppendRef(pEffect, &XPfxParticleEffect::m_Emitters, e);
    pEffect->Reset();
    pEffect->ApplyTransform();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        pEffect->Update(t);
        benchmark::DoNotOptimize(e->m_nLastActiveParticle);
    }
    e->Release();
    pEffect->Release();
}
BENCHMARK(BM_GeomEmitterChurn)->Unit(benchmark::kMicrosecond);

// The same arithmetic over plain arrays.
void BM_PlainStructureOfArrays(benchmark::State& state)
{
    // Starting values match those written by Fill, with one array per component.
    std::vector<float> px(kParticles), py(kParticles), pz(kParticles), pw(kParticles, 0.3f);
    std::vector<float> vx(kParticles), vy(kParticles, 2.0f), vz(kParticles), vw(kParticles, 1e-7f);
    std::vector<float> rx(kParticles), ry(kParticles), rz(kParticles), wx(kParticles, 0.5f), wy(kParticles),
        wz(kParticles, 0.25f);
    std::vector<float> sx(kParticles, 1.0f), sy(kParticles, 1.0f), sz(kParticles, 1.0f), bx(kParticles, 1.0f),
        by(kParticles, 1.0f), bz(kParticles, 1.0f);
    // 101 samples bound 100 intervals, so reading n + 1 stays in range when n is 99.
    std::vector<float> cache(101, 1.0f);
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        const float f = static_cast<float>(i % 97) * 0.01f;
        px[i] = f;
        py[i] = 100.0f + f;
        pz[i] = -f;
        vx[i] = 1.0f - f;
        vz[i] = f;
        wy[i] = f;
    }
    const float g = -0.9f, drag = 0.2f, rdrag = 0.2f, windX = 0.1f * 0.75f, windZ = 0.1f * 0.75f;
    for (auto _ : state)
    {
        const float dt = kStep;
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            const float x = 100.0f * pw[i];
            // An age of 0.3 gives x = 30 and sample 30. At age 1.0 the cap holds n at 99 and fr
            // becomes 1, which yields the last sample.
            const int n = std::min(static_cast<int>(x), 99);
            const float fr = x - static_cast<float>(n);
            const float s = (1.0f - fr) * cache[n] + fr * cache[n + 1];
            // Scales from the base size, so the factor does not compound from step to step.
            sx[i] = bx[i] * s;
            sy[i] = by[i] * s;
            sz[i] = bz[i] * s;
        }
        // With a step of 0.033 this is 1 - 0.2 * 0.033 = 0.9934. The caps keep at least a tenth of
        // the velocity however long the step.
        const float k = 1.0f - std::min(drag * std::min(dt, 0.07f), 0.9f);
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            // Gravity and wind are added before the drag factor, so drag also damps this step's
            // gain, and the position then moves by the new velocity. Wind is added per step,
            // without dt.
            vy[i] += g * dt;
            vx[i] = (vx[i] + windX) * k;
            vy[i] *= k;
            vz[i] = (vz[i] + windZ) * k;
            px[i] += dt * vx[i];
            py[i] += dt * vy[i];
            pz[i] += dt * vz[i];
            // Adds about 3.3e-9, less than half the spacing of floats near 0.3, so the age stays
            // put and each iteration does the same work.
            pw[i] += dt * vw[i];
        }
        // The cap at 1 lets drag stop the spin but not reverse it.
        const float kr = 1.0f - std::min(dt * rdrag, 1.0f);
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            wx[i] *= kr;
            wy[i] *= kr;
            wz[i] *= kr;
            rx[i] += dt * wx[i];
            ry[i] += dt * wy[i];
            rz[i] += dt * wz[i];
        }
        // One result from each of the three loops is kept observable, so none of them can be
        // dropped as unused.
        benchmark::DoNotOptimize(py[kParticles - 1]);
        benchmark::DoNotOptimize(rz[kParticles - 1]);
        benchmark::DoNotOptimize(sz[kParticles - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainStructureOfArrays)->Unit(benchmark::kMicrosecond);
} // namespace
