// Script values: a kind tag and one 32-bit datum, the one data type the
// script language computes with (stack slots, globals, module constants,
// native arguments and results).
//
// Conversions between kinds are checked and report their failures in the
// script log. A successful read as another kind converts the value in place,
// so a value read as a number once stays a number. Text and GUID values
// point into counted buffers that copies share; the empty text and the null
// GUID share one static buffer. References (kind 8) lead to another value;
// setting through a reference sets the value it leads to, and a reference to
// a reference is never made. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Script
{
// An entry of the native function table; a method value points at one.
struct Native;

class Value
{
public:
    enum Type : uint32_t
    {
        kType_None = 0,  // uninitialised
        kType_Bool = 1,  // 0 or 1
        kType_Text = 2,  // counted text buffer
        kType_Uint = 3,  // unsigned 32-bit
        kType_Sint = 4,  // signed 32-bit
        kType_Float = 5, // finite 32-bit float
        kType_Guid = 6,  // counted 16-byte buffer
        kType_Trap = 7,  // a method: a native function entry
        kType_Xref = 8,  // a reference to another value
    };

    Value() = default;
    // Copies share text and GUID buffers.
    Value(const Value& other);
    Value& operator=(const Value& other);
    ~Value() { Clear(); }

    // Assigns through this value's references: the value they lead to takes
    // the source's kind and datum.
    Value& Assign(const Value& source);
    // The kind after following references.
    bool Is(uint32_t nType) const;
    // The raw kind of this value itself.
    uint32_t GetType() const { return m_nType; }
    // A copy of the value the references lead to.
    Value Deref() const;
    // Kind 0, releasing a buffer.
    void Clear();

    // Setters follow references and return 0.
    HRESULT SetBool(bool bValue);
    HRESULT SetUint(uint32_t nValue);
    HRESULT SetSint(int32_t nValue);
    // Refuses a value that is not finite (reported; the value is left
    // uninitialised).
    HRESULT SetFloat(float fValue);
    HRESULT SetText(const char* pszText);
    HRESULT SetGuid(const GUID* pGuid);
    HRESULT SetMethod(const Native* pMethod);
    // Makes this value (not what it may lead to) a reference to the value,
    // or to what that value leads to.
    HRESULT SetXref(Value& target);

    // Getters follow references, write through the out pointer and return
    // 0 or E_FAIL (reported).
    HRESULT GetBool(bool* pValue);
    HRESULT GetUint(uint32_t* pValue);
    HRESULT GetSint(int32_t* pValue);
    HRESULT GetFloat(float* pValue);
    // The text now held by the value itself.
    HRESULT GetText(const char** ppText);
    HRESULT GetGuid(GUID* pValue);
    HRESULT GetMethod(const Native** ppMethod);
    // The value a reference leads to (references are not followed first).
    HRESULT GetXref(Value** ppValue);
    // The position of the value, read as text, among the names (without
    // regard to case).
    HRESULT GetUint(uint32_t* pIndex, const char* const* ppNames, uint32_t nCount);
    HRESULT GetUint(uint32_t* pIndex, uint32_t nCount, ...);

    // The value record: u32 kind, then the kind's fields, multi-byte
    // numbers in the stream's byte order. Methods and references are not
    // written (asserted; only the kind goes out) and are refused on read,
    // as are unknown kinds. A text record must fit the bytes left and end in
    // NUL. A failed read leaves the value uninitialised.
    HRESULT Write(StreamWriter& writer) const;
    HRESULT Read(StreamReader& reader);

    // Bytes of a text or GUID buffer (tests check sharing through these).
    const void* GetBufferData() const;

private:
    // The machine's fast paths read and write the kind and datum of plain
    // values (no buffer, no reference) directly.
    friend class Vmach;

    struct Buffer
    {
        int32_t nRefs;
        uint32_t nLength;
    };
    static Buffer* NewBuffer(uint32_t nLength);
    static const char* EmptyData();
    bool HasBuffer() const { return m_nType == kType_Text || m_nType == kType_Guid; }
    Buffer* GetBuffer() const;
    Value* Target();
    const Value* Target() const;
    void SetTextBuffer(Buffer* pBuffer);

    uint32_t m_nType = kType_None;
    union Data
    {
        uint64_t nRaw; // first, so that a new value is zero in every byte
        uint32_t u;
        int32_t s;
        float f;
        uint8_t b;
        char* pText;
        uint8_t* pGuid;
        const Native* pMethod;
        Value* pXref;
    } m_Data = {0};
};
} // namespace Script
