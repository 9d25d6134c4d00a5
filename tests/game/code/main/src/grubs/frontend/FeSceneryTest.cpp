// The scenery: the background's table against a recording resource and
// sound layer, its moves, turns, fades and depth-of-field looks; the GUI
// camera's frustum and screen rectangle; the foreground's tunnel flights
// and camera offsets.
#include <cmath>

#include "FeTestSupport.h"
#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/framework/GameState.h"
#include "script/ScriptDatum.h"
#include "grubs/frontend/FeStackState.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XCamera.h"

using namespace FeTest;

namespace
{
// Stands in for a scene mesh and logs only the clips it is asked to play. Layers, visibility and
// colour pass silently, so the expected logs stay limited to what is loaded and played.
class RecordingMesh : public FeSceneMesh
{
public:
    explicit RecordingMesh(std::string name) : m_Name(std::move(name)) {}
    void SetLayers(const char*) override {}
    void Show(bool) override {}
    void Place(const XMatrix43f& matrix) override { m_Matrix = matrix; }
    void SetColour(const float*) override {}
    bool PlayClip(const char* pszClip) override
    {
        Log().push_back(m_Name + " plays " + pszClip);
        return true;
    }
    std::string m_Name;
    XMatrix43f m_Matrix{};
};

// Makes links that write each call into the shared log instead of touching resources or sound. The
// tests compare the log as text, so both the wording and the order of the calls matter. Stopping
// the ambience and setting the shadow box are left silent.
FeBackgroundLinks Recording()
{
    FeBackgroundLinks links;
    links.pfnCreateMesh = [](const char* pszMesh, const char*) -> FeSceneMesh* {
        Log().push_back(std::string("mesh ") + pszMesh);
        return new RecordingMesh(pszMesh);
    };
    links.pfnPlayAmbience = [](const char* pszEvent) { Log().push_back(std::string("ambience ") + pszEvent); };
    links.pfnStopAmbience = [] {};
    links.pfnSetReverb = [](const char* pszPreset) {
        // A null preset turns the reverb off and is logged as "off", since a null pointer cannot
        // be appended to a string.
        Log().push_back(std::string("reverb ") + (pszPreset ? pszPreset : "off"));
        return true;
    };
    links.pfnSetThemeTexture = [](const char* pszBitmap, const char* pszName) {
        // The texture's name comes before its bitmap, so a line reads "ThemeSkylight" and then the
        // bitmap.
        Log().push_back(std::string(pszName) + " " + pszBitmap);
        return true;
    };
    links.pfnSetShadowBox = [](const char*, const char*, const float*, const float*) {};
    links.pfnFade = [](const float*, const float*, uint32_t uMs) { Log().push_back("fade " + std::to_string(uMs)); };
    return links;
}

constexpr float kPi = 3.14159265f;

// Enters the background with the recording links in place and leaves it before they are taken out,
// so that anything done on leaving still reaches the recorder.
struct Scenery : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        FeSetBackgroundLinks(Recording());
        {
            AssertCatcher catcher; // no depth-of-field file here
            FeBackgroundEnter();
        }
        // Whatever entering logged is dropped; each test starts from an empty log.
        Log().clear();
    }
    void TearDown() override
    {
        FeBackgroundLeave();
        FeSetBackgroundLinks({});
        Fixture::TearDown();
    }
    static void Set(const char* pszName, const float afRotation[3], const float afPosition[3])
    {
        FeSetBackground(Gui::Text(pszName), 0, afRotation, afPosition);
    }
};
} // namespace

