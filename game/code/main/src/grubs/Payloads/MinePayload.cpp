/*
 * Runs the land mine as a state machine stepped by LogicalUpdate, with a second avatar as its
 * trigger circle. Activate creates the circle disabled and enters Arming or, for a randomly placed
 * mine, Waiting; both lead through Arm, which enables the circle, to Armed, where a grub's
 * interaction starts the countdown of Triggered. The countdown ends in a blast and removal, or in
 * Inert for a dud. m_AlarmTime serves twice, first as the end of arming and then as the end of the
 * countdown. CompleteRandomDrop has to run before Activate, which reads the flag it sets.
 */
#include "grubs/Payloads/MinePayload.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_MinePayload = GetPayloadClassId(kPayload_Mine);

// Faster than this the mine holds the camera's interest.
constexpr float kMovingSpeed = 0.3f;
constexpr float kRestThreshold = 0.003f;
constexpr float kSparkScale = 1.5f;
// An explosion's push is scaled to the mine's step.
constexpr float kPushFactor = 0.165f;
// The placement mode of a grub that teleports in.
constexpr uint32_t kPlacement_TeleportIn = 2;
// The four alliances' grub categories of the trigger sensor.
constexpr uint32_t kAllianceCategories = 0xF;

using namespace PayloadCommon;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(MinePayload, ProjectilePayload, XEntityClass, &CLSID_MinePayload, &g_GameUnit)

// alarmTime starts defined: the computer player's simulation may force a
// mine that never armed into its countdown, which then reads it.
MinePayload::MinePayload()
{
    m_Md.m_AlarmTime = 0;
    m_Md.m_NextBeepTime = 0;
    m_Md.m_Reserved = 0;
    m_Md.m_WaitEndTime = 0;
    m_Md.m_MineFlags = 0;
    std::memset(m_Md.m_Pad, 0, sizeof(m_Md.m_Pad));
    m_Md.m_MineState = kState_Inert;
    m_Md.m_FuseTime = 0xFFFFFFFFu;
}

// The mesh and sounds go first, then the trigger (destroying its avatar
// while the handle still owns one), then the base.
MinePayload::~MinePayload()
{
    m_pSparkMesh = nullptr;
    m_pArmSound = nullptr;
    m_pBeepSound = nullptr;
}

void MinePayload::Initialise()
{
    ProjectilePayload::Initialise();
    m_Md.m_MineFlags = 0;
    m_pBeepSound = BaseSound::CreateChild(this, "Fendle/Weapons/MineBeep");
    m_pArmSound = BaseSound::CreateChild(this, "Fendle/Weapons/MineArm");
    for (BaseSound* p : {m_pBeepSound.Get(), m_pArmSound.Get()})
        if (p)
            p->SetTarget(GetHandle());
    // The mesh stays empty here: Activate gives it a resource name and an EMP story creates its
    // instance.
    m_pSparkMesh = QorNewTask<BaseMesh>();
    if (m_pSparkMesh)
    {
        m_pSparkMesh->Initialise();
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->AddChild(this, m_pSparkMesh.Get());
    }
    m_Md.m_FuseTime = 0xFFFFFFFFu;
    m_Md.m_MineState = kState_Inert;
}

// Update ----------------------------------------------------------------------

int32_t MinePayload::LogicalUpdate(uint32_t uTime)
{
    // The base goes first and may end the mine's time in play, so IsInPlay is asked only
    // afterwards.
    ProjectilePayload::LogicalUpdate(uTime);
    if (IsInPlay())
    {
        UpdateState(uTime);
        // A launch grace the drop switched on never ends: the mine lies
        // where grubs walk.
        m_Ld.m_GraceSteps = 0;
    }
    return 33;
}

