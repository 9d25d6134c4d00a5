// Actions: visitors of container graphs that dispatch one method per
// container class through a table indexed by container id.
//
// Every action class has a class dispatch table built from the static
// binding lists that name it (start-up records of kind 5, "<Action>_Methods"),
// with two kinds of inheritance: a method bound to a container class serves
// every derived container class down to the first one bound in the same
// table, and a derived action class starts from its parent's table and
// overrides entries, except sticky ones, which only a sticky binding
// replaces. One action object may add bindings of its own at run time.
//
//     const XMethodBinding c_MyBindings[] = {
//         {&CLSID_XGroup, &VisitGroup, 1, 0},
//         {nullptr, nullptr, 0, 0}};
//     QOR_ACTION_METHODS(XMyAction, &CLSID_XMyAction, c_MyBindings)
//
// Tables are built lazily and rebuilt after an invalidation: adding a
// container class (its ClassAdded signal), AddMethod, RemoveMethod or
// SetParent.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorObject.h"
#include "xbase/XStartupRecord.h"
#include "xbase/sigslot.h"

class XContainer;
class XActionBase;
class XActionClass;
class XActionDispatchTable;

// A method: visits one container; a negative result stops the traversal.
typedef HRESULT (*QorActionMethod_t)(XActionBase* pAction, XContainer* pContainer);
// Does nothing and returns 0: every entry that no binding reaches.
HRESULT DefaultActionMethod(XActionBase* pAction, XContainer* pContainer);

// One entry of a binding list; the list ends with a null class GUID.
struct XMethodBinding
{
    const GUID* pClassId;
    QorActionMethod_t pfnMethod;
    uint32_t uMode;         // list mode 0..4 (ordinary 1, sticky 2)
    uint32_t uCapabilities; // bits required in the action capability mask
};

// A binding list as a start-up record of kind 5.
#define QOR_ACTION_METHODS(Action, pActionGuid, aBindings)                                                        \
    namespace                                                                                                    \
    {                                                                                                            \
    XStartupRecord s_##Action##_Methods##aBindings = {nullptr, kStartupKindMethodBindings, 0, (pActionGuid),     \
                                                      #Action "_Methods", nullptr, (aBindings), 0};             \
    XStartupRecordLink s_##Action##_MethodsLink##aBindings(&s_##Action##_Methods##aBindings);                   \
    }

inline constexpr GUID CLSID_XAction = {0xCFD71DBE, 0xACAC, 0x4502, {0xBB, 0x0E, 0xFD, 0xBB, 0x9E, 0x43, 0xE6, 0x63}};
inline constexpr GUID CLSID_XActionDispatchTable = {0x6A1E3F52, 0x0C47, 0x4B9D, {0x8E, 0x21, 0x5F, 0x93, 0x0A, 0x6D, 0x42, 0xB7}};
inline constexpr GUID IID_IXAction = {0x3D6F0B81, 0x94A2, 0x4C1E, {0xA7, 0x53, 0x12, 0x8E, 0x60, 0xF4, 0x2B, 0x9D}};
inline constexpr GUID IID_IXActionDispatchTable = {0x8B2C5E14, 0x6F03, 0x4A7D, {0x91, 0x3E, 0x4C, 0x27, 0xD8, 0x05, 0x6A, 0xF1}};

class IXActionDispatchTable : public IXTypedObject
{
public:
    // Binds the method for the container class in this table alone; the
    // mode is stored as the entry's whole binding byte.
    virtual HRESULT AddMethod(QorClass* pContainerClass, QorActionMethod_t pfnMethod, uint16_t uMode) = 0;
    // E_FAIL when no local binding has both the class and the method.
    virtual HRESULT RemoveMethod(QorClass* pContainerClass, QorActionMethod_t pfnMethod) = 0;
    virtual HRESULT SetParent(IXActionDispatchTable* pParent) = 0;
    virtual IXActionDispatchTable* GetParent() = 0;
    // The array to dispatch through (one method per container id), built
    // first when needed; its length goes to *pnCount.
    virtual QorActionMethod_t* GetMethods(uint32_t* pnCount) = 0;
};
QOR_DECLARE_IID(IXActionDispatchTable, IID_IXActionDispatchTable);

class IXAction : public IXTypedObject
{
public:
    // Begin, the method of the root's class, End; the method's result.
    virtual HRESULT Apply(XContainer* pRoot) = 0;
    virtual HRESULT Begin(XContainer* pRoot) = 0;
    virtual HRESULT End(XContainer* pRoot) = 0;
    virtual HRESULT SetFlag(uint32_t uBit, bool bValue) = 0;
    virtual bool GetFlag(uint32_t uBit) = 0;
    virtual IXActionDispatchTable* GetDispatchTable() = 0;
};
QOR_DECLARE_IID(IXAction, IID_IXAction);

// The part every action implementation shares.
class XActionBase
{
public:
    // Deepest nesting of QorApplyAction calls: a deeper (or cyclic) graph
    // fails the traversal instead of overflowing the stack.
    static constexpr uint32_t kMaxDepth = 1024;

    XActionBase();
    virtual ~XActionBase();
    XActionBase(const XActionBase&) = delete;
    XActionBase& operator=(const XActionBase&) = delete;

    virtual XActionClass* GetActionClass() = 0;

    XActionDispatchTable* GetOwnTable() const { return m_pTable; }
    XContainer* GetParentContainer() const { return m_pParentContainer; }
    void SetParentContainer(XContainer* p) { m_pParentContainer = p; }
    uint32_t GetFlags() const { return m_uFlags; }

    // Caches the class and the method array (the start of every Apply).
    void CacheMethods();

