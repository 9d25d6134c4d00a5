/*
 * Carries a payload from a drop record into play, through its steps, and out again. Activate
 * copies the drop into the saved record, finds the payload's tweak entry, builds the physics
 * avatar from it and tells the watcher; LogicalUpdate then runs the stages and publishes the
 * contact data; RemoveFromPlay undoes the activation. Snapshots hold the record and the physical
 * entity's part but no pointers, so Rebind looks those up again from the saved handles. Simulated
 * payloads share the same path without mesh, sound, director or activity.
 */
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadCommon.h"

#include <cmath>
#include <cstring>

#include "grubs/Director/DirectorService.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BasePayload, PhysicalEntity, XEntityClass, &CLSID_BasePayload, &g_GameUnit)

namespace
{
constexpr float kPi = 3.14159265358979323846f;
// Seconds in one physics step. Drop velocities are per second and the avatar's are per step, so
// 100 becomes 3.3.
constexpr float kStep = 0.033f;

// The position of a name in these five tables is the value that Activate and ReadFlags compare
// against, so reordering a table changes the behaviour of existing tweak data.
const char* const kShapes[] = {"Circle", "Box", "SpanArray"};
const char* const kFlights[] = {"Fixed", "Facing", "Tumbling"};
const char* const kImpacts[] = {"Bounce", "Explode"};
const char* const kBounces[] = {"Normal", "Sticky", "StickyWithGravity", "Vertical"};
const char* const kSettles[] = {"Normal", "Upright"};

using namespace PayloadCommon;

bool IsPhysicsSimulating()
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    return pMan && pMan->IsSimulationRunning();
}

// Copying bytes avoids any alignment demand on the snapshot pointer, which moves on by the size of
// the field.
template <class T>
void Put(uint8_t*& p, const T& v)
{
    std::memcpy(p, &v, sizeof(T));
    p += sizeof(T);
}
template <class T>
void Get(const uint8_t*& p, T& v)
{
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
}
void Zero(uint8_t*& p, size_t n)
{
    std::memset(p, 0, n);
    p += n;
}

// The record's fields in their saved order, each handed to the field
// action, and the padding between them (zeros when saved, skipped when
// loaded) to the gap action.
template <class Record, class Field, class Gap>
void EachField(Record& ld, Field field, Gap gap)
{
    field(ld.m_Flags);
    field(ld.m_Flags2);
    // Fills the two flag bytes up to four, so the next field starts at offset 4. SaveData and
    // LoadData both walk this one list, so a field added here is saved and loaded in the same
    // place.
    gap(2);
    field(ld.m_PayloadID);
    field(ld.m_StoryID);
    field(ld.m_TweakHandle);
    field(ld.m_OwnerGrub);
    field(ld.m_OwnerTeam);
    field(ld.m_DropTime);
    field(ld.m_PayloadIndex);
    field(ld.m_Random.m_nIndex);
    field(ld.m_Random.m_nCount);
    for (auto& u : ld.m_Random.m_uState)
        field(u);
    field(ld.m_Activity);
    field(ld.m_HardTimeOut);
    field(ld.m_GraceSteps);
    field(ld.m_CountBounces);
    gap(3);
    field(ld.m_LastPosition[0]);
    field(ld.m_LastPosition[1]);
    field(ld.m_WindFactor);
    field(ld.m_GravityFactor);
    field(ld.m_MagnetFactor);
    field(ld.m_Handle);
    field(ld.m_BounceAttenuation);
    field(ld.m_SceneValue);
    field(ld.m_WatcherHandle);
    field(ld.m_Reserved);
    field(ld.m_Wet);
    gap(2);
}
} // namespace

BasePayload::BasePayload()
{
    // Clears the padding as well as the fields. The values set below are those for which zero
    // would be a valid id, so "none" needs a different mark: -1 for grub, team, activity and scene
    // value, all ones for the story.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_PayloadID = kPayload_Max;
    m_Ld.m_StoryID = ~0u;
    m_Ld.m_OwnerGrub = -1;
    m_Ld.m_OwnerTeam = -1;
    m_Ld.m_Random.Seed(0);
    m_Ld.m_Activity = -1;
    m_Ld.m_SceneValue = -1;
    m_Ld.m_Reserved = 1;
}

// The sound goes first, then the mesh; the physical entity's part last.
BasePayload::~BasePayload()
{
    m_pSound = nullptr;
    m_pMesh = nullptr;
}

