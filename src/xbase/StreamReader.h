// Reads numeric values of 1, 2, 4 and 8 bytes from an engine stream in the
// byte order the stream declares with its leading 16-bit byte-order mark:
// 0x00FF in the reader's own order means native values, 0xFF00 means every
// value of 2, 4 or 8 bytes is stored reversed. Bytes and raw runs are never
// reversed. Any other mark (a file without one) reads as native.
//
// A plain class kept on the stack or as a member; it holds one reference to
// its stream.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXStream;

class StreamReader
{
public:
    StreamReader() = default;
    virtual ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Opens the path for reading through the default storage and attaches
    // it. An open failure is returned and leaves the reader as it was.
    HRESULT Open(const char* pszPath);
    // Holds the stream and reads the mark at its current position. A failed
    // read (E_FAIL for a stream of fewer than 2 bytes) is returned with the
    // stream attached and the order unchanged.
    HRESULT Attach(IXStream* pStream);
    void Close();

    // Reads exactly n bytes; E_FAIL when the stream delivered fewer.
    virtual HRESULT ReadBytes(void* pDest, uint32_t n);
    // Reads one value of 1, 2, 4 or 8 bytes, reversing it when the mark says
    // so. On a reversed failure the destination is left untouched.
    HRESULT ReadValue(void* pDest, uint32_t Size);
    HRESULT LoadEndian32(void* pDest) { return ReadValue(pDest, 4); }
    HRESULT LoadEndian8(void* pDest) { return ReadValue(pDest, 1); }


    bool IsSwapped() const { return m_bSwap; }
    IXStream* GetStream() const { return m_pStream; }

private:
    bool m_bSwap = false;
    IXStream* m_pStream = nullptr;
};
