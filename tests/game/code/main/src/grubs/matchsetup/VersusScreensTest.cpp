// The game mode and the versus set-up against the front end's test wiring:
// user schemes per round type, computer stables from a small datum, teams
// put into the match parameters directly (no platform gamers here). The
// buttons a mode offers and what its pick writes; the set-up's entry per
// round type; the add list, its computer teams and its refusals; when
// "Start" may start and what the no-humans case leaves alone.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "game/code/main/src/grubs/frontend/FeTestSupport.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/matchsetup/MatchSetupTeamServices.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "grubs/matchsetup/ScreenVsGameModeHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"
#include "script/Script.h"
#include "xplatform/Impl/GamerImpl.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "grubs/Platform/PlatformInternal.h"
#include "../../../../shared/xplatform/PlatformTestSupport.h"

using namespace FeTest;

namespace
{
constexpr uint32_t kOwner = 0;

std::string Button(const char* pszName, const char* pszKind = "FeButtonItemImpl", const std::string& children = "")
{
    return std::string("    ") + pszName + " " + pszKind + " at 0 0 {\n        flags 0x7\n        size 300 40\n" + children +
           "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
}

std::string Text(const char* pszName, const char* pszIndent = "    ")
{
    return std::string(pszIndent) + pszName +
           " TextItemImpl at 0 0 {\n" + pszIndent + "    flags 0x1\n" + pszIndent + "    size 100 20\n" + pszIndent +
           "    textId -\n" + pszIndent + "    fontSize 16\n" + pszIndent + "    colour 255 1 2 3\n" + pszIndent +
           "    colour2 255 1 2 3\n" + pszIndent + "    backColour 0 0 0 0\n" + pszIndent + "    align -\n" + pszIndent +
           "}\n";
}

std::string GameModeScreen()
{
    std::string children;
    for (const char* psz : {"Deathmatch", "Reduz", "Classic", "Back"})
        children += Button(psz);
    return Screen("ScreenVsGameMode", "-", false, children);
}

std::string SetupScreen()
{
    std::string children = Text("TextHeader") + Text("TextSubHeader03") +
                           Button("Scheme", "FeButtonItemImpl", Text("TextDescriptive", "        "));
    for (const char* psz : {"Wins", "Round", "Turn", "Teleport", "RandomMap"})
        children += Button(psz, "FeMultiStateButton", Text("TextValue", "        "));
    for (const char* psz : {"PlayerSlot01", "PlayerSlot02", "PlayerSlot03", "PlayerSlot04"})
        children += Button(psz, "FeTeamButton", Text("TextDescriptive", "        "));
    children += Button("Back") + Button("Start");
    return Screen("ScreenVersusDeathMatch", "-", false, children);
}

std::string PickScreen()
{
    std::string children = Button("ArrowUp", "FeButtonItemImpl", Text("TextDescriptive", "        ")) +
                           Button("ArrowDown", "FeButtonItemImpl", Text("TextDescriptive", "        "));
    for (int r = 0; r < 6; ++r)
        for (const std::string format : {"Button", "ButtonLeft", "ButtonRight"})
            children += Button((format + std::to_string(r)).c_str(), "FeButtonItemImpl",
                               Text("TextDescriptive", "        "));
    return Screen("ScreenPickListLeft", "-", true, children);
}

// The card with every child it binds but the grub's model and the cards'
// icons (which it leaves alone when missing).
std::string CardScreen()
{
    std::string children = Text("TextHeader") + Text("TextDescriptiveTeam") + Text("PlayerCardHint");
    for (const char* psz : ScreenVersusPlayerCardHandler::c_apszOptions)
    {
        const bool bMulti = std::string(psz) == "TeamAlliance" || std::string(psz) == "SetGrubs" ||
                            std::string(psz) == "CPUSkill";
        children += Button(psz, bMulti ? "FeMultiStateButton" : "FeButtonItemImpl",
                           Text(bMulti ? "TextValue" : "TextDescriptive", "        "));
    }
    for (const char* psz : {"PlayerCardGrub01", "PlayerCardGrub02", "PlayerCardGrub03", "PlayerCardGrub04"})
        children += Button(psz, "FeButtonItemImpl", Text("TextDescriptive", "        "));
    children += Button("Back");
    return Screen("ScreenVersusPlayerCard", "-", true, children) + Screen("ScreenPlayerCampaignCard", "-", true, children);
}

Script::Datum* SchemeDatum(const std::string& name, const char* pszType, int nTurnTime)
{
    const std::string text = "Scheme =\n{\n    Name = \"" + name + "\";\n    GameType = \"" + pszType +
                             "\";\n    TurnTime = \"" + std::to_string(nTurnTime) +
                             "\";\n    RoundTime = \"10\";\n    RoundsToWin = \"2\";\n    TeleportIn = \"on\";\n}\n";
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "scheme");
}

// Three computer stables: one for classic rounds, one for the others, one
// for both.
const char c_Stables[] = R"(AIStables =
{
    Stable = { TeamName = "Classics"; AvailableInClassic = true; AvailableInNormal = false;
        GrubList = { Grub = { GrubIdent = "A"; GrubClass = "Soldier"; } Grub = { GrubIdent = "B"; GrubClass = "Soldier"; } }
        LoadoutList = { Loadout = { Grub = 0; Grub = 1; } } }
    Stable = { TeamName = "Normals"; AvailableInClassic = false; AvailableInNormal = true;
        GrubList = { Grub = { GrubIdent = "C"; GrubClass = "Soldier"; } Grub = { GrubIdent = "D"; GrubClass = "Soldier"; } }
        LoadoutList = { Loadout = { Grub = 0; Grub = 1; } } }
    Stable = { TeamName = "Everywhere"; AvailableInClassic = true; AvailableInNormal = true;
        GrubList = { Grub = { GrubIdent = "E"; GrubClass = "Soldier"; } Grub = { GrubIdent = "F"; GrubClass = "Soldier"; } }
        LoadoutList = { Loadout = { Grub = 0; Grub = 1; } } }
}
)";

