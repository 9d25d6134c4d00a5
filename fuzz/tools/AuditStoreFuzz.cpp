// Feeds arbitrary bytes to the audit process's stored-stream reader, as the
// file an earlier run left: it is read whole, refused, or read up to its
// damage, and every view it keeps fits a view and links forward only.
#include <cstddef>
#include <cstdint>

#include "../../tools/audit/AuditStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // Small views, so that inputs of a few kilobytes hold several.
    constexpr uint32_t kViewBytes = 4096;
    AuditStore::Store store;
    AuditStore::Parse(pData, static_cast<uint32_t>(nSize), kViewBytes, &store);
    for (const auto& [uAddr, rView] : store)
        if (rView.data.size() > kViewBytes - AuditStore::kHeader ||
            (rView.uLink != AuditStore::kNoAddr && rView.uLink <= uAddr))
            __builtin_trap();
    return 0;
}
