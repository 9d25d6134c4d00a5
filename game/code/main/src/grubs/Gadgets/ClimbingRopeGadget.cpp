// The climbing rope's object: its life around an equip, the step by state,
// the ready and release steps, the swings a grub may use per turn and
// chaining to another gadget while hanging on the rope.
#include "grubs/Gadgets/ClimbingRopeGadget.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetChaining.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Physics/PhysicsMan.h"
#include "xrm/GRM_Defines.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(ClimbingRopeGadget, BaseGadget, XEntityClass, &CLSID_ClimbingRopeGadget, &g_GameUnit)

namespace
{
const InputChannelBinding kRopeBindings[] = {{"Fire", 0}, {"AimUpDown", 1}, {"WalkLeftRight", 2}, {"EquipPanel", 3}};
// A single map shared by all rope gadgets, while each keeps its own input state in m_Ld.
InputChannelMap g_RopeInputMap;
} // namespace

ClimbingRopeGadget::ClimbingRopeGadget()
{
    // Zeroing comes first and covers the padding as well. The handles and the input record are
    // then given their own empty values, which a later memset would wipe out.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    for (AvatarHandle& rSegment : m_Ld.m_Segments)
        rSegment = AvatarHandle();
    m_Ld.m_AnchorObj = AvatarHandle();
    m_Ld.m_PendulumObj = AvatarHandle();
    m_Ld.m_SpareObj = AvatarHandle();
    m_Ld.m_Input.Reset();
}

ClimbingRopeGadget::~ClimbingRopeGadget() { ReleaseRopeGraphics(); }

// The block is saved, loaded and registered as raw bytes. Padding holds no meaning, yet leftover
// values in it would make two equal states differ.
void ClimbingRopeGadget::ZeroPadding()
{
    std::memset(m_Ld.m_Pad0, 0, sizeof(m_Ld.m_Pad0));
    std::memset(m_Ld.m_Pad1, 0, sizeof(m_Ld.m_Pad1));
    // The input record's padding after its enabled byte and at its end.
    ZeroInputPadding(m_Ld.m_Input);
}

void ClimbingRopeGadget::Initialise()
{
    m_Ld.m_State = kState_Dead;
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~(kAnchored | kSnagged | kPendulumAttached | kDeployed));
    m_Ld.m_SwingAngle = 0.0f;
    std::memset(m_Ld.m_PendulumVel, 0, sizeof(m_Ld.m_PendulumVel));
    std::memset(m_Ld.m_BoostVel, 0, sizeof(m_Ld.m_BoostVel));
    std::memset(m_Ld.m_Origin, 0, sizeof(m_Ld.m_Origin));
    std::memset(m_Ld.m_AimDir, 0, sizeof(m_Ld.m_AimDir));
    std::memset(m_Ld.m_HandOffset, 0, sizeof(m_Ld.m_HandOffset));
    m_Ld.m_uNumActive = 0;
    m_Ld.m_Timer = 0;
    m_Ld.m_BoostTimer = 0;
    // Graphics are made once, and only when a graphics manager is present, so the rope can also
    // run without any.
    if (!m_pGraphics && GrmGetManager())
        CreateRopeGraphics();
    BaseGadget::Initialise();
    // Defined here with this object as user data, attached by Equip, detached by Unequip or when
    // another gadget takes over, and undefined in Shutdown.
    m_OwnLink.Define(LogicalGuiInput::NewOwnerId(), &ClimbingRopeGadget::OnRopeInputEvent, this);
}

void ClimbingRopeGadget::Shutdown()
{
    DestroySegments();
    ReleaseRopeGraphics();
    m_OwnLink.Undefine();
    BaseGadget::Shutdown();
}

// A static callback: pUserData is the pointer given to Define in Initialise.
bool ClimbingRopeGadget::OnRopeInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    auto* pRope = static_cast<ClimbingRopeGadget*>(pUserData);
    return HandlePropertyInputEvent(pRope->m_Ld.m_Input, g_RopeInputMap, kRopeBindings, rEvent);
}

uint32_t ClimbingRopeGadget::GetDataSize() { return sizeof(Data) + BaseGadget::GetDataSize(); }

