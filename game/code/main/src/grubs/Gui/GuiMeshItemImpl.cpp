/*
 * Fits a mesh into an item's rectangle and plays clips on it through the MeshGraphics interface,
 * whose objects come from a replaceable factory. Most setters only store what is wanted. Layout
 * then has CreateResources make the instance, places it and starts the pending clip. FreeResources
 * drops the instance but keeps the name and settings, so a later layout can build it again. The
 * item's flags remember a changed name and a failed build.
 */
#include "grubs/Gui/GuiMeshItemImpl.h"

#include <algorithm>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiShaderValue.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_Callback.h"

namespace Gui
{
namespace
{
// Adapts an XMeshInstance to MeshGraphics. It takes over one reference from its maker without
// adding one, and releases it when destroyed.
class EngineMeshGraphics : public MeshGraphics
{
public:
    explicit EngineMeshGraphics(XMeshInstance* pInstance) : m_pInstance(pInstance) {}
    ~EngineMeshGraphics() override { m_pInstance->Release(); }
    void SetOn(bool bOn) override { m_pInstance->SetVisible(bOn); }
    int32_t FindAnim(const char* pszName) override
    {
        uint32_t u = 0;
        return XSUCCEEDED(m_pInstance->FindAnim(pszName, &u)) ? static_cast<int32_t>(u) : -1;
    }
    bool PlayAnim(const char* pszName, uint8_t uMode, float fSpeed, int32_t* pnHandle) override
    {
        *pnHandle = -1;
        // A call that succeeds but yields no handle also counts as failed. Mode 1 sets the flag
        // passed on; all other modes act alike here.
        return XSUCCEEDED(m_pInstance->PlayAnimByName(pszName, uMode == 1, fSpeed, 0.0f, 0.0f, pnHandle)) &&
               *pnHandle != -1;
    }
    void StopAnims(int32_t nHandle) override { m_pInstance->StopAnims(nHandle); }
    void SetPose(int32_t nClip, float fTime, float fWeight) override
    {
        m_pInstance->SetAnimPose(static_cast<uint32_t>(nClip), fTime, fWeight);
    }
    bool IsFinished(int32_t nHandle) override { return m_pInstance->IsAnimFinished(nHandle); }
    float GetAnimLength(int32_t nClip) override { return m_pInstance->GetAnimLength(static_cast<uint32_t>(nClip)); }
    void SetTint(const float afRgba[4]) override
    {
        m_pInstance->SetColour({afRgba[0], afRgba[1], afRgba[2], afRgba[3]});
    }
    void Place(int32_t, const XMatrix43f& matrix) override
    {
        // The draw order number is not used: each placed mesh is moved to the front of the layer,
        // so the order of the calls decides.
        m_pInstance->SetMatrix(matrix);
        m_pInstance->SetVisible(true);
        m_pInstance->MoveToFront(GetScreenMode().pszLayer);
    }
    bool GetWorldPosition(float afOut[3]) override
    {
        XMatrix43f m;
        if (XFAILED(m_pInstance->GetWorldMatrix(&m)))
            return false;
        // The fourth row of the matrix holds the translation.
        afOut[0] = m.m41, afOut[1] = m.m42, afOut[2] = m.m43;
        return true;
    }
    int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pfValues,
                           uint32_t nCount) override
    {
        return SetSceneShaderValue(m_pInstance->GetRoot(), pszShader, pszParam, pfValues, nCount);
    }
    void ApplyCallback(XCallbackAction& action) override { action.Apply(m_pInstance->GetRoot()); }
    bool AttachChild(MeshGraphics* pChild, const char* pszLocator) override
    {
        // The cast gives null for a null child or another implementation, and the result is then
        // false.
        auto* pEngine = dynamic_cast<EngineMeshGraphics*>(pChild);
        return pEngine && XSUCCEEDED(m_pInstance->AttachChild(pEngine->m_pInstance, pszLocator));
    }
    bool ShareLights(MeshGraphics* pOther) override
    {
        // IsLit is compared with S_OK below because S_FALSE would also pass as success.
        auto* pEngine = dynamic_cast<EngineMeshGraphics*>(pOther);
        // Only a lit mesh has lights to take over.
        return pEngine && m_pInstance->IsLit() == S_OK && pEngine->m_pInstance->IsLit() == S_OK &&
               XSUCCEEDED(m_pInstance->ShareLights(pEngine->m_pInstance));
    }
    bool GetLocator(const char* pszNode, XMatrix43f* pOut) override
    {
        return XSUCCEEDED(m_pInstance->GetLocatorTransform(pszNode, pOut));
    }

private:
    XMeshInstance* m_pInstance; // one reference
};

MeshGraphics* CreateEngineMesh(const char* pszMesh)
{
    QorPtr<XMeshInstance> p;
    if (XFAILED(::GrmCreateInstance(pszMesh, p, GetScreenMode().pszLayer, false)) || !p)
        return nullptr;
    // This reference is for the wrapper; p gives up its own on return.
    p->AddRef();
    return new EngineMeshGraphics(p.Get());
}

MeshGraphicsFactory g_pfnMeshFactory = &CreateEngineMesh;
} // namespace

