// The lobby screen as master with one guest on another machine: the slots
// and their ready marks, the way into the match (every member's network
// game open first), a setting's change resetting the ready marks, and the
// countdown with its rivals' watch, its last millisecond, what still acts
// during it and "Start" shut from its press on, and the links past the
// hidden items.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/code/main/src/grubs/OnlineScreens/OnlineScreensTestSupport.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Online/LobbyMatch.h"
#include "grubs/OnlineScreens/OnlineScreensCommon.h"
#include "grubs/OnlineScreens/ScreenNetworkLobbyHandler.h"
#include "support/AssertCatcher.h"

using namespace OnlineTest;

namespace
{
// The countdown's number as the lobby draws it.
struct RecordingView : LobbyCountdownView
{
    bool Create(float, float) override
    {
        ++creates;
        return true;
    }
    void SetText(const char* psz) override { texts.push_back(psz); }
    void SetScale(float f) override { scale = f; }
    void Release() override { ++releases; }
    int creates = 0, releases = 0;
    std::vector<std::string> texts;
    float scale = 0.0f;
};

bool Sent(const LobbyTest::FakeSession& session, const char* pszForm)
{
    return session.HasSent(pszForm);
}

constexpr uint32_t kVisible = Gui::kBaseFlag_Visible;
} // namespace

struct Lobby : Fixture
{
    static constexpr uint64_t kGuest = 0x77;

    void SetUp() override
    {
        Fixture::SetUp();
        view = RecordingView();
        AddOwnTeam("Hosts");
        FeOnlineCache::SetGameType(nGameType);
        FeOnlineCache::SetRoundType(roundType);
        FeOnlineCache::SetPublicSlots(nPublicSlots);
        FeOnlineCache::SetPrivateSlots(nPrivateSlots);
        FeOnlineCache::SetScheme(SchemeMan::GetScheme(roundType, 0));
        ScreenNetworkLobbyHandler::SetCountdownView(&view);
        // Entered by the player's GUI user, as from the dialog.
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        pLobby = GoTo<ScreenNetworkLobbyHandler>("ScreenNetworkGameLobby");
        ASSERT_NE(pLobby, nullptr);
        Pump(Screen()); // in the session as master
        ASSERT_EQ(pLobby->GetUpdateSub(), &ScreenNetworkLobbyHandler::UpdateSub_Master);
    }
    void TearDown() override
    {
        ScreenNetworkLobbyHandler::SetCountdownView(nullptr);
        Fixture::TearDown();
    }
    const Gui::GridItem& Screen() const { return pLobby->GetScreen(); }

    // The guest's machine joins: it asks to enter and sends its team.
    void Join()
    {
        pGuest = &net->Add(2);
        pGuest->hooks.ownRival = kGuest;
        net->rivals.push_back({kGuest, 2, false, "Guest"});
        ++net->uChange;
        pGuest->protocol.Enter();
        pGuest->protocol.SendEnterReq();
        LobbyTeam team;
        team.name = "Guests";
        team.loadout = "Guests' loadout";
        team.uRivalCode = kGuest;
        for (uint32_t g = 0; g < 4; ++g)
        {
            LobbyGrub grub;
            grub.name = "Guest " + std::to_string(g);
            grub.grubClass = "Soldier";
            grub.uIndex = g;
            team.grubs.push_back(grub);
        }
        team.uNumGrubs = 4;
        pGuest->protocol.SendTeam(team);
        Exchange();
    }
    // Pages both ways a few times: the guest's reach the lobby's pump, the
    // lobby's answers reach the guest.
    void Exchange(int nRounds = 3)
    {
        for (int i = 0; i < nRounds; ++i)
        {
            net->Deliver();
            Pump(Screen());
            net->Deliver();
            pGuest->protocol.DrainAll();
            pGuest->protocol.DrainTeamData();
            pGuest->protocol.DrainMatchData();
        }
    }
    uint32_t SlotFlags(uint32_t uSlot, const char* pszMark) const
    {
        const std::string path = "PlayerSlot0" + std::to_string(uSlot + 1) + "." + pszMark;
        return Flags(Screen(), path.c_str());
    }
    bool IsGreen(uint32_t uSlot) const
    {
        return (SlotFlags(uSlot, "BoxReadyGreen") & kVisible) && !(SlotFlags(uSlot, "BoxReadyRed") & kVisible);
    }
    bool IsRed(uint32_t uSlot) const
    {
        return (SlotFlags(uSlot, "BoxReadyRed") & kVisible) && !(SlotFlags(uSlot, "BoxReadyGreen") & kVisible);
    }
    void ReadyHost()
    {
        pLobby->ToggleReady(kGamer);
        Exchange(2);
    }

