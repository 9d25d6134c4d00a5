/*
 * Runs the girders a player sets down, from a reusable pool. GirderMan creates them all at
 * start-up, each free and suspended, and FindFreeGirder picks one. StartPlacement wakes it as a
 * weightless ghost, each update then judges whether its position is valid, and Place or
 * CancelPlacement ends the ghost stage. The flags in m_Ld carry this life cycle and decide which
 * calls are accepted; together with the placement circle they are saved ahead of the physics
 * block.
 */
#include "grubs/Payloads/Girder.h"

#include <cstdio>
#include <cstring>

#include "grubs/Grubs/GrubMan.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TurnTrace.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"

QOR_IMPLEMENT_TASK_CLASS(Girder, PhysicsObject, XEntityClass, &CLSID_Girder, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(GirderMan, BaseManager, XEntityClass, &CLSID_GirderMan, &g_GameUnit)

namespace
{
// Upper bound for an effect id that KillLocatorEffects will pass on to the effects manager.
constexpr int32_t kMaxParticleEffects = 48;

// The water level of the turn; none (far below everything) without the
// turn's statistics.
float WaterLevel()
{
    // With the fallback of -1.0e9f the height test in RefreshValidity passes for practically any
    // position, and the sparkle update, which wants a level above 0, does not run.
    const BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    return pStats ? pStats->GetWaterLevel() : -1.0e9f;
}

// Whether the current turn's grub is a scientist, whose girders are golden.
bool IsScientistsTurn()
{
    const BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    if (!pStats)
        return false;
    const int32_t nIndex = static_cast<int32_t>(pStats->GetGrubIndex());
    // Only 0 to 15 is looked up. An index outside that range counts as no scientist, so the girder
    // is a plain one.
    if (!QOR_CHECK(0 <= nIndex && nIndex < 16, "(0 <= nIndex) && (nIndex < size)"))
        return false;
    return GrubMan::IsScientist(nIndex);
}

void LocatorName(uint32_t i, char (&szName)[16])
{
    // Mesh nodes are numbered from 1: index 0 gives "locator1".
    std::snprintf(szName, sizeof(szName), "locator%u", i + 1);
}
} // namespace

// The girder --------------------------------------------------------------------

void Girder::Initialise()
{
    PhysicsObject::Initialise();
    m_Ld = {};
    // Free and suspended belong together, because FindFreeGirder asks for both.
    m_Ld.m_Flags = kIsFree;
    for (int32_t& n : m_anLocatorEffects)
        n = -1;
    // A free girder is a suspended task.
    Suspend();
}

void Girder::StartPlacement(const XVector2f& vCentre, const XVector2f& vPoint, float fRadius)
{
    // A second start would spawn a second avatar and lose the first.
    if (!QOR_CHECK(!IsBeingPlaced(), "Girder is already being placed"))
        return;
    // The valid flag starts cleared and is set only by an update, so Place is refused until
    // RefreshValidity has run once and passed.
    m_Ld.m_Flags = uint8_t((m_Ld.m_Flags | kIsBeingPlaced) & ~kIsInValidPlace);
    m_Ld.PlacePosition[0] = vCentre.x;
    m_Ld.PlacePosition[1] = vCentre.y;
    m_Ld.PlaceRadius = fRadius;
    // Decided once and kept as a flag, so the girder stays golden after the scientist's turn has
    // ended.
    const bool bGolden = IsScientistsTurn();
    if (bGolden)
        m_Ld.m_Flags |= kIsGolden;
    else
        m_Ld.m_Flags = uint8_t(m_Ld.m_Flags & ~kIsGolden);
    Spawn(vPoint, 0.0f, bGolden ? "Girder2" : "Girder", -1.0f);
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        // Forces neither move nor turn the ghost.
        PhysicsAvatar& a = h.GetAvatar();
        a.m_fMass = -1.0f;
        h.GetWork().m_fWorkMass = -1.0f;
        h.SetMomentOfInertia(-1.0f);
        // Place later gives the avatar the class "<Girder> <Object>"; CancelPlacement destroys it
        // instead.
        Postmaster::ClassifyAvatar("<PlacementGirder>", h);
    }
    // Undoes the suspension of a free girder, so that LogicalUpdate can refresh the validity.
    Resume();
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsGolden() && GetMesh() && pEffects)
        for (uint32_t i = 0; i < kNumLocators; ++i)
        {
            const int32_t nId = pEffects->CreateParticleEffect("GoldenGirderFX");
            // Stored even when it is -1, which the other loops over these ids skip.
            m_anLocatorEffects[i] = nId;
            if (nId == -1)
                continue;
            pEffects->StopParticleEffect(nId, true);
            // The effect starts at the avatar, or at the requested point if there is no avatar,
            // and is then bound to its mesh node.
            const XVector2f p = h.IsValid() ? h.GetAvatar().m_vPos : vPoint;
            pEffects->StartParticleEffectAt(p.x, p.y, nId);
            char szNode[16];
            LocatorName(i, szNode);
            pEffects->BindEffect(nId, GetMesh(), szNode);
        }
    // From here FindFreeGirder passes over this girder, until CancelPlacement or Destroy sets the
    // flag again.
    m_Ld.m_Flags = uint8_t(m_Ld.m_Flags & ~kIsFree);
}

