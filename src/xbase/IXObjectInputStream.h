// The object input stream: what a serialisable object's Read takes its
// values from, in the order its Write handed them to the output stream, and
// what loads a whole archive when asked for one object while idle.
//
// Single values take (destination, field name); arrays (destination, count,
// field name). A null array destination (and for ReadBytes) reads and
// discards. The binary reader ignores field names; a text reader looks
// values up by them.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class IXObjectInputHook;
class IXStream;
class IXTypeResolver;
class XString;

// Called after each object has read itself (loading progress).
typedef void (*XObjectProgressCallback)();
// Run after the whole archive was read, by descending priority.
typedef HRESULT (*XPostLoadCallback)(void* pUserData, IXObjectInputStream* pStream);
// Told of one counted reference an object holds (the readers' clean-up
// walks loaded graphs with it); bShared is set for a reference kept in
// storage that other holders share, so it may not be the object's own.
typedef void (*QorReferenceVisit)(IXUnknown* pTarget, bool bShared, void* pContext);

class IXObjectInputStream : public IXUnknown
{
public:
    // The byte stream to read from (a reference is held); fails once
    // reading has started.
    virtual HRESULT SetStream(IXStream* pStream) = 0;
    virtual HRESULT BeginAttributes(const char* pszName, uint32_t uFlags) = 0;
    virtual HRESULT EndAttributes(const char* pszName) = 0;
    virtual HRESULT SetProgressCallback(XObjectProgressCallback pfnCallback) = 0;
    // ReadObject, then a query for riid into the same out pointer.
    virtual HRESULT ReadInterface(void** ppInterface, REFGUID riid, const char* pszName) = 0;
    // Reads one object reference: the pointer held before is released, the
    // new object stored with a reference. On an idle stream: loads a whole
    // archive and returns its root.
    virtual HRESULT ReadObject(IXSerializable** ppObject, const char* pszName) = 0;
    virtual HRESULT ReadObjectArray(IXSerializable** ppObjects, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT AddPostLoadCallback(void* pUserData, XPostLoadCallback pfnCallback, int32_t nPriority) = 0;
    virtual HRESULT ReadGuid(GUID* pValue, const char* pszName) = 0;
    virtual HRESULT ReadString(XString* pValue, const char* pszName) = 0;
    virtual HRESULT ReadFloat64(double* pValue, const char* pszName) = 0;
    virtual HRESULT ReadFloat32(float* pValue, const char* pszName) = 0;
    virtual HRESULT ReadUint64(uint64_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadInt64(int64_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadUint32(uint32_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadInt32(int32_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadUint16(uint16_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadInt16(int16_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadUint8(uint8_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadInt8(int8_t* pValue, const char* pszName) = 0;
    virtual HRESULT ReadGuidArray(GUID* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadStringArray(XString* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadFloat64Array(double* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadFloat32Array(float* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadUint64Array(uint64_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadInt64Array(int64_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadUint32Array(uint32_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadInt32Array(int32_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadUint16Array(uint16_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadInt16Array(int16_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadUint8Array(uint8_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadInt8Array(int8_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT ReadBoolArray(bool* pValues, uint32_t nCount, const char* pszName) = 0;
    // Stores true for any non-zero byte.
    virtual HRESULT ReadBool(bool* pValue, const char* pszName) = 0;
    virtual HRESULT ReadEnum(uint32_t* pValue, const char* const* ppszValueNames, const char* pszName) = 0;
    virtual HRESULT ReadEnumArray(uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                                  const char* pszName) = 0;
    virtual HRESULT ReadBytes(void* pData, uint32_t nCount, const char* pszName) = 0;
    // S_OK when the next bytes equal the tag, E_FAIL when they differ.
    virtual HRESULT ReadChunk(const void* pTag, uint32_t nTagLength, const char* pszName) = 0;
    virtual HRESULT ReadArrayCount(uint32_t* pnCount, const char* pszName) = 0;
    virtual HRESULT SetInputHook(IXObjectInputHook* pHook) = 0;
    virtual HRESULT SetTypeResolver(IXTypeResolver* pResolver) = 0;
    // False for the binary reader: value types may then read packed arrays
    // in one block.
    virtual bool IsTextFormat() = 0;
    // The version the archive stored for the class, else its current one.
    virtual uint8_t GetClassVersion(QorClass* pClass) = 0;
};
QOR_DECLARE_IID(IXObjectInputStream, IID_IXObjectInputStream);