    // The match the lobby is entered for (the set-up screens leave it in the
    // online cache).
    int32_t nGameType = kNetGame_Unranked;
    eRoundType roundType = kRoundType_DeathMatch;
    int32_t nPublicSlots = 2, nPrivateSlots = 1;
    RecordingView view;
    ScreenNetworkLobbyHandler* pLobby = nullptr;
    LobbyTest::Member* pGuest = nullptr;
};

// The master's own slot and the guest's show their teams, red until each
// readies; the session's three slots leave the fourth hidden and the open
// third one to invite into. Both ready: the master asks every machine to
// open its network game and goes on only when the guest's has answered.
TEST_F(Lobby, SlotsShowTheTeamsAndTheMatchWaitsForEveryMembersNetworkGame)
{
    Join();
    EXPECT_EQ(pLobby->GetSlotState(0), ScreenNetworkLobbyHandler::kLobbySlot_Local);
    EXPECT_EQ(pLobby->GetSlotState(1), ScreenNetworkLobbyHandler::kLobbySlot_Remote);
    EXPECT_EQ(pLobby->GetSlotState(2), ScreenNetworkLobbyHandler::kLobbySlot_Open);
    EXPECT_EQ(pLobby->GetSlotState(3), ScreenNetworkLobbyHandler::kLobbySlot_Disabled);
    EXPECT_EQ(Flags(Screen(), "PlayerSlot04") & kVisible, 0u);
    EXPECT_EQ(TextOf(Screen(), "PlayerSlot01.TextDescriptive"), "Hosts");
    EXPECT_EQ(TextOf(Screen(), "PlayerSlot02.TextDescriptive"), "Guests");
    EXPECT_TRUE(IsRed(0));
    EXPECT_TRUE(IsRed(1));
    EXPECT_EQ(SlotFlags(2, "BoxReadyRed") & kVisible, 0u);

    // One ready player is not enough.
    ReadyHost();
    EXPECT_TRUE(IsGreen(0));
    EXPECT_TRUE(IsRed(1));
    EXPECT_FALSE(pLobby->AreAllPlayersReady());

    // The guest readies: the master sends "EnterMatch".
    pGuest->protocol.ToggleReady(kGuest);
    Exchange(2);
    EXPECT_TRUE(IsGreen(1));
    EXPECT_TRUE(Sent(pMember->session, "EnterMatch"));
    // The master's own "EnterMatch" comes back: it builds the match and
    // waits for the guest's answer, however long it pumps.
    net->Deliver();
    for (int i = 0; i < 4; ++i)
    {
        Pump(Screen());
        Settle();
    }
    EXPECT_EQ(pLobby->GetUpdateSub(), &ScreenNetworkLobbyHandler::UpdateSub_WaitMembersOpen);
    EXPECT_NE(GameState::GetInstance()->GetGoal(), kGameState_InMatch);

    // The guest's machine answers once its network game is open.
    XPlatform::Docket opened = pGuest->session.CreatePage("MatchOpened");
    pGuest->session.Send(opened);
    net->Deliver();
    Pump(Screen());
    EXPECT_EQ(pLobby->GetUpdateSub(), &ScreenNetworkLobbyHandler::UpdateSub_WaitMatchStart);
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), kGameState_InMatch);
    EXPECT_TRUE(pLobby->IsNetGameOpen());
    LobbyMatch::Exit(pMember->session);
}

