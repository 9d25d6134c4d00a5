// The round's debriefings over a layout of the test's own: the life of the
// tally and plain screens through their signals, the tallies and pages, the
// panes and their headers, the podium's order, trophies and poses, the
// titles, the medal and its times, the puzzle and campaign results with
// "Retry", the network close and the gamer details page.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "HudTestSupport.h"
#include "game/code/main/src/grubs/Gui/GuiTestSupport.h"
#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiRecordFields.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/InGame/RoundEndItems.h"
#include "grubs/InGame/RoundEndScreen.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/PropertyInput.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "xbase/Win32Timer.h"
#include "xbase/XUnit.h"

namespace
{
using namespace RoundEndItems;

// A name's place here is its channel number: "Next" is 0 and "Select" is 7. The screens get these
// numbers through ReFindChannel and Click sends them, so both sides agree without the real input
// tables.
const char* const Rec_apszChannels[] = {"Next",         "Prior",        "NavigatePageUp", "NavigatePageDown",
                                      "NavigateUp",   "NavigateLeft", "NavigateRight",  "Select"};
// The loop's bound of 8 is the length of Rec_apszChannels and has to grow with it. A name not
// listed gives -1.
int32_t ReFindChannel(const char* pszChannel)
{
    for (int32_t i = 0; i < 8; ++i)
        if (std::strcmp(Rec_apszChannels[i], pszChannel) == 0)
            return i;
    return -1;
}

// The language texts: each names its key's last part and its tags.
const std::vector<std::pair<const char*, const char*>> Rec_Texts = {
    {"Gui.EndOfRound.Title", "RoundTitle"},
    {"Gui.EndOfMatch.Title", "MatchTitle"},
    {"Gui.EndOfRound.Draw", "Draw"},
    {"Gui.EndOfRound.VictoryRound", "VictoryRound #TALLY_VICTOR#"},
    {"Gui.EndOfRound.VictoryMatch", "VictoryMatch #TALLY_VICTOR#"},
    {"Gui.EndOfRound.DefeatRound", "DefeatRound #TALLY_VICTOR#"},
    {"Gui.EndOfRound.DefeatMatch", "DefeatMatch #TALLY_VICTOR#"},
    {"Gui.EndOfRound.VictoryPuzzle", "VictoryPuzzle #TALLY_VICTOR#"},
    {"Gui.EndOfRound.FailPuzzle", "FailPuzzle"},
    {"Gui.EndOfRound.VictoryCampaign", "VictoryCampaign #TALLY_VICTOR#"},
    {"Gui.EndOfRound.FailCampaign", "FailCampaign"},
    {"Gui.EndOfRound.Overall.Nothing", "Nothing"},
    {"Gui.EndOfRound.TeamGrub.Nothing", "TeamNothing #TALLY_TEAM#"},
    {"Gui.EndOfRound.Overall.MostKills", "MostKills"},
    {"Gui.EndOfRound.Overall.MostTeamKills", "MostTeamKills"},
    {"Gui.EndOfRound.Overall.MostDamage", "MostDamage"},
    // Kind 3, "MostFriendlyFire", has no text.
    {"Gui.EndOfRound.Overall.MostGrubsDrowned", "MostGrubsDrowned"},
    {"Gui.EndOfRound.Overall.DamageTaken", "DamageTaken"},
    {"Gui.EndOfRound.Overall.WaterDamageTaken", "WaterDamageTaken"},
    {"Gui.EndOfRound.Overall.PoisonDamageTaken", "PoisonDamageTaken"},
    {"Gui.EndOfRound.Overall.FireDamageTaken", "FireDamageTaken"},
    {"Gui.EndOfRound.Overall.AnimalsUsed", "AnimalsUsed"},
    {"Gui.EndOfRound.TeamGrub.MostKills", "GrubKills #TALLY_GRUB# #TALLY_VALUE#"},
    {"Gui.EndOfRound.TeamGrub.MostDamage", "GrubDamage #TALLY_GRUB# #TALLY_VALUE#"},
    {"Gui.EndOfMatch.GoldMedal", "GoldMedal"},
    {"Gui.EndOfMatch.SilverMedal", "SilverMedal"},
    {"Gui.EndOfMatch.BronzeMedal", "BronzeMedal"},
    {"Gui.EndOfMatch.NoMedal", "NoMedal"},
    {"Gui.EndOfMatch.WorseTime", "WorseTime #time#"},
    {"Gui.MyGrubs.Currency", "Currency"},
    {"Gui.MyGrubs.CreditsRecvd", "Credits #credits#"},
    {"Gui.Alliance1", "Reds"},
    {"Gui.Alliance2", "Blues"},
    {"Tab.C", "C"},
    {"Tab.R", "R"},
    {"Tab.L", "L"},
};

// The tally manager as the tests want it: a category is answered when a case has put it in a map,
// and is otherwise refused with the output left alone.
class ReFakeTally : public TallyManHooks
{
public:
    bool ReadyForExtract() override { return m_bReady; }
    bool ExtractTeamCategory(uint32_t uCategory, int32_t aSums[4]) override
    {
        const auto it = m_Sums.find(uCategory);
        if (it == m_Sums.end())
            return false;
        for (int i = 0; i < 4; ++i)
            aSums[i] = it->second[size_t(i)];
        return true;
    }
    bool ExtractGrubCategory(uint32_t uTeam, uint32_t uCategory, GrubCategory* pOut) override
    {
        const auto it = m_Grubs.find({uTeam, uCategory});
        if (it == m_Grubs.end())
            return false;
        *pOut = it->second;
        return true;
    }
    bool m_bReady = true;
    // From category to its four sums. {2, {40, 40, 0, 0}} makes teams 0 and 1 tie at 40 in
    // category 2.
    std::map<uint32_t, std::array<int32_t, 4>> m_Sums;
    // Keyed by team, then category. In an entry such as {7, 1, 1} the first number is the value
    // the line prints and the last is the grub's position in its team.
    std::map<std::pair<uint32_t, uint32_t>, GrubCategory> m_Grubs;
};

// Stands in for what the screens ask of the sound, portal, player and mission side. A test sets
// the answers in the fields and reads back the sounds and the sent requests.
class ReFakeServices : public RoundEndServices
{
public:
    void PlaySound(const char* pszEvent) override { m_Sounds.push_back(pszEvent); }
    uint32_t GetGuiUser() override { return 0; }
    bool IsPortalRunning() override { return m_bPortal; }
    bool IsRankedGame() override { return m_bRanked; }
    // A slot without an entry answers false and leaves both outputs untouched. In the map's pair
    // the status comes first, the player's code second.
    bool GetSlotLogin(uint32_t uSlot, uint32_t* puStatus, uint64_t* puCode) override
    {
        const auto it = m_Logins.find(uSlot);
        if (it == m_Logins.end())
            return false;
        *puStatus = it->second.first;
        *puCode = it->second.second;
        return true;
    }
    bool GetSlotGamer(uint32_t uSlot, uint64_t* puCode) override
    {
        const auto it = m_Gamers.find(uSlot);
        if (it == m_Gamers.end())
            return false;
        *puCode = it->second;
        return true;
    }
    // A requester of 0 means that the GUI user has no code: the output is still written, but the
    // answer is false.
    bool GetGuiUserGamer(uint32_t, uint64_t* puCode) override
    {
        *puCode = m_uRequester;
        return m_uRequester != 0;
    }
    // Milliseconds from the slowest medal to the fastest: up to 80000 is gold, from there up to
    // 100000 silver, up to 120000 bronze. The rows of the medal test stand on these limits.
    bool GetMedalTimes(const char*, const char*, uint32_t auTimes[3]) override
    {
        auTimes[0] = 120000, auTimes[1] = 100000, auTimes[2] = 80000;
        return true;
    }
    uint32_t GetBestTime(uint32_t, const char*) override { return m_uBest; }
    bool IsMissionPassed(const BaseBriefLogic&) override { return m_bPassed; }
    void SendGamerDetails(uint64_t uRequester, uint64_t uTarget) override { m_Sent.push_back({uRequester, uTarget}); }

