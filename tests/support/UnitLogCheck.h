// Checks an engine unit's four log getters the same way for every unit.
#pragma once

#include "xbase/XUnit.h"

class XEventLogStream;

using UnitLogGetter = XEventLogStream* (*)();

// The getters in the order information, debug, warning, error. Checks that
// they never answer null, answer the application channels while the unit is
// stopped, and while its log context runs answer streams whose lines reach
// the channels with the unit's name after the channel's prefix. Logging is
// left running or stopped as it was found, and the unit's context stopped.
void ExpectUnitLogGetters(XUnit* pUnit, const UnitLogGetter (&aGetters)[XUnitContext::kLevelCount]);
