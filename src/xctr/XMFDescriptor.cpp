/*
 * Implements fields that hold many values, each kept as a pointer to a counted QorArray that
 * several containers may share. Copying a field only shares the array; writers first obtain an
 * array of their own through QorMFGetWritableData or QorMFResize, so a change does not show in
 * other containers. The descriptor methods compare, print, load and save whole arrays, using block
 * transfers where the memory layout allows. The free functions edit arrays of object references by
 * byte offset and keep one counted reference for each non-null slot. A member is never meant to be
 * null: an empty field points to an empty array.
 */
#include "xctr/XMFDescriptor.h"

#include <bit>
#include <cstring>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xbase/XTextStream.h"
#include "xbase/ValueTypeInfo.h"
#include "xctr/XContainer.h"

QorMFMember::QorMFMember(QorArrayKind eKind, bool bMarked)
{
    // A new member starts on its kind's shared empty array, so readers need no special case for a
    // field without elements. The empty arrays must therefore exist before any container with such
    // a member is constructed.
    QorArrayManager* pManager = QorArrayManager::ForKind(eKind);
    m_pArray = bMarked ? pManager->GetMarkedEmptyArray() : pManager->GetEmptyArray();
    m_pArray->AddRef();
}

QorMFMember::~QorMFMember()
{
    m_pArray->Release();
}

namespace
{
bool CheckMember(QorArray** ppMember)
{
    // Tests only for null, both of the member's address and of the array pointer in it; the array
    // itself is not examined.
    if (!QOR_CHECK(ppMember && *ppMember, "((pM) != 0) && QorIsValidAddress((pM), sizeof(QorArray), false)"))
        return false;
    return true;
}

// The stored size of one element: plain values as in memory; references
// and string ids take at least one byte.
uint64_t StoredElementSize(QorArrayKind eKind, uint32_t nSize)
{
    // This is a lower bound used to judge whether a count read from the input is plausible, not
    // the exact stored size.
    return eKind == kArrayPlain ? nSize : 1;
}

static_assert(std::endian::native == std::endian::little, "the archive's numbers are the in-memory bytes");

// Values that the binary archive stores as their in-memory bytes: numbers
// (not booleans, which are read back as 0 or 1), and value types made only
// of such numbers laid end to end. An array of them travels as one block.
bool IsRawStorable(XBase::TypeInfo* pType)
{
    if (pType->IsPrimitive())
    {
        switch (pType->GetTypeCode())
        {
        case XBase::kTypeInt8:
        case XBase::kTypeUint8:
        case XBase::kTypeInt16:
        case XBase::kTypeUint16:
        case XBase::kTypeInt32:
        case XBase::kTypeUint32:
        case XBase::kTypeFourCC:
        case XBase::kTypeInt64:
        case XBase::kTypeUint64:
        case XBase::kTypeFloat32:
        case XBase::kTypeFloat64:
        case XBase::kTypeEnum:
        case XBase::kTypeBitfield32:
        case XBase::kTypeBitfield64:
            return true;
        default:
            return false;
        }
    }
    // A value type qualifies only if its fields follow one another without gaps, since padding
    // would otherwise enter the block. Three floats at offsets 0, 4 and 8 pass with size 12; a
    // uint8_t at 0 followed by a float at 4 fails, because uEnd is 1 when the float is reached.
    auto* pValueType = dynamic_cast<XBase::ValueTypeInfo*>(pType);
    if (!pValueType || pValueType->GetFieldCount() == 0)
        return false;
    uint32_t uEnd = 0;
    for (uint32_t i = 0; i < pValueType->GetFieldCount(); ++i)
    {
        const XBase::FieldRecord* pField = pValueType->GetFieldRecord(i);
        if (!pField->pType || pField->uOffset != uEnd || !IsRawStorable(pField->pType))
            return false;
        uEnd += pField->pType->GetSize();
    }
    // Catches padding after the last field: a uint32_t and a uint8_t end at 5, which does not
    // match a type size of 8.
    return uEnd == pType->GetSize();
}

// Reads nBytes of raw values in as few calls as the 32-bit reads allow (a
// null destination skips them).
HRESULT ReadRawValues(IXObjectInputStream* pStream, uint8_t* pDest, uint64_t nBytes, const char* pszName)
{
    // ReadBytes is given a 32-bit length, while count times element size can exceed that. In steps
    // of 1 GiB, a block of 2.5 GiB takes three calls.
    constexpr uint64_t kStep = 0x40000000u;
    while (nBytes > 0)
    {
        uint32_t n = static_cast<uint32_t>(nBytes < kStep ? nBytes : kStep);
        HRESULT hr = pStream->ReadBytes(pDest, n, pszName);
        if (XFAILED(hr))
            return hr;
        // A null destination must stay null across steps, or later steps would write to a bogus
        // address instead of skipping.
        if (pDest)
            pDest += n;
        nBytes -= n;
    }
    return S_OK;
}
} // namespace

