/*
 * Runs the flight as a four-state machine in Process: aim, fly, wait for the blast to play out,
 * done. Launch fixes the angle, speed, start point and end time in the tracked block, and FlyStep
 * works from those values alone, so steering has no effect once airborne. Each flying step moves
 * and digs (Tunnel), hits what the sensor met (Strike), then tests the clock (FinishFlight). Any
 * part of a step ends the flight by setting the end time to 0, which the last part sees at once.
 * Sounds, effects, HUD and pose calls are skipped while simulating.
 */
#include "grubs/Gadgets/KamikazeGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MeleeGadget.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(KamikazeGadget, BaseGadget, XEntityClass, &CLSID_KamikazeGadget, &g_GameUnit)

namespace
{
constexpr float kPi = 3.1415927f;
// The kamikaze sensor's categories: a body to strike, an obstacle.
constexpr uint32_t kPushable = 1;
constexpr uint32_t kNotPushable = 2;
} // namespace

KamikazeGadget::KamikazeGadget() = default;

// Destroys the sensor here as well as in Shutdown, which covers a gadget deleted without having
// been shut down.
KamikazeGadget::~KamikazeGadget()
{
    m_pReleaseSound = nullptr;
    StrikeWorld::Destroy(m_Kd.m_Sensor);
}

void KamikazeGadget::Initialise()
{
    BaseGadget::Initialise();
    for (StrikeAvatar& rHit : m_Kd.m_Hit)
        rHit = StrikeAvatar();
    m_pReleaseSound = BaseSound::CreateChild(this, "Fendle/SoundBankMisc_KAMIKAZERELEASE");
    m_BlastEffectId = -1;
    m_TrailEffectId = -1;
}

void KamikazeGadget::Shutdown()
{
    StrikeWorld::Destroy(m_Kd.m_Sensor);
    BaseGadget::Shutdown();
}

uint32_t KamikazeGadget::GetDataSize() { return kKamikazeDataSize + BaseGadget::GetDataSize(); }

// Writes this class's 160 bytes first and the base gadget's after them; LoadData must read in the
// same order. Padding is zeroed so that equal states give equal bytes. The effect ids and the
// release sound lie outside the block, so a restore leaves them as they are.
uint32_t KamikazeGadget::SaveData(uint8_t* pDest)
{
    m_Kd.m_Sensor.m_Pad = 0;
    for (StrikeAvatar& rHit : m_Kd.m_Hit)
        rHit.m_Pad = 0;
    std::memcpy(pDest, &m_Kd, kKamikazeDataSize);
    return kKamikazeDataSize + BaseGadget::SaveData(pDest + kKamikazeDataSize);
}

uint32_t KamikazeGadget::LoadData(const uint8_t* pSource)
{
    // The cast to void* is there because the block has default member initialisers and so is not a
    // trivial type, which compilers may warn about when it is overwritten with memcpy.
    std::memcpy(static_cast<void*>(&m_Kd), pSource, kKamikazeDataSize);
    return kKamikazeDataSize + BaseGadget::LoadData(pSource + kKamikazeDataSize);
}

StrikeAvatar KamikazeGadget::GetOwnerAvatar() const { return MeleeGadget::OwnerAvatarOf(*this); }

float KamikazeGadget::SensorRadius() const
{
    StrikeHooks& rStrike = GetStrikeHooks();
    const int32_t Ident = GetGrubIdent();
    const float s = rStrike.GetClassValue(Ident, "GrubScale", 1.0f);
    const float w = rStrike.GetClassValue(Ident, "CollisionBoxHeight", 1.0f);
    const float h = rStrike.GetClassValue(Ident, "CollisionBoxWidth", 1.0f);
    // The full diagonal of the scaled collision box, not half of it: a scale of 1 with sides 3 and
    // 4 gives 5 before the angle's scale is applied.
    const float r = std::sqrt((s * w) * (s * w) + (s * h) * (s * h));
    // The angle's integer part picks the scale: 89.9 counts as 89.
    const int32_t Whole = static_cast<int32_t>(m_Kd.m_Angle);
    // Truncation goes toward zero, so -90.7 counts as -90 and takes the horizontal scale, while
    // everything between -1 and 1, both excluded, counts as 0 and takes the vertical one. Only the
    // slanted case has a default of 1 for a missing value.
    float fScale = 1.0f;
    if (Whole == 90 || Whole == -90)
        fScale = ReadFloat("CollisionRadiusScale_Horiz");
    else if (Whole == 0 || Whole == 180)
        fScale = ReadFloat("CollisionRadiusScale_Vert");
    else
        fScale = ReadFloat("CollisionRadiusScale_Ang", 1.0f);
    return r * fScale;
}

