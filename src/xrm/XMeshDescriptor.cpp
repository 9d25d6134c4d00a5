// Mesh descriptors and the mesh instance pool.
#include "xrm/XMeshDescriptor.h"

#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xctr/XAction.h"
#include "xctr/XContainerDeclImpl.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/GrmPlainAction.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"

// Holds a mesh as a graph set plus typed pointers picked out of it: the scene root, animation info
// and paper clips. Content arrives through Read, or through a graph set given beforehand and then
// LoadFrom. Load resolves the init callback, and PostLoad runs it, adds the shadow inputs and
// picks the paper clips again. The animation queries answer from the paper clip library when there
// is one and otherwise from the clip library in the graph set. Instances come from one file-wide
// pool that all mesh descriptors share.
QOR_DEFINE_CONTAINER(XRM_XMESHDESCRIPTOR, &g_XrmUnit)

namespace
{
// Shared by every mesh descriptor, so capacity and free counts are totals for all meshes. Calls
// that concern a single mesh pass the descriptor along to pick out its own instances.
XResourcePool<XMeshInstance> c_Pool;

// The shadow set-up: the shader instance whose parameters are being
// visited.
XSlShaderInstance* g_pShadowShader = nullptr;

// Appends a fresh matrix attribute to each geometry set visited. It doesn't look for an existing
// shadowMapMatrix, so the pass is meant to run once over a given graph.
HRESULT ShadowGeoSetMethod(XActionBase*, XContainer* pCtr)
{
    XSlGeoSet* pGeo = static_cast<XSlGeoSet*>(pCtr);
    XNamedAttribute* pAttribute = QorCreateHeld<XNamedAttribute>();
    XDataMatrix4f* pMatrix = QorCreateHeld<XDataMatrix4f>();
    if (pAttribute && pMatrix)
    {
        pAttribute->m_strName = "shadowMapMatrix";
        pAttribute->m_pData.Set(pMatrix);
        QorMFAppendRef(pGeo, &XSlGeoSet::m_Attributes, pAttribute);
    }
    // The attribute and the geometry set hold their own references by now, so the creation
    // references are dropped. Both releases sit outside the block above so that one object is
    // still freed when creating the other failed.
    if (pMatrix)
        pMatrix->Release();
    if (pAttribute)
        pAttribute->Release();
    return S_OK;
}

HRESULT ShadowShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSlShaderInstance* pShader = static_cast<XSlShaderInstance*>(pCtr);
    // Bound methods receive only the action and the visited container, so the enclosing shader
    // reaches ShadowParameterMethod through this variable. That makes the pass non-reentrant and
    // tied to one thread at a time.
    g_pShadowShader = pShader;
    // The parameter list is read afresh each step: a parameter's method may
    // append to the shader's texture list, never to this list.
    HRESULT hr = S_OK;
    for (uint32_t i = 0; i < pShader->m_Attributes.GetCount() && XSUCCEEDED(hr); ++i)
        hr = QorApplyAction(pAction, pShader->m_Attributes.Elements<XContainer*>()[i]);
    // Reached after a failed parameter too, since the loop ends on its condition instead of
    // returning. Without the reset, a named attribute met later outside a shader would add its
    // texture stage to this one.
    g_pShadowShader = nullptr;
    return hr;
}