void MinePayload::UpdateState(uint32_t uNow)
{
    AvatarHandle& h = GetAvatar();
    AvatarHandle& t = m_Md.m_Trigger;
    if (!h.IsValid())
        return;
    const XVector2f p = h.GetAvatar().m_vPos;
    // The circle is an avatar of its own and does not follow the mine by itself, so it is moved
    // here before the state looks at its interactions.
    if (t.IsValid())
        t.SetPosition(p);
    if (!IsSimulating() && m_pSparkMesh)
    {
        m_pSparkMesh->SetPosition(p.x, p.y, 0.0f);
        if (m_pSparkMesh->GetView())
            m_pSparkMesh->UpdateInstancePosition();
    }
    // A moving mine registers its interest in every state. One at rest gives it up, except in
    // Triggered, where the activity registered by UpdateArmed has to last through the countdown.
    if (h.GetAvatar().m_vVel.Length() > kMovingSpeed)
        RegisterActivity(static_cast<int32_t>(GameOptions::GetInterest("MineMovement")));
    else if (m_Md.m_MineState != kState_Triggered)
        EndActivity();
    switch (m_Md.m_MineState)
    {
    case kState_Arming:
        UpdateArming(uNow);
        break;
    case kState_Armed:
        UpdateArmed(uNow);
        // When no grub was found, m_AlarmTime still holds the end of arming, or 0 after Waiting,
        // so the next step's UpdateTriggered finds the countdown over.
        if (IsSimulating())
            m_Md.m_MineState = kState_Triggered;
        break;
    case kState_Triggered:
        UpdateTriggered(uNow);
        break;
    case kState_Waiting:
        // A mine activated at 10000 waits until 14000 and arms in the first step after that.
        // Activate widened the circle, so the plain radius is put back before Arm enables it.
        if (uNow > m_Md.m_WaitEndTime)
        {
            float fRadius = 0.0f;
            GetTweak("TriggerRadius", fRadius);
            if (t.IsValid())
                t.SetRadius(fRadius);
            Arm();
        }
        break;
    default:
        break;
    }
}

void MinePayload::StartArming(uint32_t uNow)
{
    float t = 0.0f;
    if (!IsSimulating())
        GetTweak("ArmingTime", t);
    // The tweak is in seconds and the clock in milliseconds: 1.5 adds 1500. In a simulation t
    // stays 0, and the next UpdateArming arms the mine.
    m_Md.m_AlarmTime = uNow + static_cast<uint32_t>(t * 1000.0f);
    if (!IsSimulating())
        StopMineSound(m_pArmSound.Get());
    m_Md.m_MineState = kState_Arming;
}

void MinePayload::UpdateArming(uint32_t uNow)
{
    if (uNow >= m_Md.m_AlarmTime)
        Arm();
}

// Shared end of Arming and Waiting. The circle has been disabled since Activate, so a grub
// standing by the mine before this point does not set it off.
void MinePayload::Arm()
{
    if (m_Md.m_Trigger.IsValid())
        m_Md.m_Trigger.Enable();
    m_Md.m_MineState = kState_Armed;
    EndActivity();
}

void MinePayload::UpdateArmed(uint32_t uNow)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("TriggerSensorMask");
    AvatarHandle& t = m_Md.m_Trigger;
    PhysicsInteraction r;
    // The queue is emptied even after a grub has triggered the mine. The state test below skips
    // the remaining interactions, so a second grub in the same step cannot restart the alarm or
    // the beep.
    while (t.IsValid() && t.PopInteraction(r))
    {
        if (!r.m_A.IsValid() || !r.m_B.IsValid() || m_Md.m_MineState != kState_Armed)
            continue;
        // Grubs of every alliance, the owner's included.
        if (t.GetCategoryAs(r.m_B.GetIdent(), s_uMask) > 3)
            continue;
        // A fuse of 0 makes the alarm time equal uNow, which the next step has already reached.
        // The stored fuse itself is overwritten, and it is part of the saved block.
        if (IsSimulating())
            m_Md.m_FuseTime = 0;
        // Triggered at 20000 with a fuse of 3000, the mine has its alarm at 23000 and its next
        // beep falls due at 20400.
        m_Md.m_AlarmTime = uNow + m_Md.m_FuseTime;
        RegisterActivity(static_cast<int32_t>(GameOptions::GetInterest("Payload")));
        PlayAnim(ReadText("MineFlashAnim"), true);
        m_Md.m_NextBeepTime = uNow + kBeepInterval;
        if (!IsSimulating() && m_pBeepSound)
            m_pBeepSound->Play(0);
        m_Md.m_MineState = kState_Triggered;
    }
}

