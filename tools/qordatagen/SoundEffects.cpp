// The effect recipes. Each builds one sound from its parameters and the
// random stream its name seeds; the table in content/audio/Effects.txt says
// which recipe every sound takes and how.
#include <cmath>
#include <string>
#include <vector>

#include "qordatagen/SoundParams.h"
#include "qordatagen/SoundRecipes.h"
#include "qordatagen/SoundSpeech.h"

namespace DataGen::Synth
{
namespace
{
struct Ctx
{
    uint32_t r;
    bool bLoop;
    Noise n;
    std::string strError; // why a recipe failed
    // The noise and every random choice come from this one stream, so each
    // draw is a statement of its own: the order in which a call's arguments
    // (or an expression's operands) are worked out is the compiler's, and
    // two draws in one of them gave other sounds from another compiler.
    Random& Rnd() { return n.Stream(); }
};

// An exponential decay stepped sample by sample (one multiplication each).
struct Decay
{
    double v = 1.0, k = 0.0;
    Decay(double dTau, double dRate) : k(dTau > 0.0 ? Exp(-1.0 / (dTau * dRate)) : 0.0) {}
    double Next()
    {
        const double d = v;
        v *= k;
        return d;
    }
};

size_t Frames(double dSeconds, uint32_t r)
{
    return static_cast<size_t>(dSeconds > 0.0 ? dSeconds * r + 0.5 : 0.0);
}

double At(const std::vector<double>& values, size_t i, double dDefault)
{
    return values.empty() ? dDefault : values[i < values.size() ? i : values.size() - 1];
}

// The partials of a struck body: each a sine at base times its ratio,
// dying away with its own time constant.
void AddModal(Signal& s, double dAt, double dBase, const std::vector<double>& ratios, const std::vector<double>& decays,
              const std::vector<double>& gains, double dAmp)
{
    const double r = s.uRate;
    for (size_t k = 0; k < ratios.size(); ++k)
    {
        const double f = dBase * ratios[k];
        if (f <= 0.0 || f >= 0.45 * r)
            continue;
        const double dTau = At(decays, k, 0.1);
        const size_t uStart = Frames(dAt, s.uRate);
        const size_t uLength = Frames(dTau * 7.0 + 0.002, s.uRate);
        if (uStart + uLength > s.s.size())
            s.s.resize(uStart + uLength, 0.0);
        Decay d(dTau, r);
        Phase ph;
        const double g = dAmp * At(gains, k, 1.0 / (k + 1));
        for (size_t i = 0; i < uLength; ++i)
        {
            const double dAttack = i < 12 ? i / 12.0 : 1.0;
            s.s[uStart + i] += g * dAttack * d.Next() * Sin(ph.Step(f, r));
        }
    }
}

enum FilterMode
{
    kLowPass,
    kBandPass,
    kHighPass
};

// A burst of filtered noise: an instant start, then a decay.
void AddBurst(Signal& s, Noise& n, double dAt, double dTau, double dHz, double dQ, FilterMode mode, double dAmp)
{
    const size_t uStart = Frames(dAt, s.uRate);
    const size_t uLength = Frames(dTau * 6.0 + 0.001, s.uRate);
    if (uStart + uLength > s.s.size())
        s.s.resize(uStart + uLength, 0.0);
    Svf f;
    Decay d(dTau, s.uRate);
    for (size_t i = 0; i < uLength; ++i)
    {
        const double x = n.White();
        const double y = mode == kLowPass    ? f.LowPass(x, dHz, dQ, s.uRate)
                         : mode == kBandPass ? f.BandPass(x, dHz, dQ, s.uRate)
                                             : f.HighPass(x, dHz, dQ, s.uRate);
        const double dAttack = i < 8 ? i / 8.0 : 1.0;
        s.s[uStart + i] += dAmp * dAttack * d.Next() * y;
    }
}

// A sine falling (or rising) exponentially from one pitch to another.
void AddThud(Signal& s, double dAt, double dFrom, double dTo, double dTau, double dAmp)
{
    const size_t uStart = Frames(dAt, s.uRate);
    const size_t uLength = Frames(dTau * 7.0, s.uRate);
    if (uStart + uLength > s.s.size())
        s.s.resize(uStart + uLength, 0.0);
    Decay d(dTau, s.uRate), g(dTau * 0.6, s.uRate);
    Phase ph;
    for (size_t i = 0; i < uLength; ++i)
    {
        const double dAttack = i < 30 ? i / 30.0 : 1.0;
        const double f = dTo + (dFrom - dTo) * g.Next();
        s.s[uStart + i] += dAmp * dAttack * d.Next() * Sin(ph.Step(f, s.uRate));
    }
}

// A short sine glide with a quick rise and fall (a bubble, a chirp).
void AddChirp(Signal& s, double dAt, double dFrom, double dTo, double dLength, double dAmp)
{
    const size_t uStart = Frames(dAt, s.uRate);
    const size_t uLength = Frames(dLength, s.uRate);
    if (uStart + uLength > s.s.size())
        s.s.resize(uStart + uLength, 0.0);
    Phase ph;
    const double dLog = Log2(dTo / dFrom);
    for (size_t i = 0; i < uLength; ++i)
    {
        const double u = static_cast<double>(i) / uLength;
        const double f = dFrom * Exp2(dLog * u);
        s.s[uStart + i] += dAmp * Swell(u, 0.0, 0.15, 1.0) * Sin(ph.Step(f, s.uRate));
    }
}

// One sample of a named wave at a phase and its step.
double Wave(const std::string& strWave, double dPhase, double dStep)
{
    if (strWave == "square")
        return Square(dPhase, dStep);
    if (strWave == "saw")
        return Saw(dPhase, dStep);
    if (strWave == "triangle")
        return Triangle(dPhase);
    if (strWave == "pulse")
        return Square(dPhase, dStep, 0.25);
    return Sin(dPhase);
}

bool KnownWave(const std::string& strWave)
{
    return strWave == "sine" || strWave == "square" || strWave == "saw" || strWave == "triangle" ||
           strWave == "pulse" || strWave == "bell" || strWave == "pluck";
}

// A frequency that makes whole cycles in the loop, so it joins itself.
double WholeCycles(double dHz, double dSeconds)
{
    if (dSeconds <= 0.0 || dHz <= 0.0)
        return dHz;
    const double n = std::floor(dHz * dSeconds + 0.5);
    return (n < 1.0 ? 1.0 : n) / dSeconds;
}

// ------------------------------------------------------------ explosions

// A blast: the crack of the front, a low thump, a broadband body whose
// brightness dies away, a long rumble and debris pattering down; heavier
// and longer with its size. Material layers add what breaks.
bool Blast(Params& p, Ctx& c, Signal* pOut)
{
    const double dSize = Clamp(p.Num("Size", 0.5), 0.0, 1.0);
    const double dSeconds = p.Num("Seconds", 0.9 + 2.2 * dSize);
    const double dCrack = p.Num("Crack", 0.7), dThump = p.Num("Thump", 1.0), dBody = p.Num("Body", 0.8);
    const double dRumble = p.Num("Rumble", 0.6), dDebris = p.Num("Debris", 0.3);
    const double dClang = p.Num("Clang", 0.0), dSplinter = p.Num("Splinter", 0.0), dCrumble = p.Num("Crumble", 0.0);
    const double dSizzle = p.Num("Sizzle", 0.0);
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    const double f0 = 150.0 - 80.0 * dSize, f1 = 42.0 - 12.0 * dSize;
    Decay fall(0.045 + 0.05 * dSize, r), thump(0.09 + 0.3 * dSize, r), crack(0.006 + 0.008 * dSize, r);
    Decay body(0.16 + 0.55 * dSize, r), cut(0.10 + 0.35 * dSize, r), rumble(0.35 + 1.1 * dSize, r);
    Decay sizzle(0.25, r);
    Svf hp, lp, lp2, sz;
    Phase ph;
    const double dTop = 7000.0 - 2500.0 * dSize;
    for (size_t i = 0; i < s.Size(); ++i)
    {
        const double t = s.Time(i);
        const double f = f1 + (f0 - f1) * fall.Next();
        double x = dThump * Sin(ph.Step(f, r)) * thump.Next() * (t < 0.003 ? t / 0.003 : 1.0);
        x += dCrack * hp.HighPass(c.n.White(), 1200.0, 0.7, r) * crack.Next();
        x += dBody * lp.LowPass(c.n.White(), 220.0 + dTop * cut.Next(), 0.9, r) * body.Next() *
             (t < 0.004 ? t / 0.004 : 1.0);
        x += dRumble * lp2.LowPass(c.n.Brown(), 150.0, 0.7, r) * rumble.Next() * (t < 0.05 ? t / 0.05 : 1.0);
        if (dSizzle > 0.0)
        {
            const double dHiss = sz.HighPass(c.n.White(), 3000.0, 0.7, r);
            x += dSizzle * dHiss * sizzle.Next() * (c.Rnd().Uniform() < 0.5 ? 1.0 : 0.2);
        }
        s.s[i] = x;
    }
    // Debris: dense at first, thinning out.
    const uint32_t uDebris = static_cast<uint32_t>(dDebris * 40.0 * (0.5 + dSize));
    for (uint32_t k = 0; k < uDebris; ++k)
    {
        const double u = c.Rnd().Uniform();
        const double t = 0.04 + dSeconds * 0.7 * u * u;
        const double dAmp = 0.5 * c.Rnd().Range(0.3, 1.0) * Exp(-t / (0.35 * dSeconds));
        const double dHz = c.Rnd().Range(1500.0, 4500.0);
        const double dTau = c.Rnd().Range(0.001, 0.003);
        AddBurst(s, c.n, t, dTau, dHz, 1.0, kHighPass, dAmp);
    }
    if (dClang > 0.0)
        for (int k = 0; k < 3; ++k)
        {
            const double dBase = c.Rnd().Range(380.0, 620.0);
            const double dAt = k == 0 ? 0.01 : c.Rnd().Range(0.15, 0.6 * dSeconds);
            AddModal(s, dAt, dBase, {1.0, 2.76, 5.40, 8.93}, {0.7, 0.45, 0.25, 0.15}, {1.0, 0.6, 0.35, 0.2},
                     dClang * (k == 0 ? 0.6 : 0.3));
        }
    if (dSplinter > 0.0)
        for (int k = 0; k < 10; ++k)
        {
            const double t = c.Rnd().Range(0.0, 0.35 * dSeconds);
            AddBurst(s, c.n, t, 0.004, c.Rnd().Range(1200.0, 3000.0), 3.0, kBandPass, dSplinter * 0.8);
            AddModal(s, t, c.Rnd().Range(500.0, 900.0), {1.0, 2.3, 4.1}, {0.05, 0.035, 0.02}, {1.0, 0.5, 0.3},
                     dSplinter * 0.3);
        }
    if (dCrumble > 0.0)
        for (int k = 0; k < 60; ++k)
        {
            const double u = c.Rnd().Uniform();
            const double t = 0.05 + 0.8 * dSeconds * u;
            const double dHz = c.Rnd().Range(400.0, 1400.0);
            const double dTau = c.Rnd().Range(0.004, 0.015);
            AddBurst(s, c.n, t, dTau, dHz, 1.2, kLowPass, dCrumble * 0.7 * Exp(-t / (0.5 * dSeconds)));
        }
    s.Resize(dSeconds);
    s.Normalise(1.0);
    for (double& x : s.s)
        x = SoftClip(1.6 * x);
    s.Fade(0.0, 0.08 * dSeconds);
    *pOut = s;
    return true;
}

// ------------------------------------------------------------- gunshots

// A report: the crack, the muzzle's pop, the blast's body, the room after
// it and its echo off the hills; shell casings may tinkle down after.
bool Shot(Params& p, Ctx& c, Signal* pOut)
{
    const double dSize = Clamp(p.Num("Size", 0.5), 0.0, 1.0);
    const double dSeconds = p.Num("Seconds", 0.35 + 0.6 * dSize);
    const double dCrack = p.Num("Crack", 1.0), dBodyHz = p.Num("BodyHz", 160.0), dTail = p.Num("Tail", 0.3);
    const double dEcho = p.Num("Echo", 0.3);
    const uint32_t uCasings = static_cast<uint32_t>(p.Num("Casings", 0.0));
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    Decay crack(0.003, r), pop(0.02 + 0.02 * dSize, r), fall(0.015, r), body(0.04 + 0.08 * dSize, r),
        cut(0.03, r), tail(0.12 + 0.3 * dSize, r);
    Svf hp, lp, room;
    Phase ph;
    for (size_t i = 0; i < s.Size(); ++i)
    {
        double x = dCrack * hp.HighPass(c.n.White(), 2000.0, 0.7, r) * crack.Next();
        x += 0.9 * Sin(ph.Step(dBodyHz * (0.4 + 0.6 * fall.Next()), r)) * pop.Next();
        x += 0.8 * lp.LowPass(c.n.White(), 600.0 + 4400.0 * cut.Next(), 0.8, r) * body.Next();
        x += dTail * room.LowPass(c.n.White(), 1500.0, 0.7, r) * tail.Next();
        s.s[i] = x;
    }
    // The echo: the first 60 ms again, duller, twice.
    if (dEcho > 0.0)
    {
        Signal head(r, 0.06);
        Svf dull;
        for (size_t i = 0; i < head.Size() && i < s.Size(); ++i)
            head.s[i] = dull.LowPass(s.s[i], 1200.0, 0.7, r);
        s.Mix(head, 0.35 * dEcho, 0.11 + 0.05 * dSize);
        s.Mix(head, 0.15 * dEcho, 0.24 + 0.08 * dSize);
    }
    for (uint32_t k = 0; k < uCasings; ++k)
    {
        const double dBase = 3800.0 * c.Rnd().Range(0.9, 1.1);
        const double dAt = 0.18 + 0.11 * k + c.Rnd().Range(0.0, 0.04);
        AddModal(s, dAt, dBase, {1.0, 1.48, 2.1}, {0.06, 0.04, 0.03}, {1.0, 0.5, 0.3}, 0.12 * (1.0 - 0.2 * k));
    }
    s.Resize(dSeconds);
    s.Normalise(1.0);
    for (double& x : s.s)
        x = SoftClip(2.0 * x);
    s.Fade(0.0, 0.05);
    *pOut = s;
    return true;
}

// ----------------------------------------------------- repeated strikes

// Strikes at a steady rate (a gun's burst, a jackhammer, a rotor's blades,
// a drill's grinding): each hit a crack, a band of noise, a ring and a
// thud with a little variation, over an optional steady hiss and hum.
bool Rattle(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 1.0);
    const double dHitRate = p.Num("HitRate", 10.0);
    const double dCrack = p.Num("Crack", 0.8), dCrackHz = p.Num("CrackHz", 2000.0);
    const double dBody = p.Num("Body", 0.8), dBodyHz = p.Num("BodyHz", 1000.0), dBodyQ = p.Num("BodyQ", 1.2);
    const double dBodyTau = p.Num("BodyTau", 0.03);
    const double dRing = p.Num("Ring", 0.0), dRingHz = p.Num("RingHz", 2500.0), dRingTau = p.Num("RingTau", 0.05);
    const double dThud = p.Num("Thud", 0.5), dThudHz = p.Num("ThudHz", 110.0), dThudTau = p.Num("ThudTau", 0.04);
    const double dJitter = p.Num("Jitter", 0.1);
    const double dHiss = p.Num("Hiss", 0.0), dHissHz = p.Num("HissHz", 3000.0);
    const double dTone = p.Num("Tone", 0.0), dToneHz = p.Num("ToneHz", 90.0);
    const std::vector<double> accents = p.Nums("Accents", {1.0});
    const uint32_t r = c.r;
    const size_t uFrames = Frames(dSeconds, r);
    const double dHits = std::floor(dHitRate * dSeconds + 0.5);
    const uint32_t uHits = dHits < 1.0 ? 1u : static_cast<uint32_t>(dHits);
    Signal s(r, dSeconds);
    for (uint32_t k = 0; k < uHits; ++k)
    {
        const double dPeriod = dSeconds / uHits;
        const double t = k * dPeriod + dJitter * 0.15 * dPeriod * c.Rnd().Uniform();
        const double a = At(accents, k % accents.size(), 1.0) * (1.0 - 0.3 * dJitter * c.Rnd().Uniform());
        const double v = 1.0 + 0.1 * dJitter * c.Rnd().Bipolar();
        if (dCrack > 0.0)
            AddBurst(s, c.n, t, 0.002, dCrackHz * v, 0.7, kHighPass, dCrack * a);
        if (dBody > 0.0)
            AddBurst(s, c.n, t, dBodyTau, dBodyHz * v, dBodyQ, kBandPass, dBody * a * 2.0);
        if (dRing > 0.0)
            AddModal(s, t, dRingHz * v, {1.0, 1.52, 2.31}, {dRingTau, dRingTau * 0.6, dRingTau * 0.4},
                     {1.0, 0.5, 0.3}, dRing * a);
        if (dThud > 0.0)
            AddThud(s, t, dThudHz * 1.6 * v, dThudHz * v, dThudTau, dThud * a);
    }
    if (c.bLoop)
        FoldLoop(&s, uFrames);
    else
        s.Resize(dSeconds + 0.2);
    if (dHiss > 0.0)
    {
        Signal hiss(r, dSeconds + 0.1);
        Svf f;
        for (double& x : hiss.s)
            x = dHiss * 0.4 * f.HighPass(c.n.White(), dHissHz, 0.7, r);
        if (c.bLoop)
            CrossfadeLoop(&hiss, uFrames, 0.1);
        s.Mix(hiss, 1.0, 0.0);
    }
    if (dTone > 0.0)
    {
        const double f = c.bLoop ? WholeCycles(dToneHz, dSeconds) : dToneHz;
        Phase ph;
        for (size_t i = 0; i < uFrames && i < s.Size(); ++i)
            s.s[i] += dTone * 0.3 * Saw(ph.Step(f, r), f / r);
    }
    if (c.bLoop)
        s.s.resize(uFrames);
    *pOut = s;
    return true;
}

// --------------------------------------------------------------- whooshes

// Air rushing past: noise through a band that sweeps from one pitch to
// another (and back by a share), swelling to its loudest at "PeakAt"; with a
// launch's thump, a fire's roar and crackle, or a whistle riding on it.
bool Whoosh(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 0.6);
    const double dFrom = p.Num("From", 300.0), dTo = p.Num("To", 2500.0), dBack = p.Num("Back", 0.0);
    const double dPeak = Clamp(p.Num("PeakAt", 0.5), 0.02, 0.98), dQ = p.Num("Q", 1.2);
    const double dNoise = p.Num("Noise", 1.0);
    const double dThump = p.Num("Thump", 0.0), dThumpHz = p.Num("ThumpHz", 90.0);
    const double dRoar = p.Num("Roar", 0.0), dRoarHz = p.Num("RoarHz", 600.0);
    const double dCrackle = p.Num("Crackle", 0.0), dTone = p.Num("Tone", 0.0), dToneRatio = p.Num("ToneRatio", 1.0);
    const double dAttack = p.Num("Attack", 0.0);
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    Svf band, roar;
    Phase ph;
    const double dLogUp = Log2(dTo / dFrom);
    for (size_t i = 0; i < s.Size(); ++i)
    {
        const double t = s.Time(i);
        const double u = t / dSeconds;
        double dLog = u < dPeak ? dLogUp * u / dPeak : dLogUp * (1.0 - dBack * (u - dPeak) / (1.0 - dPeak));
        if (dBack == 0.0)
            dLog = dLogUp * u;
        const double f = Clamp(dFrom * Exp2(dLog), 40.0, 0.45 * r);
        const double env = dAttack > 0.0 ? AttackDecay(t, dAttack, (dSeconds - dAttack) / 3.0) * (1.0 - u)
                                         : Swell(t, 0.0, dPeak * dSeconds, dSeconds);
        double x = dNoise * band.BandPass(c.n.White(), f, dQ, r) * 2.0;
        if (dRoar > 0.0)
            x += dRoar * roar.LowPass(c.n.Brown(), dRoarHz, 0.8, r);
        if (dTone > 0.0)
            x += dTone * 0.5 * Sin(ph.Step(Clamp(f * dToneRatio, 40.0, 0.45 * r), r));
        s.s[i] = x * env;
    }
    const uint32_t uCrackles = static_cast<uint32_t>(dCrackle * dSeconds);
    for (uint32_t k = 0; k < uCrackles; ++k)
    {
        const double t = c.Rnd().Range(0.0, dSeconds * 0.9);
        const double dHz = c.Rnd().Range(1500.0, 5000.0);
        const double dTau = c.Rnd().Range(0.001, 0.004);
        AddBurst(s, c.n, t, dTau, dHz, 1.0, kHighPass, 0.4 * Swell(t, 0.0, dPeak * dSeconds, dSeconds));
    }
    if (dThump > 0.0)
    {
        AddThud(s, 0.0, dThumpHz * 2.0, dThumpHz, 0.06, dThump);
        AddBurst(s, c.n, 0.0, 0.02, 800.0, 0.7, kLowPass, dThump * 0.8);
    }
    s.Resize(dSeconds);
    *pOut = s;
    return true;
}

