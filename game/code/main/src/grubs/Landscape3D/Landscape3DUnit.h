// The visual landscape's unit "Landscape3D": its record and its start-up
// module "Landscape3DFactory", which makes the gameplay landscape create a
// Landscape3D as its visual landscape and hands the game application the
// creation callback "CreateLandscapeGeometry" (and undoes both at
// shut-down).
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Landscape3D)
