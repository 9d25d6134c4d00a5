// The kamikaze on a real physics world and cave landscape: the flight's
// length and craters, the stops, the strikes ahead and beside the path,
// the radius rule, the kill request, and two equal runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/KamikazeGadget.h"

namespace
{
// Each test runs StartKamikaze, then Launch, then usually Fly, and reads the outcome from the
// strike log, the physics world and the gadget. Tests that loop over cases call Restart at the end
// of each pass, so exact counts of craters and explosions belong to one flight only.
class KamikazeGadgetTest : public StrikeFixture
{
protected:
    void StartKamikaze(uint32_t ShotTimer, bool bCave = true)
    {
        // Only ShotTimer varies between tests. The three radius scales differ from one another so
        // that a measured radius tells which one was picked, and the wedge spans -180 to 180 so
        // that it covers each angle the tests launch at.
        SetItemGadget(kEquip_Kamikaze,
                      "        StaticAspects = \"<Kamikaze>\";\n        ShotPower = 30.0;\n        ShotTimer = " +
                          std::to_string(ShotTimer) +
                          ";\n        PushAngle = 45.0;\n        ExplosionEffect = \"Boom\";\n"
                          "        BlastDuration = 100;\n        CollisionRadiusScale_Horiz = 2.0;\n"
                          "        CollisionRadiusScale_Vert = 3.0;\n        CollisionRadiusScale_Ang = 4.0;\n"
                          "        AimAngleHelper =\n        {\n            Style = \"Click\";\n"
                          "            LoopStyle = \"None\";\n            Speed = 3.0;\n            UseFacing = true;\n"
                          "            ShowReticle = false;\n            Wedges = { W = { Dir = \"MinToMax\"; Min = -180.0; "
                          "Max = 180.0; Anim = \"Aim\"; } }\n        }\n");
        MakeWorld(bCave);
        MakeOwner(200.0f, 150.0f);
        Start();
        EquipOwned(kEquip_Kamikaze);
        m_pKamikaze = Gadget<KamikazeGadget>(kGadget_Kamikaze);
        ASSERT_NE(m_pKamikaze, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pKamikaze);
    }
    // The angle is set before the press, and the one Frame here takes the gadget into Flying. That
    // frame is not part of the count Fly returns.
    void Launch(float fAngle)
    {
        m_pKamikaze->GetAimAngleHelper()->SetAimAngle(1, fAngle);
        Fire(m_pKamikaze);
        Frame();
        ASSERT_EQ(m_pKamikaze->GetKamikazeData().m_State, KamikazeGadget::kKamikaze_Flying);
    }
    // Steps while flying; the number of steps flown and the last record.
    int Fly(GadgetUpdate* pLast = nullptr)
    {
        int n = 0;
        GadgetUpdate Last;
        // The cap of 200 stops a flight that never ends from hanging the run. The longest timer
        // used here, 1000, would give only 31 steps.
        while (m_pKamikaze->GetKamikazeData().m_State == KamikazeGadget::kKamikaze_Flying && n < 200)
        {
            // Last ends up as the record of the step that left Flying, which is where the kill
            // request is looked for.
            Last = Frame();
            ++n;
        }
        if (pLast)
            *pLast = Last;
        return n;
    }
    KamikazeGadget* m_pKamikaze = nullptr;
};
} // namespace

