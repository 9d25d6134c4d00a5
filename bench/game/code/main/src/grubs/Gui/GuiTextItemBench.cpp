// The relayout of a screen of 200 text items drawing through the engine's
// "Font" text instances (the generated data root's font), against the same
// walk with the text instances faked (their placement does nothing): the
// ratio is what the real instances cost a relayout.
#include <benchmark/benchmark.h>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "GuiBenchEngine.h"
#include "xrm/XTextInstance.h"

namespace
{
constexpr int kItems = 200;

class NullText : public Gui::TextGraphics
{
public:
    void SetText(const char*) override {}
    float GetTextWidth() override { return 60.0f; }
    void SetJustification(int32_t) override {}
    void SetOn(bool) override {}
    void SetBackLayer(bool) override {}
    void SetColour(const Gui::Colour&) override {}
    void SetGradient(const Gui::Colour&, const Gui::Colour&) override {}
    void SetBackColour(const Gui::Colour&) override {}
    float Scroll(float, float) override { return -1.0f; }
    void Place(int32_t nDrawOrder, const Gui::Transform&, float fScale) override
    {
        benchmark::DoNotOptimize(nDrawOrder);
        benchmark::DoNotOptimize(fScale);
    }
};

// A screen of ten columns of twenty captions, each made and placed once
// before the timing; every iteration lays the whole tree out again.
void Relayout(benchmark::State& state, bool bEngine)
{
    if (bEngine && !GuiBench::StartEngineWithBundle("font"))
    {
        state.SkipWithError("no generated data root with the font");
        return;
    }
    const Gui::TextGraphicsFactory pfnFake = []() -> Gui::TextGraphics* { return new NullText; };
    Gui::SetTextGraphicsFactory(bEngine ? nullptr : pfnFake);
    Gui::Init(Gui::Config());
    {
        Gui::GridItem main = Gui::GetMainItem();
        auto* pScreen = new Gui::ListItemImpl();
        pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        main->AddChild(pScreen);
        for (int i = 0; i < kItems; ++i)
        {
            auto* pText = new Gui::TextItemImpl();
            pText->ModifyFlags(0, Gui::kBaseFlag_Visible);
            pText->SetSize({90.0f, 20.0f});
            pText->SetFontSize(12.0f);
            static const char* const c_apszWords[] = {"Play", "Options", "Teams", "Weapons", "Back"};
            pText->SetText(c_apszWords[i % 5]);
            pScreen->AddChild(pText);
            pScreen->SetChildPosition(i, static_cast<float>(-450 + (i / 20) * 100),
                                      static_cast<float>(-260 + (i % 20) * 26));
        }
        Gui::Update();
        for (auto _ : state)
        {
            Gui::InvalidateLayout();
            Gui::Update();
        }
        state.counters["items"] = kItems;
        state.counters["instances"] = XTextInstance::GetInitialisedCount();
    }
    Gui::Done();
    Gui::SetTextGraphicsFactory(nullptr);
}

void BM_Relayout200TextItemsEngineInstances(benchmark::State& state)
{
    Relayout(state, true);
}
BENCHMARK(BM_Relayout200TextItemsEngineInstances)->Unit(benchmark::kMicrosecond);

// The reference: the same walk, the instances faked.
void BM_ReferenceRelayout200TextItemsFakedInstances(benchmark::State& state)
{
    Relayout(state, false);
}
BENCHMARK(BM_ReferenceRelayout200TextItemsFakedInstances)->Unit(benchmark::kMicrosecond);
} // namespace