    std::vector<std::string> m_Sounds;
    bool m_bPortal = false;
    bool m_bRanked = false;
    std::map<uint32_t, std::pair<uint32_t, uint64_t>> m_Logins;
    std::map<uint32_t, uint64_t> m_Gamers;
    uint64_t m_uRequester = 0;
    uint32_t m_uBest = 0;
    bool m_bPassed = true;
    std::vector<std::pair<uint64_t, uint64_t>> m_Sent;
};

// A model that is built at once and records its team colour.
struct ReColourMesh : Gui::MeshGraphics
{
    // The GUI makes the meshes through a plain factory function, so they reach the fixture's
    // vector through this static. It is null outside a test, and then nothing is recorded.
    static inline std::vector<std::array<float, 4>>* s_pColours = nullptr;
    void SetOn(bool) override {}
    int32_t FindAnim(const char*) override { return 0; }
    // The comma expression first stores 1 as the number of the started animation, then answers
    // true.
    bool PlayAnim(const char*, uint8_t, float, int32_t* pn) override { return *pn = 1, true; }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t, float, float) override {}
    bool IsFinished(int32_t) override { return false; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t, const XMatrix43f&) override {}
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pf, uint32_t n) override
    {
        // Keeps only the four-float team colour. Other parameters are accepted in the same way but
        // leave no entry, so the vector's size counts colour writes.
        if (s_pColours && std::strcmp(pszShader, "TeamColours") == 0 && std::strcmp(pszParam, "TeamcolourColor") == 0 &&
            n == 4)
            s_pColours->push_back({pf[0], pf[1], pf[2], pf[3]});
        return Gui::kShaderValue_Set;
    }
};

// Builds one layout item with its children. Flags are passed through as given, and the size is the
// same for each item, since these tests look at state and text and not at places.
Gui::LayoutItem ReItem(const char* pszKind, const char* pszName, uint32_t uFlags, std::vector<Gui::LayoutItem> children = {})
{
    Gui::LayoutItem item = Gui::MakeLayoutItem(pszKind, pszName, uFlags, {100.0f, 20.0f});
    item.children = std::move(children);
    // Positions and rotations run parallel to the children, one of each per child. A child added
    // to the item later needs its own pair.
    for (size_t i = 0; i < item.children.size(); ++i)
    {
        item.positions.push_back({0.0f, 0.0f});
        item.rotations.push_back(0.0f);
    }
    return item;
}

// Without a key the record keeps its default text id, for items whose text the screen fills in.
// With one, the id is the hash of the key, the same hash under which SetUp puts the text into the
// language table.
Gui::LayoutItem ReText(const char* pszName, const char* pszKey = nullptr)
{
    Gui::LayoutItem text = ReItem("TextItemImpl", pszName, 0x1);
    Gui::TextItemRecord record;
    if (pszKey)
        record.uTextId = Gui::Hash::Of(pszKey);
    record.Write(text.extra);
    return text;
}

// With the fixture's measure of one unit a character, a width of 800 leaves the short headers and
// medal lines far from the edge.
Gui::LayoutItem ReFlow(const char* pszName)
{
    Gui::LayoutItem flow = ReItem("FlowItemImpl", pszName, 0x1);
    flow.record.fWidth = 800.0f;
    flow.record.fHeight = 100.0f;
    Gui::FlowItemRecord record;
    Gui::WriteFields(record, flow.extra);
    return flow;
}

// "Stand" is only a first mesh name. The screens put their own in its place, which the tests read
// back with GetMeshName, so a leftover "Stand" shows an item that was not set.
Gui::LayoutItem ReMesh(const char* pszName)
{
    Gui::LayoutItem mesh = ReItem("MeshItemImpl", pszName, 0x1);
    Gui::MeshItemRecord record;
    record.meshName = "Stand";
    record.Write(mesh.extra);
    return mesh;
}

Gui::LayoutItem ReButton(const char* pszName)
{
    return ReItem("GridItemImpl", pszName, 0x7, {ReText("TextDescriptive"), ReText("TextName")});
}

// The child names are what the podium test looks up through kPlinth, kGrubMesh and kWins. A
// renamed child here would no longer be found by its hash.
Gui::LayoutItem RePlinth(const char* pszName)
{
    Gui::LayoutItem grub = ReItem("FeGrubItemImpl", "GrubMesh", 0x1);
    GrubItemRecord().Write(grub.extra);
    return ReItem("GridItemImpl", pszName, 0x3, {ReMesh("Plinth"), grub, ReMesh("Win1"), ReMesh("Win2"), ReMesh("Win3")});
}

// The rows are named Entry0, Entry1 and so on. SetUp asks for 4 overall rows and 10 player rows,
// the page sizes which the paging test counts with.
Gui::LayoutItem ReList(const char* pszName, int nRows)
{
    std::vector<Gui::LayoutItem> rows;
    for (int i = 0; i < nRows; ++i)
        rows.push_back(ReItem("GridItemImpl", ("Entry" + std::to_string(i)).c_str(), 0x1,
                            {ReText("description"), ReText("description2"), ReText("value")}));
    return ReItem("GridItemImpl", pszName, 0x1, rows);
}

