// Curve evaluation: infinity rules, key search, Hermite and weighted Bezier
// segments, and the polynomial root finder the weighted segments use.
#include "anim/XAnimCurve.h"

#include <cmath>

#include "xbase/XDebug.h"

namespace
{
constexpr float kOneThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;
constexpr float kFourThirds = 1.3333334f;
// The slope of a segment whose handle has no length in time.
constexpr float kVerticalSlope = 5729578.0f;

// Relies on the linear, cyclic and oscillating modes being consecutive in the enum, with linear
// first and oscillate last. Modes outside that range make EvaluateCurve fall through to the plain
// key search, which holds the end values.
bool IsCyclicOrLinear(uint32_t eMode)
{
    return eMode >= kInfinityLinear && eMode <= kInfinityOscillate;
}

// c holds n + 1 coefficients, constant term first. For c = {1, 2, 3} and s = 2, v goes 3, 8, 17.
float Horner(const float* c, int n, float s)
{
    float v = c[n];
    for (int i = n - 1; i >= 0; --i)
        v = v * s + c[i];
    return v;
}

// Power-form coefficients of the cubic Bezier (p0, p1, p2, p3), s^0 first.
void BezierPowerForm(float p0, float p1, float p2, float p3, float* c)
{
    c[0] = p0;
    c[1] = 3.0f * (p1 - p0);
    c[2] = 3.0f * (p2 - 2.0f * p1 + p0);
    c[3] = p3 - 3.0f * p2 + 3.0f * p1 - p0;
}

// Keeps the time polynomial of the normalised handles (0, c1, c2, 1)
// monotonic on 0 to 1.
void ConstrainHandles(float& c1, float& c2)
{
    const float eps = AnimEpsilon();
    float c2p = 1.0f - c2;
    if (c1 < 0.0f)
        c1 = 0.0f;
    if (c2p < 0.0f)
        c2p = 0.0f;
    // With c2p the length of the second handle measured back from 1, this expression is a quarter
    // of the discriminant of the time derivative (over 3). Positive means two turning points, so
    // one time could match several parameters; eps keeps the result slightly inside the limit.
    if ((c1 > 1.0f || c2p > 1.0f) && (c2p - 2.0f) * c2p + c1 * (c2p + c1 - 2.0f) + 1.0f + eps > 0.0f)
    {
        if (!(c1 + eps < kFourThirds))
        {
            // 4/3 is the longest first handle that can still be monotonic, and only a second
            // handle of 1/3 goes with it, so both are set together.
            c1 = kFourThirds - eps;
            c2p = kOneThird - eps;
        }
        else
        {
            // For a fixed c1 the limit is a quadratic in c2p, with roots (-d - e) / 2 and (-d + e)
            // / 2. c2p is moved just inside that interval: c1 = 1 gives d = -1, e = 1 and an
            // interval of 0 to 1. The clamp on disc keeps rounding from feeding a negative number
            // to sqrt.
            const float d = c1 - 2.0f;
            const float disc = d * d - 4.0f * (c1 - 1.0f) * (c1 - 1.0f);
            const float e = std::sqrt(disc > 0.0f ? disc : 0.0f);
            const float g = (e - d) / 2.0f;
            if (g < c2p + eps)
                c2p = g - eps;
            else
            {
                const float h = eps + (-d - e) / 2.0f;
                if (c2p < h)
                    c2p = h;
            }
        }
    }
    c2 = 1.0f - c2p;
}

// Turns the handles into end slopes m1 and m2, then builds the cubic in u = t - x0 that meets both
// keys with those slopes. With dx = 2, dy = 4 and flat tangents, a = -1 and b = 3, so u = 1 gives
// y0 + 2, half way up.
float HermiteSegment(float x0, float x1, float x2, float x3, float y0, float y1, float y2, float y3, float t)
{
    const float dx = x3 - x0;
    const float dy = y3 - y0;
    const float m1 = x1 == x0 ? kVerticalSlope : (y1 - y0) / (x1 - x0);
    const float m2 = x3 == x2 ? kVerticalSlope : (y3 - y2) / (x3 - x2);
    const float dx2 = dx * dx;
    const float a = (1.0f / dx2) * (m1 * dx + m2 * dx - dy - dy) / dx;
    const float b = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
    const float c = m1;
    const float d = y0;
    const float u = t - x0;
    return ((a * u + b) * u + c) * u + d;
}

// Time is a cubic in the curve parameter here, so the parameter is solved for first and the value
// read from the second cubic. Handle times are scaled so the segment runs from 0 to 1; x3 must be
// greater than x0.
float WeightedSegment(XAnimCurve* pCurve, float x0, float x1, float x2, float x3, float y0, float y1, float y2,
                      float y3, float t)
{
    const float dx = x3 - x0;
    const float u1 = (x1 - x0) / dx;
    const float u2 = (x2 - x0) / dx;
    // Handles at exactly one and two thirds make time equal to the parameter. The flag only
    // records this; the solve below runs either way.
    pCurve->Set(XAnimCurve::kIsLinear, u1 == kOneThird && u2 == kTwoThirds);

    float c1 = u1 < 0.0f ? 0.0f : u1;
    float c2 = u2 > 1.0f ? 1.0f : u2;
    if (c1 > 1.0f || c2 < -1.0f)
        ConstrainHandles(c1, c2);
    // A shortened handle keeps its direction.
    if (c1 != u1 && u1 != 0.0f)
        y1 = y0 + (y1 - y0) * c1 / u1;
    // The value is scaled by the same ratio as the time. A handle of zero length in time (u2 = 1,
    // or u1 = 0 above) is skipped because the ratio would divide by zero.
    if (c2 != u2 && u2 != 1.0f)
        y2 = y3 - (y3 - y2) * (1.0f - c2) / (1.0f - u2);

    float aTime[4], aValue[4];
    BezierPowerForm(0.0f, c1, c2, 1.0f, aTime);
    BezierPowerForm(y0, y1, y2, y3, aValue);
    const float s0 = t == x0 ? 0.0f : (t == x3 ? 1.0f : (t - x0) / dx);
    // Moving the constant term turns "time equals s0" into a search for a zero.
    aTime[0] -= s0;
    float aRoots[3];
    const int nRoots = PolynomialRoots(aTime, 3, 0.0f, true, 1.0f, true, aRoots);
    // Any count other than one, including -1, falls back to s = 0, which yields the value y0.
    const float s = nRoots == 1 ? aRoots[0] : 0.0f;
    return Horner(aValue, 3, s);
}

// The value at a time within the keys (or at the first or last key's value
// outside them): the key search and the segment.
float EvaluateInside(XAnimCurve* pCurve, float t)
{
    const std::vector<XAnimKey>& keys = pCurve->Keys;
    if (pCurve->Has(XAnimCurve::kIsStatic))
        return keys.front().fValue;
    // Without an exact hit, lo ends as the index of the first key later than t. For key times 0,
    // 10, 20 and t = 12, lo goes 0, 2 and stops at 2, so the segment is keys 1 and 2. A hit
    // returns the key value without touching the tangents.
    int lo = 0, hi = static_cast<int>(keys.size()) - 1;
    while (hi >= lo)
    {
        const int mid = (lo + hi) / 2;
        if (keys[mid].fTime > t)
            hi = mid - 1;
        else if (t > keys[mid].fTime)
            lo = mid + 1;
        else
            return keys[mid].fValue;
    }
    if (lo == 0)
        return keys.front().fValue;
    if (lo == static_cast<int>(keys.size()))
        return keys.back().fValue;
    const XAnimKey& a = keys[lo - 1];
    const XAnimKey& b = keys[lo];
    if (a.fOutTanX == 0.0f && a.fOutTanY == 0.0f)
        return a.fValue;
    const float x0 = a.fTime, x1 = a.fTime + a.fOutTanX * kOneThird;
    const float x2 = b.fTime - b.fInTanX * kOneThird, x3 = b.fTime;
    const float y0 = a.fValue, y1 = a.fValue + a.fOutTanY * kOneThird;
    const float y2 = b.fValue - b.fInTanY * kOneThird, y3 = b.fValue;
    if (pCurve->Has(XAnimCurve::kIsWeighted))
        return WeightedSegment(pCurve, x0, x1, x2, x3, y0, y1, y2, y3, t);
    return HermiteSegment(x0, x1, x2, x3, y0, y1, y2, y3, t);
}

// The value before the first key (bBefore) or after the last, for the
// linear and cyclic modes.
float EvaluateInfinity(XAnimCurve* pCurve, float t, bool bBefore)
{
    const XAnimKey& first = pCurve->Keys.front();
    const XAnimKey& last = pCurve->Keys.back();
    const float t0 = first.fTime, tN = last.fTime;
    const float vFirst = first.fValue, vLast = last.fValue;
    const float range = tN - t0;
    // A single key has no period to repeat, and dividing by range would fail; its value is used
    // for the linear mode as well.
    if (range == 0.0f)
        return vFirst;
    // q counts periods beyond the nearer end: w is the number of whole ones, f the remaining time
    // and n the period number starting at 1. For keys from 0 to 10 and t = 23, q = 1.3, f = 3 and
    // n = 2.
    const float q = t > tN ? (t - tN) / range : (t - t0) / range;
    float w = 0.0f;
    const float fraction = std::modf(q, &w);
    const float f = std::fabs(fraction) * range;
    const float n = std::fabs(w) + 1.0f;
    const bool bOdd = std::fmod(n, 2.0f) != 0.0f;
    const uint32_t eMode = bBefore ? pCurve->GetPreInfinity() : pCurve->GetPostInfinity();
    float u = t0;
    switch (eMode)
    {
    case kInfinityOscillate:
        // Odd periods run mirrored, even ones forward. After keys 0 to 10, t = 13 maps to 7 and t
        // = 23 maps to 3.
        u = bBefore ? (bOdd ? t0 + f : tN - f) : (bOdd ? tN - f : t0 + f);
        break;
    case kInfinityCycle:
    case kInfinityCycleRelative:
        u = bBefore ? tN - f : t0 + f;
        break;
    case kInfinityLinear:
        // Extends the end key's tangent as a straight line; a tangent without time length has no
        // usable slope, so the key value holds.
        if (bBefore)
            return first.fInTanX == 0.0f ? vFirst : vFirst - first.fInTanY * (t0 - t) / first.fInTanX;
        return last.fOutTanX == 0.0f ? vLast : vLast + last.fOutTanY * (t - tN) / last.fOutTanX;
    default:
        return bBefore ? vFirst : vLast;
    }
    // Rounding must not carry the time back outside the keys.
    if (u < t0)
        u = t0;
    if (u > tN)
        u = tN;
    float result = EvaluateInside(pCurve, u);
    if (eMode == kInfinityCycleRelative)
        result = bBefore ? result - (vLast - vFirst) * n : result + (vLast - vFirst) * n;
    return result;
}

// Brent's method on [a, b] where p(a) and p(b) have opposite signs.
float Brent(const float* c, int n, float a, float b, float fa, float fb)
{
    const float eps = AnimEpsilon();
    if (std::fabs(fa) < eps)
        return a;
    if (std::fabs(fb) < eps)
        return b;
    float cc = a, fc = fa, d = b - a, e = d;
    for (int nIter = 0; nIter < 100; ++nIter)
    {
        // From here on b and cc bracket the root. If their values share a sign, the previous point
        // a takes over as the other end.
        if ((fb > 0.0f) == (fc > 0.0f))
        {
            cc = a;
            fc = fa;
            d = e = b - a;
        }
        // Keeps the better estimate in b, the point that is returned.
        if (std::fabs(fc) < std::fabs(fb))
        {
            a = b;
            b = cc;
            cc = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tol = 2.0f * eps * std::fabs(b) + 0.5f * eps;
        const float m = 0.5f * (cc - b);
        if (std::fabs(m) <= tol || fb == 0.0f)
            return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb))
        {
            float p, q, r;
            const float s = fb / fa;
            if (a == cc)
            {
                // With only two distinct points this is a secant step, otherwise inverse quadratic
                // interpolation. For a = 0, b = 1, fa = -2, fb = 1 the step p / q becomes -1/3 and
                // b moves to 2/3.
                p = 2.0f * m * s;
                q = 1.0f - s;
            }
            else
            {
                q = fa / fc;
                r = fb / fc;
                p = s * (2.0f * m * q * (q - r) - (b - a) * (r - 1.0f));
                q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f)
                q = -q;
            else
                p = -p;
            // The interpolated step is taken only if it stays well within the bracket and is under
            // half the step before last; otherwise the bracket is halved.
            if (2.0f * p < std::fmin(3.0f * m * q - std::fabs(tol * q), std::fabs(e * q)))
            {
                e = d;
                d = p / q;
            }
            else
            {
                d = m;
                e = m;
            }
        }
        else
        {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        // A step of at least tol ensures that b moves.
        b += std::fabs(d) > tol ? d : (m > 0.0f ? tol : -tol);
        fb = Horner(c, n, b);
    }
    return b;
}
} // namespace

