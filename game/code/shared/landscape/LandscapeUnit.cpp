/*
 * Defines the Landscape unit's record under its fixed GUID.
 */
#include "landscape/LandscapeUnit.h"

namespace
{
constexpr GUID c_LandscapeUnitGuid = {0x3F6B9D21, 0x8C4E, 0x4A57, {0xB1, 0x2D, 0x6E, 0x90, 0x4C, 0x1A, 0x77, 0xE3}};
} // namespace

QOR_DEFINE_UNIT(Landscape, c_LandscapeUnitGuid)
