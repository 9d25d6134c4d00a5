// The generated data root read through the engine's and the game's own
// readers: the options, the renderer table, the equipment, every group file
// and its per-type readers, every bundle with the string tables and the
// shader library, and the enciphered script archive. Each reader must take
// its files without a failure report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextEditGraphics.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/RendererOptions.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/framework/ScriptEditorMan.h"
#include "grubs/framework/TweakCache.h"
#include "particles/XPfxEmitter.h"
#include "platform/audio/XAudioProject.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/HudColours.h"
#include "qordatagen/ModelMeshes.h"
#include "qordatagen/ReadBack.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/PanelPictograms.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/IXFileEventHandler.h"
#include "xs/XS_Core.h"
#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xrm/XMeshDescriptor.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XUnit.h"
#include "xcrypt/XCryptSymKeyFile.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextDescriptor.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Search.h"
#include "xs/XS_Shaders.h"
#include "xzip/XZip.h"

namespace
{
using Script::Datum;

class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        QorClassManager::InitialiseAll();
        XActionClass::InitialiseActionSystem();
    }
    void TearDown() override { QorEngineShutdown(); }
};
const ::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Records every open that fails.
class FailedOpens : public QorObject<IXFileEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(FailedOpens)
    QOR_BEGIN_INTERFACE_MAP(FailedOpens)
        QOR_INTERFACE_ENTRY(IXFileEventHandler)
    QOR_END_INTERFACE_MAP()
public:
    QorClass* GetClass() override { return nullptr; }
    void OnOpenFailed(const char* pszPath) override { m_Paths.push_back(pszPath ? pszPath : ""); }
    std::vector<std::string> m_Paths;
};

// The generated root as the default storage, with the game's roots over it.
class DataRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEvents = new FailedOpens();
        m_pEvents->AddRef();
        m_pStorage = new DataGen::RootStorage(QOR_DATA_ROOT, m_pEvents);
        Datum::Init();
        Script::InitReport();
        m_nLive = Datum::GetLiveCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Script::TermReport();
        Datum::Term();
        delete m_pStorage;
        EXPECT_EQ(m_pEvents->m_Paths, std::vector<std::string>()) << "files that did not open";
        m_pEvents->Release();
    }
    // The datum reader's reports since the last call, one per line.
    static std::string TakeReports()
    {
        std::string s;
        for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
            s += static_cast<const char*>(Script::GetReportLine(i));
        Script::TermReport();
        Script::InitReport();
        return s;
    }

    DataGen::RootStorage* m_pStorage = nullptr;
    FailedOpens* m_pEvents = nullptr;
    int32_t m_nLive = 0;
};

void ProbeMesa(GFXRendererOptions::CardProbe* pProbe)
{
    pProbe->strVendor = "Mesa";
    pProbe->strRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    pProbe->nScreenWidth = 1920;
    pProbe->nScreenHeight = 1080;
}
} // namespace

TEST_F(DataRootTest, GameOptionsLoadWithoutReportsAndAnswerEveryInterestName)
{
    AssertCatcher asserts;
    GameOptions::Init();
    GameOptions::Load();
    EXPECT_EQ(TakeReports(), "");
    EXPECT_EQ(asserts.Count(), 0u) << asserts.Reports().front();
    for (const char* pszName :
         {"Flame", "Explosion", "Payload", "MineMovement", "GrubSelectNew", "GrubSelectOld", "PhysicsObject"})
        EXPECT_NE(GameOptions::GetInterest(pszName), static_cast<uint32_t>(kInterest_Max)) << pszName;
    EXPECT_EQ(GameOptions::GetFlameInitialEnergy(), 10);
    const Datum* pRoot = GameOptions::GetRoot();
    ASSERT_NE(pRoot, nullptr);
    uint32_t uShowMovies = 1;
    EXPECT_EQ(Script::ToNumber(pRoot, "ShowMovies", &uShowMovies), S_OK);
    EXPECT_EQ(uShowMovies, 0u);
    // Every grub state has a level of its own and one for each of the two
    // sub-states the grubs look up, for both kinds of team.
    for (const char* pszTeam : {"GrubInterest.AI", "GrubInterest.Human"})
    {
        const Datum* pTeam = pRoot->Find(pszTeam);
        ASSERT_NE(pTeam, nullptr) << pszTeam;
        for (uint32_t uState = 0; uState < kNumGrubStates; ++uState)
            for (const char* pszChild : {"", ".Current", ".WaterPush"})
            {
                const std::string strPath = std::string(Grub::GetStateName(1u << uState)) + pszChild;
                const char* pszLevel = nullptr;
                EXPECT_EQ(Script::AsText(pTeam, strPath.c_str(), &pszLevel), S_OK) << pszTeam << "." << strPath;
                EXPECT_LT(GameOptions::GetInterestFromName(pszLevel), static_cast<uint32_t>(kInterest_Max))
                    << pszTeam << "." << strPath;
            }
    }
    for (const char* pszKey : {"WaterJumpStrengthMod", "WaterJumpStrengthFade"})
    {
        float fValue = -1.0f;
        EXPECT_EQ(Script::ToNumber(pRoot, pszKey, &fValue), S_OK) << pszKey;
    }
    for (const char* pszKey : {"CanDieOfPoisoning", "CanDieOfDrowning", "PhysicsGrubSliding"})
    {
        bool bValue = false;
        EXPECT_EQ(Script::ToBool(pRoot, pszKey, &bValue), S_OK) << pszKey;
    }
    int32_t nEscape = -1;
    EXPECT_EQ(Script::ToNumber(pRoot, "Replay_EscapeDeathDamage", &nEscape), S_OK);
    // The turn waits out water that never calms for "WaterTimeout" seconds:
    // a few, where a count of milliseconds would hold every turn that
    // stirs the water for over an hour of play.
    uint32_t uWaterTimeout = 0;
    EXPECT_EQ(Script::ToNumber(pRoot, "WaterTimeout", &uWaterTimeout), S_OK);
    EXPECT_GT(uWaterTimeout, 0u);
    EXPECT_LE(uWaterTimeout, 10u);
    for (const char* pszRange : {"Close", "Mid", "Far"})
        EXPECT_GT(GameOptions::GetCameraFloat(nullptr, pszRange, "LandscapeOffsets", "LookAtWaterOffsetMult"), 0.0f)
            << pszRange;
    float afMults[2] = {};
    GameOptions::GetRandomLandscapeCamMults(afMults);
    EXPECT_EQ(GameOptions::GetNumFireFromBarrels(), 6u);
    EXPECT_EQ(asserts.Count(), 0u);
    GameOptions::Term();
}

TEST_F(DataRootTest, RendererTableMatchesMesasSoftwareRenderer)
{
    GFXRendererOptions::RendererOptions::SetProbeFunction(&ProbeMesa);
    {
        GFXRendererOptions::RendererOptions options;
        EXPECT_TRUE(options.Detect());
        EXPECT_EQ(options.m_nWidth, 1280);
        EXPECT_EQ(options.m_nHeight, 720);
        EXPECT_EQ(options.m_nVSync, 0);
    }
    GFXRendererOptions::RendererOptions::SetProbeFunction(nullptr);
    EXPECT_EQ(TakeReports(), "");
}

TEST_F(DataRootTest, EquipmentLoadsAllItemsWithTheirDefaults)
{
    AssertCatcher asserts;
    EquipData::Load();
    EXPECT_EQ(TakeReports(), "");
    EXPECT_EQ(asserts.Count(), 0u);
    for (int32_t i = 0; i < kEquip_Max; ++i)
    {
        const Datum* pItem = EquipData::GetDatum(i);
        ASSERT_NE(pItem, nullptr) << i;
        const char* pszStory = nullptr;
        EXPECT_EQ(Script::AsText(pItem, "Payload.StoryName", &pszStory), S_OK);
        EXPECT_STREQ(pszStory, EquipEnum::GetEquipName(i));
        // A blast's story names the item after "Gadget" by the gadget's
        // story name, and the damage it deals is credited to that item: the
        // name must read back as the item (empty, no damage was credited).
        const char* pszGadgetStory = nullptr;
        EXPECT_EQ(Script::AsText(pItem, "Gadget.StoryName", &pszGadgetStory), S_OK) << i;
        EXPECT_EQ(EquipEnum::GetEquipFromName(pszGadgetStory ? pszGadgetStory : ""), i) << i;
        float fMass = 0;
        EXPECT_EQ(Script::ToNumber(pItem, "Payload.Mass", &fMass), S_OK) << i;
        uint32_t auFuse[8] = {}, uCount = 0;
        EXPECT_EQ(Script::ToArray(pItem, "Gadget.FuseTimeHelper", auFuse, 8, &uCount), S_OK) << i;
        EXPECT_NE(pItem->Find("Poser"), nullptr) << i;
    }
    EXPECT_EQ(TakeReports(), "");
    EquipData::Release();
    TweakCache::Release();
}

