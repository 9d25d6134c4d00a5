/*
 * Drives a rising punch on top of the melee gadget's states. A fire press in UpdateReady gives the
 * grub its impulse, and Launch places and enables the collision sensor. On each step of the rise
 * UpdateLaunching carves through UpdateRise, strikes, and restores the grub's speed, while
 * StrikeTargets reads the sensor for a ceiling that stops it. m_Fd.m_SavedVelocity ties these
 * together: whatever is to stop the grub must clear it as well as the real velocity. Fire trails
 * on struck grubs are presentation and share one timer.
 */
#include "grubs/Gadgets/FlameFistGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(FlameFistGadget, MeleeGadget, XEntityClass, &CLSID_FlameFistGadget, &g_GameUnit)

namespace
{
// Milliseconds by the step, never below zero.
uint32_t CountDown(uint32_t uTimer) { return uTimer > 33 ? uTimer - 33 : 0; }
} // namespace

// An id of -1 marks an empty slot; 0 and above count as running effects.
FlameFistGadget::FlameFistGadget()
{
    for (int32_t& rId : m_aTrailEffects)
        rId = -1;
}

FlameFistGadget::~FlameFistGadget() { StrikeWorld::Destroy(m_Fd.m_CollisionAvatar); }

void FlameFistGadget::Initialise()
{
    MeleeGadget::Initialise();
    // Initialise may run again on the same gadget, so an earlier sensor is destroyed before its
    // handle is overwritten.
    StrikeWorld::Destroy(m_Fd.m_CollisionAvatar);
    // It reports the ceilings that end the rise.
    const uint32_t uReport = (1u << kCategory_Landscape) | (1u << kCategory_CavernBorderT) | (1u << kCategory_Object);
    m_Fd.m_CollisionAvatar = StrikeWorld::CreateSensor("MeleeSensor", "<FlameFistCollisionAvatar>", 1.0f, uReport);
    m_Fd.m_TrailCount = 0;
    for (int32_t& rId : m_aTrailEffects)
        rId = -1;
}

void FlameFistGadget::Shutdown()
{
    StopTrails();
    StrikeWorld::Destroy(m_Fd.m_CollisionAvatar);
    MeleeGadget::Shutdown();
}

uint32_t FlameFistGadget::GetDataSize() { return kFlameFistDataSize + MeleeGadget::GetDataSize(); }

uint32_t FlameFistGadget::SaveData(uint8_t* pDest)
{
    // The padding is zeroed because the block is copied out byte for byte.
    m_Fd.m_CollisionAvatar.m_Pad = 0;
    std::memcpy(pDest, &m_Fd, kFlameFistDataSize);
    return kFlameFistDataSize + MeleeGadget::SaveData(pDest + kFlameFistDataSize);
}

uint32_t FlameFistGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Fd), pSource, kFlameFistDataSize);
    return kFlameFistDataSize + MeleeGadget::LoadData(pSource + kFlameFistDataSize);
}

void FlameFistGadget::RegisterProperties()
{
    MeleeGadget::RegisterProperties();
    StrikeWorld::BeginSimulating(m_Fd.m_CollisionAvatar);
    // The registered range ends after the 40 saved bytes, so the trail effect ids stay out of it.
    Property::Register(&m_Fd, reinterpret_cast<const uint8_t*>(&m_Fd) + kFlameFistDataSize);
}

// Stops the running effects and empties their slots, but leaves m_TrailCount alone. Used slots are
// therefore not handed out again until Equip or Initialise resets the count, which limits a gadget
// to kMaxTrails trails per equip.
void FlameFistGadget::StopTrails()
{
    if (!MeleePresenting())
        return;
    for (int32_t& rId : m_aTrailEffects)
    {
        if (rId >= 0)
            GetStrikeHooks().StopEffect(rId);
        rId = -1;
    }
}

uint32_t FlameFistGadget::GetLiveTrails() const
{
    uint32_t n = 0;
    for (int32_t Id : m_aTrailEffects)
        n += Id >= 0 ? 1u : 0u;
    return n;
}

