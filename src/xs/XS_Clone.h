// Clone actions: copies of scene graphs with their internal references
// remapped to the copies.
//
// XCloneAction copies from a root by mode: shallow copies the root alone,
// hierarchy copies interior nodes and cores and shares everything else,
// deep copies everything. A list of classes that are always shared and a
// per-object callback refine the choice.
//
// XConservativeCloneAction copies only what must change: a callback picks
// objects, and every object from which a picked object can be reached is
// copied with its references redirected; everything else stays shared with
// the source.
//
//     XCloneAction* pClone = XCloneAction::Create();
//     pClone->SetCloneMode(kCloneDeep);
//     pClone->Apply(pRoot);
//     XContainer* pCopy = pClone->GetResult();
//     pCopy->AddRef();
//     pClone->Release();
//
// Both keep a map from each source object to its copy while they are
// applied, so an object reached along several paths is copied once and
// every reference to it in the copies points to that one copy; reference
// cycles end there and are reproduced among the copies.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "xctr/XAction.h"
#include "xs/XS_GraphFilter.h"

class XFieldDescriptor;

inline constexpr GUID CLSID_XCloneAction = {0x0BBA6F55, 0xA5FA, 0x4849, {0x8D, 0xB7, 0x30, 0x7C, 0x12, 0xCB, 0x41, 0x59}};
inline constexpr GUID IID_IXCloneAction = {0x5E2B7C40, 0x93D1, 0x4A6F, {0xB2, 0x08, 0x4F, 0x61, 0xC3, 0x9A, 0x27, 0xE5}};
inline constexpr GUID CLSID_XConservativeCloneAction = {0x7A4D1E92, 0x3C58, 0x4B07, {0x9E, 0x6A, 0x21, 0xF0, 0x8B, 0x54, 0xD3, 0x6C}};
inline constexpr GUID IID_IXConservativeCloneAction = {0xC6183F25, 0x4E9A, 0x4D71, {0x85, 0x3B, 0x90, 0x2E, 0x7D, 0x14, 0xA8, 0x6F}};

// Modes of XCloneAction; any value other than 0 and 1 copies deeply.
enum XCloneMode : int32_t
{
    kCloneShallow = 0,
    kCloneHierarchy = 1,
    kCloneDeep = 2,
};

// Asked for every object the clone reaches (not in shallow mode): bCopy is
// the verdict of mode and shared classes; non-zero copies, zero shares.
typedef uint8_t (*XCloneCallback)(XContainer* pCtr, uint8_t bCopy, uintptr_t uUserData);

// Copy requests of the conservative clone's callback.
enum XConservativeCopy : uint32_t
{
    kConservativeNoCopy = 0,     // copy only when something below is copied
    kConservativeCopy = 1,       // copy this object
    kConservativeCopySubtree = 3 // copy this object and everything it reaches
};
typedef uint32_t (*XConservativeCloneCallback)(XContainer* pCtr, uintptr_t uUserData);

// Map from source object to copy for one application; holds one reference
// to each copy until it is cleared, so a copy no reference keeps yet stays
// alive while the walk goes on.
class XCloneMap
{
public:
    XCloneMap() = default;
    ~XCloneMap() { Clear(); }
    XCloneMap(const XCloneMap&) = delete;
    XCloneMap& operator=(const XCloneMap&) = delete;

    XContainer* Find(XContainer* pSource) const
    {
        auto it = m_Map.find(pSource);
        return it == m_Map.end() ? nullptr : it->second;
    }
    // E_FAIL, and the map unchanged, when the source is already there.
    HRESULT Insert(XContainer* pSource, XContainer* pCopy);
    void Clear();

private:
    std::map<XContainer*, XContainer*> m_Map;
};

