// Mesh instances: initialisation, the clone policy, colour, lights,
// locators, selectors and shader values. The animation calls are in
// XMeshInstanceAnim.cpp, paper-clip generation in XMeshPaperClips.cpp.
#include "xrm/XMeshInstance.h"

#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "anim/XAnimScheduler.h"
#include "anim/XPaperClipInstance.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XBitmapResource.h"
#include "xrm/GrmPlainAction.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Clone.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_SlShaders.h"

// Builds each mesh instance from the graph its descriptor shares, and applies the per-instance
// changes made to it afterwards. Initialise clones the source graph, with ClonePolicy choosing
// which objects become the instance's own, then hooks colour, animation, selectors and lights onto
// the copy and hangs it below the root. Graph-wide changes follow one pattern: a file-level
// variable is set, a plain action runs a small method on the matching classes, and the variable is
// cleared. The later calls work on what Initialise set up, and OnFinalRelease drops it before the
// pooled slot is reused.
uint32_t XMeshInstance::c_uInitialised = 0;

namespace
{
// Set while a geo set's colour set is missing or not a constant colour set
// (bit 24 of the object header word).
constexpr uint32_t kHeaderVertexColours = 1u << 24;

// What the traversal methods below work with: one traversal at a time.
std::vector<XGroup*>* g_pSelectorList = nullptr;
// Borrowed for the length of one traversal: the caller sets the pointer, applies its action and
// nulls it again. Since these are shared by all instances, traversals must not nest or run on two
// threads.
XConstColorSet* g_pColorSet = nullptr;
XContainer* g_pSkinTexture = nullptr;
const char* g_pszShaderParameter = nullptr;
float g_fShaderValue = 0.0f;

// Lists a group when its core is a child selector and its name does not start with '$': "door" is
// listed, "$door" is not. The traversal continues below either one.
HRESULT SelectorGroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    const char* pszName = pGroup->m_strName;
    if (pCore && QorIsKindOf<XChildSelector>(pCore) && g_pSelectorList && pszName[0] != '$')
    {
        // The list owns a reference to each group; ReleaseSelectors gives it back.
        pGroup->AddRef();
        g_pSelectorList->push_back(pGroup);
    }
    // A group with no core passes the action straight to its children. Otherwise the action goes
    // to the core, and the group is set as parent container first so that the core's handling can
    // tell which group it acts for.
    if (!pCore)
        return QorDispatchChildren(pGroup, pAction);
    pAction->SetParentContainer(pGroup);
    return QorApplyAction(pAction, pCore);
}

// Points the geo set at the instance's one colour set, so a single write in SetColour reaches them
// all. The header bit goes off because the geo set now has a constant colour set.
HRESULT ColorSetMethod(XActionBase*, XContainer* pCtr)
{
    XGeoSet* pGeo = static_cast<XGeoSet*>(pCtr);
    pGeo->m_pColorSet.Set(g_pColorSet);
    pCtr->m_uFlags &= ~kHeaderVertexColours;
    return S_OK;
}

HRESULT SkinTextureMethod(XActionBase*, XContainer* pCtr)
{
    // With stages present, stage 0 is replaced and the later ones keep their place; an empty list
    // gets the texture as its first entry.
    XSimpleShader* pShader = static_cast<XSimpleShader*>(pCtr);
    if (pShader->m_TextureStages.GetCount() != 0)
        return QorMFSetRef(pShader, &XSimpleShader::m_TextureStages, g_pSkinTexture, 0);
    return QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, g_pSkinTexture);
}

