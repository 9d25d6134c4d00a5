#include "grubs/Gadgets/GadgetHooks.h"

#include <cstdint>

#include "grubs/Director/CameraMan.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "landscape/BaseLandscape.h"

#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
GadgetHooks g_DefaultHooks;

// The round's grub by identifier, without a report for one that is not.
Grub* FindGrub(int32_t GrubIdent) { return GrubMan::FindRoundGrub(GrubIdent); }

// The match poser the round's grub draws with; null for a grub that is not
// the round's or has none.
GrubPoser* FindPoser(int32_t GrubIdent) { return GrubMan::FindRoundPoser(GrubIdent); }

GrubTracker* Tracker(int32_t GrubIdent)
{
    GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker && GrubIdent >= 0 && static_cast<uint32_t>(GrubIdent) < pTracker->GetCount() ? pTracker : nullptr;
}
// The round's team logic when the team and slot are the round's; out of
// range ones are the callers' stand-ins (-1 for none) and are not
// reported.
TeamLogic* Teams(int32_t Team, int32_t Slot = 0)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams || Team < 0 || Team >= TeamLogic::kMaxTeamsPerRound || Slot < 0 ||
        Slot >= static_cast<int32_t>(TeamLogicTeam::kMaxGrubs))
        return nullptr;
    return pTeams;
}

// The gadgets name the turn flags by their role; each is the field of the
// turn statistics the turn logic and the grubs read for that role:
// - the turn clock runs while the turn timer flag is set, the one the turn
//   logic counts the turn down by and sets at each turn and retreat start;
// - the player has acted: the player's input was seen, so the turn is not
//   idle (the gadgets set it at every aim or cursor step, which must not
//   stop the turn);
// - a gadget used (at its deployment, and again when an automatic weapon's
//   burst ends): a gadget has fired. Not the turn's action-done flag: that
//   sends the turn logic through a settle and damage round in which the
//   turn clock stands, and the gadgets set these two flags at every aim
//   step and deployment, which would stretch every turn that aims;
// - the item choice is open while the gadget-available flag is set, by
//   which the grub takes its item-choice inputs;
// - a gadget spent (its last deployment at work until it completes): a
//   gadget is active, so the turn's time running out does not end it;
// - the retreat request is the retreat-started flag, on which the turn
//   logic enters the retreat with the retreat time and which it clears;
// - the replay suggestion has its own flag.
bool ReadTurnFlag(const BaseTurnStats& rTurn, uint32_t Flag)
{
    switch (Flag)
    {
    case kTurnFlag_ClockRunning: return rTurn.GetTurnTimerRunning();
    case kTurnFlag_PlayerActed: return rTurn.GetInputSeen();
    case kTurnFlag_GadgetUsed: return rTurn.GetGadgetFired();
    case kTurnFlag_ItemChoice: return rTurn.GetGadgetAvailable();
    case kTurnFlag_GadgetSpent: return rTurn.GetGadgetActive();
    case kTurnFlag_RetreatRequest: return rTurn.GetRetreatStarted();
    case kTurnFlag_ReplaySuggested: return rTurn.GetReplaySuggested();
    default: return false;
    }
}

void WriteTurnFlag(BaseTurnStats& rTurn, uint32_t Flag, bool bSet)
{
    switch (Flag)
    {
    case kTurnFlag_ClockRunning: rTurn.SetTurnTimerRunning(bSet); break;
    case kTurnFlag_PlayerActed: rTurn.SetInputSeen(bSet); break;
    case kTurnFlag_GadgetUsed: rTurn.SetGadgetFired(bSet); break;
    case kTurnFlag_ItemChoice: rTurn.SetGadgetAvailable(bSet); break;
    case kTurnFlag_GadgetSpent: rTurn.SetGadgetActive(bSet); break;
    case kTurnFlag_RetreatRequest: rTurn.SetRetreatStarted(bSet); break;
    case kTurnFlag_ReplaySuggested: rTurn.SetReplaySuggested(bSet); break;
    default: break;
    }
}

