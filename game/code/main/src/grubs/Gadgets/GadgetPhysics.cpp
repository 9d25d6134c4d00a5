/*
 * Resolves an avatar's index and validation key to a live entry of the physics table, then moves
 * that avatar or tests whether its shape would overlap something. The overlap tests run inside a
 * SavedProbe: its constructor records the predicted state, each test overwrites the predicted
 * position, and its destructor writes the record back. Stale handles are caught by one shared
 * lookup, and the functions that use it turn its null into false.
 */
#include "grubs/Gadgets/GadgetPhysics.h"

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"

namespace
{
// The range test comes before GetKey so that an index past the table is never looked up. A
// matching key alone is not enough: the slot must also be marked in use.
PhysicsAvatar* Find(PhysicsMan* pPhysics, uint16_t Index, uint32_t Key)
{
    if (!pPhysics || Index >= AVATARS_MAX || pPhysics->GetKey(Index) != Key)
        return nullptr;
    PhysicsAvatar& rAvatar = pPhysics->GetAvatar(Index);
    return (rAvatar.m_uFlags & kAF_InUse) ? &rAvatar : nullptr;
}

// One probe with its state saved and put back (see SavedProbe).
bool Probe(uint16_t Index, uint32_t Key, float x, float y, const float* pAngle, uint32_t Mask)
{
    // Must be built before SetNewAngle so that it records the old angle. The return value is
    // worked out before its destructor puts the state back.
    GadgetPhysics::SavedProbe Saved(Index, Key);
    if (!Saved.IsValid())
        return false;
    if (pAngle)
        PhysicsMan::GetInstance()->GetAvatar(Index).SetNewAngle(*pAngle);
    return !Saved.Overlaps(x, y, Mask);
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
    // The predicted position follows the current one, so no older prediction survives the move;
    // the broadphase refresh comes after both writes.
    pAvatar->m_vNewPos = pAvatar->m_vPos;
    pPhysics->UpdateBroadphase(Index);
    return true;
}

GadgetPhysics::SavedProbe::SavedProbe(uint16_t Index, uint32_t Key) : m_Index(Index)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    const PhysicsAvatar* pAvatar = Find(pPhysics, Index, Key);
    if (!pAvatar)
        return;
    m_uSensor = Postmaster_GetSensorId("LocationExplorer");
    // An unknown sensor also makes the probe invalid, even for a live avatar. After the early
    // return above, the defaults leave it invalid too.
    m_bValid = m_uSensor < kPMSensorsMax;
    m_NewPos[0] = pAvatar->m_vNewPos.x;
    m_NewPos[1] = pAvatar->m_vNewPos.y;
    m_NewAngle = pAvatar->m_fNewAngle;
    m_Dir[0] = pAvatar->m_vDir.x;
    m_Dir[1] = pAvatar->m_vDir.y;
    m_bSpan = pPhysics->GetBroadphase().GetSpan(Index, &m_Span[0], &m_Span[1], &m_Span[2], &m_Span[3]);
}

GadgetPhysics::SavedProbe::~SavedProbe()
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!m_bValid || !pPhysics)
        return;
    PhysicsAvatar& rAvatar = pPhysics->GetAvatar(m_Index);
    rAvatar.m_vNewPos = {m_NewPos[0], m_NewPos[1]};
    // Exactly as found: the direction is not worked out again from the
    // angle, which could differ in its last bits.
    rAvatar.m_fNewAngle = m_NewAngle;
    rAvatar.m_vDir = {m_Dir[0], m_Dir[1]};
    // Without a recorded span the box is refreshed from the avatar, so this step has to follow the
    // restores above.
    if (m_bSpan)
        pPhysics->GetBroadphase().Update(m_Index, m_Span[0], m_Span[1], m_Span[2], m_Span[3]);
    else
        pPhysics->UpdateBroadphase(m_Index);
}

bool GadgetPhysics::SavedProbe::Overlaps(float x, float y, uint32_t Mask)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!m_bValid || !pPhysics)
        return true;
    // Only the predicted position moves; m_vPos keeps the real one.
    pPhysics->GetAvatar(m_Index).m_vNewPos = {x, y};
    return pPhysics->ExploreAvatar(m_Index, m_uSensor, Mask);
}

bool GadgetPhysics::FitsNear(uint16_t Index, uint32_t Key, float x, float y, float d, uint32_t Mask)
{
    // One saved state covers all five tries. For (10, 20) and d = 2 they are (10, 20), (10, 22),
    // (10, 18), (12, 20) and (8, 20), ending at the first free one.
    SavedProbe Probe(Index, Key);
    if (!Probe.IsValid())
        return false;
    const float aOffsets[5][2] = {{0.0f, 0.0f}, {0.0f, d}, {0.0f, -d}, {d, 0.0f}, {-d, 0.0f}};
    for (const auto& rOffset : aOffsets)
        if (!Probe.Overlaps(x + rOffset[0], y + rOffset[1], Mask))
            return true;
    return false;
}

bool GadgetPhysics::RayHitsOtherAvatar(uint16_t Index, uint32_t Key, float x, float y, float fLength, uint32_t Mask)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return false;
    RayCastResult Result;
    // A negative result means no hit, so Result is read only after this test.
    if (pPhysics->RayCast(XVector2f{x, y}, XVector2f{x, y + fLength}, 0, Mask, &Result) < 0.0f)
        return false;
    const uint16_t HitIndex = Result.m_Avatar.GetIdent();
    if (HitIndex == Index)
        return false;
    // A switched-off avatar (a parked sensor) stands on nothing.
    const PhysicsAvatar* pHit = Find(pPhysics, HitIndex, Result.m_Avatar.GetKey());
    return pHit && (pHit->m_uFlags & kAF_Enabled) != 0;
}
