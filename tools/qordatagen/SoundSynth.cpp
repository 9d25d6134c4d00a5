/*
 * Builds and shapes mono sounds sample by sample and ends by packing them into a wave file. The
 * functions on top are a small maths layer (sine, powers of two, logarithm) that the filters,
 * envelopes, fades and loop seams call in place of library versions. Noise, phases, filters and
 * delays carry state from one sample to the next, so samples have to be fed in time order and each
 * voice needs its own objects. Signal holds the samples; its methods and the loop, reverb and
 * retune functions rewrite them in place, and WaveFile only reads them.
 */
#include "qordatagen/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace DataGen::Synth
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kLn2 = 0.693147180559945309417;
constexpr double kLog2E = 1.442695040888963407360;
} // namespace

double Sin(double dTurns)
{
    // The floor brings any phase, negative ones too, into [0, 1), and the next step into [-0.5,
    // 0.5). A phase of 0.4 then folds to 0.1, which has the same sine.
    double r = dTurns - std::floor(dTurns);
    if (r >= 0.5)
        r -= 1.0;
    // Folded onto a quarter turn about zero, where the series converges
    // fast: the terms up to x^13 leave less than 1e-9.
    if (r > 0.25)
        r = 0.5 - r;
    else if (r < -0.25)
        r = -0.5 - r;
    const double x = r * kTwoPi;
    const double x2 = x * x;
    return x * (1.0 + x2 * (-1.0 / 6.0 +
                            x2 * (1.0 / 120.0 +
                                  x2 * (-1.0 / 5040.0 +
                                        x2 * (1.0 / 362880.0 +
                                              x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0)))))));
}

double Cos(double dTurns)
{
    return Sin(dTurns + 0.25);
}

double TanHalfTurn(double x)
{
    // The limit of 0.49 keeps the cosine below away from zero, so the result stays finite, at most
    // about 32.
    x = Clamp(x, 0.0, 0.49);
    return Sin(0.5 * x) / Cos(0.5 * x);
}

double Exp2(double x)
{
    // Keeps the exponent inside what a double can hold and the later cast to int in range.
    x = Clamp(x, -1000.0, 1000.0);
    // Split into a whole and a fractional part: -1.25 gives n = -2 and a fraction of 0.75, so the
    // answer is 2^0.75 / 4, about 0.42. The floor, unlike a cast, keeps the fraction from going
    // negative.
    const double n = std::floor(x);
    // 2^f for f in [0, 1) as e^y with y below ln 2: the series to y^13.
    const double y = (x - n) * kLn2;
    double dTerm = 1.0, dSum = 1.0;
    for (int i = 1; i <= 13; ++i)
    {
        // Each term is made from the one before, y^i / i!, so no power or factorial is computed.
        dTerm *= y / i;
        dSum += dTerm;
    }
    return std::ldexp(dSum, static_cast<int>(n));
}

double Exp(double x)
{
    return Exp2(x * kLog2E);
}

double Decibels(double dDb)
{
    // 20 log10(2) decibels to a doubling.
    return Exp2(dDb / 6.020599913279624);
}

double Semitones(double dSemitones)
{
    return Exp2(dSemitones / 12.0);
}

