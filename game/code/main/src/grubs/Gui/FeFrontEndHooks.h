// What the front-end widgets ask of the front end around them: going to a
// screen, the screen stack's entries of the pop-ups, the pop-ups' screen
// placement and turning the scenery's toys toward a point. The front end
// installs the hooks when it starts; until then screen requests go
// nowhere, the pop-ups keep their own list and are placed in their parent
// (tests install recorders).
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiHash.h"
#include "xmath/XMatrix.h"

namespace Gui
{
class BaseItemImpl;
class ListItem;
} // namespace Gui

struct FeFrontEndHooks
{
    // The transition to the screen for the user (back to it when it is on
    // the screen stack, else pushed), other users' input locked meanwhile.
    void (*pfnGotoScreen)(Gui::Hash screen, float fSeconds, uint32_t uUser) = nullptr;
    // Null: there is no toy manager. True when the stored target changed.
    bool (*pfnSetCursorTarget)(const float afPosition[3]) = nullptr;
    // The screen stack's entries for pop-ups: the parent's child of that
    // name on top at once; the top dropped when it is that screen; the
    // depth and an entry's item.
    void (*pfnPushPopupScreen)(const Gui::ListItem& parent, Gui::Hash name) = nullptr;
    void (*pfnPopPopupScreen)(Gui::Hash name) = nullptr;
    uint32_t (*pfnGetScreenDepth)() = nullptr;
    Gui::BaseItemImpl* (*pfnGetScreen)(uint32_t uIndex) = nullptr;
    // A pop-up's screen form placed by a locator (null: the placement
    // removed); false when the item is no screen form.
    bool (*pfnPlaceScreen)(Gui::BaseItemImpl* pScreen, const XMatrix43f* pMatrix) = nullptr;
};
void FeSetFrontEndHooks(const FeFrontEndHooks& hooks);
const FeFrontEndHooks& FeGetFrontEndHooks();

// Asks the front end for the transition to the screen (nothing without
// one).
void FeRequestScreen(Gui::Hash screen, float fSeconds, uint32_t uUser);
bool FeHasToyMan();
bool FeSetToyCursorTarget(const float afPosition[3]);
