// The particle modules' operations for point and geometry emitters, the
// random streams and the sampled curves.
#include "particles/XPfxModules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "anim/XAnimCurve.h"
#include "particles/XPfxEmitter.h"
#include "particles/XPfxEmitterGeom.h"
#include "particles/XPfxInternal.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Win32Timer.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMath.h"
#include "xmath/XMatrix.h"

// Runs the emission, shaping and behaviour modules of point and geometry emitters. An emission
// samples its rate curve, plans a count from its clock and fills free pool slots one by one. The
// shape modules then move the particles added since the previous last live slot, so they depend on
// an emission having run first in the step. Behaviour modules change one live particle per call,
// taking their time step from the emitter's last update time. Point and geometry spawns draw from
// separate random streams, and clones borrow the curves of the module they came from, holding a
// reference to it.
QOR_DEFINE_CONTAINER(PFX_XPFXMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXGRAVITYMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXDRAGMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXFOLLOWEMITTERMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXSIZELIFEMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXBASICEMISSION, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXTRAILSEMISSION, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXSPHEREEMISSION, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXRINGEMISSION, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXCUBEEMISSION, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXROTATIONEMISSION, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXWINDMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXFIREMODULE, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXVELOCITYALIGNMODULE, &g_XPfxUnit)

// ---------------------------------------------------------------------------
// Random streams

void XPfxRandom::Seed(uint32_t uSeed)
{
    // The two cursors stay 31 apart, modulo 55. The word at k is the oldest, so each output adds
    // the values made 55 and 24 draws earlier.
    k = 0;
    j = 31;
    s[0] = uSeed & 0x3FFFFFFFu;
    // A fixed non-zero word keeps the state from being all zero when the seed is 0; an all-zero
    // state would yield zeros for good.
    s[1] = 1;
    // The rest is a Fibonacci run kept to 30 bits. Seed 5 gives 5, 1, 6, 7, 13 and so on.
    for (int n = 2; n < 55; ++n)
        s[n] = (s[n - 2] + s[n - 1]) & 0x3FFFFFFFu;
    bSeeded = true;
}

// Built on first use and shared by every caller. It starts unseeded and all zero, so a seeding
// call has to come before the first draw.
XPfxRandom& PfxPointRandom()
{
    static XPfxRandom s_Random;
    return s_Random;
}

XPfxRandom& PfxGeomRandom()
{
    static XPfxRandom s_Random;
    return s_Random;
}

// A stream already seeded through XPfxSeedRandom keeps its sequence, because Seed sets the flag
// tested here.
void PfxSeedOnce(XPfxRandom& r)
{
    if (!r.bSeeded)
        r.Seed(QorGetMilliseconds());
}

void XPfxSeedRandom(uint32_t uSeed)
{
    // The two streams apart: the same seed would draw the geometry's
    // numbers in step with the points'.
    PfxPointRandom().Seed(uSeed);
    // The constant lies within the 30 bits that Seed keeps, so the two first words differ for
    // every seed.
    PfxGeomRandom().Seed(uSeed ^ 0x2545F491u);
}

XVector3f PfxSpreadDirection(XPfxRandom& r, float fMinSpread, float fMaxSpread, float fLow, float fHigh,
                             const XCoord3f& adjust, bool* pbRotate)
{
    // The two exact tests below pick out the ranges 0 to 2 (whole sphere) and 0 to 1 (upper half).
    // Any other range takes the cone branch.
    const float fWidth = fMaxSpread - fMinSpread;
    XVector3f d;
    *pbRotate = false;
    if (fWidth == 2.0f && fMaxSpread == 2.0f)
    {
        // The draws go into named values because C++ does not fix the order in which function
        // arguments are evaluated. The sequence would otherwise depend on the compiler.
        const float r1 = r.Signed(), r2 = r.Signed(), r3 = r.Signed();
        d = PfxNormalised(r3, r2, r1);
    }
    else if (fWidth == 1.0f && fMaxSpread == 1.0f)
    {
        // Only the y draw is unsigned, so the direction never points below the horizontal. As no
        // rotation is asked for, this half sphere opens along +y however the emitter is turned.
        const float r1 = r.Signed(), r2 = r.Uniform(), r3 = r.Signed();
        d = PfxNormalised(r3, r2, r1);
    }
    else
    {
        // A cone about y whose cross-section is a diamond.
        const float y = fWidth * r.Uniform() + 1.0f - fMaxSpread;
        // Before the adjustment |x| + |y| + |z| is 1. With spread 0 to 0.25 and a draw of 0.5, y
        // is 0.875 and h is 0.125; an x draw of 0.5 then gives x = 0.0625 and z = 0.0625 or
        // -0.0625.
        const float h = 1.0f - std::fabs(y);
        float x = r.Signed() * h;
        float z = r.Signed() >= 0.0f ? h - std::fabs(x) : std::fabs(x) - h;
        // The adjustment squashes or widens the cone before normalising, so it changes the
        // direction but not the speed.
        x *= adjust.x;
        z *= adjust.z;
        d = PfxNormalised(x, y, z);
        *pbRotate = true;
    }
    const float fSpeed = r.Range(fLow, fHigh);
    return XVector3f{d.x * fSpeed, d.y * fSpeed, d.z * fSpeed};
}

XPfxEmitPlan PfxPlanEmission(XPfxEmissionClock& clock, float t, float fRate, uint32_t nFreeSlots)
{
    XPfxEmitPlan plan;
    // A zero (or unusable) rate emits nothing and stores nothing.
    if (!(fRate > 0.0f) || !std::isfinite(fRate))
        return plan;
    // A clock ahead of t, as after time is set back, counts as no time elapsed.
    const float fElapsed = std::max(0.0f, t - clock.fLastEmitTime);
    const float fSinceUpdate = t - clock.fLastEmitUpdateTime;
    // A damaged clock's times give no number: no particle, rather than a
    // count converted from it (undefined, a huge count in practice).
    auto Count = [](float f) {
        // NaN fails every ordered comparison, so it has to be caught before the range tests.
        if (std::isnan(f))
            return 0;
        if (f <= static_cast<float>(INT_MIN))
            return INT_MIN;
        // INT_MAX rounds up to 2^31 as a float, so the test must be >= to catch each value the
        // cast cannot hold.
        return f >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int32_t>(f);
    };
    plan.nCount = Count(fElapsed * fRate);
    plan.fInterval = 1.0f / fRate;
    // The next emission time moves by whole intervals, so the fraction of a particle left over
    // counts towards the next step. At rate 8 with 0.3125 s elapsed the count is 2, the time moves
    // by 0.25 s and 0.0625 s carries over.
    plan.fNext = clock.fLastEmitTime + static_cast<float>(plan.nCount) * plan.fInterval;
    if (plan.nCount > 1)
    {
        // Only a count above one is cut back. At rate 8, last emission 1.0, last update 1.75 and t
        // = 2.0, the elapsed second asks for 8 particles, but the 0.25 s since the update allows
        // 2.
        const float e = std::min(fSinceUpdate, fElapsed);
        plan.nCount = Count(e * fRate);
        plan.fNext = clock.fLastEmitTime + static_cast<float>(plan.nCount) * plan.fInterval;
        clock.fLastEmitTime = t - e;
    }
    // Attempts beyond the free slots would all fail: none is made.
    plan.nCount = std::min<int64_t>(plan.nCount, nFreeSlots);
    // fNext was worked out before the cap by free slots. Once one spawn succeeds, the particles
    // dropped for lack of room are therefore not owed to a later step. The 64-bit comparison keeps
    // a negative count negative, and the spawn loop then does nothing.
    return plan;
}

// ---------------------------------------------------------------------------
// Sampled curves