GadgetHooks* g_pHooks = &g_DefaultHooks;
} // namespace

GadgetHooks* SetGadgetHooks(GadgetHooks* pHooks)
{
    GadgetHooks* pOld = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pOld;
}

GadgetHooks& GetGadgetHooks() { return *g_pHooks; }

bool IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

uint32_t GetGadgetTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan)
        return 0;
    return pTaskMan->GetTime();
}

uint32_t GadgetHooks::GetFuseIndex(int32_t, int32_t)
{
    const UISettings* pSettings = UISettings::GetInstance();
    const int32_t nIndex = pSettings ? pSettings->GetFuseIndex() : 0;
    return nIndex > 0 ? static_cast<uint32_t>(nIndex) : 0;
}

void GadgetHooks::SetFuseIndex(int32_t, int32_t, uint32_t Index)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetFuseIndex(static_cast<int32_t>(Index));
}

float GadgetHooks::GetAimAngle(int32_t, int32_t)
{
    const UISettings* pSettings = UISettings::GetInstance();
    return pSettings ? pSettings->GetAimAngle() : 0.0f;
}

void GadgetHooks::SetAimAngle(int32_t, int32_t, float fValue)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetAimAngle(fValue);
}

void GadgetHooks::SetFuseTime(uint32_t FuseTime)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetFuseTime(static_cast<int32_t>(FuseTime));
}

void GadgetHooks::SetAimFacing(int32_t Facing)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetAimFacing(Facing);
}

// A gadget's scene is its user's, the grub whose turn it is.
void GadgetHooks::PlayScene(const char* pszScene, int32_t)
{
    DirectorService::PlayForActiveGrub(pszScene);
}

int32_t GadgetHooks::GetGrubTeam(int32_t GrubIdent)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && GrubIdent >= 0 ? pTeams->GetGrubTeam(GrubIdent) : -1;
}

int32_t GadgetHooks::GetGrubSlot(int32_t GrubIdent)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && GrubIdent >= 0 ? pTeams->GetGrubSlot(GrubIdent) : -1;
}

int32_t GadgetHooks::GetCurrentGrubIdent()
{
    GrubMan* pMan = GrubMan::GetInstance();
    return pMan && pMan->GetCurrentGrub() ? pMan->GetCurrentGrubIndex() : -1;
}

int32_t GadgetHooks::FindNearestOtherGrub(int32_t GrubIdent)
{
    GrubTracker* pTracker = Tracker(GrubIdent);
    return pTracker ? pTracker->FindNearestGrubTo(GrubIdent) : -1;
}

int32_t GadgetHooks::GetGrubFacing(int32_t GrubIdent)
{
    const Grub* pGrub = FindGrub(GrubIdent);
    return pGrub ? pGrub->GetFacing() : 1;
}

bool GadgetHooks::IsGrubKnockedOut(int32_t GrubIdent)
{
    const Grub* pGrub = FindGrub(GrubIdent);
    return pGrub && pGrub->IsKnockedOut();
}

void GadgetHooks::SelectGrub(int32_t Team, int32_t Slot, int32_t GrubIdent)
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pMan = GrubMan::GetInstance();
    if (!pTurn || !pMan || !FindGrub(GrubIdent) || Slot < 0)
        return;
    pTurn->SetUnitIndex(static_cast<uint32_t>(Slot));
    pTurn->SetGrubIndex(static_cast<uint32_t>(GrubIdent));
    pMan->SetCurrentGrub();
}

void GadgetHooks::GetGrubPosition(int32_t GrubIdent, float* pX, float* pY)
{
    GrubTracker* pTracker = Tracker(GrubIdent);
    float x = 0.0f, y = 0.0f;
    if (!pTracker || !pTracker->GetGrubPosition(GrubIdent, x, y))
        return;
    if (pX)
        *pX = x;
    if (pY)
        *pY = y;
}

void GadgetHooks::StopGrub(int32_t GrubIdent)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->Stop();
}

