// The melee family's strike cycle on a real physics world: the struck list,
// the side test, grubs before objects, the launch and reset delays and the
// end of the turn.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/SimpleMeleeGadgets.h"

namespace
{
// A prod whose strike avatar (radius 6) sits 3 units beside the grub; the
// extra entries replace the defaults of the same name.
std::string ProdItem(const std::map<std::string, std::string>& extra = {})
{
    std::map<std::string, std::string> Entries = {
        {"MeleeRadius", "6.0"},         {"MeleeAvatarXOffset", "3.0"}, {"MeleeAvatarYOffset", "0.0"},
        {"LaunchDelay", "0.033"},       {"ResetDelay", "0.1"},         {"StaticAspects", "\"<MeleeAvatar>\""},
        {"ImpactSound", "\"Fendle/Weapons/Prod\""}};
    for (const auto& e : extra)
        Entries[e.first] = e.second;
    std::string Text;
    for (const auto& e : Entries)
        Text += "        " + e.first + " = " + e.second + ";\n";
    return Text;
}

class MeleeGadgetTest : public StrikeFixture
{
protected:
    void StartProd(const std::map<std::string, std::string>& extra = {})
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
    StartProd({{"DeploymentLimit", "3"}});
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

TEST_F(MeleeGadgetTest, ObjectsAreStruckOnlyByStrikesThatMeetNoGrubDuringTheEquip)
{
    StartProd({{"DeploymentLimit", "2"}, {"ResetDelay", "0.0"}});
    const StrikeAvatar Grub = m_pWorld->AddBody("<Grub>", 104.0f, 100.0f, 0.5f);
    const StrikeAvatar Object = m_pWorld->AddBody("<Object>", 104.0f, 102.0f, 0.5f);
    StrikeNow();
    EXPECT_EQ(DeliveriesTo(Grub), 1u);
    EXPECT_EQ(DeliveriesTo(Object), 0u);
    // Only the object is new now; a grub was struck this equip.
    RunUntil(MeleeGadget::kMeleeState_Ready);
    StrikeNow();
    EXPECT_EQ(DeliveriesTo(Object), 0u);
    RunUntil(MeleeGadget::kMeleeState_Done);

    // A use that meets only objects strikes them all.
    m_pWorld->DestroyBody(Grub);
    const StrikeAvatar Second = m_pWorld->AddBody("<Object>", 103.0f, 98.0f, 0.5f);
    EquipOwned(kEquip_Prod);
    ASSERT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Ready);
    StrikeNow();
    EXPECT_EQ(DeliveriesTo(Object), 1u);
    EXPECT_EQ(DeliveriesTo(Second), 1u);
}

TEST_F(MeleeGadgetTest, TheSideTestAcceptsGreaterYOnEitherSideAndOtherwiseOnlyTheFacingSide)
{
    struct Case
    {
        int32_t Facing;
        float dx, dy; // from the strike avatar's centre
        bool bStruck;
    };
    // The strike avatar sits at (103, 100) facing right, (97, 100) facing
    // left and (100, 100) with no facing.
    const Case kCases[] = {
        {1, 1.0f, 0.0f, true},   {1, -1.0f, 0.0f, false}, {1, -1.0f, -1.0f, false}, {1, -1.0f, 1.0f, true},
        {1, 0.0f, 0.0f, true},   {0, -1.0f, 0.0f, true},  {0, 1.0f, 0.0f, false},   {0, 1.0f, -1.0f, false},
        {0, 1.0f, 1.0f, true},   {0, 0.0f, -1.0f, false}, {2, 0.0f, -1.0f, true},   {2, -1.0f, 0.0f, false},
        {2, -1.0f, 0.5f, true},
    };
    StartProd({{"DeploymentLimit", "20"}, {"ResetDelay", "0.0"}});
    for (const Case& c : kCases)
    {
        const float cx = c.Facing == 0 ? 97.0f : (c.Facing == 1 ? 103.0f : 100.0f);
        // A fresh use for each target: the struck list starts empty.
        EquipOwned(kEquip_Prod);
        const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", cx + c.dx, 100.0f + c.dy + (c.Facing == 2 && c.dy < 0 ? -2.0f : 0.0f), 0.4f);
        Frame(c.Facing);
        StrikeNow(c.Facing);
        EXPECT_EQ(DeliveriesTo(Target), c.bStruck ? 1u : 0u) << c.Facing << " " << c.dx << " " << c.dy;
        m_pWorld->DestroyBody(Target);
        m_pMan->Deselect();
    }
}

TEST_F(MeleeGadgetTest, ALaunchDelayUpTo33MsStrikesOnTheNextStepAndOneAbove33OneStepLater)
{
    for (const char* pszDelay : {"0.0", "0.033", "0.034", "0.066", "0.067"})
    {
        SCOPED_TRACE(pszDelay);
        StartProd({{"LaunchDelay", pszDelay}});
        const int Expected = std::string(pszDelay) == "0.034" || std::string(pszDelay) == "0.066" ? 2 : (std::string(pszDelay) == "0.067" ? 3 : 1);
        const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", 104.0f, 100.0f, 0.5f);
        EXPECT_EQ(StrikeNow(), Expected);
        EXPECT_EQ(DeliveriesTo(Target), 1u);
        Restart();
    }
}

TEST_F(MeleeGadgetTest, WhenTheTurnEndsTheReadyWeaponFinishesAndALaunchingStrikeRunsToItsEnd)
{
    StartProd({{"DeploymentLimit", "3"}, {"LaunchDelay", "0.1"}, {"ResetDelay", "0.1"}});
    const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", 104.0f, 100.0f, 0.5f);
    Fire(m_pProd);
    Frame();
    ASSERT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Launching);
    m_Hooks.m_Signal = kSignal_Done;
    Frame();
    EXPECT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Launching);
    RunUntil(MeleeGadget::kMeleeState_Finishing);
    EXPECT_EQ(DeliveriesTo(Target), 1u);
    // Finishing holds the grub for the reset delay, then completes.
    const GadgetUpdate Held = Frame();
    EXPECT_EQ(Held.m_CanWalk, 0);
    EXPECT_EQ(Held.m_Busy, 0);
    RunUntil(MeleeGadget::kMeleeState_Done);
    EXPECT_EQ(m_pProd->GetDeploymentCount(), 1u);

    // A weapon still ready when the turn ends finishes without striking.
    m_Hooks.m_Signal = kSignal_None;
    EquipOwned(kEquip_Prod);
    ASSERT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Ready);
    m_Hooks.m_Signal = kSignal_Abort;
    Fire(m_pProd);
    Frame();
    EXPECT_EQ(m_pProd->GetState(), MeleeGadget::kMeleeState_Finishing);
    RunUntil(MeleeGadget::kMeleeState_Done);
    EXPECT_EQ(m_pProd->GetDeploymentCount(), 0u);
}

