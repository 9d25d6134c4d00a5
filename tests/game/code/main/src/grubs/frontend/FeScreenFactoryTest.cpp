// The screen factory and the handler base: registered rows, shared creators
// and fixed arguments, plain handlers for names only in the layout (back,
// help, death), the refusal of names nowhere, a handler destroyed before
// entry, the time-on-screen report and the searching pop-up.
#include "FeTestSupport.h"

using namespace FeTest;

namespace
{
using Factory = Fixture;

// The layout gives the tests screens to build handlers on. InfoScreen has no registered row, so it
// exercises the fallback to a plain handler. Tests append further screens to this text when they
// need them.
std::string Layout()
{
    return Screen("ScreenTitle", "BackgroundGeneric") + Screen("ScreenVersusPlayerCard", "-") +
           Screen("ScreenPlayerCampaignCard", "-") + Screen("ScreenPuzzles", "-") + Screen("ScreenCampaign", "-") +
           Screen("InfoScreen", "-");
}
} // namespace

TEST_F(Factory, RowsSharedCreatorsArgumentsAndTheRefusalOfUnknownNames)
{
    ASSERT_TRUE(LoadTree(Layout()));
    // The count pins the whole table, so adding or removing a registered row means changing this
    // number too.
    EXPECT_EQ(FeGetScreenCount(), 53u);
    // Rows that share a class share a creator; each handler keeps its id.
    EXPECT_EQ(FeFindScreenCreator(Gui::Hash("ScreenVersusPlayerCard")),
              FeFindScreenCreator(Gui::Hash("ScreenPlayerCampaignCard")));
    FeBaseScreenHandler* pVersus = FeCreateScreenHandler(Main(), Gui::Hash("ScreenVersusPlayerCard"));
    FeBaseScreenHandler* pCampaign = FeCreateScreenHandler(Main(), Gui::Hash("ScreenPlayerCampaignCard"));
    ASSERT_NE(pVersus, nullptr);
    ASSERT_NE(pCampaign, nullptr);
    EXPECT_EQ(pVersus->GetScreenId(), Gui::Hash("ScreenVersusPlayerCard"));
    EXPECT_EQ(pCampaign->GetScreenId(), Gui::Hash("ScreenPlayerCampaignCard"));
    // The campaign class's two rows differ only in their mode.
    EXPECT_EQ(FeFindScreenArgument(Gui::Hash("ScreenPuzzles"))->nValue, 0);
    EXPECT_EQ(FeFindScreenArgument(Gui::Hash("ScreenCampaign"))->nValue, 1);
    EXPECT_STREQ(FeFindScreenArgument(Gui::Hash("ScreenControlsGamePad"))->pszText, "GamePad");
    // Only in the layout: a plain handler; nowhere: none, reported.
    FeBaseScreenHandler* pInfo = FeCreateScreenHandler(Main(), Gui::Hash("InfoScreen"));
    ASSERT_NE(pInfo, nullptr);
    EXPECT_TRUE(pInfo->GetScreen().IsValid());
    {
        AssertCatcher catcher;
        EXPECT_EQ(FeCreateScreenHandler(Main(), Gui::Hash("NoSuchScreen")), nullptr);
        EXPECT_TRUE(catcher.Saw("attempt to create a screen that does't exist in the gui data file"));
    }
    // Unregistered, a registered name is refused unless the layout has it.
    FeUnregisterItemClasses();
    EXPECT_EQ(FeGetScreenCount(), 0u);
    {
        AssertCatcher catcher;
        // ScreenMain is not in Layout(), so once the rows are gone neither the table nor the tree
        // knows it.
        EXPECT_EQ(FeCreateScreenHandler(Main(), Gui::Hash("ScreenMain")), nullptr);
        EXPECT_TRUE(catcher.Saw("attempt to create a screen"));
    }
    // The table is filled again because the unregistering emptied state that lives outside this
    // test.
    FeRegisterItemClasses();
    // These handlers were created directly and never put on the screen stack, so the test deletes
    // them itself.
    for (FeBaseScreenHandler* p : {pVersus, pCampaign, pInfo})
        delete p;
}

