/*
 * Asks the TaskMan singleton afresh on each call, giving false and 0 when there is none.
 */
#include "grubs/World/WorldClock.h"

#include "grubs/framework/TaskMan.h"

bool WorldIsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTaskMan ? pTaskMan->GetHooks() : nullptr;
    return pHooks && pHooks->IsSimulatingShot();
}

uint32_t WorldGameTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}
