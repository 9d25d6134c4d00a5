// The game's unit "Game": its record and its class registration. Every game
// library registers its run-time classes with this unit.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Game)
