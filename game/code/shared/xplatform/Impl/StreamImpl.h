// The abstract page stream: two byte operations and two object operations
// through which objects travel in their one byte form. Every number is
// little-endian, with no byte-order mark.
#pragma once

#include <cstdint>

#include "xplatform/Impl/ObjectImpl.h"

namespace XPlatform
{
class StreamImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Stream;

    bool IsKindOf(uint32_t uClassId) const override
    {
        return uClassId == kClassId_Stream || ObjectImpl::IsKindOf(uClassId);
    }
    uint32_t GetClassId() const override { return kClassId_Stream; }

    using ObjectImpl::Read;
    using ObjectImpl::Write;
    // Appends or takes uCount bytes.
    virtual bool Write(const void* pBytes, uint32_t uCount) = 0;
    virtual bool Read(void* pBytes, uint32_t uCount) = 0;
    // One object in the object byte form.
    virtual bool WriteObject(const Handle<ObjectImpl>& object) = 0;
    virtual bool ReadObject(Handle<ObjectImpl>* pObject) = 0;
    // The bytes a reader may still take; false when the stream cannot tell,
    // and such a stream is never used to read outside bytes.
    virtual bool GetReadLeft(uint32_t* puLeft) const
    {
        *puLeft = 0;
        return false;
    }

    bool WriteUint32(uint32_t uValue)
    {
        const uint8_t ab[4] = {static_cast<uint8_t>(uValue), static_cast<uint8_t>(uValue >> 8),
                               static_cast<uint8_t>(uValue >> 16), static_cast<uint8_t>(uValue >> 24)};
        return Write(ab, 4);
    }
    bool ReadUint32(uint32_t* puValue)
    {
        uint8_t ab[4];
        if (!Read(ab, 4))
            return false;
        *puValue = static_cast<uint32_t>(ab[0]) | static_cast<uint32_t>(ab[1]) << 8 |
                   static_cast<uint32_t>(ab[2]) << 16 | static_cast<uint32_t>(ab[3]) << 24;
        return true;
    }
};
} // namespace XPlatform
