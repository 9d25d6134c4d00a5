// Reader of binary object archives (layout in XBinaryObjectOut.h).
//
// One ReadObject on an idle reader loads a whole archive: it checks the
// header and blocks, creates every object by class GUID before any reads its
// data (so references to later objects resolve at once), lets each object
// read itself in id order, runs the post-load callbacks and returns the root.
//
// Archives are outside input. Every count and size in them is checked
// against what the stream still holds before anything is allocated or read;
// only container classes are created from archive data; a load that fails
// releases everything it created and leaves the reader idle for another try.
#pragma once

#include <vector>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XReferenceBreaker.h"
#include "xbase/XString.h"

class IXStream;

class XBinaryObjectIn : public QorObject<IXObjectInputStream, QOR::OnHeap>, public IXInputLimits
{
    QOR_DECLARE_CLASS(XBinaryObjectIn)
    QOR_BEGIN_INTERFACE_MAP(XBinaryObjectIn)
        QOR_INTERFACE_ENTRY(IXObjectInputStream)
        QOR_INTERFACE_ENTRY(IXInputLimits)
    QOR_END_INTERFACE_MAP()

public:
    enum State
    {
        kStateIdle = 0,
        kStateLoading = 1,
        kStateCallbacks = 2,
    };

    XBinaryObjectIn();
    ~XBinaryObjectIn() override;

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
    bool IsTextFormat() override { return false; }
    uint8_t GetClassVersion(QorClass* pClass) override;

    // IXInputLimits: bytes left between the read position and the end.
    uint64_t GetRemainingBytes() override { return m_Input.Remaining(); }

    // The steps of a load, in order.
    virtual HRESULT ReadHeader();
    virtual HRESULT ReadTypeTable();
    virtual HRESULT ReadGuidBlock();
    virtual HRESULT ReadSchemaBlock();
    virtual HRESULT ReadStringTable();
    virtual HRESULT ReadReserved() { return E_NOTIMPL; }

    State GetState() const { return m_eState; }

private:
    struct TypeEntry
    {
        uint32_t uVersion;
        uint32_t nInstanceCount;
        GUID guid;
    };
    struct ClassVersion
    {
        QorClass* pClass;
        uint8_t uVersion;
    };
    struct PostLoad
    {
        void* pUserData;
        XPostLoadCallback pfnCallback;
        int32_t nPriority;
    };

    HRESULT Load(IXSerializable** ppRoot);
    HRESULT CreateObjects();
    void ReleaseObjects(bool bBreakReferences);
    HRESULT ReadRaw(void* pBuffer, uint64_t nBytes) { return m_Input.Read(pBuffer, nBytes); }
    HRESULT Skip(uint64_t nBytes) { return m_Input.Skip(nBytes); }
    HRESULT ReadVarint(uint32_t* puValue);
    HRESULT ReadReference(IXSerializable** ppObject);
    template <class T>
    HRESULT ReadPlain(T* pValues, uint32_t nCount);

    QorPtr<IXStream> m_pStream;
    State m_eState = kStateIdle;
    // Id-indexed; entry 0 null. Holds one reference per object while loading.
    std::vector<IXSerializable*> m_Objects;
    uint32_t m_nObjectCount = 0;
    IXObjectInputHook* m_pHook = nullptr;
    IXTypeResolver* m_pResolver = nullptr;
    std::vector<PostLoad> m_PostLoad;
    uint32_t m_nTypeCount = 0;
    uint32_t m_nHeaderObjectCount = 0;
    uint32_t m_nRootId = 0;
    uint32_t m_uVersion = 0;
    std::vector<TypeEntry> m_Types;
    // The stored version of each class asked for during this load.
    std::vector<ClassVersion> m_ClassVersions;
    std::vector<XString> m_Strings;
    XObjectProgressCallback m_pfnProgress = nullptr;
    // The stream while a load runs, with what remains of it.
    XBoundedStreamReader m_Input;
};
