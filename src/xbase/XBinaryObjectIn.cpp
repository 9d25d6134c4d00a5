/*
 * Rebuilds a graph of objects from a binary archive. ReadObject on an idle reader runs Load, which
 * reads the header, type table, GUID block, schema block and string table in that order, creates
 * all the objects empty, and only then lets each one read its values through this same reader.
 * Values carry no names or markers, so an object must read exactly what was written, in the same
 * order; a null destination still consumes its bytes. Strings and references are stored as numbers
 * that index tables held for the length of the load. The state (idle, loading, callbacks) decides
 * which calls are accepted.
 */
#include "xbase/XBinaryObjectIn.h"

#include <algorithm>
#include <cstring>

#include "xbase/IXStream.h"
#include "xbase/Rezur.h"
#include "xbase/XBaseUnit.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_CLASS(XBinaryObjectIn, XBinaryObjectIn, &CLSID_XBinaryObjectIn, &g_XBaseUnit)

namespace
{
// Builds the number from its bytes, lowest first, so the host's byte order and the alignment of p
// do not matter: 2A 01 00 00 gives 0x2A + 0x100 = 298.
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The first three fields are stored lowest byte first; the last eight bytes are copied as they
// stand. p must point to 16 readable bytes.
GUID GetGuid(const uint8_t* p)
{
    GUID g;
    g.Data1 = GetU32(p);
    g.Data2 = static_cast<uint16_t>(p[4] | (p[5] << 8));
    g.Data3 = static_cast<uint16_t>(p[6] | (p[7] << 8));
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}
} // namespace

// Lets a container check a stored count before it allocates for it: 1000 elements of 4 bytes need
// 4000 bytes remaining. A stream that offers no IXInputLimits gives true, so true means only that
// no shortage is known.
bool QorInputCanHold(IXObjectInputStream* pStream, uint64_t nCount, uint64_t nElementSize)
{
    IXInputLimits* pLimits = nullptr;
    if (!pStream || XFAILED(QorQueryInterface(pStream, &pLimits)) || !pLimits)
        return true;
    uint64_t nRemaining = pLimits->GetRemainingBytes();
    pLimits->Release();
    // Counts are 32-bit and sizes small, so the product cannot overflow.
    return nCount * nElementSize <= nRemaining;
}

XBinaryObjectIn::XBinaryObjectIn() = default;

XBinaryObjectIn::~XBinaryObjectIn()
{
    ReleaseObjects(true);
    if (m_pResolver)
        m_pResolver->Release();
}

// The stream can change only between loads. While post-load callbacks run, the reader is not yet
// idle and this still fails.
HRESULT XBinaryObjectIn::SetStream(IXStream* pStream)
{
    if (m_eState != kStateIdle)
        return E_FAIL;
    // The reader lets go of the old stream before it may go.
    m_Input.End();
    m_pStream = pStream;
    return S_OK;
}

// The binary form stores nothing for attribute sections, so neither the begin nor the end call
// consumes input.
HRESULT XBinaryObjectIn::BeginAttributes(const char*, uint32_t)
{
    return S_OK;
}

HRESULT XBinaryObjectIn::EndAttributes(const char*)
{
    return S_OK;
}

HRESULT XBinaryObjectIn::SetProgressCallback(XObjectProgressCallback pfnCallback)
{
    m_pfnProgress = pfnCallback;
    return S_OK;
}

HRESULT XBinaryObjectIn::SetInputHook(IXObjectInputHook* pHook)
{
    m_pHook = pHook;
    return S_OK;
}

HRESULT XBinaryObjectIn::SetTypeResolver(IXTypeResolver* pResolver)
{
    // The new reference is taken before the old one is dropped, so setting the resolver already
    // held cannot destroy it in between.
    if (pResolver)
        pResolver->AddRef();
    if (m_pResolver)
        m_pResolver->Release();
    m_pResolver = pResolver;
    return S_OK;
}

// Meant to be called from an object's Read. Load empties the list when it starts, so an entry
// added before the load is lost, and one added by a running callback is not run in that load.
HRESULT XBinaryObjectIn::AddPostLoadCallback(void* pUserData, XPostLoadCallback pfnCallback, int32_t nPriority)
{
    m_PostLoad.push_back({pUserData, pfnCallback, nPriority});
    return S_OK;
}

// ---------------------------------------------------------------------------
// Bounded reading

