/*
 * Puts a grub mesh into a scene and animates it for the toy that has borrowed it. CreateGrubMesh
 * makes the mesh once and looks up the electrocution clips; the attach methods then hang the grub
 * on something or hang things on the grub. Each logical step, UpdateToyPose advances the
 * electrocution, refreshes the grub's placement and runs the core's UpdatePose, and CatchUpToyPose
 * later applies the looping clip to the mesh. While IsSimulating is true, the clip state still
 * moves on but these steps leave the meshes' clip poses alone.
 */
#include "grubs/frontend/ToyGrubPoser.h"

#include <cmath>
#include <cstring>

#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyPositioned.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ToyGrubPoser, GrubPoserCore, XEntityClass, &CLSID_ToyGrubPoser, &g_GameUnit)

namespace
{
// Half of pi, a quarter turn in radians.
constexpr float kQuarterTurn = 1.5707964f;
constexpr const char* kNoObject = "The mesh doesn't exisy or the grub doesn't exist";
constexpr const char* kLoopLabel = "ToyLoopingAnim";

int32_t FindMeshClip(MeshView* pMesh, const char* pszClip)
{
    uint32_t u = 0;
    // One result of -1 covers both a missing mesh and a missing clip. Clip 0 is valid, so callers
    // must test for >= 0.
    return pMesh && pMesh->FindAnim(pszClip, &u) ? static_cast<int32_t>(u) : -1;
}
} // namespace

uint32_t ToyGrubPoser::SaveData(uint8_t* pDest)
{
    // Three 4-byte values, the request byte and three fill bytes make 16, which must stay equal to
    // kBlockSize. Clip numbers and length are left out because CreateGrubMesh gets them from the
    // meshes.
    ToySnapWriter w(pDest);
    w(m_Class);
    w(m_LoopSlot);
    w(m_ElectroStart);
    w(m_ElectroRequest);
    const uint8_t auFill[3] = {};
    w.Bytes(auFill, sizeof(auFill));
    return w.Size() + GrubPoserCore::SaveData(w.Next());
}

uint32_t ToyGrubPoser::LoadData(const uint8_t* pSource)
{
    // Reads in the order SaveData writes, fill bytes included, so that the core's block starts
    // where it should.
    ToySnapReader r(pSource);
    r(m_Class);
    r(m_LoopSlot);
    r(m_ElectroStart);
    r(m_ElectroRequest);
    uint8_t auFill[3];
    r.Bytes(auFill, sizeof(auFill));
    // A slot from outside names one of the eight or none.
    if (m_LoopSlot < -1 || m_LoopSlot >= static_cast<int32_t>(kNumSlots))
        m_LoopSlot = -1;
    return r.Size() + GrubPoserCore::LoadData(r.Next());
}

HRESULT ToyGrubPoser::CreateGrubMesh(const char* pszClass, const char* pszLayers)
{
    m_Class = ToyBase::Id(pszClass);
    // A poser lent again keeps its mesh and its class's settings (making the
    // mesh again would only reset them); the toy that had it left it looking
    // at nothing and still.
    if (GetMesh())
        return S_OK;
    const HRESULT hRes = CreateMesh(pszClass, pszLayers, true);
    if (XFAILED(hRes))
        return hRes;
    // The grub and its electrocuted twin are separate meshes, so the clip is looked up in each and
    // may have a different number.
    m_nElectroClip = FindMeshClip(GetMesh(), "Electrocuted");
    m_nTwinElectroClip = FindMeshClip(GetElectrocutedMesh(), "Electrocuted");
    // Seconds turned into whole milliseconds to match the clock: a 1.5 s clip gives 1500. Without
    // a twin clip the length is 0, and the electrocution ends at the first step after its start.
    m_ElectroLength =
        m_nTwinElectroClip >= 0
            ? static_cast<uint32_t>(GetElectrocutedMesh()->GetAnimLength(static_cast<uint32_t>(m_nTwinElectroClip)) *
                                    1000.0f)
            : 0u;
    return S_OK;
}

