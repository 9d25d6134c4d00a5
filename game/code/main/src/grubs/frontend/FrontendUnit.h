// The front end's unit "Frontend": its record, and the modules that plug
// the front end into the game: the flow's front-end entries, the logical
// step's front-end pump, the widgets' screen changes and sounds, and the
// game object the platform bridge talks to.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Frontend)

namespace Frontend
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

// What the front end's module plugs in: the game flow's front-end entries,
// the logical step's front-end pump, what the screen stack asks of the
// screens and the scenery, the widgets' screen changes, pop-up entries and
// sounds, and the GUI camera's set-up after a device change. Tests install
// the same wiring.
// The screens whose handler classes are built take their creators in the
// factory's table (after it is registered).
void FeInstallScreenHandlers();
void FeInstallFrontEnd();
void FeRemoveFrontEnd();
