// One frame of the render path over scenes of 10,000 and 50,000 shapes: the
// cull-sort (reset, traversal, sort, display-list build) and the draw
// action's walk of the list, against what any renderer must pay at least:
// std::sort of the same sort entries plus one hand-written walk of the tree.
// The allocations made per frame are counted (operator new is replaced in
// this program); once the pools and bins have grown there must be none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "qorhelp/IXCamera.h"
#include "support/EngineStart.h"
#include "xbase/Rezur.h"
#include "xs/XCamera.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Draw.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"

#include "support/CountingNew.h"

namespace
{
void StartCullSortEngine()
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
}

template <class T>
T* NewByClass()
{
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

// A context that keeps the last matrices and finds nothing.
class BenchRenderContext : public IXRenderContext
{
public:
    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT SetProjectionMatrix(const XMatrix4f& m) override
    {
        m_Projection = m;
        return S_OK;
    }
    XMatrix4f* GetProjectionMatrix(XMatrix4f& out) override
    {
        out = m_Projection;
        return &out;
    }
    HRESULT SetModelViewMatrix(const XMatrix4f& m) override
    {
        m_ModelView = m;
        ++nModelViews;
        return S_OK;
    }
    XMatrix4f* GetModelViewMatrix(XMatrix4f& out) override
    {
        out = m_ModelView;
        return &out;
    }
    XRenderCanvas* FindCanvas(const char*) override { return nullptr; }
    XUniformProxy* FindUniformProxy(const char*) override { return nullptr; }
    uint64_t nModelViews = 0;

private:
    XMatrix4f m_Projection = c_IdentityMatrix4f;
    XMatrix4f m_ModelView = c_IdentityMatrix4f;
};

// The platform half of a draw action, drawing nothing: it flushes the
// matrices for every geometry as a renderer would before drawing it.
const GUID CLSID_BenchDrawAction = {0xB3C1D7E2, 0x11AA, 0x4C0E, {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xAB}};
class BenchDrawAction : public XDrawAction
{
    QOR_DECLARE_CLASS_KIND(BenchDrawAction, XActionClass)
public:
    HRESULT Apply(XContainer* pRoot) override { return QorActionImpl<IXDrawAction>::Apply(pRoot); }
    HRESULT Begin(XContainer*) override { return S_OK; }
    HRESULT End(XContainer*) override { return S_OK; }
    HRESULT ApplyMatrices() override { return GetRenderContext()->SetModelViewMatrix(GetModelViewMatrix()); }
};

HRESULT BenchDrawGeometry(XActionBase* pAction, XContainer*)
{
    return static_cast<BenchDrawAction*>(pAction)->FlushMatrices();
}

const XMethodBinding c_BenchDrawBindings[] = {{&XGeometry::c_clsid, &BenchDrawGeometry, 1, 0},
                                              {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(BenchDrawAction, XDrawAction, &CLSID_BenchDrawAction, nullptr)
QOR_ACTION_METHODS(BenchDrawAction, &CLSID_BenchDrawAction, c_BenchDrawBindings)

namespace
{
constexpr uint32_t kShapesPerGroup = 8;
constexpr uint32_t kShaders = 16;

// Groups of eight shapes under a transform each; a quarter of the shapes
// blended; sixteen shaders; distances spread over the groups.
struct Scene
{
    XGroup* pRoot = nullptr;
    std::vector<XShader*> shaders;

    explicit Scene(uint32_t nShapes)
    {
        pRoot = NewByClass<XGroup>();
        for (uint32_t i = 0; i < kShaders; ++i)
            shaders.push_back(NewByClass<XShader>());
        for (uint32_t g = 0; g * kShapesPerGroup < nShapes; ++g)
        {
            XGroup* pGroup = NewByClass<XGroup>();
            XTransform* pTransform = NewByClass<XTransform>();
            pTransform->SetTranslate(static_cast<float>(g % 100), 0.0f, -static_cast<float>(g / 100));
            pGroup->SetCore(pTransform);
            pTransform->Release();
            XTriangleSet* pGeometry = NewByClass<XTriangleSet>();
            for (uint32_t s = 0; s < kShapesPerGroup; ++s)
            {
                const uint32_t i = g * kShapesPerGroup + s;
                XShape* pShape = NewByClass<XShape>();
                pShape->m_Bounds = {static_cast<float>(s), 0.0f, -static_cast<float>(i % 97), 1.0f};
                pShape->m_uFlags = (i % 4 == 0) ? (kGeomClassTransparent << 1) : 0;
                pShape->m_pShader.Set(shaders[(i * 7) % kShaders]);
                pShape->m_pGeometry.Set(pGeometry);
                pGroup->AddChild(pShape);
                pShape->Release();
            }
            pGeometry->Release();
            pRoot->AddChild(pGroup);
            pGroup->Release();
        }
    }
    ~Scene()
    {
        pRoot->Release();
        for (XShader* p : shaders)
            p->Release();
    }
};

struct Renderer
{
    XCullSortAction* pCull = nullptr;
    BenchDrawAction* pDraw = nullptr;
    IXCamera* pCamera = nullptr;
    BenchRenderContext context;

    Renderer()
    {
        QorClass::Initialise(&BenchDrawAction::c_class);
        XActionClass::InitialiseActionSystem();
        pCull = static_cast<XCullSortAction*>(
            static_cast<IXCullSortAction*>(XCullSortAction::c_class.CreateInstance()));
        pCull->AddRef();
        pDraw = static_cast<BenchDrawAction*>(static_cast<IXDrawAction*>(BenchDrawAction::c_class.CreateInstance()));
        pDraw->AddRef();
        pDraw->SetRenderContext(&context);
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&pCamera));
    }
    ~Renderer()
    {
        pCull->Release();
        pDraw->Release();
        pCamera->Release();
    }
    // One frame: opaque bin by state, blended bin back to front.
    XDisplayList* CullAndSort(XGroup* pRoot)
    {
        pCull->ResetBins();
        pCull->SetBinSortMode(0, kBinSortStateKey);
        pCull->SetBinSortMode(1, kBinSortBackToFront);
        pCull->SetBinCamera(0, pCamera);
        pCull->SetBinCamera(1, pCamera);
        pCull->Apply(pRoot);
        return pCull->SortAndBuild();
    }
};

void BM_CullSortAndDraw(benchmark::State& state)
{
    StartCullSortEngine();
    Scene scene(static_cast<uint32_t>(state.range(0)));
    Renderer renderer;
    // Warm up: the pools, the arena, the bins and the display list grow.
    for (int i = 0; i < 2; ++i)
        renderer.pDraw->Apply(renderer.CullAndSort(scene.pRoot));
    const uint64_t nBefore = g_nAllocations.load();
    uint64_t nFrames = 0;
    for (auto _ : state)
    {
        XDisplayList* pList = renderer.CullAndSort(scene.pRoot);
        renderer.pDraw->Apply(pList);
        benchmark::DoNotOptimize(pList);
        ++nFrames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(g_nAllocations.load() - nBefore) / static_cast<double>(nFrames ? nFrames : 1);
    state.SetItemsProcessed(static_cast<int64_t>(nFrames) * state.range(0));
}
BENCHMARK(BM_CullSortAndDraw)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The same entries sorted as the two bins are, plus one walk of the tree.
uint32_t CountShapes(XInteriorNode* pNode)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < pNode->GetChildCount(); ++i)
    {
        XNode* pChild = pNode->GetChild(i);
        if (XInteriorNode* pInterior = QorCast<XInteriorNode>(pChild))
            n += CountShapes(pInterior);
        else
            n += pChild != nullptr;
    }
    return n;
}

void BM_StdSortAndTreeWalk(benchmark::State& state)
{
    StartCullSortEngine();
    Scene scene(static_cast<uint32_t>(state.range(0)));
    Renderer renderer;
    renderer.CullAndSort(scene.pRoot);
    // The entries as the traversal filed them (the display list was built
    // from sorted bins; distances are set).
    const std::vector<XCullSortEntry*> opaque(renderer.pCull->GetBinEntries(0).rbegin(),
                                              renderer.pCull->GetBinEntries(0).rend());
    const std::vector<XCullSortEntry*> blended(renderer.pCull->GetBinEntries(1).rbegin(),
                                               renderer.pCull->GetBinEntries(1).rend());
    std::vector<XCullSortEntry*> work0(opaque.size()), work1(blended.size());
    const uint64_t nBefore = g_nAllocations.load();
    uint64_t nFrames = 0;
    for (auto _ : state)
    {
        std::copy(opaque.begin(), opaque.end(), work0.begin());
        std::copy(blended.begin(), blended.end(), work1.begin());
        std::sort(work0.begin(), work0.end(),
                  [](const XCullSortEntry* a, const XCullSortEntry* b) { return a->uStateKey < b->uStateKey; });
        std::sort(work1.begin(), work1.end(),
                  [](const XCullSortEntry* a, const XCullSortEntry* b) { return a->fDistance > b->fDistance; });
        benchmark::DoNotOptimize(CountShapes(scene.pRoot));
        benchmark::DoNotOptimize(work0.data());
        benchmark::DoNotOptimize(work1.data());
        ++nFrames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(g_nAllocations.load() - nBefore) / static_cast<double>(nFrames ? nFrames : 1);
    state.SetItemsProcessed(static_cast<int64_t>(nFrames) * state.range(0));
}
BENCHMARK(BM_StdSortAndTreeWalk)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
} // namespace
