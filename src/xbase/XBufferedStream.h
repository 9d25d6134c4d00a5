// XBufferedStream reads another stream through an aligned window (64 KB by
// default), so that many small reads cost one large read of the inner stream
// per window. XFile opens a path through the default storage and passes
// every stream call to the opened stream.
#pragma once

#include <cstdint>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

inline constexpr GUID CLSID_XBufferedStream = {0x11B5B7AD, 0x7476, 0x422B, {0xBD, 0xFB, 0x76, 0x38, 0xE1, 0x65, 0x78, 0x1E}};

// A run-time class, created through the central registry.
class XBufferedStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XBufferedStream)
    QOR_BEGIN_INTERFACE_MAP(XBufferedStream)
        QOR_INTERFACE_ENTRY(IXStream)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kDefaultBufferSize = 65536;

    XBufferedStream();
    ~XBufferedStream() override;

    // Holds the inner stream (a stream is set once).
    void SetStream(IXStream* pStream);
    // Sets the window size before the first read.
    void SetBufferSize(uint32_t nSize);

    // Inner errors are returned, except the inner stream's end, which ends
    // the read with the bytes gathered so far.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // Writes through to the inner stream at the buffered position and moves
    // past the bytes written; refused when the inner stream cannot be put
    // there.
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    // Moves the buffered position only; the next read fetches the window.
    // An unknown origin is reported and returns E_INVALIDARG.
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;


private:
    HRESULT FillWindow(uint32_t nStart);

    IXStream* m_pOutput = nullptr;
    uint32_t m_nBufferSize = kDefaultBufferSize;
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nWindowStart = 0;
    uint32_t m_nWindowBytes = 0; // 0: the window holds nothing
    uint32_t m_nPosition = 0;
};

// A stream opened by path through the default storage. Its table holds the
// flush slot, but it answers only IXStream and IXSequentialStream queries.
class XFile : public QorObject<IXExtendedStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XFile)
    QOR_BEGIN_INTERFACE_MAP(XFile)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    ~XFile() override;

    // Releases a held stream, then opens the path in the given mode.
    HRESULT Open(const char* pszPath, uint32_t nMode);
    // E_FAIL when no stream is held.
    HRESULT Close();
    IXStream* GetStream() const { return m_pStream; }

    // Without a stream every slot fails with E_FAIL.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;
    // E_NOTIMPL unless the held stream can flush.
    HRESULT Flush() override;


private:
    IXStream* m_pStream = nullptr;
};

// The binary object reader's class GUID, by which the loaders create it.
inline constexpr GUID CLSID_XBinaryObjectIn = {0x5CA7F4A6, 0x57EB, 0x4EE2, {0xB2, 0x0A, 0x79, 0xD6, 0x46, 0x13, 0xD9, 0xA4}};

// Reads a binary object file and stores its root object (one reference)
// through ppRoot, which the caller sets to null first. Unless the
// configuration key "QOR.FileBuffering" is 0 the file is read through a
// buffered stream. Returns the open failure or the reader's result.
HRESULT QorLoadObjectFile(const char* pszPath, IXSerializable** ppRoot, XObjectProgressCallback pfnProgress);
// The same for a byte image in memory (always read through a buffered stream).
HRESULT QorLoadObjectMemory(const void* pData, uint32_t nSize, IXSerializable** ppRoot);
// A new binary object reader (one reference), made through the central
// registry; null when no reader class is registered.
IXObjectInputStream* QorCreateObjectReader();
// Reports a file that could not be opened or read (path may be null).
void QorReportMissingFile(const char* pszPath);
