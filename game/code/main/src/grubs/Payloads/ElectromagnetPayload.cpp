/*
 * Runs a magnet that pushes or pulls magnetic avatars within a circle around it. Activate reads
 * health and life span, starts the effects and creates that circle as a second avatar, the
 * trigger. Each LogicalUpdate moves the trigger to the magnet, turns the interactions it gathered
 * into impulses, then deals with damage and age. m_Strength is the switch for the force: 1 when
 * activated or recharged by lightning, 0 when the life span is over. Simulated runs take the same
 * path but create no mesh, sound or effect, so those may be null or -1.
 */
#include "grubs/Payloads/ElectromagnetPayload.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PlacedPayloadStory.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_ElectromagnetPayload = GetPayloadClassId(kPayload_Electromagnet);

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRestThreshold = 0.003f;
// Faster than this the magnet holds the camera's interest.
constexpr float kMovingSpeed = 0.2f;
constexpr char kRepelLoop[] = "Fendle/Utilities/MagnetLoopRepel";
constexpr char kAttractLoop[] = "Fendle/Utilities/MagnetLoopAttract";
// The magnet sensor's category of the avatars it pulls.
constexpr uint32_t kCat_MagneticPayload = 0;

using namespace PayloadCommon;

} // namespace

QOR_IMPLEMENT_TASK_CLASS(ElectromagnetPayload, ProjectilePayload, XEntityClass, &CLSID_ElectromagnetPayload,
                         &g_GameUnit)

ElectromagnetPayload::ElectromagnetPayload()
{
    m_Md.m_ActivationTurn = 0;
    m_Md.m_LifeSpan = 0;
    m_Md.m_Attract = 0;
    std::memset(m_Md.m_Pad0, 0, sizeof(m_Md.m_Pad0));
    m_Md.m_Strength = 0.0f;
    m_Md.m_DamagedShown = 0;
    std::memset(m_Md.m_Pad1, 0, sizeof(m_Md.m_Pad1));
    m_Md.m_PolarityEffect = m_Md.m_DamagedEffect = m_Md.m_GoldenSparkles = -1;
}

// The mesh and sound go first, then the trigger, then the base.
ElectromagnetPayload::~ElectromagnetPayload()
{
    m_pSparkMesh = nullptr;
    m_pLoopSound = nullptr;
}

void ElectromagnetPayload::Initialise()
{
    ProjectilePayload::Initialise();
    // A magnet initialised in a simulated run gets no spark mesh and no loop sound, so code that
    // uses either has to test the pointer.
    if (!IsSimulating())
    {
        m_pSparkMesh = QorNewTask<BaseMesh>();
        if (m_pSparkMesh)
        {
            m_pSparkMesh->Initialise();
            if (TaskMan* pTaskMan = TaskMan::GetInstance())
                pTaskMan->AddChild(this, m_pSparkMesh.Get());
        }
        m_pLoopSound = BaseSound::CreateChild(this, kRepelLoop);
    }
    m_Md.m_PolarityEffect = m_Md.m_DamagedEffect = m_Md.m_GoldenSparkles = -1;
    m_afOrientation[0] = 0.0f;
    m_afOrientation[1] = -kPi / 2.0f;
    m_afOrientation[2] = 0.0f;
}

// Activation -----------------------------------------------------------------------

