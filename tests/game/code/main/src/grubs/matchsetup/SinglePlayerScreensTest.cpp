// The single player's road over the generated data root: its campaign
// groups, help pages and mission files, the game's own layouts, a signed-in
// player with live save data and progress, and a cached stable. The menu's
// entries, the selection of unlocked groups and its links past hidden
// buttons, the wait for a moving toy, and the mission screen: stepping,
// locks, best times and medals, the start of a real mission, a start that
// fails, and what a won mission leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../shared/xplatform/PlatformTestSupport.h"
#include "../frontend/FeTestSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ResourceGroupCampaigns.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/MatchSetupUnit.h"
#include "grubs/matchsetup/ScreenCampaignHandler.h"
#include "grubs/matchsetup/ScreenCampaignSelectionHandler.h"
#include "grubs/matchsetup/ScreenSinglePlayerHandler.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/GamerImpl.h"

#ifdef QOR_DATA_ROOT

struct MissionScreens : FeTest::Fixture
{
    static constexpr uint64_t kPlayer = 0x6161ull;

    PlatformTest::RecordedPortal platform;
    XFileSystemStorage* pFiles = nullptr;
    XMultiStorage* pMulti = nullptr;
    ResourceGroupMan* pGroups = nullptr;
    XPlatform::Handle<XPlatform::GamerImpl> gamer;
    uint32_t uPeep = UserMan::kInvalidPeep;

