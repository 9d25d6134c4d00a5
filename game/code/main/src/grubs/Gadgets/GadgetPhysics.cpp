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


// Keeps what an exploration moves: the probe (predicted) position and
// angle and the broadphase box, and puts them back as it goes.
class ProbeGuard
{
public:
    ProbeGuard(PhysicsMan& rPhysics, PhysicsAvatar& rAvatar)
        : m_rPhysics(rPhysics), m_rAvatar(rAvatar), m_vNewPos(rAvatar.m_vNewPos), m_fNewAngle(rAvatar.m_fNewAngle),
          m_vDir(rAvatar.m_vDir)
    {
        m_bSpan = rPhysics.GetBroadphase().GetSpan(rAvatar.m_uIdent, &m_aSpan[0], &m_aSpan[1], &m_aSpan[2], &m_aSpan[3]);
    }
    ~ProbeGuard()
    {
        m_rAvatar.m_vNewPos = m_vNewPos;
        m_rAvatar.m_fNewAngle = m_fNewAngle;
        m_rAvatar.m_vDir = m_vDir;
        if (m_bSpan)
            m_rPhysics.GetBroadphase().Update(m_rAvatar.m_uIdent, m_aSpan[0], m_aSpan[1], m_aSpan[2], m_aSpan[3]);
        else
            m_rPhysics.UpdateBroadphase(m_rAvatar.m_uIdent);
    }
    ProbeGuard(const ProbeGuard&) = delete;
    ProbeGuard& operator=(const ProbeGuard&) = delete;

private:
    PhysicsMan& m_rPhysics;
    PhysicsAvatar& m_rAvatar;
    XVector2f m_vNewPos;
    float m_fNewAngle;
    XVector2f m_vDir;
    int32_t m_aSpan[4] = {};
    bool m_bSpan = false;
};

bool Probe(uint16_t Index, uint32_t Key, float x, float y, const float* pAngle, uint32_t Mask)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    PhysicsAvatar* pAvatar = Find(pPhysics, Index, Key);
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    if (!pAvatar || uSensor >= kPMSensorsMax)
        return false;
    const ProbeGuard Guard(*pPhysics, *pAvatar);
    pAvatar->m_vNewPos = {x, y};
    if (pAngle)
        pAvatar->SetNewAngle(*pAngle);
    return !pPhysics->ExploreAvatar(Index, uSensor, Mask);
}
} // namespace

bool GadgetPhysics::IsFreeAt(uint16_t Index, uint32_t Key, float x, float y, uint32_t Mask)
{
    return Probe(Index, Key, x, y, nullptr, Mask);
}

bool GadgetPhysics::IsFreeAtAngle(uint16_t Index, uint32_t Key, float x, float y, float fAngle, uint32_t Mask)
{
    return Probe(Index, Key, x, y, &fAngle, Mask);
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
