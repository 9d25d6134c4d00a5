/*
 * Implements the reference-counted blocks behind multi-value fields and the managers that allocate
 * them. QorMFResize is the entry for a holder that wants to change its array: it resizes an
 * unshared block in place when the capacity suffices and otherwise goes through the virtual
 * Reallocate, which draws on Clone and the kind's manager. Each kind overrides these methods to
 * keep its references or strings balanced. New arrays start with a count of zero references, so
 * whoever stores one must call AddRef. The shared empty arrays carry kFlagStatic, are not counted
 * and are freed only by FreeEmptyArrays.
 */
#include "xctr/QorArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "xbase/IXUnknown.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

// Elements begin kHeaderSize bytes into the block, so a larger object would overlap the first
// element.
static_assert(sizeof(QorRefElementArray) <= QorArray::kHeaderSize, "array header too large");
static_assert(sizeof(QorStringArray) <= QorArray::kHeaderSize, "array header too large");

namespace
{
QorArrayManager s_PlainManager(kArrayPlain);
QorArrayManager s_ContainerManager(kArrayContainer);
QorArrayManager s_InterfaceManager(kArrayInterface);
QorArrayManager s_StringManager(kArrayString);

// Gives 1 for 0, 8 for 5 and 8 for 8. Above 0x80000000 no larger 32-bit power exists, and n itself
// is returned.
uint32_t NextPowerOfTwo(uint32_t n)
{
    if (n == 0)
        return 1;
    uint32_t p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p < n ? n : p;
}
} // namespace

uint32_t QorArray::AddRef()
{
    if (IsStatic())
        return 1;
    QOR_ASSERT(m_nRefs != 0xFFFF);
    return m_nRefs == 0xFFFF ? m_nRefs : m_nRefs++;
}

uint32_t QorArray::Release()
{
    if (IsStatic())
        return 1;
    if (!QOR_CHECK(m_nRefs != 0, "m_nRefs"))
        return 0;
    if (--m_nRefs == 0)
    {
        // The object was built by placement new in a block from calloc, so it is destroyed
        // explicitly and freed with free; delete would not match.
        this->~QorArray();
        std::free(this);
        return 0;
    }
    return m_nRefs;
}

QorArrayManager* QorArray::GetManager()
{
    return &s_PlainManager;
}

QorArray* QorArray::Clone(uint32_t nCount, uint32_t nSize, bool bCopy)
{
    // An unshared array that already has storage is taken to be growing and gets spare room: going
    // to 5 elements of 4 bytes reserves 32 bytes, so growth up to 8 then stays in place. Copies of
    // shared or empty arrays get the exact size.
    uint32_t nRounded = (m_nCapacity != 0 && !IsShared()) ? NextPowerOfTwo(nCount) : nCount;
    QorArray* pNew = GetManager()->NewArray(nRounded * nSize, 0, m_uFlags & ~kFlagStatic);
    if (!pNew)
        return nullptr;
    // The smaller of the two sizes is copied, so a clone with fewer elements is not overrun.
    if (bCopy)
        std::memcpy(pNew->GetElements(), GetElements(),
                    std::min<uint64_t>(static_cast<uint64_t>(m_nCount) * nSize, pNew->m_nCapacity));
    pNew->m_nCount = nCount;
    return pNew;
}

// Release gives up only this holder's reference; when the block is shared, the other holders keep
// it unchanged.
QorArray* QorArray::Reallocate(uint32_t nCount, uint32_t nSize, bool bCopy)
{
    QorArray* pNew = Clone(nCount, nSize, bCopy);
    Release();
    return pNew;
}

QorArray* QorArray::SetCount(uint32_t nCount)
{
    m_nCount = nCount;
    return this;
}

// ---------------------------------------------------------------------------

QorRefElementArray::~QorRefElementArray()
{
    IXUnknown** pp = GetRefs();
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (pp[i])
            pp[i]->Release();
}

// The element size is always that of a pointer, whatever nSize says. Each copied pointer gains a
// reference because both arrays will release it; slots beyond the copied ones are null from the
// zeroed block.
QorArray* QorRefElementArray::Clone(uint32_t nCount, uint32_t nSize, bool bCopy)
{
    QorArray* pNew = GetManager()->NewArray(nCount * static_cast<uint32_t>(sizeof(void*)), 0, m_uFlags & ~kFlagStatic);
    if (!pNew)
        return nullptr;
    IXUnknown** ppNew = static_cast<QorRefElementArray*>(pNew)->GetRefs();
    if (bCopy)
    {
        uint32_t n = std::min(nCount, m_nCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            ppNew[i] = GetRefs()[i];
            if (ppNew[i])
                ppNew[i]->AddRef();
        }
    }
    // The cast is needed because a derived class may reach the protected m_nCount only through its
    // own type.
    static_cast<QorRefElementArray*>(pNew)->m_nCount = nCount;
    return pNew;
}

