// Feeds arbitrary bytes to the binary archive reader with graph sets, the
// test container classes and every scene-graph class registered. A load
// either fails cleanly or gives a root that is released again; a graph set
// at the root is read back item by item and searched by type and name.
// AddressSanitizer reports any bad access; the live instances (graph sets,
// test objects and scene containers) are counted around every load, since
// LeakSanitizer cannot see objects the class instance lists keep reachable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/TestContainers.h"
#include "xbase/QorClassManager.h"
#include "xbase/Logging.h"
#include "xbase/XUnit.h"
#include "xs/XSUnit.h"
#include "xs/XS_GraphSet.h"

namespace
{
uint32_t g_uSink = 0;

uint32_t LiveObjects()
{
    uint32_t n = LiveTestObjects() + XGraphSet::c_class.GetInstanceCount();
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit == &g_XSUnit && p->pClass->IsKindOf(&XContainer::c_class))
            n += p->pClass->GetInstanceCount();
    return n;
}

void Exercise(XGraphSet* pSet)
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
    static const bool s_bStarted = [] {
        QorRegisterAllUnitClasses();
        QorEngineInit();
        QorClassManager::InitialiseAll();
        return true;
    }();
    static TestClassRegistration s_Registration;
    (void)s_bStarted;
    std::vector<uint8_t> bytes(pData, pData + nSize);
    const uint32_t nBefore = LiveObjects();
    IXSerializable* pRoot = nullptr;
    if (XSUCCEEDED(LoadGraph(bytes, &pRoot)))
    {
        if (pRoot && pRoot->GetClass() == &XGraphSet::c_class)
            Exercise(static_cast<XGraphSet*>(pRoot));
        ReleaseGraph(pRoot);
    }
    if (LiveObjects() != nBefore)
    {
        std::fprintf(stderr, "a load left %u objects alive\n", LiveObjects() - nBefore);
        std::abort();
    }
    return 0;
}
