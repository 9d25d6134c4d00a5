// Base items: flags and the layout flag, user masks and cursors, pumps and
// kills asked for, events climbing the tree, and items created from the
// layout file with their handlers.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
using BaseItemTest = CoreFixture;

// Returns false, so the event climbs on to the next ancestor. The log line holds the item's name
// and the event's type number.
bool LogAndPass(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    Log().push_back("pass " + NameOf(pItem) + " " + std::to_string(pEvent->GetType()));
    return false;
}
// Returns true, which ends the climb and becomes the result the sender gets.
bool LogAndTake(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    Log().push_back("take " + NameOf(pItem) + " " + std::to_string(pEvent->GetType()));
    return true;
}
} // namespace

TEST_F(BaseItemTest, FlagChangesAndTheLayoutFlag)
{
    Gui::BaseItem item(new Gui::BaseItemImpl());
    // The rows run in order on one item, each starting from the flags the row before left. Visible
    // is set by the fourth row, so setting it again in the fifth changes nothing, and the sixth
    // can clear it. Moving a row can change what the others should expect.
    const struct Case
    {
        uint32_t uClear, uSet;
        bool bInvalidates;
    } cases[] = {
        {0, Gui::kBaseFlag_HoldFocus, false},  {0, Gui::kBaseFlag_PumpPending, false},
        {0, Gui::kBaseFlag_KillPending, false}, {0, Gui::kBaseFlag_Visible, true},
        {0, Gui::kBaseFlag_Visible, false}, // no change
        {Gui::kBaseFlag_Visible, 0, true},      {0, Gui::kBaseFlag_Changed, false}, // the high byte
        {0, 0x800, true},
    };
    for (const Case& c : cases)
    {
        // Without this update the layout would stay invalid from an earlier row, and a row
        // expecting no invalidation would fail for that reason.
        Gui::Update(); // a valid layout
        ASSERT_TRUE(Gui::IsLayoutValid());
        item->ModifyFlags(c.uClear, c.uSet);
        EXPECT_EQ(!Gui::IsLayoutValid(), c.bInvalidates) << std::hex << c.uClear << " " << c.uSet;
    }
    // One bit in both masks: reported, cleared and set; the change returned.
    AssertCatcher asserts;
    // Every bit is cleared first, so 0x4 is the one bit that can change and the returned value is
    // exact.
    item->ModifyFlags(0xFFFFFFFF, 0);
    EXPECT_EQ(item->ModifyFlags(0x4, 0x4), 0x4u);
    EXPECT_TRUE(asserts.Saw("(FlagsToSet & FlagsToClear) == 0"));
    EXPECT_TRUE(item->AreAllFlags(0x4));
    // 0x5 asks for bits 0x1 and 0x4. Only 0x4 is set, so the test for all of them fails and the
    // test for any of them succeeds.
    EXPECT_FALSE(item->AreAllFlags(0x5));
    EXPECT_TRUE(item->AreAnyFlags(0x5));
}

TEST_F(BaseItemTest, UserMasksCursorsAndHelpText)
{
    AssertCatcher asserts;
    Gui::BaseItem item(new Gui::BaseItemImpl());
    EXPECT_EQ(item->GetUserMask(), 255);
    EXPECT_EQ(item->GetCursor(), -1);
    // The layout is made valid first, so that its becoming invalid can only come from the new
    // mask.
    Gui::Update();
    item->SetUserMask(0x3);
    EXPECT_FALSE(Gui::IsLayoutValid());
    Gui::Update();
    // 256 is the first value that does not fit in eight user bits. It gives 255, and not the 0
    // that cutting it to a byte would leave.
    item->SetUserMask(256); // reported: every user
    EXPECT_TRUE(asserts.Saw("UserMask < 256"));
    EXPECT_EQ(item->GetUserMask(), 255);
    asserts.Clear();
    const struct
    {
        // The value passed in, the value read back, and whether a report is due. 15 is the last
        // index taken and 16 the first refused; -1 means no cursor and is no error.
        int32_t nGiven, nRead;
        bool bReported;
    } cursors[] = {{-1, -1, false}, {0, 0, false}, {15, 15, false}, {16, -1, true}, {-2, -1, true}, {300, -1, true}};
    for (const auto& c : cursors)
    {
        // Starting from 3 shows that a refused index resets the cursor to -1 and does not leave
        // the old one in place.
        item->SetCursor(3);
        item->SetCursor(c.nGiven);
        EXPECT_EQ(item->GetCursor(), c.nRead) << c.nGiven;
        EXPECT_EQ(asserts.Saw("(-1 <= CursorIndex) && (CursorIndex < kMaxCursors)"), c.bReported) << c.nGiven;
        asserts.Clear();
    }
    EXPECT_FALSE(item->HasHelpText());
    item->SetHelpText(true, Gui::Text("Press fire"));
    EXPECT_TRUE(item->HasHelpText());
    EXPECT_EQ(std::string(item->GetText()), "Press fire");
    // The flag decides: with false there is no help text, even though a text is passed.
    item->SetHelpText(false, Gui::Text("Press fire"));
    EXPECT_FALSE(item->HasHelpText());
}

