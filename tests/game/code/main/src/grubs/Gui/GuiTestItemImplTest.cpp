// The test menu: entries by dotted path with their ordinals, accept
// opening menus and running leaves, navigation within a column, sizes and
// the swing of an opening column, the 64-slot menu table; GUI tags by name.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
constexpr int32_t kAccept = 7, kMenuUp = 2, kMenuDown = 3, kMenuLeft = 4, kMenuRight = 5;

struct TestMenuTest : ::testing::Test
{
    void SetUp() override
    {
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Gui::Config config;
        config.nAccept = kAccept;
        for (int i = 0; i < 4; ++i)
            config.anNavigate[i] = kMenuUp + i;
        Gui::Init(config);
        s_nCalls = 0;
    }
    void TearDown() override
    {
        Gui::SetTestMenuMeasure(nullptr);
        Gui::Done();
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    static bool Click(Gui::TestItemImpl* pItem, int32_t nChannel)
    {
        Gui::InputEventImpl click(Gui::kGuiEvent_InputClick, pItem, 0, nChannel, 0, 0.0f);
        return pItem->HandleEvent(&click);
    }
    static void Count(const Gui::TestItem&) { ++s_nCalls; }
    static inline int s_nCalls = 0;
    int32_t m_nLive = 0;
};

Gui::TestItemImpl* Entry(Gui::TestItemImpl* pMenu, const char* pszName)
{
    return Gui::Cast<Gui::TestItemImpl>(pMenu->FindChild(Gui::Hash(pszName)));
}
} // namespace

TEST_F(TestMenuTest, PathsMakeEntriesWithOrdinalsAndAcceptRunsLeaves)
{
    Gui::TestItem root = Gui::GetTestItem();
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root->GetCount(), 0);
    Gui::TestItem b = root.AddTest("A.B", "Bee", "1", &Count);
    Gui::TestItem c = root.AddTest("A.C", "Sea", "", &Count);
    Gui::TestItemImpl* pA = Entry(root.Get(), "A");
    ASSERT_NE(pA, nullptr);
    EXPECT_EQ(root->GetCount(), 1);
    EXPECT_EQ(pA->m_Ordinal, 1u);
    EXPECT_EQ(b->m_Ordinal, 1u);
    EXPECT_EQ(c->m_Ordinal, 2u);
    EXPECT_EQ(std::string(b.GetLeftText()), "Bee");
    EXPECT_EQ(std::string(pA->m_LeftText), ""); // passed on the way: untouched
    EXPECT_EQ(b->GetParentImpl(), pA);

    // Accept on a menu opens and shuts it.
    root->ModifyFlags(0, Gui::kBaseFlag_Visible);
    EXPECT_TRUE(Click(pA, kAccept));
    EXPECT_TRUE(pA->AreAllFlags(Gui::kBaseFlag_Visible | Gui::kTestFlag_Expanded));
    EXPECT_EQ(pA->GetSelectedIndex(0), pA->IndexOf(b.Get()));
    EXPECT_TRUE(Click(pA, kAccept));
    EXPECT_FALSE(pA->AreAnyFlags(Gui::kTestFlag_Expanded));
    // A collapsed entry collapsed again hides.
    b->ModifyFlags(0, Gui::kBaseFlag_Visible);
    b->SetExpanded(0, false);
    EXPECT_FALSE(b->AreAnyFlags(Gui::kBaseFlag_Visible));

    // Accept on a leaf runs it once and folds the menu up to the root.
    root->SetExpanded(0, true);
    pA->SetExpanded(0, true);
    ASSERT_TRUE(root->AreAnyFlags(Gui::kTestFlag_Expanded));
    EXPECT_TRUE(Click(c.Get(), kAccept));
    EXPECT_EQ(s_nCalls, 1);
    EXPECT_FALSE(pA->AreAnyFlags(Gui::kTestFlag_Expanded));
    EXPECT_FALSE(root->AreAnyFlags(Gui::kTestFlag_Expanded));
    // Accept that came from another entry does nothing here.
    Gui::InputEventImpl fromC(Gui::kGuiEvent_InputClick, c.Get(), 0, kAccept, 0, 0.0f);
    EXPECT_TRUE(pA->HandleEvent(&fromC));
    EXPECT_FALSE(pA->AreAnyFlags(Gui::kTestFlag_Expanded));
    EXPECT_EQ(s_nCalls, 1);

    root.RemoveTest("A.X"); // missing: nothing
    EXPECT_EQ(pA->GetCount(), 2);
    root.RemoveTest("A.B");
    EXPECT_EQ(pA->GetCount(), 1);
    EXPECT_EQ(Entry(pA, "B"), nullptr);
}

