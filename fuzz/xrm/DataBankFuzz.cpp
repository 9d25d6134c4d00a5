// Feeds arbitrary bytes to the data bank loader: text that starts with '<'
// as an XML bank, anything else as a binary one, each loaded twice (the
// second load updates the values the first made) into a manager with the
// error-reporting resolvers. A load either fails cleanly or enters values;
// the manager is then emptied. AddressSanitizer reports any bad access;
// LeakSanitizer cannot see containers left alive (the class instance lists
// keep them reachable), so the live containers are counted around every
// input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XMemStorage.h"
#include "xrm/XDataResourceManager.h"

#include "XrmFuzzSupport.h"

namespace
{
XDataResourceManager* Manager()
{
    static XDataResourceManager* s_pManager = [] {
        QorStartEngineOnce();
        XDataResourceManager* p = QorGetSingleton<XDataResourceManager>();
        p->AddRef();
        p->Initialise();
        return p;
    }();
    return s_pManager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    XDataResourceManager* pManager = Manager();
    const uint32_t nBefore = XrmLiveContainers();
    const uint32_t uFormat = (nSize && pData[0] == '<') ? kDrmXmlBank : kDrmBinaryBank;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
        pStream->AddRef();
        pManager->ClearErrors();
        pManager->LoadBankStream(pStream, 1, uFormat | kDrmUpdateExisting);
        pStream->Release();
    }
    pManager->Verify();
    pManager->Shutdown();
    pManager->Initialise();
    if (XrmLiveContainers() != nBefore)
    {
        std::fprintf(stderr, "a load left %d containers alive\n", static_cast<int>(XrmLiveContainers() - nBefore));
        std::abort();
    }
    return 0;
}
