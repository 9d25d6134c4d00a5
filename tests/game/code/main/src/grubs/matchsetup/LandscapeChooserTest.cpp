// The landscape chooser over the generated layout, the data root's themes
// and mask file and its sample user landscape: the buttons' edits, the
// sub-menus, the commit into the live round (placements and quantities), an
// abandoned screen, loading user landscapes good and damaged, and the
// online session's pages (over the tests' own session, and over the local
// target's loopback made lossy).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../Online/LobbyTestSupport.h"
#include "../frontend/FeTestSupport.h"
#include "LandGenTestSupport.h"
#include "game/code/shared/xplatform/Targ/ConfabTestSupport.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/LandscapeEditor/PreviewLandPage.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/matchsetup/MatchSetupUnit.h"
#include "grubs/matchsetup/ScreenRandomLandscapeHandler.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/TargetImpl.h"
#include "xplatform/Targ/Local/LocalSession.h"

#ifdef QOR_DATA_ROOT
namespace LandscapeChooserTest
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The round's live landscape while the chooser is open (the gameplay map
// with its 3-D map), empty, for the tests that load land into it.
class LiveLandscape
{
public:
    LiveLandscape()
    {
        Landscape3D::InstallFactory();
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
        Empty();
    }
    ~LiveLandscape()
    {
        m_pLand.reset();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        SetLodLandFactory(m_pFactory);
    }
    LiveLandscape(const LiveLandscape&) = delete;
    LiveLandscape& operator=(const LiveLandscape&) = delete;
    // No land in any column.
    void Empty()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(Landscape3D::kMapWidth) * Landscape3D::kMapHeight * 4, 0);
        m_pLand->GetCollisionMap().BuildFromBitmap(pixels.data(), Landscape3D::kMapWidth, Landscape3D::kMapHeight);
    }
    // The CRC-32 of the collision map's snapshot, as the round logs the
    // land it plays on.
    uint32_t Crc() const
    {
        std::vector<uint8_t> image(UserLandscapeFile::kMaxImageSize);
        image.resize(m_pLand->GetCollisionMap().WriteSnapshot(image.data(), UserLandscapeFile::kMaxImageSize));
        return DataSnapshot::Crc32(image.data(), static_cast<uint32_t>(image.size()));
    }
    const SpanArray& Spans() const { return m_pLand->GetCollisionMap(); }

private:
    LodLandFactory m_pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> m_pLand;
};

XtsVector<char> Buffer(const std::vector<uint8_t>& bytes)
{
    XtsVector<char> buffer;
    if (!bytes.empty())
        std::memcpy(buffer.SetSize(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    return buffer;
}

void Put32(std::vector<uint8_t>& rBytes, size_t at, uint32_t uValue)
{
    for (size_t i = 0; i < 4; ++i)
        rBytes[at + i] = static_cast<uint8_t>(uValue >> (8 * i));
}
// The column count of a span image.
size_t ImageLines(const std::vector<uint8_t>& rImage)
{
    return rImage[0] | static_cast<size_t>(rImage[1]) << 8;
}

class LandscapeChooser : public FeTest::Fixture
{
protected:
    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pUserFiles = XFileSystemStorage::CreateInstance();
        m_pUserFiles->AddRef();
        m_pUserFiles->SetRoot(m_User.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        m_pMulti->AddRoot("user", "./", m_pUserFiles);
        QorSetDefaultStorage(m_pMulti);
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
        ASSERT_GE(ThemeMan::GetThemeCount(), 1u);
        ASSERT_TRUE(FeTest::LoadTree(ReadFile(QOR_FRONTEND_LAYOUT)));
        MatchSetupInstallScreenHandlers();
        UserMan::Init();
        if (!SchemeValueMapping::IsInitialised())
        {
            SchemeValueMapping::Initialise();
            m_bMaps = true;
        }
        ScreenRandomLandscapeHandler::ForgetMaskVariants();
        ScreenRandomLandscapeHandler::ClearAbort();
        // The round as the match builder writes it: a meadow island, two
        // teams of three grubs.
        LandRoundSource& rSource = LandRounds::Get();
        rSource.m_Current = LandRoundRecord();
        rSource.m_Live = LandRoundRecord();
        ThemeInfo info{};
        ASSERT_TRUE(XSUCCEEDED(ThemeMan::GetThemeInfo(0, &info)));
        rSource.m_Current.uTheme = info.NameHash;
        rSource.m_Current.uSeed = 77;
        rSource.m_Current.uNumTeams = 2;
        rSource.m_Current.auNumGrubs[0] = 3;
        rSource.m_Current.auNumGrubs[1] = 3;
    }
    void TearDown() override
    {
        ScreenRandomLandscapeHandler::SetObserver(nullptr, nullptr);
        Close();
        if (m_bMaps)
            SchemeValueMapping::Shutdown();
        UserMan::Term();
        Gui::TextLibImplFree();
        m_pGroups->Release();
        QorSetDefaultStorage(nullptr);
        m_pMulti->Release();
        m_pUserFiles->Release();
        m_pFiles->Release();
        Script::Term();
        LandRounds::Get().m_Current = LandRoundRecord();
        LandRounds::Get().m_Live = LandRoundRecord();
        FeTest::Fixture::TearDown();
    }
    ScreenRandomLandscapeHandler* Open()
    {
        ScreenRandomLandscapeHandler* p = ScreenRandomLandscapeHandler::Open();
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Kills the screen (as "Continue" does) and lets the GUI delete it.
    static void Close()
    {
        if (ScreenRandomLandscapeHandler* p = ScreenRandomLandscapeHandler::GetOpen())
            if (p->GetScreen().IsValid())
                p->GetScreen()->QueueKill();
        Gui::Update();
        Gui::Update();
    }
    static void Pump(ScreenRandomLandscapeHandler* p)
    {
        Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, p->GetScreen().Get());
        p->GetScreen()->HandleEvent(&pump);
    }
    static void Press(ScreenRandomLandscapeHandler* p, const char* pszItem)
    {
        Gui::ItemEventImpl pressed(29, p->GetScreen().FindItem(pszItem).Get());
        p->GetScreen()->HandleEvent(&pressed);
    }
    static void Back(ScreenRandomLandscapeHandler* p)
    {
        Gui::UserEventImpl back(30, p->GetScreen().Get(), 0);
        p->GetScreen()->HandleEvent(&back);
    }
    static bool Shown(ScreenRandomLandscapeHandler* p, const char* pszPath)
    {
        const Gui::BaseItemImpl* pItem = p->GetScreen()->FindItem(pszPath);
        return pItem && (pItem->GetFlags() & Gui::kBaseFlag_Visible);
    }
    static bool Active(ScreenRandomLandscapeHandler* p, const char* pszPath)
    {
        const Gui::BaseItemImpl* pItem = p->GetScreen()->FindItem(pszPath);
        return pItem && (pItem->GetFlags() & Gui::kBaseFlag_Active);
    }
    static std::string TextOf(ScreenRandomLandscapeHandler* p, const char* pszPath)
    {
        const Gui::TextItem text(p->GetScreen().FindItem(pszPath));
        const Gui::Text value = text.IsValid() ? text.GetText() : Gui::Text();
        return value.Get() ? std::string(value.Get()) : std::string();
    }
    static std::string Sample()
    {
        return ReadFile(std::string(QOR_DATA_ROOT) + "/commondata/UserLandscapes/Sample.gul");
    }

    TempDir m_User;
    bool m_bMaps = false;
    XFileSystemStorage* m_pFiles = nullptr;
    XFileSystemStorage* m_pUserFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
};

TEST_F(LandscapeChooser, OpensOnTheRoundsLandscapeWithContinueWaitingForTheFirstPump)
{
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetEditLand().GetTheme(), LandRounds::Get().m_Current.uTheme);
    EXPECT_EQ(p->GetEditLand().GetSeed(), 77u);
    EXPECT_EQ(p->GetSubMenu(), ScreenRandomLandscapeHandler::kSubMenu_Main);
    EXPECT_FALSE(Active(p, "Continue")) << "disabled until the first generation ends";
    EXPECT_FALSE(Shown(p, "Th_ScrollBox"));
    EXPECT_TRUE(Shown(p, "LoadButton"));
    Pump(p);
    EXPECT_TRUE(Active(p, "Continue")) << "no generator at work: the landscape is ready";
    EXPECT_EQ(p->GetObjectChangedMask(), 0u) << "the objects were placed on the finished preview";
}

TEST_F(LandscapeChooser, ObjectButtonsStepThroughTheirQuantitiesAndWrap)
{
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    Press(p, "ObjectsButton");
    EXPECT_EQ(p->GetSubMenu(), ScreenRandomLandscapeHandler::kSubMenu_Objects);
    struct Case
    {
        const char* pszButton;
        uint32_t (PreviewLandData::*pfnGet)() const;
        uint32_t uBit;
        const char* pszKey;
    };
    const Case aCases[] = {
        {"O_MinesButton", &PreviewLandData::GetMinesQuantity, 1, "Gui.RLG.Objects.Mines."},
        {"O_BarrelsButton", &PreviewLandData::GetBarrelsQuantity, 2, "Gui.RLG.Objects.Barrels."},
        {"O_PhysicsButton", &PreviewLandData::GetPhysicsObjectsQuantity, 4, "Gui.RLG.Objects.Physics."},
    };
    const char* const apszQuantity[] = {"None", "Few", "Some", "Lots"};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszButton);
        for (uint32_t uPress = 1; uPress <= 4; ++uPress)
        {
            Press(p, c.pszButton);
            const uint32_t uExpected = uPress % 4;
            EXPECT_EQ((p->GetEditLand().*c.pfnGet)(), uExpected) << "Lots wraps to None";
            EXPECT_EQ(p->GetObjectChangedMask(), c.uBit) << "only this kind is placed again";
            const std::string key = std::string(c.pszKey) + apszQuantity[uExpected];
            EXPECT_EQ(TextOf(p, (std::string(c.pszButton) + ".TextDescriptive").c_str()), Gui::LookupText(key.c_str()));
            Pump(p);
        }
    }
    const bool bWater = p->GetEditLand().GetWaterOn();
    Press(p, "O_WaterButton");
    EXPECT_NE(p->GetEditLand().GetWaterOn(), bWater);
    EXPECT_EQ(p->GetObjectChangedMask(), ScreenRandomLandscapeHandler::kChanged_All);
}