void FlameFistGadget::Equip()
{
    MeleeGadget::Equip();
    m_Fd.m_TrailCount = 0;
    m_Fd.m_TrailTimer = 0;
    m_Fd.m_SavedVelocity[0] = m_Fd.m_SavedVelocity[1] = 0.0f;
    if (MeleePresenting())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void FlameFistGadget::Unequip()
{
    StopTrails();
    StrikeWorld::Disable(m_Fd.m_CollisionAvatar);
    MeleeGadget::Unequip();
}

void FlameFistGadget::DisableControls()
{
    StopTrails();
    MeleeGadget::DisableControls();
}

void FlameFistGadget::Process(GadgetUpdate& rUpdate)
{
    // Zero is tested before the countdown, so the trails stop one call after the timer runs out.
    // Outside the rise, 100 goes 67, 34, 1, 0 and the fifth call stops them.
    if (m_Fd.m_TrailTimer == 0)
        StopTrails();
    m_Fd.m_TrailTimer = CountDown(m_Fd.m_TrailTimer);
    MeleeGadget::Process(rUpdate);
}

void FlameFistGadget::GetPushDelta(const GadgetUpdate& rUpdate, float* pPush)
{
    pPush[0] = 0.85f * FacingSign(rUpdate.m_Facing);
    pPush[1] = 0.025f;
}

void FlameFistGadget::UpdateReady(GadgetUpdate& rUpdate)
{
    UpdateAimPose();
    if (!(CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft() && IsFireEvent()))
        return;
    Trigger(rUpdate);
    // The impulse goes through the grammar, which may change it.
    float afImpulse[2] = {0.0f, ReadFloat("ImpulseY")};
    // The impulse is added to a story as two values, closed into a second story and read back from
    // that. Both stories are released here, the second only after its numbers have been read.
    StoryHooks& rStory = GetStoryHooks();
    const uint32_t Story = GetStrikeStory();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, Story);
    rStory.AddValue(pHelper, "FlameFist-Impulse-x", afImpulse[0]);
    rStory.AddValue(pHelper, "FlameFist-Impulse-y", afImpulse[1]);
    const uint32_t Impulse = rStory.Close(pHelper);
    StrikeWorld::ReadStoryNumber(Impulse, "FlameFist-Impulse-x", afImpulse[0]);
    StrikeWorld::ReadStoryNumber(Impulse, "FlameFist-Impulse-y", afImpulse[1]);
    rStory.Release(Impulse);
    rStory.Release(Story);
    const StrikeAvatar Owner = GetOwnerAvatar();
    // The old speed is cleared first, so that a walking or falling grub gets the same punch as one
    // standing still.
    StrikeWorld::SetVelocity(Owner, 0.0f, 0.0f);
    StrikeWorld::AddImpulse(Owner, afImpulse[0], afImpulse[1]);
    // The grub passes through land and objects while it rises.
    rUpdate.m_Collide = 0;
    PlayFireAnim();
    // Starts the spacing of the cuts: UpdateRise measures its distance from this point.
    StrikeWorld::GetPosition(Owner, &m_Fd.m_LastCarve[0], &m_Fd.m_LastCarve[1]);
}

void FlameFistGadget::Launch(GadgetUpdate& rUpdate)
{
    MeleeGadget::Launch(rUpdate);
    // UpdateRise takes the height of its cuts from this value, so it has to be read before the
    // first step of the rise.
    m_Fd.m_CollisionYOffset = ReadFloat("CollisionYOffset");
    ClearMovement(rUpdate);
    rUpdate.m_AirControl = 0;
    const StrikeAvatar Owner = GetOwnerAvatar();
    StrikeWorld::SetVelocity(Owner, 0.0f, 0.0f);
    GetStrikeHooks().SetGrubFalling(GetGrubIdent());
    float x = 0.0f, y = 0.0f;
    StrikeWorld::GetPosition(Owner, &x, &y);
    StrikeWorld::SetRadius(m_Fd.m_CollisionAvatar, ReadFloat("CollisionAvatarRadius"));
    // Placed before it is enabled, so that the sensor does not report contacts from where it was
    // last left.
    StrikeWorld::Place(m_Fd.m_CollisionAvatar, x, y);
    StrikeWorld::Enable(m_Fd.m_CollisionAvatar);
    UpdateAimPose();
}

