#include "grubs/Gadgets/EquipChecks.h"

#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
EquipPoolHooks g_DefaultHooks;
EquipPoolHooks* g_pHooks = &g_DefaultHooks;
} // namespace

namespace EquipEnum
{
void SetPoolHooks(EquipPoolHooks* pHooks) { g_pHooks = pHooks ? pHooks : &g_DefaultHooks; }
EquipPoolHooks* GetPoolHooks() { return g_pHooks; }

bool IsPayloadPoolExhausted(int32_t EquipID)
{
    if (!QOR_CHECK((0 <= EquipID) && (EquipID < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return true;
    if (EquipID == kEquip_Girder)
        return g_pHooks->FindFreeGirder() == -1;
    const int32_t Payload = GetPayload(EquipID);
    if (Payload == kPayload_None)
        return false;
    if (!g_pHooks->HasPayloadMan() || !g_pHooks->HasPool(Payload))
        return true;
    if (g_pHooks->IsPoolEndless(Payload))
        return false;
    const uint32_t Size = g_pHooks->GetPoolSize(Payload);
    for (uint32_t i = 0; i < Size; ++i)
        if (!g_pHooks->IsInPlay(Payload, i))
            return false;
    return true;
}

bool IsEquipEnabled(const char* pszName)
{
    if (!pszName)
        return false;
    const uint32_t Hash = Script::Token::CalcHash(pszName);
    for (uint32_t Type = 0; Type < kResourceType_Count; ++Type)
    {
        uint32_t Index = 0;
        if (XFAILED(ResourceGroupMan::FindGroup(Type, Hash, &Index)))
            continue;
        // A group of another kind may share the item's name (the girder is
        // a physics object too): only a group that says whether it is
        // enabled answers.
        const Script::Datum* pGroup = ResourceGroupMan::GetGroup(Type, Index);
        if (!pGroup || !pGroup->Find("Enabled"))
            continue;
        bool bEnabled = false;
        HRESULT hResult = Script::ToBool(pGroup, "Enabled", &bEnabled);
        QOR_CHECK(XSUCCEEDED(hResult), "((HRESULT)(hResult) >= 0)");
        return XSUCCEEDED(hResult) && bEnabled;
    }
    return false;
}
} // namespace EquipEnum

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("EquipPoolHooks", g_pHooks != &g_DefaultHooks)
