// The gadget hooks' grub rows as they stand by default: the round's grub
// manager and tracker answer them, and without a manager they keep their
// neutral answers.
#include <gtest/gtest.h>

#include "GrubManTestSupport.h"
#include "grubs/Gadgets/GadgetHooks.h"

namespace
{
using GrubGadgetRowsTest = GrubManTest::Fixture;
} // namespace

TEST_F(GrubGadgetRowsTest, TheGrubRowsAskTheManagerAndTracker)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    float x = 7.0f, y = 7.0f;
    EXPECT_EQ(rHooks.GetCurrentGrubIdent(), -1);
    EXPECT_EQ(rHooks.FindNearestOtherGrub(0), -1);
    EXPECT_EQ(rHooks.GetGrubFacing(0), 1);
    rHooks.GetGrubPosition(0, &x, &y);
    EXPECT_EQ(x, 7.0f);

    BuildRound({2, 1});
    StartManager();
    Place(0, 0.0f, 0.0f);
    Place(1, 50.0f, 0.0f);
    Place(2, 5.0f, 0.0f);
    EXPECT_EQ(rHooks.GetCurrentGrubIdent(), -1);
    rHooks.SelectGrub(1, 0, 2);
    EXPECT_EQ(rHooks.GetCurrentGrubIdent(), 2);
    EXPECT_EQ(m_pTurn->GetGrubIndex(), 2u);
    EXPECT_EQ(rHooks.FindNearestOtherGrub(0), 2);
    rHooks.GetGrubPosition(1, &x, &y);
    EXPECT_FLOAT_EQ(x, 50.0f);
    Grub_(1)->SetFacing(0);
    EXPECT_EQ(rHooks.GetGrubFacing(1), 0);
    EXPECT_FALSE(rHooks.IsGrubKnockedOut(1));
    Grub_(1)->GetData().m_KnockedOut = 1;
    EXPECT_TRUE(rHooks.IsGrubKnockedOut(1));
    // An identifier outside the round changes nothing.
    rHooks.SelectGrub(0, 0, 9);
    EXPECT_EQ(rHooks.GetCurrentGrubIdent(), 2);
    EXPECT_EQ(rHooks.GetGrubFacing(9), 1);
}
