// The game's start of the GUI: the configuration record the game hands the
// core, and the entry points the game flow calls (the core set up, the
// language table and the layout file loaded, the update), which the GUI
// unit installs into the flow's hooks.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiCoreImpl.h"

namespace Gui
{
// The game's record: the GUI size 1024 x 576 on a 512 x 288 half screen,
// the pointer, menu, navigation, accept and cancel channels looked up by
// name (-1 for one the input system lacks), "AutoPrompt" and the cursor
// item names.
Config MakeGameConfig();

// The flow's entry points.
void FlowSetUpCore();
void FlowLoadLanguageText(const char* pszPath);
void FlowLoadLayout(const char* pszPath);
// The flow's current screen: the layout's item of that name made under the
// main item, in place of the one before; Kill drops it (nothing when there
// is none).
void FlowCreateScreen(const char* pszName);
void FlowKillScreen();
// In the flow's current screen (the boot video screen): "bootVideo" (made
// for wide windows) and "bootVideo43" (for 4:3 ones) both get the movie;
// the one for the window's shape is shown and the other hidden, so only
// that one plays. Either item missing, or not a video item, is reported
// and leaves the screen as it is.
void FlowSetBootVideo(const char* pszMovie, bool bShowWide);
// In the flow's current screen (the legal screen): its hidden notice, the
// text item "NoticeTitle" (on its box) and the flow item "NoticeText"
// below it, given the title and text and shown. A screen without them is reported and left as it is.
void FlowShowScreenNotice(const char* pszTitle, const char* pszText);
} // namespace Gui