namespace
{
// Returns a curve for the caller to own, made empty when there is none yet. A curve that already
// has keys is returned untouched, so calling this again neither reloads nor leaks.
XAnimCurve* CurveFromChannel(XAnimCurve* pCurve, XContainer* pCtr)
{
    if (!pCurve)
        pCurve = new XAnimCurve();
    XAnimChannel* pChannel = QorDynamicCast<XAnimChannel>(pCtr);
    if (!pChannel || !pCurve->Keys.empty())
        return pCurve;
    pCurve->Set(XAnimCurve::kMustContribute, pChannel->m_bMustContribute);
    pCurve->Set(XAnimCurve::kIsWeighted, pChannel->m_bIsWeighted);
    pCurve->Set(XAnimCurve::kIsStatic, pChannel->m_bIsStatic);
    pCurve->Set(XAnimCurve::kIsLinear, pChannel->m_bIsLinear);
    pCurve->SetPreInfinity(pChannel->m_ePreInfinity);
    pCurve->SetPostInfinity(pChannel->m_ePostInfinity);
    // Six floats make one key: time, value, then the in and out tangents as x, y pairs. Division
    // drops an incomplete last key, so 13 floats give 2 keys.
    const uint32_t nKeys = pChannel->m_KeyArray.GetCount() / 6;
    const float* pKeys = pChannel->m_KeyArray.Elements<float>();
    pCurve->Keys.resize(nKeys);
    for (uint32_t k = 0; k < nKeys; ++k)
    {
        const float* p = pKeys + 6 * k;
        pCurve->Keys[k] = XAnimKey{p[0], p[1], p[2], p[3], p[4], p[5]};
    }
    return pCurve;
}

// The channel of a curve field rebuilt from the run-time curve, so that
// what is written is what runs.
void ChannelFromCurve(QorCtrMember& member, const XAnimCurve* pCurve)
{
    // Without a run-time curve the stored channel is left as it was loaded, so writing a module
    // that was never initialised does not empty it.
    if (!pCurve)
        return;
    XAnimChannel* pChannel = QorDynamicCast<XAnimChannel>(member.Get());
    if (!pChannel)
    {
        // A field with no channel gets a new one, so that a curve made at run time is still
        // written.
        pChannel = QorCreateInstance<XAnimChannel>();
        if (!pChannel)
            return;
        member.Set(pChannel);
    }
    pChannel->m_bMustContribute = pCurve->Has(XAnimCurve::kMustContribute);
    pChannel->m_bIsWeighted = pCurve->Has(XAnimCurve::kIsWeighted);
    pChannel->m_bIsStatic = pCurve->Has(XAnimCurve::kIsStatic);
    pChannel->m_bIsLinear = pCurve->Has(XAnimCurve::kIsLinear);
    pChannel->m_ePreInfinity = pCurve->GetPreInfinity();
    pChannel->m_ePostInfinity = pCurve->GetPostInfinity();
    const uint32_t nFloats = static_cast<uint32_t>(pCurve->Keys.size()) * 6;
    float* pKeys = QorMFGetWritableData<float>(pChannel, &XAnimChannel::m_KeyArray, nullptr, nFloats, kResizeDiscard);
    // A curve without keys may get no buffer; the loop then has no passes and the pointer is not
    // used.
    if (pKeys || nFloats == 0)
        for (size_t k = 0; k < pCurve->Keys.size(); ++k)
        {
            const XAnimKey& key = pCurve->Keys[k];
            const float a[6] = {key.fTime, key.fValue, key.fInTanX, key.fInTanY, key.fOutTanX, key.fOutTanY};
            std::copy(a, a + 6, pKeys + 6 * k);
        }
}

// A missing curve reads as 0: a missing rate emits nothing and missing velocity curves give speed
// 0.
float Sample(XAnimCurve* pCurve, float t)
{
    return pCurve ? EvaluateCurve(pCurve, t) : 0.0f;
}

// An emission's run-time curves built from its three curve fields (not
// for a clone, which borrows them).
template <class Emission>
void LoadClockCurves(Emission* p)
{
    XPfxEmissionClock& clock = p->m_Clock;
    // Without this return a clone would load into curves that belong to another module.
    if (!clock.bOwnsCurves)
        return;
    clock.pRate = CurveFromChannel(clock.pRate, p->m_pEmissionRateCurve.Get());
    clock.pMinVelocity = CurveFromChannel(clock.pMinVelocity, p->m_pMinVelocityCurve.Get());
    clock.pMaxVelocity = CurveFromChannel(clock.pMaxVelocity, p->m_pMaxVelocityCurve.Get());
}

// An emission's three curve fields rebuilt from its run-time curves, then
// the emission written.
template <class Emission>
HRESULT WriteWithClockCurves(Emission* p, IXObjectOutputStream* pStream)
{
    ChannelFromCurve(p->m_pEmissionRateCurve, p->m_Clock.pRate);
    ChannelFromCurve(p->m_pMinVelocityCurve, p->m_Clock.pMinVelocity);
    ChannelFromCurve(p->m_pMaxVelocityCurve, p->m_Clock.pMaxVelocity);
    // The qualified name calls the base version directly. A plain virtual call would come back to
    // the emission's own Write and recurse.
    return p->XPfxModule::Write(pStream);
}

// Deletes the curves only for their owner, but clears the pointers in either case so that a
// borrower keeps none of them.
void FreeClockCurves(XPfxEmissionClock& clock)
{
    if (clock.bOwnsCurves)
    {
        delete clock.pRate;
        delete clock.pMinVelocity;
        delete clock.pMaxVelocity;
    }
    clock.pRate = clock.pMinVelocity = clock.pMaxVelocity = nullptr;
}

void ResetClock(XPfxEmissionClock& clock)
{
    // Starting just below zero lets the first step at t = 0 emit. A rate of 100 gives 1.666, so
    // one particle, while a rate of 60 gives 0.9996 and none yet.
    clock.fLastEmitTime = -0.01666f;
    clock.fLastEmitUpdateTime = -0.01666f;
}

// The low and high speeds of the velocity curves at t.
void SpeedRange(XPfxEmissionClock& clock, float t, float* pLow, float* pHigh)
{
    // The two curves are edited separately and may cross, so the values are sorted and the caller
    // gets low <= high at every t.
    const float a = Sample(clock.pMinVelocity, t), b = Sample(clock.pMaxVelocity, t);
    *pLow = std::min(a, b);
    *pHigh = std::max(a, b);
}

// The axis n is 0 for x, 1 for y and anything else for z. The factor u is not clamped, so it
// should lie in 0 to 1.
float Axis(const XCoord3f& lo, const XCoord3f& hi, int n, float u)
{
    const float l = n == 0 ? lo.x : (n == 1 ? lo.y : lo.z);
    const float h = n == 0 ? hi.x : (n == 1 ? hi.y : hi.z);
    return l + (h - l) * u;
}

// Per axis lo + (hi - lo) * u from three draws u1, u2, u3, the third on x.
XVector3f Ranged3(XPfxRandom& r, const XCoord3f& lo, const XCoord3f& hi)
{
    // Three separate statements in effect: the order of the draws is fixed here, not by the order
    // of the arguments below.
    const float u1 = r.Uniform(), u2 = r.Uniform(), u3 = r.Uniform();
    return XVector3f{Axis(lo, hi, 0, u3), Axis(lo, hi, 1, u2), Axis(lo, hi, 2, u1)};
}

// Moves the stream on by three draws without using them. Removing a call would shift every later
// draw of the spawn onto a different field.
void Discard3(XPfxRandom& r)
{
    r.Next();
    r.Next();
    r.Next();
}

// Turns a life in seconds into the share of life used per second: 4 s gives 0.25. A life of
// exactly -1 is a special case with the rate of a 10 s life.
float LifeRate(float fLife)
{
    return fLife == -1.0f ? 0.1f : 1.0f / fLife;
}

// Multiplies v as a row vector, so each result component sums down a matrix column. Using the rows
// instead would apply the inverse rotation.
XVector3f RotateRow(const XVector3f& v, const XQuat& q)
{
    XMatrix3f m;
    q.ToMatrix3f(m);
    return XVector3f{v.x * m.m11 + v.y * m.m21 + v.z * m.m31, v.x * m.m12 + v.y * m.m22 + v.z * m.m32,
                     v.x * m.m13 + v.y * m.m23 + v.z * m.m33};
}

// The spawn steps the emissions share, for either kind of emitter.

XPfxEmitter* TrackedOf(const XPfxEmitter* e)
{
    // The two overloads hide how each kind of emitter gives its tracked emitter, so that
    // RaisePeaks can be one template.
    return e->GetTrackedEmitter();
}
XPfxEmitterGeom* TrackedOf(const XPfxEmitterGeom* e)
{
    return e->m_pTrackedEmitter;
}
// The template of an emission emitter's children (null for another
// emitter).
XPfxEmitter* ChildTemplateOf(XPfxEmitter* pSpawner)
{
    auto* p = QorDynamicCast<XPfxEmissionEmitter>(pSpawner);
    return p ? QorDynamicCast<XPfxEmitter>(p->m_pEmittedEmissionType.Get()) : nullptr;
}
XPfxEmitterGeom* ChildTemplateOf(XPfxEmitterGeom* pSpawner)
{
    auto* p = QorDynamicCast<XPfxEmissionEmitterGeom>(pSpawner);
    return p ? QorDynamicCast<XPfxEmitterGeom>(p->m_pEmittedEmissionType.Get()) : nullptr;
}

// The slot of a new particle, or -1 when the pool is full; a particle in
// slot 0 makes the emitter active.
template <class Em>
int32_t FindSlot(Em* e)
{
    const int32_t idx = e->FindFreeParticle();
    if (idx == 0)
        e->m_bActive = true;
    return idx;
}

// A new particle's scale velocity, then three draws passed over.
template <class Emission, class Em>
void DrawGrowth(XPfxRandom& r, const Emission& m, Em* e, int32_t idx)
{
    // Writes the scale velocity without a null test, so the pool must have that array. The point
    // emissions call this only when the emitter has velocities.
    const XVector3f sv = Ranged3(r, m.m_MinScaleVelocity, m.m_MaxScaleVelocity);
    e->m_pScaleVel[idx] = {sv.x, sv.y, sv.z, 0.0f};
    Discard3(r);
}

// A new point particle's spin (its own plus the inherited share of the
// emitter's) and scale velocity.
template <class Emission>
void DrawSpinAndGrowth(XPfxRandom& r, const Emission& m, XPfxEmitter* e, int32_t idx)
{
    const XVector3f w = Ranged3(r, m.m_MinRotVelocity, m.m_MaxRotVelocity);
    // The inherited share is added to the drawn spin per axis. An emitter spin of 2, a share of
    // 0.5 and a draw of 3 give 4.
    const XVector3f& er = e->m_EmitterRotationalVelocity;
    const float k = e->m_fInheritRotationalVelocity;
    e->m_pRotVel[idx] = {k * er.x + w.x, k * er.y + w.y, k * er.z + w.z, 0.0f};
    DrawGrowth(r, m, e, idx);
}

// The slot is taken: the birth scale kept where a module overrides the
// scale velocity, the next particle id, and the slot the last live one.
template <class Em>
void TakeSlot(Em* e, int32_t idx)
{
    // With the override, the scale velocity array holds birth scales, which UpdateScale multiplies
    // by the size curve. The scale must therefore be complete before this call, and any drawn
    // scale velocity is replaced.
    if (e->m_bScaleVelocityOverridden && e->m_pScaleVel)
        e->m_pScaleVel[idx] = e->m_pScale[idx];
    // The id is raised before it is stored, so a counter starting at 0 gives the first particle id
    // 1, which EmitPlanned tests for.
    e->m_uLastEmittedParticleID += 1;
    e->m_pIds[idx] = e->m_uLastEmittedParticleID;
    QOR_CHECK(idx >= 0 && idx < static_cast<int32_t>(e->GetMaxParticles()),
              "(newLast >= 0) && (newLast < (int)GetMaxParticles())");
    // This has to be set before the birth callback and the shape modules, which find the new
    // particle through it.
    e->m_nLastActiveParticle = idx;
}

// The peaks raised, with the followed particle's life handed to the new
// one (the w of its scale, and of its birth scale where one is kept).
template <class Em>
void RaisePeaks(Em* e, int32_t idx)
{
    // Slots count from 0, so a particle in slot 4 means a peak of at least 5.
    e->m_nPeakParticleCount = std::max(e->m_nPeakParticleCount, idx + 1);
    Em* pTracked = TrackedOf(e);
    if (!pTracked)
        return;
    // For an emitter that follows a particle, this replaces the w value the spawn wrote, which is
    // why the peaks are raised last.
    const float fLife = pTracked->GetParticleLife(e->m_uTrackParticleIDx);
    e->m_pScale[idx].w = fLife;
    if (e->m_bScaleVelocityOverridden && e->m_pScaleVel)
        e->m_pScaleVel[idx].w = fLife;
    // Children are counted on the shared template as well, so its peak covers the largest child
    // seen here.
    if (Em* pTemplate = ChildTemplateOf(pTracked))
        pTemplate->m_nPeakParticleCount = std::max(pTemplate->m_nPeakParticleCount, idx + 1);
}

// The end of a point spawn: the two per-particle values (the first given,
// the second drawn), the first handed to the birth scale, and the peaks.
template <class Emission>
void FinishPoint(XPfxRandom& r, const Emission& m, XPfxEmitter* e, int32_t idx, float fFirst)
{
    e->m_pScale[idx].w = fFirst;
    e->m_pRot[idx].w = r.Range(m.m_fMinRand2, m.m_fMaxRand2);
    // The birth scale was copied by TakeSlot while its w was still unset, so the value is written
    // there a second time.
    if (e->m_bScaleVelocityOverridden && e->m_pScaleVel)
        e->m_pScaleVel[idx].w = fFirst;
    RaisePeaks(e, idx);
}

// An emission's step: the plan, then the spawns by create (offset, low
// speed, high speed), each placed fStep intervals on from the one before.
template <class Em, class Create>
void EmitPlanned(XPfxEmissionClock& clock, float t, float fRate, Em* e, float fStep, Create create)
{
    // The plan is made once, with the slots free before the first spawn. It may already move the
    // clock's last emission time.
    const XPfxEmitPlan plan = PfxPlanEmission(clock, t, fRate, PfxFreeSlots(e));
    float fLow, fHigh;
    SpeedRange(clock, t, &fLow, &fHigh);
    float fOffset = 0.0f;
    for (int32_t n = 0; n < plan.nCount; ++n)
    {
        // A failed spawn adds no offset and leaves the emission time alone, so its place in the
        // step goes to the next one that succeeds.
        if (!create(fOffset, fLow, fHigh))
            continue;
        // The first spawn has offset 0. At 20 per second the interval is 0.05, so the next ones
        // get 0.05 and 0.10 with a step of 1, or -0.05 and -0.10 with a step of -1.
        fOffset += fStep * plan.fInterval;
        clock.fLastEmitTime = plan.fNext;
        // The last active particle is the one just made, because the spawn ended by taking its
        // slot.
        e->OnParticleBorn(e->m_nLastActiveParticle, t);
        if (e->m_uLastEmittedParticleID == 1)
            e->m_fEmitterFirstEmit = t;
    }
    // Set even when nothing was emitted: the burst cap measures from the last step taken, not from
    // the last particle.
    clock.fLastEmitUpdateTime = t;
}

// A point emission's step: the spawns placed later in the step one after
// the other.
void EmitPoint(XPfxEmissionClock& clock, float t, float fRate, XPfxEmitter* e, XPfxModule* pEmission)
{
    EmitPlanned(clock, t, fRate, e, 1.0f, [&](float fOffset, float fLow, float fHigh) {
        return pEmission->CreateParticle(e, fOffset, fLow, fHigh);
    });
}

float DeltaTime(float t, float fLast)
{
    return t - fLast;
}

int32_t FirstNew(uint32_t uPrev)
{
    // The previous last slot is stored unsigned. An empty pool's -1 reads as 0xFFFFFFFF, and the
    // cast brings it back to -1, so the first new slot is 0.
    return static_cast<int32_t>(uPrev) + 1;
}
} // namespace

