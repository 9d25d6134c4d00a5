/*
 * Runs a destructible physics object through its life: Spawn sets up the avatar, mesh and effect
 * from a descriptor, LogicalUpdate steps it, and Destroy plays out its contents and gives it back
 * to SceneryMan. An update checks water, then motion, damage and impacts, and skips the remaining
 * stages once the object is disabled. m_Ld holds the object's own logical state, which SaveData
 * and LoadData copy as raw bytes; position and velocity live in the avatar. Initialise must run
 * before Spawn for there to be a mesh. Turn, gravity, water level and poison drops come through
 * g_Hooks.
 */
#include "grubs/World/PhysicsObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/FlameMan.h"
#include "grubs/World/SceneryMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(PhysicsObject, PhysicalEntity, XEntityClass, &CLSID_PhysicsObject, &g_GameUnit)

namespace
{
PhysicsObjectHooks g_Hooks;

constexpr const char* kMeshLayers = "Main:FrontGrubs,ForegroundShadow:Shadow";
// Faster than this (units per step), or turning faster than one degree per
// step, the object is still moving.
constexpr float kMovingSpeed = 0.5f;
constexpr float kMovingSpin = 0.017453292f;
// The avatar flag that lets the physics step settle the object.
constexpr uint32_t kAvatarFlag_Settles = 0x100;

// Folds only the ASCII letters, so the result does not depend on the locale: "Water" equals
// "water". Lengths are compared first, which keeps the indexing within both strings.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

float OptionFloat(const char* pszKey)
{
    float f = 0.0f;
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        if (XFAILED(Script::ToNumber(pRoot, pszKey, &f)))
            f = 0.0f;
    return f;
}

uint32_t OptionUnsigned(const char* pszKey)
{
    uint32_t u = 0;
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        if (XFAILED(Script::ToNumber(pRoot, pszKey, &u)))
            u = 0;
    return u;
}

uint32_t TestSensorId()
{
    return Postmaster_GetSensorId("TestSensor");
}
} // namespace

PhysicsObjectHooks& PhysicsObject::GetHooks()
{
    return g_Hooks;
}

void PhysicsObject::ResetHooks()
{
    g_Hooks = PhysicsObjectHooks();
}

PhysicsObject::PhysicsObject()
{
    m_pEffect = QorNewTask<TransientParticleEffect>();
    if (m_pEffect)
    {
        m_pEffect->Initialise();
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->AddChild(this, m_pEffect.Get());
        m_pEffect->Suspend();
    }
    // Clears padding as well as fields: SaveData copies the whole struct, and stray bytes could
    // make two equal states give different snapshots.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
}

PhysicsObject::~PhysicsObject() = default;

void PhysicsObject::Initialise()
{
    m_fZOffset = OptionFloat("PhysicsObjectsZOffset");
    m_pMesh = QorNewTask<BaseMesh>();
    if (!QOR_CHECK(m_pMesh != nullptr, "Couldn't create mesh"))
        return;
    m_pMesh->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, m_pMesh.Get());
    m_pMesh->Suspend();
}

// The block holds m_Ld first and the base class's data after it, and LoadData has to read it in
// the same order. The caller provides kSnapshotSize bytes; that constant is returned instead of a
// computed sum, so it must cover both parts.
uint32_t PhysicsObject::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    PhysicalEntity::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t PhysicsObject::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    PhysicalEntity::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

const AvatarDescriptor* PhysicsObject::GetDescriptor()
{
    return GetAvatar().IsValid() ? GetAvatar().GetDescriptor() : nullptr;
}

