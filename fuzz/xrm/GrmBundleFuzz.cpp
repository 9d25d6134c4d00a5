// Feeds arbitrary bytes to the graphical resource manager as a bundle
// archive: a load either fails cleanly or enters descriptors (meshes,
// custom, null, sprite-set and bitmap resources, with their graph sets, scene graphs and
// animation data), of which one instance each is made and released before
// the bundle is unloaded again. AddressSanitizer reports any bad access;
// LeakSanitizer cannot see containers left alive (the class instance lists
// keep them reachable), so the live containers and descriptors are counted
// around every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"

#include "XrmFuzzSupport.h"

namespace
{
// A crafted bundle can hold reference cycles that its root reaches, and an
// instance's copy of its graph reproduces them; the manager lets go of its
// descriptors and instances, not of what they hold. The harness breaks
// every reference of those graphs first (descriptors keep theirs, which
// their unloading drops), as an owner of such content would, so that what
// stays alive afterwards is a real leak.
bool IsDescriptor(IXSerializable* p)
{
    return QorIsKindOf<XBaseResourceDescriptor>(p);
}

XGraphicalResourceManager* Manager()
{
    static XGraphicalResourceManager* s_pManager = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        XGraphicalResourceManager* p = QorGetSingleton<XGraphicalResourceManager>();
        p->AddRef();
        p->SetMaxInstances(kRDT_Mesh, 4);
        p->SetMaxInstances(kRDT_Custom, 4);
        p->SetMaxInstances(kRDT_Null, 4);
        p->SetMaxInstances(kRDT_Bitmap, 4);
        p->SetMaxInstances(kRDT_SpriteSet, 4);
        SceneScript* pScript = new SceneScript(640, 480);
        pScript->AddRef();
        pScript->Parse("Define Pass 'P' Using Canvas None { 'A' }\n");
        p->SetSceneScript(pScript);
        pScript->Release();
        return p;
    }();
    return s_pManager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    XGraphicalResourceManager* pManager = Manager();
    const uint32_t nBefore = XrmLiveContainers();
    if (XSUCCEEDED(pManager->LoadBundleFrom("Fuzz", pData, static_cast<uint32_t>(nSize))))
    {
        if (const BundleRecord* pRecord = pManager->FindBundle("Fuzz"))
            for (IXBaseResourceDescriptor* pDescriptor : pRecord->descriptors)
            {
                IXResourceInstance* pInstance = nullptr;
                if (XSUCCEEDED(pDescriptor->CreateInstance(&pInstance, "P:A", false)) && pInstance)
                {
                    if (pInstance->GetResourceType() == kRDT_Mesh)
                    {
                        XMeshInstance* pMesh = static_cast<XMeshInstance*>(pInstance);
                        int32_t nHandle = -1;
                        if (pMesh->GetAnimCount() > 0)
                            pMesh->PlayAnim(0, false, 1.0f, 0.0f, 0.0f, &nHandle);
                        pMesh->Update(0.1f);
                    }
                    // Bitmap instances are sprites of their descriptor's
                    // layer sets, which the unloading drops.
                    if (pInstance->GetResourceType() == kRDT_Bitmap)
                        static_cast<XBitmapInstance*>(pInstance)->SetPosition({1, 2, 3}, false);
                    else if (XGroup* pRoot = static_cast<XGraphBasedInstance*>(pInstance)->GetRootNode())
                        BreakReferences({pRoot}, &IsDescriptor);
                    pInstance->Release();
                }
            }
        if (const BundleRecord* pRecord = pManager->FindBundle("Fuzz"))
        {
            const std::vector<IXSerializable*> roots(pRecord->descriptors.begin(), pRecord->descriptors.end());
            BreakReferences(roots, &IsDescriptor);
        }
        pManager->UnloadBundle("Fuzz");
    }
    if (XrmLiveContainers() != nBefore || XMeshDescriptor::GetLiveCount() != 0)
    {
        std::fprintf(stderr, "a bundle left %u containers alive\n", XrmLiveContainers() - nBefore);
        for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
            if (p->pClass->IsKindOf(&XContainer::c_class) && p->pClass->GetInstanceCount() != 0)
                std::fprintf(stderr, "  %s: %u\n", p->pClass->GetClassName(), p->pClass->GetInstanceCount());
        std::abort();
    }
    return 0;
}