TEST_F(DataRootTest, GrubDataLoads)
{
    AssertCatcher asserts;
    Datum* pGrub = Datum::Load("scripts:/Scripts/Grub.txt");
    ASSERT_NE(pGrub, nullptr);
    pGrub->Release();
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(DataRootTest, TeleportInDatumHoldsItsTimesAndTargetSettings)
{
    AssertCatcher asserts;
    Datum* pHelper = Datum::Load("scripts:/scripts/TeleportInHelper.txt");
    ASSERT_NE(pHelper, nullptr);
    uint32_t uHotSeat = 0, uAllowed = 0;
    bool bDirection = true;
    EXPECT_EQ(Script::ToNumber(pHelper, "TeleportHotSeatTime", &uHotSeat), S_OK);
    EXPECT_EQ(Script::ToNumber(pHelper, "TeleportAllowedTime", &uAllowed), S_OK);
    EXPECT_EQ(Script::ToBool(pHelper, "TargetHelper.RequiresStrikeDirection", &bDirection), S_OK);
    EXPECT_GT(uHotSeat, 0u);
    EXPECT_GT(uAllowed, 33u);
    EXPECT_FALSE(bDirection);
    pHelper->Release();
    EXPECT_EQ(asserts.Count(), 0u);
}

// Every line the teams can say is an event of each speech bank.
TEST_F(DataRootTest, EverySpeechBucketIsAnEventOfEachSpeechBank)
{
    std::ifstream file(std::string(QOR_DATA_ROOT) + "/Audio/PC/Grubs.proj", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    XAudioProjectDef project;
    std::string error;
    ASSERT_TRUE(XParseAudioProject(text.data(), uint32_t(text.size()), &project, &error)) << error;
    std::set<std::string> events;
    for (const XAudioEventDef& e : project.Events)
        events.insert(e.Path);
    for (const char* pszBank : {"Classic", "WiseGuy", "Posh"})
    {
        for (uint32_t i = 0; i < GrubGroupMan::kNumBuckets; ++i)
        {
            const std::string name = GrubGroupMan::GetBucketName(i);
            if (!name.empty())
            {
                EXPECT_EQ(events.count(std::string("Fendle/Speech/") + pszBank + "/" + name), 1u) << name;
            }
        }
        // And every line a player listening to the bank may hear.
        for (uint32_t i = 0; i < SoundResourceMan::kNumSpeechSamples; ++i)
            EXPECT_EQ(events.count(std::string("Fendle/Speech/") + pszBank + "/" + SoundResourceMan::GetSpeechSampleName(i)),
                      1u)
                << pszBank << " " << SoundResourceMan::GetSpeechSampleName(i);
    }
}

// A match built from real stables loads each team's gravestone and, per
// grub, its attachments by the class's name, through the roots the group
// files map: every one of those files is there and holds a mesh.
TEST_F(DataRootTest, TheTeamsGravestonesAndClassAttachmentsLoadThroughTheirRoots)
{
    AssertCatcher asserts;
    ResourceGroupMan* pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pMan->AddRef();
    for (const auto& [strFolder, strName] : DataGen::GetGroupFileLoads())
        ResourceGroupMan::LoadGroupFile(strFolder.c_str(), strName.c_str());
    std::vector<std::string> paths;
    for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(kResourceType_GraveStones); ++u)
        paths.push_back(std::string("gravestones:/") + ResourceGroupMan::GetGroup(kResourceType_GraveStones, u)->GetName().GetText() + ".qor");
    for (const char* pszAttachment : {"Hat01", "Glasses01", "Face01", "Trinket01", "Hat02"})
        for (uint32_t c = 0; c < ResourceGroupMan::GetGroupCount(kResourceType_GrubClasses); ++c)
            paths.push_back(std::string("attachments:/") + pszAttachment +
                            ResourceGroupMan::GetGroup(kResourceType_GrubClasses, c)->GetName().GetText() + ".qor");
    EXPECT_EQ(paths.size(), 23u);
    for (const std::string& path : paths)
    {
        IXSerializable* pRoot = nullptr;
        EXPECT_EQ(QorLoadObjectFile(path.c_str(), &pRoot, nullptr), S_OK) << path;
        EXPECT_NE(QorDynamicCast<XMeshDescriptor>(pRoot), nullptr) << path;
        if (pRoot)
            pRoot->Release();
    }
    // Every grub (a match's, the posed grub items of the front end, the
    // hot-seat card and the debriefing, the scene's grub toys) loads each
    // attachment record, the vital mark included, from its own file in the
    // record's mapped folder, a mesh named as the record's resource; the
    // class's variant it wears is a mesh of the game's bundle.
    uint32_t uPosed = 0;
    for (uint32_t a = 0; a < ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments); ++a, ++uPosed)
    {
        GrubAttachment record{};
        const char* pszName = ResourceGroupMan::GetGroup(kResourceType_GrubAttachments, a)->GetName().GetText();
        ASSERT_EQ(ResourceGroupGrubAttachments::GetAttachmentByName(pszName, "Sol", &record), S_OK) << pszName;
        const std::string path = std::string(record.MappedPath) + record.Resource + ".qor";
        IXSerializable* pRoot = nullptr;
        EXPECT_EQ(QorLoadObjectFile(path.c_str(), &pRoot, nullptr), S_OK) << path;
        const auto* pMesh = QorDynamicCast<XMeshDescriptor>(pRoot);
        ASSERT_NE(pMesh, nullptr) << path;
        EXPECT_STREQ(pMesh->GetResourceId(), record.Resource) << path;
        pRoot->Release();
    }
    EXPECT_EQ(uPosed, 6u);
    pMan->Release();
    EXPECT_EQ(TakeReports(), "");
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(DataRootTest, EveryGroupFileAndEveryPerTypeReaderWithoutReports)
{
    AssertCatcher asserts;
    ResourceGroupMan* pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pMan->AddRef();
    const auto loads = DataGen::GetGroupFileLoads();
    ASSERT_EQ(loads.size(), 30u);
    for (const auto& [strFolder, strName] : loads)
        ResourceGroupMan::LoadGroupFile(strFolder.c_str(), strName.c_str());
    EXPECT_EQ(TakeReports(), "");
    EXPECT_EQ(asserts.Count(), 0u);

    // The groups the default test match names, each in its row.
    const struct
    {
        uint32_t uType;
        const char* pszName;
    } c_Named[] = {{kResourceType_Themes, "Meadow"},          {kResourceType_Speech, "WiseGuy"},
                   {kResourceType_GraveStones, "GraveStone01"}, {kResourceType_GrubAttachments, "Hat01"},
                   {kResourceType_GrubAttachments, "Glasses01"}, {kResourceType_GrubAttachments, "Face01"},
                   {kResourceType_GrubAttachments, "Trinket01"}, {kResourceType_GrubClasses, "Heavy"},
                   {kResourceType_GrubClasses, "Scientist"},   {kResourceType_GrubClasses, "Scout"},
                   {kResourceType_GrubClasses, "Soldier"},     {kResourceType_VictoryDances, "Victory1"},
                   {kResourceType_Forts, "Fort01"},            {kResourceType_HealthBars, "HealthBar01"}};
    for (const auto& named : c_Named)
    {
        uint32_t uIndex = 0;
        EXPECT_EQ(ResourceGroupMan::FindGroupByName(named.uType, named.pszName, &uIndex), S_OK) << named.pszName;
    }
    // No two groups of a row share a name hash.
    for (uint32_t uType = 0; uType < kResourceType_Count; ++uType)
    {
        std::set<uint32_t> hashes;
        for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(uType); ++u)
            EXPECT_TRUE(hashes.insert(ResourceGroupMan::GetGroupNameHash(uType, u)).second) << uType << " " << u;
    }

    // Every reader over every group of its row.
    for (uint32_t u = 0; u < ResourceGroupSpeech::GetSpeechCount(); ++u)
    {
        SpeechEntry entry;
        EXPECT_EQ(ResourceGroupSpeech::GetEntry(u, &entry), S_OK);
    }
    for (uint32_t u = 0; u < ResourceGroupGravestone::GetGravestoneCount(); ++u)
    {
        GravestoneEntry entry;
        EXPECT_EQ(ResourceGroupGravestone::GetEntry(u, &entry), S_OK);
    }
    for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments); ++u)
    {
        GrubAttachment entry;
        EXPECT_EQ(ResourceGroupGrubAttachments::GetAttachment(u, "sd", &entry), S_OK);
    }
    EXPECT_EQ(ResourceGroupGrubAttachments::GetPlainCount(), 2u);
    EXPECT_EQ(ResourceGroupGrubAttachments::GetCoveringCount(), 4u);
    for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(kResourceType_GrubClasses); ++u)
    {
        GrubClassEntry entry;
        EXPECT_EQ(ResourceGroupGrubClass::GetEntry(u, &entry), S_OK);
    }
    for (uint32_t u = 0; u < ResourceGroupVictoryDance::GetVictoryDanceCount(); ++u)
    {
        VictoryDanceEntry entry;
        EXPECT_EQ(ResourceGroupVictoryDance::GetEntry(u, &entry), S_OK);
    }
    for (uint32_t u = 0; u < ResourceGroupForts::GetFortCount(); ++u)
    {
        FortEntry entry;
        EXPECT_EQ(ResourceGroupForts::GetEntry(u, &entry), S_OK);
    }
    XString strGameName;
    EXPECT_EQ(ResourceGroupForts::GetGameName("Fort01", &strGameName), S_OK);
    EXPECT_STREQ(static_cast<const char*>(strGameName), "Fort01");
    for (uint32_t u = 0; u < ResourceGroupHealthBars::GetHealthBarCount(); ++u)
    {
        HealthBarEntry entry;
        EXPECT_EQ(ResourceGroupHealthBars::GetEntry(u, &entry), S_OK);
    }
    // Every key of the theme block; the four wind keys are optional.
    const Datum* pTheme = ResourceGroupMan::GetGroup(kResourceType_Themes, 0);
    for (const char* pszKey :
         {"FrontendResource", "MappedPath", "Title", "BundleName", "ExtrasBundleName", "LandscapeBundleName",
          "Skylight", "WaterReflection", "WaterReflectionCavern", "RippleColour", "MusicTrack", "MusicSoundGroup",
          "AmbientTrack", "AmbientReverb", "AmbientSoundGroup", "PhysicsSoundGroup", "IntroTrack", "PreviewBundle",
          "BarrierType", "LandscapeDrownParticle", "CrustMappedPath"})
    {
        const char* pszText = nullptr;
        EXPECT_EQ(Script::AsText(pTheme, (std::string("Theme.") + pszKey).c_str(), &pszText), S_OK) << pszKey;
    }
    for (const char* pszKey : {"WaterColour", "ShadowColor", "BackgroundColour", "ThemeColour", "LandscapeColourTop",
                               "LandscapeColourBottom"})
    {
        XColor4ub colour = {};
        EXPECT_EQ(Script::ToColour(pTheme, (std::string("Theme.") + pszKey).c_str(), &colour), S_OK) << pszKey;
    }
    for (const char* pszBlock : {"Theme.Physics.Objects", "Theme.Dof"})
        EXPECT_NE(pTheme->Find(pszBlock), nullptr) << pszBlock;
    float fValue = 0;
    for (const char* pszKey : {"Theme.Physics.Friction", "Theme.Physics.GravityFactor", "Theme.Physics.Restitution",
                               "?Theme.WindParticleTilt"})
        EXPECT_EQ(Script::ToNumber(pTheme, pszKey, &fValue), S_OK) << pszKey;
    EXPECT_EQ(TakeReports(), "");
    EXPECT_EQ(asserts.Count(), 0u);
    pMan->Release();
}