// Sets up the GUI, a layout with the item names the screens look for, the two fakes and fresh
// round and match statistics. Tests change the match, the fakes or the statistics first and then
// call Open, as the screen takes much of its state while opening.
class RoundEndTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // The finder in place before is kept and put back by TearDown, so other tests get their
        // own channel numbers again.
        m_pfnOldFinder = SetInputChannelFinder(&ReFindChannel);
        // The match's alliances for the match statistics, and flows measured
        // a unit a character.
        m_Info.GetNumAlliances = [] { return MatchSpec::GetNumAlliances(); };
        m_Info.GetNumTeams = [] { return MatchSpec::GetNumTeams(); };
        // Registered by address, so m_Info is a member and TearDown withdraws it before the
        // fixture goes.
        SetStatsMatchInfo(&m_Info);
        Gui::SetFlowMeasure([](const char*, uint32_t uLength) { return float(uLength); });
        Gui::Init(Gui::Config());
        ReColourMesh::s_pColours = &m_Colours;
        Gui::SetMeshGraphicsFactory([](const char*) -> Gui::MeshGraphics* { return new ReColourMesh; });
        FeGrubItemImpl::Register();
        std::vector<std::pair<uint32_t, std::string>> texts;
        // The table is keyed by hash alone, so the readable keys end here. A key in Rec_Texts has
        // to match letter for letter the one a screen asks for.
        for (const auto& [pszKey, pszText] : Rec_Texts)
            texts.push_back({Gui::Hash::Of(pszKey), pszText});
        m_Table = Gui::WriteLanguageTable(texts, false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, m_Table.data(), uint32_t(m_Table.size()), "texts"));

        std::vector<Gui::LayoutItem> children = {
            ReText("Title"),          ReText("TextHeaderLeft", "Tab.L"), ReText("TextHeaderCentre", "Tab.C"),
            ReText("TextHeaderRight", "Tab.R"), ReFlow("VictoryHeader"), ReFlow("TextMedal"), ReMesh("MedalEmpty"),
            ReText("BestTime"),       ReText("TextDescriptivePoints"),   ReText("TextValueXP"),
            ReList("OverallList", 4), ReList("PlayerList", 10),          RePlinth("PlinthPlayer")};
        for (const char* psz : {"Continue", "Retry", "TabArrowLeft", "TabArrowRight", "PlayerArrowLeft",
                                "PlayerArrowRight", "PlayerSelect", "ScrollUp", "ScrollDownOverall",
                                "ScrollDownPlayer", "PlayerName1", "PlayerName2", "PlayerName3", "PlayerName4"})
            children.push_back(ReButton(psz));
        for (const char* psz : {"Plinth1", "Plinth2", "Plinth3", "Plinth4"})
            children.push_back(RePlinth(psz));
        for (const char* psz : {"ButtonLB", "ButtonRB", "OverallBoxXBOXRS", "PlayerBoxXBOXRS"})
            children.push_back(ReItem("BaseItemImpl", psz, 0x1));
        Gui::LayoutItem screen = ReItem("FormItemImpl", "ScreenRoundMatchResults", 0x3, children);
        Gui::LayoutItem plain =
            ReItem("FormItemImpl", "ScreenRoundEnd", 0x3, {ReItem("GridItemImpl", "OkayButton", 0x7, {ReText("Text")})});
        // Both forms get a default record of links, so no navigation between items comes from the
        // layout; where focus moves in these tests, the screen's own handling of the channels
        // moved it.
        for (Gui::LayoutItem* pForm : {&screen, &plain})
        {
            Gui::FormItemImpl::Record links;
            Gui::WriteFields(links, pForm->extra);
        }
        ASSERT_TRUE(GuiTest::LoadLayout({{"ScreenRoundMatchResults", screen}, {"ScreenRoundEnd", plain}}));

        SetTallyMan(&m_Tally);
        RoundEndServices::Set(&m_Services);
        // The fixture holds its own reference to both statistics tasks, which TearDown gives back.
        // The titles test replaces m_pMatch and has to keep the same balance.
        m_pRound = QorNewTask<BaseRoundStats>();
        m_pRound->AddRef();
        m_pMatch = QorNewTask<BaseMatchStats>();
        m_pMatch->AddRef();
        Match(2);
    }
    // Takes things down against the order of SetUp: the screens go first, while the GUI, the
    // services and the statistics they use are still there, and the hooks are withdrawn after
    // that.
    void TearDown() override
    {
        // Covers screens that a test has already closed too: a dead screen is still in the list
        // and still holds the reference Open took.
        for (BaseBriefLogic* p : m_Screens)
        {
            p->Shutdown();
            p->Release();
        }
        m_Screens.clear();
        // Screens are closed in the GUI's update, as the tests below show, so one more runs before
        // the statistics and the services are taken away.
        Gui::Update();
        m_pMatch->Release();
        m_pRound->Release();
        RoundEndServices::Set(nullptr);
        SetTallyMan(nullptr);
        Gui::Done();
        Gui::TextLibImplFree();
        Gui::SetMeshGraphicsFactory(nullptr);
        ReColourMesh::s_pColours = nullptr;
        SetInputChannelFinder(m_pfnOldFinder);
        SetStatsMatchInfo(nullptr);
        Gui::SetFlowMeasure(nullptr);
        MatchSpec::ResetForTests();
        HudFixture::TearDown();
    }
    // A local match of human teams, one alliance each, needing 2 rounds.
    static void Match(uint32_t uTeams)
    {
        MatchSpecBuild::Fill(uTeams, 2, 1, 5, false);
        MatchSpec::SetIsNetworkGame(false);
        // A campaign test leaves its names in the static match data. Clearing them here lets a
        // second call of Match within one test begin as a plain local match.
        MatchSpec::SetCampaignName("");
        MatchSpec::SetMissionName("");
        MatchSpec::SetRoundsToWin(2);
        for (uint32_t t = 0; t < uTeams; ++t)
        {
            MatchSpec::SetTeamCpuCharacter(t, "");
            // Alliance 0 gets "Gui.Alliance1", which reads "Reds", and alliance 1 "Gui.Alliance2",
            // which reads "Blues". Rec_Texts has no text for a third.
            MatchSpec::SetAllianceName(t, ("Gui.Alliance" + std::to_string(t + 1)).c_str());
        }
    }
    // The screen created, started and activated: shown (signal 5), then one
    // step more, in which its tallies are built.
    template <class T> T* Open()
    {
        T* p = QorNewTask<T>();
        p->AddRef();
        // Listed at once, so that TearDown shuts the screen down and releases it even when a later
        // check fails. Tests therefore must not release what Open gives them.
        m_Screens.push_back(p);
        p->Initialise();
        p->Start(nullptr);
        // The first step after Start brings the screen to kSignal_Init. Only with Activate does
        // the next step show it, and the third is the one in which the tallies are built if the
        // manager is ready.
        p->LogicalUpdate(0);
        EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Init);
        p->Activate();
        p->LogicalUpdate(0);
        EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Over);
        p->LogicalUpdate(0);
        return p;
    }
    Gui::BaseItemImpl* Find(RoundEndScreenWithTally* p, const char* pszName) { return p->FindItem(Gui::Hash(pszName)); }
    static std::string TextOf(Gui::BaseItemImpl* pItem) { return ItemText(pItem).Get(); }
    // Sends the activation straight to the item, as if its button had been pressed. A null item
    // ends this helper only: the fatal check returns from Activate, and the calling test goes on.
    static void Activate(Gui::BaseItemImpl* pItem)
    {
        ASSERT_NE(pItem, nullptr);
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, pItem, 0);
        pItem->HandleEvent(&event);
    }
    // The default type is the release of the button; a caller passes kGuiEvent_InputPress for one
    // that is held. The result tells whether an item took the event.
    static bool Click(Gui::BaseItemImpl* pItem, const char* pszChannel, int32_t nType = Gui::kGuiEvent_InputClick)
    {
        Gui::InputEventImpl event(nType, pItem, 0, ReFindChannel(pszChannel), 0, 0.0f);
        return pItem->HandleEvent(&event);
    }
    // Puts each line into one string: text "MostKills" with value "3" becomes "MostKills=3", and a
    // line with an empty value has no equals sign, as in "Nothing".
    std::vector<std::string> OverallTexts(RoundEndScreenWithTally* p)
    {
        std::vector<std::string> lines;
        for (const auto& entry : p->GetOverallList())
            lines.push_back(std::string(entry.text.Get()) + (entry.value.IsEmpty() ? "" : "=") +
                            static_cast<const char*>(entry.value));
        return lines;
    }

    ReFakeTally m_Tally;
    ReFakeServices m_Services;
    BaseRoundStats* m_pRound = nullptr;
    BaseMatchStats* m_pMatch = nullptr;
    std::vector<BaseBriefLogic*> m_Screens;
    // One entry for each team colour a mesh was given, in the order of the calls. Clear it before
    // the update of interest, since earlier screens add to it too.
    std::vector<std::array<float, 4>> m_Colours;
    std::vector<uint8_t> m_Table;
    InputChannelFinder m_pfnOldFinder = nullptr;
    StatsMatchInfo m_Info;
};
} // namespace

TEST_F(RoundEndTest, TheTallyScreenHoldsShownUntilContinueKillsIt)
{
    m_pRound->SetWinningAlliance(0);
    auto* p = Open<RoundEndScreenWithTally>();
    ASSERT_NE(p->GetScreenItem().Get(), nullptr);
    // Steps pass: still shown, nothing closes it offline.
    for (int i = 0; i < 5; ++i)
        p->LogicalUpdate(0);
    EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Over);
    EXPECT_TRUE(p->AreTalliesBuilt());
    // A local match has no closing time, so the steps above could go on for as long as the player
    // reads.
    EXPECT_EQ(p->GetCloseDeadline(), RoundEndScreenWithTally::kNoDeadline);
    Activate(Find(p, "Continue"));
    // The button only asks for the close. The signal stays at Over until the GUI's update carries
    // it out, so code that looks right after the press still sees a shown screen.
    EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Over);
    Gui::Update();
    EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Dead);
    EXPECT_EQ(p->GetScreenItem().Get(), nullptr);
    // "Continue" must leave the retry flag alone, as the game flow reads it to decide whether the
    // mission is played again.
    EXPECT_FALSE(m_pMatch->GetRetry());
}

