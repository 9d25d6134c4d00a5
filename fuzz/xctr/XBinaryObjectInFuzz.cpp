// Feeds arbitrary bytes to the binary archive reader with the test container
// classes, every scene-graph class and the animation classes registered, so
// that archives can name real classes and fields. A load either fails cleanly or gives a graph that
// is released again; a loaded payload (geometry, vertex and index sets,
// images, culling trees, visibility data, string tables, skeletons) is
// checked the way its consumers check it and, when it passes, walked. A
// graph set at the root is read back item by item and searched by type and
// name; a clip library has its curves evaluated, a paper-clip library
// that passes its check is played, and a particle effect is started and
// stepped.
// AddressSanitizer reports any bad access. LeakSanitizer cannot see objects
// left alive (the class instance lists keep them reachable), so the live
// instances are counted around every load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "anim/XAnimClipLibrary.h"
#include "anim/XPaperClipInstance.h"
#include "anim/XSAnimUnit.h"
#include "particles/XPfxEmitterGeom.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Core.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Image.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_Validate.h"

namespace
{
uint32_t g_uSink = 0;

// Live instances of the test classes, of every scene-graph container
// class, of graph sets and of every animation and particle class.
uint32_t LiveObjects()
{
    uint32_t n = LiveTestObjects() + XGraphSet::c_class.GetInstanceCount();
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if ((p->pUnit == &g_XSUnit && p->pClass->IsKindOf(&XContainer::c_class)) || p->pUnit == &g_XSAnimUnit ||
            p->pUnit == &g_XPfxUnit)
            n += p->pClass->GetInstanceCount();
    return n;
}

// Every curve of a loaded clip library at a few times around its keys.
void ExerciseLibrary(XAnimClipLibrary* pLibrary)
{
    for (uint32_t c = 0; c < pLibrary->GetClipCount(); ++c)
        for (XAnimCurve& curve : *pLibrary->GetClipCurves(c))
            for (float t : {-7.5f, -0.25f, 0.0f, 0.5f, 1.0f, 3.75f, 1.0e6f})
                g_uSink += EvaluateCurve(&curve, t) > 0.0f ? 1u : 0u;
}

// A paper-clip library that passes its check is played for a few frames.
void ExercisePaperClips(XPaperClipLibrary* pLibrary)
{
    if (!XPaperClipInstance::CheckLibrary(pLibrary))
        return;
    XGroup* pGraph = QorCreateInstance<XGroup>();
    XPaperClipInstance* pPlayer = QorCreateInstance<XPaperClipInstance>();
    pGraph->AddRef();
    pPlayer->AddRef();
    if (XSUCCEEDED(pPlayer->Initialise(pLibrary, pGraph)))
        for (uint32_t c = 0; c < pLibrary->GetClipCount(); ++c)
        {
            pPlayer->Play(static_cast<int32_t>(c), true);
            pPlayer->SetPlayTime(0.0f);
            for (float t : {0.0f, 0.5f, 1.0f, 7.0f})
                pPlayer->Update(t);
        }
    pPlayer->Release();
    pGraph->Release();
}

// The most particle slots an emitter of a fuzzed effect keeps here. The
// game's own effects use at most 64; the reader lets an archive ask for up
// to kPfxMaxArchivedPoolSize, and a mutated effect that fills a pool that
// large (and a spawner's children with copies of it) steps tens of
// thousands of particles each update, which made every such input cost
// tens of milliseconds without reaching any code a small pool does not.
// Only pools the reader accepted are lowered; a value past
// kPfxMaxPoolSize, which builds no pool, is left for the emitter to refuse.
constexpr uint32_t kFuzzPoolSize = 256;

// Lowers the pools of an emitter and of the templates its children copy
// (a chain an archive may make long or circular, hence the depth bound).
template <class Spawner, class Emitter>
void HoldPool(Emitter* pEmitter, int nDepth)
{
    if (!pEmitter || nDepth > 8)
        return;
    if (pEmitter->m_uMaxParticles > kFuzzPoolSize && pEmitter->m_uMaxParticles <= kPfxMaxPoolSize)
        pEmitter->m_uMaxParticles = kFuzzPoolSize;
    if (auto* pSpawner = QorDynamicCast<Spawner>(pEmitter))
        HoldPool<Spawner>(QorDynamicCast<Emitter>(pSpawner->m_pEmittedEmissionType.Get()), nDepth + 1);
}

// The emitters an effect had when it was loaded. An effect retires an
// emitter marked "RemoveFromEffect" at its reset even when the archive
// made it, and a retired emitter on a cycle of the loaded graph is no
// longer reachable from the root when the graph's cycles are broken at
// release: they are broken from these too, so that the leak check below
// sees what the effect code leaks and not what the release could not reach.
std::vector<IXSerializable*> g_LoadedEmitters;

// A particle effect read from outside bytes, started and stepped.
template <class Spawner, class Effect, class Start>
void RunEffect(Effect* pEffect, Start start)
{
    for (uint32_t i = 0; i < pEffect->GetEmitterCount(); ++i)
        if (auto* e = pEffect->GetEmitter(i))
        {
            e->AddRef();
            g_LoadedEmitters.push_back(e);
        }
    for (uint32_t i = 0; i < pEffect->GetEmitterCount(); ++i)
        HoldPool<Spawner>(pEffect->GetEmitter(i), 0);
    pEffect->Reset();
    start(pEffect);
    for (float t : {0.0f, 0.05f, 0.1f, 0.3f, 0.35f})
        pEffect->Update(t);
    g_uSink += static_cast<uint32_t>(pEffect->CountParticles() + pEffect->GetDrawCount());
    pEffect->StopEmitters();
    pEffect->Update(0.4f);
    pEffect->Stop();
}

void WalkVertices(XVertexDataSet* pSet)
{
    float a[4];
    for (uint32_t i = 0, n = XsVertexCount(pSet); i < n; ++i)
        g_uSink += XsDecodeVertex(pSet, i, a);
}

// What a consumer does with a payload once its check has passed.
void Exercise(XContainer* p)
{
    if (auto* pGeometry = QorCast<XGeometry>(p))
    {
        g_uSink += static_cast<uint32_t>(XsTriangleCount(pGeometry));
        auto* pIndexed = QorCast<XIndexedGeoSet>(pGeometry);
        if (XsCheckGeometry(pGeometry) && pIndexed)
        {
            std::vector<uint32_t> indices;
            auto* pCoords = QorCast<XVertexDataSet>(pIndexed->m_pCoordSet.Get());
            if (pCoords && XsGetIndices(QorCast<XIndexArray>(pIndexed->m_pIndexSet.Get()), &indices))
            {
                float a[4];
                for (uint32_t i : indices)
                    g_uSink += XsDecodeVertex(pCoords, i, a);
            }
        }
    }
    if (auto* pSet = QorCast<XVertexDataSet>(p))
        WalkVertices(pSet);
    if (auto* pWeights = QorCast<XWeightSet>(p))
        XsCheckWeights(pWeights);
    if (auto* pImage = QorCast<XImage>(p))
        if (XsCheckImage(pImage))
            g_uSink += XImage::ComputeAlphaClass(pImage);
    if (auto* pTree = QorCast<XTreeCullNode>(p))
        if (XsCheckTreeCull(pTree, UINT64_MAX))
        {
            // Visit from the root, skipping subtrees through "NextOutside",
            // and read each visited node's visibility row.
            const uint16_t* pNext = pTree->m_NextOutside.Elements<uint16_t>();
            const uint8_t* pPvs = pTree->m_PVS.Elements<uint8_t>();
            const uint32_t n = pTree->GetNodeCount();
            for (uint32_t k = 0; k < n; k = (k & 1) ? pNext[k] : k + 1)
                g_uSink += pPvs[k * XTreeCullNode::PvsRowBytes(n)];
        }
    if (auto* pData = QorCast<XVisibilityData>(p))
        XsCheckVisibilityData(pData);
    if (auto* pTable = QorCast<XStringTable>(p))
        if (XsCheckStringTable(pTable))
        {
            std::u16string text;
            for (uint32_t i = 0; i < pTable->GetStringCount(); ++i)
                g_uSink += pTable->GetString(i, &text) ? static_cast<uint32_t>(text.size()) : 0;
        }
    if (auto* pSkeleton = QorCast<XSkeleton>(p))
        XsCheckSkeleton(pSkeleton);
    if (auto* pPaper = QorDynamicCast<XPaperClipLibrary>(p))
        ExercisePaperClips(pPaper);
    if (auto* pEffect = QorDynamicCast<XPfxEffect>(p))
        RunEffect<XPfxEmissionEmitter>(pEffect, [](XPfxEffect* e) { e->ApplyPosition(); });
    if (auto* pGeomEffect = QorDynamicCast<XPfxParticleEffect>(p))
        RunEffect<XPfxEmissionEmitterGeom>(pGeomEffect, [](XPfxParticleEffect* e) { e->ApplyTransform(); });
}

void ExerciseGraphSet(XGraphSet* pSet)
{
    for (uint32_t i = 0; i < pSet->GetGraphCount(); ++i)
    {
        GUID type{};
        XString name;
        IXSerializable* pGraph = nullptr;
        if (XFAILED(pSet->GetGraph(i, &type, &pGraph, &name)))
            continue;
        g_uSink += pSet->CountGraphsOfType(type) + name.GetLength();
        IXSerializable* pFound = nullptr;
        if (XSUCCEEDED(pSet->FindGraph(type, name, &pFound)) && pFound)
            pFound->Release();
        if (pGraph)
            pGraph->Release();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    QorStartEngineOnce();
    static TestClassRegistration s_Registration;
    std::vector<uint8_t> bytes(pData, pData + nSize);
    const uint32_t nBefore = LiveObjects();
    IXSerializable* pRoot = nullptr;
    if (XSUCCEEDED(LoadGraph(bytes, &pRoot)))
    {
        // Archives may also hold data that is not a container (graph sets,
        // clip libraries).
        if (pRoot && pRoot->GetClass()->IsKindOf(&XContainer::c_class))
            Exercise(static_cast<XContainer*>(pRoot));
        else if (pRoot && pRoot->GetClass() == &XGraphSet::c_class)
            ExerciseGraphSet(static_cast<XGraphSet*>(pRoot));
        else if (pRoot && pRoot->GetClass() == &XAnimClipLibrary::c_class)
            ExerciseLibrary(static_cast<XAnimClipLibrary*>(pRoot));
        std::vector<IXSerializable*> roots{pRoot};
        roots.insert(roots.end(), g_LoadedEmitters.begin(), g_LoadedEmitters.end());
        BreakReferences(roots);
        for (IXSerializable* p : g_LoadedEmitters)
            p->Release();
        g_LoadedEmitters.clear();
        if (pRoot)
            pRoot->Release();
    }
    if (LiveObjects() != nBefore)
    {
        std::fprintf(stderr, "a load left %u objects alive\n", LiveObjects() - nBefore);
        std::abort();
    }
    return 0;
}