// A negative fPushFree leaves the object loose. Zero or more pins it if CarveLandscapeUnder
// succeeds, and is then the impulse length that must be exceeded to free it. When no avatar can be
// made, the call returns with m_Ld unchanged.
void PhysicsObject::Spawn(const XVector2f& vPosition, float fAngle, const char* pszDescriptor, float fPushFree)
{
    CreateAvatar(kAS_Descriptor);
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    h.SetDescriptor(pszDescriptor);
    h.SetPosition(vPosition);
    h.SetAngle(fAngle);
    h.SetSensorIndex(int32_t(TestSensorId()));
    PhysicsWork& w = h.GetWork();
    w.m_uMaskA = 3;
    w.m_uMaskB = 0;
    h.Enable();
    h.SetFlags(kAF_Flag2 | kAvatarFlag_Settles);
    w.m_fRestThreshold = 0.003f;
    w.m_uRestCounter = 0;
    w.m_fWaterMassFactor = 3.0f;
    w.m_fWaterQueryFactor = 5.0f;

    const AvatarDescriptor* d = h.GetDescriptor();
    std::string tags = "<PhysicsObject> <Object> ";
    // Contents stay empty when the descriptor is missing or names another type. The choice decides
    // both the tag given to Postmaster and what Destroy releases.
    m_Ld.eContents = kContents_Empty;
    if (d && EqualNoCase(d->m_ContentsType, "water"))
    {
        m_Ld.eContents = kContents_Water;
        tags += "<WaterPhysicsObject>";
    }
    else if (d && EqualNoCase(d->m_ContentsType, "explosive"))
    {
        m_Ld.eContents = kContents_Fire;
        tags += "<ExplosivePhysicsObject>";
    }
    else if (d && EqualNoCase(d->m_ContentsType, "poison"))
    {
        m_Ld.eContents = kContents_Poison;
        tags += "<PoisonousPhysicsObject>";
    }
    SetEnabled(true);
    Postmaster::ClassifyAvatar(tags.c_str(), h);

    m_Ld.PoisonSpawnsRemaining = 0;
    m_Ld.NextPoisonTime = 0;
    m_Ld.Activity = -1;
    m_Ld.SettleTimer = 0;
    m_Ld.Splashed = 0;
    if (m_pMesh)
    {
        m_pMesh->Resume();
        if (d && std::strcmp(m_pMesh->GetData().m_Name, d->m_MeshName.c_str()) != 0)
            m_pMesh->SetResourceName(d->m_MeshName.c_str());
        m_pMesh->CreateInstance(kMeshLayers);
    }
    if (m_pEffect && d)
        m_pEffect->Load((d->m_Name + "_Particle").c_str());
    if (d && !d->m_Material.empty())
    {
        const std::string tag = "<" + d->m_Material + ">";
        Postmaster::ClassifyAvatarForWeapons(h, tag.c_str());
    }
    RegisterMaterial();

    m_Ld.Pinned = 0;
    // The working mass and moment are saved before the -1 values go in; without the copies Unpin
    // could not bring them back. They are kept in m_Ld, so an object restored from a snapshot
    // while pinned can still be freed.
    if (fPushFree >= 0.0f && h.CarveLandscapeUnder())
    {
        m_Ld.Pinned = 1;
        m_Ld.PinnedMass = w.m_fWorkMass;
        m_Ld.PinnedMoment = w.m_fWorkI;
        PhysicsAvatar& a = h.GetAvatar();
        a.m_fMass = -1.0f;
        w.m_fWorkMass = -1.0f;
        a.m_fMomentOfInertia = -1.0f;
    }
    m_Ld.PushFreeThreshold = fPushFree;
    const int32_t nMax = d ? d->m_nMaxHealth : 0;
    // SetHealth also refreshes the damage display, so it waits until the mesh is set up. Without a
    // descriptor the health is 0, and the next UpdateDamage destroys the object.
    SetMaxHealth(nMax);
    SetHealth(nMax);
}

void PhysicsObject::Unpin()
{
    if (!m_Ld.Pinned)
        return;
    // Cleared before the handle is tested, so the object counts as free even when its avatar is
    // gone.
    m_Ld.Pinned = 0;
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    h.GetAvatar().m_fMass = m_Ld.PinnedMass;
    h.GetWork().m_fWorkMass = m_Ld.PinnedMass;
    h.GetAvatar().m_fMomentOfInertia = m_Ld.PinnedMoment;
}

