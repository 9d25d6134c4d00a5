/*
 * Sends fit checks and drops through one hooks pointer that never becomes null, because SetHooks
 * swaps null for the built-in default object. The defaults judge a fit from the equipment pools
 * alone, without looking at the position, and refuse the drop itself.
 */
#include "grubs/Gadgets/PayloadDrop.h"

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "xbase/XDebug.h"
#include "xmath/XVector2.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
PayloadDropHooks g_DefaultHooks;
PayloadDropHooks* g_pHooks = &g_DefaultHooks;
} // namespace

PayloadDrop::PayloadDrop() : m_Interest(GameOptions::GetInterest("Payload"))
{
}

void PayloadPlaneDirection(const float* pOffset, const float* pVelocity, float* pOut)
{
    XVector2f v{pOffset[0], pOffset[1]};
    if (v.x == 0.0f && v.y == 0.0f)
        v = XVector2f{pVelocity[0], pVelocity[1]};
    // With offset and velocity both zero, the fixed answer keeps Normalize away from a zero
    // length. An offset of (3, 4) gives (0.6, 0.8) whatever the velocity is.
    if (v.x == 0.0f && v.y == 0.0f)
    {
        pOut[0] = 0.0f;
        pOut[1] = -1.0f;
        return;
    }
    v.Normalize();
    pOut[0] = v.x;
    pOut[1] = v.y;
}

bool PayloadDropHooks::GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float fOwnerX, float fOwnerY)
{
    // An identifier out of range is turned down without a report, before it reaches the item
    // lookup.
    if (EquipID < 0 || EquipID >= kEquip_Max)
        return false;
    const int32_t Payload = EquipEnum::GetPayload(EquipID);
    EquipPoolHooks* pPools = EquipEnum::GetPoolHooks();
    if (Payload == kPayload_None || !pPools->HasPayloadMan() || !pPools->HasPool(Payload))
    {
        QOR_CHECK(false, "no payload pool for the item's payload: the drop does not fit");
        return false;
    }
    return true;
}

bool PayloadDropHooks::Drop(const PayloadDrop& rDrop)
{
    return false;
}

namespace PayloadSeam
{
PayloadDropHooks* SetHooks(PayloadDropHooks* pHooks)
{
    // The built-in hooks are returned as null, so a caller can hand the result back to SetHooks to
    // restore them.
    PayloadDropHooks* pOld = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pOld;
}
PayloadDropHooks& GetHooks() { return *g_pHooks; }
bool Drop(const PayloadDrop& rDrop)
{
    const bool bDropped = g_pHooks->Drop(rDrop);
    QOR_CHECK(bDropped, "PayloadMan::Drop refused the drop");
    return bDropped;
}
} // namespace PayloadSeam

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("PayloadDropHooks", g_pHooks != &g_DefaultHooks)
