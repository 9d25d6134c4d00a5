// Land generation: where each round's landscape comes from, the facade's
// flags, the preview's updates and the camera framing.
#include "grubs/Landscape3D/LandGen.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LandGenTestSupport.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "landscape/SpanFile.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace landgen_test
{
// Alliances do not follow the team order: team 0 is in alliance 1 and team 1 in alliance 0, and a
// team past 3 gets -1. The strings are filled in by each case of a test.
class TestRounds : public LandRoundSource
{
public:
    uint32_t GetNumAlliances() override { return m_uAlliances; }
    int32_t GetTeamAlliance(uint32_t uTeam) override { return uTeam < 4 ? m_anAlliance[uTeam] : -1; }
    std::string GetTeamFortGameName(uint32_t uTeam) override { return uTeam == 0 ? "FortA" : "FortB"; }
    std::string GetCampaignName() override { return m_strCampaign; }
    std::string GetMissionName() override { return m_strMission; }
    std::string GetMissionLevelBin() override { return m_strLevelBin; }

    uint32_t m_uAlliances = 2;
    int32_t m_anAlliance[4] = {1, 0, 0, 1};
    std::string m_strCampaign;
    std::string m_strMission;
    std::string m_strLevelBin;
};

// The factors for z and y differ, 1.5 and 2, so swapping them would change the recorded camera
// position. Of the target only z is kept.
class TestLandGenHooks : public LandGenHooks
{
public:
    bool GetViewWindow(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = 2.0f;
        *pfHeight = 1.0f;
        return true;
    }
    void SetCamera(float px, float py, float pz, float tx, float ty, float tz) override
    {
        m_afPos[0] = px;
        m_afPos[1] = py;
        m_afPos[2] = pz;
        m_fTargetZ = tz;
    }
    void GetCameraMults(float* pfZ, float* pfY) override
    {
        *pfZ = 1.5f;
        *pfY = 2.0f;
    }
    void RefreshPreviewPhysicsObjects() override { ++m_nRefreshes; }

    float m_afPos[3] = {};
    float m_fTargetZ = 0.0f;
    int32_t m_nRefreshes = 0;
};

// Ground from row 500 down in every column, as a span file's bytes.
std::vector<uint8_t> GroundSpans(uint32_t uRow)
{
    auto spans = std::make_unique<SpanArray>();
    spans->BeginBuild(H);
    // Each column gets one solid span from uRow to the bottom row; with uRow 500, rows 500 to 767
    // are solid and Top gives 500.
    for (uint32_t x = 0; x < W; ++x)
    {
        spans->NewLine(static_cast<int32_t>(x));
        spans->OpenSpan(uRow);
        spans->CloseSpan(H - 1);
    }
    spans->CloseSpan(H - 1);
    return EncodeSpanFile(*spans);
}

std::vector<uint8_t> Heights(uint32_t nValues, uint16_t uValue)
{
    std::vector<uint8_t> b(nValues * 2);
    for (uint32_t i = 0; i < nValues; ++i)
    {
        // Low byte first: 60000 is 0xEA60 and is written as 0x60, 0xEA.
        b[2 * i] = static_cast<uint8_t>(uValue);
        b[2 * i + 1] = static_cast<uint8_t>(uValue >> 8);
    }
    return b;
}

class LandGenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LandRounds::SetSource(&m_Rounds);
        LandGen::SetHooks(&m_Hooks);
        // The two span files start at different rows, 500 and 300, so the first solid row tells
        // which of them was loaded.
        m_World.Files().WriteBytes("level/SpanArray.sam", GroundSpans(500));
        m_World.Files().WriteBytes("common/missions/PlayableIntro/SpanArray.sam", GroundSpans(300));
        m_World.Files().WriteBytes("common/Missions/Intro/PlayableIntro.bin", Heights(W * H, 0));
        // A fort file covers half the width, 768 of 1536 columns. The left one is high throughout
        // and the right one is zero, so the left half comes out solid and the right half empty.
        m_World.Files().WriteBytes("common/Reduz/FortA_L.bin", Heights(768 * H, 60000));
        m_World.Files().WriteBytes("common/Reduz/FortB_R.bin", Heights(768 * H, 0));
        m_World.Files().WriteBytes("common/Camp/M1.bin", Heights(W * H, 0));
        // The service starts inactive so that a later IsActive check proves CreateLandscape
        // switched it on.
        m_World.Man().SetActive(false);
        m_Rounds.m_Current.uNumTeams = 2;
    }
    // The hooks and the round source are members of this fixture, and g_LandData may still hold
    // the address of a description local to the test body that has just ended, so these pointers
    // are cleared here.
    void TearDown() override
    {
        LandGen::SetHooks(nullptr);
        LandRounds::SetSource(nullptr);
        g_LandData = nullptr;
        g_pPlacementLandData = nullptr;
    }

    // The first solid row of a column, -1 when none.
    int32_t Top(uint32_t x) const
    {
        const SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
        for (uint32_t r = 0; r < H; ++r)
            if (rSpans.GetNodeAt(x, r))
                return static_cast<int32_t>(r);
        return -1;
    }
    // Gives 0 when nothing was drawn and -1 when CountDraws passes its limit; a caller testing for
    // != 0 takes both -1 and a positive count as drawing.
    int32_t Draws(const uint32_t auFrom[5]) const
    {
        uint32_t auNow[5];
        QorGetLogicRandState(auNow);
        return CountDraws(auFrom, auNow);
    }

    GenWorld m_World;
    TestRounds m_Rounds;
    TestLandGenHooks m_Hooks;
};

