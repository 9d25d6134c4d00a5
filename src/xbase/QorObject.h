// Engine objects: reference-counted implementations of IXUnknown interfaces.
//
// An object class derives from QorObject<Interface, Policy>, where Interface
// is the (first) interface it implements and Policy one of the storage
// policies below, and names itself with QOR_DECLARE_CLASS. Its interface map
// lists what QueryInterface answers; QOR_IMPLEMENT_CLASS in the source file
// builds its run-time class (c_class) and links it for the unit's class
// registration.
//
//     // XMyThing.h
//     class XMyThing : public QorObject<IXMyThing, QOR::OnHeap>, public IXOther
//     {
//         QOR_DECLARE_CLASS(XMyThing)
//         QOR_BEGIN_INTERFACE_MAP(XMyThing)
//             QOR_INTERFACE_ENTRY(IXMyThing)   // first entry: also IXUnknown
//             QOR_INTERFACE_ENTRY(IXOther)
//         QOR_END_INTERFACE_MAP()
//     public:
//         HRESULT DoThing() override;          // IXMyThing's own slots
//     };
//
//     // XMyThing.cpp
//     QOR_IMPLEMENT_CLASS(XMyThing, XMyThing, &CLSID_XMyThing, &g_XBaseUnit)
//
// The second argument of QOR_IMPLEMENT_CLASS is the parent class (the class
// itself for a root). A class derived from another object class repeats
// QOR_DECLARE_CLASS with its own name and may chain to its base's map with
// QOR_INTERFACE_ENTRY_CHAIN(Base). A class whose final release needs extra
// steps defines `void QorFinalRelease(QorClass* pClass)` and calls the
// base's from it.
//
// Objects are born with a reference count of 0; the first AddRef (normally
// the one QueryInterface makes) makes its caller the owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "xbase/IXUnknown.h"
#include "xbase/QorClass.h"
#include "xbase/QorInterfaceMap.h"
#include "xbase/XDebug.h"

// Innermost part of every object header: the 16-bit reference count.
struct QorObjectBase
{
    std::atomic<uint16_t> m_nRefCnt{0};
};

// Flags word: the top byte carries the storage-policy tag (2 for every heap
// root part), bits 0-23 the object's data-exchange index (0: none).
constexpr uint32_t kQorPolicyTagHeap = 2u << 24;
constexpr uint32_t kQorDxIndexMask = 0x00FFFFFFu;

// The root part of heap objects: the class id, the flags word and the links
// of the run-time class's live-instance list (they point at headers).
struct Qor_IdObjectRootBase : QorObjectBase
{
    uint16_t m_uClassId = 0;
    uint32_t m_uFlags = kQorPolicyTagHeap;
    Qor_IdObjectRootBase* m_pNextInstance = nullptr;
    Qor_IdObjectRootBase* m_pPrevInstance = nullptr;

    uint32_t GetDxIndex() const { return m_uFlags & kQorDxIndexMask; }
    void SetDxIndex(uint32_t uIndex) { m_uFlags = (m_uFlags & ~kQorDxIndexMask) | (uIndex & kQorDxIndexMask); }

    // Releases the object's data-exchange values, when it has any and the
    // data-exchange field manager exists.
    ~Qor_IdObjectRootBase();
};

struct Qor_ObjectRootBase : Qor_IdObjectRootBase
{
};

struct Qor_StackObjectBase : QorObjectBase
{
};

struct Qor_RefCntStackObjectBase : QorObjectBase
{
};

// The data-exchange field manager installs this while it exists; the root
// part calls it for objects that have values.
typedef void (*QorDxReleaseHook)(Qor_IdObjectRootBase* pHeader);
QorDxReleaseHook QorSetDxReleaseHook(QorDxReleaseHook pfnHook);

namespace QOR
{
// kCounted: AddRef/Release change the count. kFinalRelease: count 0 runs the
// class's final-release step. kDestroy: and then deletes the object.
struct OnHeap
{
    typedef Qor_ObjectRootBase RootBase;
    static constexpr bool kCounted = true, kFinalRelease = true, kDestroy = true, kWithId = false;
};
struct OnHeapWithID
{
    typedef Qor_IdObjectRootBase RootBase;
    static constexpr bool kCounted = true, kFinalRelease = true, kDestroy = true, kWithId = true;
};
// Survives count 0; its owner deletes it. (An owner that made such an object
// through its class's create function calls c_class.UnlinkInstance on it
// before deleting it: no final-release step runs for this policy.)
struct OnHeapNoDestroy
{
    typedef Qor_ObjectRootBase RootBase;
    static constexpr bool kCounted = true, kFinalRelease = false, kDestroy = false, kWithId = false;
};
// Pooled or embedded objects: count 0 runs the final-release step only.
struct OnStack
{
    typedef Qor_RefCntStackObjectBase RootBase;
    static constexpr bool kCounted = true, kFinalRelease = true, kDestroy = false, kWithId = false;
};
// Objects that live exactly as long as their scope: no counting at all.
struct OnStackNoRefCnt
{
    typedef Qor_StackObjectBase RootBase;
    static constexpr bool kCounted = false, kFinalRelease = false, kDestroy = false, kWithId = false;
};
} // namespace QOR