double SoftClip(double x)
{
    // A rational fit of tanh that reaches 1 with zero slope at 3.
    if (x >= 3.0)
        return 1.0;
    if (x <= -3.0)
        return -1.0;
    const double x2 = x * x;
    return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

double Clamp(double x, double dLow, double dHigh)
{
    // A NaN fails both comparisons and comes back unchanged.
    return x < dLow ? dLow : (x > dHigh ? dHigh : x);
}

double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

double Log2(double x)
{
    // Written as a negation so that NaN also takes this way out.
    if (!(x > 0.0))
        return 0.0;
    // x = m 2^e with m in [0.5, 1); ln(m) = 2 atanh(z), z = (m - 1)/(m + 1)
    // in [-1/3, 0), whose odd series is below 1e-19 after twenty terms.
    int nExp = 0;
    // For x = 8, m is 0.5 and nExp is 4; z is -1/3, the series gives ln(0.5), and the result is 4
    // - 1 = 3.
    const double m = std::frexp(x, &nExp);
    const double z = (m - 1.0) / (m + 1.0);
    const double z2 = z * z;
    double dTerm = z, dSum = 0.0;
    for (int k = 1; k <= 41; k += 2)
    {
        dSum += dTerm / k;
        dTerm *= z2;
    }
    return nExp + 2.0 * dSum / kLn2;
}

double GeoLerp(double a, double b, double t)
{
    // A ratio needs both ends above zero; otherwise the straight line stands in.
    if (a <= 0.0 || b <= 0.0)
        return Lerp(a, b, t);
    // From 100 to 400 at t = 0.5 the exponent is 2 * 0.5, which gives 200, where a straight line
    // would give 250.
    return a * Exp2(Log2(b / a) * t);
}

uint64_t SeedOf(const std::string& strName)
{
    uint64_t h = 1469598103934665603ull;
    // Read as unsigned so that bytes above 127 give the same seed whether or not plain char is
    // signed.
    for (unsigned char c : strName)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h ? h : 1u;
}

// A state of zero would stay zero through every shift and xor, so a zero seed is replaced.
Random::Random(uint64_t uSeed) : m_uState(uSeed ? uSeed : 0x9E3779B97F4A7C15ull)
{
    // A few rounds so that neighbouring seeds part at once.
    for (int i = 0; i < 4; ++i)
        Next();
}

uint64_t Random::Next()
{
    // These three steps never turn a nonzero state into zero. The multiplication below scrambles
    // only the returned value and is not fed back into the state.
    m_uState ^= m_uState >> 12;
    m_uState ^= m_uState << 25;
    m_uState ^= m_uState >> 27;
    return m_uState * 2685821657736338717ull;
}

double Random::Uniform()
{
    // The top 53 bits times 2^-53 fit a double exactly, so the largest result is just under 1 and
    // never rounds up to it.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Random::Bipolar()
{
    return 2.0 * Uniform() - 1.0;
}

double Random::Range(double dLow, double dHigh)
{
    return dLow + (dHigh - dLow) * Uniform();
}

uint32_t Random::Below(uint32_t uCount)
{
    // A count of zero answers 0 without drawing, so the stream does not advance.
    return uCount ? static_cast<uint32_t>(Next() % uCount) : 0;
}

double Noise::Pink()
{
    // Seven one-pole sections whose sum falls by 3 dB an octave.
    const double w = White();
    m_b[0] = 0.99886 * m_b[0] + w * 0.0555179;
    m_b[1] = 0.99332 * m_b[1] + w * 0.0750759;
    m_b[2] = 0.96900 * m_b[2] + w * 0.1538520;
    m_b[3] = 0.86650 * m_b[3] + w * 0.3104856;
    m_b[4] = 0.55000 * m_b[4] + w * 0.5329522;
    m_b[5] = -0.7616 * m_b[5] - w * 0.0168980;
    const double p = m_b[0] + m_b[1] + m_b[2] + m_b[3] + m_b[4] + m_b[5] + m_b[6] + w * 0.5362;
    // Stored after the sum, so this part reaches the output one sample late.
    m_b[6] = w * 0.115926;
    return p * 0.2;
}

double Noise::Brown()
{
    // The division leaks a little of the running sum at each step. With input in [-1, 1) the sum
    // cannot leave [-1, 1], so it does not drift away.
    m_dBrown = (m_dBrown + 0.02 * White()) / 1.02;
    return m_dBrown * 3.5;
}

double Phase::Step(double dHz, double dRate)
{
    const double p = t;
    t += dHz / dRate;
    // Removing the whole part with a floor also handles steps longer than a turn and negative
    // frequencies.
    t -= std::floor(t);
    return p;
}

namespace
{
// The correction that takes the step out of a jump at phase 0.
double Blep(double t, double dt)
{
    // Here dt is the phase step of one sample. Only the sample just after the jump and the one
    // just before it are changed: the value climbs from 0 to 1 ahead of the wrap, then from -1
    // back to 0 after it. Without a forward step there is nothing to correct.
    if (dt <= 0.0)
        return 0.0;
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
} // namespace

double Saw(double dPhase, double dStep)
{
    // At phase 0 the plain saw is -1 and the correction is -1, so the output is 0, midway through
    // the jump.
    return 2.0 * dPhase - 1.0 - Blep(dPhase, dStep);
}

double Square(double dPhase, double dStep, double dDuty)
{
    // The phase counted from the falling edge: with a duty of 0.25, a phase of 0.25 gives t2 = 0.
    // The two edges jump in opposite directions, hence the opposite signs of their corrections.
    double t2 = dPhase + 1.0 - dDuty;
    t2 -= std::floor(t2);
    return (dPhase < dDuty ? 1.0 : -1.0) + Blep(dPhase, dStep) - Blep(t2, dStep);
}

double Triangle(double dPhase)
{
    // Starts at 1, reaches -1 at half a turn and returns. It has no jump, so it takes no step
    // correction.
    return 4.0 * std::fabs(dPhase - 0.5) - 1.0;
}

void Svf::Set(double dHz, double dQ, double dRate)
{
    // Skips the tangent while the settings hold still. The rate is not compared, so one filter has
    // to stay at one rate. The initial -1 values make the first ordinary call compute the
    // coefficients.
    if (dHz == m_dHz && dQ == m_dQ)
        return;
    m_dHz = dHz;
    m_dQ = dQ;
    // The cutoff stays above zero and below half the sample rate, where the tangent is finite.
    const double g = TanHalfTurn(Clamp(dHz / dRate, 1e-5, 0.49));
    // The damping is the inverse of Q; the floor of 0.05 limits it to 20 and avoids a division by
    // zero.
    m_k = 1.0 / (dQ > 0.05 ? dQ : 0.05);
    m_a1 = 1.0 / (1.0 + g * (g + m_k));
    m_a2 = g * m_a1;
    m_a3 = g * m_a2;
}

void Svf::Tick(double x)
{
    // Solves both integrators for this sample at once, so there is no delay inside the feedback
    // loop. v1 is the band output and v2 the low one; m_ic1 and m_ic2 carry the integrators'
    // memory to the next sample.
    const double v3 = x - m_ic2;
    const double v1 = m_a1 * m_ic1 + m_a2 * v3;
    const double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
    m_ic1 = 2.0 * v1 - m_ic1;
    m_ic2 = 2.0 * v2 - m_ic2;
    m_dLow = v2;
    m_dBand = v1;
    // The high output is what remains of the input after the damped band and the low part are
    // taken away.
    m_dHigh = x - m_k * v1 - v2;
}

double Svf::LowPass(double x, double dHz, double dQ, double dRate)
{
    // Only coefficients change here; the memory is kept, so the cutoff may move at every sample.
    Set(dHz, dQ, dRate);
    Tick(x);
    return m_dLow;
}

double Svf::BandPass(double x, double dHz, double dQ, double dRate)
{
    Set(dHz, dQ, dRate);
    Tick(x);
    return m_dBand;
}

double Svf::HighPass(double x, double dHz, double dQ, double dRate)
{
    Set(dHz, dQ, dRate);
    Tick(x);
    return m_dHigh;
}

void OnePole::Set(double dHz, double dRate)
{
    // The share of the distance to the input covered in one sample: 1000 Hz at a rate of 22050
    // gives about 0.25. Until this is called the share is 1 and the input passes straight through.
    m_dA = 1.0 - Exp(-kTwoPi * dHz / dRate);
}

double OnePole::Tick(double x)
{
    m_dZ += m_dA * (x - m_dZ);
    return m_dZ;
}

Signal::Signal(uint32_t uRateIn, double dSeconds)
    : uRate(uRateIn), s(static_cast<size_t>(dSeconds > 0.0 ? dSeconds * uRateIn + 0.5 : 0.0), 0.0)
{
}

void Signal::Mix(const Signal& other, double dGain, double dAtSeconds)
{
    // Rounded to the nearest sample of this signal's rate; times before the start count as 0.
    const size_t uAt = static_cast<size_t>(dAtSeconds > 0.0 ? dAtSeconds * uRate + 0.5 : 0.0);
    if (uAt + other.s.size() > s.size())
        s.resize(uAt + other.s.size(), 0.0);
    for (size_t i = 0; i < other.s.size(); ++i)
        s[uAt + i] += dGain * other.s[i];
}

void Signal::Scale(double dGain)
{
    for (double& x : s)
        x *= dGain;
}

double Signal::Peak() const
{
    double dPeak = 0.0;
    for (double x : s)
        dPeak = std::fabs(x) > dPeak ? std::fabs(x) : dPeak;
    return dPeak;
}

void Signal::Normalise(double dPeak)
{
    const double dNow = Peak();
    // A signal this quiet is left alone, which also avoids dividing by zero.
    if (dNow > 1e-12)
        Scale(dPeak / dNow);
}

void Signal::Level(double dLoudest, double dWindow, double dCeiling)
{
    const size_t uWindow = std::max<size_t>(1, static_cast<size_t>(dWindow * uRate));
    if (s.empty())
        return;
    // The loudest window's mean square, over running sums.
    std::vector<double> sums(s.size() + 1, 0.0);
    // With running sums, the energy of a window is one subtraction, whatever its length.
    for (size_t i = 0; i < s.size(); ++i)
        sums[i + 1] = sums[i] + s[i] * s[i];
    // A signal shorter than the window is measured as a whole.
    const size_t uSpan = std::min(uWindow, s.size());
    double dMost = 0.0;
    for (size_t i = 0; i + uSpan <= s.size(); ++i)
        dMost = std::max(dMost, (sums[i + uSpan] - sums[i]) / static_cast<double>(uSpan));
    if (dMost <= 1e-24)
        return;
    // A loudest mean square of 0.04 is an RMS of 0.2; for a target of 0.1 everything is halved.
    // The ceiling is checked only after this scaling, since it changes the peaks.
    Scale(dLoudest / std::sqrt(dMost));
    // The gain each sample needs to stay under the ceiling, its minimum
    // over a radius, then the mean of that over the same radius: each
    // sample's gain is a mean of minima that all saw the sample, so none is
    // above what the sample needs, and the gain moves smoothly (no clicks).
    const size_t uRadius = std::max<size_t>(1, static_cast<size_t>(0.003 * uRate));
    const size_t n = s.size();
    std::vector<double> need(n), least(n);
    bool bOver = false;
    for (size_t i = 0; i < n; ++i)
    {
        bOver = bOver || std::fabs(s[i]) > dCeiling;
        need[i] = std::fabs(s[i]) > dCeiling ? dCeiling / std::fabs(s[i]) : 1.0;
    }
    if (!bOver)
        return;
    // The running minimum over [i - r, i + r] through a queue of the
    // indices whose needs rise from its front.
    std::deque<size_t> rising;
    // uNext carries on across the outer loop, so each index enters the queue once and leaves at
    // most once, and the work grows only with the length.
    for (size_t i = 0, uNext = 0; i < n; ++i)
    {
        for (; uNext < n && uNext <= i + uRadius; ++uNext)
        {
            // An earlier index with an equal or larger need can no longer be a minimum, because
            // the newer one stays in the window longer. Of needs 1, 0.5, 0.8 the 0.5 drives out
            // the 1, and the 0.8 waits behind it.
            while (!rising.empty() && need[rising.back()] >= need[uNext])
                rising.pop_back();
            rising.push_back(uNext);
        }
        // The newest index queued is never before i, so the queue cannot run empty here.
        while (rising.front() + uRadius < i)
            rising.pop_front();
        least[i] = need[rising.front()];
    }
    std::vector<double> leastSums(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        leastSums[i + 1] = leastSums[i] + least[i];
    for (size_t i = 0; i < n; ++i)
    {
        // Near the ends the window is cut short and the mean is taken over the samples really in
        // it. The comparison keeps the unsigned subtraction from wrapping.
        const size_t uFrom = i > uRadius ? i - uRadius : 0, uTo = std::min(n - 1, i + uRadius);
        s[i] *= (leastSums[uTo + 1] - leastSums[uFrom]) / static_cast<double>(uTo - uFrom + 1);
    }
}

void Signal::Fade(double dIn, double dOut)
{
    const size_t uIn = static_cast<size_t>(dIn * uRate);
    const size_t uOut = static_cast<size_t>(dOut * uRate);
    // A fade of zero samples skips its loop, and with it the division. In a signal shorter than
    // both fades together, the two gains multiply where they overlap.
    for (size_t i = 0; i < uIn && i < s.size(); ++i)
        s[i] *= static_cast<double>(i) / uIn;
    // Counts back from the end, so the very last sample becomes exactly 0.
    for (size_t i = 0; i < uOut && i < s.size(); ++i)
        s[s.size() - 1 - i] *= static_cast<double>(i) / uOut;
}

void Signal::Resize(double dSeconds)
{
    s.resize(static_cast<size_t>(dSeconds * uRate + 0.5), 0.0);
}

double AttackDecay(double t, double dAttack, double dTau)
{
    if (t < 0.0)
        return 0.0;
    // With an attack of 0 this branch is not reached, and the envelope starts at 1.
    if (t < dAttack)
        return t / dAttack;
    return Exp(-(t - dAttack) / dTau);
}

double Swell(double t, double dStart, double dPeak, double dEnd)
{
    // With both ends excluded, a peak placed on the start or on the end never leads to a division
    // by zero below.
    if (t <= dStart || t >= dEnd)
        return 0.0;
    if (t < dPeak)
        return 0.5 - 0.5 * Cos(0.5 * (t - dStart) / (dPeak - dStart));
    return 0.5 + 0.5 * Cos(0.5 * (t - dPeak) / (dEnd - dPeak));
}

void FoldLoop(Signal* pSignal, size_t uFrames)
{
    std::vector<double>& s = pSignal->s;
    // A loop of no frames would make the remainder below divide by zero.
    if (uFrames == 0)
        return;
    if (s.size() < uFrames)
        s.resize(uFrames, 0.0);
    // The remainder lets an overhang longer than the loop wrap several times: with 100 frames,
    // sample 250 lands on 50.
    for (size_t i = uFrames; i < s.size(); ++i)
        s[(i - uFrames) % uFrames] += s[i];
    s.resize(uFrames);
}

void CrossfadeLoop(Signal* pSignal, size_t uFrames, double dSeconds)
{
    std::vector<double>& s = pSignal->s;
    size_t uFade = static_cast<size_t>(dSeconds * pSignal->uRate);
    // The fade cannot be longer than the loop whose head it rewrites.
    if (uFade > uFrames)
        uFade = uFrames;
    if (s.size() < uFrames + uFade)
        s.resize(uFrames + uFade, 0.0);
    for (size_t i = 0; i < uFade; ++i)
    {
        // The head comes in as the overhang (which carries on from the
        // loop's last sample) goes out.
        const double w = static_cast<double>(i) / uFade;
        // The squares of the two gains add up to 1; halfway both are about 0.71. At i = 0 the
        // result is s[uFrames] alone, the sample that follows the loop's last one.
        s[i] = s[i] * Sin(0.25 * w) + s[uFrames + i] * Cos(0.25 * w);
    }
    s.resize(uFrames);
}

namespace
{
// A ring buffer with one position for both ends: Read gives what was written a full length ago,
// and Write replaces it and moves on. Read therefore comes before Write for each sample. The
// length is at least 1, so the position is always valid.
class Delay
{
public:
    explicit Delay(size_t uLength) : m_Buffer(uLength ? uLength : 1, 0.0) {}
    double Read() const { return m_Buffer[m_uAt]; }
    void Write(double x)
    {
        m_Buffer[m_uAt] = x;
        m_uAt = m_uAt + 1 == m_Buffer.size() ? 0 : m_uAt + 1;
    }

private:
    std::vector<double> m_Buffer;
    size_t m_uAt = 0;
};
} // namespace

void Reverb(Signal* pSignal, double dWet, double dSize, double dDamp, bool bLoop)
{
    const double dRate = pSignal->uRate;
    // Mutually prime comb lengths keep the echoes from piling up on one
    // period; the feedback gives a decay of about a second at size 1.
    const double adCombMs[4] = {29.7, 37.1, 41.1, 43.7};
    const double adAllMs[2] = {5.0, 1.7};
    std::vector<Delay> combs, alls;
    // The size stretches only the combs; at size 1 and a rate of 22050 the first is 654 samples
    // long. The all-passes below keep their lengths.
    for (double ms : adCombMs)
        combs.emplace_back(static_cast<size_t>(ms * dSize * dRate / 1000.0));
    for (double ms : adAllMs)
        alls.emplace_back(static_cast<size_t>(ms * dRate / 1000.0));
    double adLow[4] = {0, 0, 0, 0};
    // The clamp holds the feedback between 0.78 and 0.90; below 1, so the echoes die away.
    const double dFeedback = 0.78 + 0.06 * Clamp(dSize, 0.0, 2.0);
    std::vector<double>& s = pSignal->s;
    std::vector<double> wet(s.size(), 0.0);
    // Without a loop only pass 1 runs. With one, pass 0 fills the delays and the damping memory,
    // and pass 1 overwrites wet with the tail already sounding.
    for (int nPass = bLoop ? 0 : 1; nPass < 2; ++nPass)
        for (size_t i = 0; i < s.size(); ++i)
        {
            double dSum = 0.0;
            for (int c = 0; c < 4; ++c)
            {
                const double y = combs[c].Read();
                // A low pass inside the feedback path, so each echo comes back duller than the
                // last; a larger dDamp dulls it faster.
                adLow[c] = y * (1.0 - dDamp) + adLow[c] * dDamp;
                combs[c].Write(s[i] + adLow[c] * dFeedback);
                dSum += y;
            }
            double y = dSum * 0.25;
            for (Delay& all : alls)
            {
                const double d = all.Read();
                // The same 0.7 fed forward and back smears the echoes in time while leaving the
                // level of each frequency as it was.
                const double v = y + 0.7 * d;
                all.Write(v);
                y = d - 0.7 * v;
            }
            wet[i] = y;
        }
    // Added only after all passes, because the combs have to read the dry signal both times. The
    // length stays the same, so a tail past the end is dropped.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += dWet * wet[i];
}

namespace
{
// The low byte goes first whatever the machine's own byte order, as RIFF requires.
void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
} // namespace

std::string WaveFile(const Signal& signal)
{
    const uint32_t uBytes = static_cast<uint32_t>(signal.s.size() * 2);
    std::string s = "RIFF";
    s.reserve(44 + uBytes);
    // The RIFF size leaves out its own first 8 bytes: the 44 of the header less 8, plus the
    // samples.
    Put32(s, 36 + uBytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1); // PCM
    Put16(s, 1); // mono
    Put32(s, signal.uRate);
    Put32(s, signal.uRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, uBytes);
    for (double x : signal.s)
    {
        // Adding a half before the floor rounds to the nearest step. Full scale is 32767 on both
        // sides, so -1 becomes -32767 and -32768 is not used.
        const double v = std::floor(Clamp(x, -1.0, 1.0) * 32767.0 + 0.5);
        Put16(s, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return s;
}
void Retune(Signal* pSignal, double dRatio)
{
    // A copy, because the loop overwrites samples that a ratio below 1 still has to read.
    const std::vector<double> x = pSignal->s;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // At a ratio of 1.5, output sample 3 reads position 4.5, the mean of samples 4 and 5.
        // Positions past the end read as 0.
        const double dAt = static_cast<double>(i) * dRatio;
        const size_t j = static_cast<size_t>(dAt);
        const double dFrac = dAt - static_cast<double>(j);
        const double a = j < x.size() ? x[j] : 0.0;
        const double b = j + 1 < x.size() ? x[j + 1] : 0.0;
        pSignal->s[i] = a + (b - a) * dFrac;
    }
    // Only a slower take is cut off in mid-sound; the zero fade-in leaves its start untouched.
    if (dRatio < 1.0)
        pSignal->Fade(0.0, 0.004);
}
} // namespace DataGen::Synth
