// The turn and round clock and the wind indicator over recording
// instances: the clock's texts, its red pulse and countdown tick in the last
// seconds, the race times, the eased slide, and the wind put on the panels
// only while they are off screen.
#include <gtest/gtest.h>

#include "FakeMatchReadings.h"
#include "HudTestSupport.h"
#include "grubs/InGame/HudTimer.h"
#include "grubs/InGame/HudWind.h"
#include "support/AssertCatcher.h"

namespace
{
// Gives the clock and the wind indicator their match values through m_Match and reads the result
// from the recorded texts and meshes. Start loads an element and, if asked, its settings; a test
// then changes a reading, calls Show or Hide and runs Update, which carries the reading to the
// screen objects. Update is called with a time of 0 throughout, so the slides checked here advance
// by one frame a call. The order matters for the wind, which takes a new reading only while
// hidden.
class HudClockTest : public HudFixture
{
protected:
    // The element made, with the settings file given (or none).
    template <class T>
    void Start(T& element, const char* pszSettings)
    {
        // Load comes before the settings and also runs when there are none, because it creates the
        // instances that the tests look up.
        element.Load();
        if (!pszSettings)
            return;
        WriteHudFile(pszSettings);
        Script::Datum* pRoot = Script::Datum::Load("scripts:/Scripts/HUD.txt");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(pRoot, nullptr);
        element.LoadSettings(pRoot);
        pRoot->Release();
    }
    // Index 0 is the clock's turn text and 1 its round text. A missing index throws through at()
    // instead of reading past the end.
    RecordingHud::TextLog& Text(size_t i) { return *RecordingHud::TheLog().texts.at(i); }
    // As a member it is installed before the test body runs and removed after TearDown, so
    // elements made in the body find it for their whole life.
    FakeMatchReadings m_Match;
};

constexpr const char* kTimerFile =
    "HUD = { TimerShowOffset = { x = -40; y = 20; } TimerHideOffset = { x = -40; y = -40; } TimerSlideFrames = 30;"
    " TimerTiltTop = 0; TimerTiltBottom = 0; TimerTurnPos = { x = 0; y = 8; } TimerTurnSize = { x = 10; y = 10; }"
    " TimerRoundPos = { x = 0; y = -8; } TimerRoundSize = { x = 6; y = 6; } TimerRoundTextAlpha = 200;"
    " TimerTurnTextAlpha = 255; }\n";
} // namespace

TEST_F(HudClockTest, TheClockWritesTurnRoundAndRaceTimes)
{
    const struct
    {
        uint32_t uMs;
        const char* pszText;
        int32_t nWhole;
    } c_aTurn[] = {{100000, "1:40", 100}, {99000, "99", 99}, {5500, "6", 6}, {4200, "5", 5}, {0, "0", 0}, {1, "1", 1}};
    for (const auto& c : c_aTurn)
    {
        // Starts at -1, a value no row expects, so a result that was not written shows up.
        int32_t n = -1;
        // Turn time rounds up to whole seconds: 4200 ms gives 5 and even 1 ms gives 1, so 0
        // appears only when the time is spent. 99 seconds is still plain digits, while 100 becomes
        // 1:40.
        EXPECT_EQ(HudTimer::TurnText(c.uMs, &n, nullptr), c.pszText) << c.uMs;
        EXPECT_EQ(n, c.nWhole) << c.uMs;
    }
    EXPECT_EQ(HudTimer::RoundText(185000), "3:05");
    // Round time rounds down instead: 5999 ms is still 5 seconds.
    EXPECT_EQ(HudTimer::RoundText(5999), "0:05");
    // 65432.1 ms is 65.4321 s, cut to hundredths. A negative time is shown as zero.
    EXPECT_EQ(HudTimer::RaceText(65432.1f), "1:05.43");
    EXPECT_EQ(HudTimer::RaceText(0.0f), "0:00.00");
    EXPECT_EQ(HudTimer::RaceText(-5.0f), "0:00.00");
}

