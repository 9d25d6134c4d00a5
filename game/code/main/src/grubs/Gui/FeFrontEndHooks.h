// What the front-end widgets ask of the front end around them: going to a
// screen and turning the scenery's toys toward a point. The front end
// installs the hooks when it starts; until then the requests go nowhere
// (tests install recorders).
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiHash.h"

struct FeFrontEndHooks
{
    // The transition to the screen for the user (back to it when it is on
    // the screen stack, else pushed), other users' input locked meanwhile.
    void (*pfnGotoScreen)(Gui::Hash screen, float fSeconds, uint32_t uUser) = nullptr;
    // Null: there is no toy manager. True when the stored target changed.
    bool (*pfnSetCursorTarget)(const float afPosition[3]) = nullptr;
};
void FeSetFrontEndHooks(const FeFrontEndHooks& hooks);
const FeFrontEndHooks& FeGetFrontEndHooks();

void FeGotoScreen(Gui::Hash screen, float fSeconds, uint32_t uUser);
bool FeHasToyMan();
bool FeSetToyCursorTarget(const float afPosition[3]);
