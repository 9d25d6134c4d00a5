/*
 * Connects the user manager to the GUI through a table of function pointers: start fills in the
 * GUI's entries, and stop puts back a default-made table. The small adapters convert channel
 * numbers to signed and hash item names.
 */
#include "grubs/Gui/GuiUserManLink.h"

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"

namespace Gui
{
namespace
{
void CreateNamedItem(BaseItem& rOut, const char* pszItemName)
{
    BaseItem::Create(rOut, Hash(pszItemName));
}

void SetUserInput(uint32_t uUser, uint32_t uChannel, float fValue)
{
    SetInput(uUser, static_cast<int32_t>(uChannel), fValue);
}

void SetAnalog(uint32_t uChannel)
{
    SetAnalogChannel(static_cast<int32_t>(uChannel));
}
} // namespace

int32_t UserManLinkStart()
{
    // Starting from the current link keeps whatever other entries it already holds.
    UserManGuiLink link = UserMan::GetGuiLink();
    link.pfnSetInput = &SetUserInput;
    link.pfnEnableUser = &EnableUser;
    link.pfnSetAnalogChannel = &SetAnalog;
    link.pfnCreateItem = &CreateNamedItem;
    link.pfnLookupText = &LookupText;
    UserMan::SetGuiLink(link);
    return 0;
}

int32_t UserManLinkStop()
{
    UserManGuiLink link = UserMan::GetGuiLink();
    link = UserManGuiLink();
    UserMan::SetGuiLink(link);
    return 0;
}
} // namespace Gui