// Writes the rope's own block first and the base class's after it. LoadData reads in the same
// order, and pDest needs room for GetDataSize bytes.
uint32_t ClimbingRopeGadget::SaveData(uint8_t* pDest)
{
    ZeroPadding();
    std::memcpy(pDest, static_cast<const void*>(&m_Ld), sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t ClimbingRopeGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(Data));
    ZeroPadding();
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void ClimbingRopeGadget::RegisterProperties()
{
    BaseGadget::RegisterProperties();
    // A trial shot pays out, moves and links the rope's bodies; the physics
    // keeps their records to put them back. The grub's own body is its
    // entity's to register.
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
    {
        // Bodies already marked as simulated are passed over, so none is started twice. The pool
        // must exist by then for its bodies to be included.
        for (const AvatarHandle& rSegment : m_Ld.m_Segments)
            if (rSegment.IsValid() && (rSegment.GetAvatar().GetFlags() & kAF_Update_Sim) == 0)
                pPhysics->BeginSimulatingAvatar(rSegment);
        if (m_Ld.m_SpareObj.IsValid() && (m_Ld.m_SpareObj.GetAvatar().GetFlags() & kAF_Update_Sim) == 0)
            pPhysics->BeginSimulatingAvatar(m_Ld.m_SpareObj);
    }
    ZeroPadding();
    // The range runs from the start of the block to one past its end, so a field added to it is
    // covered without further work.
    Property::Register(&m_Ld, &m_Ld + 1);
}

float ClimbingRopeGadget::GrubValue(const char* pszName, float fDefault) const
{
    return GetMovementHooks().GetClassValue(GetGrubIdent(), pszName, fDefault);
}

// An input whose filter is off counts as not held, even while its key is down.
bool ClimbingRopeGadget::IsHeld(uint32_t Input, uint8_t Bit) const
{
    return m_Ld.m_Input.GetFilter(Input) && (m_Ld.m_Input.GetState(Input).m_Value & Bit) != 0;
}

// The swings are the round's number plus the class value. With 3 from the round and 2.9 from the
// class the sum is 5. A sum of zero is not stored, so the round's own number stays: 3 and -3 leave
// 3. The infinite setting is read on equip only.
void ClimbingRopeGadget::ReadySwings(bool bEquip)
{
    MovementHooks& rMove = GetMovementHooks();
    m_Ld.m_SwingsLeft = rMove.GetRoundNumRopeSwings();
    if (bEquip)
        m_Ld.m_InfiniteSwings = rMove.IsRoundInfiniteRope() ? 1 : 0;
    // Every float-to-integer conversion of the rope truncates toward zero.
    const int32_t t = static_cast<int32_t>(GrubValue("NumClimbingRopeSwings")) + static_cast<int32_t>(m_Ld.m_SwingsLeft);
    if (t != 0)
        m_Ld.m_SwingsLeft = static_cast<uint32_t>(t);
}

void ClimbingRopeGadget::Equip()
{
    BaseGadget::Equip();
    QOR_CHECK_TEXT(GetState() == kState_Dead, "GetState() == kState_Dead: Invalid initial state - handle this");
    m_Ld.m_TouchTime = 0;
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~(kAnchored | kSnagged | kPendulumAttached | kDeployed | kFinishRequest));
    ReadySwings(true);
    // The bodies are not made here but in the first Process step, when the create state runs.
    m_Ld.m_State = kState_Create;
    m_Ld.m_Input.SetFilter(kIn_EquipPanel, false);
    // Filled on equip but pushed only at the first hook. Unequip, OnTurnEnd and FinishRope each
    // take it out again.
    FillChainFilter(m_ChainFilter, m_pItemDatum);
    m_OwnLink.Attach();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

// The counterpart of AddRopeHook in OnAnchored. Trials leave the tally alone on both sides.
void ClimbingRopeGadget::CloseTally()
{
    if (!IsSimulating())
        GetMovementHooks().CloseRopeTally(GetTeam());
}

void ClimbingRopeGadget::Unequip()
{
    m_Ld.m_TouchTime = 0;
    // The rope is dropped while its bodies still exist, so that links are cut and the grub gets
    // its own sensor back before the pool is destroyed.
    ReleaseRope();
    DestroySegments();
    m_Ld.m_State = kState_Dead;
    if (!IsSimulating())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_Reticle, false);
        GetGadgetHooks().SetHudComponent(kHudComponent_Power, false);
        GetMovementHooks().RemoveEquipFilter(&m_ChainFilter);
    }
    CloseTally();
    BaseGadget::Unequip();
    m_OwnLink.Detach();
}

