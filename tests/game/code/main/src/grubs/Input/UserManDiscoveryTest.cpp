// Player discovery and the platform's pad bindings.
#include "UserManFixture.h"
#include "grubs/Input/InputMapper.h"
#include "support/AssertCatcher.h"

namespace
{
using UserManDiscoveryTest = UserManFixture;

// The slot a pad number waits in (discovery hands out 0, 1, 2, ... in slot
// order with the fixture's search start).
uint32_t SlotOfPad(int32_t nPad)
{
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
        if (UserMan::GetPadNumber(i) == nPad)
            return i;
    // The same value DiscoverUser returns when nobody joins.
    return UserMan::kInvalidPeep;
}
} // namespace

TEST_F(UserManDiscoveryTest, EnteringPreparesEveryFreeSlotAndDrivesGuiUserZero)
{
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
    {
        // A waiting slot carries both the Start and the Return bit on top of 1. Joining replaces
        // this with 3, leaving discovery with 0.
        EXPECT_EQ(UserMan::GetPeepFlags(i), 1u | UserMan::kPeep_HasStart | UserMan::kPeep_HasReturn) << i;
        // No pad bindings exist here, so slot i simply waits for pad i.
        EXPECT_EQ(UserMan::GetPadNumber(i), static_cast<int32_t>(i));
    }
    ASSERT_NE(UserMan::GetGlobalBinder(), nullptr);
    EXPECT_TRUE(RecordingGui::s_abEnabled[0]);
    // Any pad drives GUI user 0 through the global binder.
    Press(Pad(4), "A");
    // Nobody has joined yet; the press on pad 4 reaches GUI user 0 because the global binder is
    // evaluated in the users' update.
    UserMan::Update();
    EXPECT_EQ(GuiInput(0, "Select"), 1.0f);

    // A second entry prepares nothing more.
    EXPECT_EQ(UserMan::EnterDiscovery(), E_FAIL);

    // Leaving undoes all that entering set up: the global binder, GUI user 0 and the binders of
    // the slots nobody took.
    UserMan::LeaveDiscovery();
    EXPECT_EQ(UserMan::GetGlobalBinder(), nullptr);
    EXPECT_FALSE(RecordingGui::s_abEnabled[0]);
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
    {
        EXPECT_EQ(UserMan::GetPeepFlags(i), 0u);
        EXPECT_EQ(UserMan::GetBinder(i), nullptr);
    }
}

TEST_F(UserManDiscoveryTest, StartHeldAtTheBeginningMustBeReleasedAndPressedAgain)
{
    // Pressed before EnterDiscovery on purpose: the hold is noted at entry, from the button's
    // state at that moment.
    Press(Pad(3), "Start");
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    const uint32_t uSlot = SlotOfPad(3);
    EXPECT_TRUE(UserMan::GetPeepFlags(uSlot) & UserMan::kPeep_StartHeld);
    struct Step
    {
        float fStart;
        uint32_t uJoined;
    };
    // Held, released (clears the hold), pressed, released: joins.
    const Step aSteps[] = {{1.0f, UserMan::kInvalidPeep},
                           {0.0f, UserMan::kInvalidPeep},
                           {1.0f, UserMan::kInvalidPeep},
                           {0.0f, uSlot}};
    // One DiscoverUser call for each button state, because a join is recognised from the flags the
    // previous call left. The second row's release would join if the hold were not tracked.
    for (const Step& step : aSteps)
    {
        Press(Pad(3), "Start", step.fStart);
        EXPECT_EQ(UserMan::DiscoverUser(), step.uJoined);
    }
    EXPECT_EQ(UserMan::GetPeepFlags(uSlot), 3u);
    // The first player drives GUI user 0 whichever slot was joined, here the one of pad 3.
    EXPECT_EQ(UserMan::GetGuiUser(uSlot), 0);
    EXPECT_STREQ(UserMan::GetItemName(uSlot), "DigiMesh3");
    EXPECT_EQ(UserMan::GetMainPeep(), uSlot);
    // The join itself ended discovery: the global binder is gone, while GUI user 0 stays enabled
    // for the new player.
    EXPECT_EQ(UserMan::GetGlobalBinder(), nullptr);
    EXPECT_TRUE(RecordingGui::s_abEnabled[0]);
}

