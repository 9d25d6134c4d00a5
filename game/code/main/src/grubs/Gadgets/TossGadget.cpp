/*
 * Throws payloads in a loop: wait for the fire input, count down the launch delay, drop the
 * payload, then either reset for another throw or finish. Process lowers the launch countdown and
 * runs the handler of the current state, and the handlers move on through AdvanceState. OnThrow
 * can also refuse a throw, in which case it goes straight back to waiting without calling Deploy.
 * The state, countdowns and throw facing live in m_Td, which goes into snapshots as raw bytes.
 */
#include "grubs/Gadgets/TossGadget.h"

#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TossGadget, BaseGadget, XEntityClass, &CLSID_TossGadget, &g_GameUnit)

namespace
{
// Gives the padding a fixed value, so that equal states save as equal bytes. LoadData does it as
// well, so bytes from a snapshot's padding do not stay in memory.
void ZeroPads(TossGadget::Data& rData)
{
    std::memset(rData.m_Pad0, 0, sizeof(rData.m_Pad0));
    std::memset(rData.m_Pad1, 0, sizeof(rData.m_Pad1));
    std::memset(rData.m_Pad2, 0, sizeof(rData.m_Pad2));
}
} // namespace

void TossGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Td.m_State = kTossWaiting;
    // Makes OnThrow play the hold animation after a refused throw, unless the gadget is chained.
    m_Td.m_HoldOnRefusal = 1;
}

uint32_t TossGadget::SaveData(uint8_t* pDest)
{
    ZeroPads(m_Td);
    std::memcpy(pDest, &m_Td, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t TossGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Td, pSource, sizeof(Data));
    ZeroPads(m_Td);
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void TossGadget::RegisterProperties()
{
    BaseGadget::RegisterProperties();
    // Passes the start of m_Td and the address just past its end.
    Property::Register(&m_Td, reinterpret_cast<const uint8_t*>(&m_Td) + sizeof(Data));
}

void TossGadget::ShowHud(int32_t Component, bool bShow)
{
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(Component, bShow);
}

void TossGadget::Equip()
{
    BaseGadget::Equip();
    // Firing stays off until OnWaitFire has worked out the permission for the current step.
    m_Td.m_CanFire = 0;
    m_Td.m_Mode = 1;
}

void TossGadget::Unequip()
{
    BaseGadget::Unequip();
    // Equip does not set the state, so it is put back here for the next use.
    m_Td.m_State = kTossWaiting;
}

// Only an idle gadget is closed. A throw under way keeps its state, and AdvanceState then sends it
// to finishing if IsTurnEnding holds once the payload is out.
void TossGadget::OnTurnEnd()
{
    if (m_Td.m_State == kTossWaiting)
        m_Td.m_State = kTossDone;
}

void TossGadget::Process(GadgetUpdate& rUpdate)
{
    // Runs before the handlers, so a delay set by OnWaitFire is first lowered in the following
    // Process call.
    CountDownLaunch(rUpdate);
    switch (m_Td.m_State)
    {
    case kTossWaiting:
        OnWaitFire(rUpdate);
        break;
    case kTossThrowing:
        OnThrow(rUpdate);
        break;
    case kTossThrown:
        OnThrown(rUpdate);
        break;
    case kTossResetting:
        OnResetting(rUpdate);
        UpdateAimPose();
        break;
    case kTossFinishing:
        OnFinishing(rUpdate);
        break;
    case kTossDone:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown TossGadget State!\"");
        break;
    }
    BaseGadget::Process(rUpdate);
}

void TossGadget::CountDownLaunch(GadgetUpdate& rUpdate) { m_Td.m_LaunchCountdown = CountDown(m_Td.m_LaunchCountdown); }

void TossGadget::AdvanceState()
{
    switch (m_Td.m_State)
    {
    case kTossWaiting:
        BeginThrow();
        break;
    case kTossThrowing:
        m_Td.m_State = kTossThrown;
        break;
    case kTossThrown:
        // Decides whether another throw follows: with a limit of 3, a count of 2 leads to a reset
        // and a count of 3 to finishing. A turn that is ending finishes the gadget even with
        // throws left.
        if (IsTurnEnding() || m_Ld.m_DeploymentCount >= m_Ld.m_DeploymentLimit)
            m_Td.m_State = kTossFinishing;
        else
        {
            m_Td.m_State = kTossResetting;
            // Seconds become whole milliseconds, with any fraction cut off: 0.5 gives 500.
            m_Td.m_ResetCountdown = static_cast<uint32_t>(ReadFloat("ResetDelay") * 1000.0f);
        }
        break;
    case kTossResetting:
        m_Td.m_State = kTossWaiting;
        break;
    case kTossFinishing:
        m_Td.m_State = kTossDone;
        break;
    default:
        QOR_CHECK(false, "!\"Unknown TossGadget State!\"");
        break;
    }
}

void TossGadget::BeginThrow()
{
    if (!IsSimulating())
    {
        // The clock stops for the throw, and OnThrow starts it again if the throw is refused. The
        // flag on the next line is not taken back in that case.
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, false);
        GetGadgetHooks().SetTurnFlag(kTurnFlag_PlayerActed, true);
    }
    m_Td.m_State = kTossThrowing;
}