void KamikazeGadget::Equip()
{
    BaseGadget::Equip();
    // An existing sensor is kept when the gadget is equipped again. Without physics none is made,
    // and a later Equip tries again.
    if (!StrikeWorld::IsValid(m_Kd.m_Sensor) && StrikeWorld::HasPhysics())
    {
        // The angle must be set before SensorRadius is called below, since that picks its scale
        // from m_Kd.m_Angle.
        m_Kd.m_Angle = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(GetGadgetHooks().GetGrubFacing(GetGrubIdent()))
                                        : 0.0f;
        m_Kd.m_Sensor = StrikeWorld::CreateSensor("KamikazeSensor", ReadText("StaticAspects"), 1.0f,
                                                  (1u << kPushable) | (1u << kNotPushable));
        StrikeWorld::SetRadius(m_Kd.m_Sensor, SensorRadius());
    }
    m_Kd.m_State = kKamikaze_Aiming;
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

// Takes the id by reference and resets it to -1, so a second call for the same effect does
// nothing. Id 0 is a valid effect, hence the test for >= 0.
void KamikazeGadget::StopEffect(int32_t& rId)
{
    if (rId >= 0)
        GetStrikeHooks().StopEffect(rId);
    rId = -1;
}

void KamikazeGadget::Unequip()
{
    BaseGadget::Unequip();
    if (m_pReleaseSound && m_pReleaseSound->IsPlaying())
        m_pReleaseSound->Stop(0);
    StopEffect(m_BlastEffectId);
    StopEffect(m_TrailEffectId);
    if (!IsSimulating())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_Reticle, false);
        GetGadgetHooks().SetHudComponent(kHudComponent_Power, false);
    }
}

void KamikazeGadget::OnTurnEnd()
{
    // Only a grub still aiming is stopped by the end of the turn. One already flying carries on
    // through its explosion and the wait after it.
    if (m_Kd.m_State == kKamikaze_Aiming)
        m_Kd.m_State = kKamikaze_Done;
}

void KamikazeGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    // Tested after the base step, so that no state runs if the gadget is not equipped by then.
    if (!IsEquipped())
        return;
    switch (m_Kd.m_State)
    {
    case kKamikaze_Aiming:
        Launch(rUpdate);
        break;
    case kKamikaze_Flying:
        FlyStep(rUpdate);
        break;
    case kKamikaze_BlastWait:
        // m_EndTime has a second use here: FinishFlight has replaced the end of the flight with
        // the end of the blast.
        if (rUpdate.m_Time > m_Kd.m_EndTime)
        {
            Complete();
            if (!IsSimulating() && HasGrubPoser())
                GetGadgetHooks().ResetPose(GetGrubIdent());
            m_Kd.m_State = kKamikaze_Done;
        }
        break;
    case kKamikaze_Done:
        ResetGrubPose();
        break;
    default:
        break;
    }
}

void KamikazeGadget::Launch(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bPresenting = !IsSimulating();
    // This only decides whether the reticle is shown. Whether the grub may really launch is
    // settled by CanDeploy and the other tests further down.
    const bool bCanLaunch = !rUpdate.m_Walking && !rUpdate.m_Falling &&
                            (rUpdate.m_Contact || !rUpdate.m_Jumping || ReadBool("CanDeployWhileJumping"));
    if (bPresenting)
        rHooks.SetHudComponent(kHudComponent_Reticle, bCanLaunch);
    UpdateAimPose();
    if (m_AimAngleHelper)
        m_AimAngleHelper->Process(rUpdate);
    // Read after the helper's step so that the reticle and a launch in this same step use the
    // newest angle.
    const float fAim = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(rUpdate.m_Facing) : 0.0f;
    const StrikeAvatar Owner = GetOwnerAvatar();
    float x = 0.0f, y = 0.0f;
    StrikeWorld::GetPosition(Owner, &x, &y);
    if (bPresenting)
    {
        float s = 0.0f, c = 1.0f;
        XMath::SinCos(fAim * kPi / 180.0f, &s, &c);
        const float afOrigin[3] = {x, y, 0.0f};
        // Angles are measured from straight up, so sine gives x and cosine gives y: 0 points to
        // (0, 1), 90 to (1, 0) and -90 to (-1, 0). Tunnel and Strike use the same convention.
        const float afDirection[3] = {s, c, 0.0f};
        rHooks.PlaceReticle(afOrigin, afDirection);
    }
    if (!(CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft() && IsFireEvent()))
        return;
    if (bPresenting)
        rHooks.GrubSays(GetGrubIdent(), "Kamikaze");
    Deploy();
    if (m_pReleaseSound && bPresenting)
        m_pReleaseSound->PlayAt(x, y, 0);
    if (bPresenting)
    {
        StopEffect(m_BlastEffectId);
        m_BlastEffectId = GetStrikeHooks().StartEffect(ReadText("BlastEffect"), x, y, nullptr);
        StopEffect(m_TrailEffectId);
        m_TrailEffectId = GetStrikeHooks().StartEffect(ReadText("TrailEffect"), x, y, &Owner);
    }
    m_Kd.m_State = kKamikaze_Flying;
    m_Kd.m_Angle = fAim;
    // The distance covered in one flying step, as Tunnel adds it once per call: a "ShotPower" of
    // 10 moves the grub 0.33 units each step.
    m_Kd.m_Speed = ReadFloat("ShotPower") * 0.033f;
    m_Kd.m_EndTime = rUpdate.m_Time + ReadUnsigned("ShotTimer");
    // m_Start stays at the launch point for the whole flight, because Strike judges directions
    // from it; m_Position moves on with each step.
    m_Kd.m_Start[0] = m_Kd.m_Position[0] = x;
    m_Kd.m_Start[1] = m_Kd.m_Position[1] = y;
    StrikeWorld::Place(m_Kd.m_Sensor, x, y);
    StrikeWorld::Enable(m_Kd.m_Sensor);
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
    rUpdate.m_Value2.Set(0);
    // The flight is driven by placing the avatar directly, so any velocity it still has is removed
    // first.
    StrikeWorld::SetVelocity(Owner, 0.0f, 0.0f);
    if (bPresenting)
        rHooks.SetHudComponent(kHudComponent_Reticle, false);
    PlayFireAnim();
}

