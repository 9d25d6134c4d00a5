// The world services' unit "World": its record, through which the world's
// classes register and its reports reach the log, and its modules: the game
// flow's fade, loading-screen and sound-group entry points and the fade
// overlay's creation callback.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(World)

// The module "WorldGameFlow": installs (removes) the game flow's world entry
// points.
int32_t WorldGameFlowStart();
int32_t WorldGameFlowStop();

// The module "WorldEffects": explosions and flames fire their one-shot
// effects as the effects manager's transients (removed: back as before).
int32_t WorldEffectsStart();
int32_t WorldEffectsStop();
