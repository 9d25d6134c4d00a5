// Resolving programs through references, and putting render-state
// attributes into programmable shader instances.
#include "xctr/XMFImpl.h"
#include "xs/XS_PsShaders.h"

XPsProg* QorResolvePsProg(XPsProg* pPsProg, QorClass* pClass)
{
    if (!QOR_CHECK(pPsProg != nullptr, "pPsProg"))
        return nullptr;
    // References may chain; a chain that loops ends after as many steps as
    // there are live references.
    uint32_t nSteps = XPsProgReference::c_class.GetInstanceCount() + 1;
    for (XPsProg* pProg = pPsProg; nSteps-- > 0;)
    {
        if (pClass && pProg->GetClass()->IsKindOf(pClass))
            return pProg;
        XPsProgReference* pRef = QorDynamicCast<XPsProgReference>(pProg);
        if (!pRef)
            return nullptr;
        pProg = pRef->GetProg();
        if (!QOR_CHECK(pProg != nullptr, "!\"Look this up in the library!\""))
            return nullptr;
    }
    return nullptr;
}

bool QorSetAttribute(XPsShaderInstance* pInstance, XAttribute* pAttribute)
{
    if (!QOR_CHECK(pInstance != nullptr, "pCtr != 0") || !QOR_CHECK(pAttribute != nullptr, "pAttribute"))
        return false;
    return QorMFReplaceOrAppendByClass(pInstance, &XPsShaderInstance::m_ShaderAttributes, pAttribute);
}
