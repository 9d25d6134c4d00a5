// The pneumatic drill on a real physics world and cave landscape: crater
// cadence, drilling time, the stops, the strikes with their pushes and the
// driller's recoil, and two equal runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/DrillGadget.h"
#include "xapp/TaskManager.h"

namespace
{
// Each test calls StartDrill first, since it makes the world, the owner and the manager that the
// other steps use. m_pDrill belongs to the latest StartDrill, so after Restart it must not be used
// until StartDrill has run again.
class DrillGadgetTest : public StrikeFixture
{
protected:
    // The numbers set here feed the expected values in the tests. Box width 1.5 x grub scale 1.0 x
    // hole scale 2.0 gives the crater radius 3.0, and the duration 1001 is stretched by
    // fMultiplier. Elasticity is 0.25 at rest against 0.5 while drilling, so a value that was not
    // put back would show.
    void StartDrill(uint32_t Speed, bool bCave = true, float fMultiplier = 1.5f)
    {
        SetItemGadget(kEquip_PneumaticDrill,
                      "        StaticAspects = \"<Drill>\";\n        BlastAngle = 30.0;\n"
                      "        PneumaticDrillDuration = 1001;\n        PneumaticDrillSpeed = " +
                          std::to_string(Speed) +
                          ";\n        PneumaticDrillHoleScale = 2.0;\n        ElasticityWhenDrilling = 0.5;\n");
        MakeWorld(bCave);
        m_pWorld->SetStoryNumber("Payload PneumaticDrill", "Exp-Range", 2.5f);
        m_pWorld->SetStoryNumber("Payload PneumaticDrill", "Exp-Push", 10.0f);
        m_pStrike->m_ClassValues = {{"DrillDurationMultiplier", fMultiplier}, {"CollisionBoxHeight", 1.0f},
                                    {"GrubScale", 1.0f}, {"CollisionBoxWidth", 1.5f}, {"Elasticity", 0.25f}};
        // The owner stands on the land (or in the air without a cave).
        float y = 300.0f;
        // Walks down from 300 in half units until the point 1.1 below the owner is solid, which
        // leaves the top of the land 0.6 to 1.1 under the owner. The y > 0 test ends the walk if
        // no land is met.
        while (bCave && y > 0.0f && !m_pWorld->IsSolid(200.0f, y - 1.1f))
            y -= 0.5f;
        MakeOwner(200.0f, y);
        Start();
        EquipOwned(kEquip_PneumaticDrill);
        m_pDrill = Gadget<DrillGadget>(kGadget_Drill);
        ASSERT_NE(m_pDrill, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pDrill);
    }
    void Press()
    {
        // Fire only gives the press; the frame after it lets the drill act on it. That frame cuts
        // no crater yet, so tests count craters from the next one.
        Fire(m_pDrill);
        Frame();
    }

    DrillGadget* m_pDrill = nullptr;
};
} // namespace

TEST_F(DrillGadgetTest, CratersFollowTheSpeedAndCutTheLandUnderTheGrub)
{
    // A crater comes every Speed + 1 frames: at 0 on each frame, at 3 on the 4th and the 8th.
    for (uint32_t Speed : {0u, 3u})
    {
        SCOPED_TRACE(Speed);
        StartDrill(Speed);
        float x = 0.0f, y = 0.0f;
        // The point is read before the press, while the land there is still whole, so the same
        // spot can be checked as solid now and as cut away after the drilling.
        m_pDrill->GetDrillPoint(&x, &y);
        ASSERT_TRUE(m_pWorld->IsSolid(x, y));
        Press();
        ASSERT_EQ(m_pDrill->GetDrillData().m_DrillState, DrillGadget::kDrill_Drilling);
        std::vector<size_t> Counts;
        for (int i = 0; i < 8; ++i)
        {
            Frame();
            Counts.push_back(m_pStrike->m_Craters.size());
        }
        const std::vector<size_t> Expected =
            Speed == 0 ? std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8} : std::vector<size_t>{0, 0, 0, 1, 1, 1, 1, 2};
        EXPECT_EQ(Counts, Expected);
        // Radius: scale x width x hole scale; x within a quarter unit.
        EXPECT_FLOAT_EQ(m_pStrike->m_Craters[0].r, 3.0f);
        EXPECT_LE(std::fabs(m_pStrike->m_Craters[0].x - x), 0.25f);
        EXPECT_FLOAT_EQ(m_pStrike->m_Craters[0].y, y);
        EXPECT_FALSE(m_pWorld->IsSolid(x, y));
        Restart();
    }
}

