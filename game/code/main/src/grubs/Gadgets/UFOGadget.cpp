/*
 * Moves one object by a state machine: Process runs the current state's work once per step, and
 * NextState picks the successor. IsValidTarget leaves its findings, the grabbed object and the
 * drop point, in the data block, where the later states read them. The waits in kState_PickUp,
 * kState_Release and kState_Leaving end at m_NextTime, which the state before each of them sets.
 * While simulating, the saucer's mesh, trails and loop are left alone during the move, but states,
 * sensor and object change all the same.
 */
#include "grubs/Gadgets/UFOGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(UFOGadget, BaseGadget, XEntityClass, &CLSID_UFOGadget, &g_GameUnit)

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kSaucerActivityValue = 4;
// The only category of the saucer's sensor.
constexpr uint32_t kCategory_Teleportable = 0;
constexpr uint32_t kSaucerReportBits = 0x1;
constexpr const char* kSaucerLayers = "Main:Grubs,ForegroundShadow:Shadow";
const char* const kGlowNodes[UFOGadget::kTrails] = {"Glow1", "Glow2", "Glow3", "Glow4"};

const InputChannelBinding kChannels[1] = {{"RotateCW", 0}};

void ClearPermissions(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

// The length is in seconds; callers multiply it by 1000 for the game clock. Without a mesh it is
// 10, so the timed states still end, 10000 after they were set.
float AnimLength(BaseMesh* pMesh, const char* pszClip)
{
    return pMesh ? pMesh->GetAnimLength(pMesh->FindAnim(pszClip)) : 10.0f;
}

void Run(BaseMesh* pMesh, const char* pszClip, bool bRun)
{
    if (!pMesh || IsSimulating())
        return;
    const int32_t nClip = pMesh->FindAnim(pszClip);
    // A negative index means that the mesh has no such clip, which is passed over.
    if (nClip < 0)
        return;
    if (bRun)
        pMesh->ResumeAnim(nClip);
    else
        pMesh->PauseAnim(nClip);
}
} // namespace

UFOGadget::UFOGadget() : m_Controls("UFOGadget", kChannels, m_Ud.m_Input)
{
    // Clears the padding as well, since SaveData copies the block byte for byte. It also wipes
    // what the nested types set up for themselves, so the input and both references are set again
    // after it.
    std::memset(static_cast<void*>(&m_Ud), 0, sizeof(m_Ud));
    m_Ud.m_Input.Reset();
    m_Ud.m_Grabbed = StrikeAvatar();
    m_Ud.m_Saucer = StrikeAvatar();
    m_Ud.m_ActivityKey = -1;
}

UFOGadget::~UFOGadget() = default;

void UFOGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Ud.m_State = kState_Equipped;
    CreateSaucer();
    m_Ud.m_ObjectTaken = 0;
    m_Ud.m_ShowCopyPending = 0;
    m_SaucerMesh = QorPtr<BaseMesh>(QorNewTask<BaseMesh>());
    if (m_SaucerMesh)
    {
        if (TaskMan::GetInstance())
            TaskMan::GetInstance()->AddChild(this, m_SaucerMesh.Get());
        m_SaucerMesh->SetResourceName("3DUFO");
        m_SaucerMesh->CreateInstance(kSaucerLayers);
        // Each clip holds a channel from the start; arriving and leaving
        // only let them run or pause.
        for (const char* pszClip : {"Loop", "Middle"})
            m_SaucerMesh->PlayAnim(pszClip, 1.0f, true, false, 0.0f, 0, 0);
        for (const char* pszClip : {"Start", "End"})
            m_SaucerMesh->PlayAnim(pszClip, 1.0f, false, false, 0.0f, 0, 0);
        for (const char* pszClip : {"Loop", "Middle", "Start", "End"})
            m_SaucerMesh->PauseAnimByName(pszClip);
        m_SaucerMesh->SetVisible(false);
    }
    m_Carried.Create(this);
    m_Carried.LoadLocators();
    m_Loop = BaseSound::CreateChild(this, "Fendle/Utilities/UFOLoop");
    m_VanishSound = BaseSound::CreateChild(this, "Fendle/Utilities/UFOObjectDisappear");
    // A negative handle means no effect; KillTrails stops only handles from 0 up.
    for (int32_t& rTrail : m_aTrails)
        rTrail = -1;
    m_Controls.Define(m_Ld.m_LinkId);
}

