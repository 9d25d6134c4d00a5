// The landscape data library's unit "Landscape": its record. The collision
// map and the gameplay landscape are plain classes: the unit registers no
// run-time classes and runs no start-up modules.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Landscape)
