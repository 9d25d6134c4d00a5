// The generated level files read through the game's own loaders: the
// playable intro's height file fills the visual landscape's maps and its
// span file the collision map, and the two agree on where the land is; the
// match levels' rounds fit the world the game makes for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeBinFiles.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ReadBack.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/Win32Storage.h"

namespace
{
TEST(GeneratedLevels, ThePlayableIntroLoadsAndItsTwoFilesAgree)
{
    const std::string root = QOR_DATA_ROOT;
    auto land = std::make_unique<Landscape3D>();
    land->SetWorldPerPixel(0.5f);
    land->Build(768.0f, 384.0f, 150.0f, false);
    ASSERT_TRUE(LandscapeBin::LoadLevelBinFile(*land, (root + "/commondata/Missions/Intro/PlayableIntro.bin").c_str()));
    auto spans = std::make_unique<SpanArray>();
    ASSERT_TRUE(spans->LoadSpanFile((root + "/commondata/missions/PlayableIntro/SpanArray.sam").c_str()));

    int32_t nLand = 0, nDisagree = 0;
    for (int32_t x = 0; x < Landscape3D::kMapWidth; x += 3)
        for (int32_t y = 0; y < Landscape3D::kMapHeight; ++y)
        {
            const bool bSolid = spans->IsSolidAt(x, y);
            const uint16_t uFront = land->FrontAt(x, Landscape3D::kMapHeight - 1 - y);
            nLand += bSolid;
            nDisagree += bSolid != (uFront != 0);
            if (uFront != 0)
            {
                EXPECT_GE(uFront, 31000) << x << "," << y;
            }
        }
    EXPECT_EQ(nDisagree, 0);
    // Ground between the sea gaps, open sky above it.
    EXPECT_GT(nLand, 512 * 100);
    EXPECT_FALSE(spans->IsSolidAt(20, 700));
    EXPECT_TRUE(spans->IsSolidAt(768, 760));
    EXPECT_FALSE(spans->IsSolidAt(768, 100));
}

// The playable intro's match read as the intro reads it: the native mark,
// the open state the intro locks after writing the player's team into it,
// the player's team against a computer team on a round of the intro's kind
// with a theme of the root, the surrender among the player's items.
TEST(GeneratedLevels, ThePlayableIntroIsThePlayerAgainstTheComputerOnTheIntrosLand)
{
    ASSERT_EQ(Script::Init(), S_OK);
    DataGen::RootStorage storage(QOR_DATA_ROOT);
    IXStorage* pStorage = QorGetDefaultStorage();
    ASSERT_NE(pStorage, nullptr);
    IXStream* pStream = nullptr;
    ASSERT_EQ(pStorage->OpenStream("common:/Missions/PlayableIntro/PlayableIntro", kStreamOpenRead, &pStream), S_OK);
    uint8_t aMark[2] = {};
    ASSERT_EQ(pStream->Read(aMark, 2, nullptr), S_OK);
    EXPECT_EQ(aMark[0], 0xFFu);
    EXPECT_EQ(aMark[1], 0x00u);
    pStream->Seek(0, kSeekSet, nullptr);
    StreamReader reader;
    ASSERT_EQ(reader.Attach(pStream), S_OK);
    pStream->Release();
    MatchSpec::ResetForTests();
    ASSERT_EQ(MatchSpec::ReadBinary(reader), S_OK);
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Open);
    ASSERT_EQ(MatchSpec::GetNumTeams(), 2u);
    EXPECT_FALSE(MatchSpec::IsTeamCpu(0));
    EXPECT_TRUE(MatchSpec::IsTeamCpu(1));
    ASSERT_EQ(MatchSpec::GetNumRounds(), 1u);
    EXPECT_EQ(MatchSpec::GetRoundKind(0), 4u);
    EXPECT_EQ(MatchSpec::GetRoundNumTeams(0), 2u);
    EXPECT_GT(MatchSpec::GetRoundTeamEquipAmmo(0, 0, kEquip_Surrender), 0u);
    EXPECT_TRUE(MatchSpec::IsRoundEquipEnabled(0, kEquip_Surrender));
    EXPECT_EQ(MatchSpec::GetRoundThemeHash(0), Script::Token::CalcHash("Meadow"));
    MatchSpec::ResetForTests();
    Script::Term();
}

// Each match level read through the match spec's level reader: its round
// names a theme of the data root (the landscape's files are the theme's),
// pulls downward at full strength (the strike gadgets take anything above
// -200 for weak gravity), and its camera and its fixed grubs start inside
// the world the game's landscape makes.
TEST(GeneratedLevels, MatchLevelsFallDownwardAndStartInsideTheWorld)
{
    const LodLandFactory pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    auto land = std::make_unique<BaseLandscape>();
    land->SetScale(LandGen::kWorldPerPixel);
    land->InitLandscape(false);
    const float W = land->GetWorldWidth(), H = land->GetWorldHeight();
    land.reset();
    SetLodLandFactory(pFactory);
    ASSERT_GT(W, 0.0f);
    ASSERT_GT(H, 0.0f);
    auto inside = [W, H](const MatchPosition& p) { return p.x >= 0.0f && p.x < W && p.y >= 0.0f && p.y < H; };

    ASSERT_EQ(Script::Init(), S_OK);
    DataGen::RootStorage storage(QOR_DATA_ROOT);
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    for (const auto& [strFolder, strName] : DataGen::GetGroupFileLoads())
        ResourceGroupMan::LoadGroupFile(strFolder.c_str(), strName.c_str());
    for (const char* pszLevel : {"common:/Levels/TwoTeamRound.txt", "common:/Levels/ScriptedMatch.txt",
                                 "common:/Levels/ComputerMatch.txt", "common:/Levels/PayloadMatch.txt"})
    {
        SCOPED_TRACE(pszLevel);
        MatchSpec::ResetForTests();
        ASSERT_EQ(MatchSpec::ImportFile(pszLevel), S_OK);
        ASSERT_GE(MatchSpec::GetNumRounds(), 1u);
        EXPECT_NE(ResourceGroupMan::FindGroupByHash(kResourceType_Themes, MatchSpec::GetRoundThemeHash(0)), nullptr);
        EXPECT_LE(MatchSpec::GetRoundGravityFactor(0), -200.0f);
        const MatchPosition& rCamera = MatchSpec::GetRoundCameraStartPosition(0);
        EXPECT_TRUE(inside(rCamera)) << rCamera.x << "," << rCamera.y;
        for (uint32_t t = 0; t < MatchSpec::GetRoundNumTeams(0); ++t)
            for (uint32_t g = 0; g < MatchSpec::GetRoundTeamNumGrubs(0, t); ++g)
                if (MatchSpec::GetRoundGrubPlacement(0, t, g) == 0)
                {
                    const MatchPosition& rGrub = MatchSpec::GetRoundGrubPosition(0, t, g);
                    EXPECT_TRUE(inside(rGrub)) << t << "/" << g << " at " << rGrub.x << "," << rGrub.y;
                }
    }
    // The computer's match: a human team against a "Veteran" computer team.
    MatchSpec::ResetForTests();
    ASSERT_EQ(MatchSpec::ImportFile("common:/Levels/ComputerMatch.txt"), S_OK);
    EXPECT_FALSE(MatchSpec::IsTeamCpu(0));
    EXPECT_TRUE(MatchSpec::IsTeamCpu(1));
    EXPECT_STREQ(static_cast<const char*>(MatchSpec::GetTeamCpuCharacter(1)), "Veteran");
    MatchSpec::ResetForTests();
    pGroups->Release();
    Script::Term();
}
} // namespace
