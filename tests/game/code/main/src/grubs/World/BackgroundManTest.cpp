// The background manager: the theme's background built once per theme with
// its toys, the rising water with its activity and drown effect, the
// splashes by barrier and kind, the forwarders' reports, the explosion's
// splash through it, its 9-byte snapshot, and the shadow-map camera group
// on the landscape's layer aiming the shadow manager's light cameras.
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
#include "grubs/World/ShadowMan.h"
#include "grubs/framework/Property.h"
#include "qorhelp/IXCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XCamera.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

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

// A rise's activity ends whenever the level stands at the target, however
// it got there: a rise of nothing, or a level set from outside. Otherwise
// the activity stays busy and every later turn waits for it.
TEST_F(BackgroundManTest, ARiseOfNothingOrALevelReachedFromOutsideEndsTheActivity)
{
    MakeManager();
    for (const bool bFromOutside : {false, true})
    {
        SCOPED_TRACE(bFromOutside ? "the level set from outside" : "a rise of nothing");
        g_Stats.Level = 5.0f;
        g_Stats.Target = 5.0f;
        AssertCatcher catcher;
        InLogical([&] { m_pMan->RaiseWater(bFromOutside ? 10.0f : 0.0f); });
        ASSERT_TRUE(m_pGround->Activities().IsAnyBusy());
        if (bFromOutside)
        {
            Step();
            g_Stats.Level = g_Stats.Target;
        }
        Step();
        EXPECT_FALSE(m_pGround->Activities().IsAnyBusy());
        EXPECT_EQ(m_pMan->GetData().RaiseWaterActiveID, BackgroundMan::kInvalidActivityHandle);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
    }
    // The cameras look at a busy activity's owner: the manager has nothing
    // to show them, and says so instead of failing the question.
    AssertCatcher catcher;
    TrackableValue value;
    EXPECT_FALSE(value.Peek(m_pMan->GetHandle(), PropertyCode::Pos2));
    EXPECT_TRUE(value.IsNoComment());
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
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
        {"Water", 0, 0.0f, "SplashFXWaterSmall"}, {"Water", 0, 1.0f, "SplashFXWaterSmallBackground"},
        {"Water", 1, 1.0f, "SplashFXWaterSmall"}, {"Lava", 2, 0.0f, "SplashFXLavaLarge"},
        {"Cloud", 3, 0.0f, "BulletHitsCloudFX"},  {"Lava", 0, -5.0f, "SplashFXLavaSmall"},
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

// A render manager with a scene script of the test's own (no GL) and a
// shadow manager over two light cameras of the test's.
class BackgroundShadowMapTest : public BackgroundFixture
{
protected:
    static IXCamera* NewCamera()
    {
        IXCamera* p = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&p));
        return p;
    }
    static SceneScript* NewScript()
    {
        SceneScript* pScript = new SceneScript(640, 480);
        pScript->AddRef();
        EXPECT_EQ(pScript->Parse("Define Pass 'Main' Using Canvas None { 'Landscape' }\n"
                                 "Define Pass 'MainBack' Using Canvas None { 'Background' }\n"),
                  S_OK);
        return pScript;
    }

    void SetUp() override
    {
        BackgroundFixture::SetUp();
        if (m_bSkip)
            return;
        XActionClass::InitialiseActionSystem();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &m_pRenderer);
        ASSERT_NE(m_pRenderer, nullptr);
        m_pScript = NewScript();
        m_pRenderer->SetSceneScript(m_pScript);
        m_pForeground = NewCamera();
        m_pBackground = NewCamera();
        for (IXCamera* p : {m_pForeground, m_pBackground})
            p->SetFrustum({-1000.0f, 1000.0f, -1000.0f, 1000.0f, 100.0f, 4000.0f, 1});
        ShadowMan::SetLightCameras(m_pForeground, m_pBackground);
        m_pShadows = QorNewTask<ShadowMan>();
        m_pShadows->AddRef();
        // The view camera of both layers looks at the landscape's middle.
        m_pView = NewCamera();
        m_pView->SetFrustum({-0.4f, 0.4f, -0.3f, 0.3f, 30.0f, 4200.0f, 0});
        m_pView->SetPosition(m_pGround->Land().GetWorldWidth() * 0.5f, 400.0f, 1500.0f);
        m_pView->SetTarget(m_pGround->Land().GetWorldWidth() * 0.5f, 400.0f, 0.0f);
        m_pRenderer->SetLayerCamera("Main:Landscape,MainBack:Background", m_pView);
    }

    void TearDown() override
    {
        BackgroundFixture::TearDown();
        if (m_bSkip)
            return;
        m_pShadows->Release();
        ShadowMan::SetLightCameras(nullptr, nullptr);
        for (IXCamera* p : {m_pForeground, m_pBackground, m_pView})
            p->Release();
        m_pRenderer->SetSceneScript(nullptr);
        m_pScript->Release();
        m_pRenderer->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    }

    XInteriorNode* Scene(SceneScript* pScript, const char* pszLayer) { return pScript->FindLayer(pszLayer)->GetNode(); }
    static std::vector<float> Translation(const XMatrix4f& m) { return {m.m41, m.m42, m.m43}; }

    IXRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCamera* m_pForeground = nullptr;
    IXCamera* m_pBackground = nullptr;
    IXCamera* m_pView = nullptr;
    ShadowMan* m_pShadows = nullptr;
};

