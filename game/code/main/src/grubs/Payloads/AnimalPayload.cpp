/*
 * Moves a walking animal over the landscape and lets it jump, turn, sink and blow up.
 * LogicalUpdate runs a step in a fixed order: timers, then the behaviour or the explosion, then
 * the water test, then the base update. UpdateWalk and UpdateAirborne are the steps on the ground
 * and in the air; OnContact sets the landed flag that ends a flight, and Jump clears it. Gravity
 * follows the same split, off on the ground and on in the air. Effects, sounds and HUD calls are
 * skipped while simulating, but timers and random draws are not.
 */
#include "grubs/Payloads/AnimalPayload.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Hud/HudComponent.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xmath/XMathATan2.h"

namespace
{
constexpr GUID CLSID_AnimalPayload = {0x5E2A9C48, 0x1B7D, 0x4C83, {0x9F, 0x26, 0x3D, 0x81, 0xE4, 0x57, 0x0A, 0xC2}};

constexpr uint32_t kStepMs = 33;
constexpr float kStep = 0.033f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kWaterGravity = 0.075f;
constexpr float kWalkLift = 0.0825f;
constexpr float kSettleRay = 100.0f;
constexpr float kSearchStep = 1.0f;
constexpr uint32_t kDustJitter = 100;

using namespace PayloadCommon;

uint32_t LocationExplorer()
{
    // The sensor id is looked up on the first call and kept for the later ones, which matters
    // because the walk asks for it many times in a step.
    static const uint32_t s_uSensor = Postmaster_GetSensorId("LocationExplorer");
    return s_uSensor;
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(AnimalPayload, BasePayload, XEntityClass, &CLSID_AnimalPayload, &g_GameUnit)

AnimalPayload::AnimalPayload()
{
    std::memset(static_cast<void*>(&m_Ad), 0, sizeof(m_Ad));
    // No fuse has to differ from a fuse of 0, which the memset would leave: LogicalUpdate blows up
    // an animal whose fuse is 0.
    m_Ad.m_Fuse = m_Ad.m_InitialFuse = kNoFuse;
}

void AnimalPayload::Initialise()
{
    BasePayload::Initialise();
    m_nTrailEffect = -1;
    if (m_pLink)
        m_pLink->Define();
}

void AnimalPayload::Shutdown()
{
    if (m_pLink)
        m_pLink->Undefine();
    BasePayload::Shutdown();
}

// Activation and leaving play -----------------------------------------------------

HRESULT AnimalPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = BasePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    std::memset(static_cast<void*>(&m_Ad), 0, sizeof(m_Ad));
    ReadWalkTweaks();
    // The physics never turns an animal; its mesh leans with the ground.
    GetAvatar().SetMomentOfInertia(-1.0f);
    m_fGroundTilt = 0.0f;
    // A negative drop time means no fuse at all. A time of 0 is kept as it is and sets the animal
    // off in its first LogicalUpdate.
    m_Ad.m_InitialFuse = rDrop.m_FuseTime < 0 ? kNoFuse : static_cast<uint32_t>(rDrop.m_FuseTime);
    m_Ad.m_Fuse = m_Ad.m_InitialFuse;
    if (m_WalkAnim.IsEmpty())
        GetTweak("WalkAnim", m_WalkAnim);
    PlayAnim(m_WalkAnim, true);
    // -1 stands for no effect. An effect that is already held is kept, as creating another would
    // lose the handle of the first.
    if (!PayloadCommon::IsSimulating() && m_nTrailEffect == -1)
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            const char* pszTrail = ReadText("TrailEffect");
            if (*pszTrail)
                m_nTrailEffect = pEffects->CreateParticleEffect(pszTrail);
        }
    m_Ad.m_NextDustTime = 0;
    if (m_pLink)
        m_pLink->Attach();
    return hr;
}

void AnimalPayload::ShowFuse(bool bShow)
{
    if (!PayloadCommon::IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipNumbers, bShow);
}

void AnimalPayload::RemoveFromPlay()
{
    if (m_pLink)
        m_pLink->Detach();
    BasePayload::RemoveFromPlay();
    StopTrailEffect();
    ShowFuse(false);
    m_Ad.m_Fuse = kNoFuse;
}

