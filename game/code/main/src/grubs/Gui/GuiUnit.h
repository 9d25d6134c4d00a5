// The GUI's unit "Gui": its record, through which the GUI's reports reach
// the log.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Gui)
