// The unit "XLandscape": the record of the six landscape scene-node classes
// (bitmap and 3-D landscapes, each with a desktop and a console variant).
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XLandscape)
