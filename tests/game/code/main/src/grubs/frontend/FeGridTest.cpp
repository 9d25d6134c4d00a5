// The scrolling grid in motion and its cells' files: paging moves the focus
// and the window, the window glides to its target on the pump's clock and
// snaps at the end, the indicators post only changes, snap mode keeps
// navigation inside the window; the uniform cells load at most one new
// file every second pump, nearest first, release what scrolls far away,
// keep the counts balanced when a load fails, and size the brush icons from
// the button.
#include <algorithm>
#include <map>
#include <string>

#include "FeTestSupport.h"
#include "grubs/Gui/GuiChatImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"

using namespace FeTest;

namespace
{
std::string GridOf(float fWidth, float fHeight, float fGap)
{
    return "Grid FeScrollParent {\n    flags 0x3\n    size " + std::to_string(fWidth) + " " + std::to_string(fHeight) +
           "\n    horizontal 0\n    topicUp GridUp\n    topicDown GridDown\n    topicLeft GridLeft\n"
           "    topicRight GridRight\n    minColumnGap " + std::to_string(fGap) + "\n    minRowGap " +
           std::to_string(fGap) + "\n    forceColumns 0\n}\n";
}

// A uniform cell as the screens declare one: a 100 x 100 button holding
// the mesh and icon viewers (hidden until something shows in them), the
// lock and the brush overlay.
const char* const c_pszCell = R"(Cell FeScrollUniformItem {
    flags 0x3
    size 100 100
    Button GridItemImpl at 0 0 {
        flags 0x3
        size 100 100
        ContentsMesh MeshItemImpl at 0 0 {
            flags 0x0
            size 100 100
            modelWidth 1
            modelHeight 1
            mesh ""
            firstAnim ""
        }
        ContentsIcon IconItemImpl at 0 0 {
            flags 0x0
            size 100 100
            image ""
            scaleX 1
            scaleY 1
            frame 0
            colour 255 255 255 255
        }
        Locked IconItemImpl at 0 0 {
            flags 0x0
            size 40 40
            image ""
            scaleX 1
            scaleY 1
            frame 0
            colour 255 255 255 255
        }
        OverlayIcon IconItemImpl at 0 0 {
            flags 0x1
            size 100 100
            image ""
            scaleX 1
            scaleY 1
            frame 0
            colour 255 255 255 255
        }
    }
}
)";

FeScrollParent* MakeGrid()
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash("Grid"));
    if (!item.IsValid() || !item->IsKindOf(FeScrollParent::g_TypeId))
        return nullptr;
    Gui::GetMainItem()->AddChild(item.Get());
    return static_cast<FeScrollParent*>(item.Get());
}

// A cell made from its record, set up by the caller through the function
// and then placed in the parent (which holds it from then on).
template <class F> FeScrollUniformItem* MakeCell(Gui::ListItemImpl* pParent, F&& setUp)
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash("Cell"));
    if (!item.IsValid() || !item->IsKindOf(FeScrollUniformItem::g_TypeId))
        return nullptr;
    auto* pCell = static_cast<FeScrollUniformItem*>(item.Get());
    setUp(pCell);
    pParent->AddChild(pCell);
    return pCell;
}

// Plain cells of the size; in snap mode when asked (a reset clears it).
void FillGrid(FeScrollParent* pGrid, uint32_t uCount, float fWidth, float fHeight, bool bSnap = false)
{
    pGrid->Reset();
    pGrid->SetSnapToPosition(bSnap);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        auto* pCell = new FeScrollChildImpl();
        pCell->SetSize({fWidth, fHeight});
        pGrid->AddChild(pCell);
    }
    pGrid->Refresh();
}

// The cell gains the focus as the GUI's focus pass tells it.
void Focus(FeScrollParent* pGrid, int32_t nChild)
{
    Gui::UserEventImpl focus(Gui::kGuiEvent_FocusGained, pGrid->GetChild(nChild), 0);
    pGrid->GetChild(nChild)->HandleEvent(&focus);
}

