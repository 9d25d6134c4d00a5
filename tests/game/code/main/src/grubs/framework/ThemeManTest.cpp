// Themes against recording seams and a recording bundle loader: the current
// theme's answers, the kinds loaded once per theme and unloaded before
// another theme's, the landscape's own bundles, failures that leave nothing
// behind, the preview bundles and the resolution of the theme in play.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

using Script::Datum;

namespace
{
// One object stands behind both the graphics and the sound seam, so a single log shows the order
// of calls across the two. A test lists the paths that must fail in m_Failing, and m_Loaded holds
// the bundles loaded and not yet unloaded.
class RecordingGraphics : public ThemeGraphics, public ThemeSoundSeam
{
public:
    ~RecordingGraphics() override
    {
        // Gives back the references AddUniformProxy took.
        for (XUniformProxy* p : m_Proxies)
            p->Release();
    }
    HRESULT LoadBundle(const char* pszPath) override
    {
        // The attempt is logged before the failure is decided, so a failing bundle shows up in the
        // log as a load but does not enter m_Loaded.
        m_Log.push_back(std::string("load ") + pszPath);
        if (m_Failing.count(pszPath))
            return E_FAIL;
        m_Loaded.insert(pszPath);
        return S_OK;
    }
    HRESULT UnloadBundle(const char* pszPath) override
    {
        m_Log.push_back(std::string("unload ") + pszPath);
        m_Loaded.erase(pszPath);
        return S_OK;
    }
    void BindImage(const char* pszResource, const char* pszImage) override
    {
        m_Log.push_back(std::string("bind ") + pszResource + " " + pszImage);
    }
    HRESULT AddUniformProxy(XUniformProxy* pProxy) override
    {
        // The list keeps its own reference, since the proxy is looked at long after the call that
        // added it has returned.
        pProxy->AddRef();
        m_Proxies.push_back(pProxy);
        return S_OK;
    }
    XUniformProxy* FindUniformProxy(const char* pszName) override
    {
        // Compares names exactly, case included, and returns a borrowed pointer: the list keeps
        // the reference. Unlike the real context with a fallback set, an unknown name answers
        // null.
        for (XUniformProxy* p : m_Proxies)
            if (std::strcmp(p->m_strProxyName, pszName) == 0)
                return p;
        return nullptr;
    }
    void StartMusic(const char* pszGroup, const char* pszTrack) override
    {
        m_Log.push_back(std::string("music ") + pszGroup + " " + pszTrack);
    }
    void StopMusic() override { m_Log.push_back("stop music"); }
    void LoadThemeSounds(const char* pszAmbient, const char* pszPhysics, const char* pszReverb) override
    {
        m_Log.push_back(std::string("sounds ") + pszAmbient + " " + pszPhysics + " " + pszReverb);
    }
    void UnloadThemeSounds(const char* pszAmbient, const char* pszPhysics) override
    {
        m_Log.push_back(std::string("unload sounds ") + pszAmbient + " " + pszPhysics);
    }

    std::vector<std::string> m_Log;
    std::set<std::string> m_Failing;
    std::set<std::string> m_Loaded;
    std::vector<XUniformProxy*> m_Proxies;
};

// The engine's own graphics path with a render context standing for the
// render manager's shared scene; bundles are only recorded.
class ContextGraphics : public ThemeGraphics
{
public:
    // Needs the engine's classes registered, which the fixture does once for the suite. If the
    // context can't be made the pointer stays null, and the test asserts on it before use.
    ContextGraphics()
    {
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XOglContext);
        m_pContext = static_cast<XOglContext*>(static_cast<IXOglRenderContext*>(pUnknown));
        if (m_pContext)
            m_pContext->AddRef();
    }
    ~ContextGraphics() override
    {
        if (m_pContext)
            m_pContext->Release();
    }
    HRESULT LoadBundle(const char*) override { return S_OK; }
    HRESULT UnloadBundle(const char*) override { return S_OK; }
    void BindImage(const char*, const char*) override {}
    // This is the override that matters: the proxy methods are not overridden here, so
    // ThemeGraphics' own versions run against this context.
    IXOglRenderContext* GetSharedScene() override { return m_pContext; }

    XOglContext* m_pContext = nullptr;
};

// Stands for the editor, the landscape and the match at once, answering from plain fields that a
// test sets directly. By default there is land data, no editor, no default data, no forts and no
// cavern, and the theme hashes are 0.
class RecordingWorld : public ThemeEditorSeam, public ThemeLandscapeSeam, public ThemeMatchSeam
{
public:
    // The hash is written whether or not the editor is in charge; the return value says if it
    // counts.
    bool GetEditorTheme(uint32_t* pHash) override
    {
        *pHash = m_uEditorHash;
        return m_bEditor;
    }
    bool HasLandData() override { return m_bLandData; }
    bool IsDefaultData() override { return m_bDefaultData; }
    uint32_t GetRoundThemeHash() override { return m_uRoundHash; }
    uint32_t GetDataThemeHash() override { return m_uDataHash; }
    bool IsFortsMatch() override { return m_bForts; }
    bool IsCavern() override { return m_bCavern; }
    uint32_t GetCurrentRoundKind() override { return m_uRoundKind; }
    uint32_t GetAllianceCount() override { return m_uAlliances; }
    // The team count comes from m_TeamAlliances, but GetTeamFort indexes m_TeamForts with the same
    // team number, so a test that sets one must fill the other to the same length.
    uint32_t GetTeamCount() override { return static_cast<uint32_t>(m_TeamAlliances.size()); }
    uint32_t GetTeamAlliance(uint32_t uTeam) override { return m_TeamAlliances[uTeam]; }
    const char* GetTeamFort(uint32_t uTeam) override { return m_TeamForts[uTeam].c_str(); }
    const char* GetCampaignName() override { return m_Campaign.c_str(); }
    const char* GetMissionName() override { return m_Mission.c_str(); }