TEST_F(TestMenuTest, NavigationInAColumnStopsAtItsEnds)
{
    Gui::TestItem root = Gui::GetTestItem();
    Gui::TestItem first = root.AddTest("M.First", "", "", nullptr);
    Gui::TestItem last = root.AddTest("M.Last", "", "", nullptr);
    Gui::TestItemImpl* pMenu = Entry(root.Get(), "M");
    pMenu->SetExpanded(0, true);
    ASSERT_EQ(pMenu->GetChild(pMenu->GetSelectedIndex(0)), first.Get());
    EXPECT_TRUE(Click(first.Get(), kMenuUp));
    EXPECT_EQ(pMenu->GetChild(pMenu->GetSelectedIndex(0)), first.Get());
    EXPECT_TRUE(Click(first.Get(), kMenuDown));
    EXPECT_EQ(pMenu->GetChild(pMenu->GetSelectedIndex(0)), last.Get());
    EXPECT_EQ(pMenu->GetChild(pMenu->GetCount() - 1), last.Get()); // drawn last
    EXPECT_TRUE(Click(last.Get(), kMenuDown));
    EXPECT_EQ(pMenu->GetChild(pMenu->GetSelectedIndex(0)), last.Get());
    // Left in a column folds it.
    EXPECT_TRUE(Click(last.Get(), kMenuLeft));
    EXPECT_FALSE(pMenu->AreAnyFlags(Gui::kTestFlag_Expanded));
    (void)kMenuRight;
}

TEST_F(TestMenuTest, SizesTheSwingAndTheMenuTable)
{
    Gui::SetTestMenuMeasure([](const Gui::Text& text) { return text.IsEmpty() ? 0.0f : float(text.GetLength()); });
    Gui::TestItem root = Gui::GetTestItem();
    Gui::TestItem entry = root.AddTest("Menu.Entry", "ab", "cde", nullptr);
    root.AddTest("Menu.Wide", "abcdefgh", "", nullptr);
    EXPECT_EQ(entry->GetSize(), (Gui::Vector2{95, 19}));
    Gui::TestItemImpl* pMenu = Entry(root.Get(), "Menu");
    pMenu->SetExpanded(0, true);
    for (int i = 0; i < 3; ++i)
    {
        const float fSwing = pMenu->m_Swing, fPhase = pMenu->m_Phase;
        pMenu->GetSize();
        EXPECT_FLOAT_EQ(pMenu->m_Swing, fSwing * 0.975f);
        EXPECT_NEAR(pMenu->m_Phase - fPhase, 0.1745329f, 1e-6f);
    }
    EXPECT_EQ(entry->GetStoredSize(), (Gui::Vector2{140, 19})); // the widest entry's width
    // Settled: the entries stand 19 apart, one under the other.
    for (int i = 0; i < 200; ++i)
        pMenu->GetSize();
    const Gui::Vector2 a = pMenu->GetChildPosition(pMenu->IndexOf(entry.Get()));
    const Gui::Vector2 b = pMenu->GetChildPosition(pMenu->IndexOf(Entry(pMenu, "Wide")));
    EXPECT_NEAR(a.y - b.y, 19.0f, 0.01f);
    EXPECT_NEAR(a.x, b.x, 0.01f);

    // Two entries of one ordinal: the second is reported and left out.
    Entry(pMenu, "Wide")->m_Ordinal = entry->m_Ordinal;
    AssertCatcher asserts;
    pMenu->GetSize();
    EXPECT_TRUE(asserts.Saw("Menu[Test->m_Ordinal] == 0"));
    Entry(pMenu, "Wide")->m_Ordinal = 64;
    pMenu->GetSize();
    EXPECT_TRUE(asserts.Saw("Test->m_Ordinal < (sizeof(Menu) / sizeof(Menu[0]))"));
}

TEST_F(TestMenuTest, TagsRegisterHandlersAndKindsByName)
{
    auto handler = [](Gui::BaseItemImpl*, Gui::BaseEventImpl*) { return true; };
    EXPECT_TRUE(Gui::RegisterHook("OnTagged", handler));
    EXPECT_EQ(Gui::HookLibImplFind(Gui::Hash::Of("OnTagged")), handler);
    EXPECT_TRUE(Gui::RegisterType("TaggedKind", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new Gui::BaseItemImpl(reader);
    }));
    ItemSpec tagged = Item("TaggedKind", "Tagged");
    tagged.pszHandler = "OnTagged";
    ASSERT_TRUE(LoadLayout({{"Tagged", tagged}}));
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash::Of("Tagged"));
    ASSERT_TRUE(item.IsValid());
    EXPECT_EQ(item->GetHandler(), handler);
    EXPECT_TRUE(Gui::UnregisterHook("OnTagged"));
    EXPECT_TRUE(Gui::UnregisterType("TaggedKind"));
    EXPECT_EQ(Gui::HookLibImplFind(Gui::Hash::Of("OnTagged")), nullptr);
    EXPECT_EQ(Gui::TypeLibImplFind(Gui::Hash::Of("TaggedKind")), nullptr);
}