void ClimbingRopeGadget::DisableControls()
{
    // Only a request: the rope is not dropped inside this call but left to the step that handles
    // the flag.
    m_Ld.m_Flags |= kReleaseRequest;
    CloseTally();
    BaseGadget::DisableControls();
}

void ClimbingRopeGadget::OnTurnEnd()
{
    if (!IsSimulating())
        GetMovementHooks().RemoveEquipFilter(&m_ChainFilter);
    // A rope waiting to be fired has nothing out and can end at once. In other states the request
    // stays set until the rope has been released, and NextState then completes the gadget.
    if (m_Ld.m_State == kState_Ready)
        m_Ld.m_State = kState_Dead;
    else
        m_Ld.m_Flags |= kFinishRequest;
}

void ClimbingRopeGadget::GetGadgetData(bool* pFlags) const
{
    const bool b = (m_Ld.m_Flags & kAnchored) == 0;
    pFlags[0] = b;
    pFlags[1] = b;
}

// Accepts a shock only if there is one, its damage is not zero and the grapple holds. It then asks
// for a release and reports the shock as taken; otherwise nothing changes.
bool ClimbingRopeGadget::OnStoryReceived(float fShockDamage, bool bHasShock)
{
    if (!bHasShock || fShockDamage == 0.0f || (m_Ld.m_Flags & kAnchored) == 0)
        return false;
    m_Ld.m_Flags |= kReleaseRequest;
    return true;
}

// Runs first in each step, because the aim, the payout, the contact ray and the grub's link length
// are all measured from this origin.
void ClimbingRopeGadget::UpdateOrigin(GadgetUpdate& rUpdate)
{
    const AvatarHandle Grub = GetAvatarHandle();
    XVector2f vPos{0.0f, 0.0f};
    if (Grub.IsValid())
        vPos = Grub.GetPosition();
    const int32_t Facing = rUpdate.m_Facing;
    const float fAim = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(Facing) : 0.0f;
    float aDir[2] = {0.0f, 0.0f}, aOffset[2] = {0.0f, 0.0f};
    if (GetGadgetHooks().HasTeamLogic() &&
        GetMovementHooks().GetLaunchPoint(GetGrubIdent(), GetEquipID(), Facing, fAim, aDir, aOffset))
    {
        m_Ld.m_Origin[0] = vPos.x + aOffset[0];
        m_Ld.m_Origin[1] = vPos.y + aOffset[1];
        m_Ld.m_AimDir[0] = aDir[0];
        m_Ld.m_AimDir[1] = aDir[1];
        return;
    }
    // No launch point known: from the grub's centre along the aim angle.
    float s, c;
    // The factor turns degrees into radians. An aim of 30 gives (0.866, 0.5) for facing 1 and
    // (-0.866, 0.5) for facing 0.
    XMath::SinCos(fAim * 0.017453292f, &s, &c);
    m_Ld.m_Origin[0] = vPos.x;
    m_Ld.m_Origin[1] = vPos.y;
    m_Ld.m_AimDir[0] = Facing == 0 ? -c : c;
    m_Ld.m_AimDir[1] = s;
}

