// The stream and storage interfaces through which every byte the engine
// reads or writes passes: sequential and seekable streams, streams with a
// flush or a directly addressable buffer, the byte ring buffer, storages
// that open streams by path, and enumerators of a storage's elements.
//
// Positions, sizes, offsets, origins and modes are unsigned 32-bit. Offsets
// are added with 32-bit wrap-around, so the two's complement of a distance
// seeks backwards (origin kSeekCurrent with 0xFFFFFFFC moves 4 bytes back).
// Out arguments that produce an object carry one reference, which the caller
// releases; null is stored on failure. No interface here takes a lock.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/XTypes.h"

class XString;
class IXFileEventHandler;
class IXStorageEnum;

// Stream result codes (besides S_OK, S_FALSE and the generic E_ codes).
constexpr HRESULT XE_STREAM_END = MakeResult(0x90000001u);         // a read found no data
constexpr HRESULT XE_STREAM_BAD_ORIGIN = MakeResult(0x90000002u);  // seek origin not 0, 1 or 2
constexpr HRESULT XE_STREAM_BAD_SEEK = MakeResult(0x90000003u);    // seek beyond the data, or refused
constexpr HRESULT XE_STREAM_OPEN_FAILED = MakeResult(0x90000004u); // the file could not be opened

// Seek origins.
constexpr uint32_t kSeekSet = 0;     // from the start
constexpr uint32_t kSeekCurrent = 1; // from the current position
constexpr uint32_t kSeekEnd = 2;     // from the end of the data

// Open-mode bits of the storage slots.
constexpr uint32_t kStreamOpenRead = 1;
constexpr uint32_t kStreamOpenWrite = 2;  // truncating, unless append
constexpr uint32_t kStreamOpenCreate = 4;
constexpr uint32_t kStreamOpenAppend = 8; // writes go to the end
constexpr uint32_t kStreamOpenQuiet = 16; // a failed open is not reported to the file-event handler
// With kStreamOpenWrite: a file storage writes into a temporary file beside
// the destination, which only XSaveFile::Commit puts in its place.
constexpr uint32_t kStreamOpenSave = 32;

// Element kind written by every stream's Stat.
constexpr uint32_t kStreamStatTypeStream = 2;

struct XStreamStats
{
    uint32_t nSize;       // data size in bytes
    const char* pszName;  // owned by the stream (or storage) and kept alive; may be null
    uint32_t nType;       // kStreamStatTypeStream
};

struct XStreamBuffer
{
    void* pBuffer;
    uint32_t nCapacity; // allocated size, which may exceed the data size
};

// Helpers for implementations: store a count through an optional out
// argument, and fill a stream's statistics.
inline void QorStoreCount(uint32_t* pnOut, uint32_t n)
{
    if (pnOut)
        *pnOut = n;
}

inline void QorFillStreamStats(XStreamStats* pStats, uint32_t nSize, const char* pszName)
{
    pStats->nSize = nSize;
    pStats->pszName = pszName;
    pStats->nType = kStreamStatTypeStream;
}

class IXSequentialStream : public IXUnknown
{
public:
    // Copies up to nCount bytes at the position and advances past them; the
    // number copied goes through pnRead when it is not null. Fewer bytes
    // than asked is not an error.
    virtual HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) = 0;
    // Writes nCount bytes at the position and advances past them.
    virtual HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) = 0;
};
QOR_DECLARE_IID(IXSequentialStream, IID_IXSequentialStream);

class IXStream : public IXSequentialStream
{
public:
    // Stores the current position through pnOldPosition first (also when
    // the seek then fails), then moves. Seek(0, kSeekCurrent, &pos) asks for
    // the position.
    virtual HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) = 0;
    virtual HRESULT SetSize(uint32_t nSize) = 0;
    virtual HRESULT Stat(XStreamStats* pStats) = 0;
};
QOR_DECLARE_IID(IXStream, IID_IXStream);

class IXExtendedStream : public IXStream
{
public:
    // Writes buffered data through to the device.
    virtual HRESULT Flush() = 0;
};
QOR_DECLARE_IID(IXExtendedStream, IID_IXExtendedStream);

class IXMemoryMappedStream : public IXStream
{
public:
    // The address and capacity of the stream's memory, so a caller can fill
    // or read it directly after SetSize.
    virtual HRESULT GetBuffer(XStreamBuffer* pBuffer) = 0;
};
QOR_DECLARE_IID(IXMemoryMappedStream, IID_IXMemoryMappedStream);

// A byte ring buffer. One byte always stays free, so the allocated size is
// one more than the usable capacity.
class IXDataBuffer : public IXTypedObject
{
public:
    // Empties the buffer and makes room for nCapacity bytes.
    virtual HRESULT SetCapacity(uint32_t nCapacity, uint32_t* pnOldCapacity) = 0;
    // Appends what fits; E_OUTOFMEMORY when not all of it did.
    virtual HRESULT Write(const void* pData, uint32_t nCount, uint32_t* pnWritten) = 0;
    // The held bytes as at most two regions, oldest first, left in place.
    virtual HRESULT GetReadRegions(void** ppFirst, uint32_t* pnFirst, void** ppSecond, uint32_t* pnSecond) = 0;
    // Drops up to nCount oldest bytes; S_FALSE when fewer were held.
    virtual HRESULT Skip(uint32_t nCount, uint32_t* pnSkipped) = 0;
    // Copies up to nCount oldest bytes, removing them when bConsume is set;
    // S_FALSE when fewer were held.
    virtual HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead, bool bConsume) = 0;
    virtual uint32_t GetBufferSize() = 0;
    virtual uint32_t GetUsed() = 0;
    virtual uint32_t GetFree() = 0;
};
QOR_DECLARE_IID(IXDataBuffer, IID_IXDataBuffer);

// A place that opens streams by path: a folder, an archive, the multi-root
// storage. Paths are NUL-terminated 8-bit strings.
class IXStorage : public IXUnknown
{
public:
    virtual HRESULT CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) = 0;
    virtual HRESULT OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) = 0;
    virtual HRESULT CreateStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) = 0;
    virtual HRESULT OpenStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) = 0;
    virtual HRESULT EnumElements(IXStorageEnum** ppEnum) = 0;
    // Kept in its place for layout; no storage gives it an effect.
    virtual HRESULT Reserved9(uint32_t nValue) = 0;
    virtual HRESULT EnableLookAhead(bool bEnable) = 0;
    virtual HRESULT SetLookAheadFile(const char* pszPath) = 0;
    // Kept in its place for layout; every storage answers false.
    virtual bool Reserved12() = 0;
    virtual HRESULT AddRoot(const char* pszName, const char* pszTarget, IXStorage* pStorage) = 0;
    virtual HRESULT RemoveRoot(const char* pszName) = 0;
    virtual HRESULT ResolvePath(const char* pszPath, XString* pstrResolved, IXStorage** ppStorage) = 0;
    virtual HRESULT SetFileEventHandler(IXFileEventHandler* pHandler) = 0;
};
QOR_DECLARE_IID(IXStorage, IID_IXStorage);

class IXStorageEnum : public IXUnknown
{
public:
    virtual HRESULT Next(XStreamStats* pStats, uint32_t nCount, uint32_t* pnFetched) = 0;
    virtual HRESULT Skip(uint32_t nCount) = 0;
    virtual HRESULT Reset() = 0;
};
QOR_DECLARE_IID(IXStorageEnum, IID_IXStorageEnum);
