// The resource managers' unit "Xrm": its record and its class registration.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Xrm)
