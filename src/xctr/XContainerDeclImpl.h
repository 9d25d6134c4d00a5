// The source-file side of a container block (see XContainerDecl.h):
// QOR_DEFINE_CONTAINER(XS_XFOO, &g_XSUnit) defines the class record, the
// run-time class, the class's registration with its unit and the
// field-setup function built from the block's field rows.
#pragma once

#include <cstddef>
#include <deque>
#include <type_traits>

#include "xbase/PrimitiveTypeInfo.h"
#include "xctr/ContainerTypeInfo.h"
#include "xctr/XContainerDecl.h"
#include "xctr/XMathFieldDescriptor.h"
#include "xmath/XMathTypeInfo.h"

// The attributes of one field row, gathered by the chained calls.
struct QorFieldAttrs
{
    // -1 means not given. Fill tests for >= 0, so .Schema(0) still counts as given and writes a
    // Schema attribute with the text "0".
    int32_t nSchemaFrom = -1;
    // Unlike the schema version, this one also sets a flag, kFieldObsolete, in the packed word.
    int32_t nObsoleteFrom = -1;
    bool bTransient = false;
    bool bPlain = false;
    bool bMarksChanged = false;
    const char* pszDescription = nullptr;
    // One bound is enough for a Domain attribute; Fill writes the null one as an empty text.
    const char* pszDomainMin = nullptr;
    const char* pszDomainMax = nullptr;
    // Element and enumeration names share the one name slot of XFieldElement. If both are set,
    // pszElement wins, and the table of enum names is still passed along.
    const char* pszElement = nullptr;
    const char* pszEnum = nullptr;
    const char* const* ppszEnumNames = nullptr;
    // A setter given here takes precedence over bMarksChanged, whatever the order of the calls.
    XFieldSetter pfnSetter = nullptr;

    // Changes a copy and returns it by value, like the other chained calls, so a chain can start
    // from the temporary QorFieldAttrs() in QOR_DEFINE_FIELD_. In
    // QorFieldAttrs().Schema(2).Transient() the second copy holds both settings; repeating a call
    // keeps the last value.
    QorFieldAttrs Schema(int32_t n) const
    {
        QorFieldAttrs a = *this;
        a.nSchemaFrom = n;
        return a;
    }
    QorFieldAttrs Obsolete(int32_t n) const
    {
        QorFieldAttrs a = *this;
        a.nObsoleteFrom = n;
        return a;
    }
    // Becomes a flag in the packed word and adds no attribute entry.
    QorFieldAttrs Transient() const
    {
        QorFieldAttrs a = *this;
        a.bTransient = true;
        return a;
    }
    QorFieldAttrs Plain() const
    {
        QorFieldAttrs a = *this;
        a.bPlain = true;
        return a;
    }
    QorFieldAttrs MarksChanged() const
    {
        QorFieldAttrs a = *this;
        a.bMarksChanged = true;
        return a;
    }
    // The pointer is kept, not the text, and it ends up in a record that lives as long as the
    // program, so pass a literal or another static string. The same holds for the texts and tables
    // given to Domain, Element and Enum.
    QorFieldAttrs Description(const char* psz) const
    {
        QorFieldAttrs a = *this;
        a.pszDescription = psz;
        return a;
    }
    QorFieldAttrs Domain(const char* pszMin, const char* pszMax) const
    {
        QorFieldAttrs a = *this;
        a.pszDomainMin = pszMin;
        a.pszDomainMax = pszMax;
        return a;
    }
    QorFieldAttrs Element(const char* pszClass) const
    {
        QorFieldAttrs a = *this;
        a.pszElement = pszClass;
        return a;
    }
    QorFieldAttrs Enum(const char* pszName, const char* const* ppszNames) const
    {
        QorFieldAttrs a = *this;
        a.pszEnum = pszName;
        a.ppszEnumNames = ppszNames;
        return a;
    }
    QorFieldAttrs Setter(XFieldSetter pfn) const
    {
        QorFieldAttrs a = *this;
        a.pfnSetter = pfn;
        return a;
    }
};

// Each value type's description and its single- and multi-value
// descriptor classes (void where the object model has none).
template <class Tag>
struct QorFieldTraits;