TEST_F(KamikazeGadgetTest, TheFlightLastsFloorOfTheTimerOverAStepPlusOneWithThreeCratersAStepAndEndsInTheBlast)
{
    // The timers sit around a multiple of 33: 329 / 33 is 9, giving 10 steps, while 330 and 340
    // both divide to 10, giving 11.
    for (uint32_t Timer : {329u, 330u, 340u})
    {
        SCOPED_TRACE(Timer);
        StartKamikaze(Timer);
        Launch(90.0f);
        const float fStartX = 200.0f, fStartY = 150.0f;
        GadgetUpdate Last;
        EXPECT_EQ(Fly(&Last), int(Timer / 33 + 1));
        EXPECT_EQ(Last.m_KillRequest, 1);
        EXPECT_EQ(Last.m_Gravestone, 0);
        // Fatal on a mismatch, because the loop below indexes the first three entries. Timer 329
        // needs 30 craters, the other two 33.
        ASSERT_EQ(m_pStrike->m_Craters.size(), 3u * (Timer / 33 + 1));
        // The first step's craters: thirds of the step from the start, one
        // unit up, of the sensor's radius (sqrt 2 x 2 at 90 degrees).
        const float fSpeed = 30.0f * 0.033f;
        for (int k = 0; k < 3; ++k)
        {
            // A step covers 30 x 0.033 = 0.99 units, so the craters lie at x 200.33, 200.66 and
            // 200.99.
            EXPECT_NEAR(m_pStrike->m_Craters[size_t(k)].x, fStartX + fSpeed * float(k + 1) / 3.0f, 1e-3f);
            EXPECT_NEAR(m_pStrike->m_Craters[size_t(k)].y, fStartY + 1.0f, 1e-3f);
            EXPECT_NEAR(m_pStrike->m_Craters[size_t(k)].r, 2.0f * std::sqrt(2.0f), 1e-4f);
        }
        ASSERT_EQ(m_pStrike->m_Explosions.size(), 1u);
        const float fFlown = fSpeed * float(Timer / 33 + 1);
        // The blast and the owner must both be at the end of the path: 209.9 for ten steps, 210.89
        // for eleven.
        EXPECT_NEAR(m_pStrike->m_Explosions[0].x, fStartX + fFlown, 1e-3f);
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(m_Owner, &x, &y);
        EXPECT_NEAR(x, fStartX + fFlown, 1e-3f);
        // The use completed with the explosion; the gadget no longer steps.
        EXPECT_EQ(m_pKamikaze->GetKamikazeData().m_State, KamikazeGadget::kKamikaze_BlastWait);
        EXPECT_FALSE(m_pKamikaze->IsEquipped());
        EXPECT_EQ(m_pKamikaze->GetDeploymentCount(), 1u);
        Restart();
    }
}

TEST_F(KamikazeGadgetTest, BelowTheWaterOrWithIndestructibleTerrainItExplodesAtOnceWhereItStands)
{
    for (int Case = 0; Case < 2; ++Case)
    {
        // A timer of 1000 would allow 31 steps, so a flight of one step can't be the timer running
        // out.
        StartKamikaze(1000);
        // The condition is set after equipping and before the launch. Launch still expects Flying,
        // so the stop has to come in the first flying step. The owner's y of 150 is below the
        // level of 160.
        if (Case == 0)
            m_pStrike->m_WaterLevel = 160.0f;
        else
            m_pStrike->m_bIndestructible = true;
        Launch(45.0f);
        EXPECT_EQ(Fly(), 1);
        EXPECT_TRUE(m_pStrike->m_Craters.empty());
        ASSERT_EQ(m_pStrike->m_Explosions.size(), 1u);
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(m_Owner, &x, &y);
        // Compared exactly, since the owner must not have moved at all before the blast.
        EXPECT_EQ(x, 200.0f);
        EXPECT_EQ(y, 150.0f);
        // Both settings go back to values that stop nothing, so the second case tests
        // indestructible terrain alone.
        m_pStrike->m_WaterLevel = -1.0e30f;
        m_pStrike->m_bIndestructible = false;
        Restart();
    }
}