// The script editor's test match takes the first theme's physics as its
// round's: the theme's gravity factor is the round's gravity itself, an
// acceleration in world units per second squared, so it must pull downward
// at full strength (the strike gadgets take anything above -200 for weak
// gravity).
TEST_F(DataRootTest, TheTestMatchTakesAFullDownwardGravityFromTheTheme)
{
    AssertCatcher asserts;
    ResourceGroupMan* pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pMan->AddRef();
    for (const auto& [strFolder, strName] : DataGen::GetGroupFileLoads())
        ResourceGroupMan::LoadGroupFile(strFolder.c_str(), strName.c_str());
    ASSERT_GT(ResourceGroupMan::GetGroupCount(kResourceType_Themes), 0u);
    MatchSpec::ResetForTests();
    MatchSpec::InstallGameLinks(true);
    ScriptEditorMan::BuildDefaultTestMatch(2);
    ASSERT_EQ(MatchSpec::GetNumRounds(), 1u);
    EXPECT_LE(MatchSpec::GetRoundGravityFactor(0), -200.0f);
    EXPECT_EQ(asserts.Count(), 0u);
    MatchSpec::ResetForTests();
    EXPECT_EQ(TakeReports(), "");
    pMan->Release();
}

TEST_F(DataRootTest, ScriptArchiveDeciphersToAZip)
{
    // The key from the build's passphrase setting, as the test sees it.
    const char* pszPassphrase = QOR_DATAGEN_PASSPHRASE;
    ASSERT_EQ(std::strlen(pszPassphrase), 31u);
    uint8_t aKey[32] = {};
    std::memcpy(aKey, pszPassphrase, 32);
    uint8_t aGameKey[32] = {};
    GameApp::GetScriptArchiveKey(aGameKey);
    EXPECT_EQ(std::memcmp(aKey, aGameKey, 32), 0);
    XCryptSymKeyFile* pCipher = new XCryptSymKeyFile();
    pCipher->AddRef();
    ASSERT_EQ(pCipher->Open("common:/scripts.rpg", aKey), S_OK);
    XStreamStats stats = {};
    ASSERT_EQ(pCipher->Stat(&stats), S_OK);
    XMemoryStream* pMemory = XMemoryStream::CreateInstance();
    pMemory->AddRef();
    XStreamBuffer buffer = {};
    uint32_t nRead = 0;
    ASSERT_EQ(pMemory->SetSize(stats.nSize), S_OK);
    ASSERT_EQ(pMemory->GetBuffer(&buffer), S_OK);
    ASSERT_EQ(pCipher->Read(buffer.pBuffer, stats.nSize, &nRead), S_OK);
    EXPECT_EQ(nRead, stats.nSize);
    pCipher->Release();
    IXStorage* pArchive = nullptr;
    ASSERT_EQ(XZipManager::GetInstance()->OpenArchiveFromStream(pMemory, &pArchive), S_OK);
    IXStream* pEntry = nullptr;
    ASSERT_EQ(pArchive->OpenStream("ArchiveNote.txt", kStreamOpenRead, &pEntry), S_OK);
    XStreamStats entryStats = {};
    EXPECT_EQ(pEntry->Stat(&entryStats), S_OK);
    EXPECT_GT(entryStats.nSize, 0u);
    pEntry->Release();
    pArchive->Release();
    pMemory->Release();
}

namespace
{
// The graphical resource manager as the game starts it, with pools for the
// kinds the bundles hold.
class BundleTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        m_pManager = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(m_pManager, nullptr);
        m_pManager->AddRef();
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_Bitmap, 8), S_OK);
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_Text, 8), S_OK);
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_SpriteSet, 8), S_OK);
        ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                                reinterpret_cast<void**>(&m_pCullSort)),
                  S_OK);
        ASSERT_EQ(m_pManager->Initialise(static_cast<XCullSortAction*>(m_pCullSort)), S_OK);
        m_pScript = new SceneScript(1280, 720);
        m_pScript->AddRef();
        const char kScript[] = "Define Pass 'Main' Using Canvas None { 'Gui' }\n";
        ASSERT_EQ(m_pScript->Parse(kScript), S_OK);
        ASSERT_EQ(m_pManager->SetSceneScript(m_pScript), S_OK);
    }
    void TearDown() override
    {
        if (m_pScript)
            m_pScript->Release();
        if (m_pManager)
            m_pManager->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
        if (m_pCullSort)
            m_pCullSort->Release();
        for (uint32_t u : XBaseResourceDescriptor::c_uSectionInstanceCount)
            EXPECT_EQ(u, 0u);
        DataRootTest::TearDown();
    }

    // The string tables, the program library and every bundle, as the game
    // loads them.
    void LoadEveryBundle()
    {
        ASSERT_EQ(m_pManager->LoadStringTables("bundles:/BundleStrings.qor"), S_OK);
        for (const char* pszName : GameApp::kResourceCallbackNames)
            EXPECT_EQ(m_pManager->SetCallbackFunction(pszName, kGrmNoCallback), S_OK) << pszName;
        ASSERT_EQ(m_pManager->LoadShaderLibrary("bundles:/ShaderProgLibrary.qor"), S_OK);
        for (const std::string& strBundle : DataGen::GetBundleNames())
            ASSERT_EQ(m_pManager->LoadBundle(("bundles:/" + strBundle + ".bdl").c_str()), S_OK) << strBundle;
    }
    void UnloadEveryBundle()
    {
        for (const std::string& strBundle : DataGen::GetBundleNames())
            EXPECT_EQ(m_pManager->UnloadBundle(("bundles:/" + strBundle + ".bdl").c_str()), S_OK) << strBundle;
    }

    XGraphicalResourceManager* m_pManager = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCullSortAction* m_pCullSort = nullptr;
};
} // namespace