// Runs each step of the countdown: sounds first, outside a simulation, then the test for its end.
// Once the alarm time is reached the mine either blows and leaves play or turns inert where it
// lies.
void MinePayload::UpdateTriggered(uint32_t uNow)
{
    if (!IsSimulating())
    {
        // With the alarm at 23000 the difference falls to 500 at 22500, and the last phase begins.
        // The subtraction is unsigned: at 23010 it wraps to 4294967286 and the test fails, so the
        // sound does not start after the alarm. IsPlaying keeps it from being restarted in each
        // step.
        if (m_pArmSound && !m_pArmSound->IsPlaying() && m_Md.m_AlarmTime - uNow <= kLastPhase)
        {
            const char* pszFlash = ReadText("MineFlashAnim");
            if (BaseMesh* pMesh = GetMesh(); pMesh && *pszFlash)
            {
                const int32_t nClip = pMesh->FindAnim(pszFlash);
                // Clip 0 is a valid result, so only a negative index counts as not found.
                if (nClip >= 0)
                {
                    pMesh->PauseAnim(nClip);
                    pMesh->SetAnimSpeed(nClip, 1.0f);
                }
            }
            const XVector2f p = GetAvatarPosition();
            m_pArmSound->PlayAt(p.x, p.y, 0);
        }
        if (uNow > m_Md.m_NextBeepTime)
        {
            if (m_pBeepSound)
                m_pBeepSound->Play(0);
            // The next beep is counted from this step and not from the time it was due. With steps
            // 33 ms apart a beep at 0 is followed by one at 429, the first step past 400, so the
            // real interval is a little over kBeepInterval.
            m_Md.m_NextBeepTime = uNow + kBeepInterval;
        }
    }
    if (uNow < m_Md.m_AlarmTime)
        return;
    if (!IsSimulating())
    {
        StopMineSound(m_pBeepSound.Get());
        StopMineSound(m_pArmSound.Get());
    }
    // Asked only when the countdown ends, so the turn number at that moment decides. The result is
    // kept in the flags, and the mine counts as a dud from then on.
    if (IsForcedDud())
        m_Md.m_MineFlags |= kMineFlag_Dud;
    if (!IsDud())
    {
        Explode();
        RemoveFromPlay();
        return;
    }
    // UpdateState has no case for Inert, so the mine stays in play but its circle is no longer
    // read. The activity registered when it was triggered has to be ended here, as no removal
    // follows.
    m_Md.m_MineState = kState_Inert;
    EndActivity();
    if (!IsSimulating())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            const XVector2f p = GetAvatarPosition();
            const char* pszSmoke = ReadText("DudSmokeEffect");
            if (*pszSmoke)
                pEffects->PlayTransientEffect(pszSmoke, p.x, p.y, 0.0f);
        }
}

bool MinePayload::IsForcedDud()
{
    BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    // Without turn statistics the turn counts as the first one, and the grubs' placements decide.
    if (pStats && pStats->GetTurnNumber() != 0)
        return false;
    GrubMan* pGrubMan = GrubMan::GetInstance();
    if (!QOR_CHECK(pGrubMan != nullptr, "pGrubMan != 0"))
        return true;
    for (uint32_t i = 0; i < pGrubMan->GetNumGrubs(); ++i)
    {
        const Grub* pGrub = pGrubMan->GetGrubByIndex(static_cast<int32_t>(i));
        if (!pGrub)
            continue;
        const int32_t nTeam = pGrub->GetTeamIndex(), nUnit = pGrub->GetUnitIndex();
        // Grubs without a team or unit index, or with a unit beyond the team's count, are passed
        // over before their numbers are used to look up a placement.
        if (nTeam < 0 || nUnit < 0 ||
            !QOR_CHECK(uint32_t(nUnit) < MatchSpec::GetActiveRoundTeamNumGrubs(uint32_t(nTeam)), "Index < m_Count"))
            continue;
        if (MatchSpec::GetActiveRoundGrubPlacement(uint32_t(nTeam), uint32_t(nUnit)) == kPlacement_TeleportIn)
            return false;
    }
    return true;
}

void MinePayload::StopMineSound(BaseSound* pSound)
{
    if (pSound)
        pSound->Stop(1);
}

