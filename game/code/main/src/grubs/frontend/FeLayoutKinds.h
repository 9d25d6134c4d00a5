// The layout tree's kinds: the GUI's own and the front end's, for the data
// generator and the tests that write layouts.
#pragma once

#include <vector>

#include "grubs/Gui/GuiLayoutTree.h"

void FeAddLayoutKinds(std::vector<Gui::LayoutKind>& kinds);
// The GUI's kinds and the front end's.
std::vector<Gui::LayoutKind> FeAllLayoutKinds();