TEST_F(LandscapeChooser, TemplatesThemesAndSubMenusFollowTheButtons)
{
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    // The generated root lists one variant a shape: pressing the selected
    // template again keeps it instead of drawing for ever.
    Press(p, "L_TemplateButton");
    EXPECT_EQ(p->GetSubMenu(), ScreenRandomLandscapeHandler::kSubMenu_Template);
    EXPECT_TRUE(Shown(p, "T_Cavern1Button"));
    Press(p, "T_Island1Button");
    EXPECT_EQ(p->GetEditLand().GetLandType(), 0u);
    EXPECT_EQ(p->GetEditLand().GetMaskVariant(), 0);
    EXPECT_EQ(p->GetTotalMaskVariants(), 1u);
    Pump(p);
    Press(p, "T_Cavern2Button");
    EXPECT_EQ(p->GetEditLand().GetLandType(), 3u);
    EXPECT_TRUE(p->GetEditLand().GetSolidOutside()) << "a cavern shape closes the landscape in";
    EXPECT_TRUE(p->IsChangePending());
    Pump(p);
    EXPECT_EQ(p->GetGeneratedLand().GetLandType(), 3u) << "the pump hands the change on";
    // Back closes the sub-menu onto its opener; back again does nothing.
    Back(p);
    EXPECT_EQ(p->GetSubMenu(), ScreenRandomLandscapeHandler::kSubMenu_Main);
    EXPECT_FALSE(Shown(p, "T_Cavern1Button"));
    Back(p);
    EXPECT_NE(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "back never leaves the chooser";
    // The same theme changes nothing; another one does.
    const uint32_t uTheme = p->GetEditLand().GetTheme();
    p->SelectThemeHash(uTheme);
    EXPECT_FALSE(p->IsChangePending());
    // The generated root installs one theme; a second one's name stands in.
    const uint32_t uOther = Script::Token::CalcHash("Frostbite");
    p->SelectThemeHash(uOther);
    EXPECT_EQ(p->GetEditLand().GetTheme(), uOther);
    EXPECT_TRUE(p->IsChangePending());
    // Random draws a whole landscape from the graphical stream.
    Pump(p);
    Press(p, "RegenButton");
    EXPECT_LT(p->GetEditLand().GetLandType(), 4u);
    EXPECT_EQ(p->GetEditLand().GetMaskVariant(), 0);
    EXPECT_EQ(p->GetObjectChangedMask(), ScreenRandomLandscapeHandler::kChanged_All);
}

TEST_F(LandscapeChooser, ContinueCommitsTheGeneratedLandscapeIntoTheLiveRound)
{
    LandRoundRecord& rCurrent = LandRounds::Get().m_Current;
    // Team 0: grub 0 teleports in, grubs 1 and 2 are placed; team 1 random.
    rCurrent.auPlacement[0][0] = 2;
    rCurrent.auPlacement[0][1] = 0;
    rCurrent.auPlacement[0][2] = 0;
    rCurrent.fSetting = 0.25f;
    rCurrent.uIndestructible = 1;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    // The preview holds a position for team 0's first two grubs only.
    p->EditLand().SetNumGrubs(0, 2);
    p->EditLand().SetGrubPosition(0, 0, {10.0f, 20.0f});
    p->EditLand().SetGrubPosition(0, 1, {30.0f, 40.0f});
    p->EditLand().SetMinesQuantity(3);
    p->EditLand().SetBarrelsQuantity(2);
    p->EditLand().SetPhysicsObjectsQuantity(1);
    p->EditLand().SetMagnetsQuantity(0);
    p->ApplyChange();
    Press(p, "Continue");
    EXPECT_NE(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "a pending change is generated first";
    Pump(p);
    Press(p, "Continue");
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    const LandRoundRecord& rLive = LandRounds::Get().m_Live;
    EXPECT_EQ(rLive.uSeed, 77u);
    EXPECT_EQ(rLive.uTheme, rCurrent.uTheme);
    EXPECT_FLOAT_EQ(rLive.fSetting, 0.25f);
    EXPECT_EQ(rLive.uIndestructible, 1u);
    ASSERT_EQ(rLive.uNumTeams, 2u);
    struct Placement
    {
        uint32_t t, g;
        uint8_t uPlacement;
        bool bHasPosition;
        float x;
    };
    const Placement aPlacements[] = {
        {0, 0, 2, false, 0.0f},  // teleports in whatever the preview holds
        {0, 1, 0, true, 30.0f},  // the preview's held position
        {0, 2, 1, false, 0.0f},  // no position held: random
        {1, 0, 1, false, 0.0f},  {1, 2, 1, false, 0.0f},
    };
    for (const Placement& c : aPlacements)
    {
        SCOPED_TRACE(testing::Message() << "team " << c.t << " grub " << c.g);
        EXPECT_EQ(rLive.auPlacement[c.t][c.g], c.uPlacement);
        EXPECT_EQ(rLive.abHasPosition[c.t][c.g], c.bHasPosition);
        if (c.bHasPosition)
        {
            EXPECT_FLOAT_EQ(rLive.aPositions[c.t][c.g].x, c.x);
        }
    }
    // Quantities through the scheme's value maps (mines 0, 2, 4, 6; barrels
    // 0, 1, 2, 4; physics objects 0, 1, 2, 3).
    EXPECT_EQ(rLive.uMines, 6u);
    EXPECT_EQ(rLive.uBarrels, 2u);
    EXPECT_EQ(rLive.uPhysicsObjects, 1u);
    EXPECT_EQ(rLive.uMagnets, 0u);
    EXPECT_EQ(g_LandData, &g_LandGenData) << "the round reads its own record once the preview's copy is gone";
}

// A damaged round record (more teams and grubs than a round carries) must
// not send the commit past the record's arrays.
TEST_F(LandscapeChooser, TheCommitCarriesAtMostFourTeamsOfSixteenGrubs)
{
    LandRoundRecord& rCurrent = LandRounds::Get().m_Current;
    rCurrent.uNumTeams = 9;
    rCurrent.auNumGrubs[0] = 40;
    rCurrent.auNumGrubs[3] = 16;
    AssertCatcher reports;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    Press(p, "Continue");
    Gui::Update();
    Gui::Update();
    ASSERT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    const LandRoundRecord& rLive = LandRounds::Get().m_Live;
    EXPECT_EQ(rLive.uNumTeams, 4u);
    EXPECT_EQ(rLive.auNumGrubs[0], 16u);
    EXPECT_EQ(rLive.auNumGrubs[3], 16u);
    EXPECT_EQ(rLive.auPlacement[0][15], 1u) << "the last grub that fits, placed at random";
    EXPECT_TRUE(reports.Saw("Teams <= 4"));
}

TEST_F(LandscapeChooser, AnAbandonedChooserCommitsNothingAndTellsItsObserverOnce)
{
    int nHeard = 0;
    ScreenRandomLandscapeHandler::SetObserver([](void* pContext) { ++*static_cast<int*>(pContext); }, &nHeard);
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    p->Abandon();
    Pump(p);
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(nHeard, 1);
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    EXPECT_TRUE(ScreenRandomLandscapeHandler::IsAbortSet());
    EXPECT_EQ(LandRounds::Get().m_Live.uNumTeams, 0u) << "nothing committed";
    EXPECT_EQ(g_LandData, &g_LandGenData) << "nothing points at the previews that died with the screen";
    EXPECT_EQ(g_pPlacementLandData, &g_LandGenData);
    EXPECT_TRUE(ScreenRandomLandscapeLink::GetHooks().HasBackedOut() || !ScreenRandomLandscapeLink::GetHooks().IsInstalled());
}

// The game asked to end while the chooser stands (the program told to
// stop): the round waits on this screen and no turn runs to see the
// request, so the screen abandons itself at its next pump, and the round
// takes its way out.
TEST_F(LandscapeChooser, AGameAskedToEndAbandonsTheChooser)
{
    struct Ending : ScreenRandomLandscapeHandler::Links
    {
        bool IsGameEnding() override { return bEnding; }
        bool bEnding = false;
    } links;
    ScreenRandomLandscapeHandler::SetLinks(&links);
    struct Uninstall
    {
        ~Uninstall() { ScreenRandomLandscapeHandler::SetLinks(nullptr); }
    } uninstall;
    int nHeard = 0;
    ScreenRandomLandscapeHandler::SetObserver([](void* pContext) { ++*static_cast<int*>(pContext); }, &nHeard);
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    Gui::Update();
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), p) << "a game not ending keeps its chooser";
    EXPECT_FALSE(ScreenRandomLandscapeHandler::IsAbortSet());
    links.bEnding = true;
    Pump(p);
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(nHeard, 1);
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    EXPECT_TRUE(ScreenRandomLandscapeHandler::IsAbortSet());
    EXPECT_EQ(LandRounds::Get().m_Live.uNumTeams, 0u) << "nothing committed";
}

TEST_F(LandscapeChooser, TheSampleLoadsAndLocksTheGeneratorsButtons)
{
    const std::string sample = Sample();
    ASSERT_FALSE(sample.empty());
    std::filesystem::create_directories(m_User.Path() / "UserLandscapes");
    m_User.Write("UserLandscapes/Sample.gul", sample);
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    ASSERT_TRUE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Sample").c_str()));
    EXPECT_TRUE(p->GetEditLand().IsLoadedLandscape());
    EXPECT_EQ(p->GetEditLand().GetTheme(), Script::Token::CalcHash("Meadow"));
    EXPECT_GE(p->GetEditLand().GetNumGrubs(0), 1u) << "the file's placed grubs reach the preview";
    for (const char* pszButton : {"ObjectsButton", "O_WaterButton", "L_ThemeButton", "L_TemplateButton", "L_TuneButton"})
        EXPECT_FALSE(Active(p, pszButton)) << pszButton;
    // A template press goes back to a generated landscape.
    Pump(p);
    p->SelectTemplate(1);
    EXPECT_FALSE(p->GetEditLand().IsLoadedLandscape());
    EXPECT_EQ(p->GetEditLand().GetNumGrubs(0), 0u);
    // Random enables the buttons again.
    Pump(p);
    Press(p, "RegenButton");
    EXPECT_TRUE(Active(p, "L_ThemeButton"));
}

