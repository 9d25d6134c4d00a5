// What the particle sources share: the two particle random streams, the
// emission clock, the free-slot count and copies of modules, and small
// vector helpers. (The emitters' own shared operations are in
// XPfxFamily.h.)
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
    float Uniform() { return ToUniform(Next()); }
    float Signed() { return ToSigned(Next()); }
    // A drawn value (24 bits) as 0..1 and as -1..1.
    static float ToUniform(uint32_t v) { return static_cast<float>(v) / 16777215.0f; }
    static float ToSigned(uint32_t v) { return static_cast<float>(v) / 8388607.0f - 1.0f; }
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
// a += b * s, all four components.
inline void PfxAdd4(XCoord4f& a, const XCoord4f& b, float s)
{
    a.x += b.x * s;
    a.y += b.y * s;
    a.z += b.z * s;
    a.w += b.w * s;
}
// A value that is not a number (a damaged effect's times) clamps to the low
// end: a sample index or a count made from it must stay inside its range.
inline float PfxClamp(float v, float lo, float hi)
{
    return v > hi ? hi : (v >= lo ? v : lo);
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
