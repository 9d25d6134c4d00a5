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
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/World/WorldUnit.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameFlowHooks.h"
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

// The game flow's default hooks reach the world once its unit's entry
// points are installed: the flow makes the loading screen and destroys it
// with itself, shows and releases it, asks the fade manager whether a fade
// runs, loads the game's event groups and stops the front end's music.
TEST_F(LoadingScreenTest, TheGameFlowsHooksReachTheWorldServices)
{
    StartSound();
    GameFlowHooks hooks;
    GameFlow::SetHooks(nullptr);
    struct Row
    {
        bool bInstalled;
    } rows[] = {{false}, {true}};
    for (const Row& r : rows)
    {
        if (r.bInstalled)
            WorldGameFlowStart();
        GameFlow* pFlow = static_cast<GameFlow*>(GameFlow::QorCreate());
        pFlow->AddRef();
        EXPECT_EQ(LoadingScreen::GetInstance() != nullptr, r.bInstalled);
        FadeMan* pFade = QorNewTask<FadeMan>();
        pFade->AddRef();
        hooks.LoadingFadeToBlack();
        EXPECT_EQ(hooks.IsFadeInProgress(), r.bInstalled);
        g_nFakeTicks += 600;
        pFade->Update(0);
        EXPECT_FALSE(hooks.IsFadeInProgress());
        hooks.LoadingFadeFromBlack();
        EXPECT_EQ(hooks.IsFadeInProgress(), r.bInstalled);
        pFade->Finish();

        hooks.LoadingShow();
        hooks.LoadingShow();
        if (r.bInstalled)
        {
            EXPECT_EQ(LoadingScreen::GetInstance()->GetRefCount(), 2);
            EXPECT_TRUE(m_Screen.m_bVisible);
        }
        hooks.LoadingRelease();
        hooks.LoadingRelease();
        EXPECT_FALSE(m_Screen.m_bVisible);
        hooks.LoadingInitTips();
        if (r.bInstalled)
        {
            EXPECT_EQ(LoadingScreen::GetInstance()->GetTipCount(), 3u);
        }

        hooks.LoadSoundGroups();
        // The game's groups, and the front end's with its music's, which
        // the title's entry would otherwise wait for.
        for (const char* pszGroup : {"Fendle/Weapons", "Fendle/Utilities", "Fendle/Water", "Fendle/HUD",
                                     "Fendle/Frontend", "Fendle/Narrator/MenuText", "Fendle/Music"})
            EXPECT_EQ(m_pRes->IsGroupLoaded(pszGroup), r.bInstalled) << pszGroup;
        m_pRes->PlayFrontEndMusic();
        hooks.StopFrontEndSound();
        EXPECT_EQ(m_pRes->IsMusicStopping(), r.bInstalled);
        m_pRes->ReleaseMusic();
        for (const char* pszGroup : {"Fendle/Weapons", "Fendle/Utilities", "Fendle/Water", "Fendle/HUD"})
            m_pRes->UnloadGroup(pszGroup);
        m_pRes->UnloadFrontEndGroups();

        pFade->Release();
        pFlow->Release();
        EXPECT_EQ(LoadingScreen::GetInstance(), nullptr);
    }
    WorldGameFlowStop();
    EXPECT_FALSE(hooks.IsFadeInProgress());
}

// The game's own hooks: the layout's "LoadingScreen" item is made under the
// GUI main item on the first Show, made visible, and killed by the last
// Release; without a GUI or a render manager nothing is shown or drawn.
TEST_F(LoadingScreenTest, TheGamesScreenIsTheLayoutsItemUnderTheMainItem)
{
    LoadingScreen::SetHooks(nullptr);
    {
        // No GUI: no item, and the effects still come back.
        LoadingScreen screen;
        screen.Show();
        EXPECT_FALSE(screen.HasScreen());
        screen.Release();
    }
    Gui::Init(Gui::Config());
    const std::vector<uint8_t> layout = Gui::WriteLayoutItems(
        {{"LoadingScreen", Gui::MakeLayoutItem("GridItemImpl", "LoadingScreen", 0x2, {1024.0f, 576.0f})}}, false);
    ASSERT_TRUE(Gui::DataLibImplLoadFrom(layout.data(), static_cast<uint32_t>(layout.size()), "FrontEnd.gui"));
    Gui::GridItem main = Gui::GetMainItem();
    ASSERT_TRUE(main.IsValid());
    {
        LoadingScreen screen;
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            screen.Show();
            screen.Show();
            EXPECT_TRUE(screen.HasScreen());
            ASSERT_EQ(main->GetCount(), 1);
            Gui::BaseItemImpl* pItem = main->GetChild(0);
            EXPECT_EQ(uint32_t(pItem->GetName()), Gui::Hash::Of("LoadingScreen"));
            EXPECT_TRUE(pItem->AreAnyFlags(Gui::kBaseFlag_Visible));
            // No render manager: a tick draws nothing and waits for none.
            g_nFakeTicks += 100;
            screen.Tick();
            screen.Release();
            screen.Release();
            EXPECT_FALSE(screen.HasScreen());
            Gui::Update();
            EXPECT_EQ(main->GetCount(), 0) << nRound;
        }
    }
    main = nullptr;
    Gui::Done();
}
