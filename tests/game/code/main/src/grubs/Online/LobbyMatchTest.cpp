// The lobby's steps around its match: the players seated by match team
// whatever order the session lists them in, the voice slots, the network
// game opened and closed, presence while playing and back in the lobby,
// and leaving.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FixedSession.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/LobbyMatch.h"
#include "grubs/Online/NetGame.h"
#include "grubs/Online/NetGameWorld.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Online/VoiceChatState.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
// Network time and synchronisation stand still: only the network game's
// own opening and closing are looked at.
class QuietWorld : public NetGameWorld
{
public:
    void TimeInit(std::shared_ptr<const NetSession>) override {}
    void TimeDone() override {}
    void SetTimeMode(TimeMode) override {}
    void TimeTakeFrames() override {}
    void TimePump() override {}
    void SyncKick(std::shared_ptr<const NetSession>, bool) override {}
    void SyncPump() override {}
    bool SyncIsIdle() override { return true; }
    void SyncDone() override {}
};

// Voice pages and presence as the lobby asked for them, one line each.
struct Recorder : VoiceChatState::Links, PresenceHelper::Links
{
    explicit Recorder(const FixedSession& session) : m_Session(session)
    {
        VoiceChatState::SetLinks(this);
        PresenceHelper::SetLinks(this);
        NetGame::SetWorld(&world);
        InputSystem::Init();
        UserMan::Init();
    }
    ~Recorder() override
    {
        NetGame::Done();
        NetGame::SetWorld(nullptr);
        UserMan::Term();
        InputSystem::Clear();
        VoiceChatState::SetLinks(nullptr);
        PresenceHelper::SetLinks(nullptr);
        VoiceChatState::Reset();
        PresenceHelper::m_PresenceMode = PresenceHelper::kPresenceModeMax;
    }
    std::vector<XPlatform::Rival> GetRivals() override { return m_Session.GetRivals(); }
    XPlatform::MicModeEnum GetSavedMicMode(uint64_t) override { return XPlatform::kMicMode_PushToTalk; }
    void EnableVoice(const XPlatform::Rival& rival, uint32_t uUser, uint32_t) override
    {
        log.push_back("voice " + std::to_string(rival.GetCode()) + " slot " + std::to_string(uUser));
    }
    void SetMicMode(const XPlatform::Rival&, XPlatform::MicModeEnum) override {}
    void SetDucking(const XPlatform::Rival&, float) override {}
    void UseSpeakers(const XPlatform::Rival&, bool) override {}
    void UseHeadset(const XPlatform::Rival&, const XPlatform::Rival&, bool) override {}
    void SetNamedValue(const char* pszName, const char* pszValue) override
    {
        log.push_back(std::string(pszName) + "=" + pszValue);
    }
    void SendPresence(const XPlatform::Gamer& gamer, const char* pszMode) override
    {
        log.push_back("presence " + std::to_string(gamer.GetCode()) + " " + pszMode);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    const FixedSession& m_Session;
    QuietWorld world;
    std::vector<std::string> log;
};

std::vector<uint64_t> Codes(const std::vector<XPlatform::Rival>& rivals)
{
    std::vector<uint64_t> codes;
    for (const XPlatform::Rival& rival : rivals)
        codes.push_back(rival.GetCode());
    return codes;
}

uint32_t ActivePeeps()
{
    uint32_t auPeeps[UserMan::kMaxGuiUsers] = {};
    return UserMan::GetActivePeeps(auPeeps);
}
} // namespace

// The session lists its players in its own order on each machine; the
// match's teams decide the slots. A player of no team keeps its place
// after the teams' players.
TEST(LobbyMatch, EachTeamsRivalTakesTheTeamsSlotWhateverTheSessionsOrder)
{
    auto session = std::make_shared<FixedSession>(3, 7);
    Recorder r(*session);
    session->Add(22, 3);
    session->Add(44, 9);
    session->Add(11, 7);
    session->Add(33, 9);
    const uint32_t uOwn = UserMan::AddPeepWithGamer(
        XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(session->LocalGamer().Get())));
    ASSERT_NE(uOwn, UserMan::kInvalidPeep);

    const std::vector<XPlatform::Rival> seated = LobbyMatch::PrepareMatchPlayers(*session, {11, 33, 22});
    EXPECT_EQ(Codes(seated), (std::vector<uint64_t>{11, 33, 22, 44}));
    EXPECT_EQ(session->m_Locks, std::vector<bool>{true});
    for (int32_t nSlot = 0; nSlot < 4; ++nSlot)
    {
        const uint32_t uPeep = UserMan::FindPeepBySlot(nSlot);
        ASSERT_NE(uPeep, UserMan::kInvalidPeep) << nSlot;
        EXPECT_EQ(UserMan::GetLogin(uPeep)->GetCode(), seated[static_cast<size_t>(nSlot)].GetCode()) << nSlot;
    }
    EXPECT_EQ(UserMan::FindPeepBySlot(2), uOwn) << "this machine's own player keeps its gamer's player";
    EXPECT_EQ(ActivePeeps(), 4u);
}

