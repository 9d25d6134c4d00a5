// Form items: links read from the record and set by code, paging,
// navigation off a nested form's edge continuing in the outer form,
// focus moved deep down for one user only, forms that refuse the focus,
// and the link tables applied to what can take the focus now.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/GuiUserImpl.h"

using namespace GuiTest;

namespace
{
using FormTest = CoreFixture;
constexpr uint32_t kShown = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active;
constexpr uint32_t kFocusable = kShown | Gui::kBaseFlag_Focusable;

Gui::FormItemImpl::Links LinksOf(const char* pszName, const char* pszUp, const char* pszDown, const char* pszLeft = "",
                                 const char* pszRight = "")
{
    Gui::FormItemImpl::Links links;
    links.uName = Gui::Hash::Of(pszName);
    const char* apsz[4] = {pszUp, pszDown, pszLeft, pszRight};
    for (int i = 0; i < 4; ++i)
        links.auTargets[i] = Gui::Hash::Of(apsz[i]);
    return links;
}

Gui::BaseItemImpl* Find(const char* pszPath)
{
    return Gui::GetMainItem()->FindItem(pszPath);
}

bool Navigate(const char* pszFrom, int32_t nType, uint32_t uUser = 0)
{
    Gui::BaseItemImpl* pFrom = Find(pszFrom);
    Gui::UserEventImpl event(nType, pFrom, uUser);
    return pFrom->HandleEvent(&event);
}
} // namespace

TEST_F(FormTest, TheRecordsLinksAndPagesAndTheLinkSetters)
{
    ItemSpec paged = Item("FormItemImpl", "Paged", kShown,
                          {}, {Item("BaseItemImpl", "P0", kFocusable), Item("BaseItemImpl", "P1", kFocusable),
                               Item("BaseItemImpl", "P2", kFocusable)});
    Gui::FormItemImpl::WriteLinks(paged.extra, {LinksOf("P0", "", "P1"), LinksOf("P1", "P0", "P2")});
    ItemSpec all = paged;
    all.record.uFlags |= Gui::kFormFlag_ShowAll;
    for (bool bReversed : {false, true})
    {
        ASSERT_TRUE(LoadLayout({{"Paged", paged}, {"All", all}}, bReversed));
        for (const char* pszForm : {"Paged", "All"})
        {
            Gui::BaseItem item;
            Gui::BaseItem::Create(item, Gui::Hash::Of(pszForm));
            Gui::FormItem form(item);
            ASSERT_TRUE(form.IsValid());
            const bool bAll = std::string(pszForm) == "All";
            EXPECT_TRUE(form->GetChild(0)->AreAnyFlags(Gui::kBaseFlag_Visible));
            for (int i = 1; i < 3; ++i)
                EXPECT_EQ(form->GetChild(i)->AreAnyFlags(Gui::kBaseFlag_Visible), bAll) << pszForm << i;
            ASSERT_EQ(form->GetLinkCount(), 2u);
            EXPECT_EQ(form->FindLinks(Gui::Hash("P1"))->auTargets[Gui::kFormLink_Down], Gui::Hash::Of("P2"));
        }
    }

    Gui::FormItem form(new Gui::FormItemImpl());
    form.SetNavUp(Gui::Hash("A"), Gui::Hash("")); // no entry: nothing
    EXPECT_EQ(form->GetLinkCount(), 0u);
    form.LinkUpDown(Gui::Hash("A"), Gui::Hash("B"));
    form.LinkLeftRight(Gui::Hash("A"), Gui::Hash("C"));
    ASSERT_EQ(form->GetLinkCount(), 3u);
    EXPECT_EQ(form->FindLinks(Gui::Hash("A"))->auTargets[Gui::kFormLink_Right], Gui::Hash::Of("C"));
    EXPECT_EQ(form->FindLinks(Gui::Hash("B"))->auTargets[Gui::kFormLink_Up], Gui::Hash::Of("A"));
    form.SetNavDown(Gui::Hash("A"), Gui::Hash(""));
    EXPECT_NE(form->FindLinks(Gui::Hash("A")), nullptr); // its right link is left
    form.SetNavRight(Gui::Hash("A"), Gui::Hash(0u));
    EXPECT_EQ(form->FindLinks(Gui::Hash("A")), nullptr);
    EXPECT_EQ(form->GetLinkCount(), 2u);
    EXPECT_NE(form->FindLinks(Gui::Hash("C")), nullptr);
}

