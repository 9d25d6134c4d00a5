/*
 * Keeps the pointer to the installed match flow hooks, falls back to a default object when it is
 * null, and reads the default cave tweak from the equipment datum.
 */
#include "grubs/Match/MatchFlowHooks.h"

#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
MatchFlowHooks g_Defaults;
MatchFlowHooks* g_pHooks = nullptr;
} // namespace

bool MatchFlowHooks::CanHoldInCave(int32_t nEquipID)
{
    bool bCan = false;
    // The range test comes before the datum lookup; an id outside 0 to kEquip_Max - 1 takes the
    // same failure path as a failed read.
    Script::Datum* pDatum = (nEquipID >= 0 && nEquipID < kEquip_Max) ? EquipData::GetDatum(nEquipID) : nullptr;
    HRESULT Result = pDatum ? Script::ToBool(pDatum, "CanHoldInCave", &bCan) : E_FAIL;
    if (!QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
        return false;
    return bCan;
}

MatchFlowHooks* SetMatchFlowHooks(MatchFlowHooks* pHooks)
{
    MatchFlowHooks* pOld = g_pHooks;
    g_pHooks = pHooks;
    return pOld;
}

MatchFlowHooks& GetMatchFlowHooks() { return g_pHooks ? *g_pHooks : g_Defaults; }

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("MatchFlowHooks", g_pHooks != nullptr)
