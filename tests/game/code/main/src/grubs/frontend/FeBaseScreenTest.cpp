// The screen forms: their records in both byte orders, the placeholder
// contents, the in-match placement, the fragment counts out of range, the
// dimming, back, the swing's easing, the weapon panel's turn, and the
// contents table's kinds of view change.
#include "FeTestSupport.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeContentsTable.h"
#include "grubs/frontend/FeStackState.h"

using namespace FeTest;

namespace
{
using Forms = Fixture;

// A form with two fragments over the halves of its width.
std::string TwoFragments(const std::string& name, uint32_t uMax = 2, uint32_t uCount = 2)
{
    // There is always one edge more than there are fragments. With uMax 2 the edges are "0 512
    // 1024"; with 3 the integer division gives "0 341 682 1024".
    std::string edges = "0", fragments;
    for (uint32_t i = 1; i <= uMax; ++i)
        edges += " " + std::to_string(1024 * i / uMax);
    // The last value of a fragment is its yaw, 10 for the first, 20 for the second and so on, so a
    // test can tell by the yaw which fragment it got.
    for (uint32_t i = 0; i < uMax; ++i)
        fragments += std::to_string(1024 * i / uMax) + " 5 -1500 " + std::to_string(10 * (i + 1)) + " ";
    // The maximum and the count are written as given, even when they disagree, while the edges and
    // fragments always follow uMax. That lets a test write a record whose count doesn't match its
    // values.
    return name + " FeBaseScreen {\n    flags 0x8003\n    size 1024 576\n" + Panel("Left", -300, 0) +
           Panel("Right", 300, 0) + "    overlay 0\n    contents ContentsAudio\n    defaultItem Right\n"
           "    origin 10 20 30\n    angles 90 45\n    maxFragments " + std::to_string(uMax) +
           "\n    fragmentCount " + std::to_string(uCount) + "\n    edges " + edges + "\n    fragments " +
           fragments + "\n}\n";
}

// Makes the form from the loaded tree and hangs it under the main item, which holds it once the
// local item is gone. The plain pointer is therefore good until the main item's RemoveAll. An item
// that is no screen form gives null and is not added.
FeBaseScreen* Make(const char* pszName)
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash(pszName));
    FeBaseScreen* pForm = FeAsScreenForm(item.Get());
    if (pForm)
        Gui::GetMainItem()->AddChild(pForm);
    return pForm;
}
} // namespace

TEST_F(Forms, TheRecordReadsInBothByteOrders)
{
    // The same expectations run for both orders, so a field that is read without swapping fails in
    // one of the two passes.
    for (bool bReversed : {false, true})
    {
        ASSERT_TRUE(LoadTree(TwoFragments("Two") + Screen("Plain", "POSITION", true), bReversed));
        FeBaseScreen* pForm = Make("Two");
        ASSERT_NE(pForm, nullptr);
        EXPECT_FALSE(pForm->m_Overlay);
        EXPECT_STREQ(pForm->m_Contents.Get(), "ContentsAudio");
        // The record says 10 20 and the size is 1024 x 576, so half the size is added back: 10 +
        // 512 = 522 and 20 + 288 = 308.
        EXPECT_FLOAT_EQ(pForm->m_Origin[0], 10.0f + 512.0f) << "x is stored less half the width";
        EXPECT_FLOAT_EQ(pForm->m_Origin[1], 20.0f + 288.0f);
        // The record holds degrees and the form radians: 90 becomes half of pi.
        EXPECT_FLOAT_EQ(pForm->m_Angles[0], 3.14159265f / 2.0f);
        ASSERT_EQ(pForm->GetFragmentCount(), 2u);
        EXPECT_EQ(pForm->GetFragment(1).fLeft, 512.0f);
        EXPECT_EQ(pForm->GetFragment(1).fYaw, 20.0f);
        // The panels stand at -300 and 300, on either side of the edge in the middle, so each
        // child belongs to a different fragment.
        EXPECT_EQ(pForm->GetChildFragment(0), 0);
        EXPECT_EQ(pForm->GetChildFragment(1), 1);
        // "Right" is the second child, hence index 1; user 3 stands for the users other than the
        // first.
        EXPECT_EQ(pForm->GetSelectedIndex(3), 1) << "the default item is selected for every user";
        // "POSITION" is no contents; on a dialog the form has none.
        FeBaseScreen* pDialog = Make("Plain");
        ASSERT_NE(pDialog, nullptr);
        EXPECT_TRUE(pDialog->m_Contents.IsEmpty());
        EXPECT_FALSE(pDialog->m_HasContents);
        // The next pass makes forms of the same names, so this pass's forms are taken out first.
        Gui::GetMainItem()->RemoveAll();
    }
}