// What the four indicator topics are told, as "up 55".
class Indicators : public Gui::GridItemImpl
{
public:
    Indicators()
    {
        for (const char* psz : {"GridUp", "GridDown", "GridLeft", "GridRight"})
            Gui::ChatSubscribe(Gui::Hash(psz), this);
    }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override
    {
        if (pEvent->GetType() != Gui::kGuiEvent_Chat)
            return false;
        const auto* pChat = static_cast<const Gui::ChatEventImpl*>(pEvent);
        const char* const apszNames[] = {"up", "down", "left", "right"};
        const char* const apszTopics[] = {"GridUp", "GridDown", "GridLeft", "GridRight"};
        for (int i = 0; i < 4; ++i)
            if (pChat->GetTopic() == Gui::Hash(apszTopics[i]))
                m_Posts.push_back(std::string(apszNames[i]) + " " + std::to_string(pChat->GetData()));
        return true;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> posts;
        posts.swap(m_Posts);
        return posts;
    }
    std::vector<std::string> m_Posts;
};

uint32_t g_uNow = 0;

struct Grids : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        FeScrollParent::SetClock([] { return g_uNow; });
        FeScrollUniformItem::ResetSlot();
    }
    void TearDown() override
    {
        Gui::GetMainItem()->RemoveAll();
        FeScrollParent::SetClock(nullptr);
        FeSetCellLinks({});
        FeScrollUniformItem::ResetSlot();
        Fixture::TearDown();
    }
    // The grid's layout pass, as a frame runs it.
    static void LayOut(FeScrollParent* pGrid) { pGrid->Layout(0, Gui::Transform()); }
};
} // namespace

