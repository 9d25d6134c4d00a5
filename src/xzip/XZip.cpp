/*
 * Opens a zip file by reading its directory from the end of the file into a table, then serves
 * single entries from that table as read streams. Opening a path leads from the manager to a new
 * archive object, which validates and stores the directory; a later request for an entry finds it
 * in the table, places its data through the local header and hands a new stream to the caller. The
 * manager and its archives are tied together: an archive holds a counted reference on the manager,
 * while the manager's list holds plain pointers that the archive's constructor adds and its
 * destructor removes. An archive must be opened successfully before entries can be read from it.
 */
#include "xzip/XZip.h"

#include <algorithm>
#include <new>

#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XEntropyPool.h"
#include "xbase/XLogStream.h"
#include "xzip/XZipStream.h"
#include "xzip/XZipUnit.h"

namespace
{
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64LocatorSize = 20;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
// Fixed parts only: the end record's comment and the local header's name and extra field follow
// these bytes and have lengths of their own.
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kLocalHeaderSize = 30;
// The end record is at most its own size plus the longest comment before
// the end of the file.
constexpr uint32_t kEndSearchSize = kEndRecordSize + 0xFFFF;
constexpr uint32_t kMaxPath = 256;
} // namespace

QOR_IMPLEMENT_SINGLETON_CLASS(XZipManager, XZipManager, &CLSID_XZipManager, &g_XZipUnit)
QOR_IMPLEMENT_CLASS(XZipArchive, XZipArchive, &CLSID_XZipArchive, &g_XZipUnit)

// ---------------------------------------------------------------------------
// XZipManager

XZipManager::XZipManager() = default;

XZipManager::~XZipManager()
{
    // Forgets the instance only if it is this object, so destroying another one would leave the
    // current pointer alone.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

XZipManager* XZipManager::GetInstance()
{
    if (c_pTheInstance)
        return c_pTheInstance;
    // Through the registry when the class is registered there; else straight
    // through the class (its create function registers the singleton either
    // way).
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XZipManager);
    // The pointer is tested again because the registry request may have set it even though it
    // returned null. The result can still be null if creation fails, and XZipArchive's constructor
    // allows for that.
    if (!pUnk && !c_pTheInstance)
        c_class.CreateInstance();
    return c_pTheInstance;
}

// The list takes no reference. The pointer stays valid because the archive removes itself in its
// destructor.
void XZipManager::AddArchive(XZipArchive* pArchive)
{
    m_archiveList.push_back(pArchive);
}

void XZipManager::RemoveArchive(XZipArchive* pArchive)
{
    auto it = std::find(m_archiveList.begin(), m_archiveList.end(), pArchive);
    if (!QOR_CHECK(it != m_archiveList.end(), "it != m_archiveList.end()"))
        return;
    m_archiveList.erase(it);
}

HRESULT XZipManager::OpenArchiveFromStream(IXStream* pStream, IXStorage** ppArchive)
{
    if (!ppArchive)
        return E_POINTER;
    *ppArchive = nullptr;
    if (!QOR_CHECK(pStream, "pStream != 0"))
        return E_POINTER;
    XZipArchive* pArchive = static_cast<XZipArchive*>(static_cast<IXStorage*>(XZipArchive::c_class.CreateInstance()));
    if (!pArchive)
        return E_OUTOFMEMORY;
    // The reference is taken before Open, so that Release on the failure path destroys the
    // archive. On success this same reference passes to the caller, who must release it.
    pArchive->AddRef();
    HRESULT hr = pArchive->Open(pStream);
    if (XFAILED(hr))
    {
        pArchive->Release();
        return hr;
    }
    *ppArchive = pArchive;
    return S_OK;
}