void BasePayload::Initialise()
{
    // SetPayloadID has to come before this call.
    QOR_CHECK(GetPayloadID() != kPayload_Max, "GetPayloadID() != kPayload_Max");
    TaskMan* pTaskMan = TaskMan::GetInstance();
    m_pMesh = QorNewTask<BaseMesh>();
    if (m_pMesh)
    {
        m_pMesh->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, m_pMesh.Get());
    }
    m_pSound = BaseSound::CreateChild(this);
}

void BasePayload::Shutdown()
{
    m_pDropDatum = nullptr;
    m_pEntry = nullptr;
}

void BasePayload::SetPayloadID(int32_t PayloadID)
{
    // The id can be given once: it must still be at its unset value, and the new one must be a
    // real id.
    QOR_CHECK((m_Ld.m_PayloadID == kPayload_Max) && (PayloadID != kPayload_Max),
              "(m_Ld.m_PayloadID.Get() == kPayload_Max) && (PayloadID != kPayload_Max)");
    m_Ld.m_PayloadID = PayloadID;
}

void BasePayload::SetHandle(uint32_t Handle)
{
    QOR_CHECK(Handle != 0, "Handle != 0");
    m_Ld.m_Handle = Handle;
}

void BasePayload::SetVerticalBounce(bool b)
{
    if (b)
        m_Ld.m_Flags |= kFlag_VerticalBounce;
    else
        m_Ld.m_Flags &= uint8_t(~kFlag_VerticalBounce);
}

void BasePayload::SetOwnerTeamOnly(int32_t nTeam)
{
    m_Ld.m_OwnerTeam = nTeam;
    m_Ld.m_OwnerGrub = -1;
}

XVector2f BasePayload::GetAvatarPosition()
{
    AvatarHandle& h = GetAvatar();
    return h.IsValid() ? h.GetAvatar().m_vPos : XVector2f{0.0f, 0.0f};
}

// The index counts from zero over the "Payload" entries only. The cursor carries the search
// forward, so index 2 makes three FindNext calls and returns the third entry. A null datum, or
// fewer entries than asked for, gives null.
const Script::Datum* BasePayload::FindEntry(const Script::Datum* pDatum, uint32_t uIndex)
{
    if (!pDatum)
        return nullptr;
    uint32_t nCursor = 0;
    const Script::Datum* pEntry = nullptr;
    for (uint32_t i = 0; i <= uIndex; ++i)
    {
        pEntry = pDatum->FindNext("Payload", &nCursor);
        if (!pEntry)
            return nullptr;
    }
    return pEntry;
}

// Tweak reads ------------------------------------------------------------------

namespace
{
// A payload without its entry reads nothing, as a missing key would.
template <class F>
HRESULT ReadEntry(const Script::Datum* pEntry, F read)
{
    // A failed read is reported by the check but still returned, so callers can go on with the
    // value they started from.
    const HRESULT Result = pEntry ? read(pEntry) : E_FAIL;
    QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
    return Result;
}
} // namespace

HRESULT BasePayload::GetTweak(const char* pszName, XString& rOut)
{
    // Read into a local first, so a failed read leaves the caller's string as it was.
    XString value;
    const HRESULT Result =
        ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToString(p, pszName, &value); });
    if (XSUCCEEDED(Result))
        rOut = value;
    return Result;
}

HRESULT BasePayload::GetTweak(const char* pszName, float& rOut)
{
    return ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToNumber(p, pszName, &rOut); });
}

HRESULT BasePayload::GetTweak(const char* pszName, uint32_t& rOut)
{
    return ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToNumber(p, pszName, &rOut); });
}

HRESULT BasePayload::GetTweak(const char* pszName, int32_t& rOut)
{
    return ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToNumber(p, pszName, &rOut); });
}

HRESULT BasePayload::GetTweak(const char* pszName, bool& rOut)
{
    return ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToBool(p, pszName, &rOut); });
}

HRESULT BasePayload::GetTweak(const char* pszName, XVector3f& rOut)
{
    return ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToVector(p, pszName, &rOut); });
}

HRESULT BasePayload::GetTweak(const char* pszName, XColor4ub& rOut)
{
    return ReadEntry(m_pEntry, [&](const Script::Datum* p) { return Script::ToColour(p, pszName, &rOut); });
}