QorArray* QorRefElementArray::Reallocate(uint32_t nCount, uint32_t nSize, bool bCopy)
{
    // Without elements to keep, or with other holders still using them, the pointers cannot be
    // moved out of this block.
    if (!bCopy || IsShared())
    {
        QorArray* pNew = Clone(nCount, nSize, bCopy);
        Release();
        return pNew;
    }
    if (static_cast<uint64_t>(nCount) * sizeof(void*) <= m_nCapacity)
        return SetCount(nCount);
    QorArray* pNew = GetManager()->NewArray(nCount * static_cast<uint32_t>(sizeof(void*)), 0, m_uFlags);
    if (!pNew)
        return nullptr;
    // The references move with the pointers.
    uint32_t n = std::min(nCount, m_nCount);
    std::memcpy(pNew->GetElements(), GetElements(), n * sizeof(void*));
    static_cast<QorRefElementArray*>(pNew)->m_nCount = nCount;
    // The new array now owns these references. Clearing the slots and the count keeps the
    // destructor, run by Release, from releasing them a second time.
    std::memset(GetElements(), 0, n * sizeof(void*));
    SetCount(0);
    Release();
    return pNew;
}

// Clearing the dropped slots keeps everything past the count null, so a later growth in place
// shows null references. Going from 5 to 3 releases slots 3 and 4.
QorArray* QorRefElementArray::SetCount(uint32_t nCount)
{
    IXUnknown** pp = GetRefs();
    for (uint32_t i = nCount; i < m_nCount; ++i)
    {
        if (pp[i])
            pp[i]->Release();
        pp[i] = nullptr;
    }
    m_nCount = nCount;
    return this;
}

// Container and interface arrays differ only in the manager they return, which decides the class
// that Clone and Reallocate create.
QorArrayManager* QorContainerArray::GetManager()
{
    return &s_ContainerManager;
}

QorArrayManager* QorInterfaceArray::GetManager()
{
    return &s_InterfaceManager;
}

// ---------------------------------------------------------------------------

QorStringArray::~QorStringArray()
{
    XString* p = GetStrings();
    for (uint32_t i = 0; i < m_nCount; ++i)
        p[i].~XString();
}

// Exactly the first m_nCount slots hold constructed strings; the rest is raw memory. All nCount
// slots are therefore constructed here, as copies up to n and as empty strings after it.
QorArray* QorStringArray::Clone(uint32_t nCount, uint32_t nSize, bool bCopy)
{
    QorArray* pNew = GetManager()->NewArray(nCount * static_cast<uint32_t>(sizeof(XString)), 0, m_uFlags & ~kFlagStatic);
    if (!pNew)
        return nullptr;
    XString* pDest = static_cast<QorStringArray*>(pNew)->GetStrings();
    uint32_t n = bCopy ? std::min(nCount, m_nCount) : 0;
    for (uint32_t i = 0; i < nCount; ++i)
        new (&pDest[i]) XString(i < n ? GetStrings()[i] : XString());
    static_cast<QorStringArray*>(pNew)->m_nCount = nCount;
    return pNew;
}

// Strings are copied into a larger block, not moved as bytes; the old ones are destroyed when the
// last reference to their block goes.
QorArray* QorStringArray::Reallocate(uint32_t nCount, uint32_t nSize, bool bCopy)
{
    if (bCopy && !IsShared() && static_cast<uint64_t>(nCount) * sizeof(XString) <= m_nCapacity)
        return SetCount(nCount);
    QorArray* pNew = Clone(nCount, nSize, bCopy);
    Release();
    return pNew;
}

// At most one of the two loops runs: shrinking destroys the strings past the new count, growing
// constructs the added ones.
QorArray* QorStringArray::SetCount(uint32_t nCount)
{
    XString* p = GetStrings();
    for (uint32_t i = nCount; i < m_nCount; ++i)
        p[i].~XString();
    for (uint32_t i = m_nCount; i < nCount; ++i)
        new (&p[i]) XString();
    m_nCount = nCount;
    return this;
}

QorArrayManager* QorStringArray::GetManager()
{
    return &s_StringManager;
}

// ---------------------------------------------------------------------------