    bool m_bEditor = false;
    uint32_t m_uEditorHash = 0;
    bool m_bLandData = true;
    bool m_bDefaultData = false;
    uint32_t m_uRoundHash = 0;
    uint32_t m_uDataHash = 0;
    bool m_bForts = false;
    bool m_bCavern = false;
    uint32_t m_uRoundKind = 0;
    uint32_t m_uAlliances = 0;
    std::vector<uint32_t> m_TeamAlliances;
    std::vector<std::string> m_TeamForts;
    std::string m_Campaign;
    std::string m_Mission;
};

// The hash ignores case, as the tests rely on: Hash("beach") equals the hash of a theme written as
// "Beach".
uint32_t Hash(const char* pszName)
{
    return Script::Token::CalcHash(pszName);
}

// A theme group; extra keys go into its "Theme" block.
std::string Theme(const std::string& name, const std::string& extra = "", const std::string& ripple = "Ripple")
{
    // Strings that name a resource carry the theme's name, so a log line tells whose it is:
    // "Alpine" gives "bundles:/AlpineLand.bdl", "skyAlpine" and "trackAlpine". The ripple image is
    // the exception and is the same for all themes unless given. The extra keys come last in the
    // block, after the ones written here.
    const std::string n = name;
    return "  " + n + " = {\n    Type = \"Theme\";\n    Theme = {\n"
           "      FrontendResource = \"fe" + n + "\"; MappedPath = \"map" + n + "\"; Title = \"title" + n + "\";\n"
           "      BundleName = \"bundles:/" + n + ".bdl\"; ExtrasBundleName = \"bundles:/" + n + "Extras.bdl\";\n"
           "      LandscapeBundleName = \"bundles:/" + n + "Land.bdl\";\n"
           "      Skylight = \"sky" + n + "\"; WaterReflection = \"refl" + n + "\";\n"
           "      WaterReflectionCavern = \"cave" + n + "\"; RippleColour = \"" + ripple + "\";\n"
           "      MusicTrack = \"track" + n + "\"; MusicSoundGroup = \"music" + n + "\";\n"
           "      AmbientTrack = \"amb" + n + "\"; AmbientReverb = \"rev" + n + "\";\n"
           "      AmbientSoundGroup = \"ambgroup" + n + "\"; PhysicsSoundGroup = \"phys" + n + "\";\n"
           "      IntroTrack = \"intro" + n + "\"; PreviewBundle = \"bundles:/" + n + "Preview.bdl\";\n"
           "      WaterColour = { red = 255; green = 51; blue = 0; alpha = 255; }\n"
           "      ShadowColor = { red = 0; green = 102; blue = 255; alpha = 0; }\n"
           "      BackgroundColour = { red = 1; green = 2; blue = 3; alpha = 4; }\n"
           "      ThemeColour = { red = 5; green = 6; blue = 7; alpha = 8; }\n"
           "      LandscapeColourTop = { red = 255; green = 0; blue = 0; alpha = 255; }\n"
           "      LandscapeColourBottom = { red = 0; green = 0; blue = 255; alpha = 0; }\n"
           "      BarrierType = \"Water\"; LandscapeDrownParticle = \"drown" + n + "\";\n"
           "      CrustMappedPath = \"crust" + n + "\";\n"
           "      Physics = { Objects = { Rock = \"r\"; } }\n"
           "      Dof = { Near = 1; }\n" + extra +
           "    }\n  }\n";
}