    static std::string ReadFile(const char* pszPath)
    {
        std::ifstream in(pszPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        platform.Insert(kPlayer, 1, "Player");
        platform.matron->Pump();
        platform.Sent();
        ASSERT_FALSE(platform.portal->GetGamers().empty());
        gamer = platform.portal->GetGamers()[0];
        // The data root as the game mounts it.
        pFiles = XFileSystemStorage::CreateInstance();
        pFiles->AddRef();
        pFiles->SetRoot(QOR_DATA_ROOT);
        pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddStorage(pFiles);
        pMulti->AddRoot("scripts", "./commondata", nullptr);
        pMulti->AddRoot("common", "./commondata", nullptr);
        QorSetDefaultStorage(pMulti);
        ASSERT_TRUE(FeTest::LoadTree(ReadFile(QOR_FRONTEND_LAYOUT)));
        MatchSetupInstallScreenHandlers();
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        for (const char* pszFile : {"Campaigns.txt", "HelpDialogs.txt", "Themes.txt", "ProgressLocks.txt"})
            ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", pszFile);
        ASSERT_EQ(ResourceGroupCampaigns::GetCampaignSetCount(), 3u);
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kPlayer));
        ProgressTracking::Initialise();
        ProgressTracking::AddGamer(kPlayer);
        // The peep's GUI user is enabled through the GUI's link, as in the
        // game; without it the user stays locked from its start.
        Gui::UserManLinkStart();
        UserMan::Init();
        uPeep = UserMan::AddPeepWithGamer(gamer);
        ASSERT_NE(uPeep, UserMan::kInvalidPeep);
        ASSERT_GE(UserMan::GetGuiUser(uPeep), 0);
        ASSERT_EQ(XPlatform::Gamer(gamer.Get()).GetCode(), kPlayer);
        CacheStable();
        MatchSpec::ResetForTests();
        GameFlow::SetMissionWon(false);
        GameState* pState = GameState::GetInstance();
        pState->Request(kGameState_FrontEnd);
        pState->Apply();
    }
    void TearDown() override
    {
        FeClearScreens();
        Gui::Update();
        SetCampaignToyHooks({});
        UserMatchParameters::ClearTeams();
        UserDataCache::RemoveAllUsers();
        for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
            if (UserMan::GetPeepFlags(u) & UserMan::kPeep_Active)
                UserMan::RemovePeep(u);
        UserMan::Term();
        Gui::UserManLinkStop();
        ProgressTracking::Shutdown();
        SaveGame::ShutDown();
        MatchSpec::ResetForTests();
        if (IXStorage* pStorage = QorGetDefaultStorage())
            for (const char* pszRoot : {"level", "mission_scripts"})
                pStorage->RemoveRoot(pszRoot);
        if (pGroups)
            pGroups->Release();
        QorResetDefaultStorage();
        pMulti->Release();
        pFiles->Release();
        FeTest::Fixture::TearDown();
    }

    void CacheStable()
    {
        UserStableData stable;
        const XPlatform::Gamer owner(gamer.Get());
        static const char* const c_apNames[4] = {"Ann", "Ben", "Cat", "Dan"};
        UserStableLoadout team;
        team.SetName("Mine");
        for (uint32_t u = 0; u < 4; ++u)
        {
            UserStableGrub& grub = *stable.GetGrub(u);
            grub.SetOwner(owner);
            grub.SetName(c_apNames[u]);
            grub.SetClass("Soldier");
            grub.SetOwnedLock(ProgressTracking::NO_LOCK);
            UserLoadoutGrub line;
            line.SetStableSlot(static_cast<uint8_t>(u));
            team.AddGrub(line);
        }
        stable.AddLoadout(team);
        stable.SetCurrentLoadout(0);
        stable.SetName("Player's Team");
        UserDataCache::AddUser(stable, UserDataToken(uPeep, UserDataToken::kNone));
    }
    void Unlock(const char* pszCriterion)
    {
        ProgressTracking::CompleteObjective(kPlayer, ProgressTracking::GetCriteriaIndex(pszCriterion));
        ASSERT_TRUE(ProgressTracking::IsUnlocked(kPlayer, ProgressTracking::GetCriteriaIndex(pszCriterion)));
    }
    // A key of a group's block changed in the loaded groups.
    static void SetGroupText(const char* pszGroup, const char* pszBlock, const char* pszKey, const char* pszValue)
    {
        uint32_t uIndex = 0;
        ASSERT_EQ(ResourceGroupMan::FindGroupByName(kResourceType_Campaigns, pszGroup, &uIndex), S_OK);
        Script::Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Campaigns, uIndex);
        Script::Datum* pBlock = pGroup->Find(pszBlock);
        ASSERT_NE(pBlock, nullptr);
        SetKey(pBlock, pszKey, pszValue);
    }
    // Changed in place, or added when the datum lacks it.
    static void SetKey(Script::Datum* pDatum, const char* pszKey, const char* pszValue)
    {
        if (pDatum->Find(pszKey))
            ASSERT_EQ(Script::SetText(pDatum, pszKey, pszValue), S_OK);
        else
            ASSERT_NE(Script::Datum::Add(pDatum, pszKey, pszValue), nullptr);
    }
    // The menu as the base screen, the screen gone to for the player's GUI
    // user over it, its swing run to the end.
    template <class T>
    T* Open(const char* pszScreen)
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenSinglePlayerGame"));
        if (std::string(pszScreen) != "ScreenSinglePlayerGame")
            FeGotoScreen(Gui::Hash(pszScreen), 0.0f, static_cast<uint32_t>(UserMan::GetGuiUser(uPeep)));
        for (int i = 0; i < 10 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f);
        return dynamic_cast<T*>(Top());
    }
    uint32_t User() const { return static_cast<uint32_t>(UserMan::GetGuiUser(uPeep)); }
    static FeBaseScreenHandler* Top() { return FeGetScreenHandler(FeGetStackDepth() - 1); }
    static Gui::BaseItemImpl* Item(FeBaseScreenHandler* pHandler, const char* pszName)
    {
        return pHandler->GetScreen().FindItem(pszName).Get();
    }
    static uint32_t Flags(FeBaseScreenHandler* pHandler, const char* pszName)
    {
        const Gui::BaseItemImpl* pItem = Item(pHandler, pszName);
        return pItem ? pItem->GetFlags() & 0x7u : 0xFFu;
    }
    static bool Press(FeBaseScreenHandler* pHandler, const char* pszItem)
    {
        Gui::ItemEventImpl pressed(29, Item(pHandler, pszItem));
        return pHandler->GetScreen()->HandleEvent(&pressed);
    }
    static void Send(FeBaseScreenHandler* pHandler, int32_t nType)
    {
        Gui::ItemEventImpl event(nType, pHandler->GetScreen().Get());
        pHandler->GetScreen()->HandleEvent(&event);
    }
    static std::string Text(FeBaseScreenHandler* pHandler, const char* pszName)
    {
        const Gui::TextItem text(Gui::Cast<Gui::TextItemImpl>(Item(pHandler, pszName)));
        return text.IsValid() ? std::string(text->GetText().Get() ? text->GetText().Get() : "") : std::string("?");
    }
    ScreenCampaignHandler* OpenMissions(const char* pszGid, const char* pszScreen = "ScreenCampaign")
    {
        EXPECT_TRUE(ScreenCampaignHandler::SetCampaignGid(pszGid));
        return Open<ScreenCampaignHandler>(pszScreen);
    }
};

