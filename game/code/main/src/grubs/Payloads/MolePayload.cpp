/*
 * Runs the mole with two state variables. m_State selects the movement that UpdateBehaviour steps,
 * while m_DigState decides how the fire input, ExplodeAndRemove and contacts are answered. From
 * Walking, Dig either burrows straight down at once or goes through Preparing and Leaping until a
 * contact with the land calls StartBurrow. The burrow is steered by a heading that GetGadgetStatus
 * changes and UpdateBurrow turns into a direction each step. It ends in ExplodeAndLeave when the
 * mole breaks into the open, meets something or reaches land it cannot dig.
 */
#include "grubs/Payloads/MolePayload.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "landscape/BaseLandscape.h"
#include "xmath/XMath.h"
#include "xmath/XVector3.h"

namespace
{
constexpr GUID CLSID_MolePayload = GetPayloadClassId(kPayload_Mole);
constexpr char kRunLoop[] = "Fendle/Weapons/MoleRunLoop";
constexpr char kDigLoop[] = "Fendle/Weapons/MoleDigLoop";
constexpr char kJumpSound[] = "Fendle/Weapons/MoleJump";
constexpr float kPi = 3.14159265358979323846f;
constexpr float kStep = 0.033f;
// The payload sensor's landscape category.
constexpr uint32_t kLandscapeBit = 0x1;

// The numbers are the channels GetGadgetStatus reads: 0 starts the dig and later the blast, 1
// steers the burrow.
const InputChannelBinding kMoleBindings[] = {{"Fire", 0}, {"WalkLeftRight", 1}};
InputChannelMap g_MoleInputMap;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(MolePayload, AnimalPayload, XEntityClass, &CLSID_MolePayload, &g_GameUnit)

MolePayload::MolePayload() : m_Link("MolePayload", m_Md.m_LinkId, m_Md.m_Input, kMoleBindings, g_MoleInputMap)
{
    SetKindBlock(m_Md, &m_Link);
}

void MolePayload::Initialise()
{
    AnimalPayload::Initialise();
    m_pRunLoop = BaseSound::CreateChild(this, kRunLoop);
    m_pDigLoop = BaseSound::CreateChild(this, kDigLoop);
    m_nBurrowEffect = -1;
}

HRESULT MolePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = AnimalPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    m_Md.m_Mode = rDrop.m_Mode[0] != 0 ? kMode_LeapUp : 0;
    m_WalkAnim = ReadText(IsLeapUp() ? "AltWalkAnim" : "WalkAnim");
    PlayAnim(m_WalkAnim, true);
    // Has to come before Land, which starts the run loop only for a mole above ground. A reused
    // mole may still hold the dig state of its last run.
    m_Md.m_DigState = kDig_Above;
    StopLoop(m_pDigLoop.Get());
    StartLoop(m_pRunLoop.Get());
    Land();
    // The effect is only created here and is started by StartBurrow. The test for -1 keeps a
    // second activation from losing the index of an effect that still exists.
    if (!PayloadCommon::IsSimulating() && m_nBurrowEffect == -1)
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            const char* pszBurrow = ReadText("BurrowEffect");
            if (*pszBurrow)
                m_nBurrowEffect = pEffects->CreateParticleEffect(pszBurrow);
        }
    return hr;
}

void MolePayload::RemoveFromPlay()
{
    StopLoop(m_pRunLoop.Get());
    StopLoop(m_pDigLoop.Get());
    if (m_nBurrowEffect != -1)
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            pEffects->StopParticleEffect(m_nBurrowEffect, true);
            pEffects->DetachParticleEffect(m_nBurrowEffect);
            pEffects->DestroyParticleEffect(m_nBurrowEffect);
        }
    m_nBurrowEffect = -1;
    AnimalPayload::RemoveFromPlay();
}

void MolePayload::Explode()
{
    StopLoop(m_pRunLoop.Get());
    StopLoop(m_pDigLoop.Get());
    AnimalPayload::Explode();
}

void MolePayload::ExplodeAndLeave()
{
    Explode();
    RemoveFromPlay();
}