void AnimalPayload::Explode()
{
    BasePayload::Explode();
    if (!PayloadCommon::IsSimulating() && !IsBelowWater())
        PlayBlastEffect();
}

void AnimalPayload::ExplodeAndRemove()
{
    Explode();
    RemoveFromPlay();
}

void AnimalPayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    for (int i = 0; i < 3; ++i)
        rStatus.m_abFlags[i] = !IsInPlay();
}

// Effects ----------------------------------------------------------------------------

void AnimalPayload::EmitDust()
{
    const uint32_t uNow = GameTime();
    // The draw comes before the simulation check, so a simulated run uses up as many random
    // numbers as a real one. With a DustDelay of 200 the next puff is due 200 to 299 ms from now.
    m_Ad.m_NextDustTime = uNow + ReadUnsigned("DustDelay") + NextRandom() % kDustJitter;
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (PayloadCommon::IsSimulating() || !pEffects)
        return;
    const XVector2f p = GetAvatarPosition();
    pEffects->PlayTransientEffect("AnimalDustFX", p.x, p.y + ReadFloat("DustYOffset"), 0.0f);
}

void AnimalPayload::UpdateDust(uint32_t uTime)
{
    // Walking dust waits for the time drawn last, whereas EmitDust puffs at once and moves that
    // same time on. A landing therefore also holds back the next walking puff.
    if (uTime <= m_Ad.m_NextDustTime)
        return;
    m_Ad.m_NextDustTime = uTime + ReadUnsigned("DustDelay") + NextRandom() % kDustJitter;
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (PayloadCommon::IsSimulating() || !pEffects)
        return;
    const XVector2f p = GetAvatarPosition();
    pEffects->PlayTransientEffect("AnimalDustFX", p.x, p.y + ReadFloat("DustYOffset"), 0.0f);
}

void AnimalPayload::AttachTrailEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (PayloadCommon::IsSimulating() || !pEffects)
        return;
    // Catches up when no effect could be created on activation, for example because there was no
    // effects manager then.
    if (m_nTrailEffect == -1)
    {
        const char* pszTrail = ReadText("TrailEffect");
        if (*pszTrail)
            m_nTrailEffect = pEffects->CreateParticleEffect(pszTrail);
    }
    if (m_nTrailEffect == -1 || !GetAvatar().IsValid())
        return;
    const XVector2f p = GetAvatarPosition();
    pEffects->StartParticleEffectAt(p.x, p.y, m_nTrailEffect);
    pEffects->AttachParticleEffect(m_nTrailEffect, GetAvatar(), false);
}

void AnimalPayload::StopTrailEffect()
{
    if (m_nTrailEffect == -1)
        return;
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        pEffects->DetachParticleEffect(m_nTrailEffect);
        pEffects->StopParticleEffect(m_nTrailEffect, true);
        pEffects->DestroyParticleEffect(m_nTrailEffect);
    }
    // Reset even when there is no manager to ask, so that later calls do not use the old handle.
    m_nTrailEffect = -1;
}

void AnimalPayload::PlayBlastEffect()
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (PayloadCommon::IsSimulating() || !pEffects)
        return;
    const char* pszBlast = ReadText("BlastEffect");
    if (!*pszBlast)
        return;
    const XVector2f p = GetAvatarPosition();
    pEffects->PlayTransientEffect(pszBlast, p.x, p.y, 0.0f);
}

void AnimalPayload::PlayAtAnimal(const char* pszEvent)
{
    if (PayloadCommon::IsSimulating())
        return;
    const XVector2f p = GetAvatarPosition();
    SoundMan::PlaySoundAt(pszEvent, p.x, p.y, 0, nullptr, nullptr);
}

void AnimalPayload::StartLoop(BaseSound* pLoop)
{
    // A loop that is already playing is left alone, so a caller may ask for it on each step
    // without restarting the sound.
    if (PayloadCommon::IsSimulating() || !pLoop || pLoop->IsPlaying())
        return;
    const XVector2f p = GetAvatarPosition();
    pLoop->PlayAt(p.x, p.y, 0);
}

