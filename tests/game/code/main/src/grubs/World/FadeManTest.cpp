// The fade manager against a recording overlay and a clock moved by hand:
// colour and volume fades by time, their ends, Finish, and the four script
// natives from assembled scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "sound/IXAudioManager.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"

namespace
{
// The manager drives this overlay through FadeOverlay, and the tests read back what it was last
// told from the public fields.
class RecordingOverlay : public FadeOverlay
{
public:
    bool Create(const char* pszLayer) override
    {
        // Names are appended, never replaced, so the length of the list tells whether a later fade
        // made a new overlay or kept the one it had.
        m_Layers.push_back(pszLayer);
        m_bLive = true;
        return true;
    }
    void Release() override { m_bLive = false; }
    void SetVisible(bool bVisible) override { m_bVisible = bVisible; }
    void SetColour(const float afRgba[4]) override
    {
        for (int i = 0; i < 4; ++i)
            m_af[i] = afRgba[i];
    }
    std::vector<std::string> m_Layers;
    bool m_bLive = false;
    bool m_bVisible = false;
    // No fade in these tests gives a component of -1, so a colour that was never set can't pass
    // for a real one.
    float m_af[4] = {-1, -1, -1, -1};
};

class FadeManTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        GameOptions::Init();
        g_nFakeTicks = 0;
        // At 1000 ticks a second one tick is one millisecond, so the tests can write their times
        // straight into g_nFakeTicks.
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds(); // starts the clock at tick 0
        FadeMan::SetOverlay(&m_Overlay);
        m_pFade = QorNewTask<FadeMan>();
        m_pFade->AddRef();
    }
    // Releases through m_pFade without a null check, so a test that drops the manager has to put
    // another in its place. The static overlay pointer is cleared because m_Overlay goes away with
    // the fixture.
    void TearDown() override
    {
        m_pFade->Release();
        FadeMan::SetOverlay(nullptr);
        QorSetTickSource(nullptr, 0);
        AudioWorldFixture::TearDown();
        GameOptions::Term();
    }
    // Moves the real clock to t ms and runs one frame.
    void At(uint32_t t)
    {
        // The time is absolute, counted from the tick 0 of SetUp, and a fade starts at whatever
        // time the last call left. Update gets 0 because the fades follow the tick clock.
        g_nFakeTicks = t;
        m_pFade->Update(0);
    }
    // Reads the volume from the audio manager itself, so what is checked is the fade's effect.
    // Tests that use it call StartSound first.
    float Master() { return m_pRes->GetAudioManager()->GetCategoryVolume(kAudioCategoryMaster); }

    RecordingOverlay m_Overlay;
    FadeMan* m_pFade = nullptr;
};

const float kBlack[4] = {0, 0, 0, 1};
const float kClear[4] = {0, 0, 0, 0};
} // namespace

TEST_F(FadeManTest, ColourFadeToOpaqueKeepsTheOverlayAndToClearHidesIt)
{
    // The end colour comes first and the start colour second: this fade takes alpha from 0 to 1,
    // so 250 of 500 ms gives 0.5.
    m_pFade->FadeColour(kBlack, kClear, 500, FadeMan::kDefaultLayer);
    EXPECT_EQ(m_Overlay.m_Layers, std::vector<std::string>{"PostProcess:Fade"});
    EXPECT_TRUE(m_Overlay.m_bVisible);
    // The start colour is already on the overlay before the first update.
    EXPECT_EQ(m_Overlay.m_af[3], 0.0f);
    At(250);
    EXPECT_FLOAT_EQ(m_Overlay.m_af[3], 0.5f);
    EXPECT_FALSE(m_pFade->IsIdle());
    At(500);
    EXPECT_TRUE(m_pFade->IsIdle());
    EXPECT_TRUE(m_Overlay.m_bVisible);
    EXPECT_EQ(m_Overlay.m_af[3], 1.0f);

    // The clock still stands at 500, so this fade ends at 1000.
    m_pFade->FadeColour(kClear, kBlack, 500, FadeMan::kDefaultLayer);
    EXPECT_EQ(m_Overlay.m_Layers.size(), 1u); // the same layer keeps its overlay
    At(1000);
    EXPECT_TRUE(m_pFade->IsIdle());
    EXPECT_FALSE(m_Overlay.m_bVisible);
}