class Versus : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        SchemeValueMapping::Initialise();
        FeCreateButtonValueMappings();
        const std::vector<uint8_t> texts = Gui::WriteLanguageTable(
            {{Gui::Hash::Of("Gui.Versus.AiProfiles"), "Computer"}, {Gui::Hash::Of("Gui.Versus.AddPlayer"), "Add"}, {Gui::Hash::Of("Gui.Common.Guest"), "Guest"}},
            false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, texts.data(), static_cast<uint32_t>(texts.size()), "texts"));
        const std::string dialog =
            Screen("StandardDialog1", "POSITION", true, Text("Title") + Text("Body") + Button("ButtonA")) +
            Screen("StandardDialog2", "POSITION", true,
                   Text("Title") + Text("Body") + Button("ButtonA") + Button("ButtonB"));
        ASSERT_TRUE(LoadTree(GameModeScreen() + SetupScreen() + PickScreen() + CardScreen() + dialog));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenVsGameMode"), &ScreenVsGameModeHandler::Create));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenVersusDeathMatch"), &ScreenVsGameSetupHandler::Create));
        for (const char* pszCard : {"ScreenVersusPlayerCard", "ScreenPlayerCampaignCard"})
            ASSERT_TRUE(FeSetScreenCreator(Gui::Hash(pszCard), &ScreenVersusPlayerCardHandler::Create));
        UserMan::Init();
        UserMatchParameters::ClearTeams();
        UserMatchParameters::ClearScheme();
    }
    void TearDown() override
    {
        FeClearScreens();
        Gui::Update();
        UserMatchParameters::ClearTeams();
        UserMatchParameters::ClearScheme();
        UserDataCache::RemoveAllUsers();
        UserMan::Term();
        SchemeMan::RemoveUserSchemes(kOwner);
        SchemeMan::Shutdown();
        FeDeleteButtonValueMappings();
        Gui::TextLibImplFree();
        Script::Term();
        Fixture::TearDown();
    }
    void AddSchemes(const char* pszType, int nCount, int nTurnTime = 20)
    {
        for (int i = 0; i < nCount; ++i)
        {
            Script::Datum* pDatum = SchemeDatum(std::string(pszType) + std::to_string(i), pszType, nTurnTime);
            ASSERT_NE(pDatum, nullptr);
            SchemeMan::AddUserScheme(kOwner, pDatum);
            pDatum->Release();
        }
    }
    void LoadStables()
    {
        Script::Datum* pRoot = Script::Datum::LoadText(c_Stables, sizeof(c_Stables) - 1, "stables");
        ASSERT_NE(pRoot, nullptr);
        UserDataCache::AddAIStablesFrom(pRoot);
        pRoot->Release();
    }
    template <class T>
    T* Open(const char* pszScreen)
    {
        FeSetBaseScreen(Main(), Gui::Hash(pszScreen));
        // The stack enters the screen for user 0 (event 44).
        return dynamic_cast<T*>(FeGetScreenHandler(0));
    }
    static bool Press(FeBaseScreenHandler* pHandler, const char* pszItem)
    {
        Gui::ItemEventImpl pressed(29, pHandler->GetScreen().FindItem(pszItem).Get());
        return pHandler->GetScreen()->HandleEvent(&pressed);
    }
    static uint32_t Flags(FeBaseScreenHandler* pHandler, const char* pszItem)
    {
        return pHandler->GetScreen().FindItem(pszItem)->GetFlags() & 0x3u;
    }
    // What building a match spec reads: one theme, a dead spec, fixed draws.
    void PrepareMatchSpec()
    {
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        const char c_Groups[] = "Groups = { Meadow = { Type = \"Theme\"; Theme = { Physics = { Friction = 0.5;"
                                " GravityFactor = -300.0; Restitution = 0.25; } } } }";
        Script::Datum* pRoot = Script::Datum::LoadText(c_Groups, sizeof(c_Groups) - 1, "groups");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("test:/", pRoot);
        pRoot->Release();
        MatchSpec::ResetForTests();
        UserMatchParameters::SetDrawSeedSource([]() { return 0u; });
    }
    void ReleaseMatchSpec()
    {
        MatchSpec::ResetForTests();
        UserMatchParameters::SetDrawSeedSource(nullptr);
        if (m_pGroups)
            m_pGroups->Release();
        m_pGroups = nullptr;
    }
    ResourceGroupMan* m_pGroups = nullptr;
    // Lets the stack's transitions run out (a card closing pops itself).
    static void Finish()
    {
        for (int i = 0; i < 400 && FeIsTransitioning(); ++i)
        {
            FeUpdateTransition(33.0f);
            FeUpdateSlide(33.0f);
            FeUpdateDarkening(33.0f);
            FeRunForegroundUpdate(33.0f);
        }
        Gui::Update();
    }
    static UserTeamData TeamOfThree(const char* pszName, uint8_t uColour, bool bAI)
    {
        UserTeamData team = Team(pszName, uColour, bAI);
        team.SetLoadoutName(pszName);
        for (const char* pszGrub : {"Ann", "Bo", "Cy"})
        {
            UserMatchGrub grub;
            grub.SetName(pszGrub);
            grub.SetClass("Soldier");
            team.AddGrub(grub);
        }
        return team;
    }
    static UserTeamData Team(const char* pszName, uint8_t uColour, bool bAI)
    {
        UserTeamData team;
        team.SetName(pszName);
        team.SetColourIndex(uColour);
        team.SetIsAI(bAI);
        return team;
    }
};
} // namespace

// A type without a listed scheme cannot be picked; a pick writes the type
// and its first scheme and leaves the button's own target to move on.
TEST_F(Versus, AModeWithoutSchemesIsOffAndAPickWritesTheTypeAndItsFirstScheme)
{
    struct Case
    {
        int nDeathmatch, nForts, nClassic;
        uint32_t auExpected[3];
    };
    const Case cases[] = {{2, 0, 1, {0x3, 0x1, 0x3}}, {0, 1, 0, {0x1, 0x3, 0x1}}, {1, 1, 1, {0x3, 0x3, 0x3}}};
    for (const Case& c : cases)
    {
        SchemeMan::RemoveUserSchemes(kOwner);
        AddSchemes("deathmatch", c.nDeathmatch);
        AddSchemes("forts", c.nForts);
        AddSchemes("classic", c.nClassic);
        auto* pMode = Open<ScreenVsGameModeHandler>("ScreenVsGameMode");
        ASSERT_NE(pMode, nullptr);
        for (uint32_t m = 0; m < ScreenVsGameModeHandler::kModeCount; ++m)
            EXPECT_EQ(Flags(pMode, ScreenVsGameModeHandler::c_aModes[m].pszButton), c.auExpected[m])
                << ScreenVsGameModeHandler::c_aModes[m].pszButton << " of " << c.nDeathmatch << c.nForts << c.nClassic;
        FeClearScreens();
        Gui::Update();
    }
    // With the last case's one scheme per type: each pick writes its own.
    const struct
    {
        const char* pszButton;
        uint32_t uType;
        const char* pszScheme;
    } picks[] = {{"Classic", kRoundType_Classic, "classic0"}, {"Reduz", kRoundType_Forts, "forts0"},
                 {"Deathmatch", kRoundType_DeathMatch, "deathmatch0"}};
    for (const auto& pick : picks)
    {
        auto* pMode = Open<ScreenVsGameModeHandler>("ScreenVsGameMode");
        ASSERT_NE(pMode, nullptr);
        EXPECT_FALSE(Press(pMode, pick.pszButton)) << "the layout target moves on";
        EXPECT_EQ(UserMatchParameters::GetRoundType(), pick.uType);
        EXPECT_STREQ(UserMatchParameters::GetScheme().GetName(), pick.pszScheme);
        FeClearScreens();
        Gui::Update();
    }
}