TEST_F(BundleTest, StringTablesShaderLibraryAndEveryBundleLoad)
{
    AssertCatcher asserts;
    ASSERT_EQ(m_pManager->LoadStringTables("bundles:/BundleStrings.qor"), S_OK);
    for (const char* pszName : GameApp::kResourceCallbackNames)
        EXPECT_EQ(m_pManager->SetCallbackFunction(pszName, kGrmNoCallback), S_OK) << pszName;
    ASSERT_EQ(m_pManager->LoadShaderLibrary("bundles:/ShaderProgLibrary.qor"), S_OK);
    // The fade overlay's program, the anti-aliasing pass's, the water
    // layer's six (the light effects' one-pass blur among them), the
    // smoke's sixteen (the light effects' combination, the one without the
    // water, the one without the water and the smoke, and its stretch over
    // the screen among them), the climbing rope's two and the visual
    // landscape's seven (the plain blocks' two among them), the HUD's ten, the landscape editor's three, the
    // lit models' two, the sky's two, the front end's flat pictures' two,
    // the sea's two, the particles' eight (one vertex program and a
    // fragment program for each of the seven looks) and the menu arrows'
    // one, found by name.
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 63u);
    for (const char* pszName : {"Root.Fade.Frag", "Root.FXAA.Frag", "Root.SmokeFluid.RenderFinalPassLean.Frag",
                                "Root.SmokeFluid.RenderFinalPassLeanDry.Frag",
                                "Root.SmokeFluid.RenderFinalPassLeanClear.Frag",
                                "Root.Water.RenderBlurWaterOnce.Frag",
                                "Root.Water.TransformWaterDroplets.Vert", "Root.Water.RenderWaterDroplets.Frag",
                                "Root.Water.TransformWaterFronts.Vert", "Root.Water.RenderWaterFronts.Frag",
                                "Root.Water.RenderBlurWater.Frag", "Root.ClimbingRope.Vert", "Root.ClimbingRope.Frag"})
        EXPECT_NE(m_pManager->FindShaderProgram(pszName), nullptr) << pszName;
    for (const DataGen::ShaderProgramText& program : DataGen::SmokeFluidPrograms())
        EXPECT_NE(m_pManager->FindShaderProgram(program.pszName), nullptr) << program.pszName;
    for (const DataGen::ShaderProgramText& program : DataGen::LandscapePrograms())
        EXPECT_NE(m_pManager->FindShaderProgram(program.pszName), nullptr) << program.pszName;
    for (const DataGen::ShaderProgramText& program : DataGen::HudPrograms())
        EXPECT_NE(m_pManager->FindShaderProgram(program.pszName), nullptr) << program.pszName;
    for (const DataGen::ShaderProgramText& program : DataGen::ModelPrograms())
        EXPECT_NE(m_pManager->FindShaderProgram(program.pszName), nullptr) << program.pszName;
    for (const DataGen::ShaderProgramText& program : DataGen::ParticlePrograms())
        EXPECT_NE(m_pManager->FindShaderProgram(program.pszName), nullptr) << program.pszName;

    // The playable intro's round loads its bundle in place of the theme's
    // landscape bundle, under the same names: it is checked on its own
    // below, the others all loaded together.
    std::vector<std::string> bundles = DataGen::GetBundleNames();
    ASSERT_EQ(bundles.size(), 17u);
    const auto intro = std::find(bundles.begin(), bundles.end(), "PlayableIntro");
    ASSERT_NE(intro, bundles.end());
    bundles.erase(intro);
    for (const std::string& strBundle : bundles)
    {
        const std::string strPath = "bundles:/" + strBundle + ".bdl";
        EXPECT_EQ(m_pManager->LoadBundle(strPath.c_str()), S_OK) << strPath;
        EXPECT_GT(m_pManager->GetBundleResourceCount(strPath.c_str()), 0u) << strPath;
    }
    EXPECT_EQ(asserts.Count(), 0u);
    // Every resource name is under 32 characters and no two fold to one,
    // but the theme's physics objects, which its preview bundle holds under
    // their match names: a round unloads the previews before it loads the
    // theme, so the two are never loaded together.
    std::set<std::string> names;
    uint32_t uResources = 0, uPreviewCopies = 0;
    for (const std::string& strBundle : bundles)
    {
        const std::string strPath = "bundles:/" + strBundle + ".bdl";
        for (uint32_t u = 0; u < m_pManager->GetBundleResourceCount(strPath.c_str()); ++u, ++uResources)
        {
            XString name;
            ASSERT_EQ(m_pManager->GetBundleResourceName(&name, strPath.c_str(), u), S_OK);
            std::string strName = static_cast<const char*>(name);
            EXPECT_LT(strName.size(), 32u) << strName;
            for (char& c : strName)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool bPreviewCopy = strBundle == "MeadowPreview" && strName.rfind("meadowphysobj", 0) == 0;
            const bool bNew = names.insert(strName).second;
            if (bPreviewCopy)
                uPreviewCopies += bNew ? 0u : 1u;
            else
                EXPECT_TRUE(bNew) << strName;
            EXPECT_NE(m_pManager->FindDescriptor(strName.c_str()), nullptr) << strName;
        }
    }
    EXPECT_EQ(names.size() + uPreviewCopies, uResources);
    EXPECT_EQ(uPreviewCopies, 5u);
    // Among them the four arrowheads of the menus' arrow buttons.
    EXPECT_EQ(uResources, 386u);
    // The intro's bundle holds the land's textures and water the landscape
    // and the combination look for, in place of the theme's.
    ASSERT_EQ(m_pManager->UnloadBundle("bundles:/MeadowLandscape.bdl"), S_OK);
    ASSERT_EQ(m_pManager->LoadBundle("bundles:/PlayableIntro.bdl"), S_OK);
    for (const char* pszName : {"Landscape01", "Landscape02", "wave", "RefMap"})
        EXPECT_NE(m_pManager->FindDescriptor(pszName), nullptr) << pszName;
    ASSERT_EQ(m_pManager->UnloadBundle("bundles:/PlayableIntro.bdl"), S_OK);
    ASSERT_EQ(m_pManager->LoadBundle("bundles:/MeadowLandscape.bdl"), S_OK);
    // The weapon panel's cell bodies and the menu buttons' bodies and glow
    // keep their boxes, by which a cell or a button sizes its looks; a mesh
    // not marked "Measured" keeps none (0 by 0 here).
    struct Measured
    {
        const char* pszName;
        float fWidth, fHeight;
    };
    for (const Measured& m : {Measured{"FEWeaponsBox", 44, 44}, Measured{"FEGreyWeaponsBox", 44, 44},
                              Measured{"FERedWeaponsBox", 44, 44}, Measured{"FEButtonWhite", 320, 64},
                              Measured{"FEButtonGrey", 320, 64}, Measured{"FEButtonRed", 320, 64},
                              Measured{"FEButtonRedGlow", 340, 84}, Measured{"FE_Panel", 0, 0}})
    {
        auto* pMesh = static_cast<XMeshDescriptor*>(m_pManager->FindDescriptor(m.pszName));
        ASSERT_NE(pMesh, nullptr) << m.pszName;
        ASSERT_NE(pMesh->GetGraphRootNode(), nullptr) << m.pszName;
        const XBoundBox& box = pMesh->GetGraphRootNode()->m_BoundBox;
        if (m.fWidth == 0)
            EXPECT_TRUE(box.IsEmpty()) << m.pszName;
        else
        {
            ASSERT_FALSE(box.IsEmpty()) << m.pszName;
            EXPECT_FLOAT_EQ(box.max_x - box.min_x, m.fWidth) << m.pszName;
            EXPECT_FLOAT_EQ(box.max_y - box.min_y, m.fHeight) << m.pszName;
        }
    }
    // The loading screen's indicator and the clip it loops.
    auto* pIndicator = static_cast<XMeshDescriptor*>(m_pManager->FindDescriptor("LoadingIndicator"));
    ASSERT_NE(pIndicator, nullptr);
    XAnimClipLibrary* pClips = pIndicator->GetClipLibrary();
    ASSERT_NE(pClips, nullptr);
    ASSERT_EQ(pClips->GetClipCount(), 1u);
    EXPECT_STREQ(static_cast<const char*>(pClips->GetClipInfo(0)->Name), "Idle1");
    // The gadget meshes a grub holds, those the gadgets make at a round's
    // start, and the visual landscape's scene node.
    for (const char* pszName : {"Bazooka", "Dynamite", "3DAeroplane", "3DUFO", "TelekinesisLocator", "Landscape"})
        EXPECT_NE(m_pManager->FindDescriptor(pszName), nullptr) << pszName;
    // The climbing rope's ribbon resource, texture and two meshes.
    for (const char* pszName : {"ClimbingRope", "RopeTexture", "3DClimbingRope", "3DClimbingRopeHook"})
        EXPECT_NE(m_pManager->FindDescriptor(pszName), nullptr) << pszName;
    // The bazooka's shell, its trail and its explosion.
    for (const char* pszName : {"BazookaShell", "BazookaTrailFX", "BazookaExplosionFX"})
        EXPECT_NE(m_pManager->FindDescriptor(pszName), nullptr) << pszName;
    // The HUD's meshes.
    for (const char* pszName : {"ShotPowerBar", "PowerbarLocator", "aimingtarget", "GrubsOffScreenArrow", "WeaponsPanelIcons"})
        EXPECT_NE(m_pManager->FindDescriptor(pszName), nullptr) << pszName;
    // The debriefing's plinths are tinted by their team: each draws through
    // a programmable shader "TeamColours" whose four-float "TeamcolourColor"
    // starts white (the plinth's own shade until a team colour is set).
    for (const char* pszName : {"FEMatchResultPlinthWinner", "FEMatchResultPlinthRough"})
    {
        XMeshDescriptor* pMesh = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pMesh, nullptr) << pszName;
        XSearchAction* pSearch = XSearchAction::Create();
        ASSERT_NE(pSearch, nullptr);
        ASSERT_EQ(pSearch->SetSearchName("TeamColours"), S_OK);
        auto* pShader = pSearch->Apply(pMesh->GetGraphRootNode()) == S_OK
                            ? QorDynamicCast<XPsShaderInstance>(pSearch->GetResult())
                            : nullptr;
        pSearch->Release();
        ASSERT_NE(pShader, nullptr) << pszName;
        XUniformInstance* pParam = pShader->FindParameter("TeamcolourColor");
        auto* pColour = pParam ? QorDynamicCast<XUniformVector4f>(pParam->GetContents()) : nullptr;
        ASSERT_NE(pColour, nullptr) << pszName;
        float afColour[4] = {0, 0, 0, 0};
        static_assert(sizeof(pColour->m_Value) == sizeof(afColour));
        std::memcpy(afColour, &pColour->m_Value, sizeof(afColour));
        EXPECT_EQ(std::vector<float>(afColour, afColour + 4), std::vector<float>(4, 1.0f)) << pszName;
    }
    // The theme background's meshes and wind items, each with its clip.
    for (const char* pszName : {"ThemeBackground", "ThemeForeground", "Background_Water", "WindItem1", "WindItem2"})
    {
        XMeshDescriptor* pMesh = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pMesh, nullptr) << pszName;
        EXPECT_NE(pMesh->GetGraphSet(), nullptr) << pszName;
    }
    // The theme background holds the sky: a shape far behind the land,
    // wider than any view of the match, drawn by the sky's own programs
    // with the clouds' picture, from its upper colour (the skylight's blue)
    // to its horizon colour (a paler blue): blue the strongest in both,
    // opaque, the top deeper than the bottom. Without it the match's air
    // showed the clear colour, black.
    {
        XMeshDescriptor* pMesh = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("ThemeBackground"));
        ASSERT_NE(pMesh, nullptr);
        XSearchAction* pSearch = XSearchAction::Create();
        ASSERT_NE(pSearch, nullptr);
        ASSERT_EQ(pSearch->SetSearchName("Backdrop"), S_OK);
        auto* pSky = pSearch->Apply(pMesh->GetGraphRootNode()) == S_OK ? QorDynamicCast<XPsShape>(pSearch->GetResult())
                                                                        : nullptr;
        pSearch->Release();
        ASSERT_NE(pSky, nullptr);
        auto* pGeo = QorDynamicCast<XPsGeoSet>(pSky->m_pGeometry.Get());
        ASSERT_NE(pGeo, nullptr);
        const XPsVertexDataSet* pPositions = nullptr;
        for (uint32_t i = 0; i < pGeo->GetStreamCount(); ++i)
            if (const XPsVertexDataSet* pStream = pGeo->GetStream(i);
                pStream && std::string(pStream->m_strPsParameterName) == "INvert.Position")
                pPositions = pStream;
        ASSERT_NE(pPositions, nullptr);
        ASSERT_EQ(pPositions->m_nDimensions, 3);
        const uint32_t n = static_cast<uint32_t>(pPositions->m_nElementCount);
        ASSERT_GE(n, 4u);
        ASSERT_GE(pPositions->m_Data.GetCount(), n * 3u * 4u);
        std::vector<float> positions(n * 3u);
        std::memcpy(positions.data(), pPositions->m_Data.Elements<uint8_t>(), positions.size() * sizeof(float));
        float fLeft = 0.0f, fRight = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_LT(positions[i * 3 + 2], -500.0f) << i;
            fLeft = std::min(fLeft, positions[i * 3]), fRight = std::max(fRight, positions[i * 3]);
        }
        EXPECT_GT(fRight - fLeft, 4000.0f);
        auto* pShader = QorDynamicCast<XPsShaderInstance>(pSky->m_pShader.Get());
        ASSERT_NE(pShader, nullptr);
        EXPECT_NE(pShader->FindTexture("PictureMap"), nullptr) << "the sky has no clouds";
        float afTop[4] = {}, afBottom[4] = {};
        for (const auto& [pszName, pf] : {std::pair{"TopColour", afTop}, std::pair{"BottomColour", afBottom}})
        {
            XUniformInstance* pParam = pShader->FindParameter(pszName);
            auto* pColour = pParam ? QorDynamicCast<XUniformVector4f>(pParam->GetContents()) : nullptr;
            ASSERT_NE(pColour, nullptr) << pszName;
            static_assert(sizeof(pColour->m_Value) == sizeof(afTop));
            std::memcpy(pf, &pColour->m_Value, sizeof(afTop));
            EXPECT_GT(pf[2], pf[0]) << pszName;
            EXPECT_GE(pf[2], pf[1]) << pszName;
            EXPECT_EQ(pf[3], 1.0f) << pszName;
        }
        EXPECT_LT(afTop[0], afBottom[0]) << "the top is not deeper than the horizon";
    }
    // The water mesh holds the sea: a level plane at the mesh's height,
    // wider than any view, from behind the land to in front of it (so that
    // it stands before the land's foot), drawn by the shader the background
    // hands its waves to, in a water colour that is blue-green and darker
    // than the sky's horizon. Without it the match showed no sea at all.
    {
        XMeshDescriptor* pMesh = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("Background_Water"));
        ASSERT_NE(pMesh, nullptr);
        XSearchAction* pSearch = XSearchAction::Create();
        ASSERT_NE(pSearch, nullptr);
        ASSERT_EQ(pSearch->SetSearchName("Sea"), S_OK);
        auto* pSea = pSearch->Apply(pMesh->GetGraphRootNode()) == S_OK ? QorDynamicCast<XPsShape>(pSearch->GetResult())
                                                                        : nullptr;
        pSearch->Release();
        ASSERT_NE(pSea, nullptr);
        auto* pGeo = QorDynamicCast<XPsGeoSet>(pSea->m_pGeometry.Get());
        ASSERT_NE(pGeo, nullptr);
        const XPsVertexDataSet* pPositions = nullptr;
        for (uint32_t i = 0; i < pGeo->GetStreamCount(); ++i)
            if (const XPsVertexDataSet* pStream = pGeo->GetStream(i);
                pStream && std::string(pStream->m_strPsParameterName) == "INvert.Position")
                pPositions = pStream;
        ASSERT_NE(pPositions, nullptr);
        ASSERT_EQ(pPositions->m_nDimensions, 3);
        const uint32_t n = static_cast<uint32_t>(pPositions->m_nElementCount);
        ASSERT_GE(n, 4u);
        ASSERT_GE(pPositions->m_Data.GetCount(), n * 3u * 4u);
        std::vector<float> positions(n * 3u);
        std::memcpy(positions.data(), pPositions->m_Data.Elements<uint8_t>(), positions.size() * sizeof(float));
        float fLeft = 0.0f, fRight = 0.0f, fBack = 0.0f, fFront = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(positions[i * 3 + 1], 0.0f) << i;
            fLeft = std::min(fLeft, positions[i * 3]), fRight = std::max(fRight, positions[i * 3]);
            fBack = std::min(fBack, positions[i * 3 + 2]), fFront = std::max(fFront, positions[i * 3 + 2]);
        }
        EXPECT_GT(fRight - fLeft, 4000.0f);
        EXPECT_LT(fBack, -500.0f);
        EXPECT_GT(fFront, 500.0f);
        EXPECT_GE(pGeo->m_uPrimitiveCount, 2u);
        auto* pShader = QorDynamicCast<XPsShaderInstance>(pSea->m_pShader.Get());
        ASSERT_NE(pShader, nullptr);
        EXPECT_EQ(std::string(pShader->m_strName), "WaterReflect");
        for (const char* pszName : {"WatershaderwaveinfoX", "WatershaderwaveinfoZ"})
        {
            XUniformInstance* pParam = pShader->FindParameter(pszName);
            EXPECT_NE(pParam ? QorDynamicCast<XUniformVector4f>(pParam->GetContents()) : nullptr, nullptr) << pszName;
        }
        float afWater[4] = {}, afLow[4] = {};
        for (const auto& [pszName, pf] : {std::pair{"WaterColour", afWater}, std::pair{"SkyLowColour", afLow}})
        {
            XUniformInstance* pParam = pShader->FindParameter(pszName);
            auto* pColour = pParam ? QorDynamicCast<XUniformVector4f>(pParam->GetContents()) : nullptr;
            ASSERT_NE(pColour, nullptr) << pszName;
            static_assert(sizeof(pColour->m_Value) == sizeof(afWater));
            std::memcpy(pf, &pColour->m_Value, sizeof(afWater));
        }
        EXPECT_GT(afWater[2], afWater[0] + 0.2f);
        EXPECT_GT(afWater[1], afWater[0] + 0.1f);
        EXPECT_LT(afWater[0] + afWater[1] + afWater[2], (afLow[0] + afLow[1] + afLow[2]) / 2.0f);
    }
    for (const DataGen::ShaderProgramText& program : DataGen::SkyPrograms())
        EXPECT_NE(m_pManager->FindShaderProgram(program.pszName), nullptr) << program.pszName;
    for (const char* pszName : {"AntiAlias", "CustomDraw"})
        EXPECT_NE(GrmDescriptorCast<XCustomDescriptor>(m_pManager->FindDescriptor(pszName)), nullptr) << pszName;
    // The bitmaps the theme code binds, each with its texture's image.
    for (const char* pszName : {"Skylight_Cavern", "Meadow_Skylight", "Meadow_Reflection", "Meadow_ReflectionCavern",
                                "Meadow_Ripples", "Reflection_RandomLandscape"})
    {
        XBitmapDescriptor* pBitmap = GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pBitmap, nullptr) << pszName;
        ASSERT_NE(pBitmap->GetTexture(), nullptr) << pszName;
        EXPECT_NE(pBitmap->GetTexture()->m_pTexture.Get(), nullptr) << pszName;
    }
    // A gradient bitmap's image keeps its pixels, as red, green, blue and
    // alpha bytes, its top row first as its program samples it: the rope
    // texture's first stored row is its top's light brown and its last its
    // bottom's dark brown, both opaque.
    {
        XBitmapDescriptor* pBitmap = GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor("RopeTexture"));
        ASSERT_NE(pBitmap, nullptr);
        ASSERT_NE(pBitmap->GetTexture(), nullptr);
        const auto* pImage = static_cast<const XImage*>(pBitmap->GetTexture()->m_pTexture.Get());
        ASSERT_NE(pImage, nullptr);
        ASSERT_EQ(pImage->m_Data.GetCount(), 8u * 16u * 4u);
        const uint8_t* pTexel = pImage->m_Data.Elements<uint8_t>();
        EXPECT_EQ(std::vector<uint8_t>(pTexel, pTexel + 4), (std::vector<uint8_t>{196, 164, 110, 255}));
        const uint8_t* pLastRow = pTexel + 15u * 8u * 4u;
        EXPECT_EQ(std::vector<uint8_t>(pLastRow, pLastRow + 4), (std::vector<uint8_t>{120, 92, 56, 255}));
    }
    // The text resource measures text with the glyphs of its page.
    XTextDescriptor* pFont = GrmDescriptorCast<XTextDescriptor>(m_pManager->FindDescriptor("Font"));
    ASSERT_NE(pFont, nullptr);
    const char kHello[] = "Hello";
    const float fHello = pFont->GetByteTextWidth(kHello, kHello + 5);
    const float fHe = pFont->GetByteTextWidth(kHello, kHello + 2);
    EXPECT_GT(fHe, 0.0f);
    EXPECT_GT(fHello, fHe);
    // In ems: five letters of DejaVu Sans are about three ems wide.
    EXPECT_GT(fHello, 2.0f);
    EXPECT_LT(fHello, 4.0f);
    // The mesh keeps its clip; each particle effect's scene holds one
    // effect of one emitter.
    // The cameras' resources: the shake clip and the fly-over clip.
    for (const auto& [pszName, pszClip, fClip] :
         {std::tuple<const char*, const char*, float>{"CameraActions", "Shake", 0.6f}, {"Camera", "In", 4.0f}})
    {
        XMeshDescriptor* pCamera = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pCamera, nullptr) << pszName;
        float fCameraClip = 0;
        EXPECT_EQ(pCamera->GetAnimLengthByName(pszClip, &fCameraClip), S_OK) << pszName;
        EXPECT_FLOAT_EQ(fCameraClip, fClip) << pszName;
    }
    // The front end's camera path and the pop-ups' locator, each clip with
    // its length.
    for (const auto& [pszName, pszClip, fClip] : {std::tuple<const char*, const char*, float>{"FlatTunnelCamera",
                                                                                              "Intro_Cam_Move", 1.0f},
                                                  {"FlatTunnelCamera", "Intro_Cam_Intro", 2.0f},
                                                  {"PopupLocator", "In", 0.3f},
                                                  {"PopupLocator", "Out", 0.3f}})
    {
        XMeshDescriptor* pPath = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pPath, nullptr) << pszName;
        float fPathClip = 0;
        EXPECT_EQ(pPath->GetAnimLengthByName(pszClip, &fPathClip), S_OK) << pszName << " " << pszClip;
        EXPECT_FLOAT_EQ(fPathClip, fClip) << pszName << " " << pszClip;
    }
    // The front end's scenery: the background and contents meshes (each
    // with its "Idle" clip), the foreground pieces and the panels.
    for (const char* pszName :
         {"BackgroundGeneric", "BackgroundOnline", "ContentsMainMenu", "ContentsAudio", "ContentsLeaderboards",
          "ContentsManageGrubs", "ContentsCustomisation", "ContentsOnline", "ContentsCampaign", "ContentsCredits",
          "RandomBacking", "Cavern_VignetteMiddle", "Cavern_Flat", "Cavern_TopLeft", "Cavern_TopRight",
          "Cavern_BottomLeft", "Cavern_BottomRight", "Cavern_TopMiddle", "Cavern_BottomMiddle", "FE_Panel",
          "FEPanelCoverup", "FE_DialogPanel", "FEButtonWhite", "FEButtonGrey", "FEButtonRed", "FEButtonRedGlow"})
    {
        XMeshDescriptor* pScenery = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pScenery, nullptr) << pszName;
        float fIdle = 0;
        EXPECT_EQ(pScenery->GetAnimLengthByName("Idle", &fIdle), S_OK) << pszName;
    }
    for (const char* pszName : {"LM_MainMenu", "LM_Credits", "Skylight_MainMenu", "Skylight_RandomLandscape"})
        EXPECT_NE(GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor(pszName)), nullptr) << pszName;
    XMeshDescriptor* pMesh = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("Debug_Mesh"));
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->GetAnimCount(), 1u);
    float fLength = 0;
    EXPECT_EQ(pMesh->GetAnimLengthByName("Slide", &fLength), S_OK);
    EXPECT_EQ(fLength, 1.0f);
    // A blast is a flash, fire and smoke, each emitter a quad drawn through
    // its look's program; a puff is one emitter of its look.
    const struct
    {
        const char* pszName;
        std::vector<std::string> looks;
        float fDuration;
    } effects[] = {{"BlastMediumFX", {"Flash", "Fire", "Smoke"}, 2.5f}, {"Smoke_Puff", {"Smoke"}, 2.0f}};
    for (const auto& effect : effects)
    {
        const char* pszName = effect.pszName;
        XMeshDescriptor* pEffect = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pEffect, nullptr) << pszName;
        auto* pRoot = QorDynamicCast<XGroup>(pEffect->GetGraphRootNode());
        ASSERT_NE(pRoot, nullptr) << pszName;
        ASSERT_EQ(pRoot->GetChildCount(), 1u) << pszName;
        auto* pPfx = QorDynamicCast<XPfxEffect>(pRoot->GetChild(0));
        ASSERT_NE(pPfx, nullptr) << pszName;
        ASSERT_EQ(pPfx->GetEmitterCount(), effect.looks.size()) << pszName;
        EXPECT_EQ(pPfx->m_fMaxDuration, effect.fDuration) << pszName;
        for (uint32_t i = 0; i < pPfx->GetEmitterCount(); ++i)
        {
            XPfxEmitter* pEmitter = pPfx->GetEmitter(i);
            ASSERT_NE(pEmitter, nullptr) << pszName;
            EXPECT_EQ(std::string(pEmitter->m_strName), effect.looks[i]) << pszName;
            auto* pQuad = QorDynamicCast<XPsShape>(pEmitter->m_pMeshShape.Get());
            ASSERT_NE(pQuad, nullptr) << pszName << " " << effect.looks[i];
            auto* pShader = QorDynamicCast<XPsShaderInstance>(pQuad->m_pShader.Get());
            ASSERT_NE(pShader, nullptr) << pszName << " " << effect.looks[i];
            EXPECT_EQ(std::string(pShader->m_strName), "Particle" + effect.looks[i]) << pszName;
        }
    }
    // The world objects' meshes, each with its one clip (the exit points play
    // clip 0), the theme's "%sPhysObj%d" meshes, the exit points' and world
    // texts' sprites, and the exit flash.
    for (const char* pszName : {"3DLandMine", "3DBarrel", "3DElectroMagnet", "FE_SentryGun", "3DPlugholePayload",
                                "checkedLine", "Arrow", "Barrel", "Boulder", "MeadowPhysObj0", "MeadowPhysObj1",
                                "MeadowPhysObj2", "MeadowPhysObj3", "MeadowPhysObj4", "ReticleSquare"})
    {
        XMeshDescriptor* pObject = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pObject, nullptr) << pszName;
        EXPECT_EQ(pObject->GetAnimCount(), 1u) << pszName;
    }
    // A payload's mesh with still clips beside its first: the mine's.
    {
        XMeshDescriptor* pMine = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("3DMine"));
        ASSERT_NE(pMine, nullptr);
        EXPECT_EQ(pMine->GetAnimCount(), 3u);
    }
    // The plug-hole toss's plug: its placing clips, whose length times the
    // placing in play.
    {
        XMeshDescriptor* pPlug = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("3DPlug"));
        ASSERT_NE(pPlug, nullptr);
        EXPECT_EQ(pPlug->GetAnimCount(), 3u);
        for (const char* pszClip : {"PlugRight", "PlugLeft"})
        {
            float fPlug = 0;
            EXPECT_EQ(pPlug->GetAnimLengthByName(pszClip, &fPlug), S_OK) << pszClip;
            EXPECT_EQ(fPlug, 0.5f) << pszClip;
        }
    }
    for (const char* pszName : {"FinishLine", "HudNameBox"})
        EXPECT_NE(GrmDescriptorCast<XSpriteSetDescriptor>(m_pManager->FindDescriptor(pszName)), nullptr) << pszName;
    XMeshDescriptor* pFlash = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("TeleSwapperFireFX"));
    ASSERT_NE(pFlash, nullptr);
    auto* pFlashRoot = QorDynamicCast<XGroup>(pFlash->GetGraphRootNode());
    ASSERT_NE(pFlashRoot, nullptr);
    ASSERT_EQ(pFlashRoot->GetChildCount(), 1u);
    EXPECT_NE(QorDynamicCast<XPfxEffect>(pFlashRoot->GetChild(0)), nullptr);
    for (const std::string& strBundle : bundles)
        EXPECT_EQ(m_pManager->UnloadBundle(("bundles:/" + strBundle + ".bdl").c_str()), S_OK);
    EXPECT_EQ(asserts.Count(), 0u);
}