HRESULT ElectromagnetPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    const bool bSimulating = IsSimulating();
    AvatarHandle& h = GetAvatar();
    h.SetRestThreshold(kRestThreshold);
    // The magnet counts as an escaping payload during the launch grace; EndLaunchGrace classifies
    // it afresh for weapons.
    Postmaster::ClassifyAvatarForWeapons(h, "<EscapingPayload>");
    if (!bSimulating)
    {
        h.SetFlags(kAvatarFlag_KeptInSimulation);
        if (BaseMesh* pMesh = GetMesh())
            pMesh->SetShaderOverride("BlinnSentryGun", "TeamcolourColor");
        if (m_pSparkMesh)
            m_pSparkMesh->SetResourceName(ReadText("SparkEffect"));
    }
    m_Md.m_ActivationTurn = RoundTurnCount();
    m_Md.m_Strength = 1.0f;
    // The polarity comes from the drop and stays as it is; a recharge by lightning does not turn
    // it round.
    m_Md.m_Attract = rDrop.m_Mode[1] ? 1 : 0;
    m_uForceNotedTurn = ~0u;

    StoryHooks& story = GetStoryHooks();
    const uint32_t uStory = MakePayloadStory("ElectromagnetRound");
    // Numbers are read from whichever story is current, so this one is selected first, and
    // deselected again before it is released. If the story lacks a number, the earlier health or
    // life span stays in place.
    story.SetCurrent(uStory);
    float fHealth = 0.0f, fSpan = 0.0f;
    if (story.GetNumber("InitialHealth", fHealth))
    {
        SetMaxHealth(static_cast<int32_t>(fHealth));
        SetHealth(static_cast<int32_t>(fHealth));
    }
    if (story.GetNumber("TurnLifeSpan", fSpan))
        m_Md.m_LifeSpan = static_cast<int32_t>(fSpan);
    story.SetCurrent(~0u);
    story.Release(uStory);
    m_Md.m_DamagedShown = 0;

    if (!bSimulating)
    {
        EffectsMan* pEffects = EffectsMan::GetInstance();
        const bool bAttract = IsAttracting();
        const char* pszEffect = ReadText(bAttract ? "AttractEffect" : "RepelEffect");
        if (pEffects && *pszEffect)
            m_Md.m_PolarityEffect = pEffects->CreateParticleEffect(pszEffect);
        float afColour[4] = {0.0f, 0.0f, 0.0f, 255.0f};
        const char* const apszRed[3] = {"RedMagnetRedValue", "RedMagnetGreenValue", "RedMagnetBlueValue"};
        const char* const apszBlue[3] = {"BlueMagnetRedValue", "BlueMagnetGreenValue", "BlueMagnetBlueValue"};
        for (int i = 0; i < 3; ++i)
            GetTweak(bAttract ? apszRed[i] : apszBlue[i], afColour[i]);
        if (BaseMesh* pMesh = GetMesh())
            pMesh->SetColour(afColour);
        const XVector2f p = GetAvatarPosition();
        if (pEffects)
        {
            if (m_Md.m_PolarityEffect != -1)
                pEffects->StartParticleEffectAt(p.x, p.y, m_Md.m_PolarityEffect);
            m_Md.m_DamagedEffect = pEffects->CreateParticleEffect("SentryGunDamagedFX");
            if (GetOwnerGrub() >= 0 && GrubMan::IsScientist(GetOwnerGrub()))
            {
                m_Md.m_GoldenSparkles = pEffects->CreateParticleEffect("GoldenSparklesFX");
                if (m_Md.m_GoldenSparkles != -1)
                {
                    pEffects->StopParticleEffect(m_Md.m_GoldenSparkles, true);
                    pEffects->StartParticleEffectAt(p.x, p.y, m_Md.m_GoldenSparkles);
                    pEffects->AttachParticleEffect(m_Md.m_GoldenSparkles, h, false);
                }
            }
        }
        if (m_pLoopSound)
        {
            m_pLoopSound->SetSoundId(bAttract ? kAttractLoop : kRepelLoop);
            m_pLoopSound->PlayAt(p.x, p.y, 0);
        }
    }

    // The range: a circle owned by the payload that magnetic avatars pass
    // through, leaving interactions.
    AvatarHandle& t = m_Md.m_Trigger;
    // A magnet activated again gives up its old range first, so that it does not leave a second
    // trigger behind.
    if (t.IsValid())
        t.Destroy();
    t.Create(kAS_Circle, -1);
    if (t.IsValid())
    {
        float fRange = 0.0f;
        GetTweak("MaxRange", fRange);
        t.SetAngle(0.0f);
        t.SetMomentOfInertia(-1.0f);
        t.SetRadius(fRange);
        t.SetSensor("MagnetSensor");
        t.ClearCategoryBits(~0u);
        Postmaster::ClassifyAvatar("<Trigger>", t);
        t.SetFlags(kAF_Flag2);
        // The bit set here is that of the category which ApplyMagnetism later lets through, so the
        // two have to agree.
        t.SetCategoryBitsB(1u << kCat_MagneticPayload);
        t.SetPosition(h.GetAvatar().m_vPos);
        t.Enable();
        // A trigger made in a simulated run goes without the flag, as its magnet does, and
        // RemoveFromPlay destroys it within that run.
        if (!bSimulating)
            t.SetFlags(kAvatarFlag_KeptInSimulation);
    }
    QOR_CHECK(t.GetIdent() != kPAI_Invalid, "m_uIdent != kPAI_Invalid");
    EndActivity();
    return hr;
}

