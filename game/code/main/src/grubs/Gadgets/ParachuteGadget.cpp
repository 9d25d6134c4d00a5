/*
 * Runs the parachute as a state machine that Process advances by one step per call: ready,
 * opening, descending, ending, and then either ready again or finished. Input events arrive
 * through the gadget's own link and fill the saved input record, whose channel filters decide what
 * the player may use in each state. While descending, steering, wind and sink are summed into a
 * push on the update record. Anything heard or shown is skipped while the computer player
 * simulates, yet the states and the physics still run.
 */
#include "grubs/Gadgets/ParachuteGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetChaining.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ParachuteGadget, BaseGadget, XEntityClass, &CLSID_ParachuteGadget, &g_GameUnit)

namespace
{
const char kLoopSound[] = "Fendle/Utilities/ParachuteLoop";
// Pairs each input channel with its slot in the five-slot input record.
const InputChannelBinding kParachuteBindings[] = {
    {"Fire", 0}, {"AltFire", 1}, {"WalkLeftRight", 2}, {"AimUpDown", 3}, {"EquipPanel", 4}};
InputChannelMap g_ParachuteInputMap;
} // namespace

ParachuteGadget::ParachuteGadget()
{
    // Clears the padding along with the fields, and has to come before Reset, which gives the
    // input record its starting values.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
}

// The saved block is a raw copy of m_Ld, so stray padding bytes would make equal states differ.
void ParachuteGadget::ZeroPadding()
{
    std::memset(m_Ld.m_Pad, 0, sizeof(m_Ld.m_Pad));
    ZeroInputPadding(m_Ld.m_Input);
}

void ParachuteGadget::Initialise()
{
    BaseGadget::Initialise();
    CreateLoopSound(this, kLoopSound);
    // The link is defined here for the gadget's lifetime but is attached only between Equip and
    // Unequip.
    m_OwnLink.Define(LogicalGuiInput::NewOwnerId(), &ParachuteGadget::OnParachuteInputEvent, this);
}

void ParachuteGadget::Shutdown()
{
    m_OwnLink.Undefine();
    BaseGadget::Shutdown();
}

bool ParachuteGadget::OnParachuteInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    auto* pParachute = static_cast<ParachuteGadget*>(pUserData);
    return HandlePropertyInputEvent(pParachute->m_Ld.m_Input, g_ParachuteInputMap, kParachuteBindings, rEvent);
}

// The gadget's own block comes first and the base's data follows it. LoadData must read in the
// same order, and both return the summed size.
uint32_t ParachuteGadget::SaveData(uint8_t* pDest)
{
    ZeroPadding();
    std::memcpy(pDest, &m_Ld, kDataSize);
    return kDataSize + BaseGadget::SaveData(pDest + kDataSize);
}

uint32_t ParachuteGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, kDataSize);
    ZeroPadding();
    return kDataSize + BaseGadget::LoadData(pSource + kDataSize);
}

void ParachuteGadget::RegisterProperties()
{
    BaseGadget::RegisterProperties();
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + kDataSize);
}

float ParachuteGadget::GrubValue(const char* pszName, float fDefault) const
{
    return GetMovementHooks().GetClassValue(GetGrubIdent(), pszName, fDefault);
}

// Does nothing if the loop is silent, so it can be called from any state.
void ParachuteGadget::StopLoop()
{
    MovementHooks& rMove = GetMovementHooks();
    if (rMove.IsLoopSoundPlaying(kLoopSound))
        rMove.SetLoopSound(kLoopSound, false, GetAvatarHandle().GetIdent());
}

// Starts each use at ready with the panel and steering channels shut, leaving the two fire
// channels. The panel opens on deployment and the steering once the canopy is out.
void ParachuteGadget::Equip()
{
    BaseGadget::Equip();
    m_Ld.m_State = kState_Ready;
    m_Ld.m_ChainArmed = 0;
    m_Ld.m_Input.SetFilter(kIn_EquipPanel, false);
    FillChainFilter(m_ChainFilter, m_pItemDatum);
    m_OwnLink.Attach();
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, false);
    m_Ld.m_Input.SetFilter(kIn_AimUpDown, false);
}