TEST_F(HudClockTest, TheLastFiveSecondsPulseRedAndTickOncePerSecond)
{
    HudTimer timer;
    Start(timer, kTimerFile);
    RecordingHud::TextLog& turn = Text(0);
    // Switches the countdown on; the last part of this test switches it off to show that the ticks
    // depend on it.
    timer.SetValueB(true);
    timer.Show(false);
    // Plain above five seconds: the team's colours at the text size.
    m_Match.m_uTurnMs = 5500;
    timer.Update(0.0f);
    EXPECT_EQ(turn.text, "6");
    EXPECT_EQ(turn.uTop, 0xFF112233u);
    EXPECT_EQ(turn.uBottom, 0xFF445566u);
    EXPECT_FLOAT_EQ(turn.scale.x, 10.0f);
    EXPECT_TRUE(m_Match.m_Sounds.empty());
    // 4.2 s: a fifth of the way to red, swollen by 0.45 × 0.2².
    m_Match.m_uTurnMs = 4200;
    timer.Update(0.0f);
    EXPECT_EQ(turn.text, "5");
    EXPECT_EQ(turn.uTop, HudTimer::Flush(0xFF112233u, 0.2f));
    // Red goes from 17 to 17 + 0.2 * 238 = 64 (0x40), green from 34 to 27 (0x1B) and blue from 51
    // to 40 (0x28), with fractions dropped and alpha kept.
    EXPECT_EQ(turn.uTop, 0xFF401B28u);
    EXPECT_NEAR(turn.scale.x, 10.18f, 1e-4f);
    EXPECT_NEAR(turn.scale.y, 10.18f, 1e-4f);
    // One tick for each whole second, however many frames it lasts.
    for (uint32_t ms = 4200; ms >= 1000 && ms <= 4200; ms -= 100)
    {
        // The tick for 5 has already sounded in the update above, so 4200 to 4100 add nothing. New
        // ticks come at 4000, 3000, 2000 and 1000, where the rounded-up second changes.
        m_Match.m_uTurnMs = ms;
        timer.Update(0.0f);
    }
    EXPECT_EQ(m_Match.m_Sounds.size(), 5u) << "5, 4, 3, 2 and 1";
    // The turn ends early: sliding out with another second ticks once more.
    m_Match.m_uTurnMs = 2500;
    // 2500 ms rounds up to 3, which differs from the last ticked second, 1, so the first update
    // sounds and the second does not. The text is blank while the clock slides out.
    timer.Hide(true);
    timer.Update(0.0f);
    timer.Update(0.0f);
    EXPECT_EQ(m_Match.m_Sounds.size(), 6u);
    EXPECT_EQ(turn.text, "");
    for (const std::string& s : m_Match.m_Sounds)
        EXPECT_EQ(s, HudTimer::kCountdownSound);
    // Without the countdown flag the clock stays silent.
    timer.SetValueB(false);
    timer.Show(false);
    m_Match.m_Sounds.clear();
    // Three different whole seconds, each of which would tick with the flag set.
    for (uint32_t ms : {3000u, 2000u, 1000u})
    {
        m_Match.m_uTurnMs = ms;
        timer.Update(0.0f);
    }
    EXPECT_TRUE(m_Match.m_Sounds.empty());
}

TEST_F(HudClockTest, TheRoundTextPulsesBelowSixSecondsAndRacesShowRaceTimes)
{
    HudTimer timer;
    Start(timer, kTimerFile);
    RecordingHud::TextLog& round = Text(1);
    timer.Show(false);
    m_Match.m_uRoundMs = 185000;
    timer.Update(0.0f);
    EXPECT_EQ(round.text, "3:05");
    // The alpha 0xC8 is the 200 of TimerRoundTextAlpha; the colour itself is plain white.
    EXPECT_EQ(round.uColour, 0xC8FFFFFFu);
    m_Match.m_uRoundMs = 5250;
    timer.Update(0.0f);
    EXPECT_EQ(round.text, "0:05");
    // A quarter into the second: green and blue 255 - 63.
    EXPECT_EQ(round.uColour, 0xC8FFC0C0u);
    // The swelling goes with the square of the part second: 0.25² = 0.0625, so 6 grows to about
    // 6.169.
    EXPECT_NEAR(round.scale.x, 6.0f * (1.0f + 0.45f * 0.0625f), 1e-3f);

    // A racing round shows the team's race time under the turn's seconds.
    m_Match.m_uType = HudTimer::kRacingType;
    m_Match.m_Race[0] = 65432.1f;
    timer.Update(0.0f);
    EXPECT_EQ(round.text, "1:05.43");
    // Team 1 has no entry in m_Race, and the fake then answers 0.
    m_State.m_nTeam = 1;
    timer.Update(0.0f);
    EXPECT_EQ(round.text, "0:00.00") << "no race time added yet";
}