// Per round type: the header, and forts hide the random map (preselected
// on); the scheme's options show on their buttons, a value the map lacks
// as its first entry, which the start then writes.
TEST_F(Versus, TheEntryShowsTheTypesHeaderTheRandomMapAndTheSchemesOptions)
{
    struct Case
    {
        const char* pszType;
        eRoundType eType;
        const char* pszHeader;
        uint32_t uRandomFlags;
        uint32_t uRandomEntry;
    };
    const Case cases[] = {{"deathmatch", kRoundType_DeathMatch, "Gui.DeathMatch.Header", 0x3, 1},
                          {"forts", kRoundType_Forts, "Gui.Reduz.Header", 0x2, 0},
                          {"classic", kRoundType_Classic, "Gui.Classic.Header", 0x3, 1}};
    const std::vector<uint8_t> texts = Gui::WriteLanguageTable(
        {{Gui::Hash::Of("Gui.DeathMatch.Header"), "Gui.DeathMatch.Header"},
         {Gui::Hash::Of("Gui.Reduz.Header"), "Gui.Reduz.Header"},
         {Gui::Hash::Of("Gui.Classic.Header"), "Gui.Classic.Header"}},
        false);
    ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, texts.data(), static_cast<uint32_t>(texts.size()), "headers"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszType);
        // A turn time of 25 s, which the turn map does not hold.
        AddSchemes(c.pszType, 1, 25);
        UserMatchParameters::SetRoundType(c.eType);
        UserMatchParameters::SetScheme(SchemeMan::GetScheme(c.eType, 0));
        AssertCatcher asserts;
        auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
        ASSERT_NE(pSetup, nullptr);
        EXPECT_TRUE(asserts.Saw("a scheme value the option's map holds"));
        EXPECT_EQ(pSetup->GetGameType(), c.eType);
        Gui::GridItem screen(pSetup->GetScreen());
        EXPECT_STREQ(Gui::TextItem(screen.FindItem("TextHeader")).GetText().Get(), c.pszHeader);
        EXPECT_EQ(Flags(pSetup, "RandomMap"), c.uRandomFlags);
        EXPECT_EQ(screen.FindItem("TextSubHeader03")->GetFlags() & 0x1u, c.uRandomFlags & 0x1u);
        const auto* pRandom = Gui::Cast<FeMultiStateButton>(screen.FindItem("RandomMap").Get());
        EXPECT_EQ(pRandom->GetEntry(), c.uRandomEntry);
        const auto entry = [&](const char* psz) { return Gui::Cast<FeMultiStateButton>(screen.FindItem(psz).Get())->GetEntry(); };
        EXPECT_EQ(entry("Wins"), 1u) << "2 rounds to win";
        EXPECT_EQ(entry("Round"), 2u) << "10 minutes";
        EXPECT_EQ(entry("Turn"), 0u) << "25 s shows the first entry";
        EXPECT_EQ(entry("Teleport"), 0u) << "on";
        pSetup->ReadOptions();
        EXPECT_EQ(UserMatchParameters::GetScheme().GetTurnTime(), 15u);
        EXPECT_EQ(UserMatchParameters::GetScheme().GetRoundsToWin(), 2u);
        EXPECT_EQ(g_MatchTeamData.NumTeams, 0u) << "no owner gamer here";
        FeClearScreens();
        Gui::Update();
        SchemeMan::RemoveUserSchemes(kOwner);
    }
}

// The add list offers the computer stables of the round type; a computer
// team plays "Veteran" and a fifth team is refused. "Start" needs two
// alliances, and with computer teams only it shows the dialog and starts
// nothing.
TEST_F(Versus, TheAddListOffersTheTypesStablesAndStartNeedsTwoAlliancesAndAPerson)
{
    LoadStables();
    struct Case
    {
        eRoundType eType;
        std::vector<std::string> stables;
    };
    const Case cases[] = {{kRoundType_DeathMatch, {"Normals", "Everywhere"}},
                          {kRoundType_Classic, {"Classics", "Everywhere"}}};
    const char* const apszType[] = {"deathmatch", "forts", "", "classic"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(apszType[c.eType]);
        AddSchemes(apszType[c.eType], 1);
        UserMatchParameters::SetRoundType(c.eType);
        UserMatchParameters::SetScheme(SchemeMan::GetScheme(c.eType, 0));
        auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
        ASSERT_NE(pSetup, nullptr);
        // One human team, then two in one alliance: "Start" is off.
        UserMatchParameters::AddTeam(Team("People", 0, false));
        pSetup->RefreshSlots();
        EXPECT_EQ(Flags(pSetup, "Start"), 0x1u);
        UserMatchParameters::AddTeam(Team("Friends", 0, false));
        pSetup->RefreshSlots();
        EXPECT_EQ(Flags(pSetup, "Start"), 0x1u) << "one alliance";
        UserMatchParameters::RemoveSlot(1);
        pSetup->RefreshSlots();
        EXPECT_TRUE(Press(pSetup, "PlayerSlot02")) << "the first free slot opens the list";
        FePickList* pList = pSetup->GetPickList();
        ASSERT_NE(pList, nullptr);
        ASSERT_NE(pList->GetImpl(), nullptr);
        // A heading and the stables usable in the type.
        EXPECT_EQ(pList->GetImpl()->GetCount(), static_cast<int32_t>(1 + c.stables.size()));
        // Each usable stable picked in turn from a fresh list (its row after
        // the heading): a computer team playing "Veteran".
        for (uint32_t k = 1; k <= c.stables.size(); ++k)
        {
            if (k > 1)
            {
                EXPECT_TRUE(Press(pSetup, ("PlayerSlot0" + std::to_string(k + 1)).c_str()));
            }
            ASSERT_NE(pSetup->GetPickList(), nullptr);
            ASSERT_NE(pSetup->GetPickList()->GetImpl(), nullptr);
            pSetup->GetPickList()->GetImpl()->Pick(static_cast<int32_t>(k), FePickList::kButtonLeft);
            EXPECT_EQ(pSetup->GetPickList(), nullptr) << "released on the pick";
            Gui::Update();
        }
        ASSERT_EQ(g_MatchTeamData.NumTeams, 3u);
        for (uint32_t s = 1; s < 3; ++s)
        {
            EXPECT_TRUE(UserMatchParameters::IsSlotAI(s));
            EXPECT_STREQ(g_MatchTeamData.Teams[s].GetAICharacter(), "Veteran");
            EXPECT_STREQ(g_MatchTeamData.Teams[s].GetName(), c.stables[s - 1].c_str());
        }
        EXPECT_EQ(Flags(pSetup, "Start"), 0x3u) << "two alliances";
        // The fourth slot shows the add entry, nothing beyond it.
        EXPECT_EQ(pSetup->GetScreen().FindItem("PlayerSlot04")->GetFlags() & 0x1u, 0x1u);
        UserMatchParameters::AddTeam(Team("Fourth", 3, false));
        pSetup->RefreshSlots();
        {
            AssertCatcher asserts;
            ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kCpuStable + 2,
                                                   ScreenVsGameSetupHandler::kNotAGamer, FePickList::kButtonLeft, pSetup);
            EXPECT_TRUE(asserts.Saw("g_MatchTeamData.NumTeams < kMaxTeamsPerRound"));
        }
        EXPECT_EQ(g_MatchTeamData.NumTeams, 4u);
        // Only the computer's teams left: the dialog, no match.
        UserMatchParameters::RemoveSlot(3);
        UserMatchParameters::RemoveSlot(0);
        pSetup->RefreshSlots();
        EXPECT_FALSE(pSetup->StartMatch());
        EXPECT_TRUE(pSetup->GetDialog().IsActive());
        EXPECT_FALSE(pSetup->IsWaitingForMatch());
        EXPECT_EQ(pSetup->GetCpuPeepCount(), 0u);
        FeClearScreens();
        Gui::Update();
        UserMatchParameters::ClearTeams();
        SchemeMan::RemoveUserSchemes(kOwner);
    }
}

