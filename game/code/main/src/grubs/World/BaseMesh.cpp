/*
 * Keeps one world mesh as a plain record, m_Ld, and a view of the engine instance that shows it.
 * The transform, visibility and instance-colour setters write the record and pass the value on if
 * a view exists, so values set early take effect in CreateInstance. SetResourceName must come
 * before CreateInstance; Unload drops the view but keeps the name. SaveData and LoadData copy the
 * record, and PostLoad then brings the view into line with it. PlayAnim gives a clip a channel,
 * ResumeAnim sets it running, and UpdateChannels, called from LogicalUpdate, advances the running
 * channels and poses the view.
 */
#include "grubs/World/BaseMesh.h"
#include "grubs/World/MeshViewCreate.h"

#include <cstring>
#include <vector>

#include "grubs/Camera/CameraProject.h"
#include "anim/XPaperClipInstance.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BackgroundParticleEffectManager.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/NodeTransformElement.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Search.h"
#include "xs/XS_Shaders.h"
#include "xctr/XMFImpl.h"

QOR_IMPLEMENT_TASK_CLASS(BaseMesh, BaseEntity, XEntityClass, &CLSID_BaseMesh, &g_GameUnit)

namespace
{
// The view of an engine mesh instance.
class EngineMeshView final : public MeshView
{
public:
    // The view holds its own reference to the instance, which is why EngineFactory can let its
    // local pointer go when it returns.
    explicit EngineMeshView(XMeshInstance* pInstance) : m_pInst(pInstance) {}

    XMeshInstance* GetEngineInstance() override { return m_pInst.Get(); }
    void SetPosition(const XVector3f& v) override { m_pInst->SetPosition(v, false); }
    void SetRotation(const XVector3f& v) override { m_pInst->SetRotation(v, false); }
    void SetScale(const XVector3f& v) override { m_pInst->SetScale(v, false); }
    void SetVisible(bool bVisible) override { m_pInst->SetVisible(bVisible); }
    bool HasColourSet() override { return m_pInst->GetColorSet() != nullptr; }
    void SetColour(const float afColour[4]) override
    {
        m_pInst->SetColour(XColor4f{afColour[0], afColour[1], afColour[2], afColour[3]});
    }
    bool IsLit() override { return m_pInst->IsLit() == S_OK; }
    void RemoveLights() override { m_pInst->RemoveLights(); }
    // Replaces the whole set of layers with the comma-separated names in pszLayers. The old names
    // are copied into strOld before the first removal, so the walk does not read a list that
    // RemoveFromLayer is changing.
    void ChangeLayers(const char* pszLayers) override
    {
        XString strOld;
        m_pInst->GetLayerNames(&strOld);
        ForEachName(static_cast<const char*>(strOld), [this](const char* psz) { m_pInst->RemoveFromLayer(psz); });
        ForEachName(pszLayers, [this](const char* psz) { m_pInst->AddToLayerByName(psz); });
    }
    // The position is the translation row of the world matrix, m41 to m43. On failure *pOut is
    // left as it was, and BaseMesh::GetWorldPosition falls back to the stored position.
    bool GetWorldPosition(XVector3f* pOut) override
    {
        XMatrix43f m;
        if (XFAILED(m_pInst->GetWorldMatrix(&m)))
            return false;
        *pOut = XVector3f{m.m41, m.m42, m.m43};
        return true;
    }
    bool FindAnim(const char* pszName, uint32_t* puIndex) override
    {
        return XSUCCEEDED(m_pInst->FindAnim(pszName, puIndex));
    }
    uint32_t GetAnimCount() override { return m_pInst->GetAnimCount(); }
    float GetAnimLength(uint32_t uIndex) override { return m_pInst->GetAnimLength(uIndex); }
    void SetAnimPose(uint32_t uIndex, float fTime, float fWeight) override
    {
        m_pInst->SetAnimPose(uIndex, fTime, fWeight);
    }
    void UpdatePose() override { m_pInst->ApplyAnimPose(); }
    void StopAnims(int32_t nHandle) override { m_pInst->StopAnims(nHandle); }
    bool HasPaperClip() override { return m_pInst->GetPaperClipInstance() != nullptr; }
    // Works in two steps: it searches below the root for a node named pszShader, then asks that
    // node for the parameter. A node of another type gives null, as does an unknown parameter. The
    // pointer is borrowed, so a caller that keeps it, as SetShaderOverride does, must take its own
    // reference.
    XUniform* FindShaderParameter(const char* pszShader, const char* pszParameter) override
    {
        XContainer* pFound = Search(pszShader);
        XPsShaderInstance* pShader = QorDynamicCast<XPsShaderInstance>(pFound);
        XUniformInstance* pParam = pShader ? pShader->FindParameter(pszParameter) : nullptr;
        return pParam ? pParam->GetContents() : nullptr;
    }
    // m_Chain remembers the path to the last node asked for, so repeated calls for one node skip
    // the search and just multiply the chain again. Callers that alternate between two names
    // search the graph each time.
    bool GetNodeTransform(const char* pszNode, XMatrix43f* pOut) override
    {
        if (!NodeTransformElement::IsNamed(&m_Chain, pszNode) || m_Chain.m_Chain.empty())
        {
            const HRESULT hRes = NodeTransformElement::Find(pszNode, &m_Chain, m_pInst->GetRoot());
            if (!QOR_CHECK(XSUCCEEDED(hRes), "((HRESULT)(hRes) >= 0)"))
                return false;
        }
        NodeTransformElement::Concatenate(&m_Chain, pOut);
        return true;
    }
    bool GetLocatorTransform(const char* pszLocator, XMatrix43f* pOut) override
    {
        return XSUCCEEDED(m_pInst->GetLocatorTransform(pszLocator, pOut));
    }
    // Returns a handle, the index of the node in m_Locators. Nothing is removed from that list, so
    // a handle holds as long as this view does, but not for a view created later. Finding the same
    // locator twice appends it twice: the first call may return 0 and the second 1.
    int32_t FindLocator(const char* pszLocator) override
    {
        XInteriorNode* pNode =
            pszLocator ? QorDynamicCast<XInteriorNode>(GrmFindNode(m_pInst->GetRoot(), pszLocator)) : nullptr;
        if (!pNode)
            return -1;
        m_Locators.emplace_back(pNode);
        return static_cast<int32_t>(m_Locators.size() - 1);
    }
    // Takes a handle from FindLocator. The range check also covers the -1 that FindLocator returns
    // for a missing locator, so a caller may pass its result straight on.
    bool GetFoundLocatorPosition(int32_t nLocator, XVector3f* pOut) override
    {
        XMatrix43f m;
        if (nLocator < 0 || static_cast<size_t>(nLocator) >= m_Locators.size() ||
            XFAILED(m_pInst->GetNodeLocatorTransform(m_Locators[static_cast<size_t>(nLocator)].Get(), &m)))
            return false;
        *pOut = XVector3f{m.m41, m.m42, m.m43};
        return true;
    }
    std::unique_ptr<LocatorNode> AttachNullNode(const char* pszLocator, const char* pszLayers) override;
    // An empty node name is turned into null, so "" and null mean the same to the engine call. A
    // child view without an engine instance cannot be attached and gives false.
    bool AttachChild(MeshView* pChild, const char* pszNode) override
    {
        XMeshInstance* pOther = pChild ? pChild->GetEngineInstance() : nullptr;
        return pOther && XSUCCEEDED(m_pInst->AttachChild(pOther, pszNode && *pszNode ? pszNode : nullptr));
    }
    bool RemoveChild(MeshView* pChild) override
    {
        XMeshInstance* pOther = pChild ? pChild->GetEngineInstance() : nullptr;
        return pOther && XSUCCEEDED(m_pInst->DetachChild(pOther));
    }
    bool HasParent() override { return m_pInst->GetParent() != nullptr; }
    void DetachFromParent() override
    {
        if (IXResourceInstance* pParent = m_pInst->GetParent())
            pParent->DetachChild(m_pInst.Get());
    }
    bool ShareLightsFrom(MeshView* pFrom) override
    {
        XMeshInstance* pOther = pFrom ? pFrom->GetEngineInstance() : nullptr;
        return pOther && XSUCCEEDED(m_pInst->ShareLights(pOther));
    }
    XPaperClipInstance* GetPaperClip() override { return m_pInst->GetPaperClipInstance(); }
    // Appends a cull attribute with culling off to the paper clip's shader. Meshes without a paper
    // clip, or whose clip has no shader, are left alone and give false. The creation reference is
    // released after the append, as the shader's attribute list then holds the attribute. Each
    // successful call appends another one, so one call per shader is enough.
    bool MakeDoubleSided() override
    {
        XPaperClipInstance* pClip = m_pInst->GetPaperClipInstance();
        XSimpleShader* pShader = pClip ? pClip->GetShader() : nullptr;
        XCullFace* pCull = pShader ? QorCreateHeld<XCullFace>() : nullptr;
        if (!pCull)
            return false;
        pCull->m_eCullMode = kCullModeOff;
        pCull->SetChanged();
        QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, pCull);
        pCull->Release();
        return true;
    }

private:
    // Calls fn for each non-empty name of a comma-separated list; null counts as an empty list.
    // For "A,,B" the first pass has n = 1 and steps over the comma, the second has n = 0 and makes
    // no call, and the third passes "B" and stops at the terminator. Spaces are not trimmed. The
    // string handed to fn lives just for that call.
    template <class F> static void ForEachName(const char* pszList, F fn)
    {
        const char* p = pszList ? pszList : "";
        while (*p)
        {
            const char* pEnd = std::strchr(p, ',');
            const size_t n = pEnd ? static_cast<size_t>(pEnd - p) : std::strlen(p);
            if (n > 0)
            {
                const XString strName(p, static_cast<uint32_t>(n));
                fn(static_cast<const char*>(strName));
            }
            p += n;
            if (*p == ',')
                ++p;
        }
    }
    // Returns the node with this name below the instance's root, or null. The comparison with S_OK
    // matters, because a success code such as S_FALSE must not count as a hit. The search action
    // is released before returning, and the result is a borrowed pointer into the graph.
    XContainer* Search(const char* pszName)
    {
        XSearchAction* pSearch = XSearchAction::Create();
        if (!pSearch)
            return nullptr;
        XContainer* pResult = nullptr;
        pSearch->SetSearchName(pszName);
        if (m_pInst->GetRoot() && pSearch->Apply(m_pInst->GetRoot()) == S_OK)
            pResult = pSearch->GetResult();
        pSearch->Release();
        return pResult;
    }