TEST_F(LandscapeChooser, ADamagedUserLandscapeShowsTheErrorAndLeavesThePreview)
{
    const std::string sample = Sample();
    ASSERT_GT(sample.size(), 200u);
    std::filesystem::create_directories(m_User.Path() / "UserLandscapes");
    std::string version2 = sample;
    version2[0] = 2;
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::pair<const char*, std::string> aFiles[] = {
        {"Version2", version2}, {"Cut", sample.substr(0, 100)}, {"Noise", noise}, {"Empty", std::string()}};
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    const uint32_t uTheme = p->GetEditLand().GetTheme();
    for (const auto& file : aFiles)
    {
        SCOPED_TRACE(file.first);
        m_User.Write(std::string("UserLandscapes/") + file.first + ".gul", file.second);
        EXPECT_FALSE(p->LoadUserLandscape(UserLandscapeFile::MakePath(file.first).c_str()));
        EXPECT_EQ(p->GetEditLand().GetTheme(), uTheme);
        EXPECT_FALSE(p->GetEditLand().IsLoadedLandscape());
        EXPECT_TRUE(Active(p, "L_ThemeButton"));
    }
    // Through the list: the chosen name fails and the dialog tells so.
    p->OpenLoadList();
    ASSERT_TRUE(p->GetFileList().IsOpen());
    p->GetFileList().Close();
    Gui::Update();
    Pump(p);
    EXPECT_FALSE(p->IsLoadPending());
    EXPECT_FALSE(p->GetDialog().IsActive()) << "a cancelled list loads nothing and shows nothing";
}

// The chooser in an online session of two machines (this one device 1):
// the session's pages through the tests' own session, which hands every
// page to every member, the sender included.
// A match that logs its input logs the chooser's outcome as the screen
// closes; a view of it opens no screen, keeps the round waiting until the
// step the screen closed in, and then gives the live round the commit gave
// (or backs out where the player backed out).
TEST_F(LandscapeChooser, AViewReadsTheLoggedCommitInItsStepAndOpensNoScreen)
{
    QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
    RoundLogicHooksChain& rHooks = ScreenRandomLandscapeLink::GetHooks();
    LandRoundRecord& rCurrent = LandRounds::Get().m_Current;
    rCurrent.auPlacement[0][0] = 2;
    rCurrent.fSetting = 0.5f;
    const auto chooseAndView = [&](bool bBackOut, LandRoundRecord* pCommitted) {
        LandRounds::Get().m_Live = LandRoundRecord();
        pReplay->BeginMatchLog({0xFF, 0x00, 1});
        rHooks.OpenGeneratorScreen();
        ScreenRandomLandscapeHandler* p = ScreenRandomLandscapeHandler::GetOpen();
        if (!p)
            return std::string();
        Pump(p);
        p->EditLand().SetNumGrubs(0, 2);
        p->EditLand().SetGrubPosition(0, 1, {30.0f, -40.5f});
        p->EditLand().SetMinesQuantity(3);
        p->EditLand().SetWaterOn(false);
        p->ApplyChange();
        Pump(p);
        // The player chooses for two steps.
        pReplay->EndMatchStep();
        pReplay->EndMatchStep();
        if (bBackOut)
            p->Abandon();
        else
            Press(p, "Continue");
        Pump(p);
        Gui::Update();
        Gui::Update();
        EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
        *pCommitted = LandRounds::Get().m_Live;
        const std::string log = pReplay->GetMatchLog();
        pReplay->EndMatchLog();

        // The view, with the live round as the match entered it.
        LandRounds::Get().m_Live = LandRoundRecord();
        ScreenRandomLandscapeHandler::ClearAbort();
        pReplay->SetViewing(true);
        EXPECT_EQ(pReplay->TakeLoggedValues(log), "") << "the outcome is values only";
        pReplay->BeginView();
        rHooks.OpenGeneratorScreen();
        EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "a view opens no screen";
        EXPECT_TRUE(rHooks.IsGeneratorScreenOpen()) << "the round waits as it waited for the screen";
        pReplay->EndMatchStep();
        EXPECT_TRUE(rHooks.IsGeneratorScreenOpen());
        pReplay->EndMatchStep();
        EXPECT_FALSE(rHooks.IsGeneratorScreenOpen());
        EXPECT_EQ(rHooks.HasBackedOut(), bBackOut);
        pReplay->SetViewing(false);
        return log;
    };

    LandRoundRecord committed;
    const std::string log = chooseAndView(false, &committed);
    ASSERT_FALSE(log.empty());
    const LandRoundRecord& rLive = LandRounds::Get().m_Live;
    EXPECT_EQ(rLive.uSeed, committed.uSeed);
    EXPECT_EQ(rLive.uTheme, committed.uTheme);
    EXPECT_EQ(rLive.uLandType, committed.uLandType);
    EXPECT_EQ(rLive.uMaskVariant, committed.uMaskVariant);
    EXPECT_EQ(rLive.uMines, committed.uMines);
    EXPECT_EQ(rLive.uMines, 6u);
    EXPECT_EQ(rLive.uWaterOn, committed.uWaterOn);
    EXPECT_EQ(rLive.uWaterOn, 0u);
    EXPECT_FLOAT_EQ(rLive.fSetting, 0.5f);
    ASSERT_EQ(rLive.uNumTeams, committed.uNumTeams);
    for (uint32_t t = 0; t < rLive.uNumTeams; ++t)
    {
        ASSERT_EQ(rLive.auNumGrubs[t], committed.auNumGrubs[t]);
        for (uint32_t g = 0; g < rLive.auNumGrubs[t]; ++g)
        {
            SCOPED_TRACE(testing::Message() << "team " << t << " grub " << g);
            EXPECT_EQ(rLive.auPlacement[t][g], committed.auPlacement[t][g]);
            EXPECT_EQ(rLive.abHasPosition[t][g], committed.abHasPosition[t][g]);
            EXPECT_EQ(rLive.aPositions[t][g].x, committed.aPositions[t][g].x);
            EXPECT_EQ(rLive.aPositions[t][g].y, committed.aPositions[t][g].y);
        }
    }
    EXPECT_EQ(rLive.auPlacement[0][0], 2u);
    EXPECT_TRUE(rLive.abHasPosition[0][1]);
    EXPECT_EQ(rLive.aPositions[0][1].y, -40.5f);
    EXPECT_EQ(g_LandData, &g_LandGenData);

    // Backing out commits nothing, and the view backs out too.
    LandRoundRecord none;
    ASSERT_FALSE(chooseAndView(true, &none).empty());
    EXPECT_EQ(LandRounds::Get().m_Live.uNumTeams, 0u) << "nothing committed in the view";
}

// The land a round plays on: the collision map's snapshot and the painted
// front map, as CRC-32s.
std::pair<uint32_t, uint32_t> LandCrcs(const BaseLandscape& rLand)
{
    std::vector<uint8_t> snapshot(UserLandscapeFile::kMaxImageSize);
    const uint32_t uSize =
        rLand.GetCollisionMap().WriteSnapshot(snapshot.data(), static_cast<uint32_t>(snapshot.size()));
    const size_t uPixels = static_cast<size_t>(g_pLodLand->GetMapWidth()) * g_pLodLand->GetMapHeight();
    return {DataSnapshot::Crc32(snapshot.data(), uSize),
            DataSnapshot::Crc32(reinterpret_cast<const uint8_t*>(g_pLodLand->GetFrontMap()),
                                static_cast<uint32_t>(uPixels * sizeof(uint16_t)))};
}

