// The instance base: references, layers, transforms and children.
#include "xrm/XResourceInstance.h"

#include <algorithm>
#include <cstring>

#include "xmath/XMath.h"
#include "xmath/XMatrix.h"
#include "xrender/SceneScript.h"
#include "xrm/XBaseResourceDescriptor.h"
#include "xs/XS_Actions.h"

namespace
{
// Keeps an instance's transform, layers, flags and tree links, and turns changes into calls of the
// kind's Apply methods. The setters meet in SetComponent, which applies one component directly or
// runs UpdateTransform; that hands a matrix to the children, whose own setters carry it further
// down. Parent and child pointers hold no references, while the descriptor is counted. The last
// Release leads to OnFinalRelease, which undoes the links and resets the transform.
void Identity(XMatrix43f& m)
{
    m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}

// diag(scale) times the rotation basis, then the translation row.
void Compose(const XMatrix3f& b, const XVector3f& scale, const XVector3f& t, XMatrix43f& out)
{
    // Scaling the rows applies the scale before the rotation for row vectors. With an identity
    // basis, scale (2,1,1) and t (5,0,0), the point (1,0,0) lands at (7,0,0).
    out = {b.m11 * scale.x, b.m12 * scale.x, b.m13 * scale.x, b.m21 * scale.y, b.m22 * scale.y, b.m23 * scale.y,
           b.m31 * scale.z, b.m32 * scale.z, b.m33 * scale.z, t.x,             t.y,             t.z};
}

XMatrix3f EulerBasis(const XVector3f& r, uint32_t uOrder)
{
    XMatrix3f b;
    QorEulerRotation(r, uOrder, b);
    return b;
}

bool Equal(const XVector3f& a, const XVector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

XResourceInstance::XResourceInstance()
{
    // The end mark alone makes the list empty; entries behind it are not read until AppendLayer
    // has written them.
    m_aLayers[0] = -1;
    Identity(m_ParentMatrix);
}

XResourceInstance::~XResourceInstance()
{
    ClearDescriptor();
}

HRESULT XResourceInstance::QueryInterface(REFGUID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

uint32_t XResourceInstance::AddRef()
{
    // The count is the low 14 bits of the word, so it is masked out and merged back to keep the
    // upper two. At 0x3FFF it stays put instead of carrying into them.
    const uint16_t uRefs = m_uRefWord & kRefMask;
    if (!QOR_CHECK(uRefs != kRefMask, "m_uRefs != 0x3fff"))
        return uRefs;
    m_uRefWord = static_cast<uint16_t>((m_uRefWord & ~kRefMask) | (uRefs + 1));
    return uRefs + 1u;
}

uint32_t XResourceInstance::Release()
{
    const uint16_t uRefs = m_uRefWord & kRefMask;
    if (!QOR_CHECK(uRefs > 0, "m_uRefs > 0"))
        return 0;
    // The zero is stored before the final release, so IsUsed is already false while OnFinalRelease
    // runs.
    m_uRefWord = static_cast<uint16_t>((m_uRefWord & ~kRefMask) | (uRefs - 1));
    if (uRefs == 1)
        OnFinalRelease();
    return uRefs - 1u;
}

HRESULT XResourceInstance::SetParent(IXResourceInstance* pParent)
{
    m_pParent = pParent;
    return S_OK;
}

bool XResourceInstance::AppendLayer(int32_t nLayer)
{
    uint32_t n = 0;
    while (n < kMaxInstanceLayers && m_aLayers[n] != -1)
        ++n;
    // n is the index of the end mark. With nine layers it is 9, the last slot, and another layer
    // would leave no room for the mark.
    if (n >= kMaxInstanceLayers)
        return false;
    m_aLayers[n] = nLayer;
    m_aLayers[n + 1] = -1;
    return true;
}

HRESULT XResourceInstance::Initialise(IXBaseResourceDescriptor*, const char* pszLayers, bool bRealTime)
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    SceneScript* pScript = pManager ? pManager->GetSceneScript() : nullptr;
    HRESULT hr = S_OK;
    ClearLayers();
    const char* p = pszLayers ? pszLayers : "";
    // The end is tested after the lookup, so a null list still looks up one empty name. An unknown
    // name makes the result E_FAIL, but the names after it are still added.
    for (;;)
    {
        const char* pEnd = std::strchr(p, ',');
        const XString strName(p, static_cast<uint32_t>(pEnd ? pEnd - p : std::strlen(p)));
        const int32_t nLayer = pScript ? pScript->FindLayerIndex(strName) : -1;
        if (nLayer < 0)
            hr = E_FAIL;
        else if (!AppendLayer(nLayer))
        {
            // The list keeps nine layers and its end mark.
            QOR_CHECK(false, "false && \"Maximum number of layers exceeded\"");
            hr = E_FAIL;
            break;
        }
        if (!pEnd)
            break;
        p = pEnd + 1;
    }
    m_uFlags = static_cast<uint8_t>(bRealTime ? (m_uFlags | kFlagRealTime) : (m_uFlags & ~kFlagRealTime));
    return hr;
}

HRESULT XResourceInstance::SetPoolIndex(int16_t nIndex)
{
    m_nPoolIndex = nIndex;
    return S_OK;
}

void XResourceInstance::SetDescriptorRef(IXBaseResourceDescriptor* pDescriptor)
{
    // The new reference is taken before the old one is dropped, so setting the same descriptor
    // again cannot bring its count to zero in between.
    if (pDescriptor)
        pDescriptor->AddRef();
    IXBaseResourceDescriptor* pOld = m_pDescriptor;
    m_pDescriptor = pDescriptor;
    if (pOld)
        pOld->Release();
}

bool XResourceInstance::CheckDescriptorKind(IXBaseResourceDescriptor* pDescriptor, uint32_t uType,
                                            const char* pszTypeCheck)
{
    if (!QOR_CHECK(pDescriptor != nullptr, "pDescriptor != 0"))
        return false;
    // The kind's text is a fixed literal of its own, passed through.
    if (!QorCheck(pDescriptor->GetType() == uType, __FILE__, __LINE__, pszTypeCheck))
        return false;
    QOR_CHECK(pDescriptor->IsLoaded(), "pDescriptor->IsLoaded()");
    return true;
}

uint8_t XResourceInstance::GetSectionId()
{
    if (!QOR_CHECK(m_pDescriptor != nullptr, "m_pDescriptor != 0"))
        return 0;
    return *m_pDescriptor->GetSectionId();
}

HRESULT XResourceInstance::ClearDescriptor()
{
    SetDescriptorRef(nullptr);
    return S_OK;
}

HRESULT XResourceInstance::SetInheritMask(uint8_t uMask)
{
    if (uMask == m_uInheritMask)
        return S_OK;
    m_uInheritMask = uMask;
    // The position is unchanged, so it has to be forced. With children attached this runs
    // UpdateTransform, which gives them a matrix built with the new mask.
    const XVector3f position = m_Position;
    return SetPosition(position, true);
}

HRESULT XResourceInstance::SetComponent(XVector3f& rStored, const XVector3f& v, bool bForce, ApplyFn pfnApply)
{
    if (!bForce && Equal(v, rStored))
        return S_OK;
    rStored = v;
    // A lone instance can pass the single component to its kind. With a parent or children the
    // combined matrix is needed, so the whole transform is rebuilt.
    if (!m_pParent && m_Children.empty())
        return (this->*pfnApply)(rStored);
    return UpdateTransform(0);
}

HRESULT XResourceInstance::SetPosition(const XVector3f& v, bool bForce)
{
    return SetComponent(m_Position, v, bForce, &IXResourceInstance::ApplyPosition);
}

HRESULT XResourceInstance::SetRotation(const XVector3f& v, bool bForce)
{
    return SetComponent(m_Rotation, v, bForce, &IXResourceInstance::ApplyRotation);
}

HRESULT XResourceInstance::SetScale(const XVector3f& v, bool bForce)
{
    return SetComponent(m_Scale, v, bForce, &IXResourceInstance::ApplyScale);
}

void XResourceInstance::BuildLocalMatrix(const XVector3f& position, const XVector3f& rotation,
                                         const XVector3f& scale, uint32_t uRotateOrder, XMatrix43f& out)
{
    Compose(EulerBasis(rotation, uRotateOrder), scale, position, out);
}

void XResourceInstance::BuildChildMatrix(uint32_t uRotateOrder, XMatrix43f& out)
{
    XMatrix3f identity;
    identity.SetIdentity();
    const XVector3f one = {1, 1, 1}, zero = {0, 0, 0};
    XMatrix43f filtered;
    // The mask filters only this instance's own part; the parent matrix is applied whole. Mask 3,
    // for example, passes on position and rotation but uses a scale of one.
    Compose((m_uInheritMask & 2) ? EulerBasis(m_Rotation, uRotateOrder) : identity,
            (m_uInheritMask & 4) ? m_Scale : one, (m_uInheritMask & 1) ? m_Position : zero, filtered);
    if (m_pParent)
        XMatrix43f::Multiply(out, filtered, m_ParentMatrix);
    else
        out = filtered;
}

HRESULT XResourceInstance::UpdateTransform(uint32_t uRotateOrder)
{
    XMatrix43f local, world;
    BuildLocalMatrix(m_Position, m_Rotation, m_Scale, uRotateOrder, local);
    if (m_pParent)
        XMatrix43f::Multiply(world, local, m_ParentMatrix);
    else
        world = local;
    const HRESULT hr = ApplyMatrix(world);
    XMatrix43f children = world;
    // With mask 7 nothing is filtered and the child matrix would equal world, so the copy above
    // serves.
    if (m_uInheritMask != 7)
        BuildChildMatrix(uRotateOrder, children);
    for (IXResourceInstance* pChild : m_Children)
    {
        // The matrix must be stored before the position is set, because the forced SetPosition is
        // what makes the child use it. The child has a parent, so it runs its own UpdateTransform
        // and reaches its children in turn.
        pChild->SetParentMatrix(children);
        const XVector3f position = *pChild->GetPosition();
        pChild->SetPosition(position, true);
    }
    return hr;
}

HRESULT XResourceInstance::SetVisible(bool bVisible)
{
    if (bVisible == IsVisible())
        return S_OK;
    // Only this instance's flag changes; nothing is passed on to m_Children here.
    m_uFlags = static_cast<uint8_t>(bVisible ? (m_uFlags | kFlagVisible) : (m_uFlags & ~kFlagVisible));
    return ApplyVisible(bVisible);
}

HRESULT XResourceInstance::AttachChild(IXResourceInstance* pChild, const char*)
{
    if (!pChild)
        return E_POINTER;
    QOR_CHECK(pChild->GetAttached() == false, "pChild->GetAttached() == false");
    // The list entry and the parent link must both exist before the forced SetPosition below,
    // which then takes the UpdateTransform path and places the child at once. No reference is
    // taken on the child, and the base ignores the locator.
    m_Children.push_back(pChild);
    pChild->SetParent(this);
    const XVector3f position = m_Position;
    SetPosition(position, true);
    return S_OK;
}

HRESULT XResourceInstance::DetachChild(IXResourceInstance* pChild)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), pChild);
    if (!QOR_CHECK(it != m_Children.end(), "false"))
        return E_FAIL;
    m_Children.erase(it);
    // The stored parent matrix stays in the child but is not used while it has no parent. Nothing
    // is applied again here.
    pChild->SetParent(nullptr);
    return S_OK;
}

