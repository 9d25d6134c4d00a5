// Synthetic speech: a glottal buzz shaped by formant filters, with noise
// for breath and consonants, saying a text of sounds along a pitch
// contour. The animals and creatures call through it (the teams' words are
// spoken by the speech engine, SoundWords.h).
#pragma once

#include <cstdint>
#include <string>

#include "qordatagen/SoundSynth.h"

namespace DataGen::Synth
{
class Params;

// Who speaks: the size of the throat and the habits of the speaker.
struct Voice
{
    double dPitch = 220.0;   // hertz of the speaking voice
    double dFormants = 1.0;  // the formants' scale (above 1: a smaller throat)
    double dRate = 5.5;      // syllables a second
    double dBreath = 0.06;   // breath noise beside the buzz
    double dBright = 0.5;    // 0 a soft voice, 1 a buzzy one
    double dRough = 0.0;     // jitter and a growl below the pitch
    double dVibrato = 0.0;   // semitones
    double dVibratoHz = 5.5;
    // Reads the voice's keys of an entry, keeping these values as defaults.
    void Read(Params& params);
};

// How a line is said: the pitch along it (factors of the voice's pitch at
// its start, at its peak and where that is, and at its end), the stressed
// syllables' lift, a sing-song that alternates syllables up and down, the
// effort, the speed, extra breath, a shake, strain, and energy that falls
// away through the line.
struct Manner
{
    double dStart = 1.0, dPeak = 1.1, dPeakAt = 0.3, dEnd = 0.85;
    double dAccent = 0.08;
    double dSingSong = 0.0;
    double dEnergy = 0.8;
    double dRate = 1.0;
    double dBreath = 0.0;
    double dTremolo = 0.0;
    double dRough = 0.0;
    double dFall = 0.0;
    void Read(Params& params);
};

// Says the text: letters are sounds (vowels a e i o u; consonants b d g p t
// k m n l r s z f v h w y, "sh" and "ch"); ':' draws out the vowel before
// it; an upper-case vowel is stressed; a space is the gap between words,
// '-' a catch in the breath, ',' a pause. False with the reason for a
// letter that is no sound.
bool Speak(const Voice& voice, const Manner& manner, const std::string& strText, uint32_t uRate, Random& random,
           Signal* pOut, std::string* pError);
} // namespace DataGen::Synth
