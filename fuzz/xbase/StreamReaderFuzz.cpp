// Feeds arbitrary bytes to the typed stream reader: after the byte-order
// mark, a script taken from the input's first bytes chooses the sizes of
// the values and runs to read. Reads past the end must fail cleanly, and a
// failed reversed read must leave its destination as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    // The first byte says how many script bytes follow; the rest is the file.
    const size_t nScript = pData[0] % 32 < nSize - 1 ? pData[0] % 32 : nSize - 1;
    const uint8_t* pScript = pData + 1;
    const uint8_t* pFile = pScript + nScript;
    const uint32_t nFile = static_cast<uint32_t>(nSize - 1 - nScript);

    XMemoryStream* pStream = XMemoryStream::CreateFromData(pFile, nFile);
    pStream->AddRef();
    StreamReader reader;
    reader.Attach(pStream);
    static const uint32_t s_aSizes[] = {1, 2, 4, 8};
    for (size_t i = 0; i < nScript; ++i)
    {
        const uint8_t op = pScript[i];
        uint8_t aValue[64];
        std::memset(aValue, 0xA5, sizeof(aValue));
        if (op & 0x80)
        {
            // A raw run of up to 63 bytes.
            reader.ReadBytes(aValue, op & 0x3F);
            continue;
        }
        const uint32_t nValue = s_aSizes[op % 4];
        const HRESULT hr = reader.ReadValue(aValue, nValue);
        if (XFAILED(hr) && reader.IsSwapped())
            for (uint32_t b = 0; b < 8; ++b)
                if (aValue[b] != 0xA5)
                    std::abort();
    }
    reader.Close();
    pStream->Release();
    return 0;
}
