// The background manager: the theme's background built once per theme with
// its toys, the rising water with its activity and drown effect, the
// splashes by barrier and kind, the forwarders' reports, the explosion's
// splash through it, and its 9-byte snapshot.
#include "grubs/World/BackgroundMan.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "BackgroundTestSupport.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseBackground.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/Property.h"
#include "support/AssertCatcher.h"

namespace
{
using BackgroundManTest = BackgroundFixture;


TEST_F(BackgroundManTest, AThemeChangeBuildsOneBackgroundAndLoadsTheThemesToys)
{
    MakeManager();
    BaseBackground* pFirst = m_pMan->GetBackground();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_NE(m_pMan->GetThemeId(), 0u);
    const std::vector<std::string> expected = {"toys shut down", "toys load " + std::to_string(m_pMan->GetThemeId())};
    EXPECT_EQ(g_BackgroundLog, expected);
    // The same theme again changes nothing.
    g_BackgroundLog.clear();
    InLogical([&] { m_pMan->Initialise(); });
    EXPECT_EQ(m_pMan->GetBackground(), pFirst);
    EXPECT_TRUE(g_BackgroundLog.empty());
    // The background's meshes stand where the landscape's middle is.
    const BackgroundMeshRecords::Mesh* pBack = m_Meshes.Find("ThemeBackground");
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->Layers, "MainBack:Background,BackgroundShadow:Shadow");
    EXPECT_FLOAT_EQ(pBack->Pos[0], m_pGround->Land().GetWorldWidth() * 0.5f);
    EXPECT_EQ(pBack->Playing, "Idle");
    ASSERT_NE(m_Meshes.Find("ThemeForeground"), nullptr);
    EXPECT_EQ(m_Meshes.Find("Background_Water")->Layers, "MainBackWater:WaterBack,BackgroundShadow:Shadow");
    EXPECT_EQ(m_Meshes.Uniform("WatershaderscreenSize"), (std::vector<float>{1280.0f, 720.0f, 0.0f, 1.0f}));
}

TEST_F(BackgroundManTest, RaisingTheWaterByTenTakesFortyStepsWhileItsActivityIsBusy)
{
    RecordingParticles::Get().m_Resources["WaterSplash"] = RecordingParticleResource{};
    MakeManager();
    g_Stats.Level = 20.0f;
    g_Stats.Target = 20.0f;
    InLogical([&] { m_pMan->RaiseWater(10.0f); });
    EXPECT_FLOAT_EQ(g_Stats.Target, 30.0f);
    ActivityMan& activities = m_pGround->Activities();
    ASSERT_NE(m_pMan->GetData().RaiseWaterActiveID, BackgroundMan::kInvalidActivityHandle);
    uint32_t uSteps = 0;
    while (activities.IsAnyBusy() && uSteps < 100)
    {
        Step();
        ++uSteps;
        if (uSteps < 40)
        {
            EXPECT_FLOAT_EQ(g_Stats.Level, 20.0f + 0.25f * static_cast<float>(uSteps));
        }
    }
    EXPECT_EQ(uSteps, 40u);
    EXPECT_EQ(g_Stats.Level, 30.0f);
    EXPECT_EQ(m_pMan->GetData().RaiseWaterActiveID, BackgroundMan::kInvalidActivityHandle);
    EXPECT_EQ(m_pMan->GetData().RaiseWaterEffect, -1);
    // The theme's drown effect: made once, turned over, following the level,
    // stopped and discarded when the rise ends.
    RecordingParticles& fx = RecordingParticles::Get();
    EXPECT_EQ(fx.Count("load WaterSplash"), 1u);
    EXPECT_EQ(fx.Count("WaterSplash: stopemitting"), 1u);
    ASSERT_EQ(m_pEffects->GetData().NumDiscarded, 1u);
    const BaseParticleEffect* pDrown =
        m_pEffects->GetEffect(static_cast<int32_t>(m_pEffects->GetData().DiscardList[0]));
    ASSERT_NE(pDrown, nullptr);
    EXPECT_FLOAT_EQ(pDrown->GetData().Orientation[2], 3.14159265f);
    const auto* pView = static_cast<RecordingParticleView*>(pDrown->GetView());
    ASSERT_NE(pView, nullptr);
    EXPECT_FLOAT_EQ(pView->m_Position.x, m_pGround->Land().GetWorldWidth() * 0.5f);
    EXPECT_FLOAT_EQ(pView->m_Position.y, 30.0f);
    EXPECT_EQ(pView->m_uMoves, 41u);
    // Standing water does nothing more.
    const size_t uLog = fx.m_Log.size();
    Step(3);
    EXPECT_EQ(fx.m_Log.size(), uLog);
}