QorArray* QorArrayManager::NewArray(uint32_t nBytes, uint32_t, uint16_t uFlags)
{
    // Zeroed: elements a caller grows but does not fill are written to
    // archives and snapshots as they stand, and must not be heap left-overs.
    void* pBlock = std::calloc(1, QorArray::kHeaderSize + static_cast<size_t>(nBytes));
    if (!pBlock)
        return nullptr;
    QorArray* pArray = nullptr;
    switch (m_eKind)
    {
    case kArrayPlain:
        pArray = new (pBlock) QorArray();
        break;
    case kArrayContainer:
        pArray = new (pBlock) QorContainerArray();
        break;
    case kArrayInterface:
        pArray = new (pBlock) QorInterfaceArray();
        break;
    case kArrayString:
        pArray = new (pBlock) QorStringArray();
        break;
    }
    // The capacity is in bytes and the count stays 0, so for strings the caller must construct the
    // elements before setting the count.
    pArray->m_nCapacity = nBytes;
    pArray->m_uFlags = uFlags;
    return pArray;
}

QorArray* QorArrayManager::GetEmptyArray()
{
    // Creates the missing empties of all four kinds, not just this one.
    if (!m_pEmpty)
        CreateEmptyArrays();
    return m_pEmpty;
}

QorArray* QorArrayManager::GetMarkedEmptyArray()
{
    if (!m_pMarkedEmpty)
        CreateEmptyArrays();
    return m_pMarkedEmpty;
}

QorArrayManager* QorArrayManager::ForKind(QorArrayKind eKind)
{
    switch (eKind)
    {
    case kArrayContainer:
        return &s_ContainerManager;
    case kArrayInterface:
        return &s_InterfaceManager;
    case kArrayString:
        return &s_StringManager;
    default:
        return &s_PlainManager;
    }
}

// Existing empties are kept, since fields may already point at them. The static flag makes
// IsShared true, so QorMFResize never resizes an empty array in place but replaces it.
void QorArrayManager::CreateEmptyArrays()
{
    for (QorArrayManager* p : {&s_PlainManager, &s_ContainerManager, &s_InterfaceManager, &s_StringManager})
    {
        if (!p->m_pEmpty)
            p->m_pEmpty = p->NewArray(0, 0, QorArray::kFlagStatic);
        if (!p->m_pMarkedEmpty)
            p->m_pMarkedEmpty = p->NewArray(0, 0, QorArray::kFlagStatic | QorArray::kFlagMarked);
    }
}

// Destroys the arrays directly because Release leaves static ones alone. No field may still point
// at one of them; the cleared pointers let a later request create new ones.
void QorArrayManager::FreeEmptyArrays()
{
    for (QorArrayManager* p : {&s_PlainManager, &s_ContainerManager, &s_InterfaceManager, &s_StringManager})
    {
        for (QorArray** pp : {&p->m_pEmpty, &p->m_pMarkedEmpty})
        {
            if (*pp)
            {
                (*pp)->~QorArray();
                std::free(*pp);
                *pp = nullptr;
            }
        }
    }
}

// ppArray must point at an array, not at null. The returned address holds only until a later
// resize replaces the block.
uint8_t* QorMFResize(QorArray** ppArray, uint32_t nCount, uint32_t nSize, uint32_t uFlags)
{
    QorArray* pArray = *ppArray;
    // The product is formed in 64 bits so that a large count cannot wrap and seem to fit. In this
    // branch kResizeDiscard has no effect: elements below the new count stay.
    if (!pArray->IsShared() && static_cast<uint64_t>(nCount) * nSize <= pArray->GetCapacity())
    {
        pArray->SetCount(nCount);
        if (nCount == 0 && (uFlags & kResizeEmptyToShared))
        {
            // The manager is asked before Release, which may free pArray.
            QorArray* pEmpty = pArray->GetManager()->GetEmptyArray();
            pArray->Release();
            pEmpty->AddRef();
            *ppArray = pArray = pEmpty;
        }
    }
    else
    {
        QorArray* pNew = pArray->Reallocate(nCount, nSize, (uFlags & kResizeDiscard) == 0);
        if (!pNew)
        {
            // Out of memory: the member must still point at an array.
            pNew = pArray->GetManager()->GetEmptyArray();
            *ppArray = pNew;
            return nullptr;
        }
        // A new array has no reference yet and gets the holder's here; an array that Reallocate
        // resized in place already has it.
        if (pNew != pArray)
            pNew->AddRef();
        *ppArray = pArray = pNew;
    }
    // The stamp changes on each successful resize, even when the count stays the same.
    pArray->Touch();
    return pArray->GetElements();
}
