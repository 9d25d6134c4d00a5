/*
 * Runs an animal that switches from the walking of its base class to a flight it steps by hand.
 * The state in m_Rd decides what a step does: UpdateBehaviour hands walking, jumping and sinking
 * to the animal base and moves a flying or falling yak itself through Move. Headings are radians
 * from straight up, positive to the right, and Move turns them into the direction that OnContact
 * and SteerToTarget read. Player input arrives in GetGadgetStatus and computer control in
 * LogicalUpdate; both lead to TakeOff and AddHeading. The camera request taken at take-off stays
 * held through flight and fall until RemoveFromPlay gives it back.
 */
#include "grubs/Payloads/RocketYakPayload.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "landscape/BaseLandscape.h"
#include "xmath/XMath.h"

namespace
{
constexpr GUID CLSID_RocketYakPayload = GetPayloadClassId(kPayload_RocketYak);
constexpr char kRunLoop[] = "Fendle/Weapons/YakRunLoop";
constexpr char kFlyLoop[] = "Fendle/Weapons/YakFlyLoop";
constexpr char kJumpSound[] = "Fendle/Weapons/YakJump";
constexpr char kTakeOffSound[] = "Fendle/Weapons/YakTakeOff";
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kStep = 0.033f;
constexpr int32_t kNoRequest = -1;

// The numbers are the channel indices that GetGadgetStatus passes to WasPressed (0) and GetState
// (1), so this table and those calls must change together.
const InputChannelBinding kRocketYakBindings[] = {{"Fire", 0}, {"WalkLeftRight", 1}};
InputChannelMap g_RocketYakInputMap;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(RocketYakPayload, AnimalPayload, XEntityClass, &CLSID_RocketYakPayload, &g_GameUnit)

RocketYakPayload::RocketYakPayload()
    : m_Link("RocketYakPayload", m_Rd.m_LinkId, m_Rd.m_Input, kRocketYakBindings, g_RocketYakInputMap)
{
    SetKindBlock(m_Rd, &m_Link);
}

void RocketYakPayload::Initialise()
{
    AnimalPayload::Initialise();
    m_pRunLoop = BaseSound::CreateChild(this, kRunLoop);
    m_pFlyLoop = BaseSound::CreateChild(this, kFlyLoop);
    // The block starts zeroed, and 0 differs from kNoRequest, so without this line RemoveFromPlay
    // could withdraw a request that was never made.
    m_Rd.m_CameraRequest = kNoRequest;
}

bool RocketYakPayload::IsComputerPlayed() const
{
    const int32_t nTeam = GetOwnerTeam();
    // A negative team is ruled out before the cast, which would turn -1 into a huge unsigned
    // index. A yak without a valid team counts as not computer-played.
    return nTeam >= 0 && static_cast<uint32_t>(nTeam) < MatchSpec::GetNumTeams() &&
           MatchSpec::IsTeamCpu(static_cast<uint32_t>(nTeam));
}

void RocketYakPayload::StopLoops()
{
    StopLoop(m_pRunLoop.Get());
    StopLoop(m_pFlyLoop.Get());
}

HRESULT RocketYakPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = AnimalPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    m_Rd.m_Heading = rDrop.m_Rotation[2];
    m_uSteerNotedTurn = ~0u;
    // Runs once the base activation has succeeded, and puts a reused yak back into the walking
    // state with the run loop playing, whatever state it was left in.
    Land();
    return hr;
}

void RocketYakPayload::RemoveFromPlay()
{
    StopLoops();
    if (m_Rd.m_CameraRequest != kNoRequest)
        GetStrikeHooks().WithdrawCameraRequest(m_Rd.m_CameraRequest);
    // Cleared after the withdrawal so that a second removal has no request to give back.
    m_Rd.m_CameraRequest = kNoRequest;
    AnimalPayload::RemoveFromPlay();
}

void RocketYakPayload::Explode()
{
    StopLoops();
    AnimalPayload::Explode();
}