// One step of the rope: origin, chained gadget, contacts, timers, then the work of the current
// state. The order matters, as each part reads what the ones before it have set.
void ClimbingRopeGadget::Process(GadgetUpdate& rUpdate)
{
    UpdateOrigin(rUpdate);
    const int32_t Chained = GetChainedGadgetID();
    if (Chained == kGadget_Teleport)
    {
        // A chained teleport is run as though the grub had contact, even when it hangs in the air.
        // The real value is put back afterwards, since the rope's own states depend on it.
        const uint8_t uContact = rUpdate.m_Contact;
        rUpdate.m_Contact = 1;
        ProcessChained(rUpdate);
        rUpdate.m_Contact = uContact;
    }
    else
        ProcessChained(rUpdate);
    if (Chained == kGadget_Teleport || Chained == kGadget_Drill || Chained == kGadget_Parachute)
    {
        BaseGadget* pChained = GetGadget(Chained);
        // Once the chained gadget has been deployed, the rope gives way to it. The state test
        // makes this happen once, and from then on the rope ignores input.
        if (pChained && pChained->GetDeploymentCount() != 0 && m_Ld.m_State != kState_Abandoned)
        {
            RequestChain();
            m_Ld.m_State = kState_Abandoned;
            m_OwnLink.Detach();
        }
    }
    // Must come before the switch, so that Extend sees the hook and snag flags of this very step.
    if (m_Ld.m_State != kState_Dead)
        ProcessContacts();
    if (m_Ld.m_uNumActive > 0)
        UpdateHookMesh();
    // Both timers lose 33 per step and stop at zero: 40 becomes 7, then 0.
    m_Ld.m_Timer = m_Ld.m_Timer > 33 ? m_Ld.m_Timer - 33 : 0;
    m_Ld.m_BoostTimer = m_Ld.m_BoostTimer > 33 ? m_Ld.m_BoostTimer - 33 : 0;
    TakeChainSelection();
    // This flag lasts for a single step, so it is cleared before the state code can set it again.
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~kSwingInput);
    switch (m_Ld.m_State)
    {
    case kState_Dead:
        ResetGrubPose();
        break;
    case kState_Create:
        CreateSegments();
        NextState(rUpdate);
        m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, false);
        break;
    case kState_Ready:
        ReadyStep(rUpdate);
        break;
    case kState_Extending:
        Extend(rUpdate);
        break;
    case kState_Swinging:
        Swing(rUpdate);
        break;
    case kState_Released:
        ReleaseStep(rUpdate);
        break;
    case kState_Abandoned:
        break;
    default:
        QOR_CHECK_TEXT(false, "Unknown Climbing Rope State!");
        break;
    }
    // Copied after the state has run, so changes it made to the grub's velocity are included.
    if (m_Ld.m_PendulumObj.IsValid())
    {
        const XVector2f v = m_Ld.m_PendulumObj.GetAvatar().m_vVel;
        m_Ld.m_PendulumVel[0] = v.x;
        m_Ld.m_PendulumVel[1] = v.y;
        m_Ld.m_PendulumVel[2] = 0.0f;
    }
    // Follows the switch, because hooking and releasing there change kAnchored, which decides the
    // contact bit.
    ConfigureAvatar();
    BaseGadget::Process(rUpdate);
}

// The usual round is create, ready, extending, swinging, released and back to ready, so one equip
// can hold several shots. A shot that fails skips swinging. Dead and abandoned have no successor
// and end in the check below.
void ClimbingRopeGadget::NextState(GadgetUpdate& rUpdate)
{
    switch (m_Ld.m_State)
    {
    case kState_Create:
        m_Ld.m_State = kState_Ready;
        break;
    case kState_Ready:
        m_Ld.m_State = kState_Extending;
        break;
    case kState_Extending:
        if (m_Ld.m_Flags & kAnchored)
        {
            const XVector2f A = HookPoint();
            if (!IsSimulating())
                GetMovementHooks().PlayEffect(ReadText("DustEffect"), A.x, A.y);
            m_Ld.m_State = kState_Swinging;
        }
        else
            m_Ld.m_State = kState_Released;
        break;
    case kState_Swinging:
        m_Ld.m_State = kState_Released;
        break;
    case kState_Released:
        // A finish asked for by OnTurnEnd takes effect here, when the rope is already down.
        // Without it the rope gets ready for another shot.
        if (m_Ld.m_Flags & kFinishRequest)
        {
            if (IsEquipped())
                Complete();
            m_Ld.m_State = kState_Dead;
            // Called with the state already dead, which is the case that sets the grub's rotation
            // back to zero.
            UpdateGrubAndRopeMesh(rUpdate);
        }
        else
            m_Ld.m_State = kState_Ready;
        break;
    default:
        QOR_CHECK_TEXT(false, "Unknown Climbing Rope State!");
        break;
    }
}

