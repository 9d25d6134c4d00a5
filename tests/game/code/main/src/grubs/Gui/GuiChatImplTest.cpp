// Chat topics: broadcasts reach the subscribers of the moment in order,
// twice for a double subscription, never one who joins during it; items
// leave their topics when they go.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiChatImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
using ChatTest = CoreFixture;

ProbeItemImpl* Listener(const char* pszTag)
{
    auto* p = new ProbeItemImpl();
    p->m_strTag = pszTag;
    p->AddRef();
    return p;
}
} // namespace

TEST_F(ChatTest, BroadcastsReachTheSubscribersOfTheMoment)
{
    const Gui::Hash topic("Team.Changed");
    Gui::ChatBroadcast(topic, 1); // nobody listens: nothing happens
    ProbeItemImpl* pA = Listener("a");
    ProbeItemImpl* pB = Listener("b");
    ProbeItemImpl* pLate = Listener("late");
    Gui::ChatSubscribe(topic, pA);
    Gui::ChatSubscribe(topic, pB);
    Gui::ChatSubscribe(Gui::Hash(""), pA); // the empty topic: ignored
    EXPECT_EQ(Gui::ChatSubscriberCount(topic), 2u);
    // a subscribes another item while the broadcast runs: it hears the
    // next one only.
    static ProbeItemImpl* s_pLate = nullptr;
    s_pLate = pLate;
    pA->SetHandler([](Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent) {
        if (pEvent->GetType() == Gui::kGuiEvent_Chat)
            Gui::ChatSubscribe(Gui::Hash("Team.Changed"), s_pLate);
        return false;
    });
    Log().clear();
    Gui::ChatBroadcast(topic, 7);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a event 24", "b event 24"}));
    pA->SetHandler(nullptr);
    EXPECT_EQ(Gui::ChatSubscriberCount(topic), 3u);

    {
        AssertCatcher asserts;
        Gui::ChatSubscribe(topic, pLate);
        EXPECT_TRUE(asserts.Saw("!Tlist.IsIn(Topic)"));
    }
    Log().clear();
    Gui::ChatBroadcast(topic, 7);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a event 24", "b event 24", "late event 24", "late event 24"}));

    // Items leave their topics as they go.
    pLate->Release();
    pB->Release();
    EXPECT_EQ(Gui::ChatSubscriberCount(topic), 1u);
    pA->Release();
    EXPECT_EQ(Gui::ChatSubscriberCount(topic), 0u);
}