TEST_F(DrillGadgetTest, DrillingLastsTheTruncatedProductAndASecondPressEndsItAndCompletes)
{
    StartDrill(0);
    // Read before the press, because the end time is counted from the clock as it stood when the
    // drilling began.
    const uint32_t Start = Now();
    Press();
    // 1001 ms x 1.5 = 1501.5, truncated.
    EXPECT_EQ(m_pDrill->GetDrillData().m_EndTime, Start + 1501u);
    int Frames = 0;
    // The limit of 100 frames makes a drill that never stops fail on the count below instead of
    // hanging the test.
    while (m_pDrill->GetDrillData().m_DrillState == DrillGadget::kDrill_Drilling && Frames < 100)
    {
        Frame();
        ++Frames;
    }
    // The step whose time reaches the end stops: 1501 / 33 rounded up.
    EXPECT_EQ(Frames, 46);
    EXPECT_EQ(m_pDrill->GetDeploymentCount(), 1u);

    // Another use, ended by a second press.
    m_pMan->Deselect();
    EquipOwned(kEquip_PneumaticDrill);
    SetItemGadget(kEquip_PneumaticDrill, "");
    Press();
    Frame();
    Frame();
    Fire(m_pDrill);
    Frame();
    EXPECT_EQ(m_pDrill->GetDrillData().m_DrillState, DrillGadget::kDrill_Done);
    // One again and not two: the count does not run on from the use before the drill was put away.
    EXPECT_EQ(m_pDrill->GetDeploymentCount(), 1u);
    // The grub's own elasticity comes back when it puts the drill away.
    m_pMan->Deselect();
    EXPECT_EQ(m_pStrike->m_ClassValues["Elasticity"], 0.25f);
}

TEST_F(DrillGadgetTest, BelowTheWaterDrillingStopsAtOnceAndTheWaterPushCapComesBack)
{
    StartDrill(0);
    // A cap other than zero is needed here, as drilling sets it to zero and the test must tell a
    // restored cap from one left at zero.
    StrikeWorld::SetWaterPushCap(m_Owner, 5.0f);
    Press();
    EXPECT_EQ(StrikeWorld::GetWaterPushCap(m_Owner), 0.0f);
    float x = 0.0f, y = 0.0f;
    StrikeWorld::GetPosition(m_Owner, &x, &y);
    // Puts the water one unit above the owner. At speed 0 the next frame would cut a crater, so
    // the empty list below shows that the water stops the drill before it cuts.
    m_pStrike->m_WaterLevel = y + 1.0f;
    Frame();
    EXPECT_EQ(m_pDrill->GetDrillData().m_DrillState, DrillGadget::kDrill_Done);
    EXPECT_TRUE(m_pStrike->m_Craters.empty());
    EXPECT_EQ(StrikeWorld::GetWaterPushCap(m_Owner), 5.0f);
    EXPECT_FALSE(StrikeWorld::IsEnabled(m_pDrill->GetDrillData().m_DrillSensor));
}