// ---------------------------------------------------------------------------
// Size over life

XPfxSizeLifeModule::XPfxSizeLifeModule()
{
    // This module needs the birth scales that TakeSlot keeps in the scale velocity array, so it
    // declares that it replaces scale velocity.
    m_bOverrideScaleVelocity = true;
}

XPfxSizeLifeModule::~XPfxSizeLifeModule()
{
    // A borrowed curve is left to its owner. The reference released below is what kept that owner,
    // and so the curve, alive.
    if (m_bOwnsCurve)
        delete m_pCurve;
    if (m_pCurveOwner)
        m_pCurveOwner->Release();
}

HRESULT XPfxSizeLifeModule::Write(IXObjectOutputStream* pStream)
{
    ChannelFromCurve(m_pSizeLifeCurve, m_pCurve);
    return XPfxModule::Write(pStream);
}

void XPfxSizeLifeModule::ModuleInitialise()
{
    // The curve must be loaded before the cache is sampled from it, or the cache would hold zeros.
    if (m_bOwnsCurve)
        m_pCurve = CurveFromChannel(m_pCurve, m_pSizeLifeCurve.Get());
    if (m_bUseCache)
        BuildCache();
}

void XPfxSizeLifeModule::BuildCache()
{
    // One sample more than the number of intervals, so that the last interval has an end point at
    // life 1. If no buffer is given, the valid flag is not set and SizeAt can sample the curve
    // itself.
    float* p = QorMFGetWritableData<float>(this, &XPfxSizeLifeModule::m_CurveCache, nullptr, kCacheSampleCount + 1,
                                           kResizeDiscard);
    if (!p)
        return;
    for (uint32_t n = 0; n <= kCacheSampleCount; ++n)
        p[n] = Sample(m_pCurve, static_cast<float>(n) / static_cast<float>(kCacheSampleCount));
    m_bCacheValid = true;
}

