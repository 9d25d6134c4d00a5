/*
 * Passes its two task updates on to the HUD manager, which is looked up afresh on every call, and
 * does nothing while there is none or it is suspended.
 */
#include "grubs/InGame/HudProxy.h"

#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/InGameIds.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(HudProxy, BaseEntity, XEntityClass, &CLSID_HudProxy, &g_GameUnit)

int32_t HudProxy::LogicalUpdate(uint32_t uClock)
{
    HudMan* pHud = HudMan::GetInstance();
    if (pHud && !pHud->IsSuspended())
        pHud->LogicalUpdate(uClock);
    return 33;
}

int32_t HudProxy::GraphicalUpdate(uint32_t uClock)
{
    HudMan* pHud = HudMan::GetInstance();
    if (pHud && !pHud->IsSuspended())
        pHud->GraphicalUpdate(uClock);
    return 0;
}
