// Order-keeping edits of plain vectors of pointers (fan-outs, storage
// lists): find by identity, insert at the front, erase one element.
#pragma once

#include <cstdint>
#include <cstring>

#include "xtl/vector.h"

// The index of the first element equal to p, or the size when none is.
template <class T>
uint32_t QorPointerListFind(const xtl::vector<T*>& list, const T* p)
{
    const uint32_t nCount = list.size();
    for (uint32_t i = 0; i < nCount; ++i)
        if (list.begin()[i] == p)
            return i;
    return nCount;
}

// Inserts p before element 0; the others keep their order.
template <class T>
void QorPointerListInsertFront(xtl::vector<T*>& list, T* p)
{
    const uint32_t nOld = list.size();
    list.push_back(p);
    if (list.size() != nOld + 1)
        return; // no memory (reported by the vector)
    T** pData = list.begin();
    std::memmove(pData + 1, pData, nOld * sizeof(T*));
    pData[0] = p;
}

// Removes element nIndex; the others keep their order.
template <class T>
void QorPointerListErase(xtl::vector<T*>& list, uint32_t nIndex)
{
    const uint32_t nCount = list.size();
    if (nIndex >= nCount)
        return;
    T** pData = list.begin();
    std::memmove(pData + nIndex, pData + nIndex + 1, (nCount - nIndex - 1) * sizeof(T*));
    list.pop_back();
}