TEST_F(RoundEndTest, ThePlainScreenClosesOnTheSelectReleaseOrBackOnly)
{
    // Each case gives the signal twice, because the ways of closing differ in time: releasing
    // Select moves to Ending within the event, while back leaves Over standing until the GUI's
    // update. Both end Dead. A held Select and the button's activation change nothing.
    const struct
    {
        const char* pszWhat;
        int32_t nType;
        bool bHandled;
        int32_t nSignalAfterEvent;
        int32_t nSignalAfterUpdate;
    } aCases[] = {
        {"Select released", Gui::kGuiEvent_InputClick, true, BaseFlowLogic::kSignal_Ending, BaseFlowLogic::kSignal_Dead},
        {"Select held", Gui::kGuiEvent_InputPress, false, BaseFlowLogic::kSignal_Over, BaseFlowLogic::kSignal_Over},
        {"back", kFeEvent_Back, true, BaseFlowLogic::kSignal_Over, BaseFlowLogic::kSignal_Dead},
        {"okay activated", Gui::kGuiEvent_ButtonActivated, false, BaseFlowLogic::kSignal_Over,
         BaseFlowLogic::kSignal_Over},
    };
    for (const auto& c : aCases)
    {
        // Started by hand and not through Open: there is no Initialise and no third step, so the
        // event reaches the screen right after the step that showed it.
        auto* p = QorNewTask<RoundEndScreen>();
        p->AddRef();
        m_Screens.push_back(p);
        p->Start(nullptr);
        p->LogicalUpdate(0);
        EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Init) << c.pszWhat;
        p->Activate();
        p->LogicalUpdate(0);
        ASSERT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Over) << c.pszWhat;
        auto* pScreen = static_cast<Gui::ListItemImpl*>(p->GetScreenItem().Get());
        Gui::BaseItemImpl* pOkay = pScreen->FindChild(Gui::Hash("OkayButton"));
        // The layout gives the button a text, and the screen has to hide it.
        EXPECT_FALSE(IsShown(Child(pOkay, Gui::Hash("Text")))) << c.pszWhat;
        bool bHandled = false;
        // Back and the activation are user events without a channel; the Select cases need an
        // input event that carries the channel's number, which Click builds.
        if (c.nType == Gui::kGuiEvent_ButtonActivated || c.nType == kFeEvent_Back)
        {
            Gui::UserEventImpl event(c.nType, pOkay, 0);
            bHandled = pOkay->HandleEvent(&event);
        }
        else
            bHandled = Click(pOkay, "Select", c.nType);
        EXPECT_EQ(bHandled, c.bHandled) << c.pszWhat;
        EXPECT_EQ(p->GetSignal(), c.nSignalAfterEvent) << c.pszWhat;
        Gui::Update();
        p->LogicalUpdate(0);
        EXPECT_EQ(p->GetSignal(), c.nSignalAfterUpdate) << c.pszWhat;
    }
}

// The overall lines come by category number, with a line for each team that shares the lead. If
// none remains, a single "Nothing" line is shown. The tie case gives three: kills led by 3, then
// damage twice with 40.
TEST_F(RoundEndTest, TalliesNameLeadersTiesAndCreditsAndWaitForTheManager)
{
    // In the case of category 3 a team leads with 5, but its label has no text, so the line is
    // left out and the list falls back to "Nothing". Credits count as a line of their own and keep
    // "Nothing" away.
    const struct
    {
        const char* pszWhat;
        bool bRanked;
        std::map<uint32_t, std::array<int32_t, 4>> sums;
        std::vector<std::string> overall;
        std::vector<std::string> team1;
    } aCases[] = {
        {"no leader", false, {{0, {0, 0, 0, 0}}}, {"Nothing"}, {"TeamNothing Team1"}},
        {"a tie", false, {{2, {40, 40, 0, 0}}, {0, {1, 3, 0, 0}}}, {"MostKills=3", "MostDamage=40", "MostDamage=40"},
         {"TeamNothing Team1"}},
        {"a label without text", false, {{3, {5, 0, 0, 0}}}, {"Nothing"}, {"TeamNothing Team1"}},
        {"ranked credits", true, {}, {"Credits 250"}, {"TeamNothing Team1"}},
    };
    for (const auto& c : aCases)
    {
        m_Tally.m_Sums = c.sums;
        m_Services.m_bRanked = c.bRanked;
        MatchSpec::SetIsNetworkGame(c.bRanked);
        m_Services.m_bPortal = true;
        m_Services.m_Logins = {{1, {0, 0x2002}}};
        // Slot 0 is known by its gamer code and slot 1 by its login as well. The 250 credits
        // belong to slot 0's code, and it is these that the ranked case shows.
        m_Services.m_Gamers = {{0, 0x1001}, {1, 0x2002}};
        // m_pRound is shared by the four cases, so the credits are added on the first pass only
        // and the ranked case, which comes last, still reads 250.
        if (m_pRound->GetCredits(0x1001, 0) == 0)
            m_pRound->AddCredits(0x1001, 0, 250);
        auto* p = Open<RoundEndScreenWithTally>();
        EXPECT_EQ(OverallTexts(p), c.overall) << c.pszWhat;
        std::vector<std::string> team1;
        for (const auto& entry : p->GetGrubList(1))
            team1.push_back(entry.text.Get());
        EXPECT_EQ(team1, c.team1) << c.pszWhat;
        if (c.sums.count(2))
        {
            // Each tied line in its own team's colours.
            uint8_t aLight[4], aDark[4];
            for (uint32_t t = 0; t < 2; ++t)
            {
                MatchSpec::GetTeamColourLight(t, aLight);
                MatchSpec::GetTeamColourDark(t, aDark);
                EXPECT_EQ(0, std::memcmp(p->GetOverallList()[1 + t].aLight, aLight, 4)) << t;
                EXPECT_EQ(0, std::memcmp(p->GetOverallList()[1 + t].aDark, aDark, 4)) << t;
            }
        }
    }
    // A grub leading its team is named with its value; a position past the
    // team's grubs is reported and adds nothing.
    m_Tally.m_Sums.clear();
    // Both entries are for team 0: the kills are led by the grub at position 1 with 7, while the
    // damage names position 5, which the team does not have.
    m_Tally.m_Grubs = {{{0, 0}, {7, 1, 1}}, {{0, 1}, {9, 1, 5}}};
    MatchSpec::SetIsNetworkGame(false);
    // Has to be in place before Open, because the report comes while the tallies are built there.
    // Only the kills line is left in the list.
    AssertCatcher asserts;
    auto* p = Open<RoundEndScreenWithTally>();
    ASSERT_EQ(p->GetGrubList(0).size(), 1u);
    EXPECT_STREQ(p->GetGrubList(0)[0].text.Get(), ("GrubKills " + std::string(MatchSpec::GetTeamGrubDisplayName(0, 1)) +
                                                   " 7").c_str());
    EXPECT_EQ(asserts.Expressions(), std::vector<std::string>{"GrubIndex < m_Ld.m_NumGrubs"});
    // While the manager is not ready every step asks again, the lists empty.
    m_Tally.m_bReady = false;
    auto* pWaiting = Open<RoundEndScreenWithTally>();
    pWaiting->LogicalUpdate(0);
    EXPECT_FALSE(pWaiting->AreTalliesBuilt());
    EXPECT_TRUE(pWaiting->GetOverallList().empty());
    m_Tally.m_bReady = true;
    pWaiting->LogicalUpdate(0);
    EXPECT_TRUE(pWaiting->AreTalliesBuilt());
}