// Waits for the next shot, either on foot before the first one or in the air between two swings,
// which kDeployed tells apart.
void ClimbingRopeGadget::ReadyStep(GadgetUpdate& rUpdate)
{
    const bool bSimulating = IsSimulating();
    MovementHooks& rMove = GetMovementHooks();
    if (rUpdate.m_Walking)
        ResetGrubPose();
    else
        UpdateAimPose();
    if (rUpdate.m_Contact)
    {
        if (m_AimAngleHelper)
            m_AimAngleHelper->Process(rUpdate);
        if (!bSimulating)
            GetGadgetHooks().PlaceReticle(m_Ld.m_Origin, m_Ld.m_AimDir);
    }
    // Between swings there are three cases. Touching ground finishes the rope and refills the
    // swings, other contact takes away the swings left, and free flight lets the player aim the
    // next shot.
    if (m_Ld.m_Flags & kDeployed)
    {
        if (rUpdate.m_GroundContact)
        {
            FinishRope(rUpdate);
            // Completing the rope can leave the state dead, and then nothing below may fire it
            // again.
            if (m_Ld.m_State == kState_Dead)
                return;
        }
        else if (rUpdate.m_Contact)
        {
            m_Ld.m_SwingsLeft = 0;
            if (!bSimulating)
                rMove.SetRopePose(GetGrubIdent(), 0);
            rMove.LoadMesh(kRopeMesh_Rope, false);
        }
        else
            AimReRope(rUpdate);
    }
    // After an automatic hop the grub can be steered in the air until it touches something.
    if (m_Ld.m_Flags & kAutoHopped)
    {
        if (rUpdate.m_Contact)
            m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~kAutoHopped);
        else
            AirControl(rUpdate);
    }
    const bool bWanted = m_Ld.m_Input.GetState(kIn_Fire).IsPressed();
    bool bAllowed = CanDeploy(rUpdate);
    // Further shots in the same flight belong to a deployment already counted, so the remaining
    // number matters for the first shot only.
    if ((m_Ld.m_Flags & kDeployed) == 0)
        bAllowed = bAllowed && HasDeploymentsLeft();
    // Falling fast bars a first shot but not one fired between swings. At least one swing must be
    // left in both cases.
    if ((!rUpdate.m_FallingFast || (m_Ld.m_Flags & kDeployed)) && bAllowed && bWanted && m_Ld.m_SwingsLeft > 0)
    {
        if (!bSimulating)
            GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
        Fire(rUpdate);
        // Set before the state changes, since Extend takes a timer of zero as the end of the
        // flight.
        m_Ld.m_Timer = kFlightTime;
        NextState(rUpdate);
    }
    OpenEquipPanel();
    if (m_Ld.m_Flags & kDeployed)
    {
        ClearUpdateFlags(rUpdate, {2, 3, 4, 7});
        rUpdate.m_SlideSpeedMultiplier.Set(GrubValue("SlideInitialSpeedMultiplierFromRope"));
        // The tweak is scaled by 0.033 before use, so a value of 10 is passed on as 0.33.
        rUpdate.m_SlideContactSpeed.Set(GrubValue("SlideMinImpactSpeedFromRope") * 0.033f);
    }
}

// Equip turns this input's filter off and the first hook turns it on, so the panel cannot be
// opened this way before the rope has held once.
void ClimbingRopeGadget::OpenEquipPanel()
{
    if (!m_Ld.m_Input.GetFilter(kIn_EquipPanel) || (m_Ld.m_Input.GetState(kIn_EquipPanel).m_Value & 0x18) == 0)
        return;
    GadgetHooks& rHooks = GetGadgetHooks();
    if (!rHooks.GetTurnFlag(kTurnFlag_ItemChoice) || IsSimulating())
        return;
    rHooks.SetHudComponent(kHudComponent_EquipPanel, true);
    GetMovementHooks().OpenEquipPanel(true);
}

