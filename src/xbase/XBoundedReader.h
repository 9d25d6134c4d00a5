// The bounded readers of outside input (files, archives, saves, script
// modules, network pages): every count, size and index read from the input
// is checked against what remains before anything is read, sized or
// allocated by it. A parser that needs a new kind of check adds it here, so
// that every parser gains it.
//
// XBoundedReader reads little-endian fields from a byte buffer without ever
// passing its end. A read that does not fit marks the reader failed, yields 0
// and moves nothing; later reads fail too, so a parser may read a whole
// record and test Ok() once.
//
// XBoundedStreamReader reads from a stream: what remains is counted from the
// position where reading began to the stream's end, and a read or skip that
// does not fit fails with E_FAIL and moves nothing. Small reads are served
// inline from a window of bytes already at hand.
#pragma once

#include <cstdint>
#include <cstring>

#include "xbase/XTypes.h"

class IXStream;

class XBoundedReader
{
public:
    XBoundedReader(const void* pData, uint32_t nSize) : m_pData(static_cast<const uint8_t*>(pData)), m_nSize(nSize) {}

    bool Ok() const { return !m_bFailed; }
    uint32_t Position() const { return m_nPosition; }
    uint32_t Remaining() const { return m_bFailed ? 0 : m_nSize - m_nPosition; }
    // The bytes at the position (valid for Remaining() bytes).
    const uint8_t* Here() const { return m_pData + m_nPosition; }
    bool Has(uint32_t nCount) const { return !m_bFailed && nCount <= m_nSize - m_nPosition; }

    bool Skip(uint32_t nCount)
    {
        if (!Has(nCount))
            return Fail();
        m_nPosition += nCount;
        return true;
    }
    // Moves to an offset from the start; an offset past the end fails.
    bool SeekTo(uint32_t nOffset)
    {
        if (m_bFailed || nOffset > m_nSize)
            return Fail();
        m_nPosition = nOffset;
        return true;
    }
    // The next line of a text: the bytes up to a line feed (not included;
    // a carriage return before it is dropped too), or up to the end. False
    // at the end of the data, and for a line longer than nMaxLength, which
    // fails the reader.
    bool Line(const char** ppLine, uint32_t* pnLength, uint32_t nMaxLength)
    {
        if (m_bFailed || m_nPosition >= m_nSize)
            return false;
        const uint8_t* pStart = m_pData + m_nPosition;
        uint32_t nRemaining = m_nSize - m_nPosition;
        const void* pFeed = std::memchr(pStart, '\n', nRemaining);
        uint32_t nLength = pFeed ? static_cast<uint32_t>(static_cast<const uint8_t*>(pFeed) - pStart) : nRemaining;
        if (nLength > nMaxLength)
            return Fail();
        m_nPosition += nLength + (pFeed ? 1 : 0);
        if (nLength && pStart[nLength - 1] == '\r')
            --nLength;
        *ppLine = reinterpret_cast<const char*>(pStart);
        *pnLength = nLength;
        return true;
    }
    uint8_t U8() { return static_cast<uint8_t>(ReadLE(1)); }
    uint16_t U16() { return static_cast<uint16_t>(ReadLE(2)); }
    uint32_t U32() { return ReadLE(4); }
    // Copies nCount bytes out.
    bool Bytes(void* pOut, uint32_t nCount)
    {
        if (!Has(nCount))
            return Fail();
        std::memcpy(pOut, m_pData + m_nPosition, nCount);
        m_nPosition += nCount;
        return true;
    }

private:
    bool Fail()
    {
        m_bFailed = true;
        return false;
    }
    uint32_t ReadLE(uint32_t nBytes)
    {
        if (!Has(nBytes))
        {
            Fail();
            return 0;
        }
        uint32_t nValue = 0;
        for (uint32_t i = 0; i < nBytes; ++i)
            nValue |= static_cast<uint32_t>(m_pData[m_nPosition + i]) << (8 * i);
        m_nPosition += nBytes;
        return nValue;
    }

