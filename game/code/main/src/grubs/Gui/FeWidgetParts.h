// Pieces the front end's widgets share: the glow mesh a highlighted button
// shows, the screen mode that lifts a button's content toward the viewer,
// and the events that close a pop-up.
#pragma once

#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"

namespace Gui
{
class BaseItemImpl;
class BaseEventImpl;
class ListItemImpl;
class MeshItemImpl;
} // namespace Gui

// A glow for the button: a mesh item of the mesh, the button's though not
// among its children (laid out only by the button), sized like the body,
// one reference for the caller.
Gui::MeshItemImpl* FeMakeGlow(Gui::ListItemImpl* pButton, const char* pszMesh, const Gui::Vector2& size,
                              float fInvWidth, float fInvHeight, bool bVisible);
// Releases the glow (null afterwards).
void FeDropGlow(Gui::MeshItemImpl*& pGlow);
// The current screen mode moved by the depth along its own z axis, in the
// layer; pushed (false when the stack is full).
bool FePushLiftedMode(const char* pszLayer, float fDepth);
// "ButtonA" activated or a back request.
bool FeIsCloseEvent(Gui::BaseEventImpl* pEvent);