// A fade that ends within its last hundredth (a frame that fell just short
// of the end) ends on its end colour and volume, not on the last step's.
TEST_F(FadeManTest, AFadeEndingShortOfItsLengthEndsOnItsEndColourAndVolume)
{
    struct Case
    {
        uint32_t uAt;
        const float* pEnd;
        const float* pStart;
    };
    StartSound();
    // 496, 497 and 499 of 500 ms are 0.992, 0.994 and 0.998 of the way, all past 0.99 but short of
    // 1. In the last case the plain step would leave an alpha of 0.008 and a visible overlay.
    const Case cases[] = {{497, kBlack, kClear}, {499, kBlack, kClear}, {496, kClear, kBlack}};
    uint32_t uBase = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uAt);
        // Sets the clock before the fade starts, so that each case counts its time from its own
        // base: 0, 1000 and 2000.
        At(uBase);
        m_pFade->FadeColourAndVolume(c.pEnd, c.pStart, 500, FadeMan::kDefaultLayer, 1.0f, 0.25f);
        At(uBase + c.uAt);
        EXPECT_TRUE(m_pFade->IsIdle());
        EXPECT_EQ(m_Overlay.m_af[3], c.pEnd[3]);
        EXPECT_EQ(m_Overlay.m_bVisible, c.pEnd[3] > 0.0f);
        EXPECT_FLOAT_EQ(Master(), 0.25f);
        uBase += 1000;
    }
}

TEST_F(FadeManTest, FinishDuringAFadeEndsItAtOnce)
{
    m_pFade->FadeColour(kBlack, kClear, 500, FadeMan::kDefaultLayer);
    At(100);
    // At 100 of 500 ms the alpha would be 0.2; Finish jumps to the end colour. It also hides the
    // overlay, even at alpha 1, whereas a fade to black that runs out by itself leaves it visible.
    m_pFade->Finish();
    EXPECT_TRUE(m_pFade->IsIdle());
    EXPECT_FALSE(m_Overlay.m_bVisible);
    EXPECT_EQ(m_Overlay.m_af[3], 1.0f);
    // A new fade finishes the running one first.
    m_pFade->FadeColour(kBlack, kClear, 500, FadeMan::kDefaultLayer);
    At(200);
    m_pFade->FadeColour(kClear, kBlack, 0, FadeMan::kDefaultLayer);
    // Only Update completes a fade, so even one of no length is still running after the call that
    // started it.
    EXPECT_FALSE(m_pFade->IsIdle());
    At(200); // a zero duration completes on the next update
    EXPECT_TRUE(m_pFade->IsIdle());
    EXPECT_FALSE(m_Overlay.m_bVisible);
}