// --------------------------------------------------------------- textures

// A steady sound of layered noise (a rumble, a band, a hiss) with a slow
// random flutter and a regular pulse, scattered crackles, pops, bubbles,
// bird chirps and drips, and a hum. A loop joins its end to its start; a
// single sound rises and falls, or dies away.
bool Texture(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 2.0);
    const double dAttack = p.Num("Attack", 0.05), dRelease = p.Num("Release", 0.2), dDecay = p.Num("Decay", 0.0);
    const double dLow = p.Num("Low", 0.0), dLowHz = p.Num("LowHz", 400.0), dLowTo = p.Num("LowTo", dLowHz);
    const double dBand = p.Num("Band", 0.0), dBandHz = p.Num("BandHz", 1000.0), dBandTo = p.Num("BandTo", dBandHz);
    const double dBandQ = p.Num("BandQ", 1.0);
    const double dHigh = p.Num("High", 0.0), dHighHz = p.Num("HighHz", 4000.0);
    const double dFlutter = p.Num("Flutter", 0.0), dFlutterHz = p.Num("FlutterHz", 8.0);
    const double dPulse = p.Num("Pulse", 0.0), dPulseHz = p.Num("PulseHz", 4.0), dPulseSharp = p.Num("PulseSharp", 1.0);
    const double dCrackle = p.Num("Crackle", 0.0), dCrackleGain = p.Num("CrackleGain", 0.5);
    const double dCrackleHz = p.Num("CrackleHz", 3000.0);
    const double dPops = p.Num("Pops", 0.0), dPopGain = p.Num("PopGain", 0.5);
    const double dBubbles = p.Num("Bubbles", 0.0), dBubbleGain = p.Num("BubbleGain", 0.3);
    const double dBubbleLow = p.Num("BubbleLow", 300.0), dBubbleHigh = p.Num("BubbleHigh", 900.0);
    const double dChirps = p.Num("Chirps", 0.0), dChirpGain = p.Num("ChirpGain", 0.3);
    const double dDrips = p.Num("Drips", 0.0), dDripGain = p.Num("DripGain", 0.3);
    const double dTone = p.Num("Tone", 0.0), dToneHz = p.Num("ToneHz", 100.0), dToneTo = p.Num("ToneTo", dToneHz);
    const std::string strToneWave = p.Text("ToneWave", "sine");
    const double dToneBeat = p.Num("ToneBeat", 0.0);
    if (!KnownWave(strToneWave))
    {
        c.strError = "the wave " + strToneWave + " is unknown";
        return false;
    }
    const uint32_t r = c.r;
    const size_t uFrames = Frames(dSeconds, r);
    const double dFade = c.bLoop ? Clamp(0.25 * dSeconds, 0.05, 0.4) : 0.0;
    const double dPulseRate = c.bLoop ? WholeCycles(dPulseHz, dSeconds) : dPulseHz;
    Signal s(r, dSeconds + dFade);
    Svf low, band, high;
    OnePole flutterA, flutterB;
    flutterA.Set(dFlutterHz, r);
    flutterB.Set(dFlutterHz, r);
    Phase pulse;
    const double dLowLog = Log2(dLowTo / dLowHz), dBandLog = Log2(dBandTo / dBandHz);
    for (size_t i = 0; i < s.Size(); ++i)
    {
        const double u = Clamp(s.Time(i) / dSeconds, 0.0, 1.0);
        double x = 0.0;
        if (dLow > 0.0)
            x += dLow * low.LowPass(c.n.Brown(), dLowHz * Exp2(dLowLog * u), 0.7, r);
        if (dBand > 0.0)
            x += dBand * 2.0 * band.BandPass(c.n.White(), dBandHz * Exp2(dBandLog * u), dBandQ, r);
        if (dHigh > 0.0)
            x += dHigh * 0.5 * high.HighPass(c.n.White(), dHighHz, 0.7, r);
        double dAm = 1.0;
        if (dFlutter > 0.0)
        {
            // Twice-smoothed noise: a slow wobble of about unit spread.
            const double w = flutterB.Tick(flutterA.Tick(c.n.White())) * 6.0 * (1.0 + 0.3 * dFlutterHz / 10.0);
            dAm *= Clamp(1.0 + dFlutter * w, 0.0, 3.0);
        }
        if (dPulse > 0.0)
        {
            double w = 0.5 + 0.5 * Sin(pulse.Step(dPulseRate, r));
            double v = w;
            for (int k = 1; k < static_cast<int>(dPulseSharp); ++k)
                v *= w;
            dAm *= 1.0 - dPulse + dPulse * v;
        }
        s.s[i] = x * dAm;
    }
    // Scattered events over the whole length (the overhang too, which the
    // loop's seam folds in).
    const double dSpan = dSeconds + dFade;
    auto Count = [&](double dPerSecond) { return static_cast<uint32_t>(dPerSecond * dSpan); };
    for (uint32_t k = 0, n = Count(dCrackle); k < n; ++k)
    {
        const double dAmp = dCrackleGain * c.Rnd().Range(0.2, 1.0);
        const double dHz = dCrackleHz * c.Rnd().Range(0.7, 1.4);
        const double dTau = c.Rnd().Range(0.0005, 0.003);
        const double dAt = c.Rnd().Range(0.0, dSpan);
        AddBurst(s, c.n, dAt, dTau, dHz, 0.9, kHighPass, dAmp);
    }
    for (uint32_t k = 0, n = Count(dPops); k < n; ++k)
    {
        const double dAmp = dPopGain * c.Rnd().Range(0.4, 1.0);
        const double dHz = c.Rnd().Range(300.0, 900.0);
        const double dTau = c.Rnd().Range(0.004, 0.012);
        const double dAt = c.Rnd().Range(0.0, dSpan);
        AddBurst(s, c.n, dAt, dTau, dHz, 1.0, kLowPass, dAmp);
    }
    for (uint32_t k = 0, n = Count(dBubbles); k < n; ++k)
    {
        const double f = c.Rnd().Range(dBubbleLow, dBubbleHigh);
        const double dAmp = dBubbleGain * c.Rnd().Range(0.3, 1.0);
        const double dLength = c.Rnd().Range(0.015, 0.04);
        const double dTo = f * c.Rnd().Range(1.4, 2.2);
        const double dAt = c.Rnd().Range(0.0, dSpan);
        AddChirp(s, dAt, f, dTo, dLength, dAmp);
    }
    // Birds: a few quick notes sliding up or down, in little phrases.
    for (uint32_t k = 0, n = Count(dChirps); k < n; ++k)
    {
        double t = c.Rnd().Range(0.0, dSpan);
        const double f = c.Rnd().Range(2600.0, 4800.0);
        const uint32_t uNotes = 2 + c.Rnd().Below(4);
        const bool bDown = c.Rnd().Uniform() < 0.5;
        const double a = dChirpGain * c.Rnd().Range(0.3, 1.0);
        for (uint32_t j = 0; j < uNotes; ++j)
        {
            const double dLength = c.Rnd().Range(0.04, 0.09);
            const double f0 = f * (1.0 + 0.06 * j * (bDown ? -1.0 : 1.0));
            AddChirp(s, t, f0, f0 * (bDown ? 0.8 : 1.3), dLength, a);
            t += dLength + c.Rnd().Range(0.02, 0.06);
        }
    }
    for (uint32_t k = 0, n = Count(dDrips); k < n; ++k)
    {
        const double t = c.Rnd().Range(0.0, dSpan);
        const double f = c.Rnd().Range(900.0, 1800.0);
        AddChirp(s, t, f, f * 1.5, 0.05, dDripGain);
        AddBurst(s, c.n, t, 0.002, 3000.0, 1.0, kHighPass, dDripGain * 0.3);
    }
    if (c.bLoop)
        CrossfadeLoop(&s, uFrames, dFade);
    else
        s.Resize(dSeconds);
    // The hum is periodic: added after the seam so that it is not faded
    // against itself.
    if (dTone > 0.0)
    {
        const double f0 = c.bLoop ? WholeCycles(dToneHz, dSeconds) : dToneHz;
        const double f1 = c.bLoop ? f0 : dToneTo;
        const double dBeat = c.bLoop ? WholeCycles(dToneBeat, dSeconds) : dToneBeat;
        Phase ph, ph2;
        const double dLog = Log2(f1 / f0);
        for (size_t i = 0; i < s.Size(); ++i)
        {
            const double u = s.Time(i) / dSeconds;
            const double f = f0 * Exp2(dLog * u);
            double x = Wave(strToneWave, ph.Step(f, r), f / r);
            if (dBeat > 0.0)
                x += Wave(strToneWave, ph2.Step(f + dBeat, r), (f + dBeat) / r);
            s.s[i] += dTone * 0.3 * x;
        }
    }
    if (!c.bLoop)
    {
        for (size_t i = 0; i < s.Size(); ++i)
        {
            const double t = s.Time(i);
            double env = dDecay > 0.0 ? AttackDecay(t, dAttack, dDecay) : (t < dAttack ? t / dAttack : 1.0);
            if (t > dSeconds - dRelease)
                env *= Clamp((dSeconds - t) / dRelease, 0.0, 1.0);
            s.s[i] *= env;
        }
    }
    *pOut = s;
    return true;
}

