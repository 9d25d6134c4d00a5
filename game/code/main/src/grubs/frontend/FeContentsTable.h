// The screen contents table: the front end's main screen groups placed on a
// small grid of regions of the front-end scene. The screen stack asks it
// which way the view moves between two screens and chooses its transition
// from the answer.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"

void FeBuildContentsTable();
void FeClearContentsTable();
uint32_t FeGetContentsCount();
// 0 to 7: the neighbouring region the new screen lies in; 8: no
// neighbouring relation (or a screen missing or without a known region);
// 9: leaving the title screen; 10: no move (the same region, or any change
// in a match).
int32_t FeGetTransitionKind(const Gui::BaseItemImpl* pOld, const Gui::BaseItemImpl* pNew);
