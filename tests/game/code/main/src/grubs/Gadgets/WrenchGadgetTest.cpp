// The wrench on a real physics world: the best-aligned target, the blow
// along the aim, the repair cadence and a repair cut short by distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/WrenchGadget.h"

namespace
{
// Both delays are zero, so the gaps between blows in the repair tests come from the repair
// animation alone. The three strikes are the number of deliveries and mend effects expected there.
const char kWrenchItem[] = "        MeleeRadius = 6.0;\n        MeleeAvatarXOffset = 3.0;\n        MeleeAvatarYOffset = 0.0;\n"
                           "        LaunchDelay = 0.0;\n        ResetDelay = 0.0;\n        StaticAspects = \"<WrenchAvatar>\";\n"
                           "        BlastEffect = \"WrenchBlast\";\n        RepairEffect = \"WrenchMend\";\n"
                           "        NumWrenchStrikes = 3;\n        DeploymentLimit = 1;\n";

class WrenchGadgetTest : public StrikeFixture
{
protected:
    // The item text is set before Start, as in the other gadget tests, and the world and the owner
    // exist before the manager runs.
    void SetUp() override
    {
        StrikeFixture::SetUp();
        SetItemGadget(kEquip_Wrench, kWrenchItem);
        MakeWorld();
        MakeOwner(100.0f, 100.0f);
        Start();
    }
    // The default of 90 degrees aims level, towards the objects that the repair tests place at the
    // owner's height. The angle is set after equipping, on the helper of the gadget now in hand.
    WrenchGadget* EquipWrench(float fAim = 90.0f)
    {
        EquipOwned(kEquip_Wrench);
        auto* p = Gadget<WrenchGadget>(kGadget_Wrench);
        EXPECT_EQ(m_pMan->GetCurrentGadget(), p);
        p->GetAimAngleHelper()->SetAimAngle(1, fAim);
        return p;
    }
    size_t Effects(const std::string& Name) const
    {
        size_t n = 0;
        for (const std::string& s : m_pStrike->m_Effects)
            n += s == Name ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(WrenchGadgetTest, TheBestAlignedTargetOnTheFacingSideTakesOneBlowAlongTheAim)
{
    // Aim 45 degrees: the diagonal grub lines up exactly, the level one
    // less, the one behind the grub never counts.
    const StrikeAvatar Diagonal = m_pWorld->AddBody("<Grub>", 106.0f, 103.0f, 0.5f);
    // Measured from (103, 100), the owner's place moved by the item's X offset of 3, the diagonal
    // grub lies at (3, 3), exactly 45 degrees. This one lies at (4, 0), 45 degrees off the aim.
    const StrikeAvatar Level = m_pWorld->AddBody("<Grub>", 107.0f, 100.0f, 0.5f);
    // At (-4, 0) from the same point it is within the radius of 6, so it is touched and shows the
    // blast, but it is on the wrong side to be chosen.
    const StrikeAvatar Behind = m_pWorld->AddBody("<Grub>", 99.0f, 100.0f, 0.5f);
    WrenchGadget* p = EquipWrench(45.0f);
    Fire(p);
    for (int i = 0; i < 6 && p->GetState() != MeleeGadget::kMeleeState_Done; ++i)
        Frame();
    // Asserted, because the first entry is read below.
    ASSERT_EQ(m_pWorld->m_Deliveries.size(), 1u);
    EXPECT_EQ(DeliveriesTo(Diagonal), 1u);
    EXPECT_EQ(DeliveriesTo(Level), 0u);
    EXPECT_EQ(DeliveriesTo(Behind), 0u);
    const StrikeTestWorld::Delivery& d = m_pWorld->m_Deliveries[0];
    EXPECT_NE(d.m_Words.find("Payload WrenchRound"), std::string::npos);
    EXPECT_NEAR(d.m_Values.at("Push-Delta-x"), 0.7071f, 1e-3f);
    // Negative although the target stands at a greater y than the owner: the push has the opposite
    // sign in y to the world positions.
    EXPECT_NEAR(d.m_Values.at("Push-Delta-y"), -0.7071f, 1e-3f);
    // Every touched grub shows the blast, chosen or not.
    EXPECT_EQ(Effects("WrenchBlast"), 3u);
    EXPECT_EQ(p->GetWrenchData().m_Phase, WrenchGadget::kPhase_Done);
    EXPECT_EQ(p->GetState(), MeleeGadget::kMeleeState_Done);
    // The wrench block rides ahead of the melee block in the snapshot.
    EXPECT_EQ(p->GetDataSize() - p->BaseGadget::GetDataSize(), 28u + MeleeGadget::kMeleeDataSize);
}

// An object gets three deliveries from one press. The test notes the frames in which a delivery
// arrived and compares the gaps between them with the length of the animation.
TEST_F(WrenchGadgetTest, ARepairGivesThreeStoriesSpacedByTheRepairAnimation)
{
    struct Case
    {
        float fAnimSeconds;
        size_t Spacing;
    };
    // 99 ms is three steps; no animation means one second (31 steps).
    for (const Case c : {Case{0.099f, 3u}, Case{0.0f, 31u}})
    {
        m_pStrike->m_fAnimLength = c.fAnimSeconds;
        m_pWorld->m_Deliveries.clear();
        const StrikeAvatar Object = m_pWorld->AddBody("<Object>", 105.0f, 100.0f, 0.5f, 0.0f);
        WrenchGadget* p = EquipWrench();
        Fire(p);
        std::vector<size_t> Frames;
        // Two gaps of 31 frames are 62, so 120 leaves ample room, and the limit still ends a
        // repair that never finishes.
        for (size_t i = 0; i < 120 && p->GetState() != MeleeGadget::kMeleeState_Done; ++i)
        {
            const size_t Before = m_pWorld->m_Deliveries.size();
            Frame();
            if (m_pWorld->m_Deliveries.size() != Before)
                Frames.push_back(i);
        }
        ASSERT_EQ(DeliveriesTo(Object), 3u) << c.fAnimSeconds;
        // Three deliveries in three different frames mean that no two came together.
        ASSERT_EQ(Frames.size(), 3u);
        EXPECT_EQ(Frames[1] - Frames[0], c.Spacing);
        EXPECT_EQ(Frames[2] - Frames[1], c.Spacing);
        for (const StrikeTestWorld::Delivery& d : m_pWorld->m_Deliveries)
            EXPECT_NE(d.m_Words.find("Shock-Range 0"), std::string::npos) << d.m_Words;
        EXPECT_EQ(Effects("WrenchMend"), 3u);
        // The effects are counted exactly, so the next case must start from an empty list.
        m_pStrike->m_Effects.clear();
        // A leftover object would stand in the same place as the next case's target.
        m_pWorld->DestroyBody(Object);
    }
}

// Way 0 moves the object out of reach and way 1 destroys it. Either way the repair stops after its
// first blow and the gadget still reaches its done state.
TEST_F(WrenchGadgetTest, AnObjectLeavingReachOrVanishingEndsTheRepairAndAMineIsLeftAlone)
{
    m_pStrike->m_fAnimLength = 0.099f;
    for (int Way = 0; Way < 2; ++Way)
    {
        m_pWorld->m_Deliveries.clear();
        const StrikeAvatar Object = m_pWorld->AddBody("<Object>", 105.0f, 100.0f, 0.5f, 0.0f);
        WrenchGadget* p = EquipWrench();
        Fire(p);
        // Stops at the first blow, while two of the three strikes are still to come.
        for (int i = 0; i < 8 && m_pWorld->m_Deliveries.empty(); ++i)
            Frame();
        ASSERT_EQ(DeliveriesTo(Object), 1u) << Way;
        ASSERT_EQ(p->GetWrenchData().m_Phase, WrenchGadget::kPhase_Repair);
        if (Way == 0)
            StrikeWorld::Place(Object, 140.0f, 100.0f);
        else
            m_pWorld->DestroyBody(Object);
        // With three frames between blows, the other two would fall within these ten frames if the
        // repair went on.
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(m_pWorld->m_Deliveries.size(), 1u) << Way;
        EXPECT_EQ(p->GetState(), MeleeGadget::kMeleeState_Done) << Way;
        // In way 1 the body is already gone; here it still exists at its new place and has to be
        // removed.
        if (Way == 0)
            m_pWorld->DestroyBody(Object);
    }
    m_pWorld->m_Deliveries.clear();
    // Same place and size as the objects above, so the different outcome comes from its aspect.
    const StrikeAvatar Mine = m_pWorld->AddBody("<Mine>", 105.0f, 100.0f, 0.5f, 0.0f);
    WrenchGadget* p = EquipWrench();
    Fire(p);
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_TRUE(m_pWorld->m_Deliveries.empty());
    // The mine is still picked as the target and recorded as an obstacle, so the missing delivery
    // is not a missed search.
    EXPECT_TRUE(p->GetWrenchData().m_TargetAvatar.Same(StrikeWorld::Reference(Mine)));
    EXPECT_EQ(p->GetWrenchData().m_TargetCategory, WrenchGadget::kWrench_Obstacle);
    EXPECT_EQ(p->GetState(), MeleeGadget::kMeleeState_Done);
}
