/*
 * Runs the bison as a state machine on top of the animal payload: activation leaps, landing starts
 * the charge, a ram turns it into a recoil, and the recoil ends in a fall from which it can land
 * and charge again. UpdateBehaviour picks the step for the current state; in a charge it walks,
 * then checks the collision avatar, then the horn, and each of the three can take the bison out of
 * play. GetGadgetStatus moves both avatars after the bison. The steps share their state through
 * m_Bd, which is also the block laid out for the snapshot.
 */
#include "grubs/Payloads/BisonPayload.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XMath.h"

namespace
{
constexpr GUID CLSID_BisonPayload = GetPayloadClassId(kPayload_RagingBison);
constexpr char kLoopSound[] = "Fendle/Weapons/BisonLoop";
constexpr char kSnortEffect[] = "BisonDustFX";
constexpr uint32_t kStepMs = 33;
// The same step as kStepMs, in seconds, so the two must change together. A WalkSpeed of 100 gives
// 3.3 units a step.
constexpr float kStep = 0.033f;
constexpr float kHalfPi = 1.5707964f;
// Compared with a squared distance, which saves the root: 0.0625 is 0.25 squared, so a step
// shorter than a quarter of a unit counts as stuck.
constexpr float kStuckDistanceSq = 0.0625f;
constexpr uint32_t kSnortJitter = 1000;

// Makes a circle sensor that meets only the categories in uMask. It is left disabled with no
// radius or position of its own, so the caller must set both before enabling it. If creation fails
// the handle stays invalid, and the other methods test for that before use.
void CreateAttached(AvatarHandle& h, uint32_t uMask, const char* pszTag)
{
    // One left from a life that did not leave play would be lost with its
    // handle.
    if (h.IsValid())
        h.Destroy();
    h.Create(kAS_Circle, -1);
    if (!h.IsValid())
        return;
    h.SetAngle(0.0f);
    h.SetMass(1.0f);
    h.SetMomentOfInertia(-1.0f);
    h.SetSensor("PayloadSensor");
    // All categories are cleared first, so that only those of uMask remain.
    h.ClearCategoryBits(~0u);
    h.SetCategoryBitsB(uMask);
    h.Disable();
    h.SetFlags(kAF_Flag2);
    Postmaster::ClassifyAvatar(pszTag, h);
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(BisonPayload, AnimalPayload, XEntityClass, &CLSID_BisonPayload, &g_GameUnit)

BisonPayload::BisonPayload()
{
    m_Bd.m_State = kBison_Charging;
    m_Bd.m_NextSnort = m_Bd.m_RecoilTimer = m_Bd.m_ExplosionsLeft = m_Bd.m_StuckCount = 0;
    for (int i = 0; i < 2; ++i)
        m_Bd.m_StartPos[i] = m_Bd.m_PlacePos[i] = m_Bd.m_WalkPos[i] = 0.0f;
    // Hands the block to the base; SaveData relies on the base to deal with it and copies none of
    // m_Bd itself.
    SetKindBlock(m_Bd, nullptr);
}

// The sound goes first, then the attached avatars with the block.
BisonPayload::~BisonPayload()
{
    m_pLoop = nullptr;
}

void BisonPayload::Initialise()
{
    AnimalPayload::Initialise();
    m_pLoop = BaseSound::CreateChild(this, kLoopSound);
    // The simulation makes no effects. An id other than -1 is kept, so a second call does not
    // create the same effect twice.
    if (!PayloadCommon::IsSimulating())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            for (int32_t& rId : m_anSnorts)
                if (rId == -1)
                    rId = pEffects->CreateParticleEffect(kSnortEffect);
}

void BisonPayload::SetAttachedEnabled(bool bEnabled)
{
    for (AvatarHandle* p : {&m_Bd.m_Collision, &m_Bd.m_Horn})
        if (p->IsValid())
        {
            if (bEnabled)
                p->Enable();
            else
                p->Disable();
        }
}

HRESULT BisonPayload::Activate(const PayloadDrop& rDrop)
{
    // The base goes first, and if it fails nothing of the bison's own has been created that would
    // need undoing.
    const HRESULT hr = AnimalPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // The collision and horn avatars live as the bison's own does, from its
    // activation to its leaving play: a bison the computer player tries in
    // a trial leaves the physics world as it found it.
    CreateAttached(m_Bd.m_Collision, kCollisionMask, "<BisonCollisionAvatar>");
    CreateAttached(m_Bd.m_Horn, kHornMask, "<BisonHornAvatar>");
    const XVector2f p = GetAvatarPosition();
    if (m_Bd.m_Collision.IsValid())
    {
        m_Bd.m_Collision.SetRadius(ReadFloat("CollisionRadius"));
        m_Bd.m_Collision.SetPosition(p);
    }
    if (m_Bd.m_Horn.IsValid())
    {
        m_Bd.m_Horn.SetRadius(ReadFloat("HornRadius"));
        m_Bd.m_Horn.SetPosition(p);
    }
    // Enabled only now that radius and position are set, so neither avatar can meet anything at a
    // place left from its creation.
    SetAttachedEnabled(true);
    m_Bd.m_NextSnort = 0;
    m_Bd.m_RecoilTimer = 0;
    m_Bd.m_ExplosionsLeft = ReadUnsigned("NumExplosions");
    Snort();
    Jump();
    // All three start at the same point. The run then has no length yet, and PlaceAttachedAvatars
    // puts the collision avatar on the bison itself until it has moved.
    for (float* pPos : {m_Bd.m_StartPos, m_Bd.m_PlacePos, m_Bd.m_WalkPos})
    {
        pPos[0] = p.x;
        pPos[1] = p.y;
    }
    m_Bd.m_StuckCount = 0;
    return hr;
}

// Stops the sound and the dust and destroys both avatars before the base takes the bison out. The
// effect ids are kept for the next activation; the avatars are made anew there.
void BisonPayload::RemoveFromPlay()
{
    StopLoop(m_pLoop.Get());
    if (!PayloadCommon::IsSimulating())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            for (int32_t nId : m_anSnorts)
                if (nId != -1)
                    pEffects->StopParticleEffect(nId, false);
    for (AvatarHandle* p : {&m_Bd.m_Collision, &m_Bd.m_Horn})
        if (p->IsValid())
            p->Destroy();
    AnimalPayload::RemoveFromPlay();
}

// The sinking state also ends the snorts, which LogicalUpdate starts only in the other states.
void BisonPayload::StartSinking()
{
    StopLoop(m_pLoop.Get());
    m_Bd.m_State = kBison_Sinking;
    AnimalPayload::StartSinking();
}

// The snorts puff from the bison (outside the simulation).
void BisonPayload::Snort()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (PayloadCommon::IsSimulating() || !pEffects)
        return;
    const XVector2f p = GetAvatarPosition();
    for (int32_t nId : m_anSnorts)
        if (nId != -1)
            pEffects->StartParticleEffectAt(p.x, p.y, nId);
}

int32_t BisonPayload::LogicalUpdate(uint32_t uTime)
{
    AnimalPayload::LogicalUpdate(uTime);
    if (!IsInPlay())
        return 33;
    // Unsigned, so it is held at zero instead of wrapping: 70 goes to 37, then 4, then 0.
    m_Bd.m_RecoilTimer = m_Bd.m_RecoilTimer < kStepMs ? 0 : m_Bd.m_RecoilTimer - kStepMs;
    // The random draw is made in simulated steps too: the simulation's
    // bracket puts the stream back.
    if (m_Bd.m_State != kBison_Sinking && uTime > m_Bd.m_NextSnort)
    {
        // The draw adds 0 to 999 ms, so a SnortTimer of 2000 puts the next snort 2000 to 2999 ms
        // away.
        m_Bd.m_NextSnort = uTime + ReadUnsigned("SnortTimer") + NextRandom() % kSnortJitter;
        Snort();
    }
    return 33;
}

// Writes nothing to rStatus; the call serves as the moment at which the attached avatars catch up
// with the bison.
void BisonPayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    if (IsInPlay())
        PlaceAttachedAvatars();
}

