/*
 * Steps a grab-and-move state machine once per Process call while the gadget is equipped: aim,
 * probe flight, ghost placement, the swap, a timed wait, the end. Equip parks a reusable sensor
 * probe, Aim launches it, HitTest either grabs an object or gives up, and a confirmed Place leads
 * to Move and later ReleaseObject. Those steps share m_Tk, which is copied as raw bytes into
 * snapshots, while the meshes, loop sound and effect handle sit outside it. End is the common
 * teardown, and it must see kState_Appear before overwriting it so that a travelling object is
 * restored.
 */
#include "grubs/Gadgets/TelekinesisGadget.h"

#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(TelekinesisGadget, BaseGadget, XEntityClass, &CLSID_TelekinesisGadget, &g_GameUnit)

namespace
{
constexpr float kPi = 3.1415927f;
// Scales "ShotPower" to the distance covered by one Fly call: a ShotPower of 100 moves the probe
// 3.3 units per call.
constexpr float kStep = 0.033f;
constexpr int32_t kGrabActivityValue = 5;
// The probe's categories under its trigger sensor.
constexpr uint32_t kCategory_Landscape = 0;
constexpr uint32_t kCategory_Object = 1;
constexpr uint32_t kCategory_Obstacle = 2;
constexpr uint32_t kProbeReportBits = 0x7;
constexpr float kProbeInverseMass = 2.0f;

// The numbers equal kControl_Fire and kControl_RotateCW, which Aim and Process pass to HasEvent,
// so both places must change together.
const InputChannelBinding kChannels[2] = {{"Fire", 0}, {"RotateCW", 1}};

void ClearPermissions(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

void ShowHud(int32_t Component, bool bShow)
{
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(Component, bShow);
}
} // namespace

TelekinesisGadget::TelekinesisGadget() : m_Controls("TelekinesisGadget", kChannels, m_Tk.m_Input)
{
    // Clears padding bytes too, since SaveData copies the struct raw. It has to come before the
    // lines below, which give the input block, both avatars and the key their proper empty values.
    std::memset(static_cast<void*>(&m_Tk), 0, sizeof(m_Tk));
    m_Tk.m_Input.Reset();
    m_Tk.m_Probe = StrikeAvatar();
    m_Tk.m_Grabbed = StrikeAvatar();
    m_Tk.m_ActivityKey = -1;
}

TelekinesisGadget::~TelekinesisGadget() = default;

void TelekinesisGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Loop = BaseSound::CreateChild(this, "Fendle/Utilities/TelekenesisLoop");
    m_Carried.Create(this);
    m_ProbeEffect = -1;
    // Process has no step for kState_Ended, so the gadget stays idle until Equip switches it to
    // kState_Aiming.
    m_Tk.m_State = kState_Ended;
    m_Tk.m_ActivityKey = -1;
    m_Controls.Define(m_Ld.m_LinkId);
}

void TelekinesisGadget::Shutdown()
{
    // The effect was started with a pointer to m_Tk.m_Probe, so it is stopped before the probe is
    // destroyed.
    KillProbeEffect();
    StopLoop();
    m_Controls.Undefine();
    StrikeWorld::Destroy(m_Tk.m_Probe);
    m_Carried.Release();
    m_Loop = nullptr;
    BaseGadget::Shutdown();
}