// A round played on a user landscape logs the file's name and CRC; its view
// loads the file from the player's folder and plays on the same land, with
// the file's objects for the round's placement. A file changed or deleted
// since, or a log whose name does not read, backs the view out with the
// land left as it was (never other land).
TEST_F(LandscapeChooser, AViewOfAUserLandscapeRoundPlaysOnTheSameFileOrBacksOut)
{
    LodLandFactory pFactory = GetLodLandFactory();
    Landscape3D::InstallFactory();
    auto pLand = std::make_unique<BaseLandscape>();
    pLand->SetScale(0.5f);
    pLand->InitLandscape(false);
    ASSERT_NE(g_pLodLand, nullptr);
    const std::string sample = Sample();
    ASSERT_FALSE(sample.empty());
    std::filesystem::create_directories(m_User.Path() / "UserLandscapes");
    m_User.Write("UserLandscapes/Sample.gul", sample);

    QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
    RoundLogicHooksChain& rHooks = ScreenRandomLandscapeLink::GetHooks();
    pReplay->BeginMatchLog({0xFF, 0x00, 1});
    rHooks.OpenGeneratorScreen();
    ScreenRandomLandscapeHandler* p = ScreenRandomLandscapeHandler::GetOpen();
    ASSERT_NE(p, nullptr);
    Pump(p);
    ASSERT_TRUE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Sample").c_str()));
    Pump(p);
    const uint32_t uGrubsPlaced = p->GetEditLand().GetNumGrubs(0);
    const uint32_t uMinesPlaced = p->GetEditLand().GetNumMines();
    ASSERT_GE(uMinesPlaced, 1u);
    pReplay->EndMatchStep();
    Press(p, "Continue");
    Pump(p);
    Gui::Update();
    Gui::Update();
    ASSERT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    const LandRoundRecord committed = LandRounds::Get().m_Live;
    const std::pair<uint32_t, uint32_t> played = LandCrcs(*pLand);
    const std::string log = pReplay->GetMatchLog();
    pReplay->EndMatchLog();

    // The view of the log (damaged as given) over land that is not the
    // file's: true when the round went on, false when it backed out.
    const auto clearLand = [&]() {
        const uint8_t aEmpty[4] = {};
        pLand->GetCollisionMap().ReadSnapshot(aEmpty, sizeof(aEmpty));
        std::fill_n(g_pLodLand->GetFrontMap(),
                    static_cast<size_t>(g_pLodLand->GetMapWidth()) * g_pLodLand->GetMapHeight(), uint16_t{0});
        return LandCrcs(*pLand);
    };
    const std::pair<uint32_t, uint32_t> blank = clearLand();
    ASSERT_NE(blank, played);
    const auto view = [&](const std::string& viewedLog) {
        clearLand();
        LandRounds::Get().m_Live = LandRoundRecord();
        g_pPlacementLandData = nullptr;
        ScreenRandomLandscapeHandler::ClearAbort();
        pReplay->SetViewing(true);
        EXPECT_EQ(pReplay->TakeLoggedValues(viewedLog), "");
        pReplay->BeginView();
        rHooks.OpenGeneratorScreen();
        EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "a view opens no screen";
        pReplay->EndMatchStep();
        EXPECT_FALSE(rHooks.IsGeneratorScreenOpen());
        const bool bPlayed = !rHooks.HasBackedOut();
        pReplay->SetViewing(false);
        return bPlayed;
    };

    ASSERT_TRUE(view(log));
    EXPECT_EQ(LandCrcs(*pLand), played) << "the viewed round's land is the recorded one";
    EXPECT_EQ(LandRounds::Get().m_Live.uTheme, committed.uTheme);
    EXPECT_EQ(LandRounds::Get().m_Live.aPositions[0][0].x, committed.aPositions[0][0].x);
    ASSERT_NE(g_pPlacementLandData, nullptr);
    EXPECT_TRUE(g_pPlacementLandData->IsLoadedLandscape());
    EXPECT_EQ(g_pPlacementLandData->GetNumMines(), uMinesPlaced) << "the file's objects reach the placement";
    EXPECT_EQ(g_pPlacementLandData->GetNumGrubs(0), uGrubsPlaced);

    // The log's last words of the chooser's key: the name's length, its two
    // words ("Samp", "le") and the CRC.
    std::vector<size_t> lines;
    for (size_t uAt = 0; (uAt = log.find(" = 4 ", uAt)) != std::string::npos; ++uAt)
        lines.push_back(log.rfind('\n', uAt) == std::string::npos ? 0 : log.rfind('\n', uAt) + 1);
    ASSERT_GE(lines.size(), 5u);
    const auto replaced = [&](size_t uFromEnd, uint32_t uValue) {
        const size_t uLine = lines[lines.size() - uFromEnd];
        const size_t uValueAt = log.find(" = 4 ", uLine) + 5;
        return log.substr(0, uValueAt) + std::to_string(uValue) + log.substr(log.find('\n', uValueAt));
    };
    const uint32_t uFileCrc =
        DataSnapshot::Crc32(reinterpret_cast<const uint8_t*>(sample.data()), static_cast<uint32_t>(sample.size()));
    EXPECT_EQ(replaced(4, 6), log) << "the name's length is the fourth word from the end";
    EXPECT_EQ(replaced(1, uFileCrc), log) << "the last is the whole file's CRC";
    const std::pair<const char*, std::string> aDamaged[] = {
        {"a name longer than the list allows", replaced(4, 1000)},
        {"no name", replaced(4, 0)},
        {"a name that leaves the folder", replaced(3, 0x2F2E2E53u)}, // "S../"
        {"a name with a zero byte", replaced(3, 0x706D0053u)},       // "S\0mp"
        {"a CRC of other bytes", replaced(1, ~uFileCrc)},
        {"the name cut short", log.substr(0, lines[lines.size() - 2])},
    };
    for (const auto& damaged : aDamaged)
    {
        SCOPED_TRACE(damaged.first);
        EXPECT_FALSE(view(damaged.second));
        EXPECT_EQ(LandCrcs(*pLand), blank) << "no land applied";
    }

    // The file changed since the match (still a good landscape), then gone.
    UserLandscapeFile changed;
    ASSERT_TRUE(
        changed.Read(reinterpret_cast<const uint8_t*>(sample.data()), static_cast<uint32_t>(sample.size()), nullptr));
    changed.SetCavern(!changed.IsCavern());
    std::vector<uint8_t> bytes;
    changed.Write(&bytes);
    m_User.Write("UserLandscapes/Sample.gul", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(view(log)) << "a changed file";
    EXPECT_EQ(LandCrcs(*pLand), blank);
    std::filesystem::remove(m_User.Path() / "UserLandscapes" / "Sample.gul");
    EXPECT_FALSE(view(log)) << "a deleted file";
    EXPECT_EQ(LandCrcs(*pLand), blank);

    g_pPlacementLandData = nullptr;
    pLand.reset();
    delete g_pLodLand;
    g_pLodLand = nullptr;
    SetLodLandFactory(pFactory);
}

// A view opens no screen to generate its round's land: it generates the
// committed land itself (the template's other variant with it), keeps the
// round waiting while the generator runs, and paints a user landscape's land
// only over the finished land, so the viewed round plays on the recorded
// round's land with none made before it.
TEST_F(LandscapeChooser, AViewGeneratesTheCommittedLandBeforeTheRoundGoesOn)
{
    landgen_test::GenWorld world;
    // Two shapes of the single island: pressing its template again draws
    // the other one.
    std::vector<std::string> aNames[4];
    for (uint32_t t = 0; t < 4; ++t)
        aNames[t].push_back(landgen_test::c_apszMaskNames[t]);
    aNames[0].push_back(landgen_test::c_apszMaskNames[1]);
    world.Files().Write("scripts/masks/Masks.txt", RandomLandscapeMask::FormatMasterText(aNames));
    // The generator's roots and the player's folder.
    XFileSystemStorage* pGenFiles = XFileSystemStorage::CreateInstance();
    pGenFiles->AddRef();
    pGenFiles->SetRoot(world.Files().Dir().Path().string().c_str());
    XMultiStorage* pRoots = XMultiStorage::CreateInstance();
    pRoots->AddRef();
    pRoots->AddStorage(pGenFiles);
    for (const char* pszRoot : {"level", "common", "theme"})
        pRoots->AddRoot(pszRoot, (std::string("./") + pszRoot).c_str(), nullptr);
    pRoots->AddRoot("scripts", "./", nullptr);
    pRoots->AddRoot("user", "./", m_pUserFiles);
    QorSetDefaultStorage(pRoots);
    std::filesystem::create_directories(m_User.Path() / "UserLandscapes");
    m_User.Write("UserLandscapes/Sample.gul", Sample());

    const auto collisionCrc = []() {
        std::vector<uint8_t> image(UserLandscapeFile::kMaxImageSize);
        image.resize(BaseLandscape::GetInstance()->GetCollisionMap().WriteSnapshot(image.data(),
                                                                                   UserLandscapeFile::kMaxImageSize));
        return DataSnapshot::Crc32(image.data(), static_cast<uint32_t>(image.size()));
    };
    QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
    RoundLogicHooksChain& rHooks = ScreenRandomLandscapeLink::GetHooks();
    struct Recorded
    {
        std::string log;
        uint32_t uCrc = 0;
        LandRoundRecord committed;
    };
    const auto record = [&](bool bUserLandscape) {
        Recorded r;
        LandRounds::Get().m_Live = LandRoundRecord();
        pReplay->BeginMatchLog({0xFF, 0x00, 1});
        rHooks.OpenGeneratorScreen();
        ScreenRandomLandscapeHandler* p = ScreenRandomLandscapeHandler::GetOpen();
        if (!p)
            return r;
        EXPECT_GE(world.RunToEnd(), 0);
        Pump(p);
        const uint32_t uFirstLand = collisionCrc();
        if (bUserLandscape)
            EXPECT_TRUE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Sample").c_str()));
        else
        {
            Press(p, "L_TemplateButton");
            Press(p, "T_Island1Button");
            EXPECT_EQ(p->GetEditLand().GetMaskVariant(), 1);
            Pump(p);
            EXPECT_GE(world.RunToEnd(), 0);
        }
        Pump(p);
        EXPECT_NE(collisionCrc(), uFirstLand) << "the chosen land is not the first one made";
        pReplay->EndMatchStep();
        Press(p, "Continue");
        Pump(p);
        Gui::Update();
        Gui::Update();
        EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
        r.uCrc = collisionCrc();
        r.committed = LandRounds::Get().m_Live;
        r.log = pReplay->GetMatchLog();
        pReplay->EndMatchLog();
        return r;
    };
    // The view over an empty land: the land it plays on.
    const auto view = [&](const std::string& log) {
        const uint8_t aEmpty[4] = {};
        BaseLandscape::GetInstance()->GetCollisionMap().ReadSnapshot(aEmpty, sizeof(aEmpty));
        LandRounds::Get().m_Live = LandRoundRecord();
        ScreenRandomLandscapeHandler::ClearAbort();
        pReplay->SetViewing(true);
        EXPECT_EQ(pReplay->TakeLoggedValues(log), "");
        pReplay->BeginView();
        rHooks.OpenGeneratorScreen();
        EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
        pReplay->EndMatchStep();
        int32_t nWaits = 0;
        for (; rHooks.IsGeneratorScreenOpen() && nWaits < 200; ++nWaits)
            world.Gen().LogicalUpdate(0);
        EXPECT_GT(nWaits, 0) << "the round waits for the generator";
        EXPECT_FALSE(rHooks.IsGeneratorScreenOpen());
        EXPECT_FALSE(rHooks.HasBackedOut());
        EXPECT_EQ(g_LandData, &g_LandGenData);
        pReplay->SetViewing(false);
        return collisionCrc();
    };

    const Recorded generated = record(false);
    ASSERT_FALSE(generated.log.empty());
    EXPECT_EQ(generated.committed.uMaskVariant, 1u) << "the commit carries the variant the screen generated";
    EXPECT_EQ(view(generated.log), generated.uCrc) << "the viewed round's land is the recorded one";
    EXPECT_EQ(LandRounds::Get().m_Live.uMaskVariant, 1u);

    const Recorded loaded = record(true);
    ASSERT_FALSE(loaded.log.empty());
    EXPECT_EQ(view(loaded.log), loaded.uCrc) << "the file's land, painted over the finished land";
    ASSERT_NE(g_pPlacementLandData, nullptr);
    EXPECT_TRUE(g_pPlacementLandData->IsLoadedLandscape());

    g_pPlacementLandData = nullptr;
    QorSetDefaultStorage(m_pMulti);
    pRoots->Release();
    pGenFiles->Release();
}

class LandscapeChooserOnline : public LandscapeChooser
{
protected:
    struct Links : ScreenRandomLandscapeHandler::Links
    {
        std::shared_ptr<const NetSession> GetSession() override { return session; }
        uint32_t Now() override { return uNow; }
        std::shared_ptr<const NetSession> session;
        uint32_t uNow = 5000;
    };
    void SetUp() override
    {
        LandscapeChooser::SetUp();
        pHere = &net.Add(1);
        pThere = &net.Add(2);
        net.rivals = {{0x41, 1, false, "Here"}, {0x42, 2, false, "There"}};
        links.session = std::shared_ptr<const NetSession>(std::shared_ptr<void>(), &pHere->session);
        ScreenRandomLandscapeHandler::SetLinks(&links);
        MatchSpec::SetIsNetworkGame(true);
    }
    void TearDown() override
    {
        LandscapeChooser::TearDown();
        MatchSpec::SetIsNetworkGame(false);
        ScreenRandomLandscapeHandler::SetLinks(nullptr);
    }
    // The forms waiting for this machine, in order.
    std::vector<uint32_t> Waiting() const
    {
        std::vector<uint32_t> forms;
        for (const auto& waiting : pHere->session.m_Inbox)
            forms.push_back(waiting.page.Get()->GetFormCode());
        return forms;
    }
    // A page of the other machine for this one.
    void SendFromThere(XPlatform::Docket& page)
    {
        pThere->session.Send(page);
        net.Deliver();
    }
    XPlatform::Docket PreviewPage(const PreviewLandData& land, uint32_t uMask)
    {
        XPlatform::Docket page = pThere->session.CreatePage("PreviewLandData");
        std::vector<uint8_t> bytes;
        land.Write(&bytes);
        XtsVector<char> data;
        std::memcpy(data.SetSize(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
        page.SetBuffer("Data", data);
        page.SetUint8("CustomLandChanged", 0);
        page.SetUint32("ObjectChangedMask", uMask);
        return page;
    }

    LobbyTest::Net net;
    LobbyTest::Member* pHere = nullptr;
    LobbyTest::Member* pThere = nullptr;
    Links links;
};

// The host sends each change to the session (the preview's bytes and the
// kinds to place again) and drops its own page when it comes back; its
// "Continue" announces the choice and blocks the buttons, and the screen
// closes, committing the landscape, only when the announcement comes back.
// The host is offered its user landscapes.
TEST_F(LandscapeChooserOnline, TheHostSendsItsChangesAndClosesWhenItsChoiceComesBack)
{
    net.uMasterDevice = 1;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsHost());
    EXPECT_EQ(p->GetChooseDeadline(), 5000u + ScreenRandomLandscapeHandler::kChooseMilliseconds);
    EXPECT_EQ(pHere->session.m_Roams, std::vector<bool>{false});
    EXPECT_TRUE(Shown(p, "Continue"));
    EXPECT_TRUE(Shown(p, "LoadButton")) << "the host may load a user landscape: its land travels";
    Pump(p);
    Press(p, "ObjectsButton");
    pHere->session.m_Sent.clear();
    Press(p, "O_MinesButton");
    ASSERT_TRUE(pHere->session.HasSent("PreviewLandData"));
    net.Deliver();
    ASSERT_FALSE(pThere->session.m_Inbox.empty());
    XPlatform::Docket sent = pThere->session.m_Inbox.front().page;
    XtsVector<char> data;
    ASSERT_TRUE(sent.GetBuffer("Data", data));
    PreviewLandData read;
    ASSERT_TRUE(read.Read(reinterpret_cast<const uint8_t*>(data.Begin()), data.GetTailSize()));
    EXPECT_TRUE(read.SameAs(p->GetEditLand()));
    uint32_t uMask = 0;
    sent.GetUint32("ObjectChangedMask", uMask);
    EXPECT_EQ(uMask, uint32_t(ScreenRandomLandscapeHandler::kChanged_Mines));
    // Its own page back: dropped, nothing sent again.
    pHere->session.m_Sent.clear();
    Pump(p);
    Pump(p);
    EXPECT_TRUE(pHere->session.m_Sent.empty());
    EXPECT_TRUE(Waiting().empty());

    const uint32_t uMines = p->GetEditLand().GetMinesQuantity();
    Back(p);
    Press(p, "Continue");
    EXPECT_TRUE(p->IsLandscapeChosen());
    EXPECT_TRUE(pHere->session.HasSent("LandscapeChosen"));
    Press(p, "O_MinesButton");
    EXPECT_EQ(p->GetEditLand().GetMinesQuantity(), uMines) << "the buttons wait for the screen to close";
    Gui::Update();
    EXPECT_NE(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "open until the announcement comes back";
    net.Deliver();
    Pump(p);
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    EXPECT_EQ(LandRounds::Get().m_Live.uSeed, 77u) << "committed";
    EXPECT_EQ(pHere->session.m_Roams, (std::vector<bool>{false, true}));
}

// A host that lets 90 seconds pass announces the landscape shown by
// itself, once, even when the milliseconds wrap in between; a member never
// does.
TEST_F(LandscapeChooserOnline, TheHostsDeadlineChoosesOnceAcrossTheClocksWrap)
{
    for (const uint64_t uMaster : {1u, 2u})
    {
        SCOPED_TRACE(uMaster == 1 ? "the host" : "a member");
        net.uMasterDevice = uMaster;
        links.uNow = 0xFFFFFFFFu - 1000u;
        pHere->session.m_Sent.clear();
        ScreenRandomLandscapeHandler* p = Open();
        ASSERT_NE(p, nullptr);
        Pump(p);
        links.uNow += ScreenRandomLandscapeHandler::kChooseMilliseconds - 1;
        Pump(p);
        EXPECT_FALSE(pHere->session.HasSent("LandscapeChosen"));
        links.uNow += 2;
        Pump(p);
        Pump(p);
        EXPECT_EQ(pHere->session.HasSent("LandscapeChosen"), uMaster == 1);
        EXPECT_EQ(p->IsLandscapeChosen(), uMaster == 1);
        EXPECT_EQ(std::count(pHere->session.m_Sent.begin(), pHere->session.m_Sent.end(),
                             XPlatform::HashName("LandscapeChosen")),
                  uMaster == 1 ? 1 : 0);
        Close();
        pHere->session.m_Inbox.clear();
        pThere->session.m_Inbox.clear();
        pHere->session.m_Outbox.clear();
        pThere->session.m_Outbox.clear();
    }
}

// Online a loaded landscape's land goes in one page, which a session
// carries only up to a size: the host loads the sample (and sends its land)
// but refuses a landscape with more land than a page holds, which loads
// offline, leaving its preview as it was and sending nothing.
TEST_F(LandscapeChooserOnline, TheHostRefusesAUserLandscapeWithMoreLandThanAPageCarries)
{
    const std::string sampleBytes = Sample();
    UserLandscapeFile big;
    ASSERT_TRUE(big.Read(reinterpret_cast<const uint8_t*>(sampleBytes.data()),
                         static_cast<uint32_t>(sampleBytes.size()), nullptr));
    // Five spans in each of the map's columns, in both images.
    const uint32_t uLines = 1536, uSpans = 5;
    std::vector<uint8_t> image(4 + 4 * uLines * (1 + uSpans));
    const auto put16 = [&image](size_t at, uint32_t uValue) {
        image[at] = static_cast<uint8_t>(uValue);
        image[at + 1] = static_cast<uint8_t>(uValue >> 8);
    };
    put16(0, uLines);
    put16(2, uLines * uSpans);
    for (uint32_t x = 0; x < uLines; ++x)
    {
        put16(4 + 4 * x, x * uSpans);
        put16(6 + 4 * x, uSpans);
        for (uint32_t n = 0; n < uSpans; ++n)
        {
            const size_t at = 4 + 4 * (uLines + x * uSpans + n);
            put16(at, 400 + 60 * n);
            put16(at + 2, 430 + 60 * n);
        }
    }
    big.SetImages(image, image);
    ASSERT_GT(PreviewLandPage::CountLandBytes(big), PreviewLandPage::kMaxLandBytes);
    std::vector<uint8_t> bigBytes;
    big.Write(&bigBytes);
    std::filesystem::create_directories(m_User.Path() / "UserLandscapes");
    m_User.Write("UserLandscapes/Sample.gul", sampleBytes);
    m_User.Write("UserLandscapes/Big.gul", std::string(bigBytes.begin(), bigBytes.end()));

    net.uMasterDevice = 1;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    const PreviewLandData before = p->GetEditLand();
    pHere->session.m_Sent.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Big").c_str()));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("has too much land to send to the session"), std::string::npos) << log;
    EXPECT_TRUE(p->GetEditLand().SameAs(before));
    EXPECT_TRUE(pHere->session.m_Sent.empty());

    ASSERT_TRUE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Sample").c_str()));
    ASSERT_TRUE(pHere->session.HasSent("PreviewLandData"));
    net.Deliver();
    ASSERT_FALSE(pThere->session.m_Inbox.empty());
    const XPlatform::Docket sent = pThere->session.m_Inbox.back().page;
    uint8_t uLand = 0;
    EXPECT_TRUE(sent.GetUint8("CustomLandChanged", uLand));
    EXPECT_EQ(uLand, 1u);
    XtsVector<char> back;
    ASSERT_TRUE(sent.GetBuffer("LandDataBack", back));
    EXPECT_EQ(back.GetTailSize(), p->GetUserLandscape().GetBackdropImage().size());

    Close();
    MatchSpec::SetIsNetworkGame(false);
    links.session.reset();
    p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    EXPECT_TRUE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Big").c_str())) << "offline it loads";
}

// A member's screen is hidden and its preview follows the host's pages;
// a page from a machine that does not host is refused. With a preview page
// and the choice both waiting, the preview is applied first and the screen
// closes on a later pump.
TEST_F(LandscapeChooserOnline, AMembersPreviewFollowsTheHostAndItsChoiceClosesTheScreen)
{
    net.uMasterDevice = 2;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsHost());
    EXPECT_EQ(p->GetChooseDeadline(), ScreenRandomLandscapeHandler::kNoDeadline);
    EXPECT_EQ(p->GetScreen()->GetFlags() & Gui::kBaseFlag_Visible, 0u);
    EXPECT_FALSE(Active(p, "LoadButton")) << "a member loads nothing";
    Pump(p);
    PreviewLandData hosts = p->GetEditLand();
    hosts.SetSeed(4242);
    hosts.SetMinesQuantity(2);
    XPlatform::Docket preview = PreviewPage(hosts, ScreenRandomLandscapeHandler::kChanged_Mines);
    SendFromThere(preview);
    XPlatform::Docket chosen = pThere->session.CreatePage("LandscapeChosen");
    SendFromThere(chosen);
    Pump(p);
    EXPECT_TRUE(p->GetEditLand().SameAs(hosts));
    EXPECT_TRUE(p->IsChangePending());
    EXPECT_NE(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    Pump(p);
    EXPECT_EQ(p->GetGeneratedLand().GetSeed(), 4242u) << "handed to the generator";
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    EXPECT_EQ(LandRounds::Get().m_Live.uSeed, 4242u);
}

// A member takes a host's preview page only when its buffer is one whole
// description: a page longer than the description it holds (a host writes
// nothing after it), one cut short and one announcing land for a preview
// that is not a loaded landscape are each dropped and logged, the preview
// left as it was; a good page after them is still taken.
TEST_F(LandscapeChooserOnline, AMemberDropsAHostsPageThatIsNotOneWholeDescription)
{
    net.uMasterDevice = 2;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    const PreviewLandData before = p->GetEditLand();
    PreviewLandData hosts = before;
    hosts.SetSeed(31337);
    hosts.SetMinesQuantity(3);
    std::vector<uint8_t> bytes;
    hosts.Write(&bytes);
    ASSERT_GT(bytes.size(), 8u);
    struct Case
    {
        const char* pszWhy;
        size_t uSize;
        uint8_t uCustom;
    };
    const Case aCases[] = {
        {"oversized: bytes after the description", bytes.size() + 4096, 0},
        {"one byte after the description", bytes.size() + 1, 0},
        {"cut short", bytes.size() - 4, 0},
        {"land for a preview that is not a loaded landscape", bytes.size(), 1},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhy);
        XPlatform::Docket page = PreviewPage(hosts, ScreenRandomLandscapeHandler::kChanged_All);
        std::vector<uint8_t> sent = bytes;
        sent.resize(c.uSize, 0xA5);
        XtsVector<char> data;
        std::memcpy(data.SetSize(static_cast<uint32_t>(sent.size())), sent.data(), sent.size());
        page.SetBuffer("Data", data);
        page.SetUint8("CustomLandChanged", c.uCustom);
        SendFromThere(page);
        AssertCatcher reports;
        testing::internal::CaptureStdout();
        Pump(p);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Landscape chooser: a preview page of the host was refused"), std::string::npos) << log;
        EXPECT_EQ(reports.Count(), 0u) << "a peer's bytes never trip an assertion";
        EXPECT_TRUE(p->GetEditLand().SameAs(before));
        EXPECT_FALSE(p->IsChangePending());
        EXPECT_TRUE(Waiting().empty()) << "the page was taken, not left waiting";
    }
    XPlatform::Docket good = PreviewPage(hosts, ScreenRandomLandscapeHandler::kChanged_Mines);
    SendFromThere(good);
    Pump(p);
    EXPECT_TRUE(p->GetEditLand().SameAs(hosts));
    EXPECT_TRUE(p->IsChangePending());
}

// A host's page with a loaded landscape's land is another machine's bytes:
// the member checks the whole page before its landscape changes. Each
// damaged page of the table is dropped with its reason in the log, the
// preview, the land and the water left as they were; the good page after
// them is taken, and the member's map is then the page's land.
TEST_F(LandscapeChooserOnline, AMemberDropsADamagedLandPageAndKeepsItsLand)
{
    LiveLandscape live;
    const std::string sampleBytes = Sample();
    UserLandscapeFile sample;
    std::string reason;
    ASSERT_TRUE(sample.Read(reinterpret_cast<const uint8_t*>(sampleBytes.data()),
                            static_cast<uint32_t>(sampleBytes.size()), &reason))
        << reason;
    ASSERT_TRUE(sample.GetWater().HasWater());
    net.uMasterDevice = 2;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    const PreviewLandData before = p->GetEditLand();
    const uint32_t uLandBefore = live.Crc();
    PreviewLandData hosts = before;
    sample.FillPreview(&hosts);
    PreviewLandPage::Land good;
    PreviewLandPage::ExportLand(sample, nullptr, &good);
    ASSERT_GT(good.front.size(), 8u);
    ASSERT_GT(good.water.size(), 4u);

    struct Case
    {
        const char* pszWhy;
        // The land's buffers, the land flag and the preview's bytes.
        void (*pfnDamage)(PreviewLandPage::Land& rLand, uint8_t& ruFlag, std::vector<uint8_t>& rData);
        const char* pszReason; // in the log line
    };
    using Land = PreviewLandPage::Land;
    const Case aCases[] = {
        {"the water's stored length one more than its buffer's",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) { Put32(r.water, 0, static_cast<uint32_t>(r.water.size() + 1)); },
         "its water's stored length differs from its buffer's"},
        {"the water's stored length one less than its buffer's",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) { Put32(r.water, 0, static_cast<uint32_t>(r.water.size() - 1)); },
         "its water's stored length differs from its buffer's"},
        {"bytes after the water's block, counted in its length",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) {
             r.water.resize(r.water.size() + 4, 0);
             Put32(r.water, 0, static_cast<uint32_t>(r.water.size()));
         },
         "its water has bytes after its block"},
        {"no water", [](Land& r, uint8_t&, std::vector<uint8_t>&) { r.water.clear(); },
         "its water's size is not that of a water block"},
        {"the land layer cut short by a node",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) { r.front.resize(r.front.size() - 4); },
         "the land image's counts do not match its size"},
        {"the backdrop cut to its counts", [](Land& r, uint8_t&, std::vector<uint8_t>&) { r.back.resize(4); },
         "the backdrop image's counts do not match its size"},
        {"bytes after the land layer's nodes",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) { r.front.resize(r.front.size() + 4, 0); },
         "the land image's counts do not match its size"},
        {"an oversized land layer",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) { r.front.resize(UserLandscapeFile::kMaxImageSize + 4, 0); },
         "the land image is larger than any map's"},
        {"a land node below the map's rows",
         [](Land& r, uint8_t&, std::vector<uint8_t>&) {
             const size_t at = 4 + 4 * ImageLines(r.front) + 2;
             r.front[at] = 0x84; // row 900
             r.front[at + 1] = static_cast<uint8_t>((r.front[at + 1] & 0xF8) | 0x03);
         },
         "a node of the land image lies outside the map's rows"},
        {"no backdrop", [](Land& r, uint8_t&, std::vector<uint8_t>&) { r.back.clear(); }, "its land lacks an image"},
        {"a land flag of 2", [](Land&, uint8_t& ruFlag, std::vector<uint8_t>&) { ruFlag = 2; },
         "its land flag is neither 0 nor 1"},
        // The preview's header: the template at byte 4, the theme at 8, the
        // mines at 17, the loaded flag at 38.
        {"land for a generated preview", [](Land&, uint8_t&, std::vector<uint8_t>& rData) { rData[38] = 0; },
         "it carries land for a preview that is not a loaded landscape"},
        {"a template the host cannot choose", [](Land&, uint8_t&, std::vector<uint8_t>& rData) { Put32(rData, 4, 9); },
         "its template is not one the host can choose"},
        {"seven mines", [](Land&, uint8_t&, std::vector<uint8_t>& rData) { Put32(rData, 17, 7); },
         "an object quantity is not one the host can choose"},
        {"a theme not installed", [](Land&, uint8_t&, std::vector<uint8_t>& rData) { Put32(rData, 8, 0x1234567u); },
         "its theme is not installed here"},
    };
    std::vector<uint8_t> hostsBytes;
    hosts.Write(&hostsBytes);
    ASSERT_EQ(hostsBytes[38], 1u) << "the loaded flag where the cases expect it";
    const auto send = [&](const PreviewLandPage::Land& land, uint8_t uFlag, const std::vector<uint8_t>& data) {
        XPlatform::Docket page = PreviewPage(hosts, ScreenRandomLandscapeHandler::kChanged_All);
        page.SetBuffer("Data", Buffer(data));
        page.SetUint8("CustomLandChanged", uFlag);
        page.SetBuffer("LandDataBack", Buffer(land.back));
        page.SetBuffer("LandDataFront", Buffer(land.front));
        page.SetBuffer("WaterData", Buffer(land.water));
        SendFromThere(page);
    };
    ASSERT_GT(good.front.size(), 4 + 4 * ImageLines(good.front) + 4) << "the land has a node";
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhy);
        PreviewLandPage::Land damaged = good;
        uint8_t uFlag = 1;
        std::vector<uint8_t> data = hostsBytes;
        c.pfnDamage(damaged, uFlag, data);
        send(damaged, uFlag, data);
        AssertCatcher reports;
        testing::internal::CaptureStdout();
        Pump(p);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string("Landscape chooser: a preview page of the host was refused: ") + c.pszReason),
                  std::string::npos)
            << log;
        EXPECT_EQ(reports.Count(), 0u) << "a peer's bytes never trip an assertion";
        EXPECT_TRUE(p->GetEditLand().SameAs(before));
        EXPECT_FALSE(p->IsChangePending());
        EXPECT_EQ(live.Crc(), uLandBefore) << "the land stays";
        EXPECT_FALSE(p->GetUserLandscape().GetWater().HasWater());
        EXPECT_TRUE(Waiting().empty()) << "the page was taken, not left waiting";
    }
    send(good, 1, hostsBytes);
    Pump(p);
    EXPECT_TRUE(p->GetEditLand().SameAs(hosts));
    EXPECT_TRUE(p->GetEditLand().IsLoadedLandscape());
    EXPECT_TRUE(p->IsChangePending());
    EXPECT_TRUE(p->IsCustomLandscape());
    EXPECT_EQ(live.Crc(), DataSnapshot::Crc32(good.front.data(), static_cast<uint32_t>(good.front.size())));
    EXPECT_EQ(p->GetUserLandscape().GetWater().GetBoxes().size(), sample.GetWater().GetBoxes().size());

    // The host going back to a generated landscape takes the loaded one's
    // water away here as well.
    XPlatform::Docket generated = PreviewPage(before, ScreenRandomLandscapeHandler::kChanged_All);
    SendFromThere(generated);
    Pump(p);
    EXPECT_TRUE(p->GetEditLand().SameAs(before));
    EXPECT_FALSE(p->GetUserLandscape().GetWater().HasWater());
    EXPECT_TRUE(p->GetUserLandscape().GetLandImage().empty());
    EXPECT_FALSE(p->IsCustomLandscape());
}