HRESULT BasePayload::GetTweakIndex(const char* pszName, uint32_t& rOut, const char* const* ppNames, uint32_t uCount)
{
    return ReadEntry(m_pEntry,
                     [&](const Script::Datum* p) { return Script::ToIndex(p, pszName, &rOut, ppNames, uCount); });
}

// The variable starts at the default, so a payload without an entry, for which no read is made,
// returns the default.
float BasePayload::ReadFloat(const char* pszName, float fDefault)
{
    float f = fDefault;
    GetTweak(pszName, f);
    return f;
}

uint32_t BasePayload::ReadUnsigned(const char* pszName, uint32_t uDefault)
{
    uint32_t u = uDefault;
    GetTweak(pszName, u);
    return u;
}

bool BasePayload::ReadBool(const char* pszName, bool bDefault)
{
    bool b = bDefault;
    GetTweak(pszName, b);
    return b;
}

// The returned pointer belongs to m_ReadText, which each call overwrites. GetStoryName and
// GetPayloadMesh go through here too, so copy the text before asking for another, as Activate does
// with the mesh name.
const char* BasePayload::ReadText(const char* pszName)
{
    m_ReadText = "";
    GetTweak(pszName, m_ReadText);
    return m_ReadText;
}

const char* BasePayload::GetStoryName()
{
    return ReadText("StoryName");
}

const char* BasePayload::GetPayloadMesh()
{
    return ReadText("PayloadMesh");
}

// Activation -------------------------------------------------------------------