// ------------------------------------------------------ struck materials

// A struck or bouncing body: its partials (wood dies fast, metal rings),
// the strike's click and thud, struck again and again for a bounce or a
// jingle, and glassy shards for something that shatters.
bool Modal(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 1.0);
    const double dBase = p.Num("Base", 400.0);
    const std::vector<double> ratios = p.Nums("Ratios", {1.0, 2.76, 5.40, 8.93});
    const std::vector<double> decays = p.Nums("Decays", {0.3, 0.2, 0.12, 0.08});
    const std::vector<double> gains = p.Nums("Gains", {1.0, 0.6, 0.4, 0.25});
    const double dClick = p.Num("Click", 0.3), dClickHz = p.Num("ClickHz", 3000.0), dClickQ = p.Num("ClickQ", 1.0);
    const double dClickTau = p.Num("ClickTau", 0.004);
    const double dThud = p.Num("Thud", 0.0), dThudHz = p.Num("ThudHz", 90.0), dThudTau = p.Num("ThudTau", 0.05);
    const uint32_t uHits = static_cast<uint32_t>(p.Num("Hits", 1.0));
    const double dGap = p.Num("HitGap", 0.1), dShrink = p.Num("HitShrink", 1.0), dFall = p.Num("HitFall", 0.6);
    const double dSpread = p.Num("Spread", 0.0), dHitJitter = p.Num("HitJitter", 0.0);
    const uint32_t uShards = static_cast<uint32_t>(p.Num("Shards", 0.0));
    const double dShardLow = p.Num("ShardLow", 2500.0), dShardHigh = p.Num("ShardHigh", 8000.0);
    const double dShardTime = p.Num("ShardTime", 0.3);
    Signal s(c.r, dSeconds);
    double t = 0.0, a = 1.0, dThisGap = dGap;
    for (uint32_t h = 0; h < (uHits ? uHits : 1u); ++h)
    {
        const double dPitch = Semitones(dSpread * c.Rnd().Bipolar());
        AddModal(s, t, dBase * dPitch, ratios, decays, gains, a);
        if (dClick > 0.0)
            AddBurst(s, c.n, t, dClickTau, dClickHz * dPitch, dClickQ, kBandPass, dClick * a * 2.0);
        if (dThud > 0.0)
            AddThud(s, t, dThudHz * 1.7, dThudHz, dThudTau, dThud * a);
        t += dThisGap * (1.0 + dHitJitter * c.Rnd().Bipolar());
        dThisGap *= dShrink;
        a *= dFall;
    }
    for (uint32_t k = 0; k < uShards; ++k)
    {
        const double u = c.Rnd().Uniform();
        const double dAt = dShardTime * u * u;
        const double f = c.Rnd().Range(dShardLow, dShardHigh);
        AddModal(s, dAt, f, {1.0, 1.71, 2.63}, {0.05, 0.03, 0.02}, {1.0, 0.5, 0.3},
                 0.25 * c.Rnd().Range(0.3, 1.0) * (1.0 - 0.6 * u));
        if (k % 3 == 0)
            AddBurst(s, c.n, dAt, 0.004, 6000.0, 0.8, kHighPass, 0.4);
    }
    s.Resize(dSeconds);
    s.Fade(0.0, Clamp(0.1 * dSeconds, 0.01, 0.1));
    *pOut = s;
    return true;
}

