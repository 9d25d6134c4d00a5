// Custom descriptors and instances.
#include "xrm/XCustomResource.h"

#include "xbase/QorObjectHelpers.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Clone.h"
#include "xs/XS_Shaders.h"

QOR_DEFINE_CONTAINER(XRM_XCUSTOMDESCRIPTOR, &g_XrmUnit)

XResourcePool<XCustomInstance> XCustomDescriptor::c_Pool;
// Raised as the last step of a successful Initialise and lowered in OnFinalRelease.
uint32_t XCustomInstance::c_uInitialised = 0;

XCustomDescriptor::XCustomDescriptor() = default;

XCustomDescriptor::~XCustomDescriptor()
{
    SetGraph(nullptr);
}

HRESULT XCustomDescriptor::Write(IXObjectOutputStream* pStream)
{
    // Reset before the base class writes the fields, so the archive holds -1 whatever the member
    // was; Read discards the stored value in turn.
    m_nSceneIndex = -1;
    return XBaseResourceDescriptor::Write(pStream);
}

HRESULT XCustomDescriptor::Read(IXObjectInputStream* pStream)
{
    const HRESULT hr = XBaseResourceDescriptor::Read(pStream);
    m_nSceneIndex = -1;
    return hr;
}

void XCustomDescriptor::SetGraph(XNode* pGraph)
{
    QorSetInterface(m_pGraph, pGraph);
}

HRESULT XCustomDescriptor::LoadFrom(IXBaseResourceDescriptor* pOriginal)
{
    if (!QOR_CHECK(pOriginal && GetStaticType() == pOriginal->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return E_FAIL;
    const XCustomDescriptor* pSource = static_cast<XCustomDescriptor*>(pOriginal);
    // Copied before Load, which overwrites a callback only when this descriptor's own index is not
    // -1. With index -1 the replaced descriptor's function therefore stays in force. The graph is
    // not taken over.
    m_pfnInit = pSource->m_pfnInit;
    m_pfnInitInstance = pSource->m_pfnInitInstance;
    m_nCustomData = pSource->m_nCustomData;
    return Load();
}

HRESULT XCustomDescriptor::Load()
{
    QOR_CHECK(!IsLoaded(), "!IsLoaded()");
    IXGraphicalResourceManager* pManager = GrmGetManager();
    // The data names each callback by index; the entry's function of the
    // kind called here, or none.
    auto resolve = [pManager](int32_t nIndex) {
        XGrmFunction function;
        // An index such as -2 passes the callers' test against -1 but is not looked up here, so
        // the callback becomes that of a default XGrmFunction. The custom data below keeps its old
        // value in that case.
        if (nIndex >= 0 && pManager)
            pManager->GetCallbackFunction(static_cast<uint32_t>(nIndex), &function);
        return function;
    };
    if (m_nInitCallbackIndex != -1)
        m_pfnInit = resolve(m_nInitCallbackIndex).pfnCustomInit;
    if (m_nInitInstCallbackIndex != -1)
        m_pfnInitInstance = resolve(m_nInitInstCallbackIndex).pfnCustomInstance;
    if (m_nCustomDataIndex != -1 && pManager && m_nCustomDataIndex >= 0)
        pManager->GetCustomData(static_cast<uint32_t>(m_nCustomDataIndex), &m_nCustomData);
    SetLoaded(true);
    return S_OK;
}

HRESULT XCustomDescriptor::PostLoad()
{
    if (!QOR_CHECK(IsLoaded(), "false"))
        return E_FAIL;
    // Runs after Load has set the callback and marked the descriptor loaded; what the callback
    // returns is not used.
    if (m_pfnInit)
        m_pfnInit(this);
    return S_OK;
}

HRESULT XCustomDescriptor::Unload()
{
    QOR_CHECK(IsLoaded(), "IsLoaded()");
    // Only the graph is dropped; the callbacks and custom data stay set. Instances sharing the
    // graph still hold it through their own root.
    SetGraph(nullptr);
    SetLoaded(false);
    return S_OK;
}

HRESULT XCustomDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    const HRESULT hr = GrmCreateFromPool(c_Pool, this, ppInstance, pszLayers, bRealTime);
    if (XFAILED(hr) || !m_pfnInitInstance)
        return hr;
    // The hook runs only after the instance has been created and initialised, so its root and
    // content are in place. Its result becomes the result of the whole call.
    return m_pfnInitInstance(static_cast<XCustomInstance*>(*ppInstance));
}

HRESULT XCustomDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    return GrmReleaseToPool(c_Pool, this, pInstance);
}