HRESULT BasePayload::Activate(const PayloadDrop& rDrop)
{
    // The payload must be out of play when this is called. It is marked in play at once, and each
    // refusal below goes through RemoveFromPlay, which clears that mark, releases the story and
    // destroys an avatar already made.
    const bool bSimulating = IsSimulating();
    QOR_CHECK(!IsInPlay(), "!IsInPlay()");
    m_Ld.m_Flags |= kFlag_InPlay;
    // The previous activation's watcher hears nothing of this one.
    m_pWatcher = nullptr;
    // Cleared ahead of every early exit, so a refused activation cannot report a finish to the
    // earlier watcher.
    m_Ld.m_WatcherHandle = 0;
    if (!bSimulating)
        if (DirectorService* pDirector = DirectorService::GetInstance())
            pDirector->AddActor(GetHandle());

    QOR_CHECK(rDrop.m_StoryID != ~0u, "pDrop->m_StoryID != ~0u");
    StoryHooks& rStory = GetStoryHooks();
    rStory.Release(m_Ld.m_StoryID);
    m_Ld.m_StoryID = ~0u;
    if (rDrop.m_StoryID != ~0u)
    {
        // The drop's story is opened and closed again to get an id for this payload, which
        // RemoveFromPlay later releases. The drop's own id is not stored.
        StoryHelper* pHelper = rStory.GetHelper();
        rStory.Open(pHelper, rDrop.m_StoryID);
        m_Ld.m_StoryID = rStory.Close(pHelper);
    }

    m_Ld.m_OwnerGrub = rDrop.m_GrubId;
    m_Ld.m_OwnerTeam = rDrop.m_Team;
    m_Ld.m_DropTime = rDrop.m_Time;
    m_pDropDatum = rDrop.m_Array;
    m_Ld.m_PayloadIndex = rDrop.m_PayloadIndex;
    // Without a datum there is nothing to read the payload from.
    if (!QOR_CHECK(rDrop.m_Array != nullptr, "pDrop->m_Array != 0"))
    {
        RemoveFromPlay();
        return E_FAIL;
    }
    // The pointers set here are lost in a snapshot. This handle and the payload index are what
    // Rebind uses to find the datum and the entry again.
    m_Ld.m_TweakHandle = TweakCache::GetHandle(rDrop.m_Array);
    m_pEntry = FindEntry(rDrop.m_Array, rDrop.m_PayloadIndex);
    QOR_CHECK(m_pEntry != nullptr, "m_Entry != 0");

    float fRadius = 0.0f, fWidth = 0.0f, fHeight = 0.0f, fMass = 0.0f, fRestitution = 0.0f, fMagnet = 0.0f,
          fFriction = 0.0f, fGravity = 0.0f, fWind = 0.0f, fAir = 0.0f, fSpin = 0.0f, fDislodge = 0.0f, fFlow = 0.0f,
          fPush = 0.0f, fUnderwater = 0.0f, fCap = 0.0f;
    GetTweak("CollisionRadius", fRadius);
    GetTweak("CollisionWidth", fWidth);
    GetTweak("CollisionHeight", fHeight);
    GetTweak("Mass", fMass);
    GetTweak("Restitution", fRestitution);
    GetTweak("AffectedByMagnets", fMagnet);
    GetTweak("Friction", fFriction);
    GetTweak("GravityFactor", fGravity);
    GetTweak("WindFactor", fWind);
    GetTweak("AirResistance", fAir);
    GetTweak("Spin", fSpin);
    GetTweak("MinWaterDislodgeFlow", fDislodge);
    GetTweak("WaterFlowCoefficient", fFlow);
    GetTweak("PushWaterCoefficient", fPush);
    GetTweak("UnderwaterFriction", fUnderwater);
    GetTweak("WaterPushForceCap", fCap);

    // An unknown shape would leave the payload in play without an avatar:
    // the activation is refused instead, before the watcher hears of it.
    uint32_t uShape = ~0u;
    if (XFAILED(GetTweakIndex("CollisionShape", uShape, kShapes, 3)) || uShape >= 3)
    {
        QOR_CHECK(false, "Incorrect Shape Selected!");
        RemoveFromPlay();
        return E_FAIL;
    }
    XString desc;
    if (uShape == 2)
        GetTweak("CollisionDesc", desc);
    // Shape 0 is a circle, 1 a box and 2 a descriptor, in the order of kShapes.
    CreateAvatar(uShape == 1 ? kAS_Box : (uShape == 2 ? kAS_Descriptor : kAS_Circle));
    AvatarHandle& h = GetAvatar();
    if (!QOR_CHECK(h.GetIdent() != kPAI_Invalid, "m_uIdent != kPAI_Invalid") || !h.IsValid())
    {
        RemoveFromPlay();
        return E_FAIL;
    }
    // Everything but a box counts as round, the descriptor shape included. Further down this
    // decides between a computed moment of inertia and the fixed -1.
    if (uShape == 1)
        m_Ld.m_Flags2 &= uint8_t(~kFlag2_RoundShape);
    else
        m_Ld.m_Flags2 |= kFlag2_RoundShape;
    if (uShape == 0)
        h.SetRadius(fRadius);
    else if (uShape == 1)
        h.SetExtents(fWidth, fHeight);
    else
        h.SetDescriptor(desc);

    h.SetSensor("PayloadSensor");
    h.SetCategoryBitsA(0x1FF);
    h.SetCategoryBitsB(0);
    // The avatar stays disabled until its position, mass, shape and categories are all set; Enable
    // comes after ClassifyAvatar.
    h.Disable();
    h.SetFlags(kAF_Flag2);
    const XVector2f vPosition{rDrop.m_Position[0], rDrop.m_Position[1]};
    h.SetPosition(vPosition);
    PhysicsAvatar& a = h.GetAvatar();
    PhysicsWork& w = h.GetWork();
    a.SetVelocity({rDrop.m_Velocity[0] * kStep, rDrop.m_Velocity[1] * kStep});
    h.SetAngle(0.0f);
    h.SetMass(fMass);
    h.SetElasticity(fRestitution);
    // The tweak is the share of speed lost and the avatar wants the share kept: an AirResistance
    // of 0.02 gives a drag of 0.98.
    h.SetDrag(1.0f - fAir);
    h.SetFriction(fFriction);
    a.m_fSpin = fSpin;
    w.m_fWaterThreshold = fDislodge;
    w.m_fWaterMassFactor = fFlow;
    w.m_fWaterQueryFactor = fPush;
    w.m_fWaterDrag = fUnderwater;
    w.m_fWaterCap = fCap;
    if (HasRoundShape())
        h.UpdateMomentOfInertia();
    else
        h.SetMomentOfInertia(-1.0f);
    // Both positions start at the drop point, so no movement is pending before the first step.
    a.m_vNewPos = a.m_vPos;

    SetFacing(rDrop.m_Facing);
    SetHealth(rDrop.m_Health);
    SetPendingDamage(0, true);
    SetPendingDamage(0, false);
    m_afOrientation[0] = 0.0f;
    m_afOrientation[1] = 0.0f;
    m_afOrientation[2] = -kPi / 2.0f;
    SetName(PayloadMan::GetPayloadTypeName(GetPayloadID()));
    m_Ld.m_Random.Seed(rDrop.m_RandomSeed);

    const uint32_t uHardTimeOut = ReadUnsigned("HardTimeOut");
    // Zero in the tweaks means no time-out, stored as all ones. Otherwise the limit is absolute: a
    // drop at 10000 with a HardTimeOut of 5000 ends at 15000.
    m_Ld.m_HardTimeOut = uHardTimeOut != 0 ? rDrop.m_Time + uHardTimeOut : ~0u;
    m_Ld.m_WindFactor = fWind;
    m_Ld.m_GravityFactor = fGravity;

    if (!bSimulating)
    {
        QOR_CHECK(!IsPhysicsSimulating(), "!PhysicsHelpers::IsSimulationRunning()");
        const XString mesh = GetPayloadMesh();
        if (m_pMesh && !mesh.IsEmpty())
        {
            XString layers;
            GetTweak("PayloadLayerNames", layers);
            // Leaving play unloaded and suspended the mesh.
            m_pMesh->Resume();
            m_pMesh->SetResourceName(mesh);
            m_pMesh->CreateInstance(layers);
            m_pMesh->SetScale(1.0f, 1.0f, 1.0f);
            m_pMesh->SetVisible(true);
            if (m_pMesh->GetView())
                m_pMesh->UpdateInstancePosition();
            XString anim;
            GetTweak("PayloadAnim", anim);
            PlayAnim(anim, true);
        }
        XString says;
        if (XSUCCEEDED(GetTweak("OnDeploymentGrubSays", says)) && !says.IsEmpty())
            if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
                pSpeech->CurrentGrubSays(says);
        Resume();
        if (rDrop.m_Enable[1])
            RegisterActivity(static_cast<int32_t>(rDrop.m_Interest));
    }
    else
    {
        QOR_CHECK(IsPhysicsSimulating(), "PhysicsHelpers::IsSimulationRunning()");
        SetName((GetName() + " (simulated)").c_str());
        // A simulated payload is suspended where a real one is resumed, and its name is marked to
        // tell the two apart.
        Suspend();
    }

    // Rebuilds the behaviour flags from the tweaks while keeping the in-play mark set at the top.
    ReadFlags();
    if (rDrop.m_Enable[0])
        m_Ld.m_Flags2 |= kFlag2_LaunchGrace;
    else
        m_Ld.m_Flags2 &= uint8_t(~kFlag2_LaunchGrace);
    // Payload objects can be activated again after leaving play, so the grace count, the settled
    // mark and the bounce count start afresh.
    m_Ld.m_GraceSteps = 0;
    m_Ld.m_Flags2 &= uint8_t(~kFlag2_Settled);
    m_Ld.m_CountBounces = rDrop.m_CountBounces;

    XString aspects;
    GetTweak("StaticAspects", aspects);
    Postmaster::ClassifyAvatar(aspects, h);
    h.Enable();
    // Enabling clears the velocity: the drop's is given back.
    a.SetVelocity({rDrop.m_Velocity[0] * kStep, rDrop.m_Velocity[1] * kStep});
    SetEnabled(true);

    XString launch;
    GetTweak("LaunchSound", launch);
    if (!bSimulating && m_pSound)
    {
        SetSound(launch, TrackableHandle());
        if (!launch.IsEmpty())
            MoveSoundToAvatar();
    }

    // The watcher is attached only after the last possible refusal, so it hears of a deployment
    // only when the activation went through.
    if (rDrop.m_pWatcher)
    {
        m_pWatcher = &rDrop.m_pWatcher->GetWatcher();
        m_Ld.m_WatcherHandle = PayloadWatcherCache::GetHandle(m_pWatcher);
        m_pWatcher->OnPayloadDeployed(static_cast<int32_t>(m_Ld.m_Handle));
    }
    m_Ld.m_Wet = 0;
    GetTweak("BounceAttenuation", m_Ld.m_BounceAttenuation);
    m_Ld.m_MagnetFactor = fMagnet;
    m_BounceSound = "";
    m_ImpactSound = "";
    GetTweak("BounceSound", m_BounceSound);
    GetTweak("ImpactSound", m_ImpactSound);
    // The watcher's callback above runs outside code that could take the payload out of play,
    // hence the test. The call itself has to follow the sound names and the magnet and bounce
    // values, which it publishes.
    if (IsInPlay())
        UpdateAvatarData();
    return S_OK;
}

