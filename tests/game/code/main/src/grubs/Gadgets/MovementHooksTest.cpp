// The movement hooks' default for a gadget that moves the grub itself: the
// turn statistics learn that the grub moved, acted and saw input, except
// while the computer player simulates a shot.
#include <gtest/gtest.h>

#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"

TEST(MovementHooksTest, MovementFlagsReachTheTurnOnlyOutsideTheSimulation)
{
    struct SimHooks : TaskManHooks
    {
        bool m_bSimulating = false;
        bool IsSimulatingShot() override { return m_bSimulating; }
    } hooks;
    TaskMan* pTasks = QorNewTask<TaskMan>();
    pTasks->AddRef();
    pTasks->SetHooks(&hooks);
    BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
    pTurn->AddRef();
    MovementHooks defaults;
    for (const bool bSimulating : {false, true})
    {
        pTurn->SetGrubMoved(false);
        pTurn->SetTurnActionDone(false);
        pTurn->SetInputSeen(false);
        hooks.m_bSimulating = bSimulating;
        defaults.SetMovementFlags();
        EXPECT_EQ(pTurn->GetGrubMoved(), !bSimulating) << bSimulating;
        EXPECT_EQ(pTurn->GetTurnActionDone(), !bSimulating) << bSimulating;
        EXPECT_EQ(pTurn->GetInputSeen(), !bSimulating) << bSimulating;
    }
    pTurn->Release();
    pTasks->SetHooks(nullptr);
    pTasks->Release();
}
