// Speech bubbles: their placement on a 480 × 270 screen (box 100 × 40,
// stem 20) kept on screen (clamped high and flipped below, forced right
// near the left edge) or not (the side kept), a sixth bubble refused, at
// most 12 lines, hiding only an opening or open bubble, and a reset taking
// every bubble's mesh and lines off the screen, and the "<...>" parts of a
// text in the highlight colour, over line breaks too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "RecordingHudViews.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/InGame/HudSpeechBubbles.h"
#include "support/AssertCatcher.h"

namespace
{
using Bubbles = HudSpeechBubbles;
} // namespace

TEST(HudSpeechBubblePlacement, KeptOnScreenAboveIsClampedAndFlipsBelowNearTheLeftEdgeItIsForcedRight)
{
    const Bubbles::Placement above =
        Bubbles::Place({240.0f, 240.0f}, 100.0f, 40.0f, 20.0f, 480.0f, 270.0f, Bubbles::kSide_Above, true);
    EXPECT_EQ(above.uSide, uint32_t(Bubbles::kSide_Below));
    EXPECT_FLOAT_EQ(above.y0, 180.0f);
    EXPECT_FLOAT_EQ(above.vMesh.x, 240.0f);
    EXPECT_FLOAT_EQ(above.vMesh.y, 200.0f);
    EXPECT_FLOAT_EQ(above.fArrowRotate, 2.0f);
    EXPECT_FLOAT_EQ(above.fArrowSidePosition, 2.0f);

    const Bubbles::Placement left =
        Bubbles::Place({20.0f, 135.0f}, 100.0f, 40.0f, 20.0f, 480.0f, 270.0f, Bubbles::kSide_Above, true);
    EXPECT_EQ(left.uSide, uint32_t(Bubbles::kSide_Right));
    EXPECT_FLOAT_EQ(left.x0, 48.0f);
    EXPECT_FLOAT_EQ(left.vMesh.x, 118.0f);
    EXPECT_FLOAT_EQ(left.vMesh.y, 135.0f);

    // Not kept on screen: the side stays, whatever the edges.
    for (uint32_t uSide = 0; uSide < 4; ++uSide)
        EXPECT_EQ(Bubbles::Place({240.0f, 260.0f}, 100.0f, 40.0f, 20.0f, 480.0f, 270.0f, uSide, false).uSide, uSide);
    // The stem's tip at the anchor: above it, the box starts at the anchor.
    EXPECT_FLOAT_EQ(Bubbles::Place({240.0f, 100.0f}, 100.0f, 40.0f, 20.0f, 480.0f, 270.0f, 0, false).y0, 100.0f);
}

namespace
{
class HudSpeechBubblesTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += "line\\n";
        m_Table = Gui::WriteLanguageTable(
            {{Gui::Hash::Of("Bubble.Short"), "Hello there"},
             {Gui::Hash::Of("Bubble.Long"), text},
             {Gui::Hash::Of("Bubble.Key"), "Hit <Fire the key> now"}}, false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, m_Table.data(), uint32_t(m_Table.size()), "texts"));
        m_Bubbles.Load();
        m_Bubbles.Show(false);
    }
    void TearDown() override
    {
        m_Bubbles.Unload();
        Gui::TextLibImplFree();
        HudFixture::TearDown();
    }
    std::vector<uint8_t> m_Table;
    Bubbles m_Bubbles;
};
} // namespace