float XPfxSizeLifeModule::SizeAt(float fLife)
{
    // A cache wanted but not yet valid is built on first use, so a module that was never
    // initialised still works.
    if (m_bUseCache && !m_bCacheValid)
        BuildCache();
    // The length test also turns away an array too short for the reads of c[n] and c[n + 1] below.
    if (!m_bUseCache || !m_bCacheValid || m_CurveCache.GetCount() <= kCacheSampleCount)
        return Sample(m_pCurve, fLife);
    const float* c = m_CurveCache.Elements<float>();
    // The clamp sends a NaN life to 0, which keeps the index inside the array.
    const float x = static_cast<float>(kCacheSampleCount) * PfxClamp(fLife, 0.0f, 1.0f);
    // At life 1, x equals the sample count N. Limiting n to N - 1 makes f = 1 and the result c[N],
    // without reading past the end.
    const int32_t n = std::min(static_cast<int32_t>(x), static_cast<int32_t>(kCacheSampleCount) - 1);
    const float f = x - static_cast<float>(n);
    return (1.0f - f) * c[n] + f * c[n + 1];
}

// Returns a copy that samples this module's curve instead of loading its own. The copy holds a
// reference to this module until it is destroyed; a copy of a copy forms a chain of such
// references.
XPfxSizeLifeModule* XPfxSizeLifeModule::CloneBorrowingCurve()
{
    XPfxSizeLifeModule* pCopy = PfxCopyOf(this);
    if (!pCopy)
        return nullptr;
    // The curve is loaded before it is lent, because a borrower does not load one later.
    if (m_bOwnsCurve && !m_pCurve)
        m_pCurve = CurveFromChannel(m_pCurve, m_pSizeLifeCurve.Get());
    pCopy->m_pCurve = m_pCurve;
    pCopy->m_bOwnsCurve = false;
    pCopy->m_pCurveOwner = this;
    AddRef();
    return pCopy;
}

void XPfxSizeLifeModule::UpdateScale(float, int32_t i, XPfxEmitter* e)
{
    if (!m_bEnabled || !e->m_pScaleVel)
        return;
    const float s = SizeAt(e->m_pPos[i].w);
    const XCoord4f& birth = e->m_pScaleVel[i];
    XCoord4f& scale = e->m_pScale[i];
    // The effect blends each axis between no change (0) and the full curve (1). A curve value of
    // 0.5 with an effect of 0.5 scales the birth size by 0.75.
    const float g[3] = {1.0f + (s - 1.0f) * m_Effect.x, 1.0f + (s - 1.0f) * m_Effect.y, 1.0f + (s - 1.0f) * m_Effect.z};
    // An axis whose factor is exactly 1 is not written, so a scale set by something else stays as
    // it is.
    if (g[0] != 1.0f)
        scale.x = birth.x * g[0];
    if (g[1] != 1.0f)
        scale.y = birth.y * g[1];
    if (g[2] != 1.0f)
        scale.z = birth.z * g[2];
}

void XPfxSizeLifeModule::UpdateGeomScale(float, int32_t i, XPfxEmitterGeom* e)
{
    if (!m_bEnabled)
        return;
    const float s = SizeAt(e->m_pPos[i].w);
    const XCoord4f& birth = e->m_pScaleVel[i];
    XCoord4f& scale = e->m_pScale[i];
    // Works from the birth scale, not the current one, so repeated updates do not compound. Unlike
    // the point version, it writes all three axes on every call.
    scale.x = birth.x * (1.0f + (s - 1.0f) * m_Effect.x);
    scale.y = birth.y * (1.0f + (s - 1.0f) * m_Effect.y);
    scale.z = birth.z * (1.0f + (s - 1.0f) * m_Effect.z);
}

// ---------------------------------------------------------------------------
// Basic emission

XPfxBasicEmission::XPfxBasicEmission()
{
    // Reset only rewinds the clock; the curves are loaded later by ModuleInitialise.
    ModuleReset();
}

XPfxBasicEmission::~XPfxBasicEmission()
{
    // Curves are deleted only if owned; a clone then drops the reference that kept its lender
    // alive.
    FreeClockCurves(m_Clock);
    if (m_pCurveOwner)
        m_pCurveOwner->Release();
}

HRESULT XPfxBasicEmission::Write(IXObjectOutputStream* pStream)
{
    return WriteWithClockCurves(this, pStream);
}

void XPfxBasicEmission::ModuleInitialise()
{
    m_bEmissionFinished = false;
    LoadClockCurves(this);
}

// Restarts emission from the beginning and keeps the loaded curves, whereas ModuleInitialise loads
// curves and leaves the clock running.
void XPfxBasicEmission::ModuleReset()
{
    m_bEmissionFinished = false;
    ResetClock(m_Clock);
}

XPfxBasicEmission* XPfxBasicEmission::CloneForChild()
{
    XPfxBasicEmission* pClone = PfxCopyOf(this);
    if (!pClone)
        return nullptr;
    // The position range is cleared so that a child's particles start exactly at the child emitter
    // rather than scattered around it.
    pClone->m_MinInitialPosition = {};
    pClone->m_MaxInitialPosition = {};
    // The curves must exist before the clock is copied, or the clone would borrow null pointers.
    if (m_Clock.bOwnsCurves && !m_Clock.pRate)
        ModuleInitialise();
    pClone->m_Clock = m_Clock;
    // Copying the clock also copied the ownership flag. Left set, both modules would delete the
    // same curves.
    pClone->m_Clock.bOwnsCurves = false;
    // The child counts time from its own start, not from where the parent's emission stands.
    ResetClock(pClone->m_Clock);
    pClone->m_pCurveOwner = this;
    AddRef();
    return pClone;
}

// With two or more rate keys the span is the last key's time plus 2, so a last key at 3 gives 5.
// With fewer keys the current span is kept.
float XPfxBasicEmission::ChildLifeSpan(float fCurrent) const
{
    return m_Clock.pRate && m_Clock.pRate->Keys.size() > 1 ? m_Clock.pRate->Keys.back().fTime + 2.0f : fCurrent;
}

void XPfxBasicEmission::Emit(float t, XPfxEmitter* e)
{
    if (!m_bEnabled || m_bEmissionFinished)
        return;
    float fRate = Sample(m_Clock.pRate, t) * m_fEmissionRateMult;
    if (m_fParentVelocityRateMult != 0.0f)
    {
        XPfxEmitter* pTracked = e->GetTrackedEmitter();
        // The speed comes from the followed particle if there is one, else from the emitter's own
        // motion. A rate of 10, speed 4 and multiplier 0.5 give 20; at rest the rate is 0 and
        // nothing is emitted.
        const float fSpeed = pTracked
                                 ? pTracked->GetParticleSpeed(e->m_uTrackParticleIDx)
                                 : PfxLength(e->m_EmitterVelocity.x, e->m_EmitterVelocity.y, e->m_EmitterVelocity.z);
        fRate *= fSpeed * m_fParentVelocityRateMult;
    }
    EmitPoint(m_Clock, t, fRate, e, this);
}