TEST_F(UserManDiscoveryTest, ReturnJoinsTheKeyboardPlayersSlot)
{
    struct Row
    {
        const char* pszCase;
        uint32_t uBusy; // slots taken before discovery
        // Return normally goes to the slot that waits for pad 2. With pads 0 to 2 taken, the first
        // waiting slot is that of pad 3.
        int32_t nExpectedPad;
    };
    const Row aRows[] = {
        {"pad 2 waits", 0, 2},
        // Three players hold pads 0, 1 and 2 (their pad numbers come from
        // the pad bindings); pad 2 no longer waits, the first waiting slot
        // joins.
        {"pad 2 taken", 3, 3},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        // Each row starts afresh. The pad bindings are cleared by a call of their own, so that the
        // codes 100 and up of one row cannot meet those of the next.
        UserMan::Term();
        UserMan::Init();
        UserMan::ClearPadBindings();
        for (uint32_t i = 0; i < row.uBusy; ++i)
        {
            // Binds gamer code 100 + i to pad i. The page must be handled before the player is
            // added, because AddPeepWithGamer takes the pad number from the binding.
            m_Platform.Deliver(100 + i, "Insert", i, false);
            UserMan::HandlePadBinding();
            const uint32_t uPeep = UserMan::AddPeepWithGamer(m_Platform.AddGamer(100 + i));
            ASSERT_EQ(UserMan::GetPadNumber(uPeep), static_cast<int32_t>(i));
        }
        ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
        Press(Keyboard(), "Return");
        // The press alone joins nobody; the join comes with the release, in the next call.
        EXPECT_EQ(UserMan::DiscoverUser(), UserMan::kInvalidPeep);
        Press(Keyboard(), "Return", 0.0f);
        const uint32_t uJoined = UserMan::DiscoverUser();
        ASSERT_LT(uJoined, UserMan::kMaxPeeps);
        EXPECT_EQ(UserMan::GetPadNumber(uJoined), row.nExpectedPad);
    }
}

// The mouse's left button is the keyboard's Return: a click joins the
// keyboard's player; a button held since before discovery must be let go
// and clicked again.
TEST_F(UserManDiscoveryTest, AMouseClickJoinsTheKeyboardPlayersSlot)
{
    InputSource* pMouse = m_pTranslator->GetMouseSource();
    ASSERT_NE(pMouse, nullptr);
    // Down before discovery starts, so the first release only clears the hold and a whole second
    // click is needed.
    Press(pMouse, "MouseLeft");
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    EXPECT_EQ(UserMan::DiscoverUser(), UserMan::kInvalidPeep);
    Press(pMouse, "MouseLeft", 0.0f);
    EXPECT_EQ(UserMan::DiscoverUser(), UserMan::kInvalidPeep) << "the release of a held button joins nobody";
    Press(pMouse, "MouseLeft");
    EXPECT_EQ(UserMan::DiscoverUser(), UserMan::kInvalidPeep);
    Press(pMouse, "MouseLeft", 0.0f);
    const uint32_t uJoined = UserMan::DiscoverUser();
    ASSERT_LT(uJoined, UserMan::kMaxPeeps);
    // The slot of pad 2, the same one Return joins when no slot is taken.
    EXPECT_EQ(UserMan::GetPadNumber(uJoined), 2);
    UserMan::LeaveDiscovery();
}

TEST_F(UserManDiscoveryTest, FiveActivePlayersReadNoSource)
{
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(UserMan::AddPeep(), i);
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    Press(Pad(5), "Start");
    // A first press would give this result with fewer players too, so the flags below are what
    // proves that the sources were not read.
    EXPECT_EQ(UserMan::DiscoverUser(), UserMan::kInvalidPeep);
    // No press was seen: the waiting slots' flags did not change.
    for (uint32_t i = 5; i < UserMan::kMaxPeeps; ++i)
        EXPECT_FALSE(UserMan::GetPeepFlags(i) & UserMan::kPeep_StartPressed);
}

TEST_F(UserManDiscoveryTest, AnInvitePendingJoinsWithoutAKeyAndTakesTheGamer)
{
    XPlatform::Handle<XPlatform::GamerImpl> gamer = m_Platform.AddGamer(0x55);
    ASSERT_EQ(UserMan::EnterDiscovery(), S_OK);
    // The page's arguments are the gamer's code, the operation, the pad and whether an invite is
    // pending. The code must equal AddGamer's for the join to find the gamer.
    m_Platform.Deliver(0x55, "Insert", 4, true);
    UserMan::HandlePadBinding();
    ASSERT_EQ(UserMan::GetPadBindings().size(), 1u);
    // No input was pressed: the pending invite is enough for the first call to join.
    const uint32_t uJoined = UserMan::DiscoverUser();
    ASSERT_EQ(uJoined, SlotOfPad(4));
    EXPECT_EQ(UserMan::GetGamer(uJoined).Get(), gamer.Get());
    EXPECT_TRUE(gamer->IsInvolved(XPlatform::kInvolvedType_Active));
    // Pad 4's item is named DigiMeshPC, whereas pads 1 and 3 give DigiMesh1 and DigiMesh3 in the
    // other tests.
    EXPECT_STREQ(UserMan::GetItemName(uJoined), "DigiMeshPC");
}

