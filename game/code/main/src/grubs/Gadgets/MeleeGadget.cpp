/*
 * Runs a close-range blow as a timed state machine driven by Process. A tick lowers the one shared
 * timer, moves the sensor circle beside the grub while equipped, then runs the current state's
 * step, which may edit the update record before the base gadget gets it. Launch starts the delay,
 * UpdateLaunching strikes when it expires, and Trigger then calls EndStrike to choose the next
 * state. The struck list outlives single strikes and is emptied when the weapon finishes, so a
 * live target is struck once per use even with several deployments.
 */
#include "grubs/Gadgets/MeleeGadget.h"

#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(MeleeGadget, BaseGadget, XEntityClass, &CLSID_MeleeGadget, &g_GameUnit)

bool MeleePresenting() { return !IsSimulating(); }

namespace
{
uint32_t Milliseconds(float fSeconds)
{
    // Truncated toward zero; a negative delay is no delay.
    return fSeconds > 0.0f ? static_cast<uint32_t>(fSeconds * 1000.0f) : 0u;
}

// Returns the block to its defaults but keeps the sensor's handle. The handle is copied out first
// because the whole-block assignment would overwrite it, and the sensor could then no longer be
// destroyed.
void ResetBlock(MeleeGadget::MeleeData& rData)
{
    const StrikeAvatar Avatar = rData.m_StrikeAvatar;
    rData = MeleeGadget::MeleeData();
    rData.m_StrikeAvatar = Avatar;
    for (StrikeAvatar& rSlot : rData.m_StruckTargets)
        rSlot = StrikeAvatar();
}
} // namespace

MeleeGadget::MeleeGadget()
{
    ResetBlock(m_Md);
}

MeleeGadget::~MeleeGadget() { StrikeWorld::Destroy(m_Md.m_StrikeAvatar); }

void MeleeGadget::Initialise()
{
    BaseGadget::Initialise();
    // A sensor left by an earlier Initialise is destroyed before its handle is overwritten, so
    // initialising twice does not leak one.
    StrikeWorld::Destroy(m_Md.m_StrikeAvatar);
    // It reports grubs, valid targets and objects; it collides with nothing.
    const uint32_t uReport = (1u << kCategory_Grub) | (1u << kCategory_ValidTarget) | (1u << kCategory_Object);
    // The report mask is 1 + 2 + 128 = 131. The radius of 1.0 holds only until Equip reads
    // "MeleeRadius".
    m_Md.m_StrikeAvatar = StrikeWorld::CreateSensor("MeleeSensor", "", 1.0f, uReport);
    ResetBlock(m_Md);
    m_Md.m_State = kMeleeState_Ready;
}

void MeleeGadget::Shutdown()
{
    StrikeWorld::Destroy(m_Md.m_StrikeAvatar);
    BaseGadget::Shutdown();
}

uint32_t MeleeGadget::GetDataSize() { return kMeleeDataSize + BaseGadget::GetDataSize(); }

uint32_t MeleeGadget::SaveData(uint8_t* pDest)
{
    // Padding is zeroed so that equal states save to equal bytes. The raw block is sixteen 8-byte
    // avatars, two 4-byte words and four bytes of flags and padding, which makes the 140.
    std::memset(m_Md.m_Pad, 0, sizeof(m_Md.m_Pad));
    for (StrikeAvatar& rSlot : m_Md.m_StruckTargets)
        rSlot.m_Pad = 0;
    m_Md.m_StrikeAvatar.m_Pad = 0;
    std::memcpy(pDest, &m_Md, kMeleeDataSize);
    return kMeleeDataSize + BaseGadget::SaveData(pDest + kMeleeDataSize);
}

// Reads in the order SaveData writes: the own block first, then the base gadget's from byte 140.
// The sensor's handle is replaced by the saved one along with the rest.
uint32_t MeleeGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Md), pSource, kMeleeDataSize);
    return kMeleeDataSize + BaseGadget::LoadData(pSource + kMeleeDataSize);
}

void MeleeGadget::RegisterProperties()
{
    BaseGadget::RegisterProperties();
    StrikeWorld::BeginSimulating(m_Md.m_StrikeAvatar);
    // The second pointer is one past the block's last byte, so the tracked range is the same 140
    // bytes that SaveData copies.
    Property::Register(&m_Md, reinterpret_cast<const uint8_t*>(&m_Md) + kMeleeDataSize);
}

void MeleeGadget::Unequip()
{
    BaseGadget::Unequip();
    StrikeWorld::Disable(m_Md.m_StrikeAvatar);
    // With Done, a later Process only resets the pose, and no fire press can launch until Equip
    // makes the weapon ready again.
    m_Md.m_State = kMeleeState_Done;
    m_Md.m_Timer = 0;
    m_Md.m_GrubStruck = 0;
}

