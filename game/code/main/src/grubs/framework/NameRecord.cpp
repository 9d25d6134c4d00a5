#include "grubs/framework/NameRecord.h"

#include "grubs/framework/BoundedValueReader.h"
#include "xbase/StreamReader.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

namespace NameRecord
{
namespace
{
// A letter outside IsNameLetter fails the read and is left in rBadLetter.
void ReadEntry(BoundedValueReader& rIn, Entry& e, int& rBadLetter)
{
    e.m_bPresent = false;
    e.m_Kind = e.m_nLength = 0;
    uint8_t bPresent = 0;
    if (!rIn.U8(bPresent) || !bPresent)
        return;
    uint8_t aHead[2] = {}; // kind, length
    if (rIn.Bytes(aHead, 2) && (aHead[0] >= kKindLimit || aHead[1] == 0 || aHead[1] > kMaxNameLength))
        rIn.Fail();
    if (!rIn.Bytes(e.m_aName, aHead[1]))
        return;
    const uint32_t nBad = FindBadLetter(e.m_aName, aHead[1]);
    if (nBad != aHead[1])
    {
        rBadLetter = static_cast<uint8_t>(e.m_aName[nBad]);
        rIn.Fail();
        return;
    }
    e.m_bPresent = true;
    e.m_Kind = aHead[0];
    e.m_nLength = aHead[1];
}
} // namespace

HRESULT Read(StreamReader& rReader, std::vector<Entry>& rEntries)
{
    HRESULT hr = S_OK;
    // The code whose name holds a letter outside IsNameLetter, and the letter.
    uint32_t nBadCode = 0;
    int nBadLetter = -1;
    {
        BoundedValueReader in(rReader);
        uint32_t nCount = 0;
        if (in.U32(nCount) && (nCount > kMaxCount || !in.CanHold(nCount, 1)))
            in.Fail();
        // Every entry is written below, so entries left from an earlier
        // record are reused as they stand rather than cleared first.
        if (in.Ok())
            rEntries.resize(nCount);
        uint32_t i = 0;
        while (in.Ok() && i < nCount)
        {
            // The entries that lie whole in the bytes at hand are parsed in
            // place (a record in memory is all at hand) ...
            const uint8_t* pAt = nullptr;
            const uint64_t nAt = in.Window(&pAt);
            uint64_t k = 0;
            for (; i < nCount && k < nAt; ++i)
            {
                Entry& e = rEntries[i];
                if (!pAt[k])
                {
                    e.m_bPresent = false;
                    e.m_Kind = e.m_nLength = 0;
                    ++k;
                    continue;
                }
                if (nAt - k < 3 || nAt - k - 3 < pAt[k + 2])
                    break;
                const uint8_t Kind = pAt[k + 1], nLength = pAt[k + 2];
                if (Kind >= kKindLimit || nLength == 0 || nLength > kMaxNameLength)
                {
                    in.Fail();
                    break;
                }
                const uint32_t nBad = FindBadLetter(pAt + k + 3, nLength);
                if (nBad != nLength)
                {
                    nBadLetter = pAt[k + 3 + nBad];
                    nBadCode = i;
                    in.Fail();
                    break;
                }
                e.m_bPresent = true;
                e.m_Kind = Kind;
                e.m_nLength = nLength;
                // A fixed-size copy is a few vector moves where one of the
                // name's length is a string instruction; the bytes past the
                // name are never looked at.
                if (nAt - k - 3 >= kMaxNameLength)
                    __builtin_memcpy(e.m_aName, pAt + k + 3, kMaxNameLength);
                else
                    __builtin_memcpy(e.m_aName, pAt + k + 3, nLength);
                k += 3u + nLength;
            }
            in.Skip(k);
            // ... and one that crosses the window's end is read piece by piece,
            // which brings the next bytes to hand.
            if (in.Ok() && i < nCount)
            {
                ReadEntry(in, rEntries[i], nBadLetter);
                if (nBadLetter >= 0)
                    nBadCode = i;
                ++i;
            }
        }
        hr = in.Result();
    }
    if (XFAILED(hr))
    {
        rEntries.clear();
        if (nBadLetter >= 0)
            QorPrintf("NameRecord::Read : *** FAILURE ***\n\t...the name of code %u holds the unprintable byte 0x%02x\n",
                      static_cast<unsigned>(nBadCode), static_cast<unsigned>(nBadLetter));
        else
            QorPrintf("NameRecord::Read : *** FAILURE ***\n\t...the name record does not read (0x%08x)\n", static_cast<unsigned>(hr));
    }
    return hr;
}

HRESULT WriteBytes(StreamWriter& rWriter, uint32_t nCount, const uint8_t* pBytes, size_t nBytes)
{
    HRESULT hr = rWriter.SaveEndian32(&nCount);
    if (XSUCCEEDED(hr) && nBytes)
        hr = rWriter.WriteBytes(pBytes, static_cast<uint32_t>(nBytes));
    return hr;
}
} // namespace NameRecord