// Builds the expected log of each table row from the row's own fields and compares it with what
// setting that background logged. A null field means that the step is left out, or, for the
// ambience, that the reverb is switched off.
TEST_F(Scenery, EachRowLoadsItsMeshesLightsAmbienceAndReverb)
{
    uint32_t uRows = 0;
    const FeBackgroundRow* pTable = FeGetBackgroundTable(&uRows);
    ASSERT_EQ(uRows, 10u);
    const float afZero[3] = {};
    for (uint32_t i = 0; i < uRows; ++i)
    {
        const FeBackgroundRow& row = pTable[i];
        FeBackgroundLeave(); // no ambience playing: each row starts its own
        Log().clear();
        Set(row.pszName, afZero, afZero);
        // The order is part of the check: ambience and reverb, the background's mesh, the
        // contents' mesh with its "Idle" clip, the light map and last the skylight. A row without
        // ambience, contents and light map would log just the reverb going off, one mesh and the
        // skylight.
        std::string expected;
        if (row.pszAmbience)
            expected += std::string("ambience ") + row.pszAmbience + ";reverb Frontend;";
        else
            expected += "reverb off;";
        expected += std::string("mesh ") + row.pszBackground + ";";
        if (row.pszContents)
            expected += std::string("mesh ") + row.pszContents + ";" + row.pszContents + " plays Idle;";
        if (row.pszLightMap)
            expected += std::string("ThemeLightmap ") + row.pszLightMap + ";";
        expected += std::string("ThemeSkylight ") + row.pszSkyLight + ";";
        EXPECT_EQ(Joined(), expected) << row.pszName;
    }
    // The generic background has no contents; the random backing no
    // ambience and no reverb.
    EXPECT_EQ(pTable[8].pszContents, nullptr);
    EXPECT_EQ(pTable[9].pszAmbience, nullptr);
    // A name outside the table loads nothing.
    Log().clear();
    Set("Nowhere", afZero, afZero);
    EXPECT_EQ(Joined(), "");
    // The last row's mesh was still loaded before this call, so an unknown name also lets go of
    // the old scene.
    EXPECT_EQ(FeGetBackgroundMesh(), nullptr);
}

// During a match the scene's objects are not loaded, but what the screen asked for is remembered.
TEST_F(Scenery, InAMatchOnlyTheNameAndPlacementAreKept)
{
    GameState* pState = GameState::GetInstance();
    ASSERT_NE(pState, nullptr);
    // The game state is shared by all tests, so the current one is noted here and put back at the
    // end.
    const uint32_t uCurrent = pState->GetCurrent();
    // A request only notes the wanted state; Apply makes it the current one.
    pState->Request(kGameState_InMatch);
    pState->Apply();
    const float afRotation[3] = {0.1f, 0.0f, 0.0f}, afPosition[3] = {1.0f, 2.0f, 3.0f};
    Set("ContentsAudio", afRotation, afPosition);
    EXPECT_EQ(Joined(), "");
    EXPECT_STREQ(FeGetBackgroundState().szName, "ContentsAudio");
    EXPECT_EQ(FeGetBackgroundState().afPosition[2], 3.0f);
    pState->Request(uCurrent);
    pState->Apply();
}

