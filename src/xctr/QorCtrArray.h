// A growable array of container references that holds one reference per
// element: the lists actions keep for themselves (not a field).
#pragma once

#include <cstdint>

class XContainer;

class QorCtrArray
{
public:
    QorCtrArray() = default;
    QorCtrArray(const QorCtrArray& other) { Assign(other); }
    QorCtrArray& operator=(const QorCtrArray& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~QorCtrArray() { FreeBuffer(); }

    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetGrowCount() const { return m_nGrowCount; }
    XContainer* operator[](uint32_t i) const { return i < m_nCount ? m_ppElements[i] : nullptr; }

    // Capacity 16 bits: more than 65535 elements are refused (false).
    bool Resize(uint32_t nCount);
    // Room for at least nCount, in steps of the grow count, which doubles.
    bool Reserve(uint32_t nCount);
    // Releases [nFirst, nLast) and closes the gap; a range outside the
    // array is refused.
    bool Erase(uint32_t nFirst, uint32_t nLast);
    // Stores pObject (with a reference) at nSlot below the count.
    bool Set(uint32_t nSlot, XContainer* pObject);
    bool Append(XContainer* pObject);

private:
    void Assign(const QorCtrArray& other);
    void FreeBuffer();

    uint32_t m_nCount = 0;
    uint16_t m_nCapacity = 0;
    uint16_t m_nGrowCount = 4;
    XContainer** m_ppElements = nullptr;
};