// Fills one slot of the pool and returns false when none is free. Draws come in a fixed order, and
// the slot is found first so that a full pool uses up no random numbers.
bool XPfxBasicEmission::CreateParticle(XPfxEmitter* e, float fOffset, float fLow, float fHigh)
{
    XPfxRandom& r = PfxPointRandom();
    const int32_t idx = FindSlot(e);
    if (idx < 0)
        return false;
    float fSize = 1.0f;
    XPfxEmitter* pTracked = e->GetTrackedEmitter();
    // A followed particle at speed 4 with a multiplier of 0.25 doubles the size; at rest the size
    // is unchanged.
    if (pTracked && m_fParentVelocitySizeMult != 0.0f)
        fSize = pTracked->GetParticleSpeed(e->m_uTrackParticleIDx) * m_fParentVelocitySizeMult + 1.0f;
    const float fLife = r.Range(m_fMinLifeSpan, m_fMaxLifeSpan);
    QOR_CHECK(idx < static_cast<int32_t>(e->GetMaxParticles()), "idx < myEmitter->GetMaxParticles()");

    const XVector3f p = Ranged3(r, m_MinInitialPosition, m_MaxInitialPosition);
    // The w of a position is the share of life used so far, so a new particle starts at 0.
    e->m_pPos[idx] = {e->m_EmitterWsPosition.x + p.x, e->m_EmitterWsPosition.y + p.y, e->m_EmitterWsPosition.z + p.z,
                      0.0f};
    const float s1 = r.Uniform(), s2 = r.Uniform(), s3 = r.Uniform();
    XCoord4f& scale = e->m_pScale[idx];
    // One draw on all axes keeps them at the same point of their ranges. All three values are
    // drawn in either case, so the setting does not shift later draws.
    if (m_bScaleProportionally)
        scale = {Axis(m_MinInitialScale, m_MaxInitialScale, 0, s3), Axis(m_MinInitialScale, m_MaxInitialScale, 1, s3),
                 Axis(m_MinInitialScale, m_MaxInitialScale, 2, s3), 0.0f};
    else
        scale = {Axis(m_MinInitialScale, m_MaxInitialScale, 0, s3), Axis(m_MinInitialScale, m_MaxInitialScale, 1, s2),
                 Axis(m_MinInitialScale, m_MaxInitialScale, 2, s1), 0.0f};
    scale.x *= fSize;
    scale.y *= fSize;
    scale.z *= fSize;
    Discard3(r);
    const float fRate = LifeRate(fLife);
    // A slot keeps nothing of its previous particle: the rotation and the
    // direction of flight are drawn for every new particle.
    const XVector3f rot = Ranged3(r, m_MinInitialRotation, m_MaxInitialRotation);
    e->m_pRot[idx] = {rot.x, rot.y, rot.z, 0.0f};
    // An emitter without velocities has only an ageing rate per particle; spin, growth and flight
    // are skipped along with their draws.
    if (e->HasVelocities())
    {
        DrawSpinAndGrowth(r, *this, e, idx);
        bool bRotate = false;
        XVector3f v = PfxSpreadDirection(r, m_fMinSpread, m_fMaxSpread, fLow, fHigh, m_SpreadAdjust, &bRotate);
        if (bRotate)
        {
            const XVector4f& q = e->m_EmitterRotationQuat;
            v = RotateRow(v, XQuat{q.x, q.y, q.z, q.w});
        }
        // The w of the velocity is the life used per second, so adding velocity times time moves
        // and ages the particle in one operation.
        e->m_pVel[idx] = {v.x, v.y, v.z, fRate};
    }
    else
        e->m_pAgeInc[idx] = fRate;
    // Must follow the scale setup and come before the offset below, so that the birth scale kept
    // is the one at offset 0.
    TakeSlot(e, idx);
    if (e->HasVelocities())
    {
        const XVector3f& ev = e->m_EmitterVelocity;
        PfxAdd4(e->m_pPos[idx], e->m_pVel[idx], fOffset);
        // Takes back the emitter's travel over the offset while the line above adds the particle's
        // own, which spreads one step's spawns along the emitter's path.
        PfxAdd4(e->m_pPos[idx], XCoord4f{ev.x, ev.y, ev.z, 0.0f}, -fOffset);
        PfxAdd4(scale, e->m_pScaleVel[idx], fOffset);
        PfxAdd4(e->m_pRot[idx], e->m_pRotVel[idx], fOffset);
    }
    else
        e->m_pPos[idx].w += fRate * fOffset;
    FinishPoint(r, *this, e, idx, r.Range(m_fMinRand1, m_fMaxRand1));
    return true;
}

void XPfxBasicEmission::EmitGeom(float t, XPfxEmitterGeom* e)
{
    if (!m_bEnabled || m_bEmissionFinished)
        return;
    float fRate = Sample(m_Clock.pRate, t) * m_fEmissionRateMult;
    if (m_fParentVelocityRateMult != 0.0f)
    {
        XVector3f v = e->m_EmitterVelocity;
        if (e->m_pTrackedEmitter)
        {
            v = e->m_pTrackedEmitter->GetParticleVelocity(e->m_uTrackParticleIDx);
            // Stored on the emitter because CreateGeomParticle reads it there, both for the
            // velocity a particle inherits and for its placement. This happens only when the rate
            // depends on the parent's speed.
            e->m_EmitterVelocity = v;
        }
        fRate *= PfxLength(v.x, v.y, v.z) * m_fParentVelocityRateMult;
    }
    // The spawns are placed earlier in the step one after the other.
    EmitPlanned(m_Clock, t, fRate, e, -1.0f,
                [&](float fOffset, float fLow, float fHigh) { return CreateGeomParticle(e, fOffset, fLow, fHigh); });
}