// The light effects draw no caster into the foreground's shadow map on the
// promise that nothing reads it: no program of the library takes a shadow
// map (a sampler the landscape's or a model's shadow stage would bind). A
// program that comes to read one makes the light effects' pictures lose
// its shadows, and has to draw the foreground's casters again there.
TEST_F(BundleTest, NoProgramReadsAShadowMap)
{
    AssertCatcher asserts;
    ASSERT_EQ(m_pManager->LoadShaderLibrary("bundles:/ShaderProgLibrary.qor"), S_OK);
    ASSERT_GT(m_pManager->GetShaderProgramCount(), 0u);
    for (uint32_t u = 0; u < m_pManager->GetShaderProgramCount(); ++u)
    {
        auto* pProgram = QorDynamicCast<XPsProg>(m_pManager->GetShaderProgram(u));
        ASSERT_NE(pProgram, nullptr) << u;
        std::string strText = static_cast<const char*>(pProgram->m_strShaderProg);
        ASSERT_FALSE(strText.empty()) << u;
        for (char& c : strText)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (size_t at = strText.find("sampler"); at != std::string::npos; at = strText.find("sampler", at + 1))
        {
            const std::string strLine = strText.substr(at, strText.find_first_of(";\n", at) - at);
            EXPECT_EQ(strLine.find("shadow"), std::string::npos) << strLine;
        }
    }
    EXPECT_EQ(asserts.Count(), 0u);
}