// Every child the three screens bind is in the game's layouts.
TEST_F(MissionScreens, TheLayoutsHoldEveryChildTheScreensRead)
{
    struct Case
    {
        const char* pszScreen;
        std::vector<const char*> children;
    };
    const Case c_Cases[] = {
        {"ScreenSinglePlayerGame",
         {"ArrowUp", "Button0", "Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "ArrowDown", "Back"}},
        {"ScreenCampaignSelection", {"1", "2", "3", "Back", "TextTheme"}},
        {"ScreenPuzzleSelection", {"1", "2", "Back", "TextTheme"}},
        {"ScreenCampaign",
         {"Back", "Start", "PlayerSlot", "ArrowLeft", "ArrowRight", "LB", "RB", "ArrowUp", "ArrowDown", "BoxXBOXRS",
          "Introduction", "MissionInfo", "BoxPadlock", "ImagePhoto", "PageNumber", "BestTime", "MedalEmpty",
          "TextTitle"}},
    };
    for (const Case& c : c_Cases)
    {
        if (std::string(c.pszScreen) == "ScreenCampaign")
        {
            ASSERT_TRUE(ScreenCampaignHandler::SetCampaignGid("Training"));
        }
        FeBaseScreenHandler* pHandler = Open<FeBaseScreenHandler>(c.pszScreen);
        ASSERT_NE(pHandler, nullptr) << c.pszScreen;
        for (const char* pszChild : c.children)
            EXPECT_NE(Item(pHandler, pszChild), nullptr) << c.pszScreen << " " << pszChild;
        FeClearScreens();
        Gui::Update();
    }
}

// The menu offers campaign and puzzles, then each group that names a menu
// text, and the group's entry opens its missions directly.
TEST_F(MissionScreens, TheMenuOffersTheGroupsWithAMenuTextAndOpensThemDirectly)
{
    struct Case
    {
        const char* pszTraining;
        const char* pszPuzzles;
        uint32_t uEntries;
    };
    // The generated data gives training a menu text; none, one and two.
    const Case c_Cases[] = {{"", "", 2}, {"Gui.SinglePlayer.Training", "", 3},
                            {"Gui.SinglePlayer.Training", "Gui.SinglePlayer.Puzzles", 4}};
    for (const Case& c : c_Cases)
    {
        SetGroupText("Training", "CampaignGuiData", "MenuText", c.pszTraining);
        SetGroupText("Puzzles", "CampaignGuiData", "MenuText", c.pszPuzzles);
        auto* pMenu = Open<ScreenSinglePlayerHandler>("ScreenSinglePlayerGame");
        ASSERT_NE(pMenu, nullptr);
        ASSERT_EQ(pMenu->GetItemCount(), c.uEntries) << c.pszTraining << "/" << c.pszPuzzles;
        EXPECT_EQ(pMenu->GetItem(0).uValue, ScreenSinglePlayerHandler::kCampaignEntry);
        EXPECT_EQ(pMenu->GetItem(1).uValue, ScreenSinglePlayerHandler::kPuzzleEntry);
        EXPECT_EQ(Flags(pMenu, "Button3") & 0x1u, c.uEntries > 3 ? 0x1u : 0u);
        FeClearScreens();
        Gui::Update();
    }
    auto* pMenu = Open<ScreenSinglePlayerHandler>("ScreenSinglePlayerGame");
    ASSERT_NE(pMenu, nullptr);
    // The puzzles group is the third group: value 2 + 3.
    pMenu->Entry(ScreenSinglePlayerHandler::kFirstGroupEntry + 2);
    auto* pMissions = dynamic_cast<ScreenCampaignHandler*>(Top());
    ASSERT_NE(pMissions, nullptr);
    EXPECT_STREQ(ScreenCampaignHandler::GetCampaignGid(), "Puzzles");
    EXPECT_STREQ(pMissions->GetCampaignData().MissionName, "Puzzle01");
}

// Locked groups are not listed and their buttons hide; the links of the
// layout are followed past hidden buttons, and a loop of hidden buttons
// leads nowhere.
TEST_F(MissionScreens, TheSelectionListsUnlockedGroupsAndLinksPastHiddenButtons)
{
    auto* pPuzzles = Open<ScreenCampaignSelectionHandler>("ScreenPuzzleSelection");
    ASSERT_NE(pPuzzles, nullptr);
    ASSERT_EQ(pPuzzles->GetNumCampaigns(), 1u);
    EXPECT_STREQ(pPuzzles->GetCampaign(0).GroupName, "Puzzles");
    FeClearScreens();
    Gui::Update();

    auto* pSelection = Open<ScreenCampaignSelectionHandler>("ScreenCampaignSelection");
    ASSERT_NE(pSelection, nullptr);
    ASSERT_EQ(pSelection->GetNumCampaigns(), 1u) << "the beach waits for the training";
    EXPECT_EQ(Flags(pSelection, "1") & 0x1u, 0x1u);
    EXPECT_EQ(Flags(pSelection, "2") & 0x1u, 0u);
    const auto* pForm = Gui::Cast<Gui::FormItemImpl>(pSelection->GetScreen().Get());
    ASSERT_NE(pForm, nullptr);
    auto right = [&](const char* pszItem) {
        const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash(pszItem));
        return pLinks ? pLinks->auTargets[Gui::kFormLink_Right] : ScreenCampaignSelectionHandler::kNoTarget;
    };
    EXPECT_EQ(right("1"), ScreenCampaignSelectionHandler::kNoTarget);

    // The beach unlocked on the third button: "1" links through the hidden
    // "2" to "3".
    Unlock("AllTutorials");
    SetGroupText("Beach", "CampaignGuiData", "Button", "3");
    pSelection->BuildCampaignList(true);
    ASSERT_EQ(pSelection->GetNumCampaigns(), 2u);
    EXPECT_EQ(Flags(pSelection, "2") & 0x1u, 0u);
    EXPECT_EQ(Flags(pSelection, "3") & 0x1u, 0x1u);
    EXPECT_EQ(right("1"), static_cast<uint32_t>(Gui::Hash("3")));

    // Hidden buttons that link to each other: the way right ends.
    SetGroupText("Beach", "CampaignGuiData", "Button", "9");
    auto* pMutable = Gui::Cast<Gui::FormItemImpl>(pSelection->GetScreen().Get());
    pMutable->SetNavRight(Gui::Hash("2"), Gui::Hash("3"));
    pMutable->SetNavRight(Gui::Hash("3"), Gui::Hash("2"));
    pSelection->SaveNavigation();
    pSelection->BuildCampaignList(true);
    EXPECT_EQ(right("1"), ScreenCampaignSelectionHandler::kNoTarget);

    // The chosen group is what the mission screen shows.
    SetGroupText("Beach", "CampaignGuiData", "Button", "2");
    pSelection->BuildCampaignList(true);
    EXPECT_FALSE(Press(pSelection, "2")) << "the button's own target goes on";
    EXPECT_STREQ(ScreenCampaignHandler::GetCampaignGid(), "Beach");
}

namespace
{
bool g_bToyIdle = true;
bool g_bToySettled = true;
} // namespace

// A toy still moving as the screen comes back: the player's input is
// locked until it settles, then its group's button is pressed for him; a
// screen that goes while it waits gives the input back.
TEST_F(MissionScreens, AMovingToyHoldsTheInputThenPressesItsGroup)
{
    SetGroupText("Training", "CampaignToyData", "ToyGID", "Duck");
    CampaignToyHooks hooks;
    hooks.pfnIsToyIdle = [](const char*) { return g_bToyIdle; };
    hooks.pfnAreToysInMood = [](const char*, const char*) { return g_bToySettled; };
    SetCampaignToyHooks(hooks);
    for (const bool bDestroy : {false, true})
    {
        g_bToyIdle = true;
        g_bToySettled = false;
        auto* pSelection = Open<ScreenCampaignSelectionHandler>("ScreenCampaignSelection");
        ASSERT_NE(pSelection, nullptr);
        ASSERT_FALSE(Gui::IsUserInputLocked(User())) << "the screen has swung in";
        EXPECT_EQ(pSelection->GetPendingCampaign(), -1) << "entering starts no wait";
        g_bToyIdle = false;
        Send(pSelection, 40);
        ASSERT_EQ(pSelection->GetPendingCampaign(), 0);
        ASSERT_EQ(pSelection->GetLockedUser(), static_cast<int32_t>(User()));
        EXPECT_TRUE(Gui::IsUserInputLocked(User()));
        EXPECT_FALSE(Press(pSelection, "1")) << "a press while waiting chooses nothing";
        Send(pSelection, Gui::kGuiEvent_Pump);
        EXPECT_EQ(pSelection->GetPendingCampaign(), 0);
        if (bDestroy)
        {
            FeClearScreens();
            Gui::Update();
            EXPECT_FALSE(Gui::IsUserInputLocked(User()));
            continue;
        }
        ScreenCampaignHandler::SetCampaignGid("Puzzles");
        g_bToySettled = true;
        Send(pSelection, Gui::kGuiEvent_Pump);
        EXPECT_EQ(pSelection->GetPendingCampaign(), -1);
        EXPECT_FALSE(Gui::IsUserInputLocked(User()));
        EXPECT_STREQ(ScreenCampaignHandler::GetCampaignGid(), "Training") << "the pending group's own button";
        FeClearScreens();
        Gui::Update();
    }
}

// Best times and medals on a mission's limits (gold 120 s, silver 300 s,
// bronze 600 s).
TEST_F(MissionScreens, ABestTimeShowsAsMinutesAndEarnsTheMedalOfItsLimit)
{
    struct Case
    {
        uint32_t uMs;
        const char* pszText;
        const char* pszMedal;
    };
    const Case c_Cases[] = {
        {0, "--:--.--", "FeCampaignMedalDark"},          {61234, "01:01.23", "FeCampaignMedalGold"},
        {120000, "02:00.00", "FeCampaignMedalGold"},     {120010, "02:00.01", "FeCampaignMedalSilver"},
        {600000, "10:00.00", "FeCampaignMedalBronze"},   {600001, "10:00.00", "FeCampaignMedalDark"},
    };
    auto* pScreen = OpenMissions("Training");
    ASSERT_NE(pScreen, nullptr);
    for (const Case& c : c_Cases)
    {
        char szText[32];
        ScreenCampaignHandler::FormatBestTime(c.uMs, szText, sizeof(szText));
        EXPECT_STREQ(szText, c.pszText) << c.uMs;
        EXPECT_STREQ(ScreenCampaignHandler::MedalFor(c.uMs, pScreen->GetCampaignData()), c.pszMedal) << c.uMs;
    }
    // The screen reads the player's save: a time there earns its medal.
    SaveGameHelper::SetCampaignCompletion(kPlayer, "Campaign01", 61234);
    ASSERT_EQ(SaveGameHelper::FindCampaignEntry(kPlayer, "Campaign01"), 61234u);
    pScreen->UpdateMissionDisplay();
    const auto* pMedal = Gui::Cast<Gui::MeshItemImpl>(Item(pScreen, "MedalEmpty"));
    ASSERT_NE(pMedal, nullptr);
    EXPECT_STREQ(pMedal->GetMeshName().Get(), "FeCampaignMedalGold");
}

// What a mission announces, by mode, set and mission.
TEST(MissionPresence, TheSetAndMissionGiveTheModeAndNumber)
{
    struct Case
    {
        int32_t nMode;
        uint32_t uSet, uMission;
        int32_t nPresence;
        uint32_t uNumber;
    };
    const Case c_Cases[] = {
        {1, 0, 0, 4, 1}, {1, 0, 6, 4, 7}, {1, 0, 7, 5, 1}, {1, 1, 0, 3, 9}, {1, 4, 0, 11, 33},
        {0, 3, 4, 2, 20}, {0, 4, 0, 11, 21}, {2, 0, 0, -1, 0},
    };
    for (const Case& c : c_Cases)
    {
        const ScreenCampaignHandler::Presence p = ScreenCampaignHandler::PresenceFor(c.nMode, c.uSet, c.uMission);
        EXPECT_EQ(p.nMode, c.nPresence) << c.nMode << " " << c.uSet << " " << c.uMission;
        EXPECT_EQ(p.uNumber, c.uNumber) << c.nMode << " " << c.uSet << " " << c.uMission;
    }
}

// Stepping wraps both ways; a group of one mission hides its prompts; a
// locked mission shows the padlock and does not start; a GID must fit.
TEST_F(MissionScreens, StepsWrapALockedMissionDoesNotStartAndAGidMustFit)
{
    auto* pScreen = OpenMissions("Training");
    ASSERT_NE(pScreen, nullptr);
    EXPECT_EQ(Flags(pScreen, "LB") & 0x1u, 0x1u);
    EXPECT_EQ(Text(pScreen, "PageNumber"), "1/2");
    // A briefing of at most one page: no page arrows, no page hint.
    EXPECT_EQ(Flags(pScreen, "ArrowUp") & 0x2u, 0u);
    EXPECT_EQ(Flags(pScreen, "ArrowDown") & 0x2u, 0u);
    EXPECT_EQ(Flags(pScreen, "BoxXBOXRS") & 0x1u, 0u);
    EXPECT_EQ(Flags(pScreen, "Introduction") & 0x1u, 0u) << "no pages before the start";
    FeTest::Log().clear();
    Press(pScreen, "ArrowDown");
    EXPECT_NE(std::find(FeTest::Log().begin(), FeTest::Log().end(), "Fendle/Frontend/FE_Reject"), FeTest::Log().end())
        << "no page to turn to";
    EXPECT_EQ(Flags(pScreen, "ImagePhoto") & 0x1u, 0x1u) << "the group's photo";
    // The photo is a sprite set: the layout's icon item draws it by name.
    const auto* pPhoto = Gui::Cast<Gui::IconItemImpl>(Item(pScreen, "ImagePhoto"));
    ASSERT_NE(pPhoto, nullptr);
    EXPECT_STREQ(pPhoto->GetImageName().Get(), pScreen->GetCampaignData().PhotoName);
    Press(pScreen, "ArrowLeft");
    EXPECT_EQ(pScreen->GetMissionIndex(), 1);
    Press(pScreen, "ArrowRight");
    EXPECT_EQ(pScreen->GetMissionIndex(), 0);
    // The first mission's team is the player's: his card opens on it, and
    // its close lets the screen open one again.
    EXPECT_EQ(Flags(pScreen, "PlayerSlot") & 0x2u, 0x2u);
    Press(pScreen, "PlayerSlot");
    ASSERT_NE(pScreen->GetPlayerCard(), nullptr);
    EXPECT_EQ(Top(), pScreen->GetPlayerCard());
    ScreenCampaignHandler::OnPlayerCardClosed(pScreen);
    EXPECT_EQ(pScreen->GetPlayerCard(), nullptr);
    // The second mission names its grubs' classes: the slot is the
    // mission's, not the player's to change.
    Press(pScreen, "ArrowRight");
    EXPECT_EQ(Flags(pScreen, "PlayerSlot") & 0x2u, 0u);

    // Locked behind a criterion the player lacks.
    uint32_t uIndex = 0;
    ASSERT_EQ(ResourceGroupMan::FindGroupByName(kResourceType_Campaigns, "Training", &uIndex), S_OK);
    Script::Datum* pMission =
        ResourceGroupMan::GetGroup(kResourceType_Campaigns, uIndex)->Find("CampaignGroupDisplayData")->GetChild(1);
    SetKey(pMission, "ProgressRequired", "Campaign05");
    pScreen->UpdateMissionDisplay();
    EXPECT_EQ(Flags(pScreen, "BoxPadlock") & 0x1u, 0x1u);
    EXPECT_EQ(Flags(pScreen, "MissionInfo") & 0x1u, 0u);
    EXPECT_EQ(Flags(pScreen, "Start") & 0x2u, 0u);
    EXPECT_TRUE(Press(pScreen, "Start"));
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), kGameState_FrontEnd);
    FeClearScreens();
    Gui::Update();

    auto* pPuzzles = OpenMissions("Puzzles", "ScreenPuzzles");
    ASSERT_NE(pPuzzles, nullptr);
    EXPECT_EQ(pPuzzles->GetMode(), 0);
    EXPECT_EQ(Flags(pPuzzles, "LB") & 0x1u, 0u);
    EXPECT_EQ(Flags(pPuzzles, "RB") & 0x1u, 0u);
    Press(pPuzzles, "ArrowRight");
    EXPECT_EQ(pPuzzles->GetMissionIndex(), 0);

    const std::string strFits(31, 'g');
    EXPECT_TRUE(ScreenCampaignHandler::SetCampaignGid(strFits.c_str()));
    EXPECT_EQ(ScreenCampaignHandler::GetCampaignGid(), strFits);
    {
        AssertCatcher catcher;
        EXPECT_FALSE(ScreenCampaignHandler::SetCampaignGid(std::string(32, 'g').c_str()));
        EXPECT_FALSE(ScreenCampaignHandler::SetCampaignGid(""));
        EXPECT_EQ(catcher.Count(), 2u);
    }
    EXPECT_EQ(ScreenCampaignHandler::GetCampaignGid(), strFits) << "a refused GID keeps the last";
}

