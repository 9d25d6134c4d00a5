// The test menu: entries by dotted path with their ordinals, accept
// opening menus and running leaves, navigation within a column, sizes and
// the swing of an opening column, the 64-slot menu table; GUI tags by name.
#include <gtest/gtest.h>

#include "GuiRenderSupport.h"
#include "GuiTestSupport.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
constexpr int32_t kMenuAccept = 7, kMenuUp = 2, kMenuDown = 3, kMenuLeft = 4, kMenuRight = 5;

struct TestMenuTest : ::testing::Test
{
    void SetUp() override
    {
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Gui::Config config;
        config.nAccept = kMenuAccept;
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
    EXPECT_TRUE(Click(pA, kMenuAccept));
    EXPECT_TRUE(pA->AreAllFlags(Gui::kBaseFlag_Visible | Gui::kTestFlag_Expanded));
    EXPECT_EQ(pA->GetSelectedIndex(0), pA->IndexOf(b.Get()));
    EXPECT_TRUE(Click(pA, kMenuAccept));
    EXPECT_FALSE(pA->AreAnyFlags(Gui::kTestFlag_Expanded));
    // A collapsed entry collapsed again hides.
    b->ModifyFlags(0, Gui::kBaseFlag_Visible);
    b->SetExpanded(0, false);
    EXPECT_FALSE(b->AreAnyFlags(Gui::kBaseFlag_Visible));

    // Accept on a leaf runs it once and folds the menu up to the root.
    root->SetExpanded(0, true);
    pA->SetExpanded(0, true);
    ASSERT_TRUE(root->AreAnyFlags(Gui::kTestFlag_Expanded));
    EXPECT_TRUE(Click(c.Get(), kMenuAccept));
    EXPECT_EQ(s_nCalls, 1);
    EXPECT_FALSE(pA->AreAnyFlags(Gui::kTestFlag_Expanded));
    EXPECT_FALSE(root->AreAnyFlags(Gui::kTestFlag_Expanded));
    // Accept that came from another entry does nothing here.
    Gui::InputEventImpl fromC(Gui::kGuiEvent_InputClick, c.Get(), 0, kMenuAccept, 0, 0.0f);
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

namespace
{
struct TestMenuDrawTest : RenderFixture
{
    static XColor4ub LabelColour(XTextInstance* pLabel)
    {
        uint32_t n = 0;
        const XColor4ub* p = pLabel->GetColours(&n);
        return n ? p[0] : XColor4ub{0, 0, 0, 0};
    }
    static XColor4ub SpriteColour(XSpriteSetInstance* pSprite)
    {
        uint32_t n = 0;
        const XColor4ub* p = pSprite->ReadColours(&n);
        return n ? p[0] : XColor4ub{0, 0, 0, 0};
    }
    static bool Same(XColor4ub a, XColor4ub b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
};
} // namespace

// The menu draws with the engine's instances: a "white" background and two
// "Font" labels per entry, measured for real, coloured by state, drawn in
// layout order and let go when the entry hides.
TEST_F(TestMenuDrawTest, EntriesDrawTheirLabelsAndBackgroundThroughTheEngine)
{
    Gui::TestItem root = Gui::GetTestItem();
    Gui::TestItem entry = root.AddTest("Menu.Entry", "Hello", "42", nullptr);
    root.AddTest("Menu.Other", "x", "", nullptr);
    Gui::TestItemImpl* pMenu = Entry(root.Get(), "Menu");
    // The width is the labels' measured widths.
    ASSERT_GT(FontWidth("Hello"), 0.0f);
    EXPECT_FLOAT_EQ(entry->GetSize().x, (FontWidth("Hello") + FontWidth("42")) * 15.0f + 20.0f);
    EXPECT_EQ(entry->GetSize().y, 19.0f);
    // GetSize made the instances: the labels hold their texts, justified.
    ASSERT_NE(entry->m_LeftInstance, nullptr);
    ASSERT_NE(entry->m_RightInstance, nullptr);
    ASSERT_NE(entry->m_Background, nullptr);
    EXPECT_EQ(entry->m_LeftInstance->GetLength(), 5u);
    EXPECT_EQ(entry->m_RightInstance->GetLength(), 2u);
    EXPECT_EQ(entry->m_LeftInstance->GetAlignment(), uint32_t(kTextAlign_Left));
    EXPECT_EQ(entry->m_RightInstance->GetAlignment(), uint32_t(kTextAlign_Right));
    entry->FreeResources();

    root->SetExpanded(0, true);
    pMenu->SetExpanded(0, true);
    Gui::Update();
    ASSERT_NE(root->m_Background, nullptr);
    ASSERT_NE(pMenu->m_Background, nullptr);
    ASSERT_NE(entry->m_Background, nullptr);
    // The root and collapsed entries are teal, an open menu blue-grey.
    EXPECT_TRUE(Same(SpriteColour(root->m_Background), {0, 128, 128, 255}));
    EXPECT_TRUE(Same(SpriteColour(pMenu->m_Background), {64, 64, 128, 255}));
    EXPECT_TRUE(Same(SpriteColour(entry->m_Background), {0, 128, 128, 255}));
    uint32_t n = 0;
    ASSERT_NE(entry->m_Background->GetEnables(&n), nullptr);
    EXPECT_EQ(entry->m_Background->GetEnables(&n)[0], 1u);
    // Drawn in layout order: a menu before its entries, each entry's
    // background under its labels.
    const int32_t nBack = DrawPosition(entry->m_Background);
    EXPECT_GE(nBack, 0);
    EXPECT_LT(DrawPosition(pMenu->m_RightInstance), nBack);
    EXPECT_LT(nBack, DrawPosition(entry->m_LeftInstance));
    EXPECT_LT(DrawPosition(entry->m_LeftInstance), DrawPosition(entry->m_RightInstance));
    // The bar's background spans it, through the mode's scale of 0.5.
    XMatrix43f m;
    ASSERT_EQ(root->m_Background->GetRootMatrix(&m), S_OK);
    EXPECT_FLOAT_EQ(m.m11, 0.5f * root->GetStoredSize().x / 2.0f);
    EXPECT_FLOAT_EQ(m.m22, 0.5f * 19.0f / 2.0f);
    EXPECT_FLOAT_EQ(m.m33, 0.0f);
    // Focus colours the labels.
    EXPECT_TRUE(Same(LabelColour(entry->m_LeftInstance), {160, 160, 196, 255}));
    Gui::ItemEventImpl gained(Gui::kGuiEvent_FocusGained, entry.Get());
    entry->HandleEvent(&gained);
    EXPECT_TRUE(Same(LabelColour(entry->m_LeftInstance), {255, 255, 255, 255}));
    EXPECT_TRUE(Same(LabelColour(entry->m_RightInstance), {255, 255, 255, 255}));
    Gui::Update();
    EXPECT_TRUE(Same(LabelColour(entry->m_LeftInstance), {255, 255, 255, 255}));
    // A new text reaches the label; invalid UTF-8 is reported and leaves it.
    entry.SetLeftText("AB");
    EXPECT_EQ(entry->m_LeftInstance->GetLength(), 2u);
    {
        AssertCatcher asserts;
        entry.SetLeftText("\xC3");
        EXPECT_TRUE(asserts.Saw("false"));
        EXPECT_EQ(entry->m_LeftInstance->GetLength(), 2u);
    }
    // Folding the menu hides its entries, which let their instances go.
    const uint32_t uTexts = XTextInstance::GetInitialisedCount();
    pMenu->SetExpanded(0, false);
    Gui::Update();
    EXPECT_EQ(entry->m_LeftInstance, nullptr);
    EXPECT_EQ(entry->m_Background, nullptr);
    EXPECT_EQ(XTextInstance::GetInitialisedCount(), uTexts - 4);
}
