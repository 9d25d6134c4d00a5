// The sound synthesis kit the generator's audio is made with: oscillators,
// noise from a seeded stream, filters, envelopes, a small reverb, loop
// seams and the 16-bit wave writer.
//
// Every number is computed with the four basic operations, square roots
// and floors of doubles (no library sine, exponential or power, whose last
// bits differ between C libraries), so that every machine writes the same
// bytes from the same parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DataGen::Synth
{
// sin(2 pi t) and cos(2 pi t) of t in turns, to about 1e-9.
double Sin(double dTurns);
double Cos(double dTurns);
// tan(pi x) for x in [0, 0.5).
double TanHalfTurn(double x);
double Exp2(double x);
double Exp(double x);
// log2(x) of x > 0 (0 for anything else).
double Log2(double x);
// The gain of a level in decibels, and a frequency ratio of semitones.
double Decibels(double dDb);
double Semitones(double dSemitones);
// A smooth limit to (-1, 1): about x for small x.
double SoftClip(double x);
double Clamp(double x, double dLow, double dHigh);
// From a to b as t goes from 0 to 1, along a straight line or a geometric
// curve (equal ratios in equal steps, for frequencies).
double Lerp(double a, double b, double t);
double GeoLerp(double a, double b, double t);

// A 64-bit seed from a name, so each sound draws its own stream.
uint64_t SeedOf(const std::string& strName);

// The seeded random stream (xorshift64*).
class Random
{
public:
    explicit Random(uint64_t uSeed);
    uint64_t Next();
    double Uniform();                            // [0, 1)
    double Bipolar();                            // [-1, 1)
    double Range(double dLow, double dHigh);     // [low, high)
    uint32_t Below(uint32_t uCount);             // [0, count)

private:
    uint64_t m_uState;
};

// Noise colours: white, pink (equal energy per octave) and brown (falling
// by 6 dB an octave), each about unit peak.
class Noise
{
public:
    explicit Noise(uint64_t uSeed) : m_Random(uSeed) {}
    double White() { return m_Random.Bipolar(); }
    double Pink();
    double Brown();
    Random& Stream() { return m_Random; }

private:
    Random m_Random;
    double m_b[7] = {0, 0, 0, 0, 0, 0, 0};
    double m_dBrown = 0.0;
};

// A phase in turns that wraps at 1.
struct Phase
{
    double t = 0.0;
    // Advances by one sample of the frequency and returns the phase before.
    double Step(double dHz, double dRate);
};

// Band-limited (polyBLEP) saw and square of a phase and its step.
double Saw(double dPhase, double dStep);
double Square(double dPhase, double dStep, double dDuty = 0.5);
double Triangle(double dPhase);

// The state-variable filter (trapezoidal, stable under fast sweeps): low,
// band and high outputs of one input at a cutoff and resonance Q.
class Svf
{
public:
    void Set(double dHz, double dQ, double dRate);
    void Tick(double x);
    double Low() const { return m_dLow; }
    double Band() const { return m_dBand; }
    double High() const { return m_dHigh; }
    // Set and tick in one, answering the output asked for.
    double LowPass(double x, double dHz, double dQ, double dRate);
    double BandPass(double x, double dHz, double dQ, double dRate);
    double HighPass(double x, double dHz, double dQ, double dRate);

private:
    double m_a1 = 0.0, m_a2 = 0.0, m_a3 = 0.0, m_k = 1.0;
    double m_ic1 = 0.0, m_ic2 = 0.0;
    double m_dLow = 0.0, m_dBand = 0.0, m_dHigh = 0.0;
    double m_dHz = -1.0, m_dQ = -1.0;
};

// A one-pole smoother, low pass of a cutoff.
class OnePole
{
public:
    void Set(double dHz, double dRate);
    double Tick(double x);
    double Value() const { return m_dZ; }

private:
    double m_dA = 1.0;
    double m_dZ = 0.0;
};

// A mono signal at a rate, in doubles near [-1, 1].
struct Signal
{
    uint32_t uRate = 22050;
    std::vector<double> s;

    Signal() = default;
    Signal(uint32_t uRateIn, double dSeconds);
    size_t Size() const { return s.size(); }
    double Seconds() const { return static_cast<double>(s.size()) / uRate; }
    double Time(size_t i) const { return static_cast<double>(i) / uRate; }
    // Adds another signal of the same rate, scaled, from a time on,
    // growing this one when it runs past the end.
    void Mix(const Signal& other, double dGain, double dAtSeconds);
    void Scale(double dGain);
    double Peak() const;
    // Scales to the peak given (nothing for a silent signal).
    void Normalise(double dPeak);
    // Scales so that its loudest stretch of dWindow seconds has the RMS
    // level given, then holds every peak at or below dCeiling with a gain
    // that eases down a few milliseconds before a peak and back up after
    // it (nothing for a silent signal). Lines levelled alike sound alike
    // loud, where peaks alike leave a soft line far under a sharp one.
    void Level(double dLoudest, double dWindow, double dCeiling);
    // Linear fades at both ends, in seconds.
    void Fade(double dIn, double dOut);
    // Cuts or pads with silence to a length.
    void Resize(double dSeconds);
};

// Plays a signal faster by a ratio (higher and shorter above 1), read
// between its samples along straight lines, keeping its length: what a
// faster take leaves is silence, what a slower one runs past is cut, its
// last few milliseconds faded so the cut does not click.
void Retune(Signal* pSignal, double dRatio);

// Envelopes of a time in seconds: an attack to 1 then an exponential decay
// of time constant tau; a rise and fall shaped as half a sine.
double AttackDecay(double t, double dAttack, double dTau);
double Swell(double t, double dStart, double dPeak, double dEnd);

// A loop of uFrames whose end runs into its start: the signal, longer than
// the loop, has its overhang folded back onto the start (what rings past
// the end sounds at the start of the next pass, as it would in a longer
// piece).
void FoldLoop(Signal* pSignal, size_t uFrames);
// A loop of a steady texture (noise, a roar): the part past the loop's end
// is cross-faded, at equal power, over the loop's first dSeconds.
void CrossfadeLoop(Signal* pSignal, size_t uFrames, double dSeconds);

// A small room: four damped combs into two all-passes, mixed wet with the
// dry signal. For a loop the reverb runs over two passes and keeps the
// second, so its tail wraps round the seam.
void Reverb(Signal* pSignal, double dWet, double dSize, double dDamp, bool bLoop);

// The file the engine's wave reader reads: RIFF WAVE, 16-bit mono PCM at
// the signal's rate, each sample rounded and clipped.
std::string WaveFile(const Signal& signal);
} // namespace DataGen::Synth
