// The statistics' unit "Stats": its record, and the module that installs
// the statistics' script hooks while the unit runs.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Stats)