// Start mounts the mission's folders, reads its generated match spec, puts
// the player in team 0 and claims a player for the computer's team; a
// mission whose file is missing leaves the roots as they were.
TEST_F(MissionScreens, StartReadsTheMissionAndAMissingFileRollsTheRootsBack)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    ASSERT_EQ(pStorage->AddRoot("level", "./commondata/Levels", nullptr), S_OK);
    XString before;
    ASSERT_EQ(pStorage->ResolvePath("level:", &before, nullptr), S_OK);

    SetGroupText("Beach", "CampaignData", "MappedPath", "common:/Missions/Nowhere");
    Unlock("AllTutorials");
    auto* pBeach = OpenMissions("Beach");
    ASSERT_NE(pBeach, nullptr);
    {
        AssertCatcher catcher;
        EXPECT_FALSE(pBeach->StartMission());
    }
    XString after;
    ASSERT_EQ(pStorage->ResolvePath("level:", &after, nullptr), S_OK);
    EXPECT_STREQ(static_cast<const char*>(after), static_cast<const char*>(before));
    EXPECT_NE(pStorage->ResolvePath("mission_scripts:", &after, nullptr), S_OK) << "never there, not left there";
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), kGameState_FrontEnd);
    FeClearScreens();
    Gui::Update();

    GameFlow::SetMissionWon(true);
    auto* pScreen = OpenMissions("Training");
    ASSERT_NE(pScreen, nullptr);
    ASSERT_EQ(g_MatchTeamData.NumTeams, 1u);
    EXPECT_TRUE(Press(pScreen, "Start"));
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), kGameState_InMatch);
    EXPECT_FALSE(GameFlow::IsMissionWon()) << "cleared before the start";
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
    ASSERT_EQ(MatchSpec::GetNumTeams(), 2u);
    EXPECT_STREQ(static_cast<const char*>(MatchSpec::GetTeamGrubName(0, 0)), "Ann") << "the player's own grubs";
    EXPECT_EQ(MatchSpec::GetTeamCpuCharacter(1), XString("Veteran"));
    EXPECT_EQ(UserMan::GetPeepSlot(uPeep), 0);
    ASSERT_EQ(pScreen->GetNumMissionPeeps(), 1u);
    const uint32_t uRival = pScreen->GetMissionPeep(0);
    EXPECT_EQ(UserMan::GetPeepSlot(uRival), 1);
    EXPECT_EQ(pStorage->ResolvePath("mission_scripts:", &after, nullptr), S_OK);

    // The game flow plays on: the next mission's peeps replace the last's.
    ASSERT_TRUE(pScreen->IsNextMission());
    MatchSpec::ResetForTests();
    GameState::GetInstance()->Request(kGameState_FrontEnd);
    pScreen->StartNextMission();
    EXPECT_EQ(pScreen->GetMissionIndex(), 1);
    EXPECT_EQ(UserMan::GetPeepFlags(uRival) & UserMan::kPeep_Active, UserMan::GetPeepFlags(pScreen->GetMissionPeep(0)) & UserMan::kPeep_Active);
    EXPECT_FALSE(pScreen->IsNextMission());
    pScreen->RemoveMissionPeeps();
    EXPECT_EQ(pScreen->GetNumMissionPeeps(), 0u);
}