void BasePayload::ReadFlags()
{
    uint32_t uFlight = 0, uImpact = 0, uBounce = 0, uSettle = 0;
    GetTweakIndex("FlightBehaviour", uFlight, kFlights, 3);
    GetTweakIndex("ImpactBehaviour", uImpact, kImpacts, 2);
    GetTweakIndex("BounceBehaviour", uBounce, kBounces, 4);
    GetTweakIndex("SettleBehaviour", uSettle, kSettles, 2);
    // Only the in-play and below-water marks survive; every other bit is decided again below.
    // Index 0, the starting value, sets no bit in any group. "Tumbling" with "Explode", for
    // example, adds the tumbling and explode-on-impact bits and nothing for bouncing.
    uint8_t f = uint8_t(m_Ld.m_Flags & (kFlag_InPlay | kFlag_BelowWater));
    if (uFlight == 1)
        f |= kFlag_Facing;
    else if (uFlight == 2)
        f |= kFlag_Tumbling;
    if (uImpact == 1)
        f |= kFlag_ExplodeOnImpact;
    if (uBounce == 1)
        f |= kFlag_Sticky;
    else if (uBounce == 2)
        f |= kFlag_StickyWithGravity;
    else if (uBounce == 3)
        f |= kFlag_VerticalBounce;
    m_Ld.m_Flags = f;
    if (uSettle == 1)
        m_Ld.m_Flags2 |= kFlag2_Upright;
    else
        m_Ld.m_Flags2 &= uint8_t(~kFlag2_Upright);
}