// "Start" with a person's team and a computer's: the options go into the
// scheme (a turn time the map lacks starts as 15 s), the match spec is built
// and locked, the match is asked for, the computer's team gets a claimed
// player in its slot, and every event is swallowed until the match is over.
// The match's end (the front end current and wanted again) gives the
// computer's player back and shows the same line-up.
TEST_F(Versus, StartBuildsTheMatchClaimsTheComputersPlayerAndTheEndGivesItBack)
{
    PrepareMatchSpec();
    LoadStables();
    AddSchemes("deathmatch", 1, 25);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_FrontEnd);
    pState->Apply();

    auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
    ASSERT_NE(pSetup, nullptr);
    UserTeamData people = Team("People", 0, false);
    UserMatchGrub grub;
    grub.SetName("Ann");
    grub.SetClass("Soldier");
    people.AddGrub(grub);
    UserMatchParameters::AddTeam(people);
    ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kCpuStable + 1, ScreenVsGameSetupHandler::kNotAGamer,
                                           FePickList::kButtonLeft, pSetup);
    ASSERT_EQ(g_MatchTeamData.NumTeams, 2u);
    ASSERT_EQ(Flags(pSetup, "Start"), 0x3u);

    EXPECT_TRUE(Press(pSetup, "Start"));
    EXPECT_EQ(UserMatchParameters::GetScheme().GetTurnTime(), 15u);
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
    EXPECT_EQ(pState->GetGoal(), kGameState_InMatch);
    ASSERT_EQ(pSetup->GetCpuPeepCount(), 1u);
    const uint32_t uCpuPeep = pSetup->GetCpuPeep(0);
    ASSERT_LT(uCpuPeep, UserMan::kMaxPeeps);
    EXPECT_NE(UserMan::GetPeepFlags(uCpuPeep) & UserMan::kPeep_Active, 0u);
    EXPECT_EQ(UserMan::GetPeepSlot(uCpuPeep), 1);
    // Swallowed: the free slot opens no list.
    EXPECT_TRUE(Press(pSetup, "PlayerSlot03"));
    EXPECT_EQ(pSetup->GetPickList(), nullptr);

    // In the match, then back in the front end.
    pState->Apply();
    EXPECT_EQ(pSetup->GetCpuPeepCount(), 1u) << "the match is not over yet";
    pState->Request(kGameState_FrontEnd);
    pState->Apply();
    EXPECT_EQ(pSetup->GetCpuPeepCount(), 0u);
    EXPECT_EQ(UserMan::GetPeepFlags(uCpuPeep) & UserMan::kPeep_Active, 0u);
    EXPECT_EQ(g_MatchTeamData.NumTeams, 2u) << "the same line-up";
    EXPECT_FALSE(pSetup->IsWaitingForMatch());
    EXPECT_TRUE(Press(pSetup, "PlayerSlot03")) << "the set-up answers again";
    EXPECT_NE(pSetup->GetPickList(), nullptr);

    FeClearScreens();
    Gui::Update();
    ReleaseMatchSpec();
}

// The slots draw a team's name in its alliance's team colour (white past
// the four) and a computer team's level as the level map shows it; a level
// the map lacks keeps the slot's own number.
TEST_F(Versus, TheSlotsReadTheTeamColoursAndTheComputerLevelsOfTheGame)
{
    MatchSetupTeamServices services;
    for (uint32_t uAlliance = 0; uAlliance <= TeamColours::kTeamColourCount; ++uAlliance)
    {
        const uint8_t* p = TeamColours::GetColour(uAlliance);
        const Gui::Colour colour = services.AllianceColour(uAlliance);
        EXPECT_EQ(colour, (Gui::Colour{p[3], p[0], p[1], p[2]})) << uAlliance;
    }
    EXPECT_EQ(services.AllianceColour(9), (Gui::Colour{255, 255, 255, 255}));
    const struct
    {
        int32_t nLevel;
        const char* pszText;
    } levels[] = {{0, "1"}, {2, "3"}, {4, "5"}, {5, "5"}, {-1, "-1"}};
    for (const auto& level : levels)
        EXPECT_STREQ(services.AILevelText(level.nLevel).Get(), level.pszText) << level.nLevel;
    // The set-up's computer team plays "Veteran": level 2, shown "3".
    LoadStables();
    AddSchemes("deathmatch", 1);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
    ASSERT_NE(pSetup, nullptr);
    ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kCpuStable + 1, ScreenVsGameSetupHandler::kNotAGamer,
                                           FePickList::kButtonLeft, pSetup);
    FeTeamRecordView view;
    ScreenVsGameSetupHandler::MakeRecordView(0, view);
    EXPECT_TRUE(view.bIsAI);
    EXPECT_EQ(view.nAILevel, 2);
    EXPECT_STREQ(view.name.Get(), "Normals");
}

// The scheme list preselects the last scheme named as the match's; the
// editor's accept makes the saved scheme the match's (an editable copy),
// its delete of the scheme in use falls back to the type's beginner scheme
// and keeps any other; cancel changes nothing.
TEST_F(Versus, TheSchemeListPreselectsTheMatchsSchemeAndTheEditorsEndsAreFollowed)
{
    AddSchemes("deathmatch", 3);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 1));
    auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
    ASSERT_NE(pSetup, nullptr);
    EXPECT_TRUE(Press(pSetup, "Scheme"));
    FePickList* pList = pSetup->GetPickList();
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pList->GetImpl(), nullptr);
    // The create entry, then the three user schemes; "deathmatch1" holds the
    // focus.
    EXPECT_EQ(pList->GetImpl()->GetCount(), 4);
    const int32_t nRow = pList->GetImpl()->GetFocusRowIndex();
    EXPECT_EQ(nRow, 2);
    pList->GetImpl()->Pick(nRow, FePickList::kButtonLeft);
    EXPECT_STREQ(UserMatchParameters::GetScheme().GetName(), "deathmatch1");
    Gui::Update();

    const Scheme saved = SchemeMan::GetScheme(kRoundType_DeathMatch, 2);
    const struct
    {
        int32_t nAction;
        const char* pszBefore;
        const char* pszAfter;
    } cases[] = {{ScreenVsGameSetupHandler::kAction_Cancel, "deathmatch1", "deathmatch1"},
                 {ScreenVsGameSetupHandler::kAction_Accept, "deathmatch1", "deathmatch2"},
                 {ScreenVsGameSetupHandler::kAction_Delete, "deathmatch2", "deathmatch2"}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(UserMatchParameters::GetScheme().GetName(), c.pszBefore) << c.nAction;
        ScreenVsGameSetupHandler::SchemeEditScreenClosed(saved, c.nAction, pSetup);
        EXPECT_STREQ(UserMatchParameters::GetScheme().GetName(), c.pszAfter) << c.nAction;
    }
    EXPECT_TRUE(UserMatchParameters::GetScheme().IsEditable()) << "a working copy";
    // The scheme in use deleted: the beginner scheme (none listed here: the
    // empty scheme) takes its place.
    SchemeMan::RemoveUserSchemes(kOwner);
    ScreenVsGameSetupHandler::SchemeEditScreenClosed(saved, ScreenVsGameSetupHandler::kAction_Delete, pSetup);
    EXPECT_STRNE(UserMatchParameters::GetScheme().GetName(), "deathmatch2");
    AssertCatcher asserts;
    ScreenVsGameSetupHandler::SchemeEditScreenClosed(saved, 7, pSetup);
    EXPECT_TRUE(asserts.Saw("an unhandled ScreenSchemeHandler::eAction"));
}


