// The generator's sounds by kind: the effect recipes (blasts, shots,
// whooshes, textures, struck materials, tones, sweeps, splashes, steps,
// calls, an engine, fireworks), the music and the speech lines, each made
// from the parameters of its content entry.
#pragma once

#include <string>

#include "qordatagen/SoundSynth.h"

namespace DataGen::Synth
{
class Params;

// The entry's "Recipe" names the effect; its seed is the sound's name.
// Reads "Rate" (samples a second), "Loop" (1 for a sound that repeats
// seamlessly) and "Level" (the peak it is scaled to) for every recipe.
// False with the reason when the recipe is unknown or fails.
bool MakeEffect(const std::string& strName, Params& params, Signal* pOut, std::string* pError);

// A piece of music: a loop of bars, or a sting played once.
bool MakeMusic(const std::string& strName, Params& params, Signal* pOut, std::string* pError);
} // namespace DataGen::Synth
