// The player data's unit "PlayerData": its record, its report helper, and
// the modules that plug the save data into the game (the game flow's save
// data entry points, the platform bridge's save entries and the watcher
// that gives every gamer who signs in his data).
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(PlayerData)

// A line of the unit's log at the level.
void PlayerDataLog(XUnitContext::Level eLevel, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