// The name "abc" leads to generation and "Lvl1" to the level's span file, unless forts, the intro
// kind or a mission's level file take over. Logic draws are expected just in the two cases that
// generate from scratch.
TEST_F(LandGenTest, EachSourceOfARound)
{
    struct Case
    {
        const char* name;
        uint32_t uKind;
        const char* pszLandscape;
        uint8_t uForts;
        const char* pszCampaign;
        const char* pszLevelBin;
        uint32_t uStageAfter;
        // Since -1 already means an empty column, -2 is the mark for no check; it is used where
        // the ground depends on the mask and the draws.
        int32_t nTop; // the first solid row of column 10, -2: not checked
        bool bDraws;
    } cases[] = {
        {"generated", 0, "abc", 0, "", "", RandomLandscape::kStage_CreateSpanArray, -2, true},
        {"level", 0, "Lvl1", 0, "", "", RandomLandscape::kStage_CreateHeightMaps, 500, false},
        {"forts", 0, "abc", 1, "", "", RandomLandscape::kStage_Invalid, 0, false},
        {"playable intro", 4, "abc", 0, "", "", RandomLandscape::kStage_Invalid, 300, false},
        {"mission with a level file", 0, "Lvl1", 0, "Camp", "common:/Camp/M1.bin", RandomLandscape::kStage_Invalid,
         500, false},
        {"mission without one", 0, "abc", 0, "Camp", "", RandomLandscape::kStage_CreateSpanArray, -2, true},
    };
    for (const Case& c : cases)
    {
        m_World.Man().SetActive(false);
        m_World.Gen().ClearSpanFileName();
        // Finished is not among the stages the table expects, so a call that left the stage
        // untouched would fail the check.
        m_World.Gen().SetStage(RandomLandscape::kStage_Finished);
        m_Rounds.m_Current.uKind = c.uKind;
        m_Rounds.m_Current.uSeed = 5;
        m_Rounds.m_Current.uForts = c.uForts;
        m_Rounds.m_Current.strLandscapeName = c.pszLandscape;
        m_Rounds.m_strCampaign = c.pszCampaign;
        m_Rounds.m_strMission = c.pszCampaign;
        m_Rounds.m_strLevelBin = c.pszLevelBin;
        // Every case starts from the same random state, read after seeding so that the seeding
        // itself does not count as a draw.
        QorSeedLogicRand(5);
        uint32_t auFrom[5];
        QorGetLogicRandState(auFrom);
        LandGen::CreateLandscape(nullptr, true, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(g_LandData, &g_LandGenData) << c.name;
        EXPECT_EQ(g_pPlacementLandData, g_LandData) << c.name;
        EXPECT_TRUE(m_World.Man().IsActive()) << c.name;
        EXPECT_EQ(m_World.Gen().GetStage(), c.uStageAfter) << c.name;
        EXPECT_EQ(Draws(auFrom) != 0, c.bDraws) << c.name;
        if (c.nTop != -2)
        {
            // M1.bin holds zero heights, so row 500 in the mission case comes from
            // level/SpanArray.sam; the intro's row 300 likewise comes from its span file.
            EXPECT_EQ(Top(10), c.nTop) << c.name;
        }
        // Column 1000 lies in the right half, columns 768 to 1535, which FortB_R leaves empty,
        // while column 10 on the left is solid from row 0.
        if (c.uForts)
        {
            // Team 0 (alliance 1) on the left, team 1 (alliance 0) right.
            EXPECT_EQ(Top(1000), -1) << c.name;
        }
        m_World.RunToEnd();
        // This picks out the "level" case, the one with a four-letter name and no level file. The
        // name of the span file must still be set after the run has ended.
        if (std::strlen(c.pszLandscape) == 4 && c.pszLevelBin[0] == 0)
        {
            EXPECT_EQ(m_World.Gen().GetSpanFileName(), "level:/SpanArray.sam");
        }
    }
}

TEST_F(LandGenTest, SolidOutsideFollowsCavernsForGeneratedRounds)
{
    // With "abc" the round's flag is the opposite of the expected result, so it cannot be what
    // decides: types 0 and 1 give false with flag 1, the cavern types 2 and 3 give true with flag
    // 0. With "Lvl1" the result equals the round's flag.
    struct Case
    {
        uint32_t uLandType;
        const char* pszLandscape;
        uint8_t uRoundSolid;
        bool bSolid;
    } cases[] = {
        {0, "abc", 1, false}, {1, "abc", 1, false}, {2, "abc", 0, true}, {3, "abc", 0, true},
        {2, "Lvl1", 0, false}, {0, "Lvl1", 1, true},
    };
    for (const Case& c : cases)
    {
        m_World.Man().SetActive(false);
        m_World.Gen().ClearSpanFileName();
        m_Rounds.m_Current.uLandType = c.uLandType;
        m_Rounds.m_Current.uSolidOutside = c.uRoundSolid;
        m_Rounds.m_Current.strLandscapeName = c.pszLandscape;
        LandGen::CreateLandscape(nullptr, true, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(BaseLandscape::GetInstance()->IsSolidOutside(), c.bSolid) << c.uLandType << c.pszLandscape;
        m_World.RunToEnd();
    }
    // A preview description clears both flags.
    const PreviewLandData preview = MakeData(2, 3);
    LandGen::CreateLandscape(&preview, false, 0.0f, -40.0f, -25.0f);
    EXPECT_FALSE(BaseLandscape::GetInstance()->IsIndestructible());
    m_World.RunToEnd();
    // The cavern mask still makes the outside solid when generated.
    EXPECT_TRUE(BaseLandscape::GetInstance()->IsSolidOutside());
}

TEST_F(LandGenTest, UpdateRebuildsOnlyForChangesOfLandOrTheme)
{
    // g_LandData keeps the address it is given, so these descriptions have to stay alive across
    // the updates that follow.
    PreviewLandData a = MakeData(0, 3), b = MakeData(0, 3);
    b.SetMinesQuantity(2);
    LandGen::CreateLandscape(&a, false, 0.0f, -40.0f, -25.0f);
    m_World.RunToEnd();
    // The new description comes first and the one to compare with second. A different mines
    // quantity moves g_LandData to b but leaves the generator at Finished.
    LandGen::UpdateLandscape(&b, &a);
    EXPECT_EQ(g_LandData, &b);
    EXPECT_EQ(m_World.Gen().GetStage(), RandomLandscape::kStage_Finished);
    PreviewLandData c = b;
    c.SetWaterOn(false);
    LandGen::UpdateLandscape(&c, &b);
    EXPECT_EQ(g_LandData, &c);
    EXPECT_FALSE(m_World.Gen().IsIdle());
    // A water change rebuilds the land without refreshing the physics objects; the theme change
    // below does both.
    EXPECT_EQ(m_Hooks.m_nRefreshes, 0);
    m_World.RunToEnd();
    PreviewLandData d = c;
    d.SetTheme(99);
    LandGen::UpdateLandscape(&d, &c);
    EXPECT_EQ(m_Hooks.m_nRefreshes, 1);
    EXPECT_FALSE(m_World.Gen().IsIdle());
    m_World.RunToEnd();
    // A loaded landscape is never regenerated.
    PreviewLandData e = d;
    // The seed changes along with the loaded flag, so an idle generator shows that the flag wins
    // over a changed seed.
    e.SetSeed(1000);
    e.SetLoadedLandscape(true);
    LandGen::UpdateLandscape(&e, &d);
    EXPECT_TRUE(m_World.Gen().IsIdle());
    EXPECT_EQ(g_LandData, &e);
    EXPECT_EQ(LandGen::GetTheme(), 99u);
}

TEST_F(LandGenTest, TheCameraFramesTheWholeLandscape)
{
    // At scale 0.5 the land of 1536 x 768 measures 768 x 384, with its centre at 384, 192. The
    // distance is 384 / 1 = 384, which times 1.5 puts z at 576 and the target one unit nearer at
    // 575.
    LandGen::FrameCamera(0.0f, 0.0f, 0.0f);
    // The real window 2 x 1 against 768 x 384: the height decides.
    EXPECT_FLOAT_EQ(m_Hooks.m_afPos[0], 384.0f);
    EXPECT_FLOAT_EQ(m_Hooks.m_afPos[1], 192.0f * 2.0f);
    EXPECT_FLOAT_EQ(m_Hooks.m_afPos[2], 384.0f * 1.5f);
    EXPECT_FLOAT_EQ(m_Hooks.m_fTargetZ, 384.0f * 1.5f - 1.0f);
    // Offsets are added before the multipliers: y is 192 - 40 = 152, then 152 x 2 = 304, and -25
    // joins the distance before it is multiplied by 1.5.
    LandGen::FrameCamera(0.0f, -40.0f, -25.0f);
    // The fixed 4 : 3 preview window: the width decides.
    EXPECT_FLOAT_EQ(m_Hooks.m_afPos[1], 152.0f * 2.0f);
    EXPECT_FLOAT_EQ(m_Hooks.m_afPos[2], (768.0f / LandGen::kPreviewWindowWidth - 25.0f) * 1.5f);
}
} // namespace landgen_test