HRESULT XZipManager::OpenArchive(const char* pszPath, IXStorage** ppArchive)
{
    if (!ppArchive)
        return E_POINTER;
    *ppArchive = nullptr;
    IXStorage* pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return E_FAIL;
    IXStream* pStream = nullptr;
    HRESULT hr = pStorage->OpenStream(pszPath, kStreamOpenRead, &pStream);
    if (XFAILED(hr))
        return hr;
    hr = OpenArchiveFromStream(pStream, ppArchive);
    // Drops the reference obtained from OpenStream on success and failure alike. A successfully
    // opened archive holds its own, so the file stream lives on with it.
    pStream->Release();
    if (XFAILED(hr))
        XZip::QorGetWarningStream()->Printf("Not a readable zip archive: %s\n", pszPath ? pszPath : "");
    return hr;
}

// ---------------------------------------------------------------------------
// XZipArchive

XZipArchive::XZipArchive()
{
    m_pManager = XZipManager::GetInstance();
    if (m_pManager)
    {
        m_pManager->AddRef();
        m_pManager->AddArchive(this);
    }
}

XZipArchive::~XZipArchive()
{
    if (m_pManager)
    {
        // The removal must come before Release, which may drop the last reference and destroy the
        // manager along with its list.
        m_pManager->RemoveArchive(this);
        m_pManager->Release();
    }
    if (m_pFile)
        m_pFile->Release();
}

// Only logs. The caller still has to return its own failure code.
void XZipArchive::Fail(const char* pszWhat)
{
    XZip::QorGetWarningStream()->Printf("Zip archive refused: %s\n", pszWhat);
}

HRESULT XZipArchive::Open(IXStream* pStream)
{
    if (m_bOpened)
        return m_bHasTable ? S_OK : E_FAIL;
    // Set before anything can fail, so an archive gets a single attempt: after a failed call, even
    // one with a null stream, later calls return E_FAIL without touching the stream.
    m_bOpened = true;
    if (!pStream)
        return E_POINTER;
    m_pFile = pStream;
    m_pFile->AddRef();

    uint32_t nSize = 0;
    HRESULT hr = m_pFile->Seek(0, kSeekSet, nullptr);
    if (XSUCCEEDED(hr))
        hr = m_pFile->Seek(0, kSeekEnd, nullptr);
    // A move of zero from the current position, made while standing at the end, reports that
    // position, which is the file size.
    if (XSUCCEEDED(hr))
        hr = m_pFile->Seek(0, kSeekCurrent, &nSize);
    if (XSUCCEEDED(hr))
        hr = ReadDirectory(nSize);
    if (XFAILED(hr))
    {
        // Leaves no half-read table behind. The null m_pFile then makes OpenStream refuse each
        // request.
        m_Files.clear();
        m_pFile->Release();
        m_pFile = nullptr;
        return hr;
    }
    // Stored only once the directory has been accepted; LocateData checks offsets against it.
    m_nFileSize = nSize;
    m_bHasTable = true;
    return S_OK;
}

