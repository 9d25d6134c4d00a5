// Multi-value fields: a container member that is one pointer to a shared
// QorArray, and the descriptor that copies, compares, writes and reads it.
#pragma once

#include "xctr/QorArray.h"
#include "xctr/XFieldDescriptor.h"

class QorClass;

// A multi-value member: starts at the kind's shared empty array and
// releases its array with the container.
class QorMFMember
{
public:
    explicit QorMFMember(QorArrayKind eKind = kArrayPlain, bool bMarked = false);
    ~QorMFMember();
    QorMFMember(const QorMFMember&) = delete;
    QorMFMember& operator=(const QorMFMember&) = delete;

    QorArray* Get() const { return m_pArray; }
    QorArray** GetAddress() { return &m_pArray; }
    uint32_t GetCount() const { return m_pArray->GetElementCount(); }
    template <class T>
    const T* Elements() const
    {
        return reinterpret_cast<const T*>(m_pArray->GetElements());
    }

private:
    QorArray* m_pArray;
};
static_assert(sizeof(QorMFMember) == sizeof(void*), "a multi-value member is one pointer");

class XMFDescriptor : public XFieldDescriptor
{
public:
    using XFieldDescriptor::XFieldDescriptor;
    static XMFDescriptor* AddToClass(const XFieldRecord* pRecord, XContainerClass* pClass);

    // The destination shares the source's array.
    HRESULT Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD) override;
    bool Equals(XContainer* pA, XContainer* pB) override;
    // "Type[n] { a, b }".
    void Print(XTextStream* pStream, XContainer* pCtr) override;
    // The elements separated by ", " (a new line with the prefix after each
    // separator when a prefix is given), " ... " once nLimit are printed.
    void PrintLimited(XContainer* pCtr, XTextStream* pStream, uint32_t nLimit, const char* pszPrefix);
    // The count, then the elements (bytes for one-byte elements, else
    // through the value type).
    HRESULT Write(IXObjectOutputStream* pStream, XContainer* pCtr) override;
    // A count of 0 leaves the member as it is.
    HRESULT Read(IXObjectInputStream* pStream, XContainer* pCtr) override;
    void ClearReferences(XContainer* pCtr) override;
    // Elements of an array other holders share are visited as shared.
    void VisitReferences(XContainer* pCtr, QorReferenceVisit pfnVisit, void* pContext) override;
    // Arrays of containers or interfaces.
    bool HoldsReferences() const override;

    const uint8_t* GetElements(XContainer* pCtr, uint32_t* pnCount);
    // Elements of an unshared array of the requested count (see the resize
    // flags); null when memory ran out.
    uint8_t* GetElementsForWrite(XContainer* pCtr, uint32_t nCount, uint32_t uFlags, uint32_t* pnOldCount);

    QorArray** GetMember(XContainer* pCtr) const;
    // The member of a field of object references; null for other kinds.
    QorArray** GetReferenceMember(XContainer* pCtr) const;
    QorArrayKind GetKind() const;
    uint32_t GetElementSize() const { return GetType()->GetSize(); }
};

// The named multi-value classes: the class only tells the field's kind.
#define QOR_DECLARE_MF(Self)                                                               \
    class Self : public XMFDescriptor                                                      \
    {                                                                                      \
    public:                                                                                \
        using XMFDescriptor::XMFDescriptor;                                                \
        static Self* AddToClass(const XFieldRecord* pRecord, XContainerClass* pClass);    \
    }
QOR_DECLARE_MF(XMFBoolDescriptor);
QOR_DECLARE_MF(XMFUint8Descriptor);
QOR_DECLARE_MF(XMFInt8Descriptor);
QOR_DECLARE_MF(XMFUint16Descriptor);
QOR_DECLARE_MF(XMFInt16Descriptor);
QOR_DECLARE_MF(XMFUint32Descriptor);
QOR_DECLARE_MF(XMFInt32Descriptor);
QOR_DECLARE_MF(XMFUint64Descriptor);
QOR_DECLARE_MF(XMFInt64Descriptor);
QOR_DECLARE_MF(XMFFloat32Descriptor);
QOR_DECLARE_MF(XMFFloat64Descriptor);
QOR_DECLARE_MF(XMFPointerDescriptor);
QOR_DECLARE_MF(XMFCtrDescriptor);
QOR_DECLARE_MF(XMFInterfaceDescriptor);
QOR_DECLARE_MF(XMFStringDescriptor);

// Element access by the member's byte offset in the container (the typed
// forms, which take the member itself, are in XMFImpl.h). A null container
// is reported ("pCtr != 0") and gives null, 0 or -1.
//
// The elements, read-only, and their count (0 on failure).
const uint8_t* QorMFGetData(XContainer* pCtr, uint32_t nOffset, uint32_t* pnCount);
// Elements of an unshared array of the requested count (see the resize
// flags): an unshared array of the same count is only marked changed,
// anything else goes through QorMFResize. The count before goes through
// pnOldCount when given. Null when memory ran out.
uint8_t* QorMFGetWritableData(XContainer* pCtr, uint32_t nOffset, uint32_t* pnOldCount, uint32_t nCount,
                              uint32_t nSize, uint32_t uFlags);
constexpr uint32_t kQorMFNotFound = 0xFFFFFFFFu;
// Index of the first element (of a container-reference member) whose class
// is pClass or derives from it; kQorMFNotFound when there is none.
uint32_t QorMFFindByClass(XContainer* pCtr, uint32_t nOffset, QorClass* pClass);
// Replaces the first element whose class is pObject's class or derives from
// it and returns true; appends pObject and returns false when there is none
// (or when the object is null, which is reported).
bool QorMFReplaceOrAppendByClass(XContainer* pCtr, uint32_t nOffset, XContainer* pObject);

// Element operations on container-reference members (member at byte offset
// nOffset of pCtr). An index or range outside the array fails with
// E_INVALIDARG and changes nothing.
HRESULT QorMFAppendRef(XContainer* pCtr, uint32_t nOffset, XContainer* pObject);
HRESULT QorMFAppendRefs(XContainer* pCtr, uint32_t nOffset, XContainer* const* ppObjects, uint32_t nCount);
HRESULT QorMFInsertRefs(XContainer* pCtr, uint32_t nOffset, XContainer* const* ppObjects, uint32_t nCount,
                        uint32_t nIndex);
HRESULT QorMFSetRef(XContainer* pCtr, uint32_t nOffset, XContainer* pObject, uint32_t nIndex);
HRESULT QorMFRemoveRefs(XContainer* pCtr, uint32_t nOffset, uint32_t nIndex, uint32_t nCount);
// True when fields at flat positions a and b hold different arrays of equal
// count and bytes.
bool QorMFArraysDiffer(uint32_t nPositionA, uint32_t nPositionB, XContainer* pA, XContainer* pB);
// The destination's multi-value field takes the source's array.
HRESULT QorMFShareField(XContainer* pDest, uint32_t nDestPosition, XContainer* pSrc, uint32_t nSrcPosition);
bool QorMFContainsKindOf(QorArray* pArray, QorClass* pClass);
XContainer* QorMFFindKindOf(QorArray* pArray, QorClass* pClass);
HRESULT QorMFIndexOf(QorArray* pArray, XContainer* pObject, uint32_t* pnIndex);