// At rest on a 3 x 4 grid seen 3 x 3 the indicators post up off, down on,
// left and right off, then nothing until the target moves. Paging down from
// the top focuses the row the page brings in (row 3) and moves the target
// one row; the window glides there on a 33 ms pump: it holds on the first
// pump, closes 22 % of the way each pump after, and snaps once less than
// 0.01 of a cell is left. Paging up comes back to the top row; paging down
// into an empty cell focuses the last child. The grid's own topic pages too.
TEST_F(Grids, PagingMovesTheFocusAndTheWindowGlidesThereAndSnaps)
{
    ASSERT_TRUE(LoadTree(GridOf(300, 200, 10)));
    FeScrollParent* pGrid = MakeGrid();
    ASSERT_NE(pGrid, nullptr);
    auto* pIndicators = new Indicators();
    Gui::GetMainItem()->AddChild(pIndicators);
    FillGrid(pGrid, 12, 90, 60);
    EXPECT_EQ(pIndicators->Take(), (std::vector<std::string>{"up 55", "down 54", "left 55", "right 55"}));
    LayOut(pGrid);
    EXPECT_TRUE(pIndicators->Take().empty());

    Focus(pGrid, 0);
    EXPECT_EQ(pGrid->GetFocusIndex(), 0);
    Log().clear();
    pGrid->ScrollPage(0, 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Fendle/Frontend/FE_HighlightShift"}));
    EXPECT_EQ(pGrid->GetFocusIndex(), 9);
    EXPECT_EQ(pGrid->GetSelectedIndex(0), 9);
    EXPECT_EQ(pGrid->GetTargetGridY(), 1.0f);
    EXPECT_EQ(pGrid->GetCurrentGridY(), 0.0f);

    // The glide: every pump 33 ms after the last.
    g_uNow = 1000;
    pGrid->UpdateScroll();
    EXPECT_EQ(pGrid->GetCurrentGridY(), 0.0f) << "the first pump only starts the clock";
    std::vector<float> left;
    for (int i = 0; i < 40 && pGrid->GetCurrentGridY() != pGrid->GetTargetGridY(); ++i)
    {
        left.push_back(pGrid->GetTargetGridY() - pGrid->GetCurrentGridY());
        g_uNow += 33;
        pGrid->UpdateScroll();
    }
    ASSERT_EQ(pGrid->GetCurrentGridY(), 1.0f);
    ASSERT_GE(left.size(), 3u);
    for (size_t i = 1; i < left.size(); ++i)
        EXPECT_NEAR(left[i] / left[i - 1], 0.78f, 1e-3f) << i;
    EXPECT_LT(left.back(), 0.01f);
    EXPECT_GE(left[left.size() - 2], 0.01f);
    // At the target the window rests.
    pGrid->UpdateScroll();
    EXPECT_EQ(pGrid->GetCurrentGridY(), 1.0f);
    LayOut(pGrid);
    EXPECT_EQ(pIndicators->Take(), (std::vector<std::string>{"up 54", "down 55"}));
    // Row 3 now shows; row 0 is one out.
    EXPECT_EQ(static_cast<FeScrollChildImpl*>(pGrid->GetChild(9))->GetViewDistance(), 0u);
    EXPECT_EQ(static_cast<FeScrollChildImpl*>(pGrid->GetChild(0))->GetViewDistance(), 1u);

    // On the last page, paging down keeps the last row's cell of the column.
    pGrid->ScrollPage(0, 1);
    EXPECT_EQ(pGrid->GetFocusIndex(), 9);
    EXPECT_EQ(pGrid->GetTargetGridY(), 1.0f);
    // Up: back to the top row.
    pGrid->ScrollPage(0, 0);
    EXPECT_EQ(pGrid->GetFocusIndex(), 0);
    EXPECT_EQ(pGrid->GetTargetGridY(), 0.0f);
    // The down indicator's press comes to the grid on its topic.
    Gui::ChatBroadcast(Gui::Hash("GridDown"), 48);
    EXPECT_EQ(pGrid->GetTargetGridY(), 1.0f);
    EXPECT_EQ(pGrid->GetFocusIndex(), 9);

    // Ten cells: paging down from column 1 finds row 3's cell empty.
    FillGrid(pGrid, 10, 90, 60);
    Focus(pGrid, 1);
    pGrid->ScrollPage(0, 1);
    EXPECT_EQ(pGrid->GetFocusIndex(), 9);
    EXPECT_EQ(pGrid->GetTargetGridY(), 1.0f);
}

// In snap mode the neighbour links end at the window's edge, so pad
// navigation stays inside it, and a page jumps the window at once.
TEST_F(Grids, InSnapModeNavigationStaysInTheWindowAndPagesJump)
{
    ASSERT_TRUE(LoadTree(GridOf(300, 200, 10)));
    FeScrollParent* pGrid = MakeGrid();
    ASSERT_NE(pGrid, nullptr);
    FillGrid(pGrid, 12, 90, 60);
    EXPECT_EQ(pGrid->GetLink(6, 1), 9) << "without snap the link leaves the window";

    FillGrid(pGrid, 12, 90, 60, true);
    EXPECT_EQ(pGrid->GetLink(6, 1), -1);
    EXPECT_EQ(pGrid->GetLink(6, 0), 3);
    EXPECT_EQ(pGrid->GetLink(6, 3), 7);
    pGrid->SetSelectedIndex(0, 6);
    Gui::UserEventImpl down(Gui::kGuiEvent_NavigateDown, pGrid->GetChild(6), 0);
    pGrid->HandleEvent(&down);
    EXPECT_EQ(pGrid->GetSelectedIndex(0), 6);
    Gui::UserEventImpl right(Gui::kGuiEvent_NavigateRight, pGrid->GetChild(6), 0);
    EXPECT_TRUE(pGrid->HandleEvent(&right));
    EXPECT_EQ(pGrid->GetSelectedIndex(0), 7);

    // A focus change inside the window moves nothing; a page jumps.
    Focus(pGrid, 6);
    EXPECT_EQ(pGrid->GetTargetGridY(), 0.0f);
    pGrid->ScrollPage(0, 1);
    EXPECT_EQ(pGrid->GetTargetGridY(), 1.0f);
    EXPECT_NEAR(pGrid->GetCurrentGridY(), 1.0f, 0.0011f);
    // Settled on the next pump, the window is rows 1 to 3: the top row's
    // cells link up no further.
    pGrid->UpdateScroll();
    LayOut(pGrid);
    EXPECT_EQ(pGrid->GetCurrentGridY(), 1.0f);
    EXPECT_EQ(pGrid->GetLink(9, 0), 6);
    EXPECT_EQ(pGrid->GetLink(3, 0), -1);
}

namespace
{
// The cells' files through fakes: names "Item<n>" in folder "Items", a
// count of holders per file, and a list of what was loaded and released.
struct Files
{
    std::map<std::string, int> held;
    std::vector<std::string> log;
    std::string failing;
};
Files g_Files;

FeCellLinks FakeCellLinks()
{
    FeCellLinks links;
    links.pfnResolve = [](uint32_t uType, int32_t nContents, uint32_t, FeCellContents* pOut) {
        *pOut = FeCellContents();
        pOut->resource = ("Item" + std::to_string(nContents)).c_str();
        // Type 6 names an image that is never loaded.
        pOut->folder = uType == 6 ? "" : "Items";
        return true;
    };
    links.pfnIsLoaded = [](const char*, const char* pszName) {
        const auto it = g_Files.held.find(pszName);
        return it != g_Files.held.end() && it->second > 0;
    };
    links.pfnLoad = [](const char*, const char* pszName) {
        g_Files.log.push_back(std::string("load ") + pszName);
        if (g_Files.failing == pszName)
            return false;
        ++g_Files.held[pszName];
        return true;
    };
    links.pfnRelease = [](const char* pszName) {
        g_Files.log.push_back(std::string("release ") + pszName);
        --g_Files.held[pszName];
    };
    return links;
}

// A grid 330 wide and 100 high: three columns of cells, one row seen; the
// rows below are one, two, three... cells away.
std::string CellGrid()
{
    return GridOf(330, 100, 10) + c_pszCell;
}

std::vector<FeScrollUniformItem*> FillCells(FeScrollParent* pGrid, uint32_t uCount, uint32_t uType)
{
    std::vector<FeScrollUniformItem*> cells;
    pGrid->Reset();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        FeScrollUniformItem* pCell = MakeCell(pGrid, [&](FeScrollUniformItem* p) {
            p->SetControlType(uType);
            p->SetContents(static_cast<int32_t>(i));
        });
        if (!pCell)
            return {};
        cells.push_back(pCell);
    }
    pGrid->Refresh();
    return cells;
}

size_t CountLoads()
{
    size_t n = 0;
    for (const std::string& line : g_Files.log)
        n += line.rfind("load ", 0) == 0 ? 1 : 0;
    return n;
}
} // namespace