// Fills m_Files from the central directory, working backwards from the end record. A damaged or
// truncated directory fails as a whole, whereas an entry whose name is too long is merely left
// out.
HRESULT XZipArchive::ReadDirectory(uint32_t nFileSize)
{
    // The end record: searched backwards in the file's tail, read in one go.
    const uint32_t nTail = nFileSize < kEndSearchSize ? nFileSize : kEndSearchSize;
    if (nTail < kEndRecordSize)
    {
        Fail("too short for an end record");
        return E_FAIL;
    }
    std::vector<uint8_t> tail(nTail);
    uint32_t nRead = 0;
    if (XFAILED(m_pFile->Seek(nFileSize - nTail, kSeekSet, nullptr)) ||
        XFAILED(m_pFile->Read(tail.data(), nTail, &nRead)) || nRead != nTail)
    {
        Fail("the end of the file cannot be read");
        return E_FAIL;
    }
    int64_t nEndPos = -1;
    // Starts at the last place where a whole end record fits, 22 bytes before the end, which is
    // where it lies when there is no comment. The index is signed so that the loop can finish
    // below zero.
    for (int64_t i = static_cast<int64_t>(nTail) - kEndRecordSize; i >= 0; --i)
    {
        XBoundedReader probe(tail.data() + i, nTail - static_cast<uint32_t>(i));
        if (probe.U32() != kEndRecordSignature)
            continue;
        probe.SeekTo(20);
        // The comment length sits at offset 20, and the comment itself fills what remains. With 30
        // bytes from the candidate to the end of the file, 8 remain after the fixed part: a length
        // of 8 is accepted, 9 is not and the search goes on.
        const uint32_t nCommentLength = probe.U16();
        // A signature inside a comment cannot claim a comment that runs
        // past the end of the file.
        if (probe.Ok() && nCommentLength <= probe.Remaining())
        {
            nEndPos = i;
            break;
        }
    }
    if (nEndPos < 0)
    {
        Fail("no end record");
        return E_FAIL;
    }
    // A zip64 archive keeps its true entry count (past 65,535) and
    // directory place in records this reader does not read: serving the
    // part the classic end record names would hide the rest silently.
    if (nEndPos >= kZip64LocatorSize)
    {
        // The zip64 locator, when there is one, stands directly before the end record, so its 20
        // bytes end at nEndPos.
        XBoundedReader locator(tail.data() + nEndPos - kZip64LocatorSize, kZip64LocatorSize);
        if (locator.U32() == kZip64LocatorSignature)
        {
            Fail("a zip64 archive (more than 65,535 entries or 4 GiB): its directory cannot be listed whole");
            return E_FAIL;
        }
    }
    XBoundedReader end(tail.data() + nEndPos, kEndRecordSize);
    end.SeekTo(10);
    const uint32_t nEntries = end.U16();
    const uint32_t nDirSize = end.U32();
    const uint32_t nDirOffset = end.U32();
    // Turns the position within the tail into a file offset. For a 100,000-byte file without a
    // comment the tail is 65,557 bytes and nEndPos 65,535, giving 34,443 + 65,535 = 99,978, which
    // is 22 bytes before the end.
    const uint32_t nEndRecordOffset = nFileSize - nTail + static_cast<uint32_t>(nEndPos);
    // The directory has to end at or before the end record. The offset is compared first so that
    // the subtraction cannot wrap, and the bound also limits the buffer allocated next to less
    // than the file size.
    if (!end.Ok() || nDirOffset > nEndRecordOffset || nDirSize > nEndRecordOffset - nDirOffset)
    {
        Fail("the central directory lies outside the file");
        return E_FAIL;
    }

    std::vector<uint8_t> dir(nDirSize);
    nRead = 0;
    if (nDirSize > 0 && (XFAILED(m_pFile->Seek(nDirOffset, kSeekSet, nullptr)) ||
                         XFAILED(m_pFile->Read(dir.data(), nDirSize, &nRead)) || nRead != nDirSize))
    {
        Fail("the central directory cannot be read");
        return E_FAIL;
    }

    m_Files.clear();
    m_Files.reserve(nEntries);
    XBoundedReader reader(dir.data(), nDirSize);
    for (uint32_t n = 0; n < nEntries; ++n)
    {
        if (reader.U32() != kCentralHeaderSignature)
        {
            Fail("a central-directory header is damaged or missing");
            return E_FAIL;
        }
        // Zeroing leaves bDataOffsetKnown false, so the data offset is worked out when the entry
        // is first opened.
        XZipEntry entry = {};
        reader.Skip(4); // versions
        entry.nFlags = reader.U16();
        entry.nMethod = reader.U16();
        reader.Skip(4); // time, date
        entry.nCrc32 = reader.U32();
        entry.nCompressedSize = reader.U32();
        entry.nUncompressedSize = reader.U32();
        const uint32_t nNameLength = reader.U16();
        const uint32_t nExtraLength = reader.U16();
        const uint32_t nCommentLength = reader.U16();
        reader.Skip(8); // disk, attributes
        entry.nLocalHeaderOffset = reader.U32();
        // Remembers where the name starts; the bytes are copied only after the Skip below has
        // shown that the name lies inside the directory. The three lengths are 16-bit values, so
        // their 32-bit sum cannot overflow.
        const uint8_t* pName = reader.Here();
        if (!reader.Ok() || !reader.Skip(nNameLength + nExtraLength + nCommentLength))
        {
            Fail("a central-directory header runs past the directory");
            return E_FAIL;
        }
        // Never copied past the field: the entry is left out.
        if (!QOR_CHECK(nNameLength + 1 < sizeof(entry.Name),
                       "header.filename_length + 1 < (int)sizeof(m_pFiles->Name)"))
        {
            Fail("an entry name is too long; the entry is left out");
            continue;
        }
        std::memcpy(entry.Name, pName, nNameLength);
        entry.Name[nNameLength] = 0;
        // OpenStream converts the requested path the same way, so either slash matches on both
        // sides.
        for (uint32_t i = 0; i < nNameLength; ++i)
            if (entry.Name[i] == '\\')
                entry.Name[i] = '/';
        m_Files.push_back(entry);
    }
    // More headers than the end record counts: its 16-bit count wrapped.
    if (reader.Remaining() >= 4 && reader.U32() == kCentralHeaderSignature)
    {
        Fail("the directory holds more entries than the end record counts; it cannot be listed whole");
        return E_FAIL;
    }
    return S_OK;
}

