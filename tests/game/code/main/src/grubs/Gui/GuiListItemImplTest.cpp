// List items: records with children and transforms, selections per user,
// reordering, replacing, and hidden lists freeing their subtree.
#include <gtest/gtest.h>

#include <cmath>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
using ListTest = CoreFixture;

// The children are named "0", "1" and so on after their first index, so that Names can show later
// where each one went. Keep nChildren at ten or below, as Names knows single digits only.
Gui::ListItem NewList(int nChildren)
{
    Gui::ListItem list(new Gui::ListItemImpl());
    for (int i = 0; i < nChildren; ++i)
    {
        auto* pChild = new Gui::BaseItemImpl();
        pChild->SetName(Gui::Hash(std::to_string(i).c_str()));
        list->AddChild(pChild);
    }
    return list;
}

// A name is kept as a hash and cannot be turned back into text, so each child is compared with the
// hashes of "0" to "9". The result lists the digits in child order; a child with another name, or
// none, leaves no trace in it.
std::string Names(const Gui::ListItemImpl* pList)
{
    std::string names;
    for (int32_t i = 0; i < pList->GetCount(); ++i)
        for (int n = 0; n < 10; ++n)
            if (pList->GetChild(i)->GetName() == Gui::Hash(std::to_string(n).c_str()))
                names += std::to_string(n);
    return names;
}
} // namespace

TEST_F(ListTest, RecordsWithChildrenAndTransforms)
{
    // Three children but two positions, so the last child goes without. The copies below change
    // one thing each: Surplus has five positions for the three children, and Broken has an unknown
    // kind as its second child.
    ItemSpec list = Item("ListItemImpl", "List", 0x3, {}, {Item("BaseItemImpl", "A"), Item("BaseItemImpl", "B"),
                                                            Item("BaseItemImpl", "C")});
    list.positions = {{10, 20}, {30, 40}};
    ItemSpec surplus = list;
    surplus.positions = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    ItemSpec broken = list;
    broken.children[1].pszKind = "NoSuchKind";
    ASSERT_TRUE(LoadLayout({{"List", list}, {"Surplus", surplus}, {"Broken", broken}}));
    AssertCatcher asserts;
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash::Of("List"));
    auto* pList = Gui::Cast<Gui::ListItemImpl>(item.Get());
    ASSERT_EQ(pList->GetCount(), 3);
    EXPECT_EQ(pList->GetChildPosition(0), (Gui::Vector2{10, 20}));
    EXPECT_EQ(pList->GetChildPosition(1), (Gui::Vector2{30, 40}));
    // The third child has no transform: the identity.
    EXPECT_EQ(pList->GetChildPosition(2), (Gui::Vector2{0, 0}));
    EXPECT_EQ(pList->GetChild(2)->GetParentImpl(), pList);
    EXPECT_EQ(asserts.Count(), 0u);
    // More transforms than children: the surplus is ignored.
    Gui::BaseItem::Create(item, Gui::Hash::Of("Surplus"));
    // Create has put another item into the handle, so the pointer from before must not be used and
    // is fetched again.
    pList = Gui::Cast<Gui::ListItemImpl>(item.Get());
    ASSERT_EQ(pList->GetCount(), 3);
    EXPECT_EQ(pList->GetChildPosition(2), (Gui::Vector2{3, 3}));
    EXPECT_EQ(asserts.Count(), 0u);
    // An unknown child kind: reported, and nothing more of the record read.
    Gui::BaseItem::Create(item, Gui::Hash::Of("Broken"));
    pList = Gui::Cast<Gui::ListItemImpl>(item.Get());
    EXPECT_TRUE(asserts.Saw("false && \"Invalid gui Factory identified\""));
    ASSERT_EQ(pList->GetCount(), 1);
    // The transforms follow the children in the record. Reading stopped at the second child, so
    // the first one keeps the identity and never gets its (10, 20).
    EXPECT_EQ(pList->GetChildPosition(0), (Gui::Vector2{0, 0}));
}

