/*
 * Saves an object graph by calling each reachable object's Write twice, with m_eState deciding
 * what the same calls do. In the first pass Primitive drops the bytes while SaveObject and
 * WriteString gather the objects, classes and strings. SaveGraph then hands out ids and writes the
 * blocks that depend on those totals, and the second pass sends the object data to the stream. An
 * object's Write must therefore name the same objects and strings both times. A failure does not
 * stop the save: Note keeps the first one and SaveGraph returns it at the end.
 */
#include "xbase/XBinaryObjectOut.h"

#include <cstring>

#include "xbase/IXStream.h"
#include "xbase/XBaseUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_CLASS(XBinaryObjectOut, XBinaryObjectOut, &CLSID_XBinaryObjectOut, &g_XBaseUnit)

namespace
{
// Shifting byte by byte gives little-endian output whatever the host's order: 0x02000000 becomes
// 00 00 00 02.
void PutU32(uint8_t* p, uint32_t u)
{
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// The first three fields are stored little-endian and the last eight bytes as they stand, so a
// GUID starting with 0x94CF4788 begins 88 47 CF 94.
void PutGuid(uint8_t* p, const GUID& g)
{
    PutU32(p, g.Data1);
    p[4] = static_cast<uint8_t>(g.Data2);
    p[5] = static_cast<uint8_t>(g.Data2 >> 8);
    p[6] = static_cast<uint8_t>(g.Data3);
    p[7] = static_cast<uint8_t>(g.Data3 >> 8);
    std::memcpy(p + 8, g.Data4, 8);
}
} // namespace

XBinaryObjectOut::XBinaryObjectOut()
{
    // Id 0 is taken by the default string before anything is collected, which is why
    // m_nNextStringId starts at 1.
    m_Strings.emplace(XString(), 0);
}

XBinaryObjectOut::~XBinaryObjectOut()
{
}

HRESULT XBinaryObjectOut::SetStream(IXStream* pStream)
{
    // The stream cannot be swapped during a save, so an object's Write that calls this gets E_FAIL
    // and the archive stays on one stream.
    if (m_eState != kStateIdle)
        return E_FAIL;
    m_pStream = pStream;
    return S_OK;
}

// All output ends up here. Writing while idle fails, because only SaveGraph opens the other two
// states.
HRESULT XBinaryObjectOut::Primitive(const void* pData, uint32_t nBytes)
{
    QOR_ASSERT(m_pStream);
    switch (m_eState)
    {
    case kStateCollecting:
        return S_OK;
    case kStateWriting:
    {
        if (!m_pStream)
            return Note(E_FAIL);
        // Empty arrays and an empty string data block may come with a null pointer, so they never
        // reach the stream.
        if (nBytes == 0)
            return S_OK;
        uint32_t nWritten = 0;
        HRESULT hr = m_pStream->Write(pData, nBytes, &nWritten);
        // A stream may report success after taking only part of the bytes; that counts as a
        // failure, since everything after it would be shifted.
        if (XSUCCEEDED(hr) && nWritten != nBytes)
            hr = E_FAIL;
        return Note(hr);
    }
    default:
        QOR_CHECK(false, "Internal error");
        return E_FAIL;
    }
}

// Five bytes suffice for 32 bits in groups of 7. For 300 the low group 0x2C gets the continuation
// bit and becomes AC, then 02 follows. The do-while makes 0 come out as one zero byte.
HRESULT XBinaryObjectOut::WriteVarint(uint32_t uValue)
{
    uint8_t aBytes[5];
    uint32_t n = 0;
    do
    {
        uint8_t b = static_cast<uint8_t>(uValue & 0x7F);
        uValue >>= 7;
        aBytes[n++] = static_cast<uint8_t>(uValue ? (b | 0x80) : b);
    } while (uValue);
    return Primitive(aBytes, n);
}

// Attribute groups and value names leave no trace in the archive. Values are told apart by order
// alone, so an object has to read them back in the order it wrote them.
HRESULT XBinaryObjectOut::BeginAttributes(const char*, uint32_t)
{
    return S_OK;
}

HRESULT XBinaryObjectOut::EndAttributes(const char*)
{
    return S_OK;
}

XBinaryObjectOut::ClassEntry* XBinaryObjectOut::FindOrAddEntry(QorClass* pClass)
{
    ClassKey key(pClass->GetClassName() ? pClass->GetClassName() : "", pClass);
    auto it = m_ClassMap.find(key);
    if (it != m_ClassMap.end())
        return &it->second;
    // New classes may only appear while collecting: once ids are assigned, another entry would
    // upset the id ranges and the type count in the header.
    QOR_ASSERT(m_eState == kStateCollecting);
    ClassEntry& entry = m_ClassMap[key];
    entry.pClass = pClass;
    return &entry;
}

void XBinaryObjectOut::Collect(IXSerializable* pObject)
{
    if (m_ObjectMap.count(pObject))
        return;
    QorClass* pClass = pObject->GetClass();
    if (!QOR_CHECK(pClass, "pObject->GetClass()"))
    {
        Note(E_FAIL);
        return;
    }
    FindOrAddEntry(pClass)->nInstanceCount++;
    // The object is entered before its Write runs, so a cycle leading back to it ends at the check
    // above. The 0 is only a placeholder, as ids depend on the totals for each class.
    m_ObjectMap.emplace(pObject, 0);
    m_Collected.push_back(pObject);
    // Ancestors get an entry too, with an instance count of 0 unless objects of exactly that class
    // are also saved.
    for (QorClass* p = pClass; p;)
    {
        FindOrAddEntry(p);
        if (p->IsRoot())
            break;
        p = p->GetParent();
    }
    // Write calls back into SaveObject for each reference, which collects the referenced object in
    // turn.
    Note(pObject->Write(this));
}

HRESULT XBinaryObjectOut::SaveGraph(IXSerializable* pRoot)
{
    QOR_ASSERT(m_eState == kStateIdle);
    if (!pRoot)
        return E_POINTER;
    if (!QOR_CHECK(m_pStream, "m_pStream"))
        return E_FAIL;
    m_pRoot = pRoot;
    m_hrFirstFailure = S_OK;
    m_ClassMap.clear();
    m_ObjectMap.clear();
    m_Collected.clear();

    m_eState = kStateCollecting;
    Collect(pRoot);

    m_eState = kStateWriting;
    // Each class gets a consecutive run of ids in map order, starting at 1 because 0 means a null
    // reference. With instance counts 2, 0 and 1 the bases are 1, 3 and 3, giving ids 1 and 2 to
    // the first class and 3 to the last. The counts in the type table are thus enough to tell the
    // class of any id.
    uint32_t nRunning = 1;
    for (auto& it : m_ClassMap)
    {
        it.second.nIdentifierBase = it.second.nIdentifierCounter = nRunning;
        nRunning += it.second.nInstanceCount;
    }
    // The map now changes from a set of visited objects to the final ids, which WriteHeader and
    // SaveObject look up.
    m_ObjectMap.clear();
    std::vector<IXSerializable*> byId(m_Collected.size() + 1, nullptr);
    for (IXSerializable* pObject : m_Collected)
    {
        ClassEntry* pEntry = FindOrAddEntry(pObject->GetClass());
        uint32_t nId = pEntry->nIdentifierCounter++;
        m_ObjectMap[pObject] = nId;
        if (nId < byId.size())
            byId[nId] = pObject;
    }

    WriteHeader();
    WriteTypeTable();
    WriteGuidBlock();
    WriteSchemaBlock();
    WriteStringTable();
    // Data follows id order, not the order of discovery, because nothing in the archive marks
    // where an object's data begins or whose it is.
    for (size_t nId = 1; nId < byId.size(); ++nId)
        if (byId[nId])
            Note(byId[nId]->Write(this));

    m_eState = kStateIdle;
    m_pRoot = nullptr;
    // The collected pointers are plain and hold no reference, so they are dropped once the save is
    // over.
    m_Collected.clear();
    return m_hrFirstFailure;
}

HRESULT XBinaryObjectOut::SaveObject(IXSerializable* pObject, const char*)
{
    switch (m_eState)
    {
    case kStateIdle:
        return SaveGraph(pObject);
    case kStateCollecting:
        if (pObject)
            Collect(pObject);
        return S_OK;
    case kStateWriting:
    {
        if (!pObject)
            return WriteVarint(0);
        auto it = m_ObjectMap.find(pObject);
        // An object first mentioned in the second pass has no id and no data in the archive. A
        // null reference keeps the layout readable, and the noted failure makes the save fail.
        if (!QOR_CHECK(it != m_ObjectMap.end(), "it != m_ObjectMap.end()"))
        {
            Note(E_FAIL);
            return WriteVarint(0);
        }
        return WriteVarint(it->second);
    }
    }
    QOR_CHECK(false, "Internal error");
    return E_FAIL;
}

// The result is the first failure of the save so far, which may come from an earlier object and
// not from this array.
HRESULT XBinaryObjectOut::SaveObjectArray(IXSerializable* const* ppObjects, uint32_t nCount, const char* pszName)
{
    for (uint32_t i = 0; i < nCount; ++i)
        SaveObject(ppObjects[i], pszName);
    return m_hrFirstFailure;
}

HRESULT XBinaryObjectOut::WriteHeader()
{
    uint8_t aHeader[QorArchive::kHeaderSize] = {};
    std::memcpy(aHeader, "QORK", 4);
    PutU32(aHeader + 4, QorArchive::kVersion);
    PutU32(aHeader + 24, static_cast<uint32_t>(m_ClassMap.size()));
    PutU32(aHeader + 28, static_cast<uint32_t>(m_Collected.size()));
    // The root's id is looked up because it need not be 1: its class may sort after others.
    auto it = m_ObjectMap.find(m_pRoot);
    PutU32(aHeader + 32, it != m_ObjectMap.end() ? it->second : 0);
    return Primitive(aHeader, sizeof(aHeader));
}

HRESULT XBinaryObjectOut::WriteTypeTable()
{
    HRESULT hrFirst = S_OK;
    // The entries must come in the same map order that handed out the ids.
    for (auto& it : m_ClassMap)
    {
        ClassEntry& entry = it.second;
        QOR_ASSERT((entry.nIdentifierCounter - entry.nIdentifierBase) == entry.nInstanceCount);
        uint8_t aEntry[QorArchive::kTypeEntrySize] = {};
        std::memcpy(aEntry, "TYPE", 4);
        PutU32(aEntry + 4, entry.pClass->GetVersion());
        PutU32(aEntry + 8, entry.nInstanceCount);
        // A class without a GUID leaves these 16 bytes zero.
        if (const GUID* pGuid = entry.pClass->GetClassGuid())
            PutGuid(aEntry + 16, *pGuid);
        const std::string& name = it.first.first;
        // Longer names are cut to 31 bytes, so the 32-byte field keeps a closing zero.
        std::memcpy(aEntry + 32, name.data(), name.size() < QorArchive::kMaxClassName ? name.size() : QorArchive::kMaxClassName);
        HRESULT hr = Primitive(aEntry, sizeof(aEntry));
        if (XFAILED(hr) && XSUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    return hrFirst;
}

HRESULT XBinaryObjectOut::WriteGuidBlock()
{
    // No GUIDs are ever collected: the block is its header with a count of 0.
    uint8_t aBlock[QorArchive::kGuidHeaderSize] = {};
    std::memcpy(aBlock, "GUID", 4);
    return Primitive(aBlock, sizeof(aBlock));
}

HRESULT XBinaryObjectOut::WriteSchemaBlock()
{
    uint8_t aBlock[QorArchive::kSchemaHeaderSize] = {};
    std::memcpy(aBlock, "SCHM", 4);
    aBlock[4] = 1; // schema version 1, no entries
    return Primitive(aBlock, sizeof(aBlock));
}

// Offsets are indexed by id while the data follows the map's order. If "b" was collected first (id
// 1) and "a" second (id 2), the data holds the default string, "a", "b" and the offsets are 0, 3,
// 1.
HRESULT XBinaryObjectOut::WriteStringTable()
{
    std::vector<uint8_t> offsets(static_cast<size_t>(m_nNextStringId) * 4, 0);
    std::vector<char> data;
    for (auto& it : m_Strings)
    {
        if (it.second < m_nNextStringId)
            PutU32(&offsets[static_cast<size_t>(it.second) * 4], static_cast<uint32_t>(data.size()));
        data.insert(data.end(), static_cast<const char*>(it.first), static_cast<const char*>(it.first) + it.first.GetLength() + 1);
    }
    uint8_t aHeader[QorArchive::kStringHeaderSize] = {};
    std::memcpy(aHeader, "STRS", 4);
    PutU32(aHeader + 4, m_nNextStringId);
    PutU32(aHeader + 8, static_cast<uint32_t>(data.size()));
    HRESULT hr = Primitive(aHeader, sizeof(aHeader));
    if (XSUCCEEDED(hr))
        hr = Primitive(offsets.data(), static_cast<uint32_t>(offsets.size()));
    if (XSUCCEEDED(hr))
        hr = Primitive(data.data(), static_cast<uint32_t>(data.size()));
    return hr;
}

HRESULT XBinaryObjectOut::WriteString(const XString* pValue, const char*, bool)
{
    if (m_eState == kStateCollecting)
    {
        // A repeated string keeps its first id, and the counter advances only on a real insertion,
        // so ids stay without gaps.
        if (m_Strings.emplace(*pValue, m_nNextStringId).second)
            ++m_nNextStringId;
        return S_OK;
    }
    if (m_eState != kStateWriting)
        return Primitive(nullptr, 0);
    auto it = m_Strings.find(*pValue);
    // A string the collection pass never saw has no id in the table already
    // written.
    if (!QOR_CHECK(it != m_Strings.end(), "it != m_Strings.end()"))
    {
        Note(E_FAIL);
        return WriteVarint(0);
    }
    return WriteVarint(it->second);
}

HRESULT XBinaryObjectOut::WriteStringArray(const XString* pValues, uint32_t nCount, const char* pszName)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = WriteString(&pValues[i], pszName, false);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XBinaryObjectOut::WriteGuid(const GUID* pValue, const char*, bool)
{
    uint8_t a[16];
    PutGuid(a, *pValue);
    return Primitive(a, 16);
}

HRESULT XBinaryObjectOut::WriteGuidArray(const GUID* pValues, uint32_t nCount, const char* pszName)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = WriteGuid(&pValues[i], pszName, false);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// Numbers are stored as their little-endian in-memory bytes.
#define QOR_WRITE_PLAIN(Name, T)                                                                   \
    HRESULT XBinaryObjectOut::Name##Array(const T* pValues, uint32_t nCount, const char*)          \
    {                                                                                              \
        return Primitive(pValues, static_cast<uint32_t>(nCount * sizeof(T)));                      \
    }                                                                                              \
    HRESULT XBinaryObjectOut::Name(T value, const char*, bool)                                     \
    {                                                                                              \
        return Primitive(&value, sizeof(T));                                                       \
    }
// Neither form stores a type or a count; an object that writes an array of varying length has to
// record the count itself, for instance with WriteArrayCount.
QOR_WRITE_PLAIN(WriteFloat64, double)
QOR_WRITE_PLAIN(WriteFloat32, float)
QOR_WRITE_PLAIN(WriteUint64, uint64_t)
QOR_WRITE_PLAIN(WriteInt64, int64_t)
QOR_WRITE_PLAIN(WriteUint32, uint32_t)
QOR_WRITE_PLAIN(WriteInt32, int32_t)
QOR_WRITE_PLAIN(WriteUint16, uint16_t)
QOR_WRITE_PLAIN(WriteInt16, int16_t)
QOR_WRITE_PLAIN(WriteUint8, uint8_t)
QOR_WRITE_PLAIN(WriteInt8, int8_t)

HRESULT XBinaryObjectOut::WriteBoolArray(const bool* pValues, uint32_t nCount, const char*)
{
    return Primitive(pValues, nCount);
}

HRESULT XBinaryObjectOut::WriteBool(bool bValue, const char*, bool)
{
    uint8_t b = bValue ? 1 : 0;
    return Primitive(&b, 1);
}

// The names are ignored and the number is stored in four bytes, so renumbering an enum changes the
// meaning of existing archives while renaming its values does not.
HRESULT XBinaryObjectOut::WriteEnum(uint32_t uValue, const char* const*, const char*, bool)
{
    return Primitive(&uValue, 4);
}

HRESULT XBinaryObjectOut::WriteEnumArray(const uint32_t* pValues, uint32_t nCount, const char* const*, const char*)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = Primitive(&pValues[i], 4);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XBinaryObjectOut::WriteBytes(const void* pData, uint32_t nCount, const char*)
{
    return Primitive(pData, nCount);
}

// Large blocks go out in steps of at most 1 GiB: 2.5 GiB takes three writes. If one fails, the
// earlier steps are already in the stream.
HRESULT XBinaryObjectOut::WriteRawValues(const void* pData, uint64_t nBytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // The byte stream takes 32-bit lengths.
    constexpr uint64_t kStep = 0x40000000u;
    while (nBytes > 0)
    {
        uint32_t n = static_cast<uint32_t>(nBytes < kStep ? nBytes : kStep);
        HRESULT hr = Primitive(p, n);
        if (XFAILED(hr))
            return hr;
        p += n;
        nBytes -= n;
    }
    return S_OK;
}

// The tag is stored without its length, so the reader must already know how many bytes to expect.
HRESULT XBinaryObjectOut::WriteChunk(const void* pTag, uint32_t nTagLength, const char*)
{
    return Primitive(pTag, nTagLength);
}

HRESULT XBinaryObjectOut::WriteArrayCount(uint32_t nCount, const char*)
{
    return WriteVarint(nCount);
}