TEST_F(DrillGadgetTest, TargetsArePushedAwayFromTheCentreLineAndTheDrillerRecoilsFromEach)
{
    struct Case
    {
        // dx is the target's offset from the drill point. fRecoilSign is the sign expected of the
        // driller's vx, with 0 meaning exactly no sideways speed.
        float dx;
        float fPushX;
        float fRecoilSign;
    };
    // cos 30 = 0.866: left of the centre is pushed left, right or on the
    // centre line right; the driller moves away (none on the centre).
    const Case kCases[] = {{-1.5f, -0.866f, 1.0f}, {1.5f, 0.866f, -1.0f}, {0.0f, 0.866f, 0.0f}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.dx);
        // A world of its own for each case.
        StartDrill(0, false);
        float x = 0.0f, y = 0.0f;
        m_pDrill->GetDrillPoint(&x, &y);
        // Added after StartDrill, which makes the world, and before the press, so that the first
        // drilling step already finds the target in range.
        const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", x + c.dx, y, 0.5f);
        Press();
        Frame();
        ASSERT_EQ(DeliveriesTo(Target), 1u);
        const StrikeTestWorld::Delivery& d = m_pWorld->m_Deliveries.back();
        EXPECT_NEAR(d.m_Values.at("Push-Delta-x"), c.fPushX, 1e-3f);
        // sin 30 = 0.5, upwards on whichever side the target stands.
        EXPECT_NEAR(d.m_Values.at("Push-Delta-y"), 0.5f, 1e-3f);
        EXPECT_FLOAT_EQ(d.m_Values.at("Shock-Range"), 2.5f);
        EXPECT_FLOAT_EQ(d.m_Values.at("Push-Range"), 2.5f);
        float vx = 0.0f, vy = 0.0f;
        StrikeWorld::GetVelocity(m_Owner, &vx, &vy);
        // Only vx is compared below, so a vy that is not a number would otherwise go unnoticed.
        EXPECT_TRUE(std::isfinite(vx) && std::isfinite(vy));
        if (c.fRecoilSign == 0.0f)
            EXPECT_EQ(vx, 0.0f);
        else
            EXPECT_GT(vx * c.fRecoilSign, 0.0f);
        Restart();
    }
}

TEST_F(DrillGadgetTest, TheSensorIsMadeOnceFromTheStorysRangeAndATurnEndingInReadyNeverFires)
{
    StartDrill(0);
    const StrikeAvatar Sensor = m_pDrill->GetDrillData().m_DrillSensor;
    EXPECT_FLOAT_EQ(StrikeWorld::GetRadius(Sensor), 2.5f);
    m_pMan->Deselect();
    EquipOwned(kEquip_PneumaticDrill);
    // Putting the drill away and taking it out again must reuse the first sensor, not add another
    // body to the world.
    EXPECT_TRUE(m_pDrill->GetDrillData().m_DrillSensor.Same(Sensor));

    m_Hooks.m_Signal = kSignal_Done;
    Frame();
    EXPECT_EQ(m_pDrill->GetDrillData().m_DrillState, DrillGadget::kDrill_Done);
    // The signal is cleared before the press, so what refuses the press is the drill's own done
    // state and not a signal still standing.
    m_Hooks.m_Signal = kSignal_None;
    Press();
    Frame();
    EXPECT_EQ(m_pDrill->GetDeploymentCount(), 0u);
    EXPECT_TRUE(m_pStrike->m_Craters.empty());
}

TEST_F(DrillGadgetTest, TwoEqualRunsGiveEqualStateHashes)
{
    auto Run = [this]() {
        // The same seed before each run makes every draw of the logic random numbers repeat;
        // without it the two runs could differ.
        QorSeedLogicRand(1234);
        StartDrill(1);
        m_pWorld->AddBody("<Grub>", 201.0f, 80.0f, 0.5f);
        Press();
        for (int i = 0; i < 30; ++i)
            Frame();
        std::vector<uint8_t> Whole(m_pDrill->GetDataSize());
        m_pDrill->SaveData(Whole.data());
        // Keeps only the first kDrillDataSize bytes of the saved data for the comparison. The
        // offset 12 and size 4 cleared below are fixed by hand and must follow any change in the
        // layout of the drill's data.
        std::vector<uint8_t> Image(Whole.begin(), Whole.begin() + DrillGadget::kDrillDataSize);
        // The end time is relative to the run's clock.
        std::memset(Image.data() + 12, 0, 4);
        // Taken before Restart, so that it covers the world of this run.
        const uint64_t Physics = m_pWorld->Hash();
        Restart();
        return std::make_pair(Image, Physics);
    };
    const auto First = Run();
    const auto Second = Run();
    EXPECT_EQ(First.first, Second.first);
    EXPECT_EQ(First.second, Second.second);
}
