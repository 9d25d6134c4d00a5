// Writes numeric values of 1, 2, 4 and 8 bytes to an engine stream after a
// 16-bit byte-order mark: native order (mark 0x00FF) or reversed (0xFF00),
// so that the same data can be written for machines of either order. On a
// little-endian machine a native file starts with FF 00, a reversed one with
// 00 FF. Bytes and raw runs are never reversed.
//
// A plain class kept on the stack or as a member; it holds one reference to
// its stream.
#pragma once

#include <cstdint>

#include "xbase/XSaveFile.h"
#include "xbase/XTypes.h"

class IXStream;

class StreamWriter
{
public:
    StreamWriter() = default;
    virtual ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Opens the path for saving through the default storage (XSaveFile) and
    // attaches it with the given order.
    HRESULT Open(const char* pszPath, bool bReversed);
    // Holds the stream, sets the order and writes the mark.
    HRESULT Attach(bool bReversed, IXStream* pStream);
    HRESULT WriteMark();
    // Drops the stream. A file opened with Open is put in place only when
    // every write succeeded (else E_FAIL and the old file stays); the
    // destructor closes the same way.
    HRESULT Close();

    virtual HRESULT WriteBytes(const void* pSource, uint32_t n);
    // Writes one value of 1, 2, 4 or 8 bytes, reversed when so attached.
    HRESULT WriteValue(const void* pSource, uint32_t Size);
    HRESULT SaveEndian32(const void* pSource) { return WriteValue(pSource, 4); }
    HRESULT SaveEndian8(const void* pSource) { return WriteValue(pSource, 1); }


    bool IsSwapped() const { return m_bSwap; }
    IXStream* GetStream() const { return m_pStream; }

private:
    bool m_bSwap = false;
    bool m_bWriteFailed = false;
    IXStream* m_pStream = nullptr;
    XSaveFile m_Save;
};
