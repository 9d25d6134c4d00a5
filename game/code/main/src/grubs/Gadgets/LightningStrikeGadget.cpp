/*
 * Calls one lightning bolt down on a point the player picks. Process drives a chain of states:
 * ready, targeting, bolt on its way, a pause after the strike, a wind-down, finishing, done.
 * NextState makes each forward step and fires the bolt on leaving targeting, while m_Timer, set at
 * each step, holds the next one back. The strike point is fixed at firing, and the sensor is
 * enabled there, but its contacts are only read when the bolt lands. LogicalUpdate starts the fire
 * effect separately, from a flag that firing leaves behind.
 */
#include "grubs/Gadgets/LightningStrikeGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MeleeGadget.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/InteractionBots.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(LightningStrikeGadget, BaseGadget, XEntityClass, &CLSID_LightningStrikeGadget, &g_GameUnit)

namespace
{
constexpr const char* kSensorName = "StrikeSensor";
constexpr const char* kStrikeSoundPath = "Fendle/Utilities/LightningStrike";
// Every category the sensor reports.
constexpr uint32_t kReportBits = 0x0F;
// How far above the world's top the bolt starts.
constexpr float kBoltStartAbove = 100.0f;
// The rectangle a human team's target must find clear: half width, height.
constexpr float kClearHalfSize = 2.0f;
constexpr int32_t kStrikeActivityValue = 5;

void ClearMovement(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

// The entity of a live avatar; null for a stale handle or one without.
PhysicalEntity* EntityOf(const StrikeAvatar& a)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    // The range is checked before the index is used to look up the key.
    if (!pMan || a.m_Index >= AVATARS_MAX)
        return nullptr;
    const uint32_t uKey = pMan->GetKey(a.m_Index);
    // A differing key means that the index now belongs to another avatar. A key of 0 skips this
    // test and accepts whichever avatar holds the index now.
    if (a.m_Key != 0 && a.m_Key != uKey)
        return nullptr;
    const AvatarHandle h(a.m_Index, uKey);
    return h.IsValid() ? h.GetEntity() : nullptr;
}

// Returns null if the task can't be created, so users of the effect test the pointer first. The
// effect is initialised and made a child of the gadget before its data is loaded.
QorPtr<BaseParticleEffect> MakeChildEffect(TaskObject* pParent, const char* pszName)
{
    QorPtr<BaseParticleEffect> p(QorNewTask<BaseParticleEffect>());
    if (!p)
        return p;
    p->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(pParent, p.Get());
    p->Load(pszName);
    return p;
}

// The team of the grub that owns the avatar (-1 when unknown).
int32_t TeamOfAvatar(const StrikeAvatar& a)
{
    const int32_t Grub = GetStrikeHooks().GetGrubOfAvatar(a.m_Index);
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && Grub >= 0 ? pTeams->GetGrubTeam(Grub) : -1;
}
} // namespace

LightningStrikeGadget::LightningStrikeGadget() = default;

LightningStrikeGadget::~LightningStrikeGadget() { StrikeWorld::Destroy(m_Ls.m_Sensor); }

void LightningStrikeGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Ls.m_State = kState_Ready;
    m_Ls.m_ActivityHandle = -1;
    // The sensor starts with a radius of 0; Equip gives it the real radius and classification from
    // the gadget's data.
    if (!StrikeWorld::IsValid(m_Ls.m_Sensor) && StrikeWorld::HasPhysics())
        m_Ls.m_Sensor = StrikeWorld::CreateSensor(kSensorName, "", 0.0f, kReportBits);
    m_Ls.m_StartFire = 0;
    m_pExplosionFX = MakeChildEffect(this, "LightningBoltExplosionFX");
    m_pFireFX = MakeChildEffect(this, "LightningBoltFireFX");
    m_pStrikeSound = BaseSound::CreateChild(this, kStrikeSoundPath);
}