void KamikazeGadget::FlyStep(GadgetUpdate& rUpdate)
{
    // Turns the aim angle, measured from straight up, into a rotation measured from the
    // horizontal: an aim of 90 gives 0 and an aim of 0 gives a quarter turn.
    if (!IsSimulating() && HasGrubPoser())
        GetGadgetHooks().SetPoseRotation(GetGrubIdent(), 0.0f, kPi / 2.0f, (90.0f - m_Kd.m_Angle) * kPi / 180.0f);
    UpdateAimPose();
    // The order matters: Tunnel and Strike can both set the end time to 0, and FinishFlight,
    // coming last, then explodes the grub in this step rather than the next.
    Tunnel(rUpdate);
    Strike();
    FinishFlight(rUpdate);
    rUpdate.m_Busy = 1;
}

void KamikazeGadget::Tunnel(GadgetUpdate& rUpdate)
{
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(m_Kd.m_Angle * kPi / 180.0f, &s, &c);
    const float fStepX = s * m_Kd.m_Speed, fStepY = c * m_Kd.m_Speed;
    m_Kd.m_Position[0] += fStepX;
    m_Kd.m_Position[1] += fStepY;
    const StrikeAvatar Owner = GetOwnerAvatar();
    float px = 0.0f, py = 0.0f;
    StrikeWorld::GetPosition(Owner, &px, &py);
    StrikeHooks& rStrike = GetStrikeHooks();
    // Tested at the avatar's own position, which is still that of the previous step. On a stop
    // neither the grub nor the sensor is moved, but m_Position has already advanced, and the
    // explosion is placed there.
    if (StrikeWorld::TestElementAt(px, py) || rStrike.IsTerrainIndestructible() || rStrike.GetWaterLevel() > py)
    {
        m_Kd.m_EndTime = 0;
        return;
    }
    const float fRadius = SensorRadius();
    // Three overlapping cuts at one, two and three thirds of the step leave a continuous tunnel: a
    // step of 0.6 along x cuts at 0.2, 0.4 and 0.6. They come before the grub is placed at the far
    // end, so it moves into opened land.
    for (int32_t k = 1; k <= 3; ++k)
        rStrike.CutCrater(px + fStepX * static_cast<float>(k) / 3.0f, py + fStepY * static_cast<float>(k) / 3.0f + 1.0f,
                          fRadius);
    StrikeWorld::Place(m_Kd.m_Sensor, m_Kd.m_Position[0], m_Kd.m_Position[1]);
    StrikeWorld::Place(Owner, m_Kd.m_Position[0], m_Kd.m_Position[1]);
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
    rUpdate.m_CanMoveToo = 0;
    rUpdate.m_CanDrown = 0;
    rUpdate.m_Gravestone = 0;
}

