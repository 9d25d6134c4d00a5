/*
 * Implements byte streams over memory and a byte ring. The two memory streams keep a position and
 * a data size over one block: reads clip to the data size, a write past the end either grows the
 * block or is cut short, and seeks beyond the data are refused. The counting stream moves the same
 * two numbers but touches no bytes. The ring holds unread bytes between a read and a write pointer
 * in one allocation; Read is built from GetReadRegions, which finds the bytes, and Skip, which
 * consumes them.
 */
#include "xbase/XMemStorage.h"

#include <cstdlib>
#include <new>

#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XUnit.h"

QOR_IMPLEMENT_CLASS(XFakeStream, XFakeStream, &CLSID_XFakeStream, &g_XBaseUnit)
QOR_IMPLEMENT_CLASS(XCircularBuffer, XCircularBuffer, &CLSID_XCircularBuffer, &g_XBaseUnit)

namespace
{
constexpr uint32_t kGrowStep = 16384;
constexpr uint32_t kRingDefaultCapacity = 8192;

// The target of a seek from origin 0, 1 or 2 (the base for 2 given), with
// 32-bit wrap-around; false for an unknown origin.
bool SeekTarget(uint32_t nOffset, uint32_t nOrigin, uint32_t nPosition, uint32_t nEnd, uint32_t& nTarget)
{
    // The wrap-around lets an unsigned offset act as a negative one: from position 10, offset
    // 0xFFFFFFFC gives 6. Range checks are left to the caller.
    switch (nOrigin)
    {
    case kSeekSet: nTarget = nOffset; return true;
    case kSeekCurrent: nTarget = nPosition + nOffset; return true;
    case kSeekEnd: nTarget = nEnd + nOffset; return true;
    default: return false;
    }
}

// The bytes a read of nCount at nPosition takes from nDataSize bytes.
uint32_t Readable(uint32_t nPosition, uint32_t nDataSize, uint32_t nCount)
{
    // A cut can leave the position beyond the data, so the test keeps the subtraction from
    // wrapping to a huge count.
    uint32_t n = nPosition < nDataSize ? nDataSize - nPosition : 0;
    return n < nCount ? n : nCount;
}

// Stat and GetBuffer of the two streams over one block of memory.
HRESULT StatMemory(XStreamStats* pStats, uint32_t nDataSize)
{
    QOR_ASSERT(((pStats) != 0) && QorIsValidAddress((pStats), sizeof(XStreamStats), false));
    if (!pStats)
        return E_POINTER;
    QorFillStreamStats(pStats, nDataSize, nullptr);
    return S_OK;
}

// Reports the capacity, not the data size; Stat gives the latter. The pointer is the stream's own
// memory, so for a growable stream it holds only until the next growth or SetData, and it is null
// before the first allocation.
HRESULT DescribeMemory(XStreamBuffer* pBuffer, uint8_t* pMemory, uint32_t nCapacity)
{
    if (!pBuffer)
        return E_POINTER;
    pBuffer->pBuffer = pMemory;
    pBuffer->nCapacity = nCapacity;
    return S_OK;
}
} // namespace

// ---------------------------------------------------------------------------
// XMemoryStream

XMemoryStream* XMemoryStream::CreateInstance(bool bAllocOnce)
{
    XMemoryStream* p = new XMemoryStream;
    p->m_bAllocOnce = bAllocOnce;
    return p;
}

XMemoryStream* XMemoryStream::CreateFromData(const void* pSource, uint32_t n)
{
    XMemoryStream* p = CreateInstance(false);
    p->SetData(pSource, n);
    return p;
}

XMemoryStream::XMemoryStream() = default;

XMemoryStream::~XMemoryStream()
{
    std::free(m_pBuffer);
}

// The old buffer is freed before the copy, so pSource must not point into this stream's own
// buffer. Dropping it first also makes the new buffer's capacity depend on n alone.
HRESULT XMemoryStream::SetData(const void* pSource, uint32_t n)
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nBufferSize = 0;
    m_nDataSize = 0;
    m_nPosition = 0;
    if (!pSource)
        return S_OK;
    HRESULT hr = SetSize(n);
    if (XFAILED(hr))
        return hr;
    if (n)
        QorMemcpy(m_pBuffer, pSource, n);
    return S_OK;
}

HRESULT XMemoryStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    // Reading at or past the end succeeds with a count of 0, so callers detect the end by the
    // count, not by the result.
    uint32_t n = Readable(m_nPosition, m_nDataSize, nCount);
    if (n)
    {
        QorMemcpy(pBuffer, m_pBuffer + m_nPosition, n);
        m_nPosition += n;
    }
    QorStoreCount(pnRead, n);
    return S_OK;
}

