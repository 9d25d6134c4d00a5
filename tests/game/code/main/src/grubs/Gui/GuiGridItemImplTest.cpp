// Grid items: stacking in rows and columns, from either edge, past hidden
// children; and finding items by dotted paths.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
using GridTest = CoreFixture;

struct Child
{
    // Used as both width and height, so the same child serves row and column cases.
    float fSize;
    bool bVisible;
};

// The translations the grid gives its children (x for rows, y for columns).
std::vector<float> Stack(uint32_t uFlags, Gui::Vector2 size, const std::vector<Child>& children)
{
    // The grid is filled in order: flags and size come first, then the children, and positions are
    // read back while the children are still in it.
    Gui::GridItem grid(new Gui::GridItemImpl());
    grid->ModifyFlags(0, uFlags);
    grid->SetSize(size);
    for (const Child& c : children)
    {
        auto* pChild = new Gui::BaseItemImpl();
        pChild->SetSize({c.fSize, c.fSize});
        pChild->ModifyFlags(0, c.bVisible ? 0x1 : 0);
        grid->AddChild(pChild);
        // AddChild appends, so the new child is at GetCount() - 1. No expected layout places a
        // child at -1, so a child the grid skipped can be told from one placed at 0.
        grid->SetChildPosition(grid->GetCount() - 1, -1, -1); // what a hidden child keeps
    }
    EXPECT_EQ(grid->GetSize(), size);
    std::vector<float> at;
    // The row bit alone picks the axis. With both bits set x is read, as the "row wins" case
    // needs; with neither, y is read and still holds -1.
    const bool bRow = (uFlags & Gui::kGridFlag_Row) != 0;
    for (int32_t i = 0; i < grid->GetCount(); ++i)
        at.push_back(bRow ? grid->GetChildPosition(i).x : grid->GetChildPosition(i).y);
    // The positions were copied into the vector above, so emptying the grid here does not lose
    // them.
    grid->RemoveAll();
    return at;
}
} // namespace

TEST_F(GridTest, RowsAndColumns)
{
    const std::vector<Child> three = {{10, true}, {20, true}, {30, true}};
    const struct Case
    {
        const char* pszWhat;
        uint32_t uFlags;
        Gui::Vector2 size;
        std::vector<Child> children;
        // From the far edge a child's own size is taken off before it is placed: in a width of
        // 100, sizes 10, 20 and 30 give 90, 70 and 40. A hidden child takes no room: with the 20
        // hidden, the 30 starts at 10, not 30.
        std::vector<float> expected;
    } cases[] = {
        {"row", 0x400, {100, 10}, three, {0, 10, 30}},
        {"row from the far edge", 0xC00, {100, 10}, three, {90, 70, 40}},
        {"column from the far edge", 0xA00, {10, 50}, {{10, true}, {15, true}}, {40, 25}},
        {"column", 0x200, {10, 50}, {{10, true}, {15, true}}, {0, 10}},
        {"hidden middle", 0x400, {100, 10}, {{10, true}, {20, false}, {30, true}}, {0, -1, 10}},
        {"row wins", 0x600, {100, 10}, three, {0, 10, 30}},
        {"neither", 0x0, {100, 10}, three, {-1, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stack(c.uFlags, c.size, c.children), c.expected) << c.pszWhat;
}

TEST_F(GridTest, NestedGridsLayOutFromTheRootAndPathsFindItems)
{
    // 0x401 is the row bit 0x400 with the visible bit 0x1. The widths 25 and 35 fill the row's 60,
    // which puts B at 25.
    ItemSpec row = Item("GridItemImpl", "Row", 0x401, {60, 10}, {Item("BaseItemImpl", "A", 0x1, {25, 10}),
                                                                 Item("BaseItemImpl", "B", 0x1, {35, 10})});
    ItemSpec screen = Item("GridItemImpl", "Screen", 0x3, {}, {row, Item("BaseItemImpl", "Text"), Item("BaseItemImpl", "")});
    ASSERT_TRUE(LoadLayout({{"Screen", screen}}, true));
    Gui::GridItem main = Gui::GetMainItem();
    Gui::BaseItem created = Gui::ListItem(main).CreateChild(Gui::Hash::Of("Screen"));
    ASSERT_TRUE(created.IsValid());
    Gui::Update();
    const Gui::BaseItem b = main.FindItem("Screen.Row.B");
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(Gui::GridItem(main.FindItem("Screen.Row"))->GetChildPosition(1).x, 25.0f);
    EXPECT_EQ(main.FindItemF("Screen.%s.%c", "Row", 'A')->GetName(), Gui::Hash("A"));
    // A text item is no list: the path cannot go through it.
    EXPECT_TRUE(main.FindItem("Screen.Text").IsValid());
    EXPECT_FALSE(main.FindItem("Screen.Text.X").IsValid());
    EXPECT_FALSE(main.FindItem("Screen.Nope").IsValid());
    // The empty part names the unnamed child.
    EXPECT_EQ(main.FindItem("Screen.")->GetName(), Gui::Hash(""));
    // Created only now, so the report looked for below comes from the overlong path and not from
    // the lookups above.
    AssertCatcher asserts;
    // The format pads the number 1 with zeros to 300 characters, which fails the size check. Only
    // the report is tested; the returned item is ignored.
    main.FindItemF("%0300d", 1);
    EXPECT_TRUE(asserts.Saw("(Size >= 0) && (Size < sizeof(Buff))"));
    Gui::BaseItem(created).Kill();
    Gui::Update();
}
