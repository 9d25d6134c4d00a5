// Reader of XML object archives (format in XXmlObjectOut.h).
//
// One ReadObject on an idle reader reads the whole archive with expat, in
// two passes: the first creates every object by class name and records its
// id, the second gathers each object's fields and lets the object read
// itself, its typed reads looking values up by name. References resolve
// through the ids of the first pass, so they may point forwards. The stream
// must seek back to where reading began.
//
// Lenient about values (a missing one leaves its destination unchanged, an
// unknown or missing reference reads as null), strict about structure (an
// unexpected element or an unknown class fails the read). Archives are
// outside input: only container classes are created, a document type
// declaration (and with it every entity definition) is refused, and a failed
// read releases everything it created and hands nothing out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"
#include "xml/XXmlObjectOut.h"

class IXStream;
class IXTypeResolver;
typedef struct XML_ParserStruct* XML_Parser;

inline constexpr GUID CLSID_XXmlObjectIn = {0x01DEF8F6, 0x037B, 0x4028, {0x8D, 0xCD, 0x15, 0x25, 0xD8, 0xE6, 0xAB, 0xFD}};

class XXmlObjectIn : public QorObject<IXObjectInputStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XXmlObjectIn)
    QOR_BEGIN_INTERFACE_MAP(XXmlObjectIn)
        QOR_INTERFACE_ENTRY(IXObjectInputStream)
    QOR_END_INTERFACE_MAP()

