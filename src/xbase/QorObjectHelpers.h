// Small inline operations on engine objects that every layer compiles in:
// kind tests and the unchecked-by-design dynamic cast, the flags word of the
// object header (data-exchange index and flag byte, with the modified bit),
// creation by class through the central registry, interface-member setters,
// and in-place construction of strings in raw record arrays.
//
// The checked cast QorCast and the counting rules live with the object model
// (QorObject.h); the smart pointer with QorPtr.h.
#pragma once

#include <cstdint>
#include <new>

#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XString.h"

// ---------------------------------------------------------------------------
// Kind tests

// True when the object's class is T's class or derives from it; false for
// null.
template <class T, class U>
bool QorIsKindOf(U* pObj)
{
    if (!pObj)
        return false;
    QorClass* pClass = pObj->GetClass();
    return pClass && pClass->IsKindOf(&T::c_class);
}

// The object as a T when it is one (see QorIsKindOf), else null. Unlike
// QorCast a mismatch is an expected answer and is not reported.
template <class T, class U>
T* QorDynamicCast(U* pObj)
{
    return QorIsKindOf<T>(pObj) ? static_cast<T*>(pObj) : nullptr;
}

// ---------------------------------------------------------------------------
// The flags word: the low 24 bits are the object's data-exchange index
// (0xFFFFFF: none), the top byte holds flag bits, bit 1 of which says the
// object was modified since it was last saved.

constexpr uint32_t kQorFlagIndexMask = 0x00FFFFFFu;
constexpr uint32_t kQorFlagIndexNone = 0x00FFFFFFu;
constexpr uint8_t kQorFlagByteModified = 0x02;

inline uint32_t QorGetFlagIndex(const Qor_IdObjectRootBase& header)
{
    return header.m_uFlags & kQorFlagIndexMask;
}

inline uint8_t QorGetFlagByte(const Qor_IdObjectRootBase& header)
{
    return static_cast<uint8_t>(header.m_uFlags >> 24);
}

// Sets the index and the flag byte together.
inline void QorSetFlags(Qor_IdObjectRootBase& header, uint32_t uIndex, uint8_t uFlagByte)
{
    header.m_uFlags = (uIndex & kQorFlagIndexMask) | (static_cast<uint32_t>(uFlagByte) << 24);
}

// Copies index and flag byte from another object's header.
inline void QorCopyFlags(Qor_IdObjectRootBase& header, const Qor_IdObjectRootBase& source)
{
    header.m_uFlags = source.m_uFlags;
}

// No index, no flags.
inline void QorResetFlags(Qor_IdObjectRootBase& header)
{
    QorSetFlags(header, kQorFlagIndexNone, 0);
}

// Marks the object modified; the setters of saved fields call this.
inline void QorSetModified(Qor_IdObjectRootBase& header)
{
    header.m_uFlags |= static_cast<uint32_t>(kQorFlagByteModified) << 24;
}

inline bool QorIsModified(const Qor_IdObjectRootBase& header)
{
    return (QorGetFlagByte(header) & kQorFlagByteModified) != 0;
}

// ---------------------------------------------------------------------------
// Creation by class through the central registry

namespace QorDetail
{
// The object the registry handed out (as its primary interface) as a T.
template <class T>
T* FromPrimary(IXUnknown* pUnk)
{
    return pUnk ? static_cast<T*>(static_cast<typename T::QorPrimaryInterface*>(pUnk)) : nullptr;
}
} // namespace QorDetail

// A new T (reference count 0: the caller adds the reference it keeps) made by
// the class registered under T's class GUID; null when T has no GUID or no
// creatable class is registered under it.
template <class T>
T* QorCreateInstance()
{
    const GUID* pGuid = T::c_class.GetClassGuid();
    return pGuid ? QorDetail::FromPrimary<T>(QorGetRezur()->CreateInstance(*pGuid)) : nullptr;
}

// The same with one reference for the caller, who releases it.
template <class T>
T* QorCreateHeld()
{
    T* p = QorCreateInstance<T>();
    if (p)
        p->AddRef();
    return p;
}

// The singleton of T's class, made on first request. No reference is added:
// a holder that keeps it adds its own.
template <class T>
T* QorGetSingleton()
{
    const GUID* pGuid = T::c_class.GetClassGuid();
    return pGuid ? QorDetail::FromPrimary<T>(QorGetRezur()->GetSingleton(*pGuid)) : nullptr;
}

// ---------------------------------------------------------------------------
// Interface members

// Replaces an interface-pointer member: the new object gains its reference
// before the old one loses its own, so setting the member to what it already
// holds keeps the object alive.
template <class T>
void QorSetInterface(T*& rpMember, T* pNew)
{
    T* pOld = rpMember;
    rpMember = pNew;
    if (pNew)
        pNew->AddRef();
    if (pOld)
        pOld->Release();
}

// Hands an interface-pointer member to the caller's smart pointer, which
// holds its own reference.
template <class T>
void QorGetInterface(T* pMember, QorPtr<T>& rOut)
{
    rOut = pMember;
}

// ---------------------------------------------------------------------------
// Strings in raw record arrays (records that begin with a string)

inline XString* QorConstructString(void* pSlot)
{
    return new (pSlot) XString();
}

inline void QorDestroyString(XString* pString)
{
    pString->~XString();
}
