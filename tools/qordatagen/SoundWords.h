// Speech in words: the teams and the narrator say their lines through the
// system's text-to-speech engine (espeak-ng), linked into the generator and
// run synchronously into memory, so a line is made like any other sample.
// Each line is said by a fresh copy of the engine (see SoundWords.cpp), so
// it writes the same bytes for one installed version of the engine, whatever
// was said before it.
#pragma once

#include <string>

#include "qordatagen/SoundSynth.h"

namespace DataGen::Synth
{
// How the engine says a line: its voice (a language and a variant, as
// "en-US+m3"), base pitch and pitch range (0 to 99, 50 the engine's own),
// speed in words a minute, and the gap between words in tens of
// milliseconds.
struct Speaker
{
    std::string strVoice = "en";
    int iPitch = 50;
    int iRange = 50;
    int iSpeed = 175;
    int iWordGap = 0;
};

// Whether the engine has the voice; false with the reason when it has not
// or cannot start.
bool HasVoice(const std::string& strVoice, std::string* pError);

// Says the text (UTF-8) in the engine's own rate, the silence before and
// after it cut to a few milliseconds. False with the reason when the engine
// cannot start, does not know the voice or says nothing.
bool SayWords(const Speaker& speaker, const std::string& strText, Signal* pOut, std::string* pError);
} // namespace DataGen::Synth
