// The GUI's unit "Gui": its record, through which the GUI's reports reach
// the log, and its module "GuiUserManLink" (the user manager's GUI seam).
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Gui)
