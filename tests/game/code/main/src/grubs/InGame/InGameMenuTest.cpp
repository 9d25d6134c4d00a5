// The pause menu over a GUI of the test's own layout: the lock and its
// reports, opening refused while locked or still active, the HUD hidden and
// the match paused offline and both given back on close, the game controls'
// feed taken off while open, restart disabled with the navigation around
// it, cancel keeping the menu, confirming a restart, and the leaderboards:
// greyed while they cannot be shown, one request at a time, answered at
// the menu's pumps and let go with the menu.
#include <gtest/gtest.h>

#include <vector>

#include "HudTestSupport.h"
#include "game/code/main/src/grubs/Gui/GuiTestSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/InGameLinks.h"
#include "grubs/InGame/InGameMenu.h"
#include "grubs/InGame/InGameTime.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Input/UserMan.h"
#include "support/AssertCatcher.h"

namespace
{
Gui::LayoutItem Button(const char* pszName)
{
    return Gui::MakeLayoutItem("BaseItemImpl", pszName, 0x7, {100.0f, 20.0f});
}

class InGameMenuTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        Gui::Init(Gui::Config());
        Gui::LayoutItem screen = Gui::MakeLayoutItem("FormItemImpl", "ScreenPauseOffline", 0x3, {400.0f, 300.0f},
                                                     {Button("ResumeGame"), Button("Restart"),
                                                      Button("HelpAndOptions"), Button("ExitGame"),
                                                      Button("Leaderboards")});
        for (size_t i = 0; i < screen.children.size(); ++i)
        {
            screen.positions.push_back({0.0f, -30.0f * float(i)});
            screen.rotations.push_back(0.0f);
        }
        Gui::LayoutItem dialog = Gui::MakeLayoutItem("GridItemImpl", "StandardDialog2", 0x3, {300.0f, 200.0f},
                                                     {Button("ButtonA"), Button("ButtonB")});
        for (size_t i = 0; i < dialog.children.size(); ++i)
        {
            dialog.positions.push_back({0.0f, -30.0f * float(i)});
            dialog.rotations.push_back(0.0f);
        }
        ASSERT_TRUE(GuiTest::LoadLayout(
            {{"BlankScreen", Gui::MakeLayoutItem("GridItemImpl", "BlankScreen", 0x3, {400.0f, 300.0f})},
             {"ScreenPauseOffline", screen},
             {"StandardDialog2", dialog}}));
        m_pHud = QorNewTask<HudMan>();
        m_pHud->AddRef();
        m_pHud->Initialise();
        InGameHelper::InitInGameMenu();
        ASSERT_TRUE(InGameMenu::GetMenuScreen().Get());
    }
    void TearDown() override
    {
        InGameHelper::CloseInGameMenuAndDialogs();
        while (InGameHelper::IsPaused())
            InGameTime::Resume();
        m_pHud->Shutdown();
        m_pHud->Release();
        Gui::Done();
        Gui::HookLibImplClear();
        HudFixture::TearDown();
    }
    // A choice made on the menu: its item's activation sent to the menu.
    static void Choose(const char* pszItem)
    {
        Gui::BaseItemImpl* p = InGameMenu::GetMenuScreen()->FindChild(Gui::Hash(pszItem));
        ASSERT_NE(p, nullptr) << pszItem;
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, p, 0);
        p->HandleEvent(&event);
    }
    static void Pump() { Gui::Update(); }

    HudMan* m_pHud = nullptr;
};
} // namespace

TEST_F(InGameMenuTest, TheLockRefusesOpeningUntilEveryLockIsTakenOff)
{
    // Made locked once; a second lock needs a second unlock.
    InGameHelper::LockInGameMenu(false);
    for (int nUnlocks = 0; nUnlocks < 2; ++nUnlocks)
    {
        InGameHelper::OpenInGameMenu(0);
        EXPECT_FALSE(InGameMenu::IsActive()) << nUnlocks;
        InGameHelper::LockInGameMenu(true);
    }
    InGameHelper::OpenInGameMenu(0);
    EXPECT_TRUE(InGameMenu::IsActive());

    AssertCatcher asserts;
    InGameHelper::LockInGameMenu(true);
    EXPECT_EQ(asserts.Count(), 1u) << "an unlock below 0 is reported";
}