// Unpins before passing the impulse on, so that it meets the restored mass. Each impulse is judged
// alone and must exceed the threshold: with 5, (3, 4) has length exactly 5 and leaves the object
// pinned, while (3, 5), about 5.8, frees it.
void PhysicsObject::ApplyImpulse(const XVector2f& v, float fTorqueFactor)
{
    if (m_Ld.Pinned && v.Length() > m_Ld.PushFreeThreshold)
        Unpin();
    PhysicalEntity::ApplyImpulse(v, fTorqueFactor);
}

void PhysicsObject::RegisterMaterial()
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid() || h.GetIdent() >= AVATARS_MAX)
        return;
    // The table gets a pointer to the descriptor's own characters, not a copy, so the descriptor
    // must outlive the entry. Writing null removes a name left by an earlier user of the same
    // ident.
    const AvatarDescriptor* d = h.GetDescriptor();
    g_apAvatarSoundNames[h.GetIdent()] = d ? d->m_Material.c_str() : nullptr;
}

int32_t PhysicsObject::GetPendingDamage(bool bA) const
{
    return bA ? m_Ld.ShockTotal + PhysicalEntity::GetPendingDamage(true) : PhysicalEntity::GetPendingDamage(false);
}

void PhysicsObject::SetHealth(int32_t nHealth)
{
    PhysicalEntity::SetHealth(nHealth);
    UpdateDamageDisplay();
}

// The maximum is raised when needed but not lowered: with a maximum of 100, a health of 150 raises
// it to 150, while 50 leaves it at 100.
void PhysicsObject::SetHealthAndMax(int32_t nHealth)
{
    if (GetMaxHealth() < nHealth)
        SetMaxHealth(nHealth);
    SetHealth(nHealth);
}

void PhysicsObject::SetDamageDisplay(float x)
{
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    m_fDamageDisplay = x;
    if (m_pMesh)
        m_pMesh->SetNamedUniform("DamageNum", x);
}

// Measures against the descriptor's maximum, not GetMaxHealth. With 100, a health of 75 shows
// 0.25, and 150 gives -0.5, which SetDamageDisplay clamps to 0.
void PhysicsObject::UpdateDamageDisplay()
{
    // A maximum of 0 or less shows no damage rather than dividing by it.
    const AvatarDescriptor* d = GetDescriptor();
    const int32_t nMax = d ? d->m_nMaxHealth : 0;
    SetDamageDisplay(nMax > 0 ? 1.0f - float(GetHealth()) / float(nMax) : 0.0f);
}

void PhysicsObject::SetVisible(bool bVisible)
{
    if (m_pMesh)
        m_pMesh->SetVisible(bVisible);
}

int32_t PhysicsObject::LogicalUpdate(uint32_t uNow)
{
    const int32_t nTurn = g_Hooks.GetTurnCounter();
    if (nTurn != m_Ld.TurnCounter)
    {
        m_Ld.TurnCounter = nTurn;
        m_Ld.ShockTotal = 0;
    }
    // IsEnabled is asked again before each stage because CheckWater and UpdateDamage can call
    // Destroy, which disables the object and destroys its avatar.
    if (IsEnabled())
    {
        SetVisible(true);
        CheckWater();
    }
    if (IsEnabled())
        UpdateMotion(uNow);
    if (IsEnabled())
        UpdateDamage(uNow);
    if (IsEnabled())
        ProcessInteractions();
    return 33;
}

void PhysicsObject::CheckWater()
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    const PhysicsAvatar& a = h.GetAvatar();
    float fLevel = 0.0f;
    // The splash plays once per Spawn, on the first update that finds the object below the
    // surface; leaving the water does not clear Splashed.
    if (g_Hooks.GetWaterLevel(&fLevel) && a.m_vPos.y < fLevel)
    {
        if (!m_Ld.Splashed)
        {
            const XVector3f v{a.m_vPos.x, a.m_vPos.y, 0.0f};
            SoundMan::PlayWaterSplash(v, a.m_vVel.Length());
            if (BackgroundMan* pBack = BackgroundMan::GetInstance())
            {
                const float af[3] = {v.x, v.y, v.z};
                pBack->PlaySplash(BackgroundMan::kSplash_Large, af);
            }
            m_Ld.Splashed = 1;
        }
        EndActivity();
    }
    // Applies with or without water. If health is left, Destroy removes the object without
    // releasing its contents.
    if (a.m_vPos.y < -100.0f)
        Destroy();
}