TEST_F(FormTest, NavigationFollowsLinksAndLeavesANestedFormAtItsEdge)
{
    // Outer (all shown): Inner {A, B} over C. Inner: A down to B. Outer:
    // Inner down to C, C up to Inner.
    ItemSpec inner = Item("FormItemImpl", "Inner", kShown | Gui::kBaseFlag_FocusChildren | Gui::kFormFlag_ShowAll, {},
                          {Item("BaseItemImpl", "A", kFocusable), Item("BaseItemImpl", "B", kFocusable)});
    Gui::FormItemImpl::WriteLinks(inner.extra, {LinksOf("A", "", "B")});
    ItemSpec outer = Item("FormItemImpl", "Outer", kShown | Gui::kBaseFlag_FocusChildren | Gui::kFormFlag_ShowAll, {},
                          {inner, Item("BaseItemImpl", "C", kFocusable)});
    Gui::FormItemImpl::WriteLinks(outer.extra, {LinksOf("Inner", "", "C"), LinksOf("C", "Inner", "")});
    ASSERT_TRUE(LoadLayout({{"Outer", outer}}));
    Gui::ListItem(Gui::GetMainItem()).CreateChild(Gui::Hash::Of("Outer"));
    Gui::EnableUser(0, true);
    auto* pOuter = static_cast<Gui::FormItemImpl*>(Find("Outer"));
    auto* pInner = static_cast<Gui::FormItemImpl*>(Find("Outer.Inner"));
    pOuter->SetSelectedIndex(0, 0);
    pInner->SetSelectedIndex(0, 0);
    Gui::Update();
    ASSERT_EQ(Gui::GetUserFocusImpl(0), Find("Outer.Inner.A"));

    // A down: B, by the inner form's link.
    EXPECT_TRUE(Navigate("Outer.Inner.A", Gui::kGuiEvent_NavigateDown));
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), Find("Outer.Inner.B"));
    // B has no entry: the event climbs past the inner form unhandled; from
    // A's entry, an empty up link passes "up from Inner" to the outer form,
    // which has no up link either.
    EXPECT_FALSE(Navigate("Outer.Inner.B", Gui::kGuiEvent_NavigateDown));
    EXPECT_FALSE(Navigate("Outer.Inner.A", Gui::kGuiEvent_NavigateUp));
    // A's empty right link: "right from Inner" has no link outside.
    EXPECT_FALSE(Navigate("Outer.Inner.A", Gui::kGuiEvent_NavigateRight));
    // Down from Inner's edge lands on C in the outer form.
    pInner->SetNavDown(Gui::Hash("B"), Gui::Hash(""));
    pInner->SetNavUp(Gui::Hash("B"), Gui::Hash("A"));
    EXPECT_TRUE(Navigate("Outer.Inner.B", Gui::kGuiEvent_NavigateDown));
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), Find("Outer.C"));
    // Another user's selections are its own.
    EXPECT_EQ(pOuter->GetSelectedIndex(1), -1);
    EXPECT_EQ(pInner->GetSelectedIndex(1), -1);
}