void ElectromagnetPayload::UpdateAvatarData()
{
    ProjectilePayload::UpdateAvatarData();
    PlacedPayloadStory::MarkStandable(GetAvatar(), IsLaunchGrace());
}

void ElectromagnetPayload::EndLaunchGrace()
{
    ProjectilePayload::EndLaunchGrace();
    PlacedPayloadStory::ClassifyForWeapons(*this);
}

void ElectromagnetPayload::OnSettled()
{
    ProjectilePayload::OnSettled();
    EndActivity();
    // A trial shot's magnet has done its part once it lies still.
    if (IsSimulating())
        RemoveFromPlay();
}

void ElectromagnetPayload::OnEnterWater()
{
    ProjectilePayload::OnEnterWater();
    RemoveFromPlay();
}

void ElectromagnetPayload::StopEffect(int32_t& rId)
{
    // The id is taken by reference and ends as -1, so a second call for the same effect does
    // nothing. It is dropped even when there is no EffectsMan, and a new effect has to be created
    // before one can be started again.
    if (rId == -1)
        return;
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        pEffects->StopParticleEffect(rId, true);
        pEffects->DestroyParticleEffect(rId);
    }
    rId = -1;
}

void ElectromagnetPayload::RemoveFromPlay()
{
    const bool bSimulating = IsSimulating();
    // Inside a simulated run the effects and the sound are left alone, since a live magnet removed
    // there still needs them once it is put back.
    if (!bSimulating)
    {
        StopEffect(m_Md.m_PolarityEffect);
        StopEffect(m_Md.m_DamagedEffect);
        StopEffect(m_Md.m_GoldenSparkles);
    }
    EndActivity();
    if (!bSimulating && m_pLoopSound)
        m_pLoopSound->Stop(1);
    // A live magnet stepped inside a trial keeps its range: the trial's end
    // puts it back as it was.
    AvatarHandle& t = m_Md.m_Trigger;
    // While simulating, the trigger is destroyed only if the magnet's avatar is invalid or lacks
    // the kept flag, as it does when the magnet was activated within the run.
    if (t.IsValid() && (!bSimulating || !GetAvatar().IsValid() || !GetAvatar().TestFlags(kAvatarFlag_KeptInSimulation)))
        t.Destroy();
    ProjectilePayload::RemoveFromPlay();
}

// The force law ------------------------------------------------------------------

void ElectromagnetPayload::AccumulateForce(const XVector2f& vTarget, XVector2f& rForce)
{
    if (!IsInPlay() || !(m_Md.m_Strength >= kMinStrength))
        return;
    float fRange = 0.0f, fMin = 0.0f, fAtRange = 0.0f, fMax = 0.0f, fTolerance = 0.0f;
    GetTweak("MaxRange", fRange);
    GetTweak("MinAttractRange", fMin);
    GetTweak("ForceAtMaxRange", fAtRange);
    GetTweak("MaxForce", fMax);
    GetTweak("Tolerance", fTolerance);
    const XVector2f vMagnet = GetAvatarPosition();
    // d points from the target to the magnet, so an attracting force is added along it and a
    // repelling one is subtracted. Both add to rForce, which the caller therefore has to set to
    // zero first.
    const XVector2f d{vMagnet.x - vTarget.x, vMagnet.y - vTarget.y};
    const float s = d.x * d.x + d.y * d.y;
    const bool bAttract = IsAttracting();
    const float fLower = bAttract ? fMin * fMin : kMinRepelDistanceSq;
    // Distances are compared squared, so targets out of range cost no root. The lower limit itself
    // still counts as in range, the outer one does not.
    if (s < fLower || s >= fRange * fRange)
        return;
    // Strength x "ForceAtMaxRange" at the edge, growing with the inverse
    // square of the distance, never above "MaxForce".
    float f = m_Md.m_Strength * fAtRange * fRange * fRange / s;
    f = f < fMax ? f : fMax;
    const float fLength = std::sqrt(s);
    const XVector2f u{d.x / fLength, d.y / fLength};
    if (bAttract)
    {
        rForce.x += f * u.x;
        rForce.y += f * u.y;
        return;
    }
    // A target nearly straight above or below a repelling magnet is pushed
    // aside as well, so it does not balance on the magnet. The push uses the
    // capped force: the uncapped one reaches about 1e10 x "ForceAtMaxRange"
    // close in.
    const float dx = vMagnet.x - vTarget.x;
    float fSide = (dx > -fTolerance && dx < fTolerance) || dx == 0.0f ? (fTolerance - dx) * f : 0.0f;
    // The sign makes the side push point away from the magnet: a target with the smaller x is
    // pushed towards smaller x. One exactly in line is pushed towards larger x.
    if (vTarget.x < vMagnet.x)
        fSide = -fSide;
    rForce.x += -f * u.x + fSide;
    rForce.y += -f * u.y;
}