uint32_t TelekinesisGadget::SaveData(uint8_t* pDest)
{
    // Padding is zeroed so that equal states give equal snapshot bytes. This class's block comes
    // first and the base's follows; LoadData reads in that order and GetDataSize must report the
    // same sum.
    std::memset(m_Tk.m_Pad0, 0, sizeof(m_Tk.m_Pad0));
    m_Tk.m_Probe.m_Pad = 0;
    m_Tk.m_Grabbed.m_Pad = 0;
    std::memcpy(pDest, &m_Tk, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t TelekinesisGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Tk), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void TelekinesisGadget::OwnerPosition(float* pX, float* pY) const
{
    *pX = *pY = 0.0f;
    GadgetPhysics::GetPosition(m_Ld.m_AvatarIndex, m_Ld.m_AvatarKey, pX, pY);
}

void TelekinesisGadget::Equip()
{
    BaseGadget::Equip();
    // The probe is made once and kept across equips; only a missing or stale one is created again.
    // Its radius is set here at creation, and End puts it back after Grab has changed it.
    if (!StrikeWorld::IsValid(m_Tk.m_Probe))
    {
        m_Tk.m_Probe = StrikeWorld::CreateSensor("TelekinesisSensor", "<Trigger>", kProbeInverseMass, kProbeReportBits);
        if (StrikeWorld::IsValid(m_Tk.m_Probe))
            StrikeWorld::SetRadius(m_Tk.m_Probe, ReadFloat("AvatarRadius"));
    }
    if (StrikeWorld::IsValid(m_Tk.m_Probe))
    {
        float x = 0.0f, y = 0.0f;
        OwnerPosition(&x, &y);
        // The probe waits at the owner, disabled and still, until Aim enables it.
        StrikeWorld::Disable(m_Tk.m_Probe);
        StrikeWorld::Place(m_Tk.m_Probe, x, y);
        StrikeWorld::SetVelocity(m_Tk.m_Probe, 0.0f, 0.0f);
    }
    m_Tk.m_Rotation = 0.0f;
    m_Tk.m_PickupAngle = 0.0f;
    m_Tk.m_ExpiryTime = 0;
    m_Tk.m_TargetValid = 0;
    // DisableControls reads this flag to choose between parking the gadget and undoing the grab,
    // so a new use must start with it cleared.
    m_Tk.m_Moved = 0;
    m_Carried.LoadLocators();
    // An empty reference makes Restore do nothing, so ending before a grab cannot touch the object
    // of an earlier use.
    m_Tk.m_Grabbed = StrikeAvatar();
    StopLoop();
    ResetGrubPose();
    m_Tk.m_State = kState_Aiming;
    m_Controls.Attach();
    ShowHud(kHudComponent_Reticle, true);
}

void TelekinesisGadget::Unequip()
{
    BaseGadget::Unequip();
    End();
}

// Leaves the gadget in one of two resting states. Before the object has moved, the grab is undone
// and kState_WaitTimer lets Process finish the use; after the move it is parked. If
// kState_WaitTimer is already set, nothing is done and the base is not called.
void TelekinesisGadget::DisableControls()
{
    if (m_Tk.m_State == kState_WaitTimer)
        return;
    if (m_Tk.m_Moved)
    {
        // The object already stands at its new place: it is shown and
        // given its mass back now, since the parked gadget never releases
        // it.
        if (m_Tk.m_State == kState_Appear)
        {
            Restore();
            m_Carried.Clear();
            StopLoop();
        }
        m_Tk.m_State = kState_Parked;
        BaseGadget::DisableControls();
        return;
    }
    // Without a grab this does nothing. If the gadget never fired, m_ExpiryTime is still 0 from
    // Equip, so an equipped gadget completes at the next Process call with a time above 0.
    Restore();
    m_Carried.Clear();
    KillProbeEffect();
    StopLoop();
    ResetGrubPose();
    m_Tk.m_State = kState_WaitTimer;
    BaseGadget::DisableControls();
}

// End leaves kState_Ended, so no state step runs again until the next Equip.
void TelekinesisGadget::OnTurnEnd()
{
    if (m_Tk.m_State == kState_Appear)
        Restore();
    GetGadgetHooks().SetTurnFlag(kTurnFlag_GadgetSpent, false);
    End();
}

bool TelekinesisGadget::IsValidTarget(float x, float y)
{
    const StrikeAvatar& Object = m_Tk.m_Grabbed;
    bool bValid = false;
    if (GadgetPhysics::IsFreeAtAngle(Object.m_Index, Object.m_Key, x, y, m_Tk.m_Rotation, kPlaceMask))
    {
        // The point is stored as soon as the shape fits, before the distance test. A stored point
        // is therefore not proof of an accepted one; m_TargetValid and the return value are.
        m_Tk.m_PlacementX = x;
        m_Tk.m_PlacementY = y;
        bValid = true;
    }
    const float r = ReadFloat("MaxDistance");
    float ox = 0.0f, oy = 0.0f;
    // An object whose position can't be read makes the target invalid, whatever the distance test
    // below gives.
    if (!GadgetPhysics::GetPosition(Object.m_Index, Object.m_Key, &ox, &oy))
        bValid = false;
    const float dx = x - ox, dy = y - oy;
    // Squares are compared, so no root is needed, and the limit itself is allowed: with
    // "MaxDistance" 100, an offset of (60, 80) gives 10000 against 10000 and passes.
    if (dx * dx + dy * dy > r * r)
        bValid = false;
    m_Tk.m_TargetValid = bValid ? 1 : 0;
    return bValid;
}

void TelekinesisGadget::StopLoop()
{
    if (m_Loop && !IsSimulating() && m_Loop->IsPlaying())
        m_Loop->Stop(1);
}

// Handles from 0 up are live and -1 means none. Resetting to -1 makes repeated calls harmless,
// which the overlapping exit paths rely on.
void TelekinesisGadget::KillProbeEffect()
{
    if (m_ProbeEffect >= 0)
        GetStrikeHooks().StopEffect(m_ProbeEffect);
    m_ProbeEffect = -1;
}

void TelekinesisGadget::BeginActivity(int32_t Value)
{
    BeginBusyActivity(m_Tk.m_ActivityKey, Value);
}

void TelekinesisGadget::EndActivity()
{
    EndBusyActivity(m_Tk.m_ActivityKey);
}

// The turn counts as over with 1.0 or less still on the clock, not only at zero.
bool TelekinesisGadget::IsTurnOver() const
{
    return GetGadgetHooks().GetTurnTimeLeft() <= 1.0f || StrikeSeams::IsTurnInterrupted();
}

void TelekinesisGadget::Aim(GadgetUpdate& rUpdate)
{
    if (m_AimAngleHelper)
        m_AimAngleHelper->Process(rUpdate);
    const float fAim = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(rUpdate.m_Facing) : 0.0f;
    float s = 0.0f, c = 1.0f;
    // The sine goes to x and the cosine to y, so angle 0 points along +y and 90 along +x.
    XMath::SinCos(fAim * kPi / 180.0f, &s, &c);
    float x = 0.0f, y = 0.0f;
    OwnerPosition(&x, &y);
    if (!IsSimulating())
    {
        const float afOrigin[3] = {x, y, 0.0f};
        const float afDirection[3] = {s, c, 0.0f};
        GetGadgetHooks().PlaceReticle(afOrigin, afDirection);
    }
    if (!(CanFire(rUpdate) && rUpdate.m_Contact && m_Controls.HasEvent(kControl_Fire)))
        return;
    Deploy();
    GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true);
    if (m_Loop && !IsSimulating())
        m_Loop->PlayAt(x, y, 0);
    // Angle and speed are fixed at launch. Fly reads these copies, so aiming afterwards does not
    // bend the probe's path.
    m_Tk.m_AimAngle = fAim;
    m_Tk.m_Speed = ReadFloat("ShotPower") * kStep;
    // This deadline is an absolute time and serves twice: it limits the flight, and it tells
    // kState_WaitTimer when to finish.
    m_Tk.m_ExpiryTime = rUpdate.m_Time + ReadUnsigned("ShotTimer");
    const float fOffset = ReadFloat("FireOffset");
    // The probe starts "FireOffset" away from the owner along the aim: an offset of 10 at 90
    // degrees starts it at (x + 10, y).
    const float sx = x + fOffset * s, sy = y + fOffset * c;
    StrikeWorld::Enable(m_Tk.m_Probe);
    StrikeWorld::Place(m_Tk.m_Probe, sx, sy);
    StrikeWorld::SetVelocity(m_Tk.m_Probe, 0.0f, 0.0f);
    ShowHud(kHudComponent_Reticle, false);
    ShowHud(kHudComponent_Power, false);
    if (!IsSimulating())
    {
        // An older effect has to be stopped first, as its handle is overwritten on the next line
        // and could not be stopped afterwards.
        KillProbeEffect();
        m_ProbeEffect = GetStrikeHooks().StartEffect(ReadText("AvatarParticleFX"), sx, sy, &m_Tk.m_Probe);
    }
    PlayFireAnim();
    m_Tk.m_State = kState_Flight;
}

