// Team slots: grub pictures by count and maximum, a computer-run slot, the
// local player's marker replaced on every SetTeam, the empty slot, and the
// status icons' hover kept per user.
#include <gtest/gtest.h>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeTeamButton.h"

namespace
{
// Answers the slot's questions with fixed values: AI level 3 is the one level with a real label,
// gamer 7 is the one gamer tied to a local player (2), and the marker calls are counted so that a
// test can tell a requested marker from none at all.
struct FakeTeamServices : FeTeamServices
{
    Gui::Text AILevelText(int32_t nLevel) override { return Gui::Text(nLevel == 3 ? "Hard" : "?"); }
    int32_t LocalPlayerOfGamer(int32_t nGamer) override { return nGamer == 7 ? 2 : -1; }
    // Looks the marker up by name, so the layout loaded by MakeSlot must already hold a "Marker"
    // record. The count and the player are noted before creation, so a request is recorded even
    // when it yields null.
    Gui::BaseItemImpl* MakeMarker(int32_t nPlayer) override
    {
        ++nMarkers;
        nLastPlayer = nPlayer;
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Marker"));
        Gui::BaseItemImpl* p = item.Get();
        // The local holder gives up its hold on return; this extra reference keeps the marker
        // alive and passes to the caller.
        if (p)
            p->AddRef();
        return p;
    }
    int32_t nMarkers = 0;
    int32_t nLastPlayer = -1;
};

struct TeamButtonTest : FeTest::Fixture
{
    void SetUp() override
    {
        // The base fixture starts the GUI first; the services and the button kind must both be in
        // place before MakeSlot creates a slot.
        Fixture::SetUp();
        FeSetTeamServices(&services);
        ASSERT_TRUE(FeTeamButton::Register());
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        FeSetTeamServices(nullptr);
        Fixture::TearDown();
    }
    // Loads "Button" and "Marker" as two separate root records, since the marker is created later
    // on its own and is not a child from the start. Returns null when the created item is not a
    // FeTeamButton, which the tests assert on.
    FeTeamButton* MakeSlot()
    {
        Gui::LayoutItem cpu = Gui::MakeLayoutItem("ListItemImpl", "CPUIndicator", 0x1, {20.0f, 10.0f});
        // Children, positions and rotations are parallel lists, so the one child gets one entry in
        // each, as ButtonOf does for the slot's own children.
        cpu.children.push_back(FeTest::TextChild("TextCPUValue"));
        cpu.positions.push_back({0.0f, 0.0f});
        cpu.rotations.push_back(0.0f);
        // TextDescriptive gets the colour {255, 9, 8, 7} instead of TextChild's usual {255, 1, 2,
        // 3}, so a test can recognise a default colour that was taken from this child.
        std::vector<Gui::LayoutItem> children = {FeTest::MeshChild("BoxButton", "FETeamBox"),
                                                 FeTest::TextChild("TextDescriptive", 12, {255, 9, 8, 7}),
                                                 FeTest::MeshChild("BoxArrow", "FEArrow"),
                                                 FeTest::TextChild("TextTeamName"),
                                                 FeTest::MeshChild("BoxTeamNameBG", "FENameBG"),
                                                 FeTest::MeshChild("BoxActiveQuadrant1", "FEQuadrant", {12.0f, 6.0f}),
                                                 FeTest::MeshChild("BoxReadyRed", "FEReady"),
                                                 FeTest::MeshChild("BoxChatMute", "FEChat"),
                                                 cpu};
        for (const char* psz : {"BoxImage01", "BoxImage02", "BoxImage03", "BoxImage04"})
            children.push_back(FeTest::MeshChild(psz, "FEGrubPic"));
        Gui::LayoutItem button = FeTest::ButtonOf("FeTeamButton", children);
        FeButtonItemRecord().Write(button.extra);
        // The marker is 5 by 5 while the quadrant it replaces is 12 by 6, so a stored width of 12
        // on a marker must have come from the old child.
        Gui::LayoutItem marker = Gui::MakeLayoutItem("MeshItemImpl", "Marker", 0x1, {5.0f, 5.0f});
        Gui::MeshItemRecord record;
        record.meshName = "FEMarker";
        record.Write(marker.extra);
        EXPECT_TRUE(GuiTest::LoadLayout({{"Button", button}, {"Marker", marker}}));
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Button"));
        auto* p = Gui::Cast<FeTeamButton>(item.Get());
        // The main item holds the slot from here on; the returned raw pointer is good only while
        // the slot stays its child.
        if (p)
            Gui::GetMainItem()->AddChild(p);
        return p;
    }
    // A missing child fails the test by name and then counts as hidden, so the caller goes on
    // without a null access.
    static bool Shown(FeTeamButton* p, const char* pszName)
    {
        const Gui::BaseItemImpl* pChild = p->FindChild(Gui::Hash(pszName));
        EXPECT_NE(pChild, nullptr) << pszName;
        return pChild && pChild->AreAnyFlags(Gui::kBaseFlag_Visible);
    }
    static FeTeamRecordView Team(int32_t nGrubs)
    {
        FeTeamRecordView team;
        team.uAlliance = 1;
        team.name = "Badgers";
        team.loadoutName = "Kit A";
        team.nGrubs = nGrubs;
        // All four pictures are named whatever nGrubs is, so a hidden picture is due to the count
        // or the maximum and not to an empty name.
        const char* apsz[4] = {"Pic1", "Pic2", "Pic3", "Pic4"};
        for (int i = 0; i < 4; ++i)
            team.grubPictures[i] = apsz[i];
        return team;
    }
    FakeTeamServices services;
};
} // namespace

