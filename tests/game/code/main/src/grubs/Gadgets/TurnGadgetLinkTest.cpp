// The turn logic's gadget seam answered by the gadget manager: enabling,
// the hot seat's permission to take up an item, the grub select helper's
// flags, start, state and stop, and the link taken away again.
#include <gtest/gtest.h>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TurnGadgetLink.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "support/AssertCatcher.h"

namespace
{
using TurnGadgetLinkTest = GadgetFixture;
} // namespace

TEST_F(TurnGadgetLinkTest, TheTurnLogicDrivesTheManagerAndTheGrubSelectHelper)
{
    Start();
    TurnGadgetHooks& rDefault = GetTurnGadgetHooks();
    TurnGadgetLink::Install(true);
    TurnGadgetHooks& rLink = GetTurnGadgetHooks();
    ASSERT_NE(&rLink, &rDefault);
    rLink.SetGadgetsEnabled(false);
    EXPECT_FALSE(m_pMan->IsEnabled());
    rLink.SetGadgetsEnabled(true);
    EXPECT_TRUE(m_pMan->IsEnabled());
    GrubSelectHelper* pHelper = m_pMan->GetGrubSelectHelper();
    pHelper->SetFlags(0);
    rLink.PrepareGrubSelect();
    EXPECT_EQ(pHelper->GetFlags(), GrubSelectHelper::kFlag_Enabled | GrubSelectHelper::kFlag_ReturnToIdle);
    EXPECT_FALSE(rLink.IsSelectingGrub());
    rLink.StartGrubSelect(0, 0);
    EXPECT_NE(pHelper->GetState(), GrubSelectHelper::kState_Idle);
    EXPECT_EQ(rLink.IsSelectingGrub(), pHelper->GetState() == GrubSelectHelper::kState_Choosing ||
                                           pHelper->GetState() == GrubSelectHelper::kState_WaitRelease);
    rLink.ProcessGrubSelect();
    rLink.StopGrubSelect();
    EXPECT_EQ(pHelper->GetState(), GrubSelectHelper::kState_Idle);
    EXPECT_FALSE(rLink.IsSelectingGrub());
    // Controls of the null gadget: nothing to switch off, nothing fails.
    rLink.DisableCurrentControls();

    // The next turn's hot seat: the grub takes up an item although the
    // turn before used its gadget, without a report; the permission lasts
    // for that one equip.
    Equip(kItemA);
    m_pMan->GetCurrentGadget()->Deploy();
    rLink.AllowGadgetSelect();
    EXPECT_TRUE(m_pMan->GetAllowSelect());
    {
        AssertCatcher Catcher;
        Equip(kItemB);
        EXPECT_EQ(Catcher.Count(), 0u) << (Catcher.Count() ? Catcher.Reports()[0] : "");
    }
    EXPECT_FALSE(m_pMan->GetAllowSelect());
    TurnGadgetLink::Install(false);
    EXPECT_EQ(&GetTurnGadgetHooks(), &rDefault);
}