void TelekinesisGadget::Fly(GadgetUpdate& rUpdate)
{
    ClearPermissions(rUpdate);
    UpdateAimPose();
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(m_Tk.m_AimAngle * kPi / 180.0f, &s, &c);
    float x = 0.0f, y = 0.0f;
    StrikeWorld::GetPosition(m_Tk.m_Probe, &x, &y);
    // The probe is moved by placing it, one m_Speed along the aim per call. Its velocity is held
    // at zero so that this is its only planned motion.
    StrikeWorld::Place(m_Tk.m_Probe, x + m_Tk.m_Speed * s, y + m_Tk.m_Speed * c);
    StrikeWorld::SetVelocity(m_Tk.m_Probe, 0.0f, 0.0f);
    // This can switch to kState_Placing or kState_WaitTimer, which is why the expiry test below
    // checks the state again.
    HitTest();
    // A probe that took hold of something places it, however late.
    if (m_Tk.m_State == kState_Flight && rUpdate.m_Time > m_Tk.m_ExpiryTime)
    {
        StopLoop();
        ResetGrubPose();
        // The deadline has already passed here, so kState_WaitTimer finishes at the next Process
        // call.
        m_Tk.m_State = kState_WaitTimer;
    }
}

// Reads the probe's queued contacts and decides between grabbing and stopping. Blocking contacts
// only set a flag while the loop goes on, so a carriable object later in the queue still wins:
// landscape followed by such an object ends in Grab.
void TelekinesisGadget::HitTest()
{
    bool bBlocked = false;
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Tk.m_Probe, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        // A reference with the slot's current key, whatever the record holds.
        Contact.m_Other = StrikeWorld::Reference(Contact.m_Other);
        const uint32_t Category = StrikeWorld::GetCategory(m_Tk.m_Probe, Contact.m_Other);
        if (Category == kCategory_Landscape)
            bBlocked = true;
        else if (Category == kCategory_Obstacle)
        {
            // The owner's own avatar does not block the probe, which starts close to it.
            if (Contact.m_Other.m_Index != m_Ld.m_AvatarIndex)
                bBlocked = true;
        }
        else if (Category == kCategory_Object)
        {
            // Only a scenery physics object can be hidden and shown again;
            // anything else classed as an object stops the probe.
            if (CarriedObject::IsCarriable(Contact.m_Other.m_Index, Contact.m_Other.m_Key))
            {
                Grab(Contact.m_Other);
                return;
            }
            bBlocked = true;
        }
    }
    if (!bBlocked)
        return;
    KillProbeEffect();
    if (!IsSimulating())
        GetGadgetHooks().StopHeldEffects(GetGrubIdent());
    StopLoop();
    ResetGrubPose();
    // A blocked probe waits out the rest of its timer: launched at 10000 with a "ShotTimer" of
    // 3000 and blocked at 11000, the gadget completes at the first step after 13000.
    m_Tk.m_State = kState_WaitTimer;
}

