#include "grubs/framework/NameRecord.h"

#include "grubs/framework/BoundedValueReader.h"
#include "xbase/StreamReader.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

namespace NameRecord
{
HRESULT Read(StreamReader& rReader, std::vector<Entry>& rEntries)
{
    rEntries.clear();
    HRESULT hr = S_OK;
    {
        BoundedValueReader in(rReader);
        uint32_t nCount = 0;
        if (in.U32(nCount) && (nCount > kMaxCount || !in.CanHold(nCount, 1)))
            in.Fail();
        if (in.Ok())
            rEntries.resize(nCount);
        for (uint32_t i = 0; in.Ok() && i < nCount; ++i)
        {
            uint8_t bPresent = 0, Kind = 0, nLength = 0;
            if (!in.U8(bPresent) || !bPresent)
                continue;
            char aName[256];
            if (in.U8(Kind) && in.U8(nLength) && (Kind >= kKindLimit || nLength == 0 || nLength > kMaxNameLength))
                in.Fail();
            if (!in.Bytes(aName, nLength))
                break;
            Entry& e = rEntries[i];
            e.m_bPresent = true;
            e.m_Kind = Kind;
            e.m_Name.assign(aName, nLength);
        }
        hr = in.Result();
    }
    if (XFAILED(hr))
    {
        rEntries.clear();
        QorPrintf("NameRecord::Read : *** FAILURE ***\n\t...the name record does not read (0x%08x)\n", static_cast<unsigned>(hr));
    }
    return hr;
}

HRESULT WriteCount(StreamWriter& rWriter, uint32_t nCount)
{
    return rWriter.SaveEndian32(&nCount);
}

HRESULT WriteEntry(StreamWriter& rWriter, bool bPresent, uint8_t Kind, const char* pName, uint32_t nLength)
{
    uint8_t aHead[3] = {static_cast<uint8_t>(bPresent ? 1 : 0), Kind, static_cast<uint8_t>(nLength)};
    HRESULT hr = rWriter.WriteBytes(aHead, bPresent ? 3 : 1);
    if (XSUCCEEDED(hr) && bPresent && nLength)
        hr = rWriter.WriteBytes(pName, nLength);
    return hr;
}
} // namespace NameRecord
