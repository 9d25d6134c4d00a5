/*
 * Turns a line of phonetic text into speech by formant synthesis. Parse cuts the text into
 * segments measured in syllables; Speak lays them out in seconds and computes one sample at a
 * time. A saw wave and noise pass through four band-pass resonances, while hiss takes a path of
 * its own. The segment at the current time sets the targets for levels and formants, and Contour
 * shapes the pitch over the whole line. Voice and Manner hold the settings, so any Read has to
 * come before Speak.
 */
#include "qordatagen/SoundSpeech.h"

#include <cctype>
#include <vector>

#include "qordatagen/SoundParams.h"

namespace DataGen::Synth
{
namespace
{
enum Kind
{
    kVowel,
    kNasal,
    kLiquid,
    kGlide,
    kFricative,
    kStop,
    kAspirate,
    kGap,
};

// A sound of the text: its formants (an adult's, before the voice's
// scale), whether the throat buzzes, the band and strength of its noise
// and its length in syllables.
struct Phone
{
    const char* pszName;
    Kind kind;
    double f[3];
    bool bVoiced;
    // A dNoiseHz of 0 means the phone has no band of its own: the noise of "h" goes through the
    // formants instead.
    double dNoiseHz, dNoiseQ, dNoise;
    double dLength;
};

// Formants of the vowels and the places the consonants pull them to.
constexpr Phone kPhones[] = {
    {"a", kVowel, {730, 1090, 2440}, true, 0, 0, 0, 0.55},
    {"e", kVowel, {530, 1840, 2480}, true, 0, 0, 0, 0.55},
    {"i", kVowel, {270, 2290, 3010}, true, 0, 0, 0, 0.55},
    {"o", kVowel, {570, 840, 2410}, true, 0, 0, 0, 0.55},
    {"u", kVowel, {300, 870, 2240}, true, 0, 0, 0, 0.55},
    {"m", kNasal, {250, 1000, 2200}, true, 0, 0, 0, 0.2},
    {"n", kNasal, {250, 1500, 2500}, true, 0, 0, 0, 0.2},
    {"l", kLiquid, {360, 1300, 2700}, true, 0, 0, 0, 0.18},
    {"r", kLiquid, {420, 1300, 1600}, true, 0, 0, 0, 0.18},
    {"w", kGlide, {300, 700, 2200}, true, 0, 0, 0, 0.15},
    {"y", kGlide, {280, 2200, 3000}, true, 0, 0, 0, 0.15},
    {"sh", kFricative, {300, 1800, 2600}, false, 2800, 1.5, 0.7, 0.3},
    {"ch", kFricative, {300, 1800, 2600}, false, 3000, 1.8, 0.8, 0.22},
    {"s", kFricative, {300, 1700, 2600}, false, 5200, 2.0, 0.6, 0.28},
    {"z", kFricative, {300, 1700, 2600}, true, 5200, 2.0, 0.35, 0.24},
    {"f", kFricative, {300, 1000, 2300}, false, 4000, 0.5, 0.3, 0.26},
    {"v", kFricative, {300, 1000, 2300}, true, 4000, 0.5, 0.22, 0.22},
    {"h", kAspirate, {0, 0, 0}, false, 0, 0, 0.45, 0.16},
    {"p", kStop, {250, 900, 2200}, false, 900, 0.8, 0.9, 0.22},
    {"b", kStop, {250, 900, 2200}, true, 900, 0.8, 0.6, 0.16},
    {"t", kStop, {300, 1700, 2600}, false, 3800, 1.2, 0.9, 0.22},
    {"d", kStop, {300, 1700, 2600}, true, 3800, 1.2, 0.6, 0.16},
    {"k", kStop, {300, 2000, 2500}, false, 2000, 2.0, 0.9, 0.22},
    {"g", kStop, {300, 2000, 2500}, true, 2000, 2.0, 0.6, 0.16},
};

// dLength starts as a copy of the phone's, so stress and ':' can stretch one segment without
// touching the table. A consonant carries the syllable number of the vowel before it, or 0 at the
// start.
struct Segment
{
    const Phone* pPhone = nullptr; // null: a gap
    double dLength = 0.0;          // syllables
    bool bStressed = false;
    uint32_t uSyllable = 0;
};

const Phone* FindPhone(const std::string& strText, size_t uAt, size_t* puLength)
{
    // The first match wins, so "sh" has to stand in the table before "s", or "sha" would be read
    // as s, h, a. Only the text is lowered, so table names must be lower case.
    for (const Phone& phone : kPhones)
    {
        const std::string strName = phone.pszName;
        if (strText.size() - uAt < strName.size())
            continue;
        bool bMatch = true;
        for (size_t i = 0; i < strName.size() && bMatch; ++i)
            bMatch = std::tolower(static_cast<unsigned char>(strText[uAt + i])) == strName[i];
        if (bMatch)
        {
            *puLength = strName.size();
            return &phone;
        }
    }
    return nullptr;
}

// Empty text fails for want of a vowel, so success promises at least one segment, which Speak
// relies on. "ha-LO" gives h, a, a gap, l and o in syllables 0, 0, 0, 0 and 1.
bool Parse(const std::string& strText, std::vector<Segment>* pSegments, uint32_t* puSyllables, std::string* pError)
{
    uint32_t uSyllable = 0;
    bool bAnyVowel = false;
    for (size_t uAt = 0; uAt < strText.size();)
    {
        const char c = strText[uAt];
        if (c == ' ' || c == '-' || c == ',')
        {
            Segment gap;
            gap.dLength = c == ' ' ? 0.25 : (c == '-' ? 0.12 : 0.6);
            gap.uSyllable = uSyllable;
            pSegments->push_back(gap);
            ++uAt;
            continue;
        }
        if (c == ':')
        {
            if (pSegments->empty() || !pSegments->back().pPhone || pSegments->back().pPhone->kind != kVowel)
            {
                *pError = "':' follows no vowel in \"" + strText + "\"";
                return false;
            }
            // Each ':' multiplies again: "a:" lasts 0.55 * 1.8 = 0.99 syllables and "a::" 1.782.
            pSegments->back().dLength *= 1.8;
            ++uAt;
            continue;
        }
        size_t uLength = 0;
        const Phone* pPhone = FindPhone(strText, uAt, &uLength);
        if (!pPhone)
        {
            *pError = std::string("'") + c + "' is no sound in \"" + strText + "\"";
            return false;
        }
        Segment segment;
        segment.pPhone = pPhone;
        segment.dLength = pPhone->dLength;
        if (pPhone->kind == kVowel)
        {
            if (bAnyVowel)
                ++uSyllable;
            bAnyVowel = true;
            // Only a vowel's capital counts: "A" lasts 0.55 * 1.25 = 0.6875 syllables, while "M"
            // is the same as "m".
            segment.bStressed = std::isupper(static_cast<unsigned char>(c)) != 0;
            if (segment.bStressed)
                segment.dLength *= 1.25;
        }
        segment.uSyllable = uSyllable;
        pSegments->push_back(segment);
        uAt += uLength;
    }
    if (!bAnyVowel)
    {
        *pError = "\"" + strText + "\" has no vowel";
        return false;
    }
    *puSyllables = uSyllable + 1;
    return true;
}

double Smooth(double x)
{
    return 0.5 - 0.5 * Cos(0.5 * Clamp(x, 0.0, 1.0));
}

// The pitch factor of the manner along the line (u from 0 to 1).
double Contour(const Manner& m, double u)
{
    // Keeping the peak off both ends keeps the two divisors above zero. With the peak at 0.3, u =
    // 0.65 lies (0.65 - 0.3) / 0.7 = 0.5 of the way from peak to end.
    const double dPeakAt = Clamp(m.dPeakAt, 0.01, 0.99);
    if (u < dPeakAt)
        return Lerp(m.dStart, m.dPeak, Smooth(u / dPeakAt));
    return Lerp(m.dPeak, m.dEnd, Smooth((u - dPeakAt) / (1.0 - dPeakAt)));
}

// The formants a segment aims at: a vowel's own; a consonant's place; an
// aspiration takes the next vowel's (its breath is shaped as that vowel).
const double* Targets(const std::vector<Segment>& segments, size_t i)
{
    // A gap also looks ahead, so the formants already move towards the next vowel during the
    // silence. With no vowel to come, the first phone of the table, "a", stands in.
    const Phone* pPhone = segments[i].pPhone;
    if (pPhone && pPhone->kind != kAspirate)
        return pPhone->f;
    for (size_t j = i + 1; j < segments.size(); ++j)
        if (segments[j].pPhone && segments[j].pPhone->kind == kVowel)
            return segments[j].pPhone->f;
    return kPhones[0].f;
}
} // namespace

void Voice::Read(Params& p)
{
    // Each field's present value is its default, so an entry changes only the keys it gives.
    dPitch = p.Num("Pitch", dPitch);
    dFormants = p.Num("Formants", dFormants);
    dRate = p.Num("Pace", dRate);
    dBreath = p.Num("Breath", dBreath);
    dBright = p.Num("Bright", dBright);
    dRough = p.Num("Rough", dRough);
    dVibrato = p.Num("Vibrato", dVibrato);
    dVibratoHz = p.Num("VibratoHz", dVibratoHz);
}

void Manner::Read(Params& p)
{
    // The keys differ from those of Voice even where the fields share a name ("Speed" here, "Pace"
    // there for dRate), so one Params can serve both.
    dStart = p.Num("Start", dStart);
    dPeak = p.Num("Peak", dPeak);
    dPeakAt = p.Num("PeakAt", dPeakAt);
    dEnd = p.Num("End", dEnd);
    dAccent = p.Num("Accent", dAccent);
    dSingSong = p.Num("SingSong", dSingSong);
    dEnergy = p.Num("Energy", dEnergy);
    dRate = p.Num("Speed", dRate);
    dBreath = p.Num("Breathy", dBreath);
    dTremolo = p.Num("Tremolo", dTremolo);
    dRough = p.Num("Strain", dRough);
    dFall = p.Num("Fall", dFall);
}

bool Speak(const Voice& voice, const Manner& manner, const std::string& strText, uint32_t uRate, Random& random,
           Signal* pOut, std::string* pError)
{
    std::vector<Segment> segments;
    uint32_t uSyllables = 0;
    if (!Parse(strText, &segments, &uSyllables, pError))
        return false;
    const double dRate = uRate;
    // At a voice rate of 5 and a manner rate of 1.2 a syllable lasts 1 / 6 s, so a plain "a" takes
    // about 0.092 s. The clamp also keeps a zero rate from dividing by zero.
    const double dSyllable = 1.0 / Clamp(voice.dRate * manner.dRate, 0.5, 20.0);
    // Where each segment starts, in seconds.
    std::vector<double> starts;
    double dTotal = 0.0;
    for (const Segment& segment : segments)
    {
        starts.push_back(dTotal);
        dTotal += segment.dLength * dSyllable;
    }
    const double dTail = 0.08;
    *pOut = Signal(uRate, dTotal + dTail);

    const double dScale = voice.dFormants;
    const double adBandwidth[4] = {80.0, 100.0, 150.0, 250.0};
    const double adGain[4] = {1.0, 0.7, 0.35, 0.18};
    Svf formants[4], frication, dcBlock;
    OnePole tilt, aF[3], aVoicing, aAspiration, aFrication, aPitch, aJitter;
    for (OnePole& f : aF)
        f.Set(15.0, dRate);
    aVoicing.Set(60.0, dRate);
    aAspiration.Set(120.0, dRate);
    aFrication.Set(150.0, dRate);
    aPitch.Set(8.0, dRate);
    aJitter.Set(30.0, dRate);
    const double dEnergy = Clamp(manner.dEnergy, 0.05, 1.5);
    // More effort also brightens the source: at dBright 0.5 the cutoff is 500 + 3500 * 0.5 * 1 =
    // 2250 Hz for energy 1 and 1812.5 Hz for energy 0.5.
    tilt.Set(500.0 + 3500.0 * Clamp(voice.dBright, 0.0, 1.0) * (0.5 + 0.5 * dEnergy), dRate);
    const double dRough = Clamp(voice.dRough + manner.dRough, 0.0, 1.0);
    const double dBreath = Clamp(voice.dBreath + manner.dBreath, 0.0, 1.0);
    // Start the formants at the first target rather than sweeping in from 0.
    {
        const double* f0 = Targets(segments, 0);
        for (int k = 0; k < 3; ++k)
        {
            aF[k] = OnePole();
            aF[k].Set(15.0, dRate);
            for (int n = 0; n < 4000; ++n)
                aF[k].Tick(f0[k] > 0 ? f0[k] : 500.0);
        }
        // The pitch smoother is settled the same way; otherwise the line would open with a slide
        // up from a very low pitch.
        for (int n = 0; n < 4000; ++n)
            aPitch.Tick(Contour(manner, 0.0));
    }
    Phase glottis, sub, vibrato, shake;
    size_t uSeg = 0;
    double dNoiseHz = 3000.0, dNoiseQ = 1.0;
    for (size_t i = 0; i < pOut->Size(); ++i)
    {
        const double t = pOut->Time(i);
        while (uSeg + 1 < segments.size() && t >= starts[uSeg + 1])
            ++uSeg;
        // In the tail uSeg stays on the last segment, but pPhone is null, so the levels aim at 0
        // just as in a gap.
        const bool bInside = t < dTotal;
        const Segment& seg = segments[uSeg];
        const Phone* pPhone = bInside ? seg.pPhone : nullptr;
        const double dInSeg = (t - starts[uSeg]) / (seg.dLength * dSyllable);
        // What the throat does in this segment.
        double dVoice = 0.0, dAspirate = 0.0, dFricate = 0.0;
        if (pPhone)
        {
            switch (pPhone->kind)
            {
            case kVowel:
                dVoice = seg.bStressed ? 1.0 : 0.85;
                break;
            case kNasal:
                dVoice = 0.45;
                break;
            case kLiquid:
                dVoice = 0.65;
                break;
            case kGlide:
                dVoice = 0.7;
                break;
            case kFricative:
                dVoice = pPhone->bVoiced ? 0.35 : 0.0;
                dFricate = pPhone->dNoise;
                break;
            case kAspirate:
                dAspirate = pPhone->dNoise;
                break;
            case kStop:
                // Closed, then the burst in the last part of the segment, an
                // unvoiced stop's with a breath after it.
                if (dInSeg < 0.6)
                    dVoice = pPhone->bVoiced ? 0.12 : 0.0;
                else
                {
                    // The burst decays in a straight line: at dInSeg 0.8 it is at half strength,
                    // 0.9 * 0.5 = 0.45 for "t".
                    dFricate = pPhone->dNoise * (1.0 - (dInSeg - 0.6) / 0.4);
                    dAspirate = pPhone->bVoiced ? 0.0 : 0.35;
                    dVoice = pPhone->bVoiced ? 0.5 : 0.0;
                }
                break;
            case kGap:
                break;
            }
            // Phones without a band leave the old one in place, because the smoothed hiss of an
            // earlier phone may still be fading. The band follows the voice's scale only weakly:
            // at dScale 1.2 the factor is 1.03, so 5200 Hz becomes 5356 Hz.
            if (pPhone->dNoiseHz > 0.0)
            {
                dNoiseHz = pPhone->dNoiseHz * (0.85 + 0.15 * dScale);
                dNoiseQ = pPhone->dNoiseQ;
            }
        }
        const double dVoicing = aVoicing.Tick(dVoice);
        const double dAspiration = aAspiration.Tick(dAspirate);
        const double dFrication = aFrication.Tick(dFricate);
        const double* target = Targets(segments, uSeg);
        // The smoothers run on unscaled formants, matching the warm-up, and the voice's scale
        // comes after. Their slow glide is what joins one phone to the next.
        double f[3];
        for (int k = 0; k < 3; ++k)
            f[k] = aF[k].Tick(target[k] > 0 ? target[k] : aF[k].Value()) * dScale;

        // The pitch: the contour, the stressed syllables' lift, the
        // sing-song, a shake, a vibrato and a little jitter.
        const double u = dTotal > 0.0 ? Clamp(t / dTotal, 0.0, 1.0) : 0.0;
        double dTarget = Contour(manner, u);
        if (seg.bStressed && pPhone)
            dTarget *= 1.0 + manner.dAccent;
        if (manner.dSingSong != 0.0)
            dTarget *= seg.uSyllable % 2 ? 1.0 - manner.dSingSong : 1.0 + manner.dSingSong;
        // dTarget is a factor, not hertz. Vibrato, shake and jitter are applied after this
        // smoothing, which would otherwise flatten them.
        double dPitch = voice.dPitch * aPitch.Tick(dTarget);
        dPitch *= Semitones(voice.dVibrato * Sin(vibrato.Step(voice.dVibratoHz, dRate)));
        dPitch *= 1.0 + 0.02 * manner.dTremolo * Sin(shake.Step(9.0, dRate));
        dPitch *= 1.0 + (0.004 + 0.03 * dRough) * aJitter.Tick(random.Bipolar() * 4.0);
        const double dStep = dPitch / dRate;
        const double dPhase = glottis.Step(dPitch, dRate);
        double dSource = tilt.Tick(Saw(dPhase, dStep));
        if (dRough > 0.0)
            dSource += 0.4 * dRough * Saw(sub.Step(dPitch * 0.5, dRate), dStep * 0.5);
        // The random draws come in a fixed order on each sample: jitter, this noise, then the
        // hiss. Adding or moving one changes the whole sound made from a given seed.
        const double dNoise = random.Bipolar();
        // Breath follows the voicing and so dies away in gaps, while aspiration needs no voice.
        const double dExcite = dSource * dVoicing + dNoise * (dAspiration + dBreath * dVoicing);
        double dTract = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const double dHz = k < 3 ? f[k] : 3300.0 * dScale;
            // Frequency over bandwidth gives the filter's Q: 800 Hz over 80 Hz is 10. The upper
            // limit keeps the centre below half the sample rate.
            dTract += adGain[k] * formants[k].BandPass(dExcite, Clamp(dHz, 100.0, 0.45 * dRate),
                                                       Clamp(dHz, 100.0, 0.45 * dRate) / adBandwidth[k], dRate);
        }
        const double dHiss =
            dFrication * frication.BandPass(random.Bipolar(), Clamp(dNoiseHz, 200.0, 0.45 * dRate), dNoiseQ, dRate);
        // The effort, fading through the line when it falls away, and a
        // shaking of the level with the pitch.
        double dLevel = dEnergy * (1.0 - Clamp(manner.dFall, 0.0, 0.95) * u);
        // Reads the phase that the pitch shake has already stepped; a second Step would double its
        // speed.
        dLevel *= 1.0 + 0.5 * manner.dTremolo * Sin(shake.t);
        pOut->s[i] = dcBlock.HighPass((dTract * 2.0 + dHiss) * dLevel, 70.0, 0.7, dRate);
    }
    pOut->Fade(0.004, 0.015 + dTail);
    return true;
}
} // namespace DataGen::Synth