void TossGadget::OnWaitFire(GadgetUpdate& rUpdate)
{
    m_Td.m_CanFire = CanDeploy(rUpdate) && HasDeploymentsLeft() ? 1 : 0;
    if (IsChained())
        ShowHud(kHudComponent_GadgetIcon, true);
    else if (m_Td.m_CanFire)
        UpdateAimPose();
    // A chained gadget listens to its own input, so the ordinary fire input does not set it off.
    const uint32_t FireInput = IsChained() ? kInput_AltFire : kInput_Fire;
    if (!m_Td.m_CanFire || !m_Ld.m_Input.GetState(FireInput).IsPressed())
        return;
    // Item choice is locked from the press onwards; a refusal in OnThrow unlocks it.
    if (!IsSimulating())
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ItemChoice, false);
    // OnThrow compares this with the current facing to notice a turn, and also throws in this
    // direction.
    m_Td.m_ThrowFacing = rUpdate.m_Facing;
    m_Td.m_LaunchCountdown = static_cast<uint32_t>(ReadFloat("LaunchDelay") * 1000.0f);
    ShowHud(kHudComponent_GadgetIcon, false);
    AdvanceState();
}

// Fills in the drop record from the gadget's state, except for the random seed, which OnThrow
// adds. The avatar's own position, without the launch offset, comes back through pX and pY for the
// collision query.
void TossGadget::BuildDrop(PayloadDrop& rDrop, int32_t Facing, float* pX, float* pY)
{
    const float fAim = m_AimAngleHelper ? m_AimAngleHelper->GetCurrentWedgeAngle() : 0.0f;
    float afDirection[3], afOffset[3];
    ShotWorld::Get().GetLaunchPoint(GetGrubIdent(), m_Ld.m_EquipID, Facing, fAim, afDirection, afOffset);
    *pX = *pY = 0.0f;
    GetGadgetHooks().GetAvatarPosition(m_Ld.m_AvatarIndex, pX, pY);
    const float fSpeed = ReadFloat("InitialForwardsSpeed");
    rDrop.m_StoryID = m_Ld.m_SourceStory;
    rDrop.m_GrubId = GetGrubIdent();
    rDrop.m_Team = m_Ld.m_Team;
    rDrop.m_Array = m_pItemDatum;
    rDrop.m_Time = GetGadgetTime();
    rDrop.m_Facing = Facing;
    rDrop.m_Position[0] = *pX + afOffset[0];
    rDrop.m_Position[1] = *pY + afOffset[1];
    rDrop.m_Position[2] = afOffset[2];
    // Facing 0 throws towards negative x: a speed of 5 gives -5, and any other facing gives +5.
    // The aim angle does not enter the velocity, only the launch point and the rotation.
    rDrop.m_Velocity[0] = Facing == 0 ? -fSpeed : fSpeed;
    rDrop.m_Velocity[1] = 0.0f;
    rDrop.m_Velocity[2] = 0.0f;
    // Needs the finished velocity, so it must stay below the three assignments above.
    PayloadPlaneDirection(afOffset, rDrop.m_Velocity, rDrop.m_Direction);
    std::memcpy(rDrop.m_Rotation, afDirection, sizeof(afDirection));
    // Without a fuse helper the drop carries -1 in place of a time.
    rDrop.m_FuseTime = m_FuseTimeHelper ? static_cast<int32_t>(m_FuseTimeHelper->GetFuseTime()) : -1;
    rDrop.m_Mode[0] = rDrop.m_Mode[1] = m_Td.m_Mode;
    rDrop.m_pWatcher = this;
}

void TossGadget::OnThrow(GadgetUpdate& rUpdate)
{
    if (!IsChained())
        UpdateAimPose();
    // The payload leaves when the countdown has run out, or at once when
    // the grub turns round.
    if (m_Td.m_LaunchCountdown != 0 && rUpdate.m_Facing == m_Td.m_ThrowFacing)
        return;
    PayloadDrop Drop;
    float x = 0.0f, y = 0.0f;
    // Uses the facing stored at the press, so a grub that turns round during the delay still
    // throws the way it faced when firing.
    BuildDrop(Drop, m_Td.m_ThrowFacing, &x, &y);
    // Drawn before the collision query, so a refused throw uses up a random number too.
    Drop.m_RandomSeed = QorLogicRand();
    PayloadDropHooks& rPayloads = PayloadSeam::GetHooks();
    // A true result lets the payload go; false leads to the refusal below.
    if (rPayloads.GetPayloadCollision(m_Ld.m_EquipID, Drop, x, y))
    {
        Deploy();
        PayloadSeam::Drop(Drop);
        if (m_pGadgetWatcher)
            m_pGadgetWatcher->OnDeploying();
        AdvanceState();
        return;
    }
    if (!IsSimulating())
    {
        ShotWorld::Get().PlaySound("Fendle/HUD/WP_Reject");
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ItemChoice, true);
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true);
    }
    if (!IsChained())
    {
        if (m_Td.m_HoldOnRefusal)
            PlayHoldAnim();
        UpdateAimPose();
    }
    // Set directly rather than through AdvanceState, which would go on to kTossThrown. The player
    // can then fire again.
    m_Td.m_State = kTossWaiting;
}

void TossGadget::OnResetting(GadgetUpdate& rUpdate)
{
    // Tested before the countdown is lowered, so the gadget advances in the step that uses up the
    // last of the delay, not one step later.
    const bool bDone = m_Td.m_ResetCountdown <= kStep;
    m_Td.m_ResetCountdown = CountDown(m_Td.m_ResetCountdown);
    if (bDone)
        AdvanceState();
}

void TossGadget::OnFinishing(GadgetUpdate& rUpdate)
{
    // Moving to kTossDone first means later Process calls do nothing in the switch, so Complete is
    // called once per finish.
    AdvanceState();
    Complete();
    ShowHud(kHudComponent_GadgetIcon, false);
}