void LightningStrikeGadget::Shutdown()
{
    StrikeWorld::Destroy(m_Ls.m_Sensor);
    m_pExplosionFX = nullptr;
    m_pFireFX = nullptr;
    m_pStrikeSound = nullptr;
    BaseGadget::Shutdown();
}

// This class's block comes first and the base gadget's follows, the order LoadData relies on.
// Padding is cleared so that equal states save as equal bytes.
uint32_t LightningStrikeGadget::SaveData(uint8_t* pDest)
{
    m_Ls.m_Sensor.m_Pad = 0;
    m_Ls.m_Pad[0] = m_Ls.m_Pad[1] = 0;
    std::memcpy(pDest, &m_Ls, kOwnDataSize);
    return kOwnDataSize + BaseGadget::SaveData(pDest + kOwnDataSize);
}

uint32_t LightningStrikeGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ls), pSource, kOwnDataSize);
    return kOwnDataSize + BaseGadget::LoadData(pSource + kOwnDataSize);
}

void LightningStrikeGadget::Equip()
{
    BaseGadget::Equip();
    // A gadget made before the physics gets its sensor here.
    if (!StrikeWorld::IsValid(m_Ls.m_Sensor) && StrikeWorld::HasPhysics())
        m_Ls.m_Sensor = StrikeWorld::CreateSensor(kSensorName, "", 0.0f, kReportBits);
    // Applied on each Equip, not just when the sensor is made, so a sensor created in Initialise
    // is set up here too.
    StrikeWorld::Classify(m_Ls.m_Sensor, ReadText("StaticAspects"));
    StrikeWorld::SetRadius(m_Ls.m_Sensor, ReadFloat("StrikeRadius"));
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void LightningStrikeGadget::EndActivity()
{
    EndBusyActivity(m_Ls.m_ActivityHandle);
}

void LightningStrikeGadget::Unequip()
{
    BaseGadget::Unequip();
    EndActivity();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    // The sensor is only disabled, not destroyed, and serves again at the next Equip. Going back
    // to ready lets targeting start afresh.
    StrikeWorld::Disable(m_Ls.m_Sensor);
    m_Ls.m_State = kState_Ready;
}

void LightningStrikeGadget::OnTurnEnd()
{
    // Only targeting is cut short by the end of the turn. Once the bolt has been fired, the
    // remaining states run to their end.
    if (m_Ls.m_State != kState_Targeting)
        return;
    // The cursor and its camera request go with the turn.
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    m_Ls.m_State = kState_Done;
}

bool LightningStrikeGadget::IsValidTarget(float x, float y)
{
    const int32_t Team = GetGadgetHooks().GetCurrentTeam();
    // A computer team's target is accepted without looking at the land. For everyone else,
    // including when no team is current, the spot must be clear, and with no landscape loaded it
    // is refused.
    if (Team >= 0 && MatchSpec::IsTeamCpu(static_cast<uint32_t>(Team)))
        return true;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->IsRectClear(x, y, kClearHalfSize, kClearHalfSize);
}

void LightningStrikeGadget::NextState()
{
    switch (m_Ls.m_State)
    {
    case kState_Ready:
        m_Ls.m_State = kState_Targeting;
        break;
    case kState_Targeting:
        // Fire runs while the state is still targeting, and only then does the state change, so
        // the strike point and timer are set before StrikeWait can run.
        Fire();
        m_Ls.m_State = kState_BoltComing;
        break;
    case kState_BoltComing:
    case kState_AfterStrike:
    case kState_WindDown:
    case kState_Finishing:
        // Relies on these four states and the done state having consecutive values in the order
        // they are played; a state added to the enum must keep that order.
        ++m_Ls.m_State;
        break;
    default:
        QOR_CHECK(false, "!\"Unknown Lightning State!\"");
        break;
    }
}

// Finds where the bolt really ends with two casts down the column above the target. The first
// looks for land; the second, from the same start, looks for something that catches the bolt
// before it gets there. Without physics the target itself is the answer.
void LightningStrikeGadget::FindStrikePoint(float x, float y, float* pX, float* pY, bool* pbCaught)
{
    *pX = x;
    *pY = y;
    *pbCaught = false;
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan)
        return;
    float W = 0.0f, H = 0.0f;
    StrikeSeams::GetWorldSize(&W, &H);
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    // The start is relative to the target's height: a target at y 50 in a world 600 high starts
    // the ray at 750.
    const XVector2f vStart{x, y + H + kBoltStartAbove};
    XVector2f vEnd{x, y};
    RayCastResult Land;
    if (pMan->RayCast(vStart, vEnd, uSensor, kLandMask, &Land) >= 0.0f && Land.m_Avatar.IsValid())
    {
        // Shortening the ray to the land hit keeps the second cast from finding a catcher
        // underneath the ground.
        vEnd = Land.m_vPoint;
        *pX = vEnd.x;
        *pY = vEnd.y;
    }
    RayCastResult Catch;
    if (pMan->RayCast(vStart, vEnd, uSensor, kCatchMask, &Catch) >= 0.0f && Catch.m_Avatar.IsValid())
    {
        *pbCaught = true;
        // A caught bolt strikes at the catcher's own position, not at the point where the ray
        // touched it.
        const XVector2f p = Catch.m_Avatar.GetPosition();
        *pX = p.x;
        *pY = p.y;
    }
}

