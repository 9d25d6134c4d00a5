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
            rEntries.assign(nCount, Entry{});
        for (uint32_t i = 0; in.Ok() && i < nCount; ++i)
        {
            uint8_t bPresent = 0, Kind = 0, nLength = 0;
            if (!in.U8(bPresent) || !bPresent)
                continue;
            if (in.U8(Kind) && in.U8(nLength) && (Kind >= kKindLimit || nLength == 0 || nLength > kMaxNameLength))
                in.Fail();
            Entry& e = rEntries[i];
            if (!in.Bytes(e.m_aName, nLength))
                break;
            e.m_bPresent = true;
            e.m_Kind = Kind;
            e.m_nLength = nLength;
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

HRESULT WriteBytes(StreamWriter& rWriter, uint32_t nCount, const std::vector<uint8_t>& rBytes)
{
    HRESULT hr = rWriter.SaveEndian32(&nCount);
    if (XSUCCEEDED(hr) && !rBytes.empty())
        hr = rWriter.WriteBytes(rBytes.data(), static_cast<uint32_t>(rBytes.size()));
    return hr;
}
} // namespace NameRecord
