// The object output stream: what a serialisable object's Write hands its
// values to, each with a field name and, for single values, a flag saying
// that it equals its default. The binary archive ignores both; a text
// archive keeps them. Object references are written as references and
// resolved by the stream, so a whole graph is saved from its root.
//
// Single-value writers take (value, field name, is-default); array writers
// (first element, count, field name). Every operation returns a result.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class IXStream;
class XString;

class IXObjectOutputStream : public IXUnknown
{
public:
    // Fails while a save is running.
    virtual HRESULT SetStream(IXStream* pStream) = 0;
    virtual HRESULT BeginAttributes(const char* pszName, uint32_t uFlags) = 0;
    virtual HRESULT EndAttributes(const char* pszName) = 0;
    // On an idle stream: saves the whole graph below pObject. During a save:
    // writes a reference (null allowed).
    virtual HRESULT SaveObject(IXSerializable* pObject, const char* pszName) = 0;
    virtual HRESULT SaveObjectArray(IXSerializable* const* ppObjects, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteGuidArray(const GUID* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteGuid(const GUID* pValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteStringArray(const XString* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteString(const XString* pValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteFloat64Array(const double* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteFloat64(double dValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteFloat32Array(const float* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteFloat32(float fValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteUint64Array(const uint64_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteInt64Array(const int64_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteUint64(uint64_t uValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteInt64(int64_t nValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteUint32Array(const uint32_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteInt32Array(const int32_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteUint32(uint32_t uValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteInt32(int32_t nValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteUint16Array(const uint16_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteInt16Array(const int16_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteUint16(uint16_t uValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteInt16(int16_t nValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteUint8Array(const uint8_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteInt8Array(const int8_t* pValues, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteUint8(uint8_t uValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteInt8(int8_t nValue, const char* pszName, bool bDefault) = 0;
    // Stores the bytes as given.
    virtual HRESULT WriteBoolArray(const bool* pValues, uint32_t nCount, const char* pszName) = 0;
    // Stores 0 or 1.
    virtual HRESULT WriteBool(bool bValue, const char* pszName, bool bDefault) = 0;
    virtual HRESULT WriteEnum(uint32_t uValue, const char* const* ppszValueNames, const char* pszName,
                              bool bDefault) = 0;
    virtual HRESULT WriteEnumArray(const uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                                   const char* pszName) = 0;
    virtual HRESULT WriteBytes(const void* pData, uint32_t nCount, const char* pszName) = 0;
    virtual HRESULT WriteChunk(const void* pTag, uint32_t nTagLength, const char* pszName) = 0;
    virtual HRESULT WriteArrayCount(uint32_t nCount, const char* pszName) = 0;
};
QOR_DECLARE_IID(IXObjectOutputStream, IID_IXObjectOutputStream);

// Called by a reader after each object has read itself.
class IXObjectInputHook
{
public:
    virtual ~IXObjectInputHook() = default;
    virtual void OnObjectRead(uint32_t nObject, IXSerializable* pObject) = 0;
    // Not called by the binary reader.
    virtual void OnObjectReady(uint32_t nObject, IXSerializable* pObject) {}
    // Text readers: a value the object's Read left unread, and a value it
    // asked for that the archive lacks.
    virtual void OnUnreadValue(IXSerializable* pObject, const char* pszName, const char* pszValue) {}
    virtual void OnMissingValue(IXSerializable* pObject, const char* pszName) {}
};

// Answered by readers of outside data: what is left of the input, so that a
// count read from it can be checked before memory is sized by it.
class IXInputLimits : public IXUnknown
{
public:
    virtual uint64_t GetRemainingBytes() = 0;
};
QOR_DECLARE_IID(IXInputLimits, IID_IXInputLimits);

// Answered by writers that store numbers as their little-endian in-memory
// bytes (the binary archive): an array of plain values then goes out as one
// block of bytes, exactly what writing it value by value would give.
class IXRawValueOutput : public IXUnknown
{
public:
    virtual HRESULT WriteRawValues(const void* pData, uint64_t nBytes) = 0;
};
QOR_DECLARE_IID(IXRawValueOutput, IID_IXRawValueOutput);

// True when nCount elements of nElementSize stored bytes each can still be
// in pStream's input (always true for streams without limits).
bool QorInputCanHold(IXObjectInputStream* pStream, uint64_t nCount, uint64_t nElementSize);