TEST_F(InGameMenuTest, OfflineTheHudGoesAndTheMatchPausesUntilTheMenuCloses)
{
    InGameHelper::LockInGameMenu(true);
    m_pHud->SetComponentShown(kHudComponent_TeamHealth, true, true);
    const uint32_t uMask = m_pHud->GetShownMask();

    InGameHelper::OpenInGameMenu(0);
    ASSERT_TRUE(InGameMenu::IsActive());
    EXPECT_EQ(m_pHud->GetShownMask(), 0u);
    EXPECT_TRUE(InGameHelper::IsPaused());
    EXPECT_TRUE(InGameMenu::GetBlankScreen()->AreAnyFlags(Gui::kBaseFlag_Visible));

    Choose("ResumeGame");
    EXPECT_EQ(m_pHud->GetShownMask(), uMask);
    EXPECT_FALSE(InGameHelper::IsPaused());
    EXPECT_FALSE(InGameMenu::GetBlankScreen()->AreAnyFlags(Gui::kBaseFlag_Visible));

    // Still active until the next pump: opening again is refused.
    EXPECT_TRUE(InGameMenu::IsActive());
    InGameHelper::OpenInGameMenu(0);
    EXPECT_FALSE(InGameHelper::IsPaused());
    Pump();
    EXPECT_FALSE(InGameMenu::IsActive());
    InGameHelper::OpenInGameMenu(0);
    EXPECT_TRUE(InGameMenu::IsActive());
}

// In a network game the lead's open menu travels with each step's input
// (bit 0 of the menu flags): from the step it opens to the pump after it
// closes, as long as the menu counts as active.
TEST_F(InGameMenuTest, TheNetworkGamesMenuFlagIsSetWhileTheMenuIsActive)
{
    InGameNetWorld world;
    InGameHelper::LockInGameMenu(true);
    EXPECT_EQ(world.GetMenuFlags(), 0u);
    InGameHelper::OpenInGameMenu(0);
    ASSERT_TRUE(InGameMenu::IsActive());
    EXPECT_EQ(world.GetMenuFlags(), InGameNetWorld::kMenuFlag_Menu);
    Choose("ResumeGame");
    EXPECT_EQ(world.GetMenuFlags(), InGameNetWorld::kMenuFlag_Menu);
    Pump();
    EXPECT_EQ(world.GetMenuFlags(), 0u);
}

TEST_F(InGameMenuTest, RestartNotAllowedIsDisabledAndNavigationSkipsIt)
{
    InGameHelper::LockInGameMenu(true);
    auto* pForm = Gui::Cast<Gui::FormItemImpl>(InGameMenu::GetMenuScreen().Get());
    ASSERT_NE(pForm, nullptr);
    Gui::BaseItemImpl* pRestart = pForm->FindChild(Gui::Hash("Restart"));
    const struct
    {
        bool bAllowed;
        const char* pszBelowResume;
        const char* pszAboveHelp;
    } c_aCases[] = {{false, "HelpAndOptions", "ResumeGame"}, {true, "Restart", "Restart"}};
    for (const auto& c : c_aCases)
    {
        InGameHelper::SetRestartAllowed(c.bAllowed);
        InGameHelper::OpenInGameMenu(0);
        ASSERT_TRUE(InGameMenu::IsActive());
        EXPECT_EQ(pRestart->AreAnyFlags(Gui::kBaseFlag_Active), c.bAllowed);
        const Gui::FormItemImpl::Links* pResume = pForm->FindLinks(Gui::Hash("ResumeGame"));
        const Gui::FormItemImpl::Links* pHelp = pForm->FindLinks(Gui::Hash("HelpAndOptions"));
        ASSERT_TRUE(pResume && pHelp);
        EXPECT_EQ(pResume->auTargets[Gui::kFormLink_Down], uint32_t(Gui::Hash(c.pszBelowResume)));
        EXPECT_EQ(pHelp->auTargets[Gui::kFormLink_Up], uint32_t(Gui::Hash(c.pszAboveHelp)));
        InGameMenu::Close();
        Pump();
    }
}