float AnimEpsilon()
{
    static const float s_fEps = [] {
        // Volatile forces each value to be stored as a float, so wider registers cannot make the
        // result smaller.
        volatile float e = 1.0f;
        for (;;)
        {
            volatile float fHalf = e * 0.5f;
            volatile float fSum = 1.0f + fHalf;
            if (!(fSum > 1.0f))
                return static_cast<float>(e);
            e = fHalf;
        }
    }();
    return s_fEps;
}

float EvaluateCurve(XAnimCurve* pCurve, float t)
{
    if (!pCurve || pCurve->Keys.empty())
        return 0.0f;
    const uint32_t ePre = pCurve->GetPreInfinity();
    const uint32_t ePost = pCurve->GetPostInfinity();
    // The outcome of the check is ignored here, so an invalid mode is still evaluated.
    QOR_CHECK(ePre != kInfinityInvalid, "pCurve->ePreInfinity != kInfinityInvalid");
    if (IsCyclicOrLinear(ePre) && t < pCurve->Keys.front().fTime)
        return EvaluateInfinity(pCurve, t, true);
    if (IsCyclicOrLinear(ePost) && t > pCurve->Keys.back().fTime)
        return EvaluateInfinity(pCurve, t, false);
    return EvaluateInside(pCurve, t);
}

