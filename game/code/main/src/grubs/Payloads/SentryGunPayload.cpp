/*
 * Drives a placed gun that raises its head once it lies still, sweeps for grubs of hostile
 * alliances and shoots the nearest visible one. Each LogicalUpdate first settles whether the head
 * may be up, then refreshes the head point, runs the base update, refills ammunition on a new
 * turn, steps the state machine and applies damage. The usual path is hidden, booting, scanning,
 * locking, firing, then out of ammo until the refill. Two extra avatars serve it: a trigger circle
 * collects passing grubs for FindTarget, and a small head circle tests the room above the gun.
 * State to be saved lives in m_Gd, while meshes, sounds and effects are left out when simulating.
 */
#include "grubs/Payloads/SentryGunPayload.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PlacedPayloadStory.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"
#include "xmath/XMath.h"
#include "xmath/XMathATan2.h"

namespace
{
constexpr GUID CLSID_SentryGunPayload = GetPayloadClassId(kPayload_SentryGun);

constexpr float kPi = 3.14159265358979323846f;
// Gun angles are kept in degrees, 0 being straight up, positive to the right and negative to the
// left; this factor converts to and from the radians of the maths functions.
constexpr float kDegrees = 180.0f / kPi;
constexpr float kStepSeconds = 0.033f;
constexpr float kHeadRadius = 0.5f;
constexpr char kLayers[] = "Main:Grubs,ForegroundShadow:Shadow";
constexpr char kFireLoop[] = "Fendle/Weapons/SentryFireLoop";
constexpr char kServo[] = "Fendle/Weapons/SentryServo";
constexpr char kTrack[] = "Fendle/Weapons/SentryTrack";
constexpr char kActivate[] = "Fendle/Weapons/SentryActivate";
constexpr char kFireStop[] = "Fendle/Weapons/SentryFireStop";
// The alliance sensor's obstacle category, and all four alliances' grubs.
constexpr uint32_t kAllianceCat_Obstacle = 4;
// One bit per alliance, bits 0 to 3; the obstacle category takes bit 4.
constexpr uint32_t kAllAlliances = 0xF;

using namespace PayloadCommon;


float DistanceSq(const float a[3], const XVector2f& b)
{
    // The squared distance is enough to rank candidates and saves the root. The third component of
    // the head point is not used.
    const float dx = b.x - a[0], dy = b.y - a[1];
    return dx * dx + dy * dy;
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(SentryGunPayload, BasePayload, XEntityClass, &CLSID_SentryGunPayload, &g_GameUnit)

SentryGunPayload::SentryGunPayload()
{
    m_Gd.m_Flags = 0;
    std::memset(m_Gd.m_Pad0, 0, sizeof(m_Gd.m_Pad0));
    m_Gd.m_State = kSentry_Hidden;
    m_Gd.m_RefillTurn = 0;
    // The gun holds no rounds and belongs to no team until Activate fills these in. With placing
    // team -1, OwnAlliance finds no alliance and all four count as hostile.
    m_Gd.m_Ammo = 0;
    m_Gd.m_TargetAngle = m_Gd.m_CurrentAngle = 0.0f;
    m_Gd.m_PlacingTeam = -1;
    m_Gd.m_SweepPhase = 0;
    m_Gd.m_LockTime = 0;
    for (int i = 0; i < 3; ++i)
        m_Gd.m_HeadPoint[i] = m_Gd.m_PivotOffset[i] = m_Gd.m_TrackingOffset[i] = 0.0f;
    m_Gd.m_DamagedShown = 0;
    std::memset(m_Gd.m_Pad1, 0, sizeof(m_Gd.m_Pad1));
    m_Gd.m_ShowHeadTime = 0;
    // -1 means no effect or no animation; the code that uses these ids tests for it first.
    m_Gd.m_MuzzleFlash1 = m_Gd.m_MuzzleFlash2 = m_Gd.m_Shells = m_Gd.m_Damaged = m_Gd.m_GoldenSparkles = -1;
    m_Gd.m_IdleAnim = m_Gd.m_DeactivateAnim = m_Gd.m_FireAnim = m_Gd.m_AimAnim = -1;
}

// The meshes and sounds go first, then the avatars, then the base.
SentryGunPayload::~SentryGunPayload()
{
    m_pPlatformMesh = nullptr;
    m_pBarrelMesh = nullptr;
    m_pSparkMesh = nullptr;
    m_pFireLoop = nullptr;
    m_pServo = nullptr;
}

void SentryGunPayload::Initialise()
{
    BasePayload::Initialise();
    // A simulating gun gets no meshes or sounds, so the pointers stay null and the presentation
    // code has to test them.
    if (!IsSimulating())
    {
        TaskMan* pTaskMan = TaskMan::GetInstance();
        for (QorPtr<BaseMesh>* pp : {&m_pPlatformMesh, &m_pBarrelMesh, &m_pSparkMesh})
        {
            *pp = QorNewTask<BaseMesh>();
            if (!*pp)
                continue;
            (*pp)->Initialise();
            if (pTaskMan)
                pTaskMan->AddChild(this, pp->Get());
        }
        m_pFireLoop = BaseSound::CreateChild(this, kFireLoop);
        m_pServo = BaseSound::CreateChild(this, kServo);
    }
    m_Gd.m_MuzzleFlash1 = m_Gd.m_MuzzleFlash2 = m_Gd.m_Shells = m_Gd.m_Damaged = m_Gd.m_GoldenSparkles = -1;
    m_Gd.m_Flags = 0;
    m_Gd.m_IdleAnim = m_Gd.m_DeactivateAnim = m_Gd.m_FireAnim = m_Gd.m_AimAnim = -1;
    m_nRaiseAnim = -1;
}

// Alliances ------------------------------------------------------------------------

int32_t SentryGunPayload::OwnAlliance() const
{
    const int32_t nTeam = m_Gd.m_PlacingTeam;
    // The team must be one of the first four and take part in the match. An alliance outside 0 to
    // 3 also becomes -1, which keeps the shifts in the masks within their four bits.
    if (nTeam < 0 || nTeam >= 4 || static_cast<uint32_t>(nTeam) >= MatchSpec::GetNumTeams())
        return -1;
    const int32_t nAlliance = MatchSpec::GetTeamAlliance(static_cast<uint32_t>(nTeam));
    return nAlliance >= 0 && nAlliance < 4 ? nAlliance : -1;
}

uint32_t SentryGunPayload::GetHostileAlliances() const
{
    const int32_t nAlliance = OwnAlliance();
    // For alliance 2 the result is 0xF without bit 2, which is 0xB.
    return nAlliance < 0 ? kAllAlliances : kAllAlliances & ~(1u << nAlliance);
}

// Land and obstacles hide a target, and so do grubs of the gun's own
// alliance.
uint32_t SentryGunPayload::GetVisibilityMask() const
{
    const int32_t nAlliance = OwnAlliance();
    // For alliance 2 this is 0x10 | 0x4 = 0x14. Hostile grubs are not in the mask, so one hostile
    // grub does not hide another.
    return (1u << kAllianceCat_Obstacle) | (nAlliance < 0 ? 0u : 1u << nAlliance);
}

void SentryGunPayload::AimTrigger()
{
    AvatarHandle& t = m_Gd.m_Trigger;
    if (!t.IsValid())
        return;
    // 0x1F covers the four alliance bits and the obstacle bit, so nothing of a former owner's set
    // survives. This has to be called again whenever the placing team changes, as ApplyStory does.
    t.ClearCategoryBits(0x1F);
    t.SetCategoryBitsB(GetHostileAlliances());
}

// Activation -----------------------------------------------------------------------

HRESULT SentryGunPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = BasePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
    {
        // Resource names are set here, before the instances are created further down.
        if (m_pPlatformMesh)
            m_pPlatformMesh->SetResourceName(ReadText("PlatformMesh"));
        if (m_pBarrelMesh)
            m_pBarrelMesh->SetResourceName(ReadText("BarrelMesh"));
        if (m_pSparkMesh)
            m_pSparkMesh->SetResourceName(ReadText("SparkMesh"));
    }
    AvatarHandle& h = GetAvatar();
    float fWidth = 0.0f, fHeight = 0.0f;
    GetTweak("CollisionWidth", fWidth);
    GetTweak("CollisionHeight", fHeight);
    h.SetExtents(fWidth, fHeight);
    Postmaster::ClassifyAvatarForWeapons(h, "<EscapingPayload>");
    const XVector2f p = h.GetAvatar().m_vPos;

    // The head: a small circle at the head point that tells whether the
    // head has room to rise.
    AvatarHandle& rHead = m_Gd.m_Head;
    // An avatar left from an earlier activation is destroyed before the handle takes a new one.
    if (rHead.IsValid())
        rHead.Destroy();
    rHead.Create(kAS_Circle, -1);
    if (rHead.IsValid())
    {
        rHead.SetAngle(0.0f);
        rHead.GetAvatar().m_fSpin = 0.0f;
        // Nothing pushes it: no inverse inertia and no inverse mass.
        rHead.GetAvatar().MakeImmovable();
        rHead.SetRadius(kHeadRadius);
        Postmaster::ClassifyAvatar("<SentryGunHead>", rHead);
        rHead.SetFlags(kAF_Flag2);
        rHead.SetPosition(p);
        rHead.Enable();
    }

    // The scanning circle: moving grubs of the hostile alliances that pass
    // through it leave interactions.
    float fRange = 0.0f;
    GetTweak("ScanningRange", fRange);
    AvatarHandle& t = m_Gd.m_Trigger;
    if (t.IsValid())
        t.Destroy();
    t.Create(kAS_Circle, -1);
    // Must be set before AimTrigger below, which works out the hostile alliances from it.
    m_Gd.m_PlacingTeam = rDrop.m_Team;
    if (t.IsValid())
    {
        t.SetAngle(0.0f);
        t.SetMomentOfInertia(-1.0f);
        t.SetRadius(fRange);
        t.SetSensor("SentryGunSensor");
        t.ClearCategoryBits(~0u);
        Postmaster::ClassifyAvatar("<Trigger>", t);
        t.SetFlags(kAF_Flag2);
        // Comes after the classification, so that the hostile alliances are what the trigger's
        // category bits end up holding.
        AimTrigger();
        t.SetPosition(p);
        t.Enable();
    }
    QOR_CHECK(t.GetIdent() != kPAI_Invalid, "m_uIdent != kPAI_Invalid");

    float fFlop = 0.0f;
    GetTweak("FlopAngle", fFlop);
    if (rDrop.m_Facing == 0)
        SetAngles(-90.0f, -fFlop);
    else if (rDrop.m_Facing == 1)
        SetAngles(90.0f, fFlop);
    else
        SetAngles(0.0f, 0.0f);
    m_Gd.m_Flags &= uint8_t(~(kGunFlag_HasTarget | kGunFlag_Firing));
    m_Gd.m_Target = AvatarHandle();
    m_Gd.m_Ammo = ReadUnsigned("AmmoPerTurn");
    // Notes the current turn as already supplied, so the first refill waits for a later turn.
    m_Gd.m_RefillTurn = RoundTurnCount();
    m_Gd.m_ShowHeadTime = 0;
    m_Gd.m_SweepPhase = 0;
    m_Gd.m_LockTime = 0;
    m_Gd.m_DamagedShown = 0;

    if (!bSimulating)
    {
        if (m_pPlatformMesh)
            m_pPlatformMesh->CreateInstance(kLayers);
        if (m_pBarrelMesh)
            m_pBarrelMesh->CreateInstance(kLayers);
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            // The firing and damage effects are only created here. They lie idle until StartFiring
            // or the damage check starts them, and their ids are kept for the gun's whole time in
            // play.
            m_Gd.m_MuzzleFlash1 = pEffects->CreateParticleEffect("SentryGunMuzzleFlashLoopFX");
            m_Gd.m_MuzzleFlash2 = pEffects->CreateParticleEffect("SentryGunMuzzleFlashLoopFX");
            m_Gd.m_Shells = pEffects->CreateParticleEffect("SentryGunShellsLoopFX");
            m_Gd.m_Damaged = pEffects->CreateParticleEffect("SentryGunDamagedFX");
            if (GetOwnerGrub() >= 0 && GrubMan::IsScientist(GetOwnerGrub()))
            {
                m_Gd.m_GoldenSparkles = pEffects->CreateParticleEffect("GoldenSparklesFX");
                if (m_Gd.m_GoldenSparkles != -1)
                {
                    pEffects->StartParticleEffectAt(p.x, p.y, m_Gd.m_GoldenSparkles);
                    pEffects->AttachParticleEffect(m_Gd.m_GoldenSparkles, h, false);
                }
            }
        }
        if (BaseMesh* pBarrel = Barrel(); pBarrel && pBarrel->GetView())
        {
            m_Gd.m_IdleAnim = pBarrel->PlayAnim("Idle", 1.0f, true, false, 0.0f, 2, 0);
            m_Gd.m_DeactivateAnim = pBarrel->PlayAnim("Deactivate", 1.0f, false, false, 0.0f, 2, 0);
            // Played at speed 0 because UpdateAimPose sets its pose from the gun's angle; time
            // must not move it.
            m_Gd.m_AimAnim = pBarrel->PlayAnim("Aim", 0.0f, true, false, 0.0f, 2, 0);
            m_Gd.m_FireAnim = pBarrel->PlayAnim("Fire", 1.0f, true, false, 0.0f, 2, 0);
            // The fire clip stays loaded but paused, and StartFiring and StopFiring just resume
            // and pause it.
            if (m_Gd.m_FireAnim >= 0)
                pBarrel->PauseAnim(m_Gd.m_FireAnim);
        }
        if (m_pBarrelMesh)
            m_pBarrelMesh->SetVisible(false);
    }
    StopServo();
    // The state is still that of the previous use here, so a reused gun whose head was up gets it
    // lowered before the state is reset.
    if (m_Gd.m_State != kSentry_Hidden)
        HideHead();
    SetState(kSentry_Hidden);