// ----------------------------------------------------------------- tones

// Notes in a row (a beep, a chime, a jingle, a fanfare, a klaxon): each a
// wave at its semitone above the base, with its gain, a glide and a
// vibrato, an attack and a decay, echoed if asked.
bool Tones(Params& p, Ctx& c, Signal* pOut)
{
    const double dBase = p.Num("Base", 880.0);
    const std::vector<double> notes = p.Nums("Notes", {0.0});
    const std::vector<double> noteGains = p.Nums("Gains", {1.0});
    const double dStep = p.Num("Step", 0.1), dLength = p.Num("Length", 0.08);
    const std::string strWave = p.Text("Wave", "sine");
    const double dAttack = p.Num("Attack", 0.002), dDecay = p.Num("Decay", 0.0), dRelease = p.Num("Release", 0.015);
    const double dGlide = p.Num("Glide", 0.0), dVibrato = p.Num("Vibrato", 0.0), dVibratoHz = p.Num("VibratoHz", 6.0);
    const double dEcho = p.Num("Echo", 0.0), dEchoTime = p.Num("EchoTime", 0.12);
    const double dLowPass = p.Num("LowPass", 0.0), dClick = p.Num("Click", 0.0);
    const std::vector<double> chord = p.Nums("Chord", {0.0});
    if (!KnownWave(strWave))
    {
        c.strError = "the wave " + strWave + " is unknown";
        return false;
    }
    const double dTail = dDecay > 0.0 ? 5.0 * dDecay : dRelease;
    const double dSeconds = p.Num("Seconds", dStep * (notes.size() - 1) + dLength + dTail + dEcho * 3.0 * dEchoTime);
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    for (size_t n = 0; n < notes.size(); ++n)
        for (double dChord : chord)
        {
            const double dAt = n * dStep;
            const double f0 = dBase * Semitones(notes[n] + dChord);
            const double g = At(noteGains, n, 1.0) / chord.size();
            const size_t uStart = Frames(dAt, r);
            const size_t uLength = Frames(dLength + dTail, r);
            if (uStart + uLength > s.s.size())
                s.s.resize(uStart + uLength, 0.0);
            Phase ph, vib;
            Phase partials[5];
            Svf lp;
            Decay d(dDecay, r);
            for (size_t i = 0; i < uLength; ++i)
            {
                const double t = static_cast<double>(i) / r;
                double env = t < dAttack ? t / dAttack : 1.0;
                if (dDecay > 0.0)
                    env *= d.Next();
                if (t > dLength)
                    env *= dDecay > 0.0 ? 1.0 : Clamp(1.0 - (t - dLength) / dRelease, 0.0, 1.0);
                const double f = f0 * Semitones(dGlide * Clamp(t / dLength, 0.0, 1.0) +
                                                dVibrato * Sin(vib.Step(dVibratoHz, r)));
                double x = 0.0;
                if (strWave == "bell")
                {
                    // Bell partials: the higher die sooner.
                    const double adRatio[5] = {1.0, 2.0, 2.76, 4.07, 5.4};
                    const double adGain[5] = {1.0, 0.5, 0.35, 0.2, 0.12};
                    for (int k = 0; k < 5; ++k)
                        if (f * adRatio[k] < 0.45 * r)
                            x += adGain[k] * Exp(-t * (2.0 + 6.0 * k)) * Sin(partials[k].Step(f * adRatio[k], r));
                }
                else if (strWave == "pluck")
                    x = lp.LowPass(Saw(ph.Step(f, r), f / r), Clamp(f * (1.0 + 8.0 * Exp(-t * 12.0)), 50.0, 0.45 * r),
                                   0.8, r);
                else
                    x = Wave(strWave, ph.Step(f, r), f / r);
                s.s[uStart + i] += g * env * x;
            }
            if (dClick > 0.0)
                AddBurst(s, c.n, dAt, 0.002, 4000.0, 1.0, kHighPass, dClick * g);
        }
    if (dLowPass > 0.0)
    {
        Svf lp;
        for (double& x : s.s)
            x = lp.LowPass(x, dLowPass, 0.7, r);
    }
    if (dEcho > 0.0)
    {
        const Signal dry = s;
        double dGain = dEcho;
        for (int k = 1; k <= 3; ++k, dGain *= 0.5)
            s.Mix(dry, dGain, k * dEchoTime);
    }
    s.Resize(dSeconds);
    *pOut = s;
    return true;
}