TEST_F(BackgroundManTest, ASecondRiseWhileRisingKeepsOneActivity)
{
    MakeManager();
    InLogical([&] { m_pMan->RaiseWater(1.0f); });
    Step(2);
    InLogical([&] { m_pMan->RaiseWater(1.0f); });
    Step(6);
    EXPECT_EQ(g_Stats.Level, 2.0f);
    // The first rise's activity would otherwise stay busy for ever.
    EXPECT_FALSE(m_pGround->Activities().IsAnyBusy());
}

TEST_F(BackgroundManTest, SplashNamesFollowTheBarrierAndTheKind)
{
    struct Case
    {
        const char* Barrier;
        uint32_t Kind;
        float Z;
        const char* Effect;
    };
    const Case cases[] = {
        {"Water", 0, 0.0f, "SplashFXWaterSmall"},
        {"Water", 0, 1.0f, "SplashFXWaterSmallBackground"},
        {"Water", 1, 1.0f, "SplashFXWaterSmall"},
        {"Lava", 2, 0.0f, "SplashFXLavaLarge"},
        {"Cloud", 3, 0.0f, "BulletHitsCloudFX"},
        {"Lava", 0, -5.0f, "SplashFXLavaSmall"},
    };
    MakeManager();
    g_Stats.Level = 12.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.Barrier) + " " + std::to_string(c.Kind));
        UseThemes(std::string("Themes = { Meadow = { Type = \"Theme\"; Theme = { BarrierType = \"") + c.Barrier +
                  "\"; } } }");
        RecordingParticles::Get().m_Resources[c.Effect] = RecordingParticleResource{};
        const uint32_t uBefore = m_pEffects->GetNumTransients();
        const std::string load = std::string("load ") + c.Effect;
        const size_t uLoads = RecordingParticles::Get().Count(load);
        const float aPos[3] = {40.0f, 3.0f, c.Z};
        m_pMan->PlaySplash(c.Kind, aPos);
        ASSERT_EQ(m_pEffects->GetNumTransients(), uBefore + 1);
        EXPECT_EQ(RecordingParticles::Get().Count(load), uLoads + 1);
        // The splash stands on the water, whatever the point's height.
        const auto* pView = static_cast<RecordingParticleView*>(m_pEffects->GetTransient(uBefore)->GetView());
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(pView->m_Position.x, 40.0f);
        EXPECT_EQ(pView->m_Position.y, 12.5f);
        EXPECT_EQ(pView->m_Position.z, c.Z);
    }
    AssertCatcher catcher;
    const uint32_t uBefore = m_pEffects->GetNumTransients();
    const float aPos[3] = {0.0f, 0.0f, 0.0f};
    m_pMan->PlaySplash(4, aPos);
    EXPECT_TRUE(catcher.Saw("unknown splash size!"));
    EXPECT_EQ(m_pEffects->GetNumTransients(), uBefore);
}

TEST_F(BackgroundManTest, AnExplosionUnderTheWaterLevelSplashesThroughTheBackground)
{
    MakeManager();
    g_Stats.Level = 500.0f;
    ExplosionMan::ResetHooks();
    ExplosionManHooks& hooks = ExplosionMan::GetHooks();
    hooks.GetWaterLevel = [](float* p) {
        *p = g_Stats.Level;
        return true;
    };
    hooks.PlaySound = [](const char*, float, float, const char*, float) {};
    hooks.PlayDebrisSound = [](float, float, float) {};
    RecordingParticles::Get().m_Resources["SplashFXWaterLarge"] = RecordingParticleResource{};
    hooks.PlaySplash(2, 10.0f, 500.0f, 0.0f);
    ExplosionMan::ResetHooks();
    ASSERT_EQ(m_pEffects->GetNumTransients(), 1u);
    const auto* pView = static_cast<RecordingParticleView*>(m_pEffects->GetTransient(0)->GetView());
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(RecordingParticles::Get().Count("load SplashFXWaterLarge"), 1u);
    EXPECT_EQ(pView->m_Position.x, 10.0f);
    EXPECT_EQ(pView->m_Position.y, 500.5f);
}