TEST_F(BaseItemTest, PumpsAndKillsAskedFor)
{
    auto* pProbe = new ProbeItemImpl();
    Gui::BaseItem item(pProbe);
    item->RequestPump();
    // The second request finds the item already queued, so there is one entry and one more
    // reference: the handle's and the queue's make 2.
    item->RequestPump();
    EXPECT_EQ(Gui::PumpQueueCount(), 1u);
    EXPECT_EQ(pProbe->GetRefs(), 2);
    Gui::Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"probe event 0"}));
    EXPECT_EQ(pProbe->GetRefs(), 1);

    // Kill on a null handle: nothing. On a pending item: the handler goes
    // and the handle lets go, the queue keeps its one reference.
    Gui::BaseItem none;
    none.Kill();
    item->SetHandler(&LogAndPass);
    // The item is queued before Kill is called on it, so Kill meets a kill already pending and
    // must not queue it twice.
    item->QueueKill();
    Gui::BaseItem other(item);
    other.Kill();
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(item->GetHandler(), nullptr);
    EXPECT_EQ(Gui::KillQueueCount(), 1u);
    // Three references before the kill: item, other and the queue. Kill gives up the one of other,
    // which leaves 2.
    EXPECT_EQ(pProbe->GetRefs(), 2);
    Log().clear();
    item = nullptr; // the queue's reference keeps it to its end
    Gui::Update();
    // Both kill events arrive before the item is deleted. There is no "pass" line among them
    // because Kill took the handler away.
    EXPECT_EQ(Log(), (std::vector<std::string>{"probe event 1", "probe event 2", "probe deleted"}));
}

TEST_F(BaseItemTest, EventsClimbToTheRoot)
{
    Gui::ListItem outer(new Gui::ListItemImpl());
    Gui::ListItem inner(new Gui::ListItemImpl());
    // The leaf is a plain pointer, kept alive by inner once it has been added there.
    auto* pLeaf = new Gui::BaseItemImpl();
    outer->SetName(Gui::Hash("outer"));
    inner->SetName(Gui::Hash("inner"));
    pLeaf->SetName(Gui::Hash("leaf"));
    outer->AddChild(inner.Get());
    inner->AddChild(pLeaf);
    inner->SetHandler(&LogAndPass);
    outer->SetHandler(&LogAndPass);
    // Nobody takes it: every ancestor's handler saw it, false at the root.
    EXPECT_FALSE(pLeaf->SendDataEvent(42));
    // The nearest ancestor comes first. The 3 is the type of a data event; the 42 that was sent is
    // its payload and does not show in the log.
    EXPECT_EQ(Log(), (std::vector<std::string>{"pass " + NameOf(inner.Get()) + " 3", "pass " + NameOf(outer.Get()) + " 3"}));
    Log().clear();
    outer->SetHandler(&LogAndTake);
    EXPECT_TRUE(pLeaf->SendDataEvent(42));
    // Only the last line is checked, since inner still passes the event on before outer takes it.
    EXPECT_EQ(Log().back(), "take " + NameOf(outer.Get()) + " 3");
    // The tree is taken apart from the top. The handle inner keeps that list alive after outer
    // lets it go, so the next call still has a valid item.
    outer->RemoveAll();
    inner->RemoveAll();
}

