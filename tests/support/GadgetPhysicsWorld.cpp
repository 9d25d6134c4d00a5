/*
 * Holds circle bodies in a PhysStepWorld behind an Impl, so callers never see the physics headers,
 * and names each body by the uint16_t that adding it returns. The queries go through the world's
 * manager: an avatar carries the current position beside the new one, and the broadphase answers
 * for the box. No method here steps the world.
 */
#include "support/GadgetPhysicsWorld.h"

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "physstep/PhysStepScene.h"

struct GadgetPhysicsWorld::Impl
{
    PhysStepWorld m_World{PhysStepScene()};
};

GadgetPhysicsWorld::GadgetPhysicsWorld() : m_pImpl(std::make_unique<Impl>()) {}

GadgetPhysicsWorld::~GadgetPhysicsWorld() = default;

uint16_t GadgetPhysicsWorld::Circle(float x, float y, float r)
{
    return m_pImpl->m_World.AddBody({false, x, y, r, r, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
}

uint16_t GadgetPhysicsWorld::Obstacle(float x, float y, float r)
{
    const uint16_t u = Circle(x, y, r);
    const uint32_t uExplorer = Postmaster_GetSensorId("LocationExplorer");
    // Categories are kept per sensor, in the slot the sensor's id indexes, so this write changes
    // the body for the location explorer alone.
    m_pImpl->m_World.Man().GetWork(u).m_auCategories[uExplorer] =
        static_cast<uint32_t>(Postmaster_FindCategory("LocationExplorer", "Landscape"));
    return u;
}

uint32_t GadgetPhysicsWorld::Key(uint16_t Ident) const { return m_pImpl->m_World.Man().GetKey(Ident); }

void GadgetPhysicsWorld::Position(uint16_t Ident, float* pX, float* pY) const
{
    const PhysicsAvatar& a = m_pImpl->m_World.Man().GetAvatar(Ident);
    *pX = a.m_vPos.x;
    *pY = a.m_vPos.y;
}

void GadgetPhysicsWorld::Probe(uint16_t Ident, float* pX, float* pY) const
{
    const PhysicsAvatar& a = m_pImpl->m_World.Man().GetAvatar(Ident);
    *pX = a.m_vNewPos.x;
    *pY = a.m_vNewPos.y;
}

float GadgetPhysicsWorld::ProbeAngle(uint16_t Ident) const { return m_pImpl->m_World.Man().GetAvatar(Ident).m_fNewAngle; }

// Writes only the new position and angle; the current position stays, so Position and Probe can
// differ afterwards.
void GadgetPhysicsWorld::SetProbe(uint16_t Ident, float x, float y, float fAngle)
{
    PhysicsAvatar& a = m_pImpl->m_World.Man().GetAvatar(Ident);
    a.m_vNewPos = {x, y};
    a.SetNewAngle(fAngle);
}

// pBox must have room for four values.
bool GadgetPhysicsWorld::Span(uint16_t Ident, int32_t* pBox) const
{
    return m_pImpl->m_World.Man().GetBroadphase().GetSpan(Ident, &pBox[0], &pBox[1], &pBox[2], &pBox[3]);
}
