// Feeds arbitrary bytes to the zip reader as an archive: an archive that
// opens is listed and every entry it lists is read to its end. Damage must
// give a clean failure; AddressSanitizer reports any read outside the data.
#include <cstddef>
#include <cstdint>

#include "xbase/QorClassManager.h"
#include "xbase/XMemStorage.h"
#include "xzip/XZip.h"
#include "xzip/XZipUnit.h"

#include "ReadEveryEntry.h"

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
        ReadEveryEntry(pArchive);
        pArchive->Release();
    }
    pStream->Release();
    return 0;
}