void AnimalPayload::StopLoop(BaseSound* pLoop)
{
    if (!PayloadCommon::IsSimulating() && pLoop && pLoop->IsPlaying())
        pLoop->Stop(1);
}

bool AnimalPayload::IsClipPlaying(const char* pszKey)
{
    BaseMesh* pMesh = GetMesh();
    const char* pszClip = ReadText(pszKey);
    // The answer is false whenever the game is simulating. A rule of play that hangs on it would
    // let simulated and real runs drift apart.
    if (PayloadCommon::IsSimulating() || !pMesh || !*pszClip)
        return false;
    const int32_t nClip = pMesh->FindAnim(pszClip);
    return nClip >= 0 && pMesh->IsAnimPlaying(nClip);
}

// Water --------------------------------------------------------------------------------

void AnimalPayload::OnEnterWater()
{
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        h.GetAvatar().SetVelocity({0.0f, 0.0f});
        // LogicalUpdate calls this on each step the animal spends in play below the water.
        // StartSinking sets the sinking flag further down, so the splash is played on the first of
        // those calls and not again.
        if (!IsSinking() && !PayloadCommon::IsSimulating())
            if (BackgroundMan* pBack = BackgroundMan::GetInstance())
            {
                const XVector2f p = h.GetAvatar().m_vPos;
                const float af[3] = {p.x, p.y, 0.0f};
                pBack->PlaySplash(BackgroundMan::kSplash_Small, af);
            }
    }
    SetGravityFactor(kWaterGravity);
    StartSinking();
}

void AnimalPayload::StartSinking()
{
    const char* pszSink = ReadText("SinkAnim");
    const bool bHasName = *pszSink != 0;
    if (bHasName)
        PlayAnim(pszSink, true);
    ShowFuse(false);
    m_Ad.m_Flags |= kAnimalFlag_Sinking;
    // Taking the fuse away keeps an animal that is going down from exploding, and stops the
    // countdown display.
    m_Ad.m_Fuse = kNoFuse;
    // The animal stays in play while its sinking clip can be seen running. When simulating, or
    // with no name, mesh, clip or length, there is nothing to wait for and it is removed at once.
    if (BaseMesh* pMesh = GetMesh(); pMesh && bHasName && !PayloadCommon::IsSimulating())
    {
        const int32_t nClip = pMesh->FindAnim(ReadText("SinkAnim"));
        if (nClip >= 0 && pMesh->IsAnimPlaying(nClip) && pMesh->GetAnimLength(nClip) > 0.0f)
            return;
    }
    RemoveFromPlay();
}

// The update --------------------------------------------------------------------------------

void AnimalPayload::CountDownFuse()
{
    // A fuse of none stays none: it would otherwise count down from the
    // largest value and show as a warning after the wrap.
    if (m_Ad.m_Fuse == kNoFuse)
        return;
    // Stops at 0 instead of wrapping below it: a fuse of 70 goes to 37, to 4 and then to 0.
    m_Ad.m_Fuse = m_Ad.m_Fuse <= kStepMs ? 0 : m_Ad.m_Fuse - kStepMs;
}

int32_t AnimalPayload::LogicalUpdate(uint32_t uTime)
{
    if (IsInPlay())
    {
        m_Ad.m_TurnLockOut = m_Ad.m_TurnLockOut < kStepMs ? 0 : m_Ad.m_TurnLockOut - kStepMs;
        CountDownFuse();
        if (!IsSinking())
        {
            if (m_Ad.m_Fuse == kNoFuse)
                ShowFuse(false);
            else
            {
                // Whole seconds plus one, so the display never reaches 0 before the blast: 2500 ms
                // shows 3, and 999 ms shows 1.
                const uint32_t uSeconds = static_cast<uint32_t>(static_cast<int32_t>(m_Ad.m_Fuse) / 1000 + 1);
                ShowFuse(uSeconds <= kWarningSeconds);
                if (!PayloadCommon::IsSimulating())
                {
                    const XVector2f p = GetAvatarPosition();
                    GetGadgetHooks().ShowEquipNumbers(p.x, p.y, 0.0f, kFuseRaise, uSeconds);
                }
            }
        }
        // kNoFuse is not 0 either, so animals without a fuse, sinking ones among them, go on to
        // their behaviour.
        if (m_Ad.m_Fuse != 0)
            UpdateBehaviour(uTime);
        else
            ExplodeAndRemove();
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        // Being in play is tested again because the explosion or the behaviour just above may have
        // removed the animal. Heights grow upwards, so a water level above the animal's y means it
        // is under.
        if (IsInPlay() && GetAvatar().IsValid() && pTurn && pTurn->GetWaterLevel() > GetAvatarPosition().y)
            OnEnterWater();
    }
    BasePayload::LogicalUpdate(uTime);
    return 33;
}