void GadgetHooks::SetPendingSpeech(int32_t, const char* pszDeploy, const char* pszNoDamage)
{
    GrubGroupMan* pSpeech = GrubGroupMan::GetInstance();
    if (!pSpeech)
        return;
    pSpeech->SetGadgetWords(pszDeploy, pszNoDamage);
    // The words are set as the gadget fires: the swaps before it are done.
    pSpeech->ResetWeaponSwaps();
}

void GadgetHooks::GrubSays(int32_t GrubIdent, const char* pszLine)
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->SayLine(GrubIdent, pszLine);
}

bool GadgetHooks::GetTurnFlag(uint32_t Flag)
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn && ReadTurnFlag(*pTurn, Flag);
}

void GadgetHooks::SetTurnFlag(uint32_t Flag, bool bSet)
{
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        WriteTurnFlag(*pTurn, Flag, bSet);
}

void GadgetHooks::SetRetreatTime(float fSeconds)
{
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        pTurn->SetRetreatTime(fSeconds);
}

float GadgetHooks::GetTurnTimeLeft()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetTurnTimeLeft() : 1.0f;
}

int32_t GadgetHooks::GetCurrentTeam()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const uint32_t uTeam = pTurn ? pTurn->GetTeamIndex() : ~0u;
    return uTeam < BaseTurnStats::kMaxTeamsPerRound ? static_cast<int32_t>(uTeam) : -1;
}

// The gadgets' signal values are the flow ender's.
uint32_t GadgetHooks::GetTurnSignal()
{
    const BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance();
    const int32_t nSignal = pEnder ? pEnder->GetSignal() : BaseFlowEnder::kSignal_None;
    return nSignal > 0 ? static_cast<uint32_t>(nSignal) : kSignal_None;
}

void GadgetHooks::SetTurnSignal(uint32_t Signal)
{
    if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance(); pEnder && Signal <= kSignal_Exit)
        pEnder->Signal(static_cast<int32_t>(Signal));
}

bool GadgetHooks::HasTeamLogic() { return TeamLogic::GetInstance() != nullptr; }

int32_t GadgetHooks::GetGrubIdent(int32_t Team, int32_t Grub)
{
    const TeamLogic* pTeams = Teams(Team, Grub);
    return pTeams ? pTeams->GetGrubIdent(Team, Grub) : -1;
}

bool GadgetHooks::IsGrubAlive(int32_t Team, int32_t Slot)
{
    const TeamLogic* pTeams = Teams(Team, Slot);
    return pTeams && pTeams->IsGrubAlive(Team, Slot);
}

bool GadgetHooks::IsGrubPlayable(int32_t Team, int32_t Slot)
{
    const TeamLogic* pTeams = Teams(Team, Slot);
    return !pTeams || pTeams->IsGrubPlayable(Team, Slot);
}

void GadgetHooks::SubtractAmmo(int32_t Team, int32_t EquipID)
{
    if (TeamLogic* pTeams = Teams(Team); pTeams && EquipID >= 0 && EquipID < kEquip_Max)
        pTeams->SubtractAmmo(Team, EquipID, 1);
}

void GadgetHooks::SurrenderTeam(int32_t Team)
{
    if (TeamLogic* pTeams = Teams(Team))
        pTeams->Surrender(Team);
}

void GadgetHooks::SetGrubSurrender(int32_t GrubIdent, bool bSurrendered, bool bPending)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->SetSurrenderFlags(bSurrendered, bPending);
}

void GadgetHooks::SetGrubSurrendering(int32_t GrubIdent)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->ChangeState(kGrubState_Surrendering);
}

void GadgetHooks::RequestReequip(int32_t GrubIdent, int32_t EquipID)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->RequestEquipment(EquipID);
}