IXResourceInstance* XResourceInstance::GetChild(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < m_Children.size(), "uChildIndex < m_children.size()"))
        return nullptr;
    return m_Children[uIndex];
}

HRESULT XResourceInstance::GetWorldMatrix(XMatrix43f* pMatrix)
{
    // Computed afresh from the stored components in rotation order 0, without calling the kind's
    // Apply methods.
    XMatrix43f local;
    BuildLocalMatrix(m_Position, m_Rotation, m_Scale, 0, local);
    if (m_pParent)
        XMatrix43f::Multiply(*pMatrix, local, m_ParentMatrix);
    else
        *pMatrix = local;
    return S_OK;
}

HRESULT XResourceInstance::SetParentMatrix(const XMatrix43f& matrix)
{
    // Only stored; it takes effect at the next transform update.
    m_ParentMatrix = matrix;
    return S_OK;
}

HRESULT XResourceInstance::GetLayerNames(XString* pNames)
{
    *pNames = "";
    IXGraphicalResourceManager* pManager = GrmGetManager();
    SceneScript* pScript = pManager ? pManager->GetSceneScript() : nullptr;
    // Joins the names with commas, the form Initialise takes; without a manager or scene script
    // the result stays empty.
    for (uint32_t i = 0; i <= kMaxInstanceLayers && m_aLayers[i] != -1 && pScript; ++i)
    {
        const SceneLayer* pLayer = pScript->GetLayer(static_cast<uint32_t>(m_aLayers[i]));
        if (!pLayer)
            continue;
        if (i > 0)
            *pNames += ",";
        *pNames += pLayer->GetName();
    }
    return S_OK;
}

