// Containers: the engine's serialisable data objects, described field by
// field by their run-time class, an XContainerClass.
//
// A container has no hand-written save or load code: writing, reading,
// copying and comparing walk the descriptors its class declares. Each
// container class also has a 10-bit container id, its index in the
// process-wide table of container classes, kept in every live container's
// header so that actions can dispatch on it.
#pragma once

#include <vector>

#include "xbase/QorObject.h"
#include "xbase/TypeInfo.h"
#include "xbase/XReferenceBreaker.h"
#include "xbase/XString.h"
#include "xbase/sigslot.h"

class XFieldDescriptor;
class XNameIndexMap;
class XContainer;
class QorArray;

// A fixed-id table: class GUIDs and the container id each must get; the
// array ends with a null GUID pointer.
struct XContainerIdBinding
{
    const GUID* pClassId;
    uint32_t uContainerId;
};

class XContainerClass : public QorClass
{
public:
    XContainerClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate, uint32_t uCategory,
                    QorStaticInitFunc pfnSetup);
    ~XContainerClass() override;

    // Number of own descriptors (not of the flat list).
    uint32_t GetFieldCount() override { return static_cast<uint32_t>(m_OwnDescriptors.size()); }
    XFieldDescriptor* GetOwnDescriptor(uint32_t i);
    const std::vector<XFieldDescriptor*>& GetOwnDescriptors() const { return m_OwnDescriptors; }
    const std::vector<XFieldDescriptor*>& GetFieldList() const { return m_FieldList; }
    HRESULT AddDescriptor(XFieldDescriptor* pFD);

    // The last steps of every container class's setup function: take a
    // container id and build the flat field list.
    static int32_t FinishSetup(XContainerClass* pClass);
    static uint32_t AssignId(XContainerClass* pClass);
    static void BuildFieldList(XContainerClass* pClass);
    static XContainerClass* FromId(uint32_t nCtrId);
    static HRESULT FindContainerId(const GUID* pClassId, uint32_t* pnId);
    static XContainerClass* FindDeclaringClass(XContainerClass* pClass, uint32_t nFieldIndex);
    static XFieldDescriptor* FindFieldByName(XContainerClass* pClass, const char* pszName);
    // Registers a table of fixed container ids and applies it.
    static HRESULT RegisterIdTable(const XContainerIdBinding* pBindings);
    static uint32_t GetContainerClassCount();
    // Deletes every class's descriptors and forgets the id table (the
    // container unit's stop).
    static void ReleaseAllClasses();

    // Emitted after fixed ids moved classes, and with the container id of
    // each newly set-up container class.
    static sigslot::signal0<>& IdsChanged();
    static sigslot::signal1<uint32_t>& ClassAdded();

    XContainerClass* GetNextContainerClass() const { return m_pNextContainerClass; }

    // A stored field in the order a container's data holds it (most-derived
    // class first, transient fields left out), with the class whose stored
    // version decides whether it is there. Built with the flat field list,
    // so loads do no per-field class work.
    struct ReadStep
    {
        XFieldDescriptor* pFD;
        XContainerClass* pVersionClass;
    };
    const std::vector<ReadStep>& GetReadSteps() const { return m_ReadSteps; }
    // The fields of the flat list that can hold object references.
    const std::vector<XFieldDescriptor*>& GetReferenceFields() const { return m_ReferenceFields; }

private:
    static void ApplyFixedIds();

    std::vector<XFieldDescriptor*> m_OwnDescriptors;
    std::vector<XFieldDescriptor*> m_FieldList;
    std::vector<ReadStep> m_ReadSteps;
    std::vector<XFieldDescriptor*> m_ReferenceFields;
    XNameIndexMap* m_pNameIndex = nullptr;
    XContainerClass* m_pNextContainerClass = nullptr;
};

inline constexpr GUID CLSID_XContainer = {0x3C7A9C3B, 0x1E2D, 0x4F8E, {0x9A, 0x61, 0x2B, 0x5D, 0x70, 0x44, 0x18, 0xC2}};