HRESULT ShaderFloatMethod(XActionBase*, XContainer* pCtr)
{
    XSlShaderInstance* pShader = static_cast<XSlShaderInstance*>(pCtr);
    XNamedAttribute* const* ppParameters = pShader->m_Attributes.Elements<XNamedAttribute*>();
    // Null entries are skipped and the search ends at the first parameter with the name, even if
    // its data is not a float; such a parameter is left unchanged.
    for (uint32_t i = 0; i < pShader->m_Attributes.GetCount(); ++i)
    {
        XNamedAttribute* pParameter = ppParameters[i];
        if (!pParameter || !(pParameter->m_strName == g_pszShaderParameter))
            continue;
        if (XDataFloat* pValue = QorCast<XDataFloat>(pParameter->m_pData.Get()))
        {
            pValue->m_fValue = g_fShaderValue;
            pValue->SetChanged();
        }
        break;
    }
    return S_OK;
}

} // namespace

XMeshInstance::~XMeshInstance()
{
    QOR_CHECK(!IsUsed(), "m_uRefs == 0");
    ReleaseAnimation();
    QorSetInterface<XConstColorSet>(m_pColorSet, nullptr);
    QorSetInterface<XGroup>(m_pLightGroup, nullptr);
    ReleaseSelectors();
}

void XMeshInstance::ReleaseSelectors()
{
    for (XGroup* pGroup : m_Selectors)
        pGroup->Release();
    m_Selectors.clear();
}

// Goes from user to used: Initialise gives the scheduler the animation instance, and the animation
// instance the clip library, so they are dropped in that order. The paper-clip pair follows the
// same rule.
void XMeshInstance::ReleaseAnimation()
{
    QorSetInterface<XAnimScheduler>(m_pAnimScheduler, nullptr);
    QorSetInterface<XAnimInstance>(m_pAnimInstance, nullptr);
    QorSetInterface<XAnimClipLibrary>(m_pClipLibrary, nullptr);
    QorSetInterface<XPaperClipInstance>(m_pPaperClipInst, nullptr);
    QorSetInterface<XPaperClipLibrary>(m_pPaperClipLibrary, nullptr);
}

XMeshDescriptor* XMeshInstance::GetMeshDescriptor() const
{
    return static_cast<XMeshDescriptor*>(m_pDescriptor);
}

// Runs for objects met while Initialise clones the source; uInstance is the instance's pointer
// passed as an integer. The first matching test decides, and what matches none is not copied.
// Whatever an instance changes for itself has to be copied here, or the change would show in other
// instances of the same mesh.
uint32_t XMeshInstance::ClonePolicy(XContainer* pObject, uintptr_t uInstance)
{
    const XMeshInstance* pInstance = reinterpret_cast<const XMeshInstance*>(uInstance);
    const uint8_t uFlags = pInstance->m_uMeshFlags;
    if (QorIsKindOf<XUniformMatrixArray>(pObject))
        return kConservativeCopySubtree;
    if (QorIsKindOf<XUniformFloat>(pObject) || QorIsKindOf<XUniformVector4f>(pObject) ||
        QorIsKindOf<XTransform>(pObject) || QorIsKindOf<XPfxModuleBase>(pObject))
        return kConservativeCopy;
    // ColorSetMethod writes to the geo sets, so they must be the instance's own. With only
    // kMesh_ColorSet set, for example, geo sets are copied here but texture maps are not.
    if ((uFlags & kMesh_ColorSet) && QorIsKindOf<XGeoSet>(pObject))
        return kConservativeCopy;
    if ((uFlags & (kMesh_AnimatedAlpha | kMesh_AnimatedColor)) && QorIsKindOf<XConstColorSet>(pObject))
        return kConservativeCopy;
    if ((uFlags & kMesh_SkinControl) && QorIsKindOf<XTextureMap>(pObject))
        return kConservativeCopy;
    // Reads a member rather than a flag bit, so m_bPlacementAnimated also has to be set before the
    // clone starts.
    if (pInstance->m_bPlacementAnimated && QorIsKindOf<XTextureGen>(pObject))
        return kConservativeCopy;
    if (QorIsKindOf<XSkinShape>(pObject) || QorIsKindOf<XSkin>(pObject))
        return kConservativeCopy;
    return kConservativeNoCopy;
}