class IXCloneAction : public IXGraphFilterAction
{
public:
    virtual HRESULT SetCloneMode(int32_t nMode) = 0;
    virtual int32_t GetCloneMode() = 0;
    // The copy (or the shared source object) made for the root by the last
    // Apply; no reference added.
    virtual XContainer* GetResult() = 0;
    // Objects of the class and of classes derived from it are shared.
    virtual HRESULT AddSharedClass(QorClass* pClass) = 0;
    virtual HRESULT SetCloneCallback(XCloneCallback pfnCallback, uintptr_t uUserData) = 0;
    virtual HRESULT ClearSharedClasses() = 0;
};
QOR_DECLARE_IID(IXCloneAction, IID_IXCloneAction);

class IXConservativeCloneAction : public IXGraphFilterAction
{
public:
    // Kept for the callers; the conservative clone does not consult it.
    virtual HRESULT SetCloneMode(int32_t nMode) = 0;
    virtual int32_t GetCloneMode() = 0;
    virtual XContainer* GetResult() = 0;
    // Must be set before Apply; without one nothing is copied.
    virtual HRESULT SetCloneCallback(XConservativeCloneCallback pfnCallback, uintptr_t uUserData) = 0;
};
QOR_DECLARE_IID(IXConservativeCloneAction, IID_IXConservativeCloneAction);

// What both clone actions hold besides the attached object: the mode, the result
// (one reference) and the clone map.
template <class Interface>
class XCloneActionState : public QorGraphFilterActionImpl<Interface>
{
public:
    ~XCloneActionState() override { SetResult(nullptr); }
    HRESULT SetCloneMode(int32_t nMode) override
    {
        m_nMode = nMode;
        return S_OK;
    }
    int32_t GetCloneMode() override { return m_nMode; }
    XContainer* GetResult() override { return m_pResult; }
    HRESULT End(XContainer*) override
    {
        m_Map.Clear();
        return S_OK;
    }

    void SetResult(XContainer* pObject);
    // The mapped copy of the object (code 1), or a new copy made through its
    // class with all its fields, entered in the map (code 0); either way the
    // result becomes the copy. A negative code when no copy could be made.
    HRESULT CopyOrReuse(XContainer* pObject, XContainer** ppCopy);

    int32_t m_nMode = 0;
    XContainer* m_pResult = nullptr;
    uintptr_t m_uUserData = 0;
    XCloneMap m_Map;
};

class XCloneAction : public XCloneActionState<IXCloneAction>
{
    QOR_DECLARE_CLASS_KIND(XCloneAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCloneAction)
        QOR_INTERFACE_ENTRY(IXCloneAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // A new action made through the central registry (one reference), or
    // null.
    static XCloneAction* Create();

    HRESULT Begin(XContainer* pRoot) override;
    HRESULT AddSharedClass(QorClass* pClass) override;
    HRESULT SetCloneCallback(XCloneCallback pfnCallback, uintptr_t uUserData) override;
    HRESULT ClearSharedClasses() override;

    // Whether the object is shared rather than copied; the first call after
    // Begin decides for the root.
    bool Shares(XContainer* pObject);

    XCloneCallback m_pfnCallback = nullptr;
    std::vector<QorClass*> m_SharedClasses;
    bool m_bRoot = false;
};

class XConservativeCloneAction : public XCloneActionState<IXConservativeCloneAction>
{
    QOR_DECLARE_CLASS_KIND(XConservativeCloneAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XConservativeCloneAction)
        QOR_INTERFACE_ENTRY(IXConservativeCloneAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XConservativeCloneAction* Create();

    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;
    HRESULT SetCloneCallback(XConservativeCloneCallback pfnCallback, uintptr_t uUserData) override;

    // A reference met while its target was still being walked (a cycle):
    // left as it is, and redirected once the target turns out to be copied.
    struct BackReference
    {
        XContainer* pHolder;
        XFieldDescriptor* pField;
        uint32_t nIndex;
        XContainer* pTarget;
    };

    XConservativeCloneCallback m_pfnCallback = nullptr;
    uint32_t m_uSubtree = 0;
    std::set<XContainer*> m_Walking;
    std::vector<BackReference> m_BackReferences;
};
