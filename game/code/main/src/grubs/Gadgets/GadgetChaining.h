// Chaining from a movement utility: the weapon panel's filter that lets
// through only the items the item's "Gadget.Chaining" list names, and the
// panel's pick turned into the gadget kind that list gives for it.
#pragma once

#include <cstdint>

class EquipFilter;
namespace Script
{
class Datum;
}

// Every item refused, then each named item allowed; an unknown name is
// reported ("(0 <= EquipID) && (EquipID < kEquip_Max)").
void FillChainFilter(EquipFilter& rFilter, const Script::Datum* pItemDatum);
// Takes the panel's pending pick: false when there is none. Otherwise hides
// the panel (unless simulating) and gives the item and the kind its
// "Gadget.Chaining" entry names (kGadget_Max when it names none).
bool TakeChainPick(EquipFilter& rFilter, const Script::Datum* pItemDatum, int32_t* pEquipID, int32_t* pKind);
