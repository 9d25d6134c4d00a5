// The world services' unit "World": its record, through which the world's
// classes register and its reports reach the log.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(World)
