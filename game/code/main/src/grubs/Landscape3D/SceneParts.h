// Small steps every piece of the game that builds its own scene objects
// takes: letting go of a held object, a render state or uniform on a shader
// instance, a named uniform, a program reference found by name. The
// landscape, its fluid and smoke, and the world's water, fades and
// anti-aliasing all build their drawing this way.
#pragma once

#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/GRM_Defines.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace SceneParts
{

// Releases a held object and forgets it.
template <class T>
void Drop(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Makes a render state of class T, lets fn fill it in and sets it on the
// shader instance.
template <class T, class Fn>
void AddState(XPsShaderInstance* pShader, Fn fn)
{
    if (!pShader)
        return;
    if (T* p = QorCreateHeld<T>())
    {
        fn(p);
        QorSetAttribute(pShader, p);
        p->Release();
    }
}

// Binds the uniform to the shader through a uniform instance.
inline void BindUniform(XPsShaderInstance* pShader, XUniform* pUniform)
{
    if (!pShader || !pUniform)
        return;
    if (XUniformInstance* pInstance = QorCreateHeld<XUniformInstance>())
    {
        pInstance->SetContents(pUniform);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
        pInstance->Release();
    }
}

template <class T>
T* NewUniform(const char* pszName)
{
    T* p = QorCreateHeld<T>();
    if (p)
        p->m_strName = pszName;
    return p;
}

// A program reference by name, bound to the program when the resource
// manager has it (without one, as in tools, only the name is kept).
inline XPsProgReference* NewProgram(const char* pszName, PsProgTypeEnum eType)
{
    XPsProgReference* pRef = QorCreateHeld<XPsProgReference>();
    if (!pRef)
        return nullptr;
    pRef->m_strName = pszName;
    pRef->m_eType = eType;
    if (IXGraphicalResourceManager* pManager = GrmGetManager())
        if (XPsProg* pProg = QorDynamicCast<XPsProg>(pManager->FindShaderProgram(pszName)))
            pRef->SetProg(pProg);
    return pRef;
}

} // namespace SceneParts