HRESULT XMeshInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    // Never fails: a layer name the script does not know is skipped.
    XGraphBasedInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    // A pooled slot may have served another mesh, so the state is reset before the first check
    // that can fail.
    m_bPlacementAnimated = false;
    m_uMeshFlags = kMesh_AutoUpdate;
    m_bPaperAnim = false;
    // The kind is checked before the static_cast below, which would accept any descriptor.
    if (!CheckDescriptorKind(pDescriptor, kRDT_Mesh, "pDescriptor->GetType() == kRDT_Mesh"))
        return E_FAIL;
    // Unlike the other kinds, a mesh is not made from a descriptor not loaded.
    if (!pDescriptor->IsLoaded())
        return E_FAIL;
    XMeshDescriptor* pMesh = static_cast<XMeshDescriptor*>(pDescriptor);

    ReleaseAnimation();
    ReleaseRoot();
    if (!CreateRoot(GrmInstanceName(pDescriptor)))
        return E_FAIL;
    m_Position = {0, 0, 0};
    m_Rotation = {0, 0, 0};
    m_Scale = {1, 1, 1};
    if (pMesh->GetFlags() & kMeshFlag_ViewPlaneAlign)
    {
        XViewPlaneAlignTransform* pAlign = QorCreateInstance<XViewPlaneAlignTransform>();
        if (!pAlign)
            return E_FAIL;
        // The aligning core goes in before the placement is applied; replacing the core afterwards
        // would discard a placement already written to it.
        m_pRoot->SetCore(pAlign);
    }
    ApplyPlacementToRoot();
    SetDescriptorRef(pDescriptor);

    XNode* pSource = pMesh->GetGraphRootNode();
    // This pass over the source only shows whether the mesh has selectors at all. If the list
    // stays empty, the copy need not be searched later.
    GatherSelectors(pSource);
    QorSetInterface(m_pClipLibrary, pMesh->GetGraphSet() ? pMesh->GetClipLibrary() : nullptr);
    QorSetInterface(m_pPaperClipLibrary, pMesh->GetPaperClipLibrary());
    // Paper clips play only from a complete library; in any other state, or if the clip instance
    // cannot be set up, m_bPaperAnim stays false.
    if (m_pPaperClipLibrary && m_pPaperClipLibrary->m_eStatus == kPaperLib_Complete)
    {
        m_pPaperClipInst = QorCreateHeld<XPaperClipInstance>();
        if (m_pPaperClipInst && XSUCCEEDED(m_pPaperClipInst->Initialise(m_pPaperClipLibrary, m_pRoot)))
            m_bPaperAnim = true;
    }
    // Translates the descriptor's bits into the instance's own, which have different names and a
    // narrower type. This must come before the clone, as ClonePolicy reads the result.
    const uint16_t uDescFlags = pMesh->GetFlags();
    if (uDescFlags & kMeshFlag_ColorSet)
        m_uMeshFlags |= kMesh_ColorSet;
    if (uDescFlags & kMeshFlag_SkinControl)
        m_uMeshFlags |= kMesh_SkinControl;
    if (uDescFlags & kMeshFlag_Lighting)
        m_uMeshFlags |= kMesh_Lighting;
    if (pMesh->HasAnimatedAlpha())
        m_uMeshFlags |= kMesh_AnimatedAlpha;
    if (pMesh->HasAnimatedColor())
        m_uMeshFlags |= kMesh_AnimatedColor;
    m_bPlacementAnimated = pMesh->HasAnimatedPlacement();

    XNode* pCopy = nullptr;
    if (pSource)
    {
        XConservativeCloneAction* pClone = XConservativeCloneAction::Create();
        if (!pClone)
            return E_FAIL;
        pClone->SetCloneMode(1);
        pClone->SetCloneCallback(&XMeshInstance::ClonePolicy, reinterpret_cast<uintptr_t>(this));
        pClone->Apply(pSource);
        pCopy = QorCast<XNode>(pClone->GetResult());
        // The clone action is released next, so the copy needs a reference of its own. It is given
        // back once the copy has been added to the graph.
        if (pCopy)
            pCopy->AddRef();
        pClone->Release();
    }
    // Covers both a mesh with no root node and a clone that gave no node.
    if (!pCopy)
        return E_FAIL;

    if (m_uMeshFlags & kMesh_ColorSet)
    {
        // One colour set serves the whole instance. The three geo set classes are each bound to
        // the same method, and the traversal starts at the copy, not at the shared source.
        m_pColorSet = QorCreateHeld<XConstColorSet>();
        g_pColorSet = m_pColorSet;
        GrmPlainAction action;
        action.Bind(&XGeoSet::c_class, &ColorSetMethod);
        action.Bind(&XIndexedGeoSet::c_class, &ColorSetMethod);
        action.Bind(&XInterleavedGeoSet::c_class, &ColorSetMethod);
        action.Apply(pCopy);
        g_pColorSet = nullptr;
    }
    if (m_pClipLibrary)
    {
        m_pAnimInstance = QorCreateHeld<XAnimInstance>();
        m_pAnimScheduler = QorCreateHeld<XAnimScheduler>();
        if (m_pAnimInstance && m_pAnimScheduler)
        {
            // The order matters: the library first, then the binding to the copy's nodes, then the
            // scheduler. Binding to pSource would animate the graph that other instances are made
            // from.
            QOR_CHECK(XSUCCEEDED(m_pAnimInstance->SetClipLibrary(m_pClipLibrary)), "((HRESULT)(hRes) >= 0)");
            QOR_CHECK(XSUCCEEDED(m_pAnimInstance->Bind(pCopy)), "((HRESULT)(hRes) >= 0)");
            QOR_CHECK(XSUCCEEDED(m_pAnimScheduler->SetInstance(m_pAnimInstance)), "((HRESULT)(hRes) >= 0)");
        }
    }
    if (!m_Selectors.empty())
    {
        // The list holds the instance's own groups, not the source's.
        ReleaseSelectors();
        GatherSelectors(pCopy);
    }
    m_uMeshFlags |= kMesh_Initialised;
    if (m_uMeshFlags & kMesh_Lighting)
    {
        // A lit mesh gets one more level: root, light group, copy. The group's core is the light
        // scope, which is where AddLight and RemoveLights find the list of lights.
        QorSetInterface<XGroup>(m_pLightGroup, nullptr);
        m_pLightGroup = QorCreateHeld<XGroup>();
        XLightScope* pScope = QorCreateInstance<XLightScope>();
        if (m_pLightGroup && pScope)
        {
            m_pLightGroup->AddChild(pCopy);
            m_pLightGroup->SetCore(pScope);
            m_pRoot->AddChild(m_pLightGroup);
        }
    }
    else
        m_pRoot->AddChild(pCopy);
    pCopy->Release();
    // The layer list ends at the first -1 or when the array is full: 2, 5, -1 adds the instance to
    // layers 2 and 5 and ignores what follows.
    for (uint32_t i = 0; i < kMaxInstanceLayers && m_aLayers[i] != -1; ++i)
        AddToLayer(m_aLayers[i]);
    m_uFlags |= kFlagVisible;
    m_uMeshFlags &= static_cast<uint8_t>(~kMesh_Listed);
    m_fAnimTime = 0.0f;
    // Counted only here, after the last return that can fail, so a failed Initialise leaves the
    // counter alone.
    ++c_uInitialised;
    m_bTransformValid = true;
    m_pParent = nullptr;
    return S_OK;
}