void TelekinesisGadget::Grab(const StrikeAvatar& Object)
{
    CarriedObject::Taken Taken = {};
    CarriedObject::Read(Object.m_Index, Object.m_Key, &Taken);
    m_Tk.m_Grabbed = Object;
    // The probe takes the object's radius for the rest of this use; End sets "AvatarRadius" again.
    StrikeWorld::SetRadius(m_Tk.m_Probe, StrikeWorld::GetRadius(Object));
    m_Tk.m_Rotation = 0.0f;
    m_Tk.m_PickupAngle = Taken.m_Angle;
    // From here on the probe marks where the object was picked up. Move reads this position back
    // to hang the vanishing copy there.
    StrikeWorld::Place(m_Tk.m_Probe, Taken.m_X, Taken.m_Y);
    StrikeWorld::SetVelocity(m_Tk.m_Probe, 0.0f, 0.0f);
    m_Carried.LoadObjectMeshes(Object.m_Index, Object.m_Key, Taken.m_X, Taken.m_Y, 0.0f);
    // Despite its name the field holds the inverse mass, and Restore hands it back in that form.
    m_Tk.m_SavedMass = Taken.m_InverseMass;
    PlayLoopAnim();
    float x = 0.0f, y = 0.0f;
    OwnerPosition(&x, &y);
    StrikeSeams::PlaySoundAt("Fendle/Utilities/TelekenesisPickup", x, y);
    if (m_TargetHelper)
        m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
    BeginActivity(kGrabActivityValue);
    SetTargetPoint(Taken.m_X, Taken.m_Y);
    m_Tk.m_State = kState_Placing;
    KillProbeEffect();
    if (!IsSimulating())
        GetGadgetHooks().StopHeldEffects(GetGrubIdent());
}

void TelekinesisGadget::Place()
{
    UpdateAimPose();
    // Running out of time beats a confirmation made in the same step: the state may become
    // kState_Move below, but End then overwrites it with kState_Ended.
    bool bOver = IsTurnOver();
    if (m_TargetHelper)
    {
        m_TargetHelper->UpdateCursorMeshes();
        const float x = m_TargetHelper->GetX(), y = m_TargetHelper->GetY();
        SetTargetPoint(x, y);
        m_Carried.PlaceGhost(x, y, 0.0f);
        // Called for what it stores, not for its result: it brings the placement point and
        // m_TargetValid up to date for this cursor position before the helper's Update runs.
        IsValidTarget(x, y);
        m_Carried.SetGhostNum(1.0f);
        if (m_TargetHelper->Update())
        {
            if (m_TargetHelper->IsCancelled())
                bOver = true;
            else
            {
                StartSuggestedReplay();
                m_Tk.m_State = kState_Move;
                GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, false);
            }
        }
        else if (m_TargetHelper->IsRejected())
            StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
    }
    if (bOver)
    {
        End();
        Complete();
    }
}

