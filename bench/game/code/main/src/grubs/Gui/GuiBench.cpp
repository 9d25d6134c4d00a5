// The GUI core against plain references in the same run: the relayout of a
// 2,000-item tree made from a generated layout against a recursive walk of
// a plain tree computing the same stacked translations and world places;
// a pump pass over 500 pumped items against a loop of virtual calls; and
// FindItem on four-part paths against std::unordered_map look-ups of the
// same names.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"

namespace
{
// Times GUI work and plain counterparts in pairs, each benchmark building its data before the
// timed loop so that only the compared work is measured. ScreenRecord writes the tree as nested
// records, and MakeScreen turns them into layout bytes, loads those and creates the screen under
// the main root for the relayout and look-up benchmarks. ReferenceTree builds the same rows and
// item sizes as Nodes, which Stack must fill with places before Place reads them. The pump pair
// shares the Quiet item class and the look-up pair shares c_Paths, so both sides of each do
// matching work.
constexpr int kRows = 40;
constexpr int kPerRow = 49; // 40 rows of 49 and the rows themselves: 2,000 items with the screen

// Made as a function-local static, so a function holding one runs Init on its first call only,
// however often the benchmark library calls it again.
struct GuiStarted
{
    GuiStarted() { Gui::Init(Gui::Config()); }
};

// The screen: a column of rows, each a row of base items of growing width.
Gui::RecordWriter ScreenRecord()
{
    // Both vectors get their full size here because the child records keep pointers to their
    // elements; growing either later could move the writers and leave those pointers dangling.
    std::vector<Gui::RecordWriter> rows(kRows), items(kRows * kPerRow);
    std::vector<Gui::ListItemImpl::ChildRecord> rowChildren;
    for (int r = 0; r < kRows; ++r)
    {
        std::vector<Gui::ListItemImpl::ChildRecord> children;
        for (int i = 0; i < kPerRow; ++i)
        {
            Gui::BaseItemRecord item;
            item.uName = Gui::Hash::Format("Item%d", i);
            item.uFlags = 0x3;
            // Widths run from 1 to 49, so a row's items take 49 * 50 / 2 = 1225 of its 2000 units,
            // and 40 rows of height 10 fill the screen's 400 exactly.
            item.fWidth = 1.0f + static_cast<float>(i);
            item.fHeight = 10.0f;
            item.Write(items[static_cast<size_t>(r * kPerRow + i)]);
            children.push_back({Gui::Hash::Of("BaseItemImpl"), 5381, &items[static_cast<size_t>(r * kPerRow + i)]});
        }
        Gui::BaseItemRecord row;
        row.uName = Gui::Hash::Format("Row%d", r);
        row.uFlags = 0x403;
        row.fWidth = 2000.0f;
        row.fHeight = 10.0f;
        row.Write(rows[static_cast<size_t>(r)]);
        // The children follow the row's own fields in the same writer, so this comes after
        // row.Write and after the item writers are filled.
        Gui::ListItemImpl::WriteChildren(rows[static_cast<size_t>(r)], children, {}, {});
        rowChildren.push_back({Gui::Hash::Of("GridItemImpl"), 5381, &rows[static_cast<size_t>(r)]});
    }
    Gui::RecordWriter screen;
    // The outermost record has no parent ChildRecord to carry its type hash and the value after
    // it, so both are written by hand ahead of the base fields.
    screen.U32(Gui::Hash::Of("GridItemImpl"));
    screen.U32(5381);
    Gui::BaseItemRecord base;
    base.uName = Gui::Hash::Of("Screen");
    base.uFlags = 0x203;
    base.fWidth = 2000.0f;
    base.fHeight = 400.0f;
    base.Write(screen);
    Gui::ListItemImpl::WriteChildren(screen, rowChildren, {}, {});
    return screen;
}

// The screen under the main root.
Gui::BaseItem MakeScreen()
{
    static GuiStarted s_Started;
    const std::vector<uint8_t> bytes = Gui::WriteLayout({{Gui::Hash::Of("Screen"), ScreenRecord()}}, false);
    Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "bench.gui");
    return Gui::ListItem(Gui::GetMainItem()).CreateChild(Gui::Hash::Of("Screen"));
}