// Gives each test a group manager and a ThemeMan whose seams point at the two recording members.
// ThemeMan's state is static and outlives a test, so SetUp and TearDown both reset it, and the
// live datum count shows whether a test leaked script data.
class ThemeManTest : public GameTreeFixture
{
protected:
    // The colour uniforms are made by class through the central registry.
    static void SetUpTestSuite()
    {
        // Shutdown comes first to drop a registry left by an earlier suite; the classes are then
        // registered before Initialise.
        QorClassManager::Shutdown();
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
    static void TearDownTestSuite() { QorClassManager::Shutdown(); }
    void SetUp() override
    {
        GameTreeFixture::SetUp();
        Datum::Init();
        // Counted after Init, so whatever Init itself makes belongs to the baseline; TearDown
        // compares before Term for the same reason.
        m_nLive = Datum::GetLiveCount();
        m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pMan->AddRef();
        ThemeMan::Reset();
        ThemeMan::SetGraphics(&m_Graphics);
        ThemeMan::SetSoundSeam(&m_Graphics);
        ThemeMan::SetEditorSeam(&m_World);
        ThemeMan::SetLandscapeSeam(&m_World);
        ThemeMan::SetMatchSeam(&m_World);
    }
    void TearDown() override
    {
        // The seams are raw pointers to members of this fixture, while ThemeMan holds them in
        // static state, so they are taken out before the fixture is destroyed.
        ThemeMan::SetGraphics(nullptr);
        ThemeMan::SetSoundSeam(nullptr);
        ThemeMan::SetEditorSeam(nullptr);
        ThemeMan::SetLandscapeSeam(nullptr);
        ThemeMan::SetMatchSeam(nullptr);
        m_pMan->Release();
        // Releasing the manager must itself clear the current theme. The check stands before
        // Reset, so that Reset can't be what cleared it.
        EXPECT_EQ(ThemeMan::g_pTheme, nullptr);
        ThemeMan::Reset();
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Datum::Term();
        GameTreeFixture::TearDown();
    }
    // Wraps the groups in one outer table and reads them into the manager. Calls add up: themes
    // read earlier in a test can still be found. The root is released straight after reading, so
    // the groups must hold whatever they need from it themselves.
    void Read(const std::string& body)
    {
        const std::string text = "G = {\n" + body + "}\n";
        Datum* pRoot = Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "themes");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("data:/", pRoot);
        pRoot->Release();
    }
    // The theme in play is the landscape data's own.
    void Play(const char* pszTheme) { m_World.m_uDataHash = Hash(pszTheme); }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        // Swapping empties the recorder, so each expectation covers just the calls made since the
        // last take.
        log.swap(m_Graphics.m_Log);
        return log;
    }

    RecordingGraphics m_Graphics;
    RecordingWorld m_World;
    ResourceGroupMan* m_pMan = nullptr;
    int32_t m_nLive = 0;
};

