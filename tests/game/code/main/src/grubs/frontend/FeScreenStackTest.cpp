// The screen stack and its transitions against fake screens: the events
// each participant gets, the scripts' step counts, the slide and darkening
// levels, the stack's edges, the interface lock and the mends (a failed
// creation releases the lock; the slide keeps its items alive).
#include "FeTestSupport.h"

#include <functional>
#include "grubs/Match/MatchSpec.h"
#include "grubs/frontend/FeStackState.h"

using namespace FeTest;

namespace
{
// A handler that logs every event of its screen ("Name:type").
class Recorder : public FeBaseScreenHandler
{
public:
    Recorder(const Gui::Object& parent, Gui::Hash id, const char* pszName) : FeBaseScreenHandler(parent, id), m_Name(pszName)
    {
        if (m_Screen.IsValid())
            m_Screen->SetHandler(&Recorder::OnEvent);
    }
    static bool OnEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
    {
        auto* pSelf = static_cast<Recorder*>(FromUserData(pItem->GetUserData()));
        if (!pSelf)
            return false;
        const int32_t nType = pEvent->GetType();
        if (nType != 0 && nType != 1 && nType != 2)
        {
            std::string line = pSelf->m_Name + ":" + std::to_string(nType);
            if (nType == 45)
            {
                char sz[16];
                std::snprintf(sz, sizeof(sz), "=%.2f", FeEventFloat(pEvent));
                line += sz;
            }
            Log().push_back(line);
        }
        return pSelf->HandleEvent(pItem, pEvent);
    }
    std::string m_Name;
};

const char* const c_apszScreens[] = {"ScreenTitle", "A", "B", "C", "Dialog1", "Dialog2", "ScreenOnline",
                                     "ScreenNetworkGameLobby"};

const char* NameOf(Gui::Hash id)
{
    for (const char* psz : c_apszScreens)
        if (Gui::Hash(psz) == id)
            return psz;
    return nullptr;
}

bool g_bFailCreation = false;

FeBaseScreenHandler* CreateRecorder(const Gui::Object& parent, Gui::Hash id)
{
    const char* pszName = NameOf(id);
    if (!pszName || g_bFailCreation)
        return nullptr;
    return new Recorder(parent, id, pszName);
}

int32_t g_nKind = 0;

FeStackLinks FakeLinks()
{
    FeStackLinks links;
    links.pfnCreateHandler = &CreateRecorder;
    links.pfnIsDialog = [](const Gui::BaseItemImpl* p) {
        return p->GetName() == Gui::Hash("Dialog1") || p->GetName() == Gui::Hash("Dialog2");
    };
    links.pfnGetTransitionKind = [](const Gui::BaseItemImpl* pOut, const Gui::BaseItemImpl*) {
        return pOut && pOut->GetName() == Gui::Hash("ScreenTitle") ? 9 : g_nKind;
    };
    return links;
}

std::string StackLayout()
{
    std::string text;
    for (const char* psz : c_apszScreens)
        text += std::string(psz) + " GridItemImpl {\n    size 1024 576\n}\n";
    return text;
}

struct Stack : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        FeSetStackLinks(FakeLinks());
        FeSetFadeLinks({});
        g_nKind = 0;
        g_bFailCreation = false;
        ASSERT_TRUE(LoadTree(StackLayout()));
        // Type 8 flies nowhere: the scripts run without a foreground.
    }
    // One logical step of the front end's hooks; the count of steps until
    // the transition ends.
    static void Step()
    {
        FeUpdateTransition(33.0f);
        FeUpdateSlide(33.0f);
        FeUpdateDarkening(33.0f);
        FeRunForegroundUpdate(33.0f);
    }
    static int32_t Finish(int32_t nLimit = 200)
    {
        int32_t n = 0;
        while (FeIsTransitioning() && n < nLimit)
        {
            Step();
            ++n;
        }
        return n;
    }
    // "Name:type" lines of one screen, in order.
    static std::string Of(const std::string& name)
    {
        std::string s;
        for (const std::string& line : Log())
            if (line.rfind(name + ":", 0) == 0)
                s += line.substr(name.size() + 1) + " ";
        return s;
    }
    static std::string Squeeze(const std::string& events, const char* pszRepeat)
    {
        // Runs of the progress event shown once, as "36...".
        std::string out, token;
        std::string last;
        for (size_t i = 0; i <= events.size(); ++i)
        {
            if (i < events.size() && events[i] != ' ')
            {
                token += events[i];
                continue;
            }
            if (token.empty())
                continue;
            if (token == pszRepeat && last == pszRepeat)
            {
                token.clear();
                continue;
            }
            out += (token == pszRepeat ? token + "..." : token) + " ";
            last = token;
            token.clear();
        }
        return out;
    }
};
} // namespace