    float fPivot = 0.0f;
    GetTweak("PivotOffsetY", fPivot);
    m_Gd.m_PivotOffset[0] = 0.0f;
    m_Gd.m_PivotOffset[1] = fPivot;
    m_Gd.m_PivotOffset[2] = 0.0f;
    // Filled in at once so that the head point is valid before the first LogicalUpdate works it
    // out again.
    m_Gd.m_HeadPoint[0] = p.x;
    m_Gd.m_HeadPoint[1] = p.y + fPivot;
    m_Gd.m_HeadPoint[2] = 0.0f;
    if (!bSimulating && m_pBarrelMesh)
        m_pBarrelMesh->SetShaderOverride("BlinnSentryGun", "TeamcolourColor");
    SetTeamColour();

    StoryHooks& story = GetStoryHooks();
    const uint32_t uStory = MakePayloadStory("SentryGunRound");
    // The health comes from the round's story, read through the current-story slot. The slot is
    // emptied and the story released afterwards. The number is cut to a whole one: 49.9 becomes
    // 49.
    story.SetCurrent(uStory);
    float fHealth = 0.0f;
    if (QOR_CHECK(story.GetNumber("InitialHealth", fHealth), "XSUCCEEDED(Result)"))
    {
        SetMaxHealth(static_cast<int32_t>(fHealth));
        SetHealth(static_cast<int32_t>(fHealth));
    }
    story.SetCurrent(~0u);
    story.Release(uStory);
    return hr;
}

