// The flame fist on a real physics world and cave landscape: the rise and
// its stops, the carve cadence, the fire trails and the impulse the
// grammar may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/FlameFistGadget.h"

namespace
{
class FlameFistGadgetTest : public StrikeFixture
{
protected:
    void StartFist(float fImpulse, bool bCave = true, uint32_t Limit = 1)
    {
        SetItemGadget(kEquip_FlameFist,
                      "        MeleeRadius = 2.0;\n        MeleeAvatarXOffset = 0.0;\n        MeleeAvatarYOffset = 1.0;\n"
                      "        LaunchDelay = 0.0;\n        ResetDelay = 0.0;\n        StaticAspects = \"<FlameFist>\";\n"
                      "        CollisionYOffset = 1.0;\n        CollisionAvatarRadius = 1.5;\n"
                      "        AdditionalToScaleForLandGouge = 0.5;\n        EnemyFireTrailDuration = 330;\n"
                      "        DeploymentLimit = " +
                          std::to_string(Limit) + ";\n        ImpulseY = " + std::to_string(fImpulse) + ";\n");
        MakeWorld(bCave);
        m_pStrike->m_ClassValues = {{"GrubScale", 1.0f}, {"CollisionBoxWidth", 2.0f}};
        m_fFloor = 300.0f;
        while (bCave && m_fFloor > 0.0f && !m_pWorld->IsSolid(200.0f, m_fFloor - 1.1f))
            m_fFloor -= 0.5f;
        MakeOwner(200.0f, m_fFloor);
        Start();
        EquipOwned(kEquip_FlameFist);
        m_pFist = Gadget<FlameFistGadget>(kGadget_FlameFist);
        ASSERT_NE(m_pFist, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pFist);
    }
    float OwnerY() const
    {
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(m_Owner, &x, &y);
        return y;
    }
    // Frames until the rise ends (at most n); the frames it took.
    int Rise(int n = 200)
    {
        Fire(m_pFist);
        int i = 0;
        for (Frame(1, true); i < n && m_pFist->GetState() == MeleeGadget::kMeleeState_Launching; ++i)
            Frame(1, false);
        return i;
    }

    FlameFistGadget* m_pFist = nullptr;
    float m_fFloor = 0.0f;
};
} // namespace

TEST_F(FlameFistGadgetTest, AnObjectAboveOrTheWaterEndsTheRise)
{
    m_pStrike->m_bCutLand = false;
    StartFist(2.0f, false);
    const StrikeAvatar Object = m_pWorld->AddBody("<Object>", 200.0f, m_fFloor + 20.0f, 1.0f, 0.0f);
    const int Frames = Rise();
    EXPECT_LT(Frames, 15);
    EXPECT_EQ(m_pFist->GetState(), MeleeGadget::kMeleeState_Finishing);
    EXPECT_LE(OwnerY(), m_fFloor + 20.0f);
    EXPECT_EQ(m_pFist->GetFlameFistData().m_SavedVelocity[1], 0.0f);
    m_pWorld->DestroyBody(Object);
    Restart();

    // Below the water the punch ends on its first rising step.
    StartFist(2.0f, false);
    m_pStrike->m_WaterLevel = m_fFloor + 100.0f;
    EXPECT_EQ(Rise(), 1);
    EXPECT_EQ(m_pFist->GetState(), MeleeGadget::kMeleeState_Finishing);
    EXPECT_TRUE(m_pStrike->m_Craters.empty());
}

TEST_F(FlameFistGadgetTest, TheImpulseIsReadBackAndACarveFallsDueEveryHalfUnit)
{
    for (float fSpeed : {1.0f, 0.25f})
    {
        SCOPED_TRACE(fSpeed);
        m_pStrike->m_bCutLand = false;
        StartFist(fSpeed, false);
        Fire(m_pFist);
        Frame(1, true);
        float vx = 7.0f, vy = 7.0f;
        StrikeWorld::GetVelocity(m_Owner, &vx, &vy);
        EXPECT_EQ(vx, 0.0f);
        EXPECT_FLOAT_EQ(vy, fSpeed);
        for (int i = 0; i < 8; ++i)
            Frame(1, false);
        // One unit a step carves each step; a quarter, every other step.
        EXPECT_EQ(m_pStrike->m_Craters.size(), fSpeed == 1.0f ? 8u : 4u);
        ASSERT_FALSE(m_pStrike->m_Craters.empty());
        EXPECT_FLOAT_EQ(m_pStrike->m_Craters[0].r, 3.0f);
        Restart();
    }
}

TEST_F(FlameFistGadgetTest, EachStruckGrubGetsOneTrailFiveAtMostAndTheyStopTogether)
{
    m_pStrike->m_bCutLand = false;
    StartFist(1.0f, false, 2);
    std::vector<StrikeAvatar> Grubs;
    for (int i = 0; i < 6; ++i)
        Grubs.push_back(m_pWorld->AddBody("<Grub>", 200.0f, m_fFloor + 4.0f + 3.0f * float(i), 0.4f, 0.0f));
    Fire(m_pFist);
    Frame(1, true);
    size_t MostLive = 0;
    for (int i = 0; i < 30 && m_pFist->GetState() == MeleeGadget::kMeleeState_Launching; ++i)
    {
        Frame(1, false);
        MostLive = std::max<size_t>(MostLive, m_pFist->GetLiveTrails());
    }
    for (const StrikeAvatar& g : Grubs)
        EXPECT_EQ(DeliveriesTo(g), 1u);
    size_t Blasts = 0;
    for (const std::string& e : m_pStrike->m_Effects)
        Blasts += e == "FlameFistExplosionFX" ? 1 : 0;
    EXPECT_EQ(Blasts, 6u);
    EXPECT_EQ(m_pStrike->m_Started.size(), 5u);
    EXPECT_EQ(m_pFist->GetFlameFistData().m_TrailCount, 5u);
    EXPECT_GE(MostLive, 1u);
    for (int i = 0; i < 12; ++i)
        Frame(1, true);
    EXPECT_EQ(m_pFist->GetLiveTrails(), 0u);
    std::vector<int32_t> Stopped = m_pStrike->m_Stopped;
    std::sort(Stopped.begin(), Stopped.end());
    EXPECT_EQ(Stopped, m_pStrike->m_Started);
    // The trail ids stay out of the snapshot: 40 bytes ahead of the melee block.
    EXPECT_EQ(m_pFist->GetDataSize() - m_pFist->BaseGadget::GetDataSize(), 40u + MeleeGadget::kMeleeDataSize);
}