#define QOR_IMPLEMENT_MF(Self) QOR_IMPLEMENT_ADD_TO_CLASS(Self)
QOR_IMPLEMENT_MF(XMFDescriptor)
QOR_IMPLEMENT_MF(XMFBoolDescriptor)
QOR_IMPLEMENT_MF(XMFUint8Descriptor)
QOR_IMPLEMENT_MF(XMFInt8Descriptor)
QOR_IMPLEMENT_MF(XMFUint16Descriptor)
QOR_IMPLEMENT_MF(XMFInt16Descriptor)
QOR_IMPLEMENT_MF(XMFUint32Descriptor)
QOR_IMPLEMENT_MF(XMFInt32Descriptor)
QOR_IMPLEMENT_MF(XMFUint64Descriptor)
QOR_IMPLEMENT_MF(XMFInt64Descriptor)
QOR_IMPLEMENT_MF(XMFFloat32Descriptor)
QOR_IMPLEMENT_MF(XMFFloat64Descriptor)
QOR_IMPLEMENT_MF(XMFPointerDescriptor)
QOR_IMPLEMENT_MF(XMFCtrDescriptor)
QOR_IMPLEMENT_MF(XMFInterfaceDescriptor)
QOR_IMPLEMENT_MF(XMFStringDescriptor)

QorArray** XMFDescriptor::GetMember(XContainer* pCtr) const
{
    return reinterpret_cast<QorArray**>(GetAddress(pCtr));
}

// The kind follows from the element type alone and decides how elements are compared, how the
// input size is checked and whether the field can hold references.
QorArrayKind XMFDescriptor::GetKind() const
{
    switch (GetType()->GetTypeCode())
    {
    case XBase::kTypeContainer:
        return kArrayContainer;
    case XBase::kTypeInterface:
        return kArrayInterface;
    case XBase::kTypeString:
        return kArrayString;
    default:
        return kArrayPlain;
    }
}

HRESULT XMFDescriptor::Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD)
{
    QOR_ASSERT(pSrc != 0);
    QOR_ASSERT(pDest != 0);
    if (!pSrc || !pDest || !pSrcFD)
        return E_POINTER;
    if (!QOR_CHECK(pSrcFD->IsMField() && pSrcFD->GetType() == GetType(),
                   "pSrcMFD->IsMField() && pSrcMFD->GetType() == GetType()"))
        return E_INVALIDARG;
    QorArray** ppSrc = static_cast<XMFDescriptor*>(pSrcFD)->GetMember(pSrc);
    QorArray** ppDest = GetMember(pDest);
    if (!CheckMember(ppSrc) || !CheckMember(ppDest))
        return E_POINTER;
    // Only the array pointer changes hands, so the cost does not depend on the element count. The
    // source array gains its reference before the old one loses its own, which keeps the copy
    // sound when both fields already share one array.
    QorArray* pOld = *ppDest;
    (*ppSrc)->AddRef();
    *ppDest = *ppSrc;
    pOld->Release();
    return S_OK;
}

bool XMFDescriptor::Equals(XContainer* pA, XContainer* pB)
{
    QorArray** ppA = GetMember(pA);
    QorArray** ppB = GetMember(pB);
    if (!CheckMember(ppA) || !CheckMember(ppB))
        return false;
    QorArray* a = *ppA;
    QorArray* b = *ppB;
    // Fields that share an array, as after Copy, are equal without a look at the elements.
    if (a == b)
        return true;
    if (a->GetElementCount() != b->GetElementCount())
        return false;
    // Strings are compared one by one, since equal texts may lie in different XString objects.
    // Other kinds are compared as bytes, which for references means the same pointers in the same
    // order.
    if (GetKind() == kArrayString)
    {
        const XString* sa = reinterpret_cast<const XString*>(a->GetElements());
        const XString* sb = reinterpret_cast<const XString*>(b->GetElements());
        for (uint32_t i = 0; i < a->GetElementCount(); ++i)
            if (!(sa[i] == sb[i]))
                return false;
        return true;
    }
    return std::memcmp(a->GetElements(), b->GetElements(),
                       static_cast<size_t>(a->GetElementCount()) * GetElementSize()) == 0;
}