void SentryGunPayload::SetTeamColour()
{
    if (IsSimulating() || !m_pBarrelMesh)
        return;
    float afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const int32_t nTeam = GetOwnerTeam();
    // Uses the owner team, and ApplyStory calls this again after the owner changes. Byte colours
    // are scaled to 0..1, so 51 becomes 0.2. Without a valid team the DefaultColour tweak applies,
    // white if it leaves the value untouched.
    if (nTeam >= 0 && static_cast<uint32_t>(nTeam) < MatchSpec::GetNumTeams())
    {
        uint8_t aRgba[4] = {255, 255, 255, 255};
        MatchSpec::GetTeamColour(static_cast<uint32_t>(nTeam), aRgba);
        for (int i = 0; i < 4; ++i)
            afColour[i] = static_cast<float>(aRgba[i]) / 255.0f;
    }
    else
    {
        XColor4ub Default{255, 255, 255, 255};
        GetTweak("DefaultColour", Default);
        afColour[0] = static_cast<float>(Default.r) / 255.0f;
        afColour[1] = static_cast<float>(Default.g) / 255.0f;
        afColour[2] = static_cast<float>(Default.b) / 255.0f;
        afColour[3] = static_cast<float>(Default.a) / 255.0f;
    }
    m_pBarrelMesh->SetColour(afColour);
}

void SentryGunPayload::UpdateAvatarData()
{
    BasePayload::UpdateAvatarData();
    PlacedPayloadStory::MarkStandable(GetAvatar(), IsLaunchGrace());
}

void SentryGunPayload::EndLaunchGrace()
{
    BasePayload::EndLaunchGrace();
    PlacedPayloadStory::ClassifyForWeapons(*this);
}

void SentryGunPayload::OnEnterWater()
{
    BasePayload::OnEnterWater();
    // The base's water entry may already have ended the gun; without this test it would blow up a
    // second time.
    if (!IsInPlay())
        return;
    Explode();
    RemoveFromPlay();
}

void SentryGunPayload::StopEffect(int32_t& rId, bool bDestroy)
{
    if (rId == -1)
        return;
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        // With bDestroy false the effect is stopped and detached but keeps its id, so the next
        // StartFiring can start it again. With true it is given up and the id becomes -1, which
        // turns a repeated call into a no-op.
        pEffects->StopParticleEffect(rId, bDestroy);
        pEffects->DetachParticleEffect(rId);
        if (bDestroy)
            pEffects->DestroyParticleEffect(rId);
    }
    if (bDestroy)
        rId = -1;
}

