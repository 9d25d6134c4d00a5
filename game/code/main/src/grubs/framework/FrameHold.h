// What tells the application that the next frame must be drawn: the GUI
// raises it when it lays its items out again, kills one, changes a text or
// a sprite's colour, blinks a caret, or sees a player's input move. A front-end
// frame with nothing raised here, no window event, nothing of the front
// end's own moving (framework/GameFlowHooks.h: IsFrontEndViewStill), no
// camera moved and no clip playing is held: the window keeps its last
// picture (Qor3dAppBase::CanHoldFrame).
#pragma once

namespace FrameHold
{
// Something a player sees has changed since the last frame.
void MarkChanged();
// Whether anything was raised since the last call; clears it.
bool TakeChanged();
} // namespace FrameHold
