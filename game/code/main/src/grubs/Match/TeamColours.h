// The team colour tables: a team's colour index (0 .. 3) turned into the
// colours the HUD, names, markers and effects draw the team with, the tints
// of its panel and health bar, and the team-colour number shaders receive.
// Every table has a fifth, white entry used for indices out of range.
#pragma once

#include <cstdint>

namespace TeamColours
{
constexpr uint32_t kTeamColourCount = 4;

// Colours as the bytes red, green, blue, alpha.
const uint8_t* GetColour(uint32_t uTeamColourIndex);
const uint8_t* GetColourLight(uint32_t uTeamColourIndex);
const uint8_t* GetColourDark(uint32_t uTeamColourIndex);
uint32_t GetColourNum(uint32_t uTeamColourIndex);
// Four floats: red, green, blue, alpha multipliers.
const float* GetPanelTint(uint32_t uTeamColourIndex);
const float* GetBarTint(uint32_t uTeamColourIndex);
} // namespace TeamColours
