/*
 * Splits the carrying of an object into two halves: static functions that act on the physics
 * object found by index and key, and member functions that only dress the scene with four helper
 * meshes. The static half looks the object up afresh on each call, so one that has gone meanwhile
 * makes the call do nothing or return an empty result. The mesh half leaves the meshes alone while
 * IsSimulating() holds, yet still reports the same results and clip lengths, so the caller's
 * timing does not depend on it. Read has to come before Vanish, which overwrites the position,
 * angle and mass that Read collects; Restore later needs that saved mass.
 */
#include "grubs/Gadgets/CarriedObject.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/framework/TaskMan.h"

namespace
{
constexpr const char* kMeshLayers = "Main:FrontGrubs,ForegroundShadow:Shadow";

// The physics object behind a live avatar, or null.
PhysicsObject* FindObject(uint16_t Index, uint32_t Key)
{
    // The range test stands before GetKey so that an index past the end is never looked up. The
    // key comparison then turns down an index whose current key differs from the one the caller
    // kept.
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || Index >= AVATARS_MAX || pPhysics->GetKey(Index) != Key)
        return nullptr;
    const AvatarHandle Handle(Index, Key);
    if (!Handle.IsValid())
        return nullptr;
    PhysicalEntity* pEntity = Handle.GetEntity();
    // This class test is what makes the static_cast below valid.
    if (!pEntity || !pEntity->GetClass()->IsKindOf(&PhysicsObject::c_class))
        return nullptr;
    return static_cast<PhysicsObject*>(pEntity);
}

// May return null, which is why the mesh functions test their pointers. Without a TaskMan the mesh
// is still returned, just not attached to the owner.
QorPtr<BaseMesh> MakeMesh(TaskObject* pOwner)
{
    QorPtr<BaseMesh> Mesh(QorNewTask<BaseMesh>());
    if (Mesh && TaskMan::GetInstance())
        TaskMan::GetInstance()->AddChild(pOwner, Mesh.Get());
    if (Mesh)
        Mesh->SetVisible(false);
    return Mesh;
}

void Load(BaseMesh* pMesh, const char* pszName)
{
    if (!pMesh)
        return;
    // Unloading first lets the same mesh object be reused for one carried object after another.
    // The name must be set before CreateInstance, which is given only the layers.
    pMesh->Unload();
    pMesh->SetResourceName(pszName);
    pMesh->CreateInstance(kMeshLayers);
}
} // namespace

CarriedObject::CarriedObject() = default;

CarriedObject::~CarriedObject() = default;

void CarriedObject::Create(TaskObject* pOwner)
{
    m_Ghost = MakeMesh(pOwner);
    m_LocatorA = MakeMesh(pOwner);
    m_Copy = MakeMesh(pOwner);
    m_LocatorB = MakeMesh(pOwner);
}

// Drops the references only; detaching and unloading are done by Clear.
void CarriedObject::Release()
{
    for (QorPtr<BaseMesh>* p : {&m_Ghost, &m_LocatorA, &m_Copy, &m_LocatorB})
        *p = QorPtr<BaseMesh>();
}

bool CarriedObject::IsCarriable(uint16_t Index, uint32_t Key) { return FindObject(Index, Key) != nullptr; }

bool CarriedObject::Read(uint16_t Index, uint32_t Key, Taken* pOut)
{
    PhysicsObject* pObject = FindObject(Index, Key);
    if (!pObject)
        return false;
    const PhysicsAvatar& rAvatar = pObject->GetAvatar().GetAvatar();
    pOut->m_X = rAvatar.m_vPos.x;
    pOut->m_Y = rAvatar.m_vPos.y;
    pOut->m_Angle = rAvatar.m_fAngle;
    pOut->m_InverseMass = rAvatar.m_fMass;
    return true;
}

// The name on the live mesh wins over the descriptor's. The pointer refers to text held by the
// mesh or descriptor, so use it at once and don't keep it.
const char* CarriedObject::GetMeshName(uint16_t Index, uint32_t Key)
{
    PhysicsObject* pObject = FindObject(Index, Key);
    if (!pObject)
        return "";
    if (BaseMesh* pMesh = pObject->GetMesh(); pMesh && pMesh->GetData().m_Name[0])
        return pMesh->GetData().m_Name;
    const AvatarDescriptor* pDescriptor = pObject->GetDescriptor();
    return pDescriptor ? pDescriptor->m_MeshName.c_str() : "";
}

void CarriedObject::LoadLocators()
{
    if (IsSimulating())
        return;
    for (BaseMesh* pLocator : {m_LocatorA.Get(), m_LocatorB.Get()})
    {
        Load(pLocator, kLocatorName);
        if (pLocator)
            pLocator->SetVisible(false);
    }
}

bool CarriedObject::LoadObjectMeshes(uint16_t Index, uint32_t Key, float x, float y, float z)
{
    const char* pszName = GetMeshName(Index, Key);
    // While simulating, nothing is loaded but the answer is the same: true for an object with a
    // mesh name, false without one.
    if (!pszName[0] || IsSimulating())
        return pszName[0] != 0;
    Load(m_Ghost.Get(), pszName);
    PlaceGhost(x, y, z);
    TurnGhost(0.0f);
    ShowGhost(true);
    Load(m_Copy.Get(), pszName);
    ShowCopy(false);
    return true;
}

void CarriedObject::PlaceGhost(float x, float y, float z)
{
    if (m_Ghost && !IsSimulating())
        m_Ghost->SetPosition(x, y, z);
}