// The -1 stored at the end makes repeated calls return at once. The id is dropped even when there
// is no ActivityMan to tell.
void PhysicsObject::EndActivity()
{
    if (m_Ld.Activity == -1)
        return;
    if (ActivityMan* p = ActivityMan::GetInstance())
        p->EndActivity(m_Ld.Activity);
    m_Ld.Activity = -1;
}

void PhysicsObject::UpdateMotion(uint32_t uNow)
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    PhysicsAvatar& a = h.GetAvatar();
    PhysicsWork& w = h.GetWork();
    // Gravity times the squared step time is the speed gained in units per step: a mass of 2 under
    // a gravity of -10 gets 2 * -10 * 0.033 * 0.033, about -0.0218. It goes straight to the avatar
    // and not through ApplyImpulse, so weight alone does not unpin the object.
    a.AddImpulse({0.0f, w.m_fWorkMass * g_Hooks.GetGravity() * 0.033f * 0.033f});

    if (a.m_vVel.Length() > kMovingSpeed || std::fabs(a.m_fSpin) > kMovingSpin)
    {
        if (m_Ld.Activity == -1)
            if (ActivityMan* p = ActivityMan::GetInstance())
            {
                m_Ld.Activity = p->BeginActivity(GetHandle());
                if (m_Ld.Activity != -1)
                {
                    p->SetActivityBusy(m_Ld.Activity, true);
                    p->SetActivityValue(m_Ld.Activity,
                                        GameOptions::GetRoot() ? int32_t(GameOptions::GetInterest("PhysicsObject")) : 0);
                }
            }
        // SettleTimer is 0 at rest and 1 while moving; other values are the time after which rest
        // is accepted. The first still step at 5000 stores 5000 + kSettleMs, and new movement puts
        // it back to 1, so a stop shorter than kSettleMs does not end the activity.
        m_Ld.SettleTimer = 1;
    }
    else
    {
        if (m_Ld.SettleTimer == 1)
            m_Ld.SettleTimer = uNow + kSettleMs;
        if (m_Ld.SettleTimer != 0 && uNow > m_Ld.SettleTimer)
        {
            EndActivity();
            m_Ld.SettleTimer = 0;
        }
    }

    // The mesh follows the avatar: its offset turned with the object.
    const AvatarDescriptor* d = h.GetDescriptor();
    if (!m_pMesh || !d)
        return;
    float fScale = 1.0f;
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
        fScale = pLand->PixelToWorldX(1);
    // The offset is turned by the avatar's direction and then subtracted. Facing (0, 1), an offset
    // of (2, 0) becomes (0, 2), which puts the mesh 2 below the avatar. Both axes use the X pixel
    // scale; without a landscape the scale is 1.
    const float c = a.m_vDir.x, s = a.m_vDir.y;
    const float ox = d->m_afMeshOffset[0] * fScale, oy = d->m_afMeshOffset[1] * fScale;
    m_pMesh->SetPosition(a.m_vPos.x - (c * ox - s * oy), a.m_vPos.y - (s * ox + c * oy), m_fZOffset);
    m_pMesh->SetRotation(0.0f, 0.0f, a.m_fAngle);
    m_pMesh->SetScale(d->m_afMeshScale[0], d->m_afMeshScale[1], d->m_afMeshScale[2]);
    if (m_pMesh->GetView())
        m_pMesh->UpdateInstancePosition();
}