void MolePayload::UpdateOrientation()
{
    // In these two states SetTurnClip shows which way the body points, so no tilt from the base is
    // added to it.
    if (m_Md.m_State == kMole_Leaping || m_Md.m_State == kMole_Burrowing)
    {
        m_afOrientation[0] = m_afOrientation[1] = m_afOrientation[2] = 0.0f;
        return;
    }
    AnimalPayload::UpdateOrientation();
}

void MolePayload::StartSinking()
{
    if (m_Md.m_DigState == kDig_Above)
        StopLoop(m_pRunLoop.Get());
    m_Md.m_State = kMole_Sinking;
    AnimalPayload::StartSinking();
}

void MolePayload::Jump()
{
    // A repeated call must not run the base's jump a second time.
    if (m_Md.m_State == kMole_Jumping)
        return;
    if (m_Md.m_DigState == kDig_Above)
        StopLoop(m_pRunLoop.Get());
    m_Md.m_State = kMole_Jumping;
    AnimalPayload::Jump();
}

void MolePayload::Land()
{
    if (m_Md.m_DigState == kDig_Above)
        StartLoop(m_pRunLoop.Get());
    m_Md.m_State = kMole_Walking;
    AnimalPayload::Land();
}

// The fuse stands still while the dig has begun but the mole is not in the
// land yet.
void MolePayload::CountDownFuse()
{
    if (m_Md.m_DigState != kDig_Begun)
        AnimalPayload::CountDownFuse();
}

void MolePayload::ExplodeAndRemove()
{
    // Above ground the request to explode starts the dig instead, and only a burrowing mole blows.
    // In kDig_Begun nothing happens, so a leap under way is not cut short.
    if (m_Md.m_DigState == kDig_Above)
        Dig();
    else if (m_Md.m_DigState == kDig_Burrowing)
        ExplodeAndLeave();
}

// Walking and digging ---------------------------------------------------------------

void MolePayload::UpdateWalk(uint32_t uTime)
{
    // The distance of one step, signed by the facing: a WalkSpeed of 30 moves the mole 0.99 units.
    const float dx = ReadFloat("WalkSpeed") * kStep * FacingSign();
    const float fStepDown = ReadFloat("StepDownHeight"), fStepUp = ReadFloat("StepUpHeight");
    bool bFound = false, bMoved = false;
    StepAlongGround(dx, fStepDown, fStepUp, bFound, bMoved);
    // No ground within the step heights means an edge, and the mole turns back without looking at
    // hurdles.
    if (!bFound)
    {
        TurnAround();
        return;
    }
    bool bClear = false;
    IsHurdleClear(dx, fStepDown, fStepUp, bClear);
    // Ground was found but the step was not made, so the mole tries to jump. If it did move but
    // the way ahead is blocked, it turns round.
    if (!bMoved)
        Jump();
    else if (!bClear)
        TurnAround();
}

void MolePayload::Dig()
{
    if (IsLeapUp())
    {
        PrepareLeap();
        return;
    }
    StopAllAnims();
    StartBurrow(0.0f, -1.0f);
}

void MolePayload::PrepareLeap()
{
    if (m_Md.m_State == kMole_Preparing)
        return;
    m_Md.m_State = kMole_Preparing;
    // Begun halts the fuse in CountDownFuse and lets OnContact start the burrow on touching land.
    m_Md.m_DigState = kDig_Begun;
    StopLoop(m_pRunLoop.Get());
    StopLoop(m_pDigLoop.Get());
    RestartFuse();
    PlayAnim(ReadText("JumpAnim"), false);
}

void MolePayload::Leap()
{
    // UpdateBehaviour calls this in each step of Preparing, and the leap waits until the jump clip
    // has ended.
    if (IsClipPlaying("JumpAnim"))
        return;
    XVector3f vImpulse{0.0f, 0.0f, 0.0f};
    GetTweak("LeapImpulse", vImpulse);
    // The impulse is scaled to one step and mirrored by the facing: a tweak of (100, 300) with a
    // facing sign of -1 gives (-3.3, 9.9).
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().AddImpulse({vImpulse.x * kStep * FacingSign(), vImpulse.y * kStep});
    PlayAtAnimal(kJumpSound);
    SetGravityFactor(ReadFloat("GravityFactor"));
    if (!IsClipPlaying("DigAnim"))
        PlayAnim(ReadText("DigAnim"), true);
    if (m_Md.m_DigState == kDig_Above)
        StopLoop(m_pRunLoop.Get());
    m_Md.m_State = kMole_Leaping;
}