TEST_F(FadeManTest, VolumeFadeMovesTheMasterVolume)
{
    StartSound();
    m_pFade->FadeVolume(1.0f, 0.5f, 1000);
    struct Row
    {
        uint32_t t;
        float master;
    } rows[] = {{0, 1.0f}, {250, 0.75f}, {400, 0.6f}, {500, 0.5f}, {900, 0.5f}};
    // The volume moves at one full unit per duration, whatever the distance, and stops at its
    // target: from 1.0 it is at 0.75 after 250 of 1000 ms and reaches 0.5 after 500. The fade
    // itself still runs until 1000.
    for (const Row& r : rows)
    {
        At(r.t);
        EXPECT_NEAR(Master(), r.master, 0.011f) << r.t;
    }
    EXPECT_FALSE(m_pFade->IsIdle());
    At(1000);
    EXPECT_TRUE(m_pFade->IsIdle());
    EXPECT_EQ(Master(), 0.5f);

    // Colour and volume together share their start and duration.
    m_pFade->FadeColourAndVolume(kBlack, kClear, 200, FadeMan::kDefaultLayer, 0.5f, 1.0f);
    EXPECT_EQ(m_pFade->GetRunning(), FadeMan::kColourBit | FadeMan::kVolumeBit);
    // Halfway through the 200 ms the alpha is 0.5, but the volume has already gone the 0.5 it
    // needed and is at 1.0.
    At(1100);
    EXPECT_FLOAT_EQ(m_Overlay.m_af[3], 0.5f);
    EXPECT_NEAR(Master(), 1.0f, 0.011f);
    At(1200);
    EXPECT_TRUE(m_pFade->IsIdle());

    AssertCatcher catcher;
    // A direct call with a volume above 1 raises an assertion, unlike the script native, which
    // clamps its arguments.
    m_pFade->FadeVolume(1.5f, 0.0f, 100);
    EXPECT_EQ(catcher.Count(), 1u);
}

TEST_F(FadeManTest, NativesFromAnAssembledScript)
{
    StartSound();
    ASSERT_EQ(Script::Init(), S_OK);
    // The caller clears its own arguments: four floats for each of the two colours and the
    // duration make the 9 of SubSp. The volume script clears 3 and the combined one 11.
    const std::string colour = ".import StartColourFade\n"
                               "PushF 0\nPushF 0\nPushF 0\nPushF 0\nPushF 1\nPushF 1\nPushF 1\nPushF 1\nPushU 400\n"
                               "CallNative StartColourFade\nSubSp 9\nHalt\n";
    ASSERT_EQ(ScriptTest::LoadSource("c", colour), S_OK) << ScriptTest::AllReports();
    ASSERT_EQ(Script::Exec("c", nullptr), S_OK);
    Script::Pump();
    EXPECT_EQ(m_pFade->GetRunning(), FadeMan::kColourBit);
    At(200);
    EXPECT_FLOAT_EQ(m_Overlay.m_af[0], 0.5f);
    EXPECT_FLOAT_EQ(m_Overlay.m_af[3], 0.5f);

    // Volumes are clamped to [0, 1] before the fade starts.
    const std::string volume = ".import StartVolumeFade\nPushF 2\nPushF -1\nPushU 1000\n"
                               "CallNative StartVolumeFade\nSubSp 3\nHalt\n";
    ASSERT_EQ(ScriptTest::LoadSource("v", volume), S_OK);
    ASSERT_EQ(Script::Exec("v", nullptr), S_OK);
    Script::Pump();
    // The colour fade was at 200 of its 400 ms. Starting the volume fade finished it, so its bit
    // is gone.
    EXPECT_EQ(m_pFade->GetRunning(), FadeMan::kVolumeBit);
    At(450);
    // 2 and -1 became 1 and 0, and 250 of the 1000 ms since tick 200 have passed, which leaves
    // 0.75.
    EXPECT_NEAR(Master(), 0.75f, 0.011f);

    const std::string both = ".import StartColourAndVolumeFade\n"
                             "PushF 0\nPushF 0\nPushF 0\nPushF 1\nPushF 0\nPushF 0\nPushF 0\nPushF 0\n"
                             "PushF 0\nPushF 1\nPushU 100\nCallNative StartColourAndVolumeFade\nSubSp 11\nHalt\n";
    ASSERT_EQ(ScriptTest::LoadSource("b", both), S_OK);
    ASSERT_EQ(Script::Exec("b", nullptr), S_OK);
    Script::Pump();
    EXPECT_EQ(m_pFade->GetRunning(), FadeMan::kColourBit | FadeMan::kVolumeBit);

    ASSERT_EQ(ScriptTest::LoadSource("s", ".import StopFade\nCallNative StopFade\nHalt\n"), S_OK);
    ASSERT_EQ(Script::Exec("s", nullptr), S_OK);
    Script::Pump();
    EXPECT_TRUE(m_pFade->IsIdle());
    // The clock has not moved since 450, so the volume got to 1 by the stop alone, which goes to
    // the fade's end value.
    EXPECT_EQ(Master(), 1.0f);

    // Without a fade manager every native names the missing instance.
    m_pFade->Release();
    m_pFade = nullptr;
    for (const char* pszName : {"StartColourFade", "StartVolumeFade", "StartColourAndVolumeFade", "StopFade"})
    {
        // These scripts push no arguments, so they suit only the case where no manager exists.
        const std::string source = std::string(".import ") + pszName + "\nCallNative " + pszName + "\nHalt\n";
        ASSERT_EQ(ScriptTest::LoadSource(pszName, source), S_OK);
        ASSERT_EQ(Script::Exec(pszName, nullptr), S_OK);
        Script::Pump();
    }
    const std::string reports = ScriptTest::AllReports();
    // The entry names are spelled out because they don't follow from the script names by one
    // pattern: two contain "Hook" and two don't.
    for (const char* pszEntry : {"ScriptStartColourFadeHookThunk", "ScriptStartVolumeFadeHookThunk",
                                 "ScriptStartColourAndVolumeFadeThunk", "ScriptStopFadeThunk"})
        EXPECT_NE(reports.find(std::string(pszEntry) + " : *** FAILURE ***\n...there is no FadeMan instance\n"),
                  std::string::npos)
            << pszEntry;
    Script::Term();
    // TearDown releases m_pFade, so it needs a live manager with the fixture's reference on it
    // again.
    m_pFade = QorNewTask<FadeMan>();
    m_pFade->AddRef();
}

