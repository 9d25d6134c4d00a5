#include "grubs/Gadgets/GadgetPhysics.h"

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"

namespace
{
PhysicsAvatar* Find(PhysicsMan* pPhysics, uint16_t Index, uint32_t Key)
{
    if (!pPhysics || Index >= AVATARS_MAX || pPhysics->GetKey(Index) != Key)
        return nullptr;
    PhysicsAvatar& rAvatar = pPhysics->GetAvatar(Index);
    return (rAvatar.m_uFlags & kAF_InUse) ? &rAvatar : nullptr;
}
} // namespace

bool GadgetPhysics::IsFreeAt(uint16_t Index, uint32_t Key, float x, float y, uint32_t Mask)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    PhysicsAvatar* pAvatar = Find(pPhysics, Index, Key);
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    if (!pAvatar || uSensor >= kPMSensorsMax)
        return false;
    // The exploration leaves the avatar's predicted position and broadphase
    // entry at the candidate: both go back, so a refused point leaves the
    // grub where the physics step expects it.
    const XVector2f vSaved = pAvatar->m_vNewPos;
    pAvatar->m_vNewPos = {x, y};
    const bool bOverlaps = pPhysics->ExploreAvatar(Index, uSensor, Mask);
    pAvatar->m_vNewPos = vSaved;
    pPhysics->UpdateBroadphase(Index);
    return !bOverlaps;
}

bool GadgetPhysics::GetPosition(uint16_t Index, uint32_t Key, float* pX, float* pY)
{
    const PhysicsAvatar* pAvatar = Find(PhysicsMan::GetInstance(), Index, Key);
    if (!pAvatar)
        return false;
    *pX = pAvatar->m_vPos.x;
    *pY = pAvatar->m_vPos.y;
    return true;
}

bool GadgetPhysics::PutDown(uint16_t Index, uint32_t Key, float x, float y)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    PhysicsAvatar* pAvatar = Find(pPhysics, Index, Key);
    if (!pAvatar)
        return false;
    pAvatar->m_vPos = {x, y};
    pAvatar->m_vNewPos = pAvatar->m_vPos;
    pPhysics->UpdateBroadphase(Index);
    return true;
}
