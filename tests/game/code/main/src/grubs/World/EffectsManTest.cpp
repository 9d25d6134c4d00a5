// The effects manager's pools against recording effect resources: 48
// effects by id and 32 transients, following an avatar, discarding, ids
// out of range and the snapshot record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "RecordingParticleView.h"
#include "WorldTestSupport.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/WorldUnit.h"
#include "support/AssertCatcher.h"

namespace
{
class EffectsManTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RecordingParticles::Get().Clear();
        RecordingParticles::Get().m_Resources["Smoke"] = RecordingParticleResource{2.0f, false, false};
        m_pOld = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
        m_pMan = QorNewTask<EffectsMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    void TearDown() override
    {
        m_pMan->Shutdown();
        m_pMan->Release();
        // The factory is static state shared by the whole process, so it is put back or later
        // tests would build recording views.
        BaseParticleEffect::SetViewFactory(m_pOld);
        // Shutdown and Release must have let go of every view, including those of effects a test
        // left running.
        EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
        WorldFixture::TearDown();
    }
    void Step()
    {
        // The clock advances 33 ms a step, so 63 steps make 2079 ms, just past two seconds.
        m_uNow += 33;
        SetTime(m_uNow);
        m_pMan->LogicalUpdate(m_uNow);
        // The manager's update comes first, so an effect it suspends or destroys in this step is
        // judged by its new state here.
        for (int32_t i = 0; i < EffectsMan::kMaxParticleEffects; ++i)
            if (BaseParticleEffect* p = m_pMan->GetEffect(i); p && !p->IsSuspended())
                p->LogicalUpdate(m_uNow);
    }

    ParticleViewFactory m_pOld = nullptr;
    EffectsMan* m_pMan = nullptr;
    uint32_t m_uNow = 1000;
};

TEST_F(EffectsManTest, PoolOf48AndIdsOutOfRange)
{
    EXPECT_EQ(m_pMan->GetDataSize(), 2193u);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 48; ++i)
        ids.push_back(m_pMan->CreateParticleEffect("Smoke"));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 47);
    {
        AssertCatcher catcher;
        EXPECT_EQ(m_pMan->CreateParticleEffect("Smoke"), -1);
        EXPECT_TRUE(catcher.Saw("Ran out of particle effect instances"));
    }
    m_pMan->DestroyParticleEffect(5);
    EXPECT_EQ(m_pMan->GetData().m_ParticleEffectCount, 47);
    // Id 5 is the only free slot in the full pool, so the new effect must take it.
    EXPECT_EQ(m_pMan->CreateParticleEffect("Smoke"), 5);

    // Ids above 47 are reported and go no further; a discarded one is
    // refused rather than indexing past the pool later.
    AssertCatcher catcher;
    m_pMan->StartParticleEffect(48);
    m_pMan->DiscardParticleEffect(100);
    m_pMan->DestroyParticleEffect(-1);
    // Three bad ids give two reports: 48 and 100 are above the range, while -1 is ignored
    // silently.
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_EQ(m_pMan->GetData().NumDiscarded, 0u);
    // The discard list is worked through in a step, so this shows that the refused id 100 left
    // nothing behind.
    Step();
}

TEST_F(EffectsManTest, ThirtyThirdTransientFailsUntilOneFinishes)
{
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(m_pMan->PlayTransientEffect2D("Smoke", 1.0f, 2.0f), S_OK);
    EXPECT_EQ(m_pMan->PlayTransientEffect2D("Smoke", 1.0f, 2.0f), E_FAIL);
    // The refused 33rd call must not have loaded a resource either.
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 32u);
    Step();
    EXPECT_EQ(m_pMan->GetNumTransients(), 32u);
    // Every emitter dies out: all are recycled in the next step.
    RecordingParticles::Get().m_bAlive = false;
    Step();
    EXPECT_EQ(m_pMan->GetNumTransients(), 0u);
    EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
    RecordingParticles::Get().m_bAlive = true;
    EXPECT_EQ(m_pMan->PlayTransientEffect2D("Smoke", 1.0f, 2.0f), S_OK);

    // A missing resource plays nothing and is recycled next step.
    EXPECT_EQ(m_pMan->PlayTransientEffect2D("Nothing", 1.0f, 2.0f), S_OK);
    // One playing effect and one without a resource: the missing one still returns S_OK and holds
    // a slot until the step.
    EXPECT_EQ(m_pMan->GetNumTransients(), 2u);
    Step();
    EXPECT_EQ(m_pMan->GetNumTransients(), 1u);

    // Nothing plays while the computer player simulates.
    m_Hooks.m_bSimulating = true;
    // Success is returned although no slot is taken, so a caller can't tell from the result that
    // nothing played.
    EXPECT_EQ(m_pMan->PlayTransientEffect2D("Smoke", 1.0f, 2.0f), S_OK);
    EXPECT_EQ(m_pMan->GetNumTransients(), 1u);
    m_Hooks.m_bSimulating = false;
}