    QorPtr<XMeshInstance> m_pInst;
    // The path to the node last asked for in GetNodeTransform, kept between calls as a one-entry
    // cache.
    NodeTransformElement m_Chain;
    // The nodes FindLocator found, held while the view lives.
    std::vector<QorPtr<XInteriorNode>> m_Locators;
};

// A "Null" instance hung at a locator.
class EngineLocatorNode final : public LocatorNode
{
public:
    explicit EngineLocatorNode(IXResourceInstance* pInst) : m_pInst(pInst) {}
    // Destroying the object takes the null node off its parent, so whoever owns the LocatorNode
    // decides how long the node hangs there. The parent may be null, for instance when
    // AttachNullNode fails to attach and drops the object.
    ~EngineLocatorNode() override
    {
        if (IXResourceInstance* pParent = m_pInst->GetParent())
            pParent->DetachChild(m_pInst.Get());
    }
    bool GetWorldPosition(XVector3f* pOut) override
    {
        XMatrix43f m;
        if (XFAILED(m_pInst->GetWorldMatrix(&m)))
            return false;
        *pOut = XVector3f{m.m41, m.m42, m.m43};
        return true;
    }
    IXResourceInstance* GetEngineInstance() override { return m_pInst.Get(); }

private:
    QorPtr<IXResourceInstance> m_pInst;
};

// The null instance is wrapped before it is attached, so a failed attach frees it through pNode.
// The wrapper holds its own reference, which lets the creation reference be released at once while
// pNull stays valid for the attach.
std::unique_ptr<LocatorNode> EngineMeshView::AttachNullNode(const char* pszLocator, const char* pszLayers)
{
    IXResourceInstance* pNull = nullptr;
    if (XFAILED(QorHelp::GrmCreateInstance("Null", &pNull, pszLayers, false)) || !pNull)
        return nullptr;
    auto pNode = std::make_unique<EngineLocatorNode>(pNull);
    pNull->Release();
    if (XFAILED(m_pInst->AttachChild(pNull, pszLocator)))
        return nullptr;
    return pNode;
}

// The default factory. Null means that the resource could not be created as a mesh instance; the
// callers treat that as a missing mesh.
std::unique_ptr<MeshView> EngineFactory(const char* pszName, const char* pszLayers)
{
    QorPtr<XMeshInstance> pInst;
    if (XFAILED(GrmCreateInstance<XMeshInstance>(pszName, pInst, pszLayers, false)) || !pInst)
        return nullptr;
    return std::make_unique<EngineMeshView>(pInst.Get());
}

// One factory serves every BaseMesh as well as CreateMeshView and HasResource. SetViewFactory
// replaces it, and views that already exist are not affected.
MeshViewFactory g_pfnFactory = &EngineFactory;

// Whether a shader and a parameter name fit their 40-character fields:
// names of 39 characters or more are reported, and those that would not
// fit with the terminator are refused.
bool ShaderNamesFit(const char* pszShader, const char* pszParameter)
{
    const size_t nS = std::strlen(pszShader);
    const size_t nP = std::strlen(pszParameter);
    QOR_CHECK(nS < 39, "QorStrlen(szShaderName) < sizeof(Mn.m_Name) - 1");
    QOR_CHECK(nP < 39, "QorStrlen(szParameterName) < sizeof(Mn.m_Name) - 1");
    return nS < 40 && nP < 40;
}

// Clears the whole field first, so no bytes of a longer earlier name stay behind in the record
// that SaveData copies. The name must have passed ShaderNamesFit, and it must not point into the
// field itself, since the clearing would wipe it.
void StoreName(char (&acField)[40], const char* pszName)
{
    std::memset(acField, 0, sizeof(acField));
    std::memcpy(acField, pszName, std::strlen(pszName));
}

XVector3f Vec(const float af[3])
{
    return XVector3f{af[0], af[1], af[2]};
}
} // namespace

// Returns the factory that was in use, so that a caller can put it back later. Null selects the
// engine factory, so g_pfnFactory is never null and is called without a check.
MeshViewFactory BaseMesh::SetViewFactory(MeshViewFactory pfn)
{
    MeshViewFactory pOld = g_pfnFactory;
    g_pfnFactory = pfn ? pfn : &EngineFactory;
    return pOld;
}

std::unique_ptr<MeshView> CreateMeshView(const char* pszName, const char* pszLayers)
{
    if (!pszName || !*pszName)
        return nullptr;
    return g_pfnFactory(pszName, pszLayers ? pszLayers : "");
}

std::unique_ptr<MeshView> WrapMeshView(XMeshInstance* pInstance)
{
    return pInstance ? std::make_unique<EngineMeshView>(pInstance) : nullptr;
}

