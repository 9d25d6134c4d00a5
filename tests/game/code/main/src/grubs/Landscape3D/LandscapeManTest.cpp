#include "grubs/Landscape3D/LandscapeMan.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "LandGenTestSupport.h"
#include "Landscape3DTestSupport.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xapp/Message.h"
#include "qorhelp/IXCamera.h"
#include "xapp/TaskManager.h"
#include "xbase/Rezur.h"

namespace
{
using landgen_test::CountDraws;

// Hooks of a test: a water level, an avatar extent and an explore test that
// always overlaps, each counted. Install fills in those entries of the
// service's hooks with functions reading the one installed instance.
class TestHooks
{
public:
    void Install()
    {
        c_pThis = this;
        LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
        rHooks.GetWaterLevel = [](float* pfLevel) {
            if (!c_pThis->m_bWater)
                return false;
            *pfLevel = c_pThis->m_fWater;
            return true;
        };
        rHooks.GetAvatarExtent = [](void*, float* pfW, float* pfH) {
            *pfW = c_pThis->m_fW;
            *pfH = c_pThis->m_fH;
        };
        rHooks.ExploreOverlaps = [](void*, int32_t) {
            ++c_pThis->m_nExplores;
            return c_pThis->m_bOverlap;
        };
    }

    bool m_bWater = false;
    float m_fWater = 0.0f;
    float m_fW = 0.0f;
    float m_fH = 0.0f;
    bool m_bOverlap = false;
    int32_t m_nExplores = 0;
    static inline TestHooks* c_pThis = nullptr;
};

// A service made through its run-time class, with no visual landscape, a
// task manager in a logical update and a flat ground from row uGround (world
// y (767 - row) / 2) unless a column rule is given.
class LandscapeManTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pFactory = GetLodLandFactory();
        SetLodLandFactory(nullptr);
        m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pTm->AddRef();
        m_nLiveBefore = LandscapeMan::c_class.GetInstanceCount();
        m_pMan = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
        ASSERT_NE(m_pMan, nullptr);
        m_pMan->AddRef();
        m_pMan->GetLandscape().SetScale(0.5f);
        m_pMan->GetLandscape().InitLandscape(false);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        QorSeedLogicRand(777);
    }
    void TearDown() override
    {
        TaskManager::SetUpdateType(kUpdateTypeNone);
        LandscapeMan::ResetHooks();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        m_pMan->Release();
        EXPECT_EQ(LandscapeMan::c_class.GetInstanceCount(), m_nLiveBefore);
        EXPECT_EQ(LandscapeMan::GetInstance(), nullptr);
        m_pTm->Release();
        SetLodLandFactory(m_pFactory);
    }

    // Ground from row nRow(x) to the bottom in every column.
    template <class RowOf>
    void BuildGround(RowOf rowOf)
    {
        SpanArray& rMap = m_pMan->GetLandscape().GetCollisionMap();
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            rMap.OpenSpan(rowOf(x));
            rMap.CloseSpan(767);
        }
    }

    LodLandFactory m_pFactory = nullptr;
    TaskManager* m_pTm = nullptr;
    LandscapeMan* m_pMan = nullptr;
    uint32_t m_nLiveBefore = 0;
    TestHooks m_Hooks;
};

TEST_F(LandscapeManTest, DropPointBelowTheWaterFailsAfterThirtyTwoAttempts)
{
    // Ground below world y 83.5, water at 200: every surface is under it.
    BuildGround([](int32_t) { return 600; });
    m_Hooks.m_bWater = true;
    m_Hooks.m_fWater = 200.0f;
    m_Hooks.Install();
    uint32_t auBefore[5], auAfter[5];
    QorGetLogicRandState(auBefore);
    LandVector out{};
    LandVector result = m_pMan->FindDropPoint(&out, nullptr);
    QorGetLogicRandState(auAfter);
    EXPECT_EQ(out.x, -1.0f);
    EXPECT_EQ(out.y, -1.0f);
    EXPECT_EQ(out.z, -1.0f);
    EXPECT_EQ(result.x, -1.0f);
    EXPECT_EQ(CountDraws(auBefore, auAfter), 1 + 32 * 2);
    EXPECT_EQ(m_Hooks.m_nExplores, 0);
}

