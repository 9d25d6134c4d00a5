// Graph-based instances: the root group, its transform, locators and the
// place of the root group in the scene script's layers.
#include "xrm/XGraphBasedInstance.h"

#include <cmath>
#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XBaseResourceDescriptor.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Search.h"

namespace
{
// One bit of a node's internal flag byte. The byte holds other bits too, so it is changed by
// masking and never overwritten whole.
constexpr uint8_t kInternalFlagHidden = 0x04;

// Fetched anew on each call, not kept in the instance. Null while there is no resource manager or
// no script, so callers must test the result before asking for a layer.
SceneScript* CurrentScript()
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    return pManager ? pManager->GetSceneScript() : nullptr;
}

// The index of a child among a node's children, or -1.
int32_t IndexOfChild(XInteriorNode* pNode, XContainer* pChild)
{
    uint32_t uCount = 0;
    IXSerializable* const* ppChildren = QorMFGetData<IXSerializable*>(pNode, &XInteriorNode::m_Children, &uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        if (ppChildren[i] == static_cast<IXSerializable*>(pChild))
            return static_cast<int32_t>(i);
    return -1;
}

// Takes out the first occurrence only and marks the node changed. False means the child was not
// there, and the node is then left unmarked.
bool RemoveChild(XInteriorNode* pNode, XContainer* pChild)
{
    const int32_t n = IndexOfChild(pNode, pChild);
    if (n < 0)
        return false;
    QorMFRemoveRefs(pNode, &XInteriorNode::m_Children, static_cast<uint32_t>(n), 1);
    pNode->SetChanged();
    return true;
}

// Depth-first search that leaves in path the chain from pNode down to pTarget, both included. A
// branch without the target pops what it pushed, so on failure path is as it was before the call.
// A node reachable in several ways gives the first route in child order.
bool FindPath(XNode* pNode, XNode* pTarget, std::vector<XNode*>& path)
{
    path.push_back(pNode);
    if (pNode == pTarget)
        return true;
    if (XInteriorNode* pInterior = QorDynamicCast<XInteriorNode>(pNode))
        for (uint32_t i = 0; i < pInterior->GetChildCount(); ++i)
            if (XNode* pChild = pInterior->GetChild(i); pChild && FindPath(pChild, pTarget, path))
                return true;
    path.pop_back();
    return false;
}

// The whole list of names of "a,b,c", each passed to the visitor.
template <class F> void ForEachName(const char* pszNames, F&& visit)
{
    // Names are cut at commas alone: "a,,b" visits "a", an empty name and "b", and in "a, b" the
    // second name keeps its leading space. The visitor ends the walk early by returning false.
    const char* p = pszNames ? pszNames : "";
    for (;;)
    {
        const char* pEnd = std::strchr(p, ',');
        const XString strName(p, static_cast<uint32_t>(pEnd ? pEnd - p : std::strlen(p)));
        if (!visit(strName))
            return;
        if (!pEnd)
            return;
        p = pEnd + 1;
    }
}
} // namespace

// The result is borrowed: no reference is added for the caller, so the graph must keep the node
// alive. AttachChild adds its own reference because it keeps the locator. Anything but S_OK from
// the search counts as not found.
XNode* GrmFindNode(XNode* pRoot, const char* pszName)
{
    if (!pRoot || !pszName)
        return nullptr;
    XSearchAction* pSearch = XSearchAction::Create();
    if (!pSearch)
        return nullptr;
    XNode* pFound = nullptr;
    if (XSUCCEEDED(pSearch->SetSearchName(pszName)) && pSearch->Apply(pRoot) == S_OK)
        pFound = QorDynamicCast<XNode>(pSearch->GetResult());
    pSearch->Release();
    return pFound;
}

void GrmGetCoreMatrix(XMatrix* pCore, XMatrix43f& out)
{
    XTransform* pTransform = QorDynamicCast<XTransform>(pCore);
    // A transform's matrix is rebuilt only when one of its parts has changed since the last read.
    // Clearing the mark afterwards keeps the result until the next change; ApplyMatrix relies on
    // this to store a matrix that the parts do not describe.
    if (pTransform && pTransform->IsChanged())
    {
        XResourceInstance::BuildLocalMatrix(pTransform->m_Translate, pTransform->m_Rotate, pTransform->m_Scale,
                                            pTransform->m_eRotateOrder, pTransform->m_Matrix);
        pTransform->ClearChanged();
    }
    out = pCore->m_Matrix;
}