// This and the next four methods are optional: an implementation without them reports that nothing
// was found or done.
int32_t MeshGraphics::SetShaderValue(const char*, const char*, const float*, uint32_t)
{
    return kShaderValue_NoShader;
}

void MeshGraphics::ApplyCallback(XCallbackAction&) {}

bool MeshGraphics::AttachChild(MeshGraphics*, const char*)
{
    return false;
}

bool MeshGraphics::ShareLights(MeshGraphics*)
{
    return false;
}

bool MeshGraphics::GetLocator(const char*, XMatrix43f*)
{
    return false;
}

void SetMeshGraphicsFactory(MeshGraphicsFactory pfnFactory)
{
    // Only meshes made from now on use the new factory; instances already held by items stay.
    g_pfnMeshFactory = pfnFactory ? pfnFactory : &CreateEngineMesh;
}

MeshGraphics* MakeMeshGraphics(const char* pszMesh)
{
    // A null or empty name never reaches the factory.
    return pszMesh && *pszMesh ? g_pfnMeshFactory(pszMesh) : nullptr;
}

void MeshItemRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void MeshItemRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

MeshItemImpl::MeshItemImpl(Data& reader) : BaseItemImpl(reader)
{
    MeshItemRecord record;
    record.Read(reader);
    SetModelSize(record.fModelWidth, record.fModelHeight);
    m_MeshName = record.meshName;
    // The first clip waits until a layout has an instance to play it on. Unless SetAnimation
    // replaces it, it runs with mode 0 and speed 1.
    m_PendingAnim = record.firstAnim;
}

MeshItemImpl::~MeshItemImpl()
{
    ReleaseInstance();
}

MeshGraphics* MeshItemImpl::MakeInstance()
{
    // The old instance goes first, so a failed build leaves none behind.
    ReleaseInstance();
    m_Instance = MakeMeshGraphics(m_MeshName.Get());
    return m_Instance;
}

void MeshItemImpl::ReleaseInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
    // The handle belonged to the deleted instance and means nothing to the next one.
    m_PlayHandle = -1;
}

void MeshItemImpl::SetModelSize(float fWidth, float fHeight)
{
    // Stored as reciprocals for Layout to multiply by: a model 4 wide in an item 200 wide is
    // scaled by 0.25 * 200 = 50. A size of 0 gives a factor of 0 and avoids the division.
    m_InvWidth = fWidth != 0.0f ? 1.0f / fWidth : 0.0f;
    m_InvHeight = fHeight != 0.0f ? 1.0f / fHeight : 0.0f;
}

void MeshItemImpl::CreateResources()
{
    // Clearing the failed flag along with the changed one gives the new name its own try.
    if (AreAnyFlags(kBaseFlag_Changed))
    {
        m_Flags &= ~(kBaseFlag_Changed | kMeshFlag_Failed);
        ReleaseInstance();
    }
    if (!m_Instance && !AreAnyFlags(kMeshFlag_Failed))
    {
        if (!MakeInstance())
            m_Flags |= kMeshFlag_Failed;
        else
        {
            m_Instance->SetOn(true);
            const int32_t nBase = m_Instance->FindAnim("Base");
            if (nBase >= 0)
                m_Instance->SetPose(nBase, 0.0f, 0.0f);
            // With no clip asked for, "Go" is preferred to "Default". Each is looked up first,
            // because a clip that cannot start would stay pending.
            if (m_PendingAnim.IsEmpty())
            {
                if (m_Instance->FindAnim("Go") >= 0)
                    SetAnimation("Go", 1, 1.0f);
                else if (m_Instance->FindAnim("Default") >= 0)
                    SetAnimation("Default", 1, 1.0f);
            }
        }
    }
    // A new instance knows nothing of the held pose, so it is given again.
    if (m_Instance && m_PoseClip != -1)
        m_Instance->SetPose(m_PoseClip, m_PoseTime, 1.0f);
}

