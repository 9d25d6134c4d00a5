#include "grubs/Gui/GuiUnit.h"

#include "grubs/Gui/GuiUserManLink.h"

namespace
{
constexpr GUID c_GuiUnitGuid = {0x6E2F9A41, 0xB8C3, 0x4D17, {0x95, 0x0E, 0x3A, 0x71, 0xC6, 0x28, 0xD4, 0x5B}};
} // namespace

QOR_DEFINE_UNIT(Gui, c_GuiUnitGuid)
QOR_UNIT_MODULE(Gui, "GuiUserManLink", 0, &Gui::UserManLinkStart, &Gui::UserManLinkStop)