TEST_F(InGameMenuTest, ConfirmationsCancelBackToTheMenuOrRestartTheRound)
{
    InGameHelper::LockInGameMenu(true);
    InGameHelper::OpenInGameMenu(0);
    ASSERT_TRUE(InGameMenu::IsActive());
    FeStandardDialog* pDialog = InGameMenu::GetDialog();
    ASSERT_NE(pDialog, nullptr);

    Choose("ExitGame");
    EXPECT_EQ(InGameMenu::GetMenuScreen()->GetHandler(), &InGameMenu::OnDialogResult);
    // The dialog closed (cancelled): the menu stays, its handler back.
    pDialog->Close();
    Pump();
    EXPECT_TRUE(InGameMenu::IsActive());
    EXPECT_TRUE(InGameHelper::IsPaused());
    EXPECT_EQ(InGameMenu::GetMenuScreen()->GetHandler(), &InGameMenu::OnItemEvent);
}

TEST_F(InGameMenuTest, ConfirmingARestartSignalsBothEndersUnlessOneIsAbandoned)
{
    const struct
    {
        int32_t nTurnBefore, nTurnAfter, nRoundAfter;
    } c_aCases[] = {{BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_Restart, BaseFlowEnder::kSignal_Restart},
                    {BaseFlowEnder::kSignal_Abort, BaseFlowEnder::kSignal_Abort, BaseFlowEnder::kSignal_Restart}};
    InGameHelper::LockInGameMenu(true);
    for (const auto& c : c_aCases)
    {
        BaseTurnEnder* pTurn = QorNewTask<BaseTurnEnder>();
        pTurn->AddRef();
        BaseRoundEnder* pRound = QorNewTask<BaseRoundEnder>();
        pRound->AddRef();
        pTurn->Signal(c.nTurnBefore);

        InGameHelper::OpenInGameMenu(0);
        ASSERT_TRUE(InGameMenu::IsActive());
        Choose("Restart");
        const Gui::GridItem& item = InGameMenu::GetDialog()->GetItem();
        ASSERT_TRUE(item.Get());
        Gui::BaseItemImpl* pYes = item->FindChild(Gui::Hash("ButtonA"));
        ASSERT_NE(pYes, nullptr);
        Gui::UserEventImpl yes(Gui::kGuiEvent_ButtonActivated, pYes, 0);
        pYes->HandleEvent(&yes);
        for (int i = 0; i < 3; ++i)
            Pump();
        EXPECT_EQ(pTurn->GetSignal(), c.nTurnAfter);
        EXPECT_EQ(pRound->GetSignal(), c.nRoundAfter);
        EXPECT_FALSE(InGameMenu::IsActive());
        EXPECT_FALSE(InGameHelper::IsPaused());

        pRound->Release();
        pTurn->Release();
    }
}

