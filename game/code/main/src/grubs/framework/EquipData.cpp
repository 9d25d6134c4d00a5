/*
 * Keeps one script datum per equipment index in a single table shared by every user, under a load
 * count. The first load brings up the datum system, then reads, names, completes and registers
 * each item; the last release undoes this in reverse, dropping the items before the datum system
 * is shut down. Lookups hand out the table's own pointers, so a pointer must not be kept past the
 * last release.
 */
#include "grubs/framework/EquipData.h"

#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace
{
using Script::Datum;

uint32_t g_nLoads = 0;
Datum* g_Data[kEquip_Max] = {};

void RegisterItem(Datum* pItem)
{
    TweakCache::Register(pItem);
    uint32_t nCursor = 0;
    while (Datum* pPoser = pItem->FindNext("Poser", &nCursor))
        TweakCache::Register(pPoser);
}

void LoadItems()
{
    Datum* pDefaults = Datum::Load(EquipData::kDefaultsPath);
    QOR_CHECK(pDefaults != nullptr, "pDefaults != 0");
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const char* pszName = EquipEnum::GetEquipName(EquipID);
        XString path;
        path.Format(EquipData::kItemPathFormat, pszName);
        Datum* pItem = Datum::Load(path);
        if (g_Data[EquipID])
            g_Data[EquipID]->Release();
        // A failed read leaves this slot null and the loop goes on, so one bad file costs one
        // item.
        g_Data[EquipID] = pItem;
        if (!QOR_CHECK(g_Data[EquipID] != nullptr, "g_Data[EquipID] != 0"))
            continue;
        pItem->SetNameText(pszName);
        // Merging comes before registration so that "Poser" sections supplied by the defaults are
        // already in the item when RegisterItem searches it.
        if (pDefaults)
            EquipData::MergeDefaults(pItem, pDefaults);
        RegisterItem(pItem);
    }
    if (pDefaults)
        pDefaults->Release();
}

void FreeItems()
{
    for (Datum*& pItem : g_Data)
    {
        if (!pItem)
            continue;
        TweakCache::Unregister(pItem);
        pItem->Release();
        pItem = nullptr;
    }
}
} // namespace

namespace EquipData
{
const char* const kDefaultsPath = "scripts:/scripts/equip/defaults.txt";
const char* const kItemPathFormat = "scripts:/scripts/equip/%s.txt";

void Load()
{
    if (g_nLoads++ != 0)
        return;
    Datum::Init();
    LoadItems();
}

void Release()
{
    // The zero test comes first so that a surplus release cannot wrap the unsigned count.
    if (g_nLoads == 0 || --g_nLoads != 0)
        return;
    FreeItems();
    Datum::Term();
}

void RegisterLoaded()
{
    if (g_nLoads == 0)
        return;
    for (Datum* pItem : g_Data)
        if (pItem)
            RegisterItem(pItem);
}

Datum* GetDatum(int32_t EquipID)
{
    if (!QOR_CHECK(EquipID >= 0 && EquipID < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return nullptr;
    return g_Data[EquipID];
}

// Matches entries by name and recurses into each match. If the defaults hold Gadget with Power 5
// and Delay 2, and the target's Gadget holds only Power 9, Power stays 9 and Delay is appended.
void MergeDefaults(Datum* pTarget, Datum* pDefaults)
{
    if (!pTarget || !pDefaults)
        return;
    for (int32_t i = 0; i < pDefaults->GetCount(); ++i)
    {
        Datum* pDefault = pDefaults->GetChild(i);
        // Merging into a match changes only the match's own entries, so the
        // target's children can be walked while merging.
        bool bFound = false;
        uint32_t nCursor = 0;
        while (Datum* pMatch = pTarget->FindNext(pDefault->GetName(), &nCursor))
        {
            bFound = true;
            MergeDefaults(pMatch, pDefault);
        }
        if (!bFound)
            pTarget->AddChild(pDefault);
    }
}
} // namespace EquipData