// A match over, the flow shows the front end's screens again before it
// applies the change to the front end: the screens' scene is loaded then,
// and the rebuild after a hide brings it back, while a match that goes on
// loads nothing.
TEST_F(Scenery, AMatchThatAskedForTheFrontEndLoadsTheScreensScene)
{
    GameState* pState = GameState::GetInstance();
    ASSERT_NE(pState, nullptr);
    const uint32_t uCurrent = pState->GetCurrent();
    const float afZero[3] = {};
    const struct
    {
        uint32_t uGoal;
        const char* pszMeshes;
    } cases[] = {{kGameState_InMatch, ""},
                 {kGameState_FrontEnd, "mesh BackgroundGeneric;mesh ContentsMainMenu;ContentsMainMenu plays Idle;"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(GameState::GetName(c.uGoal));
        pState->Request(kGameState_InMatch);
        pState->Apply();
        // Requested but not applied: the current state stays in the match in both cases, and only
        // the pending goal tells them apart.
        pState->Request(c.uGoal);
        ASSERT_EQ(pState->GetCurrent(), uint32_t(kGameState_InMatch));
        // The first case's scene, if any, is let go and the log emptied, so each case starts
        // without meshes.
        FeReleaseBackgroundObjects();
        Log().clear();
        Set("ContentsMainMenu", afZero, afZero);
        // Keeps only the loading of meshes and the playing of clips. Ambience, reverb and texture
        // lines are dropped, as they are not what this test is about.
        const auto Meshes = [] {
            std::string out;
            for (const std::string& line : Log())
                if (line.rfind("mesh ", 0) == 0 || line.find(" plays ") != std::string::npos)
                    out += line + ";";
            return out;
        };
        EXPECT_EQ(Meshes(), c.pszMeshes);
        EXPECT_EQ(FeGetBackgroundMesh() != nullptr, c.uGoal == kGameState_FrontEnd);
        FeReleaseBackgroundObjects();
        Log().clear();
        // No background is set again here, so the rebuild has to work from the name kept by the
        // earlier call.
        FeRebuildBackgroundObjects();
        EXPECT_EQ(Meshes(), c.pszMeshes);
        EXPECT_EQ(FeGetContentsMesh() != nullptr, c.uGoal == kGameState_FrontEnd);
    }
    pState->Request(uCurrent);
    pState->Apply();
}

// Follows one move step by step, then a move too short to ease, then one asked for during a fade.
TEST_F(Scenery, AMoveEasesToItsTargetTurnsTheShortWayAndWaitsForAFade)
{
    const float afZero[3] = {};
    Set("BackgroundGeneric", afZero, afZero);
    // 330 ms: halfway at step 5 of 10, at rest at the end.
    const float afTarget[3] = {100.0f, 0.0f, 0.0f};
    const float afTurn[3] = {350.0f * kPi / 180.0f, 0.0f, 0.0f};
    // 330 ms in steps of 33 ms make exactly ten updates, and the easing is symmetric enough to be
    // halfway after five.
    FeBackgroundMoveCamera(afTarget, afTurn, 330.0f);
    // Indexed by step, with entry 0 as the starting position, so neighbouring entries subtract to
    // the length of one step.
    float afSeen[11] = {};
    for (int i = 1; i <= 10; ++i)
    {
        FeRunBackgroundUpdate(33.0f);
        afSeen[i] = FeGetBackgroundState().afPosition[0];
        if (i == 5)
        {
            EXPECT_NEAR(afSeen[5], 50.0f, 1e-3f);
            // From 0 to 350 degrees the short way is 10 degrees backwards, so halfway the angle is
            // -5 and not 175.
            EXPECT_NEAR(FeGetBackgroundState().afRotation[0] * 180.0f / kPi, -5.0f, 1e-3f) << "0 to 350 turns by -10";
        }
    }
    EXPECT_FALSE(FeIsBackgroundUpdating());
    EXPECT_EQ(afSeen[10], 100.0f);
    EXPECT_LT(afSeen[10] - afSeen[9], afSeen[2] - afSeen[1]) << "slowing to rest";
    // At rest the angle is the target as it was given, 350 degrees in radians, and not the equal
    // angle of -10 the turn ran towards.
    EXPECT_NEAR(FeGetBackgroundState().afRotation[0], afTurn[0], 1e-6f);

    // Within the square root of 0.1 of the target the move ends at once.
    const float afNear[3] = {100.3f, 0.0f, 0.0f};
    FeBackgroundMoveCamera(afNear, afTurn, 330.0f);
    FeRunBackgroundUpdate(33.0f);
    EXPECT_FALSE(FeIsBackgroundUpdating());
    EXPECT_EQ(FeGetBackgroundState().afPosition[0], 100.3f);

    // During a fade a move is ignored.
    FeBackgroundFadeOut(100.0f);
    EXPECT_EQ(Log().back(), "fade 100");
    FeBackgroundMoveCamera(afZero, afZero, 330.0f);
    // The ignored move has not even changed the target, which is still that of the move before.
    EXPECT_EQ(FeGetBackgroundState().afHomePosition[0], 100.3f);
    // Five updates make 165 ms, more than the 100 ms of the fade.
    for (int i = 0; i < 5; ++i)
        FeRunBackgroundUpdate(33.0f);
    EXPECT_FALSE(FeIsBackgroundUpdating()) << "the fade's countdown ended";
}

// The saved target is the screen's placement; a camera move heads for
// another target and leaves it; restoring takes it back as the target and
// stops the move where it is.
TEST_F(Scenery, TheSavedTargetIsTheScreensPlacementAndRestoringTakesItBack)
{
    const float afRotation[3] = {0.2f, 0.0f, 0.0f}, afPosition[3] = {10.0f, 20.0f, -30.0f};
    Set("BackgroundGeneric", afRotation, afPosition);
    EXPECT_TRUE(FeIsBackgroundSavedTarget({10.0f, 20.0f, -30.0f}));
    // Each of these differs from the saved target on one axis only, so a comparison that forgot an
    // axis would be caught.
    for (const XVector3f& v : {XVector3f{10.5f, 20.0f, -30.0f}, XVector3f{10.0f, 21.0f, -30.0f}, XVector3f{10.0f, 20.0f, 0.0f}})
        EXPECT_FALSE(FeIsBackgroundSavedTarget(v)) << v.x << " " << v.y << " " << v.z;

    const float afAway[3] = {200.0f, 0.0f, 0.0f}, afTurn[3] = {};
    FeBackgroundMoveCamera(afAway, afTurn, 330.0f);
    // One step of ten leaves the move under way, so restoring has something to stop.
    FeRunBackgroundUpdate(33.0f);
    ASSERT_TRUE(FeIsBackgroundUpdating());
    EXPECT_EQ(FeGetBackgroundState().afHomePosition[0], 200.0f) << "the move's target";
    const XVector3f saved = FeGetBackgroundSavedTarget();
    EXPECT_EQ(saved.x, 10.0f);
    EXPECT_EQ(saved.y, 20.0f);
    EXPECT_EQ(saved.z, -30.0f);

    // Noted before restoring: the target changes back, while the position must not jump to it.
    const float fWhere = FeGetBackgroundState().afPosition[0];
    FeRestoreBackgroundTarget();
    EXPECT_FALSE(FeIsBackgroundUpdating());
    EXPECT_EQ(FeGetBackgroundState().afHomePosition[0], 10.0f);
    EXPECT_EQ(FeGetBackgroundState().afHomePosition[2], -30.0f);
    EXPECT_EQ(FeGetBackgroundState().afHomeRotation[0], 0.2f);
    EXPECT_EQ(FeGetBackgroundState().afPosition[0], fWhere) << "the scene stays where the move left it";

    // Another screen's background saves its own placement.
    const float afOther[3] = {1.0f, 2.0f, 3.0f};
    // This call takes the rotation before the position and the name after both, unlike
    // FeSetBackground, which takes the name first.
    FeSetBackgroundAt(afRotation, afOther, Gui::Text("BackgroundGeneric"), 0.0f);
    EXPECT_TRUE(FeIsBackgroundSavedTarget({1.0f, 2.0f, 3.0f}));
}

// Loads two looks from a text. "Title" has all its entries, "Menu" lacks "DofVal" and "FBCRBC"
// among others, so applying it second shows what missing entries do.
TEST_F(Scenery, TheDepthOfFieldLooksAndAMissingEntry)
{
    const char c_Dof[] = "FrontendDof = { Title = { SharpOffset = 2.5; DivScale = 30; DofVal = 7000; CamOff = 50; "
                         "RearSaturation = { x = 1; y = 1; z = 1; w = 0.5; } FrontSaturation = { x = 1; y = 1; z = 1; "
                         "w = 0; } FBCRBC = { x = 1; y = 1; z = 1; w = 1; } WaterColA = { x = 0.1; y = 0.2; z = 0.3; "
                         "w = 1; } WaterColB = { x = 0.4; y = 0.5; z = 0.6; w = 1; } } Menu = { SharpOffset = 1; "
                         "DivScale = 20; CamOff = 100; } }";
    Script::Datum* pDof = Script::Datum::LoadText(c_Dof, sizeof(c_Dof) - 1, "FrontendDof.txt");
    // The array's size counts the terminating zero, which is not part of the text, hence the 1
    // taken off.
    ASSERT_NE(pDof, nullptr);
    FeSetBackgroundDof(pDof);
    // The test gives up its reference here, yet both looks are applied afterwards, so the
    // background has to hold one of its own.
    pDof->Release();
    FeApplyTitleDof();
    EXPECT_EQ(DofSettings::Get(DofSettings::kSharpOffset), 2.5f);
    // The colours' x, y and z are stored as red, green and blue: green of "WaterColB" is its y,
    // 0.5.
    EXPECT_EQ(DofSettings::Get(DofSettings::kWaterColBG), 0.5f);
    AssertCatcher catcher;
    // The title's look has just set 7000 as "DofVal"; the menu's has none, so that value must
    // survive with a report.
    FeApplyMenuDof();
    EXPECT_TRUE(catcher.Saw("((HRESULT)(hRes) >= 0) && \"DofVal not found in DOF tweaks\""));
    EXPECT_TRUE(catcher.Saw("FBCRBC not found in DOF tweaks"));
    EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 7000.0f) << "a missing entry leaves its setting";
    // The settings are shared, so they go back to their defaults for the tests that follow.
    DofSettings::Reset();
}

