// Feeds arbitrary text to the XML archive reader with the test container
// classes resolvable by name, so that documents can name real classes and
// fields. A read either fails cleanly or gives a graph that is released
// again; AddressSanitizer reports any bad access. LeakSanitizer cannot see
// objects left alive (the class instance lists keep them reachable), so the
// live instances are counted around every load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xbase/XMemStorage.h"
#include "support/TestContainers.h"
#include "xml/XXmlObjectIn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static TestClassRegistration s_Registration;
    static bool s_bInitialised = [] {
        QorClass::Initialise(&TestLeaf::c_class);
        return true;
    }();
    (void)s_bInitialised;
    const uint32_t nBefore = LiveTestObjects();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    auto* pReader = static_cast<XXmlObjectIn*>(static_cast<IXObjectInputStream*>(XXmlObjectIn::QorCreate()));
    pReader->AddRef();
    pReader->SetStream(pStream);
    IXSerializable* pRoot = nullptr;
    HRESULT hr = pReader->ReadObject(&pRoot, nullptr);
    pReader->Release();
    pStream->Release();
    if (XSUCCEEDED(hr))
        ReleaseGraph(pRoot);
    if (LiveTestObjects() != nBefore)
    {
        std::fprintf(stderr, "a load left %u objects alive\n", LiveTestObjects() - nBefore);
        std::abort();
    }
    return 0;
}
