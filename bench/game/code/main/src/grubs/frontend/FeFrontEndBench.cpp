// The front end against plain references in the same run, the engine's
// text and mesh instances faked alike on both sides (an object per
// instance, the front end tests' fakes):
// - relaying out a two-fragment screen form of 60 children (30 panels,
//   whose dimming pass sets their fade and lays their cover-ups out, and 30
//   texts) against the same 60 children under a plain grid item;
// - the front end's step (FeUpdate) with its own five hooks idle, against
//   five empty calls through the same kind of table;
// - a front-end frame during standard pushes and returns between a menu
//   screen and a screen of 40 texts and a 12-cell grid (the stack, the
//   transition runner, the slide, the foreground, the GUI's relayout and
//   the instances placed), against the same instances placed in a plain
//   loop. The engine's drawing is faked on both sides, so this is the front
//   end and relayout alone;
// - the same push with the drawing: the GUI's items as the engine's own
//   instances, each frame drawn by the render manager into SDL's offscreen
//   window, against the same instances placed in a plain loop and drawn by
//   the same render. GL draws on the processor's worker threads there, so
//   the wall-clock time is the one to compare (the counters give the
//   instances alive and the share of the window each side drew).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"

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
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXRenderManager.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XTextInstance.h"
#include "xs/XCamera.h"

