/*
 * Runs a flame as a small state machine over two physics avatars: a body that flies and lands, and
 * a damage circle that touches targets. Launch creates both and starts the ember; after that
 * LogicalUpdate drives everything in 33 ms steps, first testing the reasons to go out, then
 * working through contacts, then applying forces and the update of the current state. SetState
 * does the switching between ember and burning, and Extinguish is the common end, which destroys
 * the avatars, so nothing may use them after it. The state lives in the m_Fd record, which is
 * saved as raw bytes, while the two particle effects stay outside it. What the flame needs from
 * the round and the water comes through one hook table shared by all flames.
 */
#include "grubs/World/Flame.h"

#include <cstring>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(Flame, PhysicalEntity, XEntityClass, &CLSID_Flame, &g_GameUnit)

namespace
{
FlameHooks g_Hooks;
// Seconds in one update, matching the 33 ms that LogicalUpdate returns and takes off the
// cooldowns.
constexpr float kStep = 0.033f;
constexpr const char* kHiss = "Fendle/Weapons/FireHiss";

void PlayHiss(float x, float y)
{
    if (SoundMan* pSound = SoundMan::GetInstance())
        pSound->PlaySoundWithParams(kHiss, XVector3f{x, y, 0.0f}, 0, nullptr, nullptr);
}
} // namespace

FlameHooks& Flame::GetHooks()
{
    return g_Hooks;
}

void Flame::ResetHooks()
{
    // The table is overwritten in place, so references handed out by GetHooks stay valid and see
    // the defaults.
    g_Hooks = FlameHooks{};
}

Flame::Flame()
{
    // The record is saved byte for byte, so its padding and reserved fields need known values too.
    // The handle is then set properly over the zeroes, and -1 marks no activity and no group.
    std::memset(static_cast<void*>(&m_Fd), 0, sizeof(m_Fd));
    m_Fd.DamageCircle = AvatarHandle();
    m_Fd.ActivityKey = -1;
    m_Fd.GroupIndex = -1;
    m_Fd.Flags = kFlag_LandingBlast;
}

Flame::~Flame()
{
    // The circle is destroyed only by the handle that owns it, and only while the physics manager
    // still exists to take it back.
    if (m_Fd.DamageCircle.IsOwner() && PhysicsMan::GetInstance())
        m_Fd.DamageCircle.Destroy();
}

void Flame::ClearEffects()
{
    for (BaseParticleEffect* pEffect : {m_pBurn.Get(), m_pTrail.Get()})
        if (pEffect)
            pEffect->Clear(true);
}

bool Flame::Valid(const AvatarHandle& h)
{
    // The identity and the manager are tested before the handle is asked, so this can be called on
    // an empty handle or after physics has gone.
    return h.GetIdent() != kPAI_Invalid && PhysicsMan::GetInstance() && h.IsValid();
}

// On failure the pointer stays null and the flame works without that effect, which is why each use
// of the two effects tests it first.
void Flame::CreateEffect(QorPtr<BaseParticleEffect>& rEffect, const char* pszName)
{
    rEffect = QorNewTask<BaseParticleEffect>();
    if (!QOR_CHECK(rEffect != nullptr, "Couldn't create particle effect"))
        return;
    rEffect->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, rEffect.Get());
    rEffect->Load(pszName);
    // The flame reuses its effects for every launch: they must outlive a
    // finished burn or trail.
    if (!WorldIsSimulating())
        rEffect->SetFlag(BaseParticleEffect::kFlag_ClearWhenFinished, false);
}

// Resets the record to a flame that is out and creates the effects. No avatars exist yet; they are
// made by each Launch and destroyed when the flame goes out.
void Flame::Initialise()
{
    m_Fd.State = kState_Out;
    m_Fd.ExpiryTurn = 0;
    m_Fd.LaunchTime = 0;
    m_Fd.PushCooldown = 0;
    m_Fd.DamageCooldown = 0;
    m_Fd.BurnEndTime = 0;
    m_Fd.BurnStartTime = 0;
    m_Fd.ActivityKey = -1;
    m_Fd.Energy = GameOptions::GetFlameInitialEnergy();
    m_Fd.Flags = kFlag_LandingBlast;
    m_Fd.GroupIndex = -1;
    m_Fd.LaunchFlag = 0;
    CreateEffect(m_pBurn, "FireParticleFX1");
    CreateEffect(m_pTrail, "FireTrailFX");
}