// Answers by creating a full instance and dropping it again, so it costs as much as loading the
// mesh and does not suit a call made every update.
bool BaseMesh::HasResource(const char* pszName)
{
    return pszName && *pszName && g_pfnFactory(pszName, "") != nullptr;
}

// Goes to the engine instance directly, so a view that has none, such as one from another factory,
// gives false.
bool MeshView::AddLight(XNode* pLight)
{
    XMeshInstance* pInst = GetEngineInstance();
    return pInst && pLight && XSUCCEEDED(pInst->AddLight(pLight));
}

// The record is cleared as raw memory, padding included, because SaveData copies it byte for byte.
// The fields for which zero is a real value are set afterwards: clip 0 is a valid clip, so free
// channels and the rest clip need -1, and scales and colours start at 1.
BaseMesh::BaseMesh()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    for (int32_t i = 0; i < kChannels; ++i)
        ClearChannel(i);
    m_Ld.m_RestClip = -1;
    for (int32_t i = 0; i < 3; ++i)
        m_Ld.m_afScale[i] = 1.0f;
    for (int32_t i = 0; i < 4; ++i)
        m_Ld.m_afInstanceColour[i] = m_Ld.m_afShaderColour[i] = 1.0f;
    m_Ld.m_Visible = 1;
    m_Ld.m_fDepthScale = 1.0f;
    m_Ld.m_fShaderValue = kColourParameter;
}

// The two uniforms are held by counted references apart from the view, and Unload does not touch
// them, so they are released here.
BaseMesh::~BaseMesh()
{
    Unload();
    if (m_pCachedUniform)
        m_pCachedUniform->Release();
    m_pCachedUniform = nullptr;
    ReleaseColourUniform();
    m_pView.reset();
}

void BaseMesh::ReleaseColourUniform()
{
    if (m_pColourUniform)
        m_pColourUniform->Release();
    m_pColourUniform = nullptr;
}

XMeshInstance* BaseMesh::GetMeshInstance() const
{
    return m_pView ? m_pView->GetEngineInstance() : nullptr;
}

// Frees the channel: a clip of -1 is what PlayAnim looks for when it needs a place. m_ChanFlags is
// not reset here; Unload zeroes it and PlayAnim writes it anew.
void BaseMesh::ClearChannel(int32_t i)
{
    m_Ld.m_ChanClip.Set(i, -1);
    m_Ld.m_ChanTime.Set(i, 0.0f);
    m_Ld.m_ChanSpeed.Set(i, 0.0f);
    m_Ld.m_ChanLength.Set(i, 0.0f);
    m_Ld.m_ChanLoopCount.Set(i, 0);
    m_Ld.m_ChanRunning.Set(i, 0);
    m_Ld.m_ChanMode.Set(i, kAnimOnce);
    m_Ld.m_ChanDirection.Set(i, 0);
}

// ---------------------------------------------------------------------------
// Resource and instance

void BaseMesh::SetResourceName(const char* pszName, bool bScreenSpace)
{
    // Null is reported and ignored. A name that just fits, with n equal to the field size minus 1,
    // is reported but still stored; a longer one is refused and the old mesh stays.
    if (!QOR_CHECK(pszName != nullptr, "pResourceName"))
        return;
    const size_t n = std::strlen(pszName);
    QOR_CHECK(n < sizeof(m_Ld.m_Name) - 1, "QorStrlen(pResourceName) < sizeof(Mn.m_Name) - 1");
    // A name that does not fit its field with the terminator is refused.
    if (n >= sizeof(m_Ld.m_Name))
        return;
    // A second name on the same object starts afresh. The old view goes, and the rest clip must be
    // forgotten, because its index belongs to the clips of the old resource. A screen-space flag
    // from the earlier name is dropped too and has to be asked for again.
    if (m_Ld.m_MeshFlags & kMeshFlag_Initialised)
    {
        Unload();
        std::memset(m_Ld.m_Name, 0, sizeof(m_Ld.m_Name));
        m_Ld.m_MeshFlags = 0;
        m_Ld.m_RestClip = -1;
        m_Ld.m_RunningClock = 0;
    }
    if (bScreenSpace)
        m_Ld.m_MeshFlags |= kMeshFlag_ScreenSpace;
    std::memset(m_Ld.m_Name, 0, sizeof(m_Ld.m_Name));
    std::memcpy(m_Ld.m_Name, pszName, n);
    m_Ld.m_MeshFlags |= kMeshFlag_Initialised;
}

void BaseMesh::CreateInstance(const char* pszLayers)
{
    // A second call does nothing while an instance exists, so other layers need an Unload first or
    // a change through the view.
    if (m_Ld.m_MeshFlags & kMeshFlag_Instanced)
        return;
    if (!QOR_CHECK((m_Ld.m_MeshFlags & kMeshFlag_Initialised) != 0, "Mesh not initailised with a resource name"))
        return;
    const char* pszList = pszLayers ? pszLayers : "";
    // The new view is kept in a local until it is known to exist. On failure the record is not
    // marked as instanced, and a later call can try again.
    std::unique_ptr<MeshView> pView = g_pfnFactory(m_Ld.m_Name, pszList);
    if (!QOR_CHECK(pView != nullptr, "Failed to mesh instance"))
        return;
    m_pView = std::move(pView);

    // Hands over what the setters stored before there was a view. The depth scale is not part of
    // this; LogicalUpdate applies it from its next run on.
    UpdateInstancePosition();
    m_pView->SetRotation(Vec(m_Ld.m_afRotation));
    m_pView->SetScale(Vec(m_Ld.m_afScale));
    if (m_pView->HasColourSet())
        m_pView->SetColour(m_Ld.m_afInstanceColour);
    m_pView->SetVisible(m_Ld.m_Visible != 0);

    TaskMan* pTaskMan = TaskMan::GetInstance();
    // Without this stamp the first UpdateChannels would measure the time since 0, and a running
    // clip would jump far ahead.
    m_Ld.m_LastUpdateTime = pTaskMan ? pTaskMan->GetTime() : 0;
    m_Ld.m_MeshFlags |= kMeshFlag_Instanced;

    QOR_CHECK(pszLayers != nullptr, "pszName");
    const size_t n = std::strlen(pszList);
    QOR_CHECK(n < sizeof(m_Ld.m_Layers), "QorStrlen( pszName ) < sizeof( m_Name )");
    // A list too long for the field is cut to fit with its terminator. The view has already
    // received the full list, so the cut shows just in ReapplyLayers and after a reload. The bytes
    // of the field are cleared first, so pszLayers must not point into m_Ld.
    const size_t nCopy = n < sizeof(m_Ld.m_Layers) - 1 ? n : sizeof(m_Ld.m_Layers) - 1;
    std::memset(m_Ld.m_Layers, 0, sizeof(m_Ld.m_Layers));
    std::memcpy(m_Ld.m_Layers, pszList, nCopy);

    ApplyRestPose();
    Resume();
    // Makes the next SetNamedUniform search the new instance instead of writing to the uniform
    // cached from the previous one.
    m_uCachedUniformHash = 0;

    // A lit mesh takes the theme's scene light while there is a
    // background manager.
    if (m_pView->IsLit())
        if (BackgroundMan* pBackgrounds = BackgroundMan::GetInstance())
            pBackgrounds->AddThemeLight(*m_pView);
}

