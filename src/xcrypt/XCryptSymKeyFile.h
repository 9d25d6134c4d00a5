// A file stream that ciphers every byte passing through it with an AES-256
// key in the engine's counter mode: reads are deciphered, writes enciphered.
//
// The counter of each call is that call's byte count, not the position in
// the file, so a file deciphers correctly only when it is read with the same
// calls, from the same positions, with which it was written. Enciphered
// archives are made to be read whole in one read of the file's size.
#pragma once

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xcrypt/IXCrypt.h"

class XCryptSymKeyFile : public QorObject<IXExtendedStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XCryptSymKeyFile)
    // Deliberately not IXExtendedStream: callers see a plain stream.
    QOR_BEGIN_INTERFACE_MAP(XCryptSymKeyFile)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    XCryptSymKeyFile() = default;
    ~XCryptSymKeyFile() override;

    // Opens the path for reading through the default storage and keys the
    // stream with the 32 bytes as they stand. The storage's code when the
    // file does not open (the previous key stays); E_FAIL when the key
    // object cannot be made.
    HRESULT Open(const char* pszPath, const uint8_t* pKey);
    // S_OK, or E_FAIL when no file is open. The key stays.
    HRESULT Close();

    // Before a successful Open these fail with E_FAIL.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;
    // E_NOTIMPL without a file stream that can flush.
    HRESULT Flush() override;

    // Test hook: ciphers over an already open stream (one reference taken).
    void AttachStream(IXStream* pStream, const uint8_t* pKey);

private:
    IXStream* m_pStream = nullptr;
    IXCryptSymKey* m_pKey = nullptr;
};