// The cells within two rows of the window load their files, one new file
// at most every second pump and the nearest first; the cells further away
// load nothing. Scrolled three rows on, the first row's files are released;
// scrolled back, they load again. Every load is matched by one release.
TEST_F(Grids, CellsLoadOneNewFileEverySecondPumpNearestFirstAndReleaseFarOnes)
{
    g_Files = Files();
    FeSetCellLinks(FakeCellLinks());
    ASSERT_TRUE(LoadTree(CellGrid()));
    FeScrollParent* pGrid = MakeGrid();
    ASSERT_NE(pGrid, nullptr);
    const std::vector<FeScrollUniformItem*> cells = FillCells(pGrid, 15, 2);
    ASSERT_EQ(cells.size(), 15u);
    ASSERT_EQ(pGrid->GetVisibleGridX(), 3u);
    ASSERT_EQ(pGrid->GetVisibleGridY(), 1u);
    EXPECT_EQ(CountLoads(), 1u);

    uint32_t uPumps = 0;
    while (uPumps < 40 && CountLoads() < 9)
    {
        Gui::Update();
        ++uPumps;
        EXPECT_LE(CountLoads(), 1 + uPumps / 2) << uPumps;
    }
    ASSERT_EQ(CountLoads(), 9u);
    // Nearest first: the rows in order (3 cells a row).
    uint32_t uLastRow = 0;
    for (const std::string& line : g_Files.log)
    {
        const uint32_t uRow = static_cast<uint32_t>(std::stoi(line.substr(9))) / 3;
        EXPECT_GE(uRow, uLastRow) << line;
        uLastRow = uRow;
    }
    for (uint32_t i = 0; i < 15; ++i)
    {
        EXPECT_EQ(cells[i]->IsLoaded(), i < 9) << i;
        EXPECT_EQ(cells[i]->GetViewer()->AreAnyFlags(Gui::kBaseFlag_Visible), i < 9) << i;
    }
    for (int i = 0; i < 10; ++i)
        Gui::Update();
    EXPECT_EQ(CountLoads(), 9u) << "the far cells wait";

    // On to the last row (snap: the window jumps to 3.999, rows 3 and 4):
    // row 0 is three away, row 1 two.
    g_Files.log.clear();
    pGrid->SetSnapToPosition(true);
    pGrid->MakeGridPointInView(0, 4);
    EXPECT_FALSE(cells[0]->IsLoaded());
    EXPECT_TRUE(cells[3]->IsLoaded()) << "two rows away: kept";
    EXPECT_EQ(g_Files.held["Item0"], 0);
    EXPECT_NE(std::find(g_Files.log.begin(), g_Files.log.end(), "release Item0"), g_Files.log.end());
    for (int i = 0; i < 40; ++i)
        Gui::Update();
    EXPECT_TRUE(cells[14]->IsLoaded());
    // And back: row 0 loads again.
    pGrid->MakeGridPointInView(0, 0);
    for (int i = 0; i < 40; ++i)
        Gui::Update();
    EXPECT_TRUE(cells[0]->IsLoaded());
    EXPECT_EQ(g_Files.held["Item0"], 1);

    // Gone with the grid: every file let go exactly as often as it loaded.
    pGrid->Reset();
    Gui::Update();
    for (const auto& [name, n] : g_Files.held)
        EXPECT_EQ(n, 0) << name;
}