// Works out the direction of the next shot from the grub's sideways speed and the keys held, and
// leaves it in m_FireDir for Fire. It runs every step in free flight, so the direction follows the
// grub.
void ClimbingRopeGadget::AimReRope(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    const AvatarHandle Grub = GetAvatarHandle();
    float vx = Grub.IsValid() ? Grub.GetAvatar().m_vVel.x : 0.0f;
    const float m = ReadTweak("ReRopeManualAngleMod");
    if (m > 0.00001f && m_Ld.m_SwingsLeft > 0)
    {
        bool bPose = true;
        if (IsHeld(kIn_WalkLeftRight, kInputState_Negative))
        {
            // Holding left aims at least m to the left but keeps a faster speed: with m 5, a speed
            // of -2 becomes -5 and -8 stays. Holding right mirrors this.
            vx = vx < -m ? vx : -m;
            rUpdate.m_NewFacing.Set(0);
        }
        else if (IsHeld(kIn_WalkLeftRight, kInputState_Positive))
        {
            vx = vx > m ? vx : m;
            rUpdate.m_NewFacing.Set(1);
        }
        else if (IsHeld(kIn_AimUpDown, kInputState_Positive))
            vx = 0.0f;
        else
        {
            bPose = false;
            if (IsHeld(kIn_WalkLeftRight, kInputState_Release) || IsHeld(kIn_AimUpDown, kInputState_Release))
            {
                // When the key is let go, the grub faces the way it really moves; a speed of zero
                // counts as facing 0.
                rUpdate.m_NewFacing.Set(vx > 0.0f ? 1 : 0);
                if (!IsSimulating())
                    rMove.SetRopePose(GetGrubIdent(), kPose_LetGo);
                rMove.LoadMesh(kRopeMesh_Rope, false);
            }
        }
        // The rope pose is shown only while a direction is held, and not after an automatic hop.
        if (bPose && (m_Ld.m_Flags & kAutoHopped) == 0)
        {
            rMove.LoadMesh(kRopeMesh_Rope, true);
            if (!IsSimulating())
                rMove.SetRopePose(GetGrubIdent(), kPose_Rope);
            UpdateGrubAndRopeMesh(rUpdate);
        }
    }
    // The sideways part grows with the speed against a fixed upward part. With a factor of 1, a
    // speed of 5 and an ExtendSpeed of 5 the direction is (0.707, 0.707); at zero speed it points
    // straight up.
    XVector2f d{ReadTweak("ReRopeAngleFactor") * vx, ReadTweak("ExtendSpeed")};
    const float L = d.Length();
    if (L > 0.0f)
        d = {d.x / L, d.y / L};
    m_Ld.m_FireDir[0] = d.x;
    m_Ld.m_FireDir[1] = d.y;
    m_Ld.m_FireDir[2] = 0.0f;
}

// Reached after a swing as well as after a failed shot. The rope is dropped before NextState, so
// the ready state finds an empty chain and Fire gets segment 0 again.
void ClimbingRopeGadget::ReleaseStep(GadgetUpdate& rUpdate)
{
    if (GetGadgetHooks().HasTeamLogic() && !IsSimulating())
        GetMovementHooks().SetRopePose(GetGrubIdent(), 0);
    if (rUpdate.m_Contact)
    {
        ResetGrubPose();
        UpdateAimPose();
    }
    ReleaseRope();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
    NextState(rUpdate);
}

// Ends a run of swings on landing. With kDeployed gone the next shot counts as a new deployment,
// and the swings are refilled without reading the infinite setting again.
void ClimbingRopeGadget::FinishRope(GadgetUpdate& rUpdate)
{
    m_Ld.m_Flags = static_cast<uint8_t>(m_Ld.m_Flags & ~kDeployed);
    ReadySwings(false);
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, false);
    Complete();
    if (!IsSimulating())
        GetMovementHooks().RemoveEquipFilter(&m_ChainFilter);
    GetMovementHooks().LoadMesh(kRopeMesh_Rope, false);
    if (m_Ld.m_PendulumObj.GetIdent() != kPAI_Invalid)
    {
        QOR_CHECK(!m_Ld.m_PendulumObj.IsOwner(), "m_Ld.m_PendulumObj is not an owner");
        // The handle only refers to the grub's body, which belongs to the grub. Invalidating it
        // drops that reference, and GrubPos then asks the grub's own handle.
        if (!m_Ld.m_PendulumObj.IsOwner())
            m_Ld.m_PendulumObj.Invalidate();
    }
    CloseTally();
}

void ClimbingRopeGadget::TakeChainSelection()
{
    // The two limits stand for no choice until TakeChainPick reports a pick, and they are not used
    // otherwise.
    int32_t EquipID = kEquip_Max, Kind = kGadget_Max;
    if (TakeChainPick(m_ChainFilter, m_pItemDatum, &EquipID, &Kind))
        EquipChained(Kind, EquipID);
}
