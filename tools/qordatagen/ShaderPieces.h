// The pieces the generator's programmable shaders are made of: a named
// uniform of a kind, a reference to a program of the shader library, and a
// render state set on an instance.
#pragma once

#include "xbase/QorObjectHelpers.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace DataGen
{
// A uniform instance holding a new uniform of the kind T named so.
template <class T>
XUniformInstance* NewUniformOf(const char* pszName)
{
    T* pUniform = QorCreateInstance<T>();
    pUniform->m_strName = pszName;
    XUniformInstance* pInstance = QorCreateInstance<XUniformInstance>();
    pInstance->SetContents(pUniform);
    return pInstance;
}

// A reference to the library's program of that name.
inline XPsProgReference* NewProgramRef(const char* pszName, PsProgTypeEnum eType)
{
    XPsProgReference* pRef = QorCreateInstance<XPsProgReference>();
    pRef->m_strName = pszName;
    pRef->m_eType = eType;
    return pRef;
}

// A render state of the kind T, filled by fn, set on the shader.
template <class T, class Fn>
void SetShaderState(XPsShaderInstance* pShader, Fn fn)
{
    T* p = QorCreateInstance<T>();
    fn(p);
    QorSetAttribute(pShader, p);
}
} // namespace DataGen