// Drops the view and puts channels, transform, visibility and instance colour back to their
// defaults, then suspends the task. The name, layers, rest clip and shader names stay, so
// CreateInstance can follow directly, but a position set earlier has to be set again.
void BaseMesh::Unload()
{
    if (m_pView && m_pView->IsLit())
        m_pView->RemoveLights();
    // Keeps just the Initialised bit: the name is still valid, while the instanced and
    // screen-space bits are cleared.
    m_Ld.m_MeshFlags &= kMeshFlag_Initialised;
    for (int32_t i = 0; i < kChannels; ++i)
    {
        ClearChannel(i);
        m_Ld.m_ChanFlags.Set(i, 0);
    }
    m_Ld.m_LastUpdateTime = 0;
    m_Ld.m_Visible = 1;
    for (int32_t i = 0; i < 3; ++i)
    {
        m_Ld.m_afPosition[i] = m_Ld.m_afRotation[i] = 0.0f;
        m_Ld.m_afScale[i] = 1.0f;
    }
    for (float& f : m_Ld.m_afInstanceColour)
        f = 1.0f;
    m_pView.reset();
    Suspend();
}

// Goes further than Unload: the name is forgotten as well, so SetResourceName is needed before the
// next CreateInstance.
void BaseMesh::Reset()
{
    Unload();
    std::memset(m_Ld.m_Name, 0, sizeof(m_Ld.m_Name));
    m_Ld.m_MeshFlags = 0;
    m_Ld.m_RestClip = -1;
    m_Ld.m_RunningClock = 0;
}

void BaseMesh::ReapplyLayers()
{
    if (m_pView)
        m_pView->ChangeLayers(m_Ld.m_Layers);
}

// ---------------------------------------------------------------------------
// Transform and visibility

void BaseMesh::SetPosition(float x, float y, float z)
{
    m_Ld.m_afPosition[0] = x;
    m_Ld.m_afPosition[1] = y;
    m_Ld.m_afPosition[2] = z;
    if (m_pView)
        UpdateInstancePosition();
}

void BaseMesh::UpdateInstancePosition()
{
    if (!m_pView)
        return;
    if (!(m_Ld.m_MeshFlags & kMeshFlag_ScreenSpace))
    {
        m_pView->SetPosition(Vec(m_Ld.m_afPosition));
        return;
    }
    // A screen-space mesh is drawn at the screen point of its world
    // position, so it follows the camera.
    XVector3f vScreen{0.0f, 0.0f, 0.0f};
    // The projection uses z = 0 and the result is flattened to z = 0, so the stored z has no
    // effect on a screen-space mesh. The point is worked out at the time of the call, with the
    // camera as it then stands.
    ProjectWorldToScreen(XVector3f{m_Ld.m_afPosition[0], m_Ld.m_afPosition[1], 0.0f}, &vScreen);
    vScreen.z = 0.0f;
    m_pView->SetPosition(vScreen);
}

void BaseMesh::SetRotation(float x, float y, float z)
{
    m_Ld.m_afRotation[0] = x;
    m_Ld.m_afRotation[1] = y;
    m_Ld.m_afRotation[2] = z;
    if (m_pView)
        m_pView->SetRotation(Vec(m_Ld.m_afRotation));
}

void BaseMesh::SetScale(float x, float y, float z)
{
    m_Ld.m_afScale[0] = x;
    m_Ld.m_afScale[1] = y;
    m_Ld.m_afScale[2] = z;
    if (m_pView)
        m_pView->SetScale(Vec(m_Ld.m_afScale));
}

void BaseMesh::SetVisible(bool bVisible)
{
    m_Ld.m_Visible = bVisible ? 1 : 0;
    if (m_pView)
        m_pView->SetVisible(bVisible);
}

// Prefers the engine's matrix, which takes in any parent the mesh is attached to. The stored
// position is the fallback when there is no view or the matrix cannot be had.
void BaseMesh::GetWorldPosition(XVector3f* pOut)
{
    if (m_pView && m_pView->GetWorldPosition(pOut))
        return;
    *pOut = Vec(m_Ld.m_afPosition);
}

// ---------------------------------------------------------------------------
// Colours and shader parameters

void BaseMesh::SetInstanceColour(float r, float g, float b, float a)
{
    m_Ld.m_afInstanceColour[0] = r;
    m_Ld.m_afInstanceColour[1] = g;
    m_Ld.m_afInstanceColour[2] = b;
    m_Ld.m_afInstanceColour[3] = a;
    if (m_pView && m_pView->HasColourSet())
        m_pView->SetColour(m_Ld.m_afInstanceColour);
}

// With a colour uniform bound, red, green and blue are clamped to 0..1 in the caller's own array,
// while alpha passes unchanged: {1.5, -0.2, 0.5, 2} becomes {1, 0, 0.5, 2}. Without one the values
// are stored unclamped.
void BaseMesh::SetColour(float afColour[4])
{
    if (m_pColourUniform)
    {
        for (int32_t i = 0; i < 3; ++i)
            afColour[i] = afColour[i] < 0.0f ? 0.0f : (afColour[i] > 1.0f ? 1.0f : afColour[i]);
        m_pColourUniform->SetValue(afColour);
    }
    std::memcpy(m_Ld.m_afShaderColour, afColour, sizeof(m_Ld.m_afShaderColour));
}

// Binds the colour parameter that SetColour writes to. The names are stored even when there is no
// view or the parameter is not found, and PostLoad uses them to bind again.
void BaseMesh::SetShaderOverride(const char* pszShader, const char* pszParameter)
{
    // Names that do not fit their fields are refused before anything
    // changes, so the previous binding and names stay as they were.
    const char* pszS = pszShader ? pszShader : "";
    const char* pszP = pszParameter ? pszParameter : "";
    if (!ShaderNamesFit(pszS, pszP))
        return;

    XUniformVector4f* pNew = nullptr;
    if (m_pView)
    {
        XUniform* pFound = m_pView->FindShaderParameter(pszS, pszP);
        if (pFound)
        {
            pNew = QorDynamicCast<XUniformVector4f>(pFound);
            QOR_CHECK(pNew != nullptr, "pParam->IsKindOf(XUniformVector4f)");
        }
    }
    // The new uniform is referenced before the old one is released, because both may be the same
    // object and the release could otherwise destroy it.
    if (pNew)
        pNew->AddRef();
    ReleaseColourUniform();
    m_pColourUniform = pNew;
    StoreName(m_Ld.m_ShaderName, pszS);
    StoreName(m_Ld.m_ParameterName, pszP);
    // This marker tells PostLoad that the stored names mean a colour and not a float.
    m_Ld.m_fShaderValue = kColourParameter;
}

// Shares the name fields with SetShaderOverride, so the record remembers one parameter, that of
// the last call, and PostLoad restores that one. A missing parameter is reported, but names and
// value are still stored.
void BaseMesh::SetShaderFloat(const char* pszShader, const char* pszParameter, float fValue)
{
    const char* pszS = pszShader ? pszShader : "";
    const char* pszP = pszParameter ? pszParameter : "";
    XUniformFloat* pParam = nullptr;
    if (m_pView)
        pParam = QorDynamicCast<XUniformFloat>(m_pView->FindShaderParameter(pszS, pszP));
    if (QOR_CHECK(pParam != nullptr, "pParam"))
        QorSetField(pParam, &XUniformFloat::m_fValue, fValue);
    if (!ShaderNamesFit(pszS, pszP))
        return;
    StoreName(m_Ld.m_ShaderName, pszS);
    StoreName(m_Ld.m_ParameterName, pszP);
    m_Ld.m_fShaderValue = fValue;
}

// Writes straight to the uniform and leaves no trace in the record, so the value does not come
// back after a reload and must be set again.
void BaseMesh::SetShaderVector(const char* pszShader, const char* pszParameter, const float* pfValue4)
{
    if (!m_pView || !pszShader || !pszParameter || !pfValue4)
        return;
    if (XUniformVector4f* p = QorDynamicCast<XUniformVector4f>(m_pView->FindShaderParameter(pszShader, pszParameter)))
        p->SetValue(pfValue4);
}