// Entered, given teams, played and back: the voice slots of the teams'
// rivals in team order, the network game open only for the match, this
// machine's player shown in the match and then in the lobby again, the
// session unlocked for the next match.
TEST(LobbyMatch, AnUnrankedMatchOpensTheNetworkGameAndReturnsToTheLobby)
{
    auto session = std::make_shared<FixedSession>(7, 7);
    Recorder r(*session);
    session->Add(11, 7);
    session->Add(22, 3);
    LobbyMatch::Enter();
    for (uint32_t i = 0; i < VoiceChatState::kSlotCount; ++i)
        EXPECT_EQ(VoiceChatState::GetSlot(i).uRivalCode, 0u) << "four free voice slots";
    LobbyMatch::GiveVoiceSlots(session->GetRivals());
    // The same teams again (a match data page repeated): no second slot.
    LobbyMatch::GiveVoiceSlots(session->GetRivals());
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"voice 11 slot 0", "voice 22 slot 1"}));

    UserMan::AddPeepWithGamer(
        XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(session->LocalGamer().Get())));
    LobbyMatch::PrepareMatchPlayers(*session, {11, 22});
    EXPECT_EQ(ActivePeeps(), 2u);
    LobbyMatch::StartMatch(session);
    EXPECT_TRUE(LobbyMatch::IsNetGameOpen());
    EXPECT_TRUE(NetGame::IsOpen());
    EXPECT_TRUE(NetGame::Current().bLead) << "the master leads until the first turn";
    LobbyMatch::MatchStarted(*session, false);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"MultiplayerStatus=StatusDrawing", "presence 11 OnlinePlayerMatch"}));

    EXPECT_TRUE(LobbyMatch::MatchOver(*session, false));
    EXPECT_FALSE(LobbyMatch::IsNetGameOpen());
    EXPECT_FALSE(NetGame::IsOpen());
    EXPECT_EQ(ActivePeeps(), 1u) << "the remote player goes with its match";
    EXPECT_EQ(session->m_Locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.Take(),
              (std::vector<std::string>{"FrontEndArea=FrontEndMultiplayerLobby", "presence 11 OnlinePlayerMatch"}));
}

// A ranked match, or a session that ended meanwhile, leaves the lobby
// after the match: the session stays locked, nothing is shown. Leaving
// with the network game open closes it and lets the session's logins go.
TEST(LobbyMatch, ARankedMatchOrAnEndedSessionLeavesTheLobby)
{
    struct Row
    {
        const char* pszCase;
        bool bRanked;
        XPlatform::Result uResult;
        const char* pszPresence;
    };
    const Row rows[] = {
        {"ranked", true, XPlatform::kResult_Running, "presence 11 OnlineRankedMatch"},
        {"the session ended", false, XPlatform::kResult_Failure, "presence 11 OnlinePlayerMatch"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszCase);
        auto session = std::make_shared<FixedSession>(7, 7);
        Recorder r(*session);
        session->Add(11, 7);
        session->Add(22, 3);
        UserMan::AddPeepWithGamer(
            XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(session->LocalGamer().Get())));
        LobbyMatch::PrepareMatchPlayers(*session, {11, 22});
        LobbyMatch::StartMatch(session);
        LobbyMatch::MatchStarted(*session, row.bRanked);
        EXPECT_EQ(r.Take(), (std::vector<std::string>{"MultiplayerStatus=StatusDrawing", row.pszPresence}));
        session->m_Result = row.uResult;
        EXPECT_FALSE(LobbyMatch::MatchOver(*session, row.bRanked));
        EXPECT_FALSE(NetGame::IsOpen());
        EXPECT_EQ(session->m_Locks, std::vector<bool>{true});
        EXPECT_TRUE(r.Take().empty());
    }

    // Leaving in the middle of the match.
    auto session = std::make_shared<FixedSession>(3, 7);
    Recorder r(*session);
    session->Add(11, 7);
    session->Add(22, 3);
    UserMan::AddPeepWithGamer(
        XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(session->LocalGamer().Get())));
    LobbyMatch::PrepareMatchPlayers(*session, {11, 22});
    LobbyMatch::StartMatch(session);
    EXPECT_FALSE(NetGame::Current().bLead) << "a member follows";
    LobbyMatch::Exit(*session);
    EXPECT_FALSE(LobbyMatch::IsNetGameOpen());
    EXPECT_FALSE(NetGame::IsOpen());
    EXPECT_EQ(ActivePeeps(), 1u) << "the host's player went with the logins";
    EXPECT_FALSE(UserMan::GetLogin(UserMan::FindPeepByGamer(XPlatform::Handle<XPlatform::GamerImpl>(
        static_cast<XPlatform::GamerImpl*>(session->LocalGamer().Get())))))
        << "this machine's player keeps no login";
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"FrontEndArea=FrontEndGeneral", "presence 22 FrontEnd"}));
}