TEST(FeCameraSetup, TheGuiCamerasFrustumAndTheScreenRectangle)
{
    struct Case
    {
        float fWindowWidth, fWindowHeight, fRectWidth, fRectHeight;
    };
    // The rectangle keeps the height of 576 and takes the window's shape, but is never wider than
    // 1024. A window of 1024 by 768 gives 576 * 1024 / 768 = 768; one of 2560 by 1080 would give
    // 1365 and is held at 1024.
    const Case c_Cases[] = {{1280, 720, 1024, 576}, {2560, 1080, 1024, 576}, {1024, 768, 768, 576}};
    for (const Case& c : c_Cases)
    {
        float fHalfWidth = 0, fHalfHeight = 0, fRectWidth = 0, fRectHeight = 0;
        ASSERT_TRUE(FeCamera::Compute(1024, 576, c.fWindowWidth, c.fWindowHeight, &fHalfWidth, &fHalfHeight,
                                      &fRectWidth, &fRectHeight));
        EXPECT_NEAR(fRectWidth, c.fRectWidth, 0.5f) << c.fWindowWidth;
        EXPECT_NEAR(fRectHeight, c.fRectHeight, 1e-3f) << c.fWindowWidth;
        // Half the screen's height over a distance of 750: 288 / 750 = 0.384, the same for every
        // window.
        EXPECT_NEAR(fHalfHeight, 288.0f / 750.0f, 1e-5f);
    }
    float a = 0, b = 0, c = 0, d = 0;
    EXPECT_FALSE(FeCamera::Compute(1024, 576, 0, 0, &a, &b, &c, &d)) << "a minimised window";
    AssertCatcher catcher;
    // A screen of 1000 by 800 is reported as a shape that is not handled, but the call still
    // succeeds and must give a usable, finite half width.
    EXPECT_TRUE(FeCamera::Compute(1000, 800, 1000, 800, &a, &b, &c, &d));
    EXPECT_TRUE(catcher.Saw("this case isn't handled below"));
    EXPECT_TRUE(std::isfinite(a) && a > 0.0f);
}