int32_t XCustomDescriptor::FindFirstInstance()
{
    return c_Pool.FindUsed(0, this);
}

IXResourceInstance* XCustomDescriptor::NextInstance(int32_t* pnPosition)
{
    return c_Pool.Next(pnPosition, this);
}

XCustomInstance::~XCustomInstance()
{
    QOR_CHECK(!IsUsed(), "m_uRefs == 0");
}

HRESULT XCustomInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    // Never fails: a layer name the script does not know is skipped.
    XGraphBasedInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    if (!CheckDescriptorKind(pDescriptor, kRDT_Custom, "pDescriptor->GetType() == kRDT_Custom"))
        return E_FAIL;
    SetDescriptorRef(pDescriptor);
    XCustomDescriptor* pCustom = static_cast<XCustomDescriptor*>(pDescriptor);
    XNode* pContent = pCustom->GetGraph();
    m_bCloned = false;
    // With the flag set each instance gets its own copy of the graph; without it all instances
    // hang the same nodes under their own roots. Either way a non-null pContent carries one
    // reference owned by this method from here on.
    if (pContent && (pCustom->GetFlags() & XCustomDescriptor::kFlagCloneGraph))
    {
        XCloneAction* pClone = XCloneAction::Create();
        if (!pClone)
            return E_FAIL;
        pClone->SetCloneMode(kCloneDeep);
        // Shaders are left out of the deep copy, so the clone uses the same shader objects as the
        // source graph.
        pClone->AddSharedClass(&XShader::c_class);
        pClone->Apply(pContent);
        pContent = QorCast<XNode>(pClone->GetResult());
        // Taken before the clone action is released, so the result outlives the action.
        if (pContent)
            pContent->AddRef();
        pClone->Release();
        m_bCloned = true;
    }
    else if (pContent)
        pContent->AddRef();
    if (!CreateRoot(GrmInstanceName(pDescriptor)))
    {
        // Gives back the reference taken above, since no root exists to take the content over.
        if (pContent)
            pContent->Release();
        return E_FAIL;
    }
    ApplyPlacementToRoot();
    if (pContent)
    {
        m_pRoot->AddChild(pContent);
        // The root now holds its own reference to the content, so the local one is dropped.
        pContent->Release();
    }
    // The layer list ends at the first -1 or when the array is full: 2, 5, -1 joins layers 2 and
    // 5.
    for (uint32_t i = 0; i < kMaxInstanceLayers && m_aLayers[i] != -1; ++i)
        AddToLayer(m_aLayers[i]);
    m_uFlags |= kFlagVisible;
    ++c_uInitialised;
    m_pParent = nullptr;
    return S_OK;
}

HRESULT XCustomInstance::OnFinalRelease()
{
    const HRESULT hr = XGraphBasedInstance::OnFinalRelease();
    // The descriptor pointer is still needed here to reach the pool, so it is cleared only
    // afterwards. The result returned is that of the base class release.
    if (m_pDescriptor)
        m_pDescriptor->ReleaseInstance(this);
    ClearDescriptor();
    --c_uInitialised;
    return hr;
}

XNode* XCustomInstance::GetContent()
{
    if (!m_pRoot || m_pRoot->GetChildCount() == 0)
        return nullptr;
    // The root is expected to carry a single child; with more, the check reports it and the first
    // is returned.
    QOR_CHECK(m_pRoot->GetChildCount() == 1, "uNumChildren == 1");
    return m_pRoot->GetChild(0);
}

HRESULT XCustomInstance::SetContent(XNode* pNode)
{
    if (!m_pRoot)
        return E_FAIL;
    // Empties the root but keeps the root itself, so the new content hangs under the same node. A
    // null pNode leaves the instance without content.
    QorMFRemoveRefs(m_pRoot, &XInteriorNode::m_Children, 0, m_pRoot->GetChildCount());
    if (pNode)
        m_pRoot->AddChild(pNode);
    return S_OK;
}