TEST_F(LandscapeChooserOnline, PagesFromAMachineThatDoesNotHostAreRefused)
{
    net.uMasterDevice = 3; // a third machine hosts; device 2 only takes part
    net.rivals.push_back({0x43, 3, false, "Host"});
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    const PreviewLandData before = p->GetEditLand();
    PreviewLandData other = before;
    other.SetSeed(99);
    XPlatform::Docket preview = PreviewPage(other, ScreenRandomLandscapeHandler::kChanged_All);
    SendFromThere(preview);
    XPlatform::Docket chosen = pThere->session.CreatePage("LandscapeChosen");
    SendFromThere(chosen);
    for (int i = 0; i < 3; ++i)
        Pump(p);
    Gui::Update();
    EXPECT_TRUE(p->GetEditLand().SameAs(before));
    EXPECT_NE(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
}

// The session ending in a network match abandons the screen: nothing is
// committed and the observer is told once.
TEST_F(LandscapeChooserOnline, TheSessionEndingAbandonsTheScreen)
{
    net.uMasterDevice = 1;
    int nHeard = 0;
    ScreenRandomLandscapeHandler::SetObserver([](void* pContext) { ++*static_cast<int*>(pContext); }, &nHeard);
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    Pump(p);
    pHere->session.m_Result = XPlatform::kResult_Failure;
    Pump(p);
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(nHeard, 1);
    EXPECT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr);
    EXPECT_EQ(LandRounds::Get().m_Live.uNumTeams, 0u) << "nothing committed";
}

