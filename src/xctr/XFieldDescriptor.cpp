/*
 * Moves single field values between container objects, streams, text and floats, guided by static
 * records that give each field's offset, type and flags. Loads and saves enter through the static
 * steps, which judge by flags and archive version whether a field takes part and then call the
 * descriptor's virtual Read or Write. Copying and setting run through GetValue and SetValue, which
 * use the record's getter and setter or else the virtual LoadDirect and StoreDirect. Reference and
 * string kinds override those direct steps, because a byte copy would upset reference counts or
 * string ownership.
 */
#include "xctr/XFieldDescriptor.h"

#include <cmath>
#include <cstring>
#include <new>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xbase/XTextStream.h"
#include "xctr/XContainer.h"

namespace
{
// The class version from which an attribute's "FromVersion" applies, or -1
// when the field has no such attribute.
int32_t FromVersion(const XFieldDescriptor* pFD, const char* pszAttribute)
{
    const TypeAttribute* pAttr = pFD->FindAttribute(pszAttribute);
    if (!pAttr)
        return -1;
    // An attribute without a FromVersion value counts as version 0 and so applies to every
    // version. The cast keeps the result within 0 to 255, which leaves -1 free to mean that the
    // attribute is absent.
    const TypeAttributeParam* pParam = XBase::FindFromVersion(pAttr);
    return pParam && pParam->pszValue ? static_cast<uint8_t>(QorAtoi(pParam->pszValue)) : 0;
}
} // namespace

XFieldDescriptor::XFieldDescriptor(const XFieldRecord* pRecord) : m_pRecord(pRecord)
{
    // Records are static tables, so what their attributes say never changes:
    // loads ask for these for every field of every object.
    if (m_pRecord)
    {
        m_nSchemaFrom = static_cast<int16_t>(FromVersion(this, "Schema"));
        m_nObsoleteFrom = static_cast<int16_t>(FromVersion(this, "Obsolete"));
    }
}

const TypeAttribute* XFieldDescriptor::FindAttribute(const char* pszName) const
{
    for (const TypeAttribute* p = m_pRecord->pAttributes; p && p->pszName; ++p)
        if (QorStrcmp(p->pszName, pszName) == 0)
            return p;
    return nullptr;
}

void XFieldDescriptor::PrintValue(XTextStream* pStream, const void* pValue) const
{
    XBase::TypeInfo* pType = GetType();
    if (pType->IsPrimitive())
    {
        static_cast<XBase::PrimitiveTypeInfo*>(pType)->WriteText(pStream, pValue, GetElementContext());
        return;
    }
    XString strText;
    pType->Format(&strText, pValue, 0, GetElementContext());
    *pStream << strText;
}

HRESULT XFieldDescriptor::ReadField(XContainer* pCtr, XFieldDescriptor* pFD, IXObjectInputStream* pStream)
{
    QOR_ASSERT(pCtr != 0);
    QOR_ASSERT(pStream != 0);
    if (!pCtr || !pStream || !pFD)
        return E_POINTER;
    uint32_t uFlags = pFD->GetFlags();
    if (uFlags & kFieldTransient)
        return S_FALSE;
    // Versions are kept per class and an object can hold fields of several classes, so the version
    // asked for must be that of the class declaring the field. The object's own class is used when
    // no declaring class is found.
    XContainerClass* pClass = XContainerClass::FindDeclaringClass(pCtr->GetContainerClass(), pFD->GetIndex());
    QOR_ASSERT(pClass != 0);
    return ReadFieldAtVersion(pCtr, pFD, pStream, pStream->GetClassVersion(pClass ? pClass : pCtr->GetClass()));
}

