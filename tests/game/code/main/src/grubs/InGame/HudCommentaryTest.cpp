// The commentary and the subtitles: wrapping into at most three lines at
// spaces and forced breaks (each word measured once), the queue of four (a
// fifth drops the oldest) shown line after line, clearing at once with no
// slide, a display time of 0 taking the default, a key without a
// translation shown as it is, the subtitles' mirrored placement and the
// commentary's bubble sized to its text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "HudTestSupport.h"
#include "RecordingHudViews.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/InGame/HudCommentary.h"

namespace
{
struct Measured
{
    std::vector<std::string> words;
};
// Ten units a character, as the recording text views measure.
float Measure(std::string_view word, void* pContext)
{
    static_cast<Measured*>(pContext)->words.push_back(std::string(word));
    return 10.0f * float(word.size());
}

class HudCommentaryTest : public HudFixture
{
protected:
    // Frames until the element shows a line other than the one before
    // fully slid in (or the limit).
    std::string RunUntilShown(HudTextLines& element, const std::string& before = "", int nLimit = 400)
    {
        for (int i = 0; i < nLimit; ++i)
        {
            element.Update(0.033f);
            if (element.GetSlide().IsShown() && element.GetLineCount() > 0 && element.GetLines()[0] != before)
                return element.GetLines()[0];
        }
        return "";
    }
    void Advance(uint32_t uMs) { m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + uMs); }
};
} // namespace

TEST(HudWrapLines, WordsFillLinesUpToTheWidthForcedBreaksEndThemAndThreeAreKept)
{
    const struct
    {
        const char* pszText;
        float fWidth;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 375.0f, {"one two three"}},
        // "one two" is 70 wide; " three" would make it 130.
        {"one two three", 100.0f, {"one two", "three"}},
        {"one\\ntwo", 375.0f, {"one", "two"}},
        {"a b c d e", 10.0f, {"a", "b", "c"}},
        {"  spaced   out  ", 375.0f, {"spaced out"}},
        // A word wider than the line still gets a line of its own.
        {"enormousword x", 50.0f, {"enormousword", "x"}},
        {"", 375.0f, {}},
    };
    for (const auto& c : cases)
    {
        Measured measured;
        EXPECT_EQ(HudWrapLines(c.pszText, c.fWidth, 3, &Measure, &measured), c.lines) << c.pszText;
    }
    // Each word is measured once (and the space once).
    Measured measured;
    HudWrapLines("alpha beta gamma delta", 100.0f, 3, &Measure, &measured);
    EXPECT_EQ(measured.words, (std::vector<std::string>{" ", "alpha", "beta", "gamma", "delta"}));
}

TEST_F(HudCommentaryTest, FiveLinesQueuedDropTheFirstAndTheOthersShowInTurn)
{
    HudCommentary commentary;
    commentary.Load();
    for (const char* psz : {"first", "second", "third", "fourth", "fifth"})
        commentary.AddLineTimed(psz, 1000, false, false, false);
    EXPECT_EQ(commentary.GetQueued(), 4u);
    std::vector<std::string> shown;
    for (int n = 0; n < 4; ++n)
    {
        shown.push_back(RunUntilShown(commentary, shown.empty() ? "" : shown.back()));
        Advance(1000);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"second", "third", "fourth", "fifth"}));
    // Gone once the last has slid out.
    for (int i = 0; i < 200 && commentary.GetLineCount() > 0; ++i)
        commentary.Update(0.033f);
    EXPECT_EQ(commentary.GetLineCount(), 0u);
}

TEST_F(HudCommentaryTest, ClearingAtOnceReplacesTheLineWithNoSlideAndZeroTakesTheDefaultTime)
{
    HudCommentary commentary;
    commentary.Load();
    commentary.AddLineTimed("old line", 0, false, false, false);
    ASSERT_EQ(RunUntilShown(commentary), "old line");
    // Time 0 is the default: the line stays until it has passed.
    Advance(commentary.GetDefaultMs() - 1);
    commentary.Update(0.033f);
    EXPECT_TRUE(commentary.GetSlide().IsShown()) << "a display time of 0 slid the line out at once";

    commentary.AddLineTimed("new line", 1000, false, true, true);
    commentary.Update(0.033f);
    EXPECT_TRUE(commentary.GetSlide().IsShown());
    ASSERT_EQ(commentary.GetLineCount(), 1u);
    EXPECT_EQ(commentary.GetLines()[0], "new line");
}

TEST_F(HudCommentaryTest, TheBubbleFitsTheTextAndAnUntranslatedKeyShowsAsItIs)
{
    HudCommentary commentary;
    commentary.Load();
    commentary.AddLineTimed("Com.No.Such.Key", 1000, false, false, false);
    ASSERT_EQ(RunUntilShown(commentary), "Com.No.Such.Key");
    const RecordingHud::MeshLog* pBubble = RecordingHud::TheLog().Mesh("HUDSpeechBubble");
    ASSERT_NE(pBubble, nullptr);
    EXPECT_TRUE(pBubble->bVisible);
    // 15 characters: 150 wide, one line.
    EXPECT_FLOAT_EQ(pBubble->poses.at("Width"), (150.0f + 8.0f) / 100.0f);
    EXPECT_FLOAT_EQ(pBubble->poses.at("Height"), (12.0f + 5.0f) / 100.0f);
    EXPECT_FLOAT_EQ(HudCommentary::BubbleHeightPose(3), 0.41f);
}

TEST_F(HudCommentaryTest, TheSubtitlesFlagMirrorsTheirPlaceOnTheFrame)
{
    HudSubtitle subtitles;
    subtitles.Load();
    subtitles.AddLineTimed("below", 1000, false, false, false);
    ASSERT_EQ(RunUntilShown(subtitles), "below");
    const RecordingHud::Log& log = RecordingHud::TheLog();
    ASSERT_FALSE(log.texts.empty());
    const float fBelow = log.texts[0]->pos.y;
    subtitles.AddLineTimed("above", 1000, true, true, true);
    ASSERT_EQ(RunUntilShown(subtitles, "below"), "above");
    const float fAbove = log.texts[0]->pos.y;
    float fWidth = 0.0f, fHeight = 0.0f;
    if (!HudFrame::GetSize(&fWidth, &fHeight))
        fHeight = 270.0f;
    EXPECT_NE(fAbove, fBelow);
    EXPECT_NEAR(fAbove + fBelow, fHeight, 0.01f);
}