TEST_F(ThemeManTest, AnswersAboutTheThemeInPlay)
{
    struct Case
    {
        const char* pszExtra;
        bool bSolid;
        float fTilt;
        uint32_t uGap;
        uint32_t uMax;
        bool bCloud;
    };
    // The first row shows the defaults: solid, tilt 1, gap 7000, at most 3 particles, no cloud.
    // The others show the limits: a gap of 500 is raised to 1000 and one of 9000 lowered to 7000,
    // while 2500 stays; a maximum of 50 is cut to 20, while 7 stays. The barrier type is matched
    // without regard to case, so "cloud" and "CLOUD" both count.
    const Case cases[] = {
        {"", true, 1.0f, 7000, 3, false},
        {"WindParticleSolid = 0; WindParticleTilt = 0.5; WindParticleGap = 500; MaxWindParticles = 50;"
         "BarrierType = \"cloud\";",
         false, 0.5f, 1000, 20, true},
        {"WindParticleGap = 9000; MaxWindParticles = 7; BarrierType = \"CLOUD\";", true, 1.0f, 7000, 7, true},
        {"WindParticleGap = 2500; BarrierType = \"Lava\";", true, 1.0f, 2500, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszExtra);
        // Later keys of the same name are not read: each case is a theme of
        // its own, named by its index.
        const std::string name = "T" + std::to_string(&c - cases);
        std::string extra = c.pszExtra;
        const size_t uBarrier = extra.find("BarrierType");
        std::string body = Theme(name, extra);
        // Theme writes a "Water" barrier ahead of the extra keys, and the earlier key would win,
        // so it is cut out when the row brings its own. The wind keys are not in the base text and
        // need no such step.
        if (uBarrier != std::string::npos)
            body.replace(body.find("BarrierType = \"Water\";"), std::strlen("BarrierType = \"Water\";"), "");
        AssertCatcher none;
        Read(body);
        Play(name.c_str());
        EXPECT_EQ(ThemeMan::IsWindParticleSolid(), c.bSolid);
        EXPECT_FLOAT_EQ(ThemeMan::GetWindParticleTilt(), c.fTilt);
        EXPECT_EQ(ThemeMan::GetWindParticleGap(), c.uGap);
        EXPECT_EQ(ThemeMan::GetMaxWindParticles(), c.uMax);
        EXPECT_EQ(ThemeMan::IsCloudBarrier(), c.bCloud);
        // Values outside the limits are corrected without an assert.
        EXPECT_EQ(none.Count(), 0u);
    }

    // The theme from the first pass is still registered, since later reads add to it, so it can be
    // put back in play by its hash alone.
    Play("T0");
    EXPECT_STREQ(ThemeMan::GetThemeName(), "T0");
    EXPECT_STREQ(ThemeMan::GetBarrierTypeName(), "Water");
    EXPECT_STREQ(ThemeMan::GetLandscapeDrownParticle(), "drownT0");
    EXPECT_STREQ(ThemeMan::GetCrustMappedPath(), "crustT0");
    ASSERT_NE(ThemeMan::GetPhysicsObjects(), nullptr);
    EXPECT_NE(ThemeMan::GetPhysicsObjects()->Find("Rock"), nullptr);
    EXPECT_NE(ThemeMan::GetDofTweaks(), nullptr);
    float aWater[4];
    ThemeMan::GetWaterColour(aWater);
    // The water colour comes back as floats, each byte divided by 255: 255 gives 1.0, 51 gives 0.2
    // and 0 gives 0.0.
    EXPECT_FLOAT_EQ(aWater[0], 1.0f);
    EXPECT_FLOAT_EQ(aWater[1], 0.2f);
    EXPECT_FLOAT_EQ(aWater[2], 0.0f);
    EXPECT_FLOAT_EQ(aWater[3], 1.0f);
    uint8_t aBytes[4];
    ThemeMan::GetBackgroundColour(aBytes);
    // Unlike the water colour, the background and theme colours come back as the bytes in the
    // data, in the order red, green, blue, alpha.
    EXPECT_EQ(std::vector<uint8_t>(aBytes, aBytes + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    ThemeMan::GetThemeColour(aBytes);
    EXPECT_EQ(std::vector<uint8_t>(aBytes, aBytes + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    float aTop[4];
    float aBottom[4];
    ThemeMan::GetLandscapeColours(aTop, aBottom);
    EXPECT_FLOAT_EQ(aTop[0], 1.0f);
    EXPECT_FLOAT_EQ(aBottom[2], 1.0f);
    EXPECT_FLOAT_EQ(aBottom[3], 0.0f);

    // The sound tracks are asked for once the theme's sounds are loaded.
    {
        // Asking too early raises one assert, yet the right track is still returned.
        AssertCatcher one;
        EXPECT_STREQ(ThemeMan::GetIntroTrack(), "introT0");
        EXPECT_EQ(one.Count(), 1u);
    }
    // Loading the sound kind is enough to make the same questions silent; graphics and music are
    // not needed for it.
    ASSERT_EQ(ThemeMan::LoadResources(ThemeMan::kMask_Sound, Hash("T0")), S_OK);
    {
        AssertCatcher none;
        EXPECT_STREQ(ThemeMan::GetAmbientTrack(), "ambT0");
        EXPECT_STREQ(ThemeMan::GetIntroTrack(), "introT0");
        EXPECT_EQ(none.Count(), 0u);
    }

    // Missing blocks are reported.
    Read("  Bare = { Type = \"Theme\"; Theme = { BarrierType = \"Water\"; } }\n");
    // This theme has neither a Physics nor a Dof block, so both getters answer null and each
    // raises its own assert.
    Play("Bare");
    AssertCatcher caught;
    EXPECT_EQ(ThemeMan::GetPhysicsObjects(), nullptr);
    EXPECT_EQ(ThemeMan::GetDofTweaks(), nullptr);
    EXPECT_TRUE(caught.Saw("pPhysics"));
    EXPECT_TRUE(caught.Saw("Theme does not contain a DOF block"));
}

TEST_F(ThemeManTest, ListsThemesAndTheirInfo)
{
    Read(Theme("Alpine") + Theme("Beach") + Theme("Cave"));
    EXPECT_EQ(ThemeMan::GetThemeCount(), 3u);
    // The 7 already in the vector shows that GetThemeHashes appends and does not clear. The themes
    // follow in the order they were read.
    std::vector<uint32_t> hashes = {7};
    ThemeMan::GetThemeHashes(&hashes);
    EXPECT_EQ(hashes, (std::vector<uint32_t>{7, Hash("Alpine"), Hash("Beach"), Hash("Cave")}));
    // Drawn from the graphical stream: the logic stream is not touched.
    InGraphicalUpdate([&] {
        AssertCatcher none;
        uint32_t auBefore[5];
        uint32_t auAfter[5];
        // The whole state of the logic stream is copied before and after the draws and compared
        // byte by byte, so a single draw taken from the wrong stream would show.
        QorGetLogicRandState(auBefore);
        std::set<uint32_t> seen;
        // If the draws are even, the chance that 40 of them miss one of three themes is about 3 *
        // (2/3)^40, less than one in a million, so the test can ask for all three to be seen.
        for (int i = 0; i < 40; ++i)
            seen.insert(ThemeMan::GetRandomThemeHash());
        QorGetLogicRandState(auAfter);
        EXPECT_EQ(std::memcmp(auBefore, auAfter, sizeof(auBefore)), 0);
        // Skips the leading 7, which was in the vector before the themes and is not a theme.
        EXPECT_EQ(seen, (std::set<uint32_t>(hashes.begin() + 1, hashes.end())));
        EXPECT_EQ(none.Count(), 0u);
    });
    ThemeInfo info;
    // The lookup ignores case, but the name handed back is spelled as in the data. Index 1 is the
    // second theme read.
    ASSERT_EQ(ThemeMan::GetThemeInfoByName("BEACH", &info), S_OK);
    EXPECT_STREQ(info.Name, "Beach");
    EXPECT_EQ(info.NameHash, Hash("beach"));
    EXPECT_STREQ(info.FrontendResource, "feBeach");
    EXPECT_STREQ(info.MappedPath, "mapBeach");
    EXPECT_STREQ(info.Title, "titleBeach");
    EXPECT_EQ(info.Index, 1u);
    // The same info still holds Beach's strings from the lookup above, so the null fields show
    // that a failed lookup clears it and leaves no stale answer.
    EXPECT_EQ(ThemeMan::GetThemeInfoByHash(Hash("Nowhere"), &info), E_FAIL);
    EXPECT_EQ(info.Name, nullptr);
    EXPECT_EQ(info.Title, nullptr);
}

TEST_F(ThemeManTest, LoadsEachKindOnceAndUnloadsTheOldThemeFirst)
{
    Read(Theme("Alpine") + Theme("Beach"));
    Play("Alpine");
    // The uniforms are made before the load, because loading writes the theme's colours into
    // uniforms that exist. They start at 1.0 throughout, so the 0.2 and 0.4 checked below can only
    // have come from the load.
    ThemeMan::CreateWaterColourUniform(1.0f, 1.0f, 1.0f, 1.0f);
    ThemeMan::CreateShadowColourUniform(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(m_Graphics.m_Proxies.size(), 2u);
    EXPECT_STREQ(m_Graphics.m_Proxies[0]->m_strName, "NoName");

    const uint32_t uAll = ThemeMan::kMask_Graphics | ThemeMan::kMask_Music | ThemeMan::kMask_Sound;
    ASSERT_EQ(ThemeMan::LoadResources(uAll, Hash("Alpine")), S_OK);
    // The order within a load is bundles, then image bindings, then music, then sounds. Outside a
    // cavern the water takes the "refl" image.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "load bundles:/Alpine.bdl", "load bundles:/AlpineExtras.bdl",
                             "load bundles:/AlpineLand.bdl", "bind skyAlpine ThemeSkylight",
                             "bind reflAlpine WaterRefection", "bind Ripple ThemeRipplesColour",
                             "music musicAlpine trackAlpine", "sounds ambgroupAlpine physAlpine revAlpine"}));
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Graphics], Hash("Alpine"));
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Music], Hash("Alpine"));
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Sound], Hash("Alpine"));
    // Slot 1 is none of the three kinds asked for, so it must stay empty.
    EXPECT_EQ(ThemeMan::g_Loaded[1], ThemeMan::kEmptyHash);
    // The colour uniforms hold the theme's colours.
    const auto* pWater = QorCast<XUniformVector4f>(m_Graphics.FindUniformProxy("ThemeWaterColour")->m_pUniform.Get());
    const auto* pShadow = QorCast<XUniformVector4f>(m_Graphics.FindUniformProxy("Themeshadowcolour")->m_pUniform.Get());
    ASSERT_NE(pWater, nullptr);
    ASSERT_NE(pShadow, nullptr);
    // Green 51 of the water colour gives 51 / 255 = 0.2, and green 102 of the shadow colour gives
    // 102 / 255 = 0.4.
    EXPECT_FLOAT_EQ(pWater->m_Value.y, 0.2f);
    EXPECT_FLOAT_EQ(pShadow->m_Value.y, 0.4f);
    EXPECT_FLOAT_EQ(pShadow->m_Value.w, 0.0f);

    // The record already names Alpine for all three kinds, so asking again reaches no seam at all.
    ASSERT_EQ(ThemeMan::LoadResources(uAll, Hash("Alpine")), S_OK);
    EXPECT_TRUE(TakeLog().empty());

    // Set between the two loads, so that Beach takes its "cave" reflection where Alpine took its
    // "refl" one.
    m_World.m_bCavern = true;
    Play("Beach");
    ASSERT_EQ(ThemeMan::LoadResources(uAll, Hash("beach")), S_OK);
    // The change goes kind by kind: Alpine's graphics leave and Beach's arrive before the music is
    // stopped and started, and the sounds come last. Unloading graphics binds Skylight_Cavern in
    // place of the theme's sky, and the new theme's sky replaces it once the new bundles are in.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "unload bundles:/Alpine.bdl", "unload bundles:/AlpineExtras.bdl",
                             "unload bundles:/AlpineLand.bdl", "bind Skylight_Cavern ThemeSkylight",
                             "load bundles:/Beach.bdl", "load bundles:/BeachExtras.bdl",
                             "load bundles:/BeachLand.bdl", "bind skyBeach ThemeSkylight",
                             "bind caveBeach WaterRefection", "bind Ripple ThemeRipplesColour", "stop music",
                             "music musicBeach trackBeach", "unload sounds ambgroupAlpine physAlpine",
                             "sounds ambgroupBeach physBeach revBeach"}));
    EXPECT_EQ(ThemeMan::g_pTheme->GetNameHash(), Hash("Beach"));

    // Only the kinds asked for; unloading everything clears every record.
    ThemeMan::UnloadResources(Hash("Beach"), ThemeMan::kMask_Music);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"stop music"}));
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Graphics], Hash("Beach"));
    // The log has no second "stop music": the music record was emptied just above, so unloading
    // the current theme passes over that kind.
    ThemeMan::UnloadCurrentTheme();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "unload bundles:/Beach.bdl", "unload bundles:/BeachExtras.bdl",
                             "unload bundles:/BeachLand.bdl", "bind Skylight_Cavern ThemeSkylight",
                             "unload sounds ambgroupBeach physBeach"}));
    // Unloading graphics writes a shadow colour of its own, with red at 0.6, where both themes
    // have red at 0.
    EXPECT_FLOAT_EQ(pShadow->m_Value.x, 0.6f);
    EXPECT_FLOAT_EQ(pShadow->m_Value.w, 0.0f);
    for (uint32_t uLoaded : ThemeMan::g_Loaded)
        EXPECT_EQ(uLoaded, ThemeMan::kEmptyHash);
    EXPECT_TRUE(m_Graphics.m_Loaded.empty());
}

