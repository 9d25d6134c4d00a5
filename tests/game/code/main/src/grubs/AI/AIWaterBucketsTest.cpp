// The water-bucket scan over a landscape of tops: a target is marked when
// walls rise at least twice a grub's height (10: the default) on both sides
// within 40, and land lies under the hollow; one piece of work a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AITestSupport.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIWaterBuckets.h"

namespace
{
class AIWaterBucketsTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        const AIShotScore aWeights[AIWeights::kNumLevels] = {};
        m_pShots = std::make_unique<AIShotMan>(aWeights);
        m_pLand = std::make_unique<AITestLand>();
    }
    void TearDown() override
    {
        m_pShots.reset();
        m_pLand.reset();
        AIFixture::TearDown();
    }
    // Ground at 100 with the given top (world y) over x in [x0, x1).
    void Ground(float x0, float x1, float fTop)
    {
        std::vector<float> tops(size_t(AITestLand::kWidth), 100.0f);
        for (int32_t c = 0; c < AITestLand::kWidth; ++c)
        {
            const float x = static_cast<float>(c) * 0.5f;
            if (x >= x0 && x < x1)
                tops[size_t(c)] = fTop;
        }
        m_pLand->SetTops(tops);
    }
    std::unique_ptr<AIShotMan> m_pShots;
    std::unique_ptr<AITestLand> m_pLand;
};

TEST_F(AIWaterBucketsTest, OnlyATargetInAHollowAsDeepAsTwoGrubsIsMarked)
{
    struct Case
    {
        const char* pszName;
        float x0, x1, fTop; // the dip
        float fTargetX;
        bool bMarked;
    };
    const Case cases[] = {
        {"open ground", 0.0f, 0.0f, 100.0f, 200.0f, false},
        {"a pit 40 wide, 40 deep", 180.0f, 220.0f, 60.0f, 200.0f, true},
        {"a dip 10 deep", 180.0f, 220.0f, 90.0f, 200.0f, false},
        {"a pit 120 wide: walls out of reach", 140.0f, 260.0f, 60.0f, 200.0f, false},
        {"a step down: one wall only", 180.0f, 768.0f, 60.0f, 200.0f, false},
    };
    for (const Case& c : cases)
    {
        Ground(c.x0, c.x1, c.fTop);
        m_pShots->ClearTargets();
        // A grub's middle 10 over its feet, which stand just over the land.
        m_pShots->AddTarget(nullptr, c.fTargetX, c.fTop + 11.0f);
        m_pShots->AddTarget(nullptr, 600.0f, 111.0f); // open ground
        AIWaterBucketScan scan;
        scan.Start(*m_pShots);
        uint32_t uSteps = 1;
        while (!scan.Step(*m_pShots, m_pLand->Land()) && uSteps < 200)
            ++uSteps;
        EXPECT_LT(uSteps, 200u) << c.pszName;
        EXPECT_EQ(m_pShots->GetTarget(0)->m_bMarked != 0, c.bMarked) << c.pszName;
        EXPECT_EQ(m_pShots->GetTarget(1)->m_bMarked, 0) << c.pszName;
        // Walls are climbed a row at a time: many small steps, not one.
        if (c.bMarked)
        {
            EXPECT_GT(uSteps, 16u) << c.pszName;
        }
    }
}
} // namespace