void RocketYakPayload::UpdateOrientation()
{
    const bool bAloft = m_Rd.m_State == kRocketYak_Flying || m_Rd.m_State == kRocketYak_Falling;
    m_afOrientation[0] = m_afOrientation[2] = 0.0f;
    // On the ground facing 0 gives a yaw of -pi/2, facing 1 gives pi/2 and other values give 0.
    // Aloft the yaw stays 0 and the clip phase set by Move shows the heading instead.
    m_afOrientation[1] = bAloft ? 0.0f : (GetFacing() == 0 ? -kHalfPi : (GetFacing() == 1 ? kHalfPi : 0.0f));
}

void RocketYakPayload::OnContact(const PhysicsInteraction& rContact)
{
    // A flight ends on what the yak flies into, not on the ground it took off
    // from: the step after the take-off still finds it resting there (it has
    // not moved yet), a contact behind it along its flight.
    if (m_Rd.m_State == kRocketYak_Flying)
    {
        const XVector2f p = GetAvatarPosition();
        // Projects the contact onto the flight direction. Just after take-off at (10, 5) with
        // direction (0, 1), ground contact at (10, 4.5) gives -0.5 and is ignored; a ceiling at
        // (10, 5.5) gives 0.5 and ends the flight. Exactly 0 counts as ahead.
        const float fAhead =
            (rContact.m_vPoint.x - p.x) * m_Rd.m_Direction[0] + (rContact.m_vPoint.y - p.y) * m_Rd.m_Direction[1];
        if (fAhead < 0.0f)
            return;
    }
    if (m_Rd.m_State == kRocketYak_Flying || m_Rd.m_State == kRocketYak_Falling)
    {
        // The blast goes off before the yak leaves play, and the return keeps the animal base from
        // handling a contact of a payload already removed.
        Explode();
        RemoveFromPlay();
        return;
    }
    AnimalPayload::OnContact(rContact);
}

void RocketYakPayload::StartSinking()
{
    // From here UpdateBehaviour calls UpdateSunk and no longer Move, so a yak that meets water in
    // flight stops following its heading.
    m_Rd.m_State = kRocketYak_Sinking;
    StopTrailEffect();
    AnimalPayload::StartSinking();
}

void RocketYakPayload::Jump()
{
    // The clip is played even when the yak is already jumping; the sound, the state change and the
    // base's jump happen on entry alone.
    PlayAnim(ReadText(GetFacing() == 0 ? "JumpLeftAnim" : "JumpRightAnim"), true);
    if (m_Rd.m_State == kRocketYak_Jumping)
        return;
    StopLoops();
    PlayAtAnimal(kJumpSound);
    m_Rd.m_State = kRocketYak_Jumping;
    AnimalPayload::Jump();
}

void RocketYakPayload::Land()
{
    StartLoop(m_pRunLoop.Get());
    StopLoop(m_pFlyLoop.Get());
    m_Rd.m_State = kRocketYak_Walking;
    AnimalPayload::Land();
}

// Flight -------------------------------------------------------------------------

// Straight up whatever its facing: the heading starts at 0. A camera
// request still held is withdrawn first (the camera manager would keep it
// for good).
void RocketYakPayload::TakeOff()
{
    if (m_Rd.m_State == kRocketYak_Flying)
        return;
    m_Rd.m_State = kRocketYak_Flying;
    // Speed left over from walking or jumping would add to the steps Move makes by hand, so
    // velocity and gravity both go to zero.
    if (GetAvatar().IsValid())
        GetAvatar().GetAvatar().SetVelocity({0.0f, 0.0f});
    SetGravityFactor(0.0f);
    m_Rd.m_Direction[0] = 0.0f;
    m_Rd.m_Direction[1] = 1.0f;
    m_Rd.m_Heading = 0.0f;
    AttachTrailEffect();
    PlayAnim(ReadText("FlyAnim"), true);
    SetTurnClip(0.0f);
    StopLoop(m_pRunLoop.Get());
    StartLoop(m_pFlyLoop.Get());
    PlayAtAnimal(kTakeOffSound);
    m_Rd.m_TurnRate = 0.0f;
    StrikeHooks& rStrike = GetStrikeHooks();
    if (m_Rd.m_CameraRequest != kNoRequest)
        rStrike.WithdrawCameraRequest(m_Rd.m_CameraRequest);
    m_Rd.m_CameraRequest =
        PayloadCommon::IsSimulating() ? kNoRequest : rStrike.RequestCameraLock(Trackable::GetHandle().m_uValue);
}

