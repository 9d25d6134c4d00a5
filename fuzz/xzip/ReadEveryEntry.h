// For fuzz programs whose reader hands back an archive: lists it and reads
// every entry it lists to its end, so that a listing that promises more than
// the bytes hold is caught by AddressSanitizer.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"

inline void ReadEveryEntry(IXStorage* pArchive)
{
    IXStorageEnum* pEnum = nullptr;
    if (XFAILED(pArchive->EnumElements(&pEnum)) || !pEnum)
        return;
    XStreamStats stats = {};
    uint32_t nFetched = 0;
    // Inflated sizes are not bounded by the input: stop reading well past
    // anything a fuzz input could mean.
    uint32_t nTotal = 0;
    // Entries are bounded by the input's size: each needs a header.
    while (XSUCCEEDED(pEnum->Next(&stats, 1, &nFetched)) && nFetched == 1 && stats.pszName)
    {
        IXStream* pEntry = nullptr;
        if (XSUCCEEDED(pArchive->OpenStream(stats.pszName, kStreamOpenRead, &pEntry)) && pEntry)
        {
            uint8_t aBuffer[4096];
            uint32_t nRead = 0;
            while (XSUCCEEDED(pEntry->Read(aBuffer, sizeof(aBuffer), &nRead)) && nRead && nTotal < (64u << 20))
                nTotal += nRead;
            pEntry->Release();
        }
    }
    pEnum->Release();
}