// Guests play on a profile's pad: the second guest's grubs play as
// "<name> 2" (a name of 15 characters too) and get their exact names back
// on the first focus after the match; with every local player taken no
// guest joins.
TEST_F(Versus, GuestsPlayUnderTheirNumberAndGetTheirExactNamesBack)
{
    PrepareMatchSpec();
    AddSchemes("deathmatch", 1);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_FrontEnd);
    pState->Apply();
    auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
    ASSERT_NE(pSetup, nullptr);
    XPlatform::Handle<XPlatform::GamerImpl> host(new XPlatform::GamerImpl(nullptr, 0x4321, "Ann", {}));
    ASSERT_NE(UserMan::AddPeepWithGamer(host), UserMan::kInvalidPeep);
    UserMatchParameters::AddGamerTeam(XPlatform::Gamer(host.Get()), Team("Hosts", 0, false));
    for (int i = 0; i < 2; ++i)
        ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kGuestOfSlot + 0,
                                               ScreenVsGameSetupHandler::kNotAGamer, FePickList::kButtonLeft, pSetup);
    ASSERT_EQ(g_MatchTeamData.NumTeams, 3u);
    EXPECT_STREQ(g_MatchTeamData.Teams[1].GetName(), "Guest 1");
    EXPECT_STREQ(g_MatchTeamData.Teams[2].GetName(), "Guest 2");
    EXPECT_TRUE(UserMatchParameters::IsSlotGuest(2));
    EXPECT_EQ(UserMatchParameters::GetSlotGuestPeep(2), pSetup->GetGuestPeep(1));
    // The guests' own grubs, one with a name of 15 characters.
    const char* const apszNames[] = {"Fifteen-Letters", "Bo"};
    for (uint32_t s = 1; s < 3; ++s)
    {
        UserTeamData team = *UserMatchParameters::GetTeamData(s);
        team.SetColourIndex(static_cast<uint8_t>(s));
        team.SetNumGrubs(0);
        for (const char* pszName : apszNames)
        {
            UserMatchGrub grub;
            grub.SetName(pszName);
            grub.SetClass("Soldier");
            team.AddGrub(grub);
        }
        UserMatchParameters::SetTeamData(s, team);
    }
    ASSERT_TRUE(pSetup->StartMatch());
    EXPECT_STREQ(UserMatchParameters::GetSlotGrub(2, 0)->GetName(), "Fifteen-Letters 2");
    EXPECT_STREQ(UserMatchParameters::GetSlotGrub(2, 1)->GetName(), "Bo 2");
    EXPECT_STREQ(UserMatchParameters::GetSlotGrub(1, 1)->GetName(), "Bo 1");
    pState->Apply();
    pState->Request(kGameState_FrontEnd);
    pState->Apply();
    Gui::ItemEventImpl focus(Gui::kGuiEvent_FocusGained, pSetup->GetScreen().Get());
    pSetup->GetScreen()->HandleEvent(&focus);
    for (uint32_t s = 1; s < 3; ++s)
        for (uint32_t g = 0; g < 2; ++g)
            EXPECT_STREQ(UserMatchParameters::GetSlotGrub(s, g)->GetName(), apszNames[g]) << s << g;

    // Every local player taken: no guest entry is added.
    UserMatchParameters::RemoveSlot(2);
    while (UserMan::AddPeep() != UserMan::kInvalidPeep)
    {
    }
    ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kGuestOfSlot + 0,
                                           ScreenVsGameSetupHandler::kNotAGamer, FePickList::kButtonLeft, pSetup);
    EXPECT_EQ(g_MatchTeamData.NumTeams, 2u);
    FeClearScreens();
    Gui::Update();
    ReleaseMatchSpec();
}