// After the match: a won mission steps on; after the last one the next set
// follows once its criterion is unlocked (with the training's page), else
// the last mission stays.
TEST_F(MissionScreens, AWonMissionLeadsOnToTheNextMissionOrTheNextSet)
{
    auto* pScreen = OpenMissions("Training");
    ASSERT_NE(pScreen, nullptr);
    GameFlow::SetMissionWon(false);
    Send(pScreen, 50);
    EXPECT_EQ(pScreen->GetMissionIndex(), 0) << "a lost mission stays";
    GameFlow::SetMissionWon(true);
    Send(pScreen, 50);
    EXPECT_EQ(pScreen->GetMissionIndex(), 1);
    Send(pScreen, 50);
    EXPECT_EQ(pScreen->GetMissionIndex(), 1) << "the next set is still locked";
    EXPECT_STREQ(ScreenCampaignHandler::GetCampaignGid(), "Training");
    EXPECT_FALSE(pScreen->GetCongratDialog().IsActive());

    pScreen->RefreshCampaignLocks();
    Unlock("AllTutorials");
    Send(pScreen, 50);
    EXPECT_STREQ(ScreenCampaignHandler::GetCampaignGid(), "Beach");
    EXPECT_EQ(pScreen->GetMissionIndex(), 0);
    EXPECT_STREQ(pScreen->GetCampaignData().MissionName, "Campaign09");
    EXPECT_TRUE(pScreen->GetCongratDialog().IsActive()) << "the training's page";
    EXPECT_TRUE(pScreen->IsWaitingForCongrat()) << "and then back";
}