void SentryGunPayload::RemoveFromPlay()
{
    if (!IsSimulating())
    {
        for (BaseMesh* pMesh : {m_pPlatformMesh.Get(), m_pBarrelMesh.Get(), m_pSparkMesh.Get()})
            if (pMesh)
                pMesh->Unload();
        for (int32_t* pId :
             {&m_Gd.m_MuzzleFlash1, &m_Gd.m_MuzzleFlash2, &m_Gd.m_Shells, &m_Gd.m_Damaged, &m_Gd.m_GoldenSparkles})
            StopEffect(*pId, true);
        if (m_pFireLoop && m_pFireLoop->IsPlaying())
            m_pFireLoop->Stop(1);
        StopServo();
    }
    // Done in a simulation too, since flags, target and avatars are game state and not
    // presentation.
    m_Gd.m_Flags &= uint8_t(~(kGunFlag_Firing | kGunFlag_HasTarget));
    m_Gd.m_Target = AvatarHandle();
    if (m_Gd.m_Trigger.IsValid())
        m_Gd.m_Trigger.Destroy();
    if (m_Gd.m_Head.IsValid())
        m_Gd.m_Head.Destroy();
    BasePayload::RemoveFromPlay();
}

// The death blast: the payload's story with the gun's own blast words. It
// goes off at the water's surface too: touching the water is one way the
// gun ends.
void SentryGunPayload::Explode()
{
    BlastAt(GetAvatarPosition(), "SentryGunDeathBlast");
}

// Presentation helpers --------------------------------------------------------------

void SentryGunPayload::StopServo()
{
    if (!IsSimulating() && m_pServo && m_pServo->IsPlaying())
        m_pServo->Stop(1);
}

void SentryGunPayload::PlayAtGun(const char* pszEvent)
{
    if (IsSimulating())
        return;
    const XVector2f p = GetAvatarPosition();
    SoundMan::PlaySoundAt(pszEvent, p.x, p.y, 0, nullptr, nullptr);
}

void SentryGunPayload::EndActivityUnlessFiring()
{
    // A gun that has come to rest while shooting keeps its activity registered; StepState ends it
    // when the shooting stops.
    if (!IsFiring())
        EndActivity();
}

void SentryGunPayload::ShowHead()
{
    BaseMesh* pBarrel = Barrel();
    if (IsSimulating() || !pBarrel)
        return;
    pBarrel->SetVisible(true);
    if (!pBarrel->GetView())
        return;
    // The aim clip is held while the head rises, and UpdateAimPose leaves the barrel alone until
    // the raise has played out.
    if (m_Gd.m_AimAnim >= 0)
        pBarrel->PauseAnim(m_Gd.m_AimAnim);
    // m_nRaiseAnim is one slot shared by the rising and the lowering clip, so whichever is still
    // running is stopped before the other starts.
    if (m_nRaiseAnim >= 0)
        pBarrel->StopAnim(m_nRaiseAnim, false);
    m_nRaiseAnim = pBarrel->PlayAnim("Activate", 1.0f, false, false, 0.0f, 2, 0);
    if (m_nRaiseAnim >= 0)
        pBarrel->ResumeAnim(m_nRaiseAnim);
    if (m_Gd.m_IdleAnim >= 0)
        pBarrel->ResumeAnim(m_Gd.m_IdleAnim);
}

void SentryGunPayload::HideHead()
{
    BaseMesh* pBarrel = Barrel();
    if (IsSimulating() || !pBarrel || !pBarrel->GetView())
        return;
    if (m_Gd.m_AimAnim >= 0)
        pBarrel->PauseAnim(m_Gd.m_AimAnim);
    if (m_nRaiseAnim >= 0)
        pBarrel->StopAnim(m_nRaiseAnim, false);
    // The barrel stays visible, so that the lowering clip can be seen.
    m_nRaiseAnim = pBarrel->PlayAnim("Deactivate", 1.0f, false, false, 0.0f, 2, 0);
    if (m_nRaiseAnim >= 0)
        pBarrel->ResumeAnim(m_nRaiseAnim);
    if (m_Gd.m_IdleAnim >= 0)
        pBarrel->PauseAnim(m_Gd.m_IdleAnim);
}

void SentryGunPayload::UpdateAimPose()
{
    BaseMesh* pBarrel = Barrel();
    if (IsSimulating() || !pBarrel || !pBarrel->GetView())
        return;
    if (m_nRaiseAnim >= 0 && pBarrel->IsAnimPlaying(m_nRaiseAnim))
        return;
    if (m_Gd.m_AimAnim >= 0)
        pBarrel->SetPose(m_Gd.m_AimAnim, 2.0f - std::fabs(m_Gd.m_CurrentAngle) / 180.0f, 1.0f);
    pBarrel->SetRotation(0.0f, m_Gd.m_CurrentAngle < 0.0f ? -kPi / 2.0f : kPi / 2.0f, 0.0f);
}

void SentryGunPayload::UpdateMeshes()
{
    if (IsSimulating())
        return;
    const XVector2f p = GetAvatarPosition();
    const float fAngle = GetAvatar().IsValid() ? GetAvatar().GetAvatar().m_fAngle : 0.0f;
    for (BaseMesh* pMesh : {m_pPlatformMesh.Get(), m_pBarrelMesh.Get(), m_pSparkMesh.Get()})
    {
        if (!pMesh)
            continue;
        pMesh->SetPosition(p.x, p.y, 0.0f);
        if (pMesh->GetView())
            pMesh->UpdateInstancePosition();
    }
    // The platform alone takes the avatar's tilt; the barrel gets its rotation from UpdateAimPose.
    if (m_pPlatformMesh)
        m_pPlatformMesh->SetRotation(0.0f, -kPi / 2.0f, fAngle);
    UpdateAimPose();
}