XString GrmInstanceName(IXBaseResourceDescriptor* pDescriptor)
{
    const XString strId(pDescriptor->GetResourceId());
    // The prefix has 9 characters and at most 246 of the id follow, so a name never exceeds 255.
    // An id of 300 characters loses its last 54.
    return XString("Instance-") + XString(strId, 0, strId.GetLength() < 246 ? strId.GetLength() : 246);
}

// Multiplies the group matrices on the way from the target up to the root, the root's own included
// and the target's own left out. For the path root, A, target the result is A times root. If the
// target is the root, the result is the identity. When no path exists, out is left untouched.
bool GrmMatrixRelativeTo(XNode* pRoot, XNode* pTarget, XMatrix43f& out)
{
    std::vector<XNode*> path;
    if (!pRoot || !FindPath(pRoot, pTarget, path))
        return false;
    out = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Deepest group first: a point in the target's frame goes through its
    // group's core, then up to the root's.
    for (size_t i = path.size(); i-- > 0;)
    {
        if (path[i] == pTarget)
            continue;
        XGroup* pGroup = QorDynamicCast<XGroup>(path[i]);
        XMatrix* pCore = pGroup ? QorDynamicCast<XMatrix>(pGroup->GetCore()) : nullptr;
        // Nodes that are not groups, or whose core is no matrix, add nothing to the product.
        if (!pCore)
            continue;
        XMatrix43f core, product;
        GrmGetCoreMatrix(pCore, core);
        // The product needs its own variable because out is also an operand here.
        XMatrix43f::Multiply(product, out, core);
        out = product;
    }
    return true;
}

XGraphBasedInstance::XGraphBasedInstance() = default;

// Links of children that were never detached still hold a reference to their proxy and locator,
// and these are given back here. ReleaseRoot clears its pointer, so it does no harm if
// OnFinalRelease has already run it.
XGraphBasedInstance::~XGraphBasedInstance()
{
    for (ChildLink& link : m_Links)
    {
        if (link.pProxy)
            link.pProxy->Release();
        if (link.pLocator)
            link.pLocator->Release();
    }
    ReleaseRoot();
}

void XGraphBasedInstance::ReleaseRoot()
{
    if (m_pRoot)
        m_pRoot->Release();
    m_pRoot = nullptr;
}

// Replaces the root with a new named group whose core is a new transform. The old root goes first,
// so after a failure the instance has no root at all.
bool XGraphBasedInstance::CreateRoot(const char* pszName)
{
    ReleaseRoot();
    XGroup* pGroup = QorCreateInstance<XGroup>();
    XTransform* pTransform = XTransform::Create();
    if (!pGroup || !pTransform)
    {
        if (pGroup)
        {
            // The new group does not yet carry a reference of ours, so one is taken and released
            // to destroy it. The transform comes from Create with a reference and needs only the
            // release.
            pGroup->AddRef();
            pGroup->Release();
        }
        if (pTransform)
            pTransform->Release();
        return false;
    }
    pGroup->AddRef();
    m_pRoot = pGroup;
    m_pRoot->m_strName = pszName;
    m_pRoot->SetCore(pTransform);
    // The group's core now holds the transform, so the reference from Create is given back.
    pTransform->Release();
    return true;
}

XTransform* XGraphBasedInstance::GetRootTransform() const
{
    return m_pRoot ? QorDynamicCast<XTransform>(m_pRoot->GetCore()) : nullptr;
}

// Requires a root whose core is a transform, as CreateRoot builds it. Writing the parts also
// replaces, at the next matrix read, a matrix stored by ApplyMatrix.
void XGraphBasedInstance::ApplyPlacementToRoot()
{
    XTransform* pTransform = GetRootTransform();
    pTransform->SetScale(m_Scale.x, m_Scale.y, m_Scale.z);
    pTransform->SetTranslate(m_Position.x, m_Position.y, m_Position.z);
    pTransform->SetRotate(m_Rotation.x, m_Rotation.y, m_Rotation.z);
}