// Who opens the card and in which game decides what it offers: the set-up
// every option of the team (the computer's level for a computer team, a
// team change for a person's, none in classic games), the mission screen
// only the team change; classic games freeze the grub cards. A team of
// three shows three cards. The alliance button steps through the sides of
// the game: two in forts, four elsewhere. The online openers are not built
// yet and leave the card empty.
TEST_F(Versus, ThePlayerCardOffersWhatItsOpenerAndTheGameAllow)
{
    enum Opener
    {
        kVersus,
        kCampaign,
        kOnline
    };
    struct Case
    {
        const char* pszWhat;
        Opener opener;
        uint32_t uType;
        bool bComputer;
        std::vector<std::string> options;
        bool bCardsEnabled;
        std::vector<uint32_t> alliancesStepped; // from alliance 1
    };
    const Case cases[] = {
        {"versus, a person's team", kVersus, kRoundType_DeathMatch, false,
         {"TeamAlliance", "SetGrubs", "ReplaceTeam", "RemovePlayer"}, true, {2, 3, 0, 1}},
        {"versus, a computer team", kVersus, kRoundType_DeathMatch, true,
         {"TeamAlliance", "SetGrubs", "CPUSkill", "RemovePlayer"}, true, {2, 3, 0, 1}},
        {"versus forts", kVersus, kRoundType_Forts, false,
         {"TeamAlliance", "SetGrubs", "ReplaceTeam", "RemovePlayer"}, true, {0, 1, 0, 1}},
        {"versus classic, a person's team", kVersus, kRoundType_Classic, false,
         {"TeamAlliance", "SetGrubs", "RemovePlayer"}, false, {2, 3, 0, 1}},
        {"versus classic, a computer team", kVersus, kRoundType_Classic, true,
         {"TeamAlliance", "SetGrubs", "CPUSkill", "RemovePlayer"}, false, {2, 3, 0, 1}},
        {"campaign", kCampaign, kRoundType_DeathMatch, false, {"ReplaceTeam"}, true, {}},
        {"campaign classic", kCampaign, kRoundType_Classic, false, {}, false, {}},
        {"online, own team", kOnline, kRoundType_DeathMatch, false, {"TeamAlliance", "SetGrubs", "ReplaceTeam"}, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        UserMatchParameters::ClearTeams();
        UserMatchParameters::SetRoundType(c.uType);
        if (c.bComputer)
            UserMatchParameters::AddAITeam(TeamOfThree("Bots", 1, true), "Cadet", UserDataToken::kNone, 0);
        else
            UserMatchParameters::AddTeam(TeamOfThree("People", 1, false));
        g_MatchTeamData.Teams[0].SetColourIndex(1);
        auto* pCard = Open<ScreenVersusPlayerCardHandler>(c.opener == kCampaign ? "ScreenPlayerCampaignCard"
                                                                                 : "ScreenVersusPlayerCard");
        ASSERT_NE(pCard, nullptr);
        if (c.opener == kOnline)
            pCard->SetupOnline(0, true, false, true, false);
        else
            pCard->Setup(0, c.bComputer, c.opener == kCampaign, true);
        const std::vector<const char*> offered = pCard->OfferedOptions();
        EXPECT_EQ(std::vector<std::string>(offered.begin(), offered.end()), c.options);
        const Gui::GridItem& screen = pCard->GetScreen();
        for (const char* pszOption : ScreenVersusPlayerCardHandler::c_apszOptions)
        {
            const bool bOffered = std::find(c.options.begin(), c.options.end(), pszOption) != c.options.end();
            EXPECT_EQ((screen.FindItem(pszOption)->GetFlags() & 0x1u) != 0, bOffered) << pszOption;
        }
        if (c.opener == kOnline)
        {
            EXPECT_EQ(pCard->GetSlot(), 0u);
            FeClearScreens();
            Gui::Update();
            continue;
        }
        for (uint32_t g = 0; g < 4; ++g)
        {
            const std::string card = "PlayerCardGrub0" + std::to_string(g + 1);
            const uint32_t uFlags = screen.FindItem(card.c_str())->GetFlags();
            EXPECT_EQ((uFlags & 0x1u) != 0, g < 3) << card;
            if (g < 3)
            {
                EXPECT_EQ((uFlags & 0x2u) != 0, c.bCardsEnabled) << card;
            }
        }
        if (c.bComputer)
        {
            EXPECT_EQ(Gui::Cast<FeMultiStateButton>(screen.FindItem("CPUSkill").Get())->GetEntry(), 1u) << "Cadet";
        }
        auto* pAlliance = Gui::Cast<FeMultiStateButton>(screen.FindItem("TeamAlliance").Get());
        EXPECT_EQ(pAlliance->GetEntry(), 1u);
        std::vector<uint32_t> stepped;
        for (size_t i = 0; i < c.alliancesStepped.size(); ++i)
        {
            pAlliance->OnClick(0);
            stepped.push_back(pAlliance->GetEntry());
        }
        EXPECT_EQ(stepped, c.alliancesStepped);
        FeClearScreens();
        Gui::Update();
    }
}

// The card of a used slot opens for the slot's own player and works on a
// copy: only Back writes the alliance, the computer's level and the number
// of grubs into the line-up. Removing another signed-in player's team also
// signs that player out; removing the owner's own team removes only the
// team.
TEST_F(Versus, ThePlayerCardsBackWritesItsChoicesAndRemovalSignsOutOnlyOthers)
{
    AddSchemes("deathmatch", 1);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    XPlatform::Handle<XPlatform::GamerImpl> owner(new XPlatform::GamerImpl(nullptr, 0x1111, "Ann", {}));
    XPlatform::Handle<XPlatform::GamerImpl> other(new XPlatform::GamerImpl(nullptr, 0x2222, "Bea", {}));
    const uint32_t uOwnerPeep = UserMan::AddPeepWithGamer(owner);
    const uint32_t uOtherPeep = UserMan::AddPeepWithGamer(other);
    // GUI users are handed out in turn: the owner is whichever his peep got.
    const int32_t nOwner = UserMan::GetGuiUser(uOwnerPeep);
    ASSERT_GE(nOwner, 0);
    ASSERT_NE(UserMan::GetGuiUser(uOtherPeep), nOwner);
    // The set-up is entered by its owner from the game mode screen.
    ASSERT_NE(Open<ScreenVsGameModeHandler>("ScreenVsGameMode"), nullptr);
    auto* pSetup =
        dynamic_cast<ScreenVsGameSetupHandler*>(FeGotoScreen(Gui::Hash("ScreenVersusDeathMatch"), 0.0f, static_cast<uint32_t>(nOwner)));
    ASSERT_NE(pSetup, nullptr);
    Finish();
    ASSERT_EQ(pSetup->GetGuiUser(), nOwner);
    UserMatchParameters::ClearTeams();
    UserMatchParameters::AddGamerTeam(XPlatform::Gamer(owner.Get()), TeamOfThree("Anns", 0, false));
    UserMatchParameters::AddGamerTeam(XPlatform::Gamer(other.Get()), TeamOfThree("Beas", 1, false));
    UserMatchParameters::AddAITeam(TeamOfThree("Bots", 2, true), ScreenVsGameSetupHandler::kDefaultCharacter,
                                   UserDataToken::kNone, 0);
    pSetup->RefreshSlots();

    // A card already on top gives no handler back: the set-up sets nothing
    // up on it and keeps answering its owner.
    ASSERT_NE(FeGotoScreen(Gui::Hash("ScreenVersusPlayerCard"), 0.0f, static_cast<uint32_t>(nOwner)), nullptr);
    Finish();
    EXPECT_TRUE(Press(pSetup, "PlayerSlot03"));
    EXPECT_EQ(pSetup->GetPlayerCard(), nullptr);
    EXPECT_EQ(pSetup->GetScreen()->GetUserMask(), 1u << nOwner);
    FePopScreen(0.0f, static_cast<uint32_t>(nOwner));
    Finish();

    // The computer's card: alliance 2 → 3, level Veteran → Marksman, grubs
    // 3 → 4 → 1 (the count is taken when its button is pressed).
    EXPECT_TRUE(Press(pSetup, "PlayerSlot03"));
    ScreenVersusPlayerCardHandler* pCard = pSetup->GetPlayerCard();
    ASSERT_NE(pCard, nullptr);
    Finish();
    EXPECT_EQ(pCard->GetGuiUser(), nOwner);
    const Gui::GridItem& card = pCard->GetScreen();
    for (const char* pszButton : {"TeamAlliance", "CPUSkill", "SetGrubs", "SetGrubs"})
        Gui::Cast<FeMultiStateButton>(card.FindItem(pszButton).Get())->OnClick(static_cast<uint32_t>(nOwner));
    EXPECT_EQ(pCard->GetTeam().GetNumGrubs(), 1u);
    EXPECT_EQ(g_MatchTeamData.Teams[2].GetColourIndex(), 2u) << "nothing is written before Back";
    EXPECT_EQ(g_MatchTeamData.Teams[2].GetNumGrubs(), 3u);
    Gui::ItemEventImpl back(30, card.Get());
    EXPECT_TRUE(card->HandleEvent(&back));
    EXPECT_EQ(pSetup->GetPlayerCard(), nullptr) << "the set-up heard the close";
    Finish();
    EXPECT_EQ(g_MatchTeamData.Teams[2].GetColourIndex(), 3u);
    EXPECT_STREQ(g_MatchTeamData.Teams[2].GetAICharacter(), "Marksman");
    EXPECT_EQ(g_MatchTeamData.Teams[2].GetNumGrubs(), 1u);
    EXPECT_STREQ(g_MatchTeamData.Teams[2].GetName(), "Bots");

    // The other player's card is his own; his removal signs him out.
    struct Removal
    {
        const char* pszSlot;
        int32_t nCardUser;
        uint32_t uPeep;
        bool bPeepStays;
        uint32_t uTeamsLeft;
    };
    const Removal removals[] = {{"PlayerSlot02", UserMan::GetGuiUser(uOtherPeep), uOtherPeep, false, 2},
                                {"PlayerSlot01", nOwner, uOwnerPeep, true, 1}};
    for (const Removal& r : removals)
    {
        SCOPED_TRACE(r.pszSlot);
        EXPECT_TRUE(Press(pSetup, r.pszSlot));
        pCard = pSetup->GetPlayerCard();
        ASSERT_NE(pCard, nullptr);
        Finish();
        EXPECT_EQ(pCard->GetGuiUser(), r.nCardUser);
        EXPECT_TRUE(Press(pCard, "RemovePlayer"));
        EXPECT_EQ(pSetup->GetPlayerCard(), nullptr);
        Finish();
        EXPECT_EQ(g_MatchTeamData.NumTeams, r.uTeamsLeft);
        EXPECT_EQ((UserMan::GetPeepFlags(r.uPeep) & UserMan::kPeep_Active) != 0, r.bPeepStays);
    }
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetName(), "Bots");
    FeClearScreens();
    Gui::Update();
}