// Empties the sensor's queue of interactions. Every strike shares one story, which is released
// after the loop; a new early return would have to release it too.
void KamikazeGadget::Strike()
{
    const uint32_t Story = MeleeGadget::MakeStoryOn(m_Ld.m_SourceStory, "Payload KamikazeRound");
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(m_Kd.m_Angle * kPi / 180.0f, &s, &c);
    const float fLength = std::sqrt(s * s + c * c);
    const float dx = s / fLength, dy = c / fLength;
    float qs = 0.0f, qc = 1.0f;
    XMath::SinCos(ReadFloat("PushAngle") * kPi / 180.0f, &qs, &qc);
    // "PushAngle" is measured from the horizontal and mirrored by the side flown to. At 30 degrees
    // the push is about (0.87, 0.5) for an aim of 45 and (-0.87, 0.5) for an aim of -45; straight
    // up counts as the positive side.
    const float fPushX = m_Kd.m_Angle < 0.0f ? -qc : qc, fPushY = qs;
    const StrikeAvatar Owner = GetOwnerAvatar();
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Kd.m_Sensor, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        float vx = Contact.m_PointX - m_Kd.m_Start[0], vy = Contact.m_PointY - m_Kd.m_Start[1];
        const float fV = std::sqrt(vx * vx + vy * vy);
        // A contact exactly at the launch point has no direction, and normalising it would divide
        // by zero.
        if (fV == 0.0f)
            continue;
        vx /= fV;
        vy /= fV;
        // A dot product of unit vectors, so 0.9 accepts contacts within about 26 degrees of the
        // flight line, as seen from the launch point.
        const bool bAhead = dx * vx + dy * vy >= 0.9f;
        const uint32_t uCategory = StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other);
        if (uCategory == kNotPushable)
        {
            // An obstacle ends the flight only when it lies ahead; one brushed at the side or
            // behind is ignored.
            if (bAhead)
                m_Kd.m_EndTime = 0;
            continue;
        }
        if (uCategory != kPushable)
            continue;
        // The whole list is searched first, so a stale entry ahead of an
        // avatar's own never lets it be struck twice.
        bool bListed = false;
        for (const StrikeAvatar& rHit : m_Kd.m_Hit)
            bListed = bListed || rHit.Same(Contact.m_Other);
        if (bListed)
            continue;
        StrikeAvatar* pFree = nullptr;
        for (StrikeAvatar& rHit : m_Kd.m_Hit)
            if (rHit.IsEmpty() || !StrikeWorld::IsValid(rHit))
            {
                pFree = &rHit;
                break;
            }
        // With all 15 slots held by live avatars, a further body is passed over without being
        // struck.
        if (!pFree)
            continue;
        // Taken before the direction test: one met beside the path stays
        // unstruck for the whole flight.
        *pFree = StrikeWorld::Reference(Contact.m_Other);
        // The grub's own avatar is never struck, though it takes a slot in the list if the sensor
        // reports it as pushable.
        if (Contact.m_Other.m_Index == Owner.m_Index || !bAhead)
            continue;
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        StrikeWorld::GetPosition(Contact.m_Sensor, &ax, &ay);
        StrikeWorld::GetPosition(Contact.m_Other, &bx, &by);
        const float fDistance = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        MeleeGadget::DeliverStrike(Contact.m_Other, Story, fDistance, fDistance, fPushX, fPushY);
    }
    GetStoryHooks().Release(Story);
}

void KamikazeGadget::FinishFlight(GadgetUpdate& rUpdate)
{
    // The comparison is strict: a flight due to end at 5000 still flies at 5000 and explodes on
    // the first step after it.
    if (!(rUpdate.m_Time > m_Kd.m_EndTime))
        return;
    if (m_pReleaseSound && m_pReleaseSound->IsPlaying())
        m_pReleaseSound->Stop(0);
    StopEffect(m_TrailEffectId);
    Explode();
    if (!IsSimulating())
    {
        StopEffect(m_BlastEffectId);
        m_BlastEffectId = GetStrikeHooks().StartEffect(ReadText("BlastEffect"), m_Kd.m_Position[0], m_Kd.m_Position[1], nullptr);
    }
    m_Kd.m_State = kKamikaze_BlastWait;
    m_Kd.m_EndTime = rUpdate.m_Time + ReadUnsigned("BlastDuration");
    rUpdate.m_KillRequest = 1;
    rUpdate.m_Gravestone = 0;
    StrikeWorld::Disable(m_Kd.m_Sensor);
    // Empties the list so that bodies met in this flight can be struck again in a later one.
    for (StrikeAvatar& rHit : m_Kd.m_Hit)
        rHit = StrikeAvatar();
    Complete();
    if (!IsSimulating() && HasGrubPoser() && m_Ld.m_Team >= 0 && m_Ld.m_Grub >= 0)
        GetGadgetHooks().ResetPose(GetGrubIdent());
}

void KamikazeGadget::Explode()
{
    const uint32_t Story = MeleeGadget::MakeStoryOn(m_Ld.m_SourceStory, "Payload KamikazeRound");
    const char* pszEffect = ReadText("ExplosionEffect");
    // The effect's name is required data: the check expects a non-empty "ExplosionEffect".
    QOR_CHECK(pszEffect[0] != 0, "ExplosionEffect must not be empty");
    GetStrikeHooks().Explode(m_Kd.m_Position[0], m_Kd.m_Position[1], Story, pszEffect);
    GetStoryHooks().Release(Story);
    StopEffect(m_TrailEffectId);
}
