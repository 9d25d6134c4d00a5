// The melee family's strike cycle on a real physics world: the struck list,
// the side test, grubs before objects, the launch and reset delays and the
// end of the turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/SimpleMeleeGadgets.h"

namespace
{
// A prod whose strike avatar (radius 6) sits 3 units beside the grub.
std::string ProdItem(const std::string& extra = "")
{
    return "        MeleeRadius = 6.0;\n        MeleeAvatarXOffset = 3.0;\n        MeleeAvatarYOffset = 0.0;\n"
           "        LaunchDelay = 0.033;\n        ResetDelay = 0.1;\n        StaticAspects = \"<MeleeAvatar>\";\n"
           "        ImpactSound = \"Fendle/Weapons/Prod\";\n" +
           extra;
}

class MeleeGadgetTest : public StrikeFixture
{
protected:
    void StartProd(const std::string& extra = "")
    {
        SetItemGadget(kEquip_Prod, ProdItem(extra));
        MakeWorld();
        MakeOwner(100.0f, 100.0f);
        Start();
        EquipOwned(kEquip_Prod);
        m_pProd = Gadget<ProdGadget>(kGadget_Prod);
        ASSERT_NE(m_pProd, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pProd);
    }
    // A press, then steps until the strike has happened (the state leaves
    // Launching); returns the number of steps after the press.
    int StrikeNow(int32_t Facing = 1)
    {
        Fire(m_pProd);
        Frame(Facing);
        int n = 0;
        while (m_pProd->GetState() == MeleeGadget::kMeleeState_Launching && n < 20)
        {
            Frame(Facing);
            ++n;
        }
        return n;
    }
    void RunUntil(uint32_t State, int32_t Facing = 1)
    {
        for (int i = 0; i < 20 && m_pProd->GetState() != State; ++i)
            Frame(Facing);
        ASSERT_EQ(m_pProd->GetState(), State);
    }

    ProdGadget* m_pProd = nullptr;
};
} // namespace

TEST_F(MeleeGadgetTest, OneUseStrikesEachTargetOnceFifteenAtMostAndReusesTheSlotOfADestroyedOne)
{
    StartProd("        DeploymentLimit = 3;\n");
    // Sixteen grubs above the strike avatar's centre (103, 100): all are
    // on the accepted side.
    std::vector<StrikeAvatar> Grubs;
    for (int i = 0; i < 16; ++i)
        Grubs.push_back(m_pWorld->AddBody("<Grub>", 101.0f + float(i % 4), 101.0f + float(i / 4), 0.3f));
    EXPECT_EQ(StrikeNow(), 1);
    size_t Struck = 0;
    for (const StrikeAvatar& g : Grubs)
        Struck += DeliveriesTo(g);
    EXPECT_EQ(Struck, 15u);
    const StrikeTestWorld::Delivery& First = m_pWorld->m_Deliveries.front();
    EXPECT_NE(First.m_Words.find("Payload ProdRound"), std::string::npos) << First.m_Words;
    EXPECT_FLOAT_EQ(First.m_Values.at("Push-Delta-x"), 1.0f);
    EXPECT_FLOAT_EQ(First.m_Values.at("Push-Delta-y"), 0.2f);
    EXPECT_FLOAT_EQ(First.m_Values.at("Shock-Range"), 0.0f);
    EXPECT_FLOAT_EQ(First.m_Values.at("Push-Range"), 0.0f);
    EXPECT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Resetting);

    // The second strike of the use: everyone still in contact, nothing new.
    RunUntil(MeleeGadget::kMeleeState_Ready);
    const size_t Before = m_pWorld->m_Deliveries.size();
    StrikeNow();
    EXPECT_EQ(m_pWorld->m_Deliveries.size(), Before);

    // A struck grub's avatar goes away: its slot takes the sixteenth, and
    // the grubs still listed behind that slot are not struck again.
    size_t Unstruck = 0;
    while (DeliveriesTo(Grubs[Unstruck]) != 0)
        ++Unstruck;
    const StrikeAvatar Gone = Grubs[Unstruck == 0 ? 1 : 0];
    m_pWorld->DestroyBody(Gone);
    RunUntil(MeleeGadget::kMeleeState_Ready);
    StrikeNow();
    EXPECT_EQ(m_pWorld->m_Deliveries.size(), Before + 1);
    EXPECT_EQ(DeliveriesTo(Grubs[Unstruck]), 1u);
    // The use is spent: the weapon finishes and completes.
    EXPECT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Finishing);
    RunUntil(MeleeGadget::kMeleeState_Done);
    EXPECT_EQ(m_pProd->GetDeploymentCount(), 3u);
}