// ---------------------------------------------------------------- sweeps

// A tone that slides (a falling bomb's whistle, a siren's wail, a power
// charging, a teleport's shimmer, a tractor beam): from one pitch to
// another along a curve, repeated, in a chorus of voices, with vibrato,
// tremolo, sparkle and breath. A loop's pitch and wobbles make whole
// cycles, so it joins itself.
bool Sweep(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 1.0);
    const double dFrom = p.Num("From", 400.0), dTo = p.Num("To", 1200.0);
    const std::string strCurve = p.Text("Curve", "geo");
    const std::string strWave = p.Text("Wave", "sine");
    const double dCycles = p.Num("Cycles", 1.0);
    const double dAttack = p.Num("Attack", 0.02), dRelease = p.Num("Release", 0.1), dDecay = p.Num("Decay", 0.0);
    const uint32_t uVoices = static_cast<uint32_t>(Clamp(p.Num("Voices", 1.0), 1.0, 8.0));
    const double dSpread = p.Num("Spread", 0.1);
    double dVibrato = p.Num("Vibrato", 0.0), dVibratoHz = p.Num("VibratoHz", 6.0);
    double dTremolo = p.Num("Tremolo", 0.0), dTremoloHz = p.Num("TremoloHz", 12.0);
    const double dSparkle = p.Num("Sparkle", 0.0), dSparkleHz = p.Num("SparkleHz", 5000.0);
    const double dBreath = p.Num("Breath", 0.0);
    const double dSteps = p.Num("Steps", 0.0);
    if (!KnownWave(strWave) || (strCurve != "geo" && strCurve != "updown" && strCurve != "downup"))
    {
        c.strError = "the wave " + strWave + " or the curve " + strCurve + " is unknown";
        return false;
    }
    const uint32_t r = c.r;
    const size_t uFrames = Frames(dSeconds, r);
    if (c.bLoop)
    {
        dVibratoHz = WholeCycles(dVibratoHz, dSeconds);
        dTremoloHz = WholeCycles(dTremoloHz, dSeconds);
    }
    // The pitch curve first, so that a loop can take it to whole cycles.
    const double dLog = Log2(dTo / dFrom);
    std::vector<double> freq(uFrames);
    for (size_t i = 0; i < uFrames; ++i)
    {
        double u = static_cast<double>(i) / uFrames * dCycles;
        u -= std::floor(u);
        if (strCurve == "updown")
            u = u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u;
        else if (strCurve == "downup")
            u = u < 0.5 ? 1.0 - 2.0 * u : 2.0 * u - 1.0;
        if (dSteps >= 1.0)
            u = std::floor(u * dSteps) / dSteps;
        freq[i] = dFrom * Exp2(dLog * u);
    }
    // The vibrato bends the pitch by a factor that is no sine (a semitone
    // up is more than one down gives back), so a loop counts its turns
    // with the vibrato in.
    Phase vib;
    for (size_t i = 0; i < uFrames; ++i)
        freq[i] *= Semitones(dVibrato * Sin(vib.Step(dVibratoHz, r)));
    std::vector<double> scale(uVoices, 1.0);
    for (uint32_t v = 0; v < uVoices; ++v)
    {
        const double dOffset = uVoices > 1 ? dSpread * (2.0 * v / (uVoices - 1) - 1.0) : 0.0;
        scale[v] = Semitones(dOffset);
        if (c.bLoop)
        {
            double dTurns = 0.0;
            for (double f : freq)
                dTurns += Clamp(f * scale[v], 20.0, 0.45 * r) / r;
            const double dWhole = std::floor(dTurns + 0.5);
            scale[v] *= (dWhole < 1.0 ? 1.0 : dWhole) / dTurns;
        }
    }
    Signal s(r, dSeconds);
    std::vector<Phase> phases(uVoices);
    Phase trem;
    Svf sparkle, breath;
    for (size_t i = 0; i < uFrames; ++i)
    {
        const double t = s.Time(i);
        double x = 0.0;
        for (uint32_t v = 0; v < uVoices; ++v)
        {
            const double f = Clamp(freq[i] * scale[v], 20.0, 0.45 * r);
            x += Wave(strWave, phases[v].Step(f, r), f / r);
        }
        x /= std::sqrt(static_cast<double>(uVoices));
        if (dBreath > 0.0)
            x += dBreath * 3.0 * breath.BandPass(c.n.White(), Clamp(freq[i], 60.0, 0.45 * r), 4.0, r);
        if (dSparkle > 0.0)
        {
            const double dHiss = sparkle.HighPass(c.n.White(), dSparkleHz, 0.7, r);
            x += dSparkle * 0.5 * dHiss * (c.Rnd().Uniform() < 0.3 ? 1.0 : 0.0);
        }
        double env = 1.0 - dTremolo + dTremolo * (0.5 + 0.5 * Sin(trem.Step(dTremoloHz, r)));
        if (!c.bLoop)
        {
            env *= dDecay > 0.0 ? AttackDecay(t, dAttack, dDecay) : (t < dAttack ? t / dAttack : 1.0);
            if (t > dSeconds - dRelease)
                env *= Clamp((dSeconds - t) / dRelease, 0.0, 1.0);
        }
        s.s[i] = x * env;
    }
    *pOut = s;
    return true;
}

