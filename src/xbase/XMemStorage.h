// In-memory streams and the byte ring buffer:
//  - XMemoryStream: a growable stream over a buffer it owns;
//  - XStaticStream: a stream over a fixed buffer the caller owns, never grows;
//  - XFakeStream: stores nothing, only counts (measures what a writer writes);
//  - XCircularBuffer: a byte ring buffer.
// Each is a heap engine object; creation gives an object with no reference,
// and the caller adds the one it keeps.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class XMemoryStream : public QorObject<IXMemoryMappedStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XMemoryStream)
    QOR_BEGIN_INTERFACE_MAP(XMemoryStream)
        QOR_INTERFACE_ENTRY(IXMemoryMappedStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    // A new empty stream. With bAllocOnce the buffer is allocated by the
    // first growth and never reallocated.
    static XMemoryStream* CreateInstance(bool bAllocOnce = false);
    // A new stream holding a copy of the n bytes at pSource.
    static XMemoryStream* CreateFromData(const void* pSource, uint32_t n);

    XMemoryStream();
    ~XMemoryStream() override;

    // Replaces the data with a copy of n bytes (none for a null source) and
    // rewinds. E_OUTOFMEMORY leaves the stream empty.
    HRESULT SetData(const void* pSource, uint32_t n);

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    // Grows the capacity in 16 KB steps when needed; a smaller size cuts the
    // data but keeps the buffer. E_OUTOFMEMORY when the capacity cannot be
    // had (including sizes whose 16 KB step would not fit 32 bits).
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;
    HRESULT GetBuffer(XStreamBuffer* pBuffer) override;


private:
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nBufferSize = 0;
    uint32_t m_nPosition = 0;
    uint32_t m_nDataSize = 0;
    bool m_bAllocOnce = false;
};

class XStaticStream : public QorObject<IXMemoryMappedStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XStaticStream)
    QOR_BEGIN_INTERFACE_MAP(XStaticStream)
        QOR_INTERFACE_ENTRY(IXMemoryMappedStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    // A stream over the caller's n bytes (data size n, position 0); without a
    // buffer, SetBuffer must give one before use.
    static XStaticStream* CreateInstance(void* pBuffer = nullptr, uint32_t n = 0);
    void SetBuffer(void* pBuffer, uint32_t n);

    // Writes that would pass the end are reported; the bytes that fit are
    // written and the call fails with E_FAIL.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    // Origin kSeekEnd counts back from the end: (0, end) is the end, (4, end)
    // four bytes before it.
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    // A static stream cannot be resized: reported, nothing changes.
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;
    HRESULT GetBuffer(XStreamBuffer* pBuffer) override;


private:
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nBufferSize = 0;
    uint32_t m_nPosition = 0;
    uint32_t m_nDataSize = 0;
};

inline constexpr GUID CLSID_XFakeStream = {0xC44D5342, 0x79CE, 0x4A2D, {0xB8, 0xD5, 0xFD, 0x37, 0x3F, 0xBA, 0x10, 0xB2}};
inline constexpr GUID CLSID_XCircularBuffer = {0xC9D8C5A1, 0xD0BE, 0x4512, {0xBA, 0x5E, 0xAE, 0x08, 0xDC, 0x57, 0x34, 0x45}};

// A run-time class, created through the central registry.
class XFakeStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XFakeStream)
    QOR_BEGIN_INTERFACE_MAP(XFakeStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
        QOR_INTERFACE_ENTRY(IXStream)
    QOR_END_INTERFACE_MAP()

public:
    // Read stores 0 and returns E_NOTIMPL: there is nothing to read.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;


private:
    uint32_t m_nSize = 0;
    uint32_t m_nPosition = 0;
};

// A run-time class, created through the central registry with a capacity of
// 8192 bytes.
class XCircularBuffer : public QorObject<IXDataBuffer, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCircularBuffer)
    QOR_BEGIN_INTERFACE_MAP(XCircularBuffer)
        QOR_INTERFACE_ENTRY(IXDataBuffer)
    QOR_END_INTERFACE_MAP()

public:
    XCircularBuffer();
    ~XCircularBuffer() override;

    HRESULT SetCapacity(uint32_t nCapacity, uint32_t* pnOldCapacity) override;
    HRESULT Write(const void* pData, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT GetReadRegions(void** ppFirst, uint32_t* pnFirst, void** ppSecond, uint32_t* pnSecond) override;
    HRESULT Skip(uint32_t nCount, uint32_t* pnSkipped) override;
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead, bool bConsume) override;
    uint32_t GetBufferSize() override { return m_nAllocated; }
    uint32_t GetUsed() override;
    uint32_t GetFree() override;


private:
    uint8_t* m_pData = nullptr;
    uint32_t m_nAllocated = 0;
    uint8_t* m_pRead = nullptr;
    uint8_t* m_pWrite = nullptr;
};
