// The externalise action: texture images swapped for external references,
// resolved targets dropped.
#include "aux/XExternalizeAction.h"

#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Image.h"
#include "xs/XS_Main.h"
#include "xs/XS_References.h"
#include "xs/XS_Shaders.h"

// Walks a graph and swaps the textures of the texture maps it meets for new XExternalReference
// objects, each carrying the texture's name and holding the texture as its target. The walk goes
// through the bindings in c_XExternalizeActionMethods, whose methods read the option bits stored
// on the action. Options must be set before the walk; by default textures are swapped and targets
// stay.
QOR_IMPLEMENT_ACTION(XExternalizeAction, XAction, &CLSID_XExternalizeAction, &g_XSAuxUnit)

XExternalizeAction* XExternalizeAction::Create()
{
    return QorCreateHeld<XExternalizeAction>();
}

HRESULT XExternalizeAction::AttachObject(IXUnknown* pObject)
{
    m_pAttached = pObject;
    return S_OK;
}

HRESULT XExternalizeAction::SetExternalizeOptions(uint32_t uOptions)
{
    // The new bits replace the old ones, so kExternalizeClearTargets alone turns the swapping off.
    m_uOptions = uOptions;
    return S_OK;
}

namespace
{
uint32_t Options(XActionBase* pAction)
{
    return static_cast<XExternalizeAction*>(pAction)->m_uOptions;
}

HRESULT ExternalReferenceMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (Options(pAction) & kExternalizeClearTargets)
        static_cast<XExternalReference*>(pCtr)->m_pResolvedTarget.Set(nullptr);
    return S_OK;
}

HRESULT TextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    // The visit that creates a reference does not walk into it, so with both options set its
    // target survives that visit; a reference found already in place is walked and loses its
    // target.
    XTextureMap* pMap = static_cast<XTextureMap*>(pCtr);
    XContainer* pTexture = pMap->m_pTexture.Get();
    if (!pTexture)
        return S_OK;
    // A map that already names its image externally keeps that reference.
    if (!(Options(pAction) & kExternalizeTextures) || QorDynamicCast<XExternalReference>(pTexture))
        return QorApplyAction(pAction, pTexture);
    XExternalReference* pReference =
        QorDynamicCast<XExternalReference>(QorCreateContainer(&XExternalReference::c_class));
    if (!pReference)
        return S_OK;
    pReference->AddRef();
    // The reference takes the texture before the map lets go of it, since the map's hold may be
    // the last one.
    pReference->m_pResolvedTarget.Set(pTexture);
    XImage* pImage = QorDynamicCast<XImage>(pTexture);
    pReference->m_strResourceName = pImage ? pImage->m_strName : pTexture->GetName();
    pMap->m_pTexture.Set(pReference);
    pReference->Release();
    return S_OK;
}

const XMethodBinding c_XExternalizeActionMethods[] = {
    {&XExternalReference::c_clsid, &ExternalReferenceMethod, 1, 0},
    {&XCore::c_clsid, &QorCoreMethod, 1, 0},
    {&XTextureMap::c_clsid, &TextureMapMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XExternalizeAction, &CLSID_XExternalizeAction, c_XExternalizeActionMethods)
