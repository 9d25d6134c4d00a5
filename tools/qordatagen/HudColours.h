// The colours the HUD's generated meshes draw with, for the generator's
// programs and for the tests that look for them on screen.
#pragma once

#include <cstdint>

namespace HudColours
{
struct Rgb
{
    uint8_t r, g, b;
};
// The power bar: its fill up to the shot power, the fill when the probe
// warns of self-harm, the rest of the bar.
inline constexpr Rgb kPowerFill = {40, 230, 200};
inline constexpr Rgb kPowerHarm = {230, 20, 20};
inline constexpr Rgb kPowerBack = {20, 20, 60};
// The team colours of the HUD's team-coloured meshes (the reticle, the
// arrow) by colour number 1 to 4, then the white of any other number.
inline constexpr Rgb kTeamColours[5] = {{255, 90, 90}, {64, 100, 255}, {255, 225, 0}, {87, 192, 14}, {255, 255, 255}};
// A bar of the wind's strength meter that the wind does not reach.
inline constexpr Rgb kWindUnlit = {70, 74, 96};
// The speech bubble behind the commentary's and the scripts' white lines:
// dark, so that the text stands out, and a little see-through.
inline constexpr Rgb kSpeechBubble = {24, 28, 48};
inline constexpr float kSpeechBubbleAlpha = 0.85f;
// The arrowheads of the menus' arrow buttons: the captions' dark, which
// stands out from the buttons' light, grey and red bodies alike.
inline constexpr Rgb kMenuArrow = {30, 30, 40};
} // namespace HudColours