TEST_F(HudSpeechBubblesTest, FiveAtMostTwelveLinesAndOnlyAnOpenBubbleCloses)
{
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(m_Bubbles.ShowBubble("Bubble.Short", 0.0f, 0.0f, Bubbles::kFlag_ScreenAnchor, 0, 200.0f), i);
    EXPECT_EQ(m_Bubbles.ShowBubble("Bubble.Short", 0.0f, 0.0f, Bubbles::kFlag_ScreenAnchor, 0, 200.0f), -1);
    EXPECT_EQ(m_Bubbles.GetLines(0), (std::vector<std::string>{"Hello there"}));

    m_Bubbles.HideBubble(1);
    EXPECT_EQ(m_Bubbles.GetState(1), uint8_t(Bubbles::kState_Closing));
    // The clip's time passes: the bubble is free again.
    m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 300);
    m_Bubbles.Update(0.033f);
    EXPECT_EQ(m_Bubbles.GetState(1), uint8_t(Bubbles::kState_Free));
    m_Bubbles.HideBubble(1);
    EXPECT_EQ(m_Bubbles.GetState(1), uint8_t(Bubbles::kState_Free));
    EXPECT_EQ(m_Bubbles.ShowBubble("Bubble.Long", 0.0f, 0.0f, Bubbles::kFlag_ScreenAnchor, 0, 200.0f), 1);
    EXPECT_EQ(m_Bubbles.GetLines(1).size(), 12u);
    {
        AssertCatcher asserts;
        m_Bubbles.HideBubble(5);
        EXPECT_EQ(asserts.Count(), 1u);
    }
}

TEST_F(HudSpeechBubblesTest, AResetTakesEveryBubblesMeshAndLinesOffTheScreen)
{
    ASSERT_EQ(m_Bubbles.ShowBubble("Bubble.Short", 10.0f, 10.0f, Bubbles::kFlag_ScreenAnchor, 0, 200.0f), 0);
    m_Bubbles.Update(0.033f);
    const RecordingHud::Log& log = RecordingHud::TheLog();
    const auto AnyShown = [&]() {
        bool b = false;
        for (const auto& p : log.meshes)
            b = b || (p->name == "HUDSpeechBubble" && p->bVisible);
        for (const auto& p : log.texts)
            b = b || p->bVisible;
        return b;
    };
    EXPECT_TRUE(AnyShown());
    m_Bubbles.Reset();
    EXPECT_EQ(m_Bubbles.GetState(0), uint8_t(Bubbles::kState_Free));
    EXPECT_FALSE(AnyShown()) << "a reset bubble is still drawn";
}

// A "<...>" part stands out in the highlight colour character by
// character, carried over a line break; a plain line is all white.
TEST_F(HudSpeechBubblesTest, TheAngleBracketedPartsAreDrawnInTheHighlightColour)
{
    constexpr uint32_t W = Bubbles::kTextColour, H = Bubbles::kHighlightColour;
    // Ten units a character: lines of at most ten.
    ASSERT_EQ(m_Bubbles.ShowBubble("Bubble.Key", 0.0f, 0.0f, Bubbles::kFlag_ScreenAnchor, 0, 100.0f), 0);
    ASSERT_EQ(m_Bubbles.GetLines(0), (std::vector<std::string>{"Hit <Fire", "the key>", "now"}));
    const RecordingHud::Log& log = RecordingHud::TheLog();
    const auto Line = [&](const char* psz) -> const RecordingHud::TextLog* {
        for (const auto& p : log.texts)
            if (p->text == psz)
                return p.get();
        return nullptr;
    };
    const RecordingHud::TextLog* pFirst = Line("Hit <Fire");
    const RecordingHud::TextLog* pSecond = Line("the key>");
    const RecordingHud::TextLog* pThird = Line("now");
    ASSERT_TRUE(pFirst && pSecond && pThird);
    EXPECT_EQ(pFirst->characterColours, (std::vector<uint32_t>{W, W, W, W, H, H, H, H, H}));
    EXPECT_EQ(pSecond->characterColours, std::vector<uint32_t>(8, H));
    EXPECT_TRUE(pThird->characterColours.empty());
    EXPECT_EQ(pThird->uColour, W);

    // One colour per character, not per byte; the highlight ends after ">".
    bool bInside = false;
    std::vector<uint32_t> colours;
    EXPECT_TRUE(Bubbles::LineColours("\xC3\xA9<a>b", &bInside, &colours));
    EXPECT_EQ(colours, (std::vector<uint32_t>{W, H, H, H, W}));
    EXPECT_FALSE(bInside);
    EXPECT_FALSE(Bubbles::LineColours("plain", &bInside, &colours));
}
