// Property flags: numbered yes/no bits stored inline in a game object's data
// block, flag n being bit (n mod 8) of byte n / 8. The setters accept every
// index below the number of stored bits (the bits past `size` in the last
// byte included); only IsSet is bound to `size`. An index out of range is
// reported; nothing outside the bytes is touched, and IsSet then answers
// false. All flags start clear.
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"

template <uint32_t size>
class LocalPropertyFlags
{
    static_assert(size >= 1, "a flag set has at least one flag");

public:
    void Set(uint32_t uIndex, bool bValue)
    {
        if (!QOR_CHECK(uIndex < sizeof(m_Flags) * 8, "uIndex < sizeof(m_Flags) * 8"))
            return;
        if (bValue)
            m_Flags[uIndex >> 3] = static_cast<uint8_t>(m_Flags[uIndex >> 3] | (1u << (uIndex & 7)));
        else
            m_Flags[uIndex >> 3] = static_cast<uint8_t>(m_Flags[uIndex >> 3] & ~(1u << (uIndex & 7)));
    }
    bool IsSet(uint32_t uIndex) const
    {
        QOR_CHECK(uIndex < size, "uIndex < size");
        if (uIndex >= sizeof(m_Flags) * 8)
            return false;
        return (m_Flags[uIndex >> 3] & (1u << (uIndex & 7))) != 0;
    }

protected:
    uint8_t m_Flags[(size + 7) / 8] = {};
};

template <uint32_t size>
class PropertyFlags : public LocalPropertyFlags<size>
{
public:
    using LocalPropertyFlags<size>::Set;
    void Set(uint32_t uIndex) { Set(uIndex, true); }
    void Clear(uint32_t uIndex) { Set(uIndex, false); }
    void ClearAll()
    {
        for (uint8_t& rByte : this->m_Flags)
            rByte = 0;
    }
};