TEST_F(Factory, APlainHandlerPopsOnBackShowsHelpAndDiesWithItsItem)
{
    ASSERT_TRUE(LoadTree(Layout()));
    FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
    ASSERT_NE(FeGotoScreen(Gui::Hash("InfoScreen"), 0.0f, 1), nullptr);
    // At most 40 steps of 33 ms, 1320 ms in all. The bound keeps a transition that never ends from
    // hanging the test; the depth check below runs either way.
    for (int i = 0; i < 40 && FeIsTransitioning(); ++i)
        FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f), FeRunForegroundUpdate(33.0f);
    ASSERT_EQ(FeGetStackDepth(), 1) << "leaving the title drops it";
    ASSERT_EQ(FeGetTopScreenName(), Gui::Hash("InfoScreen"));
    FeBaseScreenHandler* pInfo = FeGetScreenHandler(0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->GetGuiUser(), 1) << "event 44 took the user";

    // Back on a single screen: nothing to return to.
    Gui::UserEventImpl back(30, pInfo->GetScreen().Get(), 1);
    // The handler consumes back even when it starts no transition, so the return value alone does
    // not tell whether a screen was popped.
    EXPECT_TRUE(pInfo->HandleEvent(pInfo->GetScreen().Get(), &back));
    EXPECT_FALSE(FeIsTransitioning());

    // Help on the end of the entry (no help page: nothing shows, still
    // consumed).
    Gui::ItemEventImpl settled(43, pInfo->GetScreen().Get());
    EXPECT_TRUE(pInfo->HandleEvent(pInfo->GetScreen().Get(), &settled));
    Gui::UserEventImpl leaving(33, pInfo->GetScreen().Get(), 1);
    // Event 33, which a screen gets on its way out, is reported as not consumed, unlike back and
    // the end of the entry.
    EXPECT_FALSE(pInfo->HandleEvent(pInfo->GetScreen().Get(), &leaving));

    // Killed, the item's second kill pass deletes the handler: the word
    // finds nothing afterwards.
    const uint32_t uWord = pInfo->GetUserData();
    FeClearScreens();
    // The deletion happens during the update, not in FeClearScreens. After it pInfo dangles, so
    // the check goes through the user data word read beforehand.
    Gui::Update();
    EXPECT_EQ(FeBaseScreenHandler::FromUserData(uWord), nullptr);
}

TEST_F(Factory, APlainHandlerBackPopsWithOneAndAHalfSeconds)
{
    ASSERT_TRUE(LoadTree(Layout() + Screen("Second", "-")));
    // InfoScreen is the base here because ScreenTitle would be dropped on leaving, and back needs
    // a second screen beneath the top one.
    FeSetBaseScreen(Main(), Gui::Hash("InfoScreen"));
    ASSERT_NE(FeGotoScreen(Gui::Hash("Second"), 0.0f, 0), nullptr);
    for (int i = 0; i < 60 && FeIsTransitioning(); ++i)
        FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f), FeRunForegroundUpdate(33.0f);
    ASSERT_EQ(FeGetStackDepth(), 2);
    FeBaseScreenHandler* pTop = FeGetScreenHandler(1);
    Gui::UserEventImpl back(30, pTop->GetScreen().Get(), 2);
    EXPECT_TRUE(pTop->HandleEvent(pTop->GetScreen().Get(), &back));
    EXPECT_TRUE(FeIsTransitioning());
    // The time is reported in milliseconds: 1.5 seconds gives 1500. The user is 2, from the back
    // event, not the 0 that opened the screen.
    EXPECT_EQ(FeGetTransitionTime(), 1500.0f);
    EXPECT_EQ(FeGetTransitionUser(), 2);
}

TEST_F(Factory, AHandlerDestroyedBeforeEntryFreesEverything)
{
    ASSERT_TRUE(LoadTree(Layout()));
    // Counted after the tree is loaded, so the layout's own objects are part of the baseline and
    // only the handler's show up as a difference.
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    FeBaseScreenHandler* pHandler = FeCreateScreenHandler(Main(), Gui::Hash("InfoScreen"));
    ASSERT_NE(pHandler, nullptr);
    EXPECT_EQ(pHandler->GetGuiUser(), -1);
    // Without this check the final comparison would also pass for a handler that had created
    // nothing.
    EXPECT_GT(Gui::ObjectImpl::GetLiveCount(), nLive);
    delete pHandler;
    Gui::Update();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}

