// The grub select gadget through its own class and the shared helper:
// choosing a grub is the item's use, keeps the turn clock running and
// leaves the item choice open, so that the grub chosen takes an item of
// its own; a computer player watching the gadget hears of the choice (it
// waits for that before it plays on, and a gadget that kept quiet held it
// for the rest of the turn).
#include <gtest/gtest.h>

#include <cstdint>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/GrubSelectGadget.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "support/AssertCatcher.h"

namespace
{
class Watch : public GadgetWatcher
{
public:
    void OnDeploying() override { ++m_uDeploying; }
    void OnFinished() override { ++m_uFinished; }
    void Reserved() override {}
    uint32_t m_uDeploying = 0;
    uint32_t m_uFinished = 0;
};

class GrubSelectGadgetTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        ServeStandIns(false);
        Start();
    }
    // A press of the helper's "Fire" for one step, then its release.
    void PressSelect()
    {
        GrubSelectHelper* pHelper = m_pMan->GetGrubSelectHelper();
        pHelper->GetInput().SetPositive(GrubSelectHelper::kInput_Fire, 1.0f);
        Step();
        pHelper->GetInput().ClearEdges();
        pHelper->GetInput().SetReleased(GrubSelectHelper::kInput_Fire, 0.0f);
        Step();
        pHelper->GetInput().ClearEdges();
    }
};
} // namespace

TEST_F(GrubSelectGadgetTest, ChoosingTellsTheWatcherAndLeavesTheItemChoiceOpenForTheGrubChosen)
{
    Equip(kEquip_GrubSelect);
    BaseGadget* pGadget = m_pMan->GetCurrentGadget();
    ASSERT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_GrubSelect);
    Watch watch;
    pGadget->SetGadgetWatcher(&watch);
    m_Hooks.m_abTurnFlags[kTurnFlag_ItemChoice] = true;

    // The computer player points the helper at the grub (as the player's
    // cycle presses would) and the gadget starts choosing.
    m_pMan->SelectGrub(0, 1);
    Step();
    EXPECT_EQ(pGadget->GetDeploymentCount(), 1u);
    EXPECT_EQ(watch.m_uDeploying, 1u);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ItemChoice]);

    // The press takes grub 1; once the helper is done the gadget finishes.
    PressSelect();
    for (uint32_t u = 0; u < 10 && watch.m_uFinished == 0; ++u)
        Step();
    EXPECT_EQ(m_Hooks.Count("SelectGrub(0,1)"), 1u);
    EXPECT_EQ(watch.m_uFinished, 1u);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ItemChoice]);

    // The grub chosen takes its item: no switch after use is reported.
    AssertCatcher Catcher;
    Equip(kEquip_PassTurn, 0, 1);
    EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_PassTurn);
    EXPECT_EQ(Catcher.Count(), 0u) << (Catcher.Count() ? Catcher.Reports()[0] : std::string());
}
