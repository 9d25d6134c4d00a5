// The computer player's unit "AI": its record, through which the computer
// player's reports reach the log, and the module that installs its links.
// Its classes belong to the game's unit.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(AI)