HRESULT ShadowParameterMethod(XActionBase*, XContainer* pCtr)
{
    XNamedAttribute* pParameter = static_cast<XNamedAttribute*>(pCtr);
    // Named attributes also occur outside shaders, where no shader is current; those and all other
    // parameter names pass through untouched.
    if (!g_pShadowShader || !(pParameter->m_strName == "xPixelOffset"))
        return S_OK;
    XDataFloat* pValue = QorCreateHeld<XDataFloat>();
    XSlShadowMap* pShadowMap = QorCreateHeld<XSlShadowMap>();
    // Both objects must exist before anything is changed, so a shader never gets the zeroed offset
    // without the shadow map stage, or the reverse.
    if (pValue && pShadowMap)
    {
        pValue->m_fValue = 0.0f;
        pParameter->m_pData.Set(pValue);
        pShadowMap->m_strSlName = "shadowMap";
        QorMFAppendRef(g_pShadowShader, &XSlShaderInstance::m_TextureStages, pShadowMap);
        // The texture stage list was altered directly, so the shader has to be told.
        g_pShadowShader->SetChanged();
    }
    if (pShadowMap)
        pShadowMap->Release();
    if (pValue)
        pValue->Release();
    return S_OK;
}
} // namespace

uint32_t XMeshDescriptor::c_uLive = 0;

XMeshDescriptor::XMeshDescriptor()
{
    ++c_uLive;
}

XMeshDescriptor::~XMeshDescriptor()
{
    ReleaseContent();
    QorSetInterface<IXGraphSet>(m_pGraphSet, nullptr);
    --c_uLive;
}

// Drops the pointers picked out of the graph set but not the set itself; each caller releases that
// right afterwards.
void XMeshDescriptor::ReleaseContent()
{
    QorSetInterface<XNode>(m_pGraphRootNode, nullptr);
    QorSetInterface<XAnimInfo>(m_pAnimInfo, nullptr);
    QorSetInterface<XExpandedAnimInfo>(m_pExpandedAnimInfo, nullptr);
    QorSetInterface<XPaperClipLibrary>(m_pPaperClipLibrary, nullptr);
}

void XMeshDescriptor::ClearReferences()
{
    XBaseResourceDescriptor::ClearReferences();
    ReleaseContent();
    QorSetInterface<IXGraphSet>(m_pGraphSet, nullptr);
}

// Reports the same counted fields that ClearReferences drops. A new reference field has to be
// added to both.
void XMeshDescriptor::VisitReferences(QorReferenceVisit pfnVisit, void* pContext)
{
    XBaseResourceDescriptor::VisitReferences(pfnVisit, pContext);
    IXUnknown* const apHeld[] = {m_pGraphSet, m_pGraphRootNode, m_pAnimInfo, m_pExpandedAnimInfo, m_pPaperClipLibrary};
    for (IXUnknown* p : apHeld)
        if (p)
            pfnVisit(p, false, pContext);
}

void XMeshDescriptor::SetGraphSet(IXGraphSet* pGraphSet)
{
    QorSetInterface(m_pGraphSet, pGraphSet);
}

// Returns null for a missing set, a missing graph or a failed lookup. The result stays valid only
// while the graph set keeps that graph, so callers that store it take their own reference.
IXSerializable* XMeshDescriptor::FirstGraphOfType(const GUID& type) const
{
    if (!m_pGraphSet)
        return nullptr;
    IXSerializable* pGraph = nullptr;
    if (XFAILED(m_pGraphSet->GetGraphOfType(type, 0, &pGraph)) || !pGraph)
        return nullptr;
    // The graph set keeps its own reference: hand out a borrowed pointer.
    pGraph->Release();
    return pGraph;
}

