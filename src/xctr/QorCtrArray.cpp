/*
 * Holds one reference per stored element, and keeps each slot from the count up to the capacity
 * null. Resize alone allocates and applies the 16-bit limit; Reserve goes through it to gain
 * capacity, and Append builds on Reserve and Set. Growing within the capacity relies on the null
 * slots.
 */
#include "xctr/QorCtrArray.h"

#include <cstring>

#include "xbase/XDebug.h"
#include "xctr/XContainer.h"

namespace
{
constexpr uint32_t kMaxElements = 0xFFFF;
}

bool QorCtrArray::Resize(uint32_t nCount)
{
    if (nCount > kMaxElements)
        return false;
    if (m_nCapacity < nCount)
    {
        XContainer** ppNew = new XContainer*[nCount]();
        for (uint32_t i = 0; i < m_nCount; ++i)
        {
            ppNew[i] = m_ppElements[i];
            // References for the new buffer come before FreeBuffer drops the old ones, so no
            // element reaches zero in between.
            if (ppNew[i])
                ppNew[i]->AddRef();
        }
        FreeBuffer();
        m_ppElements = ppNew;
        m_nCapacity = static_cast<uint16_t>(nCount);
    }
    else
    {
        for (uint32_t i = nCount; i < m_nCount; ++i)
        {
            if (m_ppElements[i])
                m_ppElements[i]->Release();
            m_ppElements[i] = nullptr;
        }
    }
    m_nCount = nCount;
    return true;
}

bool QorCtrArray::Reserve(uint32_t nCount)
{
    if (m_nCapacity >= nCount)
        return true;
    QOR_ASSERT((m_nGrowCount & ~(m_nGrowCount - 1)) == m_nGrowCount);
    uint32_t nOldCount = m_nCount;
    // Rounds to the next multiple above nCount: with a grow count of 8, 5 gives 8 and 8 gives 16.
    uint32_t nCapacity = (nCount + m_nGrowCount) / m_nGrowCount * m_nGrowCount;
    if (!Resize(nCapacity))
        return false;
    if (m_nGrowCount < 0x8000)
        m_nGrowCount = static_cast<uint16_t>(m_nGrowCount * 2);
    // Resize raised the count too, but only capacity was wanted.
    m_nCount = nOldCount;
    return true;
}

bool QorCtrArray::Erase(uint32_t nFirst, uint32_t nLast)
{
    if (nFirst > nLast || nLast > m_nCount)
        return false;
    for (uint32_t i = nFirst; i < nLast; ++i)
        if (m_ppElements[i])
            m_ppElements[i]->Release();
    uint32_t nGap = nLast - nFirst;
    std::memmove(m_ppElements + nFirst, m_ppElements + nLast, (m_nCount - nLast) * sizeof(XContainer*));
    // The moved elements took their references along, so the tail is cleared without Release.
    std::memset(m_ppElements + m_nCount - nGap, 0, nGap * sizeof(XContainer*));
    m_nCount -= nGap;
    return true;
}

bool QorCtrArray::Set(uint32_t nSlot, XContainer* pObject)
{
    if (nSlot >= m_nCount)
        return false;
    // AddRef comes first so that storing the object already in the slot cannot destroy it.
    if (pObject)
        pObject->AddRef();
    if (m_ppElements[nSlot])
        m_ppElements[nSlot]->Release();
    m_ppElements[nSlot] = pObject;
    return true;
}

bool QorCtrArray::Append(XContainer* pObject)
{
    if (!Reserve(m_nCount + 1))
        return false;
    ++m_nCount;
    return Set(m_nCount - 1, pObject);
}

void QorCtrArray::Assign(const QorCtrArray& other)
{
    Resize(other.m_nCount);
    for (uint32_t i = 0; i < other.m_nCount; ++i)
        Set(i, other.m_ppElements[i]);
}

// Leaves count and capacity stale; Resize sets both afterwards.
void QorCtrArray::FreeBuffer()
{
    for (uint32_t i = m_nCount; i-- > 0;)
        if (m_ppElements[i])
            m_ppElements[i]->Release();
    delete[] m_ppElements;
    m_ppElements = nullptr;
}