TEST_F(ListTest, SelectionsPerUser)
{
    AssertCatcher asserts;
    Gui::ListItem list = NewList(5);
    // -1 means that nothing is selected. It is the starting value for a user and may also be set,
    // as for user 2 below.
    EXPECT_EQ(list->GetSelectedIndex(0), -1);
    list->SetSelectedIndex(0, 4);
    list->SetSelectedIndex(1, 2);
    list->SetSelectedIndex(2, -1);
    EXPECT_EQ(list->GetSelectedIndex(0), 4);
    EXPECT_EQ(list->GetSelectedIndex(2), -1);
    EXPECT_EQ(asserts.Count(), 0u);
    // With five children the highest valid index is 4, so 5 is reported.
    list->SetSelectedIndex(0, 5);
    EXPECT_TRUE(asserts.Saw("(-1 <= ItemIndex) && (ItemIndex < 255) && (ItemIndex < GetCount())"));
    list->SetSelectedIndex(5, 0);
    EXPECT_TRUE(asserts.Saw("(0 <= UserIndex) && (UserIndex < kMaxUsers)"));
    // Removals do not move a selection; reading it clamps it.
    list->RemoveAt(4);
    list->RemoveAt(3);
    // Three children are left, so the stored 4 of user 0 is read as the last index, 2. The 2 of
    // user 1 is still in range and reads unchanged. With no children left the same clamp gives -1.
    EXPECT_EQ(list->GetSelectedIndex(0), 2);
    EXPECT_EQ(list->GetSelectedIndex(1), 2);
    list->RemoveAll();
    EXPECT_EQ(list->GetSelectedIndex(0), -1);

    // Moving to the front or back carries the selections along.
    Gui::ListItem moving = NewList(5);
    moving->SetSelectedIndex(0, 3); // the one moved
    moving->SetSelectedIndex(1, 1); // below it: up by one
    moving->SetSelectedIndex(2, 4); // above it: stays
    // Child 3 goes to index 0 and those that were before it move up by one: 01234 becomes 30124.
    // Child 4 lay behind the gap and keeps its index.
    moving->MoveToFront(3);
    EXPECT_EQ(Names(moving.Get()), "30124");
    EXPECT_EQ(moving->GetSelectedIndex(0), 0);
    EXPECT_EQ(moving->GetSelectedIndex(1), 2);
    EXPECT_EQ(moving->GetSelectedIndex(2), 4);
    // The reverse case: the first child goes to index 4 and the others move down by one, so the
    // selections 0, 2 and 4 become 4, 1 and 3.
    moving->MoveToBack(0);
    EXPECT_EQ(Names(moving.Get()), "01243");
    EXPECT_EQ(moving->GetSelectedIndex(0), 4);
    EXPECT_EQ(moving->GetSelectedIndex(1), 1);
    EXPECT_EQ(moving->GetSelectedIndex(2), 3);
    Gui::ListItem handle(moving);
    // The handle takes the item itself and stores its index, here 2 for user 3.
    handle.SetSelectedItem(3, moving->GetChild(2));
    EXPECT_EQ(moving->GetSelectedIndex(3), 2);
    moving->RemoveAll();
}