// A guest whose connection is still being made (its rival pending) counts
// as present: the match does not start without its ready mark. Once gone
// (failed), the players left decide.
TEST_F(Lobby, APendingGuestMustReadyAndAGoneOneCountsNoMore)
{
    Join();
    pMember->session.Rival(kGuest)->SetResult(XPlatform::kResult_Pending);
    ReadyHost();
    EXPECT_FALSE(pLobby->AreAllPlayersReady());
    EXPECT_FALSE(Sent(pMember->session, "EnterMatch"));
    // Two ready players are the least a match needs: alone, the host's
    // ready mark starts nothing.
    pMember->session.Rival(kGuest)->SetResult(XPlatform::kResult_Failure);
    EXPECT_FALSE(pLobby->AreAllPlayersReady());
}

// Changing a setting the scheme does not hold clears every ready mark on
// both machines; stepping it back to the scheme's value leaves them.
TEST_F(Lobby, ChangingASettingClearsTheReadyMarks)
{
    Join();
    ReadyHost();
    ASSERT_TRUE(IsGreen(0));
    auto* pTurn = Gui::Cast<FeMultiStateButton>(Screen().FindItem("Turn").Get());
    ASSERT_NE(pTurn, nullptr);
    ASSERT_TRUE(pLobby->CanEditSettings());
    const uint32_t uEntry = pTurn->GetEntry();
    pTurn->SetEntry(uEntry);
    pLobby->OnSettingChanged();
    Exchange(2);
    EXPECT_TRUE(IsGreen(0)) << "the scheme's own value";
    pTurn->SetEntry(uEntry == 0 ? 1u : 0u);
    pLobby->OnSettingChanged();
    Exchange(2);
    EXPECT_TRUE(IsRed(0));
    EXPECT_FALSE(pGuest->protocol.IsReady(kGamer));
}

// A player who has readied cannot reopen his card (his team is what the
// others readied against) until the ready marks are reset; choosing the
// scheme already shown resets nothing, another setting does.
TEST_F(Lobby, AReadiedPlayersCardStaysShutUntilTheReadyMarksAreReset)
{
    Join();
    ReadyHost();
    ASSERT_TRUE(IsGreen(0));
    const int32_t nBody = FeTeamButton::kHover_None;
    pLobby->OnPlayerSlot(nBody, 0, User());
    EXPECT_EQ(pLobby->GetPlayerCard(), nullptr);

    ScreenNetworkLobbyHandler::OnSchemePicked(0, 0, 1, pLobby);
    Exchange(2);
    EXPECT_TRUE(IsGreen(0)) << "the scheme already shown";
    EXPECT_FALSE(Sent(pMember->session, "ReadyRst"));
    pLobby->OnPlayerSlot(nBody, 0, User());
    EXPECT_EQ(pLobby->GetPlayerCard(), nullptr);

    auto* pTurn = Gui::Cast<FeMultiStateButton>(Screen().FindItem("Turn").Get());
    ASSERT_NE(pTurn, nullptr);
    pTurn->SetEntry(pTurn->GetEntry() == 0 ? 1u : 0u);
    pLobby->OnSettingChanged();
    Exchange(2);
    EXPECT_TRUE(Sent(pMember->session, "ReadyRst"));
    ASSERT_TRUE(IsRed(0));
    pLobby->OnPlayerSlot(nBody, 0, User());
    EXPECT_NE(pLobby->GetPlayerCard(), nullptr);
}