HRESULT XResourceInstance::OnFinalRelease()
{
    HRESULT hr = S_OK;
    if (m_pParent)
    {
        const HRESULT hrDetach = m_pParent->DetachChild(this);
        if (!QOR_CHECK(XSUCCEEDED(hrDetach), "false"))
            hr = hrDetach;
        // A successful detach has already cleared this through SetParent; the line matters when
        // the detach failed.
        m_pParent = nullptr;
    }
    // Each DetachChild erases the front entry, which ends the loop, and clears that child's parent
    // pointer so it does not keep pointing at a released instance.
    while (!m_Children.empty())
        DetachChild(m_Children.front());
    // The next user of the pool slot starts from the default transform. Flags, layers and
    // descriptor are left as they are here.
    m_Position = {0, 0, 0};
    m_Rotation = {0, 0, 0};
    m_Scale = {1, 1, 1};
    return hr;
}

void XResourceInstance::AbandonInitialise()
{
    // The count is masked to zero rather than released, so OnFinalRelease does not run for an
    // instance that was never fully set up.
    ResetReferences();
    ClearDescriptor();
    ClearLayers();
    m_pParent = nullptr;
    m_Children.clear();
    m_uFlags = 0;
    m_Position = {0, 0, 0};
    m_Rotation = {0, 0, 0};
    m_Scale = {1, 1, 1};
}