void ToyGrubPoser::SetVisibility(bool bVisible)
{
    if (MeshView* pMesh = GetMesh())
        pMesh->SetVisible(bVisible);
    for (uint32_t u = 0; u < kGrubAttachment_Num; ++u)
        if (MeshView* pAttachment = GetAttachment(u))
            pAttachment->SetVisible(bVisible);
    // The twin shows only once an electrocution has started. One merely requested leaves it hidden
    // until UpdateToyPose begins it.
    if (MeshView* pTwin = GetElectrocutedMesh())
        pTwin->SetVisible(bVisible && m_ElectroStart != 0);
}

void ToyGrubPoser::SetScale(float x, float y, float z)
{
    MeshView* pMesh = GetMesh();
    if (!pMesh)
        return;
    // Kept because GetPosition needs it to work out the eye height.
    m_Scale = {x, y, z};
    pMesh->SetScale(m_Scale);
}

void ToyGrubPoser::SetPosition(float x, float y, float z)
{
    MeshView* pMesh = GetMesh();
    if (!pMesh)
        return;
    pMesh->SetPosition(XVector3f{x, y, z});
    m_Placed = {x, y, z};
    // The mesh takes the position as given, but under a parent its world position can be another
    // one, and the placement is in world terms. m_Placed is the value used if the mesh cannot
    // answer.
    XVector3f world = m_Placed;
    pMesh->GetWorldPosition(&world);
    // Facing the viewer: the front end's grubs look out of the scene.
    SetPlacement(world.x, world.y, world.z, 0.0f);
}

HRESULT ToyGrubPoser::GetPosition(XVector3f* pOut)
{
    MeshView* pMesh = GetMesh();
    if (!pMesh || !pOut)
        return E_FAIL;
    XVector3f world = m_Placed;
    pMesh->GetWorldPosition(&world);
    // The absolute value keeps the eyes above the base when the scale is mirrored: scale -2 with
    // eye level 0.5 still adds 1.0.
    world.y += std::fabs(m_Scale.y) * GetEyeLevel();
    *pOut = world;
    return S_OK;
}

bool ToyGrubPoser::IsAttached() const
{
    MeshView* pMesh = GetMesh();
    return pMesh && pMesh->HasParent();
}

void ToyGrubPoser::Detach()
{
    // The parent test makes a second call, or a call on a free grub, do nothing.
    if (MeshView* pMesh = GetMesh(); pMesh && pMesh->HasParent())
        pMesh->DetachFromParent();
}

HRESULT ToyGrubPoser::AttachMeshTo(MeshView* pParent, const char* pszNode, bool bShareLighting)
{
    MeshView* pMesh = GetMesh();
    if (!QOR_CHECK(pParent != nullptr, "There must be something to attach to") || !pMesh)
        return E_FAIL;
    // Lights are shared only after the attachment has succeeded, so a refused node leaves the
    // grub's lighting as it was.
    if (!pParent->AttachChild(pMesh, pszNode))
        return E_FAIL;
    if (bShareLighting && pParent->IsLit() && pMesh->IsLit())
        pMesh->ShareLightsFrom(pParent);
    return S_OK;
}

HRESULT ToyGrubPoser::AttachToScene(const char* pszNode, bool bShareLighting, bool bForeground)
{
    // The grub's mesh is what gets hung up, so CreateGrubMesh must have succeeded first.
    if (!QOR_CHECK(GetMesh() != nullptr, "Grub not created yet"))
        return E_FAIL;
    const ToyMan* pMan = ToyMan::GetInstance();
    const bool bInGame = pMan && pMan->IsInGame();
    const ToyLinks& links = ToyGetLinks();
    // The front end has one scene; the foreground flag picks a match's
    // second mesh only.
    const char* pszScene = bInGame && bForeground ? "FOREGROUND" : "BACKGROUND";
    // The link may be unset, which is treated like a scene that is not there.
    MeshView* pScene = links.pfnGetSceneView ? links.pfnGetSceneView(bInGame, pszScene, pszNode) : nullptr;
    if (bInGame && !QOR_CHECK(pScene != nullptr, "BackgroundMan not created yet"))
        return E_FAIL;
    // The front end's scene is made again when it comes back from a match:
    // a toy placed before it is there stands unattached, as one placed on
    // the title's scene before it is there does, without a report.
    if (!pScene)
        return E_FAIL;
    return AttachMeshTo(pScene, pszNode, bShareLighting);
}