namespace
{
// The intro camera's locator moves along z with the clip's time: the
// "move" clip 1 s long over 100 units, so the travelled fraction is the
// time's.
class StraightCamera : public FeIntroCamera
{
public:
    // Only the "move" clip exists; any other name gives -1, the answer for a clip that is not
    // there.
    int32_t FindClip(const char* pszClip) override { return std::string(pszClip) == "Intro_Cam_Move" ? 0 : -1; }
    float GetClipLength(int32_t) override { return 1.0f; }
    void Pose(int32_t, float fSeconds) override { m_fTime = fSeconds; }
    bool GetLocator(const char*, XMatrix43f* pMatrix) override
    {
        *pMatrix = {};
        pMatrix->m11 = pMatrix->m22 = pMatrix->m33 = 1.0f;
        // Uses the time of the last Pose, so a pose has to come before the locator is read. At 0.5
        // s a length of 1 gives -50; a length of 0 keeps the locator at 0 for every time.
        pMatrix->m43 = -100.0f * m_fTime * m_fLength;
        return true;
    }
    float m_fTime = 0.0f;
    float m_fLength = 1.0f;
};

// At namespace scope because the links' lambdas capture nothing.
IXCamera* g_pCamera = nullptr;
// Copied into an intro camera when it is created, so a test has to set it before that; a later
// change does not reach a camera already made.
float g_fPathLength = 1.0f;

// Gives the foreground a real camera at a known base and an intro camera with a straight path.
// Tests can then tell from the camera's position whether a flight is under way or back at its
// base.
struct Flights : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        g_pCamera = new XCamera();
        g_pCamera->AddRef();
        g_pCamera->SetFrustum({-0.4f, 0.4f, -0.3f, 0.3f, 1.0f, 5000.0f, 0});
        g_pCamera->SetPosition(256.0f, 144.0f, 750.0f);
        g_pCamera->SetTarget(256.0f, 144.0f, 0.0f);
        g_pCamera->SetUp(0.0f, 1.0f, 0.0f);
        g_fPathLength = 1.0f;
        FeForegroundLinks links;
        links.pfnGetCamera = [] {
            // Each call hands out a reference of its own, so the caller can release it without
            // taking the fixture's.
            g_pCamera->AddRef();
            return g_pCamera;
        };
        links.pfnCreateIntroCamera = [](const char*) -> FeIntroCamera* {
            auto* p = new StraightCamera();
            p->m_fLength = g_fPathLength;
            return p;
        };
        FeSetForegroundLinks(links);
    }
    void TearDown() override
    {
        FeForegroundShutdown();
        // The shutdown is followed by a few updates while the links and the camera are still
        // there, so that what it leaves to later updates can finish before both go.
        for (int i = 0; i < 3; ++i)
        {
            FeRunForegroundUpdate(33.0f);
            Gui::Update();
        }
        FeSetForegroundLinks({});
        g_pCamera->Release();
        g_pCamera = nullptr;
        Fixture::TearDown();
    }
    static Gui::MeshItemImpl* Piece(const char* pszName)
    {
        return Gui::Cast<Gui::MeshItemImpl>(FeGetForegroundRoot()->FindChild(Gui::Hash(pszName)));
    }
    static Gui::Vector2 Offset(const char* pszName)
    {
        // An item's position is kept by its parent, so it is looked up through the piece's index
        // under the root.
        return FeGetForegroundRoot()->GetChildPosition(FeGetForegroundRoot()->IndexOf(Piece(pszName)));
    }
};
} // namespace