// Snapshots --------------------------------------------------------------------

uint32_t MinePayload::SaveData(uint8_t* pDest)
{
    // The copy takes the padding along with whatever it holds. Clearing it afterwards makes equal
    // states give equal bytes.
    std::memcpy(pDest, static_cast<const void*>(&m_Md), kMineDataSize);
    // The handle's padding and the flag byte's are zero in the image.
    std::memset(pDest + 2, 0, 2);
    std::memset(pDest + offsetof(MineData, m_Pad), 0, sizeof(m_Md.m_Pad));
    ProjectilePayload::SaveData(pDest + kMineDataSize);
    return kSnapshotSize;
}

uint32_t MinePayload::LoadData(const uint8_t* pSource)
{
    // The trigger's avatar comes back with the physics; the handle is
    // taken as saved, not through its owning copy.
    std::memcpy(static_cast<void*>(&m_Md), pSource, kMineDataSize);
    // The base's block starts right behind the mine's 36 bytes, as SaveData wrote it.
    ProjectilePayload::LoadData(pSource + kMineDataSize);
    return kSnapshotSize;
}

void MinePayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    Property::Register(&m_Md, reinterpret_cast<const uint8_t*>(&m_Md) + sizeof(m_Md));
}

// Stories ----------------------------------------------------------------------

bool MinePayload::ApplyStory(StoryId Story)
{
    StoryHooks& story = GetStoryHooks();
    // The lookups below read the current story, which is set back to ~0u before returning. The
    // blocks are independent of one another, so one story can knock the mine out, hurt it and push
    // it.
    story.SetCurrent(Story);
    const bool bSimulating = IsSimulating();
    const uint32_t uState = m_Md.m_MineState;
    // Waiting and Inert mines are not affected by the word.
    if (story.HasWord("EMP") && (uState == kState_Arming || uState == kState_Armed || uState == kState_Triggered))
    {
        if (!bSimulating)
        {
            if (BaseMesh* pMesh = GetMesh(); pMesh && pMesh->GetView())
                pMesh->StopAllAnims();
            if (m_pSparkMesh)
            {
                m_pSparkMesh->CreateInstance("Main:Grubs,ForegroundShadow:Shadow");
                const XVector2f p = GetAvatarPosition();
                m_pSparkMesh->SetPosition(p.x, p.y, 0.0f);
                m_pSparkMesh->SetScale(kSparkScale, kSparkScale, kSparkScale);
                m_pSparkMesh->SetPose(0, 0.0f, 1.0f);
            }
        }
        m_Md.m_MineState = kState_Disabled;
    }
    // The state is read afresh here, so a story carrying both words disables the mine and rearms
    // it in the same call. It returns as Armed whatever state it was hit in; an interrupted
    // countdown is not resumed.
    if (story.HasWord("Lightning") && m_Md.m_MineState == kState_Disabled)
    {
        if (m_pSparkMesh)
            m_pSparkMesh->Unload();
        m_Md.m_MineState = kState_Armed;
    }
    float d = 0.0f, fLimit = 0.0f;
    if (story.GetNumber("Shock-Damage", d) && d != 0.0f)
    {
        if (story.GetNumber("Shock-Limit", fLimit) && fLimit != 0.0f)
        {
            const float p = static_cast<float>(GetPendingDamage(true));
            // The limit caps the pending total of this kind of damage: with 30 pending, a limit of
            // 50 and a shock of 40, only 20 is added. If 60 is already pending the remainder is
            // negative and 0 is added.
            if (p + d > fLimit)
            {
                const float r = fLimit - p;
                AddPendingDamage(StoryInt(r > 0.0f ? r : 0.0f), true);
            }
            else
                AddPendingDamage(StoryInt(d), true);
        }
        else
            AddPendingDamage(StoryInt(d), false);
    }
    float px = 0.0f, py = 0.0f;
    AvatarHandle& h = GetAvatar();
    if (story.GetNumber("Push-Delta-x", px) && story.GetNumber("Push-Delta-y", py))
    {
        float fArtificial = 0.0f, fPushLimit = 0.0f;
        if (story.GetNumber("ArtificialExplosionPush", fArtificial) && fArtificial > 0.0f)
        {
            // A push of (5, 0) with a lift of 1 has the unit direction (1, 0), which becomes (1,
            // 1). Brought back to length 5 it gives about (3.54, 3.54). A zero push has no
            // direction and is left alone, which also avoids the division by zero.
            const float fLength = std::sqrt(px * px + py * py);
            if (fLength > 0.0f)
            {
                // A push with a lift added, the blast's strength kept.
                float ux = px / fLength, uy = py / fLength + fArtificial;
                const float fUnit = std::sqrt(ux * ux + uy * uy);
                px = ux / fUnit * fLength;
                py = uy / fUnit * fLength;
            }
        }
        // The limit is compared with the speed before the push: a mine already faster takes none,
        // while a slower one takes all of it and may end up above the limit.
        if (story.GetNumber("Push-Limit", fPushLimit) && h.IsValid() && h.GetAvatar().m_vVel.Length() > fPushLimit)
        {
            px = 0.0f;
            py = 0.0f;
        }
        if (h.IsValid())
            h.GetAvatar().AddImpulse(
                {static_cast<float>(double(px) * double(kPushFactor)), static_cast<float>(double(py) * double(kPushFactor))});
    }
    float fBuff = 0.0f;
    if (story.GetNumber("Health-Buff", fBuff))
    {
        // Summed in 64 bits so that a large buff cannot overflow. Health 90 with a buff of 25 and
        // a maximum of 100 gives 100; a maximum of -1 means no cap, and only the clamp to the
        // int32_t range remains.
        int64_t n = int64_t(GetHealth()) + StoryInt(fBuff);
        if (GetMaxHealth() != -1 && n > GetMaxHealth())
            n = GetMaxHealth();
        n = n > 2147483647 ? 2147483647 : (n < -2147483647 ? -2147483647 : n);
        SetHealth(static_cast<int32_t>(n));
    }
    story.SetCurrent(~0u);
    return true;
}