void ParachuteGadget::Unequip()
{
    // A simulated grub must not take the player's filter off the panel or clear the match's
    // parachute flag.
    if (!IsSimulating())
    {
        GetMovementHooks().RemoveEquipFilter(&m_ChainFilter);
        StopLoop();
        GetMovementHooks().SetParachuteTally(false);
    }
    BaseGadget::Unequip();
    m_OwnLink.Detach();
}

// Goes straight to the ending state without Close, so no closing sound plays. The next Process
// then restores pose and drag in EndStep.
void ParachuteGadget::DisableControls()
{
    StopLoop();
    GetMovementHooks().SetParachuteTally(false);
    BaseGadget::DisableControls();
    m_Ld.m_State = kState_Ending;
}

void ParachuteGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    ProcessChained(rUpdate);
    // Armed only by picking the drill or the jetpack in flight. The chain is requested once that
    // gadget has a deployment, so merely choosing it leaves the parachute in charge.
    if (m_Ld.m_ChainArmed)
        if (BaseGadget* pChained = GetGadget(GetChainedGadgetID()))
            if (pChained->GetDeploymentCount() != 0)
                RequestChain();
    switch (m_Ld.m_State)
    {
    case kState_Ready:
        ReadyStep(rUpdate);
        break;
    case kState_Opening:
        OpeningStep(rUpdate);
        break;
    case kState_Descending:
        DescendingStep(rUpdate);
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

void ParachuteGadget::ReadyStep(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    // A chained parachute leaves the aim pose alone and opens on AltFire, while one held by itself
    // opens on Fire.
    const bool bChained = (GetFlags() & kFlag_Chained) != 0;
    if (bChained)
    {
        if (!bSimulating)
            rHooks.SetHudComponent(kHudComponent_GadgetIcon, true);
    }
    else
        UpdateAimPose();
    // This gate also holds for the automatic opening: a fast fall opens nothing when no deployment
    // is left or the round is restarting.
    const bool bAllowed = CanDeploy(rUpdate) && HasDeploymentsLeft() && GetMovementHooks().GetRoundEnderSignal() != 2;
    const bool bFire = m_Ld.m_Input.GetState(bChained ? kIn_AltFire : kIn_Fire).IsPressed();
    // A grub that falls fast opens its parachute by itself, touching or not.
    if (!bAllowed || !((!rUpdate.m_Contact && bFire) || rUpdate.m_FallingFast))
        return;
    m_Ld.m_Input.SetFilter(kIn_EquipPanel, true);
    if (!bSimulating)
        GetMovementHooks().PushEquipFilter(&m_ChainFilter);
    Deploy();
    if (!bSimulating)
    {
        rHooks.SetTurnFlag(kTurnFlag_ClockRunning, true);
        rHooks.SetTurnFlag(kTurnFlag_ItemChoice, true);
    }
    m_Ld.m_State = kState_Opening;
    // Flags 5 and 9 are m_CanFall and m_TrackFall, cleared already in the step that deploys.
    ClearUpdateFlags(rUpdate, {5, 9});
    if (!bSimulating)
        rHooks.SetHudComponent(kHudComponent_GadgetIcon, false);
}

// Lasts a single Process call: it brakes the grub, starts the loop and opens the steering, and the
// next call descends.
void ParachuteGadget::OpeningStep(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    UpdateAimPose();
    ClearUpdateFlags(rUpdate, {2, 3, 4, 5});
    rUpdate.m_Busy = 1;
    if (bSimulating)
        rMove.SetAiParachuteOpened();
    m_Ld.m_State = kState_Descending;
    PlayLoopAnim();
    const AvatarHandle Grub = GetAvatarHandle();
    if (Grub.IsValid())
    {
        // A quarter of the speed, and never upward.
        PhysicsAvatar& a = Grub.GetAvatar();
        // A grub moving at (8, -20) continues at (2, -5), and one still rising at (8, 4) continues
        // at (2, 0).
        const float vy = 0.25f * a.m_vVel.y;
        a.SetVelocity({0.25f * a.m_vVel.x, vy < 0.0f ? vy : 0.0f});
    }
    ClearUpdateFlags(rUpdate, {3, 5, 9});
    if (!bSimulating)
    {
        rMove.SetLoopSound(kLoopSound, true, Grub.GetIdent());
        rMove.SetParachuteTally(true);
    }
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, true);
    m_Ld.m_Input.SetFilter(kIn_AimUpDown, true);
}