void SentryGunPayload::StartFiring()
{
    // StepState calls this after each shot. The flag lets the clip and effects start once per
    // burst, while the loop sound is checked on its own below and restarts if it has ended.
    if (!IsFiring())
    {
        m_Gd.m_Flags |= kGunFlag_Firing;
        if (!IsSimulating())
        {
            if (BaseMesh* pBarrel = Barrel(); pBarrel && m_Gd.m_FireAnim >= 0)
                pBarrel->ResumeAnim(m_Gd.m_FireAnim);
            if (EffectsMan* pEffects = EffectsMan::GetInstance())
            {
                const XVector2f vHead = GetHeadPoint();
                for (int32_t nId : {m_Gd.m_MuzzleFlash1, m_Gd.m_MuzzleFlash2})
                    if (nId != -1)
                        pEffects->StartParticleEffectAt(vHead.x, vHead.y, nId);
                if (m_Gd.m_Shells != -1)
                {
                    pEffects->StartParticleEffectAt(vHead.x, vHead.y, m_Gd.m_Shells);
                    if (m_Gd.m_Head.IsValid())
                        pEffects->AttachParticleEffect(m_Gd.m_Shells, m_Gd.m_Head, false);
                }
            }
        }
    }
    if (!IsSimulating() && m_pFireLoop && !m_pFireLoop->IsPlaying())
        m_pFireLoop->PlayAt(m_Gd.m_HeadPoint[0], m_Gd.m_HeadPoint[1], 0);
}

void SentryGunPayload::StopFiring()
{
    if (!IsFiring())
        return;
    m_Gd.m_Flags &= uint8_t(~kGunFlag_Firing);
    if (IsSimulating())
        return;
    if (BaseMesh* pBarrel = Barrel(); pBarrel && m_Gd.m_FireAnim >= 0)
        pBarrel->PauseAnim(m_Gd.m_FireAnim);
    // Passing false keeps the ids for the next burst.
    for (int32_t* pId : {&m_Gd.m_MuzzleFlash1, &m_Gd.m_MuzzleFlash2, &m_Gd.m_Shells})
        StopEffect(*pId, false);
    if (m_pFireLoop && m_pFireLoop->IsPlaying())
    {
        m_pFireLoop->Stop(1);
        PlayAtGun(kFireStop);
    }
}

// Looking -------------------------------------------------------------------------

int32_t SentryGunPayload::RotateTowards(float fSpeed)
{
    // The speed is in degrees a second: 90 gives 2.97 a step.
    const float fStep = fSpeed * kStepSeconds;
    float& rCurrent = m_Gd.m_CurrentAngle;
    const float fTarget = m_Gd.m_TargetAngle;
    if (fTarget > rCurrent)
    {
        // "There" means within one step, not equal: at 2.97 a step, a gun at 88 with target 90
        // reports kTurn_There and stays at 88. Angles do not wrap, so going from 170 to -170
        // passes through 0, over the top of the gun.
        if (fTarget > rCurrent + fStep)
        {
            rCurrent += fStep;
            return kTurn_Up;
        }
        return kTurn_There;
    }
    if (fTarget < rCurrent)
    {
        if (fTarget < rCurrent - fStep)
        {
            rCurrent -= fStep;
            return kTurn_Down;
        }
        return kTurn_There;
    }
    return kTurn_There;
}

bool SentryGunPayload::FindTarget()
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("SentryGunSensorMask");
    static const uint32_t s_uSensor = Postmaster_GetSensorId("SentryGunSensor");
    AvatarHandle& t = m_Gd.m_Trigger;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    AvatarHandle aCandidates[kMaxCandidates];
    uint32_t uCount = 0;
    const bool bArmed = IsArmed();
    const XVector2f vGun = GetAvatarPosition();
    const uint32_t uVisibility = GetVisibilityMask();
    PhysicsInteraction r;
    // An unarmed gun lets its interactions go: they tell of a moment that
    // has passed once it is armed.
    while (t.IsValid() && t.PopInteraction(r))
    {
        // Each interaction is popped before this test, so the queue is emptied even when the entry
        // is dropped.
        if (!bArmed || !pPhysics || !r.m_A.IsValid() || !r.m_B.IsValid())
            continue;
        // Categories below the obstacle's are the four alliances, so whatever is not a grub is
        // skipped here.
        if (t.GetCategoryAs(r.m_B.GetIdent(), s_uMask) >= kAllianceCat_Obstacle)
            continue;
        const XVector2f vTarget = r.m_B.GetAvatar().m_vPos;
        // The ray starts a tenth of the way to the target: from a gun at (0, 0) to a grub at (10,
        // 0) it starts at (1, 0). A hit on a valid avatar of the visibility mask rules the grub
        // out.
        const XVector2f vFrom{vGun.x + 0.1f * (vTarget.x - vGun.x), vGun.y + 0.1f * (vTarget.y - vGun.y)};
        RayCastResult hit;
        if (pPhysics->RayCast(vFrom, vTarget, s_uSensor, uVisibility, &hit) >= 0.0f && hit.m_Avatar.IsValid())
            continue;
        // A round holds at most 16 grubs: later candidates past the list
        // are left out.
        if (uCount < kMaxCandidates)
            aCandidates[uCount++] = r.m_B;
    }
    if (uCount == 0)
        return false;
    uint32_t uBest = 0;
    float fBest = 9999.0f;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (!aCandidates[i].IsValid())
            continue;
        const XVector2f v = aCandidates[i].GetAvatar().m_vPos;
        // Measured from the head to the point the gun would aim at. With a head at (0, 0) and an
        // offset of (0, 1), a grub at (3, 3) scores 9 + 16 = 25 and beats one at (0, 5) with 36.
        const float d = DistanceSq(m_Gd.m_HeadPoint, {v.x + m_Gd.m_TrackingOffset[0], v.y + m_Gd.m_TrackingOffset[1]});
        // The first candidate is taken at whatever distance, since 9999 squared units is just
        // under 100 units of reach. On a tie the earlier one stays.
        if (i == 0 || d < fBest)
        {
            fBest = d;
            uBest = i;
        }
    }
    // Index 0 is the starting guess, so it can still name a candidate that was skipped as invalid.
    if (!aCandidates[uBest].IsValid())
        return false;
    m_Gd.m_Target = aCandidates[uBest];
    m_Gd.m_Flags |= kGunFlag_HasTarget;
    return true;
}

