// What the particle sources share: the two particle random streams, the
// pool operations that point and geometry emitters have in common, the
// emission clock, and small vector helpers.
#pragma once

#include <cmath>
#include <cstdint>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xmath/XCoord.h"
#include "xmath/XQuat.h"
#include "xmath/XVector3.h"

// A lagged additive generator of 55 words. Particle motion is cosmetic: it
// never takes part in game logic, replays or snapshots, so the streams are
// seeded from the clock and are separate from the logic generator.
struct XPfxRandom
{
    uint32_t s[55] = {};
    uint32_t j = 31;
    uint32_t k = 0;
    bool bSeeded = false;

    void Seed(uint32_t uSeed);
    uint32_t Next()
    {
        const uint32_t v = (s[j] + s[k]) & 0x3FFFFFFFu;
        s[k] = v;
        k = k == 54 ? 0 : k + 1;
        j = j == 54 ? 0 : j + 1;
        return v >> 6;
    }
    float Uniform() { return static_cast<float>(Next()) / 16777215.0f; }
    float Signed() { return static_cast<float>(Next()) / 8388607.0f - 1.0f; }
    // lo + (hi - lo) * uniform.
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
};

// The point-particle stream and the geometry stream.
XPfxRandom& PfxPointRandom();
XPfxRandom& PfxGeomRandom();
// Seeds a stream from the millisecond clock unless it is seeded already.
void PfxSeedOnce(XPfxRandom& r);

inline XVector3f PfxV3(float x, float y, float z)
{
    return XVector3f{x, y, z};
}
inline float PfxLength(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}
// The unit vector along (x, y, z); zero stays zero.
inline XVector3f PfxNormalised(float x, float y, float z)
{
    const float l = PfxLength(x, y, z);
    return l > 0.0f ? XVector3f{x / l, y / l, z / l} : XVector3f{0.0f, 0.0f, 0.0f};
}
inline bool PfxAlive(float fLife)
{
    return fLife >= 0.0f && fLife <= 1.0f;
}
inline float PfxClamp(float v, float lo, float hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}
// The quaternion of Euler angles (x, y, z): about z, then y, then x.
inline XQuat PfxEulerQuat(float x, float y, float z)
{
    XQuat q;
    q.FromEuler(z, y, x);
    return q;
}
// Spherical interpolation from the identity towards q by t.
inline XQuat PfxPartOf(const XQuat& q, float t)
{
    const XQuat identity = {0.0f, 0.0f, 0.0f, 1.0f};
    XQuat out;
    XQuat::Slerp(out, identity, q, t);
    return out;
}

// A spread direction for a new particle (unrotated), its length the speed
// drawn between low and high. bRotate says the direction is to be turned
// by the emitter's rotation (the cone case).
XVector3f PfxSpreadDirection(XPfxRandom& r, float fMinSpread, float fMaxSpread, float fLow, float fHigh,
                             const XCoord3f& adjust, bool* pbRotate);

// The plan of one emission step: how many particles, their spacing, and the
// emission time after the last one.
struct XPfxEmitPlan
{
    int32_t nCount = 0;
    float fInterval = 0.0f;
    float fNext = 0.0f;
};
struct XPfxEmissionClock;
// Steps 2 to 5 of an emission: the count from the time since the last
// emission, capped by the time since the emission's previous update so that
// a long pause does not release a burst, and by the free slots.
XPfxEmitPlan PfxPlanEmission(XPfxEmissionClock& clock, float t, float fRate, uint32_t nFreeSlots);

// Pool operations shared by the point and geometry emitters (both keep the
// same member names).
template <class E>
int32_t PfxLastActive(E* e)
{
    if (!e->m_pPos)
        e->CacheArrays();
    while (e->m_nLastActiveParticle >= 0 && e->m_pPos && !PfxAlive(e->m_pPos[e->m_nLastActiveParticle].w))
        --e->m_nLastActiveParticle;
    QOR_CHECK(e->m_nLastActiveParticle >= -1 && e->m_nLastActiveParticle <= static_cast<int32_t>(e->m_uMaxParticles),
              "(m_LastActiveParticle >= -1) && (m_LastActiveParticle <= (int) m_MaxParticles)");
    return e->m_nLastActiveParticle;
}

template <class E>
int32_t PfxFindFree(E* e)
{
    const int32_t nStart = PfxLastActive(e) + 1;
    if (!e->m_pPos)
        return -1;
    const int32_t nPool = static_cast<int32_t>(e->m_uBuiltSlots);
    for (int32_t i = nStart; i < nPool; ++i)
        if (!PfxAlive(e->m_pPos[i].w))
            return i;
    return -1;
}

template <class E>
int32_t PfxFindById(const E* e, uint32_t uId)
{
    for (int32_t i = 0; i <= e->m_nLastActiveParticle && e->m_pIds; ++i)
        if (e->m_pIds[i] == uId)
            return i;
    return -1;
}

// Free slots of the pool past the last live particle.
template <class E>
uint32_t PfxFreeSlots(const E* e)
{
    const int64_t n = static_cast<int64_t>(e->m_uBuiltSlots) - (e->m_nLastActiveParticle + 1);
    return n > 0 ? static_cast<uint32_t>(n) : 0u;
}

// A new object of the source's own class (one reference) holding a copy of
// every field of the source; null when the class cannot be created.
template <class T>
T* PfxCopyOf(T* pSrc)
{
    if (!pSrc)
        return nullptr;
    T* pCopy = QorDetail::FromPrimary<T>(pSrc->GetClass()->CreateInstance());
    if (!pCopy)
        return nullptr;
    pCopy->AddRef();
    pCopy->CopyFrom(pSrc);
    return pCopy;
}
