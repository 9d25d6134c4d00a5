#include "xmath/XMath.h"
#include "xmath/XMathATan2.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.1415927f;
// 65536 / (2 pi): radians to 16-bit binary angle.
constexpr float kRadiansToBinary = 10430.378f;
// pi / 32768: binary angle to radians.
constexpr float kBinaryToRadians = 9.58738e-5f;

// Sine of a binary angle n in [0, 0x4000].
float BinarySin(int32_t n)
{
    float t = static_cast<float>(n) * kBinaryToRadians;
    float q = t * t;
    return t * (1.0f + q * (-0.16605f + q * 0.00761f));
}

// Cosine of a binary angle n in [0, 0x4000].
float BinaryCos(int32_t n)
{
    float t = static_cast<float>(n) * kBinaryToRadians;
    float q = t * t;
    return 1.0f + q * (-0.4967f + q * 0.03705f);
}

// Float to 32-bit integer by truncation, with the processor's answer for
// values that do not fit (and NaN): the "integer indefinite" 0x80000000.
int32_t TruncateToInt(float f)
{
    if (f > -2147483648.0f && f < 2147483648.0f)
        return static_cast<int32_t>(f);
    return INT32_MIN;
}

// Correctly rounded single-precision square root of a positive finite float,
// usable at compile time by any compiler: Newton's method in double gets
// close, then the float is nudged until the value lies between the midpoints
// to its neighbours. Those midpoints and their squares are exact in double.
constexpr float ConstSqrtf(float f)
{
    const double x = f;
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 200; ++i)
    {
        double next = 0.5 * (r + x / r);
        if (next == r)
            break;
        r = next;
    }
    float s = static_cast<float>(r);
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(s);
        const double up = 0.5 * (static_cast<double>(s) + std::bit_cast<float>(bits + 1));
        const double down = 0.5 * (static_cast<double>(s) + std::bit_cast<float>(bits - 1));
        if (up * up < x)
            s = std::bit_cast<float>(bits + 1);
        else if (down * down > x)
            s = std::bit_cast<float>(bits - 1);
        else
            break;
    }
    return s;
}

// The table the reciprocal square roots read. Entry i covers the floats in
// [0.5, 2) whose top six mantissa bits and lowest exponent bit are i; it
// holds the top mantissa bits of 1/sqrt of the smallest of them, rounded.
// Built by the compiler (correctly rounded square root and IEEE division, as
// at run time), so it is ready before any code runs and reading it costs no
// first-use check.
constexpr std::array<uint8_t, 128> MakeInvSqrtTable()
{
    std::array<uint8_t, 128> t{};
    for (uint32_t i = 0; i < 128; ++i)
    {
        float f = std::bit_cast<float>((i | 0x1F80u) << 17);
        float r = 1.0f / ConstSqrtf(f);
        t[i] = static_cast<uint8_t>((std::bit_cast<uint32_t>(r) + 0x2000u) >> 15);
    }
    // 1/sqrt(1) is exactly 1, whose mantissa bits are all 0: the entry would
    // wrap to 0; 255 keeps the estimate just below 1 instead.
    t[64] = 255;
    return t;
}

constexpr std::array<uint8_t, 128> s_InvSqrtTable = MakeInvSqrtTable();

float RsqrtEstimate(float x)
{
    uint32_t w = XMath::FloatBits(x);
    uint32_t e = (w >> 23) & 0xFFu;
    uint32_t uExponent = (380u - e) >> 1;
    uint32_t uMantissa = s_InvSqrtTable[(w >> 17) & 0x7Fu];
    return XMath::BitsFloat((uExponent << 23) | (uMantissa << 15));
}

// The unit epsilon, 1e-5.
float Epsilon()
{
    static const float s_fEpsilon = 1e-5f;
    return s_fEpsilon;
}
} // namespace

