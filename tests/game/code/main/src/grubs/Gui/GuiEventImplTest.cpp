// Events: what reaches a parent, the accessors and their class checks, and
// the count of an event through a whole dispatch.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
using EventTest = CoreFixture;

Gui::BaseItemImpl* g_pCarried = nullptr;
uint32_t g_uUser = 99;

// Keeps what a focus event carries, through handles released before it
// returns.
bool TakeFocus(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    Gui::Object held(pEvent);
    Gui::UserEvent user(held);
    Gui::Object item = Gui::ItemEvent(held).GetItem();
    g_pCarried = static_cast<Gui::BaseItemImpl*>(item.Get());
    g_uUser = user.GetUser();
    return user.GetType() == Gui::kGuiEvent_FocusGained;
}
} // namespace

TEST_F(EventTest, AFocusEventReachesTheParentWithTheItemCarried)
{
    Gui::ListItem parent(new Gui::ListItemImpl());
    auto* pChild = new Gui::BaseItemImpl();
    parent->AddChild(pChild);
    parent->SetHandler(&TakeFocus);
    Gui::UserEventImpl event(Gui::kGuiEvent_FocusGained, pChild, 3);
    EXPECT_TRUE(pChild->HandleEvent(&event));
    EXPECT_EQ(g_pCarried, pChild);
    EXPECT_EQ(g_uUser, 3u);
    // Every handle taken was let go: the event's count is back at 0 and its
    // Delete did nothing.
    EXPECT_EQ(event.GetRefs(), 0);
    EXPECT_EQ(pChild->GetRefs(), 1);
    parent->RemoveAll();
}

TEST_F(EventTest, AccessorsCheckTheClass)
{
    auto* pItem = new Gui::BaseItemImpl();
    Gui::BaseItem keep(pItem);
    AssertCatcher asserts;
    {
        Gui::InputEventImpl input(Gui::kGuiEvent_InputPress, pItem, 2, 17, 1, 0.5f);
        Gui::InputEvent handle{Gui::Object(&input)};
        EXPECT_EQ(handle.GetType(), Gui::kGuiEvent_InputPress);
        EXPECT_EQ(handle.GetChannel(), 17);
        EXPECT_EQ(handle.GetState(), 1);
        EXPECT_EQ(handle.GetValue(), 0.5f);
        EXPECT_EQ(Gui::UserEvent(handle).GetUser(), 2u);
        Gui::PositionalEventImpl positional(Gui::kGuiEvent_PointerMove, pItem, 1, {3.0f, -4.0f});
        EXPECT_EQ(Gui::PositionalEvent{Gui::Object(&positional)}.GetPosition()->y, -4.0f);
        Gui::DataEventImpl data(Gui::kGuiEvent_Data, pItem, 0xABCD);
        EXPECT_EQ(Gui::DataEvent{Gui::Object(&data)}.GetData(), 0xABCDu);
        EXPECT_EQ(Gui::ItemEvent{Gui::Object(&data)}.GetItem().Get(), pItem);
    }
    EXPECT_EQ(asserts.Count(), 0u);
    // A chat event is no item event: reported, and no item read from it.
    Gui::ChatEventImpl chat(Gui::Hash("Topic"), 5);
    EXPECT_EQ(chat.GetType(), Gui::kGuiEvent_Chat);
    Gui::Object any(&chat);
    Gui::ItemEvent wrong(any);
    EXPECT_TRUE(asserts.Saw("(Item == 0) || Item->IsKindOf(type::g_TypeId)"));
    EXPECT_FALSE(wrong.GetItem().IsValid());
    EXPECT_EQ(Gui::ChatEvent(any).GetData(), 5u);
    EXPECT_EQ(uint32_t(Gui::ChatEvent(any).GetTopic()), Gui::Hash::Of("Topic"));
}