// Runs for a single step, since it leaves kState_Appear behind. The copy fades at the old place
// with the pickup angle, while the real object and the ghost go to the stored placement with the
// player's rotation.
void TelekinesisGadget::Move()
{
    const uint32_t Now = GetGadgetTime();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    m_Tk.m_Moved = 1;
    float px = 0.0f, py = 0.0f;
    StrikeWorld::GetPosition(m_Tk.m_Probe, &px, &py);
    m_Carried.HangCopy(px, py, m_Tk.m_PickupAngle);
    m_Tk.m_ReleaseTime = static_cast<float>(Now + m_Carried.PlayOnLocatorB("Disappear"));
    CarriedObject::Vanish(m_Tk.m_Grabbed.m_Index, m_Tk.m_Grabbed.m_Key, m_Tk.m_PlacementX, m_Tk.m_PlacementY,
                          m_Tk.m_Rotation, true);
    StrikeSeams::PlaySoundAt("Fendle/Utilities/TelekenesisOut", px, py);
    m_Carried.SetGhostNum(0.0f);
    m_Carried.HangGhost(m_Tk.m_PlacementX, m_Tk.m_PlacementY, m_Tk.m_Rotation);
    // The object is released when the "Appear" time is up: a Now of 20000 and a returned 1500 give
    // 21500. The field is a float, so Process converts the game time before comparing.
    m_Tk.m_ReleaseTime = static_cast<float>(Now + m_Carried.PlayOnLocatorA("Appear"));
    m_Tk.m_State = kState_Appear;
}

// Does nothing without a valid grab. The reference is kept afterwards, so a second call just
// applies the same saved mass again.
void TelekinesisGadget::Restore()
{
    if (StrikeWorld::IsValid(m_Tk.m_Grabbed))
        CarriedObject::Restore(m_Tk.m_Grabbed.m_Index, m_Tk.m_Grabbed.m_Key, m_Tk.m_SavedMass, true);
}

void TelekinesisGadget::ReleaseObject()
{
    Restore();
    m_Carried.Clear();
    StopLoop();
    ResetGrubPose();
    m_Tk.m_State = kState_WaitTimer;
}

// Tears the use down but does not call Complete. Place and Process call it themselves after End,
// while Unequip and OnTurnEnd do not.
void TelekinesisGadget::End()
{
    // Ending while the object travels would leave it hidden and switched
    // off for good.
    if (m_Tk.m_State == kState_Appear)
        Restore();
    if (StrikeWorld::IsValid(m_Tk.m_Probe))
    {
        StrikeWorld::SetRadius(m_Tk.m_Probe, ReadFloat("AvatarRadius"));
        StrikeWorld::Disable(m_Tk.m_Probe);
    }
    ResetGrubPose();
    KillProbeEffect();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    m_Carried.Clear();
    EndActivity();
    ShowHud(kHudComponent_Reticle, false);
    m_Tk.m_State = kState_Ended;
    m_Controls.Detach();
}

void TelekinesisGadget::Process(GadgetUpdate& rUpdate)
{
    // Read for the base's deployability test; the value itself is not used.
    ReadBool("CanDeployWhileJumping");
    // Handled before the equipped test and in whatever state the gadget is. The angle is in
    // radians and is not wrapped: 24 presses add up to about 6.283, one full turn.
    if (m_Controls.HasEvent(kControl_RotateCW))
    {
        m_Tk.m_Rotation += kRotationStep;
        m_Carried.TurnGhost(m_Tk.m_Rotation);
    }
    if (IsEquipped())
    {
        switch (m_Tk.m_State)
        {
        case kState_Aiming:
            Aim(rUpdate);
            break;
        case kState_Flight:
            Fly(rUpdate);
            break;
        case kState_Placing:
            ClearPermissions(rUpdate);
            Place();
            break;
        case kState_Move:
            ClearPermissions(rUpdate);
            Move();
            break;
        case kState_Parked:
            ClearPermissions(rUpdate);
            break;
        case kState_Appear:
            ClearPermissions(rUpdate);
            if (static_cast<float>(rUpdate.m_Time) >= m_Tk.m_ReleaseTime)
                ReleaseObject();
            break;
        case kState_WaitTimer:
            if (rUpdate.m_Time > m_Tk.m_ExpiryTime)
            {
                End();
                Complete();
            }
            break;
        default:
            break;
        }
    }
    // The base runs last, so it gets the update with the permissions already cleared by the step
    // above.
    BaseGadget::Process(rUpdate);
}
