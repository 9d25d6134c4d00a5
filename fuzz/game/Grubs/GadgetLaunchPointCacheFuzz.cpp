// Reads a launch-point cache file from arbitrary bytes. A file that reads is
// written back byte for byte; one that does not leaves the cache as it was.
// Every look-up of a loaded table stays inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grubs/Grubs/GadgetLaunchPointCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize > GadgetLaunchPointCache::kMaxFileSize)
        return 0;
    GadgetLaunchPointCache cache;
    cache.SetMaxEquips(61);
    cache.FindOrAddClass(7);
    const std::vector<uint8_t> before = cache.Serialise();
    if (cache.LoadFromBytes(pData, static_cast<uint32_t>(uSize)) != S_OK)
    {
        if (cache.Serialise() != before)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> after = cache.Serialise();
    if (after.size() != uSize || !std::equal(after.begin(), after.end(), pData))
        std::abort();
    float afOffset[3], afDirection[3];
    for (uint32_t r = 0; r < cache.GetRowCount(); ++r)
        for (uint32_t e = 0; e < cache.GetMaxEquips(); ++e)
            for (float f : {-2.0f, -1.0f, 0.0f, 0.37f, 1.0f})
                cache.GetLaunchPoint(r, e, f, afOffset, afDirection);
    return 0;
}