TEST_F(BackgroundManTest, EventsAndSuddenDeathRefreshTheirToysAndForwardersReportAMissingMesh)
{
    MakeManager();
    g_BackgroundLog.clear();
    m_pMan->OnEvent(3);
    m_pMan->OnEvent(4);
    m_pMan->OnEvent(0);
    EXPECT_EQ(g_BackgroundLog, (std::vector<std::string>{"toys refresh SuddenDeath", "toys refresh Explosion"}));
    EXPECT_EQ(m_pMan->GetBackground()->GetData().SuddenDeath, 1);
    {
        AssertCatcher catcher;
        m_pMan->OnEvent(5);
        EXPECT_TRUE(catcher.Saw("No Event of this type catered for"));
    }
    EXPECT_EQ(m_pMan->FindAnim("Idle", false), 0);
    {
        AssertCatcher catcher;
        EXPECT_EQ(m_pMan->AttachMesh("Hook", nullptr, false), E_FAIL);
        EXPECT_TRUE(catcher.Saw("No mesh supplied"));
    }
    // A mesh entity hangs under the background mesh's node.
    RecordingMeshes::Get().Add("Lamp", RecordingMeshResource{});
    QorPtr<BaseMesh> pLamp = static_cast<BaseMesh*>(BaseMesh::c_class.GetCreateFunction()());
    pLamp->SetResourceName("Lamp");
    pLamp->CreateInstance("Main:Landscape");
    EXPECT_EQ(m_pMan->AttachMesh("Hook", pLamp.Get(), false), S_OK);
    EXPECT_EQ(RecordingMeshes::Get().Find("ThemeBackground: attach"),
              std::vector<std::string>{"ThemeBackground: attach Lamp Hook"});
    // Lit meshes take the manager's scene light; unlit ones do not.
    RecordingMeshResource lit;
    lit.bLit = true;
    RecordingMeshes::Get().Add("Lantern", lit);
    QorPtr<BaseMesh> pLantern = static_cast<BaseMesh*>(BaseMesh::c_class.GetCreateFunction()());
    pLantern->SetResourceName("Lantern");
    pLantern->CreateInstance("Main:Landscape");
    EXPECT_EQ(RecordingMeshes::Get().Find("Lantern: light").size(), 1u);
    EXPECT_TRUE(RecordingMeshes::Get().Find("Lamp: light").empty());
    QorPtr<BaseParticleEffect> pEffect =
        static_cast<BaseParticleEffect*>(BaseParticleEffect::c_class.GetCreateFunction()());
    // No second background mesh in the game's backgrounds.
    AssertCatcher catcher;
    EXPECT_EQ(m_pMan->FindAnim("Idle", true), -1);
    EXPECT_EQ(m_pMan->AttachEffect("Hook", pEffect.Get(), true), E_FAIL);
    EXPECT_EQ(catcher.Count(), 2u);
    EXPECT_TRUE(catcher.Saw("No background"));
}

TEST_F(BackgroundManTest, TheSnapshotIsNineBytes)
{
    MakeManager();
    EXPECT_EQ(m_pMan->GetDataSize(), 9u);
    InLogical([&] { m_pMan->RaiseWater(5.0f); });
    const int32_t nActivity = m_pMan->GetData().RaiseWaterActiveID;
    Step();
    std::vector<uint8_t> image(9, 0xEE);
    EXPECT_EQ(m_pMan->SaveData(image.data()), 9u);
    EXPECT_EQ(image[8], 0);
    int32_t aSaved[2];
    std::memcpy(aSaved, image.data(), 8);
    // The drown effect's id: the first of the effects manager's pool.
    EXPECT_EQ(aSaved[0], 0);
    EXPECT_EQ(aSaved[1], nActivity);
    Step(30);
    EXPECT_EQ(m_pMan->LoadData(image.data()), 9u);
    EXPECT_EQ(m_pMan->GetData().RaiseWaterEffect, 0);
    EXPECT_EQ(m_pMan->GetData().RaiseWaterActiveID, nActivity);
}

TEST_F(BackgroundManTest, TheExplosionManagersRecordIsRegisteredForTheComputerPlayer)
{
    ExplosionMan* pExplosions = static_cast<ExplosionMan*>(ExplosionMan::c_class.GetCreateFunction()());
    pExplosions->AddRef();
    Property::SetMode(Property::kMode_Simulation);
    pExplosions->RegisterProperties();
    const auto* pRecord = reinterpret_cast<const uint8_t*>(&pExplosions->GetData());
    EXPECT_TRUE(Property::IsRegistered(pRecord));
    EXPECT_TRUE(Property::IsRegistered(pRecord + sizeof(ExplosionMan::Data) - 1));
    EXPECT_FALSE(Property::IsRegistered(pRecord + sizeof(ExplosionMan::Data)));
    Property::SetMode(Property::kMode_Outside);
    pExplosions->Release();
}
} // namespace
