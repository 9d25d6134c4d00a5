// The table behind the hook and type libraries: up to 64 {id, function}
// entries in registration order. The latest entry of an id is the one
// found; a duplicate is reported and added all the same; the 65th is
// reported and refused (nothing is written past the table).
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"

namespace Gui
{
template <class Fn, uint32_t N> class RefTable
{
public:
    static constexpr uint32_t kLimit = N;

    // pszDuplicate and pszFull: the reports' texts.
    bool Add(uint32_t uId, Fn pfn, const char* pszDuplicate, const char* pszFull)
    {
        QOR_CHECK_TEXT(Find(uId) == nullptr, pszDuplicate);
        if (!QOR_CHECK_TEXT(m_uCount != N, pszFull))
            return false;
        m_aEntries[m_uCount++] = {uId, pfn};
        return true;
    }
    Fn Find(uint32_t uId) const
    {
        const int32_t n = Latest(uId);
        return n < 0 ? nullptr : m_aEntries[n].pfn;
    }
    // The latest entry of the id is overwritten with the last entry.
    bool Remove(uint32_t uId)
    {
        const int32_t n = Latest(uId);
        if (n < 0)
            return false;
        m_aEntries[n] = m_aEntries[--m_uCount];
        return true;
    }
    void Clear() { m_uCount = 0; }
    uint32_t GetCount() const { return m_uCount; }

private:
    int32_t Latest(uint32_t uId) const
    {
        for (int32_t n = static_cast<int32_t>(m_uCount) - 1; n >= 0; --n)
            if (m_aEntries[n].uId == uId && m_aEntries[n].pfn)
                return n;
        return -1;
    }
    struct Entry
    {
        uint32_t uId;
        Fn pfn;
    };
    Entry m_aEntries[N] = {};
    uint32_t m_uCount = 0;
};
} // namespace Gui
