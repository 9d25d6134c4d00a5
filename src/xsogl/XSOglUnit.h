// The OpenGL renderer's unit "XSOgl": its record and its class registration.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XSOgl)