// Payload operations -----------------------------------------------------------

void MinePayload::UpdateAvatarData()
{
    ProjectilePayload::UpdateAvatarData();
    AvatarHandle& h = GetAvatar();
    // The ident indexes the global contact records, so it must be below AVATARS_MAX. The flags are
    // added to those already in the record.
    if (h.IsValid() && h.GetIdent() < AVATARS_MAX)
        g_aPayloadContactRecords[h.GetIdent()].uFlags |= kPCF_Directional | kPCF_GrubsStand;
}

HRESULT MinePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    SetVerticalBounce(true);
    AvatarHandle& h = GetAvatar();
    h.SetRestThreshold(kRestThreshold);
    h.SetElasticity(0.0f);
    const uint32_t uNow = GameTime();
    // Only the random placement mark survives from before. The dud mark comes from this drop
    // alone, so one left by an earlier use of the mine is lost.
    m_Md.m_MineFlags = uint8_t((m_Md.m_MineFlags & kMineFlag_RandomlyPlaced) | (rDrop.m_Dud ? kMineFlag_Dud : 0));
    // A drop's own fuse is taken as it stands, in milliseconds, and -1 asks for the tweak. That
    // one is in seconds and loses its fraction: 3.7 becomes 3000.
    if (rDrop.m_FuseTime != -1)
        m_Md.m_FuseTime = static_cast<uint32_t>(rDrop.m_FuseTime);
    else
    {
        float fFuse = 0.0f;
        GetTweak("FuseTime", fFuse);
        m_Md.m_FuseTime = static_cast<uint32_t>(std::trunc(fFuse)) * 1000u;
    }

    AvatarHandle& t = m_Md.m_Trigger;
    // A circle left from an earlier activation is destroyed before the handle takes a new one.
    if (t.IsValid())
        t.Destroy();
    t.Create(kAS_Circle, -1);
    if (t.IsValid())
    {
        float fRadius = 0.0f;
        GetTweak("TriggerRadius", fRadius);
        t.SetAngle(0.0f);
        t.SetMass(1.0f);
        t.SetMomentOfInertia(-1.0f);
        t.SetElasticity(0.0f);
        t.SetFriction(0.0f);
        t.SetRadius(fRadius);
        t.SetSensor("TriggerSensor");
        // All categories are cleared before ClassifyAvatar; the other way round this would wipe
        // what the classification had set.
        t.ClearCategoryBits(~0u);
        Postmaster::ClassifyAvatar("<Trigger>", t);
        // Grubs pass through the circle and only leave interactions.
        t.SetCategoryBitsB(kAllianceCategories);
        // Stays off until Arm, through both Arming and Waiting.
        t.Disable();
        t.SetFlags(kAF_Flag2);
        t.SetPosition(h.GetAvatar().m_vPos);
    }
    QOR_CHECK(t.GetIdent() != kPAI_Invalid, "m_uIdent != kPAI_Invalid");

    if (!IsSimulating() && m_pSparkMesh)
        m_pSparkMesh->SetResourceName(ReadText("EMPSparkMesh"));
    if (m_Md.m_MineFlags & kMineFlag_RandomlyPlaced)
    {
        float fRadius = 0.0f;
        GetTweak("TriggerRadius", fRadius);
        // A TriggerRadius of 40 gives a circle of 56 for the wait.
        if (t.IsValid())
            t.SetRadius(fRadius * kWaitRadiusFactor);
        m_Md.m_MineState = kState_Waiting;
        m_Md.m_WaitEndTime = uNow + kWaitTime;
        m_Md.m_AlarmTime = 0;
        h.SetMomentOfInertia(-1.0f);
    }
    else
        StartArming(uNow);
    PlayAnim("Off", true);
    return hr;
}