void LightningStrikeGadget::PlaceStrike()
{
    const float tx = m_TargetHelper ? m_TargetHelper->GetX() : 0.0f;
    const float ty = m_TargetHelper ? m_TargetHelper->GetY() : 0.0f;
    bool bCaught = false;
    FindStrikePoint(tx, ty, &m_Ls.m_StrikeX, &m_Ls.m_StrikeY, &bCaught);
    // Kept in the tracked block because Strike needs it later: a caught bolt spares grubs and
    // bodies in range, but still hits payloads and objects.
    m_Ls.m_BoltCaught = bCaught ? 1 : 0;
    if (!IsSimulating())
    {
        if (m_pExplosionFX)
            m_pExplosionFX->SetPosition(m_Ls.m_StrikeX, m_Ls.m_StrikeY, 0.0f);
        if (m_pFireFX)
            m_pFireFX->SetPosition(m_Ls.m_StrikeX, m_Ls.m_StrikeY, 0.0f);
    }
    // Placed before it is enabled, so the sensor does not report contacts from wherever it was
    // before. It then gathers them during the bolt's delay, ready for Strike to read.
    StrikeWorld::Place(m_Ls.m_Sensor, m_Ls.m_StrikeX, m_Ls.m_StrikeY);
    StrikeWorld::Enable(m_Ls.m_Sensor);
}

void LightningStrikeGadget::Fire()
{
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    // Must come before the helper is stopped, as it reads the target from it.
    PlaceStrike();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    // Any activity still open is ended first, since the next call reuses the same handle.
    EndActivity();
    BeginBusyActivity(m_Ls.m_ActivityHandle, kStrikeActivityValue);
    SetTargetPoint(m_Ls.m_StrikeX, m_Ls.m_StrikeY);
    // Picked up by the next LogicalUpdate, which starts the fire effect there.
    m_Ls.m_StartFire = 1;
    m_Ls.m_Timer = GetGadgetTime() + kBoltDelay;
    Deploy();
}

int32_t LightningStrikeGadget::LogicalUpdate(uint32_t uClock)
{
    if (m_Ls.m_State != kState_Ready && m_Ls.m_StartFire)
    {
        if (!IsSimulating() && m_pFireFX)
        {
            QOR_CHECK(m_pFireFX->HasFlag(BaseParticleEffect::kFlag_Initialised),
                      "m_Ld.m_Flags.IsSet(kFlag_Initialised)");
            m_pFireFX->Start();
        }
        // Cleared even when no effect was started, for instance while simulating, so one firing
        // starts the effect at most once.
        m_Ls.m_StartFire = 0;
    }
    return 33;
}

