// The set-shader-attribute action.
#include "xs/XS_ShaderAttributeAction.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

// Puts the attribute held by the action into the simple shaders and programmable instances that
// the traversal reaches. SetAttribute keeps a counted reference, the bound methods read it through
// AttributeOf, and the destructor releases it.
QOR_IMPLEMENT_ACTION(XSetShaderAttributeAction, XAction, &CLSID_XSetShaderAttributeAction, &g_XSUnit)

XSetShaderAttributeAction::~XSetShaderAttributeAction()
{
    if (m_pAttribute)
        m_pAttribute->Release();
}

XSetShaderAttributeAction* XSetShaderAttributeAction::Create()
{
    return QorCreateHeld<XSetShaderAttributeAction>();
}

HRESULT XSetShaderAttributeAction::SetAttribute(XAttribute* pAttribute)
{
    // The new reference is taken before the old one is released, so setting the attribute already
    // held cannot destroy it in between. Null is accepted and leaves the action holding nothing.
    if (pAttribute)
        pAttribute->AddRef();
    if (m_pAttribute)
        m_pAttribute->Release();
    m_pAttribute = pAttribute;
    return S_OK;
}

namespace
{
XAttribute* AttributeOf(XActionBase* pAction)
{
    return static_cast<XSetShaderAttributeAction*>(pAction)->GetAttribute();
}

HRESULT SetInSimpleShader(XActionBase* pAction, XContainer* pCtr)
{
    // With no attribute set the shader is left unchanged, and S_OK still lets the traversal go on.
    if (XAttribute* pAttribute = AttributeOf(pAction))
        QorMFReplaceOrAppendByClass(static_cast<XSimpleShader*>(pCtr), &XSimpleShader::m_Attributes, pAttribute);
    return S_OK;
}

HRESULT SetInPsShaderInstance(XActionBase* pAction, XContainer* pCtr)
{
    if (XAttribute* pAttribute = AttributeOf(pAction))
        QorSetAttribute(static_cast<XPsShaderInstance*>(pCtr), pAttribute);
    return S_OK;
}

// Each method casts without a check to the class named in its row, so the two must be changed
// together.
const XMethodBinding c_XSetShaderAttributeActionMethods[] = {
    {&XSimpleShader::c_clsid, &SetInSimpleShader, 1, 0},
    {&XPsShaderInstance::c_clsid, &SetInPsShaderInstance, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XSetShaderAttributeAction, &CLSID_XSetShaderAttributeAction, c_XSetShaderAttributeActionMethods)
