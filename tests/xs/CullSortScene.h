// Small scenes for the cull-sort and draw tests: groups, shapes placed at a
// distance, a cull-sort action and a camera made through the registry.
#pragma once

#include "XsTestSupport.h"
#include "qorhelp/IXCamera.h"
#include "xbase/Rezur.h"
#include "xs/XS_Core.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Shaders.h"

// Made by class id through the registry, as the render manager makes it.
inline XCullSortAction* NewCullSort()
{
    IXCullSortAction* p = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction, reinterpret_cast<void**>(&p));
    return static_cast<XCullSortAction*>(p);
}

inline IXCamera* NewViewCamera()
{
    IXCamera* p = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&p));
    XMatrix4f identity = c_IdentityMatrix4f;
    if (p)
    {
        // The first read builds the view from the position; a set view then
        // stays until the position moves.
        p->GetViewMatrix();
        p->SetViewMatrix(identity);
    }
    return p;
}

// Adds the child to the parent and drops the caller's reference.
template <class T>
inline T* Adopt(XInteriorNode* pParent, T* pChild)
{
    pParent->AddChild(pChild);
    pChild->Release();
    return pChild;
}

inline XGroup* NewGroup(XInteriorNode* pParent, XCore* pCore = nullptr)
{
    XGroup* pGroup = Adopt(pParent, XsNew<XGroup>());
    if (pCore)
    {
        pGroup->SetCore(pCore);
        pCore->Release();
    }
    return pGroup;
}

// A shape with its bound centre at distance z in front of the camera; a
// blended shape files into the transparent class.
inline XShape* NewShape(XInteriorNode* pParent, const char* pszName, float z = -1.0f, XShader* pShader = nullptr,
                 bool bBlended = false)
{
    XShape* pShape = Adopt(pParent, XsNew<XShape>());
    pShape->m_strName = pszName;
    pShape->m_Bounds = {0.0f, 0.0f, z, 1.0f};
    pShape->m_uFlags = bBlended ? (kGeomClassTransparent << 1) : 0;
    if (pShader)
        pShape->m_pShader.Set(pShader);
    return pShape;
}