void GadgetHooks::GetAvatarPosition(uint16_t AvatarIndex, float* pX, float* pY)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || AvatarIndex >= AVATARS_MAX)
        return;
    const PhysicsAvatar& rAvatar = pPhysics->GetAvatar(AvatarIndex);
    if (!(rAvatar.m_uFlags & kAF_InUse))
        return;
    if (pX)
        *pX = rAvatar.m_vPos.x;
    if (pY)
        *pY = rAvatar.m_vPos.y;
}

void GadgetHooks::SetGrubVisible(int32_t GrubIdent, bool bVisible)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->SetHidden(!bVisible);
}

void GadgetHooks::SetGrubPosition(int32_t GrubIdent, float x, float y)
{
    if (Grub* pGrub = FindGrub(GrubIdent))
        pGrub->PlaceAt(false, x, y);
}

bool GadgetHooks::GetLandscapeSize(float* pWidth, float* pHeight)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return false;
    if (pWidth)
        *pWidth = pLand->GetWorldWidth();
    if (pHeight)
        *pHeight = pLand->GetWorldHeight();
    return true;
}

void GadgetHooks::ClearTargetPosition()
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->ClearTargetPosition();
}

void GadgetHooks::SetTargetPosition(float x, float y)
{
    if (UISettings* pSettings = UISettings::GetInstance())
        pSettings->SetTargetPosition({x, y});
}

bool GadgetHooks::GetTargetPosition(float* pX, float* pY)
{
    const UISettings* pSettings = UISettings::GetInstance();
    if (!pSettings || !pSettings->IsTargetPositionSet())
        return false;
    const UISettings::Vector2 v = pSettings->GetTargetPosition();
    if (pX)
        *pX = v.x;
    if (pY)
        *pY = v.y;
    return true;
}

void GadgetHooks::CountUse(int32_t GrubIdent, int32_t EquipID) { GetTallyMan().CountUse(GrubIdent, EquipID); }

void GadgetHooks::AddStatsCounter(uint32_t Counter, uint32_t Value)
{
    if (Counter < StatsManHooks::kNumTurnCounters)
        GetStatsMan().AddToCounter(Counter, Value);
}

bool GadgetHooks::IsReplayRecording()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay && pReplay->GetMode() == ReplayMan::kMode_Record && pReplay->GetActive();
}

namespace
{
// A world coordinate as a marker's whole number: truncated, held inside
// the range (a coordinate far off the map stays far off, never undefined).
int32_t MarkerCoordinate(float f)
{
    if (!(f > -2.0e9f)) // also a value that is not a number
        return -2000000000;
    return f < 2.0e9f ? static_cast<int32_t>(f) : 2000000000;
}
} // namespace

void GadgetHooks::AddReplayMarker(uint32_t Type, uint32_t Time, float x, float y, int32_t Camera)
{
    if (!IsReplayRecording())
        return;
    ReplayMan::GetInstance()->GetActive()->AddMarker(
        ReplayMarker{Type, Camera, 0, 0, Time, MarkerCoordinate(x), MarkerCoordinate(y)});
}

void GadgetHooks::StartSuggestedReplay(const char*)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pReplay || !pTurn || pReplay->GetMode() == ReplayMan::kMode_Playback)
        return;
    const uint32_t uTeam = pTurn->GetTeamIndex();
    if (uTeam >= MatchSpec::GetNumTeams() || MatchSpec::IsTeamCpu(uTeam))
        return;
    pReplay->Stop();
    pReplay->KeepCurrentAsTemporary();
    pReplay->Start(ReplayMan::kMode_Record);
}

bool GadgetHooks::HasPoser(int32_t GrubIdent) { return FindPoser(GrubIdent) != nullptr; }

void GadgetHooks::ResetPose(int32_t GrubIdent)
{
    if (GrubPoser* pPoser = FindPoser(GrubIdent))
        pPoser->ClearGadget();
}

void GadgetHooks::ShowGadget(int32_t GrubIdent, int32_t EquipID)
{
    GrubPoser* pPoser = FindPoser(GrubIdent);
    if (!pPoser || pPoser->IsGadgetShown(EquipID))
        return;
    pPoser->ShowGadget(EquipID);
    // The poser draws a shown gadget as its grub comes to rest; a grub
    // already at rest draws it now.
    if (pPoser->GetAnimState() == kGrubAnim_None)
        pPoser->DrawGadget();
}

