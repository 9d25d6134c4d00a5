/*
 * Flies the grub through the states Ready, Starting, Flying, Ending and Finished, one step per
 * Process. ReadyStep waits for the click and deploys, StartStep opens the steering inputs, and
 * FlyingStep turns them into thrust, burns fuel and has ApplyThrust push the grub. Ending, reached
 * from flight, the turn's end or unequipping, is handled by EndStep, which returns to Ready while
 * deployments are left. Fuel, thrust and state live in m_Ld, which is saved ahead of the base
 * data; they change in simulation too, where HUD work is left out.
 */
#include "grubs/Gadgets/JetpackGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetChaining.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(JetpackGadget, BaseGadget, XEntityClass, &CLSID_JetpackGadget, &g_GameUnit)

namespace
{
const char kIdleSound[] = "Fendle/Utilities/JetPackIdle";
const char kLoopSound[] = "Fendle/Utilities/JetPackLoop";
const char kIdleRelease[] = "Fendle/Utilities/JetPackIdleRelease";
const InputChannelBinding kJetpackBindings[] = {
    {"Fire", 0}, {"AltFire", 1}, {"WalkLeftRight", 2}, {"AimUpDown", 3}, {"EquipPanel", 4}};
InputChannelMap g_JetpackInputMap;

float Abs(float v) { return v < 0.0f ? -v : v; }
} // namespace

JetpackGadget::JetpackGadget()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Reset has to follow the memset, which would wipe whatever it sets.
    m_Ld.m_Input.Reset();
}

// Called on saving and on loading, so that the bytes of the block depend on its real values alone
// and not on leftovers in the gaps.
void JetpackGadget::ZeroPadding()
{
    m_Ld.m_Pad0 = 0;
    std::memset(m_Ld.m_Pad1, 0, sizeof(m_Ld.m_Pad1));
    ZeroInputPadding(m_Ld.m_Input);
}

void JetpackGadget::Initialise()
{
    BaseGadget::Initialise();
    // The loops are created here once and are afterwards started and stopped by the same names.
    CreateLoopSound(this, kIdleSound);
    CreateLoopSound(this, kLoopSound);
    m_Ld.m_Thrusting = 0;
    m_Ld.m_WasThrusting = 0;
    m_OwnLink.Define(LogicalGuiInput::NewOwnerId(), &JetpackGadget::OnJetpackInputEvent, this);
}

void JetpackGadget::Shutdown()
{
    // The link holds a pointer to this gadget as its user data, so it has to go before the gadget
    // shuts down.
    m_OwnLink.Undefine();
    BaseGadget::Shutdown();
}

bool JetpackGadget::OnJetpackInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    auto* pJetpack = static_cast<JetpackGadget*>(pUserData);
    return HandlePropertyInputEvent(pJetpack->m_Ld.m_Input, g_JetpackInputMap, kJetpackBindings, rEvent);
}

uint32_t JetpackGadget::SaveData(uint8_t* pDest)
{
    ZeroPadding();
    std::memcpy(pDest, &m_Ld, kDataSize);
    return kDataSize + BaseGadget::SaveData(pDest + kDataSize);
}

uint32_t JetpackGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, kDataSize);
    ZeroPadding();
    return kDataSize + BaseGadget::LoadData(pSource + kDataSize);
}

float JetpackGadget::GrubValue(const char* pszName, float fDefault) const
{
    return GetMovementHooks().GetClassValue(GetGrubIdent(), pszName, fDefault);
}

void JetpackGadget::Equip()
{
    BaseGadget::Equip();
    MovementHooks& rMove = GetMovementHooks();
    // The only place where the tank is filled: a round fuel of 100 and a multiplier of 1.5 give
    // 150. A flight that goes back to Ready continues with what is left.
    m_Ld.m_Fuel = rMove.GetRoundJetpackFuel() * GrubValue("JetpackFuelMultiplier", 1.0f);
    m_Ld.m_InfiniteFuel = rMove.IsRoundInfiniteJetpackFuel() ? 1 : 0;
    m_Ld.m_HorizontalThrust = 0.0f;
    m_Ld.m_VerticalThrust = 0.0f;
    // Cleared so that the first start after this equip counts as a deployment.
    m_Ld.m_Deployed = 0;
    m_Ld.m_ChainArmed = 0;
    m_Ld.m_Thrusting = 0;
    m_Ld.m_State = kState_Ready;
    if (!IsSimulating() && HasGrubPoser())
        rMove.SetGadgetMode(GetGrubIdent(), 2);
    // The equip panel input stays closed until a starting click is accepted in ReadyStep; walking
    // and aiming stay closed until StartStep opens them for the flight.
    m_Ld.m_Input.SetFilter(kIn_EquipPanel, false);
    // The filter has to be filled before ReadyStep hands it to the movement hooks.
    FillChainFilter(m_ChainFilter, m_pItemDatum);
    m_OwnLink.Attach();
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, false);
    m_Ld.m_Input.SetFilter(kIn_AimUpDown, false);
    if (!IsSimulating())
        GetGadgetHooks().SetTurnFlag(kTurnFlag_PlayerActed, true);
}