// Flies in until the entry stops by itself, then flies out, checking the corners, the pieces'
// sizes and the number of updates each half takes.
TEST_F(Flights, ATypeTwoFlightEntersAndExitsThroughItsCorners)
{
    FeForegroundInit("Cavern_VignetteMiddle");
    const Gui::Vector2 frame = FeGetForegroundFrame();
    EXPECT_EQ(frame.x, 1088.0f);
    EXPECT_EQ(frame.y, 624.0f);
    FeStack().nType = 2;
    FeTunnelEntry(750.0f);
    // The entry lies one frame to the right and one up, which picks the top right tunnel; the exit
    // has both signs turned and picks the bottom left one.
    EXPECT_EQ(FeGetForegroundState().entry.x, 1088.0f);
    EXPECT_EQ(FeGetForegroundState().entry.y, 624.0f);
    EXPECT_STREQ(Piece("Tunnel")->GetMeshName().Get(), "Cavern_TopRight");
    // The tunnel is three frames in each direction, 3 * 1088 by 3 * 624, and the other foreground
    // lies two frames away, at 2 * 1088 and 2 * 624.
    EXPECT_EQ(Piece("Tunnel")->GetStoredSize().x, 3264.0f);
    EXPECT_EQ(Piece("Tunnel")->GetStoredSize().y, 1872.0f);
    EXPECT_EQ(Offset("OtherForeground").x, 2176.0f);
    EXPECT_EQ(Offset("OtherForeground").y, 1248.0f);
    EXPECT_TRUE(Piece("OtherForeground")->AreAnyFlags(Gui::kBaseFlag_Visible));
    // The entry flies until past half the path.
    int32_t nEntry = 0;
    while (FeIsForegroundUpdating() && nEntry < 100)
    {
        FeRunForegroundUpdate(33.0f);
        ++nEntry;
    }
    // Half of 750 ms is 375: 11 steps of 33 reach 363, the 12th reaches 396 and ends the entry.
    EXPECT_EQ(nEntry, 12) << "750 ms: over half of it by the 12th step";
    EXPECT_GT(g_pCamera->GetPosition().x, 256.0f);
    FeTunnelExit();
    EXPECT_EQ(FeGetForegroundState().exit.x, -1088.0f);
    EXPECT_EQ(FeGetForegroundState().exit.y, -624.0f);
    EXPECT_STREQ(Piece("Tunnel")->GetMeshName().Get(), "Cavern_BottomLeft");
    int32_t nExit = 0;
    while (FeIsForegroundUpdating() && nExit < 100)
    {
        FeRunForegroundUpdate(33.0f);
        ++nExit;
    }
    // The entry used 396 of the 750 ms, which leaves 354. 11 steps make 363 and cover it; one more
    // update puts the camera back.
    EXPECT_EQ(nExit, 12) << "the 354 ms left take 11 steps, then the reset";
    EXPECT_EQ(g_pCamera->GetPosition().x, 256.0f) << "back at base";
    EXPECT_EQ(g_pCamera->GetPosition().y, 144.0f);
    EXPECT_FALSE(Piece("Tunnel")->AreAnyFlags(Gui::kBaseFlag_Visible));
}