void XGraphBasedInstance::ResetPlacement()
{
    m_Position = {0, 0, 0};
    m_Rotation = {0, 0, 0};
    m_Scale = {1, 1, 1};
    ApplyPlacementToRoot();
}

// Null both for an index past the end and for a child attached without a locator. The pointer is
// borrowed from the link.
XInteriorNode* XGraphBasedInstance::GetChildLocator(uint32_t uIndex) const
{
    return uIndex < m_Links.size() ? m_Links[uIndex].pLocator : nullptr;
}

uint32_t XGraphBasedInstance::GetRotateOrder() const
{
    XTransform* pTransform = GetRootTransform();
    return pTransform ? pTransform->m_eRotateOrder : 0u;
}

HRESULT XGraphBasedInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    // An unknown layer name is skipped; the instance is still made.
    XResourceInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    m_bTransformValid = true;
    return S_OK;
}

// Common path of the three setters. rStored is the member for the component being set, and
// pfnApply writes that component alone to the root's transform.
HRESULT XGraphBasedInstance::SetTransformComponent(XVector3f& rStored, const XVector3f& v, bool bForce,
                                                   HRESULT (XGraphBasedInstance::*pfnApply)(const XVector3f&))
{
    // An equal value is skipped only while the stored parts describe the instance. After SetMatrix
    // they do not, so even an equal value must go through. PlaceChild uses bForce to get past this
    // test.
    if (m_bTransformValid && !bForce && v.x == rStored.x && v.y == rStored.y && v.z == rStored.z)
        return S_OK;
    // Stored before the update, because TransformUpdate builds its matrix from the members and not
    // from v.
    rStored = v;
    // With a parent or children the change affects more than the root's own transform, so the
    // whole matrix is worked out again and passed down.
    if (m_pParent || !m_Children.empty())
        return TransformUpdate();
    return (this->*pfnApply)(rStored);
}

HRESULT XGraphBasedInstance::SetPosition(const XVector3f& v, bool bForce)
{
    return SetTransformComponent(m_Position, v, bForce, &XGraphBasedInstance::ApplyPosition);
}

HRESULT XGraphBasedInstance::SetRotation(const XVector3f& v, bool bForce)
{
    return SetTransformComponent(m_Rotation, v, bForce, &XGraphBasedInstance::ApplyRotation);
}

HRESULT XGraphBasedInstance::SetScale(const XVector3f& v, bool bForce)
{
    return SetTransformComponent(m_Scale, v, bForce, &XGraphBasedInstance::ApplyScale);
}

// Builds the local matrix from the stored parts, multiplies it by the parent's, writes the world
// matrix to the root and then places the children. The result is that of the root's write;
// PlaceChild reports nothing.
HRESULT XGraphBasedInstance::TransformUpdate()
{
    const uint32_t uOrder = GetRotateOrder();
    XMatrix43f local, world;
    BuildLocalMatrix(m_Position, m_Rotation, m_Scale, uOrder, local);
    if (m_pParent)
        XMatrix43f::Multiply(world, local, m_ParentMatrix);
    else
        world = local;
    const HRESULT hr = ApplyMatrix(world);
    XMatrix43f rootChildren = world;
    // Mask 7 passes on translation, rotation and scale, so children can use the world matrix as it
    // is. A smaller mask needs a separate matrix.
    if (m_uInheritMask != 7)
        BuildChildMatrix(uOrder, rootChildren);
    for (uint32_t i = 0; i < m_Children.size(); ++i)
        PlaceChild(i, rootChildren);
    return hr;
}

