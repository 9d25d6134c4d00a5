// The part the auxiliary graph-filter actions share: the object a graph
// filter may attach to an action (held with one reference, never consulted
// by the action itself) and the standard method of a container class, which
// an action's own method calls when it only adds to the standard walk.
#pragma once

#include "xbase/QorPtr.h"
#include "xctr/XAction.h"
#include "xctr/XContainer.h"
#include "xs/XS_GraphFilter.h"

template <class Interface>
class XAuxFilterActionImpl : public QorActionImpl<Interface>
{
public:
    HRESULT AttachObject(IXUnknown* pObject) override
    {
        m_pAttached = pObject;
        return S_OK;
    }
    IXUnknown* GetAttachedObject() override { return m_pAttached.Get(); }

private:
    QorPtr<IXUnknown> m_pAttached;
};

// The method the root action binds to the container's class.
inline HRESULT QorStandardMethod(XActionBase* pAction, XContainer* pContainer)
{
    uint32_t n = 0;
    QorActionMethod_t* pMethods = XAction::c_class.GetClassTable()->GetMethods(&n);
    const uint32_t nId = pContainer->GetClass()->GetContainerId();
    return nId < n ? pMethods[nId](pAction, pContainer) : S_OK;
}
