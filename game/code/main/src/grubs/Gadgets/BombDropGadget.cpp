/*
 * Carries an air strike from choosing a target to the last bomb, as a state machine stepped by
 * Process. Targeting fixes the release point through BeginStrike; a plane strike then flies in,
 * drops and leaves, while other strikes and simulated ones go straight to dropping. DropBombs
 * releases at most one bomb per call, working from the stored release point, and the resetting
 * state either starts over or ends the turn. Times, state and release point live in m_Bd, which is
 * saved as bytes, while the plane mesh, trail effect and whistle are kept outside it.
 * LogicalUpdate separately follows the plane and creates its trail.
 */
#include "grubs/Gadgets/BombDropGadget.h"

#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/UISettings.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"
#include "xmath/XMatrix.h"

QOR_IMPLEMENT_TASK_CLASS(BombDropGadget, BaseGadget, XEntityClass, &CLSID_BombDropGadget, &g_GameUnit)

namespace
{
constexpr float kPi = 3.14159265f;
// Used for all three coordinates of a hidden plane, and also the x that GetPlaneX reports when
// there is no mesh.
constexpr float kParkedPlane = -999.9f;
constexpr int32_t kMaxParticleEffects = 48;
const char* const kPlaneAnims[3] = {"In2", "Fly", "Out2"};

void ClearMovement(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

float WorldHeight()
{
    float w = 0.0f, h = 0.0f;
    StrikeSeams::GetWorldSize(&w, &h);
    return h;
}
} // namespace

BombDropGadget::BombDropGadget() = default;

BombDropGadget::~BombDropGadget() = default;

// The angle is measured from straight down, and the direction only mirrors x. At 30 degrees and
// speed 100 the result is (50, -86.6), or (-50, -86.6) for direction 0; at 0 degrees it is (0,
// -100).
void BombDropGadget::LaunchVelocity(float fAngle, float fSpeed, uint32_t Direction, float* pVx, float* pVy)
{
    float s = 0.0f, c = 0.0f;
    XMath::SinCos(fAngle * (kPi / 180.0f), &s, &c);
    *pVx = Direction == 0 ? -s * fSpeed : s * fSpeed;
    *pVy = -c * fSpeed;
}

// Follows the bomb's path backward in time from the target until it rises above the drop altitude.
// With a target at y 0, velocity (20, -100), gravity -10 and altitude 650, the height after t is
// 100t + 5t², which passes 650 just after t = 5.17, so the release lies about 103 to the left of
// the target.
void BombDropGadget::FindReleasePoint(const ReleaseInput& rIn, float fAngle, float* pX, float* pY)
{
    const uint32_t Direction = rIn.m_Direction == 0 ? 0 : 1;
    float fAltitude = rIn.m_WorldHeight + 150.0f;
    float tx = rIn.m_TargetX;
    if (rIn.m_bPlane)
    {
        // The first bomb is moved back by half the length of the row, so the row straddles the
        // target. Four bombs 20 apart aimed toward +x start 40 early and are meant for -40, -20, 0
        // and +20 around it.
        const float fHalf = static_cast<float>(rIn.m_NumBombs) * rIn.m_BombGapX * 0.5f;
        tx = Direction == 1 ? tx - fHalf : tx + fHalf;
        // StartPlane puts the plane at the world height plus the same offset, so the bombs leave
        // 10 below it.
        fAltitude = rIn.m_WorldHeight + rIn.m_PlaneOffset - 10.0f;
    }
    float vx = 0.0f, vy = 0.0f;
    LaunchVelocity(fAngle, rIn.m_InitialSpeed, Direction, &vx, &vy);
    // Gravity pointing up, or a launch at or beyond the horizontal, may
    // never bring the backward path above the altitude: the walk is bounded.
    const uint32_t Steps = static_cast<uint32_t>(kReleaseSearchLimit / kReleaseSearchStep);
    // The search begins at this time, so no shorter fall is considered. If the path is already
    // above the altitude here, the first sample is taken.
    float t = rIn.m_TimeToImpact;
    float x = tx, y = 0.0f;
    // If the path never gets high enough, the release falls back to the point straight above the
    // target, at the same altitude.
    bool bFound = false;
    for (uint32_t i = 0; i <= Steps; ++i)
    {
        x = tx - vx * t;
        y = rIn.m_TargetY - (vy * t + 0.5f * rIn.m_Gravity * t * t);
        t += kReleaseSearchStep;
        if (y > fAltitude)
        {
            bFound = true;
            break;
        }
    }
    *pX = bFound ? x : tx;
    *pY = fAltitude;
}

void BombDropGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Plane = QorPtr<BaseMesh>(QorNewTask<BaseMesh>());
    if (m_Plane)
    {
        if (TaskMan::GetInstance())
            TaskMan::GetInstance()->AddChild(this, m_Plane.Get());
        m_Plane->SetResourceName("3DAeroplane");
        m_Plane->CreateInstance("Main:Grubs,ForegroundShadow:Shadow");
        // Each of the three flights holds a channel from the start.
        for (const char* pszAnim : kPlaneAnims)
        {
            const int32_t nClip = m_Plane->FindAnim(pszAnim);
            if (nClip >= 0)
                m_Plane->PlayAnim(nClip, 1.0f, false, false, 0.0f, 2, 0);
        }
        // Done after the clips have been started, so the plane is ready but stays out of sight
        // until StartPlane shows it.
        HidePlane();
    }
    m_TrailEffectId = -1;
    m_pWhistleSFX = BaseSound::CreateChild(this);
    std::memset(&m_Bd, 0, sizeof(m_Bd));
    // Has to follow the memset, which wipes the handle as well: StartPlane expects this value, not
    // zero, when no activity is running.
    m_Bd.m_ActivityHandle = kInvalidActivityHandle;
    SetState(kState_Start);
}

