#include "xs/XS_Callback.h"

#include <utility>

#include "xbase/QorClass.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XContainer.h"
#include "xs/XS_Actions.h"

namespace
{
// The callback actions applying now, innermost last: a callback may apply
// another one. Main thread only, as every scene walk.
std::vector<std::pair<XActionBase*, const void*>> g_Applying;
} // namespace

XCallbackAction::XCallbackAction()
{
    // A new action with its first reference, the one kept.
    void* pv = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(CLSID_XAction, IID_IXAction, &pv)) || !pv)
        return;
    IXAction* pAction = static_cast<IXAction*>(pv);
    m_pAction = QorDynamicCast<XAction>(pAction);
    if (!m_pAction)
        pAction->Release();
}

XCallbackAction::~XCallbackAction()
{
    if (m_pAction)
        m_pAction->Release();
}

HRESULT XCallbackAction::AddCallback(QorClass* pClass, Callback pfnCallback, uintptr_t uUser)
{
    if (!m_pAction || !pClass || !pfnCallback)
        return E_POINTER;
    for (Entry& rEntry : m_Entries)
        if (rEntry.m_pClass == pClass)
        {
            rEntry = {pClass, pfnCallback, uUser};
            return S_OK;
        }
    // Mode 0: the binding reaches the classes derived from this one too.
    HRESULT hr = m_pAction->GetDispatchTable()->AddMethod(pClass, &Visit, 0);
    if (XSUCCEEDED(hr))
        m_Entries.push_back({pClass, pfnCallback, uUser});
    return hr;
}

HRESULT XCallbackAction::Apply(XContainer* pScene)
{
    if (!m_pAction || !pScene)
        return E_POINTER;
    g_Applying.emplace_back(static_cast<XActionBase*>(m_pAction), this);
    HRESULT hr = m_pAction->Apply(pScene);
    g_Applying.pop_back();
    return hr;
}

HRESULT XCallbackAction::Visit(XActionBase* pAction, XContainer* pContainer)
{
    const XCallbackAction* pSelf = nullptr;
    for (size_t i = g_Applying.size(); i-- > 0 && !pSelf;)
        if (g_Applying[i].first == pAction)
            pSelf = static_cast<const XCallbackAction*>(g_Applying[i].second);
    if (!pSelf)
        return QorStandardMethod(pAction, pContainer);
    // The nearest class with a callback: the table sent this container here
    // because its class or a base has one.
    for (const QorClass* pClass = pContainer->GetClass(); pClass; pClass = pClass->GetParent())
        for (const Entry& rEntry : pSelf->m_Entries)
            if (rEntry.m_pClass == pClass)
            {
                HRESULT hr = rEntry.m_pfnCallback(pContainer, rEntry.m_uUser);
                return XFAILED(hr) ? hr : QorStandardMethod(pAction, pContainer);
            }
    return QorStandardMethod(pAction, pContainer);
}