void BisonPayload::PlaceAttachedAvatars()
{
    const XVector2f p = GetAvatarPosition();
    const float dx = m_Bd.m_PlacePos[0] - m_Bd.m_StartPos[0], dy = m_Bd.m_PlacePos[1] - m_Bd.m_StartPos[1];
    XVector2f v{0.0f, 0.0f};
    const float fLength = std::sqrt(dx * dx + dy * dy);
    // Without this test a bison that has not moved from its start would divide by zero; v stays
    // zero instead.
    if (fLength > 0.0f)
    {
        // The arc cosine lies between 0 and pi, so a quarter turn more gives a sine of dx /
        // fLength and a cosine that is never positive. A run of (3, 4) has length 5 and gives v =
        // (0.6, -0.8), and so does a run of (3, -4).
        const float a = XMath::ApproxAcos(dx / fLength);
        XMath::SinCos(a + kHalfPi, &v.x, &v.y);
    }
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    const float fAhead = ReadFloat("GroundCheckXOffset");
    if (m_Bd.m_Collision.IsValid())
    {
        m_Bd.m_Collision.SetPosition({p.x + v.x * fAhead, p.y + v.y * fAhead});
        if (pPhysics)
            pPhysics->UpdateBroadphase(m_Bd.m_Collision.GetIdent());
    }
    // Stored after its use above, so the direction comes from the place of the previous call,
    // measured from the start of the run.
    m_Bd.m_PlacePos[0] = p.x;
    m_Bd.m_PlacePos[1] = p.y;
    if (m_Bd.m_Horn.IsValid())
        m_Bd.m_Horn.SetPosition({p.x + ReadFloat("HornXOffset") * FacingSign(), p.y + ReadFloat("HornYOffset")});
}

