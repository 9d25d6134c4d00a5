/*
 * Serves one zip entry as a forward-only byte stream and lists an archive's entries through a
 * cursor. Init takes the entry's sizes, CRC and method and holds the archive and its file stream;
 * it has to succeed before Read is used. Read clips the request to the entry's size, hands it to
 * ReadDeflated for method 8 or to ReadStored otherwise, then updates the CRC and the position.
 * Errors in those steps go through Failed, which makes the stream refuse later reads.
 */
#include "xzip/XZipStream.h"

#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/crc.h"
#include "xzip/XZipUnit.h"

// ---------------------------------------------------------------------------
// XZipStream

XZipStream::~XZipStream()
{
    if (m_bInflating)
        inflateEnd(&m_Inflate);
    if (m_pFile)
        m_pFile->Release();
    if (pParent)
        pParent->Release();
}

HRESULT XZipStream::Init(XZipArchive* pArchive, const XZipEntry& entry)
{
    QOR_ASSERT(pArchive != 0);
    if (!pArchive || !pArchive->GetFileStream())
        return E_FAIL;
    pParent = pArchive;
    pParent->AddRef();
    m_pFile = pArchive->GetFileStream();
    m_pFile->AddRef();
    m_nDataOffset = entry.nDataOffset;
    m_nCompressedSize = entry.nCompressedSize;
    m_nUncompressedSize = entry.nUncompressedSize;
    m_nExpectedCrc = entry.nCrc32;
    m_nMethod = entry.nMethod;
    // Kept as a bare pointer, so the entry's name has to outlive this stream.
    m_pszName = entry.Name;
    m_nPosition = 0;
    if (m_nMethod != 8)
        return S_OK;
    // The cleared structure gives zlib null allocator hooks, which select its default ones, and no
    // input, so the first ReadDeflated starts by filling the buffer.
    m_Inflate = z_stream{};
    // Raw deflate data: negative window bits, no zlib header.
    if (inflateInit2(&m_Inflate, -15) != Z_OK)
        return E_FAIL;
    // Set only after inflateInit2 succeeded, because the destructor calls inflateEnd on the
    // strength of it.
    m_bInflating = true;
    return S_OK;
}

// Only the first failure is logged; the flag then makes Read answer E_FAIL before it touches the
// file or the inflater again.
HRESULT XZipStream::Failed(const char* pszWhat)
{
    if (!m_bFailed)
        XZip::QorGetWarningStream()->Printf("Zip entry %s: %s\n", m_pszName ? m_pszName : "", pszWhat);
    m_bFailed = true;
    return E_FAIL;
}

// Entry streams of one archive share its file stream: each puts the file
// where it needs it before reading.
HRESULT XZipStream::SeekFileTo(uint32_t nOffset)
{
    uint32_t nCurrent = 0;
    if (XFAILED(m_pFile->Seek(0, kSeekCurrent, &nCurrent)))
        return E_FAIL;
    if (nCurrent == nOffset)
        return S_OK;
    return m_pFile->Seek(nOffset, kSeekSet, nullptr) == S_OK ? S_OK : E_FAIL;
}

HRESULT XZipStream::ReadStored(uint8_t* pOut, uint32_t nCount, uint32_t* pnProduced)
{
    *pnProduced = 0;
    if (XFAILED(SeekFileTo(m_nDataOffset + m_nPosition)))
        return Failed("the archive cannot be positioned");
    uint32_t nRead = 0;
    // Read already clipped nCount to what the entry still holds, so a short read means missing
    // data. m_nPosition is moved by Read, not here.
    if (m_pFile->Read(pOut, nCount, &nRead) != S_OK || nRead != nCount)
        return Failed("the stored data is truncated");
    *pnProduced = nRead;
    return S_OK;
}

// The inflater and its unused input stay in m_Inflate between calls, so a read can stop in
// mid-block and the next one carries on from there. Only the output window is set anew.
HRESULT XZipStream::ReadDeflated(uint8_t* pOut, uint32_t nCount, uint32_t* pnProduced)
{
    *pnProduced = 0;
    m_Inflate.next_out = pOut;
    m_Inflate.avail_out = nCount;
    while (m_Inflate.avail_out > 0)
    {
        if (m_Inflate.avail_in == 0 && m_nConsumed < m_nCompressedSize)
        {
            const uint32_t nLeft = m_nCompressedSize - m_nConsumed;
            // With 70000 compressed bytes the chunks are 32768, 32768 and 4464, so bytes after the
            // entry are not read.
            const uint32_t nChunk = nLeft < kInputBufferSize ? nLeft : kInputBufferSize;
            uint32_t nRead = 0;
            if (XFAILED(SeekFileTo(m_nDataOffset + m_nConsumed)) ||
                m_pFile->Read(m_aInput, nChunk, &nRead) != S_OK || nRead != nChunk)
                return Failed("the compressed data cannot be read");
            m_nConsumed += nChunk;
            m_Inflate.next_in = m_aInput;
            m_Inflate.avail_in = nChunk;
        }
        const uInt nInBefore = m_Inflate.avail_in;
        const uInt nOutBefore = m_Inflate.avail_out;
        const int nResult = inflate(&m_Inflate, Z_PARTIAL_FLUSH);
        *pnProduced = nCount - m_Inflate.avail_out;
        if (nResult == Z_STREAM_END)
        {
            if (m_nPosition + *pnProduced < m_nUncompressedSize)
                return Failed("the compressed data ends before the entry's size");
            break;
        }
        // Z_BUF_ERROR only says that nothing could be done with the present buffers; the loop may
        // still refill the input.
        if (nResult != Z_OK && nResult != Z_BUF_ERROR)
            return Failed("the compressed data is corrupt");
        // No progress and no input left: the data was cut short. This also
        // keeps a damaged stream from looping.
        const bool bProgress = m_Inflate.avail_in != nInBefore || m_Inflate.avail_out != nOutBefore;
        if (!bProgress && m_Inflate.avail_in == 0 && m_nConsumed >= m_nCompressedSize)
            return Failed("the compressed data is truncated");
        if (!bProgress && m_Inflate.avail_in != 0)
            return Failed("the compressed data is corrupt");
    }
    return S_OK;
}

