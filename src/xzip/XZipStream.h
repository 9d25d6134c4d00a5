// The stream of one archive entry and the archive's entry enumerator.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "xzip/XZip.h"

class XZipStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XZipStream)
    QOR_BEGIN_INTERFACE_MAP(XZipStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    XZipStream() = default;
    ~XZipStream() override;

    // Holds the archive and its file stream and prepares the inflater.
    HRESULT Init(XZipArchive* pParent, const XZipEntry& entry);

    // Delivers the entry's bytes; XE_STREAM_END with 0 bytes once all were
    // delivered. Truncated or corrupt data, and a CRC-32 that does not match
    // the whole entry, answer E_FAIL, and so does every later read.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    // Only asks for the position: kSeekSet to it or kSeekCurrent with 0.
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    // The uncompressed size.
    HRESULT Stat(XStreamStats* pStats) override;

    static constexpr uint32_t kInputBufferSize = 32768;

private:
    HRESULT SeekFileTo(uint32_t nOffset);
    HRESULT ReadStored(uint8_t* pOut, uint32_t nCount, uint32_t* pnProduced);
    HRESULT ReadDeflated(uint8_t* pOut, uint32_t nCount, uint32_t* pnProduced);
    HRESULT Failed(const char* pszWhat);

    XZipArchive* pParent = nullptr;
    IXStream* m_pFile = nullptr;
    uint32_t m_nDataOffset = 0;
    uint32_t m_nCompressedSize = 0;
    uint32_t m_nUncompressedSize = 0;
    uint32_t m_nPosition = 0;
    uint32_t m_nConsumed = 0; // compressed bytes read from the file
    uint32_t m_nExpectedCrc = 0;
    uint32_t m_nRunningCrc = 0;
    uint16_t m_nMethod = 0;
    bool m_bInflating = false;
    bool m_bFailed = false;
    const char* m_pszName = nullptr;
    z_stream m_Inflate = {};
    uint8_t m_aInput[kInputBufferSize];
};

class XZipStorageEnum : public QorObject<IXStorageEnum, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XZipStorageEnum)
    QOR_BEGIN_INTERFACE_MAP(XZipStorageEnum)
        QOR_INTERFACE_ENTRY(IXStorageEnum)
    QOR_END_INTERFACE_MAP()

public:
    explicit XZipStorageEnum(XZipArchive* pArchive);
    ~XZipStorageEnum() override;

    // Fills up to nCount records (compressed size, name) from the entry after
    // the cursor; *pnFetched is the number filled, S_FALSE when the entries
    // ended first.
    HRESULT Next(XStreamStats* pStats, uint32_t nCount, uint32_t* pnFetched) override;
    // Moves past nCount entries; past the last the cursor goes before the
    // first again.
    HRESULT Skip(uint32_t nCount) override;
    HRESULT Reset() override;

private:
    XZipArchive* m_pArchive;
    int64_t m_nCursor = -1; // before the first entry
};