HRESULT XFieldDescriptor::ReadFieldAtVersion(XContainer* pCtr, XFieldDescriptor* pFD, IXObjectInputStream* pStream,
                                             uint8_t uVersion)
{
    const uint32_t uFlags = pFD->GetFlags();
    if (uFlags & kFieldTransient)
        return S_FALSE;
    if (uFlags & kFieldObsolete)
    {
        // Data older than the obsoleting version still contains the value, so it has to be read to
        // move the stream past it. With FromVersion 3, version 2 data is consumed and dropped,
        // while version 3 data is skipped without touching the stream.
        const int32_t nFrom = pFD->m_nObsoleteFrom;
        if (nFrom >= 0 && uVersion < nFrom)
            return pFD->Read(pStream, nullptr);
        return S_FALSE;
    }
    const int32_t nFrom = pFD->m_nSchemaFrom;
    // With a Schema FromVersion of 2, version 1 data has no such field: reading it would consume
    // bytes of whatever follows. The member then keeps its value and the caller gets S_FALSE.
    if (nFrom < 0 || uVersion >= nFrom)
        return pFD->Read(pStream, pCtr);
    return S_FALSE;
}

HRESULT XFieldDescriptor::WriteField(XContainer* pCtr, XFieldDescriptor* pFD, IXObjectOutputStream* pStream)
{
    QOR_ASSERT(pCtr != 0);
    QOR_ASSERT(pStream != 0);
    if (!pCtr || !pStream || !pFD)
        return E_POINTER;
    // Transient fields must be skipped here as they are on the read side; a value written for one
    // would never be consumed and would shift everything after it.
    if (pFD->GetFlags() & (kFieldTransient | kFieldObsolete))
        return S_FALSE;
    return pFD->Write(pStream, pCtr);
}

// ---------------------------------------------------------------------------
// Single values

XSFDescriptor::XSFDescriptor(const XFieldRecord* pRecord)
    : XFieldDescriptor(pRecord), m_pfnGet(pRecord->pfnGet), m_pfnSet(pRecord->pfnSet)
{
    // A string record's pDefault points to characters, not to an XString, so XSFStringDescriptor
    // builds that default itself. With no default, or a type larger than the buffer, the bytes
    // stay zero.
    if (pRecord->pDefault && GetType()->GetSize() <= sizeof(m_aDefault) && GetType()->GetTypeCode() != XBase::kTypeString)
        std::memcpy(m_aDefault, pRecord->pDefault, GetType()->GetSize());
}

void XSFDescriptor::SetDefault(const void* pValue)
{
    if (GetType()->GetSize() <= sizeof(m_aDefault))
        std::memcpy(m_aDefault, pValue, GetType()->GetSize());
}

void XSFDescriptor::StoreDirect(void* pMember, const void* pValue)
{
    std::memcpy(pMember, pValue, GetType()->GetSize());
}

void XSFDescriptor::LoadDirect(const void* pMember, void* pOut)
{
    std::memcpy(pOut, pMember, GetType()->GetSize());
}

void XSFDescriptor::GetValue(XContainer* pCtr, void* pOut)
{
    if (m_pfnGet)
        m_pfnGet(pCtr, pOut);
    else
        LoadDirect(GetAddress(pCtr), pOut);
}

HRESULT XSFDescriptor::SetValue(XContainer* pCtr, const void* pValue)
{
    if (m_pfnSet)
        return m_pfnSet(pCtr, pValue);
    StoreDirect(GetAddress(pCtr), pValue);
    return S_OK;
}

HRESULT XSFDescriptor::Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD)
{
    QOR_CHECK(pSrcFD->GetType() == GetType(), "pSrcFD->GetType() == GetType()");
    // The cast below holds only for a single-value source, hence the IsMField test. The value
    // travels through a 64-byte scratch buffer, so the field's type must fit in it.
    if (pSrcFD->IsMField() || pSrcFD->GetType()->GetSize() != GetType()->GetSize())
        return E_INVALIDARG;
    alignas(8) uint8_t aValue[64] = {};
    static_cast<XSFDescriptor*>(pSrcFD)->GetValue(pSrc, aValue);
    return SetValue(pDest, aValue);
}

