// The particle effect entity and the transient effects against recording
// effect resources: loading, the effect's own clock, the simulation flag,
// snapshots that reload an older-form effect, and the render bins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingParticleView.h"
#include "WorldTestSupport.h"
#include "grubs/World/BaseParticleEffect.h"
#include "support/AssertCatcher.h"

namespace
{
// Runs the effect code against recording views, so the tests can count loads and live views and
// read what a view was told. SetUp registers three resources: "Smoke", a newer-form effect 2
// seconds long, and the older-form "OldFire" and "OldLoop", the latter emitting forever. Each test
// gets one initialised but unloaded effect, and TearDown checks that no view outlives its effect.
class BaseParticleEffectTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RecordingParticles::Get().Clear();
        RecordingParticles::Get().m_Resources["Smoke"] = RecordingParticleResource{2.0f, false, false};
        RecordingParticles::Get().m_Resources["OldFire"] = RecordingParticleResource{1.0f, true, false};
        RecordingParticles::Get().m_Resources["OldLoop"] = RecordingParticleResource{1.0f, true, true};
        // The factory is shared by all effects, so the previous one is kept for TearDown to put
        // back. The swap comes before any load, since a load is what asks for a view.
        m_pOld = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
        m_pEffect = QorNewTask<BaseParticleEffect>();
        m_pEffect->AddRef();
        m_pEffect->Initialise();
    }
    void TearDown() override
    {
        // The effect goes before the live count is read, as it still holds its view until then.
        // Effects a test makes for itself must be released by that test, or the count fails here.
        m_pEffect->Release();
        BaseParticleEffect::SetViewFactory(m_pOld);
        EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
        WorldFixture::TearDown();
    }
    // The unchecked cast holds because SetUp installed the recording factory. The result is null
    // until a load has found its resource.
    RecordingParticleView* View() const { return static_cast<RecordingParticleView*>(m_pEffect->GetView()); }
    std::vector<uint8_t> Save() const
    {
        std::vector<uint8_t> v(m_pEffect->GetDataSize());
        EXPECT_EQ(m_pEffect->SaveData(v.data()), v.size());
        return v;
    }

    ParticleViewFactory m_pOld = nullptr;
    BaseParticleEffect* m_pEffect = nullptr;
};

TEST_F(BaseParticleEffectTest, InitialisedRecordAndLoadOnce)
{
    const BaseParticleEffect::Data& d = m_pEffect->GetData();
    EXPECT_EQ(m_pEffect->GetDataSize(), 641u);
    EXPECT_EQ(d.m_Flags[0], 0x38);
    EXPECT_EQ(d.m_Flags[1], BaseParticleEffect::kFlag_DoubleInit);
    EXPECT_EQ(d.Now, 1u);
    EXPECT_EQ(d.Orientation[4], 1.0f);
    EXPECT_EQ(d.StartTime, -1);
    {
        // SetUp has already initialised the effect once, so this second call is the one reported.
        AssertCatcher catcher;
        m_pEffect->Initialise();
        EXPECT_TRUE(catcher.Saw("kFlag_DoubleInit"));
    }
    m_pEffect->Load("Smoke");
    m_pEffect->Load("Smoke");
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 1u);
    EXPECT_TRUE(m_pEffect->HasFlag(BaseParticleEffect::kFlag_Initialised));
    EXPECT_FALSE(m_pEffect->IsFree());
    // The newer form keeps no names.
    EXPECT_EQ(d.m_Name[0], '\0');

    // A missing resource still sets the flags.
    BaseParticleEffect* p = QorNewTask<BaseParticleEffect>();
    p->AddRef();
    p->Initialise();
    p->Load("Nothing");
    EXPECT_EQ(p->GetView(), nullptr);
    // The flag tells that a load was tried, not that a view exists, so GetView still has to be
    // checked for null.
    EXPECT_TRUE(p->HasFlag(BaseParticleEffect::kFlag_Initialised));
    p->Release();
}

