// The scripted marks: the steps a frame may run around screenshots, the
// screenshots saved after the frame that ran their step (and only then),
// and pauses taken and given back at their steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/framework/ScriptedMarks.h"

namespace
{
std::vector<bool> g_Pauses;
void RecordPause(bool b)
{
    g_Pauses.push_back(b);
}

ScriptedMarks::Mark Shot(uint32_t uStep, const char* pszName, uint32_t uLead = 0)
{
    ScriptedMarks::Mark m;
    m.uStep = uStep;
    m.kind = ScriptedMarks::kKind_Screenshot;
    m.name = pszName;
    m.uSteps = uLead;
    return m;
}

// Runs frames as a program's loop would until uSteps have run; the steps
// of each frame.
std::vector<uint32_t> RunFrames(uint32_t uSteps, uint32_t uMax, uint32_t* puStep)
{
    std::vector<uint32_t> frames;
    while (*puStep < uSteps)
    {
        const uint32_t n = ScriptedMarks::StepsForNextFrame(uMax);
        for (uint32_t i = 0; i < n; ++i)
            ScriptedMarks::BeginStep((*puStep)++);
        frames.push_back(n);
        ScriptedMarks::AfterFrame(nullptr);
    }
    return frames;
}
} // namespace

TEST(ScriptedMarks, TheSixtyStepsBeforeAScreenshotGetAFrameEach)
{
    ScriptedMarks::Start({Shot(300, "First"), Shot(310, "Second")});
    uint32_t uStep = 0;
    const std::vector<uint32_t> frames = RunFrames(400, 100, &uStep);
    // Up to the lead of the first shot in frames of 100 (and the rest), one
    // step a frame from step 240 to 310, then frames of 100 again.
    std::vector<uint32_t> expected = {100, 100, 40};
    for (uint32_t s = 240; s <= 310; ++s)
        expected.push_back(1);
    expected.push_back(100);
    EXPECT_EQ(frames, expected);
    ScriptedMarks::Stop();
    EXPECT_FALSE(ScriptedMarks::IsActive());
    EXPECT_EQ(ScriptedMarks::StepsForNextFrame(100), 100u);
}

// A screenshot that names its own lead gets a frame for each of that many
// steps before it; the next one, without, the usual sixty.
TEST(ScriptedMarks, AScreenshotsOwnLeadShortensItsFramesOfOneStep)
{
    ScriptedMarks::Start({Shot(300, "Still", 4), Shot(500, "Moving")});
    uint32_t uStep = 0;
    const std::vector<uint32_t> frames = RunFrames(600, 100, &uStep);
    std::vector<uint32_t> expected = {100, 100, 96};
    for (uint32_t s = 296; s <= 300; ++s)
        expected.push_back(1);
    expected.insert(expected.end(), {100, 39});
    for (uint32_t s = 440; s <= 500; ++s)
        expected.push_back(1);
    expected.push_back(100);
    EXPECT_EQ(frames, expected);
    ScriptedMarks::Stop();
}

TEST(ScriptedMarks, AScreenshotIsTakenOnceAfterTheFrameThatRanItsStep)
{
    ScriptedMarks::Start({Shot(5, "Early")});
    testing::internal::CaptureStdout();
    uint32_t uStep = 0;
    for (; uStep < 5; ++uStep)
        ScriptedMarks::BeginStep(uStep);
    EXPECT_EQ(ScriptedMarks::AfterFrame(nullptr), 0u);
    ScriptedMarks::BeginStep(uStep++);
    ScriptedMarks::AfterFrame(nullptr);
    ScriptedMarks::AfterFrame(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // No render manager here: the one attempt is reported as failed.
    EXPECT_NE(out.find("Screenshot Early failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("Screenshot Early failed", out.find("failed") + 1), std::string::npos) << out;
    ScriptedMarks::Stop();
}

// Frames on the real clock may run several steps: marks a step apart that
// fell due in one frame are each taken after a frame of their own, not as
// copies of one picture; the fixed-step frames take every due mark.
TEST(ScriptedMarks, OnTheRealClockEachDueScreenshotWaitsForAFrameOfItsOwn)
{
    ScriptedMarks::Start({Shot(3, "A"), Shot(4, "B"), Shot(5, "C")});
    for (uint32_t s = 0; s < 8; ++s)
        ScriptedMarks::BeginStep(s);
    std::vector<std::string> frames;
    for (uint32_t f = 0; f < 4; ++f)
    {
        testing::internal::CaptureStdout();
        ScriptedMarks::AfterFrame(nullptr, true);
        frames.push_back(testing::internal::GetCapturedStdout());
    }
    // No render manager here: each attempt is reported as failed.
    EXPECT_EQ(frames, (std::vector<std::string>{"Screenshot A failed\n", "Screenshot B failed\n",
                                                "Screenshot C failed\n", ""}));

    ScriptedMarks::Start({Shot(3, "A"), Shot(4, "B")});
    for (uint32_t s = 0; s < 8; ++s)
        ScriptedMarks::BeginStep(s);
    testing::internal::CaptureStdout();
    ScriptedMarks::AfterFrame(nullptr);
    const std::string all = testing::internal::GetCapturedStdout();
    EXPECT_NE(all.find("Screenshot A failed"), std::string::npos) << all;
    EXPECT_NE(all.find("Screenshot B failed"), std::string::npos) << all;
    ScriptedMarks::Stop();
}

TEST(ScriptedMarks, PausesBeginAndEndAtTheirStepsAndAStopGivesThemBack)
{
    g_Pauses.clear();
    ScriptedMarks::SetPauseFn(&RecordPause);
    ScriptedMarks::Mark pause;
    pause.uStep = 3;
    pause.kind = ScriptedMarks::kKind_Pause;
    pause.uSteps = 2;
    ScriptedMarks::Start({pause});
    for (uint32_t s = 0; s < 3; ++s)
        ScriptedMarks::BeginStep(s);
    EXPECT_TRUE(g_Pauses.empty());
    ScriptedMarks::BeginStep(3);
    EXPECT_EQ(g_Pauses, std::vector<bool>{true});
    ScriptedMarks::BeginStep(4);
    EXPECT_EQ(g_Pauses.size(), 1u);
    ScriptedMarks::BeginStep(5);
    EXPECT_EQ(g_Pauses, (std::vector<bool>{true, false}));
    // A run stopped within a pause gives it back.
    pause.uStep = 1;
    pause.uSteps = 100;
    ScriptedMarks::Start({pause});
    ScriptedMarks::BeginStep(0);
    ScriptedMarks::BeginStep(1);
    ScriptedMarks::Stop();
    EXPECT_EQ(g_Pauses, (std::vector<bool>{true, false, true, false}));
    ScriptedMarks::SetPauseFn(nullptr);
}

TEST(ScriptedMarks, NamesAreShortAndPlain)
{
    for (const char* psz : {"a", "Open_Panel-2", "0"})
        EXPECT_TRUE(ScriptedMarks::IsValidName(psz)) << psz;
    for (const char* psz : {"", "a b", "../x", "a/b", "a\\b", "a.bmp", "é"})
        EXPECT_FALSE(ScriptedMarks::IsValidName(psz)) << psz;
    EXPECT_FALSE(ScriptedMarks::IsValidName(std::string(65, 'a').c_str()));
    EXPECT_FALSE(ScriptedMarks::IsValidName(nullptr));
}