// The charge --------------------------------------------------------------------------

void BisonPayload::UpdateWalk(uint32_t uTime)
{
    // One step's distance, signed by the facing.
    const float dx = ReadFloat("WalkSpeed") * kStep * FacingSign();
    bool bFound = false, bMoved = false;
    StepAlongGround(dx, ReadFloat("StepDownHeight"), ReadFloat("StepUpHeight"), bFound, bMoved);
    UpdateDust(uTime);
    const XVector2f p = GetAvatarPosition();
    const float wx = p.x - m_Bd.m_WalkPos[0], wy = p.y - m_Bd.m_WalkPos[1];
    // Measured from the last walking step, not from the start, and a single longer step sets the
    // count back to zero. Only kStuckLimit short steps in a row end the bison; the early return
    // then leaves the rest of the step undone, and UpdateBehaviour sees that it is out of play.
    if (wx * wx + wy * wy < kStuckDistanceSq)
    {
        if (++m_Bd.m_StuckCount >= kStuckLimit)
        {
            Explode();
            RemoveFromPlay();
            return;
        }
    }
    else
        m_Bd.m_StuckCount = 0;
    m_Bd.m_WalkPos[0] = p.x;
    m_Bd.m_WalkPos[1] = p.y;
}

// Empties the avatar's queue of contacts and rams at most once, at the first one with two valid
// avatars. If none rammed, a ray from the bison to the avatar finds what lies between them, which
// the avatar itself may not touch.
void BisonPayload::CheckAttached(AvatarHandle& rAttached, uint32_t uMask, bool bHitThing)
{
    if (!rAttached.IsValid())
        return;
    PhysicsInteraction r;
    // Only a charge rams: what the avatars meet in the leap, a fall or a
    // recoil is let be, the ray to them too (a ram earlier in this step has
    // set the bison recoiling, so its horn cannot ram a second time in it).
    if (m_Bd.m_State != kBison_Charging)
    {
        // The contacts are drained, not left, or old ones would set off a ram when the next charge
        // begins.
        while (rAttached.PopInteraction(r))
        {
        }
        return;
    }
    bool bRammed = false;
    while (rAttached.PopInteraction(r))
        if (!bRammed && r.m_A.IsValid() && r.m_B.IsValid())
        {
            Ram(r.m_vPoint.x, r.m_vPoint.y, bHitThing);
            bRammed = true;
        }
    // A ram may have removed the bison and destroyed this very avatar, so both are tested before
    // the ray uses its position.
    if (bRammed || !IsInPlay() || !rAttached.IsValid())
        return;
    static const uint32_t s_uSensor = Postmaster_GetSensorId("PayloadSensor");
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return;
    RayCastResult hit;
    if (pPhysics->RayCast(GetAvatarPosition(), rAttached.GetAvatar().m_vPos, s_uSensor, uMask, &hit) > 0.0f)
        Ram(hit.m_vPoint.x, hit.m_vPoint.y, bHitThing);
}

