// Campaign groups: one mission of one set read into its record.
#include <gtest/gtest.h>

#include <string>

#include "grubs/framework/ResourceGroupCampaigns.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

using Script::Datum;

namespace
{
// Parses a text of two campaign sets, files it with the group manager and checks the record read
// back for a mission chosen by index or by name. The fixture loads the text anew before each test,
// and the static readers then work on the filed groups. Text order gives the indices: Chapter1 is
// set 0 with Farmyard and Sewer as missions 0 and 1, and Puzzles is set 1 with one mission. Keys
// left out of one mission but present in another show what an absent key reads as.
const char* const kCampaigns = R"(Campaigns =
{
    Chapter1 =
    {
        Type = "Campaign";
        CampaignData =
        {
            MappedPath = "data:/C1";
            MappedScriptPath = "scripts:/C1";
            MappedSceneLibraryPath = "objects:/C1";
            GlobalCampaignSetNumber = 7;
            TeamSetByScript = false;
            Type = "Story";
            Category = "Main";
        }
        CampaignGuiData =
        {
            GuiControl = "Ctl";
            OverrideCamera = false;
            CameraAngle = 90;
            CameraPosition = { x = 1; y = 2; z = 3; }
            Button = "Btn1";
            SetTitle = "Title1";
            PhotoName = "Photo";
        }
        CampaignGroupDisplayData =
        {
            Farmyard =
            {
                Title = "T";
                GrubsFromUserTeam = 2;
                Medals = { Bronze = { Time = 300; Reward = 1; } Silver = { Time = 200; Reward = 2; } Gold = { Time = 100; Reward = 3; } }
                LandscapeTextures = "bundles:/Farm.bdl";
            }
            Sewer =
            {
                GrubClasses = { a = "One"; b = "Two"; c = "Three"; d = "Four"; e = "Five"; f = "Six"; }
                Medals = { Bronze = { Time = 1; Reward = 1; } Silver = { Time = 1; Reward = 1; } Gold = { Time = 1; Reward = 1; } }
            }
        }
        CampaignToyData = { ToyGID = ""; }
    }
    Puzzles =
    {
        Type = "Campaign";
        CampaignData = { MappedPath = "p"; MappedScriptPath = "p"; MappedSceneLibraryPath = "p"; GlobalCampaignSetNumber = 1; TeamSetByScript = true; Type = "Puzzle"; }
        CampaignGuiData = { GuiControl = "g"; OverrideCamera = true; CameraAngle = 0; CameraPosition = { x = 0; y = 0; z = 0; } Button = "b"; SetTitle = "s"; PhotoName = "p"; }
        CampaignGroupDisplayData = { Only = { Medals = { Bronze = { Time = 1; Reward = 1; } Silver = { Time = 1; Reward = 1; } Gold = { Time = 1; Reward = 1; } } } }
        CampaignToyData = { ToyGID = "Duck"; }
    }
}
)";

class ResourceGroupCampaignsTest : public ::testing::Test
{
protected:
    // The live count is taken after Init and before the manager exists, so the datums of the
    // manager and the parsed text are all covered by the check in TearDown. The fixture holds one
    // reference to the manager.
    void SetUp() override
    {
        Datum::Init();
        m_nLive = Datum::GetLiveCount();
        m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pMan->AddRef();
        Datum* pRoot = Datum::LoadText(kCampaigns, static_cast<uint32_t>(std::char_traits<char>::length(kCampaigns)),
                                       "campaigns");
        ASSERT_NE(pRoot, nullptr);
        // The root is released straight after filing, so the strings the tests compare later must
        // stay valid without this reference.
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        pRoot->Release();
    }
    void TearDown() override
    {
        // The manager goes first because filed groups would still count as live datums, and the
        // count must be read before Term.
        m_pMan->Release();
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Datum::Term();
    }
    ResourceGroupMan* m_pMan = nullptr;
    int32_t m_nLive = 0;
};