// The counting rules of the counted policies. The count is 16 bits and
// saturates: an AddRef at 65535 is reported and refused (a wrap to 0 would
// free an object that is still held), and from then on the count stays at
// 65535, since how many holders there really are is no longer known; such an
// object is never freed. A Release at 0 is reported and changes nothing.
inline uint32_t QorCountAddRef(QorObjectBase& header)
{
    uint16_t uOld = header.m_nRefCnt.load(std::memory_order_relaxed);
    for (;;)
    {
        if (uOld == 0xFFFF)
        {
            QorAssertFailed(__FILE__, __LINE__, "m_nRefCnt != 0xffff");
            return uOld;
        }
        if (header.m_nRefCnt.compare_exchange_weak(uOld, static_cast<uint16_t>(uOld + 1), std::memory_order_relaxed))
            return uOld;
    }
}

// Returns the new count; *pbReachedZero is set only for the one decrement
// that brought the count to 0.
inline uint32_t QorCountRelease(QorObjectBase& header, bool* pbReachedZero)
{
    *pbReachedZero = false;
    uint16_t uOld = header.m_nRefCnt.load(std::memory_order_relaxed);
    for (;;)
    {
        if (uOld == 0)
        {
            QorAssertFailed(__FILE__, __LINE__, "m_nRefCnt");
            return 0;
        }
        if (uOld == 0xFFFF)
            return uOld;
        if (header.m_nRefCnt.compare_exchange_weak(uOld, static_cast<uint16_t>(uOld - 1), std::memory_order_acq_rel))
        {
            *pbReachedZero = (uOld == 1);
            return static_cast<uint32_t>(uOld - 1);
        }
    }
}

template <class Interface, class Policy>
class QorObject : public Interface, public Policy::RootBase
{
public:
    typedef Interface QorPrimaryInterface;
    typedef Policy QorPolicy;

    uint32_t AddRef() override
    {
        if constexpr (Policy::kCounted)
            return QorCountAddRef(*this);
        else
            return 1;
    }

    // The standard final-release step: leave the class's live-instance list
    // (a no-op for objects that were never in it).
    void QorFinalRelease(QorClass* pClass)
    {
        if constexpr (std::is_base_of_v<Qor_IdObjectRootBase, QorObject>)
            if (pClass)
                pClass->UnlinkInstance(this);
    }

    // The current count (for diagnostics and tests).
    uint32_t QorGetRefCount() const { return this->m_nRefCnt.load(std::memory_order_relaxed); }
};

// AddRef of the most-derived class Self, by Self's own policy (a derived
// class may count differently from its base, e.g. a static instance).
template <class Self>
uint32_t QorPolicyAddRef(Self* pSelf)
{
    if constexpr (Self::QorPolicy::kCounted)
        return QorCountAddRef(*pSelf);
    else
        return 1;
}

// Release of the most-derived class Self.
template <class Self>
uint32_t QorPolicyRelease(Self* pSelf, QorClass* pClass)
{
    typedef typename Self::QorPolicy Policy;
    if constexpr (!Policy::kCounted)
        return 1;
    else
    {
        bool bZero = false;
        uint32_t uCount = QorCountRelease(*pSelf, &bZero);
        if (bZero)
        {
            if constexpr (Policy::kFinalRelease)
                pSelf->QorFinalRelease(pClass);
            if constexpr (Policy::kDestroy)
                delete pSelf;
        }
        return uCount;
    }
}

// The create function of a class: a new T with count 0, in T's live-instance
// list (heap policies). Returned as T's first interface.
template <class T>
IXUnknown* QorCreateObject()
{
    T* pObj = new T();
    typedef typename T::QorPolicy Policy;
    if constexpr (Policy::kWithId)
        pObj->m_uClassId = static_cast<uint16_t>(T::c_class.GetContainerId() & 0x3FF);
    if constexpr (std::is_base_of_v<Qor_IdObjectRootBase, T>)
        T::c_class.LinkInstance(pObj);
    return static_cast<typename T::QorPrimaryInterface*>(pObj);
}

// GetClass overrides IXTypedObject's slot for typed interfaces and starts the
// virtual for the others, so the macro cannot say `override`; clang would
// otherwise flag every class that marks its other slots.
#if defined(__clang__)
#define QOR_GETCLASS_BEGIN                                                                         \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define QOR_GETCLASS_END _Pragma("clang diagnostic pop")
#else
#define QOR_GETCLASS_BEGIN
#define QOR_GETCLASS_END
#endif

