// The in-game unit "InGame": the HUD manager, its elements and in-game
// time; its modules answer the seams of the libraries below and serve the
// HUD's script natives.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(InGame)