XVector2f Flame::GetFlamePosition()
{
    AvatarHandle& own = GetAvatar();
    return Valid(own) ? own.GetAvatar().m_vPos : XVector2f{0.0f, 0.0f};
}

// Both avatars share one setup and start disabled. Launch enables the body at once, while the
// circle waits for SetState to enable it on landing, so an ember in flight does not damage what it
// passes.
void Flame::CreateAvatars()
{
    const uint32_t uSensor = Postmaster_GetSensorId("FlameSensor");
    auto setUp = [&](AvatarHandle& h, float fRadius, const char* pszTags) {
        if (!h.IsValid())
            return;
        h.SetAngle(0.0f);
        h.SetMass(GameOptions::GetFlameMass());
        h.GetAvatar().SetMomentOfInertia(-1.0f);
        h.SetElasticity(0.0f);
        h.SetFriction(GameOptions::GetFlameFriction());
        h.SetDrag(GameOptions::GetFlameAirRetention());
        h.SetRadius(fRadius);
        h.SetSensorIndex(static_cast<int32_t>(uSensor));
        Postmaster::ClassifyAvatar(pszTags, h);
    };
    CreateAvatar(kAS_Circle);
    AvatarHandle& own = GetAvatar();
    setUp(own, GameOptions::GetFlameCollisionRadius(), "<PhysicalParticle> <Flame>");
    if (own.IsValid())
    {
        own.SetCategoryBitsA(0x7u);
        own.Disable();
        own.SetFlags(kAF_Flag2);
    }
    m_Fd.DamageCircle.Create(kAS_Circle, -1);
    AvatarHandle& circle = m_Fd.DamageCircle;
    setUp(circle, GameOptions::GetFlameDamageRadius(), "<Trigger>");
    if (circle.IsValid())
    {
        circle.SetCategoryBitsB(0x6u);
        circle.Disable();
        circle.SetFlags(kAF_Flag2);
    }
}

void Flame::DestroyAvatars()
{
    if (Valid(GetAvatar()))
        GetAvatar().Destroy();
    if (Valid(m_Fd.DamageCircle))
        m_Fd.DamageCircle.Destroy();
}

void Flame::Launch(const float* pPosition, const float* pVelocity, uint32_t uTurns, int32_t nEnergy, uint8_t uFlag)
{
    m_Fd.Flags |= kFlag_Active;
    CreateAvatars();
    const XVector2f p{pPosition[0], pPosition[1]};
    const XVector2f v{pVelocity[0], pVelocity[1]};
    // Enabling clears the velocity, so the throw is set after it.
    AvatarHandle& own = GetAvatar();
    if (Valid(own))
    {
        own.SetPosition(p);
        own.Enable();
        own.GetAvatar().SetVelocity(v);
    }
    if (Valid(m_Fd.DamageCircle))
    {
        m_Fd.DamageCircle.SetPosition(p);
        m_Fd.DamageCircle.GetAvatar().SetVelocity(v);
    }
    // The flame goes out at the first update whose turn number has reached this value: launched in
    // turn 5 with 2 turns, it ends in turn 7. With 0 turns it ends at its next update.
    m_Fd.ExpiryTurn = g_Hooks.GetTurnNumber() + uTurns;
    m_Fd.LaunchTime = WorldGameTime();
    m_Fd.PushCooldown = 0;
    m_Fd.DamageCooldown = 0;
    m_Fd.LandingDelay = 0;
    // Only -1 selects the default energy. An energy of 0 is taken as given, and CheckWater then
    // puts the flame out in its first ember update.
    m_Fd.Energy = nEnergy == -1 ? GameOptions::GetFlameInitialEnergy() : nEnergy;
    m_Fd.LaunchFlag = uFlag;
    // Coming from the out state this only stores the new state. The flying flag is set after it
    // and before RestartActivity, which reads the flag to choose the interest.
    SetState(kState_Ember);
    m_Fd.Flags |= kFlag_Flying;
    m_Fd.GravityFactor = GameOptions::GetFlameEmberGravityFactor();
    m_Fd.WindFactor = GameOptions::GetFlameEmberWindFactor();
    if (!WorldIsSimulating())
    {
        if (m_pTrail)
        {
            m_pTrail->Activate(true);
            m_pTrail->SetPosition(p.x, p.y, 0.0f);
        }
        if (m_pBurn)
            m_pBurn->Activate(false);
    }
    RestartActivity();
}