// Field order here must match Read. The paper clip library isn't written as a field of its own,
// because Read finds it again in the graph set.
HRESULT XMeshDescriptor::Write(IXObjectOutputStream* pStream)
{
    if (!QOR_CHECK(pStream != nullptr, "pStream"))
        return E_POINTER;
    // A mesh whose paper clips are generated keeps only those.
    if (m_pGraphSet && m_pPaperClipLibrary && m_pPaperClipLibrary->m_eStatus == kPaperLib_Complete &&
        FirstGraphOfType(GUID_MeshClipLibrary))
    {
        // This changes the live descriptor, not just the archive: the clip library leaves the
        // graph set, and the root node and plain animation info are dropped, so the saves below
        // write null for them. Expanded animation info is kept.
        m_pGraphSet->RemoveGraphOfType(GUID_MeshClipLibrary, 0);
        QorSetInterface<XNode>(m_pGraphRootNode, nullptr);
        QorSetInterface<XAnimInfo>(m_pAnimInfo, nullptr);
    }
    HRESULT hr = XBaseResourceDescriptor::Write(pStream);
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pGraphSet, "GraphSet");
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint16(m_uFlags, "Flags", false);
    // The scene index is always written as -1; the slot stays so that the fields after it line up
    // with Read.
    if (XSUCCEEDED(hr))
        hr = pStream->WriteInt8(-1, "SceneIndex", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteInt32(m_nInitCallbackNameIndex, "InitCallbackNameIndex", false);
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pAnimInfo, "AnimInfo");
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pExpandedAnimInfo, "ExpandedAnimInfo");
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pGraphRootNode, "GraphRootNode");
    return hr;
}

HRESULT XMeshDescriptor::Read(IXObjectInputStream* pStream)
{
    HRESULT hr = XBaseResourceDescriptor::Read(pStream);
    if (XFAILED(hr))
        return hr;
    IXSerializable* pObject = nullptr;
    hr = pStream->ReadObject(&pObject, "GraphSet");
    if (XFAILED(hr))
        return hr;
    IXGraphSet* pGraphSet = nullptr;
    if (pObject)
    {
        // The query yields a second reference, so the stream's one is released at once. An object
        // that is no graph set leaves the pointer null, and the field is then cleared.
        pObject->QueryInterface(IID_IXGraphSet, reinterpret_cast<void**>(&pGraphSet));
        pObject->Release();
    }
    QorSetInterface(m_pGraphSet, pGraphSet);
    if (pGraphSet)
        pGraphSet->Release();
    // Read only to step past the slot; the value is not kept.
    int8_t nSceneIndex = -1;
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint16(&m_uFlags, "Flags");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadInt8(&nSceneIndex, "SceneIndex");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadInt32(&m_nInitCallbackNameIndex, "InitCallbackNameIndex");
    // Each reference is kept only when it is of the expected class.
    auto readRef = [&](auto*& rField, const char* pszName) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(rField)>>;
        // Starts null so that after an earlier failure, when the read is skipped, the field is
        // cleared instead of keeping an old object.
        IXSerializable* p = nullptr;
        if (XSUCCEEDED(hr))
            hr = pStream->ReadObject(&p, pszName);
        T* pTyped = QorCast<T>(p);
        QorSetInterface<T>(rField, pTyped);
        // The field has taken its own reference, so the one from the stream goes. This also frees
        // an object of the wrong class.
        if (p)
            p->Release();
    };
    readRef(m_pAnimInfo, "AnimInfo");
    readRef(m_pExpandedAnimInfo, "ExpandedAnimInfo");
    readRef(m_pGraphRootNode, "GraphRootNode");
    if (XSUCCEEDED(hr))
        SelectPaperClipLibrary();
    return hr;
}

