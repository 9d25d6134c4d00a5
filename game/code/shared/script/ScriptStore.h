// The global value store: the one table of named script globals, the data
// segment that links modules together. It maps 32-bit keys (name hashes) to
// values that live elsewhere (module exports, native functions, built-in
// constants) and that their owners remove before they go.
//
// Entries form a sorted run followed by an unsorted run; keys are unique
// across both. The array grows by 64 entries and never shrinks.
#pragma once

#include <cstdint>

#include "script/ScriptValue.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Script
{
class Store
{
public:
    struct Entry
    {
        uint32_t nKey;
        Value* pValue;
    };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Appends to the unsorted run; a key already present fails (reported).
    HRESULT Insert(uint32_t nKey, Value* pValue);
    // The unsorted run first, then a binary search of the sorted run.
    Value* Find(uint32_t nKey) const;
    // Keeps both runs in order; an absent key fails (reported).
    HRESULT Remove(uint32_t nKey);
    // Points a present key at another value in place, leaving the order of
    // the entries (and so the snapshot structure) as it was; an absent key
    // fails.
    HRESULT Rebind(uint32_t nKey, Value* pValue);
    // Makes every entry part of the sorted run.
    void Sort();
    // A reference to the stored value, or an uninitialised value.
    Value GetXref(uint32_t nKey) const;

    // The snapshot: capacity, count and sorted count, then each key with
    // its value record (none for methods). Load reads into the values of a
    // store of the same structure only; a different one is reported.
    HRESULT Save(StreamWriter& writer) const;
    HRESULT Load(StreamReader& reader);

    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetSortedCount() const { return m_nSorted; }
    const Entry* GetEntries() const { return m_pItems; }

private:
    Entry* m_pItems = nullptr;
    uint32_t m_nSorted = 0;   // entries [0, m_nSorted) are in key order
    uint32_t m_nCount = 0;    // entries [m_nSorted, m_nCount) are not
    uint32_t m_nCapacity = 0;
};
} // namespace Script