// A named icon (type 6) is shown without loading and never released; a
// locked cell keeps its viewer hidden after its file loads; a load that
// fails leaves the cell unloaded and is not released later (that would
// take another holder's reference).
TEST_F(Grids, NamedIconsStayLockedCellsHideAndFailedLoadsAreNotReleased)
{
    g_Files = Files();
    FeSetCellLinks(FakeCellLinks());
    ASSERT_TRUE(LoadTree(CellGrid()));
    FeScrollParent* pGrid = MakeGrid();
    ASSERT_NE(pGrid, nullptr);

    std::vector<FeScrollUniformItem*> cells = FillCells(pGrid, 15, 6);
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_TRUE(cells[0]->IsLoaded());
    pGrid->SetSnapToPosition(true);
    pGrid->MakeGridPointInView(0, 4);
    EXPECT_TRUE(g_Files.log.empty()) << ::testing::PrintToString(g_Files.log);
    EXPECT_TRUE(cells[0]->IsLoaded()) << "named icons are kept";

    // A locked cell (before its file could load) and a failing file.
    g_Files = Files();
    g_Files.failing = "Item1";
    pGrid->Reset();
    cells.clear();
    for (uint32_t i = 0; i < 6; ++i)
    {
        FeScrollUniformItem* pCell = MakeCell(pGrid, [&](FeScrollUniformItem* p) {
            p->SetControlType(2);
            if (i == 2)
                p->SetLocked();
            p->SetContents(static_cast<int32_t>(i));
        });
        ASSERT_NE(pCell, nullptr);
        cells.push_back(pCell);
    }
    pGrid->Refresh();
    for (int i = 0; i < 20; ++i)
        Gui::Update();
    EXPECT_TRUE(cells[2]->IsLoaded());
    EXPECT_FALSE(cells[2]->GetViewer()->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_FALSE(cells[1]->IsLoaded());
    EXPECT_TRUE(cells[0]->IsLoaded() && cells[3]->IsLoaded());
    EXPECT_TRUE(cells[0]->GetViewer()->AreAnyFlags(Gui::kBaseFlag_Visible));
    pGrid->Reset();
    Gui::Update();
    EXPECT_EQ(std::count(g_Files.log.begin(), g_Files.log.end(), "release Item1"), 0);
    for (const auto& [name, n] : g_Files.held)
        EXPECT_EQ(n, 0) << name;
}

// The brush cells size their icon from the button: 0.4 of it plus 0.6 of
// it times a tenth of the brush size, so a square brush of parameter 5 and
// a circle brush of parameter 69 are both 70 x 70 on a 100 x 100 button.
TEST_F(Grids, BrushCellsSizeTheirIconFromTheButton)
{
    g_Files = Files();
    FeSetCellLinks(FakeCellLinks());
    ASSERT_TRUE(LoadTree(c_pszCell));
    const struct
    {
        uint32_t uType, uParameter;
        float fSize;
    } rows[] = {{7, 5, 70.0f}, {8, 69, 70.0f}, {7, 0, 40.0f}, {8, 74, 100.0f}};
    for (const auto& row : rows)
    {
        FeScrollUniformItem* pCell = MakeCell(Gui::GetMainItem().Get(), [&](FeScrollUniformItem* p) {
            p->SetParameter(row.uParameter);
            p->SetControlType(row.uType);
            p->SetContents(1);
        });
        ASSERT_NE(pCell, nullptr);
        ASSERT_TRUE(pCell->GetViewer().IsValid());
        EXPECT_TRUE(pCell->GetViewer()->IsKindOf(Gui::IconItemImpl::g_TypeId)) << row.uType;
        EXPECT_FLOAT_EQ(pCell->GetViewer()->GetStoredSize().x, row.fSize) << row.uType << " " << row.uParameter;
        EXPECT_FLOAT_EQ(pCell->GetViewer()->GetStoredSize().y, row.fSize) << row.uType << " " << row.uParameter;
    }
    EXPECT_TRUE(g_Files.log.empty()) << "brushes load no file";
}
