// Run-time classes.
//
// Every engine class that can be created by GUID or name, serialised or looked
// up has one static QorClass (its c_class): the class record (name, instance
// size, GUID, unit, version), the parent class, the create function, a
// one-time static initialisation that runs parents first, a 4-bit category,
// and the list and count of the class's live instances.
//
// Class objects are static descriptions: AddRef and Release answer 1.
#pragma once

#include <cstdint>

#include "xbase/IXPublisher.h"
#include "xbase/QorInterfaceMap.h"
#include "xbase/TypeInfo.h"

struct Qor_IdObjectRootBase;
class QorClass;

// Makes a new object with a reference count of 0 (the caller adds the first
// reference), already in its class's live-instance list.
typedef IXUnknown* (*QorCreateFunc)();
// A class's one-time set-up; a negative result fails the initialisation.
typedef int32_t (*QorStaticInitFunc)(QorClass* pClass);

// Names a class's run-time class object.
#define XRUNTIME_CLASS(Class) (&Class::c_class)

class QorClass : public XBase::TypeInfo, public IXCallbackPublisher
{
public:
    enum Category : uint32_t
    {
        kCategoryClass = 0,
        kCategoryAction = 1,
        kCategoryContainer = 2,
        kCategoryAttribute = 3,
        kCategoryMetaclass = 4,
        kCategorySingleton = 7,
        kCategoryEntity = 9,
        kCategoryService = 10,
        kCategoryLogicEntity = 11,
    };
    // Or'ed into the category given to the constructor: a plain class whose
    // objects archives may hold (data only, made without effects beyond
    // themselves). Containers and attributes are archive data already.
    static constexpr uint32_t kArchiveData = 1u << 24;

    // Does not link the class anywhere: a unit's class registration does that
    // (QorRegisterClass). pParent may be the class itself (a root).
    QorClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate, uint32_t uCategory,
             QorStaticInitFunc pfnStaticInit);
    // Unregisters and unlinks the class.
    ~QorClass() override;

    // IXUnknown: IXUnknown, IXPublisher and IXCallbackPublisher, all on the
    // publisher part.
    HRESULT QueryInterface(REFGUID riid, void** ppv) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // The metaclass describing the kind of class: "QorClass" here.
    QorClass* GetClass() override;
    const TypeRecord* GetRecord() override { return m_pRecord; }

    // Initialises the class when needed, then calls its create function.
    virtual IXUnknown* CreateInstance();
    // An operation with two 32-bit arguments that no class kind uses.
    virtual void ReservedClassOperation(uint32_t uArg1, uint32_t uArg2);

    // Publisher side: a class publishes nothing.
    HRESULT Publish(uintptr_t uArg1, uintptr_t uArg2) override;
    const void* GetPublisherInfo() override { return nullptr; }
    HRESULT SetCallback(XPublisherCallback pfnCallback) override;

    // One-time initialisation, parents first; 0 or a negative result of a
    // static-init callback.
    static int32_t Initialise(QorClass* pClass);
    // Initialisation again without moving the class between lists.
    static int32_t Reinitialise(QorClass* pClass);

    // True when this class is pOther or has it among its parents.
    bool IsKindOf(const QorClass* pOther) const;

    bool IsInitialised() const { return (m_uState & kStateInitialised) != 0; }
    bool IsTakenOver() const { return (m_uState & kStateTakenOver) != 0; }
    uint32_t GetCategory() const { return m_uCategoryWord & 0xF; }
    // Whether archives may create objects of the class.
    bool IsArchiveData() const
    {
        return GetCategory() == kCategoryContainer || GetCategory() == kCategoryAttribute ||
               (m_uCategoryWord & kArchiveData) != 0;
    }
    uint32_t GetInstanceCount() const;
    QorClass* GetParent() const { return m_pParent; }
    bool IsRoot() const { return m_pParent == this || m_pParent == nullptr; }
    QorCreateFunc GetCreateFunction() const { return m_pfnCreateInstance; }
    // Singleton classes switch between creating and returning functions.
    void SetCreateFunction(QorCreateFunc pfn) { m_pfnCreateInstance = pfn; }
    XPublisherCallback GetCallback() const { return m_pfnCallback; }
    uint32_t GetContainerId() const { return m_uContainerIdWord & 0x3FF; }
    void SetContainerId(uint32_t uId) { m_uContainerIdWord = (m_uContainerIdWord & ~0x3FFu) | (uId & 0x3FF); }

    // Record accessors.
    const char* GetClassName() const { return m_pRecord->pszName; }
    uint16_t GetInstanceSize() const { return m_pRecord->uSize; }
    const GUID* GetClassGuid() const { return m_pRecord->pGuid; }
    XUnit* GetClassUnit() const { return m_pRecord->pUnit; }

    // The next class in whichever class-manager list holds this class.
    QorClass* GetNextClass() const { return static_cast<QorClass*>(m_pNextType); }
    void SetNextClass(QorClass* pNext) { m_pNextType = pNext; }

    // Live instances. Safe from any thread: the last reference of an object
    // may be dropped on a worker thread.
    void LinkInstance(Qor_IdObjectRootBase* pHeader);
    void UnlinkInstance(Qor_IdObjectRootBase* pHeader);
    Qor_IdObjectRootBase* GetFirstInstance() const { return m_pFirstInstance; }

    // True when some initialised class of the unit has live instances.
    static bool UnitHasLiveInstances(const XUnit* pUnit);

    // The "QorClass" metaclass: category 4, its own parent, no create function.
    static QorClass c_class;

    QOR_BEGIN_INTERFACE_MAP(QorClass)
        QOR_INTERFACE_ENTRY(IXCallbackPublisher)
        QOR_INTERFACE_ENTRY(IXPublisher)
    QOR_END_INTERFACE_MAP()

protected:
    static constexpr uint8_t kStateInitialised = 1;
    static constexpr uint8_t kStateTakenOver = 2;

private:
    friend class QorClassManager;
    static int32_t InitialiseSteps(QorClass* pClass);

    const TypeRecord* m_pRecord;
    QorClass* m_pParent;
    QorCreateFunc m_pfnCreateInstance;
    QorStaticInitFunc m_pfnStaticInit;
    uint32_t m_uContainerIdWord = 0;
    uint8_t m_uState = 0;
    uint32_t m_uCategoryWord = 0;
    XPublisherCallback m_pfnCallback;
    Qor_IdObjectRootBase* m_pFirstInstance;
};
