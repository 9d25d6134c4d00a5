// Feeds arbitrary bytes to the binary archive reader with the test container
// classes registered, so that archives can name real classes and fields.
// A load either fails cleanly or gives a graph that is released again;
// AddressSanitizer reports any bad access. LeakSanitizer cannot see objects
// left alive (the class instance lists keep them reachable), so the live
// instances are counted around every load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/TestContainers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static TestClassRegistration s_Registration;
    std::vector<uint8_t> bytes(pData, pData + nSize);
    const uint32_t nBefore = LiveTestObjects();
    IXSerializable* pRoot = nullptr;
    if (XSUCCEEDED(LoadGraph(bytes, &pRoot)))
        ReleaseGraph(pRoot);
    if (LiveTestObjects() != nBefore)
    {
        std::fprintf(stderr, "a load left %u objects alive\n", LiveTestObjects() - nBefore);
        std::abort();
    }
    return 0;
}