// Aspects and radius are read afresh at each equip. Clearing m_GrubStruck lets objects be struck
// again; the struck list itself is not touched here.
void MeleeGadget::Equip()
{
    BaseGadget::Equip();
    StrikeWorld::Classify(m_Md.m_StrikeAvatar, GetStrikeAvatarAspects());
    StrikeWorld::SetRadius(m_Md.m_StrikeAvatar, ReadFloat("MeleeRadius"));
    m_Md.m_Timer = 0;
    m_Md.m_GrubStruck = 0;
    m_Md.m_State = kMeleeState_Ready;
}

void MeleeGadget::DisableControls()
{
    BaseGadget::DisableControls();
    // The timer is left alone, so a delay already running is still waited out in Finishing. From
    // Launching this drops the blow, because only UpdateLaunching calls Strike.
    m_Md.m_State = kMeleeState_Finishing;
}

void MeleeGadget::OnTurnEnd()
{
    // Only a waiting weapon is sent to finish. A swing under way still lands, and EndStrike then
    // picks Finishing if IsTurnEnding holds.
    if (m_Md.m_State == kMeleeState_Ready)
        m_Md.m_State = kMeleeState_Finishing;
}

StrikeAvatar MeleeGadget::OwnerAvatarOf(const BaseGadget& rGadget)
{
    StrikeAvatar Owner;
    Owner.m_Index = rGadget.GetData().m_AvatarIndex;
    Owner.m_Key = rGadget.GetData().m_AvatarKey;
    return StrikeWorld::Reference(Owner);
}

void MeleeGadget::Process(GadgetUpdate& rUpdate)
{
    // The step of 33 matches the interval LogicalUpdate returns, and the test keeps the unsigned
    // timer from wrapping below zero. A delay of 250 is down to 19 after seven ticks and reaches 0
    // on the eighth.
    m_Md.m_Timer = m_Md.m_Timer > 33 ? m_Md.m_Timer - 33 : 0;
    if (IsEquipped())
    {
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(GetOwnerAvatar(), &x, &y);
        PlaceStrikeAvatar(rUpdate, x, y);
    }
    switch (m_Md.m_State)
    {
    case kMeleeState_Ready:
        UpdateReady(rUpdate);
        UpdateAimPose();
        break;
    case kMeleeState_Launching:
        UpdateLaunching(rUpdate);
        UpdateAimPose();
        break;
    case kMeleeState_Resetting:
        UpdateResetting(rUpdate);
        ResetGrubPose();
        break;
    case kMeleeState_Finishing:
        UpdateFinishing(rUpdate);
        break;
    case kMeleeState_Done:
        ResetGrubPose();
        break;
    default:
        QOR_CHECK(false, "Unknown Melee State!");
        break;
    }
    BaseGadget::Process(rUpdate);
}

void MeleeGadget::PlaceStrikeAvatar(const GadgetUpdate& rUpdate, float fGrubX, float fGrubY)
{
    if (!StrikeWorld::IsValid(m_Md.m_StrikeAvatar))
        return;
    // Only the x offset is mirrored. With an offset of 10 and the grub at x = 100, facing 0 puts
    // the circle at 90, facing 1 at 110, and any other facing at 100.
    const float fOffsetX = ReadFloat("MeleeAvatarXOffset") * FacingSign(rUpdate.m_Facing);
    const float fOffsetY = ReadFloat("MeleeAvatarYOffset");
    StrikeWorld::Place(m_Md.m_StrikeAvatar, fGrubX + fOffsetX, fGrubY + fOffsetY);
}

void MeleeGadget::UpdateReady(GadgetUpdate& rUpdate)
{
    if (CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft() && rUpdate.m_Contact && IsFireEvent())
        Trigger(rUpdate);
}

// Moves the machine on by one state. UpdateReady calls it to launch and UpdateLaunching to end the
// strike, so the result depends on the state at the moment of the call.
void MeleeGadget::Trigger(GadgetUpdate& rUpdate)
{
    switch (m_Md.m_State)
    {
    case kMeleeState_Ready:
        Launch(rUpdate);
        break;
    case kMeleeState_Launching:
        EndStrike(rUpdate);
        break;
    case kMeleeState_Resetting:
        m_Md.m_State = kMeleeState_Ready;
        break;
    case kMeleeState_Finishing:
        m_Md.m_State = kMeleeState_Done;
        break;
    default:
        QOR_CHECK(false, "Unknown Melee State!");
        break;
    }
}