// The mole tips over at the top of its leap.
void MolePayload::UpdateLeap()
{
    const float vy = GetAvatar().IsValid() ? GetAvatar().GetAvatar().m_vVel.y : 0.0f;
    // The clip position is a fraction of a full turn, so 0.5 shows the mole upside down, nose
    // first on its way down.
    SetTurnClip(vy >= 0.0f ? 0.0f : 0.5f);
}

void MolePayload::StartBurrow(float dx, float dy)
{
    // Entering again would refill the fuse and restart the effect, so a burrowing mole is left
    // alone.
    if (m_Md.m_State == kMole_Burrowing)
        return;
    m_Md.m_State = kMole_Burrowing;
    m_Md.m_DigState = kDig_Burrowing;
    StopLoop(m_pRunLoop.Get());
    StartLoop(m_pDigLoop.Get());
    RestartFuse();
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        // From here UpdateBurrow places the avatar itself, and speed left over from the leap would
        // carry it off that path.
        h.GetAvatar().SetVelocity({0.0f, 0.0f});
        // Underground the mole meets no land.
        h.ClearCategoryBits(kLandscapeBit);
    }
    SetGravityFactor(0.0f);
    m_Md.m_Direction[0] = dx;
    m_Md.m_Direction[1] = dy;
    // The heading is measured from straight up, matching the sine and cosine UpdateBurrow takes of
    // it: a dy of 1 gives 0 and a dy of -1 gives pi. The facing only picks the sign.
    const float fHeading = XMath::ApproxAcos(dy);
    m_Md.m_Heading = GetFacing() == 0 ? -fHeading : fHeading;
    if (m_nBurrowEffect != -1 && h.IsValid())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            const XVector2f p = h.GetAvatar().m_vPos;
            pEffects->StartParticleEffectAt(p.x, p.y, m_nBurrowEffect);
            pEffects->AttachParticleEffect(m_nBurrowEffect, h, false);
        }
    PlayAnim(ReadText("DigAnim"), true);
}

bool MolePayload::IsOpenAhead()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // Without a landscape there is nothing to dig in, and the answer makes UpdateBurrow end the
    // burrow.
    if (!pLand)
        return true;
    const float d = ReadFloat("BurrowFallingCheckDist");
    const XVector2f p = GetAvatarPosition();
    return pLand->IsRectClear(p.x + m_Md.m_Direction[0] * d, p.y + m_Md.m_Direction[1] * d, ReadFloat("CollisionWidth"),
                              d / 2.0f);
}