// The colour uniforms live in the render context: made once, found by name
// and written there; a fallback proxy the context answers for other names is
// never written.
TEST_F(ThemeManTest, ColourUniformsLiveInTheSharedScene)
{
    Read(Theme("Alpine"));
    Play("Alpine");
    ContextGraphics graphics;
    ASSERT_NE(graphics.m_pContext, nullptr);
    // Replaces the recording graphics for this test, so uniforms go through a real render context
    // and not the fixture's list.
    ThemeMan::SetGraphics(&graphics);
    XUniformVector4f* pFallback = QorCreateHeld<XUniformVector4f>();
    ASSERT_NE(pFallback, nullptr);
    // From here a lookup of an unknown name answers a proxy and not null, so a non-null answer
    // alone does not prove that a colour uniform exists.
    ASSERT_EQ(graphics.m_pContext->SetFallbackUniform(pFallback), S_OK);

    // Before the uniforms exist, setting them writes nowhere.
    const float aRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ThemeMan::SetWaterColourUniform(aRed);
    // Red would have put 1.0 here if the write had gone to the fallback.
    EXPECT_FLOAT_EQ(pFallback->m_Value.x, 0.0f);

    ThemeMan::CreateWaterColourUniform(1.0f, 1.0f, 1.0f, 1.0f);
    ThemeMan::CreateShadowColourUniform(1.0f, 1.0f, 1.0f, 1.0f);
    XUniformProxy* pWater = graphics.m_pContext->FindUniformProxy("ThemeWaterColour");
    XUniformProxy* pShadow = graphics.m_pContext->FindUniformProxy("Themeshadowcolour");
    ASSERT_NE(pWater, nullptr);
    ASSERT_NE(pShadow, nullptr);
    // If neither uniform had been made, both lookups would answer the same fallback, so the two
    // must differ.
    ASSERT_NE(pWater, pShadow);
    EXPECT_STREQ(pWater->m_strName, "NoName");
    const auto* pWaterValue = QorCast<XUniformVector4f>(pWater->m_pUniform.Get());
    ASSERT_NE(pWaterValue, nullptr);
    EXPECT_FLOAT_EQ(pWaterValue->m_Value.y, 1.0f);

    ASSERT_EQ(ThemeMan::LoadResources(ThemeMan::kMask_Graphics, Hash("Alpine")), S_OK);
    // The pointer was taken before the load, so the change from 1.0 to 0.2 shows that the load
    // wrote into the existing uniform and did not put a new one in its place.
    EXPECT_FLOAT_EQ(pWaterValue->m_Value.y, 0.2f);
    const auto* pShadowValue = QorCast<XUniformVector4f>(pShadow->m_pUniform.Get());
    EXPECT_FLOAT_EQ(pShadowValue->m_Value.y, 0.4f);
    EXPECT_FLOAT_EQ(pFallback->m_Value.x, 0.0f);

    // ThemeMan is pointed back at the fixture's recorder before the local graphics goes out of
    // scope. The context then drops its proxies and its fallback before the test gives up its own
    // reference to the fallback uniform.
    ThemeMan::SetGraphics(&m_Graphics);
    graphics.m_pContext->ClearUniformProxies();
    graphics.m_pContext->ClearFallbackProxy();
    pFallback->Release();
}