// Drops from a matrix the parts children do not inherit: bit 1 keeps the translation, bit 2 the
// rotation, bit 4 the scale. Without bit 2 the whole 3x3 part becomes the identity, scale
// included, so bit 4 then makes no difference.
void XGraphBasedInstance::ApplyMaskTo(XMatrix43f& m) const
{
    if (!(m_uInheritMask & 1))
        m.m41 = m.m42 = m.m43 = 0;
    if (!(m_uInheritMask & 2))
    {
        m.m11 = 1, m.m12 = 0, m.m13 = 0;
        m.m21 = 0, m.m22 = 1, m.m23 = 0;
        m.m31 = 0, m.m32 = 0, m.m33 = 1;
    }
    if (!(m_uInheritMask & 4))
    {
        float* aRows[3] = {&m.m11, &m.m21, &m.m31};
        for (float* pRow : aRows)
        {
            // Dividing a row by its length removes the scale and keeps the direction: (0, 3, 4)
            // has length 5 and becomes (0, 0.6, 0.8). A zero row is left alone to avoid dividing
            // by zero.
            const float fLength = std::sqrt(pRow[0] * pRow[0] + pRow[1] * pRow[1] + pRow[2] * pRow[2]);
            if (fLength > 0)
                pRow[0] /= fLength, pRow[1] /= fLength, pRow[2] /= fLength;
        }
    }
}

// The matrix handed to children that have no locator. Under a parent it is built from the stored
// parts and the parent's matrix. Without one it is read from the root, so a matrix given to
// SetMatrix reaches the children too.
void XGraphBasedInstance::RootChildMatrix(XMatrix43f& out)
{
    if (m_pParent)
    {
        const uint32_t uOrder = GetRotateOrder();
        if (m_uInheritMask == 7)
        {
            XMatrix43f local;
            BuildLocalMatrix(m_Position, m_Rotation, m_Scale, uOrder, local);
            XMatrix43f::Multiply(out, local, m_ParentMatrix);
        }
        else
            BuildChildMatrix(uOrder, out);
        return;
    }
    GetRootMatrix(&out);
    ApplyMaskTo(out);
}

void XGraphBasedInstance::PlaceChildren()
{
    XMatrix43f rootChildren;
    RootChildMatrix(rootChildren);
    for (uint32_t i = 0; i < m_Children.size(); ++i)
        PlaceChild(i, rootChildren);
}

// Hands one child its parent matrix and makes it recompute. m_Children and m_Links run in
// parallel, so uIndex must be valid in both.
void XGraphBasedInstance::PlaceChild(uint32_t uIndex, const XMatrix43f& rootChildMatrix)
{
    IXResourceInstance* pChild = m_Children[uIndex];
    XMatrix43f matrix = rootChildMatrix;
    const ChildLink& link = m_Links[uIndex];
    if (link.pProxy)
    {
        // The path starts at the root group, whose matrix already includes the placement of this
        // instance. The product therefore replaces rootChildMatrix and is not multiplied by it.
        if (!GrmMatrixRelativeTo(m_pRoot, link.pProxy, matrix))
            matrix = rootChildMatrix;
        ApplyMaskTo(matrix);
    }
    pChild->SetParentMatrix(matrix);
    const XVector3f position = *pChild->GetPosition();
    // The position is the child's own, unchanged. It has to be forced, or a setter that skips
    // equal values would ignore the new parent matrix.
    pChild->SetPosition(position, true);
}

// Attaches a child to the root, or to a named locator by way of a proxy node hung below it. The
// locator is resolved before the lists are touched, so a failure leaves both lists and the child
// as they were.
HRESULT XGraphBasedInstance::AttachChild(IXResourceInstance* pChild, const char* pszLocator)
{
    if (!pChild)
        return E_POINTER;
    QOR_CHECK(pChild->GetAttached() == false, "pChild->GetAttached() == false");
    ChildLink link = {nullptr, nullptr};
    if (pszLocator && *pszLocator)
    {
        // A proxy can only hang below a node that has children.
        XInteriorNode* pLocator = QorDynamicCast<XInteriorNode>(GrmFindNode(m_pRoot, pszLocator));
        if (!pLocator)
            return E_FAIL;
        XProxy* pProxy = QorCreateInstance<XProxy>();
        if (!pProxy)
            return E_FAIL;
        // The link keeps one reference to the proxy and one to the locator, so both outlive
        // changes to the graph until DetachChild or the destructor releases them.
        pProxy->AddRef();
        pLocator->AddRef();
        pLocator->AddChild(pProxy);
        pLocator->SetChanged();
        link = {pProxy, pLocator};
    }
    // Both lists must grow together, since a child and its link share one index. The parent is set
    // before PlaceChild because a graph-based child without a parent would not use the parent
    // matrix.
    m_Links.push_back(link);
    m_Children.push_back(pChild);
    pChild->SetParent(this);
    XMatrix43f matrix;
    RootChildMatrix(matrix);
    PlaceChild(static_cast<uint32_t>(m_Children.size() - 1), matrix);
    return S_OK;
}