int32_t Flame::LogicalUpdate(uint32_t uNow)
{
    if (!(m_Fd.Flags & kFlag_Active))
    {
        if (!IsSuspended())
            Suspend();
        return 33;
    }
    if (g_Hooks.GetTurnNumber() >= m_Fd.ExpiryTurn)
    {
        Extinguish(false);
        return 33;
    }
    AvatarHandle& own = GetAvatar();
    if (!Valid(own) || !Valid(m_Fd.DamageCircle))
    {
        Extinguish(true);
        return 33;
    }
    PhysicsAvatar& a = own.GetAvatar();
    const PhysicsAvatar& circle = m_Fd.DamageCircle.GetAvatar();
    float fWater = 0.0f;
    // Water exactly at the circle's bottom leaves the flame burning.
    if (g_Hooks.GetWaterLevel(&fWater) && fWater > circle.m_vPos.y - circle.m_fRadius)
    {
        g_Hooks.PlayEffect("SteamFX", a.m_vPos.x, a.m_vPos.y, 0.0f);
        Extinguish(true);
        return 33;
    }
    // A flame at rest that is not burning into the ground gives up its activity. EndActivity does
    // nothing without a key, so repeating this every update is harmless.
    if (a.m_vVel.LengthSquared() <= 1e-10f && m_Fd.BurnStartTime == 0)
        EndActivity();
    // The cooldowns stop at 0 instead of wrapping round, being unsigned. A push cooldown of 200
    // runs 167, 134, 101, 68, 35, 2, 0, so the next push can come seven updates later; 1000 takes
    // 31 updates.
    m_Fd.PushCooldown = m_Fd.PushCooldown > 33 ? m_Fd.PushCooldown - 33 : 0;
    m_Fd.DamageCooldown = m_Fd.DamageCooldown > 33 ? m_Fd.DamageCooldown - 33 : 0;
    ProcessInteractions();
    // Handling the contacts delivers stories to other entities, so the flame and its avatar are
    // checked again before the reference taken above is used.
    if (!(m_Fd.Flags & kFlag_Active) || !Valid(own))
        return 33;
    const float fWind = g_Hooks.GetWind();
    // Only the gravity part is scaled by the mass. While the flame burns, WindFactor is 0 and this
    // wind term vanishes; BurnIntoGround adds its own wind push instead.
    a.AddImpulse({fWind * 150.0f * m_Fd.WindFactor * kStep * kStep,
                  g_Hooks.GetGravity() * m_Fd.GravityFactor * kStep * kStep * own.GetWork().m_fWorkMass});
    // The circle is a separate avatar and has to be carried along with the body by hand.
    m_Fd.DamageCircle.SetPosition(a.m_vPos);
    if (m_Fd.State == kState_Ember)
        EmberUpdate();
    else if (m_Fd.State == kState_Burning)
        BurningUpdate(uNow);
    return 33;
}

void Flame::ProcessInteractions()
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan)
        return;
    const uint32_t uMaskId = Postmaster_MaskTypeId("FlameSensorMask");
    // A queued contact can outlive its avatars. A record is dropped when either identity is
    // invalid or its non-zero key no longer matches the manager's key for that identity; a key of
    // 0 skips the comparison.
    auto usable = [pMan](const PhysicsInteraction& r) {
        for (const AvatarHandle* h : {&r.m_A, &r.m_B})
        {
            if (h->GetIdent() == kPAI_Invalid)
                return false;
            if (h->GetKey() != 0 && h->GetKey() != pMan->GetKey(h->GetIdent()))
                return false;
        }
        return true;
    };
    PhysicsInteraction r;
    AvatarHandle& own = GetAvatar();
    // The body's contacts come first: a landing enables the circle and clears both cooldowns
    // before the circle's own contacts are read below.
    while (Valid(own) && own.PopInteraction(r))
    {
        if (!usable(r))
            continue;
        const uint32_t c = own.GetCategoryAs(r.m_B.GetIdent(), uMaskId);
        // Categories 0 to 2 all count as ground to land on, whereas the circle below reacts only
        // to 1 and 2. A flame just knocked loose ignores contacts until its landing delay has run
        // out.
        if (c <= 2 && m_Fd.State == kState_Ember && m_Fd.LandingDelay == 0)
            SetState(kState_Burning);
    }
    while (Valid(m_Fd.DamageCircle) && m_Fd.DamageCircle.PopInteraction(r))
    {
        if (!usable(r))
            continue;
        const uint32_t c = m_Fd.DamageCircle.GetCategoryAs(r.m_B.GetIdent(), uMaskId);
        if (c != 1 && c != 2)
            continue;
        // Both are worked out again for each record, so once one target has been damaged, the
        // cooldown stops further damage in the same update. Category 2 can be damaged but not
        // pushed.
        const bool bDamage = m_Fd.DamageCooldown == 0;
        const bool bPush = m_Fd.PushCooldown == 0 && c == 1;
        if (bPush)
            m_Fd.PushCooldown = 200;
        if (!bDamage && !bPush)
            continue;
        // Energy and the damage cooldown are spent only on damage actually dealt. A push alone, or
        // a target that is gone or has no health, costs neither.
        if (TouchTarget(r, bDamage, bPush))
        {
            --m_Fd.Energy;
            m_Fd.DamageCooldown = 1000;
        }
    }
}