// --------------------------------------------------------------- splashes

// Something hitting water: the slap, the body of the splash, the plunge
// below, a fizz, and droplets falling back as little rising bloops.
bool Splash(Params& p, Ctx& c, Signal* pOut)
{
    const double dSize = Clamp(p.Num("Size", 0.5), 0.0, 1.0);
    const double dSeconds = p.Num("Seconds", 0.6 + 1.0 * dSize);
    const uint32_t uDrops = static_cast<uint32_t>(p.Num("Drops", 8.0 + 16.0 * dSize));
    const double dSlap = p.Num("Slap", 1.0), dBody = p.Num("Body", 0.8), dPlunge = p.Num("Plunge", 0.5);
    const double dFizz = p.Num("Fizz", 0.2);
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    Decay slap(0.05 + 0.08 * dSize, r), body(0.15 + 0.3 * dSize, r), cut(0.2 + 0.2 * dSize, r), fizz(0.3, r);
    Svf a, b, d;
    for (size_t i = 0; i < s.Size(); ++i)
    {
        const double t = s.Time(i);
        double x = dSlap * 2.0 * a.BandPass(c.n.White(), 1500.0, 0.7, r) * slap.Next() * (t < 0.003 ? t / 0.003 : 1.0);
        x += dBody * b.LowPass(c.n.White(), 400.0 + 1600.0 * cut.Next(), 0.8, r) * body.Next() *
             (t < 0.01 ? t / 0.01 : 1.0);
        x += dFizz * d.HighPass(c.n.White(), 4000.0, 0.7, r) * fizz.Next() * (t < 0.01 ? t / 0.01 : 1.0);
        s.s[i] = x;
    }
    AddThud(s, 0.0, 130.0, 60.0, 0.08, dPlunge * (0.5 + dSize));
    for (uint32_t k = 0; k < uDrops; ++k)
    {
        const double u = c.Rnd().Uniform();
        const double t = 0.05 + 0.75 * dSeconds * u * u;
        const double f = c.Rnd().Range(600.0, 1600.0);
        AddChirp(s, t, f, f * 1.8, 0.025, c.Rnd().Range(0.1, 0.4) * (1.0 - 0.7 * u));
    }
    s.Resize(dSeconds);
    s.Fade(0.0, 0.1 * dSeconds);
    *pOut = s;
    return true;
}