void XMFDescriptor::Print(XTextStream* pStream, XContainer* pCtr)
{
    *pStream << GetType()->GetName();
    if (!pCtr)
    {
        *pStream << "[0] { }";
        return;
    }
    uint32_t nCount = 0;
    const uint8_t* pElements = GetElements(pCtr, &nCount);
    *pStream << "[" << nCount << "] { ";
    for (uint32_t i = 0; i < nCount; ++i)
    {
        if (i)
            *pStream << ", ";
        PrintValue(pStream, pElements + static_cast<size_t>(i) * GetElementSize());
    }
    *pStream << " }";
}

void XMFDescriptor::PrintLimited(XContainer* pCtr, XTextStream* pStream, uint32_t nLimit, const char* pszPrefix)
{
    if (!pCtr)
        return;
    uint32_t nCount = 0;
    const uint8_t* pElements = GetElements(pCtr, &nCount);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // The limit is tested before the separator is printed: five elements with a limit of 2
        // give the first two and then " ... ", while exactly two elements give no dots.
        if (i >= nLimit)
        {
            *pStream << " ... ";
            return;
        }
        // With a prefix, each element after the first starts on a new line behind that prefix.
        if (i)
        {
            *pStream << ", ";
            if (pszPrefix)
                *pStream << "\r\n" << pszPrefix;
        }
        PrintValue(pStream, pElements + static_cast<size_t>(i) * GetElementSize());
    }
}

HRESULT XMFDescriptor::Write(IXObjectOutputStream* pStream, XContainer* pCtr)
{
    QorArray** ppArray = GetMember(pCtr);
    if (!CheckMember(ppArray))
        return E_POINTER;
    QorArray* pArray = *ppArray;
    uint32_t nCount = pArray->GetElementCount();
    // The count goes first because Read needs it to size the array; an empty array consists of the
    // count alone.
    HRESULT hr = pStream->WriteArrayCount(nCount, GetName());
    if (XFAILED(hr) || nCount == 0)
        return hr;
    if (GetElementSize() == 1)
        return pStream->WriteBytes(pArray->GetElements(), nCount, GetName());
    // Vertex, index and pixel arrays: the count, then the elements as one
    // block, when the writer stores numbers as they lie in memory.
    if (IsRawStorable(GetType()))
    {
        // Whether the block form is available depends on the writer, so it is asked for its raw
        // interface. A writer without it falls through to the element-wise WriteValues below.
        IXRawValueOutput* pRaw = nullptr;
        if (XSUCCEEDED(QorQueryInterface(pStream, &pRaw)) && pRaw)
        {
            hr = pRaw->WriteRawValues(pArray->GetElements(), static_cast<uint64_t>(nCount) * GetElementSize());
            pRaw->Release();
            // A failed block write is returned as it is; falling back to WriteValues here could
            // put elements after a partly written block.
            return hr;
        }
    }
    return GetType()->WriteValues(pStream, pArray->GetElements(), GetName(), nCount, GetElementContext());
}

HRESULT XMFDescriptor::Read(IXObjectInputStream* pStream, XContainer* pCtr)
{
    uint32_t nCount = 0;
    HRESULT hr = pStream->ReadArrayCount(&nCount, GetName());
    if (XFAILED(hr))
        return hr;
    if (nCount == 0)
        return S_OK;
    // The check comes before any allocation, so a damaged count fails here. For example, 1000
    // floats need 4000 stored bytes, while 1000 references are only required to have 1000.
    uint32_t nSize = GetElementSize();
    // Size the array only by what the input can really hold.
    if (!QorInputCanHold(pStream, nCount, StoredElementSize(GetKind(), nSize)))
        return E_FAIL;
    // Stays null when there is no container, and the reads below then consume the elements without
    // storing them.
    uint8_t* pElements = nullptr;
    if (pCtr)
    {
        QorArray** ppArray = GetMember(pCtr);
        if (!CheckMember(ppArray))
            return E_POINTER;
        // The old elements need not survive, since the read replaces them all. Going through
        // QorMFResize also keeps a load from writing into an array that another container shares.
        pElements = QorMFResize(ppArray, nCount, nSize, kResizeDiscard);
        if (!pElements)
            return E_OUTOFMEMORY;
    }
    if (nSize == 1)
    {
        hr = pStream->ReadBytes(pElements, nCount, GetName());
        // A boolean is 0 or 1 in memory whatever byte the input held.
        if (XSUCCEEDED(hr) && pElements && GetType()->GetTypeCode() == XBase::kTypeBoolean)
            for (uint32_t i = 0; i < nCount; ++i)
                pElements[i] = pElements[i] != 0;
        return hr;
    }
    // Only binary input holds numbers as memory bytes; text input has to be parsed by the type in
    // ReadValues.
    if (!pStream->IsTextFormat() && IsRawStorable(GetType()))
        return ReadRawValues(pStream, pElements, static_cast<uint64_t>(nCount) * nSize, GetName());
    return GetType()->ReadValues(pStream, pElements, GetName(), nCount, GetElementContext());
}