// "Start": the lobby locks the session, stops advertising, readies the
// host and counts thirty seconds down on both machines, the number drawn
// large each second and shrinking between; when the clock passes the end
// (even across the clock's wrap) the master starts the match. A rival who
// leaves during the countdown cancels it and opens the lobby again.
TEST_F(Lobby, TheCountdownRunsOutIntoTheMatchAndALeavingRivalCancelsIt)
{
    for (const bool bLeave : {false, true})
    {
        SCOPED_TRACE(bLeave ? "a rival leaves" : "to the end");
        if (bLeave)
        {
            TearDown();
            SetUp();
        }
        g_uNow = 0xFFFFFFFFu - 10000u; // the end lies past the wrap
        Join();
        pMember->session.m_Locks.clear();
        platform->adverts.clear();
        pLobby->BeginCountdown();
        Exchange(2);
        EXPECT_EQ(pMember->session.m_Locks, std::vector<bool>{true});
        EXPECT_EQ(platform->adverts, std::vector<bool>{false});
        EXPECT_TRUE(IsGreen(0));
        EXPECT_EQ(Flags(Screen(), "Back") & Gui::kBaseFlag_Active, 0u);
        ASSERT_TRUE(pLobby->IsCountingDown());
        EXPECT_EQ(view.creates, 1);
        ASSERT_FALSE(view.texts.empty());
        EXPECT_EQ(view.texts.front(), "30");
        EXPECT_EQ(view.texts.size(), 1u);
        const float fScale = pLobby->GetCountdownScale();
        EXPECT_LE(fScale, ScreenNetworkLobbyHandler::kCountdownScale);
        g_uNow += 100;
        Pump(Screen());
        EXPECT_EQ(pLobby->GetCountdownShown(), 30);
        EXPECT_EQ(pLobby->GetCountdownScale(), fScale - ScreenNetworkLobbyHandler::kCountdownShrink);
        g_uNow += 1000;
        Pump(Screen());
        EXPECT_EQ(view.texts.back(), "29");
        if (bLeave)
        {
            pMember->session.Rival(kGuest)->SetResult(XPlatform::kResult_Failure);
            Pump(Screen());
            EXPECT_FALSE(pLobby->IsCountingDown());
            EXPECT_EQ(view.releases, 1);
            EXPECT_EQ(pMember->session.m_Locks.back(), false);
            EXPECT_EQ(platform->adverts.back(), true);
            EXPECT_NE(Flags(Screen(), "Back") & Gui::kBaseFlag_Active, 0u);
            EXPECT_FALSE(Sent(pMember->session, "EnterMatch"));
            continue;
        }
        EXPECT_FALSE(Sent(pMember->session, "EnterMatch"));
        g_uNow += ScreenNetworkLobbyHandler::kCountdownMs;
        Pump(Screen());
        EXPECT_FALSE(pLobby->IsCountingDown());
        EXPECT_TRUE(Sent(pMember->session, "EnterMatch"));
        EXPECT_EQ(view.releases, 1);
    }
    g_uNow = 1000;
}

