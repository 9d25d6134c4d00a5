// The mute list over a lobby session of three machines: one row per remote
// player in team order, the selection and the grub preview following the
// focus, muting through the voice chat state and the marks it shows, the
// gamer card request, and the screen leaving once, when its last remote
// player has gone.
#include <string>
#include <vector>

#include "game/code/main/src/grubs/OnlineScreens/OnlineScreensTestSupport.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/matchsetup/ScreenMuteListHandler.h"

using namespace OnlineTest;

namespace
{
constexpr uint32_t kShownFlag = Gui::kBaseFlag_Visible;
constexpr uint32_t kFocusable = Gui::kBaseFlag_Focusable;

struct ListLinks : ScreenMuteListHandler::Links
{
    std::shared_ptr<const NetSession> GetSession() override { return pPlatform->session; }
    XPlatform::Docket CreatePage(const char* pszForm) override { return pPlatform->CreatePage(pszForm); }
    void SendToPortal(XPlatform::Docket& page) override
    {
        sent.push_back(page);
        page = XPlatform::Docket();
    }
    FakePlatform* pPlatform = nullptr;
    std::vector<XPlatform::Docket> sent;
};

// The voice calls the muting makes, as "speakers <code> on|off" and
// "headset <local> <remote> on|off".
struct VoiceLinks : VoiceChatState::Links
{
    std::vector<XPlatform::Rival> GetRivals() override { return pSession->GetRivals(); }
    XPlatform::MicModeEnum GetSavedMicMode(uint64_t) override { return XPlatform::kMicMode_AlwaysOn; }
    void EnableVoice(const XPlatform::Rival&, uint32_t, uint32_t) override {}
    void SetMicMode(const XPlatform::Rival&, XPlatform::MicModeEnum) override {}
    void SetDucking(const XPlatform::Rival&, float) override {}
    void UseSpeakers(const XPlatform::Rival& rival, bool bOn) override
    {
        calls.push_back("speakers " + std::to_string(rival.GetCode()) + (bOn ? " on" : " off"));
    }
    void UseHeadset(const XPlatform::Rival& source, const XPlatform::Rival& target, bool bOn) override
    {
        calls.push_back("headset " + std::to_string(source.GetCode()) + " " + std::to_string(target.GetCode()) +
                        (bOn ? " on" : " off"));
    }
    const NetSession* pSession = nullptr;
    std::vector<std::string> calls;
};
} // namespace

struct MuteList : Fixture
{
    static constexpr uint64_t kFirst = 0x77, kSecond = 0x88;

    void SetUp() override
    {
        Fixture::SetUp();
        listLinks.pPlatform = platform.get();
        ScreenMuteListHandler::SetLinks(&listLinks);
        voiceLinks.pSession = &pMember->session;
        VoiceChatState::SetLinks(&voiceLinks);
        VoiceChatState::Reset();
        net->rivals.push_back({kFirst, 2, false, "First"});
        net->rivals.push_back({kSecond, 3, false, "Second"});
        ++net->uChange;
        // The lobby's teams: the host's own first, then each guest's.
        UserMatchParameters::SetSessionSlots(4);
        const std::pair<uint64_t, const char*> aTeams[] = {{kGamer, "Hosts"}, {kFirst, "Firsts"}, {kSecond, "Seconds"}};
        for (const auto& [uCode, pszName] : aTeams)
        {
            UserTeamData team;
            team.SetName(pszName);
            team.SetRival(XPlatform::Rival(pMember->session.Rival(uCode).Get()));
            ASSERT_TRUE(UserMatchParameters::AddTeam(team));
            VoiceChatState::EnableRival(Rival(uCode));
        }
        voiceLinks.calls.clear();
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        pList = GoTo<ScreenMuteListHandler>("ScreenMuteList");
        ASSERT_NE(pList, nullptr);
        Pump(Screen());
    }
    void TearDown() override
    {
        VoiceChatState::Reset();
        VoiceChatState::SetLinks(nullptr);
        ScreenMuteListHandler::SetLinks(nullptr);
        Fixture::TearDown();
    }
    const Gui::GridItem& Screen() const { return pList->GetScreen(); }
    XPlatform::Rival Rival(uint64_t uCode) const { return XPlatform::Rival(pMember->session.Rival(uCode).Get()); }
    bool Shown(const char* pszItem) const { return (Flags(Screen(), pszItem) & kShownFlag) != 0; }
    void Focus(const char* pszItem) const
    {
        Gui::BaseItemImpl* pItem = Screen().FindItem(pszItem).Get();
        ASSERT_NE(pItem, nullptr) << pszItem;
        Gui::UserEventImpl focus(7, pItem, User());
        Screen()->HandleEvent(&focus);
    }