TEST_F(Forms, FragmentCountsOutOfRangeAreReportedAndClamped)
{
    struct Case
    {
        uint32_t uMax, uCount, uExpected;
        const char* pszReport;
    };
    // Three fragments are cut to the two a form can hold; a count of 3 over a maximum of 2 becomes
    // 2; a count of 0 becomes 1, so a form is never without a fragment. The text is the condition
    // the report must quote.
    const Case c_Cases[] = {{3, 3, 2, "uMaxFragments <= kMaxFragments"},
                            {2, 3, 2, "m_uNumFragments <= uMaxFragments"},
                            {2, 0, 1, "m_uNumFragments != 0"}};
    for (const Case& c : c_Cases)
    {
        ASSERT_TRUE(LoadTree(TwoFragments("Odd", c.uMax, c.uCount)));
        // The catcher has to be in place before the form is made, because the reports come while
        // its record is read.
        AssertCatcher catcher;
        FeBaseScreen* pForm = Make("Odd");
        ASSERT_NE(pForm, nullptr);
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszReport;
        EXPECT_EQ(pForm->GetFragmentCount(), c.uExpected) << c.pszReport;
        // The surplus values were read past: the fragments are the
        // record's first ones.
        EXPECT_EQ(pForm->GetFragment(0).fYaw, 10.0f);
        Gui::GetMainItem()->RemoveAll();
    }
}

TEST_F(Forms, AScreenInAMatchTakesOneFragmentBeforeTheCameraButThePanelAndThePauseScreensKeepTheirOwn)
{
    // The four records differ in nothing but the name, so any difference in placement below comes
    // from the name.
    ASSERT_TRUE(LoadTree(TwoFragments("StandardDialog2") + TwoFragments("ScreenWeaponPanel") +
                         TwoFragments("ScreenPause") + TwoFragments("ScreenPauseOffline")));
    GameState* pState = GameState::GetInstance();
    ASSERT_NE(pState, nullptr);
    const uint32_t uCurrent = pState->GetCurrent();
    pState->Request(kGameState_InMatch);
    pState->Apply();
    FeBaseScreen* pDialog = Make("StandardDialog2");
    FeBaseScreen* pPanel = Make("ScreenWeaponPanel");
    FeBaseScreen* pPause = Make("ScreenPause");
    FeBaseScreen* pOffline = Make("ScreenPauseOffline");
    // The state goes back before the first ASSERT: a failing one leaves the function at once, and
    // later tests would then run as if in a match. It also shows that the placement is settled
    // when a form is made, since the forms keep it after the match state has ended.
    pState->Request(uCurrent);
    pState->Apply();
    ASSERT_NE(pDialog, nullptr);
    ASSERT_NE(pPanel, nullptr);
    ASSERT_NE(pPause, nullptr);
    ASSERT_NE(pOffline, nullptr);
    ASSERT_EQ(pDialog->GetFragmentCount(), 1u);
    EXPECT_EQ(pDialog->GetFragment(0).afPosition[1], 20.0f);
    // The record's own fragment has -1500 and a yaw of 10; in a match these give way to -300 and
    // 0.
    EXPECT_EQ(pDialog->GetFragment(0).afPosition[2], -300.0f);
    EXPECT_EQ(pDialog->GetFragment(0).fYaw, 0.0f);
    // Laid out at 1500, drawn at 300: its content a fifth as large, so it
    // covers as much of the window as it would have there.
    EXPECT_FLOAT_EQ(pDialog->GetNearScale(), 0.2f);
    // The weapon panel keeps a scale of 1, so its matrix serves as the unscaled measure for the
    // dialog's.
    EXPECT_FLOAT_EQ(pDialog->GetFragment(0).afMatrix[1][1], 0.2f * pPanel->GetFragment(0).afMatrix[1][1]);
    // The pause screens are laid out like the weapon panel, at the front
    // end's distance: nearer, they would cover the window.
    for (FeBaseScreen* p : {pPanel, pPause, pOffline})
    {
        EXPECT_EQ(p->GetFragmentCount(), 2u) << p->GetName().Value();
        EXPECT_EQ(p->GetNearScale(), 1.0f) << p->GetName().Value();
    }
}