// Works out where the entry's data starts and caches it in the table, so later opens of the same
// entry skip the header read.
HRESULT XZipArchive::LocateData(XZipEntry* pEntry)
{
    if (pEntry->bDataOffsetKnown)
        return S_OK;
    // The local header's own name and extra lengths place the data; they may
    // differ from the central ones (extra fields usually do).
    uint8_t aHeader[kLocalHeaderSize];
    uint32_t nRead = 0;
    // The offset is compared with the file size before the subtraction, which would otherwise wrap
    // for an offset past the end.
    if (pEntry->nLocalHeaderOffset > m_nFileSize || m_nFileSize - pEntry->nLocalHeaderOffset < kLocalHeaderSize ||
        XFAILED(m_pFile->Seek(pEntry->nLocalHeaderOffset, kSeekSet, nullptr)) ||
        XFAILED(m_pFile->Read(aHeader, kLocalHeaderSize, &nRead)) || nRead != kLocalHeaderSize)
        return E_FAIL;
    XBoundedReader reader(aHeader, kLocalHeaderSize);
    if (reader.U32() != kLocalHeaderSignature)
        return E_FAIL;
    reader.SeekTo(26);
    const uint32_t nNameLength = reader.U16();
    const uint32_t nExtraLength = reader.U16();
    // Summed in 64 bits because an offset near 4 GiB would wrap in 32. A header at 1,000 with a
    // 9-byte name and 28 extra bytes puts the data at 1,000 + 30 + 9 + 28 = 1,067. Once the check
    // below passes, the value fits the 32-bit field.
    const uint64_t nData = static_cast<uint64_t>(pEntry->nLocalHeaderOffset) + kLocalHeaderSize + nNameLength + nExtraLength;
    if (!reader.Ok() || nData + pEntry->nCompressedSize > m_nFileSize)
        return E_FAIL;
    pEntry->nDataOffset = static_cast<uint32_t>(nData);
    pEntry->bDataOffsetKnown = true;
    return S_OK;
}

// A linear search in directory order, so the first of several equal names wins. The pointer refers
// into m_Files, whose entries stay in place once Open has succeeded.
XZipEntry* XZipArchive::FindFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    for (XZipEntry& entry : m_Files)
        if (QorStricmp(entry.Name, pszName) == 0)
            return &entry;
    return nullptr;
}

