// Writer of binary object archives (".qor"): a graph of serialisable objects
// saved from one root. The archive names each object's class by class GUID
// so a reader can create every object before any reads its data; references
// inside the data are small object ids.
//
// File layout (little-endian, no padding between blocks):
//   header (64 bytes): "QORK", u32 version 0x02000000, 16 zero bytes,
//       u32 type count, u32 object count, u32 root id, 28 zero bytes;
//   type table: per class, 64 bytes: "TYPE", u32 class version, u32 instance
//       count, u32 0, 16-byte class GUID, 32-byte name (at most 31 chars);
//       every class with instances and all its ancestors, by name;
//   GUID block: "GUID", u32 count, u32 0, u32 0, then count GUIDs;
//   schema block: "SCHM", u16 1, u16 entry count, u32 entry bytes, u32 0;
//   string table: "STRS", u32 count, u32 data size, count u32 offsets,
//       the data (every string with its zero byte, in byte-wise order);
//   object data of ids 1..count, each as its Write produced it.
// References, string ids and array counts are 7-bit variable-length
// integers, least significant group first.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xbase/IXObjectOutputStream.h"
#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class IXStream;

inline constexpr GUID CLSID_XBinaryObjectOut = {0x94CF4788, 0x297E, 0x4A14, {0x86, 0x72, 0x83, 0xCE, 0xE7, 0x07, 0x5A, 0x92}};

// Archive constants shared by the writer and the reader.
namespace QorArchive
{
constexpr uint32_t kVersion = 0x02000000;
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kTypeEntrySize = 64;
constexpr uint32_t kGuidHeaderSize = 16;
constexpr uint32_t kSchemaHeaderSize = 16;
constexpr uint32_t kStringHeaderSize = 12;
constexpr uint32_t kMaxClassName = 31;
} // namespace QorArchive

class XBinaryObjectOut : public QorObject<IXObjectOutputStream, QOR::OnHeap>, public IXRawValueOutput
{
    QOR_DECLARE_CLASS(XBinaryObjectOut)
    QOR_BEGIN_INTERFACE_MAP(XBinaryObjectOut)
        QOR_INTERFACE_ENTRY(IXObjectOutputStream)
        QOR_INTERFACE_ENTRY(IXRawValueOutput)
    QOR_END_INTERFACE_MAP()

public:
    enum State
    {
        kStateIdle = 0,
        kStateCollecting = 1,
        kStateWriting = 2,
    };

    XBinaryObjectOut();
    ~XBinaryObjectOut() override;

    HRESULT SetStream(IXStream* pStream) override;
    HRESULT BeginAttributes(const char* pszName, uint32_t uFlags) override;
    HRESULT EndAttributes(const char* pszName) override;
    // Idle: saves the archive with pObject as root and returns the first
    // failure of the stream or of an object's Write, else S_OK.
    HRESULT SaveObject(IXSerializable* pObject, const char* pszName) override;
    HRESULT SaveObjectArray(IXSerializable* const* ppObjects, uint32_t nCount, const char* pszName) override;
    HRESULT WriteGuidArray(const GUID* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteGuid(const GUID* pValue, const char* pszName, bool bDefault) override;
    HRESULT WriteStringArray(const XString* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteString(const XString* pValue, const char* pszName, bool bDefault) override;
    HRESULT WriteFloat64Array(const double* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteFloat64(double dValue, const char* pszName, bool bDefault) override;
    HRESULT WriteFloat32Array(const float* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteFloat32(float fValue, const char* pszName, bool bDefault) override;
    HRESULT WriteUint64Array(const uint64_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteInt64Array(const int64_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteUint64(uint64_t uValue, const char* pszName, bool bDefault) override;
    HRESULT WriteInt64(int64_t nValue, const char* pszName, bool bDefault) override;
    HRESULT WriteUint32Array(const uint32_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteInt32Array(const int32_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteUint32(uint32_t uValue, const char* pszName, bool bDefault) override;
    HRESULT WriteInt32(int32_t nValue, const char* pszName, bool bDefault) override;
    HRESULT WriteUint16Array(const uint16_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteInt16Array(const int16_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteUint16(uint16_t uValue, const char* pszName, bool bDefault) override;
    HRESULT WriteInt16(int16_t nValue, const char* pszName, bool bDefault) override;
    HRESULT WriteUint8Array(const uint8_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteInt8Array(const int8_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteUint8(uint8_t uValue, const char* pszName, bool bDefault) override;
    HRESULT WriteInt8(int8_t nValue, const char* pszName, bool bDefault) override;
    HRESULT WriteBoolArray(const bool* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT WriteBool(bool bValue, const char* pszName, bool bDefault) override;
    HRESULT WriteEnum(uint32_t uValue, const char* const* ppszValueNames, const char* pszName,
                      bool bDefault) override;
    HRESULT WriteEnumArray(const uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                           const char* pszName) override;
    HRESULT WriteBytes(const void* pData, uint32_t nCount, const char* pszName) override;
    // IXRawValueOutput: the bytes as they are, in one write.
    HRESULT WriteRawValues(const void* pData, uint64_t nBytes) override;
    HRESULT WriteChunk(const void* pTag, uint32_t nTagLength, const char* pszName) override;
    HRESULT WriteArrayCount(uint32_t nCount, const char* pszName) override;

    // The steps of a save, in order.
    virtual HRESULT WriteHeader();
    virtual HRESULT WriteTypeTable();
    virtual HRESULT WriteGuidBlock();
    virtual HRESULT WriteSchemaBlock();
    virtual HRESULT WriteStringTable();
    virtual HRESULT WriteReserved() { return E_NOTIMPL; }

    State GetState() const { return m_eState; }
    uint32_t GetStringCount() const { return m_nNextStringId; }

private:
    struct ClassEntry
    {
        QorClass* pClass = nullptr;
        uint32_t nInstanceCount = 0;
        uint32_t nIdentifierBase = 0;
        uint32_t nIdentifierCounter = 0;
    };
    // Ordered by the class name's bytes (then by class, for equal names).
    typedef std::pair<std::string, QorClass*> ClassKey;

    HRESULT Primitive(const void* pData, uint32_t nBytes);
    HRESULT WriteVarint(uint32_t uValue);
    HRESULT SaveGraph(IXSerializable* pRoot);
    void Collect(IXSerializable* pObject);
    ClassEntry* FindOrAddEntry(QorClass* pClass);
    // Keeps the first failure of the save.
    HRESULT Note(HRESULT hr)
    {
        if (XFAILED(hr) && XSUCCEEDED(m_hrFirstFailure))
            m_hrFirstFailure = hr;
        return hr;
    }

    QorPtr<IXStream> m_pStream;
    State m_eState = kStateIdle;
    std::map<ClassKey, ClassEntry> m_ClassMap;
    std::unordered_map<IXSerializable*, uint32_t> m_ObjectMap;
    std::vector<IXSerializable*> m_Collected;
    std::map<XString, uint32_t> m_Strings;
    uint32_t m_nNextStringId = 1;
    IXSerializable* m_pRoot = nullptr;
    HRESULT m_hrFirstFailure = S_OK;
};