// The chooser's session over the local target's loopback, made lossy (a
// tenth of the datagrams lost, a quarter held back behind later ones, a
// twentieth sent twice): the host's and a member's session halves in this
// process, each behind its own switch and real endpoint on 127.0.0.1,
// pumped by the test between the chooser's pumps. The chooser sees each
// device through a NetSession over its half: a page sent goes out as a
// match message, and the match messages the session hands its game wait,
// stamped with the device that sent them, until the chooser takes them.
class LandscapeChooserLoopback : public LandscapeChooser
{
protected:
    static constexpr uint64_t kHostDevice = 0x20;
    static constexpr uint64_t kMemberDevice = 0x10;

    // Hands the confab target's pages to the session half.
    class Target final : public XPlatform::TargetImpl
    {
    public:
        bool Despatch(const XPlatform::Handle<XPlatform::DataPageImpl>& page) override
        {
            return pSession && pSession->Despatch(page);
        }
        XPlatform::LocalSession* pSession = nullptr;
    };
    struct Message
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page;
        uint64_t uSource = 0;
    };
    struct Device
    {
        Device(const XPlatform::Handle<XPlatform::DataDictImpl>& dict, Script::Datum* pSwitchConfig,
               Script::Datum* pSocketSettings, uint64_t uDevice)
        {
            sw = new ConfabTest::NetSwitch(dict.Get(), pSwitchConfig);
            service = new XPlatform::CommonImpl;
            service->Init(pSwitchConfig, dict.Get());
            XPlatform::LocalSessionSettings settings;
            settings.uDeviceCode = uDevice;
            settings.impairment.uLossPercent = 10;
            settings.impairment.uReorderPercent = 25;
            settings.impairment.uDuplicatePercent = 5;
            settings.impairment.uSeed = uDevice;
            session = std::make_unique<XPlatform::LocalSession>(*service, sw.Get(), pSocketSettings, settings);
            target = new Target;
            target->pSession = session.get();
            sw->SetTarget(target.Get());
        }
        ~Device()
        {
            target->pSession = nullptr;
            session.reset();
            Drain();
        }
        // The pages for the game: match messages into the inbox.
        void Drain()
        {
            XPlatform::Handle<XPlatform::DataPageImpl> page;
            while (sw->PopMain(page))
            {
                const uint32_t uForm = page->GetFormCode();
                if (uForm == XPlatform::HashName("ConfabOpenAck"))
                    ++uOpenAcks;
                else if (uForm == XPlatform::HashName("ConfabInsertRival"))
                    ++uRivals;
                else if (uForm == XPlatform::HashName("ConfabMatchMessage"))
                {
                    const XPlatform::Docket wrapped(page);
                    XPlatform::Docket inner;
                    Message message;
                    wrapped.GetUint64("SourceDeviceCode", message.uSource);
                    if (wrapped.GetDocket("Message", inner) && inner.IsValid())
                    {
                        message.page = XPlatform::Handle<XPlatform::DataPageImpl>(inner.Get());
                        inbox.push_back(message);
                    }
                }
            }
        }
        size_t Count(const char* pszForm) const
        {
            return static_cast<size_t>(std::count_if(inbox.begin(), inbox.end(), [&](const Message& m) {
                return m.page->GetFormCode() == XPlatform::HashName(pszForm);
            }));
        }

        XPlatform::Handle<ConfabTest::NetSwitch> sw;
        XPlatform::Handle<XPlatform::CommonImpl> service;
        XPlatform::Handle<Target> target;
        std::unique_ptr<XPlatform::LocalSession> session;
        std::deque<Message> inbox;
        uint32_t uOpenAcks = 0;
        uint32_t uRivals = 0;
    };
    class Session final : public NetSession
    {
    public:
        Session(Device& rDevice, const XPlatform::Handle<XPlatform::DataDictImpl>& dict, bool bMaster)
            : m_rDevice(rDevice), m_Dict(dict), m_bMaster(bMaster)
        {
        }
        XPlatform::Docket CreatePage(const char* pszForm) const override
        {
            return XPlatform::Docket(m_Dict->CreatePage(pszForm));
        }
        void Send(XPlatform::Docket& page) const override
        {
            XPlatform::Handle<XPlatform::DataPageImpl> message = m_Dict->CreatePage("ConfabMatchMessage");
            message->MustSetPage("Message", XPlatform::Handle<XPlatform::DataPageImpl>(page.Get()));
            page.Reset();
            EXPECT_TRUE(m_rDevice.session->Despatch(message));
        }
        bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
        {
            for (auto it = m_rDevice.inbox.begin(); it != m_rDevice.inbox.end(); ++it)
                if (it->page->GetFormCode() == XPlatform::HashName(pszForm))
                {
                    page = XPlatform::Docket(it->page);
                    if (puSourceDevice)
                        *puSourceDevice = it->uSource;
                    m_rDevice.inbox.erase(it);
                    return true;
                }
            return false;
        }
        bool IsMaster() const override { return m_bMaster; }
        uint64_t GetMasterDeviceCode() const override { return kHostDevice; }
        uint64_t GetDeviceCode() const override { return m_rDevice.session->GetDeviceCode(); }
        void GetDeviceCodes(std::vector<uint64_t>& codes) const override { codes = {kHostDevice, kMemberDevice}; }
        std::vector<XPlatform::Rival> GetRivals() const override { return {}; }
        uint32_t GetChangeCount() const override { return 0; }
        XPlatform::Result GetResult() const override { return XPlatform::kResult_Running; }
        void Fail(XPlatform::Result) const override {}
        float GetSendRate() const override { return 0.0f; }
        void SetRoam(bool) const override {}
        void SetLock(bool) const override {}
        void SetMatchData(const XPlatform::Docket&) const override {}

    private:
        Device& m_rDevice;
        XPlatform::Handle<XPlatform::DataDictImpl> m_Dict;
        bool m_bMaster;
    };
    struct Links : ScreenRandomLandscapeHandler::Links
    {
        std::shared_ptr<const NetSession> GetSession() override { return session; }
        uint32_t Now() override { return 5000; }
        std::shared_ptr<const NetSession> session;
    };

    void SetUp() override
    {
        LandscapeChooser::SetUp();
        SocketTest::StartCiphers();
        m_Dict = ConfabTest::ProjectDict();
        const std::string config = "switch = { auto_bridge = false; }";
        m_pSwitchConfig = Script::Datum::LoadText(config.data(), static_cast<uint32_t>(config.size()), "switch");
        // The game's stream (windows, packets, sending, silence allowed): a
        // page with a user landscape's land is larger than the tests' usual
        // 16 KB window, and the sessions here are pumped only between the
        // chooser's steps, of which a load painting the land is a long one.
        m_pSocketSettings = std::make_unique<SocketTest::Settings>(
            "socket_lock_death = 4000; socket_recv_death = 10000; ib_send_window_size = 64; ib_recv_window_size = 64; "
            "socket_packet_size = 1200; sb_send_window_size = 4; sb_recv_window_size = 4; socket_send_delay = 0; "
            "socket_send_unack_max = 16;");
        m_pHost = std::make_unique<Device>(m_Dict, m_pSwitchConfig, m_pSocketSettings->pDatum, kHostDevice);
        m_pMember = std::make_unique<Device>(m_Dict, m_pSwitchConfig, m_pSocketSettings->pDatum, kMemberDevice);
        m_pHost->session->Open(*Request(0, 0), {{201, "Hana"}}, 0xC0DE);
        ASSERT_TRUE(RunUntil([&] { return m_pHost->uOpenAcks == 1; }));
        m_pMember->session->Open(*Request(0xC0DE, m_pHost->session->GetAddress()), {{101, "Jo"}}, 0);
        ASSERT_TRUE(RunUntil([&] { return m_pMember->uOpenAcks == 1 && m_pHost->uRivals == 2; }));
        m_HostSession = std::make_shared<Session>(*m_pHost, m_Dict, true);
        m_MemberSession = std::make_shared<Session>(*m_pMember, m_Dict, false);
        ScreenRandomLandscapeHandler::SetLinks(&m_Links);
        MatchSpec::SetIsNetworkGame(true);
    }
    void TearDown() override
    {
        Close();
        ScreenRandomLandscapeHandler::SetLinks(nullptr);
        MatchSpec::SetIsNetworkGame(false);
        m_Links.session.reset();
        m_HostSession.reset();
        m_MemberSession.reset();
        m_pMember.reset();
        m_pHost.reset();
        m_pSocketSettings.reset();
        if (m_pSwitchConfig)
            m_pSwitchConfig->Release();
        m_Dict = XPlatform::Handle<XPlatform::DataDictImpl>();
        LandscapeChooser::TearDown();
    }
    // The game's request: hosting without a match, joining with one.
    XPlatform::Handle<XPlatform::DataPageImpl> Request(uint64_t uConfabCode, uint64_t uMasterAddress) const
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = m_Dict->CreatePage("ConfabOpenReq");
        page->MustSetUint64("ConfabCode", uConfabCode);
        if (uMasterAddress)
        {
            XPlatform::Handle<XPlatform::DataPageImpl> where = m_Dict->CreatePage("TargetConfabData");
            where->MustSetUint64("ConfabCode", uConfabCode);
            where->MustSetUint64("ConfabAddr", uMasterAddress);
            XPlatform::Handle<XPlatform::DataPageImpl> match = m_Dict->CreatePage("TargetMatchData");
            match->MustSetPage("TargetConfabData", where);
            page->MustSetPage("TargetMatchData", match);
        }
        return page;
    }
    // Pumps both devices (about a millisecond apart) until the condition
    // holds or the seconds pass (the lost datagrams are sent again on the
    // wall clock).
    template <class F>
    bool RunUntil(F done, int nSeconds = 10)
    {
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        while (std::chrono::steady_clock::now() < stop)
        {
            for (Device* pDevice : {m_pHost.get(), m_pMember.get()})
            {
                pDevice->session->Pump();
                pDevice->Drain();
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static std::vector<uint8_t> BytesOf(const PreviewLandData& land)
    {
        std::vector<uint8_t> bytes;
        land.Write(&bytes);
        return bytes;
    }
    static std::vector<uint8_t> BytesOf(const XPlatform::Handle<XPlatform::DataPageImpl>& page)
    {
        XtsVector<char> data;
        if (!XPlatform::Docket(page).GetBuffer("Data", data))
            return {};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(data.Begin());
        return std::vector<uint8_t>(p, p + data.GetTailSize());
    }

    XPlatform::Handle<XPlatform::DataDictImpl> m_Dict;
    Script::Datum* m_pSwitchConfig = nullptr;
    std::unique_ptr<SocketTest::Settings> m_pSocketSettings;
    std::unique_ptr<Device> m_pHost;
    std::unique_ptr<Device> m_pMember;
    std::shared_ptr<Session> m_HostSession;
    std::shared_ptr<Session> m_MemberSession;
    Links m_Links;
};

// The host's screen sends a page for each change; over the lossy loopback
// the member's device gets them all, in order, each holding the bytes the
// host's preview held after that change, and then the host's choice. A
// member's screen given those pages by the host's device holds the same
// bytes after each, and closes on the choice with the host's landscape in
// its live round.
TEST_F(LandscapeChooserLoopback, HostAndMemberHoldTheSamePreviewBytesAfterEachChange)
{
    m_Links.session = m_HostSession;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsHost());
    Pump(p);
    std::vector<std::vector<uint8_t>> hostBytes;
    std::vector<uint32_t> masks;
    const auto change = [&](const char* pszButton) {
        Press(p, pszButton);
        hostBytes.push_back(BytesOf(p->GetEditLand()));
        masks.push_back(p->GetObjectChangedMask());
        Pump(p);
    };
    Press(p, "ObjectsButton");
    for (const char* pszButton : {"O_MinesButton", "O_BarrelsButton", "O_PhysicsButton", "O_WaterButton"})
        change(pszButton);
    Back(p);
    Press(p, "L_TemplateButton");
    change("T_Cavern2Button");
    Back(p);
    change("RegenButton");
    const size_t uChanges = hostBytes.size();
    ASSERT_TRUE(RunUntil([&] { return m_pMember->Count("PreviewLandData") == uChanges; }))
        << m_pMember->Count("PreviewLandData") << " of " << uChanges << " pages came";
    std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> pages;
    for (const Message& message : m_pMember->inbox)
    {
        EXPECT_EQ(message.uSource, kHostDevice);
        pages.push_back(message.page);
    }
    ASSERT_EQ(pages.size(), uChanges);
    for (size_t i = 0; i < uChanges; ++i)
    {
        SCOPED_TRACE(testing::Message() << "change " << i);
        EXPECT_EQ(BytesOf(pages[i]), hostBytes[i]);
    }
    Press(p, "Continue");
    ASSERT_TRUE(
        RunUntil([&] { return m_pMember->Count("LandscapeChosen") == 1 && m_pHost->Count("LandscapeChosen") == 1; }));
    for (int i = 0; i < 4 && ScreenRandomLandscapeHandler::GetOpen(); ++i)
    {
        Pump(p);
        Gui::Update();
        Gui::Update();
    }
    ASSERT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "the host's choice came back to it";
    const LandRoundRecord hostsRound = LandRounds::Get().m_Live;

    // The member: the host's device sends the pages again, then its choice.
    m_pMember->inbox.clear();
    m_pHost->inbox.clear();
    LandRounds::Get().m_Live = LandRoundRecord();
    m_Links.session = m_MemberSession;
    p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->IsHost());
    Pump(p);
    for (size_t i = 0; i < uChanges; ++i)
    {
        XPlatform::Docket page = m_HostSession->CreatePage("PreviewLandData");
        XtsVector<char> data;
        std::memcpy(data.SetSize(static_cast<uint32_t>(hostBytes[i].size())), hostBytes[i].data(), hostBytes[i].size());
        page.SetBuffer("Data", data);
        page.SetUint8("CustomLandChanged", 0);
        page.SetUint32("ObjectChangedMask", masks[i]);
        m_HostSession->Send(page);
    }
    XPlatform::Docket chosen = m_HostSession->CreatePage("LandscapeChosen");
    m_HostSession->Send(chosen);
    ASSERT_TRUE(RunUntil([&] { return m_pMember->Count("LandscapeChosen") == 1; }));
    ASSERT_EQ(m_pMember->Count("PreviewLandData"), uChanges);
    for (size_t i = 0; i < uChanges; ++i)
    {
        SCOPED_TRACE(testing::Message() << "change " << i);
        Pump(p);
        EXPECT_EQ(BytesOf(p->GetEditLand()), hostBytes[i]);
    }
    for (int i = 0; i < 4 && ScreenRandomLandscapeHandler::GetOpen(); ++i)
    {
        Pump(p);
        Gui::Update();
        Gui::Update();
    }
    ASSERT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "the host's choice closes the member's screen";
    const LandRoundRecord& rMembers = LandRounds::Get().m_Live;
    EXPECT_EQ(rMembers.uSeed, hostsRound.uSeed);
    EXPECT_EQ(rMembers.uTheme, hostsRound.uTheme);
    EXPECT_EQ(rMembers.uLandType, hostsRound.uLandType);
    EXPECT_EQ(rMembers.uMaskVariant, hostsRound.uMaskVariant);
    EXPECT_EQ(rMembers.uMines, hostsRound.uMines);
    EXPECT_EQ(rMembers.uWaterOn, hostsRound.uWaterOn);
}

