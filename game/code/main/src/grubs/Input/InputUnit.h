// The player input unit "Input": its record and its start-up modules
// "InputChannelFinder", which lets holders of logical input look channels up
// by name in the input system, and "InputGameFlow", which gives the game
// flow the input system's start, clear and held-key test, and
// "InputUsersUpdate", which hands the logical step the local players'
// update, replay managers their input hooks and scripts the user manager's
// natives (all stop at shut-down).
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Input)
