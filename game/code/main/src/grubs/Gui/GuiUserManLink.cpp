#include "grubs/Gui/GuiUserManLink.h"

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"

namespace Gui
{
namespace
{
void CreateNamedItem(BaseItem& rOut, const char* pszItemName)
{
    BaseItem::Create(rOut, Hash(pszItemName));
}
} // namespace

int32_t UserManLinkStart()
{
    UserManGuiLink link = UserMan::GetGuiLink();
    link.pfnCreateItem = &CreateNamedItem;
    link.pfnLookupText = &LookupText;
    UserMan::SetGuiLink(link);
    return 0;
}

int32_t UserManLinkStop()
{
    UserManGuiLink link = UserMan::GetGuiLink();
    link.pfnCreateItem = nullptr;
    link.pfnLookupText = nullptr;
    UserMan::SetGuiLink(link);
    return 0;
}
} // namespace Gui