void GadgetHooks::PlayAnim(int32_t GrubIdent, uint32_t Anim)
{
    GrubPoser* pPoser = FindPoser(GrubIdent);
    if (!pPoser)
        return;
    // The firing clips carry no position of their own.
    switch (Anim)
    {
    case kGadgetAnim_Hold: pPoser->DrawGadget(); break;
    case kGadgetAnim_PreFire: pPoser->FireGadget(0.0f, 0.0f); break;
    case kGadgetAnim_Fire:
        if (pPoser->GetLogicalData().GadgetDisplay != GrubPoser::kGadget_PreFire)
            pPoser->FireGadget(0.0f, 0.0f);
        break;
    case kGadgetAnim_Loop: pPoser->StartGadgetLoop(0.0f, 0.0f); break;
    default: break;
    }
}

// The blend runs 0 .. 1 over the wedge, the poser's aim -1 .. 1.
void GadgetHooks::SetAimBlend(int32_t GrubIdent, float fBlend)
{
    if (GrubPoser* pPoser = FindPoser(GrubIdent))
        pPoser->SetAimAngle(fBlend * 2.0f - 1.0f);
}

void GadgetHooks::SetPoseRotation(int32_t GrubIdent, float x, float y, float z)
{
    if (GrubPoser* pPoser = FindPoser(GrubIdent))
        pPoser->SetPoseRotation(x, y, z);
}

CameraMan* GadgetHooks::OwnCamera()
{
    CameraMan* pCamera = CameraMan::GetInstance();
    if (m_CameraRequest == kInvalidCameraRequestId)
        return nullptr;
    // A request is forgotten once the manager that gave it is gone or its
    // slot no longer holds a camera request (a restored table).
    const CameraRequest* pRequest =
        pCamera && pCamera->GetSerial() == m_CameraSerial ? &pCamera->GetRequest(m_CameraRequest) : nullptr;
    if (!pRequest || !pRequest->IsActive() || pRequest->m_eType != kRequestType_Camera)
    {
        m_CameraSerial = 0;
        m_CameraRequest = kInvalidCameraRequestId;
        return nullptr;
    }
    return pCamera;
}

// The helper asks for the lock as it starts; the cursor is handed over once
// the lock is granted.
void GadgetHooks::RequestCamera(float, float)
{
    ReleaseCamera();
    CameraMan* pCamera = CameraMan::GetInstance();
    if (!pCamera)
        return;
    const CameraRequestId Id = pCamera->RequestCamera(kRequestTypeCamera_Target);
    if (Id == kInvalidCameraRequestId)
        return;
    m_CameraSerial = pCamera->GetSerial();
    m_CameraRequest = Id;
}

bool GadgetHooks::IsCameraGranted()
{
    CameraMan* pCamera = OwnCamera();
    if (!pCamera)
        return true;
    // An expired request will never be granted: nothing to wait for.
    return pCamera->GetRequest(m_CameraRequest).m_eState == kRequestState_Finished ||
           pCamera->IsRequestHonoured(m_CameraRequest);
}

void GadgetHooks::ReleaseCamera()
{
    if (CameraMan* pCamera = OwnCamera())
        pCamera->WithdrawRequest(m_CameraRequest);
    m_CameraSerial = 0;
    m_CameraRequest = kInvalidCameraRequestId;
}

void GadgetHooks::SetCameraTarget(float x, float y, float fDeadzoneWidth, float fDeadzoneHeight, float fSpeed)
{
    if (CameraMan* pCamera = OwnCamera())
        pCamera->SetTargetScreenPosition(TargetPoint{x, y}, m_CameraRequest, fDeadzoneWidth, fDeadzoneHeight, fSpeed);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GadgetHooks", g_pHooks != &g_DefaultHooks)