// A user landscape the host loads travels with the page of that change,
// once: over the lossy loopback the member's device gets the land with the
// load's page and none with the later one. A member's screen given those
// pages puts the host's land into its own (emptied) landscape, and the map
// its round plays on when the screen closes is the host's, byte for byte.
TEST_F(LandscapeChooserLoopback, ALoadedUserLandscapeArrivesWithItsLandAndTheMembersRoundPlaysOnIt)
{
    LiveLandscape live;
    std::filesystem::create_directories(m_User.Path() / "UserLandscapes");
    m_User.Write("UserLandscapes/Sample.gul", Sample());
    m_Links.session = m_HostSession;
    ScreenRandomLandscapeHandler* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsHost());
    EXPECT_TRUE(Shown(p, "LoadButton"));
    Pump(p);
    const uint32_t uEmpty = live.Crc();
    ASSERT_TRUE(p->LoadUserLandscape(UserLandscapeFile::MakePath("Sample").c_str()));
    const std::vector<uint8_t> hostBytes = BytesOf(p->GetEditLand());
    const uint32_t uHostLand = live.Crc();
    ASSERT_NE(uHostLand, uEmpty) << "the load put land into the host's map";
    Pump(p);
    // Any later change of the same landscape sends its preview only.
    p->ApplyChange();
    Pump(p);
    Press(p, "Continue");
    // The land's page is some twenty datagrams, a tenth of them lost: it may
    // take a while on a loaded machine.
    ASSERT_TRUE(RunUntil(
        [&] {
            return m_pMember->Count("PreviewLandData") == 2 && m_pMember->Count("LandscapeChosen") == 1 &&
                   m_pHost->Count("LandscapeChosen") == 1;
        },
        60))
        << m_pMember->Count("PreviewLandData") << " of 2 pages came";
    ASSERT_EQ(m_pMember->inbox.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(testing::Message() << "page " << i);
        const XPlatform::Docket page(m_pMember->inbox[i].page);
        uint8_t uLand = 0xFF;
        EXPECT_TRUE(page.GetUint8("CustomLandChanged", uLand));
        EXPECT_EQ(uLand, i == 0 ? 1 : 0) << "the land goes once for the load";
        EXPECT_EQ(BytesOf(m_pMember->inbox[i].page), hostBytes);
    }
    {
        const XPlatform::Docket page(m_pMember->inbox[0].page);
        XtsVector<char> front, water;
        ASSERT_TRUE(page.GetBuffer("LandDataFront", front));
        EXPECT_EQ(DataSnapshot::Crc32(reinterpret_cast<const uint8_t*>(front.Begin()), front.GetTailSize()), uHostLand)
            << "layer 1 is the host's collision map";
        ASSERT_TRUE(page.GetBuffer("WaterData", water));
        ASSERT_GE(water.GetTailSize(), 4u);
        uint32_t uStored = 0;
        std::memcpy(&uStored, water.Begin(), 4);
        EXPECT_EQ(uStored, water.GetTailSize());
    }
    for (int i = 0; i < 4 && ScreenRandomLandscapeHandler::GetOpen(); ++i)
    {
        Pump(p);
        Gui::Update();
        Gui::Update();
    }
    ASSERT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "the host's choice came back to it";
    const LandRoundRecord hostsRound = LandRounds::Get().m_Live;

    // The member, on a machine whose map holds nothing yet, takes the pages
    // its device was given.
    live.Empty();
    ASSERT_EQ(live.Crc(), uEmpty);
    m_pHost->inbox.clear();
    LandRounds::Get().m_Live = LandRoundRecord();
    m_Links.session = m_MemberSession;
    p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->IsHost());
    Pump(p);
    EXPECT_TRUE(p->IsCustomLandscape());
    EXPECT_EQ(BytesOf(p->GetEditLand()), hostBytes);
    EXPECT_EQ(live.Crc(), uHostLand) << "the host's land is the member's";
    for (int i = 0; i < 6 && ScreenRandomLandscapeHandler::GetOpen(); ++i)
    {
        Pump(p);
        Gui::Update();
        Gui::Update();
    }
    ASSERT_EQ(ScreenRandomLandscapeHandler::GetOpen(), nullptr) << "the host's choice closes the member's screen";
    EXPECT_EQ(live.Crc(), uHostLand) << "the member's round plays on the host's land";
    const LandRoundRecord& rMembers = LandRounds::Get().m_Live;
    EXPECT_EQ(rMembers.uTheme, hostsRound.uTheme);
    ASSERT_EQ(rMembers.uNumTeams, hostsRound.uNumTeams);
    for (uint32_t t = 0; t < rMembers.uNumTeams; ++t)
        for (uint32_t g = 0; g < rMembers.auNumGrubs[t]; ++g)
        {
            SCOPED_TRACE(testing::Message() << "team " << t << ", grub " << g);
            ASSERT_EQ(rMembers.abHasPosition[t][g], hostsRound.abHasPosition[t][g]);
            if (rMembers.abHasPosition[t][g])
            {
                EXPECT_EQ(rMembers.aPositions[t][g].x, hostsRound.aPositions[t][g].x);
                EXPECT_EQ(rMembers.aPositions[t][g].y, hostsRound.aPositions[t][g].y);
            }
        }
}

} // namespace LandscapeChooserTest
#endif