public:
    // Bytes handed to the parser at a time.
    static constexpr uint32_t kReadSize = 16384;

    XXmlObjectIn();
    ~XXmlObjectIn() override;

    HRESULT SetStream(IXStream* pStream) override;
    HRESULT BeginAttributes(const char* pszName, uint32_t uFlags) override;
    HRESULT EndAttributes(const char* pszName) override;
    HRESULT SetProgressCallback(XObjectProgressCallback pfnCallback) override;
    HRESULT ReadInterface(void** ppInterface, REFGUID riid, const char* pszName) override;
    HRESULT ReadObject(IXSerializable** ppObject, const char* pszName) override;
    HRESULT ReadObjectArray(IXSerializable** ppObjects, uint32_t nCount, const char* pszName) override;
    HRESULT AddPostLoadCallback(void* pUserData, XPostLoadCallback pfnCallback, int32_t nPriority) override;
    HRESULT ReadGuid(GUID* pValue, const char* pszName) override;
    HRESULT ReadString(XString* pValue, const char* pszName) override;
    HRESULT ReadFloat64(double* pValue, const char* pszName) override;
    HRESULT ReadFloat32(float* pValue, const char* pszName) override;
    HRESULT ReadUint64(uint64_t* pValue, const char* pszName) override;
    HRESULT ReadInt64(int64_t* pValue, const char* pszName) override;
    HRESULT ReadUint32(uint32_t* pValue, const char* pszName) override;
    HRESULT ReadInt32(int32_t* pValue, const char* pszName) override;
    HRESULT ReadUint16(uint16_t* pValue, const char* pszName) override;
    HRESULT ReadInt16(int16_t* pValue, const char* pszName) override;
    HRESULT ReadUint8(uint8_t* pValue, const char* pszName) override;
    HRESULT ReadInt8(int8_t* pValue, const char* pszName) override;
    HRESULT ReadGuidArray(GUID* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadStringArray(XString* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadFloat64Array(double* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadFloat32Array(float* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadUint64Array(uint64_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadInt64Array(int64_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadUint32Array(uint32_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadInt32Array(int32_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadUint16Array(uint16_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadInt16Array(int16_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadUint8Array(uint8_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadInt8Array(int8_t* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadBoolArray(bool* pValues, uint32_t nCount, const char* pszName) override;
    HRESULT ReadBool(bool* pValue, const char* pszName) override;
    HRESULT ReadEnum(uint32_t* pValue, const char* const* ppszValueNames, const char* pszName) override;
    HRESULT ReadEnumArray(uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                          const char* pszName) override;
    HRESULT ReadBytes(void* pData, uint32_t nCount, const char* pszName) override;
    HRESULT ReadChunk(const void* pTag, uint32_t nTagLength, const char* pszName) override;
    HRESULT ReadArrayCount(uint32_t* pnCount, const char* pszName) override;
    HRESULT SetInputHook(IXObjectInputHook* pHook) override;
    HRESULT SetTypeResolver(IXTypeResolver* pResolver) override;
    bool IsTextFormat() override { return true; }
    uint8_t GetClassVersion(QorClass* pClass) override;

    XXml::ArchiveState GetState() const { return m_eState; }

    struct XmlArchiveClass
    {
        XString strName;
        uint16_t uInstanceCount;
        uint16_t uBaseId;
    };
    struct XmlArchiveUnit
    {
        XString strName;
        std::vector<XmlArchiveClass> classes;
    };
    // What the archive header declared (kept, not used).
    const std::vector<XmlArchiveUnit>& GetHeaderUnits() const { return m_Units; }

private:
    // The object element being read keeps its texts (names, values, field
    // contents, each followed by a terminator) in one buffer, m_Text, and
    // its attributes and field elements in two arrays that refer to it by
    // offset. All three keep their room from object to object, so a
    // document's values cost no allocation once the first objects are read.
    // A value that has been read is marked taken rather than removed.
    struct TextSpan
    {
        uint32_t nOffset = 0;
        uint32_t nLength = 0;
    };
    struct XmlAttribute
    {
        uint32_t uNameHash = 0; // compared before the name itself
        TextSpan name;
        TextSpan value;
        bool bTaken = false;
    };
    struct XmlFieldElement
    {
        uint32_t uNameHash = 0;
        TextSpan name;
        TextSpan content;
        uint32_t nFirstAttribute = 0; // its attributes in m_Attributes (leading taken ones passed over)
        uint32_t nEndAttribute = 0;
        bool bCdata = false;
        bool bDecoded = false;
        bool bTaken = false;
    };
    struct ObjectData
    {
        IXSerializable* pObject = nullptr; // one reference
        XString strClass;
        // The object element's attributes lead m_Attributes; those before
        // nFirstAttribute are taken.
        uint32_t nFirstAttribute = 0;
        uint32_t nEndAttribute = 0;
    };
    // A value handed to a typed read: valid until the next element is parsed.
    struct TextView
    {
        const char* p = nullptr;
        size_t n = 0;
    };
    struct PostLoad
    {
        void* pUserData;
        XPostLoadCallback pfnCallback;
        int32_t nPriority;
    };

    static void OnStartElement(void* pUser, const char* pszName, const char** ppszAttributes);
    static void OnEndElement(void* pUser, const char* pszName);
    static void OnCharacterData(void* pUser, const char* pText, int nLength);
    static void OnStartCdata(void* pUser);
    static void OnEndCdata(void* pUser);
    static void OnDoctype(void* pUser, const char*, const char*, const char*, int);

    HRESULT Parse();
    // One pass over the rest of the stream.
    HRESULT ParsePass();
    void TraceParserError();
    // The first pass looks at elements only: without text handlers the
    // parser does not hand over character data at all.
    XML_Parser CreateParser(bool bTextHandlers);
    void InstallHandlers(XML_Parser p, bool bTextHandlers);
    void StartElement(const char* pszName, const char** ppszAttributes);
    void EndElement(const char* pszName);
    void ObjectStart(const char* pszName, const char** ppszAttributes);
    void ObjectEnd();
    void Error(const char* pszMessage);
    void ClearObjectData();
    void ReleaseObjects(bool bBreakReferences);

    // A name asked for, with its hash and length worked out once.
    struct Key
    {
        const char* psz = nullptr;
        uint32_t uHash = 0;
        uint32_t nLength = 0;
    };
    static Key KeyOf(const char* pszName);
    bool SameName(uint32_t uHash, TextSpan name, const Key& key) const;

    // Takes the named value out; false when there is none.
    bool Lookup(const Key& key, TextView* pText, bool bTellHook);
    // The first field element of that name not yet taken, or null.
    XmlFieldElement* FindField(const char* pszName);
    XmlFieldElement* FindField(const Key& key);
    // The first attribute of that name in [nFrom, nEnd) not yet taken, or null.
    XmlAttribute* FindAttribute(uint32_t nFrom, uint32_t nEnd, const Key& key);
    void Take(XmlFieldElement* pField);
    // The n characters at psz and the terminator after them.
    TextSpan AddText(const char* psz, size_t n);
    const char* Text(TextSpan span) const { return m_Text.data() + span.nOffset; }
    // The element's attributes, appended to m_Attributes.
    void AddAttributes(const char** ppszAttributes);
    template <class T>
    HRESULT ReadValue(T* pValue, const Key& key);
    // Each of nCount values of one name, by read(value, key).
    template <class T, class F>
    HRESULT ReadValues(T* pValues, uint32_t nCount, const char* pszName, F read);
    HRESULT ReadEnumValue(uint32_t* pValue, const char* const* ppszValueNames, const Key& key);

    QorPtr<IXStream> m_pStream;
    IXTypeResolver* m_pTypeResolver = nullptr;
    IXObjectInputHook* m_pInputHook = nullptr;
    std::vector<PostLoad> m_PostLoadCalls;
    bool m_bGroupMissing = false;
    std::vector<XmlArchiveUnit> m_Units;
    ObjectData m_ObjectData;
    std::string m_Text;
    std::vector<XmlAttribute> m_Attributes;
    std::vector<XmlFieldElement> m_Fields;
    uint32_t m_nFirstField = 0; // fields before it are all taken
    std::string m_Unescaped; // a value with entities, unescaped once more
    XmlFieldElement* m_pCurrentElement = nullptr;
    // Looked up by the attribute's text as it stands, without a copy.
    struct IdHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, uint32_t, IdHash, std::equal_to<>> m_ObjectIdMap;
    // Entry 0 is the null object; one reference per object.
    std::vector<IXSerializable*> m_Objects;
    XXml::ArchiveState m_eState = XXml::kStateIdle;
    bool m_bFirstPass = false;
    bool m_bInCdata = false;
    XML_Parser m_pXmlParser = nullptr;
};