void RocketYakPayload::EndFlight()
{
    // Heading and camera request are left alone: Move keeps stepping along the last heading, now
    // with gravity factor 1, and the camera keeps following the fall.
    PlayAnim(ReadText("FallAnim"), true);
    StopTrailEffect();
    StopLoop(m_pFlyLoop.Get());
    PlayAtAnimal(kJumpSound);
    m_Rd.m_State = kRocketYak_Falling;
}

void RocketYakPayload::Move(float fGravity, float fPhase)
{
    SetGravityFactor(fGravity);
    float s = 0.0f, c = 1.0f;
    // Sine goes to x and cosine to y, so heading 0 is (0, 1), straight up, and pi/2 is (1, 0), to
    // the right.
    XMath::SinCos(m_Rd.m_Heading, &s, &c);
    m_Rd.m_Direction[0] = s;
    m_Rd.m_Direction[1] = c;
    AvatarHandle& h = GetAvatar();
    if (!h.IsValid())
        return;
    // The distance of one 33 ms step: a FlySpeed of 10 moves the yak 0.33 units.
    const float fStride = ReadFloat("FlySpeed") * kStep;
    const XVector2f p = h.GetAvatar().m_vPos;
    PlaceAvatar({p.x + s * fStride, p.y + c * fStride});
    SetTurnClip(fPhase);
    if (m_Rd.m_CameraRequest != kNoRequest)
    {
        const XVector2f q = h.GetAvatar().m_vPos;
        GetStrikeHooks().SetCameraTargetPosition(m_Rd.m_CameraRequest, q.x, q.y, 0.0f);
    }
}

void RocketYakPayload::UpdateBehaviour(uint32_t uTime)
{
    const float h = m_Rd.m_Heading;
    switch (m_Rd.m_State)
    {
    case kRocketYak_Walking:
        UpdateWalk(uTime);
        break;
    case kRocketYak_Jumping:
        UpdateAirborne(uTime);
        break;
    case kRocketYak_Sinking:
        UpdateSunk(uTime);
        break;
    case kRocketYak_Flying:
        // Maps the heading to a clip phase from 0 to 1: pi/2 gives 0.75, -pi/2 gives 0.25, and
        // both pi and -pi give 0.5, so the pose does not jump when the heading wraps at the
        // bottom.
        Move(0.0f, h >= 0.0f ? (2.0f * kPi - h) / (2.0f * kPi) : -h / (2.0f * kPi));
        break;
    case kRocketYak_Falling:
        // A fall holds the phase of a level heading: 0.75 is what pi/2 gives in flight, 0.25 what
        // -pi/2 gives.
        Move(1.0f, h >= 0.0f ? 0.75f : 0.25f);
        break;
    default:
        break;
    }
}

// Input ----------------------------------------------------------------------------

void RocketYakPayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    if (!IsInPlay() || IsComputerPlayed())
        return;
    const bool bAloft = m_Rd.m_State == kRocketYak_Flying || m_Rd.m_State == kRocketYak_Falling;
    if (bAloft)
        for (int i = 0; i < 3; ++i)
            rStatus.m_abFlags[i] = !IsInPlay();
    if (WasPressed(m_Rd.m_Input, g_RocketYakInputMap, 0))
    {
        if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
            pTurn->SetGrubMoved(true);
        switch (m_Rd.m_State)
        {
        case kRocketYak_Flying:
            // The state is now falling, so the steering further down is skipped in this same call.
            EndFlight();
            break;
        case kRocketYak_Falling:
            Explode();
            RemoveFromPlay();
            return;
        case kRocketYak_Sinking:
            break;
        default:
            for (int i = 0; i < 3; ++i)
                rStatus.m_abFlags[i] = !IsInPlay();
            TakeOff();
            break;
        }
    }
    if (m_Rd.m_State != kRocketYak_Flying || !g_RocketYakInputMap.IsBuilt())
        return;
    // Radians turned per call: a TurnRate of 1 gives about 0.104, or half a turn in roughly 30
    // calls.
    const float fRate = ReadFloat("TurnRate") * kPi * kStep;
    const uint8_t uSteer = m_Rd.m_Input.GetState(1).m_Value;
    if (uSteer & kInputState_Positive)
        AddHeading(fRate);
    if (uSteer & kInputState_Negative)
        AddHeading(-fRate);
    // A scripted run's log shows that the player's keys turned the flight
    // (a key held this step; both at once would turn nothing).
    const bool bRight = (uSteer & kInputState_Positive) != 0, bLeft = (uSteer & kInputState_Negative) != 0;
    if (bRight != bLeft)
        PayloadCommon::NoteOncePerTurn(m_uSteerNotedTurn, bRight ? "RocketYakSteer right" : "RocketYakSteer left");
}

// The computer ---------------------------------------------------------------------

int32_t RocketYakPayload::LogicalUpdate(uint32_t uTime)
{
    if (IsInPlay() && IsComputerPlayed())
        UpdateComputerControl();
    return AnimalPayload::LogicalUpdate(uTime);
}

void RocketYakPayload::UpdateComputerControl()
{
    if (m_Rd.m_State == kRocketYak_Flying)
    {
        SteerToTarget();
        return;
    }
    // A falling or sinking yak is left alone. The computer's control has no step that ends a
    // flight, so that is left to a contact.
    if (m_Rd.m_State != kRocketYak_Walking && m_Rd.m_State != kRocketYak_Jumping)
        return;
    // Open sky above the yak and both its sides (no land at all counts as
    // open): off it goes.
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        const XVector2f p = GetAvatarPosition();
        const float fHeight = pLand->GetWorldHeight() - p.y;
        const float w = ReadFloat("CollisionWidth");
        // Three columns are probed up to the top of the world. With a CollisionWidth of 2 and the
        // yak at x 30 they are 30, 28 and 32; a result of 0 or more means land was found and the
        // yak waits.
        for (float dx : {0.0f, -w, w})
            if (pLand->FirstSolidAbove(p.x + dx, p.y, fHeight) >= 0.0f)
                return;
    }
    TakeOff();
}

// The flight's turn eases towards the side the target lies on, slowly
// while land stands between. The yak flies by its heading, not through the
// physics, so its flight direction stands for its velocity.
void RocketYakPayload::SteerToTarget()
{
    float tx = 0.0f, ty = 0.0f;
    if (!GetGadgetHooks().GetTargetPosition(&tx, &ty))
        return;
    const XVector2f p = GetAvatarPosition();
    bool bBlocked = false;
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        LandVector to{tx, ty, 0.0f};
        bBlocked = pLand->LineHit(LandVector{p.x, p.y, 0.0f}, &to);
    }
    // The share of the gap to the wanted turn that is closed in one step. With AITurnSpeedUp 1 it
    // is 4% in the open and 0.1% with land in the way.
    const float f = ReadFloat("AITurnSpeedUp") * (bBlocked ? 0.001f : 0.04f);
    const float dx = tx - p.x, dy = ty - p.y;
    const float vx = m_Rd.m_Direction[0], vy = m_Rd.m_Direction[1];
    // The sign tells the side: flying up (0, 1) with the target 5 to the right gives 5, so the
    // turn is positive and the heading swings right. A target dead ahead or dead behind gives 0
    // and the turn eases out.
    const float fCross = dx * vy - dy * vx;
    const float fTurn = ReadFloat("TurnRate");
    const float fDesired = fCross > 0.0f ? fTurn : (fCross < 0.0f ? -fTurn : 0.0f);
    m_Rd.m_TurnRate = (1.0f - f) * m_Rd.m_TurnRate + f * fDesired;
    AddHeading(m_Rd.m_TurnRate);
}