// Drops whatever a partly finished Initialise has built. It does not lower c_uInitialised, which
// is raised only at the end of a successful one.
void XMeshInstance::AbandonInitialise()
{
    ReleaseAnimation();
    QorSetInterface<XConstColorSet>(m_pColorSet, nullptr);
    QorSetInterface<XGroup>(m_pLightGroup, nullptr);
    ReleaseSelectors();
    ReleaseRoot();
    m_uMeshFlags = 0;
    XGraphBasedInstance::AbandonInitialise();
}

// Adds to m_Selectors without emptying it, so Initialise releases the old entries before gathering
// from the copy; otherwise the list would hold the source's groups as well. A null graph adds
// nothing.
void XMeshInstance::GatherSelectors(XNode* pGraph)
{
    if (!pGraph)
        return;
    g_pSelectorList = &m_Selectors;
    GrmPlainAction action;
    action.Bind(&XGroup::c_class, &SelectorGroupMethod);
    action.Apply(pGraph);
    g_pSelectorList = nullptr;
}

HRESULT XMeshInstance::OnFinalRelease()
{
    // Leaves the update list first, while the instance is still whole; an entry left behind would
    // point at a released slot.
    if (m_uMeshFlags & kMesh_Listed)
    {
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            pManager->RemoveFromUpdateList(this);
        m_uMeshFlags &= static_cast<uint8_t>(~kMesh_Listed);
    }
    const HRESULT hr = XGraphBasedInstance::OnFinalRelease();
    // The descriptor is told while m_pDescriptor is still set; ClearDescriptor comes later for
    // that reason.
    if (m_pDescriptor)
        m_pDescriptor->ReleaseInstance(this);
    ReleaseAnimation();
    QorSetInterface<XConstColorSet>(m_pColorSet, nullptr);
    ClearDescriptor();
    QorSetInterface<XGroup>(m_pLightGroup, nullptr);
    // The selector groups are the copy's: kept past the release they would
    // hold part of an unloaded mesh alive until the pool slot is reused.
    ReleaseSelectors();
    --c_uInitialised;
    return hr;
}

