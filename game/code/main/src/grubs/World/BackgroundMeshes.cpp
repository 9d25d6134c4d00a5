/*
 * Keeps a background's meshes in a vector whose indexes are the ids callers hold, and forwards
 * each per-mesh call through Get. An id that is out of range or released turns into a null there,
 * so setters do nothing and queries answer false, null or -1. Create hangs a mesh under the owner
 * in the task tree and Release undoes that, so the owner has to be set before the first Create.
 * Shader vectors are stored by name apart from the meshes and are pushed to one target mesh,
 * whichever of the two is set first.
 */
#include "grubs/World/BackgroundMeshes.h"

#include <cstring>

#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"

BackgroundMeshes::BackgroundMeshes() = default;

BackgroundMeshes::~BackgroundMeshes()
{
    ReleaseAll();
}

bool BackgroundMeshes::HasResource(const char* pszName)
{
    return BaseMesh::HasResource(pszName);
}

// Negative ids are refused before the cast to size_t, so callers may pass the -1 of a failed
// Create straight in.
BaseMesh* BackgroundMeshes::Get(int32_t nId) const
{
    if (nId < 0 || static_cast<size_t>(nId) >= m_Meshes.size())
        return nullptr;
    return m_Meshes[static_cast<size_t>(nId)].Get();
}

// The id is the new slot's index: with three slots in the vector, released ones included, the next
// mesh gets id 3.
int32_t BackgroundMeshes::Create(const char* pszResource, const char* pszLayers)
{
    if (!HasResource(pszResource))
        return -1;
    QorPtr<BaseMesh> pMesh = static_cast<BaseMesh*>(BaseMesh::c_class.GetCreateFunction()());
    pMesh->SetResourceName(pszResource);
    pMesh->CreateInstance(pszLayers);
    // Without a view there is nothing to show; leaving here, before AddChild and push_back, uses
    // up no id and leaves the task tree alone.
    if (!pMesh->GetView())
        return -1;
    if (TaskMan* pTaskMan = TaskMan::GetInstance(); pTaskMan && m_pOwner)
        pTaskMan->AddChild(m_pOwner, pMesh.Get());
    m_Meshes.push_back(pMesh);
    return static_cast<int32_t>(m_Meshes.size() - 1);
}

// The slot is emptied rather than erased, because erasing would shift the later meshes and change
// the ids callers hold. The slot comes last, as its pointer keeps the mesh held while it is
// unloaded.
void BackgroundMeshes::Release(int32_t nId)
{
    BaseMesh* pMesh = Get(nId);
    if (!pMesh)
        return;
    // Taken down with the tree above the owner, the task manager has
    // already let go of the mesh: only a mesh still in the tree leaves it.
    if (TaskMan* pTaskMan = TaskMan::GetInstance(); pTaskMan && m_pOwner && pMesh->GetParent() == m_pOwner)
        pTaskMan->RemoveChild(m_pOwner, pMesh);
    pMesh->Unload();
    m_Meshes[static_cast<size_t>(nId)] = nullptr;
}

// Clearing the vector starts the ids again at 0, so ids from before this call must be forgotten.
void BackgroundMeshes::ReleaseAll()
{
    for (size_t i = 0; i < m_Meshes.size(); ++i)
        Release(static_cast<int32_t>(i));
    m_Meshes.clear();
}

void BackgroundMeshes::SetPosition(int32_t nId, float x, float y, float z)
{
    if (BaseMesh* p = Get(nId))
        p->SetPosition(x, y, z);
}

// On false pfXYZ is left untouched, so the caller's old values stand.
bool BackgroundMeshes::GetPosition(int32_t nId, float* pfXYZ) const
{
    const BaseMesh* p = Get(nId);
    if (!p)
        return false;
    std::memcpy(pfXYZ, p->GetData().m_afPosition, sizeof(float) * 3);
    return true;
}

void BackgroundMeshes::SetScale(int32_t nId, float x, float y, float z)
{
    if (BaseMesh* p = Get(nId))
        p->SetScale(x, y, z);
}

void BackgroundMeshes::SetRotationZ(int32_t nId, float fAngle)
{
    if (BaseMesh* p = Get(nId))
        p->SetRotation(0.0f, 0.0f, fAngle);
}

void BackgroundMeshes::SetVisible(int32_t nId, bool bVisible)
{
    if (BaseMesh* p = Get(nId))
        p->SetVisible(bVisible);
}

void BackgroundMeshes::SetSuspended(int32_t nId, bool bSuspended)
{
    BaseMesh* p = Get(nId);
    if (!p)
        return;
    if (bSuspended)
        p->Suspend();
    else
        p->Resume();
}

