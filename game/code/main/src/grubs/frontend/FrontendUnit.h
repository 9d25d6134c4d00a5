// The front end's unit "Frontend": its record, and the modules that plug
// the front end into the game: the flow's front-end entries, the logical
// step's front-end pump, the widgets' screen changes and sounds, and the
// game object the platform bridge talks to.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Frontend)
