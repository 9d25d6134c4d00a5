// Feeds arbitrary bytes to the lip-sync table reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/XLipSync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<XLipSyncEntry> table;
    XParseLipSync(pData, static_cast<uint32_t>(nSize), &table);
    return 0;
}
