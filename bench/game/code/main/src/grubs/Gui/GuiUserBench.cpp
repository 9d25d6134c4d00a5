// The GUI users and the hit registry against plain references in the same
// run: the five per-user passes of one update over a 2,000-item tree with
// every user enabled and moving a pointer, against one virtual call on each of the
// same items; and a hit test among 1,000 registered items against a plain
// scan of the same triangles.
#include <benchmark/benchmark.h>

#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiUserImpl.h"

namespace
{
constexpr uint32_t kShown = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active;

// A screen of 40 rows of 49 focusable items (2,000 items with the rows and
// the screen), every user enabled, the pointer channels 0 and 1 analogue.
struct UserTree
{
    UserTree()
    {
        Gui::Config config;
        config.nPointerX = 0;
        config.nPointerY = 1;
        config.anNavigate[0] = 2;
        config.anNavigate[1] = 3;
        config.anNavigate[2] = 4;
        config.anNavigate[3] = 5;
        Gui::Init(config);
        Gui::SetAnalogChannel(0);
        Gui::SetAnalogChannel(1);
        auto* pScreen = new Gui::GridItemImpl();
        pScreen->ModifyFlags(0, kShown | Gui::kBaseFlag_FocusChildren | Gui::kGridFlag_Column);
        pScreen->SetSize({1000, 400});
        Gui::GetMainItem()->AddChild(pScreen);
        items.push_back(pScreen);
        for (int r = 0; r < 40; ++r)
        {
            auto* pRow = new Gui::GridItemImpl();
            pRow->ModifyFlags(0, kShown | Gui::kBaseFlag_FocusChildren | Gui::kGridFlag_Row);
            pRow->SetSize({980, 10});
            pScreen->AddChild(pRow);
            items.push_back(pRow);
            for (int i = 0; i < 49; ++i)
            {
                auto* pItem = new Gui::BaseItemImpl();
                pItem->ModifyFlags(0, kShown | Gui::kBaseFlag_Focusable);
                pItem->SetSize({20, 10});
                pRow->AddChild(pItem);
                items.push_back(pItem);
            }
        }
        for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
            Gui::EnableUser(u, true);
        Gui::Update();
    }
    ~UserTree() { Gui::Done(); }
    std::vector<Gui::BaseItemImpl*> items; // the tree holds them
};

void BM_GuiUserPasses2000(benchmark::State& state)
{
    UserTree tree;
    Gui::CoreHooks hooks; // the per-user passes only
    float fStep = 0.0f;
    for (auto _ : state)
    {
        // The pointers move every step: every user's hit test runs.
        fStep = fStep > 0.0f ? 0.0f : 0.001f;
        for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        {
            Gui::SetInput(u, 0, 0.3f + 0.01f * static_cast<float>(u) + fStep);
            Gui::SetInput(u, 1, 0.3f);
        }
        for (auto pfnPass : {hooks.pfnLatchInput, hooks.pfnPointerPass, hooks.pfnFocusPass, hooks.pfnHelpTextPass,
                             hooks.pfnDispatchPass})
            for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
                pfnPass(u);
        hooks.pfnFlipBanks();
    }
    benchmark::DoNotOptimize(Gui::GetUserFocusImpl(0));
}
BENCHMARK(BM_GuiUserPasses2000)->Unit(benchmark::kMicrosecond);

void BM_ReferenceVirtualCall2000(benchmark::State& state)
{
    UserTree tree;
    for (auto _ : state)
    {
        uint32_t uSum = 0;
        for (Gui::BaseItemImpl* pItem : tree.items)
            uSum += pItem->GetTypeId();
        benchmark::DoNotOptimize(uSum);
    }
}
BENCHMARK(BM_ReferenceVirtualCall2000)->Unit(benchmark::kMicrosecond);

// 1,000 items of 20 x 10 in a 40 x 25 grid over the GUI; the point tested
// is outside all of them, so every item is looked at.
struct HitGrid
{
    HitGrid()
    {
        Gui::Init(Gui::Config());
        Gui::GetMainItem()->ModifyFlags(Gui::kBaseFlag_Active, 0); // only the items register
        for (int i = 0; i < 1000; ++i)
        {
            auto* pItem = new Gui::BaseItemImpl();
            pItem->ModifyFlags(0, kShown);
            pItem->SetSize({20, 10});
            Gui::GetMainItem()->AddChild(pItem);
            Gui::GetMainItem()->SetChildPosition(i, -500.0f + 25.0f * static_cast<float>(i % 40),
                                                 -280.0f + 20.0f * static_cast<float>(i / 40));
        }
        Gui::Update();
        // The same items' triangles for the reference.
        for (int i = 0; i < 1000; ++i)
        {
            const Gui::Vector2 c = Gui::GetMainItem()->GetChildPosition(i);
            const Gui::Vector2 a = {c.x - 10, c.y - 5}, b = {c.x + 10, c.y - 5}, d = {c.x - 10, c.y + 5},
                               e = {c.x + 10, c.y + 5};
            triangles.push_back(Gui::Transform::FromTriangle(a, d, b));
            triangles.push_back(Gui::Transform::FromTriangle(e, d, b));
        }
    }
    ~HitGrid() { Gui::Done(); }
    std::vector<Gui::Transform> triangles;
};

const Gui::Vector2 c_Miss = {511.0f, 287.0f};

void BM_GuiHitTest1000(benchmark::State& state)
{
    HitGrid grid;
    if (Gui::GetHitCount() < 1000)
        state.SkipWithError("the items did not register");
    for (auto _ : state)
        benchmark::DoNotOptimize(Gui::HitTest(c_Miss));
}
BENCHMARK(BM_GuiHitTest1000);

void BM_ReferenceTriangleScan1000(benchmark::State& state)
{
    HitGrid grid;
    const std::vector<Gui::Transform>& t = grid.triangles;
    for (auto _ : state)
    {
        int nHit = -1;
        for (size_t i = t.size(); i-- > 0;)
        {
            const float u = t[i].m_Data[0][0] * c_Miss.x + t[i].m_Data[0][1] * c_Miss.y + t[i].m_Data[2][0];
            const float v = t[i].m_Data[1][0] * c_Miss.x + t[i].m_Data[1][1] * c_Miss.y + t[i].m_Data[2][1];
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f)
            {
                nHit = static_cast<int>(i);
                break;
            }
        }
        benchmark::DoNotOptimize(nHit);
    }
}
BENCHMARK(BM_ReferenceTriangleScan1000);
} // namespace