void PhysicsObject::UpdateDamage(uint32_t uNow)
{
    const int32_t h0 = GetHealth();
    const bool bDamaged = GetTotalPendingDamage() >= 1;
    // GetPendingDamage(true) already includes the old ShockTotal, so this assignment accumulates
    // over the turn: 10 so far and 5 pending give 15. It has to come before ApplyPendingDamage,
    // while the damage is still pending.
    if (bDamaged)
        m_Ld.ShockTotal = GetPendingDamage(true);
    ApplyPendingDamage();
    if (bDamaged)
    {
        UpdateDamageDisplay();
        const AvatarDescriptor* d = GetDescriptor();
        if (m_Ld.eContents == kContents_Poison && d)
        {
            // With fewer points of health than emissions the step would be 0:
            // one point per step at least.
            const int32_t nEmissions = d->m_uPoisonEmissions > 1 ? int32_t(d->m_uPoisonEmissions) : 1;
            int32_t e = GetMaxHealth() / nEmissions;
            if (e < 1)
                e = 1;
            // Counts the step boundaries crossed, so many small hits release as much as one big
            // one. With a maximum of 100 and 10 emissions a step is 10 points: falling from 45 to
            // 22 gives 4 - 2 = 2 steps, or 6 drops at 3 per emission, while 45 to 41 gives none.
            const int32_t n = (h0 / e - GetHealth() / e) * int32_t(d->m_uPoisonPerEmission);
            if (n > 0)
            {
                m_Ld.PoisonSpawnsRemaining += uint32_t(n);
                EmitPoison(uNow);
            }
        }
    }
    // An emission just above has moved NextPoisonTime to uNow + kPoisonGapMs, so this does not
    // release a second drop in the same update.
    if (m_Ld.PoisonSpawnsRemaining > 0 && m_Ld.NextPoisonTime < uNow)
        EmitPoison(uNow);
    if (GetHealth() == 0)
        Destroy();
}

void PhysicsObject::EmitPoison(uint32_t uNow)
{
    QOR_CHECK(m_Ld.eContents == kContents_Poison, "m_Ld.eContents.Get() == kContents_Poison");
    if (!QOR_CHECK(m_Ld.PoisonSpawnsRemaining > 0, "m_Ld.PoisonSpawnsRemaining.Get() > 0"))
        return;
    AvatarHandle& h = GetAvatar();
    const XVector2f p = h.IsValid() ? h.GetAvatar().m_vPos : XVector2f{0.0f, 0.0f};
    // Two separate statements fix the order of the draws: the first goes to x, the second to y. A
    // draw of 0.75 maps to 2 * 0.75 - 1 = 0.5, and the direction is not normalised.
    const float u = QorLogicRandFloat();
    const float v = QorLogicRandFloat();
    const float afPos[2] = {p.x, p.y};
    const float afDir[2] = {2.0f * u - 1.0f, 2.0f * v - 1.0f};
    m_Ld.NextPoisonTime = uNow + kPoisonGapMs;
    g_Hooks.DropPoison(afPos, afDir);
    --m_Ld.PoisonSpawnsRemaining;
}

void PhysicsObject::OnImpact(const PhysicsInteraction& rRecord)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("TestSensorMask");
    const uint32_t uCategory = GetAvatar().GetCategoryAs(rRecord.m_B.GetIdent(), s_uMask);
    if (uCategory <= 1 && rRecord.m_fApproachSpeed >= 0.3f)
        if (EffectsMan* p = EffectsMan::GetInstance())
            p->PlayTransientEffect2D("GrubLandsFX", rRecord.m_vPoint.x, rRecord.m_vPoint.y);
}

// Empties the avatar's queue, so a handled impact is not met again on the next update. A record
// with an invalid handle is taken off too, but not reported.
void PhysicsObject::ProcessInteractions()
{
    PhysicsInteraction r;
    while (GetAvatar().IsValid() && GetAvatar().PopInteraction(r))
        if (r.m_A.IsValid() && r.m_B.IsValid())
            OnImpact(r);
}