// Does nothing when the sensor is already valid, so Initialise and Equip can both call it. If
// creation fails, the reference stays invalid and the next Equip tries again. A new sensor is left
// disabled until the player starts choosing.
void UFOGadget::CreateSaucer()
{
    if (StrikeWorld::IsValid(m_Ud.m_Saucer))
        return;
    m_Ud.m_Saucer = StrikeWorld::CreateSensor("UFOSensor", "", 0.0f, kSaucerReportBits);
    if (!StrikeWorld::IsValid(m_Ud.m_Saucer))
        return;
    StrikeWorld::SetRadius(m_Ud.m_Saucer, kSaucerRadius);
    StrikeWorld::Disable(m_Ud.m_Saucer);
}

void UFOGadget::Shutdown()
{
    // The loop has to be stopped before m_Loop is cleared below, because StopLoop does nothing
    // once that pointer is null.
    KillTrails();
    StopLoop();
    m_Controls.Undefine();
    StrikeWorld::Destroy(m_Ud.m_Saucer);
    m_Carried.Release();
    m_SaucerMesh = nullptr;
    m_Loop = nullptr;
    m_VanishSound = nullptr;
    BaseGadget::Shutdown();
}

uint32_t UFOGadget::SaveData(uint8_t* pDest)
{
    // Padding is zeroed so that equal states give equal bytes. The gadget's own block goes first
    // and the base's data follows it; LoadData must read in the same order.
    m_Ud.m_Pad0 = 0;
    m_Ud.m_Grabbed.m_Pad = 0;
    m_Ud.m_Saucer.m_Pad = 0;
    std::memcpy(pDest, &m_Ud, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t UFOGadget::LoadData(const uint8_t* pSource)
{
    // Meshes, sounds and trail handles lie outside the block, so a load leaves them as they are
    // and replaces only the logical state.
    std::memcpy(static_cast<void*>(&m_Ud), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void UFOGadget::Equip()
{
    BaseGadget::Equip();
    // A world made after the gadgets gets its saucer at the first use.
    CreateSaucer();
    m_Ud.m_ForceTargetValid = ReadBool("ForceTagetPositionValid") ? 1 : 0;
    m_Ud.m_NextTime = 0.0f;
    // Nothing else resets this flag after a lift. Left at 1, it would make DisableControls jump to
    // kState_Appear and Unequip restore the object of the earlier use.
    m_Ud.m_ObjectTaken = 0;
    m_Ud.m_ShowCopyPending = 0;
    m_Ud.m_State = kState_Equipped;
    m_Controls.Attach();
}

// Cleans up from whatever state the use has reached, but does not change m_State. The object is
// given back only below kState_Leave, because from there on kState_Release has already restored
// it.
void UFOGadget::Unequip()
{
    BaseGadget::Unequip();
    // An object already lifted would stay hidden and switched off: it is
    // given back at the drop point it was sent to.
    if (m_Ud.m_ObjectTaken && m_Ud.m_State < kState_Leave && StrikeWorld::IsValid(m_Ud.m_Grabbed))
        CarriedObject::Restore(m_Ud.m_Grabbed.m_Index, m_Ud.m_Grabbed.m_Key, m_Ud.m_SavedMass, true);
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    m_Carried.Clear();
    if (m_SaucerMesh && !IsSimulating())
    {
        m_SaucerMesh->StopAllAnims();
        m_SaucerMesh->SetVisible(false);
    }
    StrikeWorld::Disable(m_Ud.m_Saucer);
    KillTrails();
    EndActivity();
    StopLoop();
    m_Ud.m_ShowCopyPending = 0;
    m_Controls.Detach();
}

void UFOGadget::DisableControls()
{
    if (m_Ud.m_State == kState_Complete || m_Ud.m_State == kState_Done)
        return;
    // An object that Lift has hidden must be shown again, so the use goes on at kState_Appear and
    // through kState_Release instead of sending the saucer away at once.
    if (m_Ud.m_ObjectTaken)
    {
        m_Ud.m_State = kState_Appear;
        BaseGadget::DisableControls();
        return;
    }
    // Only an object already picked up has a saved mass to give back.
    if (m_Ud.m_State == kState_Carry && StrikeWorld::IsValid(m_Ud.m_Grabbed))
        CarriedObject::Restore(m_Ud.m_Grabbed.m_Index, m_Ud.m_Grabbed.m_Key, m_Ud.m_SavedMass, false);
    m_Carried.Clear();
    m_Ud.m_State = kState_Leave;
    BaseGadget::DisableControls();
}

// States from kState_Vanish on are left alone, so a confirmed move runs to its end even when the
// turn is over. Carry calls this too, on a cancel or when time runs out.
void UFOGadget::OnTurnEnd()
{
    if (m_Ud.m_State == kState_Equipped || m_Ud.m_State == kState_Choosing)
    {
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        StrikeWorld::Disable(m_Ud.m_Saucer);
        m_Ud.m_State = kState_Done;
    }
    else if (m_Ud.m_State >= kState_Arrive && m_Ud.m_State <= kState_Carry)
    {
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        m_Carried.Clear();
        m_Ud.m_State = kState_Leave;
    }
}

bool UFOGadget::IsValidTarget(float x, float y)
{
    // The sensor is moved whatever the answer will be. Arrive, Carry and kState_Leave read the
    // saucer's position back from it.
    StrikeWorld::Place(m_Ud.m_Saucer, x, y);
    if (m_Ud.m_State == kState_Choosing)
    {
        bool bFound = false;
        StrikeContact Contact;
        // The loop goes on after a hit until the queue is empty, so no contact from this point is
        // left to answer for a later one.
        while (StrikeWorld::PopInteraction(m_Ud.m_Saucer, Contact))
        {
            // A reference with the slot's current key, whatever the record holds.
            Contact.m_Other = StrikeWorld::Reference(Contact.m_Other);
            if (!Contact.m_bValid ||
                StrikeWorld::GetCategory(m_Ud.m_Saucer, Contact.m_Other) != kCategory_Teleportable ||
                !CarriedObject::IsCarriable(Contact.m_Other.m_Index, Contact.m_Other.m_Key))
                continue;
            // When nothing is found the former reference stays, so only the return value tells
            // whether m_Grabbed belongs to this point.
            m_Ud.m_Grabbed = Contact.m_Other;
            bFound = true;
        }
        return bFound;
    }
    if (m_Ud.m_State == kState_Carry)
    {
        // The ghost follows the cursor even where the object does not fit; the fit is tested
        // afterwards.
        m_Carried.PlaceGhost(x, y, 0.0f);
        const StrikeAvatar& Object = m_Ud.m_Grabbed;
        if (!GadgetPhysics::IsFreeAtAngle(Object.m_Index, Object.m_Key, x, y, m_Ud.m_Rotation, kPlaceMask))
            return false;
        // Stored only for a point that fits, so these fields hold the last good drop point. Lift
        // sends the object there and kState_Appear hangs the ghost there.
        m_Ud.m_PlacementX = x;
        m_Ud.m_PlacementY = y;
        return true;
    }
    QOR_CHECK(false, "UFOGadget: Shouldnt be here with this state");
    return false;
}

void UFOGadget::StartTargeting()
{
    if (m_TargetHelper)
        m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
}

void UFOGadget::NextState()
{
    switch (m_Ud.m_State)
    {
    case kState_Equipped:
        m_Ud.m_State = kState_Choosing;
        break;
    case kState_Choosing:
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        m_Ud.m_State = kState_Arrive;
        break;
    // The cursor is used a second time, now for the drop point, so the position chosen for the
    // object is cleared before targeting starts again.
    case kState_PickUp:
        if (!IsSimulating())
            GetGadgetHooks().ClearTargetPosition();
        StartTargeting();
        m_Ud.m_State = kState_Carry;
        break;
    case kState_Vanish:
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        m_Ud.m_State = kState_Appear;
        break;
    case kState_Arrive:
    case kState_Carry:
    case kState_Appear:
    case kState_Release:
    case kState_Leave:
        // These five states have their successor at the next number, for example kState_Carry 4 to
        // kState_Vanish 5. kState_Leaving is 9 and cannot be stepped this way, because 10 is no
        // state and kState_Complete is 11.
        ++m_Ud.m_State;
        break;
    case kState_Leaving:
        StopLoop();
        EndActivity();
        m_Ud.m_State = kState_Complete;
        break;
    case kState_Complete:
        StopLoop();
        m_Ud.m_State = kState_Done;
        break;
    default:
        QOR_CHECK(false, "Unknown UFO State!");
        break;
    }
}

void UFOGadget::StopLoop()
{
    if (m_Loop && !IsSimulating() && m_Loop->IsPlaying())
        m_Loop->Stop(1);
}

// Each handle goes back to -1 once stopped, so a repeated call finds nothing to stop and cannot
// hit an effect started later under the same number.
void UFOGadget::KillTrails()
{
    for (int32_t& rTrail : m_aTrails)
    {
        if (rTrail >= 0)
            GetStrikeHooks().StopEffect(rTrail);
        rTrail = -1;
    }
}

void UFOGadget::BeginActivity(int32_t Value)
{
    BeginBusyActivity(m_Ud.m_ActivityKey, Value);
}

void UFOGadget::EndActivity()
{
    EndBusyActivity(m_Ud.m_ActivityKey);
}

bool UFOGadget::IsTurnOver() const
{
    // A remaining time of exactly 1 already counts as over.
    return GetGadgetHooks().GetTurnTimeLeft() <= 1.0f || StrikeSeams::IsTurnInterrupted();
}

void UFOGadget::HoverAt(float x, float y)
{
    // Only the mesh is raised: with the cursor at y 120 it is drawn at 170, while the sensor stays
    // at 120 and touches what the cursor points at.
    if (m_SaucerMesh && !IsSimulating())
        m_SaucerMesh->SetPosition(x, y + kHover, kDepth);
}

void UFOGadget::Arrive(float Now)
{
    // The helper was stopped on leaving the choosing state, but its last cursor point is still
    // what places the saucer.
    const float x = m_TargetHelper ? m_TargetHelper->GetX() : 0.0f;
    const float y = m_TargetHelper ? m_TargetHelper->GetY() : 0.0f;
    HoverAt(x, y);
    Run(m_SaucerMesh.Get(), "Loop", true);
    Run(m_SaucerMesh.Get(), "Start", true);
    if (!IsSimulating())
    {
        // Trails of an earlier use are ended first, since the loop below overwrites their handles
        // and they could not be stopped after that.
        KillTrails();
        EffectsMan* pEffects = EffectsMan::GetInstance();
        for (uint32_t i = 0; i < kTrails; ++i)
        {
            m_aTrails[i] = GetStrikeHooks().StartEffect("UFOTrailFX", x, y + kHover, nullptr);
            if (pEffects && m_aTrails[i] >= 0 && m_SaucerMesh && m_SaucerMesh->GetView())
                pEffects->BindEffectToMesh(m_aTrails[i], m_SaucerMesh->GetView(), kGlowNodes[i], kHalfPi);
        }
        if (m_SaucerMesh)
            m_SaucerMesh->SetVisible(true);
    }
    BeginActivity(kSaucerActivityValue);
    float sx = x, sy = y;
    StrikeWorld::GetPosition(m_Ud.m_Saucer, &sx, &sy);
    SetTargetPoint(sx, sy);
    if (m_Loop && !IsSimulating())
        m_Loop->PlayAt(sx, sy, 0);
    // A start clip of 1.5 seconds begun at time 20000 gives 21500, and kState_PickUp does nothing
    // before then.
    m_Ud.m_NextTime = Now + AnimLength(m_SaucerMesh.Get(), "Start") * 1000.0f;
    NextState();
}

// The object itself is only read here and stays in its place. Its angle and inverse mass are kept
// for later, and the ghost is built from its meshes.
void UFOGadget::PickUp()
{
    CarriedObject::Taken Taken = {};
    CarriedObject::Read(m_Ud.m_Grabbed.m_Index, m_Ud.m_Grabbed.m_Key, &Taken);
    m_Carried.LoadObjectMeshes(m_Ud.m_Grabbed.m_Index, m_Ud.m_Grabbed.m_Key, Taken.m_X, Taken.m_Y, 0.0f);
    m_Carried.TurnGhost(0.0f);
    // The two angles are kept apart: m_Rotation counts the player's turns from 0 and is applied at
    // the new place, while m_PickupAngle belongs to the old one.
    m_Ud.m_Rotation = 0.0f;
    m_Ud.m_PickupAngle = Taken.m_Angle;
    m_Ud.m_SavedMass = Taken.m_InverseMass;
    m_Carried.PlaceLocatorA(Taken.m_X, Taken.m_Y);
    // The ghost is parked out of the way until Carry places it at the cursor for the first time.
    m_Carried.PlaceGhost(CarriedObject::kParked, CarriedObject::kParked, CarriedObject::kParked);
    m_Carried.ShowCopy(false);
    StrikeSeams::PlaySoundAt("Fendle/Utilities/UFOPickup", Taken.m_X, Taken.m_Y);
}

void UFOGadget::Carry()
{
    float sx = 0.0f, sy = 0.0f;
    StrikeWorld::GetPosition(m_Ud.m_Saucer, &sx, &sy);
    SetTargetPoint(sx, sy);
    bool bOver = IsTurnOver();
    if (m_TargetHelper)
    {
        const float x = m_TargetHelper->GetX(), y = m_TargetHelper->GetY();
        HoverAt(x, y);
        // Called for its effects: it moves the sensor and the ghost and stores the point if the
        // object fits. The answer is not needed here.
        IsValidTarget(x, y);
        m_Carried.SetGhostNum(1.0f);
        if (m_TargetHelper->Update())
        {
            if (m_TargetHelper->IsCancelled())
                bOver = true;
            else
            {
                NextState();
                GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, false);
            }
        }
        else if (m_TargetHelper->IsRejected())
            StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
    }
    // A drop confirmed in the very step in which time runs out still counts: NextState has set
    // kState_Vanish by now, and OnTurnEnd does not touch that state.
    if (bOver)
        OnTurnEnd();
}

void UFOGadget::Lift(float Now)
{
    const StrikeAvatar& Object = m_Ud.m_Grabbed;
    m_Ud.m_ObjectTaken = 1;
    // The old position must be read before Vanish sends the object to the drop point; the copy and
    // the vanishing sound need it.
    GadgetPhysics::GetPosition(Object.m_Index, Object.m_Key, &m_Ud.m_DeferredX, &m_Ud.m_DeferredY);
    m_Ud.m_ShowCopyPending = 1;
    m_Ud.m_NextTime = Now + static_cast<float>(m_Carried.PlayOnLocatorB("Disappear")) + 1000.0f;
    // Switched off as well as hidden: an enabled object shows itself again
    // on its own next step, before the appear animation has played.
    CarriedObject::Vanish(Object.m_Index, Object.m_Key, m_Ud.m_PlacementX, m_Ud.m_PlacementY, m_Ud.m_PickupAngle,
                          true);
    m_Carried.ShowGhost(false);
    if (BaseMesh* pLocator = m_Carried.GetLocatorA(); pLocator && !IsSimulating())
        pLocator->SetVisible(false);
    if (m_VanishSound && !IsSimulating())
        m_VanishSound->PlayAt(m_Ud.m_DeferredX, m_Ud.m_DeferredY, 0);
    NextState();
}

void UFOGadget::Process(GadgetUpdate& rUpdate)
{
    const float Now = static_cast<float>(rUpdate.m_Time);
    if (m_Ud.m_State == kState_Carry && m_Controls.HasEvent(kControl_RotateCW))
    {
        // Done ahead of the switch, so Carry tests the fit with the new angle in the same step.
        // The sum is not wrapped: three events give about 0.785, or 45 degrees.
        m_Ud.m_Rotation += kRotationStep;
        m_Carried.TurnGhost(m_Ud.m_Rotation);
    }
    // Tested before the switch, so the grub is still held in the step in which the state becomes
    // kState_Done and is free from the next.
    if (m_Ud.m_State != kState_Done)
        ClearPermissions(rUpdate);
    // Set by Lift in an earlier step, so the copy is hung at the old place one step after the
    // object has vanished from it.
    if (m_Ud.m_ShowCopyPending)
    {
        m_Carried.HangCopy(m_Ud.m_DeferredX, m_Ud.m_DeferredY, m_Ud.m_PickupAngle);
        m_Ud.m_ShowCopyPending = 0;
    }
    switch (m_Ud.m_State)
    {
    case kState_Equipped:
        if (CanFire(rUpdate) && rUpdate.m_Contact)
        {
            StartTargeting();
            // Choosing finds objects through the sensor's contacts, so it has to be enabled before
            // that state begins.
            StrikeWorld::Enable(m_Ud.m_Saucer);
            NextState();
        }
        break;
    case kState_Choosing:
        UpdateAimPose();
        if (m_TargetHelper)
        {
            m_TargetHelper->UpdateCursorMeshes();
            if (m_TargetHelper->Update())
            {
                if (m_TargetHelper->IsCancelled())
                {
                    // Unequip leaves m_State alone, so the state is set by hand after it. A
                    // cancelled choice does not reach Deploy.
                    Unequip();
                    m_Ud.m_State = kState_Done;
                }
                else
                {
                    Deploy();
                    NextState();
                    GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, false);
                }
            }
            else if (m_TargetHelper->IsRejected())
                StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
        }
        break;
    case kState_Arrive:
        Arrive(Now);
        break;
    case kState_PickUp:
        if (Now >= m_Ud.m_NextTime)
        {
            Run(m_SaucerMesh.Get(), "Start", false);
            Run(m_SaucerMesh.Get(), "Middle", true);
            PickUp();
            NextState();
            // The turn clock stood still while the saucer arrived. It runs again while the player
            // looks for a drop point and is stopped once more when that is confirmed.
            GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true);
        }
        break;
    case kState_Carry:
        if (m_TargetHelper)
            m_TargetHelper->UpdateCursorMeshes();
        Carry();
        break;
    case kState_Vanish:
        Lift(Now);
        break;
    case kState_Appear:
        m_Carried.SetGhostNum(0.0f);
        m_Carried.HangGhost(m_Ud.m_PlacementX, m_Ud.m_PlacementY, m_Ud.m_Rotation);
        // Turned before kState_Release restores the object, so it already has the chosen angle
        // when it comes back.
        CarriedObject::Turn(m_Ud.m_Grabbed.m_Index, m_Ud.m_Grabbed.m_Key, m_Ud.m_Rotation);
        m_Ud.m_NextTime = Now + static_cast<float>(m_Carried.PlayOnLocatorA("Appear"));
        NextState();
        break;
    case kState_Release:
        if (Now >= m_Ud.m_NextTime)
        {
            // The object may have gone during the wait. Then there is nothing to restore, but the
            // ghost is cleared and the saucer leaves as usual.
            if (StrikeWorld::IsValid(m_Ud.m_Grabbed))
                CarriedObject::Restore(m_Ud.m_Grabbed.m_Index, m_Ud.m_Grabbed.m_Key, m_Ud.m_SavedMass, true);
            m_Carried.Clear();
            NextState();
        }
        break;
    case kState_Leave:
    {
        StopLoop();
        float sx = 0.0f, sy = 0.0f;
        StrikeWorld::GetPosition(m_Ud.m_Saucer, &sx, &sy);
        StrikeSeams::PlaySoundAt("Fendle/Utilities/UFOOut", sx, sy);
        Run(m_SaucerMesh.Get(), "Middle", false);
        Run(m_SaucerMesh.Get(), "End", true);
        m_Ud.m_NextTime = Now + AnimLength(m_SaucerMesh.Get(), "End") * 1000.0f;
        NextState();
        break;
    }
    case kState_Leaving:
        if (Now >= m_Ud.m_NextTime)
        {
            if (m_SaucerMesh && !IsSimulating())
                m_SaucerMesh->SetVisible(false);
            Run(m_SaucerMesh.Get(), "End", false);
            KillTrails();
            NextState();
        }
        break;
    case kState_Complete:
        // The state becomes kState_Done before Complete runs, so if that leads to DisableControls,
        // the call returns at once.
        NextState();
        Complete();
        StrikeWorld::Disable(m_Ud.m_Saucer);
        break;
    case kState_Done:
        // Repeated each step while the gadget stays in this state. OnTurnEnd and a cancelled
        // choice come here without passing kState_Leaving, so the helper and the activity are
        // ended here too.
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        EndActivity();
        break;
    default:
        QOR_CHECK(false, "Unknown UFO State!");
        break;
    }
    BaseGadget::Process(rUpdate);
}