// Compares the members' bytes and bypasses the getter, so 0.0 and -0.0 differ, and two references
// are equal only when they hold the same pointer.
bool XSFDescriptor::Equals(XContainer* pA, XContainer* pB)
{
    return std::memcmp(GetAddress(pA), GetAddress(pB), GetType()->GetSize()) == 0;
}

void XSFDescriptor::SetFromFloats(XContainer* pCtr, uint32_t uMask, float* pFloats)
{
    QOR_CHECK(uMask == 1, "nMask == 1");
    alignas(8) uint8_t aValue[64] = {};
    // The base ConvertFloat returns false, so kinds without a float conversion, such as bitfields,
    // references and strings, are left untouched.
    if (pFloats && ConvertFloat(pFloats[0], aValue))
        SetValue(pCtr, aValue);
}

void XSFDescriptor::Print(XTextStream* pStream, XContainer* pCtr)
{
    if (!pCtr)
    {
        *pStream << "N/A (temporarily disabled)";
        return;
    }
    PrintValue(pStream, GetAddress(pCtr));
}

void XSFEnumDescriptor::Print(XTextStream* pStream, XContainer* pCtr)
{
    uint32_t u = 0;
    // Without a container the default value is printed. The value is held unsigned, so a stored -1
    // becomes 4294967295, fails the range test below and prints as "Invalid (-1)".
    if (pCtr)
        GetValue(pCtr, &u);
    else
        std::memcpy(&u, m_aDefault, sizeof(u));
    const char* const* ppNames = static_cast<const char* const*>(GetElementContext());
    if (!ppNames || !ppNames[0])
    {
        *pStream << static_cast<int32_t>(u);
        return;
    }
    uint32_t nNames = 0;
    // The call gives both the number of names and the length to skip: for E_RED and E_BLUE with a
    // prefix length of 2, value 1 prints BLUE.
    uint32_t nPrefix = XBase::CommonNamePrefix(ppNames, &nNames);
    if (u >= nNames)
        pStream->Printf("Invalid (%d)", static_cast<int32_t>(u));
    else
        *pStream << (ppNames[u] + nPrefix);
}

HRESULT XSFDescriptor::Write(IXObjectOutputStream* pStream, XContainer* pCtr)
{
    return GetType()->WriteValues(pStream, GetAddress(pCtr), GetName(), 1, GetElementContext());
}

HRESULT XSFDescriptor::Read(IXObjectInputStream* pStream, XContainer* pCtr)
{
    // The type reads straight into the member, so the record's setter does not run during a load.
    return GetType()->ReadValues(pStream, pCtr ? GetAddress(pCtr) : nullptr, GetName(), 1, GetElementContext());
}

HRESULT XSFDescriptor::SetFromText(const char* pszText, XContainer* pCtr)
{
    alignas(8) uint8_t aValue[64] = {};
    GetValue(pCtr, aValue);
    // Parsing works on a copy of the current value, so text that fails to parse leaves the field
    // as it was.
    HRESULT hr = GetType()->Parse(aValue, pszText, GetElementContext());
    if (hr >= 0)
        SetValue(pCtr, aValue);
    return hr;
}

// ---------------------------------------------------------------------------
// Per-kind float conversions ("rounded": add 0.5, then toward zero)