TEST_F(HudClockTest, ARaceRoundPutsTheRaceTimeOnTheTurnTextAndShrinksTheTexts)
{
    // The kind and type are set before Start, because the shrunken sizes are checked straight
    // after the settings load, with no Update between.
    m_Match.m_uKind = HudTimer::kRaceKind;
    m_Match.m_uType = HudTimer::kRacingType;
    m_Match.m_Race[0] = 65432.1f;
    // Three seconds left with the countdown flag on would tick in an ordinary round, so the
    // silence below is due to the race.
    m_Match.m_uTurnMs = 3000;
    HudTimer timer;
    Start(timer, kTimerFile);
    // Height shrinks to 10 * 0.4 = 4, while width is widened again by 1.4 to 5.6. The round text
    // likewise gets 6 * 0.65 * 1.2 = 4.68.
    EXPECT_FLOAT_EQ(timer.GetTurnSize().x, 10.0f * 0.4f * 1.4f);
    EXPECT_FLOAT_EQ(timer.GetTurnSize().y, 4.0f);
    EXPECT_FLOAT_EQ(timer.GetRoundSize().x, 6.0f * 0.65f * 1.2f);
    timer.SetValueB(true);
    timer.Show(false);
    timer.Update(0.0f);
    EXPECT_EQ(Text(0).text, "1:05.43");
    EXPECT_EQ(Text(1).text, "0:00.00");
    EXPECT_TRUE(m_Match.m_Sounds.empty()) << "a race has no countdown";
}

TEST_F(HudClockTest, TheClockSlidesInWithAQuadraticEaseOut)
{
    HudTimer timer;
    Start(timer, kTimerFile);
    RecordingHud::MeshLog* pLower = RecordingHud::TheLog().Mesh("TimePanel01");
    ASSERT_NE(pLower, nullptr);
    EXPECT_FLOAT_EQ(timer.GetSlide().m_Shown.x, 440.0f) << "offsets from the corner (480, 0)";
    timer.Update(0.0f);
    EXPECT_FALSE(pLower->bVisible);
    std::vector<float> ys;
    for (int i = 0; i < 30; ++i)
    {
        // Show is repeated every frame, and the slide must carry on from where it is, not start
        // over.
        timer.Show(true);
        timer.Update(0.0f);
        ys.push_back(pLower->pos.y);
    }
    EXPECT_TRUE(pLower->bVisible);
    // Hidden at -40 + 8, shown at 20 + 8: at frame 15 three quarters there.
    EXPECT_FLOAT_EQ(ys[14], -32.0f + 60.0f * 0.75f);
    // With t = 15 / 30 the ease gives 1 - 0.5² = 0.75, so the panel was at y = 13 halfway; at
    // frame 30 it stands exactly at its shown place.
    EXPECT_FLOAT_EQ(ys[29], 28.0f);
    // The second frame moves it 60 * 57 / 900 = 3.8 units, the last one only 60 / 900, about 0.07.
    EXPECT_GT(ys[1] - ys[0], ys[29] - ys[28]) << "fast first, slowing down";
    EXPECT_FLOAT_EQ(RecordingHud::TheLog().Mesh("TimePanel02")->pos.y, 26.0f);
    EXPECT_FLOAT_EQ(Text(0).pos.y, 31.5f);
    EXPECT_FLOAT_EQ(pLower->floats["TeamcolourNum"], 3.0f);
}

TEST_F(HudClockTest, TheWindGoesOnThePanelsAsAmountCrossFlipAndCloudColour)
{
    // The amount is the size of the wind without its sign. The flip is set only for the negative
    // wind, and the cross is 0 only when there is none.
    const struct
    {
        float fWind, fAmount, fCross, fFlip, fCloud;
    } c_aCases[] = {{-0.75f, 0.75f, 1.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 11.0f}, {0.5f, 0.5f, 1.0f, 0.0f, 7.0f}};
    for (const auto& c : c_aCases)
    {
        // Drops the meshes of the previous case, so that the lookup by name finds those of this
        // indicator.
        RecordingHud::TheLog().meshes.clear();
        HudWind wind;
        Start(wind, nullptr);
        m_Match.m_fWind = c.fWind;
        wind.Update(0.0f);
        RecordingHud::MeshLog* pPower = RecordingHud::TheLog().Mesh("windpanel01");
        RecordingHud::MeshLog* pClouds = RecordingHud::TheLog().Mesh("windpanel02");
        ASSERT_TRUE(pPower && pClouds);
        EXPECT_FLOAT_EQ(pPower->floats["AmountNum"], c.fAmount) << c.fWind;
        EXPECT_FLOAT_EQ(pClouds->floats["ArrowcrossNum"], c.fCross) << c.fWind;
        EXPECT_FLOAT_EQ(pClouds->floats["ArrowflipNum"], c.fFlip) << c.fWind;
        EXPECT_FLOAT_EQ(pClouds->floats["TeamcolourNum"], c.fCloud) << c.fWind;
        EXPECT_FLOAT_EQ(pPower->floats["TeamcolourNum"], 3.0f);
    }
}