TEST_F(RoundEndTest, PagesOfFourAndTenRowsAndTheRewardLine)
{
    // Nine overall lines: three kinds tied over three teams.
    Match(3);
    m_Tally.m_Sums = {{0, {2, 2, 2, 0}}, {1, {3, 3, 3, 0}}, {2, {4, 4, 4, 0}}};
    // Gives team 0 a leader in kills and in damage, so its own list has real lines while the
    // overall list is being paged.
    for (uint32_t k = 0; k < 2; ++k)
        m_Tally.m_Grubs[{0, k}] = {1, 1, 0};
    auto* p = Open<RoundEndScreenWithTally>();
    ASSERT_EQ(p->GetOverallList().size(), 9u);
    // Nine lines over four rows make pages of 4, 4 and 1.
    EXPECT_EQ(p->GetPageCount(), 3u);
    Gui::BaseItemImpl* pList = Find(p, "OverallList");
    auto rowShown = [&](int i) { return IsShown(Child(Child(pList, kEntries[i]), kValue)); };
    // Each page turned gives one highlight sound. The list is cleared in between, so a second
    // sound for the same turn would show as well.
    for (uint32_t uPage : {1u, 2u})
    {
        m_Services.m_Sounds.clear();
        EXPECT_TRUE(Click(Find(p, "Continue"), "NavigatePageDown"));
        EXPECT_EQ(p->GetCurrentPage(), uPage);
        EXPECT_EQ(m_Services.m_Sounds, std::vector<std::string>{"Fendle/Frontend/FE_HighlightShift"});
    }
    EXPECT_TRUE(rowShown(0));
    EXPECT_FALSE(rowShown(1));
    EXPECT_FALSE(Find(p, "ScrollDownOverall")->AreAnyFlags(Gui::kBaseFlag_Active));
    EXPECT_TRUE(Find(p, "ScrollUp")->AreAnyFlags(Gui::kBaseFlag_Active));
    m_Services.m_Sounds.clear();
    // A step past the last page is refused: the page stays at 2, and the sound is the reject and
    // not the highlight.
    Click(Find(p, "Continue"), "NavigatePageDown");
    EXPECT_EQ(p->GetCurrentPage(), 2u);
    EXPECT_EQ(m_Services.m_Sounds, std::vector<std::string>{"Fendle/Frontend/FE_Reject"});
    // Zero credits: one blank in both reward texts.
    EXPECT_EQ(TextOf(Find(p, "TextDescriptivePoints")), " ");
    EXPECT_EQ(TextOf(Find(p, "TextValueXP")), " ");

    // Eleven player lines: two pages of ten.
    m_pRound->SetCreditsEarned(30);
    m_Tally.m_Sums.clear();
    auto* pPlayers = Open<RoundEndScreenWithTally>();
    EXPECT_EQ(TextOf(Find(pPlayers, "TextValueXP")), "30");
    EXPECT_EQ(TextOf(Find(pPlayers, "TextDescriptivePoints")), "Currency");
    // Team 0's tallies give far fewer than eleven lines, so the test lengthens the screen's own
    // list through the constant getter. Only the last line gets a text to look for.
    auto& list = const_cast<std::vector<RoundEndScreenWithTally::PlayerEntry>&>(pPlayers->GetGrubList(0));
    list.resize(11);
    list[10].text = "last";
    // Team and pane are chosen after the list was lengthened, so that the page count and the rows
    // are taken from the eleven lines.
    pPlayers->SelectTeam(0);
    pPlayers->SetPane(RoundEndScreenWithTally::kPane_Player);
    EXPECT_EQ(pPlayers->GetPageCount(), 2u);
    pPlayers->PageDown();
    EXPECT_EQ(TextOf(Child(Child(Find(pPlayers, "PlayerList"), kEntries[0]), kDescription)), "last");
    EXPECT_EQ(TextOf(Child(Child(Find(pPlayers, "PlayerList"), kEntries[1]), kDescription)), "");
}

TEST_F(RoundEndTest, PanesTabsHeadersAndTeamSelection)
{
    Match(3);
    m_pRound->SetWinningAlliance(1);
    auto* p = Open<RoundEndScreenWithTally>();
    // Three teams: the fourth plinth and name hidden.
    EXPECT_FALSE(IsShown(Find(p, "Plinth4")));
    EXPECT_FALSE(IsShown(Find(p, "PlayerName4")));
    EXPECT_TRUE(IsShown(Find(p, "Plinth3")));
    // The screen opens on the team of the round's winning alliance, here team 1, and not on team
    // 0.
    EXPECT_EQ(p->GetSelectedTeam(), 1u);
    // Without the result pane: 0 -> 1 -> 0, the left header lit first.
    Gui::BaseItemImpl* pLeft = Find(p, "TextHeaderLeft");
    Gui::BaseItemImpl* pRight = Find(p, "TextHeaderRight");
    // The two header colours a player tells the panes by. After "Next" they change places: the
    // left one turns grey and the right one lit.
    const Gui::Colour lit = {255, 255, 34, 89}, grey = {255, 192, 192, 192};
    EXPECT_EQ(static_cast<Gui::TextItemImpl*>(pLeft)->GetColour(), lit);
    EXPECT_EQ(TextOf(pLeft), "R");
    EXPECT_EQ(TextOf(pRight), "L");
    EXPECT_FALSE(IsShown(Find(p, "TextHeaderCentre")));
    // With two panes "Next" goes from 0 to 1 and wraps back to 0. Only the list of the current
    // pane is shown.
    Click(Find(p, "Continue"), "Next");
    EXPECT_EQ(p->GetCurrentPane(), 1u);
    EXPECT_EQ(static_cast<Gui::TextItemImpl*>(pLeft)->GetColour(), grey);
    EXPECT_EQ(static_cast<Gui::TextItemImpl*>(pRight)->GetColour(), lit);
    EXPECT_TRUE(IsShown(Find(p, "PlayerList")));
    EXPECT_FALSE(IsShown(Find(p, "OverallList")));
    Click(Find(p, "Continue"), "Next");
    EXPECT_EQ(p->GetCurrentPane(), 0u);
    // "NavigateUp" on "Continue": the podium name of the selected team in
    // pane 0 (team 1 stands first as the round's winner), "PlayerSelect" in
    // pane 1.
    Click(Find(p, "Continue"), "NavigateUp");
    EXPECT_EQ(Gui::GetUserFocusImpl(0), Find(p, "PlayerName1"));
    p->NextPane();
    Click(Find(p, "Continue"), "NavigateUp");
    EXPECT_EQ(Gui::GetUserFocusImpl(0), Find(p, "PlayerSelect"));
    // Focus on a name item selects its team; the player arrows wrap.
    Gui::UserEventImpl focus(Gui::kGuiEvent_FocusGained, Find(p, "PlayerName3"), 0);
    // The answer false means that the focus event is not used up, although the selection has
    // already changed because of it.
    EXPECT_FALSE(Find(p, "PlayerName3")->HandleEvent(&focus));
    // Name 3 stands for the third place of the podium, so the team comes from GetTeamOrder(2) and
    // is not simply team 2.
    EXPECT_EQ(p->GetSelectedTeam(), p->GetTeamOrder(2));
    p->SelectTeam(0);
    // Three teams: left from team 0 wraps to 2, and right from 2 wraps to 0.
    Activate(Find(p, "PlayerArrowLeft"));
    EXPECT_EQ(p->GetSelectedTeam(), 2u);
    Activate(Find(p, "PlayerArrowRight"));
    EXPECT_EQ(p->GetSelectedTeam(), 0u);

    // With the result pane the tabs rotate over three panes, "Prior" back.
    auto* pPuzzle = Open<PuzzleRoundEndScreen>();
    EXPECT_EQ(pPuzzle->GetCurrentPane(), 2u);
    Gui::BaseItemImpl* aHeaders[3] = {Find(pPuzzle, "TextHeaderLeft"), Find(pPuzzle, "TextHeaderCentre"),
                                      Find(pPuzzle, "TextHeaderRight")};
    // One row for each pane, read left, centre, right. Each "Next" moves the texts one place to
    // the left, and the one that falls off returns on the right: C R L becomes R L C, then L C R.
    const char* const aExpected[3][3] = {{"C", "R", "L"}, {"R", "L", "C"}, {"L", "C", "R"}};
    for (uint32_t uPane : {0u, 1u, 2u})
    {
        // The puzzle screen opens on pane 2, so the first "Next" wraps to 0. That is why the loop
        // begins there and ends on the pane it started from.
        Click(Find(pPuzzle, "Continue"), "Next");
        ASSERT_EQ(pPuzzle->GetCurrentPane(), uPane);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(TextOf(aHeaders[i]), aExpected[uPane][i]) << uPane << " " << i;
    }
    Click(Find(pPuzzle, "Continue"), "Prior");
    EXPECT_EQ(pPuzzle->GetCurrentPane(), 1u);
    // "NavigateLeft" on "Continue" goes to the offered "Retry".
    Click(Find(pPuzzle, "Continue"), "NavigateLeft");
    EXPECT_EQ(Gui::GetUserFocusImpl(0), Find(pPuzzle, "Retry"));

    // One team: the arrows sound and change nothing.
    Match(1);
    auto* pAlone = Open<RoundEndScreenWithTally>();
    // Emptied after Open, so the two sounds counted below are those of the two arrow presses
    // alone.
    m_Services.m_Sounds.clear();
    Activate(Find(pAlone, "PlayerArrowLeft"));
    Activate(Find(pAlone, "PlayerArrowRight"));
    EXPECT_EQ(pAlone->GetSelectedTeam(), 0u);
    EXPECT_EQ(m_Services.m_Sounds.size(), 2u);
}

