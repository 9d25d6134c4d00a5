// A plain action (the standard traversal) made for one walk, with methods
// of its own for a few classes. Each method serves the derived classes too.
#pragma once

#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"

class GrmPlainAction
{
public:
    GrmPlainAction() : m_pAction(QorCreateHeld<XAction>()) {}
    ~GrmPlainAction()
    {
        if (m_pAction)
            m_pAction->Release();
    }
    GrmPlainAction(const GrmPlainAction&) = delete;
    GrmPlainAction& operator=(const GrmPlainAction&) = delete;

    void Bind(QorClass* pClass, QorActionMethod_t pfnMethod)
    {
        if (m_pAction)
            m_pAction->GetDispatchTable()->AddMethod(pClass, pfnMethod, 0);
    }
    HRESULT Apply(XContainer* pRoot) { return m_pAction && pRoot ? m_pAction->Apply(pRoot) : E_FAIL; }

private:
    XAction* m_pAction;
};
