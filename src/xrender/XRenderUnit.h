// The renderer's unit "XRender": its record and its class registration.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XRender)