float LastKeyValue(const XAnimCurve* pCurve)
{
    return pCurve && !pCurve->Keys.empty() ? pCurve->Keys.back().fValue : 0.0f;
}

int PolynomialRoots(const float* pCoefficients, int n, float lo, bool bIncludeLo, float hi, bool bIncludeHi,
                    float* pRoots)
{
    if (!QOR_CHECK(n >= 0 && n <= kMaxPolynomialDegree, "n <= kMaxPolynomialDegree"))
        return 0;
    const float eps = AnimEpsilon();
    float s = 0.0f;
    for (int i = 0; i <= n; ++i)
        s += std::fabs(pCoefficients[i]);
    // Grows with the degree and the interval; for a cubic on 0 to 1 it is 4 epsilon. It stays
    // unchanged when the degree drops below.
    const float tol = eps * static_cast<float>(n + 1) * (std::fabs(lo) + std::fabs(hi));
    if (s <= tol)
        return -1;
    float c[kMaxPolynomialDegree + 1];
    // Scaling the absolute sum to 1 lets one tolerance suit polynomials of any size.
    for (int i = 0; i <= n; ++i)
        c[i] = pCoefficients[i] / s;
    // Negligible leading terms are dropped, so a cubic that is really a line reaches the direct
    // solution.
    while (n > 0 && std::fabs(c[n]) < tol)
        --n;
    if (n == 0)
        return 0;
    if (n == 1)
    {
        float r = -c[0] / c[1];
        // An included end accepts a root up to tol outside, which is then clamped onto it; an
        // excluded end rejects roots within tol of it.
        const bool bAboveLo = (bIncludeLo ? r + tol : r - tol) > lo;
        const bool bBelowHi = (bIncludeHi ? r - tol : r + tol) < hi;
        if (!bAboveLo || !bBelowHi)
            return 0;
        if (r < lo)
            r = lo;
        if (r > hi)
            r = hi;
        pRoots[0] = r;
        return 1;
    }
    // Between consecutive roots of the derivative the polynomial is
    // monotonic: each sign change brackets exactly one root.
    float d[kMaxPolynomialDegree];
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<float>(i + 1) * c[i + 1];
    float aBounds[kMaxPolynomialDegree + 1];
    // The derivative's roots go in from slot 1, leaving slot 0 for lo. Open ends keep lo and hi
    // from appearing twice. At most n - 1 extrema plus two ends fit the n + 1 slots.
    const int nExtrema = PolynomialRoots(d, n - 1, lo, false, hi, false, aBounds + 1);
    if (nExtrema < 0)
        return 0;
    aBounds[0] = lo;
    aBounds[nExtrema + 1] = hi;
    const int nBounds = nExtrema + 2;
    int nRoots = 0;
    auto Add = [&](float r) {
        // One root can be found both by a bracket and at a bound; near duplicates are averaged
        // into one.
        if (nRoots > 0 && std::fabs(r - pRoots[nRoots - 1]) < tol)
            pRoots[nRoots - 1] = (pRoots[nRoots - 1] + r) * 0.5f;
        else if (nRoots < n)
            pRoots[nRoots++] = r;
    };
    float fPrev = Horner(c, n, aBounds[0]);
    for (int i = 0; i < nBounds; ++i)
    {
        const float x = aBounds[i];
        const float fx = i == 0 ? fPrev : Horner(c, n, x);
        if (i > 0 && ((fPrev < 0.0f && fx > 0.0f) || (fPrev > 0.0f && fx < 0.0f)))
            Add(Brent(c, n, aBounds[i - 1], x, fPrev, fx));
        // An inner bound is an extremum, so a near-zero value there is a root where the curve
        // touches zero without a sign change.
        const bool bEndAllowed = (i == 0) ? bIncludeLo : (i == nBounds - 1 ? bIncludeHi : true);
        if (bEndAllowed && std::fabs(fx) < tol)
            Add(x);
        fPrev = fx;
    }
    return nRoots;
}