HRESULT ToyGrubPoser::AttachToToy(const char* pszLocator, bool bShareLighting, ToyPositioned* pTarget)
{
    if (!QOR_CHECK(GetMesh() != nullptr, "No grub yet"))
        return E_FAIL;
    if (!QOR_CHECK(pTarget && pTarget->IsType(kToyType_Positioned), "Attaching to a toy that you can't attach to"))
        return E_FAIL;
    // The target does the hanging because it knows its own mesh. If it is another grub toy, the
    // call ends in AttachInstance of that toy's poser, with this grub's mesh as the child.
    return pTarget->AttachInstance(GetMesh(), pszLocator, bShareLighting);
}

HRESULT ToyGrubPoser::AttachInstance(MeshView* pInstance, const char* pszNode, bool bShareLighting)
{
    MeshView* pMesh = GetMesh();
    if (!QOR_CHECK_TEXT(pInstance && pMesh, kNoObject))
        return E_FAIL;
    // The reverse of AttachMeshTo: here the grub is the parent, and its lights pass to the
    // instance.
    if (!pMesh->AttachChild(pInstance, pszNode))
        return E_FAIL;
    if (bShareLighting && pMesh->IsLit() && pInstance->IsLit())
        pInstance->ShareLightsFrom(pMesh);
    return S_OK;
}

HRESULT ToyGrubPoser::AttachMesh(BaseMesh* pOther, const char* pszNode, bool bShareLighting)
{
    if (!QOR_CHECK_TEXT(pOther && pOther->GetView() && GetMesh(), kNoObject))
        return E_FAIL;
    // Unwraps the view, so meshes and instances follow the same attach and lighting rules.
    return AttachInstance(pOther->GetView(), pszNode, bShareLighting);
}

HRESULT ToyGrubPoser::AttachParticle(BaseParticleEffect* pEffect, const char* pszNode, bool)
{
    if (!QOR_CHECK_TEXT(pEffect && GetMesh(), kNoObject))
        return E_FAIL;
    // The effect is turned by a quarter when it is attached. The lighting flag has no use here,
    // and no result is checked.
    pEffect->AttachToMeshInstance(GetMesh(), pszNode, kQuarterTurn);
    return S_OK;
}

XString ToyGrubPoser::GetClassName() const
{
    return ToyBase::Text(m_Class);
}

void ToyGrubPoser::PlayLoopingAnim(const char* pszAnim)
{
    const bool bStop = !pszAnim || !*pszAnim || std::strcmp(pszAnim, "NONE") == 0;
    // A name the mesh does not have also gives -1, so asking for an unknown clip ends the running
    // loop and starts none.
    const int32_t nClip = bStop ? -1 : FindMeshClip(GetMesh(), pszAnim);
    // The loop is a slot of the pose state: it keeps its time through
    // snapshots and plays alike at every frame rate.
    if (!bStop && nClip >= 0 && m_LoopSlot >= 0 && !GetSlot(static_cast<uint32_t>(m_LoopSlot)).IsFree() &&
        GetSlot(static_cast<uint32_t>(m_LoopSlot)).Clip == static_cast<uint32_t>(nClip))
        return;
    if (m_LoopSlot >= 0)
    {
        StopSlot(m_LoopSlot);
        // Weight 0 takes the old clip's influence off the mesh, which would otherwise keep its
        // last pose after the slot has stopped.
        if (MeshView* pMesh = GetMesh(); pMesh && !IsSimulating())
            pMesh->SetAnimPose(GetSlot(static_cast<uint32_t>(m_LoopSlot)).Clip, 0.0f, 0.0f);
    }
    m_LoopSlot = -1;
    if (nClip >= 0)
        m_LoopSlot = PlaySlotAnim(static_cast<uint32_t>(nClip), 1.0f, true, 1.0f, kLoopLabel);
}

