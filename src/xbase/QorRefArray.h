// A growable array of interface pointers that holds one reference on every
// element it stores. Null elements are allowed. Capacity is 16 bits (at most
// 65535 elements); growth uses a grow count that doubles after every growth.
// Every slot from the count up to the capacity is null.
#pragma once

#include <cstdint>
#include <cstring>

#include "xbase/XDebug.h"

constexpr uint32_t kMaxArrayElementCount = 65535;

// Releases every non-null element of a block made by QorAllocRefBlock, from
// the last to the first, then frees the block.
template <class T>
void QorReleaseArray(T** pBlock)
{
    if (!pBlock)
        return;
    uintptr_t* pWords = reinterpret_cast<uintptr_t*>(pBlock) - 1;
    for (uintptr_t i = pWords[0]; i > 0; --i)
        if (T* p = pBlock[i - 1])
            p->Release();
    delete[] pWords;
}

// A zero-filled block of n elements, its element count in the word before it.
template <class T>
T** QorAllocRefBlock(uint32_t n)
{
    static_assert(sizeof(T*) == sizeof(uintptr_t), "element slots are pointer words");
    uintptr_t* pWords = new uintptr_t[n + 1]();
    pWords[0] = n;
    return reinterpret_cast<T**>(pWords + 1);
}

template <class T>
class QorRefArray
{
public:
    QorRefArray() = default;
    QorRefArray(const QorRefArray& other) { Assign(other); }
    QorRefArray& operator=(const QorRefArray& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~QorRefArray() { Clear(); }

    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    // The grow count as stored: 0 stands for 65536.
    uint16_t GetGrowCount() const { return m_nGrowCount; }
    T* operator[](uint32_t i) const { return m_pElements[i]; }
    T** GetData() const { return m_pElements; }

    // Releases every element, frees the block, back to the initial state.
    void Clear()
    {
        QorReleaseArray(m_pElements);
        m_pElements = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
        m_nGrowCount = 4;
    }

    void Resize(uint32_t nEltCount)
    {
        if (!QOR_CHECK(nEltCount <= kMaxArrayElementCount, "nEltCount <= kMaxArrayElementCount"))
            nEltCount = kMaxArrayElementCount;
        if (nEltCount <= m_nCapacity)
        {
            for (uint32_t i = nEltCount; i < m_nCount; ++i)
            {
                T* p = m_pElements[i];
                m_pElements[i] = nullptr;
                if (p)
                    p->Release();
            }
            m_nCount = nEltCount;
            return;
        }
        T** pNew = QorAllocRefBlock<T>(nEltCount);
        for (uint32_t i = 0; i < m_nCount; ++i)
        {
            pNew[i] = m_pElements[i];
            if (pNew[i])
                pNew[i]->AddRef();
        }
        QorReleaseArray(m_pElements);
        m_pElements = pNew;
        m_nCapacity = static_cast<uint16_t>(nEltCount);
        m_nCount = nEltCount;
    }

    void Reserve(uint32_t nMinCapacity)
    {
        if (m_nCapacity >= nMinCapacity)
            return;
        if (!QOR_CHECK(m_nCapacity < kMaxArrayElementCount, "m_nCapacity < kMaxArrayElementCount"))
            return;
        QOR_ASSERT((m_nGrowCount & ~(m_nGrowCount - 1)) == m_nGrowCount);
        const uint32_t uGrow = m_nGrowCount ? m_nGrowCount : 65536u;
        const uint32_t uNewCapacity = (nMinCapacity + uGrow) / uGrow * uGrow;
        QOR_ASSERT((int)uNewCapacity > (int)nMinCapacity);
        const uint32_t nOldCount = m_nCount;
        Resize(uNewCapacity < kMaxArrayElementCount ? uNewCapacity : kMaxArrayElementCount);
        m_nCount = nOldCount;
        m_nGrowCount = static_cast<uint16_t>(m_nGrowCount << 1);
    }

    // Inserts p (with a reference) at nPos; returns the slot.
    T** Insert(uint32_t nPos, T* p)
    {
        if (!QOR_CHECK(nPos <= m_nCount, "nPos <= m_nCount"))
            nPos = m_nCount;
        Reserve(m_nCount + 1);
        if (m_nCount >= m_nCapacity)
            return nullptr; // full at 65535 elements (reported by Reserve)
        for (uint32_t i = m_nCount; i > nPos; --i)
        {
            T* pMoved = m_pElements[i - 1];
            if (pMoved)
                pMoved->AddRef();
            T* pOld = m_pElements[i];
            m_pElements[i] = pMoved;
            if (pOld)
                pOld->Release();
        }
        if (p)
            p->AddRef();
        T* pOld = m_pElements[nPos];
        m_pElements[nPos] = p;
        if (pOld)
            pOld->Release();
        ++m_nCount;
        return &m_pElements[nPos];
    }

    T** Append(T* p) { return Insert(m_nCount, p); }

    // Removes [nFirst, nEnd); returns nFirst.
    uint32_t Erase(uint32_t nFirst, uint32_t nEnd)
    {
        if (nEnd > m_nCount)
            nEnd = m_nCount;
        if (nFirst >= nEnd)
            return nFirst;
        for (uint32_t i = nFirst; i < nEnd; ++i)
            if (m_pElements[i])
                m_pElements[i]->Release();
        const uint32_t nRemoved = nEnd - nFirst;
        std::memmove(m_pElements + nFirst, m_pElements + nEnd, (m_nCount - nEnd) * sizeof(T*));
        std::memset(m_pElements + m_nCount - nRemoved, 0, nRemoved * sizeof(T*));
        m_nCount -= nRemoved;
        return nFirst;
    }

    void Assign(const QorRefArray& other)
    {
        Resize(other.m_nCount);
        for (uint32_t i = 0; i < other.m_nCount; ++i)
        {
            T* pNew = other.m_pElements[i];
            if (pNew)
                pNew->AddRef();
            T* pOld = m_pElements[i];
            m_pElements[i] = pNew;
            if (pOld)
                pOld->Release();
        }
    }

private:
    uint32_t m_nCount = 0;
    uint16_t m_nCapacity = 0;
    uint16_t m_nGrowCount = 4;
    T** m_pElements = nullptr;
};