void ElectromagnetPayload::ApplyMagnetism()
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("MagnetSensorMask");
    AvatarHandle& t = m_Md.m_Trigger;
    PhysicsInteraction r;
    while (t.IsValid() && t.PopInteraction(r))
    {
        if (!r.m_A.IsValid() || !r.m_B.IsValid())
            continue;
        if (!QOR_CHECK(r.m_B.GetIdent() != t.GetIdent(), "pEv->GetSecondAvatar() != m_Ld.m_TriggerAvatar"))
            continue;
        if (t.GetCategoryAs(r.m_B.GetIdent(), s_uMask) != kCat_MagneticPayload)
            continue;
        XVector2f vForce{0.0f, 0.0f};
        AccumulateForce(r.m_B.GetAvatar().m_vPos, vForce);
        // fMagnetic scales the force for the avatar that is hit. An ident beyond the record table
        // counts as 0, so nothing is read out of bounds and the avatar gets no push.
        const float fFactor =
            r.m_B.GetIdent() < AVATARS_MAX ? g_aPayloadContactRecords[r.m_B.GetIdent()].fMagnetic : 0.0f;
        r.m_B.GetAvatar().AddImpulse({vForce.x * fFactor, vForce.y * fFactor});
        // The turn log hears once a turn that the magnet moved something,
        // so that a scripted run shows its pull; trials of the computer
        // player move nothing for real.
        if (fFactor > 0.0f && (vForce.x != 0.0f || vForce.y != 0.0f))
            NoteOncePerTurn(m_uForceNotedTurn, m_Md.m_Attract ? "MagnetForce attract" : "MagnetForce repel");
    }
}

// The update ----------------------------------------------------------------------

int32_t ElectromagnetPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    if (!IsInPlay())
        return 33;
    const bool bSimulating = IsSimulating();
    AvatarHandle& h = GetAvatar();
    const XVector2f p = GetAvatarPosition();
    AvatarHandle& t = m_Md.m_Trigger;
    if (t.IsValid())
    {
        // The trigger is an avatar of its own, so its position is set from the magnet's at each
        // update, and the broadphase is told so that overlaps are found at the new place.
        t.SetPosition(p);
        if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
            pPhysics->UpdateBroadphase(t.GetIdent());
    }
    if (!bSimulating)
    {
        if (m_pSparkMesh)
        {
            m_pSparkMesh->SetPosition(p.x, p.y, 0.0f);
            if (m_pSparkMesh->GetView())
                m_pSparkMesh->UpdateInstancePosition();
        }
        if (m_Md.m_PolarityEffect != -1)
            if (EffectsMan* pEffects = EffectsMan::GetInstance())
                pEffects->SetParticleEffectPosition2D(p.x, p.y, m_Md.m_PolarityEffect);
    }
    // The force acts before damage and age are looked at, so a magnet still pulls or pushes in the
    // very update in which it is destroyed or runs out.
    ApplyMagnetism();
    ApplyPendingDamage();
    if (GetHealth() <= 0)
    {
        Explode();
        RemoveFromPlay();
        return 33;
    }
    if (GetHealth() < kDamagedHealth && !m_Md.m_DamagedShown)
    {
        m_Md.m_DamagedShown = 1;
        if (!bSimulating && m_Md.m_DamagedEffect != -1)
            if (EffectsMan* pEffects = EffectsMan::GetInstance())
            {
                pEffects->StartParticleEffectAt(p.x, p.y, m_Md.m_DamagedEffect);
                pEffects->AttachParticleEffect(m_Md.m_DamagedEffect, h, false);
            }
    }
    // A simulated run ends here, so it does not age the magnet or register any activity for it.
    if (bSimulating)
        return 33;
    // The life span runs out: the magnet stays as an inert, damageable
    // object until lightning recharges it.
    if (m_Md.m_Strength != 0.0f &&
        m_Md.m_ActivationTurn + static_cast<uint32_t>(m_Md.m_LifeSpan) < RoundTurnCount())
    {
        // A magnet activated in turn 5 with a life span of 3 still works in turn 8 and stops in
        // turn 9. Strength 0 also keeps this block from running again. The effect is stopped but
        // not passed to StopEffect, so its id survives for StartPolarity.
        m_Md.m_Strength = 0.0f;
        if (m_Md.m_PolarityEffect != -1)
            if (EffectsMan* pEffects = EffectsMan::GetInstance())
                pEffects->StopParticleEffect(m_Md.m_PolarityEffect, false);
        if (m_pLoopSound)
            m_pLoopSound->Stop(1);
    }
    if (h.IsValid() && h.GetAvatar().m_vVel.Length() > kMovingSpeed)
        RegisterActivity(static_cast<int32_t>(GameOptions::GetInterest("Payload")));
    else
        EndActivity();
    return 33;
}

