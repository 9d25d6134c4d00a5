// A player's input event through the match's chain of GUI nodes, handed to
// the innermost node as the GUI hands it to its focus item and climbing to
// the outermost, against the logical GUI input's own dispatch of the same
// event over the same channels. Eight links, one on each channel the event
// passes, and only the game's (the last asked) takes it: the longest walk.
#include <benchmark/benchmark.h>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Hud/LogicalGuiInput.h"

namespace
{
constexpr int32_t kKey = 30;

bool Pass(void*, const PropertyInputEvent& rEvent) { return rEvent.m_nChannel < 0; }
bool Take(void*, const PropertyInputEvent& rEvent) { return rEvent.m_nChannel == kKey; }

// The GUI running with the nodes built and the links attached; ended with
// the benchmark.
struct Chain
{
    Chain()
    {
        Gui::Init(Gui::Config());
        const std::vector<uint8_t> bytes =
            Gui::WriteLayoutItems({{"BlankScreen", Gui::MakeLayoutItem("GridItemImpl", "BlankScreen", 0x3, {1024, 576})}},
                                  false);
        Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui");
        LogicalGuiInput::Reset();
        LogicalGuiInput::BuildNodes();
        for (uint32_t uChannel : {10u, 9u, 6u, 5u, 4u, 3u, 1u, 2u})
        {
            const uint32_t uOwner = LogicalGuiInput::NewOwnerId();
            LogicalGuiInput::DefineLink("Pass", uOwner, &Pass, nullptr);
            LogicalGuiInput::AttachLink("Pass", uChannel, uOwner);
        }
        const uint32_t uOwner = LogicalGuiInput::NewOwnerId();
        LogicalGuiInput::DefineLink("Take", uOwner, &Take, nullptr);
        LogicalGuiInput::AttachLink("Take", 0, uOwner);
    }
    ~Chain()
    {
        LogicalGuiInput::Reset();
        Gui::Done();
    }
};

void BM_EventThroughTheNodeChain(benchmark::State& state)
{
    Chain chain;
    Gui::BaseItemImpl* pPayload = LogicalGuiInput::GetNodeItem(6);
    for (auto _ : state)
    {
        Gui::InputEventImpl event(Gui::kGuiEvent_InputPress, pPayload, 0, kKey, 1, 1.0f);
        benchmark::DoNotOptimize(pPayload->HandleEvent(&event));
    }
}
BENCHMARK(BM_EventThroughTheNodeChain);

void BM_SameEventThroughDispatch(benchmark::State& state)
{
    Chain chain;
    for (auto _ : state)
    {
        const PropertyInputEvent event{kInputEvent_LevelPositive, kKey, 1.0f};
        benchmark::DoNotOptimize(LogicalGuiInput::Dispatch(event, 0));
    }
}
BENCHMARK(BM_SameEventThroughDispatch);
} // namespace