void AnimalPayload::UpdateOrientation()
{
    m_afOrientation[0] = 0.0f;
    // Facing 0 and facing 1 turn the mesh a quarter turn in opposite directions; another value
    // leaves it unturned.
    m_afOrientation[1] = GetFacing() == 0 ? -kHalfPi : (GetFacing() == 1 ? kHalfPi : 0.0f);
    m_afOrientation[2] = m_fGroundTilt;
}

// Walking -------------------------------------------------------------------------

void AnimalPayload::ReadWalkTweaks()
{
    // Each as the walk read it before: 0 or false when the entry lacks it
    // (an animal that may not jump has no hurdle ray to scale).
    m_Walk = {};
    const Script::Datum* pEntry = GetEntry();
    if (!pEntry)
        return;
    Script::ToNumber(pEntry, "?StepUpHeight", &m_Walk.fStepUp);
    Script::ToNumber(pEntry, "?StepDownHeight", &m_Walk.fStepDown);
    Script::ToNumber(pEntry, "?HurdleHeight", &m_Walk.fHurdle);
    Script::ToNumber(pEntry, "?WalkSpeed", &m_Walk.fWalkSpeed);
    Script::ToNumber(pEntry, "?ScaleFactorOnX", &m_Walk.fScaleOnX);
    Script::ToNumber(pEntry, "?JumpTurnRayScaleFactor", &m_Walk.fJumpRayScale);
    Script::ToBool(pEntry, "?CanJump", &m_Walk.bCanJump);
    Script::ToBool(pEntry, "?CanTurn", &m_Walk.bCanTurn);
}

bool AnimalPayload::IsPlaceFree(float x, float y)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    AvatarHandle& h = GetAvatar();
    if (!pPhysics || !h.IsValid())
        return false;
    PhysicsAvatar& a = h.GetAvatar();
    const XVector2f vPos = a.m_vPos, vNew = a.m_vNewPos;
    // The avatar itself is moved to the place for the test, and the broadphase told, so that its
    // real shape is tried. Both positions are put back and the broadphase updated again before
    // returning; otherwise later queries would find the animal at the trial place.
    a.m_vPos = a.m_vNewPos = {x, y};
    pPhysics->UpdateBroadphase(h.GetIdent());
    const bool bBlocked = pPhysics->ExploreAvatarInPlace(h.GetIdent(), LocationExplorer(), kAnimalMoveMask);
    a.m_vPos = vPos;
    a.m_vNewPos = vNew;
    pPhysics->UpdateBroadphase(h.GetIdent());
    return !bBlocked;
}

float AnimalPayload::LandRay(const XVector2f& vFrom, const XVector2f& vTo)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    // A negative result reads as no hit, as callers test for values above 0. IsPlaceFree goes the
    // other way and reports a place as blocked when there is no physics.
    if (!pPhysics)
        return -1.0f;
    return pPhysics->RayCast(vFrom, vTo, LocationExplorer(), kLandscapeMask, nullptr);
}

void AnimalPayload::PlaceAvatar(const XVector2f& v)
{
    AvatarHandle& h = GetAvatar();
    PhysicsAvatar& a = h.GetAvatar();
    // Old and new position are set alike, so that no movement is left over between them.
    a.m_vPos = a.m_vNewPos = v;
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
        pPhysics->UpdateBroadphase(h.GetIdent());
}