bool ToyGrubPoser::IsBusy() const
{
    if (IsElectrocuted())
        return true;
    // The looping clip is not counted, since it has no end and would keep the toy busy for good.
    return GetUse(kUse_Acting) >= 0;
}

bool ToyGrubPoser::IsAnimDone() const
{
    const int32_t nActing = GetUse(kUse_Acting);
    // No acting clip counts as done. Unlike IsBusy, this does not look at the electrocution.
    return nActing < 0 || IsSlotFinished(nActing);
}

void ToyGrubPoser::StopElectrocution()
{
    // Both fields are cleared, so a request that has not started yet is cancelled too. This
    // happens even while simulating; only the mesh work below is skipped.
    m_ElectroStart = 0;
    m_ElectroRequest = 0;
    if (IsSimulating())
        return;
    // Weight 0 removes the clip from the grub, so its other clips show through again.
    if (MeshView* pMesh = GetMesh(); pMesh && m_nElectroClip >= 0)
        pMesh->SetAnimPose(static_cast<uint32_t>(m_nElectroClip), 0.0f, 0.0f);
    if (MeshView* pTwin = GetElectrocutedMesh())
    {
        if (m_nTwinElectroClip >= 0)
            pTwin->SetAnimPose(static_cast<uint32_t>(m_nTwinElectroClip), 0.0f, 0.0f);
        pTwin->SetVisible(false);
    }
}

void ToyGrubPoser::UpdateToyPose(uint32_t t)
{
    if (m_ElectroRequest)
    {
        // 0 means no electrocution: a clock of 0 starts one step late.
        m_ElectroStart = t ? t : 1u;
        // Cleared so that one request starts one electrocution and does not restart it at every
        // step.
        m_ElectroRequest = 0;
    }
    if (m_ElectroStart != 0)
    {
        const uint32_t uElapsed = t - m_ElectroStart;
        // The last millisecond still plays: with start 2000 and length 1500, clock 3500 poses the
        // clip at 1.5 s and clock 3501 stops it.
        if (uElapsed > m_ElectroLength)
            StopElectrocution();
        else if (!IsSimulating())
        {
            // The clip time comes from the clock and not from a running sum, so uneven steps add
            // no drift. The same value poses both meshes, which keeps them in step.
            const float fSeconds = static_cast<float>(uElapsed) / 1000.0f;
            if (MeshView* pTwin = GetElectrocutedMesh())
            {
                // Needed here because SetVisibility keeps the twin hidden until the start is set.
                pTwin->SetVisible(true);
                if (m_nTwinElectroClip >= 0)
                    pTwin->SetAnimPose(static_cast<uint32_t>(m_nTwinElectroClip), fSeconds, 1.0f);
            }
            if (MeshView* pMesh = GetMesh(); pMesh && m_nElectroClip >= 0)
                pMesh->SetAnimPose(static_cast<uint32_t>(m_nElectroClip), fSeconds, 1.0f);
        }
    }
    // The grub looks from where its mesh stands now (the scene moves).
    if (MeshView* pMesh = GetMesh())
    {
        XVector3f world;
        // If the mesh cannot give its position, the last placement stays in force.
        if (pMesh->GetWorldPosition(&world))
            SetPlacement(world.x, world.y, world.z, 0.0f);
    }
    // Runs last so that the core works from the placement set just above.
    UpdatePose();
}

void ToyGrubPoser::CatchUpToyPose()
{
    if (CatchUpPose() == 0 || IsSimulating())
        return;
    // The looping clip is a slot of no use the face knows: posed here.
    if (m_LoopSlot >= 0)
    {
        const AnimSlot& slot = GetSlot(static_cast<uint32_t>(m_LoopSlot));
        // A slot that has become free no longer stands for the loop, so it is not posed even
        // though m_LoopSlot still names it.
        if (MeshView* pMesh = GetMesh(); pMesh && !slot.IsFree())
            pMesh->SetAnimPose(slot.Clip, slot.Time, slot.Weight);
    }
}