// The HUD's label boxes are sprites whose alpha fades them with their text:
// the generated sprite sets blend by it, or a box faded out to nothing
// still stands as a solid box with no text on it.
TEST_F(BundleTest, TheSpriteSetsBlendByTheSpritesAlpha)
{
    AssertCatcher asserts;
    LoadEveryBundle();
    for (const char* pszName : {"HudNameBox", "FinishLine", "White"})
    {
        auto* pSprites = GrmDescriptorCast<XSpriteSetDescriptor>(m_pManager->FindDescriptor(pszName));
        ASSERT_NE(pSprites, nullptr) << pszName;
        ASSERT_NE(pSprites->GetShape(), nullptr) << pszName;
        auto* pShader = QorDynamicCast<XPsShaderInstance>(pSprites->GetShape()->m_pShader.Get());
        ASSERT_NE(pShader, nullptr) << pszName;
        const int32_t n = pShader->FindAttributeIndex(&XBlendModeGL::c_class);
        ASSERT_GE(n, 0) << pszName << " draws without blending";
        const auto* pBlend = static_cast<const XBlendModeGL*>(pShader->GetAttribute(static_cast<uint32_t>(n)));
        EXPECT_EQ(pBlend->m_eSourceFactor, kBlendFactorSrcAlpha) << pszName;
        EXPECT_EQ(pBlend->m_eDestFactor, kBlendFactorOneMinusSrcAlpha) << pszName;
    }
    UnloadEveryBundle();
    EXPECT_EQ(asserts.Count(), 0u);
}