void AnimalPayload::SettleAt(const XVector2f& v)
{
    AvatarHandle& h = GetAvatar();
    const XVector2f p = h.GetAvatar().m_vPos;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    RayCastResult hit;
    const bool bHit =
        pPhysics && pPhysics->RayCast(p, {p.x, p.y - kSettleRay}, LocationExplorer(), kLandscapeMask, &hit) > 0.0f;
    // Straight up is the default and gives no tilt when there is no landscape to ask. Ground
    // rising to the right has a normal such as (-0.7, 0.7), which makes the tilt about +0.785, an
    // eighth of a turn.
    LandVector n{0.0f, 1.0f, 0.0f};
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        const XVector2f s = bHit ? hit.m_vPoint : XVector2f{0.0f, 1.0f};
        pLand->GetNormal(&n, s.x, s.y, 0.0f, -1.0f, nullptr);
    }
    // The animal leans with the ground it stands on, but its body is a box,
    // which the physics only ever tests upright: the lean is the mesh's,
    // and the avatar keeps angle 0.
    m_fGroundTilt = -XMath::ATan2(n.x, n.y);
    h.GetAvatar().m_fAngle = 0.0f;
    h.SetAngle(0.0f);
    PlaceAvatar(v);
    // Back on the ground after walking off an edge: it walks, it does not
    // fall on.
    h.GetAvatar().SetVelocity({0.0f, 0.0f});
    SetGravityFactor(0.0f);
}

void AnimalPayload::StepAlongGround(float dx, float fStepDown, float fStepUp, bool& rbFound, bool& rbMoved)
{
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    const XVector2f p = h.GetAvatar().m_vPos;
    const float nx = p.x + dx;
    XVector2f best = p;
    rbFound = rbMoved = false;
    // The search runs from high to low. If the place straight ahead is free it starts level and
    // looks for ground below; if not, it starts at the top of the step and looks for the way over.
    float fHeight = IsPlaceFree(nx, p.y) ? 0.0f : fStepUp;
    while (fHeight > fStepDown)
    {
        const XVector2f v{nx, p.y + fHeight};
        // The ray keeps the animal from stepping through thin land: a place may be free and still
        // lie behind a wall.
        if (IsPlaceFree(v.x, v.y) && !(LandRay(p, v) > 0.0f))
        {
            rbFound = true;
            best = v;
        }
        else
        {
            // A blocked place right under a free one is the ground, so the last free place is
            // where to stand. With limits of 5 and -5 and land up to 2 ahead, heights 5, 4 and 3
            // are free, 2 is blocked, and the animal settles at +3. If no place was free, the
            // search goes on down.
            rbMoved = rbFound;
            if (rbMoved)
                break;
        }
        fHeight -= kSearchStep;
    }
    const bool bCanJump = m_Walk.bCanJump, bCanTurn = m_Walk.bCanTurn;
    // An animal that can neither jump nor turn follows the ground or walks off its edge; the look
    // ahead further down is for the others.
    if (!bCanJump && !bCanTurn)
    {
        if (rbMoved)
            SettleAt(best);
        else if (rbFound)
        {
            // Free all the way down: over the edge it goes, and falls (a
            // walking animal's gravity is off: it would walk on air).
            PlaceAvatar({nx, p.y});
            SetGravityFactor(ReadFloat("GravityFactor"));
        }
        return;
    }
    if (!rbFound && !rbMoved)
        return;
    // A drop deeper than the step is seen ahead and taken for a wall.
    const float ax = p.x + m_Walk.fScaleOnX * dx;
    rbMoved = false;
    // Something solid at one of these heights is enough to count as ground ahead. If they are all
    // free, rbMoved stays false, the animal is not moved, and UpdateWalk goes on to jump or turn.
    for (float h2 = fStepDown; h2 < fStepUp; h2 += kSearchStep)
        if (!IsPlaceFree(ax, p.y + h2))
        {
            rbMoved = true;
            break;
        }
    if (rbMoved)
        SettleAt(best);
}