// Fills this descriptor from the graph set it already holds; only the init callback is taken from
// the original, and it is not run here. Without a graph set or a scene graph in it the result is
// E_FAIL.
HRESULT XMeshDescriptor::LoadFrom(IXBaseResourceDescriptor* pOriginal)
{
    // The exact type match is what makes the static_cast below valid.
    if (!QOR_CHECK(pOriginal && GetStaticType() == pOriginal->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return E_FAIL;
    m_pfnInitCallback = static_cast<XMeshDescriptor*>(pOriginal)->m_pfnInitCallback;
    SetLoaded(true);
    SelectAnimInfo();
    XNode* pRoot = QorCast<XNode>(FirstGraphOfType(GUID_MeshSceneGraph));
    QorSetInterface(m_pGraphRootNode, pRoot);
    return QOR_CHECK(pRoot != nullptr, "false") ? S_OK : E_FAIL;
}

// Resolves the callback only; the graphs are already in place from Read. An index of -1 means no
// callback. Another negative index, a missing manager or a failed lookup also leaves it null, and
// the load still succeeds.
HRESULT XMeshDescriptor::Load()
{
    if (!QOR_CHECK(!IsLoaded(), "false"))
        return E_FAIL;
    SetLoaded(true);
    m_pfnInitCallback = nullptr;
    if (m_nInitCallbackNameIndex != -1)
    {
        XGrmFunction function;
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            if (m_nInitCallbackNameIndex >= 0 &&
                XSUCCEEDED(pManager->GetCallbackFunction(static_cast<uint32_t>(m_nInitCallbackNameIndex), &function)))
                m_pfnInitCallback = function.pfnMeshInit;
    }
    return S_OK;
}

// Must follow Load, which sets the loaded flag and the callback. A callback failure is returned at
// the end but doesn't stop the remaining steps.
HRESULT XMeshDescriptor::PostLoad()
{
    if (!QOR_CHECK(IsLoaded(), "false"))
        return E_FAIL;
    HRESULT hr = S_OK;
    if (m_pfnInitCallback)
    {
        const HRESULT hrCallback = m_pfnInitCallback(m_pGraphSet);
        if (XFAILED(hrCallback))
            hr = hrCallback;
    }
    SetupShadows();
    // Picked again because the callback was handed the graph set and may have changed its graphs.
    SelectPaperClipLibrary();
    return hr;
}

HRESULT XMeshDescriptor::Unload()
{
    SetLoaded(false);
    ReleaseContent();
    QorSetInterface<IXGraphSet>(m_pGraphSet, nullptr);
    return S_OK;
}

// Walks the graph from the root node with three bound methods. The shader method passes the action
// on to its own parameters, which is how the parameter method learns which shader it is in.
void XMeshDescriptor::SetupShadows()
{
    if (!m_pGraphRootNode)
        return;
    GrmPlainAction action;
    action.Bind(&XSlGeoSet::c_class, &ShadowGeoSetMethod);
    action.Bind(&XSlShaderInstance::c_class, &ShadowShaderMethod);
    action.Bind(&XNamedAttribute::c_class, &ShadowParameterMethod);
    action.Apply(m_pGraphRootNode);
}

// Leaves at most one kind of animation info set: the expanded one wins, and the plain one is
// looked up only in its absence.
void XMeshDescriptor::SelectAnimInfo()
{
    XExpandedAnimInfo* pExpanded =
        QorCast<XExpandedAnimInfo>(FirstGraphOfType(GUID_MeshExpandedAnimInfo));
    QorSetInterface(m_pExpandedAnimInfo, pExpanded);
    if (pExpanded)
        QorSetInterface<XAnimInfo>(m_pAnimInfo, nullptr);
    else
        QorSetInterface(m_pAnimInfo, QorCast<XAnimInfo>(FirstGraphOfType(GUID_MeshAnimInfo)));
    SelectPaperClipLibrary();
}

void XMeshDescriptor::SelectPaperClipLibrary()
{
    QorSetInterface(m_pPaperClipLibrary,
           QorDynamicCast<XPaperClipLibrary>(FirstGraphOfType(GUID_MeshPaperClipLibrary)));
}

bool XMeshDescriptor::HasAnimatedAlpha() const
{
    if (m_pExpandedAnimInfo)
        return (m_pExpandedAnimInfo->m_uFlags & kAIHasAnimatedAlpha) != 0;
    return m_pAnimInfo && m_pAnimInfo->m_bHasAnimatedAlpha;
}

bool XMeshDescriptor::HasAnimatedColor() const
{
    if (m_pExpandedAnimInfo)
        return (m_pExpandedAnimInfo->m_uFlags & kAIHasAnimatedColor) != 0;
    return m_pAnimInfo && m_pAnimInfo->m_bHasAnimatedColor;
}

// Plain animation info is not consulted for placement, so a mesh that has only that reports false.
bool XMeshDescriptor::HasAnimatedPlacement() const
{
    return m_pExpandedAnimInfo && (m_pExpandedAnimInfo->m_uFlags & kAIHasAnimatedPlacement) != 0;
}

// Placement lives only in the expanded flags, so the first call converts the mesh to expanded
// info, even when bOn is false.
void XMeshDescriptor::SetAnimatedPlacement(bool bOn)
{
    if (!m_pExpandedAnimInfo)
    {
        XExpandedAnimInfo* pInfo = QorCreateHeld<XExpandedAnimInfo>();
        if (!pInfo)
            return;
        // The creation reference passes straight to the field, so there is no Release here.
        m_pExpandedAnimInfo = pInfo;
    }
    uint32_t& rFlags = m_pExpandedAnimInfo->m_uFlags;
    auto setBit = [&rFlags](uint32_t uBit, bool bSet) { rFlags = bSet ? (rFlags | uBit) : (rFlags & ~uBit); };
    if (m_pAnimInfo)
    {
        // The plain flags must be carried over before that info is dropped, because the alpha and
        // colour queries read only the expanded flags once they exist. A mesh with animated alpha,
        // no animated colour and bOn true ends with the alpha and placement bits set and the
        // colour bit clear.
        setBit(kAIHasAnimatedAlpha, m_pAnimInfo->m_bHasAnimatedAlpha);
        setBit(kAIHasAnimatedColor, m_pAnimInfo->m_bHasAnimatedColor);
        QorSetInterface<XAnimInfo>(m_pAnimInfo, nullptr);
    }
    setBit(kAIHasAnimatedPlacement, bOn);
}

XAnimClipLibrary* XMeshDescriptor::GetClipLibrary() const
{
    if (!QOR_CHECK(m_pGraphSet != nullptr, "m_pGraphSet"))
        return nullptr;
    IXSerializable* pGraph = FirstGraphOfType(GUID_MeshClipLibrary);
    IXAnimClipLibrary* pLibrary = nullptr;
    if (!pGraph || XFAILED(pGraph->QueryInterface(IID_IXAnimClipLibrary, reinterpret_cast<void**>(&pLibrary))))
        return nullptr;
    // The query's reference is given back, so the caller gets a borrowed pointer that the graph
    // set keeps alive.
    pLibrary->Release();
    return static_cast<XAnimClipLibrary*>(pLibrary);
}

uint32_t XMeshDescriptor::GetAnimCount() const
{
    if (m_pPaperClipLibrary)
        return m_pPaperClipLibrary->GetClipCount();
    // Testing the graph set first keeps a mesh without one from tripping the check in
    // GetClipLibrary; it simply counts as zero animations.
    XAnimClipLibrary* pLibrary = m_pGraphSet ? GetClipLibrary() : nullptr;
    return pLibrary ? pLibrary->GetLibraryInfo()->m_nClipCount : 0;
}

// Index and source follow the same preference as GetAnimCount and GetAnimLength, so one index
// names the same animation in all three. An index at or past the count gives E_FAIL.
HRESULT XMeshDescriptor::GetAnimName(XString* pName, uint32_t uIndex) const
{
    if (m_pPaperClipLibrary)
    {
        if (!QOR_CHECK(uIndex < m_pPaperClipLibrary->GetClipCount(), "false"))
            return E_FAIL;
        *pName = m_pPaperClipLibrary->m_PaperClips.Elements<XPaperClip*>()[uIndex]->m_strName;
        return S_OK;
    }
    XAnimClipLibrary* pLibrary = m_pGraphSet ? GetClipLibrary() : nullptr;
    if (!QOR_CHECK(pLibrary && uIndex < pLibrary->GetLibraryInfo()->m_nClipCount, "false"))
        return E_FAIL;
    *pName = pLibrary->GetClipInfo(uIndex)->Name;
    return S_OK;
}

HRESULT XMeshDescriptor::GetAnimLength(uint32_t uIndex, float* pfSeconds) const
{
    if (m_pPaperClipLibrary)
    {
        if (!QOR_CHECK(uIndex < m_pPaperClipLibrary->GetClipCount(), "false"))
            return E_FAIL;
        // Paper clips store no length in seconds, so it is frames times the library's frame time:
        // 45 frames of 0.02 s give 0.9 s.
        const XPaperClip* pClip = m_pPaperClipLibrary->m_PaperClips.Elements<XPaperClip*>()[uIndex];
        *pfSeconds = static_cast<float>(pClip->m_uNumFrames) * m_pPaperClipLibrary->m_fFrameTimeLength;
        return S_OK;
    }
    XAnimClipLibrary* pLibrary = m_pGraphSet ? GetClipLibrary() : nullptr;
    if (!QOR_CHECK(pLibrary && uIndex < pLibrary->GetLibraryInfo()->m_nClipCount, "false"))
        return E_FAIL;
    *pfSeconds = pLibrary->GetClipInfo(uIndex)->fLength;
    return S_OK;
}

// A linear search that fetches each name in turn; the first match wins when names repeat. An
// unknown name gives E_FAIL and leaves the output unwritten.
HRESULT XMeshDescriptor::GetAnimLengthByName(const char* pszName, float* pfSeconds) const
{
    if (!QOR_CHECK(m_pGraphSet != nullptr, "m_pGraphSet") || !pszName)
        return E_FAIL;
    const uint32_t uCount = GetAnimCount();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        XString name;
        if (XSUCCEEDED(GetAnimName(&name, i)) && name == pszName)
            return GetAnimLength(i, pfSeconds);
    }
    return E_FAIL;
}

// Searches paper clips only, never the clip library. A null or empty name returns -1 quietly,
// while a real name that isn't found also fails the check.
int32_t XMeshDescriptor::FindPaperClip(const char* pszName) const
{
    if (!pszName || !*pszName)
        return -1;
    if (m_pPaperClipLibrary)
    {
        XPaperClip* const* ppClips = m_pPaperClipLibrary->m_PaperClips.Elements<XPaperClip*>();
        for (uint32_t i = 0; i < m_pPaperClipLibrary->GetClipCount(); ++i)
            if (ppClips[i] && ppClips[i]->m_strName == pszName)
                return static_cast<int32_t>(i);
    }
    QOR_CHECK(false, "0");
    return -1;
}

HRESULT XMeshDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    return GrmCreateFromPool(c_Pool, this, ppInstance, pszLayers, bRealTime);
}