void ParachuteGadget::DescendingStep(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    const int32_t Ident = GetGrubIdent();
    const AvatarHandle Grub = GetAvatarHandle();
    UpdateAimPose();
    ClearUpdateFlags(rUpdate, {2, 3, 4, 5});
    rUpdate.m_Busy = 1;
    const XVector2f vPos = Grub.IsValid() ? Grub.GetPosition() : XVector2f{0.0f, 0.0f};
    // Tested before anything else, so a step that closes applies no push and takes no pick from
    // the panel.
    if (rUpdate.m_Contact || m_Ld.m_Input.GetState(kIn_Fire).IsPressed() || rHooks.GetTurnTimeLeft() <= 1.0f ||
        rMove.IsTurnInterrupted() || rMove.GetWaterLevel() > vPos.y)
    {
        Close(rUpdate);
        return;
    }
    if (m_Ld.m_Input.GetState(kIn_EquipPanel).IsPressed() && rHooks.GetTurnFlag(kTurnFlag_ItemChoice) && !bSimulating)
    {
        rHooks.SetHudComponent(kHudComponent_EquipPanel, true);
        rMove.OpenEquipPanel(true);
    }
    // The two maxima stand for no choice until TakeChainPick reports one. A later pick of another
    // kind also disarms the chain.
    int32_t EquipID = kEquip_Max, Kind = kGadget_Max;
    if (TakeChainPick(m_ChainFilter, m_pItemDatum, &EquipID, &Kind))
    {
        m_Ld.m_ChainArmed = (Kind == kGadget_Drill || Kind == kGadget_JetPack) ? 1 : 0;
        EquipChained(Kind, EquipID);
    }
    const bool bPoser = !bSimulating && HasGrubPoser();
    // Mode 2 stays while the player steers. Without steering, mode 3 replaces it further down in
    // the same step.
    if (bPoser)
        rMove.SetGadgetMode(Ident, 2);
    const float WF = ReadFloat("ParachuteWindFactor");
    ClearUpdateFlags(rUpdate, {5, 9});
    XVector2f I{0.0f, 0.0f};
    const float mP = GrubValue("ParachuteManoeuverabilityMultiplier", 1.0f);
    const float fMass = GrubValue("Mass", 1.0f);
    // Sideways force scales with the grub's manoeuvrability and the vertical force with its mass.
    // A class without these values counts as 1.
    const float fLateral = ReadFloat("ParachuteLateralImpulse") * 0.033f * mP;
    const bool bLeft = m_Ld.m_Input.GetFilter(kIn_WalkLeftRight) && m_Ld.m_Input.GetValue(kIn_WalkLeftRight) < 0.0f;
    const bool bRight = m_Ld.m_Input.GetFilter(kIn_WalkLeftRight) && m_Ld.m_Input.GetValue(kIn_WalkLeftRight) > 0.0f;
    // While the computer player simulates there is no lateral steering.
    if (!bSimulating)
    {
        if (bLeft || bRight)
        {
            if (bPoser)
                rMove.SetBackwards(Ident, bLeft);
            I.x = bLeft ? -fLateral : fLateral;
            rMove.SetMovementFlags();
        }
        else if (bPoser)
            rMove.SetGadgetMode(Ident, 3);
    }
    const float fVertical = ReadFloat("ParachuteVerticalImpulse") * 0.033f * fMass;
    const float fUpDown = m_Ld.m_Input.GetFilter(kIn_AimUpDown) ? m_Ld.m_Input.GetValue(kIn_AimUpDown) : 0.0f;
    if (fUpDown > 0.0f)
    {
        rMove.SetMovementFlags();
        I.y = fVertical;
    }
    else if (fUpDown < 0.0f)
        I.y = -fVertical;
    // The sink is subtracted in every step, whatever the input. With mass 1, a vertical impulse of
    // 100 and a descent speed of 60, up gives 3.3 - 1.98 = 1.32, down gives -5.28 and no input
    // -1.98.
    I.y = I.y - ReadFloat("ParachuteNormalDescentSpeed") * 0.033f * fMass;
    const XVector2f v = Grub.IsValid() ? Grub.GetAvatar().m_vVel : XVector2f{0.0f, 0.0f};
    // T is the sideways speed the wind pulls towards. Wind 0.5 with a factor of 1 gives T = 75, so
    // at a speed of 15 the push gains 0.066 * 60 = 3.96. Above T the difference is negative and
    // slows the grub.
    const float T = 150.0f * rMove.GetWind() * WF;
    const float dT = T - v.x;
    if ((dT < 0.0f ? -dT : dT) > 0.00001f)
        I.x = I.x + 0.066f * dT;
    // Limits the sideways speed to a band around T, here -45 to 195, so 200 is cut to 195 while
    // the vertical speed is kept. A wind factor of 0 shrinks the band to 0 and stops sideways
    // movement.
    const float lo = T - 120.0f * WF, hi = T + 120.0f * WF;
    if (Grub.IsValid() && (v.x < lo || v.x > hi))
        Grub.GetAvatar().SetVelocity({v.x < lo ? lo : hi, v.y});
    // The push and drag go through the update record, unlike the speed limit above, which acts on
    // the avatar at once.
    rUpdate.m_Push.Set({I.x, I.y, 0.0f});
    rUpdate.m_Drag.Set(ReadFloat("ParachuteDragFactor"));
}