HRESULT XBinaryObjectIn::ReadVarint(uint32_t* puValue)
{
    // Seven bits per byte, lowest group first; a set top bit means another byte follows. AC 02
    // gives 0x2C + (2 << 7) = 44 + 256 = 300.
    uint32_t uValue = 0;
    for (uint32_t i = 0; i < 5; ++i)
    {
        uint8_t b = 0;
        HRESULT hr = m_Input.ReadByte(&b);
        if (XFAILED(hr))
        {
            *puValue = 0;
            return hr;
        }
        // The fifth group has room for 4 bits only.
        if (i == 4 && (b & 0xF0))
            break;
        uValue |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
        {
            *puValue = uValue;
            return S_OK;
        }
    }
    *puValue = 0;
    // Reached only when the fifth byte has a bit above its low four. FF FF FF FF 0F is the largest
    // value accepted, 0xFFFFFFFF; a fifth byte of 10 would need a 33rd bit.
    return E_FAIL;
}

template <class T>
HRESULT XBinaryObjectIn::ReadPlain(T* pValues, uint32_t nCount)
{
    // Formed in 64 bits, since a 32-bit count times 8 would wrap. A null destination skips the
    // same number of bytes, which keeps the following values in step.
    uint64_t nBytes = static_cast<uint64_t>(nCount) * sizeof(T);
    return pValues ? ReadRaw(pValues, nBytes) : Skip(nBytes);
}

// ---------------------------------------------------------------------------
// Values

#define QOR_READ_PLAIN(Name, T)                                                          \
    HRESULT XBinaryObjectIn::Name##Array(T* pValues, uint32_t nCount, const char*)       \
    {                                                                                    \
        return ReadPlain(pValues, nCount);                                               \
    }                                                                                    \
    HRESULT XBinaryObjectIn::Name(T* pValue, const char*)                                \
    {                                                                                    \
        T value{};                                                                       \
        HRESULT hr = ReadRaw(&value, sizeof(T));                                         \
        if (XSUCCEEDED(hr) && pValue)                                                    \
            *pValue = value;                                                             \
        return hr;                                                                       \
    }
// Each line defines the array reader and the single reader of one type. The single reader goes
// through a local, so a failed read leaves the caller's value unchanged and a null pointer still
// consumes the bytes.
QOR_READ_PLAIN(ReadFloat64, double)
QOR_READ_PLAIN(ReadFloat32, float)
QOR_READ_PLAIN(ReadUint64, uint64_t)
QOR_READ_PLAIN(ReadInt64, int64_t)
QOR_READ_PLAIN(ReadUint32, uint32_t)
QOR_READ_PLAIN(ReadInt32, int32_t)
QOR_READ_PLAIN(ReadUint16, uint16_t)
QOR_READ_PLAIN(ReadInt16, int16_t)
QOR_READ_PLAIN(ReadUint8, uint8_t)
QOR_READ_PLAIN(ReadInt8, int8_t)

HRESULT XBinaryObjectIn::ReadBool(bool* pValue, const char*)
{
    uint8_t b = 0;
    HRESULT hr = ReadRaw(&b, 1);
    if (XSUCCEEDED(hr) && pValue)
        *pValue = b != 0;
    return hr;
}

