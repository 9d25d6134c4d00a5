// Declaring a container class in one block.
//
// A container class is described once, by a macro that lists its class row
// and its field rows. Everything else follows from that one list: the
// members and their initial values (the defaults), the static class record
// (name, size, GUID, unit, schema version), the run-time class with its
// parent and category, and the field-setup function that turns each row
// into a field record and a descriptor, through which the archives write,
// read, copy and compare the object. No field is written down twice.
//
// Worked example: a class "XFoo" derived from XNode, schema version 2, with
// a counted reference, a gated float, an enumeration, a run-time value and a
// multi-value field of 3-vectors (in the header, every line of the block but
// the last ends with a backslash):
//
//     // XFoo.h
//     inline constexpr const char* const c_apszFooMode[] = {"kFooA", "kFooB", nullptr};
//
//     #define XS_XFOO(CLASS, FIELD)
//         CLASS(XFoo, XNode, "{01234567-89AB-CDEF-0123-456789ABCDEF}", 2)
//         FIELD(Ctr, m_pTarget, "Target", Single, nullptr, .Element("XCore"))
//         FIELD(Float32, m_fSpeed, "Speed", Single, 1.0f,
//               .Schema(2).Description("Units per second").Domain("0", "100"))
//         FIELD(Enum, m_eMode, "Mode", Single, 1, .Enum("FooMode", c_apszFooMode))
//         FIELD(Uint32, m_uHandle, "Handle", Single, 0xFFFFFFFFu, .Transient())
//         FIELD(Vector3f, m_Points, "Points", Multi, {})
//
//     class XFoo : public XNode
//     {
//         QOR_CONTAINER(XS_XFOO)
//     };
//
//     // XFoo.cpp (includes xctr/XContainerDeclImpl.h)
//     QOR_DEFINE_CONTAINER(XS_XFOO, &g_XSUnit)
//
// The class row: CLASS(Self, Parent, "{GUID}", schema version[, category]).
// The category defaults to the parent's (containers 2; render-state
// attribute classes give 3 once, their subclasses inherit it).
//
// A field row: FIELD(Type, member, "ArchiveName", Single | Multi, default
// [, attributes]). Rows are in field-index order; the first row takes the
// index after the parent's last field. Type is one of the value types below
// (QorFieldTypes). A Single member has the type's value type and starts at
// the default (a parenthesised expression when it holds commas, e.g.
// (XVector3f{1, 1, 1})); a String default is its text; a Ctr member is an
// QorCtrMember holding one counted reference, released with the object. A Multi member is a QorMFMember sharing the empty array of its
// kind; its default is written {}.
//
// Attributes are chained after a dot, in any order:
//   .Schema(n)          the field exists from version n of this class: older
//                       archives leave it at its default
//   .Obsolete(n)        no longer used: read and dropped from archives below
//                       version n, never written or copied
//   .Transient()        run-time value, never written or read
//   .Plain()            plain-data multi-value field (vertex, index, pixels)
//   .Description("...") and .Domain("min", "max"): the texts tools show
//   .Element("XClass")  the class a Ctr field refers to
//   .Enum("Name", table) the enumeration of an Enum field (null-ended names)
//   .MarksChanged()     the field's setter sets the changed bit
//   .Setter(fn)         the field's setter is fn (XFieldSetter)
//
// To add a class: write its block in its header, put QOR_CONTAINER in the
// class body and QOR_DEFINE_CONTAINER in its source file; add the class's
// rows to the library's class table test data; the unit's class list names
// it in its registration order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xctr/XContainer.h"
#include "xctr/XMFDescriptor.h"
#include "xmath/XBound.h"
#include "xmath/XColor.h"
#include "xmath/XCoord.h"
#include "xmath/XMatrix.h"
#include "xmath/XNormal.h"
#include "xmath/XQuat.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"
#include "xmath/XVector4.h"

// ---------------------------------------------------------------------------
// GUIDs from their registry text, at compile time.

