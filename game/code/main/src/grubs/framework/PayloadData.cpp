/*
 * Keeps a table with one datum slot per standalone payload kind, filled by the first Load and
 * emptied by the last Release. The kind is the index into both the datum table and the name table,
 * and the name also gives the file path and the datum's own name. Lookups read the slots directly,
 * so they answer null for a kind that did not load. Each Load needs its own Release, because the
 * user count alone decides when the datums go.
 */
#include "grubs/framework/PayloadData.h"

#include "grubs/framework/EquipData.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace
{
using Script::Datum;

// Must stay in the order of eStandalonePayload. The extra "Max" serves GetName; the loops stop
// before it.
const char* const kNames[kSP_Max + 1] = {"HealthCrate", "WeaponCrate",   "UtilityCrate", "CoinCrate",
                                         "Barrel",      "ExplosionTool", "Max"};

uint32_t g_nUsers = 0;
// Each filled slot owns one reference.
Datum* g_Data[kSP_Max] = {};

bool CheckKind(int32_t PayloadID)
{
    return QOR_CHECK(PayloadID >= 0 && PayloadID < kSP_Max, "(0 <= PayloadID) && (PayloadID < kSP_Max)");
}
} // namespace

namespace PayloadData
{
const char* const kPathFormat = "scripts:/scripts/equip/%s.txt";

void Load()
{
    if (g_nUsers++ != 0)
        return;
    Datum::Init();
    Datum* pDefaults = Datum::Load(EquipData::kDefaultsPath);
    QOR_CHECK(pDefaults != nullptr, "pDefaults != 0");
    for (int32_t Kind = 0; Kind < kSP_Max; ++Kind)
    {
        XString path;
        path.Format(kPathFormat, kNames[Kind]);
        Datum* pDatum = Datum::Load(path);
        if (g_Data[Kind])
            g_Data[Kind]->Release();
        g_Data[Kind] = pDatum;
        // A kind whose file is missing stays unloaded: nothing to merge
        // into or to register.
        if (!QOR_CHECK(pDatum != nullptr, "g_Data[PayloadID] != 0"))
            continue;
        pDatum->SetNameText(kNames[Kind]);
        if (pDefaults)
            MergeDefaults(pDatum, pDefaults);
        // Registered last, so the cache is handed a datum that already has its name and the
        // defaults.
        TweakCache::Register(pDatum);
    }
    if (pDefaults)
        pDefaults->Release();
}

void Release()
{
    // The zero test comes first: a surplus Release would otherwise wrap the unsigned count.
    if (g_nUsers == 0 || --g_nUsers != 0)
        return;
    for (Datum*& pDatum : g_Data)
    {
        if (!pDatum)
            continue;
        // Unregistered while the slot's reference still keeps the datum alive.
        TweakCache::Unregister(pDatum);
        pDatum->Release();
        pDatum = nullptr;
    }
    Datum::Term();
}

bool IsLoaded()
{
    // Tells that a Load is outstanding, not that every kind's file was read.
    return g_nUsers != 0;
}

Datum* GetDatum(int32_t PayloadID)
{
    if (!CheckKind(PayloadID))
        return nullptr;
    Datum* pDatum = g_Data[PayloadID];
    if (pDatum)
        pDatum->AddRef();
    return pDatum;
}

const char* GetName(int32_t PayloadID)
{
    return PayloadID >= 0 && PayloadID <= kSP_Max ? kNames[PayloadID] : "[unknown standalone payload]";
}

int32_t GetIdFromName(const char* pszName)
{
    if (!pszName)
        return kSP_Max;
    for (int32_t Kind = 0; Kind < kSP_Max; ++Kind)
        if (Script::Number::CompareNoCase(kNames[Kind], pszName) == 0)
            return Kind;
    return kSP_Max;
}

Datum* CollectPayloads(int32_t PayloadID)
{
    if (!CheckKind(PayloadID) || !g_Data[PayloadID])
        return nullptr;
    Datum* pList = new Datum;
    if (!pList)
        return nullptr;
    pList->AddRef();
    // The cursor carries the position from one FindNext to the next, so it is set once, outside
    // the loop. A kind without "Payload" entries gives an empty list, not null.
    uint32_t nCursor = 0;
    while (Datum* pEntry = g_Data[PayloadID]->FindNext("Payload", &nCursor))
        pList->AddChild(pEntry);
    return pList;
}

void MergeDefaults(Datum* pTarget, Datum* pDefaults)
{
    EquipData::MergeDefaults(pTarget, pDefaults);
}

void RegisterLoaded()
{
    if (g_nUsers == 0)
        return;
    for (Datum* pDatum : g_Data)
        if (pDatum)
            TweakCache::Register(pDatum);
}
} // namespace PayloadData