// Gives null for plain and string arrays as well as for a failed member check, so the reference
// sweeps can stop on one test.
QorArray** XMFDescriptor::GetReferenceMember(XContainer* pCtr) const
{
    QorArrayKind eKind = GetKind();
    if (eKind != kArrayContainer && eKind != kArrayInterface)
        return nullptr;
    QorArray** ppArray = GetMember(pCtr);
    return CheckMember(ppArray) ? ppArray : nullptr;
}

bool XMFDescriptor::HoldsReferences() const
{
    // Must name the same kinds as GetReferenceMember: a kind missing here would be left out of the
    // class's list of reference fields, and its references would be missed by the sweeps.
    const QorArrayKind eKind = GetKind();
    return eKind == kArrayContainer || eKind == kArrayInterface;
}

// Replaces the whole array instead of nulling its elements, so another container sharing the old
// array keeps its references.
void XMFDescriptor::ClearReferences(XContainer* pCtr)
{
    QorArray** ppArray = GetReferenceMember(pCtr);
    if (!ppArray)
        return;
    QorArray* pOld = *ppArray;
    *ppArray = pOld->GetManager()->GetEmptyArray();
    pOld->Release();
}

void XMFDescriptor::VisitReferences(XContainer* pCtr, QorReferenceVisit pfnVisit, void* pContext)
{
    QorArray** ppArray = GetReferenceMember(pCtr);
    if (!ppArray)
        return;
    // Tells the visitor that these references belong to an array with other holders too, so they
    // are not this container's alone.
    const bool bShared = (*ppArray)->IsShared();
    uint32_t n = 0;
    const uint8_t* pElements = GetElements(pCtr, &n);
    IXUnknown* const* pp = reinterpret_cast<IXUnknown* const*>(pElements);
    for (uint32_t i = 0; pp && i < n; ++i)
        if (pp[i])
            pfnVisit(pp[i], bShared, pContext);
}

const uint8_t* XMFDescriptor::GetElements(XContainer* pCtr, uint32_t* pnCount)
{
    return QorMFGetData(pCtr, GetOffset(), pnCount);
}

uint8_t* XMFDescriptor::GetElementsForWrite(XContainer* pCtr, uint32_t nCount, uint32_t uFlags, uint32_t* pnOldCount)
{
    return QorMFGetWritableData(pCtr, GetOffset(), pnOldCount, nCount, GetElementSize(), uFlags);
}

// ---------------------------------------------------------------------------
// Reference element operations

namespace
{
// The functions below take a byte offset instead of a descriptor, so nOffset must be that of an
// array member; nothing here can verify it.
QorArray** RefMember(XContainer* pCtr, uint32_t nOffset)
{
    return reinterpret_cast<QorArray**>(reinterpret_cast<uint8_t*>(pCtr) + nOffset);
}

IXUnknown** RefsForWrite(QorArray** ppArray, uint32_t nCount)
{
    // Flags of 0 keep the existing elements, which the callers rely on when they append or shift.
    // The call may replace the array behind ppArray, so pointers obtained earlier must not be used
    // afterwards.
    return reinterpret_cast<IXUnknown**>(QorMFResize(ppArray, nCount, sizeof(void*), 0));
}

IXUnknown* AsUnknown(XContainer* p)
{
    // Slots hold the IXUnknown reached through IXSerializable. Casts back to XContainer must take
    // the same path in reverse, and searches by pointer must convert this way, or the addresses
    // may not match.
    return static_cast<IXSerializable*>(p);
}

// Index of the first element whose class is pClass or derives from it.
// Only arrays of container references have classes to look at.
uint32_t IndexOfKind(QorArray* pArray, QorClass* pClass)
{
    if (!QOR_CHECK(pArray->GetManager()->GetKind() == kArrayContainer,
                   "pArray->GetManager()->GetKind() == kArrayContainer"))
        return kQorMFNotFound;
    IXUnknown** pp = reinterpret_cast<IXUnknown**>(pArray->GetElements());
    for (uint32_t i = 0; i < pArray->GetElementCount(); ++i)
    {
        // Empty slots are legal in these arrays; the casts carry null through, and the test below
        // skips it.
        XContainer* p = static_cast<XContainer*>(static_cast<IXSerializable*>(pp[i]));
        if (p && p->GetClass()->IsKindOf(pClass))
            return i;
    }
    return kQorMFNotFound;
}
} // namespace