void MinePayload::RemoveFromPlay()
{
    AvatarHandle& t = m_Md.m_Trigger;
    // The circle belongs to this class, so it is given up here and not left to the base's removal.
    if (t.IsValid())
        t.Destroy();
    if (!IsSimulating())
        StopMineSound(m_pArmSound.Get());
    // Activate keeps this mark, so a mine reused for an ordinary drop would otherwise start in
    // Waiting instead of Arming.
    m_Md.m_MineFlags &= uint8_t(~kMineFlag_RandomlyPlaced);
    // The projectile's removal stops the trail and leaves a blast started
    // in this step to play out.
    ProjectilePayload::RemoveFromPlay();
}

HRESULT MinePayload::CompleteRandomDrop(PayloadDrop& rDrop)
{
    rDrop.m_Dud = 0;
    if (MatchSpec::GetCurrentRoundDudMines())
    {
        uint32_t uChance = 0;
        const Script::Datum* pOptions = GameOptions::GetRoot();
        QOR_CHECK(pOptions && XSUCCEEDED(Script::ToNumber(pOptions, "DudMineChance", &uChance)), "XSUCCEEDED(Result)");
        // The remainder runs from 0 to 99: a chance of 25 is met by 0 to 24, a chance of 0 by none
        // and one of 100 by all. The number is drawn only in rounds with dud mines, so that option
        // shifts the later results of the shared logic generator.
        if (QorLogicRand() % 100u < uChance)
            rDrop.m_Dud = 1;
    }
    m_Md.m_MineFlags |= kMineFlag_RandomlyPlaced;
    return S_OK;
}

// Ends the flight set up by Activate, which had turned the vertical bounce on and the elasticity
// to 0. From here the mine has its own restitution for later knocks.
void MinePayload::OnSettled()
{
    ProjectilePayload::OnSettled();
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        float fRestitution = h.GetAvatar().m_fElasticity;
        GetTweak("Restitution", fRestitution);
        h.SetElasticity(fRestitution);
    }
    SetVerticalBounce(false);
    EndActivity();
    // Without this the time-out would reach OnHardTimeOut and blow a mine that is lying at rest.
    CancelHardTimeOut();
}

void MinePayload::Hook()
{
    if (IsSimulating() || !m_pBeepSound)
        return;
    const XVector2f p = GetAvatarPosition();
    m_pBeepSound->PlayAt(p.x, p.y, 0);
}

void MinePayload::OnHardTimeOut()
{
    Explode();
    RemoveFromPlay();
}

void MinePayload::OnEnterWater()
{
    ProjectilePayload::OnEnterWater();
    m_Md.m_MineState = kState_Inert;
    RemoveFromPlay();
}
