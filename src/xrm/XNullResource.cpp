// Null descriptors and instances.
#include "xrm/XNullResource.h"

#include "xctr/XContainerDeclImpl.h"
#include "xrender/SceneScript.h"

QOR_DEFINE_CONTAINER(XRM_XNULLDESCRIPTOR, &g_XrmUnit)

XResourcePool<XNullInstance> XNullDescriptor::c_Pool;
uint32_t XNullDescriptor::c_uLive = 0;
uint32_t XNullInstance::c_uInitialised = 0;

XNullDescriptor::XNullDescriptor()
{
    ++c_uLive;
}

XNullDescriptor::~XNullDescriptor()
{
    --c_uLive;
}

// A null resource has no content, so nothing is copied from pOriginal; its kind is checked and the
// loaded flag set.
HRESULT XNullDescriptor::LoadFrom(IXBaseResourceDescriptor* pOriginal)
{
    QOR_CHECK(pOriginal && GetStaticType() == pOriginal->GetType(),
              "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()");
    SetLoaded(true);
    return S_OK;
}

HRESULT XNullDescriptor::Load()
{
    SetLoaded(true);
    return S_OK;
}

// Does no work of its own, but fails unless Load or LoadFrom has set the loaded flag before.
HRESULT XNullDescriptor::PostLoad()
{
    return QOR_CHECK(IsLoaded(), "false") ? S_OK : E_FAIL;
}

HRESULT XNullDescriptor::Unload()
{
    SetLoaded(false);
    return S_OK;
}

HRESULT XNullDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    return GrmCreateFromPool(c_Pool, this, ppInstance, pszLayers, bRealTime);
}

HRESULT XNullDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    return GrmReleaseToPool(c_Pool, this, pInstance);
}

// c_Pool is shared by all null descriptors, so the search is given this descriptor to tell its
// instances from the others.
int32_t XNullDescriptor::FindFirstInstance()
{
    return c_Pool.FindUsed(0, this);
}

IXResourceInstance* XNullDescriptor::NextInstance(int32_t* pnPosition)
{
    return c_Pool.Next(pnPosition, this);
}

XNullInstance::~XNullInstance()
{
    QOR_CHECK(!IsUsed(), "m_uRefs == 0");
}

HRESULT XNullInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    // Never fails: a layer name the script does not know is skipped.
    XGraphBasedInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    if (!CheckDescriptorKind(pDescriptor, kRDT_Null, "pDescriptor->GetType() == kRDT_Null"))
        return E_FAIL;
    if (!CreateRoot(GrmInstanceName(pDescriptor)))
        return E_FAIL;
    ResetPlacement();
    SetDescriptorRef(pDescriptor);
    // A null instance takes one layer: the whole text names it. A name the
    // script does not know leaves the instance in no layer.
    IXGraphicalResourceManager* pManager = GrmGetManager();
    SceneScript* pScript = pManager ? pManager->GetSceneScript() : nullptr;
    if (SceneLayer* pLayer = pScript ? pScript->FindLayer(pszLayers ? pszLayers : "") : nullptr)
    {
        pLayer->GetNode()->AddChild(m_pRoot);
        pLayer->GetNode()->SetChanged();
    }
    else
        ClearLayers(); // joined no layer: the final release leaves every layer alone
    m_uFlags |= kFlagVisible;
    // Counted after the steps that can fail, so an instance whose set-up failed is not included.
    ++c_uInitialised;
    // A pooled instance may have been used before, so these are set on each initialisation and not
    // left to a constructor.
    m_pParent = nullptr;
    m_bTransformApplied = true;
    m_bListed = false;
    return S_OK;
}

// The order matters. The update list is left first so that the manager does not go on updating a
// released instance, and ClearDescriptor comes after ReleaseInstance because that call goes
// through m_pDescriptor. Members are still used after ReleaseInstance, so going back to the pool
// must leave the object's memory in place.
HRESULT XNullInstance::OnFinalRelease()
{
    if (m_bListed)
    {
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            pManager->RemoveFromUpdateList(this);
        m_bListed = false;
    }
    const HRESULT hr = XGraphBasedInstance::OnFinalRelease();
    if (m_pDescriptor)
        m_pDescriptor->ReleaseInstance(this);
    ClearDescriptor();
    --c_uInitialised;
    return hr;
}

// Marks the placement as not applied and also drops the root transform's own changed mark; without
// a root transform only the flag is cleared.
void XNullInstance::ClearTransformFlags()
{
    m_bTransformApplied = false;
    if (XTransform* pTransform = GetRootTransform())
        pTransform->ClearChanged();
}
