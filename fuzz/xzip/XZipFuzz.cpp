// Feeds arbitrary bytes to the zip reader as an archive: an archive that
// opens is listed and every entry it lists is read to its end. Damage must
// give a clean failure; AddressSanitizer reports any read outside the data.
#include <cstddef>
#include <cstdint>

#include "xbase/QorClassManager.h"
#include "xbase/XMemStorage.h"
#include "xzip/XZip.h"
#include "xzip/XZipUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bRegistered = [] {
        RegisterXBaseClasses();
        RegisterXZipClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bRegistered;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    IXStorage* pArchive = nullptr;
    if (XSUCCEEDED(XZipManager::GetInstance()->OpenArchiveFromStream(pStream, &pArchive)) && pArchive)
    {
        IXStorageEnum* pEnum = nullptr;
        if (XSUCCEEDED(pArchive->EnumElements(&pEnum)) && pEnum)
        {
            XStreamStats stats = {};
            uint32_t nFetched = 0;
            // Inflated sizes are not bounded by the input: stop reading well
            // past anything a fuzz input could mean.
            uint32_t nTotal = 0;
            // Entries are bounded by the input's size: each needs a header.
            while (XSUCCEEDED(pEnum->Next(&stats, 1, &nFetched)) && nFetched == 1 && stats.pszName)
            {
                IXStream* pEntry = nullptr;
                if (XSUCCEEDED(pArchive->OpenStream(stats.pszName, kStreamOpenRead, &pEntry)) && pEntry)
                {
                    uint8_t aBuffer[4096];
                    uint32_t nRead = 0;
                    while (XSUCCEEDED(pEntry->Read(aBuffer, sizeof(aBuffer), &nRead)) && nRead &&
                           nTotal < (64u << 20))
                        nTotal += nRead;
                    pEntry->Release();
                }
            }
            pEnum->Release();
        }
        pArchive->Release();
    }
    pStream->Release();
    return 0;
}