// The sensor is enabled here and stays so through Resetting, until UpdateFinishing or Unequip
// disables it. Even a zero "LaunchDelay" strikes on the next tick at the earliest, since this
// tick's state step has already been chosen.
void MeleeGadget::Launch(GadgetUpdate& rUpdate)
{
    PlayFireAnim();
    StrikeWorld::Enable(m_Md.m_StrikeAvatar);
    Deploy();
    m_Md.m_Timer = Milliseconds(ReadFloat("LaunchDelay"));
    m_Md.m_HitThisStrike = 0;
    m_Md.m_State = kMeleeState_Launching;
}

void MeleeGadget::ClearMovement(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
    rUpdate.m_CanFall = 0;
    rUpdate.m_CanMoveToo = 0;
    rUpdate.m_AvatarPermission = 0;
    rUpdate.m_CanDrown = 0;
}

void MeleeGadget::UpdateLaunching(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    rUpdate.m_Busy = 1;
    if (m_Md.m_Timer == 0)
    {
        // Strike must come before Trigger: in this state Trigger runs EndStrike, which leaves
        // Launching and tells the watcher the swing is over.
        Strike(rUpdate);
        Trigger(rUpdate);
    }
}

// Holds the story's reference across all deliveries and the hit or miss reaction, and releases it
// last. The push stays (0, 0) unless a derived weapon fills it in. StrikeTargets sets
// m_HitThisStrike, which decides the reaction.
void MeleeGadget::Strike(GadgetUpdate& rUpdate)
{
    const uint32_t Story = GetStrikeStory();
    float afPush[2] = {0.0f, 0.0f};
    GetPushDelta(rUpdate, afPush);
    m_Md.m_HitThisStrike = 0;
    StrikeTargets(rUpdate, Story, afPush[0], afPush[1]);
    // The computer player's trials wait for the blow and for the swing's
    // end.
    if (GadgetWatcher* pWatcher = GetGadgetWatcher())
        pWatcher->OnDeploying();
    if (m_Md.m_HitThisStrike)
        OnStrikeHit();
    else
        OnStrikeMissed();
    GetStoryHooks().Release(Story);
}

bool MeleeGadget::AddStruckTarget(const StrikeAvatar& Target)
{
    // The whole list is searched for the target first: a stale slot ahead
    // of its own would otherwise take it again and strike it twice.
    for (const StrikeAvatar& rSlot : m_Md.m_StruckTargets)
        if (rSlot.Same(Target))
            return false;
    // The first empty or stale slot is reused. With fifteen other live targets stored the result
    // is false, and the caller leaves this target unstruck.
    for (StrikeAvatar& rSlot : m_Md.m_StruckTargets)
    {
        if (!rSlot.IsEmpty() && StrikeWorld::IsValid(rSlot))
            continue;
        rSlot = StrikeWorld::Reference(Target);
        return true;
    }
    return false;
}

void MeleeGadget::ClearStruckTargets()
{
    for (StrikeAvatar& rSlot : m_Md.m_StruckTargets)
        rSlot = StrikeAvatar();
}

uint32_t MeleeGadget::MakeStoryOn(uint32_t Base, const char* pszWords)
{
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, Base);
    rStory.AppendWords(pHelper, pszWords);
    return rStory.Close(pHelper);
}

// The values go into a new story built on the given one, so a single strike can deliver the same
// source story to several targets. The new story is released only after delivery.
void MeleeGadget::DeliverStrike(const StrikeAvatar& Target, uint32_t Story, float fShockRange, float fPushRange,
                                float fPushX, float fPushY)
{
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, Story);
    rStory.AddValue(pHelper, "Shock-Range", fShockRange);
    rStory.AddValue(pHelper, "Push-Range", fPushRange);
    rStory.AddValue(pHelper, "Push-Delta-x", fPushX);
    rStory.AddValue(pHelper, "Push-Delta-y", fPushY);
    const uint32_t Delivered = rStory.Close(pHelper);
    StrikeWorld::DeliverStory(Target, Delivered);
    rStory.Release(Delivered);
}