void Girder::SetPlacementAngle(float fAngle)
{
    if (!QOR_CHECK(IsBeingPlaced(), "Girder is not currently being placed"))
        return;
    AvatarHandle& h = GetAvatar();
    // The avatar's angle has the opposite sign: a placement angle of 0.5 is set as -0.5.
    if (h.IsValid())
        h.SetAngle(-fAngle);
}

// Returns the verdict of the last update and tests nothing itself, so a move made since then is
// not yet counted.
bool Girder::IsInValidPlace()
{
    if (!QOR_CHECK(IsBeingPlaced(), "Valid placement flag is only relevant when girder is being placed"))
        return false;
    return (m_Ld.m_Flags & kIsInValidPlace) != 0;
}

void Girder::Place()
{
    if (!QOR_CHECK(IsBeingPlaced(), "Girder is not currently being placed"))
        return;
    if (!QOR_CHECK((m_Ld.m_Flags & kIsInValidPlace) != 0, "Girder is not situated in a valid place"))
        return;
    // Dropping the ghost flag ends the validity checks and lets CheckWater act again. The tint
    // needs no reset, because the refresh that set the valid flag also set it to 0.
    m_Ld.m_Flags = uint8_t(m_Ld.m_Flags & ~(kIsBeingPlaced | kIsInValidPlace));
    SetVisible(true);
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
        Postmaster::ClassifyAvatar("<Girder> <Object>", h);
    m_Ld.m_Flags |= kIsPlaced;
    // A scripted run's log names each girder set down, where it stands, so
    // that a run shows the beam the turn built; the computer player's trials
    // build nothing.
    if (!WorldIsSimulating())
    {
        // Without an avatar the centre of the placement circle is logged. The casts cut towards
        // zero: (12.9, 3.7) is written as "GirderPlaced 12 3".
        const XVector2f p =
            h.IsValid() ? h.GetAvatar().m_vPos : XVector2f{m_Ld.PlacePosition[0], m_Ld.PlacePosition[1]};
        char szLine[64];
        std::snprintf(szLine, sizeof(szLine), "GirderPlaced %d %d", static_cast<int32_t>(p.x),
                      static_cast<int32_t>(p.y));
        TurnTrace::NoteLine(szLine);
    }
}

// Returns a ghost to the pool. The avatar is destroyed directly and not through Destroy, so no
// explosion effect plays.
void Girder::CancelPlacement()
{
    if (!QOR_CHECK(IsBeingPlaced(), "Girder is not currently being placed"))
        return;
    m_Ld.m_Flags = uint8_t(m_Ld.m_Flags & ~(kIsBeingPlaced | kIsInValidPlace));
    KillLocatorEffects();
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        QOR_CHECK(h.GetIdent() != kPAI_Invalid, "m_uIdent != kPAI_Invalid");
        h.Destroy();
    }
    SetEnabled(false);
    Suspend();
    SetVisible(false);
    m_Ld.m_Flags |= kIsFree;
}

void Girder::KillLocatorEffects()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    for (int32_t& nId : m_anLocatorEffects)
    {
        if (nId == -1)
            continue;
        if (QOR_CHECK(nId < kMaxParticleEffects, "Invalid Particle Handle") && pEffects)
        {
            pEffects->StopParticleEffect(nId, true);
            pEffects->DestroyParticleEffect(nId);
        }
        // Cleared even if the manager is gone or the id was rejected, so a second call finds
        // nothing left to do.
        nId = -1;
    }
}

int32_t Girder::LogicalUpdate(uint32_t uNow)
{
    PhysicsObject::LogicalUpdate(uNow);
    if (IsBeingPlaced() && GetAvatar().IsValid())
        RefreshValidity();
    // Sparkles are checked only on a golden girder already set down, and only while the water
    // level is above 0.
    if (IsGolden() && IsPlaced() && GetMesh() && WaterLevel() > 0.0f)
        UpdateSparkles();
    return 33;
}