// Looks for a uniform by its own name, without a shader name, and keeps the last one found. The
// hash is stored before the search, so a name that is not there is searched for once and not on
// every call. The value is not recorded for reloading, and the result is 0 in every case.
int32_t BaseMesh::SetNamedUniform(const char* pszName, float fValue)
{
    if (!m_pView || !pszName)
        return 0;
    const uint32_t uHash = QorStringHash(pszName);
    if (uHash != m_uCachedUniformHash)
    {
        m_uCachedUniformHash = uHash;
        if (m_pCachedUniform)
            m_pCachedUniform->Release();
        m_pCachedUniform = nullptr;
        XMeshInstance* pInst = m_pView->GetEngineInstance();
        XSearchAction* pSearch = pInst && pInst->GetRoot() ? XSearchAction::Create() : nullptr;
        if (pSearch)
        {
            pSearch->SetSearchName(pszName);
            if (pSearch->Apply(pInst->GetRoot()) == S_OK)
                m_pCachedUniform = QorDynamicCast<XUniform>(pSearch->GetResult());
            if (m_pCachedUniform)
                m_pCachedUniform->AddRef();
            pSearch->Release();
        }
    }
    if (XUniformFloat* p = QorDynamicCast<XUniformFloat>(m_pCachedUniform))
        QorSetField(p, &XUniformFloat::m_fValue, fValue);
    return 0;
}

HRESULT BaseMesh::GetNodeTransform(const char* pszNode, XMatrix43f* pOut)
{
    if (!m_pView || !pOut)
        return E_FAIL;
    return m_pView->GetNodeTransform(pszNode, pOut) ? S_OK : E_FAIL;
}

// Both checks run before either result is tested, so two missing meshes give two reports. S_OK
// tells that both views existed; whether the engine accepted the node name is not passed on.
HRESULT BaseMesh::AttachMesh(MeshView* pChild, const char* pszNode, bool bShareLights)
{
    const bool bOwn = QOR_CHECK(m_pView != nullptr, "No mesh to attach to");
    const bool bChild = QOR_CHECK(pChild != nullptr, "No mesh to attach");
    if (!bOwn || !bChild)
        return E_FAIL;
    m_pView->AttachChild(pChild, pszNode);
    if (bShareLights)
        ShareLights(m_pView.get(), pChild);
    return S_OK;
}

HRESULT BaseMesh::AttachToMesh(MeshView* pParent, const char* pszNode, bool bShareLights)
{
    const bool bOwn = QOR_CHECK(m_pView != nullptr, "Our mesh does not exist yet");
    const bool bParent = QOR_CHECK(pParent != nullptr, "No mesh to attach");
    if (!bOwn || !bParent)
        return E_FAIL;
    pParent->AttachChild(m_pView.get(), pszNode);
    if (bShareLights)
        ShareLights(pParent, m_pView.get());
    return S_OK;
}

HRESULT BaseMesh::AttachBaseMesh(BaseMesh* pOther, const char* pszNode, bool bShareLights)
{
    const bool bOwn = QOR_CHECK(m_pView != nullptr, "No mesh to attach to");
    const bool bOther = QOR_CHECK(pOther && pOther->m_pView, "No mesh to attach");
    if (!bOwn || !bOther)
        return E_FAIL;
    return AttachMesh(pOther->m_pView.get(), pszNode, bShareLights);
}

// Checks just the parent object. A parent without a view is passed on as null, which AttachToMesh
// reports and refuses. Lights are not shared on this path.
HRESULT BaseMesh::AttachToBaseMesh(BaseMesh* pParent, const char* pszNode)
{
    if (!QOR_CHECK(pParent != nullptr, "No mesh to attach to"))
        return E_FAIL;
    return AttachToMesh(pParent->m_pView.get(), pszNode, false);
}

void BaseMesh::Detach()
{
    if (m_pView && m_pView->HasParent())
        m_pView->DetachFromParent();
}

bool BaseMesh::IsAttached()
{
    return m_pView && m_pView->HasParent();
}

HRESULT BaseMesh::RemoveChildMesh(BaseMesh* pOther)
{
    if (!m_pView || !pOther || !pOther->m_pView)
        return E_FAIL;
    return m_pView->RemoveChild(pOther->m_pView.get()) ? S_OK : E_FAIL;
}

// Both meshes must be lit. An unlit one gives E_FAIL without a report, which the attach methods
// ignore, so attaching unlit meshes with bShareLights still succeeds.
HRESULT BaseMesh::ShareLights(MeshView* pFrom, MeshView* pTo)
{
    const bool bFrom = QOR_CHECK(pFrom != nullptr, "No mesh");
    const bool bTo = QOR_CHECK(pTo != nullptr, "No mesh");
    if (!bFrom || !bTo || !pFrom->IsLit() || !pTo->IsLit())
        return E_FAIL;
    return pTo->ShareLightsFrom(pFrom) ? S_OK : E_FAIL;
}

HRESULT BaseMesh::AttachParticle(BaseParticleEffect* pEffect, const char* pszNode)
{
    const bool bOwn = QOR_CHECK(m_pView != nullptr, "No mesh to attach to");
    const bool bEffect = QOR_CHECK(pEffect != nullptr, "No Particle to attach");
    if (!bOwn || !bEffect)
        return E_FAIL;
    pEffect->AttachToMeshInstance(m_pView.get(), pszNode, 1.5707964f);
    return S_OK;
}

int32_t BaseMesh::FindPaperClipNode(const char* pszName)
{
    XPaperClipInstance* p = m_pView ? m_pView->GetPaperClip() : nullptr;
    return p && pszName ? p->FindNode(pszName) : -1;
}

// With node -1 or without a paper clip, *pOut is not written, so the caller has to fill it
// beforehand or use the overload by name, which returns false for a missing node.
void BaseMesh::GetPaperClipNodeTransform(int32_t nNode, XMatrix43f* pOut)
{
    XPaperClipInstance* p = m_pView ? m_pView->GetPaperClip() : nullptr;
    if (p && nNode != -1)
        p->GetNodeTransform(nNode, pOut);
}

bool BaseMesh::GetPaperClipNodeTransform(const char* pszName, XMatrix43f* pOut)
{
    const int32_t nNode = FindPaperClipNode(pszName);
    if (nNode == -1)
        return false;
    GetPaperClipNodeTransform(nNode, pOut);
    return true;
}

void BaseMesh::SetPaperClipModifier(int32_t nNode, uint32_t uModifier, float fX, float fY, float fAngle,
                                    int32_t nValue)
{
    if (XPaperClipInstance* p = m_pView ? m_pView->GetPaperClip() : nullptr)
        p->SetNodeModifier(nNode, uModifier, fX, fY, fAngle, static_cast<uint32_t>(nValue));
}

bool BaseMesh::SetPaperClipModifier(const char* pszName, uint32_t uModifier, float fX, float fY, float fAngle,
                                    int32_t nValue)
{
    const int32_t nNode = FindPaperClipNode(pszName);
    if (nNode == -1)
        return false;
    SetPaperClipModifier(nNode, uModifier, fX, fY, fAngle, nValue);
    return true;
}

void BaseMesh::ClearPaperClipModifiers()
{
    if (XPaperClipInstance* p = m_pView ? m_pView->GetPaperClip() : nullptr)
        p->ClearModifiers();
}

// The engine instance is asked for its paper clip before the texture call, so plain meshes and
// views without an instance give null. The two setters that follow apply the same test and do
// nothing.
XImage* BaseMesh::GetPaperClipTexture()
{
    XMeshInstance* p = GetMeshInstance();
    return p && p->GetPaperClipInstance() ? p->GetPaperClipTexture() : nullptr;
}