HRESULT XMemoryStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    QorStoreCount(pnWritten, 0);
    if (nCount == 0)
        return S_OK;
    // Refuses a write whose end would not fit 32 bits; past this check the sums below cannot wrap.
    if (nCount > UINT32_MAX - m_nPosition)
        return E_OUTOFMEMORY;
    if (m_nPosition + nCount > m_nDataSize)
    {
        // Bytes between the old data end and the position (after a cut) are
        // zeroed, so a write never exposes stale memory.
        uint32_t nOldSize = m_nDataSize;
        // SetSize overwrites m_nDataSize, hence the copy taken before it. Example: with position
        // 10 and data cut to 4, writing 2 bytes makes the size 12, zeroes bytes 4 to 9 and stores
        // at 10 and 11.
        HRESULT hr = SetSize(m_nPosition + nCount);
        if (XFAILED(hr))
            return hr;
        if (m_nPosition > nOldSize)
            QorMemset(m_pBuffer + nOldSize, 0, m_nPosition - nOldSize);
    }
    QOR_ASSERT(m_pBuffer);
    QorMemcpy(m_pBuffer + m_nPosition, pBuffer, nCount);
    m_nPosition += nCount;
    QorStoreCount(pnWritten, nCount);
    return S_OK;
}

HRESULT XMemoryStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    // The old position is stored even when the seek then fails.
    QorStoreCount(pnOldPosition, m_nPosition);
    uint32_t nTarget;
    if (!SeekTarget(nOffset, nOrigin, m_nPosition, m_nDataSize, nTarget))
        return XE_STREAM_BAD_ORIGIN;
    // The end itself is a valid target, which is where appending starts.
    if (nTarget > m_nDataSize)
        return XE_STREAM_BAD_SEEK;
    m_nPosition = nTarget;
    return S_OK;
}

HRESULT XMemoryStream::SetSize(uint32_t nSize)
{
    // A size that reaches the capacity grows it, so a full buffer always has
    // at least one spare byte beyond the data.
    if (nSize > 0 && nSize >= m_nBufferSize)
    {
        // The smallest multiple of 16 KB above the size; a size whose step
        // would not fit 32 bits is refused rather than wrapped to a tiny
        // buffer.
        if (nSize >= UINT32_MAX - (kGrowStep - 1))
            return E_OUTOFMEMORY;
        // Size 16383 gives 16384, while size 16384 already gives 32768, which keeps the spare
        // byte.
        uint32_t nCapacity = (nSize + kGrowStep) & ~(kGrowStep - 1);
        uint8_t* pNew;
        // Both branches yield the same memory, as realloc of a null pointer acts like malloc; the
        // flag only adds the assertion that no buffer exists yet.
        if (m_bAllocOnce)
        {
            QOR_ASSERT(m_pBuffer == 0);
            // A second growth reallocates anyway, keeping the data: the
            // alternative is to lose the write.
            pNew = static_cast<uint8_t*>(m_pBuffer ? std::realloc(m_pBuffer, nCapacity) : std::malloc(nCapacity));
        }
        else
        {
            pNew = static_cast<uint8_t*>(std::realloc(m_pBuffer, nCapacity));
        }
        // A failed realloc leaves the old block valid, and no member has changed yet, so the
        // stream keeps its data and size.
        if (!pNew)
            return E_OUTOFMEMORY;
        m_pBuffer = pNew;
        m_nBufferSize = nCapacity;
    }
    // The position is left alone, so after a cut it may lie beyond the data; Read and Write both
    // allow for that.
    m_nDataSize = nSize;
    return S_OK;
}

HRESULT XMemoryStream::Stat(XStreamStats* pStats)
{
    return StatMemory(pStats, m_nDataSize);
}

HRESULT XMemoryStream::GetBuffer(XStreamBuffer* pBuffer)
{
    return DescribeMemory(pBuffer, m_pBuffer, m_nBufferSize);
}

// ---------------------------------------------------------------------------
// XStaticStream

XStaticStream* XStaticStream::CreateInstance(void* pBuffer, uint32_t n)
{
    XStaticStream* p = new XStaticStream;
    p->SetBuffer(pBuffer, n);
    return p;
}

// The memory is borrowed: it is never freed here and must outlive its use by the stream. All n
// bytes count as data from the start, so they can be read before anything is written.
void XStaticStream::SetBuffer(void* pBuffer, uint32_t n)
{
    m_pBuffer = static_cast<uint8_t*>(pBuffer);
    m_nBufferSize = n;
    m_nDataSize = n;
    m_nPosition = 0;
}

HRESULT XStaticStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    uint32_t n = Readable(m_nPosition, m_nDataSize, nCount);
    if (n)
    {
        QOR_ASSERT(m_pBuffer);
        // memmove, because the caller can reach the underlying memory and may pass a range that
        // overlaps it.
        QorMemmove(pBuffer, m_pBuffer + m_nPosition, n);
        m_nPosition += n;
    }
    QorStoreCount(pnRead, n);
    return S_OK;
}

