// The debug test entities, made by class id through the registry as a
// tester would: their children, an update, the snapshot and the singleton.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingParticleView.h"
#include "WorldTestSupport.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/DebugTestEntities.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"

namespace
{
// Each test runs with the recording view factory in place of the installed one, so particle work
// shows up as counts in RecordingParticles. A test has to let go of its entities before its body
// ends, because TearDown expects no live view.
class DebugTestEntitiesTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RecordingParticles::Get().Clear();
        RecordingParticles::Get().m_Resources["BlastMediumFX"] = RecordingParticleResource{1.0f, false, false};
        m_pOld = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
    }
    void TearDown() override
    {
        BaseParticleEffect::SetViewFactory(m_pOld);
        // Checked before the base fixture goes down, so a view that would only disappear with the
        // world still fails the test.
        EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
        WorldFixture::TearDown();
    }
    ParticleViewFactory m_pOld = nullptr;
};

TEST_F(DebugTestEntitiesTest, GeneralTestEntity)
{
    QorPtr<GeneralTestEntity> p(QorCreateInstance<GeneralTestEntity>());
    ASSERT_TRUE(p);
    p->Initialise();
    EXPECT_EQ(GeneralTestEntity::GetInstance(), p.Get());
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 5u);
    EXPECT_EQ(p->GetEffect(4)->GetParent(), p.Get());
    ASSERT_NE(p->GetSound(), nullptr);
    EXPECT_STREQ(p->GetSound()->GetSoundId(), "Fendle/Weapons/TestBeep");
    EXPECT_NE(p->GetKeyboard(), nullptr);
    EXPECT_EQ(p->LogicalUpdate(33), 33);
    EXPECT_EQ(p->GetData().nItem, -1);

    // The buffer is sized by GetDataSize, and saving and loading must both report that same 25, so
    // the three can't drift apart unnoticed.
    std::vector<uint8_t> saved(p->GetDataSize());
    EXPECT_EQ(saved.size(), 25u);
    EXPECT_EQ(p->SaveData(saved.data()), 25u);
    EXPECT_EQ(p->LoadData(saved.data()), 25u);
    {
        // The catcher is declared before pSecond and so outlives it: reports from both the
        // creation and the destruction of the second entity land here.
        AssertCatcher catcher;
        QorPtr<GeneralTestEntity> pSecond(QorCreateInstance<GeneralTestEntity>());
        EXPECT_TRUE(catcher.Saw("c_pTheInstance == 0"));
    }
    // The refused second entity has come and gone by now, and neither event may have replaced or
    // cleared the pointer to the first.
    EXPECT_EQ(GeneralTestEntity::GetInstance(), p.Get());
    p->Shutdown();
    EXPECT_EQ(p->GetKeyboard(), nullptr);
    // The children leave the task manager before the test drops its own reference. The null
    // singleton afterwards shows that the entity really was destroyed.
    m_pTaskMan->RemoveChildren(p.Get());
    p = nullptr;
    EXPECT_EQ(GeneralTestEntity::GetInstance(), nullptr);
}

TEST_F(DebugTestEntitiesTest, ParticleTestEntity)
{
    QorPtr<ParticleTestEntity> p(QorCreateInstance<ParticleTestEntity>());
    ASSERT_TRUE(p);
    p->Initialise();
    for (uint32_t i = 0; i < ParticleTestEntity::kEffects; ++i)
        ASSERT_NE(p->GetEffect(i), nullptr);
    // Unlike GeneralTestEntity with its five loads, this entity has all its effects after
    // Initialise without a single recorded load.
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 0u);
    EXPECT_EQ(p->LogicalUpdate(33), 33);
    EXPECT_EQ(p->GetDataSize(), 1u);
    m_pTaskMan->RemoveChildren(p.Get());
    p = nullptr;
    EXPECT_EQ(ParticleTestEntity::GetInstance(), nullptr);
}
} // namespace