namespace QorDeclDetail
{
constexpr uint32_t HexDigit(char c)
{
    return (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0')
           : (c >= 'a' && c <= 'f') ? static_cast<uint32_t>(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? static_cast<uint32_t>(c - 'A' + 10)
                                    : 0xFFu;
}
} // namespace QorDeclDetail

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the braces may be left out). A
// malformed text gives the null GUID and *pbOk false; at compile time the
// class row's static_assert reports it.
constexpr GUID QorGuidFromText(const char* psz, bool* pbOk = nullptr)
{
    GUID g = {};
    uint32_t nDigits = 0;
    uint64_t aParts[5] = {};
    const uint32_t aPartDigits[5] = {8, 4, 4, 4, 12};
    uint32_t nPart = 0, nInPart = 0;
    bool bOk = psz != nullptr;
    const char* p = psz;
    if (bOk && *p == '{')
        ++p;
    for (; bOk && *p && *p != '}'; ++p)
    {
        if (*p == '-')
        {
            bOk = nPart < 4 && nInPart == aPartDigits[nPart];
            ++nPart;
            nInPart = 0;
            continue;
        }
        uint32_t d = QorDeclDetail::HexDigit(*p);
        bOk = d < 16 && nPart < 5 && nInPart < aPartDigits[nPart];
        if (bOk)
        {
            aParts[nPart] = (aParts[nPart] << 4) | d;
            ++nInPart;
            ++nDigits;
        }
    }
    bOk = bOk && nPart == 4 && nInPart == 12 && nDigits == 32 && (psz[0] != '{' || *p == '}');
    if (bOk)
    {
        g.Data1 = static_cast<uint32_t>(aParts[0]);
        g.Data2 = static_cast<uint16_t>(aParts[1]);
        g.Data3 = static_cast<uint16_t>(aParts[2]);
        g.Data4[0] = static_cast<uint8_t>(aParts[3] >> 8);
        g.Data4[1] = static_cast<uint8_t>(aParts[3]);
        for (int i = 0; i < 6; ++i)
            g.Data4[2 + i] = static_cast<uint8_t>(aParts[4] >> (8 * (5 - i)));
    }
    else
        g = GUID{};
    if (pbOk)
        *pbOk = bOk;
    return g;
}

constexpr bool QorGuidTextIsValid(const char* psz)
{
    bool bOk = false;
    QorGuidFromText(psz, &bOk);
    return bOk;
}

// ---------------------------------------------------------------------------
// Value types of fields: each names the member's C++ type and the kind of
// its multi-value array. XContainerDeclImpl.h binds each to its type
// description and descriptor classes.

namespace QorFieldTypes
{
#define QOR_FIELD_TYPE_(Name, CppType, ArrayKind)               \
    struct Name                                                  \
    {                                                            \
        typedef CppType Value;                                   \
        static constexpr QorArrayKind kArray = ArrayKind;        \
        static constexpr const char* kName = #Name;              \
    };
#define QOR_FIELD_PLAIN_TYPE_(Name, CppType) QOR_FIELD_TYPE_(Name, CppType, kArrayPlain)

QOR_FIELD_PLAIN_TYPE_(Bool, bool)
QOR_FIELD_PLAIN_TYPE_(Int8, int8_t)
QOR_FIELD_PLAIN_TYPE_(Uint8, uint8_t)
QOR_FIELD_PLAIN_TYPE_(Int16, int16_t)
QOR_FIELD_PLAIN_TYPE_(Uint16, uint16_t)
QOR_FIELD_PLAIN_TYPE_(Int32, int32_t)
QOR_FIELD_PLAIN_TYPE_(Uint32, uint32_t)
QOR_FIELD_PLAIN_TYPE_(Int64, int64_t)
QOR_FIELD_PLAIN_TYPE_(Uint64, uint64_t)
QOR_FIELD_PLAIN_TYPE_(Float32, float)
QOR_FIELD_PLAIN_TYPE_(Float64, double)
QOR_FIELD_PLAIN_TYPE_(Enum, uint32_t)
QOR_FIELD_PLAIN_TYPE_(Bitfield32, uint32_t)
QOR_FIELD_PLAIN_TYPE_(Bitfield64, uint64_t)
QOR_FIELD_PLAIN_TYPE_(FourCC, uint32_t)
// Raw pointers are run-time values: archived as 0 and read back as null.
QOR_FIELD_PLAIN_TYPE_(Pointer, void*)
QOR_FIELD_TYPE_(String, XString, kArrayString)
QOR_FIELD_TYPE_(Ctr, XContainer*, kArrayContainer)
QOR_FIELD_TYPE_(Interface, IXUnknown*, kArrayInterface)
QOR_FIELD_PLAIN_TYPE_(Vector2f, XVector2f)
QOR_FIELD_PLAIN_TYPE_(Vector3f, XVector3f)
QOR_FIELD_PLAIN_TYPE_(Vector4f, XVector4f)
QOR_FIELD_PLAIN_TYPE_(Vector2s, XVector2s)
QOR_FIELD_PLAIN_TYPE_(Vector3s, XVector3s)
QOR_FIELD_PLAIN_TYPE_(Vector2b, XVector2b)
QOR_FIELD_PLAIN_TYPE_(Vector3b, XVector3b)
QOR_FIELD_PLAIN_TYPE_(Coord1f, XCoord1f)
QOR_FIELD_PLAIN_TYPE_(Coord2f, XCoord2f)
QOR_FIELD_PLAIN_TYPE_(Coord3f, XCoord3f)
QOR_FIELD_PLAIN_TYPE_(Coord4f, XCoord4f)
QOR_FIELD_PLAIN_TYPE_(Coord1s, XCoord1s)
QOR_FIELD_PLAIN_TYPE_(Coord2s, XCoord2s)
QOR_FIELD_PLAIN_TYPE_(Coord3s, XCoord3s)
QOR_FIELD_PLAIN_TYPE_(Coord4s, XCoord4s)
QOR_FIELD_PLAIN_TYPE_(Coord1b, XCoord1b)
QOR_FIELD_PLAIN_TYPE_(Coord2b, XCoord2b)
QOR_FIELD_PLAIN_TYPE_(Coord3b, XCoord3b)
QOR_FIELD_PLAIN_TYPE_(Coord4b, XCoord4b)
QOR_FIELD_PLAIN_TYPE_(Normal2f, XNormal2f)
QOR_FIELD_PLAIN_TYPE_(Normal3f, XNormal3f)
QOR_FIELD_PLAIN_TYPE_(Normal4f, XNormal4f)
QOR_FIELD_PLAIN_TYPE_(Normal2s, XNormal2s)
QOR_FIELD_PLAIN_TYPE_(Normal3s, XNormal3s)
QOR_FIELD_PLAIN_TYPE_(Normal4s, XNormal4s)
QOR_FIELD_PLAIN_TYPE_(Normal2b, XNormal2b)
QOR_FIELD_PLAIN_TYPE_(Normal3b, XNormal3b)
QOR_FIELD_PLAIN_TYPE_(Normal4b, XNormal4b)
QOR_FIELD_PLAIN_TYPE_(Color1f, XColor1f)
QOR_FIELD_PLAIN_TYPE_(Color2f, XColor2f)
QOR_FIELD_PLAIN_TYPE_(Color3f, XColor3f)
QOR_FIELD_PLAIN_TYPE_(Color4f, XColor4f)
QOR_FIELD_PLAIN_TYPE_(Color1ub, XColor1ub)
QOR_FIELD_PLAIN_TYPE_(Color2ub, XColor2ub)
QOR_FIELD_PLAIN_TYPE_(Color3ub, XColor3ub)
QOR_FIELD_PLAIN_TYPE_(Color4ub, XColor4ub)
QOR_FIELD_PLAIN_TYPE_(Color4444, XColor4444)
QOR_FIELD_PLAIN_TYPE_(Color1555, XColor1555)
QOR_FIELD_PLAIN_TYPE_(Matrix3f, XMatrix3f)
QOR_FIELD_PLAIN_TYPE_(Matrix43f, XMatrix43f)
QOR_FIELD_PLAIN_TYPE_(Matrix4f, XMatrix4f)
QOR_FIELD_PLAIN_TYPE_(BoundSphere, XBoundSphere)
QOR_FIELD_PLAIN_TYPE_(BoundBox, XBoundBox)
QOR_FIELD_PLAIN_TYPE_(Quat, XQuat)
QOR_FIELD_PLAIN_TYPE_(Frustum, XFrustum)
QOR_FIELD_PLAIN_TYPE_(Ray, XRay)
#undef QOR_FIELD_PLAIN_TYPE_
#undef QOR_FIELD_TYPE_
} // namespace QorFieldTypes

// A single-value container reference: holds one counted reference, released
// with the object (most-derived class first, members in reverse order). It
// is one pointer, which the field descriptors read and store directly.
class QorCtrMember
{
public:
    QorCtrMember(std::nullptr_t = nullptr) {}
    ~QorCtrMember()
    {
        if (m_pObject)
            m_pObject->Release();
    }
    QorCtrMember(const QorCtrMember&) = delete;
    QorCtrMember& operator=(const QorCtrMember&) = delete;

