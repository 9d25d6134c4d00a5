// The game-side platform bridge's unit "Platform": its record, through
// which the bridge's reports reach the log.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Platform)