bool Flame::TouchTarget(const PhysicsInteraction& rRecord, bool bDamage, bool bPush)
{
    PhysicalEntity* pTarget = rRecord.m_B.GetEntity();
    if (!pTarget || pTarget->GetHealth() == 0)
        return false;
    const float fOwnVx = GetAvatar().GetAvatar().m_vVel.x;
    const float fTargetVx = rRecord.m_B.GetAvatar().m_vVel.x;
    // The push goes the way the flame moves. For a flame standing still it follows the target's
    // movement, and for a target also at rest a facing of 1 means left; anything else goes right.
    // With 0.94 upwards the direction has a length of about 1, some 70 degrees steep.
    float dx = 0.34f;
    if (fOwnVx < -0.00001f)
        dx = -0.34f;
    else if (fOwnVx <= 0.00001f &&
             (fTargetVx < -0.00001f || (fTargetVx < 0.00001f && pTarget->GetFacing() == 1)))
        dx = -0.34f;
    StoryHooks& rStories = GetStoryHooks();
    StoryHelper* pHelper = rStories.GetHelper();
    const float fDamage = bDamage ? static_cast<float>(GameOptions::GetFlameObjectDamage()) : 0.0f;
    rStories.Open(pHelper, g_Hooks.GetCurrentStory());
    rStories.AppendWords(pHelper, "Source Flame");
    rStories.AddValue(pHelper, "Damage-Fire", fDamage);
    rStories.AddValue(pHelper, "Push-Force", bPush ? GameOptions::GetFlameObjectPush() : 0.0f);
    rStories.AddValue(pHelper, "Push-Delta-x", dx);
    rStories.AddValue(pHelper, "Push-Delta-y", 0.94f);
    // The story is released only after delivery, as the target is given it by its id.
    const StoryId Story = rStories.Close(pHelper);
    rRecord.m_B.DeliverStory(Story);
    rStories.Release(Story);
    return fDamage > 0.0f;
}

// Only ember to burning and back have work attached; any other change just stores the state. The
// state is written last, so the helpers called here still see the old one.
void Flame::SetState(int32_t nState)
{
    const XVector2f p = GetFlamePosition();
    if (nState == kState_Burning && m_Fd.State == kState_Ember)
    {
        m_Fd.PushCooldown = 0;
        m_Fd.DamageCooldown = 0;
        m_Fd.GravityFactor = 1.0f;
        m_Fd.WindFactor = 0.0f;
        // Cleared before StartBurn, whose RestartActivity would otherwise still rate the landed
        // flame as a flying one.
        m_Fd.Flags = static_cast<uint8_t>(m_Fd.Flags & ~kFlag_Flying);
        if (Valid(m_Fd.DamageCircle))
            m_Fd.DamageCircle.Enable();
        StartBurn();
        if (m_pTrail)
            m_pTrail->Kill();
        const float fBelow = p.y - GameOptions::GetFlameCollisionRadius();
        if (m_Fd.Flags & kFlag_LandingBlast)
            g_Hooks.PlayEffect("FireBlastFX", p.x, fBelow, 0.0f);
        if (m_pBurn)
        {
            m_pBurn->SetPosition(p.x, fBelow, 0.0f);
            m_pBurn->Start();
        }
        ApplyBurnWind();
    }
    else if (nState == kState_Ember && m_Fd.State == kState_Burning)
    {
        m_Fd.GravityFactor = GameOptions::GetFlameEmberGravityFactor();
        // Contacts are ignored for two updates, since EmberUpdate counts down after the contacts
        // are handled: 2 and 1 block a landing, and the third update allows it. Without this the
        // flame could land again on the spot it was knocked from.
        m_Fd.LandingDelay = 2;
        m_Fd.WindFactor = GameOptions::GetFlameEmberWindFactor();
        if (Valid(m_Fd.DamageCircle))
            m_Fd.DamageCircle.Disable();
        ResetBurn();
        if (m_pBurn)
            m_pBurn->Kill();
        if (m_pTrail)
            m_pTrail->Start();
        RestartActivity();
        PlayHiss(p.x, p.y);
    }
    m_Fd.State = nState;
}

