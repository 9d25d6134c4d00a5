// The player input unit "Input": its record and its start-up module
// "InputChannelFinder", which lets holders of logical input look channels up
// by name in the input system (and stops at shut-down).
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Input)