TEST(FeTimeOnScreen, RoundsToTensBelowAMinuteAndToHalfMinutesAbove)
{
    // The pairs sit on the rounding edges: 14 falls to 10 and 15 rises to 20; 74 falls to 60 and
    // 75 rises to 90; 3601 falls to a full hour. 9 stays 9.
    const std::pair<uint32_t, const char*> c_Cases[] = {
        {9, "00:00:09_Scheme"},  {14, "00:00:10_Scheme"}, {15, "00:00:20_Scheme"},   {60, "00:01:00_Scheme"},
        {74, "00:01:00_Scheme"}, {75, "00:01:30_Scheme"}, {3601, "01:00:00_Scheme"},
    };
    for (const auto& c : c_Cases)
        EXPECT_EQ(FeBaseScreenHandler::FormatTimeOnScreen(c.first, "Scheme"), c.second) << c.first;
}

namespace
{
// State of the fake session, kept at namespace scope so that the lambdas handed to SetSession can
// reach it without captures.
uint32_t g_uCount = 0;
int32_t g_nResult = 0;
int32_t g_nCancels = 0;
} // namespace

TEST_F(Factory, TheSearchingPopupCancelsOnceAndClosesWhenTheSessionStopsPending)
{
    ASSERT_TRUE(LoadTree(R"(StandardDialog1 FeBaseScreen {
    flags 0x8003
    size 1024 576
    Title TextItemImpl at 0 100 {
        textId -
        fontSize 20
        colour 255 255 255 255
        colour2 255 255 255 255
        backColour 0 0 0 0
        align -
    }
    Body FlowItemImpl at 0 0 {
        textId -
    }
    ButtonA FeButtonItemImpl at 0 -100 {
        flags 0x7
        size 300 50
        target -
        noNavigation 0
        chatTopic -
        silent 0
    }
    overlay 1
    contents POSITION
    defaultItem ButtonA
    origin 0 0 0
    angles 0 0
    maxFragments 1
    fragmentCount 1
    edges 0 1024
    fragments 0 0 -1500 0
}
)"));
    g_uCount = 4;
    g_nResult = 0;
    g_nCancels = 0;
    // The entries are positional: after the null one come the session count, the result and the
    // cancel call. The pop-up takes its starting count, 4, from here when it opens.
    FeSearchingPopup::SetSession({nullptr, [] { return g_uCount; }, [] { return g_nResult; }, [] { ++g_nCancels; }});
    FeSearchingPopup* pPopup = FeSearchingPopup::Open(new FeSearchingPopup());
    ASSERT_NE(pPopup, nullptr);
    EXPECT_EQ(pPopup->GetSessionCount(), 4u);
    Gui::GridItem popup = pPopup->GetPopup();
    auto* pButton = Gui::Cast<FeButtonItemImpl>(popup.FindItem("ButtonA").Get());
    ASSERT_NE(pButton, nullptr);
    // The layout gives the button no target, so BACK must have been set by the pop-up.
    EXPECT_EQ(pButton->GetTargetScreen(), Gui::Hash("BACK"));

    Gui::UserEventImpl cancel(30, popup.Get(), 0);
    EXPECT_TRUE(pPopup->HandleEvent(popup.Get(), &cancel));
    EXPECT_EQ(g_nCancels, 1);
    EXPECT_FALSE(pButton->AreAnyFlags(Gui::kBaseFlag_Active)) << "a second press sends nothing";

    Gui::Update();
    EXPECT_TRUE(popup->AreAnyFlags(Gui::kBaseFlag_Visible)) << "the count has not moved";
    // The count moves from 4 to 5 but the result is still 0, which means pending, so the pop-up
    // must stay.
    g_uCount = 5;
    g_nResult = 0;
    Gui::Update();
    EXPECT_FALSE(popup->AreAnyFlags(Gui::kBaseFlag_KillPending)) << "still pending";
    g_nResult = 2;
    Gui::Update();
    Gui::Update();
    // The test's own reference keeps the item readable after closing. Either the kill is still
    // pending, or that reference is the last one left.
    EXPECT_TRUE(popup->AreAnyFlags(Gui::kBaseFlag_KillPending) || popup->GetRefs() == 1) << "closed";
    popup = nullptr;
    // The session is shared state, so it is emptied to keep later tests from calling these
    // lambdas.
    FeSearchingPopup::SetSession({});
}
