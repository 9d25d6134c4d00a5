// The relayout of a screen of 200 text items drawing through the engine's
// "Font" text instances, against the same walk with the text instances
// faked (their placement does nothing): the ratio is what the real
// instances cost a relayout.
#include <benchmark/benchmark.h>

#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XTextDescriptor.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_PsShaders.h"

namespace
{
constexpr int kItems = 200;
constexpr uint32_t kGlyphs = 96; // space to '\x7f'

// A "Font" of fixed-size glyphs for the printable ASCII characters.
XTextDescriptor* NewFont()
{
    XPsMultiTexFontPage* pPage = QorCreateInstance<XPsMultiTexFontPage>();
    XVector2f* pSizes = QorMFGetWritableData<XVector2f>(pPage, &XPsMultiTexFontPage::m_GlyphSizes, nullptr, kGlyphs);
    XVector2f* pBearings = QorMFGetWritableData<XVector2f>(pPage, &XPsMultiTexFontPage::m_Bearings, nullptr, kGlyphs);
    float* pAdvances = QorMFGetWritableData<float>(pPage, &XPsMultiTexFontPage::m_Advances, nullptr, kGlyphs);
    uint16_t* pUnicode = QorMFGetWritableData<uint16_t>(pPage, &XPsMultiTexFontPage::m_CharacterMap, nullptr, kGlyphs);
    std::vector<uint16_t> characters(kGlyphs);
    for (uint32_t i = 0; i < kGlyphs; ++i)
    {
        pSizes[i] = {0.5f, 1.0f};
        pBearings[i] = {0.05f, 0.0f};
        pAdvances[i] = 0.6f;
        pUnicode[i] = static_cast<uint16_t>(0x20 + i);
        characters[i] = static_cast<uint16_t>(i);
    }
    XPsMultiTexFont* pFont = QorCreateInstance<XPsMultiTexFont>();
    QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages, pPage);
    std::copy(characters.begin(), characters.end(),
              QorMFGetWritableData<uint16_t>(pFont, &XPsMultiTexFont::m_CharacterMap, nullptr, kGlyphs));
    pFont->m_DesignScale = {1.0f, 1.0f};
    XGroup* pGroup = QorCreateInstance<XGroup>();
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_pShader.Set(pFont);
    pGroup->AddChild(pShape);
    XTextDescriptor* pText = QorCreateInstance<XTextDescriptor>();
    pText->AddRef();
    pText->SetResourceId("Font");
    pText->SetTextGroup(pGroup);
    pText->LoadFrom(pText);
    pText->BuildUnicodeMap();
    return pText;
}

// The resource manager with the GUI's layers and the font, made once.
void StartEngineSide()
{
    static const bool s_bStarted = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        XGraphicalResourceManager* p = QorGetSingleton<XGraphicalResourceManager>();
        p->AddRef();
        SceneScript* pScript = new SceneScript(1024, 576);
        pScript->AddRef();
        pScript->Parse("Define Pass 'PostProcess' Using Canvas None { 'Gui1' 'Gui2' }\n");
        p->SetSceneScript(pScript);
        pScript->Release();
        p->SetMaxInstances(kRDT_Text, kItems + 8);
        p->AddResource(NewFont());
        return true;
    }();
    (void)s_bStarted;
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
    if (bEngine)
        StartEngineSide();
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