TEST_F(Forms, LosingTheFocusDimsInSeventeenStepsAndBackPlaysItsSound)
{
    ASSERT_TRUE(LoadTree(Screen("Menu", "-", false, Panel()) + Screen("ScreenPause", "-", false, Panel())));
    FeBaseScreen* pForm = Make("Menu");
    ASSERT_NE(pForm, nullptr);
    pForm->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::UserEventImpl lost(Gui::kGuiEvent_FocusLost, pForm, 0);
    pForm->HandleEvent(&lost);
    // Losing the focus sets the target only; the dim itself moves a step with each layout.
    EXPECT_EQ(pForm->GetTargetDim(), 0.85f);
    int32_t nLayouts = 0;
    // The floats are compared exactly, so the last step must land on the target itself and not
    // merely near it. The limit of 100 turns a dim that never arrives into a failed count instead
    // of an endless loop.
    while (pForm->GetDim() != pForm->GetTargetDim() && nLayouts < 100)
    {
        pForm->Layout(0, Gui::Transform::Identity());
        ++nLayouts;
    }
    EXPECT_EQ(nLayouts, 17);
    EXPECT_EQ(pForm->GetDim(), 0.85f);
    auto* pPanel = Gui::Cast<FeAnimMeshImpl>(pForm->FindChild(Gui::Hash("Panel")));
    ASSERT_NE(pPanel, nullptr);
    // Event 45 sets the dim at once.
    FeSendDataEvent(pForm, 45, 0.3f);
    EXPECT_EQ(pForm->GetDim(), 0.3f);
    EXPECT_EQ(pForm->GetTargetDim(), 0.3f);

    // The back input: the sound once and event 30 to the form, which pops
    // (nothing on a one-screen stack); not on a pause screen.
    // Channels numbered by their place in the navigation table.
    FeInitNavigationChannels([](const char* pszChannel) { return std::string(pszChannel) == "Cancel" ? 12 : 1; });
    const int32_t nCancel = FeCancelChannel();
    ASSERT_EQ(nCancel, 12);
    {
        Log().clear();
        Gui::InputEventImpl click(Gui::kGuiEvent_InputClick, pForm, 0, nCancel, 0, 0.0f);
        EXPECT_TRUE(pForm->HandleEvent(&click));
        // The log was emptied just before the click, so a second playing of the sound would show
        // up as a second entry.
        EXPECT_EQ(Joined(), "Fendle/Frontend/FE_Back;");
        FeBaseScreen* pPause = Make("ScreenPause");
        Log().clear();
        Gui::InputEventImpl pauseClick(Gui::kGuiEvent_InputClick, pPause, 0, nCancel, 0, 0.0f);
        // The pause screen leaves the click unhandled as well as silent, so the result is false
        // here.
        EXPECT_FALSE(pPause->HandleEvent(&pauseClick));
        EXPECT_EQ(Joined(), "");
    }
    FeInitNavigationChannels(nullptr);
}

TEST_F(Forms, TheSwingEasesOutWithACosineAndInWithASine)
{
    ASSERT_TRUE(LoadTree(Screen("Menu", "-", false, Panel())));
    FeBaseScreen* pForm = Make("Menu");
    ASSERT_NE(pForm, nullptr);
    // Each row is the event that starts a swing, the event that carries its progress, and the
    // share of the turn still left at half way. Half way is an angle of 45 degrees: the cosine
    // leaves cos 45 = 0.7071, the sine leaves 1 - sin 45 = 0.2929.
    for (const auto& [nStart, nProgress, fExpected] : {std::tuple<int32_t, int32_t, float>{35, 36, 0.70710678f},
                                                       {39, 42, 0.29289322f}})
    {
        FeSendUserEvent(pForm, nStart, 0);
        // A copy, not a reference: it keeps the start and end yaw as the start event set them,
        // while the progress event changes the form's own fragment.
        const FeBaseScreen::Fragment f = pForm->GetFragment(0);
        FeSendDataEvent(pForm, nProgress, 0.5f);
        const FeBaseScreen::Fragment& g = pForm->GetFragment(0);
        // The share of the turn left, 1 at the start yaw and 0 at the end yaw, whatever the two
        // angles are.
        const float c = (g.fYaw - f.fYawEnd) / (f.fYawStart - f.fYawEnd);
        EXPECT_NEAR(c, fExpected, 1e-5f) << nStart;
        // The event that ends a swing is numbered one above its progress event: 37 for the first
        // row, 43 for the second.
        FeSendItemEvent(pForm, nProgress + 1);
        EXPECT_EQ(pForm->GetFragment(0).fYaw, 0.0f) << "back at rest";
        EXPECT_EQ(pForm->GetFragment(0).afPosition[0], 0.0f);
    }
}

