/*
 * Runs a real stepped physics world for tests and reduces it to plain numbers. The constructor
 * compiles one crate descriptor and registers it with the physics manager. Object(), Grub() and
 * Obstacle() then add bodies and return 16-bit idents, which the other methods pass back to the
 * same manager to read or change an avatar. Everything lives in Impl, whose member order matters
 * because the manager keeps a pointer to the descriptor. The destructor gives back the spawned
 * objects while that world still exists.
 */
#include "ObjectTestWorld.h"

#include <vector>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/PhysicsObject.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "physstep/PhysStepScene.h"
#include "xapp/BaseTask.h"

struct ObjectTestWorld::Impl
{
    // Descriptor shapes are tested on the landscape's pixel grid: the world
    // has a landscape with no solid pixels (a collision map only).
    struct OpenLand
    {
        OpenLand()
        {
            // m_pFactory's initializer has already stored the current factory by the time this
            // body runs, so clearing it here loses nothing and the destructor can restore it for
            // later tests.
            SetLodLandFactory(nullptr);
            m_Land.SetScale(0.5f);
            m_Land.InitLandscape(false);
            SpanArray& rSpans = m_Land.GetCollisionMap();
            rSpans.BeginBuild(768);
            // A line is opened for all 1536 columns and no span is added to any of them, which is
            // what leaves the map without solid pixels.
            for (int32_t x = 0; x < 1536; ++x)
                rSpans.NewLine(x);
        }
        ~OpenLand() { SetLodLandFactory(m_pFactory); }
        LodLandFactory m_pFactory = GetLodLandFactory();
        BaseLandscape m_Land;
    };
    // Declared before m_World so that it is destroyed after it: the manager holds this
    // descriptor's address.
    AvatarDescriptor m_Crate;
    PhysStepWorld m_World{PhysStepScene()};
    OpenLand m_Land;
    std::vector<PhysicsObject*> m_Objects;
};

ObjectTestWorld::ObjectTestWorld() : m_pImpl(std::make_unique<Impl>())
{
    // An octagon 22 samples across at two samples per unit.
    std::vector<uint32_t> px(32 * 32, 0);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            const int32_t ax = x < 16 ? 16 - x : x - 16, ay = y < 16 ? 16 - y : y - 16;
            // The sum cuts the corners off the square: (11, 5) from the centre adds up to 16 and
            // is solid, (11, 6) adds up to 17 and is not.
            if (ax <= 11 && ay <= 11 && ax + ay <= 16)
                px[size_t(y) * 32 + size_t(x)] = 0xFF000000u;
        }
    AvatarDescriptor& d = m_pImpl->m_Crate;
    d.Compile(px.data(), 32, 32, 1);
    d.m_Name = "Crate";
    d.m_MeshName = "CrateMesh";
    d.m_fRadius = 8.0f;
    d.m_fFriction = 0.5f;
    d.m_fElasticity = 0.1f;
    d.m_fDrag = 1.0f;
    d.m_nMaxHealth = 100;
    d.m_bValid = true;
    m_pImpl->m_World.Man().SetDescriptorSlot(0, &d);
}