// Returns the live elements for reading only: the array may be shared, so writers must use
// QorMFGetWritableData. On a failed check the count is set to 0 and the result is null.
const uint8_t* QorMFGetData(XContainer* pCtr, uint32_t nOffset, uint32_t* pnCount)
{
    QOR_ASSERT(pCtr != 0);
    QorArray** ppArray = pCtr ? RefMember(pCtr, nOffset) : nullptr;
    if (!CheckMember(ppArray))
    {
        if (pnCount)
            *pnCount = 0;
        return nullptr;
    }
    if (pnCount)
        *pnCount = (*ppArray)->GetElementCount();
    return (*ppArray)->GetElements();
}

uint8_t* QorMFGetWritableData(XContainer* pCtr, uint32_t nOffset, uint32_t* pnOldCount, uint32_t nCount,
                              uint32_t nSize, uint32_t uFlags)
{
    QOR_ASSERT(pCtr != 0);
    QorArray** ppArray = pCtr ? RefMember(pCtr, nOffset) : nullptr;
    if (!CheckMember(ppArray))
        return nullptr;
    QorArray* pArray = *ppArray;
    uint32_t nOld = pArray->GetElementCount();
    if (pnOldCount)
        *pnOldCount = nOld;
    // The relative count is resolved first, so that the grow-only rule compares totals. With 10
    // elements, a relative 5 asks for 15, and a grow-only request for 4 stays at 10.
    if (uFlags & kResizeRelative)
        nCount += nOld;
    if ((uFlags & kResizeGrowOnly) && nCount < nOld)
        nCount = nOld;
    // An unshared array of the right size is written in place, and Touch marks it changed since no
    // resize will. A shared array goes on to QorMFResize even at an equal count, because it needs
    // a copy of its own first.
    if (!pArray->IsShared() && nCount == nOld)
    {
        pArray->Touch();
        return pArray->GetElements();
    }
    return QorMFResize(ppArray, nCount, nSize, uFlags);
}

uint32_t QorMFFindByClass(XContainer* pCtr, uint32_t nOffset, QorClass* pClass)
{
    QOR_ASSERT(pCtr != 0);
    QorArray** ppArray = pCtr ? RefMember(pCtr, nOffset) : nullptr;
    if (!CheckMember(ppArray))
        return kQorMFNotFound;
    return IndexOfKind(*ppArray, pClass);
}

bool QorMFReplaceOrAppendByClass(XContainer* pCtr, uint32_t nOffset, XContainer* pObject)
{
    QOR_ASSERT(pCtr != 0);
    QOR_ASSERT(pObject != 0);
    QorArray** ppArray = pCtr ? RefMember(pCtr, nOffset) : nullptr;
    if (!pObject || !CheckMember(ppArray))
        return false;
    if (!QOR_CHECK((*ppArray)->GetManager()->GetKind() == kArrayContainer,
                   "(*ppArray)->GetManager()->GetKind() == kArrayContainer"))
        return false;
    // The array is marked changed whichever way the object goes in (a
    // shared array gets its own copy below, which is marked then).
    if (!(*ppArray)->IsShared())
        (*ppArray)->Touch();
    // Matches the first element whose class is pObject's class or derives from it. A base-class
    // object can thus replace a derived one, but a derived object never replaces a base one and is
    // appended instead.
    const uint32_t nIndex = IndexOfKind(*ppArray, pObject->GetClass());
    if (nIndex != kQorMFNotFound)
    {
        QorMFSetRef(pCtr, nOffset, pObject, nIndex);
        return true;
    }
    QorMFAppendRef(pCtr, nOffset, pObject);
    // False covers the append as well as the refused inputs above, so it does not tell a caller
    // that the object went in.
    return false;
}