HRESULT XZipArchive::OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    if (!ppStream)
        return E_POINTER;
    *ppStream = nullptr;
    if (nMode != kStreamOpenRead)
        return E_NOTIMPL;
    if (!pszPath || !m_pFile)
        return E_FAIL;
    char szName[kMaxPath];
    uint32_t n = 0;
    // Stops after 255 characters to leave room for the terminator. If the path has not ended
    // there, it is refused rather than cut, since a shortened path could match a different entry.
    for (; pszPath[n] && n < kMaxPath - 1; ++n)
        szName[n] = pszPath[n] == '\\' ? '/' : pszPath[n];
    szName[n] = 0;
    if (pszPath[n])
        return E_FAIL; // longer than any entry name
    XZipEntry* pEntry = FindFile(szName);
    if (!pEntry)
        return E_FAIL;
    if ((pEntry->nFlags & 1) != 0)
    {
        XZip::QorGetWarningStream()->Printf("Zip entry %s is encrypted; not read\n", pEntry->Name);
        return E_FAIL;
    }
    if (pEntry->nMethod != 0 && pEntry->nMethod != 8)
    {
        XZip::QorGetWarningStream()->Printf("Zip entry %s uses method %u; not read\n", pEntry->Name,
                                            static_cast<unsigned>(pEntry->nMethod));
        return E_FAIL;
    }
    // Stored data is the content itself, so both sizes must agree.
    if (pEntry->nMethod == 0 && pEntry->nCompressedSize != pEntry->nUncompressedSize)
    {
        XZip::QorGetWarningStream()->Printf("Zip entry %s has inconsistent sizes; not read\n", pEntry->Name);
        return E_FAIL;
    }
    if (XFAILED(LocateData(pEntry)))
    {
        XZip::QorGetWarningStream()->Printf("Zip entry %s has a damaged local header; not read\n", pEntry->Name);
        return E_FAIL;
    }
    if (XFAILED(m_pFile->Seek(pEntry->nDataOffset, kSeekSet, nullptr)))
        return E_FAIL;
    QorEntropyStir();

    XZipStream* pStream = new (std::nothrow) XZipStream;
    if (!pStream)
        return E_OUTOFMEMORY;
    pStream->AddRef();
    HRESULT hr = pStream->Init(this, *pEntry);
    if (XFAILED(hr))
    {
        // Drops the reference taken above; the caller's pointer is still null from the start of
        // the call.
        pStream->Release();
        return hr;
    }
    *ppStream = pStream;
    return S_OK;
}

// Archives are read-only, so creating fails, but the output is nulled first so that the caller
// never keeps a stale pointer.
HRESULT XZipArchive::CreateStream(const char*, uint32_t, IXStream** ppStream)
{
    if (ppStream)
        *ppStream = nullptr;
    return E_NOTIMPL;
}

HRESULT XZipArchive::CreateStorage(const char*, uint32_t, IXStorage** ppStorage)
{
    if (ppStorage)
        *ppStorage = nullptr;
    return E_NOTIMPL;
}

// Folders are not opened as storages of their own; an entry inside one is reached by passing its
// full path to OpenStream.
HRESULT XZipArchive::OpenStorage(const char*, uint32_t, IXStorage** ppStorage)
{
    if (ppStorage)
        *ppStorage = nullptr;
    return E_NOTIMPL;
}

HRESULT XZipArchive::EnumElements(IXStorageEnum** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    XZipStorageEnum* pEnum = new (std::nothrow) XZipStorageEnum(this);
    if (!pEnum)
        return E_OUTOFMEMORY;
    // This reference belongs to the caller.
    pEnum->AddRef();
    *ppEnum = pEnum;
    return S_OK;
}

HRESULT XZipArchive::Reserved9(uint32_t)
{
    return S_OK;
}

HRESULT XZipArchive::EnableLookAhead(bool)
{
    return E_NOTIMPL;
}

HRESULT XZipArchive::SetLookAheadFile(const char*)
{
    return E_NOTIMPL;
}

bool XZipArchive::Reserved12()
{
    return false;
}

HRESULT XZipArchive::AddRoot(const char*, const char*, IXStorage*)
{
    return E_NOTIMPL;
}

HRESULT XZipArchive::RemoveRoot(const char*)
{
    return E_NOTIMPL;
}

// Neither output is written, so callers must go by the return code.
HRESULT XZipArchive::ResolvePath(const char*, XString*, IXStorage**)
{
    return E_NOTIMPL;
}

// The handler is not kept, and no reference to it is taken.
HRESULT XZipArchive::SetFileEventHandler(IXFileEventHandler*)
{
    return E_NOTIMPL;
}
