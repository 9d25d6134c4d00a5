// In-game time: counted pauses that suspend the top-level tasks once and
// wake only those, the HUD proxy awake during a full pause only, sound
// categories kept in a network match, particle effects frozen and thawed
// without going below 0, and a resume without a pause refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "grubs/InGame/HudProxy.h"
#include "grubs/InGame/InGameLinks.h"
#include "grubs/InGame/InGameTime.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Online/NetSeams.h"
#include "grubs/framework/GameState.h"
#include "particles/XPfxEmitterGeom.h"
#include "sound/IXAudioManager.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"

namespace
{
std::vector<std::string> g_Sound;

void RecordSound(uint32_t uCategory, bool bPause)
{
    g_Sound.push_back((bPause ? "pause" : "resume") + std::to_string(uCategory));
}

class CountingTask : public TaskObject
{
public:
    void Suspend() override
    {
        ++m_nSuspends;
        TaskObject::Suspend();
    }
    void Resume() override
    {
        ++m_nResumes;
        TaskObject::Resume();
    }
    int m_nSuspends = 0;
    int m_nResumes = 0;
};

class InGameTimeTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        g_Sound.clear();
        InGameTime::SetSoundCategoryFn(&RecordSound);
        InGameTime::SetMode(InGameTime::kMode_Full);
        m_pRoot = QorNewTask<TaskObject>();
        m_pTaskMan->SetRoot(m_pRoot);
        for (CountingTask*& p : m_apTasks)
        {
            p = QorNewTask<CountingTask>();
            m_pTaskMan->AddChild(m_pRoot, p);
        }
    }
    void TearDown() override
    {
        while (InGameTime::GetRefs() > 0)
            InGameTime::Resume();
        InGameTime::DestroyHudProxy();
        InGameTime::SetMode(InGameTime::kMode_Full);
        InGameTime::SetSoundCategoryFn(nullptr);
        MatchSpec::SetIsNetworkGame(false);
        HudFixture::TearDown();
    }
    TaskObject* m_pRoot = nullptr;
    CountingTask* m_apTasks[3] = {};
};
} // namespace

TEST_F(InGameTimeTest, TwoPausesAndOneResumeSuspendOnceAndStayPaused)
{
    InGameTime::Pause();
    InGameTime::Pause();
    InGameTime::Resume();
    EXPECT_TRUE(InGameHelper::IsPaused());
    EXPECT_TRUE(InGameTime::IsPausedForTaskMan());
    for (CountingTask* p : m_apTasks)
    {
        EXPECT_EQ(p->m_nSuspends, 1);
        EXPECT_EQ(p->m_nResumes, 0);
        EXPECT_TRUE(p->IsSuspended());
    }
    EXPECT_EQ(g_Sound, (std::vector<std::string>{"pause0", "pause3"}));
    InGameTime::Resume();
    EXPECT_FALSE(InGameHelper::IsPaused());
    for (CountingTask* p : m_apTasks)
    {
        EXPECT_EQ(p->m_nResumes, 1);
        EXPECT_FALSE(p->IsSuspended());
    }
    EXPECT_EQ(g_Sound.back(), "resume3");
}

TEST_F(InGameTimeTest, AResumeWithoutAPauseIsRefusedAndOnlyWhatThePauseTookIsWoken)
{
    AssertCatcher catcher;
    InGameTime::Resume();
    EXPECT_TRUE(catcher.Saw("g_Refs > 0"));
    EXPECT_EQ(InGameTime::GetRefs(), 0);

    // A task asleep before the pause stays asleep after it.
    m_apTasks[1]->Suspend();
    InGameTime::Pause();
    InGameTime::Resume();
    EXPECT_FALSE(m_apTasks[0]->IsSuspended());
    EXPECT_TRUE(m_apTasks[1]->IsSuspended());
    EXPECT_EQ(m_apTasks[1]->m_nResumes, 0);
    EXPECT_FALSE(m_apTasks[2]->IsSuspended());
}

