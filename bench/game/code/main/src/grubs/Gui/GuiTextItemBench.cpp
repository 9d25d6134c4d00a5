// The relayout of a screen of 200 text items drawing through the engine's
// "Font" text instances (the generated data root's font), against the same
// walk with the text instances faked (their placement does nothing): the
// ratio is what the real instances cost a relayout.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_CullSort.h"

namespace
{
constexpr int kItems = 200;
// The generated data root beside the benchmark programs' folder, or the
// one QOR_DATA_ROOT names.
std::filesystem::path DataRoot()
{
    if (const char* pszRoot = std::getenv("QOR_DATA_ROOT"))
        return pszRoot;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";
}

// The resource manager and a render manager sharing the GUI's layers, and
// the data root's "Font", made once as the render tests make them. False
// without the font.
bool StartEngineSide()
{
    static const bool s_bStarted = [] {
        std::ifstream in(DataRoot() / "DataPC/Bundles/font.bdl", std::ios::binary);
        const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (font.empty())
            return false;
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        XGraphicalResourceManager* pManager = QorGetSingleton<XGraphicalResourceManager>();
        pManager->AddRef();
        pManager->SetMaxInstances(kRDT_Text, kItems + 8);
        IXCullSortAction* pCullSort = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                      reinterpret_cast<void**>(&pCullSort));
        pManager->Initialise(static_cast<XCullSortAction*>(pCullSort));
        IXRenderManager* pRender = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRender);
        SceneScript* pScript = new SceneScript(1024, 576);
        pScript->AddRef();
        pScript->Parse("Define Pass 'PostProcess' Using Canvas None { 'Gui1' 'Gui2' }");
        pRender->SetSceneScript(pScript);
        return XSUCCEEDED(pManager->LoadBundleFrom("font", font.data(), static_cast<uint32_t>(font.size())));
    }();
    return s_bStarted;
}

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
    if (bEngine && !StartEngineSide())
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