TEST_F(MeleeGadgetTest, TwoEqualRunsGiveEqualStateHashes)
{
    auto Run = [this]() {
        StartProd({{"DeploymentLimit", "4"}});
        for (int i = 0; i < 6; ++i)
            m_pWorld->AddBody("<Grub>", 102.0f + float(i % 3), 99.0f + float(i / 3) * 2.0f, 0.4f, 1.0f);
        std::vector<uint8_t> Image;
        for (int i = 0; i < 60; ++i)
        {
            if (i % 10 == 0)
                Fire(m_pProd);
            Frame(i % 2);
        }
        EXPECT_EQ(m_pProd->GetDataSize(), MeleeGadget::kMeleeDataSize + BaseGadget::kDataSize + 1);
        std::vector<uint8_t> Whole(m_pProd->GetDataSize());
        m_pProd->SaveData(Whole.data());
        // The melee block (the base's holds the run's input link ids).
        Image.assign(Whole.begin(), Whole.begin() + MeleeGadget::kMeleeDataSize);
        const uint64_t Physics = m_pWorld->Hash();
        Restart();
        return std::make_pair(Image, Physics);
    };
    const auto First = Run();
    const auto Second = Run();
    EXPECT_EQ(First.first, Second.first);
    EXPECT_EQ(First.second, Second.second);
    EXPECT_NE(First.first, std::vector<uint8_t>(MeleeGadget::kMeleeDataSize, 0));
}
