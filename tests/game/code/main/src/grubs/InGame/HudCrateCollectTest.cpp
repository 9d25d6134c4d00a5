// The crate labels (no camera: a world point stands for its place on the
// HUD frame): 16 at once and a 17th refused, a second label at one spot
// lifted 1.1 × the size, a label that would need a 17th lift dropped, and
// a label gone exactly 100 frames after it came, counting while hidden.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "RecordingHudViews.h"
#include "grubs/InGame/HudCrateCollect.h"

namespace
{
class HudCrateCollectTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        m_Labels.Load();
        m_Labels.Show(false);
    }
    HudCrateCollect m_Labels;
};
} // namespace

TEST_F(HudCrateCollectTest, SixteenLabelsAtOnceAndASecondAtOneSpotIsLifted)
{
    const float s = m_Labels.GetSize();
    ASSERT_TRUE(m_Labels.ShowContents({100.0f, 50.0f}, "Bazooka x2"));
    ASSERT_TRUE(m_Labels.ShowContents({100.0f, 50.0f}, "Grenade x1"));
    EXPECT_FLOAT_EQ(m_Labels.GetPlace(1).y - m_Labels.GetPlace(0).y, 1.1f * s);
    EXPECT_FLOAT_EQ(m_Labels.GetPlace(1).x, m_Labels.GetPlace(0).x);
    // Far apart: no lift.
    for (uint32_t i = 2; i < HudCrateCollect::kSlots; ++i)
        ASSERT_TRUE(m_Labels.ShowContents({1000.0f * float(i), 0.0f}, "x")) << i;
    EXPECT_FLOAT_EQ(m_Labels.GetPlace(5).y, 0.0f);
    EXPECT_FALSE(m_Labels.ShowContents({-5000.0f, 0.0f}, "seventeenth"));
}

TEST_F(HudCrateCollectTest, ALabelNeedingASeventeenthLiftIsDropped)
{
    // Labels half a lift off the lift steps each block two of the new
    // label's places (within the size above and below): n of them stacked
    // 2.2 × the size apart block 2n places.
    const float s = m_Labels.GetSize();
    const auto Column = [&](uint32_t n) {
        for (uint32_t j = 0; j < n; ++j)
            ASSERT_TRUE(m_Labels.ShowContents({0.0f, (2.0f * float(j) + 0.5f) * 1.1f * s}, "label")) << j;
    };
    // 8 block the places of 0 to 15 lifts: the 16th lift finds room.
    Column(8);
    ASSERT_TRUE(m_Labels.ShowContents({0.0f, 0.0f}, "label"));
    EXPECT_NEAR(m_Labels.GetPlace(8).y, 16.0f * 1.1f * s, 1e-3f);
    for (int i = 0; i < HudCrateCollect::kLifeFrames; ++i)
        m_Labels.Update(0.033f);
    for (uint32_t i = 0; i < HudCrateCollect::kSlots; ++i)
        ASSERT_EQ(m_Labels.GetFramesLeft(i), 0) << i;
    // 15 block 30 places: a 17th lift would be needed, so the label is
    // dropped and its slot stays free.
    Column(15);
    EXPECT_FALSE(m_Labels.ShowContents({0.0f, 0.0f}, "label"));
    EXPECT_EQ(m_Labels.GetFramesLeft(15), 0);
}

TEST_F(HudCrateCollectTest, ALabelLivesAHundredFramesCountingWhileHidden)
{
    ASSERT_TRUE(m_Labels.ShowContents({10.0f, 10.0f}, "Health +25"));
    const RecordingHud::Log& log = RecordingHud::TheLog();
    m_Labels.Update(0.033f);
    bool bShown = false;
    for (const auto& p : log.texts)
        bShown = bShown || (p->bVisible && p->text == "Health +25");
    EXPECT_TRUE(bShown);
    m_Labels.Hide(false);
    for (int i = 1; i < 99; ++i)
        m_Labels.Update(0.033f);
    EXPECT_EQ(m_Labels.GetFramesLeft(0), 1);
    m_Labels.Show(false);
    m_Labels.Update(0.033f);
    EXPECT_EQ(m_Labels.GetFramesLeft(0), 0);
    for (const auto& p : log.texts)
        EXPECT_FALSE(p->bVisible && p->text == "Health +25");
}