TEST_F(Forms, AWeaponPanelWithNoSelectionTurnsBackAndStopsAsking)
{
    // Written out here because the record's type is the weapon panel's own. Its one fragment
    // starts at a yaw of 7, and with neither contents nor a default item nothing is selected.
    ASSERT_TRUE(LoadTree("ScreenWeaponPanel FeWeaponPanelScreen {\n    flags 0x8003\n    size 800 400\n"
                         "    overlay 0\n    contents -\n    defaultItem -\n    origin 0 0 0\n    angles 0 0\n"
                         "    maxFragments 1\n    fragmentCount 1\n    edges 0 800\n    fragments 0 0 -1500 7\n}\n"));
    // The panel is not added to the main item, so this local item is what holds it for the length
    // of the test.
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash("ScreenWeaponPanel"));
    auto* pPanel = Gui::Cast<FeWeaponPanelScreen>(item.Get());
    ASSERT_NE(pPanel, nullptr);
    pPanel->ModifyFlags(0, Gui::kBaseFlag_Visible);
    int32_t nLayouts = 0;
    do
    {
        Gui::Update();
        pPanel->Layout(0, Gui::Transform::Identity());
        ++nLayouts;
        if (nLayouts == 1)
        {
            // A tenth of the 7 goes in the first layout: 7 - 0.7 = 6.3, then 5.67, and so on.
            EXPECT_NEAR(pPanel->GetFragment(0).fYaw, 6.3f, 1e-4f) << "10 % of the way a layout";
        }
    } while (!Gui::IsLayoutValid() && nLayouts < 200);
    // After 63 layouts 7 x 0.9^63, about 0.009, is left and the panel stops asking. The count
    // depends on both the starting yaw and the tenth taken each time.
    EXPECT_EQ(nLayouts, 63);
    EXPECT_EQ(pPanel->GetTargetYaw(), 0.0f);
}

TEST_F(Forms, TheContentsTableGivesTheKindOfViewChange)
{
    const char* const c_apszRegions[] = {"MainMenu", "Online", "Audio", "Leaderboards", "Customisation", "Campaign",
                                         "ManageGrubs", "Unknown"};
    // The title screen shares its contents with "MainMenu", yet going on to "Online" gives 9 from
    // the one and 2 from the other, so the contents alone don't decide the kind.
    std::string layout = Screen("ScreenTitle", "ContentsMainMenu") + Screen("NoContents", "-");
    for (const char* psz : c_apszRegions)
        layout += Screen(psz, std::string("Contents") + psz);
    ASSERT_TRUE(LoadTree(layout));
    // The table is built after the tree is loaded, since the screens and their contents come from
    // there.
    FeBuildContentsTable();
    // A null name leaves its item empty, which stands for having no screen on that side.
    auto kind = [](const char* pszOld, const char* pszNew) {
        Gui::BaseItem oldItem, newItem;
        if (pszOld)
            Gui::BaseItem::Create(oldItem, Gui::Hash(pszOld));
        if (pszNew)
            Gui::BaseItem::Create(newItem, Gui::Hash(pszNew));
        return FeGetTransitionKind(oldItem.Get(), newItem.Get());
    };
    struct Case
    {
        const char* pszOld;
        const char* pszNew;
        int32_t nKind;
    };
    // The direction counts: "MainMenu" to "Online" is 2 and the way back is 6. A change within one
    // region is 10, and 8 is the answer where no special kind applies: between two regions other
    // than the main menu, to an unknown region, or with no old screen or contents.
    const Case c_Cases[] = {{"MainMenu", "Online", 2},   {"Online", "MainMenu", 6},      {"MainMenu", "Audio", 5},
                            {"MainMenu", "Leaderboards", 3}, {"MainMenu", "Customisation", 4},
                            {"MainMenu", "Campaign", 1}, {"MainMenu", "ManageGrubs", 7}, {"Audio", "Online", 8},
                            {"MainMenu", "MainMenu", 10}, {"ScreenTitle", "Online", 9},  {nullptr, "Online", 8},
                            {"MainMenu", "Unknown", 8},  {"NoContents", "MainMenu", 8}};
    for (const Case& c : c_Cases)
        EXPECT_EQ(kind(c.pszOld, c.pszNew), c.nKind) << (c.pszOld ? c.pszOld : "none") << " to " << c.pszNew;
    GameState* pState = GameState::GetInstance();
    ASSERT_NE(pState, nullptr);
    const uint32_t uCurrent = pState->GetCurrent();
    pState->Request(kGameState_InMatch);
    pState->Apply();
    // The match is decided before the screens are looked at: even two empty items give 10, and
    // "Audio" to "Online", 8 outside a match, gives 10 too.
    EXPECT_EQ(kind(nullptr, nullptr), 10) << "anything in a match";
    EXPECT_EQ(kind("Audio", "Online"), 10);
    // Leaving the match has to come before the last check, which would otherwise get 10 whatever
    // the table holds.
    pState->Request(uCurrent);
    pState->Apply();
    FeClearContentsTable();
    EXPECT_EQ(kind("MainMenu", "Online"), 8) << "no table: no region";
}