// The platform leaving the match goes the menu's exit without its question:
// with the menu open, its dialog goes, the turn ends (4) at the next pump
// (no save manager: nothing to wait for) and the menu closes, giving the
// match back; with the menu closed, the turn ends as well.
TEST_F(InGameMenuTest, LeavingTheMatchEndsTheTurnThroughTheMenusExit)
{
    InGameHelper::LockInGameMenu(true);
    for (const bool bOpen : {true, false})
    {
        BaseTurnEnder* pTurn = QorNewTask<BaseTurnEnder>();
        pTurn->AddRef();
        if (bOpen)
        {
            InGameHelper::OpenInGameMenu(0);
            ASSERT_TRUE(InGameMenu::IsActive());
            Choose("ExitGame");
        }
        InGameHelper::LeaveMatch();
        for (int i = 0; i < 3; ++i)
            Pump();
        EXPECT_EQ(pTurn->GetSignal(), BaseFlowEnder::kSignal_Abort) << bOpen;
        EXPECT_FALSE(InGameMenu::IsActive()) << bOpen;
        EXPECT_FALSE(InGameHelper::IsPaused()) << bOpen;
        const Gui::GridItem& dialog = InGameMenu::GetDialog()->GetItem();
        EXPECT_FALSE(dialog.Get() && dialog->AreAnyFlags(Gui::kBaseFlag_Visible)) << bOpen;
        // The menu's handler is its own again for the next opening.
        EXPECT_EQ(InGameMenu::GetMenuScreen()->GetHandler(), &InGameMenu::OnItemEvent) << bOpen;
        pTurn->Release();
    }
}

// The game asked to end (the program told to stop) while the menu holds
// the match paused: nothing in the paused match sees the request, so the
// menu's pumps leave the match as its exit does, with the menu alone or
// with its question up and unanswered.
TEST_F(InGameMenuTest, AGameAskedToEndLeavesThePausedMatchThroughTheMenusExit)
{
    static bool s_bEnding = false;
    InGameMenu::SetGameEndingQuery([] { return s_bEnding; });
    struct Restore
    {
        ~Restore() { InGameMenu::SetGameEndingQuery(nullptr); }
    } restore;
    InGameHelper::LockInGameMenu(true);
    for (const bool bAsked : {false, true})
    {
        s_bEnding = false;
        BaseTurnEnder* pTurn = QorNewTask<BaseTurnEnder>();
        pTurn->AddRef();
        InGameHelper::OpenInGameMenu(0);
        ASSERT_TRUE(InGameMenu::IsActive());
        if (bAsked)
            Choose("ExitGame");
        for (int i = 0; i < 3; ++i)
            Pump();
        EXPECT_TRUE(InGameMenu::IsActive()) << bAsked;
        EXPECT_TRUE(InGameHelper::IsPaused()) << bAsked << ": a game not ending stays paused";
        EXPECT_EQ(pTurn->GetSignal(), BaseFlowEnder::kSignal_None) << bAsked;

        s_bEnding = true;
        for (int i = 0; i < 4; ++i)
            Pump();
        EXPECT_EQ(pTurn->GetSignal(), BaseFlowEnder::kSignal_Abort) << bAsked;
        EXPECT_FALSE(InGameMenu::IsActive()) << bAsked;
        EXPECT_FALSE(InGameHelper::IsPaused()) << bAsked << ": the match runs on to its end";
        const Gui::GridItem& dialog = InGameMenu::GetDialog()->GetItem();
        EXPECT_FALSE(dialog.Get() && dialog->AreAnyFlags(Gui::kBaseFlag_Visible)) << bAsked;
        EXPECT_EQ(InGameMenu::GetMenuScreen()->GetHandler(), &InGameMenu::OnItemEvent) << bAsked;
        pTurn->Release();
    }
}

namespace
{
// A platform of the test's own: whether the leaderboards can be shown, and
// the requests, their answers and the screens shown.
class FakeLeaderboards : public LeaderboardsAccess
{
public:
    FakeLeaderboards() { LeaderboardsAccess::Set(this); }
    ~FakeLeaderboards() override { LeaderboardsAccess::Set(nullptr); }
    bool IsAvailable(uint32_t) override { return m_bAvailable; }
    bool Send(uint32_t uUser) override
    {
        m_Sent.push_back(uUser);
        m_bOpen = true;
        return true;
    }
    Progress Poll() override { return m_Progress; }
    void Release() override { m_bOpen = false; }
    void ShowScreen(uint32_t uUser) override { m_Shown.push_back(uUser); }

