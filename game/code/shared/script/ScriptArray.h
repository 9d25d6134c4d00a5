// The script system's array of references to counted nodes: head, tail and
// end-of-capacity pointers, all null while empty. Each element holds one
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

    int32_t GetCount() const { return static_cast<int32_t>(m_Tail - m_Head); }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_End - m_Head); }
    T* const* begin() const { return m_Head; }
    T* const* end() const { return m_Tail; }

    // Null after the assertion when the index lies outside.
    T* Get(int32_t Index) const
    {
        if (!QOR_CHECK((0 <= Index) && (Index < GetCount()), "(0 <= Index) && (Index < GetCount())"))
            return nullptr;
        return m_Head[Index];
    }

    bool Append(T* p)
    {
        if (m_Tail == m_End && !Grow())
            return false;
        *m_Tail++ = p;
        p->AddRef();
        return true;
    }

    // Appends a node whose reference the caller hands over (none is added);
    // on failure the caller keeps it.
    bool AppendAdopted(T* p)
    {
        if (m_Tail == m_End && !Grow())
            return false;
        *m_Tail++ = p;
        return true;
    }

    bool Insert(int32_t Index, T* p)
    {
        if (!QOR_CHECK((Index >= 0) && (Index <= GetCount()), "(Pos >= m_Head) && (Pos <= m_Tail)"))
            return false;
        if (Index == GetCount())
            return Append(p);
        if (m_Tail == m_End && !Grow())
            return false;
        std::memmove(m_Head + Index + 1, m_Head + Index, sizeof(T*) * static_cast<size_t>(GetCount() - Index));
        m_Head[Index] = p;
        ++m_Tail;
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
        --m_Tail;
        pOld->Release();
        return true;
    }

    // The last element takes the freed place.
    bool RemoveFast(int32_t Index)
    {
        if (!QOR_CHECK((Index >= 0) && (Index < GetCount()), "(Pos >= m_Head) && (Pos < m_Tail)"))
            return false;
        T* pOld = m_Head[Index];
        m_Head[Index] = *--m_Tail;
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
        while (m_Tail != m_Head)
            (*--m_Tail)->Release();
    }

    void Destroy()
    {
        Clear();
        if (m_Head)
            Storage::Free(m_Head, BlockBytes(GetCapacity()));
        m_Head = m_Tail = m_End = nullptr;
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
        int32_t nCount = GetCount();
        T** p = static_cast<T**>(
            Storage::Resize(m_Head, m_Head ? BlockBytes(GetCapacity()) : 0, BlockBytes(nCapacity)));
        if (!p)
            return false;
        m_Head = p;
        m_Tail = p + nCount;
        m_End = p + nCapacity;
        return true;
    }

    static size_t BlockBytes(int32_t nCapacity) { return sizeof(T*) * static_cast<size_t>(nCapacity > 0 ? nCapacity : 1); }

    T** m_Head = nullptr;
    T** m_Tail = nullptr;
    T** m_End = nullptr;
};
} // namespace Script
