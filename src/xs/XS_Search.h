// The search action: finds one container of a scene graph by name (a node,
// a shape, a shader instance, a named attribute's data or a shader uniform),
// either anywhere in the graph or along a path of names separated by "|"
// through the target's ancestors. It reports the container found, the chain
// of containers leading to it, and that chain as a "|"-separated string.
//
//     XSearchAction* pSearch = XSearchAction::Create();
//     pSearch->SetSearchName("Body|Hand");
//     if (pSearch->Apply(pRoot) == S_OK)
//         Use(pSearch->GetResult());
//     pSearch->Release();
//
// Path components are matched against ancestors in order but not against
// consecutive levels: a node whose name does not match passes the current
// component on to its children. Group cores neither limit nor are searched.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"
#include "xctr/XAction.h"

inline constexpr GUID CLSID_XSearchAction = {0xF72BE269, 0x5067, 0x4CDC, {0x8B, 0xE1, 0x87, 0xF9, 0x23, 0xF0, 0x10, 0x17}};
inline constexpr GUID IID_IXSearchAction = {0x5C0E7A31, 0x2B9D, 0x4F16, {0x8A, 0x44, 0x91, 0x3D, 0x6E, 0x20, 0xB7, 0x58}};

class IXSearchAction : public IXAction
{
public:
    // Text without "|" is one name matched anywhere (null counts as the
    // empty name); text with "|" is a path, split at every "|" (components
    // may be empty or of any length).
    virtual HRESULT SetSearchName(const char* pszText) = 0;
    // The container found by the last Apply, or null.
    virtual XContainer* GetResult() = 0;
    // The chain from the root to the result after a successful search.
    virtual XContainer* const* GetPath(uint32_t* pnCount) = 0;
    // The names along the path joined with "|": nodes and shaders give
    // their "Name"; other containers and empty names are left out.
    virtual HRESULT GetPathString(XString* pOut) = 0;
};
QOR_DECLARE_IID(IXSearchAction, IID_IXSearchAction);

class XSearchAction : public QorActionImpl<IXSearchAction>
{
    QOR_DECLARE_CLASS_KIND(XSearchAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XSearchAction)
        QOR_INTERFACE_ENTRY(IXSearchAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Ends the traversal once the target is found; Apply turns it into 0.
    static constexpr HRESULT kFound = MakeResult(0x90000005u);

    // A new action made through the central registry (one reference), or
    // null.
    static XSearchAction* Create();

    // 0 when something was found, a method's failure unchanged, else E_FAIL.
    HRESULT Apply(XContainer* pRoot) override;
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetSearchName(const char* pszText) override;
    XContainer* GetResult() override { return m_pResult; }
    XContainer* const* GetPath(uint32_t* pnCount) override;
    HRESULT GetPathString(XString* pOut) override;

    // The traversal's state, for the methods.
    bool m_bPathMode = false;
    uint32_t m_nComponent = 0;
    XString m_strName;
    std::vector<XString> m_Components;
    XContainer* m_pResult = nullptr;
    std::vector<XContainer*> m_Path;
};