TEST_F(HudClockTest, AWindChangeWaitsUntilTheIndicatorIsFullyHidden)
{
    HudWind wind;
    Start(wind, "HUD = { WindShowOffset = { x = 40; y = 20; } WindHideOffset = { x = 40; y = -40; }"
                " WindSlideFrames = 4; WindTiltTop = 0; WindTiltBottom = 0; WindIndicatorAlpha = 9; }\n");
    m_Match.m_fWind = 0.25f;
    // The indicator is still hidden here, so this update takes the 0.25 that the later checks
    // expect to stay.
    wind.Update(0.0f);
    RecordingHud::MeshLog* pPower = RecordingHud::TheLog().Mesh("windpanel01");
    // Four frames match WindSlideFrames and bring the indicator fully in.
    for (int i = 0; i < 4; ++i)
    {
        wind.Show(true);
        wind.Update(0.0f);
    }
    EXPECT_TRUE(pPower->bVisible);
    EXPECT_FLOAT_EQ(pPower->pos.y, 20.0f);
    m_Match.m_fWind = -0.5f;
    wind.Update(0.0f);
    EXPECT_FLOAT_EQ(pPower->floats["AmountNum"], 0.25f);
    // Three of the four frames of the way out: the old amount has to stay while any of the panel
    // can be seen.
    for (int i = 0; i < 3; ++i)
    {
        wind.Hide(true);
        wind.Update(0.0f);
        EXPECT_FLOAT_EQ(pPower->floats["AmountNum"], 0.25f) << "still on screen";
    }
    wind.Hide(true);
    wind.Update(0.0f);
    EXPECT_FALSE(pPower->bVisible);
    // The panel gets the size 0.5, while GetShownWind keeps the sign.
    EXPECT_FLOAT_EQ(pPower->floats["AmountNum"], 0.5f);
    EXPECT_FLOAT_EQ(wind.GetShownWind(), -0.5f);
}

TEST_F(HudClockTest, AMissingWindAlphaIsReportedAndKeeps255)
{
    HudWind wind;
    // Must exist before Start, because the report comes while the settings are being read.
    AssertCatcher catcher;
    Start(wind, "HUD = { WindIndicatorAlpha = 9; }\n");
    EXPECT_TRUE(catcher.Saw("XSUCCEEDED(Result)"));
    EXPECT_EQ(wind.GetTextAlpha(), 255);
    // The key that is present is still taken, so one missing value does not stop the others from
    // loading.
    EXPECT_EQ(wind.GetIndicatorAlpha(), 9);
}

// Every part of the clock comes in with it and goes out with it, however
// the first update finds it: already coming in (no update ran while it was
// hidden: the first frames drawn come after the turn began), shown at once,
// or hidden first.
TEST_F(HudClockTest, EveryPartOfTheClockShowsWithItFromItsFirstUpdate)
{
    const struct
    {
        const char* pszCase;
        bool bUpdateHiddenFirst;
        bool bAnimate;
    } c_aCases[] = {{"coming in at the first update", false, true},
                    {"shown at once at the first update", false, false},
                    {"hidden at the first update", true, true}};
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.pszCase);
        // Both logs are emptied before the new clock is made, so the counts of two and Text(0)
        // refer to this case alone.
        RecordingHud::TheLog().texts.clear();
        RecordingHud::TheLog().meshes.clear();
        HudTimer timer;
        Start(timer, kTimerFile);
        ASSERT_EQ(RecordingHud::TheLog().texts.size(), 2u);
        ASSERT_EQ(RecordingHud::TheLog().meshes.size(), 2u);
        // Thirty seconds keeps the clock out of its countdown, with a plain text to check.
        m_Match.m_uTurnMs = 30000;
        if (c.bUpdateHiddenFirst)
            timer.Update(0.0f);
        // One Update after Show must be enough for both texts and both panels, even when the slide
        // has only begun.
        timer.Show(c.bAnimate);
        timer.Update(0.0f);
        for (const auto& p : RecordingHud::TheLog().texts)
            EXPECT_TRUE(p->bVisible) << p->text;
        for (const auto& p : RecordingHud::TheLog().meshes)
            EXPECT_TRUE(p->bVisible) << p->name;
        EXPECT_EQ(Text(0).text, "30");
        // A hide without animation has to take every part away in a single update as well.
        timer.Hide(false);
        timer.Update(0.0f);
        for (const auto& p : RecordingHud::TheLog().texts)
            EXPECT_FALSE(p->bVisible) << p->text;
        for (const auto& p : RecordingHud::TheLog().meshes)
            EXPECT_FALSE(p->bVisible) << p->name;
    }
}