void FlameFistGadget::UpdateLaunching(GadgetUpdate& rUpdate)
{
    // Process counts the trails down too: they burn twice as fast in the rise.
    m_Fd.m_TrailTimer = CountDown(m_Fd.m_TrailTimer);
    rUpdate.m_Busy = 1;
    // Kept across ClearMovement, so that the permission the caller passed in comes through
    // unchanged.
    const uint8_t AvatarPermission = rUpdate.m_AvatarPermission;
    ClearMovement(rUpdate);
    rUpdate.m_AvatarPermission = AvatarPermission;
    rUpdate.m_AirControl = 0;
    const StrikeAvatar Owner = GetOwnerAvatar();
    float vx = 0.0f, vy = 0.0f, x = 0.0f, y = 0.0f;
    StrikeWorld::GetVelocity(Owner, &vx, &vy);
    StrikeWorld::GetPosition(Owner, &x, &y);
    // Collision stays off while the grub moves up and returns once vy is zero or less. UpdateRise
    // may still turn it on later in the same step.
    rUpdate.m_Collide = vy <= 0.0f ? 1 : 0;
    StrikeHooks& rStrike = GetStrikeHooks();
    // Checked before any carving or striking, so a step that ends here neither cuts land nor hits
    // anything.
    if (y < rStrike.GetWaterLevel() || rStrike.IsTurnInterrupted())
    {
        EndStrike(rUpdate);
        return;
    }
    UpdateAimPose();
    // The speed is saved before the strike and put back after it, so hitting targets does not slow
    // the rise. A ceiling stop survives this because StopUnderCeiling zeroes the saved pair too.
    m_Fd.m_SavedVelocity[0] = vx;
    m_Fd.m_SavedVelocity[1] = vy;
    UpdateRise(rUpdate);
    Strike(rUpdate);
    StrikeWorld::SetVelocity(Owner, m_Fd.m_SavedVelocity[0], m_Fd.m_SavedVelocity[1]);
    if (rUpdate.m_Contact)
        EndStrike(rUpdate);
}

void FlameFistGadget::UpdateRise(GadgetUpdate& rUpdate)
{
    const StrikeAvatar Owner = GetOwnerAvatar();
    float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f;
    StrikeWorld::GetPosition(Owner, &x, &y);
    StrikeWorld::GetVelocity(Owner, &vx, &vy);
    const float px = x, py = y + m_Fd.m_CollisionYOffset;
    const float dx = px - m_Fd.m_LastCarve[0], dy = py - m_Fd.m_LastCarve[1];
    // Cuts are at least half a unit apart, compared as squares: a move of 0.4 gives 0.16 and no
    // cut, a move of 0.5 gives 0.25 and a cut.
    bool bCarve = dx * dx + dy * dy >= 0.25f;
    if (bCarve)
    {
        m_Fd.m_LastCarve[0] = px;
        m_Fd.m_LastCarve[1] = py;
    }
    if (vy <= 0.01f)
    {
        // The punch has spent its force: it strikes no more.
        StrikeWorld::Disable(m_Md.m_StrikeAvatar);
        bCarve = false;
    }
    // With solid ground outside the map, nothing is cut at or above the map's top edge.
    if (StrikeWorld::IsSolidOutside() && py >= StrikeWorld::GetMapTop())
        bCarve = false;
    StrikeHooks& rStrike = GetStrikeHooks();
    const int32_t Ident = GetGrubIdent();
    // The tunnel widens with the grub. With a scale of 1.0, an addition of 0.2 and a box width of
    // 1.0, the radius is 1.2.
    const float fRadius = (rStrike.GetClassValue(Ident, "GrubScale", 1.0f) + ReadFloat("AdditionalToScaleForLandGouge")) *
                          rStrike.GetClassValue(Ident, "CollisionBoxWidth", 1.0f);
    // On a presented step without a cut, collision is turned on even if the grub is still rising,
    // overriding the value UpdateLaunching chose.
    if (MeleePresenting())
    {
        if (bCarve)
            rStrike.CutCrater(px, py, fRadius);
        else
            rUpdate.m_Collide = 1;
    }
    StrikeWorld::Place(m_Fd.m_CollisionAvatar, x, y);
}