// A gradient sprite set stands upright: the sprite renderer takes an
// image's row 0 as its bottom, so the text cursor's image (white at its
// top, grey at its bottom) holds the grey first and the white last.
TEST_F(BundleTest, AGradientSpriteSetsImageHoldsItsBottomRowFirst)
{
    AssertCatcher asserts;
    LoadEveryBundle();
    auto* pSprites = GrmDescriptorCast<XSpriteSetDescriptor>(m_pManager->FindDescriptor("TextCursor"));
    ASSERT_NE(pSprites, nullptr);
    ASSERT_NE(pSprites->GetShape(), nullptr);
    auto* pShader = QorDynamicCast<XPsShaderInstance>(pSprites->GetShape()->m_pShader.Get());
    ASSERT_NE(pShader, nullptr);
    ASSERT_GT(pShader->GetTextureCount(), 0u);
    const XPsTextureReference* pReference = pShader->GetTexture(0);
    ASSERT_NE(pReference, nullptr);
    auto* pMap = QorDynamicCast<XOglTextureMap>(pReference->m_pTextureMap.Get());
    ASSERT_NE(pMap, nullptr);
    const auto* pImage = QorDynamicCast<XImage>(pMap->m_pTexture.Get());
    ASSERT_NE(pImage, nullptr);
    ASSERT_EQ(pImage->m_Data.GetCount(), 4u * 16u * 4u);
    const uint8_t* pTexel = pImage->m_Data.Elements<uint8_t>();
    EXPECT_EQ(std::vector<uint8_t>(pTexel, pTexel + 4), (std::vector<uint8_t>{220, 220, 230, 255}));
    const uint8_t* pLastRow = pTexel + 15u * 4u * 4u;
    EXPECT_EQ(std::vector<uint8_t>(pLastRow, pLastRow + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    UnloadEveryBundle();
    EXPECT_EQ(asserts.Count(), 0u);
}

// The speech bubble under the commentary's and the scripts' white text
// draws with its own dark, see-through colour, not the team colour
// program's white (white text on a white bubble showed nothing).
TEST_F(BundleTest, TheSpeechBubbleIsDarkUnderItsWhiteText)
{
    AssertCatcher asserts;
    LoadEveryBundle();
    XMeshDescriptor* pBubble = GrmDescriptorCast<XMeshDescriptor>(m_pManager->FindDescriptor("HUDSpeechBubble"));
    ASSERT_NE(pBubble, nullptr);
    XSearchAction* pSearch = XSearchAction::Create();
    ASSERT_NE(pSearch, nullptr);
    ASSERT_EQ(pSearch->SetSearchName("SpeechBubble"), S_OK);
    auto* pShader = pSearch->Apply(pBubble->GetGraphRootNode()) == S_OK
                        ? QorDynamicCast<XPsShaderInstance>(pSearch->GetResult())
                        : nullptr;
    pSearch->Release();
    ASSERT_NE(pShader, nullptr);
    ASSERT_NE(pShader->GetPrototype(), nullptr);
    std::vector<std::string> fragments;
    for (uint32_t i = 0; i < pShader->GetPrototype()->GetProgramCount(); ++i)
        if (auto* pRef = QorDynamicCast<XPsProgReference>(pShader->GetPrototype()->GetProgram(i));
            pRef && pRef->m_eType == kPsProgType_Frag)
            fragments.emplace_back(static_cast<const char*>(pRef->m_strName));
    EXPECT_EQ(fragments, std::vector<std::string>{"Root.Hud.SpeechBubble.Frag"});
    EXPECT_NE(m_pManager->FindShaderProgram("Root.Hud.SpeechBubble.Frag"), nullptr);
    // White text on it stands out: the bubble is dark and mostly opaque.
    const HudColours::Rgb c = HudColours::kSpeechBubble;
    EXPECT_LT(0.3 * c.r + 0.59 * c.g + 0.11 * c.b, 64.0);
    EXPECT_GE(HudColours::kSpeechBubbleAlpha, 0.7f);
    EXPECT_LE(HudColours::kSpeechBubbleAlpha, 1.0f);
    UnloadEveryBundle();
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST(DataRootReadBack, TheWholeRootReadsBackWithoutFailures)
{
    std::vector<std::string> errors;
    EXPECT_TRUE(DataGen::ReadBackRoot(QOR_DATA_ROOT, &errors));
    EXPECT_EQ(errors, std::vector<std::string>());
    // A root without its options file is caught.
    TempDir empty;
    EXPECT_FALSE(DataGen::ReadBackRoot(empty.Path().string(), &errors));
    EXPECT_FALSE(errors.empty());
}

namespace
{
// The engine's graphics services, with every call recorded.
class RecordingGraphics : public ThemeGraphics
{
public:
    HRESULT LoadBundle(const char* pszPath) override
    {
        m_Calls.push_back(std::string("load ") + pszPath);
        return ThemeGraphics::LoadBundle(pszPath);
    }
    HRESULT UnloadBundle(const char* pszPath) override
    {
        m_Calls.push_back(std::string("unload ") + pszPath);
        return ThemeGraphics::UnloadBundle(pszPath);
    }
    void BindImage(const char* pszResource, const char* pszImage) override
    {
        m_Calls.push_back(std::string("bind ") + pszResource + " " + pszImage);
        ThemeGraphics::BindImage(pszResource, pszImage);
    }
    std::vector<std::string> m_Calls;
};

class RecordingSound : public ThemeSoundSeam
{
public:
    void StartMusic(const char* pszSoundGroup, const char* pszTrack) override
    {
        m_Calls.push_back(std::string("music ") + pszSoundGroup + " " + pszTrack);
    }
    void StopMusic() override { m_Calls.push_back("stop music"); }
    void LoadThemeSounds(const char* pszAmbientGroup, const char* pszPhysicsGroup, const char* pszReverb) override
    {
        m_Calls.push_back(std::string("sounds ") + pszAmbientGroup + " " + pszPhysicsGroup + " " + pszReverb);
    }
    void UnloadThemeSounds(const char* pszAmbientGroup, const char* pszPhysicsGroup) override
    {
        m_Calls.push_back(std::string("unload sounds ") + pszAmbientGroup + " " + pszPhysicsGroup);
    }
    std::vector<std::string> m_Calls;
};

// A landscape made from the generator's default data for the round's theme.
class MeadowLandscape : public ThemeLandscapeSeam
{
public:
    bool HasLandData() override { return true; }
    bool IsDefaultData() override { return true; }
    uint32_t GetRoundThemeHash() override { return Script::Token::CalcHash("Meadow"); }
};

std::vector<std::string> Take(std::vector<std::string>& calls)
{
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}
} // namespace

TEST_F(BundleTest, TheThemeLoadsItsGraphicsMusicSoundAndPreviews)
{
    AssertCatcher asserts;
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
    // The core bundle is loaded from start-up on: its cavern skylight is
    // what unloading a theme binds back. Its fade overlay names its callback
    // in the string tables, which the game loads first.
    ASSERT_EQ(m_pManager->LoadStringTables("bundles:/BundleStrings.qor"), S_OK);
    ASSERT_EQ(m_pManager->LoadBundle("bundles:/core.bdl"), S_OK);
    RecordingGraphics graphics;
    RecordingSound sound;
    MeadowLandscape landscape;
    ThemeMan::Reset();
    ThemeMan::SetGraphics(&graphics);
    ThemeMan::SetSoundSeam(&sound);
    ThemeMan::SetLandscapeSeam(&landscape);
    const uint32_t uMeadow = Script::Token::CalcHash("Meadow");

    EXPECT_EQ(ThemeMan::LoadResources(ThemeMan::kMask_Graphics, uMeadow), S_OK);
    EXPECT_EQ(Take(graphics.m_Calls),
              (std::vector<std::string>{"load bundles:/Meadow.bdl", "load bundles:/MeadowExtras.bdl",
                                        "load bundles:/MeadowLandscape.bdl", "bind Meadow_Skylight ThemeSkylight",
                                        "bind Meadow_Reflection WaterRefection",
                                        "bind Meadow_Ripples ThemeRipplesColour"}));
    EXPECT_EQ(ThemeMan::LoadResources(ThemeMan::kMask_Music, uMeadow), S_OK);
    EXPECT_EQ(Take(sound.m_Calls), (std::vector<std::string>{"music Music/Meadow MeadowMusic"}));
    EXPECT_EQ(ThemeMan::LoadResources(ThemeMan::kMask_Sound, uMeadow), S_OK);
    EXPECT_EQ(Take(sound.m_Calls),
              (std::vector<std::string>{"sounds Ambience/Meadow Physics/Meadow Outdoors"}));
    EXPECT_STREQ(ThemeMan::GetAmbientTrack(), "MeadowAmbience");
    EXPECT_STREQ(ThemeMan::GetBarrierTypeName(), "Water");
    EXPECT_NE(ThemeMan::GetPhysicsObjects(), nullptr);
    EXPECT_NE(ThemeMan::GetDofTweaks(), nullptr);

    EXPECT_EQ(ThemeMan::LoadPreviewResources(), S_OK);
    EXPECT_EQ(Take(graphics.m_Calls),
              (std::vector<std::string>{"load bundles:/MeadowPreview.bdl", "load bundles:/CommonPreview.bdl",
                                        "bind Reflection_RandomLandscape WaterRefection"}));
    ThemeMan::UnloadPreviewResources();
    ThemeMan::UnloadResources(uMeadow, ThemeMan::kMask_All);
    EXPECT_EQ(Take(graphics.m_Calls),
              (std::vector<std::string>{"unload bundles:/MeadowPreview.bdl", "unload bundles:/CommonPreview.bdl",
                                        "unload bundles:/Meadow.bdl", "unload bundles:/MeadowExtras.bdl",
                                        "unload bundles:/MeadowLandscape.bdl",
                                        "bind Skylight_Cavern ThemeSkylight"}));
    EXPECT_EQ(TakeReports(), "");
    for (const std::string& strReport : asserts.Reports())
        ADD_FAILURE() << strReport;

    ThemeMan::SetGraphics(nullptr);
    ThemeMan::SetSoundSeam(nullptr);
    ThemeMan::SetLandscapeSeam(nullptr);
    ThemeMan::Reset();
    pGroups->Release();
    EXPECT_EQ(m_pManager->UnloadBundle("bundles:/core.bdl"), S_OK);
}

// Every theme's land bundle holds the surface texture the 3-D landscape
// binds once the theme is loaded: its loader finds it without a report and
// hands it to the main pass, unfiltered between mip levels.
TEST_F(BundleTest, EveryThemesLandBundleGivesTheLandscapeItsTexture)
{
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
    ASSERT_GT(ResourceGroupMan::GetGroupCount(kResourceType_Themes), 0u);
    for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(kResourceType_Themes); ++u)
    {
        const Datum* pTheme = ResourceGroupMan::GetGroup(kResourceType_Themes, u);
        const char* pszBundle = "";
        ASSERT_EQ(Script::AsText(pTheme, "Theme.LandscapeBundleName", &pszBundle), S_OK);
        SCOPED_TRACE(pszBundle);
        ASSERT_EQ(m_pManager->LoadBundle(pszBundle), S_OK);
        {
            // The data has neither the landscape's resource nor its
            // programs: what building reports is not this test's business.
            auto pLand = std::make_unique<Landscape3D>();
            pLand->Build(768.0f, 384.0f, 150.0f, false);
            AssertCatcher asserts;
            pLand->LoadLandscapeTextures();
            EXPECT_EQ(asserts.Reports(), std::vector<std::string>());
            auto* pBitmap = GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor("Landscape02"));
            ASSERT_NE(pBitmap, nullptr);
            XOglTextureMap* pMap = pBitmap->GetTexture();
            ASSERT_NE(pMap, nullptr);
            const auto* pImage = QorDynamicCast<XImage>(pMap->m_pTexture.Get());
            ASSERT_NE(pImage, nullptr);
            EXPECT_GT(pImage->m_Data.GetCount(), 0u);
            // The texture is the land the program draws: the soil in its
            // left half, brown (red over green over blue) with a grain that
            // changes from texel to texel, and the grass of the upper
            // surfaces in its right, green. A smooth gradient of green over
            // brown was the land once, in both halves.
            const uint32_t uWidth = pImage->m_uWidth, uHeight = pImage->m_uHeight;
            ASSERT_EQ(pImage->m_Data.GetCount(), size_t(uWidth) * uHeight * 4);
            const uint8_t* pTexels = pImage->m_Data.Elements<uint8_t>();
            double afSoil[3] = {}, afGrass[3] = {}, fGrain = 0.0;
            for (uint32_t y = 0; y < uHeight; ++y)
                for (uint32_t x = 0; x < uWidth; ++x)
                {
                    const uint8_t* p = pTexels + (size_t(y) * uWidth + x) * 4;
                    double* pSum = x < uWidth / 2 ? afSoil : afGrass;
                    for (int c = 0; c < 3; ++c)
                        pSum[c] += p[c];
                    if (x + 1 < uWidth / 2)
                        fGrain += std::abs(int(p[0]) + p[1] + p[2] - p[4] - p[5] - p[6]);
                }
            const double fHalf = double(uWidth / 2) * uHeight;
            for (int c = 0; c < 3; ++c)
                afSoil[c] /= fHalf, afGrass[c] /= fHalf;
            EXPECT_GT(afSoil[0], afSoil[1] + 15.0);
            EXPECT_GT(afSoil[1], afSoil[2] + 15.0);
            EXPECT_GT(afGrass[1], afGrass[0] + 30.0);
            EXPECT_GT(afGrass[1], afGrass[2] + 60.0);
            EXPECT_GE(fGrain / (double(uWidth / 2 - 1) * uHeight), 6.0) << "the soil has no grain";
            ASSERT_NE(pLand->GetMainShader(), nullptr);
            EXPECT_EQ(pLand->GetMainShader()->FindTexture("MainMap")->GetTextureMap(), pMap);
            EXPECT_EQ(pMap->m_eMipFilter, kFilterModeNone);
        }
        EXPECT_EQ(m_pManager->UnloadBundle(pszBundle), S_OK);
    }
    pGroups->Release();
}

// A text field draws through the generated font: the instances are made in
// the screen mode's layer, measure the text and place its glyphs, and the
// field's transform goes through the mode's map into the layer. The caret
// is the font bundle's own sprite set, made beside the text and released
// with it.
TEST_F(BundleTest, TextFieldsDrawThroughTheGeneratedFont)
{
    ASSERT_EQ(m_pManager->LoadStringTables("bundles:/BundleStrings.qor"), S_OK);
    for (const char* pszName : GameApp::kResourceCallbackNames)
        ASSERT_EQ(m_pManager->SetCallbackFunction(pszName, kGrmNoCallback), S_OK) << pszName;
    ASSERT_EQ(m_pManager->LoadBundle("bundles:/font.bdl"), S_OK);
    Gui::ScreenMode mode;
    mode.pszLayer = "Main:Gui";
    mode.m[0][0] = 0.5f;
    mode.m[1][1] = 0.5f;
    mode.t[0] = 640.0f;
    mode.t[1] = 360.0f;
    const int32_t nModes = Gui::GetScreenModeCount();
    Gui::PushScreenMode(mode);
    {
        AssertCatcher asserts;
        ASSERT_EQ(XSpriteSetInstance::GetInitialisedCount(), 0u);
        std::unique_ptr<Gui::TextEditGraphics> pGraphics(Gui::CreateTextEditInstancesInScreenLayer());
        ASSERT_NE(pGraphics, nullptr);
        EXPECT_FALSE(asserts.Saw("XSUCCEEDED(Result)")) << "the caret sprite set is missing";
        EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 1u) << "the caret is made from the bundle";
        IXBaseResourceDescriptor* pCaret = m_pManager->FindDescriptor("TextCursor");
        ASSERT_NE(pCaret, nullptr);
        EXPECT_EQ(pCaret->GetType(), static_cast<uint32_t>(kRDT_SpriteSet));

        pGraphics->SetText("Hello");
        const float fWidth = pGraphics->GetTextWidth();
        EXPECT_GT(fWidth, 2.0f);
        EXPECT_LT(fWidth, 4.0f);
        EXPECT_EQ(pGraphics->GetScaleX(), 1.0f);
        float fX0 = 0.0f, fW0 = 0.0f, fX1 = 0.0f, fW1 = 0.0f, fX = 0.0f, fW = 0.0f;
        ASSERT_TRUE(pGraphics->GetGlyphPlacement(0, &fX0, &fW0));
        ASSERT_TRUE(pGraphics->GetGlyphPlacement(1, &fX1, &fW1));
        EXPECT_GT(fX1, fX0);
        EXPECT_GT(fW0, 0.0f);
        EXPECT_FALSE(pGraphics->GetGlyphPlacement(5, &fX, &fW));
        // Left justified, the glyphs start further right than centred.
        pGraphics->SetJustification(0);
        ASSERT_TRUE(pGraphics->GetGlyphPlacement(0, &fX, &fW));
        EXPECT_NEAR(fX - fX0, fWidth * 0.5f, 1e-3f);

        Gui::Transform world = Gui::Transform::Scale(15.0f, 15.0f);
        world.SetTranslation({100.0f, -20.0f});
        pGraphics->PlaceText(0, world);
        pGraphics->PlaceCaret(1, 0.6f, 0.6f);
        pGraphics->SetCaretOn(true);
        pGraphics->SetCaretTranslation(1.0f, 0.0f, 0.0f);
        pGraphics->SetColour({255, 200, 100, 50});
        pGraphics->SetBackLayer(true);
        pGraphics->SetBackColour({255, 0, 0, 0});
        pGraphics->SetTextOn(false);
        EXPECT_EQ(asserts.Count(), 0u);
        pGraphics.reset();
        EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 0u) << "the caret goes with the field";
    }
    EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 0u);
    if (nModes > 0)
        Gui::PopScreenMode();
    EXPECT_EQ(m_pManager->UnloadBundle("bundles:/font.bdl"), S_OK);
}