TEST_F(RoundEndTest, ThePodiumOrdersTeamsAndPosesWinnersAndLosers)
{
    // Team 2's alliance won the round, team 0's alliance has more wins than
    // team 1's: 2, 0, 1.
    Match(3);
    m_pRound->SetWinningAlliance(2);
    m_pMatch->AddAllianceRoundWin(0);
    auto* p = Open<RoundEndScreenWithTally>();
    // The round's winner comes first even without a win in the match, and the others follow by
    // their match wins: alliance 0 with one stands before alliance 1 with none.
    EXPECT_EQ((std::vector<uint32_t>{p->GetTeamOrder(0), p->GetTeamOrder(1), p->GetTeamOrder(2)}),
              (std::vector<uint32_t>{2, 0, 1}));
    struct Pose
    {
        const char* pszPlinth;
        const char* pszMesh;
        int32_t nMood;
        float fTurn;
        std::vector<std::string> wins; // mesh or "hidden"
    };
    // Reads one plinth back as the player would see it. A trophy slot that is not shown is noted
    // as "hidden", because its mesh name alone would not tell that.
    auto poseOf = [&](const char* pszPlinth) {
        Gui::BaseItemImpl* pPlinth = Find(p, pszPlinth);
        Pose pose{pszPlinth, "", 0, 0.0f, {}};
        pose.pszMesh = static_cast<Gui::MeshItemImpl*>(Child(pPlinth, kPlinth))->GetMeshName().Get();
        auto* pGrub = static_cast<FeGrubItemImpl*>(Child(pPlinth, kGrubMesh));
        pose.nMood = pGrub->GetMood();
        pose.fTurn = pGrub->GetTurnAngle();
        for (Gui::Hash win : kWins)
        {
            Gui::BaseItemImpl* pWin = Child(pPlinth, win);
            pose.wins.push_back(IsShown(pWin) ? static_cast<Gui::MeshItemImpl*>(pWin)->GetMeshName().Get() : "hidden");
        }
        return pose;
    };
    // RoundsToWin 2: one win shows a trophy and a shadow; the winner without
    // a dance celebrates content (mood 4 falls back to 1 without one).
    const std::vector<std::string> oneWin = {"FEMatchResultTrophy01", "FEMatchResultTrophyShad01", "hidden"};
    const std::vector<std::string> noWin = {"FEMatchResultTrophyShad01", "FEMatchResultTrophyShad01", "hidden"};
    // The trophies count match wins, so team 2 on Plinth1, winner of the round with no win entered
    // in m_pMatch, has two shadows. With two rounds to win only two slots are in use and the third
    // is hidden. PlinthPlayer shows the selected team, the winner, with a turn of its own.
    const Pose aExpected[] = {
        {"Plinth1", "FEMatchResultPlinthWinner", 1, 0.9f, noWin},
        {"Plinth2", "FEMatchResultPlinthRough", 2, -0.9f, oneWin},
        {"Plinth3", "FEMatchResultPlinthRough", 2, -0.9f, noWin},
        {"PlinthPlayer", "FEMatchResultPlinthWinner", 1, 0.6f, noWin},
    };
    for (const Pose& expected : aExpected)
    {
        const Pose pose = poseOf(expected.pszPlinth);
        EXPECT_STREQ(pose.pszMesh, expected.pszMesh) << expected.pszPlinth;
        EXPECT_EQ(pose.nMood, expected.nMood) << expected.pszPlinth;
        EXPECT_FLOAT_EQ(pose.fTurn, expected.fTurn) << expected.pszPlinth;
        EXPECT_EQ(pose.wins, expected.wins) << expected.pszPlinth;
    }
    // The plinths' meshes are built at the GUI's update: their colours come
    // at the pump after, as bytes / 255.
    m_Colours.clear();
    Gui::Update();
    Gui::Update();
    // Three entries for the three teams that play: the fourth plinth writes no colour. They come
    // in team order 0, 1, 2 and not in the podium's order 2, 0, 1.
    ASSERT_EQ(m_Colours.size(), 3u);
    for (uint32_t t = 0; t < 3; ++t)
    {
        uint8_t aColour[4];
        MatchSpec::GetTeamColour(t, aColour);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(m_Colours[t][i], aColour[i] / 255.0f) << t << " " << i;
    }

    // Four wins of five: three trophies. A draw: rough plinths, losers all.
    MatchSpec::SetRoundsToWin(5);
    // Together with the win from above alliance 0 now has four, as m_pMatch is still the same
    // object.
    for (int i = 0; i < 3; ++i)
        m_pMatch->AddAllianceRoundWin(0);
    // The match has alliances 0 to 2, so 7 names none of them, and the round counts as a draw.
    m_pRound->SetWinningAlliance(7);
    auto* pDraw = Open<RoundEndScreenWithTally>();
    for (const char* pszPlinth : {"Plinth1", "Plinth2", "Plinth3"})
    {
        Gui::BaseItemImpl* pPlinth = Find(pDraw, pszPlinth);
        EXPECT_STREQ(static_cast<Gui::MeshItemImpl*>(Child(pPlinth, kPlinth))->GetMeshName().Get(),
                     "FEMatchResultPlinthRough");
        EXPECT_EQ(static_cast<FeGrubItemImpl*>(Child(pPlinth, kGrubMesh))->GetMood(), 2);
    }
    Gui::BaseItemImpl* pFirst = Find(pDraw, "Plinth1");
    // With no winner to put first the match wins alone decide, and team 0 leads with its four.
    ASSERT_EQ(pDraw->GetTeamOrder(0), 0u);
    for (Gui::Hash win : kWins)
        EXPECT_STREQ(static_cast<Gui::MeshItemImpl*>(Child(pFirst, win))->GetMeshName().Get(), "FEMatchResultTrophy01");
}

