// The unit "XSound": the audio manager, the listener and the sound and
// music instances, with the unit's log streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XSound)

namespace XSound
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
