// The math unit's record: registered at static initialisation; its start-up
// module "InvSqrt" (priority 32) publishes the reciprocal-square-root table.
#pragma once

#include "xbase/XUnit.h"

extern XUnit g_XMathUnit;
