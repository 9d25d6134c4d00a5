// The loading screen against recording GUI and render hooks and a clock
// moved by hand: nested shows, muting, ticks, tips, fades and the mend of a
// Release without a Show.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/LoadingScreen.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "sound/IXAudioManager.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"

namespace
{
class RecordingScreen : public LoadingScreenHooks
{
public:
    bool CreateScreen() override
    {
        ++m_nCreated;
        return true;
    }
    void ShowScreen() override { m_bVisible = true; }
    void KillScreen() override
    {
        m_bVisible = false;
        ++m_nKilled;
    }
    bool IsScreenVisible() override { return m_bVisible; }
    void SetTipText(const char* pszText) override { m_Tips.push_back(pszText); }
    bool RenderFrame(uint32_t uFrameMs) override
    {
        m_Frames.push_back(uFrameMs);
        return true;
    }
    const char* LookupTips() override { return m_pszTips; }

    int m_nCreated = 0, m_nKilled = 0;
    bool m_bVisible = false;
    std::vector<std::string> m_Tips;
    std::vector<uint32_t> m_Frames;
    const char* m_pszTips = "First tip&Second tip&Third tip";
};

class LoadingScreenTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        GameOptions::Init();
        g_nFakeTicks = 1000;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        LoadingScreen::SetHooks(&m_Screen);
        // Tips draw from the graphical stream.
        WorldBeginLogical();
        TaskManager::SetUpdateType(kUpdateTypeGraphical);
    }
    void TearDown() override
    {
        WorldEndLogical();
        LoadingScreen::SetHooks(nullptr);
        QorSetTickSource(nullptr, 0);
        AudioWorldFixture::TearDown();
        GameOptions::Term();
    }
    float Effects() { return m_pRes->GetAudioManager()->GetCategoryVolume(kAudioCategorySFX); }
    RecordingScreen m_Screen;
};
} // namespace

TEST_F(LoadingScreenTest, NestedShowsMuteOnceAndTheLastReleaseRestores)
{
    StartSound();
    m_pRes->SetVolumes(-1.0f, 0.8f, -1.0f, -1.0f);
    LoadingScreen screen;
    screen.Show();
    screen.Show();
    EXPECT_EQ(Effects(), 0.0f);
    EXPECT_EQ(m_pRes->GetAudioManager()->GetCategoryVolume(kAudioCategoryFrontend), 0.0f);
    screen.Release();
    EXPECT_TRUE(m_Screen.m_bVisible);
    EXPECT_EQ(Effects(), 0.0f);
    screen.Release();
    EXPECT_FALSE(m_Screen.m_bVisible);
    EXPECT_FLOAT_EQ(Effects(), 0.8f);
    EXPECT_EQ(m_Screen.m_nCreated, 1);
    EXPECT_EQ(m_Screen.m_nKilled, 1);

    // A Release without a Show is reported and keeps the count at 0, so the
    // next Show shows the screen again.
    AssertCatcher catcher;
    screen.Release();
    EXPECT_TRUE(catcher.Saw("m_RefCount >= 0"));
    EXPECT_EQ(screen.GetRefCount(), 0);
    screen.Show();
    EXPECT_TRUE(m_Screen.m_bVisible);
    EXPECT_EQ(m_Screen.m_nCreated, 2);
    screen.Release();
}

TEST_F(LoadingScreenTest, TicksRefreshAtMostEvery50MsWithACappedFrameTime)
{
    LoadingScreen screen;
    screen.Show();
    screen.Tick(); // the first refresh, at once
    EXPECT_EQ(m_Screen.m_Frames, std::vector<uint32_t>{0});
    g_nFakeTicks = 1030;
    screen.Tick();
    EXPECT_EQ(m_Screen.m_Frames.size(), 1u);
    g_nFakeTicks = 1060;
    screen.Tick();
    EXPECT_EQ(m_Screen.m_Frames, (std::vector<uint32_t>{0, 20}));
    g_nFakeTicks = 1100; // before the next tick time (1060 + 50)
    screen.Tick();
    EXPECT_EQ(m_Screen.m_Frames.size(), 2u);
    g_nFakeTicks = 1110;
    screen.Tick();
    EXPECT_EQ(m_Screen.m_Frames.size(), 3u);
    screen.Release();
}

TEST_F(LoadingScreenTest, TipsSplitAtAmpersandsAndChangeEvery4Seconds)
{
    struct Row
    {
        const char* pszTips;
        std::vector<std::string> tips;
    } rows[] = {{"Only one", {"Only one"}}, {"A&B&C", {"A", "B", "C"}}, {"&", {"", ""}}};
    for (const Row& r : rows)
    {
        m_Screen.m_pszTips = r.pszTips;
        LoadingScreen screen;
        EXPECT_EQ(std::string(screen.GetRandomTip()), ""); // not ready yet
        screen.InitTips();
        ASSERT_EQ(screen.GetTipCount(), r.tips.size()) << r.pszTips;
        for (uint32_t i = 0; i < r.tips.size(); ++i)
            EXPECT_EQ(std::string(screen.GetTip(i)), r.tips[i]);
        AssertCatcher catcher;
        screen.InitTips();
        EXPECT_TRUE(catcher.Saw("!m_TipsInitialised"));
    }
    // Each of three tips is drawn about equally often.
    m_Screen.m_pszTips = "A&B&C";
    LoadingScreen screen;
    screen.InitTips();
    std::map<std::string, int> counts;
    for (int i = 0; i < 3000; ++i)
        ++counts[std::string(screen.GetRandomTip())];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& c : counts)
        EXPECT_NEAR(c.second, 1000, 150) << c.first;

    // One tip on showing; a new one only after 4 s of refreshes.
    screen.Show();
    EXPECT_EQ(m_Screen.m_Tips.size(), 1u);
    for (uint32_t t = 1060; t <= 5000; t += 60)
    {
        g_nFakeTicks = t;
        screen.Tick();
    }
    EXPECT_EQ(m_Screen.m_Tips.size(), 1u);
    g_nFakeTicks = 5060;
    screen.Tick();
    EXPECT_EQ(m_Screen.m_Tips.size(), 2u);
    screen.Release();
}

TEST_F(LoadingScreenTest, FadesToAndFromBlackIn500Ms)
{
    FadeMan* pFade = QorNewTask<FadeMan>();
    pFade->AddRef();
    LoadingScreen screen;
    screen.FadeToBlack();
    g_nFakeTicks = 1250;
    pFade->Update(0);
    EXPECT_FLOAT_EQ(pFade->GetCurrentColour()[3], 0.5f);
    screen.FadeFromBlack();
    EXPECT_EQ(pFade->GetCurrentColour()[3], 1.0f);
    g_nFakeTicks = 1750;
    pFade->Update(0);
    EXPECT_TRUE(pFade->IsIdle());
    EXPECT_EQ(pFade->GetCurrentColour()[3], 0.0f);
    pFade->Release();
}