HRESULT QorMFAppendRef(XContainer* pCtr, uint32_t nOffset, XContainer* pObject)
{
    // A single null is refused, whereas QorMFAppendRefs accepts null entries and stores them as
    // empty slots.
    if (!pObject)
        return E_POINTER;
    return QorMFAppendRefs(pCtr, nOffset, &pObject, 1);
}

HRESULT QorMFAppendRefs(XContainer* pCtr, uint32_t nOffset, XContainer* const* ppObjects, uint32_t nCount)
{
    QorArray** ppArray = RefMember(pCtr, nOffset);
    if (!CheckMember(ppArray))
        return E_POINTER;
    // The old count must be read before the resize, as it marks where the new elements begin.
    uint32_t nOld = (*ppArray)->GetElementCount();
    IXUnknown** pp = RefsForWrite(ppArray, nOld + nCount);
    if (!pp)
        return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        pp[nOld + i] = ppObjects[i] ? AsUnknown(ppObjects[i]) : nullptr;
        // Each slot owns its own reference, so an object listed twice is counted twice.
        if (pp[nOld + i])
            pp[nOld + i]->AddRef();
    }
    return S_OK;
}

HRESULT QorMFInsertRefs(XContainer* pCtr, uint32_t nOffset, XContainer* const* ppObjects, uint32_t nCount,
                        uint32_t nIndex)
{
    QorArray** ppArray = RefMember(pCtr, nOffset);
    if (!CheckMember(ppArray))
        return E_POINTER;
    uint32_t nOld = (*ppArray)->GetElementCount();
    // The index must name an existing element, so inserting at the end or into an empty array is
    // refused; QorMFAppendRefs serves those cases.
    if (!(nIndex < nOld))
        return E_INVALIDARG;
    IXUnknown** pp = RefsForWrite(ppArray, nOld + nCount);
    if (!pp)
        return E_OUTOFMEMORY;
    // Moves the tail up with its references. Inserting X and Y at 1 into A, B, C moves B and C to
    // slots 3 and 4, and slots 1 and 2 then hold stale copies that are overwritten without
    // Release, giving A, X, Y, B, C.
    std::memmove(pp + nIndex + nCount, pp + nIndex, (nOld - nIndex) * sizeof(void*));
    for (uint32_t i = 0; i < nCount; ++i)
    {
        pp[nIndex + i] = ppObjects[i] ? AsUnknown(ppObjects[i]) : nullptr;
        if (pp[nIndex + i])
            pp[nIndex + i]->AddRef();
    }
    return S_OK;
}

HRESULT QorMFSetRef(XContainer* pCtr, uint32_t nOffset, XContainer* pObject, uint32_t nIndex)
{
    QorArray** ppArray = RefMember(pCtr, nOffset);
    if (!CheckMember(ppArray))
        return E_POINTER;
    uint32_t nOld = (*ppArray)->GetElementCount();
    if (!(nIndex < nOld))
        return E_INVALIDARG;
    // Asks for the same count only to obtain a writable array, so a shared one is left unchanged
    // for its other holders.
    IXUnknown** pp = RefsForWrite(ppArray, nOld);
    if (!pp)
        return E_OUTOFMEMORY;
    IXUnknown* pNew = pObject ? AsUnknown(pObject) : nullptr;
    // Added before the old reference is released, so setting the object already in the slot cannot
    // destroy it. A null object just empties the slot and the count stays the same.
    if (pNew)
        pNew->AddRef();
    if (pp[nIndex])
        pp[nIndex]->Release();
    pp[nIndex] = pNew;
    return S_OK;
}