void JetpackGadget::StopSounds()
{
    MovementHooks& rMove = GetMovementHooks();
    // The release sound is tied to a running idle loop, so a second call after the loop has ended
    // stays silent.
    if (rMove.IsLoopSoundPlaying(kIdleSound))
    {
        rMove.SetLoopSound(kIdleSound, false, GetAvatarHandle().GetIdent());
        float x = 0.0f, y = 0.0f;
        GetGadgetHooks().GetAvatarPosition(GetAvatarHandle().GetIdent(), &x, &y);
        if (!IsSimulating())
            rMove.PlaySound(kIdleRelease, x, y, 0.0f);
    }
    if (rMove.IsLoopSoundPlaying(kLoopSound))
        rMove.SetLoopSound(kLoopSound, false, GetAvatarHandle().GetIdent());
}

void JetpackGadget::Unequip()
{
    // ReadyStep gave the hooks the address of this member, so it is taken back before the gadget
    // is put away.
    if (!IsSimulating())
        GetMovementHooks().RemoveEquipFilter(&m_ChainFilter);
    StopSounds();
    m_Ld.m_Thrusting = 0;
    m_Ld.m_WasThrusting = 0;
    m_Ld.m_State = kState_Ending;
    BaseGadget::Unequip();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipNumbers, false);
    m_OwnLink.Detach();
}

void JetpackGadget::DisableControls()
{
    StopSounds();
    BaseGadget::DisableControls();
    m_Ld.m_State = kState_Ending;
}

void JetpackGadget::OnTurnEnd()
{
    if (!IsSimulating())
        StopSounds();
    // Only the state changes here; the pose, inputs and HUD are put back by EndStep in the next
    // Process.
    m_Ld.m_State = kState_Ending;
}

void JetpackGadget::GetGadgetData(bool* pFlags) const
{
    // Both answers are false during flight and true in every other state.
    const bool b = m_Ld.m_State != kState_Flying;
    pFlags[0] = b;
    pFlags[1] = b;
}

void JetpackGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    ProcessChained(rUpdate);
    // Armed only by picking a drill or a parachute in flight. The chain is requested once that
    // gadget has deployed, not when it is picked, so until then the jetpack keeps flying.
    if (m_Ld.m_ChainArmed)
        if (BaseGadget* pChained = GetGadget(GetChainedGadgetID()))
            if (pChained->GetDeploymentCount() != 0)
                RequestChain();
    switch (m_Ld.m_State)
    {
    case kState_Ready:
        ReadyStep(rUpdate);
        break;
    case kState_Starting:
        UpdateAimPose();
        StartStep(rUpdate);
        break;
    case kState_Flying:
        FlyingStep(rUpdate);
        break;
    case kState_Ending:
        EndStep(rUpdate);
        break;
    case kState_Finished:
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
}

void JetpackGadget::ReadyStep(GadgetUpdate& rUpdate)
{
    const bool bSimulating = IsSimulating();
    GadgetHooks& rHooks = GetGadgetHooks();
    // A chained jetpack shows the gadget icon, starts on AltFire and leaves the aim pose alone;
    // otherwise it starts on Fire and updates the pose itself.
    const bool bChained = (GetFlags() & kFlag_Chained) != 0;
    if (bChained)
    {
        if (!bSimulating)
            rHooks.SetHudComponent(kHudComponent_GadgetIcon, true);
    }
    else
        UpdateAimPose();
    if (!CanDeploy(rUpdate) || !HasDeploymentsLeft())
        return;
    if (!m_Ld.m_Input.GetState(bChained ? kIn_AltFire : kIn_Fire).IsClicked())
        return;
    m_Ld.m_Input.SetFilter(kIn_EquipPanel, true);
    if (!bSimulating)
        GetMovementHooks().PushEquipFilter(&m_ChainFilter);
    // A click in the middle of a jump leaves the state at Ready and uses no deployment, unless the
    // item allows it.
    if (rUpdate.m_Jumping && !ReadBool("CanDeployWhileJumping"))
        return;
    // The mark stays set until the next Equip, so taking off again after a flight that went back
    // to Ready does not use another deployment.
    if (!m_Ld.m_Deployed)
    {
        m_Ld.m_Deployed = 1;
        Deploy();
        if (!bSimulating)
        {
            // Taking off keeps both the item choice and the turn clock going, so another item can
            // be picked during the flight.
            rHooks.SetTurnFlag(kTurnFlag_ItemChoice, true);
            rHooks.SetTurnFlag(kTurnFlag_ClockRunning, true);
        }
    }
    m_Ld.m_State = kState_Starting;
    if (!bSimulating)
        rHooks.SetHudComponent(kHudComponent_GadgetIcon, false);
}