void BaseMesh::SetPaperClipTexture(XImage* pTexture)
{
    XMeshInstance* p = GetMeshInstance();
    if (p && p->GetPaperClipInstance())
        p->SetPaperClipTexture(pTexture);
}

void BaseMesh::SetPaperClipShader(XSimpleShader* pShader)
{
    XMeshInstance* p = GetMeshInstance();
    if (p && p->GetPaperClipInstance())
        p->SetPaperClipShader(pShader);
}

void BaseMesh::MakeDoubleSided()
{
    if (m_pView)
        m_pView->MakeDoubleSided();
}

// Returns the manager's result, or -1 when there is no view or no manager. A missing view is
// reported, a missing manager is not.
int32_t BaseMesh::AttachBackgroundEffect(BackgroundParticleEffectManager* pManager, const char* pszEffect,
                                        const char* pszLocator, uint32_t uFlags)
{
    if (!QOR_CHECK(m_pView != nullptr, "Mesh != 0") || !pManager)
        return -1;
    return pManager->AddEffect(m_pView.get(), pszEffect, pszLocator, uFlags);
}

// ---------------------------------------------------------------------------
// Task operations

int32_t BaseMesh::LogicalUpdate(uint32_t uTime)
{
    if (!m_pView)
        return 33;
    UpdateChannels(uTime);
    // The depth scale goes to the view alone; the stored scale stays as set, so repeated updates
    // do not compound. With a stored z of 2 and a depth scale of 0.5 the view gets 1 each time.
    m_pView->SetScale(XVector3f{m_Ld.m_afScale[0], m_Ld.m_afScale[1], m_Ld.m_afScale[2] * m_Ld.m_fDepthScale});
    return 33;
}

// Writes the raw record and one byte for the suspended state, which the task holds outside m_Ld.
// LoadData reads the same layout, so the two must change together.
uint32_t BaseMesh::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    pDest[sizeof(m_Ld)] = IsSuspended() ? 1 : 0;
    return kSnapshotSize;
}

// Replaces just the record and the suspended state. Until PostLoad has run, the view still shows
// the old values. The qualified calls go to TaskObject's own versions, without virtual dispatch.
uint32_t BaseMesh::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    if (pSource[sizeof(m_Ld)])
        TaskObject::Suspend();
    else
        TaskObject::Resume();
    return kSnapshotSize;
}

// Needs a view: apart from UpdateInstancePosition, the steps use m_pView without a test.
void BaseMesh::ApplyTransformToInstance(bool bDepthScale)
{
    UpdateInstancePosition();
    m_pView->SetRotation(Vec(m_Ld.m_afRotation));
    const float fZ = m_Ld.m_afScale[2] * (bDepthScale ? m_Ld.m_fDepthScale : 1.0f);
    m_pView->SetScale(XVector3f{m_Ld.m_afScale[0], m_Ld.m_afScale[1], fZ});
    if (m_pView->HasColourSet())
        m_pView->SetColour(m_Ld.m_afInstanceColour);
    m_pView->SetVisible(m_Ld.m_Visible != 0);
}

// Settles three cases. The record says instanced and there is no view: one is created. It says
// instanced and a view exists: the view gets the loaded values. It says not instanced but a view
// exists: the view is unloaded.
void BaseMesh::PostLoad()
{
    if (m_Ld.m_MeshFlags & kMeshFlag_Instanced)
    {
        if (!m_pView)
        {
            // Re-created from the data alone; the channels restored with the
            // block keep their times (CreateInstance does not touch them).
            m_Ld.m_MeshFlags &= ~kMeshFlag_Instanced;
            // CreateInstance stamps the current time, so the loaded time is put back afterwards;
            // the next update then measures from the moment the snapshot holds.
            const uint32_t uLast = m_Ld.m_LastUpdateTime;
            char acLayers[sizeof(m_Ld.m_Layers)];
            // CreateInstance clears m_Layers before copying into it, so it needs the list from
            // outside the record. The shader names below are copied for the same reason, as
            // StoreName clears its field first.
            std::memcpy(acLayers, m_Ld.m_Layers, sizeof(acLayers));
            CreateInstance(acLayers);
            m_Ld.m_LastUpdateTime = uLast;
        }
        else
        {
            ApplyTransformToInstance(true);
        }
        if (!m_pView)
            return;
        ReleaseColourUniform();
        if (m_Ld.m_ShaderName[0] && m_Ld.m_ParameterName[0])
        {
            char acShader[sizeof(m_Ld.m_ShaderName)];
            char acParam[sizeof(m_Ld.m_ParameterName)];
            std::memcpy(acShader, m_Ld.m_ShaderName, sizeof(acShader));
            std::memcpy(acParam, m_Ld.m_ParameterName, sizeof(acParam));
            // An exact comparison works here because the marker is stored and never calculated.
            // SetShaderOverride binds the uniform but writes no colour, so the loaded colour is
            // set right after it.
            if (m_Ld.m_fShaderValue == kColourParameter)
            {
                SetShaderOverride(acShader, acParam);
                if (m_pColourUniform)
                    m_pColourUniform->SetValue(m_Ld.m_afShaderColour);
            }
            else
            {
                SetShaderFloat(acShader, acParam, m_Ld.m_fShaderValue);
            }
        }
        // Comes last because it poses from the channels and m_LastUpdateTime, which must already
        // hold their loaded values.
        RefreshPose();
    }
    else if (m_pView)
    {
        Unload();
    }
}