HRESULT QorMFRemoveRefs(XContainer* pCtr, uint32_t nOffset, uint32_t nIndex, uint32_t nCount)
{
    if (nCount == 0)
        return S_FALSE;
    QorArray** ppArray = RefMember(pCtr, nOffset);
    if (!CheckMember(ppArray))
        return E_POINTER;
    uint32_t nOld = (*ppArray)->GetElementCount();
    // The sum is formed in 64 bits, because index 1 plus count 0xFFFFFFFF would wrap to 0 in 32
    // bits and pass the test.
    if (!(nIndex < nOld) || static_cast<uint64_t>(nIndex) + nCount > nOld)
        return E_INVALIDARG;
    IXUnknown** pp = RefsForWrite(ppArray, nOld);
    if (!pp)
        return E_OUTOFMEMORY;
    for (uint32_t i = nIndex; i < nIndex + nCount; ++i)
        if (pp[i])
            pp[i]->Release();
    // Closes the gap: removing 2 at index 1 from A, B, C, D, E releases B and C, then moves D and
    // E to slots 1 and 2.
    std::memmove(pp + nIndex, pp + nIndex + nCount, (nOld - nIndex - nCount) * sizeof(void*));
    // Slots 3 and 4 of that example still repeat D and E, whose references now belong to slots 1
    // and 2. They are zeroed before the count drops to 3, so no uncounted pointers stay behind the
    // end.
    std::memset(pp + nOld - nCount, 0, nCount * sizeof(void*));
    (*ppArray)->SetCount(nOld - nCount);
    return S_OK;
}

bool QorMFContainsKindOf(QorArray* pArray, QorClass* pClass)
{
    return QorMFFindKindOf(pArray, pClass) != nullptr;
}

// The result is borrowed: no reference is added, so it stays valid only while the array or another
// holder keeps the object.
XContainer* QorMFFindKindOf(QorArray* pArray, QorClass* pClass)
{
    const uint32_t nIndex = IndexOfKind(pArray, pClass);
    if (nIndex == kQorMFNotFound)
        return nullptr;
    return static_cast<XContainer*>(static_cast<IXSerializable*>(reinterpret_cast<IXUnknown**>(pArray->GetElements())[nIndex]));
}

HRESULT QorMFIndexOf(QorArray* pArray, XContainer* pObject, uint32_t* pnIndex)
{
    IXUnknown** pp = reinterpret_cast<IXUnknown**>(pArray->GetElements());
    // Compares pointers, not contents. A null object finds the first empty slot, and when nothing
    // matches *pnIndex is left unwritten.
    IXUnknown* pWanted = pObject ? AsUnknown(pObject) : nullptr;
    for (uint32_t i = 0; i < pArray->GetElementCount(); ++i)
    {
        if (pp[i] == pWanted)
        {
            if (pnIndex)
                *pnIndex = i;
            return S_OK;
        }
    }
    return E_FAIL;
}

namespace
{
XMFDescriptor* FlatMField(XContainer* pCtr, uint32_t nPosition)
{
    // Positions index the container class's flat field list, unlike the byte offsets used by the
    // functions above. A position past the end or a single-value field gives null, which keeps the
    // cast below valid.
    const std::vector<XFieldDescriptor*>& fields = pCtr->GetContainerClass()->GetFieldList();
    if (nPosition >= fields.size() || !fields[nPosition]->IsMField())
        return nullptr;
    return static_cast<XMFDescriptor*>(fields[nPosition]);
}
} // namespace

bool QorMFArraysDiffer(uint32_t nPositionA, uint32_t nPositionB, XContainer* pA, XContainer* pB)
{
    XMFDescriptor* pFA = FlatMField(pA, nPositionA);
    XMFDescriptor* pFB = FlatMField(pB, nPositionB);
    if (!pFA || !pFB)
        return false;
    uint32_t uElemSize = pFA->GetElementSize();
    if (!QOR_CHECK(pFB->GetType()->GetSize() == uElemSize, "pSrcFD->GetType()->GetSize() == uElemSize"))
        return false;
    QorArray* a = *pFA->GetMember(pA);
    QorArray* b = *pFB->GetMember(pB);
    // True means two separate arrays with the same count and the same bytes. Fields that already
    // share one array give false, as do arrays whose counts or contents differ.
    return a != b && a->GetElementCount() == b->GetElementCount() &&
           std::memcmp(a->GetElements(), b->GetElements(), static_cast<size_t>(a->GetElementCount()) * uElemSize) == 0;
}

HRESULT QorMFShareField(XContainer* pDest, uint32_t nDestPosition, XContainer* pSrc, uint32_t nSrcPosition)
{
    XMFDescriptor* pFD = FlatMField(pDest, nDestPosition);
    XMFDescriptor* pFS = FlatMField(pSrc, nSrcPosition);
    if (!pFD || !pFS)
        return E_INVALIDARG;
    // Copy checks that the element types match and then shares the source's array, so no elements
    // are duplicated.
    return pFD->Copy(pDest, pSrc, pFS);
}
