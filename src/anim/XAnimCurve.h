// Key curves: the run-time form of an animation channel, and its
// evaluation at a clip time.
//
// A curve is a list of keys in strictly increasing time order, each with an
// incoming and an outgoing tangent, plus a rule for the time before the
// first key and one for the time after the last. A segment between two keys
// is a cubic Bezier curve in (time, value) whose handles lie a third of each
// tangent away from the keys: evaluated as a Hermite polynomial in time
// (plain curves), or by solving the time polynomial for the curve
// parameter (weighted curves, whose tangent lengths are free). A key whose
// out-tangent is (0, 0) holds its value until the next key.
//
// Evaluation is a plain function of the curve and the time: nothing is
// cached between calls, and the only state it writes is the IsLinear flag.
#pragma once

#include <cstdint>
#include <vector>

#include "anim/XAnimData.h"

// One key: six floats in this order (the archived order of a key is
// different; see XAnimClipLibrary).
struct XAnimKey
{
    float fTime;
    float fValue;
    float fInTanX, fInTanY;
    float fOutTanX, fOutTanY;
};
static_assert(sizeof(XAnimKey) == 24, "a key is six floats");

struct XAnimCurve
{
    enum : uint8_t
    {
        kMustContribute = 0x01,
        kIsWeighted = 0x02,
        kIsStatic = 0x04,
        kIsLinear = 0x08,
    };

    uint8_t uFlags = 0;
    // Bits 0-2 the pre-infinity, bits 3-5 the post-infinity.
    uint32_t uInfinity = kInfinityInvalid | (kInfinityInvalid << 3);
    uint16_t uAttribute = 0;
    std::vector<XAnimKey> Keys;

    bool Has(uint8_t uFlag) const { return (uFlags & uFlag) != 0; }
    void Set(uint8_t uFlag, bool bOn) { uFlags = bOn ? (uFlags | uFlag) : (uFlags & ~uFlag); }
    uint32_t GetPreInfinity() const { return uInfinity & 7u; }
    uint32_t GetPostInfinity() const { return (uInfinity >> 3) & 7u; }
    // Only the low three bits of the value are kept.
    void SetPreInfinity(uint32_t e) { uInfinity = (uInfinity & ~7u) | (e & 7u); }
    void SetPostInfinity(uint32_t e) { uInfinity = (uInfinity & ~(7u << 3)) | ((e & 7u) << 3); }
};

// The single-precision epsilon 2^-23, found once as the smallest power of
// two whose sum with 1 still exceeds 1.
float AnimEpsilon();

// The curve's value at clip time t. An invalid infinity mode (5, and the
// values 6 and 7 a stored word can hold) acts as constant: the first or
// last key's value holds.
float EvaluateCurve(XAnimCurve* pCurve, float t);
// The value of the last key (0 for a curve without keys).
float LastKeyValue(const XAnimCurve* pCurve);

// The real roots of c[0] + c[1]·s + ... + c[n]·s^n between lo and hi (each
// end included when asked), in increasing order, written to pRoots (room for
// n roots); their count, or -1 when the polynomial vanishes within
// tolerance. n is at most kMaxPolynomialDegree.
constexpr int kMaxPolynomialDegree = 8;
int PolynomialRoots(const float* c, int n, float lo, bool bIncludeLo, float hi, bool bIncludeHi, float* pRoots);
