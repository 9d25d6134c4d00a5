// The front end's widgets against plain references in the same run:
// - building a grub item (class model and three attachments: class and
//   attachment look-ups, the detail callbacks, the build and one layout)
//   against instancing the same four meshes directly, both through the
//   engine's mesh instances of the generated data root's "Meadow" meshes,
//   so the ratio is the item's own cost over the instancing;
// - laying out a weapon panel of 61 gadget cells (both passes) against 61
//   plain mesh items, the mesh instances faked alike on both sides (an
//   allocated object per instance).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "GuiBenchEngine.h"
#include "xrm/XMeshInstance.h"

namespace
{
class NullMesh : public Gui::MeshGraphics
{
public:
    void SetOn(bool) override {}
    int32_t FindAnim(const char* pszName) override { return pszName[0] == 'B' ? 0 : -1; }
    bool PlayAnim(const char*, uint8_t, float, int32_t* pnHandle) override
    {
        *pnHandle = 1;
        return true;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t, float, float) override {}
    bool IsFinished(int32_t) override { return false; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t nDrawOrder, const XMatrix43f& matrix) override
    {
        benchmark::DoNotOptimize(nDrawOrder);
        benchmark::DoNotOptimize(matrix.m41);
    }
    bool GetWorldPosition(float*) override { return false; }
};

class NullText : public Gui::TextGraphics
{
public:
    void SetText(const char*) override {}
    float GetTextWidth() override { return 10.0f; }
    void SetJustification(int32_t) override {}
    void SetOn(bool) override {}
    void SetBackLayer(bool) override {}
    void SetColour(const Gui::Colour&) override {}
    void SetGradient(const Gui::Colour&, const Gui::Colour&) override {}
    void SetBackColour(const Gui::Colour&) override {}
    float Scroll(float, float) override { return -1.0f; }
    void Place(int32_t, const Gui::Transform&, float) override {}
};

Gui::MeshGraphics* MakeNullMesh(const char*)
{
    return new NullMesh;
}

// The four meshes of the data root's "Meadow" bundle standing for the
// class model and its three attachments.
const char* const c_apszMeshes[] = {"ThemeBackground", "ThemeForeground", "WindItem1", "WindItem2"};

// The grub's neighbours: one class, three attachments hung at the model's
// root, loads that succeed (the bundle is loaded before the timing).
class BenchServices : public FeGrubServices
{
public:
    bool FindClass(const char*, ClassInfo* pOut) override
    {
        pOut->meshResource = c_apszMeshes[0];
        pOut->shortName = "";
        return true;
    }
    bool FindAttachment(const char* pszName, const char*, AttachmentInfo* pOut) override
    {
        pOut->meshBase = pszName;
        pOut->resourceFile = "Meadow.bdl";
        pOut->locator = "";
        return true;
    }
    HRESULT LoadResource(const char*, const char*) override { return S_OK; }
    HRESULT ReleaseResource(const char*) override { return S_OK; }
    bool IsTurnRunning() override { return false; }
    uint32_t Random(uint32_t) override { return 1; }
};

struct Started
{
    explicit Started(bool bTexts = false, bool bEngineMeshes = false)
    {
        Gui::SetMeshGraphicsFactory(bEngineMeshes ? nullptr : &MakeNullMesh);
        if (bTexts)
            Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new NullText; });
        Gui::Init(Gui::Config());
    }
    ~Started()
    {
        Gui::Done();
        Gui::SetMeshGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
    }
};

void BM_BuildGrubItemWithThreeAttachments(benchmark::State& state)
{
    if (!GuiBench::StartEngineWithBundle("Meadow"))
    {
        state.SkipWithError("no generated data root with the Meadow meshes");
        return;
    }
    BenchServices services;
    FeSetGrubServices(&services);
    {
        Started gui(false, true);
        auto* pGrub = new FeGrubItemImpl();
        pGrub->ModifyFlags(0, Gui::kBaseFlag_Visible);
        pGrub->SetSize({100.0f, 100.0f});
        Gui::GetMainItem()->AddChild(pGrub);
        for (auto _ : state)
        {
            pGrub->SetGrub("Soldier", c_apszMeshes[1], c_apszMeshes[2], c_apszMeshes[3], "Jig");
            Gui::Update();
            benchmark::DoNotOptimize(pGrub->GetModel());
        }
        state.counters["instances"] = XMeshInstance::GetInitialisedCount();
    }
    FeSetGrubServices(nullptr);
}
BENCHMARK(BM_BuildGrubItemWithThreeAttachments)->Unit(benchmark::kMicrosecond);

