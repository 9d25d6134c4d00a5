// The gadgets' unit "Gadgets": its record, through which the gadgets'
// reports reach the log.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Gadgets)