// Declares the run-time class and the IXUnknown and IXTypedObject slots of an
// object class (see the example at the top). Kind is the run-time class type.
#define QOR_DECLARE_CLASS_KIND(Self, Kind)                                                         \
public:                                                                                            \
    static Kind c_class;                                                                           \
    static const TypeRecord c_record;                                                              \
    /* The class GUID (null for a class registered without one). */                                \
    static const GUID* GetClassId() { return c_record.pGuid; }                                     \
    /* Virtual: through a base class pointer it still names the object's */                        \
    /* own class, so checked casts down a class chain work. */                                     \
    QOR_GETCLASS_BEGIN virtual QorClass* GetClass() { return &c_class; } QOR_GETCLASS_END          \
    HRESULT QueryInterface(REFGUID riid, void** ppv) override                                      \
    {                                                                                              \
        return QorInternalQueryInterface(_QorGetEntries(), static_cast<void*>(this), riid, ppv);   \
    }                                                                                              \
    uint32_t AddRef() override { return QorPolicyAddRef<Self>(this); }                             \
    uint32_t Release() override { return QorPolicyRelease<Self>(this, &c_class); }                 \
    static IXUnknown* QorCreate() { return QorCreateObject<Self>(); }                              \
                                                                                                   \
private:

#define QOR_DECLARE_CLASS(Self) QOR_DECLARE_CLASS_KIND(Self, QorClass)

// The IXUnknown slots of an object class without a run-time class (made with
// new by its owner, never by class).
#define QOR_DECLARE_OBJECT(Self)                                                                   \
public:                                                                                            \
    HRESULT QueryInterface(REFGUID riid, void** ppv) override                                      \
    {                                                                                              \
        return QorInternalQueryInterface(_QorGetEntries(), static_cast<void*>(this), riid, ppv);   \
    }                                                                                              \
    uint32_t AddRef() override { return QorPolicyAddRef<Self>(this); }                             \
    uint32_t Release() override { return QorPolicyRelease<Self>(this, nullptr); }                  \
                                                                                                   \
private:

// Links a class into its unit's class registration (QorRegisterUnitClasses)
// from a static initialiser. The record is constant-initialised and linked in
// a list that needs no constructor, so it works whatever order the static
// initialisers of the program's files run in.
struct QorClassRegistrar
{
    QorClass* pClass;
    XUnit* pUnit;
    QorClassRegistrar* pNext;
};
void QorLinkClassRegistrar(QorClassRegistrar* pRegistrar);
struct QorClassRegistrarLink
{
    explicit QorClassRegistrarLink(QorClassRegistrar* pRegistrar) { QorLinkClassRegistrar(pRegistrar); }
};

#define QOR_CLASS_RECORD_(Self, pGuid, pUnit, uVersion) \
    const TypeRecord Self::c_record = {#Self, 0, sizeof(Self), (pGuid), (pUnit), 0, (uVersion), nullptr, nullptr}

#define QOR_CLASS_REGISTRAR_(Self, pUnit)                                                    \
    namespace                                                                                \
    {                                                                                        \
    QorClassRegistrar s_QorRegistrar_##Self = {&Self::c_class, (pUnit), nullptr};            \
    QorClassRegistrarLink s_QorRegistrarLink_##Self(&s_QorRegistrar_##Self);                \
    }

// Defines Self's run-time class: record named after the class, the parent's
// class (Self for a root), the class GUID (may be null) and the unit record.
#define QOR_IMPLEMENT_CLASS(Self, Parent, pGuid, pUnit)                                            \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, 0);                                                     \
    QorClass Self::c_class(&Self::c_record, &Parent::c_class, &Self::QorCreate,                   \
                           QorClass::kCategoryClass, nullptr);                                    \
    QOR_CLASS_REGISTRAR_(Self, pUnit)

// The general form: record version, category and static-init callback too.
#define QOR_IMPLEMENT_CLASS_EX(Self, Parent, pGuid, pUnit, uVersion, uCategory, pfnStaticInit)       \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, uVersion);                                              \
    QorClass Self::c_class(&Self::c_record, &Parent::c_class, &Self::QorCreate, (uCategory),      \
                           (pfnStaticInit));                                                      \
    QOR_CLASS_REGISTRAR_(Self, pUnit)

// As QOR_IMPLEMENT_CLASS for a class that cannot be created by class.
#define QOR_IMPLEMENT_ABSTRACT_CLASS(Self, Parent, pGuid, pUnit)                                   \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, 0);                                                     \
    QorClass Self::c_class(&Self::c_record, &Parent::c_class, nullptr, QorClass::kCategoryClass,  \
                           nullptr);                                                              \
    QOR_CLASS_REGISTRAR_(Self, pUnit)

// Checked down-cast: T* when the object's class is T's class or derives from
// it; null (after a report) when it does not, never a wrongly typed pointer.
template <class T, class U>
T* QorCast(U* pObj)
{
    if (!pObj)
        return nullptr;
    QorClass* pClass = pObj->GetClass();
    if (!pClass || !pClass->IsKindOf(&T::c_class))
    {
        QorAssertFailed(__FILE__, __LINE__, "pObj->GetClass()->IsKindOf(&T::c_class)");
        return nullptr;
    }
    return static_cast<T*>(pObj);
}