// The geometry counterpart of CreateParticle: rotations and spins are quaternions, the velocity
// arrays are used without a test, and four user values are filled in.
bool XPfxBasicEmission::CreateGeomParticle(XPfxEmitterGeom* e, float fOffset, float fLow, float fHigh)
{
    XPfxRandom& r = PfxGeomRandom();
    const int32_t idx = FindSlot(e);
    if (idx < 0)
        return false;
    XPfxEmitterGeom* pTracked = e->m_pTrackedEmitter;
    float fSize = 1.0f;
    if (pTracked && m_fParentVelocitySizeMult != 0.0f)
    {
        const XVector3f v = pTracked->GetParticleVelocity(e->m_uTrackParticleIDx);
        fSize = PfxLength(v.x, v.y, v.z) * m_fParentVelocitySizeMult + 1.0f;
    }
    const float fLife = r.Range(m_fMinLifeSpan, m_fMaxLifeSpan);
    QOR_CHECK(idx < static_cast<int32_t>(e->GetMaxParticles()), "idx < myEmitter->GetMaxParticles()");
    const XVector3f p = Ranged3(r, m_MinInitialPosition, m_MaxInitialPosition);
    XCoord4f& pos = e->m_pPos[idx];
    pos = {e->m_EmitterWsPosition.x + p.x, e->m_EmitterWsPosition.y + p.y, e->m_EmitterWsPosition.z + p.z, 0.0f};
    const float s1 = r.Uniform(), s2 = r.Uniform(), s3 = r.Uniform();
    XCoord4f& scale = e->m_pScale[idx];
    scale = {Axis(m_MinInitialScale, m_MaxInitialScale, 0, s3),
             Axis(m_MinInitialScale, m_MaxInitialScale, 1, m_bScaleProportionally ? s3 : s2),
             Axis(m_MinInitialScale, m_MaxInitialScale, 2, m_bScaleProportionally ? s3 : s1), 0.0f};
    scale.x *= fSize;
    scale.y *= fSize;
    scale.z *= fSize;
    const XVector3f a = Ranged3(r, m_MinInitialRotation, m_MaxInitialRotation);
    // The emitter's orientation is taken over whole or not at all; the share of inherited spin
    // serves only as the switch.
    const XQuat base = e->m_fInheritRotationalVelocity > 0.01f ? e->m_EmitterWsRotation : XQuat{0, 0, 0, 1};
    XQuat::Multiply(e->m_pRot[idx], base, PfxEulerQuat(a.x, a.y, a.z));
    const float fRate = LifeRate(fLife);
    const XVector3f w = Ranged3(r, m_MinRotVelocity, m_MaxRotVelocity);
    const XQuat inherited = PfxPartOf(e->m_EmitterRotationalVelocity, e->m_fInheritRotationalVelocity);
    // A geometry spin is stored as the rotation made in a tenth of a second, hence the factor 0.1
    // on speeds per second.
    XQuat::Multiply(e->m_pRotVel[idx], PfxEulerQuat(0.1f * w.x, 0.1f * w.y, 0.1f * w.z), inherited);
    DrawGrowth(r, *this, e, idx);
    bool bRotate = false;
    XVector3f v = PfxSpreadDirection(r, m_fMinSpread, m_fMaxSpread, fLow, fHigh, m_SpreadAdjust, &bRotate);
    if (bRotate)
        v = RotateRow(v, e->m_EmitterWsRotation);
    const XVector3f& ev = e->m_EmitterVelocity;
    const float k = e->m_fInheritPositionalVelocity;
    // Unlike a point particle, a geometry particle also carries a share of the emitter's velocity.
    e->m_pVel[idx] = {k * ev.x + v.x, k * ev.y + v.y, k * ev.z + v.z, fRate};
    TakeSlot(e, idx);
    if (fOffset != 0.0f)
    {
        PfxAdd4(pos, e->m_pVel[idx], fOffset);
        PfxAdd4(pos, XCoord4f{ev.x, ev.y, ev.z, 0.0f}, fOffset);
        // The offsets from EmitGeom are negative, so the first addition pushed the life below 0,
        // which PfxAlive counts as dead. The age is therefore put back to 0.
        pos.w = 0.0f;
        PfxAdd4(scale, e->m_pScaleVel[idx], fOffset);
        XQuat turned;
        // The factor 10 turns seconds into tenths, the unit of the stored spin: an offset of -0.05
        // s turns the particle back by half of it.
        XQuat::Multiply(turned, e->m_pRot[idx], PfxPartOf(e->m_pRotVel[idx], 10.0f * fOffset));
        e->m_pRot[idx] = turned;
    }
    const float u1 = r.Range(m_fMinRand1, m_fMaxRand1), u2 = r.Range(m_fMinRand2, m_fMaxRand2);
    const float u3 = r.Uniform(), u4 = r.Uniform();
    e->m_pUser[idx] = {u1, u2, u3, u4};
    RaisePeaks(e, idx);
    return true;
}

// ---------------------------------------------------------------------------
// Trails emission

namespace
{
// The most trail directions a module builds, whatever its archive says.
constexpr int32_t kMaxTrails = 65536;
} // namespace

XPfxTrailsEmission::XPfxTrailsEmission()
{
    ResetClock(m_Clock);
}

XPfxTrailsEmission::~XPfxTrailsEmission()
{
    FreeClockCurves(m_Clock);
}

HRESULT XPfxTrailsEmission::Write(IXObjectOutputStream* pStream)
{
    return WriteWithClockCurves(this, pStream);
}

// Each reset draws a new set of directions, and the particles of the run then share them. The
// curves are loaded here too.
void XPfxTrailsEmission::ModuleReset()
{
    LoadClockCurves(this);
    ResetClock(m_Clock);
    XPfxRandom& r = PfxPointRandom();
    // A negative count gives no directions, and the upper limit bounds the allocation.
    const uint32_t n = static_cast<uint32_t>(PfxClamp(static_cast<float>(m_nNumTrails), 0.0f, kMaxTrails));
    XVector3f* p =
        QorMFGetWritableData<XVector3f>(this, &XPfxTrailsEmission::m_TrailDirections, nullptr, n, kResizeDiscard);
    for (uint32_t k = 0; p && k < n; ++k)
    {
        const uint32_t r1 = r.Next(), r2 = r.Next(), r3 = r.Next();
        const float x = XPfxRandom::ToSigned(r3);
        const float z = XPfxRandom::ToSigned(r1);
        // A top spread of exactly 2 lets trails point downwards; any other value keeps y at 0 or
        // above.
        const float y = m_fMaxSpread == 2.0f ? XPfxRandom::ToSigned(r2) : XPfxRandom::ToUniform(r2);
        const float s = QorRsqrt(x * x + y * y + z * z);
        p[k] = {x * s, y * s, z * s};
    }
}

void XPfxTrailsEmission::Emit(float t, XPfxEmitter* e)
{
    if (!m_bEnabled)
        return;
    EmitPoint(m_Clock, t, Sample(m_Clock.pRate, t), e, this);
}

bool XPfxTrailsEmission::CreateParticle(XPfxEmitter* e, float fOffset, float fLow, float fHigh)
{
    XPfxRandom& r = PfxPointRandom();
    const int32_t idx = FindSlot(e);
    if (idx < 0)
        return false;
    // The speed is drawn before the scale because the size depends on it.
    const float fSpeed = r.Range(fLow, fHigh);
    // With a zero top speed every particle is as fast as the fastest.
    const float fFraction = fHigh != 0.0f ? fSpeed / fHigh : 1.0f;
    // Slower particles are made larger: speed 2 under a top speed of 4 with a multiplier of 1
    // gives 1.5 times the drawn size, and the fastest keep theirs.
    const float fSize = 1.0f + (1.0f - fFraction) * m_fVelocityScaleMult;
    Discard3(r);
    const float fLife = r.Range(m_fMinLifeSpan, m_fMaxLifeSpan);
    e->m_pPos[idx] = {e->m_EmitterWsPosition.x, e->m_EmitterWsPosition.y, e->m_EmitterWsPosition.z, 0.0f};
    const XVector3f sc = Ranged3(r, m_MinInitialScale, m_MaxInitialScale);
    XCoord4f& scale = e->m_pScale[idx];
    scale = {sc.x * fSize, sc.y * fSize, sc.z * fSize, 0.0f};
    Discard3(r);
    QOR_CHECK(idx < static_cast<int32_t>(e->GetMaxParticles()), "idx < myEmitter->GetMaxParticles()");
    const XVector3f rot = Ranged3(r, m_MinInitialRotation, m_MaxInitialRotation);
    e->m_pRot[idx] = {rot.x, rot.y, rot.z, 0.0f};
    if (e->HasVelocities())
    {
        DrawSpinAndGrowth(r, *this, e, idx);
        const uint32_t nTrails = m_TrailDirections.GetCount();
        // With no directions built the particle stays where it was born, with zero velocity, but
        // still ages.
        XVector3f d = {};
        if (nTrails > 0)
        {
            // A uniform draw can be exactly 1, which would index one past the end, hence the limit
            // to the last trail.
            const uint32_t k2 = std::min(static_cast<uint32_t>(static_cast<float>(nTrails) * r.Uniform()), nTrails - 1);
            d = m_TrailDirections.Elements<XVector3f>()[k2];
        }
        e->m_pVel[idx] = {d.x * fSpeed, d.y * fSpeed, d.z * fSpeed, 1.0f / fLife};
    }
    else
        e->m_pAgeInc[idx] = 1.0f / fLife;
    TakeSlot(e, idx);
    if (e->HasVelocities())
    {
        PfxAdd4(e->m_pPos[idx], e->m_pVel[idx], fOffset);
        PfxAdd4(scale, e->m_pScaleVel[idx], fOffset);
        PfxAdd4(e->m_pRot[idx], e->m_pRotVel[idx], fOffset);
    }
    else
        e->m_pPos[idx].w += e->m_pAgeInc[idx] * fOffset;
    // The first per-particle value is the share of the top speed here, not a random number as in
    // the basic emission.
    FinishPoint(r, *this, e, idx, fFraction);
    return true;
}

// ---------------------------------------------------------------------------
// Emission shapes: each reshapes the particles created in this step.

