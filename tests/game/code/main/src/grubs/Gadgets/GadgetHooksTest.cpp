// The gadgets' seam by default keeps each grub's fuse and aim in the round's
// UI settings, so an item taken up again at that grub's next turn starts
// where the grub left it; without the settings nothing is kept.
#include <gtest/gtest.h>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/TaskMan.h"

TEST(GadgetHooksTest, FuseAndAimAreKeptPerGrubInTheRoundsSettings)
{
    TaskMan* pTasks = QorNewTask<TaskMan>();
    pTasks->AddRef();
    BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
    pTurn->AddRef();
    GadgetHooks defaults;
    EXPECT_EQ(defaults.GetAimAngle(0, 0), 0.0f);
    defaults.SetAimAngle(0, 0, 0.5f); // no settings: nothing to keep it in

    UISettings* pSettings = QorNewTask<UISettings>();
    pSettings->AddRef();
    pTurn->SetGrubIndex(2);
    EXPECT_EQ(defaults.GetAimAngle(0, 2), UISettings::kDefaultAimAngle);
    defaults.SetAimAngle(0, 2, 0.75f);
    defaults.SetFuseIndex(0, 2, 3);
    defaults.SetFuseTime(4000);
    defaults.SetAimFacing(1);
    pTurn->SetGrubIndex(5); // another grub's turn leaves grub 2's alone
    defaults.SetAimAngle(1, 1, 0.1f);
    EXPECT_EQ(defaults.GetFuseIndex(1, 1), 0u);
    pTurn->SetGrubIndex(2);
    EXPECT_EQ(defaults.GetAimAngle(0, 2), 0.75f);
    EXPECT_EQ(defaults.GetFuseIndex(0, 2), 3u);
    EXPECT_EQ(pSettings->GetFuseTime(), 4000);
    EXPECT_EQ(pSettings->GetAimFacing(), 1);

    pSettings->Release();
    pTurn->Release();
    pTasks->Release();
}