// One record serves three reads in a row, so a value left over from an earlier mission would show
// up in the later checks.
TEST_F(ResourceGroupCampaignsTest, AMissionReadsItsSetAndItsOwnKeys)
{
    ASSERT_EQ(ResourceGroupCampaigns::GetCampaignSetCount(), 2u);
    EXPECT_EQ(ResourceGroupCampaigns::GetMissionCount(0), 2u);
    CampaignInfo info;
    ASSERT_EQ(ResourceGroupCampaigns::GetCampaign(&info, 0, 0), S_OK);
    EXPECT_TRUE(info.Valid);
    EXPECT_STREQ(info.GroupName, "Chapter1");
    EXPECT_EQ(info.GroupIndex, 0u);
    EXPECT_EQ(info.MissionIndex, 0u);
    EXPECT_EQ(info.MissionCount, 2u);
    EXPECT_STREQ(info.MissionName, "Farmyard");
    EXPECT_STREQ(info.MappedPathCopy, "data:/C1");
    EXPECT_EQ(info.GlobalCampaignSetNumber, 7u);
    EXPECT_FALSE(info.TeamSetByScript);
    EXPECT_FALSE(info.OverrideCamera);
    EXPECT_EQ(info.CameraRotation.x, 0.0f);
    // The text gives the angle in degrees and the record holds radians about y: 90 * pi / 180 =
    // 1.5707964. The comparison is exact, so a change in rounding fails here.
    EXPECT_EQ(info.CameraRotation.y, 1.5707964f);
    EXPECT_EQ(info.CameraRotation.z, 0.0f);
    EXPECT_FLOAT_EQ(info.CameraPosition.z, 3.0f);
    EXPECT_EQ(info.ButtonHash, GuiNameHash("Btn1"));
    // Farmyard has no GrubClasses table, which reads as a count of zero.
    EXPECT_EQ(info.GrubClassCount, 0u);
    EXPECT_EQ(info.GrubsFromUserTeam, 2u);
    EXPECT_EQ(info.Medals[CampaignInfo::kMedal_Gold].Time, 100u);
    EXPECT_EQ(info.Medals[CampaignInfo::kMedal_Bronze].Reward, 1u);
    EXPECT_STREQ(info.LandscapeTextures, "bundles:/Farm.bdl");
    EXPECT_EQ(info.LevelBin, nullptr);
    EXPECT_FALSE(info.HasToy);

    // Set and mission names match regardless of case; Sewer is the second mission of its set,
    // hence index 1.
    ASSERT_EQ(ResourceGroupCampaigns::GetCampaignInfo(&info, "CHAPTER1", "sewer"), S_OK);
    EXPECT_EQ(info.MissionIndex, 1u);
    // Sewer lists six classes but the record keeps the first four, One to Four. The assertion
    // stops the test before the array is indexed with a wrong count.
    ASSERT_EQ(info.GrubClassCount, 4u);
    EXPECT_STREQ(info.GrubClasses[0], "One");
    EXPECT_STREQ(info.GrubClasses[3], "Four");
    // An absent GrubsFromUserTeam reads as all bits set, which also proves that Farmyard's 2 was
    // overwritten.
    EXPECT_EQ(info.GrubsFromUserTeam, 0xFFFFFFFFu);

    ASSERT_EQ(ResourceGroupCampaigns::GetCampaignByGid("puzzles", &info, 0), S_OK);
    EXPECT_TRUE(info.HasToy);
    EXPECT_STREQ(info.ToyGID, "Duck");
}

TEST_F(ResourceGroupCampaignsTest, BadIndicesAndNamesFailWithTheirTexts)
{
    // The lambdas capture nothing, so they convert to plain function pointers and calls with
    // different argument lists fit one table.
    struct Case
    {
        const char* pszWhat;
        HRESULT (*read)(CampaignInfo*);
        const char* pszText;
    };
    // Both index rows use the first value out of range: there are two sets and two missions in set
    // 0, so 2 fails where 1 would pass.
    const Case cases[] = {
        {"set index", [](CampaignInfo* p) { return ResourceGroupCampaigns::GetCampaign(p, 2, 0); },
         "Campaign type index it too high"},
        {"mission index equal to the count", [](CampaignInfo* p) { return ResourceGroupCampaigns::GetCampaign(p, 0, 2); },
         "Not that many campaigns in this index"},
        {"unknown set", [](CampaignInfo* p) { return ResourceGroupCampaigns::GetCampaignByGid("Nope", p, 0); },
         "Failed to find the campaign GID"},
        {"unknown set by name", [](CampaignInfo* p) { return ResourceGroupCampaigns::GetCampaignInfo(p, "Nope", "Sewer"); },
         "Failed to find the campaign GID"},
        {"unknown mission", [](CampaignInfo* p) { return ResourceGroupCampaigns::GetCampaignInfo(p, "Chapter1", "Moon"); },
         "GetCampaignInfo() Mission not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CampaignInfo info;
        // A good read fills the record first, so the checks below prove that a failed read resets
        // it. Chapter1 leaves both flags false, for example, and the failure must turn them true.
        ASSERT_EQ(ResourceGroupCampaigns::GetCampaign(&info, 0, 0), S_OK);
        AssertCatcher asserts;
        EXPECT_EQ(c.read(&info), E_FAIL);
        EXPECT_TRUE(asserts.Saw(c.pszText));
        EXPECT_FALSE(info.Valid);
        EXPECT_EQ(info.GroupName, nullptr);
        EXPECT_EQ(info.GroupIndex, 0xFFFFFFFFu);
        EXPECT_TRUE(info.TeamSetByScript);
        EXPECT_TRUE(info.OverrideCamera);
    }
    AssertCatcher asserts;
    // The count has no error code to return, so a bad set index gives zero together with a report.
    EXPECT_EQ(ResourceGroupCampaigns::GetMissionCount(5), 0u);
    EXPECT_TRUE(asserts.Saw("No such campaign index or sub data exists"));
}
} // namespace