bool SentryGunPayload::IsTargetVisible()
{
    static const uint32_t s_uSensor = Postmaster_GetSensorId("SentryGunSensor");
    if (!HasTarget() || !m_Gd.m_Target.IsValid())
        return false;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return false;
    const XVector2f v = m_Gd.m_Target.GetAvatar().m_vPos;
    // Looks from the head to the aim point, whereas FindTarget looks from the gun's own position
    // to the grub's. A target just found can therefore fail this test.
    const XVector2f vTo{v.x + m_Gd.m_TrackingOffset[0], v.y + m_Gd.m_TrackingOffset[1]};
    RayCastResult hit;
    return !(pPhysics->RayCast(GetHeadPoint(), vTo, s_uSensor, GetVisibilityMask(), &hit) >= 0.0f &&
             hit.m_Avatar.IsValid());
}

bool SentryGunPayload::IsHeadClear()
{
    static const uint32_t s_uExplorer = Postmaster_GetSensorId("LocationExplorer");
    AvatarHandle& rHead = m_Gd.m_Head;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    // Without a head avatar or physics nothing can be tested, and the head counts as clear.
    if (!rHead.IsValid() || !pPhysics)
        return true;
    // The circle is moved and its broadphase entry refreshed before the query, which would
    // otherwise test the old place.
    rHead.SetPosition(GetHeadPoint());
    pPhysics->UpdateBroadphase(rHead.GetIdent());
    return !pPhysics->ExploreAvatarInPlace(rHead.GetIdent(), s_uExplorer, kHeadBlockers);
}

// Shooting ------------------------------------------------------------------------

void SentryGunPayload::FireShot()
{
    static const uint32_t s_uSensor = Postmaster_GetSensorId("SentryGunSensor");
    float fError = 0.0f, fRange = 0.0f, fGouge = 0.0f;
    GetTweak("FiringError", fError);
    GetTweak("ScanningRange", fRange);
    GetTweak("LandGouge", fGouge);
    // Spreads the shot evenly to both sides: a random 0.75 with a FiringError of 4 adds 2 degrees,
    // and 0.5 adds none. The sum is then turned into radians.
    const float fAngle = (m_Gd.m_CurrentAngle + (NextRandomUnit() - 0.5f) * 2.0f * fError) / kDegrees;
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(fAngle, &s, &c);
    const XVector2f vHead = GetHeadPoint();
    const XVector2f vEnd{vHead.x + s * fRange, vHead.y + c * fRange};
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return;
    RayCastResult hit;
    const float f = pPhysics->RayCast(vHead, vEnd, s_uSensor, kShotMask, &hit);
    // The ray returns the fraction of its length at which it hit. A miss, or a hit right at the
    // start, ends the shot here, and StepState still takes the round from the ammunition.
    if (!(f > 0.0f))
        return;
    // A fraction of 0.4 with a range of 50 puts the hit 20 units from the head.
    const XVector2f vHit{vHead.x + f * fRange * s, vHead.y + f * fRange * c};
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        LandVector to{vHit.x, vHit.y, 0.0f};
        // Land in front of the hit stops the bullet: LineHit moves "to" to the point where it
        // struck, the crater is cut there, and the avatar behind is spared.
        if (pLand->LineHit(LandVector{vHead.x, vHead.y, 0.0f}, &to))
        {
            pLand->CutCrater(to.x, to.y, fGouge);
            return;
        }
    }
    if (!hit.m_Avatar.IsValid())
        return;
    StoryHooks& rStory = GetStoryHooks();
    const uint32_t uBase = MakePayloadStory("SentryGunRound");
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, uBase);
    const float dx = vHit.x - vHead.x, dy = vHit.y - vHead.y;
    const float fDistance = std::sqrt(dx * dx + dy * dy);
    // The round's story is extended with this shot's own values: the distance as range (6 across
    // and 8 up gives 10) and the unit vector of the shot as push direction.
    rStory.AddValue(pHelper, "Shock-Range", fDistance);
    rStory.AddValue(pHelper, "Push-Range", fDistance);
    rStory.AddValue(pHelper, "Push-Delta-x", s);
    rStory.AddValue(pHelper, "Push-Delta-y", c);
    const uint32_t uShot = rStory.Close(pHelper);
    // Both stories are released once the shot is delivered, the extended one and the round it was
    // built from.
    hit.m_Avatar.DeliverStory(uShot);
    rStory.Release(uShot);
    rStory.Release(uBase);
}

// The states ----------------------------------------------------------------------