    bool m_bAvailable = true;
    bool m_bOpen = false;
    Progress m_Progress = kRunning;
    std::vector<uint32_t> m_Sent, m_Shown;
};
} // namespace

TEST_F(InGameMenuTest, TheLeaderboardsAreGreyedWithoutAPlatformAndAskedOneRequestAtATime)
{
    InGameHelper::LockInGameMenu(true);
    FakeLeaderboards boards;
    auto* pForm = Gui::Cast<Gui::FormItemImpl>(InGameMenu::GetMenuScreen().Get());
    ASSERT_NE(pForm, nullptr);
    Gui::BaseItemImpl* pItem = pForm->FindChild(Gui::Hash("Leaderboards"));
    ASSERT_NE(pItem, nullptr);
    const auto BelowExit = [&]() {
        const Gui::FormItemImpl::Links* p = pForm->FindLinks(Gui::Hash("ExitGame"));
        // No entry is no link, as an empty target is.
        return p ? p->auTargets[Gui::kFormLink_Down] : uint32_t(Gui::kHashEmpty);
    };

    // Nothing to show them with: drawn but passed over, and choosing it
    // asks nothing.
    boards.m_bAvailable = false;
    InGameHelper::OpenInGameMenu(2);
    ASSERT_TRUE(InGameMenu::IsActive());
    EXPECT_FALSE(pItem->AreAnyFlags(Gui::kBaseFlag_Active));
    EXPECT_EQ(BelowExit(), uint32_t(Gui::Hash(Gui::kHashEmpty)));
    Choose("Leaderboards");
    EXPECT_TRUE(boards.m_Sent.empty());
    InGameMenu::Close();
    Pump();

    // Available: one request for the menu's user; a second choice while
    // it runs asks nothing; the answer is looked at on the menu's pumps.
    boards.m_bAvailable = true;
    InGameHelper::OpenInGameMenu(2);
    ASSERT_TRUE(InGameMenu::IsActive());
    EXPECT_TRUE(pItem->AreAnyFlags(Gui::kBaseFlag_Active));
    EXPECT_EQ(BelowExit(), uint32_t(Gui::Hash("Leaderboards")));
    Choose("Leaderboards");
    Choose("Leaderboards");
    EXPECT_EQ(boards.m_Sent, (std::vector<uint32_t>{2u}));
    EXPECT_TRUE(InGameMenu::IsLeaderboardsRequestPending());
    Pump();
    Pump();
    EXPECT_TRUE(boards.m_Shown.empty());
    boards.m_Progress = LeaderboardsAccess::kSucceeded;
    Pump();
    EXPECT_EQ(boards.m_Shown, (std::vector<uint32_t>{2u}));
    EXPECT_FALSE(boards.m_bOpen) << "the answered request is not let go";
    EXPECT_FALSE(InGameMenu::IsLeaderboardsRequestPending());
    EXPECT_TRUE(InGameMenu::IsActive()) << "the menu stays under the leaderboards";

    // A failed request shows nothing; a new one may then be sent.
    boards.m_Progress = LeaderboardsAccess::kFailed;
    Choose("Leaderboards");
    Pump();
    EXPECT_EQ(boards.m_Sent.size(), 2u);
    EXPECT_EQ(boards.m_Shown.size(), 1u);
    EXPECT_FALSE(InGameMenu::IsLeaderboardsRequestPending());

    // A request still running when the round ends is let go with the menu:
    // nothing answers it later.
    boards.m_Progress = LeaderboardsAccess::kRunning;
    Choose("Leaderboards");
    EXPECT_TRUE(boards.m_bOpen);
    InGameHelper::CloseInGameMenuAndDialogs();
    EXPECT_FALSE(boards.m_bOpen);
    EXPECT_FALSE(InGameMenu::IsLeaderboardsRequestPending());
    boards.m_Progress = LeaderboardsAccess::kSucceeded;
    Pump();
    EXPECT_EQ(boards.m_Shown.size(), 1u);
}