// The first word of the header depends on who won: a team played here by a person gives a victory,
// a computer team or one logged in from elsewhere a defeat. Title and header change from round to
// match once the winner has the two wins that Match asks for.
TEST_F(RoundEndTest, TitlesNameTheVictorOrTheDefeat)
{
    const struct
    {
        const char* pszWhat;
        // A number without an alliance, such as 9 among three teams, stands for a draw.
        uint32_t uWinner;
        uint32_t uMatchWins; // of the winner's alliance before the round
        bool bCpu;
        bool bNetwork;
        bool bAllied; // teams 0 and 1 form alliance 0
        const char* pszTitle;
        std::string header;
    } aCases[] = {
        {"draw", 9, 0, false, false, false, "RoundTitle", "Draw"},
        {"round victory", 0, 0, false, false, false, "RoundTitle", "VictoryRound Team0"},
        {"match victory", 1, 2, false, false, false, "MatchTitle", "VictoryMatch Team1"},
        {"computer wins", 1, 0, true, false, false, "RoundTitle", "DefeatRound Team1"},
        {"computer wins the match", 1, 2, true, false, false, "MatchTitle", "DefeatMatch Team1"},
        {"remote logins only", 0, 0, false, true, false, "RoundTitle", "DefeatRound Team0"},
        {"an alliance of two", 0, 0, false, false, true, "RoundTitle", "VictoryRound Reds"},
    };
    for (const auto& c : aCases)
    {
        Match(3);
        MatchSpec::SetTeamCpuCharacter(1, c.bCpu ? "Bot" : "");
        MatchSpec::SetIsNetworkGame(c.bNetwork);
        m_Services.m_bPortal = true;
        // Set for all the cases, but it tells only in the network case: the code belongs to slot
        // 0, the winner there, and is not that of a local player, so the header speaks of a
        // defeat.
        m_Services.m_Logins = {{0, {0, 0x10}}};
        if (c.bAllied)
        {
            // Alliance 0 takes team 1 in as its second member, and alliance 1 is left with team 2.
            // An alliance of two teams is named by its own name, "Reds", where a single team goes
            // by the team's name.
            MatchSpec::SetNumAlliances(2);
            MatchSpec::SetAllianceNumTeams(0, 2);
            MatchSpec::SetAllianceTeam(0, 1, 1);
            MatchSpec::SetAllianceNumTeams(1, 1);
            MatchSpec::SetAllianceTeam(1, 0, 2);
        }
        // The wins add up within the match statistics, so each case gets a new object. The old one
        // is released first, which leaves TearDown one reference to give back, as before.
        m_pMatch->Release();
        m_pMatch = QorNewTask<BaseMatchStats>();
        m_pMatch->AddRef();
        for (uint32_t i = 0; i < c.uMatchWins; ++i)
            m_pMatch->AddAllianceRoundWin(c.uWinner);
        // Both statistics get the winner, because the header can speak of the round or of the
        // match.
        m_pMatch->SetWinningAlliance(c.uWinner);
        m_pRound->SetWinningAlliance(c.uWinner);
        auto* p = Open<RoundEndScreenWithTally>();
        EXPECT_EQ(TextOf(Find(p, "Title")), c.pszTitle) << c.pszWhat;
        EXPECT_EQ(TextOf(Find(p, "VictoryHeader")), c.header) << c.pszWhat;
    }
}

// A medal is judged by the round's time, and only if the mission was passed and the time is no
// worse than the best one. If it is worse, the text names the best time, the mesh stays dark and
// the time item still shows the round's own.
TEST_F(RoundEndTest, TheMedalTimeAndBestOfACampaignMission)
{
    struct Row
    {
        uint32_t uTime, uBest;
        bool bPassed;
        const char* pszText;
        const char* pszTime;
        const char* pszMesh;
    };
    // 80000 is still gold and 80001 already silver, though both read 01:20.00, as the part below a
    // hundredth is cut off. 90000 alone would earn silver, but the best of 75230 is better. A best
    // of 0 means there is none yet, so 75230 is judged by itself.
    const Row aRows[] = {
        {75230, 75230, true, "GoldMedal", "01:15.23", "FeCampaignMedalGold"},
        {80000, 80000, true, "GoldMedal", "01:20.00", "FeCampaignMedalGold"},
        {80001, 80001, true, "SilverMedal", "01:20.00", "FeCampaignMedalSilver"},
        {120001, 120001, true, "NoMedal", "02:00.00", "FeCampaignMedalDark"},
        {90000, 75230, true, "WorseTime 01:15.23", "01:30.00", "FeCampaignMedalDark"},
        {75230, 0, true, "GoldMedal", "01:15.23", "FeCampaignMedalGold"},
        {75230, 75230, false, "NoMedal", "--:--.--", "FeCampaignMedalDark"},
    };
    // Both names are needed for the medal, the text and the time to be shown; the end of this test
    // takes one away.
    MatchSpec::SetCampaignName("Camp");
    MatchSpec::SetMissionName("Mission");
    for (const Row& row : aRows)
    {
        m_pRound->SetRoundTimeElapsed(row.uTime);
        m_Services.m_uBest = row.uBest;
        m_Services.m_bPassed = row.bPassed;
        auto* p = Open<CampaignRoundEndScreen>();
        EXPECT_EQ(TextOf(Find(p, "TextMedal")), row.pszText) << row.uTime << " " << row.uBest;
        EXPECT_EQ(TextOf(Find(p, "BestTime")), row.pszTime) << row.uTime;
        EXPECT_STREQ(static_cast<Gui::MeshItemImpl*>(Find(p, "MedalEmpty"))->GetMeshName().Get(), row.pszMesh)
            << row.uTime << " " << row.uBest;
    }
    // 61234 is 1 minute, 1 second and 23 hundredths, the last 4 ms cut off. Minutes stop at 99
    // while the seconds run on: 6000000 is 100 minutes and 0 seconds, so it reads 99:00.00. Zero
    // counts as no time and gives dashes.
    const std::pair<uint32_t, const char*> aTimes[] = {
        {0, "--:--.--"}, {61234, "01:01.23"}, {5999999, "99:59.99"}, {6000000, "99:00.00"}};
    for (const auto& [uMs, pszText] : aTimes)
        EXPECT_STREQ(RoundEndScreenWithTally::FormatTime(uMs).Get(), pszText) << uMs;
    // Without both names the three items are hidden.
    MatchSpec::SetMissionName("");
    auto* p = Open<PuzzleRoundEndScreen>();
    for (const char* psz : {"TextMedal", "MedalEmpty", "BestTime"})
        EXPECT_FALSE(IsShown(Find(p, psz))) << psz;
}

TEST_F(RoundEndTest, PuzzlesAndMissionsOfferRetryAndOpenOnTheirResult)
{
    const struct
    {
        bool bCampaign;
        bool bPassed;
        const char* pszHeader;
    } aCases[] = {
        {false, true, "VictoryPuzzle Team0"},
        {false, false, "FailPuzzle"},
        {true, true, "VictoryCampaign Team0"},
        {true, false, "FailCampaign"},
    };
    // Alliance 1 wins the round, and yet the headers name Team0 or a failure: on these screens the
    // outcome comes from whether the mission was passed, not from the round's winner.
    m_pRound->SetWinningAlliance(1);
    for (const auto& c : aCases)
    {
        m_Services.m_bPassed = c.bPassed;
        // The two Open calls give unrelated pointer types, so one is cast to the shared base for
        // the conditional to have a single type.
        RoundEndScreenWithTally* p = c.bCampaign ? static_cast<RoundEndScreenWithTally*>(Open<CampaignRoundEndScreen>())
                                                 : Open<PuzzleRoundEndScreen>();
        EXPECT_TRUE(p->IsRetryOffered());
        EXPECT_TRUE(IsShown(Find(p, "Retry")));
        EXPECT_EQ(p->GetCurrentPane(), 2u);
        EXPECT_EQ(TextOf(Find(p, "VictoryHeader")), c.pszHeader);
        EXPECT_EQ(TextOf(Find(p, "Title")), "RoundTitle");
    }
    // Retry sets the flag, then closes.
    auto* p = Open<PuzzleRoundEndScreen>();
    Activate(Find(p, "Retry"));
    // The flag is there before the GUI's update closes the screen, so whoever sees the screen dead
    // can already read it.
    EXPECT_TRUE(m_pMatch->GetRetry());
    Gui::Update();
    EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Dead);
}