void AnimalPayload::IsHurdleClear(float dx, float /*fLowHeight*/, float fHeight, bool& rbClear)
{
    rbClear = true;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || !GetAvatar().IsValid())
        return;
    // The scale stretches both parts of the ray: a dx of 2, a height of 10 and a scale of 3 aim at
    // 6 across and 30 up. A hit blocks the way if it names a valid avatar.
    const float s = m_Walk.fJumpRayScale;
    const XVector2f p = GetAvatarPosition();
    RayCastResult hit;
    if (pPhysics->RayCast(p, {p.x + s * dx, p.y + s * fHeight}, LocationExplorer(), kAnimalMoveMask, &hit) >= 0.0f &&
        hit.m_Avatar.IsValid())
        rbClear = false;
}

void AnimalPayload::UpdateWalk(uint32_t uTime)
{
    const float fStepUp = m_Walk.fStepUp, fStepDown = m_Walk.fStepDown;
    const float fHurdle = m_Walk.fHurdle;
    // The speed is per second and a step lasts 0.033 s, so a WalkSpeed of 60 makes 1.98 units,
    // signed by the facing.
    const float dx = m_Walk.fWalkSpeed * kStep * FacingSign();
    bool bFound = false, bMoved = false;
    StepAlongGround(dx, fStepDown, fStepUp, bFound, bMoved);
    if (bMoved)
    {
        UpdateDust(uTime);
        return;
    }
    const XVector2f p = GetAvatarPosition();
    const XVector2f o = GetJumpOrigin();
    // An origin of zeros means that no jump is remembered. Being stuck again within the radius of
    // the last take-off means that the jump gained nothing, so the animal turns instead of jumping
    // on the spot for ever.
    if (o.x != 0.0f && o.y != 0.0f)
    {
        const float ox = p.x - o.x, oy = p.y - o.y;
        if (ox * ox + oy * oy < kJumpOriginRadius * kJumpOriginRadius)
        {
            TurnAround();
            m_Ad.m_JumpOrigin[0] = m_Ad.m_JumpOrigin[1] = 0.0f;
            return;
        }
    }
    bool bClear = false;
    IsHurdleClear(dx, -fHurdle, fHurdle, bClear);
    if (bClear)
    {
        Jump();
        // Remembers the place of take-off, read before the jump, for the comparison above when the
        // animal is next stuck.
        m_Ad.m_JumpOrigin[0] = p.x;
        m_Ad.m_JumpOrigin[1] = p.y;
    }
    else
    {
        TurnAround();
        m_Ad.m_JumpOrigin[0] = m_Ad.m_JumpOrigin[1] = 0.0f;
    }
}

void AnimalPayload::UpdateAirborne(uint32_t uTime)
{
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
        h.SetAngle(0.0f);
    m_fGroundTilt = 0.0f;
    // The flag comes from OnContact; until it is set the animal just flies on, upright.
    if (IsLanded())
    {
        Land();
        PlayAnim(m_WalkAnim, true);
    }
}

void AnimalPayload::Jump()
{
    // Cleared first, as a flag left over from the ground would make UpdateAirborne land the animal
    // again at once.
    SetLanded(false);
    XVector3f vImpulse{0.0f, 0.0f, 0.0f};
    GetTweak("JumpImpulse", vImpulse);
    // The tweak is scaled by the step time, and its sideways part follows the facing: (30, 90)
    // adds an impulse of 0.99 across and 2.97 up.
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().AddImpulse({vImpulse.x * kStep * FacingSign(), vImpulse.y * kStep});
    SetGravityFactor(ReadFloat("GravityFactor"));
}

void AnimalPayload::Land()
{
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().SetVelocity({0.0f, 0.0f});
    SetGravityFactor(0.0f);
    EmitDust();
}

void AnimalPayload::StartWalking()
{
    // The walk begins with a small hop under gravity. The contact that ends it sets the landed
    // flag, and Land then switches gravity off for walking.
    SetLanded(false);
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().AddImpulse({2.0f * ReadFloat("WalkSpeed") * kStep * FacingSign(), kWalkLift});
    SetGravityFactor(ReadFloat("GravityFactor"));
}

void AnimalPayload::TurnAround()
{
    // A second turn is refused until the lock-out has run down in LogicalUpdate, so an animal
    // between two walls does not flip on each step. A TurnLockOut of 500 lasts 16 updates of 33
    // ms.
    if (m_Ad.m_TurnLockOut != 0)
        return;
    m_Ad.m_TurnLockOut = ReadUnsigned("TurnLockOut");
    SetFacing(GetFacing() == 0 ? 1 : 0);
}