TEST_F(Stack, EachParticipantGetsItsEventsOnAPushAReturnADialogCloseAndTheLobby)
{
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    g_nKind = 8;
    Log().clear();
    ASSERT_NE(FeGotoScreen(Gui::Hash("B"), 0.5f, 2), nullptr);
    Finish();
    EXPECT_EQ(Squeeze(Of("A"), "36"), "32 33 35 36... 37 ");
    EXPECT_EQ(Squeeze(Of("B"), "42"), "44 31 38 39 42... 43 ");

    Log().clear();
    FePopScreen(0.5f, 2);
    Finish();
    EXPECT_EQ(Squeeze(Of("B"), "36"), "32 33 34 36... 37 ");
    EXPECT_EQ(Squeeze(Of("A"), "42"), "31 38 40 42... 43 ");
    EXPECT_EQ(FeGetStackDepth(), 1);

    // A dialog over A, then closed: A is darkened and brought back.
    ASSERT_NE(FeGotoScreen(Gui::Hash("Dialog1"), 0.5f, 2), nullptr);
    Finish();
    Log().clear();
    FePopScreen(0.5f, 2);
    Finish();
    const std::string a = Of("A");
    EXPECT_EQ(a.substr(0, 15), "31 38 41 45=0.8") << a;
    EXPECT_NE(a.find("45=0.00"), std::string::npos) << a;
    EXPECT_EQ(a.substr(a.size() - 3), "43 ") << a;
    EXPECT_EQ(Squeeze(Of("Dialog1"), "36"), "32 33 34 36... 37 ");

    // The lobby replaces everything above the base; no 31 or 32 anywhere.
    ASSERT_NE(FeGotoScreen(Gui::Hash("B"), 0.0f, 2), nullptr);
    Finish();
    Log().clear();
    FeGotoOnlineLobby(2);
    Finish();
    EXPECT_EQ(Of("ScreenNetworkGameLobby").substr(0, 3), "44 ");
    EXPECT_EQ(Joined().find(":31;"), std::string::npos);
    EXPECT_EQ(Joined().find(":32;"), std::string::npos);
    ASSERT_EQ(FeGetStackDepth(), 3);
    EXPECT_TRUE(FeIsScreenAt(1, Gui::Hash("ScreenOnline")));
    EXPECT_TRUE(FeIsScreenAt(2, Gui::Hash("ScreenNetworkGameLobby")));
}

TEST_F(Stack, ScriptsTakeTheirStepsAndTheDarkeningItsLevels)
{
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    ASSERT_NE(FeGotoScreen(Gui::Hash("Dialog1"), 0.0f, 0), nullptr);
    EXPECT_EQ(Finish(), 4) << "three steps and the finish";
    FePopScreen(0.0f, 0);
    Finish();
    ASSERT_NE(FeGotoScreen(Gui::Hash("Dialog1"), 1.5f, 0), nullptr);
    EXPECT_EQ(Finish(), 16);
    FePopScreen(0.0f, 0);
    Finish();
    // A negative time is 0.
    ASSERT_NE(FeGotoScreen(Gui::Hash("Dialog1"), -3.0f, 0), nullptr);
    EXPECT_EQ(FeGetTransitionTime(), 0.0f);
    Finish();

    // A 165 ms darkening: the start level, five steps and the final level
    // on the sixth update.
    Gui::BaseItemImpl* pA = FeGetScreenItem(0);
    Log().clear();
    FeStartDarken(pA, 165.0f, true);
    for (int i = 0; i < 6; ++i)
        FeUpdateDarkening(33.0f);
    EXPECT_EQ(Of("A"), "45=0.00 45=0.17 45=0.34 45=0.51 45=0.68 45=0.85 45=0.85 ");
    EXPECT_FALSE(FeIsAnimating());
}