// The reference tree: sizes, places and flags in plain structs.
struct Node
{
    float fWidth = 0.0f, fHeight = 0.0f;
    bool bRow = false, bColumn = false;
    std::vector<Node> children;
    // Parallel to children: places[i] belongs to children[i], and Stack indexes it unchecked, so
    // it must be resized to the child count first. Leaves have no children and leave it empty.
    std::vector<Gui::Vector2> places;
};

// The screen's own width and height stay 0, since stacking reads only the sizes of children.
Node ReferenceTree()
{
    Node screen;
    screen.bColumn = true;
    for (int r = 0; r < kRows; ++r)
    {
        Node row;
        row.bRow = true;
        row.fWidth = 2000.0f;
        row.fHeight = 10.0f;
        for (int i = 0; i < kPerRow; ++i)
        {
            Node item;
            item.fWidth = 1.0f + static_cast<float>(i);
            item.fHeight = 10.0f;
            row.children.push_back(item);
        }
        row.places.resize(kPerRow);
        screen.children.push_back(row);
    }
    screen.places.resize(kRows);
    return screen;
}

// The same stacking, then the same world places.
float Stack(Node& node)
{
    float fAt = 0.0f;
    for (size_t i = 0; i < node.children.size(); ++i)
    {
        // A child is placed at the running offset before its own size is added: row items of
        // widths 1, 2, 3 land at x = 0, 1, 3, and rows of height 10 at y = 0, 10, 20.
        node.places[i] = node.bRow ? Gui::Vector2{fAt, 0.0f} : Gui::Vector2{0.0f, fAt};
        Stack(node.children[i]);
        fAt += node.bRow ? node.children[i].fWidth : node.children[i].fHeight;
    }
    return node.fWidth;
}

// Returns the sum of the world x of this node and all its descendants, so every composed transform
// feeds the result and the compiler cannot drop the walk.
float Place(const Node& node, const Gui::Transform& world)
{
    float fSum = world.GetTranslation().x;
    for (size_t i = 0; i < node.children.size(); ++i)
    {
        Gui::Transform local;
        local.SetTranslation(node.places[i]);
        fSum += Place(node.children[i], Gui::Transform::Compose(world, local));
    }
    return fSum;
}

void BM_GuiRelayout2000(benchmark::State& state)
{
    Gui::BaseItem screen = MakeScreen();
    for (auto _ : state)
    {
        // Marks the layout stale in each iteration, so that the update has a relayout to do rather
        // than finding the previous one still valid.
        Gui::InvalidateLayout();
        Gui::Update();
        benchmark::DoNotOptimize(Gui::IsLayoutValid());
    }
    screen.Kill();
    Gui::Update();
}
BENCHMARK(BM_GuiRelayout2000)->Unit(benchmark::kMicrosecond);

void BM_ReferenceWalk2000(benchmark::State& state)
{
    Node tree = ReferenceTree();
    for (auto _ : state)
    {
        // Sizes never change, so each pass rewrites the same places; Place needs them from the
        // first pass on.
        Stack(tree);
        benchmark::DoNotOptimize(Place(tree, Gui::Transform::Identity()));
    }
}
BENCHMARK(BM_ReferenceWalk2000)->Unit(benchmark::kMicrosecond);

// Accepts pump events and refuses all others, with no work of its own, so the timings show the
// cost of reaching the handler.
class Quiet : public Gui::BaseItemImpl
{
public:
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override { return pEvent->GetType() == Gui::kGuiEvent_Pump; }
};