// Defines one QorFieldTraits specialisation. QorFieldBuilder::Add puts Type() in the record and
// picks SF or MF by the row's count. The primary template has no definition, so a value type
// without a row below fails to compile when a field uses it.
#define QOR_FIELD_TRAITS_(Name, TypeInfoObject, SFClass, MFClass)          \
    template <>                                                            \
    struct QorFieldTraits<QorFieldTypes::Name>                             \
    {                                                                      \
        static XBase::TypeInfo* Type() { return &TypeInfoObject; }         \
        typedef SFClass SF;                                                \
        typedef MFClass MF;                                                \
    };
// Pastes the type name into the names of its type info and multi-value descriptor: Vector3f gives
// XMath::XVector3fTypeInfo::c_instance and XMFVector3fDescriptor. The single-value class is
// spelled out because it is void for some math types.
#define QOR_MATH_FIELD_TRAITS_(Name, SFClass) \
    QOR_FIELD_TRAITS_(Name, XMath::X##Name##TypeInfo::c_instance, SFClass, XMF##Name##Descriptor)

// A void entry stops the build, not the program: a Multi row of Enum, or a Single row of Vector2s,
// fails the static_assert in QorFieldBuilder::Add.
QOR_FIELD_TRAITS_(Bool, XBase::BooleanTypeInfo::c_instance, XSFBoolDescriptor, XMFBoolDescriptor)
QOR_FIELD_TRAITS_(Int8, XBase::Int8TypeInfo::c_instance, XSFInt8Descriptor, XMFInt8Descriptor)
QOR_FIELD_TRAITS_(Uint8, XBase::Uint8TypeInfo::c_instance, XSFUint8Descriptor, XMFUint8Descriptor)
QOR_FIELD_TRAITS_(Int16, XBase::Int16TypeInfo::c_instance, XSFInt16Descriptor, XMFInt16Descriptor)
QOR_FIELD_TRAITS_(Uint16, XBase::Uint16TypeInfo::c_instance, XSFUint16Descriptor, XMFUint16Descriptor)
QOR_FIELD_TRAITS_(Int32, XBase::Int32TypeInfo::c_instance, XSFInt32Descriptor, XMFInt32Descriptor)
QOR_FIELD_TRAITS_(Uint32, XBase::Uint32TypeInfo::c_instance, XSFUint32Descriptor, XMFUint32Descriptor)
QOR_FIELD_TRAITS_(Int64, XBase::Int64TypeInfo::c_instance, XSFInt64Descriptor, XMFInt64Descriptor)
QOR_FIELD_TRAITS_(Uint64, XBase::Uint64TypeInfo::c_instance, XSFUint64Descriptor, XMFUint64Descriptor)
QOR_FIELD_TRAITS_(Float32, XBase::Float32TypeInfo::c_instance, XSFFloat32Descriptor, XMFFloat32Descriptor)
QOR_FIELD_TRAITS_(Float64, XBase::Float64TypeInfo::c_instance, XSFFloat64Descriptor, XMFFloat64Descriptor)
QOR_FIELD_TRAITS_(Enum, XBase::EnumTypeInfo::c_instance, XSFEnumDescriptor, void)
QOR_FIELD_TRAITS_(Bitfield32, XBase::Bitfield32TypeInfo::c_instance, XSFBitfield32Descriptor, void)
QOR_FIELD_TRAITS_(Bitfield64, XBase::Bitfield64TypeInfo::c_instance, XSFBitfield64Descriptor, void)
QOR_FIELD_TRAITS_(FourCC, XBase::XFourCCTypeInfo::c_instance, XSFFourCCDescriptor, void)
QOR_FIELD_TRAITS_(Pointer, XBase::PointerTypeInfo::c_instance, XSFPointerDescriptor, XMFPointerDescriptor)
QOR_FIELD_TRAITS_(String, XBase::StringTypeInfo::c_instance, XSFStringDescriptor, XMFStringDescriptor)
QOR_FIELD_TRAITS_(Ctr, XCtr::ContainerTypeInfo::c_instance, XSFCtrDescriptor, XMFCtrDescriptor)
QOR_FIELD_TRAITS_(Interface, XBase::InterfaceTypeInfo::c_instance, XSFInterfaceDescriptor, XMFInterfaceDescriptor)
QOR_MATH_FIELD_TRAITS_(Vector2f, XSFVector2fDescriptor)
QOR_MATH_FIELD_TRAITS_(Vector3f, XSFVector3fDescriptor)
QOR_MATH_FIELD_TRAITS_(Vector4f, XSFVector4fDescriptor)
QOR_MATH_FIELD_TRAITS_(Vector2s, void)
QOR_MATH_FIELD_TRAITS_(Vector3s, void)
QOR_MATH_FIELD_TRAITS_(Vector2b, void)
QOR_MATH_FIELD_TRAITS_(Vector3b, void)
QOR_MATH_FIELD_TRAITS_(Coord1f, XSFCoord1fDescriptor)
QOR_MATH_FIELD_TRAITS_(Coord2f, XSFCoord2fDescriptor)
QOR_MATH_FIELD_TRAITS_(Coord3f, XSFCoord3fDescriptor)
QOR_MATH_FIELD_TRAITS_(Coord4f, XSFCoord4fDescriptor)
QOR_MATH_FIELD_TRAITS_(Coord1s, void)
QOR_MATH_FIELD_TRAITS_(Coord2s, void)
QOR_MATH_FIELD_TRAITS_(Coord3s, void)
QOR_MATH_FIELD_TRAITS_(Coord4s, void)
QOR_MATH_FIELD_TRAITS_(Coord1b, void)
QOR_MATH_FIELD_TRAITS_(Coord2b, void)
QOR_MATH_FIELD_TRAITS_(Coord3b, void)
QOR_MATH_FIELD_TRAITS_(Coord4b, void)
QOR_MATH_FIELD_TRAITS_(Normal2f, XSFNormal2fDescriptor)
QOR_MATH_FIELD_TRAITS_(Normal3f, XSFNormal3fDescriptor)
QOR_MATH_FIELD_TRAITS_(Normal4f, XSFNormal4fDescriptor)
QOR_MATH_FIELD_TRAITS_(Normal2s, void)
QOR_MATH_FIELD_TRAITS_(Normal3s, void)
QOR_MATH_FIELD_TRAITS_(Normal4s, void)
QOR_MATH_FIELD_TRAITS_(Normal2b, void)
QOR_MATH_FIELD_TRAITS_(Normal3b, void)
QOR_MATH_FIELD_TRAITS_(Normal4b, void)
QOR_MATH_FIELD_TRAITS_(Color1f, XSFColor1fDescriptor)
QOR_MATH_FIELD_TRAITS_(Color2f, XSFColor2fDescriptor)
QOR_MATH_FIELD_TRAITS_(Color3f, XSFColor3fDescriptor)
QOR_MATH_FIELD_TRAITS_(Color4f, XSFColor4fDescriptor)
QOR_MATH_FIELD_TRAITS_(Color1ub, XSFColor1ubDescriptor)
QOR_MATH_FIELD_TRAITS_(Color2ub, XSFColor2ubDescriptor)
QOR_MATH_FIELD_TRAITS_(Color3ub, XSFColor3ubDescriptor)
QOR_MATH_FIELD_TRAITS_(Color4ub, XSFColor4ubDescriptor)
QOR_MATH_FIELD_TRAITS_(Color4444, XSFColor4444Descriptor)
QOR_MATH_FIELD_TRAITS_(Color1555, XSFColor1555Descriptor)
QOR_MATH_FIELD_TRAITS_(Matrix3f, XSFMatrix3fDescriptor)
QOR_MATH_FIELD_TRAITS_(Matrix43f, XSFMatrix43fDescriptor)
QOR_MATH_FIELD_TRAITS_(Matrix4f, XSFMatrix4fDescriptor)
QOR_MATH_FIELD_TRAITS_(BoundSphere, XSFBoundSphereDescriptor)
QOR_MATH_FIELD_TRAITS_(BoundBox, XSFBoundBoxDescriptor)
QOR_MATH_FIELD_TRAITS_(Quat, XSFQuatDescriptor)
QOR_MATH_FIELD_TRAITS_(Frustum, XSFFrustumDescriptor)
QOR_MATH_FIELD_TRAITS_(Ray, XSFRayDescriptor)
#undef QOR_MATH_FIELD_TRAITS_
#undef QOR_FIELD_TRAITS_

// What a row's default is handed over as: the value, the text of a string,
// nothing for a multi-value field.
template <class Tag, QorFieldCount N>
struct QorFieldDefaultArg
{
    // For a Ctr field this is a plain XContainer*, though the member itself is a QorCtrMember. Its
    // nullptr default reaches the record as the bytes of a null pointer.
    typedef typename Tag::Value Type;
};
// Text stays a const char*, so the record can point straight at it instead of holding an XString.
template <>
struct QorFieldDefaultArg<QorFieldTypes::String, QorFieldCount::Single>
{
    typedef const char* Type;
};
// Covers multi-value strings too, since the specialisation above matches only the Single count.
template <class Tag>
struct QorFieldDefaultArg<Tag, QorFieldCount::Multi>
{
    typedef QorNoDefault Type;
};

// The static data behind one field: its record and what the record points
// at. Kept for the life of the program by the class's setup function.
struct QorFieldEntry
{
    // Points at the members below in this same entry, so an entry must not be copied or moved once
    // filled: the copy's record would still refer to the old entry.
    XFieldRecord record = {};
    XFieldElement element = {};
    // Fill writes one parameter here and leaves the second zeroed; aDomain likewise holds two and
    // a zeroed third.
    TypeAttributeParam aSchema[2] = {};
    TypeAttributeParam aObsolete[2] = {};
    TypeAttributeParam aDescription[2] = {};
    TypeAttributeParam aDomain[3] = {};
    // Room for the four kinds Fill can write (Schema, Obsolete, Domain, Description), with a
    // zeroed entry after them even when all four are used.
    TypeAttribute aAttributes[5] = {};
    // Holds any int32_t in decimal: at most 11 characters, as in "-2147483648", and the ending
    // null.
    char szSchemaFrom[12] = {};
    char szObsoleteFrom[12] = {};
    // Raw bytes of a single value's default, aligned so that types needing up to 8-byte alignment
    // can be read in place. Sixteen floats fill it exactly.
    alignas(8) uint8_t aDefault[64] = {};
};

// Turns the rows of one class into field records and descriptors.
class QorFieldBuilder
{
public:
    // pClass is what the initialisation passes; pOwn the class whose block
    // this is. Field indices continue after the parent's flat field list.
    QorFieldBuilder(QorClass* pClass, XContainerClass* pOwn, std::deque<QorFieldEntry>& entries);

    // Handles one row. Calls must come in row order and be the same on each setup, because
    // position alone ties a row to its entry and, through Fill, to its field index.
    template <class Tag, QorFieldCount N>
    void Add(const char* pszName, uint32_t uOffset, const typename QorFieldDefaultArg<Tag, N>::Type& value,
             XFieldSetter pfnMarking, const QorFieldAttrs& attrs)
    {
        typedef QorFieldTraits<Tag> Traits;
        constexpr bool bMulti = N == QorFieldCount::Multi;
        typedef std::conditional_t<bMulti, typename Traits::MF, typename Traits::SF> Descriptor;
        static_assert(!std::is_void_v<Descriptor>, "the object model has no descriptor for this field kind");
        // Comes before Fill, which works out the field index from the count this call advances. It
        // runs on reuse too, to step to the row's existing entry.
        QorFieldEntry* pEntry = NextEntry();
        if (!m_bReuse)
        {
            const void* pDefault = nullptr;
            if constexpr (!bMulti)
            {
                // The text is not copied; the record keeps this pointer, so the text must outlive
                // the record, as a literal does.
                if constexpr (std::is_same_v<Tag, QorFieldTypes::String>)
                    pDefault = value;
                else
                {
                    static_assert(sizeof(value) <= sizeof(pEntry->aDefault), "default fits the record");
                    // The default may be a temporary that ends with the calling statement, so its
                    // bytes are copied into the entry, which stays.
                    std::memcpy(pEntry->aDefault, &value, sizeof(value));
                    pDefault = pEntry->aDefault;
                }
            }
            Fill(pEntry, pszName, uOffset, bMulti, Traits::Type(), pDefault, pfnMarking, attrs);
        }
        if (m_pOwn)
            Descriptor::AddToClass(&pEntry->record, m_pOwn);
    }

    // Builds the flat field list; the setup function's result.
    int32_t Finish();

private:
    QorFieldEntry* NextEntry();
    void Fill(QorFieldEntry* pEntry, const char* pszName, uint32_t uOffset, bool bMulti, XBase::TypeInfo* pType,
              const void* pDefault, XFieldSetter pfnMarking, const QorFieldAttrs& attrs);

    // Null after a class mismatch: Add then attaches no descriptors and Finish returns 0 without
    // calling FinishSetup.
    XContainerClass* m_pOwn;
    // Refers to the static deque in QorSetupFields. Adding at the back of a deque leaves existing
    // elements in place, which the records' internal pointers rely on; a std::vector could move
    // them.
    std::deque<QorFieldEntry>& m_Entries;
    // Entries handed out by this builder so far. Each setup makes a new builder that starts at 0,
    // so a second run walks the same entries again.
    uint32_t m_nNext = 0;
    uint32_t m_nFirstIndex = 0;
    // Decided once in the constructor; testing m_Entries later would not do, since it is no longer
    // empty after the first row of a first setup.
    bool m_bReuse = false;
};

// The setter of a .MarksChanged() field: stores the value and sets the
// container's changed bit. Plain values and strings can be stored this way.
template <class C, auto pMember>
HRESULT QorMarkingFieldSetter(XContainer* pCtr, const void* pValue)
{
    // The ->* expression is an lvalue, so decltype yields a reference; unless it is removed, the
    // type tests below would not match.
    typedef std::remove_reference_t<decltype(static_cast<C*>(pCtr)->*pMember)> Value;
    C* pSelf = static_cast<C*>(pCtr);
    // QOR_DEFINE_FIELD_ takes the address of this function for every row, so it must compile for
    // members it cannot store; if constexpr drops the branches that do not fit. A QorCtrMember or
    // a raw pointer ends at E_NOTIMPL, with the member and the changed bit untouched.
    if constexpr (std::is_trivially_copyable_v<Value> && !std::is_pointer_v<Value>)
    {
        std::memcpy(&(pSelf->*pMember), pValue, sizeof(Value));
        pSelf->SetChanged();
        return S_OK;
    }
    else if constexpr (std::is_same_v<Value, XString>)
    {
        pSelf->*pMember = *static_cast<const XString*>(pValue);
        pSelf->SetChanged();
        return S_OK;
    }
    else
        return E_NOTIMPL;
}

// Expanding the block with QOR_DECL_SELF_ and QOR_DECL_DROP_ leaves only the class name: for
// XS_XFOO the CLASS row becomes XFoo and the FIELD rows vanish. The helper macros below then
// receive that name as Self.
#define QOR_DEFINE_CONTAINER(DECL, pUnit) QOR_DEFINE_CONTAINER_1_(DECL(QOR_DECL_SELF_, QOR_DECL_DROP_), DECL, pUnit)
#define QOR_DEFINE_CONTAINER_1_(Self, DECL, pUnit) QOR_DEFINE_CONTAINER_2_(Self, DECL, pUnit)
// Expands the block a second time, now dropping the class row and turning each field row into a
// builder.Add call. The local static deque is what lets a later setup find the records of the
// first. The warning is silenced because offsetof is applied to classes with bases, which need not
// be standard-layout.
#define QOR_DEFINE_CONTAINER_2_(Self, DECL, pUnit)                                                           \
    QOR_CLASS_RECORD_(Self, &Self::c_clsid, pUnit, Self::c_uVersion);                                      \
    XContainerClass Self::c_class(&Self::c_record, &Self::QorParent::c_class, &Self::QorCreate,            \
                                  Self::c_uCategory, &Self::QorSetupFields);                               \
    QOR_CLASS_REGISTRAR_(Self, pUnit)                                                                      \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                \
    int32_t Self::QorSetupFields(QorClass* pClass)                                                         \
    {                                                                                                      \
        static std::deque<QorFieldEntry> s_Entries;                                                        \
        QorFieldBuilder builder(pClass, &Self::c_class, s_Entries);                                        \
        DECL(QOR_DECL_DROP_, QOR_DEFINE_FIELD_)                                                            \
        return builder.Finish();                                                                           \
    }                                                                                                      \
    _Pragma("GCC diagnostic pop")

// The row's attributes are pasted directly after QorFieldAttrs(), which is why each starts with a
// dot; a row without any passes the defaults. The offset is taken from the start of QorSelf, so it
// includes the parent's part and must fit the 16 bits checked in Fill.
#define QOR_DEFINE_FIELD_(T, Member, pszName, Count, Default, ...)                                         \
    builder.Add<QorFieldTypes::T, QorFieldCount::Count>(                                                   \
        pszName, static_cast<uint32_t>(offsetof(QorSelf, Member)), Default,                                \
        &QorMarkingFieldSetter<QorSelf, &QorSelf::Member>, QorFieldAttrs() __VA_ARGS__);
