/*
 * Finds items by path below a screen to change their flags or texts, and turns GUI users and
 * events into the gamers and item names the screens work with. Show() and Enable() both go through
 * SetFlags(), which skips a name the layout lacks.
 */
#include "grubs/OnlineScreens/OnlineScreensCommon.h"

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"

namespace OnlineScreens
{
XPlatform::Gamer GamerOfUser(int32_t nUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    return gamer ? XPlatform::Gamer(gamer.Get()) : XPlatform::Gamer();
}

XPlatform::Handle<XPlatform::GamerImpl> HandleOf(const XPlatform::Gamer& gamer)
{
    return XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(gamer.Get()));
}

void SetFlags(const Gui::GridItem& screen, const char* pszItem, uint32_t uClear, uint32_t uSet)
{
    if (Gui::BaseItem item = screen.FindItem(pszItem); item.IsValid())
        item->ModifyFlags(uClear, uSet);
}

void Show(const Gui::GridItem& screen, const char* pszItem, bool bShow)
{
    // Just one of the two masks is non-zero: hiding clears the visible bit and sets nothing,
    // showing sets it and clears nothing, so the item's other flags are not named in either.
    SetFlags(screen, pszItem, bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void Enable(const Gui::GridItem& screen, const char* pszItem, bool bEnable)
{
    SetFlags(screen, pszItem, bEnable ? 0u : uint32_t(Gui::kBaseFlag_Active), bEnable ? uint32_t(Gui::kBaseFlag_Active) : 0u);
}

void SetTextKey(const Gui::GridItem& screen, const char* pszItem, const char* pszKey)
{
    // A null key is hashed as the empty string, so callers may pass null.
    Gui::TextItem(screen.FindItem(pszItem)).SetTextId(Gui::Hash(pszKey ? pszKey : ""));
}

void SetText(const Gui::GridItem& screen, const char* pszItem, const char* pszText)
{
    Gui::TextItem(screen.FindItem(pszItem)).SetText(pszText);
}

FeMultiStateButton* Option(const Gui::GridItem& screen, const char* pszItem)
{
    return Gui::Cast<FeMultiStateButton>(screen.FindItem(pszItem).Get());
}

bool IsFrom(const Gui::BaseEventImpl* pEvent, const char* pszItem)
{
    // An event without a source item matches no name.
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    return pFrom && pFrom->GetName() == Gui::Hash(pszItem);
}
} // namespace OnlineScreens
