// The unit "XMovie": the movie manager, the player and its back ends, with
// the unit's log streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XMovie)

namespace XMovie
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