void FlameFistGadget::StopUnderCeiling(GadgetUpdate& rUpdate)
{
    StrikeWorld::SetVelocity(GetOwnerAvatar(), 0.0f, 0.0f);
    // Without this, UpdateLaunching would give the grub its upward speed back at the end of the
    // step.
    m_Fd.m_SavedVelocity[0] = m_Fd.m_SavedVelocity[1] = 0.0f;
    rUpdate.m_CanFall = 1;
    Trigger(rUpdate);
}

void FlameFistGadget::StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY)
{
    StrikeContact Contact;
    // All waiting contacts are taken off the sensor, including those that are then skipped. The
    // state is tested for each one, so once it is no longer Launching the rest are dropped.
    while (StrikeWorld::IsValid(m_Fd.m_CollisionAvatar) && StrikeWorld::PopInteraction(m_Fd.m_CollisionAvatar, Contact))
    {
        if (!Contact.m_bValid || m_Md.m_State != kMeleeState_Launching || !(Contact.m_NormalY > 0.0f))
            continue;
        const StrikeAvatar Owner = GetOwnerAvatar();
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(Owner, &x, &y);
        switch (StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other))
        {
        case kCategory_Landscape:
            // A contact with land ends the rise only if the element test at its point succeeds;
            // otherwise the grub keeps rising.
            if (!StrikeWorld::TestElementAt(Contact.m_PointX, Contact.m_PointY))
                break;
            StrikeWorld::Place(Owner, x, y - StrikeWorld::GetHalfHeight(Owner));
            StopUnderCeiling(rUpdate);
            break;
        case kCategory_CavernBorderT:
        {
            float bx = 0.0f, by = 0.0f;
            StrikeWorld::GetPosition(Contact.m_Other, &bx, &by);
            // The sum of both half heights puts the grub's top against the border's underside.
            // With the border at 50, half heights of 1 and 0.5 place the grub at 48.5.
            const float fBelow = StrikeWorld::GetHalfHeight(Owner) + StrikeWorld::GetHalfHeight(Contact.m_Other);
            StrikeWorld::Place(Owner, x, by - fBelow);
            StopUnderCeiling(rUpdate);
            break;
        }
        case kCategory_Object:
            StopUnderCeiling(rUpdate);
            break;
        default:
            break;
        }
    }
    // The ordinary strike still runs after a ceiling was found, so the base also handles the
    // targets of that last step.
    MeleeGadget::StrikeTargets(rUpdate, Story, fPushX, fPushY);
}

void FlameFistGadget::EndStrike(GadgetUpdate& rUpdate)
{
    // The last punch skips the base's ending and goes straight to Finishing with the timer at
    // zero. While deployments remain and the turn goes on, the base decides what follows.
    if (IsTurnEnding() || !HasDeploymentsLeft())
    {
        m_Md.m_Timer = 0;
        m_Md.m_State = kMeleeState_Finishing;
        // The last punch's end is heard as any strike's: the computer
        // player's trial waits for it.
        if (GadgetWatcher* pWatcher = GetGadgetWatcher())
            pWatcher->OnFinished();
        return;
    }
    MeleeGadget::EndStrike(rUpdate);
}

void FlameFistGadget::OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub)
{
    if (!MeleePresenting())
        return;
    StrikeHooks& rStrike = GetStrikeHooks();
    rStrike.PlayEffect("FlameFistExplosionFX", fContactX, fContactY);
    // Every struck grub gets the explosion effect, but once the slots are used up no further fire
    // is started.
    if (m_Fd.m_TrailCount >= kMaxTrails)
        return;
    m_aTrailEffects[m_Fd.m_TrailCount++] = rStrike.StartEffect("FlamefistFireFX", fContactX, fContactY, &Grub);
    // Only a stopped timer is started, so a grub struck later does not prolong the fires already
    // burning, and all trails go out together.
    if (m_Fd.m_TrailTimer == 0)
        m_Fd.m_TrailTimer = ReadUnsigned("EnemyFireTrailDuration");
}