// A guest's look is drawn from the look groups before his first match and
// kept for the matches after: a look changed between two matches (as the
// player sees it after the first) is the look of the second. A guest who
// joins later gets his own draw before his own first match.
TEST_F(Versus, AGuestsLookIsDrawnBeforeHisFirstMatchAndKeptForTheNext)
{
    PrepareMatchSpec();
    for (const char* pszFile : {"GrubAttachments.txt", "GraveStones.txt", "VictoryDances.txt", "Speech.txt"})
    {
        std::ifstream in(std::string(QOR_CONTENT_GROUPS) + "/" + pszFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszFile);
        ASSERT_NE(pRoot, nullptr) << pszFile;
        ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
        pRoot->Release();
    }
    AddSchemes("deathmatch", 1);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_FrontEnd);
    pState->Apply();
    auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
    ASSERT_NE(pSetup, nullptr);
    XPlatform::Handle<XPlatform::GamerImpl> host(new XPlatform::GamerImpl(nullptr, 0x4321, "Ann", {}));
    ASSERT_NE(UserMan::AddPeepWithGamer(host), UserMan::kInvalidPeep);
    UserMatchParameters::AddGamerTeam(XPlatform::Gamer(host.Get()), TeamOfThree("Hosts", 0, false));
    // A guest's team with a look of names no group holds.
    const auto addGuest = [&](uint8_t uColour) {
        ScreenVsGameSetupHandler::OnSlotPicked(ScreenVsGameSetupHandler::kGuestOfSlot + 0,
                                               ScreenVsGameSetupHandler::kNotAGamer, FePickList::kButtonLeft, pSetup);
        const uint32_t uSlot = g_MatchTeamData.NumTeams - 1;
        UserTeamData team = *UserMatchParameters::GetTeamData(uSlot);
        team.SetColourIndex(uColour);
        UserMatchGrub grub;
        grub.SetName("Bo");
        grub.SetClass("Soldier");
        team.AddGrub(grub);
        UserTeamAppearance look = team.GetAppearance();
        look.m_GravestoneGID = "NoStone";
        look.m_VictoryDanceAnimGID = "NoDance";
        look.m_SpeechBankGID = "NoVoice";
        team.SetAppearance(look);
        UserMatchParameters::SetTeamData(uSlot, team);
    };
    const auto look = [](uint32_t uSlot) { return UserMatchParameters::GetTeamData(uSlot)->GetAppearance(); };
    const auto playMatch = [&] {
        ASSERT_TRUE(pSetup->StartMatch());
        pState->Apply();
        pState->Request(kGameState_FrontEnd);
        pState->Apply();
        Gui::ItemEventImpl focus(Gui::kGuiEvent_FocusGained, pSetup->GetScreen().Get());
        pSetup->GetScreen()->HandleEvent(&focus);
        // The game flow takes the match spec down at the match's end.
        MatchSpec::ResetForTests();
    };
    addGuest(1);
    ASSERT_EQ(g_MatchTeamData.NumTeams, 2u);
    playMatch();
    const UserTeamAppearance drawn = look(1);
    for (const XString* pName : {&drawn.m_GravestoneGID, &drawn.m_VictoryDanceAnimGID, &drawn.m_SpeechBankGID})
        EXPECT_NE(std::string(*pName).rfind("No", 0), 0u) << "drawn from the groups: " << *pName;

    // The look as the guest has it now (any change shows whether a second
    // draw is made), and a second guest with his own first match ahead.
    UserTeamData first = *UserMatchParameters::GetTeamData(1);
    UserTeamAppearance kept = first.GetAppearance();
    kept.m_GravestoneGID = "KeptStone";
    kept.m_VictoryDanceAnimGID = "KeptDance";
    kept.m_SpeechBankGID = "KeptVoice";
    first.SetAppearance(kept);
    UserMatchParameters::SetTeamData(1, first);
    addGuest(2);
    ASSERT_EQ(g_MatchTeamData.NumTeams, 3u);
    playMatch();
    EXPECT_STREQ(look(1).m_GravestoneGID, "KeptStone");
    EXPECT_STREQ(look(1).m_VictoryDanceAnimGID, "KeptDance");
    EXPECT_STREQ(look(1).m_SpeechBankGID, "KeptVoice");
    EXPECT_STRNE(look(2).m_GravestoneGID, "NoStone") << "the new guest's own draw";
    EXPECT_STRNE(look(2).m_SpeechBankGID, "NoVoice");
    FeClearScreens();
    Gui::Update();
    ReleaseMatchSpec();
}

// Another machine's team on the card of the session's master, in a session
// of the test's own (this machine's gamer 10 and the far gamer 500, the
// test playing the platform's target): "Kick" asks first, and the kick
// goes out (through this machine's gamer) only when the question is
// answered with its first button; the second button, a back out of the
// question and the card's own focus send nothing.
TEST_F(Versus, TheCardsKickGoesOutOnlyOnTheQuestionsFirstButton)
{
    PlatformTest::RecordedPortal platform;
    ASSERT_TRUE(platform.Insert(10, 1, "Ten"));
    platform.matron->Pump();
    platform.Sent();
    XPlatform::Handle<XPlatform::MatchImpl> match(new XPlatform::MatchImpl(0xABC));
    match->SetTargetMatchData(platform.Page("TargetConfabData"));
    XPlatform::Handle<XPlatform::ConfabImpl> confab(new XPlatform::ConfabImpl);
    confab->Setup(platform.portal.Get(), match);
    confab->Open();
    platform.matron->Pump();
    platform.Next();
    XPlatform::Handle<XPlatform::DataPageImpl> ack = platform.Page("ConfabOpenAck");
    ack->MustSetUint32("Result", XPlatform::kResult_Running);
    ack->MustSetUint64("DeviceCode", 77);
    ack->MustSetBool("Master", true);
    ASSERT_TRUE(platform.Deliver(ack));
    platform.matron->Pump();
    ASSERT_EQ(confab->GetResult(), XPlatform::kResult_Running);
    for (const auto& [uCode, uDevice, pszName] :
         {std::tuple<uint64_t, uint64_t, const char*>{10, 77, "Ten"}, {500, 5, "Far"}})
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Page("ConfabInsertRival");
        page->MustSetUint64("RivalCode", uCode);
        page->MustSetUint64("DeviceCode", uDevice);
        page->MustSetText("RivalName", pszName);
        ASSERT_TRUE(platform.Deliver(page));
    }
    platform.matron->Pump();
    Platform::Internal::S().confab = XPlatform::Confab(confab.Get());
    const XPlatform::Rival far = Platform::GetConfab().FindRival(500);
    ASSERT_TRUE(far.IsValid());
    ASSERT_TRUE(Platform::GetConfab().FindRival(10).GetGamer().IsValid()) << "this machine's gamer";
    // The kicks sent to the target since the last look, as "kicked<kicker".
    const auto kicks = [&] {
        platform.matron->Pump();
        std::string sent;
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
            if (page->GetFormCode() == XPlatform::HashName("ConfabRivalKickReq"))
                sent += std::to_string(page->MustGetUint64("RivalKick")) + "<" +
                        std::to_string(page->MustGetUint64("RivalKicker")) + ";";
        return sent;
    };

    UserTeamData team = TeamOfThree("Fars", 1, false);
    team.SetRival(far);
    ASSERT_TRUE(UserMatchParameters::AddTeam(team));
    auto* pCard = Open<ScreenVersusPlayerCardHandler>("ScreenVersusPlayerCard");
    ASSERT_NE(pCard, nullptr);
    pCard->SetupOnline(0, false, true, false, false);
    ASSERT_EQ(pCard->GetRival().GetCode(), 500u);
    const Gui::GridItem& card = pCard->GetScreen();
    const auto pump = [&] {
        for (int i = 0; i < 3; ++i)
        {
            Gui::ItemEventImpl pumped(Gui::kGuiEvent_Pump, card.Get());
            card->HandleEvent(&pumped);
        }
    };
    // An answer to the question: a button of the dialog, or back (null).
    const auto answer = [&](const char* pszButton) {
        ASSERT_TRUE(pCard->GetDialog().IsActive());
        const Gui::GridItem dialog(pCard->GetDialog().GetItem());
        if (pszButton)
        {
            Gui::ItemEventImpl pressed(29, dialog.FindItem(pszButton).Get());
            dialog->HandleEvent(&pressed);
        }
        else
        {
            Gui::UserEventImpl back(30, dialog.Get(), 0);
            dialog->HandleEvent(&back);
        }
        Finish();
        pump();
    };
    // The card's focus, and the kick button's, ask nothing and send nothing.
    for (const Gui::BaseItem& item : {Gui::BaseItem(card), card.FindItem("KickPlayer")})
    {
        Gui::ItemEventImpl focus(Gui::kGuiEvent_FocusGained, item.Get());
        card->HandleEvent(&focus);
    }
    pump();
    EXPECT_FALSE(pCard->GetDialog().IsActive());
    EXPECT_EQ(kicks(), "");
    for (const char* pszNo : {"ButtonB", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(pszNo ? pszNo : "back");
        EXPECT_TRUE(Press(pCard, "KickPlayer"));
        pump();
        answer(pszNo);
        EXPECT_FALSE(pCard->GetDialog().IsActive());
        EXPECT_EQ(kicks(), "");
        EXPECT_EQ(FeGetScreenHandler(0), pCard) << "the card stays";
    }
    EXPECT_TRUE(Press(pCard, "KickPlayer"));
    pump();
    answer("ButtonA");
    EXPECT_EQ(kicks(), "500<10;");
    Finish();
    EXPECT_EQ(kicks(), "") << "one kick";

    FeClearScreens();
    Gui::Update();
    Platform::Internal::S().confab = XPlatform::Confab();
    confab->Kill();
    platform.PumpUntil([&] {
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
            if (page->GetFormCode() == XPlatform::HashName("ConfabKillReq"))
                platform.Answer("ConfabKillAck", XPlatform::kResult_Success);
        return confab->IsEnded();
    });
}