TEST_F(InGameTimeTest, TheHudProxyRunsOnlyDuringAFullPause)
{
    InGameTime::CreateHudProxy();
    TaskObject* pProxy = InGameTime::GetHudProxy();
    ASSERT_NE(pProxy, nullptr);
    EXPECT_EQ(pProxy->GetParent(), m_pRoot);
    EXPECT_TRUE(pProxy->IsSuspended());
    InGameTime::Pause();
    EXPECT_FALSE(pProxy->IsSuspended());
    InGameTime::Resume();
    EXPECT_TRUE(pProxy->IsSuspended());

    // In the network mode the proxy sleeps through the pause; the resume
    // still puts it to sleep.
    InGameTime::SetMode(InGameTime::kMode_Network);
    InGameTime::Pause();
    EXPECT_TRUE(pProxy->IsSuspended());
    EXPECT_TRUE(InGameHelper::IsPausedInNetworkMode());
    {
        AssertCatcher catcher;
        InGameTime::SetMode(InGameTime::kMode_Network);
        EXPECT_EQ(catcher.Count(), 0u);
    }
    pProxy->Resume();
    InGameTime::Resume();
    EXPECT_TRUE(pProxy->IsSuspended());

    InGameTime::DestroyHudProxy();
    EXPECT_EQ(InGameTime::GetHudProxy(), nullptr);
    EXPECT_EQ(m_pRoot->GetFirstChild(), m_apTasks[0]);
}

TEST_F(InGameTimeTest, ModeChangesWhilePausedAreReported)
{
    InGameTime::Pause();
    AssertCatcher catcher;
    InGameTime::SetMode(InGameTime::kMode_Network);
    EXPECT_TRUE(catcher.Saw("(Mode == kMode_Full) || (g_Refs == 0)"));
    EXPECT_EQ(InGameTime::GetMode(), uint32_t(InGameTime::kMode_Network));
    catcher.Clear();
    InGameTime::SetMode(InGameTime::kMode_Full);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST_F(InGameTimeTest, ANetworkMatchKeepsItsSoundAndAnEffectBornInThePauseKeepsNoPause)
{
    GameState* pState = GameState::GetInstance();
    const uint32_t uGoal = pState->GetGoal();
    pState->Request(kGameState_InMatch);
    pState->Apply();
    MatchSpec::SetIsNetworkGame(true);

    XPfxParticleEffect* pBefore = QorCreateHeld<XPfxParticleEffect>();
    ASSERT_NE(pBefore, nullptr);
    InGameTime::Pause();
    EXPECT_TRUE(g_Sound.empty());
    EXPECT_EQ(pBefore->m_uPauseCount, 1);
    XPfxParticleEffect* pDuring = QorCreateHeld<XPfxParticleEffect>();
    EXPECT_EQ(pDuring->m_uPauseCount, 0);
    InGameTime::Resume();
    EXPECT_EQ(pBefore->m_uPauseCount, 0);
    EXPECT_EQ(pDuring->m_uPauseCount, 0);
    // The resume asks for both categories all the same.
    EXPECT_EQ(g_Sound, (std::vector<std::string>{"resume0", "resume3"}));
    pBefore->Release();
    pDuring->Release();
    pState->Request(uGoal);
    pState->Apply();
}

// While the in-game unit's links are installed, network time stops and
// restarts the match through in-game time; once they are removed its
// clocks no longer touch it.
TEST_F(InGameTimeTest, NetworkTimePausesThroughTheInstalledLinks)
{
    // The engine's start may have installed them already: put back what
    // was there.
    GetNetClocks().PauseInGameTime();
    const bool bWasInstalled = InGameTime::GetRefs() == 1;
    if (bWasInstalled)
        InGameTime::Resume();
    InGameLinks::Install(true);
    GetNetClocks().SetInGameTimeMode(InGameTime::kMode_Network);
    EXPECT_EQ(InGameTime::GetMode(), uint32_t(InGameTime::kMode_Network));
    GetNetClocks().PauseInGameTime();
    EXPECT_EQ(InGameTime::GetRefs(), 1);
    GetNetClocks().ResumeInGameTime();
    EXPECT_EQ(InGameTime::GetRefs(), 0);
    GetNetClocks().SetInGameTimeMode(InGameTime::kMode_Full);
    InGameLinks::Install(false);
    GetNetClocks().PauseInGameTime();
    EXPECT_EQ(InGameTime::GetRefs(), 0);
    if (bWasInstalled)
        InGameLinks::Install(true);
}
