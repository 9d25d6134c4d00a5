// Feeds arbitrary bytes (after the byte-order mark) to the binary reader of
// the match spec. A refused read must leave the match spec as
// it was; an accepted one holds no count above its capacity and writes a
// form that reads back to itself in both byte orders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MatchSpecFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    MatchSpec::ResetForTests();
    const std::string before = MatchSpecFuzz::Form(false);
    if (XFAILED(MatchSpecFuzz::Read(pData, nSize)))
    {
        if (MatchSpecFuzz::Form(false) != before)
            std::abort();
        return 0;
    }
    MatchSpecFuzz::CheckRoundTrip();
    return 0;
}