// Ends a descent and leaves the choice between another use and completion to EndStep in the next
// Process call.
void ParachuteGadget::Close(GadgetUpdate& rUpdate)
{
    MovementHooks& rMove = GetMovementHooks();
    const bool bSimulating = IsSimulating();
    m_Ld.m_State = kState_Ending;
    ResetGrubPose();
    if (GetChainedGadgetID() != kGadget_Max && !bSimulating)
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
    // Undoes the parachute's drag factor, which would otherwise slow the grub after landing.
    rUpdate.m_Drag.Set(1.0f);
    if (!bSimulating)
    {
        rMove.SetParachuteTally(false);
        StopLoop();
        const AvatarHandle Grub = GetAvatarHandle();
        const XVector2f p = Grub.IsValid() ? Grub.GetPosition() : XVector2f{0.0f, 0.0f};
        rMove.PlaySound("Fendle/Utilities/ParachuteClose", p.x, p.y, 0.0f);
        if (HasGrubPoser())
            rMove.SetGadgetMode(GetGrubIdent(), 2);
    }
    m_Ld.m_Input.SetFilter(kIn_WalkLeftRight, false);
    m_Ld.m_Input.SetFilter(kIn_AimUpDown, false);
}

void ParachuteGadget::EndStep(GadgetUpdate& rUpdate)
{
    // Repeats the pose and drag reset of Close because DisableControls gets here without it.
    ResetGrubPose();
    rUpdate.m_Drag.Set(1.0f);
    // With deployments left the same gadget can open again without a new Equip. Otherwise it
    // completes, and the finished state does nothing more.
    if (HasDeploymentsLeft())
        m_Ld.m_State = kState_Ready;
    else
    {
        Complete();
        m_Ld.m_State = kState_Finished;
    }
}
