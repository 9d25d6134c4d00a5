// Scalar helpers of the math unit.
//
// All math is single precision and every intermediate result is rounded to a
// 32-bit float before it is used again (the build forbids contraction into
// fused multiply-adds), so results are bit-identical on every machine: game
// logic compares state hashes between machines.
#pragma once

#include <cstdint>

namespace XMath
{
// Sine and cosine of an angle in radians, through a 16-bit binary angle
// (1/65536 of a turn) and short polynomials. Angles outside (-pi, pi] wrap.
void SinCos(float fAngle, float* pSin, float* pCos);

// Polynomial approximations (x in radians for the forward functions).
float ApproxSin(float x);
float ApproxCos(float x);
float ApproxTan(float x);
float ApproxTanFine(float x);
float ApproxAtanRational(float x);
float ApproxAtan(float x);
float ApproxAtanFine(float x);
// Arc sine and arc cosine by a cubic times a square root, on the whole of
// [-1, 1] (negative arguments by symmetry). Arguments just outside [-1, 1]
// (rounding noise) are clamped, so they never give NaN.
float ApproxAsin(float x);
float ApproxAcos(float x);

// |a - b| < 1e-5, |a| < 1e-5, |a - b| < fTolerance, decided on bit patterns.
bool IsNearlyEqual(float a, float b);
bool IsNearlyZero(float a);
bool IsNearlyEqualTol(float a, float b, float fTolerance);

// Bit pattern of a float and back.
uint32_t FloatBits(float f);
float BitsFloat(uint32_t u);
} // namespace XMath

// The run time's square root of x, rounded to float.
float QorSqrt(float x);
// a to the power b, computed in double precision and rounded to float.
float QorPow(float a, float b);
// True unless x is infinite or NaN.
bool QorIsFinite(float x);
// The same, under the name the bound checks of the scene code use.
inline bool VazFinite(float x)
{
    return QorIsFinite(x);
}
// Four consecutive floats (a colour, a quaternion, a four-vector) set from
// four values, or copied from another four (the two may not overlap).
inline void QorSet4f(float* pDest, float a, float b, float c, float d)
{
    pDest[0] = a;
    pDest[1] = b;
    pDest[2] = c;
    pDest[3] = d;
}
inline void QorCopy4f(float* pDest, const float* pSource)
{
    QorSet4f(pDest, pSource[0], pSource[1], pSource[2], pSource[3]);
}

// Reciprocal square root: table estimate and one Newton step (about 0.1 %).
// The sign of x is ignored; 0 gives a large finite value.
float QorRsqrt(float x);
// The same estimate with two Newton steps.
float QorRsqrtAccurate(float x);

// The 128-entry reciprocal-square-root table: null until QorInvSqrtInit has
// run and after QorInvSqrtShutdown. The reciprocal square roots do not depend
// on it being set: the table itself is constant data, valid from load.
extern const uint8_t* g_pInvSqrtTable;
// Start function of the "InvSqrt" start-up module; returns 0.
int QorInvSqrtInit();
// Stop function of the "InvSqrt" start-up module; returns 0.
int QorInvSqrtShutdown();

// Clamps *pValue to [*pLower, *pUpper] and returns the address of the chosen
// integer: the smaller of value and upper (the value's on a tie), then the
// lower bound's address when that is below it.
int32_t* QorClampInt(int32_t* pValue, int32_t* pUpper, int32_t* pLower);