void CarriedObject::TurnGhost(float fAngle)
{
    if (m_Ghost && !IsSimulating())
        m_Ghost->SetRotation(0.0f, 0.0f, fAngle);
}

void CarriedObject::SetGhostNum(float f)
{
    if (m_Ghost && m_Ghost->GetView() && !IsSimulating())
        m_Ghost->SetNamedUniform("GhostNum", f);
}

void CarriedObject::ShowGhost(bool bShow)
{
    if (m_Ghost && !IsSimulating())
        m_Ghost->SetVisible(bShow);
}

void CarriedObject::ShowCopy(bool bShow)
{
    if (m_Copy && !IsSimulating())
        m_Copy->SetVisible(bShow);
}

void CarriedObject::PlaceLocatorA(float x, float y)
{
    if (m_LocatorA && !IsSimulating())
        m_LocatorA->SetPosition(x, y, 0.0f);
}

void CarriedObject::HangOn(BaseMesh* pLocator, BaseMesh* pMesh, float x, float y, float fAngle)
{
    if (!pLocator || !pMesh || IsSimulating())
        return;
    pLocator->SetPosition(x, y, 0.0f);
    pLocator->SetVisible(true);
    // Without an instance on either side there is nothing to hang: the
    // mesh then simply stands at the place.
    if (pLocator->GetView() && pMesh->GetView())
    {
        // The mesh may still hang from an earlier call, so it is taken off before being attached
        // again. Its position then becomes zero because the locator already carries x and y.
        pMesh->Detach();
        pLocator->AttachBaseMesh(pMesh, kLocatorNode, false);
        pMesh->SetPosition(0.0f, 0.0f, 0.0f);
    }
    else
        pMesh->SetPosition(x, y, 0.0f);
    pMesh->SetRotation(0.0f, 0.0f, fAngle);
    pMesh->SetVisible(true);
}

void CarriedObject::HangCopy(float x, float y, float fPickupAngle)
{
    HangOn(m_LocatorB.Get(), m_Copy.Get(), x, y, fPickupAngle);
}

void CarriedObject::HangGhost(float x, float y, float fRotation)
{
    HangOn(m_LocatorA.Get(), m_Ghost.Get(), x, y, fRotation);
}

uint32_t CarriedObject::PlayOnce(BaseMesh* pLocator, const char* pszClip)
{
    // A mesh without an instance reports its default length (10 s); the
    // wait is kept the same whether or not the clip can be shown.
    float fLength = 10.0f;
    if (pLocator)
    {
        const int32_t nClip = pLocator->FindAnim(pszClip);
        fLength = pLocator->GetAnimLength(nClip);
        if (nClip >= 0 && !IsSimulating())
            pLocator->PlayAnim(nClip, 1.0f, false, false, 0.0f, 0, 0);
    }
    // Seconds to whole milliseconds, fraction dropped: 1.25 s gives 1250, and a null locator gives
    // 10000.
    return static_cast<uint32_t>(fLength * 1000.0f);
}

uint32_t CarriedObject::PlayOnLocatorB(const char* pszClip) { return PlayOnce(m_LocatorB.Get(), pszClip); }

uint32_t CarriedObject::PlayOnLocatorA(const char* pszClip) { return PlayOnce(m_LocatorA.Get(), pszClip); }

void CarriedObject::Clear()
{
    if (IsSimulating())
        return;
    for (BaseMesh* pLocator : {m_LocatorA.Get(), m_LocatorB.Get()})
        if (pLocator)
        {
            pLocator->StopAllAnims();
            pLocator->SetVisible(false);
        }
    // Meshes come off their locators before they are unloaded, so no locator is left holding an
    // unloaded one.
    for (BaseMesh* pMesh : {m_Ghost.Get(), m_Copy.Get()})
        if (pMesh)
        {
            pMesh->Detach();
            pMesh->Unload();
            pMesh->SetVisible(false);
        }
}

// Acts on the physics object even while simulating, unlike the mesh functions.
void CarriedObject::Vanish(uint16_t Index, uint32_t Key, float x, float y, float fAngle, bool bDisable)
{
    PhysicsObject* pObject = FindObject(Index, Key);
    if (!pObject)
        return;
    pObject->SetVisible(false);
    if (bDisable)
        pObject->SetEnabled(false);
    const AvatarHandle& rHandle = pObject->GetAvatar();
    rHandle.SetPosition({x, y});
    rHandle.SetAngle(fAngle);
    rHandle.SetMass(-1.0f);
}

// Position and angle are not put back: the object reappears wherever Vanish and Turn last left its
// avatar. An object switched off through bDisable stays off unless bEnable is passed here.
void CarriedObject::Restore(uint16_t Index, uint32_t Key, float fSavedInverseMass, bool bEnable)
{
    PhysicsObject* pObject = FindObject(Index, Key);
    if (!pObject)
        return;
    pObject->SetVisible(true);
    if (bEnable)
        pObject->SetEnabled(true);
    // A pinned object holds its own free mass for the push that unpins it
    // and stays immovable until then.
    pObject->GetAvatar().SetMass(pObject->GetData().Pinned ? -1.0f : fSavedInverseMass);
}

// Turns the avatar only; the visible ghost is turned separately through TurnGhost.
void CarriedObject::Turn(uint16_t Index, uint32_t Key, float fAngle)
{
    if (PhysicsObject* pObject = FindObject(Index, Key))
        pObject->GetAvatar().SetAngle(fAngle);
}