void LightningStrikeGadget::StrikeWait()
{
    const uint32_t Now = GetGadgetTime();
    if (Now < m_Ls.m_Timer)
        return;
    // The hits are dealt before Complete and before the state moves on. Leaving the bolt state
    // here is what keeps the strike from happening twice.
    Strike();
    if (!IsSimulating())
    {
        if (m_pStrikeSound)
            m_pStrikeSound->PlayAt(m_Ls.m_StrikeX, m_Ls.m_StrikeY, 0);
        GetStrikeHooks().OnSoundPlayed(kStrikeSoundPath, m_Ls.m_StrikeX, m_Ls.m_StrikeY);
    }
    Complete();
    NextState();
    m_Ls.m_Timer = Now + kAfterStrikeWait;
}

// Works through all the contacts the sensor has gathered and treats each by category. An allied
// grub is only remembered in the loop and dealt with afterwards. All hits share one story,
// released at the end, so any new exit from the function must release it as well.
void LightningStrikeGadget::Strike()
{
    StoryHooks& rStory = GetStoryHooks();
    const uint32_t Story = MeleeGadget::MakeStoryOn(m_Ld.m_SourceStory, "Payload LightningStrikeRound");
    const float fRadius = ReadFloat("StrikeRadius");
    const uint32_t Damage = ReadUnsigned("DamageToPhysicsObjects");
    const int32_t CurrentTeam = GetGadgetHooks().GetCurrentTeam();
    StrikeAvatar Grub;
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Ls.m_Sensor, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        switch (StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other))
        {
        case kTarget_Payload:
            if (PhysicalEntity* pPayload = EntityOf(Contact.m_Other))
            {
                // A payload is set off whatever its health, and also when the bolt was caught.
                pPayload->SetHealth(0);
                InteractionBotHooks& rBots = InteractionBots_GetHooks();
                rBots.Explode(pPayload);
                rBots.RemoveFromPlay(pPayload);
            }
            break;
        case kTarget_Object:
            if (PhysicalEntity* pObject = EntityOf(Contact.m_Other))
            {
                // In unsigned terms: a damage beyond the signed range
                // empties the health rather than adding to it.
                const int32_t h = pObject->GetHealth();
                // With a health of 50, a damage of 40 leaves 10 and a damage of 50 or more leaves
                // 0; health never goes below zero here.
                const bool bSurvives = h > 0 && Damage < static_cast<uint32_t>(h);
                pObject->SetHealth(bSurvives ? static_cast<int32_t>(static_cast<uint32_t>(h) - Damage) : 0);
            }
            break;
        case kTarget_Grub:
        {
            if (m_Ls.m_BoltCaught)
                break;
            const int32_t Team = TeamOfAvatar(Contact.m_Other);
            // Both teams must be known before they are compared, since the casts would turn -1
            // into a huge team number. If several allied grubs are reported, the last one read is
            // kept.
            if (Team >= 0 && CurrentTeam >= 0 &&
                MatchSpec::AreTeamsAllied(static_cast<uint32_t>(Team), static_cast<uint32_t>(CurrentTeam)))
                Grub = StrikeWorld::Reference(Contact.m_Other);
            break;
        }
        case kTarget_InRange:
        {
            if (m_Ls.m_BoltCaught)
                break;
            float sx = 0.0f, sy = 0.0f, ox = 0.0f, oy = 0.0f;
            StrikeWorld::GetPosition(Contact.m_Sensor, &sx, &sy);
            StrikeWorld::GetPosition(Contact.m_Other, &ox, &oy);
            const float dx = sx - ox, dy = sy - oy;
            const float fDist = std::sqrt(dx * dx + dy * dy);
            // A body at the very centre is shocked with no push direction.
            float nx = 0.0f, ny = 0.0f;
            // Guards the division: two centres at the same spot would otherwise divide by zero.
            if (fDist > 0.00001f)
            {
                nx = dx / fDist;
                ny = dy / fDist;
            }
            // Measured between centres, so a body whose edge touches the sensor is spared if its
            // centre lies at or beyond the radius.
            if (fRadius > fDist)
                MeleeGadget::DeliverStrike(Contact.m_Other, Story, fDist, fDist, nx, ny);
            break;
        }
        default:
            break;
        }
    }
    // The handle is tested again because payloads may have exploded since it was stored.
    if (!Grub.IsEmpty() && StrikeWorld::IsValid(Grub))
    {
        PhysicsMan* pMan = PhysicsMan::GetInstance();
        const uint32_t uSensor = Postmaster_GetSensorId(kSensorName);
        // The allied grub receives the story, and the explosion effect starts, only when this
        // exploration around it finds nothing under kGrubClearMask.
        if (pMan && !pMan->ExploreAvatar(Grub.m_Index, uSensor, kGrubClearMask))
        {
            if (!IsSimulating() && m_pExplosionFX)
                m_pExplosionFX->Start();
            StrikeWorld::DeliverStory(Grub, Story);
        }
    }
    rStory.Release(Story);
}