void SentryGunPayload::StepState(uint32_t uTime)
{
    const XVector2f p = GetAvatarPosition();
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
    {
        if (m_Gd.m_Trigger.IsValid())
        {
            // Trigger and head do not move by themselves, so they are brought along in each step,
            // before the states below query them.
            m_Gd.m_Trigger.SetPosition(p);
            pPhysics->UpdateBroadphase(m_Gd.m_Trigger.GetIdent());
        }
        if (m_Gd.m_Head.IsValid())
        {
            m_Gd.m_Head.SetPosition(GetHeadPoint());
            pPhysics->UpdateBroadphase(m_Gd.m_Head.GetIdent());
        }
    }
    const int32_t nInterest = static_cast<int32_t>(GameOptions::GetInterest("Payload"));
    switch (m_Gd.m_State)
    {
    case kSentry_Booting:
    {
        const int32_t nTurn = RotateTowards(ReadFloat("BootingSpeed"));
        m_Gd.m_SweepPhase = nTurn;
        if (nTurn == kTurn_There)
        {
            EndActivity();
            StopServo();
            SetState(kSentry_Scanning);
        }
        // Looked for even in the step that ends the booting. A grub found here is fired at without
        // the lock delay, and registering after the EndActivity above leaves the activity running.
        if (FindTarget())
        {
            RegisterActivity(nInterest);
            if (m_Gd.m_State == kSentry_Hidden)
                ShowHead();
            SetState(kSentry_Firing);
            PlayAtGun(kTrack);
        }
        break;
    }
    case kSentry_Scanning:
    {
        if (FindTarget())
        {
            PlayAtGun(kTrack);
            // A TargetLockDelay of 500 found at time 2000 allows firing from 2500 on.
            m_Gd.m_LockTime = uTime + ReadUnsigned("TargetLockDelay");
            StopServo();
            SetState(kSentry_Locking);
            break;
        }
        // The sweep is centred on the side the gun points to. On the right with a ScanningAngle of
        // 30 it swings between 120 (phase 0) and 60 (phase 2); on the left between -60 and -120.
        const float fSide = m_Gd.m_CurrentAngle >= 0.0f ? 90.0f : -90.0f;
        const float fSweep = ReadFloat("ScanningAngle");
        if (m_Gd.m_SweepPhase == 0)
        {
            m_Gd.m_TargetAngle = fSide + fSweep;
            if (RotateTowards(ReadFloat("ScanningSpeed")) == kTurn_There)
                m_Gd.m_SweepPhase = 2;
        }
        else
        {
            m_Gd.m_TargetAngle = fSide - fSweep;
            if (RotateTowards(ReadFloat("ScanningSpeed")) == kTurn_There)
                m_Gd.m_SweepPhase = 0;
        }
        break;
    }
    case kSentry_Locking:
        // The time is tested first, so a target that hides in the very step the delay ends still
        // leads to firing, where the next step checks the view again.
        if (m_Gd.m_LockTime <= uTime)
        {
            RegisterActivity(nInterest);
            SetState(kSentry_Firing);
        }
        else if (!IsTargetVisible())
        {
            m_Gd.m_Flags &= uint8_t(~kGunFlag_HasTarget);
            StopServo();
            SetState(kSentry_Scanning);
        }
        break;
    case kSentry_Firing:
    {
        if (!IsTargetVisible())
        {
            m_Gd.m_Flags &= uint8_t(~kGunFlag_HasTarget);
            m_Gd.m_TargetAngle = FlopSide(90.0f);
            // The burst is ended and the activity dropped before going back to booting, from where
            // the gun can pick another target at once.
            StopFiring();
            EndActivity();
            StopServo();
            SetState(kSentry_Booting);
            break;
        }
        const XVector2f v = m_Gd.m_Target.GetAvatar().m_vPos;
        const float dx = v.x + m_Gd.m_TrackingOffset[0] - m_Gd.m_HeadPoint[0];
        const float dy = v.y + m_Gd.m_TrackingOffset[1] - m_Gd.m_HeadPoint[1];
        // x goes first so that the angle counts from straight up, matching FireShot: a target 5
        // right and 5 up gives 45, one 5 to the left and level gives -90.
        m_Gd.m_TargetAngle = XMath::ATan2(dx, dy) * kDegrees;
        if (RotateTowards(ReadFloat("TrackingSpeed")) != kTurn_There)
            break;
        StopServo();
        if (m_Gd.m_Ammo > 0)
        {
            // One round leaves per step while the gun is on target, so an AmmoPerTurn of 30 lasts
            // about a second.
            FireShot();
            --m_Gd.m_Ammo;
            StartFiring();
        }
        else
        {
            StopFiring();
            m_Gd.m_TargetAngle = FlopSide(ReadFloat("FlopAngle"));
            // Marks the turn in which the gun ran dry: empty in turn 7, it is refilled when the
            // count reaches 8.
            m_Gd.m_RefillTurn = RoundTurnCount();
            EndActivity();
            StopServo();
            SetState(kSentry_OutOfAmmo);
        }
        break;
    }
    case kSentry_OutOfAmmo:
        RotateTowards(ReadFloat("FlopSpeed"));
        // LogicalUpdate refills before it steps the states, so the gun reboots in the same step
        // that brings the ammunition.
        if (m_Gd.m_Ammo != 0)
        {
            m_Gd.m_TargetAngle = FlopSide(90.0f);
            StopServo();
            SetState(kSentry_Booting);
            PlayAtGun(kActivate);
        }
        break;
    case kSentry_Disabled:
        RotateTowards(ReadFloat("FlopSpeed"));
        break;
    default:
        break;
    }
}

// The update ----------------------------------------------------------------------