class XContainer : public QorObject<IXSerializable, QOR::OnHeapWithID>
{
    QOR_DECLARE_CLASS_KIND(XContainer, XContainerClass)
    QOR_BEGIN_INTERFACE_MAP(XContainer)
        QOR_INTERFACE_ENTRY(IXSerializable)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Bits of the top flags byte a container saves and copies.
    static constexpr uint8_t kInternalFlagMask = 0x0D;
    // The changed bit: set at construction and by setters, cleared by
    // whoever has used the new values; never saved.
    static constexpr uint8_t kInternalFlagChanged = 0x02;
    // The class category of containers (classes declared in a block
    // inherit their parent's).
    static constexpr uint32_t c_uCategory = QorClass::kCategoryContainer;

    XContainer() = default;
    ~XContainer() override = default;

    // "CTNR", internal flags, two zero bytes, then the fields class by class
    // from the most-derived class up; the first failure is returned.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    // Reads what Write wrote; fields newer than the stored class version keep
    // their defaults, obsolete ones are read and dropped. The first failure
    // is returned.
    HRESULT Read(IXObjectInputStream* pStream) override;
    virtual XString GetName() { return XString(); }

    XContainerClass* GetContainerClass() { return static_cast<XContainerClass*>(GetClass()); }
    uint8_t GetInternalFlags() const { return static_cast<uint8_t>(m_uFlags >> 24) & kInternalFlagMask; }
    void SetInternalFlags(uint8_t uFlags)
    {
        m_uFlags = (m_uFlags & ~(static_cast<uint32_t>(kInternalFlagMask) << 24)) |
                   (static_cast<uint32_t>(uFlags & kInternalFlagMask) << 24);
    }

    bool IsChanged() const { return ((m_uFlags >> 24) & kInternalFlagChanged) != 0; }
    void SetChanged() { m_uFlags |= static_cast<uint32_t>(kInternalFlagChanged) << 24; }
    void ClearChanged() { m_uFlags &= ~(static_cast<uint32_t>(kInternalFlagChanged) << 24); }

    // Every non-obsolete field (transient ones too) and the internal flags
    // from a container of the same class.
    HRESULT CopyFrom(XContainer* pSrc);
    // A new container of this one's class (made through the registry by its
    // class GUID) holding a copy of every field; one reference for the
    // caller, null when the class cannot be made.
    XContainer* NewCopy();
    HRESULT CopyField(uint32_t nFlatPosition, XContainer* pSrc);
    // Between two classes at fixed flat positions: this container's field 11
    // takes the value of the source's field 12 (fields of one type).
    HRESULT CopyFieldAcross(XContainer* pSrc);
    // True when every field compares equal.
    bool FieldsEqual(XContainer* pOther);
    // Drops every object reference held in the container's fields. A class
    // that holds references outside its fields extends both.
    virtual void ClearReferences();
    // Calls pfnVisit with every object reference the container's fields hold.
    virtual void VisitReferences(QorReferenceVisit pfnVisit, void* pContext);

    // Utilities over every live container of category 2.
    static uint32_t ReplaceReferences(XContainer* const* ppOld, uint32_t nCount, XContainer* pNew);
    static uint32_t ShareEqualArrays();
    // Every multi-value member holding ppOld[j] gets ppNew[j]; reference
    // counts are the caller's to balance.
    static uint32_t ReplaceArrays(QorArray* const* ppOld, QorArray* const* ppNew, uint32_t nCount);
};

// The container setup function's first check, then its fields.
#define QOR_IMPLEMENT_CONTAINER(Self, Parent, pGuid, pUnit, uVersion, pfnSetup)                           \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, uVersion);                                                      \
    XContainerClass Self::c_class(&Self::c_record, &Parent::c_class, &Self::QorCreate,                    \
                                  QorClass::kCategoryContainer, (pfnSetup));                              \
    QOR_CLASS_REGISTRAR_(Self, pUnit)