// Profiles signed in on the portal without a player at this machine: a
// pick gives the profile a player and loads its save, and its team joins
// only once the save manager is idle again; a second pick waits behind the
// first and loads after it, so the teams come in the order picked. With
// every player slot taken a pick adds nobody and loads nothing.
TEST_F(Versus, PickedProfilesJoinOnceTheirSavesAreLoadedInTheOrderPicked)
{
    // First: its "scripts:" root is then replaced by the save data's.
    PlatformTest::RecordedPortal platform;
    TempDir dir;
    {
        std::ifstream in(QOR_INIT_SAVE, std::ios::binary);
        dir.Write("InitSave.txt", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    ScriptsRoot root{dir.Path().string()};
    SaveGame::StartUp();
    ProgressTracking::Initialise();
    const struct
    {
        uint64_t uCode;
        uint64_t uLogin;
        const char* pszName;
    } profiles[] = {{20, 1, "Bea"}, {30, 2, "Cy"}};
    for (const auto& profile : profiles)
        ASSERT_TRUE(platform.Insert(profile.uCode, profile.uLogin, profile.pszName));
    platform.matron->Pump();
    platform.Sent();
    ASSERT_EQ(platform.portal->GetGamers().size(), 2u);
    Platform::Internal::S().portal = XPlatform::Portal(platform.portal.Get());
    SaveGameMan* pSaves = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
    ASSERT_NE(pSaves, nullptr);
    pSaves->AddRef();
    ASSERT_TRUE(pSaves->IsIdle());

    AddSchemes("deathmatch", 1);
    UserMatchParameters::SetRoundType(kRoundType_DeathMatch);
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    auto* pSetup = Open<ScreenVsGameSetupHandler>("ScreenVersusDeathMatch");
    ASSERT_NE(pSetup, nullptr);
    const Gui::GridItem screen(pSetup->GetScreen());
    const auto pump = [&] {
        Gui::ItemEventImpl pumped(Gui::kGuiEvent_Pump, screen.Get());
        screen->HandleEvent(&pumped);
    };
    const auto pick = [&](uint64_t uCode) {
        ScreenVsGameSetupHandler::OnSlotPicked(static_cast<uint32_t>(uCode), static_cast<uint32_t>(uCode >> 32),
                                               FePickList::kButtonLeft, pSetup);
    };
    const auto peepOf = [&](size_t uProfile) {
        return UserMan::FindPeepByGamer(platform.portal->GetGamers()[uProfile]);
    };
    // The save manager runs until it is idle (no storage here: each load
    // ends at once, the save then made from the initial data).
    const auto loadSaves = [&] {
        for (int i = 0; i < 50 && !pSaves->IsIdle(); ++i)
            pSaves->LogicalUpdate(33);
        ASSERT_TRUE(pSaves->IsIdle());
    };

    pick(20);
    pick(30);
    ASSERT_LT(peepOf(0), UserMan::kMaxPeeps) << "the first profile has his player";
    EXPECT_GE(peepOf(1), UserMan::kMaxPeeps) << "the second waits for the first's load";
    EXPECT_FALSE(pSaves->IsIdle()) << "the first profile's save is loading";
    for (int i = 0; i < 3; ++i)
        pump();
    EXPECT_EQ(g_MatchTeamData.NumTeams, 0u) << "no team while the save loads";
    loadSaves();
    pump();
    ASSERT_EQ(g_MatchTeamData.NumTeams, 1u);
    EXPECT_EQ(UserMatchParameters::GetSlotGamer(0).GetCode(), 20u);
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetName(), "Bea") << "his stable, named after him";
    ASSERT_LT(peepOf(1), UserMan::kMaxPeeps) << "the second profile's load began";
    EXPECT_FALSE(pSaves->IsIdle());
    pump();
    EXPECT_EQ(g_MatchTeamData.NumTeams, 1u);
    loadSaves();
    pump();
    ASSERT_EQ(g_MatchTeamData.NumTeams, 2u);
    EXPECT_EQ(UserMatchParameters::GetSlotGamer(1).GetCode(), 30u);
    EXPECT_STREQ(g_MatchTeamData.Teams[1].GetName(), "Cy");
    // The set-up answers again: the free slot opens the add list.
    EXPECT_TRUE(Press(pSetup, "PlayerSlot03"));
    ASSERT_NE(pSetup->GetPickList(), nullptr);
    ASSERT_NE(pSetup->GetPickList()->GetImpl(), nullptr);
    pSetup->GetPickList()->GetImpl()->Pick(0, FePickList::kButtonCancel);
    Finish();

    // The second profile leaves his slot and his player; with every
    // player slot taken his pick is refused and nothing loads.
    const uint32_t uSecond = peepOf(1);
    UserMatchParameters::RemoveSlot(1);
    UserMan::RemovePeep(uSecond);
    std::vector<uint32_t> taken;
    for (uint32_t uPeep = UserMan::AddPeep(); uPeep != UserMan::kInvalidPeep; uPeep = UserMan::AddPeep())
        taken.push_back(uPeep);
    pick(30);
    EXPECT_TRUE(pSaves->IsIdle()) << "no load";
    pump();
    EXPECT_EQ(g_MatchTeamData.NumTeams, 1u);
    EXPECT_GE(peepOf(1), UserMan::kMaxPeeps);
    EXPECT_TRUE(Press(pSetup, "PlayerSlot02")) << "nothing waits: the list opens";
    ASSERT_NE(pSetup->GetPickList(), nullptr);
    ASSERT_NE(pSetup->GetPickList()->GetImpl(), nullptr);
    pSetup->GetPickList()->GetImpl()->Pick(0, FePickList::kButtonCancel);
    Finish();
    for (uint32_t uPeep : taken)
        UserMan::RemovePeep(uPeep);

    FeClearScreens();
    Gui::Update();
    loadSaves();
    pSaves->Release();
    Platform::Internal::S().portal = XPlatform::Portal();
    ProgressTracking::Shutdown();
    SaveGame::ShutDown();
}
