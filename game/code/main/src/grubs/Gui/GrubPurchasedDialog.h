// The pop-up announcing a newly bought grub: the layout's
// "ScreenPurchasedGrub" over the main item, with the grub's name
// ("TextGrubName"), the grub posed in a good mood ("GrubMesh") and one
// button ("ButtonA") that closes it. Its only state is the calling
// screen's slot.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"

namespace GrubPurchasedDialog
{
// Shows the dialog in the slot (replacing one already there, reported);
// the grub's name empty without a grub record.
void Show(Gui::GridItem& slot, Gui::BaseItemImpl* pParent, uint32_t uUserMask, const FeTeamLook* pTeam,
          const FeGrubRecordView* pGrub);
// Kills the slot's dialog; nothing for an empty slot.
void Close(Gui::GridItem& slot);
// "ButtonA" activated or a back request: the dialog closes.
bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
} // namespace GrubPurchasedDialog