HRESULT XMeshInstance::ApplyVisible(bool bVisible)
{
    Reserved2(0);
    return XGraphBasedInstance::ApplyVisible(bVisible);
}

// Works only on a mesh whose descriptor has kMeshFlag_ColorSet, since only then does Initialise
// make a colour set. SetChanged tells the scene graph that the colour was altered.
HRESULT XMeshInstance::SetColour(const XColor4f& colour)
{
    if (!QOR_CHECK(m_pColorSet != nullptr, "m_pColorSet"))
        return E_FAIL;
    m_pColorSet->m_Color = colour;
    m_pColorSet->SetChanged();
    return S_OK;
}

// Test the result as an HRESULT: S_OK is 0, so a plain truth test would read a lit mesh as unlit.
HRESULT XMeshInstance::IsLit()
{
    XMeshDescriptor* pMesh = GetMeshDescriptor();
    return pMesh && pMesh->GetLighting() ? S_OK : E_FAIL;
}

// Null for a mesh without lighting. After ShareLights it is the other mesh's scope, so what is
// done through it affects both.
XLightScope* XMeshInstance::GetLightScope() const
{
    return m_pLightGroup ? QorDynamicCast<XLightScope>(m_pLightGroup->GetCore()) : nullptr;
}

HRESULT XMeshInstance::AddLight(XNode* pLight)
{
    XMeshDescriptor* pMesh = GetMeshDescriptor();
    XLightScope* pScope = GetLightScope();
    if (!QOR_CHECK(pMesh && pMesh->GetLighting() && pScope, "GetMeshDescriptor()->GetLighting()") || !pLight)
        return E_FAIL;
    XContainer* const* ppLights = pScope->m_Lights.Elements<XContainer*>();
    // A light already in the scope is reported by the check but still returns S_OK, and the list
    // keeps a single entry for it.
    for (uint32_t i = 0; i < pScope->m_Lights.GetCount(); ++i)
        if (!QOR_CHECK(ppLights[i] != pLight,
                       "((HRESULT)(pLightScope->GetLightsArray()->FindContainerIndex( pLight, uIndex ))<0)"))
            return S_OK;
    QorMFAppendRef(pScope, &XLightScope::m_Lights, pLight);
    return S_OK;
}