// ------------------------------------------------------------------ steps

// Feet: soft thuds, knocks of hooves, the squish of a grub's body and the
// scrape of a shell, at the times of the pattern (shares of the length).
bool Steps(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 0.5);
    const std::vector<double> times = p.Nums("Times", {0.0, 0.5});
    const std::vector<double> gains = p.Nums("Gains", {1.0});
    const double dKnock = p.Num("Knock", 0.5), dKnockHz = p.Num("KnockHz", 300.0);
    const double dThud = p.Num("Thud", 1.0), dThudHz = p.Num("ThudHz", 90.0);
    const double dSquish = p.Num("Squish", 0.5), dSquishHz = p.Num("SquishHz", 500.0);
    const double dScrape = p.Num("Scrape", 0.0), dScrapeHz = p.Num("ScrapeHz", 2000.0);
    const double dJitter = p.Num("Jitter", 0.05), dTau = p.Num("Tau", 0.04);
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    for (size_t k = 0; k < times.size(); ++k)
    {
        const double t = times[k] * dSeconds;
        const double g = At(gains, k, 1.0) * (1.0 - 0.3 * dJitter * c.Rnd().Uniform());
        const double v = 1.0 + dJitter * c.Rnd().Bipolar();
        if (dThud > 0.0)
            AddThud(s, t, dThudHz * 1.5 * v, dThudHz * v, dTau, dThud * g);
        if (dKnock > 0.0)
            AddModal(s, t, dKnockHz * v, {1.0, 2.3}, {dTau * 0.6, dTau * 0.4}, {1.0, 0.4}, dKnock * g);
        if (dSquish > 0.0)
            AddBurst(s, c.n, t, dTau * 1.3, dSquishHz * v, 0.8, kLowPass, dSquish * g * 2.0);
        if (dScrape > 0.0)
            AddBurst(s, c.n, t + 0.01, dTau * 2.5, dScrapeHz * v, 1.0, kBandPass, dScrape * g * 2.0);
    }
    if (c.bLoop)
        FoldLoop(&s, Frames(dSeconds, r));
    else
    {
        s.Resize(dSeconds);
        s.Fade(0.0, 0.02);
    }
    *pOut = s;
    return true;
}

