// The GUI's side of the user manager's seam: each step's channel values go
// into the GUI users' input, players switch users on and off, the pointer
// positions are the analogue channels, the local players' items come from
// the layout file and the key names of control texts from the language
// tables.
#pragma once

#include <cstdint>

namespace Gui
{
// Installs and removes the GUI's entries of the user manager's link (the
// unit's module "GuiUserManLink").
int32_t UserManLinkStart();
int32_t UserManLinkStop();
} // namespace Gui