TEST_F(BackgroundShadowMapTest, TheGroupOnTheLandscapeLayerAimsTheLightCamerasUntilShutdown)
{
    MakeManager();
    XGroup* pGroup = m_pMan->GetShadowMapGroup();
    ASSERT_NE(pGroup, nullptr);
    // The group on the landscape's layer, by its name, holding the scene
    // camera; the shadow manager aims by it.
    XInteriorNode* pLayer = Scene(m_pScript, "Main:Landscape");
    ASSERT_EQ(pLayer->GetChildCount(), 1u);
    EXPECT_EQ(pLayer->GetChild(0), pGroup);
    EXPECT_STREQ(pGroup->GetName(), "shadowMapGrp");
    ASSERT_EQ(pGroup->GetChildCount(), 1u);
    EXPECT_NE(QorDynamicCast<XSceneCamera>(pGroup->GetChild(0)), nullptr);
    EXPECT_EQ(ShadowMan::GetCameraGroup(), pGroup);
    EXPECT_EQ(m_pShadows->GetPrimaryViewCamera(), m_pView);
    EXPECT_EQ(m_pShadows->GetSecondaryViewCamera(), m_pView);

    // A frame: both light cameras stand where Background.txt puts the
    // group and look down its line of sight through the origin; the light
    // direction is that line.
    m_pShadows->GraphicalUpdate(0);
    for (IXCamera* pLight : {m_pForeground, m_pBackground})
    {
        const std::vector<float> at = Translation(pLight->GetCameraMatrix());
        EXPECT_NEAR(at[0], 0.0f, 1e-2f);
        EXPECT_NEAR(at[1], 4800.0f, 1e-1f);
        EXPECT_NEAR(at[2], 4800.0f, 1e-1f);
        const std::vector<float> origin = Translation(pLight->GetViewMatrix());
        EXPECT_NEAR(origin[0], 0.0f, 5.0f);
        EXPECT_NEAR(origin[1], 0.0f, 5.0f);
        EXPECT_NEAR(origin[2], -4800.0f * std::sqrt(2.0f), 5.0f);
        // The fit made the projection orthographic around the box.
        EXPECT_EQ(pLight->GetFrustum().bOrthographic, 1);
    }
    EXPECT_NEAR(m_pShadows->GetLightDirection()[1], -std::sin(0.785f), 2e-3f);
    EXPECT_NEAR(m_pShadows->GetLightDirection()[2], -std::cos(0.785f), 2e-3f);

    // Moving the group moves both light cameras at the next frame.
    XMatrix* pCore = QorDynamicCast<XMatrix>(pGroup->GetCore());
    ASSERT_NE(pCore, nullptr);
    pCore->m_Matrix.m41 += 250.0f;
    pCore->m_Matrix.m42 -= 100.0f;
    m_pShadows->GraphicalUpdate(0);
    for (IXCamera* pLight : {m_pForeground, m_pBackground})
    {
        EXPECT_NEAR(Translation(pLight->GetCameraMatrix())[0], 250.0f, 1e-2f);
        EXPECT_NEAR(Translation(pLight->GetCameraMatrix())[1], 4700.0f, 1e-1f);
    }
    // A group that stays put leaves another aim alone.
    m_pForeground->SetPosition(1.0f, 2.0f, 3.0f);
    m_pForeground->SetTarget(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(ShadowMan::FeedFromCameraGroup());
    m_pShadows->GraphicalUpdate(0);
    EXPECT_NEAR(Translation(m_pForeground->GetCameraMatrix())[0], 1.0f, 1e-4f);

    // The background's shadow box is the one both light cameras fit to:
    // a shallower box gives a shallower fitted depth range.
    const float cx = m_pGround->Land().GetWorldWidth() * 0.5f;
    for (ShadowBox* pBox : {&m_pShadows->GetPrimaryBox(), &m_pShadows->GetSecondaryBox()})
    {
        EXPECT_EQ(std::vector<float>(pBox->afMin, pBox->afMin + 3),
                  (std::vector<float>{cx - 3355.0f, -406.0f, -2000.0f}));
        EXPECT_EQ(std::vector<float>(pBox->afMax, pBox->afMax + 3),
                  (std::vector<float>{cx + 3355.0f, 2803.0f, 100.0f}));
    }
    const XCameraFrustum whole = m_pBackground->GetFrustum();
    m_pShadows->GetSecondaryBox().afMin[2] = -500.0f;
    m_pShadows->GraphicalUpdate(0);
    const XCameraFrustum shallow = m_pBackground->GetFrustum();
    EXPECT_LT(shallow.fFar - shallow.fNear, whole.fFar - whole.fNear);

    // A new scene script: the group moves to its landscape layer.
    SceneScript* pSecond = NewScript();
    m_pRenderer->SetSceneScript(pSecond);
    m_pMan->GetBackground()->UpdateScreenSize();
    EXPECT_EQ(pLayer->GetChildCount(), 0u);
    ASSERT_EQ(Scene(pSecond, "Main:Landscape")->GetChildCount(), 1u);
    EXPECT_EQ(Scene(pSecond, "Main:Landscape")->GetChild(0), pGroup);

    // Shutdown lets go of the group: off the layer, out of the shadow
    // manager, and ours is the last reference.
    pGroup->AddRef();
    ReleaseManager();
    EXPECT_EQ(Scene(pSecond, "Main:Landscape")->GetChildCount(), 0u);
    EXPECT_EQ(ShadowMan::GetCameraGroup(), nullptr);
    EXPECT_FALSE(ShadowMan::FeedFromCameraGroup());
    EXPECT_EQ(pGroup->Release(), 0u);
    m_pRenderer->SetSceneScript(m_pScript);
    pSecond->Release();
}
} // namespace