namespace
{
template <class E, class Fn>
void ForNewParticles(E* e, Fn fn)
{
    // Covers the slots filled since the emitter last recorded its last live particle, and none
    // when nothing was emitted. Older particles are not reshaped.
    for (int32_t i = FirstNew(e->m_uPrevLastActiveParticle); i <= e->GetLastActiveParticle(); ++i)
        fn(e->m_pPos[i], i);
}

void SphereShape(XPfxRandom& r, XCoord4f& pos, const XCoord4f* pVel, float fMin, float fMax)
{
    // Pushes along the direction of flight. Without a velocity the normal is zero and the position
    // stays, though the radius is still drawn.
    const XVector3f n = pVel ? PfxNormalised(pVel->x, pVel->y, pVel->z) : XVector3f{0.0f, 0.0f, 0.0f};
    const float fRadius = r.Range(fMin, fMax);
    pos.x += fRadius * n.x;
    pos.y += fRadius * n.y;
    pos.z += fRadius * n.z;
}

void CubeShape(XPfxRandom& r, XCoord4f& pos, const XCoord3f& lo, const XCoord3f& hi)
{
    const XVector3f d = Ranged3(r, lo, hi);
    pos.x += d.x;
    pos.y += d.y;
    pos.z += d.z;
}

void RotationShape(XCoord4f& pos, float t, float fSpeed, float fRadius)
{
    // The speed is in turns per second: 0.25 at t = 1 is a quarter turn, which gives x = radius
    // and z = 0. Both are replaced, not offset, and y is kept.
    const float a = fSpeed * t * 6.2831855f;
    pos.x = fRadius * std::sin(a);
    pos.z = fRadius * std::cos(a);
}
} // namespace

void XPfxSphereEmission::Emit(float, XPfxEmitter* e)
{
    if (m_bEnabled)
        ForNewParticles(e, [&](XCoord4f& pos, int32_t i) {
            // The velocity array may be absent on a point emitter, so null is passed on and
            // SphereShape handles it.
            SphereShape(PfxPointRandom(), pos, e->m_pVel ? &e->m_pVel[i] : nullptr, m_fMinRadius, m_fMaxRadius);
        });
}

void XPfxSphereEmission::EmitGeom(float, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        ForNewParticles(e, [&](XCoord4f& pos, int32_t i) {
            SphereShape(PfxGeomRandom(), pos, &e->m_pVel[i], m_fMinRadius, m_fMaxRadius);
        });
}

void XPfxRingEmission::Emit(float, XPfxEmitter* e)
{
    if (!m_bEnabled)
        return;
    XPfxRandom& r = PfxPointRandom();
    ForNewParticles(e, [&](XCoord4f& pos, int32_t) {
        const float a = r.Signed(), b = r.Signed();
        // A direction in the xz plane; the radius is drawn separately, so y is untouched.
        const XVector3f d = PfxNormalised(b, 0.0f, a);
        const float fRadius = r.Range(m_fInnerRadius, m_fOutterRadius);
        pos.x += fRadius * d.x;
        pos.z += fRadius * d.z;
    });
}

void XPfxRingEmission::EmitGeom(float, XPfxEmitterGeom* e)
{
    if (!m_bEnabled)
        return;
    XPfxRandom& r = PfxGeomRandom();
    ForNewParticles(e, [&](XCoord4f& pos, int32_t) {
        const float r1 = r.Signed(), r2 = r.Signed(), r3 = r.Signed();
        // An axis component of 1 removes that direction: (0, 1, 0) leaves x and z, a level ring
        // around y.
        const XVector3f d =
            PfxNormalised(r3 * (1.0f - m_AboutAxis.x), r2 * (1.0f - m_AboutAxis.y), r1 * (1.0f - m_AboutAxis.z));
        const float fRadius = r.Range(m_fInnerRadius, m_fOutterRadius);
        pos.x += fRadius * d.x;
        pos.y += fRadius * d.y;
        pos.z += fRadius * d.z;
    });
}

void XPfxCubeEmission::Emit(float, XPfxEmitter* e)
{
    if (m_bEnabled)
        ForNewParticles(e, [&](XCoord4f& pos, int32_t) {
            CubeShape(PfxPointRandom(), pos, m_MinInitialPosition, m_MaxInitialPosition);
        });
}

void XPfxCubeEmission::EmitGeom(float, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        ForNewParticles(e, [&](XCoord4f& pos, int32_t) {
            CubeShape(PfxGeomRandom(), pos, m_MinInitialPosition, m_MaxInitialPosition);
        });
}

void XPfxRotationEmission::Emit(float t, XPfxEmitter* e)
{
    if (m_bEnabled)
        ForNewParticles(e, [&](XCoord4f& pos, int32_t) { RotationShape(pos, t, m_fSpeed, m_fRadius); });
}

void XPfxRotationEmission::EmitGeom(float t, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        ForNewParticles(e, [&](XCoord4f& pos, int32_t) { RotationShape(pos, t, m_fSpeed, m_fRadius); });
}

// ---------------------------------------------------------------------------
// Behaviour modules

namespace
{
// The gravity step and the floor test; true when the particle bounced.
bool Fall(const XPfxGravityModule& g, float dt, XCoord4f& pos, XCoord4f& vel)
{
    // A step is held to 0 to 0.1 s, so a long pause cannot build up a huge falling speed.
    dt = PfxClamp(dt, 0.0f, 0.1f);
    vel.x += g.m_Gravity.x * dt;
    vel.y += g.m_Gravity.y * dt;
    vel.z += g.m_Gravity.z * dt;
    // Requiring a downward speed stops a particle still below the floor from being flipped back
    // down after its bounce.
    if (!(pos.y <= g.m_fFloor && vel.y < 0.0f))
        return false;
    if (g.m_bDieAtFloor)
    {
        // Marks the slot as free. Returning false keeps the callers from giving bounce spin to a
        // dead particle.
        pos.w = kPfxFreeLife;
        return false;
    }
    // A fall at -4 with a resilience of 0.5 becomes a rise at 2, and the sideways speeds are
    // halved too. The position is not moved.
    vel.y = -vel.y;
    vel.x *= g.m_fResilience;
    vel.y *= g.m_fResilience;
    vel.z *= g.m_fResilience;
    return true;
}

void Drag(float fDrag, float dt, XCoord4f& vel)
{
    // A drag of 2 over 0.05 s takes away 10 percent. The cap at 0.9 leaves at least a tenth of the
    // speed per call, so drag cannot stop or reverse a particle outright.
    const float f = PfxClamp(fDrag * std::min(dt, 0.07f), 0.0f, 0.9f);
    vel.x *= 1.0f - f;
    vel.y *= 1.0f - f;
    vel.z *= 1.0f - f;
}

// The weight applies per call, not per second: 1 pins the particle to the goal, 0 leaves it, and
// values between close that share of the gap.
void Follow(float fWeight, const XVector3f& goal, XCoord4f& pos)
{
    pos.x = goal.x * fWeight + pos.x * (1.0f - fWeight);
    pos.y = goal.y * fWeight + pos.y * (1.0f - fWeight);
    pos.z = goal.z * fWeight + pos.z * (1.0f - fWeight);
}

void Blow(const XCoord4f& d, float fInfluence, XCoord4f& vel)
{
    vel.x += d.x * fInfluence;
    vel.y += d.y * fInfluence;
    vel.z += d.z * fInfluence;
    // The w is the ageing rate, so wind can shorten or lengthen life. It is added whole, without
    // the influence factor.
    vel.w += d.w;
}

XVector3f Cross(const XVector3f& a, const XVector3f& b)
{
    return XVector3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

void XPfxGravityModule::UpdateVelocity(float t, int32_t i, XPfxEmitter* e)
{
    if (!m_bEnabled || !e->HasVelocities())
        return;
    if (!Fall(*this, DeltaTime(t, e->m_fLastUpdateTime), e->m_pPos[i], e->m_pVel[i]))
        return;
    XCoord4f& w = e->m_pRotVel[i];
    // A bounce first damps the spin by the resilience, then adds a random one.
    w.x *= m_fResilience;
    w.y *= m_fResilience;
    w.z *= m_fResilience;
    XPfxRandom& r = PfxPointRandom();
    // The first draw goes to x here, the reverse of Ranged3, so the two are not interchangeable
    // without changing the sequence.
    const float u1 = r.Uniform(), u2 = r.Uniform(), u3 = r.Uniform();
    w.x += Axis(m_MinRandomSpin, m_MaxRandomSpin, 0, u1);
    w.y += Axis(m_MinRandomSpin, m_MaxRandomSpin, 1, u2);
    w.z += Axis(m_MinRandomSpin, m_MaxRandomSpin, 2, u3);
}

void XPfxGravityModule::UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* e)
{
    if (!m_bEnabled)
        return;
    if (!Fall(*this, DeltaTime(t, e->m_fLastUpdateTime), e->m_pPos[i], e->m_pVel[i]))
        return;
    XPfxRandom& r = PfxGeomRandom();
    const float u1 = r.Uniform(), u2 = r.Uniform(), u3 = r.Uniform();
    const XQuat spin =
        PfxEulerQuat(Axis(m_MinRandomSpin, m_MaxRandomSpin, 0, u1), Axis(m_MinRandomSpin, m_MaxRandomSpin, 1, u2),
                     Axis(m_MinRandomSpin, m_MaxRandomSpin, 2, u3));
    // Scaling a quaternion spin means taking part of its rotation from the identity: resilience 0
    // leaves only the random spin, 1 keeps the old spin whole.
    XQuat::Multiply(e->m_pRotVel[i], PfxPartOf(e->m_pRotVel[i], m_fResilience), spin);
}

void XPfxDragModule::UpdateVelocity(float t, int32_t i, XPfxEmitter* e)
{
    if (m_bEnabled && e->HasVelocities())
        Drag(m_fPositionalDrag, DeltaTime(t, e->m_fLastUpdateTime), e->m_pVel[i]);
}

void XPfxDragModule::UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        Drag(m_fPositionalDrag, DeltaTime(t, e->m_fLastUpdateTime), e->m_pVel[i]);
}