// Lasts a single update: the next Process already runs FlyingStep.
void JetpackGadget::StartStep(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    PlayLoopAnim();
    m_Ld.m_State = kState_Flying;
    const uint16_t uGrub = GetAvatarHandle().GetIdent();
    // The idle loop sounds for the whole flight; the thrust loop starts silent and is switched by
    // FlyingStep as the player steers.
    if (!rMove.IsLoopSoundPlaying(kIdleSound) && !IsSimulating())
        rMove.SetLoopSound(kIdleSound, true, uGrub);
    if (rMove.IsLoopSoundPlaying(kLoopSound))
        rMove.SetLoopSound(kLoopSound, false, uGrub);
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, true);
    m_Ld.m_Input.SetFilter(kIn_AimUpDown, true);
    // The numbers appear only when there is a limited amount of fuel to count down.
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipNumbers, !m_Ld.m_InfiniteFuel && m_Ld.m_Fuel > 0.0f);
}

void JetpackGadget::BurnFuel(float x)
{
    // The fuel may end below 0: the next flying step then ends the flight.
    if (!m_Ld.m_InfiniteFuel && m_Ld.m_Fuel > 0.0f)
        m_Ld.m_Fuel = m_Ld.m_Fuel - x;
}

void JetpackGadget::FlyingStep(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    const int32_t Ident = GetGrubIdent();
    const AvatarHandle Grub = GetAvatarHandle();
    UpdateAimPose();
    // Last update's value is kept to notice a change at the end of this step. Only upward thrust
    // sets the flag again; steering sideways does not count.
    m_Ld.m_WasThrusting = m_Ld.m_Thrusting;
    m_Ld.m_Thrusting = 0;
    ClearUpdateFlags(rUpdate, {2, 3, 4, 5, 7});
    rUpdate.m_Busy = 1;
    const XVector2f vPos = Grub.IsValid() ? Grub.GetPosition() : XVector2f{0.0f, 0.0f};
    // Flight ends on another Fire click, when limited fuel is used up, with 1.0 or less of turn
    // time left, on an interrupted turn, or when the water level is above the grub. No thrust is
    // applied in this update, and EndStep runs in the next.
    if (m_Ld.m_Input.GetState(kIn_Fire).IsClicked() || (!(m_Ld.m_Fuel > 0.0f) && !m_Ld.m_InfiniteFuel) ||
        rHooks.GetTurnTimeLeft() <= 1.0f || rMove.IsTurnInterrupted() || rMove.GetWaterLevel() > vPos.y)
    {
        m_Ld.m_State = kState_Ending;
        return;
    }
    // The panel opens only while the turn still allows a choice of item.
    if (m_Ld.m_Input.GetState(kIn_EquipPanel).IsPressed() && rHooks.GetTurnFlag(kTurnFlag_ItemChoice) && !bSimulating)
    {
        rHooks.SetHudComponent(kHudComponent_EquipPanel, true);
        rMove.OpenEquipPanel(true);
    }
    int32_t EquipID = kEquip_Max, Kind = kGadget_Max;
    if (TakeChainPick(m_ChainFilter, m_pItemDatum, &EquipID, &Kind))
    {
        // Any other pick is equipped as well but clears the arming, so it does not take over from
        // the jetpack through Process.
        m_Ld.m_ChainArmed = (Kind == kGadget_Drill || Kind == kGadget_Parachute) ? 1 : 0;
        EquipChained(Kind, EquipID);
    }
    if (!m_Ld.m_InfiniteFuel)
    {
        // Fuel below 0 is shown as 0, because converting a negative float to unsigned is
        // undefined. The fraction is dropped, so 12.7 shows as 12.
        if (!bSimulating)
            rMove.ShowFuel(Ident, m_Ld.m_Fuel > 0.0f ? static_cast<uint32_t>(m_Ld.m_Fuel) : 0u, vPos.x, vPos.y + 15.0f);
        rMove.SetIdleTime(0);
    }
    ClearUpdateFlags(rUpdate, {5, 9});
    // The multiplier scales the limits and the steps alike, so a nimbler grub gets stronger thrust
    // but needs as many updates to reach the maximum.
    const float m = GrubValue("JetPackManoeuverabilityMultiplier", 1.0f);
    const float MinV = ReadFloat("MinVerticalThrust") * m;
    const float MaxV = ReadFloat("MaxVerticalThrust") * m;
    const float MaxH = ReadFloat("MaxHorizontalThrust") * m;
    // The step for one update: a tweak of 30 with a multiplier of 1 adds 0.99 each time.
    const float dH = ReadFloat("DeltaHorizontalThrust") * m * 0.033f;
    const float dV = ReadFloat("DeltaVerticalThrust") * m * 0.033f;
    const bool bPoser = !bSimulating && HasGrubPoser();
    if (bPoser)
        rMove.SetGadgetMode(Ident, 2);
    const bool bLeft = m_Ld.m_Input.GetFilter(kIn_WalkLeftRight) && m_Ld.m_Input.GetValue(kIn_WalkLeftRight) < 0.0f;
    const bool bRight = m_Ld.m_Input.GetFilter(kIn_WalkLeftRight) && m_Ld.m_Input.GetValue(kIn_WalkLeftRight) > 0.0f;
    float fRate = ReadFloat("FuelBurnRate");
    // A rate of zero or less would let limited fuel last for ever or grow, so 1 is used instead.
    if (!(fRate > 0.0f))
        fRate = 1.0f;
    if (bLeft || bRight)
    {
        // Backwards means steering against the facing: left while m_Facing is set, or right while
        // it is 0.
        if (bPoser)
            rMove.SetBackwards(Ident, bLeft ? rUpdate.m_Facing != 0 : rUpdate.m_Facing == 0);
        rMove.SetMovementFlags();
        // Thrust builds up by dH and stops at the limit. Turning straight from right to left works
        // down from the old value: with 3 and a step of 1 it goes 2, 1, 0, then below. Letting go
        // sets it to 0 at once.
        if (bLeft)
            m_Ld.m_HorizontalThrust = m_Ld.m_HorizontalThrust - dH > -MaxH ? m_Ld.m_HorizontalThrust - dH : -MaxH;
        else
            m_Ld.m_HorizontalThrust = m_Ld.m_HorizontalThrust + dH < MaxH ? m_Ld.m_HorizontalThrust + dH : MaxH;
        // Sideways and upward thrust each burn the rate, so steering diagonally uses fuel twice as
        // fast.
        BurnFuel(fRate);
    }
    else
    {
        if (bPoser)
            rMove.SetGadgetMode(Ident, 3);
        m_Ld.m_HorizontalThrust = 0.0f;
    }
    const bool bUp = m_Ld.m_Input.GetFilter(kIn_AimUpDown) && m_Ld.m_Input.GetValue(kIn_AimUpDown) > 0.0f;
    if (bUp)
    {
        rMove.SetMovementFlags();
        // Rising starts from MinV at least, so the grub gets lift at once: with MinV 5, dV 1 and
        // MaxV 8 the thrust goes 6, 7, 8 and stays there. Without the input it falls back to the
        // tweak for not boosting.
        const float v = (m_Ld.m_VerticalThrust > MinV ? m_Ld.m_VerticalThrust : MinV) + dV;
        m_Ld.m_VerticalThrust = v < MaxV ? v : MaxV;
        m_Ld.m_Thrusting = 1;
        BurnFuel(fRate);
    }
    else
        m_Ld.m_VerticalThrust = ReadFloat("UpwardsThrustWhenNotBoosting");
    const uint16_t uGrub = Grub.GetIdent();
    // The thrust sound follows any steering, sideways included, unlike m_Thrusting.
    if (bUp || bLeft || bRight)
    {
        if (!rMove.IsLoopSoundPlaying(kLoopSound) && !bSimulating)
            rMove.SetLoopSound(kLoopSound, true, uGrub);
        rUpdate.m_RetestContacts = 1;
    }
    else if (rMove.IsLoopSoundPlaying(kLoopSound))
        rMove.SetLoopSound(kLoopSound, false, uGrub);
    ApplyThrust(rUpdate);
    // Effects and animation are refreshed only when upward thrust starts or stops, so they are not
    // restarted in every update of a steady climb.
    if (m_Ld.m_Thrusting != m_Ld.m_WasThrusting)
    {
        ShowHeldEffects();
        PlayLoopAnim();
    }
}