TEST_F(FormTest, MovingTheFocusDeepPagesAndFormsThatRefuse)
{
    ItemSpec deep = Item("ListItemImpl", "L1", kShown, {},
                         {Item("ListItemImpl", "L2", kShown, {}, {Item("BaseItemImpl", "X", kFocusable),
                                                                  Item("BaseItemImpl", "Target", kFocusable)})});
    ItemSpec closed = Item("FormItemImpl", "Closed", kShown);
    Gui::FormItemImpl::WriteLinks(closed.extra, {});
    ItemSpec form = Item("FormItemImpl", "Form", kShown, {},
                         {Item("ListItemImpl", "Page0", kShown, {}, {Item("BaseItemImpl", "Y", kFocusable)}), deep,
                          closed, Item("BaseItemImpl", "", kFocusable)});
    Gui::FormItemImpl::WriteLinks(form.extra, {});
    ASSERT_TRUE(LoadLayout({{"Form", form}}));
    Gui::FormItem top(Gui::ListItem(Gui::GetMainItem()).CreateChild(Gui::Hash::Of("Form")));
    ASSERT_TRUE(top.IsValid());
    Gui::BaseItemImpl* pY = Find("Form.Page0.Y");
    top->MoveFocus(pY, Gui::Hash("Target"), 3);
    EXPECT_EQ(top->GetSelectedIndex(3), 1);
    EXPECT_EQ(static_cast<Gui::ListItemImpl*>(Find("Form.L1"))->GetSelectedIndex(3), 0);
    EXPECT_EQ(static_cast<Gui::ListItemImpl*>(Find("Form.L1.L2"))->GetSelectedIndex(3), 1);
    EXPECT_EQ(static_cast<Gui::ListItemImpl*>(Find("Form.L1.L2"))->GetSelectedIndex(0), -1);
    // Paged: the page holding the target is the one shown.
    EXPECT_FALSE(Find("Form.Page0")->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_TRUE(Find("Form.L1")->AreAnyFlags(Gui::kBaseFlag_Visible));
    // A form nobody lets in (event 18 unhandled) changes nothing.
    top->MoveFocus(pY, Gui::Hash("Closed"), 3);
    EXPECT_EQ(top->GetSelectedIndex(3), 1);
    // A fifth link that is empty looks for the item of the empty name.
    top->SetNavFifth(Gui::Hash("Y"), Gui::Hash("Target"));
    top->SetNavFifth(Gui::Hash("Y"), Gui::Hash(""));
    top->SetNavUp(Gui::Hash("Y"), Gui::Hash("Target"));
    Gui::UserEventImpl fifth(Gui::kGuiEvent_NavigateFifth, pY, 3);
    EXPECT_TRUE(top->HandleEvent(&fifth));
    EXPECT_EQ(top->GetSelectedIndex(3), 3);
}

TEST_F(FormTest, LinkTablesPickTheFirstCandidateThatCanTakeTheFocus)
{
    Gui::FormItem form(new Gui::FormItemImpl());
    Gui::GetMainItem()->AddChild(form.Get());
    auto Child = [&](const char* pszName, uint32_t uFlags) {
        auto* p = new Gui::BaseItemImpl();
        p->SetName(Gui::Hash(pszName));
        p->ModifyFlags(0, uFlags);
        form->AddChild(p);
        return p;
    };
    Child("Top", kFocusable);
    Gui::BaseItemImpl* pHidden = Child("Hidden", Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
    Child("Inactive", Gui::kBaseFlag_Visible | Gui::kBaseFlag_Focusable);
    Child("Second", kFocusable);
    auto* pList = new Gui::ListItemImpl();
    pList->SetName(Gui::Hash("Deep"));
    form->AddChild(pList);
    auto* pDeepItem = new Gui::BaseItemImpl();
    pDeepItem->SetName(Gui::Hash("DeepItem"));
    pDeepItem->ModifyFlags(0, kFocusable);
    pList->AddChild(pDeepItem);

    GuiNavLinks links;
    EXPECT_EQ(links.Add(Gui::Hash("Top")), 0u);
    links.AddDown(Gui::Hash("Top"), Gui::Hash("Hidden"));
    links.AddDown(Gui::Hash("Top"), Gui::Hash("Inactive"));
    links.AddDown(Gui::Hash("Top"), Gui::Hash("Second"));
    links.AddUp(Gui::Hash("Top"), Gui::Hash("DeepItem")); // not a direct child
    links.AddRight(Gui::Hash("Top"), Gui::Hash("Hidden"));
    EXPECT_EQ(links.Add(Gui::Hash("Top")), 0u); // the same entry, extended
    links.AddUp(Gui::Hash("Hidden"), Gui::Hash("Top"));
    form->SetNavUp(Gui::Hash("Hidden"), Gui::Hash("Second"));
    form->SetNavUp(Gui::Hash("Top"), Gui::Hash("Second"));
    EXPECT_EQ(links.GetCount(), 2u);
    links.Apply(form);
    const Gui::FormItemImpl::Links* pTop = form->FindLinks(Gui::Hash("Top"));
    ASSERT_NE(pTop, nullptr);
    EXPECT_EQ(pTop->auTargets[Gui::kFormLink_Down], Gui::Hash::Of("Second"));
    EXPECT_TRUE(Gui::Hash::IsEmptyValue(pTop->auTargets[Gui::kFormLink_Up]));
    EXPECT_TRUE(Gui::Hash::IsEmptyValue(pTop->auTargets[Gui::kFormLink_Right]));
    // The hidden item's entry keeps the form's link.
    EXPECT_EQ(form->FindLinks(Gui::Hash("Hidden"))->auTargets[Gui::kFormLink_Up], Gui::Hash::Of("Second"));
    // Shown, it gets the table's.
    pHidden->ModifyFlags(0, Gui::kBaseFlag_Visible);
    links.Apply(form);
    EXPECT_EQ(form->FindLinks(Gui::Hash("Hidden"))->auTargets[Gui::kFormLink_Up], Gui::Hash::Of("Top"));
    EXPECT_EQ(form->FindLinks(Gui::Hash("Top"))->auTargets[Gui::kFormLink_Down], Gui::Hash::Of("Hidden"));
    links.Apply(Gui::FormItem());
    links.Clear();
    EXPECT_EQ(links.GetCount(), 0u);
}
