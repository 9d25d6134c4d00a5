// The music: a few bars composed from a seeded stream over a chord
// progression (a bass line, chords, a melody of phrases that come back, and
// drums from written patterns), played on small synthesised instruments in
// a room. A loop's last bars ring into its first, so it joins without a
// seam; a sting ends on a held chord.
#include <cmath>
#include <string>
#include <vector>

#include "qordatagen/SoundParams.h"
#include "qordatagen/SoundRecipes.h"

namespace DataGen::Synth
{
namespace
{
struct ScaleEntry
{
    const char* pszName;
    std::vector<int> steps;
};

const std::vector<ScaleEntry>& Scales()
{
    static const std::vector<ScaleEntry> s_Scales = {
        {"major", {0, 2, 4, 5, 7, 9, 11}},
        {"minor", {0, 2, 3, 5, 7, 8, 10}},
        {"dorian", {0, 2, 3, 5, 7, 9, 10}},
        {"harmonic", {0, 2, 3, 5, 7, 8, 11}},
        {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
    };
    return s_Scales;
}

// The semitone of a scale degree (0 the root; any integer, octaves wrap).
int DegreeSemitone(const std::vector<int>& steps, int nDegree)
{
    const int n = static_cast<int>(steps.size());
    int nOctave = nDegree >= 0 ? nDegree / n : -((-nDegree + n - 1) / n);
    const int nStep = nDegree - nOctave * n;
    return steps[nStep] + 12 * nOctave;
}

// One note of an instrument, added to the signal from its start.
void PlayNote(Signal& s, Noise& noise, double dAt, double dLength, double dHz, const std::string& strInstrument,
              double dGain)
{
    const uint32_t r = s.uRate;
    if (dHz <= 20.0 || dHz >= 0.45 * r)
        return;
    const double dRelease = strInstrument == "pad" ? 0.35 : (strInstrument == "bell" ? 0.9 : 0.08);
    const size_t uStart = static_cast<size_t>(dAt * r + 0.5);
    const size_t uLength = static_cast<size_t>((dLength + dRelease) * r);
    if (uStart + uLength > s.s.size())
        s.s.resize(uStart + uLength, 0.0);
    double* p = s.s.data() + uStart;
    if (strInstrument == "pluck")
    {
        // A plucked string: a burst of noise circulating in a delay as long
        // as one period, each pass a little duller and softer.
        const double dPeriod = r / dHz;
        const size_t uDelay = static_cast<size_t>(dPeriod) + 2;
        std::vector<double> line(uDelay, 0.0);
        for (double& x : line)
            x = noise.White();
        double dRead = 0.0, dPrev = 0.0;
        const double dLoss = 0.996 - 0.002 * (dHz / 1000.0);
        size_t uWrite = static_cast<size_t>(dPeriod);
        for (size_t i = 0; i < uLength; ++i)
        {
            const size_t a = static_cast<size_t>(dRead) % uDelay;
            const double f = dRead - std::floor(dRead);
            const double x = line[a] * (1.0 - f) + line[(a + 1) % uDelay] * f;
            const double y = dLoss * 0.5 * (x + dPrev);
            dPrev = x;
            line[uWrite % uDelay] = y;
            ++uWrite;
            dRead += 1.0;
            if (dRead >= uDelay)
                dRead -= uDelay;
            const double t = static_cast<double>(i) / r;
            const double dEnd = t > dLength ? Clamp(1.0 - (t - dLength) / dRelease, 0.0, 1.0) : 1.0;
            p[i] += dGain * 0.8 * x * dEnd;
        }
        return;
    }
    // The voice and what does not change along the note, decided once:
    // a note runs to tens of thousands of samples.
    enum Voice
    {
        kPad,
        kBell,
        kBass,
        kSquare,
        kPulse,
        kSaw,
        kTriangle,
        kSine
    };
    const Voice eVoice = strInstrument == "pad"        ? kPad
                         : strInstrument == "bell"     ? kBell
                         : strInstrument == "bass"     ? kBass
                         : strInstrument == "square"   ? kSquare
                         : strInstrument == "pulse"    ? kPulse
                         : strInstrument == "saw"      ? kSaw
                         : strInstrument == "triangle" ? kTriangle
                                                       : kSine;
    // The pad's three saws a few cents apart.
    double adPadHz[3];
    for (int k = 0; k < 3; ++k)
        adPadHz[k] = dHz * Semitones(0.08 * (k - 1));
    Phase ph[3];
    Phase vib;
    Svf lp;
    const double adRatio[5] = {1.0, 2.0, 3.0, 4.2, 5.4};
    Phase partials[5];
    for (size_t i = 0; i < uLength; ++i)
    {
        const double t = static_cast<double>(i) / r;
        double x = 0.0, env = 1.0;
        if (eVoice == kPad)
        {
            // Three saws a few cents apart, dark and slow to speak.
            for (int k = 0; k < 3; ++k)
            {
                const double f = adPadHz[k];
                x += Saw(ph[k].Step(f, r), f / r) / 3.0;
            }
            x = lp.LowPass(x, 1400.0, 0.7, r);
            env = Clamp(t / 0.18, 0.0, 1.0);
        }
        else if (eVoice == kBell)
        {
            for (int k = 0; k < 5; ++k)
                if (dHz * adRatio[k] < 0.45 * r)
                    x += Exp(-t * (2.5 + 3.0 * k)) * Sin(partials[k].Step(dHz * adRatio[k], r)) / (1.0 + k);
        }
        else if (eVoice == kBass)
        {
            const double dStep = dHz / r;
            x = lp.LowPass(Saw(ph[0].Step(dHz, r), dStep), 300.0 + 1800.0 * Exp(-t * 14.0), 1.1, r) +
                0.6 * Sin(ph[1].Step(dHz, r));
            env = 0.55 + 0.45 * Exp(-t * 6.0);
        }
        else
        {
            // The leads: a wave with a quick decay to a sustain, and a
            // vibrato that comes in on long notes (its phase runs from the
            // start; before it comes in the pitch is the note's own).
            const double dVib = t > 0.25 ? 0.12 * Clamp((t - 0.25) * 3.0, 0.0, 1.0) : 0.0;
            const double dVibPhase = vib.Step(5.5, r);
            const double f = dVib != 0.0 ? dHz * Semitones(dVib * Sin(dVibPhase)) : dHz;
            const double dStep = f / r;
            if (eVoice == kSquare)
                x = Square(ph[0].Step(f, r), dStep, 0.5);
            else if (eVoice == kPulse)
                x = Square(ph[0].Step(f, r), dStep, 0.25);
            else if (eVoice == kSaw)
                x = lp.LowPass(Saw(ph[0].Step(f, r), dStep), 2600.0, 0.8, r);
            else if (eVoice == kTriangle)
                x = Triangle(ph[0].Step(f, r));
            else
                x = Sin(ph[0].Step(f, r)) + 0.2 * Sin(ph[1].Step(2.0 * f, r));
            env = 0.7 + 0.3 * Exp(-t * 12.0);
            env *= Clamp(t / 0.006, 0.0, 1.0);
        }
        if (t > dLength)
            env *= Clamp(1.0 - (t - dLength) / dRelease, 0.0, 1.0);
        p[i] += dGain * env * x;
    }
}

// The drums, each a small recipe of its own.
void PlayDrum(Signal& s, Noise& noise, double dAt, char cKind, double dGain)
{
    const uint32_t r = s.uRate;
    const double dLength = cKind == 'k' ? 0.35 : (cKind == 's' ? 0.22 : (cKind == 'o' ? 0.12 : 0.05));
    const size_t uStart = static_cast<size_t>(dAt * r + 0.5);
    const size_t uLength = static_cast<size_t>(dLength * r);
    if (uStart + uLength > s.s.size())
        s.s.resize(uStart + uLength, 0.0);
    double* p = s.s.data() + uStart;
    Phase ph;
    Svf f, g;
    for (size_t i = 0; i < uLength; ++i)
    {
        const double t = static_cast<double>(i) / r;
        double x = 0.0;
        switch (cKind)
        {
        case 'k': // kick: a falling sine with a click
            x = Sin(ph.Step(48.0 + 110.0 * Exp(-t * 30.0), r)) * Exp(-t * 9.0) +
                0.3 * g.HighPass(noise.White(), 3000.0, 0.7, r) * Exp(-t * 300.0);
            break;
        case 's': // snare: a rattle of noise over a short tone
            x = 0.9 * f.BandPass(noise.White(), 1800.0, 0.8, r) * Exp(-t * 22.0) * 2.0 +
                0.5 * Sin(ph.Step(190.0, r)) * Exp(-t * 30.0);
            break;
        case 'o': // open hat
            x = 0.5 * f.HighPass(noise.White(), 7000.0, 0.7, r) * Exp(-t * 25.0);
            break;
        case 'm': // shaker: soft and grainy
            x = 0.4 * f.BandPass(noise.White(), 5000.0, 1.2, r) * Swell(t, 0.0, 0.012, 0.05) * 2.0;
            break;
        default: // closed hat
            x = 0.45 * f.HighPass(noise.White(), 7500.0, 0.7, r) * Exp(-t * 90.0);
            break;
        }
        p[i] += dGain * x;
    }
}

// The rhythms a melody bar may take: onsets and lengths in sixteenths.
const std::vector<std::vector<std::pair<int, int>>>& Rhythms()
{
    static const std::vector<std::vector<std::pair<int, int>>> s_Rhythms = {
        {{0, 4}, {4, 2}, {6, 2}, {8, 4}, {12, 4}},
        {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 6}, {14, 2}},
        {{0, 6}, {6, 2}, {8, 2}, {10, 2}, {12, 4}},
        {{0, 3}, {3, 3}, {6, 2}, {8, 8}},
        {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 2}, {14, 2}},
        {{0, 8}, {8, 8}},
        {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}},
        {{2, 2}, {4, 2}, {6, 4}, {10, 2}, {12, 4}},
    };
    return s_Rhythms;
}