HRESULT XGraphBasedInstance::DetachChild(IXResourceInstance* pChild)
{
    size_t i = 0;
    while (i < m_Children.size() && m_Children[i] != pChild)
        ++i;
    if (!QOR_CHECK(i < m_Children.size(), "false"))
        return E_FAIL;
    // A copy, since the entry is erased below. The proxy leaves the locator's children while the
    // link's references still keep both nodes alive.
    ChildLink link = m_Links[i];
    if (link.pProxy)
    {
        QOR_CHECK(RemoveChild(link.pLocator, link.pProxy), "bRemoved");
        link.pProxy->Release();
        link.pLocator->Release();
    }
    m_Links.erase(m_Links.begin() + static_cast<ptrdiff_t>(i));
    m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(i));
    pChild->SetParent(nullptr);
    // The last child gone, an instance placed by its position, rotation and
    // scale gets them back on its own root. One placed by a whole matrix
    // keeps that matrix: its parts were never set.
    if (!m_pParent && m_Children.empty() && m_bTransformValid)
        if (XTransform* pTransform = GetRootTransform())
        {
            pTransform->SetTranslate(m_Position.x, m_Position.y, m_Position.z);
            pTransform->SetRotate(m_Rotation.x, m_Rotation.y, m_Rotation.z);
            pTransform->SetScale(m_Scale.x, m_Scale.y, m_Scale.z);
        }
    return S_OK;
}

// Takes the root out of each recorded layer. A failure is remembered but does not stop the loop,
// so the remaining layers are still cleared. The list ends at -1 and is emptied in either case.
HRESULT XGraphBasedInstance::RemoveFromLayers()
{
    HRESULT hr = S_OK;
    SceneScript* pScript = CurrentScript();
    for (uint32_t i = 0; i <= kMaxInstanceLayers && m_aLayers[i] != -1; ++i)
    {
        SceneLayer* pLayer = pScript ? pScript->GetLayer(static_cast<uint32_t>(m_aLayers[i])) : nullptr;
        if (!pLayer || !m_pRoot || !RemoveChild(pLayer->GetNode(), m_pRoot))
            hr = E_FAIL;
    }
    ClearLayers();
    return hr;
}

HRESULT XGraphBasedInstance::OnFinalRelease()
{
    // The root must be released last, since RemoveFromLayers looks for it among each layer's
    // children. A failure of the base class takes precedence over one from the layers.
    const HRESULT hr = XResourceInstance::OnFinalRelease();
    const HRESULT hrLayers = RemoveFromLayers();
    ReleaseRoot();
    return XFAILED(hr) ? hr : hrLayers;
}

void XGraphBasedInstance::AbandonInitialise()
{
    RemoveFromLayers();
    ReleaseRoot();
    XResourceInstance::AbandonInitialise();
}

HRESULT XGraphBasedInstance::ApplyPosition(const XVector3f& v)
{
    if (XTransform* pTransform = GetRootTransform())
        pTransform->SetTranslate(v.x, v.y, v.z);
    return S_OK;
}

HRESULT XGraphBasedInstance::ApplyRotation(const XVector3f& v)
{
    if (XTransform* pTransform = GetRootTransform())
        pTransform->SetRotate(v.x, v.y, v.z);
    return S_OK;
}

HRESULT XGraphBasedInstance::ApplyScale(const XVector3f& v)
{
    if (XTransform* pTransform = GetRootTransform())
        pTransform->SetScale(v.x, v.y, v.z);
    return S_OK;
}

