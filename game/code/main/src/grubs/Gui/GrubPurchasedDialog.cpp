/*
 * Opens a pop-up as a child of the given item, fills in name and model, and takes it down on a
 * close event or on request. The caller's slot holds the dialog, while g_Open maps the dialog back
 * to that slot for HandleEvent. Since the slot's address is kept, the slot must stay where it is
 * until the dialog is closed.
 */
#include "grubs/Gui/GrubPurchasedDialog.h"

#include <utility>
#include <vector>

#include "grubs/Gui/FeWidgetParts.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "xbase/XDebug.h"

namespace
{
// The open dialogs and their slots: the item's user data word cannot hold
// the slot's address, so the handler finds the slot here.
std::vector<std::pair<const Gui::BaseItemImpl*, Gui::GridItem*>> g_Open;

// Stopping at the first match is enough: Show removes an item's old entry before adding a new one.
void Forget(const Gui::BaseItemImpl* pItem)
{
    for (size_t i = 0; i < g_Open.size(); ++i)
        if (g_Open[i].first == pItem)
        {
            g_Open.erase(g_Open.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void Kill(Gui::GridItem& slot)
{
    Gui::GridItemImpl* pItem = slot.Get();
    if (!pItem)
        return;
    Forget(pItem);
    // The item lives on until the next update; without its handler, events arriving before then no
    // longer reach HandleEvent.
    pItem->SetHandler(nullptr);
    pItem->QueueKill();
    slot = nullptr;
}
} // namespace

namespace GrubPurchasedDialog
{
void Show(Gui::GridItem& slot, Gui::BaseItemImpl* pParent, uint32_t uUserMask, const FeTeamLook* pTeam,
          const FeGrubRecordView* pGrub)
{
    if (slot.Get())
    {
        QOR_CHECK(false, "!\"GrubPurchasedDialog::Show() called while previous dialog still valid\"");
        Kill(slot);
    }
    const Gui::ListItem parent(pParent);
    slot = Gui::GridItem(parent.CreateChild(Gui::Hash::Of("ScreenPurchasedGrub"), &HandleEvent, 0));
    Gui::GridItemImpl* pDialog = slot.Get();
    if (!pDialog)
        return;
    // An entry left by a dialog killed with its parent must not stand in
    // for this one.
    Forget(pDialog);
    // Going backwards lets an erase shift just the entries already visited, so none is skipped.
    for (size_t i = g_Open.size(); i-- > 0;)
        if (g_Open[i].second == &slot)
            g_Open.erase(g_Open.begin() + static_cast<std::ptrdiff_t>(i));
    g_Open.emplace_back(pDialog, &slot);
    if (Gui::BaseItemImpl* pButton = pDialog->FindItem("ButtonA"))
        for (uint32_t u = Gui::kMaxUsers; u-- > 0;)
            Gui::ListItem(pDialog).SetSelectedItem(u, pButton);
    if (auto* pName = Gui::Cast<Gui::TextItemImpl>(pDialog->FindItem("TextGrubName")))
        pName->SetText(pGrub ? pGrub->name : Gui::Text());
    if (auto* pModel = Gui::Cast<FeGrubItemImpl>(pDialog->FindItem("GrubMesh")))
    {
        if (pTeam && pGrub)
            pModel->SetGrubFromTeam(*pTeam, *pGrub);
        pModel->SetMood(FeGrubItemImpl::kMood_Content);
    }
    pDialog->SetUserMask(uUserMask);
}

void Close(Gui::GridItem& slot)
{
    Kill(slot);
}

bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!FeIsCloseEvent(pEvent))
        return false;
    for (const auto& [pDialog, pSlot] : g_Open)
        if (pDialog == pItem)
        {
            Kill(*pSlot);
            // Kill has erased an entry from g_Open, so the loop's iterators are no longer valid
            // and it must end here.
            break;
        }
    return true;
}
} // namespace GrubPurchasedDialog