// At its last millisecond the countdown shows "0" and the match is not yet
// asked for; the next millisecond asks for it. Until then the settings,
// "Start", "Scheme" and "Back" are inactive and their presses do nothing,
// while a slot's press and the "Ready" channel still act.
TEST_F(Lobby, TheCountdownEndsAfterShowingZeroAndLeavesOnlyTheSlotsAndReadyActing)
{
    g_uNow = 1000;
    Join();
    ASSERT_TRUE(IsRed(1));
    pLobby->BeginCountdown();
    const uint32_t uStart = g_uNow;
    Exchange(2);
    ASSERT_TRUE(pLobby->IsCountingDown());
    for (const char* pszItem : {"Start", "Scheme", "Round", "Turn", "Wins", "Teleport", "RandomMap", "Back"})
        EXPECT_EQ(Flags(Screen(), pszItem) & Gui::kBaseFlag_Active, 0u) << pszItem;
    {
        // "Start" again would begin a second countdown (a report), a
        // setting changed away from the scheme would reset the ready marks,
        // "Back" would ask to leave.
        AssertCatcher asserts;
        auto* pTurn = Gui::Cast<FeMultiStateButton>(Screen().FindItem("Turn").Get());
        ASSERT_NE(pTurn, nullptr);
        pTurn->SetEntry(pTurn->GetEntry() == 0 ? 1u : 0u);
        for (const char* pszItem : {"Start", "Turn", "Back"})
            EXPECT_TRUE(Press(Screen(), pszItem)) << pszItem;
        Exchange(2);
        EXPECT_EQ(asserts.Count(), 0u);
        EXPECT_FALSE(Sent(pMember->session, "ReadyRst"));
        EXPECT_TRUE(IsGreen(0));
        EXPECT_FALSE(pLobby->GetDialog().IsActive());
    }
    // The open third slot still invites.
    platform->sent.clear();
    EXPECT_TRUE(Press(Screen(), "PlayerSlot03"));
    ASSERT_EQ(platform->sent.size(), 1u);
    uint64_t uInviter = 0;
    EXPECT_TRUE(platform->sent[0].GetUint64("GamerCode", uInviter));
    EXPECT_EQ(uInviter, kGamer);
    // The "Ready" channel still reaches the lobby: the host's press takes
    // his ready mark back.
    const int32_t nReady = InputSystem::FindChannel("Ready");
    ASSERT_GE(nReady, 0);
    Gui::InputEventImpl ready(OnlineScreens::kEvent_Input, Screen().Get(), User(), nReady, 1, 1.0f);
    EXPECT_TRUE(Screen()->HandleEvent(&ready));
    Exchange(2);
    EXPECT_TRUE(IsRed(0));
    EXPECT_TRUE(pLobby->IsCountingDown());

    struct Moment
    {
        uint32_t uAfter;
        const char* pszShown;
        bool bCounting;
    } const aMoments[] = {
        {ScreenNetworkLobbyHandler::kCountdownMs - 1, "1", true},
        {ScreenNetworkLobbyHandler::kCountdownMs, "0", true},
        {ScreenNetworkLobbyHandler::kCountdownMs + 1, "0", false},
    };
    for (const Moment& m : aMoments)
    {
        SCOPED_TRACE(m.uAfter);
        g_uNow = uStart + m.uAfter;
        Pump(Screen());
        EXPECT_EQ(view.texts.back(), m.pszShown);
        EXPECT_EQ(pLobby->IsCountingDown(), m.bCounting);
        EXPECT_EQ(Sent(pMember->session, "EnterMatch"), !m.bCounting);
    }
    EXPECT_EQ(view.releases, 1);
    g_uNow = 1000;
}

// The master's own "StartCountdown" comes back through the session, as
// every member's does: a worker may hand it over in a later pump than the
// answer to the host's own ready request, whose redraw of the slots comes
// first. From the press of "Start" to the countdown's end "Start" stays
// inactive, and a second press in between sends no second countdown, in
// whichever pump the page comes back.
TEST_F(Lobby, StartStaysShutFromItsPressThroughTheCountdownWhicheverPumpItsPageComesBackIn)
{
    const uint32_t uStartCountdown = XPlatform::HashName("StartCountdown");
    const auto countdowns = [&] {
        const std::vector<uint32_t>& sent = pMember->session.m_Sent;
        return std::count(sent.begin(), sent.end(), uStartCountdown);
    };
    const auto isShut = [&] { return (Flags(Screen(), "Start") & Gui::kBaseFlag_Active) == 0u; };
    // The rounds of pages that pass before the countdown's page comes back:
    // none (with the ready request; "Start" pressed again meanwhile), one
    // (with the ready answer, drained first in the same pump), three (the
    // answer redrawn pumps before).
    struct Case
    {
        int nHeld;
        bool bPressAgain;
    } const aCases[] = {{0, true}, {1, false}, {3, false}};
    for (const Case& c : aCases)
    {
        const int nHeld = c.nHeld;
        SCOPED_TRACE(nHeld);
        if (&c != aCases)
        {
            TearDown();
            SetUp();
        }
        g_uNow = 1000;
        Join();
        ASSERT_FALSE(isShut()) << "two teams of two colours may start";
        pLobby->BeginCountdown();
        std::deque<XPlatform::Docket>& outbox = pMember->session.m_Outbox;
        std::vector<XPlatform::Docket> held;
        for (auto it = outbox.begin(); it != outbox.end();)
            if (it->Get()->GetFormCode() == uStartCountdown)
            {
                held.push_back(*it);
                it = outbox.erase(it);
            }
            else
                ++it;
        ASSERT_EQ(held.size(), 1u);
        for (int i = 0; i < nHeld; ++i)
        {
            Exchange(1);
            EXPECT_TRUE(isShut()) << "round " << i;
            EXPECT_FALSE(pLobby->IsCountingDown());
        }
        if (c.bPressAgain)
        {
            EXPECT_TRUE(Press(Screen(), "Start"));
            EXPECT_EQ(countdowns(), 1);
        }
        outbox.insert(outbox.begin(), held.begin(), held.end());
        Exchange(2);
        ASSERT_TRUE(pLobby->IsCountingDown());
        EXPECT_TRUE(IsGreen(0));
        EXPECT_TRUE(isShut());
        int nShutSeconds = 0;
        for (int nSecond = 1; nSecond < 30; ++nSecond)
        {
            g_uNow += 1000;
            Exchange(1);
            ASSERT_TRUE(pLobby->IsCountingDown());
            nShutSeconds += isShut() ? 1 : 0;
        }
        EXPECT_EQ(nShutSeconds, 29);
        EXPECT_EQ(countdowns(), 1);
        EXPECT_FALSE(Sent(pMember->session, "EnterMatch"));
        g_uNow += 1001;
        Pump(Screen());
        EXPECT_FALSE(pLobby->IsCountingDown());
        EXPECT_TRUE(Sent(pMember->session, "EnterMatch"));
        // Until the match's own page comes back, a redraw of the slots
        // leaves it shut too.
        pLobby->RefreshPlayerSlots();
        EXPECT_TRUE(isShut());
    }
    g_uNow = 1000;
}

