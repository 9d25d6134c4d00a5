// The script system's array of references to counted nodes: the block, the
// count and the capacity, null and 0 while empty. Each element holds one
// reference on its node (T provides AddRef and Release).
//
// A full array grows to twice its capacity plus one element. Positions and
// indices outside the array are asserted and then ignored: nothing is read
// or written outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xbase/XDebug.h"

namespace Script
{
// Where an array's pointers live: the C heap unless the element type's
// arrays have a store of their own. A block of capacity 0 still holds one
// pointer.
struct HeapArrayStorage
{
    static void* Resize(void* p, size_t /*nOldBytes*/, size_t nNewBytes) { return std::realloc(p, nNewBytes); }
    static void Free(void* p, size_t /*nBytes*/) { std::free(p); }
};

template <class T, class Storage = HeapArrayStorage> class Array
{
public:
    Array() = default;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() { Destroy(); }

    int32_t GetCount() const { return m_nCount; }
    int32_t GetCapacity() const { return m_nCapacity; }
    T* const* begin() const { return m_Head; }
    T* const* end() const { return m_Head + m_nCount; }

    // Null after the assertion when the index lies outside.
    T* Get(int32_t Index) const
    {
        if (!QOR_CHECK((0 <= Index) && (Index < GetCount()), "(0 <= Index) && (Index < GetCount())"))
            return nullptr;
        return m_Head[Index];
    }

    bool Append(T* p)
    {
        if (m_nCount == m_nCapacity && !Grow())
            return false;
        m_Head[m_nCount++] = p;
        p->AddRef();
        return true;
    }

    // Appends a node whose reference the caller hands over (none is added);
    // on failure the caller keeps it.
    bool AppendAdopted(T* p)
    {
        if (m_nCount == m_nCapacity && !Grow())
            return false;
        m_Head[m_nCount++] = p;
        return true;
    }

    bool Insert(int32_t Index, T* p)
    {
        if (!QOR_CHECK((Index >= 0) && (Index <= GetCount()), "(Pos >= m_Head) && (Pos <= m_Tail)"))
            return false;
        if (Index == GetCount())
            return Append(p);
        if (m_nCount == m_nCapacity && !Grow())
            return false;
        std::memmove(m_Head + Index + 1, m_Head + Index, sizeof(T*) * static_cast<size_t>(GetCount() - Index));
        m_Head[Index] = p;
        ++m_nCount;
        p->AddRef();
        return true;
    }

    bool Replace(int32_t Index, T* p)
    {
        if (!QOR_CHECK((Index >= 0) && (Index < GetCount()), "(Pos >= m_Head) && (Pos < m_Tail)"))
            return false;
        p->AddRef();
        T* pOld = m_Head[Index];
        m_Head[Index] = p;
        pOld->Release();
        return true;
    }

    // Keeps the order of the others.
    bool Remove(int32_t Index)
    {
        if (!QOR_CHECK((Index >= 0) && (Index < GetCount()), "(Pos >= m_Head) && (Pos < m_Tail)"))
            return false;
        T* pOld = m_Head[Index];
        std::memmove(m_Head + Index, m_Head + Index + 1, sizeof(T*) * static_cast<size_t>(GetCount() - Index - 1));
        --m_nCount;
        pOld->Release();
        return true;
    }

    // The last element takes the freed place.
    bool RemoveFast(int32_t Index)
    {
        if (!QOR_CHECK((Index >= 0) && (Index < GetCount()), "(Pos >= m_Head) && (Pos < m_Tail)"))
            return false;
        T* pOld = m_Head[Index];
        m_Head[Index] = m_Head[--m_nCount];
        pOld->Release();
        return true;
    }

    bool SetCapacity(int32_t nCapacity)
    {
        if (nCapacity < GetCount())
            return false;
        return Reallocate(nCapacity);
    }

    void Clear()
    {
        while (m_nCount > 0)
            m_Head[--m_nCount]->Release();
    }

    void Destroy()
    {
        Clear();
        if (m_Head)
            Storage::Free(m_Head, BlockBytes(GetCapacity()));
        m_Head = nullptr;
        m_nCapacity = 0;
    }

    // For sorting in place: the elements keep their references.
    T** Data() { return m_Head; }

private:
    bool Grow()
    {
        int64_t nNew = 2 * static_cast<int64_t>(GetCapacity()) + 1;
        if (nNew > INT32_MAX / static_cast<int64_t>(sizeof(T*)))
            return false;
        return Reallocate(static_cast<int32_t>(nNew));
    }

    bool Reallocate(int32_t nCapacity)
    {
        T** p = static_cast<T**>(
            Storage::Resize(m_Head, m_Head ? BlockBytes(GetCapacity()) : 0, BlockBytes(nCapacity)));
        if (!p)
            return false;
        m_Head = p;
        m_nCapacity = nCapacity;
        return true;
    }

    static size_t BlockBytes(int32_t nCapacity) { return sizeof(T*) * static_cast<size_t>(nCapacity > 0 ? nCapacity : 1); }

    // A pointer and two counts rather than three pointers: a datum node,
    // which holds one, then fits a cache line.
    T** m_Head = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
};
} // namespace Script