// A player tells the panel's items apart by their pictograms alone: the
// item of every button the panel lists has a cell of its own, and every
// such cell (and the padlock's, cell 0) laid over the panel's dark grey
// differs from every other's by a mean of at least a tenth of the colour
// range, and none is one flat colour (its opaque pixels spread in
// brightness). A button whose item has no cell, a cell left empty, or two
// items given the same symbol, fails here.
TEST(PanelPictogramsTest, EveryItemsPictogramIsItsOwnAndNoneIsOneColour)
{
    const PanelPictograms pictograms = PanelPictograms::Read(QOR_DATA_ROOT);
    ASSERT_FALSE(pictograms.IsEmpty());
    std::vector<std::pair<std::string, uint32_t>> cells = {{"the padlock", 0u}};
    for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
    {
        const int32_t e = HudDefs::GetEquipOnButton(b);
        ASSERT_TRUE(0 < e && e < kEquip_Max) << "button " << b;
        const std::string strName = EquipEnum::GetEquipName(e);
        const float fIcon = g_IconNumbers[e];
        ASSERT_NE(fIcon, kfNullIcon) << strName << " is on the panel without a pictogram";
        const uint32_t uIcon = static_cast<uint32_t>(fIcon);
        ASSERT_TRUE(0 < uIcon && uIcon < 64) << strName;
        for (const auto& [strOther, uOther] : cells)
            ASSERT_NE(uOther, uIcon) << strName << " shares its cell with " << strOther;
        cells.push_back({strName, uIcon});
    }
    ASSERT_EQ(cells.size(), size_t(HudDefs::kPanelButtons) + 1u);
    constexpr int32_t kSide = PanelPictograms::kCell;
    const auto Over = [&](uint32_t n, int32_t x, int32_t y, int c) {
        const uint8_t* p = pictograms.At(n, x, y);
        return (p[c] * p[3] + 48.0 * (255 - p[3])) / 255.0;
    };
    std::vector<std::vector<double>> drawn;
    for (const auto& [strName, uIcon] : cells)
    {
        std::vector<double> v;
        double fSum = 0.0, fSquares = 0.0;
        int nOpaque = 0;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                for (int c = 0; c < 3; ++c)
                    v.push_back(Over(uIcon, x, y, c));
                const uint8_t* p = pictograms.At(uIcon, x, y);
                if (p[3] < 230)
                    continue;
                const double b = (p[0] + p[1] + p[2]) / 3.0;
                fSum += b, fSquares += b * b, ++nOpaque;
            }
        EXPECT_GT(nOpaque, kSide * kSide / 16) << strName << " is nearly empty";
        const double fMean = nOpaque ? fSum / nOpaque : 0.0;
        EXPECT_GT(std::sqrt(std::max(0.0, fSquares / std::max(nOpaque, 1) - fMean * fMean)), 12.0)
            << strName << " is one colour";
        drawn.push_back(std::move(v));
    }
    // Over the pixels either pictogram covers: the margins both leave
    // empty say nothing of telling them apart.
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j)
        {
            double fDiff = 0.0;
            size_t nCovered = 0;
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                {
                    if (pictograms.At(cells[i].second, x, y)[3] < 64 && pictograms.At(cells[j].second, x, y)[3] < 64)
                        continue;
                    ++nCovered;
                    const size_t k = static_cast<size_t>(y * kSide + x) * 3;
                    for (size_t c = 0; c < 3; ++c)
                        fDiff += std::abs(drawn[i][k + c] - drawn[j][k + c]) / 3.0;
                }
            EXPECT_GE(fDiff / static_cast<double>(std::max<size_t>(nCovered, 1)), 25.5)
                << cells[i].first << " and " << cells[j].first << " look alike";
        }
}