// Contacts -------------------------------------------------------------------------

void AnimalPayload::OnContact(const PhysicsInteraction& rContact)
{
    const uint32_t uCategory = ContactCategory(rContact);
    switch (uCategory)
    {
    case kCat_ActiveGrub:
        m_Ld.m_GraceSteps = 0;
        if (IsLaunchGrace())
            return;
        break;
    case kCat_Landscape:
    case kCat_Grub:
    case kCat_Obstacle:
        break;
    default:
        return;
    }
    if (!rContact.m_B.IsValid() || !GetAvatar().IsValid())
        return;
    // The stop comes before the test for a bump from above, so hitting a ceiling ends the flight's
    // speed but does not count as landing. That test is for the landscape alone; a grub or an
    // obstacle lands the animal from either side.
    GetAvatar().GetAvatar().SetVelocity({0.0f, 0.0f});
    // A bump from above does not put the animal on its feet.
    if (uCategory == kCat_Landscape && rContact.m_vPoint.y > GetAvatarPosition().y)
        return;
    SetLanded(true);
}

void AnimalPayload::TurnHeading(float& rHeading, float fDelta)
{
    // Keeps the heading between -pi and pi: 3.0 plus 0.5 becomes about -2.78. One correction is
    // made, so the change must not exceed a full turn.
    rHeading += fDelta;
    if (rHeading < -kPi)
        rHeading += 2.0f * kPi;
    if (rHeading > kPi)
        rHeading -= 2.0f * kPi;
}

void AnimalPayload::SetTurnClip(float fPhase)
{
    BaseMesh* pMesh = GetMesh();
    if (PayloadCommon::IsSimulating() || !pMesh)
        return;
    const int32_t nClip = pMesh->FindAnim(ReadText("TurnAnim"));
    if (nClip < 0)
        return;
    // The phase is a share of the clip, not a time: 0.25 of a clip of length 2 sets it to 0.5.
    pMesh->SetAnimTime(nClip, pMesh->GetAnimLength(nClip) * fPhase, false);
    pMesh->SetAnimSpeed(nClip, 1.0f);
}

// Snapshots -------------------------------------------------------------------------

uint32_t AnimalPayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest + BasePayload::SaveData(pDest);
    std::memcpy(p, static_cast<const void*>(&m_Ad), kAnimalDataSize);
    // The padding is cleared in the copy, so that equal states give equal bytes in the snapshot.
    std::memset(p + offsetof(AnimalData, m_Pad), 0, sizeof(m_Ad.m_Pad));
    if (m_pKind)
    {
        // The kind's block is tidied in place before it is copied, so this also touches the live
        // data.
        m_pfnTidyKind(m_pKind);
        std::memcpy(p + kAnimalDataSize, m_pKind, m_uKindSize);
    }
    return GetDataSize();
}

uint32_t AnimalPayload::LoadData(const uint8_t* pSource)
{
    // Reads in the order in which SaveData writes: the base's part, the shared animal block, then
    // the kind's block if there is one. A change to one method has to be made in the other.
    const uint8_t* p = pSource + BasePayload::LoadData(pSource);
    std::memcpy(static_cast<void*>(&m_Ad), p, kAnimalDataSize);
    if (m_pKind)
        std::memcpy(m_pKind, p + kAnimalDataSize, m_uKindSize);
    return GetDataSize();
}

void AnimalPayload::PostLoad()
{
    // The entry is bound again here (none out of play); its walk tweaks
    // with it.
    BasePayload::PostLoad();
    ReadWalkTweaks();
}

void AnimalPayload::RegisterProperties()
{
    BasePayload::RegisterProperties();
    // Each range is given by its start and the byte just past its end.
    Property::Register(&m_Ad, reinterpret_cast<const uint8_t*>(&m_Ad) + sizeof(m_Ad));
    if (m_pKind)
        Property::Register(m_pKind, static_cast<const uint8_t*>(m_pKind) + m_uKindSize);
}