struct MelodyNote
{
    int nSixteenth; // from the phrase's start
    int nLength;
    int nDegree;
};

// A phrase of bars over their chords: strong beats on chord tones, steps
// between them, the last note home on a chord tone.
std::vector<MelodyNote> Phrase(Random& random, const std::vector<int>& chords, size_t uFirstBar, int nBars,
                               double dDensity, int nLow, int nHigh, int* pnDegree)
{
    std::vector<MelodyNote> notes;
    const auto& rhythms = Rhythms();
    for (int b = 0; b < nBars; ++b)
    {
        // Busier rhythms sit later in the list; the density leans the pick.
        uint32_t uPick = random.Below(static_cast<uint32_t>(rhythms.size()));
        if (random.Uniform() > dDensity && uPick > 0)
            uPick = (uPick + 3) % static_cast<uint32_t>(rhythms.size());
        const int nChord = chords[(uFirstBar + b) % chords.size()] - 1;
        const auto& rhythm = rhythms[uPick];
        for (size_t k = 0; k < rhythm.size(); ++k)
        {
            const bool bStrong = rhythm[k].first % 8 == 0;
            const bool bLast = b == nBars - 1 && k + 1 == rhythm.size();
            int nDegree = *pnDegree;
            if (bStrong || bLast)
            {
                // The chord tone nearest to a small step from here.
                const int nAim = nDegree + static_cast<int>(random.Below(5)) - 2;
                int nBest = nAim, nBestDistance = 100;
                for (int o = -3; o <= 3; ++o)
                    for (int c = 0; c < 3; ++c)
                    {
                        const int nTone = nChord + 2 * c + 7 * o;
                        const int nDistance = nTone > nAim ? nTone - nAim : nAim - nTone;
                        if (nDistance < nBestDistance && nTone >= nLow && nTone <= nHigh)
                        {
                            nBestDistance = nDistance;
                            nBest = nTone;
                        }
                    }
                nDegree = nBest;
            }
            else
            {
                const int aSteps[] = {-2, -1, -1, 1, 1, 2, 0, 3, -3};
                nDegree += aSteps[random.Below(9)];
            }
            if (nDegree < nLow)
                nDegree = nLow + 1;
            if (nDegree > nHigh)
                nDegree = nHigh - 1;
            *pnDegree = nDegree;
            notes.push_back({b * 16 + rhythm[k].first, rhythm[k].second, nDegree});
        }
    }
    return notes;
}