HRESULT XMeshDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    return GrmReleaseToPool(c_Pool, this, pInstance);
}

int32_t XMeshDescriptor::FindFirstInstance()
{
    return c_Pool.FindUsed(0, this);
}

IXResourceInstance* XMeshDescriptor::NextInstance(int32_t* pnPosition)
{
    return c_Pool.Next(pnPosition, this);
}

// Though called on one descriptor, this sets the limit for all meshes.
HRESULT XMeshDescriptor::SetMaxInstances(uint32_t uCount)
{
    return c_Pool.SetMaxInstances(uCount);
}

uint16_t XMeshDescriptor::GetMaxInstances()
{
    return c_Pool.GetCapacity();
}

uint16_t XMeshDescriptor::GetNumFreeInstances()
{
    return c_Pool.GetNumFree();
}

uint16_t XMeshDescriptor::GetNumAllocatedInstances()
{
    return c_Pool.GetNumAllocated();
}

// Indexes the shared pool directly, so the instance may belong to any mesh descriptor.
XMeshInstance* XMeshDescriptor::GetPooledInstance(uint32_t uIndex)
{
    return c_Pool.GetInstance(uIndex);
}

void XMeshDescriptor::CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters,
                                               uint32_t uCount)
{
    c_Pool.CountPerResource(pDescriptors, pCounters, uCount);
}