TEST_F(Stack, TheEdgesOfTheStack)
{
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    EXPECT_EQ(FeGotoScreen(Gui::Hash("A"), 0.0f, 0), nullptr) << "the top already";
    EXPECT_FALSE(FeIsTransitioning());
    FePopScreen(0.0f, 0);
    EXPECT_FALSE(FeIsTransitioning()) << "one screen: nothing to pop";
    EXPECT_EQ(g_UiLock, 0) << "and no lock taken";

    g_nKind = 8;
    FeGotoScreen(Gui::Hash("B"), 0.0f, 0);
    Finish();
    FeGotoScreen(Gui::Hash("C"), 0.0f, 0);
    Finish();
    ASSERT_EQ(FeGetStackDepth(), 3);
    // Back two: the screens above stay until the end.
    EXPECT_EQ(FeGotoScreen(Gui::Hash("A"), 0.0f, 0), FeGetScreenHandler(0));
    EXPECT_EQ(FeGetStackDepth(), 3);
    Finish();
    EXPECT_EQ(FeGetStackDepth(), 1);

    // A dialog over a dialog keeps the depth.
    FeGotoScreen(Gui::Hash("Dialog1"), 0.0f, 0);
    Finish();
    FeGotoScreen(Gui::Hash("Dialog2"), 0.0f, 0);
    Finish();
    EXPECT_EQ(FeGetStackDepth(), 2);
    EXPECT_TRUE(FeIsScreenAt(1, Gui::Hash("Dialog2")));
    FePopScreen(0.0f, 0);
    Finish();

    // Full: the 33rd push is refused.
    FeClearScreens();
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    for (int32_t i = 1; i < kMaxScreenDepth; ++i)
        FeAddScreen(Gui::ListItem(Gui::GetMainItem().Get()), Gui::Hash("B"));
    ASSERT_EQ(FeGetStackDepth(), 32);
    {
        AssertCatcher catcher;
        EXPECT_EQ(FePushScreen(Main(), Gui::Hash("C")), nullptr);
        EXPECT_TRUE(catcher.Saw("Screen stack is full - cannot add any more screens"));
    }
    EXPECT_EQ(FeGetStackDepth(), 32);
}

TEST_F(Stack, LeavingTheTitleLeavesTheNewScreenAloneAndResetIsRefusedMidway)
{
    FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
    FeGotoScreen(Gui::Hash("A"), 0.5f, 0);
    EXPECT_EQ(FeGetTransitionType(), 9);
    {
        AssertCatcher catcher;
        FeResetScreens();
        EXPECT_TRUE(catcher.Saw("Please don't reset Gui while screens are transitioning"));
    }
    Finish();
    ASSERT_EQ(FeGetStackDepth(), 1);
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("A"));
    // Reset: the title again, alone.
    FeResetScreens();
    EXPECT_EQ(FeGetStackDepth(), 1);
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenTitle"));
}

TEST_F(Stack, TheLockIsHeldFromStartToFinishAndReleasedWhenNothingStarts)
{
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    g_nKind = 8;
    FeGotoScreen(Gui::Hash("B"), 0.2f, 1);
    EXPECT_EQ(g_UiLock, 1);
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        EXPECT_TRUE(Gui::IsUserInputLocked(u)) << u;
    Finish();
    EXPECT_EQ(g_UiLock, 0);
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        EXPECT_FALSE(Gui::IsUserInputLocked(u)) << u;

    // A screen the factory cannot make: nothing pushed, the lock released.
    g_bFailCreation = true;
    EXPECT_EQ(FeGotoScreen(Gui::Hash("C"), 0.2f, 1), nullptr);
    EXPECT_FALSE(FeIsTransitioning());
    EXPECT_EQ(g_UiLock, 0);
    EXPECT_FALSE(Gui::IsUserInputLocked(0));
    g_bFailCreation = false;

    // In a network match only the other users lose the screens, and get
    // them back.
    MatchSpec::SetState(MatchSpec::kState_Match_Open);
    MatchSpec::SetIsNetworkGame(true);
    FeGotoScreen(Gui::Hash("C"), 0.2f, 1);
    EXPECT_EQ(FeGetScreenItem(0)->GetUserMask(), 0xFDu);
    EXPECT_FALSE(Gui::IsUserInputLocked(0));
    Finish();
    EXPECT_EQ(FeGetScreenItem(0)->GetUserMask(), 255u);
    MatchSpec::ResetForTests();

    // The screens cleared mid-transition (the front end left while a
    // screen swings in): the transition ends with its lock, and the next
    // one locks and releases again.
    FeClearScreens();
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    FeGotoScreen(Gui::Hash("B"), 0.2f, 1);
    ASSERT_TRUE(FeIsTransitioning());
    FeClearScreens();
    EXPECT_FALSE(FeIsTransitioning());
    EXPECT_EQ(g_UiLock, 0);
    EXPECT_FALSE(Gui::IsUserInputLocked(0));
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    FeGotoScreen(Gui::Hash("B"), 0.2f, 1);
    EXPECT_EQ(g_UiLock, 1);
    EXPECT_TRUE(Gui::IsUserInputLocked(0)) << "the next transition takes the lock";
    Finish();
    EXPECT_EQ(g_UiLock, 0);
    EXPECT_FALSE(Gui::IsUserInputLocked(0));
}

