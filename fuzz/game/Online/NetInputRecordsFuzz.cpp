// The "Input" page's records as a peer can shape them: the first byte
// chooses the device's action count, the rest are the records. A page is
// applied whole or not at all, and nothing is written outside the values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grubs/Online/NetGameRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1 || uSize > 1u << 16)
        return 0;
    const uint32_t uActions = pData[0];
    // Guard values after the actions catch any write past them.
    std::vector<float> values(uActions + 4, 0.5f);
    const std::vector<float> before = values;
    const NetGameRecords::Verdict verdict =
        NetGameRecords::Apply(pData + 1, static_cast<uint32_t>(uSize - 1), values.data(), uActions);
    for (size_t i = uActions; i < values.size(); ++i)
        if (std::memcmp(&values[i], &before[i], sizeof(float)) != 0)
            std::abort();
    if (verdict != NetGameRecords::Verdict::Applied && std::memcmp(values.data(), before.data(), uActions * 4) != 0)
        std::abort();
    if (NetGameRecords::Check(pData + 1, static_cast<uint32_t>(uSize - 1), uActions) != verdict)
        std::abort();
    return 0;
}