    const uint8_t* m_pData;
    uint32_t m_nSize;
    uint32_t m_nPosition = 0;
    bool m_bFailed = false;
};

class XBoundedStreamReader
{
public:
    XBoundedStreamReader() = default;
    ~XBoundedStreamReader();
    XBoundedStreamReader(const XBoundedStreamReader&) = delete;
    XBoundedStreamReader& operator=(const XBoundedStreamReader&) = delete;

    // Begins at the stream's position (the stream is borrowed): what remains
    // is its size past that position. A stream that cannot tell its size or
    // position fails, leaving nothing to read.
    //
    // Values are served from a window of bytes, so that a small read costs a
    // bound check and a copy: a memory stream's own buffer, read in place,
    // or else a block read ahead from the stream. Until End the reader owns
    // the stream's position: nothing else may read, write or move the stream.
    HRESULT Begin(IXStream* pStream);
    // Puts the stream at the position reading reached; nothing more to read
    // until the next Begin.
    void End();

    uint64_t Remaining() const { return m_nRemaining; }
    bool Has(uint64_t nBytes) const { return nBytes <= m_nRemaining; }
    // True when nCount elements of nElementSize bytes each fit in what
    // remains: check a count read from the input before sizing anything by it.
    bool CanHold(uint64_t nCount, uint64_t nElementSize) const
    {
        return nElementSize == 0 || nCount <= m_nRemaining / nElementSize;
    }

    // Reads exactly nBytes; a read that does not fit fails and moves nothing.
    HRESULT Read(void* pBuffer, uint64_t nBytes)
    {
        // The window never holds more than remains. An empty read takes the
        // slow path (the window may have no address then).
        if (nBytes - 1 < m_nWindow)
        {
            std::memcpy(pBuffer, m_pWindow, nBytes);
            Consume(nBytes);
            return S_OK;
        }
        return ReadSlow(pBuffer, nBytes);
    }
    HRESULT ReadByte(uint8_t* pByte)
    {
        if (m_nWindow)
        {
            *pByte = *m_pWindow;
            Consume(1);
            return S_OK;
        }
        return ReadSlow(pByte, 1);
    }
    HRESULT Skip(uint64_t nBytes)
    {
        if (nBytes <= m_nWindow)
        {
            Consume(nBytes);
            return S_OK;
        }
        return SkipSlow(nBytes);
    }

    // The bytes already at hand at the reading position (none after a
    // failure): a record of many small fields may be parsed from them in
    // place and then passed over with Skip. Valid until the next read.
    uint64_t Window(const uint8_t** ppBytes) const
    {
        *ppBytes = m_pWindow;
        return m_nWindow;
    }

    // The size of the blocks read ahead from streams that are not in memory.
    static constexpr uint32_t kReadAheadSize = 16384;

private:
    void Consume(uint64_t nBytes)
    {
        m_pWindow += nBytes;
        m_nWindow -= nBytes;
        m_nRemaining -= nBytes;
        m_nPosition += static_cast<uint32_t>(nBytes);
    }
    HRESULT ReadSlow(void* pBuffer, uint64_t nBytes);
    HRESULT SkipSlow(uint64_t nBytes);
    // Reads exactly nBytes from the stream (which may give fewer per call);
    // a stream that fails or ends early ends the reading.
    HRESULT ReadFromStream(void* pBuffer, uint32_t nBytes);
    HRESULT Stop(HRESULT hr);

    IXStream* m_pStream = nullptr;
    uint64_t m_nRemaining = 0;
    // The window: bytes already fetched, never more than remain.
    const uint8_t* m_pWindow = nullptr;
    uint64_t m_nWindow = 0;
    // The stream position reading has reached.
    uint32_t m_nPosition = 0;
    // The read-ahead block, made on first use and kept.
    uint8_t* m_pReadAhead = nullptr;
};