// Returns false only for land met while the recoil timer still runs; a thing is rammed whatever
// the timer says.
bool BisonPayload::Ram(float x, float y, bool bHitThing)
{
    // Land met by the horn just after a ram is the same land.
    if (m_Bd.m_RecoilTimer != 0 && !bHitThing)
        return false;
    StopLoop(m_pLoop.Get());
    m_Bd.m_State = kBison_Recoiling;
    PlayAnim(ReadText("RecoilAnim"), false);
    m_Bd.m_RecoilTimer = ReadUnsigned("RecoilDelay");
    // With NumExplosions at 3, the first three rams bring the count to 2, 1 and 0 with a blast
    // each. The fourth finds 0, sets off the bison's own explosion and returns without a hop.
    if (m_Bd.m_ExplosionsLeft == 0)
    {
        Explode();
        RemoveFromPlay();
        return true;
    }
    --m_Bd.m_ExplosionsLeft;
    const XString name = GetStoryName();
    const uint32_t uStory = MakePayloadStory(name);
    XString effect;
    GetTweak("ExplosionEffect", effect);
    QOR_CHECK(!effect.IsEmpty(), "Explosion effect name not initialised.");
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        // The blast sits kRamRaise above the contact: a contact at y 100 explodes at 115.
        const float af[2] = {x, y + kRamRaise};
        pExplosions->Explode(af, uStory, effect, true);
    }
    // The story made above is released here, after the explosion has been given it.
    GetStoryHooks().Release(uStory);
    Hop({ReadFloat("RecoilNudge") * FacingSign(), 0.0f});
    return true;
}

void BisonPayload::Hop(const XVector2f& vImpulse)
{
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().AddImpulse(vImpulse);
}

void BisonPayload::UpdateRecoil()
{
    // The recoil lasts as long as its clip has time left. In the simulation, or without a mesh or
    // the clip, there is nothing to wait for and it ends at the first update.
    if (BaseMesh* pMesh = GetMesh(); pMesh && !PayloadCommon::IsSimulating())
    {
        const int32_t nClip = pMesh->FindAnim(ReadText("RecoilAnim"));
        if (nClip >= 0 && pMesh->GetAnimTimeLeft(nClip) > 0.0f)
            return;
    }
    // This sets the falling state despite its name. The avatars then stay disabled until Land
    // enables them and resumes the charge.
    StartWalking();
    SetAttachedEnabled(false);
}

void BisonPayload::UpdateBehaviour(uint32_t uTime)
{
    switch (m_Bd.m_State)
    {
    case kBison_Charging:
        UpdateWalk(uTime);
        // Tested again before each check, since the walk or the first ram may have taken the bison
        // out of play.
        if (IsInPlay() && GetAvatar().IsValid())
            CheckCollisionAvatar();
        if (IsInPlay() && GetAvatar().IsValid())
            CheckHornAvatar();
        break;
    case kBison_Falling:
        UpdateFalling(uTime);
        break;
    case kBison_Sinking:
        UpdateSunk(uTime);
        break;
    case kBison_Jumping:
        UpdateAirborne(uTime);
        break;
    case kBison_Recoiling:
        UpdateRecoil();
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
}

// A call during a leap does nothing, so the animation and the base's jump are not started over.
void BisonPayload::Jump()
{
    if (m_Bd.m_State == kBison_Jumping)
        return;
    StopLoop(m_pLoop.Get());
    m_Bd.m_State = kBison_Jumping;
    PlayAnim(ReadText("JumpAnim"), false);
    AnimalPayload::Jump();
}

void BisonPayload::Land()
{
    QOR_CHECK(m_pLoop, "m_pBisonSound");
    StartLoop(m_pLoop.Get());
    m_Bd.m_State = kBison_Charging;
    SetAttachedEnabled(true);
    AnimalPayload::Land();
}

void BisonPayload::StartWalking()
{
    StopLoop(m_pLoop.Get());
    m_Bd.m_State = kBison_Falling;
    PlayAnim(ReadText("FallAnim"), false);
    AnimalPayload::StartWalking();
}

// Snapshots -------------------------------------------------------------------------

// The attached avatars come back with the physics on a load; the handles
// are taken as saved.
uint32_t BisonPayload::SaveData(uint8_t* pDest)
{
    const uint32_t uSize = AnimalPayload::SaveData(pDest);
    // The handles' two bytes after their idents are zero in the image.
    uint8_t* p = pDest + AnimalPayload::kSnapshotSize;
    // The handles lie at offsets 0 and 8 of the block, so bytes 2 to 3 and 10 to 11 are cleared.
    // This must follow the base's save, which would otherwise write over the zeros.
    for (size_t uHandle : {offsetof(BisonData, m_Collision), offsetof(BisonData, m_Horn)})
        std::memset(p + uHandle + 2, 0, 2);
    return uSize;
}