HRESULT XStaticStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    // With size 10 and position 8, a write of 5 has room for 2: two bytes are stored, the count is
    // 2 and the result is E_FAIL.
    uint32_t nRoom = m_nPosition < m_nDataSize ? m_nDataSize - m_nPosition : 0;
    uint32_t n = nCount;
    if (n > nRoom)
    {
        SetSize(m_nPosition + nCount); // reports that the stream cannot grow
        n = nRoom;
    }
    if (n)
    {
        QOR_ASSERT(m_pBuffer);
        QorMemmove(m_pBuffer + m_nPosition, pBuffer, n);
        m_nPosition += n;
    }
    QorStoreCount(pnWritten, n);
    return n == nCount ? S_OK : E_FAIL;
}

HRESULT XStaticStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, m_nPosition);
    uint32_t nTarget;
    // An offset larger than the data wraps to a value above m_nDataSize, so the range check below
    // rejects it.
    if (nOrigin == kSeekEnd)
        nTarget = m_nDataSize - nOffset;
    else if (!SeekTarget(nOffset, nOrigin, m_nPosition, m_nDataSize, nTarget))
        return XE_STREAM_BAD_ORIGIN;
    if (nTarget > m_nDataSize)
        return XE_STREAM_BAD_SEEK;
    m_nPosition = nTarget;
    return S_OK;
}

HRESULT XStaticStream::SetSize(uint32_t nSize)
{
    QOR_ASSERT(false && "Cannot resize static streams");
    return S_OK;
}

HRESULT XStaticStream::Stat(XStreamStats* pStats)
{
    return StatMemory(pStats, m_nDataSize);
}

HRESULT XStaticStream::GetBuffer(XStreamBuffer* pBuffer)
{
    return DescribeMemory(pBuffer, m_pBuffer, m_nBufferSize);
}

// ---------------------------------------------------------------------------
// XFakeStream

HRESULT XFakeStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    QorStoreCount(pnRead, 0);
    return E_NOTIMPL;
}

HRESULT XFakeStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    // The size is a high-water mark, so rewriting earlier bytes is not counted twice: write 100,
    // seek to 0, write 4, and the size stays 100 with position 4. The source bytes are never
    // looked at.
    m_nPosition += nCount;
    if (m_nPosition > m_nSize)
        m_nSize = m_nPosition;
    QorStoreCount(pnWritten, nCount);
    return S_OK;
}

HRESULT XFakeStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, m_nPosition);
    uint32_t nTarget;
    if (!SeekTarget(nOffset, nOrigin, m_nPosition, m_nSize, nTarget))
        return XE_STREAM_BAD_ORIGIN;
    // No upper limit here: a target past the end is accepted and the size follows only at the next
    // write.
    m_nPosition = nTarget;
    return S_OK;
}

HRESULT XFakeStream::SetSize(uint32_t nSize)
{
    m_nSize = nSize;
    return S_OK;
}

HRESULT XFakeStream::Stat(XStreamStats* pStats)
{
    if (!pStats)
        return E_POINTER;
    QorFillStreamStats(pStats, m_nSize, "fake");
    return S_OK;
}

// ---------------------------------------------------------------------------
// XCircularBuffer

XCircularBuffer::XCircularBuffer()
{
    SetCapacity(kRingDefaultCapacity, nullptr);
}

XCircularBuffer::~XCircularBuffer()
{
    delete[] m_pData;
}

// Any successful call empties the ring, even when the capacity is unchanged and the memory is
// reused.
HRESULT XCircularBuffer::SetCapacity(uint32_t nCapacity, uint32_t* pnOldCapacity)
{
    QorStoreCount(pnOldCapacity, m_nAllocated ? m_nAllocated - 1 : 0);
    // One extra byte is allocated below, and this capacity plus one would wrap to 0.
    if (nCapacity == UINT32_MAX)
        return E_OUTOFMEMORY;
    if (nCapacity + 1 != m_nAllocated)
    {
        // Allocated before the old block is released, so a failure leaves the ring with its
        // previous memory.
        uint8_t* pNew = new (std::nothrow) uint8_t[nCapacity + 1];
        if (!pNew)
        {
            m_pRead = m_pWrite = m_pData; // emptied, old size kept
            return E_OUTOFMEMORY;
        }
        delete[] m_pData;
        m_pData = pNew;
        m_nAllocated = nCapacity + 1;
    }
    m_pRead = m_pWrite = m_pData;
    return S_OK;
}