// Takes the payload out of play and gives up what Activate acquired: director entry, story,
// activity, mesh, sound and avatar. In a simulation the mesh, the sound and the handle are left
// alone, and an avatar flagged as kept is not destroyed.
void BasePayload::RemoveFromPlay()
{
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
        if (DirectorService* pDirector = DirectorService::GetInstance())
        {
            pDirector->RemoveActor(GetHandle());
            pDirector->InterruptActor(GetHandle(), true);
        }
    // Told while the payload still counts as in play and before the handle changes, so the watcher
    // gets the same handle it was given at deployment. A second call finds the mark cleared and
    // does not tell it again.
    if (IsInPlay() && m_pWatcher)
        m_pWatcher->OnPayloadFinished(static_cast<int32_t>(m_Ld.m_Handle));
    m_Ld.m_Flags &= uint8_t(~kFlag_InPlay);
    GetStoryHooks().Release(m_Ld.m_StoryID);
    m_Ld.m_StoryID = ~0u;
    EndActivity();
    AvatarHandle& h = GetAvatar();
    if (!bSimulating)
    {
        if (m_pMesh)
            m_pMesh->Unload();
        StopSound();
        // The next activation gets a different handle, so one kept from this activation no longer
        // equals the payload's current handle.
        m_Ld.m_Handle += kGeneration;
        if (h.IsValid())
        {
            // The slot is found by the avatar's ident, so it is cleared before the avatar is
            // destroyed. Otherwise it would go on pointing at this payload's string.
            if (h.GetIdent() < AVATARS_MAX)
                g_apAvatarSoundNames[h.GetIdent()] = nullptr;
            h.Destroy();
        }
    }
    else if (h.IsValid() && !h.TestFlags(kAvatarFlag_KeptInSimulation))
        h.Destroy();
    Suspend();
}

// The update cycle -------------------------------------------------------------

int32_t BasePayload::LogicalUpdate(uint32_t uTime)
{
    // A payload that lost its entry or avatar (a load that could not rebind
    // them) reads nothing more: it leaves play.
    if (IsInPlay() && !IsUsable())
        RemoveFromPlay();
    // Each stage tests again because the one before may have ended the payload, for instance on
    // its hard time-out, and the later ones need its avatar and entry. A simulated payload goes
    // through the barrier, time-out, wind and contact stages only.
    if (IsInPlay())
        UpdateBarrier();
    if (IsInPlay())
        UpdateHardTimeOut(uTime);
    if (IsInPlay())
        ApplyWindAndGravity();
    if (!IsSimulating())
    {
        if (IsInPlay())
            UpdateOrientation();
        if (IsInPlay())
            UpdateMesh();
        if (IsInPlay())
            UpdateStage();
        if (IsInPlay())
            UpdateLaunchGrace();
        if (IsInPlay())
            ProcessContacts();
        if (IsInPlay())
            StorePosition();
    }
    else if (IsInPlay())
        ProcessContacts();
    // Last, so the published flags include what this step changed, such as the payload settling.
    if (IsInPlay())
        UpdateAvatarData();
    return 1;
}