namespace
{
std::vector<std::string>& Moods()
{
    static std::vector<std::string> s_Moods;
    return s_Moods;
}
} // namespace

// The groups' toys follow the focus, the choice and the way back, and the
// theme line follows the focused group.
TEST_F(MissionScreens, TheToysAndTheThemeFollowTheFocusAndTheChoice)
{
    SetGroupText("Training", "CampaignToyData", "ToyGID", "Duck");
    SetGroupText("Beach", "CampaignToyData", "ToyGID", "Crab");
    Unlock("AllTutorials");
    CampaignToyHooks hooks;
    hooks.pfnChangeMoods = [](const char*, const char* pszMood, bool) { Moods().emplace_back(pszMood); };
    SetCampaignToyHooks(hooks);
    Moods().clear();
    auto* pSelection = Open<ScreenCampaignSelectionHandler>("ScreenCampaignSelection");
    ASSERT_NE(pSelection, nullptr);
    ASSERT_EQ(pSelection->GetNumCampaigns(), 2u);
    EXPECT_EQ(Moods(), (std::vector<std::string>{"DuckInMood", "CrabInMood"})) << "entering waits for none";
    auto focus = [&](const char* pszItem) {
        Moods().clear();
        Gui::ItemEventImpl event(Gui::kGuiEvent_FocusGained, Item(pSelection, pszItem));
        pSelection->GetScreen()->HandleEvent(&event);
        return Moods();
    };
    EXPECT_EQ(focus("1"), (std::vector<std::string>{"DuckHighMood"}));
    EXPECT_EQ(focus("2"), (std::vector<std::string>{"DuckStaticMood", "CrabHighMood"}));
    EXPECT_EQ(focus("Back"), (std::vector<std::string>{"CrabStaticMood"}));
    Moods().clear();
    Press(pSelection, "1");
    EXPECT_EQ(Moods(), (std::vector<std::string>{"DuckSelectedMood"}));
    Moods().clear();
    Send(pSelection, 30);
    EXPECT_EQ(Moods(), (std::vector<std::string>{"DuckOutMood", "CrabOutMood"}));
}