// The three degrees of a bar's chord, laid close above a floor.
std::vector<int> ChordDegrees(int nChord)
{
    return {nChord - 1, nChord + 1, nChord + 3};
}
} // namespace

bool MakeMusic(const std::string& strName, Params& p, Signal* pOut, std::string* pError)
{
    const uint32_t r = static_cast<uint32_t>(p.Num("Rate", 22050.0));
    const double dTempo = p.Num("Tempo", 110.0);
    const double dRoot = 440.0 * Semitones(p.Num("Root", -9.0));
    const std::string strScale = p.Text("Scale", "major");
    const int nBars = static_cast<int>(p.Num("Bars", 8.0));
    const std::vector<double> chordList = p.Nums("Chords", {1, 5, 6, 4});
    const std::string strLead = p.Text("Lead", "pulse"), strBass = p.Text("Bass", "bass");
    const std::string strChords = p.Text("ChordStyle", "pad"), strChordVoice = p.Text("ChordVoice", "pad");
    const std::string strBassStyle = p.Text("BassStyle", "bounce");
    const double dLeadGain = p.Num("LeadGain", 0.5), dBassGain = p.Num("BassGain", 0.5);
    const double dChordGain = p.Num("ChordGain", 0.3), dDrumGain = p.Num("DrumGain", 0.5);
    const double dDensity = p.Num("Density", 0.5), dSwing = p.Num("Swing", 0.0);
    const int nLeadOctave = static_cast<int>(p.Num("LeadOctave", 1.0));
    const std::string strKick = p.Text("Kick", "x.......x.......");
    const std::string strSnare = p.Text("Snare", "....x.......x...");
    const std::string strHat = p.Text("Hat", "x.x.x.x.x.x.x.x.");
    const std::string strShaker = p.Text("Shaker", "................");
    const double dReverb = p.Num("Reverb", 0.25);
    const bool bLoop = p.Num("Loop", 1.0) != 0.0;
    const double dPeak = p.Num("Level", 0.8);
    const std::string strForm = p.Text("Form", "ABAC");

    const std::vector<int>* pSteps = nullptr;
    for (const ScaleEntry& scale : Scales())
        if (strScale == scale.pszName)
            pSteps = &scale.steps;
    for (const std::string* pPattern : {&strKick, &strSnare, &strHat, &strShaker})
        if (pPattern->size() != 16 || pPattern->find_first_not_of(".xo") != std::string::npos)
        {
            *pError = "a drum pattern \"" + *pPattern + "\" is not 16 steps of '.', 'x' and 'o'";
            return false;
        }
    if (!pSteps || nBars < 1 || nBars > 64 || dTempo < 30.0 || dTempo > 300.0 || r < 8000 || strForm.empty())
    {
        *pError = "its scale, bars, tempo, rate or form are out of range";
        return false;
    }
    for (const std::string* pInstrument : {&strLead, &strBass, &strChordVoice})
        if (*pInstrument != "pulse" && *pInstrument != "square" && *pInstrument != "saw" && *pInstrument != "triangle" &&
            *pInstrument != "sine" && *pInstrument != "pluck" && *pInstrument != "bell" && *pInstrument != "pad" &&
            *pInstrument != "bass")
        {
            *pError = "the instrument " + *pInstrument + " is unknown";
            return false;
        }
    if (strChords != "pad" && strChords != "stabs" && strChords != "arp")
    {
        *pError = "the chord style " + strChords + " is unknown";
        return false;
    }
    std::vector<int> chords;
    for (double d : chordList)
        chords.push_back(static_cast<int>(d));
    const std::vector<int>& steps = *pSteps;
    auto Hz = [&](int nDegree, int nOctave) { return dRoot * Semitones(DegreeSemitone(steps, nDegree) + 12.0 * nOctave); };

    const double dSixteenth = 60.0 / dTempo / 4.0;
    const double dBar = 16.0 * dSixteenth;
    const double dLength = nBars * dBar;
    // Swing delays the off-beat sixteenths.
    auto When = [&](int nSixteenth) { return nSixteenth * dSixteenth + (nSixteenth % 2 ? dSwing * dSixteenth : 0.0); };
    Noise noise(SeedOf(strName));
    Random& random = noise.Stream();
    Signal s(r, dLength + 3.0);

    // The melody: phrases of two bars in the form's order, a letter seen
    // before played again.
    std::vector<std::vector<MelodyNote>> phrases(26);
    std::vector<bool> made(26, false);
    int nDegree = 2;
    const int nPhraseBars = 2;
    for (int b = 0, k = 0; b < nBars; b += nPhraseBars, ++k)
    {
        const char cLetter = strForm[k % strForm.size()];
        const int nLetter = cLetter >= 'A' && cLetter <= 'Z' ? cLetter - 'A' : 0;
        if (!made[nLetter])
        {
            phrases[nLetter] = Phrase(random, chords, b, nPhraseBars, dDensity, -2, 9, &nDegree);
            made[nLetter] = true;
        }
        const bool bSting = !bLoop && b + nPhraseBars >= nBars;
        for (const MelodyNote& note : phrases[nLetter])
        {
            const int nSixteenth = b * 16 + note.nSixteenth;
            if (nSixteenth >= nBars * 16)
                continue;
            int nLength = note.nLength;
            // A sting's last note is held.
            if (bSting && &note == &phrases[nLetter].back())
                nLength = 16;
            PlayNote(s, noise, When(nSixteenth), nLength * dSixteenth * 0.9, Hz(note.nDegree, nLeadOctave), strLead,
                     dLeadGain);
        }
    }
    // The chords and the bass, bar by bar.
    for (int b = 0; b < nBars; ++b)
    {
        const int nChord = chords[b % chords.size()];
        const std::vector<int> tones = ChordDegrees(nChord);
        const double t0 = b * dBar;
        const bool bLast = !bLoop && b == nBars - 1;
        if (strChords == "pad" || bLast)
            for (int nTone : tones)
                PlayNote(s, noise, t0, dBar * (bLast ? 2.0 : 0.98), Hz(nTone, 0), strChordVoice, dChordGain / 3.0);
        else if (strChords == "stabs")
        {
            for (int k = 0; k < 4; ++k)
                for (int nTone : tones)
                    PlayNote(s, noise, t0 + When(4 * k + 2), dSixteenth * 1.5, Hz(nTone, 0), strChordVoice,
                             dChordGain / 3.0);
        }
        else
            for (int k = 0; k < 16; ++k)
                PlayNote(s, noise, t0 + When(k), dSixteenth * 2.0, Hz(tones[(k % 4 == 3) ? 1 : k % 4 % 3], k % 8 < 4 ? 0 : 1),
                         strChordVoice, dChordGain / 2.0);
        // The bass: the root, fifths and octaves in the style's places.
        const int nRoot = nChord - 1;
        struct Hit
        {
            int nAt, nLength, nDegree, nOctave;
        };
        std::vector<Hit> hits;
        if (bLast)
            hits = {{0, 16, nRoot, -1}};
        else if (strBassStyle == "walk")
            hits = {{0, 4, nRoot, -1}, {4, 4, nRoot + 4, -1}, {8, 4, nRoot + 7, -1}, {12, 4, nRoot + 4, -1}};
        else if (strBassStyle == "pump")
            for (int k = 0; k < 8; ++k)
                hits.push_back({2 * k, 2, nRoot, k % 4 == 3 ? 0 : -1});
        else if (strBassStyle == "hold")
            hits = {{0, 8, nRoot, -1}, {8, 8, nRoot + 4, -2}};
        else
            hits = {{0, 3, nRoot, -1}, {6, 2, nRoot, 0}, {8, 3, nRoot + 4, -1}, {14, 2, nRoot + 7, -1}};
        for (const Hit& hit : hits)
            PlayNote(s, noise, t0 + When(hit.nAt), hit.nLength * dSixteenth * 0.9, Hz(hit.nDegree, hit.nOctave),
                     strBass, dBassGain);
        // The drums from their patterns ('o' a softer hit); a sting's last
        // bar keeps only its downbeat.
        for (int k = 0; k < 16; ++k)
        {
            if (bLast && k > 0)
                break;
            const struct
            {
                const std::string* pPattern;
                char cKind;
            } kits[] = {{&strKick, 'k'}, {&strSnare, 's'}, {&strHat, 'h'}, {&strShaker, 'm'}};
            for (const auto& kit : kits)
            {
                const char c = (*kit.pPattern)[k];
                if (c != '.')
                    PlayDrum(s, noise, t0 + When(k), kit.cKind, dDrumGain * (c == 'o' ? 0.5 : 1.0));
            }
        }
    }
    if (bLoop)
        FoldLoop(&s, static_cast<size_t>(dLength * r + 0.5));
    else
        s.Resize(dLength + 2.0);
    Reverb(&s, dReverb, 1.0, 0.4, bLoop);
    s.Normalise(1.0);
    for (double& x : s.s)
        x = SoftClip(1.2 * x);
    // A sting starts from silence (its first note, struck at once, would
    // otherwise click in) and dies away.
    if (!bLoop)
        s.Fade(0.002, 1.0);
    s.Normalise(dPeak);
    *pOut = s;
    return true;
}
} // namespace DataGen::Synth