    ListLinks listLinks;
    VoiceLinks voiceLinks;
    ScreenMuteListHandler* pList = nullptr;
};

// Two rows, the remote players' teams in team order (the host's own is not
// listed); the two rows left are not usable. The selection follows the
// focus, and so does the preview: hidden on "Back", shown again on a row.
TEST_F(MuteList, RowsListTheRemotePlayersAndThePreviewFollowsTheFocus)
{
    EXPECT_EQ(TextOf(Screen(), "Button0.TextDescriptive"), "Firsts");
    EXPECT_EQ(TextOf(Screen(), "Button1.TextDescriptive"), "Seconds");
    EXPECT_EQ(pList->GetRowTeam(0), 1u);
    EXPECT_EQ(pList->GetRowTeam(1), 2u);
    EXPECT_EQ(pList->GetRowTeam(2), ScreenMuteListHandler::kNoTeam);
    EXPECT_NE(Flags(Screen(), "Button1") & kFocusable, 0u);
    EXPECT_EQ(Flags(Screen(), "Button2") & kFocusable, 0u);
    EXPECT_EQ(Flags(Screen(), "Button3") & kFocusable, 0u);
    EXPECT_TRUE(Shown("Button0.ChatInActive"));
    EXPECT_FALSE(Shown("Button0.ChatMute"));

    Focus("Button1");
    EXPECT_EQ(pList->GetSelection(), 1);
    EXPECT_TRUE(Shown("GrubMesh"));
    Focus("Back");
    EXPECT_EQ(pList->GetSelection(), -1);
    EXPECT_FALSE(Shown("GrubMesh"));
    Focus("Button0");
    EXPECT_EQ(pList->GetSelection(), 0);
    EXPECT_TRUE(Shown("GrubMesh"));
}

// Muting the selected player turns its speakers and every local player's
// headset toward it off, and its row shows the muted mark; a talking
// player shows the talking mark, unless muted. With "Back" selected,
// nothing is muted. A row's press asks for the player's gamer card.
TEST_F(MuteList, MutingGoesThroughTheVoiceStateAndTheRowShowsItsMark)
{
    Focus("Button0");
    pList->ToggleMute();
    const std::vector<std::string> muted = {"speakers 119 off", "headset 16962 119 off"};
    EXPECT_EQ(voiceLinks.calls, muted);
    EXPECT_TRUE(VoiceChatState::IsRivalMuted(Rival(kFirst)));
    Pump(Screen());
    EXPECT_TRUE(Shown("Button0.ChatMute"));
    EXPECT_FALSE(Shown("Button0.ChatInActive"));

    pMember->session.Rival(kSecond)->SetMicMode(XPlatform::kMicMode_AlwaysOn);
    pMember->session.Rival(kSecond)->SetTalking(true);
    Pump(Screen());
    EXPECT_TRUE(Shown("Button1.ChatActive"));
    EXPECT_FALSE(Shown("Button1.ChatInActive"));
    Focus("Button1");
    pList->ToggleMute();
    Pump(Screen());
    EXPECT_TRUE(Shown("Button1.ChatMute"));
    EXPECT_FALSE(Shown("Button1.ChatActive"));

    Focus("Back");
    voiceLinks.calls.clear();
    pList->ToggleMute();
    EXPECT_TRUE(voiceLinks.calls.empty());

    Focus("Button1");
    pList->ShowGamerCard();
    ASSERT_EQ(listLinks.sent.size(), 1u);
    XPlatform::Docket& card = listLinks.sent[0];
    uint64_t uTarget = 0, uRequester = 0;
    card.GetUint64("GamerCode", uTarget);
    card.GetUint64("RequesterGamerCode", uRequester);
    EXPECT_EQ(uTarget, kSecond);
    EXPECT_EQ(uRequester, kGamer);
}