// A mission's pre-start help: "Introduction" shows while the mission names
// pages, and pressing it shows them even when seen.
TEST_F(MissionScreens, TheIntroductionShowsTheMissionsPreStartPages)
{
    SetGroupText("Training", "CampaignGuiData", "PreStartHelpGIDs", "ScreenTrainingComplete");
    auto* pScreen = OpenMissions("Training");
    ASSERT_NE(pScreen, nullptr);
    EXPECT_EQ(Flags(pScreen, "Introduction") & 0x1u, 0x1u);
    if (pScreen->GetHelpDialog().IsActive())
        pScreen->GetHelpDialog().Close();
    EXPECT_TRUE(Press(pScreen, "Introduction"));
    EXPECT_TRUE(pScreen->GetHelpDialog().IsActive());
    pScreen->GetHelpDialog().Close();
}

#endif

#ifdef QOR_DATA_ROOT
// The selection's own items are "Back" and its listed groups' buttons; the
// links restored before a rebuild are the saved ones, however often the
// list was rebuilt in between.
TEST_F(MissionScreens, OnlyBackIsOwnWithoutEntriesAndRestoringRepeatsTheSavedLinks)
{
    auto* pSelection = Open<ScreenCampaignSelectionHandler>("ScreenCampaignSelection");
    ASSERT_NE(pSelection, nullptr);
    // No group unlocked for this type: only "Back".
    SetGroupText("Training", "CampaignData", "Type", "NoSuchType");
    pSelection->BuildCampaignList(true);
    ASSERT_EQ(pSelection->GetNumCampaigns(), 0u);
    EXPECT_TRUE(pSelection->IsOwnItem(Gui::Hash("Back")));
    for (const char* pszItem : {"1", "2", "3", "TextTheme"})
        EXPECT_FALSE(pSelection->IsOwnItem(Gui::Hash(pszItem))) << pszItem;
    EXPECT_FALSE(pSelection->IsOwnItem(ScreenCampaignSelectionHandler::kNoTarget));

    const auto* pForm = Gui::Cast<Gui::FormItemImpl>(pSelection->GetScreen().Get());
    ASSERT_NE(pForm, nullptr);
    const auto links = [&] {
        std::vector<uint32_t> all;
        for (const char* pszItem : {"1", "2", "3", "Back"})
            if (const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash(pszItem)))
                for (uint32_t d = 0; d < 4; ++d)
                    all.push_back(pLinks->auTargets[d]);
        return all;
    };
    SetGroupText("Training", "CampaignData", "Type", "Campaign");
    pSelection->BuildCampaignList(false);
    pSelection->RestoreNavigation();
    const std::vector<uint32_t> once = links();
    pSelection->BuildCampaignList(false);
    pSelection->BuildCampaignList(false);
    pSelection->RestoreNavigation();
    EXPECT_EQ(links(), once);
}
#endif