ObjectTestWorld::~ObjectTestWorld()
{
    for (PhysicsObject* p : m_pImpl->m_Objects)
    {
        // An object whose spawn gave no avatar is in the list too, so ownership is checked before
        // destroying, while the reference is released either way.
        if (p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
        p->Release();
    }
}

uint16_t ObjectTestWorld::Object(float x, float y, float fMass)
{
    PhysicsObject* p = QorNewTask<PhysicsObject>();
    p->AddRef();
    // Listed before the spawn, so the early return below still leaves the reference to the
    // destructor.
    m_pImpl->m_Objects.push_back(p);
    p->Initialise();
    p->Spawn({x, y}, 0.0f, "Crate", -1.0f);
    AvatarHandle& h = p->GetAvatar();
    if (!h.IsValid())
        return kPAI_Invalid;
    h.SetMass(fMass);
    return h.GetIdent();
}

uint16_t ObjectTestWorld::Grub(float x, float y, float r)
{
    const uint16_t u = m_pImpl->m_World.AddBody({false, x, y, r, r, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // The new body is taken to be the last in the list, so it must be classified before another
    // one is added.
    Postmaster::ClassifyAvatar("<Grub>", m_pImpl->m_World.GetBody(m_pImpl->m_World.GetBodyCount() - 1));
    return u;
}

uint16_t ObjectTestWorld::Obstacle(float x, float y, float r)
{
    const uint16_t u = m_pImpl->m_World.AddBody({false, x, y, r, r, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    Postmaster::ClassifyAvatar("<Landscape>", m_pImpl->m_World.GetBody(m_pImpl->m_World.GetBodyCount() - 1));
    return u;
}

uint32_t ObjectTestWorld::Key(uint16_t Ident) const { return m_pImpl->m_World.Man().GetKey(Ident); }

void ObjectTestWorld::Step() { m_pImpl->m_World.Step(); }

uint64_t ObjectTestWorld::Hash() const { return m_pImpl->m_World.Man().HashState(); }

void ObjectTestWorld::Position(uint16_t Ident, float* pX, float* pY) const
{
    const PhysicsAvatar& a = m_pImpl->m_World.Man().GetAvatar(Ident);
    *pX = a.m_vPos.x;
    *pY = a.m_vPos.y;
}

void ObjectTestWorld::Probe(uint16_t Ident, float* pX, float* pY) const
{
    const PhysicsAvatar& a = m_pImpl->m_World.Man().GetAvatar(Ident);
    *pX = a.m_vNewPos.x;
    *pY = a.m_vNewPos.y;
}

float ObjectTestWorld::Angle(uint16_t Ident) const { return m_pImpl->m_World.Man().GetAvatar(Ident).m_fAngle; }

float ObjectTestWorld::ProbeAngle(uint16_t Ident) const { return m_pImpl->m_World.Man().GetAvatar(Ident).m_fNewAngle; }

float ObjectTestWorld::Mass(uint16_t Ident) const { return m_pImpl->m_World.Man().GetAvatar(Ident).m_fMass; }

namespace
{
PhysicsObject* Owner(PhysicsMan& rMan, uint16_t Ident)
{
    // The key is read at the moment of the call, so the handle names whatever holds the ident now.
    // The cast is unchecked: pass idents that came from Object().
    const AvatarHandle h(Ident, rMan.GetKey(Ident));
    return static_cast<PhysicsObject*>(h.GetEntity());
}
} // namespace

bool ObjectTestWorld::IsObjectShown(uint16_t Ident) const
{
    PhysicsObject* p = Owner(m_pImpl->m_World.Man(), Ident);
    // Objects here have no mesh of their own: the shown flag is the
    // entity's, kept by the mesh when there is one.
    return p && (!p->GetMesh() || p->GetMesh()->GetData().m_Visible);
}

bool ObjectTestWorld::IsObjectEnabled(uint16_t Ident) const
{
    PhysicsObject* p = Owner(m_pImpl->m_World.Man(), Ident);
    return p && p->IsEnabled();
}

bool ObjectTestWorld::IsAvatarEnabled(uint16_t Ident) const
{
    return (m_pImpl->m_World.Man().GetAvatar(Ident).m_uFlags & kAF_Enabled) != 0;
}

// pBox must have room for four values.
bool ObjectTestWorld::Span(uint16_t Ident, int32_t* pBox) const
{
    return m_pImpl->m_World.Man().GetBroadphase().GetSpan(Ident, &pBox[0], &pBox[1], &pBox[2], &pBox[3]);
}

void ObjectTestWorld::SetProbe(uint16_t Ident, float x, float y, float fAngle)
{
    PhysicsAvatar& a = m_pImpl->m_World.Man().GetAvatar(Ident);
    // Only the probe moves; m_vPos and m_fAngle keep their values, so Position() and Angle() still
    // give the old place.
    a.m_vNewPos = {x, y};
    a.SetNewAngle(fAngle);
}

bool ObjectTestWorld::Explore(uint16_t Ident, uint32_t Mask)
{
    return m_pImpl->m_World.Man().ExploreAvatar(Ident, Postmaster_GetSensorId("LocationExplorer"), Mask);
}
