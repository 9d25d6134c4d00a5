/*
 * Drives the voice chat slots, the presence texts and the hooks that join turn logic and game flow
 * to the network game, and checks what each one sends. The voice and presence tests put a recorder
 * in place of the real links; it turns each call into a line of text, so one comparison covers
 * content, order and absence of calls. The helpers keep their state outside the test objects, so
 * the recorder resets it on the way in and out, and the link tests pair Install(true) with
 * Install(false). The last test runs two machines over a fake net and switches between them with
 * Enter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetGameTestSupport.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Online/NetGame.h"
#include "grubs/Online/OnlineLinks.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/framework/GameFlowHooks.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

using XPlatform::Handle;
using XPlatform::Rival;
using XPlatform::RivalImpl;

namespace
{
// Voice pages and presence as the links were asked for them, one line each.
struct VoicePresenceRecorder : VoiceChatState::Links, PresenceHelper::Links
{
    // Resetting after the links are in place gives each test empty voice slots, which matters
    // because the expected lines contain slot numbers.
    VoicePresenceRecorder()
    {
        VoiceChatState::SetLinks(this);
        PresenceHelper::SetLinks(this);
        VoiceChatState::Reset();
    }
    // The helpers must let go of this object before it dies. The presence mode goes back to
    // kPresenceModeMax, the "no mode" state; a mode left over from one test would make a later
    // Publish send something before SetMode was called.
    ~VoicePresenceRecorder() override
    {
        VoiceChatState::SetLinks(nullptr);
        PresenceHelper::SetLinks(nullptr);
        VoiceChatState::Reset();
        PresenceHelper::m_PresenceMode = PresenceHelper::kPresenceModeMax;
    }
    // Adds a player to the session list only; it gets no voice slot until EnableRival. What makes
    // a player local here is the gamer handle: a remote one is built with an empty handle and with
    // device 2 instead of 1.
    Rival Add(uint64_t uCode, bool bLocal)
    {
        Handle<XPlatform::ObjectImpl> gamer;
        if (bLocal)
            gamer = Handle<XPlatform::ObjectImpl>(new XPlatform::GamerImpl(nullptr, uCode, "Gamer", {}));
        owned.push_back(Handle<RivalImpl>(new RivalImpl(nullptr, uCode, "Rival", bLocal ? 1 : 2, gamer)));
        rivals.push_back(Rival(owned.back().Get()));
        return rivals.back();
    }
    static std::string Code(const Rival& rival) { return std::to_string(rival.GetCode()); }

    std::vector<Rival> GetRivals() override { return rivals; }
    XPlatform::MicModeEnum GetSavedMicMode(uint64_t) override { return XPlatform::kMicMode_PushToTalk; }
    void EnableVoice(const Rival& rival, uint32_t uUser, uint32_t uHead) override
    {
        log.push_back("enable " + Code(rival) + " " + std::to_string(uUser) + " " + std::to_string(uHead));
    }
    void SetMicMode(const Rival& rival, XPlatform::MicModeEnum eMode) override
    {
        // The mode is logged as its enum number, so the push-to-talk mode returned by
        // GetSavedMicMode shows up as the 4 in "mic 1 4".
        log.push_back("mic " + Code(rival) + " " + std::to_string(eMode));
    }
    void SetDucking(const Rival& rival, float fLevel) override
    {
        // The level is compared rather than printed, which keeps float formatting out of the
        // expected text; a level other than 0.8f reads as "?".
        log.push_back("duck " + Code(rival) + (fLevel == 0.8f ? " 0.8" : " ?"));
    }
    void UseSpeakers(const Rival& rival, bool bYes) override
    {
        log.push_back("speakers " + Code(rival) + (bYes ? " on" : " off"));
    }
    void UseHeadset(const Rival& source, const Rival& target, bool bYes) override
    {
        log.push_back("headset " + Code(source) + ">" + Code(target) + (bYes ? " on" : " off"));
    }
    void SetNamedValue(const char* pszName, const char* pszValue) override
    {
        log.push_back(std::string(pszName) + "=" + pszValue);
    }
    void SendPresence(const XPlatform::Gamer& gamer, const char* pszMode) override
    {
        log.push_back("presence " + std::string(pszMode));
    }

    // Kept apart from the session list so that a test can shrink rivals, as when a player leaves,
    // while the object behind it stays held.
    std::vector<Handle<RivalImpl>> owned;
    std::vector<Rival> rivals;
    std::vector<std::string> log;
};
} // namespace

TEST(VoiceChatState, EnablingJoinsEachLocalPlayerWithEachRemoteOneInListOrder)
{
    VoicePresenceRecorder r;
    const Rival one = r.Add(1, true);
    const Rival two = r.Add(2, true);
    VoiceChatState::EnableRival(one);
    // User and head numbers both follow the slot: the first player enabled gets 0 0, the second 1
    // 1 and the remote one below 2 2.
    VoiceChatState::EnableRival(two);
    // No remote player in the session yet: no headset pages.
    EXPECT_EQ(r.log, (std::vector<std::string>{"enable 1 0 0", "mic 1 4", "duck 1 0.8", "enable 2 1 1", "mic 2 4",
                                               "duck 2 0.8"}));
    r.log.clear();
    const Rival far = r.Add(9, false);
    // A remote player gets no microphone or ducking page. It gets speakers, then one headset page
    // from each enabled local player, 1 before 2.
    VoiceChatState::EnableRival(far);
    EXPECT_EQ(r.log, (std::vector<std::string>{"enable 9 2 2", "speakers 9 on", "headset 1>9 on", "headset 2>9 on"}));
    EXPECT_TRUE(VoiceChatState::IsRivalEnabled(far));
    EXPECT_FALSE(VoiceChatState::IsRivalVoiced(far)); // no voice heard yet
    // Set directly on the player's object, so no page is logged; only the answer of IsRivalVoiced
    // changes.
    far.Get()->SetMicMode(XPlatform::kMicMode_AlwaysOn);
    EXPECT_TRUE(VoiceChatState::IsRivalVoiced(far));

    // A local player enabled after a remote one joins it too.
    r.log.clear();
    // With the slots emptied, the remote player takes slot 0 and player 1 lands in slot 1, hence
    // "enable 1 1 1". Player 2 is still in the session but has no slot.
    VoiceChatState::Reset();
    VoiceChatState::EnableRival(far);
    r.log.clear();
    VoiceChatState::EnableRival(one);
    EXPECT_EQ(r.log, (std::vector<std::string>{"enable 1 1 1", "mic 1 4", "duck 1 0.8", "headset 1>9 on"}));
}

TEST(VoiceChatState, AFifthPlayerIsRefusedAndNothingIsSent)
{
    VoicePresenceRecorder r;
    for (uint64_t u = 1; u <= 4; ++u)
        VoiceChatState::EnableRival(r.Add(u, false));
    r.log.clear();
    AssertCatcher asserts;
    // The fifth player is in the session list like the others, so the refusal comes from the full
    // slots alone.
    const Rival fifth = r.Add(5, false);
    VoiceChatState::EnableRival(fifth);
    EXPECT_TRUE(asserts.Saw("fifth user"));
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(VoiceChatState::IsRivalEnabled(fifth));
    // Nobody was displaced: slot 0 still holds code 1, slot 1 code 2, and so on.
    for (uint32_t i = 0; i < VoiceChatState::kSlotCount; ++i)
        EXPECT_EQ(VoiceChatState::GetSlot(i).uRivalCode, i + 1);
}

TEST(VoiceChatState, MutesFollowTheSlotAndThePlatformFlagWins)
{
    VoicePresenceRecorder r;
    const Rival me = r.Add(1, true);
    const Rival far = r.Add(9, false);
    // The order fixes the slots: the local player is in 0 and the remote one in 1, which is the
    // slot read further down.
    VoiceChatState::EnableRival(me);
    VoiceChatState::EnableRival(far);
    r.log.clear();

    VoiceChatState::SetRivalMuted(far, true);
    EXPECT_TRUE(VoiceChatState::IsRivalMuted(far));
    EXPECT_EQ(r.log, (std::vector<std::string>{"speakers 9 off", "headset 1>9 off"}));

    // Muted by the platform too: unmuting clears the slot and sends the
    // pages, but the player still reads as muted.
    far.SetMuted(true);
    r.log.clear();
    AssertCatcher asserts;
    VoiceChatState::SetRivalMuted(far, false);
    EXPECT_EQ(r.log, (std::vector<std::string>{"speakers 9 on", "headset 1>9 on"}));
    EXPECT_FALSE(VoiceChatState::GetSlot(1).bMuted);
    EXPECT_TRUE(VoiceChatState::IsRivalMuted(far));
    // The platform's flag has to be cleared here, or the player would still read as muted after
    // pruning and hide whether the slot's own mute went.
    far.SetMuted(false);

    // Without a slot nothing changes.
    r.log.clear();
    const Rival stranger = r.Add(7, false);
    VoiceChatState::SetRivalMuted(stranger, true);
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(VoiceChatState::IsRivalMuted(stranger));

    // A player who left keeps its slot until pruned; pruning frees it with
    // its mute, so a returning player is heard again.
    VoiceChatState::SetRivalMuted(far, true);
    // Only the session list changes; the slot is released when PruneRivals compares against it.
    r.rivals = {me};
    EXPECT_TRUE(VoiceChatState::IsRivalEnabled(far));
    r.log.clear();
    VoiceChatState::PruneRivals();
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(VoiceChatState::IsRivalEnabled(far));
    EXPECT_FALSE(VoiceChatState::IsRivalMuted(far));
    EXPECT_TRUE(VoiceChatState::IsRivalEnabled(me));

    // The saved microphone mode goes out for a local player only.
    r.log.clear();
    VoiceChatState::UpdateMicMode(me);
    EXPECT_EQ(r.log, (std::vector<std::string>{"mic 1 4"}));
}

TEST(PresenceHelper, ModesGoOutByNameOnlyBelowTheLimit)
{
    VoicePresenceRecorder r;
    const Handle<XPlatform::GamerImpl> impl(new XPlatform::GamerImpl(nullptr, 5, "Gamer", {}));
    const XPlatform::Gamer gamer(impl.Get());
    AssertCatcher asserts;
    // Nothing before a mode is set.
    PresenceHelper::Publish(gamer);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(asserts.Count(), 1u);

    PresenceHelper::SetMode(0);
    PresenceHelper::Publish(gamer);
    PresenceHelper::SetMode(11);
    PresenceHelper::Publish(gamer);
    // Modes 0 and 11 are sent by name, while 12 is past the last one and adds no line to the log.
    PresenceHelper::SetMode(12);
    PresenceHelper::Publish(gamer);
    EXPECT_EQ(r.log, (std::vector<std::string>{"presence Idle", "presence DLCMissionPuzzle"}));

    r.log.clear();
    // These setters send at once, without Publish. Status 1 and area 6 have names and go out;
    // status 3 and area 9 are out of range and are dropped.
    PresenceHelper::SetSinglePlayerLevelNumber(12);
    PresenceHelper::SetSinglePlayerCategory("Puzzle");
    PresenceHelper::SetMultiplayerStatus(1);
    PresenceHelper::SetMultiplayerStatus(3);
    PresenceHelper::SetFrontEndArea(6);
    PresenceHelper::SetFrontEndArea(9);
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"SinglePlayerLevelNumber=12", "SinglePlayerCategory=CategoryPuzzle",
                                        "MultiplayerStatus=StatusDrawing", "FrontEndArea=FrontEndMultiplayerLobby"}));
}

TEST(OnlineLinks, TheTurnLogicsOnlineSeamReachesTheNetworkGame)
{
    OnlineLinks::Install(true);
    TurnOnlineHooks& hooks = GetTurnOnlineHooks();
    // No session: the turn's start and end change nothing and the session
    // is not busy.
    hooks.TeamPlays(0);
    hooks.TurnOver();
    EXPECT_FALSE(hooks.IsSessionBusy());
    EXPECT_FALSE(NetGame::Current().bTurnActive);
    OnlineLinks::Install(false);
    // Compares addresses: after uninstalling, the getter must hand out a different object from the
    // one taken while the links were installed.
    EXPECT_NE(&GetTurnOnlineHooks(), &hooks);
}

// The game flow's network game: offline (no network game open) the match
// starts at once and nothing is sent; online the joiner waits for the
// master's match spec.
TEST(OnlineLinks, TheGameFlowWaitsForTheMastersMatchSpecOnlyOnline)
{
    OnlineLinks::Install(true);
    GameFlowHooks flow;
    EXPECT_FALSE(flow.IsOnlineMatch());
    EXPECT_TRUE(flow.IsMatchSpecReady());
    {
        NetGameTest::Net net;
        NetGameTest::Machine& a = net.Add(1);
        NetGameTest::Machine& b = net.Add(2);
        net.AddRival(11, 1, "Alpha");
        net.AddRival(12, 2, "Bravo");
        net.InitAll();
        a.world.spec = {1, 2, 3};
        // The flow object takes no machine argument, so Enter decides whose network game it sees.
        // Machine b is the joiner and has no spec yet.
        b.Enter();
        EXPECT_TRUE(flow.IsOnlineMatch());
        EXPECT_FALSE(flow.IsMatchSpecReady());
        // The same call is made on both machines: on the joiner it must send nothing, on the
        // master it sends the spec bytes 1, 2, 3, which b can read after delivery.
        flow.SendMatchSpecIfHost();
        EXPECT_EQ(b.session->CountSent("MatchSpec"), 0u);
        a.Enter();
        flow.SendMatchSpecIfHost();
        net.Deliver();
        b.Enter();
        EXPECT_TRUE(flow.IsMatchSpecReady());
        EXPECT_EQ(b.world.readSpec, (std::vector<uint8_t>{1, 2, 3}));
    }
    OnlineLinks::Install(false);
    EXPECT_FALSE(flow.IsOnlineMatch());
}
