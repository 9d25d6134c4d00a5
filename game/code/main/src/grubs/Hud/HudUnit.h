// The HUD's unit "Hud": its record, through which the HUD's reports reach
// the log.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Hud)