TEST_F(ThemeManTest, LandscapeBundlesFollowTheMatch)
{
    // The empty third argument gives Alpine no ripple image. The forts' group names differ from
    // their GameName, which shows that the bundle path is built from GameName. Of the two missions
    // just One names landscape textures.
    Read(Theme("Alpine", "", "") +
         "  Castle = { Type = \"Fort\"; Fort = { GameName = \"CastleGame\"; } }\n"
         "  Tower = { Type = \"Fort\"; Fort = { GameName = \"TowerGame\"; } }\n"
         "  Set = { Type = \"Campaign\"; CampaignData = { } CampaignGuiData = { }\n"
         "          CampaignGroupDisplayData = { One = { Medals = { } LandscapeTextures = \"bundles:/M1.bdl\"; }\n"
         "                                       Two = { Medals = { } } }\n"
         "          CampaignToyData = { } }\n");
    struct Case
    {
        const char* pszName;
        uint32_t uRoundKind;
        bool bForts;
        const char* pszMission;
        std::vector<std::string> landscape;
    };
    // A forts match loads fort bundles in place of the theme's landscape: the first alliance's
    // plain, the second's with "_R", then the general one. Round kind 4 wins over forts, though
    // the flag is set in that row too, and loads the intro bundle alone. A mission's own textures
    // come before the theme's landscape bundle and do not replace it.
    const Case cases[] = {
        {"forts", 0, true, "",
         {"load bundles:/CastleGame.bdl", "load bundles:/TowerGame_R.bdl", "load bundles:/FortGeneral.bdl"}},
        {"intro", 4, true, "One", {"load bundles:/PlayableIntro.bdl"}},
        {"mission", 0, false, "one", {"load bundles:/M1.bdl", "load bundles:/AlpineLand.bdl"}},
        {"mission without textures", 0, false, "Two", {"load bundles:/AlpineLand.bdl"}},
    };
    m_World.m_uAlliances = 2;
    // Alliance 0 takes its fort from team 0 and alliance 1 from team 1. Team 2 also belongs to
    // alliance 0, which already has its fort, so the unknown "Nope" does not matter. The
    // lower-case "castle" and "set" must still find their groups.
    m_World.m_TeamAlliances = {0, 1, 0};
    m_World.m_TeamForts = {"castle", "Tower", "Nope"};
    m_World.m_Campaign = "set";
    Play("Alpine");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_World.m_uRoundKind = c.uRoundKind;
        m_World.m_bForts = c.bForts;
        m_World.m_Mission = c.pszMission;
        ASSERT_EQ(ThemeMan::LoadResources(ThemeMan::kMask_Graphics, Hash("Alpine")), S_OK);
        std::vector<std::string> expected = {"load bundles:/Alpine.bdl", "load bundles:/AlpineExtras.bdl"};
        expected.insert(expected.end(), c.landscape.begin(), c.landscape.end());
        // An empty ripple colour leaves the ripple image alone.
        expected.insert(expected.end(), {"bind skyAlpine ThemeSkylight", "bind reflAlpine WaterRefection"});
        EXPECT_EQ(TakeLog(), expected);
        // Without this unload the record would still name Alpine, and the next row's load would do
        // nothing.
        ThemeMan::UnloadResources(Hash("Alpine"), ThemeMan::kMask_Graphics);
        std::vector<std::string> unloaded = TakeLog();
        ASSERT_FALSE(unloaded.empty());
        // The last line is the same whichever bundles a row loaded; the empty set after it shows
        // that each of them was unloaded again.
        EXPECT_EQ(unloaded.back(), "bind Skylight_Cavern ThemeSkylight");
        EXPECT_TRUE(m_Graphics.m_Loaded.empty());
    }

    // An alliance without a team is reported and has no fort.
    m_World.m_uRoundKind = 0;
    m_World.m_bForts = true;
    // The teams cover alliances 0 and 1, so alliance 2 has no team. The load still succeeds with
    // the other forts.
    m_World.m_uAlliances = 3;
    AssertCatcher caught;
    ASSERT_EQ(ThemeMan::LoadFortBundles(), S_OK);
    EXPECT_TRUE(caught.Saw("Something is wrong with the forts teams alliance setup"));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"load bundles:/CastleGame.bdl", "load bundles:/TowerGame_R.bdl",
                                                   "load bundles:/FortGeneral.bdl"}));
    // The first failing alliance bundle ends the load.
    m_Graphics.m_Failing = {"bundles:/CastleGame.bdl"};
    EXPECT_EQ(ThemeMan::LoadFortBundles(), E_FAIL);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"load bundles:/CastleGame.bdl"}));
}