// The flow holds the interface while it leaves the front end: a screen
// change a handler asks for only then (its save just done) starts nothing,
// reports nothing, and the lock stays with the flow.
TEST_F(Stack, AScreenChangeWhileTheFlowHoldsTheInterfaceStartsNothing)
{
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    g_nKind = 8;
    FeGotoScreen(Gui::Hash("B"), 0.2f, 1);
    Finish();
    ASSERT_EQ(FeGetStackDepth(), 2);
    AssertCatcher reports;
    g_UiLock = 1;
    const struct
    {
        const char* pszChange;
        std::function<void()> change;
    } cases[] = {
        {"a pop", [] { FePopScreen(0.2f, 1); }},
        {"a goto", [] { EXPECT_EQ(FeGotoScreen(Gui::Hash("C"), 0.2f, 1), nullptr); }},
        {"a return down the stack", [] { EXPECT_EQ(FeGotoScreen(Gui::Hash("A"), 0.2f, 1), nullptr); }},
        {"the lobby", [] { FeGotoOnlineLobby(1); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszChange);
        c.change();
        EXPECT_FALSE(FeIsTransitioning());
        EXPECT_EQ(FeGetStackDepth(), 2);
        EXPECT_EQ(g_UiLock, 1);
    }
    EXPECT_EQ(reports.Count(), 0u) << ::testing::PrintToString(reports.Reports());
    // Once the flow lets go, the same change runs.
    g_UiLock = 0;
    FePopScreen(0.2f, 1);
    EXPECT_TRUE(FeIsTransitioning());
    Finish();
    EXPECT_EQ(FeGetStackDepth(), 1);
    EXPECT_EQ(g_UiLock, 0);
}

TEST_F(Stack, AFadeWaitEndsWithTheFadeOrASecondAfterIt)
{
    static bool s_bFading = true;
    FeSetFadeLinks({[](const float*, const float*, uint32_t, const char*) {}, [] { return s_bFading; }});
    FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
    // Leaving the title fades from black over half the time.
    FeGotoScreen(Gui::Hash("A"), 0.4f, 0);
    for (int i = 0; i < 10; ++i)
        Stack::Step();
    EXPECT_TRUE(FeIsTransitioning()) << "waiting for the fade";
    s_bFading = false;
    Finish();
    EXPECT_FALSE(FeIsTransitioning());

    // A fade manager that never ends its fade: given up a second after it.
    s_bFading = true;
    FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
    FeResetScreens();
    FeGotoScreen(Gui::Hash("B"), 0.4f, 0);
    AssertCatcher catcher;
    EXPECT_LT(Finish(), 60);
    EXPECT_TRUE(catcher.Saw("the transition's fade did not end"));
    s_bFading = false;
}

// The fade is measured by the fade manager's clock, and the manager sees a
// fade's end only in its own update, once a frame: a slow frame, or one of
// many steps, carries the clock past the allowance before that update. Such
// a fade is given up only if it still runs after an update since, or if no
// update comes for four seconds more.
TEST_F(Stack, AFadeIsGivenUpOnlyWhenItsManagerHasLookedSinceItsTimeRanOut)
{
    static bool s_bFading = true;
    static uint32_t s_uNow = 1000;
    static uint32_t s_uUpdates = 0;
    FeSetFadeLinks({[](const float*, const float*, uint32_t, const char*) {}, [] { return s_bFading; },
                    [] { return s_uNow; }, [] { return s_uUpdates; }});
    enum After
    {
        kEndsIt,
        kStillFades,
        kNeverUpdates
    };
    for (const After eAfter : {kEndsIt, kStillFades, kNeverUpdates})
    {
        SCOPED_TRACE(eAfter == kEndsIt ? "the manager ends the fade"
                                       : (eAfter == kStillFades ? "the manager still fades" : "no update comes"));
        s_bFading = true;
        FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
        FeResetScreens();
        FeGotoScreen(Gui::Hash("A"), 0.4f, 0);
        AssertCatcher catcher;
        for (int i = 0; i < 10; ++i)
        {
            s_uNow += 33;
            ++s_uUpdates;
            Stack::Step();
        }
        ASSERT_TRUE(FeIsTransitioning()) << "waiting for the fade";
        // One frame of two and a half seconds and five steps, before the
        // manager's update.
        s_uNow += 2500;
        for (int i = 0; i < 5; ++i)
            Stack::Step();
        EXPECT_FALSE(catcher.Saw("the transition's fade did not end"));
        ASSERT_TRUE(FeIsTransitioning());
        if (eAfter != kNeverUpdates)
        {
            ++s_uUpdates;
            s_bFading = eAfter == kStillFades;
            Stack::Step();
            EXPECT_EQ(catcher.Saw("the transition's fade did not end"), eAfter == kStillFades);
        }
        else
        {
            s_uNow += 3900;
            Stack::Step();
            EXPECT_FALSE(catcher.Saw("the transition's fade did not end")) << "not yet four seconds unseen";
            s_uNow += 200;
            Stack::Step();
            EXPECT_TRUE(catcher.Saw("the transition's fade did not end"));
        }
        s_bFading = false;
        EXPECT_LT(Finish(), 60);
        EXPECT_FALSE(FeIsTransitioning());
    }
}

TEST_F(Stack, ASlideKeepsItsItemsWhenANewTransitionReplacesTheSlots)
{
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    g_nKind = 8;
    FeGotoScreen(Gui::Hash("B"), 0.5f, 0);
    for (int i = 0; i < 3; ++i)
        Stack::Step();
    ASSERT_TRUE(FeIsAnimating()) << "A slides out";
    // The stack drops everything (its slots and entries) mid-slide: the
    // slide still holds A.
    Gui::BaseItemImpl* pA = FeGetScreenItem(0);
    const int32_t nRefs = pA->GetRefs();
    FeKillScreens(FeGetStackDepth());
    EXPECT_LT(pA->GetRefs(), nRefs);
    EXPECT_GE(pA->GetRefs(), 1);
    for (int i = 0; i < 40; ++i)
        FeUpdateSlide(33.0f);
    EXPECT_FALSE(FeIsAnimating());
    FeResetAnimations();
    FeStack().pfnUpdate = nullptr;
    g_UiLock = 0;
    Gui::LockInputAllUsers(false);
}

// The landscape editor hides the screens; its firing range leaves the front
// end (the flow hides them again) and comes back (the flow restores them)
// to a new editor session, whose way out restores them last. Only that
// last restore brings back the screens as the editor found them.
TEST_F(Stack, HidesNestAndOnlyTheOutermostRestoreBringsTheScreensBack)
{
    static int32_t s_nReleased = 0;
    static int32_t s_nRebuilt = 0;
    s_nReleased = s_nRebuilt = 0;
    FeStackLinks links = FakeLinks();
    links.pfnReleaseBackground = [] { ++s_nReleased; };
    links.pfnRebuildBackground = [] { ++s_nRebuilt; };
    FeSetStackLinks(links);
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    g_nKind = 8;
    FeGotoScreen(Gui::Hash("B"), 0.0f, 0);
    Finish();
    FeGotoScreen(Gui::Hash("C"), 0.0f, 0);
    Finish();
    ASSERT_EQ(FeGetStackDepth(), 3);
    const auto shown = [] {
        std::string s;
        for (int32_t i = 0; i < FeGetStackDepth(); ++i)
            s += FeGetScreenItem(i)->AreAnyFlags(Gui::kBaseFlag_Visible) ? '1' : '0';
        return s;
    };
    const std::string before = shown();
    ASSERT_EQ(before.back(), '1') << "the top screen is shown";
    const Gui::BaseItemImpl* pMain = Gui::GetMainItem().Get();

    Log().clear();
    FeHideScreens(pMain); // the editor's session
    EXPECT_EQ(shown(), "000");
    FeHideScreens(pMain); // the flow, leaving for the range's match
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(s_nReleased, 1) << "the background is let go once";
    FeRestoreScreens(pMain); // the flow, back in the front end
    EXPECT_EQ(shown(), "000") << "the new editor session stands over hidden screens";
    EXPECT_EQ(s_nRebuilt, 0);
    EXPECT_EQ(Of("C"), "");
    FeRestoreScreens(pMain); // the new session's way out
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(s_nRebuilt, 1);
    EXPECT_EQ(Of("C"), "50 ") << "the top screen hears it is back";

    // A pair after that is a pair of its own; cleared screens leave no hide
    // standing for the next front end.
    FeHideScreens(pMain);
    FeRestoreScreens(pMain);
    EXPECT_EQ(shown(), before);
    FeHideScreens(pMain);
    FeClearScreens();
    FeSetBaseScreen(Main(), Gui::Hash("A"));
    FeHideScreens(pMain);
    EXPECT_EQ(shown(), "0");
    FeRestoreScreens(pMain);
    EXPECT_EQ(shown(), "1");
}