TEST_F(ListTest, InsertReplaceMoveAndFind)
{
    AssertCatcher asserts;
    Gui::ListItem list = NewList(3);
    list->SetChildPosition(1, 5, 6);
    list->SetChildRotation(1, 90.0f);
    list->GetChild(1)->SetSize({8, 9});
    // The new item takes the slot's transform and the old item's size.
    Gui::BaseItem fresh(new Gui::BaseItemImpl());
    fresh->SetName(Gui::Hash("7"));
    // This handle keeps the replaced item alive. The count of 1 checked below is this handle's
    // own, which shows that the list has let go of its reference.
    Gui::BaseItem old(list->GetChild(1));
    list->ReplaceAt(1, fresh.Get());
    EXPECT_EQ(old->GetParentImpl(), nullptr);
    EXPECT_EQ(old->GetRefs(), 1);
    EXPECT_EQ(fresh->GetParentImpl(), list.Get());
    EXPECT_EQ(fresh->GetStoredSize(), (Gui::Vector2{8, 9}));
    EXPECT_EQ(list->GetChildPosition(1), (Gui::Vector2{5, 6}));
    EXPECT_NEAR(list->GetChildRotation(1), 90.0f, 1e-4f);
    EXPECT_EQ(Names(list.Get()), "072");
    // An index equal to the count is allowed and appends. After the unnamed item is added in
    // front, the order is unnamed, 0, 7, 2, 1, which gives the indices 2 and 4 checked below.
    list->InsertChild(3, old.Get());
    list->AddChildFront(new Gui::BaseItemImpl());
    EXPECT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->FindIndex(Gui::Hash("7")), 2);
    EXPECT_EQ(list->FindChild(Gui::Hash("1")), old.Get());
    EXPECT_EQ(list->IndexOf(old.Get()), 4);
    int32_t nCursor = 0;
    // The search starts at the cursor and leaves it one past the match. "7" is at index 2, so the
    // cursor becomes 3, and a second search from there finds nothing.
    EXPECT_EQ(list.FindNextChild(nCursor, Gui::Hash("7")).Get(), fresh.Get());
    EXPECT_EQ(nCursor, 3);
    EXPECT_FALSE(list.FindNextChild(nCursor, Gui::Hash("7")).IsValid());
    EXPECT_EQ(asserts.Count(), 0u);
    // Inserting allows 0 up to and including the count of 5, while reading a child stops one short
    // of it; 9 is outside both ranges.
    list->InsertChild(9, fresh.Get());
    EXPECT_TRUE(asserts.Saw("(0 <= Index) && (Index <= GetCount())"));
    EXPECT_EQ(list->GetChild(9), nullptr);
    EXPECT_TRUE(asserts.Saw("(0 <= Index) && (Index < GetCount())"));
    // A child of another list is reported when added again.
    Gui::ListItem other(new Gui::ListItemImpl());
    asserts.Clear();
    other->AddChild(fresh.Get());
    EXPECT_TRUE(asserts.Saw("(m_Parent == 0) || (Parent == 0)"));
    other->RemoveAll();
    // The item is still among the children of the first list, though the other list has since
    // taken it and let it go. Its parent is set back before the first list removes its children.
    fresh->SetParent(list.Get());
    list->RemoveAll();
}

TEST_F(ListTest, AHiddenListFreesItsSubtreeAndLayoutComposesPlaces)
{
    Gui::ListItem outer(new Gui::ListItemImpl());
    Gui::ListItem inner(new Gui::ListItemImpl());
    auto* pProbe = new ProbeItemImpl();
    // The first argument holds the flags to clear and the second those to set. All three items
    // need their flags here, as new items are not given them by NewList or by the constructor
    // calls above.
    outer->ModifyFlags(0, 0x3);
    inner->ModifyFlags(0, 0x3);
    pProbe->ModifyFlags(0, 0x3);
    outer->AddChild(inner.Get());
    inner->AddChild(pProbe);
    outer->SetChildPosition(0, 100, 0);
    inner->SetChildPosition(0, 0, 10);
    std::vector<std::pair<Gui::BaseItemImpl*, Gui::Vector2>> hits;
    Gui::CoreHooks hooks;
    // The hook's lambda captures nothing, so it cannot reach the local vector directly. A static
    // variable can be used without a capture and carries the vector's address.
    static std::vector<std::pair<Gui::BaseItemImpl*, Gui::Vector2>>* s_pHits = nullptr;
    s_pHits = &hits;
    hooks.pfnRegisterHit = [](Gui::BaseItemImpl* pItem, const Gui::Transform& world) {
        s_pHits->emplace_back(pItem, world.GetTranslation());
    };
    Gui::SetCoreHooks(hooks);
    EXPECT_EQ(outer->Layout(5, Gui::Transform::Identity()), 5);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[2].first, pProbe);
    // The places add up along the chain: (100, 0) from the outer list and (0, 10) from the inner
    // one.
    EXPECT_EQ(hits[2].second, (Gui::Vector2{100, 10}));
    // Hidden: the whole subtree frees its resources; the children's own
    // flags are untouched.
    Log().clear();
    // Only the outer list is hidden. The probe's resources must go all the same, although its own
    // visible flag stays set.
    outer->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    outer->Layout(0, Gui::Transform::Identity());
    EXPECT_EQ(Log(), (std::vector<std::string>{"probe free"}));
    EXPECT_TRUE(pProbe->AreAnyFlags(Gui::kBaseFlag_Visible));
    // The hook writes through s_pHits into a local vector, so it has to be taken out before that
    // vector ends with the test.
    Gui::SetCoreHooks(Gui::CoreHooks());
    inner->RemoveAll();
    outer->RemoveAll();
}
