// The turn logic's gadget seam answered by the gadget manager: enabling,
// the grub select helper's flags, start, state and stop, and the link
// taken away again.
#include <gtest/gtest.h>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TurnGadgetLink.h"
#include "grubs/Match/TurnLogicHooks.h"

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
    TurnGadgetLink::Install(false);
    EXPECT_EQ(&GetTurnGadgetHooks(), &rDefault);
}
