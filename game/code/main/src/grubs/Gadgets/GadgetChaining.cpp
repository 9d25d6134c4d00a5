/*
 * Both functions read the same "Gadget.Chaining" list, one child per item: the child's name opens
 * that item in the filter, and its text later gives the gadget kind for the pick.
 */
#include "grubs/Gadgets/GadgetChaining.h"

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/framework/EquipFilter.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

void FillChainFilter(EquipFilter& rFilter, const Script::Datum* pItemDatum)
{
    // Refusing everything first drops permissions left from an earlier item, so a missing list
    // leaves nothing to pick.
    rFilter.SetAll(EquipFilter::kState_NotAllowed);
    const Script::Datum* pChain = pItemDatum ? pItemDatum->Find("Gadget.Chaining") : nullptr;
    if (!pChain)
        return;
    for (int32_t i = 0; i < pChain->GetCount(); ++i)
    {
        const Script::Datum* pChild = pChain->GetChild(i);
        const char* pszName = pChild ? pChild->GetName().GetText() : nullptr;
        const int32_t EquipID = EquipEnum::GetEquipFromName(pszName ? pszName : "");
        // A name that fails the check is skipped and the rest of the list still counts.
        if (QOR_CHECK(EquipID >= 0 && EquipID < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)"))
            rFilter.SetState(EquipID, EquipFilter::kState_Allowed);
    }
}

// When this returns false, neither output has been written.
bool TakeChainPick(EquipFilter& rFilter, const Script::Datum* pItemDatum, int32_t* pEquipID, int32_t* pKind)
{
    int32_t EquipID = kEquip_Max;
    if (!rFilter.TakeSelection(&EquipID))
        return false;
    // Only the display is skipped while simulating; the pick still resolves to the same item and
    // kind.
    if (!IsSimulating())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, false);
        GetMovementHooks().OpenEquipPanel(false);
    }
    const char* pszItem = (EquipID >= 0 && EquipID <= 60) ? EquipEnum::GetEquipName(EquipID) : "[unknown equip]";
    const Script::Datum* pChain = pItemDatum ? pItemDatum->Find("Gadget.Chaining") : nullptr;
    const char* pszKind = "";
    if (pChain && pChain->IndexOf(pszItem) >= 0)
        Script::AsText(pChain, pszItem, &pszKind);
    *pEquipID = EquipID;
    *pKind = GadgetMan::GetGadgetFromName(pszKind ? pszKind : "");
    // True means a pick was taken, even if no kind was found for it, so callers must check the
    // kind too.
    return true;
}
