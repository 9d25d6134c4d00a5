// What items draw with: instances of the engine's render resources made in
// the current screen mode's layer, placed with matrices that take an item's
// GUI transform through the mode into the layer's units, and drawn in the
// order the tree is laid out.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTransform.h"
#include "xmath/XColor.h"
#include "xmath/XMatrix.h"

class XGraphBasedInstance;
class XSpriteSetInstance;
class XTextInstance;

namespace Gui
{
class BaseItemImpl;

// The start of a leaf item's layout: its rectangle registered for hit tests
// while shown and active; hidden, its resources go and there is nothing to
// draw (false).
bool BeginLeafLayout(BaseItemImpl* pItem, const Transform& world);

// The row-vector matrix (as instances take it) of the GUI transform, scaled
// by (sx, sy, sz) in the item's own units, then through the current mode
// into its layer.
XMatrix43f LayerMatrix(const Transform& world, float sx, float sy, float sz);
// The length of the first row of the current mode's matrix: how large one
// GUI unit is in the layer.
float LayerUnitScale();

// Instances of the named resource in the current mode's layer, with one
// reference; null when the resource is missing or not of that kind.
XTextInstance* CreateTextInstance(const char* pszResource);
XSpriteSetInstance* CreateSpriteInstance(const char* pszResource);
// Releases the instance (if any) and clears the pointer.
void ReleaseInstance(XTextInstance*& pInstance);
void ReleaseInstance(XSpriteSetInstance*& pInstance);

// Shows the instance with the matrix, in front of everything drawn before it
// in its layer: laid out in draw order, instances are drawn in that order.
void DrawInstance(XGraphBasedInstance* pInstance, const XMatrix43f& matrix);

// The text as 16-bit characters on the instance; invalid UTF-8 is reported
// and leaves the instance's text as it was (false).
bool SetInstanceText(XTextInstance* pInstance, const char* pszText);
// A one-sprite set of one full frame: the "white" rectangle items fill
// their areas with.
void SetupPlainSprite(XSpriteSetInstance* pInstance, XColor4ub colour);
void SetSpriteColour(XSpriteSetInstance* pInstance, XColor4ub colour);
} // namespace Gui
