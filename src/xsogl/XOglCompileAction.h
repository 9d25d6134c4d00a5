// The compile action: prepares GL objects ahead of drawing. It walks a
// graph, records the drawing of each geometry into a GL display list (kept
// in the GL object ledger under the geometry and that kind) and has the
// draw action compile programmable-shader programs. It needs a draw action
// to record and compile with.
#pragma once

#include <cstdint>

#include "xctr/XAction.h"

class XDrawAction;
class XOglApiResourceManager;

inline constexpr GUID CLSID_XOglCompileAction = {
    0x3C8E51A7, 0x0B94, 0x4F2D, {0x86, 0x1A, 0xE4, 0x5D, 0x27, 0x90, 0xC3, 0x6B}};
inline constexpr GUID IID_IXOglCompileAction = {
    0xA7D2063E, 0x5F18, 0x4B49, {0x9C, 0x70, 0x31, 0xBE, 0x8A, 0x4D, 0x06, 0xF5}};

class IXOglCompileAction : public IXAction
{
public:
    // Held and handed back; the traversal does not use it.
    virtual HRESULT SetGraphFilter(IXUnknown* pFilter) = 0;
    virtual IXUnknown* GetGraphFilter() = 0;
    // Whether shapes hand their geometry on (on by default).
    virtual HRESULT SetCompileShapeGeometry(bool bOn) = 0;
    virtual bool GetCompileShapeGeometry() = 0;
    // A second switch, off by default, kept for callers.
    virtual HRESULT SetSecondarySwitch(bool bOn) = 0;
    virtual bool GetSecondarySwitch() = 0;
    // The draw action geometry and programs are drawn with (a reference is
    // kept; null allowed). E_INVALIDARG for an action that is no draw
    // action.
    virtual HRESULT SetDrawAction(IXAction* pDrawAction) = 0;
    virtual IXAction* GetDrawAction() = 0;
};
QOR_DECLARE_IID(IXOglCompileAction, IID_IXOglCompileAction);

class XOglCompileAction : public QorActionImpl<IXOglCompileAction>
{
    QOR_DECLARE_CLASS_KIND(XOglCompileAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XOglCompileAction)
        QOR_INTERFACE_ENTRY(IXOglCompileAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()
public:
    XOglCompileAction() = default;
    ~XOglCompileAction() override;

    // Reports a missing draw action ("Must set draw action first"), then
    // walks the graph all the same.
    HRESULT Apply(XContainer* pRoot) override;
    // Takes the GL object ledger for the walk.
    HRESULT Begin(XContainer* pRoot) override;

    HRESULT SetGraphFilter(IXUnknown* pFilter) override;
    IXUnknown* GetGraphFilter() override { return m_pGraphFilter; }
    HRESULT SetCompileShapeGeometry(bool bOn) override;
    bool GetCompileShapeGeometry() override { return m_bCompileShapeGeometry; }
    HRESULT SetSecondarySwitch(bool bOn) override;
    bool GetSecondarySwitch() override { return m_bSecondarySwitch; }
    HRESULT SetDrawAction(IXAction* pDrawAction) override;
    IXAction* GetDrawAction() override { return m_pDrawAction; }

    // The draw action's traversal part, null without one.
    XDrawAction* GetDrawTraversal() const { return m_pDrawTraversal; }
    XOglApiResourceManager* GetLedger() const { return m_pLedger; }

private:
    XOglApiResourceManager* m_pLedger = nullptr;
    IXAction* m_pDrawAction = nullptr;
    XDrawAction* m_pDrawTraversal = nullptr;
    IXUnknown* m_pGraphFilter = nullptr;
    bool m_bCompileShapeGeometry = true;
    bool m_bSecondarySwitch = false;
};