TEST_F(ThemeManTest, AFailedLoadLeavesNothingLoadedAndTheRecordUnchanged)
{
    Read(Theme("Alpine") + Theme("Beach"));
    Play("Alpine");
    const uint32_t uAll = ThemeMan::kMask_Graphics | ThemeMan::kMask_Music | ThemeMan::kMask_Sound;
    // An unknown theme fails before a seam is called, so the log stays empty.
    EXPECT_EQ(ThemeMan::LoadResources(uAll, Hash("Nowhere")), E_FAIL);
    EXPECT_TRUE(TakeLog().empty());

    // The bundles load in the order main, extras, landscape. The first pass therefore fails with
    // one bundle already in and the second with two, and both times those must be unloaded again.
    for (const char* pszFailing : {"bundles:/AlpineExtras.bdl", "bundles:/AlpineLand.bdl"})
    {
        SCOPED_TRACE(pszFailing);
        m_Graphics.m_Failing = {pszFailing};
        EXPECT_EQ(ThemeMan::LoadResources(uAll, Hash("Alpine")), E_FAIL);
        EXPECT_TRUE(m_Graphics.m_Loaded.empty());
        for (uint32_t uLoaded : ThemeMan::g_Loaded)
            EXPECT_EQ(uLoaded, ThemeMan::kEmptyHash);
        // No music or sound was started.
        for (const std::string& line : TakeLog())
            EXPECT_EQ(line.find("music"), std::string::npos) << line;
    }
    // Once the bundle loads, the theme loads again.
    m_Graphics.m_Failing.clear();
    ASSERT_EQ(ThemeMan::LoadResources(uAll, Hash("Alpine")), S_OK);
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Graphics], Hash("Alpine"));
    // Drops the lines of the successful load, so the empty log checked below speaks for the unload
    // alone.
    TakeLog();

    // Unloading a theme that does not exist touches nothing.
    AssertCatcher caught;
    // The mask covers all kinds and Alpine is loaded, so a fallback to the current or the first
    // theme would show up in the log and the records.
    ThemeMan::UnloadResources(Hash("Nowhere"), ThemeMan::kMask_All);
    EXPECT_TRUE(caught.Saw("Could not find group uThemeHash"));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Graphics], Hash("Alpine"));
    EXPECT_EQ(ThemeMan::g_Loaded[ThemeMan::kLoadedType_Sound], Hash("Alpine"));
    // The three are Alpine's main, extras and landscape bundles.
    EXPECT_EQ(m_Graphics.m_Loaded.size(), 3u);
}