TEST_F(UserManDiscoveryTest, AnUpdateMovesAPlayersPadLeavesAndRenamesItsItem)
{
    XPlatform::Handle<XPlatform::GamerImpl> gamer = m_Platform.AddGamer(0x77);
    m_Platform.Deliver(0x77, "Insert", 1, false);
    UserMan::HandlePadBinding();
    const uint32_t uPeep = UserMan::AddPeepWithGamer(gamer);
    ASSERT_EQ(UserMan::GetPadNumber(uPeep), 1);
    EXPECT_STREQ(UserMan::GetItemName(uPeep), "DigiMesh1");
    UserMan::PushBinder(uPeep); // every binder of the stack moves

    m_Platform.Deliver(0x77, "Update", 3, false);
    // Update picks up the waiting page itself; HandlePadBinding is not called here.
    UserMan::Update();
    EXPECT_EQ(UserMan::GetPadNumber(uPeep), 3);
    EXPECT_STREQ(UserMan::GetItemName(uPeep), "DigiMesh3");
    // Both binders of the stack are checked, since a pad left behind in the lower one would come
    // back once the upper one is popped.
    for (uint32_t b = 0; b < 2; ++b)
    {
        InputSourceList sources;
        UserMan::GetBinderAt(uPeep, b)->CollectSources(sources);
        bool bPad3 = false;
        for (uint32_t s = 0; s < sources.GetCount(); ++s)
        {
            const char* pszName = sources.Get(s)->GetName();
            EXPECT_STRNE(pszName, "GamePad0");
            EXPECT_STRNE(pszName, "GamePad1");
            bPad3 = bPad3 || std::strcmp(pszName, "GamePad3") == 0;
        }
        // Without this check a binder with no sources at all would pass the name comparisons.
        EXPECT_TRUE(bPad3) << b;
    }
    Press(Pad(3), "A");
    UserMan::Update();
    EXPECT_EQ(GuiInput(0, "Fire"), 1.0f);
}

TEST_F(UserManDiscoveryTest, PagesTheMapCannotApplyAreIgnored)
{
    m_Platform.Deliver(1, "Insert", 2, false);
    struct Row
    {
        const char* pszOperation;
        uint64_t uCode;
        const char* pszReport;
    };
    // Code 9 is not in the map, so its search runs to the tail and is reported. The other rows use
    // the known code 1, so only the operation can be refused: it must match in full and in case.
    const Row aRows[] = {
        {"Remove", 9, "pIter != g_Map.GetTail()"},
        {"Update", 9, "pIter != g_Map.GetTail()"},
        {"Delete", 1, "false"},
        {"insert", 1, "false"},
        {"InsertAndMore", 1, "false"},
    };
    UserMan::HandlePadBinding();
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszOperation);
        // A new catcher for each row, so an earlier row's report cannot satisfy this one.
        AssertCatcher reports;
        // Pad 5 and a pending invite differ from the stored 2 and false, so even a partly applied
        // page would show.
        m_Platform.Deliver(row.uCode, row.pszOperation, 5, true);
        UserMan::HandlePadBinding();
        EXPECT_TRUE(reports.Saw(row.pszReport));
        ASSERT_EQ(UserMan::GetPadBindings().size(), 1u);
        EXPECT_EQ(UserMan::GetPadBindings()[0].uGamerCode, 1u);
        EXPECT_EQ(UserMan::GetPadBindings()[0].nPad, 2);
        EXPECT_FALSE(UserMan::GetPadBindings()[0].bInvitePending);
    }
    // The code alone finds the entry: the page says pad 0, the binding pad 2, and it is still
    // removed.
    m_Platform.Deliver(1, "Remove", 0, false);
    UserMan::HandlePadBinding();
    EXPECT_TRUE(UserMan::GetPadBindings().empty());
}
