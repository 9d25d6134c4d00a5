/*
 * Checks the mode switch, the registry of byte ranges and the hack counter of Property, which are
 * static state and outlive a single test. The fixture therefore sets the outside mode before and
 * after each test, and a test enters the simulation mode before it registers ranges. Misuse is
 * reported through asserts, which an AssertCatcher counts; a reported mode change or overlap still
 * takes effect, while a range beyond the limit is dropped.
 */
#include <gtest/gtest.h>

#include "grubs/framework/Property.h"
#include "support/AssertCatcher.h"

namespace
{
class PropertyModeTest : public ::testing::Test
{
protected:
    void SetUp() override { Property::SetMode(Property::kMode_Outside); }
    void TearDown() override { Property::SetMode(Property::kMode_Outside); }
    uint8_t m_Block[64] = {};
};
} // namespace

TEST_F(PropertyModeTest, ModesChangeOnlyThroughOutside)
{
    struct Case
    {
        uint32_t uFrom, uTo;
        bool bReported;
    };
    const Case cases[] = {
        {Property::kMode_Outside, Property::kMode_Logical, false},
        {Property::kMode_Outside, Property::kMode_Simulation, false},
        {Property::kMode_Logical, Property::kMode_Outside, false},
        {Property::kMode_Simulation, Property::kMode_Outside, false},
        {Property::kMode_Graphical, Property::kMode_Logical, true},
        {Property::kMode_Logical, Property::kMode_Simulation, true},
    };
    for (const Case& c : cases)
    {
        // Written directly, so that any start mode can be set without passing through SetMode. The
        // catcher is created afterwards and counts only the change under test.
        Property::g_Mode = c.uFrom;
        AssertCatcher catcher;
        Property::SetMode(c.uTo);
        EXPECT_EQ(catcher.Count(), c.bReported ? 1u : 0u) << c.uFrom << "->" << c.uTo;
        EXPECT_EQ(Property::g_Mode, c.uTo) << "the new mode is set in every case";
    }
}

TEST_F(PropertyModeTest, RangesAreDeduplicatedOverlapsReportedAndForgottenAtModeChange)
{
    AssertCatcher catcher;
    Property::SetMode(Property::kMode_Simulation);
    uint8_t* a = m_Block;
    Property::Register(a + 8, a + 16);
    Property::Register(a + 8, a + 16); // identical: kept once
    EXPECT_EQ(Property::g_ItemCount, 1u);
    Property::Register(a + 16, a + 24); // touching after
    Property::Register(a + 0, a + 8);   // touching before
    EXPECT_EQ(Property::g_ItemCount, 3u);
    EXPECT_EQ(catcher.Count(), 0u);

    // Sharing bytes with two ranges: two reports, and recorded all the same.
    Property::Register(a + 12, a + 20);
    // [12, 20) shares bytes 12 to 15 with [8, 16) and bytes 16 to 19 with [16, 24), but none with
    // [0, 8).
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_EQ(Property::g_ItemCount, 4u);

    // Inside a range from its head up to, not including, its tail.
    EXPECT_TRUE(Property::IsRegistered(a + 8));
    EXPECT_TRUE(Property::IsRegistered(a + 23));
    EXPECT_FALSE(Property::IsRegistered(a + 24));
    EXPECT_FALSE(Property::IsRegistered(a + 40));

    // Any mode change empties the registry; outside the simulation nothing
    // is registered even with ranges recorded.
    Property::SetMode(Property::kMode_Outside);
    EXPECT_EQ(Property::g_ItemCount, 0u);
    Property::SetMode(Property::kMode_Logical);
    catcher.Clear();
    Property::Register(a, a + 4);
    EXPECT_TRUE(catcher.Saw("g_Mode == kMode_Simulation"));
    EXPECT_FALSE(Property::IsRegistered(a));
}

TEST_F(PropertyModeTest, AtMost256RangesAreKept)
{
    static uint8_t s_Bytes[300];
    AssertCatcher catcher;
    Property::SetMode(Property::kMode_Simulation);
    // One-byte ranges side by side touch without overlapping, so filling all 256 places gives no
    // report. The range added after them also lies clear of bytes 0 to 255, which leaves the limit
    // as the only cause for one.
    for (uint32_t i = 0; i < 256; ++i)
        Property::Register(s_Bytes + i, s_Bytes + i + 1);
    EXPECT_EQ(catcher.Count(), 0u);
    Property::Register(s_Bytes + 280, s_Bytes + 290);
    EXPECT_TRUE(catcher.Saw("g_ItemCount != g_ItemLimit"));
    EXPECT_EQ(Property::g_ItemCount, Property::g_ItemLimit);
    EXPECT_FALSE(Property::IsRegistered(s_Bytes + 285));
}

TEST_F(PropertyModeTest, HackSectionsNestAndAnUnmatchedEndIsReported)
{
    AssertCatcher catcher;
    Property::BeginHack();
    Property::BeginHack();
    Property::EndHack();
    Property::EndHack();
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(Property::g_HackMode, 0u);
    // The surplus end is reported but still counts down from 0, so the unsigned counter wraps. The
    // begin after it brings the counter back to 0, which matters to later tests because the
    // fixture does not reset it.
    Property::EndHack();
    EXPECT_TRUE(catcher.Saw("g_HackMode > 0"));
    Property::BeginHack(); // wraps back to 0: reported again
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_EQ(Property::g_HackMode, 0u);
}