// The rotational drag's step is clamped so that a long step or a strong
// drag stops the spin rather than reversing it.
void XPfxDragModule::UpdateRotation(float t, int32_t i, XPfxEmitter* e)
{
    if (!m_bEnabled || !e->HasVelocities())
        return;
    const float f = 1.0f - PfxClamp(DeltaTime(t, e->m_fLastUpdateTime) * m_fRotationalDrag, 0.0f, 1.0f);
    XCoord4f& w = e->m_pRotVel[i];
    w.x *= f;
    w.y *= f;
    w.z *= f;
}

void XPfxDragModule::UpdateGeomRotation(float t, int32_t i, XPfxEmitterGeom* e)
{
    if (!m_bEnabled)
        return;
    // Here the fraction is how far the spin moves towards the identity: 0 changes nothing and 1
    // stops it.
    const float f = PfxClamp(DeltaTime(t, e->m_fLastUpdateTime) * m_fRotationalDrag, 0.0f, 1.0f);
    const XQuat identity = {0.0f, 0.0f, 0.0f, 1.0f};
    XQuat out;
    XQuat::Slerp(out, e->m_pRotVel[i], identity, f);
    e->m_pRotVel[i] = out;
}

void XPfxFollowEmitterModule::UpdateVelocity(float, int32_t i, XPfxEmitter* e)
{
    // Although called in the velocity pass, this moves the position itself and needs no velocity
    // array.
    if (m_bEnabled)
        Follow(m_fGoalWeight, e->m_EmitterWsPosition, e->m_pPos[i]);
}

void XPfxFollowEmitterModule::UpdateGeomVelocity(float, int32_t i, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        Follow(m_fGoalWeight, e->m_EmitterWsPosition, e->m_pPos[i]);
}

void XPfxFollowEmitterModule::UpdateGeomRotation(float, int32_t i, XPfxEmitterGeom* e)
{
    if (!m_bEnabled || m_fGoalRotationWeight == 0.0f)
        return;
    // Full weight copies the emitter's rotation exactly and skips the interpolation.
    if (m_fGoalRotationWeight == 1.0f)
    {
        e->m_pRot[i] = e->m_EmitterWsRotation;
        return;
    }
    XQuat out;
    XQuat::Slerp(out, e->m_pRot[i], e->m_EmitterWsRotation, m_fGoalRotationWeight);
    e->m_pRot[i] = out;
}

void XPfxWindModule::UpdateVelocity(float, int32_t i, XPfxEmitter* e)
{
    if (m_bEnabled && e->m_pVel)
        Blow(m_Direction, m_fInfluence, e->m_pVel[i]);
}

void XPfxWindModule::UpdateGeomVelocity(float, int32_t i, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        Blow(m_Direction, m_fInfluence, e->m_pVel[i]);
}

void XPfxFireModule::UpdateVelocity(float, int32_t i, XPfxEmitter* e)
{
    // Each call lifts the particle by its own height, without a time factor, so larger particles
    // climb faster.
    if (m_bEnabled)
        e->m_pPos[i].y += e->m_pScale[i].y;
}

void XPfxFireModule::UpdateGeomVelocity(float, int32_t i, XPfxEmitterGeom* e)
{
    if (m_bEnabled)
        e->m_pPos[i].y += e->m_pScale[i].y;
}

// Sets Euler angles that turn a sprite to the camera while its axis follows the flight as the
// camera sees it.
void XPfxVelocityAlignModule::UpdateRotation(float, int32_t i, XPfxEmitter* e)
{
    if (!m_bEnabled || !e->m_pVel)
        return;
    const XCoord4f& v = e->m_pVel[i];
    const XCoord4f& p = e->m_pPos[i];
    const XVector3f F = PfxNormalised(v.x, v.y, v.z);
    const XVector3f C =
        PfxNormalised(e->m_CameraPosition.x - p.x, e->m_CameraPosition.y - p.y, e->m_CameraPosition.z - p.z);
    const XVector3f U = Cross(XVector3f{-F.x, -F.y, -F.z}, C);
    // With C of unit length, V is the flight direction less its part along the view. U and V have
    // equal lengths, so their ratio can go to atan2 without normalising.
    const XVector3f V = Cross(U, C);
    float a, b, c;
    // Looking almost along x, C.y and C.z are near zero and give no steady angle. The middle angle
    // is fixed at a quarter turn and the remaining turn is taken from V instead.
    if (C.x > 0.998f)
    {
        a = std::atan2(V.y, V.z);
        b = 1.5707964f;
        c = 0.0f;
    }
    else if (C.x < -0.998f)
    {
        a = std::atan2(V.y, V.z);
        b = -1.5707964f;
        c = 0.0f;
    }
    else
    {
        a = std::atan2(C.y, C.z);
        b = std::asin(-C.x);
        c = std::atan2(V.x, U.x);
    }
    XCoord4f& r = e->m_pRot[i];
    // All three angles are stored negated. The w of the rotation is left alone, as it holds the
    // particle's second random value.
    r.x = -a;
    r.y = -b;
    r.z = -c;
}

void XPfxVelocityAlignModule::UpdateGeomRotation(float, int32_t i, XPfxEmitterGeom* e)
{
    if (!m_bEnabled)
        return;
    const XCoord4f& v = e->m_pVel[i];
    const XVector3f& ev = e->m_EmitterVelocity;
    // The emitter's motion is added, so the mesh lines up with the combined travel and not just
    // its own velocity.
    const XVector3f n = PfxNormalised(v.x + ev.x, v.y + ev.y, v.z + ev.z);
    const XVector3f F = {-n.x, -n.y, -n.z};
    const XVector3f Z = {0.0f, 0.0f, 1.0f};
    const XVector3f r0 = Cross(Z, F);
    // Crossing with z twice keeps the turn about the z axis. Flight along (1, 0, 0) gives r0 = (0,
    // -1, 0) and r1 = (1, 0, 0), so the y row follows the flight.
    const XVector3f r1 = Cross(Z, r0);
    XMatrix4f m = {r0.x, r0.y, r0.z, 0.0f, r1.x, r1.y, r1.z, 0.0f, Z.x, Z.y, Z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    e->m_pRot[i].FromMatrix(m);
}
