// Inline access to the fields of containers, in the form a container class
// uses on its own members: multi-value fields named by member pointer
// (QorMFGetData<float>(pNode, &XNode::m_Weights, &n)), reference elements
// appended, set, removed, found and replaced by class, and single-value
// setters that mark the container modified.
//
// These forms only find the member's byte offset and call the out-of-line
// operations of XMFDescriptor.h, so every caller shares one implementation.
// A container must be given: a null one is reported and gives null, 0, -1
// or false.
#pragma once

#include <cstdint>
#include <type_traits>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XContainer.h"
#include "xctr/XMFDescriptor.h"

namespace QorMFDetail
{
// Byte offset of a multi-value member of class C within the container (as
// the out-of-line operations count it, from the XContainer part).
template <class C, class D>
uint32_t Offset(D* pCtr, QorMFMember C::*pField)
{
    static_assert(std::is_base_of_v<XContainer, C> && std::is_base_of_v<C, D>,
                  "the member belongs to the container's class or one of its bases");
    const XContainer* pBase = pCtr;
    const QorMFMember* pMember = &(static_cast<const C*>(pCtr)->*pField);
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(pMember) - reinterpret_cast<const uint8_t*>(pBase));
}
} // namespace QorMFDetail

// ---------------------------------------------------------------------------
// Multi-value fields

// The elements of the field, read-only, as T; their count goes to *pnCount.
template <class T, class C, class D>
const T* QorMFGetData(D* pCtr, QorMFMember C::*pField, uint32_t* pnCount)
{
    if (!pCtr)
        return reinterpret_cast<const T*>(QorMFGetData(static_cast<XContainer*>(nullptr), 0, pnCount));
    return reinterpret_cast<const T*>(QorMFGetData(pCtr, QorMFDetail::Offset(pCtr, pField), pnCount));
}

// Writable elements of the field as T, nCount of them (or nCount more with
// kResizeRelative; never fewer with kResizeGrowOnly): the container's own
// array, copied first when it was shared. The count before goes to
// *pnOldCount when given. Null when memory ran out.
template <class T, class C, class D>
T* QorMFGetWritableData(D* pCtr, QorMFMember C::*pField, uint32_t* pnOldCount, uint32_t nCount, uint32_t uFlags = 0)
{
    const uint32_t nOffset = pCtr ? QorMFDetail::Offset(pCtr, pField) : 0;
    return reinterpret_cast<T*>(QorMFGetWritableData(pCtr, nOffset, pnOldCount, nCount, sizeof(T), uFlags));
}

// The same, and the container is marked modified (for fields it saves).
template <class T, class C, class D>
T* QorMFGetModifiedData(D* pCtr, QorMFMember C::*pField, uint32_t* pnOldCount, uint32_t nCount, uint32_t uFlags = 0)
{
    if (pCtr)
        QorSetModified(*pCtr);
    return QorMFGetWritableData<T>(pCtr, pField, pnOldCount, nCount, uFlags);
}

// Reference elements (fields of container references).
template <class C, class D>
HRESULT QorMFAppendRef(D* pCtr, QorMFMember C::*pField, XContainer* pObject)
{
    QOR_ASSERT(pCtr != 0);
    return pCtr ? QorMFAppendRef(pCtr, QorMFDetail::Offset(pCtr, pField), pObject) : E_POINTER;
}

template <class C, class D>
HRESULT QorMFSetRef(D* pCtr, QorMFMember C::*pField, XContainer* pObject, uint32_t nIndex)
{
    QOR_ASSERT(pCtr != 0);
    return pCtr ? QorMFSetRef(pCtr, QorMFDetail::Offset(pCtr, pField), pObject, nIndex) : E_POINTER;
}

// Removes nCount elements from nIndex on (index 0 drops the first n).
template <class C, class D>
HRESULT QorMFRemoveRefs(D* pCtr, QorMFMember C::*pField, uint32_t nIndex, uint32_t nCount)
{
    QOR_ASSERT(pCtr != 0);
    return pCtr ? QorMFRemoveRefs(pCtr, QorMFDetail::Offset(pCtr, pField), nIndex, nCount) : E_POINTER;
}

template <class C, class D>
uint32_t QorMFFindByClass(D* pCtr, QorMFMember C::*pField, QorClass* pClass)
{
    const uint32_t nOffset = pCtr ? QorMFDetail::Offset(pCtr, pField) : 0;
    return QorMFFindByClass(pCtr, nOffset, pClass);
}

template <class C, class D>
bool QorMFReplaceOrAppendByClass(D* pCtr, QorMFMember C::*pField, XContainer* pObject)
{
    const uint32_t nOffset = pCtr ? QorMFDetail::Offset(pCtr, pField) : 0;
    return QorMFReplaceOrAppendByClass(pCtr, nOffset, pObject);
}

// ---------------------------------------------------------------------------
// Single-value fields

// Stores the value in a field the container saves (a number, a float or an
// XString) and marks the container modified. Fields that are not saved are
// assigned directly.
template <class C, class D, class T, class V>
void QorSetField(D* pCtr, T C::*pField, const V& value)
{
    static_assert(std::is_base_of_v<XContainer, C> && std::is_base_of_v<C, D>,
                  "the member belongs to the container's class or one of its bases");
    static_cast<C*>(pCtr)->*pField = value;
    QorSetModified(*pCtr);
}
