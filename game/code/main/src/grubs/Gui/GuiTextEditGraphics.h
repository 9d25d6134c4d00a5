// The text edit item's drawing over the engine's resources: a text instance
// of the font "Font" in the current screen mode's layer, with a one-sprite
// instance of the sprite set "TextCursor" as its caret, attached to the
// text so that it follows it. The GUI's unit installs this as the item's
// graphics factory.
#pragma once

struct XMatrix43f;

namespace Gui
{
class TextEditGraphics;
struct ScreenMode;
struct Transform;

// The field's world transform (GUI units) through the screen mode's map
// into its layer, as an instance matrix (row vectors: p' = p M).
void ScreenMatrix(const ScreenMode& mode, const Transform& world, XMatrix43f* pOut);

// Null after a report when the text instance cannot be made; a caret that
// cannot be made is reported and the text draws without one.
TextEditGraphics* CreateTextEditInstances(const char* pszLayer);
// The factory: the instances in the current screen mode's layer.
TextEditGraphics* CreateTextEditInstancesInScreenLayer();
} // namespace Gui