TEST_F(BaseParticleEffectTest, EndsByItsOwnClockOneStepLate)
{
    struct Case
    {
        const char* pszWhat;
        bool bFollowing;
        const char* pszName;
    };
    for (const Case& c : {Case{"timed", false, "Smoke"}, Case{"following", true, "Smoke"},
                          Case{"older form emitting forever", false, "OldLoop"}})
    {
        SCOPED_TRACE(c.pszWhat);
        // Each case replaces the fixture's effect, so no clock or flag carries over. The last one
        // is left for TearDown to release.
        m_pEffect->Release();
        m_pEffect = QorNewTask<BaseParticleEffect>();
        m_pEffect->AddRef();
        m_pEffect->Initialise();
        m_pEffect->Load(c.pszName);
        const uint32_t uT = 1000;
        // Activate takes no time argument: the start time comes from this update, hence 1000
        // below.
        m_pEffect->LogicalUpdate(uT);
        m_pEffect->Activate(true);
        // With this flag cleared, the same 2 second resource plays on past its length.
        if (c.bFollowing)
            m_pEffect->SetFlag(BaseParticleEffect::kFlag_TimedFinish, false);
        EXPECT_EQ(m_pEffect->GetData().StartTime, 1000);
        uint32_t uNow = uT;
        uint32_t uLastActive = 0;
        // 100 steps of 33 end at 4300, well past the nominal end at 3000, so an effect that is
        // going to stop has stopped by then.
        for (int32_t i = 0; i < 100; ++i)
        {
            uNow += 33;
            m_pEffect->LogicalUpdate(uNow);
            if (m_pEffect->IsEffectActive())
                uLastActive = uNow;
        }
        if (c.bFollowing || std::string(c.pszName) == "OldLoop")
        {
            EXPECT_EQ(uLastActive, uNow);
            continue;
        }
        // The first step at or after T + 2000 is 1000 + 61 * 33 = 3013.
        EXPECT_EQ(uLastActive, 3013u);
        EXPECT_FALSE(View()->m_bVisible);
        EXPECT_FALSE(m_pEffect->HasFlag(BaseParticleEffect::kFlag_InUse));
    }
}

TEST_F(BaseParticleEffectTest, VisualCallsWaitWhileSimulating)
{
    m_pEffect->Load("Smoke");
    m_Hooks.m_bSimulating = true;
    m_pEffect->SetPosition(5.0f, 6.0f, 0.0f);
    m_pEffect->Activate(true);
    EXPECT_FALSE(m_pEffect->IsEffectActive());
    // The refused call leaves the record alone too: the position stays 0, not 5.
    EXPECT_EQ(m_pEffect->GetData().Position[0], 0.0f);
    m_Hooks.m_bSimulating = false;
    m_pEffect->Activate(true);
    m_Hooks.m_bSimulating = true;
    // Either call would end the effect if it got through. The same StopEmitting does end it once
    // the flag is off.
    m_pEffect->Kill();
    m_pEffect->StopEmitting();
    EXPECT_TRUE(m_pEffect->IsEffectActive());
    m_Hooks.m_bSimulating = false;
    m_pEffect->StopEmitting();
    EXPECT_FALSE(m_pEffect->IsEffectActive());
}

TEST_F(BaseParticleEffectTest, SnapshotReloadsAnOlderFormEffect)
{
    m_pEffect->Load("OldFire");
    EXPECT_EQ(std::string(m_pEffect->GetData().SceneName), "OldFire");
    m_pEffect->SetPosition(3.0f, 4.0f, 0.0f);
    m_pEffect->Activate(true);
    const std::vector<uint8_t> saved = Save();

    BaseParticleEffect* p = QorNewTask<BaseParticleEffect>();
    p->AddRef();
    // This effect is never initialised or given a name: the record supplies both its state and the
    // scene name that PostLoad reloads from.
    EXPECT_EQ(p->LoadData(saved.data()), 641u);
    p->PostLoad();
    ASSERT_NE(p->GetView(), nullptr);
    EXPECT_EQ(RecordingParticles::Get().Count("scene OldFire"), 1u);
    EXPECT_GE(RecordingParticles::Get().Count("OldFire: rebind"), 1u);
    EXPECT_TRUE(static_cast<RecordingParticleView*>(p->GetView())->m_bVisible);
    EXPECT_EQ(static_cast<RecordingParticleView*>(p->GetView())->m_Position.x, 3.0f);
    std::vector<uint8_t> again(641);
    p->SaveData(again.data());
    EXPECT_EQ(again, saved);
    p->Release();
}

