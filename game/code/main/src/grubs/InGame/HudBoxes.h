// The dark box behind the HUD's small icons and labels: one sprite of the
// "HudNameBox" set, hidden until its element shows.
#pragma once

#include <memory>

#include "grubs/Hud/HudViews.h"

std::unique_ptr<HudSpriteView> MakeHudBox();