TEST_F(KamikazeGadgetTest, AGrubAheadIsStruckOnceAndOneMetBesideThePathNever)
{
    // 400 / 33 + 1 gives 13 steps, or 12.87 units, enough to carry the flight well past the grub 4
    // units ahead.
    StartKamikaze(400, false);
    const StrikeAvatar Ahead = m_pWorld->AddBody("<Grub>", 204.0f, 150.0f, 0.5f);
    // This grub is 2.5 units off the straight path, less than the sensor radius of about 2.83, so
    // being out of reach is not what spares it.
    const StrikeAvatar Beside = m_pWorld->AddBody("<Grub>", 201.0f, 152.5f, 0.5f);
    Launch(90.0f);
    Fly();
    EXPECT_EQ(DeliveriesTo(Ahead), 1u);
    EXPECT_EQ(DeliveriesTo(Beside), 0u);
    ASSERT_FALSE(m_pWorld->m_Deliveries.empty());
    const StrikeTestWorld::Delivery& d = m_pWorld->m_Deliveries[0];
    EXPECT_NE(d.m_Words.find("Payload KamikazeRound"), std::string::npos);
    // Both parts are the cosine and sine of the configured PushAngle of 45, not the flight's
    // direction, which at 90 degrees runs along x.
    EXPECT_NEAR(d.m_Values.at("Push-Delta-x"), 0.7071f, 1e-3f);
    EXPECT_NEAR(d.m_Values.at("Push-Delta-y"), 0.7071f, 1e-3f);
    EXPECT_GT(d.m_Values.at("Shock-Range"), 0.0f);
    EXPECT_EQ(d.m_Values.at("Shock-Range"), d.m_Values.at("Push-Range"));
}

TEST_F(KamikazeGadgetTest, TheRadiusScaleFollowsTheAnglesWholePart)
{
    struct Case
    {
        float fAngle, fScale;
    };
    // The fraction is dropped before the choice: 90.5 counts as 90 and takes the horizontal scale,
    // 0.9 counts as 0 and takes the vertical one, but 89.9 becomes 89 and takes the angled one.
    // 180 is vertical while -180 is angled, so the two ends are not interchangeable.
    const Case kCases[] = {{90.0f, 2.0f}, {-90.0f, 2.0f}, {90.5f, 2.0f}, {89.9f, 4.0f}, {0.0f, 3.0f},
                           {0.9f, 3.0f},  {180.0f, 3.0f}, {-180.0f, 4.0f}, {45.0f, 4.0f}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.fAngle);
        StartKamikaze(33, false);
        Launch(c.fAngle);
        // The scales 2, 3 and 4 give radii of about 2.83, 4.24 and 5.66.
        EXPECT_NEAR(m_pKamikaze->SensorRadius(), c.fScale * std::sqrt(2.0f), 1e-4f);
        Restart();
    }
}

TEST_F(KamikazeGadgetTest, TwoEqualRunsGiveEqualStateHashes)
{
    auto Run = [this]() {
        StartKamikaze(300);
        m_pWorld->AddBody("<Grub>", 203.0f, 152.0f, 0.5f);
        Launch(60.0f);
        Fly();
        std::vector<uint8_t> Whole(m_pKamikaze->GetDataSize());
        m_pKamikaze->SaveData(Whole.data());
        // Only the gadget's leading block is compared; the neighbouring melee and lightning tests
        // likewise leave out the base's block, whose ids differ between managers.
        std::vector<uint8_t> Image(Whole.begin(), Whole.begin() + KamikazeGadget::kKamikazeDataSize);
        // The end time follows the run's clock.
        std::fill(Image.begin() + 140, Image.begin() + 144, uint8_t(0));
        // The hash and crater count are read before Restart, while this run's world is still in
        // place.
        const uint64_t Physics = m_pWorld->Hash();
        const size_t Craters = m_pStrike->m_Craters.size();
        Restart();
        return std::make_tuple(Image, Physics, Craters);
    };
    const auto First = Run();
    const auto Second = Run();
    EXPECT_EQ(std::get<0>(First), std::get<0>(Second));
    EXPECT_EQ(std::get<1>(First), std::get<1>(Second));
    EXPECT_EQ(std::get<2>(First), std::get<2>(Second));
}
