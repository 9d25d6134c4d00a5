// The pneumatic drill on a real physics world and cave landscape: crater
// cadence, drilling time, the stops, the strikes with their pushes and the
// driller's recoil, and two equal runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/DrillGadget.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/TweakCache.h"

namespace
{
class DrillGadgetTest : public StrikeFixture
{
protected:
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
        Fire(m_pDrill);
        Frame();
    }

    DrillGadget* m_pDrill = nullptr;
};
} // namespace

TEST_F(DrillGadgetTest, CratersFollowTheSpeedAndCutTheLandUnderTheGrub)
{
    for (uint32_t Speed : {0u, 3u})
    {
        SCOPED_TRACE(Speed);
        StartDrill(Speed);
        float x = 0.0f, y = 0.0f;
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
        StopManager();
        m_pWorld.reset();
        m_pStrike->m_Craters.clear();
        while (EquipData::GetDatum(0))
            EquipData::Release();
        TweakCache::Release();
    }
}