void JetpackGadget::ApplyThrust(GadgetUpdate& rUpdate)
{
    const AvatarHandle Grub = GetAvatarHandle();
    const XVector2f v = Grub.IsValid() ? Grub.GetAvatar().m_vVel : XVector2f{0.0f, 0.0f};
    const XVector2f p = Grub.IsValid() ? Grub.GetPosition() : XVector2f{0.0f, 0.0f};
    if (rUpdate.m_Contact)
    {
        // The take-off push: the tweak itself, without the multiplier.
        const float fMax = ReadFloat("MaxVerticalThrust");
        // The push makes up what the upward speed lacks, held between 0 and fMax: with fMax 10, a
        // speed of 4 gives 6, a speed of -3 gives 10 and a speed of 12 gives 0.
        const float t = fMax - v.y > 0.0f ? fMax - v.y : 0.0f;
        rUpdate.m_Push.Set({0.0f, t < fMax ? t : fMax, 0.0f});
    }
    const float R = ReadFloat("MaxSpeedThrustReduction");
    // The stored thrust itself is reduced, so the next update builds on the smaller value: with R
    // at 0.5, a thrust of 8 goes on from 4. Sideways speed is limited both ways, vertical speed
    // only upwards; a fast fall does not weaken the thrust.
    if (Abs(v.x) > ReadFloat("MaxHorizontalSpeed"))
        m_Ld.m_HorizontalThrust = m_Ld.m_HorizontalThrust * R;
    if (v.y > ReadFloat("MaxVerticalSpeed"))
        m_Ld.m_VerticalThrust = m_Ld.m_VerticalThrust * R;
    XVector2f I{m_Ld.m_HorizontalThrust, m_Ld.m_VerticalThrust};
    // With no sideways thrust, neither branch runs and the facing is left as it is.
    if (m_Ld.m_HorizontalThrust > 0.0f)
        rUpdate.m_NewFacing.Set(1);
    else if (m_Ld.m_HorizontalThrust < 0.0f)
        rUpdate.m_NewFacing.Set(0);
    // Without sideways thrust a small push against the motion slows the drift: a speed of 10 gives
    // -0.33. Only this update's push changes, and the stored thrust stays at 0.
    if (Abs(m_Ld.m_HorizontalThrust) < 0.00001f && Abs(v.x) > 0.00001f)
        I.x = -0.033f * v.x;
    // Above a height of 1000 the upward push is cut, which caps the climb while sideways steering
    // still works.
    if (p.y > 1000.0f)
        I.y = 0.0f;
    // The limit is on the squared length, so pushes shorter than about 0.00001 are left out.
    if (I.LengthSquared() > 1e-10f)
        rUpdate.m_Push.Set({I.x, I.y, 0.0f});
}