namespace
{
template <class T>
void Store(void* pOut, T value)
{
    std::memcpy(pOut, &value, sizeof(T));
}
// Out-of-range floats are brought into the 64-bit range first, so that the
// conversion is defined; in-range values convert exactly as written.
int64_t ToInt64(double d)
{
    if (!(d == d))
        return 0;
    // The int64_t limit is about 9.223e18, so stopping at 9.2e18 keeps the final cast in range.
    // NaN, the one value unequal to itself, has already returned 0.
    if (d >= 9.2e18)
        return INT64_MAX;
    if (d <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(d);
}
int64_t Rounded(float f)
{
    // Adding the half and truncating turns 2.5 into 3, but -2.7 into -2, because -2.2 is cut
    // toward zero.
    return ToInt64(static_cast<double>(f) + 0.5);
}
} // namespace

#define QOR_SF_ADD(Self) QOR_IMPLEMENT_ADD_TO_CLASS(Self)
#define QOR_SF_FLOAT(Self, Expression)                                                      \
    QOR_SF_ADD(Self)                                                                        \
    bool Self::ConvertFloat(float f, void* pOut)                                            \
    {                                                                                       \
        Expression;                                                                         \
        return true;                                                                        \
    }

// Narrow integer kinds keep the low bits of the rounded value, so 300 stored as uint8_t gives 44.
// FourCC and enumeration kinds truncate without the added half, so 2.9 gives 2.
QOR_SF_FLOAT(XSFBoolDescriptor, Store<bool>(pOut, f >= 0.5f))
QOR_SF_FLOAT(XSFUint8Descriptor, Store<uint8_t>(pOut, static_cast<uint8_t>(Rounded(f))))
QOR_SF_FLOAT(XSFInt8Descriptor, Store<int8_t>(pOut, static_cast<int8_t>(Rounded(f))))
QOR_SF_FLOAT(XSFUint16Descriptor, Store<uint16_t>(pOut, static_cast<uint16_t>(Rounded(f))))
QOR_SF_FLOAT(XSFInt16Descriptor, Store<int16_t>(pOut, static_cast<int16_t>(Rounded(f))))
QOR_SF_FLOAT(XSFUint32Descriptor, Store<uint32_t>(pOut, static_cast<uint32_t>(Rounded(f))))
QOR_SF_FLOAT(XSFFourCCDescriptor, Store<uint32_t>(pOut, static_cast<uint32_t>(ToInt64(f))))
QOR_SF_FLOAT(XSFInt32Descriptor, Store<int32_t>(pOut, static_cast<int32_t>(Rounded(f))))
QOR_SF_FLOAT(XSFUint64Descriptor, Store<uint64_t>(pOut, static_cast<uint64_t>(Rounded(f))))
QOR_SF_FLOAT(XSFInt64Descriptor, Store<int64_t>(pOut, Rounded(f)))
QOR_SF_FLOAT(XSFFloat32Descriptor, Store<float>(pOut, f))
QOR_SF_FLOAT(XSFFloat64Descriptor, Store<double>(pOut, static_cast<double>(f)))
QOR_SF_FLOAT(XSFEnumDescriptor, Store<uint32_t>(pOut, static_cast<uint32_t>(ToInt64(f))))
QOR_SF_ADD(XSFBitfield32Descriptor)
QOR_SF_ADD(XSFBitfield64Descriptor)
QOR_SF_ADD(XSFPointerDescriptor)
QOR_SF_ADD(XSFCtrDescriptor)
QOR_SF_ADD(XSFInterfaceDescriptor)
QOR_SF_ADD(XSFStringDescriptor)

HRESULT XSFPointerDescriptor::Write(IXObjectOutputStream* pStream, XContainer*)
{
    // A memory address has no meaning in another process, so a zero takes the field's place in the
    // stream.
    return pStream->WriteUint32(0, GetName(), false);
}

// ---------------------------------------------------------------------------
// References

void XSFCtrDescriptor::StoreDirect(void* pMember, const void* pValue)
{
    IXUnknown* pNew = *static_cast<IXUnknown* const*>(pValue);
    IXUnknown** ppSlot = static_cast<IXUnknown**>(pMember);
    // The new reference is added before the old one is dropped, so storing the object already held
    // cannot destroy it. The slot is also updated before Release, so code run by the old object's
    // destruction sees the new value.
    if (pNew)
        pNew->AddRef();
    IXUnknown* pOld = *ppSlot;
    *ppSlot = pNew;
    if (pOld)
        pOld->Release();
}

HRESULT XSFCtrDescriptor::Write(IXObjectOutputStream* pStream, XContainer* pCtr)
{
    IXUnknown* p = nullptr;
    GetValue(pCtr, &p);
    // Nothing is queried here, so the slot must hold the IXUnknown base of the object's
    // IXSerializable. XSFInterfaceDescriptor queries instead, since its objects need not be
    // serialisable.
    return pStream->SaveObject(static_cast<IXSerializable*>(p), GetName());
}

void XSFCtrDescriptor::ClearReferences(XContainer* pCtr)
{
    IXUnknown* pNull = nullptr;
    // Goes past the record's setter, so the class is not told of the clearing.
    StoreDirect(GetAddress(pCtr), &pNull);
}

void XSFCtrDescriptor::VisitReferences(XContainer* pCtr, QorReferenceVisit pfnVisit, void* pContext)
{
    if (IXUnknown* p = *static_cast<IXUnknown* const*>(GetAddress(pCtr)))
        pfnVisit(p, false, pContext);
}

HRESULT XSFInterfaceDescriptor::Write(IXObjectOutputStream* pStream, XContainer* pCtr)
{
    IXUnknown* p = nullptr;
    GetValue(pCtr, &p);
    IXSerializable* pSer = nullptr;
    if (p)
        QorQueryInterface(p, &pSer);
    HRESULT hr = pStream->SaveObject(pSer, GetName());
    // The query handed out a reference of its own, which has to live until SaveObject has
    // returned.
    if (pSer)
        pSer->Release();
    return hr;
}

// ---------------------------------------------------------------------------
// Strings: the default is an XString kept in the default buffer.

static_assert(sizeof(XString) <= 64, "string default fits the default buffer");

XSFStringDescriptor::XSFStringDescriptor(const XFieldRecord* pRecord) : XSFDescriptor(pRecord)
{
    // The base constructor leaves these bytes zero for strings. Placement new makes a real XString
    // of them, which the destructor must end by hand because a byte array destroys nothing.
    new (m_aDefault) XString(pRecord->pDefault ? static_cast<const char*>(pRecord->pDefault) : "");
}

XSFStringDescriptor::~XSFStringDescriptor()
{
    reinterpret_cast<XString*>(m_aDefault)->~XString();
}

// Hides the base's SetDefault, whose byte copy would overwrite the internals of the live XString
// instead of assigning to it.
void XSFStringDescriptor::SetDefault(XSFStringDescriptor* pFD, const char* pszDefault)
{
    *reinterpret_cast<XString*>(pFD->m_aDefault) = pszDefault ? pszDefault : "";
}

const char* XSFStringDescriptor::GetDefaultString() const
{
    return *reinterpret_cast<const XString*>(m_aDefault);
}

void XSFStringDescriptor::StoreDirect(void* pMember, const void* pValue)
{
    *static_cast<XString*>(pMember) = *static_cast<const XString*>(pValue);
}

void XSFStringDescriptor::LoadDirect(const void* pMember, void* pOut)
{
    *static_cast<XString*>(pOut) = *static_cast<const XString*>(pMember);
}

HRESULT XSFStringDescriptor::Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD)
{
    if (!QOR_CHECK(pSrcFD->GetType() == GetType(), "pSFD->GetType() == GetType()"))
        return E_INVALIDARG;
    // The getter or LoadDirect assigns to an existing XString, so the base's zeroed byte buffer
    // would not do as the scratch value.
    XString value;
    static_cast<XSFDescriptor*>(pSrcFD)->GetValue(pSrc, &value);
    return SetValue(pDest, &value);
}

bool XSFStringDescriptor::Equals(XContainer* pA, XContainer* pB)
{
    // Compares text obtained through the getters; equal strings may differ in their object bytes,
    // which is what the base would compare.
    XString a, b;
    GetValue(pA, &a);
    GetValue(pB, &b);
    return QorStrcmp(a, b) == 0;
}

HRESULT XSFStringDescriptor::SetFromText(const char* pszText, XContainer* pCtr)
{
    XString value(pszText ? pszText : "");
    SetValue(pCtr, &value);
    return S_OK;
}