HRESULT XBinaryObjectIn::ReadBoolArray(bool* pValues, uint32_t nCount, const char* pszName)
{
    // Read one by one and not as a block: any nonzero byte must become true, and a byte such as 2
    // copied straight into a bool would not be a valid bool.
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = ReadBool(pValues ? &pValues[i] : nullptr, pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XBinaryObjectIn::ReadGuid(GUID* pValue, const char*)
{
    uint8_t a[16];
    HRESULT hr = ReadRaw(a, 16);
    if (XSUCCEEDED(hr) && pValue)
        *pValue = GetGuid(a);
    return hr;
}

HRESULT XBinaryObjectIn::ReadGuidArray(GUID* pValues, uint32_t nCount, const char* pszName)
{
    if (!pValues)
        return Skip(static_cast<uint64_t>(nCount) * 16);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = ReadGuid(&pValues[i], pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// The input holds only an index into the string table. Load empties that table before the
// post-load callbacks, so a string can be read only while objects are reading.
HRESULT XBinaryObjectIn::ReadString(XString* pValue, const char*)
{
    uint32_t nId = 0;
    HRESULT hr = ReadVarint(&nId);
    if (XFAILED(hr))
        return hr;
    if (nId >= m_Strings.size())
        return E_FAIL;
    if (pValue)
        *pValue = m_Strings[nId];
    return S_OK;
}

HRESULT XBinaryObjectIn::ReadStringArray(XString* pValues, uint32_t nCount, const char* pszName)
{
    // A null destination cannot be turned into one skip here, because the indices vary in length
    // and each must be decoded to find the next.
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = ReadString(pValues ? &pValues[i] : nullptr, pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// Enumerations are stored as plain 32-bit numbers. The name list is ignored, and the value is not
// checked against it.
HRESULT XBinaryObjectIn::ReadEnum(uint32_t* pValue, const char* const*, const char* pszName)
{
    return ReadUint32(pValue, pszName);
}

HRESULT XBinaryObjectIn::ReadEnumArray(uint32_t* pValues, uint32_t nCount, const char* const*, const char* pszName)
{
    return ReadUint32Array(pValues, nCount, pszName);
}

HRESULT XBinaryObjectIn::ReadBytes(void* pData, uint32_t nCount, const char*)
{
    return pData ? ReadRaw(pData, nCount) : Skip(nCount);
}

// Consumes the tag and compares it with the expected one, which shows early that reader and data
// are out of step. The bytes are consumed even when they differ.
HRESULT XBinaryObjectIn::ReadChunk(const void* pTag, uint32_t nTagLength, const char*)
{
    // Checked before the buffer below is sized, so a length beyond the input allocates nothing.
    if (!m_Input.Has(nTagLength))
        return E_FAIL;
    // Tags are short (every container starts with one): no allocation for them.
    uint8_t aShort[16];
    std::vector<uint8_t> buffer(nTagLength > sizeof(aShort) ? nTagLength : 0);
    uint8_t* pBuffer = nTagLength > sizeof(aShort) ? buffer.data() : aShort;
    HRESULT hr = ReadRaw(pBuffer, nTagLength);
    if (XFAILED(hr))
        return hr;
    return (nTagLength == 0 || std::memcmp(pBuffer, pTag, nTagLength) == 0) ? S_OK : E_FAIL;
}

// With 200 bytes left, a count of 1000 is refused. The caller's count is set to 0 on failure, so a
// loop over it does nothing.
HRESULT XBinaryObjectIn::ReadArrayCount(uint32_t* pnCount, const char*)
{
    uint32_t nCount = 0;
    HRESULT hr = ReadVarint(&nCount);
    // Every stored element takes at least one byte.
    if (XSUCCEEDED(hr) && !m_Input.CanHold(nCount, 1))
        hr = E_FAIL;
    if (pnCount)
        *pnCount = XSUCCEEDED(hr) ? nCount : 0;
    return hr;
}

// ---------------------------------------------------------------------------
// References

HRESULT XBinaryObjectIn::ReadReference(IXSerializable** ppObject)
{
    // Id 0 is the table's null entry and reads as a null reference. The object returned may not
    // have read its own values yet, since objects read in id order; work that needs them belongs
    // in a post-load callback.
    uint32_t nId = 0;
    HRESULT hr = ReadVarint(&nId);
    if (XFAILED(hr))
        return hr;
    if (nId >= m_nObjectCount || nId >= m_Objects.size())
        return E_FAIL;
    if (ppObject)
    {
        // The caller's pointer must be null or own a reference, because it is released here. The
        // new object is referenced first in case both are the same.
        IXSerializable* pNew = m_Objects[nId];
        if (pNew)
            pNew->AddRef();
        if (*ppObject)
            (*ppObject)->Release();
        *ppObject = pNew;
    }
    return S_OK;
}

HRESULT XBinaryObjectIn::ReadObject(IXSerializable** ppObject, const char*)
{
    // An idle reader takes the call as a request for the whole archive, a loading one as a single
    // reference. Load sets the caller's pointer to null without releasing it, whereas a reference
    // read releases the old object.
    switch (m_eState)
    {
    case kStateIdle:
        return Load(ppObject);
    case kStateLoading:
        return ReadReference(ppObject);
    default:
        return E_FAIL;
    }
}

HRESULT XBinaryObjectIn::ReadObjectArray(IXSerializable** ppObjects, uint32_t nCount, const char*)
{
    if (m_eState != kStateLoading)
        return E_FAIL;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = ReadReference(ppObjects ? &ppObjects[i] : nullptr);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XBinaryObjectIn::ReadInterface(void** ppInterface, REFGUID riid, const char* pszName)
{
    if (!ppInterface)
        return E_POINTER;
    // Starts null, so that reading the reference has nothing to release. The caller's old
    // interface is released afterwards, even when the read failed.
    IXSerializable* pObject = nullptr;
    HRESULT hr = ReadObject(&pObject, pszName);
    if (*reinterpret_cast<IXUnknown**>(ppInterface))
        (*reinterpret_cast<IXUnknown**>(ppInterface))->Release();
    *ppInterface = nullptr;
    // A stored null reference is a success with a null interface.
    if (XFAILED(hr) || !pObject)
        return hr;
    hr = pObject->QueryInterface(riid, ppInterface);
    if (!QOR_CHECK(XSUCCEEDED(hr), "SUCCEEDED(hr) && \"Interface not supported\""))
        *ppInterface = nullptr;
    // QueryInterface added a reference of its own for the caller; this returns the one from
    // ReadObject.
    pObject->Release();
    return hr;
}

// Gives the version the class had when the archive was written, so its Read can follow the older
// layout. A class without an entry in the type table gets its current version.
uint8_t XBinaryObjectIn::GetClassVersion(QorClass* pClass)
{
    if (!pClass)
        return 0;
    // Each class is looked up in the type table once per load; containers
    // ask for every class of theirs.
    for (const ClassVersion& known : m_ClassVersions)
        if (known.pClass == pClass)
            return known.uVersion;
    uint8_t uVersion = pClass->GetVersion();
    if (const GUID* pGuid = pClass->GetClassGuid())
        for (const TypeEntry& entry : m_Types)
            if (std::memcmp(&entry.guid, pGuid, sizeof(GUID)) == 0)
            {
                uVersion = static_cast<uint8_t>(entry.uVersion);
                break;
            }
    m_ClassVersions.push_back({pClass, uVersion});
    return uVersion;
}

// ---------------------------------------------------------------------------
// Load

HRESULT XBinaryObjectIn::ReadHeader()
{
    uint8_t a[QorArchive::kHeaderSize];
    HRESULT hr = ReadRaw(a, sizeof(a));
    if (XFAILED(hr))
        return hr;
    m_uVersion = GetU32(a + 4);
    // Older versions are accepted and newer ones refused, as their layout is unknown here.
    if (std::memcmp(a, "QORK", 4) != 0 || m_uVersion > QorArchive::kVersion)
        return E_FAIL;
    m_nTypeCount = GetU32(a + 24);
    m_nHeaderObjectCount = GetU32(a + 28);
    m_nRootId = GetU32(a + 32);
    if (!m_Input.CanHold(m_nTypeCount, QorArchive::kTypeEntrySize))
        return E_FAIL;
    // An archive holds its root at least; an object count beyond the bytes
    // of the whole input cannot be honest and would size the table by it.
    if (m_nHeaderObjectCount == 0 || m_nHeaderObjectCount > m_Input.Remaining() + QorArchive::kHeaderSize)
        return E_FAIL;
    // Ids start at 1, since 0 stands for null: with 5 objects the root must be 1 to 5.
    if (m_nRootId == 0 || m_nRootId > m_nHeaderObjectCount)
        return E_FAIL;
    return S_OK;
}

HRESULT XBinaryObjectIn::ReadTypeTable()
{
    m_Types.clear();
    m_Types.reserve(m_nTypeCount);
    // Summed in 64 bits so that the counts cannot wrap round to a matching total. They must add up
    // to the header's object count, already limited by the input size, which bounds what
    // CreateObjects makes.
    uint64_t nTotal = 0;
    for (uint32_t i = 0; i < m_nTypeCount; ++i)
    {
        uint8_t a[QorArchive::kTypeEntrySize];
        HRESULT hr = ReadRaw(a, sizeof(a));
        if (XFAILED(hr))
            return hr;
        if (std::memcmp(a, "TYPE", 4) != 0)
            return E_FAIL;
        TypeEntry entry;
        entry.uVersion = GetU32(a + 4);
        entry.nInstanceCount = GetU32(a + 8);
        entry.guid = GetGuid(a + 16);
        nTotal += entry.nInstanceCount;
        m_Types.push_back(entry);
    }
    return nTotal == m_nHeaderObjectCount ? S_OK : E_FAIL;
}

HRESULT XBinaryObjectIn::ReadGuidBlock()
{
    // Older archives have no such block: nothing may be consumed, as the schema block follows
    // directly.
    if (m_uVersion < QorArchive::kVersion)
        return S_OK;
    uint8_t a[QorArchive::kGuidHeaderSize];
    HRESULT hr = ReadRaw(a, sizeof(a));
    if (XFAILED(hr))
        return hr;
    if (std::memcmp(a, "GUID", 4) != 0)
        return E_FAIL;
    return Skip(static_cast<uint64_t>(GetU32(a + 4)) * 16);
}

HRESULT XBinaryObjectIn::ReadSchemaBlock()
{
    uint8_t a[QorArchive::kSchemaHeaderSize];
    HRESULT hr = ReadRaw(a, sizeof(a));
    if (XFAILED(hr))
        return hr;
    if (std::memcmp(a, "SCHM", 4) != 0)
        return E_FAIL;
    // The schema is passed over by its stored size; the classes' own Read methods determine the
    // layout.
    return Skip(GetU32(a + 8));
}

HRESULT XBinaryObjectIn::ReadStringTable()
{
    m_Strings.clear();
    uint8_t a[QorArchive::kStringHeaderSize];
    HRESULT hr = ReadRaw(a, sizeof(a));
    if (XFAILED(hr))
        return hr;
    if (std::memcmp(a, "STRS", 4) != 0)
        return E_FAIL;
    uint32_t nCount = GetU32(a + 4);
    uint32_t nDataSize = GetU32(a + 8);
    // Both sizes are checked together, in 64 bits, before the two buffers are allocated from them.
    if (!m_Input.Has(static_cast<uint64_t>(nCount) * 4 + nDataSize))
        return E_FAIL;
    std::vector<uint8_t> offsets(static_cast<size_t>(nCount) * 4);
    std::vector<char> data(nDataSize);
    hr = ReadRaw(offsets.data(), offsets.size());
    if (XSUCCEEDED(hr))
        hr = ReadRaw(data.data(), data.size());
    if (XFAILED(hr))
        return hr;
    m_Strings.resize(nCount);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        uint32_t nOffset = GetU32(&offsets[static_cast<size_t>(i) * 4]);
        if (nOffset >= nDataSize)
            return E_FAIL;
        // The terminator must lie inside the data. For the bytes "ab", 0, "c", 0 and offsets 0 and
        // 3, the strings are "ab" (length 2) and "c"; an offset of 5 fails the test above.
        const void* pEnd = std::memchr(&data[nOffset], 0, nDataSize - nOffset);
        if (!pEnd)
            return E_FAIL;
        uint32_t nLength = static_cast<uint32_t>(static_cast<const char*>(pEnd) - &data[nOffset]);
        if (nLength)
            m_Strings[i].Assign(&data[nOffset], nLength);
    }
    return S_OK;
}

HRESULT XBinaryObjectIn::CreateObjects()
{
    Rezur* pRezur = QorGetRezur();
    // Slot 0 is the null entry, so an object's id is its index. Ids follow the type table: types
    // with 2 and 3 instances get ids 1 to 2 and 3 to 5.
    m_Objects.assign(1, nullptr);
    m_Objects.reserve(static_cast<size_t>(m_nHeaderObjectCount) + 1);
    for (const TypeEntry& entry : m_Types)
    {
        // A type without instances need not be registered, so it is passed over before the class
        // lookup.
        if (entry.nInstanceCount == 0)
            continue;
        QorClass* pClass = pRezur->FindClass(&entry.guid);
        // Archive data makes data objects only: never a singleton, a service
        // or any other class whose creation has effects beyond itself.
        if (!pClass || !pClass->IsArchiveData())
            return E_FAIL;
        for (uint32_t i = 0; i < entry.nInstanceCount; ++i)
        {
            IXUnknown* pUnk = pClass->CreateInstance();
            if (!pUnk)
                return E_FAIL;
            IXSerializable* pObject = nullptr;
            if (XFAILED(QorQueryInterface(pUnk, &pObject)) || !pObject || !pObject->GetClass())
            {
                if (pObject)
                    pObject->Release();
                else
                {
                    // The query gave no reference to drop, so one is added and released to let the
                    // instance destroy itself.
                    pUnk->AddRef();
                    pUnk->Release();
                }
                return E_FAIL;
            }
            m_Objects.push_back(pObject);
        }
    }
    // Includes the null slot: 5 objects give 6, and ids are valid below it. On an earlier failure
    // the objects made so far stay in the table, and Load releases them.
    m_nObjectCount = static_cast<uint32_t>(m_Objects.size());
    return S_OK;
}

void XBinaryObjectIn::ReleaseObjects(bool bBreakReferences)
{
    // Objects that refer to each other in a ring would outlive the table's references. All links
    // are broken first, while the table still keeps every object alive.
    QorReferenceBreaker pfnBreaker = QorGetReferenceBreaker();
    if (bBreakReferences && pfnBreaker)
        for (IXSerializable* pObject : m_Objects)
            if (pObject)
                pfnBreaker(pObject);
    // The member is emptied before anything is released, so code run by a destructor finds no
    // half-released table.
    std::vector<IXSerializable*> objects;
    objects.swap(m_Objects);
    for (IXSerializable* pObject : objects)
        if (pObject)
            pObject->Release();
    m_nObjectCount = 0;
}

HRESULT XBinaryObjectIn::Load(IXSerializable** ppRoot)
{
    if (!ppRoot)
        return E_POINTER;
    *ppRoot = nullptr;
    m_eState = kStateLoading;
    m_PostLoad.clear();
    m_ClassVersions.clear();
    // A missing stream keeps this failure and goes through the same clean-up as a bad archive.
    HRESULT hr = E_FAIL;
    if (QOR_CHECK(m_pStream, "m_pStream != 0"))
    {
        hr = m_Input.Begin(m_pStream.Get());
        if (XSUCCEEDED(hr))
            hr = ReadHeader();
        if (XSUCCEEDED(hr))
            hr = ReadTypeTable();
        if (XSUCCEEDED(hr))
            hr = ReadGuidBlock();
        if (XSUCCEEDED(hr))
            hr = ReadSchemaBlock();
        if (XSUCCEEDED(hr))
            hr = ReadStringTable();
        if (XSUCCEEDED(hr))
            hr = CreateObjects();
    }
    if (XSUCCEEDED(hr))
    {
        *ppRoot = m_Objects[m_nRootId];
        (*ppRoot)->AddRef();
        // All objects exist by now, so one may refer to another with a higher id. The loop starts
        // at 1 to pass the null slot.
        for (uint32_t nId = 1; nId < m_nObjectCount && XSUCCEEDED(hr); ++nId)
        {
            hr = m_Objects[nId]->Read(this);
            if (XFAILED(hr))
                break;
            if (m_pHook)
                m_pHook->OnObjectRead(nId, m_Objects[nId]);
            if (m_pfnProgress)
                m_pfnProgress();
        }
    }
    // The stream stands where reading stopped.
    m_Input.End();
    if (XFAILED(hr))
    {
        if (*ppRoot)
        {
            (*ppRoot)->Release();
            *ppRoot = nullptr;
        }
        // Half-read objects may already refer to each other, so their links are broken too. The
        // reader returns to idle and can load again.
        ReleaseObjects(true);
        m_Strings.clear();
        m_PostLoad.clear();
        m_eState = kStateIdle;
        return hr;
    }
    m_Strings.clear();

    // The callbacks' user data are often objects of this archive that nothing
    // else holds: the table keeps them alive until the callbacks have run,
    // though references can no longer be read.
    m_eState = kStateCallbacks;
    std::vector<PostLoad> callbacks;
    // Moved out first, so a callback that adds another entry does not change the list being
    // walked.
    callbacks.swap(m_PostLoad);
    // Higher priorities run first, and equal ones in the order they were added: priorities 0, 10,
    // 0 run as second, first, third.
    std::stable_sort(callbacks.begin(), callbacks.end(),
                     [](const PostLoad& a, const PostLoad& b) { return a.nPriority > b.nPriority; });
    for (const PostLoad& cb : callbacks)
        if (cb.pfnCallback)
            cb.pfnCallback(cb.pUserData, this);
    QorBreakUnreachable(m_Objects, *ppRoot);
    // References are left intact here, because the root's objects now belong to the caller. This
    // must come after the call above, which still needs the filled table.
    ReleaseObjects(false);
    m_eState = kStateIdle;
    return S_OK;
}
