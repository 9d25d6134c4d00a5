// Background effects at the locators of a recording mesh: following a
// locator through a "Null" node, placed at a locator's transform, a
// missing locator, the seventeenth effect and the simulation flag.
#include <gtest/gtest.h>

#include "RecordingMeshView.h"
#include "RecordingParticleView.h"
#include "WorldTestSupport.h"
#include "grubs/World/BackgroundParticleEffectManager.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "support/AssertCatcher.h"

namespace
{
// Gives each test one "Hill" mesh, whose only locator is "Chimney" at (5, 6, 7), and an effect
// manager. The fixture holds its own reference to both, so the raw pointers stay good until
// TearDown releases them.
class BackgroundParticleEffectManagerTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RecordingMeshes::Get().Clear();
        RecordingParticles::Get().Clear();
        RecordingMeshResource hill;
        hill.locators = {{"Chimney", XVector3f{5.0f, 6.0f, 7.0f}}};
        RecordingMeshes::Get().Add("Hill", hill);
        RecordingParticles::Get().m_Resources["Steam"] = RecordingParticleResource{2.0f, false, false};
        // The recording factories go in before the mesh or an effect is created, so that their
        // views are recordings. The earlier factories are kept for TearDown to put back.
        m_pOldMesh = BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        m_pOldFx = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
        m_pMesh = QorNewTask<BaseMesh>();
        m_pMesh->AddRef();
        m_pMesh->SetResourceName("Hill");
        m_pMesh->CreateInstance("MainBack:Background");
        m_pMan = QorNewTask<BackgroundParticleEffectManager>();
        m_pMan->AddRef();
    }
    void TearDown() override
    {
        m_pMan->Shutdown();
        m_pMan->Release();
        m_pMesh->Release();
        BaseMesh::SetViewFactory(m_pOldMesh);
        BaseParticleEffect::SetViewFactory(m_pOldFx);
        // The leak check: it counts only once the manager has shut down and both references are
        // gone.
        EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
        WorldFixture::TearDown();
    }

    MeshViewFactory m_pOldMesh = nullptr;
    ParticleViewFactory m_pOldFx = nullptr;
    BaseMesh* m_pMesh = nullptr;
    BackgroundParticleEffectManager* m_pMan = nullptr;
};

TEST_F(BackgroundParticleEffectManagerTest, FollowingAndPlacedEffects)
{
    using M = BackgroundParticleEffectManager;
    // The value returned is the effect's index, which GetRecord takes.
    EXPECT_EQ(m_pMesh->AttachBackgroundEffect(m_pMan, "Steam", "Chimney", M::kFlag_FollowLocator | M::kFlag_StartNow),
              0);
    const M::Record& r = m_pMan->GetRecord(0);
    ASSERT_NE(r.pNode, nullptr);
    EXPECT_EQ(r.afPosition[1], 6.0f);
    // The recorded entry for the node names the locator it hangs from and both layers it was made
    // with.
    EXPECT_EQ(RecordingMeshes::Get().Find("Hill: null").front(),
              "Hill: null Chimney MainBack:Background,BackgroundShadow:Shadow");
    EXPECT_TRUE(r.pEffect->IsEffectActive());
    EXPECT_FALSE(r.pEffect->HasFlag(BaseParticleEffect::kFlag_TimedFinish));
    // Each step puts the effect at its node.
    r.pEffect->LogicalUpdate(100);
    EXPECT_EQ(static_cast<RecordingParticleView*>(r.pEffect->GetView())->m_Position.z, 7.0f);

    // Placed once at the locator's transform, marked but not started.
    EXPECT_EQ(m_pMan->AddEffect(m_pMesh->GetView(), "Steam", "Chimney", 0), 1);
    const M::Record& r1 = m_pMan->GetRecord(1);
    // Without kFlag_FollowLocator there is no node; the locator's position goes into the effect's
    // own data instead, here x = 5.
    EXPECT_EQ(r1.pNode, nullptr);
    EXPECT_EQ(r1.pEffect->GetData().Position[0], 5.0f);
    EXPECT_TRUE(r1.pEffect->HasFlag(BaseParticleEffect::kFlag_InUse));
    EXPECT_FALSE(r1.pEffect->IsEffectActive());

    AssertCatcher catcher;
    // A missing locator is reported but does not refuse the effect: it still takes the next index,
    // 2, and not -1.
    EXPECT_EQ(m_pMan->AddEffect(m_pMesh->GetView(), "Steam", "Attic", 0), 2);
    EXPECT_TRUE(catcher.Saw("Couldn't find particle locator in background mesh!"));
}

TEST_F(BackgroundParticleEffectManagerTest, SeventeenthRefusedAndNothingStartsWhileSimulating)
{
    // While simulating, the effects are still added and numbered 0 to 15, but none of them becomes
    // active.
    m_Hooks.m_bSimulating = true;
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(m_pMan->AddEffect(m_pMesh->GetView(), "Steam", "Chimney", 1), static_cast<int32_t>(i));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_FALSE(m_pMan->GetRecord(i).pEffect->IsEffectActive()) << i;
    // Cleared before the next call, so that the refusal can only come from the full table and not
    // from the simulation.
    m_Hooks.m_bSimulating = false;
    AssertCatcher catcher;
    EXPECT_EQ(m_pMan->AddEffect(m_pMesh->GetView(), "Steam", "Chimney", 1), -1);
    EXPECT_TRUE(catcher.Saw("Too many background particle effects"));
    EXPECT_EQ(m_pMan->GetCount(), 16u);
    // TearDown calls Shutdown again on the same manager, so a second call on an emptied one has to
    // work.
    m_pMan->Shutdown();
    EXPECT_EQ(m_pMan->GetCount(), 0u);
    EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
}
} // namespace