TEST_F(BaseItemTest, ItemsFromTheLayoutFile)
{
    // The name must be registered before the screen is created, or the handler id in its record
    // would not be found.
    Gui::HookLibImplAdd("OnScreen", &LogAndTake);
    ItemSpec screen = Item("GridItemImpl", "Screen", 0x3, {100, 50},
                           {Item("ListItemImpl", "Panel", 0x3, {}, {Item("BaseItemImpl", "Deep")}),
                            Item("BaseItemImpl", "Plain")});
    screen.pszHandler = "OnScreen";
    // Mask and cursor differ from the defaults of 255 and -1, so reading them back proves that
    // they came from the record.
    screen.record.uUserMask = 0x5;
    screen.record.uCursor = 3;
    ItemSpec unknownKind = Item("NoSuchKind", "Bad");
    ItemSpec unknownHandler = Item("BaseItemImpl", "Lost");
    unknownHandler.pszHandler = "NoSuchHandler";
    ItemSpec notBase = Item("BaseItemImpl", "Plain");
    for (bool bReversed : {false, true})
    {
        SCOPED_TRACE(bReversed);
        ASSERT_TRUE(LoadLayout({{"Screen", screen}, {"Bad", unknownKind}, {"Lost", unknownHandler}}, bReversed));
        AssertCatcher asserts;
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Screen"), nullptr, 77);
        ASSERT_TRUE(item.IsValid());
        EXPECT_EQ(asserts.Count(), 0u); // handler ids of 5381 among the children: no report
        EXPECT_TRUE(item->IsKindOf(Gui::GridItemImpl::g_TypeId));
        // The new item has no parent, so the handle's reference is the only one.
        EXPECT_EQ(item->GetRefs(), 1);
        EXPECT_EQ(item->GetHandler(), &LogAndTake);
        EXPECT_EQ(item->GetUserData(), 77u);
        EXPECT_EQ(item->GetUserMask(), 0x5);
        EXPECT_EQ(item->GetCursor(), 3);
        EXPECT_EQ(item->GetStoredSize(), (Gui::Vector2{100, 50}));
        auto* pGrid = static_cast<Gui::GridItemImpl*>(item.Get());
        ASSERT_EQ(pGrid->GetCount(), 2);
        // A dotted path leads through Panel to its child. That child's record names no handler, so
        // it has none, and it does not take over the screen's.
        EXPECT_EQ(pGrid->FindItem("Panel.Deep")->GetHandler(), nullptr);
        // A handler passed by the caller wins over the record's.
        Gui::BaseItem::Create(item, Gui::Hash::Of("Screen"), &LogAndPass);
        EXPECT_EQ(item->GetHandler(), &LogAndPass);

        // The handle still holds a screen here. A failed Create must empty it and not leave the
        // earlier item in it.
        Gui::BaseItem::Create(item, Gui::Hash::Of("Nowhere"));
        EXPECT_FALSE(item.IsValid());
        EXPECT_TRUE(asserts.Saw("false && \"Invalid gui Item identifier\""));
        Gui::BaseItem::Create(item, Gui::Hash::Of("Bad"));
        EXPECT_FALSE(item.IsValid());
        EXPECT_TRUE(asserts.Saw("false && \"Invalid gui Factory identifier\""));
        // An unknown handler is less serious than an unknown kind: it is reported, but the item is
        // still made, just without a handler.
        Gui::BaseItem::Create(item, Gui::Hash::Of("Lost"));
        EXPECT_TRUE(item.IsValid());
        EXPECT_EQ(item->GetHandler(), nullptr);
        EXPECT_TRUE(asserts.Saw("(Handler != 0) && \"Invalid gui Handler identified\""));
        // A grid handle refuses (reports) what is no grid.
        asserts.Clear();
        Gui::GridItem grid;
        // Creating "Lost" reports its unknown handler here too, so the check looks for the type
        // message and does not count reports.
        Gui::GridItem::Create(grid, Gui::Hash::Of("Lost"));
        EXPECT_TRUE(asserts.Saw("(Item == 0) || Item->IsKindOf(type::g_TypeId)"));
    }
}
