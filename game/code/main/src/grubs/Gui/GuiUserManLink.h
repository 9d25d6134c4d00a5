// The GUI's side of the user manager's seam: the local players' items come
// from the layout file and the key names of control texts from the
// language tables. (The GUI users' input arrays and switches join the seam
// where the GUI users are kept.)
#pragma once

#include <cstdint>

namespace Gui
{
// Installs and removes the GUI's entries of the user manager's link (the
// unit's module "GuiUserManLink").
int32_t UserManLinkStart();
int32_t UserManLinkStop();
} // namespace Gui