HRESULT XGraphBasedInstance::ApplyMatrix(const XMatrix43f& matrix)
{
    if (XTransform* pTransform = GetRootTransform())
    {
        // The matrix is written directly, so the changed mark must be cleared; otherwise the next
        // GrmGetCoreMatrix would rebuild it from translate, rotate and scale and lose this one.
        pTransform->m_Matrix = matrix;
        pTransform->ClearChanged();
    }
    return S_OK;
}

bool GrmRemoveChild(XInteriorNode* pNode, XContainer* pChild)
{
    return pNode && RemoveChild(pNode, pChild);
}

void GrmSetNodeHidden(XContainer* pNode, bool bHidden)
{
    if (!pNode)
        return;
    const uint8_t uFlags = pNode->GetInternalFlags();
    pNode->SetInternalFlags(bHidden ? (uFlags | kInternalFlagHidden) : (uFlags & ~kInternalFlagHidden));
}

bool GrmIsNodeHidden(const XContainer* pNode)
{
    return pNode && (pNode->GetInternalFlags() & kInternalFlagHidden) != 0;
}

HRESULT XGraphBasedInstance::ApplyVisible(bool bVisible)
{
    GrmSetNodeHidden(m_pRoot, !bVisible);
    return S_OK;
}

XSceneCamera* XGraphBasedInstance::FindCamera(const char* pszName)
{
    return QorCast<XSceneCamera>(GrmFindNode(m_pRoot, pszName));
}

XNode* XGraphBasedInstance::FindNode(const char* pszName)
{
    return GrmFindNode(m_pRoot, pszName);
}

HRESULT XGraphBasedInstance::GetRootMatrix(XMatrix43f* pMatrix)
{
    XTransform* pTransform = GetRootTransform();
    if (!pTransform)
        return E_FAIL;
    GrmGetCoreMatrix(pTransform, *pMatrix);
    return S_OK;
}

HRESULT XGraphBasedInstance::GetWorldMatrix(XMatrix43f* pMatrix)
{
    // After SetMatrix on an instance without a parent, the stored parts no longer describe where
    // it is, so the root's matrix is the answer.
    if (!m_bTransformValid && !m_pParent)
        return GetRootMatrix(pMatrix);
    return XResourceInstance::GetWorldMatrix(pMatrix);
}

HRESULT XGraphBasedInstance::SetMatrix(const XMatrix43f& matrix)
{
    // From here on the position, rotation and scale members are stale: equal values are no longer
    // skipped by the setters, and DetachChild does not restore them.
    m_bTransformValid = false;
    const HRESULT hr = ApplyMatrix(matrix);
    for (uint32_t i = 0; i < m_Children.size(); ++i)
    {
        XMatrix43f childMatrix;
        RootChildMatrix(childMatrix);
        PlaceChild(i, childMatrix);
    }
    return hr;
}

// Works by index and does not touch the layer list; AddToLayerByName is the one that records the
// layer. The sign is tested before the cast, which would turn -1 into a huge index.
HRESULT XGraphBasedInstance::AddToLayer(int32_t nLayer)
{
    SceneScript* pScript = CurrentScript();
    SceneLayer* pLayer = pScript && nLayer >= 0 ? pScript->GetLayer(static_cast<uint32_t>(nLayer)) : nullptr;
    if (!pLayer || !m_pRoot)
        return E_FAIL;
    pLayer->GetNode()->AddChild(m_pRoot);
    pLayer->GetNode()->SetChanged();
    return S_OK;
}

HRESULT XGraphBasedInstance::AddToLayerByName(const char* pszLayer)
{
    SceneScript* pScript = CurrentScript();
    SceneLayer* pLayer = pScript ? pScript->FindLayer(pszLayer) : nullptr;
    if (!pLayer || !m_pRoot)
        return E_FAIL;
    // A layer that does not fit the layer list is refused, so the final
    // release finds the root group in every layer it was added to.
    if (!AppendLayer(pLayer->GetIndex()))
        return E_FAIL;
    pLayer->GetNode()->AddChild(m_pRoot);
    pLayer->GetNode()->SetChanged();
    return S_OK;
}