TEST_F(TeamButtonTest, PicturesFollowTheGrubCountAndTheMaximum)
{
    FeTeamButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetDefaultTextColour() == (Gui::Colour{255, 9, 8, 7}));
    struct Case
    {
        int32_t nGrubs, nMax;
        bool abShown[4];
    } const c_aCases[] = {
        {2, -1, {true, true, false, false}},
        {2, 1, {true, false, false, false}},
        {4, -1, {true, true, true, true}},
        {0, -1, {false, false, false, false}},
    };
    for (const Case& c : c_aCases)
    {
        FeTeamButton::SetTeam(p, Team(c.nGrubs), false, false, c.nMax, false);
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "BoxImage0" + std::to_string(i + 1);
            EXPECT_EQ(Shown(p, name.c_str()), c.abShown[i]) << c.nGrubs << " " << c.nMax << " " << name;
            if (c.abShown[i])
            {
                EXPECT_STREQ(Child<Gui::MeshItemImpl>(p, name.c_str())->GetMeshName().Get(),
                             ("Pic" + std::to_string(i + 1)).c_str());
            }
        }
    }
    // The slot is still in the last row's state: even with no grubs, the team name, the loadout
    // name and the arrow are shown.
    EXPECT_STREQ(Child<Gui::TextItemImpl>(p, "TextDescriptive")->GetText().Get(), "Badgers");
    EXPECT_STREQ(Child<Gui::TextItemImpl>(p, "TextTeamName")->GetText().Get(), "Kit A");
    EXPECT_TRUE(Shown(p, "BoxArrow"));
}

TEST_F(TeamButtonTest, AllianceColourOrDefaultColourInTheNormalLook)
{
    FeTeamButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    auto* pText = Child<Gui::TextItemImpl>(p, "TextDescriptive");
    FeTeamRecordView team = Team(1);
    team.uAlliance = 9; // out of range: the last colour
    FeTeamButton::SetTeam(p, team, true, false, -1, false);
    EXPECT_TRUE(p->GetLook(FeButtonItemImpl::kLook_Normal).text == services.AllianceColour(4));
    EXPECT_TRUE(pText->GetColour() == services.AllianceColour(4));
    // Emptying the slot must undo the alliance colour: the text returns to the colour its layout
    // record gave it.
    FeTeamButton::SetEmpty(p, 0);
    EXPECT_TRUE(pText->GetColour() == (Gui::Colour{255, 9, 8, 7}));
    for (const char* psz : {"BoxImage01", "BoxArrow", "CPUIndicator", "BoxTeamNameBG", "TextTeamName"})
        EXPECT_FALSE(Shown(p, psz)) << psz;
    // The first SetTeam put player 0's marker in the quadrant's place.
    EXPECT_TRUE(p->GetChild(p->GetActiveQuadrantIndex())->GetName() == Gui::Hash("Marker"));
    // The marker is hidden but not removed, so the quadrant index still leads to a child that a
    // later SetTeam can replace.
    EXPECT_FALSE(p->GetChild(p->GetActiveQuadrantIndex())->AreAnyFlags(Gui::kBaseFlag_Visible));
}

