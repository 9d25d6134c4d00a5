// The platform layer's unit "XPlatform": its record. Platform objects are
// reference-counted objects of their own, not engine classes, so the unit
// registers no classes.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XPlatform)