namespace
{
// The GUI with faked instances and the front end's kinds, up for one
// benchmark, as the front end's tests have it.
struct Started
{
    Started()
    {
        FeTest::StartFrontEnd([](const char*) {}, {[](const char*) { return true; }, [](const char*) { return true; }});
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

constexpr int kTexts = 40;
constexpr int kCells = 12;

std::string Text(const std::string& name, int x, int y)
{
    return "    " + name + " TextItemImpl at " + std::to_string(x) + " " + std::to_string(y) +
           " {\n        flags 0x1\n        size 90 20\n        textId -\n        fontSize 16\n"
           "        colour 255 250 235 200\n        colour2 255 250 235 200\n        backColour 0 0 0 0\n"
           "        align -\n    }\n";
}

std::string Form(const std::string& name, const std::string& children, const std::string& contents)
{
    return name + " FeBaseScreen {\n    flags 0x8003\n    size 1024 576\n" + children +
           "    overlay 0\n    contents " + contents + "\n    defaultItem -\n    origin -512 -288 0\n"
           "    angles 0 0\n    maxFragments 1\n    fragmentCount 1\n    edges 0 1024\n"
           "    fragments 0 0 -1500 0\n}\n";
}

std::string PanelChild()
{
    return "    Panel MeshItemImpl at 0 -150 {\n        flags 0x1\n        size 760 260\n        modelWidth 1\n"
           "        modelHeight 1\n        mesh FE_Panel\n        firstAnim \"\"\n    }\n";
}

// The title, a menu screen in the main menu's region and, in the audio
// region (a standard push away), a screen of 40 texts and a grid that fits
// 3 x 3 of its 12 cells.
std::string PushLayout()
{
    std::string texts;
    for (int i = 0; i < kTexts; ++i)
        texts += Text("Text" + std::to_string(i), -450 + (i % 10) * 100, 250 - (i / 10) * 30);
    const std::string grid = "    Grid FeScrollParent at 0 -120 {\n        flags 0x3\n        size 330 200\n"
                             "        horizontal 0\n        topicUp -\n        topicDown -\n        topicLeft -\n"
                             "        topicRight -\n        minColumnGap 10\n        minRowGap 10\n"
                             "        forceColumns 0\n    }\n";
    const std::string cell = "Cell FeMenuUniformItem {\n    flags 0x7\n    size 100 60\n"
                             "    Box MeshItemImpl at 0 0 {\n        flags 0x1\n        size 100 60\n"
                             "        modelWidth 1\n        modelHeight 1\n        mesh FEButtonWhite\n"
                             "        firstAnim \"\"\n    }\n}\n";
    return Form("ScreenTitle", "", "BackgroundGeneric") + Form("ScreenMenu", PanelChild(), "ContentsMainMenu") +
           Form("ScreenBusy", PanelChild() + texts + grid, "ContentsAudio") + cell;
}

// The busy screen's grid filled, as its screen's handler would.
void FillGrid()
{
    Gui::BaseItemImpl* pScreen = FeGetScreenItem(FeGetStackDepth() - 1);
    auto* pForm = pScreen && pScreen->IsKindOf(Gui::GridItemImpl::g_TypeId) ? static_cast<Gui::GridItemImpl*>(pScreen)
                                                                           : nullptr;
    Gui::BaseItemImpl* pFound = pForm ? pForm->FindItem("Grid") : nullptr;
    if (!pFound || !pFound->IsKindOf(FeScrollParent::g_TypeId))
        return;
    auto* pGrid = static_cast<FeScrollParent*>(pFound);
    pGrid->Reset();
    for (int i = 0; i < kCells; ++i)
        Gui::ListItem(pGrid).CreateChild(Gui::Hash("Cell"));
    pGrid->Refresh();
}

// One frame: the front end's step and the GUI's update.
void Frame()
{
    FeUpdate();
    Gui::Update();
}

// The push layout loaded, the front end entered and its menu screen open;
// false (the benchmark skipped with the reason) when either fails.
bool OpenPushMenu(benchmark::State& state)
{
    if (!LoadTree(PushLayout()))
    {
        state.SkipWithError("the layout did not load");
        return false;
    }
    FeEnter();
    FeGotoScreen(Gui::Hash("ScreenMenu"), 1.5f, 0);
    for (int i = 0; i < 500 && FeIsTransitioning(); ++i)
        Frame();
    if (FeGetTopScreenName() != Gui::Hash("ScreenMenu"))
    {
        state.SkipWithError("the menu screen did not open");
        return false;
    }
    return true;
}

// Once a transition has ended, the next one starts outside the timing: the
// busy screen pushed over the menu (its grid filled), or popped again.
// True when one started.
bool NextPushTransition(benchmark::State& state, bool& bOnBusy)
{
    if (FeIsTransitioning())
        return false;
    state.PauseTiming();
    if (bOnBusy)
        FePopScreen(1.5f, 0);
    else
    {
        FeGotoScreen(Gui::Hash("ScreenBusy"), 1.5f, 0);
        FillGrid();
    }
    bOnBusy = !bOnBusy;
    state.ResumeTiming();
    return true;
}

// Frames while the front end pushes the busy screen over the menu screen
// and returns, over and over; starting each transition is left out of the
// timing.
void BM_FrontEndFrameDuringAPush(benchmark::State& state)
{
    Started gui;
    if (!OpenPushMenu(state))
        return;
    bool bOnBusy = false;
    uint64_t uFrames = 0, uTransitions = 0;
    for (auto _ : state)
    {
        if (NextPushTransition(state, bOnBusy))
            ++uTransitions;
        Frame();
        ++uFrames;
    }
    state.counters["frames per transition"] = uTransitions ? double(uFrames) / double(uTransitions) : 0.0;
    state.counters["depth"] = FeGetStackDepth();
}
BENCHMARK(BM_FrontEndFrameDuringAPush)->Unit(benchmark::kMicrosecond);

// The reference: the busy screen's instances (its panel, 40 texts and 12
// cell meshes) and the menu's panel, each placed where a parent's
// transform and its own put it, in a plain loop.
void BM_ReferencePlaceTheSameInstances(benchmark::State& state)
{
    std::vector<FeTest::NullText> texts(kTexts);
    std::vector<FeTest::NullMesh> meshes(kCells + 2);
    std::vector<Gui::Transform> textPlaces(kTexts), meshPlaces(kCells + 2);
    for (int i = 0; i < kTexts; ++i)
        textPlaces[size_t(i)].SetTranslation({float(-450 + (i % 10) * 100), float(250 - (i / 10) * 30)});
    for (int i = 0; i < kCells + 2; ++i)
        meshPlaces[size_t(i)].SetTranslation({float((i % 3) * 110), float(-(i / 3) * 70)});
    Gui::Transform screen;
    float fSlide = 0.0f;
    for (auto _ : state)
    {
        // The screen slides a little every frame, as in a transition.
        fSlide += 1.0f;
        screen.SetTranslation({fSlide, 0.0f});
        int32_t nOrder = 0;
        for (int i = 0; i < kTexts; ++i)
            texts[size_t(i)].Place(nOrder++, Gui::Transform::Compose(screen, textPlaces[size_t(i)]), 16.0f);
        for (int i = 0; i < kCells + 2; ++i)
        {
            const Gui::Transform world = Gui::Transform::Compose(screen, meshPlaces[size_t(i)]);
            XMatrix43f matrix = {};
            matrix.m11 = world.m_Data[0][0];
            matrix.m22 = world.m_Data[1][1];
            matrix.m41 = world.m_Data[2][0];
            matrix.m42 = world.m_Data[2][1];
            meshes[size_t(i)].Place(nOrder++, matrix);
        }
        benchmark::DoNotOptimize(texts.data());
        benchmark::DoNotOptimize(meshes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferencePlaceTheSameInstances)->Unit(benchmark::kMicrosecond);

// The same frames drawn: the GUI's items as the engine's own text and mesh
// instances in the GUI's layer, drawn each frame by the render manager into
// SDL's offscreen window (GL on the processor here), with the generated
// data root's font, programs and the "Gui" bundle's meshes. Made once for
// the program, as the GUI's screenshot test makes it.
struct DrawRig
{
    IXRenderManager* pRenderer = nullptr;
    bool bReady = false;

    DrawRig()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        XGraphicalResourceManager* pGrm = QorGetSingleton<XGraphicalResourceManager>();
        if (!pGrm)
            return;
        pGrm->AddRef();
        pGrm->SetMaxInstances(kRDT_Text, 256);
        pGrm->SetMaxInstances(kRDT_Mesh, 256);
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
        if (!pRenderer)
            return;
        XDisplaySettings settings;
        settings.uWidth = 512;
        settings.uHeight = 288;
        settings.nVerticalSync = 0;
        pRenderer->SetDisplaySettings(settings);
        if (XFAILED(pRenderer->Initialise()))
            return;
        SceneScript* pScript = new SceneScript(512, 288);
        pScript->AddRef();
        if (XFAILED(pScript->Parse("Define Pass 'PostProcess' Using Canvas None Viewport (0, 0,%100,%100) "
                                   "Clear Colour (40, 60, 90, 255) Clear Depth { 'Gui1' 'Gui2' }\n")) ||
            XFAILED(pRenderer->SetSceneScript(pScript)))
            return;
        // The GUI's layer seen whole, as the GUI's screenshot test sees it.
        IXCamera* pCamera = QorCreateHeld<XCamera>();
        if (!pCamera)
            return;
        pCamera->SetFrustum({0.0f, 512.0f, 0.0f, 288.0f, -100.0f, 100.0f, 1});
        pCamera->SetPosition(0.0f, 0.0f, 10.0f);
        pCamera->SetTarget(0.0f, 0.0f, 0.0f);
        pCamera->SetUp(0.0f, 1.0f, 0.0f);
        pRenderer->SetLayerCamera("PostProcess:Gui1", pCamera);
        const char* pszRoot = std::getenv("QOR_DATA_ROOT");
        const std::filesystem::path root =
            pszRoot ? std::filesystem::path(pszRoot)
                    : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";
        const std::filesystem::path bundles = root / "DataPC/Bundles";
        const auto Read = [](const std::filesystem::path& path) {
            std::ifstream in(path, std::ios::binary);
            return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const std::vector<uint8_t> tables = Read(bundles / "BundleStrings.qor");
        if (tables.empty() ||
            XFAILED(pGrm->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size()))) ||
            XFAILED(pGrm->LoadShaderLibrary((bundles / "ShaderProgLibrary.qor").c_str())))
            return;
        for (const char* pszBundle : {"font", "Gui"})
        {
            const std::vector<uint8_t> bytes = Read(bundles / (std::string(pszBundle) + ".bdl"));
            if (bytes.empty() || XFAILED(pGrm->LoadBundleFrom(pszBundle, bytes.data(), static_cast<uint32_t>(bytes.size()))))
                return;
        }
        bReady = true;
    }
};

DrawRig& Rig()
{
    static DrawRig s_Rig;
    return s_Rig;
}

// The share of the window's pixels a frame drew over the clear colour, read
// back once after the timing: both sides must draw about as much.
double DrawnShare(IXRenderManager* pRenderer)
{
    pRenderer->Render(16);
    std::vector<uint8_t> pixels(size_t(512) * 288 * 4);
    g_Gl.ReadPixels(0, 0, 512, 288, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t n = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        n += (pixels[i] != 40 || pixels[i + 1] != 60 || pixels[i + 2] != 90) ? 1 : 0;
    return double(n) / double(512 * 288);
}

// The push's frames as above, each drawn.
void BM_FrontEndFrameDuringAPushDrawn(benchmark::State& state)
{
    DrawRig& rig = Rig();
    if (!rig.bReady)
    {
        state.SkipWithError("no GL window or no generated data root");
        return;
    }
    Started gui;
    // The engine's own instances instead of the fakes.
    Gui::SetTextGraphicsFactory(nullptr);
    Gui::SetMeshGraphicsFactory(nullptr);
    if (!OpenPushMenu(state))
        return;
    bool bOnBusy = false;
    uint32_t uMaxTexts = 0, uMaxMeshes = 0;
    for (auto _ : state)
    {
        NextPushTransition(state, bOnBusy);
        Frame();
        rig.pRenderer->Render(16);
        uMaxTexts = std::max(uMaxTexts, XTextInstance::GetInitialisedCount());
        uMaxMeshes = std::max(uMaxMeshes, XMeshInstance::GetInitialisedCount());
    }
    // The most engine instances alive at once (both screens during a push).
    state.counters["texts"] = double(uMaxTexts);
    state.counters["meshes"] = double(uMaxMeshes);
    state.counters["drawn"] = DrawnShare(rig.pRenderer);
}
BENCHMARK(BM_FrontEndFrameDuringAPushDrawn)->Unit(benchmark::kMicrosecond);

// The reference: the busy screen's instances and the menu's panel made as
// the engine's instances through the GUI's own makers, placed in a plain
// loop as the plain reference places them, and drawn by the same render.
void BM_ReferencePlaceAndDrawTheSameInstances(benchmark::State& state)
{
    DrawRig& rig = Rig();
    if (!rig.bReady)
    {
        state.SkipWithError("no GL window or no generated data root");
        return;
    }
    Started gui;
    Gui::SetTextGraphicsFactory(nullptr);
    Gui::SetMeshGraphicsFactory(nullptr);
    std::vector<Gui::TextGraphics*> texts;
    std::vector<Gui::MeshGraphics*> meshes;
    for (int i = 0; i < kTexts; ++i)
        if (Gui::TextGraphics* p = Gui::MakeTextGraphics())
        {
            p->SetText("Text");
            p->SetOn(true);
            texts.push_back(p);
        }
    for (int i = 0; i < kCells + 2; ++i)
        if (Gui::MeshGraphics* p = Gui::MakeMeshGraphics(i < 2 ? "FE_Panel" : "FEButtonWhite"))
        {
            p->SetOn(true);
            meshes.push_back(p);
        }
    if (texts.size() != size_t(kTexts) || meshes.size() != size_t(kCells + 2))
        state.SkipWithError("the instances could not be made");
    std::vector<Gui::Transform> textPlaces(kTexts), meshPlaces(kCells + 2);
    for (int i = 0; i < kTexts; ++i)
        textPlaces[size_t(i)].SetTranslation({float(-450 + (i % 10) * 100), float(250 - (i / 10) * 30)});
    for (int i = 0; i < kCells + 2; ++i)
        meshPlaces[size_t(i)].SetTranslation({float((i % 3) * 110), float(-(i / 3) * 70)});
    Gui::Transform screen;
    float fSlide = 0.0f;
    for (auto _ : state)
    {
        if (texts.size() != size_t(kTexts) || meshes.size() != size_t(kCells + 2))
            break;
        fSlide = fSlide > 500.0f ? 0.0f : fSlide + 1.0f;
        screen.SetTranslation({fSlide, 0.0f});
        int32_t nOrder = 0;
        for (int i = 0; i < kTexts; ++i)
            texts[size_t(i)]->Place(nOrder++, Gui::Transform::Compose(screen, textPlaces[size_t(i)]), 16.0f);
        for (int i = 0; i < kCells + 2; ++i)
        {
            const Gui::Transform world = Gui::Transform::Compose(screen, meshPlaces[size_t(i)]);
            XMatrix43f matrix = {};
            matrix.m11 = world.m_Data[0][0] * (i < 2 ? 1.0f : 0.3f);
            matrix.m22 = world.m_Data[1][1] * (i < 2 ? 1.0f : 0.9f);
            matrix.m33 = 1.0f;
            matrix.m41 = world.m_Data[2][0];
            matrix.m42 = world.m_Data[2][1];
            meshes[size_t(i)]->Place(nOrder++, matrix);
        }
        rig.pRenderer->Render(16);
    }
    state.counters["texts"] = double(XTextInstance::GetInitialisedCount());
    state.counters["meshes"] = double(XMeshInstance::GetInitialisedCount());
    state.counters["drawn"] = DrawnShare(rig.pRenderer);
    for (Gui::TextGraphics* p : texts)
        delete p;
    for (Gui::MeshGraphics* p : meshes)
        delete p;
}
BENCHMARK(BM_ReferencePlaceAndDrawTheSameInstances)->Unit(benchmark::kMicrosecond);
} // namespace