// BurnStartTime has two uses: zero means not burning into the ground, and otherwise it is the time
// of the next crater, which BurnIntoGround moves on. The mark set here keeps BurnOut from starting
// another burn until ClearBurnOutMark.
void Flame::StartBurn()
{
    const uint32_t uNow = WorldGameTime();
    m_Fd.BurnStartTime = uNow;
    m_Fd.BurnEndTime = uNow + GameOptions::GetFlameLandBurnTime();
    m_Fd.Flags |= kFlag_BurnOutMark;
    ApplyBurnWind();
    RestartActivity();
}

void Flame::ApplyBurnWind()
{
    if (m_pBurn)
        m_pBurn->SetWind(g_Hooks.GetWind() * 0.125f, 0.0f, 0.0f);
}

void Flame::ResetBurn()
{
    m_Fd.BurnStartTime = 0;
    m_Fd.BurnEndTime = 0;
    if (Valid(GetAvatar()))
        GetAvatar().GetAvatar().SetVelocity({0.0f, 0.0f});
    EndActivity();
}

void Flame::EndActivity()
{
    if (m_Fd.ActivityKey == -1)
        return;
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        pActivities->EndActivity(m_Fd.ActivityKey);
    m_Fd.ActivityKey = -1;
}

// Ends the old activity before beginning a new one, so the flame holds at most one. Only the
// flight from a launch with its flag set gets the fixed interest of 4; an ember knocked loose
// later has no flying flag and gets the configured value.
void Flame::RestartActivity()
{
    ActivityMan* pActivities = ActivityMan::GetInstance();
    if (m_Fd.ActivityKey != -1 && pActivities)
        pActivities->EndActivity(m_Fd.ActivityKey);
    m_Fd.ActivityKey = -1;
    if (!pActivities)
        return;
    uint32_t uInterest = GameOptions::GetInterest("Flame");
    if ((m_Fd.Flags & kFlag_Flying) && m_Fd.LaunchFlag)
        uInterest = 4;
    m_Fd.ActivityKey = pActivities->BeginActivity(GetHandle());
    pActivities->SetActivityBusy(m_Fd.ActivityKey, true);
    pActivities->SetActivityValue(m_Fd.ActivityKey, static_cast<int32_t>(uInterest));
}

void Flame::EmberUpdate()
{
    if (m_Fd.LandingDelay > 0)
        --m_Fd.LandingDelay;
    if (!WorldIsSimulating())
    {
        const XVector2f p = GetFlamePosition();
        if (m_pTrail)
            m_pTrail->SetPosition(p.x, p.y, 0.0f);
    }
    CheckWater();
}

void Flame::BurningUpdate(uint32_t uNow)
{
    const XVector2f p = GetFlamePosition();
    if (!WorldIsSimulating())
        if (m_pBurn)
            m_pBurn->SetPosition(p.x, p.y - GameOptions::GetFlameCollisionRadius(), 0.0f);
    // The end of the burn time does not put the flame out. It stays in the burning state with its
    // circle enabled but cuts no more craters, and with BurnEndTime at 0 neither branch runs until
    // BurnOut starts a new burn.
    if (uNow < m_Fd.BurnEndTime)
    {
        BurnIntoGround(uNow);
    }
    else if (m_Fd.BurnEndTime != 0)
    {
        GetAvatar().GetAvatar().AddImpulse({g_Hooks.GetWind() * 150.0f * kStep * kStep, 0.0f});
        ResetBurn();
    }
    CheckWater();
}

void Flame::BurnIntoGround(uint32_t uNow)
{
    PhysicsAvatar& a = GetAvatar().GetAvatar();
    a.AddImpulse({g_Hooks.GetWind() * 150.0f * kStep * kStep, 0.0f});
    if (uNow < m_Fd.BurnStartTime)
        return;
    const float r = a.m_fRadius;
    float k = GameOptions::GetFlameLandBurnSpeed();
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    // A burn speed of 1 centres the craters on the flame, 0 one radius above it. With r = 10 and k
    // = 0.25 the middle lies 7.5 above the flame, and the random offset spreads it from 2.5 below
    // to 17.5 above.
    const float cy = a.m_vPos.y + (1.0f - k) * r;
    // Both numbers are drawn even without a landscape, so the logic random sequence advances
    // equally either way, and separate statements fix which is drawn first.
    const float u1 = QorLogicRandFloat();
    const float u2 = QorLogicRandFloat();
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
        pLand->CutCrater(a.m_vPos.x + (2.0f * u1 - 1.0f) * r, cy + (2.0f * u2 - 1.0f) * r, 1.08f * r);
    // Craters are at least 200 ms apart, while the wind push above acts in every update.
    m_Fd.BurnStartTime = uNow + 200;
}