int32_t MeshItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!BeginLeafLayout(this, world))
        return nDrawOrder;
    CreateResources();
    if (m_Instance)
    {
        Transform place = world;
        if (m_Depth != 0.0f)
            place.m_fZ = m_Depth;
        // With the flag, the shorter side serves both axes: an item of 300 by 200 is treated as
        // 200 by 200. Depth keeps a scale of 1 unless SetScaleDepth was called, and then follows
        // the width.
        const bool bKeep = AreAnyFlags(kMeshFlag_KeepAspect);
        const float s1 = bKeep ? std::min(m_Size.x, m_Size.y) : m_Size.x;
        const float s2 = bKeep ? s1 : m_Size.y;
        const float sx = m_InvWidth * s1, sy = m_InvHeight * s2, sz = m_ScaleDepth ? sx : 1.0f;
        XMatrix43f matrix = LayerMatrix(place, 1.0f, 1.0f, 1.0f);
        // Turned and scaled in the mesh's own units first.
        XMatrix43f local;
        local.SetScale(sx, sy, sz);
        const XVector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // The turns are applied about x, then y, then z, so changing the order changes the result
        // when several are set.
        for (int i = 0; i < 3; ++i)
            if (m_Rotation[i] != 0.0f)
            {
                XMatrix43f turn, product;
                turn.SetRotation(axes[i], m_Rotation[i]);
                XMatrix43f::Multiply(product, local, turn);
                local = product;
            }
        XMatrix43f out;
        // The layer matrix comes last, so the item's placement acts on the mesh already scaled and
        // turned.
        XMatrix43f::Multiply(out, local, matrix);
        m_Instance->Place(nDrawOrder, out);
        ++nDrawOrder;
    }
    if (!m_PendingAnim.IsEmpty() && m_Instance)
    {
        // This ends the old clip and leaves the pending name alone. If the new clip cannot start,
        // it stays pending and is tried again at the next layout.
        StopAnimation();
        int32_t nHandle = -1;
        if (m_Instance->PlayAnim(m_PendingAnim.Get(), m_AnimMode, m_AnimSpeed, &nHandle))
        {
            m_PlayHandle = nHandle;
            m_CurrentAnim = m_PendingAnim;
            m_PendingAnim.Clear();
        }
    }
    // Repeated after a clip may have started, so the held pose is the last thing applied.
    if (m_PoseClip != -1 && m_Instance)
        m_Instance->SetPose(m_PoseClip, m_PoseTime, 1.0f);
    return nDrawOrder;
}

void MeshItemImpl::FreeResources()
{
    ReleaseInstance();
}

void MeshItemImpl::SetMeshName(const Text& name)
{
    m_MeshName = name;
    // The present instance stays until CreateResources sees the flag. Setting the same name again
    // also causes a rebuild.
    m_Flags |= kBaseFlag_Changed;
    InvalidateLayout();
}

void MeshItemImpl::SetAnimation(const Text& clip, uint8_t uMode, float fSpeed)
{
    // Of several calls before a layout, the last one wins. An empty name cancels a pending clip
    // and lets the playing one run on.
    m_PendingAnim = clip;
    m_AnimMode = uMode;
    m_AnimSpeed = fSpeed;
    InvalidateLayout();
}

// Ends the playing clip only; a pending one still starts at the next layout.
void MeshItemImpl::StopAnimation()
{
    if (m_Instance && m_PlayHandle != -1)
        m_Instance->StopAnims(m_PlayHandle);
    m_CurrentAnim.Clear();
    m_PlayHandle = -1;
}

bool MeshItemImpl::HasAnimationFinished()
{
    // A clip that has not started yet counts as unfinished, so callers can ask right after
    // SetAnimation. With nothing pending or playing, the answer is true.
    if (!m_PendingAnim.IsEmpty())
        return false;
    if (m_Instance && m_PlayHandle != -1)
        return m_Instance->IsFinished(m_PlayHandle);
    return true;
}

void MeshItemImpl::SetPose(int32_t nClip, float fTime)
{
    // Kept for later layouts and new instances, and shown at once when there is an instance.
    m_PoseClip = nClip;
    m_PoseTime = fTime;
    if (m_Instance)
        m_Instance->SetPose(nClip, fTime, 1.0f);
}

int32_t MeshItemImpl::FindAnim(const char* pszName)
{
    // Needs a live instance: before the first layout each name gives -1, just as GetAnimLength
    // gives 0.
    return m_Instance ? m_Instance->FindAnim(pszName) : -1;
}

float MeshItemImpl::GetAnimLength(int32_t nClip)
{
    return m_Instance ? m_Instance->GetAnimLength(nClip) : 0.0f;
}

void MeshItemImpl::SetRotation(float x, float y, float z)
{
    // Layout reads these when it next runs.
    m_Rotation[0] = x, m_Rotation[1] = y, m_Rotation[2] = z;
}

void MeshItemImpl::SetTint(const float afRgba[4])
{
    // The tint is not stored, so it has to be set again after a new instance is made.
    if (m_Instance)
        m_Instance->SetTint(afRgba);
}

bool MeshItemImpl::GetWorldPosition(float afOut[3])
{
    // Without an instance the result is false and the output is left untouched.
    return m_Instance && m_Instance->GetWorldPosition(afOut);
}

void MeshItem::SetMeshName(const char* pszName) const
{
    if (Get())
        Get()->SetMeshName(Text(pszName));
}

void MeshItem::SetAnimation(const char* pszClip, uint8_t uMode, float fSpeed) const
{
    if (Get())
        Get()->SetAnimation(Text(pszClip), uMode, fSpeed);
}

void MeshItem::StopAnimation() const
{
    if (Get())
        Get()->StopAnimation();
}

bool MeshItem::HasAnimationFinished() const
{
    // With no item there is nothing to wait for.
    return Get() ? Get()->HasAnimationFinished() : true;
}

void MeshItem::SetPose(int32_t nClip, float fTime) const
{
    if (Get())
        Get()->SetPose(nClip, fTime);
}
} // namespace Gui