int32_t SentryGunPayload::LogicalUpdate(uint32_t uTime)
{
    if (!IsInPlay())
    {
        BasePayload::LogicalUpdate(uTime);
        return 33;
    }
    float fTracking = 0.0f;
    GetTweak("TrackingOffsetY", fTracking);
    AvatarHandle& h = GetAvatar();
    const float fSpeed = h.IsValid() ? h.GetAvatar().m_vVel.Length() : 0.0f;
    const int32_t nInterest = static_cast<int32_t>(GameOptions::GetInterest("Payload"));
    if (fSpeed > kMovingSpeed)
    {
        RegisterActivity(nInterest);
        StopServo();
        if (m_Gd.m_State != kSentry_Hidden)
            HideHead();
        SetState(kSentry_Hidden);
        // 0 means no delay is running, so the wait for the head starts afresh once the gun has
        // slowed down.
        m_Gd.m_ShowHeadTime = 0;
    }
    else
    {
        // The delay starts once and the time then stays set, so this branch does not run again
        // until the gun has moved. Between the still and the moving speed the delay runs on, but
        // the head stays down.
        if (m_Gd.m_ShowHeadTime == 0)
        {
            EndActivityUnlessFiring();
            m_Gd.m_ShowHeadTime = uTime + ReadUnsigned("ShowHeadDelayMillisec");
        }
        else if (m_Gd.m_ShowHeadTime <= uTime && fSpeed < kStillSpeed && m_Gd.m_State == kSentry_Hidden &&
                 IsHeadClear())
        {
            StopFiring();
            StopServo();
            ShowHead();
            // A gun that was knocked about after emptying itself goes back to waiting for its
            // refill instead of booting.
            SetState(m_Gd.m_Ammo > 0 ? kSentry_Booting : kSentry_OutOfAmmo);
        }
    }
    // Checked for a gun at rest as well: something that comes to cover the head forces it down
    // again. As the delay has then passed, the head can rise as soon as the way is free.
    if (!IsHeadClear())
    {
        if (IsFiring())
            EndActivity();
        StopServo();
        if (m_Gd.m_State != kSentry_Hidden)
            HideHead();
        SetState(kSentry_Hidden);
    }
    const XVector2f p = GetAvatarPosition();
    // Worked out before the base update and StepState, so aiming and shooting use this step's
    // position.
    m_Gd.m_HeadPoint[0] = p.x + m_Gd.m_PivotOffset[0];
    m_Gd.m_HeadPoint[1] = p.y + m_Gd.m_PivotOffset[1];
    m_Gd.m_HeadPoint[2] = m_Gd.m_PivotOffset[2];
    m_Gd.m_TrackingOffset[0] = 0.0f;
    m_Gd.m_TrackingOffset[1] = fTracking;
    m_Gd.m_TrackingOffset[2] = 0.0f;

    BasePayload::LogicalUpdate(uTime);
    // The base update may have ended the gun, as OnEnterWater does, and the steps below need one
    // in play.
    if (!IsInPlay())
        return 33;
    const uint32_t uTurns = RoundTurnCount();
    if (uTurns > m_Gd.m_RefillTurn)
    {
        // Sets the count and does not add to it, so unspent rounds do not pile up from turn to
        // turn.
        m_Gd.m_Ammo = ReadUnsigned("AmmoPerTurn");
        m_Gd.m_RefillTurn = uTurns;
    }
    StepState(uTime);
    UpdateMeshes();
    ApplyPendingDamage();
    // Tested right after the damage is applied, so a gun out of health is gone by the end of the
    // step, though it has had its last turn in StepState above.
    if (GetHealth() <= 0)
    {
        Explode();
        RemoveFromPlay();
        return 33;
    }
    EffectsMan* pEffects = IsSimulating() ? nullptr : EffectsMan::GetInstance();
    if (GetHealth() < kDamagedHealth)
    {
        // The flag makes the damage effect start once when health drops below kDamagedHealth and
        // stop once when it is back above. It is kept in a simulation too, where pEffects is null.
        if (!m_Gd.m_DamagedShown)
        {
            m_Gd.m_DamagedShown = 1;
            if (pEffects && m_Gd.m_Damaged != -1)
            {
                pEffects->StartParticleEffectAt(m_Gd.m_HeadPoint[0], m_Gd.m_HeadPoint[1], m_Gd.m_Damaged);
                if (m_Gd.m_Head.IsValid())
                    pEffects->AttachParticleEffect(m_Gd.m_Damaged, m_Gd.m_Head, false);
            }
            if (!IsSimulating() && m_pSparkMesh)
                m_pSparkMesh->Unload();
        }
    }
    else if (m_Gd.m_DamagedShown)
    {
        m_Gd.m_DamagedShown = 0;
        if (pEffects && m_Gd.m_Damaged != -1)
            pEffects->StopParticleEffect(m_Gd.m_Damaged, false);
    }
    return 33;
}

// Stories -------------------------------------------------------------------------

bool SentryGunPayload::ApplyStory(StoryId Story)
{
    StoryHooks& story = GetStoryHooks();
    // HasWord reads from the current story, so it is set first and cleared only after the shared
    // damage handling at the end.
    story.SetCurrent(Story);
    const bool bSimulating = IsSimulating();
    if (story.HasWord("EMP"))
    {
        StopServo();
        // A hidden gun has its head raised first, so that the drooping barrel can be seen.
        if (m_Gd.m_State == kSentry_Hidden)
            ShowHead();
        SetState(kSentry_Disabled);
        StopFiring();
        m_Gd.m_TargetAngle = FlopSide(ReadFloat("FlopAngle"));
        if (!bSimulating && m_pSparkMesh)
        {
            m_pSparkMesh->CreateInstance(kLayers);
            m_pSparkMesh->SetPosition(m_Gd.m_HeadPoint[0], m_Gd.m_HeadPoint[1], 0.0f);
            if (m_pSparkMesh->GetView())
                m_pSparkMesh->SetPose(0, 0.0f, 1.0f);
        }
    }
    // Handled after "EMP", so a story with both words leaves the gun booting and not disabled.
    if (story.HasWord("Lightning"))
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        // The gun changes over to the team whose turn it is. Without turn statistics the team
        // becomes -1 and the gun treats all alliances as hostile.
        SetOwnerTeamOnly(pTurn ? static_cast<int32_t>(pTurn->GetTeamIndex()) : -1);
        m_Gd.m_PlacingTeam = GetOwnerTeam();
        SetTeamColour();
        EndActivity();
        StopServo();
        if (m_Gd.m_State == kSentry_Hidden)
            ShowHead();
        SetState(kSentry_Booting);
        PlayAtGun(kActivate);
        if (!bSimulating && m_pSparkMesh)
            m_pSparkMesh->Unload();
        // Needed because the trigger still collects grubs by the former owner's alliances.
        AimTrigger();
    }
    PlacedPayloadStory::ApplyShockPushAndBuff(*this);
    story.SetCurrent(~0u);
    return true;
}

// Snapshots -------------------------------------------------------------------------

uint32_t SentryGunPayload::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, static_cast<const void*>(&m_Gd), kGunDataSize);
    // The padding bytes are zero in the image (each handle's two after its
    // ident among them).
    for (size_t uHandle : {offsetof(GunData, m_Trigger), offsetof(GunData, m_Target), offsetof(GunData, m_Head)})
        std::memset(pDest + uHandle + 2, 0, 2);
    std::memset(pDest + offsetof(GunData, m_Pad0), 0, sizeof(m_Gd.m_Pad0));
    std::memset(pDest + offsetof(GunData, m_Pad1), 0, sizeof(m_Gd.m_Pad1));
    // The gun's block comes first and the base's follows it; LoadData reads in the same order, so
    // the two must change together.
    BasePayload::SaveData(pDest + kGunDataSize);
    return kSnapshotSize;
}

uint32_t SentryGunPayload::LoadData(const uint8_t* pSource)
{
    // The avatars come back with the physics; the handles are taken as
    // saved.
    std::memcpy(static_cast<void*>(&m_Gd), pSource, kGunDataSize);
    BasePayload::LoadData(pSource + kGunDataSize);
    return kSnapshotSize;
}

void SentryGunPayload::RegisterProperties()
{
    BasePayload::RegisterProperties();
    // The block is handed over as one range of bytes, from its start to one past its end, so a
    // field added to GunData falls inside it.
    Property::Register(&m_Gd, reinterpret_cast<const uint8_t*>(&m_Gd) + sizeof(m_Gd));
}