bool BackgroundMeshes::HasInstance(int32_t nId) const
{
    const BaseMesh* p = Get(nId);
    return p && p->GetView();
}

int32_t BackgroundMeshes::FindAnim(int32_t nId, const char* pszClip)
{
    BaseMesh* p = Get(nId);
    return p ? p->FindAnim(pszClip) : -1;
}

void BackgroundMeshes::PlayAnim(int32_t nId, const char* pszClip, bool bLoop)
{
    BaseMesh* p = Get(nId);
    if (!p)
        return;
    // PlayAnim answers with the clip's index, or -1 when there is nothing to resume.
    const int32_t nClip =
        p->PlayAnim(pszClip, 1.0f, bLoop, false, 0.0f, bLoop ? BaseMesh::kAnimLoop : BaseMesh::kAnimOnce, 1);
    if (nClip != -1)
        p->ResumeAnim(nClip);
}

// An unfound clip's -1 from FindAnim means "all clips" here, so test it before passing it on.
void BackgroundMeshes::StopAnim(int32_t nId, int32_t nClip)
{
    BaseMesh* p = Get(nId);
    if (!p)
        return;
    if (nClip == -1)
        p->StopAllAnims();
    else
        p->StopAnim(nClip, false);
}

void BackgroundMeshes::SetAnimPose(int32_t nId, int32_t nClip, float fTime)
{
    if (BaseMesh* p = Get(nId))
        p->SetPose(nClip, fTime, 1.0f);
}

bool BackgroundMeshes::IsAnimPlaying(int32_t nId, int32_t nClip) const
{
    const BaseMesh* p = Get(nId);
    return p && p->IsAnimPlaying(nClip);
}

// Changes only a clip that is already playing; call PlayAnim first.
void BackgroundMeshes::SetChannelValues(int32_t nId, const char* pszClip, float fSpeed, bool bFlag)
{
    BaseMesh* p = Get(nId);
    if (!p)
        return;
    const int32_t nClip = p->FindAnim(pszClip);
    if (nClip == -1 || !p->IsAnimPlaying(nClip))
        return;
    p->SetAnimSpeed(nClip, fSpeed);
    p->SetAnimSecondFlag(nClip, bFlag);
}

bool BackgroundMeshes::GetLocator(int32_t nId, const char* pszLocator, XMatrix43f* pTransform)
{
    BaseMesh* p = Get(nId);
    if (!p || !p->GetView())
        return false;
    XMatrix43f m;
    if (!p->GetView()->GetLocatorTransform(pszLocator, &m))
        return false;
    // The elements are gathered in a fixed order and compared byte for byte, so only an exact
    // identity is refused; a -0.0 element already makes it differ.
    const float afIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const float afM[12] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33, m.m41, m.m42, m.m43};
    if (std::memcmp(afM, afIdentity, sizeof(afM)) == 0)
        return false;
    *pTransform = m;
    return true;
}

bool BackgroundMeshes::AttachMesh(int32_t nId, const char* pszLocator, BaseMesh* pMesh)
{
    BaseMesh* p = Get(nId);
    return p && pMesh && XSUCCEEDED(p->AttachBaseMesh(pMesh, pszLocator, true));
}

bool BackgroundMeshes::AttachEffect(int32_t nId, const char* pszLocator, BaseParticleEffect* pEffect)
{
    BaseMesh* p = Get(nId);
    return p && pEffect && XSUCCEEDED(p->AttachParticle(pEffect, pszLocator));
}

// The value is stored even with no live target, so that SetUniformTarget can send it later.
void BackgroundMeshes::SetUniform(const char* pszName, const float* pfValue4)
{
    std::array<float, 4>& a = m_Uniforms[pszName];
    std::memcpy(a.data(), pfValue4, sizeof(float) * 4);
    if (BaseMesh* p = Get(m_nUniformTarget))
        p->SetShaderVector(m_strUniformShader.c_str(), pszName, a.data());
}

void BackgroundMeshes::SetUniformTarget(int32_t nId, const char* pszShader)
{
    m_nUniformTarget = nId;
    m_strUniformShader = pszShader ? pszShader : "";
    if (BaseMesh* p = Get(nId))
        for (const auto& [strName, a] : m_Uniforms)
            p->SetShaderVector(m_strUniformShader.c_str(), strName.c_str(), a.data());
}

// The pointer stays valid while other names are added, since map nodes don't move, and it sees
// later SetUniform calls on the same name.
const float* BackgroundMeshes::GetUniform(const char* pszName) const
{
    auto it = m_Uniforms.find(pszName);
    return it == m_Uniforms.end() ? nullptr : it->second.data();
}