// The lobby's links run to the first item that can take the focus: the
// slots past the session's are hidden and stepped over, and forts, which
// has no random-map setting, leads from "Teleport" down to "Back".
TEST_F(Lobby, TheLinksStepOverTheHiddenSlotsAndFortsLeadsFromTeleportDownToBack)
{
    struct Link
    {
        const char* pszFrom;
        Gui::FormLink eWay;
        const char* pszTo;
    };
    struct Case
    {
        const char* pszRow;
        eRoundType round;
        int32_t nPublic, nPrivate;
        std::vector<Link> links;
    } const aCases[] = {
        {"three slots",
         kRoundType_DeathMatch,
         2,
         1,
         {{"PlayerSlot03", Gui::kFormLink_Down, "Start"},
          {"Start", Gui::kFormLink_Up, "PlayerSlot03"},
          {"RandomMap", Gui::kFormLink_Right, "PlayerSlot03"}}},
        {"two slots",
         kRoundType_DeathMatch,
         2,
         0,
         {{"PlayerSlot02", Gui::kFormLink_Down, "Start"},
          {"Start", Gui::kFormLink_Up, "PlayerSlot02"},
          {"Teleport", Gui::kFormLink_Right, "PlayerSlot02"},
          {"RandomMap", Gui::kFormLink_Right, "Start"}}},
        {"forts",
         kRoundType_Forts,
         2,
         1,
         {{"Teleport", Gui::kFormLink_Down, "Back"}, {"Back", Gui::kFormLink_Up, "Teleport"}}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszRow);
        TearDown();
        roundType = c.round;
        nPublicSlots = c.nPublic;
        nPrivateSlots = c.nPrivate;
        SetUp();
        Join();
        const auto* pForm = Gui::Cast<Gui::FormItemImpl>(Screen().Get());
        ASSERT_NE(pForm, nullptr);
        for (const Link& link : c.links)
        {
            const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash(link.pszFrom));
            ASSERT_NE(pLinks, nullptr) << link.pszFrom;
            EXPECT_EQ(pLinks->auTargets[link.eWay], Gui::Hash(link.pszTo).Value())
                << link.pszFrom << " " << link.eWay << " " << link.pszTo;
        }
    }
}