void MeleeGadget::StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY)
{
    // Objects are held back while the queue is drained, because a grub may still turn up behind
    // them and rule them out. Grubs and valid targets are struck as they are popped.
    StrikeAvatar aDeferred[kMaxStruckTargets];
    uint32_t uDeferred = 0;
    const char* pszImpact = ReadText("ImpactSound");
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Md.m_StrikeAvatar, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        const uint32_t uCategory = StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other);
        if (uCategory != kCategory_Grub && uCategory != kCategory_ValidTarget && uCategory != kCategory_Object)
            continue;
        // A touch counts as a hit before the side and repeat tests.
        m_Md.m_HitThisStrike = 1;
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        StrikeWorld::GetPosition(Contact.m_Sensor, &ax, &ay);
        StrikeWorld::GetPosition(Contact.m_Other, &bx, &by);
        // A target with a greater y than the sensor skips the side test. Otherwise, with facing 0
        // and the sensor at x = 90, a target at 80 passes while one at 90 or 95 is refused; with
        // another facing, 90 and 95 pass and 80 is refused.
        if (!(by > ay))
        {
            const bool bFacingSide = rUpdate.m_Facing == 0 ? ax > bx : ax <= bx;
            if (!bFacingSide)
                continue;
        }
        if (!AddStruckTarget(Contact.m_Other))
            continue;
        if (uCategory == kCategory_Grub)
        {
            OnGrubStruck(Contact.m_PointX, Contact.m_PointY, Contact.m_Other);
            m_Md.m_GrubStruck = 1;
            DeliverStrike(Contact.m_Other, Story, 0.0f, 0.0f, fPushX, fPushY);
        }
        else if (uCategory == kCategory_ValidTarget)
            DeliverStrike(Contact.m_Other, Story, 0.0f, 0.0f, fPushX, fPushY);
        else if (uDeferred < kMaxStruckTargets)
            aDeferred[uDeferred++] = Contact.m_Other;
        if (MeleePresenting())
            StrikeWorld::PassToSoundBot(pszImpact, uCategory == kCategory_Grub);
    }
    // Objects are struck only by a strike that meets no grub, and never
    // once a grub has been struck during this equip.
    if (m_Md.m_GrubStruck)
        return;
    // Validity is tested again because a delivery made since the object was popped may have
    // removed it.
    for (uint32_t i = 0; i < uDeferred; ++i)
        if (StrikeWorld::IsValid(aDeferred[i]))
            DeliverStrike(aDeferred[i], Story, 0.0f, 0.0f, fPushX, fPushY);
}

// "ResetDelay" is loaded whichever state follows, so it spaces out two strikes and also delays
// completion after the last one.
void MeleeGadget::EndStrike(GadgetUpdate& rUpdate)
{
    m_Md.m_Timer = Milliseconds(ReadFloat("ResetDelay"));
    m_Md.m_State = IsTurnEnding() || !HasDeploymentsLeft() ? kMeleeState_Finishing : kMeleeState_Resetting;
    if (GadgetWatcher* pWatcher = GetGadgetWatcher())
        pWatcher->OnFinished();
}

void MeleeGadget::UpdateResetting(GadgetUpdate& rUpdate)
{
    if (m_Md.m_Timer == 0)
        m_Md.m_State = kMeleeState_Ready;
}

// Runs each tick until the timer is zero, keeping the grub still and the sensor off. Leaving for
// Done first means Complete is called once. Coming from Ready with no delay running, it completes
// on its first tick.
void MeleeGadget::UpdateFinishing(GadgetUpdate& rUpdate)
{
    StrikeWorld::Disable(m_Md.m_StrikeAvatar);
    ClearMovement(rUpdate);
    if (m_Md.m_Timer != 0)
        return;
    m_Md.m_State = kMeleeState_Done;
    ClearStruckTargets();
    Complete();
}

// Angle 0 gives sine 0 and cosine 1, and 90 gives 1 and 0. PlaceAimReticle uses them as x and y,
// so angle 0 points along +y. Without an aim helper the angle is 0.
void MeleeGadget::AimSinCos(int32_t Facing, float* pSin, float* pCos) const
{
    // Degrees to radians, then the engine's table.
    const float fDegrees = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(Facing) : 0.0f;
    XMath::SinCos(fDegrees * 3.1415927f / 180.0f, pSin, pCos);
}

void MeleeGadget::PlaceAimReticle(int32_t Facing) const
{
    if (!MeleePresenting())
        return;
    float s = 0.0f, c = 1.0f;
    AimSinCos(Facing, &s, &c);
    float afOrigin[3] = {0.0f, 0.0f, 0.0f};
    StrikeWorld::GetPosition(GetOwnerAvatar(), &afOrigin[0], &afOrigin[1]);
    const float afDirection[3] = {s, c, 0.0f};
    GetGadgetHooks().PlaceReticle(afOrigin, afDirection);
}

void MeleeGadget::HideReticleAndPower()
{
    if (!MeleePresenting())
        return;
    GadgetHooks& rHooks = GetGadgetHooks();
    rHooks.SetHudComponent(kHudComponent_Reticle, false);
    rHooks.SetHudComponent(kHudComponent_Power, false);
}
