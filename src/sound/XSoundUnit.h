// The unit "XSound": the audio manager, the listener and the sound and
// music instances.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XSoundUnit;

// Registers the unit's classes with the class manager's start-up list.
void RegisterXSoundClasses();

namespace XSound
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