// ------------------------------------------------------------------ calls

// An animal's call or a creature's grunt through the speech synthesiser:
// the voice's throat and pitch, the manner's contour, the text's sounds.
bool Call(Params& p, Ctx& c, Signal* pOut)
{
    Voice voice;
    Manner manner;
    voice.Read(p);
    manner.Read(p);
    const std::string strText = p.Text("Text", "ma");
    return Speak(voice, manner, strText, c.r, c.Rnd(), pOut, &c.strError);
}

// ----------------------------------------------------------------- engine

// A propeller plane passing: a buzzing engine whose pitch drops as it goes
// by (its speed towards, then away from the listener), swelling in and out,
// with the wind of its passing.
bool Engine(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 4.0);
    const double dHz = p.Num("Hz", 85.0), dDoppler = p.Num("Doppler", 0.12), dPeakAt = p.Num("PeakAt", 0.5);
    const double dBuzz = p.Num("Buzz", 0.5), dBuzzHz = p.Num("BuzzHz", 40.0), dNoise = p.Num("Noise", 0.3);
    const double dCutoff = p.Num("Cutoff", 1500.0);
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    Phase a, b, buzz;
    Svf lp, wind;
    for (size_t i = 0; i < s.Size(); ++i)
    {
        const double t = s.Time(i);
        const double u = t / dSeconds;
        // The pitch passes from above to below through its middle as it
        // flies over: a smooth step centred on the loudest moment.
        const double x = (u - dPeakAt) * 6.0;
        const double dShift = x / std::sqrt(1.0 + x * x);
        const double f = dHz * (1.0 - dDoppler * dShift);
        const double dEnv = Swell(t, 0.0, dPeakAt * dSeconds, dSeconds);
        double y = Saw(a.Step(f, r), f / r) + 0.5 * Saw(b.Step(f * 2.01, r), 2.01 * f / r);
        y *= 1.0 - dBuzz + dBuzz * (0.5 + 0.5 * Sin(buzz.Step(dBuzzHz * f / dHz, r)));
        y = lp.LowPass(y, dCutoff * (0.6 + 0.4 * dEnv), 0.9, r);
        y += dNoise * wind.BandPass(c.n.White(), 600.0 + 800.0 * dEnv, 0.7, r) * 2.0;
        s.s[i] = y * dEnv;
    }
    *pOut = s;
    return true;
}

// -------------------------------------------------------------- fireworks

// Rockets whistling up, bursting, and crackling as their stars fall.
bool Fireworks(Params& p, Ctx& c, Signal* pOut)
{
    const double dSeconds = p.Num("Seconds", 4.0);
    const uint32_t uRockets = static_cast<uint32_t>(p.Num("Rockets", 3.0));
    const uint32_t r = c.r;
    Signal s(r, dSeconds);
    for (uint32_t k = 0; k < uRockets; ++k)
    {
        const double t0 = k * dSeconds / (uRockets + 1.0) * 0.9 + c.Rnd().Range(0.0, 0.15);
        const double dRise = c.Rnd().Range(0.5, 0.8);
        Signal rise(r, dRise);
        Phase ph;
        for (size_t i = 0; i < rise.Size(); ++i)
        {
            const double u = static_cast<double>(i) / rise.Size();
            const double f = GeoLerp(900.0, 2600.0, u);
            rise.s[i] = 0.25 * Sin(ph.Step(f, r)) * Swell(u, 0.0, 0.7, 1.0) + 0.05 * c.n.White() * u;
        }
        s.Mix(rise, 1.0, t0);
        const double tb = t0 + dRise;
        AddBurst(s, c.n, tb, 0.05, 1200.0, 0.7, kLowPass, 1.2);
        AddThud(s, tb, 110.0, 50.0, 0.12, 0.8);
        for (int j = 0; j < 40; ++j)
        {
            const double u = c.Rnd().Uniform();
            const double dHz = c.Rnd().Range(2500.0, 6000.0);
            const double dTau = c.Rnd().Range(0.0008, 0.002);
            AddBurst(s, c.n, tb + 0.1 + 1.2 * u, dTau, dHz, 1.0, kHighPass, 0.5 * (1.0 - 0.7 * u));
        }
    }
    s.Resize(dSeconds);
    s.Fade(0.0, 0.2);
    *pOut = s;
    return true;
}

struct RecipeEntry
{
    const char* pszName;
    bool (*pfnMake)(Params&, Ctx&, Signal*);
};

constexpr RecipeEntry kRecipes[] = {
    {"Blast", &Blast},   {"Shot", &Shot},   {"Rattle", &Rattle}, {"Whoosh", &Whoosh},     {"Texture", &Texture},
    {"Modal", &Modal},   {"Tones", &Tones}, {"Sweep", &Sweep},   {"Splash", &Splash},     {"Steps", &Steps},
    {"Call", &Call},     {"Engine", &Engine}, {"Fireworks", &Fireworks},
};
} // namespace

bool MakeEffect(const std::string& strName, Params& params, Signal* pOut, std::string* pError)
{
    const std::string strRecipe = params.Text("Recipe", "");
    const double dRate = params.Num("Rate", 22050.0);
    const bool bLoop = params.Num("Loop", 0.0) != 0.0;
    // Headroom for the mix: an effect at its peak over the music and the
    // ambience must not reach full scale.
    const double dPeak = params.Num("Level", 0.7);
    if (dRate < 8000.0 || dRate > 48000.0)
    {
        *pError = "its rate is out of range";
        return false;
    }
    Ctx c{static_cast<uint32_t>(dRate), bLoop, Noise(SeedOf(strName)), std::string()};
    for (const RecipeEntry& recipe : kRecipes)
        if (strRecipe == recipe.pszName)
        {
            if (!recipe.pfnMake(params, c, pOut) || pOut->Size() == 0)
            {
                *pError = "the recipe " + strRecipe + " cannot make it from these values" +
                          (c.strError.empty() ? std::string() : ": " + c.strError);
                return false;
            }
            if (!bLoop)
            {
                // Whatever a recipe left at the ends starts and stops clean.
                pOut->Fade(0.001, 0.004);
            }
            pOut->Normalise(dPeak);
            return true;
        }
    *pError = "the recipe \"" + strRecipe + "\" is unknown";
    return false;
}
} // namespace DataGen::Synth