// Retry reaches the game flow: the match unit's flow entries answer the
// flow's question from the match statistics the button wrote, so the
// flow plays the mission again; "Continue" leaves it unasked.
TEST_F(RoundEndTest, RetryReachesTheGameFlowThroughTheMatchUnit)
{
    // The entries are started here by themselves, found by name in the unit's chain of modules, so
    // the test does not need the rest of the match unit running.
    XUnitModule* pFlowEntries = nullptr;
    for (XUnitModule* pModule = g_MatchUnit.m_pModules; pModule; pModule = pModule->m_pNext)
        if (std::strcmp(pModule->pszName, "SchemeLists") == 0)
            pFlowEntries = pModule;
    ASSERT_NE(pFlowEntries, nullptr);
    GameFlowHooks flow;
    ASSERT_EQ(pFlowEntries->pfnStart(), 0);
    // "Continue" has to come first: both passes share m_pMatch, and nothing in the test clears the
    // flag once "Retry" has set it.
    for (const char* pszButton : {"Continue", "Retry"})
    {
        SCOPED_TRACE(pszButton);
        auto* p = Open<CampaignRoundEndScreen>();
        EXPECT_FALSE(flow.GetRetryMission());
        Activate(Find(p, pszButton));
        Gui::Update();
        EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Dead);
        EXPECT_EQ(flow.GetRetryMission(), std::strcmp(pszButton, "Retry") == 0);
    }
    // The campaign goes on only when the winners hold a team a person
    // plays: a computer team's win, an alliance that does not exist and a
    // match without the unit's entries all answer no.
    MatchSpec::SetTeamCpuCharacter(1, "Veteran");
    EXPECT_TRUE(flow.AllianceHasTeamWithoutGamer(0));
    EXPECT_FALSE(flow.AllianceHasTeamWithoutGamer(1));
    EXPECT_FALSE(flow.AllianceHasTeamWithoutGamer(-1));
    EXPECT_FALSE(flow.AllianceHasTeamWithoutGamer(7));
    pFlowEntries->pfnStop();
    // The statistics still hold the flag, so the next answer turns to no because the entries were
    // stopped and not because the flag went.
    EXPECT_TRUE(m_pMatch->GetRetry());
    EXPECT_FALSE(flow.GetRetryMission()) << "without the match unit the flow has no match to ask";
    EXPECT_FALSE(flow.AllianceHasTeamWithoutGamer(0));
}

namespace
{
uint64_t Reg_uTicks = 0;
// Given as the tick source at 1000 ticks a second, so adding 1 to Reg_uTicks is one millisecond
// and time moves only when the test says so.
uint64_t ReFakeTicks()
{
    return Reg_uTicks;
}
} // namespace

TEST_F(RoundEndTest, ANetworkDebriefingClosesAfterThirtySecondsALocalOneWaits)
{
    QorSetTickSource(&ReFakeTicks, 1000);
    Reg_uTicks = 0;
    QorGetMilliseconds();
    for (bool bNetwork : {false, true})
    {
        MatchSpec::SetIsNetworkGame(bNetwork);
        m_Services.m_bPortal = bNetwork;
        auto* p = Open<RoundEndScreenWithTally>();
        // The ticks are not set back between the passes, so the thirty seconds are counted from
        // the opening of each screen and not from zero.
        Reg_uTicks += 30000;
        p->LogicalUpdate(0);
        Gui::Update();
        // At exactly 30000 ms the network screen is still open, and one millisecond more closes
        // it. The local screen stays open at both moments.
        EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Over) << bNetwork;
        Reg_uTicks += 1;
        p->LogicalUpdate(0);
        Gui::Update();
        EXPECT_EQ(p->GetSignal(), bNetwork ? BaseFlowLogic::kSignal_Dead : BaseFlowLogic::kSignal_Over) << bNetwork;
    }
    // A network match whose portal stops closes at once.
    m_Services.m_bPortal = true;
    // The loop's last pass left the match a network one, so this screen opens as such. No time
    // passes before the portal stops, which rules out the deadline as the cause of the close.
    auto* p = Open<RoundEndScreenWithTally>();
    m_Services.m_bPortal = false;
    p->LogicalUpdate(0);
    Gui::Update();
    EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Dead);
    // The later tests would otherwise run on a clock that stands still.
    QorSetTickSource(nullptr, 0);
}

// A game asked to end (a close request, the program told to stop) has no
// player left to read the debriefing: the screen closes at its next step,
// so the round and the match can end and the program leave.
TEST_F(RoundEndTest, ADebriefingClosesOnceTheGameIsAskedToEnd)
{
    GameState* pState = GameState::GetInstance();
    ASSERT_NE(pState, nullptr);
    // Both are read before the request for the exit, since the state built afresh at the end is
    // led back to them.
    const uint32_t uCurrent = pState->GetCurrent(), uGoal = pState->GetGoal();
    auto* p = Open<RoundEndScreenWithTally>();
    p->LogicalUpdate(0);
    Gui::Update();
    ASSERT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Over);
    pState->Request(kGameState_Exit);
    p->LogicalUpdate(0);
    Gui::Update();
    EXPECT_EQ(p->GetSignal(), BaseFlowLogic::kSignal_Dead);
    EXPECT_EQ(p->GetScreenItem().Get(), nullptr);
    // The exit is for good once asked: the state is made afresh for the
    // tests after this one.
    pState->~GameState();
    new (pState) GameState();
    // Request with Apply makes the old state the current one. The second request is left without
    // Apply, so that the goal is asked for again but not yet taken.
    pState->Request(uCurrent);
    pState->Apply();
    pState->Request(uGoal);
}

// Slot 1 is known by its login and slot 0 only by its gamer code; either is enough for a request.
// Slot 3 has neither, and the last call has no requester, so both send nothing and two of the four
// calls remain.
TEST_F(RoundEndTest, GamerDetailsGoOutWithBothCodesOrNotAtAll)
{
    m_Services.m_Logins = {{1, {0, 0x2002}}};
    m_Services.m_Gamers = {{0, 0x1001}};
    auto* p = Open<RoundEndScreenWithTally>();
    m_Services.m_uRequester = 0x77;
    p->RequestGamerDetails(1, 0);
    p->RequestGamerDetails(0, 0);
    p->RequestGamerDetails(3, 0);
    m_Services.m_uRequester = 0;
    p->RequestGamerDetails(1, 0);
    EXPECT_EQ(m_Services.m_Sent, (std::vector<std::pair<uint64_t, uint64_t>>{{0x77, 0x2002}, {0x77, 0x1001}}));
}

// A match can begin before anyone has taken the title (a run that asks for
// its match at once): there is then no main local player, and the round's
// end screen belongs to GUI user 0 without an out-of-range peep being
// mapped, which the user manager reports.
TEST(RoundEndServicesTest, WithNoMainLocalPlayerTheScreenIsGuiUserZerosWithoutAReport)
{
    // The case rests on nobody having taken the title in this process. A test that leaves a main
    // player behind would stop it here and not let it pass for the wrong reason.
    ASSERT_EQ(UserMan::GetMainPeep(), UserMan::kInvalidPeep);
    AssertCatcher catcher;
    // The base class itself and not the fake, whose GetGuiUser would answer 0 whatever the user
    // manager holds.
    RoundEndServices services;
    EXPECT_EQ(services.GetGuiUser(), 0u);
    EXPECT_EQ(catcher.Count(), 0u);
}
