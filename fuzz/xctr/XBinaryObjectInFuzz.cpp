// Feeds arbitrary bytes to the binary archive reader with the test container
// classes registered, so that archives can name real classes and fields.
// A load either fails cleanly or gives a graph that is released again;
// AddressSanitizer reports any bad access and LeakSanitizer any leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/TestContainers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static TestClassRegistration s_Registration;
    std::vector<uint8_t> bytes(pData, pData + nSize);
    IXSerializable* pRoot = nullptr;
    if (XSUCCEEDED(LoadGraph(bytes, &pRoot)))
        ReleaseGraph(pRoot);
    return 0;
}