// Returns the light found by name, whether or not AddLight accepted it; null means that no light
// was found.
XNode* XMeshInstance::AddLightByName(const char* pszName)
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    XNode* pLight = pManager && pszName ? pManager->FindLight(pszName) : nullptr;
    if (pLight)
        AddLight(pLight);
    return pLight;
}

HRESULT XMeshInstance::RemoveLights()
{
    XMeshDescriptor* pMesh = GetMeshDescriptor();
    XLightScope* pScope = GetLightScope();
    if (!QOR_CHECK(pMesh && pMesh->GetLighting() && pScope, "GetMeshDescriptor()->GetLighting()"))
        return E_FAIL;
    return QorMFRemoveRefs(pScope, &XLightScope::m_Lights, 0, pScope->m_Lights.GetCount());
}

HRESULT XMeshInstance::ShareLights(XMeshInstance* pOther)
{
    XLightScope* pOtherScope = pOther ? pOther->GetLightScope() : nullptr;
    if (!QOR_CHECK(m_pLightGroup != nullptr && pOtherScope != nullptr, "false"))
        return E_FAIL;
    // Shares the scope itself, not a copy of its list: lights added to or removed from either mesh
    // later change for both.
    m_pLightGroup->SetCore(pOtherScope);
    return S_OK;
}

HRESULT XMeshInstance::GetLocatorTransform(const char* pszNode, XMatrix43f* pMatrix)
{
    if (!pszNode || !pMatrix || !m_pRoot)
        return E_FAIL;
    return GetNodeLocatorTransform(QorDynamicCast<XInteriorNode>(GrmFindNode(m_pRoot, pszNode)), pMatrix);
}

HRESULT XMeshInstance::GetNodeLocatorTransform(XInteriorNode* pNode, XMatrix43f* pMatrix)
{
    if (!pNode || !pMatrix || !m_pRoot)
        return E_FAIL;
    // The matrix of a proxy hung below the node, as the scene places it.
    XProxy* pProxy = QorCreateInstance<XProxy>();
    if (!pProxy)
        return E_FAIL;
    // Keeps the proxy alive after it is taken off the node, until the Release below.
    pProxy->AddRef();
    pNode->AddChild(pProxy);
    XMatrix43f matrix;
    const bool bFound = GrmMatrixRelativeTo(m_pRoot, pProxy, matrix);
    HRESULT hr = E_FAIL;
    // The proxy is looked up by pointer, counting down; with 3 children i takes 2, 1, 0, and with
    // none the body never runs. It is removed even when no matrix was found, so the graph is left
    // as it was.
    for (uint32_t i = pNode->GetChildCount(); i-- > 0;)
        if (pNode->GetChild(i) == pProxy)
        {
            hr = QorMFRemoveRefs(pNode, &XInteriorNode::m_Children, i, 1);
            break;
        }
    pProxy->Release();
    if (!bFound)
        return E_FAIL;
    *pMatrix = matrix;
    return hr;
}

// A bad index gives an empty string, not null. The pointer belongs to the group's name, so it must
// not be kept past the instance's release.
const char* XMeshInstance::GetSelectorName(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < GetSelectorCount(), "uSelectorIndex < GetSelectorCount()"))
        return "";
    return m_Selectors[uIndex]->m_strName;
}

uint32_t XMeshInstance::GetSelectorChildCount(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < GetSelectorCount(), "uSelectorIndex < GetSelectorCount()"))
        return 0;
    return m_Selectors[uIndex]->GetChildCount();
}

