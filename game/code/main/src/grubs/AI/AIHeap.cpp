/*
 * Keeps the entries in an array in which slot u has its parent at (u - 1) / 2 and no parent holds
 * a larger key than its children. Insert appends and sifts up, PopMin moves the last entry to the
 * top and sifts it down, and DecreaseKey picks the direction by the new key.
 */
#include "grubs/AI/AIHeap.h"

#include <cstring>

#include "xbase/XDebug.h"

void AIHeap::Insert(uint32_t uId, uint32_t uKey)
{
    if (!QOR_CHECK(m_NumElements < kAiMaxHeapSize, "m_NumElements < kAiMaxHeapSize"))
        return;
    m_Heap[m_NumElements] = Entry{uKey, uId};
    ++m_NumElements;
    SiftUp(m_NumElements - 1);
}

uint32_t AIHeap::PopMin()
{
    if (m_NumElements == 0)
        return kNone;
    const uint32_t uId = m_Heap[0].Id;
    --m_NumElements;
    m_Heap[0] = m_Heap[m_NumElements];
    m_Heap[m_NumElements] = Entry{0, 0};
    if (m_NumElements > 0)
        SiftDown(0);
    return uId;
}

void AIHeap::DecreaseKey(uint32_t uId, uint32_t uKey)
{
    uint32_t m = 0;
    // Entries are found by a linear search; with duplicate ids the first in array order is
    // changed.
    while (m < m_NumElements && m_Heap[m].Id != uId)
        ++m;
    if (!QOR_CHECK(m < m_NumElements, "m<m_NumElements"))
        return;
    const bool bSmaller = QOR_CHECK(uKey < m_Heap[m].Val, "Val < m_Heap[m].Val");
    m_Heap[m].Val = uKey;
    // A larger key is stored as asked, and moved down so that the smallest
    // stays on top.
    if (bSmaller)
        SiftUp(m);
    else
        SiftDown(m);
}

void AIHeap::Clear()
{
    std::memset(m_Heap, 0, sizeof(m_Heap));
    m_NumElements = 0;
}

void AIHeap::SiftUp(uint32_t u)
{
    while (u > 0)
    {
        const uint32_t uParent = (u - 1) / 2;
        if (m_Heap[uParent].Val < m_Heap[u].Val)
            break;
        const Entry t = m_Heap[uParent];
        m_Heap[uParent] = m_Heap[u];
        m_Heap[u] = t;
        u = uParent;
    }
}

void AIHeap::SiftDown(uint32_t u)
{
    for (;;)
    {
        uint32_t uChoice = u;
        const uint32_t uLeft = 2 * u + 1;
        const uint32_t uRight = 2 * u + 2;
        // The comparisons include equality, so with equal keys the entry moves down, and the right
        // child wins a tie with the left.
        if (uLeft < m_NumElements && m_Heap[uLeft].Val <= m_Heap[uChoice].Val)
            uChoice = uLeft;
        if (uRight < m_NumElements && m_Heap[uRight].Val <= m_Heap[uChoice].Val)
            uChoice = uRight;
        if (uChoice == u)
            return;
        const Entry t = m_Heap[uChoice];
        m_Heap[uChoice] = m_Heap[u];
        m_Heap[u] = t;
        u = uChoice;
    }
}