// The reference: the same four meshes instanced directly through the
// engine, the three attachments hung at the model's root, the previous
// four let go first.
void BM_ReferenceInstanceFourMeshes(benchmark::State& state)
{
    if (!GuiBench::StartEngineWithBundle("Meadow"))
    {
        state.SkipWithError("no generated data root with the Meadow meshes");
        return;
    }
    Started gui(false, true);
    Gui::MeshGraphics* apMeshes[4] = {};
    for (auto _ : state)
    {
        for (int i = 3; i >= 0; --i)
        {
            delete apMeshes[i];
            apMeshes[i] = nullptr;
        }
        for (int i = 0; i < 4; ++i)
        {
            apMeshes[i] = Gui::MakeMeshGraphics(c_apszMeshes[i]);
            if (!apMeshes[i])
            {
                state.SkipWithError("a Meadow mesh did not instance");
                break;
            }
            apMeshes[i]->SetOn(true);
            if (i > 0)
                apMeshes[0]->AttachChild(apMeshes[i], "");
        }
        benchmark::DoNotOptimize(apMeshes[0]);
    }
    state.counters["instances"] = XMeshInstance::GetInitialisedCount();
    for (int i = 3; i >= 0; --i)
        delete apMeshes[i];
}
BENCHMARK(BM_ReferenceInstanceFourMeshes)->Unit(benchmark::kMicrosecond);

constexpr int kCells = 61;

Gui::LayoutItem CellMesh(const char* pszName, const char* pszMesh)
{
    Gui::LayoutItem mesh = Gui::MakeLayoutItem("MeshItemImpl", pszName, 0x1, {40.0f, 40.0f});
    Gui::MeshItemRecord record;
    record.meshName = pszMesh;
    record.Write(mesh.extra);
    return mesh;
}

// A panel of 61 cells, each with its body, icon and two texts.
void BM_LayoutWeaponPanel61GadgetButtons(benchmark::State& state)
{
    Started gui(true);
    GadgetButton::Register();
    Gui::LayoutItem cell = Gui::MakeLayoutItem("GadgetButton", "Cell", 0x7, {40.0f, 40.0f});
    cell.children = {CellMesh("BoxButton", "FEBrownWeaponsBox"), CellMesh("BoxItem", "FEIconList")};
    for (const char* pszText : {"TextAmmo", "TextDelay"})
    {
        Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", pszText, 0x1, {20.0f, 10.0f});
        Gui::TextItemRecord().Write(text.extra);
        cell.children.push_back(text);
    }
    cell.positions.assign(cell.children.size(), {0.0f, 0.0f});
    cell.rotations.assign(cell.children.size(), 0.0f);
    cell.extra.U32(0);
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems({{"Cell", cell}}, false);
    Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "Panel.gui");
    auto* pPanel = new Gui::ListItemImpl();
    pPanel->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    Gui::GetMainItem()->AddChild(pPanel);
    std::vector<GadgetButton*> cells;
    for (int i = 0; i < kCells; ++i)
    {
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Cell"));
        auto* p = Gui::Cast<GadgetButton>(item.Get());
        pPanel->AddChild(p);
        pPanel->SetChildPosition(i, static_cast<float>((i % 10) * 44), static_cast<float>((i / 10) * 44));
        p->SetEquipment(static_cast<uint32_t>(i), 3, i % 3);
        p->SetViewMode(5, false);
        cells.push_back(p);
    }
    Gui::Update();
    for (auto _ : state)
    {
        Gui::InvalidateLayout();
        Gui::Update();
        int32_t n = 0;
        for (GadgetButton* p : cells)
            n = p->LayoutOverlay(n, Gui::Transform::Identity());
        benchmark::DoNotOptimize(n);
    }
    state.counters["cells"] = kCells;
}
BENCHMARK(BM_LayoutWeaponPanel61GadgetButtons)->Unit(benchmark::kMicrosecond);

// The reference: 61 plain mesh items in the same places.
void BM_ReferenceLayout61MeshItems(benchmark::State& state)
{
    Started gui;
    auto* pPanel = new Gui::ListItemImpl();
    pPanel->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    Gui::GetMainItem()->AddChild(pPanel);
    for (int i = 0; i < kCells; ++i)
    {
        auto* p = new Gui::MeshItemImpl();
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({40.0f, 40.0f});
        p->SetMeshName(Gui::Text("FEBrownWeaponsBox"));
        pPanel->AddChild(p);
        pPanel->SetChildPosition(i, static_cast<float>((i % 10) * 44), static_cast<float>((i / 10) * 44));
    }
    Gui::Update();
    for (auto _ : state)
    {
        Gui::InvalidateLayout();
        Gui::Update();
    }
    state.counters["cells"] = kCells;
}
BENCHMARK(BM_ReferenceLayout61MeshItems)->Unit(benchmark::kMicrosecond);
} // namespace