HRESULT XMeshInstance::SetSelectorChild(uint32_t uIndex, uint32_t uChild)
{
    if (!QOR_CHECK(uIndex < GetSelectorCount(), "uSelectorIndex < GetSelectorCount()"))
        return E_FAIL;
    XChildSelector* pSelector = QorDynamicCast<XChildSelector>(m_Selectors[uIndex]->GetCore());
    if (!pSelector)
        return E_FAIL;
    pSelector->m_uSelectedChild = uChild;
    pSelector->SetChanged();
    return S_OK;
}

// Searches the whole graph by name instead of the selector list, so it can also find a group whose
// name starts with '$'. On failure *puChild is left untouched.
HRESULT XMeshInstance::GetSelectedChildByName(const char* pszGroup, uint32_t* puChild)
{
    if (!pszGroup || !puChild || !m_pRoot)
        return E_FAIL;
    XGroup* pGroup = QorDynamicCast<XGroup>(GrmFindNode(m_pRoot, pszGroup));
    XChildSelector* pSelector = pGroup ? QorDynamicCast<XChildSelector>(pGroup->GetCore()) : nullptr;
    if (!pSelector)
        return E_FAIL;
    *puChild = pSelector->m_uSelectedChild;
    return S_OK;
}

HRESULT XMeshInstance::SetSkinTexture(const char* pszBitmap)
{
    // Tests the bit that Initialise copied from the descriptor; ClonePolicy copies texture maps
    // only when it is set.
    if (!QOR_CHECK((m_uMeshFlags & kMesh_SkinControl) != 0, "m_bSkinControl"))
        return E_FAIL;
    IXGraphicalResourceManager* pManager = GrmGetManager();
    IXBaseResourceDescriptor* pFound = pManager && pszBitmap ? pManager->FindDescriptor(pszBitmap) : nullptr;
    if (!pFound)
        return E_FAIL;
    XBitmapDescriptor* pBitmap = GrmDescriptorCast<XBitmapDescriptor>(pFound);
    if (!pBitmap)
        return E_FAIL;
    // Every simple shader of the mesh takes the texture as its first stage.
    g_pSkinTexture = pBitmap->GetTexture();
    if (!g_pSkinTexture)
        return E_FAIL;
    GrmPlainAction action;
    action.Bind(&XSimpleShader::c_class, &SkinTextureMethod);
    const HRESULT hr = action.Apply(m_pRoot);
    g_pSkinTexture = nullptr;
    return hr;
}

// S_OK does not mean that a value was set: a mesh in which no shader has the parameter succeeds
// too. The name is only borrowed, so its pointer is cleared after the traversal.
HRESULT XMeshInstance::SetShaderFloat(const char* pszParameter, float fValue)
{
    if (!pszParameter)
        return E_FAIL;
    g_pszShaderParameter = pszParameter;
    g_fShaderValue = fValue;
    GrmPlainAction action;
    action.Bind(&XSlShaderInstance::c_class, &ShaderFloatMethod);
    action.Apply(m_pRoot);
    g_pszShaderParameter = nullptr;
    return S_OK;
}

HRESULT XMeshInstance::SetRotateOrder(uint32_t uOrder)
{
    XTransform* pTransform = GetRootTransform();
    if (!pTransform)
        return E_FAIL;
    pTransform->m_eRotateOrder = uOrder;
    pTransform->SetChanged();
    return S_OK;
}

// Returns the instance itself, so that calls can be chained.
XMeshInstance* XMeshInstance::DisableAutoUpdate()
{
    m_uMeshFlags &= static_cast<uint8_t>(~kMesh_AutoUpdate);
    // Switched off while listed, it would stay listed: leave the list now.
    if (m_uMeshFlags & kMesh_Listed)
    {
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            pManager->RemoveFromUpdateList(this);
        m_uMeshFlags &= static_cast<uint8_t>(~kMesh_Listed);
    }
    return this;
}

IXGraphSet* XMeshInstance::GetGraphSet()
{
    XMeshDescriptor* pMesh = GetMeshDescriptor();
    return pMesh ? pMesh->GetGraphSet() : nullptr;
}
