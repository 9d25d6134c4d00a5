/*
 * Spends the item on one fire press, within a single step and with no state of its own. Deploying,
 * completing and ending the turn also run while simulating; the scene and the statistics count do
 * not.
 */
#include "grubs/Gadgets/PassTurnGadget.h"

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(PassTurnGadget, BaseGadget, XEntityClass, &CLSID_PassTurnGadget, &g_GameUnit)

void PassTurnGadget::Process(GadgetUpdate& rUpdate)
{
    if (!CanDeploy(rUpdate) || !HasDeploymentsLeft() || !rUpdate.m_Contact)
        return;
    UpdateAimPose();
    if (!HasDeploymentsLeft() || !IsFireEvent())
        return;
    GadgetHooks& rHooks = GetGadgetHooks();
    if (!IsSimulating())
    {
        rHooks.PlayScene("PassTurn", GetGrubIdent());
        rHooks.AddStatsCounter(6, 7);
    }
    Deploy();
    Complete();
    EndTurn();
}