uint32_t BombDropGadget::SaveData(uint8_t* pDest)
{
    // The block is written byte for byte, so the pads are cleared to keep leftover values out of
    // the saved data.
    std::memset(m_Bd.m_Pad0, 0, sizeof(m_Bd.m_Pad0));
    std::memset(m_Bd.m_Pad1, 0, sizeof(m_Bd.m_Pad1));
    std::memcpy(pDest, &m_Bd, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t BombDropGadget::LoadData(const uint8_t* pSource)
{
    // Reads in the order SaveData wrote, own block first. The plane's pose and the trail effect
    // are not part of the block.
    std::memcpy(&m_Bd, pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void BombDropGadget::HidePlane()
{
    if (!m_Plane)
        return;
    m_Plane->SetVisible(false);
    m_Plane->SetPosition(kParkedPlane, kParkedPlane, kParkedPlane);
}

float BombDropGadget::GetPlaneX() const { return m_Plane ? m_Plane->GetData().m_afPosition[0] : kParkedPlane; }

uint32_t BombDropGadget::GetDirection() const
{
    // Only an explicit 0 from the helper means a strike toward -x. A missing helper or any other
    // value counts as 1.
    return (m_TargetHelper && m_TargetHelper->GetStrikeDirection() == 0) ? 0 : 1;
}

bool BombDropGadget::IsValidTarget(float x, float y)
{
    if (m_Bd.m_ForceTargetPositionValid)
        return true;
    // Without a landscape no point is valid, unless the item forces every target to be accepted.
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->IsRectClear(x, y, 3.0f, 3.0f);
}

void BombDropGadget::Equip()
{
    BaseGadget::Equip();
    m_Bd.m_ForceTargetPositionValid = ReadBool("ForceTargetPositionValid") ? 1 : 0;
    // Read once per Equip and kept in the saved block, so one strike keeps the same mode through
    // all its states.
    m_Bd.m_DroppedByPlane = ReadBool("DroppedByPlane") ? 1 : 0;
    SetState(kState_Start);
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void BombDropGadget::EndActivity()
{
    EndBusyActivity(m_Bd.m_ActivityHandle);
}

void BombDropGadget::DestroyTrail()
{
    // -1 means there is no trail, so the method may be called from several ways out without harm.
    if (m_TrailEffectId == -1)
        return;
    QOR_CHECK(m_TrailEffectId < kMaxParticleEffects, "(ParticleID<kMaxParticleEffects) && \"Invalid Particle Handle\"");
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        // The effect is stopped and detached from the plane while its id is still good, and
        // destroyed last.
        pEffects->StopParticleEffect(m_TrailEffectId, true);
        pEffects->DetachParticleEffect(m_TrailEffectId);
        pEffects->DestroyParticleEffect(m_TrailEffectId);
    }
    m_TrailEffectId = -1;
}

void BombDropGadget::Unequip()
{
    BaseGadget::Unequip();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    // A strike left in the air holds the world busy: its activity ends and
    // its plane and trail go with it.
    EndActivity();
    DestroyTrail();
    HidePlane();
    if (m_pWhistleSFX && !IsSimulating())
        m_pWhistleSFX->Stop(0);
    // Drops a trail request that LogicalUpdate has not yet served, which would otherwise carry
    // over to the next strike.
    m_Bd.m_StartTrail = 0;
    SetState(kState_Idle);
}

void BombDropGadget::StartDeploymentSound()
{
    if (IsSimulating())
        return;
    BaseSound* pDeployment = GetDeploymentSound();
    if (!QOR_CHECK(pDeployment, "m_DeploymentSound != 0") || !QOR_CHECK(m_pWhistleSFX, "m_pWhistleSFX != 0"))
        return;
    // An item without a deployment sound gets no whistle either, because this return comes before
    // both.
    if (!pDeployment->GetSoundId()[0])
        return;
    if (pDeployment->IsPlaying())
        pDeployment->Stop(0);
    pDeployment->PlayAt(m_Bd.m_ReleaseX, m_Bd.m_ReleaseY, 2);
    // The sound pans with the plane: 0 for a strike toward +x, 1 otherwise.
    pDeployment->SetParameterByName("Direction", GetDirection() == 1 ? 0.0f : 1.0f);
    const char* pszWhistle = ReadText("WhistleSound");
    if (pszWhistle[0] && m_pWhistleSFX->SetSoundId(pszWhistle))
        m_pWhistleSFX->PlayAt(m_Bd.m_ReleaseX, m_Bd.m_ReleaseY, 2);
}

void BombDropGadget::StopDeploymentSound()
{
    BaseGadget::StopDeploymentSound();
    if (m_pWhistleSFX && !IsSimulating())
        m_pWhistleSFX->Stop(0);
}

void BombDropGadget::DisableControls()
{
    // The leaving state serves as the common way out, also for strikes without a plane. Process
    // passes through it once the time reaches m_PlaneTimer and then finishes the deployment as
    // usual.
    if (m_Bd.m_State != kState_Idle)
    {
        SetState(kState_PlaneLeaving);
        EndActivity();
    }
    BaseGadget::DisableControls();
}

void BombDropGadget::OnAllPayloadsFinished()
{
    if (m_pWhistleSFX && !IsSimulating())
        m_pWhistleSFX->Stop(1);
    if (GadgetWatcher* pWatcher = GetGadgetWatcher())
        pWatcher->OnFinished();
}

void BombDropGadget::CalculateReleasePoint(float fAngle, float* pX, float* pY)
{
    // Starts out zeroed, so the plane offset and bomb gap stay 0 for a strike that has no plane.
    ReleaseInput In = {};
    In.m_WorldHeight = WorldHeight();
    In.m_TargetX = m_TargetHelper ? m_TargetHelper->GetX() : 0.0f;
    In.m_TargetY = m_TargetHelper ? m_TargetHelper->GetY() : 0.0f;
    // Only the height is replaced, by the top of the world; the strike still goes to the x that
    // was chosen.
    if (ReadBool("OverrideTargetPosition"))
        In.m_TargetY = In.m_WorldHeight;
    In.m_TimeToImpact = ReadFloat("TimeToImpact");
    In.m_NumBombs = ReadUnsigned("NumBombsPerDrop");
    In.m_bPlane = m_Bd.m_DroppedByPlane != 0;
    if (In.m_bPlane)
    {
        In.m_PlaneOffset = ReadFloat("PlaneOffsetAboveLandscape");
        In.m_BombGapX = ReadFloat("BombGapX");
    }
    // Starts at 1, which leaves the round's gravity unchanged in the product below.
    float fPayloadGravity = 1.0f;
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(m_pItemDatum, "Payload.GravityFactor", &fPayloadGravity)),
              "XSUCCEEDED(Result)");
    In.m_Gravity = MatchSpec::GetCurrentRoundGravityFactor() * fPayloadGravity;
    In.m_InitialSpeed = ReadFloat("InitialSpeed");
    In.m_Direction = GetDirection();
    FindReleasePoint(In, fAngle, pX, pY);
}

void BombDropGadget::BeginStrike(uint32_t Time)
{
    m_Bd.m_NumDropped = 0;
    // DropBombs asks for the angle in the same way, so the bombs start with the velocity the
    // release point was worked out for, provided the aim has not moved in between.
    const float fAngle = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(2) : 0.0f;
    // Stored before Deploy, because StartDeploymentSound plays its sounds at this point.
    CalculateReleasePoint(fAngle, &m_Bd.m_ReleaseX, &m_Bd.m_ReleaseY);
    m_Bd.m_Time = Time;
    Deploy();
}

// Returns the time left on the clip in seconds. It is 0 with no plane or no such clip, so the
// timers built on it run out at once.
float BombDropGadget::PlayAnimLength(const char* pszAnim)
{
    if (!m_Plane)
        return 0.0f;
    const int32_t nClip = m_Plane->FindAnim(pszAnim);
    if (nClip < 0)
        return 0.0f;
    m_Plane->ResumeAnim(nClip);
    return m_Plane->GetAnimTimeLeft(nClip);
}

void BombDropGadget::StartPlane(uint32_t Time)
{
    const uint32_t Direction = GetDirection();
    if (m_Plane)
    {
        m_Plane->SetRotation(0.0f, Direction == 1 ? kPi : 0.0f, 0.0f);
        // The plane starts level with the first bomb's x. DropBombs wants it strictly past that
        // point, so the first bomb waits until MovePlane has moved it.
        m_Plane->SetPosition(m_Bd.m_ReleaseX, WorldHeight() + ReadFloat("PlaneOffsetAboveLandscape"), 0.0f);
        m_Plane->SetVisible(true);
    }
    // Holds a point in time, not a length: a clip of 2.5 seconds begun at 1000 gives 3500.
    m_Bd.m_PlaneTimer = PlayAnimLength("In2") * 1000.0f + static_cast<float>(Time);
    if (IsSimulating())
        return;
    QOR_CHECK(m_Bd.m_ActivityHandle == kInvalidActivityHandle, "m_Ld.m_uActivityHandle == kInvalidActivityHandle");
    // Ends whatever activity is still open, since the handle is about to be overwritten and the
    // old one could no longer be ended.
    EndActivity();
    m_Bd.m_StartTrail = 1;
    BeginBusyActivity(m_Bd.m_ActivityHandle, static_cast<int32_t>(GameOptions::GetInterest("Payload")));
}

void BombDropGadget::StartPlaneExit(uint32_t Time)
{
    EndActivity();
    // A simulated strike needs no exit time, because Process leaves the plane-leaving state at
    // once while simulating.
    if (IsSimulating())
        return;
    if (m_Plane)
        m_Plane->PauseAnimByName("Fly");
    m_Bd.m_PlaneTimer = PlayAnimLength("Out2") * 1000.0f + static_cast<float>(Time);
}

bool BombDropGadget::MovePlane(uint32_t Time)
{
    // The movement is a fixed amount per call, not scaled by elapsed time, so the plane's speed
    // depends on how often Process runs.
    float fMove = ReadFloat("PlaneXMovement");
    if (GetDirection() == 0)
        fMove = -fMove;
    if (m_Plane)
    {
        const float* p = m_Plane->GetData().m_afPosition;
        m_Plane->SetPosition(p[0] + fMove, p[1], p[2]);
        m_Plane->UpdateInstancePosition();
    }
    // Reports that the flying time is over, whether or not there is a plane to move.
    return static_cast<float>(Time) >= m_Bd.m_PlaneTimer;
}

void BombDropGadget::BeginDrop()
{
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    PlayFireAnim();
    // Announces the whole drop before the first bomb has been released.
    SetExpectedPayloadCount(ReadUnsigned("NumBombsPerDrop"));
}

void BombDropGadget::FinishDeployment(uint32_t Time)
{
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    EndActivity();
    // The delay is added only when another deployment can follow. A ResetDelay of 1.5 sets the
    // time 1500 ahead; otherwise m_Time keeps its earlier value and the resetting state does not
    // wait.
    if (!IsTurnEnding() && HasDeploymentsLeft())
        m_Bd.m_Time = Time + static_cast<uint32_t>(ReadFloat("ResetDelay") * 1000.0f);
}

// Returns true once the count matches, which is already so on the call that releases the last
// bomb. Until then it must be called again, one bomb at a time.
bool BombDropGadget::DropBombs(GadgetUpdate& rUpdate)
{
    const uint32_t N = ReadUnsigned("NumBombsPerDrop");
    // Reached again on each update while the plane flies on after its last bomb; the busy activity
    // ends here and not at the end of the flight.
    if (m_Bd.m_NumDropped >= N)
    {
        EndActivity();
        return m_Bd.m_NumDropped == N;
    }
    const uint32_t Direction = GetDirection();
    const float fAngle = m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(2) : 0.0f;
    float x = m_Bd.m_ReleaseX;
    bool bReady = true;
    if (m_Bd.m_DroppedByPlane)
    {
        // Each bomb has its own place along the flight. From a release at 100 with a gap of 20
        // toward +x, the third bomb belongs at 140.
        const float fOffset = static_cast<float>(m_Bd.m_NumDropped) * ReadFloat("BombGapX");
        x = Direction == 1 ? x + fOffset : x - fOffset;
        // A visible plane must have passed the bomb's place before it falls. A simulation has no
        // flight to wait for and releases one bomb on every call.
        if (!IsSimulating())
            bReady = Direction == 1 ? GetPlaneX() > x : GetPlaneX() < x;
    }
    if (bReady)
    {
        PayloadDrop Drop;
        Drop.m_StoryID = m_Ld.m_SourceStory;
        GadgetHooks& rHooks = GetGadgetHooks();
        Drop.m_GrubId = rHooks.HasTeamLogic() ? rHooks.GetGrubIdent(GetTeam(), GetGrub()) : -1;
        Drop.m_Team = GetTeam();
        Drop.m_Array = m_pItemDatum;
        Drop.m_Time = rUpdate.m_Time;
        if (const UISettings* pSettings = UISettings::GetInstance())
            Drop.m_Facing = pSettings->GetAiShotValue();
        Drop.m_Position[0] = x;
        Drop.m_Position[1] = m_Bd.m_ReleaseY;
        LaunchVelocity(fAngle, ReadFloat("InitialSpeed"), Direction, &Drop.m_Velocity[0], &Drop.m_Velocity[1]);
        Drop.m_Rotation[1] = kPi / 2.0f;
        Drop.m_RandomSeed = QorLogicRand();
        // Without a fuse helper the bomb is given -1 in place of a time.
        Drop.m_FuseTime = m_FuseTimeHelper ? static_cast<int32_t>(m_FuseTimeHelper->GetFuseTime()) : -1;
        Drop.m_pWatcher = this;
        Drop.m_Interest = GameOptions::GetInterest("Payload");
        Drop.m_DroppedByPlane = m_Bd.m_DroppedByPlane;
        // Called once the fields above are filled in, so it sees the complete drop and has the
        // last word before the release.
        PrepareDrop(Drop, rUpdate);
        PayloadSeam::Drop(Drop);
        ++m_Bd.m_NumDropped;
    }
    return m_Bd.m_NumDropped == N;
}

void BombDropGadget::Targeting(GadgetUpdate& rUpdate)
{
    // The helper's Update comes last in the chain, so targeting stands still while any of the
    // earlier conditions fails.
    if (CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft() && rUpdate.m_Contact && m_TargetHelper &&
        m_TargetHelper->Update())
    {
        if (m_TargetHelper->IsCancelled())
            Unequip();
        else
        {
            // Comes before StartPlane, which places the plane at the release point worked out
            // here.
            BeginStrike(rUpdate.m_Time);
            if (m_Bd.m_DroppedByPlane && !IsSimulating())
            {
                StartPlane(rUpdate.m_Time);
                SetState(kState_PlaneArriving);
            }
            else
            {
                BeginDrop();
                SetState(kState_Dropping);
            }
        }
    }
    if (m_AimAngleHelper)
    {
        // Also runs on the frame that starts a strike, so the cursor and the pose keep up with the
        // aim.
        m_AimAngleHelper->Process(rUpdate);
        if (m_TargetHelper)
            m_TargetHelper->SetCursorAngle(m_AimAngleHelper->GetAimAngle(rUpdate.m_Facing));
    }
    UpdateAimPose();
}

void BombDropGadget::Process(GadgetUpdate& rUpdate)
{
    if (m_TargetHelper)
        m_TargetHelper->UpdateCursorMeshes();
    const uint32_t Time = rUpdate.m_Time;
    const bool bSimulating = IsSimulating();
    // Relies on the order of the state values: any state numbered after kState_Resetting leaves
    // the grub's movement alone.
    if (m_Bd.m_State <= kState_Resetting)
        ClearMovement(rUpdate);
    switch (m_Bd.m_State)
    {
    case kState_Start:
        if (m_TargetHelper)
        {
            m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
            // The strike's direction starts from the way the grub faces when targeting begins.
            m_TargetHelper->SetStrikeDirection(static_cast<uint32_t>(rUpdate.m_Facing));
        }
        if (GadgetWatcher* pWatcher = GetGadgetWatcher())
            pWatcher->OnDeploying();
        SetState(kState_Targeting);
        break;
    case kState_Targeting:
        Targeting(rUpdate);
        break;
    case kState_PlaneArriving:
        // Targeting does not send a simulated strike here, but one that is in this state while
        // simulating skips the approach and drops at once.
        if (bSimulating)
        {
            m_Bd.m_PlaneTimer = 0.0f;
            BeginDrop();
            SetState(kState_Dropping);
        }
        else if (static_cast<float>(Time) >= m_Bd.m_PlaneTimer)
        {
            if (m_Plane)
                m_Plane->PauseAnimByName("In2");
            const float fFly = ReadFloat("FlyTime") * 1000.0f;
            if (m_Plane && m_Plane->FindAnim("Fly") >= 0)
                m_Plane->ResumeAnim(m_Plane->FindAnim("Fly"));
            // Reuses the arrival timer as the end of the level flight, which MovePlane tests.
            m_Bd.m_PlaneTimer = static_cast<float>(Time) + fFly;
            BeginDrop();
            SetState(kState_Dropping);
        }
        break;
    case kState_Dropping:
    {
        // Stays true when the turn is ending, so the bombs not yet released are given up and the
        // strike moves on.
        bool bDone = true;
        if (!IsTurnEnding())
        {
            bDone = DropBombs(rUpdate);
            // MovePlane stands first so that it runs even while bombs remain. The other way round
            // the plane would stop, and the bombs that wait for it to pass would not fall. The
            // state ends only when both the bombs and the flying time are done.
            if (m_Bd.m_DroppedByPlane && !bSimulating)
                bDone = MovePlane(Time) && bDone;
        }
        if (bDone)
        {
            if (GadgetWatcher* pWatcher = GetGadgetWatcher())
                pWatcher->OnDeploying();
            if (m_Bd.m_DroppedByPlane)
            {
                StartPlaneExit(Time);
                SetState(kState_PlaneLeaving);
            }
            else
            {
                FinishDeployment(Time);
                SetState(kState_Resetting);
            }
        }
        break;
    }
    case kState_PlaneLeaving:
        if (bSimulating || static_cast<float>(Time) >= m_Bd.m_PlaneTimer)
        {
            if (!bSimulating)
            {
                if (m_Plane)
                    m_Plane->PauseAnimByName("Out2");
                HidePlane();
                // Lets the resetting state pass without delay when this was the last deployment;
                // FinishDeployment moves the time on if another may follow.
                m_Bd.m_Time = Time;
                DestroyTrail();
            }
            FinishDeployment(Time);
            SetState(kState_Resetting);
        }
        break;
    case kState_Resetting:
        if (Time >= m_Bd.m_Time)
        {
            // Asked again after the delay, because the turn may have begun to end while it ran.
            if (!IsTurnEnding() && HasDeploymentsLeft())
                SetState(kState_Start);
            else
            {
                // Set before the turn is ended and the gadget completed, so calls coming back from
                // either find no strike running.
                SetState(kState_Idle);
                if (!bSimulating)
                    EndTurn();
                Complete();
            }
        }
        break;
    case kState_Idle:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown BombDrop State!\"");
        break;
    }
    // Runs in every state and after the switch, so the base class sees the movement flags already
    // cleared.
    BaseGadget::Process(rUpdate);
}

int32_t BombDropGadget::LogicalUpdate(uint32_t uClock)
{
    // With no strike under way there is no plane to follow and no trail to create.
    if (m_Bd.m_State == kState_Start || m_Bd.m_State == kState_Idle)
        return 33;
    // The camera and the turn follow the plane's drop locator (nothing
    // without a plane instance).
    XMatrix43f Locator;
    if (m_Plane && XSUCCEEDED(m_Plane->GetNodeTransform("Locator1", &Locator)))
        SetTargetPoint(Locator.m41, Locator.m42);
    // StartPlane only raises this flag. The effect is created here, once, and bound to the plane's
    // locator so that it travels along.
    if (m_Bd.m_StartTrail)
    {
        const char* pszTrail = ReadText("PlaneTrailFX");
        EffectsMan* pEffects = EffectsMan::GetInstance();
        if (pszTrail[0] && pEffects && m_TrailEffectId == -1)
        {
            m_TrailEffectId = pEffects->CreateParticleEffect(pszTrail);
            // Any negative id is turned into -1, the one value that DestroyTrail and the test
            // above take to mean no effect.
            if (m_TrailEffectId >= 0)
            {
                pEffects->StartParticleEffect(m_TrailEffectId);
                pEffects->BindEffect(m_TrailEffectId, m_Plane.Get(), "Locator1");
            }
            else
                m_TrailEffectId = -1;
        }
        // Cleared whether or not an effect was made, so a missing effect name or manager is not
        // tried again for this strike.
        m_Bd.m_StartTrail = 0;
    }
    return 33;
}