void MolePayload::UpdateBurrow()
{
    SetGravityFactor(0.0f);
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    const XVector2f p = h.GetAvatar().m_vPos;
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(m_Md.m_Heading, &s, &c);
    m_Md.m_Direction[0] = s;
    m_Md.m_Direction[1] = c;
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    // The land is judged at the present position, before the step. The whole landscape, the single
    // pixel under the mole or the strike hooks can each forbid digging, and the mole then blows
    // where it is.
    if ((pLand && (pLand->IsIndestructible() ||
                   pLand->IsIndestructiblePixel(pLand->WorldToPixelX(p.x), pLand->WorldToPixelY(p.y)))) ||
        GetStrikeHooks().IsTerrainIndestructible())
    {
        ExplodeAndLeave();
        return;
    }
    // A BurrowSpeed of 100 gives steps of 3.3 units; at a heading of pi/2 that is (3.3, 0).
    const float fSpeed = ReadFloat("BurrowSpeed") * kStep;
    const XVector2f step{s * fSpeed, c * fSpeed};
    const XVector2f q{p.x + step.x, p.y + step.y};
    PlaceAvatar(q);
    static const uint32_t s_uExplorer = Postmaster_GetSensorId("LocationExplorer");
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    // The avatar is explored where it stands, so it has to be placed at the new point first.
    if (pPhysics && pPhysics->ExploreAvatarInPlace(h.GetIdent(), s_uExplorer, kBurrowMask))
    {
        ExplodeAndLeave();
        return;
    }
    if (pLand)
    {
        const float fRadius = ReadFloat("BurrowGougeRadius"), fAhead = ReadFloat("DistanceAheadMultiplier");
        // One crater opens the way ahead and the next clears the mole's own place. A step of (0,
        // -3.3) with a multiplier of 2 puts the first 6.6 units below it.
        pLand->CutCrater(q.x + step.x * fAhead, q.y + step.y * fAhead, fRadius);
        pLand->CutCrater(q.x, q.y, fRadius);
    }
    const float fHeading = m_Md.m_Heading;
    // Turns the heading into a fraction of a full turn running the other way: pi/2 gives 0.75,
    // -pi/2 gives 0.25, and straight down gives 0.5 from either sign, as in UpdateLeap.
    SetTurnClip(fHeading >= 0.0f ? (2.0f * kPi - fHeading) / (2.0f * kPi) : -fHeading / (2.0f * kPi));
    // Tested after the cutting, so BurrowFallingCheckDist has to reach past the crater ahead, or
    // the mole's own tunnel could pass for open air.
    if (IsOpenAhead())
        ExplodeAndLeave();
}

void MolePayload::UpdateBehaviour(uint32_t uTime)
{
    switch (m_Md.m_State)
    {
    case kMole_Walking:
        UpdateWalk(uTime);
        break;
    case kMole_Jumping:
        UpdateAirborne(uTime);
        break;
    case kMole_Sinking:
        UpdateSunk(uTime);
        break;
    case kMole_Preparing:
        Leap();
        break;
    case kMole_Leaping:
        UpdateLeap();
        break;
    case kMole_Burrowing:
        UpdateBurrow();
        break;
    default:
        break;
    }
}

// Input and contacts ---------------------------------------------------------------

void MolePayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    if (!IsInPlay())
        return;
    // A press while the leap is under way does nothing. After a blast the function returns at
    // once, so a mole that has left play is not steered.
    if (WasPressed(m_Md.m_Input, g_MoleInputMap, 0))
    {
        if (m_Md.m_DigState == kDig_Above)
            Dig();
        else if (m_Md.m_DigState == kDig_Burrowing)
        {
            ExplodeAndLeave();
            return;
        }
    }
    if (m_Md.m_DigState != kDig_Burrowing || !g_MoleInputMap.IsBuilt())
        return;
    // The rate counts half turns per second: 1 gives about 0.104 radians a step. If both direction
    // bits are set, the two changes cancel out.
    const float fRate = ReadFloat("BurrowTurnRate") * kPi * kStep;
    const uint8_t uSteer = m_Md.m_Input.GetState(1).m_Value;
    if (uSteer & kInputState_Negative)
        AddHeading(-fRate);
    if (uSteer & kInputState_Positive)
        AddHeading(fRate);
}

void MolePayload::OnContact(const PhysicsInteraction& rContact)
{
    if (m_Md.m_DigState == kDig_Above)
    {
        AnimalPayload::OnContact(rContact);
        return;
    }
    const uint32_t uCategory = ContactCategory(rContact);
    if (uCategory != PayloadCommon::kCat_Landscape)
    {
        if (uCategory == PayloadCommon::kCat_ActiveGrub)
        {
            m_Ld.m_GraceSteps = 0;
            if (IsLaunchGrace())
                return;
        }
        // Moved to the point of contact first, so that the blast is centred there.
        PlaceAvatar(rContact.m_vPoint);
        ExplodeAndLeave();
        return;
    }
    // Only a leaping or preparing mole reacts to land. A normal with y 0.7 sends it straight up,
    // one with y -0.7 or 0 straight down.
    if (m_Md.m_DigState == kDig_Begun)
        StartBurrow(0.0f, rContact.m_vNormal.y > 0.0f ? 1.0f : -1.0f);
}