void BM_GuiPumpPass500(benchmark::State& state)
{
    static GuiStarted s_Started;
    std::vector<Gui::BaseItem> items;
    for (int i = 0; i < 500; ++i)
        items.emplace_back(new Quiet());
    Gui::Update();
    for (auto _ : state)
    {
        // The requests are renewed inside the timed loop, so the figure covers asking for 500
        // pumps as well as the update that follows.
        for (Gui::BaseItem& item : items)
            item->RequestPump();
        Gui::Update();
    }
}
BENCHMARK(BM_GuiPumpPass500)->Unit(benchmark::kMicrosecond);

void BM_ReferenceVirtualCalls500(benchmark::State& state)
{
    std::vector<Gui::BaseItem> items;
    for (int i = 0; i < 500; ++i)
        items.emplace_back(new Quiet());
    for (auto _ : state)
    {
        int nHandled = 0;
        for (Gui::BaseItem& item : items)
        {
            // A fresh event is built for each call and its construction is timed too. Every Quiet
            // item accepts it, so nHandled reaches 500.
            Gui::BaseEventImpl event(Gui::kGuiEvent_Pump);
            nHandled += item->HandleEvent(&event) ? 1 : 0;
        }
        benchmark::DoNotOptimize(nHandled);
    }
}
BENCHMARK(BM_ReferenceVirtualCalls500)->Unit(benchmark::kMicrosecond);

// Rows must stay within 0 to 39 and items within 0 to 48; the second path names the very last
// item. Each path uses a different row, so the swaps made for one leave the others alone.
const char* const c_Paths[4] = {"Screen.Row3.Item7.X", "Screen.Row39.Item48.X", "Screen.Row20.Item0.X",
                                 "Screen.Row11.Item30.X"};

void BM_GuiFindItemFourParts(benchmark::State& state)
{
    Gui::BaseItem screen = MakeScreen();
    // The fourth level: one named child under each item searched for.
    std::vector<Gui::BaseItem> leaves;
    Gui::GridItem main = Gui::GetMainItem();
    for (const char* pszPath : c_Paths)
    {
        std::string parent(pszPath);
        // Cuts the last part, so "Screen.Row3.Item7.X" becomes "Screen.Row3.Item7". A path without
        // a dot would make resize throw, as rfind then returns npos.
        parent.resize(parent.rfind('.'));
        Gui::BaseItem item = main.FindItem(parent.c_str());
        // Swap the base item for a list holding "X".
        auto* pList = new Gui::ListItemImpl();
        // The list takes over the old item's name, so the first three parts of the path still lead
        // to it and "X" is found below. The handle is used unchecked, so the path must name an
        // existing item.
        pList->SetName(item->GetName());
        auto* pLeaf = new Gui::BaseItemImpl();
        pLeaf->SetName(Gui::Hash("X"));
        pList->AddChild(pLeaf);
        Gui::ListItemImpl* pRow = item->GetParentImpl();
        // Replacing at the same index keeps the number and order of the row's children, so the
        // search passes as many siblings as before.
        pRow->ReplaceAt(pRow->IndexOf(item.Get()), pList);
    }
    // One iteration is four look-ups here and in the map benchmark, so a single look-up costs a
    // quarter of the reported time.
    for (auto _ : state)
        for (const char* pszPath : c_Paths)
            benchmark::DoNotOptimize(main.FindItem(pszPath).Get());
    screen.Kill();
    Gui::Update();
}
BENCHMARK(BM_GuiFindItemFourParts);

void BM_ReferenceUnorderedMap(benchmark::State& state)
{
    // Holds 40 * 49 = 1960 full paths, each mapped to its running index: "Screen.Row3.Item7.X"
    // gives 3 * 49 + 7 = 154.
    std::unordered_map<std::string, int> names;
    for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < kPerRow; ++i)
            names[std::string("Screen.Row") + std::to_string(r) + ".Item" + std::to_string(i) + ".X"] = r * kPerRow + i;
    // The map's find takes a std::string, so each look-up also pays for building a temporary key
    // from the C string.
    for (auto _ : state)
        for (const char* pszPath : c_Paths)
            benchmark::DoNotOptimize(names.find(pszPath));
}
BENCHMARK(BM_ReferenceUnorderedMap);
} // namespace