TEST_F(EffectsManTest, DiscardingTwiceDestroysOnce)
{
    const int32_t nId = m_pMan->CreateParticleEffect("Smoke");
    m_pMan->StartParticleEffectAt(1.0f, 2.0f, nId);
    m_pMan->DiscardParticleEffect(nId);
    m_pMan->DiscardParticleEffect(nId);
    Step();
    // The list keeps both entries for the same id; duplicates are not filtered when they are
    // added.
    EXPECT_EQ(m_pMan->GetData().NumDiscarded, 2u);
    AssertCatcher catcher;
    // Two seconds later the effect has finished and is destroyed once.
    for (int32_t i = 0; i < 63; ++i)
        Step();
    EXPECT_EQ(m_pMan->GetData().NumDiscarded, 0u);
    EXPECT_EQ(m_pMan->GetData().m_ParticleEffectCount, 0);
    // The second entry finds the effect already gone and must raise no report, nor take the count
    // below zero.
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_TRUE(m_pMan->GetEffect(nId)->IsFree());
}

TEST_F(EffectsManTest, FollowsAnAvatarAndStaysWhenItDies)
{
    PhysicsGround ground;
    PhysicalEntity* pTarget = new PhysicalEntity();
    pTarget->AddRef();
    pTarget->CreateAvatar(kAS_Circle);
    AvatarHandle& rAvatar = pTarget->GetAvatar();
    rAvatar.Enable();
    rAvatar.SetPosition({10.0f, 20.0f});

    const int32_t nId = m_pMan->CreateParticleEffect("Smoke");
    m_pMan->StartParticleEffect(nId);
    m_pMan->AttachParticleEffect(nId, rAvatar, false);
    m_pMan->AttachParticleEffect(nId, rAvatar, false);
    // Attaching the same id again must not add a second entry, or the single detach below would
    // leave one behind.
    EXPECT_EQ(m_pMan->GetData().NumFollowing, 1u);
    EXPECT_FALSE(m_pMan->GetEffect(nId)->HasFlag(BaseParticleEffect::kFlag_TimedFinish));
    Step();
    auto* pView = static_cast<RecordingParticleView*>(m_pMan->GetEffect(nId)->GetView());
    EXPECT_EQ(m_pMan->GetEffect(nId)->GetData().Position[0], 10.0f);
    EXPECT_EQ(pView->m_Position.y, 20.0f);
    // Following effects do not end by their clock.
    for (int32_t i = 0; i < 70; ++i)
        Step();
    EXPECT_TRUE(m_pMan->GetEffect(nId)->IsEffectActive());

    // The avatar moves and then loses its owner with no step between, so the effect should still
    // be at 10, the last position it followed, and not at 30.
    rAvatar.SetPosition({30.0f, 40.0f});
    pTarget->Release();
    Step();
    EXPECT_EQ(m_pMan->GetEffect(nId)->GetData().Position[0], 10.0f);
    m_pMan->DetachParticleEffect(nId);
    EXPECT_EQ(m_pMan->GetData().NumFollowing, 0u);
}