namespace XMath
{
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

void SinCos(float fAngle, float* pSin, float* pCos)
{
    int32_t a = TruncateToInt((fAngle + kPi) * kRadiansToBinary);
    int32_t u = (a & 0xFFFF) - 0x8000;
    int32_t b = u < 0 ? -u : u;
    float s, c;
    if (b < 0x4000)
    {
        s = BinarySin(b);
        c = BinaryCos(b);
    }
    else
    {
        s = BinaryCos(b - 0x4000);
        c = -BinarySin(b - 0x4000);
    }
    *pSin = u < 0 ? -s : s;
    *pCos = c;
}

float ApproxSin(float x)
{
    float x2 = x * x;
    return x * (1.0f + x2 * (-0.16666667f + x2 * (0.008333332f + x2 * (-0.000198409f + x2 * (2.7526e-6f - x2 * 2.39e-8f)))));
}

float ApproxCos(float x)
{
    float x2 = x * x;
    return 1.0f + x2 * (-0.5f + x2 * (0.04166664f + x2 * (-0.0013888397f + x2 * (2.47609e-5f - x2 * 2.605e-7f))));
}

float ApproxTan(float x)
{
    float x2 = x * x;
    return x * (1.0f + x2 * (0.31755f + x2 * 0.2033f));
}

float ApproxTanFine(float x)
{
    float x2 = x * x;
    return x * (1.0f + x2 * (0.3333314f + x2 * (0.1333924f + x2 * (0.05337406f + x2 * (0.02456509f + x2 * (0.002900525f + x2 * 0.009516809f))))));
}

float ApproxAtanRational(float x)
{
    float x2 = x * x;
    return x / (1.0f + 0.28f * x2);
}

float ApproxAtan(float x)
{
    float x2 = x * x;
    return x * (0.999866f + x2 * (-0.3302995f + x2 * (0.180141f + x2 * (-0.085133f + x2 * 0.0208351f))));
}

float ApproxAtanFine(float x)
{
    float x2 = x * x;
    return x * (1.0f + x2 * (-0.33333147f + x2 * (0.19993551f + x2 * (-0.142089f + x2 * (0.10656264f + x2 * (-0.07528964f + x2 * (0.042909615f + x2 * (-0.016165737f + x2 * 0.0028662258f))))))));
}

float ATan2(float y, float x)
{
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float kHalfPi = 1.57079632679489661923f;
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    const float ax = x < 0.0f ? -x : x, ay = y < 0.0f ? -y : y;
    if (ay <= ax)
    {
        // Left of the y axis the angle lies half a turn round, on y's side.
        const float a = ApproxAtanFine(y / x);
        if (x > 0.0f)
            return a;
        return y < 0.0f ? a - kPi : a + kPi;
    }
    return (y > 0.0f ? kHalfPi : -kHalfPi) - ApproxAtanFine(x / y);
}

namespace
{
float AcosCubic(float x)
{
    return 1.5707288f + x * (-0.2121144f + x * (0.074261f - x * 0.0187293f));
}

// Rounding noise can put a cosine just outside [-1, 1], where the square
// root of 1 - x is NaN.
float ClampUnit(float x)
{
    return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}
} // namespace

// The cubic times sqrt(1 - x) fits acos on [0, 1] only (at -1 it gives
// about 2.65 instead of pi), so a negative argument goes through its mirror:
// acos(x) = pi - acos(-x) and asin(x) = -asin(-x). Non-negative arguments
// take the same operations as ever, so their results keep every bit.
float ApproxAcos(float x)
{
    x = ClampUnit(x);
    if (x < 0.0f)
        return 3.1415927f - std::sqrt(1.0f + x) * AcosCubic(-x);
    return std::sqrt(1.0f - x) * AcosCubic(x);
}

float ApproxAsin(float x)
{
    x = ClampUnit(x);
    if (x < 0.0f)
        return std::sqrt(1.0f + x) * AcosCubic(-x) - 1.5707964f;
    return 1.5707964f - std::sqrt(1.0f - x) * AcosCubic(x);
}

bool IsNearlyEqualTol(float a, float b, float fTolerance)
{
    // Clearing the sign bit gives |a - b|; for finite values comparing the
    // patterns as integers orders them as the floats are ordered.
    int32_t d = static_cast<int32_t>(FloatBits(a - b) & 0x7FFFFFFFu);
    return d < static_cast<int32_t>(FloatBits(fTolerance));
}

bool IsNearlyEqual(float a, float b)
{
    return IsNearlyEqualTol(a, b, Epsilon());
}

bool IsNearlyZero(float a)
{
    return static_cast<int32_t>(FloatBits(a) & 0x7FFFFFFFu) < static_cast<int32_t>(FloatBits(Epsilon()));
}
} // namespace XMath

float QorSqrt(float x)
{
    return std::sqrt(x);
}

float QorPow(float a, float b)
{
    return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

bool QorIsFinite(float x)
{
    return std::isfinite(x);
}

float QorRsqrt(float x)
{
    x = std::fabs(x);
    float y0 = RsqrtEstimate(x);
    return y0 * (3.0f - y0 * y0 * x) * 0.5f;
}

float QorRsqrtAccurate(float x)
{
    x = std::fabs(x);
    float y0 = RsqrtEstimate(x);
    float y1 = y0 * (3.0f - y0 * y0 * x) * 0.5f;
    return y1 * (3.0f - x * (y1 * y1)) * 0.5f;
}

const uint8_t* g_pInvSqrtTable = nullptr;

int QorInvSqrtInit()
{
    g_pInvSqrtTable = s_InvSqrtTable.data();
    return 0;
}

int QorInvSqrtShutdown()
{
    g_pInvSqrtTable = nullptr;
    return 0;
}

int32_t* QorClampInt(int32_t* pValue, int32_t* pUpper, int32_t* pLower)
{
    int32_t* p = *pUpper < *pValue ? pUpper : pValue;
    return *p < *pLower ? pLower : p;
}