// Held black, the picture stays black through fades that start and end
// meanwhile (a round's own fade from black included); let go, it fades in
// from black over half a second and the overlay hides at the end.
TEST_F(FadeManTest, HeldBlackOutlastsOtherFadesAndLettingGoFadesBackIn)
{
    At(0);
    // The hold brings up the overlay by itself, with no fade running.
    m_pFade->HoldBlack(true);
    EXPECT_TRUE(m_pFade->IsHeldBlack());
    EXPECT_TRUE(m_Overlay.m_bLive);
    EXPECT_TRUE(m_Overlay.m_bVisible);
    EXPECT_FLOAT_EQ(m_Overlay.m_af[3], 1.0f);
    // Without the hold this fade would show alpha 0.8 at 100 ms and 0.4 at 300, and would hide the
    // overlay by 600. It still runs to its end underneath.
    m_pFade->FadeColour(kClear, kBlack, 500, FadeMan::kDefaultLayer);
    for (uint32_t t : {100u, 300u, 600u})
    {
        At(t);
        EXPECT_TRUE(m_Overlay.m_bVisible) << t;
        EXPECT_FLOAT_EQ(m_Overlay.m_af[3], 1.0f) << t;
    }
    EXPECT_TRUE(m_pFade->IsIdle());
    // Finish hides the overlay after an ordinary fade, but must not do so during a hold.
    m_pFade->Finish();
    EXPECT_TRUE(m_Overlay.m_bVisible);

    At(1000);
    // The fade back in starts here at 1000, so it is half clear at 1250 and over at 1500.
    m_pFade->HoldBlack(false);
    EXPECT_FALSE(m_pFade->IsHeldBlack());
    EXPECT_FLOAT_EQ(m_Overlay.m_af[3], 1.0f);
    At(1250);
    EXPECT_NEAR(m_Overlay.m_af[3], 0.5f, 0.02f);
    At(1500);
    EXPECT_LT(m_Overlay.m_af[3], 0.01f);
    EXPECT_FALSE(m_Overlay.m_bVisible);
    EXPECT_TRUE(m_pFade->IsIdle());
    // Letting go twice starts nothing.
    m_pFade->HoldBlack(false);
    EXPECT_TRUE(m_pFade->IsIdle());
}