    XActionClass* m_pClass = nullptr;
    XContainer* m_pParentContainer = nullptr;
    QorActionMethod_t* m_pMethods = nullptr;
    uint32_t m_nMethodCount = 0;
    XActionDispatchTable* m_pTable = nullptr;
    uint32_t m_uFlags = 1;
    uint32_t m_nDepth = 0;
};

// Calls the method of the container's class in the action's cached array.
HRESULT QorApplyAction(XActionBase* pAction, XContainer* pContainer);

class XActionDispatchTable : public QorObject<IXActionDispatchTable, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XActionDispatchTable)
    QOR_BEGIN_INTERFACE_MAP(XActionDispatchTable)
        QOR_INTERFACE_ENTRY(IXActionDispatchTable)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint8_t kBuilt = 1, kClassTable = 2, kNoLocalBindings = 4;
    static constexpr uint8_t kInherited = 0x40, kPropagated = 0x80;

    XActionDispatchTable() = default;
    ~XActionDispatchTable() override;

    HRESULT AddMethod(QorClass* pContainerClass, QorActionMethod_t pfnMethod, uint16_t uMode) override;
    HRESULT RemoveMethod(QorClass* pContainerClass, QorActionMethod_t pfnMethod) override;
    HRESULT SetParent(IXActionDispatchTable* pParent) override;
    IXActionDispatchTable* GetParent() override { return m_pParent; }
    QorActionMethod_t* GetMethods(uint32_t* pnCount) override;

    // The binding byte of an entry (stored mode, 0x40, 0x80).
    uint8_t GetBindingByte(uint32_t nCtrId) const;
    void SetOwner(XActionClass* pClass, XActionBase* pAction, bool bClassTable);
    void Invalidate() { m_uTableFlags &= static_cast<uint8_t>(~kBuilt); }

    // Clears the built flag of every live table.
    static void InvalidateAllDispatchTables();

private:
    struct LocalBinding
    {
        QorClass* pClass;
        QorActionMethod_t pfnMethod;
        uint16_t uMode;
    };
    void SetMethod(uint32_t nCtrId, QorActionMethod_t pfnMethod, uint8_t uByte);
    void ApplyBindingLists(XActionClass* pClass);

    std::vector<QorActionMethod_t> m_MethodTable;
    uint8_t m_uTableFlags = kNoLocalBindings;
    XActionDispatchTable* m_pParent = nullptr;
    std::vector<LocalBinding> m_LocalBindings;
    std::vector<uint8_t> m_MethodBindingTable;
    XActionClass* m_pOwnerClass = nullptr;
    XActionBase* m_pOwnerAction = nullptr;
};

class XActionClass : public QorClass
{
public:
    XActionClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate);
    ~XActionClass() override;

    // Builds this class's tables, then its subclasses' (depth first), and
    // cross-checks the class table against the direct computation.
    int32_t Initialise();
    QorActionMethod_t GetMethod(uint32_t nCtrId) const;
    XActionDispatchTable* GetClassTable() const { return m_pClassTable; }
    const std::vector<QorActionMethod_t>& GetDirectTable() const { return m_DispatchTable; }
    uint32_t GetActionId() const { return GetContainerId(); }
    void FreeDirectTable();

    // The application's step: initialise every pending class, mark the
    // system initialised and build every action class top-down.
    static void InitialiseActionSystem();
    static bool IsActionSystemInitialised();
    // The process-wide mask of capabilities that bindings may require.
    static uint32_t GetCapabilityMask();

private:
    static int32_t Register(QorClass* pClass);
    void BuildDispatchTable();
    void SetMethod(uint32_t nCtrId, QorActionMethod_t pfnMethod, uint32_t uListMode);
    friend class XActionDispatchTable;

    XActionDispatchTable* m_pClassTable = nullptr;
    std::vector<QorActionMethod_t> m_DispatchTable;
    std::vector<uint8_t> m_BindingState;
};

// Apply, Begin, End and the flags of every action on the action's interface.
template <class Interface>
class QorActionImpl : public QorObject<Interface, QOR::OnHeap>, public XActionBase
{
public:
    HRESULT Apply(XContainer* pRoot) override
    {
        CacheMethods();
        HRESULT hr = this->Begin(pRoot);
        if (XFAILED(hr))
            return hr;
        m_nDepth = 0;
        hr = QorApplyAction(this, pRoot);
        this->End(pRoot);
        return hr;
    }
    HRESULT Begin(XContainer*) override { return S_OK; }
    HRESULT End(XContainer*) override { return S_OK; }
    HRESULT SetFlag(uint32_t uBit, bool bValue) override
    {
        uint32_t uMask = 1u << (uBit & 31);
        m_uFlags = bValue ? (m_uFlags | uMask) : (m_uFlags & ~uMask);
        return S_OK;
    }
    bool GetFlag(uint32_t uBit) override { return (m_uFlags & (1u << (uBit & 31))) != 0; }
    IXActionDispatchTable* GetDispatchTable() override;
    XActionClass* GetActionClass() override { return static_cast<XActionClass*>(this->GetClass()); }
};

template <class Interface>
IXActionDispatchTable* QorActionImpl<Interface>::GetDispatchTable()
{
    return m_pTable;
}

// The root of all action classes.
class XAction : public QorActionImpl<IXAction>
{
    QOR_DECLARE_CLASS_KIND(XAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()
};

// Defines an action class: record, parent action class, class GUID, unit.
#define QOR_IMPLEMENT_ACTION(Self, Parent, pGuid, pUnit)                                         \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, 0);                                                   \
    XActionClass Self::c_class(&Self::c_record, &Parent::c_class, &Self::QorCreate);            \
    QOR_CLASS_REGISTRAR_(Self, pUnit)
