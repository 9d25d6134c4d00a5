// The moments of a gadget's use: whether it may deploy now, the deployment
// and the completion, the suggested replay and the grub-pose calls.
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Camera/BaseCamera.h"
#include "grubs/Director/ReplayCamera.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/TurnTrace.h"
#include "xbase/XDebug.h"

namespace
{
// ReadIndex returns a position in this table and Complete compares it with eCompletion, so both
// must keep the same order: "Deselect" sits at 2, which is kCompletion_Deselect. A new behaviour
// needs an entry in each.
const char* const kCompletionNames[] = {"RetreatTime", "EndOfTurn", "Deselect", "Nothing", "Reequip"};
} // namespace

// Each kind of movement is vetoed separately unless the tweak data permits it, and an unread key
// counts as not permitted. A grub that is walking and jumping at once needs both permissions.
bool BaseGadget::CanDeploy(const GadgetUpdate& rUpdate)
{
    const bool bWhileJumping = ReadBool("CanDeployWhileJumping");
    const bool bWhileWalking = ReadBool("CanDeployWhileWalking");
    const bool bWhileFallingFast = ReadBool("CanDeployWhileFallingFast");
    if (rUpdate.m_Jumping && !bWhileJumping)
        return false;
    if (rUpdate.m_Walking && !bWhileWalking)
        return false;
    if (rUpdate.m_FallingFast && !bWhileFallingFast)
        return false;
    // A simulated shot skips the readiness test only; the movement vetoes above still apply to it.
    return IsSimulating() || rUpdate.m_Ready != 0;
}

bool BaseGadget::HasDeploymentsLeft()
{
    if (IsTurnEnding())
        return false;
    // With a limit of 2, counts 0 and 1 pass and 2 is refused; a limit of 0 refuses the first
    // deployment too.
    return m_Ld.m_DeploymentCount < m_Ld.m_DeploymentLimit;
}

// Tests neither CanDeploy nor the limit, so the caller has to check CanFire first.
void BaseGadget::Deploy()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    // The payload counts describe the latest deployment only. An expected count set before this
    // call is lost, so SetExpectedPayloadCount has to follow it.
    m_Ld.m_PayloadsExpected = 0;
    m_Ld.m_PayloadsDeployed = 0;
    m_Ld.m_PayloadsFinished = 0;
    m_Ld.m_LivePayloads = 0;
    if (!bSimulating)
    {
        rHooks.SetTurnFlag(kTurnFlag_GadgetUsed, true);
        rHooks.SetTurnFlag(kTurnFlag_ItemChoice, false);
        // Tested before the count goes up, so an item with a limit of 3 costs one unit of
        // ammunition, not three. CountUse below runs for every deployment.
        if (m_Ld.m_DeploymentCount == 0 && m_Ld.m_EquipID != kEquip_Nothing)
            rHooks.SubtractAmmo(rHooks.GetCurrentTeam(), m_Ld.m_EquipID);
        rHooks.CountUse(GetGrubIdent(), m_Ld.m_EquipID);
        if (m_Ld.m_EquipID != kEquip_Nothing)
            TurnTrace::NoteItem(EquipEnum::GetEquipName(m_Ld.m_EquipID));
    }
    // Simulated deployments count as well, so HasDeploymentsLeft limits them in the same way.
    ++m_Ld.m_DeploymentCount;
    if (!bSimulating && m_Ld.m_DeploymentCount >= m_Ld.m_DeploymentLimit)
        rHooks.SetTurnFlag(kTurnFlag_GadgetSpent, true);
    m_Ld.m_Input.SetFilter(kInput_EquipPanel, true);
    // From here on the work touches sound, replay, speech and the turn, none of which a simulated
    // shot may disturb.
    if (bSimulating)
        return;
    StartDeploymentSound();
    if (ReadBool("StartReplayOnDeployment"))
        StartSuggestedReplay();
    const int32_t Ident = GetGrubIdent();
    const char* pszDeploy = ReadText("OnDeploymentGrubSays");
    const char* pszNoDamage = ReadText("OnNoDamageGrubSays");
    rHooks.SetPendingSpeech(Ident, pszDeploy, pszNoDamage);
    rHooks.GrubSays(Ident, pszDeploy);
    // The clock stays stopped until Complete sets this flag again.
    rHooks.SetTurnFlag(kTurnFlag_ClockRunning, false);
    rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
}