// Back from the match, an unranked lobby opens again as master; a ranked
// one is over with its match and leaves for the online menu.
TEST_F(Lobby, AfterTheMatchAnUnrankedLobbyOpensAgainAndARankedOneLeavesForTheOnlineMenu)
{
    for (const int32_t nType : {kNetGame_Unranked, kNetGame_Ranked})
    {
        const bool bRanked = nType == kNetGame_Ranked;
        SCOPED_TRACE(bRanked ? "ranked" : "unranked");
        TearDown();
        nGameType = nType;
        SetUp();
        Join();
        ReadyHost();
        pGuest->protocol.ToggleReady(kGuest);
        Exchange(2);
        ASSERT_TRUE(Sent(pMember->session, "EnterMatch"));
        net->Deliver();
        for (int i = 0; i < 4; ++i)
        {
            Pump(Screen());
            Settle();
        }
        XPlatform::Docket opened = pGuest->session.CreatePage("MatchOpened");
        pGuest->session.Send(opened);
        net->Deliver();
        Pump(Screen());
        ASSERT_EQ(pLobby->GetUpdateSub(), &ScreenNetworkLobbyHandler::UpdateSub_WaitMatchStart);
        GameState* pState = GameState::GetInstance();
        pState->Apply();
        Pump(Screen());
        ASSERT_EQ(pLobby->GetUpdateSub(), &ScreenNetworkLobbyHandler::UpdateSub_InMatch);

        // The match is over: the game is back at the front end.
        pState->Request(kGameState_FrontEnd);
        pState->Apply();
        Pump(Screen());
        Settle();
        if (bRanked)
        {
            EXPECT_TRUE(pLobby->IsClosing());
            EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenOnline"));
            EXPECT_EQ(platform->ends, 1u) << "the session and the search end";
        }
        else
        {
            EXPECT_FALSE(pLobby->IsClosing());
            EXPECT_EQ(pLobby->GetUpdateSub(), &ScreenNetworkLobbyHandler::UpdateSub_Master);
            EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenNetworkGameLobby"));
            EXPECT_EQ(platform->ends, 0u);
        }
    }
}

// A ranked forts match of two: the open slot is "Empty" and cannot be
// chosen (nobody is invited into a ranked match), the two slots past the
// session's are hidden, and forts has no random-map setting; in the
// unranked deathmatch of three the open slot invites and the setting shows.
struct RankedFortsLobby : Lobby
{
    RankedFortsLobby()
    {
        nGameType = kNetGame_Ranked;
        roundType = kRoundType_Forts;
        nPublicSlots = 2;
        nPrivateSlots = 0;
    }
};

TEST_F(RankedFortsLobby, TheOpenSlotIsEmptyAndFortsHidesTheRandomMap)
{
    EXPECT_EQ(pLobby->GetSlotState(1), ScreenNetworkLobbyHandler::kLobbySlot_Open);
    for (uint32_t uSlot : {2u, 3u})
        EXPECT_EQ(pLobby->GetSlotState(uSlot), ScreenNetworkLobbyHandler::kLobbySlot_Disabled) << uSlot;
    const uint32_t uOpen = Flags(Screen(), "PlayerSlot02");
    EXPECT_NE(uOpen & kVisible, 0u);
    EXPECT_EQ(uOpen & (Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable), 0u);
    EXPECT_EQ(TextOf(Screen(), "PlayerSlot02.TextDescriptive"), Looked("Gui.Versus.Empty"));
    for (const char* pszItem : {"PlayerSlot03", "PlayerSlot04", "RandomMap", "TextSubHeader02"})
        EXPECT_EQ(Flags(Screen(), pszItem) & kVisible, 0u) << pszItem;
}

TEST_F(Lobby, AnUnrankedMatchsOpenSlotInvitesAndTheRandomMapShows)
{
    EXPECT_EQ(pLobby->GetSlotState(2), ScreenNetworkLobbyHandler::kLobbySlot_Open);
    EXPECT_EQ(Flags(Screen(), "PlayerSlot03") & Gui::kBaseFlag_Focusable, Gui::kBaseFlag_Focusable);
    EXPECT_EQ(TextOf(Screen(), "PlayerSlot03.TextDescriptive"), Looked("Gui.Versus.Invite"));
    for (const char* pszItem : {"RandomMap", "TextSubHeader02"})
        EXPECT_NE(Flags(Screen(), pszItem) & kVisible, 0u) << pszItem;
}