// Position, angle and descriptor are read first, because the avatar they come from is destroyed
// further down. Only a health of 0 plays out the contents, effect and sound; the clean-up at the
// end runs for every cause.
void PhysicsObject::Destroy()
{
    SetVisible(false);
    AvatarHandle& h = GetAvatar();
    const AvatarDescriptor* d = GetDescriptor();
    const XVector2f p = h.IsValid() ? h.GetAvatar().m_vPos : XVector2f{0.0f, 0.0f};
    const float fAngle = h.IsValid() ? h.GetAvatar().m_fAngle : 0.0f;
    if (GetHealth() == 0)
    {
        const float af[3] = {p.x, p.y, 0.0f};
        switch (m_Ld.eContents)
        {
        case kContents_Empty:
            g_Hooks.RecordPhysicsContents(0);
            if (EffectsMan* pFx = EffectsMan::GetInstance())
                pFx->PlayTransientEffect("DustyLargeFX", p.x, p.y, 0.0f);
            break;
        case kContents_Fire:
        {
            g_Hooks.RecordPhysicsContents(1);
            const StoryId story = g_Hooks.MakeExplosionStory(this, d ? d->m_Name.c_str() : "");
            // The count stays raised while the blast and flames are made, and the matching -1
            // below must be reached on every path, so no early exit belongs in between.
            g_Hooks.AddExplosionCount(1);
            if (ExplosionMan* pExp = ExplosionMan::GetInstance())
                pExp->Explode(af, story, "FireExtraLargeFX", true);
            if (d && d->m_uFireAmount > 0)
                if (FlameMan* pFlames = FlameMan::GetInstance())
                {
                    const float afVel[2] = {0.0f, 0.0f};
                    pFlames->SpawnFlameFan(d->m_uFireAmount, af, afVel, OptionUnsigned("LifeFireFromPhysicsObject"),
                                           120.0f, -1, 0);
                }
            g_Hooks.AddExplosionCount(-1);
            // The explosion keeps what it needs of the story; our reference goes.
            if (story != StoryId(~0u))
                GetStoryHooks().Release(story);
            break;
        }
        case kContents_Water:
            g_Hooks.RecordPhysicsContents(2);
            if (d && d->m_uWaterAmount > 0)
                if (DynamicWaterMan* pWater = DynamicWaterMan::GetInstance())
                    pWater->RequestAddWater(p.x, p.y, int32_t(d->m_uWaterAmount), d->m_fWaterSpreadX,
                                            d->m_fWaterSpreadY, 0.0f, 0.0f);
            break;
        case kContents_Poison:
            g_Hooks.RecordPhysicsContents(3);
            if (d)
            {
                // Raised before the loop because EmitPoison refuses to run at zero and takes one
                // off per call. With 2 still waiting and 5 on death, the count goes to 7 and back
                // to 2.
                m_Ld.PoisonSpawnsRemaining += d->m_uPoisonOnDeath;
                for (uint32_t i = 0; i < d->m_uPoisonOnDeath; ++i)
                    EmitPoison(TaskMan::GetInstance() ? TaskMan::GetInstance()->GetGameClock() : 0);
            }
            break;
        default:
            break;
        }
        if (m_pEffect)
        {
            m_pEffect->SetPosition({p.x, p.y, 0.0f});
            if (ParticleView* pView = m_pEffect->GetView())
                pView->SetRotation({0.0f, 0.0f, fAngle});
            m_pEffect->Start();
        }
        if (d && !d->m_Material.empty())
        {
            char szEvent[128];
            // A material "Wood" plays "WoodExplode"; a longer result is cut at 127 characters.
            std::snprintf(szEvent, sizeof(szEvent), "%sExplode", d->m_Material.c_str());
            SoundMan::PlaySoundAt(szEvent, p.x, p.y, 0, nullptr, nullptr);
        }
    }
    // Without this, an activity begun in UpdateMotion would stay open and busy after the object is
    // gone.
    EndActivity();
    SetEnabled(false);
    Suspend();
    if (h.IsValid())
        h.Destroy();
    // Comes last because the object is given back here, and nothing in this method may use it
    // afterwards.
    if (SceneryMan* pScenery = SceneryMan::GetInstance())
        pScenery->FreeObject(this);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(PhysicsObjectHooks, g_Hooks, GetTurnCounter, GetGravity, GetWaterLevel, RecordPhysicsContents, MakeExplosionStory, AddExplosionCount, DropPoison)