// A player leaving takes its row away and the selection moves up to a
// row still there; the last remote player leaving takes the screen back,
// once, however often it is pumped after.
TEST_F(MuteList, RowsFollowTheLeavingPlayersAndTheLastOneTakesTheListBackOnce)
{
    Focus("Button1");
    pMember->session.Rival(kFirst)->SetResult(XPlatform::kResult_Failure);
    ++net->uChange;
    Pump(Screen(), 2);
    EXPECT_EQ(TextOf(Screen(), "Button0.TextDescriptive"), "Seconds");
    EXPECT_EQ(Flags(Screen(), "Button1") & kFocusable, 0u);
    EXPECT_EQ(pList->GetSelection(), 0);
    EXPECT_FALSE(pList->IsLeaving());

    const int32_t nDepth = FeGetStackDepth();
    pMember->session.Rival(kSecond)->SetResult(XPlatform::kResult_Failure);
    ++net->uChange;
    Pump(Screen());
    EXPECT_TRUE(pList->IsLeaving());
    Settle();
    EXPECT_EQ(FeGetStackDepth(), nDepth - 1);
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenMain"));
}

// The last remote player leaving rebuilds the list once (the selection back
// on the first row for every GUI user, as on entry) and only then goes back;
// later changes of the rival list while it goes neither rebuild it again
// (every user's selection, moved to "Back", stays there) nor go back again.
TEST_F(MuteList, TheLastRemotePlayerLeavingRebuildsTheListOnceThenGoesBackOnce)
{
    const Gui::ListItem list(Screen().Get());
    ASSERT_TRUE(list.IsValid());
    const int32_t nFirstRow = list->IndexOf(Screen().FindItem("Button0").Get());
    const int32_t nBack = list->IndexOf(Screen().FindItem("Back").Get());
    ASSERT_GE(nFirstRow, 0);
    ASSERT_GE(nBack, 0);
    const auto SelectedOfEveryUser = [&] {
        std::vector<int32_t> selected;
        for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
            selected.push_back(list->GetSelectedIndex(u));
        return selected;
    };
    const auto Every = [](int32_t nIndex) { return std::vector<int32_t>(Gui::kMaxUsers, nIndex); };
    Focus("Back");
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        list->SetSelectedIndex(u, nBack);
    ASSERT_EQ(pList->GetSelection(), -1);

    const int32_t nDepth = FeGetStackDepth();
    pMember->session.Rival(kFirst)->SetResult(XPlatform::kResult_Failure);
    pMember->session.Rival(kSecond)->SetResult(XPlatform::kResult_Failure);
    ++net->uChange;
    Pump(Screen());
    EXPECT_TRUE(pList->IsLeaving());
    EXPECT_EQ(pList->GetSelection(), 0);
    EXPECT_EQ(SelectedOfEveryUser(), Every(nFirstRow));

    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        list->SetSelectedIndex(u, nBack);
    for (int i = 0; i < 3; ++i)
    {
        ++net->uChange;
        Pump(Screen());
    }
    EXPECT_EQ(SelectedOfEveryUser(), Every(nBack));
    Settle();
    EXPECT_EQ(FeGetStackDepth(), nDepth - 1);
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenMain"));
}