void BaseGadget::StartSuggestedReplay()
{
    if (IsSimulating())
        return;
    GadgetHooks& rHooks = GetGadgetHooks();
    const char* pszCamera = ReadText("SuggestedReplayCam");
    // A null name is recorded as kReplayCamera_Num instead of being looked up.
    const uint32_t uCamera = pszCamera ? ReplayCameraKindFromName(pszCamera) : uint32_t(kReplayCamera_Num);
    rHooks.StartSuggestedReplay(pszCamera);
    // The shot's marker tells the replay which camera to watch it with.
    if (rHooks.IsReplayRecording())
    {
        float x = 0.0f, y = 0.0f;
        rHooks.GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
        rHooks.AddReplayMarker(kReplayMarker_Shot, GetGadgetTime(), x, y, static_cast<int32_t>(uCamera));
    }
    rHooks.SetTurnFlag(kTurnFlag_ReplaySuggested, true);
}

void BaseGadget::HideHelpers()
{
    if (m_AimAngleHelper)
        m_AimAngleHelper->Hide();
    if (m_FuseTimeHelper)
        m_FuseTimeHelper->Hide();
    if (m_TargetHelper)
        m_TargetHelper->Hide();
    if (m_pGrubSelectHelper)
        m_pGrubSelectHelper->Hide();
}

void BaseGadget::Complete()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    // An unreadable behaviour falls back to Nothing: the clock still restarts and the gadget is
    // still unequipped, but no retreat, turn end or deselection is requested.
    const uint32_t Completion = ReadIndex("OnCompletion", kCompletionNames, kCompletion_Max, kCompletion_Nothing);
    if (!bSimulating)
    {
        rHooks.SetTurnFlag(kTurnFlag_ClockRunning, true);
        if (Completion == kCompletion_RetreatTime)
            rHooks.SetTurnFlag(kTurnFlag_RetreatRequest, true);
        else if (Completion == kCompletion_EndOfTurn)
            EndTurn();
        // Undoes the flag that Deploy raised on reaching the limit.
        rHooks.SetTurnFlag(kTurnFlag_GadgetSpent, false);
        HideHelpers();
    }
    // Reequip also deselects; the request below then names the same item for the current grub.
    if (Completion == kCompletion_Deselect || Completion == kCompletion_Reequip)
        m_Ld.m_Flags |= kFlag_Deselect;
    if (Completion == kCompletion_Reequip)
    {
        const int32_t Current = rHooks.GetCurrentGrubIdent();
        // The sign is tested before the cast, because -1 would turn into a huge unsigned value.
        if (Current >= 0 && static_cast<uint32_t>(Current) < GrubLimits::kMaxGrubsPerRound)
            rHooks.RequestReequip(Current, m_Ld.m_EquipID);
    }
    if (!bSimulating)
    {
        if (ReadBool("StopDeploymentSound"))
            StopDeploymentSound();
        // A chained gadget leaves the held effects running.
        if ((m_Ld.m_Flags & kFlag_Chained) == 0 && HasGrubPoser())
            rHooks.StopHeldEffects(GetGrubIdent());
    }
    // Clears just the one bit, so a deselect request made above survives: 0x03 becomes 0x02.
    m_Ld.m_Flags &= static_cast<uint8_t>(~kFlag_Equipped);
}

void BaseGadget::UpdateAimPose()
{
    if (IsSimulating() || !HasGrubPoser())
        return;
    GadgetHooks& rHooks = GetGadgetHooks();
    const int32_t Ident = GetGrubIdent();
    rHooks.ShowGadget(Ident, m_Ld.m_EquipID);
    const float fAngle = m_AimAngleHelper ? m_AimAngleHelper->GetCurrentWedgeAngle() : 0.0f;
    // The blend runs opposite to the wedge angle: 0.25 gives 0.75, and a gadget without an aim
    // helper gets 1.0.
    rHooks.SetAimBlend(Ident, 1.0f - fAngle);
}

void BaseGadget::ShowHeldEffects()
{
    if (IsSimulating() || !HasGrubPoser())
        return;
    GetGadgetHooks().ShowHeldEffects(GetGrubIdent(), m_Ld.m_EquipID);
}

void BaseGadget::ResetGrubPose()
{
    if (IsSimulating() || !HasGrubPoser())
        return;
    GetGadgetHooks().ResetPose(GetGrubIdent());
}

namespace
{
// Keeps the simulation and poser tests in one place for the four Play methods below.
void PlayAnim(const BaseGadget& rGadget, uint32_t Anim)
{
    if (IsSimulating() || !rGadget.HasGrubPoser())
        return;
    GetGadgetHooks().PlayAnim(rGadget.GetGrubIdent(), Anim);
}
} // namespace

void BaseGadget::PlayHoldAnim() { PlayAnim(*this, kGadgetAnim_Hold); }
void BaseGadget::PlayPreFireAnim() { PlayAnim(*this, kGadgetAnim_PreFire); }
void BaseGadget::PlayFireAnim() { PlayAnim(*this, kGadgetAnim_Fire); }
void BaseGadget::PlayLoopAnim() { PlayAnim(*this, kGadgetAnim_Loop); }
