// Creating and releasing a mesh instance of meshes of 10, 100 and 1,000
// nodes (groups with transforms and a shape each, the shapes sharing one
// geometry and shader), against a full deep clone of the same graph: the
// instance copies only its transforms and shares the rest, so it should cost
// well under the clone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "XrmBenchSupport.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_Clone.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Shaders.h"

namespace
{
XGraphicalResourceManager* Manager()
{
    static XGraphicalResourceManager* s_pManager = [] {
        XGraphicalResourceManager* p = XrmBenchManager();
        p->SetMaxInstances(kRDT_Mesh, 8);
        return p;
    }();
    return s_pManager;
}

// A mesh of n groups in a chain of tens, each with a transform and a shape.
XMeshDescriptor* NewMesh(uint32_t nNodes)
{
    XGeoSet* pGeometry = QorCreateInstance<XTriangleSet>();
    XSimpleShader* pShader = QorCreateInstance<XSimpleShader>();
    XGroup* pRoot = QorCreateInstance<XGroup>();
    pRoot->SetCore(QorCreateInstance<XTransform>());
    XGroup* pParent = pRoot;
    for (uint32_t i = 1; i < nNodes; ++i)
    {
        XGroup* pGroup = QorCreateInstance<XGroup>();
        pGroup->SetCore(QorCreateInstance<XTransform>());
        XShape* pShape = QorCreateInstance<XShape>();
        pShape->m_pGeometry.Set(pGeometry);
        pShape->m_pShader.Set(pShader);
        pGroup->AddChild(pShape);
        pParent->AddChild(pGroup);
        if (i % 10 == 0)
            pParent = pGroup;
    }
    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    pMesh->AddRef();
    pMesh->SetResourceId(("Mesh" + std::to_string(nNodes)).c_str());
    pMesh->SetGraphSet(pSet);
    pSet->Release();
    pMesh->LoadFrom(pMesh);
    return pMesh;
}

void BM_MeshInstanceCreateRelease(benchmark::State& state)
{
    Manager();
    XMeshDescriptor* pMesh = NewMesh(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
    {
        IXResourceInstance* pInstance = nullptr;
        pMesh->CreateInstance(&pInstance, "P:A", false);
        benchmark::DoNotOptimize(pInstance);
        if (pInstance)
            pInstance->Release();
    }
    pMesh->Unload();
    pMesh->Release();
}

void BM_FullCloneReference(benchmark::State& state)
{
    Manager();
    XMeshDescriptor* pMesh = NewMesh(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
    {
        XCloneAction* pClone = XCloneAction::Create();
        pClone->SetCloneMode(kCloneDeep);
        pClone->Apply(pMesh->GetGraphRootNode());
        XContainer* pCopy = pClone->GetResult();
        pCopy->AddRef();
        pClone->Release();
        benchmark::DoNotOptimize(pCopy);
        pCopy->Release();
    }
    pMesh->Unload();
    pMesh->Release();
}
} // namespace

BENCHMARK(BM_MeshInstanceCreateRelease)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_FullCloneReference)->Arg(10)->Arg(100)->Arg(1000);