// Two ways to get no flight: a screen type that has none, and an intro camera whose locator never
// moves, which would leave no length to measure progress against.
TEST_F(Flights, NoFlightForTypeEightOrAPathOfNoLength)
{
    FeForegroundInit("Cavern_VignetteMiddle");
    FeStack().nType = 8;
    FeTunnelEntry(750.0f);
    EXPECT_FALSE(FeIsForegroundUpdating());
    FeTunnelExit();
    EXPECT_FALSE(FeIsForegroundUpdating());
    // The first foreground is shut down and given its updates before the next one starts, so that
    // the new path length reaches a newly made intro camera.
    FeForegroundShutdown();
    FeRunForegroundUpdate(33.0f);
    Gui::Update();
    FeRunForegroundUpdate(33.0f);
    g_fPathLength = 0.0f;
    FeForegroundInit("Cavern_VignetteMiddle");
    FeStack().nType = 2;
    FeTunnelEntry(750.0f);
    EXPECT_FALSE(FeIsForegroundUpdating()) << "a path of no length is no flight";
    EXPECT_EQ(g_pCamera->GetPosition().x, 256.0f);
}

// Two hides need two shows before the root is visible again. The second half compares the
// projected offset with the formula written out.
TEST_F(Flights, HidingCountsAndTheCameraOffsetFollowsItsFormula)
{
    FeForegroundInit("Cavern_VignetteMiddle");
    FeHideForeground();
    FeHideForeground();
    FeShowForeground();
    EXPECT_FALSE(FeGetForegroundRoot()->AreAnyFlags(Gui::kBaseFlag_Visible));
    FeShowForeground();
    EXPECT_TRUE(FeGetForegroundRoot()->AreAnyFlags(Gui::kBaseFlag_Visible));

    // Moves the target 44 to the right and 36 up from the base of 256 and 144; these two
    // differences are what the formula scales.
    g_pCamera->SetTarget(300.0f, 180.0f, 0.0f);
    const Gui::Vector2 scale = Gui::GetGlobalScale();
    for (float fDepth : {0.0f, -200.0f})
    {
        // The factors 0.8 and 0.6 are the full width and height of the fixture's frustum. At depth
        // 0, k is 1 and the offsets before the global scale are 44 * 0.2 = 8.8 and 36 * 0.4 =
        // 14.4. At -200, k is about 1.267, so x turns slightly negative, about -0.59, while y is
        // 36 * 0.24 = 8.64.
        const float k = (750.0f - fDepth) / 750.0f;
        const XVector3f offset = FeProjectCameraOffset(fDepth);
        EXPECT_NEAR(offset.x, scale.x * (300.0f - 256.0f) * (1.0f - k * 0.8f), 1e-3f) << fDepth;
        EXPECT_NEAR(offset.y, scale.y * (180.0f - 144.0f) * (1.0f - k * 0.6f), 1e-3f) << fDepth;
    }
}