// Valid: at or above the water, clear of land, grubs, payloads and objects,
// and within the radius of the centre. The tint shows it to every player.
void Girder::RefreshValidity()
{
    AvatarHandle& h = GetAvatar();
    const XVector2f p = h.GetAvatar().m_vPos;
    // The flag is cleared first and set again only if all three tests pass. Each test is skipped
    // once an earlier one has failed.
    m_Ld.m_Flags = uint8_t(m_Ld.m_Flags & ~kIsInValidPlace);
    bool bValid = p.y >= WaterLevel();
    if (bValid)
    {
        PhysicsMan* pPhysics = PhysicsMan::GetInstance();
        const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
        // A hit in any blocking category makes the place invalid, and so does a missing physics
        // manager.
        bValid = pPhysics && !pPhysics->ExploreAvatar(h.GetIdent(), uSensor, kBlockingCategories);
    }
    if (bValid)
    {
        const float dx = p.x - m_Ld.PlacePosition[0], dy = p.y - m_Ld.PlacePosition[1];
        // Compares squares, which saves a root. With centre (100, 50) and radius 5, a girder at
        // (103, 54) gives 9 + 16 = 25, and the edge itself still counts as valid.
        bValid = dx * dx + dy * dy <= m_Ld.PlaceRadius * m_Ld.PlaceRadius;
    }
    if (bValid)
        m_Ld.m_Flags |= kIsInValidPlace;
    SetDamageDisplay(bValid ? 0.0f : 1.0f);
}

// The golden girder's sparkles go out one by one as the water rises over
// their locators.
void Girder::UpdateSparkles()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    const float fLevel = WaterLevel();
    for (uint32_t i = 0; i < kNumLocators; ++i)
    {
        int32_t& nId = m_anLocatorEffects[i];
        if (nId == -1)
            continue;
        char szNode[16];
        LocatorName(i, szNode);
        XMatrix43f m;
        // A locator whose transform can't be read keeps its sparkle. The water has to be strictly
        // higher: at node height 12 a level of 12 leaves it, 12.5 puts it out.
        if (XFAILED(GetMesh()->GetNodeTransform(szNode, &m)) || !(fLevel > m.m42))
            continue;
        if (pEffects)
        {
            pEffects->StopParticleEffect(nId, true);
            pEffects->DestroyParticleEffect(nId);
        }
        nId = -1;
    }
}

// A ghost over the water neither splashes nor sinks.
void Girder::CheckWater()
{
    if (!IsBeingPlaced())
        PhysicsObject::CheckWater();
}

void Girder::Destroy()
{
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            // The position is read and the effect played before the base destroys the object.
            const XVector2f p = h.GetAvatar().m_vPos;
            pEffects->PlayTransientEffect("GirderExplosionFX", p.x, p.y, 0.0f);
        }
    KillLocatorEffects();
    PhysicsObject::Destroy();
    m_Ld.m_Flags = uint8_t((m_Ld.m_Flags | kIsFree) & ~kIsPlaced);
}

// m_Ld is copied byte for byte, so a change to its fields changes the snapshot layout. The locator
// effect ids lie outside it and are not saved.
uint32_t Girder::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    PhysicsObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t Girder::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    PhysicsObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

// The manager ---------------------------------------------------------------------

GirderMan* GirderMan::c_pTheInstance = nullptr;

GirderMan::GirderMan()
{
    // The first manager stays the instance; a second one fails the check and does not replace it.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GirderMan::~GirderMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    // Only the registered manager clears the pointer, so destroying another leaves it intact.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void GirderMan::Initialise()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    QorClass* pClass = QorGetRezur()->FindClass(&CLSID_Girder);
    for (int32_t i = 0; i < kMaxGirders; ++i)
    {
        m_apGirders[i] = nullptr;
        // An unregistered class leaves the slot null; GetGirder and FindFreeGirder both cope with
        // that.
        if (!QOR_CHECK(pClass && pClass->GetCreateFunction(), "the girder's class is not registered"))
            continue;
        // The cast down to Girder is unchecked and relies on CLSID_Girder being registered for
        // that class.
        Girder* pGirder = static_cast<Girder*>(static_cast<TaskObject*>(pClass->GetCreateFunction()()));
        m_apGirders[i] = pGirder;
        // Initialised before it joins the tree, so it enters already free and suspended.
        pGirder->Initialise();
        // Adding the child marks the tree changed for the walk.
        if (pTaskMan)
            pTaskMan->AddChild(this, pGirder);
    }
}

void GirderMan::Shutdown()
{
    for (QorPtr<Girder>& p : m_apGirders)
        p = nullptr;
}

// Gives null for an index out of range as well as for an empty slot, so callers have to test the
// result.
Girder* GirderMan::GetGirder(int32_t Index) const
{
    if (!QOR_CHECK(Index >= 0 && Index < kMaxGirders, "Invalid girder index"))
        return nullptr;
    return m_apGirders[Index].Get();
}

// Returns the lowest free index, or -1 when every girder is in use or its slot is empty. It
// reserves nothing: the same index comes back until StartPlacement is called on that girder.
int32_t GirderMan::FindFreeGirder() const
{
    for (int32_t i = 0; i < kMaxGirders; ++i)
        if (const Girder* p = m_apGirders[i].Get(); p && p->IsFree() && p->IsSuspended())
            return i;
    return -1;
}
