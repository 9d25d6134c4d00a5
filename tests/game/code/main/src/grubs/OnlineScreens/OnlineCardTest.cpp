// The player card opened on another machine's team from the lobby, on the
// game's layouts and texts: what it offers, the mute and its label, and the
// way back to the lobby once the team's rival has left the match's slots.
#include <string>
#include <vector>

#include "game/code/main/src/grubs/OnlineScreens/OnlineScreensTestSupport.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"

using namespace OnlineTest;

namespace
{
// The voice chat state's calls land nowhere: the card only asks it.
struct SilentVoice : VoiceChatState::Links
{
    std::vector<XPlatform::Rival> GetRivals() override { return rivals; }
    XPlatform::MicModeEnum GetSavedMicMode(uint64_t) override { return XPlatform::kMicMode_AlwaysOn; }
    void EnableVoice(const XPlatform::Rival&, uint32_t, uint32_t) override {}
    void SetMicMode(const XPlatform::Rival&, XPlatform::MicModeEnum) override {}
    void SetDucking(const XPlatform::Rival&, float) override {}
    void UseSpeakers(const XPlatform::Rival&, bool bOn) override { speakers.push_back(bOn); }
    void UseHeadset(const XPlatform::Rival&, const XPlatform::Rival&, bool) override {}
    std::vector<XPlatform::Rival> rivals;
    std::vector<bool> speakers;
};
} // namespace

using OnlineCard = Fixture;

// Another machine's team: the card offers the profile and the mute, and
// the kick only to the session's master. "Mute" goes through the voice
// chat state and the button then offers "Unmute", and back. A rival no
// longer in the match's slots takes the card back to the lobby.
TEST_F(OnlineCard, AnotherPlayersCardMutesAndOffersTheKickToTheMasterOnly)
{
    constexpr uint64_t kGuest = 0x77;
    net->rivals.push_back({kGuest, 2, false, "Guest"});
    const XPlatform::Rival guest(pMember->session.Rival(kGuest).Get());
    SilentVoice voice;
    voice.rivals = {guest};
    VoiceChatState::SetLinks(&voice);
    const std::string mute = Looked("Gui.PlayerCard.MutePlayer");
    const std::string unmute = Looked("Gui.PlayerCard.UnmutePlayer");
    ASSERT_NE(mute, unmute);
    for (const bool bMaster : {true, false})
    {
        SCOPED_TRACE(bMaster ? "the master" : "a member");
        UserMatchParameters::ClearTeams();
        UserTeamData team;
        team.SetName("Guests");
        team.SetRival(guest);
        ASSERT_TRUE(UserMatchParameters::AddTeam(team));
        FeSetBaseScreen(Main(), Gui::Hash("ScreenNetworkGameLobby"));
        auto* pCard = GoTo<ScreenVersusPlayerCardHandler>("ScreenVersusPlayerCard");
        ASSERT_NE(pCard, nullptr);
        // The lobby under the card gave the session's rivals their voice.
        VoiceChatState::Reset();
        VoiceChatState::EnableRival(guest);
        pCard->SetupOnline(0, false, bMaster, false, false);
        const std::vector<const char*> offered = pCard->OfferedOptions();
        std::vector<std::string> expected = {"ViewProfile", "MutePlayer"};
        if (bMaster)
            expected.push_back("KickPlayer");
        EXPECT_EQ(std::vector<std::string>(offered.begin(), offered.end()), expected);
        const Gui::GridItem& s = pCard->GetScreen();
        EXPECT_EQ(TextOf(s, "MutePlayer.TextDescriptive"), mute);
        voice.speakers.clear();
        Press(s, "MutePlayer");
        EXPECT_TRUE(VoiceChatState::IsRivalMuted(guest));
        EXPECT_EQ(voice.speakers, std::vector<bool>{false});
        EXPECT_EQ(TextOf(s, "MutePlayer.TextDescriptive"), unmute);
        Press(s, "MutePlayer");
        EXPECT_FALSE(VoiceChatState::IsRivalMuted(guest));
        EXPECT_EQ(TextOf(s, "MutePlayer.TextDescriptive"), mute);

        // The guest's team is gone from the slots: back to the lobby.
        UserMatchParameters::ClearTeams();
        AddOwnTeam();
        EXPECT_FALSE(pCard->FindRivalSlot());
        Settle();
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenNetworkGameLobby"));
        FeClearScreens();
        Gui::Update();
    }
    VoiceChatState::Reset();
    VoiceChatState::SetLinks(nullptr);
}