// An owner's post-load runs before its effects' own and may clear them (a
// flame that is out hides its effects): the engine effect is cleared, but
// the restored record stays the saved one, or a restart would not replay
// the run that saved it. Once restored, a clear frees the effect again.
TEST_F(BaseParticleEffectTest, ClearWhileRestoringKeepsTheSavedRecord)
{
    m_pEffect->Load("Smoke");
    const std::vector<uint8_t> saved = Save();
    ASSERT_TRUE(m_pEffect->HasFlag(BaseParticleEffect::kFlag_InUse));
    m_pEffect->Clear(true);
    // Shows that a clear normally changes the record; otherwise the equality after PostLoad would
    // prove nothing.
    ASSERT_NE(Save(), saved);

    EXPECT_EQ(m_pEffect->LoadData(saved.data()), 641u);
    // This clear falls between LoadData and PostLoad, the span in which the view is hidden but the
    // record is kept.
    m_pEffect->Clear(true);
    EXPECT_FALSE(View()->m_bVisible);
    m_pEffect->PostLoad();
    EXPECT_EQ(Save(), saved);

    m_pEffect->Clear(true);
    EXPECT_FALSE(m_pEffect->HasFlag(BaseParticleEffect::kFlag_InUse));
}

TEST_F(BaseParticleEffectTest, OverlongNamesAreCut)
{
    const std::string longName(600, 'x');
    // Registered under the full name so that the load finds it, and in the older form because the
    // newer one stores no names.
    RecordingParticles::Get().m_Resources[longName] = RecordingParticleResource{1.0f, true, false};
    AssertCatcher catcher;
    m_pEffect->Load(longName.c_str());
    // One report for each name cut: 600 characters become 63 in one field and 511 in the other.
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_EQ(std::string(m_pEffect->GetData().m_Name), longName.substr(0, 63));
    EXPECT_EQ(std::string(m_pEffect->GetData().SceneName), longName.substr(0, 511));
}

TEST(ParticleRenderBin, ValuesAndRefusal)
{
    const std::vector<std::pair<uint32_t, const char*>> bins = {
        {1, "NORM"}, {2, "SMOP"}, {4, "VELP"}, {8, "PREP"}, {32, "POST"}};
    for (const auto& [u, psz] : bins)
        EXPECT_STREQ(ParticleRenderBin(u), psz);
    // Covers no bit, two valid bits together (1 and 2), the unused 16 between valid values, and 64
    // beyond the last.
    for (uint32_t u : {0u, 3u, 16u, 64u})
    {
        AssertCatcher catcher;
        EXPECT_EQ(ParticleRenderBin(u), nullptr);
        EXPECT_TRUE(catcher.Saw("Invalid 'RenderAs' flags")) << u;
    }
}

TEST_F(BaseParticleEffectTest, TransientsLoadAfreshPerPlay)
{
    TransientParticleEffect* p = QorNewTask<TransientParticleEffect>();
    p->AddRef();
    p->Initialise();
    EXPECT_EQ(p->GetDataSize(), 2u);
    p->Load("Smoke");
    p->Start();
    // Unlike BaseParticleEffect, loading the same name again makes a new view, and the old one is
    // let go: two loads, one live.
    p->Load("Smoke");
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 2u);
    EXPECT_EQ(RecordingParticles::Get().m_uLive, 1u);
    EXPECT_TRUE(p->IsAlive());
    // A failed load does not keep the previous play alive.
    p->Load("Nothing");
    EXPECT_FALSE(p->IsAlive());
    p->Release();
}
} // namespace