TEST_F(EffectsManTest, SnapshotRoundTrip)
{
    const int32_t nId = m_pMan->CreateParticleEffect("Smoke");
    m_pMan->DiscardParticleEffect(nId);
    std::vector<uint8_t> saved(m_pMan->GetDataSize());
    EXPECT_EQ(m_pMan->SaveData(saved.data()), 2193u);
    // The live state is changed between saving and loading, so the records can only match if
    // loading really restores it.
    m_pMan->DestroyParticleEffect(nId);
    m_pMan->LoadData(saved.data());
    m_pMan->PostLoad();
    std::vector<uint8_t> again(saved.size());
    m_pMan->SaveData(again.data());
    EXPECT_EQ(again, saved);

    // Counts from a damaged image stay within their lists.
    uint8_t* pCount = saved.data() + sizeof(DofEffects::Block) + offsetof(EffectsMan::Data, NumDiscarded);
    const uint32_t uHuge = 1000;
    std::memcpy(pCount, &uHuge, sizeof(uHuge));
    m_pMan->LoadData(saved.data());
    // The stored 1000 is cut to 48, the length of the list.
    EXPECT_EQ(m_pMan->GetData().NumDiscarded, 48u);
}
TEST_F(EffectsManTest, ExplosionsAndFlamesFireTransients)
{
    WorldEffectsStart();
    ExplosionMan::GetHooks().PlayEffect("Smoke", 1.0f, 2.0f, 3.0f);
    Flame::GetHooks().PlayEffect("Smoke", 4.0f, 5.0f, 0.0f);
    EXPECT_EQ(m_pMan->GetNumTransients(), 2u);
    auto* pView = static_cast<RecordingParticleView*>(m_pMan->GetTransient(0)->GetView());
    EXPECT_EQ(pView->m_Position.z, 3.0f);
    WorldEffectsStop();
    // After the stop the same hook must still be callable but play nothing, so the count stays at
    // 2.
    ExplosionMan::GetHooks().PlayEffect("Smoke", 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(m_pMan->GetNumTransients(), 2u);
}
TEST_F(EffectsManTest, TwoRunsGiveEqualRecords)
{
    // Manager, clock and seed all start afresh in each run, so any difference between the two
    // results comes from state that outlives the manager or was never set.
    auto run = [this] {
        m_pMan->Shutdown();
        m_pMan->Release();
        m_pMan = QorNewTask<EffectsMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
        m_uNow = 1000;
        uint32_t x = 12345;
        for (int32_t i = 0; i < 600; ++i)
        {
            // Unsigned overflow wraps, so the sequence is the same everywhere. The first value is
            // 87628868: id 12, case 1, and the effect starts at x = 68 with the emitters alive.
            x = x * 1664525u + 1013904223u;
            const int32_t nId = static_cast<int32_t>((x >> 8) % 48);
            // Values 5 to 7 only step, which leaves effects time to run out between calls.
            switch ((x >> 16) % 8)
            {
            case 0: m_pMan->CreateParticleEffect("Smoke"); break;
            case 1: m_pMan->StartParticleEffectAt(static_cast<float>(x % 100), 3.0f, nId); break;
            case 2: m_pMan->StopParticleEffect(nId, (x & 1) != 0); break;
            case 3: m_pMan->DiscardParticleEffect(nId); break;
            case 4: m_pMan->PlayTransientEffect2D("Smoke", 1.0f, 2.0f); break;
            default: break;
            }
            // Emitters report dead in about a third of the steps, so transients are recycled at
            // varied moments.
            RecordingParticles::Get().m_bAlive = ((x >> 4) % 3) != 0;
            Step();
        }
        std::vector<uint8_t> state(m_pMan->GetDataSize());
        m_pMan->SaveData(state.data());
        // Each effect keeps a record of its own, so all 48 are appended to the manager's;
        // transients are compared by number alone.
        for (int32_t i = 0; i < EffectsMan::kMaxParticleEffects; ++i)
        {
            std::vector<uint8_t> one(m_pMan->GetEffect(i)->GetDataSize());
            m_pMan->GetEffect(i)->SaveData(one.data());
            state.insert(state.end(), one.begin(), one.end());
        }
        state.push_back(static_cast<uint8_t>(m_pMan->GetNumTransients()));
        return state;
    };
    AssertCatcher catcher; // ids discarded twice or stopped unused are fine here
    const std::vector<uint8_t> a = run();
    const std::vector<uint8_t> b = run();
    EXPECT_EQ(a, b);
}
} // namespace