void JetpackGadget::StopJetpack(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    const uint16_t uGrub = GetAvatarHandle().GetIdent();
    rMove.SetLoopSound(kLoopSound, false, uGrub);
    rMove.SetLoopSound(kIdleSound, false, uGrub);
    if (!IsSimulating())
    {
        float x = 0.0f, y = 0.0f;
        GetGadgetHooks().GetAvatarPosition(uGrub, &x, &y);
        rMove.PlaySound(kIdleRelease, x, y, 0.0f);
    }
    if (!IsSimulating() && HasGrubPoser())
        rMove.SetGadgetMode(GetGrubIdent(), 2);
    rUpdate.m_TrackFall = 1;
    // The steering inputs are closed again; StartStep reopens them if the grub takes off once
    // more.
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, false);
    m_Ld.m_Input.SetFilter(kIn_AimUpDown, false);
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipNumbers, false);
}

void JetpackGadget::EndStep(GadgetUpdate& rUpdate)
{
    ResetGrubPose();
    StopJetpack(rUpdate);
    if (!IsSimulating())
    {
        // The filter goes with the flight; the next starting click in ReadyStep pushes it again.
        GetMovementHooks().RemoveEquipFilter(&m_ChainFilter);
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
    }
    // Going back to Ready keeps the remaining fuel and the mark of the deployment already made,
    // since only Equip resets them. With no deployments left the gadget completes, and Finished
    // does nothing more.
    if (HasDeploymentsLeft())
        m_Ld.m_State = kState_Ready;
    else
    {
        Complete();
        m_Ld.m_State = kState_Finished;
    }
}
