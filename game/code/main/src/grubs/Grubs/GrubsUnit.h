// The grubs' unit "Grubs": its record, through which the grubs' reports
// reach the log. Their classes belong to the game's unit.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Grubs)