    XContainer* Get() const { return m_pObject; }
    operator XContainer*() const { return m_pObject; }
    XContainer* operator->() const { return m_pObject; }
    // Adds a reference to the new object before dropping the old one.
    void Set(XContainer* pObject)
    {
        if (pObject)
            pObject->AddRef();
        XContainer* pOld = m_pObject;
        m_pObject = pObject;
        if (pOld)
            pOld->Release();
    }

private:
    XContainer* m_pObject = nullptr;
};
static_assert(sizeof(QorCtrMember) == sizeof(void*), "a reference member is one pointer");

enum class QorFieldCount
{
    Single,
    Multi,
};

// What a multi-value row gives as its default ({}).
struct QorNoDefault
{
};

// The member a row declares, and its initial value.
template <class Tag, QorFieldCount N>
struct QorFieldStorage;

template <class Tag>
struct QorFieldStorage<Tag, QorFieldCount::Single>
{
    typedef typename Tag::Value Type;
    static Type Make(const Type& value) { return value; }
};

template <>
struct QorFieldStorage<QorFieldTypes::Ctr, QorFieldCount::Single>
{
    typedef QorCtrMember Type;
    static QorCtrMember Make(std::nullptr_t) { return QorCtrMember(); }
};

template <class Tag>
struct QorFieldStorage<Tag, QorFieldCount::Multi>
{
    typedef QorMFMember Type;
    static QorMFMember Make(QorNoDefault) { return QorMFMember(Tag::kArray); }
};

// The category of a class: the parent's unless the class row gives one.
constexpr uint32_t QorContainerCategory(uint32_t uParent)
{
    return uParent;
}
constexpr uint32_t QorContainerCategory(uint32_t, uint32_t uOwn)
{
    return uOwn;
}

// ---------------------------------------------------------------------------
// The class body part: QOR_CONTAINER(XS_XFOO) inside the class.

#define QOR_CONTAINER(DECL) DECL(QOR_DECL_CLASS_, QOR_DECL_MEMBER_)

#define QOR_DECL_CLASS_(Self, Parent, pszGuid, uVersion, ...)                                     \
    QOR_DECLARE_CLASS_KIND(Self, XContainerClass)                                                 \
public:                                                                                           \
    typedef Self QorSelf;                                                                         \
    typedef Parent QorParent;                                                                     \
    static_assert(QorGuidTextIsValid(pszGuid), "class GUID text of " #Self);                      \
    static constexpr GUID c_clsid = QorGuidFromText(pszGuid);                                     \
    static constexpr uint32_t c_uVersion = (uVersion);                                            \
    static constexpr uint32_t c_uCategory =                                                       \
        QorContainerCategory(Parent::c_uCategory __VA_OPT__(, ) __VA_ARGS__);                    \
    /* Builds the class's field records and descriptors (run once, by */                          \
    /* the class's initialisation). */                                                            \
    static int32_t QorSetupFields(QorClass* pClass);

#define QOR_DECL_MEMBER_(T, Member, pszName, Count, Default, ...)                                 \
    QorFieldStorage<QorFieldTypes::T, QorFieldCount::Count>::Type Member =                        \
        QorFieldStorage<QorFieldTypes::T, QorFieldCount::Count>::Make(Default);

// Picks parts of a block for the source-file side.
#define QOR_DECL_SELF_(Self, ...) Self
#define QOR_DECL_DROP_(...)