TEST_F(ThemeManTest, PreviewBundlesOfAllThemes)
{
    Read(Theme("Alpine") + Theme("Beach"));
    ASSERT_EQ(ThemeMan::LoadPreviewResources(), S_OK);
    // Each theme's preview loads in the order the themes were read, then the common one, and the
    // water reflection is bound last. No theme has to be in play for this.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"load bundles:/AlpinePreview.bdl", "load bundles:/BeachPreview.bdl",
                                                   "load bundles:/CommonPreview.bdl",
                                                   "bind Reflection_RandomLandscape WaterRefection"}));
    ThemeMan::UnloadPreviewResources();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"unload bundles:/AlpinePreview.bdl",
                                                   "unload bundles:/BeachPreview.bdl",
                                                   "unload bundles:/CommonPreview.bdl"}));
    m_Graphics.m_Failing = {"bundles:/AlpinePreview.bdl"};
    // The first failure ends the load: Beach and the common bundle are not tried.
    EXPECT_EQ(ThemeMan::LoadPreviewResources(), E_FAIL);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"load bundles:/AlpinePreview.bdl"}));
    // Here the failure comes at the last bundle, after both themes' previews have loaded, and the
    // call must still report it.
    m_Graphics.m_Failing = {"bundles:/CommonPreview.bdl"};
    EXPECT_EQ(ThemeMan::LoadPreviewResources(), E_FAIL);
}

TEST_F(ThemeManTest, TheThemeInPlayFollowsEditorThenGeneratorThenLandscape)
{
    {
        AssertCatcher caught;
        // With no land data and no themes read, both conditions are reported and the answer is
        // null.
        m_World.m_bLandData = false;
        EXPECT_EQ(ThemeMan::GetTheme(), nullptr);
        EXPECT_TRUE(caught.Saw("g_LandData != 0"));
        EXPECT_TRUE(caught.Saw("No Theme Descriptions have been loaded!"));
    }
    Read(Theme("Alpine") + Theme("Beach") + Theme("Cave"));
    m_World.m_bLandData = true;
    // Each source names a different theme, so the name that comes back tells which source was
    // asked.
    m_World.m_uDataHash = Hash("Cave");
    m_World.m_uRoundHash = Hash("Beach");
    m_World.m_uEditorHash = Hash("Alpine");
    {
        AssertCatcher none;
        EXPECT_STREQ(ThemeMan::GetThemeName(), "Cave");
        // Default data means the landscape has no theme of its own yet, so the round's hash is
        // used. The flag stays set below, which shows that the editor goes before the round as
        // well.
        m_World.m_bDefaultData = true;
        EXPECT_STREQ(ThemeMan::GetThemeName(), "Beach");
        m_World.m_bEditor = true;
        EXPECT_STREQ(ThemeMan::GetThemeName(), "Alpine");
        EXPECT_EQ(none.Count(), 0u);
    }
    // An unknown theme is reported and the first theme used; a hash of 0
    // keeps the theme last resolved.
    m_World.m_uEditorHash = Hash("Nowhere");
    {
        AssertCatcher caught;
        EXPECT_STREQ(ThemeMan::GetThemeName(), "Alpine");
        EXPECT_TRUE(caught.Saw("Could not find the theme group"));
    }
    // Cave is resolved before the hash goes to 0, because it is not the first theme: falling back
    // to the first would answer Alpine, while keeping the last answers Cave.
    m_World.m_uEditorHash = Hash("Cave");
    EXPECT_STREQ(ThemeMan::GetThemeName(), "Cave");
    m_World.m_uEditorHash = 0;
    EXPECT_STREQ(ThemeMan::GetThemeName(), "Cave");
    // Loading resolves the loaded theme; the current theme loads by its hash.
    m_World.m_bEditor = false;
    m_World.m_bDefaultData = false;
    // With the editor and default data off, the landscape's hash for Cave counts again. No "stop
    // music" comes first, as no music was loaded before.
    ASSERT_EQ(ThemeMan::LoadCurrentTheme(ThemeMan::kMask_Music), S_OK);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"music musicCave trackCave"}));
}
} // namespace