HRESULT XGraphBasedInstance::RemoveFromLayer(const char* pszLayer)
{
    SceneScript* pScript = CurrentScript();
    SceneLayer* pLayer = pScript ? pScript->FindLayer(pszLayer) : nullptr;
    if (!pLayer || !m_pRoot || !RemoveChild(pLayer->GetNode(), m_pRoot))
        return E_FAIL;
    return S_OK;
}

// Moves the root to a child position in each named layer, where the last child counts as the
// front. The first name that fails ends the walk with E_FAIL, and layers handled before it keep
// their new order.
HRESULT XGraphBasedInstance::OrderInLayers(const char* pszLayers, bool bFront, uint32_t uPosition)
{
    SceneScript* pScript = CurrentScript();
    HRESULT hr = E_FAIL;
    bool bStop = false;
    ForEachName(pszLayers, [&](const XString& strName) {
        SceneLayer* pLayer = pScript ? pScript->FindLayer(strName) : nullptr;
        if (!pLayer || !m_pRoot)
        {
            hr = E_FAIL;
            bStop = true;
            return false;
        }
        XInteriorNode* pNode = pLayer->GetNode();
        const uint32_t uCount = pNode->GetChildCount();
        // On an empty node uCount - 1 wraps around; the uCount > 0 test below catches that.
        const uint32_t uOrder = bFront ? uCount - 1 : uPosition;
        if (!QOR_CHECK(uCount > 0 && uOrder < uCount, "uOrder < uCount"))
        {
            hr = E_FAIL;
            bStop = true;
            return false;
        }
        const int32_t nAt = IndexOfChild(pNode, m_pRoot);
        if (nAt == static_cast<int32_t>(uOrder))
            return true;
        if (nAt < 0)
        {
            hr = E_FAIL;
            bStop = true;
            return false;
        }
        uint32_t uOld = 0;
        IXSerializable** ppChildren =
            QorMFGetWritableData<IXSerializable*>(pNode, &XInteriorNode::m_Children, &uOld, uCount);
        if (!ppChildren)
        {
            hr = E_FAIL;
            bStop = true;
            return false;
        }
        // The root is lifted out, the children between the two positions shift by one, and it
        // drops into the gap. With R, A, B, C and position 2, A and B move down to give A, B, R,
        // C. With A, B, C, R and position 1, B and C move up to give A, R, B, C. The array keeps
        // the same pointers, so no reference changes hands.
        IXSerializable* pMoved = ppChildren[nAt];
        if (static_cast<uint32_t>(nAt) < uOrder)
            std::memmove(&ppChildren[nAt], &ppChildren[nAt + 1], (uOrder - static_cast<uint32_t>(nAt)) * sizeof(void*));
        else
            std::memmove(&ppChildren[uOrder + 1], &ppChildren[uOrder], (static_cast<uint32_t>(nAt) - uOrder) * sizeof(void*));
        ppChildren[uOrder] = pMoved;
        pNode->SetChanged();
        hr = S_OK;
        return true;
    });
    return bStop ? E_FAIL : hr;
}

HRESULT XGraphBasedInstance::SetLayerOrder(const char* pszLayers, uint32_t uPosition)
{
    return OrderInLayers(pszLayers, false, uPosition);
}

HRESULT XGraphBasedInstance::MoveToFront(const char* pszLayers)
{
    return OrderInLayers(pszLayers, true, 0);
}

// Sets the attribute on every page of the font. The |= runs the call for each page even after one
// has returned true, where a short-circuiting test would skip the rest. The result is true when at
// least one page returned true, and false for a font without pages.
bool QorSetFontPagesAttribute(XPsMultiTexFont* pFont, XAttribute* pAttribute)
{
    if (!QOR_CHECK(pFont != nullptr, "pFont"))
        return false;
    bool bReplaced = false;
    const uint32_t nPages = pFont->m_FontPages.GetCount();
    for (uint32_t i = 0; i < nPages; ++i)
        bReplaced |= QorSetAttribute(pFont->GetPage(i), pAttribute);
    return bReplaced;
}
