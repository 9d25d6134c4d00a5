// The front end against plain references in the same run, the engine's
// text and mesh instances faked alike on both sides (an object per
// instance, the front end tests' fakes):
// - relaying out a two-fragment screen form of 60 children (30 panels,
//   whose dimming pass sets their fade and lays their cover-ups out, and 30
//   texts) against the same 60 children under a plain grid item;
// - the front end's step (FeUpdate) with its own five hooks idle, against
//   five empty calls through the same kind of table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiLayoutTree.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeLayoutKinds.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeStackState.h"
#include "grubs/frontend/FrontendUnit.h"

#include "FeTestWiring.h"

namespace
{
// The GUI with faked instances and the front end's kinds, up for one
// benchmark, as the front end's tests have it.
struct Started
{
    Started()
    {
        FeTest::StartFrontEnd([](const char*) {},
                              {[](const char*) { return true; }, [](const char*) { return true; }});
    }
    ~Started() { FeTest::StopFrontEnd(); }
};

bool LoadTree(const std::string& text)
{
    std::string error;
    return FeTest::LoadTreeText(text, false, &error);
}

constexpr int kChildren = 60;

// 30 panels and 30 texts over the width of the form, in rows.
std::string Children()
{
    std::string text;
    for (int i = 0; i < kChildren; ++i)
    {
        const int x = -480 + (i % 10) * 100, y = 200 - (i / 10) * 70;
        const std::string at = " at " + std::to_string(x) + " " + std::to_string(y) + " {\n";
        if (i % 2 == 0)
            text += "    Panel" + std::to_string(i) + " FeAnimMeshImpl" + at +
                    "        flags 0x3\n        size 90 60\n        modelWidth 1\n        modelHeight 1\n"
                    "        mesh FE_Panel\n        firstAnim \"\"\n        panelClip1 \"\"\n        panelClip2 \"\"\n"
                    "        panelTime1 0\n        panelTime2 0\n    }\n";
        else
            text += "    Text" + std::to_string(i) + " TextItemImpl" + at +
                    "        flags 0x1\n        size 90 30\n        textId -\n        fontSize 20\n"
                    "        colour 255 250 235 200\n        colour2 255 250 235 200\n"
                    "        backColour 0 0 0 0\n        align -\n    }\n";
    }
    return text;
}

std::string TwoFragmentForm()
{
    return "Form FeBaseScreen {\n    flags 0x8003\n    size 1024 576\n" + Children() +
           "    overlay 0\n    contents BackgroundGeneric\n    defaultItem -\n    origin -512 -288 0\n"
           "    angles 0 0\n    maxFragments 2\n    fragmentCount 2\n    edges 0 512 1024\n"
           "    fragments 0 0 -1500 0 512 0 -1500 10\n}\n";
}

std::string PlainGrid()
{
    return "Plain GridItemImpl {\n    flags 0x3\n    size 1024 576\n" + Children() + "}\n";
}

Gui::BaseItemImpl* Make(const char* pszName)
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash(pszName));
    if (!item.IsValid())
        return nullptr;
    Gui::GetMainItem()->AddChild(item.Get());
    return item.Get();
}

// The form dimmed as a form that lost the focus is: every relayout sets the
// panels' fade and lays their cover-ups out.
void BM_RelayoutTwoFragmentFormOf60WithTheDimPass(benchmark::State& state)
{
    Started gui;
    if (!LoadTree(TwoFragmentForm()) || !Make("Form"))
    {
        state.SkipWithError("the form did not load");
        return;
    }
    FeSendDataEvent(Gui::GetMainItem()->GetChild(Gui::GetMainItem()->GetCount() - 1), 45, FeBaseScreen::kDimmed);
    Gui::Update();
    for (auto _ : state)
    {
        Gui::InvalidateLayout();
        Gui::Update();
    }
    state.counters["children"] = kChildren;
}
BENCHMARK(BM_RelayoutTwoFragmentFormOf60WithTheDimPass)->Unit(benchmark::kMicrosecond);

// The reference: the same 60 children under a plain grid item.
void BM_ReferenceRelayout60ChildrenOfAPlainGrid(benchmark::State& state)
{
    Started gui;
    if (!LoadTree(PlainGrid()) || !Make("Plain"))
    {
        state.SkipWithError("the grid did not load");
        return;
    }
    Gui::Update();
    for (auto _ : state)
    {
        Gui::InvalidateLayout();
        Gui::Update();
    }
    state.counters["children"] = kChildren;
}
BENCHMARK(BM_ReferenceRelayout60ChildrenOfAPlainGrid)->Unit(benchmark::kMicrosecond);

// The front end entered on a one-screen layout, nothing transitioning: its
// step runs the five hooks, each finding nothing to do.
void BM_FrontEndStepWithIdleHooks(benchmark::State& state)
{
    Started gui;
    const std::string title = "ScreenTitle FeBaseScreen {\n    flags 0x8003\n    size 1024 576\n"
                              "    overlay 0\n    contents BackgroundGeneric\n    defaultItem -\n"
                              "    origin -512 -288 0\n    angles 0 0\n    maxFragments 1\n    fragmentCount 1\n"
                              "    edges 0 1024\n    fragments 0 0 -1500 0\n}\n";
    if (!LoadTree(title))
    {
        state.SkipWithError("the layout did not load");
        return;
    }
    FeEnter();
    for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
        FeUpdate();
    for (auto _ : state)
        FeUpdate();
    state.counters["depth"] = FeGetStackDepth();
}
BENCHMARK(BM_FrontEndStepWithIdleHooks)->Unit(benchmark::kNanosecond);

// The reference: five calls through a table of hooks that do nothing.
void Idle(float fMs)
{
    benchmark::DoNotOptimize(fMs);
}

void BM_ReferenceFiveIdleCalls(benchmark::State& state)
{
    void (*volatile apfnHooks[5])(float) = {&Idle, &Idle, &Idle, &Idle, &Idle};
    for (auto _ : state)
        for (auto& pfn : apfnHooks)
            pfn(33.0f);
}
BENCHMARK(BM_ReferenceFiveIdleCalls)->Unit(benchmark::kNanosecond);
} // namespace