// Copies the payload's state into tables indexed by avatar ident, where contact handling can read
// it without the payload object. An ident of AVATARS_MAX or more has no slot and is skipped.
void BasePayload::UpdateAvatarData()
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid() || h.GetIdent() >= AVATARS_MAX)
        return;
    PayloadContactRecord& r = g_aPayloadContactRecords[h.GetIdent()];
    uint32_t uFlags = 0;
    if (IsLaunchGrace())
        uFlags |= kPCF_ActiveGrubPasses;
    if (IsSticky() || IsStickyWithGravity())
        uFlags |= kPCF_NoBounce;
    if (IsExplodeOnImpact())
        uFlags |= kPCF_OneShot;
    if (IsSettled())
        uFlags |= kPCF_AtRest;
    r.uFlags = uFlags;
    r.fMagnetic = m_Ld.m_MagnetFactor;
    r.fBounceSpeed = m_Ld.m_BounceAttenuation;
    if (!IsSimulating())
    {
        // The table holds a pointer into this payload's own string, not a copy, and null when the
        // name is empty. One that explodes on impact offers its impact sound, any other its bounce
        // sound.
        const XString& rSound = IsExplodeOnImpact() ? m_ImpactSound : m_BounceSound;
        g_apAvatarSoundNames[h.GetIdent()] = rSound.IsEmpty() ? nullptr : static_cast<const char*>(rSound);
    }
}

// Snapshots --------------------------------------------------------------------

uint32_t BasePayload::SaveData(uint8_t* pDest)
{
    // The record comes first and the physical entity's part straight after it. Padding is written
    // as zeros, so equal states give equal bytes.
    uint8_t* p = pDest;
    EachField(
        m_Ld, [&p](const auto& v) { Put(p, v); }, [&p](size_t n) { Zero(p, n); });
    PhysicalEntity::SaveData(p);
    return kSnapshotSize;
}

uint32_t BasePayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    EachField(
        m_Ld, [&p](auto& v) { Get(p, v); }, [&p](size_t n) { p += n; });
    PhysicalEntity::LoadData(p);
    return kSnapshotSize;
}

// Restores the pointers that a snapshot cannot hold. A zero or unknown handle ends in a null
// entry, after which the next LogicalUpdate takes the payload out of play. The sound names are
// emptied first, so those of the state before the load do not linger.
void BasePayload::Rebind()
{
    m_pDropDatum = m_Ld.m_TweakHandle != 0 ? TweakCache::GetDatum(m_Ld.m_TweakHandle) : nullptr;
    m_pEntry = FindEntry(m_pDropDatum.Get(), m_Ld.m_PayloadIndex);
    m_pWatcher = PayloadWatcherCache::GetWatcher(m_Ld.m_WatcherHandle);
    m_BounceSound = "";
    m_ImpactSound = "";
    if (m_pEntry)
    {
        // Read directly rather than through GetTweak, so a missing name is not reported as a
        // failed check.
        Script::ToString(m_pEntry, "?BounceSound", &m_BounceSound);
        Script::ToString(m_pEntry, "?ImpactSound", &m_ImpactSound);
    }
}

void BasePayload::PostLoad()
{
    Rebind();
}

void BasePayload::RegisterProperties()
{
    const State& s = GetState();
    // Registers one span from the avatar field through the end of the second pending damage. It
    // depends on the order in which State declares its members: one placed outside these two is
    // not covered.
    Property::Register(&s.m_Avatar, reinterpret_cast<const uint8_t*>(&s.m_nPendingB) + sizeof(s.m_nPendingB));
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

// Entity -----------------------------------------------------------------------

void BasePayload::DescribeAsSource(StoryHelper* pHelper)
{
    XString words = "Source ";
    words += GetStoryName();
    AppendStoryWords(pHelper, words);
}

void BasePayload::DescribeAsTarget(StoryHelper* pHelper)
{
    XString words = "Target ";
    words += GetStoryName();
    AppendStoryWords(pHelper, words);
}

void BasePayload::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    // The physical entity answers first, and the codes below are tried only if it left the value
    // unset and incomplete.
    PhysicalEntity::Peek(uCode, rValue, uPart);
    if (rValue.GetType() != TrackableValue::kt_Unset || rValue.IsComplete())
        return;
    // The team is handed out unsigned, so a payload without a team (-1) reads as 0xFFFFFFFF.
    if (uCode == PropertyCode::TRad)
        rValue.SetFloat32(50.0f);
    else if (uCode == PropertyCode::Alli)
        rValue.SetUint32(static_cast<uint32_t>(m_Ld.m_OwnerTeam));
    else if (uCode == PropertyCode::Type)
        rValue.SetUint32(4);
    else if (uCode == PropertyCode::Scen)
        rValue.SetInt32(m_Ld.m_SceneValue);
}