void LightningStrikeGadget::Finish()
{
    if (GetGadgetTime() < m_Ls.m_Timer)
        return;
    StrikeWorld::Disable(m_Ls.m_Sensor);
    if (!IsSimulating() && m_pFireFX)
    {
        if (ParticleView* pView = m_pFireFX->GetView())
            pView->ResetEmitters();
        m_pFireFX->SetFlag(BaseParticleEffect::kFlag_Active, false);
    }
    if (m_pFireFX)
        m_pFireFX->StopEmitting();
    // The busy activity is closed and the state moved to done before the turn is ended, so a
    // further Process finds nothing left to finish.
    EndActivity();
    NextState();
    EndTurn();
}

void LightningStrikeGadget::Process(GadgetUpdate& rUpdate)
{
    const uint32_t Now = GetGadgetTime();
    switch (m_Ls.m_State)
    {
    case kState_Ready:
        UpdateAimPose();
        // Targeting starts as soon as the gadget may fire: there is no
        // fire press in this state.
        if (CanFire(rUpdate))
        {
            if (m_TargetHelper)
            {
                // The helper learns whether the gadget was chained from another, and the grub's
                // facing sets the strike direction, before the state changes to targeting.
                m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
                m_TargetHelper->SetStrikeDirection(static_cast<uint32_t>(rUpdate.m_Facing));
            }
            NextState();
        }
        break;
    case kState_Targeting:
        UpdateAimPose();
        // Update reports that targeting is over, either way: a cancel puts the gadget away,
        // anything else goes on to fire.
        if (m_TargetHelper && m_TargetHelper->Update())
        {
            if (m_TargetHelper->IsCancelled())
                Unequip();
            else
                NextState();
        }
        if (m_TargetHelper && m_TargetHelper->IsRejected())
            StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
        if (m_AimAngleHelper)
        {
            m_AimAngleHelper->Process(rUpdate);
            if (m_TargetHelper)
                m_TargetHelper->SetCursorAngle(m_AimAngleHelper->GetAimAngle(2));
        }
        if (m_TargetHelper)
            m_TargetHelper->UpdateCursorMeshes();
        ClearMovement(rUpdate);
        break;
    case kState_BoltComing:
        UpdateAimPose();
        StrikeWait();
        if (m_TargetHelper)
            m_TargetHelper->UpdateCursorMeshes();
        break;
    case kState_AfterStrike:
        if (Now >= m_Ls.m_Timer)
        {
            NextState();
            // The next wait counts from the moment this one was seen to be over, so a late step is
            // never made up: a timer due at 1000 but noticed at 1020 sets the next to 1020 plus
            // kWindDownWait.
            m_Ls.m_Timer = Now + kWindDownWait;
        }
        break;
    case kState_WindDown:
        if (Now >= m_Ls.m_Timer)
        {
            NextState();
            m_Ls.m_Timer = Now + kFinishWait;
        }
        break;
    case kState_Finishing:
        Finish();
        break;
    case kState_Done:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown Lightning State!\"");
        break;
    }
    // The base step comes last, so it runs on the state this step has just chosen.
    BaseGadget::Process(rUpdate);
}
