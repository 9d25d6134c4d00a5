// Writer of XML object archives: the text twin of the binary archive.
//
// Document (each line ends with one line feed; indentation by spaces):
//   <?xml version='1.0' ?>
//   <qorArchive>
//     <qorObjects>
//       <ClassName id='id-0'>          one element per object, entry order
//         <Field>text</Field>           a single value
//         <Field x='1' y='2' />          an attribute group (compound value)
//         <Ref href='id-1'/>             an object reference ("Null": none)
//         <Blob><![CDATA[ ... ]]>        a byte block (base64, 80-char lines)
//         </Blob>
//       </ClassName>
//     </qorObjects>
//   </qorArchive>
// Arrays are runs of elements sharing one name; nothing records counts.
//
// One SaveObject on an idle writer writes the whole graph: a collecting pass
// (each object's Write runs once and only references are followed, so the
// root is entry 1 and every object is an entry at its first reference), then
// the writing pass. One writer writes one archive.
//
// The writer fails, instead of leaving a file that cannot be read back, when
// a text cannot be carried by XML (control bytes, invalid UTF-8), a name is
// not an XML name, the graph is deeper than kMaxDepth, or the stream refuses
// a write. Reals are written with "%g" (six significant digits).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "xbase/IXObjectOutputStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class IXStream;
class XmlInstanceTag;

inline constexpr GUID CLSID_XXmlObjectOut = {0x40A0EB04, 0xED00, 0x49B3, {0xB9, 0x98, 0x72, 0x42, 0xBE, 0x6D, 0xD6, 0x5A}};
inline constexpr GUID IID_IXXmlObjectOutputStream = {0x5B0E21C4, 0x7F3A, 0x4D52, {0x9C, 0x1E, 0x3A, 0x60, 0x8D, 0x14, 0x27, 0xB9}};
inline constexpr GUID IID_IXXmlTagSource = {0x9E4C6A10, 0x2B7D, 0x4F83, {0xA5, 0x41, 0x6C, 0x0D, 0x93, 0x52, 0xE8, 0x17}};

class IXXmlObjectOutputStream : public IXObjectOutputStream
{
public:
    virtual HRESULT SetSkipDefaultValues(bool bSkip) = 0;
};
QOR_DECLARE_IID(IXXmlObjectOutputStream, IID_IXXmlObjectOutputStream);

// Where the writer finds the instance tags of objects (their preferred ids).
class IXXmlTagSource : public IXUnknown
{
public:
    // The object's tag, or null; the source keeps it.
    virtual XmlInstanceTag* GetInstanceTag(IXSerializable* pObject) = 0;
};
QOR_DECLARE_IID(IXXmlTagSource, IID_IXXmlTagSource);

// Gives ids to objects without a tag. Not reference counted: the caller keeps
// it alive until the archive is written.
class XXmlObjectIdGenerator
{
public:
    virtual ~XXmlObjectIdGenerator() = default;
    // Non-negative when it has set the id.
    virtual HRESULT GenerateId(XString* pId, IXSerializable* pObject) = 0;
};

// States shared by the XML writer and reader.
namespace XXml
{
enum ArchiveState
{
    kStateIdle = 0,
    kStateCollecting,
    kStateWriting,
    kStateExpectArchive,
    kStateInArchive,
    kStateInHeader,
    kStateInUnit,
    kStateInObjects,
    kStateInObject,
    kStateInField,
    kStateDone,
    kStateError,
};
} // namespace XXml

class XXmlObjectOut : public QorObject<IXXmlObjectOutputStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XXmlObjectOut)
    QOR_BEGIN_INTERFACE_MAP(XXmlObjectOut)
        QOR_INTERFACE_ENTRY(IXObjectOutputStream)
    QOR_END_INTERFACE_MAP()

public:
    // Deepest chain of references that a save follows.
    static constexpr uint32_t kMaxDepth = 1024;

    XXmlObjectOut();
    ~XXmlObjectOut() override;

    HRESULT SetStream(IXStream* pStream) override;
    HRESULT BeginAttributes(const char* pszName, uint32_t uFlags) override;
    HRESULT EndAttributes(const char* pszName) override;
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
    HRESULT WriteEnum(uint32_t uValue, const char* const* ppszValueNames, const char* pszName, bool bDefault) override;
    HRESULT WriteEnumArray(const uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                           const char* pszName) override;
    HRESULT WriteBytes(const void* pData, uint32_t nCount, const char* pszName) override;
    HRESULT WriteChunk(const void* pTag, uint32_t nTagLength, const char* pszName) override;
    HRESULT WriteArrayCount(uint32_t nCount, const char* pszName) override;
    HRESULT SetSkipDefaultValues(bool bSkip) override;

    void SetIdGenerator(XXmlObjectIdGenerator* pGenerator) { m_pIdGenerator = pGenerator; }
    // Holds a reference to the source (null detaches it).
    void SetTagSource(IXXmlTagSource* pSource);

    XXml::ArchiveState GetState() const { return m_eState; }

private:
    struct Entry
    {
        IXSerializable* pObject;
        XString strName;
        XString strId;
    };

    HRESULT Collect(IXSerializable* pObject, const char* pszName);
    HRESULT WriteDocument();
    void AssignIds();
    XString GenerateId();
    HRESULT WriteSingle(const std::string& text, const char* pszName, bool bDefault, bool bCheckText);
    HRESULT Fail(HRESULT hr);
    void Put(const char* psz);
    void Put(const std::string& s) { m_Buffer += s; }
    void PutEscaped(const char* pText, size_t nLength, bool bFullSet);
    HRESULT Flush();

    XXml::ArchiveState m_eState = XXml::kStateIdle;
    QorPtr<IXStream> m_pStream;
    std::map<IXSerializable*, uint32_t> m_ObjectIndexMap;
    std::vector<Entry> m_ObjectList;
    std::set<XString> m_UsedIds;
    uint32_t m_uObjectCount = 0;
    std::string m_Buffer;
    bool m_bEmitAttributes = false;
    bool m_bSkipDefaultValues = true;
    XXmlObjectIdGenerator* m_pIdGenerator = nullptr;
    int32_t m_uNextIdNumber = 0;
    IXXmlTagSource* m_pTagSource = nullptr;
    uint32_t m_nDepth = 0;
    HRESULT m_hrError = S_OK;
};

// True when XML 1.0 can carry the bytes as text: valid UTF-8 with no control
// characters other than tab, line feed and carriage return.
bool QorXmlIsCarryable(const char* pText, size_t nLength);
// True for an XML name made of ASCII letters, digits and "_-.:", not
// starting with a digit, "-" or ".".
bool QorXmlIsName(const char* pszName);