void BaseMesh::RegisterProperties()
{
    // Registers the whole record as one range, from its first byte to one past its last.
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

// ---------------------------------------------------------------------------
// Channels

void BaseMesh::Pose(int32_t nClip, float fTime, float fWeight)
{
    // Negative clips are ignored, so StopChannel and RestartChannel can pass the clip of a free
    // channel, -1, without testing it.
    if (m_pView && nClip >= 0)
        m_pView->SetAnimPose(static_cast<uint32_t>(nClip), fTime, fWeight);
}

int32_t BaseMesh::FindAnim(const char* pszName)
{
    uint32_t uIndex = 0;
    if (!m_pView || !pszName || !m_pView->FindAnim(pszName, &uIndex))
        return -1;
    return static_cast<int32_t>(uIndex);
}

// Gives 0 for no clip and 10 while there is no view, so a caller cannot take 10 as proof that the
// clip exists.
float BaseMesh::GetAnimLength(int32_t nClip)
{
    if (nClip == -1)
        return 0.0f;
    if (!m_pView)
        return 10.0f;
    return m_pView->GetAnimLength(static_cast<uint32_t>(nClip));
}

// PlayAnim never gives one clip two channels, so the direction of the search does not matter. A
// clip without a channel gives 0, not -1, so the getters and setters by clip then act on channel
// 0. Callers that need to know should ask IsAnimPlaying first.
int32_t BaseMesh::FindChannel(int32_t nClip) const
{
    if (nClip == -1)
        return -1;
    for (int32_t i = kChannels - 1; i >= 0; --i)
        if (m_Ld.m_ChanClip[i] == nClip)
            return i;
    return 0;
}

// True as long as the clip holds a channel, even if it is paused or has finished. IsAnimRunning
// also asks whether it is advancing.
bool BaseMesh::IsAnimPlaying(int32_t nClip) const
{
    if (nClip == -1)
        return false;
    for (int32_t i = 0; i < kChannels; ++i)
        if (m_Ld.m_ChanClip[i] == nClip)
            return true;
    return false;
}

bool BaseMesh::IsAnyChannelUsed() const
{
    for (int32_t i = 0; i < kChannels; ++i)
        if (m_Ld.m_ChanClip[i] != -1)
            return true;
    return false;
}

bool BaseMesh::IsAnimRunning(int32_t nClip) const
{
    if (nClip == -1)
        return false;
    for (int32_t i = 0; i < kChannels; ++i)
        if (m_Ld.m_ChanClip[i] == nClip && m_Ld.m_ChanRunning[i])
            return true;
    return false;
}

bool BaseMesh::IsAnyAnimRunning() const
{
    for (int32_t i = 0; i < kChannels; ++i)
        if (m_Ld.m_ChanClip[i] != -1 && m_Ld.m_ChanRunning[i])
            return true;
    return false;
}

float BaseMesh::GetAnimTime(int32_t nClip) const
{
    return nClip == -1 ? 0.0f : m_Ld.m_ChanTime[FindChannel(nClip)];
}

// Unlike IsAnimRunning, this goes through FindChannel, so for a clip without a channel it answers
// for channel 0.
bool BaseMesh::GetAnimRunning(int32_t nClip) const
{
    return nClip != -1 && m_Ld.m_ChanRunning[FindChannel(nClip)] != 0;
}

bool BaseMesh::IsAnimLooping(int32_t nClip) const
{
    return nClip != -1 && (m_Ld.m_ChanFlags[FindChannel(nClip)] & 1u) != 0;
}

int32_t BaseMesh::GetLoopCount(int32_t nClip) const
{
    return nClip == -1 ? 0 : m_Ld.m_ChanLoopCount[FindChannel(nClip)];
}

int32_t BaseMesh::GetChannelClip(int32_t nClip) const
{
    return nClip == -1 ? -1 : m_Ld.m_ChanClip[FindChannel(nClip)];
}

float BaseMesh::GetAnimTimeLeft(int32_t nClip) const
{
    if (nClip == -1)
        return 0.0f;
    const int32_t c = FindChannel(nClip);
    if (!m_Ld.m_ChanRunning[c])
        return 0.0f;
    if (m_Ld.m_ChanDirection[c] == 1)
        return m_Ld.m_ChanTime[c];
    return m_Ld.m_ChanLength[c] - m_Ld.m_ChanTime[c];
}

void BaseMesh::SetAnimSpeed(int32_t nClip, float fSpeed)
{
    if (nClip != -1)
        m_Ld.m_ChanSpeed.Set(FindChannel(nClip), fSpeed);
}

void BaseMesh::SetAnimMode(int32_t nClip, int32_t nMode)
{
    if (nClip != -1)
        m_Ld.m_ChanMode.Set(FindChannel(nClip), nMode);
}

void BaseMesh::SetAnimDirection(int32_t nClip, int32_t nDirection)
{
    if (nClip != -1)
        m_Ld.m_ChanDirection.Set(FindChannel(nClip), nDirection);
}

// With bZeroSpeed a running channel freezes at fTime: UpdateChannels keeps posing it there, since
// each step then adds 0.
void BaseMesh::SetAnimTime(int32_t nClip, float fTime, bool bZeroSpeed)
{
    if (nClip == -1)
        return;
    const int32_t c = FindChannel(nClip);
    m_Ld.m_ChanTime.Set(c, fTime);
    if (bZeroSpeed)
        m_Ld.m_ChanSpeed.Set(c, 0.0f);
}

void BaseMesh::SetAnimSecondFlag(int32_t nClip, bool bFlag)
{
    if (nClip == -1)
        return;
    const int32_t c = FindChannel(nClip);
    // Replaces bit 1 and keeps the loop bit: flags 3 with bFlag false become 1.
    const uint32_t uFlags = m_Ld.m_ChanFlags[c] & ~2u;
    m_Ld.m_ChanFlags.Set(c, uFlags | (bFlag ? 2u : 0u));
}

void BaseMesh::PlayAnim(int32_t nClip, float fSpeed, bool bLoop, bool bSecondFlag, float fTime, int32_t nMode,
                        int32_t nDirection)
{
    // A clip that already holds a channel is left alone, even if it has finished; ResumeAnim
    // restarts it. This also keeps each clip in at most one channel, on which FindChannel relies.
    if (nClip == -1 || !m_pView || IsAnimPlaying(nClip))
        return;
    int32_t c = 0;
    while (c < kChannels && m_Ld.m_ChanClip[c] != -1)
        ++c;
    // With all channels taken the request is dropped without a report.
    if (c == kChannels)
        return;
    m_Ld.m_ChanClip.Set(c, nClip);
    m_Ld.m_ChanTime.Set(c, fTime);
    m_Ld.m_ChanSpeed.Set(c, fSpeed);
    m_Ld.m_ChanLength.Set(c, m_pView->GetAnimLength(static_cast<uint32_t>(nClip)));
    m_Ld.m_ChanLoopCount.Set(c, 0);
    // The channel is prepared but does not advance until ResumeAnim sets it running.
    m_Ld.m_ChanRunning.Set(c, 0);
    m_Ld.m_ChanDirection.Set(c, nDirection);
    // bLoop overrides nMode. IsAnimLooping reads the flag written below, while UpdateChannels goes
    // by the mode, so a later SetAnimMode changes how the clip runs but not what IsAnimLooping
    // says.
    m_Ld.m_ChanMode.Set(c, bLoop ? kAnimLoop : nMode);
    m_Ld.m_ChanFlags.Set(c, (bLoop ? 1u : 0u) | (bSecondFlag ? 2u : 0u));
}

// Returns the clip's index when the name is known, even if the clip was already playing or no
// channel was free, so the result does not prove that a channel was taken.
int32_t BaseMesh::PlayAnim(const char* pszName, float fSpeed, bool bLoop, bool bSecondFlag, float fTime,
                           int32_t nMode, int32_t nDirection)
{
    if (!m_pView)
        return -1;
    const int32_t nClip = FindAnim(pszName);
    if (nClip != -1)
        PlayAnim(nClip, fSpeed, bLoop, bSecondFlag, fTime, nMode, nDirection);
    return nClip;
}

// Resuming and pausing both restart the clip's channel from its start;
// they differ only in whether it then runs.
void BaseMesh::RestartChannel(int32_t nClip, bool bRunning)
{
    if (nClip == -1)
        return;
    const int32_t c = FindChannel(nClip);
    // Poses the clip the channel really holds, which may differ from nClip when FindChannel falls
    // back to channel 0. Weight 1 shows the first frame at once; weight 0 takes the clip out of
    // the pose.
    Pose(m_Ld.m_ChanClip[c], 0.0f, bRunning ? 1.0f : 0.0f);
    m_Ld.m_ChanRunning.Set(c, bRunning ? 1 : 0);
    m_Ld.m_ChanTime.Set(c, 0.0f);
    m_Ld.m_ChanLoopCount.Set(c, 0);
}

// The time goes back to 0, so a start time given to PlayAnim is lost here. To begin part-way, call
// SetAnimTime after this.
void BaseMesh::ResumeAnim(int32_t nClip)
{
    RestartChannel(nClip, true);
}

void BaseMesh::ResumeFirstAnim()
{
    if (m_Ld.m_ChanClip[0] != -1)
        ResumeAnim(m_Ld.m_ChanClip[0]);
}

void BaseMesh::PauseAnim(int32_t nClip)
{
    RestartChannel(nClip, false);
}

void BaseMesh::PauseAnimByName(const char* pszName)
{
    if (!m_pView)
        return;
    const int32_t nClip = FindAnim(pszName);
    if (nClip != -1)
        PauseAnim(nClip);
}

// Halts the channel but keeps its clip, speed and length, so ResumeAnim can start it again. Mode
// and direction are reset, so it then runs forwards once unless they are set anew. Freeing the
// channel for another clip takes ClearChannel.
void BaseMesh::StopChannel(int32_t nChannel)
{
    if (nChannel < 0 || nChannel >= kChannels)
        return;
    Pose(m_Ld.m_ChanClip[nChannel], 0.0f, 0.0f);
    m_Ld.m_ChanRunning.Set(nChannel, 0);
    m_Ld.m_ChanTime.Set(nChannel, 0.0f);
    m_Ld.m_ChanLoopCount.Set(nChannel, 0);
    m_Ld.m_ChanDirection.Set(nChannel, 0);
    m_Ld.m_ChanMode.Set(nChannel, kAnimOnce);
}

void BaseMesh::StopAnim(int32_t nClip, bool bRestoreRestPose)
{
    // "None" names no channel: nothing to stop.
    if (nClip == -1)
        return;
    // FindChannel gives 0 for a clip without a channel, so stopping such a clip clears channel 0.
    const int32_t c = FindChannel(nClip);
    if (m_pView)
        m_pView->StopAnims(-1);
    // The other channels keep their state in the record, and the next UpdateChannels poses the
    // running ones again.
    ClearChannel(c);
    if (bRestoreRestPose)
        ApplyRestPose();
}

void BaseMesh::StopAllAnims()
{
    if (m_pView && m_pView->GetAnimCount() > 0)
        m_pView->StopAnims(-1);
    for (int32_t i = 0; i < kChannels; ++i)
        ClearChannel(i);
}

// Sets the weight of every clip of the mesh to 0, including those posed through SetPose without a
// channel, and then frees the channels.
void BaseMesh::ResetAnims()
{
    if (!m_pView)
        return;
    const uint32_t uCount = m_pView->GetAnimCount();
    for (uint32_t i = 0; i < uCount; ++i)
        m_pView->SetAnimPose(i, 0.0f, 0.0f);
    StopAllAnims();
}

void BaseMesh::SetPose(int32_t nClip, float fTime, float fWeight)
{
    Pose(nClip, fTime, fWeight);
}

void BaseMesh::ApplyRestPose()
{
    if (!m_pView)
        return;
    // The lookup by name is done once per resource. -1 means not looked up yet; kNoRestClip
    // records that neither name was found, so the search is not repeated. A paper clip tries
    // "Breathe" first and falls back to "Base".
    if (m_Ld.m_RestClip == -1)
    {
        int32_t nRest = -1;
        if (m_pView->HasPaperClip())
            nRest = FindAnim("Breathe");
        if (nRest == -1)
            nRest = FindAnim("Base");
        m_Ld.m_RestClip = nRest == -1 ? kNoRestClip : nRest;
    }
    if (m_Ld.m_RestClip >= 0)
        Pose(m_Ld.m_RestClip, 0.0f, 1.0f);
}

// Clears all weights and poses the running channels again. Passing the stored time makes the
// elapsed time 0, so nothing advances, unless m_RunningClock makes UpdateChannels take the task
// manager's clock instead.
void BaseMesh::RefreshPose()
{
    if (!m_pView)
        return;
    const uint32_t uCount = m_pView->GetAnimCount();
    for (uint32_t i = 0; i < uCount; ++i)
        m_pView->SetAnimPose(i, 0.0f, 0.0f);
    UpdateChannels(m_Ld.m_LastUpdateTime);
}

namespace
{
// The elements of a channel array; the update loop below indexes them only
// with 0..3, so it reads and writes them without the per-access check.
template <class T> T* Elements(PropertyArray<T, BaseMesh::kChannels>& rArray)
{
    // Relies on the array keeping its elements side by side. Writes through this pointer bypass
    // Set.
    return const_cast<T*>(&rArray.Get(0));
}
} // namespace

void BaseMesh::UpdateChannels(uint32_t uNow)
{
    // With m_RunningClock set, the caller's time is replaced by the task manager's logical total,
    // and that value is also what is stored at the end for the next step.
    if (m_Ld.m_RunningClock)
    {
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            uNow = pTaskMan->GetLogicalTotal();
    }
    MeshView* pView = m_pView.get();
    if (pView)
    {
        const int32_t* pnClip = Elements(m_Ld.m_ChanClip);
        const uint8_t* puRunning = Elements(m_Ld.m_ChanRunning);
        const float* pfSpeed = Elements(m_Ld.m_ChanSpeed);
        const float* pfLength = Elements(m_Ld.m_ChanLength);
        const int32_t* pnMode = Elements(m_Ld.m_ChanMode);
        int32_t* pnDirection = Elements(m_Ld.m_ChanDirection);
        int32_t* pnLoops = Elements(m_Ld.m_ChanLoopCount);
        float* pfTime = Elements(m_Ld.m_ChanTime);
        const uint32_t uLast = m_Ld.m_LastUpdateTime;
        // Turns milliseconds into seconds: from 1000 to 1033 gives 0.033, and speed 2 moves the
        // clip by 0.066. The comparison guards the unsigned subtraction, which would wrap to a
        // huge value if the clock went back, as it may after a reload.
        const float fElapsed = uNow > uLast ? static_cast<float>(uNow - uLast) / 1000.0f : 0.0f;
        for (int32_t c = 0; c < kChannels; ++c)
        {
            const int32_t nClip = pnClip[c];
            if (nClip == -1 || !puRunning[c])
                continue;
            const float fSpeed = pfSpeed[c];
            const float fLength = pfLength[c];
            const int32_t nDirection = pnDirection[c];
            const float dt = uNow > uLast ? fElapsed * fSpeed : 0.0f;
            float fTime = pfTime[c];
            if (nDirection == 0)
                fTime += dt;
            else if (nDirection == 1)
                fTime -= dt;
            bool bFinished = false;
            // End handling needs a positive speed. At speed 0 the clip stands still, even at its
            // end, and neither loops nor finishes.
            if (fSpeed > 0.0f)
            {
                switch (pnMode[c])
                {
                case kAnimLoop:
                    if (nDirection == 0 && fTime >= fLength)
                    {
                        ++pnLoops[c];
                        // The overshoot is dropped: a 1-second clip going from 0.98 to 1.013
                        // restarts at 0 and not at 0.013.
                        fTime = 0.0f;
                    }
                    else if (nDirection == 1 && fTime <= 0.0f)
                    {
                        ++pnLoops[c];
                        fTime = fLength;
                    }
                    break;
                case kAnimPingPong:
                    // Just the direction turns; the time is not clamped and no loop is counted. A
                    // 1-second clip at 1.02 is posed there once and is at 0.987 after the next
                    // step of 0.033.
                    if (nDirection == 0 && fTime >= fLength)
                        pnDirection[c] = 1;
                    else if (nDirection == 1 && fTime <= 0.0f)
                        pnDirection[c] = 0;
                    break;
                case kAnimOnce:
                    if (nDirection == 0 && fTime >= fLength)
                    {
                        fTime = fLength;
                        bFinished = true;
                    }
                    else if (nDirection == 1 && fTime <= 0.0f)
                    {
                        fTime = 0.0f;
                        bFinished = true;
                    }
                    break;
                default:
                    break;
                }
            }
            pfTime[c] = fTime;
            if (!bFinished)
            {
                pView->SetAnimPose(static_cast<uint32_t>(nClip), fTime, 1.0f);
            }
            else
            {
                pView->SetAnimPose(static_cast<uint32_t>(nClip), fLength, 1.0f);
                // Applies the final pose now, because StopChannel straight afterwards sets the
                // clip's weight to 0. The clip still holds its channel, so IsAnimPlaying stays
                // true while IsAnimRunning turns false.
                pView->UpdatePose();
                StopChannel(c);
            }
        }
    }
    // Stored even when no channel ran, so a clip resumed later is measured from the last update
    // and does not jump over the idle time.
    m_Ld.m_LastUpdateTime = uNow;
}

bool BaseMesh::HasPaperClip()
{
    return m_pView && m_pView->HasPaperClip();
}
