// The prune action: removes empty branches from a scene graph in place.
// Shapes without geometry go, and so do interior nodes left without
// children, unless the node (or a group's core) carries the keep flag. The
// root is changed in place and never removed.
//
//     XPruneAction* pPrune = XPruneAction::Create();
//     pPrune->Apply(pRoot);   // 0 when the graph was pruned
//     pPrune->Release();
#pragma once

#include <cstdint>

#include "xbase/QorPtr.h"
#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XPruneAction = {0x6E1C93A7, 0x2F48, 0x4D05, {0x9B, 0x72, 0xC4, 0x1A, 0x08, 0xE3, 0x5D, 0x96}};
inline constexpr GUID IID_IXPruneAction = {0xA83F0D52, 0x71C6, 0x4B9E, {0x84, 0x2D, 0x3E, 0x95, 0xB1, 0x07, 0xC6, 0x4A}};

class IXPruneAction : public IXGraphFilterAction
{
public:
    // The verdict of the last visited object: keep it in its parent.
    virtual HRESULT SetKeep(int32_t nKeep) = 0;
    virtual uint8_t GetKeep() = 0;
};
QOR_DECLARE_IID(IXPruneAction, IID_IXPruneAction);

class XPruneAction : public QorActionImpl<IXPruneAction>
{
    QOR_DECLARE_CLASS_KIND(XPruneAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XPruneAction)
        QOR_INTERFACE_ENTRY(IXPruneAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XPruneAction* Create();

    // 0 after a pruning, a method's failure unchanged.
    HRESULT Apply(XContainer* pRoot) override;
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT AttachObject(IXUnknown* pObject) override;
    IXUnknown* GetAttachedObject() override { return m_pAttached.Get(); }
    HRESULT SetKeep(int32_t nKeep) override;
    uint8_t GetKeep() override { return m_uKeep; }

    uint8_t m_uKeep = 0;
    XContainer* m_pCurrentGroup = nullptr;

private:
    QorPtr<IXUnknown> m_pAttached;
};