// Equal pointers mean empty. When the write pointer has wrapped behind the read pointer, the gap
// between them is the unused part: 8 allocated, read at 6, write at 2 gives 4 used.
uint32_t XCircularBuffer::GetUsed()
{
    if (m_pWrite >= m_pRead)
        return static_cast<uint32_t>(m_pWrite - m_pRead);
    return m_nAllocated - static_cast<uint32_t>(m_pRead - m_pWrite);
}

uint32_t XCircularBuffer::GetFree()
{
    // One byte stays unused, since filling it would make the pointers equal and a full ring look
    // empty.
    return m_nAllocated - GetUsed() - 1;
}

// Stores what fits and returns E_OUTOFMEMORY if that is less than asked, so the caller resumes
// from the stored count.
HRESULT XCircularBuffer::Write(const void* pData, uint32_t nCount, uint32_t* pnWritten)
{
    uint32_t w = GetFree();
    if (w > nCount)
        w = nCount;
    QorStoreCount(pnWritten, w);
    const uint8_t* pSrc = static_cast<const uint8_t*>(pData);
    uint8_t* pEnd = m_pData + m_nAllocated;
    uint32_t nToEnd = static_cast<uint32_t>(pEnd - m_pWrite);
    if (w < nToEnd)
    {
        QorMemcpy(m_pWrite, pSrc, w);
        m_pWrite += w;
    }
    else
    {
        // Reaching the end exactly wraps the write pointer to the start.
        QorMemcpy(m_pWrite, pSrc, nToEnd);
        // With 8 allocated, read at 4 and write at 6, 5 bytes fit: 2 go to the end, 3 to the
        // start, and the write pointer lands on 3, just short of the read pointer.
        QorMemcpy(m_pData, pSrc + nToEnd, w - nToEnd);
        m_pWrite = m_pData + (w - nToEnd);
    }
    return w < nCount ? E_OUTOFMEMORY : S_OK;
}

// Exposes the unread bytes in place, oldest first, without consuming them; Skip does that
// afterwards. The pointers refer to the ring's own memory and do not survive a reallocation by
// SetCapacity.
HRESULT XCircularBuffer::GetReadRegions(void** ppFirst, uint32_t* pnFirst, void** ppSecond, uint32_t* pnSecond)
{
    uint32_t nUsed = GetUsed();
    void* pFirst = nullptr;
    void* pSecond = nullptr;
    uint32_t nFirst = 0, nSecond = 0;
    if (nUsed)
    {
        uint32_t nToEnd = static_cast<uint32_t>(m_pData + m_nAllocated - m_pRead);
        pFirst = m_pRead;
        // If the data stops exactly at the end of the block, the second pointer is set but its
        // length is 0, so go by the lengths.
        if (nUsed >= nToEnd)
        {
            nFirst = nToEnd;
            pSecond = m_pData;
            nSecond = nUsed - nToEnd;
        }
        else
        {
            nFirst = nUsed;
        }
    }
    if (ppFirst) *ppFirst = pFirst;
    if (pnFirst) *pnFirst = nFirst;
    if (ppSecond) *ppSecond = pSecond;
    if (pnSecond) *pnSecond = nSecond;
    return S_OK;
}

HRESULT XCircularBuffer::Skip(uint32_t nCount, uint32_t* pnSkipped)
{
    uint32_t s = GetUsed();
    if (s > nCount)
        s = nCount;
    QorStoreCount(pnSkipped, s);
    // Both terms are below the allocated size, so one subtraction is enough to wrap: offset 6 plus
    // 3 in 8 bytes gives 1.
    uint32_t nOffset = static_cast<uint32_t>(m_pRead - m_pData) + s;
    if (nOffset >= m_nAllocated)
        nOffset -= m_nAllocated;
    m_pRead = m_pData + nOffset;
    return s < nCount ? S_FALSE : S_OK;
}

// Without bConsume this is a peek, and the next call returns the same bytes. A short read still
// delivers what there is and returns S_FALSE.
HRESULT XCircularBuffer::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead, bool bConsume)
{
    void* pFirst;
    void* pSecond;
    uint32_t nFirst, nSecond;
    GetReadRegions(&pFirst, &nFirst, &pSecond, &nSecond);
    uint32_t r = nFirst + nSecond;
    if (r > nCount)
        r = nCount;
    QorStoreCount(pnRead, r);
    uint32_t nFromFirst = r < nFirst ? r : nFirst;
    uint8_t* pDest = static_cast<uint8_t*>(pBuffer);
    if (nFromFirst)
        QorMemcpy(pDest, pFirst, nFromFirst);
    if (r > nFromFirst)
        QorMemcpy(pDest + nFromFirst, pSecond, r - nFromFirst);
    if (bConsume)
        Skip(r, nullptr);
    return r < nCount ? S_FALSE : S_OK;
}