// Also where used-up energy is noticed, so a flame that spent its last in this update's contacts
// goes out in the same update. It has to be the last step of a state's update, because Extinguish
// destroys the avatars.
void Flame::CheckWater()
{
    if (!Valid(GetAvatar()))
        return;
    const PhysicsAvatar& a = GetAvatar().GetAvatar();
    const XVector2f p = a.m_vPos, h = a.m_vHalfExtents;
    const uint32_t uDrops = g_Hooks.GetWaterDropCount(p.x - h.x, p.y - h.y, p.x + h.x, p.y + h.y);
    if (uDrops > 0 || m_Fd.Energy <= 0)
    {
        m_Fd.State = kState_Out;
        g_Hooks.PlayEffect("SteamFX", p.x, p.y, 0.0f);
        Extinguish(true);
    }
}

void Flame::Extinguish(bool bImmediate)
{
    // Read before the avatars are destroyed; afterwards the position would come back as 0, 0 and
    // the hiss would sound there.
    const XVector2f p = GetFlamePosition();
    m_Fd.Flags = static_cast<uint8_t>(m_Fd.Flags & ~kFlag_Active);
    m_Fd.State = kState_Out;
    for (BaseParticleEffect* pEffect : {m_pBurn.Get(), m_pTrail.Get()})
    {
        if (!pEffect)
            continue;
        if (!WorldIsSimulating())
            pEffect->StopEmitting();
        pEffect->Clear(bImmediate);
    }
    EndActivity();
    PlayHiss(p.x, p.y);
    DestroyAvatars();
}

// Starts a further burn for a flame still in the burning state whose burn time has run out. It
// needs the mark cleared beforehand, and StartBurn sets it again, so repeated calls start only
// one.
void Flame::BurnOut()
{
    if ((m_Fd.Flags & kFlag_Active) && m_Fd.State == kState_Burning && m_Fd.BurnStartTime == 0 &&
        !(m_Fd.Flags & kFlag_BurnOutMark))
        StartBurn();
}

void Flame::ApplyImpulse(const XVector2f& v, float fTorqueFactor)
{
    XVector2f w = v;
    if (m_Fd.State == kState_Burning)
    {
        // The state changes before the impulse is passed on, because ResetBurn sets the velocity
        // to zero on the way. A push of (3, -5) on a burning flame becomes (3, 5); an ember takes
        // it unchanged.
        SetState(kState_Ember);
        if (w.y < 0.0f)
            w.y = -w.y;
    }
    PhysicalEntity::ApplyImpulse(w, fTorqueFactor);
}

void Flame::Shutdown()
{
    if (!WorldIsSimulating())
    {
        ClearEffects();
    }
    DestroyAvatars();
}

void Flame::PostLoad()
{
    // Loading restores only the record, not the effects, so those of a flame that is inactive
    // after the load are cleared here.
    if (!(m_Fd.Flags & kFlag_Active))
    {
        ClearEffects();
    }
}

void Flame::DescribeAsSource(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, "Source Flame");
}

void Flame::DescribeAsTarget(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, "Target Flame");
}

// The flame's record comes first and the base class data directly behind it; LoadData reads in the
// same order. The destination must hold kSnapshotSize bytes.
uint32_t Flame::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, static_cast<const void*>(&m_Fd), sizeof(m_Fd));
    return sizeof(m_Fd) + PhysicalEntity::SaveData(pDest + sizeof(m_Fd));
}

uint32_t Flame::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Fd), pSource, sizeof(m_Fd));
    return sizeof(m_Fd) + PhysicalEntity::LoadData(pSource + sizeof(m_Fd));
}

// The seam audit: whether something other than the defaults answers here.
// The dynamic water answers its entry itself while it exists.
QOR_SEAM_ENTRIES(FlameHooks, g_Hooks, GetTurnNumber, GetWaterLevel, GetWind, GetCurrentStory, GetGravity, PlayEffect)