TEST_F(TeamButtonTest, AComputerRunSlotShowsItsLevelAndHidesTheNameAndMarker)
{
    FeTeamButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    FeTeamRecordView team = Team(2);
    team.bIsAI = true;
    team.nAILevel = 3;
    FeTeamButton::SetTeam(p, team, false, true, -1, false);
    EXPECT_TRUE(Shown(p, "CPUIndicator"));
    // The indicator is a list of its own, so the level text is looked up inside it. Level 3 goes
    // through AILevelText and comes back as "Hard".
    auto* pIndicator = Child<Gui::ListItemImpl>(p, "CPUIndicator");
    ASSERT_NE(pIndicator, nullptr);
    EXPECT_STREQ(Child<Gui::TextItemImpl>(pIndicator, "TextCPUValue")->GetText().Get(), "Hard");
    for (const char* psz : {"BoxActiveQuadrant1", "BoxTeamNameBG", "TextTeamName"})
        EXPECT_FALSE(Shown(p, psz)) << psz;
    // For a computer-run team no marker is even requested; the hidden quadrant is still the
    // layout's own child.
    EXPECT_EQ(services.nMarkers, 0);
}

TEST_F(TeamButtonTest, SetTeamTwiceReplacesTheMarkerInItsSlot)
{
    FeTeamButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    // Read before the first SetTeam, because the position must stay the same through both
    // replacements.
    const int32_t nIndex = p->GetActiveQuadrantIndex();
    ASSERT_GE(nIndex, 0);
    FeTeamRecordView team = Team(1);
    // Gamer 7 is turned into local player 2 by LocalPlayerOfGamer, and that is the number
    // MakeMarker receives.
    team.nGamer = 7;
    FeTeamButton::SetTeam(p, team, false, false, -1, false);
    Gui::BaseItemImpl* pFirst = p->GetChild(nIndex);
    EXPECT_EQ(services.nLastPlayer, 2);
    EXPECT_TRUE(pFirst->GetName() == Gui::Hash("Marker"));
    EXPECT_TRUE(pFirst->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_FLOAT_EQ(pFirst->GetStoredSize().x, 12.0f); // the old child's size
    // Without a gamer there is nothing to look up, and the team's own nLocalPlayer, 1, is used
    // directly.
    team.nGamer = FeTeamRecordView::kNoGamer;
    team.nLocalPlayer = 1;
    FeTeamButton::SetTeam(p, team, false, false, -1, false);
    EXPECT_EQ(services.nMarkers, 2);
    EXPECT_EQ(services.nLastPlayer, 1);
    // pFirst may have been released by the replacement, so it is compared as an address only and
    // must not be dereferenced here.
    EXPECT_NE(p->GetChild(nIndex), pFirst);
    EXPECT_EQ(p->GetActiveQuadrantIndex(), nIndex);
    EXPECT_TRUE(Shown(p, "BoxTeamNameBG"));
    EXPECT_FALSE(Shown(p, "CPUIndicator"));
}

TEST_F(TeamButtonTest, StatusHoverIsKeptPerUserAndNeverConsumed)
{
    FeTeamButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    FeTeamButton::SetTeam(p, Team(1), false, false, -1, false);
    Gui::BaseItemImpl* pChat = p->FindChild(Gui::Hash("BoxChatMute"));
    Gui::BaseItemImpl* pReady = p->FindChild(Gui::Hash("BoxReadyRed"));
    EXPECT_TRUE(pChat->AreAnyFlags(Gui::kBaseFlag_Active));
    // Sends straight to the icon and returns whether it was handled; false leaves the event free
    // for other handlers.
    auto Send = [](Gui::BaseItemImpl* pIcon, int32_t nType, uint32_t uUser) {
        Gui::UserEventImpl event(nType, pIcon, uUser);
        return pIcon->HandleEvent(&event);
    };
    EXPECT_FALSE(Send(pChat, Gui::kGuiEvent_PointerEnter, 2));
    EXPECT_FALSE(Send(pReady, Gui::kGuiEvent_PointerEnter, 4));
    EXPECT_EQ(p->GetStatusHover(2), FeTeamButton::kHover_Chat);
    EXPECT_EQ(p->GetStatusHover(4), FeTeamButton::kHover_Ready);
    // Users 2 and 4 hover over different icons at once, and the remaining slots must stay
    // untouched by either.
    for (uint32_t u : {0u, 1u, 3u})
        EXPECT_EQ(p->GetStatusHover(u), FeTeamButton::kHover_None);
    EXPECT_FALSE(Send(pChat, Gui::kGuiEvent_PointerLeave, 2));
    EXPECT_EQ(p->GetStatusHover(2), FeTeamButton::kHover_None);
}