void ElectromagnetPayload::StartPolarity()
{
    // Serves the recharge: it starts the effect and the sound again that the end of the life span
    // stopped, in the polarity chosen at activation.
    const XVector2f p = GetAvatarPosition();
    if (m_Md.m_PolarityEffect != -1)
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            pEffects->StartParticleEffectAt(p.x, p.y, m_Md.m_PolarityEffect);
    if (!IsSimulating() && m_pLoopSound)
        m_pLoopSound->PlayAt(p.x, p.y, 0);
}

// Stories -------------------------------------------------------------------------

bool ElectromagnetPayload::ApplyStory(StoryId Story)
{
    StoryHooks& story = GetStoryHooks();
    story.SetCurrent(Story);
    if (story.HasWord("Lightning"))
    {
        // The recharge comes before the damage keys, so damage in the same story is taken from
        // full health. With a maximum of 50, lightning and 20 points of damage leave 30 once the
        // pending damage is applied.
        m_Md.m_Strength = 1.0f;
        m_Md.m_DamagedShown = 0;
        SetHealth(GetMaxHealth());
        StopEffect(m_Md.m_DamagedEffect);
        m_Md.m_ActivationTurn = RoundTurnCount();
        StartPolarity();
        float fRange = 0.0f;
        GetTweak("MaxRange", fRange);
        if (!IsSimulating() && m_pSparkMesh)
            m_pSparkMesh->Unload();
    }
    for (const char* pszKey : {"Damage-Fire", "Damage-Fall", "Damage-Health"})
    {
        float f = 0.0f;
        // Damage is only queued here. LogicalUpdate takes it off and decides about the explosion,
        // so this loop does not remove the magnet while the story is still being read.
        if (story.GetNumber(pszKey, f) && StoryInt(f) != 0)
            AddPendingDamage(StoryInt(f), false);
    }
    PlacedPayloadStory::ApplyShockPushAndBuff(*this);
    // The story is deselected but not released, since it came from the caller; Activate releases
    // the one it made itself.
    story.SetCurrent(~0u);
    return true;
}

// Snapshots -------------------------------------------------------------------------

uint32_t ElectromagnetPayload::SaveData(uint8_t* pDest)
{
    // The magnet's block comes first and the base's data after it, the reverse of the order in
    // CratePayload. LoadData has to keep to the same order.
    std::memcpy(pDest, static_cast<const void*>(&m_Md), kMagnetDataSize);
    // The padding bytes are zero in the image.
    std::memset(pDest + offsetof(MagnetData, m_Pad0), 0, sizeof(m_Md.m_Pad0));
    // The last 2 of the 4 bytes kept for the trigger handle are padding too. Clearing unused bytes
    // keeps stray memory out of the image, so equal field values give equal bytes in this block.
    std::memset(pDest + offsetof(MagnetData, m_Trigger) + 2, 0, 2);
    std::memset(pDest + offsetof(MagnetData, m_Pad1), 0, sizeof(m_Md.m_Pad1));
    ProjectilePayload::SaveData(pDest + kMagnetDataSize);
    return kSnapshotSize;
}

uint32_t ElectromagnetPayload::LoadData(const uint8_t* pSource)
{
    // The trigger's avatar comes back with the physics; the handle is taken
    // as saved.
    std::memcpy(static_cast<void*>(&m_Md), pSource, kMagnetDataSize);
    ProjectilePayload::LoadData(pSource + kMagnetDataSize);
    return kSnapshotSize;
}

void ElectromagnetPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    Property::Register(&m_Md, reinterpret_cast<const uint8_t*>(&m_Md) + sizeof(m_Md));
}
