// One field of a form: its name, name hash, class and offset in a page's
// data block.
#pragma once

#include <cstdint>

#include "xbase/XtsVector.h"
#include "xplatform/Impl/ObjectImpl.h"

namespace XPlatform
{
// The platform name hash: 5381, then h * 33 XOR each byte (unsigned), in
// 32-bit arithmetic; case-sensitive. A null name hashes as the empty name.
constexpr uint32_t HashName(const char* pszName)
{
    uint32_t h = 5381;
    for (const char* p = pszName; p && *p; ++p)
        h = (h * 33) ^ static_cast<uint8_t>(*p);
    return h;
}

class DataDescImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_DataDesc;

    // The offset is rounded up to the next multiple of the field's size.
    DataDescImpl(const char* pszName, uint32_t uClassId, uint32_t uOffs);

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    const XtsVector<char>& GetName() const { return m_Name; }
    const char* GetNameText() const { return m_Name.Begin() ? m_Name.Begin() : ""; }
    uint32_t GetCode() const { return m_Code; }
    uint32_t GetClass() const { return m_Class; }
    uint32_t GetOffs() const { return m_Offs; }
    uint32_t GetSize() const { return m_Size; }
    // Text, buffer, vector and page fields hold an object beside the data
    // block; their 4 bytes in the block only address it.
    bool IsHolder() const { return m_Class >= kClassId_String; }

private:
    XtsVector<char> m_Name;
    uint32_t m_Code;
    uint32_t m_Class;
    uint32_t m_Offs;
    uint32_t m_Size;
};
} // namespace XPlatform