HRESULT XZipStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    QorStoreCount(pnRead, 0);
    if (m_bFailed)
        return E_FAIL;
    if (m_nPosition >= m_nUncompressedSize)
        return XE_STREAM_END;
    if (!pBuffer)
        return E_POINTER;
    // Never more than the entry's size, whatever the data would inflate to.
    const uint32_t nLeft = m_nUncompressedSize - m_nPosition;
    if (nCount > nLeft)
        nCount = nLeft;
    if (nCount == 0)
        return S_OK;
    uint8_t* pOut = static_cast<uint8_t*>(pBuffer);
    uint32_t nProduced = 0;
    const HRESULT hr = m_nMethod == 8 ? ReadDeflated(pOut, nCount, &nProduced) : ReadStored(pOut, nCount, &nProduced);
    if (XFAILED(hr))
        return hr;
    // The engine's CRC-32 (the zip polynomial) with the standard inversions
    // around the raw update; it runs well ahead of inflate.
    m_nRunningCrc = ~QorCrc32Update(~m_nRunningCrc, pOut, nProduced);
    // m_nRunningCrc is the finished CRC of the bytes so far, as the inversions cancel between
    // calls; its start value 0 enters the update as 0xFFFFFFFF.
    m_nPosition += nProduced;
    QorStoreCount(pnRead, nProduced);
    // The expected CRC covers the whole entry, so it can be compared only at the last byte. The
    // count is already stored then: a mismatch returns E_FAIL with the bytes reported.
    if (m_nPosition == m_nUncompressedSize && m_nRunningCrc != m_nExpectedCrc)
        return Failed("the CRC-32 does not match");
    return S_OK;
}

HRESULT XZipStream::Write(const void*, uint32_t, uint32_t* pnWritten)
{
    QorStoreCount(pnWritten, 0);
    return E_NOTIMPL;
}

HRESULT XZipStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    // Stored before the origin is looked at, so the position is reported even when the move is
    // refused.
    QorStoreCount(pnOldPosition, m_nPosition);
    switch (nOrigin)
    {
    case kSeekSet:
        return nOffset == m_nPosition ? S_OK : E_NOTIMPL;
    case kSeekCurrent:
        return nOffset == 0 ? S_OK : XE_STREAM_BAD_ORIGIN;
    case kSeekEnd:
        return E_NOTIMPL;
    default:
        return XE_STREAM_BAD_ORIGIN;
    }
}

HRESULT XZipStream::SetSize(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT XZipStream::Stat(XStreamStats* pStats)
{
    if (!(((pStats) != 0) && QorIsValidAddress((pStats), sizeof(XStreamStats), false)))
    {
        QorAssertFailed(__FILE__, __LINE__,
                        "((pStats) != 0) && QorIsValidAddress((pStats), sizeof(XStreamStats), false)");
        return E_POINTER;
    }
    QorFillStreamStats(pStats, m_nUncompressedSize, nullptr);
    return S_OK;
}

// ---------------------------------------------------------------------------
// XZipStorageEnum

XZipStorageEnum::XZipStorageEnum(XZipArchive* pArchive) : m_pArchive(pArchive)
{
    if (m_pArchive)
        m_pArchive->AddRef();
}

XZipStorageEnum::~XZipStorageEnum()
{
    if (m_pArchive)
        m_pArchive->Release();
}

// m_nCursor is the index of the entry last passed, so the next one is at m_nCursor + 1. With three
// entries, Next for 2 fills entries 0 and 1 with S_OK; a second such call fills entry 2, reports 1
// and returns S_FALSE.
HRESULT XZipStorageEnum::Next(XStreamStats* pStats, uint32_t nCount, uint32_t* pnFetched)
{
    if (!m_pArchive)
        return E_FAIL;
    QorStoreCount(pnFetched, 0);
    if (nCount > 0 && !pStats)
        return E_POINTER;
    uint32_t nFetched = 0;
    const int64_t nEntries = m_pArchive->GetEntryCount();
    while (nFetched < nCount && m_nCursor + 1 < nEntries)
    {
        ++m_nCursor;
        const XZipEntry* pEntry = m_pArchive->GetEntry(static_cast<uint32_t>(m_nCursor));
        QorFillStreamStats(&pStats[nFetched], pEntry->nCompressedSize, pEntry->Name);
        ++nFetched;
    }
    QorStoreCount(pnFetched, nFetched);
    return nFetched == nCount ? S_OK : S_FALSE;
}

// Going past the last entry costs one step of its own: with three entries and the cursor at 1,
// Skip(3) goes to 2, -1 and 0. With no entries it stays at -1.
HRESULT XZipStorageEnum::Skip(uint32_t nCount)
{
    if (!m_pArchive)
        return E_FAIL;
    const int64_t nEntries = m_pArchive->GetEntryCount();
    for (uint32_t i = 0; i < nCount; ++i)
        m_nCursor = m_nCursor + 1 < nEntries ? m_nCursor + 1 : -1;
    return S_OK;
}

HRESULT XZipStorageEnum::Reset()
{
    m_nCursor = -1;
    return S_OK;
}