TEST_F(LandscapeManTest, DropPointWithTheDefaultsLandsOnTheSurface)
{
    BuildGround([](int32_t) { return 600; });
    uint32_t auBefore[5], auAfter[5];
    QorGetLogicRandState(auBefore);
    LandVector out{};
    m_pMan->FindDropPoint(&out, nullptr);
    QorGetLogicRandState(auAfter);
    const float ground = (767 - 600) * 0.5f; // the top pixel's world y
    // A point in the air or in the land: the surface one pixel up, minus one.
    EXPECT_GE(out.x, 16.0f);
    EXPECT_LE(out.x, 768.0f - 16.0f);
    EXPECT_NEAR(out.y, ground, 1.01f);
    EXPECT_FLOAT_EQ(out.z, out.y + 7.2f);
    // The first attempt is taken: no overlap, no water.
    EXPECT_EQ(CountDraws(auBefore, auAfter), 3);
}

TEST_F(LandscapeManTest, GrubSpawnPointsSpreadAndStayInTheirRange)
{
    BuildGround([](int32_t) { return 600; });
    struct Case
    {
        const char* name;
        int32_t xMin, xMax;
        float lo, hi;
    };
    const Case cases[] = {
        {"whole width", 0, 0, 16.0f, 768.0f - 16.0f},
        {"a range", 100, 300, 50.0f, 150.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float fMin = 1e9f, fMax = -1e9f;
        for (int32_t n = 0; n < 400; ++n)
        {
            uint32_t auBefore[5], auAfter[5];
            QorGetLogicRandState(auBefore);
            LandVector out{};
            ASSERT_TRUE(m_pMan->FindGrubSpawnPoint(nullptr, 0, &out, c.xMin, c.xMax, 1000, 0.0f));
            QorGetLogicRandState(auAfter);
            // Every attempt succeeds with the defaults: two draws.
            ASSERT_EQ(CountDraws(auBefore, auAfter), 2);
            ASSERT_GE(out.x, c.lo);
            ASSERT_LE(out.x, c.hi);
            EXPECT_NEAR(out.y, (767 - 600) * 0.5f + 0.5f, 1.01f);
            fMin = std::min(fMin, out.x);
            fMax = std::max(fMax, out.x);
        }
        // Spread over the range, not bunched at one end.
        EXPECT_LT(fMin, c.lo + (c.hi - c.lo) * 0.1f);
        EXPECT_GT(fMax, c.hi - (c.hi - c.lo) * 0.1f);
    }
}

TEST_F(LandscapeManTest, GrubSpawnDemandsChangeAtAttempts500And750)
{
    BuildGround([](int32_t) { return 600; });
    m_Hooks.Install();
    struct Case
    {
        const char* name;
        bool bOverlap; // the explore test always overlaps
        float fAvatarSize;
        int32_t nMaxAttempts;
        bool bFound;
        int32_t nAttempts; // attempts made (two draws each)
        int32_t nExplores;
    };
    const Case cases[] = {
        {"free: first attempt", false, 0.0f, 1000, true, 1, 1},
        {"overlap: taken at attempt 500", true, 0.0f, 1000, true, 501, 500},
        {"limit reached first", true, 0.0f, 10, false, 11, 11},
        {"found on the attempt past the limit is not taken", true, 0.0f, 500, false, 501, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Hooks.m_bOverlap = c.bOverlap;
        m_Hooks.m_fW = c.fAvatarSize;
        m_Hooks.m_fH = c.fAvatarSize;
        m_Hooks.m_nExplores = 0;
        uint32_t auBefore[5], auAfter[5];
        QorGetLogicRandState(auBefore);
        LandVector out{-5.0f, -5.0f, -5.0f};
        EXPECT_EQ(m_pMan->FindGrubSpawnPoint(nullptr, 0, &out, 0, 0, c.nMaxAttempts, 0.0f), c.bFound);
        QorGetLogicRandState(auAfter);
        EXPECT_EQ(CountDraws(auBefore, auAfter), c.nAttempts * 2);
        EXPECT_EQ(m_Hooks.m_nExplores, c.nExplores);
        if (!c.bFound)
        {
            EXPECT_EQ(out.x, -5.0f);
        }
    }
}

TEST_F(LandscapeManTest, GrubSpawnWithoutAClearBoxWaitsForAttempt750)
{
    // A ceiling down to row 590 over ground from row 600: the 5-unit gap
    // never holds the 20-unit avatar's box, and points in the ceiling find
    // their free space above the map. From attempt 750 on the box is not
    // asked for, so the first point that meets the ground is taken.
    SpanArray& rMap = m_pMan->GetLandscape().GetCollisionMap();
    rMap.BeginBuild(768);
    for (int32_t x = 0; x < 1536; ++x)
    {
        rMap.NewLine(x);
        rMap.OpenSpan(0);
        rMap.CloseSpan(590);
        rMap.OpenSpan(600);
        rMap.CloseSpan(767);
    }
    m_Hooks.m_fW = 20.0f;
    m_Hooks.m_fH = 20.0f;
    m_Hooks.Install();
    uint32_t auBefore[5], auAfter[5];
    QorGetLogicRandState(auBefore);
    LandVector out{};
    ASSERT_TRUE(m_pMan->FindGrubSpawnPoint(nullptr, 0, &out, 0, 0, 5000, 0.0f));
    QorGetLogicRandState(auAfter);
    const int32_t nDraws = CountDraws(auBefore, auAfter);
    EXPECT_GE(nDraws, 751 * 2);
    EXPECT_EQ(nDraws % 2, 0);
    EXPECT_EQ(m_Hooks.m_nExplores, 0);
    EXPECT_NEAR(out.y, (767 - 600) * 0.5f + 0.5f, 1.01f);
}

TEST_F(LandscapeManTest, GrubSpawnAvoidsTheWater)
{
    // The surface at world y 83.5, the water above it: only the limits of
    // the later attempts are left, and they keep out of the water too.
    BuildGround([](int32_t) { return 600; });
    m_Hooks.m_bWater = true;
    m_Hooks.m_fWater = 100.0f;
    m_Hooks.Install();
    LandVector out{};
    EXPECT_FALSE(m_pMan->FindGrubSpawnPoint(nullptr, 0, &out, 0, 0, 900, 0.0f));
}

int32_t SlopeRow(int32_t x)
{
    return std::clamp(900 - (x * 13) / 20, 10, 760);
}

TEST_F(LandscapeManTest, SurfacePoint)
{
    struct Case
    {
        const char* name;
        bool bSlope;
        bool bFlat;
        bool bFound;
    };
    const Case cases[] = {
        {"flat ground, flat asked", false, true, true},
        {"flat ground", false, false, true},
        {"slope, flat asked", true, true, false},
        {"slope", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The slope rises 13 pixels per 20 columns: a normal y near 0.9.
        if (c.bSlope)
        {
            BuildGround(SlopeRow);
        }
        else
        {
            BuildGround([](int32_t) { return 600; });
        }
        const int32_t column = 500;
        const float ppy = 2.0f;
        if (c.bSlope)
        {
            LandVector normal{};
            const float s = m_pMan->GetLandscape().FirstSolidBelow(column * 0.5f, 380.0f, 384.0f);
            m_pMan->GetLandscape().GetNormal(&normal, column * 0.5f, s, 0.0f, -1.0f, nullptr);
            ASSERT_GT(normal.y, 0.85f);
            ASSERT_LT(normal.y, 0.92f);
        }
        uint32_t auBefore[5], auAfter[5];
        QorGetLogicRandState(auBefore);
        const float result = m_pMan->FindSurfacePoint(column, c.bFlat);
        QorGetLogicRandState(auAfter);
        EXPECT_EQ(CountDraws(auBefore, auAfter), 1);
        if (!c.bFound)
        {
            EXPECT_EQ(result, -ppy);
            continue;
        }
        const int32_t row = c.bSlope ? SlopeRow(column) : 600;
        // The result is in pixels up from the bottom row.
        EXPECT_NEAR(result, static_cast<float>(767 - row), 2.01f);
    }
}

TEST_F(LandscapeManTest, MessagesEndAndUpdates)
{
    AssertCatcher catcher;
    EXPECT_EQ(LandscapeMan::GetInstance(), m_pMan);
    EXPECT_EQ(m_pMan->GetUpdateFlags(), 3u);

    // A second instance is reported.
    LandscapeMan* pSecond = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == 0"));
    pSecond->AddRef();
    pSecond->Release();
    EXPECT_EQ(LandscapeMan::GetInstance(), m_pMan);
    catcher.Clear();

    // Birth deactivates; death cleans up the flags.
    m_pMan->SetActive(true);
    TaskBirthMessage birth(7);
    EXPECT_EQ(m_pMan->HandleMessage(&birth), S_OK);
    EXPECT_FALSE(m_pMan->IsActive());
    EXPECT_EQ(m_pMan->GetTaskId(), 7u);
    m_pMan->GetLandscape().SetSolidOutside(true);
    Message death(kMsgTaskDeath);
    EXPECT_EQ(m_pMan->HandleMessage(&death), S_OK);
    EXPECT_FALSE(m_pMan->GetLandscape().IsSolidOutside());
    EXPECT_EQ(m_pMan->GetTaskId(), kTaskIdInvalid);

    // End without an active landscape changes nothing.
    m_pMan->GetLandscape().SetSolidOutside(true);
    m_pMan->End();
    EXPECT_TRUE(m_pMan->GetLandscape().IsSolidOutside());
    m_pMan->SetActive(true);
    m_pMan->End();
    EXPECT_FALSE(m_pMan->GetLandscape().IsSolidOutside());
    EXPECT_FALSE(m_pMan->IsActive());

    // The logical update refreshes the per-step copy only while active.
    BuildGround([](int32_t) { return 600; });
    EXPECT_EQ(m_pMan->LogicalUpdate(0), 33);
    EXPECT_FALSE(m_pMan->GetLandscape().GetStepCopy().IsSolidAt(60, 700));
    m_pMan->SetActive(true);
    EXPECT_EQ(m_pMan->LogicalUpdate(0), 33);
    EXPECT_TRUE(m_pMan->GetLandscape().GetStepCopy().IsSolidAt(60, 700));
    EXPECT_EQ(m_pMan->GraphicalUpdate(0), 0);

    // Without a visual landscape the loaders fail.
    EXPECT_FALSE(m_pMan->LoadLevelBin("level.bin"));
    EXPECT_FALSE(m_pMan->LoadFortBin("fort_L.bin", true));
    EXPECT_EQ(catcher.Count(), 0u);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Heights 30000 + 2 x column, one row after the other.
std::vector<uint8_t> HeightBytes(uint32_t nColumns, uint32_t nRows)
{
    std::vector<uint8_t> bytes;
    for (uint32_t r = 0; r < nRows; ++r)
        for (uint32_t c = 0; c < nColumns; ++c)
        {
            const uint16_t v = static_cast<uint16_t>(30000 + 2 * c);
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
    return bytes;
}

TEST_F(LandscapeManTest, LevelAndFortFilesIntoTheVisualLandscape)
{
    Landscape3D::InstallFactory();
    m_pMan->GetLandscape().InitLandscape(false);
    Landscape3D* pLand = dynamic_cast<Landscape3D*>(g_pLodLand);
    ASSERT_NE(pLand, nullptr);
    TempDir dir;
    const std::string level = dir.File("level.bin"), sam = dir.File("level.sam");
    const std::string left = dir.File("fort_L.bin"), right = dir.File("fort_R.bin");
    WriteFile(level, HeightBytes(1536, 768));
    WriteFile(left, HeightBytes(768, 768));
    WriteFile(right, HeightBytes(768, 768));
    std::vector<TestColumn> columns(1536, TestColumn{{600, 767, 0}});
    WriteFile(sam, SamBytes(768, columns));

    // A level: heights, then spans.
    EXPECT_TRUE(m_pMan->LoadLevelBin(level.c_str()));
    EXPECT_EQ(pLand->FrontAt(1535, 767), 15000 + 1535);
    EXPECT_TRUE(m_pMan->LoadLevelSpans(sam.c_str()));
    EXPECT_TRUE(m_pMan->GetLandscape().GetCollisionMap().IsSolidAt(700, 650));
    EXPECT_FALSE(m_pMan->GetLandscape().GetCollisionMap().IsSolidAt(700, 500));

    // Two forts: the left one fills columns 0 to 767, the right one 768 to
    // 1535, each from its own column 0.
    std::fill_n(pLand->GetFrontMap(), 1536 * 768, uint16_t{0});
    EXPECT_TRUE(m_pMan->LoadFortBin(left.c_str(), true));
    EXPECT_EQ(pLand->FrontAt(767, 0), 15000 + 767);
    EXPECT_EQ(pLand->FrontAt(768, 0), 0);
    EXPECT_TRUE(m_pMan->LoadFortBin(right.c_str(), false));
    EXPECT_EQ(pLand->FrontAt(768, 0), 15000);
    EXPECT_EQ(pLand->FrontAt(1535, 0), 15000 + 767);
    m_pMan->GetLandscape().RebuildCollisionFromMap();

    // Missing files fail and leave their columns zero-filled.
    EXPECT_FALSE(m_pMan->LoadFortBin(dir.File("missing_R.bin").c_str(), false));
    EXPECT_EQ(pLand->FrontAt(1535, 0), 0);
    EXPECT_EQ(pLand->FrontAt(767, 0), 15000 + 767);
    EXPECT_FALSE(m_pMan->LoadLevelBin(dir.File("missing.bin").c_str()));
    EXPECT_EQ(pLand->FrontAt(767, 0), 0);

    // The graphical update runs the visual landscape's unit of work while
    // active; End takes the visual landscape away.
    m_pMan->SetActive(true);
    EXPECT_EQ(m_pMan->GraphicalUpdate(0), 0);
    m_pMan->End();
    EXPECT_EQ(g_pLodLand, nullptr);
}

// Hooks of the round, the camera and the busy tests.
class RoundHooks
{
public:
    void Install()
    {
        c_pThis = this;
        LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
        rHooks.GetCameraDistances = [](float* pfClose, float* pfMid, float* pfFar) {
            *pfClose = 100.0f;
            *pfMid = 300.0f;
            *pfFar = 1000.0f;
            return true;
        };
        rHooks.IsCampaignLandscapeMission = [] { return c_pThis->m_bMission; };
        rHooks.GetCurrentRoundType = [] { return c_pThis->m_nType; };
        rHooks.GetCurrentRoundKind = [] { return c_pThis->m_nKind; };
        rHooks.GetWaterParticleCount = [] { return c_pThis->m_uParticles; };
        rHooks.IsLandscapeGeneratorBusy = [] { return c_pThis->m_bGenerating; };
    }

    bool m_bMission = false;
    int32_t m_nType = 0;
    int32_t m_nKind = 0;
    uint32_t m_uParticles = 0;
    bool m_bGenerating = false;
    static inline RoundHooks* c_pThis = nullptr;
};

TEST_F(LandscapeManTest, SpecialRoundsBusyAndCreatedLandscape)
{
    RoundHooks hooks;
    hooks.Install();
    struct Case
    {
        const char* name;
        bool bMission;
        int32_t nType, nKind;
        bool bSpecial;
    };
    const Case cases[] = {
        {"plain round", false, 0, 0, false}, {"campaign mission with textures", true, 0, 0, true},
        {"round type 1", false, 1, 0, true}, {"playable intro", false, 0, 4, true},
        {"other kind", false, 2, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hooks.m_bMission = c.bMission;
        hooks.m_nType = c.nType;
        hooks.m_nKind = c.nKind;
        EXPECT_EQ(m_pMan->IsSpecialLandscapeRound(), c.bSpecial);
    }

    EXPECT_FALSE(m_pMan->IsLandscapeBusy());
    hooks.m_uParticles = 3;
    EXPECT_TRUE(m_pMan->IsLandscapeBusy());
    hooks.m_uParticles = 0;
    hooks.m_bGenerating = true;
    EXPECT_TRUE(m_pMan->IsLandscapeBusy());

    // A created landscape is hidden, with distances halfway between the
    // camera's and the last one never reached.
    Landscape3D::InstallFactory();
    m_pMan->CreateLandscape();
    Landscape3D* pLand = dynamic_cast<Landscape3D*>(g_pLodLand);
    ASSERT_NE(pLand, nullptr);
    EXPECT_FALSE(pLand->IsVisible());
    EXPECT_FLOAT_EQ(pLand->GetLodDistances()[0], 200.0f);
    EXPECT_FLOAT_EQ(pLand->GetLodDistances()[1], 650.0f);
    EXPECT_FLOAT_EQ(pLand->GetLodDistances()[2], 4294967296.0f);
    m_pMan->DestroyLandscape();
    EXPECT_EQ(g_pLodLand, nullptr);
}
// Hooks of the frame: a shadow manager's light, a camera and the water.
class FrameHooks
{
public:
    void Install()
    {
        c_pThis = this;
        LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
        rHooks.GetLightDirection = [](float* pfXYZ) {
            pfXYZ[0] = 0.25f;
            pfXYZ[1] = -0.5f;
            pfXYZ[2] = 1.0f;
            return true;
        };
        rHooks.GetCameras = [](IXCamera** ppMain, IXCamera** ppShadow) {
            *ppMain = c_pThis->m_pCamera;
            if (c_pThis->m_pCamera)
                c_pThis->m_pCamera->AddRef();
            *ppShadow = nullptr;
        };
        rHooks.GetWaterLevel = [](float* pfLevel) {
            *pfLevel = c_pThis->m_fWater;
            return true;
        };
    }
    IXCamera* m_pCamera = nullptr;
    float m_fWater = 0.0f;
    static inline FrameHooks* c_pThis = nullptr;
};

TEST_F(LandscapeManTest, TheFrameGetsTheLightTheCameraAndTheWater)
{
    FrameHooks hooks;
    ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&hooks.m_pCamera)),
              S_OK);
    // Looking at the landscape's centre from 400 units in front of it.
    hooks.m_pCamera->SetFrustum({-0.4f, 0.4f, -0.25f, 0.25f, 1.0f, 5000.0f, 0});
    hooks.m_pCamera->SetPosition(384.0f, 192.0f, 400.0f);
    hooks.m_pCamera->SetTarget(384.0f, 192.0f, 0.0f);
    hooks.m_fWater = 100.0f;
    hooks.Install();
    Landscape3D::InstallFactory();
    m_pMan->CreateLandscape();
    Landscape3D* pLand = dynamic_cast<Landscape3D*>(g_pLodLand);
    ASSERT_NE(pLand, nullptr);
    pLand->SetLodDistances(100.0f, 200.0f, 300.0f);
    FillWithLand(*pLand);
    pLand->SetVisible(true);
    m_pMan->SetActive(true);

    m_pMan->LogicalUpdate(0);
    EXPECT_EQ(pLand->GetLightDirection()[0], -0.25f);
    EXPECT_EQ(pLand->GetLightDirection()[2], -1.0f);

    // One unit of work per frame: a dirty section takes three frames.
    pLand->MarkSectionDirty(1, 1);
    for (size_t nLeft : {2u, 1u, 0u})
    {
        m_pMan->GraphicalUpdate(0);
        EXPECT_EQ(pLand->GetHeightDirty().size() + pLand->GetImageDirty().size() + pLand->GetSmoothDirty().size(),
                  nLeft);
    }
    // The camera's view: the centre drawn, the far corner not; the water
    // (100) hides the lowest row for the camera and for the shadow.
    EXPECT_TRUE(pLand->IsSectionMainVisible(6, 3));
    EXPECT_FALSE(pLand->IsSectionMainVisible(0, 5));
    EXPECT_FALSE(pLand->IsSectionMainVisible(6, 0));
    EXPECT_FALSE(pLand->IsSectionShadowVisible(6, 0));
    EXPECT_TRUE(pLand->IsSectionShadowVisible(0, 5));
    EXPECT_EQ(pLand->GetCurrentLod(), 0);

    m_pMan->End();
    hooks.m_pCamera->Release();
}
} // namespace