void BasePayload::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    // The scene value is kept in this class's record, so it is handled here and not passed on;
    // other codes go to the physical entity.
    if (uCode == PropertyCode::Scen)
    {
        m_Ld.m_SceneValue = rValue.GetInt32();
        return;
    }
    PhysicalEntity::Poke(uCode, rValue, uPart);
}

// For the two sticky kinds a push also puts gravity, elasticity and spin back to their tweak
// values, undoing changes made since activation, so the payload moves as it did when dropped.
// Other kinds just take the impulse.
void BasePayload::ApplyImpulse(const XVector2f& v, float fTorqueFactor)
{
    PhysicalEntity::ApplyImpulse(v, fTorqueFactor);
    if (!(IsSticky() || IsStickyWithGravity()))
        return;
    GetTweak("GravityFactor", m_Ld.m_GravityFactor);
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    // The current values are the starting point, so without an entry the avatar keeps what it has.
    float fRestitution = h.GetAvatar().m_fElasticity, fSpin = h.GetAvatar().m_fSpin;
    GetTweak("Restitution", fRestitution);
    GetTweak("Spin", fSpin);
    h.SetElasticity(fRestitution);
    h.GetAvatar().m_fSpin = fSpin;
}

// Mesh, sound and activity helpers ---------------------------------------------

void BasePayload::PlayAnim(const char* pszName, bool bLoop)
{
    // A null or empty name is ignored, which lets Activate pass on an animation tweak that was not
    // set. Whatever is playing stops first, so clips do not pile up.
    if (IsSimulating() || !m_pMesh || !pszName || !*pszName)
        return;
    if (m_pMesh->IsAnyChannelUsed())
        m_pMesh->StopAllAnims();
    // A negative result means no clip was started, and there is nothing to resume.
    const int32_t nClip = m_pMesh->PlayAnim(pszName, 1.0f, bLoop, false, 0.0f, 2, 0);
    if (nClip >= 0)
        m_pMesh->ResumeAnim(nClip);
}

void BasePayload::StopAllAnims()
{
    if (!IsSimulating() && m_pMesh)
        m_pMesh->StopAllAnims();
}

void BasePayload::SetMeshVisible(bool bVisible)
{
    if (m_pMesh)
        m_pMesh->SetVisible(bVisible);
}

// Only chooses the event and its owner; nothing is heard until MoveSoundToAvatar.
void BasePayload::SetSound(const char* pszEvent, TrackableHandle Owner)
{
    if (!m_pSound)
        return;
    m_pSound->SetSoundId(pszEvent);
    m_pSound->SetTarget(Owner);
}

// Starts the chosen sound at the avatar's position as well as placing it. Without a valid avatar
// that position is the origin.
void BasePayload::MoveSoundToAvatar()
{
    if (!m_pSound || IsSimulating())
        return;
    const XVector2f p = GetAvatarPosition();
    m_pSound->PlayAt(p.x, p.y, 0);
}

bool BasePayload::IsSoundPlaying()
{
    return m_pSound && m_pSound->IsPlaying();
}

void BasePayload::StopSound()
{
    if (m_pSound)
        m_pSound->Stop(0);
}

// Ends the current activity first, so a payload holds at most one. If none can be had the id stays
// -1, and EndActivity then has nothing to do.
void BasePayload::RegisterActivity(int32_t nValue)
{
    EndActivity();
    ActivityMan* pMan = ActivityMan::GetInstance();
    if (!pMan)
        return;
    m_Ld.m_Activity = pMan->BeginActivity(GetHandle());
    if (m_Ld.m_Activity == -1)
        return;
    pMan->SetActivityBusy(m_Ld.m_Activity, true);
    pMan->SetActivityValue(m_Ld.m_Activity, nValue);
}

// May be called repeatedly: the id goes back to -1 after the first call, even when there is no
// manager to tell, so an activity is not ended twice.
void BasePayload::EndActivity()
{
    if (m_Ld.m_Activity == -1)
        return;
    if (ActivityMan* pMan = ActivityMan::GetInstance())
        pMan->EndActivity(m_Ld.m_Activity);
    m_Ld.m_Activity = -1;
}
