// The background entity: wind items chosen from the theme's resources,
// spawned into lanes and sinking without wind, the light from a locator or
// from the generated Background.txt, the cavern borders, the water waves,
// the 65-byte snapshot and two runs ending in equal state.
#include "grubs/World/BaseBackground.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "BackgroundTestSupport.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/XMultiStorage.h"
#include "xbase/crc.h"
#include "xs/XS_Core.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"

namespace
{
class BaseBackgroundTest : public BackgroundFixture
{
protected:
    BaseBackground& Background() { return *m_pMan->GetBackground(); }
    // The lowest used item's index, -1 when none is in use.
    int32_t FirstUsed()
    {
        for (uint32_t i = 0; i < Background().GetNumWindItems(); ++i)
            if (Background().GetData().WindInUse[i])
                return static_cast<int32_t>(i);
        return -1;
    }
    // Steps until an item is in use (at most a minute of game time). Every
    // spawn time passed with wind moves the lane two to five lanes on.
    int32_t StepUntilSpawned()
    {
        for (uint32_t i = 0; i < 1820 && FirstUsed() < 0; ++i)
        {
            const uint32_t uLane = Background().GetData().WindLane;
            const uint32_t uNext = Background().GetData().NextWindSpawn;
            const bool bStarted = Background().GetData().WindStarted != 0;
            Step();
            if (bStarted && uNext != Background().GetData().NextWindSpawn && g_Stats.Wind != 0.0f)
            {
                const uint32_t uMove = (Background().GetData().WindLane + 8 - uLane) % 8;
                EXPECT_GE(uMove, 2u);
                EXPECT_LE(uMove, 5u);
                ++m_uSpawnTimes;
            }
        }
        return FirstUsed();
    }
    uint32_t m_uSpawnTimes = 0;
};

TEST_F(BaseBackgroundTest, WindItemsComeFromTheThemesResources)
{
    struct Case
    {
        std::vector<std::string> Resources;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {{}, {}},
        // Fewer resources than items: the names repeat in order.
        {{"WindItem1", "WindItem2"}, {"WindItem1", "WindItem2", "WindItem1"}},
        {{"WindItem2", "WindItem7", "WindItem20"}, {"WindItem2", "WindItem7", "WindItem20"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Resources.size());
        TearDown();
        SetUp();
        for (const std::string& r : c.Resources)
            m_Meshes.Resources.insert(r);
        MakeManager();
        // The generated theme asks for three.
        EXPECT_EQ(Background().GetMaxWindParticles(), 3u);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < Background().GetNumWindItems(); ++i)
        {
            names.push_back(Background().GetWindItemName(i));
            const BackgroundMeshRecords::Mesh& m = m_Meshes.Meshes.at(Background().GetWindItemMesh(i));
            EXPECT_EQ(m.Layers, "PostProcess:WindEffects,ForegroundShadow:Shadow");
            EXPECT_TRUE(m.Suspended);
            EXPECT_EQ(m.Pos[0], -999.0f);
        }
        EXPECT_EQ(names, c.Expected);
    }
}

// Taken down with the tree above it (as leaving a match does), the
// background finds its meshes already let go by the task manager: it
// unloads them without asking the tree to remove them again.
TEST_F(BaseBackgroundTest, TakenDownWithTheTreeItLetsGoOfItsMeshesWithoutAReport)
{
    for (const char* psz : {"ThemeBackground", "ThemeForeground", "Background_Water", "WindItem1"})
        m_Meshes.Resources.insert(psz);
    MakeManager();
    ASSERT_NE(Background().GetFirstChild(), nullptr);
    AssertCatcher catcher;
    m_pTaskMan->RemoveChildren(m_pMan);
    for (const std::string& r : catcher.Reports())
        ADD_FAILURE() << r;
    EXPECT_EQ(m_pMan->GetFirstChild(), nullptr);
}

TEST_F(BaseBackgroundTest, MoreResourcesThanItemsAreAShuffledPickOfDistinctNames)
{
    for (int i = 1; i <= 20; ++i)
        m_Meshes.Resources.insert("WindItem" + std::to_string(i));
    MakeManager();
    ASSERT_EQ(Background().GetNumWindItems(), 3u);
    std::set<std::string> names;
    for (uint32_t i = 0; i < 3; ++i)
        names.insert(Background().GetWindItemName(i));
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(BaseBackgroundTest, SpawnedItemsTakeTheirLanesHeightsAndDepths)
{
    m_Meshes.Resources.insert("WindItem1");
    MakeManager();
    g_Stats.Wind = 2.0f;
    const float h = m_pGround->Land().GetWorldHeight();
    const float fBand = (0.95f * h - 0.15f * h) / 8.0f;
    for (int n = 0; n < 6; ++n)
    {
        const int32_t i = StepUntilSpawned();
        ASSERT_GE(i, 0);
        const uint32_t uLane = Background().GetData().WindLane;
        const BackgroundMeshRecords::Mesh& m =
            m_Meshes.Meshes.at(Background().GetWindItemMesh(static_cast<uint32_t>(i)));
        // Placed at the left edge this step, then moved once by the wind.
        const float* p = Background().GetWindItemPosition(static_cast<uint32_t>(i));
        EXPECT_NEAR(p[0], -300.0f + Background().GetWindVelocity(), 1e-3f);
        const float y0 = p[1] - Background().GetDriftY();
        EXPECT_GE(y0, 0.15f * h + static_cast<float>(uLane) * fBand - 1e-3f);
        EXPECT_LE(y0, 0.15f * h + static_cast<float>(uLane + 1) * fBand + 1e-3f);
        EXPECT_TRUE(p[2] == 100.0f || p[2] == 270.0f || p[2] == 500.0f) << p[2];
        EXPECT_FALSE(m.Suspended);
        EXPECT_TRUE(m.Visible);
        EXPECT_EQ(m.Playing, "Base");
        EXPECT_EQ(m.Pos[0], p[0]);
        // Speed factor and tilt from the wind velocity.
        const float v = Background().GetWindVelocity();
        const float k = std::min(std::max(std::fabs(v) / 5.5f, 0.3f), 1.0f);
        EXPECT_FLOAT_EQ(m.Speed, k);
        EXPECT_FLOAT_EQ(m.Rotation, -k * 0.785398163f);
        EXPECT_FALSE(m.Flag);
        // Free it again for the next round.
        while (FirstUsed() >= 0)
            Step();
    }
    EXPECT_GE(m_uSpawnTimes, 6u);
}

TEST_F(BaseBackgroundTest, WithoutWindNothingSpawnsAndItemsSinkUntilTheyLeave)
{
    m_Meshes.Resources.insert("WindItem1");
    MakeManager();
    g_Stats.Wind = 1.0f;
    const int32_t i = StepUntilSpawned();
    ASSERT_GE(i, 0);
    g_Stats.Wind = 0.0f;
    float fLastY = Background().GetWindItemPosition(static_cast<uint32_t>(i))[1];
    uint32_t uSteps = 0;
    while (Background().GetData().WindInUse[i] && uSteps < 5000)
    {
        Step();
        ++uSteps;
        if (!Background().GetData().WindInUse[i])
            break;
        const float y = Background().GetWindItemPosition(static_cast<uint32_t>(i))[1];
        EXPECT_LT(y, fLastY);
        fLastY = y;
    }
    // The drift tends to -0.02 * 0.97 / 0.03 per step.
    EXPECT_NEAR(Background().GetDriftY(), -0.6467f, 0.01f);
    EXPECT_LT(fLastY - Background().GetDriftY() * 2.0f, -90.0f);
    const BackgroundMeshRecords::Mesh m = m_Meshes.Meshes.at(Background().GetWindItemMesh(static_cast<uint32_t>(i)));
    EXPECT_FALSE(m.Visible);
    EXPECT_TRUE(m.Suspended);
    EXPECT_TRUE(m.Playing.empty());
    // Still no wind: a minute of game time spawns nothing.
    Step(1820);
    EXPECT_EQ(FirstUsed(), -1);
}

TEST_F(BaseBackgroundTest, ASpawnTimeWithEveryItemInTheSkySpawnsNothing)
{
    m_Meshes.Resources.insert("WindItem1");
    MakeManager();
    // A breath of wind: the items cross the sky slower than they spawn.
    g_Stats.Wind = 0.01f;
    AssertCatcher catcher;
    Step(1500);
    uint32_t uUsed = 0;
    for (uint32_t i = 0; i < Background().GetNumWindItems(); ++i)
        uUsed += Background().GetData().WindInUse[i];
    EXPECT_EQ(uUsed, 3u);
    EXPECT_EQ(catcher.Count(), 0u);
    // Later spawn times found no free item and left the three alone.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_GT(Background().GetWindItemPosition(i)[0], -300.0f);
}

TEST_F(BaseBackgroundTest, TheLightComesFromTheLocatorOrFromBackgroundTxt)
{
    // The shadow-map camera's transform: its group's matrix core.
    auto ShadowCamera = [this]() -> XMatrix43f {
        XGroup* pGroup = m_pMan->GetShadowMapGroup();
        const XMatrix* pCore = pGroup ? QorDynamicCast<XMatrix>(pGroup->GetCore()) : nullptr;
        return pCore ? pCore->m_Matrix : XMatrix43f{};
    };
    // Background.txt of the generated root: high above and in front,
    // turned -0.785 about x, so the camera's line of sight (its negative z
    // axis) runs down at 45 degrees towards the origin.
    MakeManager();
    BackgroundMan::Light& rLight = m_pMan->GetLight();
    const XMatrix43f m = ShadowCamera();
    EXPECT_EQ(std::vector<float>({m.m41, m.m42, m.m43}), (std::vector<float>{0.0f, 4800.0f, 4800.0f}));
    EXPECT_NEAR(-m.m31, 0.0f, 1e-6f);
    EXPECT_NEAR(-m.m32, -std::sin(0.785f), 2e-3f);
    EXPECT_NEAR(-m.m33, -std::cos(0.785f), 2e-3f);
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_FLOAT_EQ(rLight.Colours[0][0], 1.1f);
    EXPECT_FLOAT_EQ(rLight.Colours[0][1], 0.95f * 1.1f);
    EXPECT_FLOAT_EQ(rLight.Colours[0][2], 0.9f * 1.1f);
    // The half-grey third colour stays; the scene light takes all three.
    EXPECT_FLOAT_EQ(rLight.Colours[2][0], 0.5f);
    const XDirectionalLight* pScene = m_pMan->GetSceneLight();
    ASSERT_NE(pScene, nullptr);
    EXPECT_FLOAT_EQ(pScene->m_DiffuseColor.g, 0.95f * 1.1f);
    EXPECT_FLOAT_EQ(pScene->m_SpecularColor.r, 1.0f);
    EXPECT_FLOAT_EQ(pScene->m_AmbientColor.b, 0.5f);

    // A background mesh with a light locator.
    TearDown();
    SetUp();
    // (The recording locators are unturned: the direction is the z axis.)
    m_Meshes.AddLocator("ThemeBackground", "LightLocator", XVector3f{10.0f, 20.0f, 30.0f});
    MakeManager();
    BackgroundMan::Light& rLocated = m_pMan->GetLight();
    const XMatrix43f l = ShadowCamera();
    EXPECT_EQ(std::vector<float>({l.m41, l.m42, l.m43}), (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(std::vector<float>({l.m31, l.m32, l.m33}), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(rLocated.Colours[0][0], 1.1f);
}

TEST_F(BaseBackgroundTest, CavernLevelsGetTheirBorderAvatars)
{
    BackgroundMan::GetHooks().IsCavern = [] { return true; };
    MakeManager();
    const float w = m_pGround->Land().GetWorldWidth(), h = m_pGround->Land().GetWorldHeight();
    const float aExpected[3][4] = {
        {-44.0f, h / 2, 50.0f, h}, {0.0f, h + 44.0f, w, 50.0f}, {w + 44.0f, h / 2, 50.0f, h}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const AvatarHandle& rBorder = Background().GetData().CavernBorders[i];
        ASSERT_TRUE(rBorder.IsValid());
        EXPECT_EQ(rBorder.GetPosition().x, aExpected[i][0]);
        EXPECT_EQ(rBorder.GetPosition().y, aExpected[i][1]);
        const PhysicsAvatar& a = rBorder.GetAvatar();
        EXPECT_EQ(a.m_eShape, static_cast<uint32_t>(kAS_Box));
        EXPECT_EQ(a.m_fElasticity, 1.0f);
        EXPECT_TRUE(rBorder.IsEnabled());
        EXPECT_TRUE(rBorder.TestFlags(kAF_Flag2));
    }
    // Classified by their tags: a grub meets each border as its own kind.
    const uint32_t uGrub = Postmaster_GetSensorId("GrubSensor");
    const AvatarHandle* pBorders = Background().GetData().CavernBorders;
    const uint32_t aKinds[3] = {pBorders[0].GetCategory(uGrub), pBorders[1].GetCategory(uGrub),
                                pBorders[2].GetCategory(uGrub)};
    EXPECT_NE(aKinds[0], 0u);
    EXPECT_NE(aKinds[0], aKinds[1]);
    EXPECT_NE(aKinds[0], aKinds[2]);
    EXPECT_NE(aKinds[1], aKinds[2]);
    const BackgroundMeshRecords::Mesh* pCavern = m_Meshes.Find("Cavern");
    ASSERT_NE(pCavern, nullptr);
    EXPECT_EQ(pCavern->Scale[0], 0.995f);
    // Not a cavern: no borders.
    TearDown();
    SetUp();
    MakeManager();
    EXPECT_FALSE(Background().GetData().CavernBorders[0].IsValid());
    EXPECT_EQ(m_Meshes.Find("Cavern"), nullptr);
}

TEST_F(BaseBackgroundTest, TheWaterMeshesFollowTheLevelAndTheWavesWrap)
{
    MakeManager();
    g_Stats.Level = 40.0f;
    g_Stats.Target = 40.0f;
    Step();
    EXPECT_EQ(m_Meshes.Find("ThemeBackground")->Pos[1], 40.0f);
    EXPECT_EQ(m_Meshes.Find("Background_Water")->Pos[1], 40.0f);
    EXPECT_EQ(m_Meshes.Uniform("ReflectuvsWaterYOffset").at(0), 60.0f);
    // The first frame takes the phases below 0: they wrap to 2 pi.
    Background().GraphicalUpdate(0);
    EXPECT_FLOAT_EQ(Background().GetWaveInfoX()[1], 6.28318530717959f);
    EXPECT_FLOAT_EQ(Background().GetWaveInfoZ()[3], 6.28318530717959f);
    Background().GraphicalUpdate(0);
    EXPECT_FLOAT_EQ(Background().GetWaveInfoX()[1], 6.28318530717959f - 0.15f);
    EXPECT_EQ(m_Meshes.Uniform("WatershaderwaveinfoX").at(0), 0.1f);
    EXPECT_EQ(m_Meshes.Uniform("WatershaderwaveinfoZ").at(2), 0.23f);
}

TEST_F(BaseBackgroundTest, VisibilityAndTheSnapshotOfSixtyFiveBytes)
{
    m_Meshes.Resources.insert("WindItem1");
    MakeManager();
    EXPECT_EQ(Background().GetDataSize(), 65u);
    g_Stats.Wind = 3.0f;
    ASSERT_GE(StepUntilSpawned(), 0);
    Background().SetForegroundVisible(false);
    Background().OnEvent(3);
    EXPECT_FALSE(m_Meshes.Find("ThemeForeground")->Visible);
    g_BackgroundLog.clear();
    Background().SetSecondVisible(false);
    EXPECT_EQ(g_BackgroundLog, std::vector<std::string>{"toys hide foreground"});

    std::vector<uint8_t> image(65, 0xEE);
    EXPECT_EQ(Background().SaveData(image.data()), 65u);
    BaseBackground::Data saved;
    std::memcpy(static_cast<void*>(&saved), image.data(), 64);
    EXPECT_EQ(saved.BackgroundShown, 1);
    EXPECT_EQ(saved.ForegroundShown, 0);
    EXPECT_EQ(saved.SuddenDeath, 1);
    EXPECT_EQ(saved.WindInUse[0], 1);
    EXPECT_EQ(saved.NextWindSpawn, Background().GetData().NextWindSpawn);
    EXPECT_EQ(image[64], 0);
    // Hiding the background stops the wind items moving.
    Background().SetVisible(false);
    EXPECT_FALSE(m_Meshes.Find("ThemeBackground")->Visible);
    const float x = Background().GetWindItemPosition(0)[0];
    Step();
    EXPECT_EQ(Background().GetWindItemPosition(0)[0], x);
    // Back to the saved image; the item's place comes from its mesh, as its
    // own snapshot restored it.
    EXPECT_EQ(Background().LoadData(image.data()), 65u);
    Background().GetMeshes().SetPosition(Background().GetWindItemMesh(0), 12.0f, 0.0f, 0.0f);
    Background().PostLoad();
    EXPECT_TRUE(Background().IsVisible());
    EXPECT_EQ(std::memcmp(&Background().GetData(), image.data(), 64), 0);
    EXPECT_EQ(Background().GetWindItemPosition(0)[0], 12.0f);
}

// The ambient sounds over the audio layer without a device: the theme's
// track, the positional elements the project knows, the intro track.
class BackgroundSoundTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        Script::Datum::Init();
        m_Dir.Write("scripts/Scripts/Background.txt",
                    "Background = { LightPositionX = 1; LightPositionY = 2; LightPositionZ = 3;\n"
                    "LightDirectionX = 0; LightDirectionY = -1; LightDirectionZ = 0; }\n");
        m_pMulti->AddRoot("scripts", "./scripts", nullptr);
        m_pThemeGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pThemeGroups->AddRef();
        ThemeMan::Reset();
        ThemeMan::SetLandscapeSeam(&m_World);
        const std::string text =
            "Themes = { Meadow = { Type = \"Theme\"; Theme = {\n"
            "FrontendResource = \"fe\"; MappedPath = \"map\"; Title = \"title\";\n"
            "AmbientTrack = \"Fendle/Ambience/Meadow\"; IntroTrack = \"Fendle/Ambience/Intro\"; } } }";
        Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "Themes.txt");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
        pRoot->Release();
        StartSound();
        m_pRes->LoadGroup("Fendle/Ambience", SoundResourceMan::kMode_Game);
        m_pGround = std::make_unique<PhysicsGround>();
        BackgroundMan::ResetHooks();
        // No mesh resources: the background's meshes are all missing.
        RecordingMeshes::Get().Clear();
        BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
    }
    void TearDown() override
    {
        BaseMesh::SetViewFactory(nullptr);
        m_pGround.reset();
        ThemeMan::SetLandscapeSeam(nullptr);
        ThemeMan::Reset();
        m_pThemeGroups->Release();
        Script::Datum::Term();
        AudioWorldFixture::TearDown();
    }
    ThemeWorld m_World;
    ResourceGroupMan* m_pThemeGroups = nullptr;
    std::unique_ptr<PhysicsGround> m_pGround;
};

TEST_F(BackgroundSoundTest, AmbientElementsPlayWhereTheProjectHasThemAndShutdownStopsThem)
{
    BackgroundMan* pMan = static_cast<BackgroundMan*>(BackgroundMan::c_class.GetCreateFunction()());
    pMan->AddRef();
    AssertCatcher catcher;
    InLogical([&] { pMan->Initialise(); });
    BaseBackground& b = *pMan->GetBackground();
    b.StartAmbientSound();
    b.StartIntroTrack();
    EXPECT_EQ(Playing("Fendle/Ambience/Meadow"), 1u);
    EXPECT_EQ(Playing("Fendle/Ambience/MeadowElement_01"), 1u);
    EXPECT_EQ(Playing("Fendle/Ambience/MeadowElement_03"), 1u);
    EXPECT_EQ(Playing("Fendle/Ambience/Intro"), 1u);
    float aPos[3] = {};
    ASSERT_TRUE(PlayingPosition("Fendle/Ambience/MeadowElement_03", aPos));
    EXPECT_FLOAT_EQ(aPos[0], m_pGround->Land().GetWorldWidth() * 0.5f);
    EXPECT_FLOAT_EQ(aPos[1], m_pGround->Land().GetWorldHeight() * 0.5f);
    // Started again: the same instances, nothing more.
    b.StartAmbientSound();
    EXPECT_EQ(Playing("Fendle/Ambience/MeadowElement_01"), 1u);
    b.Shutdown();
    for (const char* psz : {"Fendle/Ambience/Meadow", "Fendle/Ambience/MeadowElement_01",
                            "Fendle/Ambience/MeadowElement_03", "Fendle/Ambience/Intro"})
        EXPECT_EQ(Playing(psz), 0u) << psz;
    for (const std::string& r : catcher.Reports())
        ADD_FAILURE() << r;
    m_pTaskMan->RemoveChildren(pMan);
    pMan->Release();
}

// A scripted sequence of wind changes and rises: the hash of the water
// level, the background's record and its wind items after every step.
std::vector<uint32_t> RunScript(BaseBackgroundTest& t, BackgroundMan& man, const std::function<void(uint32_t)>& step)
{
    std::vector<uint32_t> hashes;
    for (uint32_t i = 0; i < 900; ++i)
    {
        if (i % 150 == 0)
            man.RaiseWater(3.0f);
        g_Stats.Wind = (i / 200) % 2 ? 0.0f : static_cast<float>(i % 7) - 3.0f;
        step(1);
        BaseBackground& b = *man.GetBackground();
        uint32_t uCrc = QorCrc32Update(0xFFFFFFFFu, &g_Stats.Level, sizeof(float));
        uCrc = QorCrc32Update(uCrc, &b.GetData(), 32);
        for (uint32_t k = 0; k < b.GetNumWindItems(); ++k)
            uCrc = QorCrc32Update(uCrc, b.GetWindItemPosition(k), 3 * sizeof(float));
        hashes.push_back(uCrc);
    }
    return hashes;
}

TEST_F(BaseBackgroundTest, TwoRunsGiveEqualStateAfterEveryStep)
{
    m_Meshes.Resources.insert("WindItem1");
    m_Meshes.Resources.insert("WindItem2");
    auto run = [&] {
        QorSeedLogicRand(1234);
        MakeManager();
        return RunScript(*this, *m_pMan, [&](uint32_t n) { Step(n); });
    };
    const std::vector<uint32_t> first = run();
    TearDown();
    SetUp();
    m_Meshes.Resources.insert("WindItem1");
    m_Meshes.Resources.insert("WindItem2");
    m_uNow = 1000;
    const std::vector<uint32_t> second = run();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}
} // namespace
